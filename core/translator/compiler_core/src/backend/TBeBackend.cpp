#include "backend/TBeBackend.h"

#include "console/MsConsole.h"

TBeBackend* CreateMaxqBackEnd(const TaTargetConfig&) {
    // Reached only once the back end registers its settings, which comes with
    // the back end itself.
    MsConsole::Instance().ReportInternalError("CreateMaxqBackEnd",
                                              "the back end is not available yet");
    return nullptr;
}
