// Rule actions of MAXQ68 alone: conversions (grammar/maxq68_conv.rules). The rules the two cores share
// use the MAXQ20 actions (TaRules20*.cpp).
#include "target/maxq/TaRulesSupport.h"

namespace TaRules68 {

using namespace TaRules20;

} // namespace TaRules68
