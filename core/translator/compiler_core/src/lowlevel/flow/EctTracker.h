#pragma once

// The flow analysis of one function: owns the flow graph, its block
// structure and the target's rules, which it obtains from the target's
// handler. Above level 0 it keeps an analysis of the level asked for current
// through every edit of the flow graph: level 1 the def-use chains, level 2
// also the dead code, level 3 also the value numbers with a memory tracker
// that knows no contents, level 4 the value numbers with memory tracked byte
// by byte.

#include "lowlevel/flow/EctFlowGraph.h"

#include <cstdint>
#include <memory>

class EbkGraph;
class EctBlockInfo;
class EctDUChain;
class EctDUChainAnalyzer;
class EctContext;
class EctDeadCode;
class EctEvaluator;
class EctFlowAnalyzerRules;
class EctMemoryTracker;
class EctRules;
class EctTracker;

// The target's hook: its flow rules and a rules object per analysis.
class EctHandler {
public:
    virtual ~EctHandler() = default;
    // One object for the whole run.
    virtual const EctFlowAnalyzerRules* GetFlowAnalyzerRules(EbkGraph* graph) = 0;
    // The tracker owns the result.
    virtual EctRules* CreateRules(EbkGraph* graph, EctTracker* tracker) = 0;
};

class EctTracker {
public:
    // The analyses of the current level.
    class Impl {
    public:
        Impl(EctFlowGraph* graph, EctBlockInfo* info, EctRules* rules);
        // Deletes the analyses, then every data-flow record and block chain
        // record; the entry, exit and unreachable-entry nodes stay.
        ~Impl();
        Impl(const Impl&) = delete;
        Impl& operator=(const Impl&) = delete;

        void SetLevel(int32_t oldLevel, int32_t newLevel);
        int32_t Level() const { return level_; }
        // Makes the node's data-flow record; the sets are filled from the
        // rules (every resource when the rules cannot tell).
        void CreateDataFlowNode(const EctNodeIterator& position, EctBitSet& uses,
                                EctBitSet& defs);
        void BeginUpdate() { ++depth_; }
        // The evaluator runs when the outermost bracket closes.
        void EndUpdate();
        int32_t UpdateDepth() const { return depth_; }
        // No live use of the resource's value can be reached after the
        // position. Needs level 2.
        bool IsDeadAfter(const EctNodeIterator& position, uint32_t resource);

        void NodeInserted(const EctNodeIterator& position);
        void NodeReplaced(const EctNodeIterator& oldPosition, const EctNodeIterator& newPosition);
        void NodeRemoved(const EctNodeIterator& position);
        void BlockCleared(EctBasicBlock* block);

        EctFlowGraph* Graph() const { return graph_; }
        EctBlockInfo* BlockInfo() const { return info_; }
        EctRules* Rules() const { return rules_; }
        EctDUChainAnalyzer* Analyzer() const { return analyzer_.get(); }
        EctDeadCode* DeadCode() const { return deadCode_.get(); }
        EctEvaluator* Evaluator() const { return evaluator_.get(); }
        EctMemoryTracker* MemoryTracker() const { return memory_.get(); }
        // A query context for the node.
        EctContext CreateContext(const EctNodeIterator& position);
        const EctNodeIterator& EntryPosition() const { return entry_; }
        const EctNodeIterator& ExitPosition() const { return exit_; }

    private:
        void InitialBuild();
        EctDataFlowRecord* CreateFullRecord(EctFlowNode* node);

        EctFlowGraph* graph_;
        EctBlockInfo* info_;
        EctRules* rules_;
        int32_t level_ = 0;
        std::unique_ptr<EctDUChainAnalyzer> analyzer_;
        std::unique_ptr<EctDeadCode> deadCode_;
        std::unique_ptr<EctEvaluator> evaluator_;
        std::unique_ptr<EctMemoryTracker> memory_;
        EctNodeIterator entry_;
        EctNodeIterator exit_;
        int32_t depth_ = 0;
    };

    // Forwards the flow graph's edits to the analyses.
    class Callback : public EctFlowGraph::Callback {
    public:
        explicit Callback(EctTracker& tracker);
        void NodeInserted(EctBasicBlock* block, EctFlowNode* node) override;
        void NodeRemoving(EctFlowNode* node) override;
        void NodeRemoved(EctFlowNode* node) override;
        void NodeReplaced(EctFlowNode* newNode, EctFlowNode* oldNode) override;
        void BlockCleared(EctBasicBlock* block) override;

    private:
        EctTracker& tracker_;
    };

    // Builds the flow graph of the instruction graph and its block
    // structure, and takes the level the rules ask for.
    EctTracker(EctHandler& handler, EbkGraph& graph);
    // The same at the given level (a negative one: the rules' level); 0 for
    // a caller that only walks the blocks and their nodes.
    EctTracker(EctHandler& handler, EbkGraph& graph, int32_t level);
    ~EctTracker();
    EctTracker(const EctTracker&) = delete;
    EctTracker& operator=(const EctTracker&) = delete;

    EctHandler& Handler() const { return handler_; }
    EctRules& Rules() const { return *rules_; }
    EbkGraph& Graph() const { return graph_; }
    EctFlowGraph& FlowGraph() const { return *flowGraph_; }
    EctBlockInfo& BlockInfo() const { return *blockInfo_; }
    // None at level 0.
    Impl* Implementation() const { return impl_.get(); }
    int32_t TrackingLevel() const { return level_; }
    void SetTrackingLevel(int32_t level);
    // Empties the blocks the entry cannot reach; whether a node was removed.
    bool RemoveUnreachableBlocks();
    // The block at the root of the dominator tree: the entry block.
    EctBasicBlock* GetTreeRoot() const;
    // Removes the nodes whose results are never needed; false below level 2.
    bool RemoveDeadCode();
    // A query context for the node at the position; empty at level 0.
    EctContext ContextAt(const EctNodeIterator& position);
    // Replaces the node at `use` by an instruction that reads the memory the
    // load at `load` reads, with no write between them: it keeps the values
    // the load read of cells whose writers lie past a load's search, so the
    // values computed from them stay. The new node's position.
    EctNodeIterator ReplaceReadingAsLoad(const EctNodeIterator& load, const EctNodeIterator& use,
                                         EbkInstruction* instruction, bool transfer);

private:
    // Takes the node out of the chains it reads and hands the uses of its
    // definitions to the chains that reached it.
    void DetachNode(EctFlowNode* node);

    EctHandler& handler_;
    EbkGraph& graph_;
    std::unique_ptr<EctRules> rules_;
    std::unique_ptr<EctFlowGraph> flowGraph_;
    std::unique_ptr<EctBlockInfo> blockInfo_;
    int32_t level_ = 0;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Callback> callback_;
};
