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

struct a_field_spec {
    const char* name;
    a_type* type;
};

// Gives the record its fields, lays it out and enters it in the file scope.
void complete_record_type(a_type* record, const std::vector<a_field_spec>& fields) {
    a_field** tail = &record->variant.class_struct_union.field_list;
    for (const a_field_spec& f : fields) {
        a_field* field = alloc_field();
        field->source_corresp.name = lowered_text(f.name);
        field->type = f.type;
        *tail = field;
        tail = &field->next;
    }
    record->flags &= uint8_t(~tf_incomplete);
    layout_class_type(record);
    add_to_types_list(record, 0);
}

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

} // namespace

void lower_typeid(an_expr_node* node) {
    if (node == nullptr || node->kind != enk_typeid)
        internal_error("lower_typeid: not a typeid expression");
    internal_error("lower_typeid: typeid is not available yet");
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
    a_variable* variable = make_named_variable(type_info_object_name(skipped), record);
    switch_back_to_region(saved);
    type_info_variables[skipped] = variable;
    return variable;
}

void make_class_type_info(a_type* class_type) {
    class_type = class_of_subobject_type(skip_typerefs(class_type));
    if (emitted_records.count(class_type) != 0)
        return;
    a_variable* table = class_vtbl_variable(class_type);
    if (table != nullptr && table->storage_kind != 1 && table->init_kind == 0)
        return;
    emitted_records.insert(class_type);
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next)
        make_class_type_info(b->type);
    a_boolean local = table == nullptr || table->storage_kind == 1;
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
    a_type* record = skip_typerefs(xxx_type_info_type());
    a_field* base_field = record->variant.class_struct_union.field_list;
    a_field* name_field = base_field->next;
    a_field* id_field = name_field->next;
    a_field* bc_field = id_field->next;
    a_constant* vptr = address_of(type_info_vtbl_variable(), vtbl_entry_pointer_type());
    a_constant* base = linked_aggregate(type_info_type(), {vptr});
    std::string text = type_text(class_type);
    a_constant* literal = alloc_constant(ck_string);
    char* bytes = lowered_text(text);
    literal->variant.string.value = bytes;
    literal->variant.string.length = text.size() + 1;
    literal->type = get_string_literal_type(text.size() + 1, 0);
    a_constant* name = alloc_constant(ck_address);
    set_constant_address_constant(literal, name);
    name->type = name_field->type;
    uint8_t linkage = entity_linkage(&class_type->source_corresp);
    a_boolean has_linkage = !(class_type->source_corresp.flags1 & scf1_local) &&
                            linkage != nlk_internal && source_name(class_type) != nullptr;
    a_constant* id = has_linkage ? address_of(identity_variable(class_type, local), id_field->type)
                                 : zero_constant_for_type(id_field->type);
    a_variable* bases = base_class_array(class_type);
    a_constant* bc = nullptr;
    if (bases != nullptr) {
        bc = alloc_constant(ck_address);
        set_variable_address_constant(bases, bc, TRUE);
        bc->type = bc_field->type;
    } else {
        bc = zero_constant_for_type(bc_field->type);
    }
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(variable->type, {base, name, id, bc});
    switch_back_to_region(saved);
}

void lower_eh_init_for_trans_unit() {
    type_info_record = nullptr;
    xxx_type_info_record = nullptr;
    base_class_spec_record = nullptr;
    type_info_vtbl = nullptr;
    type_info_variables.clear();
    emitted_records.clear();
}
