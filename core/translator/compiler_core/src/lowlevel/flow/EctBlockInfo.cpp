#include "lowlevel/flow/EctBlockInfo.h"

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctLoopInfo.h"

#include <algorithm>
#include <queue>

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

// Immediate dominators by semidominators over a depth-first spanning tree
// (Lengauer and Tarjan, with path compression).
void EctBlockInfo::BuildDominatorTree() {
    EctFlowGraph& g = *graph_;
    uint32_t n = g.GetBlockCount();
    EctBasicBlock* entry = g.EntryBlock();
    if (!entry)
        return;
    const uint32_t none = UINT32_MAX;
    // Depth-first preorder from the entry: dfn by block, block by number,
    // and the spanning tree's parent by number.
    std::vector<uint32_t> dfn(n, none);
    std::vector<uint32_t> vertex;
    std::vector<uint32_t> parent;
    std::vector<char> seen(n, 0);
    struct Frame {
        uint32_t block;
        uint32_t next;
    };
    std::vector<Frame> stack{{entry->Index(), 0}};
    seen[entry->Index()] = 1;
    dfn[entry->Index()] = 0;
    vertex.push_back(entry->Index());
    parent.push_back(0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const EctEdgeSet& successors = g.GetSuccessorSet(g.GetBlock(top.block));
        if (top.next < successors.Count()) {
            uint32_t s = successors[top.next++];
            if (!seen[s]) {
                seen[s] = 1;
                dfn[s] = static_cast<uint32_t>(vertex.size());
                vertex.push_back(s);
                parent.push_back(dfn[top.block]);
                stack.push_back({s, 0});
            }
            continue;
        }
        stack.pop_back();
    }
    // Semidominators with path compression, in preorder numbers; a long
    // chain of joins costs no walk up the chain per join.
    uint32_t count = static_cast<uint32_t>(vertex.size());
    std::vector<uint32_t> semi(count), label(count), ancestor(count, none), dom(count, 0);
    std::vector<uint32_t> bucketHead(count, none), bucketNext(count, none);
    for (uint32_t i = 0; i < count; ++i)
        semi[i] = label[i] = i;
    std::vector<uint32_t> path;
    auto eval = [&](uint32_t v) {
        if (ancestor[v] == none)
            return v;
        path.clear();
        for (uint32_t x = v; ancestor[ancestor[x]] != none; x = ancestor[x])
            path.push_back(x);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            uint32_t x = *it;
            uint32_t a = ancestor[x];
            if (semi[label[a]] < semi[label[x]])
                label[x] = label[a];
            ancestor[x] = ancestor[a];
        }
        return label[v];
    };
    for (uint32_t w = count; w-- > 1;) {
        for (uint32_t p : g.GetPredecessorSet(g.GetBlock(vertex[w]))) {
            if (!seen[p])
                continue;
            uint32_t u = eval(dfn[p]);
            if (semi[u] < semi[w])
                semi[w] = semi[u];
        }
        bucketNext[w] = bucketHead[semi[w]];
        bucketHead[semi[w]] = w;
        uint32_t p = parent[w];
        ancestor[w] = p;
        for (uint32_t v = bucketHead[p]; v != none; v = bucketNext[v]) {
            uint32_t u = eval(v);
            dom[v] = semi[u] < semi[v] ? u : p;
        }
        bucketHead[p] = none;
    }
    for (uint32_t w = 1; w < count; ++w)
        if (dom[w] != semi[w])
            dom[w] = dom[dom[w]];
    std::vector<uint32_t> idom(n, none);
    uint32_t e = entry->Index();
    idom[e] = e;
    for (uint32_t w = 1; w < count; ++w)
        idom[vertex[w]] = vertex[dom[w]];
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
    clock_ = clock;
    blockAtEnter_.assign(clock, nullptr);
    for (uint32_t b = 0; b < n; ++b)
        if (nodes[b])
            blockAtEnter_[g.GetBlock(b)->dominatorSlot->enter] = g.GetBlock(b);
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

const EctBitSet& EctBlockInfo::IteratedFrontier(const EctBitSet& set) const {
    return frontiers_->Iterated(set);
}

void EctBlockInfo::IteratedFrontier(const EctBitSet& set, EctBitSet& out) const {
    out.CopyBits(frontiers_->Iterated(set));
}

void EctBlockInfo::NoteCandidate(uint32_t index) {
    if (!graph_ || index >= graph_->GetBlockCount() || noted_.Contains(index))
        return;
    EctBasicBlock* block = graph_->GetBlock(index);
    if (!block || !block->dominatorSlot)
        return;
    noted_.Set(index);
    if (notedRanges_.empty())
        notedRanges_.assign(2 * static_cast<size_t>(clock_), 0);
    const EctDominatorSlot& slot = *block->dominatorSlot;
    uint32_t value = slot.enter + 1;
    for (uint32_t l = slot.enter + clock_, r = slot.leave + 1 + clock_; l < r; l >>= 1, r >>= 1) {
        if (l & 1) {
            notedRanges_[l] = std::max(notedRanges_[l], value);
            ++l;
        }
        if (r & 1) {
            --r;
            notedRanges_[r] = std::max(notedRanges_[r], value);
        }
    }
}

EctBasicBlock* EctBlockInfo::NearestNoted(const EctBasicBlock* block) const {
    if (!block || !block->dominatorSlot || notedRanges_.empty())
        return nullptr;
    EctDominatorTree* node = block->dominatorSlot->node;
    if (!node || !node->Parent())
        return nullptr;
    uint32_t best = 0;
    for (uint32_t p = node->Parent()->Value()->dominatorSlot->enter + clock_; p > 0; p >>= 1)
        best = std::max(best, notedRanges_[p]);
    return best ? blockAtEnter_[best - 1] : nullptr;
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
    // Depths, parents before children.
    level_.assign(count, none);
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        uint32_t parent = idom_[it->block];
        level_[it->block] = parent == none ? 0 : level_[parent] + 1;
    }
    complete_ = false;
}

void EctDominanceFrontier::Complete() const {
    Build(SIZE_MAX);
}

bool EctDominanceFrontier::Build(size_t budget) const {
    if (complete_)
        return true;
    auto idomIs = [&](uint32_t block, uint32_t node) {
        return block < idom_.size() && idom_[block] == node;
    };
    size_t total = 0;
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
        total += f.size();
        if (total > budget) {
            for (std::vector<uint32_t>& g : frontiers_) {
                g.clear();
                g.shrink_to_fit();
            }
            return false;
        }
    }
    complete_ = true;
    nodes_.clear();
    nodes_.shrink_to_fit();
    return true;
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

// The iterated frontier by a work list over the blocks whose frontier is
// still to be added, the set's blocks taken one at a time; each block of the
// answer is noted with the set's block it was reached from. Given the answer
// for a superset, the blocks it reached from blocks still in the set stay
// (with what they reach), and the walk over the set stops once the answer is
// as large as the superset's: a set that lost a block then costs what its
// lost block reached, not what all of its blocks do.
EctBitSet EctDominanceFrontier::FromFrontiers(const EctBitSet& set, Witnesses& witnesses,
                                              const Answer* super) const {
    EctBitSet result(graph_->GetBlockCount(), false);
    EctBitSet done(graph_->GetBlockCount(), false);
    witnesses.clear();
    std::vector<uint32_t> work;
    auto walk = [&](uint32_t from, uint32_t witness) {
        work.push_back(from);
        while (!work.empty()) {
            uint32_t b = work.back();
            work.pop_back();
            for (uint32_t h : frontiers_[b]) {
                if (result.Set(h)) {
                    info_->NoteCandidate(h);
                    witnesses.emplace_back(h, witness);
                }
                if (done.Set(h))
                    work.push_back(h);
            }
        }
    };
    size_t limit = SIZE_MAX;
    if (super) {
        limit = super->witnesses.size();
        for (const auto& [h, w] : super->witnesses)
            if (set.Contains(w) && result.Set(h)) {
                info_->NoteCandidate(h);
                witnesses.emplace_back(h, w);
            }
        for (size_t i = 0, kept = witnesses.size(); i < kept; ++i) {
            auto [h, w] = witnesses[i];
            if (h < frontiers_.size() && done.Set(h))
                walk(h, w);
        }
    }
    for (uint32_t s : set) {
        if (witnesses.size() >= limit)
            break;
        if (s < frontiers_.size() && done.Set(s))
            walk(s, s);
    }
    return result;
}

EctBitSet EctDominanceFrontier::FromRecent(const EctBitSet& set) const {
    auto within = [](const EctBitSet& a, const EctBitSet& b) {
        const uint32_t* x = a.Words();
        const uint32_t* y = b.Words();
        for (uint32_t i = 0; i < a.WordCount(); ++i)
            if (x[i] & ~(i < b.WordCount() ? y[i] : 0u))
                return false;
        return true;
    };
    EctBitSet result;
    Witnesses witnesses;
    auto base = std::find_if(recent_.rbegin(), recent_.rend(),
                             [&](const Answer& a) { return within(a.set, set); });
    if (base != recent_.rend()) {
        // The frontier of a union is the union of the frontiers.
        result = EctBitSet(graph_->GetBlockCount(), false);
        result.UnionWith(base->frontier);
        witnesses = base->witnesses;
        Witnesses added;
        result.UnionWith(FromFrontiers(set.Difference(base->set), added));
        for (const auto& hw : added)
            if (!base->frontier.Contains(hw.first))
                witnesses.push_back(hw);
    } else {
        auto super = std::find_if(recent_.rbegin(), recent_.rend(),
                                  [&](const Answer& a) { return within(set, a.set); });
        result = FromFrontiers(set, witnesses, super != recent_.rend() ? &*super : nullptr);
    }
    if (recent_.size() == kRecent)
        recent_.erase(recent_.begin());
    recent_.push_back(Answer{set, result, std::move(witnesses)});
    return result;
}

// The least R with R = DF(S u R): by a work list over the frontiers while
// they are small; when they would grow past a few per block (a long chain of
// joins puts the chain in each block's frontier) without them: the blocks
// of S and R are taken deepest in the tree first, and the subtree of each is
// walked for the edges that leave it to a block no deeper than it (Sreedhar
// and Gao), each block at most once per question.
const EctBitSet& EctDominanceFrontier::Iterated(const EctBitSet& set) const {
    // Sets that differ only in zero words above the highest member are
    // equal, so the hash stops there. Four words at a time in four lanes, so
    // that the products of a long set do not wait on each other.
    uint64_t lane[4] = {14695981039346656037ull, 14695981039346656037ull ^ 1,
                        14695981039346656037ull ^ 2, 14695981039346656037ull ^ 3};
    const uint32_t* words = set.Words();
    const uint32_t n = (set.Length() + 31) / 32;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (uint32_t k = 0; k < 4; ++k)
            lane[k] = (lane[k] ^ words[i + k]) * 1099511628211ull;
    for (; i < n; ++i)
        lane[0] = (lane[0] ^ words[i]) * 1099511628211ull;
    uint64_t hash = lane[0];
    for (uint32_t k = 1; k < 4; ++k)
        hash = (hash ^ lane[k]) * 1099511628211ull;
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
    if (!triedBuild_) {
        triedBuild_ = true;
        size_t blocks = graph_->GetBlockCount();
        walkTree_ = !Build(8 * blocks + 4096);
    }
    if (!walkTree_) {
        ++answerCount_;
        bucket.push_back(Answer{set, FromRecent(set), {}});
        return bucket.back().frontier;
    }
    const uint32_t none = UINT32_MAX;
    uint32_t count = static_cast<uint32_t>(level_.size());
    EctBitSet result(graph_->GetBlockCount(), false);
    EctBitSet walked(graph_->GetBlockCount(), false);
    // Deepest first: (level, block).
    std::priority_queue<std::pair<uint32_t, uint32_t>> roots;
    for (uint32_t b : set)
        if (b < count && level_[b] != none)
            roots.emplace(level_[b], b);
    std::vector<uint32_t> work;
    while (!roots.empty()) {
        auto [rootLevel, root] = roots.top();
        roots.pop();
        walked.Set(root);
        work.push_back(root);
        while (!work.empty()) {
            uint32_t x = work.back();
            work.pop_back();
            EctBasicBlock* block = graph_->GetBlock(x);
            for (uint32_t s : graph_->GetSuccessorSet(block)) {
                if (s >= count || idom_[s] == x || level_[s] > rootLevel)
                    continue;
                if (!result.Set(s))
                    continue;
                info_->NoteCandidate(s);
                if (!set.Contains(s))
                    roots.emplace(level_[s], s);
            }
            if (EctDominatorTree* t = info_->TreeNodeOf(block))
                for (EctDominatorTree* c = t->FirstChild(); c; c = c->NextSibling())
                    if (walked.Set(c->Value()->Index()))
                        work.push_back(c->Value()->Index());
        }
    }
    ++answerCount_;
    bucket.push_back(Answer{set, std::move(result), {}});
    return bucket.back().frontier;
}
