// Stand-ins of the rewriter phases (see the header).

#include "codegen/CgPhases.h"

#include "codegen/CgCvmForest.h"
#include "codegen/CgStandIn.h"
#include "console/MsConsole.h"

CgPhaseBase::CgPhaseBase(CgCvmForest& forest)
    : CgTreeRewriter(forest.Interface()), forest_(forest) {}

CgLiverangePhase::CgLiverangePhase(CgCvmForest& forest) : CgPhaseBase(forest) {
    CgStandInNote("CgLiverangePhase");
}

CgRegalPhase::CgRegalPhase(CgCvmForest& forest) : CgPhaseBase(forest) {
    CgStandInNote("CgRegalPhase");
}

CgCodegenPhase::CgCodegenPhase(CgCvmForest& forest) : CgPhaseBase(forest) {
    CgStandInNote("CgCodegenPhase");
}

void CgCodegenPhase::EndFunction() {
    MsConsole::Instance().ReportInternalError(
        "CgCodegenPhase", "code generation from the code-generator trees is not available yet");
}
