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
#include "util/GeStream.h"
#include "util/GeTracer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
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
    GeTracerScope compilation("Compilation", false);
    auto setupScope = std::make_unique<GeTracerScope>("Setup", false);
    if (!RunSetup(argc, argv, targetFactory, factories, factoryCount))
        return 2;
    PaBackEndCallback = Il2cvm::Run;
    setupScope.reset();
    ParserScopeCloser closer;
    PaParserScope = new GeTracerScope("Parser", false);
    try {
        PaCompile();
    } catch (const MsConsoleException&) {
        // The summary below decides the exit code.
    }
    std::ostringstream summary;
    int result = MsConsole::Instance().WriteSummary(summary);
    MsConsole::Instance().WriteText(summary.str());
    if (result == 0)
        RunEndOfCompileHandles();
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
    }
    if (std::getenv("PA_SOURCE_FILE_COUNT")) {
        std::fflush(stdout);
        std::printf("Source files opened: %u (failed: %u)\n", source_files_opened,
                    source_files_failed);
        std::fflush(stdout);
    }
    return result;
}
