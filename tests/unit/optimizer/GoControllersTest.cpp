// The adapters through which the target sees trees, the pass queries, and
// the controllers of induction variables, unrolling and common-subexpression
// elimination.

#include "optimizer/GoControllers.h"
#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"

#include <gtest/gtest.h>

namespace {

using cvmtest::CvmTest;

class ControllerTest : public CvmTest {
protected:
    std::unique_ptr<GoCvm> Keep(GoCvm* node) { return std::unique_ptr<GoCvm>(node); }
};

// The common-subexpression form of the query: which values are bases of
// pointer ranges.
class RangeQuery : public GoCvmAdapterQuery {
public:
    using GoCvmAdapterQuery::GoCvmAdapterQuery;
    bool IsPointerRangeBase(GoCvmAdapter) override { return rangeBase; }
    bool PointerRangesEnabled() override { return rangesEnabled; }
    bool rangeBase = false;
    bool rangesEnabled = false;
};

TEST_F(ControllerTest, AdaptersSeeBackEndKindsAndReportMissingParts) {
    GoVar* local = Variable(S16());
    auto tree = Keep(GoCvm::NewAdd(GoCvm::NewCast(Load(local), S16(), 0), Const(300, S16())));
    GoCvmAdapter add(tree.get());
    EXPECT_EQ(add.Kind(), 14);
    EXPECT_EQ(add.Type(), S16());
    GoCvmAdapter load = add.Op1(true);
    EXPECT_EQ(load.Kind(), 48) << "the trivial conversion is passed";
    EXPECT_EQ(add.Op1(false).Kind(), 34);
    EXPECT_EQ(load.Op1(false).Kind(), 43) << "a local variable's address";
    EXPECT_EQ(load.Parent(false).Kind(), 34);
    EXPECT_EQ(load.Parent(true).Kind(), 34) << "upwards only pointer conversions are passed";
    EXPECT_EQ(add.Op1(false).Parent(true).Node(), tree.get());
    EXPECT_EQ(add.Op2(false).Constant(0), 300u);

    EXPECT_EQ(Errors([&] { add.Constant(0); }), "[GoCvmAdapter::Constant]: not a constant");
    EXPECT_EQ(Errors([&] { add.Op2(false).Op1(false); }), "[GoCvmAdapter::Op1]: no op1");
    EXPECT_EQ(Errors([&] { add.Op2(false).Op2(true); }), "[GoCvmAdapter::Op2]: no op2");
    EXPECT_EQ(Errors([&] { add.Parent(false); }), "[GoCvmAdapter::Parent]: no parent");
}

TEST_F(ControllerTest, QueriesAnswerForTheFunctionOnly) {
    GoCvmAdapterQuery query(function_.get());
    function_->Settings()->SetLevelClass(GoOptimizeSettings::kMedium);
    EXPECT_EQ(query.FunctionSymbol(), &functionSymbol_);
    EXPECT_TRUE(query.OptimizesForSize());
    EXPECT_EQ(query.OptimizationLevel(), 6);
    function_->Settings()->SetLevelClass(GoOptimizeSettings::kDebug);
    EXPECT_EQ(query.OptimizationLevel(), 0);
    EXPECT_EQ(Errors([&] { query.ShiftWeight(GoCvmAdapter()); }),
              "[CoreUtil/General]: Illegal question now.");
    EXPECT_EQ(Errors([&] { query.PointerRangesEnabled(); }),
              "[CoreUtil/General]: Illegal question now.");
}

TEST_F(ControllerTest, BooleanQuestionsAskTheShiftWeight) {
    class Weight : public GoCvmAdapterQuery {
    public:
        using GoCvmAdapterQuery::GoCvmAdapterQuery;
        int ShiftWeight(GoCvmAdapter) override { return weight; }
        int weight = 0;
    } query(function_.get());
    GoTargetControl control;
    EXPECT_FALSE(control.SplitsBooleanTest(GoCvmAdapter(), &query));
    query.weight = 3;
    EXPECT_TRUE(control.SplitsBooleanTest(GoCvmAdapter(), &query));
    EXPECT_TRUE(control.BranchesBooleanValue(GoCvmAdapter(), &query));
}

TEST_F(ControllerTest, InductionPrefersTheSmallestThenTheMostFrequentType) {
    GoTargetControl control;
    std::unique_ptr<GoInductionController> controller(control.CreateInductionController());
    EXPECT_EQ(controller->Choose().first, nullptr);
    auto s16 = Keep(Load(Variable(S16())));
    auto u16 = Keep(Load(Variable(U16())));
    auto s8 = Keep(Load(Variable(S8())));
    controller->AddCandidate(s16.get(), 1);
    EXPECT_EQ(controller->Choose(), std::make_pair(S16(), uintptr_t(1)));
    controller->AddCandidate(s16.get(), 2);
    controller->AddCandidate(s16.get(), 3);
    controller->AddCandidate(s8.get(), 4);
    EXPECT_EQ(controller->Choose(), std::make_pair(S8(), uintptr_t(4))) << "smaller wins";

    controller->Reset();
    controller->AddCandidate(s16.get(), 1);
    controller->AddCandidate(u16.get(), 2);
    controller->AddCandidate(u16.get(), 3);
    EXPECT_EQ(controller->Choose(), std::make_pair(U16(), uintptr_t(2)))
        << "among one size, the most frequent type; its first candidate";

    auto root = Keep(GoCvm::NewExprStatement(Load(Variable(S16()))));
    EXPECT_EQ(Errors([&] { controller->AddCandidate(root.get(), 9); }),
              "[CoreUtil/General]: Expression must have a data type!");
}

TEST_F(ControllerTest, UnrollFactors) {
    // Room for the whole requested factor: all copies, complete.
    GoUnrollController full(4, 100, 7, 1);
    for (int i = 0; i < 5; ++i)
        full.CountOperator(S16());
    EXPECT_EQ(full.Factor(), 3);
    EXPECT_TRUE(full.IsComplete());
    EXPECT_FALSE(full.NeedsPeel());

    // A body larger than half the budget is not unrolled.
    GoUnrollController big(4, 50, 7, 1);
    for (int i = 0; i < 26; ++i)
        big.CountOperator(S16());
    EXPECT_EQ(big.Factor(), 0);

    // The largest divisor of the trip count that fits, when an access is
    // linear and nothing is called.
    GoUnrollController partial(12, 100, 5, 1);
    EXPECT_TRUE(partial.CountLoad(true, false));
    for (int i = 0; i < 19; ++i)
        partial.CountOperator(S16());
    EXPECT_EQ(partial.Factor(), 3);
    EXPECT_FALSE(partial.IsComplete());
    GoUnrollController withCall(12, 100, 5, 1);
    withCall.CountLoad(true, false);
    withCall.CountCall();
    for (int i = 0; i < 18; ++i)
        withCall.CountOperator(S16());
    EXPECT_EQ(withCall.Factor(), 0);

    // No divisor: one iteration is peeled and the rest divided.
    GoUnrollController peel(7, 100, 3, 1);
    peel.CountLoad(true, false);
    for (int i = 0; i < 9; ++i)
        peel.CountOperator(S16());
    EXPECT_EQ(peel.Factor(), 2);
    EXPECT_TRUE(peel.NeedsPeel());

    // A bottom-tested loop runs its count once more.
    GoUnrollController bottom(3, 100, 7, 0);
    bottom.CountOperator(S16());
    EXPECT_EQ(bottom.Factor(), 3);

    // Loads that are neither linear nor invariant refuse the loop; floating
    // operators too.
    GoUnrollController answers(4, 100, 3, 1);
    EXPECT_FALSE(answers.CountLoad(false, false));
    EXPECT_TRUE(answers.CountStore(false, true));
    EXPECT_FALSE(answers.CountOperator(Float()));
    EXPECT_EQ(answers.SuggestPeel(), 0) << "no linear access";
    EXPECT_TRUE(answers.CountStore(true, false));
    EXPECT_EQ(answers.SuggestPeel(), 2);
    answers.CountCall();
    EXPECT_EQ(answers.SuggestPeel(), 0) << "a call";

    // Nothing counted: nothing to unroll.
    GoUnrollController empty(4, 100, 3, 1);
    EXPECT_EQ(empty.Factor(), 0);
}

TEST_F(ControllerTest, UnrollBudgetOfTheFunction) {
    GoTargetControl control;
    std::unique_ptr<GoTargetControlAdvanced> advanced(
        control.CreateAdvanced(&functionSymbol_, true, 3));
    // Optimized for size: budget 35 halved, one copy at most.
    std::unique_ptr<GoUnrollController> small(
        advanced->CreateUnrollController(4, function_.get(), 1));
    for (int i = 0; i < 9; ++i)
        small->CountOperator(S16());
    EXPECT_EQ(small->Factor(), 0) << "17 / 2 < 9";
    std::unique_ptr<GoUnrollController> one(
        advanced->CreateUnrollController(4, function_.get(), 1));
    one->CountOperator(S16());
    one->CountLoad(true, false);
    EXPECT_EQ(one->Factor(), 0) << "factor limit 1";
}

TEST_F(ControllerTest, CseUsesWorthKeeping) {
    RangeQuery query(function_.get());
    GoTargetControl control;
    std::unique_ptr<GoTargetControlAdvanced> advanced(
        control.CreateAdvanced(&functionSymbol_, true, 3));
    std::unique_ptr<GoCseController> controller(advanced->CreateCseController(nullptr, &query));
    GoVar* local = Variable(S16());
    GoVar* global = Variable(S16(), false, "g");
    GoVar* temporary = Variable(S16(), true, "t");
    auto use = [&](GoExprCvm* value) {
        return Keep(
            GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(temporary), value));
    };
    auto constant = use(Const(5, S16()));
    auto localLoad = use(Load(local));
    auto globalLoad = use(Load(global));
    auto narrowing = use(GoCvm::NewCast(Load(local), S8(), 0));
    auto widening = use(GoCvm::NewCast(Load(Variable(S8())), S16(), 0));
    auto sum = use(GoCvm::NewAdd(Load(local), Const(1, S16())));
    EXPECT_TRUE(controller->IsWorthKeeping(constant.get()));
    EXPECT_TRUE(controller->IsWorthKeeping(localLoad.get()));
    EXPECT_TRUE(controller->IsWorthKeeping(globalLoad.get()));
    query.rangeBase = true;
    EXPECT_FALSE(controller->IsWorthKeeping(globalLoad.get())) << "a range base is not kept";
    EXPECT_TRUE(controller->IsWorthKeeping(narrowing.get()));
    EXPECT_FALSE(controller->IsWorthKeeping(widening.get()));
    EXPECT_FALSE(controller->IsWorthKeeping(sum.get()));

    // Uses and their limits: a kind-81 wrapper starts with two uses needed.
    std::vector<GoCvmAdapter> one = {localLoad.get()};
    std::vector<GoCvmAdapter> two = {localLoad.get(), sum.get()};
    EXPECT_TRUE(controller->HasEnoughUses(one, true)) << "one use, below its limit of 2";
    EXPECT_FALSE(controller->HasEnoughUses(two, true));
    EXPECT_EQ(GoCseUseLimit(9), 2);
    EXPECT_EQ(GoCseUseLimit(64 | 8), 5);
    EXPECT_EQ(GoCseUseLimit(1), 1);
}

} // namespace
