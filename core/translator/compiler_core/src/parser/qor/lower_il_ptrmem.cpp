// Pointers to members: their representations, the lowering of their
// constants and of the operations on them (conversions between base and
// derived classes, comparisons, the application of a pointer to data member
// and calls through a pointer to member function).

#include "parser/qor/lower_il_ptrmem.h"

#include "parser/PaTargetHooks.h"

#include "parser/qor/error.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <unordered_map>
#include <vector>

namespace {

// Lowers C++ pointers to members into plain integers and structures. A pointer to data member
// becomes an integer holding the byte offset plus one, so that 0 can mean null; a pointer to
// member function becomes a structure { d, i, f } that make_mptr_type builds once per unit.
// Constants are rewritten in place by lower_ptr_to_member_constant, while
// lower_ptr_to_member_operation picks the rewriting for an expression node and overwrites that
// node with the new tree. The trees read member-function values through a variable, since several
// fields of one value are needed and its expression must run only once. The cached field pointers
// are null until make_mptr_type has run in the current unit, so code that uses them calls it
// first.
constexpr int msg_overflow_of_class = 1254;
constexpr int msg_overflow = 1255;
constexpr an_expr_operator_kind eok_pm_equal = 85;
constexpr an_expr_operator_kind eok_pm_not_equal = 86;
constexpr an_expr_operator_kind eok_pm_assign = 89;
constexpr an_expr_operator_kind eok_pm_select = 112;
constexpr an_expr_operator_kind eok_call = 129;
constexpr an_expr_operator_kind eok_pm_call = 131;

// The structure and its fields (per unit).
a_type* mptr_type = nullptr;
// d is the byte adjustment applied to the object address. i selects the meaning of f: 0 is the
// null pointer, all ones (0xFFFF in 16 bits) a non-virtual function whose address is in f.fptr,
// and another value a virtual index, with f.voff giving the offset of the table pointer.
a_field* mptr_d = nullptr;
a_field* mptr_i = nullptr;
a_field* mptr_f = nullptr;
a_field* mptr_fptr = nullptr;
a_field* mptr_voff = nullptr;
// The static variables of member-function constants, by the unit that made
// them and what the constant designates: its class, member and class
// adjustment.
struct a_constant_key {
    trans_unit_record* unit;
    a_type* class_type;
    void* member;
    // Compared by address, so two equal constants that reach the class through distinct path
    // entries get separate variables, which costs space but not correctness.
    a_base_class* path;
    uint8_t flags;
    bool operator==(const a_constant_key& other) const {
        return unit == other.unit && class_type == other.class_type && member == other.member &&
               path == other.path && flags == other.flags;
    }
};
struct a_constant_key_hash {
    // Unit, path and flags are left out of the hash; keys that differ only there fall into the
    // same bucket and are told apart by operator==.
    size_t operator()(const a_constant_key& key) const {
        return std::hash<void*>()(key.member) ^ (std::hash<void*>()(key.class_type) << 1);
    }
};
std::unordered_map<a_constant_key, a_variable*, a_constant_key_hash> constant_variables;

a_field* new_field(const char* name, a_type* type) {
    a_field* field = alloc_field();
    field->source_corresp.name = lowered_text(name);
    field->type = type;
    return field;
}

// The fields must already be linked through next, because the layout computed here walks the list
// to place them and to give the record its size and alignment.
a_type* make_record(a_type_kind kind, a_field* fields) {
    a_type* record = alloc_type(kind);
    record->variant.class_struct_union.field_list = fields;
    record->flags &= uint8_t(~tf_incomplete);
    layout_class_type(record);
    add_to_types_list(record, 0);
    return record;
}

a_type* difference_type() {
    return get_integer_type(an_integer_kind(targ_member_offset_int_kind));
}

a_type* index_type() {
    return get_integer_type(ik_unsigned_short);
}

a_type* class_of_ptr_to_member(a_type* type) {
    return skip_typerefs(pm_class_type(skip_typerefs(type)));
}

// Overwrites the next links of both operands, so neither may still belong to another operand list
// whose remainder is needed.
an_expr_node* binary(an_expr_operator_kind op, a_type* type, an_expr_node* left,
                     an_expr_node* right) {
    left->next = right;
    right->next = nullptr;
    return make_operator_node(op, type, left);
}

// The node after the integral promotions.
an_expr_node* promoted(an_expr_node* node) {
    a_type* type = type_after_integral_promotion(unqualified_type(node->type));
    // When promotion changes nothing the same node comes back with its next link untouched; only
    // the cast path clears it.
    if (identical_types(type, unqualified_type(node->type)))
        return node;
    node->next = nullptr;
    return make_implicit_cast_node(node, type);
}

an_expr_node* int_constant_of_type(int64_t value, a_type* type) {
    a_constant constant;
    // The value is handed over as its low and high 32-bit halves, so -1 gives 0xFFFFFFFF in both.
    // The type must be an integer type, as its kind is read directly.
    set_integer_constant(&constant, uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32),
                         skip_typerefs(type)->variant.integer.int_kind);
    constant.type = type;
    return make_constant_node(&constant);
}

// The comparison of two integers after the integral promotions, as int.
an_expr_node* compare(const char* token, an_expr_node* left, an_expr_node* right) {
    left->next = nullptr;
    right->next = nullptr;
    // The promoted type of the left operand decides the type of the comparison, and the right one
    // is cast to it when it differs. An unsigned short i compared with an unsigned short 0 is thus
    // compared as int where int is the wider type.
    left = promoted(left);
    a_type* type = unqualified_type(left->type);
    if (!identical_types(unqualified_type(right->type), type))
        right = make_implicit_cast_node(right, type);
    return binary(which_binary_operator(token, skip_typerefs(type)), get_integer_type(ik_int), left,
                  right);
}

an_expr_node* logical(an_expr_operator_kind op, an_expr_node* left, an_expr_node* right) {
    return binary(op, get_integer_type(ik_int), left, right);
}

// A pointer-to-member-function value read through a variable: a named one
// or a temporary that *assignment sets (null when none is needed).
struct a_pm_value {
    a_variable* variable;
    an_expr_node* assignment;
};

a_pm_value pm_value(an_expr_node* operand) {
    operand->next = nullptr;
    // A plain variable can be read any number of times without side effects, so it is used as it
    // stands. Another operand is turned into an assignment to a temporary, and the caller must
    // place that assignment ahead of every read, which with_assignments does.
    if (operand->kind == enk_variable)
        return {operand->variant.variable, nullptr};
    operand->type = make_mptr_type();
    a_variable* temp = assign_expr_to_temp(operand);
    return {temp, operand};
}

// The address of a field of the value.
an_expr_node* field_address(const a_pm_value& value, a_field* field) {
    an_expr_node* address = make_address_of_variable_node(value.variable);
    // The variable may still be declared with its pointer-to-member type, so the address is
    // retyped to point to the structure before one of its fields is selected.
    address->type = make_pointer_type(make_mptr_type());
    return make_field_selection_node(address, field);
}

an_expr_node* field_of(const a_pm_value& value, a_field* field) {
    an_expr_node* address = make_address_of_variable_node(value.variable);
    address->type = make_pointer_type(make_mptr_type());
    return make_field_lvalue_node(address, field);
}

// A member of the union f.
an_expr_node* f_member(const a_pm_value& value, a_field* member) {
    return make_field_lvalue_node(field_address(value, mptr_f), member);
}

// The value of f through its larger member.
an_expr_node* f_value(const a_pm_value& value) {
    // Comparing the smaller member would leave some bytes of f out: with an 8-byte fptr and a
    // 4-byte voff, two functions could differ only in the upper half. The pointer is cast to an
    // integer of its own size because compare works on integers.
    a_field* larger = mptr_fptr->type->size >= mptr_voff->type->size ? mptr_fptr : mptr_voff;
    an_expr_node* member = f_member(value, larger);
    if (larger == mptr_fptr)
        return make_implicit_cast_node(
            member, get_integer_type(an_integer_kind(int_kind_for_size_and_alignment(
                        mptr_fptr->type->size, mptr_fptr->type->alignment, FALSE))));
    return member;
}

an_expr_node* with_assignments(const std::vector<a_pm_value>& values, an_expr_node* expr) {
    // Walking backwards leaves the first value outermost and so evaluated first: {x, y} gives (x =
    // ..., (y = ..., expr)). The type of the expression is put back on each comma node.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it->assignment == nullptr)
            continue;
        a_type* type = expr->type;
        expr = make_comma_node(it->assignment, expr);
        expr->type = type;
    }
    return expr;
}

// The byte address of the object plus a value, as a pointer of the type.
an_expr_node* object_plus(an_expr_node* object, an_expr_node* bytes, a_type* result_type) {
    object->next = nullptr;
    // The memory attributes of the pointed-to object are carried over to the char pointer, so the
    // address arithmetic stays in the same memory; other qualifiers are dropped here and come back
    // with the cast to the result type.
    a_type_qualifier_set memory = keep_type_qualifiers(
        accumulated_type_qualifiers(type_pointed_to(object->type), FALSE), tq_memory_attribute);
    a_type* byte = get_integer_type(ik_char);
    a_type* byte_pointer =
        make_pointer_type(qualifiers_are_empty(memory) ? byte : make_qualified_type(byte, memory));
    an_expr_node* start = make_implicit_cast_node(object, byte_pointer);
    a_type* offset_type = get_integer_type(ik_int);
    if (!identical_types(unqualified_type(bytes->type), offset_type))
        bytes = make_implicit_cast_node(bytes, offset_type);
    // Adding to a pointer to char makes the offset count in bytes whatever the class size; the
    // offset itself is computed as int.
    an_expr_node* sum = binary(eok_pointer_add, byte_pointer, start, bytes);
    return make_implicit_cast_node(sum, result_type);
}

// The offset of the table pointer in the class.
int64_t vptr_offset_of(a_type* class_type) {
    a_type* own = class_of_subobject_type(skip_typerefs(class_type));
    if (!class_has_virtual_functions(own))
        internal_error("repr_for_ptr_to_member_function_constant: class has no virtual functions");
    // The class is prelowered before the position of its table pointer is asked for, as that
    // position belongs to the class layout.
    prelower_class_type(own);
    return int64_t(vptr_position(own));
}

a_boolean is_null_member(a_constant* constant) {
    return constant->variant.ptr_to_member.routine == nullptr;
}

// The aggregate { d, i, f } of a pointer-to-member-function constant.
a_constant* mptr_aggregate(a_constant* constant) {
    // Besides giving the type, this call fills in mptr_f and mptr_fptr, which are dereferenced
    // below.
    make_mptr_type();
    a_type* class_type = class_of_ptr_to_member(constant->type);
    a_ptr_to_member_function_repr parts = repr_for_ptr_to_member_function_constant(constant);
    a_constant* d = alloc_constant(ck_integer);
    convert_internal_value(parts.d, class_type, an_integer_kind(targ_member_offset_int_kind), d);
    a_constant* i = alloc_constant(ck_integer);
    convert_internal_value(int64_t(parts.i), class_type, ik_unsigned_short, i);
    a_constant* f = nullptr;
    // Non-virtual functions get an address constant, marked as used so that the routine is kept.
    // Virtual and null ones have no routine here and store voff instead, which is 0 for null.
    if (parts.routine != nullptr) {
        f = alloc_constant(ck_address);
        set_routine_address_constant(parts.routine, f, TRUE);
        parts.routine->flags2 |= rf2_used;
        f->type = mptr_fptr->type;
        f->flags |= cf_typed_by_conversion;
    } else {
        f = alloc_constant(ck_integer);
        convert_internal_value(parts.voff, class_type, an_integer_kind(targ_member_offset_int_kind),
                               f);
    }
    a_constant* u = alloc_constant(ck_aggregate);
    u->type = mptr_f->type;
    u->variant.aggregate.first = u->variant.aggregate.last = f;
    // The three constants are chained in the order of the structure's fields, since an aggregate
    // is matched to its fields by position; f is wrapped in an aggregate of its own for the union.
    d->next = i;
    i->next = u;
    a_constant* aggregate = alloc_constant(ck_aggregate);
    aggregate->type = make_mptr_type();
    aggregate->variant.aggregate.first = d;
    aggregate->variant.aggregate.last = u;
    return aggregate;
}

// operand != null, as int.
an_expr_node* non_null_test(an_expr_node* operand) {
    make_mptr_type();
    operand->next = nullptr;
    if (is_ptr_to_member_function_type(operand->type)) {
        a_pm_value value = pm_value(operand);
        // Testing i alone is enough: it is 0 for null, all ones for a non-virtual function and the
        // table index for a virtual one. d and f say nothing about null.
        return with_assignments(
            {value}, compare("!=", field_of(value, mptr_i), int_constant_of_type(0, index_type())));
    }
    a_type* type = ptr_to_data_member_int_type();
    operand->type = type;
    return compare("!=", operand, int_constant_of_type(0, type));
}

} // namespace

// ---------------------------------------------------------------------------
// Representations

a_type* make_mptr_type() {
    if (mptr_type != nullptr)
        return mptr_type;
    a_memory_region saved = no_region;
    // The types are cached for the whole unit, so they are allocated in the file scope region
    // rather than in that of the routine being lowered. The previous region must be restored
    // before leaving.
    switch_to_file_scope_region(&saved);
    a_type* routine = make_generated_routine_type(get_void_type(), nullptr, nullptr, nlk_c);
    mptr_fptr = new_field("fptr", make_pointer_type(routine));
    mptr_voff = new_field("voff", difference_type());
    mptr_fptr->next = mptr_voff;
    a_type* f_union = make_record(tk_union, mptr_fptr);
    mptr_d = new_field("d", difference_type());
    mptr_i = new_field("i", index_type());
    mptr_f = new_field("f", f_union);
    mptr_d->next = mptr_i;
    mptr_i->next = mptr_f;
    mptr_type = make_record(tk_struct, mptr_d);
    switch_back_to_region(saved);
    // The layout computed from the fields has to agree with the configured size and alignment,
    // because other code may take the size of such a pointer from the target settings.
    if (mptr_type->size != targ_sizeof_ptr_to_member_function ||
        mptr_type->alignment != targ_alignof_ptr_to_member_function)
        internal_error("make_mptr_type: target config of pointer-to-member-function is incorrect");
    return mptr_type;
}

a_type* ptr_to_data_member_int_type() {
    return get_integer_type(int_kind_for_size_and_alignment(
        targ_sizeof_ptr_to_data_member, targ_alignof_ptr_to_data_member, FALSE));
}

// Types other than pointers to members, null included, are returned unchanged, so a caller need
// not test first.
a_type* ptr_to_member_representation(a_type* type) {
    a_type* t = type != nullptr ? skip_typerefs(type) : nullptr;
    if (t == nullptr || t->kind != tk_ptr_to_member)
        return type;
    return is_routine_type(t->variant.ptr_to_member.type) ? make_mptr_type()
                                                          : ptr_to_data_member_int_type();
}

a_boolean is_ptr_to_member_function_type(a_type* type) {
    a_type* t = skip_typerefs(type);
    // Lowering retypes operands to the structure in place, so an operand already lowered must
    // still be recognised. The data member test has no such case, because its lowered form is an
    // ordinary integer type.
    if (mptr_type != nullptr && t == mptr_type)
        return TRUE;
    return t->kind == tk_ptr_to_member && is_routine_type(t->variant.ptr_to_member.type);
}

a_boolean is_ptr_to_data_member_type(a_type* type) {
    a_type* t = skip_typerefs(type);
    return t->kind == tk_ptr_to_member && !is_routine_type(t->variant.ptr_to_member.type);
}

// ---------------------------------------------------------------------------
// Constants

int64_t constant_adjustment(a_constant* constant) {
    a_base_class* entry = constant->variant.ptr_to_member.base_class_path;
    if (entry == nullptr)
        return 0;
    int64_t offset = int64_t(base_class_offset(entry));
    // Bit 0x01 of the flags reverses the direction: a path entry at offset 8 gives 8 without it
    // and -8 with it.
    return (constant->variant.ptr_to_member.member_flags & 0x01) ? -offset : offset;
}

int64_t ptr_to_data_member_offset(a_constant* constant) {
    if (constant->kind != ck_ptr_to_member || (constant->variant.ptr_to_member.member_flags & 0x02))
        internal_error("ptr_to_data_member_offset: not a pointer to data member");
    if (is_null_member(constant))
        return 0;
    a_field* field = constant->variant.ptr_to_member.field;
    // The field's own offset is relative to the class that directly holds it. For a member at 4
    // inside an anonymous structure at 8, the loop below adds 8 and the offset becomes 12.
    int64_t offset = int64_t(field_byte_offset(field));
    // A member of an anonymous union or structure: the offsets of the
    // anonymous members that hold it, from the named class.
    a_type* named = class_of_ptr_to_member(constant->type);
    std::vector<a_field*> path;
    if (is_class_kind_type(named) && anonymous_member_path(named, field, &path)) {
        for (a_field* anonymous : path)
            offset += int64_t(field_byte_offset(anonymous));
    }
    // The added 1 keeps a member at offset 0 apart from null: it is stored as 1. A field at byte 4
    // with a base adjustment of 8 gives 4 + 1 + 8 = 13. lower_data_member_application takes the 1
    // off again.
    return offset + 1 + constant_adjustment(constant);
}

a_ptr_to_member_function_repr repr_for_ptr_to_member_function_constant(a_constant* constant) {
    a_ptr_to_member_function_repr parts{0, 0, nullptr, 0};
    if (is_null_member(constant))
        return parts;
    // The adjustment applies to virtual and non-virtual functions alike; null returned earlier, so
    // its d stays 0.
    parts.d = constant_adjustment(constant);
    a_routine* routine = constant->variant.ptr_to_member.routine;
    if (routine->flags1 & rf1_virtual) {
        parts.i = routine_virtual_index(routine);
        a_type* class_type = routine->source_corresp.parent.class_type;
        // The offset is taken in the class that declares the function, not in the class of the
        // pointer type. This fits lower_pm_call, which adds voff to the object address after d has
        // been applied.
        parts.voff = vptr_offset_of(class_type);
    } else {
        // All ones marks a non-virtual function. It passes through convert_internal_value as -1
        // and is stored as 0xFFFF in an unsigned short.
        parts.i = uint64_t(-1);
        parts.routine = routine;
    }
    return parts;
}

void convert_internal_value(int64_t value, a_type* type, an_integer_kind kind, a_constant* result) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    a_boolean is_signed = int_kind_is_signed[kind];
    a_boolean fits = TRUE;
    uint64_t bits = uint64_t(value);
    // The range check and masking are for kinds narrower than 8 bytes; shifting a 64-bit value by
    // 64 would be undefined, and an 8-byte kind holds every int64_t bit pattern anyway.
    if (size < 8) {
        uint64_t mask = (uint64_t(1) << (size * 8)) - 1;
        if (is_signed) {
            // For a 2-byte signed kind the limit is 32768, so -32768 to 32767 fit and 32768 is
            // reported.
            int64_t limit = int64_t(1) << (size * 8 - 1);
            fits = value >= -limit && value < limit;
        } else {
            // All ones stands for -1 in an unsigned field.
            fits = (value >= 0 && uint64_t(value) <= mask) || value == -1;
        }
        // The bits are cut to the width and, for a signed kind, sign-extended to 64 bits again: -8
        // in 2 bytes is masked to 0xFFF8 and then becomes 0xFFFFFFFFFFFFFFF8. The constant is
        // therefore well formed even after an overflow error.
        bits &= mask;
        if (is_signed && (bits >> (size * 8 - 1)) & 1)
            bits |= ~mask;
    }
    if (!fits) {
        if (type != nullptr)
            error_at_type(msg_overflow_of_class, &error_position, type);
        else
            error_at(msg_overflow, &error_position);
    }
    set_integer_constant(result, uint32_t(bits), uint32_t(bits >> 32), kind);
    result->type = get_integer_type(kind);
}

an_expr_node* make_masked_int_constant_node(uint64_t value, an_integer_kind kind) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    if (size > 4)
        assertion_failed(__FILE__, __LINE__, "make_masked_int_constant_node:", "kind too wide");
    // Masking comes before promotion so that the constant matches a promoted field. All ones as a
    // 16-bit kind becomes 0xFFFF and promotes to 65535, just as a stored i of 0xFFFF does; an
    // unmasked -1 would compare unequal.
    uint64_t bits = size == 4 ? value & 0xFFFFFFFFu : value & ((uint64_t(1) << (size * 8)) - 1);
    a_constant constant;
    set_integer_constant(&constant, uint32_t(bits), 0, kind);
    constant.type = get_integer_type(kind);
    an_expr_node* node = make_constant_node(&constant);
    return promoted(node);
}

void lower_ptr_to_member_constant(a_constant* constant) {
    // Constants of other kinds, including those already lowered, are left alone, so a second call
    // does no harm.
    if (constant->kind != ck_ptr_to_member)
        return;
    if (constant->variant.ptr_to_member.member_flags & 0x02) {
        a_constant* aggregate = mptr_aggregate(constant);
        // The constant may be an element of a list, such as an aggregate's, so its next link is
        // kept across the overwriting.
        a_constant* next = constant->next;
        copy_constant(aggregate, constant);
        constant->next = next;
        return;
    }
    a_type* class_type = class_of_ptr_to_member(constant->type);
    // The class and the value are worked out first, because convert_internal_value replaces the
    // contents and the type they are read from.
    int64_t value = ptr_to_data_member_offset(constant);
    a_constant* next = constant->next;
    a_type* type = ptr_to_data_member_int_type();
    convert_internal_value(value, class_type, skip_typerefs(type)->variant.integer.int_kind,
                           constant);
    constant->next = next;
}

a_variable* variable_for_constant(a_constant* constant) {
    auto& ptm = constant->variant.ptr_to_member;
    // The constant must be a pointer to member function, as the variable is given the structure
    // type. The key is taken from the constant before anything is lowered, while class, member and
    // path can still be read.
    a_constant_key key{curr_trans_unit, class_of_ptr_to_member(constant->type), ptm.routine,
                       ptm.base_class_path, ptm.member_flags};
    auto found = constant_variables.find(key);
    if (found != constant_variables.end())
        return found->second;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_constant* value = alloc_constant(ck_error);
    // A copy is lowered and becomes the initializer, so the caller's constant keeps its
    // pointer-to-member form. Copy and variable live in the file scope region because later
    // routines of the unit may share them.
    copy_constant(constant, value);
    value->next = nullptr;
    lower_ptr_to_member_constant(value);
    a_variable* variable = alloc_variable(1);
    variable->type = make_qualified_type(make_mptr_type(), tq_const);
    variable->flags2 |= vf2_compiler_generated;
    variable->init_kind = 1;
    variable->initializer.constant = value;
    variable->source_corresp.position = lowering_position.start;
    set_variable_referenced_flags(variable);
    append_file_scope_variable(variable);
    vyr_check_variable_declaration(variable, FALSE);
    switch_back_to_region(saved);
    constant_variables[key] = variable;
    return variable;
}

// ---------------------------------------------------------------------------
// Operations

void lower_pm_cast(an_expr_node* node) {
    make_mptr_type();
    an_expr_operator_kind op = node->variant.operation.op;
    an_expr_node* operand = node->variant.operation.operands;
    operand->next = nullptr;
    a_type* from = class_of_subobject_type(class_of_ptr_to_member(operand->type));
    a_type* to = class_of_subobject_type(class_of_ptr_to_member(node->type));
    prelower_class_type(from);
    prelower_class_type(to);
    int64_t offset = 0;
    if (op == eok_ptm_to_base) {
        // Towards a base the offset is subtracted, towards a derived class it is added. With the
        // base at byte 8 of the derived class, a stored 13 (member at 12) becomes 5 (member at 4
        // of the base), and the other direction turns 5 into 13.
        a_base_class* base = find_base_class_entry(from, to);
        if (base->flags & bcf_virtual)
            offset = -int64_t(base_class_offset(find_virtual_base_class_of(from, to)));
        else
            offset = -int64_t(base_class_offset(base));
    } else {
        a_base_class* base = find_base_class_entry(to, from);
        if (base->flags & bcf_virtual)
            internal_error("compute_pm_cast_offset: derived class is virtual");
        offset = int64_t(base_class_offset(base));
    }
    a_boolean function = is_ptr_to_member_function_type(node->type);
    a_type* type = ptr_to_member_representation(node->type);
    // With both classes at the same address the representation does not change, null included, so
    // the operand simply takes the place of the cast.
    if (offset == 0) {
        operand->type = type;
        overwrite_node(node, operand);
        return;
    }
    if (function) {
        // t = operand, (t.i != 0 ? t.d += offset : 0), t
        a_pm_value t = pm_value(operand);
        if (t.assignment == nullptr) {
            // The operand's own variable must not change: a copy.
            an_expr_node* read = make_variable_node(t.variable);
            read->type = make_mptr_type();
            t = pm_value(read);
        }
        a_constant delta;
        // An adjustment too large for d is reported against the target class of the conversion.
        convert_internal_value(offset, to, an_integer_kind(targ_member_offset_int_kind), &delta);
        a_type* d_type = mptr_d->type;
        an_expr_node* add = binary(which_binary_operator("+=", skip_typerefs(d_type)), d_type,
                                   field_address(t, mptr_d), make_constant_node(&delta));
        an_expr_node* test =
            compare("!=", field_of(t, mptr_i), int_constant_of_type(0, index_type()));
        an_expr_node* zero = int_constant_of_type(0, d_type);
        test->next = add;
        add->next = zero;
        an_expr_node* conditional = make_operator_node(eok_conditional, d_type, test);
        an_expr_node* result = make_variable_node(t.variable);
        result->type = type;
        an_expr_node* sequence = make_comma_node(conditional, result);
        sequence->type = type;
        sequence = with_assignments({t}, sequence);
        overwrite_node(node, sequence);
        return;
    }
    // (operand != 0 ? operand + offset : 0), in int.
    operand->type = type;
    // The operand is needed both in the null test and in the sum; the copy reads a temporary, so
    // the expression itself is evaluated once, in the test that runs first.
    an_expr_node* copy = temp_copy_of_expr(operand);
    an_expr_node* test = compare("!=", operand, int_constant_of_type(0, type));
    an_expr_node* value = promoted(copy);
    a_type* int_type = get_integer_type(ik_int);
    if (!identical_types(unqualified_type(value->type), int_type))
        value = make_implicit_cast_node(value, int_type);
    // The constant is kept positive and the sign goes into the operator, so an offset of -8 is
    // emitted as a subtraction of 8.
    an_expr_node* magnitude = int_constant_of_type(offset < 0 ? -offset : offset, int_type);
    an_expr_node* sum =
        binary(which_binary_operator(offset < 0 ? "-" : "+", int_type), int_type, value, magnitude);
    sum = make_implicit_cast_node(sum, type);
    test->next = sum;
    // Null has to stay 0: adding 8 to it would give 8, which reads as a member at offset 7.
    sum->next = int_constant_of_type(0, type);
    an_expr_node* conditional = make_operator_node(eok_conditional, type, test);
    overwrite_node(node, conditional);
}

void lower_pm_comparison(an_expr_node* node) {
    make_mptr_type();
    a_boolean equal = node->variant.operation.op == eok_pm_equal;
    an_expr_node* a = node->variant.operation.operands;
    an_expr_node* b = a->next;
    a->next = nullptr;
    b->next = nullptr;
    // Data member pointers compare as integers, since the same member always has the same offset
    // plus one and null is 0.
    if (!is_ptr_to_member_function_type(a->type) && !is_ptr_to_member_function_type(b->type)) {
        a_type* type = ptr_to_data_member_int_type();
        a->type = b->type = type;
        overwrite_node(node, compare(equal ? "==" : "!=", a, b));
        return;
    }
    a_pm_value x = pm_value(a);
    a_pm_value y = pm_value(b);
    an_expr_node* result = nullptr;
    // When both i are 0 the pointers are equal whatever d and f contain, as a null value may carry
    // leftovers there. Each use builds its own field nodes, so no node sits at two places in the
    // tree.
    if (equal) {
        // a.i == b.i && (a.i == 0 || (a.d == b.d && a.f == b.f))
        an_expr_node* same_fields =
            logical(125, compare("==", field_of(x, mptr_d), field_of(y, mptr_d)),
                    compare("==", f_value(x), f_value(y)));
        an_expr_node* inner =
            logical(126, compare("==", field_of(x, mptr_i), int_constant_of_type(0, index_type())),
                    same_fields);
        result = logical(125, compare("==", field_of(x, mptr_i), field_of(y, mptr_i)), inner);
    } else {
        // a.i != b.i || (a.i != 0 && (a.d != b.d || a.f != b.f))
        an_expr_node* other_fields =
            logical(126, compare("!=", field_of(x, mptr_d), field_of(y, mptr_d)),
                    compare("!=", f_value(x), f_value(y)));
        an_expr_node* inner =
            logical(125, compare("!=", field_of(x, mptr_i), int_constant_of_type(0, index_type())),
                    other_fields);
        result = logical(126, compare("!=", field_of(x, mptr_i), field_of(y, mptr_i)), inner);
    }
    result->type = node->type;
    overwrite_node(node, with_assignments({x, y}, result));
}

void lower_data_member_application(an_expr_node* node) {
    an_expr_node* object = node->variant.operation.operands;
    an_expr_node* member = object->next;
    object->next = nullptr;
    member->next = nullptr;
    member->type = ptr_to_data_member_int_type();
    an_expr_node* value = promoted(member);
    a_type* int_type = get_integer_type(ik_int);
    if (!identical_types(unqualified_type(value->type), int_type))
        value = make_implicit_cast_node(value, int_type);
    // Takes off the 1 added by ptr_to_data_member_offset: a stored 5 selects byte 4 of the object.
    // No null test is emitted; C++ leaves that case undefined.
    an_expr_node* bytes = binary(which_binary_operator("-", int_type), int_type, value,
                                 int_constant_of_type(1, int_type));
    overwrite_node(node, object_plus(object, bytes, node->type));
}

void lower_pm_call(an_expr_node* node) {
    make_mptr_type();
    an_expr_node* callee = node->variant.operation.operands;
    an_expr_node* object = callee->next;
    if (object == nullptr)
        internal_error("lower_pm_call: no object");
    an_expr_node* rest = object->next;
    callee->next = nullptr;
    object->next = nullptr;
    // Must be read before pm_value, which may replace the callee's type with the structure type,
    // and the function's type could then no longer be found.
    a_type* routine_type = pm_member_type(skip_typerefs(callee->type));
    a_pm_value member = pm_value(callee);
    // p = object + member.d
    a_type* object_type = unqualified_type(object->type);
    // The adjusted address is kept in a temporary because it is used twice, to find the table
    // pointer and as the this argument, while the object expression must run once.
    a_variable* p = get_temp_of_type(object_type);
    an_expr_node* set_p =
        make_assignment_to_variable(p, object_plus(object, field_of(member, mptr_d), object_type));
    // g = (member.i == -1 ? member.f.fptr : table entry's f)
    a_type* fptr_type = mptr_fptr->type;
    // The table is read only in the last operand of the conditional, so a non-virtual call never
    // touches it. That matters because voff then shares its storage with a code address, and the
    // class may have no table at all.
    an_expr_node* direct = f_member(member, mptr_fptr);
    an_expr_node* voff = f_member(member, mptr_voff);
    a_type* table_pointer = vtbl_entry_pointer_type();
    an_expr_node* vptr_address =
        object_plus(make_variable_node(p), voff, make_pointer_type(table_pointer));
    an_expr_node* table = dereference_address_node(vptr_address);
    table->type = table_pointer;
    an_expr_node* index = promoted(field_of(member, mptr_i));
    // Index 0 is reserved for null, so virtual functions count from 1. With type information the
    // index is used directly; without it the table starts one entry earlier, and index 1 selects
    // entry 0.
    if (!rtti_information_generated) {
        a_type* index_promoted = unqualified_type(index->type);
        index = binary(which_binary_operator("-", skip_typerefs(index_promoted)), index_promoted,
                       index, int_constant_of_type(1, index_promoted));
    }
    an_expr_node* entry = binary(eok_pointer_add, table_pointer, table, index);
    a_type* entry_struct = skip_typerefs(make_vtbl_entry_type());
    an_expr_node* entry_f =
        make_field_lvalue_node(entry, entry_struct->variant.class_struct_union.field_list);
    entry_f = make_implicit_cast_node(entry_f, fptr_type);
    an_expr_node* test = compare("==", field_of(member, mptr_i),
                                 make_masked_int_constant_node(~uint64_t(0), ik_unsigned_short));
    test->next = direct;
    direct->next = entry_f;
    entry_f->next = nullptr;
    an_expr_node* choice = make_operator_node(eok_conditional, fptr_type, test);
    a_type* routine_pointer = make_pointer_type(lower_routine_type(routine_type));
    a_variable* g = get_temp_of_type(routine_pointer);
    an_expr_node* set_g =
        make_assignment_to_variable(g, make_implicit_cast_node(choice, routine_pointer));
    // The adjusted object goes in front of the remaining arguments, making an ordinary indirect
    // call of g(p, rest...).
    an_expr_node* this_arg = make_variable_node(p);
    this_arg->next = rest;
    an_expr_node* function = make_variable_node(g);
    function->next = this_arg;
    an_expr_node* indirect = make_operator_node(eok_call, node->type, function);
    indirect->range = node->range;
    indirect->position = node->position;
    indirect->bytes_1[0] = node->bytes_1[0];
    indirect->variant.operation.operation_flags = node->variant.operation.operation_flags;
    // Built from the inside out, the evaluation order is: the member temporary if there is one, p,
    // g, then the call. p reads member.d, g reads p for the table, and the call reads both, so the
    // order cannot change.
    an_expr_node* sequence = make_comma_node(set_g, indirect);
    sequence->type = node->type;
    sequence = make_comma_node(set_p, sequence);
    sequence->type = node->type;
    sequence = with_assignments({member}, sequence);
    sequence->range = node->range;
    overwrite_node(node, sequence);
}

void do_ptr_to_data_member_arg_promotion_on_node(an_expr_node* argument) {
    a_type* type = skip_typerefs(argument->type);
    a_type* rep = skip_typerefs(ptr_to_data_member_int_type());
    // Arguments already retyped to the integer representation are let through too, because they
    // may still need the promotion.
    if (type != rep && !is_ptr_to_data_member_type(type))
        return;
    a_type* target = type_after_integral_promotion(rep);
    if (identical_types(target, rep)) {
        argument->type = rep;
        return;
    }
    if (argument->kind == enk_constant) {
        a_constant* constant = argument->variant.constant;
        // The constant is first brought to its integer form and then simply given the promoted
        // type, so no cast node is needed.
        lower_ptr_to_member_constant(constant);
        if (constant->kind != ck_integer)
            internal_error("do_ptr_to_data_member_arg_promotion_on_node: pm not int con");
        constant->type = target;
        argument->type = target;
        return;
    }
    // The cast is built over a duplicate because the argument node itself is overwritten; its next
    // link is put back so the following arguments stay attached.
    an_expr_node* copy = duplicate_expr_node(argument);
    copy->next = nullptr;
    an_expr_node* next = argument->next;
    overwrite_node(argument, make_implicit_cast_node(copy, target));
    argument->next = next;
}

// TRUE means the node has been replaced completely. FALSE means the caller goes on with its usual
// lowering, possibly of a node whose operator, type or operands were changed here.
a_boolean lower_ptr_to_member_operation(an_expr_node* node) {
    if (node->kind != enk_operation || language_dialect != ld_cplusplus)
        return FALSE;
    an_expr_operator_kind op = node->variant.operation.op;
    an_expr_node* operand = node->variant.operation.operands;
    switch (op) {
    case eok_ptm_to_base:
    case eok_ptm_to_derived:
        lower_pm_cast(node);
        return TRUE;
    case eok_pm_equal:
    case eok_pm_not_equal:
        lower_pm_comparison(node);
        return TRUE;
    case eok_pm_select:
        lower_data_member_application(node);
        return TRUE;
    case eok_pm_call:
        // A class result is built where the caller says: the call is lowered
        // once it has that address.
        if (routine_returns_class_through_pointer(pm_member_type(skip_typerefs(operand->type))) &&
            !is_void_type(node->type))
            return FALSE;
        lower_pm_call(node);
        return TRUE;
    case eok_pm_assign: {
        // An assignment only needs the operator and type of its representation, a structure copy
        // or an integer store, and the general lowering does the rest.
        a_type* type = ptr_to_member_representation(node->type);
        a_boolean function = is_ptr_to_member_function_type(type);
        node->variant.operation.op =
            function ? eok_struct_assign : which_binary_operator("=", skip_typerefs(type));
        node->type = type;
        return FALSE;
    }
    case eok_bool_conversion: {
        if (operand == nullptr || skip_typerefs(operand->type)->kind != tk_ptr_to_member)
            return FALSE;
        an_expr_node* result = non_null_test(operand);
        result->type = node->type;
        overwrite_node(node, result);
        return TRUE;
    }
    case 4:
    case 125:
    case 126:
    case eok_conditional: {
        // Operands tested as conditions.
        int position = 0;
        for (an_expr_node* o = operand; o != nullptr; o = o->next, ++position) {
            // For the conditional operator and operator 4 only the first operand is a condition;
            // the later ones are values and must keep their pointer-to-member type. For 125 and
            // 126 both operands are tested.
            if ((op == eok_conditional || op == 4) && position > 0)
                break;
            if (skip_typerefs(o->type)->kind != tk_ptr_to_member)
                continue;
            // The test is built over a duplicate, since overwriting a node with a tree that
            // contains it would make it its own descendant.
            an_expr_node* copy = duplicate_expr_node(o);
            overwrite_node(o, non_null_test(copy));
        }
        return FALSE;
    }
    case eok_cast:
        if (skip_typerefs(node->type)->kind == tk_ptr_to_member && operand != nullptr &&
            is_ptr_to_member_function_type(node->type)) {
            // A cast between pointer-to-member-function types leaves d, i and f as they are, so
            // only the type changes and the cast node disappears.
            operand->type = node->type;
            overwrite_node(node, operand);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Each unit keeps its own structure and constant variables: the bodies of
// all units are lowered in the primary unit once the units are merged.
void lower_ptrmem_one_time_init() {
    // constant_variables is not registered: its keys contain the unit, so one map can serve them
    // all.
    f_register_trans_unit_variable(&mptr_type, sizeof mptr_type, 0);
    for (a_field** field : {&mptr_d, &mptr_i, &mptr_f, &mptr_fptr, &mptr_voff})
        f_register_trans_unit_variable(field, sizeof *field, 0);
}

void lower_ptrmem_init_for_trans_unit() {
    // Clearing the cache makes the next make_mptr_type build the structure anew for this unit,
    // instead of using types that belong to another.
    mptr_type = nullptr;
    mptr_d = mptr_i = mptr_f = mptr_fptr = mptr_voff = nullptr;
    // The map is emptied only when starting without a unit or with the primary one; for secondary
    // units the entries made so far remain valid and must be kept.
    if (curr_trans_unit == nullptr || curr_trans_unit == primary_trans_unit)
        constant_variables.clear();
}
