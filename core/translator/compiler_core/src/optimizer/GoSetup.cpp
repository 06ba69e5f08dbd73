#include "optimizer/GoSetup.h"

// Declares no options yet: it only lets the rest of the chain run.
void GoSetup::Setup(SuSetup&, SuContinuation& next) { next.Run(); }

SuSubSystem* GoSetupFactory() {
    static GoSetup subsystem;
    return &subsystem;
}
