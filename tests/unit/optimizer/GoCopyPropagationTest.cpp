// Copy propagation over small function bodies: which reads of a copy t = s
// read s instead.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

class GoCopyPropagationTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        s_ = Variable(S16(), true, "s");
        t_ = Variable(S16(), true, "t");
        g_ = Variable(S16(), false, "g");
        h_ = Variable(S16(), false, "h");
        p_ = Variable(PointerTo(S16()), false, "p");
    }

    std::string Propagate() {
        Prepare(GoOptimizeSettings::kLow);
        GoCopyPropagation(*function_);
        return Body();
    }
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }

    GoVar* s_;
    GoVar* t_;
    GoVar* g_;
    GoVar* h_;
    GoVar* p_;
    TestFunction f_{"f"};
};

TEST_F(GoCopyPropagationTest, ReadsOfACopyReadItsSourceUnlessOneReadCannot) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* expected;
    } cases[] = {
        {"t = s; g = t",
         [this] {
             Statement(Store(t_, Load(s_)));
             Statement(Store(g_, Load(t_)));
         },
         "48: 50(&t,s)\n48: 50(&g,s)\n"},
        {"a call that may change s between",
         [this] {
             Statement(Store(p_, Address(s_)));
             Statement(Store(t_, Load(s_)));
             Statement(Call(f_));
             Statement(Store(g_, Load(t_)));
         },
         "48: 50(&p,&s)\n48: 50(&t,s)\n48: f()\n48: 50(&g,t)\n"},
        {"a store through a pointer between",
         [this] {
             Statement(Store(p_, Address(s_)));
             Statement(Store(t_, Load(s_)));
             Statement(GoCvm::NewStore(S16(), Load(p_), Const(1, S16()), nullptr, 0));
             Statement(Store(g_, Load(t_)));
         },
         "48: 50(&p,&s)\n48: 50(&t,s)\n48: 50(p,1)\n48: 50(&g,t)\n"},
        {"s defined again before a read cancels every read",
         [this] {
             Statement(Store(t_, Load(s_)));
             Statement(Store(g_, Load(t_)));
             Statement(Set(s_, 1));
             Statement(Store(h_, Load(t_)));
         },
         "48: 50(&t,s)\n48: 50(&g,t)\n48: 50(&s,1)\n48: 50(&h,t)\n"},
        {"a read through another type",
         [this] {
             Statement(Store(t_, Load(s_)));
             Statement(Store(g_, Load(t_)));
             Statement(GoCvm::NewStore(U16(), Address(h_), Load(t_, U16()), nullptr, 0));
         },
         "48: 50(&t,s)\n48: 50(&g,t)\n48: 50(&h,t)\n"},
        {"no copy into a global",
         [this] {
             Statement(Store(g_, Load(s_)));
             Statement(Store(h_, Load(g_)));
         },
         "48: 50(&g,s)\n48: 50(&h,g)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.body();
        EXPECT_EQ(Propagate(), c.expected);
    }
}

TEST_F(GoCopyPropagationTest, AChainOfCopiesTakesAnIterationALink) {
    // a = b; c = a; g = c;
    GoVar* a = Variable(S16(), true, "a");
    GoVar* b = Variable(S16(), true, "b");
    GoVar* c = Variable(S16(), true, "c");
    Statement(Store(a, Load(b)));
    Statement(Store(c, Load(a)));
    Statement(Store(g_, Load(c)));
    EXPECT_EQ(Propagate(), "48: 50(&a,b)\n48: 50(&c,b)\n48: 50(&g,b)\n");
}

TEST_F(GoCopyPropagationTest, AnIndexedAddressIsPropagatedUnlessNoCseIsInEffect) {
    // q = &a + g; h = *q; the index g is a global, q a local.
    struct Case {
        const char* name;
        bool addressForm;
        bool indexChanges;
        const char* expected;
    } cases[] = {
        {"address form on", true, false, "48: 50(&q,57(&a,g))\n48: 50(&h,49(57(&a,g)))\n"},
        {"no_cse", false, false, "48: 50(&q,57(&a,g))\n48: 50(&h,49(q))\n"},
        {"the index changes between", true, true,
         "48: 50(&q,57(&a,g))\n48: 50(&g,1)\n48: 50(&h,49(q))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* a = Variable(S16(), true, "a");
        GoVar* q = Variable(PointerTo(S16()), true, "q");
        Statement(Store(q, GoCvm::NewBinaryTyped(GoCvm::kPtrAdd, q->Type(), Address(a), Load(g_))));
        if (c.indexChanges)
            Statement(Set(g_, 1));
        Statement(Store(h_, LoadThrough(q)));
        Prepare(GoOptimizeSettings::kLow);
        if (!c.addressForm)
            function_->Settings()->Disable(26);
        GoCopyPropagation(*function_);
        EXPECT_EQ(Body(), c.expected);
    }
}

} // namespace
