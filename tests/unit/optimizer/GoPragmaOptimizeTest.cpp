// Functions and variables parsed by the front end as the optimizer sees
// them: #pragma optimize read into each function's settings (level words and
// digits, goals, the switch words, the target's own words and the Go
// warnings of malformed pragmas), and the order-of-evaluation diagnostics
// that name a variable.

#include "frontend/unit_fixture.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoSequencePoints.h"
#include "optimizer/GoSettingsSupport.h"
#include "parser/PaMisra.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>

namespace {

using gotest::SwitchesOn;

// Every switch on: what a command line without --no_ options leaves.
GoOptimizeFlags AllSwitches() {
    return GoOptimizeFlags();
}

// The implicit object parameter of a member function.
class ThisParameter : public PaVariableSymbolExpanded {
public:
    explicit ThisParameter(PaType* type) : type_(type) {}
    PaType* Type() override { return type_; }
    const char* Name() override { return "this"; }
    // Lets code holding a plain PaSymbol reach the variable interface, where IsThisParameter
    // answers.
    PaVariableSymbolExpanded* AsVariableExpanded() override { return this; }
    bool IsThisParameter() override { return true; }

private:
    PaType* type_;
};

// Parses a small C unit under chosen command-line defaults and reads back the settings that result
// for f. The defaults sit in the GoMain singleton: Read sets them for each unit, and TearDown puts
// level 3, the size goal and all switches back for later tests.
class PragmaOptimizeTest : public WholeUnitTest {
public:
    PragmaOptimizeTest() { remarks_ = false; }

protected:
    void TearDown() override {
        GoMain::Instance().SetDefaultSettings(3, GoOptimizeSettings::kSize, AllSwitches());
        WholeUnitTest::TearDown();
    }

    // The file-scope routine of the name.
    static PaSymbol* Function(const char* name) {
        // Searches the most recently parsed unit, so a symbol must be looked up again after
        // another Parse. Entries without a name are skipped before the comparison.
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, name) == 0)
                return PaSymbolOfRoutine(r);
        }
        // Marks the test as failed without stopping it, so the caller goes on with a null symbol.
        ADD_FAILURE() << "no routine " << name;
        return nullptr;
    }

    // Parses the unit at the command-line level and goal; then reads the
    // pragmas of f, reporting.
    GoOptimizeSettings Read(const std::string& text, int level, uint32_t goal = 0,
                            const GoOptimizeFlags& switches = AllSwitches()) {
        GoMain::Instance().SetDefaultSettings(level, goal, switches);
        EXPECT_EQ(Parse(C, text), "");
        messages.seen.clear();
        // The true turns on reporting; the target's own words are added to tokens_.
        return GoMain::Instance().ReadPragmaOptimize(Function("f"), true, &tokens_);
    }

    std::list<std::string> tokens_;
};

TEST_F(PragmaOptimizeTest, LevelsOnlyGoDown) {
    struct Case {
        const char* pragma;
        // On the digit scale of the command line, not a class: 3 gives kLow, 5 gives kMedium and 9
        // gives kHigh.
        int commandLevel;
        int32_t levelClass;
        // The expected warnings: Go003 for a level above the command line's, Go001 for a word that
        // is not known, empty for none.
        const char* tags;
    } cases[] = {
        {"optimize=high", 3, GoOptimizeSettings::kLow, "Go003"},
        {"optimize=low", 9, GoOptimizeSettings::kLow, ""},
        {"optimize=medium", 9, GoOptimizeSettings::kMedium, ""},
        {"optimize=none", 6, GoOptimizeSettings::kDebug, ""},
        {"optimize=2", 3, GoOptimizeSettings::kDebug, ""},
        {"optimize=3", 3, GoOptimizeSettings::kLow, ""},
        {"optimize=7", 5, GoOptimizeSettings::kMedium, "Go003"},
        // Only one-character digits are levels.
        {"optimize=9x", 9, GoOptimizeSettings::kHigh, "Go001"},
        {"optimize=10", 9, GoOptimizeSettings::kHigh, "Go001"},
        // Words are case-sensitive.
        {"optimize=High", 9, GoOptimizeSettings::kHigh, "Go001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pragma);
        GoOptimizeSettings s = Read(
            std::string("#pragma ") + c.pragma + "\nint f(void) { return 0; }", c.commandLevel);
        EXPECT_EQ(s.LevelClass(), c.levelClass);
        EXPECT_EQ(messages.Tags(), c.tags);
        Reset();
    }
}

TEST_F(PragmaOptimizeTest, WarningsNameTheWordAtThePragma) {
    Read("int g;\n\n#pragma optimize=speed fast\nint f(void) { return 0; }", 3);
    ASSERT_EQ(messages.Tags(), "Go001");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
    EXPECT_NE(messages.seen[0].text.find(
                  "Unknown token \"fast\" encountered in #pragma optimize, discarded"),
              std::string::npos)
        << messages.seen[0].text;
    EXPECT_EQ(messages.seen[0].seq, 3u) << "the pragma's line";
}

TEST_F(PragmaOptimizeTest, GoalsAndLowering) {
    // optimize=z 2 at level 9: size, debug, and the switches classes 1 to 3
    // exclude are cleared.
    GoOptimizeSettings s =
        Read("#pragma optimize=z 2\nint f(void) { return 0; }", 9, GoOptimizeSettings::kSpeed);
    EXPECT_TRUE(s.NoGoal());
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kDebug);
    // Lists the switches still on. Among those gone are 1, 22 and 28, the ones GoPassSequenceTest
    // expects to be off below class 3.
    EXPECT_EQ(SwitchesOn(s), "6 7 11 12 18 19 20 21 25 26 27 29 30");
    EXPECT_EQ(messages.Tags(), "");
    Reset();

    // 19 is off on MAXQ; "no_inline" turns it on.
    GoOptimizeFlags maxq;
    maxq.Clear(19);
    s = Read("#pragma optimize=no_inline speed\nint f(void) { return 0; }", 9,
             GoOptimizeSettings::kSize, maxq);
    EXPECT_EQ(s.Goal(), GoOptimizeSettings::kSpeed);
    // One word acts on two switches in opposite directions: it clears 4 and sets 19, although the
    // defaults passed in had 19 off.
    EXPECT_FALSE(s.IsEnabled(4));
    EXPECT_TRUE(s.IsEnabled(19));
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kHigh);
    Reset();

    // A switch the command line cleared stays cleared.
    GoOptimizeFlags noInline;
    noInline.Clear(4);
    GoMain::Instance().SetDefaultSettings(9, GoOptimizeSettings::kSize, noInline);
    EXPECT_EQ(Parse(C, "#pragma optimize=9 high\nint f(void) { return 0; }"), "");
    // The word list may be null when the caller has no use for the target's words.
    s = GoMain::Instance().ReadPragmaOptimize(Function("f"), true, nullptr);
    // Level words do not turn a switch back on, even when they name the highest level.
    EXPECT_FALSE(s.IsEnabled(4));
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kHigh);
}

TEST_F(PragmaOptimizeTest, SwitchWords) {
    GoOptimizeSettings s =
        Read("#pragma optimize=no_cse no_unroll no_code_motion no_loop_opt no_tbaa "
             "no_static_to_auto_conversion no_variable_shattering\nint f(void) { return 0; }",
             9);
    // Of switches 0 to 30, eight are absent: 1, 3, 5, 9, 22, 23, 24 and 26. Comparing the whole
    // list also catches a word that clears a switch it should not touch.
    EXPECT_EQ(SwitchesOn(s), "0 2 4 6 7 8 10 11 12 13 14 15 16 17 18 19 20 21 25 27 28 29 30");
    EXPECT_EQ(messages.Tags(), "");
}

TEST_F(PragmaOptimizeTest, WithoutEqualsThePragmaIsDiscarded) {
    GoOptimizeSettings s = Read("#pragma optimize speed 2\nint f(void) { return 0; }", 9);
    EXPECT_EQ(messages.Tags(), "Go002");
    EXPECT_TRUE(s.NoGoal());
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kHigh);
    Reset();

    // Silent reading says nothing.
    GoMain::Instance().SetDefaultSettings(9, GoOptimizeSettings::kSize, AllSwitches());
    EXPECT_EQ(Parse(C, "#pragma optimize speed 2\nint f(void) { return 0; }"), "");
    messages.seen.clear();
    s = GoMain::Instance().ReadPragmaOptimize(Function("f"), false, nullptr);
    EXPECT_EQ(messages.Tags(), "");
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kHigh);
}

TEST_F(PragmaOptimizeTest, TargetWordsAndSilentReading) {
    GoTargetSettingsImpl& target = GoMain::Instance().TargetSettings();
    // Makes the word known to the reader; otherwise it would be reported like "bogus" below.
    target.AddPragmaWord("no_ebk");
    GoOptimizeSettings s = Read(
        "#pragma optimize=no_ebk bogus 2\nint f(void) { return 0; }\nint h(void) { return 1; }", 3);
    // Only the target's word is collected. "bogus" gives the one warning and does not end the
    // reading, since the 2 after it still takes effect.
    EXPECT_EQ(tokens_, (std::list<std::string>{"no_ebk"}));
    EXPECT_EQ(messages.Tags(), "Go001");
    EXPECT_EQ(s.LevelClass(), GoOptimizeSettings::kDebug);

    // Read without reporting: nothing is said, nothing collected.
    GoMain& main = GoMain::Instance();
    tokens_.clear();
    messages.seen.clear();
    const GoOptimizeSettings& kept = main.SettingsFor(Function("f"));
    EXPECT_EQ(kept.LevelClass(), GoOptimizeSettings::kDebug);
    // Compares addresses, not values: the settings are worked out once per function and the same
    // record is handed out again.
    EXPECT_EQ(&main.SettingsFor(Function("f")), &kept) << "asked twice, the kept record";
    EXPECT_EQ(messages.Tags(), "");
    // Debug counts as low here, and so does kLow, as the check on h shows.
    EXPECT_TRUE(main.IsLowOptimization(Function("f")));

    // A function without pragmas has the defaults.
    EXPECT_EQ(main.SettingsFor(Function("h")).LevelClass(), GoOptimizeSettings::kLow);
    EXPECT_TRUE(main.IsLowOptimization(Function("h")));
}

TEST_F(PragmaOptimizeTest, OrderOfEvaluationDiagnostics) {
    EXPECT_EQ(Parse(C, "int x;\nint f(void) { return x; }"), "");
    a_variable* variable = primary_trans_unit->file_scope->variables;
    ASSERT_NE(variable, nullptr);
    PaSymbol* x = PaSymbolOfVariable(variable);
    // The unit is C and has no "this", so one is made by hand with a pointer type.
    ThisParameter self(x->Type()->PointerTo());
    DiSourceRange at = Function("f")->Position();
    struct Report {
        void (*report)(const DiSourceRange&, PaSymbol*);
        // Decides the wording: a variable is named, null gives the general message, and the "this"
        // parameter gets a tag of its own and a soft error. For GoReportModifiedTwice these are
        // Pa079, Pa078 and Pa085.
        PaSymbol* symbol;
        const char* tag;
        MsMessageKind kind;
        // Only has to occur somewhere in the message, so short fragments are enough.
        const char* text;
    };
    const Report reports[] = {
        {GoReportModifiedTwice, x, "Pa079", MsMessageKind::Warning,
         "undefined behavior: variable \"x\" (or a value reached by some form of indirection "
         "through "
         "it) is modified more than once without an intervening sequence point in this "
         "statement"},
        {GoReportModifiedTwice, nullptr, "Pa078", MsMessageKind::Warning,
         "undefined behavior: an lvalue is modified more than once"},
        {GoReportModifiedTwice, &self, "Pa085", MsMessageKind::SoftError,
         "undefined behavior: \"this\" (or a value reached"},
        {GoReportReadAndModified, x, "Pa081", MsMessageKind::Warning, "\"x\""},
        {GoReportReadAndModified, &self, "Pa086", MsMessageKind::SoftError, "\"this\""},
        {GoReportVolatileOrder, nullptr, "Pa082", MsMessageKind::Warning, "volatile accesses"},
    };
    for (const Report& r : reports) {
        messages.seen.clear();
        r.report(at, r.symbol);
        // Stops the test on a mismatch, because the lines below read the first message.
        ASSERT_EQ(messages.Tags(), r.tag);
        EXPECT_EQ(messages.seen[0].kind, r.kind) << r.tag;
        EXPECT_NE(messages.seen[0].text.find(r.text), std::string::npos) << messages.seen[0].text;
    }

    // With MISRA C rule 46 checked they are errors of the Pm family.
    misra_enabled_rules.Add(46);
    messages.seen.clear();
    GoReportModifiedTwice(at, x);
    GoReportReadAndModified(at, &self);
    GoReportVolatileOrder(at, nullptr);
    // The three reports are collected without clearing in between, so the tags come in call order.
    EXPECT_EQ(messages.Tags(), "Pm040 Pm111 Pm043");
    for (const SeenMessage& m : messages.seen)
        EXPECT_EQ(m.kind, MsMessageKind::SoftError) << m.tag;
    EXPECT_NE(messages.seen[0].text.find("variable \"x\" (or a value reached"), std::string::npos)
        << messages.seen[0].text;
    // The wording stays that of the plain diagnostic; the rule number is added to it.
    EXPECT_NE(messages.seen[0].text.find("(MISRA C rule 46)"), std::string::npos);
}

} // namespace
