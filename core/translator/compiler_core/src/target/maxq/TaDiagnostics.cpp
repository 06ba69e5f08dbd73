/*
 * Holds the levels and texts of the "Ta" messages, registers them with the console and reports
 * them. Registration hands over the texts as one array and then sets the level of each message.
 * Reporting looks the level up in the same table, so the message number must mean the same thing
 * in both places.
 */
#include "target/maxq/TaDiagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The position in the table is the message number, so entries must not be reordered. Messages 15
// and 16 share a text and differ only in level.
struct TaDiagnosticEntry {
    MsConsole::Level level;
    const char* text;
};

// Indexed by message number; entry 0 is empty.
const TaDiagnosticEntry kTaDiagnostics[18] = {
    {MsConsole::Error, nullptr},
    {MsConsole::Error, "This function cannot be declared __far_func"},
    {MsConsole::Error, "Only function pointers can be declared __gen_func"},
    {MsConsole::Fatal, "This error is anachronistic"},
    {MsConsole::SoftError, "Valid interrupt vectors are 0-5 and 7"},
    {MsConsole::SoftError, "Valid interrupt vectors are 0-15"},
    {MsConsole::SoftError, "Interrupt functions must have a vector"},
    {MsConsole::Error, "This vector is already defined"},
    {MsConsole::Error, "Address out of range for __data8 object"},
    {MsConsole::Error, "Address out of range for __data9 object"},
    {MsConsole::Error, "Objects in memory __data8 and __data9 cannot be declared const"},
    {MsConsole::Warning, "Attribute __far_func has no effect in the large code model"},
    {MsConsole::Error, "This error is anachronistic"},
    {MsConsole::Warning,
     "Function pointer casts should not change the base pointer type of their arguments"},
    {MsConsole::Error, "Maximum __io object size is 16 bits"},
    {MsConsole::Error, "This operation will affect 16 bits"},
    {MsConsole::Remark, "This operation will affect 16 bits"},
    {MsConsole::SoftError,
     "Cannot access absolutely placed constant in this memory model, use --place_const_in_code"},
};

// Splits the texts out of the table into a plain pointer array. It is static so that the returned
// pointer stays valid after the call; its size must follow that of the table.
const char* const* TaTexts() {
    static const char* texts[18];
    for (int i = 0; i < 18; ++i)
        texts[i] = kTaDiagnostics[i].text;
    return texts;
}

} // namespace

void RegisterTaDiagnostics() {
    MsConsole& console = MsConsole::Instance();
    console.InsertSubSystem("Ta", TaTexts(), 1, 17, "Ta", nullptr);
    // Starts at 1 because entry 0 has no text. A new message needs this bound, the range passed
    // above and the table sizes raised together.
    for (uint16_t n = 1; n <= 17; ++n)
        console.SetLevel(MsMessageId('T', 'a', n), kTaDiagnostics[n].level);
}

// The number indexes the table directly, so callers must pass 1 to 17.
void ReportTaDiagnostic(const DiSourceRange& subject, uint16_t number) {
    MsConsole::Instance().ReportSymbolType(kTaDiagnostics[number].level,
                                           MsMessageId('T', 'a', number), subject, nullptr,
                                           nullptr);
}

void ReportTaInternalErrorFormatted(const char* category, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, and the buffer is still terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    MsConsole::Instance().ReportInternalError(category, buffer);
}
