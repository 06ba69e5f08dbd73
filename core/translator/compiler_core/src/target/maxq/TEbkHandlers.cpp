#include "target/maxq/TEbkHandlers.h"

#include "backend/BeSegments.h"
#include "console/MsConsole.h"
#include "output/OgOutput.h"
#include "target/maxq/TaInstr.h"

#include <cstdlib>

uint32_t GetOptimizationMask(uint32_t mask) {
    static const struct {
        const char* name;
        uint32_t bits;
    } kSwitches[] = {
        {"YEMmaxq_NO_CROSS_CALL", 0x2},          {"YEMmaxq_NO_CROSS_JUMP", 0xC},
        {"YEMmaxq_NO_MODULE_RELATIVES", 0x1000}, {"YEMmaxq_NO_PEEPHOLE", 0x400},
        {"YEMmaxq_NO_HOISTING", 0x10},
    };
    for (const auto& s : kSwitches)
        if (std::getenv(s.name))
            mask &= ~s.bits;
    return mask;
}

uint32_t& TEbkOptimizationHandler::ModuleMask() {
    static uint32_t mask = 0;
    return mask;
}

void TEbkOptimizationHandler::StartModule() {
    OrMask(NormalizeOptimizationMask(GetOptimizationMask(0x1007)));
}

uint32_t TEbkOptimizationHandler::ComputeFunctionMask(EbkGraph& graph) {
    auto* info = dynamic_cast<TEbkFunctionInfo*>(graph.FunctionInfo());
    uint32_t mask = 0;
    switch (info ? info->optimizationLevel : 0) {
    case 3:
        mask = 0x380;
        break;
    case 6:
        mask = 0x10390;
        break;
    case 9:
        mask = 0x1179D;
        if (!info->secondaryFlag && !info->noCrossCall)
            mask |= 0x2;
        break;
    default:
        break;
    }
    mask = GetOptimizationMask(mask);
    graph.optimizationMask = mask;
    return mask;
}

EbkInstruction* TEbkInstructionHandler::MakeJump(EbkGraph*, EbkGraph*, EbkLabel* label) {
    return new TaInstr(TaInstrKind::JUMP, new TaOpLabel(label), nullptr, TaInstr::kUnconditional);
}

void TEbkInstructionHandler::EmitSwitchTable(OgSegmentPart&, EbkSwitchNode&) {
    MsConsole::Instance().ReportInternalError(
        "TEbkInstructionHandler::EmitSwitchTable",
        "switch tables need the MAXQ code generator, which is not built yet");
}

void TEbkInstructionHandler::MakeFiller(EbkGraph& graph) {
    graph.SendInstruction(new TaInstr(TaInstrKind::NOP, nullptr, nullptr, 0));
}

OgSegmentPart* TEbkInstructionHandler::CreateSegmentPart(EbkGraph&, const BeSegment& segment,
                                                         uint32_t alignment, int functionKind,
                                                         int ordering, int root) {
    OgOutput* output = Driver() ? Driver()->OutputGenerator() : nullptr;
    if (!output) {
        MsConsole::Instance().ReportInternalError("TEbkInstructionHandler::CreateSegmentPart",
                                                  "no output generator");
        return nullptr;
    }
    return output->NewNormalSegmentPart(segment.name, alignment, segment.segmentType,
                                        functionKind, ordering, root);
}
