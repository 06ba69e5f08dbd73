/*
 * Holds the texts of the "Be" messages and passes reports on to the console. RegisterBeMessages
 * hands the table over, BeMessage turns a number into the family's identifier, and ReportBeMessage
 * picks the console call that fits the fill-in.
 */
#include "backend/BeMessages.h"

namespace {

// Indexed by message number; entry 0 is unused. Message 12 is empty.
const char* const kBeTexts[23] = {
    nullptr,
    "Target error: %sq",
    "Target message: %sq",
    "A located initialized variable must be constant: %nfd",
    "%nd has overlaid vector with %nd2, second vector deleted",
    "Segment selection not supported in memory_attribute pragma",
    "Conflicting attributes for segment %sq",
    "a #pragma %s is active but is not applicable to this object because of a mismatch in memory "
    "attributes",
    "a #pragma dataseg is active but is not applicable to this object because it is not "
    "__no_init",
    "memory attributes not allowed on auto variables or parameters",
    "segment name not allowed (object must have static storage duration and be const or "
    "__no_init)",
    "location address not allowed for functions",
    "",
    "a vector is only allowed on an interrupt or trap function",
    "an interrupt function can not have parameters (implicit or explicit)",
    "an interrupt function can not be a non-static member function of a class",
    "location address misaligned",
    "an interrupt function can only return void",
    "main can not be interrupt, trap, or monitor",
    "auto variables cannot have a stricter alignment than the stack alignment (which is %s in "
    "this case)",
    "illegal location address for variable %nf",
    "location address not allowed for object with auto storage duration",
    "location address not allowed for initialized variables (writable variables without the "
    "__no_init attribute)",
};

} // namespace

void RegisterBeMessages() {
    // Lasts for the whole process, so a second caller returns before the family is inserted again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // 1 and 22 are the first and last message numbers, matching the 23 table entries with entry 0
    // unused. A message added at the end needs both the array size and the 22 raised.
    MsConsole::Instance().InsertSubSystem("Be", kBeTexts, 1, 22, "Be", nullptr);
}

// The number is not checked against the table here; callers keep it within 1 to 22.
MsMessageId BeMessage(uint16_t number) { return MsMessageId('B', 'e', number); }

// A non-empty text decides the call and the symbol goes along with it; with an empty text the
// symbol, null by default, is the one fill-in passed.
void ReportBeMessage(MsConsole::Level level, uint16_t number, const DiSourceRange& where,
                     const std::string& text, PaSymbol* symbol) {
    MsConsole& console = MsConsole::Instance();
    // The console checks that every fill-in given is used.
    if (!text.empty())
        console.ReportText(level, BeMessage(number), where, text, symbol);
    else
        console.ReportSymbols(level, BeMessage(number), where, symbol, nullptr);
}
