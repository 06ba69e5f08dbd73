#include "console/MsConsole.h"
#include "console/MsSubSystem.h"
#include "console/MsTandrelHandler.h"
#include "driver/TopLevelRun.h"
#include "backend/BeSetup.h"
#include "optimizer/GoSetup.h"
#include "output/OgSubSystem.h"
#include "parser/Il2cvm.h"
#include "parser/PaCompileStep.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/host_envir.h"
#include "util/GeOutputFiles.h"
#include "util/GeStream.h"
#include "util/GeTracer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>

namespace {

// Closes the "Parser" scope if the compile step left it open (front-end
// errors, or an exception on the way out), before "Compilation" closes.
struct ParserScopeCloser {
    ~ParserScopeCloser() {
        delete PaParserScope;
        PaParserScope = nullptr;
    }
};

// The end of the run for its output files: with keep, what the steps kept
// replaces the targets; otherwise nothing does and every temporary goes.
// False when a kept file could not be put in place (reported as an error).
bool PutOutputsInPlace(bool keep) {
    if (!keep) {
        GeOutputFiles::Discard();
        return true;
    }
    std::string target;
    int error = 0;
    if (GeOutputFiles::Publish(&target, &error))
        return true;
    MsReportFileProblem(MsConsole::Error, MsMessageId('O', 'g', 2), DiSourceRange(), target,
                        MsErrorReason(error));
    return false;
}

int RunCompilation(int argc, char** argv, SuTargetSetupFactory targetFactory) {
    static const SuSubSystemFactory factories[] = {
        MsSubSystemFactory, PaSubSystemFactory, GoSetupFactory, BeSetupFactory, OgSubSystemFactory,
    };
    constexpr int factoryCount = 5;

    if (argc > 1 && TryIdeMode(argv[1])) {
        // The IDE argument takes the place of the program name, which the
        // command-line reader skips.
        --argc;
        ++argv;
    }
    // The outputs wait for the end of the run (PutOutputsInPlace); a run that
    // ends by an exception (out of memory, an unexpected one) leaves none.
    GeOutputFiles::StartRun();
    struct DiscardOnException {
        ~DiscardOnException() {
            if (GeOutputFiles::InRun())
                GeOutputFiles::Discard();
        }
    } discardOnException;
    GeTracerScope compilation("Compilation", false);
    auto setupScope = std::make_unique<GeTracerScope>("Setup", false);
    if (!RunSetup(argc, argv, targetFactory, factories, factoryCount)) {
        // A setup that ends the run keeps what it wrote (the message tables)
        // unless it reported an error.
        PutOutputsInPlace(MsConsole::Instance().ErrorCount() == 0);
        return 2;
    }
    PaBackEndCallback = Il2cvm::Run;
    setupScope.reset();
    ParserScopeCloser closer;
    PaParserScope = new GeTracerScope("Parser", false);
    // A compilation cut short (a fatal message, the error limit, an internal
    // error, a stop request) leaves no new output behind.
    bool cutShort = false;
    try {
        PaCompile();
    } catch (const MsConsoleException&) {
        // The summary below decides the exit code.
        cutShort = true;
    }
    std::ostringstream summary;
    int result = MsConsole::Instance().WriteSummary(summary);
    MsConsole::Instance().WriteText(summary.str());
    if (result == 0) {
        try {
            RunEndOfCompileHandles();
        } catch (const MsConsoleException&) {
            // An output that could not be finished (a fatal message).
            cutShort = true;
            result = 2;
        }
    }
    if (!PutOutputsInPlace(!cutShort && result != 3 && result != 4))
        result = 2;
    return result;
}

} // namespace

int CompileDriver(int argc, char** argv, SuTargetSetupFactory targetFactory,
                  DeferredReporter* deferred) {
    int result = 3;
    try {
        result = RunCompilation(argc, argv, targetFactory);
    } catch (const MsConsole::BadAlloc&) {
        *deferred = DeferredOutOfMemoryReport;
        result = 3;
    } catch (const std::bad_alloc&) {
        // An allocation that did not go through the new-handler.
        *deferred = DeferredOutOfMemoryReport;
        result = 3;
    }
    if (std::getenv("PA_SOURCE_FILE_COUNT")) {
        std::fflush(stdout);
        std::printf("Source files opened: %u (failed: %u)\n", source_files_opened,
                    source_files_failed);
        std::fflush(stdout);
    }
    return result;
}
