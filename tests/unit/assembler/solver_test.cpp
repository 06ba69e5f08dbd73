/*
 * Builds expression trees node by node, solves them, and checks the folded value, the messages and
 * the limit or list state that result. Int, Str and Op make nodes, Tree puts a root into an
 * AeExpression, and Solved runs the order Solve, Validate, Value and gives the value as text.
 * Messages gather in messages.seen over a whole test, so a later comparison either clears the list
 * first or expects the earlier entries too. Tests that bind symbols or use the solve lists open an
 * AcRunScope before they make such expressions.
 */
#include "asm_support.h"

#include "assembler/AcState.h"
#include "assembler/AdDirective.h"
#include "assembler/AeCalculate.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "optimizer/SsValue.h"

#include <climits>
#include <ctime>

namespace {

AsmLines gLines;

DiSourceRange At(uint32_t line, uint32_t column) {
    DiSourcePosition p(line, column, &gLines);
    return DiSourceRange(p, p);
}

// The constant has an empty range, which prints as 0:0. Tests that expect a real position give one
// to the operator above it.
AeExprNode* Int(int64_t v) {
    return new AeExprConstantInteger(AeValue64::FromInt64(v), DiSourceRange());
}

AeExprNode* Str(const char* text, bool doubleQuoted = false) {
    return new AeExprConstantString(text, doubleQuoted, DiSourceRange());
}

// An operator over operands: one is unary, two binary (left and right), three
// ternary.
AeExprNode* Op(int code, AeExprNode* a, AeExprNode* b = nullptr, AeExprNode* c = nullptr,
               const DiSourceRange& range = At(3, 5)) {
    AeExprOperator* op = new AeExprOperator(code, range);
    op->mLeft = a;
    // The third operand decides the layout: Op(AeOpCond, 1, 2, 3) puts 1 left, 2 in the middle and
    // 3 right, while two operands go left and right. A unary operator has no b, so mRight becomes
    // null.
    if (c) {
        op->mMiddle = b;
        op->mRight = c;
    } else {
        op->mRight = b;
    }
    return op;
}

// The expression takes over the node's one reference, so a root that is also used in a second tree
// needs an AddRef, as in SharedTreesAndLists. The root's range becomes that of the expression.
AeExpression Tree(AeExprNode* root) {
    AeExpression e;
    e.Impl()->SetRoot(root, root->mRange);
    return e;
}

// The value of a solved expression; "unsolved" when its root did not fold.
std::string Solved(AeExpression e) {
    // Solve may report errors here, while Validate with 0 just asks. The check has to come before
    // Value, which throws an internal error for a tree whose root is still an operator.
    e.Solve(1, 1);
    if (!e.Validate(AeExpression::Solved, 0))
        return "unsolved";
    return std::to_string(e.Value().ToInt64());
}

class SolverTest : public AsmTest {};

TEST_F(SolverTest, CalculateEveryOperator) {
    const int64_t min = INT64_MIN, max = INT64_MAX;
    // The rows pin down edge cases. Arithmetic wraps at 64 bits: 2^32 * 2^32 gives 0, and the
    // smallest value divided by -1 gives itself with remainder 0. Division cuts towards zero, so
    // -7 / 2 is -3 with remainder -1. Shifting 1 left by 64 gives 0 but by 256 gives 1, as if the
    // count were a single byte. Right shifts keep the sign: -8 by 70 gives -1. AeOpAnd works on
    // truth values, so 2 and 3 give 1 and not the bit pattern 2.
    struct Case {
        int code;
        std::vector<int64_t> operands;
        int64_t expected;
    } cases[] = {
        {AeOpMul, {6, -7}, -42},
        {AeOpMul, {int64_t{1} << 32, int64_t{1} << 32}, 0},
        {AeOpDiv, {7, -2}, -3},
        {AeOpDiv, {-7, 2}, -3},
        {AeOpDiv, {min, -1}, min},
        {AeOpMod, {7, -2}, 1},
        {AeOpMod, {-7, 2}, -1},
        {AeOpMod, {min, -1}, 0},
        {AeOpAdd, {max, 1}, min},
        {AeOpSub, {1, 2}, -1},
        {AeOpBinOr, {0xF0, 0x0F}, 0xFF},
        {AeOpBinXor, {0xFF, 0x0F}, 0xF0},
        {AeOpBinAnd, {0xFF, 0x1F}, 0x1F},
        {AeOpBinNot, {0}, -1},
        {AeOpOr, {0, 5}, 1},
        {AeOpOr, {0, 0}, 0},
        {AeOpXor, {1, 2}, 0},
        {AeOpXor, {0, 3}, 1},
        {AeOpAnd, {2, 3}, 1},
        {AeOpAnd, {0, 3}, 0},
        {AeOpNot, {0}, 1},
        {AeOpNot, {5}, 0},
        {AeOpEq, {3, 3}, 1},
        {AeOpNe, {3, 3}, 0},
        {AeOpLt, {-1, 0}, 1},
        {AeOpLe, {2, 2}, 1},
        {AeOpGt, {-1, 0}, 0},
        {AeOpGe, {0, -1}, 1},
        {AeOpUgt, {-1, 0}, 1},
        {AeOpUlt, {-1, 0}, 0},
        {AeOpShl, {1, 3}, 8},
        {AeOpShl, {1, 64}, 0},
        {AeOpShl, {1, 256}, 1},
        {AeOpShr, {-8, 1}, -4},
        {AeOpShr, {-8, 70}, -1},
        {AeOpShr, {8, 255}, 0},
        {AeOpCond, {1, 2, 3}, 2},
        {AeOpCond, {0, 2, 3}, 3},
        {AeOpFunc, {9}, 0},
        {AeOpLow, {0x12345678}, 0x78},
        {AeOpHigh, {0x12345678}, 0x56},
        {AeOpByte3, {0x12345678}, 0x34},
        {AeOpByte4, {0x12345678}, 0x12},
        {AeOpHwrd, {0x12345678}, 0x1234},
        {AeOpLwrd, {-1}, 0xFFFF},
        {AeOpNeg, {5}, -5},
        {AeOpNeg, {min}, min},
        {AeOpPlus, {5}, 5},
    };
    for (const Case& c : cases) {
        std::vector<AeExprNode*> nodes;
        for (int64_t v : c.operands)
            nodes.push_back(Int(v));
        nodes.resize(3, nullptr);
        EXPECT_EQ(Solved(Tree(Op(c.code, nodes[0], nodes[1], nodes[2]))),
                  std::to_string(c.expected))
            << c.code << " " << c.operands[0];
    }
    EXPECT_TRUE(messages.seen.empty());

    // The segment operators are left to the linker.
    EXPECT_EQ(Solved(Tree(Op(AeOpSfb, Int(1), Int(0)))), "unsolved");

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(Solved(Tree(Op(AeOpDate, Int(5)))), std::to_string(local.tm_mon + 1));
}

TEST_F(SolverTest, OperatorsOnStringsAndFloats) {
    EXPECT_EQ(Solved(Tree(Op(AeOpEq, Str("ab"), Str("ab", true)))), "1");
    EXPECT_EQ(Solved(Tree(Op(AeOpNe, Str("ab"), Str("ac")))), "1");
    EXPECT_EQ(Solved(Tree(Op(AeOpEq, Str("a"), Int(97)))), "1");
    // 0x161 equals "a", which is 0x61: against this one-character string the integer counts by its
    // low byte.
    EXPECT_EQ(Solved(Tree(Op(AeOpEq, Int(0x161), Str("a")))), "1");
    EXPECT_TRUE(messages.seen.empty());

    // Any other operation reports once per expression and gives 0.
    AeExpression plus = Tree(Op(AeOpAdd, Op(AeOpAdd, Str("ab"), Int(1), nullptr, At(4, 2)),
                                Op(AeOpNeg, Str("c"), nullptr, nullptr, At(4, 9))));
    // Both operands of the outer sum are illegal, at 4:2 and 4:9. The left one alone is reported,
    // and the whole tree becomes 0.
    EXPECT_EQ(Solved(plus), "0");
    EXPECT_EQ(Solved(Tree(Op(AeOpCond, Int(1), Str("x"), Int(2), At(5, 1)))), "0");
    SsValue half = SsValue::FromText(AsDoubleType(), "0.5");
    EXPECT_EQ(Solved(Tree(Op(AeOpNeg, new AeExprConstantFloat(half, DiSourceRange()), nullptr,
                             nullptr, At(6, 3)))),
              "0");
    EXPECT_EQ(messages.seen,
              (std::vector<std::string>{"As042 4:2 Illegal operation on string",
                                        "As042 5:1 Illegal operation on string",
                                        "As075 6:3 Illegal operation on floating-point constant"}));
}

TEST_F(SolverTest, DivisionByZeroGivesZeroOnce) {
    AeExpression e = Tree(Op(AeOpAdd, Op(AeOpDiv, Int(7), Int(0), nullptr, At(2, 4)),
                             Op(AeOpMod, Int(7), Int(0), nullptr, At(2, 9))));
    // A zero divisor gives 0 in place of a result, so the sum folds to 0 + 0. The second one, at
    // 2:9, stays silent because this expression has already reported the first.
    EXPECT_EQ(Solved(e), "0");
    ASSERT_EQ(messages.seen, (std::vector<std::string>{"As074 2:4 Division by zero"}));
    // Without reporting nothing is said.
    AeExpression quiet = Tree(Op(AeOpDiv, Int(1), Int(0)));
    quiet.Solve(0, 0);
    EXPECT_EQ(messages.seen.size(), 1u);
}

TEST_F(SolverTest, RangeChecks) {
    // Kind 3 checks both bounds, 1 the lower bound alone (5 passes against 0 - 0, -1 fails), 2 the
    // upper bound alone (-100 passes), and 0 neither. The message uses plain decimal while that
    // reads the same in hexadecimal, as for 8 and 9; otherwise hexadecimal comes first and decimal
    // follows in brackets. Negative values show as 32 bits: -254 is 0xffffff02.
    struct Case {
        int kind;
        int64_t min, max, value;
        const char* message; // null: passes
    } cases[] = {
        {3, 0, 255, 256, "Allowed range is 0 - 0xff (0 - 255), value is 0x100 (256)"},
        {3, 0, 8, 9, "Allowed range is 0 - 8, value is 9"},
        {3, -254, 256, 304,
         "Allowed range is 0xffffff02 - 0x100 (-254 - 256), value is 0x130 (304)"},
        {1, 0, 0, -1, "Allowed range is 0 - 0, value is 0xffffffff (-1)"},
        {1, 0, 0, 5, nullptr},
        {2, 0, 10, 11, "Allowed range is 0 - 0xa (0 - 10), value is 0xb (11)"},
        {2, 0, 10, -100, nullptr},
        {0, 5, 5, 7, nullptr},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        AeExpression e(AeValue64::FromInt64(c.value), At(7, 2));
        e.AttachLimit(c.kind, AeValue64::FromInt64(c.min), AeValue64::FromInt64(c.max));
        e.Solve(1, 1);
        e.Solve(1, 1);
        if (!c.message) {
            EXPECT_TRUE(messages.seen.empty()) << c.value;
            EXPECT_EQ(e.GetLimitState(), 0);
            continue;
        }
        // Reported once, however often the expression is solved.
        ASSERT_EQ(messages.seen.size(), 1u) << c.value;
        EXPECT_EQ(messages.seen[0], std::string("As026 7:2 Limit exceeded: ") + c.message);
        // The limit state is 0 for no failure, 1 for a failure found but not reported, and 2 once
        // it has been reported.
        EXPECT_EQ(e.GetLimitState(), 2);
    }

    // A failure found without reporting waits for a solve of the tree expanded
    // afresh that reports it; the DATE check comes with the operator.
    messages.seen.clear();
    AeExpression date = Tree(Op(AeOpDate, Int(7), nullptr, nullptr, At(8, 1)));
    date.Solve(0, 0);
    EXPECT_EQ(date.GetLimitState(), 1);
    EXPECT_TRUE(messages.seen.empty());
    date.Impl()->ForgetWork();
    date.Solve(1, 1);
    ASSERT_EQ(messages.seen.size(), 1u);
    // The position is 0:0, as for the argument with its empty range, and not the operator's 8:1.
    // This check also puts a text of its own before the bounds.
    EXPECT_EQ(messages.seen[0], "As026 0:0 Limit exceeded: 'DATE argument out of range.': "
                                "Allowed range is 1 - 6, value is 7");
}

TEST_F(SolverTest, BoundsNotYetKnownPass) {
    AcRunScope run(2, nullptr);
    messages.seen.clear();
    AeExpression e(100, At(1, 1));
    AeExpression later;
    later.Impl()->SetRoot(new AeExprSymbol("later", At(1, 5)), At(1, 5));
    // BindSymbols enters the name in the symbol table of the run opened above. As "later" has no
    // definition, there is no upper bound to compare 100 with, and the check must neither fail nor
    // report.
    later.BindSymbols(0);
    e.SetLimit(3, AeExpression(0, DiSourceRange()), later);
    e.Solve(1, 1);
    EXPECT_TRUE(messages.seen.empty());
    EXPECT_EQ(e.GetLimitState(), 0);
}

// Labels of relocatable segments: the distance of two in one segment is
// absolute, a label moved by an absolute value stays in its segment, and
// other combinations do not fold.
TEST_F(SolverTest, RelocatableValues) {
    auto label = [](int64_t offset, int32_t segment) {
        AeLabelExpression l(AeValue64::FromInt64(offset), At(9, 1));
        l.SetSegment(segment);
        l.SetSegmentMode(1);
        l.MarkAsLabel();
        return AeExpression(l);
    };
    AeExpression a = label(10, 3), b = label(16, 3), other = label(4, 5);
    AeExpression four(4, At(9, 8));
    struct Case {
        const char* name;
        AeExpression e;
        const char* value;
        int32_t segment; // -2: not folded
    };
    AeExpression diff, plus, before, times, sum, across, minus;
    AeExpression::MakeSub(diff, b, a);
    // AddWith changes the expression it is called on, so a is copied first. MakeSub and MakeMul
    // write their result to the first argument instead.
    plus = a;
    plus.AddWith(four);
    before = four;
    before.AddWith(a);
    AeExpression::MakeMul(times, a, AeExpression(2, DiSourceRange()));
    sum = a;
    sum.AddWith(b);
    AeExpression::MakeSub(across, a, other);
    AeExpression::MakeSub(minus, a, four);
    // b-a and a-4 both give 6 but differ in the segment: 16 - 10 is a plain number, while 10 - 4
    // is still an offset in segment 3.
    Case cases[] = {
        {"b-a", diff, "6", -1},      {"a+4", plus, "14", 3},    {"4+a", before, "14", 3},
        {"a-4", minus, "6", 3},      {"a*2", times, "", -2},    {"a+b", sum, "", -2},
        {"a-other", across, "", -2},
    };
    for (Case& c : cases) {
        c.e.Solve(0, 0);
        // mWork is the tree as far as it has been folded. Its root is a constant when one value is
        // left; otherwise AsConstant gives null.
        AeExprConstant* root = c.e.Impl()->mWork->AsConstant();
        if (c.segment == -2) {
            EXPECT_EQ(root, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(root, nullptr) << c.name;
        EXPECT_EQ(std::to_string(c.e.Value().ToInt64()), c.value) << c.name;
        EXPECT_EQ(root->mSegment, c.segment) << c.name;
        EXPECT_EQ(c.e.Validate(AeExpression::Absolute, 0), c.segment == -1) << c.name;
        EXPECT_EQ(c.e.Validate(AeExpression::Relocatable, 0), c.segment != -1) << c.name;
    }
    messages.seen.clear();
    EXPECT_FALSE(times.Validate(AeExpression::Solved, 1));
    EXPECT_FALSE(plus.Validate(AeExpression::Absolute, 1));
    EXPECT_FALSE(diff.Validate(AeExpression::Relocatable, 1));
    EXPECT_EQ(messages.seen, (std::vector<std::string>{"As038 9:1 Unsolved expression",
                                                       "As014 9:1 Expression must be absolute",
                                                       "As041 9:1 Expression must be relative"}));
}

// An item standing for an instruction whose size is still open, and one for
// the items after it.
class MarkItem : public AdDirective {
public:
    // Items with equal marks have no open size between them. Where the marks differ, variable
    // tells which instruction lies in the way, and the message points to it.
    MarkItem(const DiSourceRange& range, int32_t mark, AcAsmListItem* variable)
        : AdDirective(range) {
        SetVariableMark(mark, variable);
    }
};

TEST_F(SolverTest, LabelDistanceAcrossVariableSize) {
    AcRunScope run(2, nullptr);
    AcGetState()->phase = 3;
    MarkItem jump(At(20, 2), 0, nullptr);
    MarkItem before(At(19, 1), 0, nullptr), after(At(21, 1), 1, &jump);
    auto label = [](MarkItem& item, int64_t offset) {
        AeLabelExpression l(AeValue64::FromInt64(offset), At(22, 4));
        l.MarkAsLabel();
        l.SetDefiningItem(&item);
        return AeExpression(l);
    };
    AeExpression distance;
    // The offsets alone would give 8 - 2 = 6, but the marks are 1 and 0: jump lies between the
    // labels and may still change size, so the distance stays open.
    AeExpression::MakeSub(distance, label(after, 8), label(before, 2));
    // SetAutoSolve hands out an expression that the caller has to delete, which leaves distance
    // free to be built again below.
    std::unique_ptr<AeExpression> listed(distance.SetAutoSolve(0));
    messages.seen.clear();
    EXPECT_FALSE(listed->Validate(AeExpression::OnSolveList, 1));
    EXPECT_EQ(messages.seen,
              (std::vector<std::string>{"As040 20:2 Use size specifier, variable instruction "
                                        "size not permitted in this context (leads to unsolved "
                                        "expression below)",
                                        "As038 22:4 Unsolved expression"}));
    // Both labels behind the same instruction: their distance is fixed.
    AeExpression::MakeSub(distance, label(after, 8), label(after, 6));
    std::unique_ptr<AeExpression> fixed(distance.SetAutoSolve(0));
    EXPECT_TRUE(fixed->Validate(AeExpression::OnSolveList, 1));
    EXPECT_TRUE(fixed->IsSolvable());
    EXPECT_FALSE(listed->IsSolvable());
}

TEST_F(SolverTest, SharedTreesAndLists) {
    AcRunScope run(2, nullptr);
    AeExprNode* shared = Op(AeOpMul, Int(6), Int(7));
    AeExpression* first = new AeExpression(Tree(shared));
    AeExpression second;
    second.Impl()->SetRoot(Op(AeOpAdd, shared, Int(1)), DiSourceRange());
    // Neither Op nor SetRoot counts this second use of the node, so it is counted by hand. Without
    // it, deleting first would free nodes that second still needs.
    AeExprTree::AddRef(shared);
    EXPECT_EQ(shared->mRefCount, 2);
    delete first;
    EXPECT_EQ(shared->mRefCount, 1);
    EXPECT_EQ(Solved(second), "43");

    // A copy of a listed expression is not listed; a listed one leaves the
    // list when it is destroyed.
    AeAutoSolveLists& lists = *AcGetState()->autoSolveLists;
    int before = lists.Count();
    std::unique_ptr<AeExpression> listed(second.SetAutoSolve(AeExpression::Absolute));
    AeExpression copy(*listed);
    EXPECT_EQ(lists.Count(), before + 1);
    EXPECT_FALSE(copy.Impl()->mOnAutoSolveList);
    listed.reset();
    EXPECT_EQ(lists.Count(), before);

    AeExprNode* released = Int(1);
    released->mRefCount = 0;
    // A count of 0 means that no owner is left, so DeleteTree throws instead of counting below
    // zero.
    EXPECT_THROW(DeleteTree(released), MsConsoleException);
    EXPECT_EQ(messages.seen.back(),
              "Internal 0:0 [AeExpression::DeleteTree]: Reference count is 0, must be > 0");
}

TEST_F(SolverTest, ValuesOfFailedExpressions) {
    AcRunScope run(2, nullptr);
    AeExpression undefined;
    undefined.Impl()->SetRoot(new AeExprSymbol("nowhere", At(30, 3)), At(30, 3));
    undefined.BindSymbols(0);
    // Not reported: the end-of-module check reports the name itself.
    EXPECT_FALSE(undefined.Validate(AeExpression::Absolute, 1));
    EXPECT_EQ(undefined.Value().ToInt64(), 0);
    EXPECT_TRUE(messages.seen.empty());
    // An unsolved value without a reported error is an internal error.
    AeExpression unsolved = Tree(Op(AeOpSfe, Int(1), Int(0)));
    // Nothing is reported here, so Value meets an operator as root with no error to account for
    // it. The 3:5 in the message is Op's default range.
    unsolved.Solve(0, 0);
    EXPECT_THROW(unsolved.Value(), MsConsoleException);
    EXPECT_EQ(messages.seen.back(), "Internal 3:5 [AeExpression::Value]: Bad type AeExprOperator");
}

} // namespace
