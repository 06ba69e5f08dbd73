#pragma once

// The flow analysis' view of one function's instruction graph: basic blocks
// of flow nodes with successor and predecessor sets, a forward and a backward
// block order, and a data-flow record per instruction. Edits made through a
// block change the instruction graph and the flow graph together and are
// reported to the registered callbacks.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctPooledObject.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class EbkGraph;
class EbkInstruction;
class EbkLabel;
class EbkNode;
class EctBasicBlock;
class EctBlockChains;
class EctDUChain;
class EctFlowGraph;
struct EctDominatorSlot;
class EctFlowNode;

// Kinds of flow nodes.
namespace EctNodeKind {
enum : uint32_t {
    Instruction = 1,
    Label = 2,
    Entry = 3,
    // First node after the label of a block the def-use analysis selects;
    // defines every real resource.
    BlockMerge = 4,
    Phi = 5,
    Exit = 6,
};
}

class EctDataFlowRecord;
struct EctNodeRun;

class EctFlowNode : public EctPooledObject<EctFlowNode> {
public:
    EctFlowNode(uint32_t kind, EbkNode* data, EctBasicBlock* block)
        : kind(kind), data(data), block(block) {}
    ~EctFlowNode();

    EctFlowNode* next = nullptr;
    EctFlowNode* previous = nullptr;
    uint32_t kind;
    // Increases along the block: compares two positions of one block.
    uint32_t order = 0;
    EbkNode* data;
    EctDataFlowRecord* record = nullptr;
    EctBasicBlock* block;
    // The run of its block it belongs to while linked.
    EctNodeRun* run = nullptr;
};

// A run of consecutive nodes of one block, the resources their records use
// or define, and how many of its records are in the evaluator's queue. A
// backward search for the chains of some resources passes a whole run that
// touches none of them; a sweep over the queued nodes passes a run that
// holds none.
struct EctNodeRun {
    EctFlowNode* first = nullptr;
    EctFlowNode* last = nullptr;
    uint32_t members = 0;
    uint32_t queued = 0;
    // Resources are added as they come; one that a member stopped touching,
    // or a member that left, makes the set stale until next asked for.
    EctBitSet touched;
    bool stale = false;

    const EctBitSet& Touched() {
        if (stale)
            Refresh();
        return touched;
    }
    void Refresh();
};

// The node's record now uses or defines the resources too.
inline void EctNoteTouched(EctFlowNode* node, const EctBitSet& resources) {
    if (node && node->run)
        node->run->touched.UnionWith(resources);
}
inline void EctNoteTouched(EctFlowNode* node, uint32_t resource) {
    if (node && node->run)
        node->run->touched.Set(resource);
}
// The node's record no longer uses or defines some resource.
inline void EctNoteUntouched(EctFlowNode* node) {
    if (node && node->run)
        node->run->stale = true;
}

// A position in a block's node list: a node, or the end of the list.
class EctNodeIterator {
public:
    EctNodeIterator() = default;
    EctNodeIterator(EctFlowNode* node, EctBasicBlock* block) : node_(node), block_(block) {}

    static EctNodeIterator AtEnd(EctBasicBlock* block) { return EctNodeIterator(nullptr, block); }
    void Copy(const EctNodeIterator& other) { *this = other; }

    // The end position stays at the end.
    void Next();
    // From the end to the last node; from the first node to the end.
    void Previous();
    EctNodeIterator PostIncrement() {
        EctNodeIterator was = *this;
        Next();
        return was;
    }
    static bool NotEqual(const EctNodeIterator& a, const EctNodeIterator& b) {
        return a.node_ != b.node_ || a.block_ != b.block_;
    }
    bool operator==(const EctNodeIterator& other) const { return !NotEqual(*this, other); }
    // a's node comes before b's: by block index, then by order number. False
    // when a is at an end; true when only b is.
    static bool Before(const EctNodeIterator& a, const EctNodeIterator& b);

    EctFlowNode* Node() const { return node_; }
    EctBasicBlock* Block() const { return block_; }
    bool IsEnd() const { return node_ == nullptr; }
    // The instruction-graph node; none at the end.
    EbkNode* EbkNodeAt() const;
    bool IsKind(uint32_t kind) const { return node_ && node_->kind == kind; }
    bool IsInstruction() const { return IsKind(EctNodeKind::Instruction); }
    bool IsKind2() const { return IsKind(EctNodeKind::Label); }
    bool IsEntry() const { return IsKind(EctNodeKind::Entry); }
    bool IsPhi() const { return IsKind(EctNodeKind::Phi); }

private:
    EctFlowNode* node_ = nullptr;
    EctBasicBlock* block_ = nullptr;
};

// The chains of one node by resource: the few resources it uses or defines,
// in increasing order.
class EctChainSlots {
public:
    using Entry = std::pair<uint32_t, EctDUChain*>;
    EctDUChain* Get(uint32_t resource) const {
        auto it = Find(resource);
        return it != items_.end() && it->first == resource ? it->second : nullptr;
    }
    // A null chain clears the slot.
    void Put(uint32_t resource, EctDUChain* chain) {
        // Slots filled in increasing order go to the end.
        if (chain && (items_.empty() || items_.back().first < resource)) {
            items_.emplace_back(resource, chain);
            return;
        }
        auto it = Find(resource);
        bool present = it != items_.end() && it->first == resource;
        if (!chain) {
            if (present)
                items_.erase(it);
        } else if (present) {
            it->second = chain;
        } else {
            items_.insert(it, Entry(resource, chain));
        }
    }
    void Clear() { items_.clear(); }
    // Room for n slots, so that filling them in order grows no array.
    void Reserve(size_t n) { items_.reserve(n); }
    std::vector<Entry>::const_iterator begin() const { return items_.begin(); }
    std::vector<Entry>::const_iterator end() const { return items_.end(); }

private:
    std::vector<Entry>::iterator Find(uint32_t resource) {
        return std::lower_bound(items_.begin(), items_.end(), resource,
                                [](const Entry& e, uint32_t r) { return e.first < r; });
    }
    std::vector<Entry>::const_iterator Find(uint32_t resource) const {
        return std::lower_bound(items_.begin(), items_.end(), resource,
                                [](const Entry& e, uint32_t r) { return e.first < r; });
    }

    std::vector<Entry> items_;
};

// What the flow analysis knows of a flow node: the resources it uses and
// defines, the chain it reads for each used resource and the chain it
// starts for each defined one, whether it must be kept whatever its uses,
// and whether it stands for memory. Made by the flow tracker; setting or
// clearing a chain sets or clears the resource in the matching set.
class EctMemoryNode;
class EctMemoryBlock;

class EctDataFlowRecord : public EctPooledObject<EctDataFlowRecord> {
public:
    EctDataFlowRecord(EctFlowNode* node, uint8_t keep, uint8_t memory)
        : node(node), flags{keep, memory}, serial(NextSerial()) {}
    EctDataFlowRecord(EctFlowNode* node, const EctBitSet& uses, const EctBitSet& defs, uint8_t keep,
                      uint8_t memory)
        : node(node), used(uses), defined(defs), flags{keep, memory}, serial(NextSerial()) {}

    EctNodeIterator Position() const;
    EctDUChain* GetUseChain(uint32_t resource) const { return useChains.Get(resource); }
    EctDUChain* GetDefinitionChain(uint32_t resource) const { return defChains.Get(resource); }
    void SetUseChain(uint32_t resource, EctDUChain* chain);
    void SetDefinitionChain(uint32_t resource, EctDUChain* chain);
    // Deletes the chains the node defines and forgets those it reads; their
    // resources leave the used and defined sets.
    void ClearChains();
    // As ClearChains for a record that is deleted next: its sets stay.
    void DropChains();
    // A new chain at this node when none is given; recorded as the def chain.
    EctDUChain* CreateDefinition(uint32_t resource, EctDUChain* chain = nullptr);
    void CreateDefinitions(const EctBitSet& resources);
    // The node reads chains[r] for every r of the set.
    void AddUses(const EctBitSet& resources, const std::vector<EctDUChain*>& chains);
    bool Keep() const { return flags[0] != 0; }
    void SetKeep(bool keep) { flags[0] = keep ? 1 : 0; }
    bool Memory() const { return flags[1] != 0; }
    void SetMemory(bool memory) { flags[1] = memory ? 1 : 0; }
    // The memory node of the space; none when the node has none there.
    EctMemoryNode* MemoryNode(uint32_t space) const {
        return space < memoryNodes.size() ? memoryNodes[space] : nullptr;
    }
    bool HasMemoryNodes() const {
        for (EctMemoryNode* n : memoryNodes)
            if (n)
                return true;
        return false;
    }

    EctFlowNode* node;
    EctBitSet used;
    EctBitSet defined;
    EctChainSlots useChains;
    EctChainSlots defChains;
    uint8_t flags[2];
    // In the evaluator's queue.
    uint8_t queued = 0;
    // Not yet proven needed, while the dead-code finder's first scan runs.
    uint8_t unproven = 0;
    // Creation order: the record's identity where records are ordered.
    uint64_t serial;
    // The real memory tracker's node per memory space, made on first access.
    std::vector<EctMemoryNode*> memoryNodes;

private:
    static uint64_t NextSerial() {
        static uint64_t next = 0;
        return next++;
    }
};

class EctBasicBlock {
public:
    EctBasicBlock(EctFlowGraph* graph, uint32_t index);
    ~EctBasicBlock();
    EctBasicBlock(const EctBasicBlock&) = delete;
    EctBasicBlock& operator=(const EctBasicBlock&) = delete;

    EctFlowGraph* Graph() const { return graph_; }
    uint32_t Index() const { return index_; }
    EctFlowNode* First() const { return first_; }
    EctFlowNode* Last() const { return last_; }
    EctNodeIterator Begin() { return EctNodeIterator(first_, this); }
    EctNodeIterator End() { return EctNodeIterator::AtEnd(this); }
    EctNodeIterator LastNode() { return EctNodeIterator(last_, this); }

    // Links a new node before the position (at the end for the end
    // position) and numbers it. A label inserted before other nodes splits
    // the block: the nodes from the label on move to a new block that
    // follows this one.
    EctNodeIterator InsertNode(EctNodeIterator position, EbkNode* data, uint32_t kind);
    // Has the instruction graph make a code node for the instruction at the
    // matching place and inserts an instruction node for it.
    EctNodeIterator InsertInstruction(EctNodeIterator position, EbkInstruction* instruction);
    // The new instruction takes the old one's place; with `transfer` its
    // attached sets are copied. The position of the new node.
    EctNodeIterator ReplaceInstruction(EctNodeIterator node, EbkInstruction* instruction,
                                       bool transfer);
    // Removes the node (and its instruction from the instruction graph); the
    // position of the node after it.
    EctNodeIterator RemoveNode(EctNodeIterator node);
    // Moves first..last (both in this block) to the end of the destination;
    // the position of the first moved node.
    EctNodeIterator MoveNodes(EctNodeIterator first, EctNodeIterator last,
                              EctBasicBlock* destination);

    EctBasicBlock* nextInLayout = nullptr;
    EctBasicBlock* nextInForward = nullptr;
    EctBasicBlock* nextInBackward = nullptr;
    // The def-use chains at the block's end; made by the flow tracker.
    std::unique_ptr<EctBlockChains> chains;
    // Dominator-tree node and loop; none for a block the entry cannot reach.
    std::unique_ptr<EctDominatorSlot> dominatorSlot;

private:
    friend class EctFlowGraph;
    void Link(EctFlowNode* node, EctFlowNode* before);
    void Unlink(EctFlowNode* node);
    void Number(EctFlowNode* node);
    // Puts a node just linked into a run: the one it lies inside, else a
    // neighbour's that is not full, else a new one.
    void JoinRun(EctFlowNode* node);

    EctFlowGraph* graph_;
    uint32_t index_;
    EctFlowNode* first_ = nullptr;
    EctFlowNode* last_ = nullptr;
    // Every run made for the block's nodes, empty ones too.
    std::vector<std::unique_ptr<EctNodeRun>> runs_;
};

// The target's answers about control flow of instruction-graph nodes.
class EctFlowAnalyzerRules {
public:
    // Control can pass from the node to the next one.
    virtual bool FallsThrough(const EbkNode* node) const = 0;
    // The node returns from the routine.
    virtual bool LeavesRoutine(const EbkNode* node) const = 0;
    // Explicit branch targets (0 for a plain instruction).
    virtual uint32_t TargetCount(const EbkNode* node) const = 0;
    // The label of target i; none when there is no such target.
    virtual EbkLabel* TargetLabel(const EbkNode* node, uint32_t i) const = 0;

protected:
    ~EctFlowAnalyzerRules() = default;
};

// The blocks at the other ends of one block's edges, in increasing order.
// Kept sparse: a block has few edges, but their indices can lie far apart
// (the jumps of a compare chain to case blocks placed after it), and a bit
// set per block would then take memory quadratic in the function's size.
class EctEdgeSet {
public:
    // True when the block was not in the set before.
    bool Set(uint32_t index) {
        if (items_.empty() || items_.back() < index) {
            items_.push_back(index);
            return true;
        }
        auto at = std::lower_bound(items_.begin(), items_.end(), index);
        if (*at == index)
            return false;
        items_.insert(at, index);
        return true;
    }
    // True when the block was in the set before.
    bool Reset(uint32_t index) {
        auto at = std::lower_bound(items_.begin(), items_.end(), index);
        if (at == items_.end() || *at != index)
            return false;
        items_.erase(at);
        return true;
    }
    void Clear() { items_.clear(); }
    bool Contains(uint32_t index) const {
        return std::binary_search(items_.begin(), items_.end(), index);
    }
    bool IsEmpty() const { return items_.empty(); }
    uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
    uint32_t operator[](uint32_t position) const { return items_[position]; }
    std::vector<uint32_t>::const_iterator begin() const { return items_.begin(); }
    std::vector<uint32_t>::const_iterator end() const { return items_.end(); }

private:
    std::vector<uint32_t> items_;
};

class EctFlowGraph {
public:
    // Notified synchronously of every edit; registers itself with the graph
    // for its lifetime.
    class Callback {
    public:
        explicit Callback(EctFlowGraph& graph);
        virtual ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

        // All do nothing by default.
        virtual void NodeInserted(EctBasicBlock*, EctFlowNode*) {}
        virtual void NodeRemoving(EctFlowNode*) {}
        // The node is gone for the analysis; it is unlinked and freed next.
        virtual void NodeRemoved(EctFlowNode*) {}
        virtual void NodeReplaced(EctFlowNode* /*newNode*/, EctFlowNode* /*oldNode*/) {}
        // The nodes of an unreachable block are about to be removed.
        virtual void BlockCleared(EctBasicBlock*) {}
        // A node of the kind moved from one position to another.
        virtual void NodeMoved(uint32_t /*kind*/, const EctNodeIterator& /*from*/,
                               const EctNodeIterator& /*to*/) {}

    private:
        EctFlowGraph& graph_;
        uint32_t serial_;
    };

    EctFlowGraph(EbkGraph* source, const EctFlowAnalyzerRules* rules);
    ~EctFlowGraph();
    EctFlowGraph(const EctFlowGraph&) = delete;
    EctFlowGraph& operator=(const EctFlowGraph&) = delete;

    EbkGraph* Source() const { return source_; }
    const EctFlowAnalyzerRules* Rules() const { return rules_; }

    // Allowed once; a second call fails "Called multiple times.".
    void SetEntryExit(EctBasicBlock* entry, EctBasicBlock* exit, bool exitCloses);
    EctBasicBlock* EntryBlock() const { return entry_; }
    EctBasicBlock* ExitBlock() const { return exit_; }
    bool ExitCloses() const { return exitCloses_ != 0; }

    // A new block with the next index, last in layout; a label is mapped to
    // it.
    EctBasicBlock* NewBlock(const EbkLabel* label);
    EctBasicBlock* GetBlock(uint32_t index) const { return blocks_[index].get(); }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }
    EctBasicBlock* GetBlockByKey(const EbkLabel* label) const;
    // The block that holds an instruction-graph node; none when absent.
    // Found by a walk of the blocks: the analyses never ask, and a table
    // kept for each node inserted and moved cost every build.
    EctBasicBlock* BlockOf(const EbkNode* node) const;

    void AddEdge(EctBasicBlock* from, EctBasicBlock* to);
    const EctEdgeSet& GetSuccessorSet(const EctBasicBlock* block) const {
        return successors_[block->Index()];
    }
    const EctEdgeSet& GetPredecessorSet(const EctBasicBlock* block) const {
        return predecessors_[block->Index()];
    }

    EctBasicBlock* BlocksBegin() const { return entry_; }
    EctBasicBlock* FirstInLayout() const { return blocks_.empty() ? nullptr : blocks_[0].get(); }
    EctBasicBlock* FirstInForward() const { return forward_; }
    // Changes whenever the forward order changes.
    uint64_t ForwardOrderVersion() const { return forwardVersion_; }
    // Grows with every edit the callbacks hear of, every new block and every
    // new edge: equal counts mean the graph did not change in between.
    uint64_t EditCount() const { return edits_; }
    // Grows with every new block and every edge added or taken away.
    uint64_t EdgeEditCount() const { return edgeEdits_; }
    EctBasicBlock* FirstInBackward() const { return backward_; }

    // Tests on the block's last instruction.
    bool FallsThrough(const EctBasicBlock* block) const;
    bool EndsInJump(const EctBasicBlock* block) const;
    bool HasJumpTargets(const EctBasicBlock* block) const;

    // Fills the instruction map and computes the forward and backward block
    // orders.
    void ComputeOrders();
    // Whether any node was removed.
    bool RemoveBlock(EctBasicBlock* block);

private:
    friend class EctBasicBlock;
    friend class Callback;
    template <class F> void Notify(F f) {
        ++edits_;
        for (auto& entry : callbacks_)
            f(entry.second);
    }
    // The block's last node before a trailing exit node.
    static const EctFlowNode* LastInstructionNode(const EctBasicBlock* block);

    EbkGraph* source_;
    const EctFlowAnalyzerRules* rules_;
    EctBasicBlock* entry_ = nullptr;
    EctBasicBlock* exit_ = nullptr;
    uint8_t exitCloses_ = 0;
    bool entryExitSet_ = false;
    std::vector<std::unique_ptr<EctBasicBlock>> blocks_;
    std::vector<EctEdgeSet> successors_;
    std::vector<EctEdgeSet> predecessors_;
    EctBasicBlock* layoutLast_ = nullptr;
    EctBasicBlock* forward_ = nullptr;
    uint64_t forwardVersion_ = 0;
    uint64_t edits_ = 0;
    uint64_t edgeEdits_ = 0;
    EctBasicBlock* backward_ = nullptr;
    // Looked up only, never walked.
    std::unordered_map<const EbkLabel*, EctBasicBlock*> labels_;
    // By registration serial, so notifications go in a fixed order.
    std::map<uint32_t, Callback*> callbacks_;
    uint32_t nextCallbackSerial_ = 0;
};

// Routines through which the flow graph edits the instruction graph.
// Inserts a code node for the instruction before the position's node, or
// after it when atEnd; the new node.
EbkNode* EctInsertInstructionNode(EbkGraph& graph, EbkNode* position, EbkInstruction* instruction,
                                  bool atEnd);
void EctUnlinkInstructionNode(EbkGraph& graph, EbkNode* node);
// Unlinks the run of sync nodes right before the node.
void EctUnlinkPrecedingSyncNodes(EbkGraph& graph, EbkNode* node);
// Unlinks every node after the node up to and including the next object
// node (the switch table of an indexed jump).
void EctUnlinkFollowingTable(EbkGraph& graph, EbkNode* node);
void EctCopyAttachedSets(const EbkNode* oldNode, EbkNode* newNode);
// An object node whose next object node is a switch table.
bool EctIsFollowedBySwitch(const EbkNode* node);
uint32_t EctSwitchTargetCount(const EbkNode* node);
EbkLabel* EctSwitchTargetLabel(const EbkNode* node, uint32_t i);
EbkNode* EctNextObjectNode(const EbkNode* node);
