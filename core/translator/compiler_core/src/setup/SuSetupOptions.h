#pragma once

#include "cmdline/ClArg.h"
#include "cmdline/ClLine.h"
#include "cmdline/ClParser.h"
#include "console/MsConsole.h"
#include "setup/SuSetup.h"

#include <list>
#include <string>

class SuConcreteSetup;

// Registers the setup's message family "Su".
void RegisterSetupMessages();

// What the innermost step of the chain found for DoSetup.
struct SuDoItResult {
    bool tablesRequested = false;
    bool noSourceFile = false;
    std::string tablesDestination;
};

// "-f file": reads command line options from a file.
class SuCommandFileArg : public ClCommandFileArg {
public:
    SuCommandFileArg();
    std::unique_ptr<std::istream> OpenCommandFile(const ClToken& fileName,
                                                  GeRcRef<DiFile>& file) override;
};

// The innermost link of the chain: declares the setup's own options and parses
// the command line.
class SuDoItContinuation : public SuContinuation {
public:
    SuDoItContinuation(ClLine& line, SuConcreteSetup& setup, SuDoItResult& result)
        : line_(line), setup_(setup), result_(result) {}
    void Run() override;

private:
    ClLine& line_;
    SuConcreteSetup& setup_;
    SuDoItResult& result_;
};

// Writes the message tables when asked; true when the setup must then stop
// because there is no source file. A destination that is one of the sources
// or a command file is refused (ClParser::ParseError).
bool WriteDiagnosticsTables(const SuDoItResult& result, const std::string& sourceFileName,
                            const std::list<std::string>& sources);

// The report of Su002 and Su011: the message, then one line per argument.
void ReportArgumentList(const std::list<ClToken>& arguments, MsConsole::Level level,
                        const MsMessageId& id);

// Reports a command-line error of the command-line framework.
void ReportCommandFileRecursion(const ClLine::CommandFileRecursionError& e);
void ReportUnmatchedQuote(const ClLine::UnmatchedQuoteError& e);
void ReportUnmatchedSlashStar(const ClLine::UnmatchedSlashStarError& e);
void ReportParaBeginsWithMinus(const ClLine::ParaBeginsWithMinusError& e);
void ReportParseError(const ClParser::ParseError& e);
void ReportArgParseError(const ClArgParser::ParseError& e);
