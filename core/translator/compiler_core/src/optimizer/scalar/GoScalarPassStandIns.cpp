// Stand-ins of the scalar passes not built yet: they change nothing and
// record their calls.

#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <string>

void GoSmallVariableWidening::Run(GoFunction&) {
    GoPassLogAdd("GoSmallVariableWidening::Run");
}

bool GoStaticToAuto(GoFunction&, const GoStaticLists&, GoSymbolSet&) {
    GoPassLogAdd("GoStaticToAuto");
    return false;
}

void GoScalarPromotion(GoFunction&) {
    GoPassLogAdd("GoScalarPromotion");
}

void GoPostIncrementPass::Run(GoFunction&, GoConstEval&) {
    GoPassLogAdd("GoPostIncrementPass::Run");
}
