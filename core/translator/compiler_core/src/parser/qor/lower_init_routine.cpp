// Routines that lowered code calls but the source never declares: runtime
// routines (declared once per unit on first use, per memory attribute where
// they depend on memory) and routines lowering builds itself, among them the
// unit's static-initialization routine that runs the dynamic initializations
// of its file-scope objects before main, the default versions of
// constructors, and the records through which objects with static storage
// are destroyed at the end of the program.

#include "parser/qor/lower_init.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Lowering passes come here for a routine to call or for a place to put generated code. A routine
// built here follows one path: make_generated_routine gives it a type and entity,
// make_generated_routine_scope a region and a body, begin_generated_routine_lowering switches to
// that region, the caller inserts statements, and end_generated_routine_lowering lowers the body
// and restores what was saved. Entities that outlive one body are allocated in the file-scope
// region, so the switch to it and back recurs throughout. The caches for runtime routines, default
// versions and the destruction record type belong to one translation unit and are reset for the
// next.
a_boolean building_static_init_routine = FALSE;

namespace {

// Reported by lower_file_scope_dynamic_inits when a dialect other than C++ would need code to
// initialize a file-scope object.
constexpr int msg_initializer_not_constant = pa_message(36);
constexpr an_expr_operator_kind eok_call = 129;
constexpr an_expr_operator_kind eok_virtual_call = 130;
constexpr uint8_t rvf_generated = 0x40; // flag byte F: made by the compiler

} // namespace

// A routine type with the return type and, when given, one parameter per
// type; prototyped, named with the linkage kind.
a_type* make_generated_routine_type(a_type* return_type, an_expr_node* arguments,
                                    a_type* parameter_type, a_name_linkage_kind linkage) {
    // The type is reachable from file-scope entities, so it must not be allocated in the region of
    // the function being lowered at the moment.
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* type = alloc_type(tk_routine);
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    type->variant.routine.return_type = return_type;
    info->flags3 |= rtf3_prototyped;
    // The linkage kind occupies bits 1 and 2 of the flag byte: the mask clears them and the shift
    // puts the kind there, so a kind of 2 is stored as 0x04 and the other bits keep their values.
    info->linkage_flags = uint8_t((info->linkage_flags & ~0x06) | (unsigned(linkage) << 1));
    a_param_type** tail = &info->param_type_list;
    for (an_expr_node* a = arguments; a != nullptr; a = a->next) {
        *tail = alloc_param_type(a->type);
        tail = &(*tail)->next;
    }
    if (parameter_type != nullptr)
        *tail = alloc_param_type(parameter_type);
    // The size is set after the parameter list is complete, while the file-scope region is still
    // current.
    set_type_size(type);
    switch_back_to_region(saved);
    return type;
}

char* lowered_text(const std::string& text) {
    // One byte more than the text's length, so that the terminating null is copied too. The copy
    // lets callers pass a temporary string.
    char* copy = static_cast<char*>(alloc_lowered_il_entry(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void append_file_scope_variable(a_variable* variable) {
    a_scope* file_scope = curr_file_scope();
    a_scope_list_tails* tails = curr_file_scope_tails();
    variable->next = nullptr;
    // The end is found by walking the list, since the tails record may be absent; when it is
    // present it must be moved along too, or a later append through it would lose this variable.
    a_variable** link = &file_scope->variables;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = variable;
    if (tails != nullptr)
        tails->variables = variable;
}

// Expects a record whose field list is still empty. Fields are linked in the order given, which is
// also the order layout sees them in, so a constant for the record must list its elements in that
// same order.
void complete_record_type(a_type* record, const std::vector<a_field_spec>& fields) {
    a_field** tail = &record->variant.class_struct_union.field_list;
    for (const a_field_spec& f : fields) {
        a_field* field = alloc_field();
        field->source_corresp.name = lowered_text(f.name);
        field->type = f.type;
        *tail = field;
        tail = &field->next;
    }
    // The type stops being incomplete only now that its fields are linked, and it is laid out
    // before it joins the file scope's types.
    record->flags &= uint8_t(~tf_incomplete);
    layout_class_type(record);
    add_to_types_list(record, 0);
}

// Links the constants through their own next pointers and overwrites whatever those held, so a
// constant can be an element of one aggregate only. With no elements, last is set to null and
// first is left as allocated.
a_constant* linked_aggregate(a_type* type, const std::vector<a_constant*>& elements) {
    a_constant* aggregate = alloc_constant(ck_aggregate);
    aggregate->type = type;
    a_constant* last = nullptr;
    for (a_constant* e : elements) {
        e->next = nullptr;
        if (last == nullptr)
            aggregate->variant.aggregate.first = e;
        else
            last->next = e;
        last = e;
    }
    aggregate->variant.aggregate.last = last;
    return aggregate;
}

// Callers must add a routine once: its next pointer is cleared first, so adding one that is
// already in the middle of the list would cut off those behind it.
void add_to_file_scope_routines(a_routine* routine) {
    a_scope* file_scope = curr_file_scope();
    a_scope_list_tails* tails = curr_file_scope_tails();
    routine->next = nullptr;
    a_routine** link = &file_scope->routines;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = routine;
    if (tails != nullptr)
        tails->routines = routine;
}

namespace {

// Undoes add_to_file_scope_routines. A routine that is not in the list is left untouched.
void remove_from_file_scope_routines(a_routine* routine) {
    a_scope* file_scope = curr_file_scope();
    a_scope_list_tails* tails = curr_file_scope_tails();
    // The predecessor is remembered for the tail: removing C from A, B, C makes B the tail, and
    // removing the only routine makes it null.
    a_routine* prev = nullptr;
    for (a_routine** link = &file_scope->routines; *link != nullptr; link = &(*link)->next) {
        if (*link != routine) {
            prev = *link;
            continue;
        }
        *link = routine->next;
        if (tails != nullptr && tails->routines == routine)
            tails->routines = prev;
        routine->next = nullptr;
        return;
    }
}

// The unit's __dtor_rec type and the routine that records destructions.
a_type* dtor_rec = nullptr;
a_routine* record_needed_destruction_cell = nullptr;
// The default versions the unit made: (routine, its default version).
std::unordered_map<a_routine*, a_routine*> default_versions;

// Finds a field of the record by name, so that register_static_destruction can take the exact
// field types from the record instead of building them again. A missing name is an internal error,
// not a null result.
a_field* dtor_rec_field(a_type* record, const char* name) {
    for (a_field* f = record->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
        if (std::strcmp(f->source_corresp.name, name) == 0)
            return f;
    }
    internal_error("dtor_rec_field: no such field");
}

// A routine that destroys an object the record cannot name by its address
// alone (an array, a subobject): static, without parameters.
a_routine* make_static_destruction_routine(an_init_object_descr* descr, a_routine* destructor) {
    an_insert_location location;
    a_generated_routine_context saved;
    // The null prefix leaves the routine without a name or symbol. The location returned lies
    // before the body's return, so the destructor call runs first.
    a_scope* scope = make_file_scope_init_routine(nullptr, nullptr, &location, &saved);
    a_routine* routine = scope->assoc.assoc_routine;
    make_destructor_call(descr, destructor, TRUE, &location);
    end_generated_routine_lowering(scope, &saved, routine->memory_region);
    // Marked here because end_generated_routine_lowering marks as needed only routines of storage
    // kind 3, and this one is static, which is kind 1.
    routine->flags2 |= rf2_needed | rf2_used;
    return routine;
}

} // namespace

void lower_init_routine_one_time_init() {
    f_register_trans_unit_variable(&dtor_rec, sizeof dtor_rec, 0);
    register_runtime_routine_cell(&record_needed_destruction_cell);
}

// The cached pointers refer to types and routines of one unit. Left in place, they would make the
// next unit use entities that are not its own.
void lower_init_routine_init_for_trans_unit() {
    dtor_rec = nullptr;
    record_needed_destruction_cell = nullptr;
    default_versions.clear();
}

// Builds a routine that takes the object and any parameters without defaults, and forwards to the
// given routine with everything else filled in: the destructor's flag, nulls for virtual bases and
// the default arguments. When there is nothing to fill in, the routine itself is returned, so
// callers must not assume the result is a new or generated one.
a_routine* default_version_of_routine(a_routine* routine, an_expr_node* default_args) {
    a_boolean flags = routine->special_kind == sfk_destructor && destructor_takes_flags(routine);
    // A constructor of a class with virtual bases builds a complete object
    // when given null for each of them.
    a_type* class_type = skip_typerefs(routine->type)->variant.routine.extra_info->this_class;
    std::vector<a_type*> virtual_bases;
    if (routine->special_kind == sfk_constructor && class_type != nullptr)
        virtual_bases = virtual_base_pointer_types(class_type);
    if (default_args == nullptr && !flags && virtual_bases.empty())
        return routine;
    // The key is the routine alone, so it gets at most one default version in the unit.
    if (auto made = default_versions.find(routine); made != default_versions.end())
        return made->second;
    // With the lowering position cleared, the nodes made below carry no source position from the
    // code that happened to ask for this version. It is put back before the return.
    a_source_range saved_position = lowering_position;
    lowering_position = null_source_range;
    // The lowered type is used because it has this as an explicit parameter and shows the return
    // type the call really has.
    a_type* lowered = lower_routine_type(routine->type);
    a_param_type* this_param = this_param_of_lowered_routine_type(lowered);
    if (this_param == nullptr)
        internal_error("default_version_of_routine: missing this param");
    a_type* this_type = unqualified_type(this_param->type);
    // It returns what the routine returns (a constructor its this).
    a_type* return_type = unqualified_return_type(lowered);
    a_boolean returns_value = !is_void_type(return_type);
    // Only this is passed as a parameter type here; the leading parameters are appended to the
    // type below. The routine is static, and so has internal linkage.
    a_routine* version = make_generated_routine(this_type, nullptr, sc_static, return_type);
    // The parameters before the first with a default argument (a copy
    // constructor's source) are the version's too, after this; a reference
    // is taken as the address it is.
    std::vector<a_type*> leading;
    // Two lists are walked in step: the source type's tells which parameters have defaults, the
    // lowered type's gives the types to pass. first_declared_parameter gives the lowered list's
    // starting point, so that both begin at the same declared parameter.
    a_param_type* lowered_param = first_declared_parameter(lowered);
    for (a_param_type* p =
             skip_typerefs(routine->type)->variant.routine.extra_info->param_type_list;
         p != nullptr && lowered_param != nullptr && !has_default_arg(p);
         p = p->next, lowered_param = lowered_param->next) {
        a_type* type = lowered_param->type;
        if (is_reference_type(type))
            type = make_pointer_type(type_pointed_to(skip_typerefs(type)));
        leading.push_back(type);
    }
    if (!leading.empty()) {
        a_memory_region saved_region = no_region;
        // The added parameter types extend the version's routine type, so they must come from the
        // same region as that type.
        switch_to_file_scope_region(&saved_region);
        a_param_type** tail =
            &skip_typerefs(version->type)->variant.routine.extra_info->param_type_list;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        for (a_type* type : leading) {
            *tail = alloc_param_type(type);
            tail = &(*tail)->next;
        }
        switch_back_to_region(saved_region);
    }
    add_to_file_scope_routines(version);
    vyr_check_declaration_for_target(version);
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(version, TRUE, &region);
    a_generated_routine_context saved;
    begin_generated_routine_lowering(region, &saved, scope);
    // this, then the default arguments.
    a_variable* self = make_hidden_parameter_variable(this_type);
    scope->function.parameters = self;
    // The argument chain must follow the parameter order of the lowered routine: this, the
    // destructor flag, one null per virtual base, the leading parameters, then the defaults. For a
    // constructor with one virtual base, one plain parameter p and one default d, the call passes
    // (this, null, p, d).
    an_expr_node* arguments = make_variable_node(self);
    an_expr_node** tail = &arguments->next;
    if (flags) {
        // A complete object.
        *tail = make_integer_constant_node(2, ik_int);
        tail = &(*tail)->next;
    }
    for (a_type* pointer : virtual_bases) {
        a_constant zero;
        make_zero_constant_of_type(pointer, &zero);
        *tail = make_constant_node(&zero);
        tail = &(*tail)->next;
    }
    // The parameter variables are chained in the same order as the parameter types appended above;
    // the two lists describe the same parameters and must agree.
    a_variable* last_param = self;
    for (a_type* type : leading) {
        a_variable* param = make_hidden_parameter_variable(type);
        last_param->next = param;
        last_param = param;
        *tail = make_variable_node(param);
        tail = &(*tail)->next;
    }
    // The default arguments' temporaries live to the end of the call: their
    // copies join a lifetime of their own, which the call's statement ends.
    an_object_lifetime* temporaries = nullptr;
    if (default_args != nullptr) {
        // Making this lifetime current while the arguments are copied is what collects the
        // destructions of their temporaries; the previous one is restored right after the copy.
        temporaries = alloc_object_lifetime(olk_expr_temporary);
        an_object_lifetime* saved_lifetime = curr_object_lifetime;
        curr_object_lifetime = temporaries;
        *tail = copy_argument_list(default_args);
        curr_object_lifetime = saved_lifetime;
        // No temporary needs destruction, so the call needs no lifetime node around it.
        if (temporaries->destructions == nullptr)
            temporaries = nullptr;
    }
    an_expr_node* call = make_routine_call(routine, arguments, FALSE, nullptr);
    if (temporaries != nullptr) {
        // The wrapper takes the call's type and range so that it can stand wherever the call
        // would, as the return's operand or as a statement.
        an_expr_node* full = alloc_expr_node(enk_object_lifetime);
        full->type = call->type;
        full->range = call->range;
        full->variant.object_lifetime.expr = call;
        bind_object_lifetime(temporaries, iek_expr_node, full);
        call = full;
    }
    // The new body holds nothing but its return statement, so the first statement is that return.
    a_statement* ret = scope->assoc_statement->variant.block.statements;
    if (returns_value) {
        // The result of the call becomes the result of the version. Without a result, the call is
        // placed as a statement ahead of the return instead.
        ret->expr = call;
    } else {
        an_insert_location location;
        set_block_start_insert_location(scope->assoc_statement, &location);
        insert_positioned_expr_statement(call, &location);
    }
    end_generated_routine_lowering(scope, &saved, region);
    if (temporaries != nullptr)
        visit_object_lifetime_tree(temporaries, TRUE);
    // The version is static, so ending its lowering did not mark it as needed.
    version->flags2 |= rf2_needed | rf2_used;
    lowering_position = saved_position;
    default_versions.emplace(routine, version);
    return version;
}

// Made on first use and then shared by every record of the unit.
a_type* dtor_rec_type() {
    if (dtor_rec != nullptr)
        return dtor_rec;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* record = alloc_type(tk_struct);
    record->source_corresp.name = lowered_text("__dtor_rec");
    // The qualified type is made while the record is still incomplete, because the record's own
    // next field refers to it.
    a_type* const_record = make_qualified_type(record, tq_const);
    complete_record_type(record, {{"next", make_pointer_type(make_pointer_type(const_record))},
                                  {"object", make_pointer_type(get_void_type())},
                                  {"dtor", make_pointer_type(make_generated_routine_type(
                                               get_void_type(), nullptr, nullptr, nlk_c))}});
    switch_back_to_region(saved);
    dtor_rec = record;
    return record;
}

// Builds a constant record of three addresses and inserts a runtime call that hands it over. For a
// plain object x the record is {&slot, &x, destructor's default version}; for an array x it is
// {&slot, null, generated routine}, as that routine finds x by itself.
void register_static_destruction(a_dynamic_init* init, an_init_object_descr* descr,
                                 an_insert_location* location) {
    a_type* record_type = dtor_rec_type();
    a_type* const_record = make_qualified_type(record_type, tq_const);
    a_type* type = skip_typerefs(descr->type);
    a_boolean through_routine =
        type->kind == tk_array || descr->through_pointer || !descr->path.empty();
    // This choice comes before the switch to the file-scope region, since both branches may
    // generate a whole routine and change regions while doing so.
    a_routine* dtor = through_routine ? make_static_destruction_routine(descr, init->destructor)
                                      : default_version_of_routine(init->destructor, nullptr);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_scope* file_scope = curr_file_scope();
    // The record's next slot: a private pointer the runtime library uses.
    a_field* next_field = dtor_rec_field(record_type, "next");
    a_field* object_field = dtor_rec_field(record_type, "object");
    a_field* dtor_field = dtor_rec_field(record_type, "dtor");
    // Each registration makes its own slot; the record is const, so it holds the slot's address
    // and the slot itself stays writable.
    a_variable* slot = make_temp_variable(make_pointer_type(const_record), TRUE);
    add_temp_to_scope(slot, file_scope);
    a_constant* next = alloc_constant(ck_address);
    set_variable_address_constant(slot, next, TRUE);
    // Each address constant is given its field's type in place of the one it got from the entity,
    // so the aggregate matches the record.
    next->type = next_field->type;
    a_constant* object = nullptr;
    if (through_routine) {
        object = zero_constant_for_type(object_field->type);
    } else {
        object = alloc_constant(ck_address);
        set_variable_address_constant(descr->variable, object, TRUE);
        object->type = object_field->type;
    }
    a_constant* routine = alloc_constant(ck_address);
    set_routine_address_constant(dtor, routine, TRUE);
    routine->type = dtor_field->type;
    // The routine is reached only through an address in a constant, with no call to mark it as
    // used.
    dtor->flags2 |= rf2_used;
    // The constants are linked in the order of the record's fields: next, object, dtor.
    next->next = object;
    object->next = routine;
    a_constant* value = alloc_constant(ck_aggregate);
    value->type = record_type;
    value->variant.aggregate.first = next;
    value->variant.aggregate.last = routine;
    a_variable* record = make_temp_variable(const_record, TRUE);
    add_temp_to_scope(record, file_scope);
    // Kind 1 goes with initializer.constant, as kind 2 goes with initializer.dynamic_init in
    // lower_file_scope_dynamic_inits.
    record->init_kind = 1;
    record->initializer.constant = value;
    switch_back_to_region(saved);
    an_expr_node* argument = make_address_of_variable_node(record);
    a_type* argument_type = make_pointer_type(const_record);
    // The record variable is const, so its address may already have the type wanted; a cast is
    // added only when the types differ.
    if (!identical_types(argument->type, argument_type))
        argument = make_implicit_cast_node(argument, argument_type);
    an_expr_node* call = call_runtime_routine(
        "__record_needed_destruction", &record_needed_destruction_cell, get_void_type(), argument);
    insert_positioned_expr_statement(call, location);
    // No destruction at the end of its scope.
    remove_from_destruction_list(init);
}

// Creates a symbol under the name and ties it to the entity in both directions. is_routine decides
// how ptr is read back, so it must match what ptr really points to.
void give_generated_entity_symbol(a_source_corresp* entity, const char* name, void* ptr,
                                  a_boolean is_routine) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_symbol* symbol =
        alloc_symbol(is_routine ? sk_routine : sk_variable, header, lowering_position.start);
    switch_back_to_region(saved);
    if (is_routine)
        symbol->variant.routine.ptr = static_cast<a_routine*>(ptr);
    else
        symbol->variant.variable.ptr = static_cast<a_variable*>(ptr);
    vyr_enter_symbol_scope_info(entity, symbol);
}

// ---------------------------------------------------------------------------
// Runtime routines

void register_runtime_routine_cell(a_routine** cell) {
    // The cell holds a pointer into one unit's data, so its owner registers it here as a per-unit
    // variable.
    f_register_trans_unit_variable(cell, sizeof *cell, 0);
}

void register_runtime_routine_table(a_routine*** table) {
    f_register_trans_unit_variable(table, sizeof *table, 0);
}

// The first call fixes the parameter types from its arguments. Later calls with the same cell get
// that declaration back and their return type and arguments are not looked at, so one cell must
// stand for one name and one signature.
a_routine* declare_runtime_routine(const char* name, a_routine** cell, a_type* return_type,
                                   an_expr_node* arguments) {
    if (*cell != nullptr)
        return *cell;
    a_type* type = make_generated_routine_type(return_type, arguments, nullptr, nlk_c);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_routine* routine = alloc_routine();
    switch_back_to_region(saved);
    // The symbol is made before the routine is marked as generated and linked into the file scope.
    give_generated_entity_symbol(&routine->source_corresp, name, routine, TRUE);
    // Storage kind 0 is what a routine without a body has here; make_generated_routine_scope turns
    // it into 3 when it adds one.
    routine->storage_kind = 0;
    routine->vendor_flags_f |= rvf_generated;
    routine->type = type;
    type->variant.routine.extra_info->assoc_routine = routine;
    vyr_mark_generated_routine(routine);
    add_to_file_scope_routines(routine);
    *cell = routine;
    vyr_check_declaration_for_target(routine);
    return routine;
}

// Joins the memory attribute's name and the routine's name, dropping one leading underscore of the
// latter: attribute name "ab" and routine "__f" give "ab_f". An attribute without a name adds
// nothing.
std::string memory_attribute_routine_name(int attribute, const char* name) {
    const char* memory = vyr_memory_attribute_name(attribute);
    std::string text = memory != nullptr ? memory : "";
    text += name[0] == '_' ? name + 1 : name;
    return text;
}

// Picks the variant of a runtime routine for the memory a pointer refers to. The table has one
// cell per attribute, and declare_runtime_routine fills the cell on first use.
a_routine* runtime_routine_for_memory(a_type* pointer_type, const char* name, a_routine*** table,
                                      a_type* return_type, an_expr_node* arguments) {
    a_type* pointer = skip_typerefs(pointer_type);
    if (!is_pointer_type(pointer))
        internal_error("runtime_routine_for_memory: not a pointer type");
    // The attribute is read from the qualifiers of the type pointed to, not from those of the
    // pointer.
    unsigned attribute =
        memory_attribute_index(accumulated_type_qualifiers(type_pointed_to(pointer), TRUE));
    // Index 0 means no attribute. The upper limit keeps the index inside the table's 255 cells, of
    // which cell 0 stays unused.
    if (attribute == 0 || attribute > 254)
        internal_error("runtime_routine_for_memory: no memory attribute");
    if (*table == nullptr) {
        a_memory_region saved = no_region;
        switch_to_file_scope_region(&saved);
        *table = static_cast<a_routine**>(alloc_lowered_il_entry(255 * sizeof(a_routine*)));
        switch_back_to_region(saved);
        // declare_runtime_routine takes a null cell to mean not yet declared, so the cells must
        // start as null.
        std::memset(*table, 0, 255 * sizeof(a_routine*));
    }
    std::string routine_name = memory_attribute_routine_name(int(attribute), name);
    return declare_runtime_routine(routine_name.c_str(), &(*table)[attribute], return_type,
                                   arguments);
}

// The callee's address is the first operand and the arguments follow it in the same chain. With a
// location the call is also inserted there as a statement; with null the caller has to place the
// returned node itself.
an_expr_node* make_routine_call(a_routine* routine, an_expr_node* arguments, a_boolean virtual_call,
                                an_insert_location* location) {
    an_expr_node* callee = make_routine_address_node(routine, FALSE);
    routine->flags2 |= rf2_used;
    routine->flags4 |= rf4_called;
    callee->next = arguments;
    // A virtual call needs both the caller's request and a virtual routine; otherwise the routine
    // is called directly.
    an_expr_operator_kind op =
        virtual_call && (routine->flags1 & rf1_virtual) ? eok_virtual_call : eok_call;
    an_expr_node* call = make_operator_node(op, unqualified_return_type(routine->type), callee);
    call->range = lowering_position;
    if (location != nullptr)
        insert_positioned_expr_statement(call, location);
    return call;
}

// The position is cleared for the declaration and the call alike, so neither gets the source
// position of the code being lowered, and the caller's position is restored afterwards.
an_expr_node* call_runtime_routine(const char* name, a_routine** cell, a_type* return_type,
                                   an_expr_node* arguments) {
    a_source_range saved = lowering_position;
    lowering_position = null_source_range;
    a_routine* routine = declare_runtime_routine(name, cell, return_type, arguments);
    an_expr_node* call = make_routine_call(routine, arguments, FALSE, nullptr);
    call->bytes_1[0] |= call_f_runtime_routine;
    lowering_position = saved;
    return call;
}

an_expr_node* call_memory_runtime_routine(const char* name, a_type* pointer_type,
                                          a_routine*** table, a_type* return_type,
                                          an_expr_node* arguments) {
    a_source_range saved = lowering_position;
    lowering_position = null_source_range;
    a_routine* routine =
        runtime_routine_for_memory(pointer_type, name, table, return_type, arguments);
    an_expr_node* call = make_routine_call(routine, arguments, FALSE, nullptr);
    call->bytes_1[0] |= call_f_runtime_routine;
    lowering_position = saved;
    return call;
}

// Gives an address typed as a pointer to a void routine with C linkage and one optional parameter,
// whatever the routine's own type. A null routine gives a null pointer of that same type, so
// callers can pass the result on without a special case.
an_expr_node* routine_address_as_routine_pointer(a_routine* routine, a_type* parameter_type) {
    a_type* routine_type =
        make_generated_routine_type(get_void_type(), nullptr, parameter_type, nlk_c);
    a_type* pointer = make_pointer_type(routine_type);
    if (routine == nullptr)
        return make_implicit_cast_node(make_integer_constant_node(0, ik_int), pointer);
    an_expr_node* address = make_routine_address_node(routine, TRUE);
    // Taking the address makes no call, so the use has to be marked here.
    routine->flags2 |= rf2_used;
    return make_implicit_cast_node(address, pointer);
}

// ---------------------------------------------------------------------------
// Generated routines

a_routine* make_generated_routine(a_type* parameter_type, const char* name, uint8_t storage_class,
                                  a_type* return_type) {
    a_name_linkage_kind linkage = storage_class == sc_static ? nlk_internal
                                  : storage_class == sc_auto ? nlk_none
                                                             : nlk_c;
    a_type* type = make_generated_routine_type(return_type, nullptr, parameter_type, linkage);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_routine* routine = alloc_routine();
    switch_back_to_region(saved);
    if (name != nullptr)
        give_generated_entity_symbol(&routine->source_corresp, name, routine, TRUE);
    routine->storage_kind = storage_class == sc_static ? 1 : 0;
    routine->source_corresp.position = lowering_position.start;
    routine->vendor_flags_f |= rvf_generated;
    routine->type = type;
    type->variant.routine.extra_info->assoc_routine = routine;
    vyr_mark_generated_routine(routine);
    return routine;
}

// Gives the routine its own region and a block body, and returns with the caller's region current
// again. Code for the body must wait for begin_generated_routine_lowering, which switches to the
// new region.
a_scope* make_generated_routine_scope(a_routine* routine, a_boolean with_return,
                                      a_memory_region* region_out) {
    a_memory_region saved = curr_il_region;
    a_scope* scope = new_il_region(sck_function, new_scope_number(), routine);
    // new_il_region has made the new region current; it is noted here before the caller's is
    // restored below.
    a_memory_region region = curr_il_region;
    routine->flags2 |= rf2_has_own_region;
    routine->memory_region = region;
    // The routine now has a body, so kind 0 becomes 3. A static routine keeps kind 1.
    if (routine->storage_kind == 0)
        routine->storage_kind = 3;
    a_statement* body = alloc_statement(stmk_block);
    body->position = body->end_position = lowering_position.start;
    body->flags |= stf_generated;
    if (with_return) {
        a_statement* ret = alloc_statement(stmk_return);
        ret->position = ret->end_position = lowering_position.start;
        ret->flags |= stf_generated;
        body->variant.block.statements = ret;
    }
    scope->assoc_statement = body;
    set_current_region(saved);
    *region_out = region;
    return scope;
}

// Must be paired with end_generated_routine_lowering on the same saved context. Pairs may nest, as
// when a destruction routine is built while the static-initialization routine is still open.
void begin_generated_routine_lowering(a_memory_region region, a_generated_routine_context* saved,
                                      a_scope* scope) {
    saved->region = curr_il_region;
    saved->building_static_init = building_static_init_routine;
    saved->scope = scope;
    // Code in the new routine is not static-initialization code, even if it is generated from
    // there. The one routine that is sets the flag again after this call.
    building_static_init_routine = FALSE;
    set_current_region(region);
}

void end_generated_routine_lowering(a_scope* scope, a_generated_routine_context* saved,
                                    a_memory_region region) {
    // The body's statements are lowered as those of any routine.
    lower_c99_region(region, scope);
    scope->flags |= scope_f_lowered;
    a_routine* routine = scope->assoc.assoc_routine;
    if (routine != nullptr && routine->storage_kind == 3 && !(routine->flags1 & rf1_inline))
        routine->flags2 |= rf2_needed;
    building_static_init_routine = saved->building_static_init;
    set_current_region(saved->region);
}

// Opens a static void routine ready to receive code, with the prefix "__sti__" giving the name
// "__sti__routine". The caller must close it with end_generated_routine_lowering and the same
// saved context.
a_scope* make_file_scope_init_routine(const char* prefix, a_type* parameter_type,
                                      an_insert_location* location,
                                      a_generated_routine_context* saved) {
    std::string name = prefix != nullptr ? std::string(prefix) + "routine" : std::string();
    a_routine* routine = make_generated_routine(
        parameter_type, prefix != nullptr ? name.c_str() : nullptr, sc_static, get_void_type());
    add_to_file_scope_routines(routine);
    vyr_check_declaration_for_target(routine);
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(routine, TRUE, &region);
    begin_generated_routine_lowering(region, saved, scope);
    a_statement* body = scope->assoc_statement;
    if (body->variant.block.statements == nullptr ||
        body->variant.block.statements->kind != stmk_return)
        internal_error("make_file_scope_init_routine: first statement is not the return");
    // Code inserted at the start of the block comes ahead of the return; behind it, it would not
    // run.
    set_block_start_insert_location(body, location);
    return scope;
}

// ---------------------------------------------------------------------------
// Conditional code

void insert_if_statement(an_expr_node* condition, a_boolean guard_test,
                         an_insert_location* location, an_insert_location* then_location,
                         an_insert_location* else_location) {
    // A statement cannot stand inside an expression, so here the test becomes a conditional
    // operator with two void zeros as operands, and branch code goes before those. guard_test
    // leaves no mark in this form.
    if (location->kind >= ilk_before_expr) {
        an_expr_node* then_part = make_integer_constant_node(0, ik_int);
        then_part->type = get_void_type();
        an_expr_node* else_part = make_integer_constant_node(0, ik_int);
        else_part->type = get_void_type();
        condition->next = then_part;
        then_part->next = else_part;
        an_expr_node* node = make_operator_node(eok_conditional, get_void_type(), condition);
        insert_expr(node, location);
        set_before_expr_insert_location(then_part, then_location);
        if (else_location != nullptr)
            set_before_expr_insert_location(else_part, else_location);
        return;
    }
    a_statement* statement = alloc_statement(stmk_if);
    statement->expr = condition;
    statement->position = statement->end_position = lowering_position.start;
    statement->flags |= stf_generated;
    if (guard_test)
        statement->flags |= stf_guard_test;
    a_statement* then_block = alloc_statement(stmk_block);
    then_block->position = then_block->end_position = lowering_position.start;
    then_block->flags |= stf_generated;
    statement->variant.if_stmt.then_statement = then_block;
    set_block_start_insert_location(then_block, then_location);
    // Without an else_location the if gets no else block at all.
    if (else_location != nullptr) {
        a_statement* else_block = alloc_statement(stmk_block);
        else_block->position = else_block->end_position = lowering_position.start;
        else_block->flags |= stf_generated;
        statement->variant.if_stmt.else_statement = else_block;
        set_block_start_insert_location(else_block, else_location);
    }
    insert_statement(statement, location);
}

namespace {

// The return that ends the body (through the last statements of nested
// blocks) moves behind the if; the blocks on the way now reach their ends.
a_boolean move_trailing_return(a_statement* body, a_statement* if_statement) {
    std::vector<a_statement*> path;
    a_statement* block = body;
    for (;;) {
        path.push_back(block);
        a_statement* prev = nullptr;
        a_statement* last = block->variant.block.statements;
        while (last != nullptr && last->next != nullptr) {
            prev = last;
            last = last->next;
        }
        if (last == nullptr)
            return FALSE;
        if (last->kind == stmk_block) {
            block = last;
            continue;
        }
        if (last->kind != stmk_return)
            return FALSE;
        // Unlinks the return from its block; if it was the only statement, the block becomes
        // empty.
        if (prev != nullptr)
            prev->next = nullptr;
        else
            block->variant.block.statements = nullptr;
        last->next = if_statement->next;
        if_statement->next = last;
        for (a_statement* b : path) {
            if (b->variant.block.extra_info != nullptr)
                b->variant.block.extra_info->flags |= bsf_end_reachable;
        }
        return TRUE;
    }
}

} // namespace

// Makes the whole body conditional while the routine still returns on both paths. The body block
// stays the scope's top statement, and only its contents move into the new then block.
void enclose_routine_in_if(a_scope* scope, an_expr_node* condition, a_variable* result) {
    a_statement* body = scope->assoc_statement;
    if (body == nullptr || body->kind != stmk_block)
        internal_error("enclose_routine_in_if: top stmt not block");
    a_statement* then_block = alloc_statement(stmk_block);
    then_block->position = then_block->end_position = lowering_position.start;
    then_block->flags |= stf_generated;
    then_block->variant.block.statements = body->variant.block.statements;
    a_statement* if_statement = alloc_statement(stmk_if);
    if_statement->expr = condition;
    if_statement->position = if_statement->end_position = lowering_position.start;
    if_statement->flags |= stf_generated;
    if_statement->variant.if_stmt.then_statement = then_block;
    body->variant.block.statements = if_statement;
    // A return moved behind the if serves both paths, so its operand is also evaluated when the
    // condition is false. No second return is needed then.
    if (move_trailing_return(then_block, if_statement))
        return;
    a_statement* ret = alloc_statement(stmk_return);
    ret->position = ret->end_position = lowering_position.start;
    ret->flags |= stf_generated;
    // With no return to move, the new one returns the result variable if there is one, and
    // otherwise nothing.
    if (result != nullptr)
        ret->expr = make_variable_node(result);
    if_statement->next = ret;
}

// ---------------------------------------------------------------------------
// The static-initialization routine

void lower_file_scope_dynamic_inits() {
    a_scope* file_scope = curr_file_scope();
    if (file_scope == nullptr || file_scope->dynamic_inits == nullptr)
        return;
    // The list and its tail are detached before the walk, so the file scope's list reads as empty
    // while the initializations are lowered.
    a_dynamic_init* list = file_scope->dynamic_inits;
    file_scope->dynamic_inits = nullptr;
    curr_file_scope_tails()->dynamic_inits = nullptr;
    an_insert_location location;
    a_generated_routine_context saved;
    a_scope* scope = make_file_scope_init_routine("__sti__", nullptr, &location, &saved);
    // Must follow make_file_scope_init_routine, which clears the flag when it begins the routine;
    // end_generated_routine_lowering brings back the earlier value.
    building_static_init_routine = TRUE;
    // The temporaries of the initializers, copied into the routine, live
    // in the routine's own lifetime.
    a_boolean own_lifetime =
        curr_object_lifetime != nullptr && curr_object_lifetime->kind == olk_global_static;
    if (own_lifetime)
        push_object_lifetime(iek_scope, scope, olk_block);
    for (a_dynamic_init* init = list; init != nullptr;) {
        // The successor is read first because the next line cuts the initialization out of the
        // list.
        a_dynamic_init* next = init->next;
        init->next = nullptr;
        a_variable* variable = init->variable;
        // An initialization the file-scope walk already kept as a constant
        // needs nothing here.
        if (variable != nullptr && variable->init_kind == 2 &&
            variable->initializer.dynamic_init == init) {
            an_init_object_descr descr;
            make_variable_object_descr(variable, &descr);
            // Reset for each variable, so that afterwards it tells whether this initialization,
            // and not an earlier one, inserted code.
            location.inserted = 0;
            lower_dynamic_init(init, &descr, &location, nullptr);
            // Outside C++ a file-scope initializer has to be constant, so needing code for one is
            // an error, reported at the variable.
            if (location.inserted && language_dialect != ld_cplusplus)
                error_at(msg_initializer_not_constant, &variable->source_corresp.position);
            // Written by the static-initialization routine: not a read-only
            // object, whatever its type says, and its static initializer is
            // not its value.
            if (location.inserted)
                variable->vendor_flags_c |= vvfc_not_read_only;
        }
        init = next;
    }
    if (own_lifetime)
        pop_object_lifetime();
    a_routine* routine = scope->assoc.assoc_routine;
    a_statement* body = scope->assoc_statement;
    end_generated_routine_lowering(scope, &saved, routine->memory_region);
    // The body is examined after it has been lowered: a lone return means no initialization left
    // any code.
    a_statement* first = body->variant.block.statements;
    if (first != nullptr && first->kind == stmk_return && first->next == nullptr) {
        // Nothing to run: the routine is dropped.
        remove_from_file_scope_routines(routine);
        routine->flags2 &= uint8_t(~rf2_has_own_region);
        return;
    }
    // The routine is static, so it has to be marked as needed explicitly.
    routine->flags2 |= rf2_needed;
    // The routine has no source of its own: it stands at the first
    // initialization it runs (among the functions, in the listing, for a
    // debugger's entry row), and returns at the last.
    a_source_position start = null_source_position, end = null_source_position;
    a_statement* last = nullptr;
    for (a_statement* s = first; s != nullptr; s = s->next) {
        // A sequence number of 0 means no position, and such statements are passed over. With
        // sequence numbers 12, 0 and 30 the routine starts at 12 and ends where the statement at
        // 30 ends.
        if (s->position.seq != 0) {
            if (start.seq == 0)
                start = s->position;
            end = s->end_position.seq != 0 ? s->end_position : s->position;
        }
        last = s;
    }
    // No statement has a position, so there is nothing to give the routine.
    if (start.seq == 0)
        return;
    // Only positions that are still unset are filled in here and below; one taken from the
    // lowering position stays.
    if (routine->source_corresp.position.seq == 0)
        routine->source_corresp.position = start;
    if (body->position.seq == 0) {
        body->position = start;
        body->end_position = end;
    }
    if (last->kind == stmk_return && last->position.seq == 0)
        last->position = last->end_position = end;
}
