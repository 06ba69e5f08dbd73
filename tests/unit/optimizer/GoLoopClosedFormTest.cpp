// Invariant reassociation, closed-form loop elimination and loop collapsing,
// each run alone on a function body built root by root.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopScan.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds small loops root by root, runs one loop pass on them and compares the printed body or the
// marks left on the nodes. The order is fixed: the statements are added, Prepare makes the
// function ready, Scan fills scan_ and builds the loop information, the pass runs, and
// DropLoopInfo ends the use of that information. Tests driven by a table call TearDown and SetUp
// for each case, so variables and expressions have to be made after that. The collapsing tests go
// another way and drive a GoLoopOptimizerState through its steps before they ask for the collapse.
class GoLoopPassTest : public ScalarPassTest {
protected:
    void TearDown() override {
        // The scan result was filled from the function, so it is given up before the base class
        // takes the function down.
        scan_.reset();
        ScalarPassTest::TearDown();
    }

    // Builds the store but does not append it; the caller hands it to Statement. The constant
    // takes the variable's type, so no conversion gets into the printed text.
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }
    // This two-argument Add hides the inherited one that appends a root, which is why Collapse has
    // to write FlowTest::Add.
    GoExprCvm* Add(GoVar* v, GoExprCvm* amount) {
        return Store(v, GoCvm::NewBinaryTyped(GoCvm::kAdd, v->Type(), Load(v), amount));
    }

    // i = 0; top: if (i >= trips) goto end; body; i += 1; goto top; end:
    void TopTested(GoVar* i, int64_t trips, const std::function<void()>& body) {
        // With trips = 10 the test is evaluated 11 times and the body runs 10 times, seeing i from
        // 0 to 9.
        Statement(Set(i, 0));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue,
             GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(trips, i->Type())), end);
        // The callback appends its roots at the current end of the function, which puts them
        // between the test and the increment.
        body();
        Statement(Add(i, Const(1, i->Type())));
        Goto(top);
        AddLabel(end);
    }

    // The loop scan and the information of every loop, as a step makes them.
    GoLoop* Scan() {
        scan_ = std::make_unique<GoLoopScanResult>();
        scan_->Run(*function_);
        // The root of the tree stands for no loop of the tests; the loop they built is its first
        // child. The caller owes a DropLoopInfo on the root returned here.
        GoLoop* root = function_->CtrlFlow()->LoopTree();
        root->BuildLoopInfo(scan_.get(), *function_);
        return root;
    }

    // Closed-form elimination on the function's first loop.
    std::string ClosedForm() {
        Prepare(GoOptimizeSettings::kLow);
        GoLoop* root = Scan();
        auto* loop = static_cast<GoLoop*>(root->FirstChild());
        if (!loop)
            return "no loop";
        // Good for a null check only: DropLoopInfo has run by the time a test looks at it, so it
        // must not be read through.
        info_ = loop->Info();
        GoLoopMaker maker(function_.get(), scan_.get());
        GoRunLoopClosedForm(loop, loop->Info(), *function_, *scan_, maker);
        std::string text = Body();
        root->DropLoopInfo();
        GoLoopOptimizerState::FlushDeferred();
        return text;
    }

    std::string Reassociate() {
        Prepare(GoOptimizeSettings::kLow);
        GoLoop* root = Scan();
        GoLoopOptimizerState state(*function_);
        state.Event(0);
        GoReassociateInvariants(*function_, state, root, *scan_);
        // The pass's call gives no result that is used here; whether it changed anything is read
        // from the phase it leaves in the state.
        changed_ = state.Phase() == 3;
        root->DropLoopInfo();
        return Body();
    }

    // Where the first conditional jump's line starts.
    static size_t TestLine(const std::string& body) {
        // A body that opens with the test has no line break in front of it, so that case is asked
        // first. The search below includes the line break because "8: " alone would also match
        // inside the "48: " of a statement line.
        if (body.compare(0, 3, "8: ") == 0)
            return 0;
        size_t at = body.find("\n8: ");
        // Adding 1 steps over the line break. It must not be added to npos, which would wrap to 0
        // and look like a test on the first line.
        return at == std::string::npos ? at : at + 1;
    }

    std::unique_ptr<GoLoopScanResult> scan_;
    GoLoopInfo* info_ = nullptr;
    bool changed_ = false;
};

// ---------------------------------------------------------------------------
// Reassociation

TEST_F(GoLoopPassTest, InvariantOperandsAreGroupedFirst) {
    // The value is built by a callback because its nodes must belong to the function made for that
    // case, not to the one before it. The expected text is a fragment looked up in the whole body.
    struct Case {
        const char* name;
        std::function<GoExprCvm*(GoVar* i, GoVar* a, GoVar* b)> value;
        const char* expected;
        bool changed;
    };
    // The counter i varies, a and b do not. (a + i) + b has to become (a + b) + i, so that a + b
    // can be computed once in front of the loop; a constant goes last among the invariant
    // operands, as in (a ^ 5) ^ i. Where changed is false the pass must report nothing: (a + 3) +
    // b is printed with the 3 last, and that place does not count as a change.
    const Case cases[] = {
        {"(a + i) + b",
         [this](GoVar* i, GoVar* a, GoVar* b) {
             return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, Load(a), Load(i)), Load(b));
         },
         "50(&s,14(14(a,b),i))", true},
        {"b * (i * a)",
         [this](GoVar* i, GoVar* a, GoVar* b) {
             return Bin(GoCvm::kMul, Load(b), Bin(GoCvm::kMul, Load(i), Load(a)));
         },
         "50(&s,16(16(b,a),i))", true},
        {"(i ^ a) ^ 5 keeps the constant last",
         [this](GoVar* i, GoVar* a, GoVar*) {
             return Bin(GoCvm::kXor, Bin(GoCvm::kXor, Load(i), Load(a)), Const(5, S16()));
         },
         "50(&s,30(30(a,5),i))", true},
        {"(a + b) + i is grouped already",
         [this](GoVar* i, GoVar* a, GoVar* b) {
             return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, Load(a), Load(b)), Load(i));
         },
         "50(&s,14(14(a,b),i))", false},
        {"a chain invariant as a whole",
         [this](GoVar*, GoVar* a, GoVar* b) {
             return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, Load(a), Const(3, S16())), Load(b));
         },
         "50(&s,14(14(a,b),3))", false},
        {"(a - i) + b mixes operators",
         [this](GoVar* i, GoVar* a, GoVar* b) {
             return Bin(GoCvm::kAdd, Bin(GoCvm::kSub, Load(a), Load(i)), Load(b));
         },
         "50(&s,14(15(a,i),b))", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* a = Variable(S16(), true, "a");
        GoVar* b = Variable(S16(), true, "b");
        GoVar* s = Variable(S16(), false, "s");
        // Both are set in front of the loop and not written inside it, which is what makes them
        // invariant there.
        Statement(Set(a, 0));
        Statement(Set(b, 0));
        TopTested(i, 10, [&] { Statement(Store(s, test.value(i, a, b))); });
        std::string body = Reassociate();
        EXPECT_NE(body.find(test.expected), std::string::npos) << body;
        EXPECT_EQ(changed_, test.changed);
    }
}

TEST_F(GoLoopPassTest, FloatChainsAndCodeOutsideLoopsStay) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* f = Variable(Float(), true, "f");
    GoVar* g = Variable(Float(), true, "g");
    GoVar* r = Variable(Float(), false, "r");
    GoVar* a = Variable(S16(), true, "a");
    GoVar* b = Variable(S16(), true, "b");
    GoVar* s = Variable(S16(), false, "s");
    Statement(Set(a, 1));
    Statement(Set(b, 2));
    Statement(Store(f, Load(r)));
    Statement(Store(g, Load(r)));
    // Outside the loop: s = (a + s) + b.
    Statement(Store(s, Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, Load(a), Load(s)), Load(b))));
    TopTested(i, 10, [&] {
        // r = (f + r) + g in the loop.
        Statement(Store(r, Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, Load(f), Load(r)), Load(g))));
    });
    std::string body = Reassociate();
    // One run covers both statements, so a change to either would show here. Regrouping (f + r) +
    // g would alter the rounding of a float sum, and the integer chain has the right shape but no
    // loop around it.
    EXPECT_FALSE(changed_) << body;
    EXPECT_NE(body.find("50(&s,14(14(a,s),b))"), std::string::npos) << body;
    EXPECT_NE(body.find("50(&r,14(14(f,r),g))"), std::string::npos) << body;
}

TEST_F(GoLoopPassTest, PointerOffsetsAddTheInvariantOnesFirst) {
    // s = *(p + i + k + 4), i the counter, k invariant.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* k = Variable(S16(), true, "k");
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    GoVar* s = Variable(S16(), false, "s");
    GoVar* q = Variable(PointerTo(S16()), false, "q");
    Statement(Set(k, 6));
    Statement(Store(p, Load(q)));
    TopTested(i, 10, [&] {
        PaType* pointer = PointerTo(S16());
        // The address is built as ((p + i) + k) + 4, with the varying offset innermost, the worst
        // order for hoisting.
        GoExprCvm* address = GoCvm::NewPointerAddTyped(pointer, Load(p), Load(i));
        address = GoCvm::NewPointerAddTyped(pointer, address, Load(k));
        address = GoCvm::NewPointerAddTyped(pointer, address, Const(4, S16()));
        Statement(Store(s, GoCvm::NewLoad(S16(), address, nullptr, 0)));
    });
    std::string body = Reassociate();
    EXPECT_TRUE(changed_);
    // The offsets change places while p stays the base: ((p + k) + 4) + i. The part without i is
    // now one invariant subtree.
    EXPECT_NE(body.find("50(&s,49(57(57(57(p,k),4),i)))"), std::string::npos) << body;
}

// ---------------------------------------------------------------------------
// Closed-form elimination

TEST_F(GoLoopPassTest, AccumulationsAndInvariantAssignmentsLeaveTheLoop) {
    // Both fragments are searched relative to the loop's test: one in the text in front of it, the
    // other from the test onwards. An empty fragment is found in any text, so the case with an
    // empty one rests on its other half.
    struct Case {
        const char* name;
        std::function<void(GoVar* i, GoVar* x, GoVar* y)> build;
        // What stands before the loop's test, and what is still in the loop.
        const char* before;
        const char* inLoop;
    };
    // The amount is multiplied by the number of runs: 3 * 10 = 30, and with 4 trips 3 * 4 = 12 and
    // 5 * 4 = 20. An assignment such as x = y gives the same result however often it runs, so one
    // copy is enough, provided the loop runs at least once. When only the counter is left it is
    // hoisted too, and the test becomes the constant 1, which leaves the loop at once.
    const Case cases[] = {
        {"x = x + 3, 10 times",
         [this](GoVar* i, GoVar* x, GoVar*) {
             TopTested(i, 10, [&] { Statement(Add(x, Const(3, S16()))); });
         },
         "48: 50(&x,14(x,30))\n48: 50(&i,14(i,10))\n", "8: 1\n"},
        {"x = y, y set before the loop; a store through a pointer stays",
         [this](GoVar* i, GoVar* x, GoVar* y) {
             GoVar* p = Variable(PointerTo(S16()), false, "p");
             Statement(Set(y, 7));
             TopTested(i, 10, [&] {
                 Statement(Store(x, Load(y)));
                 Statement(GoCvm::NewStore(S16(), Load(p), Const(1, S16()), nullptr, 0));
             });
         },
         "48: 50(&x,y)\n", "48: 50(p,1)\n"},
        {"x read by another statement stays",
         [this](GoVar* i, GoVar* x, GoVar* y) {
             TopTested(i, 10, [&] {
                 Statement(Add(x, Const(3, S16())));
                 // y takes the values 3, 6, 9 and so on above x's start, so the steps in between
                 // are needed and x may not jump to its final value.
                 Statement(Store(y, Load(x)));
             });
         },
         "", "48: 50(&x,14(x,3))\n"},
        {"two accumulations of x are each hoisted",
         [this](GoVar* i, GoVar* x, GoVar*) {
             TopTested(i, 4, [&] {
                 Statement(Add(x, Const(3, S16())));
                 Statement(Add(x, Const(5, S16())));
             });
         },
         "48: 50(&x,14(x,12))\n48: 50(&x,14(x,20))\n", "8: 1\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* x = Variable(S16(), true, "x");
        GoVar* y = Variable(S16(), true, "y");
        test.build(i, x, y);
        // Gives x a reader after the loop, so that its final value matters.
        Statement(Store(Variable(S16(), false, "out"), Load(x)));
        std::string body = ClosedForm();
        // The loop starts at its test.
        size_t loop = TestLine(body);
        // The helper's "no loop" text has no test line either, so a loop that was not found stops
        // here.
        ASSERT_NE(loop, std::string::npos) << body;
        EXPECT_NE(body.substr(0, loop).find(test.before), std::string::npos) << body;
        EXPECT_NE(body.find(test.inLoop, loop), std::string::npos) << body;
    }
}

TEST_F(GoLoopPassTest, TheCountFollowsWhereTheStatementStands) {
    // Bottom-tested: top: x += 3; i += 1; if (i < 10) goto top. The test
    // holds 9 times, the block runs 10 times.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* x = Variable(U16(), true, "x");
    GoVar* y = Variable(U16(), true, "y");
    Statement(Set(i, 0));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    Statement(Add(x, Const(3, U16())));
    // y + 65535 is y - 1: y - 10 before the loop.
    Statement(Add(y, Const(65535, U16())));
    Statement(Add(i, Const(1, S16())));
    // After the increments i runs from 1 to 10; the test holds for 1 to 9 and fails at 10. Using
    // the 9 as the count would give x + 27.
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kLt, 0, Load(i), Const(10, S16())), top);
    Statement(Store(Variable(U16(), false, "out"), Bin(GoCvm::kAdd, Load(x), Load(y))));
    std::string body = ClosedForm();
    ASSERT_NE(info_, nullptr);
    EXPECT_NE(body.find("48: 50(&x,14(x,30))\n"), std::string::npos) << body;
    EXPECT_NE(body.find("48: 50(&y,14(y,65526))\n"), std::string::npos) << body;
    // The counter itself moves out as well, and the constant 0 means the jump back is not taken
    // again. In a top-tested loop the same result shows as a 1, because there the jump leaves the
    // loop.
    EXPECT_NE(body.find("48: 50(&i,14(i,10))\n8: 0\n"), std::string::npos) << body;
}

TEST_F(GoLoopPassTest, WhatMustStayInItsLoop) {
    struct Case {
        const char* name;
        std::function<void(GoVar* i, GoVar* x)> build;
        std::string stays;
    };
    // The reasons differ. Ten float additions round ten times, one addition of a product does not.
    // Volatile reads and writes have to happen as often as written. A second exit may leave before
    // the tenth trip, so 10 is no longer the count.
    const Case cases[] = {
        {"a float sum",
         [this](GoVar* i, GoVar*) {
             GoVar* f = Variable(Float(), true, "f");
             TopTested(i, 10, [&] {
                 Statement(Store(f, Bin(GoCvm::kAdd, Load(f), Load(Variable(Float(), true, "d")))));
             });
             Statement(Store(Variable(Float(), false, "out"), Load(f)));
         },
         "48: 50(&f,14(f,d))\n"},
        {"a volatile sum",
         [this](GoVar* i, GoVar*) {
             GoVar* v = Variable(Volatile(S16()), false, "v");
             TopTested(i, 10, [&] {
                 Statement(GoCvm::NewStore(S16(), Address(v),
                                           Bin(GoCvm::kAdd, GoCvm::NewLoad(S16(), Address(v),
                                                                           nullptr, 0),
                                               Const(3, S16())),
                                           nullptr, 0));
             });
         },
         "48: 50(&v,14(v,3))\n"},
        {"an assignment of a volatile value",
         [this](GoVar* i, GoVar* x) {
             GoVar* v = Variable(Volatile(S16()), false, "v");
             TopTested(i, 10,
                       [&] { Statement(Store(x, GoCvm::NewLoad(S16(), Address(v), nullptr, 0))); });
         },
         "48: 50(&x,v)\n"},
        {"a loop with a second exit",
         [this](GoVar* i, GoVar* x) {
             GoVar* c = Variable(S16(), false, "c");
             GoLabelCvm* out = GoCvm::NewLabel();
             TopTested(i, 10, [&] {
                 Statement(Add(x, Const(3, S16())));
                 Jump(GoCvm::kJumpIfTrue,
                      GoCvm::NewCompare(GoCvm::kNe, 0, Load(c), Const(0, S16())), out);
             });
             AddLabel(out);
         },
         "48: 50(&x,14(x,3))\n"},
        {"a header statement of a loop that may not be entered",
         [this](GoVar* i, GoVar* x) {
             // for (i = a; x += 3, i < b; i++);
             GoVar* a = Variable(S16(), false, "a");
             GoVar* b = Variable(S16(), false, "b");
             Statement(Store(i, Load(a)));
             GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
             GoLabelCvm* end = GoCvm::NewLabel();
             // This stands in front of the test and runs once more than the loop's body, even if
             // the body does not run at all. With a = 0 and b = 3 it runs 4 times; with a = 5 and
             // b = 3 it runs once, although b - a is negative.
             Statement(Add(x, Const(3, S16())));
             Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Load(b)), end);
             Statement(Add(i, Const(1, S16())));
             Goto(top);
             AddLabel(end);
         },
         "48: 50(&x,14(x,3))\n8: 37(i,b)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* x = Variable(S16(), true, "x");
        test.build(i, x);
        Statement(Store(Variable(S16(), false, "sink"), Load(x)));
        std::string body = ClosedForm();
        // Still at or after the loop's test: nothing moved in front.
        size_t loop = TestLine(body);
        ASSERT_NE(loop, std::string::npos) << body;
        size_t at = body.find(test.stays);
        EXPECT_NE(at, std::string::npos) << body;
        // The end of the fragment is compared, not its start: in the last case the statement
        // precedes the test, and the fragment reaches over the test line.
        EXPECT_GE(at + test.stays.size(), loop) << body;
        // A constant 1 here would mean that the counter had been hoisted and the loop emptied.
        EXPECT_EQ(body.find("\n8: 1\n"), std::string::npos) << body;
    }
}

TEST_F(GoLoopPassTest, ALoopWithTwoWaysInIsLeftAlone) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* x = Variable(S16(), true, "x");
    GoVar* c = Variable(S16(), false, "c");
    Statement(Set(i, 0));
    GoLabelCvm* top = GoCvm::NewLabel();
    GoLabelCvm* side = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(c), Const(0, S16())), side);
    Statement(Set(x, 1));
    // The head is reached by falling in with x = 1, from the side block with x = 2, and by the
    // jump back. No single block in front of the loop comes before both entries and after both
    // values of x.
    AddLabel(top);
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(10, S16())), end);
    Statement(Add(x, Const(3, S16())));
    Statement(Add(i, Const(1, S16())));
    Goto(top);
    AddLabel(side);
    Statement(Set(x, 2));
    Goto(top);
    AddLabel(end);
    Statement(Store(Variable(S16(), false, "out"), Load(x)));
    std::string body = ClosedForm();
    // The test still compares i with 10 and the addition of 3 still follows it.
    EXPECT_NE(body.find("8: 37(i,10)\n48: 50(&x,14(x,3))\n"), std::string::npos) << body;
}

TEST_F(GoLoopPassTest, InvariantsGetTheBlockInFrontOfTheLoop) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(S16(), true, "a");
    GoVar* s = Variable(PointerTo(S16()), true, "s");
    Statement(Set(a, 5));
    Statement(Store(s, Load(Variable(PointerTo(S16()), false, "q"))));
    // Filled by the callback below; the test later follows this root's operands instead of
    // comparing text.
    GoRootCvm* store = nullptr;
    TopTested(i, 10, [&] {
        // *s = a * 3 + i
        store = Statement(GoCvm::NewStore(
            S16(), Load(s),
            Bin(GoCvm::kAdd, Bin(GoCvm::kMul, Load(a), Const(3, S16())), Load(i)), nullptr, 0));
    });
    Prepare(GoOptimizeSettings::kLow);
    GoLoop* root = Scan();
    auto* loop = static_cast<GoLoop*>(root->FirstChild());
    ASSERT_NE(loop, nullptr);
    // Fetched before the pass runs, so that the blocks noted on the nodes can be compared with it
    // afterwards.
    GoRootCvm* exit = GoLoopOptimizerState::PreheaderExit(loop->Header());
    ASSERT_NE(exit, nullptr);
    GoBasicBlock* preheader = exit->Block();
    GoLoopMaker maker(function_.get(), scan_.get());
    GoRunLoopClosedForm(loop, loop->Info(), *function_, *scan_, maker);
    root->DropLoopInfo();
    GoExprCvm* value = store->Op1()->Op2();
    // The value is (a * 3) + i. The checks below reach its parts through Op1 and Op2, so its shape
    // has to hold first.
    ASSERT_EQ(value->Kind(), GoCvm::kAdd) << Body();
    EXPECT_EQ(value->Op1()->BlockRef2(), preheader) << "a * 3";
    EXPECT_EQ(value->Op1()->Op1()->BlockRef2(), preheader);
    // The sum contains i and gets no block, while its left operand does: the mark goes on the
    // largest invariant part, and on the operand a inside it too.
    EXPECT_EQ(value->BlockRef2(), nullptr) << "varies with i";
    EXPECT_EQ(value->Op2()->BlockRef2(), nullptr);
    // The marked expressions refer to this block, so it has to stay; a pinned block is not to be
    // bypassed.
    EXPECT_TRUE(preheader->IsPinned());
    EXPECT_EQ(store->Op1()->Op1()->BlockRef2(), preheader) << "the load of s";
}

// ---------------------------------------------------------------------------
// Collapsing

class GoLoopCollapseTest : public GoLoopPassTest {
protected:
    // The defaults describe the nest that does collapse, with 3 rounds of 4 calls. A test of a
    // nest that stays changes what is needed to break one condition.
    struct Nest {
        // An int inner counter under an unsigned outer one.
        bool innerSigned = false;
        int64_t outerCount = 3;
        int64_t innerCount = 4;
        bool outerStartVariable = false;
        bool innerReadsCounter = false;
        bool twoOuterDecrements = false;
        bool counterReadAfter = false;
        // while (--n != 0) g();
        bool innerTestAfterDecrement = false;
    };

    // o = a; do { n = b; do { g(); n--; } while (n != 0); o--; } while (o != 0);
    // The result: the inner count's constant and whether the outer back
    // edge still goes back.
    std::pair<int64_t, bool> Collapse(const Nest& nest) {
        PaType* ot = U16();
        PaType* it = nest.innerSigned ? S16() : U16();
        GoVar* o = Variable(ot, true, "o");
        GoVar* n = Variable(it, true, "n");
        GoVar* k = Variable(ot, false, "k");
        GoVar* sink = Variable(S16(), false, "sink");
        Statement(Store(o, nest.outerStartVariable ? static_cast<GoExprCvm*>(Load(k))
                                                   : Const(nest.outerCount, ot)));
        GoLabelCvm* outerTop = AddLabel(GoCvm::NewLabel());
        // Kept because the collapsed count is expected in this very store, in place of the inner
        // count.
        GoRootCvm* init = Statement(Store(n, Const(nest.innerCount, it)));
        GoLabelCvm* innerTop = AddLabel(GoCvm::NewLabel());
        // Here the call follows the test, so a round with n = 4 makes 3 calls, 9 in three rounds.
        // One loop counting from 12 would make 11.
        if (nest.innerTestAfterDecrement) {
            GoLabelCvm* innerEnd = GoCvm::NewLabel();
            // In an unsigned 16-bit type adding -1 is adding 65535, which wraps to a decrement.
            Statement(Add(n, Const(-1, it)));
            Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kEq, 0, Load(n), Const(0, it)),
                 innerEnd);
            Statement(Call(callee_));
            Goto(innerTop);
            AddLabel(innerEnd);
        } else {
            Statement(Call(callee_));
            if (nest.innerReadsCounter)
                Statement(Store(sink, GoCvm::NewCast(Load(n), S16(), 0)));
            Statement(Add(n, Const(-1, it)));
            Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(n), Const(0, it)),
                 innerTop);
        }
        Statement(Add(o, Const(-1, ot)));
        if (nest.twoOuterDecrements)
            Statement(Add(o, Const(-1, ot)));
        // Kept so that its target can be compared with the outer top after the collapse.
        GoRootCvm* back = FlowTest::Add(GoCvm::NewCondJump(
            GoCvm::kJumpIfTrue, outerTop, GoCvm::NewCompare(GoCvm::kNe, 0, Load(o), Const(0, ot))));
        if (nest.counterReadAfter)
            Statement(Store(sink, GoCvm::NewCast(Load(o), S16(), 0)));
        Prepare(GoOptimizeSettings::kLow);
        // Collapsing follows the loop optimizer's last step.
        GoLoopOptimizerState state(*function_);
        for (int step = 0; step < 3; ++step)
            state.Event(0);
        state.CollapseLoops();
        // Reads the value stored by the inner initialization. A value that is no constant gives
        // -1, which none of the nests uses as a count.
        GoExprCvm* count = init->Op1()->Op2();
        GoJumpCvm* test = back->AsJump();
        return {count->AsConst() ? count->AsConst()->Value64() : -1,
                test->Target() == outerTop};
    }

    TestFunction callee_{"g"};
};

TEST_F(GoLoopCollapseTest, TwoCountDownLoopsBecomeOne) {
    std::pair<int64_t, bool> result;
    // Gathers the errors reported while the nest is built and collapsed; the counts are looked at
    // only if there were none.
    std::string errors = Errors([&] { result = Collapse(Nest{}); });
    ASSERT_EQ(errors, "");
    // 3 * 4 = 12 calls, now counted by the inner loop alone.
    EXPECT_EQ(result.first, 12);
    EXPECT_FALSE(result.second) << "the outer loop's back edge leaves it";
}

TEST_F(GoLoopCollapseTest, NestsThatStay) {
    struct Case {
        const char* name;
        Nest nest;
    };
    Nest reads;
    // The body stores n, which runs 4, 3, 2, 1 in each round; a single loop would store 12 down to
    // 1.
    reads.innerReadsCounter = true;
    Nest twice;
    twice.twoOuterDecrements = true;
    Nest types;
    types.innerSigned = true;
    Nest variable;
    variable.outerStartVariable = true;
    Nest wide;
    // 300 * 300 = 90000 is above 65535, the largest count the 16-bit counters hold.
    wide.outerCount = 300;
    wide.innerCount = 300;
    Nest zero;
    // The loop tests after the decrement, so a start of 0 wraps to 65535 and gives 65536 rounds. A
    // product of 0 would lose the factor of 4 from the inner loop.
    zero.outerCount = 0;
    Nest live;
    // Counting down leaves o at 0 after the nest. Once the outer loop no longer goes round,
    // nothing brings it there step by step, so a later read forbids the collapse.
    live.counterReadAfter = true;
    Nest mid;
    mid.innerTestAfterDecrement = true;
    const Case cases[] = {
        {"the inner body reads a counter", reads},
        {"two decrements in the outer loop", twice},
        {"counts of different types", types},
        {"an outer start that is no constant", variable},
        {"a product that does not fit", wide},
        {"a zero count", zero},
        {"the outer counter read after the nest", live},
        {"an inner body after its test, which follows the decrement", mid},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        std::pair<int64_t, bool> result = Collapse(test.nest);
        // Both halves must be untouched: the inner start keeps its own constant, 4 or 300, and the
        // outer jump still goes back.
        EXPECT_EQ(result.first, test.nest.innerCount);
        EXPECT_TRUE(result.second);
    }
}

} // namespace
