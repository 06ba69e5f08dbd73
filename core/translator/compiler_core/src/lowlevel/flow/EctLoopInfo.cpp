#include "lowlevel/flow/EctLoopInfo.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctFlowGraph.h"

#include <vector>

EctLoopInfoConcrete::EctLoopInfoConcrete(EctBasicBlock* header, uint32_t blockCount)
    : EctTree<EctLoopInfo*>(nullptr), header_(header), blockCount_(blockCount) {
    value_ = this;
    own_.push_back(header->Index());
    if (header->dominatorSlot)
        header->dominatorSlot->loop = this;
}

EctLoopInfo* EctLoopInfoConcrete::Next() const {
    EctTree<EctLoopInfo*>* n = PostorderNext();
    return n ? n->Value() : nullptr;
}

EctLoopInfo* EctLoopInfoConcrete::First(EctLoopInfo* root) {
    return root ? Of(root)->PostorderFirst()->Value() : nullptr;
}

const EctBitSet& EctLoopInfoConcrete::GetBlocks() const {
    Materialize();
    return blocks_;
}

const EctBitSet& EctLoopInfoConcrete::GetExitingBlocks() const {
    Materialize();
    return exiting_;
}

void EctLoopInfoConcrete::Materialize() const {
    if (materialized_)
        return;
    materialized_ = true;
    blocks_.ClearAll(blockCount_);
    exiting_.ClearAll(blockCount_);
    std::vector<const EctTree<EctLoopInfo*>*> work{this};
    while (!work.empty()) {
        const auto* loop = Of(work.back()->Value());
        work.pop_back();
        for (uint32_t b : loop->own_)
            blocks_.Set(b);
        for (const EctTree<EctLoopInfo*>* c = loop->FirstChild(); c; c = c->NextSibling())
            work.push_back(c);
    }
    if (!graph_)
        return;
    for (uint32_t b : blocks_)
        for (uint32_t s : graph_->GetSuccessorSet(graph_->GetBlock(b)))
            if (!blocks_.Contains(s)) {
                exiting_.Set(b);
                break;
            }
}

// The state of one loop's walk: the blocks it has reached, by walk number.
struct EctLoopInfoConcrete::Walk {
    std::vector<uint32_t> reached;
    uint32_t serial = 0;
};

EctLoopInfoConcrete* EctLoopInfoConcrete::Top() {
    EctLoopInfoConcrete* t = this;
    while (t->top_)
        t = t->top_;
    for (EctLoopInfoConcrete* l = this; l != t;) {
        EctLoopInfoConcrete* next = l->top_;
        l->top_ = t;
        l = next;
    }
    return t;
}

// The walk goes backwards from the header over the blocks it dominates; a
// block is claimed by the first loop to reach it, and a reached block whose
// loop has no parent yet makes that loop a child. An inner loop A met on the
// way (the outermost one not yet finished inside this loop) is left only
// through its header's predecessors: every other block of A has its
// predecessors inside A. So once A's header has been reached, or the walk
// enters A at a single block and so reaches A's header before anything
// else, A's other blocks add no claim and no adoption, and the walk goes on
// from A's header as the full walk would. A loop entered at several blocks
// before its header is walked block by block.
void EctLoopInfoConcrete::CollectBody(EctFlowGraph& graph, const EctBlockInfo& info, Walk& walk) {
    enum : uint8_t { kFresh, kWalked, kCrossed };
    uint32_t serial = ++walk.serial;
    std::vector<uint32_t>& reached = walk.reached;
    reached[header_->Index()] = serial;
    // The inner loop a block belongs to; none for this loop's own blocks.
    auto innerOf = [&](EctBasicBlock* b) -> EctLoopInfoConcrete* {
        EctLoopInfo* l = b->dominatorSlot->loop;
        if (!l || l == this)
            return nullptr;
        EctLoopInfoConcrete* top = Of(l)->Top();
        if (top->walkSerial_ != serial) {
            top->walkSerial_ = serial;
            top->entered_ = 0;
            top->headerSeen_ = 0;
            top->headerDone_ = 0;
            top->mode_ = kFresh;
        }
        return top;
    };
    std::vector<uint32_t> work;
    auto discover = [&](uint32_t p) {
        EctBasicBlock* d = graph.GetBlock(p);
        if (reached[p] == serial || !info.Dominates(header_, d))
            return;
        EctLoopInfoConcrete* inner = innerOf(d);
        if (inner && inner->mode_ == kCrossed)
            return;
        EctDominatorSlot& slot = *d->dominatorSlot;
        if (!slot.loop) {
            slot.loop = this;
            own_.push_back(p);
        } else if (auto* loop = Of(slot.loop); !loop->Parent() && loop != this) {
            AddChild(loop);
        }
        reached[p] = serial;
        work.push_back(p);
        if (inner) {
            ++inner->entered_;
            if (d == inner->header_)
                inner->headerSeen_ = 1;
        }
    };
    // The header of a crossed loop gives its predecessors outside the loop.
    auto leave = [&](EctLoopInfoConcrete* inner) {
        inner->headerDone_ = 1;
        for (uint32_t p : graph.GetPredecessorSet(inner->header_)) {
            EctBasicBlock* d = graph.GetBlock(p);
            if (d->dominatorSlot && innerOf(d) == inner)
                continue;
            discover(p);
        }
    };
    work.push_back(header_->Index());
    while (!work.empty()) {
        EctBasicBlock* b = graph.GetBlock(work.back());
        work.pop_back();
        EctLoopInfoConcrete* inner = b == header_ ? nullptr : innerOf(b);
        if (inner && inner->mode_ == kFresh) {
            if (inner->headerSeen_) {
                inner->mode_ = kCrossed;
            } else if (inner->entered_ == 1) {
                // The full walk would reach the header, and the block that
                // adopts the loop, before leaving it.
                inner->mode_ = kCrossed;
                if (!inner->Parent())
                    AddChild(inner);
                leave(inner);
                continue;
            } else {
                inner->mode_ = kWalked;
            }
        }
        if (inner && inner->mode_ == kCrossed) {
            if (b == inner->header_ && !inner->headerDone_)
                leave(inner);
            continue;
        }
        for (uint32_t p : graph.GetPredecessorSet(b))
            discover(p);
    }
}

EctLoopInfoConcrete* EctLoopInfoConcrete::BuildTree(EctFlowGraph& graph,
                                                     const EctBlockInfo& info) {
    uint32_t count = graph.GetBlockCount();
    Walk walk;
    walk.reached.assign(count, 0);
    if (EctDominatorTree* root = info.TreeRoot()) {
        // Headers in post-order of the dominator tree, so inner loops come
        // first; one loop per back edge.
        for (EctDominatorTree* t = root->PostorderFirst(); t; t = t->PostorderNext()) {
            EctBasicBlock* header = t->Value();
            for (uint32_t p : graph.GetPredecessorSet(header)) {
                EctBasicBlock* source = graph.GetBlock(p);
                if (!info.Dominates(header, source))
                    continue;
                EctLoopInfo* earlier = header->dominatorSlot->loop;
                auto* loop = new EctLoopInfoConcrete(header, count);
                loop->isLoop_ = 1;
                loop->graph_ = &graph;
                // A further loop of the header has the earlier one's blocks,
                // all of them claimed by it or by loops inside it: the
                // earlier loop becomes its one child.
                if (earlier && Of(earlier)->header_ == header) {
                    if (!Of(earlier)->Parent())
                        loop->AddChild(Of(earlier));
                } else {
                    loop->CollectBody(graph, info, walk);
                }
                for (EctTree<EctLoopInfo*>* c = loop->FirstChild(); c; c = c->NextSibling())
                    Of(c->Value())->top_ = loop;
            }
        }
    }
    EctBasicBlock* entry = graph.EntryBlock();
    // The root keeps a loop of the entry block in the entry's loop pointer,
    // so that it adopts it below.
    EctLoopInfo* entryLoop = entry->dominatorSlot ? entry->dominatorSlot->loop : nullptr;
    auto* root = new EctLoopInfoConcrete(entry, count);
    root->graph_ = &graph;
    root->materialized_ = true;
    if (entry->dominatorSlot)
        entry->dominatorSlot->loop = entryLoop;
    root->blocks_.ClearAll(count);
    root->exiting_.ClearAll(count);
    for (EctBasicBlock* b = graph.FirstInLayout(); b; b = b->nextInLayout) {
        if (!b->dominatorSlot)
            continue;
        EctDominatorSlot& slot = *b->dominatorSlot;
        if (!slot.loop)
            slot.loop = root;
        else if (auto* loop = Of(slot.loop); loop != root && !loop->Parent())
            root->AddChild(loop);
        root->blocks_.Set(b->Index());
    }
    EctBasicBlock* exit = graph.ExitBlock();
    if (exit && root->blocks_.Contains(exit->Index()))
        root->exiting_.Set(exit->Index());
    return root;
}
