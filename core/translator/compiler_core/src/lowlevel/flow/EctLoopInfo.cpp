#include "lowlevel/flow/EctLoopInfo.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctFlowGraph.h"

#include <vector>

EctLoopInfoConcrete::EctLoopInfoConcrete(EctBasicBlock* header, uint32_t blockCount)
    : EctTree<EctLoopInfo*>(nullptr), header_(header), blocks_(blockCount, false),
      exiting_(blockCount, false) {
    value_ = this;
    blocks_.Set(header->Index());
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

void EctLoopInfoConcrete::CollectBody(EctFlowGraph& graph, const EctBlockInfo& info) {
    std::vector<uint32_t> work{header_->Index()};
    while (!work.empty()) {
        EctBasicBlock* b = graph.GetBlock(work.back());
        work.pop_back();
        for (uint32_t p : graph.GetPredecessorSet(b)) {
            EctBasicBlock* d = graph.GetBlock(p);
            if (blocks_.Contains(p) || !info.Dominates(header_, d))
                continue;
            EctDominatorSlot& slot = *d->dominatorSlot;
            if (!slot.loop)
                slot.loop = this;
            else if (auto* inner = Of(slot.loop); !inner->Parent() && inner != this)
                AddChild(inner);
            blocks_.Set(p);
            work.push_back(p);
        }
    }
    for (uint32_t b : blocks_)
        for (uint32_t s : graph.GetSuccessorSet(graph.GetBlock(b)))
            if (!blocks_.Contains(s)) {
                exiting_.Set(b);
                break;
            }
}

EctLoopInfoConcrete* EctLoopInfoConcrete::BuildTree(EctFlowGraph& graph,
                                                     const EctBlockInfo& info) {
    uint32_t count = graph.GetBlockCount();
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
                loop->CollectBody(graph, info);
                // An earlier loop of this header whose every block but the
                // header belonged to inner loops has no block left to be
                // adopted through: it goes inside this one.
                if (earlier && Of(earlier)->header_ == header && !Of(earlier)->Parent())
                    loop->AddChild(Of(earlier));
            }
        }
    }
    EctBasicBlock* entry = graph.EntryBlock();
    // The root keeps a loop of the entry block in the entry's loop pointer,
    // so that it adopts it below.
    EctLoopInfo* entryLoop = entry->dominatorSlot ? entry->dominatorSlot->loop : nullptr;
    auto* root = new EctLoopInfoConcrete(entry, count);
    if (entry->dominatorSlot)
        entry->dominatorSlot->loop = entryLoop;
    root->blocks_.ClearAll(count);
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
