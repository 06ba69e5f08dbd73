#pragma once
// Cutting one actual argument off the front of a macro call's argument text:
// a macro-quoted argument, a single- or double-quoted string, or a run of
// characters up to the next comma or semicolon, the first form that matches
// deciding.

#include "parser/DiSourcePosition.h"

#include <cstdint>

// Start and end of the whole match (0) and of each group (1 to 9): 1 the
// macro-quoted argument and 2 its last inner step, 3 and 4 the same for a
// single-quoted string, 5 and 6 for a double-quoted string, 7 the plain
// argument. A group that took no part has start -1.
struct AcMatchRegisters {
    int32_t start[10];
    int32_t end[10];
};

// Fixes the macro quote characters of the pattern; only the first call of the
// process does anything.
void CompileMacroArgumentPattern(const DiSourceRange& range);
// Matches at the start of the text; the number of characters matched (0 for
// an empty match, which the plain form always allows).
int MatchMacroArgument(const char* text, int length, AcMatchRegisters& registers);
