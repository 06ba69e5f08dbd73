#include "console/MsConsoleConcrete.h"
#include "console/MsMessageFormatter.h"
#include "frontend/source_file_support.h"
#include "parser/PaMessageBridge.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor_specific/PaQor.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// The families must be known before anything starts the console.
struct FamilyRegistration {
    FamilyRegistration() { PaQor::RegisterMessages(); }
} family_registration;

// Messages as a user sees them: the console's plain formatter into a string.
MsMessageHandlerStdout plain_handler;
std::ostringstream plain_output;

class DiagnosticsTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        console.SetErrorLimit(0);
        console.SetRemarksOn(true);
        plain_handler.SetOutputStream(plain_output);
        console.SetMessageHandler(&plain_handler);
        console.Start();
        plain_output.str("");
        curr_diag_pos = a_source_position{0, 0};
        include_context_option = FALSE;
        discretionary_errors_flag = FALSE;
    }
    void TearDown() override {
        MsConsoleConcrete::TheConsole().SetRemarksOn(false);
        discretionary_errors_flag = FALSE;
        SourceFileTest::TearDown();
    }

    // The primary source file, open, from sequence number 1.
    static a_source_file_entry* EnterMain() {
        return EnterFile(nullptr, 1, "main.c", "/src/main.c");
    }

    // What the console wrote since the last call.
    static std::string Output() {
        std::string text = plain_output.str();
        plain_output.str("");
        return text;
    }

    // Runs f; returns the output and whether it ended the compilation.
    template <typename F> static std::string Run(F f, bool* ended = nullptr) {
        bool stopped = false;
        try {
            f();
        } catch (const MsConsoleException&) {
            stopped = true;
        }
        if (ended)
            *ended = stopped;
        return Output();
    }
};

// ---------------------------------------------------------------------------
// Numbers, severities and levels

TEST_F(DiagnosticsTest, NumbersMapToTags) {
    struct Case {
        uint32_t number;
        const char* tag;
    } cases[] = {
        {20, "Pz020"},   {1343, "Pz1343"}, {1344, "Pa001"}, {1399, "Pa056"},
        {1433, "Pa090"}, {1434, "Pm001"},  {1545, "Pm112"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsConsole::Instance().TagText(map_diag_number_to_message_id(c.number)), c.tag)
            << c.number;
    EXPECT_EQ(map_diag_number_to_message_id(MsMessageId('T', 'a', 5).ToInt()),
              MsMessageId('T', 'a', 5))
        << "an identifier passes through";
    EXPECT_STREQ(front_end_message_text(1399), "included from:");
    EXPECT_STREQ(front_end_message_text(1545), diag_message_texts()[1545]);
    EXPECT_EQ(front_end_message_text(1546), nullptr) << "past the last Pm message";
}

TEST_F(DiagnosticsTest, SeveritiesGiveLevels) {
    EnterMain();
    a_source_position at = {2, 1};
    const std::string where = "\n\"/src/main.c\",2  ";
    const std::string text = "identifier \"x\" is undefined\n";
    const std::string abort = "Fatal error detected, aborting.\n";
    struct Case {
        int severity;
        std::string expected;
        bool ends;
    } cases[] = {
        {es_remark, where + "Remark[Pz020]: " + text, false},
        {es_warning, where + "Warning[Pz020]: " + text, false},
        {es_discretionary_error, where + "Error[Pz020]: " + text, false},
        {es_error, where + "Error[Pz020]: " + text, false},
        {es_catastrophe, where + "Fatal error[Pz020]: " + text + abort, true},
        // A command-line error prints its text as it stands, then the string.
        {es_command_line_error,
         where + "Fatal error[Pz020]: identifier %sq is undefinedx\n" + abort, true},
        {es_internal_error, "\"/src/main.c\",2  Internal error: [Front end]: x\n" + abort, true},
        {es_information,
         "\"/src/main.c\",2  Internal error: [vyr_diag_message]: Unexpected severity\n" + abort,
         true},
    };
    for (const Case& c : cases) {
        bool ended = false;
        int errors = front_end_error_count;
        EXPECT_EQ(Run([&] { diag_at_str(c.severity, 20, &at, "x"); }, &ended), c.expected)
            << c.severity;
        EXPECT_EQ(ended, c.ends) << c.severity;
        bool counts = c.severity >= es_discretionary_error || c.severity == es_information;
        EXPECT_EQ(front_end_error_count, errors + (counts ? 1 : 0)) << c.severity;
    }

    // Warnings and remarks without a position, or in a system header, are
    // dropped; errors are not.
    EXPECT_EQ(Run([&] { warning_at_str(20, nullptr, "x"); }), "");
    a_source_file_entry* sys =
        EnterFile(top_level_source_files, 3, "sys.h", "/usr/sys.h", 1, FALSE, TRUE);
    a_source_position in_sys = {4, 1};
    EXPECT_EQ(Run([&] { warning_at_str(20, &in_sys, "x"); }), "");
    EXPECT_EQ(Run([&] { error_at_str(20, &in_sys, "x"); }),
              "\n\"/usr/sys.h\",2  Error[Pz020]: " + text);
    end_source_file(sys, 5);
}

TEST_F(DiagnosticsTest, OnlyDiscretionaryErrorsChangeLevel) {
    MsConsole::Instance().SetLevel(MsMessageId('P', 'z', 35), MsConsole::Suppressed);
    EXPECT_EQ(Run([] { diag_at_str(es_discretionary_error, 35, nullptr, "d"); }), "");
    EXPECT_EQ(Run([] { diag_at_str(es_error, 35, nullptr, "e"); }),
              "\nError[Pz035]: #error directive: e\n");
}

TEST_F(DiagnosticsTest, FixedLevelsOfTheRegistration) {
    MsConsole& console = MsConsole::Instance();
    EXPECT_FALSE(console.SetLevel(MsMessageId('P', 'z', 875), MsConsole::Warning));
    EXPECT_FALSE(console.SetLevel(MsMessageId('P', 'z', 882), MsConsole::Suppressed));
    EXPECT_TRUE(console.SetLevel(MsMessageId('P', 'z', 883), MsConsole::Remark));
    EnterMain();
    a_source_position at = {1, 1};
    EXPECT_EQ(Run([&] { diag_at_str(es_error, 223, &at, "f"); }),
              "\n\"/src/main.c\",1  Error[Pz223]: function \"f\" declared implicitly\n");
    EXPECT_EQ(Run([&] { diag_at_str(es_remark, 223, &at, "f"); }),
              "\n\"/src/main.c\",1  Warning[Pz223]: function \"f\" declared implicitly\n");
}

// ---------------------------------------------------------------------------
// Duplicate suppression inside instantiations

TEST_F(DiagnosticsTest, RepeatInInstantiationIsSuppressed) {
    EnterMain();
    a_scope_stack_entry levels[2] = {};
    scope_stack = levels;
    levels[0].kind = 0;
    a_source_position at = {7, 3};
    a_source_position other = {7, 4};
    const std::string warning =
        "\n\"/src/main.c\",7  Warning[Pz020]: identifier \"t\" is undefined\n";
    const std::string error = "\nError[Pz020]: identifier \"t\" is undefined\n";

    curr_scope_depth = 1;
    levels[1].kind = ssk_template_params; // parsing the template: remembered
    EXPECT_EQ(Run([&] { warning_at_str(20, &at, "t"); }), warning);
    EXPECT_EQ(Run([&] { error_at_str(20, nullptr, "t"); }), error);

    levels[1].kind = ssk_template_instantiation;
    levels[1].flags |= ssf_no_context_line; // context lines are tested on their own
    EXPECT_EQ(Run([&] { warning_at_str(20, &at, "t"); }), "") << "same triple";
    EXPECT_EQ(Run([&] { warning_at_str(20, &other, "t"); }),
              "\n\"/src/main.c\",7  Warning[Pz020]: identifier \"t\" is undefined\n")
        << "other column";
    EXPECT_EQ(Run([&] { diag_at_str(es_remark, 20, &at, "t"); }),
              "\n\"/src/main.c\",7  Remark[Pz020]: identifier \"t\" is undefined\n")
        << "other severity";
    EXPECT_EQ(Run([&] { error_at_str(20, nullptr, "t"); }), error) << "no position";

    // A suppressed multi-line message drops its lines and its closing call.
    EXPECT_EQ(Run([&] {
                  plain_diag_at(es_warning, 20, &at);
                  diag_info_str(35, "dropped");
                  finish_diag_info();
              }),
              "");

    curr_scope_depth = -1;
    EXPECT_EQ(Run([&] { warning_at_str(20, &at, "t"); }), warning) << "empty scope stack";

    // A new translation unit forgets what was issued.
    error_init_for_trans_unit();
    curr_scope_depth = 1;
    EXPECT_EQ(Run([&] { warning_at_str(20, &at, "t"); }), warning);

    // An instantiation level marked by its mode also remembers.
    levels[1].flags2 = 0x01;
    a_source_position marked = {9, 1};
    std::string at_nine = "\n\"/src/main.c\",9  Warning[Pz020]: identifier \"t\" is undefined\n";
    EXPECT_EQ(Run([&] { warning_at_str(20, &marked, "t"); }), at_nine);
    levels[1].flags2 = 0;
    EXPECT_EQ(Run([&] { warning_at_str(20, &marked, "t"); }), "");
    EXPECT_TRUE(diag_was_issued(20, es_warning, &marked));
    EXPECT_FALSE(diag_was_issued(20, es_error, &marked));
}

// ---------------------------------------------------------------------------
// Multi-line messages, special entries

TEST_F(DiagnosticsTest, InformationLinesJoinTheOpenMessage) {
    EXPECT_EQ(Run([] {
                  plain_error_at_str(20, nullptr, "x");
                  diag_info(0);
                  diag_info_str(35, "first");
                  diag_info_str(35, ("wwwwww word " + std::string(50, 'v')).c_str());
                  finish_diag_info();
              }),
              "\nError[Pz020]: identifier \"x\" is undefined\n"
              "            #error directive: first\n"
              "            #error directive: wwwwww word\n" +
                  std::string(22, ' ') + std::string(50, 'v') + "\n");
    EXPECT_EQ(Run([] { diag_info_str(35, "nothing open"); }), "");
    EXPECT_EQ(Run([] { finish_diag_info(); }), "");
}

TEST_F(DiagnosticsTest, DiscretionaryErrorUnless) {
    a_source_position at = {0, 0};
    EXPECT_EQ(discretionary_error_unless(5, &at, 20), 5);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(discretionary_error_unless(0, &at, 14), 0);
    EXPECT_EQ(Output(), "");
    discretionary_errors_flag = TRUE;
    EXPECT_EQ(discretionary_error_unless(7, &at, 14), 7);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Run([&] { discretionary_error_unless(0, &at, 14); }),
              "\nError[Pz014]: extra text after expected end of preprocessing directive\n");
}

TEST_F(DiagnosticsTest, CommandLineError) {
    curr_diag_pos = a_source_position{12, 4};
    bool ended = false;
    EXPECT_EQ(Run([] { command_line_error(561, "-DX=%s1"); }, &ended),
              "\nFatal error[Pz561]: invalid macro definition: -DX=%s1\n"
              "Fatal error detected, aborting.\n");
    EXPECT_TRUE(ended);
    EXPECT_EQ(curr_diag_pos.seq, 0u);
    EXPECT_EQ(curr_diag_pos.column, 1);
}

TEST_F(DiagnosticsTest, TypesOfIfUsedMembersAreDroppedWithoutPlaceholder) {
    EnterMain();
    a_source_position at = {1, 1};
    a_type* fake = reinterpret_cast<a_type*>(uintptr_t(0x1000)); // never looked at
    EXPECT_EQ(Run([&] { error_at_type2_if_used(1, nullptr, fake, fake); }),
              "\nError[Pz001]: last line of file ends without a newline\n");
    EXPECT_EQ(Run([&] { diag_at_type2_if_used(es_warning, 1, &at, fake, nullptr); }),
              "\n\"/src/main.c\",1  Warning[Pz001]: last line of file ends without a newline\n");
}

TEST(MessageTableTest, MessageHasFillIn) {
    struct Case {
        int number;
        bool has;
    } cases[] = {
        {0, false},    {1, false},   {5, true},     {20, true},  {1390, false}, // "}%%"
        {1399, false}, {1400, true}, {1546, false}, {-1, false}, {5000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_has_fill_in(c.number) != FALSE, c.has) << c.number;
}

TEST(MessageTableTest, PrintMessageToStderrTakesOnlyStrings) {
    const char* saved = primary_source_file_name;
    primary_source_file_name = "main.c";
    ::testing::internal::CaptureStderr();
    print_message_to_stderr(189, "x");
    print_message_to_stderr(399, "x"); // "%n ... %s() ... %s()"
    std::string text = ::testing::internal::GetCapturedStderr();
    primary_source_file_name = saved;
    EXPECT_EQ(text, "error while writing main.c file\n"
                    "%n has an operator newmain.c() but no default operator deletex()\n");
}

// ---------------------------------------------------------------------------
// Position fill-ins

std::string Expand(const char* text, a_source_position* diag_pos, a_source_position* p1,
                   a_boolean keep_tags) {
    message_segment* list =
        diag_message(text, diag_pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p1, 0);
    static std::string out;
    out.clear();
    int column = 0;
    write_message_indented(
        list, column, 0, 0, [](char c) { out += c; }, keep_tags);
    free_message_segments(list);
    return out;
}

TEST_F(DiagnosticsTest, PositionFillIns) {
    a_source_file_entry* main = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    a_source_file_entry* inc = EnterFile(main, 5, "inc.h", "/src/inc.h");
    end_source_file(inc, 7);
    resume_source_file(main, 8, 5);
    a_source_file_entry* odd = EnterFile(main, 9, "a\tb.h", "/src/a\tb.h");
    end_source_file(odd, 9);
    a_source_file_entry* input = EnterFile(main, 10, "-", "-");
    end_source_file(input, 12);
    resume_source_file(main, 13, 7);

    a_source_position in_main = {2, 1}, in_inc = {6, 5}, in_odd = {9, 1}, in_input = {11, 1},
                      none = {0, 0};
    struct Case {
        const char* text;
        a_source_position* diag_pos;
        a_source_position* p1;
        const char* plain;
    } cases[] = {
        {"declared %p", &in_main, &in_inc, "declared at line 2 of \"inc.h\"\n"},
        {"declared %p", &in_inc, &in_inc, "declared at line 2\n"},
        {"declared %p", nullptr, &in_main, "declared at line 2 of \"main.c\"\n"},
        {"declared %p", &in_main, &in_input, "declared at line 2\n"},
        {"declared %p.", &in_main, &none, "declared .\n"},
        {"%pv", &in_main, &in_inc, "\"inc.h\", line 2\n"},
        {"%pv", &in_main, &in_odd, "\"a\tb.h\", line 1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.text, c.diag_pos, c.p1, FALSE), c.plain) << c.text;

    // The IDE keeps the source-reference tags.
    EXPECT_EQ(Expand("%p", &in_main, &in_inc, TRUE),
              "\x01<SRCREF line=2 file=\"inc.h\"\x01>at line 2 of \"inc.h\"\x01</SRCREF\x01>\n");
    EXPECT_EQ(Expand("%pv", &in_main, &in_odd, TRUE),
              "\x01<SRCREF line=1 file=\"a\\11b.h\"\x01>\"a\tb.h\", line 1\x01</SRCREF\x01>\n");
    EXPECT_EQ(Expand("%p", &in_main, &in_input, TRUE),
              "\x01<SRCREF line=2\x01>at line 2\x01</SRCREF\x01>\n");

    // Through the console, as a message of the table.
    EXPECT_EQ(Run([&] { error_at_pos(1397, &in_main, &in_inc); }),
              "\n\"/src/main.c\",2  Error[Pa054]: incompatible with previous segment "
              "declaration\n          at line 2 of \"inc.h\"\n");
}

TEST_F(DiagnosticsTest, MessageShowsTheSourceLineWithItsCaret) {
    std::string path = WriteTempFile("echoed.c", "int a;\n\tint\tb;\n");
    a_source_file_entry* main = EnterFile(nullptr, 1, "echoed.c", path.c_str());
    add_file_index_entry(main);
    a_source_position at = {2, 6};
    EXPECT_EQ(Run([&] { warning_at_str(20, &at, "b"); }),
              "\n  \tint\tb;\n  \t   \t^\n\"" + path +
                  "\",2  Warning[Pz020]: identifier \"b\" is undefined\n");
}

TEST_F(DiagnosticsTest, PositionWithoutFileIsTheEndOfSource) {
    message_segment seg{};
    a_source_position p = {3, 1};
    form_source_position(nullptr, &seg, &p, " (declared ", ")", "(at end of source)");
    EXPECT_EQ(std::string(seg.text, static_cast<size_t>(seg.length)), "(at end of source)");
    free_memory(seg.text);
}

TEST_F(DiagnosticsTest, MissingPositionIsAnInternalError) {
    ExpectInternalError(
        [] {
            diag_message("at %p", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0);
        },
        "diag_message: missing position substitution");
}

// ---------------------------------------------------------------------------
// Deferred assertions (process-wide: recorded once per run)

TEST_F(DiagnosticsTest, DeferredAssertionReportsTheFirstWithoutErrors) {
    record_deferred_assertion("dir/first.c", 10, "check:", "first");
    record_deferred_assertion("dir/second.c", 20, "check:", "second");
    int saved = front_end_error_count;
    front_end_error_count = 1;
    report_deferred_assertion(); // errors explain it: nothing
    front_end_error_count = 0;
    ExpectInternalError([] { report_deferred_assertion(); },
                        "assertion failed: check: first (dir/first.c, line 10)");
    front_end_error_count = saved;
}

} // namespace
