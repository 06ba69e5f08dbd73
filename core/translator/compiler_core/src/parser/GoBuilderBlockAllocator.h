#pragma once

// A chain of fixed-size blocks from which small objects are carved by bumping
// a pointer; the whole chain is freed at once. Every allocation is aligned for
// any object type.

#include <cstddef>

class GoBuilderBlockAllocator {
public:
    struct Block;
    // The newest block of a chain; null for an empty chain.
    using Chain = Block*;

    // Usable bytes of a block: the largest request.
    static constexpr size_t kBlockSpace = 32680;

    // n bytes from the chain's newest block, or from a new block when they do
    // not fit; a request above kBlockSpace is an internal error (null).
    static void* Allocate(Chain& chain, size_t n);
    // Frees every block, newest first, and leaves the chain empty.
    static void FreeAll(Chain& chain);
};
