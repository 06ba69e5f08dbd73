// Assembler source, compiler list file and object file of small C units run
// through setup, the front end and the back end's data generation into the
// output step, with the options of the command line. Until the back-end
// entry hands modules over by itself, the test does: every file-scope
// variable, in declaration order, then the module's end; a unit with errors
// gets a module start and end only. Each unit runs in a child process (the
// setup, the front end and the output keep their state in process-wide
// objects), before any test starts the console.
#include "PelixReader.h"
#include "backend/BeSegments.h"
#include "backend/BeSetup.h"
#include "backend/TBeBackend.h"
#include "console/MsSubSystem.h"
#include "setup/SuSetup.h"
#include "optimizer/GoSetup.h"
#include "output/OgOutput.h"
#include "output/OgSubSystem.h"
#include "parser/PaMisra.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_def.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "setup/TSuTargetSetupSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The module of the unit, as the back end will hand it over.
void HandOverData() {
    TBeBackend* backend = TBeBackend::Instance;
    trans_unit_record* unit = primary_trans_unit;
    // Without a back end or a file scope there is nothing to hand over, and no module is started
    // that would then need an end.
    if (!backend || !unit || !unit->file_scope)
        return;
    backend->StartModule(OgModuleRecord());
    for (a_variable* v = unit->file_scope->variables; v; v = v->next) {
        PaVariableSymbolQor* symbol = PaAllSymbolsQor::Instance().Variable(v);
        // The cast is unchecked: it relies on the front end's segment pointer referring to a
        // BeSegmentSnapshot.
        backend->DataObject(symbol, static_cast<const BeSegmentSnapshot*>(v->segment), {});
    }
    backend->EndModule();
}

// Holds the contents rather than paths, because RunUnit removes the directory before it returns.
struct UnitRun {
    std::map<std::string, std::string> files; // by name, in the unit's directory
    std::string console;
};

// Binary mode keeps the bytes of an object file unchanged. A file that cannot be opened reads as
// an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compiles unit.c with the options in a fresh directory; the files made
// there and what the run wrote to standard output.
UnitRun RunUnit(const std::string& source, const std::vector<std::string>& options,
                const std::map<std::string, std::string>& headers) {
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for the units of one program.
    static int count = 0;
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("ogpipe" + std::to_string(getpid()) + "_" + std::to_string(count++));
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the source is on disk before
    // the child starts.
    std::ofstream(dir / "unit.c") << source;
    for (const auto& [name, text] : headers)
        std::ofstream(dir / name) << text;
    fs::path console = dir / "console.txt";
    // Text still buffered at the fork would exist in both processes, and the child's own flush
    // would write it a second time.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Standard error is pointed at the same file, so messages from both streams end up in the
        // console text that failing checks print.
        if (!freopen(console.c_str(), "w", stdout) || dup2(fileno(stdout), fileno(stderr)) < 0)
            _exit(1);
        // Relative names in the options, such as "." or "a.s66", now resolve inside the unit's
        // directory. The working directory belongs to the whole process, so the parent's is not
        // affected.
        fs::current_path(dir);
        // Laid out like a real command line: program name, fixed option, the unit's options, then
        // the source file.
        std::vector<std::string> words = {"yemmaxq", "--silent"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back("unit.c");
        // These pointers lead into the strings of words, which must not change or grow from here
        // on.
        std::vector<char*> args;
        for (std::string& w : words)
            args.push_back(w.data());
        static const SuSubSystemFactory factories[] = {
            MsSubSystemFactory, PaSubSystemFactory, GoSetupFactory,
            BeSetupFactory,     OgSubSystemFactory,
        };
        // The 5 is the length of the factories array and has to follow it when a factory is added
        // or removed. If setup refuses the options, nothing is compiled and the child goes
        // straight to its exit.
        if (RunSetup(int(args.size()), args.data(), CreateMaxqTargetSetup, factories, 5)) {
            // The compile step as it will run the back end: also after errors,
            // and before the front end's memory is released.
            try {
                misra_report_rules();
                fe_one_time_init();
                reset_trans_unit_list();
                process_translation_unit(primary_source_file_name, TRUE);
                fe_wrapup();
                // Read after the wrap-up, so errors reported there also keep the data from being
                // handed over.
                if (front_end_error_count == 0) {
                    HandOverData();
                } else if (TBeBackend::Instance) {
                    // The empty module still takes the output step through its start and end,
                    // which is how a unit with errors gets its list file.
                    TBeBackend::Instance->StartModule(OgModuleRecord());
                    TBeBackend::Instance->EndModule();
                }
                // Has to come after the hand-over, which walks the front end's variable records.
                release_il_memory();
            } catch (...) {
            }
        }
        // _exit does not flush stdio, so this must be done by hand or the end of the console text
        // is lost. _exit is used so that the child does not run the exit handlers and static
        // destructors it inherited from the test program.
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    // The files are complete only once the child has ended. The tests judge a run by the files it
    // left, not by its exit status.
    waitpid(child, &status, 0);
    UnitRun run;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Leaves out what the harness put there itself, so the map holds just the compiler's
        // products and a test can also check that a file was not made.
        if (name != "unit.c" && name != "console.txt" && !headers.count(name))
            run.files[name] = Read(entry.path());
    }
    run.console = Read(console);
    fs::remove_all(dir);
    return run;
}

struct Unit {
    std::string source;
    std::vector<std::string> options;
    std::map<std::string, std::string> headers;
};

// A static inside a function is built on first call, so it is ready for the constants below, which
// register their units during static initialisation.
std::vector<Unit>& Units() {
    static std::vector<Unit> units;
    return units;
}
std::vector<UnitRun>& Runs() {
    static std::vector<UnitRun> runs;
    return runs;
}

// Returns the unit's position, which is also the position of its result, since the environment
// runs the units in order of registration.
size_t Register(const std::string& source, std::vector<std::string> options,
                std::map<std::string, std::string> headers = {}) {
    Units().push_back({source, std::move(options), std::move(headers)});
    return Units().size() - 1;
}

class UnitsEnvironment : public ::testing::Environment {
public:
    // GoogleTest calls this once the constants are initialised and before the first test, so every
    // registered unit is present and the parent has not yet started a console when it forks.
    void SetUp() override {
        for (const Unit& unit : Units())
            Runs().push_back(RunUnit(unit.source, unit.options, unit.headers));
    }
};
::testing::Environment* const kUnits = ::testing::AddGlobalTestEnvironment(new UnitsEnvironment);

// An index without a run yields an empty result, so the test fails on its first missing file
// instead of reading out of bounds.
const UnitRun& Result(size_t index) {
    static const UnitRun none;
    return index < Runs().size() ? Runs()[index] : none;
}

// The text after the framed header of a list file.
std::string Body(const std::string& text, char fill) {
    // One character shorter than the 78 of the border line. The first match is at 0 and the search
    // resumes at 77, where a single fill character is left before the newline, so the second match
    // is the closing border.
    std::string border(77, fill);
    size_t first = text.find(border);
    size_t second = first == std::string::npos ? first : text.find(border, first + 77);
    // The body starts after the first blank line behind the closing border. The prefix in the
    // other case makes checks on the start of the body fail and shows the whole text.
    return second == std::string::npos ? "no header: " + text
                                       : text.substr(text.find("\n\n", second) + 2);
}

// With "." as the target the names come from the source file: unit.s66 and unit.lst.
const size_t kData = Register("int x = 3;\nconst int y = 4;\n", {"-lA", ".", "-l", "."});
const size_t kError = Register("int main(void)\n{\n  return 1 +;\n}\n", {"-lA", ".", "-l", "."});
const size_t kWarning = Register("int x = 3;\nint *p = 0;\nchar c = 300;\n",
                                 {"-la", "a.s66", "-l", "all.lst", "-lN", "quiet.lst"});
// The backslash joins two source lines into one logical line, but the listing must still show
// both.
const size_t kNoCode = Register("typedef int t; \\\nextern int e;\n", {"-lB", "."});
// One run writes both kinds of output with and without H, so any difference between the files
// comes from that letter.
const size_t kHeaders =
    Register("#include \"h.h\"\nint x = H; /* H */ int y = H + H;\n",
             {"-lAH", "with.s66", "-lA", "without.s66", "-lH", "with.lst", "-l", "without.lst"},
             {{"h.h", "#define H 3\nextern int e;\n"}});
const size_t kLibrary =
    Register("int x;\n", {"-lb", ".", "--library_module", "--public_equ=FOO=0x10"});

TEST(OutputPipeline, DataUnitAsAssemblerSourceAndListFile) {
    const UnitRun& run = Result(kData);
    ASSERT_TRUE(run.files.count("unit.s66")) << run.console;
    ASSERT_TRUE(run.files.count("unit.lst"));
    ASSERT_TRUE(run.files.count("unit.r66"));
    std::string s66 = run.files.at("unit.s66");
    // A '/'-framed header that names the list file last.
    EXPECT_EQ(s66.rfind(std::string(78, '/') + "\n", 0), 0u) << s66;
    EXPECT_NE(s66.find("//    List file       =  ./unit.s66"), std::string::npos) << s66;
    std::string body = Body(s66, '/');
    EXPECT_EQ(body.rfind("        NAME unit\n\n        RTMODEL \"", 0), 0u) << body;
    // The initial value of x is a constant of its own in DATA16_ID, while x itself, checked
    // further down, just reserves its 2 bytes with DS8.
    EXPECT_NE(body.find("\n        RSEG DATA16_ID:CONST:SORT:NOROOT(1)\n"
                        "`<Initializer for x>`:\n"
                        "        DC16 3\n"),
              std::string::npos)
        << body;
    // Public objects are declared, and each label follows its source line.
    EXPECT_NE(body.find("\n        PUBLIC x\n        PUBLIC y\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\n        END\n// "), std::string::npos) << body;
    EXPECT_NE(body.find("/unit.c\n//    1 int x = 3;\nx:\n        DS8 2\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("\n//    2 const int y = 4;\ny:\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\n//Errors: none\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("C++"), std::string::npos) << body;

    std::string lst = run.files.at("unit.lst");
    EXPECT_EQ(lst.rfind(std::string(78, '#') + "\n", 0), 0u) << lst;
    EXPECT_NE(lst.find("#    Object file     =  unit.r66"), std::string::npos) << lst;
    std::string listed = Body(lst, '#');
    EXPECT_NE(listed.find("/unit.c\n      1          int x = 3;\n"), std::string::npos) << listed;
    // The listing shows the bytes in memory order: the 16-bit value 3 appears as 03 00, low byte
    // first.
    EXPECT_NE(listed.find("\n   \\                                 In segment DATA16_ID, align 2, "
                          "align-sorted\n"
                          "   \\                     <Initializer for x>:\n"
                          "   \\   000000 0300         DC16 3\n"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("   Segment part sizes:\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Errors: none"), std::string::npos) << listed;

    pelix::Module module;
    std::string error;
    const std::string& r66 = run.files.at("unit.r66");
    // Checks that the object file can be read as a whole; the contents of the module are not
    // compared.
    EXPECT_TRUE(pelix::Read(std::vector<uint8_t>(r66.begin(), r66.end()), true, module, error))
        << error;
}

TEST(OutputPipeline, ErrorsLeaveTheListFileOnly) {
    const UnitRun& run = Result(kError);
    EXPECT_EQ(run.files.count("unit.s66"), 0u);
    EXPECT_EQ(run.files.count("unit.r66"), 0u);
    ASSERT_TRUE(run.files.count("unit.lst")) << run.console;
    std::string listed = Body(run.files.at("unit.lst"), '#');
    EXPECT_NE(listed.find("/unit.c\n"
                          "      1          int main(void)\n"
                          "      2          {\n"
                          "      3            return 1 +;\n"
                          "                             ^\n"
                          "Error[Pz029]: expected an expression\n"
                          "      4          }\n"),
              std::string::npos)
        << listed;
    // Lines of generated code carry a backslash in this column, so their absence shows that no
    // code was listed.
    EXPECT_EQ(listed.find("   \\   "), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Segment part sizes"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Errors: 1"), std::string::npos) << listed;
}

TEST(OutputPipeline, WarningsStandUnderTheirLinesUnlessDropped) {
    const UnitRun& run = Result(kWarning);
    ASSERT_TRUE(run.files.count("a.s66")) << run.console;
    ASSERT_TRUE(run.files.count("all.lst"));
    ASSERT_TRUE(run.files.count("quiet.lst"));
    std::string all = Body(run.files.at("all.lst"), '#');
    std::string quiet = Body(run.files.at("quiet.lst"), '#');
    size_t line3 = all.find("      3          char c = 300;\n");
    ASSERT_NE(line3, std::string::npos) << all;
    EXPECT_NE(all.find("Warning[", line3), std::string::npos) << all;
    EXPECT_EQ(quiet.find("Warning["), std::string::npos) << quiet;
    // The basic-less full file without source has no source comments.
    EXPECT_EQ(Body(run.files.at("a.s66"), '/').find("//    1"), std::string::npos);
}

TEST(OutputPipeline, AUnitWithoutCodeListsItsLinesAfterTheEnd) {
    const UnitRun& run = Result(kNoCode);
    ASSERT_TRUE(run.files.count("unit.s66")) << run.console;
    std::string body = Body(run.files.at("unit.s66"), '/');
    EXPECT_NE(body.find("        END\n// "), std::string::npos) << body;
    // The listed line has a space after its backslash. If the backslash ended the line, a C-style
    // preprocessor would join the next line to the comment.
    EXPECT_NE(body.find("/unit.c\n//    1 typedef int t; \\ \n"
                        "//    2 extern int e;\n"),
              std::string::npos)
        << body;
    // The unit with data has RTMODEL lines after its NAME; this one must have none.
    EXPECT_EQ(body.find("RTMODEL"), std::string::npos) << body;
}

// "H" lists the lines of included files too, each file under its name; a
// line is listed as written, whatever its macros and comments became.
TEST(OutputPipeline, HeaderLinesOnRequest) {
    const UnitRun& run = Result(kHeaders);
    for (const char* name : {"with.s66", "without.s66", "with.lst", "without.lst"})
        ASSERT_TRUE(run.files.count(name)) << name << run.console;
    std::string with = Body(run.files.at("with.s66"), '/');
    std::string without = Body(run.files.at("without.s66"), '/');
    std::string withList = Body(run.files.at("with.lst"), '#');
    std::string withoutList = Body(run.files.at("without.lst"), '#');
    // Line numbers start again at 1 under the name of the included file.
    EXPECT_NE(with.find("/h.h\n//    1 #define H 3\n//    2 extern int e;\n"), std::string::npos)
        << with;
    EXPECT_NE(withList.find("/h.h\n      1          #define H 3\n"), std::string::npos) << withList;
    for (const std::string* text : {&without, &withoutList}) {
        // The pattern needs a newline right after the name, as in the line that names a file. The
        // unit's own include line has a quote there and does not match.
        EXPECT_EQ(text->find("h.h\n"), std::string::npos) << *text;
        EXPECT_EQ(text->find("#define H 3"), std::string::npos) << *text;
    }
    for (const std::string* text : {&with, &without, &withList, &withoutList})
        EXPECT_NE(text->find("int x = H; /* H */ int y = H + H;\n"), std::string::npos) << *text;
}

TEST(OutputPipeline, LibraryModulesAndPublicEquates) {
    const UnitRun& run = Result(kLibrary);
    ASSERT_TRUE(run.files.count("unit.s66")) << run.console;
    std::string body = Body(run.files.at("unit.s66"), '/');
    // A library module opens with MODULE where the plain data unit opens with NAME.
    EXPECT_EQ(body.rfind("        MODULE unit\n", 0), 0u) << body;
    // The value was given as 0x10 on the command line and is written in decimal, hence 16.
    EXPECT_NE(body.find("        PUBLIC FOO\nFOO     EQU 16\n"), std::string::npos) << body;
}

} // namespace
