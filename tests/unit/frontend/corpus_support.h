#pragma once

// The programs of the whole-compiler corpus through the real setup and
// compile step with a back-end entry of the test's own, each in a child
// process (the setup runs once per process): the errors of the run and what
// the entry reported.

#include "console/MsConsole.h"
#include "console/MsSubSystem.h"
#include "parser/PaCompileStep.h"
#include "parser/PaSubSystem.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace corpus_support {

// Keeps the errors of the compilation (of any level from soft errors up).
class Errors : public MsMessageHandler {
public:
    std::string text;
    void Handle(const MsMessage& m) override {
        if (m.Kind() > MsMessageKind::SoftError)
            return;
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        text += os.str();
    }
};

// Compiles the file with the options as the driver does, with the messages
// and parser subsystems only and the back end's entry replaced; the errors
// reported.
inline std::string Compile(const std::vector<std::string>& options, const std::string& file,
                           void (*backEnd)()) {
    std::vector<const char*> args = {"yemmaxq", "--silent"};
    for (const std::string& o : options)
        args.push_back(o.c_str());
    args.push_back(file.c_str());
    const SuSubSystemFactory factories[] = {MsSubSystemFactory, PaSubSystemFactory};
    if (!RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                  CreateMaxqTargetSetup, factories, 2))
        return "setup failed";
    // The console keeps its handler after the test.
    static Errors errors;
    errors.text.clear();
    MsConsole::Instance().SetMessageHandler(&errors);
    PaBackEndCallback = backEnd;
    try {
        PaCompile();
    } catch (const MsConsoleException&) {
    }
    PaBackEndCallback = nullptr;
    return errors.text;
}

// The text the call makes, made in a child process.
template <class Call> std::string InChild(Call call) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string report = call();
        size_t done = 0;
        while (done < report.size()) {
            ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "child ended abnormally";
    return report;
}

inline std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

struct Program {
    std::vector<std::string> options;
    std::string file;
};

// The corpus programs with the options their tests give, the generated ones
// of generated.test written into the directory.
inline std::vector<Program> CorpusPrograms(const std::string& dir) {
    const std::string tests = YEM_TESTS_SOURCE_DIR;
    const std::string corpus = tests + "/e2e/corpus";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/deep.c") << Output("python3 " + corpus + "/Inputs/deep.py 256");
    std::ofstream(dir + "/tables.c") << Output("python3 " + corpus + "/Inputs/tables.py");
    std::ofstream(dir + "/bench.c")
        << Output(tests + "/../scripts/bench-frontend --emit /dev/stdout --lines 3000");
    return {
        {{"-I", corpus + "/Inputs"}, corpus + "/firmware-c90.c"},
        {{"--enable_gnu_compatibility"}, corpus + "/gnu-extensions.c"},
        {{"-e"}, corpus + "/vendor-extensions.c"},
        {{}, dir + "/deep.c"},
        {{}, dir + "/tables.c"},
        {{}, dir + "/bench.c"},
    };
}

} // namespace corpus_support
