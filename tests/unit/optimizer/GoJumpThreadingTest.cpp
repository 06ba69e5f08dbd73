// Jump threading in the last value-numbering run at the High level: tests
// decided by dominating tests and by the constants that reach a phi, and
// jumps sent past blocks that only branch again.

#include "optimizer/GoConstEval.h"
#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoValueNumber.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

constexpr int32_t kLow = GoOptimizeSettings::kLow;
constexpr int32_t kMedium = GoOptimizeSettings::kMedium;
constexpr int32_t kHigh = GoOptimizeSettings::kHigh;

class JumpThreadingTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        r_ = Variable(S16(), false, "r");
        v_ = Variable(S16(), false, "v");
        a_ = Variable(S16(), false, "a");
        fa_ = Variable(Float(), false, "fa");
        fb_ = Variable(Float(), false, "fb");
        end_ = GoCvm::NewLabel();
    }

    void TearDown() override {
        // A test that starts again drops the end label it did not use.
        if (!endAdded_)
            delete end_;
        endAdded_ = false;
        ScalarPassTest::TearDown();
    }
    void AddEnd() {
        AddLabel(end_);
        endAdded_ = true;
    }

    // One value-numbering run in the mode at the level class; its result.
    uint32_t Run(int32_t mode = 2, int32_t levelClass = kHigh) {
        Prepare(kLow);
        function_->Settings()->SetLevelClass(levelClass);
        GoConstEval constEval(&Maker());
        return GoValueNumberPass(*function_, constEval, history_, mode);
    }

    static GoExprCvm* L(GoVar* v) { return Load(v); }
    static GoExprCvm* C(int64_t value) { return Const(value, S16()); }
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b, uint8_t negated = 0) {
        return GoCvm::NewCompare(kind, negated, a, b);
    }

    // if (condition) goto taken; goto otherwise;  then the taken label when
    // the body continues there, else the other one; the label it leaves
    // goes to the end.
    void Test(GoExprCvm* condition, bool taken) {
        GoLabelCvm* next = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, condition, taken ? next : end_);
        Goto(taken ? end_ : next);
        AddLabel(next);
    }
    // The test whose fate is asked: if (condition) r = 1; then the end.
    GoJumpCvm* Question(GoExprCvm* condition) {
        then_ = GoCvm::NewLabel();
        auto* jump = static_cast<GoJumpCvm*>(Add(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, then_,
                                                                       condition)));
        Goto(end_);
        AddLabel(then_);
        Statement(Store(r_, C(1)));
        AddEnd();
        return jump;
    }

    // Where the question's branch goes after the run: "then" or "else" when
    // its condition became a constant, "open" while it still tests. The
    // flow may have turned the test around.
    std::string Outcome(const GoJumpCvm* jump) const {
        const GoConstCvm* c = jump->Expression() ? jump->Expression()->AsConst() : nullptr;
        if (!c)
            return "open";
        const GoRootCvm* after = jump->Next();
        while (after->Kind() == GoCvm::kSync)
            after = after->Next();
        const GoJumpCvm* otherwise = after->AsJump(GoCvm::kGoto);
        if (!otherwise)
            return "?";
        return (c->Value().IsNonZero() ? jump->Target() : otherwise->Target()) == then_ ? "then"
                                                                                      : "else";
    }

    // The block the jump goes to, as B<n>.
    static std::string Goes(const GoJumpCvm* jump) { return BlockName(jump->Target()); }

    GoVar* x_;
    GoVar* y_;
    GoVar* r_;
    GoVar* v_;
    GoVar* a_;
    GoVar* fa_;
    GoVar* fb_;
    GoLabelCvm* end_;
    bool endAdded_ = false;
    GoLabelCvm* then_ = nullptr;
    GoRedirectHistory history_;
};

TEST_F(JumpThreadingTest, DominatingTestsDecideTheInnerTest) {
    using K = GoCvmConstants;
    // The operands of a test: x with the constant, x with y, y with x.
    enum Operands { kConstant, kXY, kYX };
    struct Outer {
        int32_t kind;
        Operands operands;
        int64_t constant;
        bool taken;
    };
    struct Case {
        const char* name;
        std::vector<Outer> outer;
        int32_t kind;
        Operands operands;
        int64_t constant;
        const char* expected;
    } cases[] = {
        {"x < 5 { x < 10 }", {{K::kLt, kConstant, 5, true}}, K::kLt, kConstant, 10, "then"},
        {"x < 5 { x >= 5 }", {{K::kLt, kConstant, 5, true}}, K::kGe, kConstant, 5, "else"},
        {"x < 5 { x == 7 }", {{K::kLt, kConstant, 5, true}}, K::kEq, kConstant, 7, "else"},
        {"x < 5 { x != 9 }", {{K::kLt, kConstant, 5, true}}, K::kNe, kConstant, 9, "then"},
        {"x < 5 { x < 3 }", {{K::kLt, kConstant, 5, true}}, K::kLt, kConstant, 3, "open"},
        {"x == 4 { x >= 4 }", {{K::kEq, kConstant, 4, true}}, K::kGe, kConstant, 4, "then"},
        {"x == 4 { x != 5 }", {{K::kEq, kConstant, 4, true}}, K::kNe, kConstant, 5, "then"},
        {"x != 4 { x == 5 }", {{K::kNe, kConstant, 4, true}}, K::kEq, kConstant, 5, "open"},
        {"x != 4 { x == 4 }", {{K::kNe, kConstant, 4, true}}, K::kEq, kConstant, 4, "else"},
        // The else edge gives the inverse.
        {"x < 5 else { x < 5 }", {{K::kLt, kConstant, 5, false}}, K::kLt, kConstant, 5, "else"},
        {"x < 5 else { x >= 2 }", {{K::kLt, kConstant, 5, false}}, K::kGe, kConstant, 2, "then"},
        {"x == 3 else { x != 3 }", {{K::kEq, kConstant, 3, false}}, K::kNe, kConstant, 3, "then"},
        // Same and exchanged operands.
        {"x == y { y != x }", {{K::kEq, kXY, 0, true}}, K::kNe, kYX, 0, "else"},
        {"x < y { y < x }", {{K::kLt, kXY, 0, true}}, K::kLt, kYX, 0, "else"},
        {"x < y { y >= x }", {{K::kLt, kXY, 0, true}}, K::kGe, kYX, 0, "then"},
        {"x >= y { y < x }", {{K::kGe, kXY, 0, true}}, K::kLt, kYX, 0, "open"},
        {"x >= y { x < y }", {{K::kGe, kXY, 0, true}}, K::kLt, kXY, 0, "else"},
        // Facts met nearer to the test strengthen those further up.
        {"x >= 3 { x != 3 { x < 4 } }",
         {{K::kGe, kConstant, 3, true}, {K::kNe, kConstant, 3, true}},
         K::kLt,
         kConstant,
         4,
         "else"},
        {"x >= y { y >= x { x == y } }",
         {{K::kGe, kXY, 0, true}, {K::kGe, kYX, 0, true}},
         K::kEq,
         kXY,
         0,
         "then"},
        {"x >= y { x != y { y >= x } }",
         {{K::kGe, kXY, 0, true}, {K::kNe, kXY, 0, true}},
         K::kGe,
         kYX,
         0,
         "else"},
    };
    auto test = [this](int32_t kind, Operands operands, int64_t constant) {
        if (operands == kConstant)
            return Cmp(kind, L(x_), C(constant));
        return operands == kXY ? Cmp(kind, L(x_), L(y_)) : Cmp(kind, L(y_), L(x_));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Outer& o : c.outer)
            Test(test(o.kind, o.operands, o.constant), o.taken);
        GoJumpCvm* jump = Question(test(c.kind, c.operands, c.constant));
        Run();
        EXPECT_EQ(Outcome(jump), c.expected) << Blocks();
    }
}

TEST_F(JumpThreadingTest, NothingBelowHighOrOutsideTheLastRun) {
    struct Case {
        int32_t mode;
        int32_t levelClass;
        const char* expected;
    } cases[] = {
        {2, kHigh, "then"},
        {2, kMedium, "open"},
        {0, kHigh, "open"},
        {1, kHigh, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.levelClass));
        TearDown();
        SetUp();
        Test(Cmp(GoCvm::kLt, L(x_), C(5)), true);
        GoJumpCvm* jump = Question(Cmp(GoCvm::kLt, L(x_), C(10)));
        uint32_t result = Run(c.mode, c.levelClass);
        EXPECT_EQ(Outcome(jump), c.expected);
        EXPECT_EQ(result, c.expected == std::string("then") ? 1u : 0u);
    }
}

TEST_F(JumpThreadingTest, AConstantOfAnotherTypeGetsNoRangeReasoning) {
    // x < 5L, then x < 10.
    Test(Cmp(GoCvm::kLt, L(x_), Const(5, S32())), true);
    GoJumpCvm* jump = Question(Cmp(GoCvm::kLt, L(x_), C(10)));
    Run();
    EXPECT_EQ(Outcome(jump), "open");
}

TEST_F(JumpThreadingTest, FloatingComparisonsDecideOnlyWhatNaNsAllow) {
    using K = GoCvmConstants;
    struct Case {
        const char* name;
        int32_t outerKind;
        uint8_t outerNegated;
        bool taken;
        int32_t kind;
        uint8_t negated;
        const char* expected;
    } cases[] = {
        {"a < b { a >= b }", K::kLt, 0, true, K::kGe, 0, "else"},
        {"a < b { a < b }", K::kLt, 0, true, K::kLt, 0, "then"},
        // if (a < b) ...; else if (a >= b) ...: with a NaN neither holds.
        {"a < b else { a >= b }", K::kLt, 0, false, K::kGe, 0, "open"},
        {"a >= b else { a < b }", K::kGe, 0, false, K::kLt, 0, "open"},
        {"a == b else { a != b }", K::kEq, 0, false, K::kNe, 0, "then"},
        // !(a < b) teaches nothing and is not decided.
        {"!(a < b) { a >= b }", K::kGe, 1, true, K::kGe, 0, "open"},
        {"a >= b { !(a < b) }", K::kGe, 0, true, K::kGe, 1, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Test(Cmp(c.outerKind, L(fa_), L(fb_), c.outerNegated), c.taken);
        GoJumpCvm* jump = Question(Cmp(c.kind, L(fa_), L(fb_), c.negated));
        Run();
        EXPECT_EQ(Outcome(jump), c.expected);
    }
}

TEST_F(JumpThreadingTest, ALoopHeadKeepsTheFactsOfItsEntryEdge) {
    // if (x < 5) { head: if (x < 10) { r = 1; (x++;) goto head; } }
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "x changes in the loop" : "x stays");
        TearDown();
        SetUp();
        Test(Cmp(GoCvm::kLt, L(x_), C(5)), true);
        GoLabelCvm* head = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* body = GoCvm::NewLabel();
        then_ = body;
        auto* jump = static_cast<GoJumpCvm*>(
            Add(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, body, Cmp(GoCvm::kLt, L(x_), C(10)))));
        Goto(end_);
        AddLabel(body);
        Statement(Store(r_, C(1)));
        if (changed)
            Statement(Store(x_, Bin(GoCvm::kAdd, L(x_), C(1))));
        Goto(head);
        AddEnd();
        Run();
        EXPECT_EQ(Outcome(jump), changed ? "open" : "then") << Blocks();
    }
}

TEST_F(JumpThreadingTest, KnownIncomingValuesDecideAPhiTest) {
    // if (a < 2) v = 1; else v = c; if (v < 5) r = 1;
    for (int64_t other : {3, 7}) {
        SCOPED_TRACE(other);
        TearDown();
        SetUp();
        GoLabelCvm* one = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, L(a_), C(2)), one);
        Statement(Store(v_, C(other)));
        Statement(Store(y_, L(a_)));
        Goto(join);
        AddLabel(one);
        Statement(Store(v_, C(1)));
        Statement(Store(y_, L(x_)));
        AddLabel(join);
        GoJumpCvm* jump = Question(Cmp(GoCvm::kLt, L(v_), C(5)));
        Run();
        EXPECT_EQ(Outcome(jump), other == 3 ? "then" : "open") << Blocks();
    }
}

// if (a < 2) v = first; else v = second; test: if (v == 1) goto T; goto F;
class RedirectTest : public JumpThreadingTest {
protected:
    // The two jumps into the test block.
    std::pair<GoJumpCvm*, GoJumpCvm*> Build(int64_t first, int64_t second) {
        GoLabelCvm* one = GoCvm::NewLabel();
        test_ = GoCvm::NewLabel();
        t_ = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, L(a_), C(2)), one);
        Statement(Store(v_, C(second)));
        Statement(Store(y_, L(a_)));
        auto* jump2 = static_cast<GoJumpCvm*>(Add(GoCvm::NewGoto(test_)));
        AddLabel(one);
        Statement(Store(v_, C(first)));
        Statement(Store(y_, L(x_)));
        auto* jump1 = static_cast<GoJumpCvm*>(Add(GoCvm::NewGoto(test_)));
        AddLabel(test_);
        f_ = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kEq, L(v_), C(1)), t_);
        Goto(f_);
        AddLabel(t_);
        Statement(Store(r_, C(1)));
        Goto(end_);
        AddLabel(f_);
        Statement(Store(r_, C(2)));
        AddEnd();
        return {jump1, jump2};
    }
    GoLabelCvm* test_ = nullptr;
    GoLabelCvm* t_ = nullptr;
    GoLabelCvm* f_ = nullptr;
};

TEST_F(RedirectTest, AJumpGoesPastATestItsValuesDecide) {
    auto [jump1, jump2] = Build(1, 2);
    uint32_t result = Run();
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(Goes(jump1), BlockName(t_)) << Blocks();
    EXPECT_EQ(Goes(jump2), BlockName(f_)) << Blocks();
    EXPECT_EQ(history_.size(), 2u);
}

TEST_F(RedirectTest, APinnedBlockIsNeverBypassed) {
    auto [jump1, jump2] = Build(1, 2);
    Prepare(kLow);
    test_->Block()->SetMark(1, 1);
    function_->Settings()->SetLevelClass(kHigh);
    GoConstEval constEval(&Maker());
    EXPECT_EQ(GoValueNumberPass(*function_, constEval, history_, 2), 0u);
    EXPECT_EQ(Goes(jump1), BlockName(test_));
    EXPECT_EQ(Goes(jump2), BlockName(test_));
}

TEST_F(RedirectTest, ARedirectionMadeBeforeInTheLoopEndsIt) {
    // The first run learns the redirections; the same body again with them
    // in the history makes them once more and answers no change.
    Build(1, 2);
    Run();
    GoRedirectHistory made = history_;
    ASSERT_EQ(made.size(), 2u);
    TearDown();
    SetUp();
    auto [jump1, jump2] = Build(1, 2);
    history_ = made;
    history_.erase(history_.begin());
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(Goes(jump1), BlockName(t_));
    EXPECT_EQ(history_, made);
}

TEST_F(JumpThreadingTest, ASwitchOnAPhiIsBypassedWhenEveryValueSelectsOneCase) {
    // if (a < 2) v = 1; else v = k; r = a; if (x == 3) { r = 2; }
    // switch (v) { case 1: case 3: A; case 7: B; default: D }
    for (int64_t other : {3, 7}) {
        SCOPED_TRACE(other);
        TearDown();
        SetUp();
        GoLabelCvm* one = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        GoLabelCvm* side = GoCvm::NewLabel();
        GoLabelCvm* caseA = GoCvm::NewLabel();
        GoLabelCvm* caseB = GoCvm::NewLabel();
        GoLabelCvm* test = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, L(a_), C(2)), one);
        Statement(Store(v_, C(other)));
        Goto(join);
        AddLabel(one);
        Statement(Store(v_, C(1)));
        AddLabel(join);
        Statement(Store(r_, L(a_)));
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kEq, L(x_), C(3)), side);
        Goto(test);
        AddLabel(side);
        Statement(Store(r_, C(2)));
        AddLabel(test);
        GoSwitchCvm* sw = GoCvm::NewSwitch(end_, L(v_));
        sw->AddCase(SsValue::FromInt(S16()->SsType(), 1), caseA);
        sw->AddCase(SsValue::FromInt(S16()->SsType(), 3), caseA);
        sw->AddCase(SsValue::FromInt(S16()->SsType(), 7), caseB);
        Add(sw);
        AddLabel(caseA);
        Statement(Store(r_, C(1)));
        Goto(end_);
        AddLabel(caseB);
        Statement(Store(r_, C(2)));
        AddEnd();
        Run();
        // Both jumps into the switch go past it, or neither does.
        EXPECT_EQ(test->Block()->PredecessorCount(), other == 3 ? 0 : 2) << Blocks();
        EXPECT_EQ(caseA->Block()->PredecessorCount(), other == 3 ? 4 : 2) << Blocks();
    }
}

TEST_F(JumpThreadingTest, ACallInTheTestIsNeverSkipped) {
    // if (x < f()) { r = 1; goto head; }  with head holding only the test:
    // the jump back must run the call again.
    TestFunction f("f");
    GoVar* local = Variable(S16(), true, "lx");
    GoLabelCvm* head = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* body = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, L(local), Call(f)), body);
    Goto(end_);
    AddLabel(body);
    Statement(Store(r_, C(1)));
    auto* back = static_cast<GoJumpCvm*>(Add(GoCvm::NewGoto(head)));
    AddEnd();
    Run();
    EXPECT_EQ(Goes(back), BlockName(head)) << Blocks();
}

} // namespace
