#include "target/maxq/TaCodeGenerator.h"

#include "lowlevel/graph/EbkGraph.h"
#include "target/maxq/TaInstr.h"

TaCodeGenerator* TaCodeGenerator::Current = nullptr;

TaCodeGenerator::TaCodeGenerator(EbkGraph& graph, BeStackUsage& functionUsage,
                                 BeStackUsage& moduleUsage, TEbkFunctionInfo& functionInfo,
                                 TCgInterface& cgInterface)
    : graph_(graph), stack_(&functionUsage), moduleUsage_(moduleUsage),
      functionInfo_(functionInfo), cgInterface_(cgInterface) {}

EbkNode* TaCodeGenerator::Emit(int32_t kind, TaOp* first, TaOp* second, uint32_t flags) {
    return graph_.SendInstruction(new TaInstr(kind, first, second, flags));
}
