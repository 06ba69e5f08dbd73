// Loop scan, loop information with trip counts, the loop optimizer's steps
// and the exit test as a count-down.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopScan.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Builds small functions statement by statement, mostly around one loop, then either analyses that
// loop or runs the whole second phase over it. The helpers append to the function held by the base
// fixture, so a test writes its body in program order and closes it with Exit() before Analyze()
// or RunPhase2() turns the statements into basic blocks. Analyze() hands back the information of
// the first loop, and the scan result behind it stays in the fixture. The phase tests instead
// flatten the blocks into statements again and search those, or the pass log, for traces of the
// change they expect. Tests with a table tear the fixture down and set it up again for each row,
// so that no variable or block of one row reaches the next.
class GoLoopTest : public FlowTest {
protected:
    // Runs once more for each row of a table. The cached callee has to go, since it was made for
    // the previous row's function. The log is not emptied here: a test that counts entries clears
    // it itself, just before the passes it wants to see.
    void SetUp() override {
        FlowTest::SetUp();
        callee_ = nullptr;
        GoPassLogTo([this](const std::string& entry) { log_.push_back(entry); });
    }
    void TearDown() override {
        // The scan result was filled from the current function, so it is dropped while that
        // function's fixture is still up.
        scan_.reset();
        FlowTest::TearDown();
    }

    // The callee is loaded from the pointer variable g, so the optimizer sees a call to an unknown
    // function. That is what keeps loop bodies from being empty and what makes globals change
    // inside a loop.
    GoExprCvm* Call() {
        // The variable is made at the first call and reused, so several calls in one body load the
        // same g.
        if (!callee_)
            callee_ = Variable(PointerTo(S16()), false, "g");
        return GoCvm::NewFCall(nullptr, S16(), Load(callee_), GoCvm::NewArgListEnd(), nullptr,
                               nullptr, nullptr);
    }
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }
    // A step down is an addition of a negative constant: Step(k, -1) stores k + -1. Loads and
    // stores name the same variable, which is the form a counter's step has in all these tests.
    GoExprCvm* Step(GoVar* v, int64_t step) {
        return Store(v, GoCvm::NewAdd(Load(v), Const(step, v->Type())));
    }

    // start; top: if (leave) goto end; g(); i += step; goto top; end:
    // The leave condition compares the counter (kind, bound).
    void Loop(GoVar* i, GoExprCvm* start, int32_t leaveKind, GoExprCvm* bound, int64_t step) {
        Statement(Store(i, start));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        // The end label is created here but placed only after the back jump, because the exit test
        // has to name it before its position is reached. The top label is placed at once, behind
        // the start value, so the store of the start runs a single time.
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(leaveKind, 0, Load(i), bound), end);
        Statement(Call());
        Statement(Step(i, step));
        Goto(top);
        AddLabel(end);
    }

    // The flows of the body as the lower classes leave them.
    void Prepare() {
        // The body must be complete by now: the blocks are built from the statements added so far,
        // and the scalar passes then work on those blocks.
        Input(GoOptimizeSettings::kLow);
        function_->BuildControlFlow();
        function_->ScalarPasses();
    }

    // The information of the function's first loop.
    GoLoopInfoImpl* Analyze() {
        // Call it once per function, after Exit(). The order is fixed: blocks first, then the scan
        // over them, then the information, which is built from the scan. The result is null when
        // the function has no loop.
        Prepare();
        // Kept in a member and not in a local, since the loop information is given a plain pointer
        // to it and tests go on using both after this method returns.
        scan_ = std::make_unique<GoLoopScanResult>();
        scan_->Run(*function_);
        GoLoop* root = function_->CtrlFlow()->LoopTree();
        root->BuildLoopInfo(scan_.get(), *function_);
        // The root of the loop tree stands for the function as a whole; the loops written in the
        // body hang below it.
        GoBlockTree* first = root->FirstChild();
        return first ? static_cast<GoLoopInfoImpl*>(static_cast<GoLoop*>(first)->Info()) : nullptr;
    }

    // The value the body's last store into the variable assigns, or null.
    GoExprCvm* StoredValue(const GoVar* sink) {
        GoExprCvm* value = nullptr;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                GoExprCvm* e = it.current->Kind() == GoCvm::kExprStatement ? it.current->Op1() : nullptr;
                GoIndExprCvm* store = e ? e->AsIndExpr(GoCvm::kStore) : nullptr;
                // A store through a computed address has no variable and is passed over.
                if (store && store->HasVariable() && store->Variable() == sink)
                    value = store->Op2();
            }
        }
        return value;
    }

    // Keeps two results apart: no value means that the count is unknown, while 0 means that the
    // loop is known not to run. A missing loop information counts as unknown.
    static std::optional<uint64_t> Trips(GoLoopInfoImpl* info) {
        uint64_t n = 0;
        if (!info || !info->TripCountValue(n))
            return std::nullopt;
        return n;
    }

    // Empties the log as it reads it, so a second call gives only what was added since. A test
    // that needs the text twice has to keep the first result.
    std::string Log() {
        std::string text;
        for (const std::string& entry : log_)
            text += entry + "\n";
        log_.clear();
        return text;
    }

    GoVar* callee_ = nullptr;
    std::unique_ptr<GoLoopScanResult> scan_;
    std::vector<std::string> log_;
};

// Each row is a loop whose start, bound and step are constants, so the count either follows from
// arithmetic or is refused. A refused count must also give no trip-count expression, otherwise a
// later user could still compute a wrong number at run time.
TEST_F(GoLoopTest, ConstantTripCounts) {
    struct Case {
        const char* loop;
        bool isUnsigned;
        int64_t start;
        // The condition that leaves the loop, hence the opposite of the one in the text: i < 10 is
        // entered as kGe.
        int32_t leaveKind;
        int64_t bound;
        int64_t step;
        std::optional<uint64_t> trips;
        // Expected IsCounted(): the loop is known to run at least once. It is compared only in
        // rows that have a count.
        bool entered;
        // The counter's value during the last trip, not after it: i < 10 from 0 gives 9, although
        // i ends at 10.
        std::optional<int64_t> last;
    };
    // Counting down from 10 to 0 takes 11 trips, because 0 is a trip too. From -32768 to 32000 the
    // distance is 64768; in steps of 3 that is 21589 full steps and a rest, so 21590 trips, the
    // last at -32768 + 21589 * 3 = 31999. Stepping by 3 goes 0, 3, 6, 9, 12 and misses 10, so the
    // test for equality gives no count, while with 9 it ends after three. From 65530 the value 4
    // is reached only by wrapping past 65535, and no count is expected there.
    const Case cases[] = {
        {"i = 0; i < 10; i++", false, 0, GoCvm::kGe, 10, 1, 10, true, 9},
        {"i = 10; i >= 0; i--", false, 10, GoCvm::kLt, 0, -1, 11, true, 0},
        {"unsigned i = 10; i >= 0; i--", true, 10, GoCvm::kLt, 0, -1, std::nullopt, false,
         std::nullopt},
        {"i = 0; i != 10; i += 3", false, 0, GoCvm::kEq, 10, 3, std::nullopt, false,
         std::nullopt},
        {"i = 0; i != 9; i += 3", false, 0, GoCvm::kEq, 9, 3, 3, true, 6},
        {"i = 5; i < 3; i++", false, 5, GoCvm::kGe, 3, 1, 0, false, std::nullopt},
        {"i = -32768; i < 32000; i += 3", false, -32768, GoCvm::kGe, 32000, 3, 21590, true,
         31999},
        {"i = -32768; i < 32767; i++", false, -32768, GoCvm::kGe, 32767, 1, 65535, true, 32766},
        {"unsigned i = 0; i < 65535; i++", true, 0, GoCvm::kGe, 65535, 1, 65535, true, 65534},
        {"unsigned i = 65530; i != 4; i++", true, 65530, GoCvm::kEq, 4, 1, std::nullopt, false,
         std::nullopt},
        {"i = 0; i <= 32767; i++", false, 0, GoCvm::kLt + 100, 0, 1, std::nullopt, false,
         std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.loop);
        // The test framework sets the fixture up once per test, so every row replaces it by hand.
        // Tearing down first keeps the calls paired, because the framework adds its own last
        // TearDown().
        TearDown();
        SetUp();
        PaType* type = test.isUnsigned ? U16() : S16();
        GoVar* i = Variable(type, true, "i");
        int32_t kind = test.leaveKind;
        int64_t bound = test.bound;
        // This kind is no comparison but a mark for the row that needs the constant as the first
        // operand. The row's bound of 0 is not read. Since no 16-bit signed value is above 32767,
        // the exit is never taken and no count may come out.
        if (kind == GoCvm::kLt + 100) {
            // i <= 32767 as the front end writes it: leave when 32767 < i.
            Statement(Store(i, Const(test.start, type)));
            GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
            GoLabelCvm* end = GoCvm::NewLabel();
            Jump(GoCvm::kJumpIfTrue,
                 GoCvm::NewCompare(GoCvm::kLt, 0, Const(32767, type), Load(i)), end);
            Statement(Call());
            Statement(Step(i, test.step));
            Goto(top);
            AddLabel(end);
        } else {
            Loop(i, Const(test.start, type), kind, Const(bound, type), test.step);
        }
        Exit();
        GoLoopInfoImpl* info = Analyze();
        // A failed ASSERT ends the whole test, so the rows behind it are not run; the EXPECT
        // checks let the table go on.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Trips(info), test.trips);
        // The row that starts at 5 with bound 3 has a known count of 0 and still must not be
        // reported as counted: IsCounted() promises an entry, not just a number.
        if (test.trips) {
            EXPECT_EQ(info->IsCounted(), test.entered);
        }
        if (test.last) {
            ASSERT_NE(info->LastCounterValue(), nullptr);
            EXPECT_EQ(*info->LastCounterValue(), *test.last);
        }
        GoMaker& maker = function_->Maker();
        if (!test.trips) {
            // The expression is a new tree owned by the caller, so it is held by a smart pointer
            // even where null is expected.
            std::unique_ptr<GoExprCvm> expression(info->CloneTripCountExpr(maker));
            EXPECT_EQ(expression, nullptr) << "no trip-count expression either";
        }
    }
}

// The start is an unsigned char, so it lies between 0 and 255 and the count is 10 - c while c is
// below 10: c = 7 gives 3 trips. The largest count belongs to c = 0. With c = 200 the loop does
// not run at all, so the subtraction holds only together with the entry condition.
TEST_F(GoLoopTest, AVariableStartGivesATripBoundAndAnExpression) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* c = Variable(U8(), false, "c");
    Loop(i, GoCvm::NewCast(Load(c), S16(), 0), GoCvm::kGe, Const(10, S16()), 1);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Trips(info), std::nullopt);
    ASSERT_NE(info->TripBound(), nullptr);
    EXPECT_EQ(info->TripBound()->ToWord(0), 10u) << "from the smallest start, 0";
    std::unique_ptr<GoExprCvm> expression(info->CloneTripCountExpr(function_->Maker()));
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->Kind(), GoCvm::kSub);
    EXPECT_FALSE(info->IsCounted()) << "the start may be above the bound";
    std::unique_ptr<GoExprCvm> condition(info->CloneEntryCondition(function_->Maker()));
    ASSERT_NE(condition, nullptr);
    // The entry condition is the opposite of the leave test: kGe leaves, so start < 10 enters.
    EXPECT_EQ(condition->Kind(), GoCvm::kLt);
}

// One path around the loop adds 1 to i and the other adds 2, chosen by c in each trip. There is no
// single step to divide the distance by: ten values of i may take anything from 5 to 10 trips.
TEST_F(GoLoopTest, TwoStepsOnTwoBackEdgesMakeNoCounter) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* c = Variable(S16(), false, "c");
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    GoLabelCvm* other = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    Statement(Call());
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(c), Const(0, S16())), other);
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(other);
    Statement(Step(i, 2));
    Goto(top);
    AddLabel(end);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Trips(info), std::nullopt);
    EXPECT_EQ(info->ExitCounter(), nullptr);
    // The scan may list i among its counters, but then not as a candidate. Any entry for i that is
    // both would let later passes step a new counter by a wrong amount.
    for (const auto& counter : scan_->Induction()->Counters())
        EXPECT_FALSE(counter->variable == i && counter->candidate);
}

// The loop runs to n, whose value is unknown, yet it reads a[i] from an array of 10 elements. An
// address inside the array exists only for i from 0 to 9, which limits the trips to 10 even
// without a constant bound.
TEST_F(GoLoopTest, AnArrayElementAddressLimitsTheTripBound) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    GoVar* n = Variable(S16(), false, "n");
    GoVar* s = Variable(S16(), false, "s");
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Load(n)), end);
    // The address is the array's start plus i times 2, the size of an element in bytes. The
    // pointer is kept because the test asks about this very node after the analysis, when it is
    // part of the statement below.
    GoExprCvm* element = GoCvm::NewPointerAddTyped(
        PointerTo(S16()), GoCvm::NewVarAddr(a, PointerTo(S16())),
        GoCvm::NewMul(Load(i), Const(2, S16())));
    // The body makes no call on purpose. A call could write the global n, and the bound would then
    // not be invariant.
    Statement(Store(s, GoCvm::NewLoad(S16(), element, nullptr, 0)));
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    GoLoopCounterInfo description;
    ASSERT_TRUE(info->IsCounterLinear(element, description, 1));
    EXPECT_EQ(description.CountLimit(), 10u);
    // The factor of the counter in the address, in bytes per element.
    EXPECT_EQ(description.Multiplier(), 2);
    ASSERT_NE(info->TripBound(), nullptr);
    EXPECT_EQ(info->TripBound()->ToWord(0), 10u);
    ASSERT_NE(info->ExitJump(), nullptr) << "counted by an expression";
    // The exit test compares i with n, so its second operand is the load of n.
    EXPECT_TRUE(info->IsInvariant(info->ExitJump()->Op1()->Op2())) << "n is not written in the loop";
}

// The loop runs at least once exactly when 0 < n, and a guard that leaves for n < 1 proves that
// for whole numbers. The proof holds for the value the guard tested, so it is lost as soon as n is
// stored again on the way to the loop.
TEST_F(GoLoopTest, AGuardInFrontOfTheLoopShowsThatItIsEntered) {
    // n = g(); ... if (n < 1) goto end; ... for (i = 0; i < n; i++) g();
    enum class Where { BlockBeforeGuard, GuardBlock, BetweenGuardAndLoop };
    struct Case {
        const char* name;
        Where definition;
        bool entered;
    };
    const Case cases[] = {
        {"n set in a block before the guard's", Where::BlockBeforeGuard, true},
        {"n set in the guard's block, before its test", Where::GuardBlock, true},
        {"n set after the guard", Where::BetweenGuardAndLoop, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* n = Variable(S16(), true, "n");
        GoLabelCvm* end = GoCvm::NewLabel();
        if (test.definition != Where::BetweenGuardAndLoop)
            Statement(Store(n, Call()));
        if (test.definition == Where::BlockBeforeGuard) {
            // The jump and the label right behind it end one block and begin another. Without them
            // the store of n would be in the guard's own block and the first row would test the
            // same as the second.
            GoLabelCvm* guard = GoCvm::NewLabel();
            Goto(guard);
            AddLabel(guard);
        }
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kLt, 0, Load(n), Const(1, S16())), end);
        // Here n gets a new value from g() after the guard, and 0 is possible again.
        if (test.definition == Where::BetweenGuardAndLoop)
            Statement(Store(n, Call()));
        // Loop() places an end label of its own; the guard's label follows behind it, so both ways
        // out meet there. n is a local, and the calls in the body leave it alone.
        Loop(i, Const(0, S16()), GoCvm::kGe, Load(n), 1);
        AddLabel(end);
        Exit();
        GoLoopInfoImpl* info = Analyze();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->IsCounted(), test.entered) << List();
    }
}

// The same loop as the first row of ConstantTripCounts, which gives 10 trips, except that i is now
// a global. The call in the body may write i between the test and the step, so neither start nor
// step says how often the loop runs.
TEST_F(GoLoopTest, ACallInTheLoopMakesAGlobalNeitherInvariantNorACounter) {
    GoVar* i = Variable(S16(), false, "i");
    Loop(i, Const(0, S16()), GoCvm::kGe, Const(10, S16()), 1);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Trips(info), std::nullopt);
    EXPECT_EQ(info->ExitCounter(), nullptr);
}

TEST_F(GoLoopTest, OnlyCanonicalExitTestsAreCounted) {
    struct Case {
        const char* test;
        // The kind as handed to the comparison, with the operands in the order the next field
        // gives. Together they choose the tree; an equivalent condition in another form is a
        // different case.
        int32_t kind;
        bool boundFirst;  // the bound is the first operand
        int64_t bound;
        bool stays;       // the test jumps into the body and a goto leaves
        std::optional<uint64_t> trips;
        // The exact text of the internal error, empty where none may be raised.
        const char* errors;
    };
    // i = 0 counts up by one, ten times. Canonical trees hold neither
    // greater-than nor less-or-equal: on a jump that leaves the loop such a
    // test gives no count, on one that stays in it it is an internal error.
    const Case cases[] = {
        {"stay while i < 10", GoCvm::kLt, false, 10, true, 10, ""},
        {"stay while 10 > i", GoCvm::kGt, true, 10, true, std::nullopt,
         "[GoLoopInfoImpl::FindTripCount]: bad operator"},
        {"stay while i <= 9", GoCvm::kLe, false, 9, true, std::nullopt,
         "[GoLoopInfoImpl::FindTripCount]: bad operator"},
        {"leave when i > 9", GoCvm::kGt, false, 9, false, std::nullopt, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.test);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        Statement(Set(i, 0));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* body = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        GoExprCvm* bound = Const(test.bound, S16());
        GoCmpCvm* compare = test.boundFirst ? GoCvm::NewCompare(test.kind, 0, bound, Load(i))
                                            : GoCvm::NewCompare(test.kind, 0, Load(i), bound);
        // When the test stays, it jumps over the goto to the body, and falling through leaves.
        // When it leaves, falling through runs straight into the body, so no goto is needed. Both
        // forms run the same ten trips for i from 0 to 9.
        Jump(GoCvm::kJumpIfTrue, compare, test.stays ? body : end);
        if (test.stays)
            Goto(end);
        AddLabel(body);
        Statement(Call());
        Statement(Step(i, 1));
        Goto(top);
        AddLabel(end);
        Exit();
        // Starts as null, because an error raised inside Analyze() may keep the assignment from
        // happening. Rows that expect an error therefore stop before the loop information is used.
        GoLoopInfoImpl* info = nullptr;
        EXPECT_EQ(Errors([&] { info = Analyze(); }), test.errors);
        if (*test.errors)
            continue;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Trips(info), test.trips);
    }
}

// Drives the state with bare events, without running a pass. The function needs its blocks only
// because the state is constructed on it.
TEST_F(GoLoopTest, TheStateMachineFollowsItsTable) {
    Statement(Set(Variable(S16(), false, "x"), 1));
    Exit();
    Prepare();
    // One event and the phase expected after it. The list is a single path, each row starting
    // where the one before ended: 1 to 2, 3, 4, 5, once more 5, then 6 and again 6.
    struct Step {
        int32_t event;
        int32_t phase;
    };
    // A change in the first phase, then in the second, then the third.
    const Step steps[] = {{0, 2}, {1, 3}, {0, 4}, {1, 5}, {1, 5}, {0, 6}, {1, 6}};
    GoLoopOptimizerState state(*function_);
    EXPECT_EQ(state.Phase(), 1);
    for (const Step& step : steps) {
        state.Event(step.event);
        EXPECT_EQ(state.Phase(), step.phase);
    }
    // The path above has ended in phase 6, which accepts event 1 and rejects event 0.
    EXPECT_EQ(Errors([&] { state.Event(0); }),
              "[GoLoopOptimizerState::Event]: bad state transition");
    // Phase 1 accepts event 0, as the first row of the path shows, but not event 1. A new object
    // is needed because the first one has moved on.
    GoLoopOptimizerState fresh(*function_);
    EXPECT_EQ(Errors([&] { fresh.Event(1); }),
              "[GoLoopOptimizerState::Event]: bad state transition");
    // 2 is no event of the table in any of these phases, so it is rejected from the start.
    GoLoopOptimizerState invalid(*function_);
    EXPECT_EQ(Errors([&] { invalid.Event(2); }),
              "[GoLoopOptimizerState::Event]: bad state transition");
}

TEST_F(GoLoopTest, OneStepWithoutLoops) {
    Statement(Set(Variable(S16(), false, "x"), 1));
    Exit();
    Prepare();
    GoLoopOptimizerState state(*function_);
    // A return of false means that no further step is wanted. With nothing to change, the one call
    // goes through all the phases up to 6.
    EXPECT_FALSE(state.Optimize());
    EXPECT_EQ(state.Phase(), 6);
    // A finished optimizer takes no further step.
    EXPECT_EQ(Errors([&] { state.Optimize(); }),
              "[GoLoopOptimizerState::Event]: bad state transition");
}

// The whole second phase of a function at class High.
class GoLoopPhaseTest : public GoLoopTest {
protected:
    // Prepares at the low class and switches to the high class afterwards, so the loops reach the
    // second phase still in the form the test wrote. The result is the listing of the finished
    // statements. With no arguments the switches keep their defaults and the goal is size.
    std::string RunPhase2(GoOptimizeFlags switches = {},
                          uint32_t goal = GoOptimizeSettings::kSize) {
        Prepare();
        *function_->Settings() = GoOptimizeSettings(GoOptimizeSettings::kHigh, goal, switches);
        // Drops what preparing has logged, so the entries that remain come from the second phase.
        log_.clear();
        function_->Phase2();
        // The passes work on blocks, while the tests read a flat statement list. Writing the list
        // back comes first; the blocks no longer describe it then, which is why they are marked as
        // stale right after.
        function_->CtrlFlow()->Linearize(function_->Statements(), false);
        function_->MarkControlFlowStale();
        return List();
    }
    // Over the outermost loop of the linearized statements (from the first
    // label a later jump goes back to, to the last such jump): the element
    // addresses computed from `array`'s own address, and the stores that step
    // a pointer variable.
    struct LoopAddressing {
        int fromArray = 0;
        int pointerSteps = 0;
    };
    // Finds the loop by position alone, from labels and jumps, because the loop tree belongs to
    // the blocks and the statements have just been flattened. Only what lies between the loop's
    // label and its back jump is counted, so a pointer set to the array's start in front of the
    // loop adds nothing.
    LoopAddressing CountLoopAddressing(const GoVar* array) {
        const GoCvmList& list = function_->Statements();
        std::vector<GoRootCvm*> roots;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
            roots.push_back(it.current);
        // These start values mean that no loop was found: the first index lies past the end and
        // the last is 0. The check further down then fails, and the counting loop has no statement
        // to visit.
        size_t first = roots.size();
        size_t last = 0;
        for (size_t at = 0; at < roots.size(); ++at) {
            const GoJumpCvm* jump = roots[at]->AsJump();
            // Looks for the jump's target among the statements up to the jump itself; finding it
            // there makes the jump a backward one. A statement that is no jump skips the search.
            for (size_t back = 0; jump && back <= at; ++back) {
                // An inner loop's label stands behind the outer one's, so a target at a smaller
                // index takes the place of the one found before, together with its jump.
                if (roots[back] == jump->Target() && back < first) {
                    first = back;
                    last = std::max(last, at);
                }
            }
        }
        LoopAddressing found;
        EXPECT_LT(first, last) << List();
        for (size_t at = first; at <= last && at < roots.size(); ++at) {
            const GoExprCvm* e = roots[at]->Op1();
            // Visits the operands before the node that holds them, so the statement's expression
            // comes last. The walk has to stop there, or it would go on into the statement above
            // it.
            for (const GoCvm* node = e ? e->FirstLeaf() : nullptr; node;
                 node = node->NextPostOrderConst()) {
                const GoVarAddrCvm* address = node->AsVarAddr();
                found.fromArray += address && address->Variable() == array ? 1 : 0;
                if (node == e)
                    break;
            }
            const GoIndExprCvm* store = e ? e->AsIndExpr(GoCvm::kStore) : nullptr;
            // Counts p = p + step, a pointer variable that receives a pointer addition. A store
            // through a pointer, a plain copy of one and the step of an integer counter are all
            // left out.
            if (store && store->HasVariable() && store->Variable()->Type()->AsPointer() &&
                store->Op2()->Kind() == GoCvm::kPtrAdd)
                ++found.pointerSteps;
        }
        return found;
    }
};

// The trip count is 10 and the body does not read i, so nothing but the exit test needs i. The
// loop can then run on a new counter that goes from 10 down to 0, and since it surely runs once,
// no test is needed in front.
TEST_F(GoLoopPhaseTest, ACountedLoopIsEnteredPastItsTestAndCountsDown) {
    GoVar* i = Variable(S16(), true, "i");
    Loop(i, Const(0, S16()), GoCvm::kGe, Const(10, S16()), 1);
    Exit();
    RunPhase2();
    // Taken once into a local, because reading the log empties it.
    std::string log = Log();
    EXPECT_EQ(log.find("GoLoopOptimizerState::Optimize\nGoLoopOptimizerState::Optimize"),
              std::string::npos)
        << "one step: nothing changes before the third phase\n"
        << log;
    // The entry falls into the body; the test is at the bottom and compares
    // a new counter with 0.
    const GoCvmList& list = function_->Statements();
    bool callSeen = false;
    bool jumpBeforeCall = false;
    bool compareWithTen = false;
    bool compareWithZero = false;
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        GoRootCvm* root = it.current;
        if (root->Kind() == GoCvm::kExprStatement && root->Op1()->AsCall())
            callSeen = true;
        // Any jump ahead of the first call counts, conditional or not: a test at the top and a
        // goto to a test at the bottom would both show up here.
        if (root->AsJump() && !callSeen)
            jumpBeforeCall = true;
        if (root->Kind() == GoCvm::kJumpIfTrue) {
            const GoExprCvm* test = root->Op1();
            // Null when the test has no second operand or when that operand is not a constant,
            // such as a load.
            const GoConstCvm* c = test->Op2() ? test->Op2()->AsConst() : nullptr;
            compareWithTen = compareWithTen || (c && c->Value64() == 10);
            compareWithZero = compareWithZero || (c && c->Value64() == 0);
        }
    }
    EXPECT_TRUE(callSeen);
    EXPECT_FALSE(jumpBeforeCall) << List();
    EXPECT_FALSE(compareWithTen) << List();
    EXPECT_TRUE(compareWithZero) << List();
}

TEST_F(GoLoopPhaseTest, AnUnrolledBodyWithTwoIncrementsCountsDown) {
    // i = 0; top: if (i >= 10) goto end; g(); i++; g(); i++; goto top; end:
    // (the shape a body unrolled by two leaves) runs 5 times.
    GoVar* i = Variable(S16(), true, "i");
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    Statement(Call());
    // Together with the step behind the second call, i grows by 2 in each trip and takes the
    // values 0, 2, 4, 6 and 8 at the test. The analysis has to add both steps up; with a step of 1
    // the new counter would start at 10 and the body would run twice as often.
    Statement(Step(i, 1));
    Statement(Call());
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    RunPhase2();
    // Holds the constant of every conditional jump in the function, or -1 for a test against
    // something else. Comparing the whole list with a single 0 proves both that the old test is
    // gone and that no second one was added.
    std::vector<int64_t> compared;
    int counterStores = 0;
    const GoCvmList& list = function_->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        const GoExprCvm* top = it.current->Op1();
        if (it.current->Kind() == GoCvm::kJumpIfTrue) {
            const GoConstCvm* c = top->Op2() ? top->Op2()->AsConst() : nullptr;
            compared.push_back(c ? c->Value64() : -1);
        }
        const GoIndExprCvm* store = top ? top->AsIndExpr(GoCvm::kStore) : nullptr;
        // The new counter is recognized by its start value, 5 trips, in a variable other than i.
        // Later steps of it store a sum, not a constant, and are not counted.
        if (store && store->HasVariable() && store->Variable() != i &&
            store->Op2()->AsConst() && store->Op2()->AsConst()->Value64() == 5)
            ++counterStores;
    }
    EXPECT_EQ(compared, std::vector<int64_t>{0}) << List();
    EXPECT_EQ(counterStores, 1) << "a new counter set to the trip count\n" << List();
}

TEST_F(GoLoopPhaseTest, WithoutTheLoopOptimizerTheTestStays) {
    GoVar* i = Variable(S16(), true, "i");
    Loop(i, Const(0, S16()), GoCvm::kGe, Const(10, S16()), 1);
    Exit();
    GoOptimizeFlags switches;
    // Switch 9 turns the loop optimizer off; the other switches keep their defaults, so the
    // remaining passes of the second phase still run. The loop is the one that counts down with
    // all defaults.
    switches.Clear(9);
    RunPhase2(switches);
    EXPECT_EQ(Log().find("GoLoopOptimizerState::Optimize"), std::string::npos);
    bool compareWithTen = false;
    const GoCvmList& list = function_->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        if (it.current->Kind() == GoCvm::kJumpIfTrue) {
            const GoConstCvm* c = it.current->Op1()->Op2()->AsConst();
            compareWithTen = compareWithTen || (c && c->Value64() == 10);
        }
    }
    EXPECT_TRUE(compareWithTen);
}

// The body adds i to s, so i has to be stepped in any case. A count-down would be a second
// variable to step beside it, and the comparison with 10 is therefore expected to survive.
TEST_F(GoLoopPhaseTest, ACounterUsedInTheBodyKeepsItsTest) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* s = Variable(S16(), false, "s");
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    Statement(Store(s, GoCvm::NewAdd(Load(s), Load(i))));
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    RunPhase2();
    bool compareWithTen = false;
    const GoCvmList& list = function_->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        if (it.current->Kind() == GoCvm::kJumpIfTrue) {
            const GoConstCvm* c = it.current->Op1()->Op2()->AsConst();
            compareWithTen = compareWithTen || (c && c->Value64() == 10);
        }
    }
    EXPECT_TRUE(compareWithTen) << "the MAXQ keeps a counter that the body reads\n" << List();
}

TEST_F(GoLoopPhaseTest, OnlyTheSpeedGoalGuardsALoopThatMayNotBeEntered) {
    struct Case {
        uint32_t goal;
        // Calls of the optimizer's step, read from the log.
        int steps;
        // Conditional jumps left in the whole function.
        int tests;
    };
    // The guard is a change of the second phase: a second step follows, and
    // the loop tests its bound twice, in front and at its bottom.
    const Case cases[] = {{GoOptimizeSettings::kSpeed, 2, 2}, {GoOptimizeSettings::kSize, 1, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.goal);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        // A global, so its value is unknown at the entry and the loop may run zero times. The
        // calls in the body may also change it, so each test has to read it again.
        GoVar* n = Variable(S16(), false, "n");
        Loop(i, Const(0, S16()), GoCvm::kGe, Load(n), 1);
        Exit();
        Prepare();
        *function_->Settings() =
            GoOptimizeSettings(GoOptimizeSettings::kHigh, test.goal, GoOptimizeFlags());
        log_.clear();
        // Does by hand what RunPhase2() does, but takes the log before the statements are written
        // back.
        function_->Phase2();
        std::string log = Log();
        int steps = 0;
        // Each search starts one character behind the last match, so every entry is found once and
        // the loop ends with the text.
        for (size_t at = log.find("GoLoopOptimizerState::Optimize"); at != std::string::npos;
             at = log.find("GoLoopOptimizerState::Optimize", at + 1))
            ++steps;
        EXPECT_EQ(steps, test.steps) << log;
        function_->CtrlFlow()->Linearize(function_->Statements(), false);
        function_->MarkControlFlowStale();
        int tests = 0;
        const GoCvmList& list = function_->Statements();
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
            tests += it.current->Kind() == GoCvm::kJumpIfTrue ? 1 : 0;
        EXPECT_EQ(tests, test.tests) << List();
    }
}

// A step that changes the function asks for another one, and the last step finds nothing left to
// do. The expected number is therefore the number of steps with a change plus one: splitting, then
// folding, then a step without a change makes 3.
TEST_F(GoLoopPhaseTest, EveryPhaseThatChangesTheFunctionAddsAStep) {
    struct Case {
        const char* function;
        bool splits;    // has the loop that splits
        bool unrolls;   // has the loop that unrolls
        uint32_t goal;
        // Comparing the rows shows what some of them hold back: with 15 off as well the loop is
        // not split, and with 16 off the inner tests of the two halves are not folded, which saves
        // one step.
        std::vector<int> off;  // switches turned off
        int steps;
    };
    // for (i = 0; i < 10; i++) if (i < 4) x++; else y++;  splits at 4 in
    // the first phase; in the second, range folding removes the inner test
    // of both loops. for (j = 0; j < 3; j++) g();  is unrolled in the
    // second phase at the speed goal.
    const Case cases[] = {
        {"no loop", false, false, GoOptimizeSettings::kSize, {}, 1},
        {"nothing changes", true, false, GoOptimizeSettings::kSize, {15, 16, 3, 5}, 1},
        {"split only", true, false, GoOptimizeSettings::kSize, {16, 3, 5}, 2},
        {"split, then folded", true, false, GoOptimizeSettings::kSize, {3, 5}, 3},
        {"split, then the other loop unrolled", true, true, GoOptimizeSettings::kSpeed, {16, 5},
         3},
        {"unrolled only", false, true, GoOptimizeSettings::kSpeed, {16, 5}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.function);
        TearDown();
        SetUp();
        GoVar* x = Variable(S16(), false, "x");
        Statement(Set(x, 1));
        if (test.splits) {
            GoVar* i = Variable(S16(), true, "i");
            GoVar* y = Variable(S16(), false, "y");
            Statement(Set(i, 0));
            GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
            GoLabelCvm* end = GoCvm::NewLabel();
            GoLabelCvm* otherwise = GoCvm::NewLabel();
            GoLabelCvm* join = GoCvm::NewLabel();
            Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())),
                 end);
            // This test inside the body divides the trips: i from 0 to 3 steps x, i from 4 to 9
            // steps y. Split at 4, each of the two loops has an inner test with a fixed answer.
            Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(4, S16())),
                 otherwise);
            Statement(Step(x, 1));
            Goto(join);
            AddLabel(otherwise);
            Statement(Step(y, 1));
            AddLabel(join);
            Statement(Step(i, 1));
            Goto(top);
            AddLabel(end);
        }
        if (test.unrolls)
            Loop(Variable(S16(), true, "j"), Const(0, S16()), GoCvm::kGe, Const(3, S16()), 1);
        Exit();
        GoOptimizeFlags switches;
        for (int n : test.off)
            switches.Clear(n);
        RunPhase2(switches, test.goal);
        // Every step but the last is followed by the clean-up's value
        // numbering.
        int steps = 0;
        // Value numbering may run several times between two steps, so only its first entry after a
        // step is counted. The flag is raised by a step and lowered by that entry.
        int cleanUps = 0;
        bool afterStep = false;
        for (const std::string& entry : log_) {
            if (entry == "GoLoopOptimizerState::Optimize") {
                ++steps;
                afterStep = true;
            } else if (entry == "GoValueNumberPass 1" && afterStep) {
                ++cleanUps;
                afterStep = false;
            }
        }
        EXPECT_EQ(steps, test.steps) << Log();
        // The last step changes nothing and so needs no clean-up: 3 steps have 2 of them, and a
        // single step has none.
        EXPECT_EQ(cleanUps, test.steps - 1) << Log();
    }
}

// The speed goal replaces the index arithmetic by a pointer that moves two bytes per trip.
// Elements a fixed distance apart must share it, since a pointer for each would cost a variable
// and a step for each.
TEST_F(GoLoopPhaseTest, ElementsOfOneArrayShareOneNewCounterUnderTheSpeedGoal) {
    struct Case {
        uint32_t goal;
        // An unsigned counter, converted to the signed index type.
        bool unsignedCounter;
        // Element addresses computed from the array's address in the
        // loop, and stores that step a pointer.
        int fromArray;
        int pointerSteps;
    };
    // for (i = 0; i < 19; i++) a[i] = a[i + 1]: one pointer counter serves
    // both, the second element at two bytes from it. The size goal adds no
    // counter. With an unsigned i the element addresses are converted
    // descriptions whose base is the array's address: still one counter.
    const Case cases[] = {{GoOptimizeSettings::kSpeed, false, 0, 1},
                          {GoOptimizeSettings::kSize, false, 2, 0},
                          {GoOptimizeSettings::kSpeed, true, 0, 1}};
    for (const Case& test : cases) {
        // Two rows have the same goal, so the trace number combines goal and signedness to tell
        // them apart.
        SCOPED_TRACE(test.goal * 2 + test.unsignedCounter);
        TearDown();
        SetUp();
        PaType* counterType = test.unsignedCounter ? U16() : S16();
        GoVar* i = Variable(counterType, true, "i");
        GoVar* a = Variable(Array(S16(), 20), false, "a");
        // Builds a new tree on every call, because a node has one parent and the two addresses
        // cannot share their operands.
        auto element = [&](int64_t plus) {
            GoExprCvm* index = Load(i);
            if (plus)
                index = GoCvm::NewAdd(index, Const(plus, counterType));
            // The addition is made first, in the counter's type, and its sum is converted, as in
            // (int)(u + 1). The description of the counter has to carry the constant 1 through the
            // conversion to place the second element next to the first.
            if (test.unsignedCounter)
                index = GoCvm::NewCast(index, S16(), 0);
            return GoCvm::NewPointerAddTyped(PointerTo(S16()),
                                             GoCvm::NewVarAddr(a, PointerTo(S16())),
                                             GoCvm::NewMul(index, Const(2, S16())));
        };
        Statement(Set(i, 0));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        // The bound is 19 for 20 elements, so a[i + 1] reaches a[19] in the last trip and stays
        // inside the array.
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(19, counterType)), end);
        Statement(GoCvm::NewStore(S16(), element(0),
                                  GoCvm::NewLoad(S16(), element(1), nullptr, 0), nullptr, 0));
        Statement(Step(i, 1));
        Goto(top);
        AddLabel(end);
        Exit();
        GoOptimizeFlags switches;
        switches.Clear(3);
        RunPhase2(switches, test.goal);
        const LoopAddressing found = CountLoopAddressing(a);
        EXPECT_EQ(found.fromArray, test.fromArray) << List();
        EXPECT_EQ(found.pointerSteps, test.pointerSteps) << List();
    }
}

// The inner loop's last block falls through to the goto, so the outer back edge starts in a block
// that belongs to the inner loop too. A new counter must still step once per outer trip, where i
// does, and not once per inner trip.
TEST_F(GoLoopPhaseTest, LoopsWhoseLatchIsInAnInnerLoopGetNewCounters) {
    struct Case {
        const char* loop;
        uint32_t goal;
        // Element addresses computed from the array's address in the loop,
        // and stores that step a pointer.
        int fromArray;
        int pointerSteps;
    };
    // for (i = 0; i < 20; i++) { g(); a[i] = 0; k = m; do g(); while (--k); }
    // steps back from the inner loop's block.
    const Case cases[] = {
        {"speed", GoOptimizeSettings::kSpeed, 0, 1},
        {"size", GoOptimizeSettings::kSize, 1, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.loop);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* k = Variable(S16(), true, "k");
        GoVar* m = Variable(S16(), false, "m");
        GoVar* a = Variable(Array(S16(), 20), false, "a");
        Statement(Set(i, 0));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(20, S16())), end);
        Statement(Call());
        Statement(GoCvm::NewStore(S16(),
                                  GoCvm::NewPointerAddTyped(PointerTo(S16()),
                                                            GoCvm::NewVarAddr(a, PointerTo(S16())),
                                                            GoCvm::NewMul(Load(i), Const(2, S16()))),
                                  Const(0, S16()), nullptr, 0));
        // Stands in front of the inner loop and so runs once per outer trip, even though the jump
        // back to the top comes much later.
        Statement(Step(i, 1));
        Statement(Store(k, Load(m)));
        GoLabelCvm* inner = AddLabel(GoCvm::NewLabel());
        Statement(Call());
        Statement(Step(k, -1));
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(k), Const(0, S16())), inner);
        Goto(top);
        AddLabel(end);
        Exit();
        RunPhase2({}, test.goal);
        const LoopAddressing found = CountLoopAddressing(a);
        // The range counted is the outer loop's, whose label comes first. The inner counter k is
        // an integer, so its steps do not appear among the pointer steps.
        EXPECT_EQ(found.fromArray, test.fromArray) << List();
        EXPECT_EQ(found.pointerSteps, test.pointerSteps) << List();
    }
}

// Takes a value that is linear in the counter apart into a base and a constant to be added to it,
// so that values with the same base can share one new counter. The constant has to be scaled and
// negated along with the operations it is moved out of.
TEST_F(GoLoopTest, SplittingACounterValueMovesItsConstantsOut) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    auto plus = [](GoExprCvm* e, int64_t c) { return GoCvm::NewAdd(e, Const(c, S16())); };
    auto twice = [](GoExprCvm* e) { return GoCvm::NewMul(e, Const(2, S16())); };
    struct Case {
        const char* value;
        GoExprCvm* expression;
        // The kind of node expected on top of the base, or -1 where no base may come back.
        int32_t baseKind;
        int64_t constant;
        const char* error;
    };
    // (i + 3) * 2 is i * 2 + 6. In the address the 4 stands outside the multiplication and the 1
    // inside, which gives 4 + 1 * 2 = 6. -(i - 5) is -i + 5. A constant cannot be taken out of a
    // division that way, as the quotient is rounded, so i / 3 must raise the error.
    Case cases[] = {
        {"(i + 3) * 2", twice(plus(Load(i), 3)), GoCvm::kMul, 6, ""},
        {"a + 4 + (i + 1) * 2",
         GoCvm::NewPointerAddTyped(
             PointerTo(S16()),
             GoCvm::NewPointerAddTyped(PointerTo(S16()), GoCvm::NewVarAddr(a, PointerTo(S16())),
                                       Const(4, S16())),
             twice(plus(Load(i), 1))),
         GoCvm::kPtrAdd, 6, ""},
        {"-(i - 5)", GoCvm::NewNegate(GoCvm::NewSub(Load(i), Const(5, S16()))), GoCvm::kNeg, 5,
         ""},
        {"i / 3", GoCvm::NewBinary(GoCvm::kDiv, Load(i), Const(3, S16())), -1,
         0, "Illegal operation in Loop Counter"},
    };
    // Each value is stored to a variable of its own inside the loop.
    std::vector<GoVar*> sinks;
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    // The trees become part of the function here, so from now on they are looked up through their
    // variable and no longer through the table.
    for (const Case& test : cases) {
        sinks.push_back(Variable(test.expression->Type(), false, test.value));
        Statement(Store(sinks.back(), test.expression));
    }
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->ExitCounter(), nullptr);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].value);
        GoExprCvm* value = StoredValue(sinks[k]);
        ASSERT_NE(value, nullptr);
        // None of the expected constants is -1, so a call that leaves the constant unset cannot
        // pass by chance.
        int64_t constant = -1;
        GoExprCvm* base = nullptr;
        // The base is assigned inside the lambda but declared outside, so it is still null when
        // the error ends the call early.
        std::string errors = Errors([&] {
            base = GoLoopCounterRewrite::SplitConstant(value, info->ExitCounter(), info, Maker(),
                                                       constant);
        });
        if (*cases[k].error)
            EXPECT_NE(errors.find(cases[k].error), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");
        if (cases[k].baseKind < 0) {
            EXPECT_EQ(base, nullptr);
            continue;
        }
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->Kind(), cases[k].baseKind);
        EXPECT_EQ(constant, cases[k].constant);
        // No constant is left under an addition in the base.
        for (const GoCvm* node = base->FirstLeaf(); node; node = node->NextPostOrderConst()) {
            const GoCvm* parent = node == base ? nullptr : node->Parent();
            EXPECT_FALSE(node->AsConst() && parent &&
                         (parent->Kind() == GoCvm::kAdd || parent->Kind() == GoCvm::kPtrAdd));
            if (node == base)
                break;
        }
        // The base is a tree of its own that the test has to delete; the statement's value stays
        // with the function.
        GoDeleteTrees(nullptr, base);
    }
}

// Works on descriptions alone, with counters filled in by hand and no loop around them. A
// description stands for counter * multiplier + offset, together with the range of counter values
// for which that is exact in the value's type.
TEST_F(GoLoopTest, CounterDescriptionsFollowArithmeticAndConversions) {
    GoInductionVariable counter;
    counter.step = 1;
    counter.type = S16();
    GoLoopCounterInfo info;
    info.InitForCounter(&counter);
    EXPECT_TRUE(info.IsIdentity());
    EXPECT_FALSE(info.HasMultiplier());
    EXPECT_TRUE(info.MultiplyBy(3));
    // Negating turns the factor 3 from the line above into -3; both calls change the description
    // in place.
    info.Negate();
    EXPECT_EQ(info.Multiplier(), -3);
    EXPECT_FALSE(info.IsIdentity());
    EXPECT_FALSE(info.MultiplyBy(0)) << "a zero multiplier fails";

    // (signed char)(i + 1) is exact for -129 <= i <= 126.
    GoLoopCounterInfo plusOne;
    plusOne.InitForCounter(&counter);
    std::unique_ptr<GoExprCvm> one(Const(1, S16()));
    plusOne.AddConstant(one.get());
    EXPECT_EQ(plusOne.OffsetValue(), 1);
    ASSERT_TRUE(plusOne.HighestExact());
    // i + 1 must not exceed 32767, so the counter may go up to 32766.
    EXPECT_EQ(*plusOne.HighestExact(), 32766);
    // The variable only gives the cast an operand. The conversion is described by the cast's
    // types, and the description still belongs to the counter above.
    GoVar* v = Variable(S16(), true, "v");
    std::unique_ptr<GoExprCvm> narrow(GoCvm::NewCast(Load(v), S8(), 0));
    ASSERT_TRUE(plusOne.CanConvert(narrow.get()));
    ASSERT_TRUE(plusOne.Convert(narrow.get()));
    EXPECT_TRUE(plusOne.IsConverted());
    EXPECT_EQ(*plusOne.HighestExact(), 126);
    // The narrow type holds -128 to 127, and taking off the offset of 1 gives -129 to 126 for the
    // counter.
    EXPECT_EQ(*plusOne.LowestExact(), -129);
    int64_t value = 0;
    EXPECT_TRUE(plusOne.Evaluate(126, value));
    EXPECT_EQ(value, 127);
    EXPECT_FALSE(plusOne.Evaluate(127, value)) << "128 does not fit";

    // u + 65535 is u - 1 in 16 bits.
    GoInductionVariable down;
    down.step = -1;
    down.type = U16();
    GoLoopCounterInfo minusOne;
    minusOne.InitForCounter(&down);
    std::unique_ptr<GoExprCvm> all(Const(65535, U16()));
    minusOne.AddConstant(all.get());
    // The offset is kept as the small signed number and not as 65535; otherwise every value
    // computed from it would seem to leave the 16-bit range.
    EXPECT_EQ(minusOne.OffsetValue(), -1);
    int64_t step = 0;
    // The step of the described value is the counter's step times the multiplier, here -1 * 1. The
    // offset does not enter into it.
    EXPECT_TRUE(minusOne.Step(step));
    EXPECT_EQ(step, -1);

    GoLoopCounterInfo same;
    same.InitForCounter(&counter);
    // Combine() works on its left operand, so a copy is used and the original can serve again
    // below.
    GoLoopCounterInfo difference = same;
    EXPECT_FALSE(difference.Combine(GoCvm::kSub, same)) << "i - i has no counter left";
    GoLoopCounterInfo twice = same;
    EXPECT_TRUE(twice.Combine(GoCvm::kAdd, same));
    EXPECT_EQ(twice.Multiplier(), 2);
    // It has the same type, but it is another object and so another counter. Two descriptions are
    // added by adding their multipliers, which makes sense only when both count the same thing.
    GoInductionVariable second;
    second.type = S16();
    GoLoopCounterInfo foreign;
    foreign.InitForCounter(&second);
    EXPECT_FALSE(same.Combine(GoCvm::kAdd, foreign)) << "a counter of its own";
}

TEST_F(GoLoopTest, InexactDescriptionsEvaluateTheirConstantPart) {
    // (int)u * 2 + n with an invariant n: the value at a counter value is its
    // constant part, within the counters the conversion keeps exact.
    GoInductionVariable counter;
    counter.step = 1;
    counter.type = U16();
    GoVar* n = Variable(S16(), false, "n");
    GoVar* u = Variable(U16(), true, "u");
    GoLoopCounterInfo scaled;
    scaled.InitForCounter(&counter);
    std::unique_ptr<GoExprCvm> toSigned(GoCvm::NewCast(Load(u), S16(), 0));
    ASSERT_TRUE(scaled.Convert(toSigned.get()));
    EXPECT_TRUE(scaled.MultiplyBy(2));
    // A load of n can be added because n does not change in the loop, but it has no number at this
    // point. The description keeps it as an unknown part and is no longer exact.
    std::unique_ptr<GoExprCvm> invariant(Load(n));
    scaled.AddConstant(invariant.get());
    EXPECT_FALSE(scaled.IsExact());
    int64_t value = 0;
    EXPECT_TRUE(scaled.Evaluate(30, value));
    // The counter part is 30 * 2 = 60, and n is not included, so a caller may compare such values
    // only between descriptions with the same unknown part.
    EXPECT_EQ(value, 60);
    // 16384 * 2 is one more than the largest signed 16-bit value, so the last counter that can be
    // evaluated is 16383.
    EXPECT_FALSE(scaled.Evaluate(16384, value)) << "32768 does not fit";

    // (long)(u + n) wraps at 16 bits where u + n does: a counter of the wider
    // type would not, so the conversion ends the description.
    GoLoopCounterInfo sum;
    // With n = 1 and u = 65535 the 16-bit sum is 0, while a counter in the long type would go on
    // to 65536. As n is unknown, that case cannot be ruled out.
    sum.InitForCounter(&counter);
    std::unique_ptr<GoExprCvm> other(Load(n));
    sum.AddConstant(other.get());
    std::unique_ptr<GoExprCvm> widen(GoCvm::NewCast(Load(u), S32(), 0));
    EXPECT_FALSE(sum.Convert(widen.get()));
    GoLoopCounterInfo exact;
    exact.InitForCounter(&counter);
    EXPECT_TRUE(exact.Convert(widen.get())) << "an exact sum widens";
}

TEST_F(GoLoopTest, CountersThatStepTogetherCombine) {
    // i = 0, j = 3, k = 0, m = n, d = 20; while (i < 10) { ...; i++; j++;
    // k += 2; m++; d--; }: a sum of two counters of the loop is linear in
    // the first when the second starts at a constant and steps by as much.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* j = Variable(S16(), true, "j");
    GoVar* k = Variable(S16(), true, "k");
    GoVar* m = Variable(S16(), true, "m");
    GoVar* d = Variable(S16(), true, "d");
    GoVar* n = Variable(S16(), false, "n");
    struct Case {
        const char* value;
        GoExprCvm* expression;
        // The left operand's counter is the one that carries the description, so d - i is
        // expressed in d.
        GoVar* counter; // null: not linear in a counter
        int64_t multiplier;
    };
    // With j = i + 3, i + j is 2 * i + 3. With i = 20 - d, d - i is 2 * d - 20. i - j is always -3
    // and i + d always 20, so no counter is left in them. k steps by 2 where i steps by 1, and m
    // starts at the unknown n, so neither can be written in terms of i with a constant.
    Case cases[] = {
        {"i + j", GoCvm::NewAdd(Load(i), Load(j)), i, 2},
        {"d - i", GoCvm::NewSub(Load(d), Load(i)), d, 2},
        {"i - j", GoCvm::NewSub(Load(i), Load(j)), nullptr, 0},
        {"i + d", GoCvm::NewAdd(Load(i), Load(d)), nullptr, 0},
        {"i + k", GoCvm::NewAdd(Load(i), Load(k)), nullptr, 0},
        {"i + m", GoCvm::NewAdd(Load(i), Load(m)), nullptr, 0},
    };
    std::vector<GoVar*> sinks;
    Statement(Set(i, 0));
    Statement(Set(j, 3));
    Statement(Set(k, 0));
    Statement(Store(m, Load(n)));
    Statement(Set(d, 20));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    for (const Case& test : cases) {
        sinks.push_back(Variable(S16(), false, test.value));
        Statement(Store(sinks.back(), test.expression));
    }
    // All the steps follow the stores, so each stored value sees its counters from the same trip.
    Statement(Step(i, 1));
    Statement(Step(j, 1));
    Statement(Step(k, 2));
    Statement(Step(m, 1));
    Statement(Step(d, -1));
    Goto(top);
    AddLabel(end);
    Exit();
    GoLoopInfoImpl* info = Analyze();
    ASSERT_NE(info, nullptr);
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].value);
        const GoExprCvm* value = StoredValue(sinks[c]);
        ASSERT_NE(value, nullptr);
        GoLoopCounterInfo found;
        bool linear = info->IsCounterLinear(value, found, 1);
        ASSERT_EQ(linear, cases[c].counter != nullptr);
        if (!linear)
            continue;
        EXPECT_EQ(found.Counter()->variable, cases[c].counter);
        EXPECT_EQ(found.Multiplier(), cases[c].multiplier);
        EXPECT_FALSE(found.IsExact()) << "the other counter's start is no constant of the first";
    }
}

// Both reads are written as a[i], but i has been stepped between them: in the first trip the body
// reads a[0] and the test reads a[1]. One pointer serves both if it moves where i does, whereas a
// rewrite that ignored the position of the read would be off by one element.
TEST_F(GoLoopPhaseTest, AnElementReadAfterTheStepInTheBottomTestSharesTheNewCounter) {
    // i = 0; do { s += a[i]; i++; } while (a[i] != 0): the test reads its
    // element where the new counter has already stepped.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* s = Variable(S16(), false, "s");
    GoVar* a = Variable(Array(S16(), 20), false, "a");
    auto element = [&] {
        return GoCvm::NewLoad(S16(),
                              GoCvm::NewPointerAddTyped(PointerTo(S16()),
                                                        GoCvm::NewVarAddr(a, PointerTo(S16())),
                                                        GoCvm::NewMul(Load(i), Const(2, S16()))),
                              nullptr, 0);
    };
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    Statement(Store(s, GoCvm::NewAdd(Load(s), element())));
    Statement(Step(i, 1));
    // The only test is at the bottom, so the body runs at least once, and the trip count depends
    // on the array's contents. The new counter must do without a known count.
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, element(), Const(0, S16())), top);
    Exit();
    GoOptimizeFlags switches;
    switches.Clear(3);
    RunPhase2(switches, GoOptimizeSettings::kSpeed);
    const LoopAddressing found = CountLoopAddressing(a);
    EXPECT_EQ(found.fromArray, 0) << List();
    EXPECT_EQ(found.pointerSteps, 1) << List();
}

// In a signed char 200 is 200 - 256 = -56. For i from 0 to 9 the sum i + 200 runs from 200 to 209,
// which narrows to -56 to -47, the same as i + -56 computed without widening.
TEST_F(GoLoopPhaseTest, NarrowedSumsOfACounterLoseTheirCasts) {
    // for (i = 0; i < 10; i++) { v = (signed char)(i + 200); w = (signed
    // char)(int)i; } with a signed char i: under the speed goal the values
    // become i + -56 and i (value numbering drops the second pair of casts
    // under either goal).
    struct Case {
        uint32_t goal;
        // Casts left in the whole function. Under the size goal the two in the value of v remain,
        // while the pair in the value of w is gone.
        int casts;
    };
    const Case cases[] = {{GoOptimizeSettings::kSpeed, 0}, {GoOptimizeSettings::kSize, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.goal);
        TearDown();
        SetUp();
        GoVar* i = Variable(S8(), true, "i");
        GoVar* v = Variable(S8(), false, "v");
        GoVar* w = Variable(S8(), false, "w");
        Statement(Set(i, 0));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S8())), end);
        Statement(Store(v, GoCvm::NewCast(GoCvm::NewAdd(GoCvm::NewCast(Load(i), S16(), 0),
                                                        Const(200, S16())),
                                          S8(), 0)));
        Statement(Store(w, GoCvm::NewCast(GoCvm::NewCast(Load(i), S16(), 0), S8(), 0)));
        Statement(Step(i, 1));
        Goto(top);
        AddLabel(end);
        Exit();
        GoOptimizeFlags switches;
        switches.Clear(3);
        RunPhase2(switches, test.goal);
        int casts = 0;
        bool minus56 = false;
        const GoCvmList& list = function_->Statements();
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            const GoExprCvm* e = it.current->Op1();
            for (const GoCvm* node = e ? e->FirstLeaf() : nullptr; node;
                 node = node->NextPostOrderConst()) {
                casts += node->Kind() == GoCvm::kCast ? 1 : 0;
                const GoConstCvm* c = node->AsConst();
                // Wrapping makes the check independent of whether the constant is held as 200 or
                // as -56. The size must be tested too: the 16-bit 200 that stays under the size
                // goal would also wrap to -56.
                minus56 = minus56 || (c && c->Type()->Size() == 1 &&
                                      GoWrapToType(c->Value64(), S8()) == -56);
                if (node == e)
                    break;
            }
        }
        EXPECT_EQ(casts, test.casts) << List();
        EXPECT_EQ(minus56, test.goal == GoOptimizeSettings::kSpeed) << List();
    }
}

} // namespace
