#include "cmdline/ClLine.h"
#include "cmdline/ClParser.h"
#include "cmdline/ClTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A ClLine over the program name and the given arguments.
std::unique_ptr<ClLine> MakeLine(std::vector<const char*> args, ClCommandFileArg* arg) {
    args.insert(args.begin(), "yemmaxq");
    return std::make_unique<ClLine>(static_cast<int>(args.size()), args.data(), arg);
}

// The words read from one command file with the given text.
std::string WordsOf(const std::string& text) {
    MemoryCommandFileArg arg;
    arg.files["c.xcl"] = text;
    auto line = MakeLine({"-f", "c.xcl"}, &arg);
    std::list<ClToken> tokens = line->Tokens();
    tokens.erase(tokens.begin(), std::next(tokens.begin(), 2));
    return Texts(tokens);
}

TEST(ClLineTokenizer, WordsCommentsAndQuotes) {
    struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"", ""},
        {"a b\tc\nd", "a|b|c|d"},
        {"  a  \n\n  b  ", "a|b"},
        {"a // b c\nd", "a|d"},
        {"a//b\nc", "a|c"},
        {"a /* x\n y */ b", "a|b"},
        {"a/*x*/b", "a|b"},
        {"/a/b *c", "/a/b|*c"},
        {"\"a b\" c", "a b|c"},
        {"\"a b\"c", "a b|c"},
        {"x\"a b\"", "xa b"},
        {"\"a\"\"b\"", "a\"b"},
        {"\"a\\\"b\"", "a\"b"},
        {"\"a\\b\"", "a\\b"},
        {"\"/* // \"", "/* // "},
        {"\"line1\nline2\"", "line1\nline2"},
        // An empty quoted word is a word, and reading goes on after it.
        {"\"\" x", "|x"},
        {"a \"\"\nb", "a||b"},
        {"a\r\nb\r\n", "a|b"},
        {"a\rb", "a\rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WordsOf(c.text), c.words);
    }
}

TEST(ClLineTokenizer, WordsCarryFileLineAndColumns) {
    MemoryCommandFileArg arg;
    arg.files["c.xcl"] = "--a\n  --b \"x\n y\"\n\n/* c\n */ z\"\"";
    auto line = MakeLine({"-f", "c.xcl", "foo.c"}, &arg);
    std::vector<std::string> places;
    for (const ClToken& t : line->Tokens())
        places.push_back(t.text + "@" + Where(t.range));
    EXPECT_EQ(places,
              (std::vector<std::string>{"-f@-", "c.xcl@-", "--a@c.xcl:1:1-1:3", "--b@c.xcl:2:3-2:5",
                                        "x\n y@c.xcl:2:7-3:3", "z@c.xcl:6:5-6:7", "foo.c@-"}));
}

TEST(ClLineTokenizer, UnterminatedQuoteAndComment) {
    MemoryCommandFileArg arg;
    arg.files["q.xcl"] = "a\n  b\"cd\n e";
    arg.files["s.xcl"] = "a\n /* b\n c";
    try {
        MakeLine({"-f", "q.xcl"}, &arg);
        ADD_FAILURE() << "no exception";
    } catch (const ClLine::UnmatchedQuoteError& e) {
        EXPECT_EQ(Where(e.range), "q.xcl:2:3-3:2");
    }
    try {
        MakeLine({"-fs"}, &arg);
        ADD_FAILURE() << "no exception";
    } catch (const ClLine::UnmatchedSlashStarError& e) {
        EXPECT_EQ(Where(e.range), "s.xcl:2:2-3:2");
    }
}

TEST(ClLineCommandFiles, ExpandedInPlace) {
    MemoryCommandFileArg arg;
    arg.files["opts.xcl"] = "--core=maxq20";
    auto line = MakeLine({"-f", "opts.xcl", "foo.c"}, &arg);
    EXPECT_EQ(Texts(line->Tokens()), "-f|opts.xcl|--core=maxq20|foo.c");

    // Attached name, default extension, a file at the end without its name.
    auto attached = MakeLine({"-fopts", "x", "-f"}, &arg);
    EXPECT_EQ(Texts(attached->Tokens()), "-fopts|--core=maxq20|x|-f");
    EXPECT_EQ(arg.opened.back(), "opts.xcl");

    // Without the command-file option nothing is read.
    auto plain = MakeLine({"-f", "opts.xcl"}, nullptr);
    EXPECT_EQ(Texts(plain->Tokens()), "-f|opts.xcl");
}

TEST(ClLineCommandFiles, NestedFilesKeepTheirPlaces) {
    MemoryCommandFileArg arg;
    arg.files["a.xcl"] = "x -f b y\nz -fc";
    arg.files["b.xcl"] = "b1\n\nb2";
    arg.files["c.xcl"] = "c1";
    arg.files["d.xcl"] = "d1\nd2";
    auto line = MakeLine({"first", "-f", "a", "mid", "-f", "d", "last"}, &arg);
    std::vector<std::string> places;
    for (const ClToken& t : line->Tokens())
        places.push_back(t.text + "@" + Where(t.range));
    EXPECT_EQ(places,
              (std::vector<std::string>{"first@-", "-f@-", "a@-", "x@a.xcl:1:1-1:1",
                                        "-f@a.xcl:1:3-1:4", "b@a.xcl:1:6-1:6", "b1@b.xcl:1:1-1:2",
                                        "b2@b.xcl:3:1-3:2", "y@a.xcl:1:8-1:8", "z@a.xcl:2:1-2:1",
                                        "-fc@a.xcl:2:3-2:5", "c1@c.xcl:1:1-1:2", "mid@-", "-f@-",
                                        "d@-", "d1@d.xcl:1:1-1:2", "d2@d.xcl:2:1-2:2", "last@-"}));
    const ClToken& b1 = *std::next(line->Tokens().begin(), 6);
    EXPECT_EQ(b1.range.Start().IncludeLevel(), 2);
}

TEST(ClLineCommandFiles, RecursionIsRefusedRepetitionIsNot) {
    MemoryCommandFileArg arg;
    arg.files["self.xcl"] = "s\n -f self.xcl";
    arg.files["a.xcl"] = "-f b.xcl";
    arg.files["b.xcl"] = "-f a.xcl";
    arg.files["twice.xcl"] = "-f c.xcl -f c.xcl";
    arg.files["c.xcl"] = "c";
    // Named as "spelled", it is the file spelled.xcl naming itself as "spelled.xcl".
    arg.files["spelled.xcl"] = "-fspelled.xcl";

    struct {
        const char* name;
        const char* option;
        const char* parameter;
    } cases[] = {
        {"self.xcl", "-f@self.xcl:2:2-2:3", "self.xcl@self.xcl:2:5-2:12"},
        {"a.xcl", "-f@b.xcl:1:1-1:2", "a.xcl@b.xcl:1:4-1:8"},
        {"spelled", "-fspelled.xcl@spelled.xcl:1:1-1:13", "spelled.xcl@spelled.xcl:1:3-1:13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MakeLine({"-f", c.name}, &arg);
            ADD_FAILURE() << "no exception";
        } catch (const ClLine::CommandFileRecursionError& e) {
            // The error outlives the line; its places must still be readable.
            EXPECT_EQ(e.option.text + "@" + Where(e.option.range), c.option);
            EXPECT_EQ(e.parameter.text + "@" + Where(e.parameter.range), c.parameter);
        }
    }

    auto line = MakeLine({"-f", "c", "-f", "c.xcl", "-f", "twice"}, &arg);
    EXPECT_EQ(Texts(line->Tokens()), "-f|c|c|-f|c.xcl|c|-f|twice|-f|c.xcl|c|-f|c.xcl|c");
}

TEST(ClLineCommandFiles, OpenFailurePassesThrough) {
    MemoryCommandFileArg arg;
    EXPECT_THROW(MakeLine({"-f", "missing"}, &arg), MemoryCommandFileArg::NoSuchFile);
}

class ClLineEnvironment : public ::testing::Test {
protected:
    static constexpr const char* kVariable = "YEM_UNIT_CL_OPTIONS";
    void TearDown() override { unsetenv(kVariable); }
};

TEST_F(ClLineEnvironment, WordsComeAfterEverythingElse) {
    MemoryCommandFileArg arg;
    arg.files["a.xcl"] = "a1\na2";
    arg.files["e.xcl"] = "e1";
    setenv(kVariable, "--v1 \"v 2\"\n -f e.xcl v3", 1);
    auto line = MakeLine({"-f", "a.xcl", "foo.c"}, &arg);
    line->AddEnvironmentOptions(kVariable);
    std::vector<std::string> places;
    for (const ClToken& t : line->Tokens())
        places.push_back(t.text + "@" + Where(t.range));
    EXPECT_EQ(places, (std::vector<std::string>{
                          "-f@-", "a.xcl@-", "a1@a.xcl:1:1-1:2", "a2@a.xcl:2:1-2:2", "foo.c@-",
                          std::string("--v1@") + kVariable + ":1:1-1:4",
                          std::string("v 2@") + kVariable + ":1:6-1:10",
                          std::string("-f@") + kVariable + ":2:2-2:3",
                          std::string("e.xcl@") + kVariable + ":2:5-2:9", "e1@e.xcl:1:1-1:2",
                          std::string("v3@") + kVariable + ":2:11-2:12"}));
}

TEST_F(ClLineEnvironment, UnsetOrEmptyAddsNothing) {
    auto line = MakeLine({"foo.c"}, nullptr);
    unsetenv(kVariable);
    line->AddEnvironmentOptions(kVariable);
    setenv(kVariable, "", 1);
    line->AddEnvironmentOptions(kVariable);
    EXPECT_EQ(Texts(line->Tokens()), "foo.c");
}

TEST_F(ClLineEnvironment, OnlyTheVariable) {
    setenv(kVariable, "-x", 1);
    auto line = MakeLine({}, nullptr);
    EXPECT_TRUE(line->IsEmpty());
    line->AddEnvironmentOptions(kVariable);
    ASSERT_FALSE(line->IsEmpty());
    EXPECT_EQ(Where(line->Tokens().front().range), std::string(kVariable) + ":1:1-1:2");
}

class ClLineClassify : public ::testing::Test {
protected:
    ClLineClassify() : flag("flag", 'g', ""), opt("opt", 0, true, "v", ""), group() {
        group.AddArg(&flag, true);
        group.AddArg(&opt, true);
    }
    ClFlagArg flag;
    ClStringArg opt;
    ClAny group;
};

TEST_F(ClLineClassify, PlainWordsAndValues) {
    auto line = MakeLine({"foo.c", "-", "--opt", "---value", "-g", "--opt", "-", "bar.c"}, nullptr);
    std::list<ClToken> plain;
    line->Classify(plain, group, false);
    EXPECT_EQ(Texts(plain), "foo.c|-|bar.c");
    group.Check();
    EXPECT_EQ(opt.Value(), "-");
    EXPECT_TRUE(flag.Value());
}

TEST_F(ClLineClassify, ValueBeginningWithMinus) {
    auto line = MakeLine({"--opt", "--value"}, nullptr);
    std::list<ClToken> plain;
    try {
        line->Classify(plain, group, false);
        ADD_FAILURE() << "no exception";
    } catch (const ClLine::ParaBeginsWithMinusError& e) {
        EXPECT_EQ(e.option.text, "--opt");
        EXPECT_EQ(e.parameter.text, "--value");
    }
}

TEST_F(ClLineClassify, UnknownOptionsAreListedTogether) {
    auto line = MakeLine({"-x", "foo.c", "--yy", "-g"}, nullptr);
    std::list<ClToken> plain;
    try {
        line->Classify(plain, group, false);
        ADD_FAILURE() << "no exception";
    } catch (const ClLine::UnmatchedError& e) {
        EXPECT_EQ(Texts(e.tokens), "-x|--yy");
    }
    // Every word was offered before the error.
    EXPECT_EQ(Texts(plain), "foo.c");

    ClFlagArg other("other", 0, "");
    ClAny otherGroup;
    otherGroup.AddArg(&other, false);
    std::list<ClToken> all;
    MakeLine({"-x", "foo.c"}, nullptr)->Classify(all, otherGroup, true);
    EXPECT_EQ(Texts(all), "-x|foo.c");
}

} // namespace
