#include "parser/PaSubSystem.h"

#include "parser/qor/fe_init.h"
#include "parser/qor_specific/PaQor.h"

#include <string>

// The parser's options and settings arrive with the front end; until then it
// registers the front end's messages and keeps the source file name for the
// compile step.
std::string PaSourceFileName;

void PaSubSystem::Setup(SuSetup& setup, SuContinuation& next) {
    PaQor::RegisterMessages();
    fe_early_init();
    next.Run();
    PaSourceFileName = setup.SourceFileName();
}

SuSubSystem* PaSubSystemFactory() {
    static PaSubSystem subsystem;
    return &subsystem;
}
