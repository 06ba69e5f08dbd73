#pragma once

// Internal consistency check. When cond is false the printf-style message is
// reported as an internal error (category "CoreUtil/General"); a message longer
// than 2000 characters cannot be reported and ends the process with exit code 3.
//
// The check itself is inlined: hot loops check often and fail never, and a
// call of a variadic function costs more than the test.
void GeCheckFailed(const char* format, ...) __attribute__((format(printf, 1, 2), cold));

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((always_inline, format(printf, 2, 3))) inline void GeCheck(bool cond,
                                                                         const char* format, ...) {
    if (!cond) [[unlikely]]
        GeCheckFailed(format, __builtin_va_arg_pack());
}
#else
void GeCheck(bool cond, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
