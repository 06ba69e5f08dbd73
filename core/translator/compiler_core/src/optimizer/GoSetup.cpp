#include "optimizer/GoSetup.h"

#include "optimizer/GoInputStandIn.h"

// Declares no options yet: it lets the rest of the chain run and gives the
// bridge the optimizer's input.
void GoSetup::Setup(SuSetup& setup, SuContinuation& next) {
    next.Run();
    setup.SetOptimizerInput(&GoInputStandIn::Instance());
}

SuSubSystem* GoSetupFactory() {
    static GoSetup subsystem;
    return &subsystem;
}
