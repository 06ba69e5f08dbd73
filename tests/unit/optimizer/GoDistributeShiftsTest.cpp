// The bit-level simplifier over whole statements: the exact trees it leaves
// for the constant, chain and shift rules, the narrowing that the target
// control allows or refuses, decided comparisons, calls that must survive,
// and every rewritten expression run on sample values against the original.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/TGoTargetControl.h"
#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace cvmtest;

namespace {

// Builds one-statement or few-statement bodies, runs the shift and bit simplifier over them and
// judges the result either as infix text or by computing its value on samples. The two classes at
// the top replace a single answer of the target control, which lets a test compare the same tree
// with and without shift chaining. The fixture swaps the control held by the GoMain singleton, so
// that choice is shared state: it has to be made before the pass is initialised and is undone in
// TearDown. Most tests go through Run, which ends the body, builds the flow, rewrites and prints;
// loops over cases repeat TearDown and SetUp for fresh variables and a restored control.
class NoChainingAdvanced : public GoTargetControlAdvanced {
public:
    using GoTargetControlAdvanced::GoTargetControlAdvanced;
    bool AllowsShiftChaining() override { return false; }
};

// The MAXQ answers, but shift chaining refused.
class NoChainingControl : public TGoTargetControl {
public:
    using TGoTargetControl::TGoTargetControl;
    // Chaining is answered by the object made here, so handing out the derived one changes that
    // answer and leaves the others as TGoTargetControl gives them.
    GoTargetControlAdvanced* CreateAdvanced(PaSymbol* function, bool sizeGoal,
                                            int level) override {
        return new NoChainingAdvanced(*this, function, sizeGoal, level);
    }
};

// Maxq stands for the control that SetUp finds installed; Default and NoChaining each put a new
// one in its place.
enum class Target { Default, Maxq, NoChaining };

class DistributeShiftsTest : public FlowTest {
public:
    void SetUp() override {
        FlowTest::SetUp();
        // The cast succeeds only while a TGoTargetControl is installed. A test that calls SetUp
        // again must therefore call TearDown first, or a plain control left by Target::Default
        // would make it fail.
        auto* maxq =
            dynamic_cast<TGoTargetControl*>(&GoMain::Instance().TargetSettings().TargetControl());
        ASSERT_NE(maxq, nullptr);
        config_ = &maxq->Config();
        x_ = Variable(U16(), true, "x");
        y_ = Variable(U16(), true, "y");
        z_ = Variable(U16(), true, "z");
        s_ = Variable(S16(), true, "s");
        a_ = Variable(U8(), true, "a");
        b_ = Variable(U8(), true, "b");
        r_ = Variable(U16(), true, "r");
    }
    void TearDown() override {
        // Reinstalls a control built from the saved configuration whatever the test chose, so
        // neither the next case nor the next test inherits a replaced one.
        GoMain::Instance().TargetSettings().SetTargetControl(new TGoTargetControl(*config_));
        FlowTest::TearDown();
    }

    // Maxq has no branch because the control from SetUp already is that one. Calling Use twice
    // without TearDown between would thus leave the earlier choice in force for Maxq.
    void Use(Target target) {
        if (target == Target::Default)
            GoMain::Instance().TargetSettings().SetTargetControl(new GoTargetControl());
        else if (target == Target::NoChaining)
            GoMain::Instance().TargetSettings().SetTargetControl(new NoChainingControl(*config_));
    }

    static GoExprCvm* Op(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }
    static GoExprCvm* Cast(GoExprCvm* a, PaType* type) { return GoCvm::NewCast(a, type, 0); }
    // A call without arguments whose result type the caller picks. It stands for a side effect the
    // rewriter must keep even when no bit of the result is wanted.
    GoExprCvm* Call(PaType* type) {
        return GoCvm::NewFCallPlain(nullptr, type, GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                                    GoCvm::NewArgListEnd());
    }

    // Builds the body, runs the rewriter over the function's blocks and
    // answers the statements' expressions, one a line.
    std::string Run(Target target) {
        Use(target);
        // Exit closes the body, so statements have to be added before Run; the flow graph is built
        // from the finished body and the pass then rewrites the trees in place.
        Exit();
        GoCtrlFlow& flow = Flow(GoOptimizeSettings::kLow);
        DistributeShifts shifts;
        shifts.Init(*function_);
        EXPECT_EQ(Errors([&] { shifts.Function(flow); }), "");
        std::string text;
        for (GoBasicBlock* b = flow.FirstBlock(); b; b = b->Next()) {
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                // Roots without an expression, such as labels, are skipped. A jump or a switch
                // contributes its condition or operand, which is how the comparison and switch
                // tests read their result.
                GoRootExprCvm* root = it.current->AsRootExpr();
                if (root && root->Expression()) {
                    // Each rewritten tree must also be well formed, so a case can fail here even
                    // when its text matches.
                    EXPECT_EQ(GoCheckTree(root), "");
                    text += Text(root->Expression()) + "\n";
                }
            }
        }
        return text;
    }

    std::string TypeName(const PaType* type) {
        const std::pair<PaType*, const char*> names[] = {
            {U8(), "u8"}, {S8(), "s8"},   {U16(), "u16"},    {S16(), "s16"},
            {U32(), "u32"}, {S32(), "s32"}, {Float(), "float"}, {Bool(), "bool"}};
        for (const auto& [known, name] : names) {
            if (known->IsIdentical(type))
                return name;
        }
        // All pointer types print alike, so expected texts show that a pointer conversion is
        // present but not which type it leads to.
        return type->AsPointer() ? "ptr" : "?";
    }

    // Infix with every operation in parentheses; constants from 16 up in hex.
    std::string Text(const GoExprCvm* node) {
        if (const GoConstCvm* c = node->AsConst()) {
            if (node->Type()->AsFloat()) {
                char buffer[64];
                return c->Value().ToDecimalString(buffer, sizeof buffer);
            }
            // The value is compared as signed, so a negative constant prints in decimal with its
            // sign: 15 gives 15, 16 gives 0x10 and -1 gives -1.
            int64_t v = c->Value64();
            if (v >= 16) {
                char buffer[32];
                snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(v));
                return buffer;
            }
            return std::to_string(v);
        }
        // A load straight from a variable prints as its bare name; this test must come before the
        // general load below, which would print a star and the address.
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return SymbolOf(node->Op1()->AsVarAddr()->Variable())->Name();
        if (node->Kind() == GoCvm::kLoad)
            return "*" + Text(node->Op1());
        if (node->Kind() == GoCvm::kFCall)
            return "f()";
        static const std::map<int32_t, const char*> symbols = {
            {GoCvm::kAdd, "+"},  {GoCvm::kSub, "-"},  {GoCvm::kMul, "*"},  {GoCvm::kDiv, "/"},
            {GoCvm::kRem, "%"},  {GoCvm::kShr, ">>"}, {GoCvm::kShl, "<<"}, {GoCvm::kAnd, "&"},
            {GoCvm::kOr, "|"},   {GoCvm::kXor, "^"},  {GoCvm::kGt, ">"},   {GoCvm::kLt, "<"},
            {GoCvm::kGe, ">="},  {GoCvm::kLe, "<="},  {GoCvm::kEq, "=="},  {GoCvm::kNe, "!="},
            {GoCvm::kPtrAdd, "+"}};
        switch (node->Kind()) {
        case GoCvm::kStore:
            if (!node->Op1()->AsVarAddr())
                return "*" + Text(node->Op1()) + " = " + Text(node->Op2());
            return std::string(SymbolOf(node->Op1()->AsVarAddr()->Variable())->Name()) + " = " +
                   Text(node->Op2());
        // The target has to be the address of a variable here, unlike in the store above, which
        // also prints stores through pointers.
        case GoCvm::kAndAssign:
            return "(" + std::string(SymbolOf(node->Op1()->AsVarAddr()->Variable())->Name()) +
                   " &= " + Text(node->Op2()) + ")";
        case GoCvm::kCast:
            return "(" + TypeName(node->Type()) + ")" + Text(node->Op1());
        case GoCvm::kNeg:
            return "-" + Text(node->Op1());
        case GoCvm::kCompl:
            return "~" + Text(node->Op1());
        default:
            break;
        }
        auto symbol = symbols.find(node->Kind());
        // An unexpected kind does not stop the printing: its number lands in the text and shows up
        // in the failed comparison.
        if (symbol == symbols.end() || !node->Op2())
            return "?" + std::to_string(node->Kind());
        std::string text = "(" + Text(node->Op1()) + " " + symbol->second + " " +
                           Text(node->Op2()) + ")";
        // Marks a comparison whose result type differs from that of its first operand. No expected
        // text here carries the suffix, so a changed result type would make a case fail.
        if (node->AsCmp() && !node->Type()->IsIdentical(node->Op1()->Type()))
            text += ":" + TypeName(node->Type());
        return text;
    }

    // r is an unsigned 16-bit variable, so the store wants all 16 bits of the value. Builders
    // whose expression has another type cast it to U16 themselves.
    void Assign(GoExprCvm* value) { Statement(Store(r_, value)); }
    GoVar* Var(PaType* type, const char* name) { return Variable(type, true, name); }

    // The value's low bits of the type, sign-extended when it is signed.
    static int64_t Normalize(const PaType* type, int64_t value) {
        int bits = type->SsTypeByteProperty();
        // The property is used as a width in bits. Widths of 64 and more are passed through
        // because shifting a 64-bit value by 64 is undefined.
        if (bits <= 0 || bits >= 64)
            return value;
        auto u = static_cast<uint64_t>(value) & ((uint64_t{1} << bits) - 1);
        // With 16 bits, 0xFFFF has its top bit set and becomes -1 for the signed type, while for
        // the unsigned type it stays 65535.
        if (type->IsPlainInteger() && (u >> (bits - 1)) & 1)
            u |= ~((uint64_t{1} << bits) - 1);
        return static_cast<int64_t>(u);
    }

    // The value of an integer expression over loads of the variables.
    int64_t Eval(const GoExprCvm* e, const std::map<GoVar*, int64_t>& values) {
        PaType* type = e->Type();
        switch (e->Kind()) {
        case GoCvm::kConst:
            return Normalize(type, e->AsConst()->Value64());
        case GoCvm::kLoad:
            return Normalize(type, values.at(e->Op1()->AsVarAddr()->Variable()));
        case GoCvm::kCast:
            return Normalize(type, Eval(e->Op1(), values));
        case GoCvm::kNeg:
            return Normalize(type, -Eval(e->Op1(), values));
        case GoCvm::kCompl:
            return Normalize(type, ~Eval(e->Op1(), values));
        default:
            break;
        }
        // A leaf or unary node not handled above is reported as a test failure; the 0 only lets
        // the evaluation finish.
        if (!e->Op1() || !e->Op2()) {
            ADD_FAILURE() << "node of kind " << e->Kind();
            return 0;
        }
        int64_t a = Eval(e->Op1(), values);
        int64_t b = Eval(e->Op2(), values);
        switch (e->Kind()) {
        case GoCvm::kAdd: return Normalize(type, a + b);
        case GoCvm::kSub: return Normalize(type, a - b);
        case GoCvm::kMul: return Normalize(type, a * b);
        // A zero divisor yields 0 instead of trapping in the test itself.
        case GoCvm::kDiv: return b ? Normalize(type, a / b) : 0;
        case GoCvm::kRem: return b ? Normalize(type, a % b) : 0;
        case GoCvm::kShl:
            // The shift is done unsigned because a may be negative after Normalize.
            return Normalize(type, static_cast<int64_t>(static_cast<uint64_t>(a) << b));
        // A signed operand arrives sign-extended, so this fills with the sign; an unsigned one
        // narrower than 64 bits is never negative and gets zeros.
        case GoCvm::kShr: return Normalize(type, a >> b);
        case GoCvm::kAnd: return Normalize(type, a & b);
        case GoCvm::kOr: return Normalize(type, a | b);
        case GoCvm::kXor: return Normalize(type, a ^ b);
        default:
            ADD_FAILURE() << "node of kind " << e->Kind();
            return 0;
        }
    }

    // Used again after the control it was taken from has been replaced, so it must refer to a
    // configuration that stays valid beyond that.
    const TaTargetConfig* config_ = nullptr;
    GoVar* x_ = nullptr;
    GoVar* y_ = nullptr;
    GoVar* z_ = nullptr;
    GoVar* s_ = nullptr;
    GoVar* a_ = nullptr;
    GoVar* b_ = nullptr;
    GoVar* r_ = nullptr;
};

using Build = std::function<GoExprCvm*(DistributeShiftsTest&)>;

// The tree is given as a function and not as nodes, because its variables exist only after the
// SetUp that runs for each case.
struct Case {
    const char* name;
    Target target;
    Build build;
    const char* expected;
};

TEST_F(DistributeShiftsTest, ConstantsChainsAndShifts) {
    auto x = [](DistributeShiftsTest& t) { return Load(t.x_); };
    auto y = [](DistributeShiftsTest& t) { return Load(t.y_); };
    auto s = [](DistributeShiftsTest& t) { return Load(t.s_); };
    auto u16 = [](int64_t v) { return Const(v, U16()); };
    const Case cases[] = {
        {"add chain through a shift", Target::Default,
         [&](DistributeShiftsTest& t) {
             // The inner 3 passes through the shift as 3 << 2 = 12 and joins the outer 1, giving
             // 13.
             return Op(GoCvm::kAdd, Op(GoCvm::kShl, Op(GoCvm::kAdd, x(t), u16(3)), u16(2)),
                       u16(1));
         },
         "r = ((x << 2) + 13)\n"},
        {"left then right shift", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The net move is 3 to the right. Shifting a 16-bit value right by 5 leaves 11 bits,
             // hence the mask 0xFFFF >> 5 = 0x7FF.
             return Op(GoCvm::kShr, Op(GoCvm::kShl, x(t), u16(2)), u16(5));
         },
         "r = ((x >> 3) & 0x7FF)\n"},
        {"equal shifts become a mask", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // Nothing moves in the end, but the upper three bits are lost on the way left: 0xFFFF
             // >> 3 = 0x1FFF.
             return Op(GoCvm::kShr, Op(GoCvm::kShl, x(t), u16(3)), u16(3));
         },
         "r = (x & 0x1FFF)\n"},
        {"shift distributed over an or of shifts", Target::Default,
         [&](DistributeShiftsTest& t) {
             // The shifts by 4 cancel and would only clear the low four bits, which the mask 0xFF0
             // clears anyway, so no second mask is needed.
             return Op(GoCvm::kAnd,
                       Op(GoCvm::kShl,
                          Op(GoCvm::kOr, Op(GoCvm::kShr, x(t), u16(4)),
                             Op(GoCvm::kShr, y(t), u16(4))),
                          u16(4)),
                       u16(0x0FF0));
         },
         "r = ((x | y) & 0xFF0)\n"},
        {"signed left then right shift keeps the sign fill", Target::Default,
         [&](DistributeShiftsTest& t) {
             // After the left shift bit 13 of s becomes the sign and is copied downwards by the
             // right shift. A plain mask could not produce that fill, so both shifts stay.
             return Cast(Op(GoCvm::kShr, Op(GoCvm::kShl, s(t), Const(2, S16())), Const(5, S16())),
                         U16());
         },
         "r = (u16)((s << 2) >> 5)\n"},
        {"unsigned remainder by two", Target::Maxq,
         [&](DistributeShiftsTest& t) { return Op(GoCvm::kRem, x(t), u16(2)); },
         "r = (x & 1)\n"},
        {"signed remainder by two stays", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // For s = -1 the remainder is -1 while -1 & 1 is 1, so the mask used for the unsigned
             // case would be wrong here.
             return Cast(Op(GoCvm::kRem, s(t), Const(2, S16())), U16());
         },
         "r = (u16)(s % 2)\n"},
        {"shifts merge with chaining on", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             return Op(GoCvm::kAnd, Op(GoCvm::kShr, Op(GoCvm::kShl, x(t), u16(4)), u16(4)),
                       u16(0x0F));
         },
         "r = (x & 15)\n"},
        {"shifts stay with chaining off", Target::NoChaining,
         [&](DistributeShiftsTest& t) {
             // The same tree as in the case before; only the answer about shift chaining differs,
             // and with it both shifts remain.
             return Op(GoCvm::kAnd, Op(GoCvm::kShr, Op(GoCvm::kShl, x(t), u16(4)), u16(4)),
                       u16(0x0F));
         },
         "r = (((x << 4) >> 4) & 15)\n"},
        {"every demanded bit known", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The outer mask wants bit 7 alone and the or always sets it, so x no longer matters.
             return Op(GoCvm::kAnd, Op(GoCvm::kOr, x(t), u16(0x80)), u16(0x80));
         },
         "r = 0x80\n"},
        {"the and moves below the or", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The constant 0x10 lies inside 0xF0, so it is unchanged by the mask and only x still
             // needs it.
             return Op(GoCvm::kAnd, Op(GoCvm::kOr, x(t), u16(0x10)), u16(0xF0));
         },
         "r = ((x & 0xF0) | 0x10)\n"},
        {"masks that keep the other half", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The two masks do not overlap, so neither can be dropped for the other's sake; the
             // expected text keeps both and does not join them to 0xFF.
             return Op(GoCvm::kOr, Op(GoCvm::kAnd, x(t), u16(0xF0)),
                       Op(GoCvm::kAnd, x(t), u16(0x0F)));
         },
         "r = ((x & 0xF0) | (x & 15))\n"},
        {"identities disappear", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // Each step leaves a 16-bit value as it is, 0xFFFF included since it covers all bits
             // of the type. They are stacked so that removing one exposes the next.
             GoExprCvm* e = Op(GoCvm::kMul, x(t), u16(1));
             e = Op(GoCvm::kAdd, e, u16(0));
             e = Op(GoCvm::kOr, e, u16(0));
             e = Op(GoCvm::kXor, e, u16(0));
             e = Op(GoCvm::kAnd, e, u16(0xFFFF));
             return Op(GoCvm::kShl, e, u16(0));
         },
         "r = x\n"},
        {"a mask of bits already clear", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // Only four bits are left after shifting 16 bits by 12, so the mask 0x0F has nothing
             // to clear.
             return Op(GoCvm::kAnd, Op(GoCvm::kShr, x(t), u16(12)), u16(0x0F));
         },
         "r = (x >> 12)\n"},
        {"signed zero minus b", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // Becomes a negation for the signed type only; the next case keeps 0 - x as a
             // subtraction for the unsigned one.
             return Cast(Op(GoCvm::kSub, Const(0, S16()), s(t)), U16());
         },
         "r = (u16)-s\n"},
        {"unsigned zero minus b stays", Target::Maxq,
         [&](DistributeShiftsTest& t) { return Op(GoCvm::kSub, u16(0), x(t)); },
         "r = (0 - x)\n"},
        {"constant subtrahend", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             return Op(GoCvm::kSub, Op(GoCvm::kAdd, x(t), u16(5)), u16(3));
         },
         "r = (x + 2)\n"},
        {"double complement of a bool", Target::Maxq,
         [](DistributeShiftsTest& t) {
             GoVar* g = t.Var(Bool(), "g");
             return Cast(GoCvm::NewComplement(GoCvm::NewComplement(Load(g))), U16());
         },
         "r = (u16)g\n"},
        {"and of complemented bools", Target::Maxq,
         [](DistributeShiftsTest& t) {
             // Two complements turn into one around an or, since ~g & ~h equals ~(g | h).
             GoVar* g = t.Var(Bool(), "g");
             GoVar* h = t.Var(Bool(), "h");
             return Cast(Op(GoCvm::kAnd, GoCvm::NewComplement(Load(g)),
                            GoCvm::NewComplement(Load(h))),
                         U16());
         },
         "r = (u16)~(g | h)\n"},
        {"a call with no demanded bits survives", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The shift clears the low eight bits and the mask wants just those, so the result is
             // 0, but folding it would lose the call. The last case of this table has x in place
             // of the call and does become 0.
             return Op(GoCvm::kAnd, Op(GoCvm::kShl, t.Call(U16()), u16(8)), u16(0xFF));
         },
         "r = ((f() << 8) & 0xFF)\n"},
        {"a volatile read with no demanded bits survives", Target::Maxq,
         [](DistributeShiftsTest& t) {
             GoVar* v = t.Var(Volatile(U16()), "v");
             return Op(GoCvm::kAnd, Op(GoCvm::kShl, Load(v), Const(8, U16())), Const(0xFF, U16()));
         },
         "r = ((v << 8) & 0xFF)\n"},
        {"a round trip through a narrower type", Target::Maxq,
         [](DistributeShiftsTest& t) {
             // Only the low eight bits are wanted, and the trip through the 16-bit type leaves
             // them alone. The sign extension cannot be seen, so a single conversion below the
             // mask is enough.
             GoVar* l = t.Var(S32(), "l");
             return Cast(Op(GoCvm::kAnd, Cast(Cast(Load(l), S16()), S32()), Const(0xFF, S32())),
                         U16());
         },
         "r = ((u16)l & 0xFF)\n"},
        {"a compound assignment stores every bit", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             // The cast to a byte wants only eight bits of the result, but the assignment also
             // writes x in full. Dropping 0x100 as unwanted would clear bit 8 of x, so demand must
             // start afresh at the stored value.
             GoExprCvm* assign =
                 GoCvm::NewIndirect(GoCvm::kAndAssign, U16(), Address(t.x_),
                                    Op(GoCvm::kOr, y(t), u16(0x100)), nullptr, 0);
             return Cast(Cast(assign, U8()), U16());
         },
         "r = (u16)(u8)(x &= (y | 0x100))\n"},
        {"without the call the value is known", Target::Maxq,
         [&](DistributeShiftsTest& t) {
             return Op(GoCvm::kAnd, Op(GoCvm::kShl, x(t), u16(8)), u16(0xFF));
         },
         "r = 0\n"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Assign(c.build(*this));
        EXPECT_EQ(Run(c.target), c.expected) << c.name;
    }
}

TEST_F(DistributeShiftsTest, NarrowingFollowsTheTarget) {
    struct Narrowing {
        const char* name;
        Build build;
        const char* withDefault;
        const char* withMaxq;
    };
    const Narrowing cases[] = {
        {"division of widened bytes",
         [](DistributeShiftsTest& t) {
             // Widened bytes lie between 0 and 255, so dividing them as bytes gives the same
             // quotient; whether that is done is left to the target.
             return Cast(Op(GoCvm::kDiv, Cast(Load(t.a_), S16()), Cast(Load(t.b_), S16())),
                         U16());
         },
         "r = (u16)(a / b)\n", "r = (u16)((s16)a / (s16)b)\n"},
        {"truncated sum",
         [](DistributeShiftsTest& t) {
             // The low eight bits of a sum depend only on the low eight bits of its operands:
             // 0x1FF + 0x1FF = 0x3FE and 0xFF + 0xFF = 0x1FE both end in 0xFE.
             return Cast(Cast(Op(GoCvm::kAdd, Load(t.s_), Load(t.s_)), U8()), U16());
         },
         "r = (u16)((u8)s + (u8)s)\n", "r = (u16)(u8)(s + s)\n"},
    };
    for (const Narrowing& c : cases) {
        for (Target target : {Target::Default, Target::Maxq}) {
            TearDown();
            SetUp();
            Assign(c.build(*this));
            EXPECT_EQ(Run(target), target == Target::Default ? c.withDefault : c.withMaxq)
                << c.name;
        }
    }
}

TEST_F(DistributeShiftsTest, ComparisonsAreRewrittenOrDecided) {
    struct Compare {
        const char* name;
        Target target;
        Build build;
        const char* expected;
    };
    // Makes builders that compare the unsigned byte a, converted to float, with a float constant.
    // Kind and text are captured by copy because the builder runs long after this call has
    // returned.
    auto floatCompare = [](int32_t kind, const char* value) {
        return [kind, value](DistributeShiftsTest& t) -> GoExprCvm* {
            SsValue c = SsValue::FromText(Float()->SsType(), value);
            return GoCvm::NewCompare(kind, 0, Cast(Load(t.a_), Float()), GoCvm::NewConst(c, Float()));
        };
    };
    // A byte is a whole number from 0 to 255, which decides the comparisons with -1.0 and the
    // equality with 2.5. Below 2.5 means at most 2, so the narrowed form is a < 3, used only where
    // the target allows it. Against 300.0 the float comparison stays under both targets.
    const Compare cases[] = {
        {"shifted value against a constant", Target::Maxq,
         [](DistributeShiftsTest& t) -> GoExprCvm* {
             // Instead of shifting x right, the constant goes left: 3 << 4 = 0x30. The mask
             // removes the four bits the shift would have dropped, so x = 0x35 still compares
             // equal.
             return GoCvm::NewCompare(GoCvm::kEq, 0,
                                      Op(GoCvm::kShr, Load(t.x_), Const(4, U16())),
                                      Const(3, U16()));
         },
         "((x & 0xFFF0) == 0x30)\n"},
        {"a one bit against zero", Target::Maxq,
         [](DistributeShiftsTest& t) -> GoExprCvm* {
             // The or sets bit 0 whatever x holds, so the value cannot be 0. With a call in place
             // of x, as in the next case, the comparison stays so that the call still runs.
             return GoCvm::NewCompare(GoCvm::kEq, 0, Op(GoCvm::kOr, Load(t.x_), Const(1, U16())),
                                      Const(0, U16()));
         },
         "0\n"},
        {"a one bit against zero, the call stays", Target::Maxq,
         [](DistributeShiftsTest& t) -> GoExprCvm* {
             return GoCvm::NewCompare(GoCvm::kEq, 0, Op(GoCvm::kOr, t.Call(U16()), Const(1, U16())),
                                      Const(0, U16()));
         },
         "((f() | 1) == 0)\n"},
        {"byte below a negative float", Target::Maxq, floatCompare(GoCvm::kLt, "-1.0"), "0\n"},
        {"byte above a negative float", Target::Maxq, floatCompare(GoCvm::kGt, "-1.0"), "1\n"},
        {"byte against a float beyond its range", Target::Default,
         floatCompare(GoCvm::kLt, "300.0"), "((float)a < 300.0)\n"},
        {"byte against a float beyond its range, MAXQ", Target::Maxq,
         floatCompare(GoCvm::kLt, "300.0"), "((float)a < 300.0)\n"},
        {"byte equal to a fraction", Target::Maxq, floatCompare(GoCvm::kEq, "2.5"), "0\n"},
        {"byte below a fraction, narrowed", Target::Default, floatCompare(GoCvm::kLt, "2.5"),
         "(a < 3)\n"},
        {"byte below a fraction, refused", Target::Maxq, floatCompare(GoCvm::kLt, "2.5"),
         "((float)a < 2.5)\n"},
    };
    for (const Compare& c : cases) {
        TearDown();
        SetUp();
        // The label follows the jump directly, as only the condition matters. A decided one prints
        // as the constant 0 or 1.
        GoLabelCvm* target = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, c.build(*this), target);
        AddLabel(target);
        EXPECT_EQ(Run(c.target), c.expected) << c.name;
    }
}

// A decided jump condition has the control flow rebuilt after the pass.
TEST_F(DistributeShiftsTest, DecidedJumpsMarkTheControlFlowStale) {
    for (bool decided : {false, true}) {
        TearDown();
        SetUp();
        std::vector<std::string> log;
        GoPassLogTo([&](const std::string& entry) { log.push_back(entry); });
        GoLabelCvm* target = GoCvm::NewLabel();
        // x | 1 is never 0, so that comparison is decided; a bare x leaves it open.
        GoExprCvm* tested = decided ? Op(GoCvm::kOr, Load(x_), Const(1, U16())) : Load(x_);
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kEq, 0, tested, Const(0, U16())),
             target);
        // Gives the jump something to skip, so that its two ways differ.
        Statement(Store(r_, Load(y_)));
        AddLabel(target);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        function_->ScalarPasses();
        auto at = std::find(log.begin(), log.end(), "DistributeShifts::Function");
        ASSERT_NE(at, log.end());
        ASSERT_NE(at + 1, log.end());
        // The entry right after the pass tells whether the rebuild came before anything else: with
        // an open condition the next pass follows at once.
        EXPECT_EQ(at[1], decided ? "RefreshControlFlow" : "GoBoolBranchPass::RunOnce");
    }
}

TEST_F(DistributeShiftsTest, DemandGivenByTheCaller) {
    Input();
    GoExprCvm* tree = Op(GoCvm::kOr, Op(GoCvm::kShl, Load(y_), Const(4, U16())), Load(z_));
    std::unique_ptr<GoRootCvm> root(GoCvm::NewExprStatement(Store(r_, tree)));
    DistributeShifts shifts;
    shifts.Init(*function_);
    // Only the low four bits are wanted, and y << 4 has none of them set, so the or shrinks to z.
    shifts.ExpressionWithDemand(root->Op1()->Op2(), 0x0F, 0);
    // Printed through the root and not through tree, because the rewrite puts another node into
    // the store.
    EXPECT_EQ(Text(root->Op1()), "r = z");
}

// A chain as long as a generated source may write is walked without deep
// recursion and its constants end up in one.
TEST_F(DistributeShiftsTest, LongChainsCollapse) {
    // The additions nest to the left, 20000 levels deep, and their ones add up to 20000 = 0x4E20.
    // Text is recursive, but it sees just the short tree left after the rewrite.
    GoExprCvm* chain = Load(x_);
    for (int i = 0; i < 20000; ++i)
        chain = Op(GoCvm::kAdd, chain, Const(1, U16()));
    Assign(chain);
    EXPECT_EQ(Run(Target::Maxq), "r = (x + 0x4E20)\n");
}

TEST_F(DistributeShiftsTest, PointerOffsetsCombine) {
    GoVar* p = Variable(PointerTo(U8()), true, "p");
    GoVar* q = Variable(PointerTo(U8()), true, "q");
    GoExprCvm* inner = GoCvm::NewPointerAdd(Load(p), Const(2, S16()));
    Statement(Store(q, GoCvm::NewPointerAdd(inner, Const(3, S16()))));
    EXPECT_EQ(Run(Target::Maxq), "q = (p + 5)\n");
}

// A conversion between interchangeable pointers to equivalent types goes
// when it only leads to the address of a load or a store; one that adds
// volatile, changes the pointed-to size or gives a pointer value stays.
TEST_F(DistributeShiftsTest, PointerConversionsBeforeAnAccess) {
    struct Access {
        const char* name;
        std::function<GoExprCvm*(DistributeShiftsTest&, GoVar* p)> build;
        const char* expected;
    };
    // Reads p through a conversion to a pointer to the given type; the cases differ in that type
    // and in what is done with the pointer.
    auto as = [](GoVar* p, PaType* pointee) { return Cast(Load(p), PointerTo(pointee)); };
    const Access cases[] = {
        {"load",
         [&](DistributeShiftsTest& t, GoVar* p) {
             return Store(t.r_, GoCvm::NewLoad(U16(), as(p, U16()), nullptr, 0));
         },
         "r = *p\n"},
        {"load through an addition of zero",
         [&](DistributeShiftsTest& t, GoVar* p) {
             // The conversion still only leads to an address when an addition lies between, so it
             // goes; the addition of zero itself stays.
             GoExprCvm* address = GoCvm::NewPointerAdd(as(p, U16()), Const(0, S16()));
             return Store(t.r_, GoCvm::NewLoad(U16(), address, nullptr, 0));
         },
         "r = *(p + 0)\n"},
        {"store",
         [&](DistributeShiftsTest& t, GoVar* p) {
             return GoCvm::NewStore(U16(), as(p, U16()), Load(t.y_), nullptr, 0);
         },
         "*p = y\n"},
        {"volatile added",
         [&](DistributeShiftsTest& t, GoVar* p) {
             return Store(t.r_, GoCvm::NewLoad(U16(), as(p, Volatile(U16())), nullptr, 0));
         },
         "r = *(ptr)p\n"},
        {"another size",
         [&](DistributeShiftsTest& t, GoVar* p) {
             return Store(t.r_, Cast(GoCvm::NewLoad(U8(), as(p, U8()), nullptr, 0), U16()));
         },
         "r = (u16)*(ptr)p\n"},
        {"a pointer value",
         [&](DistributeShiftsTest& t, GoVar* p) {
             return Store(t.Var(PointerTo(U16()), "q"), as(p, U16()));
         },
         "q = (ptr)p\n"},
    };
    for (const Access& c : cases) {
        TearDown();
        SetUp();
        // p points to a const type, so even the conversion to a plain U16 pointer changes the type
        // and there is something to remove.
        GoVar* p = Var(PointerTo(U16()->WithConst()), "p");
        Statement(c.build(*this, p));
        EXPECT_EQ(Run(Target::Maxq), c.expected) << c.name;
    }
}

// A switch on a value that always fits in a byte switches on the byte when
// the target accepts it; a case that no byte holds goes.
TEST_F(DistributeShiftsTest, SwitchOnANarrowValue) {
    for (Target target : {Target::Default, Target::Maxq}) {
        TearDown();
        SetUp();
        GoLabelCvm* other = GoCvm::NewLabel();
        GoLabelCvm* one = GoCvm::NewLabel();
        GoLabelCvm* big = GoCvm::NewLabel();
        GoSwitchCvm* root = GoCvm::NewSwitch(other, Cast(Load(a_), S16()));
        root->AddCase(SsValue::FromInt(S16()->SsType(), 1), one);
        // An unsigned byte never reaches 300, so this case can go once the switch is on the byte;
        // the case 1 stays.
        root->AddCase(SsValue::FromInt(S16()->SsType(), 300), big);
        Add(root);
        AddLabel(one);
        Goto(other);
        AddLabel(big);
        Goto(other);
        AddLabel(other);
        std::string text = Run(target);
        // Only the first line is compared, since it holds the operand of the switch. When the
        // target refuses, both the conversion and the case for 300 remain.
        EXPECT_EQ(text.substr(0, text.find('\n')), target == Target::Default ? "a" : "(s16)a");
        EXPECT_EQ(root->Table().CaseCount(), target == Target::Default ? 1 : 2);
    }
}

// Every expression is rewritten and then run, like the original, on sample
// values of x, y and s: the results must agree on the bits stored.
TEST_F(DistributeShiftsTest, RewrittenExpressionsComputeTheSameValues) {
    auto u16 = [](int64_t v) { return Const(v, U16()); };
    // The shapes mix rules that the text cases above test mostly one at a time: constants pushed
    // through shifts and masks, subtractions nested on the right, and signed shifts where the fill
    // matters.
    const std::vector<Build> shapes = {
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kAdd, Op(GoCvm::kShl, Op(GoCvm::kAdd, Load(t.x_), u16(3)), u16(2)),
                      u16(1));
        },
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kShr, Op(GoCvm::kShl, Load(t.x_), u16(2)), u16(5));
        },
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kShl, Op(GoCvm::kShr, Load(t.x_), u16(5)), u16(2));
        },
        [&](DistributeShiftsTest& t) {
            // The shift moves the constant mask as well: 0xF0F0 >> 4 = 0x0F0F, and the xor then
            // flips the low eight bits.
            return Op(GoCvm::kXor,
                      Op(GoCvm::kShr, Op(GoCvm::kAnd, Load(t.x_), u16(0xF0F0)), u16(4)),
                      u16(0x0FF));
        },
        [&](DistributeShiftsTest& t) {
            // Of the constant 0x41 only 0x40 survives the mask 0x70, and of 0x3C only 0x30, so the
            // value equals (x & 0x30) | 0x40.
            return Op(GoCvm::kAnd, Op(GoCvm::kOr, Op(GoCvm::kAnd, Load(t.x_), u16(0x3C)), u16(0x41)),
                      u16(0x70));
        },
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kShl,
                      Op(GoCvm::kXor, Op(GoCvm::kShr, Load(t.x_), u16(3)),
                         Op(GoCvm::kShr, Load(t.y_), u16(3))),
                      u16(3));
        },
        [&](DistributeShiftsTest& t) {
            // Multiplied out this is x * 15 + 35 modulo 65536, so folded constants have to wrap
            // like the 16-bit steps do.
            return Op(GoCvm::kMul, Op(GoCvm::kAdd, Op(GoCvm::kMul, Load(t.x_), u16(3)), u16(7)),
                      u16(5));
        },
        [&](DistributeShiftsTest& t) {
            // Taking away x - 9 adds the 9 back: the sign of a constant must turn when it leaves
            // the right side of a subtraction.
            return Op(GoCvm::kSub, Load(t.y_), Op(GoCvm::kSub, Load(t.x_), u16(9)));
        },
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kSub, Load(t.y_),
                      Op(GoCvm::kMul, Op(GoCvm::kSub, Load(t.x_), Load(t.y_)), u16(3)));
        },
        [&](DistributeShiftsTest& t) {
            // For s = 0x0800 the left shift gives 0x8000, which is -32768 as a signed value, and
            // the right shift makes it -8192. Combining the shifts must not lose that sign.
            return Cast(Op(GoCvm::kShr, Op(GoCvm::kShl, Load(t.s_), Const(4, S16())),
                           Const(2, S16())),
                        U16());
        },
        [&](DistributeShiftsTest& t) {
            // After the shift by 3 the copies of the sign start above bit 12, and the mask keeps
            // bits 0 to 10, so none of them reach the result.
            return Cast(Op(GoCvm::kAnd,
                           Op(GoCvm::kShr, Op(GoCvm::kOr, Load(t.s_), Const(0x120, S16())),
                              Const(3, S16())),
                           Const(0x7FF, S16())),
                        U16());
        },
        [&](DistributeShiftsTest& t) {
            return Cast(Op(GoCvm::kRem, Cast(Load(t.a_), S16()), Cast(Load(t.b_), S16())),
                        U16());
        },
        [&](DistributeShiftsTest& t) {
            return Op(GoCvm::kShr, Op(GoCvm::kAnd, Load(t.x_), u16(0x0FF0)), u16(4));
        },
        [&](DistributeShiftsTest& t) {
            return Cast(GoCvm::NewNegate(Op(GoCvm::kSub, Load(t.s_), Const(40, S16()))), U16());
        },
    };
    // Takes in the edges of the byte and of the 16-bit types, signed and unsigned, where a lost
    // carry or a wrong sign fill would show.
    const int64_t samples[] = {0, 1, 2, 7, 0x7F, 0x80, 0xFF, 0x1234, 0x7FFF, 0x8000, 0xFFFF};
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        for (Target target : {Target::Default, Target::Maxq}) {
            TearDown();
            SetUp();
            Use(target);
            Assign(shapes[shape](*this));
            // The pass changes the tree in place, so the copy to compare with must be taken before
            // it runs. The assignment is expected as the second root of the body.
            GoExprCvm* original = body_.First()->Next()->Op1()->Op2()->Clone(Maker());
            Exit();
            GoCtrlFlow& flow = Flow(GoOptimizeSettings::kLow);
            DistributeShifts shifts;
            shifts.Init(*function_);
            ASSERT_EQ(Errors([&] { shifts.Function(flow); }), "");
            GoExprCvm* rewritten = nullptr;
            for (GoBasicBlock* b = flow.FirstBlock(); b && !rewritten; b = b->Next()) {
                for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                    // The body holds a single expression statement, so the first block that has
                    // one supplies the stored value.
                    if (it.current->Kind() == GoCvm::kExprStatement)
                        rewritten = it.current->Op1()->Op2();
                }
            }
            ASSERT_NE(rewritten, nullptr);
            std::string where = "shape " + std::to_string(shape) + ": " + Text(original) +
                                " -> " + Text(rewritten);
            for (int64_t x : samples) {
                for (int64_t y : {int64_t{0}, int64_t{5}, int64_t{0x8001}, int64_t{0xFFFF}}) {
                    // s takes the sample of x, which the load turns into a signed value, so 0xFFFF
                    // is read as -1. Setting bit 0 of b keeps the divisor of the remainder shape
                    // from being zero: y = 0 gives b = 1.
                    std::map<GoVar*, int64_t> values = {{x_, x}, {y_, y}, {s_, x},
                                                        {a_, x & 0xFF}, {b_, (y & 0xFF) | 1}};
                    ASSERT_EQ(Eval(rewritten, values), Eval(original, values))
                        << where << " x=" << x << " y=" << y;
                }
            }
            // The copy was never placed in the body, so the test deletes it itself.
            delete original;
        }
    }
}

} // namespace
