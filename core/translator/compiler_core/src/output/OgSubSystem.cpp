#include "output/OgSubSystem.h"

// Declares no options yet: it only lets the rest of the chain run.
void OgSubSystem::Setup(SuSetup&, SuContinuation& next) { next.Run(); }

SuSubSystem* OgSubSystemFactory() {
    static OgSubSystem subsystem;
    return &subsystem;
}
