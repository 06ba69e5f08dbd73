#pragma once

// The frame-slot packer: gives the local frame variables of a function their
// offsets. Variables whose live ranges do not overlap may share bytes,
// variables of different alignment are packed with little padding, and the
// most-used variables (uses per byte) can be placed first.

#include <cstdint>
#include <memory>
#include <vector>

class CgVariableLocation;

class LayoutBuilder {
public:
    // base: the offset of the locals area's start in the frame (0 when the
    // frame grows downwards); kind: the function's optimization level;
    // overlay: whether frame variables may share bytes at all.
    LayoutBuilder(int32_t base, uint8_t kind, uint8_t overlay);
    ~LayoutBuilder();
    LayoutBuilder(const LayoutBuilder&) = delete;
    LayoutBuilder& operator=(const LayoutBuilder&) = delete;

    void Add(CgVariableLocation* location);
    // Computes every item's offset; the size becomes the end of the area.
    void Layout(bool frontFirst);
    // Every variable's frame storage gets its place relative to the deltas
    // of the locals area from the frame pointer and the CFA.
    void AssignOffsets(int32_t framePointerDelta, int32_t cfaDelta);

    int32_t Size() const { return cursor_; }
    uint32_t LargestAlignment() const { return largestAlignment_; }
    // The offset of the n-th added variable in the area, after Layout.
    int32_t OffsetOf(size_t n) const;

    struct Item;

private:
    bool MayOverlay(const Item& item) const;

    int32_t base_;
    int32_t cursor_ = 0;
    uint32_t largestAlignment_ = 1;
    std::vector<std::unique_ptr<Item>> items_;
    uint8_t kind_;
    uint8_t overlay_;
};
