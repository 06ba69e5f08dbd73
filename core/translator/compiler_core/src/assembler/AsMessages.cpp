/*
 * Holds the texts of two message families, As and Ab, and passes numbered reports to the console.
 * Each family is registered once under its prefix, and a report then names its text by prefix and
 * number, with up to two fill-ins. Every report is counted, but numbered ones are not shown while
 * a quiet scope is open. Trial passes can thus run silently while a caller still learns from the
 * count that something was reported.
 */
#include "assembler/AsMessages.h"

#include "console/MsConsole.h"

namespace {

// Indexed by message number; entry 0 is empty.
const char* const kAsTexts[76] = {
    nullptr,
    "Invalid syntax",
    "Unexpected end of file encountered",
    "Too deep macro nesting (max is %s)",
    "No name on macro",
    "ENDM or EXITM not in macro",
    "END before start of module",
    "Duplicate label: %s",
    "Label '%s' has same name as previously defined symbol.",
    "Name duplicated",
    "Segment type expected",
    "Segment name expected",
    "Undefined symbol: %s",
    "Can't be both PUBLIC and EXTERN",
    "Expression must be absolute",
    "Expression can not be forward",
    "Unbalanced conditional assembly",
    "conditional started in %s",
    "ELSE without IF",
    "ENDIF without IF",
    "Illegal operation on non-constant label: %s",
    "Extern or unsolved expression",
    "Segment too long (max is %s)",
    "Public %s did not appear in label field",
    "End of block-repeat without start",
    "Repeat directives require arguments",
    "Limit exceeded: %s",
    "End-of-module missing",
    "LOCAL not allowed in this context (%s)",
    "Could not find end of macro starting here",
    "Could not find end of repeat starting here",
    "Symbol %s not declared with FUNCTION",
    "Invalid macro operator %s",
    "PUBWEAK symbol '%s' not declared in RSEG with address",
    "LOCFRAME not compatible with external function",
    "Segment type/flag expected",
    "Duplicate segment type",
    "Extern expression is illegal",
    "Unsolved expression",
    "Unsolved expression (see previous error)",
    "Use size specifier, variable instruction size not permitted in this context (leads to "
    "unsolved expression below)",
    "Expression must be relative",
    "Illegal operation on string",
    "Missing FUNCTION directive",
    "Placement flag expected",
    "Symbol %s already declared as function",
    "Only one FUNCTION declaration allowed in a segment part",
    "Macro arguments is not allowed",
    "Nesting of macro quotes not allowed",
    "Badly formed macro argument string",
    "Invalid redefinition of runtime model attribute %s",
    "MSA style macro is not supported in this version",
    "Extern function: %s not allowed as caller",
    "%s: multiple function declarations per segment part not allowed",
    "Can't mix stack and static frames in the same segment: %s",
    "Segment address must be aligned on a multiple of %s",
    "Obselete directive",
    "Unterminated string literal",
    "Extern label '%s' not permitted here",
    "Instructions outside explicitly defined modules are not allowed.",
    "Assigning string to symbol using SET, DEFINE, or EQU is not permitted.",
    "String not permitted here.",
    "Circular reference when expanding expression tree.",
    "Local symbol '%s' has no defined value.",
    "Unable to resolve expressions in module '%s'",
    "Uninitialized register: %s",
    "Unknown escape sequence",
    "Octal constant out of range",
    "Hex constant out of range",
    "Symbol %s is made tentative (forced pubweak declaration)",
    "CFI Error: %s",
    "A CFI data block must reside entirely inside a single segment part",
    "Fractional constant saturated (constant %s)",
    "Each file must contain at least one directive",
    // The solver's own: a zero divisor and an operator on a floating value.
    "Division by zero",
    "Illegal operation on floating-point constant",
};

// The position is the message number, so a new text belongs at the end, and the array size and the
// range given in AbRegisterMessages must grow with it. Number 3, for instance, is "Instruction at
// odd address".
const char* const kAbTexts[15] = {
    nullptr,
    "Illegal effective address",
    "Acc not allowed as the src",
    "Instruction at odd address",
    "Invalid destination argument",
    "The src specifier must be immidiate data",
    "For MaxQ20Core only",
    "Accumulator not available, only 0-7 available",
    "Accumulator not available, only 0-15 available",
    "Bit index 0 to 7 supported",
    "Bit index 0 to 15 supported",
    "Only system module 8 and peripheral modules (0-5) are supported",
    "Sorce and destination are same",
    "Invalid data pointer instruction",
    "Code pointer CP not available for the selected core",
};

// A depth rather than a flag, so that scopes can nest: after two open and one closes it is 1, and
// reports stay hidden.
int gQuiet = 0;
// Only ever goes up, so callers compare two readings instead of testing for zero.
int64_t gReports = 0;

void Report(char a, char b, int level, int number, const DiSourceRange& range, const char* fill1,
            const char* fill2) {
    // Counted before the quiet check on purpose: AssembleText must notice hidden reports too when
    // it decides whether to keep a line.
    ++gReports;
    if (gQuiet)
        return;
    MsConsole& console = MsConsole::Instance();
    MsFillIns fillIns;
    // A second fill-in counts only together with the first. With one text, the typed null pointer
    // selects the constructor that takes a text and a symbol.
    if (fill1 && fill2)
        fillIns = MsFillIns(std::string(fill1), std::string(fill2));
    else if (fill1)
        fillIns = MsFillIns(std::string(fill1), static_cast<PaSymbol*>(nullptr));
    // The prefix and number have to match a registered family: 'A', 's' and 12 lead to "Undefined
    // symbol: %s".
    console.Report(console.CreateMessage(static_cast<MsConsole::Level>(level),
                                         MsMessageId(a, b, static_cast<uint16_t>(number)), range,
                                         fillIns));
}

} // namespace

// With quiet false the scope does nothing, so a caller can pass a condition. The choice is
// remembered so that the destructor undoes exactly what was done here.
AsQuietScope::AsQuietScope(bool quiet) : quiet_(quiet) {
    if (quiet_)
        ++gQuiet;
}

AsQuietScope::~AsQuietScope() {
    if (quiet_)
        --gQuiet;
}

bool AsIsQuiet() { return gQuiet != 0; }

int64_t AsReportCount() { return gReports; }

// May be called repeatedly, as both the factory function and CreateAssembler do; only the first
// call reaches the console. The range 1 to 75 leaves out the null entry 0.
void AsRegisterMessages() {
    static bool done = false;
    if (done)
        return;
    done = true;
    MsConsole::Instance().InsertSubSystem("As", kAsTexts, 1, 75, "As", nullptr);
}

// Has its own flag, so the two families can be registered independently and in either order.
void AbRegisterMessages() {
    static bool done = false;
    if (done)
        return;
    done = true;
    MsConsole::Instance().InsertSubSystem("Ab", kAbTexts, 1, 14, "Ab", nullptr);
}

void AsReportAt(int level, int number, const DiSourceRange& range, const char* fill1,
                const char* fill2) {
    Report('A', 's', level, number, range, fill1, fill2);
}

// The Ab texts contain no placeholders, so no fill-ins are passed.
void AbReportAt(int level, int number, const DiSourceRange& range) {
    Report('A', 'b', level, number, range, nullptr, nullptr);
}

// Internal failures are counted like other reports, but a quiet scope does not hide them.
void AsReportFailure(const std::string& category, const std::string& text,
                     const DiSourceRange& range) {
    ++gReports;
    MsConsole::Instance().ReportInternalErrorAt(category, text, range);
}
