/*
 * Builds def-use chains with phi nodes for the resources of a flow graph, keeps them in step with
 * edits of single nodes, and answers where a value flows next. The build works in stages that each
 * read what the one before left: definitions, phi placement, out chains, phi inputs, then uses in
 * layout order. An edit first looks up the chains that reach its position, then splices
 * definitions in or out, redoing phi blocks and out chains for the one resource where the change
 * leaves its block. The defining blocks, phi blocks and out chain layout are state shared by both
 * paths, so last definitions and out chains change through the setters here. The flow queries
 * search successor blocks and keep component numbers, marks and known flows from one question to
 * the next.
 */
#include "lowlevel/flow/EctDUChainAnalyzer.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

EctBlockChains* ChainsOf(const EctBasicBlock* block) {
    // A null block and a block without chain records both answer null, so callers test one pointer
    // for either case.
    return block ? block->chains.get() : nullptr;
}

EctDUChain* LastDefinitionOf(const EctBasicBlock* block, uint32_t resource) {
    EctBlockChains* chains = ChainsOf(block);
    return chains ? chains->LastDefinition(resource) : nullptr;
}

EctDUChain* OutChainOf(const EctBasicBlock* block, uint32_t resource) {
    EctBlockChains* chains = ChainsOf(block);
    return chains ? chains->OutChain(resource) : nullptr;
}

bool UsesResource(const EctFlowNode* n, uint32_t resource) {
    return n->record && n->record->used.Contains(resource);
}

bool DefinesResource(const EctFlowNode* n, uint32_t resource) {
    return n->record && n->record->defined.Contains(resource);
}

const EctBasicBlock* BlockOfChain(const EctDUChain* chain) {
    // The definition must have a node. For a phi this gives the join block, because a phi is
    // defined at the join's first node.
    return chain->Definition().Node()->block;
}

} // namespace

EctDUChainAnalyzer::EctDUChainAnalyzer(EctFlowGraph* graph, EctBlockInfo* info,
                                       EctTracker::Impl* tracker)
    : graph_(graph), info_(info), tracker_(tracker) {}

// The graph must still be alive here: its nodes and blocks are walked to take back everything the
// analyzer hung on them.
EctDUChainAnalyzer::~EctDUChainAnalyzer() {
    for (uint32_t b = 0; b < graph_->GetBlockCount(); ++b) {
        EctBasicBlock* block = graph_->GetBlock(b);
        for (EctFlowNode* n = block->First(); n; n = n->next) {
            EctDataFlowRecord* record = n->record;
            if (!record)
                continue;
            // The tracker deletes the records right after the analyzer.
            record->DropChains();
            // The phi kind is a mark on a label whose record holds phi chains. With the chains
            // dropped, the node has to be a plain label again.
            if (n->kind == EctNodeKind::Phi)
                n->kind = EctNodeKind::Label;
        }
        // Besides the chains this drops the block's pointer to the out chain layout, which is a
        // member of the analyzer and would dangle after it.
        if (EctBlockChains* chains = ChainsOf(block))
            chains->ClearChains();
    }
}

// --- Building ------------------------------------------------------------------------------

void EctDUChainAnalyzer::Build() {
    // Definitions.
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        // May be null: the nodes of such a block still get their definition chains, but the block
        // has no last definition.
        EctBlockChains* chains = ChainsOf(b);
        for (EctFlowNode* n = b->First(); n; n = n->next) {
            EctDataFlowRecord* record = n->record;
            if (!record)
                continue;
            // Making a definition sets its bit, already set: the walk
            // reads the record's own set.
            record->defChains.Reserve(record->defined.Count());
            // Nodes come in code order, so a later definition of a resource overwrites an earlier
            // one and the entry left is the block's last.
            for (uint32_t r : record->defined) {
                EctDUChain* chain = record->CreateDefinition(r);
                if (chains)
                    SetLastDefinition(chains, r, chain);
            }
            resources_.UnionWith(record->defined);
            resources_.UnionWith(record->used);
        }
    }
    // Has to come before the phis: inserting one sets an out chain, which goes through the layout
    // pointer without a test, and reading an out chain without a layout answers null.
    for (uint32_t b = 0; b < graph_->GetBlockCount(); ++b)
        if (EctBlockChains* chains = ChainsOf(graph_->GetBlock(b)))
            chains->SetLayout(&layout_);
    // Phi placement. Resources defined in the same blocks (those a call
    // writes, those defined only on entry) have their phis in the same
    // blocks: the iterated frontier of a run of them is found once.
    {
        EctBitSet lastDefining, lastBlocks;
        bool known = false, lastAny = false;
        const EctBitSet none;
        for (uint32_t r : resources_) {
            // Not to be used after InsertPhis below, which can grow the vector this refers into. A
            // resource that is read but defined in no block gets the empty set.
            const EctBitSet& defining = r < defining_.size() ? defining_[r] : none;
            // Emptiness is compared on its own, as an empty set may be either unsized or sized
            // with no bit set. With resources 3, 4 and 5 all defined in block 0 alone, the
            // frontier is found for 3 and reused for 4 and 5.
            bool same = known && (defining.IsEmpty() ? lastDefining.IsEmpty()
                                                     : defining.Equals(lastDefining));
            if (!same) {
                lastDefining = defining;
                lastAny = PhiBlocks(r, lastBlocks);
                known = true;
            }
            if (lastAny)
                InsertPhis(r, lastBlocks);
        }
    }
    // Room in the rows for the resources defined at a phi or in more than
    // one block: one defined once mostly has one out chain everywhere.
    uint32_t spread = 0;
    // An estimate for reserving room, not a limit: a row also grows when a slot beyond it is
    // written.
    for (uint32_t r : resources_)
        if ((r < defining_.size() && defining_[r].Count() > 1) ||
            (r < phiBlocks_.size() && !phiBlocks_[r].IsEmpty()))
            ++spread;
    for (uint32_t b = 0; b < graph_->GetBlockCount(); ++b)
        if (EctBlockChains* chains = ChainsOf(graph_->GetBlock(b)))
            chains->SizeOutChains(spread);
    TakeFlowOrder(scratchOrder_);
    // Needs all phis in place. A phi is the last definition of a block that defines nothing
    // itself, and two chains meeting in a block without one trip the check in the carry.
    ComputeOutChains(resources_, scratchOrder_);
    // Uses: one walk of the code, each node looking only at the resources
    // it reads and writes. A block learns the chain of a resource that
    // reaches it when it first needs it; every chain still receives its
    // uses in layout order.
    // The inputs of the phis come first. A join of a few blocks takes them
    // predecessor by predecessor: one fetch of a predecessor's chain record
    // serves every resource of the join (a run of labels, each joining the
    // label before it and its own test). Those of many blocks (computed
    // gotos) go resource by resource: they read the same chains of a
    // resource at every join, which a walk by block would fetch from memory
    // at each. Each phi takes its inputs in the order of its predecessors
    // either way.
    // The walk below enters the phis among the uses of their inputs.
    constexpr uint32_t kJoinByBlock = 4;
    // One phi whose inputs are being gathered: they are taken now, and entered into the use lists
    // later by the walk of the code.
    struct NewInputs {
        EctPhiNode* phi;
        uint32_t resource;
        // The phi's input count before gathering; the inputs from this index on are the ones still
        // to be entered as uses.
        uint32_t from;
        // Set when the phi is served predecessor by predecessor, so that the pass by resource
        // leaves it out.
        bool taken;
    };
    // The phis of each block with phi nodes, in layout order; a block's lie
    // from its first entry to the next block's.
    std::vector<NewInputs> newInputs;
    // Indexed by block index, not by layout position.
    std::vector<uint32_t> firstInput(graph_->GetBlockCount() + 1, 0);
    std::vector<EctBasicBlock*> joinOf;
    {
        std::vector<uint32_t> perResource;
        uint32_t left = 0;
        for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
            EctFlowNode* first = b->First();
            // Written before the test for phis, so that a block without any gets an empty range
            // and still ends the range of the block before it.
            firstInput[b->Index()] = static_cast<uint32_t>(newInputs.size());
            if (!first || first->kind != EctNodeKind::Phi || !first->record)
                continue;
            const EctEdgeSet& predecessors = graph_->GetPredecessorSet(b);
            bool byBlock = predecessors.Count() <= kJoinByBlock;
            size_t start = newInputs.size();
            EctBitSet phis(first->record->defined);
            for (uint32_t r : phis)
                if (EctPhiNode* phi = resources_.Contains(r) ? PhiOf(b, r) : nullptr) {
                    newInputs.push_back({phi, r, phi->IncomingCount(), byBlock});
                    joinOf.push_back(b);
                    if (byBlock)
                        continue;
                    if (r >= perResource.size())
                        perResource.resize(r + 1, 0);
                    ++perResource[r];
                    ++left;
                }
            if (!byBlock)
                continue;
            for (uint32_t p : predecessors) {
                EctBlockChains* chains = ChainsOf(graph_->GetBlock(p));
                if (!chains)
                    continue;
                // Predecessors outside, resources inside: one record serves all phis of the join,
                // while each phi still sees its inputs in predecessor order.
                for (size_t i = start; i < newInputs.size(); ++i)
                    if (EctDUChain* chain = chains->OutChain(newInputs[i].resource))
                        newInputs[i].phi->TakeIncoming(chain, newInputs[i].resource);
            }
        }
        // The other entries by resource, each resource's in layout order.
        std::vector<uint32_t> byResource(left);
        uint32_t at = 0;
        // Turns the counts into start positions for a counting sort: counts 2, 0, 3 become starts
        // 0, 2, 2, and the running total ends at 5, the size of the list.
        for (uint32_t& count : perResource)
            at += std::exchange(count, at);
        // Each start now serves as a fill cursor. Entries are visited in increasing index, so
        // those of one resource keep their layout order.
        for (uint32_t i = 0; i < newInputs.size(); ++i)
            if (!newInputs[i].taken)
                byResource[perResource[newInputs[i].resource]++] = i;
        for (uint32_t i : byResource) {
            const NewInputs& in = newInputs[i];
            for (uint32_t p : graph_->GetPredecessorSet(joinOf[i]))
                if (EctDUChain* chain = OutChainOf(graph_->GetBlock(p), in.resource))
                    in.phi->TakeIncoming(chain, in.resource);
        }
    }
    // The chain current for each resource at the point the walk has reached. An entry counts if
    // its stamp equals this block's visit number; visits start at 1, so a fresh stamp of 0 matches
    // no block and nothing is cleared between blocks.
    std::vector<EctDUChain*> current;
    std::vector<uint32_t> since;
    uint32_t visit = 0;
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        ++visit;
        auto grow = [&](uint32_t r) {
            if (r >= current.size()) {
                current.resize(r + 1, nullptr);
                since.resize(r + 1, 0);
            }
        };
        // The chain a read of the resource sees here: the last definition passed in this block,
        // else the block's phi, else what the first predecessor with chain records carries. The
        // lookup is done once per block and resource, and a null answer is remembered too.
        auto reaching = [&](uint32_t r) -> EctDUChain* {
            grow(r);
            if (since[r] != visit) {
                since[r] = visit;
                EctPhiNode* phi = PhiOf(b, r);
                current[r] = phi ? phi : FirstPredecessorOut(b, r);
            }
            return current[r];
        };
        // The entries were pushed in layout order, so a block's range ends where that of the next
        // block in layout starts. For the last block it ends with the list.
        uint32_t end = b->nextInLayout ? firstInput[b->nextInLayout->Index()]
                                       : static_cast<uint32_t>(newInputs.size());
        // The phis sit on the block's first node, so their reads are entered ahead of those of the
        // nodes behind it. That keeps the use lists in layout order.
        for (uint32_t i = firstInput[b->Index()]; i < end; ++i)
            newInputs[i].phi->RecordIncomingUses(newInputs[i].from, newInputs[i].resource);
        for (EctFlowNode* n = b->First(); n; n = n->next) {
            EctDataFlowRecord* record = n->record;
            if (!record)
                continue;
            // A use only sets its own resource's bit again.
            if (n->kind != EctNodeKind::Phi) {
                record->useChains.Reserve(record->used.Count());
                for (uint32_t r : record->used)
                    if (EctDUChain* chain = reaching(r))
                        chain->AddUse(EctNodeIterator(n, b), r);
            }
            // Comes after the uses of the same node: a node that both reads and writes a resource
            // must read the value from before it. Phi nodes pass here too and make the phi the
            // current chain.
            for (uint32_t r : record->defined)
                if (EctDUChain* d = record->GetDefinitionChain(r)) {
                    grow(r);
                    since[r] = visit;
                    current[r] = d;
                }
        }
    }
}

// Sets the block's last definition and keeps the set of defining blocks in step with it. Phi
// placement works from that set, so a last definition changed behind this method's back would
// leave phis misplaced.
void EctDUChainAnalyzer::SetLastDefinition(EctBlockChains* chains, uint32_t resource,
                                           EctDUChain* chain) {
    chains->SetLastDefinition(resource, chain);
    if (resource >= defining_.size())
        defining_.resize(resource + 1);
    // A phi does not count as a definition, since the set is the input from which the phi blocks
    // are derived. Setting a phi or null therefore clears the block's bit.
    if (chain && !chain->AsPhiNode())
        BlockSet(defining_[resource]).Set(chains->Block()->Index());
    else
        defining_[resource].Reset(chains->Block()->Index());
}

// Writes one block's out chain. A resource kept once for all blocks is first spread into the rows,
// because a lookup asks the shared entry first and would not see the row.
void EctDUChainAnalyzer::SetOutChain(EctBlockChains* chains, uint32_t resource, EctDUChain* chain) {
    if (layout_.Uniform(resource))
        SpreadOutChain(resource);
    // The first chain set for a resource gives it a slot, numbered in order of need. Null needs
    // none: a resource without a slot already reads as null.
    if (layout_.Slot(resource) == EctBlockChains::OutLayout::kNoSlot) {
        if (!chain)
            return;
        if (resource >= layout_.slot.size())
            layout_.slot.resize(resource + 1, EctBlockChains::OutLayout::kNoSlot);
        layout_.slot[resource] = layout_.slots++;
    }
    chains->SetOutChain(resource, chain);
    // Adds without looking for an entry already there and leaves the old chain's list alone.
    // Whoever walks such a list has to check that the block still carries the chain.
    if (chain)
        chain->outBlocks.push_back(chains->Block()->Index());
}

// Every block takes the resource's one out chain into its row, as when the
// chain was carried to each of them.
void EctDUChainAnalyzer::SpreadOutChain(uint32_t resource) {
    EctDUChain* chain = layout_.Uniform(resource);
    if (!chain)
        return;
    // Must be cleared before the loop: SetOutChain spreads a resource that still has a shared
    // chain and would call back into this method without end.
    layout_.uniform[resource] = nullptr;
    for (uint32_t b = 0; b < graph_->GetBlockCount(); ++b)
        if (EctBlockChains* chains = ChainsOf(graph_->GetBlock(b)))
            SetOutChain(chains, resource, chain);
}

// Sizes a set to the block count on its first use, so the many resources in the vectors that need
// no set cost an empty one each.
EctBitSet& EctDUChainAnalyzer::BlockSet(EctBitSet& set) const {
    if (set.WordCount() == 0)
        set.ClearAll(graph_->GetBlockCount());
    return set;
}

// A phi stands on the first node of its block, so no other node is looked at. The cast filters out
// an ordinary definition made by that same node.
EctPhiNode* EctDUChainAnalyzer::PhiOf(const EctBasicBlock* block, uint32_t resource) const {
    EctFlowNode* first = block->First();
    if (!first || first->kind != EctNodeKind::Phi || !first->record)
        return nullptr;
    EctDUChain* chain = first->record->GetDefinitionChain(resource);
    return chain ? chain->AsPhiNode() : nullptr;
}

// Finds the blocks where the resource needs a phi, from its defining blocks and the unreachable
// ones, and answers whether there are any. If blocks 1 and 2 both define it and both lead to 3,
// block 3 is in the frontier. Existing phis have no say, so the result can be compared with them
// to find phis to add or to drop.
bool EctDUChainAnalyzer::PhiBlocks(uint32_t resource, EctBitSet& blocks) const {
    const EctBitSet& unreachable = info_->UnreachableSet();
    EctBitSet defining(graph_->GetBlockCount(), false);
    // Entering from an unreachable block counts like a definition: its successors join the
    // defining blocks before the frontier is taken.
    for (uint32_t u : unreachable)
        for (uint32_t s : graph_->GetSuccessorSet(graph_->GetBlock(u)))
            defining.Set(s);
    if (resource < defining_.size())
        defining.UnionWith(defining_[resource]);
    info_->IteratedFrontier(defining, blocks);
    for (uint32_t u : unreachable) {
        EctBasicBlock* block = graph_->GetBlock(u);
        // A reachable block entered from an unreachable one gets a phi whatever the frontier says.
        // With block 7 unreachable and an edge from 7 to 3, block 3 is added.
        for (uint32_t s : graph_->GetSuccessorSet(block))
            if (!unreachable.Contains(s))
                blocks.Set(s);
        // An unreachable block that is itself a join gets one as well.
        if (graph_->GetPredecessorSet(block).Count() > 1)
            blocks.Set(u);
    }
    return !blocks.IsEmpty();
}

// Makes the phis in layout order, which also fixes the order of their serials. Blocks that already
// have a phi of the resource keep it, so a set holding old and new blocks may be passed.
void EctDUChainAnalyzer::InsertPhis(uint32_t resource, const EctBitSet& blocks) {
    const EctBitSet& unreachable = info_->UnreachableSet();
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        if (blocks.Contains(b->Index())) {
            InsertPhi(resource, b);
            continue;
        }
        const EctEdgeSet& predecessors = graph_->GetPredecessorSet(b);
        if (predecessors.Count() < 2 || unreachable.Contains(b->Index()))
            continue;
        // One unreachable predecessor is enough to give a reachable join a phi, even when the set
        // does not name the block.
        for (uint32_t p : predecessors)
            if (unreachable.Contains(p)) {
                InsertPhi(resource, b);
                break;
            }
    }
}

// Answers the phi already there or makes one without inputs; the caller adds these once the out
// chains are known. The block must start with a label that has a record, since that node carries
// the phi.
EctPhiNode* EctDUChainAnalyzer::InsertPhi(uint32_t resource, EctBasicBlock* block) {
    if (EctPhiNode* phi = PhiOf(block, resource))
        return phi;
    EctFlowNode* first = block->First();
    GeCheck(first && first->record &&
                (first->kind == EctNodeKind::Label || first->kind == EctNodeKind::Phi),
            "EctDUChainAnalyzer - No label for a phi node in block %u", block->Index());
    // Covers the case where the check above returns: the caller then gets null and the block is
    // left as it was.
    if (!first || !first->record ||
        (first->kind != EctNodeKind::Label && first->kind != EctNodeKind::Phi))
        return nullptr;
    first->kind = EctNodeKind::Phi;
    auto* phi = new EctPhiNode(EctNodeIterator(first, block));
    first->record->SetDefinitionChain(resource, phi);
    if (resource >= phiBlocks_.size())
        phiBlocks_.resize(resource + 1);
    BlockSet(phiBlocks_[resource]).Set(block->Index());
    EctBlockChains* chains = ChainsOf(block);
    // The phi's value reaches the end of the block if nothing in the block overwrites it. With a
    // definition of its own, the block keeps that one as last definition and out chain.
    if (chains && !chains->LastDefinition(resource)) {
        SetLastDefinition(chains, resource, phi);
        SetOutChain(chains, resource, phi);
    }
    return phi;
}

void EctDUChainAnalyzer::ComputeOutChains(uint32_t resource) {
    TakeFlowOrder(scratchOrder_);
    ComputeOutChains(resource, scratchOrder_);
}

// Takes the block chain records and the edges between them into flat arrays, to be reused for many
// resources. The successors of block b lie in `next` from nextStart[b] up to nextStart[b + 1].
// Edges 0 to 1, 0 to 2 and 2 to 1 give starts 0, 2, 2, 3 and successors 1, 2, 1. The result is a
// snapshot, to be taken again after edges or records change.
void EctDUChainAnalyzer::TakeFlowOrder(FlowOrder& order) const {
    uint32_t n = graph_->GetBlockCount();
    order.chains.resize(n);
    for (uint32_t b = 0; b < n; ++b)
        order.chains[b] = ChainsOf(graph_->GetBlock(b));
    // The edges from predecessors with chains into the blocks of the forward
    // order with chains, gathered by predecessor.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward) {
        uint32_t i = b->Index();
        if (!order.chains[i])
            continue;
        for (uint32_t p : graph_->GetPredecessorSet(b))
            if (order.chains[p])
                edges.emplace_back(p, i);
    }
    order.nextStart.assign(n + 1, 0);
    // Counted one place further on, so that the running sum below turns the counts directly into
    // start positions.
    for (const auto& e : edges)
        ++order.nextStart[e.first + 1];
    for (uint32_t b = 0; b < n; ++b)
        order.nextStart[b + 1] += order.nextStart[b];
    order.next.resize(edges.size());
    // Fill cursors are a copy, because the starts themselves must survive the filling.
    std::vector<uint32_t> fill(order.nextStart.begin(), order.nextStart.end() - 1);
    for (const auto& e : edges)
        order.next[fill[e.first]++] = e.second;
}

namespace {

// Carries the chain of each block on the work list to the blocks it reaches
// that define none of their own, until a block already reached.
template <class Order>
void CarryChainsForward(EctDUChain** row, const char* defined, const Order& order,
                        std::vector<uint32_t>& work) {
    while (!work.empty()) {
        uint32_t b = work.back();
        work.pop_back();
        EctDUChain* v = row[b];
        for (uint32_t e = order.nextStart[b]; e < order.nextStart[b + 1]; ++e) {
            uint32_t s = order.next[e];
            // A block with a definition keeps its own chain. The callers put all such blocks on
            // the work list at the start, so it is carried on from there anyway.
            if (defined[s])
                continue;
            // A block takes a chain once and enters the list once, which is what ends the walk in
            // a loop of the graph.
            if (!row[s]) {
                row[s] = v;
                work.push_back(s);
            } else if (row[s] != v) {
                // Two different chains meeting in a block without a definition means that a phi is
                // lacking there. Should the check return, the first chain stays.
                GeCheck(false, "More than one incomming chain");
            }
        }
    }
}

} // namespace

// The chain at each block's end: its own last definition, else the one chain
// its predecessors carry. A block without a definition takes its chain once,
// from the first predecessor that brings one, so each definition is carried
// forward from block to block until a definition or a block already reached.
void EctDUChainAnalyzer::ComputeOutChains(uint32_t resource, const FlowOrder& order) {
    uint32_t n = static_cast<uint32_t>(order.chains.size());
    // Kept from call to call: one call per resource, each sized by the
    // block count.
    const std::vector<EctBlockChains*>& chainsOf = order.chains;
    std::vector<EctDUChain*>& value = scratchValues_;
    std::vector<char>& defines = scratchDefines_;
    std::vector<uint32_t>& work = scratchWork_;
    value.resize(n);
    defines.resize(n);
    work.clear();
    for (uint32_t b = 0; b < n; ++b) {
        // Every entry is written here, so what an earlier call left in the scratch rows does no
        // harm.
        value[b] = chainsOf[b] ? chainsOf[b]->LastDefinition(resource) : nullptr;
        defines[b] = value[b] != nullptr;
        if (defines[b])
            work.push_back(b);
    }
    CarryChainsForward(value.data(), defines.data(), order, work);
    // Writes where the chain differs and nowhere else. Setting an equal chain would spread a
    // resource kept once for all blocks and add the block again to the chain's list. A block the
    // carry did not reach gets null.
    for (uint32_t b = 0; b < n; ++b)
        if (EctBlockChains* chains = chainsOf[b])
            if (chains->OutChain(resource) != value[b])
                SetOutChain(chains, resource, value[b]);
}

// As the above for each resource of the set, a few resources at a time: the
// blocks' chains of neighbouring resources lie side by side, so that a
// large routine's blocks are read once per few resources, not once for
// each. The result does not depend on the order a resource's blocks are
// reached in (each block has one chain), and each chain still learns its
// blocks in increasing order.
void EctDUChainAnalyzer::ComputeOutChains(const EctBitSet& resources, const FlowOrder& order) {
    constexpr size_t kBatch = 8;
    uint32_t n = static_cast<uint32_t>(order.chains.size());
    const std::vector<EctBlockChains*>& chainsOf = order.chains;
    // A resource that one block defines and no phi carries that block's
    // chain to every block the block reaches: when that is every block with
    // chains, the chain is the resource's one out chain, known without a
    // carry of its own (most resources are defined only on entry). The
    // blocks each such block reaches are found once.
    std::vector<uint32_t> all;
    std::vector<uint32_t> reachFrom;
    std::vector<char> reachesAll;
    for (uint32_t r : resources) {
        // The short cut asks for one defining block, no phi, and no out chain stored so far in
        // either form. With a slot already handed out, the rows could hold something else.
        bool alone = r < defining_.size() && defining_[r].Count() == 1 &&
                     (r >= phiBlocks_.size() || phiBlocks_[r].IsEmpty()) && !layout_.Uniform(r) &&
                     layout_.Slot(r) == EctBlockChains::OutLayout::kNoSlot;
        uint32_t d = alone ? *defining_[r].begin() : 0;
        EctDUChain* chain = alone && d < n && chainsOf[d] ? chainsOf[d]->LastDefinition(r) : nullptr;
        if (!chain) {
            all.push_back(r);
            continue;
        }
        // Resources defined in the same block share one search: if block 0 defines 5 and 6, its
        // reach is found for 5 and looked up for 6.
        size_t at = std::find(reachFrom.begin(), reachFrom.end(), d) - reachFrom.begin();
        if (at == reachFrom.size()) {
            // The scratch rows are borrowed for the search; the batches below assign them afresh
            // before use.
            std::vector<char>& seen = scratchDefines_;
            std::vector<uint32_t>& work = scratchWork_;
            seen.assign(n, 0);
            seen[d] = 1;
            work.assign(1, d);
            while (!work.empty()) {
                uint32_t b = work.back();
                work.pop_back();
                for (uint32_t e = order.nextStart[b]; e < order.nextStart[b + 1]; ++e)
                    if (!seen[order.next[e]]) {
                        seen[order.next[e]] = 1;
                        work.push_back(order.next[e]);
                    }
            }
            bool every = true;
            // Every block with chain records counts, also one the edges do not lead to: a shared
            // chain would be answered for that block too, although no value gets there.
            for (uint32_t b = 0; b < n && every; ++b)
                every = !chainsOf[b] || seen[b];
            reachFrom.push_back(d);
            reachesAll.push_back(every);
        }
        if (!reachesAll[at]) {
            all.push_back(r);
            continue;
        }
        // The shared chain is not entered in the chain's list of blocks; ReplaceOutChains deals
        // with it before it looks at that list.
        if (r >= layout_.uniform.size())
            layout_.uniform.resize(r + 1, nullptr);
        layout_.uniform[r] = chain;
    }
    // Per resource of the batch, a row of the blocks.
    std::vector<EctDUChain*>& value = scratchValues_;
    std::vector<char>& defines = scratchDefines_;
    std::vector<uint32_t>& work = scratchWork_;
    for (size_t first = 0; first < all.size(); first += kBatch) {
        size_t k = std::min(kBatch, all.size() - first);
        const uint32_t* batch = all.data() + first;
        // Row j holds the blocks for resource batch[j], so block b is at j * n + b. With 100
        // blocks, block 5 of the third resource is at 205.
        value.assign(k * n, nullptr);
        defines.assign(k * n, 0);
        // Both the batch and a block's definitions are in increasing order.
        for (uint32_t b = 0; b < n; ++b)
            if (EctBlockChains* chains = chainsOf[b]) {
                const auto& defs = chains->LastDefinitions();
                auto d = std::lower_bound(defs.begin(), defs.end(), batch[0],
                                          [](const EctBlockChains::LastDef& x, uint32_t r) {
                                              return x.resource < r;
                                          });
                // A merge of two increasing lists: the position in the definitions moves forward
                // and does not go back, so a block's list is passed once per batch.
                for (size_t j = 0; j < k && d != defs.end(); ++j) {
                    while (d != defs.end() && d->resource < batch[j])
                        ++d;
                    if (d != defs.end() && d->resource == batch[j]) {
                        value[j * n + b] = d->chain;
                        defines[j * n + b] = 1;
                    }
                }
            }
        for (size_t j = 0; j < k; ++j) {
            EctDUChain** row = value.data() + j * n;
            const char* defined = defines.data() + j * n;
            work.clear();
            for (uint32_t b = 0; b < n; ++b)
                if (defined[b])
                    work.push_back(b);
            CarryChainsForward(row, defined, order, work);
        }
        // A resource whose blocks all carry one chain, none of them with
        // another out chain yet, keeps it once.
        std::array<bool, kBatch> uniform{};
        for (size_t j = 0; j < k; ++j) {
            const EctDUChain* first = nullptr;
            bool one = !layout_.Uniform(batch[j]) &&
                       layout_.Slot(batch[j]) == EctBlockChains::OutLayout::kNoSlot;
            for (uint32_t b = 0; b < n && one; ++b)
                if (chainsOf[b]) {
                    const EctDUChain* v = value[j * n + b];
                    first = first ? first : v;
                    // One block without a chain is enough to refuse sharing, as the shared entry
                    // would be answered for it as well.
                    one = v && v == first;
                }
            // `first` is still null when no block has chain records, and there is nothing to share
            // then.
            if (one && first) {
                uniform[j] = true;
                if (batch[j] >= layout_.uniform.size())
                    layout_.uniform.resize(batch[j] + 1, nullptr);
                layout_.uniform[batch[j]] = const_cast<EctDUChain*>(first);
            }
        }
        for (uint32_t b = 0; b < n; ++b)
            if (EctBlockChains* chains = chainsOf[b])
                for (size_t j = 0; j < k; ++j)
                    if (!uniform[j] && chains->OutChain(batch[j]) != value[j * n + b])
                        SetOutChain(chains, batch[j], value[j * n + b]);
    }
    // The single resource calls that follow need one row.
    value.resize(n);
    value.shrink_to_fit();
    defines.resize(n);
    defines.shrink_to_fit();
}

// Asks the first predecessor that has chain records and takes its answer, even null, without
// trying the next. This fits blocks without a phi, where the predecessors are to carry the same
// chain; for a join with a phi, EntryChain is the one to ask.
EctDUChain* EctDUChainAnalyzer::FirstPredecessorOut(const EctBasicBlock* block,
                                                    uint32_t resource) const {
    for (uint32_t p : graph_->GetPredecessorSet(block))
        if (EctBlockChains* chains = ChainsOf(graph_->GetBlock(p)))
            return chains->OutChain(resource);
    return nullptr;
}

EctDUChain* EctDUChainAnalyzer::EntryChain(const EctBasicBlock* block, uint32_t resource) const {
    if (EctPhiNode* phi = PhiOf(block, resource))
        return phi;
    return FirstPredecessorOut(block, resource);
}

// Makes the blocks that carry one chain at their end carry another. A null `from` stands for the
// blocks that carry none, and these have to be found by a walk of all blocks, as no list records
// them.
void EctDUChainAnalyzer::ReplaceOutChains(uint32_t resource, EctDUChain* from, EctDUChain* to) {
    if (from == to)
        return;
    if (!from) {
        for (uint32_t b = 0; b < graph_->GetBlockCount(); ++b) {
            EctBlockChains* chains = ChainsOf(graph_->GetBlock(b));
            if (chains && !chains->OutChain(resource))
                SetOutChain(chains, resource, to);
        }
        return;
    }
    // For a chain kept once, swapping the shared pointer changes all blocks at once. Null cannot
    // be stored that way, since a null shared entry means that the rows decide, so the chain is
    // spread first and then taken out block by block.
    if (from == layout_.Uniform(resource)) {
        if (to) {
            layout_.uniform[resource] = to;
            return;
        }
        SpreadOutChain(resource);
    }
    std::vector<uint32_t> blocks;
    // The list is taken over whole: `from` is left with none, and the loop does not depend on a
    // vector that SetOutChain might append to.
    blocks.swap(from->outBlocks);
    for (uint32_t b : blocks) {
        EctBlockChains* chains =
            b < graph_->GetBlockCount() ? ChainsOf(graph_->GetBlock(b)) : nullptr;
        // The list may name blocks whose out chain has changed since, or name one twice. Those no
        // longer carry `from` and are passed by.
        if (chains && chains->OutChain(resource) == from)
            SetOutChain(chains, resource, to);
    }
}

// The blocks that hold a phi of the resource now, less those in `outside` when it is given.
EctBitSet EctDUChainAnalyzer::PhiBlockSet(uint32_t resource, const EctBitSet* outside) const {
    EctBitSet set(graph_->GetBlockCount(), false);
    if (resource >= phiBlocks_.size())
        return set;
    EctBitSet candidates =
        outside ? phiBlocks_[resource].Difference(*outside) : phiBlocks_[resource];
    // A recorded block can have lost its phi since, because removing a phi leaves its bit set.
    // Each candidate is therefore confirmed at the block.
    for (uint32_t b : candidates)
        if (b < graph_->GetBlockCount() && PhiOf(graph_->GetBlock(b), resource))
            set.Set(b);
    return set;
}

// --- Queries -------------------------------------------------------------------------------

EctDUChain* EctDUChainAnalyzer::FindChain(const EctNodeIterator& position,
                                          uint32_t resource) const {
    EctFlowNode* node = position.Node();
    EctDUChain* found = nullptr;
    // A node reads before it writes, so at the position itself the use chain counts and its own
    // definition is not considered.
    if (node && node->record)
        found = node->record->GetUseChain(resource);
    for (EctFlowNode* n = node ? node->previous : nullptr; n && !found; n = n->previous) {
        if (!n->record)
            continue;
        // For a node further up the definition comes first, being the later event there. Failing
        // that, a read shows which chain was current at that point.
        found = n->record->GetDefinitionChain(resource);
        if (!found)
            found = n->record->GetUseChain(resource);
    }
    if (!found && node)
        found = FirstPredecessorOut(node->block, resource);
    GeCheck(found != nullptr, "EctDUChainAnalyzer::FindChain - No chain found");
    return found;
}

// FindChain for a set of resources in one walk. The result is indexed by resource; entries the
// caller has already filled are kept and not looked up again, and an empty vector is made long
// enough for the set.
void EctDUChainAnalyzer::FindChains(const EctNodeIterator& position, const EctBitSet& resources,
                                    std::vector<EctDUChain*>& chains) const {
    uint32_t n = resources.Length();
    if (n == 0)
        return;
    EctBitSet work(resources);
    if (chains.empty()) {
        chains.assign(n, nullptr);
    } else {
        if (chains.size() < n)
            chains.resize(n, nullptr);
        for (uint32_t r : resources)
            if (chains[r])
                work.Reset(r);
    }
    // The count of resources still sought ends the backward walk as soon as the last one is found.
    uint32_t left = work.Count();
    EctFlowNode* node = position.Node();
    if (node && node->record && !work.Disjoint(node->record->used))
        for (uint32_t r : EctBitSet(work))
            if (EctDUChain* c = node->record->GetUseChain(r)) {
                chains[r] = c;
                work.Reset(r);
                --left;
            }
    // A record holds chains only of the resources in its sets, so a node
    // whose sets miss every resource still sought is passed by, and so is a
    // run of nodes none of which touches one.
    const EctNodeRun* asked = nullptr;
    for (EctFlowNode* m = node ? node->previous : nullptr; m && left != 0; m = m->previous) {
        if (EctNodeRun* run = m->run; run && run != asked && run->first) {
            asked = run;
            if (work.Disjoint(run->Touched())) {
                // The loop step then goes to the node before the run's first, so the whole run is
                // left in one step.
                m = run->first;
                continue;
            }
        }
        const EctDataFlowRecord* record = m->record;
        if (!record || (work.Disjoint(record->defined) && work.Disjoint(record->used)))
            continue;
        for (uint32_t r : EctBitSet(work)) {
            // The definition wins over the use, for the reason FindChain has. The loops run over
            // copies of the set because a find takes its bit out of the original.
            EctDUChain* c = record->defined.Contains(r) ? record->GetDefinitionChain(r)
                                                        : record->GetUseChain(r);
            if (c) {
                chains[r] = c;
                work.Reset(r);
                --left;
            }
        }
    }
    if (!work.IsEmpty() && node) {
        for (uint32_t r : EctBitSet(work))
            if (EctDUChain* c = FirstPredecessorOut(node->block, r)) {
                chains[r] = c;
                work.Reset(r);
            }
    }
    GeCheck(work.IsEmpty(), "EctDUChainAnalyzer::FindChains - All chains not found");
}

// --- Edits ---------------------------------------------------------------------------------

void EctDUChainAnalyzer::NodeInserted(const EctNodeIterator& position, const EctBitSet& uses,
                                      const EctBitSet& defs) {
    std::vector<EctDUChain*> reaching;
    // Looked up before the record gets any chains. Written resources are included, since a
    // definition has to know the chain it cuts off.
    FindChains(position, uses.Union(defs), reaching);
    EctDataFlowRecord* record = position.Node()->record;
    // Uses first, then definitions: a node that reads and writes a resource reads the chain from
    // before it. The node must already be linked into its block with its order number, which
    // DefinitionInserted compares.
    record->AddUses(uses, reaching);
    record->CreateDefinitions(defs);
    for (uint32_t r : defs)
        DefinitionInserted(r, position, r < reaching.size() ? reaching[r] : nullptr,
                           record->GetDefinitionChain(r));
    resources_.UnionWith(uses);
    resources_.UnionWith(defs);
}

// Moves the chains from the old node's record to the new one's. Resources fall into three groups:
// written before but no longer, whose uses go back to the value from before the node; newly
// written, treated as an insertion; and written by both, whose uses and out chains pass from the
// old chain to the new.
void EctDUChainAnalyzer::NodeReplaced(const EctNodeIterator& oldPosition,
                                      const EctNodeIterator& newPosition, const EctBitSet& uses,
                                      const EctBitSet& defs) {
    EctDataFlowRecord* old = oldPosition.Node()->record;
    EctDataFlowRecord* fresh = newPosition.Node()->record;
    // Copies, because the old record changes while the loops run.
    EctBitSet oldUses(old->used), oldDefs(old->defined);
    std::vector<EctDUChain*> reaching;
    // Asked at the old position and before any chain is touched. The old definitions are included
    // because their uses may have to fall back on what reached the node.
    FindChains(oldPosition, oldUses.Union(oldDefs).Union(uses).Union(defs), reaching);
    fresh->AddUses(uses, reaching);
    for (uint32_t r : oldUses)
        if (EctDUChain* c = old->GetUseChain(r))
            c->RemoveUse(oldPosition, r);
    for (uint32_t r : oldDefs) {
        if (defs.Contains(r))
            continue;
        EctDUChain* chain = old->GetDefinitionChain(r);
        if (!chain)
            continue;
        // The order matters: the uses move to the chain from before the node, the record lets go
        // of the chain, and then it is deleted. Deleting a chain does not tell those that still
        // read it.
        DefinitionRemoved(r, chain, reaching[r]);
        old->SetDefinitionChain(r, nullptr);
        delete chain;
    }
    fresh->CreateDefinitions(defs);
    EctBlockChains* chains = ChainsOf(oldPosition.Node()->block);
    for (uint32_t r : defs) {
        EctDUChain* now = fresh->GetDefinitionChain(r);
        if (!oldDefs.Contains(r)) {
            DefinitionInserted(r, oldPosition, reaching[r], now);
            continue;
        }
        EctDUChain* chain = old->GetDefinitionChain(r);
        if (!chain)
            continue;
        // The new definition stands in the same place as the old one, so the readers stay the same
        // and no phi comes or goes.
        chain->MoveAllUses(now, r);
        old->SetDefinitionChain(r, nullptr);
        if (chains && chains->LastDefinition(r) == chain) {
            SetLastDefinition(chains, r, now);
            ReplaceOutChains(r, chain, now);
        }
        delete chain;
    }
    resources_.UnionWith(uses);
    resources_.UnionWith(defs);
}

// Splits the previous chain at a new definition. Reads further down in the block move at once. The
// rest depends on the block's end: if another chain stands there, the new value stays inside; if
// the previous chain was the block's own last definition, the new one takes its place; if it
// merely passed through, phis may be needed and readers elsewhere are fixed block by block.
void EctDUChainAnalyzer::DefinitionInserted(uint32_t resource, const EctNodeIterator& position,
                                            EctDUChain* previous, EctDUChain* fresh) {
    if (!previous || !fresh)
        return;
    EctFlowNode* at = position.Node();
    EctBasicBlock* block = at->block;
    // Later uses in the block read the new value.
    std::vector<EctNodeIterator> later;
    // Gathered first and moved afterwards, as a transfer takes the use out of the list this loop
    // indexes. Uses at phis are left out: they belong to the block's entry.
    for (uint32_t i = 0; i < previous->UseCount(); ++i) {
        const EctNodeIterator& use = previous->Use(i);
        if (use.Node()->block == block && use.Node()->order > at->order && !use.IsPhi())
            later.push_back(use);
    }
    // Sorted so that the new chain receives its uses in code order.
    std::sort(later.begin(), later.end(), [](const EctNodeIterator& a, const EctNodeIterator& b) {
        return a.Node()->order < b.Node()->order;
    });
    for (const EctNodeIterator& use : later)
        previous->TransferUse(use, fresh, resource);
    // Another definition further down hides the new value from the block's end, so nothing outside
    // the block can change.
    EctBlockChains* chains = ChainsOf(block);
    if (!chains || chains->OutChain(resource) != previous)
        return;
    bool wasLast = chains->LastDefinition(resource) == previous;
    SetLastDefinition(chains, resource, fresh);
    SetOutChain(chains, resource, fresh);
    // Every way out of the block now passes the new definition instead of the previous one. The
    // block already counted for phi placement, as a defining block or as a join with a phi, so no
    // further join is needed.
    if (wasLast) {
        previous->MoveUsesIf(fresh, Predicate(block), resource);
        ReplaceOutChains(resource, previous, fresh);
        return;
    }
    // The new value flows beyond the block: phi nodes may be needed.
    EctBitSet before = PhiBlockSet(resource);
    EctBitSet needed;
    PhiBlocks(resource, needed);
    EctBitSet added = needed.Difference(before);
    if (!added.IsEmpty()) {
        // Strict order: the new phis must stand before the out chains are computed, and the out
        // chains must be known before a new phi can read its inputs from the predecessors.
        InsertPhis(resource, needed);
        ComputeOutChains(resource);
        for (uint32_t b : added) {
            EctBasicBlock* join = graph_->GetBlock(b);
            if (EctPhiNode* phi = PhiOf(join, resource))
                for (uint32_t p : graph_->GetPredecessorSet(join))
                    if (EctDUChain* in = OutChainOf(graph_->GetBlock(p), resource))
                        phi->AddIncoming(in, resource);
        }
    } else {
        ComputeOutChains(resource);
    }
    // Blocks that read the previous value from elsewhere now read what
    // reaches them.
    const EctBasicBlock* home = BlockOfChain(previous);
    EctBitSet readers;
    // Noted down before any use moves, as the transfers below shrink the list being read.
    for (uint32_t i = 0; i < previous->UseCount(); ++i)
        readers.Set(previous->Use(i).Node()->block->Index());
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        if (b == home || !readers.Contains(b->Index()))
            continue;
        EctPhiNode* phi = PhiOf(b, resource);
        // A phi that stood before the edit may have lost or gained inputs. Those no predecessor
        // carries any more go, and those that are carried but not yet listed come in. With inputs
        // P and Q, and a predecessor that now carries F in place of P, the phi ends with Q and F.
        if (phi && before.Contains(b->Index())) {
            for (bool changed = true; changed;) {
                changed = false;
                for (uint32_t i = 0; i < phi->IncomingCount(); ++i) {
                    EctDUChain* in = phi->Incoming(i);
                    bool fed = false;
                    for (uint32_t p : graph_->GetPredecessorSet(b))
                        fed = fed || OutChainOf(graph_->GetBlock(p), resource) == in;
                    // Removing an input shifts the indexes, so the scan stops and the outer loop
                    // starts over until a pass changes nothing.
                    if (!fed) {
                        phi->RemoveIncoming(in, resource);
                        changed = true;
                        break;
                    }
                }
                for (uint32_t p : graph_->GetPredecessorSet(b)) {
                    EctDUChain* in = OutChainOf(graph_->GetBlock(p), resource);
                    if (in && !phi->HasIncoming(in)) {
                        phi->AddIncoming(in, resource);
                        changed = true;
                    }
                }
            }
        }
        EctDUChain* entry = EntryChain(b, resource);
        if (!entry)
            continue;
        // Walks the nodes, not the use list, so moving a use on the way does no harm.
        for (EctFlowNode* n = b->First(); n; n = n->next) {
            EctNodeIterator here(n, b);
            if (n->kind != EctNodeKind::Phi && n->record &&
                n->record->GetUseChain(resource) == previous)
                previous->TransferUse(here, entry, resource);
            // Tested after the read: the defining node itself still reads the chain from the
            // block's entry, and the nodes behind it read the new definition.
            if (n->kind != EctNodeKind::Phi && DefinesResource(n, resource))
                break;
        }
    }
}

// Hands everything the removed chain had to the chain from before it, then takes out the phis that
// have become needless. The removed chain itself is left for the caller to take from its record
// and delete.
void EctDUChainAnalyzer::DefinitionRemoved(uint32_t resource, EctDUChain* removed,
                                           EctDUChain* replacement) {
    if (!removed || !replacement)
        return;
    const EctBasicBlock* block = BlockOfChain(removed);
    EctBlockChains* chains = ChainsOf(block);
    if (chains && chains->LastDefinition(resource) == removed) {
        // The replacement becomes the block's last definition if it is defined in the same block;
        // otherwise the block no longer defines the resource. This must precede the phi
        // computation below, which reads the defining blocks.
        SetLastDefinition(chains, resource,
                          BlockOfChain(replacement) == block ? replacement : nullptr);
        ReplaceOutChains(resource, removed, replacement);
    }
    removed->MoveAllUses(replacement, resource);
    EctBitSet now;
    PhiBlocks(resource, now);
    // The phis that stand now but are not in the set computed without the removed definition.
    EctBitSet gone = PhiBlockSet(resource, &now);
    for (uint32_t b : gone) {
        EctBasicBlock* join = graph_->GetBlock(b);
        EctPhiNode* phi = PhiOf(join, resource);
        EctChainSet reaching;
        // Looks through phis that are about to go but stops at those that stay, so a surviving phi
        // counts as a definition. One chain is expected; among several, the set's order gives the
        // one created first.
        phi->CollectDefinitions(resource, true, reaching, true, gone);
        EctDUChain* into = reaching.empty() ? nullptr : *reaching.begin();
        GeCheck(into != nullptr, "EctDUChainAnalyzer::DefinitionRemoved - No definition found");
        if (!into)
            continue;
        // The phi is detached on both sides before it is deleted: its readers go to the chain
        // behind it, and it leaves the use lists of its inputs. A later round that walks through
        // the other phis then does not come upon it.
        phi->MoveAllUses(into, resource);
        phi->RemoveAllIncoming(resource);
        EctFlowNode* first = join->First();
        first->record->SetDefinitionChain(resource, nullptr);
        // The node can hold phis of other resources, so it turns back into a label when its record
        // defines nothing more.
        if (first->record->defined.IsEmpty())
            first->kind = EctNodeKind::Label;
        EctBlockChains* joinChains = ChainsOf(join);
        if (joinChains && joinChains->LastDefinition(resource) == phi) {
            SetLastDefinition(joinChains, resource, nullptr);
            ReplaceOutChains(resource, phi, into);
        }
        delete phi;
    }
}

// --- Reaching and next uses ------------------------------------------------------------------

bool EctDUChainAnalyzer::ReachesFirst(EctDUChain* chain, uint32_t resource,
                                      const EctNodeIterator& position) const {
    // A sole use at the position is the first one on any path, so no search is needed.
    if (chain->UseCount() == 1 && chain->Use(0) == position)
        return true;
    const EctBasicBlock* home = BlockOfChain(chain);
    const EctBasicBlock* target = position.Node()->block;
    // The rest of the defining block: if the position comes up first, the answer is yes; any other
    // read or write of the resource before it ends the question.
    for (EctFlowNode* n = chain->Definition().Node()->next; n; n = n->next) {
        if (n == position.Node())
            return true;
        if (UsesResource(n, resource) || DefinesResource(n, resource))
            return false;
    }
    // Blocks where the chain still holds: no use of it there but at the
    // position's block.
    EctBitSet reached(graph_->GetBlockCount(), false), expanded(graph_->GetBlockCount(), false);
    std::vector<const EctBasicBlock*> work{home};
    expanded.Set(home->Index());
    while (!work.empty()) {
        const EctBasicBlock* b = work.back();
        work.pop_back();
        for (uint32_t s : graph_->GetSuccessorSet(b)) {
            reached.Set(s);
            EctBasicBlock* next = graph_->GetBlock(s);
            // Goes on from blocks that still carry the chain at their end, and not beyond the
            // target. The bit set's answer to Set keeps a block from being expanded twice.
            if (next != target && OutChainOf(next, resource) == chain && expanded.Set(s))
                work.push_back(next);
        }
    }
    // A read in any other block the value enters may come before the position, so it answers
    // false. A phi that takes the chain counts as a read in its join block.
    for (uint32_t i = 0; i < chain->UseCount(); ++i) {
        const EctBasicBlock* b = chain->Use(i).Node()->block;
        if (b != target && reached.Contains(b->Index()))
            return false;
    }
    // In the target block too the position must come before any other read or write of the
    // resource.
    for (EctFlowNode* n = target->First(); n; n = n->next) {
        if (n == position.Node())
            return true;
        if (UsesResource(n, resource) || DefinesResource(n, resource))
            return false;
    }
    return false;
}

// Finds the one next read of the chain's value after a position. A later read in the same block
// wins outright. Otherwise all blocks that read the value are gathered, also those that read it
// through phis, and a forward search tells which of them come first. With none or more than one
// such block the answer is false and `use` stays as it was.
bool EctDUChainAnalyzer::NextUse(EctDUChain* chain, uint32_t resource,
                                 const EctNodeIterator& position, EctNodeIterator& use) const {
    const EctBasicBlock* start = position.Node()->block;
    uint32_t at = position.Node()->order;
    const EctNodeIterator* best = nullptr;
    for (uint32_t i = 0; i < chain->UseCount(); ++i) {
        const EctNodeIterator& u = chain->Use(i);
        if (!u.IsPhi() && u.Node()->block == start && u.Node()->order > at &&
            (!best || u.Node()->order < best->Node()->order))
            best = &u;
    }
    if (best) {
        use = *best;
        return true;
    }
    // Use blocks, through phi nodes in rounds of increasing block number.
    uint32_t n = graph_->GetBlockCount();
    // For each block with reads, the chain they belong to: the value itself or a phi it flows
    // into.
    std::vector<EctDUChain*> owner(n, nullptr);
    EctBitSet useBlocks(n, false);
    auto record = [&](EctDUChain* c) {
        std::vector<EctPhiNode*> fed;
        for (uint32_t i = 0; i < c->UseCount(); ++i) {
            const EctNodeIterator& u = c->Use(i);
            if (u.IsPhi()) {
                if (EctPhiNode* phi = PhiOf(u.Node()->block, resource))
                    fed.push_back(phi);
                continue;
            }
            if (c == chain && u.Node()->block == start && u.Node()->order > at)
                continue;
            useBlocks.Set(u.Node()->block->Index());
            owner[u.Node()->block->Index()] = c;
        }
        return fed;
    };
    // Each phi is followed once, by its block, which ends the rounds when phis of a loop feed each
    // other.
    EctBitSet taken(n, false);
    std::vector<EctPhiNode*> round = record(chain);
    while (!round.empty()) {
        // Sorted by block number so that the outcome does not depend on the order of the use
        // lists: where two chains are read in one block, the one recorded last is its owner.
        std::sort(round.begin(), round.end(), [](EctPhiNode* a, EctPhiNode* b) {
            return BlockOfChain(a)->Index() < BlockOfChain(b)->Index();
        });
        std::vector<EctPhiNode*> next;
        for (EctPhiNode* phi : round) {
            if (!taken.Set(BlockOfChain(phi)->Index()))
                continue;
            std::vector<EctPhiNode*> more = record(phi);
            next.insert(next.end(), more.begin(), more.end());
        }
        round = std::move(next);
    }
    EctBitSet expanded(n, false), reachedUses(n, false);
    std::vector<const EctBasicBlock*> work{start};
    expanded.Set(start->Index());
    while (!work.empty()) {
        const EctBasicBlock* b = work.back();
        work.pop_back();
        for (uint32_t s : graph_->GetSuccessorSet(b)) {
            EctBasicBlock* next = graph_->GetBlock(s);
            // Tested before the definition below, because a block can read the value and then
            // overwrite it. The search does not go on past a reading block, whose read comes first
            // on that path.
            if (useBlocks.Contains(s)) {
                reachedUses.Set(s);
                continue;
            }
            // A real definition ends the value here. A phi does not, since the value may flow on
            // through it.
            EctDUChain* last = LastDefinitionOf(next, resource);
            if (last && !last->AsPhiNode())
                continue;
            if (expanded.Set(s))
                work.push_back(next);
        }
    }
    // Two reading blocks reached on different paths leave no single next use.
    if (reachedUses.Count() != 1)
        return false;
    uint32_t b = *reachedUses.begin();
    EctDUChain* c = owner[b];
    best = nullptr;
    // The list is not relied on for code order, so the earliest read in the block is picked by
    // order number.
    for (uint32_t i = 0; i < c->UseCount(); ++i) {
        const EctNodeIterator& u = c->Use(i);
        if (!u.IsPhi() && u.Node()->block->Index() == b &&
            (!best || u.Node()->order < best->Node()->order))
            best = &u;
    }
    if (!best)
        return false;
    use = *best;
    return true;
}

// Tarjan's search from the entry: it closes each strongly connected
// component only after every component reachable from it.
void EctDUChainAnalyzer::NumberBlocks() const {
    constexpr uint32_t kNone = UINT32_MAX;
    numbered_ = true;
    uint32_t n = graph_->GetBlockCount();
    // Blocks that the entry does not lead to keep this mark, and CannotReach treats them apart.
    component_.assign(n, kNone);
    cyclic_.clear();
    EctBasicBlock* entry = graph_->EntryBlock();
    if (!entry)
        return;
    std::vector<uint32_t> index(n, kNone), low(n, 0);
    std::vector<uint8_t> onStack(n, 0);
    std::vector<uint32_t> stack;
    // Block and position in its successor list.
    std::vector<std::pair<uint32_t, uint32_t>> frames;
    uint32_t nextIndex = 0;
    auto enter = [&](uint32_t b) {
        index[b] = low[b] = nextIndex++;
        stack.push_back(b);
        onStack[b] = 1;
        frames.push_back({b, 0});
    };
    enter(entry->Index());
    while (!frames.empty()) {
        // References into the frame stack: `enter` can move it, so neither name may be used after
        // that call. The position is therefore advanced before the successor is entered.
        auto& [b, at] = frames.back();
        const EctEdgeSet& successors = graph_->GetSuccessorSet(graph_->GetBlock(b));
        if (at < successors.Count()) {
            uint32_t s = successors[at++];
            if (index[s] == kNone)
                enter(s);
            else if (onStack[s])
                low[b] = std::min(low[b], index[s]);
            continue;
        }
        // Copied, because the pop below ends the frame that `b` refers to.
        uint32_t done = b;
        frames.pop_back();
        if (!frames.empty())
            low[frames.back().first] = std::min(low[frames.back().first], low[done]);
        // A block that can get back to an earlier one on the stack does not close a component; its
        // blocks stay on the stack for the one that does.
        if (low[done] != index[done])
            continue;
        // Numbers are given in closing order. For edges 0 to 1, 1 to 2, 2 to 1 and 2 to 3, block 3
        // gets 0, blocks 1 and 2 get 1, and block 0 gets 2: flow leads to equal or smaller
        // numbers.
        uint32_t id = static_cast<uint32_t>(cyclic_.size());
        uint32_t size = 0;
        uint32_t member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack[member] = 0;
            component_[member] = id;
            ++size;
        } while (member != done);
        // A single block forms a cycle if it is its own successor, a larger component by its
        // nature.
        cyclic_.push_back(size > 1 || successors.Contains(done));
    }
}

// A quick negative test: true proves that no path leads from one block to the other, while false
// leaves the question open. The numbering is made at the first question.
bool EctDUChainAnalyzer::CannotReach(const EctBasicBlock* from, uint32_t to) const {
    if (!numbered_)
        NumberBlocks();
    constexpr uint32_t kNone = UINT32_MAX;
    uint32_t f = from->Index();
    // Without a number for the starting block, or for an index beyond the numbering, nothing can
    // be proved.
    if (f >= component_.size() || to >= component_.size() || component_[f] == kNone)
        return false;
    // The entry leads to `from` but not to `to`, so no path from `from` can lead there either.
    if (component_[to] == kNone)
        return true;
    // Within a cycle each block reaches all others and itself. A lone block without an edge to
    // itself cannot get back to itself.
    if (component_[f] == component_[to])
        return !cyclic_[component_[f]];
    // Closed no later than `from`'s component: reached from it.
    return component_[to] > component_[f];
}

// Opens a new search over the same arrays: a mark counts when it equals the new stamp, so older
// marks lapse without being cleared.
uint32_t EctDUChainAnalyzer::FlowMarks::Start(uint32_t blocks) {
    if (out.size() < blocks) {
        out.resize(blocks, 0);
        visited.resize(blocks, 0);
        from.resize(blocks, 0);
    }
    // When the stamp wraps to 0, marks of long past searches could match again, so the marks are
    // cleared and counting restarts at 1. The array `from` needs no clearing, being read after an
    // entry's mark has been found current.
    if (++stamp == 0) {
        std::fill(out.begin(), out.end(), 0);
        std::fill(visited.begin(), visited.end(), 0);
        stamp = 1;
    }
    return stamp;
}

EctDUChainAnalyzer::ValueFlow::ValueFlow(const EctDUChainAnalyzer& analyzer, uint32_t resource,
                                         const EctBasicBlock* start)
    : analyzer_(analyzer), resource_(resource), start_(start), work_{start} {
    FlowMarks& shared = analyzer.flowMarks_;
    // Another flow is using the shared marks. A new stamp there would void that flow's marks
    // halfway, so this one gets arrays of its own, freed with it.
    if (shared.busy) {
        own_ = std::make_unique<FlowMarks>();
        marks_ = own_.get();
    } else {
        marks_ = &shared;
    }
    marks_->busy = true;
    stamp_ = marks_->Start(analyzer.graph_->GetBlockCount());
}

EctDUChainAnalyzer::ValueFlow::~ValueFlow() {
    marks_->busy = false;
}

// The blocks from which the resource's value is known to flow into the target, or null. One target
// is kept per resource, and the record lapses when any edge is edited or anything the walks of
// this resource read has changed.
const GeKeySet* EctDUChainAnalyzer::KnownFlowInto(uint32_t resource, uint32_t target) const {
    if (resource >= known_.size())
        return nullptr;
    const KnownFlow& k = known_[resource];
    if (!k.valid || k.target != target || k.edges != graph_->EdgeEditCount() ||
        !EctPhiNode::WalksUnchanged(k.stamp, resource))
        return nullptr;
    return k.blocks.get();
}

// One step of the search: takes a block off the work list and enters its successors. It answers
// the first newly visited one from which `known` says the target is reached, else no block. The
// loop still finishes all successors then, so that the search can be resumed for another target.
uint32_t EctDUChainAnalyzer::ValueFlow::ExpandOne(const GeKeySet* known) {
    const EctFlowGraph& graph = *analyzer_.graph_;
    FlowMarks& marks = *marks_;
    marks.visited[start_->Index()] = stamp_;
    const EctBasicBlock* b = work_.back();
    work_.pop_back();
    uint32_t met = kNoBlock;
    for (uint32_t s : graph.GetSuccessorSet(b)) {
        // The way back is noted at the first entry and not changed later, so following it leads
        // towards the start.
        if (!InOut(s)) {
            marks.out[s] = stamp_;
            marks.from[s] = b->Index();
        }
        EctBasicBlock* next = graph.GetBlock(s);
        EctDUChain* last = LastDefinitionOf(next, resource_);
        // The value enters this block but is overwritten there: it counts as reached, yet the
        // search does not go on from it. A phi lets it pass.
        if (last && !last->AsPhiNode())
            continue;
        if (!Visited(s)) {
            marks.visited[s] = stamp_;
            work_.push_back(next);
            if (known && met == kNoBlock && known->Contains(s))
                met = s;
        }
    }
    return met;
}

// Keeps the path just found: every block from `last` back to the start lets the value through to
// the target, so a later search that meets one of them can stop there.
void EctDUChainAnalyzer::ValueFlow::Remember(uint32_t target, uint32_t last) {
    // A record that still holds for this target is added to, keeping its older stamp. Any other is
    // emptied and started anew for this target with the present stamp and edge count.
    if (!analyzer_.KnownFlowInto(resource_, target)) {
        if (resource_ >= analyzer_.known_.size())
            analyzer_.known_.resize(resource_ + 1);
        KnownFlow& k = analyzer_.known_[resource_];
        k.target = target;
        k.stamp = EctPhiNode::WalkStamp();
        k.edges = analyzer_.graph_->EdgeEditCount();
        k.valid = true;
        if (k.blocks)
            k.blocks->Clear();
        else
            k.blocks = std::make_unique<GeKeySet>();
    }
    KnownFlow& k = analyzer_.known_[resource_];
    uint32_t start = start_->Index();
    for (uint32_t x = last;;) {
        k.blocks->Insert(x);
        // Ends at the start, or at a block without a noted way back.
        if (x == start || !InOut(x) || marks_->from[x] == kNoBlock)
            break;
        x = marks_->from[x];
    }
}

// Tells whether the value at the start flows into the block, trying the cheap answers first: the
// component numbers, blocks already entered, then the known flow into this target. The work list
// stays between calls, so a series of questions from one start shares a single search. The start
// itself counts as reached if a path leads back to it.
bool EctDUChainAnalyzer::ValueFlow::Reaches(uint32_t block) {
    if (analyzer_.CannotReach(start_, block))
        return false;
    if (InOut(block))
        return true;
    const GeKeySet* known = analyzer_.KnownFlowInto(resource_, block);
    if (known && known->Contains(start_->Index()))
        return true;
    while (!InOut(block) && !work_.empty()) {
        uint32_t met = ExpandOne(known);
        if (met != kNoBlock) {
            // Entered without a way back unless the expansion came into it.
            if (!InOut(block)) {
                // Marked as entered so that the same question is answered at once next time. No
                // block is noted to come from, as the path beyond the known block was not walked.
                marks_->out[block] = stamp_;
                marks_->from[block] = kNoBlock;
            }
            Remember(block, met);
            return true;
        }
    }
    // The work list has run dry without entering the block: the value does not get there.
    if (!InOut(block))
        return false;
    // The path is kept from the block that led into the target; the target itself need not let the
    // value through.
    if (marks_->from[block] != kNoBlock)
        Remember(block, marks_->from[block]);
    return true;
}
