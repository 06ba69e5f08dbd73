// The parser's output options: the flag letters, the output name rule, the
// dependency writer, the completed source name and the configuration macros.

#include "parser/PaDependHandler.h"
#include "parser/PaMisra.h"
#include "parser/PaSubSystem.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Takes the console's notices (a committed file is announced as an output).
class QuietHandler : public MsMessageHandler {
public:
    void Handle(const MsMessage&) override {}
};

class ParserOptionsTest : public ::testing::Test {
protected:
    // The handler is static because the console keeps a pointer to it beyond the single test. The
    // directory name is built from process id, random seed and test name, so that runs side by
    // side do not share files, and leftovers of an earlier run are removed before the directory is
    // made.
    void SetUp() override {
        // Another fixture may have left its own, by now destroyed, handler.
        static QuietHandler quiet;
        MsConsole::Instance().SetMessageHandler(&quiet);
        dir_ = fs::path(::testing::TempDir()) /
               ("paopt" + std::to_string(::getpid()) + "_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed when this returns.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name)) << text;
    }
    // A file that cannot be opened gives an empty text, so a missing output shows up as a mismatch
    // in the comparison.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

ClToken Token(const std::string& text) { return ClToken{text, DiSourceRange()}; }

// Passes the letters as the attached value and "out" as the separate one, then shows the flag
// array as digits: for dependencies "m" gives "01000", since m sets the second flag.
template <class Arg> std::string Flags(const std::string& attached) {
    Arg arg("x", 0, "", "");
    arg.SetValues(Token(attached), Token("out"));
    std::string flags;
    for (uint8_t f : arg.Value().flags)
        flags += char('0' + f);
    EXPECT_EQ(arg.Value().name, "out");
    return flags;
}

TEST_F(ParserOptionsTest, FlagLetters) {
    // Dependencies: i and m, with i when no letter is given.
    EXPECT_EQ(Flags<PaDependFileArg>(""), "10000");
    EXPECT_EQ(Flags<PaDependFileArg>("m"), "01000");
    EXPECT_EQ(Flags<PaDependFileArg>("mi"), "11000");
    // Preprocessing output: c comments, n preprocess only, l #line.
    EXPECT_EQ(Flags<PaPreprocFileArg>(""), "00000");
    EXPECT_EQ(Flags<PaPreprocFileArg>("n"), "01000");
    // The position of a digit belongs to the letter and not to the order of typing: c, n and l are
    // flags 0, 1 and 2, so "lcn" gives "11100".
    EXPECT_EQ(Flags<PaPreprocFileArg>("lcn"), "11100");

    PaPreprocFileArg preprocess("preprocess", 0, "", "");
    PaDependFileArg dependencies("dependencies", 0, "", "");
    // In each of these strings the illegal letter is the last one, which the expected message
    // relies on. In "nx" the n is accepted and only x is named.
    for (const char* bad : {"x", "nx", "i"}) {
        try {
            preprocess.SetValues(Token(bad), Token("out"));
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("illegal flag: ") + bad[std::strlen(bad) - 1]);
        }
    }
    // The letter c is legal for preprocessing output but not here: each argument class has its own
    // set.
    EXPECT_THROW(dependencies.SetValues(Token("c"), Token("out")), std::invalid_argument);
}

TEST_F(ParserOptionsTest, OutputNames) {
    // The directory must exist before the cases run, because "sub" counts as a directory only if
    // it is found on disk; otherwise it would be treated like "pp" and get an extension.
    fs::create_directories(dir_ / "sub");
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {"", "t.i"},
        {"-", "-"},
        {Path("sub"), Path("sub/t.i")},
        {"pp", "pp.i"},
        {"pp.txt", "pp.txt"},
        {"a.b/pp", "a.b/pp.i"},
    };
    // An empty value takes the source's base name without its directory, and "-" stays as it is. A
    // name without a dot gets the extension, and only the last component counts: "a.b/pp" becomes
    // "a.b/pp.i" in spite of the dot in its directory.
    for (const Case& c : cases)
        EXPECT_EQ(PaOutputName(c.value, "src/t.c", "i"), c.expected) << c.value;
    EXPECT_EQ(PaOutputName("", "deep/dir/file.cpp", "d"), "file.d");
}

MsMessage Dependency(const std::string& path) {
    MsFillIns fillIns;
    fillIns.string1 = new std::string(path);
    return MsMessage(MsMessageKind::Dependency, MsMessageId(), "%s", DiSourceRange(), fillIns);
}

MsMessage Info(const std::string& text) {
    MsFillIns fillIns;
    fillIns.string1 = new std::string(text);
    return MsMessage(MsMessageKind::Info, MsMessageId(), "%s", DiSourceRange(), fillIns);
}

// The first flag writes bare paths, the second one "target: path" line per file. The path of 120
// characters shows that long lines are not wrapped.
TEST_F(ParserOptionsTest, DependencyLines) {
    const std::string longPath(120, 'p');
    struct Case {
        const char* flags;
        std::string expected;
    } cases[] = {
        {"\1\0", "/inc/a.h\n" + longPath + "\n"},
        {"\0\1", "t.r66: /inc/a.h\nt.r66: " + longPath + "\n"},
    };
    for (const Case& c : cases) {
        PaPreprocSettings settings;
        // The flags are read by index because "\0\1" would be an empty string to any string
        // function.
        settings.flags[0] = uint8_t(c.flags[0]);
        settings.flags[1] = uint8_t(c.flags[1]);
        settings.name = Path("deps.d");
        {
            // The inner block destroys the handler before the file is read. Both cases use the
            // same name, so the second must replace the first one's contents, not add to them.
            PaDependHandler handler(settings, "t.r66");
            handler.Handle(Dependency("/inc/a.h"));
            // Only dependency messages become lines; this one stands between two of them and must
            // leave no trace.
            handler.Handle(Info("not a file"));
            handler.Handle(Dependency(longPath));
            // Callback commits the list; without it the file would not appear under its name, as
            // the next test shows.
            handler.Callback();
        }
        EXPECT_EQ(Read(Path("deps.d")), c.expected);
    }
}

TEST_F(ParserOptionsTest, UncommittedDependencyListIsRemoved) {
    PaPreprocSettings settings;
    settings.flags[1] = 1;
    settings.name = Path("deps.d");
    {
        PaDependHandler handler(settings, "t.r66");
        handler.Handle(Dependency("/inc/a.h"));
        // Written beside its name, which it takes only when committed.
        EXPECT_FALSE(fs::exists(Path("deps.d")));
    }
    EXPECT_FALSE(fs::exists(Path("deps.d")));
    // The temporary lies in the same directory as the final name, so an empty directory proves
    // that the destructor removed it.
    EXPECT_TRUE(fs::is_empty(Path(""))) << "no temporary left";
}

// The name is completed only when it does not exist as given and the name with .c does: "t"
// becomes "t.c", while "w.x", for which there is no file at all, comes back unchanged.
TEST_F(ParserOptionsTest, CompletedSourceName) {
    Write("t.c", "");
    Write("u", "");
    Write("v.h", "");
    EXPECT_EQ(PaCompleteSourceName(Path("t")), Path("t.c"));
    EXPECT_EQ(PaCompleteSourceName(Path("t.c")), Path("t.c"));
    EXPECT_EQ(PaCompleteSourceName(Path("u")), Path("u")) << "an existing file stays";
    EXPECT_EQ(PaCompleteSourceName(Path("v")), Path("v")) << "only .c is tried";
    EXPECT_EQ(PaCompleteSourceName(Path("w.x")), Path("w.x"));
}

TEST_F(ParserOptionsTest, WeskConfigMacrosAreStringLiterals) {
    std::list<std::string> plain = {"_WESK_CONFIG_FILE_HEADER_NAME=\"dir/cfg.h\"",
                                    "_WESK_CONFIG_FILE_STRING=\"dir/cfg.h\""};
    EXPECT_EQ(PaWeskConfigMacros("dir/cfg.h"), plain);
    // Quotes and backslashes each gain a backslash, so that the value is still one string literal
    // when the macro is expanded: a"b\c.h becomes "a\"b\\c.h".
    std::list<std::string> escaped = {"_WESK_CONFIG_FILE_HEADER_NAME=\"a\\\"b\\\\c.h\"",
                                      "_WESK_CONFIG_FILE_STRING=\"a\\\"b\\\\c.h\""};
    EXPECT_EQ(PaWeskConfigMacros("a\"b\\c.h"), escaped);
}

TEST(MisraRuleSetTest, Operations) {
    // The enabled rules are global state shared with other tests, so they are saved here and put
    // back at the end. The checks in between are all EXPECT, which do not leave the function
    // early.
    ClMisrac::RuleSet saved = MisraSnapshot();
    misra_enabled_rules.Clear();

    ClMisrac::RuleSet first_and_last;
    first_and_last.Add(1);
    first_and_last.Add(127);
    MisraEnableRules(first_and_last);
    EXPECT_EQ(MisraRuleListText(MisraSnapshot()), "1,127");
    MisraEnableRules(first_and_last);
    EXPECT_EQ(MisraSnapshot(), first_and_last) << "enabling twice changes nothing";

    ClMisrac::RuleSet all = MisraComplement(ClMisrac::RuleSet());
    EXPECT_EQ(MisraRuleListText(all), "1-127");
    // Rule n is bit n - 1, so the last word holds rules 97 to 127 in its lower 31 bits. The
    // complement must leave the top bit clear, or the set would contain a rule 128.
    EXPECT_EQ(all.Word(3), 0x7FFFFFFFu) << "bit 127 is never a rule";

    ClMisrac::RuleSet some;
    for (unsigned rule : {1u, 2u, 3u, 5u, 7u, 8u, 9u})
        some.Add(rule);
    // Runs of neighbours are joined with a dash and single rules stand alone: 1, 2, 3 becomes
    // "1-3" and 5 stays "5". Even a run of two is written that way, as "2-3" below shows.
    EXPECT_EQ(MisraRuleListText(some), "1-3,5,7-9");
    // Rule 127 is not in the set, so removing it has no effect; only rule 1 goes.
    MisraRemoveRules(some, first_and_last);
    EXPECT_EQ(MisraRuleListText(some), "2-3,5,7-9");
    EXPECT_EQ(MisraRuleListText(MisraComplement(some)), "1,4,6,10-127");

    misra_enabled_rules = saved;
}

} // namespace
