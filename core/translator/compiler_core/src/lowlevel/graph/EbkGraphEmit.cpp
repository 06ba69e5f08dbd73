// Code emission from a function's graph: alignment requests become padding,
// then every node goes, in order, into the function's segment part of the
// output; switch tables placed outside their function get parts of their own.
// Every step checks the output's byte offset against the layout.

#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "cfi/BtBacktraceHandler.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkOutlineDataflow.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/DiRangeList.h"
#include "parser/DiStatementEmitter.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

namespace {

// A function the linker must keep (__root).
bool IsRootFunction(PaSymbol* symbol) {
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    return function && function->HasAttribute1();
}

// The name object of a graph's entry as other code refers to it: a
// function's own label, or a subroutine's first label, named from the
// referring function when it has no name yet.
OgAsmLabel* EntryName(EbkGraph& graph, const std::string& referrer, OgOutput* output) {
    if (!graph.IsSubroutine())
        return graph.EntryLabel() ? graph.EntryLabel()->nameObject : nullptr;
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        if (EbkLabelNode* label = n->AsLabelNode()) {
            if (output)
                EnsureName(*label->Label(), referrer, *output);
            return label->Label()->nameObject;
        }
    }
    return nullptr;
}

// The debug record a sync node carries; none for outline points.
const DiRangeList* RecordOf(const EbkSyncNode& node) {
    return dynamic_cast<const DiRangeList*>(node.Info());
}

// The statement order of the graph, as the statement emitter records it.
class StatementLinks : public EbkStatementSink {
public:
    explicit StatementLinks(DiStatementEmitter& emitter) : emitter_(emitter) {}
    void LastBeforeEnd(EbkSyncWithOutlineNode& statement) override {
        if (const DiRangeList* record = RecordOf(statement))
            emitter_.MarkLast(*record);
    }
    void Follows(EbkSyncWithOutlineNode& from, EbkSyncWithOutlineNode& to) override {
        const DiRangeList* first = RecordOf(from);
        const DiRangeList* second = RecordOf(to);
        if (first && second)
            emitter_.Link(*first, *second);
    }

private:
    DiStatementEmitter& emitter_;
};

} // namespace

bool EbkGraph::RemovePaddings(EbkInstructionHandler& handler) {
    bool result = false;
    uint32_t position = startAddress_;
    auto pad = [&](EbkNode* before, uint32_t bytes) {
        StartPatching(EbkPosition{this, before});
        handler.CreatePadding(*this, bytes);
        EndPatching();
        position += bytes;
    };
    EbkNode* p = first_;
    while (p) {
        if (EbkPadNode* padNode = p->AsPadNode()) {
            uint32_t alignment = padNode->alignment;
            switch (alignment) {
            case 1:
                break;
            case 2:
            case 4:
            case 8:
                result = true;
                if (uint32_t r = position % alignment)
                    pad(p, alignment - r);
                break;
            default:
                MsConsole::Instance().ReportInternalError("EbkGraph::RemovePaddings",
                                                          "illegal padding size");
                break;
            }
            EbkNode* previous = p->Previous();
            DeleteNode(p);
            Invalidate();
            p = previous ? previous->Next() : first_;
            continue;
        }
        uint32_t* alignment = nullptr;
        if (EbkLabelNode* label = p->AsLabelNode())
            alignment = &label->alignment;
        else if (EbkSwitchNode* sw = p->AsSwitchNode())
            alignment = &sw->alignment;
        if (alignment && *alignment > 1) {
            if (uint32_t r = position % *alignment) {
                result = true;
                pad(p, *alignment - r);
            }
            *alignment = 1;
            Invalidate();
        }
        if (EbkObjectNode* object = p->AsObjectNode())
            position += object->Size();
        p = p->Next();
    }
    return result;
}

bool EbkGraph::FallsThrough(const EbkGraph& graph) {
    EbkNode* p = graph.Last();
    while (p && (!p->AsObjectNode() || p->AsPadNode()))
        p = p->Previous();
    if (!p)
        return true;
    if (p->AsSwitchNode())
        return false;
    if (EbkLabelNode* label = p->AsLabelNode())
        return !(label->Label()->flags & EbkLabel::kNoFallThrough);
    EbkCodeNode* code = p->AsCodeNode();
    if (!code)
        return true;
    if ((code->flags & EbkCodeNode::kNoReturn) || code->Instruction()->EndsFlow(code, 0) ||
        code->Instruction()->IsUnconditionalBranch())
        return false;
    for (EbkNode* q = code; q; q = q->Previous())
        if (EbkLabelNode* label = q->AsLabelNode())
            return !(label->Label()->flags & EbkLabel::kNoFallThrough);
    return true;
}

uint32_t EbkGraph::GenerateCode(EbkHandler& context) {
    BuildFlow(true);
    int root = segment_ ? segment_->root : 0;
    if (!IsSubroutine() && IsRootFunction(symbol_))
        root = 1;
    int functionKind = !IsSubroutine() && EbkGraphOrder::StandsAlone(this) ? 1 : 0;
    Layout(0);
    EbkInstructionHandler* handler = context.InstructionHandler();
    OgOutput* output = context.OutputGenerator();
    if (!handler || !segment_) {
        GeCheck(false, "EbkGraph::GenerateCode - no instruction handler or segment");
        return endAddress_;
    }
    int ordering = outsideTablesFollow ? 0 : segment_->ordering;
    OgSegmentPart* part =
        handler->CreateSegmentPart(*this, *segment_, alignment_, functionKind, ordering, root);
    if (!part)
        return endAddress_;
    if (!IsSubroutine())
        handler->EmitFrameInformation(*part, *this);
    if (!outlines_.empty())
        part->SetMainBlock(static_cast<int32_t>(outlines_.front()->number));
    for (const EbkCallRecord& call : callRecords_) {
        if (call.callee)
            part->AddCallOfSymbol(call.functionAmounts, call.callee, call.callAmounts);
        else
            part->AddIndirectCall(call.functionAmounts, call.callAmounts);
    }
    context.SetCurrentSegmentPart(part);
    DiStatementEmitter statements;
    statements.Prepare(part, output, stackUsage_ ? stackUsage_->frameKind : nullptr);
    StatementLinks links(statements);
    LinearizeStatements(*this);
    ExportStatementReachability(*this, &links);

    // A return point's backtrace output goes after the instruction that
    // follows it (the call).
    const BtBacktraceOutput* pendingOutput = nullptr;
    uint32_t outline = 0;
    for (EbkNode* n = first_; n; n = n->Next()) {
        if (EbkCodeNode* code = n->AsCodeNode()) {
            GeCheck(code->address == part->Size(), "1: bad byte count for graph (%d vs. %d)",
                    int(code->address), int(part->Size()));
            handler->EmitCode(*part, *code);
            // Variables whose register the instruction overwrote; code that
            // functions share describes no function's variables.
            if (!IsSubroutine() && code->Instruction())
                for (const DiRangeList* record : code->Instruction()->DebugRecordsAfter().Records())
                    statements.Emit(*record, outline);
            if (pendingOutput)
                pendingOutput->AttachTo(*part);
            pendingOutput = nullptr;
        } else if (EbkBacktraceReturnPointSyncNode* point = n->AsBacktraceReturnPointSyncNode()) {
            if (point->hasOutput)
                pendingOutput = point->backtraceOutput;
        } else if (n->AsPadNode()) {
            MsConsole::Instance().ReportInternalError("EbkGraph::GenerateCode",
                                                      "no pads should be left here");
        } else if (EbkSwitchNode* sw = n->AsSwitchNode()) {
            EbkSwitchTable* table = sw->Table();
            if (!table)
                continue;
            if (table->outside) {
                hasOutsideTables = 1;
                if (!table->label) {
                    table->label = std::make_unique<EbkLabel>();
                    MarkSwitchTable(*table->label, *sw);
                }
            } else {
                if (table->label)
                    handler->EmitSwitchTableLabel(*part, *sw);
                GeCheck(sw->address == part->Size(), "2: bad byte count for graph (%d vs. %d)",
                        int(sw->address), int(part->Size()));
                handler->EmitSwitchTable(*part, *sw);
            }
        } else if (EbkLabelNode* label = n->AsLabelNode()) {
            handler->EmitLabel(*part, *label);
        } else if (EbkCommentNode* comment = n->AsCommentNode()) {
            handler->EmitComment(*part, *comment);
        } else if (EbkSyncWithOutlineNode* sync = n->AsSyncWithOutlineNode()) {
            outline = sync->outline ? sync->outline->number : 0;
            if (const DiRangeList* record = RecordOf(*sync))
                statements.Emit(*record, outline);
        }
    }
    GeCheck(endAddress_ == part->Size(), "bad byte count for graph (%d vs. %d)",
            int(endAddress_), int(part->Size()));
    if (BtBacktraceHandler* backtrace = context.BacktraceHandler())
        backtrace->EmitGraph(*this, *part);

    if (frameValue_ && output && symbol_)
        output->SetFunctionValue(output->SymbolLabel(symbol_), frameValue_);

    // The labels the function refers to are declared, so that the output
    // knows them as used.
    for (EbkGraph* graph : referencedGraphs_)
        if (OgAsmLabel* name = EntryName(*graph, name_, output))
            name->AsmName();
    if (output)
        for (PaSymbol* symbol : referencedSymbols_)
            if (OgAsmLabel* name = output->SymbolLabel(symbol))
                name->AsmName();

    if (FallsThrough(*this)) {
        std::string next;
        const EbkGraph* g = this;
        while (g) {
            GeCheck(FallsThrough(*g), "Next graph wasn't fallthrough");
            EbkGraphOrder::Group* group = context.GraphOrder().FindGroup(g);
            EbkGraph* following = group ? EbkGraphOrder::NextGraph(group->emission, g) : nullptr;
            GeCheck(following != nullptr, "Didn't find to what graph we fallthrough");
            if (!following)
                break;
            if (!following->IsSubroutine()) {
                next = following->Name();
                break;
            }
            EbkLabelNode* label = nullptr;
            for (EbkNode* m = following->First(); m && !label; m = m->Next())
                label = m->AsLabelNode();
            if (label) {
                next = GetNameChecked(*label->Label());
                break;
            }
            g = following;
        }
        if (!next.empty()) {
            EbkCommentNode comment("// Fall through to label " + next);
            handler->EmitComment(*part, comment);
        }
    }
    return endAddress_;
}

void EbkGraph::EmitSwitchTable(EbkHandler& context, EbkSwitchNode& node, bool continued) {
    if (!ContainingGraph(&node))
        return;
    EbkSwitchTable* table = node.Table();
    OgOutput* output = context.OutputGenerator();
    EbkInstructionHandler* handler = context.InstructionHandler();
    if (!table || !table->segment || !output || !handler) {
        GeCheck(false, "generate_switch_table_outside - no segment for the table");
        return;
    }
    const BeSegment& segment = *table->segment;
    OgSegmentPart* part = output->NewSegmentPart(segment.name, segment.alignment,
                                                 segment.segmentType,
                                                 continued ? 0 : segment.ordering, segment.root);
    context.SetCurrentSegmentPart(part);
    handler->EmitOutsideSwitchTableLabel(*part, node);
    handler->EmitSwitchTable(*part, node);
    if (!table->skipSizeCheck && table->outsideSize != part->Size())
        MsConsole::Instance().ReportInternalError("generate_switch_table_outside",
                                                  "bad byte count");
}

void NameFlaggedLabels(EbkGraph& graph) {
    OgOutput* output = graph.Owner() ? graph.Owner()->OutputGenerator() : nullptr;
    if (!output)
        return;
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (EbkLabelNode* label = n->AsLabelNode())
            if (label->Label()->flags & EbkLabel::kOutsideReference)
                EnsureName(*label->Label(), graph.Name(), *output);
}

void NameSwitchTableLabels(EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (EbkSwitchNode* sw = n->AsSwitchNode())
            if (sw->Table() && sw->Table()->label)
                GetName(*sw->Table()->label, &graph);
}
