// Macro definition and expansion: the examples of the C standard, "#" and
// "##", the recursion rule, argument counts, redefinitions, the special
// macros, the predefined macros and the -D and -U options.

#include "frontend/preprocess_support.h"

#include <string>

namespace {

// Fixture that adds command-line macro options to the preprocessor runs. Many tests put several
// units into one body; the pairs of TearDown() and SetUp() between them start the next unit from a
// fresh state, so that macros, modes and messages of one case do not reach the next.
class MacroTest : public PreprocessTest {
protected:
    // -D texts and -U names for the next unit.
    void Options(std::vector<std::string> definitions, std::vector<std::string> undefinitions) {
        // The strings are stored in the fixture before their addresses are taken. A short
        // std::string may keep its characters inside the object, so pointers taken from the
        // parameters could dangle after the move.
        definition_texts = std::move(definitions);
        undefinition_names = std::move(undefinitions);
        // The pointer lists are emptied because a test may call this once per case; otherwise the
        // pointers of replaced strings would stay in front of the new ones.
        definition_pointers.clear();
        for (const std::string& d : definition_texts)
            definition_pointers.push_back(d.c_str());
        undefinition_pointers.clear();
        for (const std::string& u : undefinition_names)
            undefinition_pointers.push_back(u.c_str());
        // The globals borrow the arrays of the fixture. They hold until the next call of Options()
        // or the end of the fixture, so the unit that uses them has to run before either.
        command_line_macro_definitions = definition_pointers.data();
        command_line_macro_definition_count = int(definition_pointers.size());
        command_line_macro_undefinitions = undefinition_pointers.data();
        command_line_macro_undefinition_count = int(undefinition_pointers.size());
    }
    std::vector<std::string> definition_texts;
    std::vector<std::string> undefinition_names;
    std::vector<const char*> definition_pointers;
    std::vector<const char*> undefinition_pointers;
};

// The examples of the C standard, with their exact results.
TEST_F(MacroTest, StandardExamples) {
    // In f(y+1) the inner f is not expanded again, and x has its latest value, which gives f(2 *
    // (y+1)). In g(x+(3,4)-w) the parentheses protect one comma, and the comma of w appears only
    // after the arguments were split, so f still gets one argument. The m that ends a line finds
    // its "(" on the next line, where its expansion is then written.
    EXPECT_EQ(Output("#define x 3\n"
                     "#define f(a) f(x * (a))\n"
                     "#undef x\n"
                     "#define x 2\n"
                     "#define g f\n"
                     "#define z z[0]\n"
                     "#define h g(~\n"
                     "#define m(a) a(w)\n"
                     "#define w 0,1\n"
                     "#define t(a) a\n"
                     "#define p() int\n"
                     "#define q(x) x\n"
                     "#define r(x,y) x ## y\n"
                     "#define str(x) # x\n"
                     "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
                     "g(x+(3,4)-w) | h 5) & m\n"
                     "(f)^m(m);\n"
                     "p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };\n"
                     "char c[2][6] = { str(hello), str() };\n"),
              "f(2 * (y+1)) + f(2 * (f(2 * (z[0])))) % f(2 * (0)) + t(1);\n"
              "f(2 * (2+(3,4)-0,1)) | f(2 * (~ 5)) & \n"
              "f(2 * (0,1))^m(0,1);\n"
              "int i[] = { 1, 23, 4, 5,  };\n"
              "char c[2][6] = { \"hello\", \"\" };\n");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();

    // glue(HIGH, LOW) pastes its raw arguments into HIGHLOW, which gives "hello". xglue expands
    // LOW first to LOW ", world", so the paste inside glue gives HIGHLOW ", world" and the second
    // string stays. The fputs line breaks after its "(" because the expansion is written where the
    // invocation of str ends.
    EXPECT_EQ(Output("#define str(s) # s\n"
                     "#define xstr(s) str(s)\n"
                     "#define debug(s, t) printf(\"x\" # s \"= %d, x\" # t \"= %s\", \\\n"
                     " x ## s, x ## t)\n"
                     "#define glue(a, b) a ## b\n"
                     "#define xglue(a, b) glue(a, b)\n"
                     "#define HIGHLOW \"hello\"\n"
                     "#define LOW LOW \", world\"\n"
                     "debug(1, 2);\n"
                     "fputs(str(strncmp(\"abc\\0d\", \"abc\", '\\4') // this goes away\n"
                     " == 0) str(: @\\n), s);\n"
                     "glue(HIGH, LOW);\n"
                     "xglue(HIGH, LOW)\n"),
              "printf(\"x\" \"1\" \"= %d, x\" \"2\" \"= %s\", x1, x2);\n"
              "fputs(\n"
              "\"strncmp(\\\"abc\\\\0d\\\", \\\"abc\\\", '\\\\4') == 0\" \": @\\n\", s);\n"
              "\"hello\";\n"
              "\"hello\" \", world\"\n");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();

    // The variadic macros below need the extensions. An empty argument beside "##" leaves the
    // other side unchanged: t(6,,7) gives 67, t(10,,) gives 10 and t(,,) gives nothing.
    Extensions(true, false);
    EXPECT_EQ(Output("#define t(x,y,z) x ## y ## z\n"
                     "int j[] = { t(1,2,3), t(,4,5), t(6,,7), t(8,9,),\n"
                     "t(10,,), t(,11,), t(,,12), t(,,) };\n"
                     "#define debug(...) fprintf(stderr, __VA_ARGS__)\n"
                     "#define showlist(...) puts(#__VA_ARGS__)\n"
                     "#define report(test, ...) ((test)?puts(#test): printf(__VA_ARGS__))\n"
                     "debug(\"Flag\");\n"
                     "debug(\"X = %d\\n\", x);\n"
                     "showlist(The first, second, and third items.);\n"
                     "report(x>y, \"x is %d but y is %d\", x, y);\n"),
              "int j[] = { 123, 45, 67, 89,\n"
              "10, 11, 12,  };\n"
              "fprintf(stderr, \"Flag\");\n"
              "fprintf(stderr, \"X = %d\\n\", x);\n"
              "puts(\"The first, second, and third items.\");\n"
              "((x>y)?puts(\"x>y\"): printf(\"x is %d but y is %d\", x, y));\n");
    EXPECT_EQ(Tags(), "");
}

TEST_F(MacroTest, AMacroIsNotExpandedInsideItsOwnExpansion) {
    // In the third case f(1) gives g, and g gives f while f is still being expanded, so this f
    // stays a plain name even though (2) follows it. In the fourth, f(2) gives 2*g; the g takes
    // its (9) from behind the expansion, so the f it produces may expand once more, to 9*g. The
    // last g has no "(" after it and stays.
    struct Case {
        const char* text;
        const char* output;
    } cases[] = {
        {"#define f(x) f(x+1)\nf(2)", "f(2+1)"},
        // The inner f stays unexpandable as an argument of another macro.
        {"#define f(x) f(x+1)\n#define id(x) x\nid(f(2))", "f(2+1)"},
        {"#define g f\n#define f(x) g\nf(1)(2)", "f(2)"},
        // Unspecified by the language; the expansion chain decides.
        {"#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)", "2*9*g"},
        {"#define x x y\nx", "x y"},
        // An argument is expanded before f's own expansion begins.
        {"#define f(x) x\nf(f(1))", "1"},
        {"#define a b\n#define b a\na b", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Flat() puts the output on one line, with "|" between the lines that had text, which
        // keeps the expected results short.
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(MacroTest, StringizingAndPasting) {
    // For "#" the blanks around the argument are dropped, runs inside become one blank, and quotes
    // and backslashes of literals are escaped. For "##" only the tokens next to the operator are
    // joined: cat(a b, c d) gives a, bc, d. An empty cat(,) leaves only the blanks around it.
    struct Case {
        const char* text;
        const char* output;
    } cases[] = {
        // Single blanks only where the argument had white space.
        {"#define s(x) #x\ns( a  +  b ) s(a+b) s()", "\"a + b\" \"a+b\" \"\""},
        {"#define s(x) #x\ns(\"x\\n\") s('\"') s(L\"a\\\\\")",
         "\"\\\"x\\\\n\\\"\" \"'\\\"'\" \"L\\\"a\\\\\\\\\\\"\""},
        {"#define cat(a,b) a##b\ncat(x, 1) cat(+, +) cat(,) cat(a b, c d)", "x1 ++  a bc d"},
        // A pasted identifier that was marked unexpandable loses the mark.
        {"#define cat(a,b) a##b\n#define f(x) cat(f, x)\n#define f1 ok\nf(1)", "ok"},
        // "##" of literal tokens, and in an object-like macro.
        {"#define m a ## b\n#define ab done\nm", "done"},
        // Neighbouring tokens never glue into one.
        {"#define A +\na+A+b", "a+ + +b"},
        {"#define E(x) x-\nE(-)1", "- -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(MacroTest, VariadicMacros) {
    Extensions(false, true);
    // In GNU mode the comma before ## vanishes when the variable arguments are absent, as in e(x),
    // and also when they are present but empty, as in e(x,). The named form "args..." follows the
    // same rule.
    EXPECT_EQ(Flat("#define e(fmt, ...) p(fmt, ##__VA_ARGS__)\ne(x) e(x,1) e(x,)\n"
                   "#define g(fmt, args...) q(fmt, ## args)\ng(1) g(1,2,3)\n"),
              "p(x) p(x,1) p(x)|q(1) q(1,2,3)");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // The extensions without the GNU mode: accepted, but the comma stays.
    Extensions(true, false);
    EXPECT_EQ(Flat("#define e(fmt, ...) p(fmt, ##__VA_ARGS__)\ne(x) e(x,1)\n"), "p(x,) p(x,1)");
    // Diagnostics() adds a severity letter to each tag. The single message belongs to e(x), which
    // leaves out the variable argument; e(x,1) has enough arguments.
    EXPECT_EQ(Diagnostics(), "Pz054d");
    TearDown();
    SetUp();
    // Without extensions "..." is no parameter.
    Flat("#define e(...) x\n");
    EXPECT_EQ(Tags(), "Pz040");
}

TEST_F(MacroTest, InvocationsAcrossLines) {
    // "(" on the next line still makes an invocation.
    EXPECT_EQ(Tokens("#define f(x) [x]\nf\n(1) f\n+ 2\n"), "[ 1 ] f + 2");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // While looking for a "(" the preprocessor runs into a directive. The f stays a name, and the
    // directive must still take effect: Y expands to 1 on the last line.
    EXPECT_EQ(Tokens("#define f(x) x\nf\n#define Y 1\nY\n"), "f 1");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // A directive inside the arguments is no directive: its "#" reaches the
    // parser as an error token.
    EXPECT_EQ(Tokens("#define f(x) [x]\nf(1\n#define Y\n)\n"), "[ 1 # define Y ]");
    EXPECT_EQ(Diagnostics(), "Pz010e");
}

TEST_F(MacroTest, SpecialMacros) {
    std::string out = Flat("#define f(a,b) __LINE__ a b\nf(x,\n__LINE__\n)\n"
                           "#line 10 \"a\\\\b.c\"\n__LINE__ __FILE__ __BASE_FILE__\n");
    EXPECT_EQ(out, "2 x 3|10 \"a\\\\b.c\" \"" + std::string(primary_source_file_name) + "\"");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // The rows with a broken condition expect no output, so a group whose #if has an error is
    // skipped. The row with date and time compares fixed texts and therefore depends on the
    // fixture supplying a fixed clock.
    struct Case {
        const char* text;
        const char* output;
        const char* diagnostics;
    } cases[] = {
        {"#define X\n#if defined X\na\n#endif\n#if defined(X)\nb\n#endif\n#if "
         "defined(Y)\nc\n#endif",
         "a|b", ""},
        {"#if defined\na\n#endif", "", "Pz040e"},
        {"#if defined(X\na\n#endif", "", "Pz018e"},
        // Not a macro: 0 in #if; "defined" outside #if is an identifier.
        {"#if UNKNOWN\na\n#endif\ndefined", "defined", ""},
        {"__VYR_EXTENSIONS__", "0", ""},
        {"__STDC__ __STDC_VERSION__ __DATE__ __TIME__", "1 199409L \"Dec  5 2026\" \"19:12:00\"",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(MacroTest, DefinitionAndInvocationErrors) {
    // The output column shows the recovery after each error. A definition with a bad parameter
    // list is dropped, so f stays a name. A repeated parameter counts once, so f(1,2) then has an
    // argument too many. A stray "##" or "#" is left out and the rest of the body kept, and
    // surplus arguments are ignored. An invocation that meets the end of the file produces
    // nothing.
    struct Case {
        // In the row of redefinitions the two warnings belong to A, whose inner blanks differ, and
        // to C, whose parameter has another name. B differs only in outer blanks and is silent.
        // The output "a + b" shows that the later definition wins.
        const char* text;
        const char* output;
        const char* diagnostics;
    } cases[] = {
        {"#define\na", "a", "Pz040e"},
        {"#define __DATE__ 1\n#undef __TIME__\n__TIME__", "\"19:12:00\"", "Pz046d Pz045d"},
        {"#define f(a,a) a\nf(1,2)", "1", "Pz049e Pz055e"},
        {"#define f(a b) a\nf", "f", "Pz018e"},
        {"#define f(1) a\nf", "f", "Pz040e"},
        {"#define f(a\nf", "f", "Pz018e"},
        {"#define m ## a\n#define n a ##\nm n", "a a", "Pz050e Pz051e"},
        {"#define s(a) #b\ns(1)", "b", "Pz052e"},
        {"#define o #a\no", "#a", ""},
        {"#define f(a,b) a\nf(1) f(1,2,3)", "1 1", "Pz054d Pz055e"},
        {"#define f(a) a\nf(1", "", "Pz018e Pz274e"},
        // Incompatible redefinitions: inner white space counts, the outer
        // does not.
        {"#define A a+b\n#define A a + b\n#define B  x \n#define B x\n#define C(x) x\n"
         "#define C(y) y\nA",
         "a + b", "Pz047w Pz047w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(MacroTest, DeepAndLongExpansions) {
    // Nested arguments deep enough to need several stacks.
    const int depth = 650;
    std::string text = "#define f(x) (x)\n";
    for (int k = 0; k < depth; ++k)
        text += "f(";
    text += "1";
    for (int k = 0; k < depth; ++k)
        text += ")";
    text += "\n";
    EXPECT_EQ(Flat(text), std::string(depth, '(') + "1" + std::string(depth, ')'));
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // An expansion that doubles 14 times.
    text = "#define a0 x\n";
    // Each name stands for two copies of the one before it: a1 is "x x", a2 has four, and a14 has
    // 2 to the power 14, that is 16384.
    for (int k = 1; k <= 14; ++k)
        text += "#define a" + std::to_string(k) + " a" + std::to_string(k - 1) + " a" +
                std::to_string(k - 1) + "\n";
    text += "a14\n";
    std::string expected;
    // The first x has no blank before it; the others are separated by exactly one.
    for (int k = 0; k < (1 << 14); ++k)
        expected += k ? " x" : "x";
    EXPECT_EQ(Flat(text), expected);
}

// Malformed input of every kind gets diagnostics, never an internal error,
// in preprocess-only runs (plain, and with line directives and comments
// kept) and when tokens go to the parser.
TEST_F(MacroTest, MalformedInputNeverBreaksThePreprocessor) {
    // No results are listed because only the absence of internal errors counts here. Question
    // marks are written with a backslash where two of them would start a trigraph, so that the
    // compiler of this test does not replace it and the preprocessor under test gets to see it.
    const char* texts[] = {
        "#define f(x) x\n#if f(\n#endif\n",
        "#define f(x) x\nf(f(f(\n",
        "#define f(x) #\nf(1)\n",
        "#define f(x) x\n#define g f(\ng 1)\n",
        "#define LP (\n#define f(x) x\nf LP 1)\n",
        "#define f(x) f(x)\nf(f(f(1)))\n",
        "#define a(x) b(x\n#define b(x) x)\na(1)\n",
        "#define cat(a,b) a##b\ncat(+,/) cat(/,*) x */ cat(\",\")\n",
        "__VA_ARGS__\n#define v(x) __VA_ARGS__\n",
        "#define f(x) x\nf(\n#include \"x.h\"\n)\n",
        "#if 1 +\n#endif\n#if (\n#endif\n#if\n#endif\n#elif\n",
        "#define E(x) _Pragma(x)\nE(\"once\") E(1) _Pragma( _Pragma(\"x\")\n",
        "#define D defined(X)\n#if D\n#endif\n#if defined(\n#endif\n",
        "#define f(x,y) x y\nf(\n,\n\n,\n)\n",
        "#def\\\nine X 1\nX\n",
        "#define f(x) x\nf /* c\n */ (1) f // c\n(2)\n",
        "#define f() 1\nf( ) f(x) f(,)\n",
        "#define s(x) #x\ns(\"\\\") s(') s(\"a\" 'b')\n",
        "#line 1 \"\\x\"\n__FILE__\n#line 2 \"a\" 3 4\n# 5 \"b\" 1 3\n",
        "#define x(a) a\n#define y x(\n#define z )\ny 1 z\n",
        "#undef\n#undef 1\n#undef __LINE__\n#define defined\n#define _Pragma 1\n",
        "#define f(...) __VA_ARGS__\nf(1,2)\n",
        "#pragma location\n#pragma optimize\n#pragma include_alias(\n_Pragma\n_Pragma(\n",
        "#if 0\n#else junk\n#elif 1\n#endif junk\n#endif\n",
        "a ?\?= ?\?/\nb\n#define T ?\?=\nT\n",
        "#define f(x) x\n#define g(x) f(x\ng(1))\n",
        "\"unterminated\n'x\n#define q \"\nq\n",
        "#include <>\n",
        "#define f(x) x\nf(a\n#\n)\nf\n\n\n\n\n\n\n\n(1)\n",
        "#define f(x) x\n#define g(y) f(y)\ng(f\n)(1)\n",
        "#define F(x) [x]\n#define G F\nG\n/* c */\n(\n2\n)\n",
        "#define A B\n#define B(x) x A\nA(1)(2)(3)\n",
        "#define f(x) x x\nf(f(f(f(f(f(f(f(f(f(1))))))))))\n",
        "#define str(x) #x\n#define xstr(x) str(x)\nxstr(__LINE__ __FILE__ _Pragma(\"once\"))\n",
    };
    for (int variant = 0; variant < 2; ++variant)
        for (const char* t : texts) {
            SCOPED_TRACE(t);
            // Both switches change together: round 0 runs plain, round 1 with line directives and
            // kept comments. They are set inside the inner loop, as a new SetUp() stands between
            // two texts.
            pp_line_directives = variant;
            keep_comments = variant;
            std::string out = Output(t);
            for (const SeenMessage& m : messages.seen)
                EXPECT_NE(m.kind, MsMessageKind::InternalError) << m.text;
            TearDown();
            SetUp();
            // The same text goes through again as tokens, from a fresh state, so that the messages
            // looked at below come from this run alone.
            Tokens(t);
            for (const SeenMessage& m : messages.seen)
                EXPECT_NE(m.kind, MsMessageKind::InternalError) << m.text;
            TearDown();
            SetUp();
        }
}

TEST_F(MacroTest, IlEntriesRecordTheDefinitions) {
    Flat("#define f(a, b) a ## b #a x\n#define o 1\n#undef o\n");
    std::vector<std::string> texts;
    // The list also holds the macros that the preprocessor defines itself; the flag filters them
    // out and leaves the three directives of the unit.
    for (a_macro_entry* e = macro_entry_list; e; e = e->next) {
        if (!(e->flags1 & mef_predefined))
            texts.push_back(e->text);
    }
    // The size has to be right before the elements are read. The entries keep source order, #undef
    // has an entry of its own, and the text is normalized: "f(a, b) a ## b" is recorded as "f(a,b)
    // a##b".
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "#define f(a,b) a##b #a x");
    EXPECT_EQ(texts[1], "#define o 1");
    EXPECT_EQ(texts[2], "#undef o");
}

// ---------------------------------------------------------------------------
// Predefined macros and the options

TEST_F(MacroTest, PredefinedMacrosOfTheLanguage) {
    // A name that comes back unchanged is not defined: C has no __cplusplus, and C++ below has no
    // __STDC_VERSION__.
    EXPECT_EQ(Flat("__STDC__ __STDC_VERSION__ __cplusplus __QOR__\n"), "1 199409L __cplusplus 1");
    TearDown();
    SetUp();
    // The language is chosen before the run, because the predefined macros are entered when the
    // unit starts.
    CPlusPlus();
    EXPECT_EQ(Flat("__STDC__ __STDC_VERSION__ __cplusplus c_plusplus __BOOL __WCHAR_T\n"),
              "1 __STDC_VERSION__ 199711L 1 1 1");
    TearDown();
    SetUp();
    CPlusPlus();
    gnu_mode = TRUE;
    gnu_cplusplus_mode = TRUE;
    EXPECT_EQ(Flat("__cplusplus __GNUC__ __GNUG__ __VERSION__\n"), "1 3 3 \"Qor gcc 3.0 mode\"");
}

TEST_F(MacroTest, PredefinedMacrosAreProtectedByMode) {
    // __STDC__ may be undefined unless the mode is strict, whereas __DATE__ and the word "defined"
    // are refused even without it.
    struct Case {
        bool cplusplus;
        bool strict;
        const char* text;
        const char* diagnostics;
    } cases[] = {
        {false, false, "#undef __STDC__", ""},      {true, false, "#undef __STDC__", ""},
        {false, true, "#undef __STDC__", "Pz045d"}, {false, false, "#undef __DATE__", "Pz045d"},
        {false, false, "#undef defined", "Pz045d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.cplusplus)
            CPlusPlus();
        strict_mode = c.strict;
        Flat(Lines(c.text));
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(MacroTest, CommandLineDefinitionsAndUndefinitions) {
    Extensions(false, true);
    // A name alone gets the value 1, "EMPTY=" an empty body, and "F(x)=x*2" makes a function-like
    // macro, so F(3) gives 3*2. U is defined and then removed, and removing the unknown NOTHING is
    // silent.
    Options({"DEBUG", "EMPTY=", "F(x)=x*2", "X=5", "__GNUC__=4", "U=1"}, {"U", "NOTHING"});
    EXPECT_EQ(Flat("[DEBUG] [EMPTY] F(3) X __GNUC__ U\n"), "[1] [] 3*2 5 4 U");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // Undefinitions come after all definitions.
    Options({"DEBUG"}, {"DEBUG"});
    EXPECT_EQ(Flat("DEBUG\n"), "DEBUG");
    TearDown();
    SetUp();
    // Bad options are command-line errors, which stop the compilation.
    struct Case {
        std::vector<std::string> definitions;
        std::vector<std::string> undefinitions;
        const char* diagnostics;
    } cases[] = {
        {{"A\nB"}, {}, "Pz561f"}, {{"F(x)x"}, {}, "Pz992f"}, {{}, {"__FILE__"}, "Pz562f"},
        {{}, {"1X"}, "Pz562f"},   {{}, {"a-b"}, "Pz562f"},   {{}, {""}, "Pz562f"},
    };
    for (const Case& c : cases) {
        Options(c.definitions, c.undefinitions);
        // Predefine() is what reads the options, so they are set just before it. Ends() reports
        // that the call did not return normally because the compilation was stopped.
        EXPECT_TRUE(Ends([this] { Predefine(); }));
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
    // A protected macro defined differently: an error.
    Options({"__DATE__=1"}, {});
    // The message is an error but not a fatal one: the run goes on, and the new value 1 is in
    // force.
    EXPECT_EQ(Flat("__DATE__\n"), "1");
    EXPECT_EQ(Diagnostics(), "Pz047e");
}

TEST_F(MacroTest, PredefiningTwiceWithAnotherValueIsFatal) {
    // The first run enters __QOR__ with the value 1. Entering it again with 1 is silent and still
    // returns an entry, while the value 2 stops the compilation.
    Predefine();
    EXPECT_NE(enter_predefined_macro("1", "__QOR__", TRUE), nullptr) << "the same value";
    EXPECT_EQ(Tags(), "");
    EXPECT_TRUE(Ends([] { enter_predefined_macro("2", "__QOR__", TRUE); }));
    EXPECT_EQ(Diagnostics(), "Pz1338f");
}

} // namespace
