#include "optimizer/GoOutput.h"

#include "console/MsConsole.h"

GoOutput::GoOutput(BeCvmFactory* factory, BeInput* beInput, uint8_t switch7, uint8_t switch8,
                   GoFunction* function, const GoOptimizeSettings& defaults)
    : factory_(factory), beInput_(beInput), switch7_(switch7), switch8_(switch8),
      function_(function), defaults_(defaults) {}

GoOutput::~GoOutput() = default;

// Stand-in until the trees are rebuilt for the back end: no forest.
std::vector<BeCvmForest*> GoOutput::Generate(GoFunction*) {
    MsConsole::Instance().ReportInternalError("GoOutput::Generate",
                                              "hand-over to the back end is not available yet");
    return {};
}
