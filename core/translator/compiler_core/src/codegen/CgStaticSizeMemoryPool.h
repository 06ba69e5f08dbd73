#pragma once

// Pools of fixed-size items for the small records of the register allocator
// (nodes, arcs, value numbers, spill records, interference rows). Items are
// recycled wholesale between allocation attempts instead of being freed one
// by one; blocks are released only by FreeAll. Once the pools together hold
// 256 KB, further blocks come from huge-page slabs; such blocks are kept
// by their pool for its next use rather than released.

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

class CgStaticSizeMemoryPool {
public:
    CgStaticSizeMemoryPool(size_t itemSize, size_t itemsPerBlock);
    CgStaticSizeMemoryPool(const CgStaticSizeMemoryPool&) = delete;
    CgStaticSizeMemoryPool& operator=(const CgStaticSizeMemoryPool&) = delete;
    virtual ~CgStaticSizeMemoryPool();

    size_t ItemSize() const { return itemSize_; }
    size_t ItemsPerBlock() const { return itemsPerBlock_; }
    size_t BlockCount() const { return blocks_.size(); }

    // Raw memory of ItemSize bytes; a new block when no item is free.
    void* Allocate();
    // Puts one item back at the front of the free list.
    void Return(void* item);
    // Every item of every block becomes free, in block order and address
    // order within a block; no memory is released.
    void Recycle();
    // Releases every block.
    void FreeAll();
    // Gives the pages of the slabs back to the system, keeping the mappings
    // (they read as zeros when used again): for when every pool has released
    // its blocks, after a large function has filled many slabs that smaller
    // ones will never need.
    static void DropSlabPages();
    // Whether the address lies in one of the pool's blocks.
    bool Owns(const void* item) const;

private:
    size_t itemSize_;
    size_t itemsPerBlock_;
    std::vector<char*> blocks_;
    // Whether each block came from a slab.
    std::vector<bool> slabBlock_;
    // Slab blocks released by FreeAll, taken before new ones.
    std::vector<char*> spare_;
    // Items given back, most recent first; taken before any fresh item.
    void* free_ = nullptr;
    // The fresh items not handed out since the last Recycle: from item
    // freshItem_ of block freshBlock_ on, in block and address order. They
    // are carved on demand, so a new block is touched item by item as it is
    // used rather than all at once to chain it.
    size_t freshBlock_ = 0;
    size_t freshItem_ = 0;
    // Block start to block, for Owns: a lookup of where an address falls,
    // never an order that anything is numbered or emitted by.
    std::map<uintptr_t, char*> starts_;
};

// The pool of one record type, made on first use and destroyed at exit. New
// records are value-initialised; "Illegal allocation size" when the record
// does not fit the pool's items.
template <class T, size_t N> class CgPooledObject {
public:
    class MyPool : public CgStaticSizeMemoryPool {
    public:
        MyPool() : CgStaticSizeMemoryPool(sizeof(T), N) {}
    };

    static MyPool& Pool() {
        static MyPool pool;
        return pool;
    }

    static T* New() {
        MyPool& pool = Pool();
        CheckSize(sizeof(T), pool.ItemSize());
        return new (pool.Allocate()) T();
    }

private:
    static void CheckSize(size_t size, size_t itemSize);
};

// Reports "Illegal allocation size" when a record is larger than its pool's
// items.
void CgCheckPoolItemSize(size_t size, size_t itemSize);

template <class T, size_t N> void CgPooledObject<T, N>::CheckSize(size_t size, size_t itemSize) {
    CgCheckPoolItemSize(size, itemSize);
}
