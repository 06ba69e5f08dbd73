// Post-increment addressing on small bodies, with a target control that
// approves automatic pointer modification (and records what it was asked)
// and with the MAXQ control, which approves none.

#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/TGoTargetControl.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds short pointer bodies, runs GoPostIncrementPass over them at a chosen level class and
// compares the rewritten body as text. The fixture swaps a recording control into the shared
// target settings; it answers the pass from two flags and writes down each step it is asked to
// approve. Tests therefore see both what was folded and what was asked. SetUp installs that
// control and TearDown puts a MAXQ control back, so tests that loop over cases must run the two as
// a pair around each body.
class AutoModifyControl : public GoTargetControl {
public:
    bool SupportsAutoModify() override { return supports; }
    bool AcceptsAutoModify(GoCvmAdapter read, int32_t kind, int32_t step,
                           int32_t displacement) override {
        // One question becomes "kind,step,displacement" and a space separates questions, so
        // "50,1,0 50,1,1" is two steps of 1, asked at displacements 0 and 1.
        queries += (queries.empty() ? "" : " ") + std::to_string(kind) + "," +
                   std::to_string(step) + "," + std::to_string(displacement);
        EXPECT_FALSE(read.IsNull());
        return accepts;
    }

    bool supports = true;
    bool accepts = true;
    // Stays empty when the pass gave up before putting any step to the target.
    std::string queries;
};

class GoPostIncrementTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // The concrete type is needed for its Config(), from which TearDown builds a new control.
        // The cast yields null unless a TGoTargetControl is installed at this point.
        maxq_ = dynamic_cast<TGoTargetControl*>(&Settings().TargetControl());
        ASSERT_NE(maxq_, nullptr);
        // The configuration outlives the control that is replaced here.
        config_ = &maxq_->Config();
        // The fixture does not delete the controls it hands to the settings. From here on it works
        // through config_ and control_, no longer through maxq_.
        control_ = new AutoModifyControl;
        Settings().SetTargetControl(control_);
        p_ = Variable(PointerTo(U8()), true, "p");
        t_ = Variable(PointerTo(U8()), true, "t");
        a_ = Variable(U8(), true, "a");
        b_ = Variable(U8(), true, "b");
        x_ = Variable(U8(), true, "x");
        y_ = Variable(U8(), true, "y");
        c_ = Variable(S16(), true, "c");
    }
    void TearDown() override {
        ScalarPassTest::TearDown();
        // The next SetUp casts the installed control to TGoTargetControl, so one has to be back in
        // place by then.
        Settings().SetTargetControl(new TGoTargetControl(*config_));
    }
    static GoTargetSettingsImpl& Settings() { return GoMain::Instance().TargetSettings(); }

    // The pass at the level class over flows built at class Low, so that no
    // other pass of the high sequence rewrites the body first.
    std::string Run(int32_t levelClass) {
        Prepare(GoOptimizeSettings::kLow);
        // Must follow Prepare, which takes its own level class; this one is what the pass under
        // test sees.
        function_->Settings()->SetLevelClass(levelClass);
        GoConstEval constEval(&Maker());
        GoPostIncrementPass::Run(*function_, constEval);
        return Body();
    }

    // *(p + offset), or *p for offset 0.
    static GoExprCvm* At(GoVar* pointer, int64_t offset) {
        // Gives only the address; Put and Get wrap it in the store or load. Offset 0 adds no node,
        // which is why plain accesses appear as p and not as a sum with 0.
        GoExprCvm* address = Load(pointer);
        if (offset != 0)
            address = GoCvm::NewPointerAdd(address, Const(offset, S16()));
        return address;
    }
    void Put(GoVar* pointer, int64_t offset, GoVar* value) {
        Statement(GoCvm::NewStore(U8(), At(pointer, offset), Load(value), nullptr, 0));
    }
    void Get(GoVar* target, GoVar* pointer, int64_t offset) {
        Statement(Store(target, GoCvm::NewLoad(U8(), At(pointer, offset), nullptr, 0)));
    }
    // to = from + step.
    void Advance(GoVar* to, GoVar* from, int64_t step) {
        Statement(Store(to, GoCvm::NewPointerAdd(Load(from), Const(step, S16()))));
    }

    TGoTargetControl* maxq_ = nullptr;
    const TaTargetConfig* config_ = nullptr;
    AutoModifyControl* control_ = nullptr;
    GoVar* p_;
    GoVar* t_;
    GoVar* a_;
    GoVar* b_;
    GoVar* x_;
    GoVar* y_;
    GoVar* c_;
};

TEST_F(GoPostIncrementTest, AdvancesFoldIntoTheAccessesWhereTheTargetAgrees) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
        const char* queries;
    } cases[] = {
        {"*p = a; *(p+1) = b; p = p + 2",
         [this] {
             // p has to go from 0 to 1 and then to 2, so each access takes a step of 1 and the
             // separate advance disappears.
             Put(p_, 0, a_);
             Put(p_, 1, b_);
             Advance(p_, p_, 2);
         },
         "48: 50(51[1](&p),a)\n48: 50(51[1](&p),b)\n", "50,1,0 50,1,1"},
        {"*p = a; *(p+2) = b; p = p + 1: up by 2, down by 1",
         [this] {
             // From 0 to 2 is a step of 2, from 2 back to the final 1 a step of -1. The downward
             // step is asked with another kind and at displacement 2.
             Put(p_, 0, a_);
             Put(p_, 2, b_);
             Advance(p_, p_, 1);
         },
         "48: 50(51[2](&p),a)\n48: 50(52[-1](&p),b)\n", "50,2,0 51,-1,2"},
        {"two reads at offset 0: the first stays",
         [this] {
             // Both reads need the same address, so only the later one can carry the step.
             Get(x_, p_, 0);
             Get(y_, p_, 0);
             Advance(p_, p_, 1);
         },
         "48: 50(&x,49(p))\n48: 50(&y,49(51[1](&p)))\n", "50,1,0"},
        {"the first access not at offset 0",
         [this] {
             // No access uses p as it stands, so the advance has nothing to start from and the
             // target is not even asked.
             Get(x_, p_, 1);
             Advance(p_, p_, 1);
         },
         "48: 50(&x,49(57(p,1)))\n48: 50(&p,57(p,1))\n", ""},
        {"p = p + 1; x = *p: a pre-increment",
         [this] {
             // The advance comes first, so the read has to see the new p; the step goes into the
             // address before the access.
             Advance(p_, p_, 1);
             Get(x_, p_, 0);
         },
         "48: 50(&x,49(55(&p,1)))\n", "55,1,0"},
        {"t = p; p = t + 1; x = *t, t dead after",
         [this] {
             // t holds the old p for just one read. That read can step p directly, and both the
             // copy and the advance go away.
             Statement(Store(t_, Load(p_)));
             Advance(p_, t_, 1);
             Get(x_, t_, 0);
         },
         "48: 50(&x,49(51[1](&p)))\n", "50,1,0"},
        {"t = p; p = t + 1; x = *t; y = *t: t read twice",
         [this] {
             // The second read still needs the old value in t, so the copy has to stay and no step
             // is proposed.
             Statement(Store(t_, Load(p_)));
             Advance(p_, t_, 1);
             Get(x_, t_, 0);
             Get(y_, t_, 0);
         },
         "48: 50(&t,p)\n48: 50(&p,57(t,1))\n48: 50(&x,49(t))\n48: 50(&y,49(t))\n", ""},
        {"a write of p between ends the walk",
         [this] {
             // One step is asked about and approved, yet the body stays whole: approval alone does
             // not lead to a fold.
             Put(p_, 0, a_);
             Statement(Store(p_, Load(t_)));
             Put(p_, 1, b_);
             Advance(p_, p_, 2);
         },
         "48: 50(p,a)\n48: 50(&p,t)\n48: 50(57(p,1),b)\n48: 50(&p,57(p,2))\n", "50,1,0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        // The body runs after SetUp because that call creates the variables anew; the lambdas
        // capture this and so pick up the current ones.
        test.body();
        EXPECT_EQ(Run(GoOptimizeSettings::kMedium), test.expected);
        EXPECT_EQ(control_->queries, test.queries);
    }
}

TEST_F(GoPostIncrementTest, NothingChangesWithoutTheTargetOrBelowMedium) {
    struct Case {
        const char* name;
        int32_t levelClass;
        bool supports;
        bool accepts;
        // Replaces the recording control altogether, so the two flags before it have no effect in
        // that row.
        bool maxq;
    } cases[] = {
        {"level class Low", GoOptimizeSettings::kLow, true, true, false},
        {"no support", GoOptimizeSettings::kHigh, false, true, false},
        {"every step refused", GoOptimizeSettings::kHigh, true, false, false},
        {"the MAXQ control", GoOptimizeSettings::kHigh, true, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        // The flags go in before the possible swap below; control_ is not used after it.
        control_->supports = test.supports;
        control_->accepts = test.accepts;
        if (test.maxq)
            Settings().SetTargetControl(new TGoTargetControl(*config_));
        Put(p_, 0, a_);
        Put(p_, 1, b_);
        Advance(p_, p_, 2);
        // Reads through the advanced p, so p is still live after the advance.
        Get(x_, p_, 0);
        EXPECT_EQ(Run(test.levelClass),
                  "48: 50(p,a)\n48: 50(57(p,1),b)\n48: 50(&p,57(p,2))\n48: 50(&x,49(p))\n");
    }
}

TEST_F(GoPostIncrementTest, AccessesInASinglePredecessorCountOnlyAtHigh) {
    // *p = a; if (c) { *(p+1) = b; p = p + 2; }  with p dead after.
    auto body = [this] {
        GoLabelCvm* end = GoCvm::NewLabel();
        Put(p_, 0, a_);
        // The block after the jump can be entered only from the block holding *p = a, which makes
        // that its single predecessor.
        Jump(GoCvm::kJumpIfFalse, Load(c_), end);
        Put(p_, 1, b_);
        Advance(p_, p_, 2);
        AddLabel(end);
    };
    body();
    // The store before the jump takes the first step of 1 and the one after it the second,
    // replacing p = p + 2. When c is false p ends up one too high, which is harmless only because
    // p is dead after the label.
    EXPECT_EQ(Run(GoOptimizeSettings::kHigh), "48: 50(51[1](&p),a)\n7: c\n48: 50(51[1](&p),b)\n");
    TearDown();
    SetUp();
    body();
    // At Medium only the advance's own block counts. Its one access is at offset 1, not 0, so
    // nothing folds.
    EXPECT_EQ(Run(GoOptimizeSettings::kMedium),
              "48: 50(p,a)\n7: c\n48: 50(57(p,1),b)\n48: 50(&p,57(p,2))\n");
}

} // namespace
