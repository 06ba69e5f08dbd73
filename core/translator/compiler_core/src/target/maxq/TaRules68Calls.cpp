// Rule actions of MAXQ68 alone: calls and arguments (grammar/maxq68_calls.rules).
// The rules the two cores share use the MAXQ20 actions (TaRules20Calls.cpp);
// only a block argument matched as ARGBLOCKW differs, in the data pointer it
// copies through.
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "target/maxq/TaRulesSupport.h"

namespace TaRules68 {

using namespace TaRules20;

// The registers of ARGBLOCK, with DP[1] in place of DP[0]; the emission is
// the shared one, which takes the data pointer the allocator gave.
int StaticBlockArgumentW(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockArgument(in, out, true, kClass68Dp1);
    return 0;
}

int RegisterBlockArgumentW(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockArgument(in, out, false, kClass68Dp1);
    return 0;
}

} // namespace TaRules68
