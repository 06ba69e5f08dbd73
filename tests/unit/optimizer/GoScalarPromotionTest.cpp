// Scalar promotion on small bodies: a global stored on both arms of an
// if-else and read after the join, and the accesses that keep it in memory.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

class GoScalarPromotionTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        c_ = Variable(S16(), true, "c");
        h_ = Variable(S16(), false, "h");
        q_ = Variable(PointerTo(S16()), false, "q");
    }
    std::string Promote() {
        Prepare(GoOptimizeSettings::kLow);
        function_->Settings()->SetLevelClass(GoOptimizeSettings::kHigh);
        GoScalarPromotion(*function_);
        return Body();
    }
    // if (c) then(); else otherwise();
    void IfElse(const std::function<void()>& then, const std::function<void()>& otherwise) {
        GoLabelCvm* other = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c_), other);
        then();
        Goto(join);
        AddLabel(other);
        otherwise();
        AddLabel(join);
    }
    void Set(GoVar* g, int64_t value) { Statement(Store(g, Const(value, g->Type()))); }

    GoVar* c_;
    GoVar* h_;
    GoVar* q_;
    TestFunction f_{"f"};
};

TEST_F(GoScalarPromotionTest, StoresOnBothArmsMeetInATemporary) {
    struct Case {
        const char* name;
        std::function<void(GoVar*)> body;
        const char* expected;
    } cases[] = {
        {"g = 1 or g = 2, then h = g",
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         },
         "7: c\n48: 50(&t?,1)\n48: 50(&t?,2)\n48: 50(&g,t?)\n48: 50(&h,t?)\n"},
        {"a read on an arm after its store",
         [this](GoVar* g) {
             IfElse(
                 [&] {
                     Set(g, 1);
                     Statement(Store(h_, Load(g)));
                 },
                 [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         },
         "7: c\n48: 50(&t?,1)\n48: 50(&h,t?)\n48: 50(&t?,2)\n48: 50(&g,t?)\n48: 50(&h,t?)\n"},
        {"a store before the branch and on one arm",
         [this](GoVar* g) {
             Set(g, 0);
             IfElse([&] { Set(g, 1); }, [&] { Set(h_, 2); });
             Statement(Store(h_, Load(g)));
         },
         "48: 50(&t?,0)\n7: c\n48: 50(&t?,1)\n48: 50(&h,2)\n48: 50(&g,t?)\n48: 50(&h,t?)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* g = Variable(S16(), false, "g");
        test.body(g);
        EXPECT_EQ(Promote(), test.expected);
    }
}

TEST_F(GoScalarPromotionTest, TheVariableStaysInMemoryWhereItMustOrNothingIsGained) {
    struct Case {
        const char* name;
        PaType* (*type)();
        bool local;
        std::function<void(GoVar*)> body;
    } cases[] = {
        {"one store", [] { return S16(); }, false,
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(h_, 1); });
             Statement(Store(h_, Load(g)));
         }},
        {"a call between", [] { return S16(); }, false,
         [this](GoVar* g) {
             IfElse(
                 [&] {
                     Set(g, 1);
                     Statement(Call(f_));
                 },
                 [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         }},
        {"a read through a pointer between", [] { return S16(); }, false,
         [this](GoVar* g) {
             IfElse(
                 [&] {
                     Set(g, 1);
                     Statement(Store(h_, LoadThrough(q_)));
                 },
                 [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         }},
        {"more than five points between", [] { return S16(); }, false,
         [this](GoVar* g) {
             IfElse(
                 [&] {
                     Set(g, 1);
                     for (int i = 0; i < 6; ++i)
                         Set(h_, i);
                 },
                 [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         }},
        {"a volatile read", [] { return S16(); }, false,
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(g, 2); });
             Statement(Store(h_, GoCvm::NewLoad(S16(), GoCvm::NewVarAddr(g, PointerTo(Volatile(S16()))),
                                                nullptr, 0)));
         }},
        {"a partial read", [] { return S32(); }, false,
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(g, 2); });
             Statement(Store(h_, Load(g, S16())));
         }},
        {"a read as another type", [] { return S32(); }, false,
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(g, 2); });
             Statement(Store(h_, GoCvm::NewCast(Load(g, Float()), S16(), 0)));
         }},
        {"a local", [] { return S16(); }, true,
         [this](GoVar* g) {
             IfElse([&] { Set(g, 1); }, [&] { Set(g, 2); });
             Statement(Store(h_, Load(g)));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* g = Variable(test.type(), test.local, "g");
        test.body(g);
        Prepare(GoOptimizeSettings::kLow);
        std::string before = Body();
        GoScalarPromotion(*function_);
        EXPECT_EQ(Body(), before);
    }
}

} // namespace
