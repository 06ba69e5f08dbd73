// Selecting a field of an object: the lvalue and rvalue forms, the
// qualifiers the field takes from its object, and the fold to an address
// constant for objects of static storage in constant contexts.

#include "frontend/operand_fixture.h"

#include "parser/qor/expr_ident.h"

namespace {

class MemberSelectionTest : public OperandTest {
protected:
    // struct { int a; int b; } with b at byte offset 2.
    void SetUp() override {
        OperandTest::SetUp();
        type_ = Struct(Int());
        a_ = type_->variant.class_struct_union.field_list;
        b_ = alloc_field();
        b_->type = Int();
        b_->word_1 = 2;
        a_->next = b_;
        type_->size = 4;
    }

    a_type* type_ = nullptr;
    a_field* a_ = nullptr;
    a_field* b_ = nullptr;
};

TEST_F(MemberSelectionTest, AStaticObjectsFieldFoldsInConstantContexts) {
    Context(esk_constant);
    an_operand s = VariableOperand(StaticVariable(type_));
    an_operand b;
    make_field_selection(&s, b_, FALSE, &b);
    ASSERT_EQ(b.kind, ok_constant);
    EXPECT_EQ(b.value_kind, vk_lvalue);
    EXPECT_EQ(b.type, Int());
    EXPECT_EQ(b.variant.constant.variant.address.offset, 2);
    take_address_of_lvalue(&b, FALSE);
    EXPECT_EQ(b.kind, ok_constant);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(MemberSelectionTest, LvaluesSelectThroughTheAddressRvaluesByValue) {
    an_operand local = VariableOperand(LocalVariable(type_));
    an_operand b;
    make_field_selection(&local, b_, FALSE, &b);
    ASSERT_EQ(b.kind, ok_expression);
    EXPECT_EQ(b.value_kind, vk_lvalue);
    EXPECT_EQ(b.variant.expr->variant.operation.op, eok_field_select);

    an_operand value = VariableOperand(LocalVariable(type_));
    conv_lvalue_to_rvalue(&value);
    an_operand from_value;
    make_field_selection(&value, b_, FALSE, &from_value);
    EXPECT_EQ(from_value.value_kind, vk_rvalue);
    EXPECT_EQ(from_value.variant.expr->variant.operation.op, eok_rvalue_field_select);

    b_->flags |= ff_bit_field;
    an_operand bits;
    make_field_selection(&value, b_, FALSE, &bits);
    EXPECT_EQ(bits.variant.expr->variant.operation.op, eok_bit_field_value_select);
}

TEST_F(MemberSelectionTest, AFieldOfAConstObjectIsNotModifiable) {
    an_operand object = VariableOperand(LocalVariable(Const(type_)));
    an_operand a;
    make_field_selection(&object, a_, FALSE, &a);
    EXPECT_TRUE(qualifiers_include_any(accumulated_type_qualifiers(a.type, FALSE), tq_const));
    EXPECT_FALSE(check_modifiable_lvalue(&a));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz137"});
}

TEST_F(MemberSelectionTest, ThroughAPointer) {
    an_operand pointer = VariableOperand(LocalVariable(Pointer(type_)));
    conv_lvalue_to_rvalue(&pointer);
    an_operand b;
    make_field_selection(&pointer, b_, TRUE, &b);
    EXPECT_EQ(b.value_kind, vk_lvalue);
    EXPECT_EQ(b.type, Int());
    conv_lvalue_to_rvalue(&b);
    EXPECT_EQ(b.value_kind, vk_rvalue);
    EXPECT_TRUE(Tags().empty());
}

} // namespace
