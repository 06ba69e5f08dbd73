/*
 * Declares the parser's command-line options, turns their values into parser settings and keeps
 * the language choice for use at the start of each unit. Setup installs an option group as the
 * root parser, runs the next set-up step, and reads the values once that returns. It then checks
 * output names, registers handlers and fills the settings object. That object and the deferred
 * language values are file-level state owned here, which PaInstallTargetDescription and
 * PaRunDeferredLanguageSetup use later. Both functions do nothing when called before the state
 * exists.
 */
#include "parser/PaSubSystem.h"

#include "cmdline/ClMisrac.h"
#include "cmdline/ClParser.h"
#include "driver/TopLevelRun.h"
#include "optimizer/GoMain.h"
#include "output/OgFileNames.h"
#include "parser/PaCompileStep.h"
#include "parser/PaDependHandler.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor_specific/PaQor.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

std::string PaSourceFileName;
// Null until the last step of Setup fills it in.
GoInput* PaOptimizerInput = nullptr;

namespace {

// The parser settings of the run and the language set-up deferred to the
// start of each unit.
std::unique_ptr<PaSetupAll> settings;

// Copies of the option values, needed because the option objects are local to Setup and are gone
// when a unit starts.
struct DeferredLanguage {
    bool extensions = false;
    bool migration = false;
    bool strict = false;
    int language = 0;
    bool gnu = false;
};
// Null until Setup gets past its checks, which makes an earlier PaRunDeferredLanguageSetup call a
// no-op.
std::unique_ptr<DeferredLanguage> deferredLanguage;

// True for anything stat can reach, so a directory counts as well.
bool FileExists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// Splits at semicolons and drops empty pieces: "a;;b;" gives a and b. A null value, as getenv
// returns for an unset variable, gives an empty list.
std::list<std::string> SplitPath(const char* value) {
    std::list<std::string> pieces;
    std::string piece;
    for (const char* p = value; p && *p; ++p) {
        if (*p == ';') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// A backslash in front of every double quotation mark and every backslash.
std::string Escaped(const std::string& path) {
    std::string text;
    for (char c : path) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text;
}

// An output file that is a file the run reads would replace it: a
// command-line error, reported before anything is written.
void CheckNotASource(const std::string& output, const std::list<std::string>& sources,
                     const ClOccurrence& occurrence) {
    // An empty answer means the name is accepted. Otherwise the error carries the option's
    // occurrence along with the text, tying the message to the option that named the file.
    std::string refusal = OgClaimOutputFile(output, sources);
    if (!refusal.empty())
        throw ClArgParser::ParseError{occurrence, refusal};
}

} // namespace

// Gives two definitions with the same quoted value: the path C:\w\f.h becomes "C:\\w\\f.h", which
// reads back as the original path when taken as a string literal.
std::list<std::string> PaWeskConfigMacros(const std::string& path) {
    // Both names are string literals: a double quote or a backslash in the
    // path is escaped in each.
    std::string escaped = Escaped(path);
    return {"_WESK_CONFIG_FILE_HEADER_NAME=\"" + escaped + "\"",
            "_WESK_CONFIG_FILE_STRING=\"" + escaped + "\""};
}

// The name as given wins when it exists. Otherwise .c is tried, but only for a name without an
// extension, so "foo" can become "foo.c" while "foo.x" is left alone. If neither exists, the name
// comes back unchanged.
std::string PaCompleteSourceName(const std::string& name) {
    if (FileExists(name))
        return name;
    if (!std::filesystem::path(name).has_extension() && FileExists(name + ".c"))
        return name + ".c";
    return name;
}

std::list<std::string> PaCompleteSourceNames(SuSetup& setup) {
    std::list<std::string> sources;
    // An empty first name means no source at all, and further names are not looked at.
    if (!*setup.SourceFileName())
        return sources;
    sources.push_back(PaCompleteSourceName(setup.SourceFileName()));
    // The loop ends at the first index for which a null name is returned.
    for (unsigned i = 0; const char* further = setup.FurtherSourceFileName(i); ++i)
        sources.push_back(PaCompleteSourceName(further));
    return sources;
}

void PaInstallTargetDescription() {
    if (settings)
        settings->InstallTargetDescription();
}

void PaRunDeferredLanguageSetup() {
    if (!settings || !deferredLanguage)
        return;
    const DeferredLanguage& d = *deferredLanguage;
    // Must come before the dialect is read below, since the GNU flags are derived from the dialect
    // in force after this call.
    settings->SetLanguage(d.extensions, d.migration, false, d.language, d.strict, false);
    bool cplusplus = language_dialect == ld_cplusplus;
    gnu_mode = d.gnu;
    // At most one of the two language-specific flags is set, and neither is without the GNU
    // option.
    gnu_c_mode = d.gnu && !cplusplus;
    gnu_cplusplus_mode = d.gnu && cplusplus;
    // The flags that follow the language and GNU modes, the enumerator value
    // limit and the name spaces of the symbol kinds are computed again now
    // that the modes are known.
    language_mode_one_time_init();
    set_symbol_name_space_kinds();
}

// Works in two halves around next.Run(): before it the options are only declared and grouped, and
// after it their values are read. A refused output name leaves by exception before any handler is
// registered or the deferred language is recorded.
void PaSubSystem::Setup(SuSetup& setup, SuContinuation& next) {
    PaQor::RegisterMessages();
    fe_early_init();

    // The option objects live in this frame while the groups below hold their addresses, so they
    // must outlive the time the group is installed as root parser.
    ClStringArg include(nullptr, 'I', true, "directory", "Add #include search directory");
    ClStringArg define(nullptr, 'D', true, "symbol[=value]",
                       "Define macro (same as #define symbol [value])");
    ClStringArg undefine(nullptr, 'U', true, "symbol",
                         "Undefine macro (same as #undefine symbol)");
    ClStringArg weskConfig("wesk_config", 0, true, "pathname",
                           "Specify Wesk library configuration file");
    PaPreprocFileArg preprocess("preprocess", 0, "[c][n][l] file|directory",
                                "Preprocessor output\n"
                                "   c     Include comments\n"
                                "   n     Preprocess only\n"
                                "   l     Include #line directives");
    PaDependFileArg dependencies("dependencies", 0, "[i][m] file|directory",
                                 "List file dependencies\n"
                                 "   i     Include filename only (default)\n"
                                 "   m     Makefile style");
    ClFlagArg extensions(nullptr, 'e', "Enable Vyr C/C++ language extensions");
    ClFlagArg migration("migration_preprocessor_extensions", 0,
                        "Enable Vyr migration preprocessor extensions");
    ClFlagArg requirePrototypes("require_prototypes", 0,
                                "Require prototypes for all called or public functions");
    ClFlagArg enableRestrict("enable_restrict", 0, "Enable the restrict keyword");
    ClFlagArg gnu("enable_gnu_compatibility", 0, "Enable GNU C/C++ compiler compatibility features");
    ClFlagArg strictAnsi("strict_ansi", 0, "Strict ANSI rules");
    ClFlagArg charIsSigned("char_is_signed", 0, "'Plain' char is treated as signed char");
    ClFlagArg constStrings("const_string_literals", 0,
                           "string literals have type array of const char");
    ClFlagArg noConstStrings("no_const_string_literals", 0,
                             "string literals have type array of char");
    ClFlagArg noTypedefs("no_typedefs_in_diagnostics", 0, "Don't use typedefs when printing types");
    ClFlagArg noPath("no_path_in_file_macros", 0, "Strip path from __FILE__ and __BASE_FILE__ macros");
    ClFlagArg headerContext("header_context", 0, "Adds include file context to diagnostics");
    ClFlagArg discard("discard_unused_publics", 0,
                      "Discard unused public functions and variables (experimental)");
    ClFlagArg multibytes("enable_multibytes", 0, "Enable multibyte support");
    ClStringArg multibytesLocale("enable_multibytes_locale", 0, true, "{locale name}",
                                 "enable multibyte support");
    ClStringArg preinclude("preinclude", 0, true, "filename", "Include file before normal source");
    ClFlagArg misracVerbose("misrac_verbose", 0, "Enable verbose MISRA C messages");
    ClMisrac::Arg misrac("misrac", 0, true, "arg,arg,...",
                         "Enable MISRA C diagnostics\n"
                         "   i         Enable rule i\n"
                         "   i-j       Enable rule i through j\n"
                         "   all       Enable all rules\n"
                         "   required  Enable all required rules");
    ClFlagArg ecpp("ec++", 0, "Embedded C++");
    ClFlagArg eecpp("eec++", 0, "Extended EC++ (EC++ with templates/namespaces/mutable/casts)");
    ClFlagArg cpp("c++", 0, "C++");

    // Options that may be repeated are wrapped so that all their values and occurrences can be
    // read back as lists.
    ClMultiVal<ClStringArg> includes(&include, 0);
    ClMultiVal<ClStringArg> defines(&define, 0);
    ClMultiVal<ClStringArg> undefines(&undefine, 0);
    ClMultiVal<PaDependFileArg> dependencyValues(&dependencies, 0);
    ClMultiVal<ClMisrac::Arg> misracValues(&misrac, 0);
    ClOnce preprocessOnce(&preprocess, 0);

    ClOnlyOne preprocessGroup;
    preprocessGroup.Add(&preprocessOnce);
    ClOnlyOne charGroup;
    charGroup.AddArg(&charIsSigned, false);
    ClOnlyOne stringGroup;
    stringGroup.AddArg(&constStrings, false);
    stringGroup.AddArg(&noConstStrings, false);
    // The four extension options form one group that can be combined freely. That group is then a
    // single alternative in the strict group, so strict_ansi is set against all of them together.
    ClAny extensionGroup;
    extensionGroup.AddArg(&extensions, false);
    extensionGroup.AddArg(&migration, false);
    extensionGroup.AddArg(&enableRestrict, false);
    extensionGroup.AddArg(&gnu, false);
    ClOnlyOne strictGroup;
    strictGroup.AddArg(&strictAnsi, false);
    strictGroup.Add(&extensionGroup);
    ClOnlyOne languageGroup;
    languageGroup.AddArg(&ecpp, false);
    languageGroup.AddArg(&eecpp, false);
    languageGroup.AddArg(&cpp, false);

    ClAny group;
    group.Add(&includes);
    group.Add(&defines);
    group.Add(&undefines);
    group.AddArg(&weskConfig, false);
    group.Add(&preprocessGroup);
    group.Add(&dependencyValues);
    group.Add(&strictGroup);
    group.AddArg(&requirePrototypes, false);
    group.Add(&charGroup);
    group.Add(&stringGroup);
    group.AddArg(&noTypedefs, false);
    group.AddArg(&noPath, false);
    group.AddArg(&headerContext, false);
    group.AddArg(&discard, false);
    group.AddArg(&multibytes, false);
    group.AddArg(&multibytesLocale, false);
    group.AddArg(&preinclude, false);
    group.AddArg(&misracVerbose, false);
    group.Add(&misracValues);
    group.Add(&languageGroup);
    // The earlier root becomes a member of the new group, so options declared by other parts are
    // still recognised beside these. It is put back once the next step has run.
    ClParser* previousRoot = setup.RootParser();
    group.Add(previousRoot);
    setup.SetRootParser(&group);

    // Created before next.Run(), so the later set-up steps can already reach it. The setup object
    // gets a plain pointer, and ownership stays with the file-level variable.
    settings = std::make_unique<PaSetupAll>(&languageGroup, nullptr, nullptr, nullptr, nullptr,
                                            &ecpp, &cpp, false);
    setup.SetParserSettings(settings.get());

    next.Run();
    setup.SetRootParser(previousRoot);

    // Directories from the command line come first in the list, followed by those of the
    // environment variable.
    std::list<std::string> includeDirectories = includes.Values();
    const char* variable = std::getenv(settings->IncludeVariable().c_str());
    for (const std::string& directory : SplitPath(variable))
        includeDirectories.push_back(directory);

    std::list<std::string> sources = PaCompleteSourceNames(setup);
    std::string primary = sources.empty() ? std::string() : sources.front();
    // The first source is passed on separately as the primary one, so this list holds just the
    // others.
    std::list<std::string> further = sources;
    if (!further.empty())
        further.pop_front();
    // Output names are made from the name "stdin" for the standard input.
    std::string shownSource = primary == "-" ? "stdin" : primary;

    // Output names first, so that a name that is a source stops the run
    // before any output is written.
    PaPreprocSettings preprocSettings;
    if (preprocess.IsGiven()) {
        preprocSettings = preprocess.Value();
        preprocSettings.name = PaOutputName(preprocSettings.name, shownSource, "i");
        CheckNotASource(preprocSettings.name, sources, preprocessOnce.Occurrences().front());
    }
    std::list<PaPreprocSettings> dependencyFiles;
    // Advances in step with the values, so that a refused name is reported against its own
    // occurrence of the option.
    auto occurrence = dependencyValues.Occurrences().begin();
    // Taken by copy, because the name is replaced by the final output name before it is stored.
    for (PaPreprocSettings value : dependencyValues.Values()) {
        value.name = PaOutputName(value.name, shownSource, "d");
        CheckNotASource(value.name, sources, *occurrence++);
        dependencyFiles.push_back(value);
    }

    // From here on the run is changed: all output names have passed the check, so handlers can be
    // registered. The name "-" gets no output keeper.
    if (preprocess.IsGiven()) {
        if (preprocSettings.name != "-")
            RegisterEndOfCompileHandle(std::make_unique<PaPpOutputKeeper>(preprocSettings.name));
        if (preprocSettings.flags[1])
            setup.DisableActions();
    }
    for (const PaPreprocSettings& value : dependencyFiles) {
        auto handler = std::make_unique<PaDependHandler>(value, setup.OutputFileName());
        // The console gets a plain pointer while the end-of-compile list takes ownership. This has
        // to come first, as the move on the next line leaves the local pointer null.
        MsConsole::Instance().AddMessageHandler(handler.get());
        RegisterEndOfCompileHandle(std::move(handler));
    }

    // With neither option given nothing is set, so the default stays in force.
    if (constStrings.Value())
        PaQor::SetConstStringLiterals(true);
    else if (noConstStrings.Value())
        PaQor::SetConstStringLiterals(false);
    if (noTypedefs.Value())
        expand_typedefs_in_output = TRUE;
    // Only the last value in the list is applied.
    if (!misracValues.Values().empty())
        MisraEnableRules(misracValues.Values().back());
    if (misracVerbose.Value())
        MisraSetVerbose();
    if (discard.Value())
        PaQor::SetDiscardUnusedPublics(true);

    // 1 to 3 stand for ec++, eec++ and c++ in that order, and 0 means none was given. The same
    // number goes to the settings and to the deferred language.
    int language = ecpp.Value() ? 1 : eecpp.Value() ? 2 : cpp.Value() ? 3 : 0;

    std::list<std::string> definitions = defines.Values();
    // The configuration macros go after the user's own definitions; the temporary list's nodes are
    // moved over rather than copied.
    if (weskConfig.IsGiven())
        definitions.splice(definitions.end(), PaWeskConfigMacros(weskConfig.Value()));

    // Naming a locale is enough to turn multibyte support on, even without the plain option.
    bool useLocale = multibytes.Value() || multibytesLocale.IsGiven();

    settings->Initialize();
    // Without a source the primary name is an empty string, not null. The GNU option is not among
    // these arguments; it reaches the front end through the deferred language values.
    settings->SetQorVariables(primary.c_str(), further, definitions, undefines.Values(),
                              includeDirectories, charIsSigned.Value() ? 1 : 0,
                              extensions.Value(), strictAnsi.Value(), migration.Value(),
                              preprocSettings, language, requirePrototypes.Value(),
                              enableRestrict.Value(), useLocale, multibytesLocale.Value(),
                              noPath.Value(), headerContext.Value(), preinclude.IsGiven(),
                              preinclude.Value());

    // Recorded in full although several values were just passed above, because
    // PaRunDeferredLanguageSetup applies the language again for each unit.
    deferredLanguage = std::make_unique<DeferredLanguage>();
    deferredLanguage->extensions = extensions.Value();
    deferredLanguage->migration = migration.Value();
    deferredLanguage->strict = strictAnsi.Value();
    deferredLanguage->language = language;
    deferredLanguage->gnu = gnu.Value();

    PaOptimizerInput = setup.OptimizerInput();
}

// Null before Setup has created the settings; the caller does not own the result.
PaSetupAll* PaSettings() { return settings.get(); }

SuSubSystem* PaSubSystemFactory() {
    // One static object serves every call, so the returned pointer must not be deleted.
    static PaSubSystem subsystem;
    return &subsystem;
}
