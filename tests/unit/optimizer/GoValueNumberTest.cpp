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

// The level at which Run prepares a body unless deep constants are asked for.
constexpr int32_t kLow = GoOptimizeSettings::kLow;

// Tests build a body from statements, jumps and labels, let Run number it, and then compare either
// the printed text or the marks left on nodes they kept. In the text &x is the address of x and a
// bare x is its value; a number before a bracket is the kind of operator.
class ValueNumberTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // None of these is automatic, so a call or a store through a pointer may change them. The
        // tests on aliasing depend on that.
        a_ = Variable(S16(), false, "a");
        b_ = Variable(S16(), false, "b");
        c_ = Variable(S16(), false, "c");
        x_ = Variable(S16(), false, "x");
        y_ = Variable(S16(), false, "y");
        z_ = Variable(S16(), false, "z");
        r_ = Variable(S16(), false, "r");
        u_ = Variable(U16(), false, "u");
        v_ = Variable(U16(), false, "v");
        uc_ = Variable(U8(), false, "uc");
        sc_ = Variable(S8(), false, "sc");
        p_ = Variable(PointerTo(S16()), false, "p");
    }

    // One run of the pass in the mode over the body; the body printed
    // unless it holds floating constants.
    std::string Run(int32_t mode, bool print = true, bool deepConstants = false) {
        // Replacing a load by a known address needs switch 1. Prepare takes only a level, so this
        // branch ends the body, builds the flows with that switch and runs the scalar passes
        // itself.
        if (deepConstants) {
            GoOptimizeFlags switches;
            switches.Set(1);
            Exit();
            Flow(GoOptimizeSettings::kMedium, switches);
            function_->ScalarPasses();
        } else {
            Prepare(kLow);
        }
        // The evaluator and the history are new for each run, so nothing learned in one body
        // reaches the next.
        GoConstEval constEval(&Maker());
        GoRedirectHistory history;
        GoValueNumberPass(*function_, constEval, history, mode);
        return print ? Body() : std::string();
    }

    // Makes a new node for each use. Two loads of one variable are separate nodes, and it is the
    // pass that has to find them equal.
    static GoExprCvm* L(GoVar* v) { return Load(v); }
    static GoExprCvm* Neg(GoExprCvm* e) { return GoCvm::NewNegate(e); }
    static GoExprCvm* U(int64_t value) { return Const(value, U16()); }
    static GoExprCvm* Shr(GoExprCvm* e, int64_t count) { return Bin(GoCvm::kShr, e, U(count)); }
    // A method and not a stored node, so it reads the variables of the latest SetUp and gives a
    // separate product at each call.
    GoExprCvm* AC() { return Bin(GoCvm::kMul, L(a_), L(c_)); }
    GoExprCvm* BC() { return Bin(GoCvm::kMul, L(b_), L(c_)); }
    static GoExprCvm* C(int64_t value) { return Const(value, S16()); }
    // The flag says that the comparison came from negating the opposite one: !(a < b) is kGe with
    // negated = 1. The kind is thus already reversed, and the flag matters for floating operands.
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b, uint8_t negated = 0) {
        return GoCvm::NewCompare(kind, negated, a, b);
    }

    // A struct of two ints.
    static PaType* Pair() {
        a_type* s = alloc_type(tk_struct);
        // Points at the link to fill next, so the fields are appended in order without treating
        // the first one apart.
        a_field** tail = &s->variant.class_struct_union.field_list;
        // The fields keep pointers to these names, so the storage has to outlive the call. Each
        // holds one letter and the closing zero.
        static char names[2][2] = {"a", "b"};
        for (int i = 0; i < 2; ++i) {
            a_field* f = alloc_field();
            f->type = S16()->IlType();
            f->source_corresp.name = names[i];
            // Two-byte members at bytes 0 and 2 fill the size of 4 set below without a gap.
            field_byte_offset(f) = 2 * i;
            field_container_offset(f) = 2 * i;
            *tail = f;
            tail = &f->next;
        }
        s->size = 4;
        s->alignment = 2;
        // The type was assembled by hand, so the mark that it has no complete definition has to be
        // removed by hand too.
        s->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(s);
    }
    // The offset counts bytes whatever the type: At(s, 2, S16()) is the second member, and At(s,
    // 1, U8()) the second byte of the first. The cast comes before the sum, so both forms yield a
    // pointer to the accessed type.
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
    GoVar* v_;
    GoVar* uc_;
    GoVar* sc_;
    GoVar* p_;
    TestFunction f_{"f"};
};

// The pass leaves the value number of an expression in its Mark. The stores go to variables that
// no operand reads, so a and b hold the same values throughout.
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
    // Zero means that no number was given. Without this check two unnumbered sums would also
    // compare equal.
    EXPECT_NE(sum1->Mark(), 0u);
    EXPECT_EQ(sum1->Mark(), sum2->Mark());
    EXPECT_NE(difference1->Mark(), difference2->Mark());
    EXPECT_NE(sum1->Mark(), difference1->Mark());
}

TEST_F(ValueNumberTest, ConstantsShareNumbersByValueAndRepresentation) {
    ValueNumberDictionary dictionary;
    // Keeps the constants alive while the dictionary is in use.
    std::vector<std::unique_ptr<GoConstCvm>> nodes;
    auto number = [&](int64_t value, PaType* type) {
        nodes.emplace_back(Const(value, type));
        return dictionary.Lookup(nodes.back().get());
    };
    uint32_t five = number(5, S16());
    EXPECT_EQ(number(5, S16()), five);
    EXPECT_NE(number(6, S16()), five);
    // The same value in another representation is another constant, so bool 1 and int 1 must not
    // be exchanged for each other.
    EXPECT_NE(number(1, Bool()), number(1, S16()));
    // Entered before the search below, because FindConstantOfType finds existing entries and makes
    // none: 5 as S32 was never looked up, so the answer for it is 0.
    uint32_t unsignedFive = number(5, U16());
    struct Case {
        PaType* type;
        uint32_t expected;
    } cases[] = {{S16(), five}, {U16(), unsignedFive}, {S32(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(dictionary.FindConstantOfType(five, c.type), c.expected);
    // An opaque number stands for an unknown value, so no constant can belong to it.
    EXPECT_EQ(dictionary.FindConstantOfType(dictionary.NewOpaque(), S16()), 0u);
}

// With a NaN operand a < b is false, so !(a < b) is true while a >= b is false. The two must keep
// separate numbers for floats; for integers they always agree and may share one.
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
    // After y = x both variables hold the same value. Then x = x and the second y = x write what
    // is already there; modes 0 and 2 drop both stores, mode 1 keeps them.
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

// The first store records 5 as the contents of x, the load in the sum is replaced by it, and 5 + 1
// folds to 6. The last store would write what x still holds.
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
    // x is static, so f may assign it. The recorded 5 has to be dropped and y must read x again.
    Statement(Call(f_));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: f()\n48: 50(&y,x)\n");

    // A store through a pointer that may point to x.
    TearDown();
    SetUp();
    Statement(Store(x_, C(5)));
    // p points to the type of x and its value is unknown, so this store counts as a possible
    // change of x.
    Statement(GoCvm::NewStore(S16(), L(p_), C(7), nullptr, 0));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: 50(p,7)\n48: 50(&y,x)\n");

    // A store to another variable does not.
    TearDown();
    SetUp();
    Statement(Store(x_, C(5)));
    // A direct store to z cannot touch x, so 5 is still known at the next load.
    Statement(Store(z_, C(7)));
    Statement(Store(y_, L(x_)));
    EXPECT_EQ(Run(0), "48: 50(&x,5)\n48: 50(&z,7)\n48: 50(&y,5)\n");
}

// An equality test gives information on one side only. Where x == 5 holds, x may be replaced by 5;
// where x != 5 holds, many values remain and the load must stay.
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
        // The block after the jump runs when the comparison is false. For != that is the side
        // where x is 5, so the load under test is placed here in that case.
        Statement(Store(z_, c.taken ? C(0) : L(x_)));
        if (!c.taken)
            Statement(Store(y_, L(x_)));
        // Keeps the two sides apart. Without it the first block would run into the second, which
        // could then not rely on the comparison.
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

// The test is reached both from x = 0 and from the end of the loop, where x has grown. Taking x as
// 0 would turn r + x into r and x < 10 into a constant true, and the loop would never end.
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
    // The text shows that the sum still reads x, and the next line that the condition does.
    EXPECT_NE(text.find("48: 50(&r,14(r,x))"), std::string::npos) << text;
    EXPECT_NE(text.find("8: 36(x,10)"), std::string::npos) << text;
}

// Contents are recorded by place within the struct: 1 at bytes 0 and 1, 2 at bytes 2 and 3. A byte
// store at offset 1 overlaps the first member only, so the first must be loaded again and the
// second stays known.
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
    // The check forbids the old value for z and leaves open how the new load is printed.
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
             // The two loads of x have opposite signs in the sum and leave y alone.
             Statement(Store(r_, Bin(GoCvm::kSub, Bin(GoCvm::kAdd, L(x_), L(y_)), L(x_))));
         },
         "48: 50(&r,y)\n"},
        {"a*b + c - a*b",
         [this](ValueNumberTest&) {
             // Two separate products with one value number cancel like single variables do.
             GoExprCvm* ab1 = Bin(GoCvm::kMul, L(a_), L(b_));
             GoExprCvm* ab2 = Bin(GoCvm::kMul, L(a_), L(b_));
             Statement(Store(r_, Bin(GoCvm::kSub, Bin(GoCvm::kAdd, ab1, L(c_)), ab2)));
         },
         "48: 50(&r,c)\n"},
        {"2*x + y == x + z",
         [this](ValueNumberTest&) {
             GoLabelCvm* label = GoCvm::NewLabel();
             // Cancelling works across the comparison too: one x is taken from each side, 2*x + y
             // == x + z becomes y + x == z, and the product disappears.
             Jump(GoCvm::kJumpIfTrue,
                  Cmp(GoCvm::kEq, Bin(GoCvm::kAdd, Bin(GoCvm::kMul, L(x_), C(2)), L(y_)),
                      Bin(GoCvm::kAdd, L(x_), L(z_))),
                  label);
             // Gives the jump a statement to skip.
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
    // In the expected texts 14 is a sum, 15 a difference, 16 a product, 17 a quotient and 18 a
    // remainder; 24 and 25 shift right and left, 28 and 29 are and and or, 12 negates, 13
    // complements, 34 converts and 39 tests for equality. x - 5 becomes a sum with -5, a form in
    // which constants can be joined as in (a + 3) + 4 = a + 7.
    struct Case {
        const char* name;
        // A function and not a node, because SetUp replaces the variables before each case is
        // built.
        std::function<GoExprCvm*(ValueNumberTest&)> value;
        // Mode 2 also splits signed division by 4. The text adds 3 to negative values before the
        // shift, since a shift rounds down and division towards zero. For x = -5: -5 >> 1 is -3,
        // its top two bits give 3, -5 + 3 is -2, and -2 >> 2 is -1, which is -5 / 4. Without the 3
        // the shift would give -2. For positive x the two bits are 0.
        int32_t mode;
        // A signed x % 8 stays, unlike u % 8, which becomes u & 7: -1 % 8 is -1, but -1 & 7 is 7.
        const char* expected;
    } cases[] = {
        {"3 + x", [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, C(3), L(x_)); }, 0, "14(x,3)"},
        {"5 - x", [this](ValueNumberTest&) { return Bin(GoCvm::kSub, C(5), L(x_)); }, 0, "15(5,x)"},
        {"x + x", [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, L(x_), L(x_)); }, 0,
         "25(x,1)"},
        {"(a + 3) + 4",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, L(a_), C(3)), C(4)); },
         0, "14(a,7)"},
        {"x - 5", [this](ValueNumberTest&) { return Bin(GoCvm::kSub, L(x_), C(5)); }, 0,
         "14(x,-5)"},
        {"x * 8", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(8)); }, 0, "25(x,3)"},
        {"x * -1", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(-1)); }, 0, "12(x)"},
        {"x * 16, no consent", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(x_), C(16)); },
         0, "16(x,16)"},
        {"u / 4", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(u_), Const(4, U16())); }, 0,
         "24(u,2)"},
        {"x / 4, mode 0", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(4)); }, 0,
         "17(x,4)"},
        {"x / 4, mode 2", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(4)); }, 2,
         "24(34(14(24(34(24(t?,1)),14),34(t?))),2)"},
        {"x / -2, mode 2", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), C(-2)); }, 2,
         "17(x,-2)"},
        {"u % 8", [this](ValueNumberTest&) { return Bin(GoCvm::kRem, L(u_), Const(8, U16())); }, 0,
         "28(u,7)"},
        {"x % 8", [this](ValueNumberTest&) { return Bin(GoCvm::kRem, L(x_), C(8)); }, 2, "18(x,8)"},
        {"0 / x", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, C(0), L(x_)); }, 0, "0"},
        {"x / x", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, L(x_), L(x_)); }, 0, "1"},
        {"x & ~x",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAnd, L(x_), GoCvm::NewComplement(L(x_))); },
         0, "0"},
        {"x ^ x", [this](ValueNumberTest&) { return Bin(GoCvm::kXor, L(x_), L(x_)); }, 0, "0"},
        {"x & (x | y)",
         [this](ValueNumberTest&) {
             // Whatever y is, x | y contains the bits of x, so masking with x gives x back.
             return Bin(GoCvm::kAnd, L(x_), Bin(GoCvm::kOr, L(x_), L(y_)));
         },
         0, "x"},
        {"a*b + a*c",
         [this](ValueNumberTest&) {
             // The shared factor is taken out, which saves one product: a*b + a*c becomes a * (b +
             // c).
             return Bin(GoCvm::kAdd, Bin(GoCvm::kMul, L(a_), L(b_)),
                        Bin(GoCvm::kMul, L(a_), L(c_)));
         },
         0, "16(a,14(b,c))"},
        {"(a << 2) | (b << 2)",
         [this](ValueNumberTest&) {
             // Both sides shift by the same count, so one shift after the or is enough.
             return Bin(GoCvm::kOr, Bin(GoCvm::kShl, L(a_), C(2)), Bin(GoCvm::kShl, L(b_), C(2)));
         },
         0, "25(29(a,b),2)"},
        {"-(-x)", [this](ValueNumberTest&) { return GoCvm::NewNegate(GoCvm::NewNegate(L(x_))); }, 0,
         "x"},
        {"-(x - y)",
         [this](ValueNumberTest&) { return GoCvm::NewNegate(Bin(GoCvm::kSub, L(x_), L(y_))); }, 0,
         "15(y,x)"},
        {"(int) sc < 128",
         [this](ValueNumberTest&) {
             // A signed byte lies between -128 and 127, so the converted value is below 128 in
             // every case and the comparison is the constant 1.
             return Cmp(GoCvm::kLt, GoCvm::NewCast(L(sc_), S16(), 0), C(128));
         },
         0, "1"},
        {"(int) sc >= 127",
         [this](ValueNumberTest&) {
             // 127 is the largest value of the byte, so "at least 127" can only mean "equal to
             // 127".
             return Cmp(GoCvm::kGe, GoCvm::NewCast(L(sc_), S16(), 0), C(127));
         },
         0, "39(34(sc),127)"},
        {"(int) sc < -127",
         [this](ValueNumberTest&) {
             // The mirror image at the lower end: below -127 leaves -128 as the single value, so
             // the constant changes along with the operator.
             return Cmp(GoCvm::kLt, GoCvm::NewCast(L(sc_), S16(), 0), C(-127));
         },
         0, "39(34(sc),-128)"},
        // Negations move out of products and signed quotients.
        {"-a * -b", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, Neg(L(a_)), Neg(L(b_))); },
         0, "16(a,b)"},
        {"-a * b", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, Neg(L(a_)), L(b_)); }, 0,
         "12(16(a,b))"},
        {"a * -b", [this](ValueNumberTest&) { return Bin(GoCvm::kMul, L(a_), Neg(L(b_))); }, 0,
         "12(16(a,b))"},
        {"-a / -b", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, Neg(L(a_)), Neg(L(b_))); },
         0, "17(a,b)"},
        {"-a / b", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, Neg(L(a_)), L(b_)); }, 0,
         "12(17(a,b))"},
        {"-a / 4, mode 0", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, Neg(L(a_)), C(4)); },
         0, "12(17(a,4))"},
        // Not for unsigned quotients: -1u / 2 is not -(1u / 2).
        {"-u / v", [this](ValueNumberTest&) { return Bin(GoCvm::kDiv, Neg(L(u_)), L(v_)); }, 0,
         "17(12(u),v)"},
        {"~a & ~b",
         [this](ValueNumberTest&) {
             // Two complements become one: ~a & ~b equals ~(a | b). The or case below exchanges
             // the operators in the same way.
             return Bin(GoCvm::kAnd, GoCvm::NewComplement(L(a_)), GoCvm::NewComplement(L(b_)));
         },
         0, "13(29(a,b))"},
        {"~a | ~b",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kOr, GoCvm::NewComplement(L(a_)), GoCvm::NewComplement(L(b_)));
         },
         0, "13(28(a,b))"},
        {"x | ~x",
         [this](ValueNumberTest&) { return Bin(GoCvm::kOr, L(x_), GoCvm::NewComplement(L(x_))); },
         0, "-1"},
        {"x | (x & y)",
         [this](ValueNumberTest&) {
             // x & y has no bits outside x, so the or adds nothing.
             return Bin(GoCvm::kOr, L(x_), Bin(GoCvm::kAnd, L(x_), L(y_)));
         },
         0, "x"},
        {"(x & y) & x",
         [this](ValueNumberTest&) {
             // x occurs twice in the chain of ands and is needed once.
             return Bin(GoCvm::kAnd, Bin(GoCvm::kAnd, L(x_), L(y_)), L(x_));
         },
         0, "28(x,y)"},
        // Factoring inside a chain of sums: the signs follow the chain.
        {"(z + a*c) + b*c",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, Bin(GoCvm::kAdd, L(z_), AC()), BC()); },
         0, "14(z,16(c,14(a,b)))"},
        {"(z + a*c) - b*c",
         [this](ValueNumberTest&) { return Bin(GoCvm::kSub, Bin(GoCvm::kAdd, L(z_), AC()), BC()); },
         0, "14(z,16(c,15(a,b)))"},
        {"(z - a*c) - b*c",
         [this](ValueNumberTest&) { return Bin(GoCvm::kSub, Bin(GoCvm::kSub, L(z_), AC()), BC()); },
         0, "15(z,16(c,14(a,b)))"},
        {"(z - a*c) + b*c",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAdd, Bin(GoCvm::kSub, L(z_), AC()), BC()); },
         0, "15(z,16(c,15(a,b)))"},
        {"(z & (a | c)) & (b | c)",
         [this](ValueNumberTest&) {
             // c is shared by two ors that are not direct neighbours, as z stands between them in
             // the chain. (a | c) & (b | c) equals c | (a & b), and z stays outside.
             return Bin(GoCvm::kAnd, Bin(GoCvm::kAnd, L(z_), Bin(GoCvm::kOr, L(a_), L(c_))),
                        Bin(GoCvm::kOr, L(b_), L(c_)));
         },
         0, "28(z,29(c,28(a,b)))"},
    };
    // The subtracting chains need care with signs. With z = 10, a = 3, b = 2 and c = 4, (z - a*c)
    // + b*c is 10 - 12 + 8 = 6, and the expected form z - c * (a - b) is 10 - 4 = 6 as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Statement(Store(r_, c.value(*this)));
        std::string text = Run(c.mode);
        // Takes the last store to r, because a rewrite may put a statement that sets a temporary
        // before it. The 10 is the length of the searched text, so the tail starts at the stored
        // value.
        std::string tail = text.substr(text.rfind("48: 50(&r,") + 10);
        EXPECT_EQ(tail, std::string(c.expected) + ")\n") << text;
    }
}

// The integer x + x becomes a shift, which floats do not have, so here the result is a product
// with 2. The body is not printed because it holds a floating constant; the test looks at the
// nodes instead.
TEST_F(ValueNumberTest, AFloatingSumOfTwoEqualTermsBecomesAProduct) {
    GoVar* f = Variable(Float(), false, "f");
    GoVar* g = Variable(Float(), false, "g");
    GoIndExprCvm* store = Store(g, Bin(GoCvm::kAdd, L(f), L(f)));
    Statement(store);
    Run(0, false);
    // Read after the run, since the pass puts a new value under the same store.
    GoExprCvm* value = store->Op2();
    ASSERT_EQ(value->Kind(), GoCvm::kMul);
    EXPECT_EQ(value->Op1()->Kind(), GoCvm::kLoad);
    ASSERT_NE(value->Op2()->AsConst(), nullptr);
    // The constant must be 2 in the float's own representation, not an integer 2.
    SsValue two = SsValue::FromInt(Float()->SsType(), 2);
    EXPECT_TRUE(value->Op2()->AsConst()->Value() == two);
}

// A bool has two values, so ~p == q says the same as p != q. The complement disappears and the
// test turns round, from 39 to 40 and back.
TEST_F(ValueNumberTest, AComplementedBoolInAnEqualityTestFlipsTheTest) {
    struct Case {
        int32_t kind;
        const char* expected;
    } cases[] = {{GoCvm::kEq, "8: 40(p,q)"}, {GoCvm::kNe, "8: 39(p,q)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TearDown();
        SetUp();
        GoVar* p = Variable(Bool(), false, "p");
        GoVar* q = Variable(Bool(), false, "q");
        GoLabelCvm* label = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(c.kind, GoCvm::NewComplement(L(p)), L(q)), label);
        Statement(Store(x_, C(1)));
        AddLabel(label);
        std::string text = Run(0);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

TEST_F(ValueNumberTest, MaskedReadsOfAnInsertedFieldGiveTheField) {
    // v = (v & 0xFF0F) | 0x50 writes 5 into bits 4..7; reads of the value
    // under masks decide what they can and leave the rest.
    struct Case {
        // The mask 0xFF0F clears bits 4 to 7 and the or sets them to 5; the other bits of v remain
        // unknown. A read folds when the bits it keeps lie within the field: 0x50 >> 4 is 5, and
        // 0x50 << 4 is 0x500, or 1280. The mask 0xFF after the shift also asks for bits 8 to 11 of
        // v, so that read stays.
        const char* name;
        std::function<GoExprCvm*(ValueNumberTest&)> read;
        const char* expected;
    } cases[] = {
        {"(v >> 4) & 0xF",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAnd, Shr(L(v_), 4), U(0xF)); }, "5"},
        {"(int) v & 0xF0",
         [this](ValueNumberTest&) {
             // Widening an unsigned value leaves bits 4 to 7 in place, so the field is found
             // through the conversion: 0x50 is 80.
             return Bin(GoCvm::kAnd, GoCvm::NewCast(L(v_), S32(), 0), Const(0xF0, S32()));
         },
         "80"},
        {"(v << 4) & 0xF00",
         [this](ValueNumberTest&) {
             return Bin(GoCvm::kAnd, Bin(GoCvm::kShl, L(v_), U(4)), U(0xF00));
         },
         "1280"},
        // Bits outside the field are not known.
        {"(v >> 4) & 0xFF",
         [this](ValueNumberTest&) { return Bin(GoCvm::kAnd, Shr(L(v_), 4), U(0xFF)); },
         "28(24(v,4),255)"},
        // A carry from the unknown low bits may reach the field.
        {"(v + 1) & 0xF0",
         [this](ValueNumberTest&) {
             // If the low four bits are all ones, adding 1 turns the field from 5 into 6. With
             // those bits unknown, the field of the sum is unknown as well.
             return Bin(GoCvm::kAnd, Bin(GoCvm::kAdd, L(v_), U(1)), U(0xF0));
         },
         "28(14(v,1),240)"},
        {"(v + 0x10) & 0xFF",
         [this](ValueNumberTest&) {
             // The sum itself would make the field 6, but the mask also keeps bits 0 to 3, which
             // are not known.
             return Bin(GoCvm::kAnd, Bin(GoCvm::kAdd, L(v_), U(0x10)), U(0xFF));
         },
         "28(14(v,16),255)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The old v on the right is an unknown static, so the known bits come from the two
        // constants alone.
        Statement(Store(v_, Bin(GoCvm::kOr, Bin(GoCvm::kAnd, L(v_), U(0xFF0F)), U(0x50))));
        Statement(Store(u_, c.read(*this)));
        std::string text = Run(0);
        std::string tail = text.substr(text.rfind("48: 50(&u,") + 10);
        EXPECT_EQ(tail, std::string(c.expected) + ")\n") << text;
    }

    // What an and-mask cleared reads as 0 under the cleared bits.
    TearDown();
    SetUp();
    Statement(Store(v_, Bin(GoCvm::kAnd, L(v_), U(0xFF00))));
    Statement(Store(u_, Bin(GoCvm::kAnd, L(v_), U(0xF0))));
    // The low byte of v is 0 here, so adding 3 cannot carry and the masked sum is exactly 3.
    Statement(Store(u_, Bin(GoCvm::kAnd, Bin(GoCvm::kAdd, L(v_), U(3)), U(0xFF))));
    std::string text = Run(0);
    EXPECT_NE(text.find("48: 50(&u,0)\n48: 50(&u,3)\n"), std::string::npos) << text;
}

TEST_F(ValueNumberTest, AKnownAddressReplacesALoadOfAPointer) {
    // p = &x; x = 5; y = *p reads x, so 5.
    Statement(Store(p_, Address(x_)));
    Statement(Store(x_, C(5)));
    Statement(Store(y_, LoadThrough(p_)));
    // The third argument sets the switch. The pass then needs two steps: p is known to be &x, so
    // *p is a load of x, and x is known to be 5.
    std::string text = Run(0, true, true);
    EXPECT_NE(text.find("48: 50(&y,5)"), std::string::npos) << text;

    // Only constants replace loads without the switch.
    TearDown();
    SetUp();
    Statement(Store(p_, Address(x_)));
    // The address in p is known here too, but it is no plain constant, so the load through p stays
    // as it is.
    Statement(Store(y_, LoadThrough(p_)));
    text = Run(0);
    EXPECT_NE(text.find("48: 50(&y,49(p))"), std::string::npos) << text;
}

// Here the result comes from ScalarPasses alone; the numbering pass is not called by hand as in
// Run. After *p = 5 the value may be reused until a statement could have changed either the place
// p points to or p itself.
TEST_F(ValueNumberTest, StoresThroughAPointerAreReadBackUntilSomethingMayChangeThem) {
    // *p = 5; [between] x = *p; at the High level, where the accesses
    // through p share a variable of their own.
    struct Case {
        const char* name;
        // The statement is created between the store and the load below, so the order of the three
        // calls in the loop is part of each case.
        std::function<void(ValueNumberTest&)> between;
        const char* expected;
    } cases[] = {
        {"nothing", [](ValueNumberTest&) {}, "48: 50(&x,5)"},
        {"a store to a local whose address is not taken",
         [this](ValueNumberTest&) { Statement(Store(Variable(S16(), true, "l"), C(1))); },
         "48: 50(&x,5)"},
        {"a store to a static variable", [this](ValueNumberTest&) { Statement(Store(y_, C(1))); },
         "48: 50(&x,49(p))"},
        {"a call", [this](ValueNumberTest&) { Statement(Call(f_)); }, "48: 50(&x,49(p))"},
        {"a store through another pointer",
         [this](ValueNumberTest&) {
             // Nothing says that q differs from p, so the 7 may have landed in the same place.
             GoVar* q = Variable(PointerTo(S16()), false, "q");
             Statement(GoCvm::NewStore(S16(), L(q), C(7), nullptr, 0));
         },
         "48: 50(&x,49(p))"},
        {"a new pointer",
         [this](ValueNumberTest&) {
             // The stored 5 is untouched, but p now points elsewhere, so *p names another place.
             Statement(Store(p_, L(Variable(PointerTo(S16()), false, "q"))));
         },
         "48: 50(&x,49(p))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Statement(GoCvm::NewStore(S16(), L(p_), C(5), nullptr, 0));
        c.between(*this);
        Statement(Store(x_, LoadThrough(p_)));
        Exit();
        // The High level is essential: the accesses through p are tracked as one variable there.
        Flow(GoOptimizeSettings::kHigh);
        function_->ScalarPasses();
        std::string text = Body();
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

// The address of an ordinary variable, automatic or static, never equals null, so the comparison
// becomes a constant. A variable that may lack storage can have a null address, and its test has
// to remain for run time.
TEST_F(ValueNumberTest, TheAddressOfAVariableIsNotNullUnlessItMayLackStorage) {
    struct Case {
        bool automatic;
        bool weak;
        bool decided;
    } cases[] = {{true, false, true}, {false, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.automatic << c.weak);
        TearDown();
        SetUp();
        GoVar* g = Variable(S16(), c.automatic, "g");
        if (c.weak)
            SymbolOf(g)->SetMayLackStorage();
        GoLabelCvm* label = GoCvm::NewLabel();
        // The jump is kept in a pointer because the pass changes the expression under it, and the
        // check below reads it from there.
        GoJumpCvm* jump = GoCvm::NewCondJump(
            GoCvm::kJumpIfTrue, label, Cmp(GoCvm::kEq, Address(g), Const(0, PointerTo(S16()))));
        Add(jump);
        Statement(Store(x_, C(1)));
        AddLabel(label);
        Run(0, false);
        ASSERT_NE(jump->Expression(), nullptr);
        EXPECT_EQ(jump->Expression()->AsConst() != nullptr, c.decided);
    }
}

// Even with wrap-around an integer x + 1 differs from x. A float may not: adding 1 to 1e20f rounds
// back to 1e20f, so that comparison must not be decided.
TEST_F(ValueNumberTest, ASumDiffersFromItsTermOnlyForIntegers) {
    // x + 1 != x holds for every integer x, not for floating ones.
    for (bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "float" : "int");
        TearDown();
        SetUp();
        PaType* type = floating ? Float() : S16();
        GoVar* v = Variable(type, false, "v");
        GoLabelCvm* label = GoCvm::NewLabel();
        GoJumpCvm* jump =
            GoCvm::NewCondJump(GoCvm::kJumpIfTrue, label,
                               Cmp(GoCvm::kNe, Bin(GoCvm::kAdd, L(v), Const(1, type)), L(v)));
        Add(jump);
        Statement(Store(x_, C(1)));
        AddLabel(label);
        // Besides the result, the run must finish without reporting an error for either type.
        EXPECT_EQ(Errors([&] { Run(0, false); }), "");
        ASSERT_NE(jump->Expression(), nullptr);
        // A remaining comparison node means undecided, which is expected for the float and not for
        // the integer.
        EXPECT_EQ(jump->Expression()->AsCmp() != nullptr, floating);
    }
}

} // namespace
