#include "codegen/CgStaticSizeMemoryPool.h"

#include "util/GeCheck.h"

#include <algorithm>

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
        char* block = static_cast<char*>(::operator new(itemSize_ * itemsPerBlock_));
        blocks_.push_back(block);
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
    for (char* block : blocks_)
        ::operator delete(block);
    blocks_.clear();
    starts_.clear();
    free_ = nullptr;
    freshBlock_ = 0;
    freshItem_ = 0;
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
