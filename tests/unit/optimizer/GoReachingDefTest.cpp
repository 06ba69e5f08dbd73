// Reaching definitions over the dominator tree and the phi sets.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/loop/GoBlockOrder.h"
#include "optimizer/loop/GoReachingDef.h"

#include <gtest/gtest.h>

#include <map>

using namespace cvmtest;

namespace {

// Notes, at each root, the definition and the last clobber of one variable.
class Probe : public GoReachingDef {
public:
    Probe(GoDataFlow& flow, uint32_t count, GoVar* variable)
        : GoReachingDef(flow, count), count_(count), variable_(variable) {}
    void Visit(GoRootCvm* root) override {
        seen[root] = {ReachingDef(variable_), LastClobber(variable_), LastWriter(variable_)};
        beyond = beyond || ReachingDefAt(count_) != nullptr;
    }

    struct Facts {
        GoRootCvm* definition;
        GoRootCvm* clobber;
        GoRootCvm* writer;
    };
    std::map<GoRootCvm*, Facts> seen;
    bool beyond = false;

private:
    uint32_t count_;
    GoVar* variable_;
};

class GoReachingDefTest : public FlowTest {
protected:
    GoDataFlow& Facts() {
        Input();
        function_->BuildControlFlow();
        function_->ScalarPasses();
        return *function_->DataFlow();
    }
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }
};

TEST_F(GoReachingDefTest, ABranchDefinitionStaysInItsBranchAndMeetsInAPhi) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), false, "y");
    GoLabelCvm* other = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, Load(c), other);
    GoRootCvm* first = Statement(Set(x, 1));
    Goto(end);
    AddLabel(other);
    GoRootCvm* second = Statement(Set(x, 2));
    AddLabel(end);
    GoRootCvm* use = Statement(Store(y, Load(x)));
    Exit();
    GoDataFlow& flow = Facts();
    Probe probe(flow, Vars().Size(), x);
    probe.Run(function_->CtrlFlow()->DominatorTree());
    ASSERT_TRUE(probe.seen.count(second) && probe.seen.count(use));
    EXPECT_EQ(probe.seen[first].definition, nullptr);
    EXPECT_NE(probe.seen[second].definition, first) << "the sibling branch's store does not leak";
    GoRootCvm* merged = probe.seen[use].definition;
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->AsPhi()) << "the two stores meet in a phi";
    EXPECT_FALSE(probe.beyond);
}

TEST_F(GoReachingDefTest, ACallClobbersWhatItMayChange) {
    GoVar* g = Variable(S16(), false, "g");
    GoVar* f = Variable(PointerTo(S16()), true, "f");
    GoVar* y = Variable(S16(), false, "y");
    GoRootCvm* definition = Statement(Set(g, 1));
    GoRootCvm* call = Statement(GoCvm::NewFCall(nullptr, S16(), Load(f), GoCvm::NewArgListEnd(),
                                                nullptr, nullptr, nullptr));
    GoRootCvm* use = Statement(Store(y, Load(g)));
    Exit();
    GoDataFlow& flow = Facts();
    Probe probe(flow, Vars().Size(), g);
    probe.Run(function_->CtrlFlow()->DominatorTree());
    ASSERT_TRUE(probe.seen.count(use));
    EXPECT_EQ(probe.seen[call].definition, definition);
    EXPECT_EQ(probe.seen[call].clobber, nullptr);
    EXPECT_EQ(probe.seen[use].definition, definition) << "a call does not define";
    EXPECT_EQ(probe.seen[use].clobber, call);
    EXPECT_EQ(probe.seen[use].writer, call);
}

TEST_F(GoReachingDefTest, PhiSetsStartEmptyAtTheEntryAndReachTheLoopHeader) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    While(c, Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    flow.RebuildTrees();
    std::vector<GeBitVector> defined(flow.BlockCount());
    GoBasicBlock* header = nullptr;
    GoBasicBlock* body = nullptr;
    for (GoBasicBlock* b = flow.FirstBlock(); b; b = b->Next()) {
        if (b->IsLoopHeader())
            header = b;
    }
    ASSERT_NE(header, nullptr);
    for (GoBasicBlock* b = flow.FirstBlock(); b; b = b->Next()) {
        if (b != header && b->Loop() == header->Loop())
            body = b;
    }
    ASSERT_NE(body, nullptr);
    defined[flow.FirstBlock()->Number()].Set(x->Number());
    defined[body->Number()].Set(x->Number());
    std::vector<GeBitVector> needed = GoPhiSets::Compute(flow.DominatorTree(), defined);
    EXPECT_TRUE(needed[flow.FirstBlock()->Number()].IsEmpty());
    EXPECT_TRUE(needed[header->Number()].Test(x->Number()));
    EXPECT_FALSE(needed[body->Number()].Test(x->Number()));
}

// Notes the phis visited at the end of each block, in order.
class PhiOrder : public GoReachingDef {
public:
    using GoReachingDef::GoReachingDef;
    void BeginBlock(GoBasicBlock* block) override { block_ = block; }
    void Visit(GoRootCvm* root) override {
        if (root->AsPhi())
            seen[block_].push_back(root);
    }
    std::map<GoBasicBlock*, std::vector<GoRootCvm*>> seen;

private:
    GoBasicBlock* block_ = nullptr;
};

TEST_F(GoReachingDefTest, AFullWidthStoreDefinesThePartsANarrowerOneClobbersThem) {
    // A static, so that a store of part of it reaches its parts.
    GoVar* whole = Variable(S32(), false, "w");
    GoVar::Sub* part = Vars().NewVariable(whole, S16(), "lo", 0);
    whole->AsReal()->AddPart(part);
    GoVar* y = Variable(S16(), false, "y");
    GoRootCvm* full = Statement(Set(whole, 1));
    GoRootCvm* narrow = Statement(GoCvm::NewStore(S16(), Address(whole), Const(2, S16()), nullptr, 0));
    GoRootCvm* use = Statement(Store(y, Load(part)));
    Exit();
    GoDataFlow& flow = Facts();
    Probe probe(flow, Vars().Size(), part);
    probe.Run(function_->CtrlFlow()->DominatorTree());
    ASSERT_TRUE(probe.seen.count(narrow) && probe.seen.count(use));
    EXPECT_EQ(probe.seen[narrow].definition, full) << "the full store defines the part";
    EXPECT_EQ(probe.seen[narrow].clobber, nullptr);
    EXPECT_EQ(probe.seen[use].definition, full);
    EXPECT_EQ(probe.seen[use].clobber, narrow) << "a narrower store only clobbers it";
    Probe own(flow, Vars().Size(), whole);
    own.Run(function_->CtrlFlow()->DominatorTree());
    EXPECT_EQ(own.seen[use].definition, narrow) << "a direct store defines its variable";
    EXPECT_EQ(own.seen[use].clobber, nullptr) << "and is no clobber of it";
}

TEST_F(GoReachingDefTest, TwoSuccessorsWithPhisPassEachPhiOnceInSuccessorOrder) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* d = Variable(S16(), true, "d");
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), false, "y");
    GoLabelCvm* a = GoCvm::NewLabel();
    GoLabelCvm* b = GoCvm::NewLabel();
    GoLabelCvm* s1 = GoCvm::NewLabel();
    GoLabelCvm* s2 = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    auto test = [](GoVar* v) {
        return GoCvm::NewCompare(GoCvm::kNe, 0, Load(v), Const(0, S16()));
    };
    Jump(GoCvm::kJumpIfTrue, test(c), a);
    Goto(b);
    AddLabel(a);
    Statement(Set(x, 1));
    Jump(GoCvm::kJumpIfTrue, test(d), s1);
    Goto(s2);
    AddLabel(b);
    Statement(Set(x, 2));
    Jump(GoCvm::kJumpIfTrue, test(d), s1);
    Goto(s2);
    AddLabel(s1);
    Statement(Store(y, Load(x)));
    Goto(end);
    AddLabel(s2);
    Statement(Store(y, GoCvm::NewAdd(Load(x), Const(1, S16()))));
    AddLabel(end);
    Exit();
    GoDataFlow& flow = Facts();
    PhiOrder order(flow, Vars().Size());
    order.Run(function_->CtrlFlow()->DominatorTree());
    GoBasicBlock* from = a->Block();
    ASSERT_NE(from, nullptr);
    const std::vector<GoRootCvm*>& seen = order.seen[from];
    // Each phi of the two successors once: the goto's target's first.
    std::vector<GoRootCvm*> expected;
    for (GoLabelCvm* label : {s2, s1}) {
        const GoDataFlow::PhiLists& phis = flow.Phis();
        for (GoPhiCvm* phi : phis[static_cast<size_t>(label->Block()->Number())])
            expected.push_back(phi);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(seen, expected);
}

} // namespace
