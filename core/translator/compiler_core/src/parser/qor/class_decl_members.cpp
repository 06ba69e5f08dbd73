// Data members: fields and bit-fields with their type and width checks,
// static data members and member constants; anonymous unions and anonymous
// struct members, whose members move (or are projected) into the enclosing
// scope.

#include "parser/qor/class_decl.h"
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstdio>
#include <cstring>

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The class type under array levels (null when the type is no class).
a_type* class_under_arrays(a_type* type) {
    a_type* t = skip_typerefs(type);
    // Typedefs can sit between array levels, so each element type is stripped again before the
    // next test. A typedef of an array of arrays of S still ends at S's own type.
    while (t->kind == tk_array)
        t = skip_typerefs(t->variant.array.element_type);
    return is_class_kind_type(t) ? t : nullptr;
}

a_boolean is_const_type(a_type* type) {
    return qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_const);
}

// Bits of a non-negative value.
int bit_length(uint64_t value) {
    // Zero gives 0. The value 5, binary 101, survives three shifts and gives 3.
    int bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// The smallest and largest enumerator values of an enum (FALSE when it has
// none).
a_boolean enum_value_range(a_type* enum_type, int64_t* low, uint64_t* high,
                           a_boolean* low_negative) {
    // The outputs are written only once an integer enumerator turns up, so on FALSE the caller's
    // own initial values stand.
    a_boolean any = FALSE;
    for (a_constant* c = enum_type->variant.integer.enum_constants; c != nullptr; c = c->next) {
        if (c->kind != ck_integer)
            continue;
        a_boolean is_signed = is_signed_integer_constant(c);
        uint64_t raw = c->variant.integer_value;
        // The raw bits are read as signed only when the constant's type is signed. A large
        // unsigned enumerator with its top bit set therefore stays a large positive value.
        a_boolean negative = is_signed && int64_t(raw) < 0;
        // The first integer enumerator seeds both ends. Because high is unsigned, a negative first
        // value seeds it with 0: for { -3, 2 } the range starts as low -3, high 0, and the second
        // enumerator raises high to 2.
        if (!any) {
            *low = int64_t(raw);
            *low_negative = negative;
            *high = negative ? 0 : raw;
            any = TRUE;
            continue;
        }
        // A negative value replaces any non-negative low without comparing, and is compared as
        // signed only with another negative. Once low is negative, a non-negative value can no
        // longer lower it, which is why the second branch also tests low_negative.
        if (negative && (!*low_negative || int64_t(raw) < *low)) {
            *low = int64_t(raw);
            *low_negative = TRUE;
        } else if (!negative && !*low_negative && raw < uint64_t(*low)) {
            *low = int64_t(raw);
        }
        // Negative values stay out of this comparison, since their raw bits read as unsigned would
        // beat every real maximum.
        if (!negative && raw > *high)
            *high = raw;
    }
    return any;
}

// The enum range rule: TRUE when the field is signed.
a_boolean enum_bit_field_is_signed(a_type* enum_type, uint64_t width, a_source_position* position) {
    int64_t low = 0;
    uint64_t high = 0;
    a_boolean low_negative = FALSE;
    // An enum without integer enumerators gives an unsigned field and no width warning.
    if (!enum_value_range(enum_type, &low, &high, &low_negative))
        return FALSE;
    // n is the number of bits the enumerators need. For { 0, 3 } high gives 2 bits: in a field of
    // width 2 there is no spare bit and the field is unsigned, while in width 3 the spare bit
    // becomes a sign bit, so the field is signed and n is 3.
    int n = bit_length(high);
    a_boolean is_signed = FALSE;
    if (low_negative) {
        is_signed = TRUE;
        n += 1;
    } else if (uint64_t(n) < width) {
        is_signed = TRUE;
        n += 1;
    }
    // A negative low needs the bits of its complement plus a sign bit: -5 complements to 4, which
    // has 3 bits, so 4 are needed. With { -5, 1 } high alone asks for only 2 bits, so the larger
    // need must win; a field of width 3 then gets the warning.
    int low_bits = low_negative ? bit_length(~uint64_t(low)) + 1 : bit_length(uint64_t(low));
    if (n < low_bits)
        n = low_bits;
    if (width < uint64_t(n))
        warning_at(229, position);
    return is_signed;
}

// Reports a "#pragma required" bound to a data member.
void report_required_pragmas(a_symbol* symbol) {
    a_pending_pragma* taken = take_pending_pragmas_of_kind(pk_required, symbol, nullptr, TRUE);
    for (a_pending_pragma* p = taken; p != nullptr; p = p->next)
        error_at(pa_message(52), &p->name_position);
    free_pending_pragma_list(taken);
}



// The unnamed field symbols of anonymous members nested in a class, and
// their mirrors.
struct a_anonymous_mirrors {
    // Ties the symbol of an anonymous member inside a projected class to the new symbol that plays
    // its part in the enclosing scope.
    struct a_pair {
        a_symbol* original;
        a_symbol* mirror;
    };
    // A fixed table: build_anonymous_mirrors stops adding at 64 pairs, and a lookup for a member
    // without a pair gives null.
    a_pair pairs[64];
    int count = 0;
    // A null result makes check_anonymous_union_symbols hang the projected copy directly under the
    // anonymous member's own symbol.
    a_symbol* mirror_of(a_symbol* original) const {
        for (int i = 0; i < count; ++i)
            if (pairs[i].original == original)
                return pairs[i].mirror;
        return nullptr;
    }
};

// Works depth first. Each mirror hangs under the mirror of the anonymous member around it, and the
// outermost ones under parent, so following anonymous_parent from a projected copy leads outward
// to the symbol of the new member.
void build_anonymous_mirrors(a_type* class_type, a_symbol* parent, a_anonymous_mirrors* mirrors) {
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        if (!(f->flags & ff_anonymous_member) || mirrors->count >= 64)
            continue;
        a_symbol* mirror = make_nameless_symbol(sk_field, f->source_corresp.position);
        // The mirror shares the original field and only the symbol is new. The class's own symbols
        // keep their links, so the same class can be projected into other places too.
        mirror->variant.field.ptr = f;
        mirror->anonymous_parent = parent;
        mirrors->pairs[mirrors->count++] = {f->source_corresp.symbol, mirror};
        a_type* inner = skip_typerefs(f->type);
        if (is_class_kind_type(inner))
            build_anonymous_mirrors(inner, mirror, mirrors);
    }
}

// The anonymous members directly in the union hang under the container.
void link_nested_anonymous_members(a_type* union_type, a_symbol* container) {
    for (a_field* f = union_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        a_symbol* inner = f->source_corresp.symbol;
        // Only a symbol without a parent is linked. Deeper anonymous members got theirs when the
        // union or struct directly around them was handled, and that nearer link must stay.
        if ((f->flags & ff_anonymous_member) && inner != nullptr &&
            inner->anonymous_parent == nullptr)
            inner->anonymous_parent = container;
    }
}

} // namespace

// ===========================================================================
// Fields
// ===========================================================================

void check_field_type(a_class_definition_state* state, a_member_decl_info* record, a_type** type,
                      identifier_locator* locator) {
    const a_boolean cplusplus = is_cplusplus();
    a_type* class_type = state->class_type;
    // A flexible array is accepted when it is declared, since it may turn out to be the last
    // field. Only the arrival of another field shows that it is not, so the error goes to the
    // previous field, whose type is replaced. This relies on last_field still naming that field,
    // which declare_field changes only later. Clearing the flag keeps the error to one report.
    if (state->flags_b & cdsb_flexible_array_member) {
        a_field* previous = state->last_field;
        if (previous != nullptr) {
            error_at(70, &previous->source_corresp.position);
            previous->type = get_error_type();
        }
        state->flags_b &= uint8_t(~cdsb_flexible_array_member);
    }
    // Done before the incomplete-type test below, which would otherwise see an instance that has
    // merely not been instantiated yet.
    if (cplusplus)
        instantiate_template_class_if_needed(*type);
    a_type* skipped = skip_typerefs(*type);
    // Only C rejects a function type here.
    if (!cplusplus && skipped->kind == tk_routine) {
        error_at(168, &locator->position);
        *type = get_error_type();
        return;
    }
    if (skipped->flags & tf_incomplete) {
        a_boolean language_allows =
            !cplusplus || (gnu_cplusplus_mode && class_type->variant.class_struct_union.extra_info ==
                                                     nullptr) ||
            gnu_cplusplus_mode;
        // An array of unknown size passes only outside a union, with a complete element type, and
        // after an earlier named member. So "int n; char d[];" qualifies, while "char d[];" alone
        // does not: declare_field records a field as named only after this check, so the array's
        // own name does not count.
        a_boolean flexible =
            language_allows && skipped->kind == tk_array &&
            !(skip_typerefs(skipped->variant.array.element_type)->flags & tf_incomplete) &&
            class_type->kind != tk_union && !(state->flags_a & cdsa_no_data_member) &&
            (state->flags_a & cdsa_named_member);
        if (flexible) {
            state->flags_b |= cdsb_flexible_array_member;
            if (misra_rule_enabled(108))
                diag_at(es_discretionary_error, pm_message(92), &locator->position);
        } else if (skipped->kind == tk_template_param ||
                   (in_template_definition_context() && type_tree_is_dependent(skipped))) {
            // Accepted: a template parameter type, or a type that depends on
            // one in a template's definition.
        } else {
            // In C++ a declarator already marked erroneous gets no second message, but its type
            // still becomes the error type.
            if (!(cplusplus && (locator->state_flags & ilsf_erroneous)))
                error_at(70, &locator->position);
            *type = get_error_type();
            return;
        }
    }
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(*type, FALSE);
    if (qualifiers_include_any(qualifiers, tq_memory_attribute | tq_extended_attributes)) {
        // The whole type is replaced, not just the attribute, so the later steps of declare_field
        // do not act on it.
        error_at(pa_message(4), &locator->position);
        *type = get_error_type();
        return;
    }
    // The field keeps its abstract type after the report; unlike the errors above, this one
    // neither replaces the type nor ends the checks.
    if (is_abstract_class_type(skipped))
        report_abstract_class_error(322, skipped, &locator->position);
    if (strict_mode && class_type->kind == tk_union && is_reference_type(skipped))
        warning_at(934, &locator->position);
    // The width has not been read yet: the ":" is still the current token, and scan_bit_field_size
    // consumes it later. These tests come first so that a type unfit for a bit-field has already
    // become the error type by then.
    if (curr_token == tok_colon) {
        if (is_integral_type(skipped) || skipped->kind == tk_integer) {
            if (misra_rule_enabled(111)) {
                // Plain "int" is not enough here: an int must carry an explicit "signed", or the
                // kind must be unsigned int. Enums are excluded although they share tk_integer.
                a_boolean allowed = skipped->kind == tk_integer &&
                                    !(skipped->variant.integer.int_flags & itf_enum) &&
                                    ((skipped->variant.integer.int_kind == ik_int &&
                                      (skipped->variant.integer.int_flags & itf_explicitly_signed)) ||
                                     skipped->variant.integer.int_kind == ik_unsigned_int);
                if (!allowed) {
                    diag_at(es_discretionary_error, pm_message(95), &locator->position);
                    // Leaves before the strict-mode test, so one field does not get two messages
                    // about the same type.
                    return;
                }
            }
            if (strict_mode && !cplusplus) {
                a_boolean standard = skipped->kind == tk_integer &&
                                     !(skipped->variant.integer.int_flags & itf_enum) &&
                                     (skipped->variant.integer.int_kind == ik_int ||
                                      skipped->variant.integer.int_kind == ik_unsigned_int);
                if (!standard)
                    warning_at(230, &locator->position);
            }
        } else if (skipped->kind != tk_error && skipped->kind != tk_template_param) {
            // An error type was reported earlier, and a template parameter may still stand for an
            // integral type, so neither reaches this error.
            error_at(106, &locator->position);
            *type = get_error_type();
        }
    }
    (void)record;
}

// Expects ":" as the current token and leaves the token after the width expression current. The
// results go into the field (declared width, bit width, flags), and *type may be replaced, so the
// caller must store the type in the field again.
void scan_bit_field_size(a_field* field, a_boolean* unnamed, a_type** type,
                         a_member_decl_info* record) {
    (void)record;
    a_type* declared = *type;
    a_type* skipped = skip_typerefs(declared);
    // False for template parameters and error types as well; int then stands in for them when the
    // largest width is worked out.
    a_boolean integral = skipped->kind == tk_integer;
    a_type* width_type = integral ? skipped : get_integer_type(ik_int);
    a_source_position position = curr_token_pos;
    get_token(); // ":"
    a_constant constant;
    position = curr_token_pos;
    scan_integral_constant_expression_nested(&constant);
    uint64_t char_bit = uint64_t(targ_char_bit);
    uint64_t maximum = width_type->size * char_bit;
    // A type whose size is not set yet would give a maximum of 0 and make every nonzero width look
    // too large, so the size is set and the maximum computed again.
    if (width_type->size == 0) {
        set_type_size(width_type);
        maximum = width_type->size * char_bit;
    }
    uint64_t width = 0;
    uint64_t declared_width = 0;
    a_boolean error = FALSE;
    a_boolean stops_being_bit_field = FALSE;
    // An invalid width still gets a usable value, one byte's worth of bits. The error flag
    // suppresses the one-bit warning further down.
    if (constant.kind == ck_error) {
        width = char_bit;
        error = TRUE;
    } else if (constant.kind == ck_template_param) {
        // The real width is unknown while it depends on a template parameter, so one byte's worth
        // of bits stands in, without an error.
        width = char_bit;
    } else if (constant.kind == ck_integer) {
        a_boolean negative = FALSE;
        uint64_t value = get_unsigned_constant_value(&constant, &negative);
        // A negative value, or one beyond the target's unsigned long, is an error in every
        // language mode. Only values that pass this test can be clamped with a mere warning below.
        a_boolean fits_unsigned_long =
            !negative && compare_int_values(value, FALSE, int_kind_max_value[ik_unsigned_long],
                                            FALSE) <= 0;
        declared_width = value;
        if (!fits_unsigned_long) {
            error_at(105, &position);
            width = maximum;
            error = TRUE;
        } else if (value > maximum) {
            // With a 32-bit int, "int x : 40" has a maximum of 32. In these modes the field gets a
            // warning and width 32, while 40 remains as its declared width; otherwise the same
            // width is an error.
            if (is_cplusplus() || gnu_c_mode || targ_truncate_oversized_bit_fields) {
                char text[32];
                std::snprintf(text, sizeof text, "%ld", long(maximum));
                warning_at_str(959, &position, text);
                width = maximum;
                // In GNU C the oversized field becomes an ordinary member of its declared type.
                if (gnu_c_mode)
                    stops_being_bit_field = TRUE;
            } else {
                error_at(105, &position);
                width = maximum;
                error = TRUE;
            }
        } else if (value == 0 && !*unnamed) {
            // Width 0 is allowed only for an unnamed field. A named one continues as one bit wide,
            // and the error flag keeps the one-bit warning from following this message.
            error_at(107, &position);
            width = 1;
            error = TRUE;
        } else {
            width = value;
        }
    } else {
        internal_error("scan_bit_field_size: size not int");
    }
    // Stores the width as written, not the clamped one, and does so before the early return, so a
    // field that stops being a bit-field keeps the value too.
    field_declared_width(field) = uint32_t(declared_width);
    if (stops_being_bit_field) {
        field->flags &= uint8_t(~ff_bit_field);
        return;
    }
    field->flags |= ff_bit_field;
    // Signedness.
    a_boolean is_signed = FALSE;
    // Enums are tested first because they are integer types as well, and their sign depends on the
    // enumerators and the width rather than on the underlying kind.
    if (integral && (skipped->variant.integer.int_flags & itf_enum)) {
        is_signed = enum_bit_field_is_signed(skipped, width, &position);
    } else if (integral && (skipped->variant.integer.int_flags & itf_explicitly_signed)) {
        // An explicit "signed" holds even for one bit: "signed int f : 1" can store only 0 and -1,
        // which is the case the warning below is for.
        is_signed = TRUE;
    } else if (integral) {
        an_integer_kind kind = skipped->variant.integer.int_kind;
        a_boolean signed_kind = int_kind_is_signed[kind] != 0;
        // Without an explicit "signed", a one-bit field is unsigned, so "int f : 1" stores 0 and
        // 1. From two bits up the type's own signedness applies.
        is_signed = signed_kind && width != 1;
    } else {
        is_signed = width != 1;
    }
    if (is_signed && width == 1 && !*unnamed && !error) {
        if (misra_rule_enabled(112))
            diag_at(es_discretionary_error, pm_message(96), &position);
        else
            warning_at(108, &position);
    }
    // A type that is not an integer, such as a template parameter, is replaced by int with the
    // declared qualifiers kept, so "const T : 3" is stored as a const int field. Error types are
    // left alone so that they still count as errors later.
    if (!integral && skipped->kind != tk_error) {
        a_type_qualifier_set qualifiers = accumulated_type_qualifiers(declared, FALSE);
        a_type* int_type = get_integer_type(ik_int);
        *type = qualifiers_are_empty(qualifiers) ? int_type
                                                  : f_make_qualified_type(int_type, qualifiers);
    }
    // The width is kept in one byte, so larger values are capped at 255 instead of wrapping
    // around.
    field_bit_width(field) = uint8_t(width > 255 ? 255 : width);
    if (is_signed)
        field->flags |= ff_signed_bit_field;
    else
        field->flags &= uint8_t(~ff_signed_bit_field);
}

// TRUE means the error was reported and the caller must replace the member's type. Array levels
// are looked through, so "S a[2]" is judged by S. In C, and for types that are not classes,
// nothing is refused.
a_boolean check_union_member_class(a_type* type, a_source_position* position) {
    if (!is_cplusplus())
        return FALSE;
    a_type* class_type = class_under_arrays(type);
    if (class_type == nullptr)
        return FALSE;
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return FALSE;
    // The last test also catches classes without a constructor or destructor: declare_field clears
    // the trivial copy assignment bit of a class that has a const or reference member.
    a_boolean disallowed = supplement->constructor != nullptr ||
                           supplement->destructor != nullptr ||
                           !(supplement->special_flags & csb1_trivial_copy_assignment);
    if (disallowed)
        error_at_type(294, position, class_type);
    return disallowed;
}

// A field with a bad type is still declared, with the error type, so later uses of its name find a
// member. The order matters: the type is checked against the previous field, then the width is
// read, the symbol declared, the access and mutable bits set, the field appended, and only then
// are an anonymous member's own members brought into the class.
void declare_field(a_member_decl_info* record, a_type* class_type, a_type* type,
                   an_attribute* attributes, a_class_definition_state* state,
                   identifier_locator* locator) {
    const a_boolean cplusplus = is_cplusplus();
    const a_boolean anonymous = (record->flags & mdf_anonymous_member) != 0;
    // A name in an erroneous declarator counts as no name, so no symbol is declared for it.
    const a_boolean named = !anonymous && locator->header != nullptr &&
                            !(locator->state_flags & ilsf_erroneous);
    a_boolean unnamed = !anonymous && !named;
    if (record->flags & mdf_member_template) {
        error_at(named ? 786 : 787, &locator->position);
        type = get_error_type();
    } else {
        check_field_type(state, record, &type, locator);
    }
    // Set only after check_field_type, which reads the flag to learn whether an earlier member had
    // a name.
    if (named)
        state->flags_a |= cdsa_named_member;
    if (cplusplus && class_type->kind == tk_union && !anonymous &&
        !(state->flags_a & cdsa_template_prototype) &&
        check_union_member_class(type, &locator->position))
        type = get_error_type();
    // The field is made even when the checks failed; by now type may be the error type.
    a_field* field = alloc_field();
    field->type = type;
    field->source_corresp.position = locator->position;
    if (curr_token == tok_colon) {
        a_boolean unnamed_width = unnamed;
        scan_bit_field_size(field, &unnamed_width, &type, record);
        field->type = type;
        record->position_block.range_3.end = prev_token_end_pos;
    }
    // Attributes written after the width are added behind those before the declarator. The
    // combined list is applied to the type here and to the field itself once its symbol exists.
    if (class_code_gnu_mode() && curr_token == tok_attribute)
        *attribute_list_tail(&attributes) = scan_gnu_attributes(nullptr, nullptr);
    if (attributes != nullptr)
        field->type = apply_type_attributes(attributes, field->type);
    int depth = class_level_depth(class_type);
    a_symbol* symbol = nullptr;
    if (named) {
        symbol = declare_symbol_from_locator(sk_field, locator, depth, FALSE);
    } else if (anonymous) {
        // An anonymous member needs a symbol of its own, because its members will refer to it
        // through anonymous_parent.
        symbol = make_nameless_symbol(sk_field, locator->position);
        field->flags |= ff_anonymous_member;
    } else {
        // An unnamed bit-field of width 0 is exempt from this rule.
        if (misra_rule_enabled(113) && !((field->flags & ff_bit_field) && field_bit_size(field) == 0))
            diag_at(es_discretionary_error, pm_message(97), &locator->position);
        symbol = unnamed_field_symbol();
    }
    if (named || anonymous) {
        // Only a symbol made for this one field is pointed back at it. For an unnamed field the
        // link runs from the field to the symbol alone, and the class is given no symbol.
        symbol->variant.field.ptr = field;
        vyr_enter_symbol_scope_info(&field->source_corresp, symbol);
        vyr_make_class_member(symbol, &field->source_corresp, class_type);
    } else {
        field->source_corresp.symbol = symbol;
        vyr_make_class_member(nullptr, &field->source_corresp, class_type);
    }
    if (cplusplus)
        set_entity_access(symbol, &field->source_corresp, state->access);
    if (record->flags & mdf_mutable) {
        field->flags |= ff_mutable;
        class_type->variant.class_struct_union.class_flags2 |= ctf2_has_mutable_member;
    }
    if (named) {
        record_symbol_declaration(0x3, symbol, locator->position, FALSE);
        field->source_corresp.decl_position = make_decl_position_info(TRUE, &record->position_block);
    } else if (curr_scope_depth >= 0 && scope_stack[curr_scope_depth].construct_pragmas != nullptr) {
        discard_unbound_pragmas();
    }
    if (attributes != nullptr)
        apply_field_attributes(attributes, field);
    // The class's field list.
    if (state->last_field != nullptr)
        state->last_field->next = field;
    else
        class_type->variant.class_struct_union.field_list = field;
    // Appending at the remembered tail keeps the list in declaration order without walking it.
    state->last_field = field;
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    a_type* skipped = skip_typerefs(field->type);
    if (cplusplus && supplement != nullptr) {
        // A reference cannot be bound again, so a class holding one has no trivial copy
        // assignment.
        if (is_reference_type(skipped)) {
            supplement->special_flags |= csb1_reference_member;
            supplement->special_flags &= uint8_t(~csb1_trivial_copy_assignment);
        }
        supplement->aggregate_flags |= csb2_data_member;
        if (type_contains_template_param(field->type))
            supplement->dependency_flags |= csb3_dependent_member;
    }
    a_type* member_class = class_under_arrays(field->type);
    // Constness inside a member's class counts as well, also through arrays: given "struct A {
    // const int n; };", a class with a member "A a[2];" has a const member.
    a_boolean const_member =
        is_const_type(field->type) ||
        (member_class != nullptr &&
         (member_class->variant.class_struct_union.class_flags2 & ctf2_has_const_member));
    if (const_member) {
        class_type->variant.class_struct_union.class_flags2 |= ctf2_has_const_member;
        if (cplusplus && supplement != nullptr)
            supplement->special_flags &= uint8_t(~csb1_trivial_copy_assignment);
    }
    // Runs after the access and mutable bits were stored in the field, because the call reads both
    // from it.
    if (anonymous)
        check_anonymous_union_symbols(symbol, class_type,
                                      (record->flags & mdf_anonymous_struct_extension) != 0);
    // Properties a member of class type passes on.
    if (member_class != nullptr) {
        auto& member_info = member_class->variant.class_struct_union;
        // Outside the C++ test below because C classes pass this property on too.
        if (member_info.class_flags2 & ctf2_has_scalar_member)
            class_type->variant.class_struct_union.class_flags2 |= ctf2_has_scalar_member;
        a_class_symbol_supplement* member_supplement = class_symbol_supplement(member_class);
        if (cplusplus && member_supplement != nullptr && supplement != nullptr) {
            if (member_supplement->special_flags & csb1_reference_member)
                supplement->special_flags |= csb1_reference_member;
            // A constructor or destructor of the member, or of an array's elements, is noted in
            // the definition state, while the copy properties go straight to the class's
            // supplement.
            if (member_supplement->constructor != nullptr)
                state->flags_b |= cdsb_construction_needs_work;
            if (member_supplement->destructor != nullptr)
                state->flags_b |= cdsb_destructor_due;
            // One member without the property is enough to clear it for the class, and no later
            // member sets it again here.
            if (!(member_supplement->special_flags & csb1_trivial_copy_construction))
                supplement->special_flags &= uint8_t(~csb1_trivial_copy_construction);
            if (!(member_supplement->special_flags & csb1_trivial_copy_assignment))
                supplement->special_flags &= uint8_t(~csb1_trivial_copy_assignment);
            if (member_info.class_flags2 & ctf2_has_mutable_member)
                class_type->variant.class_struct_union.class_flags2 |= ctf2_has_mutable_member;
            if (!(member_supplement->aggregate_flags & csb2_trivial_default_construction))
                state->flags_a |= cdsa_nontrivial_construction;
            if (member_supplement->dependency_flags & csb3_user_member_function)
                supplement->dependency_flags |= csb3_user_member_function;
        }
    } else if ((skipped->kind == tk_array || is_arithmetic_type(skipped) ||
                is_pointer_type(skipped) || is_ptr_to_member_type(skipped) ||
                skipped->kind == tk_integer) &&
               !(unnamed && (field->flags & ff_bit_field))) {
        // Unnamed bit-fields do not count, since no value can be stored in them by name.
        class_type->variant.class_struct_union.class_flags2 |= ctf2_has_scalar_member;
    }
    // A reference must be bound when the object is made, so default construction cannot be
    // trivial.
    if (cplusplus && is_reference_type(skipped))
        state->flags_a |= cdsa_nontrivial_construction;
    // The first named member with a nonzero access ends the class's aggregate status; once that is
    // recorded the test is skipped.
    if (!(state->flags_a & cdsa_not_aggregate) && named && state->access != 0)
        state->flags_a |= cdsa_not_aggregate | cdsa_nontrivial_construction;
    if (is_reference_type(skipped) || const_member)
        state->flags_a |= cdsa_const_or_reference_member;
    // Cleared only now, so that while the first field was being checked the class still counted as
    // empty and a flexible array could not come first.
    state->flags_a &= uint8_t(~cdsa_no_data_member);
    if (named)
        report_required_pragmas(symbol);
    // Stays null for unnamed and anonymous fields, so users of the record must expect that.
    record->symbol = named ? symbol : nullptr;
}

// The member is declared even after an error, so that its name is known. Its class gives it
// linkage and the current access section its access.
void declare_static_data_member(a_member_decl_info* record, a_type* class_type, a_type* type,
                                a_class_definition_state* state, identifier_locator* locator,
                                an_attribute* attributes) {
    a_type* skipped = skip_typerefs(type);
    // No object can have type void, so the type is replaced. An abstract class is reported too,
    // but the type is kept.
    if (skipped->kind == tk_void) {
        error_at(70, &locator->position);
        type = get_error_type();
    } else if (is_abstract_class_type(skipped)) {
        report_abstract_class_error(322, skipped, &locator->position);
    }
    type = apply_type_attributes(attributes, type);
    // The tests form one chain, so a member gets this message at most once, even in a union inside
    // a function.
    if (state->flags_b & cdsb_local_class) {
        error_at(817, &locator->position);
        type = get_error_type();
    } else if (class_type->kind == tk_union) {
        error_at(817, &locator->position);
    } else if (in_local_class) {
        error_at(817, &locator->position);
    }
    int depth = class_level_depth(class_type);
    // Declared extern because the declaration in the class only announces the variable.
    a_variable* variable = make_variable(type, sc_extern, depth);
    a_symbol* symbol = declare_symbol_from_locator(sk_static_data_member, locator, depth, FALSE);
    symbol->variant.static_data_member.ptr = variable;
    vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
    vyr_make_class_member(symbol, &variable->source_corresp, class_type);
    set_entity_linkage(&variable->source_corresp, entity_linkage(&class_type->source_corresp));
    set_entity_access(symbol, &variable->source_corresp, state->access);
    // Only a const integral type, or a template parameter whose real type is still open, takes a
    // value here. "static const int n = 4;" stores the constant 4 with a range from the "=" to the
    // end of the value. For other types the "=" remains the current token for the caller.
    if (curr_token == tok_assign) {
        a_boolean integral_const = is_const_type(type) && is_integral_type(skip_typerefs(type));
        if (integral_const || skip_typerefs(type)->kind == tk_template_param) {
            a_source_position start = curr_token_pos;
            get_token();
            a_constant* constant = alloc_constant(ck_integer);
            scan_enumerator_value_expression(type, constant);
            variable->init_kind = 1;
            variable->initializer.constant = constant;
            variable->init_range = a_source_range{start, prev_token_end_pos};
        }
    }
    record_symbol_declaration(0x1, symbol, locator->position, FALSE);
    variable->source_corresp.decl_position =
        make_decl_position_info(TRUE, &record->position_block);
    if (attributes != nullptr)
        apply_attributes_to_entity(attributes, variable);
    apply_variable_attribute_set(variable, &record->info, &locator->position, FALSE, FALSE);
    // The target places the member now (a class type takes its class's
    // memory), so that uses before the definition see its memory. A member
    // of another incomplete class type waits for its definition: completing
    // the class here could instantiate it too early, or without end. A
    // member of the class's own type is placed now; its construction is
    // checked where it is defined.
    a_type* element = skip_typerefs(type);
    // The incomplete-class test must look at the element type, so that "S a[2]" waits for S just
    // as a plain S would.
    while (element->kind == tk_array)
        element = skip_typerefs(element->variant.array.element_type);
    const a_boolean incomplete_class = is_class_kind_type(element) && is_incomplete_type(element);
    if (!(state->flags_a & cdsa_template_prototype) && !type_tree_is_dependent(type) &&
        (!incomplete_class || element == skip_typerefs(class_type))) {
        vyr_check_variable_declaration(variable, variable->init_kind != 0);
        if (!incomplete_class)
            check_class_object_construction(variable->type);
    }
    report_required_pragmas(symbol);
    record->symbol = symbol;
}

// Expects "=" as the current token. The name becomes a constant symbol holding the value: no field
// is made and the class's field list is unchanged, so the member takes no room in objects.
void declare_member_constant(a_member_decl_info* record, identifier_locator* locator,
                             a_type* class_type, a_type* type, a_class_definition_state* state) {
    warning_at(382, &locator->position);
    get_token(); // "="
    a_constant* constant = alloc_constant(ck_integer);
    scan_enumerator_value_expression(type, constant);
    int depth = class_level_depth(class_type);
    // Declared only after the value was read, so the name is not yet visible inside its own
    // initializer.
    a_symbol* symbol = declare_symbol_from_locator(sk_constant, locator, depth, FALSE);
    symbol->variant.constant = constant;
    vyr_enter_symbol_scope_info(&constant->source_corresp, symbol);
    vyr_make_class_member(symbol, &constant->source_corresp, class_type);
    set_entity_access(symbol, &constant->source_corresp, state->access);
    record_symbol_declaration(0x3, symbol, locator->position, FALSE);
    // The constant also joins a list of constants, since it is on neither the class's field list
    // nor a variable.
    add_to_constants_list(constant, FALSE);
    record->symbol = symbol;
}

// ===========================================================================
// Anonymous unions and structs
// ===========================================================================

a_boolean is_anonymous_member_declaration(a_type* type, a_member_decl_info* record) {
    // Two forms give TRUE. The C++ anonymous union leaves the record's flags untouched, while the
    // extension for structs, typedefs and tagged classes sets both anonymous flags itself.
    const a_boolean cplusplus = is_cplusplus();
    a_type* skipped = skip_typerefs(type);
    a_boolean erroneous = is_error_type(type) || (record->spec_result & dsf_friend);
    a_boolean unnamed = skipped->source_corresp.symbol == nullptr ||
                        symbol_has_no_name(skipped->source_corresp.symbol);
    // The union must be defined by this very declaration. An unnamed union reached through an
    // earlier typedef falls to the extension tests below.
    if (cplusplus && skipped->kind == tk_union && unnamed &&
        (record->spec_result & dsf_type_defined) && !erroneous)
        return TRUE;
    if (!anonymous_members_enabled || !is_class_kind_type(skipped))
        return FALSE;
    if (cplusplus) {
        if (erroneous)
            return FALSE;
        // An unnamed class written out directly, not through a typedef, also needs the language
        // extensions in C++.
        if (unnamed && type == skipped && !language_extensions_enabled())
            return FALSE;
    }
    // Through typedefs the type must not be a qualified use.
    a_type* t = type;
    // A typeref with a name is a typedef and is passed through; one without a name carries
    // something more, such as a qualifier. After "typedef struct { int a; } T;" the declaration
    // "T;" can be accepted, but "const T;" cannot.
    while (t->kind == tk_typeref && t->source_corresp.name != nullptr)
        t = t->variant.typeref.type;
    if (t->kind == tk_typeref)
        return FALSE;
    if (cplusplus) {
        // In C++ the class must be an aggregate whose members are fields, apart from its own class
        // name and the functions the compiler declared. A nested type, a static member or a
        // function written by the user turns the declaration down.
        a_class_symbol_supplement* supplement = class_symbol_supplement(skipped);
        if (supplement == nullptr || !(supplement->aggregate_flags & csb2_aggregate))
            return FALSE;
        for (a_symbol* m = supplement->member_list; m != nullptr; m = m->next_in_scope) {
            if (m->kind == sk_field)
                continue;
            if (m->kind == sk_type &&
                (m->variant.type.is_injected_class_name || m->variant.type.ptr == skipped))
                continue;
            if (m->kind == sk_member_function && m->variant.routine.ptr != nullptr &&
                (m->variant.routine.ptr->flags1 & rf1_implicitly_declared))
                continue;
            return FALSE;
        }
    }
    // Set only after every test has passed, so a FALSE result leaves the record as it was.
    // declare_field reads both flags.
    record->flags |= mdf_anonymous_member | mdf_anonymous_struct_extension;
    if (strict_mode)
        warning_at(cplusplus ? 620 : 619, &curr_token_pos);
    return TRUE;
}

// Goes one step outward. In "union { struct { int a; }; int b; };" the container of a is the
// struct's symbol, and the container of that is the union's symbol; b leads to the union's symbol
// at once. Null means an ordinary member or no symbol, and ends such a walk.
a_symbol* anonymous_union_container(a_symbol* symbol) {
    return symbol != nullptr ? symbol->anonymous_parent : nullptr;
}

// Makes the members of an anonymous union or struct visible in the enclosing scope in one of two
// ways. Members of a type used only here are moved: their own symbols leave the union's list.
// Members of a typedef'd or tagged type are projected: copies of the field symbols are entered and
// the type keeps its own. The symbol is a variable or a field; for a variable, access stays 0 and
// members are always moved.
void check_anonymous_union_symbols(a_symbol* symbol, a_type* enclosing_class,
                                   a_boolean extension) {
    const a_boolean cplusplus = is_cplusplus();
    a_type* union_type = nullptr;
    uint8_t access = 0;
    a_boolean project = FALSE;
    if (symbol->kind == sk_variable) {
        a_variable* variable = symbol->variant.variable.ptr;
        union_type = skip_typerefs(variable->type);
    } else if (symbol->kind == sk_field) {
        a_field* field = symbol->variant.field.ptr;
        access = field->source_corresp.flags3 & scf3_access;
        if (field->flags & ff_mutable)
            error_at(985, &field->source_corresp.position);
        union_type = skip_typerefs(field->type);
        a_boolean named_class = union_type->source_corresp.symbol != nullptr &&
                                !symbol_has_no_name(union_type->source_corresp.symbol);
        // A type with a typedef or tag name can be used elsewhere, so its member list must stay
        // intact.
        project = field->type->kind == tk_typeref || named_class;
    } else {
        internal_error("check_anonymous_union_symbols: bad symbol kind");
    }
    if (!is_class_kind_type(union_type))
        return;
    a_class_symbol_supplement* supplement = class_symbol_supplement(union_type);
    if (supplement == nullptr)
        return;
    // Lets the union's type tell that it is anonymous and, for a member, which field holds it. The
    // extension forms are left unmarked.
    if (cplusplus && !extension && union_type->variant.class_struct_union.extra_info != nullptr) {
        a_class_type_supplement* extra = union_type->variant.class_struct_union.extra_info;
        if (symbol->kind == sk_variable) {
            extra->byte_1 = anonymous_union_object;
        } else {
            extra->byte_1 = anonymous_union_member;
            extra->field_1 = symbol->variant.field.ptr;
        }
    }
    // The head is saved before the list is emptied below, because the loop still has to walk the
    // members.
    a_symbol* members = supplement->member_list;
    if (!project) {
        supplement->member_list = nullptr;
        // declare_field reads these bits from the member's class right after this call and passes
        // them on to the enclosing class.
        supplement->special_flags |= csb1_trivial_copy_assignment | csb1_trivial_copy_construction;
    }
    // Members enter the class level being defined, else the declaration
    // level.
    int depth = decl_scope_depth;
    if (enclosing_class != nullptr) {
        // Searched from the innermost level outward, because other scopes may lie above the class.
        // Without an enclosing class the members go to the current declaration level.
        for (int d = curr_scope_depth; d >= 0; --d) {
            if (scope_stack[d].kind == ssk_class && scope_stack[d].assoc_type == enclosing_class) {
                depth = d;
                break;
            }
        }
    }
    a_boolean suppress = gnu_c_mode;
    // These two flags limit each message to one per union, however many members are at fault.
    a_boolean nonpublic_reported = FALSE;
    a_boolean function_reported = FALSE;
    // The unnamed symbols of anonymous members nested in the union: moved
    // along (their members keep pointing at them), or mirrored when the
    // members are projected.
    a_anonymous_mirrors mirrors;
    // Must be done before the loop, which looks up the mirrors and keeps the parent links that
    // already exist.
    if (project)
        build_anonymous_mirrors(union_type, symbol, &mirrors);
    else
        link_nested_anonymous_members(union_type, symbol);
    a_symbol* next = nullptr;
    for (a_symbol* member = members; member != nullptr; member = next) {
        // Read first, since entering the member in another scope changes its next_in_scope link.
        next = member->next_in_scope;
        a_source_corresp* entity = source_corresp_for_symbol(member);
        // Nested types are exempt here; their access is overwritten when they are moved.
        if (cplusplus && entity != nullptr && (entity->flags3 & scf3_access) != 0 &&
            member->kind != sk_type && !nonpublic_reported) {
            error_at(363, &union_type->source_corresp.position);
            nonpublic_reported = TRUE;
        }
        switch (member->kind) {
        case sk_constant:
        case sk_type:
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
            // A projected class keeps its nested types and constants in its own scope; only fields
            // are copied outward.
            if (project)
                break;
            // This name denotes the union's type inside itself and has no meaning in the enclosing
            // scope.
            if (member->kind == sk_type && member->variant.type.is_injected_class_name)
                break;
            // Unless it already has a link as an anonymous union's member, the symbol leaves its
            // old place in the symbol table before it is entered at the new depth.
            if (find_anonymous_union_member_link(member) == nullptr)
                unlink_symbol_from_symbol_table(member);
            if (cplusplus)
                set_member_parent(member, entity, depth);
            set_entity_access(member, entity, access);
            // A parent that is already set belongs to a nearer anonymous member, from which this
            // symbol was moved into the union earlier, and must be kept.
            if (member->anonymous_parent == nullptr)
                member->anonymous_parent = symbol;
            enter_symbol_in_scope(member, depth, nullptr);
            break;
        case sk_field: {
            a_field* field = member->variant.field.ptr;
            if (project) {
                // The copy has the same name and points at the same field, so both symbols denote
                // one piece of storage while the original stays in its own class.
                a_symbol* copy = alloc_symbol(sk_field, member->header, member->position);
                copy->variant.field.ptr = field;
                if (enclosing_class != nullptr)
                    vyr_make_class_member(copy, nullptr, enclosing_class);
                // A member from a nested anonymous struct goes under that struct's mirror. One
                // lying directly in the class has no mirror and goes under the symbol itself.
                a_symbol* parent = mirrors.mirror_of(member->anonymous_parent);
                copy->anonymous_parent = parent != nullptr ? parent : symbol;
                add_symbol_to_scope_list(depth, copy, nullptr);
                link_symbol_into_symbol_table(copy, depth, suppress);
                break;
            }
            if (find_anonymous_union_member_link(member) == nullptr)
                unlink_symbol_from_symbol_table(member);
            // The field stays a member of the union it lies in.
            if (member->anonymous_parent == nullptr)
                member->anonymous_parent = symbol;
            add_symbol_to_scope_list(depth, member, nullptr);
            link_symbol_into_symbol_table(member, depth, suppress);
            break;
        }
        // Nothing is moved for these. A static member of a union was reported when it was
        // declared, and a C++ struct containing one is not accepted as an anonymous member.
        case sk_static_data_member:
        case sk_undefined:
            break;
        case sk_member_function:
        case sk_overloaded_function:
        case sk_function_template: {
            // Functions the compiler declared are expected and pass silently. An overload set or a
            // function template counts as written by the user. In either case the function is not
            // entered in the enclosing scope.
            a_boolean implicit = member->kind == sk_member_function &&
                                 member->variant.routine.ptr != nullptr &&
                                 (member->variant.routine.ptr->flags1 & rf1_implicitly_declared);
            if (!implicit && !function_reported) {
                error_at(364, &union_type->source_corresp.position);
                function_reported = TRUE;
            }
            if (member->anonymous_parent == nullptr)
                member->anonymous_parent = symbol;
            break;
        }
        case sk_class_template:
            error_at(775, &union_type->source_corresp.position);
            if (member->anonymous_parent == nullptr)
                member->anonymous_parent = symbol;
            break;
        default:
            internal_error("check_anonymous_union_symbols: unexpected sym kind");
        }
    }
    if (cplusplus) {
        // A class without the extra record or without a scope has no types to look at, and the
        // loop does not run.
        a_scope* scope = union_type->variant.class_struct_union.extra_info != nullptr
                             ? union_type->variant.class_struct_union.extra_info->assoc_scope
                             : nullptr;
        for (a_type* t = scope != nullptr ? scope->types : nullptr; t != nullptr; t = t->next) {
            // Placeholders for class template instances are not types declared in the union, so
            // they get no warning.
            if (t->kind == tk_typeref && t->byte_1 == placeholder_class_instantiation)
                continue;
            a_boolean unnamed = t->source_corresp.name == nullptr;
            if (unnamed && anonymous_members_enabled)
                continue;
            warning_at(1055, &t->source_corresp.position);
        }
    }
}

// Searches from the innermost level outward, so the class is found even when other scopes have
// been opened above it; declare_field and the other declaring functions enter their symbols at
// this depth. If the class is not on the stack, the current depth is returned instead of an error.
int class_level_depth(a_type* class_type) {
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        if (scope_stack[depth].kind == ssk_class && scope_stack[depth].assoc_type == class_type)
            return depth;
    }
    return curr_scope_depth;
}
