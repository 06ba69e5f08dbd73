/*
 * Drives the message console with small made-up subsystems and checks what reaches a handler, what
 * is counted and which exit code the summary returns. The fixture installs a recorder as the
 * handler, so a test reports something and then compares the recorded "kind:text" strings, the
 * counters or WriteSummary. Level tests ask EffectiveLevel directly and dispatch nothing. Tests
 * that need other settings or clean counters build a second console with its own recorder, and
 * call Start before reporting, because texts are held until then. The last two tests work on
 * MsMessage itself, without the fixture.
 */
#include "console/MsConsoleConcrete.h"
#include "console/MsMessageFormatter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The index is the message number. Numbers 0 and 3 have no text, which gives the table test a gap
// to skip; 4 is the last number passed to InsertSubSystem.
const char* const kTexts[] = {nullptr, "first %sq", "second", nullptr, "fourth"};
// The entries are null: Pz serves tag and level checks, which need the number range but no texts.
// The last number registered is 1343.
const char* const kBigTexts[1345] = {};

// Records what the console dispatches, in order, with the kind and the
// rendered text.
class RecordingHandler : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        // The prefix is the numeric value of the kind. In the expected strings below 0 is an
        // internal error, 3 a command line error, 4 an error, 6 a warning, 8 an info text and 9 a
        // dependency.
        seen.push_back(std::to_string(static_cast<int>(m.Kind())) + ":" + os.str());
    }
};

// The order of the members matters: the console's constructor takes the addresses of the formatter
// and the default handler, so both are declared before it. The recorder is built after the console
// and is therefore installed in SetUp.
struct ConsoleFixture : ::testing::Test {
    MsMessageFormatter formatter{79};
    MsMessageHandlerStdout stdoutHandler;
    MsConsoleConcrete console{&stdoutHandler, &formatter};
    RecordingHandler handler;

    void SetUp() override {
        console.SetMessageHandler(&handler);
        console.InsertSubSystem("Xy", kTexts, 1, 4, "Xy", nullptr);
        console.InsertSubSystem("Pz", kBigTexts, 1, 1343, "Pz", nullptr);
    }
    DiSourceRange Somewhere() {
        // A position that is not "no source" (warnings there are kept).
        return DiSourceRange(DiSourcePosition(5, 1, nullptr), DiSourcePosition(5, 1, nullptr));
    }
};

// A tag is exactly two letters in either case followed by digits up to the end, with leading zeros
// allowed. The subsystem's last number is the upper bound, so Pz1343 parses and Pz1344 does not,
// while Pz0 is accepted although the table starts at 1. "Xyz1" fails since a letter stands where
// the digits should begin.
TEST_F(ConsoleFixture, ParsesTags) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t number;
    } cases[] = {
        {"pz20", true, 20},   {"PZ020", true, 20}, {"Pz0020", true, 20}, {"Pz0", true, 0},
        {"Pz1343", true, 1343}, {"Pz1344", false, 0}, {"Pz", false, 0},   {"20", false, 0},
        {"Pz20x", false, 0},  {" Pz20", false, 0}, {"Xyz1", false, 0},   {"xy4", true, 4},
    };
    for (const Case& c : cases) {
        MsMessageId id;
        EXPECT_EQ(console.ParseTag(c.text, id), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(id.number, c.number) << c.text;
        }
    }
    MsMessageId id;
    ASSERT_TRUE(console.ParseTag("pz20", id));
    // The text uses the registered spelling, not the one that was parsed, and pads the number to
    // three digits: "pz20" comes back as "Pz020", and 1343 keeps its four digits.
    EXPECT_EQ(console.TagText(id), "Pz020");
    EXPECT_EQ(console.TagText(MsMessageId('P', 'z', 1343)), "Pz1343");
}

// Pz875 accepts Error but refuses to go down to Warning, and refuses a suppression that starts at
// a source position as well. Pz020 is the control: it moves from Remark to Warning freely.
TEST_F(ConsoleFixture, PinnedLevelsCannotChange) {
    MsMessageId pz875('P', 'z', 875), pz20('P', 'z', 20);
    EXPECT_TRUE(console.SetLevel(pz875, MsConsole::Error));
    EXPECT_FALSE(console.SetLevel(pz875, MsConsole::Warning));
    EXPECT_TRUE(console.SetLevel(pz20, MsConsole::Remark));
    EXPECT_TRUE(console.SetLevel(pz20, MsConsole::Warning));
    // The level that was set replaces the requested one. Were the requested Remark used, the
    // result could not be Warning.
    EXPECT_EQ(console.EffectiveLevel(pz20, MsConsole::Remark, Somewhere()), MsConsole::Warning);
    EXPECT_FALSE(console.SetLevelFrom(pz875, MsConsole::Suppressed, DiSourcePosition(3, 1, nullptr)));
}

// A warning without a position is suppressed, whereas errors, soft errors and fatal errors pass
// without one. A remark needs both the warnings and the remarks switch. Turning warnings into
// errors yields SoftError, not Error.
TEST_F(ConsoleFixture, EffectiveLevelRules) {
    MsMessageId id('X', 'y', 2);
    DiSourceRange none;
    struct Case {
        bool warningsOn, remarksOn, warningsAreErrors;
        MsConsole::Level requested;
        bool positioned;
        MsConsole::Level expected;
    } cases[] = {
        {true, false, false, MsConsole::Error, false, MsConsole::Error},
        {true, false, false, MsConsole::Fatal, false, MsConsole::Fatal},
        {true, false, false, MsConsole::Warning, true, MsConsole::Warning},
        {true, false, false, MsConsole::Warning, false, MsConsole::Suppressed},
        {true, false, false, MsConsole::SoftError, false, MsConsole::SoftError},
        {true, false, false, MsConsole::Remark, true, MsConsole::Suppressed},
        {true, true, false, MsConsole::Remark, true, MsConsole::Remark},
        {false, true, false, MsConsole::Remark, true, MsConsole::Suppressed},
        {false, false, false, MsConsole::Warning, true, MsConsole::Suppressed},
        {true, false, true, MsConsole::Warning, true, MsConsole::SoftError},
    };
    for (const Case& c : cases) {
        // The console is shared by the cases, so each case sets the three switches again;
        // otherwise the settings of the case before would leak in.
        console.SetWarningsOn(c.warningsOn);
        console.SetRemarksOn(c.remarksOn);
        console.SetWarningsAreErrors(c.warningsAreErrors);
        EXPECT_EQ(console.EffectiveLevel(id, c.requested, c.positioned ? Somewhere() : none),
                  c.expected);
    }
}

TEST_F(ConsoleFixture, PragmaRangesCutAndReset) {
    MsMessageId id('P', 'z', 177);
    auto at = [](uint32_t line) {
        DiSourcePosition p(line, 1, nullptr);
        return DiSourceRange(p, p);
    };
    console.SetRemarksOn(true);
    ASSERT_TRUE(console.SetLevelFrom(id, MsConsole::Suppressed, DiSourcePosition(10, 1, nullptr)));
    ASSERT_TRUE(console.ResetLevelFrom(id, DiSourcePosition(20, 1, nullptr)));
    EXPECT_EQ(console.EffectiveLevel(id, MsConsole::Warning, at(9)), MsConsole::Warning);
    EXPECT_EQ(console.EffectiveLevel(id, MsConsole::Warning, at(10)), MsConsole::Suppressed);
    EXPECT_EQ(console.EffectiveLevel(id, MsConsole::Warning, at(20)), MsConsole::Suppressed);
    EXPECT_EQ(console.EffectiveLevel(id, MsConsole::Warning, at(21)), MsConsole::Warning);

    // A new open range cuts the open one: the old level holds at the cut.
    MsMessageId other('P', 'z', 550);
    console.SetLevelFrom(other, MsConsole::Remark, DiSourcePosition(30, 1, nullptr));
    console.SetLevelFrom(other, MsConsole::SoftError, DiSourcePosition(40, 1, nullptr));
    EXPECT_EQ(console.EffectiveLevel(other, MsConsole::Warning, at(29)), MsConsole::Warning);
    EXPECT_EQ(console.EffectiveLevel(other, MsConsole::Warning, at(40)), MsConsole::Remark);
    EXPECT_EQ(console.EffectiveLevel(other, MsConsole::Warning, at(41)), MsConsole::SoftError);

    // --warnings_are_errors turns a pragma-raised warning into an error.
    MsMessageId third('P', 'z', 600);
    console.SetWarningsAreErrors(true);
    console.SetLevelFrom(third, MsConsole::Warning, DiSourcePosition(1, 1, nullptr));
    EXPECT_EQ(console.EffectiveLevel(third, MsConsole::Remark, at(5)), MsConsole::SoftError);
}

TEST_F(ConsoleFixture, MessageTablesSkipEmptyEntries) {
    std::ostringstream os;
    // A console of its own keeps the fixture's Xy and Pz out of the output.
    MsConsoleConcrete fresh{&stdoutHandler, &formatter};
    const char* texts[1002] = {};
    texts[1] = "one";
    texts[1001] = "big";
    // Zz is inserted before Ab but printed after it, so the tables are ordered by tag and not by
    // insertion. Texts are written raw, with %sq left unfilled.
    fresh.InsertSubSystem("Zz", texts, 1, 1001, "Zz", nullptr);
    fresh.InsertSubSystem("Ab", kTexts, 1, 4, "Ab", nullptr);
    fresh.WriteMessageTables(os);
    EXPECT_EQ(os.str(), "Ab001:  first %sq\nAb002:  second\nAb004:  fourth\n"
                        "Zz001:  one\nZz1001:  big\n");
}

// Errors give exit code 2 and take precedence over warnings. Warnings give 1 only when they are
// set to affect the code, so two warnings without that switch still give 0. A count of zero is
// written as "none".
TEST_F(ConsoleFixture, SummaryAndExitCode) {
    struct Case {
        int errors, warnings;
        bool affect;
        int code;
        const char* text;
    } cases[] = {
        {0, 0, false, 0, "\nErrors: none\nWarnings: none\n"},
        {0, 2, false, 0, "\nErrors: none\nWarnings: 2\n"},
        {0, 1, true, 1, "\nErrors: none\nWarnings: 1\n"},
        {3, 1, true, 2, "\nErrors: 3\nWarnings: 1\n"},
    };
    for (const Case& c : cases) {
        // The counters belong to the console, so a new one per case starts from zero.
        MsConsoleConcrete fresh{&stdoutHandler, &formatter};
        RecordingHandler sink;
        fresh.SetMessageHandler(&sink);
        fresh.InsertSubSystem("Xy", kTexts, 1, 4, "Xy", nullptr);
        fresh.SetWarningsAffectExitCode(c.affect);
        fresh.Start();
        for (int i = 0; i < c.errors; ++i)
            fresh.ReportSymbolType(MsConsole::Error, MsMessageId('X', 'y', 2), Somewhere(),
                                   nullptr, nullptr);
        for (int i = 0; i < c.warnings; ++i)
            fresh.ReportSymbolType(MsConsole::Warning, MsMessageId('X', 'y', 2), Somewhere(),
                                   nullptr, nullptr);
        std::ostringstream os;
        EXPECT_EQ(fresh.WriteSummary(os), c.code);
        EXPECT_EQ(os.str(), c.text);
    }
}

// SetWarningsAffectExitCode is not called here, so the 1 comes from the IDE mode alone; the same
// warning without it would give 0.
TEST_F(ConsoleFixture, IdeModeMakesWarningsCount) {
    console.Start();
    console.ReportSymbolType(MsConsole::Warning, MsMessageId('X', 'y', 2), Somewhere(), nullptr,
                             nullptr);
    std::ostringstream os;
    MsIdeMode = true;
    int code = console.WriteSummary(os);
    // The flag is global and outlives the fixture, so it is put back right after the call to keep
    // later tests unaffected.
    MsIdeMode = false;
    EXPECT_EQ(code, 1);
}

// The tag fills the %sq of text 1, which adds the quotes. The report returns normally, yet it
// counts as an error, hence exit code 2.
TEST_F(ConsoleFixture, CommandLineErrorCountsWithoutStopping) {
    console.Start();
    console.ReportCommandLineErrorText(MsMessageId('X', 'y', 1), "tag");
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"3:first \"tag\"\n"}));
    std::ostringstream os;
    EXPECT_EQ(console.WriteSummary(os), 2);
}

TEST_F(ConsoleFixture, FatalMessageEndsCompilationAndCounts) {
    console.Start();
    // The exception leaves the report only after the message was counted, so the summary can still
    // be written afterwards and shows one error.
    EXPECT_THROW(console.ReportSymbolType(MsConsole::Fatal, MsMessageId('X', 'y', 2), Somewhere(),
                                          nullptr, nullptr),
                 MsConsoleException);
    std::ostringstream os;
    EXPECT_EQ(console.WriteSummary(os), 2);
    EXPECT_EQ(os.str(), "\nErrors: 1\nWarnings: none\n");

    // An internal error needs no subsystem: its origin is put in brackets before the text. It
    // gives exit code 3 and an empty summary, unlike the fatal message above with code 2 and its
    // counts.
    MsConsoleConcrete other{&stdoutHandler, &formatter};
    RecordingHandler sink;
    other.SetMessageHandler(&sink);
    other.Start();
    EXPECT_THROW(other.ReportInternalError("any", "Unexpected exception"), MsConsoleException);
    std::ostringstream os2;
    EXPECT_EQ(other.WriteSummary(os2), 3);
    EXPECT_EQ(os2.str(), "");
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0], "0:[any]: Unexpected exception\n");
}

TEST_F(ConsoleFixture, HeldTextsComeFirstOrAreDroppedWhenSilent) {
    console.WriteText("banner");
    console.NoteDependency("a.h");
    EXPECT_TRUE(handler.seen.empty()) << "texts are held until Start";
    console.Start();
    console.WriteText("later");
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"8:banner\n", "9:a.h\n", "8:later\n"}));

    MsConsoleConcrete quiet{&stdoutHandler, &formatter};
    RecordingHandler sink;
    quiet.SetMessageHandler(&sink);
    quiet.InsertSubSystem("Xy", kTexts, 1, 4, "Xy", nullptr);
    quiet.WriteText("banner");
    // Silence is switched on after the banner was written but before Start, so the held banner is
    // dropped as well as the later text. The warning is a diagnostic: it is still dispatched and
    // counted.
    quiet.SetSilent(true);
    quiet.Start();
    quiet.WriteText("info");
    quiet.ReportSymbolType(MsConsole::Warning, MsMessageId('X', 'y', 2), Somewhere(), nullptr,
                           nullptr);
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"6:second\n"}));
    EXPECT_EQ(quiet.WarningCount(), 1);
}

// Start is not called here. The report itself releases the held banner, and does so before its own
// message, so the order of the calls is kept.
TEST_F(ConsoleFixture, DiagnosticBeforeStartDispatchesHeldTextsFirst) {
    console.WriteText("banner");
    console.ReportSymbolType(MsConsole::Error, MsMessageId('X', 'y', 2), Somewhere(), nullptr,
                             nullptr);
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"8:banner\n", "4:second\n"}));
}

// With a limit of 3 the third error is dispatched, then the limit text, then the exception is
// thrown: three errors and one text make the four entries. A fourth error is counted without
// another exception, so code that still reports while the compilation unwinds is not interrupted
// again.
TEST_F(ConsoleFixture, ErrorLimitStopsOnce) {
    console.SetErrorLimit(3);
    console.Start();
    MsMessageId id('X', 'y', 2);
    console.ReportSymbolType(MsConsole::Error, id, Somewhere(), nullptr, nullptr);
    console.ReportSymbolType(MsConsole::Error, id, Somewhere(), nullptr, nullptr);
    EXPECT_THROW(console.ReportSymbolType(MsConsole::Error, id, Somewhere(), nullptr, nullptr),
                 MsConsoleException);
    EXPECT_EQ(handler.seen.back(), "8:Error limit reached\n");
    EXPECT_EQ(handler.seen.size(), 4u) << "the third error is printed before the stop";
    console.ReportSymbolType(MsConsole::Error, id, Somewhere(), nullptr, nullptr);
    EXPECT_EQ(console.ErrorCount(), 4);

    MsConsoleConcrete unlimited{&stdoutHandler, &formatter};
    RecordingHandler sink;
    unlimited.SetMessageHandler(&sink);
    unlimited.InsertSubSystem("Xy", kTexts, 1, 4, "Xy", nullptr);
    // Zero means no limit, so 200 errors pass without an exception.
    unlimited.SetErrorLimit(0);
    unlimited.Start();
    for (int i = 0; i < 200; ++i)
        unlimited.ReportSymbolType(MsConsole::Error, id, Somewhere(), nullptr, nullptr);
    EXPECT_EQ(unlimited.ErrorCount(), 200);
}

TEST_F(ConsoleFixture, ModesFilterAndRedirect) {
    console.Start();
    MsMessageId id('X', 'y', 2);
    {
        MsConsoleConcrete& c = console;
        // In mode 3 a warning is neither counted nor dispatched, but an internal error still
        // throws. SetMode returns the mode it replaces, which is how the caller restores it.
        int previous = c.SetMode(3);
        c.ReportSymbolType(MsConsole::Warning, id, Somewhere(), nullptr, nullptr);
        EXPECT_EQ(c.WarningCount(), 0);
        EXPECT_TRUE(handler.seen.empty());
        EXPECT_THROW(c.ReportInternalError("x", "y"), MsConsoleException);
        c.SetMode(previous);
    }
    MsConsoleConcrete strict{&stdoutHandler, &formatter};
    RecordingHandler sink;
    strict.SetMessageHandler(&sink);
    strict.InsertSubSystem("Xy", kTexts, 1, 4, "Xy", nullptr);
    strict.Start();
    // In mode 2 even a warning ends the work: it is dispatched with kind 0, that of an internal
    // error, and the exception follows.
    strict.SetMode(2);
    EXPECT_THROW(strict.ReportSymbolType(MsConsole::Warning, id, Somewhere(), nullptr, nullptr),
                 MsConsoleException);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0], "0:second\n");
}

// The exception thrown by the handler does not leave the report, or the test would fail at the
// first call. The console then drops that handler, so the second error does not reach it and the
// count stays at 1.
TEST_F(ConsoleFixture, FailingHandlerFallsBackToDefault) {
    struct Failing : MsMessageHandler {
        int calls = 0;
        void Handle(const MsMessage&) override {
            ++calls;
            throw MsConsoleException{true};
        }
    } failing;
    console.SetMessageHandler(&failing);
    std::ostringstream err;
    console.SetOutputStream(err);
    console.Start();
    console.ReportSymbolType(MsConsole::Error, MsMessageId('X', 'y', 2), Somewhere(), nullptr,
                             nullptr);
    console.ReportSymbolType(MsConsole::Error, MsMessageId('X', 'y', 2), Somewhere(), nullptr,
                             nullptr);
    EXPECT_EQ(failing.calls, 1) << "the default handler takes over";
}

TEST(MessageTest, CopiesShareLinesAndVisitByKind) {
    MsFillIns fillIns(std::string("x"), static_cast<PaSymbol*>(nullptr));
    auto* original = new MsMessage(MsMessageKind::Warning, MsMessageId('X', 'y', 1), "a %s",
                                   DiSourceRange(), fillIns);
    MsMessage copy(*original);
    // The original goes before the copy is rendered, so the copy has to keep the shared lines
    // alive by itself.
    delete original;
    std::ostringstream os;
    uint16_t column = 0;
    copy.Render(column, 0, false, os);
    EXPECT_EQ(os.str(), "a x\n");

    struct KindRecorder : MsMessage::Visitor {
        std::string last;
        void VisitInternalError() override { last = "internal"; }
        void VisitOutOfMemory() override { last = "oom"; }
        void VisitFatal() override { last = "fatal"; }
        void VisitCommandLineError() override { last = "cmd"; }
        void VisitError() override { last = "error"; }
        void VisitWarning() override { last = "warning"; }
        void VisitRemark() override { last = "remark"; }
        void VisitInfo() override { last = "info"; }
        void VisitUserMessage() override { last = "user"; }
        void VisitDependency() override { last = "dependency"; }
        void VisitOutputFile() override { last = "output"; }
    } recorder;
    // The index is the numeric value of the kind. Values 4 and 5 both arrive at VisitError, and
    // dependency comes before the user message, unlike the order of the methods above.
    const char* expected[] = {"internal", "oom",    "fatal", "cmd",        "error", "error",
                              "warning",  "remark", "info",  "dependency", "user",  "output"};
    for (int kind = 0; kind < 12; ++kind) {
        // The new message takes its lines from the copy but its kind from the first argument; the
        // copy itself is a warning.
        MsMessage m(static_cast<MsMessageKind>(kind), copy);
        m.Visit(recorder);
        EXPECT_EQ(recorder.last, expected[kind]) << kind;
    }
}

TEST(MessageTest, SecondLineStartsAtColumnZeroAfterIndentation) {
    MsFillIns none;
    MsMessage m(MsMessageKind::Error, MsMessageId(), "first", DiSourceRange(), none);
    MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
    // The added message has no text, so its line is only the indentation of ten blanks.
    console.AddSubMessage(m, MsMessageId(), DiSourceRange(), none, 10);
    std::ostringstream os;
    // The column is passed in and out: rendering starts as if 30 columns were already used, and
    // the final line break leaves it at 0.
    uint16_t column = 30;
    m.Render(column, 79, false, os);
    EXPECT_EQ(os.str(), "first\n          \n");
    EXPECT_EQ(column, 0);
}

} // namespace
