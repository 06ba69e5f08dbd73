#include "lowlevel/flow/EctTracker.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctContextImpl.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctDUChainAnalyzer.h"
#include "lowlevel/flow/EctDeadCode.h"
#include "lowlevel/flow/EctEvaluator.h"
#include "lowlevel/flow/EctFlowGraphBuilder.h"
#include "lowlevel/flow/EctMemoryTracker.h"
#include "lowlevel/flow/EctRules.h"
#include "util/GeCheck.h"

// --- Analyses of a level ---------------------------------------------------------------------

EctTracker::Impl::Impl(EctFlowGraph* graph, EctBlockInfo* info, EctRules* rules)
    : graph_(graph), info_(info), rules_(rules) {}

EctTracker::Impl::~Impl() {
    memory_.reset();
    evaluator_.reset();
    deadCode_.reset();
    analyzer_.reset();
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        for (EctFlowNode* n = b->First(); n; n = n->next) {
            delete n->record;
            n->record = nullptr;
        }
        b->chains.reset();
    }
}

void EctTracker::Impl::CreateDataFlowNode(const EctNodeIterator& position, EctBitSet& uses,
                                          EctBitSet& defs) {
    EctFlowNode* node = position.Node();
    GeCheck(node->record == nullptr, "Trying to add multiple data flow nodes.");
    if (node->record)
        return;
    uint32_t count = rules_->GetResourceCount();
    bool memory = rules_->IsEntryNode(node);
    bool effects = rules_->HasSideEffects(node);
    if (!rules_->GetNodeResources(node, uses, defs)) {
        uses.SetAll(count);
        defs.SetAll(count);
    }
    rules_->ResolveVirtualResources(uses);
    rules_->ResolveVirtualResources(defs);
    uint8_t keep = level_ < 4 && memory ? 1 : effects ? 1 : 0;
    uint8_t memoryFlag = level_ > 3 && memory ? 1 : 0;
    node->record = new EctDataFlowRecord(node, uses, defs, keep, memoryFlag);
    EctNoteTouched(node, uses);
    EctNoteTouched(node, defs);
}

// The same as CreateDataFlowNode with sets of every resource's width, but
// the rules fill the record's own sets: no sets to copy for each node of a
// routine at every build.
EctDataFlowRecord* EctTracker::Impl::CreateFullRecord(EctFlowNode* node) {
    GeCheck(node->record == nullptr, "Trying to add multiple data flow nodes.");
    if (node->record)
        return nullptr;
    uint32_t count = rules_->GetResourceCount();
    bool memory = rules_->IsEntryNode(node);
    bool effects = rules_->HasSideEffects(node);
    uint8_t keep = level_ < 4 && memory ? 1 : effects ? 1 : 0;
    uint8_t memoryFlag = level_ > 3 && memory ? 1 : 0;
    auto* record = new EctDataFlowRecord(node, keep, memoryFlag);
    EctBitSet& uses = record->used;
    EctBitSet& defs = record->defined;
    uses.ClearAll(count);
    defs.ClearAll(count);
    if (!rules_->GetNodeResources(node, uses, defs)) {
        uses.SetAll(count);
        defs.SetAll(count);
    }
    rules_->ResolveVirtualResources(uses);
    rules_->ResolveVirtualResources(defs);
    node->record = record;
    EctNoteTouched(node, uses);
    EctNoteTouched(node, defs);
    return record;
}

// Every block gets its chain record; the entry block an entry node first,
// the exit block an exit node last, and every unreachable block an
// unreachable-entry node at its start (after a leading label). Those define
// every resource the routine touches.
void EctTracker::Impl::InitialBuild() {
    EctBitSet touched;
    EctBasicBlock* entryBlock = graph_->EntryBlock();
    EctBasicBlock* exitBlock = graph_->ExitBlock();
    auto startNode = [](EctBasicBlock* b) {
        EctFlowNode* first = b->First();
        return first && first->kind == EctNodeKind::Label ? first->next : first;
    };
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        // The nodes stay when the analysis is dropped; a new one finds them.
        if (b == entryBlock)
            entry_ = b->First() && b->First()->kind == EctNodeKind::Entry
                         ? b->Begin()
                         : b->InsertNode(b->Begin(), nullptr, EctNodeKind::Entry);
        else if (b == exitBlock)
            exit_ = b->Last() && b->Last()->kind == EctNodeKind::Exit
                        ? b->LastNode()
                        : b->InsertNode(b->End(), nullptr, EctNodeKind::Exit);
        b->chains = std::make_unique<EctBlockChains>(b);
        EctFlowNode* start = startNode(b);
        if (info_->IsUnreachable(b) && !(start && start->kind == EctNodeKind::BlockMerge))
            b->InsertNode(EctNodeIterator(start, b), nullptr, EctNodeKind::BlockMerge);
        for (EctFlowNode* n = b->First(); n; n = n->next) {
            if (EctDataFlowRecord* record = CreateFullRecord(n)) {
                touched.UnionWith(record->used);
                touched.UnionWith(record->defined);
            }
        }
    }
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        if (b == entryBlock || info_->IsUnreachable(b))
            if (EctFlowNode* n = startNode(b); n && n->record) {
                n->record->defined.UnionWith(touched);
                EctNoteTouched(n, touched);
            }
}

void EctTracker::Impl::SetLevel(int32_t oldLevel, int32_t newLevel) {
    level_ = newLevel;
    if (oldLevel == 0)
        InitialBuild();
    bool changed = false;
    if (newLevel != oldLevel) {
        if (memory_ && (oldLevel == 3 || oldLevel == 4)) {
            if (evaluator_)
                memory_->RequeueAccesses(*evaluator_);
            memory_.reset();
            if (evaluator_)
                evaluator_->AttachMemoryTracker(nullptr);
            changed = true;
            if (newLevel < 3 && evaluator_) {
                evaluator_->Reset();
                evaluator_.reset();
                changed = false;
            }
        }
        if (newLevel < 2 && newLevel < oldLevel)
            deadCode_.reset();
    }
    // Chains built here have no values yet and nothing is queued: a new
    // evaluator over them has nothing to clear.
    bool freshChains = !analyzer_;
    if (!analyzer_) {
        analyzer_ = std::make_unique<EctDUChainAnalyzer>(graph_, info_, this);
        analyzer_->Build();
    }
    if (newLevel > 1 && !deadCode_) {
        deadCode_ = std::make_unique<EctDeadCode>(this, analyzer_.get(), info_);
        deadCode_->InitialScan();
    }
    if (!memory_ && newLevel >= 3) {
        rules_->CreateMemorySpaces();
        memory_.reset(newLevel == 3 ? EctMemoryTracker::CreatePlugged(this, info_, deadCode_.get())
                                    : EctMemoryTracker::CreateReal(this, info_));
        changed = true;
        if (evaluator_)
            evaluator_->AttachMemoryTracker(memory_.get());
    }
    if (newLevel > 2 && !evaluator_) {
        evaluator_ = std::make_unique<EctEvaluator>(this);
        if (!freshChains)
            evaluator_->Reset();
        evaluator_->Start();
        return;
    }
    if (changed && evaluator_)
        evaluator_->Run();
}

void EctTracker::Impl::EndUpdate() {
    if (depth_ == 0)
        return;
    if (--depth_ == 0 && level_ >= 3 && evaluator_)
        evaluator_->Run();
}

EctContext EctTracker::Impl::CreateContext(const EctNodeIterator& position) {
    EctFlowNode* node = position.Node();
    EctDataFlowRecord* record = node ? node->record : nullptr;
    if (!record)
        return EctContext();
    EctEvaluator* evaluator = evaluator_.get();
    EctMemoryTracker* memory = memory_.get();
    return EctContext(new EctContext::InputImpl(evaluator, memory, rules_, record, this),
                      new EctContext::Impl(evaluator, memory, rules_, record, this),
                      EctNodeIterator(node, node->block));
}

bool EctTracker::Impl::IsDeadAfter(const EctNodeIterator& position, uint32_t resource) {
    if (!deadCode_)
        return false;
    EctFlowNode* node = position.Node();
    EctDUChain* chain = node && node->record ? node->record->GetDefinitionChain(resource) : nullptr;
    if (!chain)
        chain = analyzer_->FindChain(position, resource);
    return deadCode_->IsDeadAfter(position, chain, resource);
}

void EctTracker::Impl::NodeInserted(const EctNodeIterator& position) {
    EctBitSet uses, defs;
    CreateDataFlowNode(position, uses, defs);
    if (analyzer_)
        analyzer_->NodeInserted(position, uses, defs);
    if (evaluator_) {
        evaluator_->Enqueue(position);
        if (depth_ == 0)
            evaluator_->Run();
    }
}

void EctTracker::Impl::NodeReplaced(const EctNodeIterator& oldPosition,
                                    const EctNodeIterator& newPosition) {
    EctBitSet uses, defs;
    CreateDataFlowNode(newPosition, uses, defs);
    if (analyzer_)
        analyzer_->NodeReplaced(oldPosition, newPosition, uses, defs);
    if (evaluator_)
        evaluator_->Enqueue(newPosition);
}

void EctTracker::Impl::NodeRemoved(const EctNodeIterator& position) {
    if (!evaluator_)
        return;
    evaluator_->Forget(position);
    if (depth_ == 0)
        evaluator_->Run();
}

void EctTracker::Impl::BlockCleared(EctBasicBlock* block) {
    if (analyzer_)
        analyzer_->BlockRemoved(block);
}

// --- Flow-graph notifications ----------------------------------------------------------------

EctTracker::Callback::Callback(EctTracker& tracker)
    : EctFlowGraph::Callback(tracker.FlowGraph()), tracker_(tracker) {}

void EctTracker::Callback::NodeInserted(EctBasicBlock* block, EctFlowNode* node) {
    if (Impl* impl = tracker_.Implementation())
        impl->NodeInserted(EctNodeIterator(node, block));
}

void EctTracker::Callback::NodeRemoving(EctFlowNode* node) {
    tracker_.DetachNode(node);
}

void EctTracker::Callback::NodeRemoved(EctFlowNode* node) {
    if (Impl* impl = tracker_.Implementation())
        impl->NodeRemoved(EctNodeIterator(node, node->block));
}

void EctTracker::Callback::NodeReplaced(EctFlowNode* newNode, EctFlowNode* oldNode) {
    if (Impl* impl = tracker_.Implementation())
        impl->NodeReplaced(EctNodeIterator(oldNode, oldNode->block),
                           EctNodeIterator(newNode, newNode->block));
}

void EctTracker::Callback::BlockCleared(EctBasicBlock* block) {
    if (Impl* impl = tracker_.Implementation())
        impl->BlockCleared(block);
}

// --- Tracker ---------------------------------------------------------------------------------

EctTracker::EctTracker(EctHandler& handler, EbkGraph& graph) : EctTracker(handler, graph, -1) {}

EctTracker::EctTracker(EctHandler& handler, EbkGraph& graph, int32_t level)
    : handler_(handler), graph_(graph), rules_(handler.CreateRules(&graph, this)) {
    const EctFlowAnalyzerRules* flowRules = handler.GetFlowAnalyzerRules(&graph);
    EctFlowGraphBuilder builder(flowRules);
    flowGraph_.reset(builder.Build(graph));
    blockInfo_ = std::make_unique<EctBlockInfo>(flowGraph_.get(), flowRules);
    blockInfo_->Build();
    SetTrackingLevel(level < 0 ? rules_->GetTrackingLevel() : level);
}

EctTracker::~EctTracker() {
    callback_.reset();
    impl_.reset();
    blockInfo_.reset();
    flowGraph_.reset();
    rules_.reset();
}

void EctTracker::SetTrackingLevel(int32_t level) {
    if (level <= 0) {
        callback_.reset();
        impl_.reset();
    } else if (level != level_ || !impl_) {
        int32_t old = impl_ ? level_ : 0;
        if (!impl_)
            impl_ = std::make_unique<Impl>(flowGraph_.get(), blockInfo_.get(), rules_.get());
        impl_->SetLevel(old, level);
        if (!callback_)
            callback_ = std::make_unique<Callback>(*this);
    }
    level_ = level;
}

EctNodeIterator EctTracker::ReplaceReadingAsLoad(const EctNodeIterator& load,
                                                 const EctNodeIterator& use,
                                                 EbkInstruction* instruction, bool transfer) {
    EctMemoryTracker* memory = impl_ ? impl_->MemoryTracker() : nullptr;
    EctFlowNode* from = load.Node();
    if (memory && from && from->record)
        memory->BeginCarry(from->record, use.Node());
    EctNodeIterator fresh = use.Block()->ReplaceInstruction(use, instruction, transfer);
    if (memory)
        memory->EndCarry();
    return fresh;
}

void EctTracker::DetachNode(EctFlowNode* node) {
    EctDUChainAnalyzer* analyzer = impl_ ? impl_->Analyzer() : nullptr;
    EctDataFlowRecord* record = node->record;
    if (!analyzer || !record)
        return;
    EctNodeIterator position(node, node->block);
    EctBitSet defs(record->defined);
    std::vector<EctDUChain*> reaching;
    analyzer->FindChains(position, defs, reaching);
    for (uint32_t r : EctBitSet(record->used))
        if (EctDUChain* chain = record->GetUseChain(r))
            chain->RemoveUse(position, r);
    for (uint32_t r : defs) {
        EctDUChain* chain = record->GetDefinitionChain(r);
        if (!chain)
            continue;
        analyzer->DefinitionRemoved(r, chain, r < reaching.size() ? reaching[r] : nullptr);
        record->SetDefinitionChain(r, nullptr);
        delete chain;
    }
}

bool EctTracker::RemoveUnreachableBlocks() {
    if (impl_)
        impl_->BeginUpdate();
    bool removed = false;
    for (EctBasicBlock* b = flowGraph_->FirstInLayout(); b;) {
        EctBasicBlock* next = b->nextInLayout;
        if (blockInfo_->IsUnreachable(b) && flowGraph_->RemoveBlock(b))
            removed = true;
        b = next;
    }
    if (impl_)
        impl_->EndUpdate();
    return removed;
}

EctBasicBlock* EctTracker::GetTreeRoot() const {
    EctDominatorTree* root = blockInfo_->TreeRoot();
    return root ? root->Value() : nullptr;
}

EctContext EctTracker::ContextAt(const EctNodeIterator& position) {
    return impl_ ? impl_->CreateContext(position) : EctContext();
}

bool EctTracker::RemoveDeadCode() {
    EctDeadCode* dead = impl_ ? impl_->DeadCode() : nullptr;
    return dead && dead->RemoveDeadCode();
}
