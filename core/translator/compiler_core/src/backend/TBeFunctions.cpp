#include "backend/TBeFunctions.h"

#include "backend/BeCvmForest.h"
#include "backend/BeFunctionInfo.h"
#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "backend/BeStackObject.h"
#include "backend/TBeCallingConvention.h"
#include "cfi/BtCallingConvention.h"
#include "codegen/TCgInterface.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkJumpOptimize.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaLowLevelOptimizer.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaTargetConfig.h"
#include "target/maxq/TtGarbageCollector.h"
#include "util/GeHugeSlab.h"
#include "util/GeSmallBlocks.h"

#include <cstring>

namespace {

// The hardware stack as the output sees it: the owner of the stack's frame
// kind, named after its segment.
class TBeStackSegment : public BeStackObject {
public:
    uint32_t Identity() const override { return TBeAllSegments::CSTACK; }
    bool IsStatic() const override { return false; }
    std::string Name() const override { return "CSTACK"; }
};

TBeStackSegment& StackSegment() {
    static TBeStackSegment stack;
    return stack;
}

// The memory attribute of __far_func.
constexpr unsigned kFarFunc = 5;

} // namespace

TBeFunctions::TBeFunctions(const TaTargetConfig& configuration, TBeAllSegments& segments,
                           TBeCfiResources* resources, EbkHandler& handler,
                           TCgInterface& cgInterface)
    : handler_(handler), configuration_(configuration), segments_(segments),
      resources_(resources), cgInterface_(cgInterface) {}

TBeFunctions::~TBeFunctions() = default;

TBtCallingConvention* TBeFunctions::BacktraceConvention(int kind) {
    if (!resources_)
        return nullptr;
    conventions_.push_back(std::make_unique<TBtCallingConvention>(
        *resources_, kind == 0 ? functionInfo_ : nullptr, kind == 1));
    return conventions_.back().get();
}

void TBeFunctions::StartModule() {
    OgOutput* output = GetOutputGenerator();
    stackFrameKind_ = nullptr;
    if (BeSegment* stack = segments_.Segment(TBeAllSegments::CSTACK); stack && output) {
        output->NewNormalSegmentPart(stack->name, stack->alignment, stack->segmentType, 0,
                                     stack->ordering, stack->root);
        stackFrameKind_ = output->NewFrameKind(&StackSegment(), 0);
    }
    moduleStackUsage_ = std::make_unique<BeStackUsage>(stackFrameKind_);
    handler_.SetOutputGenerator(output);
    // MAXQ instructions are measured by assembling their texts.
    TaInstrInfoTable::SetOutputGenerator(output);
    handler_.SetInstructionHandler(new TEbkInstructionHandler);
    handler_.SetOptimizationHandler(new TEbkOptimizationHandler);
    handler_.SetCrossCallHandler(new TEbkCrossCallHandler(BacktraceConvention(1)));
    handler_.SetJumpOptimizeHandler(new EbkGraphsJumpOptimizeHandler);
    handler_.OptimizationHandler()->StartModule();
}

void TBeFunctions::GenerateFunction(BeFunctionInfo* info, BeSegment* segment,
                                    const std::vector<PaSymbol*>& extra) {
    PaSymbol* symbol = info ? info->FunctionSymbol() : nullptr;
    if (!symbol)
        return;
    if (!moduleStackUsage_)
        moduleStackUsage_ = std::make_unique<BeStackUsage>(stackFrameKind_);
    auto ownedUsage = std::make_unique<BeStackUsage>(stackFrameKind_);
    BeStackUsage* usage = ownedUsage.get();

    PaType* type = symbol->Type();
    TBeCallingConvention* convention = cgInterface_.CallingConvention();
    auto ownedInfo = std::make_unique<TEbkFunctionInfo>();
    TEbkFunctionInfo* functionInfo = ownedInfo.get();
    functionInfo->optimizationLevel = info->OptimizationLevel();
    functionInfo->secondaryFlag = info->FlagSettingB() != 0;
    functionInfo->returnRegisterCode = convention ? convention->ReturnRegisterCode(type) : 0;
    // The ELF writer has no form for the call frames of cross-call routines.
    OgOutput* output = GetOutputGenerator();
    functionInfo->noCrossCall =
        configuration_.IsCrossCallDisabled() || (output && output->IsElfOutput());
    functionInfo->isInterrupt = type && type->HasAttribute0();
    functionInfo->isTask = type && type->HasAttribute3();
    functionInfo->isMain = TaFunctionCodeGeneratorBase::IsMainSymbol(symbol);
    if (convention && info->ArgumentLayout())
        functionInfo->FillPreservedRegisters(*convention, *info->ArgumentLayout());
    functionInfo_ = functionInfo;

    // The graph takes over the function information and the usage record.
    std::unique_ptr<EbkGraph> graph(
        handler_.CreateGraph(symbol, ownedInfo.release(), segment, resources_,
                             BacktraceConvention(0), 0, ownedUsage.release(), 0, 0, 0, extra));
    currentGraph_ = graph.get();
    {
        TaCodeGenerator generator(*graph, *usage, *moduleStackUsage_, info, cgInterface_);
        // The current code generator is cleared however generation ends.
        struct Current {
            Current(TaCodeGenerator* generator, TCgInterface& cg) : cg(cg) {
                TaCodeGenerator::Current = generator;
                cg.SetCodeGenerator(generator);
            }
            ~Current() {
                TaCodeGenerator::Current = nullptr;
                cg.SetCodeGenerator(nullptr);
            }
            TCgInterface& cg;
        } current(&generator, cgInterface_);
        cgInterface_.SetSelectionFlag(info->FlagSettingB() != 0);
        if (std::strcmp(symbol->Name(), "__low_level_init") == 0)
            generator.Emit(TaInstrNumber::REQUIRE,
                           NewTaOpLibrary(TaLibRoutineId::CstartCallLowLevelInit), nullptr);
        CodegenFunction();
        // The function's model ends here, after the last tree, which need not
        // be the exit.
        BeStack& stack = generator.Stack();
        while (stack.Top() != stack.End())
            stack.Pop();
        stack.Leave();
        graph->SetDone(false);
    }
    TaLowLevelOptimizer(handler_, configuration_).Run(*graph);
    handler_.GraphOrder().InsertGraph(graph.release());
    currentGraph_ = nullptr;
    functionInfo_ = nullptr;
    // The operands no instruction holds any more.
    CollectAllGarbage();
    // The function's trees and analyses are gone.
    GeTrimSmallBlocks();
}

void TBeFunctions::EndModule() {
    // The module's cross jump and cross call run before the module driver,
    // which clears module mask bit 0x1.
    EbkOptimizationHandler* optimization = handler_.OptimizationHandler();
    EbkCrossCallHandler* cross = handler_.CrossCallHandler();
    if (optimization && cross && optimization->IsEnabled(0x1)) {
        EbkInterproceduralCrossJumpHelper helper;
        cross->InterproceduralCrossJump(helper);
        cross->ModuleCrossCall();
        // The cross call's tables are gone, most of them from the C heap,
        // while the module's output takes memory of the store: a unit large
        // enough for the trim to find spare runs gives the heap's free pages
        // back too.
        if (GeTrimSmallBlocks() != 0)
            GeGiveBackHeap();
    }
    handler_.RunModule();
    CollectAllGarbage();
    // The graphs are gone; the output's records take their room.
    GeReleaseSmallBlocks();
    if (configuration_.GetAccumulatorCount() == 32) {
        if (OgOutput* output = GetOutputGenerator()) {
            OgSegmentPart* part =
                output->NewNormalSegmentPart("CODE", 1, OgSegmentConstants::CODE, 1, 0, 0);
            part->PlaceLabel(output->PublicLabel("?REQ_SETJMP_ACC32"), 0);
            part->Require(output->ExternalDataLabel("?SETJMP_ACC32"));
            part->Require(output->ExternalDataLabel("?LONGJMP_ACC32"));
        }
    }
}

// The static-initialization routine's word address goes into DIFUNCT, whose
// entries the start-up code calls before main.
void TBeFunctions::GenerateDynamicInitEntry(PaSymbol* symbol) {
    OgOutput* output = GetOutputGenerator();
    if (!output || !symbol)
        return;
    OgAsmLabelConcrete* label = output->SymbolLabel(symbol);
    BeSegment* segment = segments_.Segment(TBeAllSegments::DIFUNCT);
    if (!label || !segment)
        return;
    OgSegmentPart* part =
        output->NewNormalSegmentPart(segment->name, segment->alignment, segment->segmentType, 0,
                                     segment->ordering, segment->root);
    part->AddText(std::string(8, ' ') + "DC16 " + label->AsmName() + "/2", 2);
    part->Require(output->ExternalDataLabel(
        TaLibRoutineTable::Instance().Name(TaLibRoutineId::CstartCallCtors)));
}

BeSegment* TBeFunctions::GetFunctionSegment(PaSymbol* symbol, uintptr_t) {
    if (configuration_.IsLargeCodeModel())
        return segments_.Segment(TBeAllSegments::LCODE);
    PaType* type = symbol ? symbol->Type() : nullptr;
    if (type && type->HasMemoryAttribute() && type->MemoryAttribute() == kFarFunc)
        return segments_.Segment(TBeAllSegments::FARCODE);
    return segments_.Segment(TBeAllSegments::CODE);
}
