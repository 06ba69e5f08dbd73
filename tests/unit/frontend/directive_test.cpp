// Preprocessing directives: conditional inclusion and its errors, skipped
// groups, include guards and once-only headers, #include forms, #line and
// line markers, #error and #warning.

#include "frontend/preprocess_support.h"
#include "parser/PaMisra.h"

#include <string>

namespace {

class DirectiveTest : public PreprocessTest {
protected:
    void TearDown() override {
        misra_enabled_rules = ClMisrac::RuleSet();
        PreprocessTest::TearDown();
    }

    // The line and column of each message, in order ("3:2").
    std::string Where() const {
        std::string out;
        for (const SeenMessage& m : messages.seen)
            out +=
                (out.empty() ? "" : " ") + std::to_string(m.seq) + ":" + std::to_string(m.column);
        return out;
    }

    // How often h.h is entered while the text is preprocessed: its file
    // marks in the output.
    int Entries(const std::string& text) {
        pp_line_directives = TRUE;
        std::string out = Output(text);
        int n = 0;
        for (size_t at = out.find("#line 1 \"h.h\""); at != std::string::npos;
             at = out.find("#line 1 \"h.h\"", at + 1))
            ++n;
        return n;
    }
};

TEST_F(DirectiveTest, ConditionalGroups) {
    struct Case {
        const char* text;
        const char* output;
        const char* diagnostics;
    } cases[] = {
        {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a", ""},
        {"#if 0\na\n#elif 1\nb\n#else\nc\n#endif", "b", ""},
        {"#if 0\na\n#elif 0\nb\n#else\nc\n#endif", "c", ""},
        // Nested conditionals of a false group are skipped whole.
        {"#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif", "c", ""},
        {"#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif\n#ifdef Y\nc\n#endif", "a", ""},
        // An #elif after a taken group is never evaluated.
        {"#if 1\na\n#elif (1)/0\nb\n#endif", "a", ""},
        // A second #else: Pz038, and the lines after it are read.
        {"#if 1\na\n#else\nb\n#else\nc\n#endif", "a", "Pz038e"},
        {"#if 0\na\n#else\nb\n#else\nc\n#endif", "b|c", "Pz038e"},
        // An #elif after #else: Pz038, and only its line is skipped.
        {"#if 0\n#else\na\n#elif 1\nb\n#endif", "a|b", "Pz038e"},
        // Directives without their #if, and a conditional left open.
        {"#endif\n#else\n#elif 1\na", "a", "Pz036e Pz036e Pz036e"},
        {"#if 1\na", "a", "Pz037e"},
        // #ifdef without a name.
        {"#ifdef 12\na\n#endif\nb", "b", "Pz040w"},
        {"#ifdef +\na\n#endif\nb", "b", "Pz040e"},
        // Extra tokens: a warning after the directives that read their own
        // end, a discretionary error after an #if expression.
        {"#if 1 2\na\n#endif x", "a", "Pz014d Pz014w"},
        {"#ifdef X y\n#else z\n#endif", "", "Pz014w Pz014w"},
        // Unrecognized directives, also in a false group.
        {"#foo\n#if 0\n#bar\n#endif\na", "a", "Pz011d"},
        {"#\na", "a", ""},
        // Only a "#" that starts the line starts a directive.
        {"#define EMPTY\nEMPTY # define X 1\nX", " # define X 1|X", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(DirectiveTest, MessagesStandWhereTheDirectivesAre) {
    Flat("a\n#endif\n#if 1\nb\n");
    EXPECT_EQ(Tags(), "Pz036 Pz037");
    EXPECT_EQ(Where(), "2:2 3:2");
}

TEST_F(DirectiveTest, StrictMode) {
    strict_mode = TRUE;
    EXPECT_EQ(Flat("#warning w\n#if 0\n#bar\n#endif\n#include_next <x>\n"), "");
    EXPECT_EQ(Diagnostics(), "Pz011d Pz011w Pz518w Pz182f");
    TearDown();
    SetUp();
    EXPECT_EQ(Flat("#warning one  two\na\n"), "a");
    EXPECT_EQ(Diagnostics(), "Pz1105w");
    EXPECT_NE(messages.seen[0].text.find("#warning directive: one two"), std::string::npos);
}

TEST_F(DirectiveTest, ErrorDirectiveStopsTheCompilation) {
    Flat("a\n#error stop  here\nb\n");
    EXPECT_TRUE(ended);
    EXPECT_EQ(Diagnostics(), "Pz035f");
    EXPECT_NE(messages.seen[0].text.find("#error directive: stop here"), std::string::npos)
        << messages.seen[0].text;
}

TEST_F(DirectiveTest, DeepNestingAndLongSkippedGroups) {
    const int n = 30000;
    std::string text;
    for (int k = 0; k < n; ++k)
        text += "#if 1\n";
    text += "a\n";
    for (int k = 0; k < n; ++k)
        text += "#if 0\nx\n";
    for (int k = 0; k < 2 * n; ++k)
        text += "#endif\n";
    text += "b\n";
    EXPECT_EQ(Flat(text), "a|b");
    EXPECT_EQ(Tags(), "");
}

TEST_F(DirectiveTest, LineDirectives) {
    struct Case {
        const char* text;
        const char* output;
        const char* diagnostics;
    } cases[] = {
        {"#line 20\n__LINE__", "20", ""},
        {"#line 7 \"a\\\\b.c\"\n__LINE__ __FILE__", "7 \"a\\\\b.c\"", ""},
        {"# 33 \"x.c\" 3\n__LINE__ __FILE__", "33 \"x.c\"", ""},
        {"#define N 40\n#line N\n__LINE__", "40", ""},
        {"#line 4294967295\na", "a", ""},
        {"#line 0\n__LINE__", "2", "Pz034e"},
        {"#line 4294967296\n__LINE__", "2", "Pz034e"},
        {"#line x\na", "a", "Pz033e"},
        {"#line 5 L\"w.c\"\n__LINE__", "2", "Pz013e"},
        {"#line 5 \"f.c\" x\na", "a", "Pz014d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(DirectiveTest, LineMarkerMarksASystemHeader) {
    OpenSource("# 33 \"x.c\" 3\nint\n", "t.c");
    get_token();
    int32_t line = 0;
    a_boolean past_end = FALSE;
    a_source_file_entry* file =
        source_file_and_line_for_seq(curr_token_pos.seq, &line, &past_end, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->file_name, "x.c");
    EXPECT_EQ(line, 33);
    EXPECT_TRUE(file->flags & sff_system_header);
}

TEST_F(DirectiveTest, IncludeGuards) {
    struct Case {
        const char* header;
        int entries; // of h.h for two #include lines
    } cases[] = {
        {"#ifndef H\n#define H\nint h;\n#endif\n", 1},
        {"#ifdef H\n#else\n#endif\n", 2},
        {"#if 1\n#define H\nint h;\n#endif\n", 2}, // no guard of the watched forms
        {"#pragma once\nint h;\n", 1},
        {"#ifndef H\n#define H\nint h;\n#endif\nint i;\n", 2},
        {"#ifndef H\n#define H\nint h;\n#else\n#endif\n", 2},
        {"#include \"e.h\"\n#ifndef H\n#define H\nint h;\n#endif\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Write("h.h", c.header);
        Write("e.h", "");
        EXPECT_EQ(Entries("#include \"h.h\"\n#include \"h.h\"\n"), c.entries);
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
    // Skipped while the guard macro is defined, read again after #undef.
    Write("h.h", "#ifndef H\n#define H\nint h;\n#endif\n");
    EXPECT_EQ(Entries("#include \"h.h\"\n#include \"h.h\"\n#undef H\n#include \"h.h\"\n"), 2);
    TearDown();
    SetUp();
    // An #ifdef guard skips while the macro is undefined.
    Write("h.h", "#ifdef G\n#undef G\n#endif\n");
    EXPECT_EQ(Entries("#include \"h.h\"\n#include \"h.h\"\n#define G\n#include \"h.h\"\n"), 2);
}

TEST_F(DirectiveTest, GuardedHeaderLeavesNoSecondFileMark) {
    Write("h.h", "#ifndef H\n#define H\nint h;\n#endif\n");
    pp_line_directives = TRUE;
    std::string out = Output("#include \"h.h\"\n#include \"h.h\"\nx\n");
    EXPECT_EQ(out.find("#line 1 \"h.h\""), out.rfind("#line 1 \"h.h\"")) << out;
    EXPECT_NE(out.find("#line 1 \"h.h\""), std::string::npos) << out;
}

TEST_F(DirectiveTest, IncludeForms) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* diagnostics;
    } cases[] = {
        {"#include \"v2.h\"", "int v2 ;", ""},
        {"#define str(s) # s\n#define xstr(s) str(s)\n#define N(n) v ## n\n"
         "#include xstr(N(2).h)",
         "int v2 ;", ""},
        // A macro that gives the angle form, token by token.
        {"#define V <v2.h>\n#include V", "int v2 ;", ""},
        {"#include \"missing.h\"", "", "Pz005f"},
        {"#include", "", "Pz013f"},
        {"#define L <v2.h\n#include L", "", "Pz013f"},
        {"#include \"v2.h\" x\na", "int v2 ; a", "Pz014w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("v2.h", "int v2;\n");
        std::string tokens = Tokens(c.text);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(DirectiveTest, IncludeNamesAreTakenAsWritten) {
    // A backslash of an #include name is no escape.
    Write("a\\\\b.h", "int ab;\n");
    EXPECT_EQ(Tokens("#include \"a\\\\b.h\""), "int ab ;");
    EXPECT_EQ(Tags(), "");
}

TEST_F(DirectiveTest, MisraRulesOfDirectives) {
    misra_enabled_rules.Add(124);
    misra_enabled_rules.Add(114);
    Write("stdio.h", "");
    Flat("#include \"stdio.h\"\n#define NDEBUG\n#include \"stdio.h\"\n#define NULL 0\n#undef "
         "errno\n");
    EXPECT_EQ(Diagnostics(), "Pm106d Pm098d Pm098d");
}

} // namespace
