// Run-time type information records and the lowering of typeid: the record
// types the runtime library reads, the record of each class with its array
// of bases, and the identity object that tells types apart across units.

#include "parser/qor/lower_eh.h"

#include "parser/PaTargetHooks.h"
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
#include "parser/qor/lower_name.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

a_type* type_info_record = nullptr;
a_type* xxx_type_info_record = nullptr;
a_type* base_class_spec_record = nullptr;
a_variable* type_info_vtbl = nullptr;
std::unordered_map<const a_type*, a_variable*> type_info_variables;
std::unordered_set<const a_type*> emitted_records;
a_routine* get_typeid_routine = nullptr;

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

an_integer_kind offset_int_kind() {
    return int_kind_for_size_and_alignment(targ_sizeof_ptr_to_data_member,
                                           targ_alignof_ptr_to_data_member, TRUE);
}

} // namespace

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

const char* source_name(a_type* type) {
    const a_source_corresp* entity = &type->source_corresp;
    return (entity->flags2 & scf2_use_alternate_name) ? entity->alternate_name : entity->name;
}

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
    record->source_corresp.name = lowered_text("type_info");
    std::string name = mangled_vtbl_name(record, nullptr, nullptr);
    record->source_corresp.name = saved_name;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = make_vtbl_entry_type();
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
    address->type = type;
    return address;
}

a_constant* integer_of(int64_t value, an_integer_kind kind) {
    a_constant* c = alloc_constant(ck_integer);
    set_integer_constant(c, uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32), kind);
    c->type = get_integer_type(kind);
    return c;
}

// The identity object of a class: defined with an external record, a
// static of the unit with a local one (each unit then has its own).
a_variable* identity_variable(a_type* class_type, a_boolean local) {
    std::string name = type_id_object_name(class_type);
    a_variable* found = nullptr;
    for (a_variable* v = curr_file_scope()->variables; v != nullptr; v = v->next) {
        if (v->source_corresp.name != nullptr && name == v->source_corresp.name) {
            found = v;
            break;
        }
    }
    if (found == nullptr)
        found = make_named_variable(name, get_integer_type(ik_char));
    if (local) {
        found->storage_kind = 1;
        set_entity_linkage(&found->source_corresp, nlk_internal);
    } else {
        found->storage_kind = 3;
    }
    set_variable_referenced_flags(found);
    return found;
}

a_boolean occurs_more_than_once(a_base_class* base) {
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

// The class's array of bases that are direct, virtual or repeated; null
// when it has none.
a_variable* base_class_array(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    std::vector<a_base_class*> listed;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if ((b->flags & (bcf_direct | bcf_virtual)) || occurs_more_than_once(b))
            listed.push_back(b);
    }
    if (listed.empty())
        return nullptr;
    a_type* element = make_qualified_type(base_class_spec_type(), tq_const);
    a_type* spec = skip_typerefs(base_class_spec_type());
    a_field* tinfo_field = spec->variant.class_struct_union.field_list;
    std::vector<a_constant*> entries;
    for (size_t i = 0; i < listed.size(); ++i) {
        a_base_class* b = listed[i];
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
        if (access_along_derivation_path(0, b) == 0)
            flags |= bcs_public;
        if (i + 1 == listed.size())
            flags |= bcs_last;
        int64_t offset =
            int64_t((b->flags & bcf_virtual) ? base_class_vbptr_offset(b) : base_class_offset(b));
        entries.push_back(linked_aggregate(element, {address_of(record, tinfo_field->type),
                                                     integer_of(offset, offset_int_kind()),
                                                     integer_of(flags, ik_unsigned_char)}));
    }
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = element;
    array->variant.array.number_of_elements = listed.size();
    set_type_size(array);
    a_variable* variable = make_temp_variable(array, TRUE);
    add_temp_to_scope(variable, curr_file_scope());
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(array, entries);
    switch_back_to_region(saved);
    return variable;
}

// Gives a record its initializer: { { the table of type_info }, the type as
// text, the identity object or null, the array of bases or null }.
void give_record_initializer(a_variable* variable, a_type* type, a_variable* identity,
                             a_variable* bases) {
    a_type* record = skip_typerefs(xxx_type_info_type());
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
    literal->variant.string.length = text.size() + 1;
    literal->type = get_string_literal_type(text.size() + 1, 0);
    a_constant* name = alloc_constant(ck_address);
    set_constant_address_constant(literal, name);
    name->type = name_field->type;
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
    switch_to_file_scope_region(&saved);
    a_type* element = get_integer_type(ik_unsigned_char);
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = element;
    array->variant.array.number_of_elements = values.size();
    set_type_size(array);
    std::vector<a_constant*> entries;
    for (uint8_t v : values)
        entries.push_back(integer_of(v, ik_unsigned_char));
    a_variable* variable = make_temp_variable(array, TRUE);
    add_temp_to_scope(variable, curr_file_scope());
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(array, entries);
    switch_back_to_region(saved);
    set_variable_referenced_flags(variable);
    return variable;
}

uint8_t pointed_to_qualifier_flags(a_type* pointer) {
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
        a_type* class_type =
            is_pointer_type(pointer) ? skip_typerefs(type_pointed_to(pointer)) : nullptr;
        if (class_type == nullptr || !class_has_virtual_functions(class_type))
            internal_error("lower_typeid: operand class has no virtual function table");
        object->next = nullptr;
        an_expr_node* table = make_any_vptr_rvalue(temp_copy_of_expr(object), nullptr);
        an_expr_node* argument = null_tested_value(object, table, vtbl_entry_pointer_type());
        value = call_runtime_routine("__get_typeid", &get_typeid_routine,
                                     make_pointer_type(type_info_type()), argument);
    } else {
        a_variable* record = type_info_variable_for_type(node->variant.typeid_expr.type);
        a_type* record_type = skip_typerefs(xxx_type_info_type());
        value = make_field_selection_node(make_referenced_address_of_variable_node(record),
                                          record_type->variant.class_struct_union.field_list);
    }
    value->next = nullptr;
    overwrite_node(node, make_implicit_cast_node(value, node->type));
}

a_type* type_info_type() {
    if (type_info_record == nullptr)
        type_info_record = make_record_type("__type_info", {{"__vptr", vtbl_entry_pointer_type()}});
    return type_info_record;
}

a_type* base_class_spec_type() {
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
    xxx_type_info_record = record;
    a_type* spec =
        make_record_type("__base_class_spec_type",
                         {{"tinfo", make_pointer_type(make_qualified_type(record, tq_const))},
                          {"offset", get_integer_type(offset_int_kind())},
                          {"flags", get_integer_type(ik_unsigned_char)}});
    base_class_spec_record = spec;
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
        prelower_class_type(skipped);
        make_class_type_info(skipped);
    }
    a_variable* variable = type_info_variable_for(skipped);
    set_variable_referenced_flags(variable);
    return variable;
}

a_type* throw_type_and_flags(a_type* type, uint8_t* flags, a_variable** pointer_qualifiers) {
    *flags = 0;
    if (pointer_qualifiers != nullptr)
        *pointer_qualifiers = nullptr;
    a_type* t = skip_typerefs(type);
    if (is_reference_type(t)) {
        *flags |= ttf_reference;
        t = skip_typerefs(type_pointed_to(t));
    }
    if (!is_pointer_type(t))
        return t;
    *flags |= ttf_pointer;
    a_type* pointed = skip_typerefs(type_pointed_to(t));
    if (pointer_qualifiers == nullptr || !is_pointer_type(pointed)) {
        *flags |= pointed_to_qualifier_flags(t);
        return pointed;
    }
    // Several levels: each level's qualifiers go to the array, the last
    // level marked.
    std::vector<uint8_t> levels;
    for (;;) {
        uint8_t level = pointed_to_qualifier_flags(t);
        t = skip_typerefs(type_pointed_to(t));
        if (!is_pointer_type(t)) {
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
    if (emitted_records.count(class_type) != 0)
        return;
    a_variable* table = class_vtbl_variable(class_type);
    // A class without key function has its table and record in each unit
    // that needs them, also before (or without) the table being defined.
    a_boolean local_table = FALSE;
    if (table != nullptr && table->storage_kind != 1 && table->init_kind == 0) {
        a_routine* key = nullptr;
        virtual_function_table_should_be_defined_here(class_type, &local_table, &key);
        if (!local_table)
            return;
    }
    emitted_records.insert(class_type);
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next)
        make_class_type_info(b->type);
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
    a_boolean has_linkage = !(class_type->source_corresp.flags1 & scf1_local) &&
                            linkage != nlk_internal && source_name(class_type) != nullptr;
    type_info_vtbl_variable();
    a_variable* identity = has_linkage ? identity_variable(class_type, local) : nullptr;
    give_record_initializer(variable, class_type, identity, base_class_array(class_type));
    switch_back_to_region(saved);
}

void lower_eh_one_time_init() {
    register_runtime_routine_cell(&get_typeid_routine);
}

void lower_eh_init_for_trans_unit() {
    get_typeid_routine = nullptr;
    type_info_record = nullptr;
    xxx_type_info_record = nullptr;
    base_class_spec_record = nullptr;
    type_info_vtbl = nullptr;
    type_info_variables.clear();
    emitted_records.clear();
}
