// Node factories (types, access fields and defaults of the nodes they make),
// the total order of nodes and trees, and the cost count of a tree.

#include "optimizer/CvmTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace cvmtest;

namespace {

// Adds nothing to CvmTest but its own group name. In these tests only the root of a tree is held
// in a unique_ptr; the operands are handed to the factory and are not freed here.
class GoFactoryTest : public CvmTest {};

TEST_F(GoFactoryTest, OperatorTypesComeFromTheOperands) {
    std::unique_ptr<GoExprCvm> comma(
        GoCvm::NewBinary(GoCvm::kComma, Const(1, S8()), Const(2, S32())));
    // The same S8 and S32 operands as the comma above, yet the sum is S8: it takes the first
    // operand's type and the factory does not widen to the larger one.
    std::unique_ptr<GoExprCvm> add(GoCvm::NewBinary(GoCvm::kAdd, Const(1, S8()), Const(2, S32())));
    EXPECT_EQ(comma->Type(), S32()) << "a comma is typed like its second operand";
    EXPECT_EQ(add->Type(), S8());
    // The second argument is the negated mark read back by IsNegated. The comparison is typed like
    // its U8 operands, not as a boolean, which matters to code that looks for boolean-typed nodes.
    std::unique_ptr<GoCmpCvm> negated(
        GoCvm::NewCompare(GoCvm::kLt, 1, Const(1, U8()), Const(2, U8())));
    EXPECT_EQ(negated->Type(), U8());
    EXPECT_TRUE(negated->IsNegated());
    // The typed variant takes the result type as given, S16 over U8 operands, and has no mark
    // argument, so the node starts out not negated.
    std::unique_ptr<GoCmpCvm> typed(
        GoCvm::NewCompareTyped(GoCvm::kLt, S16(), Const(1, U8()), Const(2, U8())));
    EXPECT_EQ(typed->Type(), S16());
    EXPECT_FALSE(typed->IsNegated());
    // The condition is S16 and both alternatives are U32, so the expected U32 can only come from
    // the alternatives.
    std::unique_ptr<GoExprCvm> choice(
        GoCvm::NewQMark(nullptr, Const(1, S16()),
                        GoCvm::NewBinary(GoCvm::kAlternatives, Const(1, U32()), Const(2, U32()))));
    EXPECT_EQ(choice->Type(), U32());
    // A list grows outward from its end marker: Op1 is the rest of the list and Op2 the value, and
    // the cell has the type of its value.
    std::unique_ptr<GoExprCvm> list(GoCvm::NewArg(GoCvm::NewArgListEnd(), Const(4, S32())));
    EXPECT_EQ(list->Type(), S32());
    EXPECT_EQ(list->Op1()->Type(), Void()) << "the end of a list is void";
    std::unique_ptr<GoExprCvm> cast(GoCvm::NewCast(Const(1, S8()), S32(), 1));
    EXPECT_TRUE(cast->HasMarkByte());
}

TEST_F(GoFactoryTest, AccessesFindTheirVariableInTheirAddress) {
    GoVar* x = Variable(S32());
    std::unique_ptr<GoIndExprCvm> atFour(
        GoCvm::NewLoad(S8(), GoCvm::NewPointerAdd(Address(x), Const(4, S16())), nullptr, 0));
    EXPECT_EQ(atFour->Variable(), x);
    EXPECT_TRUE(atFour->OffsetKnown());
    EXPECT_EQ(atFour->Offset(), 4);
    // The index is loaded at run time, so the variable is still found but the offset is not. Code
    // must ask OffsetKnown before it uses Offset.
    std::unique_ptr<GoIndExprCvm> somewhere(
        GoCvm::NewLoad(S8(), GoCvm::NewPointerAdd(Address(x), Load(Variable(S16()))), nullptr, 0));
    EXPECT_EQ(somewhere->Variable(), x);
    EXPECT_FALSE(somewhere->OffsetKnown());
    // The address here is loaded from an unrelated pointer, so x and offset 4 can only have been
    // copied from the model atFour.
    std::unique_ptr<GoIndExprCvm> like(
        GoCvm::NewStoreLike(S8(), Load(Variable(PointerTo(S8()))), Const(1, S8()), atFour.get()));
    EXPECT_EQ(like->Variable(), x);
    EXPECT_EQ(like->Offset(), 4);
    EXPECT_EQ(like->Kind(), GoCvm::kStore);
    std::unique_ptr<GoIncDecCvm> step(
        GoCvm::NewIncDec(GoCvm::kPostDec, S32(), Address(x), -1, nullptr));
    EXPECT_EQ(step->Step(), -1);
    EXPECT_EQ(step->Variable(), x);
}

TEST_F(GoFactoryTest, BitFieldAccessesByKind) {
    GoVar* x = Variable(U16());
    std::unique_ptr<GoIndExprCvm> model(Load(x));
    // No step is passed to Create; the increment of -1 read back below follows from kind 60 alone.
    std::unique_ptr<GoBitCvm> decrement(
        GoCvm::Create(60, U16(), 2, 3, Address(x), nullptr, model.get()));
    EXPECT_TRUE(decrement->AsBitIncDec(60));
    EXPECT_EQ(decrement->Increment(), -1);
    EXPECT_EQ(decrement->Variable(), x);
    // These kinds are bit accesses too, but AsBitIncDec must give null for them, or a plain access
    // would be taken for one that steps its field.
    for (int32_t kind : {43, 44, 63, 72, 74, 85}) {
        std::unique_ptr<GoBitCvm> node(
            GoCvm::Create(kind, U16(), 0, 2, Address(x), nullptr, model.get()));
        EXPECT_TRUE(node->AsBit(kind)) << kind;
        EXPECT_FALSE(node->AsBitIncDec()) << kind;
    }
}

TEST_F(GoFactoryTest, DependentLoadsAndTheirWeights) {
    GoVar* t = Variable(Volatile(S16()));
    std::unique_ptr<GoDependentLoadCvm> constant(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Const(1, S8())));
    EXPECT_EQ(constant->Type(), S16()) << "the pointed-to type without qualifiers";
    EXPECT_EQ(constant->Weight(), 9);
    EXPECT_EQ(constant->Variable(), t);
    // For this kind the type comes from the last operand, an S32 load, although t is S16. The
    // kDependentLoad node above did the reverse: it ignored its S8 constant and took the type from
    // the address.
    std::unique_ptr<GoDependentLoadCvm> value(GoCvm::NewDependentLoad(
        Maker(), GoCvm::kDependentLoadMoved, Address(t), Load(Variable(S32()))));
    EXPECT_EQ(value->Type(), S32());
    EXPECT_EQ(value->Weight(), 9) << "kind 86 for size";
    // The goal has to be set before the next node is made and weighed; the same kind weighed 9
    // under the goal the fixture started with and weighs 1 under this one.
    function_->Settings()->SetGoal(1);
    std::unique_ptr<GoDependentLoadCvm> fast(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoadMoved, Address(t), Const(1, S8())));
    EXPECT_EQ(fast->Weight(), 1) << "kind 86 for speed";
}

TEST_F(GoFactoryTest, VariableAddressesAndTemporaries) {
    TestVariable symbol(S16(), true, "a");
    std::unique_ptr<GoVarAddrCvm> address(
        GoCvm::NewVarAddrTyped(Maker(), &symbol, PointerTo(S16()), 1));
    // Making the address also enters the symbol in the variable table, so a later lookup by symbol
    // finds the same GoVar.
    EXPECT_EQ(address->Variable(), Vars().Find(&symbol, 0));
    EXPECT_EQ(address->Local(), 1);
    EXPECT_TRUE(address->AsVarAddrWithFlag(1));
    EXPECT_FALSE(address->AsVarAddrWithFlag(0));

    GoVar* cluster = Variable(S32(), false, "cluster");
    TestVariable member(S16(), false, "m");
    // The node stands for the member's address but is tied to the cluster variable, and the
    // cluster is what AddressInfo and AddressBase report for it further down.
    std::unique_ptr<GoVarAddrCvm> clustered(
        GoCvm::NewClusteredVarAddr(Maker(), &member, PointerTo(S16()), cluster, 2));
    EXPECT_EQ(clustered->Cluster(), cluster);
    EXPECT_EQ(clustered->Local(), 0);
    bool known = false;
    int32_t offset = 0;
    // The addition takes over its operand, so it gets a clone; passing clustered itself would give
    // that node two owners.
    std::unique_ptr<GoExprCvm> plusOne(
        GoCvm::NewPointerAdd(clustered->Clone(Maker()), Const(3, S16())));
    EXPECT_EQ(GoCvm::AddressInfo(plusOne.get(), &known, &offset), cluster);
    EXPECT_TRUE(known);
    EXPECT_EQ(offset, 1) << "3 past the member, which sits at 2 in its cluster";
    EXPECT_EQ(GoCvm::AddressBase(plusOne.get()), cluster);
    // A function symbol cannot be a cluster member: the factory returns null instead of a node, so
    // callers must check the result.
    EXPECT_EQ(GoCvm::NewClusteredVarAddr(Maker(), &functionSymbol_, PointerTo(S16()), cluster, 0),
              nullptr);

    std::unique_ptr<GoVarAddrCvm> temporary(Maker().NewTemporaryAddr(S16(), false));
    EXPECT_EQ(temporary->Symbol(), nullptr);
    EXPECT_EQ(temporary->Local(), 1);
    EXPECT_TRUE(temporary->Variable()->IsTemporary());
    PaType* stored = temporary->Variable()->Type();
    // The shift binds tighter than the mask, so this reads the second byte of the qualifiers.
    EXPECT_EQ(stored->IlType()->variant.typeref.qualifiers >> 8 & 0xFF, 11u)
        << "in the function's memory for temporaries";
    // The temporary was asked for as plain S16 but its stored type carries a memory in the
    // qualifiers. The address must point to that stored type, not to the S16 passed in.
    EXPECT_TRUE(temporary->Type()->ReferencedType()->IsIdentical(stored));
}

TEST_F(GoFactoryTest, PhisNameTheMergedVariable) {
    GoVar* x = Variable(Volatile(S16()));
    // The phi keeps a pointer to its block, so the block is declared first and outlives it.
    GoBasicBlock block(3);
    std::unique_ptr<GoPhiCvm> phi(GoCvm::NewPhi(x, &block));
    EXPECT_EQ(phi->Block(), &block);
    EXPECT_EQ(phi->IndirectVariable(), x);
    EXPECT_EQ(phi->Expression()->Kind(), GoCvm::kPhi);
    EXPECT_EQ(phi->Expression()->Type(), S16());
    // A phi counts as a store to its variable, so a search for definitions of x finds it.
    EXPECT_TRUE(GoIsStoreToVariable(phi.get(), x));
}

// Compare returns a signed number as strcmp does. Exchanging the two sides must turn the sign
// round, since std::set relies on a consistent order.
class GoCompareTest : public CvmTest {};

TEST_F(GoCompareTest, EqualTreesCompareEqual) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> a(GoCvm::NewAdd(Load(x), Const(1, S16())));
    std::unique_ptr<GoExprCvm> b(GoCvm::NewAdd(Load(x), Const(1, S16())));
    // The order looks at structure only: x + 1 and 1 + x are different trees although the sum is
    // the same.
    std::unique_ptr<GoExprCvm> swapped(GoCvm::NewAdd(Const(1, S16()), Load(x)));
    EXPECT_EQ(a->Compare(b.get()), 0);
    EXPECT_TRUE(a->Equals(b.get()));
    EXPECT_NE(a->Compare(swapped.get()), 0);
    // Which of the two sorts first is left open; only the change of sign is required.
    EXPECT_EQ(a->Compare(swapped.get()) < 0, swapped->Compare(a.get()) > 0);
    // The set holds plain pointers and compares the trees behind them, so a and b fall together
    // and three entries leave two.
    std::set<GoCvm*, GoCvmLess> distinct{a.get(), b.get(), swapped.get()};
    EXPECT_EQ(distinct.size(), 2u);
}

TEST_F(GoCompareTest, NegatedComparisonsKeepTheirHistory) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> greater(GoCvm::NewCompare(GoCvm::kGt, 0, Load(x), Const(1, S16())));
    std::unique_ptr<GoExprCvm> flipped(GoCvm::NewCompare(GoCvm::kLe, 0, Load(x), Const(1, S16())));
    // Works in place: kLe becomes kGt and the node remembers that it was negated. Kind and
    // operands now match greater, so only that mark keeps the two apart.
    GoCvm::NegateComparisonKind(flipped.get());
    EXPECT_EQ(flipped->Kind(), GoCvm::kGt);
    EXPECT_NE(flipped->Compare(greater.get()), 0) << "only one of them was negated";
    std::unique_ptr<GoExprCvm> le(GoCvm::NewCompare(GoCvm::kLe, 0, Load(x), Const(1, S16())));
    GoCvm::NegateComparisonKind(le.get());
    GoCvm::NegateComparisonKind(le.get());
    EXPECT_EQ(le->Kind(), GoCvm::kLe);
    EXPECT_FALSE(le->AsCmp()->IsNegated());
    std::unique_ptr<GoExprCvm> fresh(GoCvm::NewCompare(GoCvm::kLe, 0, Load(x), Const(1, S16())));
    EXPECT_EQ(le->Compare(fresh.get()), 0) << "negated twice equals the comparison it started from";
}

TEST_F(GoCompareTest, UniqueNodesAndAccesses) {
    GoVar* x = Variable(S16());
    // Same variable and no block in either, yet they differ: a phi equals only itself, so two phis
    // must not be merged on the strength of Compare.
    std::unique_ptr<GoPhiCvm> a(GoCvm::NewPhi(x, nullptr));
    std::unique_ptr<GoPhiCvm> b(GoCvm::NewPhi(x, nullptr));
    EXPECT_NE(a->Compare(b.get()), 0);
    EXPECT_EQ(a->Compare(a.get()), 0);
    EXPECT_EQ(a->Compare(b.get()) < 0, b->Compare(a.get()) > 0);

    std::unique_ptr<GoIndExprCvm> known(Load(x));
    std::unique_ptr<GoIndExprCvm> unknown(
        GoCvm::NewLoad(S16(), GoCvm::NewPointerAdd(Address(x), Load(Variable(S16()))), nullptr, 0));
    EXPECT_LT(known->Compare(unknown.get()), 0) << "a known offset sorts first";
    EXPECT_GT(unknown->Compare(known.get()), 0);

    std::unique_ptr<GoExprCvm> inc(
        GoCvm::NewIncDec(GoCvm::kPostInc, S16(), Address(x), 1, nullptr));
    std::unique_ptr<GoExprCvm> dec(
        GoCvm::NewIncDec(GoCvm::kPostDec, S16(), Address(x), -1, nullptr));
    EXPECT_GT(inc->Compare(dec.get()), 0) << "step 1 after step -1, before the kinds are looked at";
    EXPECT_LT(dec->Compare(inc.get()), 0);

    std::unique_ptr<GoExprCvm> low(Const(1, S16()));
    std::unique_ptr<GoExprCvm> high(Const(2, S16()));
    // Value 1 as in low, but S32 instead of S16, so equal values of different types do not compare
    // equal.
    std::unique_ptr<GoExprCvm> wide(Const(1, S32()));
    EXPECT_LT(low->Compare(high.get()), 0);
    EXPECT_NE(low->Compare(wide.get()), 0) << "different types";
    EXPECT_EQ(low->Compare(wide.get()) < 0, wide->Compare(low.get()) > 0);
    // Between node classes the result is the exact difference of the kind numbers, so callers may
    // use the sign but must not expect just -1, 0 or 1.
    EXPECT_EQ(low->Compare(inc.get()), GoCvm::kConst - GoCvm::kPostInc) << "other classes: kinds";
}

TEST_F(GoCompareTest, JumpsAndLabelsCompareByBlock) {
    GoBasicBlock one(1), two(2);
    std::unique_ptr<GoLabelCvm> a(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> b(GoCvm::NewLabel());
    // Labels are ordered by the block they stand in, so the blocks must be set before anything is
    // compared. Jumps compare through their targets: toA leads to block 1 and toB to block 2.
    a->SetBlock(&one);
    b->SetBlock(&two);
    EXPECT_LT(a->Compare(b.get()), 0);
    std::unique_ptr<GoJumpCvm> toA(GoCvm::NewGoto(a.get()));
    std::unique_ptr<GoJumpCvm> toA2(GoCvm::NewGoto(a.get()));
    std::unique_ptr<GoJumpCvm> toB(GoCvm::NewGoto(b.get()));
    EXPECT_EQ(toA->Compare(toA2.get()), 0);
    EXPECT_LT(toA->Compare(toB.get()), 0);
    std::unique_ptr<GoSwitchCvm> s1(GoCvm::NewSwitch(a.get(), Const(1, S16())));
    std::unique_ptr<GoSwitchCvm> s2(GoCvm::NewSwitch(a.get(), Const(1, S16())));
    // Both switches have the same default label, value and case, so they are equal until s2 gets
    // its second case below.
    s1->AddCase(SsValue::FromInt(S16()->SsType(), 3), b.get());
    s2->AddCase(SsValue::FromInt(S16()->SsType(), 3), b.get());
    EXPECT_EQ(s1->Compare(s2.get()), 0);
    s2->AddCase(SsValue::FromInt(S16()->SsType(), 4), b.get());
    EXPECT_LT(s1->Compare(s2.get()), 0) << "fewer cases";
}

TEST_F(GoCompareTest, Complexity) {
    GoVar* x = Variable(PointerTo(S16()));
    std::unique_ptr<GoExprCvm> dependent(GoCvm::NewPointerAdd(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(x), nullptr),
        Const(0, S16())));
    EXPECT_EQ(dependent->Complexity(), 0)
        << "address 1, dependent load -1, constant 1, plus zero -1";
    // Address 1, load 1, constant 1 and the addition of zero -1 make 2.
    std::unique_ptr<GoExprCvm> plain(GoCvm::NewPointerAdd(Load(x), Const(0, S16())));
    EXPECT_EQ(plain->Complexity(), 2);
    std::unique_ptr<GoExprCvm> same(GoCvm::NewCast(Load(Variable(S16())), S16(), 0));
    std::unique_ptr<GoExprCvm> widen(GoCvm::NewCast(Load(Variable(S16())), S32(), 0));
    EXPECT_EQ(same->Complexity(), 2) << "address and load; the conversion is free";
    EXPECT_EQ(widen->Complexity(), 3);

    // Address, load, constant and addition make 4. An expression statement adds nothing to its
    // expression, while a return adds 1 and comes to 5.
    std::unique_ptr<GoRootExprConcreteCvm> statement(
        GoCvm::NewExprStatement(GoCvm::NewAdd(Load(Variable(S16())), Const(1, S16()))));
    std::unique_ptr<GoRootExprConcreteCvm> ret(
        GoCvm::NewReturnValue(GoCvm::NewAdd(Load(Variable(S16())), Const(1, S16()))));
    EXPECT_EQ(statement->Complexity(), statement->ExpressionComplexity());
    EXPECT_EQ(ret->Complexity(), statement->Complexity() + 1);
    EXPECT_EQ(statement->Complexity(), 4);
    // Inline assembly counts 1 although it has no expression to count; a plain root counts 0.
    std::unique_ptr<GoRootCvm> code(GoCvm::NewAsm("nop", nullptr));
    EXPECT_EQ(code->Complexity(), 1);
    std::unique_ptr<GoRootCvm> exit(GoCvm::NewPlainRoot());
    EXPECT_EQ(exit->Complexity(), 0);
}

} // namespace
