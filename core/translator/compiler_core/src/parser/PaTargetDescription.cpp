#include "console/MsConsole.h"
#include "parser/PaSetupAll.h"

void DescribeTargetToFrontEnd(const TaTargetConfig&, PaSetupAll&) {
    // Reached only once the parser registers its settings, which comes with the
    // target description itself.
    MsConsole::Instance().ReportInternalError("DescribeTargetToFrontEnd",
                                              "the target description is not available yet");
}
