// Subscripts, calls and the support routines the operator scanners share:
// the effect test, the overload check, operand positions and operand lists.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cstring>
#include <vector>

namespace {

// These message numbers go straight to the diagnostic calls below. None of them is 0, which
// scan_subscript_operator relies on: it keeps the chosen number in a variable where 0 means that
// nothing is refused.
constexpr int msg_expected_rbracket = 17;
constexpr int msg_expected_rparen = 18;
constexpr int msg_not_in_pp_expression = 58;
constexpr int msg_not_in_integral_constant = 60;
constexpr int msg_pointer_to_object = 142;
constexpr int msg_no_effect = 174;
constexpr int msg_no_matching_constructor = 289;
constexpr int msg_ambiguous_constructor = 309;
constexpr int msg_not_in_template_argument = 529;
constexpr int msg_void_pointer_arithmetic = 1143;

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The kind tests in this code look at the type behind typedefs and other type references, so a
// type goes through here, or through f_skip_typerefs directly, before its kind is read.
a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

// An expression has an effect: not an operation and the walk finds one, a
// cast to void, or a comma whose operands have one.
a_boolean expression_has_effect(an_expr_node* node) {
    if (node == nullptr)
        return FALSE;
    // A leaf such as a plain variable or constant carries no operation data, so it must go to the
    // walk before the operation variant is read below.
    if (node->kind != enk_operation) {
        a_boolean flag = FALSE;
        return expr_has_side_effects(node, &flag);
    }
    // Only two operators are decided here. A cast to void counts as an effect even when its
    // operand has none, while a cast to another type falls through to the walk and is judged by
    // its operand.
    an_expr_operator_kind op = node->variant.operation.op;
    if (op == eok_cast && is_void_type(node->type))
        return TRUE;
    if (op == eok_comma) {
        // A comma chain a, b, c ... is tested once per comma as it grows:
        // each node keeps its answer, so that the test of the next one
        // stops at its left operand.
        uint8_t& flags = node->variant.operation.operation_flags;
        if (flags & eof_comma_effect_known)
            return (flags & eof_comma_has_effect) != 0;
        // One operand with an effect is enough, and the right one is not examined when the left
        // one already has it: for "i = 1, j" the answer is TRUE from the assignment alone.
        an_expr_node* left = node->variant.operation.operands;
        a_boolean effect =
            expression_has_effect(left) || (left != nullptr && expression_has_effect(left->next));
        // Both bits are written together: the first says the answer is valid, the second holds it.
        // For a, b, c the tree is ((a, b), c), so the outer test reads the bits of (a, b) instead
        // of walking a and b again. The stored answer is not recomputed if the operands are
        // changed afterwards.
        flags |= uint8_t(eof_comma_effect_known | (effect ? eof_comma_has_effect : 0));
        return effect;
    }
    // Assignments, increments and calls are found by the walk; a comparison
    // or logical operator alone has no effect (a == b; for a = b;).
    a_boolean flag = FALSE;
    return expr_has_side_effects(node, &flag);
}

} // namespace

// A direct call uses its routine without taking the routine's address: the
// references the function-to-pointer conversion gave the callee's name become
// plain reads. References to anything else in the callee keep their kind.
void read_called_routine(an_operand* callee, a_routine* routine) {
    for (a_ref_entry* entry = callee->references; entry != nullptr;
         entry = entry->next_in_operand) {
        if (!(entry->ref_kind & rfk_address_taken))
            continue;
        // The reference may name an alias of the routine, so the comparison is made on the symbol
        // behind it. In "f(&g)" only entries for f match; an address taken of another routine
        // remains an address taken.
        a_symbol* symbol = fundamental_symbol(entry->ref_symbol);
        if ((symbol->kind != sk_routine && symbol->kind != sk_member_function) ||
            symbol->variant.routine.ptr != routine)
            continue;
        // The kind-changing bits are replaced by a plain read and the other bits survive. Clearing
        // recorded marks the entry as not yet recorded under its new kind.
        entry->ref_kind = rfk_read | (entry->ref_kind & ~rfk_kind_changing);
        entry->recorded = FALSE;
    }
}

// Links the entries of more behind the last entry of the list. Walking by the address of the link
// makes the empty list no special case: the head pointer itself is then the link that is written.
// A null more leaves the list as it was. The entries must not be in the list already, since that
// would close it into a ring.
void append_operand_list(an_operand_list_entry** list, an_operand_list_entry* more) {
    an_operand_list_entry** tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = more;
}

// Warns about an expression statement whose value is dropped and that does nothing else. The
// operand is converted in place first, so the caller gets it back changed. Operands that are
// neither errors nor expressions, such as the constant in "5;" or a plain variable in "x;", reach
// the warning without a further test.
void warn_if_no_effect(an_operand* operand) {
    apply_standard_operand_conversions(operand, in_cplusplus() ? 7 : 0);
    if (is_error_operand(operand))
        return;
    // A constant that stands for a template parameter has no settled value in the definition, so
    // it draws no warning.
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_template_param)
        return;
    if (operand->kind == ok_expression) {
        an_expr_node* node = operand->variant.expr;
        if (node->kind == enk_operation && node->variant.operation.op == eok_cast &&
            is_void_type(node->type)) {
            // A cast to void says the value is discarded on purpose.
            return;
        }
        if (expression_has_effect(node))
            return;
    }
    warning_at(msg_no_effect, &operand->position);
}

// Tells whether an operator scanner has to try overloaded operators before the built-in meaning.
// TRUE is no promise that an overload exists, just that the built-in rules cannot be applied yet.
// An operand in error or without a type also answers TRUE, which keeps the later type tests from
// reading a null type.
a_boolean operand_needs_overload_check(an_operand* operand) {
    if (operand->kind == ok_error || operand->type == nullptr)
        return TRUE;
    a_type* type = skip(operand->type);
    if (type->kind == tk_error || is_class_kind_type(type))
        return TRUE;
    // Enumerations can have operators of their own in C++, though not in C. A class type has
    // already been answered above whatever the language.
    if (in_cplusplus() && is_enum_type(type))
        return TRUE;
    return in_template_definition_context() && type_tree_is_dependent(operand->type);
}

// Gives the operand its source range and publishes the same range in the globals
// expr_start_position and expr_end_position. The fields are set first because the last call takes
// the node positions from the operand. Scanners call this last, once the result operand is
// complete, since building an operand may replace its positions.
void set_operand_positions(an_operand* operand, a_source_position start, a_source_position end,
                           a_source_position* operator_position) {
    operand->position = start;
    operand->end_position = end;
    expr_start_position = start;
    expr_end_position = end;
    set_node_positions_from_operand(operand, operator_position);
}

// Expects the closing parenthesis while the comma is taken out of the current stop tokens, so a
// comma is not a stopping point if the parenthesis is missing. The earlier entry is put back
// rather than a fixed value, which keeps what an enclosing argument scan had set.
a_boolean expect_rparen_ignoring_stop() {
    uint8_t saved = stop_token_stack->stop_token_array[tok_comma];
    stop_token_stack->stop_token_array[tok_comma] = 0;
    a_boolean found = expect_token(tok_rparen, msg_expected_rparen);
    stop_token_stack->stop_token_array[tok_comma] = saved;
    return found;
}

// ===========================================================================
// Subscripts
// ===========================================================================

void scan_subscript_operator(an_operand* array, an_operand* result) {
    // Position and sequence number of the opening bracket are taken before any token is read. They
    // are used later for the diagnostics and the overload check, when the current token has long
    // moved on.
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    int refusal = 0;
    switch (expr_stack_top->kind) {
    case esk_pp_expression:
        refusal = msg_not_in_pp_expression;
        break;
    case esk_integral_constant:
        refusal = msg_not_in_integral_constant;
        break;
    case esk_template_argument:
        refusal = msg_not_in_template_argument;
        break;
    default:
        break;
    }
    // The refusal is reported at once, but the index is still scanned below. Returning here would
    // leave the parser in the middle of the brackets and cause further errors.
    if (refusal != 0)
        error_at(refusal, &position);
    get_token();
    // The stop token and the depth are raised before the index scan and lowered after it in
    // reverse order. They must stay paired, because both belong to state shared with the enclosing
    // expression.
    add_stop_token(tok_rbracket);
    ++expr_stack_top->paren_depth;
    an_operand index;
    scan_expr_full(&index, nullptr, 0, 0);
    --expr_stack_top->paren_depth;
    remove_stop_token(tok_rbracket);
    expect_token(tok_rbracket, msg_expected_rbracket);
    // The range is fixed here, from the start of the array operand to the end of the bracket just
    // consumed. The operands may be rewritten by the conversions below, and the fail helper also
    // needs both values.
    a_source_position start = array->position;
    a_source_position end = prev_token_end_pos;
    auto fail = [&]() {
        cancel_operand_references(array);
        cancel_operand_references(&index);
        make_error_operand(result);
        set_operand_positions(result, start, end, &position);
    };
    if (refusal != 0) {
        fail();
        return;
    }
    // This must come before the standard conversions, which prepare the operands for the built-in
    // meaning, while an overloaded operator has to see them as written. When the check returns
    // TRUE the result is already filled in and only its positions are missing.
    if (in_cplusplus() &&
        (operand_needs_overload_check(array) || operand_needs_overload_check(&index)) &&
        check_for_operator_overloading(42, array, &index, &position, tsn, result)) {
        set_operand_positions(result, start, end, &position);
        return;
    }
    apply_standard_operand_conversions(array, 0);
    apply_standard_operand_conversions(&index, 0);
    an_operand* pointer = array;
    an_operand* integer = &index;
    // The operands of a built-in subscript may come in either order. For "2[p]" array holds 2 and
    // index holds p, so the roles are swapped and the result is that of "p[2]". For "2[3]" they
    // are swapped too, and the pointer check then rejects the 3.
    if (!is_error_operand(array) && is_integral_type(array->type)) {
        pointer = &index;
        integer = array;
    }
    if (is_error_operand(pointer) || is_error_operand(integer)) {
        fail();
        return;
    }
    if (!check_pointer_operand(pointer, msg_pointer_to_object) ||
        !check_integral_operand(integer)) {
        fail();
        return;
    }
    a_type* element = type_pointed_to(skip(pointer->type));
    // In the GNU modes a pointer to void may be subscripted with a warning. Otherwise the element
    // must be a complete object type, because the offset is counted in elements and needs their
    // size; this also rejects pointers to functions.
    if ((gnu_c_mode || gnu_cplusplus_mode) && is_void_type(element)) {
        warning_at(msg_void_pointer_arithmetic, &position);
    } else if (!is_object_type(element) || is_incomplete_type(element)) {
        error_and_set_operand_to_error(msg_pointer_to_object, pointer);
        fail();
        return;
    }
    // The index takes part in the arithmetic in its promoted type, so a char index becomes an int
    // first. The cast is skipped when promotion changes nothing.
    a_type* promoted = operand_promoted_type(integer);
    if (!identical_types(promoted, integer->type))
        cast_operand(promoted, integer, TRUE, TRUE, FALSE, FALSE);
    // The references are detached from the pointer before the operation and handed to the
    // resulting lvalue, so that later uses of the element, such as an assignment, can still act on
    // the references to the array's name. The unaligned mark is carried over in the same way, as
    // the result is a new operand.
    a_ref_entry* references = pointer->references;
    uint8_t unaligned = pointer->is_unaligned_member;
    pointer->references = nullptr;
    binary_operation_on_operands(eok_address_select, pointer, integer, pointer->type, result,
                                 &position);
    if (!is_error_operand(result)) {
        // The operation yields an address of the pointer's type. Relabelling it with the element
        // type and as an lvalue makes it the element itself: with "int *p", p[2] is first an int
        // pointer to the third element and then an int lvalue, without a separate indirection
        // operand.
        result->type = element;
        result->value_kind = vk_lvalue;
        result->references = references;
        result->is_unaligned_member = unaligned;
    }
    set_operand_positions(result, start, end, &position);
}

// ===========================================================================
// Calls
// ===========================================================================

namespace {

constexpr int msg_function_type_expected = 109;
constexpr int msg_call_in_constant_expression = 59;
constexpr int msg_too_many_arguments = 140;
constexpr int msg_undefined_identifier = 20;
constexpr int msg_implicit_declaration = 223;
constexpr int msg_no_prototype = 1343 + 45;          // Pa045
constexpr int msg_type_has_no_prototype = 1343 + 46; // Pa046
constexpr int msg_not_callable = 1343 + 37;          // Pa037
constexpr int msg_misra_undeclared = 1433 + 16;      // Pm016
constexpr int msg_misra_variadic = 1433 + 64;        // Pm064
constexpr int msg_misra_no_prototype = 1433 + 66;    // Pm066

// The built-ins whose calls are let through in a constant expression. Names are compared in full
// here, whereas fold_gnu_builtin_call compares some of them by prefix. A name in this list is only
// admitted: if folding then fails, the call is still reported.
const char* const foldable_builtins[] = {
    "__builtin_classify_type", "__builtin_constant_p", "__builtin_huge_val", "__builtin_huge_valf",
    "__builtin_huge_vall",     "__builtin_nan",        "__builtin_nanf",     "__builtin_nanl",
};

// A null routine gives a null name, as happens for a call through a pointer. Callers must test the
// result before comparing it.
const char* routine_name(a_routine* routine) {
    return routine != nullptr ? routine->source_corresp.name : nullptr;
}

a_boolean is_foldable_builtin(a_routine* routine) {
    const char* name = routine_name(routine);
    if (name == nullptr)
        return FALSE;
    for (const char* builtin : foldable_builtins) {
        if (std::strcmp(name, builtin) == 0)
            return TRUE;
    }
    return FALSE;
}

// Routine types reported for having no prototype (each once per unit).
std::vector<a_type*> types_reported_without_prototype;

// The routine symbol an implicit declaration made for an undeclared name.
a_symbol* implicitly_declared_routine(a_symbol* undefined) {
    symbol_header* header = undefined->header;
    // An undeclared name may lack a header, in which case the loop does not run. Other active
    // symbols under the same name are passed over until one stands for a routine.
    for (a_symbol* symbol = header != nullptr ? header->active : nullptr; symbol != nullptr;
         symbol = symbol->next) {
        a_symbol* target = fundamental_symbol(symbol);
        if (target->kind == sk_routine)
            return target;
    }
    return nullptr;
}

// An undeclared name before "(" in C: the routine is declared implicitly.
void declare_called_routine(an_operand* callee) {
    // Symbol and name position are copied first, because the callee operand is rebuilt further
    // down and its old contents are then gone.
    a_symbol* undefined = callee->variant.symbol;
    a_source_position position = callee->name_position;
    declare_implicit_routine(undefined);
    const char* name = undefined->header != nullptr ? undefined->header->text : "";
    // The rule's diagnostic replaces the general one, so the name is not reported twice for the
    // same cause. Without the rule the severity depends on prototypes_required: an error if set,
    // otherwise a remark.
    if (misra_rule_enabled(20))
        diag_at(es_discretionary_error, msg_misra_undeclared, &position);
    else
        diag_at_str(prototypes_required ? es_error : es_remark, msg_implicit_declaration, &position,
                    name);
    if (misra_rule_enabled(71))
        diag_at(es_discretionary_error, msg_misra_no_prototype, &position);
    a_symbol* routine = implicitly_declared_routine(undefined);
    // The old references belong to the undeclared name. They are held here and cancelled only
    // after the callee has become a designator of the new routine with a reference of its own.
    a_ref_entry* references = callee->references;
    if (routine == nullptr) {
        set_operand_to_error(callee);
        return;
    }
    a_source_position start = callee->position;
    // The call refers to the routine it declared, as a call of a declared one
    // would: without the reference it is "declared but never referenced".
    make_function_designator_operand(routine, FALSE, position, ref_entry(routine, position),
                                     callee);
    callee->position = start;
    cancel_references(references);
}

// The C checks of the routine type of a call.
void check_c_routine_type(an_operand* callee, a_type* routine_type) {
    // The set of reported types is keyed by this pointer, so calls through different typedefs of
    // one routine type share one entry.
    a_type* type = f_skip_typerefs(routine_type);
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    a_boolean prototyped = (extra->flags3 & rtf3_prototyped) != 0;
    // Null when the call goes through a pointer that names no routine. The diagnostic then speaks
    // of the type instead of a symbol, and the per-routine rule check below is skipped.
    a_routine* routine = operand_designated_routine(callee);
    // With prototypes required, "f(1); f(2);" on a routine declared "int f();" gives one error, at
    // the first call, since the type is remembered. The rule checks after this block keep no such
    // record and speak at each call.
    if (!prototyped && prototypes_required) {
        a_boolean reported = FALSE;
        for (a_type* t : types_reported_without_prototype)
            reported |= t == type;
        if (!reported) {
            types_reported_without_prototype.push_back(type);
            if (routine != nullptr && routine->source_corresp.symbol != nullptr)
                error_at_sym(msg_no_prototype, &callee->position, routine->source_corresp.symbol);
            else
                error_at(msg_type_has_no_prototype, &callee->position);
        }
    }
    if (!prototyped && routine != nullptr && misra_rule_enabled(71))
        diag_at(es_discretionary_error, msg_misra_no_prototype, &callee->position);
    if ((extra->flags3 & rtf3_has_ellipsis) && misra_rule_enabled(69))
        diag_at(es_discretionary_error, msg_misra_variadic, &callee->position);
}

a_boolean in_cpp() {
    return language_dialect == ld_cplusplus;
}

// The routine whose body is being scanned, or null.
a_routine* innermost_function_routine() {
    return innermost_function_scope != nullptr ? innermost_function_scope->assoc.assoc_routine
                                               : nullptr;
}

} // namespace

// Must run at the start of each translation unit. The vector holds bare type pointers, and one
// left from an earlier unit could equal the address of a new type and suppress its error.
void expr_call_init_for_trans_unit() {
    types_reported_without_prototype.clear();
}

// Scans the arguments up to and including the closing parenthesis, in one of two modes. With
// make_list the operands are collected unconverted in list, for callers that have yet to choose a
// function; list must be non-null and point to a null head, which stays null for "()". Without it
// each argument is processed against routine_type as soon as it is scanned, list may be null, and
// the returned nodes are the arguments of the call.
an_expr_node* scan_call_arguments(a_type* routine_type, a_routine* routine,
                                  an_operand_list_entry** list, a_boolean paren_consumed,
                                  int* count, a_boolean make_list, a_boolean,
                                  a_source_position* end_position) {
    // If paren_consumed is FALSE the current token is still the opening parenthesis and is stepped
    // over here. Otherwise the current token is already the first one of the arguments.
    if (!paren_consumed)
        get_token();
    add_stop_token(tok_rparen);
    ++expr_stack_top->paren_depth;
    a_call_argument_state state;
    // In list mode no routine type is given, since the parameters are not known yet. The state is
    // then used for little more than its end position, and it is not finished below.
    start_call_argument_processing(make_list ? nullptr : routine_type, routine, &state);
    an_operand_list_entry** tail = list;
    int n = 0;
    if (curr_token != tok_rparen) {
        // The comma is a stop token only while arguments are read. The precedence and the flag
        // passed to the scan make each argument end at a top-level comma, so "f(a, b)" has two
        // arguments and "f((a, b))" has one.
        add_stop_token(tok_comma);
        for (;;) {
            an_operand argument;
            scan_expr_full(&argument, nullptr, prec_comma, sef_comma_ends);
            ++n;
            if (make_list) {
                an_operand_list_entry* entry = alloc_operand_list_entry();
                entry->operand = argument;
                *tail = entry;
                tail = &entry->next;
            } else {
                process_call_argument(&argument, &state);
            }
            if (curr_token != tok_comma)
                break;
            get_token();
        }
        remove_stop_token(tok_comma);
    }
    remove_stop_token(tok_rparen);
    --expr_stack_top->paren_depth;
    // Here the current token should be the closing parenthesis, so its position is recorded before
    // it is consumed. The end given to the caller is taken after it is consumed and therefore
    // covers it.
    state.end_position = curr_token_pos;
    if (!make_list)
        finish_call_argument_processing(&state);
    expect_token(tok_rparen, 18);
    if (end_position != nullptr)
        *end_position = prev_token_end_pos;
    if (count != nullptr)
        *count = n;
    return state.arg_nodes;
}

a_routine* scan_ctor_arguments(a_type* class_type, a_source_position* position,
                               a_dynamic_init** init, int* argument_count,
                               a_source_position* end_position) {
    *init = nullptr;
    // The opening parenthesis must already have been consumed. The init pointer starts as null and
    // is set only when a constructor call was built, so it and the returned routine are either
    // both set or both null. The argument count and the end position are delivered even when no
    // constructor is found.
    a_type* skipped = skip(class_type);
    an_operand_list_entry* arguments = nullptr;
    int count = 0;
    a_source_position end = curr_token_pos;
    scan_call_arguments(nullptr, nullptr, &arguments, TRUE, &count, TRUE, FALSE, &end);
    if (argument_count != nullptr)
        *argument_count = count;
    if (end_position != nullptr)
        *end_position = end;
    // The class must have a constructor symbol, declared or generated; a caller that passes a
    // class without one runs into the assertion.
    a_class_symbol_supplement* info = class_symbol_supplement(skipped);
    if (info == nullptr || info->constructor == nullptr)
        assertion_failed(__FILE__, __LINE__, "scan_ctor_arguments:", "class without constructors");
    // An argument in error gives no usable type to choose by, so selection is skipped instead of
    // adding a misleading message about constructors that do not match.
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next)
        if (a->operand.kind == ok_error)
            return nullptr;
    a_symbol* constructors = fundamental_symbol(info->constructor);
    a_symbol* chosen = nullptr;
    // Only a real overload set goes through selection, with messages that speak of constructors.
    // The matches it returns are released here, as only the chosen symbol is used further.
    if (constructors->kind == sk_overloaded_function) {
        an_overload_request request;
        request.callee = info->constructor;
        request.arguments = arguments;
        request.constructed_class = skipped;
        request.no_match_diagnostic = msg_no_matching_constructor;
        request.ambiguity_diagnostic = msg_ambiguous_constructor;
        request.position = *position;
        chosen = select_overloaded_function(&request);
        free_arg_matches(request.chosen_matches);
    } else if (constructors->kind == sk_member_function) {
        // A single constructor: the arguments are converted to it directly.
        chosen = constructors;
    } else {
        assertion_failed(__FILE__, __LINE__, "scan_ctor_arguments:", "sym not function");
    }
    if (chosen == nullptr)
        return nullptr;
    a_routine* constructor = fundamental_symbol(chosen)->variant.routine.ptr;
    // The reference is recorded only now that one constructor is settled, so the ones not chosen
    // are not marked as used.
    record_checked_symbol_reference(chosen, *position, skipped, FALSE, TRUE, TRUE);
    *init = make_constructor_call_init(constructor, skipped, arguments, position, &end);
    return *init != nullptr ? constructor : nullptr;
}

// Replaces a call of a known built-in by its constant value, in place, and returns TRUE. On FALSE
// the operand is untouched and remains an ordinary call. The call node's first operand must be the
// address of a routine flagged as built-in; the operands behind it are the arguments, so a user
// function that merely shares a name is not folded.
a_boolean fold_gnu_builtin_call(an_operand* call) {
    if (call->kind != ok_expression)
        return FALSE;
    an_expr_node* node = call->variant.expr;
    if (node->kind != enk_operation || node->variant.operation.op != 129)
        return FALSE;
    an_expr_node* callee = node->variant.operation.operands;
    if (callee == nullptr || callee->kind != enk_routine_address)
        return FALSE;
    const char* name = routine_name(callee->variant.routine);
    if (name == nullptr || !(callee->variant.routine->flags1 & rf1_builtin))
        return FALSE;
    an_expr_node* argument = callee->next;
    int arguments = 0;
    for (an_expr_node* a = argument; a != nullptr; a = a->next)
        ++arguments;
    a_type* result_type = node->type;
    a_constant value;
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    // The value is split into low and high 32-bit halves, made as an int constant and then
    // converted to the type of the call. For -1 both halves are 0xFFFFFFFF, so the sign survives.
    auto integer_result = [&](int64_t v) {
        set_integer_constant(&value, uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32), ik_int);
        a_boolean not_folded = FALSE;
        type_change_constant(&value, result_type, FALSE, FALSE, FALSE, FALSE, FALSE, &not_folded,
                             nullptr);
    };
    // The numbers are those of GCC's type classes. They depend on the argument's type alone: an
    // int gives 1, a double gives 8 and a pointer gives 5.
    if (std::strcmp(name, "__builtin_classify_type") == 0) {
        if (arguments != 1 || !is_integral_type(result_type))
            return FALSE;
        a_type* type = f_skip_typerefs(argument->type);
        int type_class = -1;
        switch (type->kind) {
        case tk_error:
            type_class = -1;
            break;
        case tk_void:
            type_class = 0;
            break;
        case tk_integer:
            // The order matters: bool and character types are integer kinds as well, so the
            // narrower tests come before the general answer 1.
            type_class = is_bool_type(type) ? 4 : is_character_type(type) ? 2 : 1;
            break;
        case tk_pointer:
            type_class = type->variant.pointer.is_reference ? 6 : 5;
            break;
        case tk_float:
            type_class = 8;
            break;
        case tk_complex:
        case tk_imaginary:
            type_class = 9;
            break;
        case tk_routine:
            type_class = 10;
            break;
        case tk_class:
        case tk_struct:
            type_class = 12;
            break;
        case tk_union:
            type_class = 13;
            break;
        case tk_array:
            type_class = is_character_array_type(type) ? 15 : 14;
            break;
        case tk_ptr_to_member:
            type_class = 5; // classified with the pointers
            break;
        default:
            type_class = -1; // template parameters: no class yet
            break;
        }
        integer_result(type_class);
    } else if (std::strcmp(name, "__builtin_constant_p") == 0) {
        if (arguments != 1)
            return FALSE;
        // The answer depends on the form the argument has after scanning: for the literal 3 it is
        // 1, for a variable x it is 0.
        integer_result(argument->kind == enk_constant ? 1 : 0);
    } else if (std::strncmp(name, "__builtin_huge_val", 18) == 0 ||
               std::strncmp(name, "__builtin_inf", 13) == 0 ||
               std::strncmp(name, "__builtin_nan", 13) == 0) {
        // __builtin_inf is __builtin_huge_val under another name.
        a_boolean nan = name[10] == 'n';
        if (!is_floating_type(result_type))
            return FALSE;
        if (nan) {
            // The argument must be the address of a string constant of length 1. With any other
            // argument the call is left as it is, to be made at run time or refused in a constant
            // expression.
            if (arguments != 1 || argument->kind != enk_constant)
                return FALSE;
            a_constant* text = argument->variant.constant;
            if (text->kind != ck_address || text->variant.address.kind != abk_constant ||
                text->variant.address.constant == nullptr ||
                text->variant.address.constant->kind != ck_string ||
                text->variant.address.constant->variant.string.length != 1)
                return FALSE;
        } else if (arguments != 0) {
            return FALSE;
        }
        // The call's result type selects the format, not the suffix of the name, so the float and
        // long double forms need no cases of their own.
        a_float_kind kind = f_skip_typerefs(result_type)->variant.floating.float_kind;
        clear_constant(&value, ck_float);
        value.type = result_type;
        if (nan)
            vyr_fp_nan(kind, &value.variant.float_value);
        else
            vyr_fp_infinity(kind, &value.variant.float_value);
    } else {
        return FALSE;
    }
    // Turning the operand into a constant rebuilds it, so the source range of the call is saved
    // and put back.
    a_source_position start = call->position;
    a_source_position end = call->end_position;
    make_constant_operand(&value, call);
    call->position = start;
    call->end_position = end;
    return TRUE;
}

namespace {
void scan_overloaded_function_call(an_operand* callee, an_operand* object, an_operand* result,
                                   a_source_position position, a_source_position start);
} // namespace

// Scans a call from its opening parenthesis and leaves the call, or an error operand, in result.
// The cases are tried in order: pseudo-destructor, refused callee, dependent callee, class object,
// overload set, and last a plain function or pointer. The error paths still scan the arguments, so
// that parsing resumes behind the closing parenthesis.
void scan_function_call(an_operand* callee, an_operand* object, an_operand* result) {
    a_source_position position = curr_token_pos;
    // For a bound member the range starts at the object, so "obj.f(1)" is covered from obj and not
    // from f.
    a_source_position start =
        callee->is_bound_member_function && object != nullptr ? object->position : callee->position;
    // This relies on the order of the enumeration: the kinds up to and including esk_constant are
    // constant contexts. A new kind has to be placed on the proper side of it.
    a_boolean constant_context = expr_stack_top->kind <= esk_constant;
    a_boolean gnu = gnu_c_mode || gnu_cplusplus_mode;
    a_boolean refused = FALSE;
    if (constant_context && !(gnu && is_foldable_builtin(operand_designated_routine(callee)))) {
        error_at(msg_call_in_constant_expression, &position);
        refused = TRUE;
    }
    // The end is a parameter because each path learns it only after scanning its own arguments.
    auto fail = [&](a_source_position end) {
        cancel_operand_references(callee);
        make_error_operand(result);
        set_operand_positions(result, start, end, &position);
    };
    if (callee->is_pseudo_destructor && !refused) {
        // A pseudo-destructor call: no arguments, the object's evaluation
        // is the value.
        a_source_position end;
        an_operand_list_entry* arguments = nullptr;
        scan_call_arguments(nullptr, nullptr, &arguments, FALSE, nullptr, TRUE, FALSE, &end);
        if (arguments != nullptr) {
            error_at(msg_too_many_arguments, &arguments->operand.position);
            cancel_operand_list_references(arguments);
            free_operand_list(arguments);
            fail(end);
            return;
        }
        *result = *callee;
        result->is_pseudo_destructor = 0;
        set_operand_positions(result, start, end, &position);
        return;
    }
    // The arguments are scanned as a list so that they are not matched against a routine type,
    // then their references are cancelled, because no call will use them.
    if (refused || callee->kind == ok_error) {
        a_source_position end;
        an_operand_list_entry* ignored = nullptr;
        scan_call_arguments(nullptr, nullptr, &ignored, FALSE, nullptr, TRUE, FALSE, &end);
        cancel_operand_list_references(ignored);
        free_operand_list(ignored);
        fail(end);
        return;
    }
    // Overload sets, unbound members, undeclared names and bound members are left out here: their
    // dependence is decided after the arguments are known, in dependent_call.
    if (in_cpp() && in_template_definition_context() && callee->type != nullptr &&
        callee->kind != ok_overloaded_function && callee->kind != ok_unbound_member &&
        callee->kind != ok_undeclared_name && !callee->is_bound_member_function &&
        type_tree_is_dependent(callee->type)) {
        // A callee of dependent type: each instance makes its own call.
        a_source_position end;
        an_operand_list_entry* arguments = nullptr;
        scan_call_arguments(nullptr, nullptr, &arguments, FALSE, nullptr, TRUE, FALSE, &end);
        make_dependent_call(callee, nullptr, arguments, result);
        set_operand_positions(result, start, end, &position);
        return;
    }
    if ((in_cpp() || only_c_mode) && callee->type != nullptr &&
        callee->kind != ok_overloaded_function && callee->kind != ok_unbound_member &&
        !callee->is_bound_member_function && is_class_kind_type(f_skip_typerefs(callee->type))) {
        // A class object called through operator() or a conversion to a
        // pointer to function.
        scan_class_object_call(callee, result, &position, start);
        // The arguments were scanned inside scan_class_object_call, so the end comes from the
        // operand it produced.
        set_operand_positions(result, start, result->end_position, &position);
        return;
    }
    // A pointer to member function bound to its object calls through the
    // pointer: nothing to choose.
    // A function template named with all its arguments calls their
    // specialization; among several templates the call chooses.
    if (in_cpp() && callee->kind == ok_overloaded_function && callee->has_template_args &&
        !holds_several_function_templates(callee->variant.symbol))
        resolve_explicit_template_args(callee);
    // Determined before the standard conversions below, which may change the callee. The flag is
    // set again after them, because the call is built from the callee and has to find it bound.
    const a_boolean bound_ptr_to_member =
        callee->is_bound_member_function && is_ptr_to_member_type(callee->type);
    if (in_cpp() && (callee->kind == ok_undeclared_name || callee->kind == ok_overloaded_function ||
                     callee->kind == ok_unbound_member ||
                     (callee->is_bound_member_function && !bound_ptr_to_member))) {
        scan_overloaded_function_call(callee, object, result, position, start);
        return;
    }
    // Only C gets here with an undeclared name, since C++ has gone to overload resolution above.
    // If no routine could be declared, the callee is an error operand, and the path for a null
    // routine type below reads the arguments.
    if (callee->kind == ok_undeclared_name)
        declare_called_routine(callee);
    if (callee->kind == ok_overloaded_function || callee->kind == ok_unbound_member ||
        ((in_cpp() || only_c_mode) && callee->type != nullptr &&
         is_class_kind_type(f_skip_typerefs(callee->type))))
        internal_error("scan_function_call: C++ calls are not available yet");
    // A function name decays to a pointer here, so a direct call and a call through a pointer look
    // alike to the type test that follows.
    apply_standard_operand_conversions(callee, 0);
    if (bound_ptr_to_member)
        callee->is_bound_member_function = 1;
    a_type* routine_type = nullptr;
    if (!is_error_operand(callee)) {
        a_type* type = f_skip_typerefs(callee->type);
        // The routine type is found behind the pointer. A callee such as the 5 in "5(1)" has none
        // and is reported once; a callee already in error adds no message.
        if (type->kind == tk_pointer && is_routine_type(type_pointed_to(type)))
            routine_type = type_pointed_to(type);
        // A pointer to member function calls only when bound to its object
        // (".*" or "->*").
        else if (type->kind == tk_ptr_to_member && bound_ptr_to_member &&
                 is_routine_type(pm_member_type(type)))
            routine_type = pm_member_type(type);
        else
            error_and_set_operand_to_error(msg_function_type_expected, callee);
    }
    if (routine_type == nullptr) {
        a_source_position end;
        an_operand_list_entry* ignored = nullptr;
        scan_call_arguments(nullptr, nullptr, &ignored, FALSE, nullptr, TRUE, FALSE, &end);
        cancel_operand_list_references(ignored);
        free_operand_list(ignored);
        fail(end);
        return;
    }
    if (!in_cpp())
        check_c_routine_type(callee, routine_type);
    // Asked again after the conversions. It is null for a call through a pointer variable, in
    // which case there is no address-taken reference to turn into a read.
    a_routine* routine = operand_designated_routine(callee);
    if (routine != nullptr)
        read_called_routine(callee, routine);
    a_source_position end;
    // The built-ins that fold in a constant expression only inspect their
    // arguments: __builtin_constant_p(x) of a variable is 0, not an error.
    an_expr_stack_entry builtin_arguments;
    a_boolean inspected = constant_context && gnu && is_foldable_builtin(routine);
    // The pushed entry lives in this stack frame, so it must be popped before the function leaves.
    // No return lies between the push and the pop.
    if (inspected)
        push_expr_stack(esk_unevaluated, &builtin_arguments, TRUE);
    an_expr_node* arguments =
        scan_call_arguments(routine_type, routine, nullptr, FALSE, nullptr, FALSE, FALSE, &end);
    if (inspected)
        pop_expr_stack();
    // Checked after the arguments are scanned, when the parser is already behind the call and the
    // end position for the error operand is known.
    if (!vyr_check_call_for_target(innermost_function_routine(), routine_type, &position,
                                   routine)) {
        error_and_set_operand_to_error(msg_not_callable, callee);
        fail(end);
        return;
    }
    make_call_from_function_operand(callee, object, arguments, FALSE, FALSE, FALSE, &position, &end,
                                    result);
    set_operand_positions(result, start, end, &position);
    // Folding is tried in the GNU modes in any context, not just a constant one. In a constant
    // context a call that was let through but did not fold is refused now: __builtin_constant_p(x)
    // becomes 0 and passes, while a nan call with a longer string stays a call and is reported.
    a_boolean folded = gnu && fold_gnu_builtin_call(result);
    if (constant_context && !folded && !is_error_operand(result)) {
        error_at(msg_call_in_constant_expression, &position);
        set_operand_to_error(result);
    }
}

namespace {

// In a template definition, a call with an argument or object of dependent
// type, or of a function named with dependent template arguments
// ("f<T>()"), is resolved by each instance.
a_boolean dependent_call(an_operand* callee, an_operand* object, an_operand_list_entry* list) {
    // Outside a template definition types are settled, so calls are resolved at once.
    if (!in_template_definition_context())
        return FALSE;
    (void)object;
    // The explicit template arguments are tested first because they can be dependent when no
    // argument is: "f<T>()" has an empty list and must still wait.
    if (callee->has_template_args && template_arg_list_is_dependent(callee->template_args))
        return TRUE;
    for (an_operand_list_entry* a = list; a != nullptr; a = a->next)
        if (type_tree_is_dependent(a->operand.type))
            return TRUE;
    return FALSE;
}

} // namespace

// The dependent call: operation 167 over the callee and the arguments, 168
// over the object, the callee and the arguments.
void make_dependent_call(an_operand* callee, an_operand* object, an_operand_list_entry* list,
                         an_operand* result) {
    // The nodes are chained through the address of the last link, so the order of the appends is
    // the order of the operands. For o.f(a, b) the chain is o, f, a, b; for f(a, b) it is f, a, b.
    an_expr_node* first = nullptr;
    an_expr_node** link = &first;
    auto append = [&link](an_operand* operand) {
        template_value_conversion(operand, FALSE, TRUE);
        an_expr_node* node = make_node_from_operand(operand);
        node->next = nullptr;
        *link = node;
        link = &node->next;
    };
    if (object != nullptr)
        append(object);
    // An undeclared name has no type or routine yet, so it is turned in place into a dependent
    // function operand that keeps its name for the lookup in the instance.
    if (callee->kind == ok_undeclared_name)
        make_dependent_function_operand(callee->variant.symbol, FALSE, nullptr,
                                        callee->is_qualified_name, callee);
    else
        prepare_template_dependent_operand(callee);
    an_expr_node* callee_node = make_node_from_operand(callee);
    callee_node->next = nullptr;
    *link = callee_node;
    link = &callee_node->next;
    for (an_operand_list_entry* a = list; a != nullptr; a = a->next)
        append(&a->operand);
    // The list entries are freed once nodes have been made from their operands, so the caller must
    // not touch the list after this function. The call gets the placeholder type because its real
    // type depends on the instance.
    free_operand_list(list);
    a_type* type = placeholder_template_param_type;
    make_expression_operand(make_operator_node(object != nullptr ? 168 : 167, type, first), type,
                            result);
}

namespace {

// C++: the callee is an overload set or a name that waits for
// argument-dependent lookup; the arguments are scanned first, then the
// function is chosen.
void scan_overloaded_function_call(an_operand* callee, an_operand* object, an_operand* result,
                                   a_source_position position, a_source_position start) {
    // No parameter types are known before the choice, so the arguments are collected as a list and
    // converted only once a function has been chosen.
    a_source_position end;
    an_operand_list_entry* list = nullptr;
    scan_call_arguments(nullptr, nullptr, &list, FALSE, nullptr, TRUE, FALSE, &end);
    an_expr_node* arguments = nullptr;
    if (callee->kind == ok_unbound_member) {
        // A member named without an object: the call chooses among it alone.
        a_symbol* member = callee->variant.symbol;
        // The fields are saved because init_operand starts the operand afresh. The operand is then
        // rebuilt as an overload set with the same symbol, references and positions, and the code
        // below needs only one form of callee.
        a_ref_entry* references = callee->references;
        a_source_position name_start = callee->position;
        a_source_position name_end = callee->end_position;
        a_boolean qualified = callee->is_qualified_name;
        init_operand(ok_overloaded_function, callee);
        callee->value_kind = vk_function;
        callee->type = get_unknown_type();
        callee->variant.symbol = member;
        callee->references = references;
        callee->is_qualified_name = qualified;
        callee->position = name_start;
        callee->end_position = name_end;
        callee->name_position = name_start;
    }
    // Both conditions are needed: an object may be passed along with a callee that is not bound to
    // it, and it must then take no part in the call.
    a_boolean has_object = object != nullptr && callee->is_bound_member_function;
    // The test comes before overload resolution, which could otherwise settle on a function that
    // an instance would not choose.
    if (dependent_call(callee, has_object ? object : nullptr, list)) {
        make_dependent_call(callee, has_object ? object : nullptr, list, result);
        set_operand_positions(result, start, end, &position);
        return;
    }
    // Storage for an object operand that resolution may supply. It is declared at this level so
    // that it is still alive when the call is built from call_object.
    an_operand implicit_object;
    make_error_operand(&implicit_object);
    an_operand* call_object = nullptr;
    a_type* routine_type = process_overloaded_call(callee, object, list, &position, &end,
                                                   &arguments, &implicit_object, &call_object);
    // A null routine type means that no function was chosen. The references of the object,
    // arguments and callee are cancelled here, since none of them ends up in a call.
    if (routine_type == nullptr) {
        if (has_object)
            cancel_operand_references(object);
        cancel_operand_list_references(list);
        free_operand_list(list);
        cancel_operand_references(callee);
        make_error_operand(result);
        set_operand_positions(result, start, end, &position);
        return;
    }
    // The converted arguments are now in the nodes, so the list is no longer needed on the paths
    // below.
    free_operand_list(list);
    a_routine* routine = operand_designated_routine(callee);
    if (routine != nullptr)
        read_called_routine(callee, routine);
    if (!vyr_check_call_for_target(innermost_function_routine(), routine_type, &position,
                                   routine)) {
        error_and_set_operand_to_error(msg_not_callable, callee);
        cancel_operand_references(callee);
        make_error_operand(result);
        set_operand_positions(result, start, end, &position);
        return;
    }
    // call_object, not object, is passed on, because resolution decides what the chosen function
    // is called on. If it is null although an object was written, the member needs none and the
    // object is joined to the result below.
    make_call_from_function_operand(callee, call_object, arguments, FALSE, FALSE, FALSE, &position,
                                    &end, result);
    set_operand_positions(result, start, end, &position);
    // A static member called through an object still evaluates the object.
    if (has_object && call_object == nullptr)
        combine_object_with_static_member(object, TRUE, result);
}

} // namespace
