#include "console/MsSubSystem.h"

#include "cmdline/ClArg.h"
#include "console/MsConsoleConcrete.h"
#include "console/MsMessageFormatter.h"

#include <climits>
#include <iostream>

namespace {

const char* const kMsTexts[] = {
    nullptr,
    "Diagnostic tag %sq does not exist, discarded",
    "Diagnostic tag %sq can not have its level changed",
};

// The placeholder settings object handed to the setup: the console keeps its
// switches itself.
struct MsSettings {};
MsSettings gMsSettings;

} // namespace

void MsSubSystem::Setup(SuSetup& setup, SuContinuation& next) {
    MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
    setup.SetMessagesSettings(&gMsSettings);
    console.InsertSubSystem("Ms", kMsTexts, 1, 2, "Ms", nullptr);

    ClFlagArg noWarnings("no_warnings", 0, "Disable generation of warnings");
    ClFlagArg remarks("remarks", 0, "Enable generation of remarks");
    ClFlagArg warningsAreErrors("warnings_are_errors", 0, "All warnings are errors");
    ClFlagArg silent("silent", 0, "Silent operation");
    ClFlagArg warningsAffectExitCode("warnings_affect_exit_code", 0, "Warnings affect exit code");
    ClStringSetArg diagSuppress("diag_suppress", 0, "tag,tag,...",
                                "Suppress the list of tags as diagnostics", ',');
    ClStringSetArg diagRemark("diag_remark", 0, "tag,tag,...",
                              "Treat the list of tags as remark diagnostics", ',');
    ClStringSetArg diagWarning("diag_warning", 0, "tag,tag,...",
                               "Treat the list of tags as warning diagnostics", ',');
    ClStringSetArg diagError("diag_error", 0, "tag,tag,...",
                             "Treat the list of tags as error diagnostics", ',');
    ClFlagArg onlyStdout("only_stdout", 0, "Use stdout only (no console output on stderr)");
    ClFlagArg noWrap("no_wrap_diagnostics", 0, "Don't wrap long lines in diagnostic messages");
    ClIntegerArg errorLimit("error_limit", 0, "limit", "Set the error limit (0 = no limit)", 0,
                            INT_MAX, std::ios_base::fmtflags());
    ClMMultiVal<MsConsole::Level, ClStringSetArg> tagLevels({
        {MsConsole::Suppressed, &diagSuppress},
        {MsConsole::Remark, &diagRemark},
        {MsConsole::Warning, &diagWarning},
        {MsConsole::SoftError, &diagError},
    });

    ClAny g1;
    ClAny g2;
    ClOnlyOne g3;
    g2.AddArg(&remarks, false);
    g2.AddArg(&warningsAreErrors, false);
    g3.AddArg(&noWarnings, false);
    g3.Add(&g2);
    g1.Add(&g3);
    g1.AddArg(&silent, false);
    g1.AddArg(&warningsAffectExitCode, false);
    g1.Add(&tagLevels);
    g1.AddArg(&onlyStdout, false);
    g1.AddArg(&noWrap, false);
    g1.AddArg(&errorLimit, false);
    ClParser* previousRoot = setup.RootParser();
    g1.Add(previousRoot);
    setup.SetRootParser(&g1);

    next.Run();

    if (silent.Value())
        console.SetSilent(true);
    if (noWarnings.Value())
        console.SetWarningsOn(false);
    if (remarks.Value())
        console.SetRemarksOn(true);
    if (warningsAreErrors.Value())
        console.SetWarningsAreErrors(true);
    if (warningsAffectExitCode.Value())
        console.SetWarningsAffectExitCode(true);
    if (onlyStdout.Value())
        console.SetOutputStream(std::cout);
    if (noWrap.Value())
        console.Formatter()->SetWidth(0xFFFFFFFFu);
    if (errorLimit.IsGiven())
        console.SetErrorLimit(static_cast<unsigned>(errorLimit.Value()));

    for (const auto& [level, tag] : tagLevels.Values()) {
        MsMessageId id;
        if (!console.ParseTag(tag, id)) {
            console.ReportCommandLineErrorText(MsMessageId('M', 's', 1), tag);
            continue;
        }
        if (!console.SetLevel(id, level))
            console.ReportCommandLineErrorText(MsMessageId('M', 's', 2), tag);
    }
    setup.SetRootParser(previousRoot);
    console.Start();
}

SuSubSystem* MsSubSystemFactory() {
    static MsSubSystem* subsystem = new MsSubSystem;
    return subsystem;
}
