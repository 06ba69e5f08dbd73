/*
 * Turns the front end's types, constants, names and template arguments into C or C++ text, handed
 * piece by piece to the output_text callback of an output control block. A type is written in two
 * passes: form_type_first_part writes what stands left of the declarator, form_type_second_part
 * what stands right of it, and both must walk the type in the same way. Constants go through
 * form_constant, which adds casts and parentheses and sends each kind to its own routine; types,
 * constants and names call one another recursively. The block's compilable_output flag switches
 * many spellings, and text that a compiler would not accept then raises an internal error in
 * several routines. Apart from the block, the shared state is the global string buffer, used
 * briefly to measure text, and two flag bits stored on each typedef.
 */
#include "parser/qor/il_to_str.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// The callback receives the block itself, so replacing output_text in a copy of the block
// redirects everything written through that copy; rendered_length depends on this.
void put(an_output_control_block* block, const char* text) {
    block->output_text(text, block);
}

// The largest 64-bit value has 20 decimal digits, so 32 characters hold it with its terminator.
void put_u64(an_output_control_block* block, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    put(block, text);
}

void put_i64(an_output_control_block* block, int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    put(block, text);
}

// Placeholders are output text, except in compilable output, where they
// would make text that no compiler accepts.
void put_placeholder(an_output_control_block* block, const char* text, const char* routine) {
    // The check comes before any output, so nothing of the placeholder has been written when the
    // error is raised.
    if (block->compilable_output) {
        char message[200];
        std::snprintf(message, sizeof message, "%s: cannot write %s in compilable output", routine,
                      text);
        internal_error(message);
    }
    put(block, text);
}

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// ---------------------------------------------------------------------------
// Typerefs on the way to the declarator

// TRUE when a typeref is a named typedef that the block lets stop the walk
// (it is then printed by name or by its chosen form).
a_boolean typedef_stops_walk(a_type* type, an_output_control_block* block) {
    // An unnamed typeref has no name to print, so it must not stop the walk: form_type_specifier
    // raises an internal error for one that is not a typeof.
    if (type->source_corresp.name == nullptr)
        return FALSE;
    if (block->expand_typedefs)
        return FALSE;
    // Local typedefs can be expanded on their own, while those at outer scopes keep their names.
    if ((type->source_corresp.flags1 & scf1_local) && block->expand_local_typedefs)
        return FALSE;
    return TRUE;
}

// A typeof typeref ends the walk even without a name, because form_type_specifier spells it as
// __typeof__(...) around the type inside.
a_boolean is_typeof_typeref(a_type* type) {
    return type->kind == tk_typeref && (type->variant.typeref.typeref_flags2 & trf2_typeof);
}

// Walks the typerefs that the declarator does not show (unnamed qualified
// types, and typedefs the block expands), collecting their qualifiers.
a_type* skip_printed_typerefs(a_type* type, a_type_qualifier_set* qualifiers,
                              an_output_control_block* block) {
    // For an unnamed const typeref over int, the loop adds const to the set and returns int, which
    // first_part then prints as "int const". Qualifiers already in the set on entry are kept, so a
    // caller can seed it with its own.
    while (type != nullptr && type->kind == tk_typeref && !is_typeof_typeref(type) &&
           !typedef_stops_walk(type, block)) {
        *qualifiers = merge_type_qualifiers(*qualifiers, type->variant.typeref.qualifiers);
        type = type->variant.typeref.type;
    }
    return type;
}

// The qualifiers of a pointee that the pointer gets anyway from its memory:
// those of the pointee of a pointer to the unqualified pointee.
a_type_qualifier_set default_pointee_qualifiers(a_type* pointee) {
    // The default is found by building a pointer to the unqualified pointee and reading back the
    // qualifiers its pointee ended up with. A null at either step means there is nothing to leave
    // out.
    if (pointee == nullptr)
        return empty_type_qualifier_set;
    a_type* pointer = f_make_pointer_type(unqualified_type(pointee), TRUE, 0);
    if (pointer == nullptr || pointer->variant.pointer.type == nullptr)
        return empty_type_qualifier_set;
    return accumulated_type_qualifiers(pointer->variant.pointer.type, FALSE);
}

// Declared ahead because pointee_first_part and first_part call each other. The extra set is
// merged into the type's own qualifiers, and the dropped set is then taken out of the result.
void first_part(a_type* type, a_boolean need_paren, a_boolean trailing_space,
                a_type_qualifier_set extra, a_type_qualifier_set dropped,
                an_output_control_block* block);

// TRUE when form_type_qualifiers prints a word for the set.
a_boolean has_printable_qualifiers(a_type_qualifier_set q, an_output_control_block* block) {
    // Must apply the same tests as form_type_qualifiers, since first_part uses the answer to place
    // the space before the words. With only restrict in compilable output nothing is printed, so
    // the answer has to be FALSE or two spaces would appear.
    if (q & (tq_const | tq_volatile))
        return TRUE;
    if ((q & tq_restrict) && !block->compilable_output)
        return TRUE;
    if ((q & tq_memory_attribute) &&
        vyr_memory_attribute_name(int(memory_attribute_index(q))) != nullptr)
        return TRUE;
    // A bit that is set but has no name prints nothing, so the mask alone is not enough; one named
    // bit decides.
    if (q & tq_extended_attributes) {
        uint32_t mask = extended_attribute_mask(q);
        for (int bit = 0; bit < 32; ++bit) {
            if ((mask & (uint32_t(1) << bit)) && vyr_extended_attribute_name(bit) != nullptr)
                return TRUE;
        }
    }
    return FALSE;
}

// The pointee of a pointer with its qualifiers relative to the pointer's
// default memory.
void pointee_first_part(a_type* pointee, an_output_control_block* block) {
    // With keep_pointee_memory_attributes set, nothing is dropped and the pointee's memory
    // attribute is printed even where it is the default.
    a_type_qualifier_set dropped = empty_type_qualifier_set;
    if (!block->keep_pointee_memory_attributes)
        dropped = default_pointee_qualifiers(pointee);
    first_part(pointee, TRUE, TRUE, empty_type_qualifier_set, dropped, block);
}

// Recurses to the innermost type first and writes on the way back, so the base type comes out
// leftmost. For a pointer to a routine taking char and returning int it writes "int ", then "("
// since need_paren is TRUE below a pointer, then "*"; form_type_second_part adds ")(char)", giving
// "int (*)(char)".
void first_part(a_type* type, a_boolean need_paren, a_boolean trailing_space,
                a_type_qualifier_set extra, a_type_qualifier_set dropped,
                an_output_control_block* block) {
    if (type == nullptr) {
        put_placeholder(block, "<something>", "form_type_first_part");
        return;
    }
    // The set starts from the caller's qualifiers, and those of the skipped typerefs join it, so
    // both are printed together at one place.
    a_type_qualifier_set qualifiers = extra;
    type = skip_printed_typerefs(type, &qualifiers, block);
    // The set to take away is the first argument and the set to take it from is the second;
    // swapping them would print the defaults instead of what differs from them.
    if (!qualifiers_are_empty(dropped))
        qualifiers = qualifier_set_difference(dropped, qualifiers);
    switch (type->kind) {
    case tk_pointer:
        // The pointee and its qualifiers come before the star, the pointer's own qualifiers after
        // it: a pointer to const int gives "int const *", a const pointer to int gives "int
        // *const".
        pointee_first_part(type->variant.pointer.type, block);
        put(block, type->variant.pointer.is_reference ? "&" : "*");
        form_type_qualifiers(qualifiers, trailing_space, block);
        return;
    case tk_ptr_to_member:
        // The class qualifier goes between the member's type and the star, as in "int A::*".
        first_part(type->variant.ptr_to_member.type, TRUE, TRUE, empty_type_qualifier_set,
                   empty_type_qualifier_set, block);
        form_class_qualifier(type->variant.ptr_to_member.class_type, block);
        put(block, "*");
        form_type_qualifiers(qualifiers, trailing_space, block);
        return;
    case tk_routine:
        // The routine's own qualifiers stand before the return type when there is no parenthesis,
        // and just inside it, before the star, when there is one.
        if (!need_paren)
            form_type_qualifiers(qualifiers, TRUE, block);
        first_part(type->variant.routine.return_type, FALSE, TRUE, empty_type_qualifier_set,
                   empty_type_qualifier_set, block);
        if (need_paren) {
            put(block, "(");
            form_type_qualifiers(qualifiers, TRUE, block);
        }
        return;
    // By this point an array may carry no qualifiers of its own. The dropped set is handed on to
    // the element type, so a default memory attribute found there is still left out.
    case tk_array:
        if (!qualifiers_are_empty(qualifiers))
            internal_error("form_type_first_part: qualifier on array type");
        // An array's memory is its elements': a pointee's default memory is
        // left out there.
        first_part(type->variant.array.element_type, FALSE, TRUE, empty_type_qualifier_set,
                   dropped, block);
        // The parenthesis opened here is closed by form_type_second_part before the bound, as in
        // "int (*)[3]".
        if (need_paren)
            put(block, "(");
        return;
    default:
        form_type_specifier(block, type);
        // The separating space is written only if a word follows it. Without a word, the trailing
        // space the caller asked for is written alone, so there is one space in either case.
        if (has_printable_qualifiers(qualifiers, block)) {
            put(block, " ");
            form_type_qualifiers(qualifiers, trailing_space, block);
        } else if (trailing_space) {
            put(block, " ");
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Typedef names

void append_to_scratch(const char* text, an_output_control_block*) {
    // Has the shape of output_text, so that a copied block can send its text to the string buffer
    // instead of the real output.
    append_to_string_buffer(text);
}

// The length of a piece of text rendered with the block's settings into the
// scratch buffer, which is left as it was.
template <typename F> size_t rendered_length(an_output_control_block* block, F render) {
    // The copy keeps the caller's settings, so the measured text is the text that would be
    // printed. Text already in the buffer stays untouched: rendering appends after it, and the old
    // length and terminator are then restored. Because start is an index and not a pointer, it
    // stays valid if the buffer moves while growing.
    an_output_control_block scratch = *block;
    scratch.output_text = append_to_scratch;
    size_t start = string_buffer_length;
    render(&scratch);
    size_t length = string_buffer_length - start;
    string_buffer_length = start;
    if (string_buffer != nullptr)
        string_buffer[start] = '\0';
    return length;
}

// TRUE when the typedef is printed by its name. The choice is made once per
// typedef: the name unless the underlying type's text is strictly shorter.
// A typedef of an array or routine type keeps its name: the underlying text
// cannot stand where a specifier stands.
a_boolean print_typedef_name(a_type* type, an_output_control_block* block) {
    // This answer is given without recording a decision, so a block that forces names does not
    // affect what other blocks choose later.
    if (block->always_typedef_names)
        return TRUE;
    // Taken by reference because the decision is stored in the type itself. The first call that
    // gets here fixes the answer for later calls on the same typedef, whatever settings their
    // blocks have.
    uint8_t& flags = type->variant.typeref.typeref_flags;
    if (!(flags & trf_print_decided)) {
        a_type* underlying = type->variant.typeref.type;
        a_boolean use_name = TRUE;
        if (underlying != nullptr) {
            // The kind is tested below all typerefs, so a typedef of another typedef that names an
            // array or routine also keeps its name. A typedef with a null underlying type keeps
            // its name too.
            a_type* skipped = f_skip_typerefs(underlying);
            if (skipped->kind != tk_array && skipped->kind != tk_routine) {
                size_t name_length = rendered_length(
                    block, [&](an_output_control_block* b) { form_name(type, iek_type, b); });
                // Measuring the underlying type may in turn decide the typedefs inside it, so the
                // length reflects the spelling they will really get.
                size_t type_length = rendered_length(
                    block, [&](an_output_control_block* b) { form_type(underlying, b); });
                // Equal lengths keep the name. A typedef my_int of int compares 3 with 6 and
                // prints "int"; a typedef i of int compares 3 with 1 and prints "i".
                use_name = type_length >= name_length;
            }
        }
        flags |= trf_print_decided;
        if (use_name)
            flags |= trf_print_typedef_name;
        else
            flags &= uint8_t(~trf_print_typedef_name);
    }
    return (flags & trf_print_typedef_name) != 0;
}

// ---------------------------------------------------------------------------
// Names

a_source_corresp* corresp_of(void* entity) {
    // The cast from void* is valid only if the entity's structure starts with its
    // a_source_corresp. Each entity passed to the name routines must keep that layout.
    return static_cast<a_source_corresp*>(entity);
}

// The namespaces enclosing a namespace-scope entity, outermost first.
void put_namespace_chain(a_namespace* ns, an_output_control_block* block) {
    // A null namespace ends the recursion and writes nothing, so an entity at global scope gets no
    // "::" in front.
    if (ns == nullptr)
        return;
    a_source_corresp& corresp = ns->source_corresp;
    // The flag tells which member of parent is meant, so it has to be tested before parent is
    // read. The outer scope is written first: namespace b inside a gives "a::b::".
    if (corresp.flags2 & scf2_class_member)
        form_class_qualifier(corresp.parent.class_type, block);
    else
        put_namespace_chain(corresp.parent.namespace_entry, block);
    if (corresp.name != nullptr) {
        put(block, corresp.name);
    } else {
        put_placeholder(block, "<unnamed", "form_scope_qualifier");
        put(block, ">");
    }
    put(block, "::");
}

} // namespace

// ===========================================================================
// Control block

void init_output_control_block(an_output_control_block* block) {
    *block = an_output_control_block{};
    // The block is reset before this setting is taken from the global option, so changes a caller
    // makes to the block belong after this call. A callback must be in output_text before any text
    // is written, as put calls it without a test.
    block->expand_typedefs = expand_typedefs_in_output ? 1 : 0;
}

// ===========================================================================
// Types

void form_type(a_type* type, an_output_control_block* block) {
    // The null text is written with put rather than put_placeholder, so it raises no internal
    // error in compilable output.
    if (type == nullptr) {
        put(block, "<null-type>");
        return;
    }
    // The two parts are written back to back, which gives a type without a declarator name. A
    // caller that wants a declaration writes the name between them. For an array of 3 pointers to
    // int the first part gives "int *" and the second "[3]".
    form_type_first_part(type, FALSE, FALSE, empty_type_qualifier_set, block);
    form_type_second_part(type, FALSE, block);
}

void form_type_first_part(a_type* type, a_boolean need_paren, a_boolean trailing_space,
                          a_type_qualifier_set extra_qualifiers, an_output_control_block* block) {
    // Nothing is dropped at the outermost level, so a memory attribute there is printed. Defaults
    // are left out only below pointers, through pointee_first_part.
    first_part(type, need_paren, trailing_space, extra_qualifiers, empty_type_qualifier_set, block);
}

// Walks from the outermost type inwards, in the same steps as first_part, and writes only closing
// parentheses, parameter lists and array bounds. need_paren must agree with the value first_part
// had at the same level, or the parentheses will not balance.
void form_type_second_part(a_type* type, a_boolean need_paren, an_output_control_block* block) {
    while (type != nullptr) {
        // The qualifiers collected here are thrown away, because first_part has already printed
        // them.
        a_type_qualifier_set unused = empty_type_qualifier_set;
        type = skip_printed_typerefs(type, &unused, block);
        switch (type->kind) {
        case tk_pointer:
            // A star binds less tightly than a parameter list or bound to its right, so a routine
            // or array reached directly from a pointer needs the parenthesis.
            need_paren = TRUE;
            type = type->variant.pointer.type;
            break;
        case tk_ptr_to_member:
            need_paren = TRUE;
            type = type->variant.ptr_to_member.type;
            break;
        case tk_routine:
            if (need_paren)
                put(block, ")");
            form_param_list(type, block);
            // The parenthesis is closed now, and the return type starts again without one, just as
            // first_part passes FALSE for it.
            need_paren = FALSE;
            type = type->variant.routine.return_type;
            break;
        case tk_array:
            if (need_paren)
                put(block, ")");
            form_array_bound(type, block);
            need_paren = FALSE;
            type = type->variant.array.element_type;
            break;
        default:
            return;
        }
    }
}

// Writes the part of a type that stands where a declaration's specifier stands. It needs a
// non-null type whose pointer, array and routine layers have been peeled off by first_part; those
// kinds end in the internal error below.
void form_type_specifier(an_output_control_block* block, a_type* type) {
    switch (type->kind) {
    case tk_error:
        put_placeholder(block, "<error-type>", "form_type_specifier");
        return;
    case tk_void:
        put(block, "void");
        return;
    case tk_integer: {
        uint8_t flags = type->variant.integer.int_flags;
        // Enumerations, wchar_t and bool are integer types told apart by flags, so the flags are
        // tested before the integer kind is used for the name.
        if (flags & itf_enum) {
            form_tagged_type_name(block, type);
        } else if (flags & itf_wchar) {
            put(block, "wchar_t");
        } else if (flags & itf_bool) {
            put(block, block->c_bool_spelling ? "_Bool" : "bool");
        } else {
            // Keeps an explicit "signed" from the source, as in "signed int", which the integer
            // kind alone does not record.
            if (flags & itf_explicitly_signed)
                put(block, "signed ");
            form_int_type_name(type, block);
        }
        return;
    }
    case tk_class:
    case tk_struct:
    case tk_union:
        form_tagged_type_name(block, type);
        return;
    case tk_float:
        form_float_kind_name(type->variant.floating.float_kind, block);
        return;
    case tk_imaginary:
        form_float_kind_name(type->variant.floating.float_kind, block);
        put(block, " _Imaginary");
        return;
    case tk_complex:
        form_float_kind_name(type->variant.floating.float_kind, block);
        put(block, " _Complex");
        return;
    case tk_typeref:
        // Tested before the name, because a typeof typeref may have none and would otherwise hit
        // the internal error below.
        if (is_typeof_typeref(type)) {
            put(block, "__typeof__(");
            form_type(type->variant.typeref.type, block);
            put(block, ")");
            return;
        }
        if (type->source_corresp.name == nullptr)
            internal_error("form_type_specifier: typeref is not typedef");
        // If the name was not chosen, the whole underlying type is written here with both its
        // parts. That works because print_typedef_name never chooses expansion for arrays and
        // routines, which would need text on the right of the declarator.
        if (print_typedef_name(type, block))
            form_name(type, iek_type, block);
        else
            form_type(type->variant.typeref.type, block);
        return;
    case tk_template_param: {
        a_template_param_type_supplement* extra = type->variant.template_param.extra_info;
        // This kind is written through its expression. The supplement may be missing, and
        // form_expression then receives null and writes "<expression>".
        if (type->variant.template_param.kind == 2) {
            put(block, "__typeof__(");
            form_expression(extra != nullptr ? extra->expr : nullptr, block);
            put(block, ")");
            return;
        }
        // Only a parameter that is a class member is written with its scope; others appear by
        // their bare name, without the enclosing namespaces.
        if (type->source_corresp.flags2 & scf2_class_member)
            form_name(type, iek_type, block);
        else
            form_unqualified_name(type, iek_type, block);
        return;
    }
    case tk_unknown:
        put_placeholder(block, "<unknown-type>", "form_type_specifier");
        return;
    default:
        internal_error("form_type_specifier: bad type kind");
    }
}

// Writes the words in a fixed order with single spaces between them, and the trailing space only
// if a word was written. An empty set therefore leaves no stray space, and the result tells the
// caller whether there was any text. A change to the tests here must be made in
// has_printable_qualifiers too.
a_boolean form_type_qualifiers(a_type_qualifier_set qualifiers, a_boolean trailing_space,
                               an_output_control_block* block) {
    a_boolean printed = FALSE;
    auto word = [&](const char* text) {
        // The name lookups can give null for an index without a name; such a qualifier is left out
        // along with its separator.
        if (text == nullptr)
            return;
        if (printed)
            put(block, " ");
        put(block, text);
        printed = TRUE;
    };
    if (qualifiers & tq_const)
        word("const");
    if (qualifiers & tq_volatile)
        word("volatile");
    if ((qualifiers & tq_restrict) && !block->compilable_output)
        word("restrict");
    if (qualifiers & tq_memory_attribute)
        word(vyr_memory_attribute_name(int(memory_attribute_index(qualifiers))));
    if (qualifiers & tq_extended_attributes) {
        uint32_t mask = extended_attribute_mask(qualifiers);
        // Extended attributes are a set, one bit each, and come out from the lowest bit up. The
        // memory attribute, by contrast, is a single index.
        for (int bit = 0; bit < 32; ++bit) {
            if (mask & (uint32_t(1) << bit))
                word(vyr_extended_attribute_name(bit));
        }
    }
    if (printed && trailing_space)
        put(block, " ");
    return printed;
}

// Writes the parentheses, the parameters and the qualifiers of the implicit object. A routine type
// without supplement gives just "()".
void form_param_list(a_type* routine_type, an_output_control_block* block) {
    a_type* type = f_skip_typerefs(routine_type);
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    put(block, "(");
    if (extra != nullptr) {
        // A routine without a prototype, or with an old-style list, has its parameters shown only
        // in C++ text that need not compile; in other cases the parentheses stay empty.
        a_boolean print_params =
            ((extra->flags3 & rtf3_prototyped) && !(extra->flags3 & rtf3_old_style_list)) ||
            (is_cplusplus() && !block->compilable_output);
        if (print_params) {
            a_param_type* params = extra->param_type_list;
            // Lowering yields another routine type whose parameters replace the source ones. The
            // ellipsis and the qualifiers after the list still come from the original type.
            if (block->print_lowered_params) {
                a_type* lowered = f_skip_typerefs(lower_routine_type(type));
                params = lowered->variant.routine.extra_info->param_type_list;
            }
            a_boolean any = FALSE;
            for (a_param_type* p = params; p != nullptr; p = p->next) {
                if (any)
                    put(block, ", ");
                // Lowering turned this parameter into a pointer, so the type it points to is
                // printed in its place.
                if (block->print_lowered_params && (p->flags & pf_adjusted_by_lowering))
                    form_type(type_pointed_to(p->type), block);
                else
                    form_type(p->type, block);
                any = TRUE;
            }
            // An ellipsis follows a comma only after a parameter. An empty prototype is "(void)"
            // in C, where "()" would mean unspecified parameters, and "()" in C++.
            if (extra->flags3 & rtf3_has_ellipsis)
                put(block, any ? ", ..." : "...");
            else if (!any && !is_cplusplus())
                put(block, "void");
        }
    }
    put(block, ")");
    // The qualifiers of a member function follow the list, as in "(int) const". Those the class
    // would get anyway from its default memory are left out, so the set is tested again before the
    // space is written.
    if (extra != nullptr && !qualifiers_are_empty(extra->this_qualifiers)) {
        a_type_qualifier_set qualifiers = extra->this_qualifiers;
        if (!block->keep_pointee_memory_attributes && extra->this_class != nullptr)
            qualifiers =
                qualifier_set_difference(default_pointee_qualifiers(extra->this_class), qualifiers);
        if (!qualifiers_are_empty(qualifiers)) {
            put(block, " ");
            form_type_qualifiers(qualifiers, FALSE, block);
        }
    }
}

// The flags are tested in order of priority: a variable length, an expression, a constant, and
// last the plain element count. Qualifiers written inside the brackets come first, as in "[const
// 5]".
void form_array_bound(a_type* array_type, an_output_control_block* block) {
    put(block, "[");
    form_type_qualifiers(array_type->variant.array.qualifiers, TRUE, block);
    uint8_t flags = array_type->variant.array.array_flags;
    if (flags & atf_vla) {
        put(block, "*");
    } else if (flags & atf_expr_bound) {
        form_expression(array_type->variant.array.bound_expr, block);
    } else if (flags & atf_constant_bound) {
        form_constant(array_type->variant.array.bound_constant, FALSE, block);
    } else if (array_type->variant.array.number_of_elements != 0 ||
               (flags & atf_explicit_zero_bound)) {
        put_u64(block, array_type->variant.array.number_of_elements);
    }
    put(block, "]");
}

// A kind out of range gives a visible marker instead of an error, unlike form_int_type_name, which
// stops on it.
const char* integer_kind_name(int kind) {
    // Indexed by the integer kind, so the order of the names must follow the order of the kind
    // values.
    static const char* const names[number_of_integer_kinds] = {
        "char",         "signed char", "unsigned char", "short",     "unsigned short",    "int",
        "unsigned int", "long",        "unsigned long", "long long", "unsigned long long"};
    return kind >= 0 && kind < number_of_integer_kinds ? names[kind] : "**BAD-INT-KIND**";
}

void form_int_type_name(a_type* integer_type, an_output_control_block* block) {
    int kind = integer_type->variant.integer.int_kind;
    if (kind < 0 || kind >= number_of_integer_kinds)
        internal_error("form_int_type_name: bad integer kind");
    // "unsigned" alone names the same type as "unsigned int"; the short form is used only in
    // compilable output.
    if (block->compilable_output && kind == ik_unsigned_int)
        put(block, "unsigned");
    else
        put(block, integer_kind_name(kind));
}

const char* float_kind_name(int kind) {
    // The order must match the float kind values. As with the integer names, an out-of-range kind
    // gives a marker here and an internal error in form_float_kind_name.
    static const char* const names[number_of_float_kinds] = {"float", "double", "long double"};
    return kind >= 0 && kind < number_of_float_kinds ? names[kind] : "**BAD-FLOAT-KIND**";
}

void form_float_kind_name(int kind, an_output_control_block* block) {
    if (kind < 0 || kind >= number_of_float_kinds)
        internal_error("form_float_kind_name: bad float kind");
    put(block, float_kind_name(kind));
}

// tk_integer stands for "enum" here, since an enumeration is an integer type with a flag. The
// caller must know that the type has a tag; a plain int would also come out as "enum".
void form_tag_kind(a_type_kind kind, an_output_control_block* block) {
    switch (kind) {
    case tk_integer:
        put(block, "enum");
        return;
    case tk_class:
        put(block, "class");
        return;
    case tk_struct:
        put(block, "struct");
        return;
    case tk_union:
        put(block, "union");
        return;
    default:
        internal_error("form_tag_kind: bad type kind");
    }
}

void form_tagged_type_name(an_output_control_block* block, a_type* type) {
    // C needs the keyword before a tag, and C++ does not. An unnamed type gets it in C++ as well,
    // so the placeholder still shows what kind of type it is, as in "struct <unnamed>".
    if (!is_cplusplus() || type->source_corresp.name == nullptr) {
        form_tag_kind(type->kind, block);
        put(block, " ");
    }
    form_name(type, iek_type, block);
}

// ===========================================================================
// Constants

namespace {

// Decides whether form_integer_constant prints a sign or a "U". Without an integer type, as for a
// pointer, only zero counts as signed: a null pointer's value is "0", while any other value comes
// out unsigned.
a_boolean constant_type_is_signed(a_constant* constant) {
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    if (type != nullptr && type->kind == tk_integer)
        return int_kind_is_signed[type->variant.integer.int_kind] != 0;
    return constant->variant.integer_value == 0;
}

// The enumerator of the enumeration type with the constant's value, or null.
a_constant* find_enumerator_for_value(a_type* enum_type, a_constant* constant) {
    // Compares the raw values in declaration order, so when two enumerators share a value the
    // first one is used.
    for (a_constant* e = enum_type->variant.integer.enum_constants; e != nullptr; e = e->next) {
        if (e->variant.integer_value == constant->variant.integer_value)
            return e;
    }
    return nullptr;
}

void put_cast_prefix(a_type* type, an_output_control_block* block) {
    put(block, "(");
    form_type(type, block);
    put(block, ")");
}

// Bits of an integer kind on the target.
int integer_kind_bits(an_integer_kind kind) {
    // A 4-byte kind on a target with 8-bit characters gives 32.
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    return int(size) * targ_char_bit;
}

// Writes a whole literal with its quotes. Compilable output holds every element and is split into
// adjacent literals; other output is cut short when long.
void form_string_constant(a_constant* constant, an_output_control_block* block) {
    a_type* type = constant->type;
    a_boolean wide = type != nullptr && is_array_of_wide_char_type(type);
    size_t element_size = wide ? size_t(targ_sizeof_wchar_t) : 1;
    // Guards the divisions below against a target size of zero.
    if (element_size == 0)
        element_size = 1;
    // The stored length is in bytes and includes the terminator: "abc" has length 4, so 3 elements
    // are shown. An empty length is left at 0, because subtracting 1 would wrap around.
    uint64_t elements = constant->variant.string.length / element_size;
    if (elements > 0)
        elements -= 1; // the terminating zero
    const unsigned char* bytes =
        reinterpret_cast<const unsigned char*>(constant->variant.string.value);
    const char* open = wide ? "L\"" : "\"";
    uint64_t shown = elements;
    a_boolean cut = FALSE;
    // The cut starts above 25 but leaves 21, so the dots always stand for at least five elements:
    // 25 are shown whole, 26 become 21 and "...".
    if (!block->compilable_output && elements > 25) {
        shown = 21;
        cut = TRUE;
    }
    put(block, open);
    int on_line = 0;
    for (uint64_t k = 0; k < shown; ++k) {
        // on_line counts characters written, not elements, since one element can take several. The
        // test runs before an element, so an escape is never split. The compiler joins the
        // adjacent literals again, and each piece repeats the L prefix if the string is wide.
        if (block->compilable_output && on_line > 127) {
            put(block, "\" ");
            put(block, open);
            on_line = 0;
        }
        // A hex escape runs on for as long as hex digits follow. Every wide element is written as
        // an escape, so the backslash of the next one ends it.
        if (wide) {
            uint64_t value = multichar_constant_value(bytes + k * element_size, element_size);
            char text[40];
            std::snprintf(text, sizeof text, "\\x%" PRIx64, value);
            put(block, text);
            on_line += int(std::strlen(text));
        } else {
            on_line += form_char_escape(bytes[k], block);
        }
    }
    if (cut)
        put(block, "...");
    put(block, "\"");
}

// The sub-object of an addressed entity that an offset reaches, as the
// selectors "[index]" and ".field" that lead to it.
struct an_addressed_lvalue {
    a_type* reached; // type of the sub-object reached
    int64_t offset;  // bytes left over
    // The first count entries are in use, outermost selector first. The array bounds the walk: if
    // all 32 are taken, it stops and the rest stays in offset.
    struct a_selector {
        a_field* field; // null: an index
        int64_t index;
    } selectors[32];
    int count;
};

// Looser than type identity: typerefs are skipped along with the qualifiers they hold, and array
// bounds are ignored, so int[3] matches int[5]. A null on either side never matches.
a_boolean types_match_for_address(a_type* a, a_type* b) {
    if (a == nullptr || b == nullptr)
        return FALSE;
    a = f_skip_typerefs(a);
    b = f_skip_typerefs(b);
    if (same_type_entry(a, b))
        return TRUE;
    if (a->kind != b->kind)
        return FALSE;
    switch (a->kind) {
    case tk_pointer:
        return types_match_for_address(a->variant.pointer.type, b->variant.pointer.type);
    case tk_array:
        return types_match_for_address(a->variant.array.element_type,
                                       b->variant.array.element_type);
    case tk_ptr_to_member:
        return types_match_for_address(a->variant.ptr_to_member.type,
                                       b->variant.ptr_to_member.type) &&
               types_match_for_address(a->variant.ptr_to_member.class_type,
                                       b->variant.ptr_to_member.class_type);
    default:
        return identical_types(a, b);
    }
}

// The field of a union whose type matches.
a_field* find_field_with_type(a_type* union_type, a_type* type) {
    // The first matching field in declaration order wins; another field of the same type is never
    // chosen.
    for (a_field* f = union_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        if (types_match_for_address(f->type, type))
            return f;
    }
    return nullptr;
}

// Gives the type from which the offset is resolved. Uuid types, segments and labels have none, so
// their offset stays whole and is printed as an addition. A constant may be addressed only if it
// is a string.
a_type* addressed_entity_type(a_constant* constant) {
    switch (constant->variant.address.kind) {
    case abk_routine:
        return constant->variant.address.routine->type;
    case abk_variable:
        return constant->variant.address.variable->type;
    case abk_constant: {
        a_constant* c = constant->variant.address.constant;
        if (c->kind != ck_string)
            internal_error("form_lvalue_for_addressed_entity: address of nonstring con");
        return c->type;
    }
    case abk_type:
    case abk_segment:
    case abk_label:
        return nullptr;
    default:
        internal_error("form_lvalue_for_addressed_entity: bad addr constant kind");
    }
}

// Works out (without printing) the sub-object the constant's offset reaches.
void form_lvalue_for_addressed_entity(a_constant* constant, a_type* target,
                                      an_addressed_lvalue* lvalue) {
    // Steps inwards until the type matches the pointer's target with no offset left. For int
    // a[2][3], target int and offset 20, the element size 12 gives index 1 and leaves 8, then size
    // 4 gives index 2 and leaves 0: "a[1][2]". Without a type or target there are no selectors and
    // the full offset is left.
    lvalue->count = 0;
    lvalue->offset = constant->variant.address.offset;
    a_type* type = addressed_entity_type(constant);
    lvalue->reached = type;
    if (type == nullptr || target == nullptr)
        return;
    // Both conditions must hold to stop: at offset 0 an int[3] still needs a "[0]" to reach an
    // int, and a matching type with bytes left is not yet the place.
    while (!(types_match_for_address(type, target) && lvalue->offset == 0) &&
           lvalue->count < int(sizeof lvalue->selectors / sizeof lvalue->selectors[0])) {
        a_type* skipped = f_skip_typerefs(type);
        if (skipped->kind == tk_array) {
            a_type* element = skipped->variant.array.element_type;
            uint64_t size = element != nullptr ? f_skip_typerefs(element)->size : 0;
            // An element of unknown or zero size cannot be divided by; the offset stays as it is.
            if (size == 0)
                break;
            // Division rounds towards zero, so a negative remainder needs one index less to round
            // down. Offset -2 with size 4 gives index -1 and leaves 2, which keeps the rest
            // non-negative for the next step.
            int64_t index = lvalue->offset / int64_t(size);
            if (lvalue->offset < 0 && lvalue->offset % int64_t(size) != 0)
                index -= 1;
            lvalue->offset -= index * int64_t(size);
            lvalue->selectors[lvalue->count++] = {nullptr, index};
            // Every union field starts at offset 0, so the type alone picks the field, and only
            // when no bytes are left over.
            type = element;
        } else if (skipped->kind == tk_union && lvalue->offset == 0) {
            a_field* field = find_field_with_type(skipped, target);
            if (field == nullptr)
                break;
            lvalue->selectors[lvalue->count++] = {field, 0};
            type = field->type;
        } else {
            // Fields of structures are found by their offsets, which the
            // class layout records; until then the offset counts as it is.
            break;
        }
        // Updated only after a selector was added, so reached always matches the selectors
        // collected, however the loop ends.
        lvalue->reached = type;
    }
}

// Writes only the entity itself. The address operator, the selectors and the remaining offset are
// added by form_address_constant.
void form_addressed_entity(a_constant* constant, an_output_control_block* block) {
    switch (constant->variant.address.kind) {
    case abk_routine:
        form_name(constant->variant.address.routine, iek_routine, block);
        return;
    case abk_variable:
        form_name(constant->variant.address.variable, iek_variable, block);
        return;
    case abk_constant:
        form_constant(constant->variant.address.constant, FALSE, block);
        return;
    case abk_type:
        form_uuidof(constant->variant.address.type, block);
        return;
    case abk_segment: {
        // The entry's value picks the operator and its text is the operand, so value 0 with text
        // "data" gives __segment_begin("data").
        a_string_list_entry* segment = constant->variant.address.segment;
        put(block, vyr_segment_operator_string(int(segment->value)));
        put(block, "(\"");
        put(block, segment->text != nullptr ? segment->text : "");
        put(block, "\")");
        return;
    }
    case abk_label:
        form_name(constant->variant.address.label, iek_label, block);
        return;
    default:
        internal_error("form_lvalue_for_addressed_entity: bad kind");
    }
}

// Each kind is a different form of a constant that depends on a template parameter, and decides
// which operands are valid. Only the forms starting with "&" add parentheses on need_paren; the
// call-like ones are already enclosed.
void form_template_param_constant(a_constant* constant, a_boolean need_paren,
                                  an_output_control_block* block) {
    auto& tp = constant->variant.template_param;
    auto open = [&](const char* text) {
        if (need_paren)
            put(block, "(");
        put(block, text);
    };
    auto close = [&]() {
        if (need_paren)
            put(block, ")");
    };
    // The operand of sizeof and __ALIGNOF__ is either a type or an expression; a null type means
    // the expression in the second operand.
    auto type_or_expr = [&]() {
        if (tp.operand_1.type != nullptr)
            form_type(tp.operand_1.type, block);
        else
            form_expression(tp.operand_2.expr, block);
    };
    auto member = [&](a_constant* c) {
        // The member a pointer-to-member template constant names.
        a_type* type = c != nullptr ? c->variant.template_param.operand_1.type : nullptr;
        // A conversion function without a symbol has no name to look up, so it is found through
        // the routine type and spelled "operator T". form_conversion_function_name writes no
        // scope, so the class qualifier has to be written first.
        if (c != nullptr && c->source_corresp.symbol == nullptr && type != nullptr &&
            type->kind == tk_routine && type->variant.routine.extra_info != nullptr &&
            type->variant.routine.extra_info->assoc_routine != nullptr &&
            type->variant.routine.extra_info->assoc_routine->special_kind == sfk_conversion) {
            a_routine* routine = type->variant.routine.extra_info->assoc_routine;
            if (routine->source_corresp.flags2 & scf2_class_member)
                form_class_qualifier(routine->source_corresp.parent.class_type, block);
            form_conversion_function_name(routine, block);
        } else if (c != nullptr) {
            form_name(c, iek_constant, block);
        }
    };
    switch (tp.kind) {
    case 0:
        form_name(constant, iek_constant, block);
        return;
    case 1:
        form_expression(tp.operand_1.expr, block);
        return;
    case 2:
        if (tp.byte_1 & tpcf_unqualified)
            form_unqualified_name(constant, iek_constant, block);
        else
            form_name(constant, iek_constant, block);
        return;
    case 3:
        open("&");
        member(constant);
        close();
        return;
    case 4:
        form_constant(tp.operand_1.constant, need_paren, block);
        return;
    case 5:
        open("&");
        // The inner constant is the operand of "&", so it is told to parenthesise itself whatever
        // the caller asked for.
        form_constant(tp.operand_1.constant, TRUE, block);
        close();
        return;
    case 6:
        put(block, "sizeof(");
        type_or_expr();
        put(block, ")");
        return;
    case 7:
        put(block, "__ALIGNOF__(");
        type_or_expr();
        put(block, ")");
        return;
    case 8:
        put(block, "__has_constructor(");
        form_type(tp.operand_1.type, block);
        put(block, ")");
        return;
    case 9:
        put(block, "__has_destructor(");
        form_type(tp.operand_1.type, block);
        put(block, ")");
        return;
    case 10:
        put(block, "__assignment_by_bitwise_copy_allowed(");
        form_type(tp.operand_1.type, block);
        put(block, ")");
        return;
    case 11:
        put(block, "__construction_by_bitwise_copy_allowed(");
        form_type(tp.operand_1.type, block);
        put(block, ")");
        return;
    case 12:
        open("&");
        form_uuidof(tp.operand_1.type, block);
        close();
        return;
    case 13:
        open("&");
        member(tp.operand_1.constant);
        form_template_arg_list(tp.operand_2.template_args, block);
        close();
        return;
    default:
        put(block, "**BAD-TEMPLATE-PARAM-CONSTANT-KIND**");
        return;
    }
}

// The tests run from the most telling spelling to the least: the constant's own name, an
// enumerator, __null, true or false, a character, a wide character and at last a number. Each
// returns at once, so their order decides what is printed.
void form_integer_kind_constant(a_constant* constant, a_boolean need_paren,
                                an_output_control_block* block) {
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    if (constant->source_corresp.name != nullptr) {
        form_name(constant, iek_constant, block);
        return;
    }
    if (type != nullptr && type->kind == tk_integer &&
        (type->variant.integer.int_flags & itf_enum) && is_cplusplus()) {
        // A value that matches no enumerator, such as a combination of flags, is left to the tests
        // below.
        if (a_constant* enumerator = find_enumerator_for_value(type, constant)) {
            form_name(enumerator, iek_constant, block);
            return;
        }
    }
    if (constant->flags2 & cf2_gnu_null) {
        put(block, "__null");
        return;
    }
    if (type != nullptr && type->kind == tk_integer && is_cplusplus() &&
        (type->variant.integer.int_flags & itf_bool)) {
        put(block, constant->variant.integer_value != 0 ? "true" : "false");
        return;
    }
    if (type != nullptr && is_cplusplus() && is_character_type(type)) {
        an_integer_kind kind = type->variant.integer.int_kind;
        // A character literal has type char, so the signed and unsigned kinds need a cast to keep
        // their type, as in (unsigned char)'a'. The cast uses the constant's own type, so a
        // typedef can show.
        a_boolean cast = kind == ik_signed_char || kind == ik_unsigned_char;
        if (cast) {
            if (need_paren)
                put(block, "(");
            put_cast_prefix(constant->type, block);
        }
        put(block, "'");
        form_char_escape(constant->variant.integer_value, block);
        put(block, "'");
        if (cast && need_paren)
            put(block, ")");
        return;
    }
    if (type != nullptr && type->kind == tk_integer &&
        (type->variant.integer.int_flags & itf_wchar)) {
        put(block, "L'");
        form_hex_escape(constant->variant.integer_value, block);
        put(block, "'");
        return;
    }
    form_integer_constant(constant, FALSE, need_paren, block);
}

} // namespace

// Writes one constant, and recursively those inside it. need_paren means the text will be an
// operand, so a form starting with a cast or a sign has to be enclosed.
void form_constant(a_constant* constant, a_boolean need_paren, an_output_control_block* block) {
    // A forwarded constant stands for the last one in its chain; everything below looks at that
    // one.
    while (constant->forward_link != nullptr)
        constant = constant->forward_link;
    // Repeats and designators are parts of an initializer without a type of their own. Other kinds
    // must have one, and the float cases below read it without a test.
    if (constant->type == nullptr && constant->kind != ck_init_repeat &&
        constant->kind != ck_designator)
        internal_error("form_constant: constant with null type");
    if (constant->kind > ck_designator)
        internal_error("form_constant: bad constant kind");

    // Counts the parentheses opened before the value, all closed at the end, so each case only has
    // to write the value. The cases must therefore leave through break and not return.
    int close_parens = 0;
    // Addresses and pointers to members are left out because their routines write the casts
    // themselves; doing it here too would print them twice.
    if (constant->type != nullptr && constant->kind != ck_address &&
        constant->kind != ck_ptr_to_member) {
        if (constant->flags & cf_reinterpret_cast) {
            if (need_paren) {
                put(block, "(");
                ++close_parens;
            }
            put(block, "reinterpret_cast<");
            form_type(constant->type, block);
            put(block, ">(");
            ++close_parens;
            // The parentheses of reinterpret_cast already enclose the value, so it needs none of
            // its own.
            need_paren = FALSE;
        } else if ((constant->flags & cf_explicit_cast) && is_pointer_type(constant->type) &&
                   constant->kind == ck_integer && constant->variant.integer_value == 0) {
            if (need_paren) {
                put(block, "(");
                ++close_parens;
            }
            // A null pointer written with a cast keeps it, as in "(int *)0". Other explicitly cast
            // integers do not get theirs here.
            put_cast_prefix(constant->type, block);
            need_paren = TRUE;
        }
    }

    switch (constant->kind) {
    case ck_error:
        put_placeholder(block, "<error-constant>", "form_constant");
        break;
    case ck_integer:
        form_integer_kind_constant(constant, need_paren, block);
        break;
    case ck_string:
        form_string_constant(constant, block);
        break;
    case ck_float:
        // Floating values are always enclosed, whatever need_paren says, so a leading minus or the
        // "*" and "+" of the forms below cannot bind to surrounding text.
        put(block, "(");
        form_float_constant(f_skip_typerefs(constant->type)->variant.floating.float_kind, block,
                            &constant->variant.float_value);
        put(block, ")");
        break;
    case ck_imaginary:
        put(block, "(");
        form_float_constant(f_skip_typerefs(constant->type)->variant.floating.float_kind, block,
                            &constant->variant.float_value);
        put(block, "*__I__)");
        break;
    case ck_complex: {
        a_float_kind kind = f_skip_typerefs(constant->type)->variant.floating.float_kind;
        put(block, "(");
        form_float_constant(kind, block, &constant->variant.complex_value->real);
        put(block, " + ");
        form_float_constant(kind, block, &constant->variant.complex_value->imaginary);
        put(block, "*__I__)");
        break;
    }
    case ck_address:
        form_address_constant(constant, FALSE, need_paren, block);
        break;
    case ck_ptr_to_member:
        form_ptr_to_member_constant(constant, FALSE, need_paren, block);
        break;
    case ck_dynamic_init:
        form_dynamic_init_constant(block, constant);
        break;
    case ck_aggregate: {
        put(block, "{");
        a_boolean separator = FALSE;
        // The list is followed through e itself, while form_constant may print the constant that e
        // forwards to.
        for (a_constant* e = constant->variant.aggregate.first; e != nullptr; e = e->next) {
            if (separator)
                put(block, ", ");
            form_constant(e, FALSE, block);
            // A designator ends in " = " and belongs to the next element, so no comma follows it:
            // a designator for index 2, then 5 and 6, give "{[2] = 5, 6}".
            separator = e->kind != ck_designator;
        }
        put(block, "}");
        break;
    }
    case ck_init_repeat:
        // A repeat is shorthand such as "<3 repetitions of 0>" and not an initializer, so
        // compilable output stops here.
        put_placeholder(block, "<", "form_constant");
        put_u64(block, constant->variant.init_repeat.count);
        put(block, " repetitions of ");
        form_constant(constant->variant.init_repeat.constant, FALSE, block);
        put(block, ">");
        break;
    case ck_template_param:
        form_template_param_constant(constant, need_paren, block);
        break;
    case ck_designator:
        // A null field means the designator selects an array element by index.
        if (constant->variant.designator.field != nullptr) {
            put(block, ".");
            form_unqualified_name(constant->variant.designator.field, iek_field, block);
        } else {
            put(block, "[");
            put_u64(block, constant->variant.designator.index);
            put(block, "]");
        }
        put(block, " = ");
        break;
    }
    while (close_parens-- > 0)
        put(block, ")");
}

// Writes the number with the suffix of its type. Types that no suffix can express get a cast,
// unless no_cast is set.
void form_integer_constant(a_constant* constant, a_boolean no_cast, a_boolean need_paren,
                           an_output_control_block* block) {
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    a_boolean is_signed = constant_type_is_signed(constant);
    a_boolean is_integer = type != nullptr && type->kind == tk_integer;
    an_integer_kind kind = is_integer ? type->variant.integer.int_kind : ik_int;
    int close_parens = 0;
    // Kinds ordered before ik_int, the character and short kinds, have no literals of their own,
    // nor have enumerations, so the type is shown as in "(short)5". The test depends on the order
    // of the integer kinds.
    if (!no_cast && is_integer && ((type->variant.integer.int_flags & itf_enum) || kind < ik_int)) {
        if (need_paren) {
            put(block, "(");
            ++close_parens;
        }
        put_cast_prefix(constant->type, block);
        // After a cast a minus sign must be enclosed, so -5 as a short is "(short)(-5)".
        need_paren = TRUE;
    }
    int64_t value = int64_t(constant->variant.integer_value);
    a_boolean negative = is_signed && value < 0;
    if (negative && need_paren) {
        put(block, "(");
        ++close_parens;
    }
    a_boolean most_negative = FALSE;
    if (negative && block->compilable_output) {
        // The most negative value cannot be written directly: "-2147483648" is a minus applied to
        // 2147483648, which does not fit in int. It is written as "-2147483647-1" instead.
        int bits = is_integer ? integer_kind_bits(kind) : 64;
        // For 32 bits the limit is -(1 << 31). At 64 bits the value is compared with INT64_MIN,
        // since negating the shifted value would overflow.
        most_negative =
            bits >= 64 ? value == INT64_MIN : value == -(int64_t(1) << (bits > 0 ? bits - 1 : 0));
    }
    if (most_negative)
        put_i64(block, value + 1);
    else if (is_signed)
        put_i64(block, value);
    else
        put_u64(block, constant->variant.integer_value);
    // The suffix belongs to the number, so it is written before the "-1" of the split form: a
    // 64-bit long gives "-9223372036854775807L-1".
    if (!is_signed)
        put(block, "U");
    if (is_integer && (kind == ik_long || kind == ik_unsigned_long))
        put(block, "L");
    else if (is_integer && (kind == ik_long_long || kind == ik_unsigned_long_long))
        put(block, "LL");
    if (most_negative)
        put(block, "-1");
    while (close_parens-- > 0)
        put(block, ")");
}

// The suffix gives the literal its type; double has none.
void form_float_constant(a_float_kind kind, an_output_control_block* block,
                         const an_internal_float_value* value) {
    const char* suffix = kind == fk_float ? "F" : kind == fk_long_double ? "L" : "";
    a_boolean is_infinity = FALSE;
    a_boolean is_minus_infinity = FALSE;
    a_boolean is_nan = FALSE;
    const char* text = vyr_fp_to_text(value, &is_infinity, &is_minus_infinity, &is_nan);
    // Infinities and NaN have no literal, so compilable output uses a division that yields them:
    // "(1.0F/0.0F)" for a float infinity, "(0.0/0.0)" for a double NaN. Other output keeps the
    // text from vyr_fp_to_text.
    if (block->compilable_output && (is_infinity || is_minus_infinity || is_nan)) {
        const char* numerator = is_nan ? "0.0" : is_minus_infinity ? "-1.0" : "1.0";
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "(%s%s/0.0%s)", numerator, suffix, suffix);
        put(block, buffer);
        return;
    }
    put(block, text);
    put(block, suffix);
}

// Writes one character so that it can stand inside either kind of quotes, and returns the number
// of characters written, which form_string_constant needs to split long lines.
int form_char_escape(uint64_t character, an_output_control_block* block) {
    char text[24];
    unsigned char c = static_cast<unsigned char>(character);
    // The full value is tested as well as the truncated one: 0x141 cut to 8 bits would look like
    // 'A'.
    if (character < 0x80 && c >= 0x20 && c < 0x7F) {
        // Both quotes are escaped, since the routine does not know whether it writes a character
        // or a string.
        if (c == '"' || c == '\'' || c == '\\') {
            text[0] = '\\';
            text[1] = char(c);
            // In compilable output a question mark is escaped so that two in a row cannot start a
            // trigraph.
            text[2] = '\0';
        } else if (c == '?' && block->compilable_output) {
            std::strcpy(text, "\\?");
        } else {
            text[0] = char(c);
            text[1] = '\0';
        }
    } else {
        switch (character) {
        case 7:
            std::strcpy(text, "\\a");
            break;
        case 8:
            std::strcpy(text, "\\b");
            break;
        case 9:
            std::strcpy(text, "\\t");
            break;
        case 10:
            std::strcpy(text, "\\n");
            break;
        case 11:
            std::strcpy(text, "\\v");
            break;
        case 12:
            std::strcpy(text, "\\f");
            break;
        case 13:
            std::strcpy(text, "\\r");
            break;
        default: {
            // The mask removes the high bits of a sign-extended character, so -1 with 8-bit
            // characters becomes \377. The special case avoids a shift by 64, which is undefined.
            // At least three digits are written, and as an octal escape ends after three, a digit
            // that follows is not drawn into it.
            uint64_t mask = targ_char_bit >= 64 ? ~uint64_t(0) : (uint64_t(1) << targ_char_bit) - 1;
            std::snprintf(text, sizeof text, "\\%03" PRIo64, character & mask);
            break;
        }
        }
    }
    put(block, text);
    return int(std::strlen(text));
}

void form_hex_escape(uint64_t value, an_output_control_block* block) {
    char text[24];
    std::snprintf(text, sizeof text, "\\x%" PRIx64, value);
    put(block, text);
}

// Makes the file-local form_string_constant available to other files.
void form_string_literal_text(a_constant* constant, an_output_control_block* block) {
    form_string_constant(constant, block);
}

// Writes the address of an entity plus an offset, using selectors as far as the offset can be
// resolved. With is_deref the "&" is left out, so the text names the object itself.
void form_address_constant(a_constant* constant, a_boolean is_deref, a_boolean need_paren,
                           an_output_control_block* block) {
    a_type* constant_type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    a_boolean pointer_typed = constant_type != nullptr && constant_type->kind == tk_pointer;
    // Without a pointer type there is no target, so no selectors are found and the whole offset is
    // added at the end.
    a_type* target = pointer_typed ? constant_type->variant.pointer.type : nullptr;
    an_addressed_lvalue lvalue;
    form_lvalue_for_addressed_entity(constant, target, &lvalue);

    int close_parens = 0;
    auto open = [&]() {
        put(block, "(");
        ++close_parens;
    };
    // Only a cast or an addition needs the outer parentheses; "&x" alone does not.
    if (need_paren &&
        (constant->flags & (cf_explicit_cast | cf_reinterpret_cast) || lvalue.offset != 0))
        open();
    if (constant->flags & cf_reinterpret_cast) {
        put(block, "reinterpret_cast<");
        form_type(constant->type, block);
        put(block, ">");
        // This parenthesis is part of the reinterpret_cast syntax and is opened even when
        // need_paren is FALSE.
        open();
    } else if ((constant->flags & cf_explicit_cast) &&
               (!pointer_typed || !types_match_for_address(target, lvalue.reached))) {
        put_cast_prefix(constant->type, block);
        if (!pointer_typed) {
            // An integer narrower than a pointer, or a type that is not an integer, is reached by
            // way of unsigned long, as in "(int)(unsigned long)&x".
            uint64_t size = constant_type != nullptr ? constant_type->size : 0;
            if (constant_type == nullptr || constant_type->kind != tk_integer ||
                size < targ_sizeof_pointer)
                put(block, "(unsigned long)");
        }
    }
    // Pointer arithmetic counts in elements of the reached type, while the offset is in bytes. On
    // a 4-byte int, offset 8 becomes "&x + 2"; offset 6 is no multiple, so it is written as "(char
    // *)&x + 6". An unknown size is also counted in bytes, which avoids dividing by zero.
    uint64_t element_size = lvalue.reached != nullptr ? f_skip_typerefs(lvalue.reached)->size : 0;
    a_boolean bytewise =
        lvalue.offset != 0 && (element_size == 0 || lvalue.offset % int64_t(element_size) != 0);
    int64_t offset = lvalue.offset;
    if (!bytewise && offset != 0)
        offset /= int64_t(element_size);
    if (bytewise)
        put(block, "(char *)");
    // The address of a label is taken with "&&", the GNU extension.
    if (!is_deref)
        put(block, constant->variant.address.kind == abk_label ? "&&" : "&");
    form_addressed_entity(constant, block);
    for (int k = 0; k < lvalue.count; ++k) {
        if (lvalue.selectors[k].field != nullptr) {
            put(block, ".");
            form_unqualified_name(lvalue.selectors[k].field, iek_field, block);
        } else {
            put(block, "[");
            put_i64(block, lvalue.selectors[k].index);
            put(block, "]");
        }
    }
    // A negative number brings its own minus sign, so only a space is written before it, as in "&x
    // -2".
    if (offset > 0) {
        put(block, " + ");
        put_i64(block, offset);
    } else if (offset < 0) {
        put(block, " ");
        put_i64(block, offset);
    }
    while (close_parens-- > 0)
        put(block, ")");
}

void form_ptr_to_member_constant(a_constant* constant, a_boolean not_compilable,
                                 a_boolean need_paren, an_output_control_block* block) {
    auto& pm = constant->variant.ptr_to_member;
    a_boolean has_member = pm.routine != nullptr;
    a_boolean reverse = (pm.member_flags & pmf_reverse_path) != 0;
    // The cast to the final type is written for a null constant, in compilable output, or when the
    // path runs in reverse.
    if ((constant->flags & cf_explicit_cast) &&
        (!has_member || block->compilable_output || reverse))
        put_cast_prefix(constant->type, block);
    if (!has_member) {
        // A null pointer to member is written as "0", after its cast if there is one, and without
        // regard to need_paren.
        put(block, "0");
        return;
    }
    if (need_paren)
        put(block, "(");
    put(block, "&");
    if (!block->compilable_output && !not_compilable) {
        // The classes of the conversion's base-class path.
        a_base_class* path[64];
        // The path is a singly linked list that may have to be written backwards, so it is copied
        // to an array first. Classes beyond the 64th are left out.
        int n = 0;
        for (a_base_class* b = pm.base_class_path; b != nullptr && n < 64; b = b->next)
            path[n++] = b;
        for (int k = 0; k < n; ++k) {
            a_base_class* b = path[reverse ? n - 1 - k : k];
            put_cast_prefix(b->type, block);
        }
    }
    // The flag bit tells whether the member is a routine or a field, and so which pointer to read.
    if (pm.member_flags & 0x02)
        form_name(pm.routine, iek_routine, block);
    else
        form_name(pm.field, iek_field, block);
    if (need_paren)
        put(block, ")");
}

void form_uuidof(a_type* type, an_output_control_block* block) {
    put(block, "__uuidof(");
    form_type(type, block);
    put(block, ")");
}

// Writes the object a pointer constant points to. For an address, form_address_constant leaves out
// the "&", so the result is "x" and not "(*&x)".
void form_dereferenced_constant(a_constant* constant, a_boolean need_paren,
                                an_output_control_block* block) {
    if (constant->kind == ck_address) {
        a_boolean plain_literal = FALSE;
        if (constant->variant.address.kind == abk_constant &&
            (constant->flags & cf_explicit_cast) && constant->variant.address.offset == 0 &&
            constant->type != nullptr && is_pointer_type(constant->type)) {
            a_constant* literal = constant->variant.address.constant;
            a_type* literal_type =
                literal->type != nullptr ? f_skip_typerefs(literal->type) : nullptr;
            // A string literal cast to a pointer to its own element type keeps the explicit star:
            // for "abc" the result is (*(&"abc"[0])).
            plain_literal = literal_type != nullptr && literal_type->kind == tk_array &&
                            identical_types(type_pointed_to(constant->type),
                                            literal_type->variant.array.element_type);
        }
        if (!plain_literal) {
            form_address_constant(constant, TRUE, need_paren, block);
            return;
        }
    } else if (constant->kind == ck_template_param && constant->variant.template_param.kind == 0) {
        form_name(constant, iek_constant, block);
        return;
    }
    put(block, "(*");
    form_constant(constant, TRUE, block);
    put(block, ")");
}

// Describes an initialization mostly by markers in angle brackets. Only expressions and constants
// are written out, constants with need_paren set.
void form_dynamic_init(an_output_control_block* block, a_dynamic_init* init) {
    switch (init->kind) {
    case dik_none:
        put(block, "<no-init>");
        return;
    case dik_zero:
        put(block, "<zero-init>");
        return;
    case dik_expression:
        form_expression(init->operand.expr, block);
        return;
    case dik_call_returning_class:
        put(block, "call returning class: ");
        form_expression(init->operand.expr, block);
        return;
    case dik_constructor:
        put(block, "<constructor-call>");
        return;
    case dik_bitwise_copy:
        put(block, "<bitwise-copy>");
        return;
    case dik_constant:
    case dik_nonconstant_constant:
        form_constant(init->operand.constant, TRUE, block);
        return;
    default:
        internal_error("form_dynamic_init: bad kind");
    }
}

void form_dynamic_init_constant(an_output_control_block* block, a_constant* constant) {
    // Goes through put_placeholder so that compilable output stops before the description starts.
    put_placeholder(block, "dynamic-init: ", "form_dynamic_init_constant");
    form_dynamic_init(block, constant->variant.dynamic_init);
}

// ===========================================================================
// Expressions

void form_expression(an_expr_node* expr, an_output_control_block* block) {
    // Expressions are written for reading only. Simple operands are spelled out, and other kinds,
    // like a null expression, become "<expression>".
    if (block->compilable_output)
        internal_error("form_expression: doesn't handle compilable output");
    if (expr == nullptr) {
        put(block, "<expression>");
        return;
    }
    switch (expr->kind) {
    case enk_error:
        put(block, "<error>");
        return;
    case enk_constant:
        // The constant may be an operand, so need_paren is TRUE and -5 comes out as "(-5)".
        form_constant(expr->variant.constant, TRUE, block);
        return;
    case enk_variable:
        form_name(expr->variant.variable, iek_variable, block);
        return;
    case enk_variable_address:
        put(block, "(&");
        form_name(expr->variant.variable, iek_variable, block);
        put(block, ")");
        return;
    case enk_field:
        form_name(expr->variant.field, iek_field, block);
        return;
    case enk_routine_address:
        put(block, "(&");
        form_name(expr->variant.routine, iek_routine, block);
        put(block, ")");
        return;
    default:
        put(block, "<expression>");
        return;
    }
}

// ===========================================================================
// Names

void form_name(void* entity, int name_kind, an_output_control_block* block) {
    // Qualified names are refused in compilable output. form_unqualified_name has no such check
    // and can be used there for an entity that has a name.
    if (block->compilable_output)
        internal_error("form_name: doesn't handle compilable output");
    if (is_cplusplus()) {
        a_source_corresp* corresp = corresp_of(entity);
        // The flag decides whether parent holds a class or a namespace. In C no scope is written
        // at all.
        if (corresp->flags2 & scf2_class_member)
            form_class_qualifier(corresp->parent.class_type, block);
        else
            form_scope_qualifier(entity, block);
    }
    form_unqualified_name(entity, name_kind, block);
}

// Writes the name without its scope, followed in C++ by the template arguments of a class or
// routine. name_kind must match the entity's real type, because it decides which structure the
// pointer is cast to.
void form_unqualified_name(void* entity, int name_kind, an_output_control_block* block) {
    a_source_corresp* corresp = corresp_of(entity);
    a_routine* routine = name_kind == iek_routine ? static_cast<a_routine*>(entity) : nullptr;
    const char* name = (corresp->flags2 & scf2_use_alternate_name) && corresp->alternate_name
                           ? corresp->alternate_name
                           : corresp->name;
    // Tested before the name, so a conversion function is spelled by its result type even if it
    // has one. Without a type it falls back to its name or to "<conversion>".
    if (routine != nullptr && routine->special_kind == sfk_conversion && routine->type != nullptr) {
        form_conversion_function_name(routine, block);
    } else if (name != nullptr) {
        put(block, name);
    } else {
        const char* text = "<unnamed";
        if (routine != nullptr) {
            if (routine->special_kind == sfk_constructor)
                text = "<constructor";
            else if (routine->special_kind == sfk_destructor)
                text = "<destructor";
            else if (routine->special_kind == sfk_conversion)
                text = "<conversion";
        }
        put_placeholder(block, text, "form_unqualified_name");
        put(block, ">");
    }
    if (!is_cplusplus())
        return;
    if (name_kind == iek_type) {
        a_type* type = static_cast<a_type*>(entity);
        if (is_class_kind_type(type) && type->variant.class_struct_union.extra_info != nullptr)
            form_template_arg_list(type->variant.class_struct_union.extra_info->template_args_1,
                                   block);
    } else if (routine != nullptr && routine->template_args != nullptr) {
        a_template_arg* args = routine->template_args;
        // Repeats the test in form_template_arg_list, so that the space below is not written when
        // no list follows.
        if (!(args->flags & taf_not_explicit) || block->show_all_template_args) {
            // The space separates an operator's symbol from the list: "operator< <int>" would
            // otherwise read "operator<<int>".
            if (routine->special_kind == sfk_operator)
                put(block, " ");
            form_template_arg_list(args, block);
        }
    }
}

// Writes the enclosing scopes first, so class B inside A in namespace n gives "n::A::B::".
void form_class_qualifier(a_type* class_type, an_output_control_block* block) {
    a_source_corresp& corresp = class_type->source_corresp;
    if (corresp.flags2 & scf2_class_member)
        form_class_qualifier(corresp.parent.class_type, block);
    else
        form_scope_qualifier(class_type, block);
    if (is_class_kind_type(class_type) &&
        class_type->variant.class_struct_union.extra_info == nullptr)
        internal_error("form_class_qualifier: parent has no body");
    // Tested after the outer scopes were written, so members of an anonymous class still get the
    // qualifier of the class or namespace around it.
    if (corresp.name == nullptr)
        return; // an anonymous class: its members are reached directly
    form_unqualified_name(class_type, iek_type, block);
    put(block, "::");
}

void form_scope_qualifier(void* entity, an_output_control_block* block) {
    a_source_corresp* corresp = corresp_of(entity);
    // The parent of a class member is a class, so reading it as a namespace would be wrong. Such
    // entities take form_class_qualifier instead.
    if (corresp->flags2 & scf2_class_member)
        return;
    put_namespace_chain(corresp->parent.namespace_entry, block);
}

// is_class tells how to cast the untyped parent. A null parent writes nothing.
void form_parent_qualifier(a_boolean is_class, void* parent, an_output_control_block* block) {
    if (parent == nullptr)
        return;
    if (is_class)
        form_class_qualifier(static_cast<a_type*>(parent), block);
    else
        put_namespace_chain(static_cast<a_namespace*>(parent), block);
}

void form_conversion_function_name(a_routine* routine, an_output_control_block* block) {
    put(block, "operator ");
    a_type* type = routine->type != nullptr ? f_skip_typerefs(routine->type) : nullptr;
    // A missing routine type reaches form_type as null and gives "operator <null-type>".
    form_type(type != nullptr ? type->variant.routine.return_type : nullptr, block);
}

// ===========================================================================
// Template arguments

void form_template_arg_list(a_template_arg* args, an_output_control_block* block) {
    // Writes nothing, not even the brackets, when there are no arguments or the first was not
    // given explicitly, unless the block asks for all of them.
    if (args == nullptr)
        return;
    a_boolean all = block->show_all_template_args;
    if ((args->flags & taf_not_explicit) && !all)
        return;
    // The spaces in compilable output keep two closing brackets of nested lists apart, since older
    // C++ dialects read ">>" as a shift.
    put(block, block->compilable_output ? "< " : "<");
    a_boolean first = TRUE;
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next) {
        // Stops at the first argument that was not explicit, and any after it are left out as
        // well.
        if ((arg->flags & taf_not_explicit) && !all)
            break;
        if (!first)
            put(block, ", ");
        form_template_arg(arg, block);
        first = FALSE;
    }
    put(block, block->compilable_output ? "> " : ">");
}

void form_template_arg(a_template_arg* arg, an_output_control_block* block) {
    switch (arg->kind) {
    case tak_type:
        form_type(arg->variant.type, block);
        return;
    case tak_nontype: {
        // An argument for an array bound holds its number directly in the argument entry, so no
        // constant is looked at.
        if (arg->flags & taf_array_bound) {
            put(block, "array-bound=");
            put_u64(block, uint64_t(arg->word_1));
            return;
        }
        a_constant* value = arg->variant.constant;
        if (value == nullptr) {
            put(block, "<expression>");
            return;
        }
        // The argument for a reference parameter is held as an address but names an object, so it
        // is written as "x" and not as "&x".
        if (value->type != nullptr && is_reference_type(value->type))
            form_dereferenced_constant(value, FALSE, block);
        else
            form_constant(value, FALSE, block);
        return;
    }
    case tak_template:
        form_template_param_constant_name(arg->variant.templ, block);
        return;
    default:
        internal_error("form_template_arg: bad template argument kind");
    }
}

void form_template_param_constant_name(void* entity, an_output_control_block* block) {
    form_name(entity, nk_template_param, block);
}

// Returns fixed strings that the caller must not free. The kind is the value stored with the
// segment name, and one outside 0 to 2 is an internal error.
const char* vyr_segment_operator_string(int kind) {
    switch (kind) {
    case 0:
        return "__segment_begin";
    case 1:
        return "__segment_end";
    case 2:
        return "__segment_size";
    default:
        internal_error("vyr_segment_operator_string: bad kind");
    }
}
