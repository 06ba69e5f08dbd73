// C++ calls through overload sets and argument-dependent lookup: which
// symbols are usable candidates, the choice of the called function, and the
// argument processing of a call whose function needs no resolution.
#include "parser/qor/overload.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_undefined_identifier = 20;
constexpr int msg_no_matching_instance = 304;
constexpr int msg_ambiguous_instance = 308;

a_boolean is_member_symbol(a_symbol* symbol) {
    return (symbol->flags & sf_parent_is_class) != 0;
}

a_routine* routine_of(a_symbol* symbol) {
    if (symbol->kind == sk_routine || symbol->kind == sk_member_function)
        return symbol->variant.routine.ptr;
    return nullptr;
}

// A routine (not a template, not a set).
a_boolean is_plain_function(a_symbol* symbol) {
    a_symbol* target = fundamental_symbol(symbol);
    return target->kind == sk_routine || target->kind == sk_member_function;
}

// Class members and functions declared in a block are found without
// argument-dependent lookup.
a_boolean lookup_result_suppresses_adl(a_symbol* callee) {
    if (is_member_symbol(fundamental_symbol(callee)))
        return TRUE;
    if (gnu_cplusplus_mode)
        return callee->kind != sk_overloaded_function && symbol_hidden_in_outer_scope(callee);
    return symbol_hidden_in_outer_scope_or_set(callee);
}

[[noreturn]] void resolution_missing() {
    internal_error("select_overloaded_function: overload resolution is not available yet");
}

// The types whose classes and namespaces are associated with the arguments.
a_type_list_node* argument_types(an_operand_list_entry* arguments) {
    a_type_list_node* list = nullptr;
    a_type_list_node** tail = &list;
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        an_operand* operand = &a->operand;
        if (operand->kind == ok_error || operand->type == nullptr ||
            operand->kind == ok_overloaded_function)
            continue;
        auto* node = static_cast<a_type_list_node*>(alloc_in_region(0, sizeof(a_type_list_node)));
        node->next = nullptr;
        node->type = operand->type;
        *tail = node;
        tail = &node->next;
    }
    return list;
}

// The undefined name of a call no lookup resolves: declared in the
// declaration scope so that later uses are silent.
void report_undefined_callee(an_overload_request* request) {
    a_symbol* undefined = request->callee;
    enter_symbol_in_decl_scope(undefined);
    error_at_str(msg_undefined_identifier, &request->position,
                 undefined->header != nullptr ? undefined->header->text : "");
}

} // namespace

a_boolean candidate_is_usable(a_symbol* symbol, a_boolean explicit_template_args,
                              a_boolean exclude_explicit,
                              a_boolean skip_instantiation_point_check,
                              a_boolean exclude_internal_linkage,
                              a_boolean* explicit_excluded) {
    (void)exclude_explicit;
    if (explicit_excluded != nullptr)
        *explicit_excluded = FALSE;
    if (symbol == nullptr)
        return FALSE;
    // Declared after the point of instantiation.
    if (!skip_instantiation_point_check && !is_member_symbol(symbol)) {
        int32_t limit = curr_instantiation_scope_value();
        if (limit != 0 && !symbol_hidden_in_outer_scope(symbol) &&
            symbol->sequence_number > limit)
            return FALSE;
    }
    a_symbol* target = fundamental_symbol(symbol);
    if (explicit_template_args && target->kind != sk_function_template)
        return FALSE;
    a_routine* routine = routine_of(target);
    if (exclude_internal_linkage && routine != nullptr &&
        entity_linkage(&routine->source_corresp) == nlk_internal)
        return FALSE;
    return TRUE;
}

a_symbol* select_overloaded_function(an_overload_request* request) {
    request->no_resolution_needed = FALSE;
    request->dependent = FALSE;
    a_symbol* callee = request->callee;
    a_boolean only_by_adl = callee != nullptr && callee->kind == sk_undefined;
    a_boolean adl = request->argument_dependent_lookup;
    if (adl && !only_by_adl && callee != nullptr && lookup_result_suppresses_adl(callee))
        adl = FALSE;
    if (in_template_definition_context())
        internal_error("select_overloaded_function: templates are not available yet");
    if (adl) {
        identifier_locator locator = null_locator;
        locator.header = callee->header;
        locator.position = request->position;
        a_type_list_node* types = argument_types(request->arguments);
        a_lookup_candidate* found =
            lookup_operator_in_associated_scopes(only_by_adl ? nullptr : callee, &locator, types);
        if (found == nullptr) {
            if (only_by_adl) {
                report_undefined_callee(request);
                return nullptr;
            }
            resolution_missing();
        }
        a_boolean single = TRUE;
        for (a_lookup_candidate* c = found->next; c != nullptr; c = c->next)
            single = single && symbols_denote_same_entity(c->symbol, found->symbol);
        if (single && is_plain_function(found->symbol) &&
            candidate_is_usable(found->symbol, request->has_explicit_template_args, FALSE,
                                (found->flags & 1) != 0 || found->symbol != callee, FALSE,
                                nullptr)) {
            if (request->want_no_resolution)
                request->no_resolution_needed = TRUE;
            else
                resolution_missing();
            return found->symbol;
        }
        resolution_missing();
    }
    if (only_by_adl) {
        report_undefined_callee(request);
        return nullptr;
    }
    if (!request->has_explicit_template_args && is_plain_function(callee) &&
        candidate_is_usable(callee, FALSE, FALSE, FALSE, FALSE, nullptr)) {
        if (request->want_no_resolution)
            request->no_resolution_needed = TRUE;
        else
            resolution_missing();
        return callee;
    }
    (void)msg_no_matching_instance;
    (void)msg_ambiguous_instance;
    resolution_missing();
}

a_type* process_overloaded_call(an_operand* callee, an_operand* object,
                                an_operand_list_entry* arguments, a_source_position* position,
                                a_source_position* end_position, an_expr_node** argument_nodes) {
    *argument_nodes = nullptr;
    an_overload_request request;
    request.callee = callee->variant.symbol;
    request.has_explicit_template_args = callee->has_template_args;
    request.has_object = object != nullptr && callee->is_bound_member_function;
    request.object = request.has_object ? object : nullptr;
    request.arguments = arguments;
    request.argument_dependent_lookup = callee->adl_call_candidate && !callee->is_qualified_name;
    request.no_match_diagnostic = msg_no_matching_instance;
    request.ambiguity_diagnostic = msg_ambiguous_instance;
    request.position = callee->name_position;
    request.want_no_resolution = !request.has_object;
    a_symbol* chosen = select_overloaded_function(&request);
    if (chosen == nullptr)
        return nullptr;
    if (!request.no_resolution_needed)
        resolution_missing();
    // The plain path: the function's designator and the arguments converted
    // to its parameters.
    a_source_position start = callee->position;
    a_source_position name_end = callee->end_position;
    a_boolean qualified = callee->is_qualified_name;
    cancel_operand_references(callee);
    make_function_designator_operand(chosen, qualified, callee->name_position,
                                     ref_entry(chosen, callee->name_position), callee);
    callee->position = start;
    callee->end_position = name_end;
    apply_standard_operand_conversions(callee, 0);
    a_type* type = f_skip_typerefs(callee->type);
    if (type->kind != tk_pointer || !is_routine_type(type_pointed_to(type)))
        internal_error("process_overloaded_call: bad function operand");
    a_type* routine_type = type_pointed_to(type);
    a_call_argument_state state;
    start_call_argument_processing(routine_type, operand_designated_routine(callee), &state);
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next)
        process_call_argument(&a->operand, &state);
    state.end_position = *end_position;
    finish_call_argument_processing(&state);
    (void)position;
    *argument_nodes = state.arg_nodes;
    return routine_type;
}
