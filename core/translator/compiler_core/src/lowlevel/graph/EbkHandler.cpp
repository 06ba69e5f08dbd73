#include "lowlevel/graph/EbkHandler.h"

#include "cfi/BtBacktraceHandler.h"
#include "cfi/BtValue.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkCrossCall.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkInstrTrie.h"
#include "lowlevel/graph/EbkJumpOptimize.h"
#include "lowlevel/graph/EbkOutlineDataflow.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "util/GeCheck.h"
#include "util/GeSmallBlocks.h"
#include "util/GeTracer.h"

#include <algorithm>

namespace {

void MustDefine(const char* place) {
    MsConsole::Instance().ReportInternalError(place, "Must define this");
}

// The output label of an instruction-graph label, to define in a part.
OgAsmLabelConcrete* OutputLabel(EbkLabel& label) {
    auto* concrete = dynamic_cast<OgAsmLabelConcrete*>(label.nameObject);
    GeCheck(concrete != nullptr, "EbkInstructionHandler - label without an output label");
    return concrete;
}

} // namespace

// --- Instruction handler -----------------------------------------------------------

EbkInstruction* EbkInstructionHandler::MakeJump(EbkGraph*, EbkGraph*, EbkLabel*) {
    MustDefine("EbkInstructionHandler::MakeJump");
    return nullptr;
}

void EbkInstructionHandler::EmitSwitchTable(OgSegmentPart&, EbkSwitchNode&) {
    MustDefine("EbkInstructionHandler::EmitSwitchTable");
}

void EbkInstructionHandler::EmitCode(OgSegmentPart& part, EbkCodeNode& node) {
    if (EbkGraph* graph = ContainingGraph(&node))
        node.Instruction()->Assemble(part, *graph, node);
}

void EbkInstructionHandler::EmitComment(OgSegmentPart& part, EbkCommentNode& node) {
    part.AddText(node.text, 0);
}

void EbkInstructionHandler::EmitLabel(OgSegmentPart& part, EbkLabelNode& node) {
    EbkLabel& label = *node.Label();
    GetNameChecked(label);
    if (OgAsmLabelConcrete* name = OutputLabel(label))
        part.PlaceLabel(name, 0);
}

void EbkInstructionHandler::EmitOutsideSwitchTableLabel(OgSegmentPart& part, EbkSwitchNode& node) {
    EbkGraph* graph = ContainingGraph(&node);
    EbkSwitchTable* table = node.Table();
    if (!graph || !table || !table->label)
        return;
    GetName(*table->label, graph);
    if (OgAsmLabelConcrete* name = OutputLabel(*table->label))
        part.PlaceLabel(name, 0);
}

void EbkInstructionHandler::EmitSwitchTableLabel(OgSegmentPart& part, EbkSwitchNode& node) {
    EmitOutsideSwitchTableLabel(part, node);
}

void EbkInstructionHandler::CreatePadding(EbkGraph&, uint32_t) {
    MustDefine("EbkInstructionHandler::CreatePadding");
}

void EbkInstructionHandler::MakeFiller(EbkGraph&) {
    MustDefine("EbkInstructionHandler::MakeFiller");
}

OgSegmentPart* EbkInstructionHandler::CreateSegmentPart(EbkGraph&, const BeSegment&, uint32_t,
                                                        int, int, int) {
    MustDefine("EbkInstructionHandler::CreateSegmentPart");
    return nullptr;
}

void EbkInstructionHandler::EmitFrameInformation(OgSegmentPart& part, EbkGraph& graph) {
    OgIdVector argumentFrame, enter, maximum;
    if (const BeStackUsage* usage = graph.StackUsage()) {
        argumentFrame = usage->EntryBaseVector();
        enter = usage->atEntry;
        maximum = usage->maximum;
    }
    part.DefineFunctionOfSymbol(graph.FunctionSymbol(), 0, argumentFrame, enter, maximum,
                                graph.Flag(0) != 0, graph.Flag(1) != 0, graph.Flag(2) != 0, 0);
}

// --- Cross-call handler ------------------------------------------------------------------

uint32_t EbkCrossCallHandler::MaxJumpSize() {
    MustDefine("EbkCrossCallHandler::MaxJumpSize");
    return 0;
}

void EbkCrossCallHandler::WillCrossJump(EbkNode* startA, EbkNode* endA, EbkNode* startB,
                                        EbkNode* endB) {
    RangeHook(startA, endA);
    RangeHook(startB, endB);
}

EbkGraph* EbkCrossCallHandler::PickMedian(const std::vector<EbkGraph*>& list) {
    return list.empty() ? nullptr : list[list.size() / 2];
}

bool EbkCrossCallHandler::IsCandidateEnd(EbkCodeNode& node) {
    return IsCandidateInstruction(*node.Instruction());
}

EbkInstruction* EbkCrossCallHandler::EmitReturn(EbkNodeContainer& container) {
    EbkInstruction* instruction = MakeLocalReturn();
    if (instruction)
        container.SendInstruction(instruction);
    return instruction;
}

EbkInstruction* EbkCrossCallHandler::MakeLocalReturn() {
    MustDefine("EbkCrossCallHandler::MakeLocalReturn");
    return nullptr;
}

uint32_t EbkCrossCallHandler::CallSize(EbkGraph& graph) {
    EbkLabel* label = graph.EntryLabel();
    if (graph.IsSubroutine()) {
        label = nullptr;
        for (EbkNode* n = graph.First(); n && !label; n = n->Next())
            if (EbkLabelNode* node = n->AsLabelNode())
                label = node->Label();
        if (!label) {
            MsConsole::Instance().ReportInternalError("EbkCrossCallHandler::CallSize",
                                                      "Couldn't find a label in the subroutine");
            return 0;
        }
    }
    EbkInstruction* call = MakeLocalCall(graph, &graph, label);
    if (!call)
        return 0;
    uint32_t size = static_cast<uint32_t>(call->ByteCount());
    delete call;
    return size;
}

EbkInstruction* EbkCrossCallHandler::EmitCall(EbkNodeContainer& container, EbkGraph* subroutine,
                                              EbkLabel* label) {
    EbkInstruction* instruction = MakeLocalCall(container, subroutine, label);
    if (!instruction)
        return nullptr;
    if (EbkNode* node = container.SendInstruction(instruction)) {
        if (EbkCodeNode* code = node->AsCodeNode()) {
            code->flags |= EbkCodeNode::kInterprocedural;
            OnCallEmitted(*code, subroutine);
        }
    }
    return instruction;
}

EbkInstruction* EbkCrossCallHandler::MakeLocalCall(EbkNodeContainer&, EbkGraph*, EbkLabel*) {
    MustDefine("EbkCrossCallHandler::MakeLocalCall");
    return nullptr;
}

EbkLabel* EbkCrossCallHandler::FcnJumpToSwitchTable(EbkSwitchNode&, EbkCodeNode&) {
    MustDefine("EbkCrossCallHandler::FcnJumpToSwitchTable");
    return nullptr;
}

bool EbkCrossCallHandler::IsNotSmaller(const EbkCodeNode& a, const EbkCodeNode& b) {
    return a.Size() >= b.Size();
}

void EbkCrossCallHandler::RemoveUnneededBranchesRepeatedly(EbkGraph& graph) {
    while (RemoveUnneededBranches(graph)) {
    }
}

bool EbkCrossCallHandler::InstructionsEqual(EbkGraph&, EbkGraph&, const EbkCodeNode&,
                                            const EbkCodeNode&, const EbkInstruction& a,
                                            const EbkInstruction& b) {
    return a.IsEqual(b);
}

uint64_t EbkCrossCallHandler::InstructionKey(const EbkInstruction& a) {
    return a.EqualityKey();
}

bool EbkCrossCallHandler::InstructionLess(const EbkCodeNode& a, const EbkCodeNode& b) {
    return a.Instruction()->LessThan(*b.Instruction());
}

bool EbkCrossCallHandler::AttachedSetsEqual(const EbkCodeNode& a, const EbkCodeNode& b) {
    uint32_t count = a.GetAttachedSetCount();
    if (count != b.GetAttachedSetCount())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const EbkAttachedSet* x = a.GetAttachedSet(i);
        const EbkAttachedSet* y = b.GetAttachedSet(i);
        bool xEmpty = !x || x->Empty();
        bool yEmpty = !y || y->Empty();
        if (xEmpty || yEmpty) {
            if (xEmpty != yEmpty)
                return false;
            continue;
        }
        if (x->Size() != y->Size() || !EbkCodeNode::AttachedSetsEqual(*x, *y))
            return false;
    }
    return true;
}

void EbkCrossCallHandler::ModuleCrossCall() {
    GeTracerScope scope("Module Lowlevel Crosscall", true);
    EbkOptimizationHandler* optimization = Driver() ? Driver()->OptimizationHandler() : nullptr;
    if (!optimization || (optimization->Mask() & 0x3) != 0x3)
        return;
    moduleStarted_ = 1;
    const int32_t rounds = MaxCrossCallRounds();
    EbkGraphOrder& order = Driver()->GraphOrder();
    bool changed = false;
    // The tables by node serial of the search are the size of the module's
    // node count: they go when it ends.
    struct Release {
        ~Release() { InstrTrie::ReleaseSharedTables(); }
    } release;
    for (EbkGraphOrder::Group& group : order.Groups()) {
        for (int32_t i = 0; rounds == -1 || i < rounds; ++i) {
            for (EbkGraph* graph : group.emission)
                PropagateFrameDescriptors(*graph);
            // The pass places new graphs in the group: it works on a copy.
            std::vector<EbkGraph*> graphs = group.emission;
            EbkCrossCallPass pass(*this, *Driver());
            if (!pass.Run(graphs))
                break;
            changed = true;
        }
    }
    // Only a module that changed is cleaned again, so that one where
    // nothing was outlined keeps its code as it was.
    if (!changed)
        return;
    for (EbkGraph* graph : order.AllGraphs())
        PropagateFrameDescriptors(*graph);
    for (EbkGraphOrder::Group& group : order.Groups()) {
        std::vector<EbkGraph*> graphs = group.emission;
        for (EbkGraph* graph : graphs)
            RemoveUnneededBranches(*graph);
    }
}

// --- Driver ------------------------------------------------------------------------

// The retired labels are made to outlive the driver, whose graphs place them.
EbkHandler::EbkHandler()
    : backtraceHandler_(std::make_unique<BtBacktraceHandler>()),
      graphOrder_(std::make_unique<EbkGraphOrder>()), valueTable_(std::make_unique<BtValueTable>()) {
    backtraceHandler_->SetDriver(this);
    EbkRetireLabel(nullptr);
}

EbkHandler::~EbkHandler() {
    std::vector<EbkGraph*> graphs = graphOrder_->RegisteredGraphs();
    graphOrder_->Clear();
    for (EbkGraph* graph : graphs)
        delete graph;
}

void EbkHandler::AddOutlinePoint(EbkOutlinePointSyncNode* node) {
    node->registry = this;
    outlinePointIndex_[node] = outlinePoints_.size();
    outlinePoints_.push_back(node);
}

void EbkHandler::ForgetOutlinePoint(EbkOutlinePointSyncNode* node) {
    auto found = outlinePointIndex_.find(node);
    if (found == outlinePointIndex_.end())
        return;
    outlinePoints_[found->second] = nullptr;
    outlinePointIndex_.erase(found);
}

void EbkHandler::AdoptOutlines(std::vector<std::unique_ptr<EbkOutline>>& outlines) {
    for (auto& outline : outlines)
        adoptedOutlines_.push_back(std::move(outline));
    outlines.clear();
}

void EbkHandler::SetInstructionHandler(EbkInstructionHandler* handler) {
    instructionHandler_.reset(handler);
    if (handler)
        handler->SetDriver(this);
}

void EbkHandler::SetOptimizationHandler(EbkOptimizationHandler* handler) {
    optimizationHandler_.reset(handler);
    if (handler)
        handler->SetDriver(this);
}

void EbkHandler::SetCrossCallHandler(EbkCrossCallHandler* handler) {
    crossCallHandler_.reset(handler);
    if (handler)
        handler->SetDriver(this);
}

void EbkHandler::SetJumpOptimizeHandler(EbkGraphsJumpOptimizeHandler* handler) {
    jumpOptimizeHandler_.reset(handler);
    if (handler)
        handler->SetDriver(this);
}

void EbkHandler::SetEntryLabel(PaSymbol* symbol, EbkLabel* label) {
    entryLabels_[symbol] = label;
}

EbkLabel* EbkHandler::EntryLabel(PaSymbol* symbol) const {
    auto it = entryLabels_.find(symbol);
    return it == entryLabels_.end() ? nullptr : it->second;
}

void EbkHandler::ForgetEntryLabel(PaSymbol* symbol, EbkLabel* label) {
    auto it = entryLabels_.find(symbol);
    if (it != entryLabels_.end() && it->second == label)
        entryLabels_.erase(it);
}

EbkGraph* EbkHandler::CreateGraph(PaSymbol* symbol, EbkFunctionInfo* functionInfo,
                                  BeSegment* segment, TBeCfiResources* resources,
                                  TBtCallingConvention* convention, uint32_t frameValue,
                                  BeStackUsage* stackUsage, uint8_t flag0, uint8_t flag1,
                                  uint8_t flag2,
                                  const std::vector<PaSymbol*>& referencedSymbols) {
    auto* graph = new EbkGraph(this, symbol, functionInfo, segment, resources, convention,
                               frameValue, stackUsage, flag0, flag1, flag2, referencedSymbols);
    EbkGraph::Current = graph;
    return graph;
}

void EbkHandler::EmitSwitchTables(std::vector<EbkSwitchNode*>& tables, bool marking) {
    for (size_t i = 0; i < tables.size(); ++i) {
        EbkGraph* graph = ContainingGraph(tables[i]);
        if (!graph)
            continue;
        EbkGraph::Current = graph;
        graph->EmitSwitchTable(*this, *tables[i], marking && i + 1 < tables.size());
        EbkGraph::Current = nullptr;
    }
    tables.clear();
}

// A backtrace return point before a cross call names the label after the
// call, made when there is none.
void EbkHandler::FixBacktraceReturnPoints(const std::vector<EbkGraph*>& group) {
    for (EbkGraph* graph : group) {
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            EbkBacktraceReturnPointSyncNode* point = n->AsBacktraceReturnPointSyncNode();
            if (!point)
                continue;
            bool between = false;
            EbkNode* t = n->Next();
            for (; t && !t->AsObjectNode(); t = t->Next())
                between = between || t->AsBacktraceReturnPointSyncNode();
            EbkCodeNode* call = t ? t->AsCodeNode() : nullptr;
            const uint32_t crossCall = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
            if (!call || (call->flags & crossCall) != crossCall ||
                call->Instruction()->IsUnconditionalBranch())
                continue;
            GeCheck(!between, "Backtrace thread handling error found");
            EbkObjectNode* after = EbkNode::NextObjectNode(call);
            EbkLabelNode* label = after ? after->AsLabelNode() : nullptr;
            if (label && label->Label()->nameObject) {
                point->returnLabel = label->Label()->nameObject;
            } else if (outputGenerator_) {
                OgAsmLabelConcrete* made = outputGenerator_->UniqueLocalLabel("__CCRETURN", false);
                point->returnLabel = made;
                point->backtraceOutput = backtraceHandler_->NewOutput(made);
                point->hasOutput = 1;
            }
        }
    }
}

void EbkHandler::RunModule() {
    EbkGraphOrder& order = *graphOrder_;
    EbkOptimizationHandler* optimization = optimizationHandler_.get();
    auto invalidate = [&](const std::vector<EbkGraph*>& graphs, int point) {
        for (EbkGraph* graph : graphs)
            if (optimization && optimization->InvalidatesGraph(*graph, point))
                graph->Invalidate();
    };
    auto hook = [&](EbkGraph& graph) {
        if (optimization)
            optimization->GraphHook(graph);
    };

    for (EbkGraph* graph : order.AllGraphs())
        PropagateFrameDescriptors(*graph);

    EbkCrossCallHandler* cross = crossCallHandler_.get();
    bool moduleOptimizations = optimization && optimization->IsEnabled(0x1);
    if (moduleOptimizations) {
        optimization->ClearMask(0x1);
        if (cross) {
            if (!optimization->IsEnabled(0x4000))
                cross->JoinAllFallThroughs();
            cross->MakeFillers();
        }
    }
    if (optimization)
        optimization->ModuleBegin();

    for (EbkGraphOrder::Group& group : order.Groups()) {
        std::vector<EbkGraph*> graphs = group.emission;
        invalidate(graphs, 0);
        if (moduleOptimizations && optimization) {
            optimization->BeforeJumpOptimization(graphs);
            if (jumpOptimizeHandler_)
                jumpOptimizeHandler_->RunGroup(graphs);
            optimization->AfterJumpOptimization(graphs);
            if (cross) {
                cross->RemoveUncalledSubroutines(group.emission);
                cross->JoinFallThroughs(group.emission);
                graphs = group.emission;
            }
        }
        invalidate(graphs, 1);
        for (EbkGraph* graph : graphs) {
            hook(*graph);
            if (cross)
                cross->RemoveUnreachableCode(*graph, true);
            hook(*graph);
        }
        invalidate(graphs, 2);
        if (moduleOptimizations && !optimization->IsEnabled(0x1000) && cross) {
            for (EbkGraph* graph : graphs) {
                hook(*graph);
                cross->ResolveSpans(*graph);
                hook(*graph);
            }
        }
        uint32_t address = 0;
        for (EbkGraph* graph : graphs) {
            graph->BuildFlow(true);
            hook(*graph);
            address = graph->Layout(address);
            if (instructionHandler_)
                graph->RemovePaddings(*instructionHandler_);
            hook(*graph);
        }
    }

    for (EbkGraph* graph : order.AllGraphs()) {
        if (!graph->IsSubroutine())
            continue;
        EbkGraph::Current = graph;
        NameFlaggedLabels(*graph);
        EbkGraph::Current = nullptr;
    }
    for (EbkGraph* graph : order.AllGraphs())
        NameSwitchTableLabels(*graph);
    if (optimization)
        optimization->BeforeDebugInformation();

    {
        GeTracerScope scope("Module Lowlevel Debuginfo", true);
        UpdateOutlineInformation(order.AllGraphs());
        for (EbkGraph* graph : order.AllGraphs()) {
            if (optimization && optimization->InvalidatesGraph(*graph, 3)) {
                graph->Invalidate();
                graph->BuildFlow(true);
            }
        }
        backtraceHandler_->Prepare(*this);
        for (EbkGraphOrder::Group& group : order.Groups())
            FixBacktraceReturnPoints(group.emission);
        backtraceHandler_->FrameDescriptors().TakeConditions();
    }
    GeTrimSmallBlocks();

    {
        GeTracerScope scope("Module Lowlevel Output", true);
        if (optimization)
            optimization->OutputBegin();
        std::vector<EbkSwitchNode*> groupTables;
        std::vector<EbkSwitchNode*> pendingTables;
        for (EbkGraphOrder::Group& group : order.Groups()) {
            for (EbkGraph* graph : group.emission) {
                EbkGraph::Current = graph;
                bool follow = graph->outsideTablesFollow != 0;
                for (EbkNode* n = graph->First(); n; n = n->Next()) {
                    EbkSwitchNode* sw = n->AsSwitchNode();
                    if (!sw || !sw->IsOutside())
                        continue;
                    if (sw->Table()->emitAfter) {
                        pendingTables.push_back(sw);
                        graph->outsideTablesFollow = 1;
                    } else {
                        groupTables.push_back(sw);
                    }
                }
                graph->GenerateCode(*this);
                EbkGraph::Current = nullptr;
                if (!follow && !pendingTables.empty())
                    EmitSwitchTables(pendingTables, true);
            }
            EmitSwitchTables(groupTables, false);
        }
        // Tables still waiting after the module's last graph: a lost table
        // would leave its switch jumping into nothing.
        if (!pendingTables.empty())
            EmitSwitchTables(pendingTables, true);
        if (optimization)
            optimization->OutputEnd();
    }

    std::vector<EbkGraph*> graphs = order.RegisteredGraphs();
    order.Clear();
    for (EbkGraph* graph : graphs)
        delete graph;
    adoptedOutlines_.clear();
    backtraceHandler_->EndModule();
    EbkFreeRetiredLabels();
    currentSegmentPart_ = nullptr;
    outlinePoints_.clear();
    outlinePointIndex_.clear();
}
