// Value numbering over small function bodies with the MAXQ target control:
// shared numbers, known contents of variables, removed stores, cancelled
// terms and the algebraic rules.

#include "optimizer/GoConstEval.h"
#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

constexpr int32_t kLow = GoOptimizeSettings::kLow;

class ValueNumberTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        a_ = Variable(S16(), false, "a");
        b_ = Variable(S16(), false, "b");
        c_ = Variable(S16(), false, "c");
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        z_ = Variable(S16(), false, "z");
        r_ = Variable(S16(), false, "r");
        u_ = Variable(U16(), false, "u");
        uc_ = Variable(U8(), false, "uc");
        sc_ = Variable(S8(), false, "sc");
        p_ = Variable(PointerTo(S16()), false, "p");
    }

    // One run of the pass in the mode over the body; the body printed
    // unless it holds floating constants.
    std::string Run(int32_t mode, bool print = true) {
        Prepare(kLow);
        GoConstEval constEval(&Maker());
        GoRedirectHistory history;
        GoValueNumberPass(*function_, constEval, history, mode);
        return print ? Body() : std::string();
    }

    static GoExprCvm* L(GoVar* v) { return Load(v); }
    static GoExprCvm* C(int64_t value) { return Const(value, S16()); }
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b, uint8_t negated = 0) {
        return GoCvm::NewCompare(kind, negated, a, b);
    }

    // A struct of two ints.
    static PaType* Pair() {
        a_type* s = alloc_type(tk_struct);
        a_field** tail = &s->variant.class_struct_union.field_list;
        static char names[2][2] = {"a", "b"};
        for (int i = 0; i < 2; ++i) {
            a_field* f = alloc_field();
            f->type = S16()->IlType();
            f->source_corresp.name = names[i];
            field_byte_offset(f) = 2 * i;
            field_container_offset(f) = 2 * i;
            *tail = f;
            tail = &f->next;
        }
        s->size = 4;
        s->alignment = 2;
        s->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(s);
    }
    static GoExprCvm* At(GoVar* v, int64_t offset, PaType* type) {
        GoExprCvm* address = GoCvm::NewCast(Address(v), PointerTo(type), 0);
        if (offset == 0)
            return address;
        return GoCvm::NewPointerAddTyped(PointerTo(type), address, Const(offset, S16()));
    }

    GoVar* a_;
    GoVar* b_;
    GoVar* c_;
    GoVar* x_;
    GoVar* y_;
    GoVar* z_;
    GoVar* r_;
    GoVar* u_;
    GoVar* uc_;
    GoVar* sc_;
    GoVar* p_;
    TestFunction f_{"f"};
};

TEST_F(ValueNumberTest, CommutedOperandsShareANumberOthersDoNot) {
    GoExprCvm* sum1 = Bin(GoCvm::kAdd, L(a_), L(b_));
    GoExprCvm* sum2 = Bin(GoCvm::kAdd, L(b_), L(a_));
    GoExprCvm* difference1 = Bin(GoCvm::kSub, L(a_), L(b_));
    GoExprCvm* difference2 = Bin(GoCvm::kSub, L(b_), L(a_));
    Statement(Store(x_, sum1));
    Statement(Store(y_, sum2));
    Statement(Store(z_, difference1));
    Statement(Store(r_, difference2));
    Run(0);
    EXPECT_NE(sum1->Mark(), 0u);
    EXPECT_EQ(sum1->Mark(), sum2->Mark());
    EXPECT_NE(difference1->Mark(), difference2->Mark());
    EXPECT_NE(sum1->Mark(), difference1->Mark());
}

TEST_F(ValueNumberTest, TheNegationFlagSplitsFloatingComparisonsOnly) {
    for (bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "float" : "int");
        TearDown();
        SetUp();
        PaType* type = floating ? Float() : S16();
        GoVar* fa = Variable(type, false, "fa");
        GoVar* fb = Variable(type, false, "fb");
        GoLabelCvm* one = GoCvm::NewLabel();
        GoLabelCvm* two = GoCvm::NewLabel();
        // !(a < b) and a >= b.
        GoExprCvm* negated = Cmp(GoCvm::kGe, L(fa), L(fb), 1);
        GoExprCvm* plain = Cmp(GoCvm::kGe, L(fa), L(fb), 0);
        Jump(GoCvm::kJumpIfTrue, negated, one);
        Statement(Store(x_, C(1)));
        AddLabel(one);
        Jump(GoCvm::kJumpIfTrue, plain, two);
        Statement(Store(y_, C(1)));
        AddLabel(two);
        std::string text = Run(0);
        EXPECT_NE(negated->Mark(), 0u) << text;
        if (floating)
            EXPECT_NE(negated->Mark(), plain->Mark());
        else
            EXPECT_EQ(negated->Mark(), plain->Mark()) << text;
    }
}

TEST_F(ValueNumberTest, AStoreOfTheHeldValueGoesExceptInMode1) {
    struct Case {
        int32_t mode;
        const char* expected;
    } cases[] = {
        {0, "48: 50(&y,x)\n"},
        {1, "48: 50(&y,x)\n48: 50(&x,x)\n48: 50(&y,x)\n"},
        {2, "48: 50(&y,x)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TearDown();
        SetUp();
        Statement(Store(y_, L(x_)));
        Statement(Store(x_, L(x_)));
        Statement(Store(y_, L(x_)));
        EXPECT_EQ(Run(c.mode), c.expected);
    }
}

TEST_F(ValueNumberTest, KnownContentsReplaceLoads) {
    // x = 5; y = x + 1; x = 5 again goes.
    Statement(Store(x_, C(5)));
    Statement(Store(y_, Bin(GoCvm::kAdd, L(x_), C(1))));
    Statement(Store(x_, C(5)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: 50(&y,6)\n");
}

TEST_F(ValueNumberTest, CallsAndAliasingStoresMakeTheNextLoadFresh) {
    // A call that may define x.
    Statement(Store(x_, C(5)));
    Statement(Call(f_));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: f()\n48: 50(&y,x)\n");

    // A store through a pointer that may point to x.
    TearDown();
    SetUp();
    Statement(Store(x_, C(5)));
    Statement(GoCvm::NewStore(S16(), L(p_), C(7), nullptr, 0));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: 50(p,7)\n48: 50(&y,x)\n");

    // A store to another variable does not.
    TearDown();
    SetUp();
    Statement(Store(x_, C(5)));
    Statement(Store(z_, C(7)));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: 50(&z,7)\n48: 50(&y,5)\n");
}

TEST_F(ValueNumberTest, TheTakenBlockOfAnEqualityTestKnowsTheValue) {
    struct Case {
        int32_t kind;
        bool taken;
        const char* expected;
    } cases[] = {
        // if (x == 5) y = x;  the taken block reads 5.
        {GoCvm::kEq, true, "48: 50(&y,5)"},
        // if (x != 5) ... else y = x;  so does the other way.
        {GoCvm::kNe, false, "48: 50(&y,5)"},
        // if (x != 5) y = x;  nothing is known.
        {GoCvm::kNe, true, "48: 50(&y,x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TearDown();
        SetUp();
        GoLabelCvm* then = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(c.kind, L(x_), C(5)), then);
        Statement(Store(z_, c.taken ? C(0) : L(x_)));
        if (!c.taken)
            Statement(Store(y_, L(x_)));
        Goto(end);
        AddLabel(then);
        Statement(Store(z_, C(1)));
        if (c.taken)
            Statement(Store(y_, L(x_)));
        AddLabel(end);
        std::string body = Run(0);
        EXPECT_NE(body.find(c.expected), std::string::npos) << body;
    }
}

TEST_F(ValueNumberTest, AfterAGotoIntoALoopTheCounterIsNotKnown) {
    // x = 0; goto t; b: r += x; x++; t: if (x < 10) goto b;
    GoLabelCvm* body = GoCvm::NewLabel();
    GoLabelCvm* test = GoCvm::NewLabel();
    Statement(Store(x_, C(0)));
    Goto(test);
    AddLabel(body);
    Statement(Store(r_, Bin(GoCvm::kAdd, L(r_), L(x_))));
    Statement(Store(x_, Bin(GoCvm::kAdd, L(x_), C(1))));
    AddLabel(test);
    Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, L(x_), C(10)), body);
    std::string text = Run(0);
    EXPECT_NE(text.find("48: 50(&r,14(r,x))"), std::string::npos) << text;
    EXPECT_NE(text.find("8: 36(x,10)"), std::string::npos) << text;
}

TEST_F(ValueNumberTest, MembersKeepTheirValuesUntilAnOverlappingStore) {
    GoVar* s = Variable(Pair(), false, "s");
    GoVar* l = Variable(S32(), false, "l");
    (void)l;
    Statement(GoCvm::NewStore(S16(), At(s, 0, S16()), C(1), nullptr, 0));
    Statement(GoCvm::NewStore(S16(), At(s, 2, S16()), C(2), nullptr, 0));
    Statement(Store(x_, GoCvm::NewLoad(S16(), At(s, 0, S16()), nullptr, 0)));
    Statement(Store(y_, GoCvm::NewLoad(S16(), At(s, 2, S16()), nullptr, 0)));
    // A byte store into the first member.
    Statement(GoCvm::NewStore(U8(), At(s, 1, U8()), Const(0, U8()), nullptr, 0));
    Statement(Store(z_, GoCvm::NewLoad(S16(), At(s, 0, S16()), nullptr, 0)));
    Statement(Store(r_, GoCvm::NewLoad(S16(), At(s, 2, S16()), nullptr, 0)));
    std::string text = Run(0);
    EXPECT_NE(text.find("48: 50(&x,1)\n48: 50(&y,2)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("48: 50(&z,1)"), std::string::npos) << text;
    EXPECT_NE(text.find("48: 50(&r,2)"), std::string::npos) << text;
}

TEST_F(ValueNumberTest, CommonTermsCancel) {
    struct Case {
        const char* name;
        std::function<void(ValueNumberTest&)> build;
        const char* expected;
    } cases[] = {
        {"x + y - x",
         [this](ValueNumberTest&) {
             Statement(Store(r_, Bin(GoCvm::kSub, Bin(GoCvm::kAdd, L(x_), L(y_)),
                                         L(x_))));
         },
         "48: 50(&r,y)\n"},
        {"a*b + c - a*b",
         [this](ValueNumberTest&) {
             GoExprCvm* ab1 = Bin(GoCvm::kMul, L(a_), L(b_));
             GoExprCvm* ab2 = Bin(GoCvm::kMul, L(a_), L(b_));
             Statement(Store(r_, Bin(GoCvm::kSub, Bin(GoCvm::kAdd, ab1, L(c_)), ab2)));
         },
         "48: 50(&r,c)\n"},
        {"2*x + y == x + z",
         [this](ValueNumberTest&) {
             GoLabelCvm* label = GoCvm::NewLabel();
             Jump(GoCvm::kJumpIfTrue,
                    Cmp(GoCvm::kEq, Bin(GoCvm::kAdd, Bin(GoCvm::kMul, L(x_), C(2)), L(y_)),
                        Bin(GoCvm::kAdd, L(x_), L(z_))),
                    label);
             Statement(Store(r_, C(0)));
             AddLabel(label);
         },
         "8: 39(14(y,x),z)\n48: 50(&r,0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.build(*this);
        EXPECT_EQ(Run(0), c.expected);
    }
}

TEST_F(ValueNumberTest, AlgebraicRules) {
    struct Case {
        const char* name;
        std::function<GoExprCvm*(ValueNumberTest&)> value;
        int32_t mode;
        const char* expected;
    } cases[] = {
        {"3 + x", [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, C(3), L(x_)); }, 0,
         "14(x,3)"},
        {"5 - x", [this](ValueNumberTest&) { return Bin(GoCvm::kSub, C(5), L(x_)); }, 0,
         "15(5,x)"},
        {"x + x", [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, L(x_), L(x_)); }, 0,
         "25(x,1)"},
        {"(a + 3) + 4",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, L(a_), C(3)), C(4)); },
         0, "14(a,7)"},
        {"x - 5", [this](ValueNumberTest&) { return Bin(GoCvm::kSub, L(x_), C(5)); }, 0,
         "14(x,-5)"},
        {"x * 8", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(8)); }, 0,
         "25(x,3)"},
        {"x * -1", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(-1)); }, 0,
         "12(x)"},
        {"x * 16, no consent", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(16)); },
         0, "16(x,16)"},
        {"u / 4",
         [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(u_), Const(4, U16())); }, 0,
         "24(u,2)"},
        {"x / 4, mode 0", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(4)); }, 0,
         "17(x,4)"},
        {"x / 4, mode 2", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(4)); }, 2,
         "24(34(14(24(34(24(t?,1)),14),34(t?))),2)"},
        {"x / -2, mode 2", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(-2)); },
         2, "17(x,-2)"},
        {"u % 8",
         [this](ValueNumberTest&) { return Bin(GoCvm::kRem, L(u_), Const(8, U16())); }, 0,
         "28(u,7)"},
        {"x % 8", [this](ValueNumberTest&) { return Bin(GoCvm::kRem, L(x_), C(8)); }, 2,
         "18(x,8)"},
        {"0 / x", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, C(0), L(x_)); }, 0, "0"},
        {"x / x", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), L(x_)); }, 0, "1"},
        {"x & ~x",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kAnd, L(x_), GoCvm::NewComplement(L(x_)));
         },
         0, "0"},
        {"x ^ x", [this](ValueNumberTest&) { return Bin(GoCvm::kXor, L(x_), L(x_)); }, 0, "0"},
        {"x & (x | y)",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kAnd, L(x_), Bin(GoCvm::kOr, L(x_), L(y_)));
         },
         0, "x"},
        {"a*b + a*c",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kAdd, Bin(GoCvm::kMul, L(a_), L(b_)),
                        Bin(GoCvm::kMul, L(a_), L(c_)));
         },
         0, "16(a,14(b,c))"},
        {"(a << 2) | (b << 2)",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kOr, Bin(GoCvm::kShl, L(a_), C(2)),
                        Bin(GoCvm::kShl, L(b_), C(2)));
         },
         0, "25(29(a,b),2)"},
        {"-(-x)", [this](ValueNumberTest&) { return GoCvm::NewNegate(GoCvm::NewNegate(L(x_))); },
         0, "x"},
        {"-(x - y)",
         [this](ValueNumberTest&) {
             return GoCvm::NewNegate(Bin(GoCvm::kSub, L(x_), L(y_)));
         },
         0, "15(y,x)"},
        {"(int) sc < 128",
         [this](ValueNumberTest&) {
             return Cmp(GoCvm::kLt, GoCvm::NewCast(L(sc_), S16(), 0), C(128));
         },
         0, "1"},
        {"(int) sc >= 127",
         [this](ValueNumberTest&) {
             return Cmp(GoCvm::kGe, GoCvm::NewCast(L(sc_), S16(), 0), C(127));
         },
         0, "39(34(sc),127)"},
        {"(int) sc < -127",
         [this](ValueNumberTest&) {
             return Cmp(GoCvm::kLt, GoCvm::NewCast(L(sc_), S16(), 0), C(-127));
         },
         0, "39(34(sc),-128)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Statement(Store(r_, c.value(*this)));
        std::string text = Run(c.mode);
        std::string tail = text.substr(text.rfind("48: 50(&r,") + 10);
        EXPECT_EQ(tail, std::string(c.expected) + ")\n") << text;
    }
}

TEST_F(ValueNumberTest, ASumDiffersFromItsTermOnlyForIntegers) {
    // x + 1 != x holds for every integer x, not for floating ones.
    for (bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "float" : "int");
        TearDown();
        SetUp();
        PaType* type = floating ? Float() : S16();
        GoVar* v = Variable(type, false, "v");
        GoLabelCvm* label = GoCvm::NewLabel();
        GoJumpCvm* jump = GoCvm::NewCondJump(
            GoCvm::kJumpIfTrue, label,
            Cmp(GoCvm::kNe, Bin(GoCvm::kAdd, L(v), Const(1, type)), L(v)));
        Add(jump);
        Statement(Store(x_, C(1)));
        AddLabel(label);
        EXPECT_EQ(Errors([&] { Run(0, false); }), "");
        ASSERT_NE(jump->Expression(), nullptr);
        EXPECT_EQ(jump->Expression()->AsCmp() != nullptr, floating);
    }
}

} // namespace
