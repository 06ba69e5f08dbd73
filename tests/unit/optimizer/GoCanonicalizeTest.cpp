// Canonicalization: jumps on true with one comparison, logical conditions
// split into jumps, the tidying of statements that do nothing, expressions
// taken apart into statements, and the constant rules.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoMain.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace cvmtest;

namespace {

// Builds small function bodies from expression trees, canonicalizes them and compares a compact
// printed form with the expected text. Most tests add statements, jumps and labels and then call
// Canonical, which finishes the body, runs the pass, checks each resulting statement against the
// rules of the canonical form and prints the list. The last two tests instead call single entry
// points of the pass on trees that belong to no statement. Tables of cases rebuild the fixture for
// each row, so their trees are built by callbacks after the variables exist. Temporaries are
// numbered by a map that lives until the next SetUp.
class GoCanonicalizeTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Set before any tree is built, as the type of shift counts.
        PaGlobalType() = S16()->AsInteger();
        // The keys are variables of the previous function. Clearing them makes numbering start
        // again at t0 for every row of a table.
        temporaries_.clear();
    }

    GoVar* Var(const char* name, PaType* type = nullptr) {
        return Variable(type ? type : S16(), true, name);
    }
    // Builds the comparison exactly as asked, including kGt and kLe, which the canonical form no
    // longer contains.
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewCompare(kind, 0, a, b);
    }
    static GoExprCvm* Logical(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }

    // The node takes its operand's type, so the logical not of a 16-bit value is itself 16 bits
    // wide.
    static GoExprCvm* Not(GoExprCvm* a) {
        return new GoExprConcreteCvm(GoCvm::kLogNot, a->Type(), a, nullptr, 0, nullptr, nullptr);
    }
    // The argument list is a chain that starts with an end node. A call without arguments
    // therefore prints as 3(&f,2(-)), and one with the argument i as 3(&f,46(2(-),i)).
    GoExprCvm* Call(PaType* type = nullptr, GoExprCvm* argument = nullptr) {
        GoExprCvm* arguments = GoCvm::NewArgListEnd();
        if (argument)
            arguments = GoCvm::NewArg(arguments, argument);
        return GoCvm::NewFCallPlain(nullptr, type ? type : S16(),
                                    GoCvm::NewFuncAddr(&functionSymbol_, nullptr), arguments);
    }
    // The step carries the sign as well as the kind does: callers pass 1 for increments and -1 for
    // decrements, and it shows up as the constant added, as in 14(i,-1).
    static GoExprCvm* IncDec(int32_t kind, GoVar* variable, int32_t step) {
        return GoCvm::NewIncDec(kind, variable->Type(), Address(variable), step, nullptr);
    }
    // A compound assignment (kinds 19 to 33) to the variable.
    static GoExprCvm* Assign(int32_t kind, GoVar* variable, GoExprCvm* value) {
        return GoCvm::NewIndirect(kind, variable->Type(), Address(variable), value, nullptr, 0);
    }
    // The two results hang below one kAlternatives node, since the conditional itself has just two
    // operands, the condition and that pair.
    static GoExprCvm* QMark(GoExprCvm* condition, GoExprCvm* x, GoExprCvm* y) {
        return GoCvm::NewQMark(nullptr, condition, GoCvm::NewBinary(GoCvm::kAlternatives, x, y));
    }
    static GoExprCvm* Op(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }

    // An expression in prefix form: kinds with their operands, variables by
    // name, constants by value; "!" marks a negated comparison.
    // Compiler temporaries are t0, t1, ... in the order they are printed.
    std::string Name(const GoVarAddrCvm* address) {
        GoVar* variable = address->Variable();
        if (variable->Symbol())
            return SymbolOf(variable)->Name();
        // The size is read before the insertion, so the first temporary gets 0. For a temporary
        // seen before, emplace inserts nothing and returns the existing entry, which keeps its
        // number stable across statements.
        auto found = temporaries_.emplace(variable, static_cast<int>(temporaries_.size()));
        return "t" + std::to_string(found.first->second);
    }
    std::string Text(const GoExprCvm* node) {
        // Reached for nodes without a first operand; it is what prints the dash in the argument
        // list end, 2(-).
        if (!node)
            return "-";
        if (const GoConstCvm* c = node->AsConst())
            return std::to_string(c->Value64());
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return Name(node->Op1()->AsVarAddr());
        if (const GoVarAddrCvm* address = node->AsVarAddr())
            return "&" + Name(address);
        // The function's name is not printed, so calls of different functions would look alike in
        // the expected text.
        if (node->AsFuncAddr())
            return "&f";
        std::string text = std::to_string(node->Kind());
        // The kind is already the inverted comparison and the mark merely records that an
        // inversion took place. 40!(a,b) thus jumps when a != b, and 39!(a,0) when a equals 0.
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
        // The text is assigned inside the callback because Errors returns the messages raised
        // while it runs; a body that canonicalizes without complaint gives an empty string.
        EXPECT_EQ(Errors([&] { text = CanonicalText(); }), "");
        return text;
    }
    // What breaks the canonical form in one statement, or "".
    static std::string FormFault(GoRootCvm* root) {
        // Kinds that must not survive canonicalization anywhere in a tree. Among them are 35 and
        // 38, the comparisons that are rewritten by swapping operands, and the compound
        // assignments, whose work is done by plain stores.
        static const std::set<int32_t> gone = {19, 20, 21, 22, 23, 26, 27, 31, 32, 33, 35, 38, 43,
                                               44, 51, 52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 63,
                                               64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 76, 77, 78,
                                               79, 80, 84, 85, 90};
        // Statements without an expression, such as labels and gotos, have nothing to check and
        // count as well formed.
        GoRootExprCvm* statement = root->AsRootExpr();
        GoExprCvm* top = statement ? statement->Expression() : nullptr;
        if (!top)
            return "";
        // What may stand at the top: the store, call or volatile read, and a
        // call or volatile read as the value stored.
        GoExprCvm* value = top->Kind() == GoCvm::kStore ? top->Op2() : nullptr;
        // Post-order visits operands before their parent and ends after the top node, so the first
        // fault reported is the one met earliest in that order.
        for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
            int32_t kind = node->Kind();
            std::string at = " in statement of kind " + std::to_string(root->Kind());
            if (gone.count(kind))
                return "kind " + std::to_string(kind) + at;
            // Relies on the comparison kinds being numbered without a gap from kGt to kNe. A
            // comparison is accepted solely as the whole condition of a jump on true.
            if (kind >= GoCvm::kGt && kind <= GoCvm::kNe &&
                !(node == top && root->Kind() == GoCvm::kJumpIfTrue))
                return "comparison outside a jump" + at;
            if (kind == GoCvm::kStore && !(node == top && root->Kind() == GoCvm::kExprStatement))
                return "store below the top" + at;
            bool call = kind == GoCvm::kFCall || kind == GoCvm::kVCall || kind == GoCvm::kThunkCall;
            // A load with pointee information is taken to be a volatile one.
            bool volatileRead = kind == GoCvm::kLoad && node->OperandPointeeInfo();
            // In 50(&t0,3(&f,2(-))) the call is the stored value and passes. In
            // 50(&a,14(3(&f,2(-)),1)) it would be neither the top nor the stored value and is
            // reported. When the top is no store, value is null and the top alone is allowed.
            if ((call || volatileRead) && node != top && node != value)
                return "call or volatile read inside an expression" + at;
        }
        return "";
    }

    std::string CanonicalText() {
        // The exit closes the body, so no statement may be added after this point, and the
        // function can be canonicalized once per SetUp.
        Exit();
        Input();
        GoCanonicalize::Function(entry_);
        const GoCvmList& list = function_->Statements();
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
            EXPECT_EQ(FormFault(it.current), "");
        // Taken after the pass has run, since it adds and removes statements. The entry has
        // position 0, so the first printed line is position 1.
        std::map<const GoRootCvm*, int> positions = Positions();
        std::string text;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            GoRootCvm* root = it.current;
            // Entry and exit are left out of the text but still have positions.
            if (root->Kind() == GoCvm::kEnter || root->Kind() == GoCvm::kExit)
                continue;
            text += std::to_string(root->Kind());
            if (const GoRootExprCvm* expr = root->AsRootExpr(); expr && expr->Expression())
                text += " " + Text(expr->Expression());
            // The lookup with at throws if a jump leads to a label that is no longer in the list,
            // so a dangling target fails the test.
            if (const GoJumpCvm* jump = root->AsJump())
                text += " ->" + std::to_string(positions.at(jump->Target()));
            if (GoSwitchCvm* sw = root->AsSwitch()) {
                // Cases are printed in table order, which makes their sorting part of the expected
                // text; their target labels are not printed.
                for (GoCaseLabel* c = sw->Table().FirstCase(); c; c = sw->Table().NextCase(c))
                    text += " " + std::to_string(c->Value().ToWord(0));
            }
            text += "\n";
        }
        return text;
    }

    std::map<const GoVar*, int> temporaries_;
};

TEST_F(GoCanonicalizeTest, ConditionsBecomeOneComparisonInAJumpOnTrue) {
    GoVar* a = nullptr;
    GoVar* b = nullptr;
    struct Case {
        int32_t jump;
        // A callback rather than a finished tree, because a and b change with every row. They are
        // captured by reference and read when the row is built.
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
        // A negated logical not of a value leaves the value, which is
        // compared with zero, never taken apart.
        {GoCvm::kJumpIfFalse, [&] { return Cmp(GoCvm::kNe, Not(Load(a)), Const(0, S16())); },
         "8 40(a,0) ->3\n"},
        {GoCvm::kJumpIfTrue, [&] { return Cmp(GoCvm::kEq, Not(Load(a)), Const(0, S16())); },
         "8 40(a,0) ->3\n"},
    };
    for (const Case& c : cases) {
        // Gives each row an empty function; the framework's own SetUp before and TearDown after
        // the test complete the pairs.
        TearDown();
        SetUp();
        a = Var("a");
        b = Var("b");
        GoLabelCvm* target = GoCvm::NewLabel();
        Jump(c.jump, c.condition(), target);
        // Stands between the jump and its target, which puts the jump at 1, this store at 2 and
        // the label at 3, hence the ->3 in every row.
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
    // The target ends up at position 10. The labels at 3 and 8 are new: when a is false, the
    // conjunction jumps there to skip the test of b. A disjunction needs no such label, as either
    // operand being true leads to the target.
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
    // Only the always taken jump and its target remain, at positions 1 and 2. The goto is kept
    // even though its label now follows directly.
    AddLabel(target);
    EXPECT_EQ(Canonical(), "6 ->2\n0\n");

    // A volatile read stays.
    GoRootCvm* read = GoCvm::NewExprStatement(Load(v));
    // Placed directly behind the entry, so that the entry's successor shows whether Tidy left the
    // statement in the list. Tidy is called by itself here because the function has already been
    // canonicalized.
    read->InsertBefore(entry_->Next());
    GoCanonicalizeState::Tidy(read);
    EXPECT_EQ(entry_->Next(), read);
}

TEST_F(GoCanonicalizeTest, AJumpOnAConstantNegationFolds) {
    GoVar* a = Var("a");
    GoLabelCvm* target = GoCvm::NewLabel();
    // !(a && 0) on false: a && 0 on true, then a jump on the constant.
    Jump(GoCvm::kJumpIfFalse, Not(Logical(GoCvm::kLogAnd, Load(a), Const(0, S16()))), target);
    // Comes out at position 3, behind the label that the jump on a false a leads to. That jump is
    // also kept although it reaches the next statement.
    Statement(Store(a, Const(1, S16())));
    AddLabel(target);
    // The jump on 0 goes, and with it the last jump to the target label.
    EXPECT_EQ(Canonical(), "8 39!(a,0) ->2\n0\n48 50(&a,1)\n");
}

TEST_F(GoCanonicalizeTest, AVolatileReadInAnExpressionIsAStatementOfItsOwn) {
    GoVar* a = Var("a");
    GoVar* v = Var("v", Volatile(S16()));
    // The read goes to t0 first, and the addition works on t0. The volatile variable is named once
    // in the result, so it is read exactly once.
    Statement(Store(a, GoCvm::NewAdd(Load(v), Const(1, S16()))));
    EXPECT_EQ(Canonical(), "48 50(&t0,v)\n48 50(&a,14(t0,1))\n");
}

TEST_F(GoCanonicalizeTest, EffectsInsideExpressionsBecomeStatements) {
    GoVar* a = nullptr;
    GoVar* b = nullptr;
    GoVar* c = nullptr;
    GoVar* i = nullptr;
    GoVar* g = nullptr;
    GoVar* uc = nullptr;
    GoVar* p = nullptr;
    GoVar* v = nullptr;
    GoVar* flag = nullptr;
    struct Case {
        const char* what;
        // Runs after the row's variables have been created, which it reaches through references to
        // the locals above.
        std::function<void()> build;
        const char* expected;
    };
    const Case cases[] = {
        {"y = (x = f()): the outer store reads the temporary, not x",
         [&] { Statement(Store(a, Store(b, Call()))); },
         "48 50(&t0,3(&f,2(-)))\n48 50(&b,t0)\n48 50(&a,t0)\n"},
        {"a = ++i", [&] { Statement(Store(a, IncDec(GoCvm::kPreInc, i, 1))); },
         "48 50(&t0,14(i,1))\n48 50(&i,t0)\n48 50(&a,t0)\n"},
        {"i-- alone", [&] { Statement(IncDec(GoCvm::kPostDec, i, -1)); }, "48 50(&i,14(i,-1))\n"},
        {"a = i++: the increment sinks below its one use",
         [&] { Statement(Store(a, IncDec(GoCvm::kPostInc, i, 1))); },
         "48 50(&a,i)\n48 50(&i,14(i,1))\n"},
        {"*(&c + i++) = 0 keeps no temporary",
         [&] {
             // The old value of i is needed just once, in the address, so i is used there directly
             // and the increment follows the store instead of saving i in a temporary first.
             GoExprCvm* address = GoCvm::NewPointerAdd(Address(c), IncDec(GoCvm::kPostInc, i, 1));
             Statement(GoCvm::NewStore(S16(), address, Const(0, S16()), nullptr, 0));
         },
         "48 50(57(&c,i),0)\n48 50(&i,14(i,1))\n"},
        {"a = f(g++) with g global: the call may read g, the increment stays",
         [&] { Statement(Store(a, Call(S16(), IncDec(GoCvm::kPostInc, g, 1)))); },
         "48 50(&t0,g)\n48 50(&g,14(t0,1))\n48 50(&a,3(&f,46(2(-),t0)))\n"},
        {"a = f(i++) with i local: the call reads i itself",
         [&] { Statement(Store(a, Call(S16(), IncDec(GoCvm::kPostInc, i, 1)))); },
         "48 50(&a,3(&f,46(2(-),i)))\n48 50(&i,14(i,1))\n"},
        {"a = f() + 1: the call's value goes through a temporary",
         [&] { Statement(Store(a, GoCvm::NewAdd(Call(), Const(1, S16())))); },
         "48 50(&t0,3(&f,2(-)))\n48 50(&a,14(t0,1))\n"},
        {"a = (b += c)", [&] { Statement(Store(a, Assign(GoCvm::kAddAssign, b, Load(c)))); },
         "48 50(&t0,14(b,c))\n48 50(&b,t0)\n48 50(&a,t0)\n"},
        {"b -= 5", [&] { Statement(Assign(GoCvm::kSubAssign, b, Const(5, S16()))); },
         "48 50(&b,14(b,-5))\n"},
        {"uc += i is done in int", [&] { Statement(Assign(GoCvm::kAddAssign, uc, Load(i))); },
         "48 50(&uc,34(14(34(uc),i)))\n"},
        {"p -= 2 on a pointer",
         [&] { Statement(Assign(GoCvm::kPtrSubAssign, p, Const(2, S16()))); },
         "48 50(&p,57(p,-2))\n"},
        {"a = (f(), b)", [&] { Statement(Store(a, Op(GoCvm::kComma, Call(), Load(b)))); },
         "48 3(&f,2(-))\n48 50(&a,b)\n"},
        {"a = (b < c): jumps store 1 and 0",
         [&] { Statement(Store(a, Cmp(GoCvm::kLt, Load(b), Load(c)))); },
         "8 37!(b,c) ->4\n48 50(&t0,1)\n6 ->6\n0\n48 50(&t0,0)\n0\n48 50(&a,34(t0))\n"},
        {"a = (b && c)",
         [&] { Statement(Store(a, Logical(GoCvm::kLogAnd, Load(b), Load(c)))); },
         "8 39!(b,0) ->5\n8 39!(c,0) ->5\n48 50(&t0,1)\n6 ->7\n0\n48 50(&t0,0)\n0\n"
         "48 50(&a,34(t0))\n"},
        {"a = b ? 3 : c stores straight into a",
         [&] { Statement(Store(a, QMark(Load(b), Const(3, S16()), Load(c)))); },
         "8 39!(b,0) ->4\n48 50(&a,3)\n6 ->6\n0\n48 50(&a,c)\n0\n"},
        {"b ? f() : g() of void type leaves no temporary",
         [&] { Statement(QMark(Load(b), Call(Void()), Call(Void()))); },
         "8 39!(b,0) ->4\n48 3(&f,2(-))\n6 ->6\n0\n48 3(&f,2(-))\n0\n"},
        {"a = ({ b = 1; f(); c; })",
         [&] {
             // The statements form a ring whose head is the first one. Inserting the call before
             // the head puts it at the end, so it runs after b = 1, as the expected order shows.
             GoRootCvm* first = GoCvm::NewExprStatement(Store(b, Const(1, S16())));
             GoCvm::NewExprStatement(Call())->InsertBefore(first);
             Statement(Store(a, GoCvm::NewStmtExpr(S16(), first, Load(c))));
         },
         "48 50(&b,1)\n48 3(&f,2(-))\n48 50(&a,c)\n"},
        {"a = ({ 5; c; }): the head of the statements goes",
         [&] {
             // The constant has no effect and is removed, yet it is the very node by which the
             // statement expression holds its ring. The case checks that the value c still arrives
             // when that head disappears.
             GoRootCvm* first = GoCvm::NewExprStatement(Const(5, S16()));
             Statement(Store(a, GoCvm::NewStmtExpr(S16(), first, Load(c))));
         },
         "48 50(&a,c)\n"},
        {"a = v++ of a volatile v reads v once",
         [&] { Statement(Store(a, IncDec(GoCvm::kPostInc, v, 1))); },
         "48 50(&t0,v)\n48 50(&v,14(t0,1))\n48 50(&a,t0)\n"},
        {"v += b of a volatile v reads v once",
         [&] { Statement(Assign(GoCvm::kAddAssign, v, Load(b))); },
         "48 50(&t0,v)\n48 50(&v,14(t0,b))\n"},
        {"a = !((int)flag != 0) of a bool flag is its complement",
         [&] {
             // This comparison with zero needs no jumps, unlike a = (b < c) above: on a bool the
             // negated test is computed as a value, kind 13, and then converted to the type of a.
             GoExprCvm* test = Cmp(GoCvm::kNe, GoCvm::NewCast(Load(flag), S16(), 0), Const(0, S16()));
             Statement(Store(a, Not(test)));
         },
         "48 50(&a,34(13(flag)))\n"},
        {"a = p - 3 and a member address",
         [&] {
             // Subtracting 3 from the pointer becomes kind 57, pointer addition, with -3, so later
             // code has one form of constant offset to deal with.
             Statement(GoCvm::NewStore(p->Type(), Address(p),
                                       Op(GoCvm::kPtrSub, Load(p), Const(3, S16())), nullptr, 0));
             // The member address is given the object itself, Load(c), and not a pointer to it. In
             // the result the load is gone and its address is used: &c plus the offset 1.
             GoExprCvm* member = GoCvm::NewBinaryTyped(GoCvm::kMemberAddr, PointerTo(S16()),
                                                        Load(c), Const(1, S16()));
             Statement(Store(a, GoCvm::NewLoad(S16(), member, nullptr, 0)));
         },
         "48 50(&p,57(p,-3))\n48 50(&a,49(57(&c,1)))\n"},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        a = Var("a");
        b = Var("b");
        c = Var("c");
        i = Var("i");
        // The second argument differs from the other variables: g is not local. A called function
        // may therefore read it, and g++ in an argument has to be stored before the call.
        g = Variable(S16(), false, "g");
        uc = Var("uc", U8());
        p = Var("p", PointerTo(S16()));
        v = Var("v", Volatile(S16()));
        flag = Var("flag", Bool());
        // The trees must be built after all variables of the row exist, as the callbacks
        // dereference them at once.
        k.build();
        EXPECT_EQ(Canonical(), k.expected) << k.what;
    }
}

TEST_F(GoCanonicalizeTest, ShiftCountsOutsideTheWidth) {
    struct Case {
        int32_t kind;
        bool isUnsigned;
        int64_t count;
        const char* expected;
    };
    // All operands are 16 bits wide. A signed right shift by 40 is limited to 15, which leaves
    // nothing but copies of the sign bit, while unsigned right shifts and left shifts by 16 or
    // more give 0. A negative count gives 0 even for a signed right shift. The last two rows are
    // the edges inside the range: 15 stays as it is and 0 leaves x alone.
    const Case cases[] = {
        {GoCvm::kShr, true, 40, "0"},         {GoCvm::kShr, false, 40, "24(x,15)"},
        {GoCvm::kShl, false, 16, "0"},        {GoCvm::kShr, false, -1, "0"},
        {GoCvm::kShr, true, 15, "24(x,15)"}, {GoCvm::kShl, true, 0, "x"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PaType* type = c.isUnsigned ? U16() : S16();
        GoVar* a = Var("a", type);
        GoVar* x = Var("x", type);
        // The count is always a signed 16-bit constant, so -1 reaches the rule as a negative
        // number also when x is unsigned.
        Statement(Store(a, Op(c.kind, Load(x), Const(c.count, S16()))));
        EXPECT_EQ(Canonical(), "48 50(&a," + std::string(c.expected) + ")\n")
            << c.kind << " " << c.count;
    }
}

TEST_F(GoCanonicalizeTest, ASignedSwitchValueIsSwitchedOnAsUnsigned) {
    GoVar* s = Var("s", S8());
    GoLabelCvm* minusOne = GoCvm::NewLabel();
    GoLabelCvm* five = GoCvm::NewLabel();
    GoLabelCvm* other = GoCvm::NewLabel();
    // The first argument is the label for values that match no case.
    GoSwitchCvm* sw = GoCvm::NewSwitch(other, Load(s));
    // As signed values, 5 and -1 are in descending order. Read as unsigned 8-bit values, -1 is 255
    // and must move in front of 5, so converting the values without sorting them again would break
    // the order of the table.
    sw->AddCase(SsValue::FromInt(S8()->SsType(), 5), five);
    sw->AddCase(SsValue::FromInt(S8()->SsType(), -1), minusOne);
    Add(sw);
    AddLabel(minusOne);
    AddLabel(five);
    AddLabel(other);
    // -1 becomes 255, and the cases stay in descending order.
    EXPECT_EQ(Canonical(), "9 34(s) 255 5\n0\n0\n0\n");
    // The printed text shows numbers but no types. The switch value, the table and the case
    // constants each carry a type, and all three have to change to unsigned together.
    EXPECT_TRUE(sw->Expression()->Type()->IsIdentical(U8()));
    EXPECT_TRUE(sw->Table().ValueType()->IsIdentical(U8()));
    EXPECT_TRUE(sw->Table().FirstCase()->Value().Type() == U8()->SsType());
}

TEST_F(GoCanonicalizeTest, AnUnsignedSwitchValueKeepsItsType) {
    GoVar* u = Var("u", U16());
    // One label serves as both the target of the case and the default, so a single label line is
    // expected. The value prints as plain u, without the conversion 34 that a signed value gets.
    GoLabelCvm* five = GoCvm::NewLabel();
    GoSwitchCvm* sw = GoCvm::NewSwitch(five, Load(u));
    sw->AddCase(SsValue::FromInt(U16()->SsType(), 5), five);
    Add(sw);
    AddLabel(five);
    EXPECT_EQ(Canonical(), "9 u 5\n0\n");
}

TEST_F(GoCanonicalizeTest, ConstantRules) {
    GoVar* x = nullptr;
    GoVar* u = nullptr;
    GoVar* s = nullptr;
    GoVar* c = nullptr;
    GoVar* p = nullptr;
    struct Case {
        std::function<GoExprCvm*()> node;
        const char* expected;
    };
    // Each call builds a new tree, because every row hands its tree over and the result is deleted
    // afterwards.
    auto X = [&] { return Load(x); };
    auto U = [&] { return Load(u); };
    auto K = [](int64_t value, PaType* type) { return Const(value, type); };
    // Limits turn orderings into equalities or constants: u < 65535 is u != 65535, u < 1 is u ==
    // 0, and u < 0 is 0. A constant on the left moves to the right, so 5 < x becomes x >= 6. A
    // converted signed 8-bit value is at most 127, so comparing it with 200 gives 1. Signed x / 8
    // stays a division, since a shift rounds the other way: -1 / 8 is 0 but -1 >> 3 is -1.
    const Case cases[] = {
        {[&] { return Op(GoCvm::kSub, K(0, S16()), X()); }, "12(x)"},
        {[&] { return Op(GoCvm::kSub, X(), K(5, S16())); }, "14(x,-5)"},
        {[&] { return Op(GoCvm::kAdd, K(3, S16()), X()); }, "14(x,3)"},
        {[&] { return Op(GoCvm::kAdd, X(), K(0, S16())); }, "x"},
        {[&] { return Op(GoCvm::kOr, X(), K(0, S16())); }, "x"},
        {[&] { return Op(GoCvm::kXor, X(), K(0, S16())); }, "x"},
        {[&] { return Op(GoCvm::kShl, X(), K(0, S16())); }, "x"},
        {[&] { return Op(GoCvm::kShr, X(), K(0, S16())); }, "x"},
        {[&] { return Op(GoCvm::kAnd, X(), K(0, S16())); }, "0"},
        {[&] { return Op(GoCvm::kAnd, X(), K(-1, S16())); }, "x"},
        {[&] { return Op(GoCvm::kMul, K(3, S16()), K(4, S16())); }, "12"},
        // Comparisons of a 16-bit unsigned value with its limits.
        {[&] { return Cmp(GoCvm::kLt, U(), K(0, U16())); }, "0"},
        {[&] { return Cmp(GoCvm::kLt, U(), K(65535, U16())); }, "40(u,65535)"},
        {[&] { return Cmp(GoCvm::kGe, U(), K(65535, U16())); }, "39(u,65535)"},
        {[&] { return Cmp(GoCvm::kLt, U(), K(1, U16())); }, "39(u,0)"},
        {[&] { return Cmp(GoCvm::kGe, U(), K(1, U16())); }, "40(u,0)"},
        {[&] { return Cmp(GoCvm::kGe, U(), K(0, U16())); }, "1"},
        {[&] { return Cmp(GoCvm::kLt, K(65535, U16()), U()); }, "0"},
        {[&] { return Cmp(GoCvm::kGe, K(65535, U16()), U()); }, "1"},
        {[&] { return Cmp(GoCvm::kLt, K(5, S16()), X()); }, "37(x,6)"},
        {[&] { return Cmp(GoCvm::kGe, K(5, S16()), X()); }, "36(x,6)"},
        {[&] { return Cmp(GoCvm::kEq, K(5, S16()), X()); }, "39(x,5)"},
        // A widening conversion of the same signedness keeps the narrow limits.
        {[&] { return Cmp(GoCvm::kLt, GoCvm::NewCast(Load(s), S16(), 0), K(200, S16())); }, "1"},
        {[&] { return Cmp(GoCvm::kLt, GoCvm::NewCast(Load(c), S16(), 0), K(256, S16())); },
         "36(34(c),256)"},
        // Division by a power of two.
        {[&] { return Op(GoCvm::kDiv, U(), K(8, U16())); }, "24(u,3)"},
        {[&] { return Op(GoCvm::kDiv, U(), K(1, U16())); }, "17(u,1)"},
        {[&] { return Op(GoCvm::kDiv, X(), K(8, S16())); }, "17(x,8)"},
        // A zero offset goes outside addresses; two constant operands stay.
        {[&] { return GoCvm::NewPointerAdd(Load(p), K(0, S16())); }, "p"},
        {[&] { return GoCvm::NewPointerAdd(K(2, p->Type()), K(4, S16())); }, "57(2,4)"},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        x = Var("x");
        u = Var("u", U16());
        s = Var("s", S8());
        c = Var("c", U8());
        p = Var("p", PointerTo(S16()));
        // The body stays empty; the function is merely closed and prepared so that the
        // canonicalizer can be constructed on it.
        Exit();
        Input();
        GoExprCvm* result = nullptr;
        // The rule may return the node it was given, one of its operands or a new constant, so
        // from here on the returned tree is the one to use.
        EXPECT_EQ(Errors([&] { result = GoCanonicalize(*function_).CheckConstant(k.node()); }), "");
        EXPECT_EQ(Text(result), k.expected);
        // The tree is part of no statement, so the test has to free it, and only after Text has
        // read it.
        GoDeleteTrees(nullptr, result);
    }
}

TEST_F(GoCanonicalizeTest, StandAloneEntries) {
    GoVar* a = Var("a");
    GoVar* u = Var("u", U16());
    GoVar* p = Var("p", PointerTo(S16()));
    Exit();
    Input();
    GoCanonicalize canonicalize(*function_);
    // Prints before deleting and so consumes its argument; a tree passed in must not be used
    // again.
    auto text = [&](GoExprCvm* node) {
        std::string result = Text(node);
        GoDeleteTrees(nullptr, node);
        return result;
    };
    // A comparison in canonical form, then folded: a > 5 is a >= 6, and
    // u <= 65534 is u != 65535.
    EXPECT_EQ(text(canonicalize.Comparison(Cmp(GoCvm::kGt, Load(a), Const(5, S16())))),
              "37(a,6)");
    EXPECT_EQ(text(canonicalize.Comparison(Cmp(GoCvm::kLe, Load(u), Const(65534, U16())))),
              "40(u,65535)");
    // The address an expression builds keeps its zero offset.
    EXPECT_EQ(text(canonicalize.Expression(GoCvm::NewPointerAdd(Load(p), Const(0, S16())))),
              "57(p,0)");
    // Confirms that the three calls above raised nothing before errors are provoked on purpose
    // below.
    EXPECT_EQ(Errors(), "");

    // Held in a variable because the refused load still belongs to the test, which deletes it
    // after the call.
    GoExprCvm* node = Load(a);
    EXPECT_EQ(Errors([&] { canonicalize.Comparison(node); }),
              "[GoCanonicalize::Comparison]: Not a test");
    GoDeleteTrees(nullptr, node);
    // A call inside an addition would need a statement of its own, as in a = f() + 1 above.
    // Expression has just a tree to return and no statement list to put the call in, so it reports
    // an error.
    EXPECT_EQ(Errors([&] {
                  canonicalize.Expression(GoCvm::NewAdd(Load(a), Call()));
              }),
              "[GoCanonicalize::Expression]: Not canonical expression");
}

} // namespace
