#pragma once

#include "console/MsConsole.h"

#include <cstdint>

// The MAXQ target's message family "Ta".
void RegisterTaDiagnostics();

// Reports message `number` of the family about the subject at its default level.
void ReportTaDiagnostic(const DiSourceRange& subject, uint16_t number);

// Reports an internal error under the category, with a printf-style text.
void ReportTaInternalErrorFormatted(const char* category, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
