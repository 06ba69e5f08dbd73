// Dead code elimination over small function bodies: what goes, what stays,
// and how undecided branches are decided.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace cvmtest;

namespace {

// Checks dead code elimination by building tiny statement lists, preparing the control and data
// flow over them, running that one pass and comparing the printed body or the flags it leaves. The
// fixture supplies locals, a global and two pointers; tests add roots first and call Eliminate
// last, since the pass works on flows that Prepare has already computed. Tests that loop over
// several bodies call TearDown and SetUp themselves, because googletest sets the fixture up only
// once per test and a body left from the previous turn would be printed too.
class GoDeadCodeTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // The second argument makes a variable local when true. Only g_ gets false, so a store to
        // g_ counts as observed while a store to x_ needs a read to survive.
        x_ = Variable(S16(), true, "x");
        c_ = Variable(S16(), true, "c");
        g_ = Variable(S16(), false, "g");
        vp_ = Variable(PointerTo(Volatile(S16())), true, "vp");
        p_ = Variable(PointerTo(S16()), true, "p");
    }

    // The flows as the sequences leave them, then the pass alone.
    std::string Eliminate() {
        Prepare(GoOptimizeSettings::kLow);
        GoDeadCodeElimination(*function_);
        return Body();
    }
    GoFunctionImpl& Function() { return *function_; }
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }
    static PaType* Struct() { return pa_type_for_il_type(alloc_type(tk_struct)); }
    // A switch on c with the cases 0.. to the labels.
    GoSwitchCvm* Switch(GoLabelCvm* defaultLabel, const std::vector<int64_t>& values,
                        const std::vector<GoLabelCvm*>& labels) {
        // The two vectors run in parallel, so labels needs at least as many entries as values. The
        // switch is returned so that a test can look at its operand after the pass has run.
        GoSwitchCvm* sw = GoCvm::NewSwitch(defaultLabel, Load(c_));
        for (size_t i = 0; i < values.size(); ++i) {
            // The constant node only serves to make a key of the 16-bit type; the unique_ptr
            // deletes it at the end of each turn.
            std::unique_ptr<GoConstCvm> key(Const(values[i], S16()));
            sw->AddCase(key->Value(), labels[i]);
        }
        Add(sw);
        return sw;
    }

    GoVar* x_;
    GoVar* c_;
    GoVar* g_;
    GoVar* vp_;
    GoVar* p_;
    TestFunction f_{"f"};
};

TEST_F(GoDeadCodeTest, WhatNobodyObservesGoes) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
    } cases[] = {
        {"a dead store to a local goes", [this] { Statement(Set(x_, 1)); },
         ""},
        {"a store to a global stays", [this] { Statement(Set(g_, 1)); },
         "48: 50(&g,1)\n"},
        {"a local read into a global stays",
         [this] {
             Statement(Set(x_, 1));
             Statement(Store(g_, Load(x_)));
         },
         "48: 50(&x,1)\n48: 50(&g,x)\n"},
        {"a store overwritten before any read goes",
         [this] {
             // Even a store to a global goes here: g = 2 follows with no read between, so nobody
             // can see the 1.
             Statement(Set(g_, 1));
             Statement(Set(g_, 2));
         },
         "48: 50(&g,2)\n"},
        {"a call into a dead variable keeps the call",
         [this] { Statement(Store(x_, Call(f_))); }, "48: f()\n"},
        {"a volatile read into a dead variable keeps the read",
         [this] { Statement(Store(x_, LoadThrough(vp_))); },
         "48: 49(vp)\n"},
        {"a call below the stored value keeps the whole root",
         [this] {
             // Where the call is the whole stored value, the store is stripped and the call stands
             // alone. Here the call sits below an addition, and the root stays as it was, store to
             // x included.
             Statement(Store(x_, Bin(GoCvm::kAdd, Call(f_), Const(1, S16()))));
         },
         "48: 50(&x,14(f(),1))\n"},
        {"a pure expression statement goes",
         [this] { Statement(Bin(GoCvm::kAdd, Load(x_), Load(c_))); }, ""},
        {"an undefine stays while its variable is read",
         [this] {
             Statement(GoCvm::NewIndirect(GoCvm::kVarMark, S16(), Address(x_), nullptr, nullptr, 0));
             Statement(Store(g_, Load(x_)));
         },
         "48: 88(&x)\n48: 50(&g,x)\n"},
        {"an undefine of a variable nothing else accesses goes",
         [this] {
             Statement(GoCvm::NewIndirect(GoCvm::kVarMark, S16(), Address(x_), nullptr, nullptr, 0));
         },
         ""},
        {"an undefine that no read reaches goes, though its variable stays",
         [this] {
             // The mark comes first and x = 1 replaces it before the read, so only the store
             // reaches the load of x.
             Statement(GoCvm::NewIndirect(GoCvm::kVarMark, S16(), Address(x_), nullptr, nullptr, 0));
             Statement(Set(x_, 1));
             Statement(Store(g_, Load(x_)));
         },
         "48: 50(&x,1)\n48: 50(&g,x)\n"},
        {"a store through a pointer stays",
         [this] {
             // The target of p is unknown to the pass, so somebody may read what is written there.
             Statement(GoCvm::NewStore(S16(), Load(p_), Const(1, S16()), nullptr, 0));
         },
         "48: 50(p,1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.body();
        EXPECT_EQ(Eliminate(), c.expected);
    }
}

TEST_F(GoDeadCodeTest, AStructureCopyFromAVolatileSourceStaysWhole) {
    GoVar* s = Variable(Struct(), true, "s");
    GoVar* vs = Variable(PointerTo(Volatile(Struct())), true, "vs");
    // Unlike the scalar volatile read above, which is cut down to the bare read, a structure copy
    // keeps its store although s is never read.
    Statement(GoCvm::NewStore(Struct(), Address(s), LoadThrough(vs), nullptr, 0));
    EXPECT_EQ(Eliminate(), "48: 50(&s,49(vs))\n");
}

TEST_F(GoDeadCodeTest, ALivePartialStoreKeepsTheWholeDefinitionBeforeIt) {
    for (bool read : {true, false}) {
        SCOPED_TRACE(read);
        TearDown();
        SetUp();
        GoVar* l = Variable(S32(), true, "l");
        Statement(Set(l, 5));
        // Writes only 16 bits of the 32-bit l, so l = 5 is not fully overwritten. With the read,
        // both stores stay even though the load is 16 bits wide as well; without it, neither has a
        // reader and the body ends up empty.
        Statement(GoCvm::NewStore(S16(), GoCvm::NewVarAddr(l, PointerTo(S16())),
                                  Const(1, S16()), nullptr, 0));
        if (read)
            Statement(Store(g_, Load(l, S16())));
        EXPECT_EQ(Eliminate(), read ? "48: 50(&l,5)\n48: 50(&l,1)\n48: 50(&g,l)\n" : "");
    }
}

TEST_F(GoDeadCodeTest, ABranchWithASuccessorAfterItStays) {
    // if (c) x = 1;  with x dead.
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, Load(c_), end);
    Statement(Set(x_, 1));
    AddLabel(end);
    // Once x = 1 is gone both ways lead straight to the label, yet the pass leaves the jump and
    // its condition in place.
    EXPECT_EQ(Eliminate(), "7: c\n");
}

TEST_F(GoDeadCodeTest, ADeadSwitchWhoseCasesAllLeadBackTakesAValueNoCaseCovers) {
    // L: if (k) goto out; if (c) goto B;  A: x = 1;
    // B: switch (c) { default: L; cases: A }
    // with x dead: the switch decides nothing that anybody observes.
    struct Case {
        // For the keys 0, 1, 2 the operand becomes the constant 3 and for 5, 6 it becomes 0. Both
        // lie outside their keys, so the switch takes its default label, top.
        std::vector<int64_t> values;
        int64_t expected;
    } cases[] = {{{0, 1, 2}, 3}, {{5, 6}, 0}, {{1, 0, 2}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TearDown();
        SetUp();
        GoVar* k = Variable(S16(), true, "k");
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* out = GoCvm::NewLabel();
        GoLabelCvm* arm = GoCvm::NewLabel();
        GoLabelCvm* b = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Load(k), out);
        Jump(GoCvm::kJumpIfTrue, Load(c_), b);
        AddLabel(arm);
        Statement(Set(x_, 1));
        AddLabel(b);
        GoSwitchCvm* decided =
            Switch(top, c.values, std::vector<GoLabelCvm*>(c.values.size(), arm));
        AddLabel(out);
        Statement(Set(g_, 1));
        Eliminate();
        ASSERT_NE(decided->Op1()->AsConst(), nullptr);
        EXPECT_EQ(decided->Op1()->AsConst()->Value64(), c.expected);
        // A switch with a constant operand no longer matches the edges of the flow graph, so the
        // pass has to ask for a rebuild.
        EXPECT_TRUE(Function().ControlFlowStale());
    }
}

TEST_F(GoDeadCodeTest, DeletingTheLoneStatementOfAJumpBlockMarksTheControlFlowStale) {
    for (bool lone : {true, false}) {
        SCOPED_TRACE(lone);
        TearDown();
        SetUp();
        // if (c) { x = 1; [g = 2;] }  with x dead.
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c_), end);
        Statement(Set(x_, 1));
        if (!lone)
            Statement(Set(g_, 2));
        AddLabel(end);
        Eliminate();
        // Deleting x = 1 empties the block when it is alone, which touches the control flow; with
        // g = 2 behind it the block keeps a statement. The data flow is out of date in both cases,
        // since a definition has gone.
        EXPECT_EQ(Function().ControlFlowStale(), lone);
        EXPECT_TRUE(Function().DataFlowStale());
    }
}

TEST_F(GoDeadCodeTest, AnUnmarkedRootOfAnotherKindIsIllegal) {
    Statement(Set(g_, 1));
    // Prepare is called directly instead of through Eliminate, so that the odd root can be slipped
    // in after the flows are built and before the pass runs.
    Prepare(GoOptimizeSettings::kLow);
    GoRootCvm* odd = GoCvm::NewExprStatement(Const(1, S16()));
    odd->SetKind(GoCvm::kComma);
    GoBasicBlock* first = Function().CtrlFlow()->FirstBlock();
    odd->InsertBefore(first->Last());
    odd->SetBlock(first);
    EXPECT_EQ(Errors([&] { GoDeadCodeElimination(Function()); }),
              "[GoDeadCode::RemoveInBlock]: Illegal CVM");
}

} // namespace
