#include "codegen/CgStaticSizeMemoryPool.h"

#include "util/GeCheck.h"
#include "util/GeHugeSlab.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace {

// What the pools took from the C heap, and the slab blocks are carved from.
size_t heapBytes = 0;
char* slabFill = nullptr;
char* slabEnd = nullptr;
std::vector<char*> slabs;

constexpr size_t kHeapBytesBeforeSlabs = size_t(256) << 10;

// A block of the given size from a slab, or null when none can be had (the
// C heap serves it then). Slabs are never given back: their blocks stay with
// the pools.
char* SlabBlock(size_t bytes) {
    bytes = (bytes + 63) / 64 * 64;
    if (bytes > kGeHugeSlabBytes)
        return nullptr;
    if (size_t(slabEnd - slabFill) < bytes) {
        char* slab = GeMapHugeSlab(kGeHugeSlabBytes);
        if (!slab)
            return nullptr;
        slabs.push_back(slab);
        slabFill = slab;
        slabEnd = slab + kGeHugeSlabBytes;
    }
    char* block = slabFill;
    slabFill += bytes;
    return block;
}

} // namespace

CgStaticSizeMemoryPool::CgStaticSizeMemoryPool(size_t itemSize, size_t itemsPerBlock)
    // An item must hold the free-list link; items keep the alignment of a
    // pointer.
    : itemSize_((std::max(itemSize, sizeof(void*)) + alignof(std::max_align_t) - 1) /
                alignof(std::max_align_t) * alignof(std::max_align_t)),
      itemsPerBlock_(std::max<size_t>(itemsPerBlock, 1)) {}

CgStaticSizeMemoryPool::~CgStaticSizeMemoryPool() { FreeAll(); }

void* CgStaticSizeMemoryPool::Allocate() {
    if (free_) {
        void* item = free_;
        free_ = *static_cast<void**>(item);
        return item;
    }
    if (freshBlock_ < blocks_.size() && freshItem_ == itemsPerBlock_) {
        ++freshBlock_;
        freshItem_ = 0;
    }
    if (freshBlock_ == blocks_.size()) {
        size_t bytes = itemSize_ * itemsPerBlock_;
        char* block = nullptr;
        if (!spare_.empty()) {
            block = spare_.back();
            spare_.pop_back();
        } else if (heapBytes >= kHeapBytesBeforeSlabs) {
            block = SlabBlock(bytes);
        }
        bool fromSlab = block != nullptr;
        if (!block) {
            block = static_cast<char*>(::operator new(bytes));
            heapBytes += bytes;
        }
        blocks_.push_back(block);
        slabBlock_.push_back(fromSlab);
        starts_[reinterpret_cast<uintptr_t>(block)] = block;
        freshItem_ = 0;
    }
    return blocks_[freshBlock_] + freshItem_++ * itemSize_;
}

void CgStaticSizeMemoryPool::Return(void* item) {
    if (!item)
        return;
    *static_cast<void**>(item) = free_;
    free_ = item;
}

void CgStaticSizeMemoryPool::Recycle() {
    free_ = nullptr;
    freshBlock_ = 0;
    freshItem_ = 0;
}

void CgStaticSizeMemoryPool::FreeAll() {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (slabBlock_[i]) {
            spare_.push_back(blocks_[i]);
        } else {
            ::operator delete(blocks_[i]);
            heapBytes -= itemSize_ * itemsPerBlock_;
        }
    }
    blocks_.clear();
    slabBlock_.clear();
    starts_.clear();
    free_ = nullptr;
    freshBlock_ = 0;
    freshItem_ = 0;
}

void CgStaticSizeMemoryPool::DropSlabPages() {
    // A few slabs are cheaper to keep than to fault in again.
    constexpr size_t kSlabsKept = 16;
    if (slabs.size() < kSlabsKept)
        return;
    for (char* slab : slabs)
        madvise(slab, kGeHugeSlabBytes, MADV_DONTNEED);
}

bool CgStaticSizeMemoryPool::Owns(const void* item) const {
    uintptr_t address = reinterpret_cast<uintptr_t>(item);
    auto it = starts_.upper_bound(address);
    if (it == starts_.begin())
        return false;
    --it;
    return address - it->first < itemSize_ * itemsPerBlock_;
}

void CgCheckPoolItemSize(size_t size, size_t itemSize) {
    GeCheck(size <= itemSize, "Illegal allocation size");
}
