// Global common-subexpression elimination over small bodies whose value
// numbers the tests set by hand: which expressions are candidates, which
// occurrences are marked safe to compute early, where the definitions go and
// which uses read the temporaries.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/TGoTargetControl.h"
#include "optimizer/scalar/GoGcse.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds each body through the base fixture's statement helpers and gives nodes their value
// numbers by writing them into the marks; nodes with equal marks count as one value. The body has
// to be finished before the flow is prepared, and the flow prepared before the elimination runs.
// Some tests then run the whole pass and compare the printed body. Others drive the implementation
// by stages, in the order Prepare, CreateRecords, ComputeSafety, Decide, stop after the stage of
// interest and read its records. Table tests call TearDown and SetUp themselves, so that every
// case starts with a fresh function and fresh variables.
class GoGcseTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // The table tests call SetUp again on the same fixture object. Without this reset Element
        // would go on using an index variable that belongs to the previous case's function.
        i_ = nullptr;
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        c_ = Variable(S16(), false, "c");
        g1_ = Variable(S16(), false, "g1");
        g2_ = Variable(S16(), false, "g2");
        g3_ = Variable(S16(), false, "g3");
        g4_ = Variable(S16(), false, "g4");
        p_ = Variable(PointerTo(S16()), false, "p");
    }

    // The node with the value number.
    template <class T> static T* N(T* node, uint32_t number) {
        // The number is stored in the node itself, so a copy of an expression has to be built and
        // numbered anew. Two calls of XPlusY give two separate trees that form one class because
        // both sums carry 10.
        node->SetMark(number);
        return node;
    }
    // x + y and *p + y with the numbers the tests use for them.
    GoExprCvm* XPlusY() { return N(Bin(GoCvm::kAdd, N(Load(x_), 1), N(Load(y_), 2)), 10); }
    GoExprCvm* StarPPlusY() {
        return N(Bin(GoCvm::kAdd, N(LoadThrough(p_), 3), N(Load(y_), 2)), 11);
    }

    // *(&array + i) with the array's address numbered.
    GoExprCvm* Element(GoVar* array, uint32_t number) {
        // The index is made on the first call and reused by later ones in the same body, so both
        // occurrences of load 24 read one variable. Bodies without an array access never get it.
        GoVar* i = i_ ? i_ : (i_ = Variable(S16(), false, "i"));
        GoExprCvm* address = GoCvm::NewPointerAddTyped(
            PointerTo(S16()), N(GoCvm::NewVarAddr(array, PointerTo(S16())), number),
            N(Load(i), 24));
        return N(GoCvm::NewLoad(S16(), N(address, 26), nullptr, 0), 27);
    }

    // The flows of a low level, code motion as the switch says.
    void Ready(bool motion = true) {
        // The statements must all be in place by now, because the blocks are made from them.
        // Nothing may be added to the body afterwards, except through the elimination's own steps.
        Prepare(GoOptimizeSettings::kLow);
        if (motion)
            function_->Settings()->Enable(5);
        else
            function_->Settings()->Disable(5);
    }
    // Runs the whole elimination over the finished body and returns the printed result, which is
    // what the expected strings hold.
    std::string Run(bool motion = true) {
        Ready(motion);
        GoGcse::Function(*function_);
        return Body();
    }
    // The value numbers of the classes the candidate search keeps.
    std::string Candidates() {
        // Stops after Prepare, so the result shows the search alone, before any class is weighed
        // or given a temporary. An entry reads number, x, count: "10x2" is value 10 with two
        // occurrences. The expected strings are in ascending order, so the tests depend on the
        // candidates being iterated by number.
        Ready();
        GoGcseImpl run(*function_);
        run.Prepare(function_->CtrlFlow()->FirstBlock());
        std::string text;
        for (auto& [number, candidate] : run.Candidates())
            text += (text.empty() ? "" : " ") + std::to_string(number) + "x" +
                    std::to_string(candidate.occurrences.size());
        return text;
    }

    GoVar* x_;
    GoVar* y_;
    GoVar* c_;
    GoVar* g1_;
    GoVar* g2_;
    GoVar* g3_;
    GoVar* g4_;
    GoVar* p_;
    GoVar* i_ = nullptr;
    // The callee for bodies that need a call; the call itself is built by the test.
    TestFunction f_{"f"};
};

// Checks which numbers survive the search. A number that stands once is missing from the result,
// as is one whose kind is ruled out, so most cases use two occurrences to show that the kind, not
// the count, is the reason.
TEST_F(GoGcseTest, CandidatesByKind) {
    // Made again for each case, as the function is.
    GoVar* s = nullptr;
    // The case bodies capture these by reference and run only after the loop has assigned them, so
    // each body sees the variables of its own function and not the null values set here.
    GoVar* a = nullptr;
    GoVar* v = nullptr;
    GoVar* w = nullptr;
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
    } cases[] = {
        {"x + y twice", [&] { Statement(Store(g1_, XPlusY())); Statement(Store(g2_, XPlusY())); },
         "1x2 2x2 10x2"},
        {"x + y once", [&] { Statement(Store(g1_, XPlusY())); }, ""},
        {"a bare constant jump condition",
         [&] {
             // The constant 7 occurs twice and is still left out. Each jump goes to the label
             // right behind it, so both jumps are reached.
             for (int i = 0; i < 2; ++i) {
                 GoLabelCvm* next = GoCvm::NewLabel();
                 Jump(GoCvm::kJumpIfTrue, N(Const(1, S16()), 7), next);
                 AddLabel(next);
             }
         },
         ""},
        {"a zero offset",
         [&] {
             // Only the pointer's load, number 3, comes out as a class. Number 8, given to the
             // zero offset, does not, although it is used twice.
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, GoCvm::NewLoad(S16(),
                                                   GoCvm::NewPointerAdd(N(Load(p_), 3),
                                                                        N(Const(0, S16()), 8)),
                                                   nullptr, 0)));
         },
         "3x2"},
        {"addresses of a local scalar and an unaliased local array",
         [&] {
             // Addresses 20 and 21 are dropped, and so is 26, the sum of the array's address and
             // the index. The index load 24 and the loaded values 25 and 27 remain. The next case
             // differs only in using a global array, and there both the address and the sum are
             // kept.
             for (GoVar* g : {g1_, g2_}) {
                 Statement(Store(g, N(GoCvm::NewLoad(S16(), N(Address(s), 20), nullptr, 0), 25)));
                 Statement(Store(g, Element(a, 21)));
             }
         },
         "24x2 25x2 27x2"},
        {"the address of a global array",
         [&] {
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, Element(w, 22)));
         },
         "22x2 24x2 26x2 27x2"},
        {"a volatile load and what holds it",
         [&] {
             // The volatile load 4 must happen each time it is written, so it cannot be shared,
             // and neither can sum 13, which contains it. The load of y beside it is unaffected.
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, N(Bin(GoCvm::kAdd, N(Load(v), 4), N(Load(y_), 2)), 13)));
         },
         "2x2"},
        {"a sum whose input an earlier part of the statement stores",
         [&] {
             Statement(Store(g1_, XPlusY()));
             // The store to x is the left operand and comes before x + y in the same statement.
             // The second x and the second sum therefore no longer count as occurrences, which
             // leaves 1 and 10 with one each and drops them. Only y, with two, remains.
             Statement(Bin(GoCvm::kAdd, Store(x_, N(Const(3, S16()), 9)), XPlusY()));
         },
         "2x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so tearing down first keeps the calls paired.
        // The case's own variables must be made after SetUp, as they belong to the new function.
        TearDown();
        SetUp();
        s = Variable(S16(), true, "s");
        a = Variable(Array(S16(), 4), true, "a");
        v = Variable(Volatile(S16()), false, "v");
        w = Variable(Array(S16(), 4), false, "w");
        c.body();
        EXPECT_EQ(Candidates(), c.expected);
    }
}

// Neither the call 5 nor the sum 12 above it becomes a class, since sharing the sum would drop the
// second call. The other operand is a local variable, and its load stays a class with both
// occurrences.
TEST_F(GoGcseTest, ACallBelowKeepsTheSumOut) {
    GoVar* l = Variable(S16(), true, "l");
    Statement(Store(l, Load(x_)));
    for (GoVar* g : {g1_, g2_})
        Statement(Store(g, N(Bin(GoCvm::kAdd, N(Call(f_), 5), N(Load(l), 2)), 12)));
    EXPECT_EQ(Candidates(), "2x2");
}

// The counterpart of the call test. The comparison 6 is no class itself, yet the sum 12 that
// contains it is one. Each statement loads y twice, once in the comparison and once in the sum,
// which gives 2x4.
TEST_F(GoGcseTest, AComparisonBelowDoesNot) {
    for (GoVar* g : {g1_, g2_})
        Statement(Store(g, N(Bin(GoCvm::kAdd,
                                 N(GoCvm::NewCompare(GoCvm::kLt, 0, N(Load(x_), 1), N(Load(y_), 2)),
                                   6),
                                 N(Load(y_), 2)),
                             12)));
    EXPECT_EQ(Candidates(), "1x2 2x4 12x2");
}

// An occurrence is safe when its value may be computed on a path that did not ask for it. A
// divisor of 3 can never be zero and passes; a variable divisor or a literal 0 does not. A load
// through a pointer may fail where a load of a named variable cannot.
TEST_F(GoGcseTest, SafetyMarks) {
    GoVar* f = nullptr;
    struct Case {
        const char* name;
        std::function<GoExprCvm*()> make;
        bool safe;
    } cases[] = {
        {"division by a variable",
         [&] { return N(Bin(GoCvm::kDiv, N(Load(x_), 1), N(Load(y_), 2)), 30); }, false},
        {"division by 0",
         [&] { return N(Bin(GoCvm::kDiv, N(Load(x_), 1), N(Const(0, S16()), 5)), 30); }, false},
        {"division by 3",
         [&] { return N(Bin(GoCvm::kDiv, N(Load(x_), 1), N(Const(3, S16()), 5)), 30); }, true},
        {"a floating sum",
         [&] { return N(Bin(GoCvm::kAdd, N(Load(f), 1), N(Load(f), 1)), 30); }, false},
        {"a named load", [&] { return N(Load(x_), 30); }, true},
        {"a load through a pointer", [&] { return N(LoadThrough(p_), 30); }, false},
        {"a sum of named loads", [&] { return XPlusY(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        f = Variable(Float(), false, "fl");
        Statement(Store(g1_, c.make()));
        Statement(Store(g2_, c.make()));
        Ready();
        GoGcseImpl run(*function_);
        run.Prepare(function_->CtrlFlow()->FirstBlock());
        // ComputeSafety works on the records, so they have to be created first. The marks are read
        // before Decide runs, which keeps the result free of any choice about temporaries.
        run.CreateRecords();
        run.ComputeSafety();
        // XPlusY puts its own number 10 on the sum; the other cases number the outermost node 30.
        uint32_t number = std::string(c.name) == "a sum of named loads" ? 10 : 30;
        ASSERT_EQ(run.Records().count(number), 1u);
        // The records hold the wrappers around the occurrences, and the safety mark is bit 4 of a
        // wrapper's weight. Both occurrences have to agree with the expected value.
        for (GoDependentLoadCvm* wrapper : run.Records()[number].occurrences)
            EXPECT_EQ((wrapper->Weight() & 4) != 0, c.safe);
    }
}

// Shows how to read the printed bodies: 82 defines a temporary, 81 reads it and repeats the
// expression it stands for, and 14 is the sum. The unrelated store to g3 stays ahead of the
// definition, so the definition goes directly before the first use and not to the head of the
// block.
TEST_F(GoGcseTest, OneBlockGetsOneDefinitionBeforeTheFirstUse) {
    Statement(Store(g3_, Const(1, S16())));
    Statement(Store(g1_, XPlusY()));
    Statement(Store(g2_, XPlusY()));
    EXPECT_EQ(Run(), "48: 50(&g3,1)\n"
                     "48: 82(&t?,14(x,y))\n"
                     "48: 50(&g1,81(&t?,14(x,y)))\n"
                     "48: 50(&g2,81(&t?,14(x,y)))\n");
}

// Reading a variable or a constant twice gains nothing from a temporary, so these classes are
// given up although they have enough occurrences. The sum at the end is worth one but stands only
// once.
TEST_F(GoGcseTest, TrivialAndSingleOccurrencesStayAsTheyAre) {
    Statement(Store(g1_, N(Load(x_), 1)));
    Statement(Store(g2_, N(Load(x_), 1)));
    Statement(Store(g3_, N(Const(5, S16()), 5)));
    Statement(Store(g4_, N(Const(5, S16()), 5)));
    Statement(Store(g1_, XPlusY()));
    EXPECT_EQ(Run(), "48: 50(&g1,x)\n48: 50(&g2,x)\n48: 50(&g3,5)\n48: 50(&g4,5)\n"
                     "48: 50(&g1,14(x,y))\n");
}

// The sum 10 has two occurrences, both inside product 40. Once the product has a temporary the sum
// is computed only in that one definition, so a second temporary would have a single reader.
// Taking the inner class first would have created it needlessly.
TEST_F(GoGcseTest, TheOuterClassIsProcessedFirstAndTheInnerOneInsideItGoes) {
    // (x + y) * c twice: the sum stands only inside the product.
    for (GoVar* g : {g1_, g2_})
        Statement(Store(g, N(Bin(GoCvm::kMul, XPlusY(), N(Load(c_), 6)), 40)));
    EXPECT_EQ(Run(), "48: 82(&t?,16(14(x,y),c))\n"
                     "48: 50(&g1,81(&t?,16(14(x,y),c)))\n"
                     "48: 50(&g2,81(&t?,16(14(x,y),c)))\n");
}

TEST_F(GoGcseTest, ClassesInsideKeptOccurrences) {
    // The loads of globals are not worth temporaries; only the arithmetic
    // forms classes here.
    auto xy = [&] { return N(Bin(GoCvm::kMul, N(Load(x_), 1), N(Load(y_), 2)), 10); };
    auto cy = [&] { return N(Bin(GoCvm::kMul, N(Load(c_), 6), N(Load(y_), 2)), 40); };
    // The added variable's load is numbered 7 + number % 3, so that the sums in one body use
    // different numbers: 11 gives 9, 12 gives 7 and 13 gives 8. None of these clashes with 1 and 2
    // for x and y.
    auto plus = [&](GoExprCvm* a, GoVar* v, uint32_t number) {
        return N(Bin(GoCvm::kAdd, a, N(Load(v), 7 + number % 3)), number);
    };
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
    } cases[] = {
        {"x * y inside a rejected middle sum inside a kept sum",
         [&] {
             // Product 10 stands directly in sum 11, which gets no temporary because it stands
             // only inside sum 12. The product has to be judged by the kept sum further out, not
             // by the rejected one around it.
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, plus(plus(xy(), c_, 11), g4_, 12)));
         },
         "48: 82(&t?,14(14(16(x,y),c),g4))\n"
         "48: 50(&g1,81(&t?,14(14(16(x,y),c),g4)))\n"
         "48: 50(&g2,81(&t?,14(14(16(x,y),c),g4)))\n"},
        {"two rejected sums between",
         [&] {
             // One more level than the case before, so looking past a single rejected container is
             // not enough.
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, plus(plus(plus(xy(), c_, 11), g4_, 12), g3_, 13)));
         },
         "48: 82(&t?,14(14(14(16(x,y),c),g4),g3))\n"
         "48: 50(&g1,81(&t?,14(14(14(16(x,y),c),g4),g3)))\n"
         "48: 50(&g2,81(&t?,14(14(14(16(x,y),c),g4),g3)))\n"},
        {"x * y also outside: the sum's definition reads its temporary",
         [&] {
             for (GoVar* g : {g1_, g2_})
                 Statement(Store(g, plus(xy(), c_, 11)));
             // This use lies outside the sum, so the product is still needed twice after the sum
             // has been replaced: once here and once in the sum's definition. Its temporary has to
             // be defined first, because the sum's definition reads it.
             Statement(Store(g3_, xy()));
         },
         "48: 82(&t?,16(x,y))\n"
         "48: 82(&t?,14(81(&t?,16(x,y)),c))\n"
         "48: 50(&g1,81(&t?,14(81(&t?,16(x,y)),c)))\n"
         "48: 50(&g2,81(&t?,14(81(&t?,16(x,y)),c)))\n"
         "48: 50(&g3,81(&t?,16(x,y)))\n"},
        {"c * y computed once outside a kept occurrence: no temporary",
         [&] {
             // Two forms of one value; only the second holds c * y.
             Statement(Store(g1_, N(Bin(GoCvm::kMul, N(Load(x_), 1), N(Load(y_), 2)), 30)));
             Statement(Store(g2_, N(Bin(GoCvm::kAdd, cy(), N(Load(g4_), 8)), 30)));
             // The definition of value 30 takes the first form, x * y, and the second occurrence
             // only reads the temporary. Its c * y is therefore never computed, and this statement
             // holds the only computation left.
             Statement(Store(g3_, cy()));
         },
         "48: 82(&t?,16(x,y))\n"
         "48: 50(&g1,81(&t?,16(x,y)))\n"
         "48: 50(&g2,81(&t?,14(16(c,y),g4)))\n"
         "48: 50(&g3,16(c,y))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.body();
        EXPECT_EQ(Run(), c.expected);
    }
}

TEST_F(GoGcseTest, TheControllerLooksThroughRejectedClasses) {
    // ((x * y + c) + g4) + g3 twice: only the whole sum is kept; the classes
    // inside it are rejected, also those whose direct container is.
    for (GoVar* g : {g1_, g2_}) {
        GoExprCvm* product = N(Bin(GoCvm::kMul, N(Load(x_), 1), N(Load(y_), 2)), 10);
        GoExprCvm* first = N(Bin(GoCvm::kAdd, product, N(Load(c_), 6)), 11);
        GoExprCvm* second = N(Bin(GoCvm::kAdd, first, N(Load(g4_), 7)), 12);
        Statement(Store(g, N(Bin(GoCvm::kAdd, second, N(Load(g3_), 8)), 13)));
    }
    Ready();
    GoGcseImpl run(*function_);
    run.Prepare(function_->CtrlFlow()->FirstBlock());
    run.CreateRecords();
    run.ComputeSafety();
    // Decide needs both the records and their safety marks, so it comes last of the stages. The
    // states are read before anything is rewritten.
    run.Decide();
    std::string states;
    for (uint32_t number : {10u, 11u, 12u, 13u})
        states += std::to_string(number) + ":" + std::to_string(run.Records()[number].state) + " ";
    // State 5 is a kept class and 1 a rejected one. Product 10 ends as rejected although its
    // direct container 11 is itself rejected.
    EXPECT_EQ(states, "10:1 11:1 12:1 13:5 ");
}

// Levels order the classes so that containers can be taken before what they contain. The loads are
// at the bottom, the sum 10 above them is at 2, and product 40, which holds the sum, is at 3.
TEST_F(GoGcseTest, NestedClassesAreOneLevelAboveTheClassesInside) {
    for (GoVar* g : {g1_, g2_, g3_}) {
        Statement(Store(g, N(Bin(GoCvm::kMul, XPlusY(), N(Load(c_), 6)), 40)));
        Statement(Store(g, XPlusY()));
    }
    Ready();
    GoGcseImpl run(*function_);
    run.Prepare(function_->CtrlFlow()->FirstBlock());
    run.CreateRecords();
    // The loads of x, y and c are classes too.
    EXPECT_EQ(run.Level(run.Records()[40]), 3u);
    EXPECT_EQ(run.Level(run.Records()[10]), 2u);
    // The sum occurs six times, three times inside a product and three times alone. Only the
    // nested ones are counted, and the two records must state the same count from both sides.
    EXPECT_EQ(run.Records()[40].contains[10], 3);
    EXPECT_EQ(run.Records()[10].containedIn[40], 3);
}

// while (c) { [y = 1;] g1 = x * y; }; the product.
class GoGcseLoopTest : public GoGcseTest {
protected:
    // The test at the top leaves the loop when c is false, and the jump back to top closes it. The
    // product is returned so that the caller can put a hoist block on its nodes once the blocks
    // exist.
    GoExprCvm* LoopStoringProduct(bool assignsY) {
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c_), end);
        if (assignsY)
            Statement(Store(y_, Const(1, S16())));
        GoExprCvm* product = N(Bin(GoCvm::kMul, N(Load(x_), 1), N(Load(y_), 2)), 12);
        Statement(Store(g1_, product));
        Goto(top);
        AddLabel(end);
        return product;
    }
    // As the loop passes mark an invariant: every node names the block.
    static void MarkHoistBlock(GoExprCvm* node, GoBasicBlock* block) {
        if (!node)
            return;
        // Every node down to the leaves gets the block, not just the root; the recursion ends at
        // missing operands.
        node->SetBlockRef2(block);
        MarkHoistBlock(node->Op1(), block);
        MarkHoistBlock(node->Op2(), block);
    }
    // Has to be called after Ready, which itself turns code motion on and would otherwise undo a
    // case that wants it off.
    void Settings(uint32_t goal, bool motion) {
        function_->Settings()->SetGoal(goal);
        if (motion)
            function_->Settings()->Enable(5);
        else
            function_->Settings()->Disable(5);
    }
};

// One occurrence is normally too few. Here it is accepted only if the definition can leave the
// loop, where it runs once instead of on each pass, and only if speed is the goal. Take away the
// motion, the goal or the invariance of y, and the product stays as written.
TEST_F(GoGcseLoopTest, ASingleInvariantWithAHoistBlock) {
    struct Case {
        const char* name;
        uint32_t goal;
        bool motion;
        bool assignsY;
        const char* expected;
    } cases[] = {
        {"leaves the loop and stays with one use", GoOptimizeSettings::kSpeed, true, false,
         "48: 82(&t?,16(x,y))\n7: c\n48: 50(&g1,86(&t?,16(x,y)))\n"},
        {"without code motion it is given up", GoOptimizeSettings::kSpeed, false, false,
         "7: c\n48: 50(&g1,16(x,y))\n"},
        {"for size one use is too few", GoOptimizeSettings::kSize, true, false,
         "7: c\n48: 50(&g1,16(x,y))\n"},
        {"an input assigned in the loop keeps it in place, given up", GoOptimizeSettings::kSpeed,
         true, true, "7: c\n48: 50(&y,1)\n48: 50(&g1,16(x,y))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoExprCvm* product = LoopStoringProduct(c.assignsY);
        Ready();
        Settings(c.goal, c.motion);
        GoBasicBlock* before = function_->CtrlFlow()->FirstBlock();
        // The marked block has to lie outside the loop that the following block belongs to;
        // otherwise the first case would not show a definition leaving the loop.
        ASSERT_NE(before->Loop(), before->Next()->Loop());
        MarkHoistBlock(product, before);
        GoGcse::Function(*function_);
        EXPECT_EQ(Body(), c.expected);
    }
}

TEST_F(GoGcseLoopTest, AHoistBlockRemovedSinceIsNone) {
    // The hoist block is a block that nothing reaches; the jump clean-up
    // removes it before the elimination runs.
    GoLabelCvm* top = GoCvm::NewLabel();
    // Both jumps lead to top, so nothing falls into or jumps to the block between them.
    Goto(top);
    GoLabelCvm* unreached = AddLabel(GoCvm::NewLabel());
    Goto(top);
    AddLabel(top);
    GoExprCvm* product = LoopStoringProduct(false);
    Exit();
    Flow(GoOptimizeSettings::kLow);
    // The block must exist before it can be named, so the flow is built first. The marks then have
    // to be set before ScalarPasses, so that the nodes still name the block after it has been
    // removed. The product is then treated like any single occurrence and stays in the loop.
    MarkHoistBlock(product, unreached->Block());
    function_->ScalarPasses();
    Settings(GoOptimizeSettings::kSpeed, true);
    GoGcse::Function(*function_);
    EXPECT_EQ(Body(), "7: c\n48: 50(&g1,16(x,y))\n");
}

// if (c) A else B; with A and B each one block.
class GoGcseBranchTest : public GoGcseTest {
protected:
    // The first arm is emitted directly behind the jump and skips the second with its own jump to
    // join; the second falls through. The printed bodies therefore show the first arm's statements
    // before the second's.
    void Diamond(std::function<void()> then, std::function<void()> otherwise) {
        GoLabelCvm* other = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c_), other);
        then();
        Goto(join);
        AddLabel(other);
        otherwise();
        AddLabel(join);
    }
};

// With a use on both arms the value is needed whichever way the branch goes, so even an expression
// not marked safe, such as the load through p or the division by y, may move above the jump: no
// path computes anything it did not compute before. Without motion each arm has one use, too few
// for a temporary.
TEST_F(GoGcseBranchTest, DefinitionsOnBothArms) {
    struct Case {
        const char* name;
        std::function<void()> then;
        std::function<void()> otherwise;
        bool motion;
        const char* expected;
    } cases[] = {
        {"*p + y on both arms moves before the branch",
         [&] { Statement(Store(g1_, StarPPlusY())); },
         [&] { Statement(Store(g2_, StarPPlusY())); }, true,
         "48: 82(&t?,14(49(p),y))\n7: c\n48: 50(&g1,81(&t?,14(49(p),y)))\n"
         "48: 50(&g2,81(&t?,14(49(p),y)))\n"},
        {"without code motion each arm keeps its single use",
         [&] { Statement(Store(g1_, StarPPlusY())); },
         [&] { Statement(Store(g2_, StarPPlusY())); }, false,
         "7: c\n48: 50(&g1,14(49(p),y))\n48: 50(&g2,14(49(p),y))\n"},
        {"an input assigned on the way keeps the definitions in the arms",
         [&] {
             // This store changes y between the branch and the uses, so a value computed above the
             // jump would be wrong in this arm. Each arm has two uses and so can still support a
             // definition of its own, which here has to follow the store.
             Statement(Store(y_, Const(1, S16())));
             Statement(Store(g1_, StarPPlusY()));
             Statement(Store(g3_, StarPPlusY()));
         },
         [&] {
             Statement(Store(g2_, StarPPlusY()));
             Statement(Store(g4_, StarPPlusY()));
         },
         true,
         "7: c\n48: 50(&y,1)\n48: 82(&t?,14(49(p),y))\n48: 50(&g1,81(&t?,14(49(p),y)))\n"
         "48: 50(&g3,81(&t?,14(49(p),y)))\n48: 82(&t?,14(49(p),y))\n48: 50(&g2,81(&t?,14(49(p),y)))\n"
         "48: 50(&g4,81(&t?,14(49(p),y)))\n"},
        {"a division by a variable on both arms moves too",
         [&] { Statement(Store(g1_, N(Bin(GoCvm::kDiv, N(Load(x_), 1), N(Load(y_), 2)), 14))); },
         [&] { Statement(Store(g2_, N(Bin(GoCvm::kDiv, N(Load(x_), 1), N(Load(y_), 2)), 14))); },
         true,
         "48: 82(&t?,17(x,y))\n7: c\n48: 50(&g1,81(&t?,17(x,y)))\n48: 50(&g2,81(&t?,17(x,y)))\n"},
        {"one arm: nothing moves before the branch",
         [&] {
             // Two uses justify a temporary, but the other arm never needs the value. Moving it up
             // would read through p on a path that did not, so the definition stays within this
             // arm.
             Statement(Store(g1_, StarPPlusY()));
             Statement(Store(g3_, StarPPlusY()));
         },
         [&] { Statement(Store(g2_, Const(0, S16()))); }, true,
         "7: c\n48: 82(&t?,14(49(p),y))\n48: 50(&g1,81(&t?,14(49(p),y)))\n"
         "48: 50(&g3,81(&t?,14(49(p),y)))\n48: 50(&g2,0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Diamond(c.then, c.otherwise);
        EXPECT_EQ(Run(c.motion), c.expected);
    }
}

TEST_F(GoGcseBranchTest, TheMovedDefinitionStandsBeforeTheConditionalJump) {
    Diamond([&] { Statement(Store(g1_, StarPPlusY())); },
            [&] { Statement(Store(g2_, StarPPlusY())); });
    Ready();
    GoGcse::Function(*function_);
    GoBasicBlock* first = function_->CtrlFlow()->FirstBlock();
    GoRootCvm* last = first->Last();
    // The block ends with a node behind the jump, so the jump is one step back from the last node
    // and the definition two. A definition after the jump would not run when the branch is taken.
    ASSERT_TRUE(last->Prev()->AsJump());
    GoRootCvm* definition = last->Prev()->Prev();
    ASSERT_TRUE(definition->Op1() && definition->Op1()->AsDependentStore());
    // One definition serves the use in each arm, so it has two partners.
    EXPECT_EQ(definition->Op1()->AsDependentStore()->Partners().size(), 2u);
}

TEST_F(GoGcseTest, AUseThatNoDefinitionReachesComputesItsValue) {
    // The use stands in the entry block, the only definition after it.
    Statement(Store(g1_, N(Bin(GoCvm::kAdd, Load(x_), Load(y_)), 10)));
    GoLabelCvm* next = GoCvm::NewLabel();
    Goto(next);
    AddLabel(next);
    Statement(Store(g2_, N(Bin(GoCvm::kAdd, Load(x_), Load(y_)), 10)));
    Ready();
    GoGcseImpl run(*function_);
    run.Prepare(function_->CtrlFlow()->FirstBlock());
    run.CreateRecords();
    GoGcseRecord& record = run.Records()[10];
    ASSERT_EQ(record.occurrences.size(), 2u);
    // The test relies on the occurrences being kept in body order: the first is the use in the
    // entry block, the last the one behind the label.
    GoDependentLoadCvm* early = *record.occurrences.begin();
    GoDependentLoadCvm* late = *record.occurrences.rbegin();
    {
        // The connector is driven by hand to set up a use without a definition above it. Both uses
        // and the definition are registered before ConnectNodes walks the blocks, and the scope
        // ends the connector before the body is printed.
        GoGcseConnector connector(*function_, run.Controller());
        connector.AddLoad(early);
        connector.AddLoad(late);
        // Placed at the late occurrence, so the walk meets the early use while no definition is
        // available.
        GoDependentStoreCvm* definition = run.MakeDefinition(late, record.temporary);
        connector.AddStore(definition);
        connector.ConnectNodes(function_->CtrlFlow()->FirstBlock());
    }
    // The early use is its sum again; the late one alone cannot keep the
    // definition, which is given up.
    EXPECT_EQ(Body(), "48: 50(&g1,14(x,y))\n48: 50(&g2,14(x,y))\n");
}

// A target control with an offset range of 8 whose controller records the
// constant pairs it is offered and merges none.
struct RecordingController : GoCseController {
    using GoCseController::GoCseController;
    bool MergesConstants(GoCvmAdapter a, GoCvmAdapter b) override {
        offers.emplace_back(a.Node()->AsExpr()->Mark(), b.Node()->AsExpr()->Mark());
        return false;
    }
    // Static because the controller is created inside a run and is out of the test's reach once
    // Candidates returns. The list outlives each run, so the fixture has to clear it.
    static inline std::vector<std::pair<uint32_t, uint32_t>> offers;
};

struct RangeControl : TGoTargetControl {
    using TGoTargetControl::TGoTargetControl;
    // The same small range for every type and symbol, so the expected groups follow from the
    // offsets alone.
    int32_t IndirectOffsetRange(PaType*, PaSymbol*) override { return 8; }
    GoCseController* CreateCseController(GoGcseRecords* records, GoCvmAdapterQuery* query,
                                         GoTargetControlAdvanced* control) override {
        return new RecordingController(records, query, control);
    }
};

class GoGcseTargetTest : public GoGcseTest {
protected:
    // Swaps the process-wide target control for the test one, built from the same configuration.
    // The address of that configuration is kept so that TearDown can put an ordinary control back.
    void SetUp() override {
        GoGcseTest::SetUp();
        maxq_ = dynamic_cast<TGoTargetControl*>(&Settings().TargetControl());
        ASSERT_NE(maxq_, nullptr);
        config_ = &maxq_->Config();
        Settings().SetTargetControl(new RangeControl(*config_));
        RecordingController::offers.clear();
    }
    void TearDown() override {
        GoGcseTest::TearDown();
        // Null if SetUp stopped at its assertion before replacing anything, and then there is
        // nothing to restore. Clearing the pointer afterwards keeps a repeated TearDown from
        // installing another control.
        if (config_)
            Settings().SetTargetControl(new TGoTargetControl(*config_));
        config_ = nullptr;
    }
    static GoTargetSettingsImpl& Settings() { return GoMain::Instance().TargetSettings(); }

    // *(p + offset) with p's numbers.
    GoExprCvm* At(int32_t offset) {
        // The numbers are derived from the offset so that equal offsets share a class and
        // different ones do not. For offset 100 the constant is 200 and the pointer sum 300;
        // offset 0 adds no sum and loads through p itself.
        GoExprCvm* pointer = N(GoCvm::NewLoad(p_->Type(), N(Address(p_), 60), nullptr, 0), 3);
        if (offset == 0)
            return GoCvm::NewLoad(S16(), pointer, nullptr, 0);
        return GoCvm::NewLoad(S16(),
                              N(GoCvm::NewPointerAdd(pointer, N(Const(offset, S16()), 100 + offset)),
                                200 + offset),
                              nullptr, 0);
    }
    // Prepare alone already rewrites the addresses, so the body is printed without any
    // temporaries. The numbers of the chosen base addresses follow it.
    std::string Ranges() {
        Ready();
        GoGcseImpl run(*function_);
        run.Prepare(function_->CtrlFlow()->FirstBlock());
        std::string bases;
        for (uint32_t number : run.RangeBases())
            bases += " " + std::to_string(number);
        return Body() + "bases:" + bases;
    }

    TGoTargetControl* maxq_ = nullptr;
    const TaTargetConfig* config_ = nullptr;
};

// Only constants of equal value are offered: 50 and 51 are both 5 in different types, while 52 is
// 6. The pair comes up once although each constant occurs twice. As the controller refuses, all
// three stay separate classes.
TEST_F(GoGcseTargetTest, ConstantsOfOneValueInTwoTypesAreOfferedNotMerged) {
    for (GoVar* g : {g1_, g2_})
        Statement(Store(g, N(Const(5, S16()), 50)));
    for (GoVar* g : {g3_, g4_})
        Statement(GoCvm::NewStore(U16(), Address(g), N(Const(5, U16()), 51), nullptr, 0));
    for (GoVar* g : {g1_, g2_})
        Statement(Store(g, N(Const(6, S16()), 52)));
    EXPECT_EQ(Candidates(), "50x2 51x2 52x2");
    ASSERT_EQ(RecordingController::offers.size(), 1u);
    EXPECT_EQ(RecordingController::offers[0], std::make_pair(50u, 51u));
}

// With a range of 8, offsets 0, 2 and 4 are reachable from p and stay unchanged. Offsets 100 to
// 104 are not, so the later two are rewritten as p + 100 plus 2 and 4, and 300, the number of p +
// 100, becomes a base. Offset 103 is only 3 beyond 100 and still is not rewritten against it, so
// distance alone does not decide.
TEST_F(GoGcseTargetTest, PointerRanges) {
    struct Case {
        const char* name;
        std::vector<int32_t> offsets;
        const char* expected;
    } cases[] = {
        {"offsets 0, 2 and 4 stay on p", {0, 2, 4},
         "48: 50(&g1,49(p))\n48: 50(&g1,49(57(p,2)))\n48: 50(&g1,49(57(p,4)))\nbases: 3 60"},
        {"offsets 100, 102 and 104 address from p + 100", {100, 102, 104},
         "48: 50(&g1,49(57(p,100)))\n48: 50(&g1,49(57(57(p,100),2)))\n"
         "48: 50(&g1,49(57(57(p,100),4)))\nbases: 60 300"},
        {"offset 103 starts a group of its own", {100, 103},
         "48: 50(&g1,49(57(p,100)))\n48: 50(&g1,49(57(p,103)))\nbases: 60"},
    };
    ModuleSwitch ranges(13, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int32_t offset : c.offsets)
            Statement(Store(g1_, At(offset)));
        EXPECT_EQ(Ranges(), c.expected);
    }
}

} // namespace
