// The parser subsystem inside a whole setup: the include directories of the
// options and of the environment, in their order, and the primary source
// announced as a file the compilation reads.

#include "console/MsConsole.h"
#include "frontend/scanner_support.h"
#include "parser/PaCompileStep.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/host_envir.h"
#include "setup/TSuTargetSetupSystem.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Built on the first call, and carries the directory from the environment's SetUp to the test and
// to TearDown.
std::string& SetupDirectory() {
    static std::string dir;
    return dir;
}

bool& SetupSucceeded() {
    static bool succeeded = false;
    return succeeded;
}

// The source name the setup completed.
std::string& CompletedSource() {
    static std::string name;
    return name;
}

// Runs the setup before any test starts the console.
class ParserSetup : public ::testing::Environment {
public:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory; remove_all then clears what an earlier process with the same id may have
        // left.
        std::string dir = (std::filesystem::path(::testing::TempDir()) /
                           ("pasetup-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the setup looks for it.
        std::ofstream(dir + "/t.c") << "int x;\n";
        SetupDirectory() = dir;
        ::setenv("C_INCLUDE", "env1;;env2", 1);
        // Named without its extension on purpose. The string must outlive RunSetup, because args
        // keeps only a pointer to its characters.
        std::string source = dir + "/t";
        // Covers both spellings of the option, with the directory attached and as a separate
        // argument.
        std::vector<const char*> args = {"yemmaxq", "-Iinc1", "-I", "inc2", source.c_str()};
        const SuSubSystemFactory factories[] = {PaSubSystemFactory};
        // The result is stored here and asserted at the start of the test.
        SetupSucceeded() = RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                                    CreateMaxqTargetSetup, factories, 1);
        ::unsetenv("C_INCLUDE");
        CompletedSource() = PaSourceFileName;
    }
    void TearDown() override { std::filesystem::remove_all(SetupDirectory()); }
};

::testing::Environment* const parser_setup = ::testing::AddGlobalTestEnvironment(new ParserSetup);

// Keeps the rendered text of dependency messages and drops the other kinds.
class Notes : public MsMessageHandler {
public:
    std::vector<std::string> dependencies;
    void Handle(const MsMessage& m) override {
        if (m.Kind() != MsMessageKind::Dependency)
            return;
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        dependencies.push_back(os.str());
    }
};

class ParserSetupTest : public ScannerTest {};

TEST_F(ParserSetupTest, IncludeDirectoriesAndThePrimarySource) {
    ASSERT_TRUE(SetupSucceeded());
    ASSERT_NE(PaSettings(), nullptr);
    const std::string primary = SetupDirectory() + "/t.c";
    EXPECT_EQ(CompletedSource(), primary) << "the name without extension is completed";

    Notes notes;
    // notes is a local object, so the fixture's own handler is put back right after the two hooks.
    MsConsole::Instance().SetMessageHandler(&notes);
    primary_source_file_name = primary.c_str();
    pa_trans_unit_hook_primary();
    pa_trans_unit_hook();
    MsConsole::Instance().SetMessageHandler(&messages);
    // The two hooks together must announce the primary source exactly once.
    EXPECT_EQ(notes.dependencies, std::vector<std::string>{primary + "\n"});

    // The primary file's directory, then -I in order, then the environment's.
    std::vector<std::string> quoted;
    for (a_search_dir_entry* e = quoted_include_dirs; e; e = e->next)
        quoted.push_back(e->name);
    // The empty element in "env1;;env2" adds no directory.
    std::vector<std::string> expected = {SetupDirectory() + "/", "inc1", "inc2", "env1", "env2"};
    EXPECT_EQ(quoted, expected);
    ASSERT_NE(angle_include_dirs, nullptr);
    EXPECT_STREQ(angle_include_dirs->name, "inc1") << "angle includes skip the source directory";
    // The global points into the local string primary and would dangle once the test returns.
    primary_source_file_name = nullptr;
    target_builtin_preinclude = nullptr;
}

} // namespace
