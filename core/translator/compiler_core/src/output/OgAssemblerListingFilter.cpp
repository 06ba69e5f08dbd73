// Stand-in: see OgAssemblerListingFilter.h.
#include "output/OgAssemblerListingFilter.h"

#include "console/MsConsole.h"

OgAssemblerListingFilter::OgAssemblerListingFilter(std::ostream&) {
    MsConsole::Instance().ReportInternalError("OgAssemblerListingFilter",
                                              "the assembler-source writer is not built yet");
}
