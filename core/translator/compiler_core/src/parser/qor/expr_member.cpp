// Member selection: "." and "->" with a member name, and the
// pointer-to-member selections ".*" and "->*".

#include "parser/qor/expr_ident.h"
#include "parser/qor/templates.h"

#include "parser/qor/class_decl.h"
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
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

// Codes handed to the error and warning functions. Some come in pairs for the same mistake, such
// as 133 and 134 for a missing name; cplusplus() then picks the C++ or the C one where the error
// is reported.
constexpr int msg_not_constant = 28;
constexpr int msg_pointer_required = 44;
constexpr int msg_not_in_pp_expression = 58;
constexpr int msg_not_in_integral_constant = 60;
constexpr int msg_incomplete_type = 70;
constexpr int msg_pointer_to_class_required = 131;
constexpr int msg_pointer_to_struct_required = 132;
constexpr int msg_member_name_expected = 133;
constexpr int msg_field_name_expected = 134;
constexpr int msg_no_member = 135;
constexpr int msg_no_field = 136;
constexpr int msg_bit_field_address = 139;
constexpr int msg_class_required = 153;
constexpr int msg_struct_required = 154;
constexpr int msg_qualifier_not_base = 244;
constexpr int msg_type_name_not_allowed = 254;
constexpr int msg_ptr_to_member_required = 380;
constexpr int msg_incomplete_class_pointer = 393;
constexpr int msg_ptr_to_member_classes = 521;
constexpr int msg_not_in_template_argument = 529;
constexpr int msg_not_class_member = 1022;
constexpr int msg_template_keyword_outside = 1139;
constexpr int msg_arrow_loop = 1017;

// Operator kinds of the nodes built by scan_ptr_to_member_selection: the first for operands whose
// types are known, the second when one of the types depends on a template parameter.
inline constexpr an_expr_operator_kind eok_ptr_to_member_select = 112;
inline constexpr an_expr_operator_kind eok_dependent_ptr_to_member_select = 160;

a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The message of the context when member selection is not allowed there.
int context_message() {
    // Only the top entry of the expression stack counts. A result of 0 means the selection is
    // allowed; otherwise both scanners report the code, go on reading the tokens and return an
    // error operand.
    switch (expr_stack_top->kind) {
    case esk_pp_expression:
        return msg_not_in_pp_expression;
    case esk_integral_constant:
        return msg_not_in_integral_constant;
    case esk_template_argument:
        return msg_not_in_template_argument;
    default:
        return 0;
    }
}

// Appends the entry to the end of an operand's reference list.
void append_reference(an_operand* operand, a_ref_entry* entry) {
    // A null entry is accepted, so a caller can pass on what ref_entry gave without testing it.
    if (entry == nullptr)
        return;
    // The walk goes over the links, not the entries, so an empty list needs no special case: link
    // then still points at operand->references and the store sets the head. The entry's own
    // next_in_operand is not touched, so whatever follows it joins the list too.
    a_ref_entry** link = &operand->references;
    while (*link != nullptr)
        link = &(*link)->next_in_operand;
    *link = entry;
}

// The class an object of the type belongs to for a selection, or null.
a_type* selection_class(a_type* type) {
    // Typedefs are stripped first, so a class reached through a typedef counts. An incomplete
    // class is returned as well; a caller that needs a complete one must test for that itself.
    a_type* sk = skip_typerefs(type);
    return is_class_kind_type(sk) ? sk : nullptr;
}

// The object of a member selection as a pointer to it: the operand of
// "->" itself, the address of the lvalue of ".".
an_operand object_pointer(an_operand* object, a_boolean arrow) {
    // Works on a copy, so the caller's object keeps its type and value kind. For "p->f" the copy
    // of p is the answer; for "x.f" the result is the address of x.
    an_operand pointer = *object;
    if (arrow || is_error_operand(&pointer))
        return pointer;
    // The value kind is tested only after this call because the call may change it: in
    // "make().f()" the object has no address until it has become a temporary.
    conv_class_operand_to_object_pointer(&pointer);
    // A class rvalue became a temporary object, an lvalue.
    if (pointer.value_kind == vk_lvalue && !is_error_operand(&pointer))
        take_address_of_lvalue(&pointer, FALSE);
    return pointer;
}

// p->~T or x.~T for a class T with a destructor: the destructor bound to
// the object (converted to T when T is a base of its class), for the call
// that follows.
void select_destructor(an_operand* object, a_boolean arrow, a_symbol* destructor,
                       a_source_position start, a_source_position name_position, an_operand* result,
                       an_operand* object_copy) {
    // The destructor goes to result and the object to *object_copy, so a caller that can meet a
    // destructor must supply both places.
    if (object_copy == nullptr)
        internal_error("scan_field_selection_operator: bound_function_selector == NULL");
    *object_copy = object_pointer(object, arrow);
    // The operand has the same form as the one scan_field_selection_operator makes for other
    // member functions: an unknown type, the symbol, and the mark that tells the call its object
    // is waiting in *object_copy.
    init_operand(ok_overloaded_function, result);
    result->value_kind = vk_function;
    result->type = get_unknown_type();
    result->variant.symbol = destructor;
    result->is_bound_member_function = 1;
    result->name_position = name_position;
    result->position = start;
    result->end_position = prev_token_end_pos;
}

// The pseudo-destructor selection: the object is evaluated and cast to
// void.
void make_pseudo_destructor(an_operand* object, a_boolean arrow, a_source_position start,
                            an_operand* result) {
    an_operand value = *object;
    // For "x.~T()" with an lvalue x the cast is applied to the address of x, so x itself is not
    // read. With "->" the operand is already a pointer and is used as it is.
    if (!arrow && value.value_kind == vk_lvalue)
        take_address_of_lvalue(&value, FALSE);
    // Kept aside because the result is built from the bare node. Unless they are put back below,
    // the uses of names within the object are no longer attached to the operand.
    a_ref_entry* references = value.references;
    an_expr_node* node = make_cast_node(make_node_from_operand(&value), get_void_type());
    make_expression_operand(node, get_void_type(), result);
    result->references = references;
    // Lets the call that follows tell this void expression, which is no function, from something
    // that can really be called.
    result->is_pseudo_destructor = 1;
    result->position = start;
    result->end_position = prev_token_end_pos;
    set_node_positions_from_operand(result, nullptr);
}

// p->~T or x.~T for a T that is no class (or a class without a destructor):
// the object is evaluated, nothing is destroyed; the call that must follow
// takes no arguments.
void scan_pseudo_destructor(an_operand* object, a_boolean arrow, a_boolean failed,
                            a_source_position start, an_operand* result, an_operand* object_copy) {
    // Steps past "~". After it only an identifier is consumed; another token stays current and
    // leads to msg_member_name_expected.
    get_token();
    a_type* named = nullptr;
    // Saved now because get_token moves on before the errors about the name are given.
    a_source_position name_position = curr_token_pos;
    if (curr_token == tok_identifier) {
        a_boolean error = FALSE;
        a_symbol* symbol = coalesce_and_lookup_generalized_identifier(0, 0, &error);
        a_symbol* target = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
        // Only kinds that name a type are accepted. A variable or function of that name leaves
        // named null, which ends in msg_member_name_expected unless an unqualified name follows an
        // object of dependent type.
        if (target != nullptr && (target->kind == sk_type || target->kind == sk_class_or_struct ||
                                  target->kind == sk_union || target->kind == sk_enum))
            named = type_named_by_symbol(target);
        // The name is looked up in the object's class too: there a class
        // template's own name (the injected class name) is the instance.
        a_type* object_class =
            failed || (arrow && !is_pointer_type(object->type))
                ? nullptr
                : selection_class(arrow ? type_pointed_to(object->type) : object->type);
        // Tried only when the first lookup gave nothing or a class template, and only for an
        // unqualified name. For "p->~Vec()" with p pointing to Vec<int>, the first lookup finds
        // the template Vec and this one the class Vec<int>.
        if (!error && (target == nullptr || target->kind == sk_class_template) &&
            object_class != nullptr && !(curr_identifier_locator.name_flags & ilnf_qualified)) {
            // The lookup runs on a copy with its symbol cleared, so the result of the first lookup
            // is not carried into the second and the current locator stays unchanged.
            identifier_locator lookup = curr_identifier_locator;
            lookup.symbol = nullptr;
            a_symbol* member = lookup_member_in_class(&lookup, object_class, 0, nullptr, nullptr);
            if (member != nullptr && member->kind == sk_type &&
                member->variant.type.is_injected_class_name)
                named = type_named_by_symbol(member);
        }
        // Must be read before get_token, since the next token may overwrite the current locator.
        const a_boolean qualified = (curr_identifier_locator.name_flags & ilnf_qualified) != 0;
        get_token();
        // "b.~B()" for an object of a class that depends on template
        // parameters: the name is its class's, which each instance knows.
        if (named == nullptr && !error && !failed && !qualified &&
            in_template_definition_context() && type_tree_is_dependent(object->type)) {
            make_pseudo_destructor(object, arrow, start, result);
            return;
        }
    }
    if (named == nullptr) {
        error_at(msg_member_name_expected, &name_position);
        failed = TRUE;
    } else if (!failed && is_class_kind_type(skip_typerefs(named))) {
        // A class: the object's own or one of its bases.
        a_type* named_class = skip_typerefs(named);
        a_type* object_class =
            arrow && !is_pointer_type(object->type)
                ? nullptr
                : selection_class(arrow ? type_pointed_to(object->type) : object->type);
        // A class that depends on template parameters is destroyed by each
        // instance.
        const a_boolean dependent =
            in_template_definition_context() &&
            (type_tree_is_dependent(object->type) || type_tree_is_dependent(named_class) ||
             (object_class != nullptr && is_error_type(object_class)));
        // This has to come before the base class check. While a type is dependent its bases are
        // not settled, and a valid "p->~T()" could be rejected there.
        if (dependent) {
            make_pseudo_destructor(object, arrow, start, result);
            return;
        }
        // The named class may be the object's own, one identical to it, or a base. With struct D :
        // B, "d.~B()" passes through find_base_class, while an unrelated class gives
        // msg_qualifier_not_base.
        if (object_class == nullptr ||
            (named_class != object_class && !identical_types(named_class, object_class) &&
             find_base_class(object_class, named_class) == nullptr)) {
            if (object_class != nullptr)
                error_at_type(msg_qualifier_not_base, &name_position, object_class);
            else
                error_at(msg_qualifier_not_base, &name_position);
            failed = TRUE;
        } else if (a_class_symbol_supplement* info = class_symbol_supplement(named_class);
                   info != nullptr && info->destructor != nullptr) {
            // Only a class with a recorded destructor leaves here. One without falls through with
            // failed still false and becomes a pseudo-destructor at the end.
            select_destructor(object, arrow, info->destructor, start, name_position, result,
                              object_copy);
            return;
        }
    }
    if (failed) {
        // The error operand takes the object's place, so the references gathered for the object
        // are cancelled with it.
        cancel_operand_references(object);
        make_error_operand(result);
        result->position = start;
        result->end_position = prev_token_end_pos;
    } else {
        // Reached for example by "typedef int I; p->~I()", where the named type is no class.
        make_pseudo_destructor(object, arrow, start, result);
    }
}

} // namespace

// Builds the operand for one field, for "." and "->" alike: it works out the field's type, then
// either folds a constant address or makes a selection node. With arrow the object must be a
// pointer. The object must already be converted, and for an inherited field already adjusted to
// the class that holds it, as scan_field_selection_operator does first.
void make_field_selection(an_operand* object, a_field* field, a_boolean arrow, an_operand* result) {
    a_type* object_type = arrow ? type_pointed_to(object->type) : object->type;
    // The object's qualifiers pass to the field: for "const S s" with a field "int a", s.a has
    // type const int. If a is mutable, const is taken off again, no qualifier is left, and the
    // plain field type is used.
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(object_type, FALSE);
    // A mutable member may change in a const object.
    if (field->flags & ff_mutable)
        qualifiers = remove_type_qualifiers(qualifiers, tq_const);
    a_type* type = qualifiers_are_empty(qualifiers) ? field->type
                                                    : make_qualified_type(field->type, qualifiers);
    // "p->a" is an lvalue whatever p is; "x.a" is one only if x is, so "make().a" stays an rvalue.
    a_boolean lvalue = arrow || object->value_kind == vk_lvalue;
    a_boolean bit_field = (field->flags & ff_bit_field) != 0;
    // The references and the alignment mark are taken from this copy at the end, so they survive
    // the building of the result.
    an_operand saved = *object;
    a_source_position position = object->position;
    a_boolean not_folded = FALSE;
    // Handles a constant address where a constant is required, as in "&((S *)0)->b" within an
    // array bound. If b lies at offset 4, the fold gives the constant address 4. A bit-field has
    // no address and is left out.
    if (object->kind == ok_constant && lvalue && !bit_field && evaluated_context() &&
        constant_required_context()) {
        a_constant folded;
        a_field* fields[1] = {field};
        fold_member_address(&object->variant.constant, fields, 1, make_pointer_type(type), &folded,
                            &not_folded);
        if (!not_folded) {
            make_constant_operand(&folded, result);
            // The folded constant is an address and was given the pointer type. The operand stands
            // for the field at that address, so it gets the field's type and becomes an lvalue.
            result->type = type;
            result->value_kind = vk_lvalue;
        }
    }
    // The opposite of the condition above, plus the case where folding was tried and gave up. The
    // two tests must be changed together, or the result is either never set or built twice.
    if (object->kind != ok_constant || !lvalue || bit_field || !evaluated_context() ||
        !constant_required_context() || not_folded) {
        // A constant expression cannot select a field at run time. An unevaluated operand, such as
        // that of sizeof, is exempt, and so is an address whose folding gave up; both get the
        // ordinary node.
        if (constant_expression_context() && evaluated_context() && !not_folded) {
            error_at(msg_not_constant, &position);
            make_error_operand(result);
            result->position = position;
            return;
        }
        an_expr_node* object_node = make_node_from_operand(object);
        an_expr_node* node;
        if (lvalue) {
            node = make_field_selection_node(object_node, field);
        } else {
            // An rvalue object is no place in memory to select from, so the field becomes a second
            // operand, linked behind the object through next. A bit-field needs its own operator.
            an_expr_node* field_node = alloc_expr_node(enk_field);
            field_node->type = field->type;
            field_node->variant.field = field;
            object_node->next = field_node;
            node =
                make_operator_node(bit_field ? eok_bit_field_value_select : eok_rvalue_field_select,
                                   type, object_node);
        }
        make_expression_operand(node, type, result);
        result->value_kind = lvalue ? vk_lvalue : vk_rvalue;
    }
    result->references = saved.references;
    result->is_unaligned_member = saved.is_unaligned_member;
    result->position = position;
    // A field of reference type stands for what it refers to. The indirection goes on last, when
    // the operand already has its references and position.
    if (cplusplus() && is_reference_type(field->type))
        add_reference_indirection(result);
}

void apply_arrow_operator_chain(an_operand* object, a_source_position* position,
                                std::vector<a_type*>* classes_seen) {
    // The classes met so far in the chain. A caller can pass its own list to carry them over
    // several calls; otherwise this local one serves for a single call.
    std::vector<a_type*> seen;
    if (classes_seen == nullptr)
        classes_seen = &seen;
    // Kept for the loop message, which names the class the chain began with, not the one met for
    // the second time.
    a_type* first = selection_class(object->type);
    // Each round replaces the object by the result of its "->" operator. If A's operator gives a B
    // and B's gives an int *, the rounds see A, then B, and the third returns because a pointer is
    // no class.
    while (!is_error_operand(object)) {
        a_type* class_type = selection_class(object->type);
        if (class_type == nullptr ||
            (in_template_definition_context() && type_tree_is_dependent(class_type)))
            return;
        // Without this search a chain such as A to B to A would never end. It is reported when A
        // comes round again.
        for (a_type* met : *classes_seen) {
            if (identical_types(met, class_type)) {
                error_at_type(msg_arrow_loop, position, first);
                cancel_operand_references(object);
                make_error_operand(object);
                return;
            }
        }
        classes_seen->push_back(class_type);
        an_operand called;
        // With no overloaded operator to apply, the object stays a class, and
        // scan_field_selection_operator then reports that a pointer is required.
        if (!check_for_operator_overloading(opname_kind_for_token[tok_arrow], TRUE, TRUE, FALSE,
                                            TRUE, object, nullptr, position, 0, &called))
            return;
        // The operator's result takes over the source range of the object it came from, so
        // messages point at what was written.
        a_source_position start = object->position;
        a_source_position end = object->end_position;
        *object = called;
        object->position = start;
        object->end_position = end;
    }
}

void scan_field_selection_operator(an_operand* object, unsigned flags, an_operand* result,
                                   an_operand* object_copy) {
    (void)object_copy;
    // Must be read before the first get_token, which replaces the current token.
    a_boolean arrow = curr_token == tok_arrow;
    an_operand left = *object;
    a_source_position start = left.position;
    int context_error = context_message();
    if (context_error != 0)
        error_at(context_error, &curr_token_pos);
    // Once set, failed stays set: the checks of types and members are skipped, but the tokens of
    // the name are still read so that parsing can go on behind the selection.
    a_boolean failed = context_error != 0 || is_error_operand(&left);
    if (!failed) {
        // Overloaded operators are tried while the object is still unconverted. The standard
        // conversions below then act on the pointer that the chain ended with.
        if (arrow && cplusplus() && selection_class(left.type) != nullptr) {
            a_source_position operator_position = curr_token_pos;
            apply_arrow_operator_chain(&left, &operator_position, nullptr);
        }
        if (!arrow && (gnu_c_mode || gnu_cplusplus_mode))
            make_gnu_lvalue(&left, FALSE);
        // For "." the object must stay an lvalue, or "x.a = 1" would have nothing to assign to.
        // For "->" the value of the pointer itself is needed.
        apply_standard_operand_conversions(&left, arrow ? 0 : asoc_no_lvalue_to_rvalue);
        if (!arrow && left.value_kind == vk_lvalue)
            check_constant_subscript(&left);
        failed = is_error_operand(&left);
    }
    a_type* class_type = nullptr;
    a_type* examined = nullptr;
    if (!failed) {
        if (arrow) {
            if (!is_pointer_type(left.type) && in_template_definition_context() &&
                (is_template_param_type(left.type) ||
                 (selection_class(left.type) != nullptr && type_tree_is_dependent(left.type)))) {
                // A dependent value or class: each instance applies its own
                // "->"; the class stands for itself.
                examined = left.type;
            } else if (!is_pointer_type(left.type)) {
                error_at(msg_pointer_required, &left.position);
                failed = TRUE;
            } else {
                examined = type_pointed_to(left.type);
            }
        } else {
            examined = left.type;
        }
        // A member named through a template parameter is a member of its
        // proxy class.
        if (examined != nullptr && cplusplus() && is_template_param_type(examined))
            examined = proxy_class_for_template_param(examined);
        if (examined != nullptr) {
            // A template instance may have been named but not yet completed. Without this step it
            // would count as incomplete below and its members would not be found.
            instantiate_template_class_if_needed(examined);
            class_type = selection_class(examined);
            // Only class_type is cleared; examined stays set. That difference later separates the
            // message for an incomplete class from the one for a type that is no class.
            if (class_type != nullptr && is_incomplete_type(class_type))
                class_type = nullptr;
        }
    }
    get_token();
    a_boolean template_keyword = FALSE;
    // Outside a template the keyword only brings a warning and the selection goes on. Its effect
    // is limited to the dependent case below, where a "<" follows the name.
    if (cplusplus() && curr_token == tok_template) {
        if (!in_template_definition_context())
            warning_at(msg_template_keyword_outside, &curr_token_pos);
        get_token();
        template_keyword = TRUE;
    }
    a_boolean name_reported = FALSE;
    if (cplusplus()) {
        // A qualifier after "." or "->" may name a member of the object's
        // class.
        if (class_type != nullptr && curr_scope_depth >= 0)
            scope_stack[curr_scope_depth].member_access_object_type = class_type;
        coalesce_generalized_identifier(0, 0, &name_reported);
        // Cleared at once, also after an error, so that names scanned later are not looked up in
        // this object's class.
        if (curr_scope_depth >= 0)
            scope_stack[curr_scope_depth].member_access_object_type = nullptr;
    }
    if (cplusplus() && curr_token == tok_tilde) {
        // Only an unqualified destructor name arrives as "~". A qualified one has been joined into
        // a single identifier marked ilnf_destructor and is handled further down.
        scan_pseudo_destructor(&left, arrow, failed || examined == nullptr, start, result,
                               object_copy);
        return;
    }
    // In #if the name arrives as the 0 that replaces an identifier.
    a_boolean replaced_name =
        curr_token == tok_int_constant && context_error == msg_not_in_pp_expression;
    // For "#if a.b" the context error has been given already; letting the replacing 0 through
    // avoids a second message about a missing name.
    if (curr_token != tok_identifier && !replaced_name) {
        error_at(cplusplus() ? msg_member_name_expected : msg_field_name_expected, &curr_token_pos);
        make_error_operand(result);
        result->position = start;
        return;
    }
    // Copied because the peek and get_token calls below can change the current identifier.
    identifier_locator locator = curr_identifier_locator;
    a_source_position name_position = curr_token_pos;
    a_symbol* member = nullptr;
    // A member template named with its arguments ("x.f<int>").
    const a_boolean explicit_args_given = (locator.state_flags & ilsf_template_args) != 0;
    // Holds template arguments only when explicit_args_given is true, so it must not be used
    // without that test.
    auto* explicit_args = static_cast<a_template_arg*>(locator.lookup_word);
    // A qualified name that its qualifier does not hold (or a bad
    // qualifier) was reported when it was scanned.
    if (name_reported)
        failed = TRUE;
    // A qualified member name is looked up in its qualifier's class.
    a_type* lookup_class = class_type;
    if (!failed && class_type != nullptr && cplusplus() && (locator.name_flags & ilnf_qualified) &&
        !(locator.state_flags & ilsf_erroneous)) {
        // A qualified member name: its qualifier is the object's class or a
        // base of it.
        if (!(locator.state_flags & ilsf_qualifier_is_class)) {
            // The qualifier names no class, as a namespace would. If the name was found there, the
            // message can tell which symbol is no member of a class.
            if (locator.symbol != nullptr)
                error_at_sym(msg_not_class_member, &name_position, locator.symbol);
            else
                error_at(msg_qualifier_not_base, &name_position);
            failed = TRUE;
        } else {
            a_type* qualifier = skip_typerefs(locator.qualifier.class_type);
            // Decided before the base check, which has no answer while either class is dependent
            // or in error.
            if ((locator.name_flags & ilnf_destructor) && in_template_definition_context() &&
                (type_tree_is_dependent(class_type) || is_error_type(class_type) ||
                 type_tree_is_dependent(qualifier) || is_error_type(qualifier))) {
                // "x.A<T>::B::~B()": each instance destroys its own object.
                get_token();
                make_pseudo_destructor(&left, arrow, start, result);
                return;
            }
            if (qualifier != class_type && find_base_class(class_type, qualifier) == nullptr) {
                error_at_type(msg_qualifier_not_base, &name_position, class_type);
                failed = TRUE;
            } else {
                // With struct D : B, "d.B::f" has the qualifier B, so the lookup starts in B and
                // finds B::f even if D declares its own f.
                lookup_class = qualifier;
            }
        }
    }
    // A member template of a dependent class named with its arguments:
    // the placeholder member stands for it, each instance names its own.
    a_boolean dependent_template_id = !failed && template_keyword &&
                                      class_has_placeholder_members(class_type) &&
                                      !(locator.name_flags & ilnf_qualified) &&
                                      curr_token == tok_identifier && peek_next_token() == tok_lt;
    if (dependent_template_id) {
        member = make_dependent_member_for_options(class_type, &locator, 0);
        get_token(); // "<" is current
        if (!skip_dependent_template_args())
            failed = TRUE;
    } else if (!failed && class_type != nullptr && (locator.name_flags & ilnf_destructor) &&
               (locator.name_flags & ilnf_qualified) && locator.symbol == nullptr) {
        // "x.C::~C()" for a class C that declares no destructor.
        get_token();
        make_pseudo_destructor(&left, arrow, start, result);
        return;
    } else if (!failed && examined != nullptr) {
        if (class_type != nullptr) {
            member = lookup_member_in_class(&locator, lookup_class, 0, nullptr, nullptr);
            if (member == nullptr) {
                diag_at_str_sym(es_error, cplusplus() ? msg_no_member : msg_no_field,
                                &name_position, locator.header->text,
                                class_type->source_corresp.symbol);
                // Gives the unknown name a symbol to record the reference against. It is flagged
                // as not entered, and member stays null, so nothing later selects it.
                a_symbol* undefined = alloc_symbol(sk_undefined, locator.header, name_position);
                undefined->flags |= sf_not_entered;
                record_symbol_reference(rfk_reference, undefined, name_position, FALSE);
                failed = TRUE;
            } else if (cplusplus()) {
                // A member of a base is checked through the projection that
                // names it in the class: its access along the path, and
                // whether two subobjects hold it.
                a_symbol* named = locator.symbol != nullptr ? locator.symbol : member;
                // Ambiguity is tested first and makes the selection fail. A lack of access is only
                // passed to check_or_defer_access, and the operand is still built.
                if (named->lookup_flags & slf_ambiguous) {
                    check_locator_symbol_ambiguity(&locator, TRUE);
                    failed = TRUE;
                } else if (!symbol_is_accessible(named, nullptr)) {
                    check_or_defer_access(&locator, named, nullptr);
                }
            }
        } else if (selection_class(examined) != nullptr) {
            error_at(arrow ? msg_incomplete_class_pointer : msg_incomplete_type, &left.position);
            failed = TRUE;
        } else {
            // For an int i, "i.a" gives 153 in C++ and 154 in C; for an int *p, "p->a" gives 131
            // and 132.
            int code = arrow ? (cplusplus() ? msg_pointer_to_class_required
                                            : msg_pointer_to_struct_required)
                             : (cplusplus() ? msg_class_required : msg_struct_required);
            error_at(code, &left.position);
            failed = TRUE;
        }
    }
    // For a dependent template name skip_dependent_template_args has already moved on; another
    // get_token here would lose the token behind the arguments.
    if (!dependent_template_id)
        get_token();
    if (failed || member == nullptr) {
        cancel_operand_references(&left);
        make_error_operand(result);
    } else {
        // The symbol found may only be a projection of a base's member. The target decides what
        // kind of member it is, while member is kept for adjusting the object and for the access
        // check.
        a_symbol* target = fundamental_symbol(member);
        switch (target->kind) {
        case sk_field: {
            a_field* field = target->variant.field.ptr;
            if ((flags & sef_address_operand) && (field->flags & ff_bit_field) &&
                expr_stack_top->kind == esk_constant) {
                error_at(msg_bit_field_address, &name_position);
                cancel_operand_references(&left);
                make_error_operand(result);
                break;
            }
            a_ref_entry* reference = ref_entry(member, name_position);
            if (cplusplus()) {
                a_boolean error = FALSE;
                // Taken before the adjustment below, which can change both left and arrow; the
                // protected access check needs the type the member was selected from.
                a_type* object_type = arrow ? type_pointed_to(left.type) : left.type;
                adjust_object_for_member(&left, &arrow, member, locator.symbol, &error, FALSE,
                                         &name_position);
                if (access_for_symbol(target) == 1)
                    f_check_protected_member_access(member, object_type, name_position);
                if (error) {
                    cancel_operand_references(&left);
                    make_error_operand(result);
                    break;
                }
            }
            make_field_selection(&left, field, arrow, result);
            // Has to follow make_field_selection, which overwrites the result's references with
            // the object's. The order is then the object's references first, the field's last.
            append_reference(result, reference);
            break;
        }
        case sk_type:
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
            error_at(msg_type_name_not_allowed, &name_position);
            cancel_operand_references(&left);
            make_error_operand(result);
            break;
        case sk_constant: {
            a_ref_entry* reference = ref_entry(member, name_position);
            an_operand value;
            make_constant_symbol_operand(target, &value);
            value.references = reference;
            value.position = name_position;
            value.end_position = curr_token_end_pos;
            // The value does not depend on the object, but the object is still combined with it:
            // in "next().count" with a static count, next must be called all the same.
            combine_object_with_static_member(&left, arrow, &value);
            *result = value;
            break;
        }
        case sk_static_data_member: {
            a_ref_entry* reference = ref_entry(member, name_position);
            an_operand value;
            make_variable_operand(target->variant.static_data_member.ptr, &value, reference);
            combine_object_with_static_member(&left, arrow, &value);
            *result = value;
            break;
        }
        case sk_member_function:
        case sk_overloaded_function:
        case sk_function_template: {
            // A conversion function template named by its result type:
            // the specialization for that type.
            if (target->kind == sk_function_template &&
                (locator.name_flags & ilnf_conversion_function)) {
                a_symbol* instance = specialize_conversion_template(
                    target, locator.operator_info.conversion_type, &name_position);
                if (instance == nullptr) {
                    cancel_operand_references(&left);
                    make_error_operand(result);
                    break;
                }
                // All three must move to the specialization. The static test below reads target,
                // and the bound operand takes its symbol from the locator first, then from member.
                target = fundamental_symbol(instance);
                member = instance;
                locator.symbol = instance;
            }
            // Binding a function to an object gives no constant, so it is refused here, but an
            // unevaluated operand may still name one.
            if (constant_expression_context() && evaluated_context()) {
                error_at(msg_not_constant, &name_position);
                cancel_operand_references(&left);
                make_error_operand(result);
                break;
            }
            if (target->kind == sk_overloaded_function &&
                !(fundamental_symbol(target->variant.overloaded_function.first)->flags &
                  sf_parent_is_class))
                internal_error("scan_field_selection_operator: overloaded func not member");
            if (object_copy == nullptr)
                internal_error("scan_field_selection_operator: bound_function_selector == NULL");
            // The member (or the set) with its object: a nonstatic member's
            // call passes the object's address as the first argument; a
            // static member's keeps the object for its side effects.
            a_boolean is_static = target->kind == sk_member_function &&
                                  skip_typerefs(target->variant.routine.ptr->type)
                                          ->variant.routine.extra_info->this_class == nullptr;
            *object_copy = is_static ? left : object_pointer(&left, arrow);
            // The type stays unknown because a set or a template has not yet been narrowed to one
            // function; the symbol and any explicit template arguments travel with the operand for
            // that choice.
            init_operand(ok_overloaded_function, result);
            result->value_kind = vk_function;
            result->type = get_unknown_type();
            // A member of a base keeps the projection that names it: its
            // access is checked along the derivation.
            result->variant.symbol = locator.symbol != nullptr ? locator.symbol : member;
            result->is_bound_member_function = 1;
            // "d.B::f()" calls B's own function even if f is virtual and overridden, so the call
            // must know that the name was qualified.
            result->is_qualified_name = (locator.name_flags & ilnf_qualified) != 0;
            if (explicit_args_given) {
                result->has_template_args = 1;
                result->template_args = explicit_args;
            }
            result->name_position = name_position;
            result->position = name_position;
            result->end_position = curr_token_end_pos;
            break;
        }
        default:
            internal_error("scan_field_selection_operator: bad symbol kind");
        }
    }
    // Replaces the positions set in the cases above, so the result reaches from the start of the
    // object to the last token read.
    result->position = start;
    result->end_position = prev_token_end_pos;
    if (result->kind == ok_expression)
        set_node_positions_from_operand(result, nullptr);
}

// Scans the operand behind ".*" or "->*" and joins it to the object. A data member becomes a
// computed address that is then dereferenced. For a member function the result is the right
// operand itself, and the object goes to *object_copy for the call.
void scan_ptr_to_member_selection(an_operand* object, an_operand* result, an_operand* object_copy) {
    a_boolean arrow = curr_token == tok_arrow_star;
    an_operand left = *object;
    a_source_position start = left.position;
    int context_error = context_message();
    a_source_position operator_position = curr_token_pos;
    if (context_error != 0)
        error_at(context_error, &curr_token_pos);
    get_token();
    an_operand right;
    // Scanned even after a context error, so that its tokens are consumed. The precedence keeps
    // the grouping to the left: "a.*b.*c" means "(a.*b).*c".
    scan_expr_full(&right, nullptr, prec_ptr_to_member, 0);
    a_boolean failed = context_error != 0 || is_error_operand(&left);
    if (!failed && in_template_definition_context() && !is_error_operand(&right) &&
        (type_tree_is_dependent(left.type) || type_tree_is_dependent(right.type))) {
        // Each instance selects with its own types: the dependent selection,
        // an lvalue of the placeholder type.
        template_value_conversion(&left, TRUE, TRUE);
        template_value_conversion(&right, FALSE, TRUE);
        a_source_position end = right.end_position;
        // The node has pointer type and is dereferenced right after, which makes the result an
        // lvalue. The ordinary data member selection at the end is built in the same two steps.
        make_binary_operation_operand(&left, &right, eok_dependent_ptr_to_member_select,
                                      make_pointer_type(placeholder_template_param_type), result);
        operand_to_pointed_to_lvalue(result);
        result->position = start;
        result->end_position = end;
        set_node_positions_from_operand(result, nullptr);
        return;
    }
    // C++ lets a class overload "->*" but not ".*", hence the test for arrow. It comes before the
    // standard conversions so that class operands are still seen as written.
    if (!failed && arrow && cplusplus() &&
        (operand_needs_overload_check(&left) || operand_needs_overload_check(&right))) {
        a_source_position end = right.end_position;
        if (check_for_operator_overloading(opname_kind_for_token[tok_arrow_star], &left, &right,
                                           &operator_position, 0, result)) {
            result->position = start;
            result->end_position = end;
            return;
        }
    }
    a_type* class_type = nullptr;
    if (!failed) {
        apply_standard_operand_conversions(&left, arrow ? 0 : asoc_no_lvalue_to_rvalue);
        if (!arrow && left.value_kind == vk_lvalue)
            check_constant_subscript(&left);
        if (arrow) {
            if (!is_pointer_type(left.type)) {
                error_at(msg_pointer_required, &left.position);
                failed = TRUE;
            } else {
                class_type = selection_class(type_pointed_to(left.type));
            }
        } else {
            class_type = selection_class(left.type);
        }
        if (!failed && class_type == nullptr) {
            error_at(arrow ? msg_pointer_to_class_required : msg_class_required, &left.position);
            failed = TRUE;
        }
    }
    apply_standard_operand_conversions(&right, 0);
    if (!failed && !is_error_operand(&right) && !is_ptr_to_member_type(right.type)) {
        error_at(msg_ptr_to_member_required, &right.position);
        failed = TRUE;
    }
    // The error in the right operand was reported when it arose, so it fails the selection without
    // another message.
    if (!failed && is_error_operand(&right))
        failed = TRUE;
    if (!failed) {
        // For "int B::*pm" and an object d of a class D derived from B, "d.*pm" first converts d
        // to its B part, because pm is relative to B. Unrelated classes give
        // msg_ptr_to_member_classes.
        a_type* member_class = skip_typerefs(pm_class_type(right.type));
        if (!identical_types(member_class, class_type)) {
            a_base_class* base = find_base_class(class_type, member_class);
            if (base == nullptr) {
                error_at_type2(msg_ptr_to_member_classes, &right.position, class_type,
                               member_class);
                failed = TRUE;
            } else {
                a_boolean done = arrow;
                convert_object_pointer_to_base(&left, base, &done, TRUE, TRUE, FALSE, FALSE);
                // After the conversion the left operand is a pointer to the base, so the rest goes
                // on as for "->" and does not take the address a second time.
                arrow = TRUE;
            }
        }
    }
    if (failed) {
        cancel_operand_references(&left);
        cancel_operand_references(&right);
        make_error_operand(result);
    } else if (is_routine_type(pm_member_type(right.type))) {
        // The pointer to member function bound to the object's address, for
        // the call that follows.
        if (object_copy == nullptr)
            internal_error("scan_ptr_to_member_selection: bound_function_selector == NULL");
        *object_copy = object_pointer(&left, arrow);
        *result = right;
        // The right operand stays as scanned, a value that names no fixed function; this mark
        // tells the call to take its object from *object_copy.
        result->is_bound_member_function = 1;
    } else {
        // Recorded before the address is taken, since that step changes the value kind of the left
        // operand.
        a_boolean lvalue = arrow || left.value_kind == vk_lvalue;
        if (!arrow && left.value_kind == vk_lvalue)
            take_address_of_lvalue(&left, FALSE);
        a_type* object_type = type_pointed_to(left.type);
        // As for a named field, a const object gives a const member. There is no exception for
        // mutable here, because a pointer to member does not tell which field it selects.
        a_type_qualifier_set qualifiers = remove_type_qualifiers(
            accumulated_type_qualifiers(object_type, FALSE), tq_memory_attribute);
        a_type* member_type = pm_member_type(right.type);
        a_type* type = qualifiers_are_empty(qualifiers)
                           ? member_type
                           : make_qualified_type(member_type, qualifiers);
        an_expr_node* object_node = make_node_from_operand(&left);
        // The operator takes its operands as a list linked through next, so the second one must
        // end that list.
        object_node->next = make_node_from_operand(&right);
        object_node->next->next = nullptr;
        an_expr_node* node =
            make_operator_node(eok_ptr_to_member_select, make_pointer_type(type), object_node);
        make_expression_operand(node, make_pointer_type(type), result);
        operand_to_pointed_to_lvalue(result);
        // The dereference always gives an lvalue; when the object was an rvalue, the selected
        // member has to become one too.
        if (!lvalue)
            conv_lvalue_to_rvalue(result);
        if (is_reference_type(type))
            add_reference_indirection(result);
    }
    result->position = start;
    result->end_position = right.end_position;
}
