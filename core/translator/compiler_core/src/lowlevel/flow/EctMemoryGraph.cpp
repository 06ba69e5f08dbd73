/*
 * Keeps, for one memory space, a list of memory nodes per basic block and tracks which cells a
 * pass over the code changes. A pass runs BeginPass, then BeginInstruction and EndInstruction
 * around each evaluated instruction in block order, EndBlock for each block, and EndPass.
 * EndInstruction and EndBlock fold node effects into a scan that becomes the block's summary;
 * EndPass carries changed cells along the flow graph, queues nodes that read them and marks stores
 * as kept. Summaries are also indexed by cell, so that SummaryDefiners can name the blocks that
 * may write one.
 */
#include "lowlevel/flow/EctMemoryGraph.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctDeadCode.h"
#include "lowlevel/flow/EctEvaluator.h"
#include "lowlevel/flow/EctRules.h"
#include "util/GeCheck.h"

// While the instruction is being evaluated, what it defined before still counts, so a question
// asked halfway does not miss a cell it has yet to define again.
EctBitSet EctMemoryNode::DefinesInclPrevious() const {
    if (!saved)
        return defines;
    return defines.Union(saved->defines);
}

// --- Blocks ------------------------------------------------------------------------------------

EctMemoryBlock::~EctMemoryBlock() {
    for (EctMemoryNode* n = first; n;) {
        EctMemoryNode* next = n->next;
        // The instruction may outlive the node, so its slot must not keep a pointer to freed
        // memory.
        if (space < n->instruction->memoryNodes.size())
            n->instruction->memoryNodes[space] = nullptr;
        delete n;
        n = next;
    }
}

void EctMemoryBlock::Insert(EctMemoryNode* node) {
    // Nodes mostly come in order: the place is searched from the end.
    EctMemoryNode* after = last;
    while (after && !after->Before(node))
        after = after->previous;
    EctMemoryNode* at = after ? after->next : first;
    node->next = at;
    node->previous = at ? at->previous : last;
    if (node->previous)
        node->previous->next = node;
    else
        first = node;
    if (at)
        at->previous = node;
    else
        last = node;
}

void EctMemoryBlock::Unlink(EctMemoryNode* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        last = node->previous;
    node->next = node->previous = nullptr;
}

// --- Graph -------------------------------------------------------------------------------------

EctMemoryGraph::EctMemoryGraph(EctFlowGraph* graph, EctMemoryCellTable* cells, EctBlockInfo* info,
                               EctEvaluator* evaluator, EctDeadCode* deadCode, uint32_t space,
                               uint32_t maxSpace)
    : graph_(graph), info_(info), evaluator_(evaluator), deadCode_(deadCode), cells_(cells),
      blocks_(graph->GetBlockCount(), nullptr), space_(space), maxSpace_(maxSpace) {}

EctMemoryGraph::~EctMemoryGraph() {
    for (EctMemoryBlock* block : blocks_)
        if (block)
            DeleteBlock(block);
}

void EctMemoryGraph::DeleteBlock(EctMemoryBlock* block) {
    // An empty summary takes the block out of the indexes by cell, flag and base. This has to come
    // while blocks_ still holds the block, because SetSummary touches the indexes only for the
    // block registered there.
    SetSummary(block, EctMemorySummary());
    // touched_ holds bare pointers, so each node leaves it before the block deletes them.
    for (EctMemoryNode* n = block->first; n; n = n->next)
        Untouch(n);
    EctBlockChains* chains = block->basicBlock->chains.get();
    if (chains && space_ < chains->memoryBlocks.size() && chains->memoryBlocks[space_] == block)
        chains->memoryBlocks[space_] = nullptr;
    uint32_t index = block->basicBlock->Index();
    if (index < blocks_.size() && blocks_[index] == block)
        blocks_[index] = nullptr;
    delete block;
}

EctMemoryBlock* EctMemoryGraph::FindBlock(const EctBasicBlock* block) const {
    EctBlockChains* chains = block ? block->chains.get() : nullptr;
    return chains && space_ < chains->memoryBlocks.size() ? chains->memoryBlocks[space_] : nullptr;
}

EctMemoryBlock* EctMemoryGraph::GetBlock(EctBasicBlock* block) {
    EctBlockChains* chains = block->chains.get();
    if (!chains) {
        GeCheck(false, "EctMemoryGraph::GetBlock - block without chains");
        return nullptr;
    }
    if (chains->memoryBlocks.size() < maxSpace_ + 1)
        chains->memoryBlocks.resize(maxSpace_ + 1, nullptr);
    EctMemoryBlock*& slot = chains->memoryBlocks[space_];
    if (!slot) {
        slot = new EctMemoryBlock(block, space_);
        uint32_t index = block->Index();
        if (blocks_.size() <= index)
            blocks_.resize(index + 1, nullptr);
        // Another memory block still registered under this index gives up its index entries, or
        // the new block would be named as a writer of the old one's cells.
        if (blocks_[index])
            IndexSummary(index, blocks_[index]->summary, false);
        blocks_[index] = slot;
    }
    return slot;
}

// Creates the node, and its block, on first need. Each call also counts as a change to the node,
// so a lookup that must leave the notes alone goes through FindNode.
EctMemoryNode* EctMemoryGraph::GetNode(EctDataFlowRecord* instruction) {
    EctMemoryBlock* block = GetBlock(instruction->node->block);
    if (!block)
        return nullptr;
    if (instruction->memoryNodes.size() < maxSpace_ + 1)
        instruction->memoryNodes.resize(maxSpace_ + 1, nullptr);
    EctMemoryNode*& slot = instruction->memoryNodes[space_];
    if (!slot) {
        slot = new EctMemoryNode(instruction, block);
        block->Insert(slot);
        block->saved = EctMemoryEffects();
        slot->saved = &block->saved;
        if (carry_.node && carry_.node == instruction->node) {
            slot->unsearchedBytes = std::move(carry_.bytes);
            carry_ = Carry();
        }
    }
    // Every change of a node's effects or stored cells comes through here.
    Touch(block, slot);
    // touchedSlot is the place in touched_ plus one, so 0 means not listed and a node is entered
    // once.
    if (!slot->touchedSlot) {
        touched_.push_back(slot);
        slot->touchedSlot = static_cast<uint32_t>(touched_.size());
    }
    changedBlocks_.Set(block->basicBlock->Index());
    reportBlocks_.Set(block->basicBlock->Index());
    return slot;
}

void EctMemoryGraph::Touch(EctMemoryBlock* block, const EctMemoryNode* node) {
    // The mark's summary covers the nodes before it: a node at or before
    // the mark (other than the mark itself) that changes, comes or goes
    // makes it wrong.
    if (block->mark && block->mark != node && !block->mark->Before(node))
        block->mark = nullptr;
}

// Fills the gap with the last entry instead of shifting: with three entries, removing slot 1 moves
// the third to index 0 and gives it slot 1. The node's own slot is zeroed last because the node
// may itself be the last entry.
void EctMemoryGraph::Untouch(EctMemoryNode* node) {
    if (!node->touchedSlot)
        return;
    EctMemoryNode* moved = touched_.back();
    touched_[node->touchedSlot - 1] = moved;
    moved->touchedSlot = node->touchedSlot;
    touched_.pop_back();
    node->touchedSlot = 0;
}

// Replaces the block's flow set rather than adding to it. Noting the index in flowBlocks_ is what
// lets ClearFlowSets find the set again.
void EctMemoryGraph::Update(EctMemoryBlock* block, const EctBitSet& changed) {
    uint32_t index = block->basicBlock->Index();
    if (!flowSetsLive_)
        return;
    if (flowSets_.size() <= index)
        flowSets_.resize(index + 1);
    flowSets_[index] = changed;
    flowBlocks_.Set(index);
}

void EctMemoryGraph::UseAliasedMemory(EctDataFlowRecord* instruction) {
    GetNode(instruction);
}

void EctMemoryGraph::FlushMemory(EctDataFlowRecord* instruction) {
    if (EctMemoryNode* node = GetNode(instruction))
        node->flushes = true;
}

void EctMemoryGraph::DefAliasedMemory(EctDataFlowRecord* instruction) {
    if (EctMemoryNode* node = GetNode(instruction))
        node->definesAliased = true;
}

void EctMemoryGraph::ClearFlowSets() {
    for (uint32_t index : flowBlocks_)
        if (index < flowSets_.size())
            flowSets_[index].Clear();
    flowBlocks_.Clear();
}

void EctMemoryGraph::DropFlowSets() {
    ClearFlowSets();
    flowSetsLive_ = false;
}

void EctMemoryGraph::MakeFlowSets() {
    ClearFlowSets();
    if (flowSets_.size() < graph_->GetBlockCount())
        flowSets_.resize(graph_->GetBlockCount());
    flowSetsLive_ = true;
    // A mark is reused only in a pass later than its own, so the count has to move on together
    // with the clearing of the changed cells below.
    ++pass_;
    // Only a node that came through GetNode since the last clearing can
    // hold changed cells.
    for (EctMemoryNode* n : touched_) {
        n->changed.Clear();
        n->touchedSlot = 0;
    }
    touched_.clear();
    changedBlocks_.Clear();
}

// Each entry is a block's place in the forward order plus one, with 0 for a block outside it: the
// third block has 3 and sits at forwardOrder_[2]. Both are rebuilt only when the order's version
// or the block count differs.
const std::vector<uint32_t>& EctMemoryGraph::ForwardBlocks() {
    if (forwardVersion_ != graph_->ForwardOrderVersion() ||
        forwardBlocks_.size() != graph_->GetBlockCount()) {
        forwardVersion_ = graph_->ForwardOrderVersion();
        forwardBlocks_.assign(graph_->GetBlockCount(), 0);
        forwardOrder_.clear();
        for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward)
            if (b->Index() < forwardBlocks_.size() && !forwardBlocks_[b->Index()]) {
                forwardOrder_.push_back(b);
                forwardBlocks_[b->Index()] = static_cast<uint32_t>(forwardOrder_.size());
            }
    }
    return forwardBlocks_;
}

void EctMemoryGraph::BeginPass() {
    MakeFlowSets();
}

// Moves the node's effects aside and empties it, so that evaluation enters them afresh and
// EndInstruction can tell which cells are no longer defined. Without a node there is nothing to
// save; GetNode makes one if evaluation records an effect.
void EctMemoryGraph::BeginInstruction(EctDataFlowRecord* instruction) {
    EctMemoryNode* node = FindNode(instruction);
    if (!node)
        return;
    EctMemoryBlock* block = node->block;
    Touch(block, node);
    // The block's saved effects are also those of its nodes not evaluated
    // since they were made.
    reportBlocks_.Set(block->basicBlock->Index());
    block->saved.defines = node->defines;
    block->saved.flushes = node->flushes;
    block->saved.overlapping = node->overlapping;
    block->saved.definesAliased = node->definesAliased;
    node->saved = &block->saved;
    node->uses.Clear();
    node->defines.Clear();
    node->changed.Clear();
    node->flushes = node->overlapping = node->definesAliased = false;
}

bool EctMemoryGraph::Fold(EctMemorySummary& s, const EctMemoryNode* node) {
    s.defines.UnionWith(node->defines);
    if (node->overlapping)
        s.overlappingDefines.UnionWith(node->defines);
    // The uses are tested before the node's own defines take cells out, since it reads what was
    // there before it. With changed {5, 6}, a node using 5, defining 6 and changing 7 is hit and
    // leaves {5, 7}.
    bool hit = !node->uses.Disjoint(s.changed);
    s.changed.Subtract(node->defines);
    s.changed.UnionWith(node->changed);
    s.flushes = s.flushes || node->flushes;
    s.overlapping = s.overlapping || node->overlapping;
    s.definesAliased = s.definesAliased || node->definesAliased;
    return hit;
}

// Folds the nodes from the cursor up to, but not including, the target; a null target runs to the
// end of the block. With markStale, each node that reads a changed cell is marked for Requeue.
void EctMemoryGraph::Advance(EctMemoryScan& scan, EctMemoryBlock*, EctMemoryNode* target,
                             bool markStale) {
    EctMemoryNode* p = scan.cursor;
    if (scan.folded && p)
        p = p->next;
    if (p && target && !p->Before(target) && p != target)
        return;
    while (p && p != target) {
        bool hit = Fold(scan, p);
        if (hit && markStale) {
            p->stale = true;
            staleBlocks_.Set(p->block->basicBlock->Index());
        }
        p = p->next;
    }
    scan.cursor = p;
    scan.folded = false;
}

void EctMemoryGraph::EndInstruction(EctDataFlowRecord* instruction) {
    EctMemoryNode* node = FindNode(instruction);
    if (!node)
        return;
    // Stored entries for cells the instruction no longer defines would otherwise outlive the
    // define.
    if (node->saved)
        for (uint32_t c : node->saved->defines.Difference(node->defines))
            node->stored.erase(c);
    node->saved = nullptr;
    node->stale = false;
    EctMemoryBlock* block = node->block;
    bool fresh = !block->scan;
    if (fresh) {
        block->scan = std::make_unique<EctMemoryScan>();
        block->scan->cursor = block->first;
        // Since the mark's pass every node before it had its changed cells
        // cleared and none changed, so a walk from the first node would fold
        // what the mark holds and hit nothing on the way.
        EctMemoryNode* mark = block->mark;
        if (mark && block->markPass < pass_ && (mark == node || mark->Before(node))) {
            static_cast<EctMemorySummary&>(*block->scan) = block->markSummary;
            block->scan->cursor = mark;
        }
    }
    EctMemoryScan& scan = *block->scan;
    // Within a block, instructions must end in forward order, as a scan cannot take folded nodes
    // back. A node before the cursor, or the cursor node a second time, leaves the scan untouched.
    if (scan.cursor && scan.cursor != node && node->Before(scan.cursor)) {
        GeCheck(false, "Illegal evaluation order");
        return;
    }
    if (scan.cursor == node && scan.folded) {
        GeCheck(false, "Illegal evaluation order");
        return;
    }
    Advance(scan, block, node, true);
    if (fresh) {
        block->mark = node;
        // Taken before the node itself is folded, so the summary covers just the nodes before the
        // mark. Its changed cells are dropped because the next MakeFlowSets clears them in the
        // nodes as well.
        block->markSummary = scan;
        block->markSummary.changed.Clear();
        block->markPass = pass_;
    }
    Fold(scan, node);
    scan.changed.UnionWith(node->changed);
    scan.cursor = node;
    scan.folded = true;
}

// A flush answers with every known cell at once. Otherwise only the cells written through
// overlapping addresses are expanded: with defines {1, 2} and overlappingDefines {2}, the base of
// cell 1 adds nothing unless it is also that of cell 2.
EctBitSet EctMemoryGraph::EffectiveDefines(const EctMemorySummary& s) {
    if (s.flushes)
        return cells_->KnownCells();
    EctBitSet result(s.defines);
    if (s.definesAliased)
        result.UnionWith(cells_->AliasedCells());
    if (s.overlapping) {
        EctBitSet expanded;
        cells_->Expand(s.overlappingDefines, expanded);
        result.UnionWith(expanded);
    }
    return result;
}

// The cached set depends on the known and aliased cells as well as on the summary, hence the
// version check. The reference is into the block, so a caller that goes on to change the summary
// takes a copy.
const EctBitSet& EctMemoryGraph::SummaryDefines(EctMemoryBlock* block) {
    if (!block->effectiveValid || block->effectiveVersion != cells_->Version()) {
        block->effective = EffectiveDefines(block->summary);
        block->effectiveValid = true;
        block->effectiveVersion = cells_->Version();
    }
    return block->effective;
}

void EctMemoryGraph::IndexSummary(uint32_t index, const EctMemorySummary& summary, bool add) {
    // A load asks for its dominators among the definers.
    if (add && info_ &&
        (!summary.defines.IsEmpty() || summary.flushes || summary.definesAliased ||
         (summary.overlapping && !summary.overlappingDefines.IsEmpty())))
        info_->NoteCandidate(index);
    auto put = [&](EctBitSet& set) {
        if (add)
            set.Set(index);
        else
            set.Reset(index);
    };
    for (uint32_t c : summary.defines) {
        if (definers_.size() <= c)
            definers_.resize(c + 1);
        put(definers_[c]);
    }
    if (summary.flushes)
        put(flushing_);
    if (summary.definesAliased)
        put(aliasing_);
    if (summary.overlapping)
        for (uint32_t c : summary.overlappingDefines) {
            const EctMemoryCell* cell = cells_->Addresses().Cell(c);
            if (!cell || !cell->base)
                continue;
            uint32_t base = cell->base->number;
            if (overlappingStores_.size() <= base)
                overlappingStores_.resize(base + 1);
            put(overlappingStores_[base]);
            // Taking a block out leaves its base in storingBases_; SummaryDefiners passes over
            // bases whose set has become empty.
            storingBases_.Set(base);
        }
}

void EctMemoryGraph::ReindexSummary(uint32_t index, const EctMemorySummary& old,
                                    const EctMemorySummary& summary) {
    // A block's summary is set again at the end of each pass over it, mostly
    // as it was: only the cells and flags that differ are entered or taken
    // out, where taking out and entering all of them made each pass over a
    // block that writes thousands of cells as long as its list of cells.
    if (info_ && (!summary.defines.IsEmpty() || summary.flushes || summary.definesAliased ||
                  (summary.overlapping && !summary.overlappingDefines.IsEmpty())))
        info_->NoteCandidate(index);
    if (!old.defines.Equals(summary.defines)) {
        // Going from {1, 2, 3} to {2, 3, 4} takes out 1 and enters 4. The cells taken out need no
        // size check as long as the old summary was itself entered before; new ones may lie past
        // the end.
        for (uint32_t c : old.defines.Difference(summary.defines))
            definers_[c].Reset(index);
        for (uint32_t c : summary.defines.Difference(old.defines)) {
            if (definers_.size() <= c)
                definers_.resize(c + 1);
            definers_[c].Set(index);
        }
    }
    if (old.flushes != summary.flushes) {
        if (summary.flushes)
            flushing_.Set(index);
        else
            flushing_.Reset(index);
    }
    if (old.definesAliased != summary.definesAliased) {
        if (summary.definesAliased)
            aliasing_.Set(index);
        else
            aliasing_.Reset(index);
    }
    if ((old.overlapping || summary.overlapping) &&
        (old.overlapping != summary.overlapping ||
         !old.overlappingDefines.Equals(summary.overlappingDefines))) {
        // Overlapping stores are indexed by base, and several cells can share one, so they are
        // taken out whole and entered again. Going from {1, 2} to {2} on one base, taking out only
        // cell 1 would lose the block although cell 2 still needs it.
        EctMemorySummary oldStores;
        oldStores.overlapping = old.overlapping;
        oldStores.overlappingDefines = old.overlappingDefines;
        EctMemorySummary stores;
        stores.overlapping = summary.overlapping;
        stores.overlappingDefines = summary.overlappingDefines;
        IndexSummary(index, oldStores, false);
        IndexSummary(index, stores, true);
    }
}

void EctMemoryGraph::SetSummary(EctMemoryBlock* block, const EctMemorySummary& summary) {
    uint32_t index = block->basicBlock->Index();
    if (BlockAt(index) == block)
        ReindexSummary(index, block->summary, summary);
    block->summary = summary;
    block->effectiveValid = false;
}

EctBitSet EctMemoryGraph::SummaryDefiners(uint32_t cell) {
    EctBitSet result;
    SummaryDefiners(cell, result);
    return result;
}

// Gathers whole blocks whose summaries may write the cell, from four sources: direct defines,
// flushes, aliased writes and overlapping stores. The result is overwritten, not added to.
void EctMemoryGraph::SummaryDefiners(uint32_t cell, EctBitSet& result) {
    if (cell < definers_.size())
        result = definers_[cell];
    else
        result.Clear();
    if (cells_->KnownCells().Contains(cell))
        result.UnionWith(flushing_);
    if (cells_->AliasedCells().Contains(cell))
        result.UnionWith(aliasing_);
    // A store through an overlapping address also defines the cells the
    // expansion of its cells gives; those depend only on the base of each
    // cell, so the blocks are asked base by base, not one by one (thousands
    // of blocks storing to frame slots, asked on every load, made the loads
    // quadratic).
    const std::vector<EctMemoryBase*>& bases = cells_->Addresses().Bases();
    for (uint32_t base : storingBases_)
        if (!overlappingStores_[base].IsEmpty() && cells_->Expands(*bases[base], cell))
            result.UnionWith(overlappingStores_[base]);
}

// The overlapping flag holds for the node as a whole, so all its defines are expanded, including
// those from before the current evaluation.
EctBitSet EctMemoryGraph::EffectiveDefines(const EctMemoryNode* node) {
    if (node->FlushesEver())
        return cells_->KnownCells();
    EctBitSet defines = node->DefinesInclPrevious();
    EctBitSet result(defines);
    if (node->DefinesAliasedEver())
        result.UnionWith(cells_->AliasedCells());
    if (node->OverlappingEver()) {
        EctBitSet expanded;
        cells_->Expand(defines, expanded);
        result.UnionWith(expanded);
    }
    return result;
}

void EctMemoryGraph::EndBlock(EctBasicBlock* basicBlock) {
    EctMemoryBlock* block = FindBlock(basicBlock);
    if (!block || !block->scan)
        return;
    EctMemoryScan& scan = *block->scan;
    Advance(scan, block, nullptr, true);
    EctBitSet a = SummaryDefines(block);
    EctBitSet b = EffectiveDefines(scan);
    // What remains in a and b are cells the block ceased or began to write. With old {1, 2} and
    // new {2, 3} that is 1 and 3, and both count as changed, because later readers may now see a
    // different writer.
    EctBitSet c = a.Intersection(b);
    a.Subtract(c);
    b.Subtract(c);
    SetSummary(block, scan);
    EctBitSet d = scan.changed.Union(a).Union(b);
    Update(block, d);
    block->scan.reset();
}

void EctMemoryGraph::Propagate() {
    if (!flowSetsLive_)
        return;
    std::vector<EctBitSet>& sets = flowSets_;
    if (sets.size() < graph_->GetBlockCount())
        sets.resize(graph_->GetBlockCount());
    const std::vector<uint32_t>& forward = ForwardBlocks();
    const std::vector<EctBasicBlock*>& order = ForwardOrder();
    // The sets only grow, so the fixed point does not depend on the order
    // of the visits: a block is visited only when a predecessor's set is not
    // empty or grew, rather than every block in every sweep. Waiting blocks
    // are taken in the forward order, going round again while any wait, so
    // that a block sees what its predecessors got in the same sweep; taken
    // first come, first served, a chain of thousands of blocks passed each
    // new cell down the chain on its own.
    EctBitSet waiting;
    auto queueSuccessors = [&](uint32_t index) {
        for (uint32_t s : graph_->GetSuccessorSet(graph_->GetBlock(index)))
            if (s < forward.size() && forward[s])
                waiting.Set(forward[s] - 1);
    };
    std::vector<uint32_t> seeds;
    for (uint32_t index : flowBlocks_)
        seeds.push_back(index);
    for (uint32_t index : seeds)
        if (index < graph_->GetBlockCount() && !sets[index].IsEmpty())
            queueSuccessors(index);
    for (uint32_t from = 0;;) {
        uint32_t place = waiting.FindNext(from);
        // Nothing waits at or after from. If the search began at 0 the work is done; otherwise it
        // goes round once more, so a back edge that queued place 2 while from was 6 is still
        // served.
        if (place >= waiting.WordCount() * 32) {
            if (from == 0)
                break;
            from = 0;
            continue;
        }
        waiting.Reset(place);
        from = place + 1;
        EctBasicBlock* b = order[place];
        EctBitSet r;
        for (uint32_t p : graph_->GetPredecessorSet(b))
            if (p < sets.size())
                r.UnionWith(sets[p]);
        if (r.IsEmpty())
            continue;
        // Cells the block's summary defines stop here; those it may write only through a flush,
        // aliasing or expansion pass on to its successors.
        if (EctMemoryBlock* block = BlockAt(b->Index()))
            r.Subtract(block->summary.defines);
        if (!sets[b->Index()].UnionWith(r))
            continue;
        flowBlocks_.Set(b->Index());
        queueSuccessors(b->Index());
    }
}

// Only blocks that a changed cell reaches, that changed a cell, or that hold
// a stale node can queue a node.
void EctMemoryGraph::Requeue() {
    if (!flowSetsLive_ || !evaluator_)
        return;
    std::vector<EctBitSet>& sets = flowSets_;
    EctBitSet visit(staleBlocks_);
    visit.UnionWith(changedBlocks_);
    for (uint32_t p : flowBlocks_)
        if (p < sets.size() && p < graph_->GetBlockCount() && !sets[p].IsEmpty())
            for (uint32_t s : graph_->GetSuccessorSet(graph_->GetBlock(p)))
                visit.Set(s);
    // Rebuilt below from the nodes still marked, since a stale mark is lifted only when the node's
    // evaluation ends.
    staleBlocks_.Clear();
    for (uint32_t index : visit) {
        EctMemoryBlock* block = BlockAt(index);
        if (!block)
            continue;
        // Only the changed cells matter here: a node is hit when it reads
        // one that changed before it. While none has, no node is hit.
        EctBitSet changed;
        for (uint32_t p : graph_->GetPredecessorSet(block->basicBlock))
            if (p < sets.size())
                changed.UnionWith(sets[p]);
        bool any = !changed.IsEmpty();
        bool stale = false;
        for (EctMemoryNode* n = block->first; n; n = n->next) {
            bool hit = false;
            if (any) {
                hit = !n->uses.Disjoint(changed);
                changed.Subtract(n->defines);
                changed.UnionWith(n->changed);
            } else if (!n->changed.IsEmpty()) {
                changed.UnionWith(n->changed);
                any = true;
            }
            if (hit || n->stale)
                evaluator_->Enqueue(n->instruction->Position());
            stale = stale || n->stale;
        }
        if (stale)
            staleBlocks_.Set(index);
    }
}

// Asked of every node of the noted blocks at each report: told from the
// flags and sets in place, without building the union of the defines.
bool EctMemoryGraph::IsUnreportedStore(const EctMemoryNode* n) {
    return n->MayWrite() && !n->instruction->Keep();
}

void EctMemoryGraph::ReportStores() {
    if (!deadCode_)
        return;
    // Only the noted blocks can hold a writer not yet kept; the others were
    // kept by an earlier report.
    const std::vector<uint32_t>& forward = ForwardBlocks();
    EctBitSet pending;
    bool any = false;
    for (uint32_t index : reportBlocks_) {
        EctMemoryBlock* block = BlockAt(index);
        if (!block)
            continue;
        for (EctMemoryNode* n = block->first; n; n = n->next)
            if (IsUnreportedStore(n)) {
                pending.Set(index);
                any = any || (index < forward.size() && forward[index]);
                break;
            }
    }
    if (any) {
        // Kept in reverse forward order.
        std::vector<EctBasicBlock*> order;
        for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward)
            order.push_back(b);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            pending.Reset((*it)->Index());
            EctMemoryBlock* block = BlockAt((*it)->Index());
            if (!block)
                continue;
            for (EctMemoryNode* n = block->first; n; n = n->next) {
                if (!IsUnreportedStore(n))
                    continue;
                n->instruction->SetKeep(true);
                deadCode_->Revive(n->instruction->Position());
            }
        }
    }
    // A block outside the forward order is not reported and stays noted.
    reportBlocks_ = pending;
}

// The order matters: Requeue tests reads against the sets Propagate has completed.
void EctMemoryGraph::EndPass() {
    Propagate();
    Requeue();
    ReportStores();
}

// Takes out the instruction's node and works out what that changes for the rest of the block.
// Returns whether the block is left without nodes, which tells InstructionChanged to delete it.
bool EctMemoryGraph::RemoveNode(EctMemoryBlock* block, EctDataFlowRecord* instruction) {
    EctMemoryNode* node = FindNode(instruction);
    if (!node)
        return block->first == nullptr;
    bool effects = node->HasEffects();
    EctMemoryScan scan;
    scan.cursor = block->first;
    if (effects) {
        Advance(scan, block, node, false);
        // Whatever the node wrote will now come from an earlier writer, so all its cells count as
        // changed for the nodes after it.
        scan.changed.UnionWith(EffectiveDefines(node));
    }
    scan.cursor = node->next;
    scan.folded = false;
    // A node that writes nothing adds nothing to the mark's summary.
    if (effects || !node->changed.IsEmpty())
        Touch(block, node);
    // The mark's summary covers the nodes before it, and these are the same for the next node once
    // this one is gone.
    if (block->mark == node)
        block->mark = node->next;
    block->Unlink(node);
    instruction->memoryNodes[space_] = nullptr;
    Untouch(node);
    // A scan in progress must not be left pointing at the freed node; it goes on with the next
    // one, not yet folded.
    if (block->scan && block->scan->cursor == node) {
        block->scan->cursor = scan.cursor;
        block->scan->folded = false;
    }
    delete node;
    if (effects) {
        Advance(scan, block, nullptr, true);
        const EctMemorySummary& old = block->summary;
        bool differs = !scan.defines.Equals(old.defines) || !scan.changed.Equals(old.changed) ||
                       !scan.overlappingDefines.Equals(old.overlappingDefines) ||
                       scan.flushes != old.flushes || scan.overlapping != old.overlapping ||
                       scan.definesAliased != old.definesAliased;
        if (differs) {
            EctBitSet a = SummaryDefines(block);
            EctBitSet b = EffectiveDefines(scan);
            EctBitSet c = a.Intersection(b);
            a.Subtract(c);
            b.Subtract(c);
            scan.changed.UnionWith(a);
            scan.changed.UnionWith(b);
            SetSummary(block, scan);
        }
        // Runs even when the summary is unchanged: the removed writes still have to reach the
        // successors.
        Update(block, scan.changed);
    }
    return block->first == nullptr;
}

// Runs a small pass of its own when the instruction had memory effects. The flow sets are made
// anew and dropped at the end, so sets gathered earlier do not survive the call. ReportStores is
// not part of it.
void EctMemoryGraph::InstructionChanged(EctDataFlowRecord* instruction) {
    EctBasicBlock* basicBlock = instruction->node->block;
    EctMemoryBlock* block = FindBlock(basicBlock);
    if (!block)
        return;
    EctMemoryNode* node = FindNode(instruction);
    bool effects = node && node->HasEffects();
    if (effects)
        MakeFlowSets();
    // Flow sets are kept by block index, so the changes still reach the successors when the memory
    // block itself is deleted.
    if (RemoveNode(block, instruction))
        DeleteBlock(block);
    if (effects) {
        Propagate();
        Requeue();
        DropFlowSets();
    }
}

// Remembers the load's unsearched bytes for the memory node later made for use. An earlier carry
// is dropped even when this load has none, and the load keeps its own copy.
void EctMemoryGraph::BeginCarry(const EctDataFlowRecord* load, const EctFlowNode* use) {
    carry_ = Carry();
    const EctMemoryNode* node = FindNode(load);
    if (!node || node->unsearchedBytes.empty())
        return;
    carry_.node = use;
    carry_.bytes = node->unsearchedBytes;
}

// If the awaited flow node is replaced before its memory node is made, the carry has to follow, or
// GetNode would not match it.
void EctMemoryGraph::Replaced(const EctFlowNode* old, const EctFlowNode* fresh) {
    if (carry_.node && carry_.node == old)
        carry_.node = fresh;
}

// Queues every memory node in layout order on the evaluator passed in, whether or not a cell it
// reads has changed.
void EctMemoryGraph::RequeueAccesses(EctEvaluator& evaluator) {
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        if (EctMemoryBlock* block = FindBlock(b))
            for (EctMemoryNode* n = block->first; n; n = n->next)
                evaluator.Enqueue(n->instruction->Position());
}
