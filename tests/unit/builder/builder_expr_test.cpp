// The builder's expressions: pointer arithmetic scaled by the element size,
// increment steps, bit-field access through bit nodes, pointer comparisons,
// member access, conditionals, statement expressions and calls.

#include "builder/builder_support.h"

#include <gtest/gtest.h>

namespace {

// Builds one expression at a time with GoBuilder and compares its tree with an expected shape,
// written as the node kind followed by its operands in parentheses. In these shapes 45 is a
// variable's address, 49 a load, 41 a constant, 34 a conversion and 42 a function's address, so
// 49(45) is the value of a variable. SetUp parses the unit before it makes the builder, and the
// expected numbers rest on the sizes and members declared there. Builder operations consume the
// records moved into them, so operands are made afresh for each call and results are deleted once
// checked.
class BuilderExprTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        // long is 4 bytes, int 2, a pointer 2.
        ASSERT_NO_FATAL_FAILURE(Unit("long *pl, *ql; char *pc; struct S { char a[6]; } *ps;\n"
                                     "struct B { unsigned a : 3; unsigned b : 5; } bits;\n"
                                     "int i, j, k; int g(int, int, int); int h(void);\n"
                                     "int f(int x, int y) { return x + y; }\n"));
        Builder();
    }

    // An unsigned integer type as wide as a pointer.
    static bool IsUnsignedOfPointerSize(PaType* type) {
        // A type that is its own unsigned counterpart is unsigned. The size is compared with that
        // of pl, and a null or non-integer type gives false.
        return type && type->AsInteger() && type->UnsignedInteger() == type &&
               type->Size() == TypeOf("pl")->Size();
    }

    // Null and non-constant nodes give -999, a value no test here expects, so a wrong tree shows
    // as a failed comparison instead of a crash.
    static int64_t ConstantOf(const GoCvm* node) {
        const GoConstCvm* constant = node ? node->AsConst() : nullptr;
        return constant ? constant->Value64() : -999;
    }
};

TEST_F(BuilderExprTest, PointerArithmeticScalesByTheElementSize) {
    GoBuilder& b = *builder_;
    // The factors 4 and the shift count 2 below all derive from this size.
    ASSERT_EQ(TypeOf("pl")->ReferencedType()->Size(), 4u);

    // p + 1 on a pointer to a 4-byte type adds 1 * 4.
    GoBuilderValue sum =
        b.BinaryOperation(32, TypeOf("pl"), Load("pl"), b.MakeIntConstant(1, Int()), nullptr);
    // The scale stays a multiplication 16 of two constants, 1 and 4; the builder does not fold it
    // to 4.
    EXPECT_EQ(Shape(sum.value), "57(49(45),16(41,41))");
    EXPECT_EQ(ConstantOf(sum.value->Op2()->Op1()), 1);
    EXPECT_EQ(ConstantOf(sum.value->Op2()->Op2()), 4);
    EXPECT_EQ(GoCheckTree(sum.value), "");
    delete sum.value;

    // p - 3 subtracts 3 * 4; a pointer add-assign scales the same way.
    GoBuilderValue less =
        b.BinaryOperation(33, TypeOf("pl"), Load("pl"), b.MakeIntConstant(3, Int()), nullptr);
    EXPECT_EQ(Shape(less.value), "58(49(45),16(41,41))");
    delete less.value;
    GoBuilderValue step =
        b.BinaryOperation(34, TypeOf("pl"), Address("pl"), b.MakeIntConstant(2, Int()), nullptr);
    // The left operand is the bare address 45, not the load 49(45), because the add-assign writes
    // the variable.
    EXPECT_EQ(Shape(step.value), "55(45,16(41,41))");
    EXPECT_EQ(ConstantOf(step.value->Op2()->Op2()), 4);
    delete step.value;

    // A 1-byte element adds the offset unscaled.
    GoBuilderValue bytes =
        b.BinaryOperation(32, TypeOf("pc"), Load("pc"), b.MakeIntConstant(1, Int()), nullptr);
    // With an element size of 1 the multiplication is left out altogether, not built with a factor
    // of 1.
    EXPECT_EQ(Shape(bytes.value), "57(49(45),41)");
    delete bytes.value;

    // The difference of two such pointers, as unsigned integers, shifts right
    // by 2, the count in the target's shift count type.
    GoBuilderValue difference = b.BinaryOperation(36, Int(), Load("pl"), Load("ql"), nullptr);
    // Each pointer is loaded, converted to unsigned and shifted before the subtraction 15, and the
    // outermost 34 converts the result to int. Addresses 108 and 100 give 27 - 25 = 2 elements.
    EXPECT_EQ(Shape(difference.value), "34(15(24(34(49(45)),34(41)),24(34(49(45)),34(41))))");
    // The first Op1 steps through the conversion to the subtraction, the second to the shift of
    // the left pointer.
    const GoCvm* shift = difference.value->Op1()->Op1();
    EXPECT_EQ(ConstantOf(shift->Op2()->Op1()), 2);
    ASSERT_NE(PaGlobalType(), nullptr);
    EXPECT_EQ(shift->Op2()->AsExpr()->Type(), PaGlobalType());
    EXPECT_TRUE(IsUnsignedOfPointerSize(shift->Op1()->AsExpr()->Type()));
    EXPECT_EQ(difference.value->Type(), Int());
    delete difference.value;

    // Into a memory whose pointers subtract first, the difference is divided
    // once.
    PaTypeToOther::Instance().AddMemoryAttribute(
        uint16_t(TypeOf("pl")->ReferencedType()->MemoryAttribute()));
    // Adding the memory attribute to the shared PaTypeToOther instance is what changes the form,
    // so the shape with two shifts had to be checked before it. Now 108 - 100 = 8 is shifted once,
    // giving the same 2.
    GoBuilderValue nearDifference = b.BinaryOperation(36, Int(), Load("pl"), Load("ql"), nullptr);
    EXPECT_EQ(Shape(nearDifference.value), "24(34(15(34(49(45)),34(49(45)))),34(41))");
    EXPECT_EQ(ConstantOf(nearDifference.value->Op2()->Op1()), 2);
    delete nearDifference.value;

    // A subscript adds the scaled index and loads.
    GoBuilderValue element = b.BinaryOperation(37, Int(ik_long), Load("pl"), Load("i"), nullptr);
    // Read from the inside: i is loaded and multiplied by 4, added to the loaded pl, and the outer
    // 49 loads the element.
    EXPECT_EQ(Shape(element.value), "49(57(49(45),16(49(45),41)))");
    delete element.value;
}

TEST_F(BuilderExprTest, IncrementsStepByOneOrTheElementSize) {
    GoBuilder& b = *builder_;
    // The steps of 6 below come from this size, the six chars of struct S.
    ASSERT_EQ(TypeOf("ps")->ReferencedType()->Size(), 6u);
    struct Case {
        int32_t code;
        const char* variable;
        int32_t kind;
        int32_t step;
    };
    // Codes 6 and 7 step up, 8 and 9 down, each with a kind of its own. The operand type changes
    // just the step: 1 for the int i, 6 for the pointer ps, so code 8 on ps gives -6.
    for (Case c : {Case{6, "i", 53, 1},
                   {7, "i", 51, 1},
                   {8, "i", 54, -1},
                   {9, "i", 52, -1},
                   {6, "ps", 53, 6},
                   {7, "ps", 51, 6},
                   {8, "ps", 54, -6},
                   {9, "ps", 52, -6}}) {
        GoBuilderValue v =
            b.UnaryOperation(c.code, TypeOf(c.variable), Address(c.variable), nullptr);
        GoIncDecCvm* node = v.value->AsIncDec();
        ASSERT_NE(node, nullptr) << "code " << c.code << " on " << c.variable;
        EXPECT_EQ(node->Kind(), c.kind) << "code " << c.code << " on " << c.variable;
        EXPECT_EQ(node->Step(), c.step) << "code " << c.code << " on " << c.variable;
        // The cast to PaSymbol makes both sides pointers to the same base before they are
        // compared.
        EXPECT_EQ(node->Variable()->Symbol(), static_cast<PaSymbol*>(Variable(c.variable)));
        delete v.value;
    }
}

// A parameter lives in the frame and a file-scope variable does not: the
// back end reads the first through the frame and the second by its label.
TEST_F(BuilderExprTest, ParametersAreFrameVariablesGlobalsAreNot) {
    GoBuilder& b = *builder_;
    a_routine* routine = Routine("f");
    // The parameters hang on the scope of the function's body, which is found through the
    // routine's memory region.
    a_scope* body = region_scopes[routine->memory_region];
    ASSERT_NE(body->function.parameters, nullptr);
    PaVariableSymbolQor* x = PaAllSymbolsQor::Instance().Variable(body->function.parameters);
    GoBuilderValue parameter = b.VariableAddress(x, x->Type()->PointerTo());
    EXPECT_EQ(parameter.value->AsVarAddr()->Local(), 1);
    delete parameter.value;
    GoBuilderValue global = Address("i");
    EXPECT_EQ(global.value->AsVarAddr()->Local(), 0);
    delete global.value;
}

TEST_F(BuilderExprTest, BitFieldsAreBitNodes) {
    GoBuilder& b = *builder_;
    PaType* unit = TypeOf("bits");
    PaType* field = Int(ik_unsigned_int);
    // A lambda, because each operation below consumes the bit-field value it is given. Offset 3
    // and width 5 are those of member b, which follows the three bits of a.
    auto read = [&] { return b.BitFieldRead(field, 0, 3, 0, 5, unit, Address("bits"), nullptr); };

    GoBuilderValue value = read();
    GoBitCvm* bit = value.value->AsBit(GoCvm::kBitLoad);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit->BitOffset(), 3);
    EXPECT_EQ(bit->BitWidth(), 5);
    // The bit load 44 works on an address made of the variable's address plus a constant.
    EXPECT_EQ(Shape(bit), "44(57(45,41))");
    delete value.value;

    // An increment makes a bit increment over the same address.
    for (int32_t code : {6, 7, 8, 9}) {
        // The operand is a bit load, yet the result is a bit increment over the same address: the
        // load is dropped and its offset and width carry over. Codes 6 and 7 give 1, codes 8 and 9
        // give -1.
        GoBuilderValue incremented = b.UnaryOperation(code, field, read(), nullptr);
        EXPECT_EQ(incremented.value->AsIncDec(), nullptr) << "code " << code;
        GoBitIncDecCvm* node = incremented.value->AsBitIncDec();
        ASSERT_NE(node, nullptr) << "code " << code;
        EXPECT_EQ(node->Kind(), GoBuilder::BitUnaryKind(code));
        EXPECT_EQ(node->Increment(), code <= 7 ? 1 : -1);
        EXPECT_EQ(node->BitOffset(), 3);
        EXPECT_EQ(node->BitWidth(), 5);
        EXPECT_EQ(Shape(node), "" + std::to_string(node->Kind()) + "(57(45,41))");
        EXPECT_EQ(GoCheckTree(node), "");
        delete incremented.value;
    }

    // An assignment converts a value of another type and stores the bits.
    GoBuilderValue stored = b.BinaryOperation(9, field, read(), Load("i"), nullptr);
    // As with the increments, the load 44 is gone and the store 43 takes its address. The int i is
    // converted by 34 to the field's unsigned type.
    EXPECT_EQ(Shape(stored.value), "43(57(45,41),34(49(45)))");
    delete stored.value;
    GoBuilderValue added = b.BinaryOperation(13, field, read(), Load("i"), nullptr);
    // The compound form, code 13, keeps the right operand as an int; no 34 stands around it,
    // unlike in the plain assignment.
    EXPECT_EQ(Shape(added.value), "63(57(45,41),49(45))");
    delete added.value;

    // A bit field of a loaded storage unit.
    GoBuilderValue ofValue = b.BitFieldOfValue(
        field, 0, 3, 0, 5, unit, b.ConvertValue(Address("bits"), unit->PointerTo()), nullptr);
    // Here the outer node is 85 over a loaded member 84, instead of the 44 over an address that a
    // direct read gives. The bare 45 shows that converting the address to the unit's pointer type
    // added no node.
    EXPECT_EQ(Shape(ofValue.value), "85(49(84(45,41)))");
    delete ofValue.value;
}

TEST_F(BuilderExprTest, PointerComparisons) {
    GoBuilder& b = *builder_;
    // Less-than compares the pointers as unsigned integers of their size.
    GoBuilderValue less = b.BinaryOperation(11, Int(), Load("pl"), Load("ql"), nullptr);
    EXPECT_EQ(Shape(less.value), "36(34(49(45)),34(49(45)))");
    EXPECT_TRUE(IsUnsignedOfPointerSize(less.value->Op1()->Type()));
    EXPECT_TRUE(IsUnsignedOfPointerSize(less.value->Op2()->Type()));
    EXPECT_EQ(less.value->Type(), Int());
    delete less.value;

    // Equality of different pointer types converts the left one when it is
    // not larger.
    GoBuilderValue equal = b.BinaryOperation(25, Int(), Load("pl"), Load("pc"), nullptr);
    // Both pointers are 2 bytes, so the left one counts as not larger and is converted to the type
    // of pc; the right one stays as loaded.
    EXPECT_EQ(Shape(equal.value), "39(34(49(45)),49(45))");
    EXPECT_EQ(equal.value->Op1()->Type(), TypeOf("pc"));
    delete equal.value;
    GoBuilderValue same = b.BinaryOperation(26, Int(), Load("pl"), Load("ql"), nullptr);
    // The types agree, so neither operand is converted.
    EXPECT_EQ(Shape(same.value), "40(49(45),49(45))");
    delete same.value;
}

TEST_F(BuilderExprTest, MembersConditionalsAndConversions) {
    GoBuilder& b = *builder_;
    PaType* structure = TypeOf("ps")->ReferencedType();
    GoBuilderValue member =
        b.MemberValueThroughPointer(Int(ik_char), 4, structure, Load("ps"), nullptr);
    // The member node 84 takes the loaded pointer and the constant offset 4, and the outer 49
    // loads the char found there.
    EXPECT_EQ(Shape(member.value), "49(84(49(45),41))");
    EXPECT_EQ(ConstantOf(member.value->Op1()->Op2()), 4);
    EXPECT_EQ(member.value->Type(), Int(ik_char));
    delete member.value;

    GoBuilderValue choice = b.Conditional(Int(), CallOf("h", 2), CallOf("h", 3), CallOf("h", 4));
    // 77 holds the condition and a 76 that pairs the two alternatives. Each operand is a call,
    // 3(42,2), whose 2 stands for an empty argument list.
    EXPECT_EQ(Shape(choice.value), "77(3(42,2),76(3(42,2),3(42,2)))");
    ASSERT_EQ(choice.callPoints.size(), 3u);
    EXPECT_EQ(choice.callPoints[0]->CallRange().Start().Number(), 2u);
    EXPECT_EQ(choice.callPoints[1]->CallRange().Start().Number(), 3u);
    EXPECT_EQ(choice.callPoints[2]->CallRange().Start().Number(), 4u);
    delete choice.value;

    // A value of the type already is returned as it is.
    GoBuilderValue load = Load("i");
    GoExprCvm* node = load.value;
    GoBuilderValue same = b.ConvertValue(std::move(load), Int());
    EXPECT_EQ(same.value, node);
    // A different type wraps the same load in a 34. The earlier record was moved in, so deleting
    // the cast is the one cleanup needed.
    GoBuilderValue cast = b.ConvertValue(std::move(same), Int(ik_long));
    EXPECT_EQ(Shape(cast.value), "34(49(45))");
    delete cast.value;
}

TEST_F(BuilderExprTest, ArgumentsNestInCallOrder) {
    GoBuilder& b = *builder_;
    PaFunctionSymbol* g = Function("g");
    GoBuilderArguments arguments(3);
    // The first argument is itself a call, so its call point has to travel through the argument
    // list into the outer call's record.
    GoBuilderValue a = CallOf("h", 3);
    DiCallPoint* aPoint = a.callPoints[0];
    GoExprCvm* aValue = a.value;
    GoExprCvm* bValue = nullptr;
    GoExprCvm* cValue = nullptr;
    GoBuilder::AddArgument(arguments, std::move(a));
    GoBuilderValue second = Load("j");
    bValue = second.value;
    GoBuilder::AddArgument(arguments, std::move(second));
    GoBuilderValue third = Load("k");
    cValue = third.value;
    GoBuilder::AddArgument(arguments, std::move(third));

    GoBuilderValue call = b.DirectCall(
        Range(2), g, Int(), b.FunctionAddress(g, g->Type()->PointerTo()), arguments, nullptr);
    GoFCallCvm* node = call.value->AsFCall();
    ASSERT_NE(node, nullptr);
    // The cell of a around the cell of b around the cell of c around the end.
    const GoCvm* list = node->Op2();
    // In each cell 46, Op2 is the argument and Op1 leads to the cell of the following one. The
    // first argument is therefore the outermost Op2, and the 2 at the innermost Op1 ends the list.
    ASSERT_EQ(Shape(list), "46(46(46(2,49(45)),49(45)),3(42,2))");
    EXPECT_EQ(list->Op2(), aValue);
    EXPECT_EQ(list->Op1()->Op2(), bValue);
    EXPECT_EQ(list->Op1()->Op1()->Op2(), cValue);
    // The call's own point first, then those of its arguments.
    ASSERT_EQ(call.callPoints.size(), 2u);
    EXPECT_EQ(call.callPoints[0], node->CallPoint());
    EXPECT_EQ(node->CallPoint()->Kind(), DiCallPoint::kDirect);
    // The callee is compared as an untyped pointer, so the symbol is first cast to PaSymbol; a
    // pointer to the derived class could have a different address.
    EXPECT_EQ(node->CallPoint()->DirectCallee(),
              static_cast<const void*>(static_cast<PaSymbol*>(g)));
    EXPECT_EQ(call.callPoints[1], aPoint);
    // The function type comes from the callee expression: it is what the function address in Op1
    // points to.
    EXPECT_EQ(node->FunctionType(), node->Op1()->Type()->ReferencedType());
    EXPECT_NE(node->FunctionType()->AsFunction(), nullptr);
    EXPECT_EQ(GoCheckTree(node), "");
    delete call.value;
}

TEST_F(BuilderExprTest, OtherCalls) {
    GoBuilder& b = *builder_;
    PaFunctionSymbol* h = Function("h");
    GoBuilderArguments none(0);
    GoBuilderValue plain = b.DirectCallWithoutCallPoint(
        Int(), b.FunctionAddress(h, h->Type()->PointerTo()), none, nullptr);
    EXPECT_EQ(plain.value->AsFCall()->CallPoint(), nullptr);
    EXPECT_TRUE(plain.callPoints.empty());
    delete plain.value;

    GoBuilderArguments noneAgain(0);
    // The callee is an int converted to a pointer to function, so no symbol is known for this
    // call.
    GoBuilderValue indirect = b.IndirectCall(
        Range(5), Int(), b.ConvertValue(Load("i"), h->Type()->PointerTo()), noneAgain, nullptr);
    DiCallPoint* point = indirect.value->AsFCall()->CallPoint();
    EXPECT_EQ(point->Kind(), DiCallPoint::kIndirect);
    // With no symbol to name, the call point records the called function's type instead.
    EXPECT_EQ(point->IndirectCallee(),
              static_cast<const void*>(indirect.value->AsFCall()->FunctionType()));
    EXPECT_NE(indirect.value->AsFCall()->FunctionType()->AsFunction(), nullptr);
    delete indirect.value;

    // A forwarding call passes the function's own parameters, in order.
    PaFunctionSymbol* f = Function("f");
    a_routine* routine = Routine("f");
    a_scope* body = region_scopes[routine->memory_region];
    for (a_variable* p = body->function.parameters; p; p = p->next)
        b.AddParameter(PaAllSymbolsQor::Instance().Variable(p));
    // ForwardingCall receives no argument list; it builds one from the parameters added here, so
    // they must be registered first.
    ASSERT_EQ(b.Parameters().size(), 2u);
    EXPECT_EQ(b.Forwarding(), 0);
    GoBuilderValue forward =
        b.ForwardingCall(Int(), b.FunctionAddress(f, f->Type()->PointerTo()), nullptr);
    EXPECT_EQ(forward.value->Kind(), GoCvm::kThunkCall);
    // Both parameters are loaded into cells of the same form as ordinary arguments, with the first
    // parameter outermost.
    EXPECT_EQ(Shape(forward.value), "5(42,46(46(2,49(45)),49(45)))");
    const GoCvm* list = forward.value->Op2();
    EXPECT_EQ(list->Op2()->Op1()->AsVarAddr()->Symbol(), b.Parameters()[0]);
    EXPECT_EQ(list->Op1()->Op2()->Op1()->AsVarAddr()->Symbol(), b.Parameters()[1]);
    EXPECT_TRUE(forward.callPoints.empty());
    // Building the call is what sets the flag, which was 0 just before.
    EXPECT_EQ(b.Forwarding(), 1);
    delete forward.value;

    // A class without a vtable pointer at the offset.
    GoBuilderArguments object(1);
    GoBuilder::AddArgument(object, Load("ps"));
    // If the error leaves the lambda before the assignment, made stays null and deleting it does
    // nothing; a node that is returned after all is freed.
    GoExprCvm* made = nullptr;
    EXPECT_EQ(InternalErrors([&] {
                  // The object argument points to struct S, a plain struct whose one member is a
                  // char array, so the search for a vptr field at offset 0 finds nothing.
                  made = b.VirtualCall(Range(6), h, Int(), 0, 0, 1, object, nullptr).value;
              }),
              "[CoreUtil/General]: GoBuilder - vptr field not found");
    delete made;
}

TEST_F(BuilderExprTest, StatementExpressions) {
    GoBuilder& b = *builder_;
    // The last expression statement is the value.
    GoBuilderStatements statements = b.ExpressionStatement(Load("i"), Range(2));
    GoBuilderValue last = Load("j");
    GoExprCvm* lastValue = last.value;
    GoBuilder::Append(statements, b.ExpressionStatement(std::move(last), Range(3)));
    GoBuilderValue value = b.StatementExpression(Int(), std::move(statements));
    GoStmtExprCvm* node = value.value->AsStmtExpr();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Result(), lastValue);
    // The root 48 of the last statement is gone from the ring because its expression became the
    // result, leaving that statement's sync root 89 at the end.
    EXPECT_EQ(Ring(node->Statements()), "89 48 89") << "the statement's sync root stays";
    // The roots and the result are released separately, and the node last, since both are reached
    // through it.
    GoCvmList(node->Statements()).Clear();
    delete node->Result();
    delete node;

    // After a label the value is a void zero and every root stays.
    GoBuilderStatements labelled = b.ExpressionStatement(Load("i"), Range(2));
    GoBuilder::Append(labelled, b.Label());
    GoBuilderValue zero = b.StatementExpression(Int(), std::move(labelled));
    node = zero.value->AsStmtExpr();
    ASSERT_NE(node->Result(), nullptr);
    EXPECT_EQ(node->Result()->Type(), PaType::VoidType());
    EXPECT_NE(node->Result()->AsConstValue(0, 0), nullptr);
    // The label's root 0 is last, so no expression can be taken as the value and the 48 of i keeps
    // its place.
    EXPECT_EQ(Ring(node->Statements()), "89 48 0");
    GoCvmList(node->Statements()).Clear();
    delete node->Result();
    delete node;

    // A statement expression of one expression statement without range.
    GoBuilderValue alone = b.StatementExpression(Int(), b.ExpressionStatement(Load("k"), Range(0)));
    node = alone.value->AsStmtExpr();
    // Without a range there is no sync root, and the single root gave up its expression as the
    // result, so no ring is left.
    EXPECT_EQ(node->Statements(), nullptr);
    EXPECT_EQ(Shape(node->Result()), "49(45)");
    delete node->Result();
    delete node;
}

TEST_F(BuilderExprTest, FreeingTreesFreesWhatStatementExpressionsHold) {
    // ({ ({ i; j; }); k; }) as a statement of a ring and as a loose tree: the
    // leak checker sees anything left behind.
    GoBuilder& b = *builder_;
    // Each call builds a fresh tree, since the two deletions below each use one up.
    auto nested = [&] {
        GoBuilderStatements inner = b.ExpressionStatement(Load("i"), Range(2));
        GoBuilder::Append(inner, b.ExpressionStatement(Load("j"), Range(3)));
        GoBuilderStatements outer = b.ExpressionStatement(
            b.StatementExpression(Int(), std::move(inner)), Range(4));
        GoBuilder::Append(outer, b.ExpressionStatement(Load("k"), Range(5)));
        return b.StatementExpression(Int(), std::move(outer));
    };
    GoBuilderStatements ring = b.ExpressionStatement(nested(), Range(6));
    // The first argument is a ring of roots and the second a single tree. Either way the deletion
    // has to go into the statements held by the outer statement expression and by the one nested
    // in it.
    GoDeleteTrees(ring.firstRoot, nullptr);
    GoDeleteTrees(nullptr, nested().value);
}

} // namespace
