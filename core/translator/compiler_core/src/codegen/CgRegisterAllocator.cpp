// The register allocator's values and interference graph: value numbers, the
// value operations that the rule actions call, the active list, live-range
// splitting, the allocation queue and the allocation attempts. The colour
// assignment is in CgRegisterFile.cpp.

#include "codegen/CgRegalState.h"

#include "codegen/CgInterface.h"
#include "codegen/CgTreeRewriter.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

static void InterferenceWith(CgRegalState& state, reg_node_C01* q, reg_node_C01* p, bool soft,
                             int32_t b);

namespace {

void Arrive(CgRegalState& state, reg_node_C01* q, reg_node_C01* p, bool soft, int32_t b,
            uint32_t at);
void CloseArrivals(reg_node_C01* node);
void NewHardArc(inf_block*& chain, const reg_node_C01* partner);
void NewHardArcs(inf_block*& chain, const uint32_t* identities, size_t n);
// Up to this many arrivals become arcs of their own rather than a block.
constexpr uint32_t kFewArrivals = 16;

// Path codes hold at most 16 digits.
constexpr int kMaxPathDigits = 16;
constexpr int32_t kMaxLoopWeight = 1 << 24;

int32_t Saturate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// --- Value numbers ---------------------------------------------------------------

CgValueNumber* NewValueNumber() {
    CgValueNumber* vn = CgValueNumberPool::New();
    vn->references = 1;
    return vn;
}

CgValueNumber* AddRef(CgValueNumber* vn) {
    if (vn)
        ++vn->references;
    return vn;
}

void ReleaseValueNumber(CgValueNumber* vn) {
    std::vector<CgValueNumber*> pending;
    if (vn)
        pending.push_back(vn);
    while (!pending.empty()) {
        CgValueNumber* v = pending.back();
        pending.pop_back();
        if (--v->references > 0)
            continue;
        if (v->left)
            pending.push_back(v->left);
        if (v->right)
            pending.push_back(v->right);
        v->~CgValueNumber();
        CgValueNumberPool::Pool().Return(v);
    }
}

bool Related(const CgValueNumber* a, const CgValueNumber* b) {
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Asked of every active value at an arrival: two whole values are
    // related only when they are one.
    if (!a->left && !a->right && !b->left && !b->right)
        return false;
    return a->Contains(b) || b->Contains(a);
}

// The part of vn at the path; a missing part is filled in with a fresh value
// number when `create` is set, else null.
CgValueNumber* PartAt(CgValueNumber* vn, int32_t path, bool create) {
    uint32_t code = static_cast<uint32_t>(path);
    for (int depth = 0; vn && code != 0 && depth < kMaxPathDigits; ++depth, code >>= 2) {
        uint32_t digit = code & 3;
        if (digit != 1 && digit != 2)
            return nullptr;
        CgValueNumber*& part = digit == 1 ? vn->left : vn->right;
        if (!part && create)
            part = NewValueNumber();
        vn = part;
    }
    return vn;
}

// The value number `old` with its part at the path replaced by `part`; a new
// reference. Only the value numbers along the path whose part changed are
// rebuilt.
CgValueNumber* BuildValueNumber(CgValueNumber* old, uint32_t path, CgValueNumber* part, int depth) {
    if (path == 0)
        return AddRef(part);
    uint32_t digit = path & 3;
    if ((digit != 1 && digit != 2) || depth >= kMaxPathDigits) {
        RegalError("build_value_number", "Illegal path");
        return AddRef(old);
    }
    CgValueNumber* oldPart = old ? (digit == 1 ? old->left : old->right) : nullptr;
    CgValueNumber* newPart = BuildValueNumber(oldPart, path >> 2, part, depth + 1);
    if (newPart == oldPart) {
        ReleaseValueNumber(newPart);
        return AddRef(old);
    }
    CgValueNumber* vn = NewValueNumber();
    CgValueNumber* other = old ? (digit == 1 ? old->right : old->left) : nullptr;
    (digit == 1 ? vn->left : vn->right) = newPart;
    (digit == 1 ? vn->right : vn->left) = AddRef(other);
    return vn;
}

// --- Nodes and lists ---------------------------------------------------------------

// The value node a value or path node stands for, and the path code of the
// part it names.
reg_node_C01* ValueOf(reg_node_C01* node, int32_t& path) {
    path = 0;
    std::vector<uint32_t> digits;
    while (node && node->kind == kRegPathNode) {
        if (node->first) {
            digits.push_back(1);
            node = node->first;
        } else {
            digits.push_back(2);
            node = node->second;
        }
    }
    uint32_t code = 0;
    for (size_t i = 0; i < digits.size() && i < kMaxPathDigits; ++i)
        code = (code << 2) | digits[i];
    path = static_cast<int32_t>(code);
    return node && node->kind == kRegValueNode ? node : nullptr;
}

bool IsActive(const reg_node_C01* node) {
    return (node->flags & kRegActive) != 0;
}

constexpr uint32_t kOpenStay = std::numeric_limits<uint32_t>::max();

// A stay in the active list starts with the next arrival; one that starts
// where the last ended continues it.
void OpenStay(CgArrivals& arrivals, reg_node_C01* node) {
    uint32_t now = arrivals.Now();
    uint32_t identity = static_cast<uint32_t>(node->identity);
    node->openFrom = now;
    if (node->stays == 0) {
        node->activeFrom = now;
        node->activeTo = kOpenStay;
        node->stays = 1;
        return;
    }
    if (node->stays == 1 && node->activeTo == now) {
        node->activeTo = kOpenStay;
        return;
    }
    if (arrivals.laterStays.size() <= identity)
        arrivals.laterStays.resize(size_t{identity} + 1);
    std::vector<std::pair<uint32_t, uint32_t>>& later = arrivals.laterStays[identity];
    if (node->stays > 1 && later.back().second == now) {
        later.back().second = kOpenStay;
        return;
    }
    later.push_back({now, kOpenStay});
    ++node->stays;
}

void CloseStay(CgArrivals& arrivals, reg_node_C01* node) {
    uint32_t now = arrivals.Now();
    if (node->stays == 1)
        node->activeTo = now;
    else if (node->stays > 1)
        arrivals.laterStays[static_cast<uint32_t>(node->identity)].back().second = now;
}

// The arrivals while the active node was active since its hard arcs last
// changed become a block of its arcs; a few of them are written as arcs.
void CloseArrivals(reg_node_C01* node) {
    if (!(node->flags & kRegActive))
        return;
    CgRegalState& state = RegalState();
    const CgArrivals& arrivals = state.arrivals;
    uint32_t now = arrivals.Now();
    if (now == node->openFrom)
        return;
    if (now - node->openFrom <= kFewArrivals) {
        for (uint32_t at = node->openFrom; at < now; ++at)
            if (WorstOf(state.table, node->registerClass, arrivals.valueClass[at]) > 0 &&
                !arrivals.MetSoftly(at, static_cast<uint32_t>(node->identity)))
                NewHardArc(node->hardArcs, state.nodes[arrivals.value[at]]);
        node->openFrom = now;
        return;
    }
    inf_block* block = &CgHardArcPool16::New()->header;
    block->capacity = 0;
    block->last = node->openFrom;
    block->difference = now;
    block->count = -1; // not counted yet
    block->previous = node->hardArcs;
    node->hardArcs = block;
    node->openFrom = now;
}

void ActiveAppend(reg_node_C01* node) {
    CgRegalState& state = RegalState();
    reg_node_C01& head = state.active;
    node->previous = head.previous;
    node->second = &head;
    head.previous->second = node;
    head.previous = node;
    node->flags |= kRegActive;
    OpenStay(state.arrivals, node);
}

void LeaveActiveList(reg_node_C01* node) {
    if (!IsActive(node))
        return;
    CloseArrivals(node);
    CloseStay(RegalState().arrivals, node);
    node->previous->second = node->second;
    node->second->previous = node->previous;
    node->second = node->previous = nullptr;
    node->flags &= ~kRegActive;
}

void ClearActiveList() {
    reg_node_C01& head = RegalState().active;
    head.second = head.previous = &head;
}

template <class F> void ForEachActive(F f) {
    reg_node_C01& head = RegalState().active;
    // The next node is read first: f may take the current one out.
    for (reg_node_C01* q = head.second; q != &head;) {
        reg_node_C01* next = q->second;
        f(q);
        q = next;
    }
}

// Each element of an operand list, or the node itself when it is no list.
template <class F> void ForEachElement(reg_node_C01* v, F f) {
    if (v && v->kind == kRegListNode) {
        for (reg_node_C01* l = v; l && l->kind == kRegListNode; l = l->first)
            f(l->second);
    } else if (v) {
        f(v);
    }
}

void DropValueNumber(reg_node_C01* node) {
    ReleaseValueNumber(node->value);
    node->value = nullptr;
}

// IntoActiveList for a value p that arrives without arcs: it meets each
// active value as Arrive does. Asked of every active value in a long run of
// live values: the hard case is done here, with p's part of the weights
// summed and its arcs written after the walk (its soft arcs and the pair
// table do not see them), in the order of the active list.
void ArriveAmongActive(CgRegalState& state, reg_node_C01* p, bool variable, uint32_t at) {
    static std::vector<uint32_t> hard;
    hard.clear();
    const CgValueNumber* pv = p->value;
    const bool pWhole = pv && !pv->left && !pv->right;
    const CgMatcherTables* table = state.table;
    const uint32_t n = table ? static_cast<uint32_t>(table->classCount) : 0;
    const uint32_t pc = static_cast<uint32_t>(p->registerClass);
    // W(x, p) is column[x * n], W(p, x) is row[x]; none when p's class is
    // outside the table.
    const int16_t* column = table && pc < n ? table->worst + pc : nullptr;
    const int16_t* row = table && pc < n ? table->worst + size_t{pc} * n : nullptr;
    int32_t inflicted = 0;
    int32_t squeeze = 0;
    ForEachActive([&](reg_node_C01* q) {
        const CgValueNumber* qv = q->value;
        bool related = qv && pv &&
                       (qv == pv || ((!pWhole || qv->left || qv->right) &&
                                     (qv->Contains(pv) || pv->Contains(qv))));
        if (related && (!variable || !IsRegisterVariable(q) || state.sharedRegisterVariables)) {
            int32_t b = 0;
            if (q->value != p->value)
                b = p->value->Contains(q->value) ? p->value->PathTo(q->value)
                                                 : -q->value->PathTo(p->value);
            Arrive(state, q, p, true, b, at);
            return;
        }
        const uint32_t qc = static_cast<uint32_t>(q->registerClass);
        if (!column || qc >= n)
            return;
        // The table's weights are 16-bit: in range of an arc's.
        int32_t l = column[size_t{qc} * n];
        if (p == q || l <= 0)
            return;
        int32_t h = row[qc];
        hard.push_back(static_cast<uint32_t>(q->identity));
        q->squeeze += l;
        inflicted += l;
        squeeze += h;
        q->inflicted += h;
    });
    NewHardArcs(p->hardArcs, hard.data(), hard.size());
    p->inflicted += inflicted;
    p->squeeze += squeeze;
}

void IntoActiveList(reg_node_C01* p) {
    if (!IsValueNode(p)) {
        RegalError("into_active_list", "Illegal node type");
        return;
    }
    if (IsActive(p))
        return;
    CgRegalState& state = RegalState();
    // A value without arcs meets each active value here for the first time:
    // in a long run of live values (a sum of calls) the pair table is not
    // asked about every pair, and the active values' arcs to it are its
    // arrival (no write to each of them).
    CgArrivals& arrivals = state.arrivals;
    bool arriving = !p->hardArcs && !p->softArcs && p->arrival < 0;
    uint32_t at = arrivals.Now();
    if (arriving) {
        p->arrival = static_cast<int32_t>(at);
        arrivals.value.push_back(static_cast<uint32_t>(p->identity));
        arrivals.valueClass.push_back(p->registerClass);
        arrivals.firstSoft.push_back(CgArrivals::kNone);
        arrivals.moreSoft.push_back(0);
    }
    const bool variable = IsRegisterVariable(p);
    if (arriving) {
        ArriveAmongActive(state, p, variable, at);
        ActiveAppend(p);
        p->flags &= ~kRegKillAtZero;
        return;
    }
    ForEachActive([&](reg_node_C01* q) {
        bool soft = Related(q->value, p->value) &&
                    (!variable || !IsRegisterVariable(q) || state.sharedRegisterVariables);
        int32_t b = 0;
        if (soft && q->value != p->value)
            b = p->value->Contains(q->value) ? p->value->PathTo(q->value)
                                             : -q->value->PathTo(p->value);
        if (arriving)
            Arrive(state, q, p, soft, b, at);
        else
            InterferenceWith(state, q, p, soft, b);
    });
    ActiveAppend(p);
    p->flags &= ~kRegKillAtZero;
}

void DropValue(reg_node_C01* v, int32_t path) {
    if (v && v->kind == kRegPathNode) {
        GeCheck(path == 0, "Illegal path and part combination");
        v = ValueOf(v, path);
    }
    if (!v || v->kind != kRegValueNode || !v->value)
        return;
    // Whatever holds content related to the part being redefined can no
    // longer share v's register.
    CgValueNumber* part = PartAt(v->value, path, true);
    ForEachActive([&](reg_node_C01* q) {
        if (q != v && Related(q->value, part))
            Interference(q, v, false, 0);
    });
    DropValueNumber(v);
}

void SetValue(CgValueNumber* vn, reg_node_C01* node, int32_t path) {
    CgValueNumber* old = node->value;
    CgValueNumber* rebuilt = BuildValueNumber(old, static_cast<uint32_t>(path), vn, 0);
    if (rebuilt != old) {
        DropValue(node, path);
        ReleaseValueNumber(node->value);
        node->value = rebuilt;
    } else {
        ReleaseValueNumber(rebuilt);
    }
    if (!IsActive(node))
        IntoActiveList(node);
    if (IsRegisterVariable(node))
        ++node->useCount;
}

void ReleaseOne(reg_node_C01* e, bool& stop) {
    if (!IsValueNode(e)) {
        RegalError("release_C01", "Illegal node type");
        stop = true;
        return;
    }
    switch (e->style) {
    case kRegVariable:
        if (--e->useCount < 0) {
            RegalError("release_C01", "Negative count");
            e->useCount = 0;
        }
        if ((e->flags & kRegKillAtZero) && e->useCount == 0)
            LeaveActiveList(e);
        break;
    case kRegTemporary:
    case kRegCostedValue:
        LeaveActiveList(e);
        break;
    default:
        RegalError("release_C01", "Illegal allocation style");
        break;
    }
}

bool CheckRegisterVariable(reg_node_C01* v, const char* where) {
    if (IsRegisterVariable(v))
        return true;
    RegalError(where, "Not a register variable");
    return false;
}

// --- Arcs ----------------------------------------------------------------------------

// A fresh arc at the head of one of the owner's chains; a full block is
// followed by a larger one.
inf_node* NewArc(inf_block*& latest) {
    if (!latest || latest->used == latest->capacity) {
        inf_block* block;
        if (!latest)
            block = &CgArcPool4::New()->header, block->capacity = 4;
        else if (latest->capacity == 4)
            block = &CgArcPool16::New()->header, block->capacity = 16;
        else
            block = &CgArcPool64::New()->header, block->capacity = 64;
        block->previous = latest;
        latest = block;
    }
    return latest->Arcs() + latest->used++;
}

// NewHardArc for an arc that does not repeat the last difference.
__attribute__((noinline)) void NewHardArcCoded(inf_block*& chain, uint32_t identity);

// One more arc in the block's open repeat code.
inline void AddRepeat(inf_block* block, uint32_t identity) {
    uint8_t& code = block->Bytes()[block->repeatAt];
    code = static_cast<uint8_t>(code + 2);
    if (code >> 1 == 63)
        block->repeatAt = -1;
    ++block->count;
    block->last = identity;
}

void NewHardArc(inf_block*& chain, const reg_node_C01* partner) {
    // Most arcs of a value live across a run of new ones repeat the last
    // difference: one more in the repeat code, inline.
    inf_block* latest = chain;
    uint32_t identity = static_cast<uint32_t>(partner->identity);
    if (latest && latest->capacity != 0 && latest->repeatAt >= 0 && latest->count > 0 &&
        latest->count != kMaxHardArcsPerBlock && identity - latest->last == latest->difference) {
        AddRepeat(latest, identity);
        return;
    }
    NewHardArcCoded(chain, identity);
}

// NewHardArc for each of the identities in turn; a run of them with the
// block's last difference goes into its open repeat code at once.
void NewHardArcs(inf_block*& chain, const uint32_t* identities, size_t n) {
    for (size_t i = 0; i < n;) {
        inf_block* latest = chain;
        if (latest && latest->capacity != 0 && latest->repeatAt >= 0 && latest->count > 0 &&
            latest->count != kMaxHardArcsPerBlock &&
            identities[i] - latest->last == latest->difference) {
            uint8_t& code = latest->Bytes()[latest->repeatAt];
            // An open code counts fewer than 63.
            size_t room = std::min<size_t>(63 - (code >> 1), kMaxHardArcsPerBlock - latest->count);
            size_t k = 1;
            while (k < room && i + k < n && identities[i + k] - identities[i + k - 1] == latest->difference)
                ++k;
            code = static_cast<uint8_t>(code + 2 * k);
            if (code >> 1 == 63)
                latest->repeatAt = -1;
            latest->count = static_cast<int16_t>(latest->count + k);
            latest->last = identities[i + k - 1];
            i += k;
            continue;
        }
        NewHardArcCoded(chain, identities[i++]);
    }
}

void NewHardArcCoded(inf_block*& chain, uint32_t identity) {
    // A block of arrivals takes no codes: a block of codes follows it.
    inf_block* latest = chain && chain->capacity != 0 ? chain : nullptr;
    // A full block by count keeps its size for the next: it was repeats.
    bool fullByCount = latest && latest->count == kMaxHardArcsPerBlock;
    if (latest && !fullByCount && latest->count > 0 && identity - latest->last == latest->difference) {
        uint8_t* bytes = latest->Bytes();
        if (latest->repeatAt >= 0) {
            AddRepeat(latest, identity);
            return;
        }
        if (latest->used < latest->capacity) {
            latest->repeatAt = latest->used;
            bytes[latest->used++] = 3; // one repeat
            ++latest->count;
            latest->last = identity;
            return;
        }
    }
    // The difference from the last arc, its sign in the lowest bit, over
    // the bit that tells it from a repeat.
    uint32_t difference = latest && !fullByCount ? identity - latest->last : identity;
    auto codeOf = [](uint32_t d) { return uint64_t{(d << 1) ^ (0u - (d >> 31))} << 1; };
    auto sizeOf = [](uint64_t code) {
        int32_t size = 1;
        for (uint64_t rest = code >> 7; rest; rest >>= 7)
            ++size;
        return size;
    };
    uint64_t code = codeOf(difference);
    int32_t size = sizeOf(code);
    if (!latest || fullByCount || latest->used + size > latest->capacity) {
        inf_block* block;
        int32_t capacity = !latest                ? 16
                           : fullByCount          ? latest->capacity
                           : latest->capacity == 16 ? 64
                                                    : kMaxHardArcsPerBlock;
        if (capacity == 16)
            block = &CgHardArcPool16::New()->header, block->capacity = 16;
        else if (capacity == 64)
            block = &CgHardArcPool64::New()->header, block->capacity = 64;
        else
            block = &CgHardArcPool256::New()->header, block->capacity = kMaxHardArcsPerBlock;
        block->previous = chain;
        chain = latest = block;
        // A block's first arc is its identity itself.
        difference = identity;
        code = codeOf(difference);
        size = sizeOf(code);
    }
    uint8_t* at = latest->Bytes() + latest->used;
    for (; code >= 0x80; code >>= 7)
        *at++ = static_cast<uint8_t>(code | 0x80);
    *at = static_cast<uint8_t>(code);
    latest->used = static_cast<int16_t>(latest->used + size);
    ++latest->count;
    latest->last = identity;
    latest->difference = difference;
    latest->repeatAt = -1;
}

// Squeeze weights are counts of registers.
int16_t Weight(int32_t w) {
    GeCheck(w >= std::numeric_limits<int16_t>::min() && w <= std::numeric_limits<int16_t>::max(),
            "Interference weight out of range");
    return static_cast<int16_t>(w);
}

// The owner's soft arc to the partner, latest first; null when none.
inf_node* SoftArcTo(reg_node_C01* owner, const reg_node_C01* partner) {
    for (inf_block* block = owner->softArcs; block; block = block->previous)
        for (inf_node* arc = block->Arcs() + block->used; arc != block->Arcs();)
            if ((--arc)->partner == partner)
                return arc;
    return nullptr;
}

void AddArcPair(CgRegalState& state, reg_node_C01* p, reg_node_C01* q, bool soft, int32_t path,
                int32_t pToQ, int32_t qToP) {
    if (soft) {
        *NewArc(p->softArcs) = inf_node{q, path, Weight(pToQ), Weight(qToP)};
        *NewArc(q->softArcs) = inf_node{p, -path, Weight(qToP), Weight(pToQ)};
    } else {
        // The weights of a hard arc are those of the classes: read back so.
        GeCheck(path == 0 && pToQ == WorstOf(state.table, q->registerClass, p->registerClass) &&
                    qToP == WorstOf(state.table, p->registerClass, q->registerClass),
                "Hard interference with other weights");
        (void)Weight(pToQ);
        (void)Weight(qToP);
        CloseArrivals(p);
        NewHardArc(p->hardArcs, q);
        CloseArrivals(q);
        NewHardArc(q->hardArcs, p);
        state.hardPairs.Insert(p, q);
    }
    q->squeeze += pToQ;
    p->inflicted += pToQ;
    p->squeeze += qToP;
    q->inflicted += qToP;
}

// InterferenceWith for a value p that arrives without arcs and the active q:
// q's hard arc to p is p's arrival.
void Arrive(CgRegalState& state, reg_node_C01* q, reg_node_C01* p, bool soft, int32_t b,
            uint32_t at) {
    int32_t l = WorstOf(state.table, q->registerClass, p->registerClass);
    int32_t h = WorstOf(state.table, p->registerClass, q->registerClass);
    if (soft) {
        state.arrivals.MeetSoftly(at, static_cast<uint32_t>(q->identity));
        if (b == 0) {
            if (l > 0 && q->K > 1)
                --l;
            if (h > 0)
                --h;
        }
    }
    if (p == q || l <= 0)
        return;
    if (soft) {
        AddArcPair(state, p, q, true, b, l, h);
        return;
    }
    (void)Weight(l);
    (void)Weight(h);
    NewHardArc(p->hardArcs, q);
    q->squeeze += l;
    p->inflicted += l;
    p->squeeze += h;
    q->inflicted += h;
}

// Takes the owner's soft arc to the partner away and returns what it held
// (no partner when there was none).
inf_node UnlinkSoftArc(reg_node_C01* owner, reg_node_C01* partner) {
    inf_node* arc = SoftArcTo(owner, partner);
    if (!arc)
        return inf_node{};
    inf_node held = *arc;
    arc->partner = nullptr;
    return held;
}

} // namespace

// --- Shared with the colour assignment ----------------------------------------------

void CgHardPairs::Grow(uint32_t identity) {
    if (identity >= rows_.size()) {
        rows_.resize(size_t{identity} + 1);
        lowerCount_.resize(size_t{identity} + 1, 0);
        upperRows_.resize(size_t{identity} + 1);
        upperCount_.resize(size_t{identity} + 1, 0);
    }
    if (identity > highest_)
        highest_ = identity;
}

void CgHardPairs::SetUpper(uint32_t high, reg_node_C01* node) {
    uint32_t i = high - static_cast<uint32_t>(node->identity) - 1;
    if (i / 64 >= node->upperWords) {
        std::vector<uint64_t>& row = upperRows_[static_cast<uint32_t>(node->identity)];
        row.resize(std::max<size_t>(size_t{i} / 64 + 1, row.size() * 2), 0);
        node->upperBits = row.data();
        node->upperWords = static_cast<uint32_t>(row.size());
    }
    node->upperBits[i / 64] |= uint64_t{1} << (i % 64);
}

void CgHardPairs::Insert(reg_node_C01* a, reg_node_C01* b) {
    uint32_t x = static_cast<uint32_t>(a->identity);
    uint32_t y = static_cast<uint32_t>(b->identity);
    uint32_t high = x < y ? y : x;
    uint32_t low = x < y ? x : y;
    if (high >= rows_.size() || high > highest_)
        Grow(high);
    std::vector<uint64_t>& row = rows_[high];
    if (!row.empty()) {
        row[low / 64] |= uint64_t{1} << (low % 64);
        return;
    }
    if (reg_node_C01* lower = x < y ? a : b; lower->upperBits) {
        SetUpper(high, lower);
        return;
    }
    if (pairs_.Contains(Key(high, low)))
        return;
    pairs_.Insert(Key(high, low));
    // A row of `high` bits costs no more than the set's slots for high / 128
    // pairs.
    uint32_t count = ++lowerCount_[high];
    if (count >= 32 && uint64_t{count} * 128 >= high) {
        IntoRow(x < y ? b : a);
        return;
    }
    uint32_t upper = ++upperCount_[low];
    if (upper >= 32 && uint64_t{upper} * 128 >= highest_ - low)
        IntoUpperRow(x < y ? a : b);
}

// The node's pairs with lower partners move into its row: they are the
// partners of its hard arcs, which are never taken away. Those in the set
// leave it; those in an upper row may stay there, unread.
void CgHardPairs::IntoRow(const reg_node_C01* node) {
    uint32_t high = static_cast<uint32_t>(node->identity);
    std::vector<uint64_t>& row = rows_[high];
    row.assign(size_t{high} / 64 + 1, 0);
    for (inf_node* arc : inf_arcs(node, false)) {
        uint32_t low = static_cast<uint32_t>(arc->partner->identity);
        if (low >= high)
            continue;
        row[low / 64] |= uint64_t{1} << (low % 64);
        if (pairs_.Contains(Key(high, low)))
            pairs_.Erase(Key(high, low));
    }
    lowerCount_[high] = 0;
}

// The same for the node's pairs with higher partners, into its upper row;
// a pair already in its partner's lower row is read there.
void CgHardPairs::IntoUpperRow(reg_node_C01* node) {
    uint32_t low = static_cast<uint32_t>(node->identity);
    std::vector<uint64_t>& row = upperRows_[low];
    row.assign(size_t{highest_ - low} / 64 + 1, 0);
    node->upperBits = row.data();
    node->upperWords = static_cast<uint32_t>(row.size());
    for (inf_node* arc : inf_arcs(node, false)) {
        uint32_t high = static_cast<uint32_t>(arc->partner->identity);
        if (high <= low)
            continue;
        SetUpper(high, node);
        if (pairs_.Contains(Key(high, low))) {
            pairs_.Erase(Key(high, low));
            --lowerCount_[high];
        }
    }
    upperCount_[low] = 0;
}

void CgHardPairs::Clear() {
    pairs_.Clear();
    rows_.clear();
    lowerCount_.clear();
    upperRows_.clear();
    upperCount_.clear();
    highest_ = 0;
}

void CgHardPairs::Release() {
    pairs_.Release();
    std::vector<std::vector<uint64_t>>().swap(rows_);
    std::vector<uint32_t>().swap(lowerCount_);
    std::vector<std::vector<uint64_t>>().swap(upperRows_);
    std::vector<uint32_t>().swap(upperCount_);
    highest_ = 0;
}

reg_node_C01* node_of_identity_C01(uint32_t identity) {
    const std::vector<reg_node_C01*>& nodes = RegalState().nodes;
    return identity < nodes.size() ? nodes[identity] : nullptr;
}

inf_arcs::iterator::iterator(inf_block* block, bool soft, const reg_node_C01* owner)
    : block_(block), soft_(soft), ownerClass_(owner ? owner->registerClass : 0),
      ownerIdentity_(owner ? static_cast<uint32_t>(owner->identity) : 0) {
    if (!block_)
        return;
    if (soft_) {
        at_ = block_->Arcs() + block_->used;
    } else {
        const CgRegalState& state = RegalState();
        Decode();
        nodes_ = state.nodes.data();
        if (state.table) {
            worst_ = state.table->worst;
            classCount_ = state.table->classCount;
            fromOwner_ = worst_ + ownerClass_ * classCount_;
            weights_ = const_cast<CgRegalState&>(state).ArcWeightRow(ownerClass_);
        }
    }
    ++*this;
}

void inf_arcs::iterator::DecodeArrivals() {
    const CgArrivals& arrivals = RegalState().arrivals;
    const uint32_t from = block_->last;
    const int32_t* classes = arrivals.valueClass.data();
    const uint32_t* values = arrivals.value.data();
    int32_t n = 0;
    uint32_t next = arrivalNext_;
    if (worst_) {
        while (next > from && n < kMaxHardArcsPerBlock) {
            uint32_t at = --next;
            if (fromOwner_[classes[at]] <= 0 || arrivals.MetSoftly(at, ownerIdentity_))
                continue;
            identities_[n++] = values[at];
        }
    } else {
        // Without a table no class takes registers from another.
        next = from;
    }
    arrivalNext_ = next;
    std::reverse(identities_, identities_ + n);
    index_ = n;
}

inf_arcs::iterator inf_arcs::begin() const {
    if (!soft_)
        CloseArrivals(const_cast<reg_node_C01*>(owner_));
    return iterator(soft_ ? owner_->softArcs : owner_->hardArcs, soft_, owner_);
}

namespace {

// The node's hard arcs counted until there are more than `limit` (all of
// them when the limit is the largest size). A block of arrivals keeps its
// count once it was counted to its end.
size_t CountHardArcs(reg_node_C01* node, size_t limit) {
    CloseArrivals(node);
    size_t count = 0;
    for (inf_block* block = node->hardArcs; block && count <= limit; block = block->previous) {
        if (block->capacity != 0) {
            count += static_cast<size_t>(block->count);
            continue;
        }
        uint32_t counted;
        if (block->count < 0) {
            const CgArrivals& arrivals = RegalState().arrivals;
            const CgMatcherTables* table = RegalState().table;
            counted = 0;
            uint32_t at = block->last;
            for (; at < block->difference && count + counted <= limit; ++at)
                if (WorstOf(table, node->registerClass, arrivals.valueClass[at]) > 0 &&
                    !arrivals.MetSoftly(at, static_cast<uint32_t>(node->identity)))
                    ++counted;
            if (at == block->difference) {
                std::memcpy(block->Bytes(), &counted, sizeof counted);
                block->count = 0;
            }
        } else {
            std::memcpy(&counted, block->Bytes(), sizeof counted);
        }
        count += counted;
    }
    return count;
}

} // namespace

bool HardArcsMoreThan(reg_node_C01* node, size_t limit) {
    CloseArrivals(node);
    // A block of arrivals holds at most one arc an arrival: counted only
    // when that bound says too little, and only until the limit is passed.
    size_t bound = 0;
    for (const inf_block* block = node->hardArcs; block; block = block->previous)
        bound += block->capacity != 0 ? static_cast<size_t>(block->count)
                                      : size_t{block->difference - block->last};
    return bound > limit && CountHardArcs(node, limit) > limit;
}

size_t HardArcCount(reg_node_C01* node) {
    return CountHardArcs(node, std::numeric_limits<size_t>::max());
}

bool CgArrivals::ActiveLater(const reg_node_C01* node, uint32_t arrival) const {
    const std::vector<std::pair<uint32_t, uint32_t>>& later =
        laterStays[static_cast<uint32_t>(node->identity)];
    auto after = std::upper_bound(later.begin(), later.end(), arrival,
                                  [](uint32_t a, const std::pair<uint32_t, uint32_t>& stay) {
                                      return a < stay.first;
                                  });
    return after != later.begin() && arrival < std::prev(after)->second;
}

void CgArrivals::Clear() {
    value.clear();
    valueClass.clear();
    firstSoft.clear();
    moreSoft.clear();
    soft.Clear();
    laterStays.clear();
}

void CgArrivals::Release() {
    std::vector<uint32_t>().swap(value);
    std::vector<int32_t>().swap(valueClass);
    std::vector<uint32_t>().swap(firstSoft);
    std::vector<uint8_t>().swap(moreSoft);
    soft.Release();
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>>().swap(laterStays);
}

const uint32_t* CgRegalState::ArcWeightRow(int32_t ownerClass) {
    const size_t n = static_cast<size_t>(table->classCount);
    if (arcWeightsMade.size() != n) {
        arcWeightsMade.assign(n, 0);
        arcWeights.resize(n * n);
    }
    uint32_t* row = arcWeights.data() + static_cast<size_t>(ownerClass) * n;
    if (!arcWeightsMade[static_cast<size_t>(ownerClass)]) {
        const int16_t* worst = table->worst;
        for (size_t c = 0; c < n; ++c)
            row[c] = static_cast<uint16_t>(worst[c * n + static_cast<size_t>(ownerClass)]) |
                     uint32_t{static_cast<uint16_t>(worst[static_cast<size_t>(ownerClass) * n + c])} << 16;
        arcWeightsMade[static_cast<size_t>(ownerClass)] = 1;
    }
    return row;
}

CgRegalState::CgRegalState() {
    active.kind = kRegListHead;
    active.second = active.previous = &active;
}

// Never destroyed: the back end, which frees the register file from its
// destructor, may outlive a function-local static made after it. Made in
// static storage, so that a first use at exit after memory ran out needs no
// allocation.
CgRegalState& RegalState() {
    alignas(CgRegalState) static unsigned char storage[sizeof(CgRegalState)];
    static CgRegalState* state = new (storage) CgRegalState;
    return *state;
}

void RegalError(const char* where, const char* text) {
    CgDriverError(where, text);
}

inf_node* FindSoftInterference(reg_node_C01* a, reg_node_C01* b) {
    if (!IsValueNode(a) || !IsValueNode(b))
        return nullptr;
    if (a->mergedInto || b->mergedInto) {
        RegalError("find_soft_interference", "nodes are coalesced");
        return nullptr;
    }
    return SoftArcTo(a, b);
}

static void InterferenceWith(CgRegalState& state, reg_node_C01* q, reg_node_C01* p, bool soft,
                             int32_t b) {
    if (!q || !p) {
        RegalError("interference", "Node is NULL");
        return;
    }
    if (!IsValueNode(q) || !IsValueNode(p)) {
        RegalError("interference", "Illegal node type");
        return;
    }
    int32_t l = WorstOf(state.table, q->registerClass, p->registerClass); // p adds to q's squeeze
    int32_t h = WorstOf(state.table, p->registerClass, q->registerClass); // q adds to p's squeeze
    if (soft && b == 0) {
        if (l > 0 && q->K > 1)
            --l;
        if (h > 0)
            --h;
    }
    if (p == q || l <= 0 || FindHardInterference(q, p))
        return;
    if (!FindSoftInterference(p, q)) {
        AddArcPair(state, p, q, soft, soft ? b : 0, l, h);
        return;
    }
    if (!soft)
        MakeHard(p, q);
}

void Interference(reg_node_C01* q, reg_node_C01* p, bool soft, int32_t b) {
    InterferenceWith(RegalState(), q, p, soft, b);
}

void MakeHard(reg_node_C01* a, reg_node_C01* b) {
    inf_node onA = UnlinkSoftArc(a, b);
    inf_node onB = UnlinkSoftArc(b, a);
    if (!onA.partner || !onB.partner) {
        RegalError("make_hard", "Register not found");
        return;
    }
    // The squeeze stays the sum over the arcs that exist.
    b->squeeze -= onA.toPartner;
    a->inflicted -= onA.toPartner;
    a->squeeze -= onA.fromPartner;
    b->inflicted -= onA.fromPartner;
    AddArcPair(RegalState(), a, b, false, 0, Worst(b->registerClass, a->registerClass),
               Worst(a->registerClass, b->registerClass));
}

// --- Value numbers ---------------------------------------------------------------------

bool CgValueNumber::Contains(const CgValueNumber* other) const {
    if (!other)
        return false;
    // Most values are whole: no search for them.
    if (this == other)
        return true;
    if (!left && !right)
        return false;
    // Depth first to at most kMaxPathDigits levels: besides the node taken,
    // the stack holds at most one waiting right part per level.
    std::array<std::pair<const CgValueNumber*, int>, 2 * (kMaxPathDigits + 1)> pending;
    size_t count = 0;
    pending[count++] = {this, 0};
    while (count > 0) {
        auto [vn, depth] = pending[--count];
        if (vn == other)
            return true;
        if (depth >= kMaxPathDigits)
            continue;
        if (vn->right)
            pending[count++] = {vn->right, depth + 1};
        if (vn->left)
            pending[count++] = {vn->left, depth + 1};
    }
    return false;
}

int32_t CgValueNumber::PathTo(const CgValueNumber* other) const {
    struct Step {
        const CgValueNumber* vn;
        int depth;
        uint32_t code;
    };
    std::array<Step, 2 * (kMaxPathDigits + 1)> pending;
    size_t count = 0;
    pending[count++] = {this, 0, 0};
    while (count > 0) {
        Step s = pending[--count];
        if (s.vn == other)
            return static_cast<int32_t>(s.code);
        if (s.depth >= kMaxPathDigits - 1)
            continue;
        if (s.vn->right)
            pending[count++] = {s.vn->right, s.depth + 1, s.code | (2u << (2 * s.depth))};
        if (s.vn->left)
            pending[count++] = {s.vn->left, s.depth + 1, s.code | (1u << (2 * s.depth))};
    }
    return 0;
}

// --- Binding and attempts ------------------------------------------------------------

void set_register_target_C01(CgInterface* target, PaSymbol* function, int32_t first,
                             int32_t second) {
    CgRegalState& state = RegalState();
    state.target = target;
    state.table = target ? &target->Tables() : nullptr;
    state.ForgetArcWeights();
    state.function = function;
    state.allowsEmptyClass = target && target->AllowsEmptyClass();
    state.sharedRegisterVariables = target && target->AllowsSharedRegisterVariables();
    if (target) {
        // No interface of this compiler has a dynamic register set.
        PaFunctionSymbol* symbol = function ? function->AsFunctionSymbol() : nullptr;
        (void)target->DynamicRegisterSet(symbol, first, second);
    }
}

void set_loop_weight_C01(uint32_t weight) {
    RegalState().loopWeight =
        weight == 0 ? 1 : (weight > uint32_t(kMaxLoopWeight) ? kMaxLoopWeight : int32_t(weight));
}

uint32_t get_loop_weight_C01() {
    return static_cast<uint32_t>(RegalState().loopWeight);
}

void recycle_pools_C01() {
    CgRegalState& state = RegalState();
    // The records of the last attempt are gone: nothing may point at them.
    state.queueHead = state.queueTail = nullptr;
    ClearActiveList();
    CgValueNumberPool::Pool().Recycle();
    CgRegNodePool::Pool().Recycle();
    CgPrefPool::Pool().Recycle();
    CgArcPool4::Pool().Recycle();
    CgArcPool16::Pool().Recycle();
    CgArcPool64::Pool().Recycle();
    CgHardArcPool16::Pool().Recycle();
    CgHardArcPool64::Pool().Recycle();
    CgHardArcPool256::Pool().Recycle();
    CgSpillPool::Pool().Recycle();
    state.hardPairs.Clear();
    state.arrivals.Clear();
    state.nodes.clear();
    state.ForgetArcWeights();
}

void init_regal_C01(uint32_t, CgInterface* target, CgFunctionInfo*) {
    CgRegalState& state = RegalState();
    if (target && target != state.target)
        set_register_target_C01(target, state.function, 0, 0);
    state.file.reset();
    if (state.table) {
        state.file = std::make_unique<CgRegisterFile>(*state.table, state.allowsEmptyClass);
        PaFunctionSymbol* symbol = state.function ? state.function->AsFunctionSymbol() : nullptr;
        std::vector<int32_t> excluded = state.target->ExcludedRegistersFor(symbol);
        for (int32_t r : excluded)
            state.file->MakeUnavailable(r);
        if (!excluded.empty())
            state.file->UpdateClasses();
    }
    recycle_pools_C01();
    state.nextIdentity = 0;
}

void exit_regal_C01() {
    CgRegalState& state = RegalState();
    if (state.queueHead)
        RegalError("exit_regal_C01", "Registers left in queue");
    state.queueHead = state.queueTail = nullptr;
    ClearActiveList();
    CgValueNumberPool::Pool().FreeAll();
    CgRegNodePool::Pool().FreeAll();
    CgPrefPool::Pool().FreeAll();
    CgArcPool4::Pool().FreeAll();
    CgArcPool16::Pool().FreeAll();
    CgArcPool64::Pool().FreeAll();
    CgHardArcPool16::Pool().FreeAll();
    CgHardArcPool64::Pool().FreeAll();
    CgHardArcPool256::Pool().FreeAll();
    CgSpillPool::Pool().FreeAll();
    CgStaticSizeMemoryPool::DropSlabPages();
    state.hardPairs.Release();
    state.arrivals.Release();
    std::vector<reg_node_C01*>().swap(state.nodes);
    std::vector<uint32_t>().swap(state.arcWeights);
    std::vector<uint8_t>().swap(state.arcWeightsMade);
}

void free_register_file_C01() {
    RegalState().file.reset();
}

// --- Values ------------------------------------------------------------------------------

reg_node_C01* new_value_C01(int32_t registerClass, int32_t style, int active) {
    CgRegalState& state = RegalState();
    if (!state.table || registerClass < 0 || registerClass >= state.table->classCount) {
        RegalError("new_value_C01", "Illegal register class");
        registerClass = 0;
    }
    reg_node_C01* node = CgRegNodePool::New();
    node->registerClass = registerClass;
    node->style = style;
    node->K = state.file ? state.file->ClassSize(registerClass) : 0;
    node->identity = state.nextIdentity++;
    state.nodes.push_back(node);
    if (state.queueTail)
        state.queueTail->first = node;
    else
        state.queueHead = node;
    state.queueTail = node;
    if (active)
        IntoActiveList(node);
    return node;
}

reg_node_C01* new_temp_C01(int32_t registerClass, int active) {
    return new_value_C01(registerClass, kRegTemporary, active);
}

reg_node_C01* new_costed_value_C01(int32_t registerClass, int active, int32_t cost) {
    reg_node_C01* node = new_value_C01(registerClass, kRegCostedValue, active);
    node->spillCost = cost;
    return node;
}

reg_node_C01* new_regvar_C01(int32_t registerClass, int active, int32_t cost) {
    reg_node_C01* node = new_value_C01(registerClass, kRegVariable, active);
    node->spillCost = Saturate(-int64_t{cost});
    return node;
}

reg_node_C01* make_path_C01(reg_node_C01* v) {
    if (!v || (v->kind != kRegValueNode && v->kind != kRegPathNode))
        return nullptr;
    reg_node_C01* path = CgRegNodePool::New();
    path->kind = kRegPathNode;
    path->first = v;
    return path;
}

reg_node_C01* append_path_C01(reg_node_C01* list, reg_node_C01* v) {
    auto cell = [](reg_node_C01* element) {
        reg_node_C01* l = CgRegNodePool::New();
        l->kind = kRegListNode;
        l->second = element;
        return l;
    };
    if (!list)
        return v;
    if (list->kind == kRegValueNode || list->kind == kRegPathNode) {
        reg_node_C01* head = cell(list);
        head->first = cell(v);
        return head;
    }
    if (list->kind == kRegListNode) {
        reg_node_C01* last = list;
        while (last->first)
            last = last->first;
        last->first = cell(v);
        return list;
    }
    return v;
}

void defines_C01(reg_node_C01* dst, reg_node_C01* src, int32_t weight) {
    auto valueOrPath = [](reg_node_C01* n) {
        return n && (n->kind == kRegValueNode || n->kind == kRegPathNode);
    };
    if (!valueOrPath(dst))
        return;
    if (!valueOrPath(src))
        src = nullptr;
    if (dst->kind == kRegPathNode && src && src->kind == kRegPathNode) {
        RegalError("defines_C01", "Illegal node combination");
        return;
    }
    if (dst->kind == kRegPathNode) {
        if (src && weight != 0)
            pref_C01(src, dst, weight);
        int32_t path = 0;
        reg_node_C01* value = ValueOf(dst, path);
        if (!value)
            return;
        if (src) {
            if (!src->value)
                src->value = NewValueNumber();
            SetValue(src->value, value, path);
        } else {
            // A part without a source gets content of its own, so that
            // whatever shared the old part notices the change.
            CgValueNumber* fresh = path != 0 ? NewValueNumber() : nullptr;
            SetValue(fresh, value, path);
            ReleaseValueNumber(fresh);
        }
        return;
    }
    if (!src) {
        SetValue(nullptr, dst, 0);
        return;
    }
    if (weight != 0)
        pref_C01(dst, src, weight);
    int32_t path = 0;
    reg_node_C01* source = ValueOf(src, path);
    if (!source)
        return;
    if (!source->value)
        source->value = NewValueNumber();
    SetValue(PartAt(source->value, path, true), dst, 0);
}

void use_value_C01(reg_node_C01* v) {
    DropValue(v, 0);
    if (IsValueNode(v) && !IsActive(v))
        IntoActiveList(v);
}

void release_C01(reg_node_C01* v) {
    bool stop = false;
    if (v && v->kind == kRegListNode) {
        for (reg_node_C01* l = v; l && l->kind == kRegListNode && !stop; l = l->first)
            ReleaseOne(l->second, stop);
    } else if (v) {
        ReleaseOne(v, stop);
    }
}

void pref_C01(reg_node_C01* a, reg_node_C01* b, int32_t weight) {
    if (!IsValueNode(a) || !b || weight == 0)
        return;
    if (b->kind != kRegValueNode && b->kind != kRegPathNode)
        return;
    int32_t path = 0;
    b = ValueOf(b, path);
    if (!b || b == a || FindHardInterference(a, b))
        return;
    int32_t w = Saturate(int64_t{weight} * RegalState().loopWeight);
    a->preferenceWeight = Saturate(int64_t{a->preferenceWeight} + w);
    b->preferenceWeight = Saturate(int64_t{b->preferenceWeight} + w);
    // Arcs come in pairs, one per partner and path: the two lists are
    // searched side by side, so that a value with many preferences (a
    // register variable stored to again and again) is not searched whole
    // for each new partner.
    pref_node* onA = nullptr;
    pref_node* onB = nullptr;
    for (pref_node *x = a->preferences, *y = b->preferences; x && y; x = x->next, y = y->next) {
        if (x->partner == b && x->path == path) {
            onA = x;
            onB = x->mate;
            break;
        }
        if (y->partner == a && y->path == -path) {
            onB = y;
            onA = y->mate;
            break;
        }
    }
    if (!onA) {
        onA = CgPrefPool::New();
        *onA = pref_node{a->preferences, path, w, b};
        a->preferences = onA;
        onB = CgPrefPool::New();
        *onB = pref_node{b->preferences, -path, w, a};
        b->preferences = onB;
        onA->mate = onB;
        onB->mate = onA;
        return;
    }
    onA->weight = Saturate(int64_t{onA->weight} + w);
    if (!onB) {
        RegalError("pref_C01", "pref-arc not found");
        return;
    }
    onB->weight = Saturate(int64_t{onB->weight} + w);
}

void add_spill_cost_C01(reg_node_C01* v, int32_t n) {
    if (IsRegisterVariable(v))
        v->spillCost = Saturate(v->spillCost + int64_t{n} * RegalState().loopWeight);
}

int32_t get_spill_cost_C01(reg_node_C01* v) {
    return IsValueNode(v) ? v->spillCost : 0;
}

void set_spill_cost_C01(reg_node_C01* v, int32_t cost) {
    if (IsValueNode(v))
        v->spillCost = cost;
}

// --- Register variables ---------------------------------------------------------------

int is_regvar_C01(reg_node_C01* node) {
    return IsRegisterVariable(node) ? 1 : 0;
}

void increment_count_C01(reg_node_C01* v) {
    if (CheckRegisterVariable(v, "increment_count_C01"))
        ++v->useCount;
}

void delayed_kill_C01(reg_node_C01* v) {
    if (CheckRegisterVariable(v, "delayed_kill_C01"))
        v->flags |= kRegKillAtZero;
}

void kill_regvar_C01(reg_node_C01* v) {
    if (CheckRegisterVariable(v, "kill_regvar_C01") && IsActive(v) && v->useCount == 0)
        LeaveActiveList(v);
}

void unkill_regvar_C01(reg_node_C01* v) {
    if (!CheckRegisterVariable(v, "unkill_regvar_C01"))
        return;
    if (IsActive(v)) {
        v->flags &= ~kRegKillAtZero;
        return;
    }
    DropValueNumber(v);
    IntoActiveList(v);
}

void active_regvars_C01(std::vector<reg_node_C01*>& out) {
    ForEachActive([&](reg_node_C01* q) {
        if (IsRegisterVariable(q))
            out.push_back(q);
    });
}

void forget_values_C01() {
    // The related pairs: x holds y's content when y's value number is x's or
    // one of its parts. Nodes are indexed by their value numbers so that
    // only related pairs are visited, in active-list order.
    std::vector<reg_node_C01*> holders;
    std::unordered_map<const CgValueNumber*, std::vector<reg_node_C01*>> byValue;
    ForEachActive([&](reg_node_C01* q) {
        if (q->value) {
            holders.push_back(q);
            byValue[q->value].push_back(q);
        }
    });
    for (reg_node_C01* x : holders) {
        std::unordered_set<const CgValueNumber*> seen;
        std::vector<std::pair<const CgValueNumber*, int>> pending{{x->value, 0}};
        while (!pending.empty()) {
            auto [vn, depth] = pending.back();
            pending.pop_back();
            if (!seen.insert(vn).second)
                continue;
            auto found = byValue.find(vn);
            if (found != byValue.end())
                for (reg_node_C01* y : found->second)
                    if (y != x)
                        Interference(x, y, false, 0);
            if (depth + 1 < kMaxPathDigits) {
                if (vn->right)
                    pending.push_back({vn->right, depth + 1});
                if (vn->left)
                    pending.push_back({vn->left, depth + 1});
            }
        }
    }
    for (reg_node_C01* x : holders)
        DropValueNumber(x);
}

// --- Operands around a point that needs the registers ---------------------------------

void kill_values_C01(reg_node_C01* list) {
    ForEachElement(list, [](reg_node_C01* e) {
        if (IsValueNode(e) && e->style != kRegVariable && IsActive(e)) {
            DropValue(e, 0);
            LeaveActiveList(e);
        }
    });
}

void revive_values_C01(reg_node_C01* list) {
    ForEachElement(list, [](reg_node_C01* e) {
        if (IsValueNode(e) && e->style != kRegVariable && !IsActive(e))
            ActiveAppend(e);
    });
}

spill_node_C01* spill_C01(uintptr_t* operandField, uint32_t pathBits, spill_node_C01* chain) {
    if (!operandField)
        return chain;
    const CgMatcherTables* table = RegalState().table;
    ForEachElement(as_reg_node_C01(*operandField), [&](reg_node_C01* e) {
        if (!IsValueNode(e) || e->style != kRegTemporary || !IsActive(e))
            return;
        spill_node_C01* spill = CgSpillPool::New();
        spill->spilled = e;
        spill->operandField = operandField;
        spill->pathBits = pathBits;
        spill->registerClass = e->registerClass;
        int32_t spillClass = table ? table->spillClasses[e->registerClass] : e->registerClass;
        spill->copy = new_costed_value_C01(spillClass, 0, 0);
        defines_C01(spill->copy, e, 0);
        release_C01(e);
        spill->next = chain;
        chain = spill;
    });
    return chain;
}

void unspill_C01(spill_node_C01* spill, int32_t cost) {
    if (!spill)
        return;
    reg_node_C01* spilled = spill->spilled;
    reg_node_C01* copy = spill->copy;
    reg_node_C01* fresh = new_temp_C01(spill->registerClass, 0);
    spill->newTemporary = fresh;
    defines_C01(fresh, copy, 0);
    release_C01(copy);
    set_spill_cost_C01(copy, Saturate(int64_t{cost} * RegalState().loopWeight));
    if (IsValueNode(copy) && copy->registerClass == spill->registerClass) {
        int32_t w = (cost + 1) / 2;
        pref_C01(spilled, copy, w);
        pref_C01(copy, fresh, w);
    } else {
        int32_t w = (cost + 2) / 3;
        pref_C01(spilled, copy, w);
        pref_C01(copy, fresh, w);
        pref_C01(spilled, fresh, w);
    }
    uintptr_t* field = spill->operandField;
    reg_node_C01* operands = field ? as_reg_node_C01(*field) : nullptr;
    if (operands == spilled) {
        *field = reinterpret_cast<uintptr_t>(fresh);
        return;
    }
    if (operands && operands->kind == kRegListNode) {
        for (reg_node_C01* l = operands; l && l->kind == kRegListNode; l = l->first) {
            if (l->second == spilled) {
                l->second = fresh;
                return;
            }
        }
    }
    RegalError("unspill_C01", "Register not found in argument");
}

// --- After colouring ----------------------------------------------------------------------

int32_t get_next_reg_C01() {
    CgRegalState& state = RegalState();
    reg_node_C01* head = state.queueHead;
    if (!head) {
        RegalError("get_next_reg_C01", "Queue empty");
        return -1;
    }
    if (head->kind != kRegValueNode) {
        RegalError("get_next_reg_C01", "Illegal node type");
        state.queueHead = state.queueTail = nullptr;
        return -1;
    }
    state.queueHead = head->first;
    if (!state.queueHead)
        state.queueTail = nullptr;
    return representative_C01(head)->reg;
}

int32_t get_regvar_C01(reg_node_C01* node) {
    if (!IsValueNode(node)) {
        RegalError("get_regvar_C01", "Not a register variable");
        return -1;
    }
    return representative_C01(node)->reg;
}

int32_t get_reg_or_none_C01(reg_node_C01* node) {
    return IsValueNode(node) ? representative_C01(node)->reg : -1;
}

int is_register_used_C01(int32_t reg) {
    CgRegalState& state = RegalState();
    if (!state.file || !state.table || reg < 0 || reg >= state.table->registerCount)
        return 0;
    return state.file->Meets(reg, state.file->Used()) ? 1 : 0;
}

// --- Register-table helpers and queries ---------------------------------------------------

int32_t subreg_C01(int32_t r, int32_t path) {
    const CgMatcherTables* table = RegalState().table;
    if (!table || r < 0 || r >= table->registerCount)
        return -1;
    const CgRegisterEntry* entry = &table->registers[r];
    uint32_t code = static_cast<uint32_t>(path);
    for (int depth = 0; code != 0; ++depth, code >>= 2) {
        uint32_t digit = code & 3;
        if (depth >= kMaxPathDigits || (digit != 1 && digit != 2))
            return -1;
        entry = digit == 1 ? entry->left : entry->right;
        if (!entry)
            return -1;
    }
    return static_cast<int32_t>(entry - table->registers);
}

int regs_overlap_C01(int32_t a, int32_t b) {
    const CgMatcherTables* table = RegalState().table;
    if (!table || a < 0 || b < 0 || a >= table->registerCount || b >= table->registerCount)
        return 0;
    const uint32_t* ra = table->registers[a].resources;
    const uint32_t* rb = table->registers[b].resources;
    for (int32_t w = 0; w < table->resourceWords; ++w)
        if (ra[w] & rb[w])
            return 1;
    return 0;
}

reg_node_C01* as_reg_node_C01(uintptr_t value) {
    const void* p = reinterpret_cast<const void*>(value);
    if (!p || !CgRegNodePool::Pool().Owns(p))
        return nullptr;
    return static_cast<reg_node_C01*>(const_cast<void*>(p));
}

reg_node_C01* representative_C01(reg_node_C01* node) {
    while (node && node->mergedInto)
        node = node->mergedInto;
    return node;
}

int has_hard_interference_C01(reg_node_C01* a, reg_node_C01* b) {
    return FindHardInterference(a, b) ? 1 : 0;
}

inf_node* soft_interference_C01(reg_node_C01* a, reg_node_C01* b) {
    return FindSoftInterference(a, b);
}

pref_node* preference_C01(reg_node_C01* a, reg_node_C01* b, int32_t path) {
    if (!a)
        return nullptr;
    for (pref_node* arc = a->preferences; arc; arc = arc->next)
        if (arc->partner == b && arc->path == path)
            return arc;
    return nullptr;
}

const CgMatcherTables* register_table_C01() {
    return RegalState().table;
}
