// Prelowered classes built here in IL: the fields that make their bases and
// virtual bases explicit, the subobject type of a class with virtual bases,
// generated fields that meet members at their offset, and the conversions
// between pointers to related classes.

#include "frontend/il_render_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/declarator.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_expr.h"
#include "parser/qor/types.h"

#include <deque>
#include <string>
#include <vector>

namespace {

class LowerClassTest : public LoweredUnitTest {
public:
    LowerClassTest() : LoweredUnitTest("unit.cpp") {}

protected:
    void SetUp() override {
        LoweredUnitTest::SetUp();
        // A unit whose state the classes below live in; N::B comes from it.
        ASSERT_EQ(Parse(CPlusPlus, "namespace N { struct B { int c; }; } N::B nb;"), "");
        lowering_in_progress = TRUE;
        int_size_ = get_integer_type(ik_int)->size;
    }
    void TearDown() override {
        lowering_in_progress = FALSE;
        LoweredUnitTest::TearDown();
    }

    char* Text(const std::string& text) {
        names_.push_back(text);
        return names_.back().data();
    }
    a_field* Member(a_type* class_type, const char* name, a_type* type, uint64_t offset) {
        a_field* field = alloc_field();
        field->source_corresp.name = Text(name);
        field->type = type;
        field_byte_offset(field) = uintptr_t(offset);
        field_container_offset(field) = uintptr_t(offset);
        vyr_make_class_member(nullptr, &field->source_corresp, class_type);
        a_field** link = &class_type->variant.class_struct_union.field_list;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = field;
        return field;
    }
    // A laid-out class with int members at the offsets; its size without
    // virtual bases is nv_size (0: all of it).
    a_type* Class(const char* name, std::vector<std::pair<const char*, uint64_t>> members,
                  uint64_t size, uint64_t nv_size = 0) {
        a_type* type = alloc_type(tk_struct);
        type->source_corresp.name = Text(name);
        for (auto& [member, offset] : members)
            Member(type, member, get_integer_type(ik_int), offset);
        type->size = size;
        type->alignment = 1;
        type->flags &= uint8_t(~tf_incomplete);
        type->variant.class_struct_union.class_flags3 |= ctf3_layout_done;
        set_class_non_virtual_layout(type, nv_size != 0 ? nv_size : size, 1);
        return type;
    }
    a_base_class* Base(a_type* derived, a_type* base, uint8_t flags, uint64_t offset) {
        a_base_class* entry = alloc_base_class();
        entry->derived_class = derived;
        entry->type = base;
        entry->flags = flags;
        base_class_offset(entry) = uintptr_t(offset);
        a_base_class** link = &derived->variant.class_struct_union.extra_info->base_classes;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = entry;
        return entry;
    }
    // The fields as "name@offset", in list order.
    static std::string Fields(a_type* type) {
        std::string text;
        for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr; f = f->next)
            text += (text.empty() ? "" : " ") + std::string(f->source_corresp.name) + "@" +
                    std::to_string(field_byte_offset(f));
        return text;
    }
    static a_field* FieldNamed(a_type* type, const std::string& name) {
        for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr; f = f->next)
            if (name == f->source_corresp.name)
                return f;
        return nullptr;
    }
    static a_type* NamespaceB() {
        a_variable* nb = primary_trans_unit->file_scope->variables;
        return nb != nullptr ? skip_typerefs(nb->type) : nullptr;
    }
    a_variable* Pointer(const char* name, a_type* class_type) {
        a_variable* variable = alloc_variable(2);
        variable->source_corresp.name = Text(name);
        variable->type = make_pointer_type(class_type);
        return variable;
    }
    // A cast of the variable's pointer through the classes, one node each.
    static an_expr_node* Casts(an_expr_operator_kind op, an_expr_node* operand,
                               std::vector<a_type*> classes) {
        for (a_type* c : classes) {
            operand->next = nullptr;
            operand = make_operator_node(op, make_pointer_type(c), operand);
        }
        return operand;
    }
    std::deque<std::string> names_;
    uint64_t int_size_ = 0;
};

TEST_F(LowerClassTest, BasesBecomeFieldsBeforeTheMembers) {
    uint64_t i = int_size_;
    a_type* b = Class("B", {{"b", 0}}, i);
    a_type* d = Class("D", {{"d", i}}, 2 * i);
    Base(d, b, bcf_direct, 0);
    prelower_class_type(d);
    EXPECT_EQ(Fields(d), "__b_B@0 d@" + std::to_string(i));
    a_field* base = FieldNamed(d, "__b_B");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->type, b);
    EXPECT_TRUE(base->flags & ff_generated);
    EXPECT_TRUE(base->flags & ff_base_subobject);
    EXPECT_EQ(base->source_corresp.parent.class_type, d);
    // Without virtual bases a class is its own subobject type.
    EXPECT_EQ(subobject_type_of(d), d);
    EXPECT_EQ(subobject_type_of(b), b);
    // A second prelowering changes nothing.
    prelower_class_type(d);
    EXPECT_EQ(Fields(d), "__b_B@0 d@" + std::to_string(i));

    // A base in a namespace is named by its encoding; an empty base and an
    // indirect one get no field; a second base sits at its offset.
    a_type* nb = NamespaceB();
    ASSERT_NE(nb, nullptr);
    a_type* e = Class("E", {}, 1);
    a_type* m = Class("M", {{"m", 3 * i}}, 4 * i);
    Base(m, d, bcf_direct, 0);
    Base(m, b, 0, 0);
    Base(m, nb, bcf_direct, 2 * i);
    Base(m, e, bcf_direct | bcf_no_storage, 0);
    prelower_class_type(m);
    EXPECT_EQ(Fields(m),
              "__b_D@0 __b_Q2_1N1B@" + std::to_string(2 * i) + " m@" + std::to_string(3 * i));
}

TEST_F(LowerClassTest, VirtualBasesArePointedToAndFollowTheNonVirtualPart) {
    uint64_t i = int_size_;
    uint64_t p = targ_sizeof_virtual_base_ptr;
    a_type* v = Class("V", {{"v", 0}}, i);
    // D : virtual V { int d; }: the pointer, d, then V.
    a_type* d = Class("D", {{"d", p}}, p + 2 * i, p + i);
    a_base_class* vbase = Base(d, v, bcf_direct | bcf_virtual, p + i);
    base_class_vbptr_offset(vbase) = 0;
    prelower_class_type(d);
    EXPECT_EQ(Fields(d), "__p_V@0 d@" + std::to_string(p) + " __v_V@" + std::to_string(p + i));
    a_field* pointer = FieldNamed(d, "__p_V");
    ASSERT_NE(pointer, nullptr);
    EXPECT_FALSE(pointer->flags & ff_base_subobject);
    EXPECT_TRUE(FieldNamed(d, "__v_V")->flags & ff_base_subobject);
    a_type* pointed = skip_typerefs(type_pointed_to(pointer->type));
    EXPECT_EQ(pointed, v);
    // D as a subobject: the pointer and d, of the size without V.
    a_type* so = subobject_type_of(d);
    ASSERT_NE(so, nullptr);
    ASSERT_NE(so, d);
    EXPECT_STREQ(so->source_corresp.name, "__SO__1D");
    EXPECT_STREQ(so->source_corresp.alternate_name, "D as subobject");
    EXPECT_EQ(Fields(so), "__p_V@0 d@" + std::to_string(p));
    EXPECT_FALSE(FieldNamed(so, "__p_V")->flags & ff_base_subobject);
    EXPECT_EQ(FieldNamed(so, "d")->source_corresp.parent.class_type, so);
    EXPECT_EQ(so->size, p + i);
    EXPECT_EQ(class_of_subobject_type(so), d);
    EXPECT_EQ(d->next, so);

    // J : D, with V reached through D's pointer: J's base field has D's
    // subobject type, and J keeps no pointer of its own.
    a_type* j = Class("J", {{"j", p + i}}, p + 3 * i, p + 2 * i);
    Base(j, d, bcf_direct, 0);
    a_base_class* jv = Base(j, v, bcf_virtual, p + 2 * i);
    base_class_vbptr_offset(jv) = 0;
    base_class_vbptr_inherited_from(jv) = j->variant.class_struct_union.extra_info->base_classes;
    prelower_class_type(j);
    EXPECT_EQ(Fields(j),
              "__b_D@0 j@" + std::to_string(p + i) + " __v_V@" + std::to_string(p + 2 * i));
    EXPECT_EQ(FieldNamed(j, "__b_D")->type, so);

    // A J* reaches V through D's pointer; a J object at V's offset.
    IlRender render;
    a_variable* pj = Pointer("pj", j);
    EXPECT_EQ(render.Expr(make_vbase_class_lvalue(pj, jv, FALSE)),
              "(* (sel (sel pj .__b_D) .__p_V))");
    EXPECT_EQ(render.Expr(make_vbase_class_lvalue(pj, jv, TRUE)), "(sel pj .__v_V)");
}

TEST_F(LowerClassTest, GeneratedFieldsMayShareOnlyOffsetsWithoutStorage) {
    uint64_t i = int_size_;
    a_type* c = Class("C", {{"x", 0}}, 3 * i);
    // A zero-length array, and a bit-field that starts inside a byte.
    a_type* empty = alloc_type(tk_array);
    empty->variant.array.element_type = get_integer_type(ik_int);
    empty->flags &= uint8_t(~tf_incomplete);
    Member(c, "z", empty, i);
    a_field* bits = Member(c, "f", get_integer_type(ik_int), 2 * i);
    bits->flags |= ff_bit_field;
    field_bit_offset(bits) = 3;
    field_bit_size(bits) = 2;
    add_field("__b_Z", get_integer_type(ik_int), i, c);
    add_field("__b_Y", get_integer_type(ik_int), 2 * i, c);
    EXPECT_EQ(Fields(c), "x@0 z@" + std::to_string(i) + " __b_Z@" + std::to_string(i) + " f@" +
                             std::to_string(2 * i) + " __b_Y@" + std::to_string(2 * i));
    EXPECT_EQ(field_at_offset_if_any(c, i)->source_corresp.name, std::string("__b_Z"));
    ExpectInternalError([&] { add_field("__b_X", get_integer_type(ik_int), 0, c); },
                        "add_field: two fields have the same offset");
    // A bit-field at bit 0 has storage there.
    field_bit_offset(bits) = 0;
    ExpectInternalError([&] { add_field("__b_W", get_integer_type(ik_int), 2 * i, c); },
                        "add_field: two fields have the same offset");
}

TEST_F(LowerClassTest, PointersConvertByTheBaseOffsetAndNullStaysNull) {
    uint64_t i = int_size_;
    // D : A, B with B after A.
    a_type* a = Class("A", {{"a", 0}}, i);
    a_type* b = Class("B", {{"b", 0}}, i);
    a_type* d = Class("D", {{"d", 2 * i}}, 3 * i);
    Base(d, a, bcf_direct, 0);
    Base(d, b, bcf_direct, i);
    a_type* e = Class("E", {{"e", 0}}, 4 * i);
    // E : D, after its own member: two steps to B.
    Base(e, d, bcf_direct, i);
    std::string off = std::to_string(i);
    IlRender render;
    a_variable* pd = Pointer("pd", d);
    a_variable* pb = Pointer("pb", b);
    a_variable* pe = Pointer("pe", e);
    a_variable* object = alloc_variable(2);
    object->source_corresp.name = Text("obj");
    object->type = d;
    const std::vector<std::pair<an_expr_node*, std::string>> table = {
        // A null pointer stays null; the base at offset 0 needs no test.
        {Casts(eok_derived_to_base, make_variable_node(pd), {b}),
         "(?: (op78 pd 0) (sel pd .__b_B) 0)"},
        {Casts(eok_derived_to_base, make_variable_node(pd), {a}), "(sel pd .__b_A)"},
        // An object's address is never null.
        {Casts(eok_derived_to_base, make_address_of_variable_node(object), {b}),
         "(sel &obj .__b_B)"},
        // A chain is one conversion with one test.
        {Casts(eok_derived_to_base, make_variable_node(pe), {d, b}),
         "(?: (op78 pe 0) (sel (sel pe .__b_D) .__b_B) 0)"},
        // Toward the derived class the offsets are subtracted.
        {Casts(eok_base_to_derived, make_variable_node(pb), {d}),
         "(?: (op78 pb 0) (cast (op55 (cast pb) " + off + ")) 0)"},
        {Casts(eok_base_to_derived, make_variable_node(pb), {d, e}),
         "(?: (op78 pb 0) (cast (op55 (cast pb) " + std::to_string(2 * i) + ")) 0)"},
    };
    for (auto& [cast, lowered] : table) {
        SCOPED_TRACE(lowered);
        lower_related_class_cast(cast, FALSE);
        EXPECT_EQ(render.Expr(cast), lowered);
    }
    // Nor is this.
    a_scope routine_scope{};
    routine_scope.kind = sck_function;
    a_variable* self = Pointer("self", d);
    routine_scope.function.variable_1 = self;
    curr_lowered_routine_scope = &routine_scope;
    an_expr_node* from_this = Casts(eok_derived_to_base, make_variable_node(self), {b});
    lower_related_class_cast(from_this, FALSE);
    curr_lowered_routine_scope = nullptr;
    EXPECT_EQ(render.Expr(from_this), "(sel self .__b_B)");
    // A reference is never null: no test.
    an_expr_node* reference = Casts(eok_derived_to_base, make_variable_node(pd), {b});
    lower_related_class_cast(reference, TRUE);
    EXPECT_EQ(render.Expr(reference), "(sel pd .__b_B)");
}

TEST_F(LowerClassTest, ConstructorsAreGivenAPointerToEachVirtualBase) {
    uint64_t i = int_size_;
    uint64_t p = targ_sizeof_virtual_base_ptr;
    a_type* v = Class("V", {{"v", 0}}, i);
    a_type* w = Class("W", {{"w", 0}}, i);
    a_type* d = Class("D", {{"d", 2 * p}}, 2 * p + 3 * i, 2 * p + i);
    base_class_vbptr_offset(Base(d, v, bcf_direct | bcf_virtual, 2 * p + i)) = 0;
    base_class_vbptr_offset(Base(d, w, bcf_direct | bcf_virtual, 2 * p + 2 * i)) = p;
    // D(int) and ~D().
    auto member = [&](uint8_t kind, a_type* param) {
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = get_void_type();
        a_routine_type_supplement* info = type->variant.routine.extra_info;
        info->this_class = d;
        info->flags3 |= kind | rtf3_prototyped;
        if (param != nullptr)
            info->param_type_list = alloc_param_type(param);
        return type;
    };
    a_type* ctor = member(rtf3_constructor, get_integer_type(ik_int));
    a_type* lowered = skip_typerefs(lower_routine_type(ctor));
    a_param_type* first = lowered->variant.routine.extra_info->param_type_list;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(this_param_of_lowered_routine_type(lowered), first);
    ASSERT_NE(first->next, nullptr);
    ASSERT_NE(first->next->next, nullptr);
    EXPECT_EQ(skip_typerefs(type_pointed_to(first->next->type)), v);
    EXPECT_EQ(skip_typerefs(type_pointed_to(first->next->next->type)), w);
    EXPECT_TRUE(first->next->flags & pf_added_by_lowering);
    a_param_type* declared = first_declared_parameter(lowered);
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared, first->next->next->next);
    EXPECT_EQ(skip_typerefs(declared->type), get_integer_type(ik_int));
    // The destructor takes the flags after this.
    a_type* dtor = member(rtf3_destructor, nullptr);
    EXPECT_TRUE(lowered_destructor_takes_flags(dtor));
}

} // namespace
