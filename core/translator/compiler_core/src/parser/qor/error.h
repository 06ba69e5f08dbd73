#pragma once

#include "parser/qor/fe_common.h"

// Front-end consistency checks: report an internal error and end the compilation.
[[noreturn]] void assertion_failed(const char* file, int line, const char* routine_text,
                                   const char* detail_text);
[[noreturn]] void internal_error(const char* text);

// Checks whose failure may follow from errors already reported: recorded now,
// reported at wrap-up only when the compilation had no error.
void record_deferred_assertion(const char* file, int line, const char* routine_text,
                               const char* detail_text);
void report_deferred_assertion();

#define fe_assert(cond)                                                                            \
    do {                                                                                           \
        if (!(cond))                                                                               \
            assertion_failed(__FILE__, __LINE__, nullptr, nullptr);                                \
    } while (0)

// Catastrophic error (severity 6) at the current token position; the
// compilation stops.
[[noreturn]] void catastrophe(int diag_number);
