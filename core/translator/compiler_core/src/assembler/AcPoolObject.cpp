/*
 * Hands out and takes back raw blocks through one process-wide manager whose pools are indexed by
 * block size. A request is served from the pool's free list first and otherwise cut from its
 * current chunk. A freed block holds the link to the next one in its own first bytes. Nothing here
 * locks.
 */
#include "assembler/AcPoolObject.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kChunkSize = 65536;

struct Pool {
    size_t blockSize = 0;
    void* freeList = nullptr;
    char* chunk = nullptr;
    // Counts as full at the start, so the first request fetches a chunk.
    size_t used = kChunkSize;
};

class Manager {
public:
    // The pools stay until the process ends: trees held by objects that are
    // destroyed at exit may still be released into them.
    static Manager& Instance() {
        static Manager* manager = new Manager;
        return *manager;
    }

    void* Allocate(size_t size) {
        if (size < sizeof(void*))
            size = sizeof(void*);
        if (pools_.size() <= size)
            pools_.resize(size + 1);
        Pool& pool = pools_[size];
        pool.blockSize = size;
        if (pool.freeList) {
            void* block = pool.freeList;
            pool.freeList = *static_cast<void**>(block);
            return block;
        }
        if (pool.used + size > kChunkSize - 1) {
            char* chunk = static_cast<char*>(std::malloc(kChunkSize));
            if (!chunk)
                throw std::bad_alloc();
            chunks_.push_back(chunk);
            pool.chunk = chunk;
            pool.used = 0;
        }
        void* block = pool.chunk + pool.used;
        pool.used += size;
        return block;
    }

    void Free(void* block, size_t size) {
        // Must round as Allocate does, and size must be the one asked for there, or the block
        // joins another size's list.
        if (size < sizeof(void*))
            size = sizeof(void*);
        Pool& pool = pools_[size];
        *static_cast<void**>(block) = pool.freeList;
        pool.freeList = block;
    }

private:
    std::vector<Pool> pools_;
    std::vector<char*> chunks_;
};

} // namespace

void* AcPoolManager::Allocate(size_t size) { return Manager::Instance().Allocate(size); }

void AcPoolManager::Free(void* block, size_t size) {
    if (block)
        Manager::Instance().Free(block, size);
}
