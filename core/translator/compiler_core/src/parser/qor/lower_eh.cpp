// Run-time type information records and the lowering of typeid: the record
// types the runtime library reads, the record of each class with its array
// of bases, and the identity object that tells types apart across units.

#include "parser/qor/lower_eh.h"
#include "parser/qor/trans_unit.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_expr.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// These pointers are caches filled on first use, and lower_eh_init_for_trans_unit sets them back
// to null for each unit. Read them through their functions (type_info_type, xxx_type_info_type and
// so on), not directly, since a null here means only that the record was not needed yet.
a_type* type_info_record = nullptr;
a_type* xxx_type_info_record = nullptr;
a_type* base_class_spec_record = nullptr;
a_variable* type_info_vtbl = nullptr;
// The key is the type after skip_typerefs, so a typedef and the type it names share one record.
// Unlike the record types, this map and the set below are cleared only when the current unit is
// the primary one or there is none.
std::unordered_map<const a_type*, a_variable*> type_info_variables;
// The classes whose record has been, or is just being, given its initializer. A class enters
// before its bases are handled, and one whose record is left to another unit does not enter at
// all, so a later request examines it again.
std::unordered_set<const a_type*> emitted_records;
a_routine* get_typeid_routine = nullptr;

// The record is cached and then used by many routines, so it is allocated in the file scope region
// whatever region is current at its first use. The caller's region is restored before returning.
a_type* make_record_type(const char* name, const std::vector<a_field_spec>& fields) {
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* record = alloc_type(tk_struct);
    record->source_corresp.name = lowered_text(name);
    complete_record_type(record, fields);
    switch_back_to_region(saved);
    return record;
}

a_type* const_char_pointer() {
    return make_pointer_type(make_qualified_type(get_integer_type(ik_char), tq_const));
}

// The width of a base's offset follows the target: the kind is the one with the size and alignment
// of a pointer to data member there. Record type and initializer both ask here, so the field and
// its constants agree.
an_integer_kind offset_int_kind() {
    return int_kind_for_size_and_alignment(targ_sizeof_ptr_to_data_member,
                                           targ_alignof_ptr_to_data_member, TRUE);
}

} // namespace

// The name is taken as final: it is marked as mangled and gets C linkage. No search for an
// existing variable of that name is made, so callers keep a cache or search first. They also
// switch to the file scope region beforehand and set storage_kind afterwards where the default
// does not fit.
a_variable* make_named_variable(const std::string& name, a_type* type) {
    a_variable* variable = alloc_variable(0);
    variable->type = type;
    a_source_corresp* entity = &variable->source_corresp;
    entity->name = lowered_text(name);
    give_generated_entity_symbol(entity, entity->name, variable, FALSE);
    entity->flags4 |= scf4_mangled;
    set_entity_linkage(entity, nlk_c);
    variable->flags2 |= vf2_compiler_generated;
    append_file_scope_variable(variable);
    vyr_check_variable_declaration(variable, FALSE);
    return variable;
}

namespace {

// make_class_type_info uses this only to learn whether the class has a name at all; an unnamed
// class gets no identity object.
const char* source_name(a_type* type) {
    const a_source_corresp* entity = &type->source_corresp;
    return (entity->flags2 & scf2_use_alternate_name) ? entity->alternate_name : entity->name;
}

// The callback finds its destination in output_data, which type_text sets to the address of its
// local string; the block must therefore not be used after type_text returns.
void append_text(const char* text, an_output_control_block* block) {
    static_cast<std::string*>(block->output_data)->append(text);
}

std::string type_text(a_type* type) {
    std::string text;
    an_output_control_block block;
    init_output_control_block(&block);
    block.output_text = append_text;
    block.output_data = &text;
    form_type(type, &block);
    return text;
}

// The table of class type_info, which the runtime library defines.
a_variable* type_info_vtbl_variable() {
    if (type_info_vtbl != nullptr)
        return type_info_vtbl;
    a_type* record = type_info_type();
    char* saved_name = record->source_corresp.name;
    // The record itself is called __type_info, but the table to refer to belongs to type_info. The
    // name is swapped just for the mangling and put back at once, because the same record is used
    // everywhere else under its own name.
    record->source_corresp.name = lowered_text("type_info");
    std::string name = mangled_vtbl_name(record, nullptr, nullptr);
    record->source_corresp.name = saved_name;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = make_vtbl_entry_type();
    // The table is defined elsewhere and only its address is taken here, so the array is declared
    // without a number of elements.
    array->variant.array.number_of_elements = 0;
    set_type_size(array);
    type_info_vtbl = make_named_variable(name, array);
    switch_back_to_region(saved);
    set_variable_referenced_flags(type_info_vtbl);
    return type_info_vtbl;
}

a_constant* address_of(a_variable* variable, a_type* type) {
    a_constant* address = alloc_constant(ck_address);
    set_variable_address_constant(variable, address, TRUE);
    // The type is set last and so overrides the one the address got. This lets the address of an
    // array variable stand as a pointer to its elements, as the bc and ptr_flags fields need.
    address->type = type;
    return address;
}

a_constant* integer_of(int64_t value, an_integer_kind kind) {
    a_constant* c = alloc_constant(ck_integer);
    // The constant takes its value as two 32-bit halves, low half first. The value goes through
    // uint64_t so that negative numbers split without a signed shift: -1 gives 0xFFFFFFFF twice,
    // and 0x100000002 gives 2 and then 1.
    set_integer_constant(c, uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32), kind);
    c->type = get_integer_type(kind);
    return c;
}

// The identity object of a class: defined with an external record, a
// static of the unit with a local one (each unit then has its own).
a_variable* identity_variable(a_type* class_type, a_boolean local) {
    std::string name = type_id_object_name(class_type);
    a_variable* found = nullptr;
    // The search goes by name and not by type, so two type nodes with the same identity name share
    // one object and no second variable of that name enters the file scope.
    for (a_variable* v = curr_file_scope()->variables; v != nullptr; v = v->next) {
        if (v->source_corresp.name != nullptr && name == v->source_corresp.name) {
            found = v;
            break;
        }
    }
    if (found == nullptr)
        found = make_named_variable(name, get_integer_type(ik_char));
    if (local) {
        // Linkage and storage change together: a local object becomes a static with internal
        // linkage, while the other branch keeps the C linkage that make_named_variable gave.
        // Callers must already be in the file scope region, as a new variable may have been made
        // just above.
        found->storage_kind = 1;
        set_entity_linkage(&found->source_corresp, nlk_internal);
    } else {
        found->storage_kind = 3;
    }
    set_variable_referenced_flags(found);
    return found;
}

a_boolean occurs_more_than_once(a_base_class* base) {
    // The list of the derived class holds indirect bases too, and the base itself is in it, so the
    // count is at least 1. When B and C each derive from A without virtual and D derives from
    // both, A is listed twice for D and the answer is TRUE for either entry.
    int count = 0;
    a_type* derived = skip_typerefs(base->derived_class);
    a_class_type_supplement* extra =
        derived != nullptr ? derived->variant.class_struct_union.extra_info : nullptr;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (same_type_entry(skip_typerefs(b->type), skip_typerefs(base->type)))
            ++count;
    }
    return count > 1;
}

a_type* array_of(a_type* element, uint64_t count) {
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = element;
    array->variant.array.number_of_elements = count;
    set_type_size(array);
    return array;
}

// A static array of the unit holding the entries, of the element type.
a_variable* static_table(a_type* element, const std::vector<a_constant*>& entries) {
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = array_of(element, entries.size());
    a_variable* variable = make_temp_variable(array, TRUE);
    add_temp_to_scope(variable, curr_file_scope());
    // An init_kind of 1 goes with a constant in initializer.constant; the two are set together
    // wherever this code gives a variable its static value.
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(array, entries);
    switch_back_to_region(saved);
    return variable;
}

// The class's array of bases that are direct, virtual or repeated; null
// when it has none.
a_variable* base_class_array(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    std::vector<a_base_class*> listed;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        // An indirect base that is neither virtual nor repeated is left out: it can still be
        // reached through the record of the direct base it belongs to.
        if ((b->flags & (bcf_direct | bcf_virtual)) || occurs_more_than_once(b))
            listed.push_back(b);
    }
    // No array is made for an empty list, because the end of the array is marked only by bcs_last
    // in its last entry. The record then holds a null pointer instead.
    if (listed.empty())
        return nullptr;
    a_type* element = make_qualified_type(base_class_spec_type(), tq_const);
    a_type* spec = skip_typerefs(base_class_spec_type());
    a_field* tinfo_field = spec->variant.class_struct_union.field_list;
    std::vector<a_constant*> entries;
    for (size_t i = 0; i < listed.size(); ++i) {
        a_base_class* b = listed[i];
        // This only finds or declares the record of the base. Its initializer comes from
        // make_class_type_info, which handles the bases before it asks for this array.
        a_variable* record = type_info_variable_for(b->type);
        if (record == nullptr)
            internal_error("make_base_class_array_var: NULL typeinfo var");
        uint8_t flags = 0;
        if (b->flags & bcf_virtual)
            flags |= bcs_virtual;
        if (b->flags & bcf_direct)
            flags |= bcs_direct;
        if (occurs_more_than_once(b))
            flags |= bcs_repeated;
        // An access of 0 along the path from the derived class to the base counts as public; any
        // other value leaves the flag off.
        if (access_along_derivation_path(0, b) == 0)
            flags |= bcs_public;
        // The array carries no count, so a reader stops at this flag. A class with a single
        // public, direct, non-virtual base gets one entry with bcs_direct, bcs_public and
        // bcs_last.
        if (i + 1 == listed.size())
            flags |= bcs_last;
        // The place of a virtual base depends on the complete object, so no constant offset to it
        // can be given. Its entry holds the offset from base_class_vbptr_offset instead, and
        // bcs_virtual tells a reader which of the two meanings applies.
        int64_t offset =
            int64_t((b->flags & bcf_virtual) ? base_class_vbptr_offset(b) : base_class_offset(b));
        entries.push_back(linked_aggregate(element, {address_of(record, tinfo_field->type),
                                                     integer_of(offset, offset_int_kind()),
                                                     integer_of(flags, ik_unsigned_char)}));
    }
    return static_table(element, entries);
}

// Gives a record its initializer: { { the table of type_info }, the type as
// text, the identity object or null, the array of bases or null }.
void give_record_initializer(a_variable* variable, a_type* type, a_variable* identity,
                             a_variable* bases) {
    a_type* record = skip_typerefs(xxx_type_info_type());
    // The four fields are taken by position, not by name. Their order must stay that of the list
    // in xxx_type_info_type: base, name, id, bc.
    a_field* base_field = record->variant.class_struct_union.field_list;
    a_field* name_field = base_field->next;
    a_field* id_field = name_field->next;
    a_field* bc_field = id_field->next;
    a_constant* vptr = address_of(type_info_vtbl_variable(), vtbl_entry_pointer_type());
    a_constant* base = linked_aggregate(type_info_type(), {vptr});
    std::string text = type_text(type);
    a_constant* literal = alloc_constant(ck_string);
    char* bytes = lowered_text(text);
    literal->variant.string.value = bytes;
    // The length counts the terminating null: the type int gives the text "int" with length 4, and
    // the literal's array type has the same number of elements.
    literal->variant.string.length = text.size() + 1;
    literal->type = get_string_literal_type(text.size() + 1, 0);
    // The name field is a pointer, so the string constant cannot be the initializer itself; a
    // second constant holding its address is.
    a_constant* name = alloc_constant(ck_address);
    set_constant_address_constant(literal, name);
    name->type = name_field->type;
    // A null id means that the type has no identity object; make_class_type_info passes null for a
    // local or unnamed class or one with internal linkage.
    a_constant* id = identity != nullptr ? address_of(identity, id_field->type)
                                         : zero_constant_for_type(id_field->type);
    a_constant* bc = bases != nullptr ? address_of(bases, bc_field->type)
                                      : zero_constant_for_type(bc_field->type);
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(variable->type, {base, name, id, bc});
}

// A static unsigned char array of the unit holding the values.
a_variable* static_byte_array(const std::vector<uint8_t>& values) {
    a_memory_region saved = no_region;
    // static_table switches regions by itself, but the entry constants are allocated before it is
    // called and must live in the file scope region as well.
    switch_to_file_scope_region(&saved);
    std::vector<a_constant*> entries;
    for (uint8_t v : values)
        entries.push_back(integer_of(v, ik_unsigned_char));
    a_variable* variable = static_table(get_integer_type(ik_unsigned_char), entries);
    switch_back_to_region(saved);
    set_variable_referenced_flags(variable);
    return variable;
}

uint8_t pointed_to_qualifier_flags(a_type* pointer) {
    // The qualifiers are those of the type pointed to, not of the pointer itself: const volatile
    // int* gives ttf_const and ttf_volatile, while int* const gives 0.
    a_type_qualifier_set cv = cv_of(type_pointed_to(pointer));
    return uint8_t(((cv & tq_const) ? ttf_const : 0) | ((cv & tq_volatile) ? ttf_volatile : 0));
}

} // namespace

void lower_typeid(an_expr_node* node) {
    if (node == nullptr || node->kind != enk_typeid)
        internal_error("lower_typeid: not a typeid expression");
    an_expr_node* object = node->variant.typeid_expr.expr;
    an_expr_node* value = nullptr;
    if (object != nullptr) {
        // The record of the object's dynamic type, which entry 0 of its
        // table holds; a null object gives a null table pointer.
        a_type* pointer = skip_typerefs(object->type);
        // With an object expression, the operand must be a pointer to a class with virtual
        // functions, because the dynamic type is found through its table. A typeid that can be
        // answered from the static type has to arrive here with a null expr and its type set.
        a_type* class_type =
            is_pointer_type(pointer) ? skip_typerefs(type_pointed_to(pointer)) : nullptr;
        if (class_type == nullptr || !class_has_virtual_functions(class_type))
            internal_error("lower_typeid: operand class has no virtual function table");
        object->next = nullptr;
        // The object expression is used once for the null test and once, as a copy through a
        // temporary, to read the table pointer, so its side effects happen a single time.
        an_expr_node* table = make_any_vptr_rvalue(temp_copy_of_expr(object), nullptr);
        an_expr_node* argument = null_tested_value(object, table, vtbl_entry_pointer_type());
        value = call_runtime_routine("__get_typeid", &get_typeid_routine,
                                     make_pointer_type(type_info_type()), argument);
    } else {
        a_variable* record = type_info_variable_for_type(node->variant.typeid_expr.type);
        a_type* record_type = skip_typerefs(xxx_type_info_type());
        // The record's first field is its __type_info part. Selecting that field turns the address
        // of the whole __xxx_type_info into the pointer to type_info that the typeid stands for.
        value = make_field_selection_node(make_referenced_address_of_variable_node(record),
                                          record_type->variant.class_struct_union.field_list);
    }
    value->next = nullptr;
    // The node is overwritten in place, so whatever already points to it sees the lowered value;
    // the cast gives back the type the typeid expression had.
    overwrite_node(node, make_implicit_cast_node(value, node->type));
}

a_type* type_info_type() {
    if (type_info_record == nullptr)
        type_info_record = make_record_type("__type_info", {{"__vptr", vtbl_entry_pointer_type()}});
    return type_info_record;
}

a_type* base_class_spec_type() {
    // Called for its side effect: the two records refer to each other and are built together, so
    // base_class_spec_record is set there.
    xxx_type_info_type();
    return base_class_spec_record;
}

a_type* xxx_type_info_type() {
    if (xxx_type_info_record != nullptr)
        return xxx_type_info_record;
    // The base-array pointer's record refers back to this one: it is made
    // incomplete first and completed with its fields.
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* record = alloc_type(tk_struct);
    record->source_corresp.name = lowered_text("__xxx_type_info");
    // The cache is filled while the record has no fields yet. Until complete_record_type below has
    // run, only pointers to the record may be formed, which is all the tinfo field needs.
    xxx_type_info_record = record;
    a_type* spec =
        make_record_type("__base_class_spec_type",
                         {{"tinfo", make_pointer_type(make_qualified_type(record, tq_const))},
                          {"offset", get_integer_type(offset_int_kind())},
                          {"flags", get_integer_type(ik_unsigned_char)}});
    base_class_spec_record = spec;
    // give_record_initializer relies on this order, and lower_typeid relies on base being the
    // first field. The base field holds the __type_info record by value, so that record is
    // completed first.
    std::vector<a_field_spec> fields = {
        {"base", type_info_type()},
        {"name", const_char_pointer()},
        {"id", make_pointer_type(get_integer_type(ik_char))},
        {"bc", make_pointer_type(make_qualified_type(spec, tq_const))},
    };
    complete_record_type(record, fields);
    switch_back_to_region(saved);
    return record;
}

a_variable* type_info_variable_for(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind == tk_typeref)
        internal_error("type_info_variable_for: typeref");
    auto it = type_info_variables.find(skipped);
    if (it != type_info_variables.end())
        return it->second;
    a_type* record = make_qualified_type(xxx_type_info_type(), tq_const);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_variable* variable = nullptr;
    // A class record is only declared here; make_class_type_info supplies its initializer, storage
    // and linkage. Code that needs the record to be emitted goes through
    // type_info_variable_for_type instead.
    if (is_class_kind_type(skipped)) {
        variable = make_named_variable(type_info_object_name(skipped), record);
    } else {
        // Any other type's record is the unit's own, always defined; its
        // identity object is the unit's too (no unit owns it).
        variable = make_temp_variable(record, TRUE);
        add_temp_to_scope(variable, curr_file_scope());
        give_record_initializer(variable, skipped, identity_variable(skipped, TRUE), nullptr);
    }
    switch_back_to_region(saved);
    type_info_variables[skipped] = variable;
    return variable;
}

a_variable* type_info_variable_for_type(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (is_class_kind_type(skipped)) {
        // A class's record is emitted here unless its table is another
        // unit's; its bases' records come with it.
        skipped = class_of_subobject_type(skipped);
        // The class is prepared before make_class_type_info runs, since that function asks for the
        // class's table variable and for the offsets of its bases.
        prelower_class_type(skipped);
        make_class_type_info(skipped);
    }
    // The lookup comes after the emission step, which may have created the variable already; both
    // then use the same cached one.
    a_variable* variable = type_info_variable_for(skipped);
    set_variable_referenced_flags(variable);
    return variable;
}

a_type* throw_type_and_flags(a_type* type, uint8_t* flags, a_variable** pointer_qualifiers) {
    *flags = 0;
    if (pointer_qualifiers != nullptr)
        *pointer_qualifiers = nullptr;
    // References and pointers are peeled off and recorded as flags. For const int& the result is
    // int with ttf_reference; for const int* it is int with ttf_pointer and ttf_const. The
    // qualifiers of a referenced type that is no pointer are not recorded.
    a_type* t = skip_typerefs(type);
    if (is_reference_type(t)) {
        *flags |= ttf_reference;
        t = skip_typerefs(type_pointed_to(t));
    }
    if (!is_pointer_type(t))
        return t;
    *flags |= ttf_pointer;
    a_type* pointed = skip_typerefs(type_pointed_to(t));
    // One level of pointer fits in the flags byte. A caller that passes no place for the qualifier
    // array also ends here with several levels: int** then gives the type int* and the qualifiers
    // of the outermost level only.
    if (pointer_qualifiers == nullptr || !is_pointer_type(pointed)) {
        *flags |= pointed_to_qualifier_flags(t);
        return pointed;
    }
    // Several levels: each level's qualifiers go to the array, the last
    // level marked.
    std::vector<uint8_t> levels;
    for (;;) {
        // The level describes what t points to, so it is read before t moves on. For const int**
        // the first round pushes 0 for the unqualified inner pointer, the second ttf_const with
        // ttf_last_level, and the result is int. These qualifiers go only to the array, not into
        // the flags.
        uint8_t level = pointed_to_qualifier_flags(t);
        t = skip_typerefs(type_pointed_to(t));
        if (!is_pointer_type(t)) {
            // The array has no count; this mark on its last element is what ends it.
            levels.push_back(uint8_t(level | ttf_last_level));
            break;
        }
        levels.push_back(level);
    }
    *pointer_qualifiers = static_byte_array(levels);
    return t;
}

void make_class_type_info(a_type* class_type) {
    class_type = class_of_subobject_type(skip_typerefs(class_type));
    // A base reached along several paths is emitted once, and the recursion over the bases ends
    // quickly for classes already handled.
    if (emitted_records.count(class_type) != 0)
        return;
    // The class's virtual function table decides where the record is defined: the record follows
    // the table, so that one unit owns both. A class without a table gets a local record in each
    // unit that asks for it.
    a_variable* table = class_vtbl_variable(class_type);
    // A class without key function has its table and record in each unit
    // that needs them, also before (or without) the table being defined.
    a_boolean local_table = FALSE;
    if (table != nullptr && table->storage_kind != 1 && table->init_kind == 0) {
        a_routine* key = nullptr;
        virtual_function_table_should_be_defined_here(class_type, &local_table, &key);
        // The table belongs to another unit, so the record stays a declaration here. The class is
        // not entered in emitted_records, and a call made after the table has been given an
        // initializer goes on to define the record.
        if (!local_table)
            return;
    }
    emitted_records.insert(class_type);
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    // The bases come first, so their records have been dealt with when base_class_array takes
    // their addresses.
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next)
        make_class_type_info(b->type);
    // The record is a static of the unit in three cases: no table, a table that is itself static,
    // or a table that each unit makes for itself. Otherwise it is external with the table.
    a_boolean local = table == nullptr || table->storage_kind == 1 || local_table;
    a_variable* variable = type_info_variable_for(class_type);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    if (local) {
        variable->storage_kind = 1;
        set_entity_linkage(&variable->source_corresp, nlk_internal);
    } else {
        variable->storage_kind = 3;
    }
    set_variable_referenced_flags(variable);
    uint8_t linkage = entity_linkage(&class_type->source_corresp);
    // Only a class that other units can name gets an identity object. For the rest the id stays
    // null.
    a_boolean has_linkage = !(class_type->source_corresp.flags1 & scf1_local) &&
                            linkage != nlk_internal && source_name(class_type) != nullptr;
    // Called early for its effect: if the table variable does not exist yet, it enters the file
    // scope ahead of the identity object that the next line may add.
    type_info_vtbl_variable();
    a_variable* identity = has_linkage ? identity_variable(class_type, local) : nullptr;
    give_record_initializer(variable, class_type, identity, base_class_array(class_type));
    switch_back_to_region(saved);
}

// ---------------------------------------------------------------------------
// Exception handling

namespace {

// The records down to array_entry_record are all made in one go by make_eh_records, so code that
// uses any of them must call it first. The variables and routines below are declared one at a time
// on first use.
a_type* eh_stack_entry_record = nullptr;
a_type* try_block_record = nullptr;
a_type* function_record = nullptr;
a_type* eh_variant_union = nullptr;
a_type* catch_entry_record = nullptr;
a_type* region_entry_record = nullptr;
a_type* array_entry_record = nullptr;
a_variable* eh_curr_region_variable = nullptr;
a_variable* curr_eh_stack_entry_variable = nullptr;
a_variable* catch_clause_number_variable = nullptr;
a_variable* caught_object_address_variable = nullptr;
a_routine* setjmp_routine = nullptr;
a_routine* throw_setup_routine = nullptr;
a_routine* throw_setup_ptr_routine = nullptr;
a_routine* throw_setup_dtor_routine = nullptr;
a_routine* throw_routine = nullptr;
a_routine* rethrow_routine = nullptr;
a_routine* exception_caught_routine = nullptr;
a_routine* exception_started_routine = nullptr;
a_routine* free_thrown_object_routine = nullptr;
a_routine* internal_rethrow_routine = nullptr;

// One region entry of the routine being lowered.
struct a_region_entry {
    // The destructor or deallocation routine to run. It is null in a local static guard's entry
    // and in the extra entries that only carry a slot for the entry before them.
    a_routine* dtor;
    // An index into the object table or, with ref_array set, into the array table, whose row then
    // gives the object-table slot.
    unsigned long handle;
    // The region that encloses this one and is cleaned up after it; the no-region value ends the
    // chain.
    unsigned long next;
    uint8_t flags;
};

// One array entry: the object-table index of the array, its element size
// and count.
struct an_array_entry {
    unsigned long handle;
    uint64_t elem_size;
    uint64_t elem_count;
};

// Flags of a region entry.
constexpr uint8_t ref_array = 0x08;
// The dtor field is a deallocation routine and the slot holds the address of the memory. Together
// with ref_array the row of the array table gives the size to pass as well.
constexpr uint8_t ref_deallocation = 0x04;
// The entry that describes the constructed flag has no routine and follows at a fixed place: right
// after this one, or after the transfer entry if there is one.
constexpr uint8_t ref_conditional = 0x02;
constexpr uint8_t ref_base_subobject = 0x40;
// The next entry holds the slot with the construction table pointer, and dtor takes that pointer
// as a further argument.
constexpr uint8_t ref_transfer = 0x20;
constexpr uint8_t ref_local_static_guard = 0x80;

// The regions and tables of a routine being lowered; routines nest (those
// of local classes), so each has its own.
struct a_routine_eh_state {
    // Identifies the routine: routine_state compares it with curr_lowered_routine_scope to keep
    // generated routines from adding regions to the wrong tables.
    a_scope* scope = nullptr;
    std::vector<a_region_entry> regions;
    std::vector<an_array_entry> arrays;
    // Slots of the object table in use.
    unsigned long slots = 0;
    // The region of the newest base or member a constructor built: the
    // one that encloses the objects of its body.
    unsigned long subobjects = 0;
    // Needed beside the number, since region 0 is a valid region and cannot mean that there is
    // none.
    a_boolean has_subobjects = FALSE;
    a_variable* object_table = nullptr;
    a_variable* region_table = nullptr;
    // The object each object region belongs to, by region number.
    std::unordered_map<unsigned long, a_destructible_entity_descr*> entities;
    // The deallocation regions of the new expressions being lowered, each
    // with the regions of its initializer's temporaries.
    struct a_failure_region {
        // The deallocation region's number, then the region outside it, then the sorted regions of
        // the temporaries. end_failure_deallocation_region needs all three to take the region out
        // of the chain again.
        unsigned long number;
        unsigned long enclosing;
        std::vector<unsigned long> temporaries;
    };
    // Used as a stack: a new expression nested in another's initializer adds its entry last and
    // removes it first.
    std::vector<a_failure_region> failures;
};
// The last element is the innermost routine. A push may move the elements, so a pointer obtained
// from routine_state must not be used across the start of another routine's regions.
std::vector<a_routine_eh_state> routine_eh_states;

a_type* unsigned_short_type() {
    return get_integer_type(ik_unsigned_short);
}
a_type* unsigned_char_type() {
    return get_integer_type(ik_unsigned_char);
}
a_type* void_pointer_type() {
    return make_pointer_type(get_void_type());
}

a_type* unnamed_record(a_type_kind kind, const std::vector<a_field_spec>& fields) {
    a_type* record = alloc_type(kind);
    complete_record_type(record, fields);
    return record;
}

// The no-region value: the largest unsigned short.
unsigned long no_region_value() {
    // With 2-byte shorts and 8-bit chars this is 65535. The test for 32 bits or more avoids
    // shifting by the full width of unsigned long where that type has 32 bits. add_region keeps
    // real region numbers below this value.
    unsigned bits = unsigned(unsigned_short_type()->size) * targ_char_bit;
    return bits >= 32 ? 0xFFFFFFFFul : (1ul << bits) - 1;
}

void make_eh_records() {
    // eh_stack_entry_record is assigned last, so when it is set all the other records are complete
    // too.
    if (eh_stack_entry_record != nullptr)
        return;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* handle = get_integer_type(an_integer_kind(targ_var_handle_int_kind));
    catch_entry_record = unnamed_record(
        tk_struct,
        {{"tinfo", make_pointer_type(make_qualified_type(xxx_type_info_type(), tq_const))},
         {"flags", unsigned_char_type()},
         {"ptr_flags", make_pointer_type(unsigned_char_type())}});
    // A routine returning void, without prototype.
    a_type* dtor_type = alloc_type(tk_routine);
    dtor_type->variant.routine.return_type = get_void_type();
    region_entry_record = unnamed_record(tk_struct, {{"dtor", make_pointer_type(dtor_type)},
                                                     {"handle", handle},
                                                     {"next", unsigned_short_type()},
                                                     {"flags", unsigned_char_type()}});
    array_entry_record = unnamed_record(
        tk_struct, {{"handle", handle},
                    {"elem_size", get_integer_type(an_integer_kind(targ_size_t_int_kind))},
                    {"elem_count", get_integer_type(ik_long)}});
    a_type* jmp_buf_element = targ_jmp_buf_element_is_float
                                  ? get_float_type(a_float_kind(targ_jmp_buf_element_kind))
                                  : get_integer_type(an_integer_kind(targ_jmp_buf_element_kind));
    try_block_record = unnamed_record(
        tk_struct, {{"setjmp_buffer", array_of(jmp_buf_element, targ_jmp_buf_num_elements)},
                    {"catch_entries", make_pointer_type(catch_entry_record)},
                    {"rtinfo", void_pointer_type()},
                    {"region_number", unsigned_short_type()}});
    // The part of a stack entry that describes a routine: its three tables, and the region that
    // was current in the caller, which is put back on return.
    function_record =
        unnamed_record(tk_struct, {{"regions", make_pointer_type(region_entry_record)},
                                   {"obj_table", make_pointer_type(void_pointer_type())},
                                   {"array_table", make_pointer_type(array_entry_record)},
                                   {"saved_region_number", unsigned_short_type()}});
    // The kind stored in the stack entry tells which member is in use. The pushes in this code use
    // 0 for try_block, 1 for function and 2 for throw_spec.
    eh_variant_union =
        unnamed_record(tk_union, {{"try_block", try_block_record},
                                  {"function", function_record},
                                  {"throw_spec", make_pointer_type(catch_entry_record)}});
    // The entry links to the entry below: it is made incomplete first.
    a_type* entry = alloc_type(tk_struct);
    complete_record_type(entry, {{"next", make_pointer_type(entry)},
                                 {"kind", unsigned_char_type()},
                                 {"variant", eh_variant_union}});
    eh_stack_entry_record = entry;
    switch_back_to_region(saved);
}

a_variable* eh_global(const char* name, a_type* type, a_variable** cell) {
    // The cell is one of the static pointers above and is cleared for each unit, so the variable
    // is declared once per unit. It is marked referenced on every call, not only when it is made.
    if (*cell == nullptr) {
        a_memory_region saved = no_region;
        switch_to_file_scope_region(&saved);
        *cell = make_named_variable(name, type);
        (*cell)->storage_kind = 3;
        switch_back_to_region(saved);
    }
    set_variable_referenced_flags(*cell);
    return *cell;
}

// Generated code stores in this variable the number of the innermost region in force. From there
// the next fields of the region table lead outwards.
a_variable* eh_curr_region() {
    return eh_global("__eh_curr_region", unsigned_short_type(), &eh_curr_region_variable);
}
a_variable* curr_eh_stack_entry() {
    make_eh_records();
    return eh_global("__curr_eh_stack_entry", make_pointer_type(eh_stack_entry_record),
                     &curr_eh_stack_entry_variable);
}

a_field* field_named(a_type* record, const char* name) {
    // The names must be those given in make_eh_records; a misspelled one is an internal error when
    // the code is generated, not a wrong address at run time.
    for (a_field* f = skip_typerefs(record)->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        if (std::strcmp(f->source_corresp.name, name) == 0)
            return f;
    }
    internal_error("field_named: no such field");
}

// The address of a field reached from a pointer through the named fields.
an_expr_node* field_address(an_expr_node* pointer, std::initializer_list<const char*> names) {
    an_expr_node* address = pointer;
    // Each step selects one field and leaves a pointer to it, whose type gives the record for the
    // next step. The names variant, try_block, region_number yield the address of
    // entry->variant.try_block.region_number.
    for (const char* name : names) {
        a_type* record = type_pointed_to(address->type);
        address->next = nullptr;
        address = make_field_selection_node(address, field_named(record, name));
    }
    address->next = nullptr;
    return address;
}

an_expr_node* converted(an_expr_node* node, a_type* type) {
    node->next = nullptr;
    if (identical_types(node->type, type))
        return node;
    return make_implicit_cast_node(node, type);
}

an_expr_node* store(an_expr_node* address, an_expr_node* value) {
    // The value is converted to the type the address points to, so callers may pass an int
    // constant for a field of type unsigned char or unsigned short.
    return make_assignment_through(address, converted(value, type_pointed_to(address->type)));
}

an_expr_node* entry_field(a_variable* entry, std::initializer_list<const char*> names) {
    return field_address(make_address_of_variable_node(entry), names);
}

an_expr_node* equals(an_expr_node* left, an_expr_node* right) {
    left->next = right;
    right->next = nullptr;
    return make_operator_node(32, get_integer_type(ik_int), left);
}

// The push of an entry: next, the top of the stack, the kind.
void push_entry(a_variable* entry, int kind, std::vector<an_expr_node*>* out) {
    a_variable* top = curr_eh_stack_entry();
    // The old top is saved in next before the following assignment overwrites it; in the other
    // order the entry would link to itself and the entries below would be lost.
    out->push_back(store(entry_field(entry, {"next"}), make_variable_node(top)));
    out->push_back(make_assignment_to_variable(top, make_address_of_variable_node(entry)));
    out->push_back(store(entry_field(entry, {"kind"}), make_integer_constant_node(kind, ik_int)));
}

an_expr_node* pop_entry(a_variable* entry) {
    a_variable* top = curr_eh_stack_entry();
    // The top is set from this entry's own next and not from the current top. Popping an entry
    // therefore also drops everything pushed above it, which lower_function_eh_setup uses to
    // remove two entries at once.
    return make_assignment_to_variable(top, dereference_address_node(entry_field(entry, {"next"})));
}

a_statement* statement_list(const std::vector<an_expr_node*>& exprs, a_statement* tail) {
    // With no expressions the result is simply the tail. The new statements are marked as
    // generated.
    a_statement* first = nullptr;
    a_statement** link = &first;
    for (an_expr_node* e : exprs) {
        a_statement* s = make_expr_statement(e);
        s->flags |= stf_generated;
        *link = s;
        link = &s->next;
    }
    *link = tail;
    return first;
}

// Turns the statement into a block holding the list, keeping its place.
void become_block(a_statement* statement, a_statement* list) {
    // The next pointer is saved around the change of kind. The old contents are lost, so a caller
    // that still needs them copies the statement first; since the node stays where it was, links
    // to it remain valid.
    a_statement* next = statement->next;
    set_statement_kind(statement, stmk_block);
    statement->next = next;
    statement->variant.block.statements = list;
}

an_expr_node* call(const char* name, a_routine** cell, a_type* result, an_expr_node* arguments) {
    return call_runtime_routine(name, cell, result, arguments);
}

// The static array of catch entries of the types, in order; a null type
// stands for an ellipsis.
a_variable* catch_entry_array(const std::vector<a_type*>& types) {
    // The list must not be empty, because the end of the array is marked only in its last entry.
    // lower_function_eh_setup stores a null pointer instead of calling this for an empty
    // specification.
    make_eh_records();
    a_field* tinfo_field = field_named(catch_entry_record, "tinfo");
    a_field* ptr_flags_field = field_named(catch_entry_record, "ptr_flags");
    std::vector<a_constant*> entries;
    for (size_t i = 0; i < types.size(); ++i) {
        // 0x10 marks the ellipsis entry. For a real type throw_type_and_flags starts from 0 and so
        // clears it. For handlers int and then ellipsis the flags are 0 and 0x30, the second also
        // being the last.
        uint8_t flags = 0x10;
        a_constant* tinfo = zero_constant_for_type(tinfo_field->type);
        a_constant* ptr_flags = zero_constant_for_type(ptr_flags_field->type);
        if (types[i] != nullptr) {
            a_variable* qualifiers = nullptr;
            a_type* described = throw_type_and_flags(types[i], &flags, &qualifiers);
            tinfo = address_of(type_info_variable_for_type(described), tinfo_field->type);
            if (qualifiers != nullptr)
                ptr_flags = address_of(qualifiers, ptr_flags_field->type);
        }
        // 0x20 marks the last entry; no count is stored.
        if (i + 1 == types.size())
            flags |= 0x20;
        entries.push_back(linked_aggregate(
            catch_entry_record, {tinfo, integer_of(flags, ik_unsigned_char), ptr_flags}));
    }
    a_variable* variable = static_table(catch_entry_record, entries);
    set_variable_referenced_flags(variable);
    return variable;
}

// The first element's address of an array reached through a pointer.
an_expr_node* first_element(an_expr_node* array_address) {
    // A pointer to an array becomes a pointer to its element type by a cast; the address stays the
    // same.
    a_type* element =
        skip_typerefs(type_pointed_to(array_address->type))->variant.array.element_type;
    array_address->next = nullptr;
    return make_cast_node(array_address, make_pointer_type(element));
}

// Whether the expression, or the last operand of its comma chain, calls
// __throw or __rethrow (a lowered throw, which does not return).
a_boolean ends_in_throw(an_expr_node* e) {
    constexpr an_expr_operator_kind eok_call = 129;
    // The value of a comma chain is its last operand, so only that is followed. lower_throw leaves
    // such a chain, with the __throw call at its end.
    while (e != nullptr && e->kind == enk_operation && e->variant.operation.op == eok_comma)
        e = e->variant.operation.operands->next;
    if (e == nullptr || e->kind != enk_operation || e->variant.operation.op != eok_call)
        return FALSE;
    an_expr_node* callee = e->variant.operation.operands;
    if (callee == nullptr || callee->kind != enk_routine_address)
        return FALSE;
    a_routine* routine = callee->variant.routine;
    // The null test matters: the cached routines are null until a throw has been lowered, and a
    // callee without routine would otherwise compare equal to them.
    return routine != nullptr && (routine == throw_routine || routine == rethrow_routine);
}

// Whether a statement's last statement, through nested blocks, is a return,
// a jump or a throw.
a_boolean ends_in_jump(a_statement* block) {
    a_statement* s = block;
    // The descent through blocks is needed because insert_before_exits has by then turned returns
    // and jumps into blocks that end with them. An if statement whose branches both return is not
    // recognized; the caller then adds closing code that is never reached.
    while (s != nullptr && s->kind == stmk_block) {
        a_statement* last = nullptr;
        for (a_statement* c = s->variant.block.statements; c != nullptr; c = c->next)
            last = c;
        s = last;
    }
    if (s != nullptr && s->kind == stmk_expression)
        return ends_in_throw(s->expr);
    return s != nullptr && (s->kind == stmk_return || s->kind == stmk_goto);
}

// The state of the routine being lowered; a generated routine lowered
// meanwhile (or the file scope) has none.
a_routine_eh_state* routine_state() {
    // Callers treat a null result as having no tables to record in, and most then emit nothing.
    // The scope test keeps a routine generated in the middle of another from adding entries to the
    // outer one's tables.
    if (routine_eh_states.empty() || routine_eh_states.back().scope != curr_lowered_routine_scope)
        return nullptr;
    return &routine_eh_states.back();
}

constexpr int msg_too_complicated = 143;

// The statements directly under s that the exit walk visits.
template <typename a_visit>
void for_each_substatement(a_statement* s, a_visit visit) {
    // Absent children, such as the else part of an if without one, are passed on as null;
    // walk_statement_tree drops them. Kinds not listed are treated as leaves.
    switch (s->kind) {
    case stmk_block:
        for (a_statement* c = s->variant.block.statements; c != nullptr; c = c->next)
            visit(c);
        break;
    case stmk_if:
        visit(s->variant.if_stmt.then_statement);
        visit(s->variant.if_stmt.else_statement);
        break;
    case stmk_while:
    case stmk_do_while:
        visit(s->variant.loop.body);
        break;
    case stmk_for:
        visit(s->variant.for_loop.body);
        break;
    case stmk_switch:
        visit(s->variant.switch_stmt.body);
        break;
    default:
        break;
    }
}

// Visits the statement and its substatements depth first; the
// substatements of one for which visit answers FALSE are not visited.
template <typename a_visit>
void walk_statement_tree(a_statement* statement, a_visit visit) {
    // The pending statements are kept in a vector, so deep nesting costs no machine stack.
    // Children are pushed in order and taken from the end, so siblings are visited last to first;
    // the visits must not depend on their order.
    std::vector<a_statement*> pending{statement};
    while (!pending.empty()) {
        a_statement* s = pending.back();
        // The statement is removed before it is visited, and its children are collected only
        // afterwards, so a visit may rewrite the statement in place and answer FALSE to keep the
        // walk out of the result.
        pending.pop_back();
        if (s != nullptr && visit(s))
            for_each_substatement(s, [&](a_statement* c) { pending.push_back(c); });
    }
}

// The labels placed inside the statement (break and continue labels among
// them).
std::unordered_set<a_label*> labels_inside(a_statement* statement) {
    std::unordered_set<a_label*> labels;
    walk_statement_tree(statement, [&](a_statement* s) {
        if (s->kind == stmk_label)
            labels.insert(s->variant.label_ref.label);
        return TRUE;
    });
    return labels;
}

// Puts the expressions made by make_before in front of every return in the
// statement, after the returned value is computed (into a temporary), and
// with jumps set, in front of every goto (a break or continue among them)
// to a label outside it.
template <typename a_maker>
void insert_before_exits(a_statement* statement, a_scope* routine_scope, a_boolean jumps,
                         a_maker make_before) {
    std::unordered_set<a_label*> inside;
    // The labels are collected before the walk changes anything. A goto to one of them stays
    // inside the statement and needs no leaving code.
    if (jumps)
        inside = labels_inside(statement);
    walk_statement_tree(statement, [&](a_statement* s) -> a_boolean {
        if (s->kind == stmk_goto && jumps && inside.count(s->variant.label_ref.label) == 0) {
            // The statement must keep its place in its list, so the jump moves to a copy and the
            // statement becomes a block with the new expressions followed by that copy.
            a_statement* jump = alloc_statement(stmk_goto);
            copy_statement_contents(s, jump);
            jump->next = nullptr;
            become_block(s, statement_list(make_before(), jump));
            // The new block contains the same goto. Going into it would find the jump again and
            // wrap it without end; the same holds for the return below.
            return FALSE;
        }
        if (s->kind == stmk_return) {
            a_statement* ret = alloc_statement(stmk_return);
            copy_statement_contents(s, ret);
            ret->next = nullptr;
            std::vector<an_expr_node*> before;
            // The value may depend on objects or state that the inserted code takes down, so it is
            // computed first. A statement "return f(x);" becomes a block with t = f(x), the
            // inserted expressions and "return t;". A value that is trivially duplicable stays in
            // the return.
            if (ret->expr != nullptr && !is_trivially_duplicable(ret->expr)) {
                a_variable* value = make_temp_in_scope(ret->expr->type, routine_scope, FALSE);
                before.push_back(make_assignment_to_variable(value, ret->expr));
                ret->expr = make_variable_node(value);
            }
            // make_before is called once for each exit, so every place gets expression nodes of
            // its own; a node cannot be linked into two lists.
            for (an_expr_node* e : make_before())
                before.push_back(e);
            become_block(s, statement_list(before, ret));
            return FALSE;
        }
        return TRUE;
    });
}

// The region current before the object of init starts: that of the newest
// object still alive from d on, in the lifetime or an enclosing one.
unsigned long region_before(a_dynamic_init* d, an_object_lifetime* lifetime, a_dynamic_init* init) {
    for (;;) {
        // The list runs from newer to older objects. Those with a negative region number have no
        // region and are passed over, as is the object asked about.
        for (; d != nullptr; d = d->next_destruction) {
            if (d != init && d->destructible_entity != nullptr &&
                d->destructible_entity->region_number >= 0)
                return (unsigned long)(d->destructible_entity->region_number);
        }
        if (lifetime == nullptr) {
            // No object is left in an enclosing lifetime. In a constructor the bases and members
            // already built still need cleanup, so the chain goes on with the newest of them.
            a_routine_eh_state* state = routine_state();
            return state != nullptr && state->has_subobjects ? state->subobjects
                                                             : no_region_value();
        }
        // In the parent lifetime the search starts at the place where this lifetime was opened, so
        // objects not in force there are not considered.
        d = lifetime->parent_position;
        lifetime = lifetime->parent_lifetime;
    }
}

// Stores the address in the next slot of the routine's object table.
unsigned long object_table_slot(a_routine_eh_state* state, an_expr_node* address,
                                an_insert_location* location) {
    // The table is made with one element when the first slot is asked for. lower_function_eh_setup
    // gives it its real size once all slots are known.
    if (state->object_table == nullptr) {
        state->object_table =
            make_temp_in_scope(array_of(void_pointer_type(), 1), state->scope, FALSE);
    }
    unsigned long number = state->slots++;
    an_expr_node* slot = first_element(make_address_of_variable_node(state->object_table));
    slot->next = make_integer_constant_node(int64_t(number), ik_int);
    slot = make_operator_node(eok_address_select, slot->type, slot);
    // The address is stored by code at the insert point, since it is known only at run time.
    // Callers set the region as current after this store, so that the slot is filled by the time
    // cleanup can use it.
    insert_expr_statement(store(slot, address), location);
    return number;
}

// Appends the entry; its number is its index.
unsigned long add_region(a_routine_eh_state* state, const a_region_entry& entry) {
    unsigned long number = state->regions.size();
    // The number has to fit in an unsigned short and must differ from the no-region value. With 16
    // bits the entries 0 to 65534 can be used, and asking for one more ends the compilation.
    if (number >= no_region_value())
        catastrophe(msg_too_complicated);
    state->regions.push_back(entry);
    return number;
}

void set_curr_region(unsigned long region, an_insert_location* location) {
    an_expr_node* value = make_integer_constant_node(int64_t(region), ik_unsigned_short);
    insert_expr_statement(make_assignment_to_variable(eh_curr_region(), value), location);
}

// A handler's start: its variable from the caught object (a class object
// by its copy constructor), then __exception_caught; leaving it (at its
// end, by a return or by a jump) destroys that copy and frees the thrown
// object; a return or jump also pops the try block's entry, as the end of
// the try statement does on the other paths.
void lower_handler(a_handler* handler, a_variable* entry) {
    std::vector<an_expr_node*> start;
    a_variable* parameter = handler->parameter;
    a_dynamic_init* init = handler->dynamic_init;
    a_routine* copy_destructor = nullptr;
    if (parameter != nullptr) {
        a_variable* caught = eh_global("__caught_object_address", void_pointer_type(),
                                       &caught_object_address_variable);
        a_type* type = parameter->type;
        an_expr_node* address = make_variable_node(caught);
        // The constructor's code is produced in a block that serves only as a holder, and its
        // expressions are then moved to the start list. What add_constructor_call inserts
        // therefore has to consist of expression statements.
        if (init != nullptr && init->kind == dik_constructor) {
            a_routine* copy = init->operand.routine;
            a_type* source =
                skip_typerefs(copy->type)->variant.routine.extra_info->param_type_list->type;
            an_insert_location location;
            a_statement* holder = alloc_statement(stmk_block);
            set_block_start_insert_location(holder, &location);
            add_constructor_call(init, make_address_of_variable_node(parameter),
                                 make_implicit_cast_node(address, source), &location);
            for (a_statement* s = holder->variant.block.statements; s != nullptr; s = s->next)
                start.push_back(s->expr);
            // The copy has been made by the code above, so the initialization is emptied and
            // nothing builds the variable a second time.
            init->kind = dik_none;
            copy_destructor = class_destructor(skip_typerefs(type));
        } else {
            an_expr_node* value = nullptr;
            // A reference binds to the thrown object itself, so the caught address is only
            // converted. Any other type reads its value through a pointer of the handler's type.
            if (is_reference_type(skip_typerefs(type)))
                value = make_implicit_cast_node(address, type);
            else
                value = dereference_address_node(
                    make_implicit_cast_node(address, make_pointer_type(type)));
            start.push_back(make_assignment_to_variable(parameter, value));
        }
    }
    start.push_back(
        call("__exception_caught", &exception_caught_routine, get_void_type(), nullptr));
    // Builds a new list on each call, since every exit needs its own nodes. The copy is destroyed
    // first, then the thrown object is freed, and the stack entry is popped last when the handler
    // is left by a return or jump.
    auto leaving = [&](a_boolean exiting) {
        std::vector<an_expr_node*> end;
        if (copy_destructor != nullptr) {
            an_init_object_descr descr;
            make_variable_object_descr(parameter, &descr);
            an_insert_location location;
            a_statement* holder = alloc_statement(stmk_block);
            set_block_start_insert_location(holder, &location);
            make_destructor_call(&descr, copy_destructor, TRUE, &location);
            for (a_statement* s = holder->variant.block.statements; s != nullptr; s = s->next)
                end.push_back(s->expr);
        }
        end.push_back(
            call("__free_thrown_object", &free_thrown_object_routine, get_void_type(), nullptr));
        if (exiting)
            end.push_back(pop_entry(entry));
        return end;
    };
    a_statement* body = handler->statement;
    // A body that is a single statement, or none, is put in a block, so that there is a list to
    // add to at both ends.
    if (body == nullptr || body->kind != stmk_block) {
        body = alloc_statement(stmk_block);
        body->variant.block.statements = handler->statement;
        handler->statement = body;
    }
    // The exits are rewritten before the normal ending is appended and before the start is put in
    // front, so only the handler's own statements are searched.
    insert_before_exits(body, curr_lowered_routine_scope, TRUE, [&]() { return leaving(TRUE); });
    a_statement** link = &body->variant.block.statements;
    a_statement* last = nullptr;
    while (*link != nullptr) {
        last = *link;
        link = &(*link)->next;
    }
    // A body ending in a return or a jump leaves through it.
    if (last == nullptr || !ends_in_jump(last))
        *link = statement_list(leaving(FALSE), nullptr);
    body->variant.block.statements = statement_list(start, body->variant.block.statements);
}

// The handle of an object's region: its object-table slot, or for an array
// the entry of the array table that gives the elements. Adds the base and
// array flags.
unsigned long object_region_handle(a_routine_eh_state* state, const an_init_object_descr* object,
                                   an_insert_location* location, uint8_t* flags) {
    // When the last step of the path is a base, the object is a base subobject and the entry says
    // so for its destructor call.
    if (!object->path.empty() && object->path.back().base != nullptr)
        *flags |= ref_base_subobject;
    // The address goes into the object table in either case; for an array the slot number then
    // moves into a row of the array table, and the entry's handle is the index of that row.
    unsigned long slot = object_table_slot(state, object_address(object), location);
    a_type* type = skip_typerefs(object->type);
    if (type->kind != tk_array)
        return slot;
    *flags |= ref_array;
    unsigned long handle = state->arrays.size();
    state->arrays.push_back({slot,
                             uint64_t(skip_typerefs(innermost_array_element_type(type))->size),
                             num_array_elements(type)});
    return handle;
}

// The region current at the insert point: that of the newest object alive
// in the current lifetime or an enclosing one.
unsigned long current_region() {
    // The search starts with the initializations pending in the context that owns the current
    // lifetime. Without a lifetime, region_before answers with the constructor's subobject region
    // or the no-region value.
    an_object_lifetime* lifetime = curr_object_lifetime;
    a_lowering_context* owner = lifetime != nullptr ? context_owning_lifetime(lifetime) : nullptr;
    return region_before(owner != nullptr ? owner->pending_inits : nullptr, lifetime, nullptr);
}

// The region entries of an object with a destructor: its own and, for a
// conditional object, one for its constructed flag right after it.
// Returns the object's region number.
unsigned long make_dtor_init_region_table_entries(a_routine_eh_state* state, a_dynamic_init* init,
                                                  unsigned long handle, unsigned long enclosing,
                                                  uint8_t flags, an_insert_location* location) {
    a_variable* constructed = init->destructible_entity->constructed_flag;
    if (constructed != nullptr)
        flags |= ref_conditional;
    unsigned long number = add_region(state, {init->destructor, handle, enclosing, flags});
    if (constructed != nullptr) {
        unsigned long flag_slot =
            object_table_slot(state, make_address_of_variable_node(constructed), location);
        // Other code finds the flag's entry at the object's number plus one without looking
        // further, so nothing may be added between the two.
        if (add_region(state, {nullptr, flag_slot, enclosing, 0}) != number + 1)
            internal_error("make_dtor_init_region_table_entries: wrong region num");
    }
    return number;
}

} // namespace

void insert_code_to_indicate_cleanup_state(a_dynamic_init* init, an_insert_location* location) {
    if (!exception_handling_enabled)
        internal_error("insert_code_to_indicate_cleanup_state: called with exceptions disabled");
    // An object without a region, or no object at all, sets the no-region value.
    unsigned long region = no_region_value();
    if (init != nullptr && init->destructible_entity != nullptr &&
        init->destructible_entity->region_number >= 0)
        region = (unsigned long)(init->destructible_entity->region_number);
    an_expr_node* value = make_integer_constant_node(int64_t(region), ik_unsigned_short);
    insert_expr_statement(make_assignment_to_variable(eh_curr_region(), value), location);
}

void make_cleanup_region(a_dynamic_init* init, an_insert_location* location) {
    // Nothing is recorded when the routine has no tables or the object needs no destruction; the
    // entity then keeps the region number it had.
    a_routine_eh_state* state = routine_state();
    a_destructible_entity_descr* entity = init->destructible_entity;
    if (state == nullptr || entity == nullptr)
        return;
    // The region before is that of the newest object built before this one:
    // the entries after it in its lifetime's list (a call's arguments are
    // lowered first first but built last first).
    unsigned long enclosing = region_before(init->next_destruction, init->lifetime, init);
    uint8_t flags = 0;
    unsigned long handle = object_region_handle(state, &entity->object, location, &flags);
    unsigned long number =
        make_dtor_init_region_table_entries(state, init, handle, enclosing, flags, location);
    entity->region_number = long(number);
    entity->enclosing_region = enclosing;
    state->entities[number] = entity;
    // An object lowered earlier but built after this one had no region to
    // lead to: the nearest such one now leads to this one.
    a_destructible_entity_descr* newer = nullptr;
    // The list is walked from the newest object up to this one, so the last match is the object
    // built next after it.
    for (a_dynamic_init* d = init->lifetime != nullptr ? init->lifetime->destructions : nullptr;
         d != nullptr && d != init; d = d->next_destruction) {
        if (d->destructible_entity != nullptr && d->destructible_entity->region_number >= 0)
            newer = d->destructible_entity;
    }
    // Only an object that led to the same enclosing region is relinked. Say region 0 leads to
    // 65535 and this object gets region 1, also leading to 65535: region 0 is changed to lead to
    // 1, and the chain becomes 0, 1, none.
    if (newer != nullptr && newer->enclosing_region == enclosing) {
        unsigned long r = (unsigned long)(newer->region_number);
        state->regions[r].next = number;
        // The flag's entry right after a conditional object repeats its next field and has to
        // change with it.
        if (state->regions[r].flags & ref_conditional)
            state->regions[r + 1].next = number;
        newer->enclosing_region = number;
    }
    // The region becomes current only now, when its slot is filled and its entry linked.
    insert_code_to_indicate_cleanup_state(init, location);
}

unsigned long begin_local_static_guard_region(a_variable* guard, an_insert_location* location) {
    a_routine_eh_state* state = routine_state();
    if (state == nullptr)
        return no_region_value();
    // The region in force is read before the new one is added and is returned, so that the caller
    // can hand it to end_local_static_guard_region. The entry has no routine; its slot holds the
    // address of the guard.
    unsigned long enclosing = current_region();
    unsigned long slot = object_table_slot(state, make_address_of_variable_node(guard), location);
    unsigned long number = add_region(state, {nullptr, slot, enclosing, ref_local_static_guard});
    set_curr_region(number, location);
    return enclosing;
}

void end_local_static_guard_region(unsigned long enclosing, an_insert_location* location) {
    if (routine_state() != nullptr)
        set_curr_region(enclosing, location);
}

long constructed_flag_slot(a_variable* flag, an_insert_location* location) {
    a_routine_eh_state* state = routine_state();
    if (state == nullptr)
        return -1;
    // The answer is passed on as flag_slot to make_subobject_region, where a negative value, as
    // returned above without tables, means that there is no flag.
    return long(object_table_slot(state, make_address_of_variable_node(flag), location));
}

namespace {

// One transfer routine for each destructor, made on first use and forgotten when a new unit
// starts.
std::unordered_map<a_routine*, a_routine*> transfer_routines;

// The routine that destroys a base subobject whose destructor takes its
// part of the construction tables: it stores the table pointer it is given
// in the base's transfer slot, then calls the destructor.
a_routine* construction_table_transfer_routine(a_routine* destructor) {
    if (auto made = transfer_routines.find(destructor); made != transfer_routines.end())
        return made->second;
    a_type* lowered = lower_routine_type(destructor->type);
    a_type* this_type = unqualified_type(this_param_of_lowered_routine_type(lowered)->type);
    a_type* table_type = construction_table_pointer_type();
    // Code generated in the new routine takes the position of the destructor. The caller's
    // position is restored at the end, as this runs in the middle of lowering another routine.
    a_source_range saved_position = lowering_position;
    lowering_position.start = lowering_position.end = destructor->source_corresp.position;
    an_expr_node* object_argument = make_constant_node(zero_constant_for_type(this_type));
    a_routine* routine = make_variant_routine("transfer ", destructor, get_void_type(),
                                              object_argument, table_type);
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(routine, FALSE, &region);
    a_generated_routine_context saved;
    // The state of the routine being lowered is saved here and must be restored by
    // end_generated_routine_lowering, on which the caller's further work depends.
    begin_generated_routine_lowering(region, &saved, scope);
    a_variable* self = make_hidden_parameter_variable(this_type);
    a_variable* table = make_hidden_parameter_variable(table_type);
    // The parameters are the object first and the table pointer second. The runtime takes the
    // second from the slot in the entry that follows one marked ref_transfer.
    self->next = table;
    scope->function.parameters = self;
    an_insert_location location;
    set_block_start_insert_location(scope->assoc_statement, &location);
    // The table pointer is stored before the destructor is called, as the destructor reads its
    // part of the tables from the object.
    insert_construction_table_transfer(make_variable_node(self), make_variable_node(table),
                                       &location);
    an_init_object_descr descr;
    make_variable_object_descr(self, &descr);
    // self is a pointer parameter: the object to destroy is what it points to, not the parameter
    // itself.
    descr.through_pointer = TRUE;
    descr.type = type_pointed_to(this_type);
    make_destructor_call(&descr, destructor, FALSE, &location);
    end_generated_routine_lowering(scope, &saved, region);
    routine->flags2 |= rf2_needed | rf2_used;
    lowering_position = saved_position;
    transfer_routines.emplace(destructor, routine);
    return routine;
}

} // namespace

unsigned long make_subobject_region(a_routine* destructor, const an_init_object_descr* descr,
                                    an_insert_location* location, long flag_slot,
                                    an_expr_node* table) {
    a_routine_eh_state* state = routine_state();
    if (state == nullptr)
        return no_region_value();
    // Each subobject encloses the next one built. If a first base gets region 0, the member after
    // it gets an entry with next 0, so cleanup runs in the reverse order of construction.
    unsigned long enclosing = state->has_subobjects ? state->subobjects : no_region_value();
    // A subobject without destructor needs no entry; the region in force stays as it is, and that
    // same region is returned.
    if (destructor == nullptr)
        return enclosing;
    uint8_t flags = 0;
    unsigned long handle = object_region_handle(state, descr, location, &flags);
    a_routine* dtor = destructor;
    unsigned long table_slot = 0;
    if (table != nullptr) {
        // The table pointer the base is to be given waits in a slot of
        // its own.
        dtor = construction_table_transfer_routine(destructor);
        flags |= ref_base_subobject | ref_transfer;
        table_slot = object_table_slot(state, table, location);
    }
    if (flag_slot >= 0)
        flags |= ref_conditional;
    // The order of the entries is fixed: the subobject at number, the table's slot, if any, at
    // number + 1, and the flag last. Without a table the flag is at number + 1.
    unsigned long number = add_region(state, {dtor, handle, enclosing, flags});
    if (table != nullptr)
        add_region(state, {nullptr, table_slot, enclosing, 0});
    if (flag_slot >= 0)
        add_region(state, {nullptr, (unsigned long)flag_slot, enclosing, 0});
    state->subobjects = number;
    state->has_subobjects = TRUE;
    set_curr_region(number, location);
    // The caller gets the enclosing region and not the new one, so that it can go back to it
    // through set_cleanup_region.
    return enclosing;
}

void set_cleanup_region(unsigned long region, an_insert_location* location) {
    if (routine_state() != nullptr)
        set_curr_region(region, location);
}

namespace {

// The region of memory the pointer holds, freed by the deallocation
// routine; it becomes current.
unsigned long add_deallocation_region(a_routine_eh_state* state, a_routine* deallocation,
                                      a_variable* pointer, uint64_t size, unsigned long enclosing,
                                      an_insert_location* location) {
    // The slot receives the pointer's value, the address of the memory, and not the address of the
    // variable. The pointer must therefore already be set at the insert point.
    unsigned long slot = object_table_slot(state, make_variable_node(pointer), location);
    uint8_t flags = ref_deallocation;
    unsigned long handle = slot;
    // A deallocation routine that takes the size finds it in an array
    // entry.
    a_type* type = skip_typerefs(deallocation->type);
    a_param_type* first = type->variant.routine.extra_info->param_type_list;
    // A second parameter is taken as the size. The row then holds the slot, the size and a count
    // of 1, and ref_array tells that the handle is a row number.
    if (first != nullptr && first->next != nullptr) {
        flags |= ref_array;
        handle = state->arrays.size();
        state->arrays.push_back({slot, size, 1});
    }
    unsigned long number = add_region(state, {deallocation, handle, enclosing, flags});
    set_curr_region(number, location);
    return number;
}

// The regions the code of the expressions makes current: those of the
// temporaries built in them.
std::vector<unsigned long> regions_made_current_in(std::vector<an_expr_node*> pending) {
    std::vector<unsigned long> found;
    a_variable* current = eh_curr_region();
    // A region becomes current through an assignment of a constant to the region variable, so the
    // tree is searched for operations with that variable's address and an integer constant as
    // operands. The result may hold duplicates, the no-region value or regions gone back to; the
    // caller filters them.
    while (!pending.empty()) {
        an_expr_node* e = pending.back();
        pending.pop_back();
        if (e == nullptr)
            continue;
        if (e->kind == enk_object_lifetime) {
            pending.push_back(e->variant.object_lifetime.expr);
            continue;
        }
        if (e->kind != enk_operation)
            continue;
        an_expr_node* first = e->variant.operation.operands;
        an_expr_node* second = first != nullptr ? first->next : nullptr;
        if (first != nullptr && first->kind == enk_variable_address &&
            first->variant.variable == current && second != nullptr &&
            second->kind == enk_constant && second->variant.constant->kind == ck_integer) {
            found.push_back((unsigned long)second->variant.constant->variant.integer_value);
            continue;
        }
        for (an_expr_node* o = first; o != nullptr; o = o->next)
            pending.push_back(o);
    }
    return found;
}

} // namespace

void begin_deallocation_region(a_scope* routine_scope, a_routine* deallocation, a_variable* pointer,
                               uint64_t size, an_insert_location* location) {
    begin_routine_eh_regions(routine_scope);
    // Uses the state pushed one line earlier directly, without comparing its scope with
    // curr_lowered_routine_scope. That state stays on the stack until lower_function_eh_setup
    // removes it.
    add_deallocation_region(&routine_eh_states.back(), deallocation, pointer, size,
                            no_region_value(), location);
}

void end_deallocation_region(an_insert_location* location) {
    set_curr_region(no_region_value(), location);
}

unsigned long begin_failure_deallocation_region(a_dynamic_init* failure, a_dynamic_init* init,
                                                a_variable* pointer, uint64_t size,
                                                an_insert_location* location) {
    a_routine_eh_state* state = routine_state();
    if (state == nullptr || failure == nullptr || failure->destructor == nullptr)
        return no_region_value();
    // The initializer's temporaries got their regions before the memory
    // was asked for; while they live inside the initialization, the
    // deallocation region lies between them and the regions outside.
    std::vector<an_expr_node*> pending;
    // The temporaries can be in the initializing expression or in the constructor's arguments,
    // depending on the kind of the initialization.
    if (init != nullptr && init->kind == dik_expression)
        pending.push_back(init->operand.expr);
    if (init != nullptr && init->kind == dik_constructor)
        for (an_expr_node* a = init->operand_2.args; a != nullptr; a = a->next)
            pending.push_back(a);
    std::vector<unsigned long> temporaries;
    for (unsigned long r : regions_made_current_in(pending))
        if (state->entities.count(r) != 0 &&
            std::find(temporaries.begin(), temporaries.end(), r) == temporaries.end())
            temporaries.push_back(r);
    // Sorted for the binary search below, and also so that end_failure_deallocation_region copies
    // the entries in ascending order.
    std::sort(temporaries.begin(), temporaries.end());
    auto inner = [&](unsigned long r) {
        return std::binary_search(temporaries.begin(), temporaries.end(), r);
    };
    unsigned long enclosing = current_region();
    // If the current region is one of the temporaries, the chain is followed outwards to the first
    // region that is not; that one will enclose the deallocation.
    while (inner(enclosing))
        enclosing = state->regions[enclosing].next;
    unsigned long number =
        add_deallocation_region(state, failure->destructor, pointer, size, enclosing, location);
    // Temporaries that led outside now lead to the deallocation region. If temporary 3 led to
    // 65535 and the new region is 4, the chain becomes 3, 4, none: a failure destroys the
    // temporary and then frees the memory.
    for (unsigned long r : temporaries) {
        if (state->regions[r].next == enclosing)
            state->regions[r].next = number;
        if ((state->regions[r].flags & ref_conditional) && state->regions[r + 1].next == enclosing)
            state->regions[r + 1].next = number;
    }
    // The record is pushed even without temporaries, so that each end finds its own entry to pop.
    state->failures.push_back({number, enclosing, temporaries});
    return enclosing;
}

void end_failure_deallocation_region(unsigned long enclosing, an_insert_location* location) {
    a_routine_eh_state* state = routine_state();
    if (state == nullptr)
        return;
    // Without temporaries nothing leads to the deallocation region, and going back to the
    // enclosing region is enough.
    if (state->failures.empty() || state->failures.back().temporaries.empty()) {
        if (!state->failures.empty())
            state->failures.pop_back();
        set_curr_region(enclosing, location);
        return;
    }
    // The temporaries outlive the initialization: from here on each is
    // described by a copy of its entry that no longer leads to the
    // deallocation.
    a_routine_eh_state::a_failure_region failed = std::move(state->failures.back());
    state->failures.pop_back();
    std::unordered_map<unsigned long, unsigned long> copies;
    // Translates a link for use after the initialization: the deallocation region is skipped in
    // favour of the one outside it, a temporary already copied is replaced by its copy, and other
    // links stay.
    auto mapped = [&](unsigned long next) {
        if (next == failed.number)
            return failed.enclosing;
        auto copy = copies.find(next);
        return copy != copies.end() ? copy->second : next;
    };
    // In ascending order, a temporary that leads to a lower-numbered one finds the copy already
    // made. With temporary 3 leading to deallocation region 4, which leads to 65535, the copy is
    // region 5 and leads to 65535.
    for (unsigned long r : failed.temporaries) {
        a_region_entry entry = state->regions[r];
        entry.next = mapped(entry.next);
        // The old entry stays in the table unchanged, since the code of the initialization refers
        // to it by number and must still free the memory on failure.
        unsigned long number = add_region(state, entry);
        if (entry.flags & ref_conditional) {
            // The copy keeps the layout in which the flag's entry directly follows its object.
            a_region_entry flag = state->regions[r + 1];
            flag.next = entry.next;
            add_region(state, flag);
        }
        copies[r] = number;
        // The object is known by its new number from now on, so later regions link to the copy,
        // and an outer new expression finds it among its temporaries.
        a_destructible_entity_descr* entity = state->entities[r];
        entity->region_number = long(number);
        entity->enclosing_region = entry.next;
        state->entities[number] = entity;
    }
    // Computed afresh, because the objects' region numbers have just changed and the value passed
    // in may name an old entry.
    set_curr_region(current_region(), location);
}

void leave_cleanup_region(a_dynamic_init* init, an_insert_location* location) {
    a_destructible_entity_descr* entity = init->destructible_entity;
    // Goes back to the region noted when the object's own was made, so make_cleanup_region must
    // have run for this object.
    an_expr_node* value =
        make_integer_constant_node(int64_t(entity->enclosing_region), ik_unsigned_short);
    insert_expr_statement(make_assignment_to_variable(eh_curr_region(), value), location);
}

void lower_try_block(a_statement* statement, a_boolean function_try_block, a_routine* destructor) {
    (void)function_try_block;
    (void)destructor;
    a_try_supplement* extra = statement->variant.try_block;
    // The ellipsis must be last because the chain below takes its body as the final else; a
    // handler after it would be dropped without notice.
    for (a_handler* h = extra->handlers; h != nullptr; h = h->next) {
        if (h->parameter == nullptr && h->next != nullptr)
            internal_error("lower_try_block: ellipsis clause not last");
    }
    make_eh_records();
    a_variable* entry = make_context_temp(eh_stack_entry_record);
    std::vector<an_expr_node*> push;
    // The statement becomes a block: the push of the entry, then if (setjmp(buffer) == 0) the
    // body, else if (number == 1) the first handler, else if (number == 2) the second and so on,
    // and last the pop.
    push_entry(entry, 0, &push);
    std::vector<a_type*> caught;
    for (a_handler* h = extra->handlers; h != nullptr; h = h->next)
        caught.push_back(h->parameter != nullptr ? h->parameter->type : nullptr);
    a_variable* catches = catch_entry_array(caught);
    push.push_back(store(entry_field(entry, {"variant", "try_block", "catch_entries"}),
                         first_element(make_address_of_variable_node(catches))));
    push.push_back(store(entry_field(entry, {"variant", "try_block", "rtinfo"}),
                         make_constant_node(zero_constant_for_type(void_pointer_type()))));
    // Records the region in force at the start of the try block, before anything in its body can
    // change it.
    push.push_back(store(entry_field(entry, {"variant", "try_block", "region_number"}),
                         make_variable_node(eh_curr_region())));
    // The handlers: a chain testing the number of the one that matched.
    a_variable* number =
        eh_global("__catch_clause_number", get_integer_type(ik_int), &catch_clause_number_variable);
    std::vector<a_handler*> handlers;
    for (a_handler* h = extra->handlers; h != nullptr; h = h->next) {
        lower_handler(h, entry);
        handlers.push_back(h);
    }
    a_statement* chain = nullptr;
    // Built from the last handler back to the first, so each test gets the chain made so far as
    // its else branch. Numbers start at 1 in the order of the catch entries: handler index 0 is
    // tested against 1.
    for (size_t i = handlers.size(); i-- > 0;) {
        a_statement* body = handlers[i]->statement;
        body->next = nullptr;
        if (handlers[i]->parameter == nullptr) {
            chain = body;
            continue;
        }
        a_statement* test = alloc_statement(stmk_if);
        test->flags |= stf_generated;
        test->expr =
            equals(make_variable_node(number), make_integer_constant_node(int64_t(i + 1), ik_int));
        test->variant.if_stmt.then_statement = body;
        test->variant.if_stmt.else_statement = chain;
        chain = test;
    }
    an_expr_node* buffer =
        first_element(entry_field(entry, {"variant", "try_block", "setjmp_buffer"}));
    a_statement* test = alloc_statement(stmk_if);
    test->position = statement->position;
    test->expr = equals(call("setjmp", &setjmp_routine, get_integer_type(ik_int), buffer),
                        make_integer_constant_node(0, ik_int));
    a_statement* body = extra->statement;
    // The body was linked elsewhere before and becomes a branch of the test; a leftover next
    // pointer would pull other statements in with it.
    body->next = nullptr;
    test->variant.if_stmt.then_statement = body;
    test->variant.if_stmt.else_statement = chain;
    // A return or a jump out of the body leaves the try block too.
    insert_before_exits(body, curr_lowered_routine_scope, TRUE,
                          [&]() { return std::vector<an_expr_node*>{pop_entry(entry)}; });
    // Reached when the body or a handler runs to its end. Returns and jumps pop on their own:
    // those of the body through the insertion above, those of the handlers in lower_handler.
    a_statement* pop = make_expr_statement(pop_entry(entry));
    pop->flags |= stf_generated;
    test->next = pop;
    become_block(statement, statement_list(push, test));
}

void lower_throw(an_expr_node* node) {
    a_throw_supplement* thrown = node->variant.throw_expr;
    // A throw without a type is a rethrow: the exception already exists, so there is nothing to
    // set up or build.
    if (thrown->type == nullptr) {
        overwrite_node(node, call("__rethrow", &rethrow_routine, get_void_type(), nullptr));
        return;
    }
    a_type* type = thrown->type;
    a_dynamic_init* init = thrown->dynamic_init;
    uint8_t flags = 0;
    a_variable* qualifiers = nullptr;
    a_type* described = throw_type_and_flags(type, &flags, &qualifiers);
    an_expr_node* arguments =
        make_referenced_address_of_variable_node(type_info_variable_for_type(described));
    // The arguments are the type's record, the size of the object and then one of three endings:
    // the qualifier array, the flags, or the flags and the destructor. The routine called is
    // chosen to match.
    an_expr_node* size = make_integer_constant_node(int64_t(skip_typerefs(type)->size),
                                                    an_integer_kind(targ_size_t_int_kind));
    arguments->next = size;
    a_type* skipped = skip_typerefs(type);
    a_routine* destructor = is_class_kind_type(skipped) ? class_destructor(skipped) : nullptr;
    const char* name = "__throw_setup";
    a_routine** cell = &throw_setup_routine;
    // With several pointer levels the qualifiers are in the array, which replaces the flags
    // argument. A pointer has no destructor, so the two extra arguments never meet.
    if (qualifiers != nullptr) {
        size->next = first_element(make_address_of_variable_node(qualifiers));
        name = "__throw_setup_ptr";
        cell = &throw_setup_ptr_routine;
    } else {
        size->next = make_integer_constant_node(flags, ik_int);
        if (destructor != nullptr) {
            size->next->next = make_routine_address_node(destructor, TRUE);
            name = "__throw_setup_dtor";
            cell = &throw_setup_dtor_routine;
        }
    }
    an_expr_node* setup = call(name, cell, void_pointer_type(), arguments);
    a_variable* object = make_context_temp(make_pointer_type(type));
    an_expr_node* assign = make_assignment_to_variable(object, converted(setup, object->type));
    an_expr_node* raise = call("__throw", &throw_routine, get_void_type(), nullptr);
    // The comma keeps the set-up call ahead of __throw. The code that builds the object is
    // inserted between them, so the order at run time is: get the memory, build, announce if
    // needed, throw.
    overwrite_node(node, make_comma_node(assign, raise));
    if (init == nullptr)
        return;
    // The thrown object is built where the set-up call put its memory; it
    // is destroyed by the runtime library, not here.
    a_boolean constructed = init->kind == dik_constructor;
    // Without a destructor the initialization makes no cleanup region for the object in this
    // routine.
    init->destructor = nullptr;
    an_insert_location location;
    set_before_expr_insert_location(raise, &location);
    an_init_object_descr descr;
    // The descriptor names the temporary that holds the pointer; through_pointer makes the object
    // the memory it points to.
    descr.variable = object;
    descr.through_pointer = TRUE;
    descr.type = type;
    if (init->kind == dik_expression) {
        insert_expr(store(make_variable_node(object), init->operand.expr), &location);
    } else {
        lower_dynamic_init(init, &descr, &location, nullptr);
    }
    // Only an object built by a constructor gets this call. The location is the same as above, so
    // the call follows the object's construction and comes before __throw.
    if (constructed)
        insert_expr(
            call("__exception_started", &exception_started_routine, get_void_type(), nullptr),
            &location);
}

an_expr_node* make_failure_protected_expr(an_expr_node* expr, an_expr_node* recovery) {
    make_eh_records();
    a_variable* entry = make_context_temp(eh_stack_entry_record);
    std::vector<an_expr_node*> push;
    push_entry(entry, 0, &push);
    // The null list of catch entries sets this entry apart from that of a try statement: there are
    // no handlers to choose among, only the recovery.
    push.push_back(store(entry_field(entry, {"variant", "try_block", "catch_entries"}),
                         make_constant_node(zero_constant_for_type(
                             make_pointer_type(catch_entry_record)))));
    push.push_back(store(entry_field(entry, {"variant", "try_block", "rtinfo"}),
                         make_constant_node(zero_constant_for_type(void_pointer_type()))));
    push.push_back(store(entry_field(entry, {"variant", "try_block", "region_number"}),
                         make_variable_node(eh_curr_region())));
    an_expr_node* buffer =
        first_element(entry_field(entry, {"variant", "try_block", "setjmp_buffer"}));
    an_expr_node* test = equals(call("setjmp", &setjmp_routine, get_integer_type(ik_int), buffer),
                                make_integer_constant_node(0, ik_int));
    an_expr_node* zero = make_integer_constant_node(0, ik_int);
    // The constant gets type void to match the other branch; it follows __internal_rethrow and
    // only gives the failing branch its form.
    zero->type = get_void_type();
    an_expr_node* failed = make_comma_node(
        recovery,
        make_comma_node(
            call("__internal_rethrow", &internal_rethrow_routine, get_void_type(), nullptr), zero));
    // Both branches must be void, so the value of the expression is discarded. A caller that needs
    // the value has to store it inside the expression.
    if (!is_void_type(expr->type))
        expr = make_cast_node(expr, get_void_type());
    // The three operands of the conditional are linked by hand in the order test, normal branch,
    // failing branch, and the list is ended with null.
    test->next = expr;
    expr->next = failed;
    failed->next = nullptr;
    an_expr_node* result =
        make_comma_node(make_operator_node(eok_conditional, get_void_type(), test), pop_entry(entry));
    // Wrapped from the last to the first, so that the first push is outermost and evaluated first:
    // for pushes a and b the result is a, (b, (conditional, pop)).
    for (size_t i = push.size(); i-- > 0;)
        result = make_comma_node(push[i], result);
    return result;
}

void begin_routine_eh_regions(a_scope* routine_scope) {
    // Each call must be matched by one of lower_function_eh_setup, which removes the state.
    routine_eh_states.emplace_back();
    routine_eh_states.back().scope = routine_scope;
}

namespace {

// The routine's exception specification, or null.
an_exception_specification* exception_specification_of(a_scope* routine_scope) {
    a_routine* routine = routine_scope->assoc.assoc_routine;
    a_type* type = routine != nullptr ? skip_typerefs(routine->type) : nullptr;
    if (type == nullptr || type->kind != tk_routine || type->variant.routine.extra_info == nullptr)
        return nullptr;
    return type->variant.routine.extra_info->exception_specification;
}

a_constant* routine_address_constant(a_routine* routine, a_type* type) {
    // Entries without a routine, such as those for flags and guards, get a null pointer of the
    // field's type.
    if (routine == nullptr)
        return zero_constant_for_type(type);
    a_constant* address = alloc_constant(ck_address);
    set_routine_address_constant(routine, address, TRUE);
    address->type = type;
    return address;
}

// A local static array of the routine holding the entries.
a_variable* routine_table(a_type* element, const std::vector<a_constant*>& entries,
                          a_scope* routine_scope) {
    a_type* array = array_of(element, entries.size());
    a_variable* table = make_temp_in_scope(array, routine_scope, TRUE);
    table->init_kind = 1;
    table->initializer.constant = linked_aggregate(array, entries);
    return table;
}

} // namespace

void lower_function_eh_setup(a_scope* routine_scope) {
    if (routine_eh_states.empty())
        return;
    // The state is taken off the stack before the tests below, so the early returns leave the
    // stack balanced too. Nothing may be added to this routine's tables after that.
    a_routine_eh_state state = std::move(routine_eh_states.back());
    routine_eh_states.pop_back();
    an_exception_specification* spec = exception_specification_of(routine_scope);
    // Neither regions nor an exception specification: the routine needs no stack entry and its
    // body stays unchanged.
    if (state.regions.empty() && spec == nullptr)
        return;
    a_statement* body = routine_scope->assoc_statement;
    if (body == nullptr || body->kind != stmk_block)
        return;
    make_eh_records();
    std::vector<an_expr_node*> start;
    // The entry pushed first, whose next is the stack as the caller left it.
    a_variable* outermost = nullptr;
    // With an exception specification: its types as catch entries.
    if (spec != nullptr) {
        a_variable* entry = make_temp_in_scope(eh_stack_entry_record, routine_scope, FALSE);
        push_entry(entry, 2, &start);
        std::vector<a_type*> types;
        for (an_exception_spec_type* t = spec->first; t != nullptr; t = t->next)
            types.push_back(t->type);
        a_type* pointer = make_pointer_type(catch_entry_record);
        // An empty specification allows no type at all. It is given as a null pointer, since an
        // array without entries would have no place for the mark of its end.
        an_expr_node* list =
            types.empty() ? make_constant_node(zero_constant_for_type(pointer))
                          : first_element(make_address_of_variable_node(catch_entry_array(types)));
        start.push_back(store(entry_field(entry, {"variant", "throw_spec"}), list));
        outermost = entry;
    }
    a_variable* entry = nullptr;
    if (!state.regions.empty()) {
        // The tables: the object table gets its size, the region and array
        // tables their entries.
        a_type* objects = state.object_table->type;
        objects->variant.array.number_of_elements = state.slots;
        set_type_size(objects);
        a_field* dtor_field = field_named(region_entry_record, "dtor");
        an_integer_kind handle =
            get_integer_type(an_integer_kind(targ_var_handle_int_kind))->variant.integer.int_kind;
        std::vector<a_constant*> entries;
        // The entries are written in the order of their numbers; the index in this table is the
        // value stored in the region variable and in the next fields.
        for (const a_region_entry& r : state.regions) {
            entries.push_back(linked_aggregate(region_entry_record,
                                               {routine_address_constant(r.dtor, dtor_field->type),
                                                integer_of(int64_t(r.handle), handle),
                                                integer_of(int64_t(r.next), ik_unsigned_short),
                                                integer_of(r.flags, ik_unsigned_char)}));
        }
        a_variable* region_table = routine_table(region_entry_record, entries, routine_scope);
        an_expr_node* arrays =
            make_constant_node(zero_constant_for_type(make_pointer_type(array_entry_record)));
        if (!state.arrays.empty()) {
            std::vector<a_constant*> rows;
            for (const an_array_entry& a : state.arrays) {
                rows.push_back(linked_aggregate(
                    array_entry_record,
                    {integer_of(int64_t(a.handle), handle),
                     integer_of(int64_t(a.elem_size), an_integer_kind(targ_size_t_int_kind)),
                     integer_of(int64_t(a.elem_count), ik_long)}));
            }
            arrays = first_element(make_address_of_variable_node(
                routine_table(array_entry_record, rows, routine_scope)));
        }
        // On entry: the routine's entry pushed, the region state saved and
        // cleared.
        entry = make_temp_in_scope(eh_stack_entry_record, routine_scope, FALSE);
        push_entry(entry, 1, &start);
        start.push_back(store(entry_field(entry, {"variant", "function", "regions"}),
                              first_element(make_address_of_variable_node(region_table))));
        start.push_back(store(entry_field(entry, {"variant", "function", "obj_table"}),
                              first_element(make_address_of_variable_node(state.object_table))));
        start.push_back(store(entry_field(entry, {"variant", "function", "array_table"}), arrays));
        // The caller's region number is saved before the next assignment clears the variable; in
        // the other order the number restored on return would always be the no-region value.
        start.push_back(store(entry_field(entry, {"variant", "function", "saved_region_number"}),
                              make_variable_node(eh_curr_region())));
        start.push_back(make_assignment_to_variable(
            eh_curr_region(),
            make_integer_constant_node(int64_t(no_region_value()), ik_unsigned_short)));
        // With a specification the entry below is already noted. Otherwise this one is the first
        // pushed, and its next holds the caller's top of stack.
        if (outermost == nullptr)
            outermost = entry;
    }
    // Before every return: the state restored and the entries popped.
    insert_before_exits(body, routine_scope, FALSE, [&]() {
        std::vector<an_expr_node*> before;
        if (entry != nullptr)
            before.push_back(make_assignment_to_variable(
                eh_curr_region(), dereference_address_node(entry_field(
                                      entry, {"variant", "function", "saved_region_number"}))));
        // One pop is enough for both entries. With a specification the stack is the caller's top,
        // the specification's entry and then this routine's; taking next from the lowest of them
        // gives the caller's top again.
        before.push_back(pop_entry(outermost));
        return before;
    });
    // The start is put in front after the returns were rewritten, so the walk does not go through
    // it.
    body->variant.block.statements = statement_list(start, body->variant.block.statements);
}

void lower_eh_one_time_init() {
    register_runtime_routine_cell(&get_typeid_routine);
    // Each unit keeps its own record types: the bodies of all units are
    // lowered in the primary unit once the units are merged.
    for (a_type** cell :
         {&type_info_record, &xxx_type_info_record, &base_class_spec_record, &eh_stack_entry_record,
          &try_block_record, &function_record, &eh_variant_union, &catch_entry_record,
          &region_entry_record, &array_entry_record})
        f_register_trans_unit_variable(cell, sizeof *cell, 0);
    // Registered like the record types above, so each unit also keeps its own variable for the
    // table of type_info.
    f_register_trans_unit_variable(&type_info_vtbl, sizeof type_info_vtbl, 0);
    for (a_routine** cell :
         {&setjmp_routine, &throw_setup_routine, &throw_setup_ptr_routine,
          &throw_setup_dtor_routine, &throw_routine, &rethrow_routine, &exception_caught_routine,
          &exception_started_routine, &free_thrown_object_routine, &internal_rethrow_routine})
        register_runtime_routine_cell(cell);
}

void lower_eh_init_for_trans_unit() {
    get_typeid_routine = nullptr;
    type_info_record = nullptr;
    xxx_type_info_record = nullptr;
    base_class_spec_record = nullptr;
    type_info_vtbl = nullptr;
    // For a secondary unit both collections keep their contents, so records made for earlier units
    // are found again instead of being made twice.
    if (curr_trans_unit == nullptr || curr_trans_unit == primary_trans_unit) {
        type_info_variables.clear();
        emitted_records.clear();
    }
    eh_stack_entry_record = nullptr;
    try_block_record = nullptr;
    function_record = nullptr;
    eh_variant_union = nullptr;
    catch_entry_record = nullptr;
    region_entry_record = nullptr;
    array_entry_record = nullptr;
    // The runtime's variables belong to the file scope they were declared in, so eh_global has to
    // declare them again for the next unit.
    eh_curr_region_variable = nullptr;
    curr_eh_stack_entry_variable = nullptr;
    catch_clause_number_variable = nullptr;
    caught_object_address_variable = nullptr;
    routine_eh_states.clear();
    transfer_routines.clear();
}
