// Canonicalization of statements and conditions: jumps on true with one
// comparison, logical conditions split into jumps, and the tidying of
// statements that do nothing.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoMain.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace cvmtest;

namespace {

class GoCanonicalizeTest : public FlowTest {
protected:
    GoVar* Var(const char* name, PaType* type = nullptr) {
        return Variable(type ? type : S16(), true, name);
    }
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewCompare(kind, 0, a, b);
    }
    static GoExprCvm* Logical(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }

    static GoExprCvm* Not(GoExprCvm* a) {
        return new GoExprConcreteCvm(GoCvm::kLogNot, a->Type(), a, nullptr, 0, nullptr, nullptr);
    }

    // An expression in prefix form: kinds with their operands, variables by
    // name, constants by value; "!" marks a negated comparison.
    std::string Name(const GoVarAddrCvm* address) {
        GoVar* variable = address->Variable();
        return variable->Symbol() ? SymbolOf(variable)->Name() : "t";
    }
    std::string Text(const GoExprCvm* node) {
        if (!node)
            return "-";
        if (const GoConstCvm* c = node->AsConst())
            return std::to_string(c->Value64());
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return Name(node->Op1()->AsVarAddr());
        if (const GoVarAddrCvm* address = node->AsVarAddr())
            return "&" + Name(address);
        std::string text = std::to_string(node->Kind());
        if (const GoCmpCvm* cmp = node->AsCmp(); cmp && cmp->IsNegated())
            text += "!";
        text += "(" + Text(node->Op1());
        if (node->Op2())
            text += "," + Text(node->Op2());
        return text + ")";
    }

    // Canonicalizes the body; the statements after the entry, one a line,
    // with jump targets as list positions.
    std::string Canonical() {
        std::string text;
        EXPECT_EQ(Errors([&] { text = CanonicalText(); }), "");
        return text;
    }
    std::string CanonicalText() {
        Exit();
        Input();
        GoCanonicalize::Function(entry_);
        const GoCvmList& list = function_->Statements();
        std::map<const GoRootCvm*, int> positions = Positions();
        std::string text;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            GoRootCvm* root = it.current;
            if (root->Kind() == GoCvm::kEnter || root->Kind() == GoCvm::kExit)
                continue;
            text += std::to_string(root->Kind());
            if (const GoRootExprCvm* expr = root->AsRootExpr(); expr && expr->Expression())
                text += " " + Text(expr->Expression());
            if (const GoJumpCvm* jump = root->AsJump())
                text += " ->" + std::to_string(positions.at(jump->Target()));
            text += "\n";
        }
        return text;
    }
};

TEST_F(GoCanonicalizeTest, ConditionsBecomeOneComparisonInAJumpOnTrue) {
    GoVar* a = nullptr;
    GoVar* b = nullptr;
    struct Case {
        int32_t jump;
        std::function<GoExprCvm*()> condition;
        const char* expected;
    };
    const Case cases[] = {
        // a > b jumps on b < a; not (a <= b) gives the same jump.
        {GoCvm::kJumpIfTrue, [&] { return Cmp(GoCvm::kGt, Load(a), Load(b)); }, "8 36(b,a) ->3\n"},
        {GoCvm::kJumpIfFalse, [&] { return Cmp(GoCvm::kLe, Load(a), Load(b)); },
         "8 36!(b,a) ->3\n"},
        // a value that is no comparison is compared with zero.
        {GoCvm::kJumpIfTrue, [&] { return Load(a); }, "8 40(a,0) ->3\n"},
        {GoCvm::kJumpIfFalse, [&] { return Load(a); }, "8 39!(a,0) ->3\n"},
        // (a < b) == 0 and (a < b) != 1 are a >= b; (a < b) == 1 is a < b.
        {GoCvm::kJumpIfTrue,
         [&] { return Cmp(GoCvm::kEq, Cmp(GoCvm::kLt, Load(a), Load(b)), Const(0, S16())); },
         "8 37!(a,b) ->3\n"},
        {GoCvm::kJumpIfTrue,
         [&] { return Cmp(GoCvm::kNe, Const(1, S16()), Cmp(GoCvm::kLt, Load(a), Load(b))); },
         "8 37!(a,b) ->3\n"},
        {GoCvm::kJumpIfTrue,
         [&] { return Cmp(GoCvm::kEq, Cmp(GoCvm::kLt, Load(a), Load(b)), Const(1, S16())); },
         "8 36(a,b) ->3\n"},
        // !(a == b) is a != b.
        {GoCvm::kJumpIfTrue,
         [&] {
             return Not(Cmp(GoCvm::kEq, Load(a), Load(b)));
         },
         "8 40!(a,b) ->3\n"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        a = Var("a");
        b = Var("b");
        GoLabelCvm* target = GoCvm::NewLabel();
        Jump(c.jump, c.condition(), target);
        Statement(Store(a, Const(1, S16())));
        AddLabel(target);
        EXPECT_EQ(Canonical(), std::string(c.expected) + "48 50(&a,1)\n0\n") << c.expected;
    }
}

TEST_F(GoCanonicalizeTest, LogicalConditionsBecomeSeveralJumps) {
    GoVar* a = Var("a");
    GoVar* b = Var("b");
    GoLabelCvm* target = GoCvm::NewLabel();
    // if (a && b) goto T: past the second jump when a is false.
    Jump(GoCvm::kJumpIfTrue, Logical(GoCvm::kLogAnd, Load(a), Load(b)), target);
    // if (a || b) goto T: one jump each.
    Jump(GoCvm::kJumpIfTrue, Logical(GoCvm::kLogOr, Load(a), Load(b)), target);
    // if (!(a && b)) ... on false: the same as a jump on a && b.
    Jump(GoCvm::kJumpIfFalse, Not(Logical(GoCvm::kLogAnd, Load(a), Load(b))), target);
    Statement(Store(a, Const(1, S16())));
    AddLabel(target);
    EXPECT_EQ(Canonical(), "8 39!(a,0) ->3\n"
                           "8 40(b,0) ->10\n"
                           "0\n"
                           "8 40(a,0) ->10\n"
                           "8 40(b,0) ->10\n"
                           "8 39!(a,0) ->8\n"
                           "8 40(b,0) ->10\n"
                           "0\n"
                           "48 50(&a,1)\n"
                           "0\n");
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoCanonicalizeTest, StatementsWithoutEffectAreRemoved) {
    GoVar* a = Var("a");
    GoVar* v = Var("v", Volatile(S16()));
    GoLabelCvm* target = GoCvm::NewLabel();
    GoLabelCvm* unused = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, Const(0, S16()), target);  // never taken: gone
    Jump(GoCvm::kJumpIfFalse, Const(0, S16()), target); // always: a goto
    AddLabel(unused);                                   // no jump to it: gone
    Statement(Const(3, S16()));                         // gone
    Statement(Load(a));                                 // gone
    AddLabel(target);
    EXPECT_EQ(Canonical(), "6 ->2\n0\n");

    // A volatile read stays.
    GoRootCvm* read = GoCvm::NewExprStatement(Load(v));
    read->InsertBefore(entry_->Next());
    GoCanonicalizeState::Tidy(read);
    EXPECT_EQ(entry_->Next(), read);
}

TEST_F(GoCanonicalizeTest, AJumpOnAConstantNegationFolds) {
    GoVar* a = Var("a");
    GoLabelCvm* target = GoCvm::NewLabel();
    // !(a && 0) on false: a && 0 on true, then a jump on the constant.
    Jump(GoCvm::kJumpIfFalse, Not(Logical(GoCvm::kLogAnd, Load(a), Const(0, S16()))), target);
    Statement(Store(a, Const(1, S16())));
    AddLabel(target);
    // The jump on 0 goes, and with it the last jump to the target label.
    EXPECT_EQ(Canonical(), "8 39!(a,0) ->2\n0\n48 50(&a,1)\n");
}

TEST_F(GoCanonicalizeTest, UnbuiltExpressionFormsAreReported) {
    GoVar* a = Var("a");
    GoVar* v = Var("v", Volatile(S16()));
    Statement(Store(a, GoCvm::NewAdd(Load(v), Const(1, S16()))));
    EXPECT_EQ(Errors([&] { CanonicalText(); }),
              "[GoCanonicalizeImpl::Expr]: expression form not lowered yet");
}

} // namespace
