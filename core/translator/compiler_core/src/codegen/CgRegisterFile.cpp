// The register file of an allocation attempt and the colour assignment: a
// Chaitin-Briggs graph colouring generalised to overlapping register
// classes. A node's degree is its squeeze (how many registers of its class
// its neighbours can take away), and a node is trivially colourable when its
// squeeze is below K, the number of registers of its class. Copies are
// removed by conservative coalescing along preference arcs before
// simplification, and preferences steer the choice of register.

#include "codegen/CgRegisterFile.h"

#include "codegen/CgRegalState.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

// --- Register file ---------------------------------------------------------------------

CgRegisterFile::CgRegisterFile(const CgMatcherTables& table, bool emptyClassesAllowed)
    : table_(table), classCount_(table.classCount), resourceWords_(table.resourceWords),
      emptyClassesAllowed_(emptyClassesAllowed),
      unavailable_(static_cast<size_t>(table.resourceWords), 0),
      used_(static_cast<size_t>(table.resourceWords), 0),
      classes_(static_cast<size_t>(table.classCount)) {
    for (int32_t c = 0; c < classCount_; ++c)
        for (int32_t i = 0; i < table.classSizes[c]; ++i)
            classes_[c].push_back(static_cast<int32_t>(table.classMembers[c][i] - table.registers));
}

const std::vector<int32_t>& CgRegisterFile::Members(int32_t registerClass) const {
    static const std::vector<int32_t> none;
    if (registerClass < 0 || registerClass >= classCount_)
        return none;
    return classes_[registerClass];
}

int32_t CgRegisterFile::ClassSize(int32_t registerClass) const {
    return static_cast<int32_t>(Members(registerClass).size());
}

const uint32_t* CgRegisterFile::Resources(int32_t r) const {
    return table_.registers[r].resources;
}

bool CgRegisterFile::Meets(int32_t r, const std::vector<uint32_t>& mask) const {
    if (r < 0 || r >= table_.registerCount)
        return false;
    const uint32_t* resources = Resources(r);
    for (int32_t w = 0; w < resourceWords_; ++w)
        if (resources[w] & mask[w])
            return true;
    return false;
}

void CgRegisterFile::AddTo(int32_t r, std::vector<uint32_t>& mask) const {
    if (r < 0 || r >= table_.registerCount)
        return;
    const uint32_t* resources = Resources(r);
    for (int32_t w = 0; w < resourceWords_; ++w)
        mask[w] |= resources[w];
}

void CgRegisterFile::MakeUnavailable(int32_t r) {
    AddTo(r, unavailable_);
}

void CgRegisterFile::UpdateClasses() {
    for (std::vector<int32_t>& members : classes_) {
        size_t before = members.size();
        std::vector<int32_t> kept;
        for (int32_t r : members)
            if (!Meets(r, unavailable_))
                kept.push_back(r);
        members.swap(kept);
        if (members.empty() && before != 0 && !emptyClassesAllowed_)
            RegalError("CgRegisterFile::UpdateClasses", "No registers left in class");
    }
}

// --- Colour assignment -------------------------------------------------------------------

namespace {

CgRegisterFile& File() {
    return *RegalState().file;
}

int32_t ClassSize(int32_t registerClass) {
    return File().ClassSize(registerClass);
}

bool Merged(const reg_node_C01* node) {
    return node->mergedInto != nullptr;
}

// The work lists: circular through the work links, with a head node.
struct WorkList {
    reg_node_C01 head;
    uint32_t flag;
    explicit WorkList(uint32_t f) : flag(f) {
        head.kind = kRegListHead;
        head.workNext = head.workPrevious = &head;
    }
};

bool CheckHead(const WorkList& list) {
    if (list.head.kind == kRegListHead)
        return true;
    RegalError("empty", "Illegal list head");
    return false;
}

bool Empty(const WorkList& list) {
    return !CheckHead(list) || list.head.workNext == &list.head;
}

bool CheckMember(const reg_node_C01* node, const char* where) {
    if (IsValueNode(node))
        return true;
    RegalError(where, "Illegal node type");
    return false;
}

void IntoList(WorkList& list, reg_node_C01* node) {
    if (!CheckMember(node, "into_list"))
        return;
    node->workPrevious = list.head.workPrevious;
    node->workNext = &list.head;
    list.head.workPrevious->workNext = node;
    list.head.workPrevious = node;
    node->flags |= list.flag;
}

void IntoFirst(WorkList& list, reg_node_C01* node) {
    if (!CheckMember(node, "into_first"))
        return;
    node->workNext = list.head.workNext;
    node->workPrevious = &list.head;
    list.head.workNext->workPrevious = node;
    list.head.workNext = node;
    node->flags |= list.flag;
}

// Unlinks the node; its list flag stays until out_of_graph.
void OutOfList(reg_node_C01* node) {
    if (!CheckMember(node, "out_of_list") || !node->workNext)
        return;
    node->workPrevious->workNext = node->workNext;
    node->workNext->workPrevious = node->workPrevious;
    node->workNext = node->workPrevious = nullptr;
}

reg_node_C01* Succ(const WorkList& list, reg_node_C01* node) {
    if (node != &list.head && !CheckMember(node, "succ"))
        return nullptr;
    return node->workNext == &list.head ? nullptr : node->workNext;
}

reg_node_C01* First(const WorkList& list) {
    return Empty(list) ? nullptr : list.head.workNext;
}

// --- Preferences ---------------------------------------------------------------------

void SortPreferences(reg_node_C01* node) {
    // Called for nearly every node: its lists keep their storage between calls.
    static std::vector<pref_node*> kept;
    static std::vector<pref_node*> sorted;
    kept.clear();
    sorted.clear();
    std::unordered_map<uint64_t, size_t> firstOf;
    for (pref_node* arc = node->preferences; arc; arc = arc->next) {
        arc->partner = representative_C01(arc->partner);
        reg_node_C01* partner = arc->partner;
        if (partner == node || Worst(node->registerClass, partner->registerClass) <= 0 ||
            FindHardInterference(node, partner))
            continue;
        // Arcs to one partner and path become one; the first of them stays.
        // Long lists find it through a map.
        auto key = [](const pref_node* a) {
            return (uint64_t{static_cast<uint32_t>(a->partner->identity)} << 32) |
                   static_cast<uint32_t>(a->path);
        };
        if (firstOf.empty() && kept.size() >= 16) {
            for (size_t i = 0; i < kept.size(); ++i)
                firstOf.emplace(key(kept[i]), i);
        }
        pref_node* earlier = nullptr;
        if (firstOf.empty()) {
            for (pref_node* k : kept) {
                if (k->partner == partner && k->path == arc->path) {
                    earlier = k;
                    break;
                }
            }
        } else if (auto at = firstOf.find(key(arc)); at != firstOf.end()) {
            earlier = kept[at->second];
        }
        if (earlier) {
            earlier->weight += arc->weight;
        } else {
            if (!firstOf.empty())
                firstOf.emplace(key(arc), kept.size());
            kept.push_back(arc);
        }
    }
    // Descending weight: an arc that has to move goes before the first arc
    // of equal or smaller weight.
    int32_t sum = 0;
    for (pref_node* arc : kept) {
        sum += arc->weight;
        if (sorted.empty() || sorted.back()->weight >= arc->weight) {
            sorted.push_back(arc);
            continue;
        }
        // The weights descend: the first arc not heavier than this one.
        auto at = std::partition_point(sorted.begin(), sorted.end(), [arc](const pref_node* p) {
            return p->weight > arc->weight;
        });
        sorted.insert(at, arc);
    }
    node->preferenceWeight = sum;
    node->preferences = nullptr;
    for (size_t i = sorted.size(); i-- > 0;) {
        sorted[i]->next = node->preferences;
        node->preferences = sorted[i];
    }
}

// --- Coalescing -------------------------------------------------------------------------

// The hard partners found so far of the nodes that others are merged into:
// each node taken in asks about much the same partners again (the values
// live across it), so a pair once found is a bit. Hard arcs are never taken
// away, so a pair found stays one. A few such nodes are kept, the least
// recently asked one making room: the first values of the one-register
// classes take in values in turn, the coalescing passes one node at a time.
class OwnerPairs {
public:
    // Forgets every node: identities start again with the next attempt.
    void Reset() {
        for (Owner& o : owners_)
            o.node = nullptr, o.used = 0;
        clock_ = 0;
    }
    // Whether a hard arc joins nb and the owner p (neither merged).
    bool Hard(const CgRegalState& state, reg_node_C01* nb, reg_node_C01* p) {
        if (p != current_->node)
            Select(state, p);
        uint32_t i = static_cast<uint32_t>(nb->identity);
        uint64_t& word = current_->bits[i / 64];
        uint64_t bit = uint64_t{1} << (i % 64);
        if (word & bit)
            return true;
        if (!FindHardInterference(state, nb, p))
            return false;
        word |= bit;
        return true;
    }

private:
    struct Owner {
        const reg_node_C01* node = nullptr;
        uint64_t used = 0;
        std::vector<uint64_t> bits;
    };
    void Select(const CgRegalState& state, const reg_node_C01* p) {
        Owner* pick = &owners_[0];
        for (Owner& o : owners_) {
            if (o.node == p) {
                pick = &o;
                break;
            }
            if (o.used < pick->used)
                pick = &o;
        }
        if (pick->node != p) {
            pick->node = p;
            pick->bits.assign(state.nodes.size() / 64 + 1, 0);
        }
        pick->used = ++clock_;
        current_ = pick;
    }

    static constexpr size_t kOwners = 8;
    Owner owners_[kOwners];
    Owner* current_ = &owners_[0];
    uint64_t clock_ = 0;
};

OwnerPairs& CoalescingPairs() {
    static OwnerPairs pairs;
    return pairs;
}

bool Significant(const reg_node_C01* n) {
    return !Merged(n) && n->squeeze >= n->K;
}

// The single register of a class of one register.
int32_t SingleRegister(int32_t registerClass) {
    const std::vector<int32_t>& members = File().Members(registerClass);
    return members.size() == 1 ? members[0] : -1;
}

// The resources of r less those of its part at the path (all of r when it
// has no such part).
std::vector<uint32_t> LessPart(int32_t r, int32_t path) {
    CgRegisterFile& file = File();
    std::vector<uint32_t> mask(static_cast<size_t>(file.ResourceWords()), 0);
    file.AddTo(r, mask);
    int32_t part = subreg_C01(r, path);
    if (part >= 0) {
        const uint32_t* resources = file.Resources(part);
        for (int32_t w = 0; w < file.ResourceWords(); ++w)
            mask[w] &= ~resources[w];
    }
    return mask;
}

bool MayCoalesce(reg_node_C01* p, reg_node_C01* q) {
    if (Merged(p)) {
        RegalError("may_coalesce", "Register already coalesced");
        return false;
    }
    q = representative_C01(q);
    // Asked for each arc of q: the state is looked up once.
    const CgRegalState& state = RegalState();
    const CgMatcherTables& table = File().Table();
    int32_t n = table.classCount;
    if (p == q || table.intersection[p->registerClass * n + q->registerClass] != p->registerClass ||
        FindHardInterference(p, q))
        return false;
    int32_t K = p->K;

    if (ClassSize(p->registerClass) == 1) {
        int32_t P = SingleRegister(p->registerClass);
        for (int soft = 0; soft < 2; ++soft) {
            for (inf_node* arc : inf_arcs(q, soft)) {
                reg_node_C01* nb = arc->partner;
                if (Merged(nb) || ClassSize(nb->registerClass) != 1)
                    continue;
                int32_t R = SingleRegister(nb->registerClass);
                int32_t c = arc->path;
                if (c == 0) {
                    if (regs_overlap_C01(P, R) && !(soft && P == R))
                        return false;
                } else if (c > 0) {
                    if (File().Meets(P, LessPart(R, c)))
                        return false;
                } else if (File().Meets(R, LessPart(P, -c))) {
                    return false;
                }
            }
        }
    }

    if (p->squeeze + q->squeeze < K)
        return true;

    OwnerPairs& pairs = CoalescingPairs();
    int32_t D = 0, S = 0;
    bool F = !(p->style == kRegCostedValue || (IsRegisterVariable(p) && IsRegisterVariable(q)));
    auto full = [&] { return D + S >= K; };
    for (inf_node* arc : inf_arcs(q, false)) {
        reg_node_C01* nb = arc->partner;
        if (!Significant(nb))
            continue;
        int32_t e = WorstOf(state.table, p->registerClass, nb->registerClass);
        if (e <= 0 || pairs.Hard(state, nb, p)) {
            D += e;
            if (!F && full())
                return false;
            continue;
        }
        F = false;
        inf_node* shared = FindSoftInterference(p, nb);
        if (shared && shared->path == 0) {
            D += e - 1;
            S += 1;
        } else if (shared) {
            D += e;
        } else {
            S += e;
        }
        if (full())
            return false;
    }
    for (inf_node* arc : inf_arcs(q, true)) {
        reg_node_C01* nb = arc->partner;
        if (nb == p || !Significant(nb))
            continue;
        int32_t e = WorstOf(state.table, p->registerClass, nb->registerClass);
        if (e <= 0 || pairs.Hard(state, nb, p)) {
            D += e;
            if (!F && full())
                return false;
            continue;
        }
        if (inf_node* shared = FindSoftInterference(p, nb)) {
            D += shared->path == 0 ? e - 1 : e;
            if (!F && full())
                return false;
            continue;
        }
        F = false;
        S += arc->path == 0 ? e - 1 : e;
        if (full())
            return false;
    }
    if (F)
        return true;
    for (int soft = 0; soft < 2; ++soft) {
        for (inf_node* arc : inf_arcs(p, soft)) {
            reg_node_C01* nb = arc->partner;
            if (nb == q || !Significant(nb))
                continue;
            S += arc->fromPartner;
            if (S >= K)
                return false;
        }
    }
    return true;
}

// Merges q into p with the weight of the preference that joined them.
// `tail`, when given, holds a link of p's preference list to start the search
// for its end from; it is left at the link q's preferences were appended to,
// so that merging many nodes into one walks each list once.
void Coalesce(int32_t weight, reg_node_C01* p, reg_node_C01* q, pref_node*** tail = nullptr) {
    if (Merged(p)) {
        RegalError("coalesce", "Register already coalesced");
        return;
    }
    q = representative_C01(q);
    if (q == p)
        return;
    if (p->style == kRegCostedValue) {
        p->style = q->style;
    } else if (p->style == kRegTemporary && q->style == kRegVariable) {
        p->style = kRegVariable;
        p->reg = -1;
        p->flags &= ~kRegHasRegister;
    }
    p->spillCost += weight + q->spillCost;
    p->preferenceWeight = p->preferenceWeight + q->preferenceWeight - 2 * weight;

    const CgRegalState& state = RegalState();
    OwnerPairs& pairs = CoalescingPairs();
    for (inf_node* arc : inf_arcs(q, false)) {
        reg_node_C01* nb = arc->partner;
        if (Merged(nb))
            continue;
        if (!pairs.Hard(state, nb, p)) {
            if (nb != p && FindSoftInterference(p, nb))
                MakeHard(p, nb);
            else
                Interference(nb, p, false, 0);
        }
        nb->squeeze -= arc->toPartner;
        nb->inflicted -= arc->fromPartner;
    }
    for (inf_node* arc : inf_arcs(q, true)) {
        reg_node_C01* nb = arc->partner;
        if (Merged(nb))
            continue;
        if (!pairs.Hard(state, nb, p) && !FindSoftInterference(p, nb))
            Interference(nb, p, true, arc->path);
        nb->squeeze -= arc->toPartner;
        nb->inflicted -= arc->fromPartner;
    }
    if (q->preferences) {
        pref_node** end = tail && *tail ? *tail : &p->preferences;
        while (*end)
            end = &(*end)->next;
        *end = q->preferences;
        q->preferences = nullptr;
        if (tail)
            *tail = end;
    }
    q->mergedInto = p;
}

void CoalescingPass(bool sameClassOnly) {
    for (reg_node_C01* p = RegalState().queueHead; p; p = p->first) {
        if (Merged(p) || !p->preferences)
            continue;
        bool absorbed = false;
        pref_node** tail = nullptr;
        for (pref_node* arc = p->preferences; arc; arc = arc->next) {
            reg_node_C01* q = representative_C01(arc->partner);
            if (arc->path != 0 || q == p)
                continue;
            if (sameClassOnly && q->registerClass != p->registerClass)
                continue;
            if (MayCoalesce(p, q)) {
                Coalesce(arc->weight, p, q, &tail);
                absorbed = true;
            }
        }
        if (absorbed)
            SortPreferences(p);
    }
}

// --- Simplify -----------------------------------------------------------------------------

// The low list ordered for ChooseSimplify: a value whose preference weight
// is not above 0 is taken first, in list order; else the least weight, then
// the most free registers (K - squeeze), then list order. The list order is
// kept as a number: appending counts up, putting first counts down.
class LowIndex {
public:
    void Insert(reg_node_C01* node, bool first) {
        Slot& slot = SlotOf(node);
        slot.order = first ? --front_ : ++back_;
        Enter(node, slot);
    }
    void Remove(reg_node_C01* node) {
        Slot& slot = SlotOf(node);
        if (!slot.in)
            return;
        if (slot.weight <= 0)
            nonPositive_.erase({slot.order, node->identity});
        else
            positive_.erase({slot.weight, slot.negatedSlack, slot.order, node->identity});
        slot.in = false;
    }
    // After the node's weight or squeeze changed.
    void Update(reg_node_C01* node) {
        Slot& slot = SlotOf(node);
        if (!slot.in)
            return;
        Remove(node);
        Enter(node, slot);
    }
    reg_node_C01* Choose() const {
        if (!nonPositive_.empty())
            return nodes_[static_cast<size_t>(nonPositive_.begin()->second)];
        if (!positive_.empty())
            return nodes_[static_cast<size_t>(std::get<3>(*positive_.begin()))];
        return nullptr;
    }

private:
    struct Slot {
        bool in = false;
        int64_t order = 0;
        int32_t weight = 0;
        int64_t negatedSlack = 0;
    };
    Slot& SlotOf(reg_node_C01* node) {
        size_t i = static_cast<size_t>(node->identity);
        if (i >= slots_.size()) {
            slots_.resize(i + 1);
            nodes_.resize(i + 1, nullptr);
        }
        nodes_[i] = node;
        return slots_[i];
    }
    void Enter(reg_node_C01* node, Slot& slot) {
        slot.in = true;
        slot.weight = node->preferenceWeight;
        slot.negatedSlack = -(int64_t{node->K} - node->squeeze);
        if (slot.weight <= 0)
            nonPositive_.insert({slot.order, node->identity});
        else
            positive_.insert({slot.weight, slot.negatedSlack, slot.order, node->identity});
    }

    std::vector<Slot> slots_;
    std::vector<reg_node_C01*> nodes_;
    std::set<std::pair<int64_t, int32_t>> nonPositive_;
    std::set<std::tuple<int32_t, int64_t, int64_t, int32_t>> positive_;
    int64_t front_ = 0;
    int64_t back_ = 0;
};

reg_node_C01* ChooseSpill(WorkList& high) {
    reg_node_C01* best = nullptr;
    double bestMeasure = 0;
    for (reg_node_C01* n = First(high); n; n = Succ(high, n)) {
        if (n->style != kRegVariable && n->style != kRegCostedValue)
            continue;
        double measure = double(n->spillCost) / double(n->inflicted < 1 ? 1 : n->inflicted);
        if (!best || measure < bestMeasure) {
            best = n;
            bestMeasure = measure;
        }
    }
    if (best)
        return best;
    for (reg_node_C01* n = First(high); n; n = Succ(high, n))
        if (!best || n->K > best->K)
            best = n;
    return best;
}

// The hard part of OutOfGraph for a node with many more arcs than nodes left
// in the graph (a value live across many others that left it before): its
// neighbours in the graph are found by asking the pair table about each node
// in the lists, the weights of a hard arc being those of the classes. The
// values that move to the low list go in the order of their arcs, as a walk
// over the arcs would move them.
void OutOfGraphByLists(reg_node_C01* node, WorkList& low, WorkList& high, LowIndex& index) {
    CgRegalState& state = RegalState();
    const CgMatcherTables& table = File().Table();
    const int32_t n = table.classCount;
    static std::vector<reg_node_C01*> hits;
    static std::vector<uint8_t> moving;
    hits.clear();
    for (WorkList* list : {&low, &high})
        for (reg_node_C01* nb = First(*list); nb; nb = Succ(*list, nb))
            if (HardPair(state, node, nb))
                hits.push_back(nb);
    std::vector<reg_node_C01*> moved;
    for (reg_node_C01* nb : hits) {
        nb->squeeze -= table.worst[nb->registerClass * n + node->registerClass];
        nb->inflicted -= table.worst[node->registerClass * n + nb->registerClass];
        if (nb->flags & kRegInLowList)
            index.Update(nb);
        if ((nb->flags & kRegInHighList) && nb->squeeze < nb->K)
            moved.push_back(nb);
    }
    auto move = [&](reg_node_C01* nb) {
        OutOfList(nb);
        nb->flags &= ~kRegInHighList;
        IntoList(low, nb);
        index.Insert(nb, false);
    };
    if (moved.size() == 1) {
        move(moved[0]);
        return;
    }
    if (moved.empty())
        return;
    if (moving.size() < state.nodes.size())
        moving.resize(state.nodes.size(), 0);
    for (reg_node_C01* nb : moved)
        moving[static_cast<size_t>(nb->identity)] = 1;
    size_t left = moved.size();
    for (inf_node* arc : inf_arcs(node, false)) {
        uint8_t& mark = moving[static_cast<size_t>(arc->partner->identity)];
        if (!mark)
            continue;
        mark = 0;
        move(arc->partner);
        if (--left == 0)
            break;
    }
}

void OutOfGraph(reg_node_C01* node, WorkList& low, WorkList& high, size_t inGraph,
                LowIndex& index) {
    if (!(node->flags & (kRegInLowList | kRegInHighList))) {
        RegalError("out_of_graph", "Vertex not in graph");
        return;
    }
    node->flags &= ~(kRegInLowList | kRegInHighList);
    bool byLists = node->hardArcs && File().Table().worst && HardArcsMoreThan(node, inGraph * 2);
    if (byLists)
        OutOfGraphByLists(node, low, high, index);
    for (int soft = byLists ? 1 : 0; soft < 2; ++soft) {
        for (inf_node* arc : inf_arcs(node, soft)) {
            reg_node_C01* nb = arc->partner;
            if (!(nb->flags & (kRegInLowList | kRegInHighList)))
                continue;
            nb->squeeze -= arc->toPartner;
            nb->inflicted -= arc->fromPartner;
            if (nb->flags & kRegInLowList)
                index.Update(nb);
            if ((nb->flags & kRegInHighList) && nb->squeeze < nb->K) {
                OutOfList(nb);
                nb->flags &= ~kRegInHighList;
                IntoList(low, nb);
                index.Insert(nb, false);
            }
        }
    }
    for (pref_node* arc = node->preferences; arc; arc = arc->next) {
        reg_node_C01* partner = representative_C01(arc->partner);
        partner->preferenceWeight -= arc->weight;
        if (partner->flags & kRegInLowList)
            index.Update(partner);
        if ((partner->flags & kRegInLowList) && partner->preferenceWeight <= 0) {
            OutOfList(partner);
            IntoFirst(low, partner);
            index.Remove(partner);
            index.Insert(partner, true);
        }
    }
}

// --- Select ----------------------------------------------------------------------------------

int32_t ChooseRegister(reg_node_C01* x, std::vector<uint32_t>& forbidden,
                       std::vector<int64_t>& scores) {
    CgRegisterFile& file = File();
    const CgMatcherTables& table = file.Table();
    forbidden = file.Unavailable();
    const std::vector<int32_t>& candidates = file.Members(x->registerClass);
    // Forbidden registers only grow: once every candidate is among them the
    // answer is none, whatever the other arcs and preferences say. A value
    // live across many others that got registers stops here early.
    auto noneLeft = [&] {
        for (int32_t r : candidates)
            if (!file.Meets(r, forbidden))
                return false;
        return true;
    };
    const int32_t words = file.ResourceWords();
    for (inf_node* arc : inf_arcs(x, false)) {
        reg_node_C01* y = representative_C01(arc->partner);
        if (y == x || !(y->flags & kRegHasRegister) || y->reg < 0 || y->reg >= table.registerCount)
            continue;
        const uint32_t* resources = file.Resources(y->reg);
        bool grew = false;
        for (int32_t w = 0; w < words; ++w) {
            uint32_t before = forbidden[w];
            forbidden[w] |= resources[w];
            grew |= forbidden[w] != before;
        }
        if (grew && noneLeft())
            return -1;
    }
    for (inf_node* arc : inf_arcs(x, true)) {
        reg_node_C01* y = representative_C01(arc->partner);
        if (y == x || !(y->flags & kRegHasRegister) || arc->path >= 0)
            continue;
        std::vector<uint32_t> rest = LessPart(y->reg, -arc->path);
        for (size_t w = 0; w < forbidden.size(); ++w)
            forbidden[w] |= rest[w];
    }

    // Every score touched here is cleared again before the answer.
    std::vector<int32_t> touched;
    auto add = [&](int32_t r, int32_t w) {
        if (r < 0 || r >= table.registerCount)
            return;
        touched.push_back(r);
        scores[r] += w;
    };
    for (pref_node* arc = x->preferences; arc; arc = arc->next) {
        reg_node_C01* y = representative_C01(arc->partner);
        int32_t w = arc->weight;
        int32_t c = arc->path;
        if (y->flags & kRegHasRegister) {
            int32_t C = y->reg;
            if (c == 0)
                add(C, w);
            else if (c > 0)
                add(subreg_C01(C, c), w);
            else
                for (int32_t r : candidates)
                    if (subreg_C01(r, -c) == C)
                        add(r, w);
            continue;
        }
        if (c == 0 && y->registerClass == x->registerClass)
            continue;
        if (c >= 0) {
            for (int32_t i = 0; i < table.classSizes[y->registerClass]; ++i) {
                int32_t r = static_cast<int32_t>(table.classMembers[y->registerClass][i] - table.registers);
                add(c == 0 ? r : subreg_C01(r, c), w);
            }
        } else {
            for (int32_t r : candidates)
                if (subreg_C01(r, -c) < 0)
                    add(r, w);
        }
    }

    auto softOk = [&](int32_t r) {
        for (inf_node* arc : inf_arcs(x, true)) {
            reg_node_C01* y = representative_C01(arc->partner);
            if (y == x || !(y->flags & kRegHasRegister))
                continue;
            int32_t C = y->reg;
            int32_t a = arc->path;
            if (!regs_overlap_C01(r, C))
                continue;
            if (a == 0 && r != C)
                return false;
            if (a > 0 && C != subreg_C01(r, a))
                return false;
            if (a < 0 && r != subreg_C01(C, -a))
                return false;
        }
        return true;
    };
    int32_t chosen = -1;
    for (int32_t r : candidates) {
        if (chosen != -1 && scores[r] <= scores[chosen])
            continue;
        if (file.Meets(r, forbidden) || !softOk(r))
            continue;
        chosen = r;
    }
    int64_t score = chosen == -1 ? 0 : scores[chosen];
    for (int32_t r : touched)
        scores[r] = 0;
    if ((x->style == kRegVariable || x->style == kRegCostedValue) && x->spillCost + score < 1)
        return -1;
    return chosen;
}

} // namespace

int assign_colors_C01() {
    CgRegalState& state = RegalState();
    if (!state.file || !state.table) {
        RegalError("assign_colors_C01", "No register file");
        return 0;
    }
    CgRegisterFile& file = *state.file;
    CoalescingPairs().Reset();

    // 1. Temporaries of one-register classes: the first of each class takes
    // the register, the later ones are merged into it.
    std::vector<reg_node_C01*> firstOfClass(static_cast<size_t>(file.ClassCount()), nullptr);
    std::vector<pref_node**> firstTail(firstOfClass.size(), nullptr);
    for (reg_node_C01* node = state.queueHead; node; node = node->first) {
        if (!IsValueNode(node) || Merged(node) || file.ClassSize(node->registerClass) != 1)
            continue;
        // A register variable of a one-register class is a parameter in its
        // argument register: it has no other place, so the values that meet
        // it must see its register taken from the start.
        if (node->style == kRegVariable) {
            node->reg = file.Members(node->registerClass)[0];
            node->flags |= kRegHasRegister;
            continue;
        }
        if (node->style != kRegTemporary)
            continue;
        reg_node_C01*& first = firstOfClass[node->registerClass];
        if (!first) {
            first = node;
            node->reg = file.Members(node->registerClass)[0];
            node->flags |= kRegHasRegister;
            continue;
        }
        if (FindHardInterference(first, node))
            RegalError("assign_colors_C01", "cannot coalesce physical regs");
        Coalesce(0, first, node, &firstTail[node->registerClass]);
    }

    // 2. Preference clean-up.
    for (reg_node_C01* node = state.queueHead; node; node = node->first)
        if (IsValueNode(node) && !Merged(node) && node->preferences)
            SortPreferences(node);

    // 3, 4. Coalescing: partners of the same class first, then any.
    CoalescingPass(true);
    CoalescingPass(false);

    // 5. The work lists.
    std::fill(file.Used().begin(), file.Used().end(), 0u);
    WorkList low(kRegInLowList), high(kRegInHighList);
    LowIndex index;
    size_t inGraph = 0;
    for (reg_node_C01* node = state.queueHead; node; node = node->first) {
        if (!IsValueNode(node)) {
            RegalError("assign_colors_C01", "Not a register node");
            continue;
        }
        if (Merged(node))
            continue;
        node->flags &= ~(kRegInLowList | kRegInHighList);
        ++inGraph;
        if (node->squeeze >= node->K) {
            IntoList(high, node);
        } else if (node->preferenceWeight > 0) {
            IntoList(low, node);
            index.Insert(node, false);
        } else {
            IntoFirst(low, node);
            index.Insert(node, true);
        }
    }

    // 6. Simplify.
    std::vector<reg_node_C01*> stack;
    while (!Empty(low) || !Empty(high)) {
        reg_node_C01* node = !Empty(low) ? index.Choose() : ChooseSpill(high);
        if (!node)
            break;
        OutOfList(node);
        index.Remove(node);
        --inGraph;
        OutOfGraph(node, low, high, inGraph, index);
        // A node that was not in a list would come back forever.
        node->flags &= ~(kRegInLowList | kRegInHighList);
        stack.push_back(node);
    }

    // 7. Select.
    bool allVariables = true;
    std::vector<uint32_t> forbidden;
    std::vector<int64_t> scores(static_cast<size_t>(state.table->registerCount), 0);
    while (!stack.empty()) {
        reg_node_C01* node = stack.back();
        stack.pop_back();
        int32_t r = ChooseRegister(node, forbidden, scores);
        if (r == -1) {
            switch (node->style) {
            case kRegTemporary:
                RegalError("assign_colors_C01", "Coloring failed");
                break;
            case kRegVariable:
                node->flags &= ~kRegHasRegister;
                allVariables = false;
                break;
            case kRegCostedValue:
                break;
            default:
                RegalError("assign_colors_C01", "Illegal alloc-style");
                break;
            }
        } else {
            file.AddTo(r, file.Used());
        }
        node->reg = r;
        if (r != -1)
            node->flags |= kRegHasRegister;
        else
            node->flags &= ~kRegHasRegister;
    }
    return allVariables ? 1 : 0;
}
