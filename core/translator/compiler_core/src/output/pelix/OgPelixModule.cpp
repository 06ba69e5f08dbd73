// Stand-in: see OgPelixModule.h.
#include "output/pelix/OgPelixModule.h"

#include "console/MsConsole.h"

OgPelixModule::OgPelixModule(std::ostream&) {
    MsConsole::Instance().ReportInternalError("OgPelixModule",
                                              "the Pelix object module writer is not built yet");
}
