/*
 * Keeps basic blocks of flow nodes in step with the instruction graph behind them. NewBlock and
 * AddEdge build the blocks and edges, SetEntryExit names the two ends, and ComputeOrders then
 * threads the forward and backward lists. Later edits go through a block, which changes the
 * instruction graph by the routines at the end, relinks and renumbers its own nodes, and reports
 * through the graph's Notify. A block's index is its slot in blocks_, successors_ and
 * predecessors_ alike; a detached block keeps its slot, so indices stay valid.
 */
#include "lowlevel/flow/EctFlowGraph.h"

#include "console/MsConsole.h"
#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "util/GeCheck.h"

#include <utility>

// --- Positions -------------------------------------------------------------------------

void EctNodeIterator::Next() {
    if (node_)
        node_ = node_->next;
}

// Stepping back from the first node gives the end position, so a backward loop can stop at IsEnd;
// one step more wraps round to the last node.
void EctNodeIterator::Previous() {
    if (node_)
        node_ = node_->previous;
    else if (block_)
        node_ = block_->Last();
}

bool EctNodeIterator::Before(const EctNodeIterator& a, const EctNodeIterator& b) {
    if (!a.node_)
        return false;
    if (!b.node_)
        return true;
    if (a.node_->block == b.node_->block)
        return a.node_->order < b.node_->order;
    // Block indices follow creation, not layout. If block 2 of blocks 0 to 4 is split, the new
    // block gets index 5, and its nodes compare after those of block 3 although they are laid out
    // before them. The block is read from the node, not from the iterator, so a moved node
    // compares by its present place.
    return a.node_->block->Index() < b.node_->block->Index();
}

EbkNode* EctNodeIterator::EbkNodeAt() const {
    return node_ ? node_->data : nullptr;
}

// The node owns its record. The destructor is defined here because the header only
// forward-declares the record type before the node class, and delete needs the full type.
EctFlowNode::~EctFlowNode() {
    delete record;
}

EctNodeIterator EctDataFlowRecord::Position() const {
    return EctNodeIterator(node, node->block);
}

// --- Blocks ----------------------------------------------------------------------------

EctBasicBlock::EctBasicBlock(EctFlowGraph* graph, uint32_t index) : graph_(graph), index_(index) {}

// Frees the nodes, and with them their records, without Unlink or any notification: callbacks hear
// nothing when a whole graph goes away.
EctBasicBlock::~EctBasicBlock() {
    for (EctFlowNode* n = first_; n;) {
        EctFlowNode* next = n->next;
        delete n;
        n = next;
    }
}

// A null `before` appends. The neighbours' pointers are set first, since JoinRun reads them to
// find a run.
void EctBasicBlock::Link(EctFlowNode* node, EctFlowNode* before) {
    node->block = this;
    node->next = before;
    node->previous = before ? before->previous : last_;
    if (node->previous)
        node->previous->next = node;
    else
        first_ = node;
    if (before)
        before->previous = node;
    else
        last_ = node;
    JoinRun(node);
}

void EctBasicBlock::JoinRun(EctFlowNode* node) {
    constexpr uint32_t kRunLength = 64;
    EctFlowNode* prev = node->previous;
    EctFlowNode* next = node->next;
    EctNodeRun* run;
    // Runs must stay contiguous, because Refresh and Unlink follow neighbours with the same run. A
    // node placed between two members therefore joins their run even when it is full, so a run can
    // grow past 64.
    if (prev && (prev->run->members < kRunLength || (next && next->run == prev->run))) {
        run = prev->run;
        if (run->last == prev)
            run->last = node;
    } else if (next && next->run->members < kRunLength) {
        run = next->run;
        // The previous node is absent or in another run here, so `next` is the first of its run
        // and the new node takes over that end.
        run->first = node;
    } else {
        runs_.push_back(std::make_unique<EctNodeRun>());
        run = runs_.back().get();
        run->first = run->last = node;
    }
    ++run->members;
    node->run = run;
    // A node that arrives with a record, as in MoveNodes, brings its resources and its queue mark
    // along. Unlink took the mark off the old run's count.
    if (node->record) {
        run->touched.UnionWith(node->record->used);
        run->touched.UnionWith(node->record->defined);
        if (node->record->queued)
            ++run->queued;
    }
}

void EctNodeRun::Refresh() {
    touched.Clear();
    // Starts at the run's first member and stops at the first node of another run. An emptied run
    // has a null `first` and ends with an empty set.
    for (EctFlowNode* n = first; n && n->run == this; n = n->next)
        if (n->record) {
            touched.UnionWith(n->record->used);
            touched.UnionWith(n->record->defined);
        }
    stale = false;
}

void EctBasicBlock::Unlink(EctFlowNode* node) {
    if (EctNodeRun* run = node->run) {
        // A set union cannot be taken back for one member, so the resources are only marked stale
        // here and gathered again when next asked for.
        run->stale = true;
        // The run's ends are corrected while the node's own links are still intact. A sole member
        // leaves both ends null, and the empty run stays in runs_ but no node points to it.
        if (run->first == node)
            run->first = node->next && node->next->run == run ? node->next : nullptr;
        if (run->last == node)
            run->last = node->previous && node->previous->run == run ? node->previous : nullptr;
        --run->members;
        if (node->record && node->record->queued && run->queued)
            --run->queued;
        node->run = nullptr;
    }
    if (node->previous)
        node->previous->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        last_ = node->previous;
    // The links are cleared, so a caller that walks on must have saved the neighbour before
    // calling.
    node->next = node->previous = nullptr;
}

// First node 0; after the last node +10; between two nodes their mean, or
// +10 when they are consecutive. The nodes after it are pushed up by 5 each
// until one is in order again.
void EctBasicBlock::Number(EctFlowNode* node) {
    // Orders 10 and 20 give a new node 15; 10 and 13 give 11. With 10 and 11 there is no room: the
    // node gets 20, and the loop below turns the old 11 into 25.
    EctFlowNode* prev = node->previous;
    EctFlowNode* next = node->next;
    if (!prev)
        node->order = 0;
    else if (!next)
        node->order = prev->order + 10;
    else if (next->order > prev->order + 1)
        node->order = prev->order + (next->order - prev->order) / 2;
    else
        node->order = prev->order + 10;
    // Stops at the first node already in order. Inserting in front of 0, 10, 20 gives the new node
    // 0 and the old first node 5; 10 is larger than 5, so the rest keep their numbers.
    for (EctFlowNode* n = node; n->next && n->next->order <= n->order; n = n->next)
        n->next->order = n->order + 5;
}

EctNodeIterator EctBasicBlock::InsertNode(EctNodeIterator position, EbkNode* data, uint32_t kind) {
    auto* node = new EctFlowNode(kind, data, this);
    EctFlowNode* before = position.Node();
    Link(node, before);
    Number(node);
    if (kind == EctNodeKind::Instruction) {
        // The callbacks run once the node is linked and numbered, so they can already compare its
        // position with others.
        graph_->Notify([&](EctFlowGraph::Callback* c) { c->NodeInserted(this, node); });
    } else if (kind == EctNodeKind::Label && node->next) {
        EctFlowGraph& g = *graph_;
        EbkLabelNode* labelNode = data ? data->AsLabelNode() : nullptr;
        // Read before NewBlock, which puts the new block last in layout. Unless this block was the
        // last one, the lines below take the new block off the tail and hang it right behind this
        // one.
        EctBasicBlock* oldLast = g.layoutLast_;
        EctBasicBlock* split = g.NewBlock(labelNode ? labelNode->Label() : nullptr);
        if (oldLast != this) {
            oldLast->nextInLayout = nullptr;
            g.layoutLast_ = oldLast;
            split->nextInLayout = nextInLayout;
            nextInLayout = split;
        }
        // Taken only after NewBlock, which grows the edge vectors and may move their elements. It
        // is a copy because this block's own set is cleared further down.
        EctEdgeSet successors = g.successors_[index_];
        ++g.edgeEdits_;
        // The split block takes over the outgoing edges, so the targets must name it as
        // predecessor instead. A block that looped to itself works too: its predecessor set then
        // holds the split block.
        for (uint32_t s : successors) {
            g.predecessors_[s].Reset(index_);
            g.predecessors_[s].Set(split->index_);
        }
        g.successors_[split->index_] = successors;
        g.successors_[index_].Clear();
        g.AddEdge(this, split);
        // The label moves along with everything after it and gets order 0 in the empty new block,
        // the next nodes 10, 20 and so on. The label therefore reaches the callbacks as a
        // NodeMoved, not as an insertion.
        MoveNodes(EctNodeIterator(node, this), LastNode(), split);
        return EctNodeIterator(node, split);
    }
    return EctNodeIterator(node, this);
}

// `last` must be `first` or a node after it; the checks only make sure that both lie in this
// block. On failure nothing has moved and the result is an empty position without a block.
EctNodeIterator EctBasicBlock::MoveNodes(EctNodeIterator first, EctNodeIterator last,
                                         EctBasicBlock* destination) {
    MsConsole& console = MsConsole::Instance();
    if (!first.Node() || first.Node()->block != this) {
        console.ReportInternalError("EctBasicBlock::MoveNodes",
                                    "Beginning of sequence to move is not in this block");
        return EctNodeIterator();
    }
    if (!last.Node() || last.Node()->block != this) {
        console.ReportInternalError(
            "EctBasicBlock::MoveNodes",
            "Beginning and end of sequence to move is not in the same block");
        return EctNodeIterator();
    }
    // The definitions among the nodes change blocks.
    EctPhiNode::WalksChanged();
    EctFlowNode* n = first.Node();
    // Both this end and each node's `next` are read before Unlink clears the links.
    EctFlowNode* end = last.Node()->next;
    while (n != end) {
        EctFlowNode* next = n->next;
        Unlink(n);
        destination->Link(n, nullptr);
        destination->Number(n);
        graph_->Notify([&](EctFlowGraph::Callback* c) {
            c->NodeMoved(n->kind, EctNodeIterator(n, this), EctNodeIterator(n, destination));
        });
        n = next;
    }
    // The nodes are relinked, not copied, so pointers to them stay good, but iterators made
    // earlier still name the old block.
    return EctNodeIterator(first.Node(), destination);
}

// The instruction-graph node before which new code goes: the position's own
// node, else the first one after it in this block or the blocks after it in
// layout; none at the end of the function.
static EbkNode* AnchorAfter(EctNodeIterator position) {
    for (EctBasicBlock* b = position.Block(); b; b = b->nextInLayout) {
        EctFlowNode* n = b == position.Block() ? position.Node() : b->First();
        for (; n; n = n->next)
            if (n->data)
                return n->data;
    }
    return nullptr;
}

EctNodeIterator EctBasicBlock::InsertInstruction(EctNodeIterator position,
                                                 EbkInstruction* instruction) {
    EbkGraph& source = *graph_->Source();
    EbkNode* code;
    EbkNode* anchor = AnchorAfter(position);
    // With no later node to go before, the code goes after the last node of the whole instruction
    // graph. An empty block without an anchor takes the first branch instead and passes a null
    // position.
    if (anchor || !last_)
        code = EctInsertInstructionNode(source, anchor, instruction, false);
    else
        code = EctInsertInstructionNode(source, source.Last(), instruction, true);
    // The instruction-graph node is made first because the flow node carries it, and NodeInserted
    // hands that flow node to the callbacks.
    return InsertNode(position, code, EctNodeKind::Instruction);
}

// The position must hold a node that has an instruction. The old flow node is freed, so pointers
// and iterators to it must not be used afterwards.
EctNodeIterator EctBasicBlock::ReplaceInstruction(EctNodeIterator node, EbkInstruction* instruction,
                                                  bool transfer) {
    EctFlowNode* old = node.Node();
    EbkGraph& source = *graph_->Source();
    EbkNode* code = EctInsertInstructionNode(source, old->data, instruction, false);
    auto* fresh = new EctFlowNode(EctNodeKind::Instruction, code, this);
    // The new node goes in before the old one leaves, so during NodeReplaced both are in the list
    // and analysis data can be carried across.
    Link(fresh, old);
    Number(fresh);
    graph_->Notify([&](EctFlowGraph::Callback* c) { c->NodeReplaced(fresh, old); });
    // Copied while the old instruction is still in its graph; it is unlinked next.
    if (transfer)
        EctCopyAttachedSets(old->data, code);
    EctUnlinkInstructionNode(source, old->data);
    graph_->Notify([&](EctFlowGraph::Callback* c) { c->NodeRemoved(old); });
    Unlink(old);
    delete old;
    return EctNodeIterator(fresh, this);
}

EctNodeIterator EctBasicBlock::RemoveNode(EctNodeIterator position) {
    EctFlowNode* node = position.Node();
    if (!node)
        return position;
    // Two notices frame the removal. At NodeRemoving the instruction is still in its graph; at
    // NodeRemoved it has been taken out, but the flow node is still linked and readable.
    graph_->Notify([&](EctFlowGraph::Callback* c) { c->NodeRemoving(node); });
    // Nodes of other kinds keep their instruction-graph node. RemoveBlock unlinks those of labels
    // and phis itself.
    if (node->data && node->kind == EctNodeKind::Instruction)
        EctUnlinkInstructionNode(*graph_->Source(), node->data);
    graph_->Notify([&](EctFlowGraph::Callback* c) { c->NodeRemoved(node); });
    EctFlowNode* next = node->next;
    Unlink(node);
    delete node;
    return EctNodeIterator(next, this);
}

// --- Flow graph ------------------------------------------------------------------------

EctFlowGraph::Callback::Callback(EctFlowGraph& graph)
    : graph_(graph), serial_(graph.nextCallbackSerial_++) {
    // The serial is the map key, so callbacks are told in the order they registered.
    graph_.callbacks_[serial_] = this;
}

EctFlowGraph::Callback::~Callback() {
    // Uses the graph, so a callback must be destroyed before it, and not from inside a
    // notification, where Notify's loop still stands on the map entry.
    graph_.callbacks_.erase(serial_);
}

EctFlowGraph::EctFlowGraph(EbkGraph* source, const EctFlowAnalyzerRules* rules)
    : source_(source), rules_(rules) {}

EctFlowGraph::~EctFlowGraph() = default;

void EctFlowGraph::SetEntryExit(EctBasicBlock* entry, EctBasicBlock* exit, bool exitCloses) {
    if (entryExitSet_) {
        GeCheck(false, "Called multiple times.");
        return;
    }
    entryExitSet_ = true;
    entry_ = entry;
    exit_ = exit;
    exitCloses_ = exitCloses ? 1 : 0;
}

// The block and its two edge sets must be added together, as all three are found by the same
// index. References into the edge vectors do not survive this call.
EctBasicBlock* EctFlowGraph::NewBlock(const EbkLabel* label) {
    ++edits_;
    ++edgeEdits_;
    uint32_t index = static_cast<uint32_t>(blocks_.size());
    blocks_.push_back(std::make_unique<EctBasicBlock>(this, index));
    EctBasicBlock* block = blocks_.back().get();
    if (layoutLast_)
        layoutLast_->nextInLayout = block;
    layoutLast_ = block;
    successors_.emplace_back();
    predecessors_.emplace_back();
    if (label)
        labels_[label] = block;
    return block;
}

EctBasicBlock* EctFlowGraph::GetBlockByKey(const EbkLabel* label) const {
    auto it = labels_.find(label);
    return it == labels_.end() ? nullptr : it->second;
}

EctBasicBlock* EctFlowGraph::BlockOf(const EbkNode* node) const {
    // Flow nodes may carry no data, so a null argument would otherwise match the first of those.
    if (!node)
        return nullptr;
    for (EctBasicBlock* b = FirstInLayout(); b; b = b->nextInLayout)
        for (const EctFlowNode* n = b->First(); n; n = n->next)
            if (n->data == node)
                return b;
    return nullptr;
}

// Each edge is kept at both ends, and the two sets must agree. Adding an edge twice leaves the
// sets as they were, though both counters still grow.
void EctFlowGraph::AddEdge(EctBasicBlock* from, EctBasicBlock* to) {
    ++edits_;
    ++edgeEdits_;
    successors_[from->Index()].Set(to->Index());
    predecessors_[to->Index()].Set(from->Index());
}

// Steps over one trailing exit node. The result can still be a label or another kind of node, or
// null for an empty block, so callers test it.
const EctFlowNode* EctFlowGraph::LastInstructionNode(const EctBasicBlock* block) {
    const EctFlowNode* n = block->Last();
    if (n && n->kind == EctNodeKind::Exit)
        n = n->previous;
    return n;
}

// The order of the tests matters when one block is both entry and exit: it does not fall through
// if the exit closes, does if it holds no instruction at its end, and otherwise counts as an exit.
bool EctFlowGraph::FallsThrough(const EctBasicBlock* block) const {
    if (!block || (block == exit_ && exitCloses_))
        return false;
    const EctFlowNode* last = LastInstructionNode(block);
    if (block == entry_ && (!last || !last->data))
        return true;
    if (block == exit_)
        return false;
    if (!last || !last->data)
        return true;
    return rules_->FallsThrough(last->data);
}

// Asks whether the last instruction returns from the routine; branches to other blocks are the
// matter of HasJumpTargets. A trailing exit node is skipped here, while there it makes the answer
// false.
bool EctFlowGraph::EndsInJump(const EctBasicBlock* block) const {
    const EctFlowNode* last = LastInstructionNode(block);
    if (!last || !last->data || last->kind != EctNodeKind::Instruction)
        return false;
    return rules_->LeavesRoutine(last->data);
}

bool EctFlowGraph::HasJumpTargets(const EctBasicBlock* block) const {
    const EctFlowNode* last = block->Last();
    if (!last || last->kind == EctNodeKind::Exit || !last->data ||
        last->kind != EctNodeKind::Instruction)
        return false;
    return rules_->TargetCount(last->data) != 0;
}

namespace {

// Depth-first over one kind of edge sets without recursion: each block, once
// the blocks it leads to are done, goes to the head of the list.
class OrderSearch {
public:
    OrderSearch(const std::vector<std::unique_ptr<EctBasicBlock>>& blocks,
                const std::vector<EctEdgeSet>& edges, bool forward)
        : blocks_(blocks), edges_(edges), forward_(forward), visited_(blocks.size(), false) {}

    void Mark(const EctBasicBlock* block) { visited_[block->Index()] = true; }
    bool Visited(const EctBasicBlock* block) const { return visited_[block->Index()]; }

    // Later runs put their blocks in front of those of earlier runs. With edges 0 to 1, 0 to 2, 1
    // to 3 and 2 to 3, a run from 0 finishes 3, 1, 2, 0, and the list reads 0, 2, 1, 3.
    void Run(EctBasicBlock* start) {
        if (!start || visited_[start->Index()])
            return;
        struct Frame {
            EctBasicBlock* block;
            uint32_t next;
        };
        std::vector<Frame> stack{{start, 0}};
        // Blocks are marked when they go on the stack, not when finished, so a loop cannot stack
        // one twice.
        visited_[start->Index()] = true;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const EctEdgeSet& set = edges_[top.block->Index()];
            if (top.next < set.Count()) {
                // The counter advances before push_back, which may move the frames and leave `top`
                // dangling; `top` is not touched again in this round.
                uint32_t s = set[top.next++];
                if (!visited_[s]) {
                    visited_[s] = true;
                    stack.push_back({blocks_[s].get(), 0});
                }
                continue;
            }
            Push(top.block);
            stack.pop_back();
        }
    }
    void Push(EctBasicBlock* block) {
        if (forward_)
            block->nextInForward = head;
        else
            block->nextInBackward = head;
        head = block;
    }

    EctBasicBlock* head = nullptr;

private:
    const std::vector<std::unique_ptr<EctBasicBlock>>& blocks_;
    const std::vector<EctEdgeSet>& edges_;
    bool forward_;
    std::vector<bool> visited_;
};

} // namespace

void EctFlowGraph::ComputeOrders() {
    // Old links must go: blocks appended below without a search would keep theirs, and the list
    // might not end.
    for (auto& b : blocks_) {
        b->nextInForward = nullptr;
        b->nextInBackward = nullptr;
    }

    OrderSearch forward(blocks_, successors_, true);
    // The exit is searched before the entry, so it ends up behind the blocks found from the entry
    // alone.
    forward.Run(exit_);
    forward.Run(entry_);
    forward_ = forward.head;
    ++forwardVersion_;
    EctBasicBlock* tail = forward_;
    while (tail && tail->nextInForward)
        tail = tail->nextInForward;
    // Blocks that neither search reached are appended in index order, so the forward list covers
    // them as well.
    for (auto& b : blocks_) {
        if (forward.Visited(b.get()))
            continue;
        if (tail)
            tail->nextInForward = b.get();
        else
            forward_ = b.get();
        tail = b.get();
    }

    // The backward list is built from its far end: the entry's search first, the exit last and so
    // at the head. For the four blocks above, with entry 0 and exit 3, it reads 3, 2, 1, 0.
    OrderSearch backward(blocks_, predecessors_, false);
    backward.Run(entry_);
    if (exit_) {
        // Marked without being listed, so that no search passes through the exit before it is
        // pushed at the end.
        backward.Mark(exit_);
        for (uint32_t p : predecessors_[exit_->Index()])
            backward.Run(blocks_[p].get());
    }
    for (EctBasicBlock* b = FirstInLayout(); b; b = b->nextInLayout)
        backward.Run(b);
    // The exit goes last, unless it is the entry block itself (a routine
    // without instructions), which is in the list already.
    if (exit_ && exit_ != entry_)
        backward.Push(exit_);
    backward_ = backward.head;
}

// Empties the block, and detaches it only if nothing had to stay. The block object itself is kept,
// so pointers to it remain valid.
bool EctFlowGraph::RemoveBlock(EctBasicBlock* block) {
    Notify([&](Callback* c) { c->BlockCleared(block); });
    // RemoveNode unlinks code for instruction nodes only, so labels and phis lose theirs here.
    // Clearing `data` keeps the flow nodes from pointing at a deleted node.
    for (EctFlowNode* n = block->First(); n; n = n->next) {
        if (n->kind == EctNodeKind::BlockMerge || n->kind == EctNodeKind::Exit || !n->data)
            continue;
        if (n->kind == EctNodeKind::Label || n->kind == EctNodeKind::Phi) {
            // A label leaves the instruction graph with its block.
            EctUnlinkInstructionNode(*source_, n->data);
            n->data = nullptr;
        }
    }
    bool removed = false;
    bool metExit = false;
    EctNodeIterator it = block->Begin();
    // Removal stops at a block merge or phi node, which stays with all that follows it. An exit
    // node is stepped over and also stays.
    while (!it.IsEnd()) {
        EctFlowNode* n = it.Node();
        if (n->kind == EctNodeKind::BlockMerge || n->kind == EctNodeKind::Phi)
            break;
        if (n->kind == EctNodeKind::Exit) {
            metExit = true;
            it.Next();
            continue;
        }
        // The table is found by walking on from the jump, so it must go before the jump does.
        if (n->data && EctIsFollowedBySwitch(n->data))
            EctUnlinkFollowingTable(*source_, n->data);
        it = block->RemoveNode(it);
        removed = true;
    }
    // Edges are cut only when the walk reached the end and met no exit node; otherwise the block
    // still holds nodes and keeps its edges.
    if (it.IsEnd() && !metExit) {
        uint32_t index = block->Index();
        ++edgeEdits_;
        for (uint32_t s : EctEdgeSet(successors_[index]))
            predecessors_[s].Reset(index);
        for (uint32_t p : EctEdgeSet(predecessors_[index]))
            successors_[p].Reset(index);
        successors_[index].Clear();
        predecessors_[index].Clear();
        // Entry and exit stay in the block lists even when they are empty and without edges.
        if (block != entry_ && block != exit_) {
            // One routine serves both orders through the member pointer. A block that is not in
            // the list changes nothing, and the removed block keeps its own link, so a loop
            // standing on it can still go on.
            auto unlink = [&](EctBasicBlock*& head, EctBasicBlock* EctBasicBlock::*link) {
                if (head == block) {
                    head = block->*link;
                    return;
                }
                for (EctBasicBlock* b = head; b; b = b->*link)
                    if (b->*link == block) {
                        b->*link = block->*link;
                        return;
                    }
            };
            unlink(forward_, &EctBasicBlock::nextInForward);
            ++forwardVersion_;
            unlink(backward_, &EctBasicBlock::nextInBackward);
            EctBasicBlock* before = nullptr;
            for (EctBasicBlock* b = FirstInLayout(); b && b != block; b = b->nextInLayout)
                before = b;
            if (before) {
                // The first block in layout has none before it and stays. If the last one goes,
                // layoutLast_ must step back, or NewBlock would hang the next block behind a
                // detached one.
                before->nextInLayout = block->nextInLayout;
                if (layoutLast_ == block)
                    layoutLast_ = before;
            }
        }
    }
    return removed;
}

// --- Instruction-graph routines --------------------------------------------------------

EbkNode* EctInsertInstructionNode(EbkGraph& graph, EbkNode* position, EbkInstruction* instruction,
                                  bool atEnd) {
    // The second argument is true to insert before the position, hence the negated atEnd.
    graph.StartPatchingAt(position, !atEnd);
    EbkNode* node = graph.SendInstruction(instruction);
    graph.Invalidate();
    graph.EndPatching();
    return node;
}

void EctUnlinkInstructionNode(EbkGraph& graph, EbkNode* node) {
    graph.DeleteNode(node);
    graph.Invalidate();
}

void EctUnlinkPrecedingSyncNodes(EbkGraph& graph, EbkNode* node) {
    EbkNode* first = node;
    // Goes back to the start of the run and then deletes forward up to the node, which itself
    // stays. The next node is read before each deletion.
    while (first->Previous() && first->Previous()->AsSyncNode())
        first = first->Previous();
    while (first != node) {
        EbkNode* next = first->Next();
        EctUnlinkInstructionNode(graph, first);
        first = next;
    }
}

// The kind of the object node is not checked here: without a switch table behind the node, an
// ordinary object node would be deleted. RemoveBlock therefore asks EctIsFollowedBySwitch first.
void EctUnlinkFollowingTable(EbkGraph& graph, EbkNode* node) {
    EbkNode* table = EctNextObjectNode(node);
    if (!table)
        return;
    // The node's successor is read anew each time, as every deletion changes it. The loop ends
    // because the table was found after the node.
    while (node->Next() != table)
        EctUnlinkInstructionNode(graph, node->Next());
    EctUnlinkInstructionNode(graph, table);
}

void EctCopyAttachedSets(const EbkNode* oldNode, EbkNode* newNode) {
    const EbkCodeNode* from = oldNode ? oldNode->AsCodeNode() : nullptr;
    EbkCodeNode* to = newNode ? newNode->AsCodeNode() : nullptr;
    if (!from || !to)
        return;
    // Whole maps: the code may already run in the frames of several
    // functions, each with its own list.
    for (uint32_t i = 0; i < from->GetAttachedSetCount(); ++i) {
        // Each set keeps its index. Where the old node has none or an empty one, the new node's
        // set at that index is left alone.
        const EbkAttachedSet* set = from->GetAttachedSet(i);
        if (set && set->Size() != 0)
            to->ReplaceAttachedSet(*set, i);
    }
}

EbkNode* EctNextObjectNode(const EbkNode* node) {
    return node ? EbkNode::NextObjectNode(node) : nullptr;
}

bool EctIsFollowedBySwitch(const EbkNode* node) {
    if (!node || !node->AsObjectNode())
        return false;
    EbkNode* next = EctNextObjectNode(node);
    return next && next->AsSwitchNode();
}

// Gives 0 when the next object node is no switch or has no table. The node itself is not tested
// for being an object node, as EctIsFollowedBySwitch does.
uint32_t EctSwitchTargetCount(const EbkNode* node) {
    EbkNode* next = EctNextObjectNode(node);
    EbkSwitchNode* sw = next ? next->AsSwitchNode() : nullptr;
    return sw && sw->Table() ? sw->Table()->LabelCount() : 0;
}

EbkLabel* EctSwitchTargetLabel(const EbkNode* node, uint32_t i) {
    EbkNode* next = EctNextObjectNode(node);
    EbkSwitchNode* sw = next ? next->AsSwitchNode() : nullptr;
    // Valid indices run from 0 to EctSwitchTargetCount minus 1; with three labels, index 3 gives
    // null.
    if (!sw || !sw->Table() || i >= sw->Table()->LabelCount())
        return nullptr;
    return sw->Table()->labels[i];
}
