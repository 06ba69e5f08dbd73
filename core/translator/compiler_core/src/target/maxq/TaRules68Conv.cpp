// Rule actions of MAXQ68 alone: conversions (grammar/maxq68_conv.rules). The
// rules the two cores share use the MAXQ20 actions (TaRules20Conv.cpp); the
// word address of an auto object starts from SP, the MAXQ68 stack pointer.
#include "codegen/CgMatcherTables.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"

namespace TaRules68 {

using namespace TaRules20;

int EmitAutoWordAddress(CgRewriteNode* in, CgRewriteNode* out) {
    AutoWordAddress(in, out, TaReg::SP);
    return 0;
}

} // namespace TaRules68
