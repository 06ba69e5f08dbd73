/*
 * Cuts the instruction graph into basic blocks in a single walk, adding edges as it goes. A label
 * opens a block at once; a code node opens one only when the current block can take no more, so a
 * block's end is settled by what follows it. Branches to labels not yet met wait in a table until
 * the label's block is made.
 */
#include "lowlevel/flow/EctFlowGraphBuilder.h"

#include "console/MsConsole.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "util/GeCheck.h"

#include <map>
#include <utility>

class EctFlowGraphBuilder::Impl {
public:
    Impl(EctFlowGraphBuilder* owner, const EctFlowAnalyzerRules* rules)
        : owner_(owner), rules_(rules) {}

    EctFlowGraph* Build(EbkGraph& source);

private:
    void Start(EbkGraph& source);
    EctBasicBlock* NewBlock(const EbkLabel* label);
    // A block of no label, the entry block when there is none yet, made
    // current after the fall-through edge from the current one.
    EctBasicBlock* NewUnnamedBlock();
    void FallThroughEdge(EctBasicBlock* from, EctBasicBlock* to);
    void ResolvePendingLabels(const EbkLabel* label, EctBasicBlock* block);
    void CodeNode(EbkNode* node);
    bool LastLeavesRoutine(const EctBasicBlock* block) const;

    [[maybe_unused]] EctFlowGraphBuilder* owner_;
    const EctFlowAnalyzerRules* rules_;
    // Branches to labels whose block does not exist yet, by label creation
    // serial (a null label has serial 0 and the key's second part).
    std::multimap<std::pair<uint32_t, const EbkLabel*>, EctBasicBlock*> pending_;
    EbkGraph* source_ = nullptr;
    std::unique_ptr<EctFlowGraph> graph_;
    // True once exit_ is an extra block holding no instruction, reached by edges from the leaving
    // blocks.
    bool dedicatedExit_ = false;
    EctBasicBlock* current_ = nullptr;
    EctBasicBlock* entry_ = nullptr;
    EctBasicBlock* exit_ = nullptr;
};

static std::pair<uint32_t, const EbkLabel*> Key(const EbkLabel* label) {
    return {label ? label->serial : 0, label};
}

// The block pointers are not reset here, so one builder serves one Build.
void EctFlowGraphBuilder::Impl::Start(EbkGraph& source) {
    source_ = &source;
    graph_ = std::make_unique<EctFlowGraph>(&source, rules_);
}

void EctFlowGraphBuilder::Impl::FallThroughEdge(EctBasicBlock* from, EctBasicBlock* to) {
    if (!from || (from == exit_ && dedicatedExit_))
        return;
    const EctFlowNode* last = from->Last();
    // An entry block without an instruction has nothing for the flow rules to judge; control
    // simply runs on into the next block.
    if (from == entry_ && (!last || !last->data)) {
        graph_->AddEdge(from, to);
        return;
    }
    if (graph_->FallsThrough(from))
        graph_->AddEdge(from, to);
}

EctBasicBlock* EctFlowGraphBuilder::Impl::NewBlock(const EbkLabel* label) {
    EctBasicBlock* block = graph_->NewBlock(label);
    if (!entry_)
        entry_ = block;
    FallThroughEdge(current_, block);
    if (label)
        ResolvePendingLabels(label, block);
    current_ = block;
    return block;
}

EctBasicBlock* EctFlowGraphBuilder::Impl::NewUnnamedBlock() {
    EctBasicBlock* block = graph_->NewBlock(nullptr);
    if (!entry_)
        entry_ = block;
    FallThroughEdge(current_, block);
    current_ = block;
    return block;
}

void EctFlowGraphBuilder::Impl::ResolvePendingLabels(const EbkLabel* label, EctBasicBlock* block) {
    auto range = pending_.equal_range(Key(label));
    for (auto it = range.first; it != range.second;) {
        graph_->AddEdge(it->second, block);
        it = pending_.erase(it);
    }
}

bool EctFlowGraphBuilder::Impl::LastLeavesRoutine(const EctBasicBlock* block) const {
    const EctFlowNode* last = block->Last();
    return last && last->data && last->kind == EctNodeKind::Instruction &&
           rules_->LeavesRoutine(last->data);
}

void EctFlowGraphBuilder::Impl::CodeNode(EbkNode* node) {
    EctBasicBlock* p = current_;
    // A conditional return falls through and may have no targets, so LastLeavesRoutine is asked as
    // well; otherwise the next instruction would join its block.
    if (!p || p == exit_ || !graph_->FallsThrough(p) || LastLeavesRoutine(p) ||
        graph_->HasJumpTargets(p))
        p = NewUnnamedBlock();
    p->InsertNode(p->End(), node, EctNodeKind::Instruction);
    uint32_t count = rules_->TargetCount(node);
    bool falls = rules_->FallsThrough(node);
    bool leaves = rules_->LeavesRoutine(node);
    if (leaves) {
        // The first plain return outside the entry block makes its own block the exit. With
        // returns in B1, B2 and B3, B1 is the exit at first; B2 makes the dedicated block X with
        // edges B1 to X and B2 to X; B3 only adds its edge to X.
        if (!exit_ && p != entry_ && !falls && count == 0) {
            exit_ = p;
        } else {
            bool made = false;
            if (!dedicatedExit_ || !exit_) {
                EctBasicBlock* old = exit_;
                exit_ = NewBlock(nullptr);
                dedicatedExit_ = true;
                exit_->InsertNode(exit_->End(), nullptr, EctNodeKind::Label);
                if (old)
                    graph_->AddEdge(old, exit_);
                made = true;
            }
            graph_->AddEdge(p, exit_);
            // NewBlock made the exit current. Going back to p lets the code after a conditional
            // return get its fall-through edge from p.
            if (made && falls)
                current_ = p;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        EbkLabel* label = rules_->TargetLabel(node, i);
        if (!label)
            MsConsole::Instance().ReportInternalError("EctFlowGraphBuilder::Impl::CodeNode",
                                                      "NULL-flow from node");
        // A null label is queued under serial 0 and no block ever resolves it, so Build's final
        // check fails.
        if (EctBasicBlock* target = label ? graph_->GetBlockByKey(label) : nullptr)
            graph_->AddEdge(p, target);
        else
            pending_.emplace(Key(label), p);
    }
}

EctFlowGraph* EctFlowGraphBuilder::Impl::Build(EbkGraph& source) {
    Start(source);
    for (EbkNode* n = source.First(); n; n = n->Next()) {
        if (EbkLabelNode* label = n->AsLabelNode()) {
            // A leading label gets an empty entry block before it, so branches back to that label
            // do not enter the entry block.
            if (!entry_)
                NewUnnamedBlock();
            EctBasicBlock* block = NewBlock(label->Label());
            block->InsertNode(block->End(), n, EctNodeKind::Label);
        } else if (n->AsCodeNode()) {
            CodeNode(n);
        }
    }
    // Without a leaving instruction, a last empty block serves as exit; for a source with no nodes
    // it is the entry too.
    if (!exit_) {
        NewUnnamedBlock();
        exit_ = current_;
    }
    graph_->SetEntryExit(entry_, exit_, dedicatedExit_);
    graph_->ComputeOrders();
    // Checked here rather than when the builder goes, so that the report
    // never leaves a destructor.
    if (!pending_.empty()) {
        // graph_ still owns the graph here, so it is freed with the builder if the check throws.
        pending_.clear();
        GeCheck(false, "Unresolved labels in graph!");
    }
    return graph_.release();
}

EctFlowGraphBuilder::EctFlowGraphBuilder(const EctFlowAnalyzerRules* rules)
    : impl_(std::make_unique<Impl>(this, rules)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
EctFlowGraphBuilder::~EctFlowGraphBuilder() = default;

EctFlowGraph* EctFlowGraphBuilder::Build(EbkGraph& source) {
    return impl_->Build(source);
}
