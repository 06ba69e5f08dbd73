// The instruction trie: insertion of chains with lazy continuation, the
// reference marking, pruning and overlap discount that follow it, and the
// searches for the best forward path and the best prelude.

#include "lowlevel/graph/EbkInstrTrie.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

namespace {

// A relation to a node of another graph: never inside a chain.
constexpr int32_t kFar = std::numeric_limits<int32_t>::max() / 4;

bool HasBarrier(const EbkNode* node) {
    EbkGraph* graph = ContainingGraph(node);
    return graph && graph->IsSubroutine() && graph->mergeBarrier;
}

bool OutsideLabel(const EbkLabelNode& label) {
    return (label.Label()->flags & EbkLabel::kOutsideReference) != 0;
}

// A trie's kind of a code node, by the node's serial.
struct KindSlot {
    uint32_t stamp = 0;
    uint32_t index = 0;
};
std::vector<KindSlot> kindSlots;
uint32_t lastTrieStamp = 0;

// The starts of the trie whose overlaps are discounted, by node serial: the
// index of each start's levels, for the slots of the current stamp.
std::vector<KindSlot> startSlots;
uint32_t lastStartStamp = 0;

} // namespace

// Most questions find the kind already worked out: the test is inline, the
// work of a new kind is not.
inline InstrTrie::CodeKind& InstrTrie::KindOf(EbkCodeNode* code) {
    if (code->serial < kindSlots.size()) {
        const KindSlot& slot = kindSlots[code->serial];
        if (slot.stamp == stamp_)
            return kinds_[slot.index];
    }
    return NewKind(code);
}

inline bool InstrTrie::IsJump(EbkCodeNode* code) {
    return KindOf(code).jump;
}

// --- Positions ---------------------------------------------------------------------------

void EbkObjectPositions::Slots::Add(uint32_t at, int32_t value) {
    for (; at < tree.size(); at += at & (~at + 1))
        tree[at] += value;
}

int32_t EbkObjectPositions::Slots::Before(uint32_t at) const {
    int32_t sum = 0;
    for (--at; at > 0; at -= at & (~at + 1))
        sum += tree[at];
    return sum;
}

EbkObjectPositions::Slots& EbkObjectPositions::Indexed(const EbkGraph* graph) {
    if (graph == lastGraph_)
        return *lastSlots_;
    auto indexed = graphs_.find(graph);
    if (indexed == graphs_.end()) {
        if (++lastEpoch_ == 0) {
            // The epochs wrapped around: every graph is counted again.
            graphs_.clear();
            nodeSlots_.assign(nodeSlots_.size(), NodeSlot());
            lastEpoch_ = 1;
        }
        indexed = graphs_.emplace(graph, Slots()).first;
        Slots& slots = indexed->second;
        slots.epoch = lastEpoch_;
        uint32_t count = 0;
        for (EbkNode* n = graph->First(); n; n = n->Next())
            if (n->AsObjectNode())
                SetSlot(n->serial, {slots.epoch, ++count});
        // Every slot counts: node i of the tree covers the i & -i slots
        // that end at it.
        slots.tree.resize(count + 1);
        for (uint32_t i = 1; i <= count; ++i)
            slots.tree[i] = static_cast<int32_t>(i & (~i + 1));
    }
    lastGraph_ = graph;
    lastSlots_ = &indexed->second;
    return indexed->second;
}

uint32_t EbkObjectPositions::SlotOf(uint32_t serial, const Slots& slots) const {
    if (serial >= nodeSlots_.size())
        return 0;
    const NodeSlot& entry = nodeSlots_[serial];
    return entry.epoch == slots.epoch ? entry.slot : 0;
}

void EbkObjectPositions::SetSlot(uint32_t serial, NodeSlot value) {
    if (serial >= nodeSlots_.size())
        nodeSlots_.resize(std::max<size_t>(size_t(serial) + 1, nodeSlots_.size() * 2));
    nodeSlots_[serial] = value;
}

void EbkObjectPositions::Forget(const EbkGraph* graph) {
    if (graph == lastGraph_)
        lastGraph_ = nullptr, lastSlots_ = nullptr;
    graphs_.erase(graph);
}

int32_t EbkObjectPositions::Of(const EbkNode* node) {
    EbkGraph* graph = node ? ContainingGraph(node) : nullptr;
    if (!graph)
        return -1;
    const Slots& slots = Indexed(graph);
    uint32_t slot = SlotOf(node->serial, slots);
    return slot == 0 ? -1 : slots.Before(slot);
}

void EbkObjectPositions::Replace(const EbkGraph* graph, const std::vector<uint32_t>& gone,
                                 const EbkNode* by) {
    auto indexed = graphs_.find(graph);
    if (indexed == graphs_.end())
        return;
    Slots& slots = indexed->second;
    uint32_t first = 0;
    for (uint32_t serial : gone) {
        uint32_t slot = SlotOf(serial, slots);
        if (slot == 0)
            continue;
        if (!first || slot < first)
            first = slot;
        slots.Add(slot, -1);
        nodeSlots_[serial] = NodeSlot();
    }
    if (!first || !by) {
        Forget(graph);
        return;
    }
    SetSlot(by->serial, {slots.epoch, first});
    slots.Add(first, 1);
}

int32_t EbkObjectPositions::StepCount(const EbkNode* a, const EbkNode* b) {
    if (a == b)
        return 0;
    if (!a || !b || ContainingGraph(a) != ContainingGraph(b))
        return kFar;
    int32_t pa = Of(a), pb = Of(b);
    if (pa < 0 || pb < 0)
        return kFar;
    return pa - pb;
}

int32_t EbkObjectPositions::BackEdgeDistance(const EbkLabelNode& label) {
    int32_t at = Of(&label);
    int32_t best = -1;
    for (uint32_t i = 0; i < label.PredecessorCount(); ++i) {
        const EbkNode* p = label.Predecessor(i);
        if (ContainingGraph(p) != ContainingGraph(&label))
            continue;
        int32_t distance = Of(p) - at;
        if (distance > 0 && (best < 0 || distance < best))
            best = distance;
    }
    return best;
}

// --- Building ----------------------------------------------------------------------------

InstrTrie::InstrTrie(EbkCrossCallHandler& handler, bool forward, EbkObjectPositions* positions)
    : handler_(handler), forward_(forward), positions_(positions) {
    if (++lastTrieStamp == 0) {
        // The stamps wrapped around: no slot may look filled.
        kindSlots.assign(kindSlots.size(), KindSlot());
        lastTrieStamp = 1;
    }
    stamp_ = lastTrieStamp;
    if (!positions_) {
        ownPositions_ = std::make_unique<EbkObjectPositions>();
        positions_ = ownPositions_.get();
    }
}

InstrTrie::~InstrTrie() = default;

void InstrTrie::ReleaseSharedTables() {
    // Stamps and epochs go on counting: a slot made later never matches an
    // old one.
    std::vector<KindSlot>().swap(kindSlots);
    std::vector<KindSlot>().swap(startSlots);
}

EbkObjectNode* InstrTrie::Step(EbkNode* node) const {
    if (!node)
        return nullptr;
    return forward_ ? EbkNode::NextObjectNode(node) : EbkNode::PreviousObjectNode(node);
}

uint32_t InstrTrie::CallSize() {
    if (!callSizeAsked_) {
        callSizeAsked_ = true;
        EbkGraph* graph = starts_.empty() ? nullptr : ContainingGraph(starts_.front());
        callSize_ = graph ? handler_.CallSize(*graph) : 0;
    }
    return callSize_;
}

bool InstrTrie::MayEndAtCall(EbkCodeNode& code, bool strict) {
    std::vector<EbkNode*> scratch;
    return code.Instruction()->IsCall() && Outlinable(code, strict, scratch) &&
           !HasBarrier(&code);
}

std::unique_ptr<InstrTrie> InstrTrie::BuildTrie(EbkCrossCallHandler& handler,
                                                const std::vector<EbkNode*>& members,
                                                bool forward, bool callsOnly,
                                                EbkObjectPositions* positions) {
    auto trie = std::make_unique<InstrTrie>(handler, forward, positions);
    for (EbkNode* member : members) {
        if (!member)
            continue;
        EbkCodeNode* code = member->AsCodeNode();
        if (code && (code->flags & EbkCodeNode::kCrossCall))
            continue;
        if (callsOnly && (!code || !trie->MayEndAtCall(*code, true)))
            continue;
        trie->InsertChain(member, member, 0, nullptr, true);
    }
    trie->MarkReferences();
    trie->RemoveCountOne();
    trie->RemoveDeadEnds();
    trie->DiscountOverlaps();
    trie->RemoveCountOne();
    return trie;
}

void InstrTrie::InsertChain(EbkNode* start, EbkNode* r, uint32_t level, InstrNode* parent,
                            bool isStart) {
    if (isStart && r == start)
        starts_.push_back(start);
    for (uint32_t k = level; r && k < kMaxDepth; ++k) {
        EbkObjectNode* object = r->AsObjectNode();
        if (!object || (r != start && object->mark))
            return;
        InstrNode* inserted = nullptr;
        if (!InsertLevel(start, object, k, parent, inserted))
            return;
        parent = inserted;
        r = Step(object);
    }
}

void InstrTrie::References(EbkObjectNode* r, uint32_t level,
                           const std::vector<EbkNode*>& scratch, std::vector<int32_t>& list,
                           bool& pending, bool& leaves) {
    list.clear();
    pending = leaves = false;
    EbkObjectPositions& at = *positions_;
    for (EbkNode* x : scratch)
        list.push_back(at.StepCount(x, r));
    EbkLabelNode* label = r->AsLabelNode();
    EbkCodeNode* code = r->AsCodeNode();
    if (forward_ || level > 0) {
        if (code && IsJump(code)) {
            EbkLabel* destination = code->Instruction()->Destination();
            EbkNode* target = destination ? destination->definingNode : nullptr;
            if (!target && code->SuccessorCount())
                target = code->Successor(code->SuccessorCount() - 1);
            list.push_back(target ? at.StepCount(target, r) : kFar);
        } else if (label && level > 0) {
            EbkObjectNode* before = EbkNode::PreviousObjectNode(r);
            for (uint32_t i = 0; i < r->PredecessorCount(); ++i)
                if (r->Predecessor(i) != before)
                    list.push_back(at.StepCount(r->Predecessor(i), r));
        } else if (label) {
            int32_t distance = at.BackEdgeDistance(*label);
            if (distance != -1)
                list.push_back(distance);
        }
    }
    for (int32_t& e : list) {
        if (!forward_ && e != kFar)
            e = -e;
        if (e >= 0)
            pending = true;
        else if (static_cast<int64_t>(-static_cast<int64_t>(e)) > level)
            leaves = true;
    }
    if (label) {
        if (OutsideLabel(*label))
            leaves = true;
        if (level == 0) {
            int32_t here = at.Of(r);
            for (uint32_t i = 0; i < r->PredecessorCount(); ++i) {
                EbkNode* p = r->Predecessor(i);
                if (ContainingGraph(p) == ContainingGraph(r) && at.Of(p) < here)
                    leaves = true;
            }
        }
    }
}

bool InstrTrie::SameKind(const InstrNode& node, EbkObjectNode* r,
                         const std::vector<int32_t>& list, bool) {
    if (node.referenceDistances != list)
        return false;
    EbkObjectNode* rep = node.representative;
    EbkCodeNode* code = r->AsCodeNode();
    if (!code) {
        if (r->AsLabelNode())
            return node.AsLabel() != nullptr;
        if (EbkPadNode* pad = r->AsPadNode())
            return node.AsPad() && rep->Size() == pad->Size();
    }
    EbkCodeNode* other = rep ? rep->AsCodeNode() : nullptr;
    if (!code || !other)
        return false;
    const CodeKind kind = KindOf(code);
    if (kind.jump)
        return node.AsJump() &&
               other->Instruction()->IsSameKindOfBranch(*code->Instruction());
    if (node.AsJump() || !node.AsCode())
        return false;
    return kind.equal && kind.equal == KindOf(other).equal;
}

// Instruction equality compares the instructions alone, so that equal
// instructions form classes; the nodes of a trie keep theirs while it lives.
InstrTrie::CodeKind& InstrTrie::NewKind(EbkCodeNode* code) {
    if (code->serial >= kindSlots.size())
        kindSlots.resize(std::max<size_t>(size_t(code->serial) + 1, kindSlots.size() * 2));
    KindSlot& slot = kindSlots[code->serial];
    slot = {stamp_, static_cast<uint32_t>(kinds_.size())};
    CodeKind& kind = kinds_.emplace_back();
    kind.jump = EbkCrossCallHandler::IsJump(code);
    if (kind.jump)
        return kind;
    const EbkInstruction& instruction = *code->Instruction();
    kind.key = handler_.InstructionKey(instruction);
    EbkGraph* graph = ContainingGraph(code);
    if (!graph)
        return kind;
    auto& reps = classes_[kind.key];
    for (const auto& [rep, equal] : reps) {
        if (handler_.InstructionsEqual(*ContainingGraph(rep), *graph, *rep, *code,
                                       *rep->Instruction(), instruction)) {
            kind.equal = equal;
            return kind;
        }
    }
    kind.equal = ++classCount_;
    reps.emplace_back(code, kind.equal);
    return kind;
}

bool InstrTrie::Outlinable(EbkCodeNode& code, bool strict, std::vector<EbkNode*>& scratch) {
    int8_t& known = KindOf(&code).outlinable[strict ? 1 : 0];
    if (known >= 0)
        return known != 0;
    size_t before = scratch.size();
    bool outlinable = handler_.IsOutlinable(code, strict, scratch);
    if (scratch.size() == before)
        known = outlinable ? 1 : 0;
    return outlinable;
}

uint64_t InstrTrie::KindKey(EbkObjectNode* r, const std::vector<int32_t>& list) {
    uint64_t key = 0;
    if (EbkCodeNode* code = r->AsCodeNode())
        key = IsJump(code) ? 3 : 4 + KindOf(code).key * 8;
    else if (r->AsLabelNode())
        key = 1;
    else if (r->AsPadNode())
        key = 2;
    for (int32_t e : list)
        key = key * 0x100000001B3ull + static_cast<uint32_t>(e);
    return key;
}

InstrNode* InstrTrie::FindOrAdd(EbkObjectNode* r, const std::vector<int32_t>& list,
                                InstrNode* parent, uint32_t level, bool& created, bool endNode) {
    created = false;
    if (childIndex_ && (parent ? parent->childCount : rootCount_) > kListedChildren) {
        auto same = children_.find(ChildKey{parent, KindKey(r, list)});
        if (same != children_.end())
            for (InstrNode* child : same->second)
                if (SameKind(*child, r, list, endNode))
                    return child;
    } else {
        for (InstrNode* child = parent ? parent->firstChild : root_; child;
             child = child->nextSibling)
            if (SameKind(*child, r, list, endNode))
                return child;
    }
    created = true;
    InstrNode* node = AddChild(parent, r, list);
    node->level = level;
    return node;
}

InstrNode* InstrTrie::AddChild(InstrNode* parent, EbkObjectNode* r,
                               const std::vector<int32_t>& list) {
    InstrNode* last = nullptr;
    if (childIndex_) {
        last = parent ? parent->lastChild : rootLast_;
    } else {
        for (InstrNode* child = parent ? parent->firstChild : root_; child;
             child = child->nextSibling)
            last = child;
    }
    std::unique_ptr<InstrNode> made;
    EbkCodeNode* code = r->AsCodeNode();
    if (r->AsLabelNode())
        made = std::make_unique<InstrNodeLabel>();
    else if (r->AsPadNode())
        made = std::make_unique<InstrNodePad>();
    else if (code && EbkCrossCallHandler::IsJump(code))
        made = std::make_unique<InstrNodeJump>();
    else
        made = std::make_unique<InstrNodeCode>();
    InstrNode* node = made.get();
    node->referenceDistances = list;
    node->representative = r;
    node->parent = parent;
    node->level = parent ? parent->level + 1 : 0;
    node->lazy = 1;
    node->id = static_cast<uint32_t>(arena_.size());
    arena_.push_back(std::move(made));
    if (last)
        last->nextSibling = node;
    else if (parent)
        parent->firstChild = node;
    else
        root_ = node;
    if (childIndex_) {
        uint32_t& count = parent ? parent->childCount : rootCount_;
        (parent ? parent->lastChild : rootLast_) = node;
        if (++count == kListedChildren + 1) {
            for (InstrNode* child = parent ? parent->firstChild : root_; child;
                 child = child->nextSibling)
                children_[ChildKey{parent, KindKey(child->representative,
                                                   child->referenceDistances)}]
                    .push_back(child);
        } else if (count > kListedChildren + 1) {
            children_[ChildKey{parent, KindKey(r, list)}].push_back(node);
        }
    }
    return node;
}

bool InstrTrie::InsertLevel(EbkNode* start, EbkObjectNode* r, uint32_t level, InstrNode* parent,
                            InstrNode*& inserted) {
    EbkLabelNode* label = r->AsLabelNode();
    EbkCodeNode* code = r->AsCodeNode();
    bool lastLevel = false, callEnd = false;
    scratch_.clear();
    if (forward_) {
        if (label) {
            lastLevel = OutsideLabel(*label) && r != start;
        } else if (r->AsPadNode()) {
            // A pad that ends its graph stands where the code falls through
            // into the next graph, with the outline points of that entry in
            // front of it: it stays.
            if (!EbkNode::NextObjectNode(r))
                return false;
        } else if (code) {
            if (code->flags & EbkCodeNode::kCrossCall)
                return false;
            if (!IsJump(code) && !Outlinable(*code, false, scratch_)) {
                scratch_.clear();
                if (!MayEndAtCall(*code, true) || !Outlinable(*code, true, scratch_))
                    return false;
                callEnd = lastLevel = true;
            }
        } else {
            return false;
        }
    } else {
        bool ordinary = code && !(code->flags & EbkCodeNode::kCrossCall) &&
                        !IsJump(code) && Outlinable(*code, false, scratch_);
        if (!ordinary) {
            scratch_.clear();
            bool onlyStart = label || (code && IsJump(code)) ||
                             (code && !(code->flags & EbkCodeNode::kCrossCall) &&
                              MayEndAtCall(*code, true));
            if (r != start || !onlyStart)
                return false;
        }
    }

    std::vector<int32_t> list;
    bool pending, leaves;
    References(r, level, scratch_, list, pending, leaves);
    if (!label && leaves)
        return false;
    bool ends = lastLevel;
    bool outside = false;
    if (label) {
        size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](int32_t e) {
                                      return e < 0 && static_cast<int64_t>(-int64_t(e)) > level;
                                  }),
                   list.end());
        if (leaves) {
            outside = true;
            if (level > 0)
                ends = true;
        }
        if (before != list.size() && list.empty())
            return false;
    }

    bool created = false;
    InstrNode* node = FindOrAdd(r, list, parent, level, created, callEnd);
    if (!created && node->lazy) {
        // The chain that made the node goes on below it first.
        node->lazy = 0;
        InsertChain(nullptr, Step(node->representative), level + 1, node, false);
    }
    ++node->count;
    if (callEnd) {
        if (InstrNodeCode* c = node->AsCode()) {
            c->endFlag = 1;
            ++c->endCount;
            --c->count;
        }
    }
    if (InstrNodeLabel* l = node->AsLabel()) {
        if (outside)
            l->reachedFromOutside = 1;
        // A label node that some chain ends at because its label is entered
        // from outside that chain (from before it, or from beyond where it
        // ends) may hold that label, which the labels of the chains that go
        // on through the node never equal. The node shows one of these.
        if (!ends && l->reachedFromOutside)
            node->representative = r;
    }
    if (label && pending) {
        // The sequence may also end at the label, before the code that comes
        // back to it.
        std::vector<int32_t> kept;
        for (int32_t e : list)
            if (e <= 0)
                kept.push_back(e);
        if (!kept.empty()) {
            bool made = false;
            InstrNode* second = FindOrAdd(r, kept, parent, level, made, false);
            second->lazy = 0;
            ++second->count;
            if (InstrNodeLabel* l = second->AsLabel())
                l->reachedFromOutside = 1;
        }
    }
    if (code && !callEnd && (forward_ || level == 0) && MayEndAtCall(*code, true)) {
        std::vector<EbkNode*> scratch;
        Outlinable(*code, true, scratch);
        std::vector<int32_t> endList;
        bool endPending, endLeaves;
        References(r, level, scratch, endList, endPending, endLeaves);
        InstrNodeCode* target = nullptr;
        if (!endPending && !endLeaves && endList == list) {
            target = node->AsCode();
        } else {
            bool made = false;
            InstrNode* second = FindOrAdd(r, endList, parent, level, made, true);
            second->lazy = 0;
            target = second->AsCode();
        }
        if (target) {
            target->endFlag = 1;
            ++target->endCount;
        }
    }
    if (ends) {
        if (created)
            node->lazy = 0;
        return false;
    }
    if (node->lazy)
        return false;
    inserted = node;
    return true;
}

// --- Marking and pruning -----------------------------------------------------------------

std::vector<InstrNode*> InstrTrie::PreOrder() const {
    std::vector<InstrNode*> order;
    std::vector<InstrNode*> stack;
    for (InstrNode* n = root_; n; n = n->nextSibling)
        stack.push_back(n);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        InstrNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        size_t mark = stack.size();
        for (InstrNode* c = n->firstChild; c; c = c->nextSibling)
            stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
    return order;
}

void InstrTrie::MarkReferences() {
    // How far down the path above asks that no sequence ends.
    std::unordered_map<const InstrNode*, int64_t> until;
    for (InstrNode* s : PreOrder()) {
        int64_t k = s->level;
        int64_t limit = s->parent ? until[s->parent] : -1;
        for (int32_t e : s->referenceDistances) {
            if (e > 0) {
                limit = std::max<int64_t>(limit, k + e - 1);
            } else if (e < 0) {
                int64_t from = k + e;
                if (from < 0) {
                    GeCheck(false, "Reference above top");
                    from = 0;
                }
                for (InstrNode* a = s->parent; a && int64_t(a->level) >= from; a = a->parent)
                    a->cannotEnd = 1;
            }
        }
        if (k <= limit)
            s->cannotEnd = 1;
        // A forward sequence never ends in a jump that stays in the function:
        // its destination lies inside the sequence, so the subroutine would
        // loop without reaching its return and its caller would run off its end.
        if (forward_ && EbkCrossCallHandler::IsUnconditionalJump(s->representative))
            s->cannotEnd = 1;
        until[s] = limit;
    }
}

template <class Drop> void InstrTrie::Prune(Drop drop) {
    childIndex_ = false;
    children_.clear();
    auto filter = [&](InstrNode*& head) {
        InstrNode** link = &head;
        for (InstrNode* n = head; n; n = n->nextSibling) {
            if (drop(*n))
                continue;
            *link = n;
            link = &n->nextSibling;
        }
        *link = nullptr;
    };
    filter(root_);
    std::vector<InstrNode*> stack;
    for (InstrNode* n = root_; n; n = n->nextSibling)
        stack.push_back(n);
    while (!stack.empty()) {
        InstrNode* n = stack.back();
        stack.pop_back();
        filter(n->firstChild);
        for (InstrNode* c = n->firstChild; c; c = c->nextSibling)
            stack.push_back(c);
    }
}

void InstrTrie::RemoveCountOne() {
    Prune([](const InstrNode& n) { return n.count == 1; });
}

void InstrTrie::RemoveDeadEnds() {
    // Children before parents: a node whose children all went may go too.
    std::vector<InstrNode*> order = PreOrder();
    auto dead = [](const InstrNode& n) { return n.cannotEnd && !n.firstChild; };
    auto filter = [&](InstrNode*& head) {
        InstrNode** link = &head;
        for (InstrNode* n = head; n; n = n->nextSibling) {
            if (dead(*n))
                continue;
            *link = n;
            link = &n->nextSibling;
        }
        *link = nullptr;
    };
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        filter((*it)->firstChild);
    filter(root_);
}

// --- Matching ----------------------------------------------------------------------------

bool InstrTrie::LabelsEqual(EbkLabelNode& a, EbkLabelNode& b) {
    if (OutsideLabel(a) || OutsideLabel(b))
        return false;
    std::vector<int32_t> x, y;
    for (uint32_t i = 0; i < a.PredecessorCount(); ++i)
        x.push_back(positions_->StepCount(&a, a.Predecessor(i)));
    for (uint32_t i = 0; i < b.PredecessorCount(); ++i)
        y.push_back(positions_->StepCount(&b, b.Predecessor(i)));
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    y.erase(std::unique(y.begin(), y.end()), y.end());
    return x == y;
}

bool InstrTrie::NodesEqual(EbkObjectNode* a, EbkObjectNode* b, bool lenient) {
    if (!a || !b)
        return false;
    // Most pairs are two code nodes, which are neither labels nor pads.
    EbkCodeNode* ca = a->AsCodeNode();
    EbkCodeNode* cb = b->AsCodeNode();
    if (!ca || !cb) {
        EbkLabelNode* la = a->AsLabelNode();
        EbkLabelNode* lb = b->AsLabelNode();
        if (la || lb)
            return la && lb && (lenient || LabelsEqual(*la, *lb));
        if (a->AsPadNode() || b->AsPadNode())
            return a->AsPadNode() && b->AsPadNode() && a->Size() == b->Size();
        return false;
    }
    const CodeKind ka = KindOf(ca);
    const CodeKind kb = KindOf(cb);
    bool ja = ka.jump, jb = kb.jump;
    if (ja || jb) {
        if (!ja || !jb || !ca->Instruction()->IsSameKindOfBranch(*cb->Instruction()))
            return false;
        auto target = [](EbkCodeNode* c) -> EbkNode* {
            EbkLabel* d = c->Instruction()->Destination();
            return d ? d->definingNode : nullptr;
        };
        EbkNode* ta = target(ca);
        EbkNode* tb = target(cb);
        return ta && tb && positions_->StepCount(ca, ta) == positions_->StepCount(cb, tb);
    }
    return ka.equal && ka.equal == kb.equal;
}

bool InstrTrie::Matches(EbkObjectNode* q, const InstrNode& node, bool lenient, bool last,
                        bool endByte) {
    if (!q || !node.representative)
        return false;
    if (!NodesEqual(q, node.representative, lenient))
        return false;
    if (EbkCodeNode* code = q->AsCodeNode()) {
        if (!IsJump(code)) {
            std::vector<EbkNode*> scratch;
            if (!Outlinable(*code, true, scratch))
                return false;
        }
        if (last && endByte && HasBarrier(code))
            return false;
    }
    return true;
}

bool InstrTrie::PathMatchesAt(const InstrPath& path, EbkNode* start) {
    EbkObjectNode* q = start ? start->AsObjectNode() : nullptr;
    size_t n = path.nodes.size();
    for (size_t i = 0; i < n; ++i) {
        if (!q)
            return false;
        bool edge = i == 0 || i + 1 == n;
        if (!Matches(q, *path.nodes[i], edge, i + 1 == n, path.endByte != 0))
            return false;
        q = Step(q);
    }
    return n != 0;
}

uint32_t InstrTrie::PreludeLength(const InstrPath& prelude, EbkNode* start) {
    if (prelude.Empty() || !start)
        return 0;
    uint32_t length = 0;
    size_t i = 0;
    EbkObjectNode* q = start->AsObjectNode();
    if (start->AsLabelNode()) {
        length = 1;
        i = 1;
        q = Step(q);
    }
    for (; i < prelude.nodes.size(); ++i, q = Step(q)) {
        if (!q || (q != start && q->mark))
            break;
        const InstrNode& node = *prelude.nodes[i];
        if (!Matches(q, node, false, false, false))
            break;
        if (!node.cannotEnd && !Discounted(start, static_cast<uint32_t>(i + 1)))
            length = static_cast<uint32_t>(i + 1);
    }
    return length;
}

bool InstrTrie::Levels::Has(uint32_t level) const {
    return level / 64 < bits_.size() && (bits_[level / 64] >> (level % 64) & 1);
}

void InstrTrie::Levels::Add(uint32_t level) {
    if (level / 64 < bits_.size())
        bits_[level / 64] |= uint64_t(1) << (level % 64);
}

uint32_t InstrTrie::Levels::FirstFree(uint32_t level) const {
    for (uint32_t word = level / 64; word < bits_.size(); ++word) {
        uint64_t free = ~bits_[word];
        if (word == level / 64)
            free &= ~uint64_t(0) << (level % 64);
        if (free)
            return word * 64 + static_cast<uint32_t>(std::countr_zero(free));
    }
    return static_cast<uint32_t>(bits_.size() * 64);
}

bool InstrTrie::Discounted(EbkNode* start, uint32_t length) const {
    if (!start)
        return false;
    auto found = overlaps_.find(start->serial);
    return found != overlaps_.end() && found->second.Has(length);
}

// For each start s, the walk down the trie along its chain meets at level L
// the earlier starts S' that lie k < L object nodes before s. The occurrence
// of s at length L is discounted when one of them is not discounted at L
// itself and its chain equals that of s for L positions (strictly, but
// leniently at the first and the last). Whether S' matches at L depends on
// nothing but S' and L, and once S' fails to match at some length it fails
// at every longer one; so each S' is looked at only at the levels it is not
// discounted at, and its comparison resumes where it stopped. Which of them
// is asked first changes nothing but the work: the one that matched is asked
// first at the next level, and the others wait where they are. The pairs an
// S' compares are those of its distance k: node x against node x + k. What
// is known of them is kept per distance across the starts, so that the
// chains of long repetitive code are compared once, not once per start.
void InstrTrie::DiscountOverlaps() {
    // The starts, each with its discounted levels once it has any; a start
    // is found by its serial, as every level of every start asks whether
    // the node before it starts too.
    if (++lastStartStamp == 0) {
        startSlots.assign(startSlots.size(), KindSlot());
        lastStartStamp = 1;
    }
    const uint32_t stamp = lastStartStamp;
    std::vector<Levels*> startLevels;
    for (EbkNode* s : starts_) {
        if (s->serial >= startSlots.size())
            startSlots.resize(std::max<size_t>(size_t(s->serial) + 1, startSlots.size() * 2));
        KindSlot& slot = startSlots[s->serial];
        if (slot.stamp != stamp) {
            slot = {stamp, static_cast<uint32_t>(startLevels.size())};
            startLevels.push_back(nullptr);
        }
    }
    auto startIndex = [&](const EbkNode* node) -> int64_t {
        if (node->serial >= startSlots.size())
            return -1;
        const KindSlot& slot = startSlots[node->serial];
        return slot.stamp == stamp ? int64_t(slot.index) : -1;
    };
    // An earlier start S' that the occurrences of s may overlap.
    struct Earlier {
        const Levels* discounted; // S''s discounted levels; none when empty
        uint32_t shift;           // S' lies this many object nodes before s
        uint32_t known;           // positions known to compare equal
        EbkObjectNode* a;         // S''s chain at position `known`
        EbkObjectNode* b;         // the chain of s at position `known`
    };
    // For a distance k: node x (at chain index i) compares strictly equal to
    // node x + k for i in [from, to); at `to` it differs when `differs` is
    // set, else it is not known yet. a and b are the pair at `to`.
    struct Stretch {
        const EbkGraph* graph = nullptr;
        int64_t from = 0, to = 0;
        EbkObjectNode* a = nullptr;
        EbkObjectNode* b = nullptr;
        bool differs = false;
    };
    std::vector<Stretch> stretches(kMaxDepth + 1);
    std::vector<Earlier> earlier;
    // Indices into `earlier` by the next level at which each is looked at;
    // `active` holds those whose level has come.
    std::vector<std::vector<uint32_t>> due(kMaxDepth + 1);
    std::vector<uint32_t> active;
    uint32_t highest = 0;
    const Levels none;

    for (EbkNode* s : starts_) {
        EbkObjectNode* q = s->AsObjectNode();
        if (!q)
            continue;
        // Chain index of position 0 of s; stretches are used only where the
        // positions are known.
        const EbkGraph* graph = ContainingGraph(q);
        int32_t at = positions_->Of(q);
        int64_t base = forward_ ? at : -int64_t(at);
        bool counted = at >= 0;

        auto schedule = [&](uint32_t index, uint32_t level) {
            const Earlier& m = earlier[index];
            uint32_t next = (m.discounted ? m.discounted : &none)->FirstFree(level);
            if (next <= kMaxDepth) {
                due[next].push_back(index);
                highest = std::max(highest, next);
            }
        };
        // Makes at least `upto` positions of m known equal; false when one
        // differs.
        auto compare = [&](Earlier& m, uint32_t upto) {
            while (m.known < upto) {
                if (m.known == 0) {
                    // The first position compares leniently.
                    if (!NodesEqual(m.a, m.b, true))
                        return false;
                } else {
                    Stretch* run = nullptr;
                    int64_t i = 0;
                    if (counted) {
                        // S' lies `shift` nodes before s in node order.
                        i = base + m.known - (forward_ ? int64_t(m.shift) : -int64_t(m.shift));
                        run = &stretches[m.shift];
                        if (run->graph == graph && run->from <= i && i <= run->to) {
                            if (i < run->to) {
                                m.known += static_cast<uint32_t>(run->to - i);
                                m.a = run->a;
                                m.b = run->b;
                                continue;
                            }
                            if (run->differs)
                                return false;
                        } else {
                            *run = Stretch{graph, i, i, m.a, m.b, false};
                        }
                    }
                    if (!NodesEqual(m.a, m.b, false)) {
                        if (run)
                            run->differs = true;
                        return false;
                    }
                    if (run) {
                        run->to = i + 1;
                        run->a = Step(m.a);
                        run->b = Step(m.b);
                    }
                }
                m.a = Step(m.a);
                m.b = Step(m.b);
                ++m.known;
            }
            return true;
        };
        // S' matches at L: positions before L - 1 equal, and position
        // L - 1 at least leniently.
        auto matches = [&](Earlier& m, uint32_t level) {
            if (!compare(m, level - 1))
                return false;
            return m.known >= level || NodesEqual(m.a, m.b, true);
        };

        earlier.clear();
        active.clear();
        Levels*& own = startLevels[startSlots[s->serial].index];
        for (uint32_t level = 0; level <= highest; ++level)
            due[level].clear();
        highest = 0;
        EbkObjectNode* cursor = q;
        InstrNode* siblings = root_;
        // The trie holds no deeper level.
        for (uint32_t level = 1; q && siblings && level <= kMaxDepth; ++level) {
            InstrNode* clear = nullptr;
            InstrNode* any = nullptr;
            EbkLabelNode* label = q->AsLabelNode();
            for (InstrNode* x = siblings; x && !(clear && any); x = x->nextSibling) {
                bool strict, lenient;
                if (label && level == 1) {
                    EbkLabelNode* rep = x->representative ? x->representative->AsLabelNode()
                                                          : nullptr;
                    strict = lenient = rep && positions_->BackEdgeDistance(*rep) ==
                                                  positions_->BackEdgeDistance(*label);
                } else if (!label) {
                    // Leniency only matters between labels: one comparison
                    // answers both.
                    bool wanted = (!clear && !x->cannotEnd) || !any;
                    bool equal = wanted && NodesEqual(q, x->representative, false);
                    lenient = !clear && !x->cannotEnd && equal;
                    strict = !any && equal;
                } else {
                    lenient = !clear && !x->cannotEnd && NodesEqual(q, x->representative, true);
                    strict = !any && NodesEqual(q, x->representative, false);
                }
                if (!clear && !x->cannotEnd && lenient)
                    clear = x;
                if (!any && strict)
                    any = x;
            }
            if (!any)
                break;
            active.insert(active.end(), due[level].begin(), due[level].end());
            due[level].clear();
            if (clear) {
                bool found = false;
                for (size_t i = 0; i < active.size() && !found;) {
                    uint32_t index = active[i];
                    Earlier& m = earlier[index];
                    if (m.discounted && m.discounted->Has(level)) {
                        schedule(index, level);
                    } else if (matches(m, level)) {
                        found = true;
                        std::swap(active[0], active[i]);
                        continue;
                    }
                    // Discounted here, or it fails at every longer length.
                    active[i] = active.back();
                    active.pop_back();
                }
                if (found) {
                    if (!own)
                        own = &overlaps_[s->serial];
                    own->Add(level);
                    clear->Release();
                }
            }
            cursor = cursor ? EbkNode::PreviousObjectNode(cursor) : nullptr;
            int64_t other = cursor && cursor != s ? startIndex(cursor) : -1;
            if (other >= 0) {
                earlier.push_back({startLevels[other], level, 0, cursor, s->AsObjectNode()});
                schedule(static_cast<uint32_t>(earlier.size() - 1), level + 1);
            }
            siblings = any->firstChild;
            q = Step(q);
        }
    }
}

// --- Searches ----------------------------------------------------------------------------

uint32_t InstrTrie::ReturnCost(bool endsInCall) {
    return endsInCall && handler_.MergesFinalCall() ? 0 : handler_.ReturnSize();
}

int64_t InstrTrie::Gain(uint32_t size, uint32_t n, bool end) {
    int64_t saved = int64_t(size) * n;
    int64_t cost = int64_t(size) + int64_t(n) * CallSize() + ReturnCost(end);
    if (saved < cost + handler_.MinGain())
        return 0;
    return saved - cost;
}

InstrBestPath InstrTrie::BestPath() {
    struct Candidate {
        bool valid = false;
        uint32_t size = 0;
        uint32_t count = 0;
        bool end = false;
    };
    std::vector<InstrNode*> order = PreOrder();
    std::vector<Candidate> candidates(arena_.size());
    std::vector<uint32_t> base(arena_.size(), 0);
    for (InstrNode* x : order)
        base[x->id] = x->parent ? base[x->parent->id] + x->parent->representative->Size() : 0;
    // The best of a list below `above` bytes.
    auto best = [&](InstrNode* list, uint32_t above) -> InstrNode* {
        InstrNode* chosen = nullptr;
        int64_t gain = 0;
        for (InstrNode* y = list; y; y = y->nextSibling) {
            const Candidate& c = candidates[y->id];
            bool counted = y->count > 1 || (y->AsCode() && y->AsCode()->endCount > 1);
            if (!counted || !c.valid)
                continue;
            int64_t g = Gain(above + c.size, c.count, c.end);
            if (g > gain) {
                gain = g;
                chosen = y;
            }
        }
        return chosen;
    };
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        InstrNode* x = *it;
        Candidate& c = candidates[x->id];
        uint32_t g = x->representative->Size();
        InstrNode* child = best(x->firstChild, base[x->id] + g);
        if (x->cannotEnd && !child)
            continue;
        const Candidate* cc = child ? &candidates[child->id] : nullptr;
        // Going on below must gain more than ending here: a longer sequence
        // that fewer copies share is not taken over a shorter one of more.
        const InstrNodeCode* own = x->AsCode();
        bool ownEnd = own && own->endFlag;
        int64_t alone = x->cannotEnd ? 0
                                     : Gain(base[x->id] + g, ownEnd ? own->endCount : x->count,
                                            ownEnd);
        if (x->cannotEnd ||
            (cc && Gain(base[x->id] + g + cc->size, cc->count, cc->end) > std::max<int64_t>(
                                                                               alone, 0))) {
            c = {true, g + cc->size, cc->count, cc->end};
            x->nextOnPath = child;
        } else {
            const InstrNodeCode* code = x->AsCode();
            bool end = code && code->endFlag;
            c = {true, g, end ? code->endCount : x->count, end};
            x->nextOnPath = nullptr;
        }
    }
    InstrBestPath result;
    result.path.trie = this;
    InstrNode* first = best(root_, 0);
    if (!first)
        return result;
    for (InstrNode* n = first; n; n = n->nextOnPath)
        result.path.nodes.push_back(n);
    const Candidate& c = candidates[first->id];
    result.size = c.size;
    result.count = c.count;
    result.path.endByte = c.end ? 1 : 0;
    return result;
}

InstrBestPrelude InstrTrie::BestPrelude(bool full) {
    struct Candidate {
        bool valid = false;
        uint32_t count = 0;
        uint32_t size = 0;
        int64_t total = 0;
        int64_t score = 0;
        bool scored = false;
    };
    const uint32_t threshold = full ? CallSize() : 0;
    std::vector<InstrNode*> order = PreOrder();
    std::vector<Candidate> candidates(arena_.size());
    std::vector<uint32_t> above(arena_.size(), 0);
    std::vector<int64_t> totals(arena_.size(), 0);
    std::vector<uint8_t> ends(arena_.size(), 0);
    for (InstrNode* x : order) {
        uint32_t c = x->parent ? above[x->parent->id] + x->parent->representative->Size() : 0;
        above[x->id] = c;
        uint32_t h = c + x->representative->Size();
        int64_t t = x->parent ? totals[x->parent->id] : 0;
        if (h > threshold)
            t = int64_t(x->count) * h;
        totals[x->id] = t;
        EbkCodeNode* code = x->representative->AsCodeNode();
        ends[x->id] = x->parent ? ends[x->parent->id]
                                : (code && code->Instruction()->IsCall() ? 1 : 0);
    }
    auto best = [&](InstrNode* list) -> InstrNode* {
        InstrNode* chosen = nullptr;
        int64_t score = 0;
        for (InstrNode* y = list; y; y = y->nextSibling) {
            const Candidate& c = candidates[y->id];
            if (y->count > 1 && c.valid && c.scored && c.score > score) {
                score = c.score;
                chosen = y;
            }
        }
        return chosen;
    };
    // A node's path without a scored continuation still counts as a path.
    auto bestAny = [&](InstrNode* list) -> InstrNode* {
        InstrNode* chosen = best(list);
        return chosen;
    };
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        InstrNode* x = *it;
        if (x->count <= 1)
            continue;
        Candidate& c = candidates[x->id];
        uint32_t own = above[x->id] + x->representative->Size();
        InstrNode* child = bestAny(x->firstChild);
        if (x->cannotEnd && !child)
            continue;
        uint32_t h = own;
        int64_t t = totals[x->id];
        uint32_t childCount = 0;
        if (child) {
            const Candidate& cc = candidates[child->id];
            h = cc.size;
            t = cc.total;
            childCount = cc.count;
            x->nextOnPath = child;
        } else {
            x->nextOnPath = nullptr;
        }
        bool mine = own > threshold && !x->cannotEnd;
        c.valid = true;
        c.count = mine ? x->count : childCount;
        c.size = h;
        c.total = t;
        if (h > threshold) {
            int64_t score;
            if (!full) {
                score = t - h;
            } else {
                uint32_t calls = c.count;
                int64_t cost = int64_t(h) + int64_t(calls) * CallSize() +
                               ReturnCost(ends[x->id] != 0);
                score = t < cost + handler_.MinGain() ? 0 : t - cost;
            }
            c.score = score;
            c.scored = true;
        }
    }
    InstrBestPrelude result;
    result.path.trie = this;
    InstrNode* first = best(root_);
    if (!first)
        return result;
    for (InstrNode* n = first; n; n = n->nextOnPath)
        result.path.nodes.push_back(n);
    const Candidate& c = candidates[first->id];
    result.count = c.count;
    result.size = c.size;
    result.total = c.total;
    return result;
}
