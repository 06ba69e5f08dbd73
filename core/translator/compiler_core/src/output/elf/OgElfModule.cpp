// Stand-in: see OgElfModule.h.
#include "output/elf/OgElfModule.h"

#include "console/MsConsole.h"

OgElfModule::OgElfModule(std::ostream&) {
    MsConsole::Instance().ReportInternalError("OgElfModule",
                                              "the ELF object module writer is not built yet");
}
