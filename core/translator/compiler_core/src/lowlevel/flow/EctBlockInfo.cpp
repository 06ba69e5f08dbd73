#include "lowlevel/flow/EctBlockInfo.h"

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctLoopInfo.h"

#include <algorithm>

EctBlockInfo::EctBlockInfo(EctFlowGraph* graph, const EctFlowAnalyzerRules* rules)
    : graph_(graph), rules_(rules) {}

EctBlockInfo::~EctBlockInfo() {
    frontiers_.reset();
    if (graph_)
        for (uint32_t i = 0; i < graph_->GetBlockCount(); ++i)
            graph_->GetBlock(i)->dominatorSlot.reset();
    root_.reset();
    delete loopRoot_;
}

void EctBlockInfo::Build() {
    BuildDominatorTree();
    BuildUnreachable();
    frontiers_ = std::make_unique<EctDominanceFrontier>(graph_, this);
}

// Immediate dominators by the iterative scheme of Cooper, Harvey and Kennedy
// over a reverse post-order of a depth-first spanning tree; the fixed point
// is the one the sweeps over the spanning tree reach, and the two fingers
// walk up by post-order numbers instead of depths.
void EctBlockInfo::BuildDominatorTree() {
    EctFlowGraph& g = *graph_;
    uint32_t n = g.GetBlockCount();
    EctBasicBlock* entry = g.EntryBlock();
    if (!entry)
        return;
    const uint32_t none = UINT32_MAX;
    std::vector<uint32_t> post(n, none);
    std::vector<uint32_t> order; // blocks in post-order
    std::vector<char> seen(n, 0);
    struct Frame {
        uint32_t block;
        uint32_t next;
    };
    std::vector<Frame> stack{{entry->Index(), 0}};
    seen[entry->Index()] = 1;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const EctEdgeSet& successors = g.GetSuccessorSet(g.GetBlock(top.block));
        if (top.next < successors.Count()) {
            uint32_t s = successors[top.next++];
            if (!seen[s]) {
                seen[s] = 1;
                stack.push_back({s, 0});
            }
            continue;
        }
        post[top.block] = static_cast<uint32_t>(order.size());
        order.push_back(top.block);
        stack.pop_back();
    }
    std::vector<uint32_t> idom(n, none);
    uint32_t e = entry->Index();
    idom[e] = e;
    auto intersect = [&](uint32_t a, uint32_t b) {
        while (a != b) {
            while (post[a] < post[b])
                a = idom[a];
            while (post[b] < post[a])
                b = idom[b];
        }
        return a;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            uint32_t b = *it;
            if (b == e)
                continue;
            uint32_t candidate = none;
            for (uint32_t p : g.GetPredecessorSet(g.GetBlock(b))) {
                if (idom[p] == none)
                    continue;
                candidate = candidate == none ? p : intersect(p, candidate);
            }
            if (candidate != idom[b]) {
                idom[b] = candidate;
                changed = true;
            }
        }
    }
    std::vector<EctDominatorTree*> nodes(n, nullptr);
    for (uint32_t b = 0; b < n; ++b) {
        EctBasicBlock* block = g.GetBlock(b);
        block->dominatorSlot.reset();
        if (!seen[b])
            continue;
        nodes[b] = new EctDominatorTree(block);
        block->dominatorSlot = std::make_unique<EctDominatorSlot>();
        block->dominatorSlot->node = nodes[b];
    }
    root_.reset(nodes[e]);
    // Children in decreasing block number, as a spanning tree that takes the
    // successors in increasing order puts them.
    for (uint32_t b = 0; b < n; ++b)
        if (nodes[b] && b != e)
            nodes[idom[b]]->AddChild(nodes[b]);
    // Pre-order intervals for the dominance test.
    uint32_t clock = 0;
    for (EctDominatorTree* t = root_.get(); t;) {
        t->Value()->dominatorSlot->enter = clock++;
        if (t->FirstChild()) {
            t = t->FirstChild();
            continue;
        }
        while (t) {
            t->Value()->dominatorSlot->leave = clock++;
            if (t == root_.get()) {
                t = nullptr;
                break;
            }
            if (t->NextSibling()) {
                t = t->NextSibling();
                break;
            }
            t = t->Parent();
        }
    }
}

void EctBlockInfo::BuildUnreachable() {
    EctFlowGraph& g = *graph_;
    uint32_t n = g.GetBlockCount();
    unreachable_.ClearAll(n);
    for (uint32_t b = 0; b < n; ++b)
        if (!g.GetBlock(b)->dominatorSlot)
            unreachable_.Set(b);
}

bool EctBlockInfo::IsUnreachable(const EctBasicBlock* block) const {
    return block && unreachable_.Contains(block->Index());
}

bool EctBlockInfo::Dominates(const EctBasicBlock* a, const EctBasicBlock* b) const {
    if (!a || !b || !a->dominatorSlot || !b->dominatorSlot)
        return false;
    const EctDominatorSlot& x = *a->dominatorSlot;
    const EctDominatorSlot& y = *b->dominatorSlot;
    return x.enter <= y.enter && y.leave <= x.leave;
}

EctDominatorTree* EctBlockInfo::TreeNodeOf(const EctBasicBlock* block) const {
    if (!block)
        return root_.get();
    return block->dominatorSlot ? block->dominatorSlot->node : nullptr;
}

EctBasicBlock* EctBlockInfo::ImmediateDominator(const EctBasicBlock* block) const {
    EctDominatorTree* node = block ? TreeNodeOf(block) : nullptr;
    return node && node->Parent() ? node->Parent()->Value() : nullptr;
}

void EctBlockInfo::IteratedFrontier(const EctBitSet& set, EctBitSet& out) const {
    out.CopyBits(frontiers_->Iterated(set));
}

EctLoopInfo* EctBlockInfo::LoopRoot() {
    if (!loopRoot_ && graph_)
        loopRoot_ = EctLoopInfoConcrete::BuildTree(*graph_, *this);
    return loopRoot_ ? loopRoot_->Value() : nullptr;
}

const EctBitSet& EctBlockInfo::ReachSet(const EctBasicBlock* block) {
    EctFlowGraph& g = *graph_;
    if (reach_.size() < g.GetBlockCount())
        reach_.resize(g.GetBlockCount());
    std::unique_ptr<EctBitSet>& slot = reach_[block->Index()];
    if (!slot) {
        slot = std::make_unique<EctBitSet>(g.GetBlockCount(), false);
        std::vector<uint32_t> work(g.GetSuccessorSet(block).begin(),
                                   g.GetSuccessorSet(block).end());
        for (uint32_t s : work)
            slot->Set(s);
        while (!work.empty()) {
            uint32_t b = work.back();
            work.pop_back();
            for (uint32_t s : g.GetSuccessorSet(g.GetBlock(b)))
                if (slot->Set(s))
                    work.push_back(s);
        }
    }
    return *slot;
}

// --- Dominance frontiers -----------------------------------------------------------------

EctDominanceFrontier::EctDominanceFrontier(EctFlowGraph* graph, EctBlockInfo* info)
    : graph_(graph), info_(info), frontiers_(graph->GetBlockCount()) {
    EctDominatorTree* root = info->TreeRoot();
    if (!root)
        return;
    const uint32_t none = UINT32_MAX;
    uint32_t count = graph->GetBlockCount();
    idom_.assign(count, none);
    for (uint32_t b = 0; b < count; ++b) {
        EctDominatorTree* t = info->TreeNodeOf(graph->GetBlock(b));
        if (t && t->Parent())
            idom_[b] = t->Parent()->Value()->Index();
    }
    for (EctDominatorTree* t = root->PostorderFirst(); t; t = t->PostorderNext()) {
        EctBasicBlock* b = t->Value();
        Node node{b->Index(), {}, {}};
        for (uint32_t s : graph->GetSuccessorSet(b))
            node.successors.push_back(s);
        for (EctDominatorTree* c = t->FirstChild(); c; c = c->NextSibling())
            node.children.push_back(c->Value()->Index());
        nodes_.push_back(std::move(node));
    }
    complete_ = false;
}

void EctDominanceFrontier::Complete() const {
    if (complete_)
        return;
    complete_ = true;
    auto idomIs = [&](uint32_t block, uint32_t node) {
        return block < idom_.size() && idom_[block] == node;
    };
    for (const Node& t : nodes_) {
        std::vector<uint32_t>& f = frontiers_[t.block];
        f.clear();
        for (uint32_t s : t.successors)
            if (!idomIs(s, t.block))
                f.push_back(s);
        for (uint32_t c : t.children)
            for (uint32_t h : frontiers_[c])
                if (!idomIs(h, t.block))
                    f.push_back(h);
        std::sort(f.begin(), f.end());
        f.erase(std::unique(f.begin(), f.end()), f.end());
    }
    nodes_.clear();
    nodes_.shrink_to_fit();
    idom_.clear();
    idom_.shrink_to_fit();
}

EctBitSet EctDominanceFrontier::Union(const EctBitSet& set) const {
    Complete();
    EctBitSet result(graph_->GetBlockCount(), false);
    for (uint32_t b : set)
        if (b < frontiers_.size())
            for (uint32_t h : frontiers_[b])
                result.Set(h);
    return result;
}

// The least R with R = DF(S u R), by a work list over the blocks whose
// frontier is still to be added.
const EctBitSet& EctDominanceFrontier::Iterated(const EctBitSet& set) const {
    // Sets that differ only in zero words above the highest member are
    // equal, so the hash stops there.
    uint64_t hash = 14695981039346656037ull;
    const uint32_t* words = set.Words();
    for (uint32_t i = 0, n = (set.Length() + 31) / 32; i < n; ++i)
        hash = (hash ^ words[i]) * 1099511628211ull;
    Complete();
    std::vector<Answer>& bucket = answers_[hash];
    for (const Answer& a : bucket)
        if (a.set.Equals(set))
            return a.frontier;
    // A bound on the memory the answers take.
    if (answerCount_ >= kAnswers) {
        answers_.clear();
        answerCount_ = 0;
        return Iterated(set);
    }
    EctBitSet result(graph_->GetBlockCount(), false);
    EctBitSet done(graph_->GetBlockCount(), false);
    std::vector<uint32_t> work;
    for (uint32_t b : set)
        if (b < frontiers_.size() && done.Set(b))
            work.push_back(b);
    while (!work.empty()) {
        uint32_t b = work.back();
        work.pop_back();
        for (uint32_t h : frontiers_[b]) {
            result.Set(h);
            if (done.Set(h))
                work.push_back(h);
        }
    }
    ++answerCount_;
    bucket.push_back(Answer{set, std::move(result)});
    return bucket.back().frontier;
}
