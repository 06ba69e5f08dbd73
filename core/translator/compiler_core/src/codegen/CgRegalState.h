#pragma once

// The register allocator's module-wide state and the graph operations that
// the value operations (CgRegisterAllocator.cpp) and the colour assignment
// (CgRegisterFile.cpp) share. Internal to the allocator.

#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgRegisterFile.h"
#include "codegen/CgStaticSizeMemoryPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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
// probe.
class CgPairSet {
public:
    bool Contains(uint64_t key) const {
        if (key == kEmpty)
            return holdsEmptyKey_;
        if (slots_.empty())
            return false;
        for (size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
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
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        for (size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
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
            std::fill(slots_.begin(), slots_.end(), kEmpty);
        count_ = 0;
        holdsEmptyKey_ = false;
    }
    // Empties the set and gives its table back.
    void Release() {
        std::vector<uint64_t>().swap(slots_);
        count_ = 0;
        holdsEmptyKey_ = false;
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    size_t Slot(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    void Grow() {
        std::vector<uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2, kEmpty);
        old.swap(slots_);
        count_ = 0;
        for (uint64_t key : old)
            if (key != kEmpty)
                Insert(key);
    }
    std::vector<uint64_t> slots_;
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
