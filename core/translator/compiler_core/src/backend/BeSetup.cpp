#include "backend/BeSetup.h"

#include "backend/BeBackend.h"
#include "backend/BeSettings.h"

// The target setup fills the settings while the rest of the chain runs; then
// the back end gets the output generator and its settings and is registered
// as the back-end input, from where the optimizer and the driver take it.
void BeSetup::Setup(SuSetup& setup, SuContinuation& next) {
    BeSettings settings;
    setup.SetBackEndSettings(&settings);
    next.Run();
    setup.SetBackEndSettings(nullptr);
    auto* backend = dynamic_cast<BeBackend*>(settings.backend);
    if (backend) {
        backend->SetOutputGenerator(setup.OutputGenerator());
        backend->SetSettings(settings);
    }
    setup.SetBackEndInput(settings.backend);
}

SuSubSystem* BeSetupFactory() {
    static BeSetup subsystem;
    return &subsystem;
}
