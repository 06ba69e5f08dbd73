// Rule actions of MAXQ68 alone: statement roots, leaves, operand forms and
// register variables (grammar/maxq68.rules). The rules the two cores share use
// the MAXQ20 actions (TaRules20*.cpp).
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "util/GeCheck.h"

namespace TaRules68 {

using namespace TaRules20;

// The address of an auto object: SP holds a word address, so a byte pointer
// doubles it before the frame offset is added.
int EmitAutoAddress(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* reg = NextRegister();
    int32_t offset = 0;
    CgLocation* location = TreeNode(in)->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not an auto variable");
    gen.Emit(TaInstrNumber::MOVE, reg, GetTaOpReg(TaReg::SP, 16));
    gen.SelectAccumulator(reg);
    if (!ParstIsIntPointer(TreeNode(in)->Parst()))
        gen.Emit(TaInstrNumber::SLA, reg, nullptr);
    gen.Emit(TaInstrNumber::ADD, reg, gen.StackOffsetImmediate(offset));
    out->value = Word(reg);
    return 0;
}

} // namespace TaRules68
