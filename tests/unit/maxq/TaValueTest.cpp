/*
 * Checks the helpers that add, subtract, query and substitute 16-bit value numbers. Results are
 * compared by node pointer, not by structure, so a helper passes only if it ends at the very node
 * that building the expected expression directly gives. Each MakeUnknown stands for a separate
 * value, which lets the tests tell the operands apart.
 */
#include "maxq/maxq_support.h"

#include "target/maxq/TaValue.h"

namespace {

class TaValueTest : public MaxqTest {};

TEST_F(TaValueTest, Add16AndSub16) {
    EctValueNumberRef u = EctValueNumberRef::MakeUnknown(16);
    struct Row {
        EctValueNumberRef result, expected;
    };
    // A constant on the right with its top bit set counts as negative: adding 0xFFFE becomes u -
    // 2, and subtracting 0xFFFF becomes u + 1. Two constants wrap at 16 bits: 0xFFFF + 2 gives 1,
    // and 1 - 2 gives 0xFFFF. With the constant on the left the sum stays masked.
    const Row rows[] = {
        {TaValueAdd16(u, Const(0xFFFE)), u.Sub(Const(2))},
        {TaValueAdd16(u, Const(2)), u.Add(Const(2))},
        {TaValueAdd16(Const(0xFFFF), Const(2)), Const(1)},
        {TaValueAdd16(Const(2), u), Const(2).Add(u).And(Const(0xFFFF))},
        {TaValueSub16(u, Const(0xFFFF)), u.Add(Const(1))},
        {TaValueSub16(u, Const(3)), u.Sub(Const(3))},
        {TaValueSub16(Const(1), Const(2)), Const(0xFFFF)},
        {TaValueSub16(u, u), Const(0)},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].result.Get(), rows[i].expected.Get())
            << i << ": " << rows[i].result.ToString() << " vs " << rows[i].expected.ToString();
}

TEST_F(TaValueTest, OperandQueries) {
    EctValueNumberRef u = EctValueNumberRef::MakeUnknown(16);
    EXPECT_FALSE(TaValueHasFirstOperand(Const(3)));
    EXPECT_FALSE(TaValueHasFirstOperand(u));
    EXPECT_FALSE(TaValueHasSecondOperand(u));
    // Constants and unknowns are leaves without operands; a unary operator has only the first, a
    // binary one both.
    EXPECT_TRUE(TaValueHasFirstOperand(u.Invert()));
    EXPECT_FALSE(TaValueHasSecondOperand(u.Invert()));
    EXPECT_TRUE(TaValueHasFirstOperand(u.Lsl(Const(1))));
    EXPECT_TRUE(TaValueHasSecondOperand(u.Lsl(Const(1))));
}

TEST_F(TaValueTest, Substitute) {
    EctValueNumberRef u = EctValueNumberRef::MakeUnknown(16);
    EctValueNumberRef w = EctValueNumberRef::MakeUnknown(16);
    EctValueNumberRef other = EctValueNumberRef::MakeUnknown(16);
    EctValueNumberRef v = u.Add(w.Lsl(Const(2))).Xor(w.Negate());

    // A value that does not contain the searched operand comes back as the same node.
    EXPECT_EQ(TaValueSubstitute(v, other, Const(1)).Get(), v.Get());
    EXPECT_EQ(TaValueSubstitute(v, v, Const(1)).Get(), Const(1).Get());
    EXPECT_EQ(TaValueSubstitute(EctValueNumberRef(), u, w).Get(), nullptr);
    // Both uses of w are replaced and constants fold on the way up: 3 shifted left by 2 gives the
    // 12.
    EXPECT_EQ(TaValueSubstitute(v, w, Const(3)).Get(),
              u.Add(Const(12)).Xor(Const(3).Negate()).Get());
    EXPECT_EQ(TaValueSubstitute(v, u, other).Get(), other.Add(w.Lsl(Const(2))).Xor(w.Negate()).Get());
    // Everything folds away.
    EXPECT_EQ(TaValueSubstitute(u.Sub(w).And(Const(0xFF)), w, u).Get(), Const(0).Get());
    // The arithmetic shift is rebuilt at 16 bits.
    EctValueNumberRef asr = EctValueNumber::CreateBinaryWidth(EctValueConstants::OpAsr, 16, u, w);
    EXPECT_EQ(TaValueSubstitute(asr, w, Const(1)).Get(),
              EctValueNumber::CreateBinaryWidth(EctValueConstants::OpAsr, 16, u, Const(1)).Get());
    // A cast has no rebuild rule: the value stays as it was.
    EctValueNumberRef cast = u.CastTo(16, 8, true);
    // Makes sure the cast did not fold to a leaf, which would leave the missing rebuild rule
    // untested.
    ASSERT_TRUE(cast->IsExpression());
    EXPECT_EQ(TaValueSubstitute(cast, u, w).Get(), cast.Get());
}

TEST_F(TaValueTest, DeepValues) {
    // A long chain of operators is substituted without deep recursion.
    EctValueNumberRef u = EctValueNumberRef::MakeUnknown(16);
    EctValueNumberRef w = EctValueNumberRef::MakeUnknown(16);
    EctValueNumberRef v = u, expected = Const(5);
    for (int i = 0; i < 3000; ++i) {
        // Each round wraps two more operators around the start value, up to 6000 in the end. The
        // expected value grows in step from 5, the constant later put in place of u.
        v = v.Xor(w).Lsl(Const(1));
        expected = expected.Xor(w).Lsl(Const(1));
    }
    EXPECT_EQ(TaValueSubstitute(v, u, Const(5)).Get(), expected.Get());
}

} // namespace
