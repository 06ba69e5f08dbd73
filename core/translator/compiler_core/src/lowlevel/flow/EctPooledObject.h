#pragma once

#include <cstddef>
#include <deque>

// A free list of equal-sized slots carved out of chunks of 1024 slots. Memory
// goes back to the system only when the pool is destroyed.
class EctPool {
public:
    static constexpr size_t kSlotsPerChunk = 1024;

    EctPool() = default;
    EctPool(const EctPool&) = delete;
    EctPool& operator=(const EctPool&) = delete;
    // Frees every chunk; objects still in use are not visited.
    ~EctPool() { Teardown(); }

    // A slot of the given size; refills first when the free list is empty.
    void* Allocate(size_t size) {
        if (!free_)
            Refill(size);
        void* slot = free_;
        free_ = *static_cast<void**>(slot);
        return slot;
    }
    // The slot becomes the head of the free list: last released, first reused.
    void Release(void* slot) {
        if (!slot)
            return;
        *static_cast<void**>(slot) = free_;
        free_ = slot;
    }

    size_t ChunkCount() const { return chunks_ ? chunks_->size() : 0; }

private:
    void Refill(size_t size);
    void Teardown();

    std::deque<void*>* chunks_ = nullptr;
    void* free_ = nullptr;
};

// Gives T its own pool; objects of T are made and deleted as usual.
template <class T> class EctPooledObject {
public:
    static void* operator new(size_t size) { return Pool().Allocate(size); }
    static void operator delete(void* slot) { Pool().Release(slot); }

    static EctPool& Pool() {
        static EctPool pool;
        return pool;
    }
};
