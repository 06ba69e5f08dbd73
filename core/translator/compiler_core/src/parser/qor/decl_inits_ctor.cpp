// Constructor initializers and member destruction: the list of the
// initializations a constructor runs before its body (the members named in
// its member-initializer list and those default-constructed, in declaration
// order), the diagnostics of members left uninitialized, and the list of the
// member destructions a destructor runs after its body (reverse order).

#include "parser/qor/decl_inits.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/expr_ident.h"
#include "parser/qor/expr_init.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_identifier = 40;
constexpr int msg_expected_lparen = 125;
constexpr int msg_qualified_name = 283;
constexpr int msg_ambiguous_base = 286;
constexpr int msg_not_member_or_base = 292;
constexpr int msg_indirect_base = 293;
constexpr int msg_base_already_initialized = 357;
constexpr int msg_already_initialized = 359;
constexpr int msg_name_missing = 360;
constexpr int msg_no_initializer_for = 366;
constexpr int msg_implicit_cannot_initialize = 367;
constexpr int msg_const_line = 419;
constexpr int msg_reference_line = 420;
constexpr int msg_array_needs_empty_parens = 773;
constexpr int msg_default_init_of_reference = 808;
constexpr int msg_uninitialized_const_member = 809;
constexpr int msg_uninitialized_const_base = 810;
constexpr int msg_two_union_members = 827;

a_type* routine_class(a_routine* routine, const char* who) {
    if (!(routine->source_corresp.flags2 & scf2_class_member) ||
        routine->source_corresp.parent.class_type == nullptr)
        assertion_failed(__FILE__, __LINE__, who, "routine of no class");
    return routine->source_corresp.parent.class_type;
}

a_type* field_class(a_field* field) {
    return (field->source_corresp.flags2 & scf2_class_member)
               ? field->source_corresp.parent.class_type
               : nullptr;
}

// The field of the enclosing class that holds an anonymous union or
// structure member, or null.
a_field* anonymous_holder(a_field* field) {
    a_type* parent = field_class(field);
    if (parent == nullptr)
        return nullptr;
    a_class_type_supplement* extra = parent->variant.class_struct_union.extra_info;
    if (extra == nullptr || extra->byte_1 != anonymous_union_member)
        return nullptr;
    return extra->field_1;
}

// The field of the class itself that is the field or holds it through
// anonymous members, or null when the field lies in no such member.
a_field* direct_field_of(a_field* field, a_type* class_type) {
    for (a_field* f = field; f != nullptr; f = anonymous_holder(f)) {
        if (field_class(f) == class_type)
            return f;
    }
    return nullptr;
}

a_type* innermost_type(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind == tk_array)
        skipped = skip_typerefs(innermost_array_element_type(skipped));
    return skipped;
}

a_boolean is_const_object_type(a_type* type) {
    return qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_const);
}

a_boolean is_character_array(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind != tk_array)
        return FALSE;
    a_type* element = skip_typerefs(skipped->variant.array.element_type);
    return element->kind == tk_integer && element->size == 1;
}

// A member that needs an entry before the list is read: references, const
// members and members of classes whose construction does something.
a_boolean member_needs_entry(a_field* field) {
    if (is_reference_type(field->type) || is_const_object_type(field->type))
        return TRUE;
    a_type* type = innermost_type(field->type);
    if (!is_class_kind_type(type))
        return FALSE;
    a_class_symbol_supplement* info = class_symbol_supplement(type);
    if (info == nullptr)
        return FALSE;
    return info->constructor != nullptr || info->implicit_default_constructor != nullptr ||
           (class_is_trivially_default_constructible(type) &&
            (type->variant.class_struct_union.class_flags2 & ctf2_has_const_member));
}

// The constructor call of an array member becomes the construction of each
// element.
a_dynamic_init* wrap_array_member_init(a_dynamic_init* element_init, a_type* array_type) {
    a_type* element = innermost_array_element_type(skip_typerefs(array_type));
    a_dynamic_init* aggregate = alloc_dynamic_init(dik_nonconstant_constant);
    aggregate->flags |= dif_from_ctor_initializer;
    make_ctor_call_initializer(element_init, skip_typerefs(array_type), element, aggregate,
                               innermost_element_count(array_type, element));
    return aggregate;
}

// The entries of the bases (virtual ones, then direct ones, each in the order
// of the class's base list) and of the members, in declaration order.
struct a_member_entries {
    std::vector<a_ctor_init*> virtual_bases;
    std::vector<a_ctor_init*> direct_bases;
    std::vector<a_ctor_init*> entries;

    a_ctor_init* find_base(a_base_class* base) const {
        for (const auto* list : {&virtual_bases, &direct_bases})
            for (a_ctor_init* e : *list)
                if (e->variant.base_class == base)
                    return e;
        return nullptr;
    }

    a_ctor_init* find(a_field* field) const {
        for (a_ctor_init* e : entries)
            if (e->variant.field == field)
                return e;
        return nullptr;
    }
    // A new entry for the field, placed in the declaration order of the
    // class's fields (an anonymous member's field stands where its holder
    // does).
    a_ctor_init* insert(a_field* field, a_type* class_type) {
        a_ctor_init* entry = alloc_ctor_init(cik_member);
        entry->variant.field = field;
        a_field* direct = direct_field_of(field, class_type);
        size_t index = 0;
        for (a_field* f = class_type->variant.class_struct_union.field_list;
             f != nullptr && f != direct; f = f->next) {
            while (index < entries.size() &&
                   direct_field_of(entries[index]->variant.field, class_type) == f)
                ++index;
        }
        entries.insert(entries.begin() + std::ptrdiff_t(index), entry);
        return entry;
    }
};

// The arguments of one item: "(" expressions ")". The type is the member's
// (the error type when the item initializes nothing).
a_dynamic_init* scan_member_initializer_args(a_type* type, a_symbol* member_symbol,
                                             a_source_position* name_position,
                                             a_source_position* end) {
    *end = curr_token_pos;
    if (!expect_token(tok_lparen, msg_expected_lparen))
        return nullptr;
    a_type* skipped = skip_typerefs(type);
    a_boolean array = skipped->kind == tk_array && !is_character_array(skipped);
    a_type* object = array ? innermost_type(skipped) : skipped;
    a_dynamic_init* init = nullptr;
    // A member of a type that depends on a template parameter keeps its
    // arguments for each instance.
    a_boolean dependent =
        in_template_definition_context() && !array && type_tree_is_dependent(type);
    if (dependent ||
        (is_class_kind_type(object) &&
         (class_has_constructors(object) ||
          (object->variant.class_struct_union.class_flags2 & ctf2_template_dependent)) &&
         !(array && curr_token != tok_rparen))) {
        if (dependent ||
            (object->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
            scan_paren_initializer_list(&init);
        else if (!scan_ctor_initializer_args(object, 0, name_position, FALSE, &init)) {
            // Diagnosed: the member counts as initialized.
            init = alloc_dynamic_init(dik_constant);
            init->operand.constant = alloc_error_constant();
        }
        // Instantiating a constructor template rescans its tokens and leaves
        // the end of its last one behind: the next token then ends the range.
        *end = prev_token_end_pos;
        if (order_source_positions(end, name_position) < 0)
            *end = curr_token_pos;
        return init;
    }
    if (curr_token == tok_rparen) {
        if (is_reference_type(type)) {
            error_at(msg_default_init_of_reference, &curr_token_pos);
            init = alloc_dynamic_init(dik_constant);
            init->operand.constant = alloc_error_constant();
        } else {
            if (is_class_kind_type(object))
                record_reference_to_class_member_routine(object, *name_position);
            init = alloc_dynamic_init(dik_zero);
        }
    } else if (array) {
        if (member_symbol != nullptr)
            error_at_sym(msg_array_needs_empty_parens, &curr_token_pos, member_symbol);
        add_stop_token(tok_rparen);
        while (curr_token != tok_rparen && curr_token != tok_end_of_source &&
               !stop_token_stack->stop_token_array[curr_token])
            get_token();
        remove_stop_token(tok_rparen);
    } else {
        add_stop_token(tok_rparen);
        a_constant* constant = scan_scalar_initializer(TRUE, FALSE, FALSE, type, &init);
        remove_stop_token(tok_rparen);
        if (constant != nullptr) {
            init = alloc_dynamic_init(dik_constant);
            init->operand.constant = constant;
        }
    }
    *end = curr_token_pos;
    if (!expect_token(tok_rparen, msg_expected_rparen) && curr_token == tok_comma) {
        // Skip what is left of the item.
        while (curr_token != tok_rparen && curr_token != tok_lbrace &&
               curr_token != tok_end_of_source)
            get_token();
        if (curr_token == tok_rparen)
            get_token();
    }
    return init;
}

// The class a name of the member-initializer list designates when it may
// name a base: a class, struct or union, or a typedef of one.
a_type* base_candidate(a_symbol* target) {
    if (target == nullptr)
        return nullptr;
    if (target->kind != sk_class_or_struct && target->kind != sk_union && target->kind != sk_type)
        return nullptr;
    a_type* type = type_named_by_symbol(target);
    if (type == nullptr)
        return nullptr;
    type = skip_typerefs(type);
    if (type->kind == tk_template_param)
        type = proxy_class_for_template_param(type);
    return is_class_kind_type(type) ? type : nullptr;
}

// The entry of the direct or virtual base the class names; null after the
// diagnostic when it names none or two.
a_ctor_init* find_base_entry(a_type* class_type, a_type* named, a_member_entries* members,
                             symbol_header* header, a_source_position* position) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    a_base_class* match = nullptr;
    a_boolean indirect = FALSE;
    int matches = 0;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!same_type_entry(skip_typerefs(b->type), named))
            continue;
        if (b->flags & (bcf_direct | bcf_virtual)) {
            match = b;
            ++matches;
        } else {
            indirect = TRUE;
        }
    }
    if (matches > 1) {
        error_at_type(msg_ambiguous_base, position, named);
        return nullptr;
    }
    if (match != nullptr)
        return members->find_base(match);
    if (indirect)
        error_at(msg_indirect_base, position);
    else
        error_at_str_type(msg_not_member_or_base, position, header != nullptr ? header->text : "",
                          class_type);
    return nullptr;
}

// The member-initializer list after ":".
void scan_member_initializer_list(a_type* class_type, a_member_entries* members) {
    get_token();
    add_stop_token(tok_lbrace);
    std::vector<a_field*> named_union_members;
    for (;;) {
        add_stop_token(tok_comma);
        a_source_position start = curr_token_pos;
        a_field* field = nullptr;
        a_ctor_init* base_entry = nullptr;
        a_symbol* field_symbol = nullptr;
        a_type* type = get_error_type();
        a_boolean usable = FALSE;
        if (curr_token == tok_lparen) {
            error_at(msg_name_missing, &curr_token_pos);
            usable = TRUE;
        } else if (!figis(0, nullptr)) {
            syntax_error(msg_expected_identifier);
        } else {
            usable = TRUE;
            identifier_locator locator = curr_identifier_locator;
            a_boolean qualified = (locator.name_flags & ilnf_qualified) != 0;
            a_symbol* symbol = nullptr;
            // A member of the class is found before a parameter or a name
            // of an enclosing scope.
            if (!qualified && curr_token == tok_identifier) {
                // Looked up by name: a template-id (a base named "B<int>")
                // holds a symbol that is no member. Only a field is wanted:
                // no placeholder of a dependent base.
                identifier_locator by_name = locator;
                by_name.symbol = nullptr;
                a_symbol* member = lookup_member_in_class(&by_name, class_type,
                                                          lo_class_member_search, nullptr, nullptr);
                if (member != nullptr && fundamental_symbol(member)->kind == sk_field)
                    symbol = member;
            }
            if (symbol == nullptr) {
                a_boolean error = FALSE;
                symbol = coalesce_and_lookup_generalized_identifier(0, 0, &error);
                locator = curr_identifier_locator;
                if (symbol == nullptr && !error && locator.header != nullptr)
                    error_at_str_type(msg_not_member_or_base, &start, locator.header->text,
                                      class_type);
            }
            get_token();
            a_symbol* target = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
            if (target != nullptr && target->kind == sk_field &&
                direct_field_of(target->variant.field.ptr, class_type) != nullptr) {
                record_symbol_reference(rk_reference, target, start, FALSE);
                field = target->variant.field.ptr;
                field_symbol = target;
                if (qualified) {
                    error_at(msg_qualified_name, &start);
                } else {
                    a_boolean in_union =
                        class_type->kind == tk_union || direct_field_of(field, class_type) != field;
                    a_boolean clash = FALSE;
                    if (in_union) {
                        for (a_field* other : named_union_members)
                            clash = clash || fields_in_same_union(other, field);
                    }
                    a_ctor_init* entry = members->find(field);
                    if (clash) {
                        error_at(msg_two_union_members, &start);
                        field = nullptr;
                    } else if (entry != nullptr && !(entry->byte_1 & cif_implicit)) {
                        error_at_sym(msg_already_initialized, &start, target);
                        field = nullptr;
                    } else {
                        if (in_union)
                            named_union_members.push_back(field);
                        type = field->type;
                    }
                }
            } else if (a_type* named = base_candidate(target)) {
                if (symbol != nullptr && check_locator_symbol_ambiguity(&locator, TRUE) &&
                    locator.symbol == nullptr) {
                    usable = TRUE;
                } else if (a_ctor_init* entry = find_base_entry(class_type, named, members,
                                                                locator.header, &start)) {
                    if (!(entry->byte_1 & cif_implicit)) {
                        error_at_type(msg_base_already_initialized, &start, named);
                    } else {
                        base_entry = entry;
                        type = entry->variant.base_class->type;
                    }
                }
            } else if (target != nullptr && locator.header != nullptr &&
                       !(locator.state_flags & ilsf_erroneous)) {
                error_at_str_type(msg_not_member_or_base, &start, locator.header->text, class_type);
            }
        }
        if (usable) {
            a_source_position end = null_source_position;
            a_dynamic_init* init = scan_member_initializer_args(type, field_symbol, &start, &end);
            if ((field != nullptr || base_entry != nullptr) && init != nullptr) {
                a_ctor_init* entry = base_entry;
                if (entry == nullptr)
                    entry = members->find(field);
                if (entry == nullptr)
                    entry = members->insert(field, class_type);
                entry->byte_1 &= uint8_t(~cif_implicit);
                init->flags |= dif_from_ctor_initializer;
                entry->dynamic_init = init;
                entry->range.start = start;
                entry->range.end = end;
                if (order_source_positions(&end, &start) < 0)
                    assertion_failed(__FILE__, __LINE__, "scan_ctor_initializers:",
                                     "initializer ends before it starts");
            }
        } else {
            while (curr_token != tok_comma && curr_token != tok_lbrace &&
                   curr_token != tok_end_of_source)
                get_token();
        }
        remove_stop_token(tok_comma);
        if (curr_token != tok_comma)
            break;
        get_token();
    }
    remove_stop_token(tok_lbrace);
}

} // namespace

a_boolean fields_in_same_union(a_field* a, a_field* b) {
    for (a_field* x = a; x != nullptr; x = anonymous_holder(x)) {
        a_type* parent = field_class(x);
        if (parent == nullptr)
            continue;
        for (a_field* y = b; y != nullptr; y = anonymous_holder(y)) {
            if (field_class(y) == parent)
                return skip_typerefs(parent)->kind == tk_union;
        }
    }
    return FALSE;
}

namespace {

// What a constructor builds is destroyed by the class's destructor: it is
// marked defined and referenced wherever the class has a constructor, so an
// implicit one gets its definition. A declared one that has no definition
// yet is left to the destructions that call it: it may never be needed.
void mark_destructor_needed_by_constructor(a_type* class_type, a_routine* constructor) {
    a_class_symbol_supplement* info = class_symbol_supplement(class_type);
    if (info == nullptr || info->destructor == nullptr)
        return;
    a_symbol* symbol = fundamental_symbol(info->destructor);
    a_routine* destructor =
        symbol->kind == sk_member_function ? symbol->variant.routine.ptr : nullptr;
    if (destructor == nullptr || (!(destructor->flags1 & rf1_implicitly_declared) &&
                                  !(destructor->source_corresp.flags3 & scf3_defined)))
        return;
    a_source_position position = constructor->source_corresp.position;
    destructor_for_class_type(class_type, class_type, &position, TRUE, TRUE);
}

} // namespace

namespace {

// The source object (a reference parameter) as an lvalue operand whose
// type names its memory, as a declared parameter's does: the members'
// addresses are then those of a declared object.
void source_object_operand(a_variable* source, an_operand* operand) {
    a_type* object = type_pointed_to(skip_typerefs(source->type));
    a_type_qualifier_set q = accumulated_type_qualifiers(object, TRUE);
    if (!qualifiers_include_any(q, tq_memory_attribute))
        object = f_make_qualified_type(
            object, add_type_qualifiers(empty_type_qualifier_set, tq_memory_attribute) |
                        (a_type_qualifier_set(vyr_default_pointer_memory_attribute() & 0xFF) << 8));
    an_expr_node* address = make_cast_node(make_variable_node(source), make_pointer_type(object));
    make_expression_operand(address, object, operand);
    operand->value_kind = vk_lvalue;
}

// The value of the member of the source object, as "source.member" would
// be scanned.
an_expr_node* member_value_node(a_variable* source, a_field* field) {
    an_expr_stack_entry* saved = expr_stack_top;
    expr_stack_top = nullptr;
    an_expr_stack_entry entry;
    push_expr_stack(esk_normal, &entry, TRUE);
    an_operand object;
    source_object_operand(source, &object);
    an_operand operand;
    make_field_selection(&object, field, FALSE, &operand);
    a_type* type = skip_typerefs(field->type);
    if (!is_class_kind_type(type) && type->kind != tk_array && !is_reference_type(type))
        apply_standard_operand_conversions(&operand, 0);
    an_expr_node* node = make_node_from_operand(&operand);
    pop_expr_stack();
    expr_stack_top = saved;
    return node;
}

// The copy of one member in a copy constructor that copies member by member:
// from the same member of the source object (source is its address),
// bitwise or by the member's copy constructor.
a_dynamic_init* member_copy_init(a_field* field, a_variable* source,
                                 a_type_qualifier_set source_qualifiers) {
    a_type* type = skip_typerefs(field->type);
    a_type* object = innermost_type(field->type);
    a_source_position position = field->source_corresp.position;
    a_boolean bitwise = TRUE;
    a_routine* copy = nullptr;
    if (is_class_kind_type(object) && class_symbol_supplement(object) != nullptr) {
        a_boolean reported = FALSE;
        a_type_qualifier_set q = merge_type_qualifiers(
            source_qualifiers, accumulated_type_qualifiers(field->type, TRUE));
        copy = select_constructor_for_init(object, q, &position, object, &reported, TRUE, &bitwise);
        if (!bitwise && copy == nullptr)
            return alloc_dynamic_init(dik_none);
    }
    if (bitwise) {
        a_dynamic_init* init = alloc_dynamic_init(dik_bitwise_copy);
        init->operand.expr = member_value_node(source, field);
        return init;
    }
    // An array is copied element by element from the source array, whose
    // address is the first argument; the default arguments of a copy
    // constructor with further parameters follow it.
    a_param_type* first = skip_typerefs(copy->type)->variant.routine.extra_info->param_type_list;
    an_expr_stack_entry* saved = expr_stack_top;
    expr_stack_top = nullptr;
    an_expr_stack_entry entry;
    push_expr_stack(esk_normal, &entry, TRUE);
    an_operand whole;
    source_object_operand(source, &whole);
    an_operand_list_entry* argument = alloc_operand_list_entry();
    make_field_selection(&whole, field, FALSE, &argument->operand);
    argument->operand.position = argument->operand.end_position = position;
    an_expr_node* args = nullptr;
    if (type->kind == tk_array) {
        take_address_of_lvalue(&argument->operand, FALSE);
        args = make_node_from_operand(&argument->operand);
        if (first != nullptr && first->next != nullptr)
            args->next = copy_default_arg_expr_list(copy, first->next, FALSE, FALSE);
    } else {
        args = convert_constructor_arguments(copy, argument, &position);
    }
    free_operand_list(argument);
    pop_expr_stack();
    expr_stack_top = saved;
    a_dynamic_init* init = alloc_dynamic_init(dik_constructor);
    init->operand.routine = copy;
    init->operand_2.args = args;
    init->flags |= dif_copying;
    return init;
}

// The copy of one direct or virtual base in a copy constructor that copies
// member by member: from the same base subobject of the source object,
// bitwise or by the base's copy constructor. Null when nothing is to copy.
a_dynamic_init* base_copy_init(a_base_class* base_entry, a_variable* source,
                               a_type_qualifier_set source_qualifiers) {
    a_type* base = skip_typerefs(base_entry->type);
    a_source_position position = base_entry->position;
    a_boolean bitwise = TRUE;
    a_routine* copy = nullptr;
    if (class_symbol_supplement(base) != nullptr) {
        a_boolean reported = FALSE;
        copy = select_constructor_for_init(base, source_qualifiers, &position, base, &reported,
                                           TRUE, &bitwise);
        if (!bitwise && copy == nullptr)
            return alloc_dynamic_init(dik_none);
    }
    // A base without storage has no bits to copy; its copy constructor
    // still runs.
    if (bitwise && (base_entry->flags & bcf_no_storage))
        return nullptr;
    an_expr_stack_entry* saved = expr_stack_top;
    expr_stack_top = nullptr;
    an_expr_stack_entry entry;
    push_expr_stack(esk_normal, &entry, TRUE);
    // The address of the base subobject, from the source object's address.
    an_operand whole;
    source_object_operand(source, &whole);
    an_expr_node* address = whole.variant.expr;
    // The source's qualifiers stay on the base, as the copy constructor was
    // chosen for them.
    a_type* qualified_base = qualifiers_are_empty(source_qualifiers)
                                 ? base
                                 : make_qualified_type(base, source_qualifiers);
    cast_to_base_class_pointer(base_entry, qualified_base, FALSE, TRUE, FALSE, &address, &position);
    an_operand_list_entry* argument = alloc_operand_list_entry();
    an_operand* operand = &argument->operand;
    make_expression_operand(address, type_pointed_to(skip_typerefs(address->type)), operand);
    operand->value_kind = vk_lvalue;
    operand->position = operand->end_position = position;
    a_dynamic_init* init = nullptr;
    if (bitwise) {
        init = alloc_dynamic_init(dik_bitwise_copy);
        init->operand.expr = dereference_address_node(address);
    } else {
        init = alloc_dynamic_init(dik_constructor);
        init->operand.routine = copy;
        init->operand_2.args = convert_constructor_arguments(copy, argument, &position);
        init->flags |= dif_copying;
    }
    free_operand_list(argument);
    pop_expr_stack();
    expr_stack_top = saved;
    return init;
}

} // namespace

a_ctor_init* scan_ctor_initializers(a_routine* constructor, a_boolean parse_list) {
    a_type* class_type = routine_class(constructor, "scan_ctor_initializers:");
    a_boolean implicit_routine = (constructor->flags1 & rf1_implicitly_declared) != 0;
    // A copy constructor without a list copies every member (and base) from
    // the source object, its first parameter.
    a_type_qualifier_set source_qualifiers = empty_type_qualifier_set;
    a_variable* source = nullptr;
    if (!parse_list && innermost_function_scope != nullptr &&
        check_special_routine_signature(constructor, class_type, &source_qualifiers, TRUE))
        source = innermost_function_scope->function.parameters;
    a_member_entries members;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!(b->flags & (bcf_direct | bcf_virtual)))
            continue;
        a_boolean is_virtual = (b->flags & bcf_virtual) != 0;
        a_ctor_init* entry = alloc_ctor_init(is_virtual ? cik_virtual_base : cik_direct_base);
        entry->byte_1 |= cif_implicit;
        entry->variant.base_class = b;
        (is_virtual ? members.virtual_bases : members.direct_bases).push_back(entry);
    }
    for (a_field* field = class_type->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        if (!(field->flags & ff_generated) && (source != nullptr || member_needs_entry(field))) {
            a_ctor_init* entry = alloc_ctor_init(cik_member);
            entry->byte_1 |= cif_implicit;
            entry->variant.field = field;
            members.entries.push_back(entry);
        }
    }
    if (parse_list && curr_token == tok_colon)
        scan_member_initializer_list(class_type, &members);

    // Entries without initializer are default-initialized.
    std::vector<a_field*> uninitialized;
    a_boolean reference_among = FALSE;
    a_ctor_init* head = nullptr;
    a_ctor_init** link = &head;
    a_boolean in_union = class_type->kind == tk_union;
    // Bases first: a base named in the list keeps its initialization; the
    // others are default-constructed when their class has constructors.
    for (const auto* list : {&members.virtual_bases, &members.direct_bases}) {
        for (a_ctor_init* entry : *list) {
            a_type* base = skip_typerefs(entry->variant.base_class->type);
            a_dynamic_init* init = entry->dynamic_init;
            if (source != nullptr && (init == nullptr || init->kind == dik_none)) {
                init = base_copy_init(entry->variant.base_class, source, source_qualifiers);
                if (init == nullptr)
                    continue;
                init->flags |= dif_from_ctor_initializer;
                entry->dynamic_init = init;
                *link = entry;
                link = &entry->next;
                continue;
            }
            if (init == nullptr || init->kind == dik_none) {
                a_source_position position = curr_token_pos;
                if (class_symbol_supplement(base) == nullptr)
                    continue;
                if (!class_is_trivially_default_constructible(base))
                    record_reference_to_class_member_routine(base, position);
                else if (base->variant.class_struct_union.class_flags2 & ctf2_has_const_member)
                    error_at_type(msg_uninitialized_const_base, &position, base);
                if (!class_has_constructors(base))
                    continue;
                a_routine* selected = select_default_constructor(base, &position, base, TRUE);
                if (selected != nullptr && !constructor_runs_code(selected))
                    continue;
                init = selected != nullptr ? default_constructor_call(selected)
                                           : alloc_dynamic_init(dik_none);
                init->flags |= dif_from_ctor_initializer;
                entry->dynamic_init = init;
            }
            *link = entry;
            link = &entry->next;
        }
    }
    for (a_ctor_init* entry : members.entries) {
        a_field* field = entry->variant.field;
        a_type* type = field->type;
        a_type* object = innermost_type(type);
        a_dynamic_init* init = entry->dynamic_init;
        if (init != nullptr && init->kind != dik_none) {
            if (skip_typerefs(type)->kind == tk_array && init->kind == dik_constructor)
                entry->dynamic_init = wrap_array_member_init(init, type);
            *link = entry;
            link = &entry->next;
            continue;
        }
        if (source != nullptr) {
            entry->dynamic_init = member_copy_init(field, source, source_qualifiers);
            entry->dynamic_init->flags |= dif_from_ctor_initializer;
            *link = entry;
            link = &entry->next;
            continue;
        }
        a_boolean class_with_constructors =
            is_class_kind_type(object) && class_has_constructors(object);
        if (!in_union &&
            (is_reference_type(type) || (is_const_object_type(type) && !class_with_constructors))) {
            uninitialized.push_back(field);
            reference_among = reference_among || is_reference_type(type);
            continue;
        }
        if (!is_class_kind_type(object) || class_symbol_supplement(object) == nullptr)
            continue;
        a_source_position position = curr_token_pos;
        if (!class_is_trivially_default_constructible(object)) {
            record_reference_to_class_member_routine(object, position);
        } else if (object->variant.class_struct_union.class_flags2 & ctf2_has_const_member) {
            a_symbol* symbol = field->source_corresp.symbol;
            if (symbol != nullptr)
                error_at_sym(msg_uninitialized_const_member, &position, symbol);
        }
        if (!class_with_constructors)
            continue;
        a_routine* selected = select_default_constructor(object, &position, object, TRUE);
        if (selected != nullptr && !constructor_runs_code(selected))
            continue;
        if (selected != nullptr) {
            init = default_constructor_call(selected);
        } else {
            init = alloc_dynamic_init(dik_none);
        }
        init->flags |= dif_from_ctor_initializer;
        if (skip_typerefs(type)->kind == tk_array && init->kind == dik_constructor)
            init = wrap_array_member_init(init, type);
        entry->dynamic_init = init;
        *link = entry;
        link = &entry->next;
    }
    *link = nullptr;

    if (!uninitialized.empty()) {
        if (implicit_routine) {
            a_source_position position = class_type->source_corresp.position;
            plain_error_at_type(msg_implicit_cannot_initialize, &position, class_type);
        } else {
            int severity = reference_among      ? es_error
                           : gnu_cplusplus_mode ? es_warning
                                                : es_discretionary_error;
            a_source_position position = curr_token_pos;
            plain_diag_at_sym(severity, msg_no_initializer_for, &position,
                              constructor->source_corresp.symbol);
        }
        for (a_field* field : uninitialized) {
            a_symbol* symbol = field->source_corresp.symbol;
            if (symbol != nullptr)
                diag_info_sym(is_reference_type(field->type) ? msg_reference_line : msg_const_line,
                              symbol);
        }
        finish_diag_info();
    }
    check_class_allocation_function(class_type);
    mark_destructor_needed_by_constructor(class_type, constructor);
    return head;
}

a_ctor_init* gen_member_destructions(a_routine* destructor) {
    a_type* class_type = routine_class(destructor, "gen_member_destructions:");
    a_ctor_init* head = nullptr;
    // Prepends the destruction of a base or member of class type object,
    // when it has a destructor: the entries end up in reverse order.
    auto prepend = [&](a_ctor_init_kind kind, a_type* object) -> a_ctor_init* {
        a_source_position position = destructor->source_corresp.position;
        a_routine* object_destructor =
            destructor_for_class_type(object, object, &position, FALSE, TRUE);
        if (object_destructor == nullptr)
            return nullptr;
        a_dynamic_init* init = alloc_dynamic_init(dik_none);
        init->destructor = object_destructor;
        init->flags |= dif_from_ctor_initializer;
        a_ctor_init* entry = alloc_ctor_init(kind);
        entry->byte_1 |= cif_implicit;
        entry->dynamic_init = init;
        entry->next = head;
        head = entry;
        return entry;
    };
    // The fields end up first in reverse order, then the direct bases and
    // the virtual bases, each in reverse order.
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (int pass = 0; pass < 2; ++pass) {
        for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
             b = b->next) {
            a_boolean is_virtual = (b->flags & bcf_virtual) != 0;
            if (pass == 0 ? !is_virtual : (is_virtual || !(b->flags & bcf_direct)))
                continue;
            if (a_ctor_init* entry = prepend(is_virtual ? cik_virtual_base : cik_direct_base,
                                             skip_typerefs(b->type)))
                entry->variant.base_class = b;
        }
    }
    for (a_field* field = class_type->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        a_type* object = innermost_type(field->type);
        // The fields the lowering made for the bases are destroyed as bases.
        if (!is_class_kind_type(object) || (field->flags & ff_generated))
            continue;
        if (a_ctor_init* entry = prepend(cik_member, object))
            entry->variant.field = field;
    }
    check_class_operator_delete(class_type, destructor);
    return head;
}
