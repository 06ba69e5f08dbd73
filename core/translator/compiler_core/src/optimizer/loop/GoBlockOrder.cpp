// Block order and the phi sets.

#include "optimizer/loop/GoBlockOrder.h"

#include "optimizer/GoCtrlFlow.h"

#include <algorithm>

bool GoIsSuccessor(const GoBasicBlock* a, const GoBasicBlock* b) {
    if (!a || !b)
        return false;
    GoSuccessorIterator it(a);
    for (GoBasicBlock* s = it.Current(); s; s = it.Next()) {
        if (s == b)
            return true;
    }
    return false;
}

GoBlockOrder::GoBlockOrder(GoBasicBlock* first, uint32_t count)
    : first_(first), count_(count), head_(first), prev_(count, nullptr), next_(count, nullptr) {
    GoBasicBlock* before = nullptr;
    for (GoBasicBlock* block = first_; block; block = block->Next()) {
        prev_[static_cast<size_t>(block->Number())] = before;
        if (before)
            next_[static_cast<size_t>(before->Number())] = block;
        before = block;
    }
    ComputeDepths();
}

void GoBlockOrder::HeadAndNext(GoBasicBlock*& head, std::vector<GoBasicBlock*>& next) const {
    head = head_;
    next = next_;
}

GoBasicBlock* GoBlockOrder::PrevOf(const GoBasicBlock* block) const {
    return prev_[static_cast<size_t>(block->Number())];
}

GoBasicBlock* GoBlockOrder::NextOf(const GoBasicBlock* block) const {
    return next_[static_cast<size_t>(block->Number())];
}

bool GoBlockOrder::FallsThrough(const GoBasicBlock* a) const {
    return a && GoIsSuccessor(a, NextOf(a));
}

void GoBlockOrder::Unlink(GoBasicBlock* first, GoBasicBlock* last) {
    GoBasicBlock* before = PrevOf(first);
    GoBasicBlock* after = NextOf(last);
    if (before)
        next_[static_cast<size_t>(before->Number())] = after;
    else
        head_ = after;
    if (after)
        prev_[static_cast<size_t>(after->Number())] = before;
}

void GoBlockOrder::MoveBefore(GoBasicBlock* block, GoBasicBlock* first, GoBasicBlock* last) {
    Unlink(first, last);
    GoBasicBlock* before = PrevOf(block);
    prev_[static_cast<size_t>(first->Number())] = before;
    if (before)
        next_[static_cast<size_t>(before->Number())] = first;
    else
        head_ = first;
    next_[static_cast<size_t>(last->Number())] = block;
    prev_[static_cast<size_t>(block->Number())] = last;
}

void GoBlockOrder::MoveAfter(GoBasicBlock* block, GoBasicBlock* first, GoBasicBlock* last) {
    Unlink(first, last);
    GoBasicBlock* after = NextOf(block);
    next_[static_cast<size_t>(block->Number())] = first;
    prev_[static_cast<size_t>(first->Number())] = block;
    next_[static_cast<size_t>(last->Number())] = after;
    if (after)
        prev_[static_cast<size_t>(after->Number())] = last;
}

int32_t GoBlockOrder::LoopDepth(const GoLoop* loop) const {
    size_t n = loop ? static_cast<size_t>(loop->Number()) : 0;
    return n < depth_.size() ? depth_[n] : 0;
}

int32_t GoBlockOrder::Depth(const GoBasicBlock* block) const { return LoopDepth(block->Loop()); }

bool GoBlockOrder::Inside(const GoLoop* inner, const GoLoop* outer) {
    for (const GoBlockTree* node = inner; node; node = node->Parent()) {
        if (node == outer)
            return true;
    }
    return false;
}

GoLoop* GoBlockOrder::LoopRoot() const {
    GoBlockTree* root = first_ ? first_->Loop() : nullptr;
    while (root && root->Parent())
        root = root->Parent();
    return static_cast<GoLoop*>(root);
}

void GoBlockOrder::ComputeDepths() {
    GoLoop* root = LoopRoot();
    if (!root)
        return;
    // Top-down; the root's children are the outermost loops.
    std::vector<std::pair<GoBlockTree*, int32_t>> work{{root, 0}};
    while (!work.empty()) {
        auto [node, depth] = work.back();
        work.pop_back();
        size_t n = static_cast<size_t>(static_cast<GoLoop*>(node)->Number());
        if (depth_.size() <= n)
            depth_.resize(n + 1, 0);
        depth_[n] = depth;
        for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
            work.emplace_back(child, depth + 1);
    }
}

void GoBlockOrder::PlaceLoops() {
    GoLoop* root = LoopRoot();
    if (!root)
        return;
    for (GoBlockTree* node = root->FirstPostOrder(); node && node != root;
         node = node->NextPostOrder(root))
        PlaceLoopHeader(static_cast<GoLoop*>(node));
    PlaceFallThroughChains();
}

void GoBlockOrder::PlaceLoopHeader(GoLoop* loop) {
    GoBasicBlock* header = loop->Header();
    GoBasicBlock* p = PrevOf(header);
    int32_t depth = LoopDepth(loop);
    if (p && Depth(p) >= depth && GoIsSuccessor(p, header)) {
        // A latch already falls into the header. When it branches out of
        // the loop as well, it moves after the block that reaches it last.
        if (p->Loop() != loop || p->Successors() != 2 || !p->Last() ||
            p->Last()->Kind() != GoCvm::kGoto)
            return;
        bool leaves = false;
        GoSuccessorIterator targets(p);
        for (GoBasicBlock* s = targets.Current(); s; s = targets.Next())
            leaves = leaves || Depth(s) < depth;
        if (!leaves)
            return;
        GoBasicBlock* highest = nullptr;
        GoPredecessorIterator it(p);
        for (GoBasicBlock* q = it.Current(); q; q = it.Next()) {
            if (!highest || q->Number() > highest->Number())
                highest = q;
        }
        if (highest && highest != p)
            MoveAfter(highest, p, p);
        return;
    }
    GoPredecessorIterator it(header);
    for (GoBasicBlock* s = it.Current(); s; s = it.Next()) {
        if (s == p || !Inside(s->Loop(), loop))
            continue;
        if (GoBasicBlock* start = FallThroughChainStart(header, s)) {
            MoveBefore(header, start, s);
            return;
        }
    }
}

GoBasicBlock* GoBlockOrder::FallThroughChainStart(GoBasicBlock* header, GoBasicBlock* s) const {
    GoBasicBlock* n = NextOf(s);
    if (!n)
        return s;
    if (GoIsSuccessor(s, n))
        return nullptr;
    GoBasicBlock* x = s;
    while (x != header) {
        GoBasicBlock* w = PrevOf(x);
        if (!w || GoIsSuccessor(w, n) || !GoIsSuccessor(w, x))
            break;
        x = w;
    }
    // The entry block keeps its place.
    if (x == header || x == first_)
        return nullptr;
    return x;
}

void GoBlockOrder::PlaceFallThroughChains() {
    for (GoBasicBlock* q = first_; q; q = q->Next()) {
        GoBasicBlock* r = NextOf(q);
        if (GoIsSuccessor(q, r))
            continue;
        GoSuccessorIterator it(q);
        for (GoBasicBlock* s = it.Current(); s; s = it.Next()) {
            if (s == first_ || FallsThrough(PrevOf(s)))
                continue;
            GoBasicBlock* end = s;
            while (end != q && FallsThrough(end) && !GoIsSuccessor(end, r))
                end = NextOf(end);
            if (end != q) {
                MoveAfter(q, s, end);
                break;
            }
        }
    }
}

namespace {

// One search of the phi-set computation: the blocks it lists end with one
// common result.
class PhiSearch {
public:
    PhiSearch(GoBlockTree* tree, const std::vector<GeBitVector>& inputs,
              std::vector<GeBitVector>& results)
        : inputs_(inputs), results_(results), computed_(inputs.size(), 0),
          walked_(inputs.size()), depth_(inputs.size(), 0), pre_(inputs.size(), 0),
          children_(inputs.size()), adds_(inputs.size(), 0), skipTo_(inputs.size(), nullptr),
          skipStamp_(inputs.size(), 0) {
        NumberTree(tree);
    }

    void Result(GoBasicBlock* x) {
        if (computed_[Index(x)])
            return;
        listed_.clear();
        Search(x);
        if (listed_.size() < 2)
            return;
        GeBitVector common = results_[Index(x)];
        for (GoBasicBlock* block : listed_)
            common.UnionWith(results_[Index(block)]);
        for (GoBasicBlock* block : listed_) {
            results_[Index(block)] = common;
            // A block that added nothing to a walk may add from now on: the
            // skips over it are stale.
            if (!adds_[Index(block)] && !common.IsEmpty()) {
                adds_[Index(block)] = 1;
                ++skipEpoch_;
            }
        }
    }

private:
    static size_t Index(const GoBasicBlock* block) { return static_cast<size_t>(block->Number()); }

    // Depth, preorder number and children of each block in the dominator
    // tree, and which blocks can add to a walk: those with definitions or
    // a phi set of their own (two or more predecessors).
    void NumberTree(GoBlockTree* tree) {
        uint32_t next = 0;
        std::vector<GoBlockTree*> stack{tree};
        while (!stack.empty()) {
            GoBlockTree* node = stack.back();
            stack.pop_back();
            GoBasicBlock* block = node->Block();
            size_t i = Index(block);
            pre_[i] = next++;
            byPre_.push_back(block);
            GoBlockTree* parent = node->Parent();
            if (parent) {
                depth_[i] = depth_[Index(parent->Block())] + 1;
                children_[Index(parent->Block())].push_back(pre_[i]);
            }
            adds_[i] = !inputs_[i].IsEmpty() || block->PredecessorCount() >= 2;
            size_t mark = stack.size();
            for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
                stack.push_back(child);
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
        }
    }

    // The nearest proper dominator of y that can add to a walk; null when
    // there is none.
    GoBasicBlock* NextAdding(GoBasicBlock* y) {
        skipPath_.clear();
        GoBasicBlock* found = nullptr;
        for (GoBasicBlock* z = y;;) {
            if (skipStamp_[Index(z)] == skipEpoch_) {
                found = skipTo_[Index(z)];
                break;
            }
            skipPath_.push_back(z);
            GoBasicBlock* up = z->ImmediateDominator();
            if (!up || adds_[Index(up)]) {
                found = up;
                break;
            }
            z = up;
        }
        for (GoBasicBlock* z : skipPath_) {
            skipTo_[Index(z)] = found;
            skipStamp_[Index(z)] = skipEpoch_;
        }
        return found;
    }

    // The next block of a walk from y toward d that can add to it, or the
    // child of d that dominates p, where the walk ends.
    GoBasicBlock* Advance(GoBasicBlock* y, GoBasicBlock* p, GoBasicBlock* d) {
        GoBasicBlock* z = NextAdding(y);
        uint32_t last = depth_[Index(d)] + 1;
        if (z && depth_[Index(z)] >= last)
            return z;
        const std::vector<uint32_t>& children = children_[Index(d)];
        auto it = std::upper_bound(children.begin(), children.end(), pre_[Index(p)]);
        return byPre_[*(it - 1)];
    }

    // Marks the block and lists it; its predecessors still to be tried.
    void Enter(GoBasicBlock* x, std::vector<std::pair<GoBasicBlock*, std::vector<GoBasicBlock*>>>& stack) {
        ++entered_;
        computed_[Index(x)] = 1;
        listed_.push_back(x);
        std::vector<GoBasicBlock*> predecessors;
        if (x->PredecessorCount() >= 2) {
            for (GoPredecessorIterator p(x); p.Current(); p.Next())
                predecessors.push_back(p.Current());
        }
        // Tried from the back: reverse to keep predecessor order.
        std::reverse(predecessors.begin(), predecessors.end());
        stack.emplace_back(x, std::move(predecessors));
    }

    // Iterative: the search can reach as deep as the dominator tree.
    void Search(GoBasicBlock* start) {
        std::vector<std::pair<GoBasicBlock*, std::vector<GoBasicBlock*>>> stack;
        Enter(start, stack);
        while (!stack.empty()) {
            auto& [x, predecessors] = stack.back();
            if (predecessors.empty()) {
                stack.pop_back();
                continue;
            }
            GoBasicBlock* block = x;
            GoBasicBlock* p = predecessors.back();
            predecessors.pop_back();
            GoBasicBlock* d = block->ImmediateDominator();
            if (p == d || !p->DominatorNode())
                continue;
            GeBitVector& result = results_[Index(block)];
            // A block that an earlier walk for this block passed, with no
            // search entered since, has added all it and the blocks above it
            // add: the rest of the walk would change nothing.
            Walked mark{Index(block) + 1, entered_};
            if (d) {
                WalkTo(block, p, d, mark, stack);
                continue;
            }
            GoBasicBlock* y = p;
            if (walked_[Index(y)] == mark)
                continue;
            walked_[Index(y)] = mark;
            GoBasicBlock* up = y->ImmediateDominator();
            bool seen = false;
            while (up && up != d) {
                result.UnionWith(inputs_[Index(y)]);
                result.UnionWith(results_[Index(y)]);
                y = up;
                if (walked_[Index(y)] == mark) {
                    seen = true;
                    break;
                }
                walked_[Index(y)] = mark;
                up = y->ImmediateDominator();
            }
            if (seen)
                continue;
            if (!up)
                continue; // not below the dominator: unreachable
            result.UnionWith(inputs_[Index(y)]);
            if (!computed_[Index(y)])
                Enter(y, stack); // invalidates x and predecessors
            else if (y != block)
                result.UnionWith(results_[Index(y)]);
        }
    }

    struct Walked {
        size_t block = 0;
        uint64_t entered = 0;
        bool operator==(const Walked&) const = default;
    };

    // The walk from p up to d's child, over the blocks that add nothing:
    // they neither add to the result nor take a mark, and the blocks that
    // do and the child see the same marks as in a walk over every block.
    void WalkTo(GoBasicBlock* block, GoBasicBlock* p, GoBasicBlock* d, const Walked& mark,
                std::vector<std::pair<GoBasicBlock*, std::vector<GoBasicBlock*>>>& stack) {
        GeBitVector& result = results_[Index(block)];
        uint32_t last = depth_[Index(d)] + 1;
        GoBasicBlock* y = p;
        if (depth_[Index(y)] > last && !adds_[Index(y)] && y != block)
            y = Advance(y, p, d);
        if (walked_[Index(y)] == mark)
            return;
        walked_[Index(y)] = mark;
        while (depth_[Index(y)] > last) {
            result.UnionWith(inputs_[Index(y)]);
            result.UnionWith(results_[Index(y)]);
            y = Advance(y, p, d);
            if (walked_[Index(y)] == mark)
                return;
            walked_[Index(y)] = mark;
        }
        result.UnionWith(inputs_[Index(y)]);
        if (!computed_[Index(y)])
            Enter(y, stack); // invalidates block and result
        else if (y != block)
            result.UnionWith(results_[Index(y)]);
    }

    const std::vector<GeBitVector>& inputs_;
    std::vector<GeBitVector>& results_;
    std::vector<uint8_t> computed_;
    // Per block: the block whose walk last passed it and the search count
    // then.
    std::vector<Walked> walked_;
    uint64_t entered_ = 0;
    std::vector<GoBasicBlock*> listed_;
    std::vector<uint32_t> depth_;
    std::vector<uint32_t> pre_;
    std::vector<GoBasicBlock*> byPre_;
    // Per block, the preorder numbers of its children in the tree, rising.
    std::vector<std::vector<uint32_t>> children_;
    // Whether the block can add to a walk that passes it.
    std::vector<uint8_t> adds_;
    // Per block, the nearest proper dominator that can add, valid while its
    // stamp is the epoch; a block that starts to add starts a new epoch.
    std::vector<GoBasicBlock*> skipTo_;
    std::vector<uint64_t> skipStamp_;
    uint64_t skipEpoch_ = 1;
    std::vector<GoBasicBlock*> skipPath_;
};

} // namespace

GoBitVectorArray GoPhiSets::Compute(GoBlockTree* dominatorTree,
                                    const GoBitVectorArray& definitions) {
    GoBitVectorArray results(definitions.size());
    if (!dominatorTree)
        return results;
    PhiSearch search(dominatorTree, definitions, results);
    // Post order: a node's children are settled when the walk leaves it.
    for (GoBlockTree* node = dominatorTree->FirstPostOrder(); node;
         node = node->NextPostOrder(dominatorTree)) {
        for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
            search.Result(child->Block());
    }
    return results;
}
