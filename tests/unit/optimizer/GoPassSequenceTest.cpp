// The per-function pass sequences: which passes run under which level class
// and switch, in which order, and when the flows are rebuilt between them.
// The passes not built yet record their calls in the pass log.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetSettings.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Runs the optimizer's per-function sequences on a one-statement body and compares the order of
// the pass calls as text. Passes report to a log sink that SetUp installs; RunAll builds the body,
// calls the sequences in a fixed order and hands back the collected entries. The tests then vary
// the level class, the switches or the stale marks, and compare whole logs or search them for an
// entry. Reading the log also empties it, so a comparison sees what was logged since the last
// reading.
class GoPassSequenceTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The sink appends to a member of this fixture object. A TearDown and SetUp pair inside a
        // test does not empty log_; RunAll does that itself.
        GoPassLogTo([this](const std::string& entry) { log_.push_back(entry); });
    }

    // x = 1 to a static x; the function's whole body.
    void Body() {
        GoVar* x = Variable(S16(), false, "x");
        Statement(Store(x, Const(1, S16())));
        Exit();
    }

    // Every sequence in the order the optimizer main runs them; the log,
    // one entry a line.
    std::string RunAll(int32_t levelClass, GoOptimizeFlags switches = {}) {
        Body();
        Input(levelClass, switches);
        // Whatever was logged while the input was being built is dropped, so the expected texts
        // can begin with GoCanonicalize::Function.
        log_.clear();
        function_->Canonicalize();
        function_->RewriteMisaligned();
        function_->BuildControlFlow();
        function_->ScalarPasses();
        GoSymbolSet converted;
        // Empty lists are enough, since only the logged call matters here; the converted set is
        // not looked at afterwards.
        function_->StaticScan(GoStaticLists(), converted);
        function_->Phase2();
        function_->Phase3();
        function_->GcseAndAdapters();
        return Log();
    }

    // Joins the entries and drains the log. Calling it without using the result is a way to forget
    // what was logged up to then.
    std::string Log() {
        std::string text;
        for (const std::string& entry : log_)
            text += entry + "\n";
        log_.clear();
        return text;
    }

    std::vector<std::string> log_;
};

// What every class from 1 runs in ScalarPasses before the high sequence;
// widening (switch 28) comes between the two halves.
// MAXQ rewrites misaligned accesses (its switch 12).
const char* const kStart = "GoCanonicalize::Function\n"
                           "GoCanonicalize::RewriteMisaligned\n";
const char* const kScalarStart = "RefreshDataFlow\n"
                                 "GoStringIntrinsics\n"
                                 "GoForwardSubstitution::Run\n";
// Kept apart from kScalarStart so that the high-class expectation can put the widening entry
// between the halves.
const char* const kScalarEnd = "DistributeShifts::Function\n"
                               "GoBoolBranchPass::RunOnce\n";
// Shared by the low and high expectations. The bit-field pass logs its construction and its Run
// separately, with GoTemporaryForwarding::Run between them, so moving the construction next to the
// Run would break the match.
const char* const kAdapters = "GoStripNoOpConversions\n"
                              "GoBoolAdapter::Function\n"
                              "GoClampAdapter::Function\n"
                              "GoQMarkAdapter::Function\n"
                              "GoPostIncrementPass::Run\n"
                              "GoBitFieldPass::GoBitFieldPass\n"
                              "GoTemporaryForwarding::Run\n"
                              "GoBitFieldPass::Run\n"
                              "GoCallResultForwarding::Run\n"
                              "GoCompoundAssignmentPass::Run\n";

// RunAll still calls every sequence here; the sequences themselves must do nothing at class 0,
// which shows as two entries and flows that were never created.
TEST_F(GoPassSequenceTest, ClassZeroOnlyCanonicalizes) {
    EXPECT_EQ(RunAll(GoOptimizeSettings::kNone),
              "GoCanonicalize::Function\nGoCanonicalize::RewriteMisaligned\n");
    EXPECT_EQ(function_->CtrlFlow(), nullptr) << "no control flow at class 0";
    EXPECT_EQ(function_->DataFlow(), nullptr);
    EXPECT_EQ(function_->Statements().First(), entry_) << "the list stays as it came";
}

TEST_F(GoPassSequenceTest, WithoutTheTargetsSwitch12NothingIsRewritten) {
    GoTargetSettingsImpl& target = GoMain::Instance().TargetSettings();
    // The target settings belong to the GoMain singleton and outlive this test, so the switch's
    // state is remembered and set again after the run, but only if it was on before.
    bool was = target.DefaultSwitches().Get(12) != 0;
    target.ClearDefaultSwitch(12);
    std::string log = RunAll(GoOptimizeSettings::kNone);
    if (was)
        target.SetDefaultSwitch(12);
    EXPECT_EQ(log, "GoCanonicalize::Function\n");
}

TEST_F(GoPassSequenceTest, DebugAndLowRunTheScalarStepsAndOnlyRefreshLater) {
    for (int32_t levelClass : {GoOptimizeSettings::kDebug, GoOptimizeSettings::kLow}) {
        SCOPED_TRACE(levelClass);
        // gtest has already called SetUp once, so each round first tears that down. The SetUp of
        // the last round is then matched by gtest's own TearDown.
        TearDown();
        SetUp();
        // The level table turns common subexpressions (1), shattering (22)
        // and widening (28) off below class 3.
        EXPECT_EQ(RunAll(levelClass),
                  kStart + std::string(kScalarStart) + kScalarEnd + kAdapters +
                      "GoReassociateAddressOffsets\n");
        EXPECT_NE(function_->Statements().First(), nullptr) << "laid out again";
        // The control flow object still exists, unlike at class 0, but its blocks are gone because
        // the statements went back into the flat list.
        EXPECT_EQ(function_->CtrlFlow()->BlockCount(), 0u);
        EXPECT_EQ(function_->DataFlow(), nullptr);
    }
}

TEST_F(GoPassSequenceTest, TheHighClassesRunEveryStepInOrder) {
    // One std::string early in the chain makes every later + a string concatenation. The log holds
    // a single RefreshDataFlow for the whole run, so a pass that starts to mark the flows stale
    // will add lines here. Dead code elimination appears five times, and value numbering is logged
    // with argument 0 before Phase3 and 2 within it.
    EXPECT_EQ(RunAll(GoOptimizeSettings::kHigh),
              kStart + std::string(kScalarStart) +
                  "GoSmallVariableWidening::Run\n" + kScalarEnd +
                  // HighSequence
                  "GoDeadCodeElimination\n"
                  "GoTailRecursionElimination\n"
                  "GoForwardSubstitution::Run\n"
                  "GoCopyPropagation\n"
                  "GoValueNumberPass 0\n"
                  "GoDeadCodeElimination\n"
                  // StaticScan
                  "GoStaticToAuto\n"
                  // Phase2
                  "GoDeadCodeElimination\n"
                  "GoValueNumberPass 0\n"
                  "GoLoopOptimizerState::GoLoopOptimizerState\n"
                  "GoLoopOptimizerState::Optimize\n"
                  "GoDeadCodeElimination\n"
                  "GoLoopOptimizerState::CollapseLoops\n"
                  "GoScalarPromotion\n"
                  // Phase3
                  "GoStringIntrinsics\n"
                  "GoForwardSubstitution::Run\n"
                  "DistributeShifts::Function\n"
                  "GoValueNumberPass 2\n"
                  "GoDeadCodeElimination\n" +
                  kAdapters +
                  "GoGcse::Function\n"
                  "GoReassociateAddressOffsets\n"
                  "GoVariableShattering::Run\n");
}

TEST_F(GoPassSequenceTest, SwitchesLeaveOutTheirPasses) {
    struct Case {
        int off;
        const char* missing;
        // An entry that must still be there. Without it, a run that logged nothing at all would
        // satisfy the check for the missing one.
        const char* kept;
    };
    // Without the loop optimizer value numbering still runs in the high
    // sequence (and in Phase3).
    const Case cases[] = {
        {9, "GoLoopOptimizerState::Optimize\n", "GoValueNumberPass 0\n"},
        {0, "GoDeadCodeElimination\n", "GoCopyPropagation\n"},
        {1, "GoGcse::Function\n", "GoReassociateAddressOffsets\n"},
        {22, "GoVariableShattering::Run\n", "GoReassociateAddressOffsets\n"},
        {24, "GoStaticToAuto\n", "GoLoopOptimizerState::CollapseLoops\n"},
        {24, "GoScalarPromotion\n", "GoLoopOptimizerState::CollapseLoops\n"},
        {28, "GoSmallVariableWidening::Run\n", "DistributeShifts::Function\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.off);
        TearDown();
        SetUp();
        GoOptimizeFlags switches;
        // Default flags have every switch on, so exactly one is off in each case. With 9 off, for
        // example, the Optimize entry must vanish while "GoValueNumberPass 0" stays.
        switches.Clear(test.off);
        std::string log = RunAll(GoOptimizeSettings::kHigh, switches);
        EXPECT_EQ(log.find(test.missing), std::string::npos) << log;
        EXPECT_NE(log.find(test.kept), std::string::npos) << log;
    }
}

TEST_F(GoPassSequenceTest, RefreshesRebuildOnlyWhatIsStale) {
    Body();
    Input(GoOptimizeSettings::kHigh);
    // The steps are called one by one, stopping before GcseAndAdapters, because the data flow is
    // gone once that has run.
    function_->BuildControlFlow();
    function_->ScalarPasses();
    Log();
    GoDataFlow* before = function_->DataFlow();
    // Without an existing data flow, the check that nothing is rebuilt would mean nothing.
    ASSERT_NE(before, nullptr);
    // Nothing changed: Phase3 rebuilds nothing.
    function_->Phase3();
    // "Refresh" is the start of both RefreshControlFlow and RefreshDataFlow, so one search rules
    // out either.
    EXPECT_EQ(Log().find("Refresh"), std::string::npos);
    function_->MarkDataFlowStale();
    function_->Phase3();
    EXPECT_EQ(Log(),
              "RefreshDataFlow\n"
              "GoStringIntrinsics\n"
              "GoForwardSubstitution::Run\n"
              "DistributeShifts::Function\n"
              "GoValueNumberPass 2\n"
              "GoDeadCodeElimination\n");
    // Only the control flow is marked, yet both refreshes are expected next, control flow first:
    // the data flow is rebuilt on top of the new blocks.
    EXPECT_TRUE(function_->MarkControlFlowStale());
    function_->Phase3();
    // 35 is the length of the two lines with their newlines, 19 + 16; the Phase3 entries after
    // them were compared above.
    EXPECT_EQ(Log().substr(0, 35), "RefreshControlFlow\nRefreshDataFlow\n");
    EXPECT_FALSE(function_->ControlFlowStale());
    EXPECT_FALSE(function_->DataFlowStale());
}

TEST_F(GoPassSequenceTest, SerialsAndThunkCalls) {
    // A request for n moves the count on by n + 1: from 0, asking for 3 returns 1 and leaves 4, so
    // the next request starts at 5 even when it asks for 0.
    EXPECT_EQ(function_->ReserveSerials(3), 1u);
    EXPECT_EQ(function_->SerialCount(), 4u);
    EXPECT_EQ(function_->ReserveSerials(0), 5u);
    Body();
    Input(GoOptimizeSettings::kHigh);
    GoOutputThunkInfo info;
    // Set to a nonzero value first, so that the 0 expected below proves FindThunkCall wrote it.
    // The body is a single store, so there is no call to find.
    info.resultUsed = 1;
    function_->FindThunkCall(info);
    EXPECT_EQ(info.call, nullptr);
    EXPECT_EQ(info.statement, nullptr);
    EXPECT_EQ(info.resultUsed, 0);
}

} // namespace
