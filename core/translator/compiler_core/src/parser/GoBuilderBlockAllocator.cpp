/*
 * Hands out raw storage by bumping a pointer through the newest block of a chain, starting another
 * block when the request does not fit; the caller keeps the chain pointer, and no destructors run
 * on the stored objects when it is freed.
 */
#include "parser/GoBuilderBlockAllocator.h"

#include "util/GeCheck.h"

#include <climits>
#include <cstdint>

struct GoBuilderBlockAllocator::Block {
    Block* previous;
    unsigned char* free;
    alignas(std::max_align_t) unsigned char space[kBlockSpace];
};

namespace {

constexpr size_t kAlignment = alignof(std::max_align_t);

size_t AlignUp(size_t n) {
    return (n + kAlignment - 1) & ~(kAlignment - 1);
}

} // namespace

void* GoBuilderBlockAllocator::Allocate(Chain& chain, size_t n) {
    if (chain) {
        size_t used = AlignUp(static_cast<size_t>(chain->free - chain->space));
        // Rounding up can pass the end: with 16-byte alignment, 32675 becomes 32688. The first
        // test keeps the subtraction from wrapping.
        if (used <= kBlockSpace && n <= kBlockSpace - used) {
            unsigned char* result = chain->space + used;
            chain->free = result + n;
            return result;
        }
    }
    if (n > kBlockSpace) {
        GeCheck(false, "Too large request (%d)", n > INT_MAX ? INT_MAX : static_cast<int>(n));
        return nullptr;
    }
    Block* block = new Block;
    block->previous = chain;
    block->free = block->space + n;
    chain = block;
    return block->space;
}

void GoBuilderBlockAllocator::FreeAll(Chain& chain) {
    while (Block* block = chain) {
        chain = block->previous;
        delete block;
    }
}
