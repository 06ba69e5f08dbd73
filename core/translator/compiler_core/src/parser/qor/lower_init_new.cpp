// Lowering of new and delete expressions: calls of the allocation and
// deallocation functions around the construction and destruction of the
// object, arrays of class objects through the runtime library (which keeps
// their element count in front of the elements), and the allocating and
// deleting variants of constructors and destructors that new and delete
// call when the target's allocation scheme applies.

#include "parser/qor/lower_init.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Matched by array_new_count to take a size expression apart, and used there and in the placement
// path to build a count or size again.
constexpr an_expr_operator_kind eok_multiply = 30;

// Each of these tables goes by address to call_memory_runtime_routine together with the name of
// the library routine it serves. A new table must also be registered in
// lower_init_new_one_time_init.
a_routine** vec_new_table = nullptr;
a_routine** vec_new_eh_zero_table = nullptr;
a_routine** vec_new_eh_table = nullptr;
a_routine** array_new_table = nullptr;
a_routine** array_new_zero_table = nullptr;
a_routine** array_delete_table = nullptr;
a_routine** vec_delete_table = nullptr;
a_routine** placement_array_new_table = nullptr;
a_routine** placement_array_new_zero_table = nullptr;
// The unit's prefix-size variables, by memory attribute.
std::unordered_map<unsigned, a_variable*> prefix_size_variables;
// The variants the unit made: (constructor or destructor, its variant).
// The variants made in this unit, by the routine they are made of.
std::unordered_map<a_routine*, a_routine*> allocating_variants;
// Filled by deleting_variant once a variant is complete, and emptied for each translation unit,
// because the keys and values are routines of that unit.
std::unordered_map<a_routine*, a_routine*> deleting_variants;

// Strips type references and array layers in turn, since a typedef may hide another array: for
// T[3][4] the result is T. The result itself is not a type reference.
a_type* innermost_element(a_type* type) {
    a_type* element = skip_typerefs(type);
    while (element->kind == tk_array)
        element = skip_typerefs(array_element_type(element));
    return element;
}

// Gives null when the innermost element is not a class. lower_new and lower_delete use that to
// keep arrays of plain types away from the runtime library's array routines.
a_type* class_of(a_type* type) {
    a_type* element = innermost_element(type);
    return is_class_kind_type(element) ? element : nullptr;
}

// Each call gives a new node, because a node is linked to its neighbours through its next field
// and so can stand in one operand list only.
an_expr_node* null_pointer_node(a_type* pointer_type) {
    a_constant zero;
    make_zero_constant_of_type(pointer_type, &zero);
    return make_constant_node(&zero);
}

// An integer zero retyped as void. It fills the else arm of a conditional that yields no value,
// and in lower_new it is the anchor in front of which an initialization is inserted.
an_expr_node* void_zero_node() {
    an_expr_node* zero = make_integer_constant_node(0, ik_int);
    zero->type = get_void_type();
    return zero;
}

// Builds value != 0. The value's next field is overwritten with the null operand, so the node
// passed in must not still be linked into an argument list.
an_expr_node* not_null(an_expr_node* value) {
    a_type* type = unqualified_type(value->type);
    value->next = null_pointer_node(type);
    an_expr_node* compare = make_operator_node(which_binary_operator("!=", skip_typerefs(type)),
                                               get_integer_type(ik_int), value);
    compare->variant.operation.operation_flags |= eof_implicit;
    return compare;
}

// The three operands are chained through next in the order condition, then, else. Any earlier
// links of the three nodes are lost, so pass them detached, and put side effects that both arms
// rely on into the condition.
an_expr_node* conditional(an_expr_node* condition, an_expr_node* then_part, an_expr_node* else_part,
                          a_type* type) {
    condition->next = then_part;
    then_part->next = else_part;
    else_part->next = nullptr;
    return make_operator_node(eok_conditional, type, condition);
}

// May give back the node itself or a new cast node around it. Link next on the result and not on
// the operand, otherwise the rest of an argument list would hang below the cast.
an_expr_node* cast_to(an_expr_node* node, a_type* type) {
    if (identical_types(node->type, type))
        return node;
    return make_implicit_cast_node(node, type);
}

// The deallocation routine of a throwing initialization (with exception
// handling on), or null.
a_routine* failure_deallocation(a_new_delete_supplement* record) {
    // The record's second dynamic init carries the routine in its destructor field. With exception
    // handling off the answer is null, and callers then emit no cleanup at all.
    a_dynamic_init* failure = exception_handling_enabled ? record->dynamic_init_2 : nullptr;
    return failure != nullptr ? failure->destructor : nullptr;
}

// The call of a placement new's deallocation routine on the block, with
// copies of the placement arguments.
an_expr_node* placement_deallocation_call(a_routine* deallocation, an_expr_node* block,
                                          an_expr_node* placement) {
    // Only the block is converted to its parameter's type; the placement arguments follow with the
    // types they already have.
    a_param_type* first =
        skip_typerefs(deallocation->type)->variant.routine.extra_info->param_type_list;
    an_expr_node* arguments = cast_to(block, first->type);
    an_expr_node** tail = &arguments->next;
    // The original placement arguments remain in the allocation call, so the deallocation call
    // needs trees of its own. Each copy is cut from its old neighbour before it is appended
    // through tail.
    for (an_expr_node* a = placement; a != nullptr; a = a->next) {
        an_expr_node* copy = copy_expr_tree(a, 0);
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    *tail = nullptr;
    return make_routine_call(deallocation, arguments, FALSE, nullptr);
}

// The constructor call of each element of an array initializer.
a_dynamic_init* element_constructor_init(a_dynamic_init* init) {
    // Null and every other kind of initializer pass through unchanged; only the aggregate form has
    // to be unpacked to reach the call stored inside it.
    if (init == nullptr || init->kind != dik_nonconstant_constant)
        return init;
    a_constant* aggregate = init->operand.constant;
    a_constant* first = aggregate != nullptr ? aggregate->variant.aggregate.first : nullptr;
    // An initializer that repeats one constant for many elements is unwrapped to that constant.
    // Only the first entry is looked at, and it stands for all elements.
    if (first != nullptr && first->kind == ck_init_repeat)
        first = first->variant.init_repeat.constant;
    if (first == nullptr || first->kind != ck_dynamic_init)
        internal_error("lower_array_new: no element initializer");
    return first->variant.dynamic_init;
}

// Reads the parameter from the lowered routine type, where this appears as a parameter. The
// top-level qualifiers are dropped so that the type can be used for temporaries, hidden parameters
// and casts.
a_type* this_type_of(a_routine* routine) {
    a_param_type* self = this_param_of_lowered_routine_type(lower_routine_type(routine->type));
    if (self == nullptr)
        internal_error("this_type_of: no this parameter");
    return unqualified_type(self->type);
}

// The routine of an allocation or deallocation function symbol.
a_routine* routine_of_symbol_entry(a_symbol* symbol) {
    // A class may record no such function, so null is accepted and handed back. A symbol that
    // resolves to something other than a function gives null too.
    if (symbol == nullptr)
        return nullptr;
    a_symbol* f = fundamental_symbol(symbol);
    return f->kind == sk_routine || f->kind == sk_member_function ? f->variant.routine.ptr
                                                                  : nullptr;
}

// The index counts from zero: 0 is the size parameter of an allocation function, 1 the size
// parameter of a sized deallocation function. If the list is shorter, or the parameter is not a
// plain integer, the constant takes the target's size_t kind.
an_expr_node* size_constant_for(a_routine* routine, int param_index, uint64_t size) {
    a_param_type* param = skip_typerefs(routine->type)->variant.routine.extra_info->param_type_list;
    for (int i = 0; i < param_index && param != nullptr; ++i)
        param = param->next;
    a_type* type = param != nullptr ? skip_typerefs(param->type) : nullptr;
    an_integer_kind kind = type != nullptr && type->kind == tk_integer
                               ? type->variant.integer.int_kind
                               : an_integer_kind(targ_size_t_int_kind);
    return make_integer_constant_node(int64_t(size), kind);
}

// The allocating variant of the constructor: allocates the class's object
// with its allocation function and constructs it with the arguments; null
// when the allocation gave null.
a_routine* allocating_variant(a_routine* constructor, an_expr_node* arguments) {
    // There is one variant per constructor. Its parameters are made from the argument list of the
    // first request, so the list must already be in its final form, with classes passed by
    // address, before this is called.
    if (auto made = allocating_variants.find(constructor); made != allocating_variants.end())
        return made->second;
    a_type* this_type = this_type_of(constructor);
    a_type* class_type = skip_typerefs(type_pointed_to(this_type));
    a_class_symbol_supplement* info = class_symbol_supplement(class_type);
    a_routine* allocation =
        info != nullptr ? routine_of_symbol_entry(info->allocation_function) : nullptr;
    if (allocation == nullptr)
        internal_error("allocating_variant: the class records no allocation function");
    // The generated code takes the constructor's position, not that of the new expression that
    // happened to ask first. The old position is put back before returning.
    a_source_range saved_position = lowering_position;
    lowering_position.start = lowering_position.end = constructor->source_corresp.position;
    a_routine* variant = make_variant_routine("new ", constructor, this_type, arguments, nullptr);
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(variant, TRUE, &region);
    a_generated_routine_context saved;
    begin_generated_routine_lowering(region, &saved, scope);
    a_variable* first = nullptr;
    a_variable** tail = &first;
    // Two lists grow side by side: the hidden parameters, which become the variant's parameter
    // list, and nodes that read them, which become the constructor's arguments. Their order
    // matches the argument list.
    an_expr_node* parameters = nullptr;
    an_expr_node** parameter_tail = &parameters;
    for (an_expr_node* a = arguments; a != nullptr; a = a->next) {
        a_variable* parameter = make_hidden_parameter_variable(unqualified_type(a->type));
        *tail = parameter;
        tail = &parameter->next;
        *parameter_tail = make_variable_node(parameter);
        parameter_tail = &(*parameter_tail)->next;
    }
    scope->function.parameters = first;
    // The temporary is made in the variant's own scope, since it belongs to the generated body and
    // not to the routine that contains the new expression.
    a_variable* object = make_temp_in_scope(this_type, scope, FALSE);
    // The block size is the size of the class the constructor belongs to, typed like the
    // allocation function's first parameter.
    an_expr_node* call = make_routine_call(
        allocation, size_constant_for(allocation, 0, class_type->size), FALSE, nullptr);
    allocation->flags2 |= rf2_used;
    an_expr_node* assignment = make_assignment_to_variable(object, cast_to(call, this_type));
    an_expr_node* result = make_variable_node(object);
    // Relies on the generated scope starting out with its return statement as the first statement
    // of the block; the expression is filled in here.
    a_statement* ret = scope->assoc_statement->variant.block.statements;
    // The body becomes: return (object = allocation(size)) != 0 ? object : 0. The assignment sits
    // in the condition, so object is set before the then arm reads it.
    ret->expr = conditional(not_null(assignment), result, null_pointer_node(this_type), this_type);
    an_insert_location location;
    // The insertion point lies in front of the result inside the then arm. The constructor call
    // therefore runs only for a non-null block and before the pointer is returned.
    set_before_expr_insert_location(result, &location);
    a_dynamic_init* init = alloc_dynamic_init(dik_constructor);
    init->operand.routine = constructor;
    // With exception handling a throwing constructor frees the memory.
    a_routine* deallocation = exception_handling_enabled && info != nullptr
                                  ? routine_of_symbol_entry(info->deallocation_function)
                                  : nullptr;
    // The region encloses the constructor call alone. It opens after the allocation, when object
    // already holds the block to free, and has to be closed right after the call is inserted.
    if (deallocation != nullptr)
        begin_deallocation_region(scope, deallocation, object, class_type->size, &location);
    add_constructor_call(init, make_variable_node(object), parameters, &location);
    if (deallocation != nullptr)
        end_deallocation_region(&location);
    end_generated_routine_lowering(scope, &saved, region);
    // Done after the body is finished and only when a region was opened, because otherwise the
    // variant has nothing to clean up.
    if (deallocation != nullptr)
        lower_function_eh_setup(scope);
    variant->flags2 |= rf2_needed | rf2_used;
    lowering_position = saved_position;
    // Recorded only now, so that a later request finds a variant whose body is complete.
    allocating_variants.emplace(constructor, variant);
    return variant;
}

// The deleting variant of the destructor: destroys the object and frees it
// with the class's deallocation function; nothing for null.
a_routine* deleting_variant(a_routine* destructor) {
    // One variant serves all delete expressions for the same destructor; it takes nothing but the
    // object's address, so it does not depend on the caller.
    if (auto made = deleting_variants.find(destructor); made != deleting_variants.end())
        return made->second;
    a_type* this_type = this_type_of(destructor);
    a_type* class_type = skip_typerefs(type_pointed_to(this_type));
    a_class_symbol_supplement* info = class_symbol_supplement(class_type);
    // A class without a recorded deallocation function cannot have a deleting variant. The lookup
    // comes before any routine is created, so the error leaves nothing half made.
    a_routine* deallocation =
        info != nullptr ? routine_of_symbol_entry(info->deallocation_function) : nullptr;
    if (deallocation == nullptr)
        internal_error("deleting_variant: the class records no deallocation function");
    a_source_range saved_position = lowering_position;
    lowering_position.start = lowering_position.end = destructor->source_corresp.position;
    a_routine* variant =
        make_variant_routine("delete ", destructor, get_void_type(), nullptr, this_type);
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(variant, FALSE, &region);
    a_generated_routine_context saved;
    begin_generated_routine_lowering(region, &saved, scope);
    // The single parameter has the destructor's this type; lower_delete converts the address to
    // that type before it calls the variant.
    a_variable* self = make_hidden_parameter_variable(this_type);
    scope->function.parameters = self;
    an_insert_location location;
    // The one statement of the body goes to the start of the block. The test for null is not
    // written here: make_destructor_and_delete_call adds it because a deallocation routine is
    // passed.
    set_block_start_insert_location(scope->assoc_statement, &location);
    insert_positioned_expr_statement(
        make_destructor_and_delete_call(deallocation, destructor, make_variable_node(self)),
        &location);
    end_generated_routine_lowering(scope, &saved, region);
    variant->flags2 |= rf2_needed | rf2_used;
    lowering_position = saved_position;
    deleting_variants.emplace(destructor, variant);
    return variant;
}

// Null outside of any routine, for instance while no routine scope is being lowered.
a_routine* enclosing_routine() {
    return curr_lowered_routine_scope != nullptr ? curr_lowered_routine_scope->assoc.assoc_routine
                                                 : nullptr;
}

// The element count of an array new: the constant count of the array type,
// or the count the size argument was computed from.
an_expr_node* array_new_count(a_new_delete_supplement* record, a_type* element,
                              an_integer_kind kind) {
    a_type* type = skip_typerefs(record->type);
    uint64_t element_size = element->size;
    // With a constant array type the count comes from the sizes and covers every dimension: for
    // T[2][5] with a T of 8 bytes it is 80 / 8 = 10. The size expression is left untouched in this
    // case.
    if (type->size != 0 && element_size != 0)
        return make_integer_constant_node(int64_t(type->size / element_size), kind);
    an_expr_node* size = record->args;
    // With one-byte elements the number of bytes is the count, so there is no multiplication to
    // look for. The size node itself is used, which is why lower_array_new detaches the placement
    // arguments first.
    if (element_size == 1)
        return cast_to(size, get_integer_type(kind));
    an_expr_node* product = size;
    // Conversions to the size type may lie around the product; they are peeled off to reach the
    // multiplication.
    while (product->kind == enk_operation && product->variant.operation.op == eok_cast)
        product = product->variant.operation.operands;
    if (product->kind != enk_operation || product->variant.operation.op != eok_multiply)
        internal_error("lower_array_new: size is not a multiplication");
    // The count is expected as the first operand and the constant number of bytes per step as the
    // second. Any other shape is an internal error.
    an_expr_node* count = product->variant.operation.operands;
    an_expr_node* factor = count->next;
    if (factor == nullptr || factor->kind != enk_constant)
        internal_error("lower_array_new: size factor is not a constant");
    uint64_t bytes = factor->variant.constant->variant.integer_value;
    // Takes the count out of the size expression, which is no longer usable afterwards. A caller
    // that still needs the size must compute it again, as make_placement_array_new_call does.
    count->next = nullptr;
    count = cast_to(count, get_integer_type(kind));
    // The factor may cover inner dimensions as well. For new T[n][5] with a T of 8 bytes it is 40,
    // so 40 / 8 = 5 and the count becomes n * 5; for new T[n] the quotient is 1 and n stands
    // alone.
    if (bytes / element_size != 1) {
        count->next = make_integer_constant_node(int64_t(bytes / element_size), kind);
        count = make_operator_node(eok_multiply, get_integer_type(kind), count);
    }
    return count;
}

// The number of bytes the runtime library keeps in front of a placement
// array's elements, a variable of the library per memory.
a_variable* prefix_size_variable(a_type* pointer) {
    // The memory attribute of the pointed-to type selects the variable, and it also goes into the
    // variable's name. One variable per attribute is made in a unit and then reused.
    unsigned memory =
        memory_attribute_index(accumulated_type_qualifiers(type_pointed_to(pointer), TRUE));
    if (auto made = prefix_size_variables.find(memory); made != prefix_size_variables.end())
        return made->second;
    a_variable* variable =
        make_named_variable(memory_attribute_routine_name(int(memory), "__array_new_prefix_size"),
                            vyr_size_type_of(pointer));
    set_variable_referenced_flags(variable);
    prefix_size_variables.emplace(memory, variable);
    return variable;
}

// A placement array new of a class that keeps its count: the block asked
// for is the prefix larger, and the elements start after the prefix:
// (T = allocation) != 0 ? (T = T + prefix, __placement_array_new (T, count,
// size, constructor, destructor), T) : 0. The arguments are the count and
// what follows it; the placement arguments were taken off the size.
void make_placement_array_new_call(an_expr_node* node, a_type* pointer, an_expr_node* arguments,
                                   an_expr_node* placement, a_boolean zero) {
    a_new_delete_supplement* record = node->variant.new_delete;
    a_routine* allocation = record->routine;
    if (allocation == nullptr)
        internal_error("lower_array_new: placement new with null new_routine");
    a_variable* prefix = prefix_size_variable(pointer);
    // At this point the argument list holds the size alone; lower_array_new has cut the placement
    // arguments off and passes them separately.
    an_expr_node* size = record->args;
    a_type* size_type = unqualified_type(size->type);
    an_expr_node* count = arguments;
    if (count->kind != enk_constant) {
        // A count computed at run time runs once: kept in a temporary, from
        // which the size is computed again (the count was taken out of the
        // size's expression).
        an_expr_node* rest = count->next;
        a_type* count_type = unqualified_type(count->type);
        // The temporary is assigned inside the size argument of the allocation call. That call
        // sits in the condition, so the temporary is set before the construction call in the then
        // arm reads it.
        a_variable* kept = get_temp_of_type(count_type);
        count->next = nullptr;
        an_expr_node* keep = make_assignment_to_variable(kept, count);
        an_expr_node* times = make_variable_node(kept);
        // The node after the count is the element size. It is copied because the original remains
        // in the construction call's arguments, and the copy is cut off from what follows it.
        times->next = copy_expr_tree(rest, 0);
        times->next->next = nullptr;
        an_expr_node* bytes = make_operator_node(eok_multiply, count_type, times);
        // The size becomes (kept = count, kept * element size), converted to the size type. For a
        // count of 3 and elements of 8 bytes this gives 24, to which the prefix is added below.
        size = make_comma_node(keep, cast_to(bytes, size_type));
        arguments = make_variable_node(kept);
        arguments->next = rest;
    }
    size->next = cast_to(make_variable_node(prefix), size_type);
    an_expr_node* asked =
        make_operator_node(which_binary_operator("+", skip_typerefs(size_type)), size_type, size);
    // The placement arguments are linked behind the finished sum, after the operands of the
    // addition have been chained.
    asked->next = placement;
    an_expr_node* call = make_routine_call(allocation, asked, FALSE, nullptr);
    allocation->flags2 |= rf2_used;
    a_variable* block = get_temp_of_type(pointer);
    an_expr_node* assignment = make_assignment_to_variable(block, cast_to(call, pointer));
    unsigned memory =
        memory_attribute_index(accumulated_type_qualifiers(type_pointed_to(pointer), TRUE));
    // The prefix is a number of bytes, so the addition is done on a char pointer in the same
    // memory as the elements; on the element pointer it would be scaled by the element size.
    an_expr_node* bytes = make_cast_node(
        make_variable_node(block),
        make_pointer_type(vyr_type_in_memory(get_integer_type(ik_char), int(memory))));
    bytes->next = make_variable_node(prefix);
    an_expr_node* moved = make_operator_node(eok_pointer_add, bytes->type, bytes);
    // From here on the temporary points at the first element, not at the start of the block, and
    // this is also the value the whole expression yields.
    an_expr_node* adjustment = make_assignment_to_variable(block, make_cast_node(moved, pointer));
    an_expr_node* elements = make_variable_node(block);
    elements->next = arguments;
    an_expr_node* construction =
        zero ? call_memory_runtime_routine("__placement_array_new_zero", pointer,
                                           &placement_array_new_zero_table, pointer, elements)
             : call_memory_runtime_routine("__placement_array_new", pointer,
                                           &placement_array_new_table, pointer, elements);
    if (a_routine* deallocation = failure_deallocation(record)) {
        // A throwing construction frees the block from its start and
        // rethrows.
        an_expr_node* start = make_cast_node(make_variable_node(block), bytes->type);
        start->next = make_variable_node(prefix);
        start = make_operator_node(eok_pointer_subtract, start->type, start);
        an_expr_node* done = make_failure_protected_expr(
            construction, placement_deallocation_call(deallocation, start, placement));
        construction = done;
    }
    // The order of the commas matters: move the pointer, construct the elements, then give the
    // pointer. The construction routine must receive the moved address.
    an_expr_node* then_part =
        make_comma_node(adjustment, make_comma_node(construction, make_variable_node(block)));
    // The new expression's node is replaced in place, so whatever refers to it sees the lowered
    // form. A null allocation skips both the move and the construction.
    overwrite_node(node, cast_to(conditional(not_null(assignment), then_part,
                                             null_pointer_node(pointer), pointer),
                                 node->type));
}

// Builds one argument list, beginning with count, element size and constructor, and picks the
// library routine by three cases: placement new, no allocation routine recorded, or an allocation
// routine of its own. The list is extended differently for each.
void lower_array_new(an_expr_node* node) {
    a_new_delete_supplement* record = node->variant.new_delete;
    a_type* element = innermost_element(record->type);
    a_type* pointer = element_pointer_type(element);
    an_integer_kind kind = vyr_size_int_kind_of(element);
    a_dynamic_init* element_init = element_constructor_init(record->dynamic_init);
    a_routine* constructor = nullptr;
    a_boolean zero = FALSE;
    if (element_init != nullptr) {
        if (element_init->kind != dik_constructor)
            internal_error("lower_array_new: element initializer is not a constructor call");
        constructor = element_init->operand.routine;
        // The zeroing routines are chosen only when all three hold: the element is
        // value-initialized, its constructor was declared implicitly, and the class is marked for
        // zeroing. A constructor written by the user gets the plain routine.
        zero = (element_init->flags3 & dif3_value_initialization) &&
               (constructor->flags1 & rf1_implicitly_declared) &&
               (element->byte_1 & ctb_zero_before_constructor);
    }
    a_routine* destructor = class_destructor(element);
    // The placement arguments are kept apart from the size: the count may
    // be the size's expression itself.
    an_expr_node* placement = nullptr;
    if (record->flags & ndf_placement) {
        placement = record->args->next;
        record->args->next = nullptr;
    }
    an_expr_node* count = array_new_count(record, element, kind);
    an_expr_node* size = make_integer_constant_node(int64_t(element->size), kind);
    // The arguments are chained by hand, and their order must match the library routine's
    // parameters: count, element size, constructor, and then what each case below adds.
    count->next = size;
    // A class without a constructor call passes a null routine pointer. Otherwise the address is
    // that of a version that can be called without further arguments, since the library only knows
    // the object's address.
    size->next = routine_address_as_routine_pointer(
        constructor != nullptr
            ? default_version_of_routine(constructor, element_init->operand_2.args)
            : nullptr,
        pointer);
    if (record->flags & ndf_placement) {
        size->next->next = routine_address_as_routine_pointer(
            destructor != nullptr ? default_version_of_routine(destructor, nullptr) : nullptr,
            pointer);
        make_placement_array_new_call(node, pointer, count, placement, zero);
        return;
    }
    an_expr_node* call = nullptr;
    if (record->routine == nullptr) {
        // The runtime library allocates with the global array allocation
        // function.
        an_expr_node* array = null_pointer_node(pointer);
        // The first argument is the array's address; a null there stands for an array that is yet
        // to be allocated.
        array->next = count;
        // With exception handling a throwing construction destroys the
        // elements built.
        a_boolean eh = !zero && exception_handling_enabled && destructor != nullptr;
        // Zeroing takes precedence over the exception handling variant, which is why eh is false
        // whenever zero is set.
        call = zero ? call_memory_runtime_routine("__vec_new_eh_zero", pointer,
                                                  &vec_new_eh_zero_table, pointer, array)
              : eh  ? call_memory_runtime_routine("__vec_new_eh", pointer, &vec_new_eh_table,
                                                  pointer, array)
                    : call_memory_runtime_routine("__vec_new", pointer, &vec_new_table, pointer,
                                                  array);
        // Only these two routines take a destructor as a last argument; for the plain one the list
        // ends with the constructor.
        if (zero || eh) {
            an_expr_node* last = size->next;
            last->next = routine_address_as_routine_pointer(
                destructor != nullptr ? default_version_of_routine(destructor, nullptr) : nullptr,
                pointer);
        }
    } else {
        a_routine* allocation = record->routine;
        // The list continues with destructor, allocation routine, deallocation routine and a flag,
        // in that order.
        an_expr_node* last = size->next;
        last->next = routine_address_as_routine_pointer(
            destructor != nullptr ? default_version_of_routine(destructor, nullptr) : nullptr,
            pointer);
        last = last->next;
        a_type* size_type = get_integer_type(kind);
        a_type* params[2] = {size_type, nullptr};
        // The allocation routine's address is converted to one common type, a function from the
        // size type to the element pointer, whatever pointer type the routine itself returns.
        a_type* allocation_type =
            make_pointer_type(make_prototyped_routine_type(pointer, params, FALSE));
        an_expr_node* address =
            make_implicit_cast_node(make_routine_address_node(allocation, TRUE), allocation_type);
        allocation->flags2 |= rf2_used;
        last->next = address;
        // With exception handling a throwing construction frees the memory.
        a_routine* deallocation = failure_deallocation(record);
        // Without a deallocation routine a null routine pointer holds its place in the list, so
        // the flag after it stays in position.
        an_expr_node* free_routine = routine_address_as_routine_pointer(nullptr, pointer);
        if (deallocation != nullptr) {
            free_routine =
                make_implicit_cast_node(make_routine_address_node(deallocation, TRUE),
                                        make_pointer_type(make_generated_routine_type(
                                            get_void_type(), nullptr, pointer, nlk_c)));
            deallocation->flags2 |= rf2_used;
        }
        address->next = free_routine;
        // The flag is 1 when the deallocation routine has more than one parameter, otherwise 0, as
        // it also is when there is no routine.
        free_routine->next = make_integer_constant_node(
            deallocation != nullptr && routine_has_more_than_one_param(deallocation) ? 1 : 0,
            ik_int);
        call = zero ? call_memory_runtime_routine("__array_new_zero", pointer,
                                                  &array_new_zero_table, pointer, count)
                    : call_memory_runtime_routine("__array_new", pointer, &array_new_table, pointer,
                                                  count);
    }
    overwrite_node(node, cast_to(call, node->type));
}

// Replaces the node by one of four forms: a library call for class arrays that keep their count, a
// call of the allocating variant, the bare allocation call, or an allocation with a null test and
// the initialization in the non-null arm.
void lower_new(an_expr_node* node) {
    a_new_delete_supplement* record = node->variant.new_delete;
    a_type* class_type = class_of(record->type);
    a_routine* routine = record->routine;
    if (routine != nullptr && routine_has_more_than_one_param(routine) &&
        !(record->flags & ndf_placement))
        internal_error("lower_new: placement_new not set but more than one arg");
    // Arrays whose class needs no count in front of the elements go on below and are handled like
    // a single object of array type.
    if ((record->flags & ndf_array) && class_type != nullptr &&
        array_new_needs_cookie(class_type, TRUE)) {
        lower_array_new(node);
        return;
    }
    a_type* result_type = node->type;
    a_dynamic_init* init = record->dynamic_init;
    // No recorded allocation routine means that the allocating variant does the work. It also
    // needs a constructor to wrap, so any other initializer is an internal error.
    if (routine == nullptr) {
        if (init == nullptr || init->kind != dik_constructor)
            internal_error("lower_new: no allocation routine and no constructor");
        an_expr_node* arguments = init->operand_2.args;
        // A class passed by address goes to the allocating variant as the
        // address of the object the caller built, and on to the constructor.
        pass_arguments_by_address(init->operand.routine->type, &arguments);
        // Must follow the conversion above, because the variant's parameters are made from the
        // types of these arguments and the same list is then passed to it.
        a_routine* variant = allocating_variant(init->operand.routine, arguments);
        overwrite_node(node,
                       cast_to(make_routine_call(variant, arguments, FALSE, nullptr), result_type));
        return;
    }
    an_expr_node* size = record->args;
    an_expr_node* call = make_routine_call(routine, record->args, FALSE, nullptr);
    routine->flags2 |= rf2_used;
    // With nothing to initialize, the allocation's result is used directly; neither a temporary
    // nor a null test is needed.
    if (init == nullptr || init->kind == dik_none) {
        overwrite_node(node, cast_to(call, result_type));
        return;
    }
    a_variable* object = get_temp_of_type(result_type);
    an_expr_node* assignment = make_assignment_to_variable(object, cast_to(call, result_type));
    an_expr_node* result = make_variable_node(object);
    // The node becomes (object = allocation(...)) != 0 ? object : 0. This has to happen before the
    // insert location is taken, since the location is found from where the result node stands in
    // the tree.
    overwrite_node(node, conditional(not_null(assignment), result, null_pointer_node(result_type),
                                     result_type));
    an_insert_location location;
    set_before_expr_insert_location(result, &location);
    a_type* type = skip_typerefs(record->type);
    if ((record->flags & ndf_array) && init->kind == dik_zero) {
        // The whole block the array was given.
        make_memzero_call(make_variable_node(object), copy_expr_tree(size, 0), &location);
        return;
    }
    an_init_object_descr descr;
    make_variable_object_descr(object, &descr);
    // The temporary holds the object's address, so the initialization has to write through it and
    // not into the temporary itself.
    descr.through_pointer = TRUE;
    descr.type = (record->flags & ndf_array) ? type : record->type;
    // With exception handling a throwing initialization frees the memory.
    a_routine* deallocation = failure_deallocation(record);
    if (deallocation != nullptr && (record->flags & ndf_placement)) {
        // A placement new's routine takes the placement arguments too: the
        // initialization runs under an entry of its own, whose failure
        // path frees the memory and rethrows.
        an_expr_node* anchor = void_zero_node();
        // The protected expression is inserted around the anchor first. Moving the location to
        // just before the anchor then puts the initialization inside the protection; inserted at
        // the old location it would run outside of it.
        insert_expr(make_failure_protected_expr(
                        anchor, placement_deallocation_call(deallocation, make_variable_node(object),
                                                            record->args->next)),
                    &location);
        set_before_expr_insert_location(anchor, &location);
        lower_dynamic_init(init, &descr, &location, nullptr);
        return;
    }
    // Reached with a deallocation routine only when this is not a placement new. The
    // initialization is then bracketed by a region that frees the object's block.
    a_dynamic_init* failure = deallocation != nullptr ? record->dynamic_init_2 : nullptr;
    unsigned long enclosing = 0;
    // The value returned on opening the region is handed back when it is closed, so the two calls
    // must stay paired around the initialization.
    if (failure != nullptr)
        enclosing = begin_failure_deallocation_region(failure, init, object, type->size, &location);
    lower_dynamic_init(init, &descr, &location, nullptr);
    if (failure != nullptr)
        end_failure_deallocation_region(enclosing, &location);
}

// The counterpart of lower_array_new: passes the address, count, element size and destructor to
// the library, which runs the destructors and frees the block.
void lower_array_delete(an_expr_node* node) {
    a_new_delete_supplement* record = node->variant.new_delete;
    a_type* element = innermost_element(record->type);
    a_type* pointer = element_pointer_type(element);
    an_integer_kind kind = vyr_size_int_kind_of(element);
    // The destructor recorded with the expression is preferred; without such a record the one of
    // the element's class is used, which may be null.
    a_routine* destructor = record->dynamic_init != nullptr ? record->dynamic_init->destructor
                                                            : class_destructor(element);
    an_expr_node* array = cast_to(record->args, pointer);
    // The expression does not say how many elements there are, so -1 is passed in place of a
    // count.
    an_expr_node* count = make_integer_constant_node(-1, kind);
    array->next = count;
    an_expr_node* size = make_integer_constant_node(int64_t(element->size), kind);
    count->next = size;
    an_expr_node* dtor = routine_address_as_routine_pointer(
        destructor != nullptr ? default_version_of_routine(destructor, nullptr) : nullptr, pointer);
    size->next = dtor;
    an_expr_node* call = nullptr;
    if (record->routine != nullptr) {
        a_routine* deallocation = record->routine;
        // A deallocation routine with a second parameter wants the size as well; the last argument
        // tells the library so with 1, and with 0 otherwise.
        a_boolean sized = routine_has_more_than_one_param(deallocation);
        an_expr_node* free_routine =
            make_implicit_cast_node(make_routine_address_node(deallocation, TRUE),
                                    make_pointer_type(make_generated_routine_type(
                                        get_void_type(), nullptr, pointer, nlk_c)));
        deallocation->flags2 |= rf2_used;
        dtor->next = free_routine;
        free_routine->next = make_integer_constant_node(sized ? 1 : 0, ik_int);
        call = call_memory_runtime_routine("__array_delete", pointer, &array_delete_table,
                                           get_void_type(), array);
    } else {
        dtor->next = make_integer_constant_node(1, ik_int);
        dtor->next->next = make_integer_constant_node(0, ik_int);
        call = call_memory_runtime_routine("__vec_delete", pointer, &vec_delete_table,
                                           get_void_type(), array);
    }
    overwrite_node(node, call);
}

// Class arrays with a stored count go to the library. Otherwise an expression with a destructor
// becomes a destroying call, and one without a destructor a plain call of the deallocation
// routine.
void lower_delete(an_expr_node* node) {
    a_new_delete_supplement* record = node->variant.new_delete;
    a_type* class_type = class_of(record->type);
    if ((record->flags & ndf_array) && class_type != nullptr &&
        array_new_needs_cookie(class_type, TRUE)) {
        lower_array_delete(node);
        return;
    }
    a_routine* destructor =
        record->dynamic_init != nullptr ? record->dynamic_init->destructor : nullptr;
    an_expr_node* address = record->args;
    if (destructor != nullptr) {
        // The deleting variant is used only if no deallocation routine is recorded, the enclosing
        // routine passes the target check, and the destructor is not virtual: the variant is tied
        // to one destructor, while a virtual one is chosen from the object at run time.
        if (record->routine == nullptr && vyr_class_uses_default_new(enclosing_routine()) &&
            !(destructor->flags1 & rf1_virtual)) {
            a_routine* variant = deleting_variant(destructor);
            overwrite_node(node,
                           make_routine_call(variant, cast_to(address, this_type_of(destructor)),
                                             FALSE, nullptr));
            return;
        }
        // The deallocation routine may still be null here; then only the destructor is called, and
        // its flag argument, if it takes one, differs.
        overwrite_node(node, make_destructor_and_delete_call(record->routine, destructor, address));
        return;
    }
    // Without a destructor there is nothing else that could free the memory, so here a routine is
    // required.
    if (record->routine == nullptr)
        internal_error("lower_delete: no deallocation routine");
    overwrite_node(node, make_delete_call(record->routine, record->type, address));
}

} // namespace

// Makes a static routine without a body; the callers add the scope and the statements. The
// parameters come either from the argument list's types, as for constructors, or from the single
// parameter type, as for destructors.
a_routine* make_variant_routine(const char* prefix, a_routine* underlying, a_type* return_type,
                                an_expr_node* arguments, a_type* parameter_type) {
    // Built on the mangled name, so overloaded constructors of a class get different variants'
    // names, and the two prefixes keep the allocating and deleting kinds apart.
    std::string name = std::string(prefix) + mangled_routine_name(underlying);
    a_routine* variant = make_generated_routine(nullptr, name.c_str(), sc_static, return_type);
    // The name is final: the prefix and the underlying routine's external
    // name.
    char* text = static_cast<char*>(alloc_lowered_il_entry(name.size() + 1));
    std::memcpy(text, name.c_str(), name.size() + 1);
    variant->source_corresp.name = text;
    variant->source_corresp.flags4 |= scf4_mangled;
    // It stands where the routine it wraps is declared: its code sits there
    // among the functions, and a debugger shows that line for it.
    variant->source_corresp.position = underlying->source_corresp.position;
    a_type* type =
        make_generated_routine_type(return_type, arguments, parameter_type, nlk_internal);
    // The type built from the parameters replaces the one the routine was made with, and it must
    // point back to the routine through assoc_routine.
    variant->type = type;
    type->variant.routine.extra_info->assoc_routine = variant;
    add_to_file_scope_routines(variant);
    vyr_check_declaration_for_target(variant);
    return variant;
}

// Converts the address to the routine's first parameter type, and adds the type's size if the
// routine has a second parameter: deleting a 24-byte class with a sized routine passes 24.
an_expr_node* make_delete_call(a_routine* routine, a_type* type, an_expr_node* address) {
    a_param_type* first = skip_typerefs(routine->type)->variant.routine.extra_info->param_type_list;
    if (first == nullptr)
        internal_error("make_delete_call: deallocation routine without parameters");
    an_expr_node* argument = cast_to(address, first->type);
    if (first->next != nullptr) {
        a_type* skipped = skip_typerefs(type);
        uint64_t size = is_class_kind_type(skipped) || skipped->size != 0 ? skipped->size : 0;
        argument->next = size_constant_for(routine, 1, size);
    }
    routine->flags2 |= rf2_used;
    return make_routine_call(routine, argument, FALSE, nullptr);
}

// Gives address != 0 ? (destructor(address), deallocation(address)) : nothing. Without a
// deallocation routine the second call is left out, and if the destructor is not virtual either,
// the bare destructor call is returned without a null test.
an_expr_node* make_destructor_and_delete_call(a_routine* deallocation, a_routine* destructor,
                                              an_expr_node* address) {
    a_boolean is_virtual = (destructor->flags1 & rf1_virtual) != 0;
    a_boolean guarded = deallocation != nullptr || is_virtual;
    an_expr_node* tested = address;
    // The test for null takes the address expression itself, while the calls work on a temporary
    // copy of it, so the calls do not repeat the expression. The freed operand is one more copy,
    // since a node can be linked in one place only.
    an_expr_node* object = guarded ? temp_copy_of_expr(address) : address;
    an_expr_node* freed = deallocation != nullptr ? copy_expr_tree(object, 0) : nullptr;
    // The conversion comes before the flag is linked, because it may return a new node and the
    // flag has to follow that one.
    an_expr_node* self = cast_to(object, this_type_of(destructor));
    // The flag is 2 when the deallocation is called right after the destructor here, and 3 when no
    // deallocation routine was given.
    if (destructor_takes_flags(destructor))
        self->next = make_integer_constant_node(deallocation != nullptr ? 2 : 3, ik_int);
    an_expr_node* calls = make_routine_call(destructor, self, is_virtual, nullptr);
    // Made after the expression walk passed: the virtual call is lowered here.
    lower_virtual_call(calls);
    if (deallocation != nullptr) {
        a_type* class_type = skip_typerefs(type_pointed_to(this_type_of(destructor)));
        calls = make_comma_node(calls, make_delete_call(deallocation, class_type, freed));
        // The comma expression is typed void to agree with the void zero of the conditional's
        // other arm.
        calls->type = get_void_type();
    }
    if (!guarded)
        return calls;
    return conditional(not_null(tested), calls, void_zero_node(), get_void_type());
}

// One flag tells the two kinds of expression apart. Both functions overwrite the node in place, so
// the caller keeps using the same pointer.
void lower_new_or_delete(an_expr_node* node) {
    if (node->variant.new_delete->flags & ndf_new)
        lower_new(node);
    else
        lower_delete(node);
}

// Registers the address of each table variable, not its present value, since the tables are still
// null at this point.
void lower_init_new_one_time_init() {
    register_runtime_routine_table(&vec_new_table);
    register_runtime_routine_table(&vec_new_eh_zero_table);
    register_runtime_routine_table(&vec_new_eh_table);
    register_runtime_routine_table(&array_new_table);
    register_runtime_routine_table(&array_new_zero_table);
    register_runtime_routine_table(&array_delete_table);
    register_runtime_routine_table(&vec_delete_table);
    register_runtime_routine_table(&placement_array_new_table);
    register_runtime_routine_table(&placement_array_new_zero_table);
}

// The maps hold pointers to routines and variables of one unit. Without clearing them, a lookup in
// the next unit could return an entry that belongs to the previous one.
void lower_init_new_init_for_trans_unit() {
    allocating_variants.clear();
    deleting_variants.clear();
    prefix_size_variables.clear();
}
