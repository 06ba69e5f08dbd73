#include "assembler/AdMacroArguments.h"

#include "assembler/AcState.h"

namespace {

struct Pattern {
    bool compiled = false;
    char open = '<';
    char close = '>';
};

Pattern& ThePattern() {
    static Pattern pattern;
    return pattern;
}

// A quoted form: the opening quote, characters that are neither the closing
// quote nor a backslash or a backslash with any character, the closing quote.
// group and group + 1 receive the form and its last inner step.
bool Quoted(const char* text, int length, char open, char close, int group,
            AcMatchRegisters& r) {
    if (length < 1 || text[0] != open)
        return false;
    int i = 1, stepStart = -1, stepEnd = -1;
    while (i < length && text[i] != close) {
        int step = text[i] == '\\' ? 2 : 1;
        if (i + step > length)
            return false;
        stepStart = i;
        stepEnd = i + step;
        i += step;
    }
    if (i >= length)
        return false;
    r.start[0] = r.start[group] = 0;
    r.end[0] = r.end[group] = i + 1;
    r.start[group + 1] = stepStart;
    r.end[group + 1] = stepEnd;
    return true;
}

} // namespace

void CompileMacroArgumentPattern(const DiSourceRange&) {
    Pattern& p = ThePattern();
    if (p.compiled)
        return;
    p.compiled = true;
    if (AcState* state = AcGetState()) {
        p.open = state->settings.macroQuoteOpen;
        p.close = state->settings.macroQuoteClose;
    }
}

int MatchMacroArgument(const char* text, int length, AcMatchRegisters& r) {
    CompileMacroArgumentPattern(DiSourceRange());
    const Pattern& p = ThePattern();
    for (int i = 0; i < 10; ++i)
        r.start[i] = r.end[i] = -1;
    if (Quoted(text, length, p.open, p.close, 1, r) || Quoted(text, length, '\'', '\'', 3, r) ||
        Quoted(text, length, '"', '"', 5, r))
        return r.end[0];
    int i = 0;
    while (i < length && text[i] != ',' && text[i] != ';')
        ++i;
    r.start[0] = r.start[7] = 0;
    r.end[0] = r.end[7] = i;
    return i;
}
