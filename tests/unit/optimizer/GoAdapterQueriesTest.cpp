// The query forms of the adapters and the target questions they serve: the
// conditional-expression form (selects, minimum, maximum, absolute value),
// the boolean form's shift weight, and the default answers of the target
// questions that the final passes ask.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/TGoTargetControl.h"
#include "optimizer/scalar/GoAdapterQueries.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cvmtest::CvmTest;

// Expressions here stand alone, outside any function body, so the fixture has to free them. The
// short helpers record what they build in made_.
class AdapterQueryTest : public CvmTest {
protected:
    void SetUp() override {
        CvmTest::SetUp();
        a_ = Variable(S16(), true, "a");
        b_ = Variable(S16(), true, "b");
        x_ = Variable(S16(), true, "x");
    }
    void TearDown() override {
        // Every node made here is freed once, with the tree it ended in.
        std::vector<GoCvm*> tops;
        // The nodes without a parent are collected before any is deleted: deleting a tree also
        // frees recorded nodes below its top, and Parent() could no longer be asked of those.
        for (GoCvm* node : made_) {
            if (!node->Parent())
                tops.push_back(node);
        }
        for (GoCvm* node : tops)
            delete node;
        made_.clear();
        CvmTest::TearDown();
    }
    // Recording the outermost node is enough. Inner nodes built directly, such as the load under a
    // cast, go with its tree, and a recorded node that later gets a parent is skipped as a top.
    GoExprCvm* Keep(GoExprCvm* node) {
        made_.push_back(node);
        return node;
    }
    GoExprCvm* Cmp(int32_t kind, GoExprCvm* l, GoExprCvm* r) {
        return Keep(GoCvm::NewCompare(kind, 0, l, r));
    }
    GoExprCvm* K(int64_t value) { return Keep(Const(value, S16())); }
    GoExprCvm* L(GoVar* v) { return Keep(Load(v)); }
    GoExprCvm* Neg(GoExprCvm* e) { return Keep(GoCvm::NewNegate(e)); }

    GoVar* a_ = nullptr;
    GoVar* b_ = nullptr;
    GoVar* x_ = nullptr;
    std::vector<GoCvm*> made_;
};

// A select of 1 and 0 is the comparison's own value and one of 0 and 1 its inverse. Other pairs
// are refused, equal ones included.
TEST_F(AdapterQueryTest, BooleanSelects) {
    GoCvmAdapterQMarkQuery query(function_.get());
    struct Case {
        int64_t t, f;
        bool select;
        uint8_t inverted;
    };
    for (const Case& c : {Case{1, 0, true, 0}, Case{0, 1, true, 1}, Case{2, 0, false, 0},
                          Case{1, 1, false, 0}}) {
        // Starts at 9, which is neither valid answer, so the check below proves that the query
        // wrote it. After a refusal its value is left unchecked.
        uint8_t inverted = 9;
        bool select = query.IsBooleanSelect(Cmp(GoCvm::kLt, L(a_), L(b_)), K(c.t), K(c.f), inverted);
        EXPECT_EQ(select, c.select) << c.t << "," << c.f;
        if (c.select) {
            EXPECT_EQ(inverted, c.inverted) << c.t << "," << c.f;
        }
    }
    uint8_t inverted = 0;
    // A plain variable may hold values other than 0 and 1, so selecting 1 or 0 by it is not the
    // same as its value.
    EXPECT_FALSE(query.IsBooleanSelect(L(a_), K(1), K(0), inverted)) << "a plain variable";
    EXPECT_FALSE(query.IsBooleanSelect(GoCvmAdapter(), K(1), K(0), inverted)) << "no expression";
}

TEST_F(AdapterQueryTest, MinimumAndMaximum) {
    GoCvmAdapterQMarkQuery query(function_.get());
    // 0 none, 1 minimum, 2 maximum.
    struct Case {
        int32_t kind;
        bool swapped;
        int expected;
    };
    // a < b ? a : b is the minimum and swapping the values gives the maximum; >= reverses both.
    // The forms with > and <= would also pick one of the two, but the query answers 0 for them.
    for (const Case& c : {Case{GoCvm::kLt, false, 1}, Case{GoCvm::kLt, true, 2},
                          Case{GoCvm::kGe, false, 2}, Case{GoCvm::kGe, true, 1},
                          Case{GoCvm::kGt, false, 0}, Case{GoCvm::kLe, false, 0},
                          Case{GoCvm::kEq, false, 0}, Case{GoCvm::kNe, true, 0}}) {
        GoExprCvm* cond = Cmp(c.kind, L(a_), L(b_));
        // New loads, not the nodes of the condition, so the match has to go by the location that
        // is read.
        GoExprCvm* t = L(c.swapped ? b_ : a_);
        GoExprCvm* f = L(c.swapped ? a_ : b_);
        EXPECT_EQ(GoIsMinMaxSelect(cond, t, f), c.expected) << c.kind << " " << c.swapped;
        EXPECT_EQ(query.IsMinimum(cond, t, f), c.expected == 1);
        EXPECT_EQ(query.IsMaximum(cond, t, f), c.expected == 2);
    }
    EXPECT_EQ(GoIsMinMaxSelect(Cmp(GoCvm::kLt, L(a_), L(b_)), L(a_), L(x_)), 0) << "other location";
    EXPECT_EQ(GoIsMinMaxSelect(Cmp(GoCvm::kLt, L(a_), K(3)), L(a_), K(3)), 0) << "not loads";
    // The comparison may be made in a wider type than the values.
    GoExprCvm* cond = Cmp(GoCvm::kLt, Keep(GoCvm::NewCast(Load(a_), S32(), 0)),
                          Keep(GoCvm::NewCast(Load(b_), S32(), 0)));
    // The casts in the condition are looked through, so the S16 loads still match; with the cast
    // on the true value instead, the answer is 0.
    EXPECT_EQ(GoIsMinMaxSelect(cond, L(a_), L(b_)), 1);
    EXPECT_EQ(GoIsMinMaxSelect(cond, Keep(GoCvm::NewCast(Load(a_), S32(), 0)), L(b_)), 0)
        << "compared in the type of the value if true";
}

TEST_F(AdapterQueryTest, AbsoluteValues) {
    GoCvmAdapterQMarkQuery query(function_.get());
    int form = 0;
    // The form tells which side holds the plain value: 1 for the true side, 2 for the false side
    // with the negation on the true side.
    EXPECT_TRUE(query.IsAbsolute(Cmp(GoCvm::kLt, L(x_), K(0)), Neg(L(x_)), L(x_), form));
    EXPECT_EQ(form, 2);
    EXPECT_TRUE(query.IsAbsolute(Cmp(GoCvm::kGe, L(x_), K(0)), L(x_), Neg(L(x_)), form));
    EXPECT_EQ(form, 1);
    // x < 1 differs from x < 0 only at x = 0, where -x and x are equal, so it is still an absolute
    // value. x < 2 would also negate 1 and give -1.
    EXPECT_TRUE(query.IsAbsolute(Cmp(GoCvm::kLt, L(x_), K(1)), Neg(L(x_)), L(x_), form));
    EXPECT_FALSE(query.IsAbsolute(Cmp(GoCvm::kLt, L(x_), K(2)), Neg(L(x_)), L(x_), form));
    EXPECT_FALSE(query.IsAbsolute(Cmp(GoCvm::kGe, L(x_), K(0)), Neg(L(x_)), L(x_), form))
        << "the negation must be on the true side for <";
    // Both values and the condition must be about the same variable: here the false value differs,
    // and in the next check the condition does.
    EXPECT_FALSE(query.IsAbsolute(Cmp(GoCvm::kLt, L(x_), K(0)), Neg(L(x_)), L(a_), form));
    EXPECT_FALSE(query.IsAbsolute(Cmp(GoCvm::kLt, L(a_), K(0)), Neg(L(x_)), L(x_), form));
}

TEST_F(AdapterQueryTest, ShiftWeight) {
    GoCvmAdapterBoolQuery query(function_.get());
    auto shr = [&](GoExprCvm* e, GoExprCvm* n) { return Keep(GoCvm::NewShr(e, n)); };
    // (a >> 3) & (b << 5). The weight is the larger count, 5, and not the sum 8. Only the outer
    // node is recorded, as the rest is freed with it.
    GoExprCvm* mixed = Keep(GoCvm::NewAnd(GoCvm::NewShr(Load(a_), Const(3, S16())),
                                          GoCvm::NewShl(Load(b_), Const(5, S16()))));
    EXPECT_EQ(query.ShiftWeight(mixed), 5);
    // A shift by a variable count weighs 999, far above what the constant counts here give; an
    // expression without shifts weighs 0.
    EXPECT_EQ(query.ShiftWeight(shr(L(a_), L(x_))), 999);
    EXPECT_EQ(query.ShiftWeight(Keep(GoCvm::NewAdd(Load(a_), Load(b_)))), 0);
    // Only the referenced subtree counts.
    EXPECT_EQ(query.ShiftWeight(GoCvmAdapter(mixed->Op1())), 3);
    EXPECT_EQ(query.ShiftWeight(GoCvmAdapter()), 0);

    // The default boolean questions do what the weight says.
    GoTargetControl control;
    // The mixed expression weighs 5 and gets a yes; the comparison holds no shift, weighs 0 and
    // gets a no.
    EXPECT_TRUE(control.BranchesBooleanValue(mixed, &query));
    EXPECT_FALSE(control.SplitsBooleanTest(Cmp(GoCvm::kLt, L(a_), L(b_)), &query));

    // The forms answer only their own questions.
    EXPECT_EQ(Errors([&] { query.IsMinimum(mixed, mixed, mixed); }),
              "[CoreUtil/General]: Illegal question now.");
    GoCvmAdapterQMarkQuery qmark(function_.get());
    EXPECT_EQ(Errors([&] { qmark.ShiftWeight(mixed); }),
              "[CoreUtil/General]: Illegal question now.");
}

TEST_F(AdapterQueryTest, FinalPassQuestionsOfTheDefaultAndMaxqControls) {
    GoTargetControl base;
    // A cast to a reference throws when the settings hold another kind of control, so the loop
    // below can't check the wrong class unnoticed.
    TGoTargetControl& maxq =
        dynamic_cast<TGoTargetControl&>(GoMain::Instance().TargetSettings().TargetControl());
    GoExprCvm* load = L(a_);
    for (GoTargetControl* control : {&base, static_cast<GoTargetControl*>(&maxq)}) {
        // The caller owns the object that CreateAdvanced returns, and a new one is made for each
        // control.
        std::unique_ptr<GoTargetControlAdvanced> advanced(
            control->CreateAdvanced(&functionSymbol_, true, 3));
        PaType* type = S16();
        EXPECT_FALSE(advanced->AllowsCompoundAssignment());
        EXPECT_FALSE(advanced->KeepsOffsetInAddress(load));
        EXPECT_FALSE(advanced->AcceptsQMark(load, load, load, type, nullptr));
        PaSymbol* routine = nullptr;
        EXPECT_FALSE(advanced->ClampRoutine(routine, load, load, 0, 100));
        // Unlike the fixed answers around it, this one follows default switch 6 of the target
        // settings, for the default control too.
        EXPECT_EQ(advanced->OptionFlag6(load, load, 1),
                  GoMain::Instance().TargetSettings().DefaultSwitches().Get(6) != 0);
        EXPECT_FALSE(advanced->AcceptsTypedOperation(42, load, S16(), S16()->PointerTo()))
            << "plain memory has no bit-field loads";
    }
}

} // namespace
