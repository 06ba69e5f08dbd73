#pragma once

// The instruction trie of cross call: chains of graph nodes that begin at
// given start nodes, inserted one level per object node, equal nodes sharing
// a trie node that counts the chains through it. Jumps and labels compare by
// the distances (in object nodes) to the nodes they are related to, other
// instructions through the cross-call handler. A forward trie holds the code
// that follows its starts, a backward trie the code in front of them.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <unordered_map>
#include <vector>

class EbkCodeNode;
class EbkCrossCallHandler;
class EbkGraph;
class EbkLabelNode;
class EbkNode;
class EbkObjectNode;
class InstrNodeCode;
class InstrNodeJump;
class InstrNodeLabel;
class InstrNodePad;
class InstrTrie;

// Object positions of the graphs a search looks at, counted from each
// graph's first object node; built per graph on first use and kept up to
// date as occurrences are replaced by calls.
class EbkObjectPositions {
public:
    // The position of an object node; -1 outside every graph.
    int32_t Of(const EbkNode* node);
    // k when b is the k-th object node before a, -k when after; a large
    // value when the two lie in different graphs.
    int32_t StepCount(const EbkNode* a, const EbkNode* b);
    // From the label forward, the position of the first object node that is
    // one of its predecessors; -1 when none lies after it.
    int32_t BackEdgeDistance(const EbkLabelNode& label);
    // The graph changed: its positions are counted again on next use.
    void Forget(const EbkGraph* graph);
    // The object nodes of the serials `gone` (a run of the graph, perhaps
    // deleted) left it and `by` took their place.
    void Replace(const EbkGraph* graph, const std::vector<uint32_t>& gone, const EbkNode* by);

private:
    // Each object node holds a slot in node order; a slot whose node left
    // counts no more (a Fenwick tree over the slots that count). A node's
    // slot is kept in a table by node serial, marked with the epoch of the
    // counting that gave it: a slot of an earlier counting of the graph, or
    // of another graph, is no slot.
    struct Slots {
        uint32_t epoch = 0;
        std::vector<int32_t> tree;
        void Add(uint32_t at, int32_t value);
        int32_t Before(uint32_t at) const;
    };
    struct NodeSlot {
        uint32_t epoch = 0;
        uint32_t slot = 0;
    };
    Slots& Indexed(const EbkGraph* graph);
    // The slot of the node of the serial in the graph's counting, 0 for none.
    uint32_t SlotOf(uint32_t serial, const Slots& slots) const;
    void SetSlot(uint32_t serial, NodeSlot value);
    std::unordered_map<const EbkGraph*, Slots> graphs_;
    std::vector<NodeSlot> nodeSlots_;
    uint32_t lastEpoch_ = 0;
    // The graph asked last, as most questions ask about one graph in a row.
    const EbkGraph* lastGraph_ = nullptr;
    Slots* lastSlots_ = nullptr;
};

class InstrNode {
public:
    virtual ~InstrNode() = default;
    virtual InstrNodeCode* AsCode() { return nullptr; }
    virtual const InstrNodeCode* AsCode() const { return nullptr; }
    virtual InstrNodeLabel* AsLabel() { return nullptr; }
    virtual const InstrNodeLabel* AsLabel() const { return nullptr; }
    virtual InstrNodeJump* AsJump() { return nullptr; }
    virtual const InstrNodeJump* AsJump() const { return nullptr; }
    virtual InstrNodePad* AsPad() { return nullptr; }
    virtual const InstrNodePad* AsPad() const { return nullptr; }
    // One chain fewer passes (and ends) here; the new count.
    virtual uint32_t Release() {
        if (count)
            --count;
        return count;
    }

    InstrNode* nextSibling = nullptr;
    InstrNode* firstChild = nullptr;
    std::vector<int32_t> referenceDistances;
    uint32_t count = 0;
    uint8_t cannotEnd = 0;
    uint8_t lazy = 0;
    EbkObjectNode* representative = nullptr;
    // The tree above, and the level (0 at the root list).
    InstrNode* parent = nullptr;
    uint32_t level = 0;
    // The node's index in its trie.
    uint32_t id = 0;
    // The search's choice of how a path goes on below the node.
    InstrNode* nextOnPath = nullptr;
    // While chains are inserted: the last child and how many there are.
    InstrNode* lastChild = nullptr;
    uint32_t childCount = 0;
};

class InstrNodeCode : public InstrNode {
public:
    InstrNodeCode* AsCode() override { return this; }
    const InstrNodeCode* AsCode() const override { return this; }
    uint32_t Release() override {
        if (endCount)
            --endCount;
        return InstrNode::Release();
    }
    // Chains may end at this call, and how many do.
    uint8_t endFlag = 0;
    uint32_t endCount = 0;
};

class InstrNodeLabel : public InstrNode {
public:
    InstrNodeLabel* AsLabel() override { return this; }
    const InstrNodeLabel* AsLabel() const override { return this; }
    // Entered from outside the chain: moved code needs a label of its own.
    uint8_t reachedFromOutside = 0;
};

class InstrNodeJump : public InstrNode {
public:
    InstrNodeJump* AsJump() override { return this; }
    const InstrNodeJump* AsJump() const override { return this; }
};

class InstrNodePad : public InstrNode {
public:
    InstrNodePad* AsPad() override { return this; }
    const InstrNodePad* AsPad() const override { return this; }
};

// A path from the root level down, one trie node per level.
class InstrPath {
public:
    bool Empty() const { return nodes.empty(); }
    size_t Length() const { return nodes.size(); }
    std::vector<InstrNode*> nodes;
    InstrTrie* trie = nullptr;
    // Ends at a call that chains may end at: counted by its end count, and
    // no return is charged.
    uint8_t endByte = 0;
};

struct InstrBestPath {
    InstrPath path;
    uint32_t size = 0;
    uint32_t count = 0;
};

struct InstrBestPrelude {
    InstrPath path;
    uint32_t count = 0;
    uint32_t size = 0;
    int64_t total = 0;
};

class InstrTrie {
public:
    // Longest chain a trie follows, and most starts one trie takes: they
    // keep the search of very long or very repetitive code bounded.
    static constexpr uint32_t kMaxDepth = 400;

    InstrTrie(EbkCrossCallHandler& handler, bool forward, EbkObjectPositions* positions = nullptr);
    ~InstrTrie();
    InstrTrie(const InstrTrie&) = delete;
    InstrTrie& operator=(const InstrTrie&) = delete;

    // Builds, marks, prunes and corrects a trie from the start nodes
    // (entries may be none).
    static std::unique_ptr<InstrTrie> BuildTrie(EbkCrossCallHandler& handler,
                                                const std::vector<EbkNode*>& members,
                                                bool forward, bool callsOnly,
                                                EbkObjectPositions* positions = nullptr);

    // Gives back the tables by node serial that the tries share; only
    // while none of them lives.
    static void ReleaseSharedTables();

    // The forward path of the best byte gain; a size of 0: none gains.
    InstrBestPath BestPath();
    // The backward path of the best saving; full: as a subroutine of its
    // own, with calls and a return charged.
    InstrBestPrelude BestPrelude(bool full);
    // The path's nodes match the code that begins at the start node.
    bool PathMatchesAt(const InstrPath& path, EbkNode* start);
    // How many positions of the prelude match backwards from the start.
    uint32_t PreludeLength(const InstrPath& prelude, EbkNode* start);
    // Gain of sharing `size` bytes that occur n times.
    int64_t Gain(uint32_t size, uint32_t n, bool end);
    // The bytes of the subroutine's return: none when the sequence ends in
    // a call that the clean-up merges with it.
    uint32_t ReturnCost(bool endsInCall);

    // A new lazy node of the representative's kind at the end of the
    // parent's children (of the root list for none).
    InstrNode* AddChild(InstrNode* parent, EbkObjectNode* representative,
                        const std::vector<int32_t>& references);
    // No sequence may end between a node and a node it refers to.
    void MarkReferences();

    InstrNode* Root() const { return root_; }
    bool Forward() const { return forward_; }
    const std::vector<EbkNode*>& Starts() const { return starts_; }
    // The occurrences kept of the starts.
    void SetStarts(std::vector<EbkNode*> starts) { starts_ = std::move(starts); }
    // The levels at which the occurrence of the start is discounted.
    bool Discounted(EbkNode* start, uint32_t length) const;
    uint32_t CallSize();
    EbkObjectPositions& Positions() { return *positions_; }

private:
    struct Reference;
    void InsertChain(EbkNode* start, EbkNode* r, uint32_t level, InstrNode* parent,
                     bool isStart);
    // One level: whether the chain goes on, with the node it goes on under.
    bool InsertLevel(EbkNode* start, EbkObjectNode* r, uint32_t level, InstrNode* parent,
                     InstrNode*& inserted);
    InstrNode* FindOrAdd(EbkObjectNode* r, const std::vector<int32_t>& list, InstrNode* parent,
                         uint32_t level, bool& created, bool endNode);
    bool SameKind(const InstrNode& node, EbkObjectNode* r, const std::vector<int32_t>& list,
                  bool endNode);
    // Equal for a node made from r with the list and any r' with a list'
    // that SameKind takes for it.
    uint64_t KindKey(EbkObjectNode* r, const std::vector<int32_t>& list);
    // The reference list of r in chain orientation, and whether an entry is
    // pending or leaves the chain.
    void References(EbkObjectNode* r, uint32_t level, const std::vector<EbkNode*>& scratch,
                    std::vector<int32_t>& list, bool& pending, bool& leaves);
    EbkObjectNode* Step(EbkNode* node) const;
    // Graph node against trie node; lenient: labels match whatever their
    // predecessors.
    bool Matches(EbkObjectNode* q, const InstrNode& node, bool lenient, bool last, bool endByte);
    bool LabelsEqual(EbkLabelNode& a, EbkLabelNode& b);
    bool NodesEqual(EbkObjectNode* a, EbkObjectNode* b, bool lenient);
    // What the trie asks of a code node, worked out once per trie: whether
    // it is a jump; else its instruction key and the class of instructions
    // equal to its own (0: outside any graph, equal to nothing); whether it
    // may be shared, strictly and not (-1: not asked yet).
    struct CodeKind {
        bool jump = false;
        int8_t outlinable[2] = {-1, -1};
        uint32_t equal = 0;
        uint64_t key = 0;
    };
    // KindOf and IsJump are inline in the trie's source, their only user.
    inline CodeKind& KindOf(EbkCodeNode* code);
    CodeKind& NewKind(EbkCodeNode* code);
    inline bool IsJump(EbkCodeNode* code);
    // The handler's answer, kept when it names no nodes.
    bool Outlinable(EbkCodeNode& code, bool strict, std::vector<EbkNode*>& scratch);
    bool MayEndAtCall(EbkCodeNode& code, bool strict);
    void RemoveCountOne();
    void RemoveDeadEnds();
    void DiscountOverlaps();
    // Children lists without the nodes the predicate drops.
    template <class Drop> void Prune(Drop drop);
    std::vector<InstrNode*> PreOrder() const;

    EbkCrossCallHandler& handler_;
    bool forward_;
    InstrNode* root_ = nullptr;
    std::vector<EbkNode*> starts_;
    uint32_t callSize_ = 0;
    bool callSizeAsked_ = false;
    // Levels of one start at which its occurrence is discounted, a bit each.
    class Levels {
    public:
        bool Has(uint32_t level) const;
        void Add(uint32_t level);
        // The first level from `level` on that the set does not hold.
        uint32_t FirstFree(uint32_t level) const;

    private:
        std::array<uint64_t, kMaxDepth / 64 + 1> bits_{};
    };
    // By the start's serial.
    std::map<uint32_t, Levels> overlaps_;
    std::vector<std::unique_ptr<InstrNode>> arena_;
    std::unique_ptr<EbkObjectPositions> ownPositions_;
    EbkObjectPositions* positions_;
    std::vector<EbkNode*> scratch_;
    // While chains are inserted: the children of each node with more than
    // kListedChildren of them (null: the root list) by kind key, each list
    // in sibling order, so that the first child of a list that SameKind
    // takes is the first of all the children; fewer are walked. Pruning
    // drops the lists; lookups then walk the children.
    struct ChildKey {
        const InstrNode* parent;
        uint64_t key;
        bool operator==(const ChildKey& other) const {
            return parent == other.parent && key == other.key;
        }
    };
    struct ChildKeyHash {
        size_t operator()(const ChildKey& k) const {
            return std::hash<const void*>()(k.parent) ^ (k.key * 0x9E3779B97F4A7C15ull);
        }
    };
    static constexpr uint32_t kListedChildren = 8;
    std::unordered_map<ChildKey, std::vector<InstrNode*>, ChildKeyHash> children_;
    // The root list's last node and length, as the nodes keep theirs.
    InstrNode* rootLast_ = nullptr;
    uint32_t rootCount_ = 0;
    bool childIndex_ = true;
    // The kinds worked out, found by node serial through a table that the
    // tries share, each slot marked with the stamp of the trie that filled
    // it. A new kind may move the others: copy one before asking again.
    std::vector<CodeKind> kinds_;
    uint32_t stamp_ = 0;
    // The first node of each class, by instruction key.
    std::unordered_map<uint64_t, std::vector<std::pair<EbkCodeNode*, uint32_t>>> classes_;
    uint32_t classCount_ = 0;
};
