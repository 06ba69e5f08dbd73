// Types, constants and names written as source text.

#include "frontend/il_text_support.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"

namespace {

IlTextFamilyRegistration family_registration;

TEST_F(IlTextTest, TypesInDeclaratorSyntax) {
    // In C the tag is written with its keyword, "struct S *"; the C++ test below expects the bare
    // class name.
    a_type* s = Class(tk_struct, "S");
    struct Case {
        a_type* type;
        const char* text;
    } cases[] = {
        {Ptr(Array(Int(), 10)), "int (*)[10]"},
        {Const(Ptr(Int(ik_char))), "char *const"},
        {Ptr(Const(Int(ik_char))), "char const *"},
        {Ptr(Const(Ptr(Int(ik_char)))), "char *const *"},
        {Ptr(Routine(Int(), {Int()})), "int (*)(int)"},
        {Routine(Ptr(Int()), {Int(), Ptr(Int(ik_char))}), "int *(int, char *)"},
        {Routine(Int(), {}), "int (void)"},
        {Routine(Int(), {}, false), "int ()"},
        {Routine(Int(), {Int()}, true, true), "int (int, ...)"},
        {Routine(Int(), {}, true, true), "int (...)"},
        {Array(Array(Int(ik_unsigned_long), 3), 2), "unsigned long [2][3]"},
        {Array(Int(), 0), "int []"},
        {Array(Int(), 0, atf_explicit_zero_bound), "int [0]"},
        {Ptr(Ptr(Routine(get_void_type(), {}))), "void (**)(void)"},
        {Array(Ptr(Routine(Int(), {})), 4), "int (*[4])(void)"},
        {Ptr(s), "struct S *"},
        {make_qualified_type(Int(ik_short), tq_const | tq_volatile), "short const volatile"},
        {signed_integer_type(ik_int), "signed int"},
        {get_float_type(fk_long_double), "long double"},
        {get_complex_type(fk_float), "float _Complex"},
        {get_bool_type(), "_Bool"},
        {get_error_type(), "<error-type>"},
        {nullptr, "<null-type>"},
    };
    // The table holds types, not text, so a flag set here still applies to all of its cases. It
    // selects the spelling "_Bool".
    block_.c_bool_spelling = TRUE;
    for (const Case& c : cases)
        EXPECT_EQ(TypeText(c.type), c.text);
}

// The memory's number sits above the low eight bits of the qualifier set and indexes the name
// table: 9u << 8 selects entry 9, "__data8". Entry 3 has no name, so that attribute adds nothing
// and plain "int" is written.
TEST_F(IlTextTest, MemoryAttributesByTheirNames) {
    constexpr a_type_qualifier_set data8 = tq_memory_attribute | (9u << 8);
    constexpr a_type_qualifier_set unnamed = tq_memory_attribute | (3u << 8);
    target_memory_attribute_names[9] = "__data8";
    a_type* p = Ptr(make_qualified_type(Int(), data8 | tq_const));
    EXPECT_EQ(TypeText(p), "int const __data8 *");
    EXPECT_EQ(TypeText(make_qualified_type(Int(), unnamed)), "int") << "a memory without a name";
    // The name table is global, so the entry is cleared before other tests run. A failed EXPECT
    // does not leave the test, so this line is still reached.
    target_memory_attribute_names[9] = nullptr;
}

TEST_F(IlTextTest, CPlusPlusTypes) {
    CPlusPlus();
    a_type* a = Class(tk_class, "A");
    // Without its extra_info the class cannot be written as the qualifier in "int A::*", which is
    // the internal error expected at the end. B keeps its own and gives "int B::*".
    a->variant.class_struct_union.extra_info = nullptr; // checked only for qualifiers
    a_type* b = Class(tk_class, "B");
    struct Case {
        a_type* type;
        const char* text;
    } cases[] = {
        {make_ptr_to_member_type(Int(), b), "int B::*"},
        {make_reference_type(Const(b)), "B const &"},
        {Routine(Int(), {}), "int ()"},
        {Ptr(Class(tk_union, nullptr)), "union <unnamed> *"},
        {get_bool_type(), "bool"},
        {get_wchar_type(), "wchar_t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeText(c.type), c.text);
    ExpectInternalError([&] { TypeText(make_ptr_to_member_type(Int(), a)); },
                        "form_class_qualifier: parent has no body");
}

// Unless a flag says otherwise, the shorter spelling wins: "int" beats a name of 24 characters,
// while "size_t" with 6 beats "unsigned int" with 12. Arrays are the exception, as their typedef
// name stays even though "int [3]" is shorter.
TEST_F(IlTextTest, TypedefNamesAgainstTheirTypes) {
    a_type* longer = Typedef(Int(), "a_very_long_name_for_int");
    a_type* shorter = Typedef(Int(ik_unsigned_int), "size_t");
    a_type* array = Typedef(Array(Int(), 3), "a_rather_long_array_name");
    EXPECT_EQ(TypeText(Ptr(longer)), "int *");
    EXPECT_EQ(TypeText(Ptr(shorter)), "size_t *");
    EXPECT_EQ(TypeText(Ptr(array)), "a_rather_long_array_name *") << "an array keeps its name";
    EXPECT_EQ(TypeText(Const(shorter)), "size_t const");

    // The choice is made once per typedef.
    block_.always_typedef_names = TRUE;
    EXPECT_EQ(TypeText(longer), "a_very_long_name_for_int");
    block_.always_typedef_names = FALSE;
    EXPECT_EQ(TypeText(longer), "int");
    // A new typedef is needed here because the choice for the earlier one was already made. Its
    // first writing happens with the flag on, yet the length rule still picks "int" once the flag
    // is off.
    a_type* fresh = Typedef(Int(), "another_long_name_for_int");
    block_.always_typedef_names = TRUE;
    EXPECT_EQ(TypeText(fresh), "another_long_name_for_int");
    block_.always_typedef_names = FALSE;
    EXPECT_EQ(TypeText(fresh), "int") << "always_typedef_names does not decide";

    // Expanded typedefs give their qualifiers to the declarator.
    block_.expand_typedefs = TRUE;
    EXPECT_EQ(TypeText(Ptr(Typedef(Int(ik_char), "CC", tq_const))), "char const *");
    block_.expand_typedefs = FALSE;
    // "L" is shorter than "long", so by length alone the name would stay; the expansion comes from
    // the local mark together with the flag. The typedef for size_t lacks the mark and keeps its
    // name under the same flag.
    a_type* local = Typedef(Int(ik_long), "L");
    local->source_corresp.flags1 |= scf1_local;
    block_.expand_local_typedefs = TRUE;
    EXPECT_EQ(TypeText(local), "long");
    EXPECT_EQ(TypeText(shorter), "size_t");

    expand_typedefs_in_output = TRUE;
    // Initializing again drops the callback, so this has to be the last step: nothing can be
    // written through the block afterwards.
    init_output_control_block(&block_);
    EXPECT_TRUE(block_.expand_typedefs);
    EXPECT_FALSE(block_.output_text);
}

TEST_F(IlTextTest, IntegerConstants) {
    // An enumeration is an integer type with the itf_enum flag, not a type kind of its own.
    a_type* e = alloc_type(tk_integer);
    e->variant.integer.int_flags |= itf_enum;
    e->source_corresp.name = Name("E");
    // Kinds with a literal suffix use it, as in 5UL and 3LL, while short has none and needs a
    // cast. need_paren wraps the result when it is more than a bare literal: -7 becomes (-7), and
    // -5 as a short becomes ((short)(-5)).
    struct Case {
        a_constant* constant;
        a_boolean need_paren;
        const char* text;
    } cases[] = {
        {IntConstant(5, ik_unsigned_long), FALSE, "5UL"},
        {IntConstant(5, ik_short), FALSE, "(short)5"},
        {IntConstant(-5, ik_short), TRUE, "((short)(-5))"},
        {IntConstant(-7), FALSE, "-7"},
        {IntConstant(-7), TRUE, "(-7)"},
        {IntConstant(65535, ik_unsigned_int), FALSE, "65535U"},
        {IntConstant(3, ik_long_long), FALSE, "3LL"},
        {IntConstant(97, ik_char), FALSE, "(char)97U"}, // plain char is unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstantText(c.constant, c.need_paren), c.text) << c.text;

    a_constant* in_enum = IntConstant(1);
    in_enum->type = e;
    EXPECT_EQ(ConstantText(in_enum), "(enum E)1");

    // The most negative value of its kind, in compilable output.
    block_.compilable_output = TRUE;
    // In source, -32768 is a minus applied to 32768, which does not fit an int whose largest value
    // is 32767. Writing -32767-1 keeps the whole expression an int; -32767 needs no such help.
    EXPECT_EQ(ConstantText(IntConstant(-32768)), "-32767-1");
    EXPECT_EQ(ConstantText(IntConstant(-32767)), "-32767");
}

TEST_F(IlTextTest, CPlusPlusCharactersBooleansAndEnumerators) {
    CPlusPlus();
    a_constant* b = IntConstant(1);
    b->type = get_bool_type();
    a_type* e = alloc_type(tk_integer);
    e->variant.integer.int_flags |= itf_enum;
    e->source_corresp.name = Name("Color");
    a_constant* red = IntConstant(0);
    red->type = e;
    red->source_corresp.name = Name("red");
    a_constant* green = IntConstant(1);
    green->type = e;
    green->source_corresp.name = Name("green");
    // The enumerators form a list through next, headed by enum_constants, and a value is looked up
    // there. The unnamed constant 1 therefore comes out as "green", while 9 matches neither entry
    // and falls back to the cast "(Color)9".
    red->next = green;
    e->variant.integer.enum_constants = red;
    a_constant* one = IntConstant(1);
    one->type = e;
    a_constant* nine = IntConstant(9);
    nine->type = e;
    a_constant* wide = IntConstant(0x263A);
    wide->type = get_wchar_type();
    a_constant* null = IntConstant(0);
    // The flag, not the value, makes this 0 come out as "__null".
    null->flags2 |= cf2_gnu_null;
    // Characters without a simple escape use octal when narrow, 200 being 3*64 + 1*8, hence \310,
    // and hexadecimal when wide. Plain char needs no cast in C++, but unsigned char does.
    struct Case {
        a_constant* constant;
        const char* text;
    } cases[] = {
        {IntConstant('\n', ik_char), "'\\n'"},
        {IntConstant(200, ik_unsigned_char), "(unsigned char)'\\310'"},
        {IntConstant('"', ik_char), "'\\\"'"},
        {IntConstant('?', ik_char), "'?'"},
        {b, "true"},
        {one, "green"},
        {nine, "(Color)9"},
        {wide, "L'\\x263a'"},
        {null, "__null"},
        {green, "green"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstantText(c.constant), c.text) << c.text;
}

TEST_F(IlTextTest, StringLiteralsAreCutOutsideCompilableOutput) {
    // Of the 30 characters, 21 are shown before the dots: the quote, the tab and 19 x's. The two
    // escapes take two output characters each. The string of 25 plain characters below is written
    // whole.
    std::string thirty(30, 'x');
    thirty[0] = '"';
    thirty[1] = '\t';
    EXPECT_EQ(ConstantText(StringConstant(thirty)), "\"\\\"\\t" + std::string(19, 'x') + "...\"");
    std::string twenty_five(25, 'y');
    EXPECT_EQ(ConstantText(StringConstant(twenty_five)), "\"" + twenty_five + "\"");

    // Compilable output keeps the whole literal, closing and reopening it
    // after 127 characters.
    block_.compilable_output = TRUE;
    // The 200 characters come out as pieces of 128 and 72. A compiler joins adjacent literals, so
    // the value is unchanged.
    std::string long_text(200, 'z');
    EXPECT_EQ(ConstantText(StringConstant(long_text)),
              "\"" + std::string(128, 'z') + "\" \"" + std::string(72, 'z') + "\"");
    // An escaped question mark cannot become part of a trigraph when the output is compiled.
    EXPECT_EQ(ConstantText(StringConstant("a?")), "\"a\\?\"");
}

TEST_F(IlTextTest, OtherConstants) {
    a_constant* aggregate = alloc_constant(ck_aggregate);
    aggregate->type = Array(Int(), 3);
    // A designator is an entry of its own in the element list and applies to the constant after
    // it. That is why "[2] =" is followed by 3 with no comma between them.
    a_constant* designator = alloc_constant(ck_designator);
    designator->variant.designator.index = 2;
    a_constant* first = IntConstant(1);
    a_constant* last = IntConstant(3);
    first->next = designator;
    designator->next = last;
    aggregate->variant.aggregate.first = first;
    aggregate->variant.aggregate.last = last;
    EXPECT_EQ(ConstantText(aggregate), "{1, [2] = 3}");

    a_constant* repeat = alloc_constant(ck_init_repeat);
    repeat->variant.init_repeat.constant = IntConstant(0);
    repeat->variant.init_repeat.count = 4;
    EXPECT_EQ(ConstantText(repeat), "<4 repetitions of 0>");

    a_constant* null_pointer = IntConstant(0);
    null_pointer->type = Ptr(Int(ik_char));
    // The flag asks for the cast to be written, giving "(char *)0".
    null_pointer->flags |= cf_explicit_cast;
    EXPECT_EQ(ConstantText(null_pointer), "(char *)0");

    a_constant* forwarded = IntConstant(99);
    // A constant with a forward link is written as the one it points to, so 99 never appears.
    forwarded->forward_link = IntConstant(4);
    EXPECT_EQ(ConstantText(forwarded), "4");

    a_constant* error = alloc_constant(ck_error);
    error->type = get_error_type();
    EXPECT_EQ(ConstantText(error), "<error-constant>");
    // The placeholder is fine for a reader but is not valid source, so the same constant that was
    // just written now ends in an internal error.
    block_.compilable_output = TRUE;
    ExpectInternalError([&] { ConstantText(error); },
                        "form_constant: cannot write <error-constant> in compilable output");
    // The block outlives the caught exception, so the flag must be put back by hand. Text left
    // over from the failed call does no harm, as Text clears the string first.
    block_.compilable_output = FALSE;
    // The type is deliberately left as allocated, which is null.
    a_constant* untyped = alloc_constant(ck_integer);
    ExpectInternalError([&] { ConstantText(untyped); }, "form_constant: constant with null type");
}

TEST_F(IlTextTest, AddressConstants) {
    a_variable* v = Variable(0, "table");
    v->type = Array(Int(), 8);
    a_constant* element = alloc_constant(ck_address);
    set_variable_address_constant(v, element, FALSE);
    element->type = Ptr(Int());
    // Offsets are in bytes and an int takes two here, so 6 bytes lead to element 3.
    element->variant.address.offset = 6;
    EXPECT_EQ(ConstantText(element), "&table[3]");

    a_constant* odd = alloc_constant(ck_address);
    set_variable_address_constant(v, odd, FALSE);
    odd->type = Ptr(Array(Int(), 8));
    // Byte 3 lies inside element 1, which starts at byte 2. The remaining byte can only be added
    // through a char pointer, hence "(char *)&table[1] + 1".
    odd->variant.address.offset = 3;
    EXPECT_EQ(ConstantText(odd), "(char *)&table[1] + 1");

    a_constant* cast = alloc_constant(ck_address);
    set_variable_address_constant(v, cast, FALSE);
    cast->type = Ptr(Int(ik_char));
    cast->flags |= cf_explicit_cast;
    EXPECT_EQ(ConstantText(cast), "(char *)&table[0]");
}

TEST_F(IlTextTest, NamesAndPlaceholders) {
    CPlusPlus();
    a_namespace* ns = alloc_namespace(FALSE);
    ns->source_corresp.name = Name("N");
    a_type* outer = Class(tk_class, "Outer");
    outer->source_corresp.parent.namespace_entry = ns;
    a_type* inner = Class(tk_struct, "Inner");
    // This flag marks the parent as a class; Outer, without it, has a namespace as its parent.
    // Following the two links outward yields "N::Outer::Inner".
    inner->source_corresp.flags2 |= scf2_class_member;
    inner->source_corresp.parent.class_type = outer;
    a_routine* unnamed = alloc_routine();
    a_routine* constructor = alloc_routine();
    // The routine has no name either, but its special kind picks a more telling placeholder than
    // "<unnamed>".
    constructor->special_kind = sfk_constructor;
    // The entity is an untyped pointer, so kind must match what it points to; form_name has
    // nothing else to tell it how to read the entity.
    struct Case {
        void* entity;
        int kind;
        const char* text;
    } cases[] = {
        {inner, iek_type, "N::Outer::Inner"},
        {Variable(0, nullptr), iek_variable, "<unnamed>"},
        {unnamed, iek_routine, "<unnamed>"},
        {constructor, iek_routine, "<constructor>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text([&](an_output_control_block* b) { form_name(c.entity, c.kind, b); }),
                  c.text);
    EXPECT_EQ(TypeText(Ptr(inner)), "N::Outer::Inner *");
    block_.compilable_output = TRUE;
    ExpectInternalError([&] { TypeText(inner); }, "form_name: doesn't handle compilable output");
}

// The numbers come in pairs around the end of a range: 10 and 2 are the last valid kinds, and one
// more gives a marker string instead of a read past the table.
TEST(IlTextNames, KindNames) {
    EXPECT_STREQ(integer_kind_name(10), "unsigned long long");
    EXPECT_STREQ(integer_kind_name(11), "**BAD-INT-KIND**");
    EXPECT_STREQ(float_kind_name(2), "long double");
    EXPECT_STREQ(float_kind_name(3), "**BAD-FLOAT-KIND**");
    EXPECT_STREQ(vyr_segment_operator_string(1), "__segment_end");
}

} // namespace
