// Forward substitution over small function bodies run through the scalar
// pass sequence, checked on the printed statements.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cvmtest;

namespace {

// Builds small function bodies by hand, runs the scalar passes over them and compares the printed
// statements with an expected string. Tests either give Check a table of closures, each run on a
// fresh function, or build one body and call Prepare directly. In the printed text 50(&x,v) stores
// v into x and a numbered operator wraps its operands, so 16(14(a,b),3) is (a + b) * 3. The whole
// sequence runs before printing, so the text also shows dead code elimination and folding, not
// substitution alone.
constexpr int32_t kLow = GoOptimizeSettings::kLow;
constexpr int32_t kMedium = GoOptimizeSettings::kMedium;

class GoForwardSubstitutionTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // The flag is true for the locals and false for the globals x, y and g. Stores into x and
        // y stay observable after the function ends, so a body's result survives dead code
        // elimination.
        a_ = Variable(S16(), true, "a");
        b_ = Variable(S16(), true, "b");
        c_ = Variable(S16(), true, "c");
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        g_ = Variable(S16(), false, "g");
        u_ = Variable(S16(), true, "u");
        vp_ = Variable(PointerTo(Volatile(S16())), true, "vp");
        t_ = Temporary(S16(), "t");
        t1_ = Temporary(S16(), "t1");
    }

    GoExprCvm* Sum() { return Bin(GoCvm::kAdd, Load(a_), Load(b_)); }
    GoExprCvm* Times(GoVar* v, int64_t c) { return Bin(GoCvm::kMul, Load(v), Const(c, S16())); }
    void Assign(GoVar* v, GoExprCvm* value) { Statement(Store(v, value)); }
    void Use(GoVar* v) { Statement(Call(use_, {Load(v)})); }
    // A declared local whose value another function may also see: it is no
    // longer a single-function variable once the flows are made.
    GoVar* Declared(const char* name) {
        GoVar* v = Variable(S16(), true, name);
        names_[v] = name;
        return v;
    }

    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
        int32_t levelClass = kMedium;
        bool staticToAuto = false; // switch 24
    };
    void Check(const Case& c) {
        SCOPED_TRACE(c.name);
        // gtest has already called SetUp once, so the pair starts with TearDown and leaves one
        // set-up function for gtest's own closing TearDown. Each SetUp replaces the variable
        // pointers, so a body must read t_ and the others when it runs, not hold copies from
        // before.
        TearDown();
        SetUp();
        c.body();
        if (c.staticToAuto) {
            Exit();
            Flow(c.levelClass);
            // The switch has to be on before ScalarPasses runs, so the steps are spelled out in
            // this branch.
            function_->Settings()->Enable(24);
            function_->ScalarPasses();
        } else {
            Prepare(c.levelClass);
        }
        EXPECT_EQ(Body(), c.expected);
    }

    GoVar* a_;
    GoVar* b_;
    GoVar* c_;
    GoVar* x_;
    GoVar* y_;
    GoVar* g_;
    GoVar* u_;
    GoVar* vp_;
    GoVar* t_;
    GoVar* t1_;
    TestFunction f_{"f"};
    TestFunction use_{"use"};
};

// A definition may move only if the target statement holds the last read of the variable, nothing
// in between can change its inputs, and its value has neither a call nor a volatile read. The rows
// vary these conditions.
TEST_F(GoForwardSubstitutionTest, AValueMovesIntoTheLastReadOfItsVariable) {
    const Case cases[] = {
        {"below class Medium nothing moves",
         [this] {
             Assign(t_, Sum());
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n", kLow},
        {"t = a + b; x = t * 2",
         [this] {
             Assign(t_, Sum());
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&x,16(14(a,b),3))\n"},
        {"an input written in between",
         [this] {
             Assign(t_, Bin(GoCvm::kAdd, Load(g_), Load(b_)));
             // With g = 5 and b = 2, t is 7 and x must be 21. Moving the sum past this store would
             // read g as 1 and give 9.
             Assign(g_, Const(1, S16()));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&t,14(g,b))\n48: 50(&g,1)\n48: 50(&x,16(t,3))\n"},
        {"a computed value read twice stays",
         [this] {
             // Putting the sum in both places would compute it twice, while a plain load, as in
             // the next row, costs no extra arithmetic to repeat.
             Assign(t_, Sum());
             Assign(x_, Bin(GoCvm::kMul, Load(t_), Load(t_)));
         },
         "48: 50(&t,14(a,b))\n48: 50(&x,16(t,t))\n"},
        {"a loaded value read twice is copied",
         [this] {
             Assign(t_, Load(a_));
             Assign(x_, Bin(GoCvm::kMul, Load(t_), Load(t_)));
         },
         "48: 50(&x,16(a,a))\n"},
        {"a chain of temporaries",
         [this] {
             Assign(t1_, Sum());
             Assign(t_, Bin(GoCvm::kSub, Load(t1_), Load(c_)));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&x,16(15(14(a,b),c),3))\n"},
        {"still read after",
         [this] {
             Assign(t_, Sum());
             Assign(x_, Times(t_, 3));
             Assign(y_, Load(t_));
         },
         "48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n48: 50(&y,t)\n"},
        // The call cannot reach the locals a and b.
        {"a call in between that reads and writes other things",
         [this] {
             Assign(t_, Sum());
             Assign(y_, Call(f_));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&y,f())\n48: 50(&x,16(14(a,b),3))\n"},
        {"a call in between that may write the global input",
         [this] {
             Assign(t_, Bin(GoCvm::kAdd, Load(g_), Const(1, S16())));
             Assign(y_, Call(f_));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&t,14(g,1))\n48: 50(&y,f())\n48: 50(&x,16(t,3))\n"},
        {"a call is never moved",
         [this] {
             Assign(t_, Call(f_));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&t,f())\n48: 50(&x,16(t,3))\n"},
        {"a volatile read is never moved",
         [this] {
             Assign(t_, LoadThrough(vp_));
             Assign(x_, Times(t_, 3));
         },
         "48: 50(&t,49(vp))\n48: 50(&x,16(t,3))\n"},
        {"the statement overwrites what it read",
         [this] {
             Assign(t_, Sum());
             // This statement both reads and overwrites t, so the old value ends here and the sum
             // can move in. With a = 2 and b = 1 the call receives 9.
             Assign(t_, Times(t_, 3));
             Use(t_);
         },
         "48: use(16(14(a,b),3))\n"},
    };
    for (const Case& c : cases)
        Check(c);
}

// t is read again after the copy, so the sum cannot simply move. Instead it is stored straight
// into x and the later read of t becomes a read of x, which needs x to keep that value until then.
TEST_F(GoForwardSubstitutionTest, ACopyTakesOverTheDefinitionOfWhatItCopies) {
    const Case cases[] = {
        // t = a + b; x = t; y = c; use(t)  ->  x = a + b; y = c; use(x)
        {"the copy's target replaces the later read",
         [this] {
             Assign(t_, Sum());
             Assign(x_, Load(t_));
             Assign(y_, Load(c_));
             Use(t_);
         },
         "48: 50(&x,14(a,b))\n48: 50(&y,c)\n48: use(x)\n"},
        {"the target is read in between",
         [this] {
             Assign(t_, Sum());
             Assign(x_, Load(t_));
             // This read of x is enough to stop the rewrite, even though x already holds the value
             // of t here.
             Assign(y_, Load(x_));
             Use(t_);
         },
         "48: 50(&t,14(a,b))\n48: 50(&x,t)\n48: 50(&y,x)\n48: use(t)\n"},
        // The definition that could not move hides the earlier one (which dead
        // code elimination then removes).
        {"a later definition with a call",
         [this] {
             Assign(t_, Sum());
             Assign(t_, Call(f_));
             Assign(x_, Load(t_));
             Use(t_);
         },
         "48: 50(&t,f())\n48: 50(&x,t)\n48: use(t)\n"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(GoForwardSubstitutionTest, AReadAfterAnUndefineBecomesZero) {
    Check({"undefine u; x = u + 3",
           [this] {
               Statement(
                   GoCvm::NewIndirect(GoCvm::kVarMark, S16(), Address(u_), nullptr, nullptr, 0));
               // The marked variable has no defined value, so its read counts as 0 and 0 + 3 folds
               // to 3. The expected text has no line for the mark either.
               Assign(x_, Bin(GoCvm::kAdd, Load(u_), Const(3, S16())));
           },
           "48: 50(&x,3)\n"});
}

TEST_F(GoForwardSubstitutionTest, ADeclaredVariableWaitsForTheTemporaryInItsValue) {
    // t1 = a + b; y = t1 + 1; x = y * 2: y's value reads t1, so y moves only
    // after t1 has moved into it and the block is walked again.
    GoVar* d = Declared("d");
    Assign(t1_, Sum());
    Assign(d, Bin(GoCvm::kAdd, Load(t1_), Const(1, S16())));
    Assign(x_, Times(d, 3));
    Prepare(kMedium);
    EXPECT_EQ(Body(), "48: 50(&x,16(14(14(a,b),1),3))\n");
}

TEST_F(GoForwardSubstitutionTest, AnAssignmentMovesIntoTheBlockThatReadsItLast) {
    // t = ...; if (c) goto L; x = t * 2; L: use(a); use(b);
    auto body = [this](GoExprCvm* value, bool inputsLive) {
        GoLabelCvm* skip = GoCvm::NewLabel();
        Assign(t_, value);
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(c_), Const(0, S16())), skip);
        Assign(x_, Times(t_, 3));
        AddLabel(skip);
        if (inputsLive) {
            Use(a_);
            Use(b_);
        }
    };
    // The closures build their values when run, after SetUp has made new variables. The rows weigh
    // what a move across the jump keeps alive: a + b needs two variables for the one t when both
    // are otherwise dead, while a + 1 trades one for one.
    const Case cases[] = {
        {"a and b live after the first block", [&] { body(Sum(), true); },
         "8: 40(c,0)\n48: 50(&x,16(14(a,b),3))\n48: use(a)\n48: use(b)\n"},
        // Moving would keep two registers alive to free one.
        {"a and b dead after the first block", [&] { body(Sum(), false); },
         "48: 50(&t,14(a,b))\n8: 40(c,0)\n48: 50(&x,16(t,3))\n"},
        {"t = a + 1 with a dead after the first block",
         [&] { body(Bin(GoCvm::kAdd, Load(a_), Const(1, S16())), false); },
         "8: 40(c,0)\n48: 50(&x,16(14(a,1),3))\n"},
        // t = a + b; L: x = t * 3; t = x; if (x < 100) goto L; use(a); use(b);
        // The loop's first statement reads t for the last time, but on later
        // iterations it reads the t the loop wrote: nothing moves into it.
        {"the reading block lies in a loop the assignment is not in",
         [&] {
             GoLabelCvm* loop = GoCvm::NewLabel();
             Assign(t_, Sum());
             AddLabel(loop);
             // With a = b = 1, t starts at 2 and x runs through 6, 18, 54 and 162, which ends the
             // loop. With a + b in place of t, x would be 6 on each pass and the loop would never
             // end.
             Assign(x_, Times(t_, 3));
             Assign(t_, Load(x_));
             Jump(GoCvm::kJumpIfTrue,
                  GoCvm::NewCompare(GoCvm::kLt, 0, Load(x_), Const(100, S16())), loop);
             Use(a_);
             Use(b_);
         },
         "48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n48: 50(&t,x)\n8: 36(x,100)\n48: use(a)\n"
         "48: use(b)\n"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(GoForwardSubstitutionTest, AtAJoin) {
    // if (c) <then> else <else>; <join>
    auto diamond = [this](const std::function<void()>& then, const std::function<void()>& other,
                          const std::function<void()>& join) {
        GoLabelCvm* otherwise = GoCvm::NewLabel();
        GoLabelCvm* done = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kEq, 0, Load(c_), Const(0, S16())),
             otherwise);
        then();
        // Without this jump the first arm would run on into the second. Neither it nor the labels
        // show in the expected texts, which list the first arm, the second arm and the join in a
        // row.
        Goto(done);
        AddLabel(otherwise);
        other();
        AddLabel(done);
        join();
    };
    const Case cases[] = {
        {"the same value on both arms stays",
         [&] {
             // Two definitions reach the read at the join, so neither can stand in for it alone,
             // even when their values are equal.
             diamond([&] { Assign(t_, Sum()); }, [&] { Assign(t_, Sum()); },
                     [&] { Assign(x_, Times(t_, 3)); });
         },
         "8: 40(c,0)\n48: 50(&t,14(a,b))\n48: 50(&t,14(a,b))\n48: 50(&x,16(t,3))\n"},
        {"a copy at the join goes into the arms",
         [&] {
             diamond([&] { Assign(t_, Load(a_)); }, [&] { Assign(t_, Load(b_)); },
                     [&] { Assign(x_, Load(t_)); });
         },
         "8: 40(c,0)\n48: 50(&x,a)\n48: 50(&x,b)\n"},
        {"with static-to-auto conversion on, a copy into a global stays at the join",
         [&] {
             // The body is the same as in the previous row, so the different result comes from the
             // switch alone.
             diamond([&] { Assign(t_, Load(a_)); }, [&] { Assign(t_, Load(b_)); },
                     [&] { Assign(x_, Load(t_)); });
         },
         "8: 40(c,0)\n48: 50(&t,a)\n48: 50(&t,b)\n48: 50(&x,t)\n", kMedium, true},
        {"a single-bit insert at the join goes into the arms",
         [&] {
             GoVar* s = Variable(U16(), false, "s");
             GoVar* d = Temporary(U16(), "d");
             diamond([&] { Assign(d, Const(1, U16())); }, [&] { Assign(d, Const(0, U16())); },
                     [&] {
                         // Clears bit 3 of s and sets it from d. With s = 5, the arm with d = 1
                         // gives (5 & 65527) | 8 = 13; the arm with d = 0 gives 5, and its or with
                         // 0 folds away. The 0xffff turns ~8, which is -9, into 65527.
                         Assign(s, Bin(GoCvm::kOr,
                                       Bin(GoCvm::kAnd, Load(s), Const(~8 & 0xffff, U16())),
                                       Bin(GoCvm::kAnd, Bin(GoCvm::kShl, Load(d), Const(3, U16())),
                                           Const(8, U16()))));
                     });
         },
         "8: 40(c,0)\n48: 50(&s,29(28(s,65527),8))\n48: 50(&s,28(s,65527))\n"},
        {"the target read on an arm",
         [&] {
             diamond(
                 [&] {
                     Assign(t_, Load(a_));
                     // x must still hold its old value here. With x = 7 and a = 2, y has to become
                     // 7, but storing a into x in place of t would make it 2.
                     Assign(y_, Load(x_));
                 },
                 [&] { Assign(t_, Load(b_)); }, [&] { Assign(x_, Load(t_)); });
         },
         "8: 40(c,0)\n48: 50(&t,a)\n48: 50(&y,x)\n48: 50(&t,b)\n48: 50(&x,t)\n"},
    };
    for (const Case& c : cases)
        Check(c);
}

// A long chain of `t = t' + a` stops growing one statement at about a
// thousand nodes, so the pass stays linear: the chain ends as a few
// statements, not one tree of every step.
TEST_F(GoForwardSubstitutionTest, ALongChainStopsGrowingAStatement) {
    constexpr int kSteps = 1500;
    std::vector<GoVar*> temps;
    for (int i = 0; i <= kSteps; ++i)
        temps.push_back(Temporary(S16(), "t"));
    Assign(temps[0], Load(a_));
    for (int i = 1; i <= kSteps; ++i)
        Assign(temps[i], Bin(GoCvm::kAdd, Load(temps[i - 1]), Load(b_)));
    Assign(x_, Load(temps[kSteps]));
    Prepare(kMedium);
    std::string body = Body();
    size_t statements = 0;
    for (size_t at = body.find("48:"); at != std::string::npos; at = body.find("48:", at + 1))
        ++statements;
    // Each step brings at least an add and a read of b, so 1500 steps make 3000 nodes or more, too
    // many for one tree of about a thousand. The upper bound shows that nearly all of the 1502
    // stores were still merged.
    EXPECT_GT(statements, 1u);
    EXPECT_LT(statements, 10u);
}

} // namespace
