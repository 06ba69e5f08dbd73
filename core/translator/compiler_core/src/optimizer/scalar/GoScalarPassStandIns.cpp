// Stand-ins of the scalar passes not built yet: they change nothing and
// record their calls.

#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <string>

void GoSmallVariableWidening::Run(GoFunction&) {
    GoPassLogAdd("GoSmallVariableWidening::Run");
}

void GoDeadCodeElimination(GoFunction&) {
    GoPassLogAdd("GoDeadCodeElimination");
}

bool GoTailRecursionElimination(GoFunction&) {
    GoPassLogAdd("GoTailRecursionElimination");
    return false;
}

bool GoCopyPropagation(GoFunction&) {
    GoPassLogAdd("GoCopyPropagation");
    return false;
}

uint32_t GoValueNumberPass(GoFunction&, GoConstEval&, GoRedirectHistory&, int32_t mode) {
    GoPassLogAdd("GoValueNumberPass " + std::to_string(mode));
    return 0;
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

void GoGcse::Function(GoFunction&) {
    GoPassLogAdd("GoGcse::Function");
}
