// Template argument lists and class template instances: comparing and
// completing argument lists, substituting arguments into types, finding or
// making the instance of a class template for an argument list, and
// completing an instance by replaying the template's definition tokens
// with the parameters bound to the arguments.
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_too_few_args = 442;
constexpr int msg_incomplete_type = 70;
constexpr int msg_too_many_args = 443;
constexpr int msg_expected_gt = 439;
constexpr int msg_excessive_recursion = 456;
constexpr int msg_incompatible_declaration = 147;
constexpr int msg_default_redefined = 307;
constexpr int msg_default_not_at_end = 306;
constexpr int msg_too_few_params = 505;
constexpr int msg_too_many_params = 506;
constexpr int msg_recursive_default = 1020;
constexpr int msg_nonexternal_arg = 475;

// Nested replays of defaults: of non-type parameters (their types and
// defaults) and of type defaults.
int nontype_param_replay_depth = 0;
// The counters are raised by enter_default_replay and lowered by its callers. They are separate,
// so defaults that alternate between the two kinds can nest up to twice
// max_template_instantiation_depth before either one refuses.
int type_default_replay_depth = 0;

// Enters one replay at the counter; at the limit, Pz1020 instead.
a_boolean enter_default_replay(int& depth, a_source_position* position, a_boolean* error) {
    // The test comes before the increment, so a refused call leaves the counter as it was. A
    // caller that gets FALSE must therefore return without decrementing, and one that gets TRUE
    // must reach its decrement on every path.
    if (depth >= max_template_instantiation_depth) {
        error_at(msg_recursive_default, position != nullptr ? position : &curr_token_pos);
        *error = TRUE;
        return FALSE;
    }
    ++depth;
    return TRUE;
}

// The nesting level is read from the first parameter alone and taken as that of the whole list.
// The result is -1 for an empty list and for one whose first parameter is a non-type one.
// substitute_type and substitute_template_template_arg treat a negative level as "do not test the
// level" and then match parameters by position only.
int list_level(template_param_list* list) {
    if (list == nullptr || list->parameters == nullptr)
        return -1;
    const template_param_record* first = list->parameters;
    if (first->symbol->kind == sk_type && first->variant.type != nullptr)
        return int(first->variant.type->variant.template_param.extra_info->word_2);
    if (first->symbol->kind == sk_class_template && first->variant.template_info != nullptr &&
        first->variant.template_info->il_template_entry != nullptr)
        return first->variant.template_info->il_template_entry->param_level;
    return -1;
}

// Positions count from 1. With three arguments, n = 3 takes two steps and gives the last one, and
// n = 4 runs off the end and gives null, so callers have to test the result before they read it.
a_template_arg* nth_arg(a_template_arg* args, int n) {
    for (int i = 1; args != nullptr && i < n; ++i)
        args = args->next;
    return args;
}

// The position of the parameter a template parameter constant stands for.
int param_constant_position(a_constant* constant, template_param_list* list) {
    // Constants of kind 0 are the ones that stand directly for a parameter. The other kinds wrap
    // an expression, a type or a member and have no position of their own. Because positions start
    // at 1, the result 0 can mean "not a parameter of this list".
    if (constant == nullptr || constant->kind != ck_template_param ||
        constant->variant.template_param.kind != 0)
        return 0;
    a_symbol* symbol = constant->source_corresp.symbol;
    // The whole list is searched by symbol before the looser comparison below is tried, so an
    // exact match further along wins over an equivalent parameter that comes earlier.
    for (template_param_record* p = list != nullptr ? list->parameters : nullptr; p != nullptr;
         p = p->next) {
        if (p->symbol == symbol)
            return p->position;
    }
    // A parameter of another template at the same position and level (a
    // dependent type made for an earlier template is shared).
    for (template_param_record* p = list != nullptr ? list->parameters : nullptr; p != nullptr;
         p = p->next) {
        if (p->symbol->kind == sk_constant && p->variant.constant != nullptr &&
            constants_for_same_template_param(p->variant.constant, constant))
            return p->position;
    }
    return 0;
}

a_constant* substitute_constant(a_constant* constant, a_template_arg* args,
                                template_param_list* list, a_boolean* error);
a_type* substitute_type(a_type* type, a_template_arg* args, template_param_list* list, int level,
                        a_source_position* position, unsigned options, a_boolean* error);

// Integer operators whose operands take the usual arithmetic conversions
// when a value-dependent expression is folded; shifts promote each operand.
a_boolean takes_arithmetic_conversions(unsigned op) {
    // These are operator numbers in the numbering of an_expr_operator_kind, to which the caller
    // casts the same value when it folds. A change to that numbering has to be carried into these
    // ranges and into the tests in fold_dependent_expression.
    return (op >= 28 && op <= 39) || (op >= 41 && op <= 52) || op == 74 || op == 83 || op == 84 ||
           (op >= 118 && op <= 120) || (op >= 142 && op <= 153);
}

// The value of an integer expression that depends on the parameters, for
// the arguments: its parameter constants take their arguments and its
// operations are folded. None when a part is not an integer constant
// after the substitution (it stays dependent).
a_constant* fold_dependent_expression(an_expr_node* expr, a_template_arg* args,
                                      template_param_list* list, a_boolean* error) {
    // The tree is folded bottom up: a constant node is a leaf valued by substitute_constant, which
    // calls back here when the constant itself wraps an expression, and an operation folds its
    // operands first. A null result has two meanings: with *error set the substitution failed, and
    // with *error clear the expression merely stays dependent and the caller keeps the original
    // constant.
    if (expr == nullptr || *error)
        return nullptr;
    if (expr->kind == enk_constant) {
        a_constant* value = substitute_constant(expr->variant.constant, args, list, error);
        // A leaf that is still a template parameter after the substitution, for example one of
        // another template's level, stops the folding of everything above it.
        if (value == nullptr || value->kind == ck_template_param)
            return nullptr;
        return value;
    }
    if (expr->kind != enk_operation)
        return nullptr;
    unsigned op = expr->variant.operation.op;
    // The operands are copied into locals because type_change_constant below converts them in
    // place. Converting the constants themselves would alter the argument list's own values, which
    // other substitutions read as well. Three is the largest operand count handled; a fourth
    // operand leaves the expression dependent.
    a_constant values[3];
    int count = 0;
    for (an_expr_node* e = expr->variant.operation.operands; e != nullptr; e = e->next) {
        if (count == 3)
            return nullptr;
        a_constant* value = fold_dependent_expression(e, args, list, error);
        if (value == nullptr)
            return nullptr;
        // An error constant makes the whole substitution fail, whereas an operand that is merely
        // not an integer constant, tested next, leaves the expression unfolded without an error.
        if (value->kind == ck_error) {
            *error = TRUE;
            return nullptr;
        }
        if (value->kind != ck_integer || !is_integer_type(value->type))
            return nullptr;
        copy_constant(value, &values[count++]);
    }
    // The type on the node was determined in the template and may itself depend on a parameter, as
    // for "T() + 1". Null here means that it can't be used, and the branches below then derive a
    // type from the converted operands.
    a_type* type = expr->type;
    if (type == nullptr || type_tree_is_dependent(type) || !is_integer_type(type))
        type = nullptr;
    // One range of operator numbers is mapped onto another before the dispatch: 137 becomes 1, 142
    // becomes 28 and 151 becomes 37. The comparisons below and the folding calls see the mapped
    // number, so this has to come before them.
    if (op >= 137 && op <= 151)
        op = op == 137 ? 1 : op - 142 + 28;
    a_source_position position = expr->position;
    a_boolean not_folded = FALSE;
    a_boolean dependent = FALSE;
    a_constant result;
    // A conversion needs its target type. If the node's type is unknown this branch is passed
    // over, no later branch accepts the operator, and the expression stays dependent.
    if (op == 5 && count == 1 && type != nullptr) {
        copy_constant(&values[0], &result);
        type_change_constant(&result, type, FALSE, TRUE, FALSE, FALSE, FALSE, &not_folded,
                             &position);
    } else if (op == 127 && count == 3) {
        // The first operand selects: zero takes the third, anything else the second, so "N ? 4 :
        // 8" with 0 for N gives 8. All three operands were folded in the loop above, so an operand
        // that can't be folded keeps the expression dependent even if it would not have been
        // selected.
        copy_constant(is_false_constant(&values[0]) ? &values[2] : &values[1], &result);
    } else if (count == 2 && op != 127) {
        if (takes_arithmetic_conversions(op)) {
            // Both operands are brought to one type before the folding, as the language requires:
            // an int and an unsigned int are both folded as unsigned int, so -1 becomes the
            // largest unsigned value first. A type already known from the node is kept as the
            // result type, and the common one only fills the gap.
            a_type* common = usual_arithmetic_conversion_type(values[0].type, values[1].type);
            for (int i = 0; i < 2; ++i)
                type_change_constant(&values[i], common, TRUE, TRUE, FALSE, FALSE, FALSE,
                                     &not_folded, &position);
            if (type == nullptr)
                type = common;
        } else if (op == 116 || op == 117) {
            for (int i = 0; i < 2; ++i)
                type_change_constant(&values[i], type_after_integral_promotion(values[i].type),
                                     TRUE, TRUE, FALSE, FALSE, FALSE, &not_folded, &position);
            // The result of a shift has the promoted type of its left operand; the type of the
            // right operand has no influence on it.
            if (type == nullptr)
                type = values[0].type;
        }
        // Operators outside the two groups above get no operand conversion, and no type is derived
        // for them. Without a type on the node they can't be folded, and a conversion that failed
        // above must not be folded either.
        if (type == nullptr || not_folded)
            return nullptr;
        binary_operation(an_expr_operator_kind(op), &values[0], &values[1], type, &result, TRUE,
                         FALSE, &not_folded, &dependent, &position);
    } else if (count == 1 && (op == 1 || op == 3 || op == 4 || op == 13)) {
        if (op != 4)
            type_change_constant(&values[0], type_after_integral_promotion(values[0].type), TRUE,
                                 TRUE, FALSE, FALSE, FALSE, &not_folded, &position);
        if (type == nullptr)
            type = values[0].type;
        unary_operation(an_expr_operator_kind(op), &values[0], type, &result, TRUE, FALSE,
                        &not_folded, &position);
    } else {
        return nullptr;
    }
    // binary_operation and unary_operation report through these flags when they could not compute
    // a value. The result is a local variable, so what the caller receives is the lasting constant
    // that alloc_shareable_constant provides for it.
    if (not_folded || dependent || result.kind != ck_integer)
        return nullptr;
    return alloc_shareable_constant(&result);
}

// The value of a member constant of a class that depends on the
// parameters (as in "A<T>::value"): the member of the class the arguments
// make. None when the class stays dependent or the member has no constant
// value.
a_constant* dependent_member_value(a_constant* constant, a_template_arg* args,
                                   template_param_list* list, a_boolean* error) {
    // The work is done in two steps: the class that owns the member is substituted, and then the
    // member is found by name in the class that results. Without a recorded owner class there is
    // nothing to substitute, and the constant stays as it is.
    const a_source_corresp& named = constant->source_corresp;
    if (named.symbol == nullptr || !(named.flags2 & scf2_class_member) ||
        named.parent.class_type == nullptr)
        return nullptr;
    a_symbol* member = substitute_template_args_in_class_type(
        named.symbol, named.parent.class_type, args, list, &curr_token_pos, 0, 0, error);
    // substitute_template_args_in_class_type hands back the very symbol it was given when the
    // class stays dependent. Getting named.symbol again therefore means "nothing known yet", not
    // that a member was found.
    if (*error || member == nullptr || member == named.symbol)
        return nullptr;
    member = fundamental_symbol(member);
    a_constant* value = nullptr;
    if (member->kind == sk_constant)
        value = member->variant.constant;
    else if (member->kind == sk_static_data_member)
        value = const_variable_constant(member->variant.static_data_member.ptr);
    else if (member->kind == sk_variable)
        value = const_variable_constant(member->variant.variable.ptr);
    // Values other than integers are not taken. The caller then keeps the dependent constant
    // instead of reporting an error.
    if (value == nullptr || value->kind != ck_integer)
        return nullptr;
    return value;
}

a_constant* substitute_constant(a_constant* constant, a_template_arg* args,
                                template_param_list* list, a_boolean* error) {
    // The result is the same pointer when nothing could be replaced, and substitute_array_type
    // relies on that to tell whether a bound changed. On failure the original constant is returned
    // too, so *error has to be tested first. The variants are told apart by template_param.kind;
    // one that no branch handles falls through to the position lookup, which gives 0 for it, and
    // is returned unchanged.
    if (constant == nullptr || constant->kind != ck_template_param)
        return constant;
    if (constant->variant.template_param.kind == 1) {
        a_constant* value = fold_dependent_expression(
            constant->variant.template_param.operand_1.expr, args, list, error);
        return value != nullptr ? value : constant;
    }
    if (constant->variant.template_param.kind == 6 || constant->variant.template_param.kind == 7) {
        // The size or alignment of a type that depends on the parameters.
        a_type* type = substitute_type(constant->variant.template_param.operand_1.type, args, list,
                                       list_level(list), nullptr, 0, error);
        if (*error || type == nullptr || type_tree_is_dependent(type))
            return constant;
        a_type* skipped = skip_typerefs(type);
        // For a reference, the size or alignment is that of the type referred to, so a "T&" with a
        // class argument has to reach the class before it can be completed.
        if (is_reference_type(skipped))
            skipped = skip_typerefs(type_pointed_to(skipped));
        // An instance is normally left incomplete until it is needed, and its size is known only
        // after its definition has been replayed. The test for tf_incomplete further down has to
        // follow this call, since the instance may still be incomplete when its template has no
        // definition.
        if (is_class_kind_type(skipped) && (skipped->flags & tf_incomplete))
            f_instantiate_template_class(skipped);
        if (is_error_type(skipped)) {
            *error = TRUE;
            return constant;
        }
        if ((skipped->flags & tf_incomplete) || is_void_type(skipped) ||
            skipped->kind == tk_routine) {
            error_at(msg_incomplete_type, &curr_token_pos);
            *error = TRUE;
            return constant;
        }
        uint64_t value =
            constant->variant.template_param.kind == 6 ? skipped->size : skipped->alignment;
        a_constant result;
        // The 64-bit value is handed over in two halves, low half first. A size of 0x100000008 is
        // passed as 8 and 1, while an ordinary size such as 4 is passed as 4 and 0.
        set_integer_constant(&result, uint32_t(value), uint32_t(value >> 32),
                             vyr_size_int_kind_of(skipped));
        return alloc_shareable_constant(&result);
    }
    if (constant->variant.template_param.kind == 2) {
        a_constant* value = dependent_member_value(constant, args, list, error);
        return value != nullptr ? value : constant;
    }
    if (constant->variant.template_param.kind == 4 && constant->type != nullptr &&
        is_integer_type(constant->type) && !type_tree_is_dependent(constant->type)) {
        // A conversion of a dependent integer value to an integer type.
        a_constant* value = substitute_constant(constant->variant.template_param.operand_1.constant,
                                                args, list, error);
        // When the inner value is still dependent or is not an integer, the whole conversion is
        // kept, so that a later substitution with more arguments can still carry it out.
        if (value == nullptr || value->kind != ck_integer || !is_integer_type(value->type))
            return constant;
        a_constant result;
        // The conversion works on a copy, because value may be the constant stored in the argument
        // list itself.
        copy_constant(value, &result);
        a_boolean not_folded = FALSE;
        a_source_position position = curr_token_pos;
        type_change_constant(&result, constant->type, TRUE, TRUE, TRUE, FALSE, FALSE, &not_folded,
                             &position);
        return not_folded ? constant : alloc_shareable_constant(&result);
    }
    int position = param_constant_position(constant, list);
    if (position == 0)
        return constant;
    a_template_arg* arg = nth_arg(args, position);
    // A position beyond the list, or an argument of another kind, is an error here.
    // substitute_type is more lenient in the same situation: it leaves the type parameter in place
    // and sets nothing.
    if (arg == nullptr || arg->kind != tak_nontype || arg->variant.constant == nullptr) {
        *error = TRUE;
        return constant;
    }
    return arg->variant.constant;
}

a_type* substitute_type(a_type* type, a_template_arg* args, template_param_list* list, int level,
                        a_source_position* position, unsigned options, a_boolean* error);

// The instance of the class's template for the class's arguments with the
// parameters replaced (a template template parameter's instance is of the
// template its argument gives); none on failure.
a_symbol* substitute_class_instance(a_type* type, a_symbol* templ, a_template_arg* args,
                                    template_param_list* list, int level,
                                    a_source_position* position, unsigned options,
                                    a_boolean* error) {
    a_class_type_supplement* own = type->variant.class_struct_union.extra_info;
    if (own->template_entry != nullptr && own->template_entry->kind == 6) {
        // An instance of a template template parameter: of the template its
        // argument gives.
        a_template* given =
            substitute_template_template_arg(args, own->template_entry, list, error);
        if (*error)
            return nullptr;
        // From here on the instance is looked up under the argument's template instead of the
        // parameter. With "TT<T>", a class template X given for TT and int for T, the call at the
        // end asks for X<int>.
        if (given != nullptr && given != own->template_entry && given->source_corresp.symbol)
            templ = given->source_corresp.symbol;
    }
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    for (a_template_arg* arg = template_args_of_class(type); arg != nullptr; arg = arg->next) {
        a_template_arg* copy = alloc_template_arg(arg->kind);
        // The flags are carried over with the argument, so a replaced argument still shows whether
        // it was written explicitly and how its value is stored.
        copy->flags = arg->flags;
        if (arg->kind == tak_type)
            copy->variant.type =
                substitute_type(arg->variant.type, args, list, level, position, options, error);
        else if (arg->kind == tak_nontype)
            copy->variant.constant = substitute_constant(arg->variant.constant, args, list, error);
        else
            copy->variant.templ =
                substitute_template_template_arg(args, arg->variant.templ, list, error);
        *tail = copy;
        tail = &copy->next;
    }
    // The loop does not stop at the first failure: the substitution functions return their input
    // once *error is set, so the remaining arguments pass through unchanged. The half-substituted
    // list must not reach the instance lookup, which would record an instance for it.
    if (*error) {
        free_template_arg_list(head);
        return nullptr;
    }
    // The call takes over the list. It frees the arguments and sets head to null whether it finds
    // an instance or makes one, so nothing is freed here.
    return find_or_create_class_template_instance(templ, &head);
}

a_type* substitute_class(a_type* type, a_template_arg* args, template_param_list* list, int level,
                         a_source_position* position, unsigned options, a_boolean* error) {
    // Classes that don't depend on a parameter leave at once. This keeps their identity and avoids
    // rebuilding the argument list of each ordinary class named in a template.
    if (!(type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return type;
    // A parameter's proxy class takes the class its argument gives.
    if (a_type* proxied = template_param_of_proxy_class(type)) {
        a_type* result = substitute_type(proxied, args, list, level, position, options, error);
        if (result == proxied || *error)
            return type;
        // Another template's parameter: its own proxy.
        if (skip_typerefs(result)->kind == tk_template_param)
            return proxy_class_for_template_param(result);
        // A proxy class stands where a class is required, for instance as the owner in a pointer
        // to member. An argument such as int is therefore a failed substitution here, although it
        // would be fine for a plain use of the parameter.
        if (!is_class_kind_type(skip_typerefs(result)))
            *error = TRUE;
        return result;
    }
    // A dependent class that was not made from a class template has no argument list of its own to
    // substitute and is returned as it stands.
    a_symbol* templ = template_symbol_for_class_instance(type);
    if (templ == nullptr)
        return type;
    a_symbol* instance =
        substitute_class_instance(type, templ, args, list, level, position, options, error);
    // After a failure the unchanged type is returned together with *error, so the callers that
    // receive a type don't have to deal with null.
    return instance != nullptr ? instance->variant.class_struct_union.type : type;
}

// A routine type: a copy only when the return type or a parameter type
// changes; changed parameter types are adjusted as declared ones (array
// and function to pointer, no top-level qualifiers), and void is refused.
a_type* substitute_routine_type(a_type* type, a_template_arg* args, template_param_list* list,
                                int level, a_source_position* position, unsigned options,
                                a_boolean* error) {
    a_type* old_return = type->variant.routine.return_type;
    a_type* new_return = substitute_type(old_return, args, list, level, position, options, error);
    // Whether something changes is settled before a copy is made, and the search stops at the
    // first parameter that does. Returning the original pointer for an unaffected routine type
    // matters because callers compare pointers to decide whether they must rebuild the type around
    // it.
    a_boolean changed = new_return != old_return;
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    for (a_param_type* p = extra->param_type_list; p != nullptr && !changed; p = p->next)
        changed = substitute_type(p->type, args, list, level, position, options, error) != p->type;
    if (*error || !changed)
        return *error ? get_error_type() : type;
    // The second pass writes the new types into the parameter entries. It has to walk the copy's
    // list, since the original type still belongs to the template and is needed for its other
    // instances.
    a_type* copy = make_routine_type_copy(type, TRUE);
    copy->variant.routine.return_type = new_return;
    for (a_param_type* p = copy->variant.routine.extra_info->param_type_list; p != nullptr;
         p = p->next) {
        a_type* result = substitute_type(p->type, args, list, level, position, options, error);
        if (result == p->type)
            continue;
        a_type* skipped = skip_typerefs(result);
        // For a parameter "T", the argument int[3] gives int*, a function type gives a pointer to
        // that function, const int gives int, and void makes the substitution fail. Entries whose
        // type did not change were skipped above, because they were adjusted when the template was
        // declared.
        if (skipped->kind == tk_array)
            result = make_pointer_type(skipped->variant.array.element_type);
        else if (skipped->kind == tk_routine)
            result = make_pointer_type(result);
        else if (is_void_type(result))
            *error = TRUE;
        else if (result->kind == tk_typeref)
            result = unqualified_type(result);
        p->type = result;
    }
    return *error ? get_error_type() : copy;
}

a_type* substitute_type(a_type* type, a_template_arg* args, template_param_list* list, int level,
                        a_source_position* position, unsigned options, a_boolean* error) {
    // Two conventions hold for the whole family. The result is the same pointer when nothing was
    // replaced, so a caller can compare it with its input. And once *error is set, further calls
    // return their input at once, so several substitutions can run in a row with one test at the
    // end.
    if (type == nullptr || *error)
        return type;
    switch (type->kind) {
    case tk_template_param: {
        if (type->variant.template_param.kind != 0)
            return type;
        a_template_param_type_supplement* extra = type->variant.template_param.extra_info;
        // word_2 is compared with the level and word_1 serves as the position from 1. When the
        // arguments of an outer class template are substituted, the parameters of a member
        // template inside it have another level and must survive for their own substitution. A
        // negative level switches the test off.
        if (level >= 0 && int(extra->word_2) != level)
            return type;
        a_template_arg* arg = nth_arg(args, int(extra->word_1));
        // A parameter with no argument yet stays a parameter, without an error. This allows a
        // substitution with an incomplete list, whose later entries have no value.
        if (arg == nullptr || arg->kind != tak_type || arg->variant.type == nullptr)
            return type;
        return arg->variant.type;
    }
    case tk_pointer: {
        a_type* target = type->variant.pointer.type;
        a_type* result = substitute_type(target, args, list, level, position, options, error);
        if (result == target)
            return type;
        // These are types the language has no form for here: with int& for T, both "T*" and "T&"
        // fail, and with void for T, "T&" fails. "T*" with void is fine and gives void*, which is
        // why void is tested for references only.
        if (is_reference_type(result) ||
            (type->variant.pointer.is_reference && is_void_type(result))) {
            *error = TRUE;
            return get_error_type();
        }
        return type->variant.pointer.is_reference ? make_reference_type(result)
                                                  : make_pointer_type(result);
    }
    case tk_array: {
        // No level is passed on: substitute_array_type reads it from the list. The two agree
        // because the outside callers in this code pass either list_level(list) or a null list
        // with -1.
        a_type* result = substitute_array_type(options, type, args, list, position, error);
        return result != nullptr ? result : get_error_type();
    }
    case tk_class:
    case tk_struct:
    case tk_union:
        return substitute_class(type, args, list, level, position, options, error);
    case tk_routine:
        return substitute_routine_type(type, args, list, level, position, options, error);
    case tk_typeref: {
        a_type* under = type->variant.typeref.type;
        a_type* result = substitute_type(under, args, list, level, position, options, error);
        if (result == under)
            return type;
        a_type_qualifier_set qualifiers = type->variant.typeref.qualifiers;
        // With int for T, "const T" is rebuilt as const int. The qualifiers are dropped when the
        // result is a function type, which can't carry them. A typedef without qualifiers yields
        // the substituted type itself, and the typedef's name is lost.
        if (qualifiers_are_empty(qualifiers) || skip_typerefs(result)->kind == tk_routine)
            return result;
        return make_qualified_type(result, qualifiers);
    }
    case tk_ptr_to_member: {
        a_type* member = type->variant.ptr_to_member.type;
        a_type* owner = type->variant.ptr_to_member.class_type;
        a_type* new_member = substitute_type(member, args, list, level, position, options, error);
        // "int (T::*)()": the class is the parameter's proxy class, which
        // substitutes to the argument's class.
        a_type* proxied = template_param_of_proxy_class(owner);
        a_type* new_owner = substitute_type(owner, args, list, level, position, options, error);
        // The routine type of a member function records its class separately from the pointer's
        // owner. If the owner alone were replaced, "int (T::*)()" with class X for T would point
        // into X while the function type still named the parameter.
        if (new_owner != owner && !*error && is_class_kind_type(skip_typerefs(new_owner)) &&
            f_skip_typerefs(new_member)->kind == tk_routine) {
            // The member function's own class goes with the pointer's.
            a_type* routine = f_skip_typerefs(new_member);
            a_type* own = routine->variant.routine.extra_info->this_class;
            if (own == owner || (proxied != nullptr && own == proxied))
                new_member = replace_routine_type_class(routine, skip_typerefs(new_owner));
        }
        if (*error)
            return get_error_type();
        if (new_member == member && new_owner == owner)
            return type;
        // With int for T, "char T::*" has no class to point into and fails here. A member of
        // reference type is refused as well, since there is no pointer to a reference member.
        if (!is_class_kind_type(skip_typerefs(new_owner)) || is_reference_type(new_member)) {
            *error = TRUE;
            return get_error_type();
        }
        a_type* result = make_ptr_to_member_type(new_member, skip_typerefs(new_owner));
        if (result == nullptr) {
            *error = TRUE;
            return get_error_type();
        }
        return result;
    }
    default:
        return type;
    }
}

// A template argument expression that is not wanted (too many
// arguments): read and dropped.
void skip_template_argument() {
    // The name of a class template, given for a template template parameter.
    if (curr_token == tok_identifier && peek_next_token() != tok_lt &&
        peek_next_token() != tok_colon_colon) {
        // The lookup works on a copy with its symbol cleared, so the current identifier keeps
        // whatever it had resolved to. A bare template name is neither a type nor an expression,
        // so it has to be consumed here. If "<" or "::" follows, the name begins something that
        // the two scans below can read.
        identifier_locator copy = curr_identifier_locator;
        copy.symbol = nullptr;
        a_symbol* symbol = lookup_identifier_with_options(&copy, 0);
        if (symbol != nullptr && fundamental_symbol(symbol)->kind == sk_class_template) {
            get_token();
            return;
        }
    }
    if (token_starts_type_specifier(FALSE)) {
        a_type* type = nullptr;
        scan_type_id(&type, nullptr);
        return;
    }
    a_constant* value = alloc_constant(ck_error);
    scan_template_argument_expression(nullptr, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Parameters and defaults for the arguments before them

namespace {

// Scans a default kept as tokens with the parameters before it bound to
// the arguments: scan reads it, the kept tokens current.
template <typename Scan>
void rescan_kept_default(a_kept_template_default* kept, a_symbol* template_symbol,
                         a_template_arg* args, Scan scan) {
    // The order matters. The scope is pushed before the tokens are inserted, so the first token is
    // already read with the parameters bound. After the scan the rest is drained up to the marker,
    // because a default that failed to parse would otherwise leave its tokens to be read as
    // source. The scope is popped before the last get_token steps past the marker, so the token
    // after it belongs to the caller's scope again.
    a_source_position saved_position = curr_token_pos;
    push_template_instantiation_scope(kept->params, nullptr, nullptr, nullptr, template_symbol,
                                      args, FALSE, 0);
    insert_cached_tokens_into_stream(&kept->tokens);
    scan();
    while (curr_token != tok_end_of_source)
        get_token();
    pop_template_instantiation_scope();
    get_token();
    curr_token_pos = saved_position;
}

} // namespace

// Gives the type of a non-type parameter once the arguments before it are known: for "template
// <class T, T N>" and the argument int, the type of N is int. With want_default it also produces
// the default's value. default_value is written in that case alone, and callers that don't ask for
// a default pass null.
a_type* scan_nontype_template_arg_for_param(a_symbol* template_symbol, a_symbol* param_symbol,
                                            template_param_record* param, a_template_arg* args,
                                            a_boolean want_default, a_constant** default_value,
                                            template_param_list* params,
                                            a_source_position* position, a_boolean* error) {
    if (!enter_default_replay(nontype_param_replay_depth, position, error)) {
        // The caller stores this value in its argument list, so even at the depth limit it gets an
        // error constant and not an unset pointer.
        if (want_default)
            *default_value = alloc_constant(ck_error);
        return get_error_type();
    }
    a_constant* own = param_symbol->variant.constant;
    a_type* type = own != nullptr ? own->type : nullptr;
    type = substitute_type(type, args, params, list_level(params), position, 0, error);
    if (want_default) {
        auto* kept = static_cast<a_kept_template_default*>(param->token_cache_2);
        // The tokens are replayed only when the arguments are free of template parameters, since
        // then names in the default can be resolved for good. With dependent arguments the default
        // that was already parsed is taken, with its parameters replaced as far as they are known.
        if (kept != nullptr && !*error && !template_arg_list_is_dependent(args)) {
            a_constant* value = alloc_constant(ck_error);
            rescan_kept_default(kept, template_symbol, args, [&] {
                // The position is saved before the scan, because the scan moves curr_token_pos
                // past the expression and the message should point at its start. An expression
                // that refers to an entity without external linkage is turned into an error
                // constant, which sets *error after the replay.
                a_source_position default_position = curr_token_pos;
                scan_template_argument_expression(is_error_type(type) ? nullptr : type, value);
                if (constant_references_nonexternal_entity(value)) {
                    error_at(msg_nonexternal_arg, &default_position);
                    value = alloc_constant(ck_error);
                }
            });
            *error = *error || value->kind == ck_error;
            *default_value = value;
        } else
            *default_value = substitute_constant(param->default_arg.constant, args, params, error);
    }
    --nontype_param_replay_depth;
    return type;
}

template_symbol_supplement*
scan_template_template_arg_for_param(a_symbol*, template_param_record* param, a_template_arg*) {
    // Its own parameters are compared by kind alone, so the arguments
    // before it change nothing in them: nothing is replayed.
    return param->variant.template_info;
}

// Gives the default of a type parameter for the arguments before it. For "template <class T, class
// U = T*>" with int for T, the default of U comes out as int*. It is obtained either by replaying
// the kept tokens with T bound or, without tokens or with dependent arguments, by substituting
// into the type parsed earlier.
a_type* scan_template_arg_in_instantiation_scope(a_symbol* template_symbol,
                                                 template_param_record* param, a_template_arg* args,
                                                 template_param_list* params,
                                                 a_source_position* position, a_boolean* error) {
    if (!enter_default_replay(type_default_replay_depth, position, error))
        return get_error_type();
    a_type* type = nullptr;
    auto* kept = static_cast<a_kept_template_default*>(param->token_cache_2);
    if (kept != nullptr && !template_arg_list_is_dependent(args)) {
        rescan_kept_default(kept, template_symbol, args, [&] { scan_type_id(&type, nullptr); });
        // A scan that gives no type at all is treated like one that gives the error type, so the
        // caller never stores null as the defaulted argument.
        if (type == nullptr || is_error_type(type)) {
            type = get_error_type();
            *error = TRUE;
        }
    } else {
        type = substitute_type(param->default_arg.type, args, params, list_level(params), position,
                               0, error);
    }
    --type_default_replay_depth;
    return type;
}

a_template* scan_template_name_arg_in_instantiation_scope(a_symbol*, template_param_record* param,
                                                          a_template_arg* args,
                                                          template_param_list* params,
                                                          a_boolean* error) {
    // The default may itself be an earlier template template parameter, and then the argument
    // given for that one is used. Any other template is returned as it is. No tokens are replayed,
    // so there is no depth to count.
    return substitute_template_template_arg(args, param->default_arg.templ, params, error);
}

// ---------------------------------------------------------------------------
// Argument lists

a_boolean same_template(template_symbol_supplement* a, template_symbol_supplement* b) {
    if (a == b)
        return TRUE;
    // Two template template parameters: the same position and level, and
    // equivalent parameters.
    if (a == nullptr || b == nullptr || !(a->flags & tssf_template_template_param) ||
        !(b->flags & tssf_template_template_param) || a->il_template_entry == nullptr ||
        b->il_template_entry == nullptr)
        return FALSE;
    const a_template* ea = a->il_template_entry;
    const a_template* eb = b->il_template_entry;
    return ea->param_position == eb->param_position && ea->param_level == eb->param_level &&
           template_param_list_kinds_match(a->param_list, b->param_list);
}

a_symbol* template_symbol_in_context(a_symbol* template_symbol) {
    if (template_symbol == nullptr || template_symbol->kind != sk_class_template ||
        !(template_symbol->flags & sf_template_parameter))
        return template_symbol;
    // A bound template template parameter holds its argument's supplement,
    // whose template entry names the argument's symbol.
    template_symbol_supplement* info = template_symbol->variant.template_info;
    // Until the parameter is bound to a usable argument, the symbol stands for itself.
    if (info == nullptr || (info->flags & tssf_error_template) ||
        info->il_template_entry == nullptr)
        return template_symbol;
    a_symbol* named = info->il_template_entry->source_corresp.symbol;
    return named != nullptr ? named : template_symbol;
}

// Decides whether a template can be given for a template template parameter whose own list is
// wanted. Parameters are compared pair by pair, non-type ones also by type, and template ones by
// calling this function for their lists. Names and defaults play no part, and the two lists must
// have equal length.
a_boolean template_param_list_kinds_match(template_param_list* wanted, template_param_list* given) {
    template_param_record* a = wanted != nullptr ? wanted->parameters : nullptr;
    template_param_record* b = given != nullptr ? given->parameters : nullptr;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->symbol->kind != b->symbol->kind)
            return FALSE;
        if (a->symbol->kind == sk_constant) {
            a_type* ta = a->variant.constant != nullptr ? a->variant.constant->type : nullptr;
            a_type* tb = b->variant.constant != nullptr ? b->variant.constant->type : nullptr;
            // A missing or erroneous type is taken as a match, so that it does not cause a
            // mismatch of its own here.
            if (ta == nullptr || tb == nullptr || is_error_type(ta) || is_error_type(tb))
                continue;
            // A type that names another parameter is known only with arguments.
            if (type_contains_template_param(ta) || type_contains_template_param(tb))
                continue;
            if (!f_types_are_compatible(ta, tb, 0))
                return FALSE;
        } else if (a->symbol->kind == sk_class_template) {
            template_symbol_supplement* ia = a->variant.template_info;
            template_symbol_supplement* ib = b->variant.template_info;
            if (ia == nullptr || ib == nullptr ||
                !template_param_list_kinds_match(ia->param_list, ib->param_list))
                return FALSE;
        }
    }
    // Both walks must end together. For a wanted list of one parameter, a template with two is
    // refused even when its second has a default.
    return a == nullptr && b == nullptr;
}

// Only entries of kind 6, the template template parameters, are replaced. As with types, a
// parameter of another level or without an argument stays as it is; unlike with types, an argument
// of the wrong kind is an error.
a_template* substitute_template_template_arg(a_template_arg* args, a_template* templ,
                                             template_param_list* params, a_boolean* error) {
    if (templ == nullptr || templ->kind != 6 || *error)
        return templ;
    int level = list_level(params);
    if (level >= 0 && templ->param_level != level)
        return templ;
    a_template_arg* arg = nth_arg(args, templ->param_position);
    if (arg == nullptr)
        return templ;
    if (arg->kind != tak_template) {
        *error = TRUE;
        return templ;
    }
    return arg->variant.templ != nullptr ? arg->variant.templ : templ;
}

// Without etao_lenient the lists are expected to belong to the same template, so a null list,
// differing kinds or unequal lengths end in an internal error. With etao_lenient those cases
// answer FALSE. The remaining options widen what counts as equal for a single argument.
a_boolean equiv_template_arg_lists(a_template_arg* a, a_template_arg* b, int options) {
    if (!(options & etao_lenient) && (a == nullptr || b == nullptr))
        assertion_failed(__FILE__, __LINE__, "equiv_template_arg_lists:", " NULL arg list");
    a_boolean result = TRUE;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->kind != b->kind) {
            if (!(options & etao_lenient))
                internal_error("equiv_template_arg_lists: arg inconsistency");
            return FALSE;
        }
        switch (a->kind) {
        case tak_type: {
            a_type* ta = a->variant.type;
            a_type* tb = b->variant.type;
            if (ta == nullptr || tb == nullptr) {
                if ((options & etao_missing_matches) || ta == tb)
                    break;
                return FALSE;
            }
            if (ta == tb || f_identical_types(ta, tb, 0x14))
                break;
            if ((options & etao_error_matches) && (is_error_type(ta) || is_error_type(tb)))
                break;
            if ((options & etao_skip_typerefs) &&
                (skip_typerefs(ta) == skip_typerefs(tb) ||
                 f_identical_types(skip_typerefs(ta), skip_typerefs(tb), 0)))
                break;
            return FALSE;
        }
        case tak_nontype: {
            // A raw integer is a number stored where the constant's pointer would be, and
            // following it as a pointer would be invalid. template_args_match_params turns such
            // arguments into constants, which has to happen before lists are compared here.
            if (a->flags & 0x01)
                internal_error("equiv_template_arg_lists: raw integer argument");
            a_constant* ca = a->variant.constant;
            a_constant* cb = b->variant.constant;
            if (ca == nullptr || cb == nullptr) {
                if ((options & etao_missing_matches) || ca == cb)
                    break;
                return FALSE;
            }
            if (compare_constants_plain(ca, cb))
                break;
            // This comparison is one-sided. The argument of the first list must be the bare
            // parameter, and the one of the second list may be the same parameter inside a single
            // conversion. So "N" matches "(int)N" when the converted form is in the second list,
            // but not the other way round.
            if ((options & etao_param_through_cast) && ca->kind == ck_template_param &&
                cb->kind == ck_template_param && ca->variant.template_param.kind == 0) {
                a_constant* inner = cb;
                if (cb->variant.template_param.kind == 4)
                    inner = cb->variant.template_param.operand_1.constant;
                if (inner != nullptr && inner->kind == ck_template_param &&
                    inner->variant.template_param.kind == 0 &&
                    constants_for_same_template_param(ca, inner))
                    break;
            }
            if ((options & etao_error_matches) && (ca->kind == ck_error || cb->kind == ck_error))
                break;
            return FALSE;
        }
        case tak_template: {
            a_template* ea = a->variant.templ;
            a_template* eb = b->variant.templ;
            if (ea == eb && ea != nullptr)
                break;
            if (ea != nullptr && eb != nullptr && (ea->kind == 6 || eb->kind == 6)) {
                // Template template parameters are known by their entries:
                // while one is bound its symbol holds the argument's record.
                if (ea->kind != eb->kind || ea->param_position != eb->param_position ||
                    ea->param_level != eb->param_level)
                    result = FALSE;
                break;
            }
            a_symbol* sa = ea != nullptr ? ea->source_corresp.symbol : nullptr;
            a_symbol* sb = eb != nullptr ? eb->source_corresp.symbol : nullptr;
            // A mismatch is remembered instead of returned, so the walk goes on and the checks of
            // kind and length still cover the arguments that follow.
            if (sa == nullptr || sb == nullptr ||
                !same_template(get_template_supplement(sa), get_template_supplement(sb)))
                result = FALSE;
            break;
        }
        }
    }
    // At least one list has ended here. If the other has not, the lengths differ, whatever the
    // common part gave.
    if (a != nullptr || b != nullptr) {
        if (!(options & etao_lenient))
            internal_error("equiv_template_arg_lists: unequal arg list lengths");
        return FALSE;
    }
    return result;
}

a_boolean template_arg_is_dependent(a_template_arg* arg) {
    switch (arg->kind) {
    case tak_type:
        return arg->variant.type != nullptr && type_contains_template_param(arg->variant.type);
    case tak_nontype:
        // The flag has to be tested before the constant is looked at, because with the flag set
        // the field holds a plain number. A number does not depend on anything.
        if (arg->flags & 0x01)
            return FALSE;
        return arg->variant.constant != nullptr && arg->variant.constant->kind == ck_template_param;
    case tak_template: {
        a_symbol* symbol =
            arg->variant.templ != nullptr ? arg->variant.templ->source_corresp.symbol : nullptr;
        template_symbol_supplement* info = get_template_supplement(symbol);
        // Kind 6 marks a template template parameter by its entry. The flags tested afterwards
        // come from the supplement that the entry's symbol holds, which may be null, so it is
        // checked before use.
        if (arg->variant.templ != nullptr && arg->variant.templ->kind == 6)
            return TRUE;
        return info != nullptr &&
               (info->flags & (tssf_unknown_template | tssf_template_template_param));
    }
    }
    return FALSE;
}

a_boolean template_arg_list_is_dependent(a_template_arg* list) {
    for (; list != nullptr; list = list->next) {
        if (template_arg_is_dependent(list))
            return TRUE;
    }
    return FALSE;
}

// Tests that each parameter has an argument with a value. Arguments beyond the last parameter are
// not looked at, so a TRUE result says nothing about a list that is too long.
a_boolean template_args_complete(a_template_arg* args, template_param_list* params) {
    a_template_arg* arg = args;
    for (template_param_record* p = params != nullptr ? params->parameters : nullptr; p != nullptr;
         p = p->next, arg = arg->next) {
        if (arg == nullptr)
            return FALSE;
        // The value fields for a type, a constant and a template share storage, so testing
        // variant.type covers all three kinds. A raw integer 0 would look like a missing value
        // there, which is why the flag is asked as well.
        a_boolean has_value =
            arg->variant.type != nullptr || (arg->kind == tak_nontype && (arg->flags & 0x01));
        if (!has_value)
            return FALSE;
    }
    return TRUE;
}

// A consistency check for lists that should already be complete. Missing values and a wrong length
// are treated as internal errors and not as mistakes in the user's program, so user input has to
// be diagnosed before this is called.
void check_template_arg_list(a_symbol* template_symbol, a_template_arg* args) {
    template_symbol_supplement* info = get_template_supplement(template_symbol);
    template_param_record* p = info->param_list != nullptr ? info->param_list->parameters : nullptr;
    for (; args != nullptr && p != nullptr; args = args->next, p = p->next) {
        if (args->variant.type == nullptr && !(args->kind == tak_nontype && (args->flags & 0x01)))
            assertion_failed(__FILE__, __LINE__, "check_template_arg_list:",
                             "missing type, constant, or template  pointer");
    }
    if (args != nullptr)
        internal_error("check_template_arg_list: too many template args");
    if (p != nullptr)
        internal_error("check_template_arg_list: too few template args");
}

// Besides answering whether the arguments fit, this completes them: a raw integer is replaced in
// the caller's list by a constant of the parameter's type. The replacement stays even if a later
// argument makes the result FALSE. When params is null, the template's own parameters are used.
a_boolean template_args_match_params(a_template_arg* args, a_symbol* template_symbol,
                                     template_param_list* params) {
    if (params == nullptr)
        params = get_template_supplement(template_symbol)->param_list;
    if (!template_args_complete(args, params))
        return FALSE;
    // Every argument must be acceptable: one that fails decides, whatever
    // the later ones give.
    a_template_arg* arg = args;
    for (template_param_record* p = params != nullptr ? params->parameters : nullptr; p != nullptr;
         p = p->next, arg = arg->next) {
        a_symbol_kind kind = p->symbol->kind;
        if (kind == sk_type) {
            if (arg->kind != tak_type)
                return FALSE;
            continue;
        }
        if (kind == sk_constant) {
            if (arg->kind != tak_nontype)
                return FALSE;
            a_type* declared = p->variant.constant != nullptr ? p->variant.constant->type : nullptr;
            // A declared type that names no parameter is not compared with the argument here. For
            // "template <class T, T N>" the type is known only now: with int for T, a value of
            // type long is refused, because the two types are not identical.
            a_boolean dependent = declared != nullptr && type_contains_template_param(declared);
            a_boolean error = FALSE;
            a_type* expected = scan_nontype_template_arg_for_param(
                template_symbol, p->symbol, p, args, FALSE, nullptr, params, nullptr, &error);
            if (error)
                return FALSE;
            if (arg->flags & 0x01) {
                // A raw integer becomes a constant of an integral parameter.
                if (expected == nullptr || !is_integral_type(expected))
                    return FALSE;
                a_constant* constant = alloc_constant(ck_integer);
                // The number is read from the shared field before the new constant's pointer
                // overwrites it two lines below. The flag is cleared after that, so that later
                // readers treat the field as a pointer.
                make_int_constant_of_value(int64_t(arg->variant.type), constant);
                constant->type = expected;
                arg->variant.constant = constant;
                arg->flags &= uint8_t(~0x01);
                continue;
            }
            a_constant* value = arg->variant.constant;
            if (dependent && value != nullptr && value->type != expected &&
                !f_identical_types(value->type, expected, 0))
                return FALSE;
            continue;
        }
        // A template template parameter.
        if (arg->kind != tak_template)
            return FALSE;
        a_symbol* argument =
            arg->variant.templ != nullptr ? arg->variant.templ->source_corresp.symbol : nullptr;
        template_symbol_supplement* own =
            scan_template_template_arg_for_param(template_symbol, p, args);
        // The argument's own parameter list must have the shape the parameter asks for. A template
        // for which no supplement is found can't be checked and is refused.
        template_symbol_supplement* given = get_template_supplement(argument);
        if (own == nullptr || given == nullptr ||
            !template_param_list_kinds_match(own->param_list, given->param_list))
            return FALSE;
    }
    return TRUE;
}

// Compares the headers of two declarations of the same template. This is stricter than
// template_param_list_kinds_match: the types of non-type parameters must be identical, and
// template parameters must have the same position and level. A difference in level gives FALSE
// without a message even when report is set.
a_boolean template_param_lists_equivalent(template_param_list* previous, template_param_list* list,
                                          a_boolean report, a_source_position* position) {
    int la = list_level(previous);
    int lb = list_level(list);
    if (la >= 0 && lb >= 0 && la != lb)
        return FALSE;
    a_boolean result = TRUE;
    template_param_record* a = previous != nullptr ? previous->parameters : nullptr;
    template_param_record* b = list != nullptr ? list->parameters : nullptr;
    template_param_record* last_b = nullptr;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        // If the new list turns out too short, the message is placed at its last parameter.
        // Without any parameter there is no such place, and the position passed in is used.
        last_b = b;
        a_boolean match = a->symbol->kind == b->symbol->kind;
        if (match && a->symbol->kind == sk_constant) {
            a_type* ta = a->variant.constant != nullptr ? a->variant.constant->type : nullptr;
            a_type* tb = b->variant.constant != nullptr ? b->variant.constant->type : nullptr;
            match = ta == tb || (ta != nullptr && tb != nullptr && f_identical_types(ta, tb, 0));
        } else if (match && a->symbol->kind == sk_class_template) {
            match = same_template(a->variant.template_info, b->variant.template_info);
        }
        // The walk continues after a mismatch, so every differing pair gets its own message when
        // report is set.
        if (!match) {
            if (report)
                error_at_sym(msg_incompatible_declaration, &b->source_position, a->symbol);
            result = FALSE;
        }
    }
    if (a != nullptr) {
        if (report)
            error_at(msg_too_few_params, last_b != nullptr ? &last_b->source_position : position);
        return FALSE;
    }
    if (b != nullptr) {
        if (report)
            error_at(msg_too_many_params, &b->source_position);
        return FALSE;
    }
    return result;
}

// Brings the headers of a redeclaration together with the earlier one. Defaults travel in both
// directions, so afterwards either list knows those given in the other: after "template <class T,
// class U = int>" and then "template <class T = char, class U>", both lists hold both defaults.
// Nothing is merged when the lists are not equivalent.
a_boolean merge_redeclared_template_params(template_param_list* list, a_source_position* position,
                                           a_symbol* template_symbol, a_boolean defaults_allowed) {
    template_symbol_supplement* info = template_symbol->variant.template_info;
    template_param_list* previous = info->param_list;
    if (!template_param_lists_equivalent(previous, list, TRUE, position))
        return FALSE;
    // The comparison above has shown that the lists have equal length, so a needs no null test in
    // the loop.
    template_param_record* a = previous->parameters;
    for (template_param_record* b = list->parameters; b != nullptr; a = a->next, b = b->next) {
        // Both declarations name the same parameter types.
        if (b->symbol->kind == sk_type && a->variant.type != nullptr && b->variant.type != nullptr)
            *b->variant.type->variant.template_param.extra_info =
                *a->variant.type->variant.template_param.extra_info;
        a_boolean old_default = (a->flags & tprf_has_default) != 0;
        a_boolean new_default = (b->flags & tprf_has_default) != 0;
        if (old_default && new_default) {
            error_at(msg_default_redefined, &b->source_position);
        } else if (old_default) {
            b->flags |= tprf_has_default;
            b->default_arg = a->default_arg;
            // The tokens have to move together with the parsed default. The functions that scan a
            // default prefer the tokens, so a default without them would be evaluated by
            // substitution alone.
            b->token_cache_2 = a->token_cache_2;
        } else if (new_default) {
            // A default in a place where none is allowed is reported and is not copied into the
            // earlier list, so later uses through that list don't see it.
            if (!defaults_allowed) {
                error_at(953, &b->source_position);
            } else {
                a->flags |= tprf_has_default;
                a->default_arg = b->default_arg;
                a->token_cache_2 = b->token_cache_2;
            }
        }
    }
    return TRUE;
}

// A default must be followed by defaults to the end of the list. For "class A = int, class B,
// class C" both B and C cause a message, each placed at A, the last parameter with a default
// before them. Defaults merged in from an earlier declaration set the same flag and count too.
void check_template_param_defaults(template_param_list* list) {
    template_param_record* last_default = nullptr;
    for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
        if (p->flags & tprf_has_default)
            last_default = p;
        else if (last_default != nullptr)
            error_at(msg_default_not_at_end, &last_default->source_position);
    }
}

// Reads the arguments written between the angle brackets, with "<" as the current token on entry.
// *rest becomes the first parameter without a written argument, from which a caller can go on with
// defaults. On an error the arguments read so far are still returned, so the caller has to free
// them.
a_template_arg* scan_given_template_args(a_symbol* template_symbol, template_param_list* params,
                                         template_param_record** rest, a_boolean* error) {
    *error = FALSE;
    get_token(); // "<"
    // A ">>" closes two lists only when this one is nested in another.
    const int depth = curr_scope_depth;
    // The counter is reached through the saved index, so the entry counted up here is the one
    // counted down after the arguments. Those may push and pop scopes of their own in between.
    if (depth >= 0)
        ++scope_stack[depth].nested_template_arg_list_count;
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    template_param_record* p = params != nullptr ? params->parameters : nullptr;
    a_boolean too_many = FALSE;
    if (curr_token != tok_gt && curr_token != tok_shift_right) {
        for (;;) {
            if (p == nullptr) {
                // One message is enough however many arguments are left over. They are still read
                // one by one, so that the closing ">" is found and parsing can go on behind the
                // list.
                if (!too_many)
                    error_at_sym(msg_too_many_args, &curr_token_pos, template_symbol);
                too_many = TRUE;
                *error = TRUE;
                skip_template_argument();
            } else {
                a_template_arg* arg = nullptr;
                if (p->symbol->kind == sk_type) {
                    arg = alloc_template_arg(tak_type);
                    a_type* type = nullptr;
                    scan_type_id(&type, nullptr);
                    arg->variant.type = type;
                    if (type == nullptr || is_error_type(type))
                        *error = TRUE;
                } else if (p->symbol->kind == sk_constant) {
                    arg = alloc_template_arg(tak_nontype);
                    a_boolean failed = FALSE;
                    // head holds the arguments read so far, which are those this parameter's type
                    // can refer to. In "A<long, 5>" for "template <class T, T N>", the 5 is
                    // scanned with the expected type long. If the type can't be determined, the
                    // expression is scanned without an expected type, so its tokens are still
                    // consumed.
                    a_type* expected = scan_nontype_template_arg_for_param(
                        template_symbol, p->symbol, p, head, FALSE, nullptr, params,
                        &curr_token_pos, &failed);
                    a_constant* value = alloc_constant(ck_error);
                    scan_template_argument_expression(failed ? nullptr : expected, value);
                    arg->variant.constant = value;
                    if (value->kind == ck_error)
                        *error = TRUE;
                } else if (p->symbol->kind == sk_class_template) {
                    arg = alloc_template_arg(tak_template);
                    a_source_position at = curr_token_pos;
                    template_symbol_supplement* own =
                        scan_template_template_arg_for_param(template_symbol, p, head);
                    a_symbol* given = scan_template_name_for_params(
                        own != nullptr ? own->param_list : nullptr, p->symbol, &at);
                    template_symbol_supplement* info = get_template_supplement(given);
                    if (info == nullptr || (info->flags & tssf_error_template) ||
                        info->il_template_entry == nullptr) {
                        *error = TRUE;
                        // The name scan may fail without reaching the end of the argument. The
                        // rest is skipped so that the loop meets a comma or a closing bracket and
                        // does not report a second error for the same argument.
                        if (curr_token != tok_comma && curr_token != tok_gt &&
                            curr_token != tok_shift_right)
                            skip_template_argument();
                    } else {
                        arg->variant.templ = info->il_template_entry;
                    }
                } else {
                    internal_error("scan_template_argument_list: template expected");
                }
                // Marks an argument that was written out. Those that scan_template_argument_list
                // adds from defaults don't get this flag.
                arg->flags |= taf_explicit;
                *tail = arg;
                tail = &arg->next;
                p = p->next;
            }
            if (curr_token == tok_comma) {
                get_token();
                continue;
            }
            break;
        }
    }
    // In "A<B<int>>" the inner list meets ">>" as one token. It is split so that its first half
    // closes this list and the second remains for the enclosing one. This has to happen before the
    // get_token below consumes the closing bracket.
    if (curr_token == tok_shift_right)
        split_double_greater();
    else if (curr_token != tok_gt)
        error_at(msg_expected_gt, &curr_token_pos);
    if (depth >= 0)
        --scope_stack[depth].nested_template_arg_list_count;
    if (curr_token == tok_gt)
        get_token();
    else
        *error = TRUE;
    *rest = p;
    return head;
}

// Gives a full argument list with one entry for each parameter. For "template <class T, class U =
// T*>" and "X<int>", the written part gives int and leaves U; the default of U is then made with
// the list holding int, and int* is appended. On an error everything is freed and null is
// returned.
a_template_arg* scan_template_argument_list(a_symbol* template_symbol, a_boolean* error) {
    template_param_list* params = template_symbol->variant.template_info->param_list;
    a_source_position start = curr_token_pos;
    template_param_record* p = nullptr;
    a_template_arg* head = scan_given_template_args(template_symbol, params, &p, error);
    a_template_arg** tail = &head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    // The arguments are appended one at a time, so a default sees the written arguments and also
    // the defaults completed before it. Building them separately and joining them later would
    // break a default that refers to an earlier defaulted parameter.
    for (; p != nullptr && !*error; p = p->next) {
        if (!(p->flags & tprf_has_default)) {
            // The message points at the start of the list, not at the token behind it, because
            // that is where the missing argument would have been written.
            error_at_sym(msg_too_few_args, &start, template_symbol);
            *error = TRUE;
            break;
        }
        // The default for the arguments before it.
        a_template_arg* arg = nullptr;
        if (p->symbol->kind == sk_type) {
            arg = alloc_template_arg(tak_type);
            arg->variant.type = scan_template_arg_in_instantiation_scope(template_symbol, p, head,
                                                                         params, &start, error);
        } else if (p->symbol->kind == sk_class_template) {
            arg = alloc_template_arg(tak_template);
            arg->variant.templ = scan_template_name_arg_in_instantiation_scope(template_symbol, p,
                                                                               head, params, error);
        } else {
            arg = alloc_template_arg(tak_nontype);
            scan_nontype_template_arg_for_param(template_symbol, p->symbol, p, head, TRUE,
                                                &arg->variant.constant, params, &start, error);
        }
        *tail = arg;
        tail = &arg->next;
    }
    if (*error) {
        free_template_arg_list(head);
        return nullptr;
    }
    return head;
}

// ---------------------------------------------------------------------------
// Substitution

a_template_arg* convert_template_args_for_params(template_param_list* params,
                                                 a_template_arg* given, a_source_position*) {
    // The same mapping from parameter kind to argument kind serves the check of the given
    // arguments and the placeholders added after them.
    auto kind_of = [](const template_param_record* p) {
        return p->symbol->kind == sk_type       ? tak_type
               : p->symbol->kind == sk_constant ? tak_nontype
                                                : tak_template;
    };
    // Each given argument must be of its parameter's kind, and no more
    // arguments than parameters.
    template_param_record* p = params != nullptr ? params->parameters : nullptr;
    a_template_arg* arg = given;
    for (; arg != nullptr && p != nullptr; arg = arg->next, p = p->next) {
        if (arg->kind != kind_of(p))
            return nullptr;
    }
    if (arg != nullptr)
        return nullptr;
    // The given list is only copied, so it stays with the caller. With three parameters and one
    // argument the result has three entries: the copy, and two of the right kind without a value,
    // for which template_args_complete still answers FALSE.
    a_template_arg* list = copy_template_arg_list(given);
    a_template_arg** tail = &list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    // Parameters beyond the given arguments have no value yet.
    for (; p != nullptr; p = p->next) {
        *tail = alloc_template_arg(kind_of(p));
        tail = &(*tail)->next;
    }
    return list;
}

// Builds the list in which the parameters are their own arguments: for "template <class T, int N>"
// it is <T, N>. This is how a template's class is named inside its own definition, and
// class_args_name_header compares with it. The list is newly allocated and belongs to the caller.
a_template_arg* template_arg_list_for_params(template_param_list* params) {
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    for (template_param_record* p = params != nullptr ? params->parameters : nullptr; p != nullptr;
         p = p->next) {
        a_template_arg* arg = alloc_template_arg(p->symbol->kind == sk_type       ? tak_type
                                                 : p->symbol->kind == sk_constant ? tak_nontype
                                                                                  : tak_template);
        if (p->symbol->kind == sk_type)
            arg->variant.type = p->variant.type;
        else if (p->symbol->kind == sk_constant)
            arg->variant.constant = p->variant.constant;
        else
            arg->variant.templ = p->variant.template_info->il_template_entry;
        arg->flags |= taf_explicit;
        *tail = arg;
        tail = &arg->next;
    }
    return head;
}

// Returns a new list and leaves the given one alone. An empty list also gives null, so a caller
// has to tell failure by *error and not by the result.
a_template_arg* substitute_template_args_in_arg_list(a_template_arg* list, a_template_arg* args,
                                                     template_param_list* params,
                                                     a_boolean* error) {
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    for (a_template_arg* arg = list; arg != nullptr; arg = arg->next) {
        a_template_arg* copy = alloc_template_arg(arg->kind);
        copy->flags = arg->flags;
        if (arg->kind == tak_type)
            copy->variant.type = substitute_type(arg->variant.type, args, params,
                                                 list_level(params), nullptr, 0, error);
        else if (arg->kind == tak_nontype)
            copy->variant.constant =
                substitute_constant(arg->variant.constant, args, params, error);
        else
            copy->variant.templ =
                substitute_template_template_arg(args, arg->variant.templ, params, error);
        *tail = copy;
        tail = &copy->next;
    }
    if (*error) {
        free_template_arg_list(head);
        return nullptr;
    }
    return head;
}

// Finds, in the class the arguments make, the member with the same name as the given one. With X
// for T, the member value of "A<T>" leads to whatever A<X> declares as value, which may be another
// kind of symbol in a specialization. Null without *error means that the class has no such member.
// The position is dereferenced and must not be null.
a_symbol* substitute_template_args_in_class_type(a_symbol* member, a_type* class_type,
                                                 a_template_arg* args, template_param_list* params,
                                                 a_source_position* position,
                                                 unsigned lookup_options, unsigned options,
                                                 a_boolean* error) {
    a_type* owner = substitute_type(class_type, args, params, list_level(params), position,
                                    options | sto_types_only, error);
    if (*error || owner == nullptr)
        return nullptr;
    // A class the arguments leave dependent still names the member.
    if (owner == class_type || type_tree_is_dependent(owner))
        return member;
    a_type* klass = skip_typerefs(owner);
    if (!is_class_kind_type(klass)) {
        *error = TRUE;
        return nullptr;
    }
    // Members can be looked up only in a completed class, so an instance that has merely been
    // named so far is completed first.
    if ((klass->flags & tf_incomplete) && language_dialect == ld_cplusplus)
        f_instantiate_template_class(klass);
    identifier_locator locator = {};
    // Only the name and the position are filled in. The symbol is left null so that the lookup
    // starts afresh and does not return the template's own member.
    locator.header = member->header;
    locator.position = *position;
    return lookup_member_in_class(&locator, klass, lookup_options, nullptr, nullptr);
}

a_type* substitute_template_args_in_type(a_type* type, a_template_param*, a_template_arg* args,
                                         a_source_position* position, unsigned options,
                                         a_boolean* error) {
    // Parameters of any level are replaced by position.
    return substitute_type(type, args, nullptr, -1, position, options, error);
}

a_type* substitute_template_args_for_params(a_type* type, a_template_arg* args,
                                            template_param_list* params,
                                            a_source_position* position, a_boolean* error) {
    return substitute_type(type, args, params, list_level(params), position, 0, error);
}

// Replaces the element type and the bound of an array type. With int for T and 3 for N, "T[N]"
// becomes int[3] with its size set. The original pointer is returned when neither part changed,
// and null goes together with *error.
a_type* substitute_array_type(unsigned options, a_type* array_type, a_template_arg* args,
                              template_param_list* params, a_source_position* position,
                              a_boolean* error) {
    auto& array = array_type->variant.array;
    a_type* element = array.element_type;
    a_type* new_element =
        substitute_type(element, args, params, list_level(params), position, options, error);
    // The flag tells which of two fields holds the bound: bound_constant while it is set,
    // number_of_elements once it is clear. It has to be tested before either one is read.
    a_boolean dependent_bound = (array.array_flags & atf_constant_bound) &&
                                array.bound_constant != nullptr &&
                                array.bound_constant->kind == ck_template_param;
    a_constant* new_bound = nullptr;
    if (dependent_bound)
        new_bound = substitute_constant(array.bound_constant, args, params, error);
    if (*error)
        return nullptr;
    if (new_element == element && (!dependent_bound || new_bound == array.bound_constant))
        return array_type;
    a_type* skipped = skip_typerefs(new_element);
    // The language has no arrays of functions, void, references or abstract classes. Typedefs are
    // skipped first, so that an argument given through a typedef is judged by the type behind it.
    if (skipped->kind == tk_routine || is_void_type(skipped) || is_reference_type(skipped) ||
        (is_class_kind_type(skipped) &&
         (skipped->variant.class_struct_union.class_flags1 & ctf1_abstract))) {
        *error = TRUE;
        return nullptr;
    }
    a_type* result = alloc_type(tk_array);
    copy_type_into(array_type, result);
    result->variant.array.element_type = new_element;
    // The copy brings along the size of the template's array type, which does not apply to the new
    // element type or bound. It is set again below once the bound is known.
    result->size = 0;
    if (dependent_bound) {
        if (new_bound->kind == ck_template_param) {
            result->variant.array.bound_constant = new_bound;
        } else if (new_bound->kind == ck_integer) {
            uint64_t value = new_bound->variant.integer_value;
            // A bound of zero fails, and so does a negative one: -1 is stored as a very large
            // 64-bit number, and the signedness of the constant tells it apart from an unsigned
            // bound of that size.
            if (value == 0 || (is_signed_integer_constant(new_bound) && int64_t(value) < 0)) {
                *error = TRUE;
                return nullptr;
            }
            result->variant.array.array_flags &= uint8_t(~atf_constant_bound);
            result->variant.array.number_of_elements = value;
        } else {
            *error = TRUE;
            return nullptr;
        }
    }
    // While the bound is still dependent there is no size to compute, and the array stays without
    // one until a later substitution. If the bound is known but the size can't be set, the
    // substitution fails.
    if (!(result->variant.array.array_flags & atf_constant_bound) &&
        !set_array_type_size(result, TRUE)) {
        *error = TRUE;
        return nullptr;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Instances

a_symbol* find_or_create_class_template_instance(a_symbol* template_symbol, a_template_arg** args) {
    // Takes over the caller's list: the arguments are freed, and *args is null on return whether
    // an instance was found or made. Equal arguments thus always lead to the same symbol, and this
    // is what lets instances be compared by pointer elsewhere.
    if (template_symbol == nullptr || template_symbol->kind != sk_class_template)
        internal_error("find_or_create_class_template_instance: not a class template");
    // Inside an instantiation a template template parameter may be bound to a real template. The
    // instance has to be recorded with that template, or the same class would exist once for each
    // name that leads to it.
    template_symbol = template_symbol_in_context(template_symbol);
    template_symbol_supplement* info = template_symbol->variant.template_info;
    for (a_symbol* s = info->instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        a_template_arg* have = s->variant.class_struct_union.type->variant.class_struct_union
                                   .extra_info->template_args_1;
        if (equiv_template_arg_lists(have, *args, etao_lenient)) {
            free_template_arg_list(*args);
            *args = nullptr;
            return s;
        }
    }
    a_symbol* instance = make_template_class_symbol(template_symbol);
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    supplement->next_instance = info->instances;
    info->instances = instance;
    // The new class is only a name with arguments. It stays incomplete, without members or size,
    // until f_instantiate_template_class replays the definition for it, so naming "A<int>*" does
    // not need A's definition.
    a_type* type = alloc_type(a_type_kind(info->class_key));
    type->flags |= tf_incomplete;
    instance->variant.class_struct_union.type = type;
    // The instance outlives the body that named it.
    type->variant.class_struct_union.extra_info->template_args_1 =
        copy_template_args_to_file_scope(*args);
    type->variant.class_struct_union.extra_info->template_entry = info->il_template_entry;
    vyr_enter_symbol_scope_info(&type->source_corresp, instance);
    // The parent field holds either a class or a namespace, and the flag on the symbol tells which
    // one may be read.
    if (instance->flags & sf_parent_is_class)
        vyr_make_class_member(nullptr, &type->source_corresp, instance->parent.class_type);
    else
        type->source_corresp.parent.namespace_entry = instance->parent.namespace_entry;
    // This has to be found out before the next line frees the list.
    const a_boolean dependent = template_arg_list_is_dependent(*args);
    free_template_arg_list(*args);
    *args = type->variant.class_struct_union.extra_info->template_args_1;
    if (dependent || (info->flags & tssf_template_template_param)) {
        // Never laid out; its members are the placeholders lookup makes.
        type->variant.class_struct_union.class_flags2 |= ctf2_template_dependent;
        // Clearing the incomplete flag keeps the instantiation functions away, since they act on
        // incomplete classes alone. The size and alignment of 1 are placeholders that give such a
        // class defined values, not the result of a layout.
        type->flags &= uint8_t(~tf_incomplete);
        instance->variant.class_struct_union.extra_info->scope_number = new_scope_number();
        type->size = 1;
        type->alignment = 1;
    } else {
        add_to_types_list(type, 0);
        update_befriending_classes_for_class(info, type);
    }
    *args = nullptr;
    return instance;
}

void update_befriending_classes_for_class(template_symbol_supplement* info, a_type* instance) {
    if (instance->kind == tk_union ||
        (instance->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return;
    // A member class template's copy in a class instance is befriended by
    // the classes that befriend the template it was copied from, too.
    for (int depth = 0; info != nullptr && depth < 64; ++depth) {
        for (a_befriending_class* b = info->befriending_classes; b != nullptr; b = b->next)
            make_class_friend_of_class(b->class_type, instance);
        a_symbol* from = info->prototype;
        info = from != nullptr && from->kind == sk_class_template &&
                       from->variant.template_info != info
                   ? from->variant.template_info
                   : nullptr;
    }
}

void befriend_routine_instance(template_symbol_supplement* info, a_routine* routine) {
    for (a_befriending_class* b = info->befriending_classes; b != nullptr; b = b->next)
        make_routine_friend_of_class(routine, b->class_type);
}

template_param_list* friend_template_declarator_headers = nullptr;

// Counts the template instances among a class and the classes around it. For A<int>::B::C<char>
// with a plain class B the result is 2, since B is stepped through without being counted.
int class_template_levels(a_type* class_type) {
    int levels = 0;
    for (a_type* c = class_type != nullptr ? skip_typerefs(class_type) : nullptr; c != nullptr;) {
        if (template_symbol_for_class_instance(c) != nullptr)
            ++levels;
        c = (c->source_corresp.flags2 & scf2_class_member) ? c->source_corresp.parent.class_type
                                                            : nullptr;
    }
    return levels;
}

a_boolean class_args_name_header(a_type* class_type, template_param_list* innermost) {
    a_type* klass = class_type != nullptr ? skip_typerefs(class_type) : nullptr;
    if (klass == nullptr || !is_class_kind_type(klass) ||
        template_symbol_for_class_instance(klass) == nullptr)
        return FALSE;
    // The outermost header is the outermost class's.
    int headers = 0;
    for (template_param_list* l = innermost; l != nullptr; l = l->enclosing_list)
        ++headers;
    // For "template <class T> template <class U>" there are two headers and innermost is the one
    // of U. The class A<T> has level 0, so one step outwards reaches the header of T; its member
    // class A<T>::B<U> has level 1 and needs no step. A class with more levels than there are
    // headers can't be named by them.
    const int level = class_template_levels(klass) - 1;
    if (level >= headers)
        return FALSE;
    template_param_list* list = innermost;
    for (int i = headers - 1; i > level; --i)
        list = list->enclosing_list;
    a_template_arg* own = template_arg_list_for_params(list);
    const a_boolean same = equiv_template_arg_lists(template_args_of_class(klass), own, 0);
    free_template_arg_list(own);
    return same;
}

a_type* dependent_class_type(a_type* class_type) {
    a_type* klass = class_type != nullptr ? skip_typerefs(class_type) : nullptr;
    return klass != nullptr && is_class_kind_type(klass) &&
                   (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent)
               ? klass
               : nullptr;
}

// Null also when class_type is the prototype itself, so that a lookup passed on to the prototype
// can't come back to the class it started from.
a_symbol* own_class_other_than(a_symbol* templ, a_type* class_type) {
    template_symbol_supplement* info = templ != nullptr ? templ->variant.template_info : nullptr;
    a_symbol* prototype = info != nullptr ? info->prototype_class : nullptr;
    return prototype != nullptr && prototype != class_type->source_corresp.symbol ? prototype
                                                                                  : nullptr;
}

// Finds the member class template that a name after "A<T>::" refers to in a definition outside the
// class. A<T> is a dependent instance without real members, so the name is looked up in the class
// template's prototype instead. This is valid only when the arguments are exactly the parameters
// of the matching header, which is tested first.
a_symbol* member_class_template_of_own_class(a_type* class_type, symbol_header* name,
                                             a_source_position position,
                                             template_param_list* innermost) {
    a_type* klass = dependent_class_type(class_type);
    if (klass == nullptr || name == nullptr || !class_args_name_header(klass, innermost))
        return nullptr;
    a_symbol* prototype = own_class_other_than(template_symbol_for_class_instance(klass), klass);
    if (prototype == nullptr)
        return nullptr;
    a_symbol* found = lookup_name_in_class_type(prototype->variant.class_struct_union.type,
                                                name->text, position);
    found = found != nullptr ? fundamental_symbol(found) : nullptr;
    return found != nullptr && found->kind == sk_class_template ? found : nullptr;
}

namespace {

// A member class of an instance, defined from the tokens of the class
// template's member class in the scope of the instance that declares it.
void instantiate_member_class(a_type* type, a_symbol* instance,
                              template_symbol_supplement* record) {
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    // Nothing is done without definition tokens, while the class is already being defined, or
    // after the depth limit has stopped it. The middle test lets the body mention its own class
    // without starting the replay again.
    if (record->definition_cache.head == nullptr || supplement->being_instantiated ||
        supplement->instantiation_suppressed || !(type->source_corresp.flags2 & scf2_class_member))
        return;
    // The innermost enclosing class made from a class template gives the
    // arguments.
    a_type* outer = type;
    // For A<int>::B::C the walk goes from C over B to A<int>, whose argument list then binds the
    // parameters used in C's body.
    while (outer != nullptr && (outer->source_corresp.flags2 & scf2_class_member) &&
           template_symbol_for_class_instance(outer) == nullptr)
        outer = outer->source_corresp.parent.class_type;
    a_symbol* templ = outer != nullptr ? template_symbol_for_class_instance(outer) : nullptr;
    if (templ == nullptr)
        return;
    // The count belongs to the template's member class, not to one instance, so a chain of
    // different instances that need each other is stopped too. Suppressing the instance keeps the
    // message from being repeated on later requests.
    if (record->active_instantiations >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, &curr_token_pos, instance);
        supplement->instantiation_suppressed = TRUE;
        return;
    }
    ++record->active_instantiations;
    supplement->being_instantiated = TRUE;
    type->kind = a_type_kind(record->class_key);
    // Needed in the body of the class that declares it (a data member, a
    // base of another member class): defined there, as it is written.
    a_type* parent = type->source_corresp.parent.class_type;
    // When the parent's body is the current scope, the parameters are already bound by the
    // instantiation in progress. Pushing another instantiation scope would define the class
    // outside its parent, so the tokens are replayed right where the parser stands.
    const a_boolean in_place = curr_scope_depth >= 0 &&
                               scope_stack[curr_scope_depth].kind == ssk_class &&
                               scope_stack[curr_scope_depth].assoc_type == parent;
    if (!in_place) {
        const int orig_depth = curr_scope_depth;
        // A definition outside the class template names the enclosing
        // instances' arguments by its own headers.
        if (record->definition_binds_class_args) {
            // The combined list is built once and kept with the instance, so a further use of the
            // same definition finds the same arguments.
            if (supplement->definition_args == nullptr)
                supplement->definition_args = enclosing_instances_args(type, nullptr);
            push_template_instantiation_scope(record->cache_param_list, type, type, instance, templ,
                                              supplement->definition_args, FALSE, 0);
        } else {
            push_template_instantiation_scope(class_template_info(outer), type, type, instance,
                                              templ, template_args_of_class(outer), FALSE, 0);
        }
        // The enclosing instances' levels only bind their arguments: the
        // diagnostics name the member class being instantiated.
        for (int depth = orig_depth + 1; depth < curr_scope_depth; ++depth)
            if (scope_stack[depth].kind == ssk_template_instantiation)
                scope_stack[depth].flags |= ssf_no_context_line;
    }
    // The kept tokens start behind the class name, either with ":" for the base classes or with
    // "{" for the body. Anything else means that the cache was filled wrongly.
    insert_cached_tokens_into_stream(&record->definition_cache);
    if (curr_token != tok_colon && curr_token != tok_lbrace)
        internal_error("f_instantiate_template_class: bad 1st token in cache");
    a_source_position end = null_source_position;
    // Outside its class it is an outermost class of its own.
    int saved_nesting = class_definition_nesting;
    if (!in_place)
        class_definition_nesting = 0;
    scan_class_definition(type, in_place ? curr_scope_depth : -1, curr_scope_depth, 0, FALSE,
                          FALSE, FALSE, &end);
    class_definition_nesting = saved_nesting;
    if (!in_place)
        pop_template_instantiation_scope();
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    supplement->being_instantiated = FALSE;
    --record->active_instantiations;
    // In place, the enclosing instance pairs its nested classes' members
    // when it is complete.
    if (!in_place) {
        record_member_instances_of_class(type);
        process_deferred_class_work_if_outermost();
    }
}

} // namespace

// The member class template entity a member class of an instance copies,
// when the class still waits for its definition.
template_symbol_supplement* member_class_to_instantiate(a_type* type) {
    // Besides finding the record, this may link the class to it, so the call is not a pure query.
    // Classes that are already complete, are themselves instances of a class template, or are
    // explicitly specialized give null.
    a_symbol* symbol = type->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
        !(type->flags & tf_incomplete) ||
        symbol->variant.class_struct_union.extra_info->class_template != nullptr ||
        symbol->variant.class_struct_union.extra_info->explicitly_specialized)
        return nullptr;
    if (template_symbol_supplement* record = class_symbol_template_info(symbol))
        return record;
    // A copy of a member class declared in the class template and defined
    // outside it: linked to the class template's member once that has its
    // definition.
    // A class of a member class template's instance copies the one of the
    // class template's own member when its copy in the outer instance has
    // no definition of it.
    template_symbol_supplement* record = nullptr;
    // The first round looks for the original without going through copies, and the second, which
    // does, runs only if the first finds no usable definition. A record counts when the original
    // is its prototype class and its definition tokens have been kept.
    for (a_boolean through_copies : {FALSE, TRUE}) {
        a_type* prototype = prototype_of_plain_member_class(type, through_copies);
        a_symbol* original = prototype != nullptr ? prototype->source_corresp.symbol : nullptr;
        if (original == nullptr || original == symbol ||
            (original->kind != sk_class_or_struct && original->kind != sk_union))
            continue;
        record = original->variant.class_struct_union.extra_info->member_class_template;
        if (record != nullptr && record->prototype_class == original &&
            record->definition_cache.head != nullptr)
            break;
        record = nullptr;
    }
    if (record == nullptr)
        return nullptr;
    // From here on the class is one of the record's instances, as if it had been linked when the
    // outer instance was made. The type gets the record's template entry at the same time, so that
    // symbol and type agree.
    a_class_symbol_supplement* supplement = symbol->variant.class_struct_union.extra_info;
    supplement->member_class_template = record;
    supplement->next_instance = record->instances;
    record->instances = symbol;
    type->variant.class_struct_union.extra_info->template_entry = record->il_template_entry;
    return record;
}

// TRUE means that an instantiation was attempted, not that the type is complete now: the template
// may have no definition yet, or the depth limit may have been reached. A caller that needs a
// complete type has to test tf_incomplete again.
a_boolean instantiate_template_class_if_needed(a_type* type) {
    if (type == nullptr || language_dialect != ld_cplusplus)
        return FALSE;
    type = skip_typerefs(type);
    // An array needs its element type complete, so A<int>[3][2] leads to A<int> after two steps.
    while (type->kind == tk_array)
        type = skip_typerefs(type->variant.array.element_type);
    if (is_class_kind_type(type) && (type->flags & tf_incomplete)) {
        if (template_symbol_supplement* record = member_class_to_instantiate(type)) {
            instantiate_member_class(type, type->source_corresp.symbol, record);
            return TRUE;
        }
    }
    if (!is_class_kind_type(type) || !(type->flags & tf_incomplete) ||
        template_symbol_for_class_instance(type) == nullptr)
        return FALSE;
    f_instantiate_template_class(type);
    return TRUE;
}

// Completes an instance by choosing the template or partial specialization it is made from,
// binding the arguments in a new scope and letting the class parser read the kept definition as if
// it stood in the source. It returns quietly when there is nothing to do or when it can't be done
// yet, so callers must look at tf_incomplete afterwards.
void f_instantiate_template_class(a_type* class_type) {
    a_type* type = skip_typerefs(class_type);
    if (!is_class_kind_type(type))
        internal_error("f_instantiate_template_class: not a class");
    a_symbol* instance = type->source_corresp.symbol;
    if (instance == nullptr ||
        !(instance->kind == sk_class_or_struct || instance->kind == sk_union))
        return;
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    a_symbol* templ = supplement->class_template;
    // A class without a template of its own can still be a member class of an instance. That case
    // has its own replay, with the arguments coming from the enclosing instance.
    if (templ == nullptr) {
        if (template_symbol_supplement* record = member_class_to_instantiate(type))
            instantiate_member_class(type, instance, record);
        return;
    }
    if (!(type->flags & tf_incomplete) ||
        (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent) ||
        supplement->instantiation_suppressed || supplement->explicitly_specialized)
        return;
    // The instance is made from the most specialized partial specialization
    // that matches it, with the arguments deduced for its parameters.
    a_symbol* primary = original_class_template_symbol(templ);
    if (primary->variant.template_info->partial_specializations != nullptr &&
        !supplement->being_instantiated) {
        a_template_arg* deduced = nullptr;
        a_symbol* partial = select_partial_specialization(type, primary, instance, &deduced);
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        // The deduced arguments of an earlier attempt are replaced. This is why the block is
        // skipped while the instance is being instantiated: the replay in progress still uses that
        // list.
        free_template_arg_list(extra->template_args_2);
        extra->template_args_2 = deduced;
        templ = partial != nullptr ? partial : primary;
        supplement->class_template = templ;
    }
    template_symbol_supplement* info = templ->variant.template_info;
    // The template has only been declared so far. The need is noted on the instance, which stays
    // incomplete, and no error is given here, since a use that does not need the complete class is
    // still valid.
    if (!info->defined || info->definition_cache.head == nullptr) {
        supplement->instantiation_required = TRUE;
        return;
    }
    if (supplement->being_instantiated)
        return;
    // A template whose body needs the next instance, as A<N> using A<N + 1>, makes a new class
    // each time, so being_instantiated never stops it. The count over all active instances of the
    // template does.
    if (info->active_instantiations >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, &curr_token_pos, instance);
        supplement->instantiation_suppressed = TRUE;
        return;
    }
    parse_outside_definition_of_copy(templ);
    ++info->active_instantiations;
    // Set before the tokens are replayed, so that a mention of the class inside its own body
    // returns early at the test above instead of starting a second replay.
    supplement->being_instantiated = TRUE;
    type->kind = a_type_kind(info->class_key);
    a_template_arg* args = template_args_of_class(type);
    template_param_list* params = definition_params_of_instance(type, &args);
    push_template_instantiation_scope(params, type, type, instance, templ, args, FALSE, 0);
    insert_cached_tokens_into_stream(&info->definition_cache);
    if (curr_token != tok_colon && curr_token != tok_lbrace)
        internal_error("f_instantiate_template_class: bad 1st token in cache");
    a_source_position end = null_source_position;
    // An instance is listed with the file scope's types. It is an outermost
    // class of its own: its member bodies are queued for the deferred work
    // even when it is completed inside another class's body.
    int saved_nesting = class_definition_nesting;
    class_definition_nesting = 0;
    scan_class_definition(type, 0, curr_scope_depth, 0, FALSE, TRUE, FALSE, &end);
    class_definition_nesting = saved_nesting;
    pop_template_instantiation_scope();
    // The rest of the replayed tokens and the marker that ends them.
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    // The flag and the count are restored before the deferred work runs, so that work starts with
    // this instance no longer counted as active.
    supplement->being_instantiated = FALSE;
    --info->active_instantiations;
    record_member_instances_of_class(type);
    process_deferred_class_work_if_outermost();
}

// ---------------------------------------------------------------------------
// Facts about instances the scope stack asks for

a_template_arg* enclosing_instances_args(a_type* class_type, a_template_arg* own) {
    // Puts the arguments of the enclosing classes in front, outermost first, which is the order of
    // the headers in an outside definition. For A<int>::B<char> with the own list <char>, the
    // result is <int, char>. All entries are copies, so the lists of the classes stay untouched
    // and the result belongs to the caller.
    a_template_arg* combined = copy_template_arg_list(own);
    for (a_type* outer = class_type; outer->source_corresp.flags2 & scf2_class_member;) {
        outer = outer->source_corresp.parent.class_type;
        if (outer == nullptr)
            break;
        a_template_arg* more = copy_template_arg_list(template_args_of_class(outer));
        // tail starts at the list head itself, so an enclosing class without arguments works too:
        // the combined list then simply becomes the new head.
        a_template_arg** tail = &more;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = combined;
        combined = more;
    }
    return combined;
}

// Returns the parameters to bind and sets *args to the arguments that go with them; the two must
// be used as a pair. A definition written outside the enclosing class template has headers for the
// outer levels too, and so needs their arguments as well. The list set in *args stays with the
// class or its supplement and must not be freed by the caller.
template_param_list* definition_params_of_instance(a_type* class_type, a_template_arg** args) {
    a_symbol* templ = template_symbol_for_class_instance(class_type);
    *args = template_args_of_class(class_type);
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* instance = class_type->source_corresp.symbol;
    if (!info->definition_binds_class_args || instance == nullptr)
        return info->param_list;
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    if (supplement->definition_args == nullptr)
        supplement->definition_args = enclosing_instances_args(class_type, *args);
    *args = supplement->definition_args;
    return info->cache_param_list;
}

template_param_list* class_template_info(a_type* class_type) {
    a_symbol* templ = template_symbol_for_class_instance(class_type);
    if (templ == nullptr || templ->kind != sk_class_template)
        internal_error("class_template_info: not a class template instance");
    return templ->variant.template_info->param_list;
}

a_boolean instantiation_in_same_class_context(a_type*) {
    // Only prototype instantiations ask, and class templates have no
    // prototype parse yet.
    return FALSE;
}

a_namespace* template_definition_namespace(a_symbol* template_symbol) {
    // For a template that is a class member the parent field holds the class, so the namespace
    // must not be read from it. Null therefore means either no template or a member template.
    if (template_symbol == nullptr || (template_symbol->flags & sf_parent_is_class))
        return nullptr;
    return template_symbol->parent.namespace_entry;
}
