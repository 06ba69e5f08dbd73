// Tail recursion elimination over small bodies of f(a, b): which self calls
// become jumps, and what the jump is given.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds a small body of f(a, b), runs the scalar passes over it and then the elimination, and
// compares the printed body. a and b are the parameters, which a jump back to the start must set
// anew; g is a static variable. Eliminate returns what the pass answers: true when a call became a
// jump.
class GoTailRecursionTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        a_ = Variable(S16(), true, "a");
        b_ = Variable(S16(), true, "b");
        g_ = Variable(S16(), false, "g");
    }

    // The flows of f(a, b) as the sequences leave them, then the pass alone.
    bool Eliminate() {
        Exit();
        GoOptimizeSettings settings(GoOptimizeSettings::kLow, GoOptimizeSettings::kSize, {});
        function_->SetInput(entry_, {SymbolOf(a_), SymbolOf(b_)}, settings, 0, {}, 0);
        body_.SetFirst(nullptr);
        function_->BuildControlFlow();
        function_->ScalarPasses();
        return GoTailRecursionElimination(*function_);
    }
    GoFCallCvm* Self(std::vector<GoExprCvm*> arguments) {
        return Call(functionSymbol_, std::move(arguments));
    }

    GoVar* a_;
    GoVar* b_;
    GoVar* g_;
    TestFunction other_{"other"};
};

// Swapped arguments show why temporaries are needed. With a = 1 and b = 2, assigning a = b and
// then b = a would give 2 and 2. Reading both values first and then writing b and a gives a = 2, b
// = 1.
TEST_F(GoTailRecursionTest, ASelfCallBeforeTheReturnBecomesAJumpThatPassesTheOldValues) {
    ModuleSwitch tail(20, true);
    // f(b, a); return;
    Statement(Self({Load(b_), Load(a_)}));
    EXPECT_TRUE(Eliminate());
    EXPECT_EQ(Body(), "48: 50(&t?,b)\n48: 50(&t?,a)\n48: 50(&b,t?)\n48: 50(&a,t?)\n");
    // The new jump is not in the flow graph built earlier, so the pass must mark that graph as out
    // of date.
    EXPECT_TRUE(static_cast<GoFunctionImpl&>(*function_).ControlFlowStale());
    // The entry block only jumps to the body.
    GoBasicBlock* first = function_->CtrlFlow()->FirstBlock();
    EXPECT_EQ(RootText(first->Last()), "6>B" + std::to_string(first->Next()->Number()));
}

// The pass follows the result from r to s to the return, so both copies and the return disappear
// with the call. Arguments equal to their own parameters still pass through temporaries.
TEST_F(GoTailRecursionTest, AResultReturnedThroughCopiesIsATailCall) {
    ModuleSwitch tail(20, true);
    // r = f(a, b); s = r; return s;
    GoVar* r = Temporary(S16(), "r");
    GoVar* s = Temporary(S16(), "s");
    Statement(Store(r, Self({Load(a_), Load(b_)})));
    Statement(Store(s, Load(r)));
    Add(GoCvm::NewReturnValue(Load(s)));
    EXPECT_TRUE(Eliminate());
    EXPECT_EQ(Body(), "48: 50(&t?,a)\n48: 50(&t?,b)\n48: 50(&b,t?)\n48: 50(&a,t?)\n");
}

TEST_F(GoTailRecursionTest, OtherCallsAndOtherBodiesKeepTheCall) {
    ModuleSwitch tail(20, true);
    struct Case {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"a statement after the call",
         [this] {
             Statement(Self({Load(a_), Load(b_)}));
             Statement(Store(g_, Const(1, S16())));
         }},
        {"another callee", [this] { Statement(Call(other_, {Load(a_), Load(b_)})); }},
        {"another argument count", [this] { Statement(Self({Load(a_)})); }},
        {"a result that is not returned",
         [this] {
             GoVar* r = Temporary(S16(), "r");
             Statement(Store(r, Self({Load(a_), Load(b_)})));
             Add(GoCvm::NewReturnValue(Load(a_)));
         }},
        {"an address-taken local",
         [this] {
             GoVar* x = Variable(S16(), true, "x");
             GoVar* p = Variable(PointerTo(S16()), false, "p");
             // p is static and keeps the address of x beyond this point. A real call would give
             // the inner f its own x; a jump would reuse this one, so the pass must refuse.
             Statement(Store(p, Address(x)));
             Statement(Self({Load(a_), Load(b_)}));
         }},
        {"an address-taken temporary",
         [this] {
             GoVar* t = Temporary(S16(), "t");
             GoVar* p = Variable(PointerTo(S16()), false, "p");
             Statement(Store(p, Address(t)));
             Statement(Self({Load(a_), Load(b_)}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas capture this, not the variables, so they must run after SetUp has made new
        // ones.
        TearDown();
        SetUp();
        c.body();
        EXPECT_FALSE(Eliminate());
        // The call is still there with its arguments.
        EXPECT_NE(Body().find("(a"), std::string::npos) << Body();
    }
}

TEST_F(GoTailRecursionTest, WithoutModuleSwitch20NothingChanges) {
    ModuleSwitch tail(20, false);
    Statement(Self({Load(b_), Load(a_)}));
    EXPECT_FALSE(Eliminate());
    EXPECT_EQ(Body(), "48: f(b,a)\n");
}

} // namespace
