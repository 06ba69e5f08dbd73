#pragma once

// The register allocator's module-wide state and the graph operations that
// the value operations (CgRegisterAllocator.cpp) and the colour assignment
// (CgRegisterFile.cpp) share. Internal to the allocator.

#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgRegisterFile.h"
#include "codegen/CgStaticSizeMemoryPool.h"
#include "util/GeHugeSlab.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

class CgInterface;
class PaSymbol;

using CgValueNumberPool = CgPooledObject<CgValueNumber, 100>;
using CgRegNodePool = CgPooledObject<reg_node_C01, 100>;
using CgPrefPool = CgPooledObject<pref_node, 100>;
using CgInfPool = CgPooledObject<inf_node, 1000>;
using CgSpillPool = CgPooledObject<spill_node_C01, 100>;

// A set of 64-bit keys in one open-addressed table: the allocator asks it
// for nearly every pair of values it meets, and a node per key (as in a
// std::unordered_set) costs an allocation per insertion and a cache miss per
// probe. An empty slot holds 0, so that a new table comes zeroed from the
// system instead of being filled; a table of megabytes (a large function)
// is a huge-page mapping.
class CgPairSet {
public:
    CgPairSet() = default;
    CgPairSet(const CgPairSet&) = delete;
    CgPairSet& operator=(const CgPairSet&) = delete;
    ~CgPairSet() { FreeTable(slots_, size_); }

    bool Contains(uint64_t key) const {
        if (key == kEmpty)
            return holdsEmptyKey_;
        if (size_ == 0)
            return false;
        for (size_t i = Slot(key);; i = (i + 1) & (size_ - 1)) {
            if (slots_[i] == key)
                return true;
            if (slots_[i] == kEmpty)
                return false;
        }
    }
    void Insert(uint64_t key) {
        if (key == kEmpty) {
            holdsEmptyKey_ = true;
            return;
        }
        if (2 * (count_ + 1) > size_)
            Grow();
        for (size_t i = Slot(key);; i = (i + 1) & (size_ - 1)) {
            if (slots_[i] == key)
                return;
            if (slots_[i] == kEmpty) {
                slots_[i] = key;
                ++count_;
                return;
            }
        }
    }
    // Empties the set and keeps its table.
    void Clear() {
        if (count_ != 0)
            std::memset(slots_, 0, size_ * sizeof(uint64_t));
        count_ = 0;
        holdsEmptyKey_ = false;
    }
    // Empties the set and gives its table back.
    void Release() {
        FreeTable(slots_, size_);
        slots_ = nullptr;
        size_ = 0;
        count_ = 0;
        holdsEmptyKey_ = false;
    }

private:
    static constexpr uint64_t kEmpty = 0;
    size_t Slot(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (size_ - 1);
    }
    void Grow() {
        size_t oldSize = size_;
        uint64_t* old = slots_;
        size_t size = oldSize == 0 ? 64 : oldSize * 2;
        uint64_t* fresh = NewTable(size);
        slots_ = fresh;
        size_ = size;
        count_ = 0;
        for (size_t i = 0; i < oldSize; ++i)
            if (old[i] != kEmpty)
                Insert(old[i]);
        FreeTable(old, oldSize);
    }
    // From 256 KB on, a table is a mapping of whole huge pages.
    static bool Mapped(size_t size) { return size * sizeof(uint64_t) >= (size_t(256) << 10); }
    static size_t MappedBytes(size_t size) {
        return (size * sizeof(uint64_t) + kGeHugeSlabBytes - 1) / kGeHugeSlabBytes *
               kGeHugeSlabBytes;
    }
    static uint64_t* NewTable(size_t size) {
        void* table = Mapped(size) ? static_cast<void*>(GeMapHugeSlab(MappedBytes(size)))
                                   : std::calloc(size, sizeof(uint64_t));
        if (!table)
            throw std::bad_alloc();
        return static_cast<uint64_t*>(table);
    }
    static void FreeTable(uint64_t* table, size_t size) {
        if (Mapped(size))
            GeUnmapHugeSlab(reinterpret_cast<char*>(table), MappedBytes(size));
        else
            std::free(table);
    }
    uint64_t* slots_ = nullptr;
    size_t size_ = 0;
    size_t count_ = 0;
    bool holdsEmptyKey_ = false;
};

struct CgRegalState {
    CgInterface* target = nullptr;
    const CgMatcherTables* table = nullptr;
    PaSymbol* function = nullptr;
    bool allowsEmptyClass = false;
    bool sharedRegisterVariables = false;
    std::unique_ptr<CgRegisterFile> file;
    // The allocation queue, in creation order, through the nodes' first link.
    reg_node_C01* queueHead = nullptr;
    reg_node_C01* queueTail = nullptr;
    // The active list: circular through second and previous, with a head.
    reg_node_C01 active;
    int32_t nextIdentity = 0;
    int32_t loopWeight = 1;
    // The pairs of values joined by a hard arc, by their identities (lower
    // first): whether two values interfere is looked up, not searched.
    CgPairSet hardPairs;

    CgRegalState();
};

CgRegalState& RegalState();

// Reports an internal error of the category "CgDriver".
void RegalError(const char* where, const char* text);

int32_t Worst(int32_t e, int32_t d);
bool IsValueNode(const reg_node_C01* node);
bool IsRegisterVariable(const reg_node_C01* node);

// The interference graph.
bool FindHardInterference(reg_node_C01* a, reg_node_C01* b);
inf_node* FindSoftInterference(reg_node_C01* a, reg_node_C01* b);
// Records an interference between the active node q and p; soft with the
// path b when `soft` is set.
void Interference(reg_node_C01* q, reg_node_C01* p, bool soft, int32_t b);
// Turns the soft pair between a and b into a hard one.
void MakeHard(reg_node_C01* a, reg_node_C01* b);
