// Loop unrolling, loop splitting and range-condition folding through the
// second phase of a function at class High: what stays a loop, how many
// copies of the body there are, and which tests become constants.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/loop/GoLoopOptimizer.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

class GoLoopUnrollTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        callee_ = nullptr;
        cells_ = Variable(Array(S16(), 40), false, "cells");
    }

    GoExprCvm* Call() {
        if (!callee_)
            callee_ = Variable(PointerTo(S16()), false, "g");
        return GoCvm::NewFCall(nullptr, S16(), Load(callee_), GoCvm::NewArgListEnd(), nullptr,
                               nullptr, nullptr);
    }
    GoExprCvm* Step(GoVar* v, int64_t step) {
        return Store(v, GoCvm::NewAdd(Load(v), Const(step, v->Type())));
    }
    // cells[i] = value
    GoExprCvm* StoreCell(GoVar* i, GoExprCvm* value) {
        GoExprCvm* element = GoCvm::NewPointerAddTyped(
            PointerTo(S16()), GoCvm::NewVarAddr(cells_, PointerTo(S16())),
            GoCvm::NewMul(Load(i), Const(2, S16())));
        return GoCvm::NewStore(S16(), element, value, nullptr, 0);
    }

    // i = start; top: if (i >= bound) goto end; body; i += step; goto top; end:
    template <class Body>
    void Loop(GoVar* i, int64_t start, GoExprCvm* bound, int64_t step, Body body) {
        Statement(Store(i, Const(start, i->Type())));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), bound), end);
        body();
        Statement(Step(i, step));
        Goto(top);
        AddLabel(end);
    }

    // The second phase at class High and the goal; the list afterwards.
    void Run(uint32_t goal, GoOptimizeFlags switches = {}) {
        Input(GoOptimizeSettings::kLow);
        function_->BuildControlFlow();
        function_->ScalarPasses();
        *function_->Settings() = GoOptimizeSettings(GoOptimizeSettings::kHigh, goal, switches);
        function_->Phase2();
        function_->CtrlFlow()->Linearize(function_->Statements(), false);
        function_->MarkControlFlowStale();
    }

    struct Counts {
        int stores = 0;    // stores through a computed address
        int calls = 0;
        int backward = 0;  // jumps to a label at or before them
        std::vector<int64_t> compared;  // constants compared in conditional jumps
    };
    Counts Count() const {
        Counts counts;
        std::map<const GoRootCvm*, int> positions = Positions();
        const GoCvmList& list = function_->Statements();
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            GoRootCvm* root = it.current;
            GoExprCvm* e = root->Op1();
            if (root->Kind() == GoCvm::kExprStatement && e) {
                if (e->Kind() == GoCvm::kStore && e->Op1()->Kind() != GoCvm::kVarAddr)
                    ++counts.stores;
                if (e->AsCall())
                    ++counts.calls;
            }
            if (const GoJumpCvm* jump = root->AsJump()) {
                auto target = positions.find(jump->Target());
                if (target != positions.end() && target->second <= positions.at(root))
                    ++counts.backward;
                if (root->Kind() == GoCvm::kJumpIfTrue && e && e->Op2() && e->Op2()->AsConst())
                    counts.compared.push_back(e->Op2()->AsConst()->Value64());
            }
        }
        return counts;
    }
    static bool Has(const std::vector<int64_t>& values, int64_t value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    }

    GoVar* callee_ = nullptr;
    GoVar* cells_ = nullptr;
};

TEST_F(GoLoopUnrollTest, ConstantCountsUnrollAtTheSpeedGoalOnly) {
    struct Case {
        int64_t count;
        uint32_t goal;
        bool unroll;  // switch 3
        int stores;
        int backward;
    };
    const Case cases[] = {
        // Run once: straight code at either goal, a part of unrolling.
        {1, GoOptimizeSettings::kSize, true, 1, 0},
        {1, GoOptimizeSettings::kSpeed, true, 1, 0},
        {1, GoOptimizeSettings::kSpeed, false, 1, 1},
        // Three stores replace the loop at the speed goal.
        {3, GoOptimizeSettings::kSpeed, true, 3, 0},
        {3, GoOptimizeSettings::kSize, true, 1, 1},
        {3, GoOptimizeSettings::kSpeed, false, 1, 1},
        // Unrolled by a factor of the count: 3 divides 6 and 9.
        {6, GoOptimizeSettings::kSpeed, true, 3, 1},
        {9, GoOptimizeSettings::kSpeed, true, 3, 1},
        // 7 has no factor up to 3: one iteration in front, then 3 copies of
        // the six left.
        {7, GoOptimizeSettings::kSpeed, true, 4, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.count) + (test.goal ? " speed" : " size") +
                     (test.unroll ? "" : " no_unroll"));
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        Loop(i, 0, Const(test.count, S16()), 1, [&] { Statement(StoreCell(i, Const(0, S16()))); });
        Exit();
        GoOptimizeFlags switches;
        if (!test.unroll)
            switches.Clear(3);
        Run(test.goal, switches);
        Counts counts = Count();
        EXPECT_EQ(counts.stores, test.stores) << List();
        EXPECT_EQ(counts.backward, test.backward) << List();
    }
}

TEST_F(GoLoopUnrollTest, WhatCannotBeCopiedOrCountedStaysALoop) {
    struct Case {
        const char* body;
        int stores;
        int backward;
    };
    // A store through a pointer that the loop loads from memory it writes
    // is neither invariant nor linear; inline assembler and a switch are
    // roots that are not copied.
    const Case cases[] = {{"pointer", 1, 1}, {"asm", 1, 1}, {"plain", 3, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* p = Variable(PointerTo(S16()), false, "p");
        std::string body = test.body;
        Loop(i, 0, Const(3, S16()), 1, [&] {
            if (body == "pointer") {
                Statement(GoCvm::NewStore(S16(), Load(p), Const(0, S16()), nullptr, 0));
                Statement(Store(p, GoCvm::NewPointerAddTyped(PointerTo(S16()), Load(p),
                                                             Load(i))));
            } else {
                Statement(StoreCell(i, Const(0, S16())));
            }
            if (body == "asm")
                Add(GoCvm::NewAsm("NOP", nullptr));
        });
        Exit();
        Run(GoOptimizeSettings::kSpeed);
        Counts counts = Count();
        EXPECT_EQ(counts.stores, test.stores) << List();
        EXPECT_EQ(counts.backward, test.backward) << List();
    }
}

TEST_F(GoLoopUnrollTest, ARunTimeCountUnrollsFourTimesBehindTheRemainder) {
    struct Case {
        size_t cells;  // the array bounds the trip count
        uint32_t goal;
        int stores;
    };
    // One store in the remainder loop and four in the rounds; none with a
    // trip bound below 16 or at the size goal.
    const Case cases[] = {{40, GoOptimizeSettings::kSpeed, 5},
                          {10, GoOptimizeSettings::kSpeed, 1},
                          {40, GoOptimizeSettings::kSize, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.cells) + (test.goal ? " speed" : " size"));
        TearDown();
        SetUp();
        cells_ = Variable(Array(S16(), test.cells), false, "cells");
        GoVar* i = Variable(S16(), true, "i");
        GoVar* n = Variable(S16(), false, "n");
        // Entered: a guard in front (as the speed goal's counter rewriting
        // would add one) is not needed for the count itself.
        GoLabelCvm* skip = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Const(0, S16()), Load(n)), skip);
        Loop(i, 0, Load(n), 1, [&] { Statement(StoreCell(i, Const(0, S16()))); });
        AddLabel(skip);
        Exit();
        Run(test.goal);
        EXPECT_EQ(Count().stores, test.stores) << List();
    }
}

TEST_F(GoLoopUnrollTest, AGuardedBoundOfOneKeepsTheTestOfALoopThatMayNotRun) {
    // if (n < 2) for (i = 0; i < n; i++) g();  runs g 0 or 1 times.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* n = Variable(S16(), false, "n");
    GoLabelCvm* skip = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(n), Const(2, S16())), skip);
    Loop(i, 0, Load(n), 1, [&] { Statement(Call()); });
    AddLabel(skip);
    Exit();
    Run(GoOptimizeSettings::kSize);
    // The loop may be straight code now, but a test of n must decide
    // whether g runs.
    int tests = 0;
    const GoCvmList& list = function_->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        GoRootCvm* root = it.current;
        if (root->Kind() == GoCvm::kJumpIfTrue && root->Op1()->Kind() != GoCvm::kConst)
            ++tests;
    }
    EXPECT_GE(tests, 2) << "the guard and the loop's own test\n" << List();
}

TEST_F(GoLoopUnrollTest, RangeFoldingDecidesTestsThatHoldOverTheWholeRange) {
    struct Case {
        const char* test;
        bool isUnsigned;
        int64_t bound;  // the loop's
        int64_t step;
        int32_t kind;   // of the inner test, on i * multiplier
        int64_t multiplier;
        int64_t constant;
        bool folded;
    };
    const Case cases[] = {
        {"i < 100 over 0..9", false, 10, 1, GoCvm::kLt, 1, 100, true},
        {"i < 4 over 0..9", false, 10, 1, GoCvm::kLt, 1, 4, false},
        {"i >= 0 over 0..9", false, 10, 1, GoCvm::kGe, 1, 0, true},
        {"i == 9 over 0..9", false, 10, 1, GoCvm::kEq, 1, 9, false},
        {"i == 11 over 0..9", false, 10, 1, GoCvm::kEq, 1, 11, true},
        {"i != 7 over 0, 2, 4, ...", false, 20, 2, GoCvm::kNe, 1, 7, true},
        {"i != 8 over 0, 2, 4, ...", false, 20, 2, GoCvm::kNe, 1, 8, false},
        // i * 3u wraps for unsigned i up to 29998: true for some values.
        {"i * 3u < 30000u over 0..29998", true, 29999, 1, GoCvm::kLt, 3, 30000, false},
        {"i * 3u < 30000u over 0..99", true, 100, 1, GoCvm::kLt, 3, 30000, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.test);
        TearDown();
        SetUp();
        PaType* type = test.isUnsigned ? U16() : S16();
        GoVar* i = Variable(type, true, "i");
        GoVar* x = Variable(type, false, "x");
        Loop(i, 0, Const(test.bound, type), test.step, [&] {
            GoLabelCvm* over = GoCvm::NewLabel();
            GoExprCvm* value = Load(i);
            if (test.multiplier != 1)
                value = GoCvm::NewMul(value, Const(test.multiplier, type));
            // Skip the store when the test fails.
            GoCmpCvm* compare = GoCvm::NewCompare(test.kind, 0, value, Const(test.constant, type));
            GoCvm::NegateComparisonKind(compare);
            Jump(GoCvm::kJumpIfTrue, compare, over);
            Statement(Store(x, GoCvm::NewAdd(Load(x), Const(1, type))));
            AddLabel(over);
        });
        Exit();
        GoOptimizeFlags switches;
        switches.Clear(3);
        switches.Clear(10);
        switches.Clear(5); // closed-form elimination would take the whole loop
        Run(GoOptimizeSettings::kSize, switches);
        Counts counts = Count();
        EXPECT_EQ(!Has(counts.compared, test.constant), test.folded) << List();
    }
}

TEST_F(GoLoopUnrollTest, TwoCounterExitsFoldNothing) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* x = Variable(S16(), false, "x");
    Statement(Store(i, Const(0, S16())));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* end = GoCvm::NewLabel();
    GoLabelCvm* over = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(100, S16())), over);
    Statement(Store(x, GoCvm::NewAdd(Load(x), Const(1, S16()))));
    AddLabel(over);
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kEq, 0, Load(i), Const(20, S16())), end);
    Statement(Step(i, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    GoOptimizeFlags switches;
    switches.Clear(3);
    switches.Clear(10);
    Run(GoOptimizeSettings::kSize, switches);
    EXPECT_TRUE(Has(Count().compared, 100)) << List();
}

TEST_F(GoLoopUnrollTest, ALoopSplitsWhereItsInnerTestChangesOnce) {
    struct Case {
        const char* test;
        int64_t bound;  // i from start while i < bound
        bool startKnown;
        int32_t kind;   // then-branch when i kind constant
        int64_t constant;
        int switchWays; // the then-branch is a switch of that many ways
        bool headerCall; // the header calls before its exit test
        bool otherwise;  // the else-branch has a block of its own
        int loops;
    };
    const Case cases[] = {
        {"i < 4 over 0..9", 10, true, GoCvm::kLt, 4, 0, false, true, 2},
        {"i >= 7 over 0..9", 10, true, GoCvm::kGe, 7, 0, false, true, 2},
        {"i == 0: the first iteration", 10, true, GoCvm::kEq, 0, 0, false, true, 2},
        {"i == 9: the last iteration", 10, true, GoCvm::kEq, 9, 0, false, true, 2},
        {"i == 5: in the middle", 10, true, GoCvm::kEq, 5, 0, false, true, 1},
        {"i < 40: no change in the range", 10, true, GoCvm::kLt, 40, 0, false, true, 1},
        {"one trip", 1, true, GoCvm::kLt, 1, 0, false, true, 1},
        {"a start not known", 10, false, GoCvm::kLt, 4, 0, false, true, 1},
        {"a switch of three ways", 10, true, GoCvm::kLt, 4, 3, false, true, 1},
        {"five blocks with a switch of two ways", 10, true, GoCvm::kLt, 4, 2, false, false, 2},
        {"six blocks", 10, true, GoCvm::kLt, 4, 2, false, true, 1},
        {"a call in the header before the test", 10, true, GoCvm::kLt, 4, 0, true, true, 2},
        {"a call in the header, i == 0", 10, true, GoCvm::kEq, 0, 0, true, true, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.test);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* s = Variable(S16(), false, "s");
        GoVar* x = Variable(S16(), false, "x");
        GoVar* y = Variable(S16(), false, "y");
        if (test.startKnown)
            Statement(Store(i, Const(0, S16())));
        else
            Statement(Store(i, Load(s)));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        GoLabelCvm* otherwise = test.otherwise ? GoCvm::NewLabel() : nullptr;
        GoLabelCvm* join = GoCvm::NewLabel();
        if (test.headerCall)
            Statement(Call());
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(test.bound, S16())),
             end);
        GoCmpCvm* inner = GoCvm::NewCompare(test.kind, 0, Load(i), Const(test.constant, S16()));
        GoCvm::NegateComparisonKind(inner);
        Jump(GoCvm::kJumpIfTrue, inner, test.otherwise ? otherwise : join);
        if (test.switchWays) {
            GoSwitchCvm* table = GoCvm::NewSwitch(join, Load(x));
            Add(table);
            for (int way = 1; way < test.switchWays; ++way) {
                GoLabelCvm* arm = GoCvm::NewLabel();
                table->AddCase(SsValue::FromInt(S16()->SsType(), way), arm);
                AddLabel(arm);
                Statement(Store(y, Const(way, S16())));
                Goto(join);
            }
        } else {
            Statement(Store(x, GoCvm::NewAdd(Load(x), Const(1, S16()))));
            Goto(join);
        }
        if (test.otherwise) {
            AddLabel(otherwise);
            Statement(Store(y, GoCvm::NewAdd(Load(y), Const(1, S16()))));
        }
        AddLabel(join);
        Statement(Step(i, 1));
        Goto(top);
        AddLabel(end);
        Exit();
        GoOptimizeFlags switches;
        switches.Clear(3);
        switches.Clear(5); // closed-form elimination would take the split loops
        Run(GoOptimizeSettings::kSize, switches);
        EXPECT_EQ(Count().backward, test.loops) << List();
    }
}

} // namespace
