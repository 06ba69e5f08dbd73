// Stand-in: see OgCompilerListingFilter.h.
#include "output/OgCompilerListingFilter.h"

#include "console/MsConsole.h"

OgCompilerListingFilter::OgCompilerListingFilter(std::ostream&) {
    MsConsole::Instance().ReportInternalError("OgCompilerListingFilter",
                                              "the compiler list file is not built yet");
}
