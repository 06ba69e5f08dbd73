#include "lowlevel/flow/EctPooledObject.h"

#include <algorithm>
#include <new>

void EctPool::Refill(size_t size) {
    if (!chunks_)
        chunks_ = new std::deque<void*>;
    // A free slot holds the link to the next one in its first word.
    size = std::max(size, sizeof(void*));
    char* chunk = static_cast<char*>(::operator new(kSlotsPerChunk* size));
    chunks_->push_back(chunk);
    for (size_t i = 0; i + 1 < kSlotsPerChunk; ++i)
        *reinterpret_cast<void**>(chunk + i * size) = chunk + (i + 1) * size;
    *reinterpret_cast<void**>(chunk + (kSlotsPerChunk - 1) * size) = nullptr;
    free_ = chunk;
}

void EctPool::Teardown() {
    if (!chunks_)
        return;
    while (!chunks_->empty()) {
        ::operator delete(chunks_->back());
        chunks_->pop_back();
    }
    delete chunks_;
    chunks_ = nullptr;
    free_ = nullptr;
}
