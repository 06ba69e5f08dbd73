// Whether a reference binds an operand directly (without a temporary or a
// decay): lvalues of fitting types, const references to rvalues, arrays and
// functions of the referred type, bit-fields, dropped qualifiers; and the
// qualifier helpers of reference binding.

#include "frontend/operand_fixture.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/il.h"

namespace {

// Asks whether a reference can bind an operand without a temporary or a decay, and checks the
// details reported along with the answer. reference_binding_is_direct gets its source either as an
// operand or as a bare type, with null for the other, and fills an a_reference_binding that the
// tests read after the call. The helpers build the types and operands by hand, so no source text
// is parsed. The last two tests turn to the neighbouring helpers that strip typerefs and merge
// qualifiers.
class ReferenceBindingTest : public OperandTest {
protected:
    void SetUp() override {
        // The dialect is set after the base set-up so that nothing done there can override it;
        // references exist in C++ but not in C.
        OperandTest::SetUp();
        language_dialect = ld_cplusplus;
    }

    static a_type* Ref(a_type* type) { return make_reference_type(type); }
    static a_type* Volatile(a_type* type) { return make_qualified_type(type, tq_volatile); }
    static a_type* ConstVolatile(a_type* type) {
        return make_qualified_type(type, tq_const | tq_volatile);
    }
    // Each call allocates a new routine type, so two calls with the same result type give equal
    // but distinct objects. The "function to function" case therefore passes only if types are
    // compared by structure and not by address.
    static a_type* Function(a_type* result) {
        a_type* routine = alloc_type(tk_routine);
        routine->variant.routine.return_type = result;
        routine->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        return routine;
    }

    // A bit-field member of a local struct, as an lvalue.
    an_operand BitFieldLvalue() {
        a_type* s = Struct(Int());
        a_field* field = s->variant.class_struct_union.field_list;
        // The operand made below has plain type int, so the bit-field shows only through the
        // selection node, which leads to this flagged field.
        field->flags |= ff_bit_field;
        field_bit_width(field) = 3;
        an_operand object = VariableOperand(LocalVariable(s));
        an_expr_node* selection = make_field_selection_node(make_node_from_operand(&object), field);
        an_operand result;
        make_expression_operand(selection, Int(), &result);
        // The value kind is set by hand, after the operand is built, to make it an lvalue.
        result.value_kind = vk_lvalue;
        return result;
    }
};

// Source and referred are functions, so a type is built when the loop reaches its case. The
// referred type is given without its reference, which the loop adds with Ref.
struct a_type_case {
    const char* what;
    a_type* (*source)();
    a_type* (*referred)();
    bool direct;
    bool drops_qualifiers;
};

// Lvalues given by their type alone (as overload resolution asks).
TEST_F(ReferenceBindingTest, LvaluesOfTheReferredTypeBindDirectly) {
    // Static because a lambda without captures, as the function pointers need, can't name an
    // automatic local. It is assigned in a separate statement since a static initializer would run
    // once and keep a type from an earlier run.
    static a_type* int3 = nullptr;
    int3 = Array(Int(), 3);
    // Qualifiers count as dropped when the referred type lacks one that the source has: volatile
    // int to const int gains const but loses volatile, so it is not direct and is flagged. With
    // long to const int the types themselves differ, so neither result is set.
    const a_type_case cases[] = {
        {"int to int", [] { return Int(); }, [] { return Int(); }, true, false},
        {"int to const int", [] { return Int(); }, [] { return Const(Int()); }, true, false},
        {"const int to int", [] { return Const(Int()); }, [] { return Int(); }, false, true},
        {"volatile int to const int", [] { return Volatile(Int()); },
         [] { return Const(Int()); }, false, true},
        {"volatile int to const volatile int", [] { return Volatile(Int()); },
         [] { return ConstVolatile(Int()); }, true, false},
        {"long to const int", [] { return Int(ik_long); }, [] { return Const(Int()); }, false,
         false},
        {"unsigned to int", [] { return Int(ik_unsigned_int); }, [] { return Int(); }, false,
         false},
        {"int[3] to int[3]", [] { return int3; }, [] { return int3; }, true, false},
        {"int[3] to int[4]", [] { return int3; }, [] { return Array(Int(), 4); }, false, false},
        {"int[3] to const int[3]", [] { return int3; }, [] { return Const(int3); }, true, false},
        {"function to function", [] { return Function(Int()); },
         [] { return Function(Int()); }, true, false},
        {"function to another function", [] { return Function(Int()); },
         [] { return Function(Int(ik_long)); }, false, false},
    };
    for (const a_type_case& c : cases) {
        a_reference_binding binding;
        a_boolean direct =
            reference_binding_is_direct(nullptr, c.source(), Ref(c.referred()), &binding);
        EXPECT_EQ(direct != 0, c.direct) << c.what;
        EXPECT_EQ(binding.drops_qualifiers != 0, c.drops_qualifiers) << c.what;
    }
}

// C++ lets an rvalue bind to an lvalue reference only if the referred type is const and not
// volatile. For the literal 1, const int& is direct, while int& and const volatile int& are not;
// the latter is reported through its own flag, so a caller can tell the two refusals apart.
TEST_F(ReferenceBindingTest, RvaluesBindDirectlyOnlyToConstNonVolatile) {
    struct {
        a_type* (*referred)();
        bool direct, temporary_allowed, const_volatile;
    } const cases[] = {
        {[] { return Int(); }, false, false, false},
        {[] { return Const(Int()); }, true, true, false},
        {[] { return ConstVolatile(Int()); }, false, false, true},
    };
    for (const auto& c : cases) {
        an_operand one = IntOperand(1);
        a_reference_binding binding;
        EXPECT_EQ(reference_binding_is_direct(&one, nullptr, Ref(c.referred()), &binding) != 0,
                  c.direct);
        EXPECT_EQ(binding.temporary_allowed != 0, c.temporary_allowed);
        EXPECT_EQ(binding.referred_is_const_volatile != 0, c.const_volatile);
    }
}

// Direct means here that no temporary steps in, not that the language accepts the binding: C++
// forbids int& on a bit-field, yet the answer for it is true. A const int& needs a temporary
// holding the field's value.
TEST_F(ReferenceBindingTest, ABitFieldBindsOnlyANonConstReferenceDirectly) {
    an_operand bits = BitFieldLvalue();
    a_reference_binding binding;
    EXPECT_TRUE(reference_binding_is_direct(&bits, nullptr, Ref(Int()), &binding));
    EXPECT_FALSE(reference_binding_is_direct(&bits, nullptr, Ref(Const(Int())), &binding));
    // Both calls fill the same binding, so these checks describe the const int& case.
    EXPECT_TRUE(binding.temporary_allowed);
    EXPECT_TRUE(binding.compatible);
}

TEST_F(ReferenceBindingTest, QualifierWrappersOnTheReferenceItselfAreIgnored) {
    a_type* reference = Ref(Int());
    // The qualifier set carries the memory attribute's index from bit 8 upwards, here 9.
    a_type* wrapped = make_qualified_type(reference, tq_memory_attribute | (9u << 8));
    // Without a separate typeref node around the reference, the strip below would have nothing to
    // remove.
    ASSERT_EQ(wrapped->kind, tk_typeref);
    EXPECT_EQ(vyr_maybe_strip_typerefs(wrapped), reference);
    a_type* named = alloc_type(tk_typeref);
    named->variant.typeref.type = reference;
    named->source_corresp.name = const_cast<char*>("iref");
    // A typeref that has a name is returned as it is, although a reference lies behind it.
    EXPECT_EQ(vyr_maybe_strip_typerefs(named), named);
    a_variable* i = LocalVariable(Int());
    an_operand lvalue = VariableOperand(i);
    a_reference_binding binding;
    EXPECT_TRUE(reference_binding_is_direct(&lvalue, nullptr, wrapped, &binding));
}

TEST_F(ReferenceBindingTest, QualifiedLikeMergesTheSecondTypesQualifiers) {
    // The base type comes from the first argument and the qualifiers from both: const int with
    // volatile long gives const volatile int.
    a_type* cv = type_qualified_like(Const(Int()), Volatile(Int(ik_long)));
    EXPECT_EQ(accumulated_type_qualifiers(cv, FALSE) & (tq_const | tq_volatile),
              a_type_qualifier_set(tq_const | tq_volatile));
    EXPECT_EQ(skip_typerefs(cv), Int());
    // The memory attribute is not merged like const and volatile but taken from the second type:
    // index 9 on the first argument becomes 0, and on the second it is kept.
    a_type* in_data8 = make_qualified_type(Int(), tq_memory_attribute | (9u << 8));
    EXPECT_EQ(memory_attribute_index(accumulated_type_qualifiers(
                  type_qualified_like(in_data8, Const(Int())), FALSE)),
              0u);
    EXPECT_EQ(memory_attribute_index(
                  accumulated_type_qualifiers(type_qualified_like(Int(), in_data8), FALSE)),
              9u);
    // This helper takes a reference and qualifies what it refers to, so int& with const int gives
    // const int&. The pointer helper below takes the bare type instead: int with volatile int
    // gives a pointer to volatile int.
    a_type* reference = reference_to_type_qualified_like(Ref(Int()), Const(Int()));
    ASSERT_TRUE(is_reference_type(reference));
    EXPECT_TRUE(accumulated_type_qualifiers(type_pointed_to(reference), FALSE) & tq_const);
    a_type* pointer = pointer_to_type_qualified_like(Int(), Volatile(Int()));
    ASSERT_TRUE(is_pointer_type(pointer));
    EXPECT_TRUE(accumulated_type_qualifiers(type_pointed_to(pointer), FALSE) & tq_volatile);
}

} // namespace
