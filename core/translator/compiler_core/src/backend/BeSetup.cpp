#include "backend/BeSetup.h"

// Declares no options yet: it only lets the rest of the chain run.
void BeSetup::Setup(SuSetup&, SuContinuation& next) { next.Run(); }

SuSubSystem* BeSetupFactory() {
    static BeSetup subsystem;
    return &subsystem;
}
