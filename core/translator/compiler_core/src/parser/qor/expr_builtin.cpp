// Operators that query a type or produce a compiler-known value: the class
// traits, the segment operators, __INTADDR__, __typeof__, the type-generic
// selection, typeid, and the sizeof node.

#include "parser/qor/expr_builtin.h"
#include "parser/qor/disambig.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

// Turns keyword operators whose answer the compiler knows into constants, expression nodes or
// types. Apart from make_sizeof_node, which builds a node from an operand already scanned, the
// entry points start with the keyword as the current token, read the parenthesized operand and go
// on past the closing parenthesis. They work on shared parser state: the current token, the stop
// tokens and the expression stack, so whatever is raised on the way in has to be lowered again in
// reverse order. A bad operand becomes an error operand or error type, which lets parsing continue
// after the message.
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_comma = 253;
constexpr int msg_arithmetic_required = 32;
constexpr int msg_not_in_constant_expression = 57;
constexpr int msg_integral_constant_required = 157;
constexpr int msg_expected_string_literal = 1038;
constexpr int msg_generic_no_match = 1032;
constexpr int msg_embedded_cplusplus_rtti = 878;

// The frame of an operator written with a parenthesized operand: the keyword
// and "(" consumed, the ")" counters raised.
struct an_operator_frame {
    a_source_position keyword;
    a_boolean open;
};

// The stop token and the depth are raised even when "(" is missing, because close_operator_frame
// lowers both unconditionally. Each open therefore needs exactly one close, on error paths too.
a_boolean open_operator_frame(an_operator_frame* frame) {
    frame->keyword = curr_token_pos;
    get_token();
    frame->open = expect_token(tok_lparen, msg_expected_lparen);
    add_stop_token(tok_rparen);
    // __typeof__ in a declaration stands outside any expression.
    if (expr_stack_top != nullptr)
        ++expr_stack_top->paren_depth;
    return frame->open;
}

// Lowers the depth of the entry that is on top now, so a scanner must pop every expression stack
// entry it pushed before it closes the frame; otherwise the wrong entry is decremented. A null
// result means there is no operand to give a position to, as for __typeof__.
void close_operator_frame(an_operator_frame* frame, an_operand* result) {
    remove_stop_token(tok_rparen);
    if (expr_stack_top != nullptr)
        --expr_stack_top->paren_depth;
    // Read before expect_token, which moves past the ")" and changes the current token. If the ")"
    // is missing, the range ends at the last token consumed instead.
    a_source_position end = curr_token_end_pos;
    if (!expect_token(tok_rparen, msg_expected_rparen))
        end = prev_token_end_pos;
    if (result != nullptr) {
        result->position = frame->keyword;
        result->end_position = end;
    }
}

// TRUE when the tokens at the current token form a type-id.
a_boolean type_id_follows() {
    if (!token_starts_declaration(FALSE, FALSE))
        return FALSE;
    // In C++ a type name may also begin an expression, such as the conversion T(x), so the tokens
    // ahead have to be examined. In the other dialects a token that starts a declaration settles
    // it.
    return language_dialect != ld_cplusplus || token_sequence_is_type_id(tsm_type_operand);
}

// The type of a type-id or of an expression (with its standard
// conversions) scanned as an unevaluated operand.
a_type* scan_unevaluated_type_operand(an_operand* expression, a_boolean* is_expression) {
    // The operand is written only on the expression path. Callers initialize it beforehand and
    // discard it only when is_expression comes back TRUE.
    an_expr_stack_entry entry;
    push_expr_stack(esk_unevaluated, &entry, TRUE);
    entry.evaluated = 0;
    entry.potentially_evaluated = 0;
    a_type* type;
    if (type_id_follows()) {
        scan_type_id(&type, nullptr);
        *is_expression = FALSE;
    } else {
        scan_expr_full(expression, nullptr, 0, 0);
        apply_standard_operand_conversions(expression, 0);
        type = expression->type;
        *is_expression = TRUE;
    }
    pop_expr_stack();
    return type;
}

void make_small_constant(uint64_t value, an_integer_kind kind, an_operand* result) {
    a_constant constant;
    // The constant takes its value as two 32-bit halves, low half first: 0x100000002 is passed as
    // 2 and 1.
    set_integer_constant(&constant, uint32_t(value), uint32_t(value >> 32), kind);
    make_constant_operand(&constant, result);
}

// Looks through typedefs and gives null for anything without class information: a non-class type,
// a class with no symbol, or a symbol that is neither class, struct nor union. Traits 8 and 9 read
// that null as "no".
a_class_symbol_supplement* class_symbol_info(a_type* type) {
    type = skip_typerefs(type);
    if (!is_class_kind_type(type) || type->source_corresp.symbol == nullptr)
        return nullptr;
    a_symbol* symbol = type->source_corresp.symbol;
    if (symbol->kind != sk_class_or_struct && symbol->kind != sk_union)
        return nullptr;
    return symbol->variant.class_struct_union.extra_info;
}

} // namespace

an_expr_node* make_sizeof_node(a_boolean of_type, an_operand* operand, a_type* type) {
    an_expr_node* node = alloc_expr_node(enk_sizeof);
    node->type = get_integer_type(an_integer_kind(targ_size_t_int_kind));
    node->variant.sizeof_expr.is_type = of_type ? 1 : 0;
    // is_type tells which field holds the operand: type for a type, expr for an expression. Only
    // the matching one is filled in here, so a reader has to test is_type first, and operand is
    // not touched when of_type is TRUE.
    if (of_type) {
        node->variant.sizeof_expr.type = type;
    } else {
        node->variant.sizeof_expr.byte_1 = operand->value_kind == vk_lvalue ? 1 : 0;
        node->variant.sizeof_expr.expr = make_node_from_operand(operand);
    }
    return node;
}

// Answers a yes/no question about a type with a bool constant. Trait 8 asks for a constructor, 9
// for a destructor, 10 for bitwise assignment, and any other number for bitwise construction. For
// int, 8 and 9 give 0 while 10 gives 1.
void scan_class_trait_operator(an_operand* result, int trait) {
    an_operator_frame frame;
    open_operator_frame(&frame);
    an_operand expression;
    init_operand(ok_error, &expression);
    a_boolean is_expression = FALSE;
    a_type* type = scan_unevaluated_type_operand(&expression, &is_expression);
    if (is_expression)
        discard_operand(&expression);
    // Comes before the questions below, since a class template specialization that has not been
    // instantiated yet has no members to ask about.
    if (language_dialect == ld_cplusplus && !is_error_type(type))
        instantiate_template_class_if_needed(type);
    if (is_error_type(type)) {
        make_error_operand(result);
    } else if (language_dialect == ld_cplusplus && in_template_definition_context() &&
               type_tree_is_dependent(type)) {
        // Each instance asks about its own type: the trait's template
        // constant holding the type.
        a_constant* constant = alloc_file_scope_constant(ck_template_param);
        // The trait number is itself stored as the kind of the template constant, narrowed to 8
        // bits, so the two numberings have to stay in step.
        set_template_param_constant_kind(constant, uint8_t(trait));
        constant->variant.template_param.operand_1.type = type;
        constant->type = get_integer_type(an_integer_kind(targ_bool_int_kind));
        make_constant_operand(constant, result);
    } else {
        a_class_symbol_supplement* info = class_symbol_info(type);
        a_boolean value = FALSE;
        switch (trait) {
        case 8:
            value = info != nullptr && info->constructor != nullptr;
            break;
        case 9:
            value = info != nullptr && info->destructor != nullptr;
            break;
        default:
            // A type that is not a class is always copied bitwise.
            value = !is_class_kind_type(skip_typerefs(type)) ||
                    (trait == 10 ? class_assigns_bitwise(type) : class_constructs_bitwise(type));
            break;
        }
        make_small_constant(value ? 1 : 0, an_integer_kind(targ_bool_int_kind), result);
    }
    close_operator_frame(&frame, result);
}

void scan_segment_operator(an_operand* result) {
    // Has to be read before open_operator_frame, which consumes the keyword. 0 is the segment's
    // begin, 1 its end and 2, for the remaining keyword, its size.
    an_expr_operator_kind which = curr_token == tok_segment_begin ? 0
                                  : curr_token == tok_segment_end ? 1
                                                                  : 2;
    an_operator_frame frame;
    open_operator_frame(&frame);
    if (curr_token != tok_string_literal || curr_constant.kind != ck_string) {
        error_at(msg_expected_string_literal, &curr_token_pos);
        make_error_operand(result);
        // With empty parentheses the current token is already the ")" that close_operator_frame
        // expects, so nothing is skipped.
        if (curr_token != tok_rparen)
            skip_to_stop_token();
    } else {
        a_string_list_entry* segment = alloc_string_list_entry();
        // The name is copied into the file-scope region because the segment entry stays in use by
        // the constant after the token is gone.
        segment->text = copy_il_string(file_scope_region, curr_constant.variant.string.value);
        segment->value = which;
        a_type* pointer = vyr_segment_pointer_type(segment->text);
        // Begin and end are pointers of the type chosen for this segment's name; the size has the
        // integer type that goes with that pointer.
        a_type* type = which == 2 ? vyr_size_type_of(pointer) : pointer;
        a_constant constant;
        set_segment_address_constant(segment, type, &constant);
        make_constant_operand(&constant, result);
        // The string token is consumed only now, because curr_constant belongs to the current
        // token and is read above.
        get_token();
    }
    close_operator_frame(&frame, result);
}

void scan_intaddr_operator(an_operand* result) {
    an_operator_frame frame;
    open_operator_frame(&frame);
    an_expr_stack_entry entry;
    // The operand is scanned as a constant expression, and the entry is popped before the frame
    // closes so that the depth is lowered on the entry that was raised.
    push_expr_stack(esk_constant, &entry, TRUE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    apply_standard_operand_conversions(&operand, 0);
    pop_expr_stack();
    // An operand already in error gets no second message. A template parameter constant is let
    // through below, because its value is not known until instantiation.
    if (operand.kind == ok_error) {
        make_error_operand(result);
    } else if (operand.kind != ok_constant ||
               (operand.variant.constant.kind != ck_integer &&
                operand.variant.constant.kind != ck_template_param)) {
        error_at(msg_integral_constant_required, &operand.position);
        make_error_operand(result);
    } else {
        a_constant constant;
        copy_constant(&operand.variant.constant, &constant);
        // Only a pointer operand gets a usable type, the size type matching that pointer; the
        // error type given to others is turned into an error constant below. For &((S*)0)->m with
        // m at byte 4, the result is the plain integer 4.
        constant.type =
            is_pointer_type(operand.type) ? vyr_size_type_of(operand.type) : get_error_type();
        // The value is a plain integer from here on, not an address converted
        // to one: it folds with every operator (offsetof in a comparison).
        if (constant.kind == ck_integer) {
            constant.flags = 0;
            constant.flags2 = 0;
        }
        if (is_error_type(constant.type))
            make_error_constant(&constant);
        make_constant_operand(&constant, result);
    }
    close_operator_frame(&frame, result);
}

a_type* scan_typeof_operator() {
    an_operator_frame frame;
    open_operator_frame(&frame);
    an_operand expression;
    init_operand(ok_error, &expression);
    an_expr_stack_entry entry;
    push_expr_stack(esk_unevaluated, &entry, TRUE);
    entry.evaluated = 0;
    entry.potentially_evaluated = 0;
    a_type* type;
    if (type_id_follows()) {
        scan_type_id(&type, nullptr);
    } else {
        // No standard conversions are applied here, unlike in scan_unevaluated_type_operand, so an
        // array operand keeps its array type: for int a[3] the result is int[3], not int*.
        scan_expr_full(&expression, nullptr, 0, 0);
        // A function name has one type only once a single function is settled on. Explicit
        // template arguments may do that; a name still ambiguous afterwards is reported.
        if (expression.kind == ok_overloaded_function) {
            resolve_explicit_template_args(&expression);
            report_unresolved_overloaded_function(&expression);
        }
        type = expression.type;
        // In GNU C mode only an operand that designates a variable keeps its qualifiers; the type
        // of any other expression loses them.
        if (gnu_c_mode && operand_designated_variable(&expression) == nullptr)
            type = unqualified_type(type);
        // The memory a C++ variable was placed in belongs to the object, not
        // to the type typeof names (a class member of that type takes the
        // class's memory).
        if (language_dialect == ld_cplusplus &&
            operand_designated_variable(&expression) != nullptr) {
            a_type_qualifier_set q = accumulated_type_qualifiers(type, FALSE);
            a_type_qualifier_set kept =
                remove_type_qualifiers(q, tq_memory_attribute | tq_extended_attributes);
            // A new type is built only if a qualifier was really removed; otherwise the type stays
            // as written, typedefs included. A const variable placed in a particular memory gives
            // a const type without the memory.
            if (!qualifier_sets_equal(q, kept))
                type = f_make_qualified_type(skip_typerefs(type), kept);
        }
        discard_operand(&expression);
    }
    pop_expr_stack();
    close_operator_frame(&frame, nullptr);
    // Dependent and error types are returned bare, before a typeref is made, since set_type_size
    // needs a type whose size is known.
    if (language_dialect == ld_cplusplus && in_template_definition_context() &&
        type_tree_is_dependent(type))
        return type;
    if (is_error_type(type))
        return type;
    a_type* typeref = alloc_type(tk_typeref);
    typeref->variant.typeref.type = type;
    typeref->variant.typeref.typeref_flags2 |= trf2_typeof;
    set_type_size(typeref);
    return typeref;
}

a_type* scan_typeof_operand() {
    // typeof nested in its own type operand recurses through the declaration
    // specifiers: without end it stops the compilation (Pz143).
    a_nested_expression_guard nesting;
    // The guard above is a named local so that it stays alive until this scan, including any
    // nested typeof, has returned.
    return scan_typeof_operator();
}

// Picks one of up to six candidate expressions by the combined floating type of up to three
// leading arguments, which are scanned for their type only. In (x, , , d, f, l) with a float x,
// slots 1 and 2 are empty and f, candidate 5, becomes the result.
void scan_type_generic_operator(an_operand* result) {
    an_operator_frame frame;
    open_operator_frame(&frame);
    an_expr_stack_entry entry;
    push_expr_stack(esk_unevaluated, &entry, TRUE);
    entry.evaluated = 0;
    entry.potentially_evaluated = 0;
    a_boolean failed = FALSE;
    a_float_kind kind = fk_float;
    a_boolean any_double = FALSE;
    a_boolean complex = FALSE;
    // The one to three leading arguments.
    for (int slot = 0; slot < 3; ++slot) {
        if (slot > 0) {
            if (!expect_token(tok_comma, msg_expected_comma)) {
                failed = TRUE;
                break;
            }
            if (curr_token == tok_comma)
                continue; // an empty argument
        }
        an_operand argument;
        // The comma is a stop token during the scan, so it separates arguments instead of being
        // taken as the comma operator.
        add_stop_token(tok_comma);
        scan_expr_full(&argument, nullptr, 0, sef_comma_ends);
        remove_stop_token(tok_comma);
        apply_standard_operand_conversions(&argument, 0);
        // A non-arithmetic argument marks the whole operator as failed, but scanning goes on so
        // that the remaining arguments and candidates are still consumed.
        if (!check_arithmetic_operand(&argument)) {
            failed = TRUE;
        } else {
            a_type* type = skip_typerefs(argument.type);
            if (type->kind == tk_integer) {
                // An integer counts as double, as in C's type-generic math: an int together with a
                // float selects double.
                any_double = TRUE;
            } else {
                // Real and complex types keep their precision in the same field, so precision and
                // complexity are collected separately and combined after the loop. A float complex
                // with a double gives double complex.
                a_float_kind k = type->variant.floating.float_kind;
                if (k == fk_long_double)
                    kind = fk_long_double;
                else if (k == fk_double)
                    any_double = TRUE;
                if (type->kind == tk_complex)
                    complex = TRUE;
            }
        }
        discard_operand(&argument);
    }
    // Ends the unevaluated context before the candidates are scanned, because the selected one is
    // evaluated for real.
    pop_expr_stack();
    // Long double wins over everything, whatever the order of the arguments; double is applied
    // only here, so a later double cannot lower an earlier long double.
    if (kind != fk_long_double && any_double)
        kind = fk_double;
    // Candidates 4 to 9: double, float, long double and their complex forms.
    static const int candidate_of_kind[2][3] = {{5, 4, 6}, {8, 7, 9}};
    // The row is real or complex and the column the precision, so the float kinds have to number
    // float, double and long double as 0, 1 and 2. Double gives candidate 4 and long double
    // complex gives 9.
    int selected = candidate_of_kind[complex ? 1 : 0][kind];
    a_boolean found = FALSE;
    for (int candidate = 4; candidate <= 9; ++candidate) {
        // The list may stop early. A missing comma is an error only before candidate 4, since at
        // least one candidate has to follow the arguments; after that it simply ends the list.
        if (!accept_token(tok_comma)) {
            if (candidate == 4)
                expect_token(tok_comma, msg_expected_comma);
            break;
        }
        // An empty candidate still uses up its number, so later ones keep their positions. If the
        // selected one is empty, found stays FALSE and the no-match message follows.
        if (curr_token == tok_comma || curr_token == tok_rparen)
            continue; // an empty candidate
        an_expr_stack_entry candidate_entry;
        a_boolean chosen = candidate == selected;
        // Candidates that are not selected are parsed as unevaluated, so they are checked as
        // expressions without counting as evaluated.
        push_expr_stack(chosen ? esk_normal : esk_unevaluated, &candidate_entry, TRUE);
        if (!chosen) {
            candidate_entry.evaluated = 0;
            candidate_entry.potentially_evaluated = 0;
        }
        an_operand value;
        add_stop_token(tok_comma);
        scan_expr_full(&value, nullptr, 0, sef_comma_ends);
        remove_stop_token(tok_comma);
        if (chosen) {
            apply_standard_operand_conversions(&value, 0);
            *result = value;
            found = TRUE;
        } else {
            discard_operand(&value);
        }
        pop_expr_stack();
    }
    // Tested first, so a failed argument replaces the result even if a candidate was stored.
    if (failed) {
        make_error_operand(result);
    } else if (!found) {
        a_type* combined = complex ? get_complex_type(kind) : get_float_type(kind);
        error_at_type(msg_generic_no_match, &frame.keyword, combined);
        make_error_operand(result);
    }
    close_operator_frame(&frame, result);
}

namespace {

constexpr int msg_typeinfo_not_included = 693;
constexpr int msg_incomplete_type = 70;

// The class type_info (in namespace std when that is in use), or null.
a_type* type_info_class() {
    identifier_locator locator = null_locator;
    // 9 is the length of "type_info". The locator is copied for each lookup below, so nothing the
    // search in std leaves in it carries over to the file scope search.
    lookup_identifier_name_entry("type_info", 9, &locator);
    a_symbol* tag = nullptr;
    if (std_namespace_symbol != nullptr && std_namespace_symbol->kind == sk_namespace &&
        std_namespace_symbol->variant.namespace_info.ptr != nullptr) {
        identifier_locator in_std = locator;
        tag =
            lookup_in_namespace(&in_std, std_namespace_symbol->variant.namespace_info.ptr, lo_tag);
    }
    if (tag == nullptr) {
        identifier_locator global = locator;
        tag = lookup_in_scope(curr_file_scope(), &global, lo_tag);
    }
    if (tag == nullptr)
        return nullptr;
    tag = fundamental_symbol(tag);
    // A tag that turns out to be a union or an enumeration counts as not found, and
    // scan_typeid_operator then reports type_info as missing.
    if (tag->kind != sk_class_or_struct)
        return nullptr;
    return tag->variant.class_struct_union.type;
}

} // namespace

void scan_typeid_operator(an_operand* result) {
    a_source_position position = curr_token_pos;
    if (embedded_cplusplus_mode)
        diag_at(es_discretionary_error, msg_embedded_cplusplus_rtti, &position);
    // Relies on the order of the expression kinds: everything up to esk_constant is refused. The
    // operand is skipped unparsed, with the frame keeping the parentheses balanced.
    if (expr_stack_top->kind <= esk_constant) {
        error_at(msg_not_in_constant_expression, &position);
        an_operator_frame frame;
        open_operator_frame(&frame);
        skip_to_stop_token();
        make_error_operand(result);
        close_operator_frame(&frame, result);
        return;
    }
    // Without a complete type_info the error is given once here, yet the operand is still scanned
    // to get past it; the result becomes an error operand at the end.
    a_type* info_class = type_info_class();
    a_boolean usable = info_class != nullptr && !is_incomplete_type(info_class);
    if (!usable)
        error_at(msg_typeinfo_not_included, &position);
    get_token();
    a_type* type = nullptr;
    an_expr_node* kept = nullptr;
    an_operand operand;
    init_operand(ok_error, &operand);
    if (expect_token(tok_lparen, msg_expected_lparen)) {
        add_stop_token(tok_rparen);
        ++expr_stack_top->paren_depth;
        if (token_starts_declaration(FALSE, FALSE) && token_sequence_is_type_id(tsm_type_operand)) {
            scan_type_id(&type, nullptr);
            // A reference type stands for the type it refers to: typeid(int&) is typeid(int).
            if (is_reference_type(type))
                type = type_pointed_to(type);
        } else {
            scan_expr_full(&operand, nullptr, 0, 0);
            // An lvalue stays one: a polymorphic object's type is its own.
            apply_standard_operand_conversions(&operand, asoc_no_lvalue_to_rvalue);
            type = operand.type;
            a_type* class_type = is_error_operand(&operand) ? nullptr : skip_typerefs(type);
            // The dynamic type of a polymorphic object is read at run time
            // from its table: the object's address is kept for that.
            if (class_type != nullptr && is_class_kind_type(class_type) &&
                is_polymorphic_class_type(class_type) && operand.kind == ok_expression &&
                operand.value_kind == vk_lvalue) {
                take_address_of_lvalue(&operand, FALSE);
                // An object known to be at the null address has no table.
                if (operand_is_zero_constant(&operand))
                    discard_operand(&operand);
                else
                    kept = make_node_from_operand(&operand);
            } else {
                discard_operand(&operand);
            }
        }
        remove_stop_token(tok_rparen);
        --expr_stack_top->paren_depth;
        expect_token(tok_rparen, msg_expected_rparen);
    }
    a_source_position end = prev_token_end_pos;
    if (type != nullptr && !is_error_type(type)) {
        // Typedefs and top-level qualifiers do not count in typeid, so const int behind a typedef
        // ends up as int.
        type = unqualified_type(skip_typerefs(type));
        // A class template specialization named here may not have been instantiated yet, so that
        // is tried first and only a class still incomplete afterwards is an error.
        if (is_class_kind_type(type) && is_incomplete_type(type))
            f_instantiate_template_class(type);
        if (is_class_kind_type(type) && is_incomplete_type(type)) {
            error_at(msg_incomplete_type, &position);
            type = nullptr;
        }
    }
    // type is also null when "(" was missing, so that path ends in an error operand as well.
    if (!usable || type == nullptr || is_error_type(type)) {
        make_error_operand(result);
    } else {
        a_type* const_info = make_qualified_type(info_class, tq_const);
        an_expr_node* node = alloc_expr_node(enk_typeid);
        // The node yields a pointer to const type_info, and the operand is then turned into the
        // lvalue it points to, as typeid requires. The static type is recorded in any case; expr
        // is set only when the object has to be consulted at run time.
        node->type = make_pointer_type(const_info);
        node->variant.typeid_expr.type = type;
        node->variant.typeid_expr.expr = kept;
        note_type_info_needed(type);
        make_expression_operand(node, node->type, result);
        operand_to_pointed_to_lvalue(result);
        result->type = const_info;
    }
    result->position = position;
    result->end_position = end;
}
