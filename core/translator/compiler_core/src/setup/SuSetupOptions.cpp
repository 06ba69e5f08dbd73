/*
 * Parses the command line at the centre of the setup chain and reports what goes wrong there. The
 * parsing step wraps the options declared by the outer links in a group with two of its own, sorts
 * the arguments, and records source names in the setup object and table requests in a result for
 * later. Command files are opened through SuCommandFileArg, which ends the setup itself on
 * failure. The report functions turn the parser's exceptions into numbered console messages.
 */
#include "setup/SuSetupOptions.h"

#include "assembler/OgFileStream.h"
#include "cmdline/ClParser.h"
#include "output/OgFileNames.h"
#include "setup/SuConcreteSetup.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The index is the message number given to Su, so Su(7) is the unopenable command file. Slot 0 is
// unused, and inserting a text in the middle would shift the numbers after it.
const char* const kSuTexts[] = {
    nullptr,
    "No source file specified",
    "Unexpected command line arguments:",
    "in %sq:",
    "%s",
    "%s",
    "The parameter to the command line option %sq1 was %sq2, which has an initial \"-\". If that "
    "is desired, use an initial \"---\" instead",
    "Unable to open the command file %sq",
    "Command file recursion. A request to process %sq was found while already processing that "
    "file",
    "Missing closing quote in command file",
    "Comment unclosed at end of command file",
    "More than one source file specified:",
};

MsMessageId Su(uint16_t number) { return MsMessageId('S', 'u', number); }

DiSourceRange At(const DiSourceRange& range) { return range; }

// Shrinks a range to its first point, so that an unclosed comment is reported where it opens.
DiSourceRange AtStart(const DiSourceRange& range) {
    DiSourcePosition start = range.Start();
    return DiSourceRange(start, start);
}

// Why a command file cannot be read, or empty when it is a regular file.
std::string FileProblem(const std::string& name) {
    // stat follows symbolic links, so a link to a regular file is accepted. Permissions are not
    // examined, which is why opening can still fail after an empty answer.
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        return MsErrorReason(errno);
    if (S_ISDIR(st.st_mode))
        return MsErrorReason(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "Not a regular file";
    return std::string();
}

} // namespace

void RegisterSetupMessages() {
    // The bounds 1 and 11 match the used slots of kSuTexts and have to change along with the
    // table.
    MsConsole::Instance().InsertSubSystem("Su", kSuTexts, 1, 11, "Su", nullptr);
}

// ---------------------------------------------------------------------------
// Command files

SuCommandFileArg::SuCommandFileArg()
    : ClCommandFileArg(nullptr, 'f', "file", "Read command line options from file") {}

std::unique_ptr<std::istream> SuCommandFileArg::OpenCommandFile(const ClToken& fileName,
                                                                GeRcRef<DiFile>& file) {
    std::string name = fileName.text;
    std::string reason = FileProblem(name);
    if (!reason.empty()) {
        // From here on name is the completed one, used for opening, for the DiFile and for the
        // dependency. The failure report keeps fileName.text, the name the user wrote.
        name = PaTemplateDirName(name, name, "xcl");
        // The reason for the name as written, unless there is no such file.
        std::string completed = FileProblem(name);
        // If the written name is a directory and the completed name does not exist, the directory
        // is the reason reported. If neither exists, the reason for the completed name is used.
        if (!completed.empty() && reason == MsErrorReason(ENOENT))
            reason = completed;
        else if (completed.empty())
            reason.clear();
    }
    std::unique_ptr<std::ifstream> stream;
    if (reason.empty()) {
        stream = std::make_unique<std::ifstream>(name, std::ios::binary);
        // A failed stream need not set errno. The fallback supplies an error code, since a
        // non-empty reason is what leads to the report below.
        if (!*stream)
            reason = MsErrorReason(errno != 0 ? errno : EIO);
    }
    if (!reason.empty()) {
        MsReportFileProblem(MsConsole::CommandLineError, Su(7), fileName.range, fileName.text,
                            reason);
        throw SuTerminate();
    }
    struct stat st;
    uint32_t modified = ::stat(name.c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_mtime) : 0;
    // Set only once the file is open, so the caller's reference is untouched when this function
    // throws.
    file = new DiFile(name, modified, 0);
    MsConsole::Instance().NoteDependency(name);
    OgNoteCommandFile(name);
    return stream;
}

// ---------------------------------------------------------------------------
// Parsing at the innermost point of the chain

void SuDoItContinuation::Run() {
    MsConsole& console = MsConsole::Instance();
    ClStringArg tables("diagnostics_tables", 0, true, "file|directory",
                       "Dump diagnostic message tables to file");
    ClFlagArg mfc("mfc", 0, "Enable multiple file compilation (experimental)");
    ClAny group;
    group.AddArg(&tables, false);
    group.AddArg(&mfc, false);
    // The previous root already holds the options declared on the way in. Nesting it in the group
    // lets one pass match them together with the two options above.
    ClParser* previousRoot = setup_.RootParser();
    group.Add(previousRoot);
    setup_.SetRootParser(&group);

    // Checked after the group is complete so that the help covers the outer links' options as
    // well.
    if (line_.IsEmpty()) {
        console.Start();
        std::cout << '\n';
        std::cout.flush();
        group.PrintHelp(std::cout);
        std::cout.flush();
        throw SuTerminate();
    }

    std::list<ClToken> positional;
    line_.Classify(positional, group, false);
    group.Check();

    result_.tablesRequested = tables.IsGiven();
    result_.tablesDestination = tables.Value();
    result_.noSourceFile = positional.empty();

    if (positional.empty()) {
        // Tables alone are a valid request: parsing then finishes without a source name, and
        // noSourceFile later makes WriteDiagnosticsTables return true, which stops the setup.
        if (!tables.IsGiven())
            console.ReportSymbolType(MsConsole::Fatal, Su(1), DiSourceRange(), nullptr, nullptr);
    } else {
        setup_.SetSourceFileName(positional.front().text);
        if (positional.size() > 1) {
            // For a, b and c with the flag, a is the source file and b and c are further ones.
            // Without it the report lists all three, including the first.
            if (mfc.Value()) {
                for (auto it = std::next(positional.begin()); it != positional.end(); ++it)
                    setup_.AddFurtherSourceFileName(it->text);
            } else {
                ReportArgumentList(positional, MsConsole::Fatal, Su(11));
            }
        }
    }
    // The group lives in this stack frame, so the old root must be back in place before the outer
    // links resume.
    setup_.SetRootParser(previousRoot);
}

// ---------------------------------------------------------------------------
// Message tables

bool WriteDiagnosticsTables(const SuDoItResult& result, const std::string& sourceFileName,
                            const std::list<std::string>& sources) {
    if (!result.tablesRequested)
        return false;
    // Without a source file the option's own name serves as the base of the file name.
    std::string base = sourceFileName.empty() ? "diagnostics_tables" : sourceFileName;
    std::string name = PaTemplateDirName(result.tablesDestination, base, "txt");
    // Claimed before opening, because opening with trunc empties an existing file. A refusal
    // travels as a ParseError, which DoSetup reports like any other.
    std::string refusal = OgClaimOutputFile(name, sources);
    if (!refusal.empty())
        throw ClParser::ParseError{refusal, DiSourceRange()};
    OgFileStream out(name, std::ios::binary | std::ios::trunc);
    MsConsole::Instance().WriteMessageTables(out.Stream());
    out.Commit();
    return result.noSourceFile;
}

// ---------------------------------------------------------------------------
// Reports

void ReportArgumentList(const std::list<ClToken>& arguments, MsConsole::Level level,
                        const MsMessageId& id) {
    MsConsole& console = MsConsole::Instance();
    // One argument lends its position to the main message. Several have no common position, so
    // each is located in its own sub-message.
    DiSourceRange where = arguments.size() == 1 ? arguments.front().range : DiSourceRange();
    MsMessage* message = console.CreateMessage(level, id, where, MsFillIns());
    if (!message)
        return;
    for (const ClToken& argument : arguments) {
        std::string text = argument.text;
        DiFile* file = argument.range.Start().File();
        if (arguments.size() > 1 && file) {
            text += " (at line " + std::to_string(argument.range.Start().Line()) + " of \"" +
                    file->Name() + "\")";
        }
        MsFillIns fillIns;
        fillIns.string1 = new std::string(text);
        console.AddSubMessage(*message, Su(5), argument.range, fillIns, 10);
    }
    console.Report(message);
}

void ReportCommandFileRecursion(const ClLine::CommandFileRecursionError& e) {
    MsConsole::Instance().ReportText(MsConsole::CommandLineError, Su(8), At(e.parameter.range),
                                     e.parameter.text, nullptr);
}

void ReportUnmatchedQuote(const ClLine::UnmatchedQuoteError& e) {
    MsConsole::Instance().ReportSymbolType(MsConsole::CommandLineError, Su(9), At(e.range),
                                           nullptr, nullptr);
}

void ReportUnmatchedSlashStar(const ClLine::UnmatchedSlashStarError& e) {
    MsConsole::Instance().ReportSymbolType(MsConsole::CommandLineError, Su(10), AtStart(e.range),
                                           nullptr, nullptr);
}

void ReportParaBeginsWithMinus(const ClLine::ParaBeginsWithMinusError& e) {
    // The order matters: the option fills %sq1 and the parameter %sq2.
    MsFillIns fillIns(e.option.text, e.parameter.text);
    MsConsole& console = MsConsole::Instance();
    console.Report(console.CreateMessage(MsConsole::CommandLineError, Su(6), e.parameter.range,
                                         fillIns));
}

void ReportParseError(const ClParser::ParseError& e) {
    MsConsole::Instance().ReportText(MsConsole::CommandLineError, Su(4), e.range, e.message,
                                     nullptr);
}

void ReportArgParseError(const ClArgParser::ParseError& e) {
    MsConsole& console = MsConsole::Instance();
    // The occurrence is streamed to text to fill the "in ...:" heading, and the actual complaint
    // is attached beneath it as a sub-message.
    std::ostringstream option;
    option << e.occurrence;
    MsFillIns fillIns;
    fillIns.string1 = new std::string(option.str());
    MsMessage* message =
        console.CreateMessage(MsConsole::CommandLineError, Su(3), DiSourceRange(), fillIns);
    if (!message)
        return;
    MsFillIns detail;
    detail.string1 = new std::string(e.message);
    console.AddSubMessage(*message, Su(5), DiSourceRange(), detail, 10);
    console.Report(message);
}
