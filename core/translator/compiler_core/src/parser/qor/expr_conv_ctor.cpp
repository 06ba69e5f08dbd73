// Constructor calls in expressions and initializations: the dynamic
// initialization a chosen constructor makes from its arguments, the copies
// that are elided, and the choice and check of copy constructors.

#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_argument_type = 167;
constexpr int msg_ambiguous_copy_constructor = 290;
constexpr int msg_no_copy_constructor = 334;
constexpr int msg_elided_copy_inaccessible = 691;
constexpr int msg_elided_copy_needs_lvalue = 692;

// The type is taken through skip_typerefs first, because a constructor's type may be given by a
// typedef, and the routine supplement that holds this_class hangs on the underlying routine type.
a_type* constructor_class(a_routine* constructor) {
    return skip_typerefs(constructor->type)->variant.routine.extra_info->this_class;
}

a_routine* routine_of_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    // A symbol of another kind in a constructor set has no routine in this arm of the union. Null
    // makes for_each_constructor pass over it.
    if (f->kind != sk_member_function)
        return nullptr;
    return f->variant.routine.ptr;
}

// The constructors of the class, one by one.
template <class Visit> void for_each_constructor(a_type* class_type, Visit visit) {
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(class_type));
    // A class without a symbol supplement, or with no constructor entered, gets no visit at all,
    // so callers must be ready for their visitor not to run.
    if (info == nullptr || info->constructor == nullptr)
        return;
    a_symbol* set = fundamental_symbol(info->constructor);
    a_symbol* first =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : set;
    // Only an overload set is a list linked through next. For a single constructor the loop ends
    // after one step, because its next field does not lead to another overload.
    for (a_symbol* m = first; m != nullptr;
         m = set->kind == sk_overloaded_function ? m->next : nullptr) {
        a_routine* routine = routine_of_symbol(m);
        if (routine != nullptr)
            visit(m, routine);
    }
}

// The class of a copy constructor's reference parameter, with its
// qualifiers; FALSE when the routine is not a copy constructor of the class.
a_boolean copy_constructor_qualifiers(a_routine* routine, a_type* class_type,
                                      a_type_qualifier_set* qualifiers) {
    // Other special members are refused before their signature is looked at. The qualifiers reach
    // the caller through check_special_routine_signature and mean something only when TRUE is
    // returned.
    if (routine->special_kind != sfk_constructor)
        return FALSE;
    if (!check_special_routine_signature(routine, class_type, qualifiers, TRUE))
        return FALSE;
    // Further parameters must have default arguments.
    a_param_type* param = skip_typerefs(routine->type)->variant.routine.extra_info->param_type_list;
    // The walk begins at the second parameter, the first having been checked with the signature.
    // X(const X&, int = 0) is a copy constructor here, while X(const X&, int) is not, since one
    // argument cannot call it.
    for (param = param->next; param != nullptr; param = param->next)
        if (!(param->flags2 & pf2_has_default_arg))
            return FALSE;
    return TRUE;
}

} // namespace

// Call this at the point where a call is certain. make_constructor_call_init does so after its
// elided, bitwise and zeroing cases have returned, so an implicit constructor that those cases
// bypass is not defined by it.
void require_callable_constructor(a_routine* constructor) {
    // A generated copy constructor gets its definition once called.
    if (constructor->flags1 & rf1_implicitly_declared)
        define_implicit_member_function(constructor);
}

// A null routine is accepted and gives FALSE. The parameter's qualifiers are worked out but
// dropped; callers that have to choose by them go through select_overloaded_copy_constructor.
a_boolean is_copy_constructor_of(a_routine* routine, a_type* class_type) {
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    return routine != nullptr &&
           copy_constructor_qualifiers(routine, skip_typerefs(class_type), &qualifiers);
}

// Gives the initialization behind a class rvalue when it can build the target object directly, or
// null when a real copy is needed. The operand must be an rvalue expression whose node is a
// dynamic initialization used for its value, not for its address.
a_dynamic_init* elidable_temporary_init(an_operand* operand) {
    if (operand->kind != ok_expression || operand->value_kind != vk_rvalue)
        return nullptr;
    an_expr_node* node = operand->variant.expr;
    if (node == nullptr || node->kind != enk_dynamic_init ||
        (node->variant.dynamic_init.flags & dinf_address))
        return nullptr;
    a_dynamic_init* init = node->variant.dynamic_init.dynamic_init;
    // An initialization that already has a variable belongs to that object and cannot be moved to
    // another one.
    if (init == nullptr || init->variable != nullptr)
        return nullptr;
    // These kinds can be redirected to a new object as they stand. Any new kind is refused by the
    // default case until it is added here, which costs a copy but keeps the program's meaning.
    switch (init->kind) {
    case dik_call_returning_class:
    case dik_constructor:
    case dik_bitwise_copy:
    case dik_zero:
        break;
    default:
        return nullptr;
    }
    // A temporary waiting for its destruction is destroyed as the object
    // it initializes (which takes it off its expression's lifetime).
    return init;
}

// Converts the arguments to the constructor's parameter types and returns them as a linked list of
// nodes. The state object carries the progress from one argument to the next, so the entries must
// be processed in source order between the start and finish calls.
an_expr_node* convert_constructor_arguments(a_routine* constructor,
                                            an_operand_list_entry* arguments,
                                            a_source_position* end_position) {
    a_call_argument_state state;
    start_call_argument_processing(constructor->type, constructor, &state);
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next)
        process_call_argument(&a->operand, &state);
    // The end position has to be in the state before the finishing call, which takes nothing but
    // the state. That call is made for an empty argument list too.
    state.end_position = *end_position;
    finish_call_argument_processing(&state);
    return state.arg_nodes;
}

// Tries the cheapest form first: taking over a temporary, then a bitwise copy, then zeroing, and
// last a real call. The result is a bare initialization, not tied to a temporary operand. Null
// comes back when the single operand of a copy is an error or turns into one, so callers must test
// for it.
a_dynamic_init* make_constructor_call_init(a_routine* constructor, a_type* class_type,
                                           an_operand_list_entry* arguments,
                                           a_source_position* position,
                                           a_source_position* end_position) {
    a_type* skipped = skip_typerefs(class_type);
    // A copy of a value of the class: a temporary made for it is taken
    // over (the copy is elided); an implicit copy constructor of a class
    // copied bitwise is a bitwise copy.
    if (arguments != nullptr && arguments->next == nullptr &&
        is_copy_constructor_of(constructor, skipped)) {
        an_operand* source = &arguments->operand;
        if (source->kind == ok_error)
            return nullptr;
        a_type* source_class = skip_typerefs(source->type);
        // The source must be of this very class. A temporary of a derived class also fits the copy
        // constructor's parameter, but it is a larger object of another type and cannot become the
        // target, so it goes on to the ordinary call.
        if (source_class == skipped || identical_types(source_class, skipped)) {
            if (a_dynamic_init* taken = elidable_temporary_init(source)) {
                // Eliding the copy does not lift the demand that a copy be possible. The check can
                // only warn, so the temporary is taken over whatever it finds.
                check_elided_copy_constructor(skipped, position);
                return taken;
            }
            if ((constructor->flags1 & rf1_implicitly_declared) && class_copies_bitwise(skipped)) {
                // The preparation may itself turn the operand into an error, which is why the kind
                // is tested a second time before a node is made from it.
                prep_class_bitwise_copy_operand(source);
                if (source->kind == ok_error)
                    return nullptr;
                a_dynamic_init* init = alloc_dynamic_init_in_context(dik_bitwise_copy);
                init->operand.expr = make_node_from_operand(source);
                return init;
            }
        }
    }
    // The trivial default constructor is never called: the object is zeroed.
    if (arguments == nullptr && !constructor_runs_code(constructor))
        return alloc_dynamic_init_in_context(dik_zero);
    require_callable_constructor(constructor);
    an_expr_node* args = convert_constructor_arguments(constructor, arguments, end_position);
    a_dynamic_init* init = alloc_dynamic_init_in_context(dik_constructor);
    // For dik_constructor the routine sits in operand and its converted arguments in operand_2;
    // make_constructor_dynamic_init fills the same two places.
    init->operand.routine = constructor;
    init->operand_2.args = args;
    return init;
}

// Builds the argument list for a constructor that converts one operand. Parameters are filled in
// order: the operand, then the extra argument if a parameter is left for it, then defaults. With
// X(int, int = 5, int = 7), operand 3 and no extra argument give 3, 5, 7; an extra argument 4
// gives 3, 4, 7.
void set_up_for_constructor_call(an_operand* operand, a_routine* constructor,
                                 an_operand* extra_argument, an_expr_node** arg_list) {
    require_callable_constructor(constructor);
    a_symbol* symbol = constructor->source_corresp.symbol;
    if (symbol != nullptr)
        record_checked_symbol_reference(symbol, operand->position,
                                        skip_typerefs(constructor_class(constructor)), FALSE, TRUE,
                                        TRUE);
    a_param_type* param =
        skip_typerefs(constructor->type)->variant.routine.extra_info->param_type_list;
    // With no declared parameter the operand can only go to an ellipsis, as in X(...). It then
    // gets the default promotions instead of a conversion, and since param stays null, neither the
    // extra argument nor any defaults are added.
    if (param == nullptr) {
        if (!(skip_typerefs(constructor->type)->variant.routine.extra_info->flags3 &
              rtf3_has_ellipsis))
            internal_error("set_up_for_constructor_call: no first parameter");
        apply_default_argument_promotions(operand, TRUE);
    } else {
        initialize_parameter(operand, param, msg_argument_type, &operand->position);
        param = param->next;
    }
    an_expr_node* first = make_node_from_operand(operand);
    first->next = nullptr;
    an_expr_node* last = first;
    // The extra argument is dropped silently when the constructor has just one parameter, so a
    // caller may offer it without looking at the signature first.
    if (extra_argument != nullptr && param != nullptr) {
        initialize_parameter(extra_argument, param, msg_argument_type, &extra_argument->position);
        last->next = make_node_from_operand(extra_argument);
        last = last->next;
        last->next = nullptr;
        param = param->next;
    }
    // The default arguments of the remaining parameters; their temporaries
    // belong to the expression being scanned.
    if (param != nullptr)
        last->next = copy_default_arg_expr_list(constructor, param, FALSE, FALSE);
    *arg_list = first;
}

// Makes a class temporary built by the constructor and turns the operand into it. The constructor
// may be null if temp_type is given; the initialization then carries a null routine. With a
// constructor, temp_type may be left null and its class is used.
a_dynamic_init* make_constructor_dynamic_init(a_routine* constructor, an_expr_node* args,
                                              a_type* temp_type, a_boolean direct_init,
                                              a_source_position* position, an_operand* operand) {
    if (constructor != nullptr && constructor->special_kind != sfk_constructor)
        internal_error("make_constructor_dynamic_init: routine not constructor");
    a_type* type = temp_type;
    if (constructor != nullptr) {
        // A given temp_type may be a typedef or a qualified form of the constructor's class, hence
        // the comparison behind the typerefs. A different class is an internal error, since the
        // object would be built by a foreign constructor.
        a_type* own = constructor_class(constructor);
        if (type == nullptr)
            type = own;
        else if (!identical_types(skip_typerefs(type), skip_typerefs(own)))
            internal_error("make_constructor_dynamic_init: bad temp_type");
    } else if (type == nullptr) {
        internal_error("make_constructor_dynamic_init: bad temp_type");
    }
    a_dynamic_init* init = alloc_class_temp_init(dik_constructor, type, position);
    init->operand.routine = constructor;
    init->operand_2.args = args;
    (void)direct_init;
    make_class_temporary_operand(init, type, operand);
    return init;
}

// The operand is overwritten with the temporary, but keeps its source positions, so later messages
// still point at the original expression. The temporary takes the unqualified type: a const X
// request yields a temporary of type X.
void make_class_temporary_operand(a_dynamic_init* init, a_type* type, an_operand* operand) {
    an_operand saved = *operand;
    an_expr_node* node = make_temporary_object_node(unqualified_type(type), init, FALSE, FALSE);
    make_expression_operand(node, node->type, operand);
    operand->position = saved.position;
    operand->end_position = saved.end_position;
}

// ---------------------------------------------------------------------------
// Copy constructors

a_routine* select_overloaded_copy_constructor(a_type* class_type,
                                              a_type_qualifier_set source_qualifiers,
                                              a_boolean source_is_rvalue,
                                              a_source_position* position, a_boolean* ambiguous,
                                              a_routine** non_const_only,
                                              a_boolean* no_copy_needed) {
    *ambiguous = FALSE;
    *non_const_only = nullptr;
    *no_copy_needed = FALSE;
    a_type* skipped = skip_typerefs(class_type);
    // No constructor runs for a class copied bitwise, and none can be chosen yet for a dependent
    // one. The result is null in both cases, with no_copy_needed telling it apart from a failed
    // search. For a volatile source the flag stays FALSE, so the null then reads as no fitting
    // copy constructor.
    if (class_copies_bitwise(skipped) ||
        (skipped->variant.class_struct_union.class_flags2 & ctf2_template_dependent)) {
        if (!(source_qualifiers & tq_volatile))
            *no_copy_needed = TRUE;
        return nullptr;
    }
    a_class_symbol_supplement* info = class_symbol_supplement(skipped);
    if (info == nullptr || info->constructor == nullptr)
        internal_error("select_overloaded_copy_constructor: NULL constructor");
    a_type* source = skipped;
    // Only const and volatile take part in the match. A const source is matched as const X, which
    // a constructor X(X&) cannot bind.
    a_type_qualifier_set cv = source_qualifiers & (tq_const | tq_volatile);
    if (cv != 0)
        source = f_make_qualified_type(skipped, cv);
    an_overload_candidate* candidates = nullptr;
    a_routine* set_aside = nullptr;
    a_boolean set_aside_ambiguous = FALSE;
    for_each_constructor(skipped, [&](a_symbol* symbol, a_routine* routine) {
        a_type_qualifier_set referred = empty_type_qualifier_set;
        if (!copy_constructor_qualifiers(routine, skipped, &referred))
            return;
        a_param_type* param =
            skip_typerefs(routine->type)->variant.routine.extra_info->param_type_list;
        an_arg_match* match = alloc_arg_match();
        determine_arg_match_level(nullptr, source, param->type, FALSE, match);
        if (match->match_level == ml_no_match) {
            free_arg_matches(match);
            return;
        }
        a_type_qualifier_set referred_cv = referred & (tq_const | tq_volatile);
        // An rvalue binds only to a reference to plain const. Constructors taking X&, volatile X&
        // or const volatile X& would fit an lvalue, so they are held back rather than dropped: the
        // first is remembered, and a second one makes the fallback ambiguous.
        if (source_is_rvalue && referred_cv != tq_const) {
            free_arg_matches(match);
            if (set_aside == nullptr)
                set_aside = routine;
            else
                set_aside_ambiguous = TRUE;
            return;
        }
        an_overload_candidate* candidate = alloc_overload_candidate();
        candidate->routine_symbol = fundamental_symbol(symbol);
        // The match now belongs to the candidate and goes away with the candidate list; the two
        // early returns above have to free it themselves.
        candidate->arg_matches = match;
        candidate->next = candidates;
        candidates = candidate;
    });
    a_boolean error_operand_ambiguity = FALSE;
    a_boolean candidates_ambiguous = FALSE;
    a_routine* result = nullptr;
    if (candidates != nullptr) {
        select_best_candidate(&candidates, position, &error_operand_ambiguity,
                              &candidates_ambiguous);
        // After the selection the list starts with the winner, or is empty if nothing was viable.
        // The routine is read from it before the list is freed.
        if (candidates_ambiguous)
            *ambiguous = TRUE;
        else if (candidates != nullptr)
            result = routine_of_symbol(candidates->routine_symbol);
        free_overload_candidates(candidates);
    }
    // The fallback counts only when no proper candidate won and none tied. For an rvalue and a
    // class with just X(X&), both the result and non_const_only name that constructor; with X(X&)
    // and X(volatile X&) the result is null and ambiguous is set.
    if (result == nullptr && !*ambiguous && set_aside != nullptr) {
        if (set_aside_ambiguous) {
            *ambiguous = TRUE;
        } else {
            *non_const_only = set_aside;
            result = set_aside;
        }
    }
    return result;
}

// Outside strict mode this does nothing. It gives at most one warning and returns no verdict, so
// the caller goes on with the elided copy either way.
void check_elided_copy_constructor(a_type* class_type, a_source_position* position) {
    if (!strict_mode || is_error_type(class_type))
        return;
    a_type* skipped = skip_typerefs(class_type);
    a_boolean ambiguous = FALSE;
    a_routine* non_const_only = nullptr;
    a_boolean no_copy_needed = FALSE;
    a_type_qualifier_set qualifiers =
        accumulated_type_qualifiers(class_type, FALSE) & (tq_const | tq_volatile);
    a_routine* chosen = select_overloaded_copy_constructor(
        skipped, qualifiers, TRUE, position, &ambiguous, &non_const_only, &no_copy_needed);
    if (no_copy_needed)
        return;
    // The order of these tests matters. Ambiguity also leaves chosen null, so it must come before
    // the test for no constructor, and a set-aside constructor is returned as chosen too, so it
    // must be handled before the access check.
    if (ambiguous) {
        warning_at_type(msg_ambiguous_copy_constructor, position, skipped);
    } else if (non_const_only != nullptr) {
        if (non_const_only->source_corresp.symbol != nullptr)
            warning_at_sym(msg_elided_copy_needs_lvalue, position,
                           non_const_only->source_corresp.symbol);
    } else if (chosen == nullptr) {
        warning_at_type(msg_no_copy_constructor, position, skipped);
    } else if (chosen->source_corresp.symbol != nullptr &&
               !symbol_is_accessible(chosen->source_corresp.symbol, skipped)) {
        warning_at_sym(msg_elided_copy_inaccessible, position, chosen->source_corresp.symbol);
    }
}

// Makes the choice under a fresh expression entry, with the current stack hidden, so that what the
// overload matching does is not charged to the expression being scanned. Code already holding a
// suitable entry can call select_overloaded_copy_constructor directly, as
// check_elided_copy_constructor does.
a_routine* select_copy_constructor(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                   a_boolean source_is_rvalue, a_source_position* position,
                                   a_boolean* ambiguous, a_routine** non_const_only,
                                   a_boolean* no_copy_needed) {
    an_expr_stack_entry* saved = expr_stack_top;
    expr_stack_top = nullptr;
    an_expr_stack_entry entry;
    push_expr_stack(esk_normal, &entry, TRUE);
    a_routine* chosen =
        select_overloaded_copy_constructor(class_type, source_qualifiers, source_is_rvalue,
                                           position, ambiguous, non_const_only, no_copy_needed);
    // The entry is a local object, so it must be popped before this function returns; the caller's
    // stack is put back only after that.
    pop_expr_stack();
    expr_stack_top = saved;
    return chosen;
}
