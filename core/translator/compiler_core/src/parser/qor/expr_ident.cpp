// Identifiers in expressions: a looked-up name becomes an operand by the kind
// of symbol and the expression context; undeclared names; references to
// variables of enclosing functions; the predefined function names.

#include "parser/qor/expr_ident.h"

#include "parser/qor/overload.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/literals.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

// Variables of the other storage kinds are tied to a running function. That is why
// bad_nested_function_variable_ref lets these three pass and why scan_identifier accepts them
// where a constant address is wanted.
a_boolean has_static_storage(const a_variable* variable) {
    return variable->storage_kind == 0 || variable->storage_kind == 1 ||
           variable->storage_kind == 3;
}

// The symbol must be a static data member or a variable. The two kinds keep their pointer in
// different arms of the union, and any other kind would be read through the wrong one.
a_variable* variable_of_symbol(a_symbol* symbol) {
    return symbol->kind == sk_static_data_member ? symbol->variant.static_data_member.ptr
                                                 : symbol->variant.variable.ptr;
}

a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Argument-dependent lookup holds in every C++ mode.
a_boolean argument_dependent_lookup() {
    return language_dialect == ld_cplusplus;
}

// Diagnostics that the context kind (0 to 5) of a name refuses.
int context_kind() {
    // With no expression on the stack the context counts as an ordinary one, so names are accepted
    // there as in a normal expression.
    return expr_stack_top != nullptr ? expr_stack_top->kind : esk_normal;
}

// Leaves the reference entry alone; a caller that has made one cancels it before coming here.
void error_result(int code, a_source_position* position, an_operand* result) {
    error_at(code, position);
    make_error_operand(result);
}

} // namespace

// ===========================================================================
// Identifiers
// ===========================================================================

void scan_identifier(an_operand* result, unsigned flags, int level) {
    (void)level;
    // These keywords are not looked up. Their own function also reads the next token and sets the
    // positions, so the common end of this function must be skipped.
    if (curr_token == tok_func || curr_token == tok_function || curr_token == tok_pretty_function) {
        scan_function_name_keyword(curr_token, result);
        return;
    }
    if (context_kind() == esk_pp_expression && !migration_mode)
        internal_error("scan_identifier: in preprocessing expr");
    a_boolean error = FALSE;
    a_symbol* symbol = coalesce_and_lookup_generalized_identifier(0, 0, &error);
    // The locator and position are copied before the scanner looks further, since they describe
    // the current token and the code below peeks at and reads later ones.
    identifier_locator locator = curr_identifier_locator;
    a_source_position position = curr_token_pos;
    a_boolean qualified = (locator.name_flags & ilnf_qualified) != 0;
    int kind = context_kind();
    // Set for a C++ name with an opening parenthesis after it. Such a name may get further
    // functions from the types of its arguments, which are not known yet.
    a_boolean followed_by_call = FALSE;
    if (argument_dependent_lookup())
        followed_by_call = peek_next_token() == tok_lparen;
    if (symbol != nullptr && !(locator.state_flags & ilsf_erroneous)) {
        a_symbol* target = fundamental_symbol(symbol);
        // A single function about to be called is kept open like an overload set, so that
        // argument-dependent lookup can still add to it. No reference is recorded for it here,
        // because the function finally called may be another one.
        a_boolean adl_wait = followed_by_call && target->kind == sk_routine;
        a_ref_entry* references = nullptr;
        if (target->kind != sk_overloaded_function && !adl_wait)
            references = ref_entry(symbol, position);
        // A name that two subobjects hold is reported once and gives an error
        // operand.
        if (cplusplus() && locator.symbol != nullptr &&
            (locator.symbol->lookup_flags & slf_ambiguous) &&
            check_locator_symbol_ambiguity(&locator, FALSE) &&
            (locator.state_flags & ilsf_erroneous)) {
            // This path leaves early, so it repeats the closing steps: it drops the recorded
            // reference, moves past the name and sets the positions.
            cancel_references(references);
            make_error_operand(result);
            get_token();
            result->position = position;
            result->end_position = prev_token_end_pos;
            return;
        }
        if (cplusplus())
            check_locator_symbol_ambiguity(&locator, FALSE);
        // A member named through a base (B::f() in a class with two
        // subobjects of f's class) keeps the projection that gives the path
        // to its subobject.
        if (cplusplus() && qualified && locator.symbol != nullptr &&
            locator.symbol->kind == sk_projection && fundamental_symbol(locator.symbol) == target &&
            (target->kind == sk_field || target->kind == sk_member_function ||
             target->kind == sk_overloaded_function))
            symbol = locator.symbol;
        if (symbol->flags & sf_for_init_hidden)
            report_for_init_difference(symbol, &position);
        switch (target->kind) {
        case sk_constant:
            make_constant_symbol_operand(target, result);
            // A constant whose type is a template parameter cannot be tested for being integral
            // until the type is known, so the check is left out for it.
            if (kind == esk_integral_constant && !is_template_param_type(result->type))
                check_integral_operand(result);
            else if (kind >= esk_normal)
                make_template_parameter_lvalue(result);
            result->references = references;
            break;
        case sk_type:
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
            if (cplusplus() && peek_next_token() == tok_lparen) {
                // For T(args) the scanner is moved onto the parenthesis, and scan_functional_cast
                // reads the rest and fills the result. Returning at once matters: the get_token at
                // the end would swallow one token too many.
                get_token();
                a_type* type = type_named_by_symbol(target);
                scan_functional_cast(type, &position, result, flags);
                return;
            }
            cancel_references(references);
            error_result(254, &position, result);
            break;
        case sk_variable:
        case sk_static_data_member: {
            a_variable* variable = variable_of_symbol(target);
            // In an ordinary expression any variable will do, unless it lives in an enclosing
            // function that cannot be reached from here. When that test returns TRUE it has
            // already made the error operand and cancelled the references.
            if (kind >= esk_normal) {
                if (!bad_nested_function_variable_ref(target, result, references))
                    make_variable_operand(variable, result, references);
            } else if ((kind == esk_template_argument || kind == esk_constant) &&
                       has_static_storage(variable) && !is_reference_type(variable->type)) {
                // Where a constant is wanted, a static object can still be named, because its
                // address is fixed. A reference is left out, since the name stands for whatever
                // object it is bound to.
                make_variable_operand(variable, result, references);
            } else if (cplusplus() &&
                       ((is_integral_type(variable->type) &&
                         qualifiers_include_any(accumulated_type_qualifiers(variable->type, FALSE),
                                                tq_const)) ||
                        is_template_param_type(variable->type))) {
                // A const integral variable stands for its value in a constant expression. After
                // const int n = 4, the bound in int a[n] gets the operand 4, and the use is
                // recorded as a read. If the initializer gave no constant, error 259 is reported
                // instead.
                a_constant* value = const_variable_constant(variable);
                if (value != nullptr) {
                    make_const_variable_value_operand(value, result);
                    set_reference_kind(references, rfk_read);
                    result->references = references;
                } else {
                    cancel_references(references);
                    error_result(259, &position, result);
                }
            } else {
                cancel_references(references);
                error_result(28, &position, result);
            }
            break;
        }
        case sk_field: {
            if (kind == esk_integral_constant) {
                cancel_references(references);
                error_result(28, &position, result);
                break;
            }
            a_field* field = target->variant.field.ptr;
            // A member of an anonymous union object is entered in the surrounding scope and has no
            // implicit object. It is reached through the variable that holds it.
            if (a_variable* holder = anonymous_parent_variable_of(target)) {
                if (!bad_nested_function_variable_ref(target, result, references))
                    select_anonymous_union_member(holder, position, result, field, references);
                break;
            }
            // One token is read ahead and pushed back to see whether the name is the whole operand
            // of the address operator. &X::m is a pointer to member, while in &X::m[0] the
            // subscript binds tighter, so m is selected from the implicit object. Without the
            // push-back the closing get_token would skip that token.
            get_token();
            a_boolean ends = operator_ends_expression(curr_token, flags, prec_unary);
            push_back_curr_token();
            if ((flags & sef_direct_address_operand) && qualified && ends) {
                make_unbound_member_operand(symbol, qualified, references, result);
            } else if (language_dialect != ld_cplusplus) {
                // C has no implicit object: a member named inside its own
                // structure (found there with the extensions) has no value.
                cancel_references(references);
                error_result(245, &position, result);
            } else {
                // The implicit object: the field is selected through this.
                an_operand object;
                // The count taken here shows afterwards whether supply_implicit_object has
                // reported an error of its own, in which case a second message for the same name
                // is held back.
                auto errors = front_end_error_count;
                if (supply_implicit_object(nullptr, symbol, &position, FALSE, &object)) {
                    make_field_selection(&object, field, TRUE, result);
                    // The selection may already carry references for the implicit object, so the
                    // field's own entry is hung on the end of the list instead of replacing it.
                    a_ref_entry** link = &result->references;
                    while (*link != nullptr)
                        link = &(*link)->next_in_operand;
                    *link = references;
                } else {
                    cancel_references(references);
                    // Unless the path to the field's subobject was refused.
                    if (!constant_expression_context() && front_end_error_count == errors)
                        error_at(245, &position);
                    make_error_operand(result);
                }
            }
            break;
        }
        case sk_member_function: {
            a_routine* routine = target->variant.routine.ptr;
            // A static member function is told by its type: it has no class for a this pointer. It
            // then acts as a plain function, while a non-static one becomes a member operand still
            // lacking its object. Neither is accepted in an integral constant expression.
            a_boolean is_static =
                routine->type != nullptr && skip_typerefs(routine->type)->kind == tk_routine &&
                skip_typerefs(routine->type)->variant.routine.extra_info != nullptr &&
                skip_typerefs(routine->type)->variant.routine.extra_info->this_class == nullptr;
            if (is_static) {
                if (kind == esk_integral_constant) {
                    cancel_references(references);
                    error_result(28, &position, result);
                } else {
                    make_function_designator_operand(symbol, qualified, position, references,
                                                     result);
                }
            } else if (kind == esk_integral_constant) {
                cancel_references(references);
                error_result(28, &position, result);
            } else {
                make_unbound_member_operand(symbol, qualified, references, result);
            }
            break;
        }
        case sk_routine:
            if (adl_wait) {
                // The lone function is presented as an overload set, which is what the marking for
                // argument-dependent lookup near the end of this function tests for.
                make_overloaded_function_operand(symbol, TRUE, result);
            } else if (kind == esk_integral_constant) {
                cancel_references(references);
                error_result(28, &position, result);
            } else {
                make_function_designator_operand(symbol, qualified, position, references, result);
            }
            break;
        case sk_overloaded_function:
        case sk_function_template:
            if (kind == esk_integral_constant)
                error_result(28, &position, result);
            else
                make_overloaded_function_operand(symbol, TRUE, result);
            break;
        case sk_class_template:
            // Outside a template definition, and in an instance, the name
            // of a class template (given where a value is wanted) lacks its
            // argument list.
            if (!in_template_definition_context() || in_instance_expansion()) {
                cancel_references(references);
                error_at_sym(441, &position, symbol);
                make_error_operand(result);
                break;
            }
            make_dependent_function_operand(symbol, FALSE, nullptr, qualified, result);
            result->value_kind = vk_function;
            break;
        case sk_undefined:
            // The name was reported when it was first found undeclared and entered as
            // sk_undefined, so a further use gives an error operand without another message.
            cancel_references(references);
            make_error_operand(result);
            break;
        case sk_parameter:
            cancel_references(references);
            // A parameter of a prototype has no value. Naming it is refused in a default argument,
            // and in an evaluated expression unless the stack entry allows prototype parameters.
            if ((expr_stack_top != nullptr && expr_stack_top->in_default_argument) ||
                (kind != esk_unevaluated &&
                 !(expr_stack_top != nullptr && expr_stack_top->prototype_parameters_allowed))) {
                error_result(411, &position, result);
            } else if (kind == esk_unevaluated) {
                // Only the type matters (sizeof, typeof): an lvalue of the
                // parameter's type at address 0.
                decl_param_entry* parameter = symbol->variant.parameter;
                // In void f(int n, char (*p)[sizeof(n)]) the n in sizeof becomes an int lvalue at
                // address 0, which is never loaded. A parameter with no recorded type gives an
                // error operand instead.
                a_type* type = parameter != nullptr && parameter->type != nullptr
                                   ? parameter->type
                                   : get_error_type();
                if (is_error_type(type)) {
                    make_error_operand(result);
                } else {
                    an_expr_node* address = convert_node_to_type(
                        make_integer_constant_node(0, ik_int), make_pointer_type(type));
                    make_expression_operand(address, type, result);
                    result->value_kind = vk_lvalue;
                }
            } else {
                internal_error("scan_identifier: prototype parameters are not available yet");
            }
            break;
        case sk_namespace:
        case sk_namespace_projection:
            cancel_references(references);
            error_result(728, &position, result);
            break;
        default:
            internal_error("scan_identifier: bad symbol kind");
        }
    } else if (locator.state_flags & ilsf_erroneous) {
        // The lookup has already marked the name as erroneous, so no message is added here.
        make_error_operand(result);
    } else {
        // An undeclared name ends in one of three ways. In a preprocessing expression it counts as
        // 0, so #if FOO with no FOO is false. In an ordinary expression it becomes an
        // undeclared-name operand without a message, because a call may still find f by its
        // arguments. In the stricter contexts it is reported at once.
        a_symbol* undefined = alloc_symbol(sk_undefined, locator.header, position);
        undefined->flags |= sf_not_entered;
        if (kind == esk_pp_expression) {
            make_int_constant_operand(result, 0);
        } else if (kind >= esk_normal) {
            init_operand(ok_undeclared_name, result);
            result->type = get_unknown_type();
            result->variant.symbol = undefined;
            result->references = alloc_ref_entry(position, undefined);
            result->name_position = position;
        } else {
            // Entering the symbol makes later uses in this scope find it, and they take the quiet
            // sk_undefined case above.
            enter_symbol_in_decl_scope(undefined);
            error_at_str(20, &position, locator.header->text);
            record_symbol_reference(rfk_reference, undefined, position,
                                    expr_stack_top != nullptr &&
                                        expr_stack_top->potentially_evaluated);
            make_error_operand(result);
        }
    }
    if (result->kind != ok_error) {
        result->standard_address_form = (flags & sef_direct_address_operand) != 0;
        // Both kinds may still gain functions from the classes and namespaces of the arguments. A
        // lone function was turned into a set above, so it is covered as well.
        if (argument_dependent_lookup() && followed_by_call &&
            (result->kind == ok_overloaded_function || result->kind == ok_undeclared_name))
            result->adl_call_candidate = TRUE;
    }
    // The scanner must move on first: prev_token_end_pos is the end of the name only once the
    // following token has been read. The node positions are copied from the operand, so they come
    // last.
    get_token();
    result->position = position;
    result->end_position = prev_token_end_pos;
    if (result->kind == ok_expression)
        set_node_positions_from_operand(result, nullptr);
}

// TRUE means the reference was refused, with the error reported, the references cancelled and the
// result made an error operand. On FALSE the caller still has to build the operand, even if a
// warning was given.
a_boolean bad_nested_function_variable_ref(a_symbol* symbol, an_operand* result,
                                           a_ref_entry* references) {
    a_boolean in_default_argument =
        expr_stack_top != nullptr && expr_stack_top->in_default_argument;
    // The scope walk is needed only where a function's locals can be visible without being usable:
    // in default arguments and in functions nested by the GNU extension.
    a_boolean nested_functions = (gnu_c_mode || gnu_cplusplus_mode) && function_scope_depth > 0;
    if (!in_default_argument && !nested_functions)
        return FALSE;
    // A member of an anonymous union or structure stands for the object that
    // holds it, which lives in the scope the member was entered in.
    if (symbol->kind == sk_static_data_member)
        return FALSE;
    // Callers may pass a field only when it is a member of an anonymous union or structure object.
    // For any other field no variable is found, and that is an internal error.
    a_variable* variable = symbol->kind == sk_variable ? symbol->variant.variable.ptr
                           : symbol->kind == sk_field  ? anonymous_parent_variable_of(symbol)
                                                       : nullptr;
    if (variable == nullptr)
        internal_error("bad_nested_function_variable_ref: bad sym kind");
    // A static object, or a variable whose constant value is known, needs nothing from the
    // enclosing function's frame and can be used anywhere.
    if (has_static_storage(variable) || const_variable_constant(variable) != nullptr)
        return FALSE;
    // Walks outward from the innermost scope until the variable's own scope is met. In int f() {
    // int n; int g() { return n; } } the walk meets g's function scope before the scope of n, so
    // the use is refused. A local of g itself is found first and passes.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        a_scope_stack_entry& level = scope_stack[depth];
        if (level.number == symbol->scope_number)
            return FALSE;
        // Level 0 has been compared by now, so the symbol's scope is not on the stack at all,
        // which breaks the assumption that a name found by lookup comes from an open scope.
        if (depth == 0)
            internal_error("bad_nested_function_variable_ref: scope not found");
        // A prototype scope lies between a default argument and the local variable. In void f() {
        // int i; void g(int = i); } this refuses i, since the default would be used when f's
        // variable may not exist.
        if (in_default_argument && level.kind == ssk_func_prototype) {
            error_at(394, &curr_token_pos);
            cancel_references(references);
            make_error_operand(result);
            return TRUE;
        }
        if (level.kind == ssk_function) {
            // The variable belongs to an enclosing function.
            if (strict_mode ||
                (expr_stack_top != nullptr && expr_stack_top->potentially_evaluated)) {
                // Using the value would need the outer function's frame. When the operand is not
                // evaluated, as in sizeof, just the type matters, and outside strict mode a
                // warning is enough.
                error_at(394, &curr_token_pos);
                cancel_references(references);
                make_error_operand(result);
                return TRUE;
            }
            warning_at(394, &curr_token_pos);
            return FALSE;
        }
    }
    return FALSE;
}

// The object of the anonymous union (or struct) that holds a member entered
// in the enclosing scope, through nested anonymous members.
a_variable* anonymous_parent_variable_of(a_symbol* symbol) {
    // Climbs from member to container until something other than a field is reached. For a in
    // static union { struct { int a; }; }; the chain goes from a to the unnamed struct member and
    // then to the union's variable. An ordinary class member does not end at a variable and gives
    // null.
    a_symbol* container = symbol->anonymous_parent;
    while (container != nullptr && container->kind == sk_field)
        container = container->anonymous_parent;
    return container != nullptr && container->kind == sk_variable ? container->variant.variable.ptr
                                                                  : nullptr;
}

namespace {

// The size of the path array in select_anonymous_union_member. The search checks it before each
// store, so raising it here keeps both in step.
constexpr int max_anonymous_nesting = 64;

// The anonymous members that lead from the class to the field.
a_boolean anonymous_member_path(a_type* class_type, a_field* target, a_field** path, int* count) {
    // A depth-first search. On TRUE, path holds count anonymous members from the outermost to the
    // innermost, without the target itself. The caller sets count to 0 before the first call, as
    // the recursion shares it.
    a_type* type = skip_typerefs(class_type);
    if (!is_class_kind_type(type))
        return FALSE;
    for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
        if (f == target)
            return TRUE;
        if ((f->flags & ff_anonymous_member) && *count < max_anonymous_nesting) {
            path[(*count)++] = f;
            if (anonymous_member_path(f->type, target, path, count))
                return TRUE;
            // Takes back a member that did not lead to the target. Looking for b in union { struct
            // { int a; }; int b; }, the struct is stored and count becomes 1, the search inside
            // fails, count returns to 0, and b is then found directly.
            --*count;
        }
    }
    return FALSE;
}

} // namespace

// Spells out the access that the source leaves implicit, with one selection for each anonymous
// level. For a in static union { struct { int a; }; }; the struct is selected from the variable
// first, then a from the struct. The references travel with the variable operand that starts the
// chain.
void select_anonymous_union_member(a_variable* variable, a_source_position position,
                                   an_operand* result, a_field* field, a_ref_entry* references) {
    an_operand object;
    make_variable_operand(variable, &object, references);
    object.position = position;
    a_field* path[max_anonymous_nesting];
    int count = 0;
    if (!anonymous_member_path(variable->type, field, path, &count))
        count = 0;
    for (int i = 0; i < count; ++i) {
        an_operand inner;
        make_field_selection(&object, path[i], FALSE, &inner);
        // Each step needs a separate result operand, since the selection reads its object while
        // writing the result. The new operand is then given the position of the name, as the
        // unnamed members have none in the source.
        object = inner;
        object.position = position;
    }
    make_field_selection(&object, field, FALSE, result);
}

// ===========================================================================
// Predefined function names
// ===========================================================================

a_boolean is_function_name_token(a_token_kind token) {
    // In GNU C these two names act as string literals and can be joined with neighbouring ones.
    // __func__, and all of the names in C++, stand for array variables instead.
    return gnu_mode && language_dialect != ld_cplusplus &&
           (token == tok_function || token == tok_pretty_function);
}

// Serves both as the name of the generated variable and as the text in the message for use outside
// a function. Tokens other than these four are an internal error.
const char* spelling_for_function_name_token(a_token_kind token) {
    switch (token) {
    case tok_func:
        return "__func__";
    case tok_function:
        return "__FUNCTION__";
    case tok_pretty_function:
        return "__PRETTY_FUNCTION__";
    case tok_funcdname:
        return "__FUNCDNAME__";
    default:
        internal_error("spelling_for_function_name_token: bad token");
    }
}

namespace {

// The slot of the innermost function level for the variable of a
// predefined function name (0 __func__ and __FUNCTION__, 1
// __PRETTY_FUNCTION__, 2 __FUNCDNAME__), made on first use.
a_variable*& function_name_variable_slot(int slot) {
    // Must be called inside a function, since function_scope_depth picks the level. The slot is
    // returned by reference: a null value means the variable has not been made yet, and the caller
    // stores the new one straight into it, so later uses in the same function share one object.
    a_scope_stack_entry& level = scope_stack[function_scope_depth];
    if (level.function_name_variables == nullptr) {
        void** words = static_cast<void**>(alloc_in_region(curr_il_region, 3 * sizeof(void*)));
        words[0] = words[1] = words[2] = nullptr;
        level.function_name_variables = words;
    }
    return reinterpret_cast<a_variable*&>(level.function_name_variables[slot]);
}

// Null outside any function. The callers treat that case separately, so keep the test in new ones.
a_routine* current_function() {
    return innermost_function_scope != nullptr ? innermost_function_scope->assoc.assoc_routine
                                               : nullptr;
}

// The output callback for the type and name printers. The output data must point to a std::string
// that lives as long as the printing, as pretty_function_name arranges.
void append_text(const char* text, an_output_control_block* block) {
    static_cast<std::string*>(block->output_data)->append(text);
}

// The text the keyword stands for inside the routine.
std::string function_name_text(a_token_kind token, a_routine* routine) {
    if (routine == nullptr)
        return std::string();
    // For int f(int) in C++, __PRETTY_FUNCTION__ gives the whole signature and __func__ just f. In
    // GNU C the pretty form falls through to the plain name as well.
    if (token == tok_pretty_function && !(gnu_mode && language_dialect != ld_cplusplus))
        return pretty_function_name(routine);
    const char* name = routine->source_corresp.name;
    return name != nullptr ? std::string(name) : std::string();
}

// A string literal constant of type array of char holding the text.
void make_name_literal(const std::string& text, a_constant* constant) {
    // The length includes the closing zero: main gives 5 and the type is an array of five chars.
    // The bytes are copied into storage of the intermediate language, because the constant
    // outlives the string passed in.
    uint64_t length = text.size() + 1;
    clear_constant(constant, ck_string);
    char* bytes = static_cast<char*>(alloc_il_entry(size_t(length)));
    std::memcpy(bytes, text.c_str(), size_t(length));
    constant->variant.string.value = bytes;
    constant->variant.string.length = length;
    constant->type = get_string_literal_type(length, 0);
}

} // namespace

std::string pretty_function_name(a_routine* routine) {
    std::string text;
    // The printers hand over their output piece by piece through this block, which append_text
    // gathers in text. The callback and its data must be set before the first form_ call.
    an_output_control_block block;
    init_output_control_block(&block);
    block.output_text = append_text;
    block.output_data = &text;
    a_type* type = routine->type;
    a_boolean special = routine->special_kind == sfk_constructor ||
                        routine->special_kind == sfk_destructor ||
                        routine->special_kind == sfk_conversion;
    a_routine_type_supplement* extra = type != nullptr && skip_typerefs(type)->kind == tk_routine
                                           ? skip_typerefs(type)->variant.routine.extra_info
                                           : nullptr;
    // A class member whose type has no this class is a static member function, and the GNU C++
    // form shows that in front.
    if (gnu_cplusplus_mode && (routine->source_corresp.flags2 & scf2_class_member) &&
        extra != nullptr && extra->this_class == nullptr)
        text += "static ";
    // Constructors, destructors and conversion functions have no separate return type to print, so
    // just the name and parameters are written. For others the type wraps around the name: with
    // int f(char), the first part gives int, then comes the name, and the second part gives
    // (char).
    if (special) {
        form_name(routine, iek_routine, &block);
        form_param_list(type, &block);
    } else {
        form_type_first_part(type, FALSE, TRUE, 0, &block);
        form_name(routine, iek_routine, &block);
        form_type_second_part(type, FALSE, &block);
    }
    return text;
}

// Turns the current token into a string literal in place, so that it can be used like one written
// in the source. Outside a function this is allowed in GNU mode alone, where the text is empty.
void function_name_string_literal(a_boolean concatenate) {
    a_routine* routine = current_function();
    fe_assert(routine != nullptr || gnu_mode);
    std::string text = function_name_text(curr_token, routine);
    make_name_literal(text, &curr_constant);
    // The token kind and curr_constant must both describe a string literal before the joining
    // starts, since it continues from the current token.
    curr_token = tok_string_literal;
    if (concatenate)
        concat_adjacent_string_literals(FALSE);
}

void scan_function_name_keyword(a_token_kind token, an_operand* result) {
    a_source_position position = curr_token_pos;
    a_routine* routine = current_function();
    // Inside a function the name is either a literal (GNU C) or a variable made on first use.
    // Outside one, GNU mode gives an empty string and the other modes an error.
    if (routine != nullptr) {
        if (context_kind() == esk_integral_constant) {
            error_result(language_dialect == ld_cplusplus ? 847 : 31, &position, result);
        } else if (is_function_name_token(token)) {
            function_name_string_literal(TRUE);
            make_string_literal_operand(&curr_constant, result);
            result->is_string_literal = FALSE;
        } else {
            // __func__ and __FUNCTION__ share slot 0 and thus one variable, which carries the
            // spelling of whichever was used first.
            int slot = token == tok_pretty_function ? 1 : token == tok_funcdname ? 2 : 0;
            a_variable*& variable = function_name_variable_slot(slot);
            if (variable == nullptr) {
                a_constant literal;
                make_name_literal(function_name_text(token, routine), &literal);
                // The local literal disappears when this block ends, while the variable keeps
                // pointing to its initializer, so the constant is copied to file scope.
                a_constant* value = alloc_file_scope_constant(ck_string);
                copy_constant(&literal, value);
                a_type* array = literal.type;
                // The literal's type is an array of plain char. The variable must be an array of
                // const char of the same length, so the array type is rebuilt around a const
                // element, and the initializer is given that type as well to agree with it.
                a_type* element = make_qualified_type(array_element_type(array), tq_const);
                a_type* type = rebuild_array_type(array, element);
                variable = make_variable(type, 1, function_scope_depth);
                variable->source_corresp.name =
                    copy_il_string(file_scope_region, spelling_for_function_name_token(token));
                variable->flags2 |= vf2_compiler_generated;
                variable->init_kind = 1;
                variable->initializer.constant = value;
                value->type = type;
                vyr_check_variable_declaration(variable, TRUE);
                set_variable_referenced_flags(variable);
            }
            // No symbol was looked up for the keyword, so there is no reference entry to pass. On
            // first use the variable has already been marked as referenced above.
            make_variable_operand(variable, result, nullptr);
        }
    } else if (gnu_mode) {
        a_constant literal;
        make_name_literal(std::string(), &literal);
        make_string_literal_operand(&literal, result);
    } else {
        error_at_str(1036, &position, spelling_for_function_name_token(token));
        make_error_operand(result);
    }
    // When adjacent literals were joined, the current token stands for all of them, so the operand
    // ends where the last one does. The start is the keyword's position, saved on entry.
    get_token();
    result->position = position;
    result->end_position = prev_token_end_pos;
    if (result->kind == ok_expression)
        set_node_positions_from_operand(result, nullptr);
}
