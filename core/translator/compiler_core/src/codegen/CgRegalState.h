#pragma once

// The register allocator's module-wide state and the graph operations that
// the value operations (CgRegisterAllocator.cpp) and the colour assignment
// (CgRegisterFile.cpp) share. Internal to the allocator.

#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgRegisterFile.h"
#include "codegen/CgStaticSizeMemoryPool.h"
#include "util/GeKeySet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CgInterface;
class PaSymbol;

using CgValueNumberPool = CgPooledObject<CgValueNumber, 100>;
using CgRegNodePool = CgPooledObject<reg_node_C01, 100>;
using CgPrefPool = CgPooledObject<pref_node, 100>;
// A block of a node's arcs with room for N of them.
template <size_t N> struct CgArcBlock {
    inf_block header;
    inf_node arcs[N];
};
static_assert(sizeof(inf_block) % alignof(inf_node) == 0 &&
              offsetof(CgArcBlock<4>, arcs) == sizeof(inf_block));
using CgArcPool4 = CgPooledObject<CgArcBlock<4>, 256>;
using CgArcPool16 = CgPooledObject<CgArcBlock<16>, 128>;
using CgArcPool64 = CgPooledObject<CgArcBlock<64>, 32>;
// A block of a node's hard arcs: the partners' identities in N bytes.
template <size_t N> struct CgHardArcBlock {
    inf_block header;
    uint8_t bytes[N];
};
static_assert(offsetof(CgHardArcBlock<16>, bytes) == sizeof(inf_block));
using CgHardArcPool16 = CgPooledObject<CgHardArcBlock<16>, 256>;
using CgHardArcPool64 = CgPooledObject<CgHardArcBlock<64>, 128>;
using CgHardArcPool256 = CgPooledObject<CgHardArcBlock<kMaxHardArcsPerBlock>, 32>;
using CgSpillPool = CgPooledObject<spill_node_C01, 100>;

// The pairs of values joined by a hard arc, by their identities: whether two
// values interfere is looked up, not searched. Pairs are kept in a hash set;
// a value with many partners of lower identity takes them into a row of bits
// instead (where many values are live at once nearly every pair is joined,
// and a row costs a bit a pair where the set costs 16 bytes or more). A
// value with many partners of higher identity (one that lives across many
// later ones) takes those into a row of its own that grows with them: each
// pair is in the lower row of its higher value when that has one, else in
// the upper row of its lower value when that has one, else in the set.
class CgHardPairs {
public:
    bool Contains(const reg_node_C01* a, const reg_node_C01* b) const;
    void Insert(reg_node_C01* a, reg_node_C01* b);
    void Clear();
    void Release();

private:
    static uint64_t Key(uint32_t high, uint32_t low) { return (uint64_t{low} << 32) | high; }
    void IntoRow(const reg_node_C01* node);
    void IntoUpperRow(reg_node_C01* node);
    void SetUpper(uint32_t high, reg_node_C01* low);
    void Grow(uint32_t identity);

    GeKeySet pairs_;
    // By the higher identity of a pair: how many pairs with a lower partner
    // the set holds, and the row of bits, when the value has one.
    std::vector<uint32_t> lowerCount_;
    std::vector<std::vector<uint64_t>> rows_;
    // By the lower identity: the same for higher partners; bit i of a row
    // stands for the identity `low + 1 + i`. The node holds where its row is.
    std::vector<uint32_t> upperCount_;
    std::vector<std::vector<uint64_t>> upperRows_;
    uint32_t highest_ = 0;
};

inline bool CgHardPairs::Contains(const reg_node_C01* a, const reg_node_C01* b) const {
    uint32_t x = static_cast<uint32_t>(a->identity);
    uint32_t y = static_cast<uint32_t>(b->identity);
    uint32_t high = x < y ? y : x;
    uint32_t low = x < y ? x : y;
    if (high < rows_.size() && !rows_[high].empty())
        return (rows_[high][low / 64] >> (low % 64)) & 1;
    if (const reg_node_C01* lower = x < y ? a : b; lower->upperBits) {
        uint32_t i = high - low - 1;
        return i / 64 < lower->upperWords && ((lower->upperBits[i / 64] >> (i % 64)) & 1);
    }
    return pairs_.Contains(Key(high, low));
}

// The arrivals of values in the active list. A value that comes into the
// active list without arcs meets every active value there; where many values
// are live at once (a sum of calls) that is an arc to each of them. The
// arriving value keeps its arcs in its own blocks; the active values take
// theirs from the list of arrivals instead: while a value is active, the
// arrivals after the point where its hard arcs last changed are its latest
// arcs (inf_block of capacity 0). A value's stays in the active list are
// kept as ranges of arrivals, so that whether two values met at an arrival
// is looked up.
struct CgArrivals {
    static constexpr uint32_t kNone = 0xffffffffu;
    // The arriving value's identity and class, the first value it met
    // softly (kNone when none) and whether it met more.
    std::vector<uint32_t> value;
    std::vector<int32_t> valueClass;
    std::vector<uint32_t> firstSoft;
    std::vector<uint8_t> moreSoft;
    // The soft meetings after the first, by arrival and the other value's
    // identity.
    GeKeySet soft;
    // The stays of values with more than one, after the first, by identity.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> laterStays;

    uint32_t Now() const { return static_cast<uint32_t>(value.size()); }
    bool MetSoftly(uint32_t arrival, uint32_t identity) const {
        return firstSoft[arrival] == identity ||
               (moreSoft[arrival] && soft.Contains((uint64_t{arrival} << 32) | identity));
    }
    // Whether the value was active at the arrival.
    bool Active(const reg_node_C01* node, uint32_t arrival) const {
        if (node->stays == 0)
            return false;
        if (arrival >= node->activeFrom && arrival < node->activeTo)
            return true;
        return node->stays > 1 && ActiveLater(node, arrival);
    }
    bool ActiveLater(const reg_node_C01* node, uint32_t arrival) const;
    void MeetSoftly(uint32_t arrival, uint32_t identity) {
        if (firstSoft[arrival] == kNone) {
            firstSoft[arrival] = identity;
            return;
        }
        moreSoft[arrival] = 1;
        soft.Insert((uint64_t{arrival} << 32) | identity);
    }
    void Clear();
    void Release();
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
    // The value nodes by identity.
    std::vector<reg_node_C01*> nodes;
    int32_t loopWeight = 1;
    CgHardPairs hardPairs;
    CgArrivals arrivals;
    // The two weights of a hard arc by its owner's and partner's classes in
    // one word: W(partner, owner) in the low half, W(owner, partner) in the
    // high one. An owner's row is made when its arcs are first read after
    // the table was bound or an attempt started.
    std::vector<uint32_t> arcWeights;
    std::vector<uint8_t> arcWeightsMade;
    const uint32_t* ArcWeightRow(int32_t ownerClass);
    void ForgetArcWeights() { std::fill(arcWeightsMade.begin(), arcWeightsMade.end(), 0); }

    CgRegalState();
};

CgRegalState& RegalState();

// Reports an internal error of the category "CgDriver".
void RegalError(const char* where, const char* text);

// Worst() of the table, for the loops that ask it for every pair.
inline int32_t WorstOf(const CgMatcherTables* table, int32_t e, int32_t d) {
    if (!table)
        return 0;
    // Negative classes compare above the count.
    uint32_t n = static_cast<uint32_t>(table->classCount);
    if (static_cast<uint32_t>(e) >= n || static_cast<uint32_t>(d) >= n)
        return 0;
    return table->worst[static_cast<uint32_t>(e) * n + static_cast<uint32_t>(d)];
}

inline int32_t Worst(int32_t e, int32_t d) {
    return WorstOf(RegalState().table, e, d);
}

inline bool IsValueNode(const reg_node_C01* node) {
    return node && node->kind == kRegValueNode;
}

inline bool IsRegisterVariable(const reg_node_C01* node) {
    return IsValueNode(node) && node->style == kRegVariable;
}

// The interference graph. The colour assignment asks about nearly every arc
// it walks: the questions are inline.
// Whether the active value met the arriving one at its arrival.
[[gnu::always_inline]] inline bool MetOnArrival(const CgRegalState& state,
                                                const reg_node_C01* arriving,
                                                const reg_node_C01* active) {
    if (arriving->arrival < 0)
        return false;
    uint32_t at = static_cast<uint32_t>(arriving->arrival);
    return state.arrivals.Active(active, at) &&
           WorstOf(state.table, active->registerClass, arriving->registerClass) > 0 &&
           !state.arrivals.MetSoftly(at, static_cast<uint32_t>(active->identity));
}

// Whether a hard arc joins the two values (neither merged).
[[gnu::always_inline]] inline bool HardPair(const CgRegalState& state, const reg_node_C01* a,
                                            const reg_node_C01* b) {
    return MetOnArrival(state, a, b) || MetOnArrival(state, b, a) ||
           state.hardPairs.Contains(a, b);
}

inline bool HardPair(const reg_node_C01* a, const reg_node_C01* b) {
    return HardPair(RegalState(), a, b);
}
// The number of the node's hard arcs, and whether it is above the limit.
size_t HardArcCount(reg_node_C01* node);
bool HardArcsMoreThan(reg_node_C01* node, size_t limit);
inline bool FindHardInterference(const CgRegalState& state, reg_node_C01* a, reg_node_C01* b) {
    if (!IsValueNode(a) || !IsValueNode(b))
        return false;
    if (a->mergedInto || b->mergedInto) {
        RegalError("find_hard_interference", "nodes are coalesced");
        return false;
    }
    if (a == b)
        return false;
    // Hard arcs are never taken away: the pair stays recorded.
    return HardPair(state, a, b);
}

inline bool FindHardInterference(reg_node_C01* a, reg_node_C01* b) {
    return FindHardInterference(RegalState(), a, b);
}
inf_node* FindSoftInterference(reg_node_C01* a, reg_node_C01* b);
// Records an interference between the active node q and p; soft with the
// path b when `soft` is set.
void Interference(reg_node_C01* q, reg_node_C01* p, bool soft, int32_t b);
// Turns the soft pair between a and b into a hard one.
void MakeHard(reg_node_C01* a, reg_node_C01* b);
