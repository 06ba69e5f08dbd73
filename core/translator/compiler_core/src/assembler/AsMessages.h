#pragma once

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

// The assembler's message families: "As" (75 messages) and its MAXQ back end's
// "Ab" (14 messages). Each registers once per process.
void AsRegisterMessages();
void AbRegisterMessages();

// Levels of assembler messages: an error no option lowers, and a warning.
enum AsLevel { AsError = 2, AsWarning = 4 };

// Reports message `number` of the family at the range, with up to two fill-ins.
void AsReportAt(int level, int number, const DiSourceRange& range, const char* fill1 = nullptr,
                const char* fill2 = nullptr);
void AbReportAt(int level, int number, const DiSourceRange& range);

// While a quiet scope is open, messages of the families are dropped: the
// sizing passes before the last one leave their reports to it.
class AsQuietScope {
public:
    explicit AsQuietScope(bool quiet);
    ~AsQuietScope();
    AsQuietScope(const AsQuietScope&) = delete;
    AsQuietScope& operator=(const AsQuietScope&) = delete;

private:
    bool quiet_;
};
bool AsIsQuiet();
// How many reports of the families were made so far, the dropped ones too.
int64_t AsReportCount();

// An internal inconsistency: "[" category "]: " text at the range.
void AsReportFailure(const std::string& category, const std::string& text,
                     const DiSourceRange& range);
