#include "util/GeCheck.h"

#include "console/MsConsole.h"
#include "util/GeOutputFiles.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kMaxCheckText = 2000;
}

void GeCheck(bool cond, const char* format, ...) {
    if (cond)
        return;
    char text[kMaxCheckText + 1];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0 || n > kMaxCheckText) {
        // Too long to report: end like an abort, but with our own exit code.
        std::fputs("abnormal program termination\n", stderr);
        std::fflush(stderr);
        GeOutputFiles::RemoveTemporaries();
        std::_Exit(3);
    }
    MsInternalError(text);
}
