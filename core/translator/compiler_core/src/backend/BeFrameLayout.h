#pragma once

// The back end's abstract frame layout: the target's prologue tells it what it
// pushes and where the frame pointer and the canonical frame address are, lets
// it lay out the locals and then asks it to give every frame variable its
// offsets (codegen/CgFrameLayout.h).

#include <cstdint>
#include <utility>
#include <vector>

class BeLocation;

class BeFrameLayout {
public:
    virtual ~BeFrameLayout() = default;
    // Moves the running offset by the bytes in the direction the frame grows.
    virtual void Push(int32_t bytes) = 0;
    // Pushes the padding that aligns the running offset; answers it.
    virtual int32_t Align(int32_t alignment) = 0;
    // The frame copy of a register parameter is at the pushed place.
    virtual void PushFrameCopy(BeLocation* parameter, int32_t bytes, int32_t adjust) = 0;
    // Lays out the locals and pushes their area; answers its size.
    virtual int32_t AllocateLocals(int32_t alignment, int32_t mode) = 0;
    virtual int32_t LayoutLocals(int32_t alignment, int32_t base, int32_t mode) = 0;
    virtual void MarkFramePointer() = 0;
    virtual void MarkCfa() = 0;
    virtual void MarkCfaAt(int32_t delta) = 0;
    // The running offset, negative when the frame grows downwards.
    virtual int32_t CurrentOffset() const = 0;
    virtual void ComputeOffsets() = 0;
    // The (start, length) ranges of the locals area that no frame variable
    // occupies.
    virtual void FreeAreas(std::vector<std::pair<int32_t, int32_t>>& ranges) = 0;
};
