// The compiler with ELF object output on: the object file is written as an
// ELF relocatable file (extension "elf") instead of the default format.
// Everything else is the compiler as it is.
#include "driver/TopLevelRun.h"
#include "output/OgSetupAccessor.h"
#include "setup/TSuTargetSetupSystem.h"

namespace {

class ElfTargetSetup : public TSuTargetSetupSystem {
public:
    void Setup(SuTargetSetup& setup, SuContinuation& next) override {
        if (OgSetupAccessor* output = setup.OutputSettings())
            output->SetElfOutput(true);
        TSuTargetSetupSystem::Setup(setup, next);
    }
};

SuTargetSetupSystem* CreateElfTargetSetup() { return new ElfTargetSetup; }

} // namespace

int main(int argc, char** argv) { return TopLevelRun(argc, argv, CreateElfTargetSetup); }
