// The control flow of a function: its statement list cut into basic blocks,
// the dominator, post-dominator and loop trees over them, the jump clean-ups
// that run between passes and the final layout of the blocks as one list.
//
// Every walk here keeps its own stack: the nesting of the source (up to
// 50,000 blocks) never becomes recursion.

#pragma once

#include "optimizer/GoCvmRoot.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class GoBasicBlock;
class GoCaseLabel;
class GoSuccessorIterator;
class GoFunctionImpl;
class GoFunction;
class GoLoopInfo;
class GoMaker;
class GoOptimizeSettings;

// A node of the dominator, post-dominator or loop tree. Order numbers run
// 0, -1, -2, ... along the depth-first order from the root, so a parent
// always has a larger number than its descendants.
class GoBlockTree {
public:
    GoBlockTree(GoBasicBlock* block, GoBlockTree* parent, int32_t order)
        : block_(block), parent_(parent), order_(order) {}
    GoBlockTree(const GoBlockTree&) = delete;
    GoBlockTree& operator=(const GoBlockTree&) = delete;
    // Deletes the children and their descendants.
    virtual ~GoBlockTree();

    GoBasicBlock* Block() const { return block_; }
    GoBlockTree* Parent() const { return parent_; }
    GoBlockTree* FirstChild() const { return firstChild_; }
    GoBlockTree* NextSibling() const { return nextSibling_; }
    int32_t Order() const { return order_; }
    void SetOrder(int32_t order) { order_ = order; }

    // Sets the parent link; a node already in its parent's child list cannot
    // get another parent ("Already inserted").
    void AttachToParent(GoBlockTree* parent);
    // Links the node in front of its parent's children.
    void InsertIntoParent();
    void ReverseChildren();
    // Numbers the subtree 0, -1, -2, ... in depth-first order from this node.
    void NumberSubtree();
    // Gives each node of the subtree the span of depth-first steps its own
    // subtree covers, so that Contains answers at once.
    void NumberSpans();
    // Whether node is this node or one of its descendants.
    bool Contains(const GoBlockTree* node) const;
    // Whether a is b or an ancestor of b.
    static bool IsAncestorOf(const GoBlockTree* a, const GoBlockTree* b) {
        return a && b && a->Contains(b);
    }
    // The number of ancestors; set by NumberSubtree.
    uint32_t Depth() const { return depth_; }

    // Post-order walk of the subtree under (and ending with) this node.
    GoBlockTree* FirstPostOrder();
    GoBlockTree* NextPostOrder(const GoBlockTree* top);

private:
    GoBasicBlock* block_;
    GoBlockTree* parent_;
    GoBlockTree* firstChild_ = nullptr;
    GoBlockTree* nextSibling_ = nullptr;
    uint8_t inserted_ = 0;
    int32_t order_;
    uint32_t depth_ = 0;
    // Entry and exit steps of the depth-first walk of NumberSpans; 0 before it.
    uint32_t spanBegin_ = 0;
    uint32_t spanEnd_ = 0;
};

// A node of the loop tree: the loop's header is its block; the root stands
// for the whole function.
class GoLoop : public GoBlockTree {
public:
    GoLoop(GoBasicBlock* header, int32_t number) : GoBlockTree(header, nullptr, 0), number_(number) {}
    // Deletes the loop information first.
    ~GoLoop() override;

    int32_t Number() const { return number_; }
    GoBasicBlock* Header() const { return Block(); }
    // The loop passes' information on the loop; null until they make it.
    GoLoopInfo* Info() const { return info_; }
    // Deletes the information the loop has and takes the new one.
    void SetInfo(GoLoopInfo* info);
    // New information for this loop and every loop inside it, outer loops
    // first, each analysed; a loop with inner loops takes the largest nest
    // depth of its children. On the root: for every top-level loop.
    void BuildLoopInfo(class GoLoopScanResult* scan, GoFunction& function);
    // Deletes the information of this loop and of every loop inside it.
    void DropLoopInfo();

private:
    int32_t number_;
    GoLoopInfo* info_ = nullptr;
};

// A basic block: its statement ring is itself a statement list. Every root
// of the ring points back to the block.
class GoBasicBlock : public GoCvmList {
public:
    explicit GoBasicBlock(int number) : number_(number) {}

    int Number() const { return number_; }
    void SetNumber(int number) { number_ = number; }
    // The next block of the block list.
    GoBasicBlock* Next() const { return next_; }
    // The next block in depth-first order from the entry, over successors.
    GoBasicBlock* NextFromEntry() const { return nextFromEntry_; }
    // The next block in depth-first order from the exit, over predecessors.
    GoBasicBlock* NextFromExit() const { return nextFromExit_; }
    // The next block of the same innermost loop.
    GoBasicBlock* NextInLoop() const { return nextInLoop_; }
    GoLoop* Loop() const { return loop_; }
    GoBlockTree* DominatorNode() const { return dominatorNode_; }
    void SetDominatorNode(GoBlockTree* node) { dominatorNode_ = node; }
    GoBlockTree* PostDominatorNode() const { return postDominatorNode_; }
    void SetPostDominatorNode(GoBlockTree* node) { postDominatorNode_ = node; }

    // Protection marks: a marked block is never merged or threaded.
    uint8_t Mark(int n) const { return marks_[n & 1]; }
    void SetMark(int n, uint8_t value) { marks_[n & 1] = value; }
    bool IsPinned() const { return marks_[0] != 0 || marks_[1] != 0; }

    // The leading label; null for the entry block.
    GoLabelCvm* Label() const;
    // 1 after a goto, 2 after a conditional jump and its goto, cases + 1
    // after a switch, 0 for the exit block.
    int Successors() const;
    // The number of references to the leading label.
    int PredecessorCount() const;

    // A block dominates and post-dominates itself.
    static bool Dominates(const GoBasicBlock* a, const GoBasicBlock* b);
    static bool PostDominates(const GoBasicBlock* a, const GoBasicBlock* b);
    static GoBasicBlock* CommonDominator(GoBasicBlock* a, GoBasicBlock* b);
    static GoBasicBlock* CommonPostDominator(GoBasicBlock* a, GoBasicBlock* b);
    GoBasicBlock* ImmediateDominator() const;
    GoBasicBlock* ImmediatePostDominator() const;
    // The order number of the dominator-tree node; 0 without one.
    int32_t DominatorOrderNumber() const;
    bool IsLoopHeader() const;
    // The block a jump at the end of this block reaches first: the goto's
    // target, or the default of a switch; null when there is none.
    GoBasicBlock* FirstSuccessor() const;
    // An iterator standing on the first successor (see GoSuccessorIterator).
    GoSuccessorIterator SuccessorBegin() const;

private:
    friend class GoCtrlFlow;
    GoBasicBlock* next_ = nullptr;
    GoBasicBlock* nextFromEntry_ = nullptr;
    GoBasicBlock* nextFromExit_ = nullptr;
    GoBasicBlock* nextInLoop_ = nullptr;
    GoBlockTree* dominatorNode_ = nullptr;
    GoBlockTree* postDominatorNode_ = nullptr;
    GoLoop* loop_ = nullptr;
    int number_;
    uint8_t marks_[2] = {0, 0};
};

// The successors of a block: after a goto its target, then the target of
// the conditional jump before it; after a switch the default, then each case
// in the order in which the cases were added.
class GoSuccessorIterator {
public:
    explicit GoSuccessorIterator(const GoBasicBlock* block);
    GoBasicBlock* Current() const { return current_; }
    // Moves to the next successor; null after the last.
    GoBasicBlock* Next();

private:
    int32_t kind_ = -1;
    const GoJumpCvm* pendingJump_ = nullptr;
    const GoCaseLabel* pendingCase_ = nullptr;
    GoBasicBlock* current_ = nullptr;
};

// The predecessors of a block: the block of each jump or switch that refers
// to its label, in the order of the label's references.
class GoPredecessorIterator {
public:
    explicit GoPredecessorIterator(const GoBasicBlock* block);
    GoBasicBlock* Current() const;
    GoBasicBlock* Next();

private:
    GoLabelCvm* label_ = nullptr;
    GoLabelCvm::LinkIterator links_{nullptr, nullptr};
};

// A value per block, indexed by block number.
template <class T> class GoBlockData {
public:
    void Resize(size_t count) { items_.assign(count, T()); }
    size_t Size() const { return items_.size(); }
    T& ForBlock(const GoBasicBlock* block) { return items_[block->Number()]; }
    const T& ForBlock(const GoBasicBlock* block) const { return items_[block->Number()]; }
    T& operator[](size_t n) { return items_[n]; }
    const T& operator[](size_t n) const { return items_[n]; }

private:
    std::vector<T> items_;
};

class GoCtrlFlow {
public:
    GoCtrlFlow(GoMaker& maker, const GoOptimizeSettings& settings);
    GoCtrlFlow(const GoCtrlFlow&) = delete;
    GoCtrlFlow& operator=(const GoCtrlFlow&) = delete;
    // Deletes the blocks with their statements and the trees.
    ~GoCtrlFlow();

    // Cuts the statement list, which must start with the entry, into blocks;
    // the list is empty afterwards.
    void Build(GoCvmList& statements);
    bool JumpOptimize(bool keepBlockMarks, bool keepJoinMarks);
    // Deletes the blocks that cannot be reached from the entry.
    bool RemoveUnreachable(GoFunctionImpl& function);
    // Depth-first orders, dominator, post-dominator and loop trees.
    void RebuildTrees();
    // Tail merging into join blocks.
    bool SinkCommonCode();
    // Lays the blocks out again as one statement list; no blocks remain.
    // A block nobody jumps to is deleted, and so is a label nobody jumps to,
    // unless keepUnreferenced is set: the inliner keeps both, as its call
    // sites may still point into such blocks and building the flow again
    // deletes what follows a jump up to the next label.
    void Linearize(GoCvmList& statements, bool reorder, bool keepUnreferenced = false);
    // An empty block with the next block number, placed after the given
    // block in the block list; the caller fills it and marks the control
    // flow stale.
    GoBasicBlock* NewBlockAfter(GoBasicBlock* after);

    GoBasicBlock* FirstBlock() const { return first_; }
    GoBasicBlock* LastBlock() const { return last_; }
    uint32_t BlockCount() const { return count_; }
    GoBlockTree* DominatorTree() const { return dominatorRoot_; }
    GoBlockTree* PostDominatorTree() const { return postDominatorRoot_; }
    GoLoop* LoopTree() const { return loopRoot_; }
    // The block that replaced a merged block; null for a removed one.
    GoBasicBlock* ResolveMerged(GoBasicBlock* block) const;

private:
    GoBasicBlock* NewBlock();
    void AppendBlock(GoBasicBlock* block);
    void DeleteBlock(GoBasicBlock* block);
    void DeleteTrees();
    // The blocks in depth-first order, each with the position of the block
    // it was first reached from (0 for the first).
    struct DepthFirst {
        std::vector<GoBasicBlock*> order;
        std::vector<size_t> parent;
    };
    // Chains the blocks reached from the entry (over successors) or from
    // the exit (over predecessors) in depth-first order.
    DepthFirst OrderFromEntry();
    DepthFirst OrderFromExit();
    void BuildDominators(const DepthFirst& walk, bool post);
    void BuildLoops();

    bool MergeBlocks();
    bool ChainJumps(GoBasicBlock* block);
    bool ThreadJumps(GoBasicBlock* block);

    GoBasicBlock* first_ = nullptr;
    GoBasicBlock* last_ = nullptr;
    uint32_t count_ = 0;
    GoBlockTree* dominatorRoot_ = nullptr;
    GoBlockTree* postDominatorRoot_ = nullptr;
    GoLoop* loopRoot_ = nullptr;
    GoMaker* maker_;
    std::unordered_map<GoBasicBlock*, GoBasicBlock*> merged_;
    const GoOptimizeSettings* settings_;
};

// Whether the tree calls, stores, increments or decrements, holds inline
// assembler, or reads or passes volatile memory.
bool GoHasSideEffects(const GoCvm* tree);
