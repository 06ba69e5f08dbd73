#include "console/MsConsole.h"
#include "driver/TopLevelRun.h"
#include "parser/qor/mem_manage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

SuTargetSetupSystem* ThrowingFactory() { throw std::runtime_error("boom"); }
SuTargetSetupSystem* ExhaustedFactory() { throw MsConsole::BadAlloc(); }

int RunWith(SuTargetSetupFactory factory) {
    std::vector<const char*> args = {"yemmaxq", "a.c"};
    return TopLevelRun(static_cast<int>(args.size()), const_cast<char**>(args.data()), factory);
}

TEST(RunnerTest, UnexpectedExceptionIsAnInternalError) {
    testing::internal::CaptureStderr();
    int code = RunWith(ThrowingFactory);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);
    EXPECT_NE(err.find("Internal error: [any]: Unexpected exception\n"
                       "Fatal error detected, aborting.\n"),
              std::string::npos)
        << err;
}

TEST(RunnerTest, ExhaustedMemoryIsReportedAfterTheDriver) {
    testing::internal::CaptureStderr();
    int code = RunWith(ExhaustedFactory);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);
    EXPECT_NE(err.find("Out of memory\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("Errors:"), std::string::npos);
}

TEST(RunnerTest, FailedAllocationsThrowBadAlloc) {
    InstallNewHandler();
    EXPECT_EQ(std::get_new_handler(), &ThrowBadAlloc);
    EXPECT_THROW(checked_malloc(SIZE_MAX / 2), MsConsole::BadAlloc);
    void* p = checked_malloc(16);
    EXPECT_THROW(checked_realloc(p, SIZE_MAX / 2), MsConsole::BadAlloc);
    free_memory(p);
}

struct CountingHandle : PaMainInternal::Handle {
    explicit CountingHandle(std::vector<int>& log, int id) : log_(log), id_(id) {}
    void Callback() override { log_.push_back(id_); }
    std::vector<int>& log_;
    int id_;
};

TEST(RunnerTest, EndOfCompileHandlesRunInOrder) {
    static std::vector<int> log;
    RegisterEndOfCompileHandle(std::make_unique<CountingHandle>(log, 1));
    RegisterEndOfCompileHandle(std::make_unique<CountingHandle>(log, 2));
    RunEndOfCompileHandles();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

} // namespace
