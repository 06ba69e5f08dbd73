#include "driver/TopLevelRun.h"

#include "console/MsConsole.h"
#include "util/GeHugeSlab.h"
#include "util/GeSmallBlocks.h"

#include <new>
#include <vector>

namespace {

std::vector<std::unique_ptr<PaMainInternal::Handle>>& EndOfCompileHandles() {
    static std::vector<std::unique_ptr<PaMainInternal::Handle>> handles;
    return handles;
}

} // namespace

void ThrowBadAlloc() { throw MsConsole::BadAlloc(); }

void InstallNewHandler() {
    // The front end's C-style allocations go through checked_malloc, which
    // throws the same exception.
    std::set_new_handler(ThrowBadAlloc);
}

void DeferredOutOfMemoryReport() { MsConsole::Instance().ReportOutOfMemory(); }

void DeferredUnexpectedExceptionReport() {
    MsConsole::Instance().ReportInternalError("any", "Unexpected exception");
}

void RegisterEndOfCompileHandle(std::unique_ptr<PaMainInternal::Handle> handle) {
    EndOfCompileHandles().push_back(std::move(handle));
}

void RunEndOfCompileHandles() {
    for (auto& handle : EndOfCompileHandles()) {
        if (handle)
            handle->Callback();
    }
}

int TopLevelRun(int argc, char** argv, SuTargetSetupFactory targetFactory) {
    int result = 3;
    DeferredReporter deferred = nullptr;
    GeAdviseHeapHugePages();
    GeUseSmallBlockStore();
    InstallNewHandler();
    MsConsole::Instance();
    try {
        result = CompileDriver(argc, argv, targetFactory, &deferred);
    } catch (...) {
        deferred = DeferredUnexpectedExceptionReport;
        result = 3;
    }
    if (deferred) {
        try {
            deferred();
        } catch (...) {
            // A failure while reporting cannot change the exit code.
        }
    }
    return result;
}
