// Temporary forwarding and call result forwarding over small function
// bodies with the MAXQ target control.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Runs the two forwarding passes over bodies of a few statements and compares the printed result.
// Prepare first takes a body through the earlier scalar passes at the given class, so at Medium
// forward substitution may already have merged a value. ForwardTemporaries and ForwardCalls then
// run one pass each on the prepared function, while the last test goes through GcseAndAdapters,
// where both take effect.
constexpr int32_t kLow = GoOptimizeSettings::kLow;
constexpr int32_t kMedium = GoOptimizeSettings::kMedium;

class ForwardingTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        a_ = Variable(S16(), true, "a");
        b_ = Variable(S16(), true, "b");
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        vp_ = Variable(PointerTo(Volatile(S16())), true, "vp");
        t_ = Temporary(S16(), "t");
        u_ = Temporary(S16(), "u");
    }

    // Temporary forwarding alone; whether t was handed to the bit-field
    // pass as a known value.
    bool ForwardTemporaries(int32_t levelClass) {
        // The class reaches the forwarding pass only through the prepared function, so Prepare
        // comes first. Tests that care only about the statements ignore the returned flag and call
        // Body() afterwards.
        Prepare(levelClass);
        GoBitFieldPass bitFields(*function_);
        GoTemporaryForwarding::Run(*function_, bitFields);
        return bitFields.HasKnownValue(t_);
    }
    std::string ForwardCalls(int32_t levelClass) {
        Prepare(levelClass);
        GoCallResultForwarding::Run(*function_);
        return Body();
    }
    GoExprCvm* Sum() { return Bin(GoCvm::kAdd, Load(a_), Load(b_)); }
    GoExprCvm* Use(GoVar* v, int64_t c) { return Bin(GoCvm::kMul, Load(v), Const(c, S16())); }

    GoVar* a_;
    GoVar* b_;
    GoVar* x_;
    GoVar* y_;
    GoVar* vp_;
    GoVar* t_;
    GoVar* u_;
    TestFunction f_{"f"};
    TestFunction g_{"g"};
};

// At Low nothing has merged the statements before this pass, so both Low rows show its own work.
// At Medium only the volatile row does, because forward substitution leaves volatile reads in
// place.
TEST_F(ForwardingTest, LowForwardsAnyValueMediumOnlyAVolatileLoad) {
    struct Case {
        int32_t levelClass;
        bool volatileValue;
        const char* expected;
    } cases[] = {
        {kLow, false, "48: 50(&x,16(14(a,b),3))\n"},
        // At Medium forward substitution, which runs first, has merged it.
        {kMedium, false, "48: 50(&x,16(14(a,b),3))\n"},
        {kMedium, true, "48: 50(&x,16(49(vp),3))\n"},
        {kLow, true, "48: 50(&x,16(49(vp),3))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TearDown();
        SetUp();
        Statement(Store(t_, c.volatileValue ? LoadThrough(vp_) : Sum()));
        Statement(Store(x_, Use(t_, 3)));
        // A forwarded t has no definition left, so it must not also be recorded as a known value.
        EXPECT_FALSE(ForwardTemporaries(c.levelClass));
        EXPECT_EQ(Body(), c.expected);
    }
}

TEST_F(ForwardingTest, ATemporaryReadTwiceIsHandedToTheBitFieldPass) {
    Statement(Store(t_, Sum()));
    Statement(Store(x_, Bin(GoCvm::kMul, Load(t_), Load(t_))));
    // The sum stays in t instead of being computed twice, and the bit-field pass is told what
    // value t holds.
    EXPECT_TRUE(ForwardTemporaries(kLow));
    EXPECT_EQ(Body(), "48: 50(&t,14(a,b))\n48: 50(&x,16(t,t))\n");
}

TEST_F(ForwardingTest, ATemporaryNeededLaterKeepsItsDefinition) {
    // Read again by a later statement of the block.
    Statement(Store(t_, Sum()));
    Statement(Store(x_, Use(t_, 3)));
    Statement(Store(y_, Load(t_)));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n48: 50(&y,t)\n");

    // Live at the end of the block.
    TearDown();
    // A second body needs a new function, and SetUp also replaces the variable pointers, so the
    // statements below must be built after it.
    SetUp();
    GoLabelCvm* next = GoCvm::NewLabel();
    Statement(Store(t_, Sum()));
    Statement(Store(x_, Use(t_, 3)));
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(a_), Const(0, S16())), next);
    Statement(Store(y_, Load(b_)));
    AddLabel(next);
    Statement(Store(y_, Load(t_)));
    ForwardTemporaries(kLow);
    // Only the line for x is looked for. The store y = b is overwritten by y = t, so whether it
    // remains makes no difference to this check.
    EXPECT_NE(Body().find("48: 50(&x,16(t,3))\n"), std::string::npos) << Body();
}

TEST_F(ForwardingTest, ChainsForwardTheLastDefinitionFirst) {
    Statement(Store(t_, Load(a_)));
    Statement(Store(u_, Load(b_)));
    // Once u = b has gone into this statement, t = a stands directly before it and can follow.
    Statement(Store(x_, Bin(GoCvm::kAdd, Load(t_), Load(u_))));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&x,14(a,b))\n");
}

TEST_F(ForwardingTest, CallsAndSideEffectsBeforeTheReadStopTheMove) {
    // A call is left to call result forwarding.
    Statement(Store(t_, Call(f_)));
    Statement(Store(x_, Use(t_, 3)));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&t,f())\n48: 50(&x,16(t,3))\n");

    // g() runs before the read of t and may change a: a stays read first.
    TearDown();
    SetUp();
    Statement(Store(t_, Load(a_)));
    Statement(Store(x_, Bin(GoCvm::kAdd, Call(g_), Load(t_))));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&t,a)\n48: 50(&x,14(g(),t))\n");

    // As an argument the value is still read before the call runs.
    TearDown();
    SetUp();
    Statement(Store(t_, Load(a_)));
    Statement(Store(x_, Call(g_, {Load(t_)})));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&x,g(a))\n");
}

TEST_F(ForwardingTest, VolatileReadsKeepTheirOrder) {
    Statement(Store(t_, LoadThrough(vp_)));
    // If the first read gives 5 and the second 3, x must be 2. Merging would put both reads into
    // one expression, where the statement order no longer fixes which comes first; swapped, they
    // would give -2.
    Statement(Store(x_, Bin(GoCvm::kSub, Load(t_), LoadThrough(vp_))));
    ForwardTemporaries(kMedium);
    EXPECT_EQ(Body(), "48: 50(&t,49(vp))\n48: 50(&x,15(t,49(vp)))\n");
}

TEST_F(ForwardingTest, TheSecondRoundLooksPastDebugStatements) {
    // Only a block with a volatile read gets the second round.
    Statement(Store(t_, LoadThrough(vp_)));
    Add(GoCvm::NewSync(nullptr));
    Statement(Store(x_, Use(t_, 3)));
    ForwardTemporaries(kMedium);
    EXPECT_EQ(Body(), "48: 50(&x,16(49(vp),3))\n");

    TearDown();
    SetUp();
    // At Low forward substitution leaves this store alone, so the debug statement is what keeps it
    // apart from its read.
    Statement(Store(t_, Sum()));
    Add(GoCvm::NewSync(nullptr));
    Statement(Store(x_, Use(t_, 3)));
    ForwardTemporaries(kLow);
    EXPECT_EQ(Body(), "48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n");
}

// A call may move only into a single read that is the last one, with nothing evaluated before that
// read that the call could affect or be reordered with. A debug statement in between stops the
// move at Low but not at Medium.
TEST_F(ForwardingTest, CallResults) {
    struct Case {
        const char* name;
        std::function<void()> build;
        int32_t levelClass;
        const char* expected;
    } cases[] = {
        {"t = f(); x = t + 1",
         [this] {
             Statement(Store(t_, Call(f_)));
             Statement(Store(x_, Bin(GoCvm::kAdd, Load(t_), Const(1, S16()))));
         },
         kLow, "48: 50(&x,14(f(),1))\n"},
        {"t = f(); x = t + t",
         [this] {
             Statement(Store(t_, Call(f_)));
             // Replacing both reads would turn one call of f into two.
             Statement(Store(x_, Bin(GoCvm::kAdd, Load(t_), Load(t_))));
         },
         kLow, "48: 50(&t,f())\n48: 50(&x,14(t,t))\n"},
        {"t = f(); x = g() + t",
         [this] {
             Statement(Store(t_, Call(f_)));
             // g() is evaluated before t is read, so moving f() there would swap the two calls.
             Statement(Store(x_, Bin(GoCvm::kAdd, Call(g_), Load(t_))));
         },
         kLow, "48: 50(&t,f())\n48: 50(&x,14(g(),t))\n"},
        {"t = f(); x = g(t)",
         [this] {
             Statement(Store(t_, Call(f_)));
             Statement(Store(x_, Call(g_, {Load(t_)})));
         },
         kLow, "48: 50(&x,g(f()))\n"},
        {"t = f(); u = g(t); x = u + 1: chained",
         [this] {
             Statement(Store(t_, Call(f_)));
             Statement(Store(u_, Call(g_, {Load(t_)})));
             Statement(Store(x_, Bin(GoCvm::kAdd, Load(u_), Const(1, S16()))));
         },
         kLow, "48: 50(&x,14(g(f()),1))\n"},
        {"t = f(); x = t; y = t: read again later",
         [this] {
             Statement(Store(t_, Call(f_)));
             Statement(Store(x_, Load(t_)));
             Statement(Store(y_, Load(t_)));
         },
         kLow, "48: 50(&t,f())\n48: 50(&x,t)\n48: 50(&y,t)\n"},
        {"t = f(); x = t + a where f may change the global x read",
         [this] {
             Statement(Store(t_, Call(f_)));
             // If x is 1 and f() sets it to 2 and returns 10, y must be 12. With the call moved to
             // the right of the read of x, y would be 11.
             Statement(Store(y_, Bin(GoCvm::kAdd, Load(x_), Load(t_))));
         },
         kLow, "48: 50(&t,f())\n48: 50(&y,14(x,t))\n"},
        {"a debug statement between at Low",
         [this] {
             Statement(Store(t_, Call(f_)));
             Add(GoCvm::NewSync(nullptr));
             Statement(Store(x_, Bin(GoCvm::kAdd, Load(t_), Const(1, S16()))));
         },
         kLow, "48: 50(&t,f())\n48: 50(&x,14(t,1))\n"},
        {"a debug statement between at Medium",
         [this] {
             Statement(Store(t_, Call(f_)));
             Add(GoCvm::NewSync(nullptr));
             Statement(Store(x_, Bin(GoCvm::kAdd, Load(t_), Const(1, S16()))));
         },
         kMedium, "48: 50(&x,14(f(),1))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.build();
        EXPECT_EQ(ForwardCalls(c.levelClass), c.expected);
    }
}

// In the function's sequence: the temporary goes at Low, the call result at
// every class.
TEST_F(ForwardingTest, TheSequenceRunsBothPasses) {
    Statement(Store(t_, Sum()));
    Statement(Store(x_, Use(t_, 3)));
    Statement(Store(u_, Call(f_)));
    Statement(Store(y_, Bin(GoCvm::kAdd, Load(u_), Const(1, S16()))));
    // Low keeps forward substitution from merging t first, so the result shows both forwarding
    // passes at work.
    Prepare(kLow);
    function_->GcseAndAdapters();
    std::string text;
    const GoCvmList& list = function_->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        // Statements that are not root expressions, or hold no expression, are skipped. Text()
        // gets the expression itself, so the lines lack the 48: prefix seen in the other tests.
        if (GoRootExprCvm* root = it.current->AsRootExpr(); root && root->Expression())
            text += Text(root->Expression()) + "\n";
    }
    EXPECT_EQ(text, "50(&x,16(14(a,b),3))\n50(&y,14(f(),1))\n");
}

} // namespace
