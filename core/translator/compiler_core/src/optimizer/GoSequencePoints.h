// The diagnostics of a statement whose result depends on the order of
// evaluation. They are front-end messages: Pm when MISRA C rule 46 is
// checked, Pa otherwise; the variable concerned is named when there is one
// ("this" for the implicit object parameter).

#pragma once

class DiSourceRange;
class PaSymbol;

// A modification without an intervening sequence point.
void GoReportModifiedTwice(const DiSourceRange& position, PaSymbol* variable);
// A read and a modification in unspecified order.
void GoReportReadAndModified(const DiSourceRange& position, PaSymbol* variable);
// Volatile accesses in unspecified order.
void GoReportVolatileOrder(const DiSourceRange& position, PaSymbol* variable);
