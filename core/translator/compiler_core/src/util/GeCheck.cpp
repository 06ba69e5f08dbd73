/*
 * Formats the message of a failed check into a fixed stack buffer and passes it to
 * MsInternalError; both variadic entry points share that path.
 */
#include "util/GeCheck.h"

#include "console/MsConsole.h"
#include "util/GeOutputFiles.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxCheckText = 2000;

[[noreturn]] void EndWithoutReport() {
    // Too long to report: end like an abort, but with our own exit code.
    std::fputs("abnormal program termination\n", stderr);
    std::fflush(stderr);
    // _Exit runs no atexit handlers, so the temporaries have to be removed here first.
    GeOutputFiles::RemoveTemporaries();
    std::_Exit(3);
}

void Report(const char* format, va_list args) {
    char text[kMaxCheckText + 1];
    int n = std::vsnprintf(text, sizeof text, format, args);
    // vsnprintf returns the untruncated length, so 2000 still fits and 2001 does not.
    if (n < 0 || n > kMaxCheckText)
        EndWithoutReport();
    MsInternalError(text);
}

} // namespace

void GeCheckFailed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(format, args);
    va_end(args);
}

#if !defined(__GNUC__) || defined(__clang__)
void GeCheck(bool cond, const char* format, ...) {
    if (cond)
        return;
    va_list args;
    va_start(args, format);
    Report(format, args);
    va_end(args);
}
#endif
