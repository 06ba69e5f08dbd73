#pragma once

// The frame layout of one function: the target's prologue tells it in order
// what it pushes and where the frame pointer and the canonical frame address
// (CFA) are, lets it lay out the locals, and asks it to compute the offsets;
// then every frame variable knows its offset from the frame pointer and from
// the CFA. The frame is a running offset that moves with every push in the
// direction in which the frame grows.
//
// Work-segment items are the view of one work-segment variable that the
// variable table hands to a target's work-segment layouts.

#include "backend/BeFrameLayout.h"
#include "codegen/CgLocation.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class BeArgumentLayout;
class CgVariableTab;
class LayoutBuilder;

class CgFrameLayout : public BeFrameLayout {
public:
    // The stack arguments of the layout are entered, the last first.
    CgFrameLayout(CgVariableTab& table, const BeArgumentLayout* arguments, bool growsUp,
                  bool pushesParameters, uint8_t optimizationLevel, uint8_t overlaySwitch);
    ~CgFrameLayout() override;

    void Push(int32_t bytes) override;
    int32_t Align(int32_t alignment) override;
    void PushFrameCopy(BeLocation* parameter, int32_t bytes, int32_t adjust) override;
    int32_t AllocateLocals(int32_t alignment, int32_t mode) override;
    // Be019 once when a variable is aligned more strictly than the stack.
    int32_t LayoutLocals(int32_t alignment, int32_t base, int32_t mode) override;
    void MarkFramePointer() override;
    void MarkCfa() override;
    void MarkCfaAt(int32_t delta) override;
    int32_t CurrentOffset() const override;
    // "frame pointer offset not set" and "CFA offset not set" when a mark is
    // missing; a missing mark counts as 0.
    void ComputeOffsets() override;
    void FreeAreas(std::vector<std::pair<int32_t, int32_t>>& ranges) override;

    // The frame items: (offset, location), the frame base first.
    const std::vector<std::pair<int32_t, CgVariableLocation*>>& Items() const { return items_; }
    const LayoutBuilder* Packer() const { return packer_.get(); }

private:
    static constexpr int32_t kUnmarked = 2147483647;

    void AddItem(int32_t offset, CgVariableLocation* location) {
        items_.emplace_back(offset, location);
    }

    CgVariableTab& variableTable_;
    std::vector<std::pair<int32_t, CgVariableLocation*>> items_;
    int32_t runningOffset_ = 0;
    std::unique_ptr<LayoutBuilder> packer_;
    uint32_t growsUp_;
    int32_t framePointerOffset_ = kUnmarked;
    int32_t cfaOffset_ = kUnmarked;
    int32_t localsOffset_ = 0;
    uint32_t argumentCount_ = 0;
    uint8_t pushesParameters_;
    uint8_t optimizationLevel_;
    uint8_t overlaySwitch_;
};

class BeWrkSegLayoutItem {
public:
    virtual ~BeWrkSegLayoutItem() = default;
    virtual CgVariableLocation* Location() const = 0;
    virtual uint32_t ReferenceCount() const = 0;
    virtual uint32_t ReferenceWeight() const = 0;
    virtual CgReferenceSet::const_iterator FirstReference() const = 0;
    virtual CgReferenceSet::const_iterator EndReference() const = 0;
    // The n-th reference and the weight of its statement; null and 0 past
    // the end.
    virtual CgCvm* ReferenceAt(uint32_t n, uint32_t& weight) const = 0;
    virtual int32_t MachineType() const = 0;
    virtual uint32_t Size() const = 0;
    virtual uint32_t ItemAlignment() const = 0;
    virtual bool Interferes(const BeWrkSegLayoutItem& other) const = 0;
    virtual uint32_t RangeStart() const = 0;
    virtual uint32_t RangeEnd() const = 0;
    virtual void MergeInto(BeWrkSegLayoutItem& other) = 0;
    virtual void SetAlignment(uint32_t alignment) = 0;
    virtual void Pad(uint32_t newSize, bool atEnd) = 0;
    virtual void Allocate(const void* segment, int32_t offset) = 0;
    virtual void Unallocate() = 0;
};

class CgWrkSegLayoutItem : public BeWrkSegLayoutItem {
public:
    explicit CgWrkSegLayoutItem(CgVariableLocation* location);

    CgVariableLocation* Location() const override { return location_; }
    uint32_t ReferenceCount() const override;
    uint32_t ReferenceWeight() const override;
    CgReferenceSet::const_iterator FirstReference() const override;
    CgReferenceSet::const_iterator EndReference() const override;
    CgCvm* ReferenceAt(uint32_t n, uint32_t& weight) const override;
    int32_t MachineType() const override;
    uint32_t Size() const override { return size_; }
    uint32_t ItemAlignment() const override { return alignment_; }
    bool Interferes(const BeWrkSegLayoutItem& other) const override;
    uint32_t RangeStart() const override;
    uint32_t RangeEnd() const override;
    void MergeInto(BeWrkSegLayoutItem& other) override;
    void SetAlignment(uint32_t alignment) override;
    void Pad(uint32_t newSize, bool atEnd) override;
    void Allocate(const void* segment, int32_t offset) override;
    void Unallocate() override;

    // A merged item gets the place of the item at the end of its chain.
    static void AssignMergedItem(CgWrkSegLayoutItem& item);

    CgWrkSegLayoutItem* MergedInto() const { return mergedInto_; }
    bool HasMerged() const { return hasMerged_ != 0; }
    uint32_t Padding() const { return padding_; }

private:
    CgVariableLocation* location_;
    CgWrkSegLayoutItem* mergedInto_ = nullptr;
    uint8_t hasMerged_ = 0;
    uint32_t size_;
    uint32_t padding_ = 0;
    uint32_t alignment_;
};
