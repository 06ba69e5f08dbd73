// Declaration initializers: which form an initializer takes, the constant
// or dynamic initialization it gives the variable, the code that runs a
// dynamic initialization (an initialization statement, a guarded local
// static, or the unit's list of dynamic initializations), and the checks of
// objects declared without an initializer.

#include "parser/qor/decl_inits.h"
#include "parser/qor/lower_init.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_init.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

constexpr int msg_incomplete_type = 70;
constexpr int msg_parameter_initializer = 78;
constexpr int msg_may_not_be_initialized = 145;
constexpr int msg_already_initialized = 148;
constexpr int msg_unreachable_initialization = 185;
constexpr int msg_reference_needs_initializer = 252;
constexpr int msg_const_needs_initializer = 257;
constexpr int msg_brace_not_allowed = 285;
constexpr int msg_uninitialized_member = 369;
constexpr int msg_uninitialized_const_field = 370;
// The msg_new_ messages are for an object that has no variable to name; check_new_initializer
// picks them when it is called without a symbol.
constexpr int msg_new_const_needs_initializer = 516;
constexpr int msg_new_uninitialized_member = 517;
constexpr int msg_const_class_needs_initializer = 811;
constexpr int msg_new_const_class_needs_initializer = 812;
constexpr int msg_static_in_statement_expression = 1232;
constexpr int msg_const_dynamic_initialization = pa_message(88);

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean inside_function() {
    return function_scope_depth != -1;
}

// The answer decides whether a dynamic initialization inside a function gets a local static record
// or is attached directly to the variable.
a_boolean has_static_storage(const a_variable* variable) {
    return variable->storage_kind == 0 || variable->storage_kind == 1 ||
           variable->storage_kind == 3;
}

// A zero element count alone does not mean an unknown bound. "int a[0]" also counts zero elements
// but carries atf_explicit_zero_bound, and a variable-length array carries atf_vla; "int a[]" has
// none of the four flags.
a_boolean is_unknown_bound_array(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_array &&
           !(type->variant.array.array_flags &
             (atf_constant_bound | atf_expr_bound | atf_explicit_zero_bound | atf_vla)) &&
           type->variant.array.number_of_elements == 0;
}

a_boolean is_const_type(a_type* type) {
    return qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_const);
}

a_boolean is_dependent_class(a_type* class_type) {
    return (class_type->variant.class_struct_union.class_flags2 & ctf2_template_dependent) != 0;
}

// Returns null for a type without a symbol, or whose resolved symbol is not a class, structure or
// union. The kind is tested after fundamental_symbol, because extra_info may only be read from the
// class symbol itself. Callers must handle the null.
a_class_symbol_supplement* class_info(a_type* class_type) {
    a_symbol* symbol = class_type->source_corresp.symbol;
    if (symbol == nullptr)
        return nullptr;
    symbol = fundamental_symbol(symbol);
    if (symbol->kind != sk_class_or_struct && symbol->kind != sk_union)
        return nullptr;
    return symbol->variant.class_struct_union.extra_info;
}

// Null, for a null symbol or another kind of symbol, means "not an object".
// scan_declaration_initializer reports that to the user, while check_new_initializer treats it as
// an internal error.
a_variable* variable_of_symbol(a_symbol* symbol) {
    if (symbol == nullptr)
        return nullptr;
    if (symbol->kind == sk_variable)
        return symbol->variant.variable.ptr;
    if (symbol->kind == sk_static_data_member)
        return symbol->variant.static_data_member.ptr;
    return nullptr;
}

// A structure or union with a const member (C++: or a reference member),
// directly or in a member structure.
a_boolean class_has_const_or_reference_member(a_type* class_type) {
    for (a_field* field = class_type->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        if (is_reference_type(field->type)) {
            // In C a reference member is passed over and the search goes on with the next field.
            if (in_cplusplus())
                return TRUE;
            continue;
        }
        // An array member is judged by its innermost element, so a member structure is also found
        // inside "T a[2][3]".
        a_type* type = skip_typerefs(field->type);
        if (type->kind == tk_array)
            type = skip_typerefs(innermost_array_element_type(type));
        // Constness of a member of class type does not count here; the recursive test below looks
        // at that class's own members instead.
        if (is_const_type(field->type) && !is_class_kind_type(type))
            return TRUE;
        // Comparing with class_type keeps a field of the class's own type from recursing without
        // end.
        if (is_class_kind_type(type) && type != class_type &&
            class_has_const_or_reference_member(type))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Scopes of an initializer

// What scan_declaration_initializer pushed so that names in the initializer
// are found as at the declaration.
struct an_initializer_scopes {
    // At most one of the two marks is set by a push, and pop_initializer_scopes undoes exactly
    // what they record.
    a_boolean namespaces;
    a_boolean class_reactivation;
};

// A null symbol pushes nothing. The marks are cleared before the first return, so the matching pop
// is valid on every path.
void push_initializer_scopes(a_symbol* symbol, an_initializer_scopes* pushed) {
    *pushed = an_initializer_scopes{};
    if (symbol == nullptr)
        return;
    if (symbol->kind == sk_static_data_member) {
        a_type* class_type =
            (symbol->flags & sf_parent_is_class) ? symbol->parent.class_type : nullptr;
        if (class_type == nullptr)
            return;
        // While the class is still incomplete the declaration must stand inside it, so its scope
        // is already open and nothing is pushed.
        if (is_incomplete_type(class_type)) {
            if (class_scope_nesting == 0)
                assertion_failed(__FILE__, __LINE__, "scan_declaration_initializer:",
                                 "member of an incomplete class declared outside it");
            return;
        }
        if (scope_stack[curr_scope_depth].flags2 & ssf2_instantiation_mode)
            return;
        push_class_reactivation_scope(class_type, 0);
        pushed->class_reactivation = TRUE;
        return;
    }
    // A qualified definition at namespace level looks names up in the
    // declared entity's namespace.
    if (symbol->flags & sf_parent_is_class)
        return;
    // For "int N::x = y;" this makes y be looked up in N first. Away from namespace level nothing
    // is pushed, since the enclosing scopes are already on the stack.
    a_namespace* ns = symbol->parent.namespace_entry;
    if (ns == nullptr || curr_scope_depth != namespace_scope_depth)
        return;
    push_namespace_reactivation_scopes(ns, FALSE);
    pushed->namespaces = TRUE;
}

void pop_initializer_scopes(an_initializer_scopes* pushed) {
    if (pushed->class_reactivation)
        pop_class_reactivation_scope();
    if (pushed->namespaces)
        pop_namespace_reactiveation_scope();
}

// ---------------------------------------------------------------------------
// Forms of initializer

// A scalar: an optional "{", one value, an optional ",", the "}".
a_constant* scan_scalar_declaration_initializer(a_type* type, a_boolean is_static,
                                                a_dynamic_init** init, an_init_state* state) {
    a_boolean brace = curr_token == tok_lbrace;
    if (brace)
        accept_initializer_lbrace();
    // A static object in C needs a constant value, so a value computed at run time is accepted
    // only in C++ or for an automatic object.
    a_boolean dynamic_allowed = in_cplusplus() || !is_static;
    a_constant* constant = scan_scalar_initializer(dynamic_allowed, is_static, FALSE, type, init);
    if (brace) {
        // The comma is optional, so its result is not tested: both "{ 5 }" and "{ 5, }" are
        // accepted.
        accept_token(tok_comma);
        expect_initializer_rbrace(state);
    } else {
        // Without braces the value's own end is the initializer's end;
        // scan_declaration_initializer later stores it in the variable's init_range.
        state->end_position = expr_end_position;
    }
    return constant;
}

// The type completed by the initializer becomes the variable's.
void update_initialized_variable_type(a_variable* variable, a_type* type) {
    variable->type = type;
    // Alignment is worked out only for a type free of errors.
    if (!type_contains_error_type(type))
        vyr_finish_variable_alignment(variable);
}

// A brace-enclosed (or string) initializer of a variable.
a_constant* scan_variable_brace_initializer(a_symbol* symbol, a_variable* variable, a_type** type,
                                            an_init_state* state, a_dynamic_init** init,
                                            a_source_position* position) {
    // Kept for comparison: get_initializer may replace *type, as when "int a[] = {1, 2}" becomes
    // an array of two elements, and then the variable's type must follow.
    a_type* declared = *type;
    a_constant* constant = get_initializer(type, state, nullptr, nullptr, FALSE);
    // Must come after get_initializer, so that it sees the completed type.
    a_type* skipped = skip_typerefs(*type);
    // The elements of an array of a class with a destructor are destroyed
    // like the array's default-constructed elements are.
    a_type* object =
        skipped->kind == tk_array ? skip_typerefs(innermost_array_element_type(skipped)) : skipped;
    // An error constant asks for no destructor, so it stays a plain constant and does not reach
    // the aggregate check below.
    a_routine* destructor = is_class_kind_type(object) && constant->kind != ck_error
                                ? destructor_for_class_type(object, object, position, FALSE, TRUE)
                                : nullptr;
    // Destruction hangs on a dynamic initialization, so the list is moved into one and the
    // function returns null. The caller relies on getting either a constant or an init, not both.
    if (destructor != nullptr) {
        if (constant->kind != ck_aggregate)
            assertion_failed(__FILE__, __LINE__, "scan_variable_brace_initializer:",
                             "class initializer not an aggregate");
        *init = alloc_dynamic_init(dik_nonconstant_constant);
        (*init)->operand.constant = constant;
        (*init)->destructor = destructor;
        constant = nullptr;
    } else if (constant->kind != ck_string && constant->kind != ck_aggregate &&
               constant->kind != ck_error) {
        assertion_failed(__FILE__, __LINE__,
                         "scan_variable_brace_initializer:", "not a string or an aggregate");
    }
    // A union is left out of this check. C++ reports the member as an error, C only as a warning.
    if (state->uninitialized_const_member && skipped->kind != tk_union) {
        if (in_cplusplus())
            error_at_sym(msg_uninitialized_member, position, symbol);
        else
            warning_at_sym(msg_uninitialized_const_field, position, symbol);
    }
    // The types are compared by pointer. The variable is null when the declaration has already
    // failed, and then only the caller's type is updated.
    if (variable != nullptr && declared != *type)
        update_initialized_variable_type(variable, *type);
    return constant;
}

// GNU: a static array initialized by one array expression takes its bound.
a_constant* scan_array_expression_initializer(a_variable* variable, a_type** type) {
    // Starting as an error constant gives the kind tests below a defined value. The local is only
    // a work area; the result is copied into an allocated constant at the end.
    a_constant value;
    make_error_constant(&value);
    scan_initializer_for_array(*type, &value);
    if (is_unknown_bound_array(*type)) {
        a_type* initializer_type = value.kind != ck_error ? skip_typerefs(value.type) : nullptr;
        // An initializer of type "int[3]" gives the array three elements. An error, or a value
        // that is not an array of known bound, falls back to one, so the variable still ends up
        // with a complete type.
        uint64_t count = 1;
        if (initializer_type != nullptr && initializer_type->kind == tk_array &&
            !is_unknown_bound_array(initializer_type))
            count = initializer_type->variant.array.number_of_elements;
        *type = complete_array_type(*type, count);
        if (variable != nullptr)
            update_initialized_variable_type(variable, *type);
    }
    a_constant* constant = alloc_constant(ck_error);
    copy_constant(&value, constant);
    return constant;
}

// A constant made while a function was parsed, copied into the file-scope
// region for a static object.
a_constant* file_scope_copy(a_constant* constant) {
    // A constant already in the file-scope region is returned as it is, so the result may be the
    // argument itself and not a fresh copy.
    if (in_file_scope_region(constant))
        return constant;
    a_memory_region saved = no_region;
    // The switch must be paired with switch_back_to_region; otherwise later allocations for the
    // function would land in the file-scope region.
    switch_to_file_scope_region(&saved);
    a_constant* copy = copy_constant_tree(constant, nullptr, 0);
    // The string's bytes get storage in the file-scope region too, so the copy does not point into
    // the function's memory. The copy goes by length, which keeps embedded null characters.
    if (copy->kind == ck_string && copy->variant.string.value != nullptr) {
        char* bytes = static_cast<char*>(alloc_il_entry(size_t(copy->variant.string.length)));
        std::memcpy(bytes, copy->variant.string.value, size_t(copy->variant.string.length));
        copy->variant.string.value = bytes;
    }
    switch_back_to_region(saved);
    return copy;
}

// The constant of an initialization is lowered at once where the lowering
// of initializers asks for it.
void lower_initializer_constant(a_constant* constant) {
    // A null constant is accepted, so callers need not test for one.
    if (initializer_extensions_a && constant != nullptr)
        lower_dynamic_init_if_enabled(constant);
}

} // namespace

// ---------------------------------------------------------------------------
// Class marks

a_boolean class_has_constructors(a_type* class_type) {
    // A class without class information counts as having no constructors.
    a_class_symbol_supplement* info = class_info(class_type);
    return info != nullptr && info->constructor != nullptr;
}

// Returns null both when there is no destructor and when its symbol does not resolve to a member
// function.
a_routine* class_destructor(a_type* class_type) {
    a_class_symbol_supplement* info = class_info(class_type);
    if (info == nullptr || info->destructor == nullptr)
        return nullptr;
    a_symbol* destructor = fundamental_symbol(info->destructor);
    if (destructor->kind != sk_member_function)
        return nullptr;
    return destructor->variant.routine.ptr;
}

// C structures and unions are always aggregates; a C++ class is one when
// its completion marked it so. A class without class information has
// nothing that would make it less.
a_boolean class_is_aggregate(a_type* class_type) {
    a_class_symbol_supplement* info = class_info(class_type);
    return !in_cplusplus() || info == nullptr || (info->aggregate_flags & csb2_aggregate);
}

// Reads marks kept on the class and does not walk its fields as
// class_has_const_or_reference_member does. The const mark counts in C and C++, the reference mark
// only in C++.
a_boolean class_has_const_or_reference_mark(a_type* class_type) {
    if (class_type->variant.class_struct_union.class_flags2 & ctf2_has_const_member)
        return TRUE;
    a_class_symbol_supplement* info = class_info(class_type);
    return in_cplusplus() && info != nullptr && (info->special_flags & csb1_reference_member);
}

// A class without class information counts as trivial, which makes check_default_initialization
// leave its objects alone.
a_boolean class_is_trivially_default_constructible(a_type* class_type) {
    a_class_symbol_supplement* info = class_info(class_type);
    return info == nullptr || (info->aggregate_flags & csb2_trivial_default_construction);
}

// ---------------------------------------------------------------------------
// Declaration initializers

void scan_declaration_initializer(a_symbol* symbol, a_source_position* position,
                                  a_boolean block_extern_redeclaration, a_boolean parenthesized,
                                  a_boolean is_parameter, a_boolean* incomplete_type,
                                  decl_position_block* positions) {
    // Cleared first, so it ends up TRUE only on the path that reports an incomplete type.
    if (incomplete_type != nullptr)
        *incomplete_type = FALSE;
    a_variable* variable = nullptr;
    // A first guess from the place of the declaration, used to scan the initializer when there is
    // no variable; a real variable's storage replaces it below.
    a_boolean is_static = !inside_function();
    a_boolean failed = FALSE;
    if (is_parameter) {
        error_at(msg_parameter_initializer, position);
        failed = TRUE;
    } else if ((variable = variable_of_symbol(symbol)) != nullptr) {
        // A static data member is static whatever its storage kind says.
        is_static = symbol->kind == sk_static_data_member || has_static_storage(variable);
    } else {
        error_at_sym(msg_may_not_be_initialized, position, symbol);
        failed = TRUE;
    }
    // After an error the initializer is still scanned, against the error type, so that its tokens
    // are consumed and parsing goes on behind it.
    a_type* type = variable != nullptr ? variable->type : get_error_type();
    if (!failed) {
        a_type* skipped = skip_typerefs(type);
        // A class template instance has to be completed before the tests below, or it would be
        // taken for an incomplete type.
        instantiate_template_class_if_needed(type);
        // "int a[] = {1, 2}" is allowed although the array is incomplete, because the initializer
        // supplies the bound; only the element type has to be complete.
        a_boolean object =
            is_object_type(type) ||
            (skipped->kind == tk_array && !is_incomplete_type(skipped->variant.array.element_type));
        if (block_extern_redeclaration) {
            error_at_sym(msg_may_not_be_initialized, position, symbol);
            failed = TRUE;
        } else if (variable->init_kind != 0) {
            error_at_sym(msg_already_initialized, position, symbol);
            failed = TRUE;
        } else if (!object && !is_reference_type(type)) {
            if (is_incomplete_type(type)) {
                error_at(msg_incomplete_type, position);
                if (incomplete_type != nullptr)
                    *incomplete_type = TRUE;
            } else {
                error_at_sym(msg_may_not_be_initialized, position, symbol);
            }
            failed = TRUE;
        }
    }
    if (failed)
        type = get_error_type();

    an_initializer_scopes scopes;
    // After a failure no scopes are pushed, but the pop still runs on both ways out of the
    // function.
    push_initializer_scopes(failed ? nullptr : symbol, &scopes);

    a_type* skipped = skip_typerefs(type);
    a_boolean brace = curr_token == tok_lbrace;
    // A C++ class that is not an aggregate takes no brace list. A dependent class is let through,
    // as this cannot be decided before it is instantiated.
    if (in_cplusplus() && brace && is_class_kind_type(skipped) && !class_is_aggregate(skipped) &&
        !is_dependent_class(skipped)) {
        error_at_type(msg_brace_not_allowed, &curr_token_pos, type);
        // The error type sends the list to scan_variable_brace_initializer further down, which
        // reads past it. "failed" stays unset, so the variable still gets an initialization.
        type = get_error_type();
        skipped = type;
    }

    an_init_state state;
    init_init_state(&state, is_static, FALSE);
    a_source_position start = curr_token_pos;
    a_constant* constant = nullptr;
    a_dynamic_init* init = nullptr;
    if (parenthesized) {
        get_token();
        // A type that depends on a template parameter keeps its arguments
        // for each instance.
        a_boolean dependent = in_cplusplus() && in_template_definition_context() &&
                              skipped->kind != tk_array && type_tree_is_dependent(type);
        // Arguments in parentheses go to a constructor only if the class has one or may have one
        // once instantiated. Other types, as in "int x(5);", take a single value in the branch
        // below.
        if (dependent || (in_cplusplus() && is_class_kind_type(skipped) &&
                          (class_has_constructors(skipped) || is_dependent_class(skipped)))) {
            if (dependent || is_dependent_class(skipped))
                scan_paren_initializer_list(&init);
            else
                scan_ctor_initializer_args(skipped, 0, position, TRUE, &init);
        } else {
            // Makes ")" a stopping point while the value is scanned. It must be removed again
            // before the ")" itself is consumed.
            add_stop_token(tok_rparen);
            a_boolean dynamic_allowed = in_cplusplus() || !is_static;
            constant = scan_scalar_initializer(dynamic_allowed, is_static, FALSE, type, &init);
            remove_stop_token(tok_rparen);
            // Taken before the next call consumes the ")", so the initializer's range ends at the
            // parenthesis.
            state.end_position = curr_token_pos;
            expect_rparen_ignoring_stop();
        }
    } else if (!is_array_or_class_type(skipped) &&
               !(brace && (is_error_type(skipped) || skipped->kind == tk_template_param))) {
        // Scalars and references come here, and so does an error or template parameter type
        // without a brace. With a brace those two go to the last branch, which can read a whole
        // list.
        constant = scan_scalar_declaration_initializer(type, is_static, &init, &state);
    } else if (is_class_kind_type(skipped) && !brace &&
               (in_cplusplus() || !is_static || vyr_names_target_type(type))) {
        // Handles "S a = b;". In C a static object comes here only when vyr_names_target_type
        // accepts its type.
        scan_copy_initializer_expression(type, &init);
        state.end_position = expr_end_position;
    } else if (gnu_mode && !brace && is_static) {
        constant = scan_array_expression_initializer(failed ? nullptr : variable, &type);
        state.end_position = expr_end_position;
    } else {
        // What remains is a brace list, or an unbraced initializer such as a string literal for an
        // array.
        constant = scan_variable_brace_initializer(symbol, failed ? nullptr : variable, &type,
                                                   &state, &init, position);
    }

    // The tokens have been consumed and the error reported, so nothing is recorded. From here on
    // the variable is not null.
    if (failed) {
        pop_initializer_scopes(&scopes);
        return;
    }
    if (parenthesized)
        variable->flags |= vf_direct_initialization;
    // An error constant stands in when scanning gave nothing, which keeps the rule of exactly one
    // result that is asserted below.
    if (constant == nullptr && init == nullptr)
        constant = alloc_error_constant();
    if (state.incomplete)
        variable->flags |= vf_incomplete_initializer;
    // Decides whether a constant can stay one. At file scope "int x = 5;" stays a constant; as an
    // automatic variable it becomes a dik_constant initialization that runs at the declaration.
    if (constant != nullptr && init == nullptr) {
        a_type* class_type = skip_typerefs(type);
        a_routine* destructor =
            is_class_kind_type(class_type)
                ? destructor_for_class_type(class_type, class_type, position, FALSE, TRUE)
                : nullptr;
        // A static list with elements computed at run time needs code for
        // them.
        a_boolean computed = is_static && in_cplusplus() && constant_has_dynamic_elements(constant);
        // A class with a destructor needs a dynamic initialization even for a constant value,
        // because the destructor is recorded there.
        if (destructor != nullptr || !is_static || computed) {
            // Every automatic initialization runs where the declaration
            // stands.
            init = alloc_dynamic_init(computed ? dik_nonconstant_constant : dik_constant);
            init->operand.constant = constant;
            init->destructor = destructor;
            constant = nullptr;
        }
    }
    // Both null or both set would make the branches below lose or misplace the value.
    if ((constant == nullptr) == (init == nullptr))
        assertion_failed(__FILE__, __LINE__, "scan_declaration_initializer:",
                         "not exactly one of constant and dynamic initialization");
    // An object of a class with a destructor initialized from an expression
    // is destroyed like any other.
    if (init != nullptr && init->destructor == nullptr && in_cplusplus() &&
        is_class_kind_type(skipped))
        init->destructor = destructor_for_class_type(skipped, skipped, position, FALSE, TRUE);
    if (init != nullptr) {
        // The variable was already marked above; the initialization carries the mark as well.
        if (state.incomplete)
            init->flags |= dif_incomplete_initializer;
        a_local_static_init* record = nullptr;
        a_statement* statement = nullptr;
        gen_dynamic_initialization(variable, init, &record, position, &statement);
        // Only these two kinds hold a constant in the operand; the other kinds use it for
        // something else, such as the constructor routine.
        if (init->kind == dik_constant || init->kind == dik_nonconstant_constant)
            lower_initializer_constant(init->operand.constant);
    } else if (is_static && inside_function() && symbol->kind == sk_variable) {
        // A block-scope static.
        if (constant->kind == ck_aggregate || has_non_file_scope_ref(constant)) {
            make_local_static_variable_init(variable, nullptr, 1, constant, nullptr);
            lower_initializer_constant(constant);
        } else {
            variable->init_kind = 1;
            // The variable outlives the function's memory, so its constant must lie in the
            // file-scope region.
            variable->initializer.constant = file_scope_copy(constant);
        }
        variable->flags |= vf_initialized;
    } else {
        variable->init_kind = 1;
        variable->initializer.constant = constant;
        variable->flags |= vf_initialized;
        lower_initializer_constant(constant);
    }
    // An initialized variable has its value before any use.
    if (symbol->kind == sk_variable)
        symbol->variant.variable.flags |= svf_set;
    // The start comes from the recorded declaration positions when they are set (nonzero seq),
    // else from the initializer's first token.
    variable->init_range.start = positions != nullptr && positions->range_4.start.seq != 0
                                     ? positions->range_4.start
                                     : start;
    variable->init_range.end = state.end_position;
    pop_initializer_scopes(&scopes);
}

// Attaches init to the variable and arranges for it to run and be destroyed. At file scope it
// joins the unit's list, for a local static it goes into a local static record, and for an
// automatic variable onto the variable itself. Either output pointer may be null.
void gen_dynamic_initialization(a_variable* variable, a_dynamic_init* init,
                                a_local_static_init** local_static_record,
                                a_source_position* position, a_statement** statement) {
    // Both outputs are cleared first, so a null result tells the caller that no record or
    // statement was made.
    if (local_static_record != nullptr)
        *local_static_record = nullptr;
    if (statement != nullptr)
        *statement = nullptr;
    a_boolean is_static = has_static_storage(variable);
    a_boolean in_condition = FALSE;
    if (!inside_function()) {
        // Both are kept for the whole unit, so they may not lie in a function's memory region.
        if (!in_file_scope_region(variable) || !in_file_scope_region(init))
            assertion_failed(__FILE__, __LINE__, "gen_dynamic_initialization:",
                             "file-scope initialization outside the file-scope region");
        variable->init_kind = 2;
        variable->initializer.dynamic_init = init;
        // While a template is being instantiated, the initialization is attached to the variable
        // but not appended to the list here.
        if (!(scope_stack[curr_scope_depth].flags2 & ssf2_instantiation_mode))
            append_file_scope_dynamic_init(init);
    } else {
        in_condition = scope_stack[curr_scope_depth].kind == ssk_condition;
        // dik_none has no code to run and only brings a destructor, so jumping past it deserves no
        // report.
        if (init->kind != dik_none)
            report_unreachable_statement(msg_unreachable_initialization, position);
        // Marks an initialization that does not stand at the start of its block, or that is part
        // of a condition.
        if (in_condition || statement_seen_in_block())
            init->flags |= dif_after_statement;
        if (is_static) {
            // Kind 2 goes with a dynamic initialization and no constant;
            // scan_declaration_initializer passes 1 with a constant and no init.
            a_local_static_init* record =
                make_local_static_variable_init(variable, nullptr, 2, nullptr, init);
            if (local_static_record != nullptr)
                *local_static_record = record;
            if (in_cplusplus() && curr_control_flow_descr_flag())
                error_at(msg_static_in_statement_expression, position);
        } else {
            variable->init_kind = 2;
            variable->initializer.dynamic_init = init;
        }
    }
    a_type* type = skip_typerefs(variable->type);
    // An array is judged by its innermost elements, so "static const S a[2]" is exempt below if S
    // has a constructor or a destructor.
    a_type* object =
        type->kind == tk_array ? skip_typerefs(innermost_array_element_type(type)) : type;
    a_boolean class_with_special =
        is_class_kind_type(object) && (class_has_constructors(object) || class_destructor(object));
    // Where the target does not allow it, a const static object may not be computed at run time,
    // unless its class has constructors or a destructor.
    if (is_static && is_const_type(variable->type) && !class_with_special &&
        !targ_const_dynamic_init_allowed)
        error_at(msg_const_dynamic_initialization, position);
    // set_dynamic_init_destructor reads this link later to find the object's storage.
    init->variable = variable;
    // A temporary the object took over (its copy elided) is destroyed as
    // the object, no longer at the end of its expression.
    if (init->lifetime != nullptr)
        take_temporary_off_its_lifetime(init);
    register_destruction(init, is_static, TRUE);
    // A variable declared in a condition gets no statement here, and at file scope there is no
    // statement list to add to.
    if (inside_function() && !in_condition) {
        a_statement* init_statement = add_statement_of_kind(stmk_init, *position);
        init_statement->header_end_position = prev_token_end_pos;
        init_statement->variant.init = init;
        push_control_flow_descr_for_statement(init_statement);
        if (statement != nullptr)
            *statement = init_statement;
    }
    variable->flags |= vf_initialized;
}

// ---------------------------------------------------------------------------
// Objects without initializer

a_boolean check_default_initialization(a_symbol* symbol, a_source_position* position) {
    // Handles C++ objects declared without an initializer. The result is TRUE when the class has
    // constructors or is dependent, and otherwise follows the recorded reference to a member
    // routine; it does not tell whether an initialization was generated.
    if (!in_cplusplus())
        return FALSE;
    a_variable* variable = variable_of_symbol(symbol);
    // An extern declaration does not create the object here, so nothing is constructed.
    if (variable == nullptr || variable->storage_kind == sc_extern)
        return FALSE;
    a_type* type = variable->type;
    // An array's elements of a class template instance are completed first:
    // their construction depends on the instance's constructors.
    instantiate_template_class_if_needed(type);
    a_type* skipped = skip_typerefs(type);
    a_type* object =
        skipped->kind == tk_array ? skip_typerefs(innermost_array_element_type(skipped)) : skipped;
    if (!is_class_kind_type(object) || is_incomplete_type(type) || class_info(object) == nullptr ||
        class_is_trivially_default_constructible(object))
        return FALSE;
    an_initializer_scopes scopes;
    push_initializer_scopes(symbol, &scopes);
    a_boolean dependent = is_dependent_class(object);
    a_routine* constructor = nullptr;
    a_boolean result = FALSE;
    if (class_has_constructors(object)) {
        constructor = select_default_constructor(object, position, object, TRUE);
        // A constructor without code to run is dropped, so no call is generated for it. The result
        // still becomes TRUE, and a destructor may still need an initialization to hold it.
        if (!constructor_runs_code(constructor))
            constructor = nullptr;
        // An implicitly declared constructor may leave members of a const object without a value,
        // and they cannot be assigned later; hence the warning.
        if (constructor != nullptr && (constructor->flags1 & rf1_implicitly_declared) &&
            is_const_type(type))
            warning_at_sym_type(msg_const_class_needs_initializer, position, symbol, object);
        result = TRUE;
    } else {
        // Without constructors a dependent class counts as initialized, since its instance may
        // have some. The reference is recorded only for an object that is neither dependent nor
        // const.
        result = dependent || (!is_const_type(type) &&
                               record_reference_to_class_member_routine(object, *position));
    }
    a_routine* destructor = destructor_for_class_type(object, object, position, FALSE, TRUE);
    a_dynamic_init* init = nullptr;
    if (constructor != nullptr) {
        // The call is built for one object. For an array it becomes the repeated element: "S
        // a[2][3]" gives one call with a count of 6.
        a_dynamic_init* call = default_constructor_call(constructor);
        init = call;
        if (skipped->kind == tk_array) {
            // One construction for each element.
            init = alloc_dynamic_init(dik_nonconstant_constant);
            make_ctor_call_initializer(call, skipped, object, init,
                                       innermost_element_count(skipped, object));
        }
    } else if (dependent) {
        // The constructor is not known before instantiation, so no routine is set on this
        // initialization.
        init = alloc_dynamic_init(dik_constructor);
    } else if (destructor != nullptr) {
        // Nothing is constructed, but the object must still be destroyed; dik_none carries just
        // the destructor.
        init = alloc_dynamic_init(dik_none);
    }
    // With neither a constructor to run nor a destructor, and no dependent class, the variable is
    // left without an initialization.
    if (init != nullptr) {
        init->destructor = destructor;
        gen_dynamic_initialization(variable, init, nullptr, position, nullptr);
    }
    pop_initializer_scopes(&scopes);
    return result;
}

// Reports objects that need an initializer and have none. A null symbol means an object without a
// variable, checked under the new-expression messages at the current token.
void check_new_initializer(a_symbol* symbol, a_type* type) {
    a_variable* variable = nullptr;
    if (symbol != nullptr) {
        variable = variable_of_symbol(symbol);
        if (variable == nullptr)
            assertion_failed(__FILE__, __LINE__,
                             "check_new_initializer:", "not a variable or static data member");
    }
    a_source_position position = symbol != nullptr ? symbol->position : curr_token_pos;
    a_type* skipped = skip_typerefs(type);
    if (is_reference_type(type)) {
        // An extern reference may be bound by its definition elsewhere, so it is not reported.
        if (variable != nullptr && variable->storage_kind != sc_extern)
            error_at_sym(msg_reference_needs_initializer, &position, symbol);
        return;
    }
    a_boolean unknown_bound = FALSE;
    a_type* object = skipped;
    if (skipped->kind == tk_array) {
        unknown_bound = is_unknown_bound_array(skipped);
        object = skip_typerefs(innermost_array_element_type(skipped));
    }
    a_boolean is_class = is_class_kind_type(object);
    if (is_const_type(type)) {
        a_class_symbol_supplement* info = is_class ? class_info(object) : nullptr;
        a_boolean no_data_member = info != nullptr
                                       ? !(info->aggregate_flags & csb2_data_member)
                                       : object->variant.class_struct_union.field_list == nullptr;
        // A trivially constructible class without data members has nothing that could be left
        // without a value.
        a_boolean exempt_class =
            is_class && class_is_trivially_default_constructible(object) && no_data_member;
        if (variable != nullptr) {
            uint32_t attributes[4];
            // The words are copied out with memcpy because bytes_1 is raw storage, which should
            // not be read through a pointer to another type.
            std::memcpy(attributes, variable->bytes_1, sizeof attributes);
            if (vyr_variable_exempt_from_init_check(attributes))
                return;
            a_boolean has_linkage = !(variable->flags2 & vf2_local);
            if (!in_cplusplus()) {
                // C reports only variables marked local, and only as a warning.
                if (!has_linkage)
                    warning_at_sym(msg_const_needs_initializer, &position, symbol);
                return;
            }
            a_boolean internal_at_namespace = has_linkage && variable->storage_kind != sc_extern;
            // An extern variable is not reported, as its definition may supply the value. A static
            // data member goes on to the checks whatever its storage.
            if (has_linkage && symbol->kind != sk_static_data_member && !internal_at_namespace)
                return;
            if (exempt_class && !strict_mode && !unknown_bound)
                return;
            // Whether a dependent type needs an initializer can only be told for its instance.
            if ((is_class && is_dependent_class(object)) || object->kind == tk_template_param)
                return;
            // An exempt class of known bound gets this far only in strict mode, and then with a
            // warning. For "const int x;" it is an error.
            int severity = exempt_class && !unknown_bound ? es_warning : es_error;
            if (is_class && !unknown_bound)
                diag_at_sym_type(severity, msg_const_class_needs_initializer, &position, symbol,
                                 object);
            else
                diag_at_sym(severity, msg_const_needs_initializer, &position, symbol);
        } else if (!(exempt_class && !strict_mode)) {
            if (is_class)
                diag_at_type(es_discretionary_error, msg_new_const_class_needs_initializer,
                             &position, object);
            else
                diag_at(es_discretionary_error, msg_new_const_needs_initializer, &position);
        }
        // A const object is finished here; the member check below is for objects that are not
        // const themselves.
        return;
    }
    if (!is_class || (!in_cplusplus() && object->kind == tk_union))
        return;
    if (variable != nullptr && variable->storage_kind == sc_extern)
        return;
    // Even if the object is not const, a const or reference member could not get its value by
    // assignment later.
    if (!class_has_const_or_reference_member(object))
        return;
    if (variable == nullptr)
        diag_at(es_discretionary_error, msg_new_uninitialized_member, &position);
    else if (in_cplusplus())
        diag_at_sym(es_discretionary_error, msg_uninitialized_member, &position, symbol);
    else
        warning_at_sym(msg_uninitialized_const_field, &position, symbol);
}

// ---------------------------------------------------------------------------
// Initializers inside expressions and constructor calls

void scan_braced_initializer_for_expr(a_type** type, a_boolean for_automatic_object,
                                      a_boolean* incomplete, a_dynamic_init** dynamic_init) {
    if (curr_token != tok_lbrace)
        assertion_failed(__FILE__, __LINE__, "scan_braced_initializer_for_expr:", "not at \"{\"");
    an_init_state state;
    // An object that is not automatic is scanned under the rules for static storage.
    init_init_state(&state, !for_automatic_object, TRUE);
    a_constant* constant = get_initializer(type, &state, nullptr, nullptr, FALSE);
    *dynamic_init = nullptr;
    if (incomplete != nullptr)
        *incomplete = state.incomplete;
    // Set before the error return, so the caller knows where the list ended in either case.
    expr_end_position = state.end_position;
    // On an error type *dynamic_init stays null, and the caller must be ready for that.
    if (is_error_type(*type))
        return;
    a_dynamic_init* init = nullptr;
    // For a static object the whole value, even an aggregate, is held as a dik_constant. Strings,
    // errors and scalar constants are treated so for automatic objects too.
    if (!for_automatic_object || constant->kind == ck_string || constant->kind == ck_error ||
        (!is_array_or_class_type(*type) && constant->kind != ck_dynamic_init)) {
        init = alloc_dynamic_init(dik_constant);
        init->operand.constant = constant;
    } else if (is_array_or_class_type(*type)) {
        if (constant->kind != ck_aggregate)
            assertion_failed(__FILE__, __LINE__, "scan_braced_initializer_for_expr:",
                             "aggregate initializer not an aggregate");
        init = alloc_dynamic_init(dik_nonconstant_constant);
        init->operand.constant = constant;
    } else {
        // A scalar whose braces hold a run-time value already comes with its own initialization,
        // which is used directly without another around it.
        init = constant->variant.dynamic_init;
    }
    if (state.incomplete)
        init->flags |= dif_incomplete_initializer;
    *dynamic_init = init;
}

// Dividing the sizes flattens nested arrays: for "int a[2][3]" with 4-byte int, 24 / 4 gives 6. A
// zero size, as for an incomplete or dependent type, gives 1 and avoids dividing by zero.
uint64_t innermost_element_count(a_type* array_type, a_type* element_type) {
    uint64_t element_size = skip_typerefs(element_type)->size;
    uint64_t size = skip_typerefs(array_type)->size;
    return element_size == 0 || size == 0 ? 1 : size / element_size;
}

// Wraps one element's initialization in a repeat constant, and that in an aggregate of the array's
// type. The repeat is both first and last entry, so the aggregate stays one entry long whatever
// the count. aggregate_init receives the aggregate; the returned constant is the single element's
// value.
a_constant* make_ctor_call_initializer(a_dynamic_init* element_init, a_type* array_type,
                                       a_type* element_type, a_dynamic_init* aggregate_init,
                                       uint64_t element_count) {
    a_constant* value = alloc_constant(ck_dynamic_init);
    value->type = element_type;
    value->variant.dynamic_init = element_init;
    a_constant* repeat = alloc_constant(ck_init_repeat);
    repeat->type = element_type;
    repeat->variant.init_repeat.constant = value;
    repeat->variant.init_repeat.count = element_count;
    a_constant* aggregate = alloc_constant(ck_aggregate);
    aggregate->type = array_type;
    aggregate->variant.aggregate.first = repeat;
    aggregate->variant.aggregate.last = repeat;
    set_dynamic_init_kind(aggregate_init, dik_nonconstant_constant);
    aggregate_init->operand.constant = aggregate;
    return value;
}

// Appends the default arguments a call leaves out. For S(int a, int b = 2, int c = 3) called with
// one argument, the walk stops with parameter at b, and copies for b and c are added.
void add_default_args_to_ctor_call(a_dynamic_init* init) {
    if (init->kind != dik_constructor || init->operand.routine == nullptr)
        return;
    a_routine* constructor = init->operand.routine;
    a_type* routine_type = skip_typerefs(constructor->type);
    a_param_type* parameter = routine_type->variant.routine.extra_info->param_type_list;
    // When copying, the first parameter is passed over because the source object is not counted
    // among the arguments.
    if ((init->flags & dif_copying) && parameter != nullptr)
        parameter = parameter->next;
    an_expr_node* last = nullptr;
    for (an_expr_node* arg = init->operand_2.args; arg != nullptr; arg = arg->next) {
        last = arg;
        if (parameter != nullptr)
            parameter = parameter->next;
    }
    // Each parameter already has its argument, so no lifetime needs to be opened.
    if (parameter == nullptr)
        return;
    // Inside an expression (a new-expression) the default arguments'
    // temporaries belong to the enclosing full expression.
    a_boolean own_lifetime =
        curr_object_lifetime == nullptr || curr_object_lifetime->kind != olk_expr_temporary;
    if (own_lifetime)
        push_object_lifetime(iek_none, nullptr, olk_expr_temporary);
    // Remembered before the default arguments are copied, so that the test and the binding below
    // apply to the lifetime pushed here.
    an_object_lifetime* lifetime = curr_object_lifetime;
    an_expr_node* defaults = copy_default_arg_expr_list(constructor, parameter, FALSE, FALSE);
    if (last == nullptr)
        init->operand_2.args = defaults;
    else
        last->next = defaults;
    if (!own_lifetime)
        return;
    // The lifetime is tied to the initialization only if it holds something; it is popped in both
    // cases to match the push.
    if (!is_useless_object_lifetime(lifetime))
        bind_object_lifetime(lifetime, iek_dynamic_init, init);
    pop_object_lifetime();
}

a_dynamic_init* default_constructor_call(a_routine* constructor) {
    a_dynamic_init* init = alloc_dynamic_init(dik_constructor);
    // The routine must be set before the default arguments are added, since
    // add_default_args_to_ctor_call returns at once without one.
    init->operand.routine = constructor;
    add_default_args_to_ctor_call(init);
    return init;
}

void set_dynamic_init_destructor(a_dynamic_init* init, a_routine* destructor) {
    // The first destructor stays. Returning here also keeps the destruction from being registered
    // a second time.
    if (init->destructor != nullptr || destructor == nullptr)
        return;
    init->destructor = destructor;
    init->flags |= dif_destructor_attached_later;
    // An initialization without a variable, such as one for a temporary, is registered as not
    // static.
    a_boolean is_static = init->variable != nullptr && has_static_storage(init->variable);
    register_destruction(init, is_static, TRUE);
}
