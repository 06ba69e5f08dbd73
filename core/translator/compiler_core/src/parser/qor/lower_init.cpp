// Lowering of dynamic initializations (no initialization, zero, constant,
// expression, constructor call and non-constant aggregate records, with the
// one-time guard of a local static and the destruction the object needs),
// the object descriptors they work on, and the queue of initialization
// statements that go before the statement being lowered.

#include "parser/qor/lower_init.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_ptrmem.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

constexpr an_expr_operator_kind eok_int_equal = 32;

a_deferred_statement_queue deferred_statements = {nullptr, nullptr};

a_routine** vec_construct_table = nullptr;
a_routine** vec_cctor_table = nullptr;
a_routine** vec_new_eh_table = nullptr;
a_routine** vec_cctor_eh_table = nullptr;
a_routine** memzero_table = nullptr;

// The integer kind of an element index: int when it fits, else the
// smallest wider kind that holds it.
an_integer_kind index_int_kind(uint64_t index) {
    for (an_integer_kind kind : {ik_int, ik_long, ik_long_long}) {
        if (index <= int_kind_max_value[kind])
            return kind;
    }
    return ik_unsigned_long_long;
}

// The record of a local static's initialization in the scopes of the
// routine being lowered; null for any other object.
a_local_static_init* local_static_record(a_variable* variable, a_dynamic_init* init,
                                         a_scope** scope_out) {
    if (variable == nullptr || variable->init_kind != vik_local_static)
        return nullptr;
    a_scope* scope = scope_of_local_variable(variable);
    if (scope == nullptr)
        internal_error("lower_dynamic_init: local static init not found");
    for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next) {
        if (r->variable == variable && r->kind == 2 && r->dynamic_init == init) {
            *scope_out = scope;
            return r;
        }
    }
    internal_error("lower_dynamic_init: local static init not found");
}

// "if ((int)__LSG__<name> == 0) { __LSG__<name> = 1; ... }": the location
// is moved into the then-block, after the guard's assignment. Returns the
// guard.
a_variable* make_local_static_guard(a_variable* variable, an_insert_location* location) {
    a_scope* routine_scope = curr_lowered_routine_scope;
    a_type* bool_type = get_bool_type();
    a_variable* guard = make_temp_in_scope(bool_type, routine_scope, TRUE);
    std::string name = "__LSG__";
    if (variable->source_corresp.name != nullptr)
        name += variable->source_corresp.name;
    give_generated_entity_symbol(&guard->source_corresp, name.c_str(), guard, FALSE);
    an_expr_node* test = make_cast_node(make_variable_node(guard), get_integer_type(ik_int));
    test->next = make_integer_constant_node(0, ik_int);
    an_expr_node* condition = make_operator_node(eok_int_equal, bool_type, test);
    an_insert_location then_location;
    insert_if_statement(condition, TRUE, location, &then_location, nullptr);
    a_constant one;
    set_integer_constant(&one, 1, 0, bool_type->variant.integer.int_kind);
    one.type = bool_type;
    insert_positioned_expr_statement(make_assignment_to_variable(guard, make_constant_node(&one)),
                                     &then_location);
    *location = then_location;
    return guard;
}

} // namespace

// ---------------------------------------------------------------------------
// Object descriptors

void make_variable_object_descr(a_variable* variable, an_init_object_descr* descr) {
    descr->variable = variable;
    descr->through_pointer = FALSE;
    descr->type = variable->type;
    descr->path.clear();
}

a_type* base_construction_class = nullptr;
a_variable* base_construction_first_param = nullptr;

an_expr_node* object_address(const an_init_object_descr* descr) {
    a_variable* variable = descr->variable;
    an_expr_node* address = descr->through_pointer ? make_variable_node(variable)
                                                   : make_address_of_variable_node(variable);
    for (const an_init_path_step& step : descr->path) {
        if (step.base != nullptr) {
            address = make_base_class_lvalue(address, step.base, step.index != 0);
            continue;
        }
        if (step.field != nullptr) {
            address = make_field_selection_node(address, step.field);
            continue;
        }
        a_type* element_pointer = make_pointer_type(step.type);
        an_expr_node* base = make_implicit_cast_node(address, element_pointer);
        base->next = make_integer_constant_node(int64_t(step.index), index_int_kind(step.index));
        address = make_operator_node(eok_address_select, element_pointer, base);
    }
    return address;
}

// ---------------------------------------------------------------------------
// Class results and class copies

void lower_call(an_expr_node* call, an_expr_node* result_address) {
    an_expr_node* callee = call->variant.operation.operands;
    a_type* callee_type = callee != nullptr ? skip_typerefs(callee->type) : nullptr;
    a_type* routine_type = callee_type != nullptr && callee_type->kind == tk_pointer
                               ? skip_typerefs(type_pointed_to(callee_type))
                           : callee_type != nullptr && callee_type->kind == tk_ptr_to_member
                               ? skip_typerefs(pm_member_type(callee_type))
                               : callee_type;
    if (!routine_returns_class_through_pointer(routine_type))
        return;
    if (result_address == nullptr)
        internal_error("lower_call: missing location for result");
    // The address of the result object goes first among the arguments, after
    // the object of a member call.
    a_type* lowered = lower_routine_type(routine_type);
    a_type* pointer = result_pointer_param(lowered)->type;
    an_expr_node* argument = result_address;
    if (!identical_types(argument->type, pointer))
        argument = make_implicit_cast_node(argument, pointer);
    an_expr_node* before = callee;
    if (skip_typerefs(routine_type)->variant.routine.extra_info->this_class != nullptr &&
        callee->next != nullptr)
        before = callee->next;
    argument->next = before->next;
    before->next = argument;
    call->type = get_void_type();
    // A call through the object's table or through a pointer to member
    // function waited for its result's address.
    if (language_dialect == ld_cplusplus) {
        lower_virtual_call(call);
        lower_ptr_to_member_operation(call);
    }
}

a_boolean class_holds_no_bits(a_type* type) {
    a_type* class_type = skip_typerefs(type);
    return language_dialect == ld_cplusplus && is_class_kind_type(class_type) &&
           (class_type->variant.class_struct_union.class_flags1 & ctf1_empty_class);
}

void lower_class_assignment(an_expr_node* node) {
    an_expr_node* target = node->variant.operation.operands;
    an_expr_node* source = target != nullptr ? target->next : nullptr;
    a_type* type = node->type;
    if (node->flags & enf_yields_address)
        type = type_pointed_to(type);
    if (source == nullptr || !class_holds_no_bits(type))
        return;
    // An empty class has no bits to copy: the source is evaluated, the
    // target is what the assignment yields.
    target->next = nullptr;
    source->next = nullptr;
    a_boolean address = (node->flags & enf_yields_address) != 0;
    an_expr_node* result = address ? target : dereference_address_node(target);
    an_expr_node* comma = make_comma_node(source, result);
    comma->flags |= node->flags & enf_yields_address;
    overwrite_node(node, comma);
}

// ---------------------------------------------------------------------------
// Dynamic initializations

void add_init_assignment(a_constant* constant, an_expr_node* expr, an_init_object_descr* descr,
                         an_insert_location* location) {
    an_expr_node* value = expr;
    // The static-initialization routine leaves the file-scope IL intact.
    if (value != nullptr && building_static_init_routine && in_file_scope_region(value))
        value = copy_expr_tree(value, 0);
    if (value == nullptr) {
        if (constant == nullptr)
            internal_error("add_init_assignment: bad kind");
        if (constant->kind == ck_string)
            internal_error("add_init_assignment: array assignment from a string");
        value = make_constant_node(constant);
    }
    an_expr_node* address = object_address(descr);
    a_type* object = skip_typerefs(type_pointed_to(address->type));
    an_expr_node* assignment = nullptr;
    if (object->kind == tk_array && expr != nullptr) {
        // An array member copied from its source array: the whole array at
        // once.
        address->next = value;
        value->next = nullptr;
        assignment = make_operator_node(eok_struct_assign, object, address);
    } else {
        assignment = make_assignment_through(address, value);
    }
    if (assignment->kind == enk_operation && assignment->variant.operation.op == eok_struct_assign)
        lower_class_assignment(assignment);
    insert_positioned_expr_statement(assignment, location);
}

namespace {

void lower_dynamic_init_in_place(a_dynamic_init* init, an_init_object_descr* descr,
                                 an_insert_location* location, a_boolean* keep_out) {
    a_source_position saved_error_position = error_position;
    a_source_range saved_position = lowering_position;
    a_variable* variable = init->variable;
    if (variable != nullptr && descr->variable != variable)
        internal_error("lower_dynamic_init: variable mismatch");
    if (variable != nullptr && variable->init_range.start.seq != 0) {
        lowering_position = variable->init_range;
    } else if (variable != nullptr && lowering_position.start.seq == 0) {
        // A default construction outside any statement (a file-scope object
        // built by the static-initialization routine) stands at its
        // declaration.
        const a_decl_position_info* decl = variable->source_corresp.decl_position;
        if (decl != nullptr && decl->declarator_range.start.seq != 0)
            lowering_position = decl->declarator_range;
        else
            lowering_position.start = lowering_position.end = variable->source_corresp.position;
    }
    a_boolean is_static = variable != nullptr && !descr->through_pointer && descr->path.empty() &&
                          variable->storage_kind != 2 && variable->storage_kind < 4;
    a_boolean can_keep = is_static || keep_out != nullptr;
    a_constant* kept = nullptr;
    a_dynamic_init_kind kind = init->kind;
    // The parser records a braced list for an automatic object as a
    // constant even when elements are computed at run time.
    if (kind == dik_constant && constant_has_dynamic_elements(init->operand.constant))
        kind = dik_nonconstant_constant;
    a_scope* static_scope = nullptr;
    a_local_static_init* local_static = local_static_record(variable, init, &static_scope);
    an_insert_location guarded;
    an_insert_location* at = location;
    // While the guard's region is current: the region to go back to.
    long guard_enclosing_region = -1;
    if (local_static != nullptr &&
        ((kind != dik_none && kind != dik_constant) || init->destructor != nullptr)) {
        // Initialized once, on the first pass.
        guarded = *location;
        a_variable* guard = make_local_static_guard(variable, &guarded);
        at = &guarded;
        if (exception_handling_enabled)
            guard_enclosing_region = begin_local_static_guard_region(guard, at);
    }
    switch (kind) {
    case dik_none:
        break;
    case dik_zero:
        // A static object starts zeroed; an automatic one (a temporary) is
        // cleared here.
        if (variable == nullptr || !is_static)
            add_init_assignment(zero_constant_for_type(descr->type), nullptr, descr, at);
        break;
    case dik_constant: {
        a_constant* constant = init->operand.constant;
        lower_c99_constant(constant);
        if (can_keep)
            kept = constant;
        else
            add_init_assignment(constant, nullptr, descr, at);
        break;
    }
    case dik_expression:
        add_init_assignment(nullptr, init->operand.expr, descr, at);
        break;
    case dik_call_returning_class: {
        // The call builds its result in the object.
        an_expr_node* call = init->operand.expr;
        if (building_static_init_routine && in_file_scope_region(call))
            call = copy_expr_tree(call, 0);
        while (call->kind == enk_object_lifetime)
            call = call->variant.object_lifetime.expr;
        lower_call(call, object_address(descr));
        insert_positioned_expr_statement(call, at);
        break;
    }
    case dik_bitwise_copy: {
        an_expr_node* source = init->operand.expr;
        if (!class_holds_no_bits(descr->type)) {
            add_init_assignment(nullptr, source, descr, at);
        } else if (source != nullptr && expr_has_side_effects(source, nullptr)) {
            // Nothing to copy; the source still runs.
            if (building_static_init_routine && in_file_scope_region(source))
                source = copy_expr_tree(source, 0);
            insert_positioned_expr_statement(source, at);
        }
        break;
    }
    case dik_constructor: {
        an_expr_node* args = init->operand_2.args;
        if (building_static_init_routine && args != nullptr && in_file_scope_region(args))
            args = copy_argument_list(args);
        if (skip_typerefs(descr->type)->kind == tk_array)
            add_array_constructor_call(init, object_address(descr),
                                       num_array_elements(skip_typerefs(descr->type)), at);
        else
            add_constructor_call(init, object_address(descr), args, at);
        break;
    }
    case dik_nonconstant_constant: {
        a_constant* constant = init->operand.constant;
        a_boolean keep = lower_dynamic_init_aggregate_constant(constant, descr, at);
        // Members the list leaves out are zero: the constant part carries
        // them.
        if (keep || (init->flags & dif_incomplete_initializer) || is_static)
            kept = constant;
        break;
    }
    default:
        internal_error("lower_dynamic_init: bad kind");
    }
    if (kept != nullptr && !can_keep)
        internal_error("lower_dynamic_init: keep_dynamic_init param NULL and want to return TRUE");
    // The temporaries of an aggregate's element die once it is built.
    end_detached_temporaries(init->init_expr_lifetime, at);
    // The object needs destruction from now on: at the exits of its
    // lifetime, or, with static storage, at the end of the program.
    if (init->destructor != nullptr && init->lifetime != nullptr) {
        if (!is_static) {
            if (init->destructible_entity == nullptr)
                register_destructible_entity(init, at);
            add_dyn_init_cleanup(nullptr, init, descr, TRUE, at);
        } else {
            register_static_destruction(init, descr, at);
        }
    }
    if (guard_enclosing_region >= 0)
        end_local_static_guard_region((unsigned long)guard_enclosing_region, at);
    if (kept != nullptr && is_static) {
        a_constant* constant = kept;
        if (!in_file_scope_region(constant)) {
            a_memory_region saved;
            switch_to_file_scope_region(&saved);
            constant = copy_constant_tree(kept, nullptr, 0);
            switch_back_to_region(saved);
        }
        if (local_static != nullptr) {
            local_static->kind = 1;
            local_static->constant = constant;
        } else {
            variable->init_kind = 1;
            variable->initializer.constant = constant;
        }
        init->kind = dik_none;
    } else if (kept != nullptr) {
        set_dynamic_init_kind(init, dik_constant);
        init->operand.constant = kept;
    } else {
        set_dynamic_init_kind(init, dik_none);
        if (local_static != nullptr) {
            // Zero until its first pass: the record goes.
            a_local_static_init** link = &static_scope->local_static_inits;
            while (*link != local_static)
                link = &(*link)->next;
            *link = local_static->next;
            variable->init_kind = 0;
        } else if (variable != nullptr && is_static && variable->init_kind == 2) {
            // Zero until the static-initialization routine runs.
            variable->init_kind = 0;
        }
    }
    if (at != location)
        location->inserted |= at->inserted;
    if (keep_out != nullptr)
        *keep_out = kept != nullptr && !is_static;
    lowering_position = saved_position;
    error_position = saved_error_position;
}

} // namespace

void lower_dynamic_init(a_dynamic_init* init, an_init_object_descr* descr,
                        an_insert_location* location, a_boolean* keep_out) {
    // In the static-initialization routine, an initializer whose temporaries
    // need destruction runs in a block with a lifetime of their own, which
    // their copies join: they die once its object is built.
    an_object_lifetime* temporaries = init->init_expr_lifetime;
    if (!building_static_init_routine || temporaries == nullptr ||
        temporaries->destructions == nullptr || location->kind >= ilk_before_expr ||
        curr_object_lifetime == nullptr || curr_object_lifetime->kind != olk_block) {
        lower_dynamic_init_in_place(init, descr, location, keep_out);
        return;
    }
    uint8_t inserted_before = location->inserted;
    a_statement* block = alloc_statement(stmk_block);
    block->position = block->end_position = lowering_position.start;
    block->flags |= stf_generated;
    insert_statement(block, location);
    an_insert_location inner;
    set_block_start_insert_location(block, &inner);
    push_object_lifetime(iek_block, block->variant.block.extra_info, olk_expr_temporary);
    lower_dynamic_init_in_place(init, descr, &inner, keep_out);
    if (curr_object_lifetime->destructions == nullptr)
        clear_lifetime_binding(curr_object_lifetime);
    pop_object_lifetime();
    location->inserted = uint8_t(inserted_before | inner.inserted);
}

an_expr_node* copy_argument_list(an_expr_node* args) {
    an_expr_node* head = nullptr;
    an_expr_node** tail = &head;
    for (an_expr_node* a = args; a != nullptr; a = a->next) {
        an_expr_node* copy = copy_expr_tree(a, 0);
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

void make_memzero_call(an_expr_node* address, an_expr_node* size, an_insert_location* location) {
    a_type* pointer = element_pointer_type(type_pointed_to(address->type));
    an_expr_node* first = make_implicit_cast_node(address, pointer);
    first->next = size;
    insert_positioned_expr_statement(
        call_memory_runtime_routine("__memzero", pointer, &memzero_table, get_void_type(), first),
        location);
}

void zero_initialize_object(a_type* type, a_boolean complete_object, an_expr_node* address,
                            an_insert_location* location) {
    a_type* skipped = skip_typerefs(type);
    uint64_t size = skipped->size;
    // A base subobject of an empty class has no bytes of its own.
    if (!complete_object && is_class_kind_type(skipped) &&
        (skipped->variant.class_struct_union.class_flags1 & ctf1_empty_class))
        return;
    if (size == 0)
        return;
    an_integer_kind size_kind = vyr_size_int_kind_of(skipped);
    make_memzero_call(address, make_integer_constant_node(int64_t(size), size_kind), location);
}

void add_constructor_call(a_dynamic_init* init, an_expr_node* this_address, an_expr_node* args,
                          an_insert_location* location) {
    a_routine* constructor = init->operand.routine;
    if (constructor == nullptr)
        internal_error("add_constructor_call: bad kind");
    // Value-initialization by a generated constructor that leaves members
    // alone: the object is zeroed first.
    a_type* class_type = skip_typerefs(type_pointed_to(this_address->type));
    if ((init->flags3 & dif3_value_initialization) &&
        (constructor->flags1 & rf1_implicitly_declared) && is_class_kind_type(class_type) &&
        (class_type->byte_1 & ctb_zero_before_constructor))
        zero_initialize_object(class_type, TRUE, copy_expr_tree(this_address, 0), location);
    a_type* lowered = lower_routine_type(constructor->type);
    a_type* this_type = unqualified_type(this_param_of_lowered_routine_type(lowered)->type);
    if (!identical_types(this_address->type, this_type))
        this_address = make_implicit_cast_node(this_address, this_type);
    // A class with virtual bases is told where they are: null for a complete
    // object, the pointers the enclosing constructor was given for a base.
    an_expr_node* last = this_address;
    a_type* callee_class = skip_typerefs(constructor->type)->variant.routine.extra_info->this_class;
    if (callee_class != nullptr && virtual_base_count(callee_class) != 0) {
        a_base_class* b =
            skip_typerefs(callee_class)->variant.class_struct_union.extra_info->base_classes;
        for (a_type* pointer : virtual_base_pointer_types(callee_class)) {
            while (!(b->flags & bcf_virtual))
                b = b->next;
            an_expr_node* argument;
            if (base_construction_class != nullptr) {
                a_variable* parameter = implicit_virtual_base_parameter(
                    base_construction_class, b->type, base_construction_first_param);
                argument = make_variable_node(parameter);
                if (!identical_types(argument->type, pointer))
                    argument = make_implicit_cast_node(argument, pointer);
            } else {
                a_constant zero;
                make_zero_constant_of_type(pointer, &zero);
                argument = make_constant_node(&zero);
            }
            last->next = argument;
            last = argument;
            b = b->next;
        }
    }
    pass_arguments_by_address(constructor->type, &args);
    last->next = args;
    insert_positioned_expr_statement(make_routine_call(constructor, this_address, FALSE, nullptr),
                                     location);
}

namespace {

// The first operands of an array runtime call, linked: the elements' address
// (the first of them may be given by its own address), their count and
// their size. The element pointer type goes to pointer_out.
an_expr_node* array_runtime_operands(an_expr_node* array_address, a_type* array_type,
                                     uint64_t count, a_type** pointer_out) {
    a_type* element = skip_typerefs(array_type);
    while (element->kind == tk_array)
        element = skip_typerefs(array_element_type(element));
    a_type* pointer = element_pointer_type(array_type);
    an_integer_kind size_kind = vyr_size_int_kind_of(element);
    an_expr_node* array = make_implicit_cast_node(array_address, pointer);
    an_expr_node* count_node = make_integer_constant_node(int64_t(count), size_kind);
    array->next = count_node;
    count_node->next = make_integer_constant_node(int64_t(element->size), size_kind);
    *pointer_out = pointer;
    return array;
}

} // namespace

an_expr_node* make_array_runtime_call(const char* name, a_routine*** table, a_boolean returns_array,
                                      an_expr_node* array_address, a_type* array_type,
                                      uint64_t count, a_routine* routine) {
    a_type* pointer = nullptr;
    an_expr_node* array = array_runtime_operands(array_address, array_type, count, &pointer);
    array->next->next->next = routine_address_as_routine_pointer(routine, pointer);
    return call_memory_runtime_routine(name, pointer, table,
                                       returns_array ? pointer : get_void_type(), array);
}

namespace {

// With exception handling on, the destructor (its default version) of the
// elements of an array type (or of the element type itself), which the runtime calls on the elements built
// when a construction throws; else null.
a_routine* exception_destructor_of(a_type* array_type) {
    if (!exception_handling_enabled)
        return nullptr;
    a_type* element = skip_typerefs(array_type);
    while (element->kind == tk_array)
        element = skip_typerefs(array_element_type(element));
    a_routine* destructor = is_class_kind_type(element) ? class_destructor(element) : nullptr;
    return destructor != nullptr ? default_version_of_routine(destructor, nullptr) : nullptr;
}

// The copy construction of the elements of an array from those of a source
// array: "__vec_cctor" (destination, count, element size, copy constructor
// taking the two element addresses, source).
an_expr_node* make_vec_cctor_call(an_expr_node* array_address, an_expr_node* source, uint64_t count,
                                  a_routine* constructor) {
    a_type* array_type = type_pointed_to(array_address->type);
    a_type* pointer = nullptr;
    an_expr_node* array = array_runtime_operands(array_address, array_type, count, &pointer);
    a_type* params[3] = {pointer, pointer, nullptr};
    a_type* copy_type =
        make_pointer_type(make_prototyped_routine_type(get_void_type(), params, FALSE));
    an_expr_node* copy =
        make_implicit_cast_node(make_routine_address_node(constructor, TRUE), copy_type);
    constructor->flags2 |= rf2_used;
    array->next->next->next = copy;
    copy->next = make_implicit_cast_node(source, pointer);
    copy->next->next = nullptr;
    // With exception handling a throwing copy destroys the copies made.
    if (a_routine* destructor = exception_destructor_of(array_type)) {
        copy->next->next = routine_address_as_routine_pointer(destructor, pointer);
        return call_memory_runtime_routine("__vec_cctor_eh", pointer, &vec_cctor_eh_table,
                                           get_void_type(), array);
    }
    return call_memory_runtime_routine("__vec_cctor", pointer, &vec_cctor_table, get_void_type(),
                                       array);
}

} // namespace

void add_array_constructor_call(a_dynamic_init* init, an_expr_node* array_address, uint64_t count,
                                an_insert_location* location) {
    a_routine* constructor = init->operand.routine;
    if (constructor == nullptr)
        internal_error("add_array_constructor_call: no constructor");
    if (init->flags & dif_copying) {
        // The source array, then the default arguments of a copy
        // constructor with further parameters: the elements are copied by
        // its default version (also one that passes null for each virtual
        // base), which takes the two addresses alone.
        an_expr_node* source = init->operand_2.args;
        if (source == nullptr)
            internal_error("add_array_constructor_call: copy without a source");
        an_expr_node* defaults = source->next;
        source->next = nullptr;
        constructor = default_version_of_routine(constructor, defaults);
        insert_positioned_expr_statement(
            make_vec_cctor_call(array_address, source, count, constructor), location);
        return;
    }
    a_type* array_type = type_pointed_to(array_address->type);
    a_routine* version = default_version_of_routine(constructor, init->operand_2.args);
    if (a_routine* destructor = exception_destructor_of(array_type)) {
        // With exception handling a throwing construction destroys the
        // elements built.
        a_type* pointer = nullptr;
        an_expr_node* array = array_runtime_operands(array_address, array_type, count, &pointer);
        an_expr_node* ctor = routine_address_as_routine_pointer(version, pointer);
        array->next->next->next = ctor;
        ctor->next = routine_address_as_routine_pointer(destructor, pointer);
        insert_positioned_expr_statement(
            call_memory_runtime_routine("__vec_new_eh", pointer, &vec_new_eh_table, pointer, array),
            location);
        return;
    }
    insert_positioned_expr_statement(
        make_array_runtime_call("__vec_construct", &vec_construct_table, TRUE, array_address,
                                array_type, count, version),
        location);
}

void lower_init_one_time_init() {
    register_runtime_routine_table(&vec_construct_table);
    register_runtime_routine_table(&vec_cctor_table);
    register_runtime_routine_table(&vec_new_eh_table);
    register_runtime_routine_table(&vec_cctor_eh_table);
    register_runtime_routine_table(&memzero_table);
    lower_init_routine_one_time_init();
    lower_init_new_one_time_init();
}

void lower_init_init_for_trans_unit() {
    vec_construct_table = nullptr;
    vec_cctor_table = nullptr;
    vec_new_eh_table = nullptr;
    vec_cctor_eh_table = nullptr;
    lower_init_routine_init_for_trans_unit();
    lower_init_new_init_for_trans_unit();
}

// ---------------------------------------------------------------------------
// Deferred initialization statements

a_deferred_statement_queue take_deferred_statements() {
    a_deferred_statement_queue queue = deferred_statements;
    deferred_statements = {nullptr, nullptr};
    return queue;
}

void restore_deferred_statements(a_deferred_statement_queue queue) {
    deferred_statements = queue;
}

void append_deferred_statement(a_statement* statement) {
    statement->next = nullptr;
    if (deferred_statements.tail != nullptr)
        deferred_statements.tail->next = statement;
    else
        deferred_statements.head = statement;
    deferred_statements.tail = statement;
}

void defer_dynamic_init_statement(a_variable* temp, a_dynamic_init* init) {
    a_statement* statement = alloc_statement(stmk_init);
    statement->variant.init = init;
    statement->position = lowering_position.start;
    statement->end_position = lowering_position.end;
    statement->flags |= stf_generated;
    temp->init_kind = 2;
    temp->initializer.dynamic_init = init;
    append_deferred_statement(statement);
}

void insert_deferred_statements(a_statement* statement, a_boolean in_list) {
    a_deferred_statement_queue queue = take_deferred_statements();
    if (queue.head == nullptr)
        return;
    if (in_list) {
        // The statement's contents move to a new statement after the
        // queued ones; the statement itself becomes the first of them.
        a_statement* moved = alloc_statement(statement->kind);
        *moved = *statement;
        moved->next = statement->next;
        queue.tail->next = moved;
        a_statement* first = queue.head;
        *statement = *first;
        return;
    }
    a_statement* inner = wrap_statement_in_block_keeping_position(statement);
    statement->flags |= stf_generated;
    queue.tail->next = inner;
    statement->variant.block.statements = queue.head;
}
