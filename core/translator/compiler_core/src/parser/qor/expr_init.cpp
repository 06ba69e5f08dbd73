// Initializer expressions: each entry scans one expression in a context of
// its own (a comma ends it), converts it for the object it initializes and
// hands back a constant or the expression of a dynamic initialization.

#include "parser/qor/expr_init.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/types.h"

#include <exception>

namespace {

constexpr int msg_not_constant = 28;
constexpr int msg_bad_initializer_type = 144;

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Most of the entries below call this first: they start an expression of their own and expect the
// expression stack to be empty. A leftover entry means a caller is still in the middle of
// scanning, so it ends in an assertion failure naming the routine.
void assert_no_expression_scan(const char* routine) {
    if (expr_stack_top != nullptr)
        assertion_failed(__FILE__, __LINE__, routine, "called inside an expression");
}

// The context of one initializer expression.
class an_init_frame {
public:
    // Pushes the entry for the lifetime of the frame, so the frame has to exist before the first
    // token of the expression is scanned. The constant requirement is only ever switched on here;
    // with FALSE, the entry keeps whatever push_expr_stack gave it.
    an_init_frame(an_expr_stack_kind kind, a_boolean constant_required, a_boolean no_lifetime) {
        push_expr_stack(kind, &entry_, no_lifetime);
        if (constant_required)
            entry_.constant_required = 1;
    }
    // Popping checks the full expression's lifetime: an internal error it
    // raises must reach the console, so this may throw. While another error
    // unwinds, the compilation ends and the stack is left as it is.
    ~an_init_frame() noexcept(false) {
        // Pops only when this entry is on top, so entries pushed above it and left there are not
        // popped in its place.
        if (expr_stack_top == &entry_ && std::uncaught_exceptions() == 0)
            pop_expr_stack();
    }
    // The expression stack holds the address of entry_ inside this object, so a copy would have an
    // entry that was not pushed.
    an_init_frame(const an_init_frame&) = delete;
    an_init_frame& operator=(const an_init_frame&) = delete;

private:
    an_expr_stack_entry entry_;
};

// A value that must be constant and is not: Pz028.
void require_constant_operand(an_operand* operand) {
    // An operand already in error passes without a message, so one bad expression is not reported
    // twice. After the report the operand is an error too, and callers can go on to extract a
    // constant from it.
    if (operand->kind == ok_constant || operand->kind == ok_error)
        return;
    error_at(msg_not_constant, &operand->position);
    set_operand_to_error(operand);
}

// Wraps a node as a dynamic initialization. Callers pass the result of finish_full_expression, so
// the temporaries of the expression are settled before the node is stored.
a_dynamic_init* make_expression_init(an_expr_node* node) {
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->operand.expr = node;
    return init;
}

// The whole string literal an operand designates, or null.
a_constant* string_literal_of_operand(an_operand* operand) {
    // The operand of a literal is a constant holding an address, and the characters sit in the
    // constant that address refers to; that inner constant is returned. An address with a nonzero
    // offset, as in "abc" + 1, yields null because it no longer stands for the whole literal.
    if (operand->kind != ok_constant || !operand->is_string_literal)
        return nullptr;
    a_constant* constant = &operand->variant.constant;
    if (!is_string_literal_address(constant) || constant->variant.address.offset != 0)
        return nullptr;
    return constant->variant.address.constant;
}

// The first member a brace-elided structure or union takes its value from.
a_field* first_named_member(a_type* class_type) {
    for (a_field* field = class_type->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        // A member without a name, such as an unnamed bit-field, takes no initializer and is
        // skipped. An unnamed member of class kind is kept, since an anonymous union or structure
        // does take a value. Null means that no member qualifies.
        if (field->source_corresp.name != nullptr || is_class_kind_type(skip_typerefs(field->type)))
            return field;
    }
    return nullptr;
}

// The operand already is a value of the class (C: a compatible structure or
// union).
a_boolean converts_to_class(an_operand* operand, a_type* class_type) {
    // An error operand counts as a match so that the search for a sub-object stops at this class
    // instead of descending on account of a type that means nothing.
    if (operand->kind == ok_error)
        return TRUE;
    a_type* source = skip_typerefs(operand->type);
    if (!is_class_kind_type(source))
        return FALSE;
    return same_type_entry(source, class_type) || f_types_are_compatible(source, class_type, 1);
}

} // namespace

// Reports through init_kind which result is filled: expr_result for iik_expression,
// constant_result for iik_constant. A failed initializer also comes back as iik_constant, with an
// error constant, so the caller needs no separate failure path.
void scan_initializer_expression(a_type* type, a_boolean is_static, a_boolean no_lifetime,
                                 a_boolean, int* init_kind, an_expr_node** expr_result,
                                 a_constant* constant_result) {
    assert_no_expression_scan("scan_initializer_expression:");
    an_init_frame frame(esk_normal, is_static, no_lifetime);
    an_operand operand;
    // The comma ends the scan, so in "int a = 1, b = 2" it stops after 1 and leaves the next
    // declarator to the caller.
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    // A temporary bound to a declared reference lives as long as it.
    unsigned options = in_cplusplus() && is_reference_type(type) && !no_lifetime
                           ? ifo_lifetime | ifo_block_lifetime
                           : 0;
    // Static lifetime only refines the reference case: when no temporary is being extended,
    // options stays 0 even for a static object.
    if (options != 0 && is_static)
        options |= ifo_static_lifetime;
    initialize_from_operand(&operand, type, msg_bad_initializer_type, &operand.position, options);
    *init_kind = iik_constant;
    // The kind is read after the conversion, which may have changed it, for instance from a
    // constant to an expression or to an error.
    switch (operand.kind) {
    case ok_error:
        make_error_constant(constant_result);
        // The node is not built on this path, so finish_full_expression is not reached and the
        // pending lifetime has to be dropped explicitly.
        discard_full_expression_lifetime();
        break;
    case ok_expression:
        *expr_result = finish_full_expression(make_node_from_operand(&operand));
        *init_kind = iik_expression;
        break;
    case ok_constant:
        copy_constant(&operand.variant.constant, constant_result);
        break;
    default:
        internal_error("scan_initializer_expression: bad operand kind");
    }
    expr_end_position = operand.end_position;
}

// Returns FALSE with a null result when no initialization could be built. There is no constant
// result: in C even a constant operand is wrapped in an expression node.
a_boolean scan_copy_initializer_expression(a_type* type, a_dynamic_init** dynamic_init_result) {
    assert_no_expression_scan("scan_copy_initializer_expression:");
    an_init_frame frame(esk_normal, FALSE, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    a_dynamic_init* init = nullptr;
    if (in_cplusplus()) {
        init = copy_initialize_class_object(&operand, type, msg_bad_initializer_type);
        finish_full_expression_init(init);
    } else {
        // A C structure or union is copied as a value.
        initialize_from_operand(&operand, type, msg_bad_initializer_type, &operand.position);
        if (operand.kind != ok_error)
            init = make_expression_init(finish_full_expression(make_node_from_operand(&operand)));
    }
    *dynamic_init_result = init;
    expr_end_position = operand.end_position;
    return init != nullptr;
}

// Handles one expression in a braced list where inner braces may be left out. TRUE means init_kind
// says whether constant_result or dynamic_init_result holds the value; FALSE means there is no
// value to use. levels_descended tells the caller how many arrays and classes were entered to
// reach the sub-object that takes the expression.
a_boolean scan_aggregate_initializer_expression(a_type* type, a_boolean is_static,
                                                a_boolean no_lifetime, int* levels_descended,
                                                int* init_kind,
                                                a_dynamic_init** dynamic_init_result,
                                                a_constant* constant_result) {
    assert_no_expression_scan("scan_aggregate_initializer_expression:");
    if (!(in_cplusplus() || compound_literals_enabled() || only_c_mode || gnu_c_mode ||
          expression_extensions))
        assertion_failed(__FILE__, __LINE__, "scan_aggregate_initializer_expression:",
                         "not in a mode with expressions in aggregate initializers");
    // Only a static object in C restricts the result to constants. In C++ the frame still asks for
    // a constant when is_static is set, but a dynamic initialization is accepted as well.
    a_boolean constant_only = !in_cplusplus() && is_static;
    an_init_frame frame(constant_only ? esk_constant : esk_normal, is_static, no_lifetime);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    *dynamic_init_result = nullptr;
    *init_kind = iik_expression;
    // Set before the search and the conversions because the function has many returns after this
    // point.
    expr_end_position = operand.end_position;

    // Find the sub-object the expression initializes.
    a_constant* string = string_literal_of_operand(&operand);
    a_boolean string_case = FALSE;
    int levels = 0;
    a_type* sub = type;
    // Each turn either stops at the current type or goes one level in. For int[2][3] and the
    // expression 5, it goes from int[2][3] to int[3] to int, and levels ends as 2. For char[2][4]
    // and "ab", it stops at char[4] with levels 1.
    for (;;) {
        a_type* skipped = skip_typerefs(sub);
        if (skipped->kind == tk_array) {
            // The literal has to be tested before the descent, or it would be matched with a
            // single character. An array of pointers is no character array, so there the search
            // goes on and the literal initializes the first pointer.
            if (string != nullptr && is_character_array_type(skipped)) {
                string_case = TRUE;
                break;
            }
            // An error operand has no usable type, so arrays are descended as for a scalar and the
            // error is handled after the loop.
            a_type* operand_type = operand.kind == ok_error ? nullptr : skip_typerefs(operand.type);
            // An operand of a matching array type initializes the whole array, which is accepted
            // only in GNU mode; a match in another mode is an internal error.
            if (operand_type != nullptr && operand_type->kind == tk_array &&
                (same_type_entry(operand_type, skipped) ||
                 f_types_are_compatible(operand_type, skipped, 5))) {
                if (!gnu_mode)
                    assertion_failed(__FILE__, __LINE__, "scan_aggregate_initializer_expression:",
                                     "array initialized by an array");
                break;
            }
            sub = skipped->variant.array.element_type;
            ++levels;
            continue;
        }
        // In C++ only an aggregate can be entered this way. A class that is not one ends the
        // search and is initialized as a whole by copy_initialize_class_object. In C every
        // structure or union can be entered.
        if (is_class_kind_type(skipped) && (class_is_aggregate(skipped) || !in_cplusplus())) {
            // A value of the class itself takes the whole object, so its members are looked at
            // only when this fails. Given struct { int x; } and the expression 7, the search
            // enters x and levels grows by 1.
            if (converts_to_class(&operand, skipped))
                break;
            a_field* first = first_named_member(skipped);
            if (first == nullptr)
                break;
            sub = first->type;
            ++levels;
            continue;
        }
        break;
    }
    *levels_descended = levels;

    // The loop ended on a type seen through its typedefs, while sub keeps the declared form for
    // the conversions and messages. Scalars and error types are finished in this branch; what
    // follows deals with arrays and classes.
    a_type* skipped = skip_typerefs(sub);
    if (!is_array_or_class_type(skipped) || is_error_type(skipped)) {
        initialize_from_operand(&operand, sub, msg_bad_initializer_type, &operand.position);
        switch (operand.kind) {
        case ok_error:
            discard_full_expression_lifetime();
            return FALSE;
        case ok_expression:
            // The conversion worked but left something to compute at run time, which a static
            // object in C cannot have; it is reported and no initialization is built.
            if (constant_only) {
                require_constant_operand(&operand);
                return FALSE;
            }
            *dynamic_init_result =
                make_expression_init(finish_full_expression(make_node_from_operand(&operand)));
            return TRUE;
        case ok_constant:
            copy_constant(&operand.variant.constant, constant_result);
            *init_kind = iik_constant;
            return TRUE;
        default:
            internal_error("scan_aggregate_initializer_expression: bad operand kind");
        }
    }
    if (string_case) {
        // The characters themselves are copied into the array's constant; the operand holds only
        // their address.
        copy_constant(string, constant_result);
        *init_kind = iik_constant;
        return TRUE;
    }
    // A C aggregate that is already a constant value is copied as it stands. An lvalue is excluded
    // because its constant gives the address of the object, not its contents.
    if (!in_cplusplus() && operand.kind == ok_constant && operand.value_kind == vk_rvalue) {
        copy_constant(&operand.variant.constant, constant_result);
        *init_kind = iik_constant;
        return TRUE;
    }
    if (operand.kind == ok_error) {
        discard_full_expression_lifetime();
        return FALSE;
    }
    if (in_cplusplus()) {
        a_dynamic_init* init =
            copy_initialize_class_object(&operand, sub, msg_bad_initializer_type);
        // A temporary the element took over (its copy elided) is destroyed
        // with the aggregate, no longer at the end of its expression.
        if (init != nullptr && init->lifetime != nullptr)
            take_temporary_off_its_lifetime(init);
        // Finishing settles the temporaries still on the expression's lifetime, so one that the
        // aggregate keeps has to be taken off before this call.
        finish_full_expression_init(init);
        *dynamic_init_result = init;
        return init != nullptr;
    }
    // C: a structure or union value is copied; an array is not a value.
    if (skipped->kind == tk_array) {
        // Constant array values and string literals have returned by now, so an array here is one
        // that C cannot copy as a value.
        error_at_type2(msg_bad_initializer_type, &operand.position, operand.type, sub);
        return FALSE;
    }
    initialize_from_operand(&operand, sub, msg_bad_initializer_type, &operand.position);
    if (operand.kind == ok_error)
        return FALSE;
    if (constant_only) {
        require_constant_operand(&operand);
        return FALSE;
    }
    *dynamic_init_result =
        make_expression_init(finish_full_expression(make_node_from_operand(&operand)));
    return TRUE;
}

// Produces a constant on every path: a non-constant operand is reported, turned into an error and
// then extracted like the others. GNU mode with an array on both sides has its own cases;
// everything else takes the ordinary conversion.
void scan_initializer_for_array(a_type* type, a_constant* constant_result) {
    assert_no_expression_scan("scan_initializer_for_array:");
    an_init_frame frame(esk_constant, TRUE, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    a_type* target = skip_typerefs(type);
    a_boolean array_operand =
        operand.kind != ok_error && skip_typerefs(operand.type)->kind == tk_array;
    if (!gnu_mode || target->kind != tk_array || !array_operand) {
        initialize_from_operand(&operand, type, msg_bad_initializer_type, &operand.position);
        require_constant_operand(&operand);
        extract_constant_from_operand(&operand, constant_result);
    } else if (operand.value_kind != vk_lvalue) {
        // No conversion is applied to an array value, so the types are compared here instead. A
        // mismatch makes the operand an error, which require_constant_operand then lets through
        // without a second message.
        if (!same_type_entry(skip_typerefs(operand.type), target) &&
            !f_types_are_compatible(operand.type, type, 5))
            error_types_and_set_operand_to_error(msg_bad_initializer_type, &operand, operand.type,
                                                 type);
        require_constant_operand(&operand);
        extract_constant_from_operand(&operand, constant_result);
    } else if (a_constant* string = string_literal_of_operand(&operand)) {
        // The fit check receives pointers to a local constant and a local type pointer, so it can
        // adjust them without touching the literal's constant or the caller's pointer. Only the
        // checked copy goes into the result.
        a_constant copy;
        copy_constant(string, &copy);
        a_type* completed = type;
        if (check_string_initializer_fits(&completed, &copy)) {
            copy_constant(&copy, constant_result);
        } else {
            error_at_type2(msg_bad_initializer_type, &operand.position, operand.type, type);
            make_error_constant(constant_result);
        }
    } else {
        initialize_from_operand(&operand, type, msg_bad_initializer_type, &operand.position);
        require_constant_operand(&operand);
        extract_constant_from_operand(&operand, constant_result);
    }
    // Done after all branches so that the constant, including an error constant, carries the
    // position of this expression and not one copied from its source.
    constant_result->source_corresp.position = operand.position;
    expr_end_position = operand.end_position;
}

// The current token is the first one after the opening parenthesis. FALSE with a null result means
// that no constructor was settled on. The caller must have ruled out C, non-class types and
// classes without constructors, as these are assertion failures.
a_boolean scan_ctor_initializer_args(a_type* class_type, int, a_source_position* position,
                                     a_boolean want_destructor,
                                     a_dynamic_init** dynamic_init_result) {
    *dynamic_init_result = nullptr;
    a_type* skipped = skip_typerefs(class_type);
    if (!in_cplusplus() || !is_class_kind_type(skipped) || !class_has_constructors(skipped))
        assertion_failed(__FILE__, __LINE__,
                         "scan_ctor_initializer_args:", "not a class with constructors");
    assert_no_expression_scan("scan_ctor_initializer_args:");
    an_init_frame frame(esk_normal, FALSE, FALSE);
    // Has to be read before the arguments are scanned, because the scan moves past this token.
    // Empty parentheses later mark a constructor call as value-initialization.
    a_boolean empty = curr_token == tok_rparen;
    a_dynamic_init* init = nullptr;
    // Starts at the current token so that expr_end_position gets a defined value even if the scan
    // fails before setting an end.
    a_source_position end = curr_token_pos;
    a_routine* constructor = scan_ctor_arguments(skipped, position, &init, nullptr, &end);
    expr_end_position = end;
    if (constructor == nullptr || init == nullptr) {
        discard_full_expression_lifetime();
        return FALSE;
    }
    if (empty && init->kind == dik_constructor)
        init->flags3 |= dif3_value_initialization;
    // The declaration registers the destruction with the object.
    if (want_destructor && init->destructor == nullptr)
        init->destructor = destructor_for_class_type(skipped, skipped, position, FALSE, TRUE);
    finish_full_expression_init(init);
    *dynamic_init_result = init;
    return TRUE;
}

// A dependent class's object in a template definition: the arguments are
// kept for each instance to choose its constructor.
an_expr_node* scan_deferred_ctor_arguments(a_source_position* end) {
    an_operand_list_entry* arguments = nullptr;
    int count = 0;
    *end = curr_token_pos;
    scan_call_arguments(nullptr, nullptr, &arguments, TRUE, &count, TRUE, FALSE, end);
    an_expr_node* first = nullptr;
    // link points at the pointer to fill next, so nodes are appended in source order without a
    // special case for the first: a, b, c gives first -> a -> b -> c. With no arguments, first
    // stays null.
    an_expr_node** link = &first;
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        template_value_conversion(&a->operand, FALSE, TRUE);
        an_expr_node* node = make_node_from_operand(&a->operand);
        node->next = nullptr;
        *link = node;
        link = &node->next;
    }
    // The nodes are returned and outlive the operand list, so it is released only after the last
    // operand has been turned into a node.
    free_operand_list(arguments);
    return first;
}

// Builds a constructor initialization with the arguments only. Unlike the other entries it does
// not insist on an empty expression stack, and it leaves expr_end_position alone.
void scan_paren_initializer_list(a_dynamic_init** dynamic_init_result) {
    *dynamic_init_result = nullptr;
    an_init_frame frame(esk_normal, FALSE, FALSE);
    a_source_position end;
    an_expr_node* first = scan_deferred_ctor_arguments(&end);
    a_dynamic_init* init = alloc_dynamic_init_in_context(dik_constructor);
    // The null routine records that no constructor has been chosen yet; the argument nodes are
    // kept beside it for that later choice.
    init->operand.routine = nullptr;
    init->operand_2.args = first;
    finish_full_expression_init(init);
    *dynamic_init_result = init;
}
