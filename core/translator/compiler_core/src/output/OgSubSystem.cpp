/*
 * Registers the output messages, defines the command line options for output files and turns them
 * into the settings of the output driver. Setup installs the settings object and an option parser,
 * lets the following setup steps run, and only then reads the option values, since parsing and
 * target settings belong to those steps. It then completes and claims the output file names, and
 * finally hands the driver to the setup. The helpers above it render the command line as text for
 * the option lines.
 */
#include "output/OgSubSystem.h"

#include "cmdline/ClLine.h"
#include "cmdline/ClParser.h"
#include "console/MsConsole.h"
#include "output/OgFileNames.h"
#include "output/OgOutputConcrete.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/lexical.h"
#include "util/GeCheck.h"

#include <climits>
#include <list>
#include <memory>
#include <stdexcept>

namespace {

// The family "Og", indexed by message number; 7 and 8 are not used.
const char* const kOgTexts[11] = {
    nullptr,
    "Assembler error: %sq",
    "Couldn't open file %sq for writing",
    "Problem writing to file %sq",
    "Problem closing file %sq",
    "Unknown symbol in inline assembly: %sq",
    "Syntax error in inline assembly: %sq",
    nullptr,
    nullptr,
    "Public equ %sq is in conflict with another symbol",
    "Inline assembler instruction does not have a unique size: %sq",
};

// Parentheses count as special because OgCommandLineText uses bare ones to show command file
// nesting; a word containing one must be quoted to stay distinct.
bool NeedsQuotes(const std::string& text) {
    return text.find_first_of(" \n\t\r\"()") != std::string::npos;
}

// Line breaks and tabs become two-character escapes, which keeps the result on one line: the word
// a "b comes out as "a \"b".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// A token without a sequence has no position to ask and counts as level 0. Negative levels are
// raised to 0 as well, so the bracket loops of the caller stay balanced.
int NestingLevel(const ClToken& token) {
    if (!token.range.Sequence())
        return 0;
    int level = token.range.Start().IncludeLevel();
    return level > 0 ? level : 0;
}

} // namespace

// The bounds 1 and 10 are the first and last message numbers of kOgTexts; element 0 is a
// placeholder that lets a number serve directly as index.
void RegisterOgMessages() {
    MsConsole::Instance().InsertSubSystem("Og", kOgTexts, 1, 10, "Og", nullptr);
}

// --- Options ----------------------------------------------------------------

OgListFileArg::OgListFileArg(const char* name, char letter, const char* parameterName,
                             const char* helpText)
    : ClArgTwoParas(name, letter), ClSimpleHelp(parameterName, helpText) {}

void OgListFileArg::SetValues(const ClToken& attached, const ClToken& separate) {
    // The letters go first: OgCompilerListFileArg::ParseLetters replaces the whole request, which
    // includes the file name.
    ParseLetters(attached.text);
    SetFileName(separate.text);
}

OgCompilerListFileArg::OgCompilerListFileArg(const char* name, char letter,
                                             const char* parameterName, const char* helpText)
    : OgListFileArg(name, letter, parameterName, helpText) {}

// An optional kind letter comes first, then flags. "aH" gives kind 0 without code but with header
// lines, while no letters at all mean "C". Lower-case kinds clear withCode; upper-case ones keep
// the request's default.
void OgCompilerListFileArg::ParseLetters(const std::string& text) {
    value_ = OgListFileRequest();
    std::string letters = text.empty() ? "C" : text;
    size_t i = 0;
    switch (letters[0]) {
    case 'c':
        value_.kind = 2, value_.withCode = 0, i = 1;
        break;
    case 'C':
        value_.kind = 2, i = 1;
        break;
    case 'D':
        value_.kind = 3, i = 1;
        break;
    case 'E':
        value_.kind = 4, i = 1;
        break;
    case 'a':
        value_.kind = 0, value_.withCode = 0, i = 1;
        break;
    case 'A':
        value_.kind = 0, i = 1;
        break;
    case 'b':
        value_.kind = 1, value_.withCode = 0, i = 1;
        break;
    case 'B':
        value_.kind = 1, i = 1;
        break;
    // No kind letter: i stays 0, so the loop below reads the first letter as a flag and the kind
    // keeps its default, as with "NH".
    default:
        break;
    }
    // The error quotes everything from the first unknown letter on. A second kind letter is an
    // error too: "CD" reports 'D'.
    for (; i < letters.size(); ++i) {
        if (letters[i] == 'H')
            value_.includeHeaderLines = 1;
        else if (letters[i] == 'N')
            value_.includeDiagnostics = 0;
        else
            throw std::invalid_argument("illegal flag(s): '" + letters.substr(i) + "'");
    }
}

OgSymDefArg::OgSymDefArg(const char* name, char letter, const char* parameterName,
                         const char* helpText)
    : ClStringArg(name, letter, true, parameterName, helpText) {}

// The text splits at the first equals sign: "LIMIT=5" defines LIMIT as 5, and a bare "LIMIT"
// defines it as 0.
void OgSymDefArg::SetValue(const std::string& text) {
    ClStringArg::SetValue(text);
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        definition_ = {text, 0};
        return;
    }
    int value =
        GeParseInteger(text.substr(equals + 1), INT_MIN, INT_MAX, std::ios_base::fmtflags());
    definition_ = {text.substr(0, equals), value};
}

OgMaxStringArg::OgMaxStringArg(const char* name, char letter, const char* parameterName,
                               const char* helpText, size_t maximum)
    : ClStringArg(name, letter, true, parameterName, helpText), maximum_(maximum) {}

void OgMaxStringArg::SetValue(const std::string& text) {
    // Checked before the base class takes the value, so a text that is too long is not passed on.
    // With a maximum of 255, 255 characters pass and 256 throw.
    if (text.size() > maximum_)
        throw std::invalid_argument("Parameter cannot have more than " + std::to_string(maximum_) +
                                    " characters");
    ClStringArg::SetValue(text);
}

// Words from command files appear in parentheses, one pair per nesting level. Words a, b, c, d at
// levels 0, 1, 1, 0 give "a (b c) d".
std::string OgCommandLineText(const ClLine& line) {
    std::string text;
    int level = 0;
    bool first = true;
    for (const ClToken& token : line.Tokens()) {
        // A command file's words close right after its last word.
        int tokenLevel = NestingLevel(token);
        for (; level > tokenLevel; --level)
            text += ')';
        if (!first)
            text += ' ';
        first = false;
        for (; level < tokenLevel; ++level)
            text += '(';
        text += NeedsQuotes(token.text) ? Quoted(token.text) : token.text;
    }
    // The last word may still be inside command files, so the open brackets are closed here.
    for (; level > 0; --level)
        text += ')';
    return text;
}

// --- Setup ------------------------------------------------------------------

void OgSubSystem::Setup(SuSetup& setup, SuContinuation& next) {
    RegisterOgMessages();
    auto accessor = std::make_unique<OgSetupAccessorConcrete>();
    accessor->assemblerMode = assemblerMode;
    // Must come before next.Run(), so that the steps run from there find the settings object to
    // fill.
    setup.SetOutputSettings(accessor.get());
    // The accessor ends with this step; nobody may reach it afterwards.
    struct ForgetAccessor {
        SuSetup& setup;
        // Declared after accessor, this guard is destroyed before it, so the setup drops its
        // pointer while the object still exists. That holds for the early return and for
        // exceptions as well.
        ~ForgetAccessor() { setup.SetOutputSettings(nullptr); }
    } forget{setup};

    ClStringArg object(nullptr, 'o', true, "file|path", "Specify object file");
    ClFlagArg library("library_module", 0, "Make a library module");
    OgMaxStringArg moduleName("module_name", 0, "name", "Set module name", 255);
    OgCompilerListFileArg list(nullptr, 'l', "[c|C|D|E|a|A|b|B][N][H] file|directory",
                               "Output list file\n"
                               "   c     C source listing\n"
                               "   C        with assembly code\n"
                               "   D        with pure assembly code\n"
                               "   E        with non-sequential assembly code\n"
                               "   a     Assembler file\n"
                               "   A        with C source\n"
                               "   b     Basic assembler file\n"
                               "   B        with C source\n"
                               "   N     Don't include diagnostics\n"
                               "   H     Include header file source lines");
    ClFlagArg omitTypes("omit_types", 0, "Omit function/variable type info in object output");
    OgSymDefArg publicEqu("public_equ", 0, "symbol[=value]",
                          "Define public assembler symbol (EQU)");
    ClFlagArg debug("debug", 'r', "Insert debug info in object file");

    // The wrappers keep the occurrences of an option next to its values; the errors below use them
    // to point at the option that named a refused file.
    ClOnce objectOnce(&object, 0);
    ClMultiVal<OgCompilerListFileArg> lists(&list, 0);
    ClMultiVal<OgSymDefArg> equs(&publicEqu, 0);
    ClAny group;
    group.Add(&objectOnce);
    group.AddArg(&library, false);
    group.AddArg(&moduleName, false);
    group.Add(&lists);
    group.AddArg(&omitTypes, false);
    group.Add(&equs);
    group.AddArg(&debug, false);
    ClParser* previousRoot = setup.RootParser();
    // The previous root becomes a member of the new group, so the options it knows stay available
    // beside these.
    group.Add(previousRoot);
    setup.SetRootParser(&group);

    next.Run();
    // The group and its options are locals of this call, so the earlier root goes back once the
    // steps have run.
    setup.SetRootParser(previousRoot);

    OgSetupAccessorConcrete& s = *accessor;
    s.AddOptionLine("Source file", setup.SourceFileName());
    s.AddOptionLine("Command line", OgCommandLineText(setup.CommandLine()));
    // Option values and target settings are read from here on, after Run; before it, the options
    // hold nothing from the command line.
    s.programModule = library.Value() ? 0 : 1;
    s.includeTypes = omitTypes.Value() ? 0 : 1;
    s.debugInfo = debug.Value() ? 1 : 0;
    s.objectOutput = 1;

    // Without a source file the run stops after the setup; there are no
    // outputs to name.
    if (!*setup.SourceFileName())
        return;
    std::list<std::string> sources = PaCompleteSourceNames(setup);
    // Source text from standard input has no file name, so "stdin" stands in for it when module
    // and output names are derived.
    std::string sourceName =
        std::string(setup.SourceFileName()) == "-" ? "stdin" : setup.SourceFileName();

    s.defaultModuleName = PaDefaultModuleName(sourceName);
    s.moduleName = moduleName.IsGiven() ? moduleName.Value() : s.defaultModuleName;

    // All names first, so that a name that is a source stops the run before
    // any output is written.
    s.objectFileName = PaTemplateDirName(object.IsGiven() ? object.Value() : std::string(),
                                         sourceName, s.elfOutput ? "elf" : s.objectExtension);
    // An empty refusal means the name was accepted. Otherwise the error points at the object
    // option if it was given; a derived name has no place on the command line, so that error
    // carries an empty range.
    std::string refusal = OgClaimOutputFile(s.objectFileName, sources);
    if (!refusal.empty()) {
        if (!objectOnce.Occurrences().empty())
            throw ClArgParser::ParseError{objectOnce.Occurrences().front(), refusal};
        throw ClParser::ParseError{refusal, DiSourceRange()};
    }
    // Occurrences and values run in parallel, so the iterator advances once per request to stay on
    // the option that made it.
    auto occurrence = lists.Occurrences().begin();
    for (OgListFileRequest request : lists.Values()) {
        const ClOccurrence& where = *occurrence++;
        // Kinds 0 and 1, from the letters a, A, b and B, are assembler files and take the target's
        // extension; the other kinds take "lst".
        bool assembler = request.kind == 0 || request.kind == 1;
        request.fileName = PaTemplateDirName(request.fileName, sourceName,
                                             assembler ? s.assemblerExtension : "lst");
        refusal = OgClaimOutputFile(request.fileName, sources);
        if (!refusal.empty())
            throw ClArgParser::ParseError{where, refusal};
        s.compilerListFiles.push_back(request);
    }

    setup.SetOutputFileName(s.objectFileName);
    // The list files show the lines of the source: the front end keeps the
    // text of each line it reads.
    if (!s.compilerListFiles.empty())
        raw_listing_enabled = TRUE;
    for (const auto& [name, value] : equs.Values())
        s.AddPublicEqu(name, value);

    // The level flags are set during the setup steps, so the check has to wait until they have
    // run. A level of 2 or more satisfies it, because setting a level also sets the lower flags.
    GeCheck(s.pelixLevel2 && s.pelixLevel1, "PELIX 9 is the only supported version in Glom");

    // Made last, when file names, list requests and public equs are all in the settings.
    OgOutputConcrete* driver = OgOutputConcrete::ProcessInstance(s);
    setup.SetOutputGenerator(driver);
}

SuSubSystem* OgSubSystemFactory() {
    // Constructed on the first call and shared by later ones; the caller gets a pointer to a
    // static object and must not delete it.
    static OgSubSystem subsystem;
    return &subsystem;
}
