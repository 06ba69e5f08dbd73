// Class, struct, union and enum specifiers: the class head with its tag
// lookup, the enumerator list with the choice of the enum's integer kind, the
// "__memory_of" operator; and the check of the target configuration.

#include "parser/qor/class_decl.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>

// Turns the tokens of a class, union or enum specifier into a tag symbol and its type.
// class_specifier and scan_enum_specifier both read the key, attributes and name, and use
// class_head_tag_lookup to find an existing tag. With no usable tag they call declare_new_tag,
// which enters the symbol and puts the type on a scope's list. A class body then goes to
// scan_class_definition, while an enumerator list is parsed here and its lowest and highest values
// decide the enum's integer kind. The functions share the current token and the scope stack, so
// the order of get_token calls matters throughout. The checks of the target's integer sizes and
// limits stand apart from the parsing.
int class_definition_nesting = 0;

// Typedefs are looked through first. The result is null for a type that is no class, and also for
// a class whose symbol is absent or of another kind, so a caller must test it even when it knows
// it holds a class.
a_class_symbol_supplement* class_symbol_supplement(a_type* class_type) {
    a_type* type = skip_typerefs(class_type);
    if (!is_class_kind_type(type))
        return nullptr;
    a_symbol* symbol = type->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return nullptr;
    return symbol->variant.class_struct_union.extra_info;
}

// The memset has to come first: the calls after it set fields whose starting state need not be
// zero, and clearing later would wipe them.
void init_member_decl_parse_info(a_member_decl_info* record, a_source_position position) {
    std::memset(record, 0, sizeof *record);
    record->position = position;
    record->qualifiers = empty_type_qualifier_set;
    init_decl_specifier_info(&record->info);
    init_decl_position(&record->position_block);
    record->storage_class = sc_unspecified;
    record->access = 0;
}

// Both lists are walked in step and each pair of bases is compared by type, with typedefs skipped.
// Two empty paths are equal; a path that is a mere prefix of the other is not, because one pointer
// is still non-null when the loop ends.
a_boolean derivation_paths_equal(a_list_pair* a, a_list_pair* b) {
    a_list_pair* last_a = nullptr;
    a_list_pair* last_b = nullptr;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        // A step without a base class ends the comparison at once: the paths count as equal if
        // both steps lack one, whatever follows them.
        if (a->base_class == nullptr || b->base_class == nullptr)
            return a->base_class == b->base_class;
        if (!same_type_entry(skip_typerefs(a->base_class->type),
                             skip_typerefs(b->base_class->type)))
            return FALSE;
        last_a = a;
        last_b = b;
    }
    if (a != nullptr || b != nullptr)
        return FALSE;
    if (last_a == nullptr)
        return TRUE;
    // Virtual inheritance is compared for the last step alone, so paths that differ in it at an
    // earlier step still count as equal.
    return (last_a->base_class->flags & bcf_virtual) == (last_b->base_class->flags & bcf_virtual);
}

// ===========================================================================
// Shared helpers of the class code
// ===========================================================================

a_boolean class_code_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean class_code_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

// Replaces just the access bits of flags3 and keeps the others; the access value is masked so that
// it cannot spill into them. A null entity is ignored.
void set_entity_access(a_symbol* symbol, a_source_corresp* entity, uint8_t access) {
    (void)symbol;
    if (entity != nullptr)
        entity->flags3 = uint8_t((entity->flags3 & ~scf3_access) | (access & scf3_access));
}

// The class of the innermost class level (null when the current scope is no
// class body).
a_type* class_of_current_level() {
    if (curr_scope_depth < 0)
        return nullptr;
    const a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    return level.kind == ssk_class ? level.assoc_type : nullptr;
}

// Membership of a tag or enumerator declared at the depth (C++): of the
// class of a class level, else of the namespace.
void set_member_parent(a_symbol* symbol, a_source_corresp* entity, int depth) {
    // C tags and enumerators get no parent. In C++ a block or file level also leaves the parent as
    // it was, since neither branch below matches it.
    if (!class_code_cplusplus() || depth < 0)
        return;
    const a_scope_stack_entry& level = scope_stack[depth];
    if (level.kind == ssk_class && level.assoc_type != nullptr) {
        vyr_make_class_member(symbol, entity, level.assoc_type);
        set_entity_access(symbol, entity, level.member_access);
    } else if (level.kind == ssk_namespace || level.kind == ssk_namespace_extension) {
        a_namespace* ns = level.assoc_namespace;
        if (symbol != nullptr) {
            symbol->parent.namespace_entry = ns;
            // The flag tells which member of parent is in use. redeclare_member_class and its
            // neighbours test it before they read parent.class_type, so it must change together
            // with the pointer.
            symbol->flags &= uint8_t(~sf_parent_is_class);
        }
        if (entity != nullptr) {
            entity->parent.namespace_entry = ns;
            entity->flags2 &= uint8_t(~scf2_class_member);
        }
    }
}

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean is_class_symbol_kind(a_symbol_kind kind) {
    return kind == sk_class_or_struct || kind == sk_union;
}

a_boolean is_tag_kind(a_symbol_kind kind) {
    return kind == sk_class_or_struct || kind == sk_union || kind == sk_enum;
}

// The type of a tag symbol.
a_type* tag_type(a_symbol* symbol) {
    if (is_class_symbol_kind(symbol->kind))
        return symbol->variant.class_struct_union.type;
    if (symbol->kind == sk_enum)
        return symbol->variant.enumeration.type;
    // A symbol that is no tag gives null, which tag_is_complete relies on to answer FALSE.
    return nullptr;
}

// The declaring level of a new tag named in a reference (C++): the first
// file, namespace or block level from the current one down.
int tag_reference_declaring_depth() {
    // Levels of other kinds, class bodies among them, are passed over on the way out. In C++
    // "struct A { struct B* p; };" at file level therefore declares B beside A, not inside it.
    // Level 0 is not examined; it is the answer when nothing above it fits.
    for (int depth = curr_scope_depth; depth > 0; --depth) {
        switch (scope_stack[depth].kind) {
        case ssk_file:
        case ssk_block:
        case ssk_namespace:
        case ssk_namespace_extension:
        case ssk_function:
        case ssk_template_instantiation:
            return depth;
        default:
            break;
        }
    }
    return 0;
}

} // namespace

// A class keeps tf_incomplete while its own body is being parsed, so the flag alone cannot tell
// "declared" from "being defined". This searches the class levels from the innermost out. Types
// are compared by pointer, so pass the class type itself and not a typedef of it.
a_boolean definition_is_open(a_type* type) {
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind == ssk_class && level.assoc_type == type)
            return TRUE;
    }
    return FALSE;
}

namespace {

a_boolean tag_is_complete(a_symbol* symbol) {
    a_type* type = tag_type(symbol);
    return type != nullptr && !(type->flags & tf_incomplete);
}

// The class key's kinds.
a_symbol_kind symbol_kind_of_key(a_token_kind key) {
    // Struct and class share one symbol kind, so "class S" can find a tag declared as "struct S".
    // The difference survives only in the type kind chosen by the next function.
    return key == tok_union ? sk_union : key == tok_enum ? sk_enum : sk_class_or_struct;
}
a_type_kind type_kind_of_key(a_token_kind key) {
    return key == tok_union ? tk_union : key == tok_class ? tk_class : tk_struct;
}

// A new tag type: a class of the kind, or an enum, entered as a symbol of the
// kind in the declaring level (a nameless symbol for an unnamed tag).
a_symbol* declare_new_tag(a_symbol_kind kind, a_type_kind type_kind, identifier_locator* locator,
                          a_boolean named, int depth, a_type** type_out,
                          a_boolean list_later = FALSE) {
    a_type* type;
    if (kind == sk_enum) {
        // A new enum starts as an incomplete int. scan_enum_specifier puts in the final kind and
        // size and clears the flag once the whole enumerator list is known.
        type = alloc_type(tk_integer);
        type->variant.integer.int_kind = ik_int;
        type->variant.integer.int_flags |= itf_enum;
        type->variant.integer.enum_constants = nullptr;
        type->flags |= tf_incomplete;
    } else {
        type = alloc_type(type_kind);
    }
    a_symbol* symbol;
    if (named) {
        symbol = declare_symbol_in_scope(kind, locator, depth, FALSE);
    } else {
        a_source_position position = locator != nullptr ? locator->position : curr_token_pos;
        symbol = make_nameless_symbol(kind, position);
    }
    // The symbol must point to its type before the calls below, which tie symbol and type to their
    // parent and scope.
    if (kind == sk_enum)
        symbol->variant.enumeration.type = type;
    else
        symbol->variant.class_struct_union.type = type;
    set_member_parent(symbol, &type->source_corresp, depth);
    vyr_enter_symbol_scope_info(&type->source_corresp, symbol);
    // Enums are left out because the flag lives in the class part of the type's variant, while an
    // enum is a tk_integer type that uses the integer part.
    if (depth >= 0 && scope_stack[depth].kind == ssk_func_prototype && kind != sk_enum)
        type->variant.class_struct_union.class_flags1 |= ctf1_prototype_scope;
    // function_scope_depth is negative outside a function. Without that test each depth from 0 up
    // would pass the comparison, and file-level types would be marked local.
    if (depth >= 0 && function_scope_depth >= 0 && depth >= function_scope_depth)
        type->source_corresp.flags1 |= scf1_local;
    // An unnamed tag is listed whatever its sf_not_entered flag says. With list_later the type
    // stays off the lists here; class_specifier asks for that when a C class is defined by its
    // first mention, and has it listed at completion instead.
    if ((!(symbol->flags & sf_not_entered) || !named) && !list_later) {
        int list_depth = depth;
        if (list_depth >= 0 && !is_cplusplus()) {
            // Class levels of C keep no lists: the type goes where the tag
            // is declared.
            while (list_depth > 0 && scope_stack[list_depth].kind == ssk_class)
                --list_depth;
        }
        // A template parameter list keeps no lists: a type defined in a
        // default argument (refused) goes to the enclosing scope's.
        while (list_depth > 0 && scope_stack[list_depth].kind == ssk_template_params)
            --list_depth;
        if (list_depth >= 0)
            add_to_types_list(type, list_depth);
    }
    *type_out = type;
    return symbol;
}

// ---------------------------------------------------------------------------
// Enumerators

struct an_enum_value {
    // The value is a 64-bit pattern that means nothing without is_signed: all bits set is -1 when
    // signed and 18446744073709551615 when unsigned. Compare two of them with compare_values, not
    // with the built-in operators.
    uint64_t value;
    a_boolean is_signed;
};

int compare_values(const an_enum_value& a, const an_enum_value& b) {
    return compare_int_values(a.value, a.is_signed, b.value, b.is_signed);
}

// A range fits when its low end is not below the kind's minimum and its high end not above the
// maximum. With 8-bit chars and 16-bit shorts, -1 to 200 fails for signed char (maximum 127) and
// for unsigned char (minimum 0), and fits short.
a_boolean kind_holds(an_integer_kind kind, const an_enum_value& low, const an_enum_value& high) {
    an_enum_value min{int_kind_min_value[kind], int_kind_is_signed[kind] != 0};
    an_enum_value max{int_kind_max_value[kind], int_kind_is_signed[kind] != 0};
    return compare_values(low, min) >= 0 && compare_values(high, max) <= 0;
}

uint64_t kind_size(an_integer_kind kind) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    return size;
}

// The default covers more than the long long kinds: a kind not listed above it also comes back as
// unsigned long long.
an_integer_kind unsigned_kind_of_same_size(an_integer_kind kind) {
    switch (kind) {
    case ik_char:
    case ik_signed_char:
    case ik_unsigned_char:
        return ik_unsigned_char;
    case ik_short:
    case ik_unsigned_short:
        return ik_unsigned_short;
    case ik_int:
    case ik_unsigned_int:
        return ik_unsigned_int;
    case ik_long:
    case ik_unsigned_long:
        return ik_unsigned_long;
    default:
        return ik_unsigned_long_long;
    }
}

// An integer constant of the kind holding the value.
void make_enum_value_constant(a_constant* constant, const an_enum_value& value,
                              an_integer_kind kind) {
    clear_constant(constant, ck_integer);
    constant->type = get_integer_type(kind);
    constant->variant.integer_value = value.value;
}

// The integer type the enumerators of a C enum carry: int (or the chosen
// kind), linked to the enum.
a_type* make_enumerator_type(a_type* enum_type, an_integer_kind kind) {
    // Each call allocates a new type, so callers make one per enum and share it among the
    // enumerators. base_type leads back to the enum, and the kind is stored before the size is
    // set.
    a_type* type = alloc_type(tk_integer);
    type->variant.integer.int_kind = kind;
    type->variant.integer.int_flags = itf_enumerator_type;
    type->variant.integer.base_type = enum_type;
    set_type_size(type);
    return type;
}

} // namespace

// ===========================================================================
// The class head
// ===========================================================================

a_symbol* class_head_tag_lookup(a_symbol_kind kind, identifier_locator* tag_locator,
                                a_boolean* is_friend, a_boolean* tag_declaration,
                                a_boolean type_name_required, int* declaring_depth,
                                a_boolean* redeclaration, a_boolean* predeclared_entered,
                                decl_position_block* position) {
    *redeclaration = FALSE;
    *predeclared_entered = FALSE;
    const a_boolean cplusplus = is_cplusplus();
    // Without a name the locator is reset, given the current position and marked erroneous. This
    // exit does not reach the get_token at the end of the function, so the caller goes on at the
    // token that was refused.
    if (!figis(0, nullptr)) {
        error_at(40, &curr_token_pos);
        *tag_locator = null_locator;
        tag_locator->position = curr_token_pos;
        tag_locator->state_flags |= ilsf_erroneous;
        return nullptr;
    }
    *tag_locator = curr_identifier_locator;
    a_token_kind next = peek_next_token();
    // The token after the name decides. "struct S {" is a definition, as is "struct S :" in C++;
    // "struct S;" is a forward declaration where the caller allows one; anything else, such as
    // "struct S *p", is a reference. A colon after an enum name starts no base list, since it can
    // introduce a bit-field width, and where a type name is required neither ":" nor ";" counts.
    enum { head_definition, head_forward, head_reference } head = head_reference;
    if (next == tok_lbrace)
        head = head_definition;
    else if (cplusplus && next == tok_colon && kind != sk_enum && !type_name_required)
        head = head_definition;
    else if (next == tok_semicolon && *tag_declaration && !type_name_required)
        head = head_forward;
    // In "friend class A f();" the friend is the function, not the class. The mark stays only if
    // the specifier ends in a semicolon or goes on with a body or base list.
    if (*is_friend && next != tok_semicolon && next != tok_colon && next != tok_lbrace)
        *is_friend = FALSE;
    a_boolean qualified = (tag_locator->name_flags & ilnf_qualified) != 0;
    a_source_position name_position = tag_locator->position;
    a_symbol* found = nullptr;
    if (tag_locator->state_flags & ilsf_erroneous) {
        found = nullptr;
    } else if (cplusplus && (tag_locator->state_flags & ilsf_template_args) &&
               tag_locator->symbol != nullptr && is_class_symbol_kind(tag_locator->symbol->kind)) {
        // A template-id names the instance itself.
        found = tag_locator->symbol;
    } else if (tag_locator->name_flags & (ilnf_operator_function | ilnf_conversion_function)) {
        // An operator or conversion function name can never name a tag.
        error_at(502, &name_position);
        tag_locator->state_flags |= ilsf_erroneous;
    } else if (qualified) {
        // The lookups work on a copy with its symbol cleared, so tag_locator keeps what it came
        // with. An error flag set in the copy does not reach the caller by itself and has to be
        // carried over where it matters.
        identifier_locator lookup = *tag_locator;
        lookup.symbol = nullptr;
        if (lookup.state_flags & ilsf_qualifier_is_class)
            found = lookup_member_in_class(&lookup, lookup.qualifier.class_type, lo_tag, nullptr,
                                           nullptr);
        else
            found = lookup_in_namespace(&lookup, lookup.qualifier.namespace_entry, lo_tag);
        if (found == nullptr) {
            // A qualified tag names one its class or namespace holds.
            *tag_declaration = FALSE;
            report_name_missing_from_qualifier(tag_locator, 1, &name_position);
            tag_locator->state_flags |= ilsf_erroneous;
        }
    } else if (head != head_reference) {
        // A definition or forward declaration looks in the current scope alone, so an inner
        // "struct S;" introduces a new S that hides an outer one. A reference takes the branch
        // below, which looks the tag up through curr_tag_symbol.
        identifier_locator lookup = *tag_locator;
        lookup.symbol = nullptr;
        found = curr_scope_id_lookup(&lookup, lo_tag);
        if (found != nullptr) {
            found = fundamental_symbol(found);
            if (head == head_forward && is_tag_kind(found->kind) &&
                (tag_is_complete(found) || (!cplusplus && definition_is_open(tag_type(found))))) {
                // struct S; after a complete S declares nothing new.
                *redeclaration = FALSE;
            } else if (head == head_forward) {
                *redeclaration = TRUE;
            }
        }
    } else {
        identifier_locator lookup = *tag_locator;
        lookup.symbol = nullptr;
        found = curr_tag_symbol(&lookup, kind, FALSE);
        if (found == nullptr && (lookup.state_flags & ilsf_erroneous))
            tag_locator->state_flags |= ilsf_erroneous;
        // Only C++ moves the declaring level here. In C the depth stays as the caller set it,
        // which is decl_scope_depth.
        if (found == nullptr && cplusplus)
            *declaring_depth = tag_reference_declaring_depth();
        // Strict C does not let an enum be named before its enumerator list has been seen.
        if (found == nullptr && kind == sk_enum && strict_mode && !cplusplus)
            diag_at(strict_mode_severity, 102, &name_position);
    }
    if (found != nullptr) {
        found = fundamental_symbol(found);
        // Inside its own body a class is also found as an injected type name. It is mapped back to
        // the class symbol here; otherwise "struct S" within S would be refused below as a typedef
        // name used as a tag.
        if (found->kind == sk_type && found->variant.type.is_injected_class_name &&
            found->variant.type.ptr != nullptr) {
            a_symbol* class_symbol = found->variant.type.ptr->source_corresp.symbol;
            if (class_symbol != nullptr)
                found = class_symbol;
        }
        // Both mismatches return null and leave the locator erroneous. The callers then declare a
        // nameless tag in place of the refused name, unless the name was qualified, in which case
        // class_specifier gives up.
        if (found->kind != kind && !(found->flags & sf_template_parameter)) {
            if (found->kind == sk_type) {
                error_at_str(1201, &name_position, tag_locator->header->text);
                found = nullptr;
                tag_locator->state_flags |= ilsf_erroneous;
            } else {
                error_at_str_sym(469, &name_position, symbol_kind_names[kind], found);
                found = nullptr;
                tag_locator->state_flags |= ilsf_erroneous;
            }
        }
    }
    // The end positions must be taken before get_token, while the current token is still the tag
    // name.
    if (position != nullptr) {
        position->range_1.end = curr_token_end_pos;
        position->range_2.end = curr_token_end_pos;
    }
    get_token();
    return found;
}

a_type_qualifier_set class_memory_qualifiers(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (!is_class_kind_type(skipped) || skipped->variant.class_struct_union.extra_info == nullptr)
        return empty_type_qualifier_set;
    // The first element of pair_1 holds the qualifier set stored by set_type_decl_position_info. A
    // type that is no class, or has no supplement, gives the empty set.
    return a_type_qualifier_set(skipped->variant.class_struct_union.extra_info->pair_1[0]);
}

void set_type_decl_position_info(a_type* type, a_type_qualifier_set qualifiers, uint16_t flags) {
    a_type* skipped = skip_typerefs(type);
    if (!is_class_kind_type(skipped) || skipped->variant.class_struct_union.extra_info == nullptr)
        return;
    a_class_type_supplement* extra = skipped->variant.class_struct_union.extra_info;
    // The qualifier set replaces the one stored before, whereas the flags are added to those
    // present, so a call with flags 0 leaves the flags alone.
    extra->pair_1[0] = uintptr_t(qualifiers);
    extra->pair_1[1] |= flags;
}

namespace {

// The memory attribute of a qualifier set (0: none).
unsigned memory_of(a_type_qualifier_set set) {
    // The attribute number sits in bits 8 to 15 of the set: a set holding 0x0300 there gives 3.
    // The test comes first so that a set without the attribute gives 0.
    if (!qualifiers_include_any(set, tq_memory_attribute))
        return 0;
    return unsigned((set >> 8) & 0xFF);
}

// "__memory_of" "(" type-id ")" after the class key: the type's memory
// attribute is added to the set.
a_type_qualifier_set scan_memory_of_operand(a_type_qualifier_set set, a_type** type_out) {
    get_token();
    // If the parenthesis is absent the set comes back unchanged and no closing one is expected.
    if (!expect_token(tok_lparen, 125))
        return set;
    a_type* type = nullptr;
    a_boolean has_qualifiers = FALSE;
    scan_type_id(&type, &has_qualifiers);
    if (type_out != nullptr)
        *type_out = type;
    // An operand that depends on a template parameter adds nothing to the set, though its type is
    // still handed back through type_out.
    if (type != nullptr && !type_contains_template_param(type)) {
        a_type_qualifier_set own = empty_type_qualifier_set;
        // Qualifiers are gathered only from typeref and array types. For other kinds, and for
        // those without a memory attribute, the default pointer memory attribute is used.
        if (type->kind == tk_typeref || type->kind == tk_array)
            own = accumulated_type_qualifiers(type, FALSE);
        unsigned memory = memory_of(own);
        if (memory == 0)
            memory = unsigned(vyr_default_pointer_memory_attribute());
        set = check_memory_attribute_specifier(memory, set, &curr_decl_position);
    }
    expect_token(tok_rparen, 18);
    return set;
}

// The word arrives as an ordinary identifier and is recognised by its spelling, so callers check
// first that language extensions are on.
a_boolean is_memory_of_keyword() {
    return curr_token == tok_identifier && curr_identifier_locator.header != nullptr &&
           std::strcmp(curr_identifier_locator.header->text, "__memory_of") == 0;
}

} // namespace

void scan_memory_of_operator(a_boolean flag, a_memory_of_record* record) {
    if (!flag)
        return;
    // Takes any number of attribute keywords and after them at most one "__memory_of" operand.
    // Each is merged into the set gathered so far, so check_memory_attribute_specifier sees what
    // came before it. class_specifier has its own loop, which accepts the two forms in any order.
    while (curr_token == tok_vyr_memory_attribute) {
        unsigned memory = vendor_keyword_number(&curr_identifier_locator, curr_token);
        record->qualifiers =
            check_memory_attribute_specifier(memory, record->qualifiers, &curr_token_pos);
        get_token();
    }
    if (language_extensions_enabled() && is_memory_of_keyword())
        record->qualifiers = scan_memory_of_operand(record->qualifiers, &record->type);
}

namespace {

// In an instance: the ";" that stands for the definition of a member class
// the class template declared before it.
a_boolean placeholder_of_member_class(a_symbol* tag_symbol) {
    if (curr_token != tok_semicolon || curr_token_placeholder_member == nullptr)
        return FALSE;
    const a_symbol* original = static_cast<const a_symbol*>(curr_token_placeholder_member);
    // The same header means the same name. The kind is compared too, so a placeholder for a union
    // does not match a struct.
    return original->kind == tag_symbol->kind && original->header == tag_symbol->header;
}

// A member class found again in its own class: a definition of a class
// declared before, or a declaration once more. A reference followed by
// anything else declares nothing.
void redeclare_member_class(a_symbol* tag_symbol, identifier_locator* locator, a_boolean is_friend,
                            a_boolean is_definition) {
    // Acts only while the body of the class that owns the tag is being parsed; a tag found from an
    // outer scope or another class is left alone.
    if (curr_scope_depth < 0 || scope_stack[curr_scope_depth].kind != ssk_class)
        return;
    a_type* enclosing = scope_stack[curr_scope_depth].assoc_type;
    if (enclosing == nullptr || !(tag_symbol->flags & sf_parent_is_class) ||
        tag_symbol->parent.class_type != enclosing)
        return;
    if (locator->name_flags & ilnf_qualified)
        warning_at(427, &locator->position);
    if (!is_definition && curr_token != tok_semicolon)
        return;
    a_type* class_type = tag_symbol->variant.class_struct_union.type;
    // A friend declaration does not touch the member's access. For the rest there are three
    // outcomes when the access differs: a placeholder takes the new access silently, a definition
    // takes it with a warning, and a plain repeated declaration gets a warning and keeps the old
    // access.
    if (!is_friend) {
        uint8_t access = scope_stack[curr_scope_depth].member_access;
        if ((class_type->source_corresp.flags3 & scf3_access) != access) {
            if (!is_definition && placeholder_of_member_class(tag_symbol)) {
                // The definition's access, reported at the class template.
                set_entity_access(tag_symbol, &class_type->source_corresp, access);
            } else if (is_definition) {
                warning_at_sym(936, &locator->position, tag_symbol);
                set_entity_access(tag_symbol, &class_type->source_corresp, access);
            } else {
                warning_at_sym(720, &locator->position, tag_symbol);
            }
        }
    }
    if (!is_definition && !placeholder_of_member_class(tag_symbol))
        warning_at(1028, &locator->position);
}

// A member class declared before in the class whose body is being parsed,
// still without a definition.
a_boolean declared_before_in_this_class(a_symbol* tag_symbol) {
    if (curr_scope_depth < 0 || scope_stack[curr_scope_depth].kind != ssk_class ||
        !is_class_symbol_kind(tag_symbol->kind) || !(tag_symbol->flags & sf_parent_is_class) ||
        tag_symbol->parent.class_type != scope_stack[curr_scope_depth].assoc_type)
        return FALSE;
    // A class whose body is open also counts as undefined here, because the flag is cleared only
    // when its definition completes.
    return (tag_symbol->variant.class_struct_union.type->flags & tf_incomplete) != 0;
}

// A member class of a local class may be defined in the block that holds
// the local class.
static a_boolean member_of_local_class_of_scope(a_symbol* tag_symbol, int depth) {
    // Climbs from the tag through its enclosing classes to the outermost one, and compares the
    // scope of that class with the level. For "struct A { struct B; }; struct A::B { };" in a
    // function, B leads to A, and A was declared in the very block that holds the definition. A
    // tag that is no member at all gives FALSE, as no step is taken.
    a_symbol* outer = tag_symbol;
    while (outer->flags & sf_parent_is_class) {
        a_type* parent = outer->parent.class_type;
        if (parent == nullptr || parent->source_corresp.symbol == nullptr)
            return FALSE;
        outer = parent->source_corresp.symbol;
    }
    return outer != tag_symbol && depth > 0 && function_scope_depth != -1 &&
           depth >= function_scope_depth && outer->scope_number == scope_stack[depth].number;
}

} // namespace

a_boolean class_specifier(a_boolean tag_declaration_allowed, a_boolean is_friend,
                          a_boolean type_name_required, a_boolean explicit_instantiation,
                          a_boolean explicit_specialization, a_type** type, a_boolean* declared,
                          a_boolean* defined, decl_position_block* position) {
    (void)explicit_instantiation;
    (void)explicit_specialization;
    // The result is FALSE only for a head that is refused outright, with the error type in *type.
    // A refused specialization still returns TRUE and gives the type that was found.
    const a_boolean cplusplus = is_cplusplus();
    *type = nullptr;
    *declared = FALSE;
    *defined = FALSE;
    a_token_kind key = curr_token;
    a_symbol_kind kind = symbol_kind_of_key(key);
    a_type_kind type_kind = type_kind_of_key(key);
    a_source_position key_position = curr_token_pos;
    get_token();
    // The class memory qualification and GNU attributes.
    a_type_qualifier_set memory = empty_type_qualifier_set;
    an_attribute* attributes = nullptr;
    // The qualifiers and attributes may come in any order and repeat. Each GNU list is hooked on
    // at the tail, so the attributes keep their source order.
    for (;;) {
        if (cplusplus && curr_token == tok_vyr_memory_attribute) {
            unsigned number = vendor_keyword_number(&curr_identifier_locator, curr_token);
            memory = check_memory_attribute_specifier(number, memory, &curr_token_pos);
            get_token();
        } else if (cplusplus && language_extensions_enabled() && is_memory_of_keyword()) {
            memory = scan_memory_of_operand(memory, nullptr);
        } else if (curr_token == tok_attribute && class_code_gnu_mode()) {
            *attribute_list_tail(&attributes) = scan_gnu_attributes(nullptr, nullptr);
        } else {
            break;
        }
    }
    a_boolean error = FALSE;
    a_symbol* tag_symbol = nullptr;
    a_type* class_type = nullptr;
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    // The lookup moves this outward when a C++ reference finds no tag, so read it again after the
    // call rather than assuming decl_scope_depth.
    int declaring_depth = decl_scope_depth;
    a_boolean named =
        curr_token == tok_identifier ||
        (cplusplus && (curr_token == tok_operator ||
                       (curr_token == tok_colon_colon && peek_next_token() == tok_identifier)));
    a_boolean redeclaration = FALSE;
    if (named) {
        a_boolean predeclared = FALSE;
        a_boolean tag_declaration = tag_declaration_allowed;
        tag_symbol =
            class_head_tag_lookup(kind, &locator, &is_friend, &tag_declaration, type_name_required,
                                  &declaring_depth, &redeclaration, &predeclared, position);
        *declared = TRUE;
        // Only a bad qualified name ends the specifier. A bad plain name goes on with a nameless
        // class, so its body is still parsed and checked.
        if (tag_symbol == nullptr && (locator.state_flags & ilsf_erroneous) &&
            (locator.name_flags & ilnf_qualified))
            error = TRUE;
        // Only the difference between union and non-union matters: "class S" for a type made with
        // "struct S" is accepted.
        if (tag_symbol != nullptr && is_class_symbol_kind(tag_symbol->kind) &&
            (tag_symbol->variant.class_struct_union.type->kind == tk_union) !=
                (type_kind == tk_union)) {
            // A union key for a class, or a class key for a union.
            error_at_sym(467, &locator.position, tag_symbol);
            tag_symbol = nullptr;
            locator.state_flags |= ilsf_erroneous;
        }
    } else {
        a_boolean body = curr_token == tok_lbrace || (cplusplus && curr_token == tok_colon);
        if (type_name_required) {
            error_at(40, &curr_token_pos);
            error = TRUE;
        } else if (!body) {
            error_at(template_param_scope_depth != -1 ? 40 : 110, &curr_token_pos);
            error = TRUE;
        }
        // The symbol kind is the same for both keys, so only the kind of the type changes here.
        if (gnu_cplusplus_mode && body && type_kind == tk_class)
            type_kind = tk_struct;
    }
    // Computed after the tag lookup, which consumes the name, so that the current token is the one
    // that would open a body or a base list.
    const a_boolean is_definition =
        !error && (curr_token == tok_lbrace || (cplusplus && curr_token == tok_colon));
    // The attribute list belongs to this function, and each return below has to free it.
    if (error) {
        free_attribute_list(attributes);
        *type = get_error_type();
        if (curr_token == tok_lbrace) {
            // The body of a refused head is skipped.
            flush_until_matching_token();
            if (curr_token == tok_rbrace)
                get_token();
        }
        return FALSE;
    }
    // A template-id names an instance; a qualified name under "template<>"
    // may name a member class of one.
    if (tag_symbol != nullptr && cplusplus && is_class_symbol_kind(tag_symbol->kind) &&
        (((locator.state_flags & ilsf_template_args) &&
          tag_symbol->variant.class_struct_union.extra_info->class_template != nullptr) ||
         (explicit_specialization && (locator.name_flags & ilnf_qualified))) &&
        !check_class_instance_specialization(tag_symbol, &locator.position, explicit_specialization,
                                             is_definition)) {
        // The body of a refused specialization is skipped.
        *type = tag_symbol->variant.class_struct_union.type;
        if (is_definition) {
            // A base clause is skipped up to the brace first, because the flush needs to start on
            // the opening brace. The end-of-source test stops the loop when no brace follows.
            if (curr_token == tok_colon)
                while (curr_token != tok_lbrace && curr_token != tok_end_of_source)
                    get_token();
            flush_until_matching_token();
            if (curr_token == tok_rbrace)
                get_token();
        }
        free_attribute_list(attributes);
        return TRUE;
    }
    if (tag_symbol != nullptr) {
        class_type = tag_symbol->variant.class_struct_union.type;
        // A class still being defined is flagged incomplete, so a nested "struct S { struct S { }
        // x; };" would pass the first test; definition_is_open catches it. The name is marked
        // erroneous so that the second class is not entered under it.
        if (is_definition &&
            (!(class_type->flags & tf_incomplete) || definition_is_open(class_type))) {
            // The second definition makes an unnamed class of its own.
            error_at_sym(247, &locator.position, tag_symbol);
            tag_symbol = nullptr;
            class_type = nullptr;
            locator.state_flags |= ilsf_erroneous;
        } else if (is_definition && cplusplus && (locator.name_flags & ilnf_qualified) &&
                   !symbol_declared_in_scope(tag_symbol, decl_scope_depth) &&
                   scope_stack[decl_scope_depth].kind != ssk_class &&
                   !member_of_local_class_of_scope(tag_symbol, decl_scope_depth)) {
            // The error does not drop the tag: the body is still parsed as the definition of the
            // class that was named.
            error_at_sym(551, &locator.position, tag_symbol);
        }
        if (tag_symbol != nullptr && cplusplus)
            redeclare_member_class(tag_symbol, &locator, is_friend, is_definition);
        if (tag_symbol != nullptr && cplusplus) {
            a_type* own = class_type;
            // A declaration without a memory attribute agrees with whatever the class has. Only
            // one that names a different attribute is reported.
            if (memory_of(class_memory_qualifiers(own)) != memory_of(memory) &&
                !qualifiers_are_empty(memory))
                error_at_sym(147, &locator.position, tag_symbol);
        }
    }
    a_boolean list_later = FALSE;
    const a_boolean new_tag = tag_symbol == nullptr;
    if (tag_symbol == nullptr) {
        a_boolean enter_named = named && !(locator.state_flags & ilsf_erroneous);
        // A C class defined by its first mention is listed when it is complete, not when it is
        // declared. The same variable adds cdsf_list_at_completion further down; the two must stay
        // in step or the type would be listed twice or not at all.
        list_later = is_definition && !cplusplus;
        // A friend whose name was refused declares a nameless class in the
        // class itself, not in the scope a friend's name would go to.
        if (is_friend && named && !enter_named)
            declaring_depth = curr_scope_depth;
        tag_symbol = declare_new_tag(kind, type_kind, &locator, enter_named, declaring_depth,
                                     &class_type, list_later);
        if (cplusplus && !named && is_definition)
            note_unnamed_member_class(tag_symbol);
        // A friend declaration may not define a class. It is reported once the new symbol exists,
        // as the message needs it.
        if (cplusplus && is_friend && enter_named && is_definition)
            error_at_sym(551, &locator.position, tag_symbol);
        record_symbol_declaration(is_definition ? 0x3 : 0x1, tag_symbol, locator.position, FALSE);
    } else if (!is_definition && curr_token != tok_semicolon) {
        // A reference that declares nothing.
        record_symbol_reference(0x1, tag_symbol, locator.position, FALSE);
        *declared = FALSE;
    } else {
        record_symbol_declaration(is_definition ? 0x3 : 0x1, tag_symbol, locator.position, FALSE);
    }
    if (cplusplus)
        set_type_decl_position_info(class_type, memory, 0);
    // Pragmas bound to the construct.
    if (curr_scope_depth >= 0 && scope_stack[curr_scope_depth].construct_pragmas != nullptr) {
        if (is_definition || curr_token == tok_semicolon)
            process_bound_pragmas(tag_symbol, nullptr);
    }
    // Attributes between the key and the name take effect only with a body. Elsewhere they are
    // dropped with a warning, placed at the class key.
    if (attributes != nullptr) {
        if (is_definition)
            apply_attributes_to_type(attributes, class_type, FALSE);
        else
            warning_at(1309, &key_position);
        free_attribute_list(attributes);
    }
    // A class defined in a class template's own class, or in a member class
    // of it, is a template of its own (one declared before, once it is
    // defined); in an instance, the placeholder of that member declares its
    // copy.
    const a_boolean member_class =
        cplusplus && named && !is_friend && !(locator.state_flags & ilsf_erroneous) &&
        !(locator.name_flags & ilnf_qualified) && declaring_depth == curr_scope_depth &&
        (new_tag || declared_before_in_this_class(tag_symbol));
    // Saved while the current token is still the first of the body or base clause. Parsing moves
    // it on, and keep_member_class_for_instances needs the starting point afterwards.
    const uint32_t body_tsn = curr_token_tsn;
    // The template entity must exist before the body is scanned. Without a body, only the
    // placeholder semicolon met in an instance gets this far.
    if (member_class && (is_definition || (curr_token == tok_semicolon &&
                                           curr_token_placeholder_member != nullptr)))
        make_member_class_template_entity(tag_symbol, type_kind);
    if (is_definition) {
        a_source_position end = null_source_position;
        uint8_t flags = function_scope_depth >= 0 ? cdsb_local_class : 0;
        if (list_later)
            flags |= cdsf_list_at_completion;
        // *defined stays FALSE when the body could not be taken as a definition, even though a
        // brace was seen.
        if (scan_class_definition(class_type, declaring_depth, declaring_depth, flags,
                                  (locator.name_flags & ilnf_qualified) != 0, FALSE,
                                  explicit_specialization, &end))
            *defined = TRUE;
        if (member_class)
            keep_member_class_for_instances(tag_symbol, body_tsn);
        if (is_cplusplus())
            process_deferred_class_work_if_outermost();
    }
    if (position != nullptr)
        position->range_2.end = prev_token_end_pos;
    // The declaration position is recorded once, so a later mention of the class does not
    // overwrite it.
    if (class_type->source_corresp.decl_position == nullptr && position != nullptr)
        class_type->source_corresp.decl_position =
            make_decl_position_info(declaring_depth == namespace_scope_depth, position);
    *type = class_type;
    return TRUE;
}

// ===========================================================================
// Enumerations
// ===========================================================================

void scan_enum_specifier(a_boolean tag_declaration_allowed, a_type** type, a_boolean* declared,
                         a_boolean* defined, decl_position_block* position) {
    const a_boolean cplusplus = is_cplusplus();
    const a_boolean extensions = language_extensions_enabled();
    *type = nullptr;
    *declared = FALSE;
    *defined = FALSE;
    get_token();
    an_attribute* attributes = nullptr;
    if (curr_token == tok_attribute && class_code_gnu_mode())
        attributes = scan_gnu_attributes(nullptr, nullptr);
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    int declaring_depth = decl_scope_depth;
    a_symbol* tag_symbol = nullptr;
    a_boolean named = curr_token == tok_identifier || (cplusplus && curr_token == tok_colon_colon &&
                                                       peek_next_token() == tok_identifier);
    if (named) {
        a_boolean is_friend = FALSE;
        a_boolean tag_declaration = tag_declaration_allowed;
        a_boolean redeclaration = FALSE;
        a_boolean predeclared = FALSE;
        tag_symbol =
            class_head_tag_lookup(sk_enum, &locator, &is_friend, &tag_declaration, FALSE,
                                  &declaring_depth, &redeclaration, &predeclared, position);
        *declared = TRUE;
    } else if (curr_token != tok_lbrace) {
        error_at(110, &curr_token_pos);
        free_attribute_list(attributes);
        *type = get_error_type();
        return;
    }
    const a_boolean is_definition = curr_token == tok_lbrace;
    a_type* enum_type = nullptr;
    if (tag_symbol != nullptr) {
        enum_type = tag_symbol->variant.enumeration.type;
        // An enum stays incomplete until its integer kind is chosen, so the flag alone does not
        // show that its list is being parsed. Enumerators already linked to it reveal that.
        if (is_definition && (!(enum_type->flags & tf_incomplete) ||
                              enum_type->variant.integer.enum_constants != nullptr)) {
            error_at_sym(247, &locator.position, tag_symbol);
            tag_symbol = nullptr;
            enum_type = nullptr;
            locator.state_flags |= ilsf_erroneous;
        } else if (is_definition && cplusplus && curr_scope_depth >= 0 &&
                   scope_stack[curr_scope_depth].kind == ssk_class) {
            uint8_t access = scope_stack[curr_scope_depth].member_access;
            if ((enum_type->source_corresp.flags3 & scf3_access) != access) {
                warning_at_sym(936, &locator.position, tag_symbol);
                set_entity_access(tag_symbol, &enum_type->source_corresp, access);
            }
        }
    }
    if (tag_symbol == nullptr) {
        a_boolean enter_named = named && !(locator.state_flags & ilsf_erroneous);
        tag_symbol = declare_new_tag(sk_enum, tk_integer, &locator, enter_named, declaring_depth,
                                     &enum_type);
        record_symbol_declaration(is_definition ? 0x3 : 0x1, tag_symbol, locator.position, FALSE);
    } else if (!is_definition) {
        if (curr_token == tok_semicolon && !strict_mode)
            record_symbol_declaration(0x1, tag_symbol, locator.position, FALSE);
        else
            record_symbol_reference(0x1, tag_symbol, locator.position, FALSE);
    } else {
        record_symbol_declaration(0x3, tag_symbol, locator.position, FALSE);
    }
    // Without a list the attributes are dropped, and the type handed back may still be incomplete.
    if (!is_definition) {
        if (attributes != nullptr)
            free_attribute_list(attributes);
        *type = enum_type;
        return;
    }

    // The enumerator list.
    if (curr_scope_depth >= 0 && scope_stack[curr_scope_depth].construct_pragmas != nullptr)
        process_bound_pragmas(tag_symbol, nullptr);
    *defined = TRUE;
    *declared = TRUE; // the enumerators
    enum_type->flags |= tf_incomplete;
    // Plain C gives the enumerators a separate int type that links back to the enum. The other
    // modes begin with the enum type itself and settle the constants' types after the list, when
    // the kind is known.
    a_type* enumerator_type = enum_type;
    if (!cplusplus && !gnu_c_mode && !extensions)
        enumerator_type = make_enumerator_type(enum_type, ik_int);
    const an_integer_kind limit_kind = enumerator_limit_int_kind;
    get_token();
    // Error recovery inside an enumerator must halt at a comma or the closing brace. Each of these
    // is removed once after the loop, so leave the loop with break and not with return.
    add_stop_token(tok_rbrace);
    add_stop_token(tok_comma);
    a_constant* last_constant = nullptr;
    an_enum_value previous{0, TRUE};
    an_integer_kind previous_kind = ik_int;
    a_boolean first = TRUE;
    // low and high mean nothing until this is TRUE; their starting zeros are not values of the
    // enum.
    a_boolean any = FALSE;
    an_enum_value low{0, TRUE};
    an_enum_value high{0, TRUE};
    a_boolean some_without_value = FALSE;
    a_boolean later_with_value = FALSE;
    while (curr_token != tok_rbrace && curr_token != tok_end_of_source) {
        identifier_locator name = null_locator;
        if (curr_token == tok_identifier) {
            name = curr_identifier_locator;
            get_token();
        } else {
            syntax_error(40);
            name.position = curr_token_pos;
            name.state_flags |= ilsf_erroneous;
            // With a comma next, the loop goes on and the nameless enumerator still takes its
            // place in the list. Any other token ends the list.
            if (curr_token != tok_comma)
                break;
        }
        a_constant value;
        clear_constant(&value, ck_integer);
        a_boolean value_error = FALSE;
        a_boolean dependent = FALSE;
        a_source_position value_position = name.position;
        an_integer_kind value_kind = ik_int;
        an_enum_value current{0, TRUE};
        if (curr_token == tok_assign) {
            get_token();
            value_position = curr_token_pos;
            if (!first)
                later_with_value = TRUE;
            scan_integral_constant_expression_nested(&value);
            if (value.kind == ck_template_param) {
                dependent = TRUE;
            } else if (value.kind != ck_integer) {
                value_error = TRUE;
            } else {
                a_type* value_type = skip_typerefs(value.type);
                value_kind =
                    value_type->kind == tk_integer ? value_type->variant.integer.int_kind : ik_int;
                current.value = value.variant.integer_value;
                current.is_signed = int_kind_is_signed[value_kind] != 0;
                // Without extensions a value must fit int. One of a wider kind is an error. One of
                // the same size is only warned about and converted, unless strict mode makes it an
                // error: with 32-bit int, 4294967295u becomes -1.
                if (!extensions && !kind_holds(ik_int, current, current)) {
                    a_boolean wider = kind_size(value_kind) > kind_size(ik_int);
                    if (wider || (strict_mode && strict_mode_severity >= es_error)) {
                        error_at(66, &value_position);
                        value_error = TRUE;
                    } else {
                        warning_at(66, &value_position);
                        a_constant converted;
                        make_enum_value_constant(&converted, current, value_kind);
                        set_constant_type(&converted, get_integer_type(ik_int));
                        current.value = converted.variant.integer_value;
                        current.is_signed = TRUE;
                        value_kind = ik_int;
                    }
                } else if (!extensions) {
                    // Within the range of int: the value is an int.
                    a_constant converted;
                    // The kind becomes int even if the expression had another, for instance a
                    // character constant in C++, so the next enumerator without a value counts on
                    // in int.
                    make_enum_value_constant(&converted, current, value_kind);
                    set_constant_type(&converted, get_integer_type(ik_int));
                    current.value = converted.variant.integer_value;
                    current.is_signed = TRUE;
                    value_kind = ik_int;
                }
            }
        } else {
            some_without_value = TRUE;
            if (first) {
                current = an_enum_value{0, TRUE};
                value_kind = ik_int;
            } else if (previous.value == int_kind_max_value[limit_kind] &&
                       previous.is_signed == (int_kind_is_signed[limit_kind] != 0) &&
                       compare_values(previous,
                                      an_enum_value{int_kind_max_value[limit_kind],
                                                    int_kind_is_signed[limit_kind] != 0}) == 0) {
                // The previous value is already the largest that the limit kind holds, so there is
                // no next one.
                error_at(66, &name.position);
                value_error = TRUE;
            } else {
                // The value is the previous one plus 1, in the same kind unless that kind is full.
                // With 32-bit int, 2147483647 is followed by 2147483648 in limit_kind. The
                // signedness is then read from the kind finally chosen.
                value_kind = previous_kind;
                an_enum_value own_max{int_kind_max_value[value_kind],
                                      int_kind_is_signed[value_kind] != 0};
                if (compare_values(previous, own_max) == 0)
                    value_kind = limit_kind;
                current = previous;
                // The sum is made on the unsigned pattern, which also serves negative values: -1
                // is all bits set, and adding 1 wraps to 0.
                current.value += 1;
                current.is_signed = int_kind_is_signed[value_kind] != 0;
            }
        }
        // The enumerator constant.
        a_constant* constant = alloc_constant(ck_integer);
        if (value_error) {
            make_error_constant(constant);
        } else if (dependent) {
            // Its value waits for the instances; its type is the enum's.
            copy_constant(&value, constant);
            constant->type = enumerator_type;
        } else {
            make_enum_value_constant(constant, current, value_kind);
            if (enumerator_type != enum_type)
                constant->type = enumerator_type;
        }
        a_symbol* symbol = nullptr;
        // An enumerator with a refused name gets no symbol, but its constant is still linked into
        // the enum's list below.
        if (!(name.state_flags & ilsf_erroneous)) {
            symbol = declare_symbol_from_locator(sk_constant, &name, decl_scope_depth, FALSE);
            symbol->variant.constant = constant;
            vyr_enter_symbol_scope_info(&constant->source_corresp, symbol);
            if (cplusplus || extensions)
                set_member_parent(symbol, &constant->source_corresp, decl_scope_depth);
            // Must follow set_member_parent, which stores the access of the current level. The
            // enumerators take the access of their enum, and its linkage too.
            set_entity_access(symbol, &constant->source_corresp,
                              enum_type->source_corresp.flags3 & scf3_access);
            set_entity_linkage(&constant->source_corresp,
                               entity_linkage(&enum_type->source_corresp));
            record_symbol_declaration(0x3, symbol, name.position, FALSE);
        }
        constant->source_corresp.position = name.position;
        if (last_constant != nullptr)
            last_constant->next = constant;
        else
            enum_type->variant.integer.enum_constants = constant;
        last_constant = constant;
        // Erroneous values change neither the range nor the running value. In "a = 5, b = (bad),
        // c" the enumerator c counts on from a and becomes 6.
        if (!value_error && !dependent) {
            if (!any || compare_values(current, low) < 0)
                low = current;
            if (!any || compare_values(current, high) > 0)
                high = current;
            any = TRUE;
            previous = current;
            previous_kind = value_kind;
        }
        first = FALSE;
        if (curr_token != tok_comma)
            break;
        a_source_position comma_position = curr_token_pos;
        get_token();
        if (curr_token == tok_rbrace && !cplusplus)
            diag_at(strict_mode ? strict_mode_severity : es_remark, 228, &comma_position);
    }
    remove_stop_token(tok_comma);
    remove_stop_token(tok_rbrace);
    // Reports lists that mix the two styles after the first enumerator. "{a = 1, b, c}" and "{a =
    // 1, b = 2}" pass, while "{a, b = 2}" is reported.
    if (misra_rule_enabled(32) && later_with_value && some_without_value)
        diag_at(es_discretionary_error, pm_message(25), &enum_type->source_corresp.position);
    // Read before the closing brace is consumed, so the range ends on it.
    if (position != nullptr)
        position->range_2.end = curr_token_end_pos;
    expect_token(tok_rbrace, 67);
    if (curr_token == tok_attribute && class_code_gnu_mode())
        *attribute_list_tail(&attributes) = scan_gnu_attributes(nullptr, nullptr);
    // These must be applied before the kind is chosen, because the test below reads the packed
    // mark from the enum's flags.
    if (attributes != nullptr) {
        apply_attributes_to_type(attributes, enum_type, FALSE);
        free_attribute_list(attributes);
    }

    // The integer kind.
    an_integer_kind kind = ik_int;
    // The first candidate that holds the whole range wins, so their order matters; if none does,
    // int stays. With 8-bit chars and signed plain char, 0 to 200 gives unsigned char, and -1 to
    // 200 gives short. An enum without a usable value gets char.
    if (targ_enum_switch || (enum_type->variant.integer.int_flags & itf_packed_enum)) {
        kind = ik_int;
        if (!any) {
            kind = ik_char;
        } else {
            an_integer_kind candidates[] = {ik_char, ik_signed_char, ik_unsigned_char, ik_short,
                                            ik_unsigned_short};
            for (an_integer_kind candidate : candidates) {
                // Where short is as large as int, unsigned short would save nothing, and int is
                // kept instead.
                if (candidate == ik_unsigned_short && !(kind_size(ik_short) < kind_size(ik_int)))
                    continue;
                if (kind_holds(candidate, low, high)) {
                    kind = candidate;
                    break;
                }
            }
        }
    }
    // Also reached when the search for a small kind found none. With 32-bit int, 0 to 3000000000
    // gives unsigned int. For -1 to 3000000000 that fails at the low end, and the first signed
    // kind wide enough is taken.
    if (extensions && kind == ik_int) {
        an_integer_kind candidates[] = {ik_int,           ik_unsigned_int, ik_long,
                                        ik_unsigned_long, ik_long_long,    ik_unsigned_long_long};
        a_boolean found = FALSE;
        for (an_integer_kind candidate : candidates) {
            if ((candidate == ik_long_long || candidate == ik_unsigned_long_long) &&
                !targ_has_long_long)
                continue;
            if (!any || kind_holds(candidate, low, high)) {
                kind = candidate;
                found = TRUE;
                break;
            }
        }
        // A range can fit no kind at all: with 64 bits as the widest, -1 together with
        // 18446744073709551615 needs both a sign and the full unsigned range.
        if (!found) {
            error_at(pa_message(33), &enum_type->source_corresp.position);
            kind = limit_kind;
        }
    }
    if (gnu_c_mode) {
        // Made before the kind is switched to unsigned, so the enumerators keep the kind just
        // chosen. For "enum { a, b }" they are int while the enum itself becomes unsigned int. A
        // negative value keeps the enum signed. With extensions on, the constants are given the
        // enum type further down after all.
        a_type* aux = make_enumerator_type(enum_type, kind);
        for (a_constant* c = enum_type->variant.integer.enum_constants; c != nullptr; c = c->next)
            if (c->kind == ck_integer)
                c->type = aux;
        an_integer_kind unsigned_kind = unsigned_kind_of_same_size(kind);
        if (!any || kind_holds(unsigned_kind, low, high))
            kind = unsigned_kind;
    }
    enum_type->variant.integer.int_kind = kind;
    // The size set while the enum was incomplete is cleared and worked out again from the new
    // kind. The incomplete mark goes last, when kind and size agree.
    enum_type->size = 0;
    set_type_size(enum_type);
    enum_type->flags &= uint8_t(~tf_incomplete);
    if (cplusplus || extensions) {
        for (a_constant* c = enum_type->variant.integer.enum_constants; c != nullptr; c = c->next)
            if (c->kind == ck_integer)
                c->type = enum_type;
    }
    // Work that waited for this tag can go ahead only now that the type is complete.
    check_dependent_type_fixup_list(tag_symbol);
    enum_type->source_corresp.decl_position =
        make_decl_position_info(declaring_depth == namespace_scope_depth, position);
    int list_depth = declaring_depth;
    // In C, declare_new_tag listed the type outside any class levels, so the same walk is needed
    // to find that list again. Moving the enum to its end places it after types declared while its
    // enumerators were parsed.
    if (!cplusplus)
        while (list_depth > 0 && scope_stack[list_depth].kind == ssk_class)
            --list_depth;
    if (list_depth >= 0)
        move_to_end_of_types_list(enum_type, list_depth, FALSE);
    *type = enum_type;
}

// ===========================================================================
// Target configuration
// ===========================================================================

void check_target_config() {
    // Each failed test is an internal error, not a diagnostic about the user's source: it means
    // that the target settings contradict each other or exceed what the front end can represent.
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(ik_char, &size, &alignment);
    if (size > 4)
        internal_error("check_target_config: target char is too large");
    uint64_t wchar_size = 0;
    get_integer_size_and_alignment(an_integer_kind(targ_wchar_t_int_kind), &wchar_size, &alignment);
    if (wchar_size > 4)
        internal_error("check_target_config: target wchar_t is too large");
    if (wchar_size != targ_sizeof_wchar_t)
        internal_error("check_target_config: target wchar_t size is inconsistent");
    uint64_t char_bit = uint64_t(targ_char_bit);
    get_integer_size_and_alignment(an_integer_kind(targ_size_t_int_kind), &size, &alignment);
    uint64_t bits = size * char_bit;
    if (bits > 64)
        bits = 64;
    // Built in two steps because shifting a 64-bit value by 64 is undefined. For 32 bits, (2^31 -
    // 1) * 2 + 1 is 4294967295, and for 64 bits the same steps give all bits set. A width of 0 is
    // handled apart, as the shift count would be negative.
    uint64_t largest_unsigned = bits == 0 ? 0 : ((((uint64_t(1) << (bits - 1)) - 1) * 2) + 1);
    // Only a limit that is too large is refused; a smaller one passes.
    if (largest_unsigned < targ_size_t_max)
        internal_error("check_target_config: targ_size_t_max is too large");
    get_integer_size_and_alignment(an_integer_kind(targ_ptrdiff_t_int_kind), &size, &alignment);
    bits = size * char_bit;
    if (bits > 64)
        bits = 64;
    int64_t largest_signed = 0;
    // The same idea with one bit kept for the sign: for 32 bits, 2^30 * 2 - 2 is 2147483646, and
    // setting the lowest bit gives 2147483647. Widths below 2 leave 0, since the shift count would
    // be negative.
    if (bits >= 2)
        largest_signed = int64_t(((uint64_t(1) << (bits - 2)) * 2 - 2) | 1);
    if (largest_signed < targ_ptrdiff_t_max)
        internal_error("check_target_config: targ_ptrdiff_t_max is too large");
    // Two's complement is required. Writing the minimum as -1 minus the maximum keeps the
    // arithmetic within range.
    if (targ_ptrdiff_t_min != -1 - targ_ptrdiff_t_max)
        internal_error("check_target_config: invalid targ_ptrdiff_t_min");
    uint64_t long_size = targ_sizeof_long;
    if (!targ_has_long_long && long_size < targ_sizeof_long_long)
        internal_error("check_target_config: invalid TARG_SIZEOF_LARGEST_INTEGER");
    uint64_t largest = targ_has_long_long ? targ_sizeof_long_long : long_size;
    // Integer constants are held in 64 bits, as the enumerator values above are, so no target
    // integer may be wider.
    if (largest * char_bit > 64)
        internal_error("check_target_config: an_integer_value is too small");
    if (targ_host_string_char_bit > 8)
        internal_error("check_target_config: targ_host_string_char_bit too large");
    if (targ_minimum_pack_alignment == 0)
        internal_error("check_target_config: invalid targ_minimum_pack_alignment");
    // With the minimum already known to be nonzero, this test also rules out a maximum of zero.
    if (targ_maximum_pack_alignment < targ_minimum_pack_alignment)
        internal_error("check_target_config: invalid targ_maximum_pack_alignment");
}

void check_target_config_at_init() {
    check_target_config();
}

// ===========================================================================
// Initialisation and end of unit
// ===========================================================================

void class_decl_one_time_init() {
    // The counter is registered by address and size as a variable of the translation unit, so it
    // has to remain an object with static storage.
    f_register_trans_unit_variable(&class_definition_nesting, sizeof class_definition_nesting, 0);
    class_decl_deferred_one_time_init();
}

void class_decl_reset() {
    class_decl_deferred_reset();
    virtual_functions_reset();
}

void class_decl_init_for_trans_unit() {
    // Starts from zero for each unit, so a count left over from a unit that ended inside a class
    // body does not carry into the next.
    class_definition_nesting = 0;
    class_decl_deferred_init_for_trans_unit();
}

void process_classes_at_end_of_trans_unit() {
    // Classes have no work left at the end of a unit until deferred member
    // functions exist.
}
