// Stand-in: the scalar passes change nothing and record their calls.

#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <string>

void GoCanonicalize::RewriteMisaligned(GoEnterCvm*) {
    GoPassLogAdd("GoCanonicalize::RewriteMisaligned");
}

void GoStringIntrinsics(GoFunction&) {
    GoPassLogAdd("GoStringIntrinsics");
}

void GoForwardSubstitution::Run(GoFunction&) {
    GoPassLogAdd("GoForwardSubstitution::Run");
}

void GoSmallVariableWidening::Run(GoFunction&) {
    GoPassLogAdd("GoSmallVariableWidening::Run");
}

bool GoBoolBranchPass::RunOnce(GoFunction&) {
    GoPassLogAdd("GoBoolBranchPass::RunOnce");
    return false;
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

void GoStripNoOpConversions(GoFunction&) {
    GoPassLogAdd("GoStripNoOpConversions");
}

void GoReassociateAddressOffsets(GoFunction&) {
    GoPassLogAdd("GoReassociateAddressOffsets");
}

void GoBoolAdapter::Function(GoFunction&) {
    GoPassLogAdd("GoBoolAdapter::Function");
}

void GoClampAdapter::Function(GoFunction&) {
    GoPassLogAdd("GoClampAdapter::Function");
}

void GoQMarkAdapter::Function(GoFunction&) {
    GoPassLogAdd("GoQMarkAdapter::Function");
}

void GoPostIncrementPass::Run(GoFunction&, GoConstEval&) {
    GoPassLogAdd("GoPostIncrementPass::Run");
}

GoBitFieldPass::GoBitFieldPass(GoFunction&) {
    GoPassLogAdd("GoBitFieldPass::GoBitFieldPass");
}

void GoBitFieldPass::Run(GoCtrlFlow&) {
    GoPassLogAdd("GoBitFieldPass::Run");
}

void GoTemporaryForwarding::Run(GoFunction&, GoBitFieldPass&) {
    GoPassLogAdd("GoTemporaryForwarding::Run");
}

void GoCallResultForwarding::Run(GoFunction&) {
    GoPassLogAdd("GoCallResultForwarding::Run");
}

void GoCompoundAssignmentPass::Run(GoFunction&) {
    GoPassLogAdd("GoCompoundAssignmentPass::Run");
}

void GoGcse::Function(GoFunction&) {
    GoPassLogAdd("GoGcse::Function");
}

void GoVariableShattering::Run(GoFunction&) {
    GoPassLogAdd("GoVariableShattering::Run");
}
