// Constant folding of CVM operators with the target arithmetic, checked
// against the same operations computed here on 64-bit host integers and
// wrapped to the target width; the questions about constants, the operator
// numbering and the type and access tests.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/SsFloatType.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// One row of the type table that the folding tests loop over. The width and signedness drive the
// expected value computed on the host, while the type function supplies the type handed to the
// folder, so the two descriptions must agree.
struct TargetInt {
    const char* name;
    int width;
    bool isSigned;
    // Holds a function rather than a type pointer, so the type is looked up when a test calls it,
    // not when the table is built.
    std::function<PaType*()> type;
};

// The value wrapped to the width, as the type reads it.
int64_t Wrap(int64_t value, int width, bool isSigned) {
    // The width must stay below 64, since shifting a 64-bit one by 64 is undefined. The table goes
    // no higher than 32.
    uint64_t mask = (uint64_t{1} << width) - 1;
    uint64_t bits = static_cast<uint64_t>(value) & mask;
    // When the top bit of the narrow value is set, the bits above it are filled with ones. For
    // example, 200 at signed width 8 keeps the bits 0xC8, has bit 7 set and comes out as -56; at
    // unsigned width 8 it stays 200.
    if (isSigned && (bits >> (width - 1)) & 1)
        return static_cast<int64_t>(bits | ~mask);
    return static_cast<int64_t>(bits);
}

class GoConstEvalTest : public CvmTest {
protected:
    GoConstEval Eval() { return GoConstEval(&Maker()); }

    static std::vector<TargetInt> Types() {
        return {{"s8", 8, true, S8},     {"u8", 8, false, U8},   {"s16", 16, true, S16},
                {"u16", 16, false, U16}, {"s32", 32, true, S32}, {"u32", 32, false, U32}};
    }

    // Returns thirteen operands that mix small values with the edges of the type. Each is wrapped
    // first, so the constant node and the host computation start from the same number: -7 becomes
    // 249 for u8. Duplicates are possible and harmless, as -1 and max are both 255 there.
    static std::vector<int64_t> Operands(const TargetInt& t) {
        // The shifts are done on int64_t because a width of 32 would overflow a 32-bit one.
        int64_t max = t.isSigned ? (int64_t{1} << (t.width - 1)) - 1 : (int64_t{1} << t.width) - 1;
        int64_t min = t.isSigned ? -(int64_t{1} << (t.width - 1)) : 0;
        std::vector<int64_t> values;
        for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{2}, int64_t{3}, int64_t{-7},
                          int64_t{7}, int64_t{100}, int64_t{-100}, max, min, max - 1, min + 1})
            values.push_back(Wrap(v, t.width, t.isSigned));
        return values;
    }
};

// Every binary operator kind at 8, 16 and 32 bits, signed and unsigned.
TEST_F(GoConstEvalTest, BinaryFoldingMatchesHostArithmetic) {
    // Describes one operator under test. The expected function works on operands already extended
    // to 64 bits and returns an unwrapped result; compare marks the operators that give 0 or 1 and
    // have a result type different from that of their operands.
    struct Op {
        int32_t kind;
        bool compare;
        std::function<int64_t(int64_t, int64_t, const TargetInt&)> expected;
    };
    // Brings a shift count into the range 0 to width - 1, as a count outside it has no defined
    // result to compare with. At width 8, both 100 and -100 become 4. Applying it twice changes
    // nothing, so the shift entries can call it again on a count that is already reduced.
    auto sh = [](int64_t b, const TargetInt& t) { return (b < 0 ? -b : b) % t.width; };
    const Op ops[] = {
        {GoCvm::kAdd, false, [](int64_t a, int64_t b, const TargetInt&) { return a + b; }},
        {GoCvm::kPtrAdd, false, [](int64_t a, int64_t b, const TargetInt&) { return a + b; }},
        {GoCvm::kSub, false, [](int64_t a, int64_t b, const TargetInt&) { return a - b; }},
        {GoCvm::kMul, false,
         [](int64_t a, int64_t b, const TargetInt&) {
             // Multiplies as unsigned because the product of two large u32 values, near 2^64, does
             // not fit in int64_t, and signed overflow is undefined. The low bits that Wrap keeps
             // are the same either way.
             return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
         }},
        {GoCvm::kDiv, false, [](int64_t a, int64_t b, const TargetInt&) { return a / b; }},
        {GoCvm::kRem, false, [](int64_t a, int64_t b, const TargetInt&) { return a % b; }},
        {GoCvm::kShr, false,
         [&](int64_t a, int64_t b, const TargetInt& t) { return a >> sh(b, t); }},
        {GoCvm::kShl, false,
         [&](int64_t a, int64_t b, const TargetInt& t) {
             // Shifts as unsigned so that a negative left operand does not make the host shift
             // itself questionable; the bits pushed past the target width are removed by Wrap.
             return static_cast<int64_t>(static_cast<uint64_t>(a) << sh(b, t));
         }},
        {GoCvm::kAnd, false, [](int64_t a, int64_t b, const TargetInt&) { return a & b; }},
        {GoCvm::kOr, false, [](int64_t a, int64_t b, const TargetInt&) { return a | b; }},
        {GoCvm::kXor, false, [](int64_t a, int64_t b, const TargetInt&) { return a ^ b; }},
        {GoCvm::kGt, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a > b}; }},
        {GoCvm::kLt, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a < b}; }},
        {GoCvm::kGe, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a >= b}; }},
        {GoCvm::kLe, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a <= b}; }},
        {GoCvm::kEq, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a == b}; }},
        {GoCvm::kNe, true, [](int64_t a, int64_t b, const TargetInt&) { return int64_t{a != b}; }},
    };
    GoConstEval eval = Eval();
    int checked = 0;
    for (const TargetInt& t : Types()) {
        PaType* type = t.type();
        for (const Op& op : ops) {
            for (int64_t a : Operands(t)) {
                for (int64_t b : Operands(t)) {
                    bool shift = op.kind == GoCvm::kShl || op.kind == GoCvm::kShr;
                    int64_t right = shift ? sh(b, t) : b;
                    // A zero divisor would trap or be undefined on the host, and the folder leaves
                    // such a node alone, which WhatStaysUnfolded checks. The minimum divided by -1
                    // is not skipped: for s8 the host gets 128, which wraps back to -128.
                    if ((op.kind == GoCvm::kDiv || op.kind == GoCvm::kRem) && right == 0)
                        continue;
                    // Comparisons are requested in S16 whatever the operand type, so the folder
                    // has to compare using the type of the operands, not that of the result. With
                    // u8 operands, 255 > 1 must hold.
                    PaType* resultType = op.compare ? S16() : type;
                    std::unique_ptr<GoExprCvm> a1(Const(a, type));
                    std::unique_ptr<GoExprCvm> b1(Const(right, type));
                    // The operands are passed as plain pointers and stay owned by a1 and b1, while
                    // the returned node gets an owner of its own.
                    std::unique_ptr<GoExprCvm> folded(
                        eval.Expression(op.kind, resultType, a1.get(), b1.get()));
                    // A node that is still an operator gives null here, so one check covers both a
                    // missing result and an unfolded one.
                    const GoConstCvm* c = folded ? folded->AsConst() : nullptr;
                    ASSERT_NE(c, nullptr)
                        << t.name << " kind " << op.kind << " " << a << "," << right;
                    // A comparison gives 0 or 1 and needs no wrapping; the other results are cut
                    // to the operand width, so 100 + 100 in s8 is expected to be -56.
                    int64_t expected = op.compare
                                           ? op.expected(a, right, t)
                                           : Wrap(op.expected(a, right, t), t.width, t.isSigned);
                    ASSERT_EQ(c->Value64(), expected)
                        << t.name << " kind " << op.kind << " " << a << "," << right;
                    ASSERT_EQ(c->Type(), resultType);
                    ++checked;
                }
            }
        }
    }
    // Guards against the loops silently skipping their work. Six types, 17 operators and 169
    // operand pairs give 17238 combinations, and 234 of them are dropped for a zero divisor,
    // leaving 17004.
    EXPECT_GT(checked, 15000);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoConstEvalTest, UnaryFoldingMatchesHostArithmetic) {
    GoConstEval eval = Eval();
    for (const TargetInt& t : Types()) {
        PaType* type = t.type();
        for (int64_t a : Operands(t)) {
            std::unique_ptr<GoExprCvm> operand(Const(a, type));
            std::unique_ptr<GoExprCvm> neg(
                eval.ExpressionUnary(GoCvm::kNeg, type, operand.get(), 0));
            std::unique_ptr<GoExprCvm> compl_(
                eval.ExpressionUnary(GoCvm::kCompl, type, operand.get(), 0));
            // The negation can leave the range of the type and must wrap: -128 in s8 stays -128,
            // and 1 in u8 becomes 255.
            ASSERT_EQ(neg->AsConst()->Value64(), Wrap(-a, t.width, t.isSigned))
                << t.name << " " << a;
            ASSERT_EQ(compl_->AsConst()->Value64(), Wrap(~a, t.width, t.isSigned))
                << t.name << " " << a;
            // Casts run from each type to each type, including itself. The source type decides how
            // the value is extended and the target type how it is cut: s8 -1 becomes 65535 in u16,
            // while u8 255 becomes 255 there.
            for (const TargetInt& to : Types()) {
                std::unique_ptr<GoExprCvm> cast(
                    eval.ExpressionUnary(GoCvm::kCast, to.type(), operand.get(), 0));
                ASSERT_EQ(cast->AsConst()->Value64(), Wrap(a, to.width, to.isSigned))
                    << t.name << " " << a << " to " << to.name;
                ASSERT_EQ(cast->AsConst()->Type(), to.type());
            }
        }
    }
    // The last argument is the field width for this operator. 0x2C is 101100 in binary, so the top
    // bit of a 6-bit field is set and the result is 44 - 64 = -20.
    std::unique_ptr<GoExprCvm> bits(Const(0x2C, S16()));
    std::unique_ptr<GoExprCvm> extended(
        eval.ExpressionUnary(GoCvm::kBitLoadSigned, S16(), bits.get(), 6));
    EXPECT_EQ(extended->AsConst()->Value64(), 0x2C - 64) << "bit 5 is the sign of a 6-bit field";
    std::unique_ptr<GoExprCvm> toVoid(eval.ExpressionUnary(GoCvm::kCast, Void(), bits.get(), 0));
    EXPECT_EQ(toVoid->Compare(bits.get()), 0) << "a conversion to void is a copy";
    EXPECT_EQ(Errors(), "");
}

// Separates three outcomes: operations kept as operator nodes because no constant can stand for
// them, integer overflow that does fold, and requests that are reported as errors.
TEST_F(GoConstEvalTest, WhatStaysUnfolded) {
    GoConstEval eval = Eval();
    std::unique_ptr<GoExprCvm> seven(Const(7, S16()));
    std::unique_ptr<GoExprCvm> zero(Const(0, S16()));
    for (int32_t kind : {GoCvm::kDiv, GoCvm::kRem}) {
        std::unique_ptr<GoExprCvm> kept(eval.Expression(kind, S16(), seven.get(), zero.get()));
        ASSERT_EQ(kept->Kind(), kind) << "division by zero stays";
        // The kept node must hold equal copies of the operands, not the operands themselves. Both
        // the node and the originals have owners here, so a shared operand would be deleted twice.
        EXPECT_NE(kept->Op1(), seven.get());
        EXPECT_EQ(kept->Op1()->Compare(seven.get()), 0);
        EXPECT_EQ(kept->Op2()->Compare(zero.get()), 0);
    }
    std::unique_ptr<GoExprCvm> max(Const(32767, S16()));
    std::unique_ptr<GoExprCvm> one(Const(1, S16()));
    std::unique_ptr<GoExprCvm> wrapped(eval.Expression(GoCvm::kAdd, S16(), max.get(), one.get()));
    EXPECT_EQ(wrapped->AsConst()->Value64(), -32768) << "overflow folds to the wrapped value";

    const SsAbstractType* single = Float()->SsType();
    // 3e38 still fits in single precision, whose largest value is about 3.4e38, but the sum 6e38
    // does not. The same constant is also far above the S16 maximum of 32767, so it serves the
    // cast check below too.
    std::unique_ptr<GoExprCvm> big(GoCvm::NewConst(SsValue::FromText(single, "3e38"), Float()));
    std::unique_ptr<GoExprCvm> sum(eval.Expression(GoCvm::kAdd, Float(), big.get(), big.get()));
    EXPECT_EQ(sum->Kind(), GoCvm::kAdd) << "a floating overflow stays";
    std::unique_ptr<GoExprCvm> toInt(eval.ExpressionUnary(GoCvm::kCast, S16(), big.get(), 0));
    ASSERT_EQ(toInt->Kind(), GoCvm::kCast) << "a value the integer type cannot hold stays";
    EXPECT_TRUE(toInt->HasMarkByte()) << "with the folder's mark";
    EXPECT_EQ(toInt->Type(), S16());

    std::unique_ptr<GoExprCvm> three(Const(3, S16()));
    std::unique_ptr<GoExprCvm> five(Const(5, S16()));
    std::unique_ptr<GoExprCvm> less(eval.Expression(GoCvm::kLt, S16(), three.get(), five.get()));
    EXPECT_EQ(less->AsConst()->Value64(), 1);

    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> load(Load(x));
    // Two different causes lead to the same message: here the operator can be folded but one
    // operand is a load, and in the next check both operands are constants but the comma operator
    // is not one that folds.
    EXPECT_EQ(Errors([&] { eval.Expression(GoCvm::kAdd, S16(), load.get(), one.get()); }),
              "[GoConstEval::Expression]: bad operator");
    EXPECT_EQ(Errors([&] { eval.Expression(GoCvm::kComma, S16(), one.get(), one.get()); }),
              "[GoConstEval::Expression]: bad operator");
}

// Folding replaces a node by a constant, and block references attached to an operand would be lost
// unless they are carried over. The result takes them from the operand whose value it equals: 6 +
// 0 equals the first, 6 * 0 the second.
TEST_F(GoConstEvalTest, AFoldedValueKeepsTheAnnotationOfTheOperandItEquals) {
    GoConstEval eval = Eval();
    GoBasicBlock block(4);
    std::unique_ptr<GoConstCvm> x(Const(6, S16()));
    std::unique_ptr<GoConstCvm> zero(Const(0, S16()));
    x->SetBlockRef1(&block);
    std::unique_ptr<GoExprCvm> sum(eval.Expression(GoCvm::kAdd, S16(), x.get(), zero.get()));
    EXPECT_EQ(sum->BlockRef1(), &block);
    zero->SetBlockRef2(&block);
    std::unique_ptr<GoExprCvm> product(eval.Expression(GoCvm::kMul, S16(), x.get(), zero.get()));
    // The first operand still has its reference from above, so a null here shows that only the
    // matching operand is used as the source, not a merge of both.
    EXPECT_EQ(product->BlockRef1(), nullptr);
    EXPECT_EQ(product->BlockRef2(), &block) << "equal to the second operand";
}

TEST_F(GoConstEvalTest, BitPatterns) {
    // Classify gives n for a value of the form 2^n - 1 and 0 for other values, zero included. Log2
    // gives the exponent of an exact power of two and -1 otherwise. The value 1 satisfies both,
    // with n = 1 and exponent 0.
    const struct {
        uint64_t value;
        int classify;
        int log2;
    } cases[] = {{1, 1, 0},
                 {255, 8, -1},
                 {0xFFFFFFFFull, 32, -1},
                 {0x1FFFFFFFFull, 33, -1},
                 {~0ull, 64, -1},
                 {0, 0, -1},
                 {6, 0, -1},
                 {1ull << 63, 0, 63},
                 {1ull << 40, 0, 40}};
    for (const auto& c : cases) {
        // The functions take the 64-bit value as two 32-bit words, low word first. The cases with
        // 33 and 40 depend on the high word: 1 << 40 arrives as low 0 and high 0x100.
        auto low = static_cast<uint32_t>(c.value);
        auto high = static_cast<uint32_t>(c.value >> 32);
        EXPECT_EQ(GoConstEval::ClassifyConstant(low, high), c.classify) << c.value;
        EXPECT_EQ(GoConstEval::Log2Exact(low, high), c.log2) << c.value;
    }
    // The mask has ones from bit 0 up to the highest set bit of the value. The highest bit of
    // 0x1234 is bit 12, which gives 0x1FFF; an exact power such as 0x80 includes its own bit and
    // gives 0xFF. Zero has no set bit, so its mask is empty.
    SsValue mask = GoConstEval::CoveringMask(SsValue::FromInt(S32()->SsType(), 0x1234));
    EXPECT_EQ(mask.ToWord(0), 0x1FFFu);
    EXPECT_TRUE(GoConstEval::CoveringMask(SsValue::FromInt(S32()->SsType(), 0)).IsZero());
    EXPECT_EQ(GoConstEval::CoveringMask(SsValue::FromInt(U16()->SsType(), 0x80)).ToWord(0), 0xFFu);
    EXPECT_EQ(GoConstEval::CoveringMask(SsValue::FromInt(U16()->SsType(), 0x100)).ToWord(0),
              0x1FFu);
}

TEST_F(GoConstEvalTest, QuestionsAboutConstants) {
    // The expected answers for one constant, with -1 in the bit and logarithm columns meaning that
    // there is no such position. The bit questions look at the pattern within the type's width,
    // the others at the value: 0xFFFF in U16 is all ones but not minus one, and -8 in S8 has no
    // single set bit although its magnitude 8 gives 3.
    struct Case {
        int64_t value;
        std::function<PaType*()> type;
        bool one, minusOne, allOnes, signBit;
        int setBit, clearBit, magnitude, log2;
    } cases[] = {
        {1, S16, true, false, false, false, 0, -1, 0, 0},
        {-1, S16, false, true, true, true, -1, -1, 0, -1},
        {0xFFFF, U16, false, false, true, true, -1, -1, -1, -1},
        {0x8000, U16, false, false, false, true, 15, -1, 15, 15},
        {0x7FFF, U16, false, false, false, false, -1, 15, -1, -1},
        {-8, S8, false, false, false, true, -1, -1, 3, -1},
        {64, S32, false, false, false, false, 6, -1, 6, 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GoConstCvm> node(Const(c.value, c.type()));
        EXPECT_EQ(GoConstEval::IsOne(node.get()), c.one) << c.value;
        EXPECT_EQ(GoConstEval::IsMinusOne(node.get()), c.minusOne) << c.value;
        EXPECT_EQ(GoConstEval::IsAllOnes(node.get()), c.allOnes) << c.value;
        EXPECT_EQ(GoConstEval::IsSignBitSet(node.get()), c.signBit) << c.value;
        EXPECT_EQ(GoConstEval::SingleSetBit(node.get()), c.setBit) << c.value;
        EXPECT_EQ(GoConstEval::SingleClearBit(node.get()), c.clearBit) << c.value;
        EXPECT_EQ(GoConstEval::Log2OfMagnitude(node.get()), c.magnitude) << c.value;
        EXPECT_EQ(GoConstEval::Log2OfValue(node.get()), c.log2) << c.value;
    }
    // The pattern of 4 has exactly one set bit, so -1 can only come from the type of the node.
    std::unique_ptr<GoConstCvm> pointer(Const(4, PointerTo(S16())));
    EXPECT_EQ(GoConstEval::SingleSetBit(pointer.get()), -1) << "not an integer type";
    EXPECT_FALSE(GoConstEval::IsSignBitSet(pointer.get()));

    GoConstEval eval = Eval();
    std::unique_ptr<GoConstCvm> seven(Const(7, S8()));
    std::unique_ptr<GoConstCvm> negated(eval.NewNegated(seven.get()));
    std::unique_ptr<GoConstCvm> up(eval.NewIncremented(seven.get()));
    std::unique_ptr<GoConstCvm> down(eval.NewDecremented(seven.get()));
    // The words are given low first, and U32 must not be sign-extended: the value reads back as
    // 4294967295, not -1.
    std::unique_ptr<GoConstCvm> made(eval.NewConstant(0xFFFFFFFF, 0, U32()));
    EXPECT_EQ(negated->Value64(), -7);
    EXPECT_EQ(up->Value64(), 8);
    EXPECT_EQ(down->Value64(), 6);
    EXPECT_EQ(negated->Type(), S8());
    EXPECT_EQ(made->Value64(), 0xFFFFFFFF);
}

TEST_F(GoConstEvalTest, ConstantsAgainstTheLimitsOfATypeSeenThroughAWideningCast) {
    GoVar* c = Variable(U8());
    // (unsigned int)c: the limits are those of c's type.
    std::unique_ptr<GoExprCvm> widened(GoCvm::NewCast(Load(c), U16(), 0));
    std::unique_ptr<GoExprCvm> signChange(GoCvm::NewCast(Load(c), S16(), 0));
    // The result points at the operand inside the tree, not at a new node, so it must not be
    // deleted by the caller. When nothing is stripped, the argument itself comes back.
    EXPECT_EQ(GoConstEval::StripWideningCast(widened.get()), widened->Op1());
    EXPECT_EQ(GoConstEval::StripWideningCast(signChange.get()), signChange.get());
    std::unique_ptr<GoConstCvm> c255(Const(255, U16()));
    std::unique_ptr<GoConstCvm> c256(Const(256, U16()));
    std::unique_ptr<GoConstCvm> c0(Const(0, U16()));
    std::unique_ptr<GoConstCvm> c1(Const(1, U16()));
    // The constant is U16, yet it is measured against U8's maximum of 255; without looking through
    // the cast the limit would be 65535. Likewise 256 exceeds the maximum, and 1 is the minimum 0
    // plus one.
    EXPECT_TRUE(GoConstEval::EqualsTypeMax(c255.get(), widened.get()));
    EXPECT_FALSE(GoConstEval::EqualsTypeMax(c256.get(), widened.get()));
    EXPECT_TRUE(GoConstEval::ExceedsTypeMax(c256.get(), widened.get()));
    EXPECT_TRUE(GoConstEval::AtLeastTypeMax(c255.get(), widened.get()));
    EXPECT_TRUE(GoConstEval::AtMostTypeMin(c0.get(), widened.get()));
    EXPECT_TRUE(GoConstEval::EqualsTypeMinPlusOne(c1.get(), widened.get()));
    // With the cast kept, the limit is S16's 32767, so 255 no longer equals it.
    EXPECT_FALSE(GoConstEval::EqualsTypeMax(c255.get(), signChange.get()));
}

TEST_F(GoConstEvalTest, OperatorNumbering) {
    // The two numberings are not in the same order: kinds 7 and 8 trade places, and 35 goes to 88
    // while 36 goes to 35. Any change to either numbering has to keep these pairs in step.
    const std::pair<int32_t, int32_t> map[] = {
        {0, 0},   {6, 6},   {7, 8},   {8, 7},   {34, 34}, {35, 88}, {36, 35}, {38, 89},
        {41, 39}, {42, 40}, {46, 44}, {50, 49}, {54, 53}, {58, 58}, {59, 71}, {73, 85},
        {74, 59}, {77, 62}, {78, 68}, {81, 63}, {84, 86}, {86, 65}, {88, 67}};
    for (auto [kind, number] : map)
        EXPECT_EQ(GoCvm::MapKind(kind), number) << kind;
    for (auto [number, kind] : {std::pair{4, 4}, {8, 7}, {41, 43}, {53, 54}, {56, 56}})
        EXPECT_EQ(GoCvm::UnmapKind(number), kind) << number;
    // Numbers without a counterpart are reported with the offending number in the message, in both
    // directions.
    for (int32_t bad : {45, 83, 89, 90})
        EXPECT_EQ(Errors([&] { GoCvm::MapKind(bad); }),
                  "[CoreUtil/General]: Illegal CVM (" + std::to_string(bad) + ")");
    EXPECT_EQ(Errors([&] { GoCvm::UnmapKind(9); }), "[CoreUtil/General]: Illegal CVM (9)");

    GoVar* local = Variable(S16(), true);
    GoVar* global = Variable(S16(), false);
    std::unique_ptr<GoExprCvm> a(Address(local));
    std::unique_ptr<GoExprCvm> b(Address(global));
    // The mapped number of an address node depends on the variable it refers to, so the node has
    // to be passed, not just its kind.
    EXPECT_EQ(GoCvm::MapNodeKind(a.get()), 43);
    EXPECT_EQ(GoCvm::MapNodeKind(b.get()), 40);

    std::unique_ptr<GoExprCvm> less(
        GoCvm::NewCompare(GoCvm::kLt, 0, Const(1, S16()), Const(2, S16())));
    // Changes the node in place to the logical opposite, so < becomes >=, not >, and the node
    // records that it was negated. A node that is not a comparison is reported as an error.
    GoCvm::NegateComparisonKind(less.get());
    EXPECT_EQ(less->Kind(), GoCvm::kGe);
    EXPECT_TRUE(less->AsCmp()->IsNegated());
    std::unique_ptr<GoExprCvm> add(GoCvm::NewAdd(Const(1, S16()), Const(2, S16())));
    EXPECT_EQ(Errors([&] { GoCvm::NegateComparisonKind(add.get()); }),
              "[CoreUtil/General]: Illegal CVM");
}

TEST_F(GoConstEvalTest, TypeAndAccessTests) {
    EXPECT_TRUE(GoIsBoolType(Bool()));
    EXPECT_FALSE(GoIsBoolType(U8()));
    EXPECT_FALSE(GoTypesEquivalent(Bool(), U8()));
    EXPECT_TRUE(GoTypesEquivalent(Bool(), Bool()));
    // Volatile does not matter for equivalence, but signedness does, as does the difference
    // between Bool and U8.
    EXPECT_TRUE(GoTypesEquivalent(S16(), Volatile(S16())));
    EXPECT_FALSE(GoTypesEquivalent(S16(), U16()));

    PaType* array = pa_type_for_il_type(get_string_literal_type(4, 0));
    // Builds a pointer to the whole array and a pointer to its element type. They match only in
    // the sense that the first one's array has elements of the second one's target type, so the
    // argument order matters.
    PaType* toArray = array->PointerTo();
    PaType* toElement = array->ReferencedType()->PointerTo();
    EXPECT_TRUE(GoPointerTargetMatches(toArray, toElement));
    EXPECT_FALSE(GoPointerTargetMatches(toElement, toElement))
        << "the first must point to an array";

    GoVar* x = Variable(S32());
    // The four loads differ in width and address against the 32-bit variable x: all of it, its
    // first 16 bits, 16 bits at offset 2, and 16 bits through a pointer held in another variable.
    // Only the first is a full access; the last counts as partial even though its address does not
    // name x.
    std::unique_ptr<GoIndExprCvm> whole(Load(x));
    std::unique_ptr<GoIndExprCvm> half(Load(x, S16()));
    std::unique_ptr<GoIndExprCvm> upper(
        GoCvm::NewLoad(S16(), GoCvm::NewPointerAdd(Address(x), Const(2, S16())), nullptr, 0));
    std::unique_ptr<GoIndExprCvm> through(
        GoCvm::NewLoad(S16(), Load(Variable(PointerTo(S32()))), nullptr, 0));
    EXPECT_FALSE(GoIsPartialAccess(whole.get(), x));
    EXPECT_TRUE(GoIsPartialAccess(half.get(), x));
    EXPECT_TRUE(GoIsPartialAccess(upper.get(), x));
    EXPECT_TRUE(GoIsPartialAccess(through.get(), x));

    std::unique_ptr<GoRootCvm> store(GoCvm::NewExprStatement(Store(x, Const(1, S32()))));
    // Writes to the address of x but only 16 of its 32 bits, so it does not count as a store to
    // the variable: the rest of the old value survives.
    std::unique_ptr<GoRootCvm> partial(
        GoCvm::NewExprStatement(GoCvm::NewStore(S16(), Address(x), Const(1, S16()), nullptr, 0)));
    EXPECT_TRUE(GoIsStoreToVariable(store.get(), x));
    EXPECT_FALSE(GoIsStoreToVariable(partial.get(), x));
    // A null statement is accepted and answers false, so callers need no check of their own.
    EXPECT_FALSE(GoIsStoreToVariable(nullptr, x));
}

} // namespace
