#include "parser/PaSubSystem.h"

#include <string>

// The parser's options and settings arrive with the front end; until then it
// only keeps the source file name for the compile step.
std::string PaSourceFileName;

void PaSubSystem::Setup(SuSetup& setup, SuContinuation& next) {
    next.Run();
    PaSourceFileName = setup.SourceFileName();
}

SuSubSystem* PaSubSystemFactory() {
    static PaSubSystem subsystem;
    return &subsystem;
}
