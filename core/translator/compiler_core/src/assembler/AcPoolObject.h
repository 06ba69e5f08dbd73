#pragma once
// Fixed-size block pools for the solver's expression nodes: one pool per block
// size, handing out blocks from 64 KiB chunks and taking freed blocks back on
// a free list. Chunks are never released.

#include <cstddef>
#include <new>

class AcPoolManager {
public:
    static void* Allocate(size_t size);
    static void Free(void* block, size_t size);
};

// Base of a pooled class T: its objects come from the pool of sizeof(T).
template <class T> class AcPoolObject {
public:
    static void* operator new(size_t size) {
        if (size != sizeof(T))
            throw std::bad_alloc();
        return AcPoolManager::Allocate(size);
    }
    static void operator delete(void* block, size_t size) { AcPoolManager::Free(block, size); }
};
