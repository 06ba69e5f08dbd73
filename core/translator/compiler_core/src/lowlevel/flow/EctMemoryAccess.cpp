// Loads and stores of one memory space: a store splits its value into bytes
// kept at its node; a load finds, byte by byte, the store that reaches it
// and remembers a fresh unknown byte where a store without a known byte or
// a join of paths decides, so that the next evaluation yields the same
// value number.

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctMemoryGraph.h"
#include "lowlevel/flow/EctRules.h"
#include "lowlevel/flow/EctTree.h"

namespace {

using Ref = EctValueNumberRef;

// Noted dominators a load asks before it looks at the candidates.
constexpr uint32_t kDominatorWalk = 32;
// Memory nodes one load searches back through, over all blocks it visits;
// a cell still open after them reads a value of the load's own, so a long
// block costs each load a bounded walk, not the block's length.
constexpr uint32_t kSearchBudget = 512;

Ref Const(int32_t value) {
    return EctValueNumber::MakeConstant(value);
}

// Byte i of a value, as an 8-bit value number.
Ref ByteOf(const Ref& value, uint32_t i) {
    return value.Lsr(Const(static_cast<int32_t>(8 * i))).And(Const(255)).Narrow(8);
}

// The map's value of the cell; absent, the default (or a fresh byte) masked
// to 8 bits goes in first.
Ref GetOrInsert(EctByteMap& map, uint32_t cell, const Ref& fallback) {
    auto found = map.find(cell);
    if (found != map.end())
        return found->second;
    Ref value = fallback ? fallback : Ref::MakeUnknown(8);
    value = value.And(Const(255));
    map.emplace(cell, value);
    return value;
}

} // namespace

EctMemorySpaceState::EctMemorySpaceState(EctTracker::Impl* tracker, EctBlockInfo* info,
                                         uint32_t space, uint32_t maxSpace)
    : flow_(tracker->Graph()), rules_(tracker->Rules()),
      cells_(std::make_unique<EctMemoryCellTable>(tracker->Rules())), space_(space),
      maxSpace_(maxSpace), littleEndian_(tracker->Rules()->IsLittleEndian()) {
    graph_ = std::make_unique<EctMemoryGraph>(flow_, cells_.get(), info, tracker->Evaluator(),
                                              tracker->DeadCode(), space, maxSpace);
}

EctMemorySpaceState::~EctMemorySpaceState() {
    graph_.reset();
    cells_.reset();
}

void EctMemorySpaceState::Defaults(const std::vector<uint32_t>& cells, Values& values) const {
    Ref unknown = Ref::MakeUnknown(static_cast<int32_t>(cells.size() * 8));
    for (uint32_t i = 0; i < cells.size(); ++i)
        values[CellOfByte(cells, i)] = ByteOf(unknown, i);
}

Ref EctMemorySpaceState::Assemble(const std::vector<uint32_t>& cells, const Values& values) const {
    int32_t width = static_cast<int32_t>(cells.size() * 8);
    Ref result = Const(0);
    for (uint32_t i = 0; i < cells.size(); ++i) {
        auto found = values.find(CellOfByte(cells, i));
        Ref byte = found != values.end() ? found->second : Ref::MakeUnknown(8);
        result = result.Ior(byte.CastTo(width, 8, false).Lsl(Const(static_cast<int32_t>(8 * i))));
    }
    return result;
}

void EctMemorySpaceState::StoreInd(EctDataFlowRecord* instruction, const Ref& value,
                                   const Ref& address, uint32_t size) {
    touched = true;
    EctMemoryNode* node = graph_->GetNode(instruction);
    if (!node || size == 0)
        return;
    EctBitSet access;
    std::vector<uint32_t> cells;
    bool overlapping = cells_->ResolveAccess(address, size, access, cells);
    node->defines.UnionWith(access);
    node->overlapping = overlapping;
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t c = CellOfByte(cells, i);
        Ref byte = ByteOf(value, i);
        auto found = node->stored.find(c);
        if (found == node->stored.end() || found->second.Get() != byte.Get())
            node->changed.Set(c);
        node->stored[c] = byte;
    }
}

EctMemoryNode* EctMemorySpaceState::BeginLoad(EctDataFlowRecord* instruction, const Ref& address,
                                              uint32_t size, EctBitSet& access,
                                              std::vector<uint32_t>& cells) {
    touched = true;
    EctMemoryNode* node = graph_->GetNode(instruction);
    if (!node || size == 0)
        return nullptr;
    cells_->ResolveAccess(address, size, access, cells);
    node->uses.UnionWith(access);
    return node;
}

Ref EctMemorySpaceState::LoadInd(EctDataFlowRecord* instruction, const Ref& address,
                                 uint32_t size) {
    EctBitSet access;
    std::vector<uint32_t> cells;
    EctMemoryNode* node = BeginLoad(instruction, address, size, access, cells);
    if (!node)
        return Ref::MakeUnknown(static_cast<int32_t>(size * 8));
    Values values;
    Defaults(cells, values);
    FindReaching(node, node->block, values, access, false);
    return Assemble(cells, values);
}

Ref EctMemorySpaceState::LoadIndVolatile(EctDataFlowRecord* instruction, const Ref& address,
                                         uint32_t size) {
    EctBitSet access;
    std::vector<uint32_t> cells;
    EctMemoryNode* node = BeginLoad(instruction, address, size, access, cells);
    if (!node)
        return Ref::MakeUnknown(static_cast<int32_t>(size * 8));
    Ref unknown = Ref::MakeUnknown(static_cast<int32_t>(size * 8));
    Values values;
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t c = CellOfByte(cells, i);
        values[c] = GetOrInsert(node->volatileBytes, c, ByteOf(unknown, i));
    }
    return Assemble(cells, values);
}

Ref EctMemorySpaceState::LoadIndInput(EctDataFlowRecord* instruction, const Ref& address,
                                      uint32_t size) {
    Ref fresh = Ref::MakeUnknown(static_cast<int32_t>(size * 8));
    EctMemoryBlock* block = graph_->FindBlock(instruction->node->block);
    if (!block || size == 0)
        return fresh;
    // The value the load would read at the instruction's place: with a node
    // of its own the whole block is searched from its end; otherwise from
    // the first node at or after it, else the nearest one before it.
    EctMemoryNode* start = nullptr;
    bool own = graph_->FindNode(instruction) != nullptr;
    if (!own) {
        for (EctMemoryNode* n = block->first; n; n = n->next)
            if (n->instruction->node->order >= instruction->node->order) {
                start = n;
                break;
            }
        if (!start)
            for (EctMemoryNode* n = block->last; n; n = n->previous)
                if (n->instruction->node->order < instruction->node->order) {
                    start = n;
                    break;
                }
        if (!start)
            return fresh;
    }
    EctBitSet access;
    std::vector<uint32_t> cells;
    cells_->ResolveAccess(address, size, access, cells);
    Values values;
    Defaults(cells, values);
    FindReaching(start, block, values, access, true);
    return Assemble(cells, values);
}

bool EctMemorySpaceState::MayDefine(const EctMemoryNode* node, uint32_t cell,
                                    const EctBitSet& defines, const EctBitSet* expanded) const {
    if (defines.Contains(cell) || node->FlushesEver())
        return true;
    if (node->OverlappingEver() && expanded && expanded->Contains(cell))
        return true;
    return node->DefinesAliasedEver() && cells_->AliasedCells().Contains(cell);
}

bool EctMemorySpaceState::SearchBlock(EctMemoryBlock* block, EctMemoryNode* start,
                                      Values& values, EctBitSet& pending, bool currentOnly,
                                      bool skipStart, uint32_t& budget) {
    if (pending.IsEmpty())
        return true;
    EctMemoryNode* n = start;
    bool first = true;
    for (;;) {
        if (budget == 0)
            return false;
        --budget;
        // A node that writes only cells outside the pending ones is passed
        // without building its sets: a long block stays cheap to search.
        bool passes = n && !n->FlushesEver() && !n->OverlappingEver() &&
                      !n->DefinesAliasedEver() && pending.Disjoint(n->defines) &&
                      (!n->saved || pending.Disjoint(n->saved->defines));
        if (!(first && skipStart) && !passes && n && n->MayWrite()) {
            bool current = first && currentOnly;
            EctBitSet previous;
            if (!current && n->saved)
                previous = n->DefinesInclPrevious();
            const EctBitSet& defines = current || !n->saved ? n->defines : previous;
            EctBitSet expanded;
            bool expand = n->OverlappingEver() && !pending.Difference(defines).IsEmpty();
            if (expand)
                cells_->Expand(defines, expanded);
            for (uint32_t c : EctBitSet(pending))
                if (MayDefine(n, c, defines, expand ? &expanded : nullptr)) {
                    values[c] = GetOrInsert(n->stored, c, values[c]);
                    pending.Reset(c);
                }
        }
        if (n && n == block->first)
            break;
        n = n ? n->previous : block->last;
        first = false;
        if (!n || pending.IsEmpty())
            break;
    }
    return pending.IsEmpty();
}

EctBitSet EctMemorySpaceState::StartBlockDefines(EctMemoryBlock* block) {
    EctBitSet result;
    for (EctMemoryNode* n = block->first; n; n = n->next) {
        if (n->FlushesEver())
            return cells_->KnownCells();
        EctBitSet defines = n->DefinesInclPrevious();
        result.UnionWith(defines);
        if (n->DefinesAliasedEver())
            result.UnionWith(cells_->AliasedCells());
        if (n->OverlappingEver()) {
            EctBitSet expanded;
            cells_->Expand(defines, expanded);
            result.UnionWith(expanded);
        }
    }
    return result;
}

void EctMemorySpaceState::Unsearched(EctMemoryNode* start, bool skipStart, Values& values,
                                     EctBitSet& pending) {
    for (uint32_t c : pending)
        if (start && !skipStart)
            values[c] = GetOrInsert(start->unsearchedBytes, c, values[c]);
    pending.Clear();
}

void EctMemorySpaceState::FindReaching(EctMemoryNode* start, EctMemoryBlock* block,
                                       Values& values, EctBitSet& pending, bool skipStart) {
    uint32_t budget = kSearchBudget;
    if (SearchBlock(block, start, values, pending, true, skipStart, budget))
        return;
    if (budget == 0) {
        Unsearched(start, skipStart, values, pending);
        return;
    }
    EctBlockInfo* info = graph_->Info();
    EctBasicBlock* home = block->basicBlock;
    uint32_t u = home->Index();
    EctBitSet own = StartBlockDefines(block);
    for (uint32_t h : EctBitSet(pending)) {
        // Neither is read after a search of another block, which may ask
        // again.
        EctBitSet& defining = defining_;
        graph_->SummaryDefiners(h, defining);
        if (graph_->BlockAt(u) == block) {
            if (own.Contains(h))
                defining.Set(u);
            else
                defining.Reset(u);
        }
        const EctBitSet& frontier = info->IteratedFrontier(defining);
        bool resolved = false;
        if (frontier.Contains(u)) {
            values[h] = GetOrInsert(block->entryValues, h, values[h]);
            resolved = true;
        } else if (info->TreeNodeOf(home)) {
            // The nearest dominator that defines the cell or merges its
            // values. Every block that may define a cell and every block of
            // a frontier is noted, so only noted dominators are asked, from
            // the deepest up: a deep tree of blocks that write no memory
            // costs a load no walk over it. Past a few noted dominators that
            // do not qualify (a deep nest writing other cells), the deepest
            // among the candidates is taken, so that a load costs no more
            // than the candidates.
            EctBasicBlock* nearest = nullptr;
            EctBasicBlock* a = info->NearestNoted(home);
            for (uint32_t steps = 0; a && steps < kDominatorWalk;
                 a = info->NearestNoted(a), ++steps)
                if (defining.Contains(a->Index()) || frontier.Contains(a->Index())) {
                    nearest = a;
                    break;
                }
            if (!nearest && a)
                for (uint32_t index : defining.Union(frontier)) {
                    EctBasicBlock* candidate = index == u ? nullptr : flow_->GetBlock(index);
                    if (candidate && info->Dominates(candidate, home) &&
                        (!nearest || info->Dominates(nearest, candidate)))
                        nearest = candidate;
                }
            if (nearest) {
                EctBasicBlock* ancestor = nearest;
                uint32_t index = ancestor->Index();
                if (defining.Contains(index)) {
                    EctMemoryBlock* target = graph_->BlockAt(index);
                    EctBitSet one;
                    one.Set(h);
                    if (!SearchBlock(target, target->last, values, one, false, false, budget) &&
                        budget == 0)
                        Unsearched(start, skipStart, values, one);
                    resolved = true;
                } else if (frontier.Contains(index)) {
                    EctMemoryBlock* target = graph_->GetBlock(ancestor);
                    if (target)
                        values[h] = GetOrInsert(target->entryValues, h, values[h]);
                    resolved = true;
                }
            }
        } else {
            // Outside the dominator tree: backwards breadth-first.
            EctBitSet reached, visited;
            reached.Set(u);
            for (bool grew = true; grew && !resolved;) {
                EctBitSet predecessors;
                for (uint32_t b : reached)
                    for (uint32_t p : flow_->GetPredecessorSet(flow_->GetBlock(b)))
                        predecessors.Set(p);
                EctBitSet hit = predecessors.Intersection(defining);
                if (!hit.IsEmpty()) {
                    EctMemoryBlock* target = graph_->BlockAt(*hit.begin());
                    EctBitSet one;
                    one.Set(h);
                    if (!SearchBlock(target, target->last, values, one, false, false, budget) &&
                        budget == 0)
                        Unsearched(start, skipStart, values, one);
                    resolved = true;
                    break;
                }
                hit = predecessors.Intersection(frontier);
                if (!hit.IsEmpty()) {
                    EctMemoryBlock* target = graph_->GetBlock(flow_->GetBlock(*hit.begin()));
                    if (target)
                        values[h] = GetOrInsert(target->entryValues, h, values[h]);
                    resolved = true;
                    break;
                }
                reached = predecessors.Difference(visited);
                grew = visited.UnionWith(predecessors);
            }
        }
        if (resolved)
            pending.Reset(h);
    }
}
