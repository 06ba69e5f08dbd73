// The translation unit as a sequence of declarations, and one declaration:
// the constructs that are not ordinary declarations, the specifiers, each
// declarator with its checks, and the routing to the typedef, variable and
// routine handling, the initializer or the function definition.
#include "parser/qor/decls.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls_labels.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/func_def.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean in_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

// The declaration scope is a namespace (or the file) scope.
a_boolean at_namespace_scope() {
    // Equal depths mean that no class, block or function scope has been opened inside the
    // innermost namespace, so the test also fails within a function body.
    return decl_scope_depth == namespace_scope_depth;
}

// The value -1 stands for no function on the scope stack; depth 0 would still count as being
// inside one.
a_boolean inside_function() {
    return function_scope_depth != -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The translation unit

namespace {

// The current token comes from a preinclude file.
a_boolean in_preinclude_file() {
    a_source_file_stack_entry* entry = curr_source_file_entry();
    return entry != nullptr && (entry->flags & sfs_preinclude_file) != 0;
}

} // namespace

// The caller must have the first token in curr_token already, as a get_token here would lose it.
// The unit is judged empty only after the first loop, so a primary source with nothing in it is
// noticed even when preinclude files declared something.
void translation_unit() {
    // The first token was fetched when the primary source was opened. The
    // declarations of the preinclude files come first; whether the unit is
    // empty is the primary source's matter.
    while (curr_token != tok_end_of_source && in_preinclude_file())
        scan_declaration(TRUE, FALSE, TRUE, FALSE, nullptr, nullptr);
    if (curr_token == tok_end_of_source) {
        if (!is_cplusplus() && strict_mode)
            warning_at(96, &curr_token_pos);
    } else {
        while (curr_token != tok_end_of_source) {
            scan_declaration(TRUE, FALSE, TRUE, FALSE, nullptr, nullptr);
            // The entry is looked up again after each declaration, because reading the
            // declaration's last token may have moved the scanner to another source file. A null
            // entry is passed over.
            if (a_source_file_stack_entry* entry = curr_source_file_entry())
                entry->flags |= sfs_declarations_seen;
        }
    }
    process_curr_token_pragmas();
}

// Unlike translation_unit, this fetches the first token itself. It also passes FALSE for
// end_at_top_level, so declare_one gives its rule 68 message for function declarations met here
// when that rule is enabled.
void scan_declarations_to_end_of_source() {
    get_token();
    while (curr_token != tok_end_of_source)
        scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
}

void scan_block_declaration(a_boolean after_extension) {
    scan_declaration(FALSE, FALSE, FALSE, after_extension, nullptr, nullptr);
}

// The kind is tested on the symbol as given, without fundamental_symbol, and it selects which
// member of the variant may be read. Callers must expect null, which is the answer for a null
// symbol, for a kind not listed, and for a variable or routine symbol with no entity attached.
a_type* type_named_by_symbol(a_symbol* symbol) {
    if (symbol == nullptr)
        return nullptr;
    const auto& v = symbol->variant;
    switch (symbol->kind) {
    case sk_type:
        return v.type.ptr;
    case sk_class_or_struct:
    case sk_union:
        return v.class_struct_union.type;
    case sk_enum:
        return v.enumeration.type;
    case sk_variable:
        return v.variable.ptr != nullptr ? v.variable.ptr->type : nullptr;
    case sk_static_data_member:
        return v.static_data_member.ptr != nullptr ? v.static_data_member.ptr->type : nullptr;
    case sk_routine:
    case sk_member_function:
        return v.routine.ptr != nullptr ? v.routine.ptr->type : nullptr;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Positions

void init_decl_position(decl_position_block* block) {
    // scan_declaration resets the block once, before the specifiers; decl_specifiers and then
    // every declarator of the declaration write into the same block.
    block->declaration_position = null_source_position;
    block->storage_class_position = null_source_position;
    block->range_1 = null_source_range;
    block->range_2 = null_source_range;
    block->range_3 = null_source_range;
    block->range_4 = null_source_range;
    block->type_specifier_position = null_source_position;
}

// The block is only scratch space for the parse, so the ranges that must outlive it are copied
// into an allocated record; range_4 and the three single positions are not carried over. The
// parameter hides the file_scope_region that scan_location_operand passes to copy_il_string. A
// null block gives a null record.
a_decl_position_info* make_decl_position_info(a_boolean file_scope_region,
                                              decl_position_block* block) {
    if (block == nullptr)
        return nullptr;
    a_decl_position_info* info = alloc_decl_position_info(file_scope_region);
    info->identifier_range = block->range_1;
    info->specifiers_range = block->range_2;
    info->declarator_range = block->range_3;
    return info;
}

// ---------------------------------------------------------------------------
// Declaration starts

a_symbol* lookup_type_name(a_boolean type_name_required, a_boolean template_lookahead) {
    (void)type_name_required;
    // In C++ a type name may begin with "::" or a qualifier, so figis has to accept the token
    // sequence first, and the token must then be an identifier. In C only a plain identifier can
    // get past this point, so "::" gives null there.
    if (is_cplusplus()) {
        if (!figis(template_lookahead ? 0x8000 : 0, nullptr))
            return nullptr;
    } else if (curr_token != tok_identifier) {
        return nullptr;
    }
    if (curr_token != tok_identifier)
        return nullptr;
    identifier_locator* locator = &curr_identifier_locator;
    if (locator->name_flags & (ilnf_operator_function | ilnf_conversion_function))
        return nullptr;
    a_boolean error = FALSE;
    a_symbol* symbol = coalesce_and_lookup_generalized_identifier(0, 0, &error);
    if (symbol != nullptr) {
        // The kind is tested on the fundamental symbol, but the symbol that lookup found is what
        // gets returned. In C only sk_type counts, since a struct tag "S" without the keyword
        // names no type; in C++ a class, union or enum name is a type by itself.
        a_symbol* f = fundamental_symbol(symbol);
        if (f->kind == sk_type || (is_cplusplus() && (f->kind == sk_class_or_struct ||
                                                      f->kind == sk_union || f->kind == sk_enum)))
            return symbol;
    }
    // The two tests together mean that neither flag is set: the name was found or is simply not a
    // type. The locator's symbol is then cleared, and token_starts_declaration reads that null
    // right after this call. An undefined or erroneous name keeps its locator state.
    if (!(locator->state_flags & ilsf_undefined_or_instance) ||
        (locator->state_flags & ilsf_erroneous)) {
        if (!(locator->state_flags & ilsf_erroneous)) {
            locator->symbol = nullptr;
            locator->name_flags &= uint8_t(~0x40);
        }
    }
    return nullptr;
}

// Qualifiers and the function specifiers count as type specifiers here; storage classes are left
// to token_starts_declaration. Only the identifier and "::" cases do a lookup, and that lookup may
// change curr_identifier_locator, so this is not a pure test.
a_boolean token_starts_type_specifier(a_boolean template_lookahead_allowed) {
    switch (curr_token) {
    case tok_void:
    case tok_char:
    case tok_short:
    case tok_int:
    case tok_long:
    case tok_float:
    case tok_double:
    case tok_signed:
    case tok_unsigned:
    case tok_wchar_t:
    case tok_bool:
    case tok_bool_c:
    case tok_complex:
    case tok_imaginary:
    case tok_struct:
    case tok_union:
    case tok_class:
    case tok_enum:
    case tok_typename:
    case tok_typeof:
    case tok_const:
    case tok_volatile:
    case tok_restrict:
    case tok_vyr_type_qualifier:
    case tok_vyr_memory_attribute:
    case tok_inline:
    case tok_virtual:
    case tok_explicit:
    case tok_friend:
        return TRUE;
    case tok_identifier:
    case tok_colon_colon:
        return lookup_type_name(FALSE, template_lookahead_allowed) != nullptr;
    default:
        return FALSE;
    }
}

a_boolean token_starts_declaration(a_boolean type_name_lookahead_only, a_boolean check_identifier) {
    // These tokens settle the question by themselves, so they are tried before anything that needs
    // a lookup.
    switch (curr_token) {
    case tok_auto:
    case tok_extern:
    case tok_register:
    case tok_static:
    case tok_typedef:
    case tok_vyr_object_attribute:
    case tok_template:
    case tok_export:
    case tok_mutable:
    case tok_attribute:
        return TRUE;
    default:
        break;
    }
    if (token_starts_type_specifier(type_name_lookahead_only))
        return TRUE;
    // A name that is no type can still be meant as one: in "foo x;" with foo undeclared, two
    // identifiers in a row make sense only as a declaration. Answering TRUE lets the specifier
    // parser deal with the bad type name, where the caller would otherwise give a general syntax
    // error.
    if (check_identifier && curr_token == tok_identifier &&
        !(curr_identifier_locator.state_flags & ilsf_erroneous) &&
        curr_identifier_locator.symbol == nullptr) {
        // The depth test guards the index, as there may be no scope on the stack at all.
        if (type_name_lookahead_only && curr_scope_depth >= 0 &&
            scope_stack[curr_scope_depth].kind == ssk_class)
            return FALSE;
        a_token_kind next = peek_next_token();
        if (next == tok_identifier || next == tok_operator)
            return TRUE;
        // "foo * x" may also be a multiplication, so it is taken as a declaration only for callers
        // that did not ask for the restricted lookahead. scan_declaration passes FALSE and so
        // accepts "foo *p;".
        if (!type_name_lookahead_only && (next == tok_star || next == tok_and))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Declarations without a declarator

namespace {

// The first field that is not an anonymous member settles the answer by having a name or not.
// Anonymous members before it are searched recursively: for a struct that holds only an unnamed
// struct with "int a;" the inner call finds a, and the result is TRUE.
a_boolean has_named_member(a_type* class_type) {
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        if (!(f->flags & ff_anonymous_member))
            return f->source_corresp.name != nullptr;
        a_type* inner = skip_typerefs(f->type);
        if (is_class_kind_type(inner) && has_named_member(inner))
            return TRUE;
    }
    return FALSE;
}

// An unnamed union (or, with the extensions, an unnamed struct or union
// with a named member) declared without a declarator is an object whose
// members belong to the enclosing scope.
a_boolean is_anonymous_union_object_type(a_type* type) {
    a_type* t = skip_typerefs(type);
    // The symbol is tested for null before its name is asked for. A tagged union such as "union U
    // { int a; };" fails here and so declares only its tag, not an object.
    if (!is_class_kind_type(t) || t->source_corresp.symbol == nullptr ||
        !symbol_has_no_name(t->source_corresp.symbol))
        return FALSE;
    if (is_cplusplus() && t->kind == tk_union)
        return TRUE;
    return language_extensions && anonymous_members_enabled && has_named_member(t);
}

void declare_anonymous_union_object(a_type* type, a_storage_class* storage_class,
                                    a_source_position* start) {
    // The storage class is settled before the variable is made, and the caller sees the result
    // through the pointer. At namespace scope the outcome is sc_static whatever was written:
    // "union { int a; };" there becomes static, with error 365 unless the extensions are on. In a
    // block an absent or extern class becomes sc_auto, while an explicit static stays.
    if (at_namespace_scope()) {
        if (*storage_class == sc_unspecified || *storage_class == sc_extern) {
            if (!language_extensions)
                error_at(365, start);
            *storage_class = sc_static;
        } else if (*storage_class != sc_static) {
            error_at(149, start);
            *storage_class = sc_static;
        }
    } else if (*storage_class == sc_extern) {
        if (!language_extensions)
            error_at(365, start);
        *storage_class = sc_auto;
    } else if (*storage_class == sc_unspecified) {
        *storage_class = sc_auto;
    }
    make_anonymous_union_variable(type, *storage_class);
}

} // namespace

// TRUE means that the declaration is over and scan_declaration goes to its end; FALSE means that a
// declarator is to be parsed from the current token. No token is consumed either way.
// *storage_class may be changed when an anonymous union object is declared, and *generated_name is
// set to FALSE on every path.
a_boolean check_for_missing_declarator(a_decl_spec_result result, a_boolean specifier_error,
                                       a_type* type, a_storage_class* storage_class,
                                       a_boolean old_style_params, a_boolean linkage_check,
                                       a_source_position* start, identifier_locator* locator,
                                       a_boolean* generated_name) {
    (void)locator;
    *generated_name = FALSE;
    // This separates "int;", which declares nothing and gets warning 64 below, from a specifier
    // that introduced a tag and is useful without a declarator.
    const a_boolean tag_declared = (result & dsf_declared_or_erroneous) && !specifier_error;
    if (curr_token != tok_semicolon && curr_token != tok_at) {
        // A class template-id after the specifiers declares nothing; a
        // function template's names a specialization.
        a_boolean template_args = is_cplusplus() && curr_token == tok_identifier &&
                                  (curr_identifier_locator.state_flags & ilsf_template_args) &&
                                  !names_function_template_specialization(&curr_identifier_locator);
        // Without one of these two signs the token is taken as the start of a declarator, which is
        // the normal way out for "int x;".
        if (!(result & dsf_type_after_definition) && !template_args)
            return FALSE;
        if (!specifier_error) {
            if (old_style_params)
                error_at(99, start);
            else if (!tag_declared)
                error_at(40, &curr_token_pos);
        }
        error_at(65, &curr_token_pos);
        return TRUE;
    }
    if (old_style_params) {
        if (!tag_declared && !(result & dsf_elaborated_only))
            warning_at(99, start);
        return TRUE;
    }
    // This comes before the warnings about useless declarations, because such a union does declare
    // an object although no declarator follows.
    if (type != nullptr && !specifier_error && !(result & dsf_elaborated_only) &&
        *storage_class != sc_typedef && is_anonymous_union_object_type(type)) {
        declare_anonymous_union_object(type, storage_class, start);
        return TRUE;
    }
    // linkage_check is set only for the form without braces, as in extern "C" enum E { a }; and
    // not for declarations inside a linkage block.
    if (linkage_check && type != nullptr && is_enum_type(type) && !specifier_error)
        error_at(432, start);
    if (*storage_class == sc_typedef) {
        warning_at(375, start);
    } else if (!tag_declared && !specifier_error) {
        warning_at(64, start);
    }
    // With no declarator there is nothing for a storage class to apply to, as in "static struct S
    // { int a; };". Typedef is left out since it got its own warning just above.
    if (*storage_class != sc_unspecified && *storage_class != sc_typedef) {
        if (is_cplusplus())
            diag_at(es_discretionary_error, 1000, start);
        else
            warning_at(1000, start);
    }
    // The same holds for qualifiers: in "const struct S { int a; };" the const belongs to no
    // object and is lost.
    if (type != nullptr && !specifier_error &&
        qualifiers_include_any(accumulated_type_qualifiers(type, TRUE),
                               tq_const | tq_volatile | tq_restrict))
        warning_at(21, start);
    if (result & dsf_inline) {
        if (gnu_c_mode)
            warning_at(325, start);
        else
            error_at(325, start);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Linkage specifications

a_boolean scan_linkage_string(a_name_linkage_kind* linkage) {
    // The lengths are compared exactly, so "C++" must have length 4 and "C" length 2; "C99" has
    // length 4 too but fails the memcmp. On failure *linkage is left untouched and the caller
    // supplies a value. The string token is not consumed.
    a_boolean ok = FALSE;
    if (curr_token == tok_string_literal && curr_constant.kind == ck_string &&
        !string_constant_is_not_narrow(&curr_constant)) {
        const char* text = curr_constant.variant.string.value;
        uint64_t length = curr_constant.variant.string.length;
        // The length counts the terminating NUL.
        if (length == 4 && std::memcmp(text, "C++", 3) == 0) {
            *linkage = nlk_cplusplus;
            ok = TRUE;
        } else if (length == 2 && text[0] == 'C') {
            *linkage = nlk_c;
            ok = TRUE;
        }
    }
    if (!ok)
        error_at(336, &curr_token_pos);
    return ok;
}

// Entered with curr_token at "extern" and the string known to follow. Each push of the mode flags
// needs exactly one pop: the block form and the end-of-source case pop here, while the single
// declaration is handed the positions and pops through restore_linkage.
void scan_linkage_specification(a_boolean old_style_params, decl_param_entry* param_list,
                                a_boolean top_level, a_boolean end_at_top_level) {
    (void)top_level;
    a_source_position extern_position = curr_token_pos;
    // The error does not end the parse. The mode is still pushed and popped and the declarations
    // inside are still read, so one misplaced specification does not lead to a run of syntax
    // errors.
    if (!at_namespace_scope())
        error_at(335, &curr_token_pos);
    get_token();
    a_source_range positions = {extern_position, curr_token_end_pos};
    a_name_linkage_kind linkage = nlk_cplusplus;
    // An unknown string falls back to the linkage in force, so the push below still has a valid
    // value and the declarations inside behave as if no specification had been written.
    if (!scan_linkage_string(&linkage))
        linkage = scope_linkage_mode();
    push_scope_mode_flags(linkage);
    get_token();
    if (curr_token == tok_lbrace) {
        // Pragmas before a linkage block bind to nothing.
        discard_unbound_pragmas();
        get_token();
        add_stop_token(tok_rbrace);
        while (curr_token != tok_rbrace && curr_token != tok_end_of_source)
            scan_declaration(TRUE, old_style_params, FALSE, FALSE, param_list, nullptr);
        remove_stop_token(tok_rbrace);
        // The mode is popped before the token after "}" is fetched, so that token is already read
        // under the enclosing linkage.
        pop_scope_mode_flags();
        if (curr_token == tok_rbrace)
            get_token();
        else
            error_at(67, &curr_token_pos);
        return;
    }
    if (curr_token == tok_end_of_source) {
        error_at(169, &curr_token_pos);
        pop_scope_mode_flags();
        return;
    }
    scan_declaration(TRUE, old_style_params, end_at_top_level, FALSE, param_list, &positions);
    // The declaration restored the linkage mode before its ending token.
}

namespace {

// "overload" followed by a list of names.
a_boolean scan_overload_declaration() {
    // By the time FALSE is returned "overload" has been consumed. scan_declaration then carries on
    // with the next token, so "overload int f(int);" is parsed as an ordinary declaration.
    diag_at(anachronism_severity, 362, &curr_token_pos);
    get_token();
    if (curr_token != tok_identifier)
        return FALSE;
    // The identifier is consumed only when ";" or "," follows. In "overload T f();" the T is left
    // in place, to be read as a type specifier.
    a_token_kind next = peek_next_token();
    if (next != tok_semicolon && next != tok_comma)
        return FALSE;
    get_token();
    add_stop_token(tok_semicolon);
    // For "overload a, b;" a is already consumed; the loop passes "," and b and stops at ";". The
    // names are only read over and nothing is entered for them.
    while (curr_token == tok_comma) {
        get_token();
        if (curr_token != tok_identifier) {
            // syntax_error takes no position, so curr_diag_pos has to be set before the call.
            curr_diag_pos = curr_token_pos;
            syntax_error(40);
            break;
        }
        get_token();
    }
    remove_stop_token(tok_semicolon);
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// Location operator and asm names

void scan_location_operand(a_location_record* location) {
    // Entered with curr_token on the operator itself. The record ends in one of three states: a
    // segment name, an address, or neither when the operand was rejected. It is cleared first
    // because callers hand over freshly allocated memory.
    get_token();
    location->has_address = 0;
    location->address = 0;
    location->segment_name = nullptr;
    // The string length includes the terminating NUL, so a length above 1 asks for at least one
    // character. Other strings go on to the expression path.
    if (curr_token == tok_string_literal && curr_constant.kind == ck_string &&
        !string_constant_is_not_narrow(&curr_constant) && curr_constant.variant.string.length > 1) {
        // The text is copied before get_token, as the next token may overwrite curr_constant; the
        // copy has to last as long as the entity that keeps the record.
        location->segment_name =
            copy_il_string(file_scope_region, curr_constant.variant.string.value);
        get_token();
        return;
    }
    a_source_position where = curr_token_pos;
    a_constant value;
    // An "=" after the address starts the initializer.
    an_expr_stack_entry entry;
    // The expression is parsed in a context of its own, which is popped before the early returns
    // below so that the expression stack stays balanced. A comma also ends it, so "int a @ 0x10,
    // b;" leaves "," for declare_one.
    push_expr_stack(esk_integral_constant, &entry, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends | sef_assign_ends);
    apply_standard_operand_conversions(&operand, 0);
    extract_constant_from_operand(&operand, &value);
    pop_expr_stack();
    // A value that is not an integer leaves has_address at 0, and no message is given at this
    // point.
    if (value.kind != ck_integer)
        return;
    // Only a signed type can make the value negative: -1 is refused, while the same bits in an
    // unsigned type pass as a high address. A value without a type is not checked for sign.
    a_type* type = value.type != nullptr ? skip_typerefs(value.type) : nullptr;
    if (type != nullptr && type->kind == tk_integer &&
        int_kind_is_signed[type->variant.integer.int_kind] &&
        int64_t(value.variant.integer_value) < 0) {
        error_at(pa_message(62), &where);
        return;
    }
    location->has_address = 1;
    location->address = value.variant.integer_value;
}

// An entity keeps the first record it is given, and later ones must agree with it: 0x100 then
// 0x100 is TRUE, 0x100 then 0x200 is FALSE, and an address against a segment name is FALSE. The
// pointer itself is stored, so the added record must outlive the entity. FALSE leaves *kept
// unchanged and the caller reports it.
a_boolean merge_location_records(a_location_record** kept, a_location_record* added) {
    if (added == nullptr)
        return TRUE;
    if (*kept == nullptr) {
        *kept = added;
        return TRUE;
    }
    a_location_record* old = *kept;
    if (old->has_address != added->has_address)
        return FALSE;
    if (old->has_address)
        return old->address == added->address;
    // Comparing the pointers before strcmp covers the null cases: two records with neither address
    // nor name agree, while a name against none does not.
    if (old->segment_name == nullptr || added->segment_name == nullptr)
        return old->segment_name == added->segment_name;
    return std::strcmp(old->segment_name, added->segment_name) == 0;
}

// Without an asm token nothing is consumed. *position is written only when a name is returned, so
// callers must test the result before using it. A string that is not narrow is read over, and the
// result is null although the parentheses are complete.
const char* scan_asm_name(a_source_position* position) {
    if (curr_token != tok_asm)
        return nullptr;
    get_token();
    if (!expect_token(tok_lparen, 125))
        return nullptr;
    add_stop_token(tok_rparen);
    const char* name = nullptr;
    if (curr_token == tok_string_literal) {
        if (curr_constant.kind == ck_string && !string_constant_is_not_narrow(&curr_constant)) {
            name = copy_il_string(file_scope_region, curr_constant.variant.string.value);
            *position = curr_token_pos;
        }
        // The stop token is removed before ")" is expected, so that it is off the set whether or
        // not ")" is there.
        get_token();
        remove_stop_token(tok_rparen);
        expect_token(tok_rparen, 18);
        return name;
    }
    curr_diag_pos = curr_token_pos;
    syntax_error(1038);
    // Recovery may have stopped at ")" because of the stop token; it is then consumed, so that
    // parsing goes on after the whole construct.
    remove_stop_token(tok_rparen);
    if (curr_token == tok_rparen)
        get_token();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Small declaration checks

void check_meaningless_qualifiers(a_type* type, a_source_position* position) {
    a_type_qualifier_set q = accumulated_type_qualifiers(type, TRUE);
    // After the vendor qualifiers are removed, the mask clears bits 8 to 15 and everything from
    // bit 32 up. A set of 0x0301, for example, is reduced to 0x01, and a set of 0x0300 to nothing,
    // which ends the check without a warning.
    q = remove_type_qualifiers(q, tq_memory_attribute | tq_extended_attributes) &
        ~(a_type_qualifier_set(0xFF) << 8) & 0xFFFFFFFFu;
    if (qualifiers_are_empty(q))
        return;
    // What is left has no effect on void or, in C, on a function type. A qualified function type
    // in C++ is not reported here, since it can belong to a member function.
    if ((!is_cplusplus() && is_routine_type(type)) || is_void_type(type))
        warning_at(21, position);
}

void check_parameter_declaration(a_type** type, a_source_position* position,
                                 an_attribute* attributes) {
    // The type is replaced in place. Arrays and functions are adjusted and return early, with
    // adjust_parameter_type receiving the attributes; every other type gets them from
    // apply_type_attributes. Invalid parameters become the error type, so that the caller can
    // record them and go on.
    a_type* t = *type;
    a_type* skipped = skip_typerefs(t);
    // A function type with this-qualifiers but no class can come from a typedef such as "typedef
    // void F() const;". It is refused before the adjustment below could turn it into a pointer.
    if (is_cplusplus() && skipped->kind == tk_routine &&
        !qualifiers_are_empty(skipped->variant.routine.extra_info->this_qualifiers) &&
        skipped->variant.routine.extra_info->this_class == nullptr) {
        error_at(989, position);
        *type = get_error_type();
        return;
    }
    if (skipped->kind == tk_array || skipped->kind == tk_routine) {
        adjust_parameter_type(type, attributes);
        return;
    }
    *type = apply_type_attributes(attributes, t);
    if (skipped->kind == tk_void) {
        error_at(526, position);
        *type = get_error_type();
        return;
    }
    check_meaningless_qualifiers(*type, position);
}

void apply_object_attributes_to_param(a_type** type, decl_specifier_info* info,
                                      a_source_position* position) {
    // The last argument is the same placement that declare_one passes for automatic and register
    // objects.
    apply_memory_attributes_to_entity(type, info, position, 1);
}

// Used when a class-qualified function name is declared outside its class without a body, as in
// "void A::f();". The message needs the symbol and position, so it comes before the reset.
// Afterwards the locator is marked erroneous, which keeps later steps from checking or reporting
// the name again. A null symbol gives no message.
void report_member_redeclaration(identifier_locator* locator) {
    a_symbol* symbol = locator->symbol != nullptr ? fundamental_symbol(locator->symbol) : nullptr;
    if (symbol != nullptr) {
        if (symbol->kind == sk_member_function || symbol->kind == sk_overloaded_function ||
            symbol->kind == sk_function_template)
            error_at_sym(392, &locator->position, symbol);
        else
            error_at_sym(147, &locator->position, symbol);
    }
    *locator = null_locator;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous;
}

// ---------------------------------------------------------------------------
// One declaration

namespace {

// The specifiers are read once into this record by scan_declaration, and declare_one then uses
// them for each declarator. Anything that one declarator may change, such as the storage class or
// the location, must be copied out first, or the change would reach the declarators after it.
struct a_declaration {
    a_boolean top_level;
    a_boolean old_style_params;
    a_boolean end_at_top_level;
    decl_param_entry* param_list;
    a_source_range* linkage_positions;
    a_source_position start;
    // The token that scan_declaration consumes at the end. It is "}" after a function definition,
    // and for templates and namespaces it is whatever their scanners return.
    a_token_kind ending = tok_semicolon;
    // Keeps the linkage mode from being popped twice: a function definition restores it in
    // declare_one, and the common end calls restore_linkage again.
    a_boolean linkage_restored = FALSE;
    a_boolean defers_access = FALSE;
    // The specifiers.
    a_decl_spec_control control = 0;
    a_decl_spec_result spec_result = 0;
    a_storage_class spec_storage_class = sc_unspecified;
    a_type* spec_type = nullptr;
    a_type_qualifier_set spec_qualifiers = 0;
    an_attribute* spec_attributes = nullptr;
    decl_specifier_info spec_info;
    decl_position_block position;
    a_boolean spec_error = FALSE;
};

// The access checks deferred over a top-level declaration, done when it
// ends: its context is complete then.
void begin_access_deferral(a_declaration& decl) {
    // A declaration parsed without any scope level (a lone parser test)
    // checks at once.
    if (!decl.top_level || !is_cplusplus() || access_deferral_depth < 0)
        return;
    // end_access_deferral indexes the stack with access_deferral_depth again, so the value must
    // name the same scope when the declaration ends.
    scope_stack[access_deferral_depth].flags2 |= ssf2_defers_access_checks;
    decl.defers_access = TRUE;
}

void end_access_deferral(a_declaration& decl) {
    if (!decl.defers_access)
        return;
    // The flags are cleared before the queued checks are run, and decl.defers_access makes a
    // second call do nothing.
    decl.defers_access = FALSE;
    scope_stack[access_deferral_depth].flags2 &= uint8_t(~ssf2_defers_access_checks);
    perform_deferred_access_checks();
}

// Does nothing unless the declaration directly follows a linkage string without braces; only then
// does a pushed mode wait to be popped here.
void restore_linkage(a_declaration& decl) {
    if (decl.linkage_positions != nullptr && !decl.linkage_restored) {
        pop_scope_mode_flags();
        decl.linkage_restored = TRUE;
    }
}

// Variable declaration flags.
uint32_t variable_flags(a_declaration& decl, a_storage_class storage_class, a_type* type,
                        a_boolean initializer, a_boolean location_given, a_boolean* tentative) {
    *tentative = FALSE;
    if (decl.old_style_params)
        return 0x3;
    // An extern in a block cannot be a definition even with an initializer, so the 0x2 bit is left
    // out: "extern int x = 1;" gives 0x803 at namespace scope and 0x801 in a block.
    if (initializer)
        return 0x801 | ((at_namespace_scope() || storage_class != sc_extern) ? 0x2 : 0);
    if (!is_cplusplus()) {
        // In C a fixed location rules out a tentative definition: "int x @ 0x10;" at file scope
        // returns 0x3 here and *tentative stays FALSE.
        if (location_given)
            return 0x3;
        // At C file scope "int x;" and "static int x;" are tentative definitions and give 0x203,
        // since a later declaration may still supply the initializer. "extern int x;" falls to the
        // 0x1 below.
        if (decl_scope_depth == 0) {
            if (storage_class == sc_unspecified || storage_class == sc_static) {
                *tentative = TRUE;
                return 0x203;
            }
            return 0x1;
        }
        if (storage_class != sc_extern)
            return 0x3;
    }
    if (storage_class == sc_extern)
        return location_given ? 0x3 : 0x1;
    // Reached in C++ for objects that are not extern. A class that needs a nontrivial special
    // member gets 0x803, the same value as an explicit initializer at namespace scope, unless its
    // object attributes exempt it. Whether the type is const is passed along as part of the
    // question.
    a_type* skipped = skip_typerefs(type);
    if (is_class_kind_type(skipped) &&
        !vyr_variable_exempt_from_init_check(decl.spec_info.object_attributes) &&
        class_needs_nontrivial_special_member(
            skipped, qualifiers_include_any(accumulated_type_qualifiers(type, TRUE), tq_const)))
        return 0x803;
    return 0x3;
}

// The order inside matters. The declarator and its suffixes come first, then the checks; a
// function definition branches off and returns early. For the rest, the storage class is settled
// before the location and memory attributes, these before the entity is declared, and the
// initializer is read last, so that "int x = sizeof x;" can see x.
void declare_one(a_declaration& decl, a_declarator_control declarator_control, a_boolean* more);

// The variable a variable or static data member symbol denotes.
a_variable* defined_variable(a_symbol* symbol) {
    // The kind selects the variant member, so callers must first have made sure that the symbol is
    // a variable or a static data member. The result can still be null.
    return symbol->kind == sk_static_data_member ? symbol->variant.static_data_member.ptr
                                                 : symbol->variant.variable.ptr;
}

} // namespace

void scan_declaration(a_boolean top_level, a_boolean old_style_params, a_boolean end_at_top_level,
                      a_boolean after_extension, decl_param_entry* param_list,
                      a_source_range* linkage_positions) {
    a_declaration decl;
    decl.top_level = top_level;
    decl.old_style_params = old_style_params;
    decl.end_at_top_level = end_at_top_level;
    decl.param_list = param_list;
    decl.linkage_positions = linkage_positions;
    // The extension keyword is skipped at most once, and decl.start is taken after it. Setting
    // after_extension also adds dsc_extension to the specifier control further down.
    if (in_gnu_mode() && !after_extension && curr_token == tok_extension) {
        get_token();
        after_extension = TRUE;
    }
    decl.start = curr_token_pos;
    error_position = decl.start;
    const a_boolean cplusplus = is_cplusplus();
    a_boolean semicolon_pushed = FALSE;
    begin_access_deferral(decl);
    // The pragmas before a top-level declaration bind to it. Before a lone
    // ";" or "{" they stay with the token and are reported as misplaced.
    const a_boolean binds_pragmas = top_level && linkage_positions == nullptr &&
                                    curr_token != tok_semicolon && curr_token != tok_lbrace;
    a_boolean pragmas_dropped = FALSE;
    if (binds_pragmas)
        select_curr_construct_pragmas(FALSE);
    if (cplusplus) {
        switch (curr_token) {
        case tok_extern:
            // Only a peek is needed, so "extern int x;" reaches the specifier parser with "extern"
            // still the current token.
            if (peek_next_token() == tok_string_literal) {
                // The first declaration inside takes the pragmas.
                scan_linkage_specification(old_style_params, param_list, top_level,
                                           end_at_top_level);
                // This path returns without passing end_of_declaration, so it repeats the cleanup
                // here. restore_linkage has work to do only when this declaration itself follows
                // another linkage string, as in extern "C" extern "C++" int x;
                if (binds_pragmas)
                    discard_unbound_pragmas();
                end_access_deferral(decl);
                restore_linkage(decl);
                return;
            }
            // GNU C++ allows "extern template class X<int>;". The "extern" is consumed here and
            // passed on as TRUE.
            if (gnu_cplusplus_mode && peek_next_token() == tok_template) {
                get_token();
                decl.ending = scan_template_or_explicit_instantiation(TRUE);
                goto end_of_declaration;
            }
            break;
        case tok_template:
        case tok_export:
            decl.ending = scan_template_or_explicit_instantiation(FALSE);
            goto end_of_declaration;
        case tok_namespace:
            decl.ending = scan_namespace_definition();
            goto end_of_declaration;
        case tok_using:
            scan_using_declaration_or_directive();
            // The ";" is checked but not consumed; the common end does that, because decl.ending
            // is still ";".
            expect_token_no_consume(tok_semicolon, 65);
            goto end_of_declaration;
        case tok_overload:
            if (scan_overload_declaration()) {
                expect_token_no_consume(tok_semicolon, 65);
                goto end_of_declaration;
            }
            break;
        default:
            break;
        }
    }
    // Added only after the C++ constructs above have had their chance. Those paths jump to the end
    // without it, and semicolon_pushed tells the end whether there is anything to remove.
    add_stop_token(tok_semicolon);
    semicolon_pushed = TRUE;
    if (curr_token == tok_asm || curr_token == tok_asm_text) {
        scan_asm_declaration(!old_style_params, FALSE);
        goto end_of_declaration;
    }
    if (!token_starts_declaration(FALSE, TRUE)) {
        a_boolean without_specifiers = FALSE;
        if (top_level) {
            switch (curr_token) {
            case tok_identifier:
                // At the top level a function may be defined with no specifiers, as in "main() {
                // }" in C. In C++ a name with template arguments is not accepted as such a start.
                without_specifiers = !(cplusplus && figis(0x80000, nullptr) &&
                                       (curr_identifier_locator.state_flags & ilsf_template_args));
                break;
            case tok_lparen:
            case tok_star:
                without_specifiers = TRUE;
                break;
            case tok_and:
            case tok_operator:
            case tok_colon_colon:
                without_specifiers = cplusplus;
                break;
            default:
                break;
            }
        }
        if (!without_specifiers) {
            if (curr_token == tok_semicolon) {
                // An empty declaration is minor on its own, a warning in strict mode and a remark
                // otherwise. After a linkage string a declaration was required, so there it is a
                // discretionary error.
                if (linkage_positions != nullptr)
                    diag_at(es_discretionary_error, 169, &curr_token_pos);
                else
                    diag_at(strict_mode ? es_warning : es_remark, 381, &curr_token_pos);
                goto end_of_declaration;
            }
            if (curr_token == tok_lbrace) {
                error_at(169, &curr_token_pos);
                // A stray "{" is skipped together with its matching "}", so the contents do not
                // cause errors one by one. If a declaration follows, it is parsed by this same
                // call.
                flush_until_matching_token();
                if (curr_token == tok_rbrace)
                    get_token();
                if (!token_starts_declaration(FALSE, TRUE))
                    goto end_of_declaration;
            } else {
                curr_diag_pos = curr_token_pos;
                syntax_error(169);
                pragmas_dropped = TRUE;
                goto end_of_declaration;
            }
        }
    }
    {
        // The surrounding braces are needed: the gotos above jump to end_of_declaration, and C++
        // forbids jumping into the scope of initialized variables such as control.
        init_decl_position(&decl.position);
        a_decl_spec_control control =
            dsc_storage_class_allowed | dsc_type_allowed | dsc_check_missing_semicolon;
        if (linkage_positions != nullptr)
            control |= dsc_typedef_only;
        if (old_style_params)
            control |= dsc_parameter | dsc_typedef_parameter_allowed;
        else if (top_level)
            control |= dsc_type_optional | dsc_inline_allowed | dsc_tag_declaration_allowed;
        else
            control |= dsc_tag_declaration_allowed;
        if (after_extension)
            control |= dsc_extension;
        decl.control = control;
        decl.spec_error = decl_specifiers(control, &decl.spec_result, &decl.spec_storage_class,
                                          &decl.spec_type, &decl.spec_qualifiers,
                                          &decl.spec_attributes, &decl.spec_info, &decl.position);
        // Set after decl_specifiers has filled the block. For extern "C" the first range is moved
        // back to "extern", and if no specifier follows the string it also ends there.
        decl.position.declaration_position = decl.start;
        if (linkage_positions != nullptr) {
            decl.spec_info.flag_byte |= dsif_linkage_specification;
            decl.position.range_1.start = linkage_positions->start;
            if (decl.spec_result & dsf_no_specifiers)
                decl.position.range_1.end = linkage_positions->end;
        }
        // With no specifiers, as in "f();", a declarator must follow and there is nothing to
        // check. After a linkage string the check is made all the same.
        if (!(decl.spec_result & dsf_no_specifiers) || linkage_positions != nullptr) {
            identifier_locator generated = null_locator;
            a_boolean generated_name = FALSE;
            if (check_for_missing_declarator(decl.spec_result, decl.spec_error, decl.spec_type,
                                             &decl.spec_storage_class, old_style_params,
                                             linkage_positions != nullptr, &decl.start, &generated,
                                             &generated_name)) {
                // Any other token has had its missing ";" reported already.
                if (curr_token == tok_semicolon || curr_token == tok_at)
                    expect_token_no_consume(tok_semicolon, 65);
                goto end_of_declaration;
            }
        }
        a_declarator_control declarator_control = dcc_name;
        // The two C++ values differ only in the bit 0x4, which is set at namespace scope for
        // anything but a typedef. C keeps plain dcc_name.
        if (cplusplus) {
            declarator_control = 0x209;
            if (at_namespace_scope() && decl.spec_storage_class != sc_typedef)
                declarator_control = 0x20D;
        }
        if (decl.spec_storage_class == sc_typedef)
            declarator_control |= dcc_typedef;
        if (old_style_params)
            declarator_control |= dcc_restrict_in_brackets;
        if (!(decl.spec_result & dsf_type_given) && qualifiers_are_empty(decl.spec_qualifiers))
            declarator_control |= dcc_no_special_checks;
        a_boolean more = TRUE;
        // "int a, *b;" takes two passes; the first sees "," and sets more. top_level is cleared
        // after the first pass, so in "int a, f() { }" the "{" is not taken as the start of a
        // body.
        while (more) {
            declare_one(decl, declarator_control, &more);
            decl.top_level = FALSE;
        }
    }
end_of_declaration:
    // Pragmas that no declared entity took.
    if (binds_pragmas) {
        if (pragmas_dropped)
            free_curr_construct_pragmas();
        else
            discard_unbound_pragmas();
    }
    if (semicolon_pushed) {
        remove_stop_token(tok_semicolon);
        semicolon_pushed = FALSE;
    }
    end_access_deferral(decl);
    restore_linkage(decl);
    // Another token than the expected one is left for the caller, so recovery continues from
    // there. The linkage and access state are already restored when the next token is read.
    if (curr_token == decl.ending && curr_token != tok_end_of_source)
        get_token();
    // Freed last, because declare_one copies this list for every declarator.
    free_attribute_list(decl.spec_attributes);
}

namespace {

// One declarator of the declaration, through its routing. *more tells
// whether a "," followed.
void declare_one(a_declaration& decl, a_declarator_control declarator_control, a_boolean* more) {
    *more = FALSE;
    const a_boolean cplusplus = is_cplusplus();
    // A local copy, since the corrections below apply to one declarator only: in "auto int f(),
    // x;" the reset for f must not reach x.
    a_storage_class storage_class = decl.spec_storage_class;
    add_stop_token(tok_comma);
    add_stop_token(tok_assign);
    a_boolean at_pushed = language_extensions;
    if (at_pushed)
        add_stop_token(tok_at);
    // "{" is a stopping point only for a declarator that may start a function body.
    a_boolean brace_pushed = decl.top_level;
    if (brace_pushed)
        add_stop_token(tok_lbrace);
    // The flags make this callable at any time: stop tokens already removed on their own are not
    // removed again. "=" and "," are not covered and must be removed separately on each path.
    auto pop_stops = [&]() {
        if (brace_pushed) {
            remove_stop_token(tok_lbrace);
            brace_pushed = FALSE;
        }
        if (at_pushed) {
            remove_stop_token(tok_at);
            at_pushed = FALSE;
        }
    };
    decl_parse_state parse_state;
    parse_state.flags = 0;
    init_decl_parse_state(&parse_state);
    an_attribute* attributes = nullptr;
    // These attributes stand before the declarator, as for b in "int a, __attribute__((unused))
    // b;", and concern only that declarator.
    if (in_gnu_mode() && curr_token == tok_attribute)
        attributes = scan_gnu_attributes(nullptr, nullptr);
    // The declarator.
    identifier_locator locator = null_locator;
    a_declarator_result dresult = 0;
    a_type* type = nullptr;
    a_type* innermost = nullptr;
    declarator(declarator_control, &dresult, decl.spec_type, nullptr, &locator, &type, &innermost,
               &parse_state, &decl.position, &attributes);
    // A typedef of a function type is not a function, so it skips the function checks and the
    // definition branch.
    a_boolean is_function = storage_class != sc_typedef && is_routine_type(type);
    // GNU asm names and attributes after the declarator.
    const char* asm_name = nullptr;
    a_source_position asm_position = null_source_position;
    if (in_gnu_mode()) {
        if (curr_token == tok_asm) {
            asm_name = scan_asm_name(&asm_position);
            // A typedef or an automatic variable has no symbol in the object file to rename, so
            // the name is dropped with a warning. A local register variable keeps it.
            if (asm_name != nullptr && storage_class == sc_typedef) {
                warning_at(1117, &asm_position);
                asm_name = nullptr;
            } else if (asm_name != nullptr && !is_function && inside_function() &&
                       (storage_class == sc_auto || storage_class == sc_unspecified)) {
                warning_at(1168, &asm_position);
                asm_name = nullptr;
            }
        }
        if (curr_token == tok_attribute) {
            *attribute_list_tail(&attributes) = scan_gnu_attributes(nullptr, nullptr);
            dresult |= dcr_attributes;
        }
    }
    // The specifiers' attributes apply to every declarator of the declaration,
    // each declarator's own ones only to it.
    {
        // The copy lets this declarator free its whole list at the end while the specifiers' list
        // stays intact for the next one. The declarator's own attributes are hung on the tail and
        // freed with the copy.
        an_attribute* own = attributes;
        attributes = copy_attribute_list(decl.spec_attributes);
        *attribute_list_tail(&attributes) = own;
    }
    // Only the parenthesized form, as in "T x(1);", is known at this point; the "=" form sets the
    // flag further down.
    a_boolean initializer = (dresult & dcr_paren_initializer) != 0;
    // The specifier type's vendor attributes (and the MISRA C basic-type
    // rules), before a function definition branches off.
    if (storage_class == sc_typedef || !is_function || (decl.spec_result & dsf_type_given))
        vyr_check_type_attributes(decl.spec_type, &decl.position.type_specifier_position,
                                  storage_class == sc_typedef);
    // "main".
    a_boolean is_main = FALSE;
    // The length test is needed since memcmp looks at four characters only, and "mainly" would
    // match them too.
    if (is_function && !(locator.state_flags & ilsf_erroneous) && locator.header != nullptr &&
        locator.header->length == 4 && std::memcmp(locator.header->text, "main", 4) == 0) {
        if (cplusplus) {
            // In C++ it must be the global function, so a main inside a namespace does not count.
            // In C the storage class decides, and "static int main()" is an ordinary function.
            is_main = (!(locator.name_flags & ilnf_qualified) && namespace_scope_depth == 0) ||
                      (locator.name_flags & ilnf_global_mapping);
        } else {
            is_main = storage_class == sc_unspecified || storage_class == sc_extern;
        }
    }
    // A qualified typedef name.
    if (storage_class == sc_typedef && (dresult & dcr_class_qualified)) {
        // A qualified name cannot be introduced by a typedef, so the locator is made erroneous and
        // nothing is declared under that name. For a function type only a warning is given and the
        // name stays.
        if (is_routine_type(type)) {
            warning_at(472, &locator.position);
        } else {
            error_at(283, &locator.position);
            locator = null_locator;
            locator.position = error_position;
            locator.state_flags |= ilsf_erroneous;
        }
    }
    if (cplusplus && (decl.spec_result & dsf_type_defined)) {
        a_type* t = type;
        // Pointers, references and pointers to members are peeled off, so the error also covers a
        // type defined in the return type behind a pointer: "struct S { } (*p)();" is a pointer to
        // a function, and one step reaches the function type.
        while (t != nullptr && (is_pointer_or_reference_type(t) || is_ptr_to_member_type(t)))
            t = is_ptr_to_member_type(t) ? pm_member_type(t) : type_pointed_to(t);
        if (is_function || (t != nullptr && is_routine_type(t)))
            error_at(305, &decl.start);
    }
    // Old-style parameter declarations.
    a_symbol* old_style_param = nullptr;
    if (decl.old_style_params) {
        if (storage_class == sc_typedef) {
            warning_at(99, &decl.start);
        } else if (!(locator.state_flags & ilsf_erroneous)) {
            decl_param_entry* found = nullptr;
            // For "int f(a) int a; { }" the declared name is looked up in the parameter list by
            // comparing headers. A name not in the list is error 99, and a parameter that already
            // has a type was declared before and is error 101.
            for (decl_param_entry* p = decl.param_list; p != nullptr; p = p->next) {
                if (p->symbol != nullptr && p->symbol->header == locator.header) {
                    found = p;
                    break;
                }
            }
            if (found == nullptr) {
                error_at(99, &locator.position);
            } else if (found->type != nullptr) {
                error_at_str(101, &locator.position, locator.header->text);
            } else {
                enter_symbol_in_scope(found->symbol, curr_scope_depth, nullptr);
                old_style_param = found->symbol;
                // The type is checked and adjusted before it is recorded, so both recorded types
                // are the adjusted one, for example a pointer where an array was written.
                check_parameter_declaration(&type, &locator.position, attributes);
                found->type = type;
                param_declared_type(found) = type;
                found->position = locator.position;
                param_storage_class(found) = storage_class;
                set_param_range(found, param_specifier_range, decl.position.range_2);
                set_param_range(found, param_declarator_range, decl.position.range_3);
                set_param_range(found, param_name_range, decl.position.range_1);
            }
        }
        // A parameter declared with a function type is not a function, so the function steps below
        // must not run for it.
        is_function = FALSE;
    } else if (storage_class != sc_typedef) {
        check_meaningless_qualifiers(type, &locator.position);
    }
    if (brace_pushed) {
        remove_stop_token(tok_lbrace);
        brace_pushed = FALSE;
    }
    if (is_function) {
        // Functions cannot be auto or register, and a member defined outside its class, as in
        // "static void A::f() { }", takes no storage class. Resetting it to unspecified lets the
        // function be handled as if none had been written.
        if (storage_class == sc_auto || storage_class == sc_register) {
            error_at(86, &decl.start);
            storage_class = sc_unspecified;
        } else if (storage_class != sc_unspecified && (dresult & dcr_class_qualified)) {
            error_at(80, &decl.start);
            storage_class = sc_unspecified;
        }
    }
    a_boolean is_inline = (decl.spec_result & dsf_inline) != 0;
    if (is_inline && !is_function) {
        if (gnu_c_mode)
            warning_at(325, &decl.start);
        else
            error_at(325, &decl.start);
        is_inline = FALSE;
    }
    // A function definition.
    if (is_function && (decl.top_level || (gnu_cplusplus_mode && curr_token == tok_semicolon &&
                                           (dresult & dcr_class_qualified)))) {
        a_location_record* location = nullptr;
        if (language_extensions && curr_token == tok_at) {
            location =
                static_cast<a_location_record*>(alloc_in_region(0, sizeof(a_location_record)));
            scan_location_operand(location);
        }
        // A definition is recognized by elimination and not by "{", because old-style parameter
        // declarations may come first, as in "int f(a) int a; { }".
        a_boolean definition = !(language_extensions && storage_class == sc_typedef) &&
                               curr_token != tok_assign && curr_token != tok_comma &&
                               curr_token != tok_attribute && curr_token != tok_asm &&
                               curr_token != tok_end_of_source && curr_token != tok_semicolon;
        if (definition) {
            // Constructors and destructors have no return type to give.
            if (!(decl.spec_result & dsf_type_given) && !initializer &&
                !(locator.state_flags & ilsf_erroneous) &&
                !(dresult & (dcr_constructor | dcr_destructor)))
                check_type_of_declaration(&decl.start, type, TRUE, FALSE, is_main,
                                          !(decl.spec_result & dsf_no_specifiers));
            // The stop tokens go before the body is read, as the body sets its own and this path
            // never reaches the removals at the end.
            pop_stops();
            remove_stop_token(tok_assign);
            remove_stop_token(tok_comma);
            parse_state.byte_1 |= dpsb_definition;
            if (language_extensions)
                parse_state.byte_1 |= dpsb_extensions;
            if (cplusplus)
                issue_deferred_decl_diagnostics(&parse_state);
            // Attributes or an asm name after the declarator are accepted on a declaration but not
            // on a definition, so they can be judged only now.
            if (dresult & dcr_attributes)
                error_at(1113, &decl.start);
            if (asm_name != nullptr)
                error_at(1116, &asm_position);
            a_decl_routine_info routine_info{};
            routine_info.flags = drf_definition;
            if (is_inline)
                routine_info.flags |= drf_inline;
            if (is_main)
                routine_info.flags |= drf_main;
            routine_info.exception_spec_position = exception_spec_position(&parse_state);
            if (is_main)
                check_main_declaration(&parse_state, type, &storage_class, &is_inline, &decl.start);
            // A member defined outside its class takes the location given
            // with its definition, which must be the declaration's.
            if (location != nullptr && (dresult & dcr_class_qualified))
                decl.spec_info.location = location;
            // A definition under "extern "C"" takes the linkage when it is
            // declared, inside scan_function_definition.
            scan_function_definition(&locator, type, &parse_state, storage_class, &routine_info,
                                     &decl.spec_info, &decl.position, attributes);
            // The body has been read, so the linkage mode ends here, before the token after "}" is
            // fetched.
            restore_linkage(decl);
            free_attribute_list(attributes);
            free_decl_parse_state_list(parse_state.param_list);
            // "}" is still the current token and is consumed by scan_declaration. *more is still
            // FALSE, so no further declarator is looked for.
            decl.ending = tok_rbrace;
            return;
        }
        (void)location;
    }
    // Not a definition.
    if (is_function && (dresult & dcr_class_qualified) && !(decl.control & dsc_member))
        report_member_redeclaration(&locator);
    if (is_function)
        check_param_list_attributes(parse_state.param_list);
    if (cplusplus && is_function)
        issue_deferred_decl_diagnostics(&parse_state);
    // GNU C accepts "typedef T = expression;", which takes the type from the expression. The
    // missing type must then not be reported below.
    a_boolean typedef_with_value =
        gnu_c_mode && storage_class == sc_typedef && curr_token == tok_assign;
    if (!(decl.spec_result & dsf_type_given) && !initializer &&
        !(locator.state_flags & ilsf_erroneous) && !typedef_with_value && !decl.old_style_params)
        check_type_of_declaration(&decl.start, type, is_function, FALSE, is_main,
                                  !(decl.spec_result & dsf_no_specifiers));
    // A list of bare names, as in "int f(a, b);", belongs only to a definition. When the type is
    // the specifier's own there was no parameter list in this declarator and nothing to check.
    if (is_function && type != decl.spec_type) {
        a_type* routine = skip_typerefs(type);
        a_routine_type_supplement* info = routine->variant.routine.extra_info;
        if (!(info->flags3 & rtf3_prototyped) && parse_state.param_list != nullptr)
            diag_at(gnu_c_mode ? es_warning : es_error, 92, &decl.start);
    }
    // Storage class by scope.
    if (storage_class != sc_typedef) {
        if (at_namespace_scope()) {
            if (storage_class == sc_auto) {
                error_at(149, &decl.start);
                storage_class = sc_unspecified;
            } else if (storage_class == sc_register && (is_function || asm_name == nullptr)) {
                // At namespace scope a register variable is valid only with an asm name that ties
                // it to a register; otherwise it is reported and treated as unspecified.
                if (!is_function) {
                    error_at(149, &decl.start);
                    storage_class = sc_unspecified;
                }
            }
        }
        // A function declared in a block cannot be static. C++ reports an error and goes on with
        // extern; C keeps the class and warns only in strict mode.
        if (is_function && !at_namespace_scope() && storage_class == sc_static) {
            uint8_t kind = scope_stack[decl_scope_depth].kind;
            if (kind == ssk_block || kind == ssk_function) {
                if (cplusplus) {
                    error_at(129, &decl.start);
                    storage_class = sc_extern;
                } else if (strict_mode) {
                    warning_at(129, &decl.start);
                }
            }
        }
        // This choice decides between declaration and definition: extern "C" int x; becomes
        // sc_extern here, so variable_flags gives 0x1. Inside extern "C" { int x; } there are no
        // linkage positions, x stays unspecified, and the flags are those of a definition.
        if (!is_function && storage_class == sc_unspecified) {
            if (inside_function() || decl.old_style_params)
                storage_class = sc_auto;
            else if (decl.linkage_positions != nullptr)
                storage_class = sc_extern;
        }
    }
    // The location operator.
    if (at_pushed) {
        remove_stop_token(tok_at);
        at_pushed = FALSE;
    }
    a_location_record* location = nullptr;
    if (curr_token == tok_at && storage_class != sc_typedef) {
        location = static_cast<a_location_record*>(alloc_in_region(0, sizeof(a_location_record)));
        scan_location_operand(location);
        // An automatic or register object has no fixed place in memory, so the operand is read and
        // reported, and then dropped so that nothing below uses it.
        if (!is_function && (storage_class == sc_auto || storage_class == sc_register)) {
            error_at(pa_message(8), &decl.start);
            location = nullptr;
        }
    }
    remove_stop_token(tok_assign);
    if (curr_token == tok_assign) {
        initializer = TRUE;
        decl.position.range_4.start = curr_token_pos;
    }
    // Memory attributes of the declaration.
    int placement = storage_class == sc_auto || storage_class == sc_register ||
                            (storage_class == sc_unspecified && inside_function())
                        ? 1
                    : storage_class == sc_typedef ? 2
                                                  : 0;
    // A copy, because the location belongs to this declarator alone while decl.spec_info is shared
    // with the following ones. The call below may change both the type and the copy.
    decl_specifier_info info = decl.spec_info;
    info.location = location;
    apply_memory_attributes_to_entity(&type, &info, &decl.position.type_specifier_position,
                                      placement);
    // "#pragma location" may have given the declaration its location.
    location = info.location;
    // Routing.
    a_symbol* symbol = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* extern_symbol = nullptr;
    a_boolean block_extern = FALSE;
    if (decl.old_style_params) {
        // Recorded above.
    } else if (storage_class == sc_typedef) {
        decl_typedef(&locator, type, nullptr, attributes, 0x3, &info, &symbol, &decl.position);
    } else if (is_function) {
        if (misra_rule_enabled(68) && !decl.end_at_top_level)
            diag_at(es_discretionary_error, pm_message(63), &decl.start);
        a_decl_routine_info routine_info{};
        if (is_inline)
            routine_info.flags |= drf_inline;
        if (is_main)
            routine_info.flags |= drf_main;
        routine_info.exception_spec_position = exception_spec_position(&parse_state);
        if (is_main)
            check_main_declaration(&parse_state, type, &storage_class, &is_inline, &decl.start);
        decl_routine(&locator, storage_class, type, &routine_info, 0x1, SRK_DECLARATION, &info, 0,
                     attributes, asm_name, &asm_position, &symbol, &linkage, &prior_type,
                     &extern_symbol, &decl.position);
        // The routine may already carry a location from an earlier declaration. An equal one is
        // accepted, and a different one is reported as an incompatible redeclaration.
        if (symbol != nullptr && symbol->kind == sk_routine && location != nullptr) {
            a_routine* routine = symbol->variant.routine.ptr;
            if (routine != nullptr && !merge_location_records(&routine->location, location))
                error_at_sym(147, &locator.position, symbol);
        }
    } else if (cplusplus && (dresult & dcr_class_qualified)) {
        define_static_data_member(storage_class, &locator, type, initializer ? 0x803 : 0x3, 0x3,
                                  &symbol, &linkage, attributes, &decl.position);
        // The names of a static data member's definition, its type's among
        // them, are accessible as in its class.
        if (decl.defers_access && symbol != nullptr && symbol->kind == sk_static_data_member &&
            (symbol->flags & sf_parent_is_class)) {
            // The queued checks are run while the class scope is active again, so "A::T A::x;" may
            // use a private T. Left until the end of the declaration, they would be judged from
            // outside the class.
            push_class_reactivation_scope(symbol->parent.class_type, 0);
            perform_deferred_access_checks();
            pop_class_reactivation_scope();
        }
    } else {
        a_boolean tentative = FALSE;
        // The flags go to decl_variable twice, the low byte alone and the full value: for a
        // tentative 0x203 that is 0x03 and 0x203.
        uint32_t flags =
            variable_flags(decl, storage_class, type, initializer, location != nullptr, &tentative);
        decl_variable(&locator, storage_class, 0, type, flags & 0xFF, flags, &info,
                      &decl.position.type_specifier_position, attributes, asm_name, &asm_position,
                      &symbol, &linkage, &prior_type, &extern_symbol, &decl.position, initializer);
        block_extern = inside_function() && storage_class == sc_extern;
        if (symbol != nullptr && symbol->kind == sk_variable && location != nullptr) {
            a_variable* variable = symbol->variant.variable.ptr;
            if (variable != nullptr && !merge_location_records(&variable->location, location))
                error_at_sym(147, &locator.position, symbol);
        }
    }
    // A block lists the externals it declares, for the debug information.
    if (symbol != nullptr && inside_function() && !at_namespace_scope()) {
        if (symbol->kind == sk_variable && block_extern)
            add_block_extern_declaration(symbol->variant.variable.ptr, FALSE, decl_scope_depth);
        else if (symbol->kind == sk_routine && is_function)
            add_block_extern_declaration(symbol->variant.routine.ptr, TRUE, decl_scope_depth);
    }
    // The initializer.
    a_boolean type_completed = FALSE;
    // The entity is already declared, so its name is visible in its own initializer. Without a
    // symbol one of the branches below still has to read the tokens, or parsing would not reach
    // "," or ";".
    if (initializer && symbol != nullptr && !decl.old_style_params) {
        a_boolean parenthesized = (dresult & dcr_paren_initializer) != 0;
        if (!parenthesized)
            get_token();
        if (storage_class == sc_typedef && gnu_c_mode) {
            scan_type_from_expression(symbol);
        } else {
            a_boolean incomplete = FALSE;
            scan_declaration_initializer(symbol, &locator.position, block_extern, parenthesized,
                                         FALSE, &incomplete, &decl.position);
            // Set when the initializer left the type complete, as for "int a[] = {1, 2};", where
            // the bound comes from the list.
            type_completed = !incomplete;
        }
    } else if (!initializer && symbol != nullptr &&
               (symbol->kind == sk_variable || symbol->kind == sk_static_data_member) &&
               !decl.old_style_params && defined_variable(symbol) != nullptr &&
               !vyr_variable_exempt_from_init_check(decl.spec_info.object_attributes)) {
        // A definition without initializer is default-initialized.
        a_boolean tentative = FALSE;
        // The flags are worked out afresh with no initializer, and the check is made only for
        // definitions. A plain "extern int x;" passes, since its object is initialized elsewhere.
        if (variable_flags(decl, storage_class, type, FALSE, location != nullptr, &tentative) &
            vdf_definition) {
            // A static data member initialized in its class is defined
            // outside it without an initializer.
            a_variable* defined = defined_variable(symbol);
            // With "static const int n = 3;" in class A, the later "const int A::n;" finds
            // init_kind already set and must not be reported as an uninitialized const.
            const a_boolean initialized_in_class =
                symbol->kind == sk_static_data_member && defined->init_kind != 0;
            if (!initialized_in_class && !check_default_initialization(symbol, &locator.position))
                check_new_initializer(symbol, defined->type);
        }
    } else if (initializer && old_style_param != nullptr) {
        // A parameter may not be initialized; the initializer is still read.
        a_boolean parenthesized = (dresult & dcr_paren_initializer) != 0;
        // symbol stays null for old-style parameters, so the parameter's own symbol is handed over
        // to have something to parse against.
        if (!parenthesized)
            get_token();
        scan_declaration_initializer(old_style_param, &locator.position, FALSE, parenthesized, TRUE,
                                     nullptr, &decl.position);
    } else if (initializer && curr_token == tok_assign) {
        // Nothing was declared: the initializer is read and dropped.
        get_token();
        // The value is thrown away; the call only moves the parser past the expression to the ","
        // or ";" after it.
        a_constant scratch;
        scan_constant_expression(&scratch);
    }
    // Objects of incomplete type.
    if (symbol != nullptr && symbol->kind == sk_variable && !is_error_type(type) &&
        !decl.old_style_params) {
        a_variable* variable = symbol->variant.variable.ptr;
        // The type is read from the variable again, because declaring or initializing it may have
        // completed or changed it since the declarator was parsed.
        a_type* final_type = variable != nullptr ? variable->type : type;
        // An extern declaration does not need a complete type, so it does not force the
        // instantiation of a template class.
        if (storage_class != sc_extern)
            instantiate_template_class_if_needed(final_type);
        uint32_t flags = 0;
        a_boolean tentative = FALSE;
        flags =
            variable_flags(decl, storage_class, type, initializer, location != nullptr, &tentative);
        a_boolean definition = (flags & vdf_definition) != 0;
        if (is_incomplete_type(final_type) && !is_error_type(final_type) &&
            !(initializer && type_completed && !is_incomplete_type(final_type))) {
            a_boolean is_void = is_void_type(final_type);
            // An incomplete struct S in "struct S s;" is an error in a function, but at C file
            // scope the definition is tentative and S may be completed later. A tentative void
            // object can never be completed and is an error, and a tentative static one gets a
            // warning in strict mode. The error type keeps later uses from being reported again.
            if (definition && !tentative && (!is_void || cplusplus)) {
                error_at(70, &locator.position);
                variable->type = get_error_type();
            } else if (tentative && is_void) {
                error_at(70, &locator.position);
                variable->type = get_error_type();
            } else if (tentative && strict_mode && storage_class == sc_static) {
                warning_at(70, &locator.position);
            }
        }
        // No object of a class with pure virtual functions left unoverridden.
        if (cplusplus && variable != nullptr && is_abstract_class_type(variable->type)) {
            report_abstract_class_error(322, skip_typerefs(variable->type), &locator.position);
            variable->type = get_error_type();
        }
    }
    free_attribute_list(attributes);
    free_decl_parse_state_list(parse_state.param_list);
    pop_stops();
    // Removed before the test so that the next declarator adds its own set. After "," the first
    // token of that declarator is fetched, and the caller's loop goes round again.
    remove_stop_token(tok_comma);
    if (curr_token == tok_comma) {
        get_token();
        *more = TRUE;
        return;
    }
    expect_token_no_consume(tok_semicolon, 65);
}

} // namespace
