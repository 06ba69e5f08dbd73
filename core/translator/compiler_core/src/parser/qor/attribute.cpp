// GNU attributes: scanning "__attribute__((...))" lists, their free lists,
// their application to types and entities, and the resolution of alias
// attributes at the end of a scope.

#include "parser/qor/attribute.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>

// Scanning turns attribute lists into linked attribute nodes, and separate functions then apply
// those lists to types, variables, fields, routines, labels and using directives. Types are mostly
// changed through marked copies so that other users of a shared type keep the old one, while
// classes and enums are changed in place. An alias cannot be settled when it is seen: it joins a
// pending list, which is searched again when a scope ends. Discarded nodes go to free lists and
// are reused before new storage is taken. The name tables are indexed by the kind enumerations, so
// entries and enumerators must stay in the same order.
const char* attribute_kind_names[atk_last + 1] = {
    "error",   "mode",       "aligned",   "packed",  "unused",
    "used",    "deprecated", "constructor", "destructor", "noreturn",
    "volatile", "pure",      "const",     "weak",    "section",
    "alias",   "malloc",     "nocommon",  "transparent_union", "format",
    "format_arg", "no_instrument_function", "no_check_memory_usage", "strong", "last",
};

// Indexed by mode kind. The integer modes come first and the floating ones after them, an order
// that apply_mode_to_type relies on in its range test and in its size table.
const char* type_mode_kind_names[tmk_last + 1] = {
    "error", "QI", "HI", "SI", "DI", "TI", "SF", "DF", "XF", "TF", "last",
};

// Indexed by format kind. The first and last entries are not formats; the search for a format name
// covers only printf to strftime.
const char* format_attribute_kind_names[fak_last + 1] = {
    "none", "printf", "scanf", "strftime", "last",
};

namespace {

// Nodes given up by free_attribute_list, linked through their own next field. alloc_attribute
// takes from here before it asks for storage.
an_attribute* free_attributes = nullptr;

// One alias attribute waiting for the end of its scope. The node is on exactly one of the two
// lists below: pending until it is resolved, then free.
struct a_pending_alias {
    a_pending_alias* next;
    a_symbol* symbol;
    uintptr_t word; // the scope number of the declaration
    // The pointer from the attribute's string, not a copy of the text, so the text must outlive
    // the attribute node.
    const char* target_name;
    a_source_position position;
};
// New entries are pushed at the front, which is why the pass at the end of a scope meets the
// newest first.
a_pending_alias* pending_aliases = nullptr;
a_pending_alias* free_pending_aliases = nullptr;

// The name equals the entry, or is the entry with two underscores on both
// sides.
a_boolean name_matches(const char* name, const char* entry) {
    // The plain spelling is tried first. For the other one, "__packed__" has length 10 and
    // "packed" has 6, so the lengths differ by 4, the middle starts at offset 2 and the closing
    // underscores at offset 8. A name with underscores on one side only does not match.
    if (std::strcmp(name, entry) == 0)
        return TRUE;
    size_t length = std::strlen(name);
    size_t entry_length = std::strlen(entry);
    return length == entry_length + 4 && std::strncmp(name, "__", 2) == 0 &&
           std::strncmp(name + 2, entry, entry_length) == 0 &&
           std::strcmp(name + 2 + entry_length, "__") == 0;
}

// Returns the index of the first match between first and last inclusive, or -1. Callers pass
// bounds that leave out the "error" and "last" entries, so those words in a source program are not
// taken for real names.
int find_name(const char* name, const char* const* table, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (name_matches(name, table[i]))
            return i;
    }
    return -1;
}

// Works by ranges of the enumeration, so a new kind placed inside a range inherits the answer. The
// kinds outside the ranges are mode, aligned, section, alias, format and format_arg, which are the
// cases scan_attribute_arguments handles.
a_boolean takes_no_arguments(an_attribute_kind kind) {
    return (kind >= atk_packed && kind <= atk_weak) ||
           (kind >= atk_malloc && kind <= atk_transparent_union) ||
           (kind >= atk_no_instrument_function && kind <= atk_strong);
}

// Skips from the "(" after an attribute name to its matching ")", which
// becomes the current token.
void skip_attribute_arguments() {
    // The current token is still the opening parenthesis, so the first pass raises the depth to 1
    // and the matching close brings it back to 0.
    int depth = 0;
    for (;;) {
        a_token_kind token = curr_token;
        // These tokens mean that the closing parenthesis is missing. Stopping in front of them
        // keeps the rest of the declaration for the parser, and it is why callers test for ")"
        // before taking it.
        if (token == tok_end_of_source || token == tok_semicolon || token == tok_lbrace ||
            token == tok_rbrace)
            return;
        if (token == tok_lparen) {
            ++depth;
        } else if (token == tok_rparen) {
            if (--depth == 0)
                return;
        }
        get_token();
    }
}

// Inside the argument list of an attribute: skips to its ")" and takes it.
void skip_rest_of_arguments() {
    // Depth starts at 0 with the opening parenthesis already taken, so the first unnested ")" ends
    // the skip. With "a(b))" left, the depth goes to 1 at "(", back to 0 at the first ")", and the
    // second ")" is taken.
    int depth = 0;
    for (;;) {
        a_token_kind token = curr_token;
        // On a missing ")" nothing more is taken; the current token stays at the semicolon, brace
        // or end of source.
        if (token == tok_end_of_source || token == tok_semicolon || token == tok_lbrace ||
            token == tok_rbrace)
            return;
        if (token == tok_lparen) {
            ++depth;
        } else if (token == tok_rparen) {
            if (depth-- == 0) {
                get_token();
                return;
            }
        }
        get_token();
    }
}

// A constant that must be a non-negative 32-bit value; FALSE otherwise.
a_boolean scan_index_constant(int32_t* value, a_boolean* not_constant) {
    a_constant constant;
    scan_integral_constant_expression(&constant);
    *not_constant = constant.kind != ck_integer;
    // The caller can tell the two failures apart: not_constant is TRUE for an expression that gave
    // no integer, and FALSE for an integer that is negative or too large.
    if (constant.kind != ck_integer)
        return FALSE;
    a_boolean overflow = FALSE;
    int64_t v = get_signed_constant_value(&constant, &overflow);
    // The upper limit makes the narrowing to int32_t exact. Zero is accepted here; whether it
    // makes sense as an index is decided when the attribute is applied.
    if (overflow || v < 0 || v > INT32_MAX)
        return FALSE;
    *value = int32_t(v);
    return TRUE;
}

// The mode of the target's word: the integer mode of an int.
a_type_mode_kind word_mode() {
    // Maps the size of an int in bytes to the mode of the same size, so a 4-byte int gives SI. Any
    // other size gives tmk_error, which makes the mode attribute fail.
    switch (targ_sizeof_int) {
    case 1:
        return tmk_qi;
    case 2:
        return tmk_hi;
    case 4:
        return tmk_si;
    case 8:
        return tmk_di;
    default:
        return tmk_error;
    }
}

// The arguments of one attribute, the "(" consumed; FALSE when they fail.
// *silent is set when the attribute is dropped without a diagnostic.
a_boolean scan_attribute_arguments(an_attribute* attribute, a_boolean* silent,
                                   const char** unknown_format) {
    *silent = FALSE;
    *unknown_format = nullptr;
    switch (attribute->kind) {
    case atk_mode: {
        // A mode is written as a bare identifier, not as an expression, so it is looked up by
        // spelling and no declaration is consulted.
        if (curr_token != tok_identifier)
            return FALSE;
        const char* name = curr_identifier_locator.header->text;
        // The fixed modes are tried before the two aliases "byte" and "word". All of them also
        // accept the form with underscores, such as "__DI__".
        int mode = find_name(name, type_mode_kind_names, tmk_qi, tmk_tf);
        if (mode < 0 && name_matches(name, "byte"))
            mode = tmk_qi;
        if (mode < 0 && name_matches(name, "word")) {
            mode = word_mode();
            if (mode == tmk_error)
                return FALSE;
        }
        if (mode < 0)
            return FALSE;
        attribute->argument = uint32_t(mode);
        get_token();
        return TRUE;
    }
    case atk_aligned: {
        a_constant constant;
        a_source_position position = curr_token_pos;
        scan_integral_constant_expression(&constant);
        // The maximum is stored first and stays in place unless a valid value replaces it. An
        // invalid value is reported, but the attribute is still kept with the maximum, so the
        // caller sees success in both cases.
        attribute->argument = targ_maximum_pack_alignment;
        if (constant.kind == ck_integer) {
            a_boolean negative = FALSE;
            uint64_t value = get_unsigned_constant_value(&constant, &negative);
            if (!negative && is_valid_pack_alignment(value))
                attribute->argument = uint32_t(value);
            else
                error_at(1090, &position);
        }
        return TRUE;
    }
    case atk_section:
    case atk_alias:
        // Only a narrow string literal will do; a wide one makes the attribute fail like a missing
        // one.
        if (curr_token != tok_string_literal || curr_constant.kind != ck_string ||
            is_array_of_wide_char_type(curr_constant.type))
            return FALSE;
        // The text is copied while the literal is still the current token, because curr_constant
        // describes that token and get_token moves on.
        attribute->string = copy_il_string(no_region, curr_constant.variant.string.value);
        get_token();
        return TRUE;
    case atk_format: {
        if (curr_token != tok_identifier)
            return FALSE;
        const char* format_name = curr_identifier_locator.header->text;
        int kind = find_name(format_name, format_attribute_kind_names, fak_printf, fak_strftime);
        // An unknown format name does not stop the scan. Both indexes are still read, so the
        // argument list is used up normally and the caller can drop the attribute with a warning
        // about the name alone.
        attribute->argument = kind < 0 ? uint32_t(fak_last) : uint32_t(kind);
        get_token();
        if (!expect_token(tok_comma, 253))
            return FALSE;
        a_boolean not_constant = FALSE;
        // The not_constant result is ignored for this kind: whatever the reason for a bad index,
        // silent stays FALSE and the caller reports the attribute.
        if (!scan_index_constant(&attribute->format_string_index, &not_constant))
            return FALSE;
        if (!expect_token(tok_comma, 253))
            return FALSE;
        if (!scan_index_constant(&attribute->first_to_check, &not_constant))
            return FALSE;
        // Set only once both indexes were good, so a list with a bad index gets the general
        // argument error and not the warning for the name too.
        if (kind < 0)
            *unknown_format = format_name;
        return TRUE;
    }
    case atk_format_arg: {
        int32_t index = 0;
        a_boolean not_constant = FALSE;
        // A non-constant index drops the attribute silently, while a constant that is negative or
        // out of range is reported by the caller.
        if (!scan_index_constant(&index, &not_constant)) {
            *silent = not_constant;
            return FALSE;
        }
        attribute->argument = uint32_t(index);
        return TRUE;
    }
    // Kinds without arguments never get here, because scan_one_attribute rejects their parenthesis
    // first.
    default:
        internal_error("scan_attribute_arguments: bad attribute kind");
    }
}

// Scans one attribute at the current token; null when none is kept.
an_attribute* scan_one_attribute() {
    // The words const and volatile are keywords and arrive as their own tokens, so their spelling
    // is supplied by hand for the table search.
    const char* name = nullptr;
    if (curr_token == tok_identifier)
        name = curr_identifier_locator.header->text;
    else if (curr_token == tok_const)
        name = "const";
    else if (curr_token == tok_volatile)
        name = "volatile";
    if (name == nullptr) {
        // The comma is a stop token only while this error is reported. The loop in
        // scan_gnu_attributes can then go on with the next attribute if it finds a comma.
        add_stop_token(tok_comma);
        syntax_error(1096);
        remove_stop_token(tok_comma);
        return nullptr;
    }
    // Saved before get_token moves on, since the diagnostics below must point at the attribute
    // name.
    a_source_position position = curr_token_pos;
    int found = find_name(name, attribute_kind_names, atk_mode, atk_strong);
    // In GNU C++ mode these two count as unknown names, so they get the same warning and are
    // dropped with their arguments.
    if (found >= 0 && gnu_cplusplus_mode &&
        (found == atk_nocommon || found == atk_transparent_union))
        found = -1;
    get_token();
    if (found < 0) {
        warning_at_str(1097, &position, name);
        // The arguments of an unknown attribute are skipped by counting parentheses and are not
        // parsed, as nothing is known about their form.
        if (curr_token == tok_lparen) {
            skip_attribute_arguments();
            if (curr_token == tok_rparen)
                get_token();
        }
        return nullptr;
    }
    an_attribute_kind kind = an_attribute_kind(found);
    an_attribute* attribute = alloc_attribute(kind, position);
    if (curr_token == tok_lparen) {
        // An argument list on such a kind, even an empty one, is an error, and the attribute is
        // dropped.
        if (takes_no_arguments(kind)) {
            error_at_str(1094, &position, name);
            skip_attribute_arguments();
            if (curr_token == tok_rparen)
                get_token();
            free_attribute_list(attribute);
            return nullptr;
        }
        get_token();
        a_boolean silent = FALSE;
        const char* unknown_format = nullptr;
        if (!scan_attribute_arguments(attribute, &silent, &unknown_format)) {
            if (!silent)
                error_at_str(1099, &position, name);
            free_attribute_list(attribute);
            // The failure may have left the scan anywhere in the argument list. This moves past
            // its closing parenthesis so that the caller sees a comma or the end of the list.
            skip_rest_of_arguments();
            return nullptr;
        }
        if (curr_token == tok_rparen) {
            get_token();
        } else {
            // Extra tokens before the ")" are reported and skipped, but the attribute itself was
            // complete and is kept.
            error_at(18, &curr_token_pos);
            skip_rest_of_arguments();
        }
        // Tested only after the closing parenthesis was handled, so that dropping the attribute
        // leaves the token stream in the same place as keeping it.
        if (unknown_format != nullptr) {
            warning_at_str(1217, &position, unknown_format);
            free_attribute_list(attribute);
            return nullptr;
        }
        return attribute;
    }
    // No argument list was given. The aligned attribute has a default value, the listed kinds
    // cannot do without arguments and are dropped with an error, and the rest are complete as they
    // stand.
    switch (kind) {
    case atk_aligned:
        attribute->argument = default_aligned_attribute_value();
        break;
    case atk_mode:
    case atk_section:
    case atk_alias:
    case atk_format:
    case atk_format_arg:
        syntax_error(125);
        free_attribute_list(attribute);
        return nullptr;
    default:
        break;
    }
    return attribute;
}

// ---------------------------------------------------------------------------
// Routine types

a_routine_type_supplement* routine_info(a_type* type) {
    // Looks through typedefs and returns null for a type that is not a routine, so callers can
    // pass any type.
    a_type* skipped = skip_typerefs(type);
    return skipped->kind == tk_routine ? skipped->variant.routine.extra_info : nullptr;
}

// A pointer to a routine type: the routine type, else null.
a_type* pointed_to_routine(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    // References are turned away on purpose: the routine flags are only carried over for true
    // pointers.
    if (skipped->kind != tk_pointer || skipped->variant.pointer.is_reference)
        return nullptr;
    a_type* pointee = skip_typerefs(skipped->variant.pointer.type);
    return pointee->kind == tk_routine ? pointee : nullptr;
}

// A copy of a routine type with the routine flag set.
a_type* routine_type_with_flag(a_type* routine_type, uint8_t flag) {
    // Routine types may be shared by many declarations. Setting the flag on the original would
    // give it to all of them, so the caller must use the returned type in place of the old one.
    a_type* copy = make_routine_type_copy(skip_typerefs(routine_type), TRUE);
    copy->flags |= tf_attributed_copy;
    copy->variant.routine.extra_info->byte_2 |= flag;
    return copy;
}

// Meant for noreturn, volatile and const. A volatile routine is treated as noreturn, the old GNU
// spelling for the same thing, so both set one flag.
uint8_t routine_flag_of(an_attribute_kind kind) {
    return kind == atk_const ? rtb_const : rtb_noreturn;
}

// The pointer type with its routine type given the flag; the pointer keeps
// its qualifiers.
a_type* pointer_with_routine_flag(a_type* pointer, uint8_t flag) {
    // The qualifiers are collected before the typedefs are skipped, because they may sit on the
    // layers that skipping removes. They are put back on the finished copy at the end.
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(pointer, TRUE);
    a_type* skipped = skip_typerefs(pointer);
    a_type* routine = routine_type_with_flag(skipped->variant.pointer.type, flag);
    a_type* copy = alloc_type(tk_pointer);
    copy_type_into(skipped, copy);
    // The copied fields still tie the node to the original. The symbol, the types derived from it
    // and its list link belong to the original alone and must not be shared.
    copy->source_corresp.symbol = nullptr;
    copy->derived_types = nullptr;
    copy->next = nullptr;
    copy->flags |= tf_attributed_copy;
    copy->variant.pointer.type = routine;
    if (!qualifiers_are_empty(qualifiers))
        copy = f_make_qualified_type(copy, qualifiers);
    return copy;
}

// Accepts pointers to character types, also through typedefs, but no references. It decides
// whether a parameter can hold a format string.
a_boolean is_char_pointer(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind != tk_pointer || skipped->variant.pointer.is_reference)
        return FALSE;
    return is_character_type(skipped->variant.pointer.type);
}

// The parameter type at a 1-based index (the object parameter first for a
// member routine); null past the end.
a_type* param_type_at(a_type* routine_type, a_routine_type_supplement* info, int32_t index,
                      int32_t* count) {
    int32_t n = 0;
    a_type* result = nullptr;
    // In a member routine the object parameter takes index 1. For a member with one declared
    // parameter, index 1 gives the object parameter, index 2 the declared one, and count is 2.
    if (info->this_class != nullptr) {
        ++n;
        if (n == index)
            result = this_param_type_for_routine_type(routine_type);
    }
    // The loop goes on after the match because the caller also needs the total count. Index 0
    // matches nothing and gives null, like an index past the end.
    for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next) {
        ++n;
        if (n == index)
            result = p->type;
    }
    *count = n;
    return result;
}

// The record pointer is kept in raw bytes of the entity and is therefore read and written with
// memcpy, which needs neither alignment nor a matching type. Without create, an entity that has no
// record gives null, so a caller that only looks must test for it.
a_gnu_entity_attributes* gnu_attributes_in(uint8_t* bytes, a_boolean create) {
    a_gnu_entity_attributes* record = nullptr;
    std::memcpy(&record, bytes, sizeof record);
    if (record == nullptr && create) {
        record = static_cast<a_gnu_entity_attributes*>(
            alloc_in_region(0, sizeof(a_gnu_entity_attributes)));
        // A new record starts with no flags, no section and no alias; later attributes add to the
        // same record.
        std::memset(record, 0, sizeof *record);
        std::memcpy(bytes, &record, sizeof record);
    }
    return record;
}

// Stores the alias for process_pending_attributes_at_scope_end. The scope number of the symbol
// goes with it, since that is how the later pass finds the entries of the scope that is ending.
void record_pending_alias(a_symbol* symbol, const char* name, a_source_position position) {
    a_pending_alias* alias = free_pending_aliases;
    if (alias != nullptr)
        free_pending_aliases = alias->next;
    else
        alias = static_cast<a_pending_alias*>(alloc_in_region(0, sizeof(a_pending_alias)));
    // Clearing a reused node also wipes its free-list link, so the free list head must have been
    // moved on before this.
    std::memset(alias, 0, sizeof *alias);
    alias->symbol = symbol;
    alias->word = uintptr_t(uint32_t(symbol->scope_number));
    alias->target_name = name;
    alias->position = position;
    alias->next = pending_aliases;
    pending_aliases = alias;
}

// A variable that is not local may have any of these attributes. A local one needs storage kind 0
// for weak and alias, and 0 or 1 for used, section and nocommon.
a_boolean local_storage_kind_allows(a_variable* variable, an_attribute_kind kind) {
    if (!(variable->flags2 & vf2_local))
        return TRUE;
    if (kind == atk_weak || kind == atk_alias)
        return variable->storage_kind == 0;
    return variable->storage_kind <= 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists

an_attribute* alloc_attribute(an_attribute_kind kind, a_source_position position) {
    // The limits exclude the "error" and "last" kinds, so the kind of every node made here is a
    // valid index into attribute_kind_names.
    if (kind < atk_mode || kind > atk_strong)
        assertion_failed(__FILE__, __LINE__, "alloc_attribute:", "bad kind");
    an_attribute* attribute = free_attributes;
    if (attribute != nullptr)
        free_attributes = attribute->next;
    else
        attribute = static_cast<an_attribute*>(alloc_in_region(0, sizeof(an_attribute)));
    // The head of the free list was advanced above; clearing the node first would lose the
    // remaining free nodes. After this the next link is null, so a new node is a list of length
    // one.
    std::memset(attribute, 0, sizeof *attribute);
    attribute->kind = kind;
    attribute->position = position;
    return attribute;
}

// Keeps the order and gives null for an empty list. The nodes are new, but the copies share the
// string pointers of the originals.
an_attribute* copy_attribute_list(an_attribute* list) {
    an_attribute* head = nullptr;
    an_attribute** tail = &head;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind < atk_mode || a->kind > atk_strong)
            assertion_failed(__FILE__, __LINE__, "copy_attribute_list:", "bad kind");
        an_attribute* copy = alloc_attribute(a->kind, a->position);
        copy->argument = a->argument;
        copy->string = a->string;
        copy->format_string_index = a->format_string_index;
        copy->first_to_check = a->first_to_check;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

// Gives up the whole chain from the node on, not just the one node. To release a single node, its
// next link must be cut first. The strings are left alone, since entities and pending aliases may
// still point to them.
void free_attribute_list(an_attribute* list) {
    if (list == nullptr)
        return;
    an_attribute* last = list;
    while (last->next != nullptr)
        last = last->next;
    // The list is spliced in front of the free list in one step once its last node is found, so
    // its nodes are not relinked one by one.
    last->next = free_attributes;
    free_attributes = list;
}

// Returns the address of the null link at the end, which is head itself for an empty list, so the
// caller can append by storing through the result.
an_attribute** attribute_list_tail(an_attribute** head) {
    an_attribute** tail = head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    return tail;
}

// Joins any number of consecutive attribute groups into one list in source order. For "((packed,
// aligned(8)))" the result is packed followed by aligned, with argument 8 if that is a valid
// alignment. Null means that nothing was kept, either because no group was there or because every
// attribute was dropped.
an_attribute* scan_gnu_attributes(uint32_t* marker, a_source_position* position) {
    an_attribute* head = nullptr;
    an_attribute** tail = &head;
    while (curr_token == tok_attribute) {
        get_token();
        expect_token(tok_lparen, 125);
        expect_token(tok_lparen, 125);
        // The closing parenthesis is a stop token for the whole list and is removed after both
        // have been expected, so each group leaves the stop tokens balanced.
        add_stop_token(tok_rparen);
        // An empty list between the double parentheses is accepted without a diagnostic.
        if (curr_token != tok_rparen) {
            for (;;) {
                an_attribute* attribute = scan_one_attribute();
                if (attribute != nullptr) {
                    *tail = attribute;
                    tail = &attribute->next;
                }
                // Something other than a separator follows the attribute. After the error the loop
                // goes on only if the current token is a comma; otherwise the group is closed.
                if (curr_token != tok_comma && curr_token != tok_rparen) {
                    add_stop_token(tok_comma);
                    syntax_error(253);
                    remove_stop_token(tok_comma);
                }
                if (curr_token != tok_comma)
                    break;
                get_token();
            }
        }
        expect_token(tok_rparen, 18);
        expect_token(tok_rparen, 18);
        remove_stop_token(tok_rparen);
        // Marker and position describe the token after the last group. They are written only when
        // a group was read, so the caller must set them beforehand if it reads them in any case.
        if (marker != nullptr)
            *marker = curr_token_tsn;
        if (position != nullptr)
            *position = curr_token_pos;
    }
    return head;
}

// ---------------------------------------------------------------------------
// Types

a_type* apply_mode_to_type(a_type* type, a_type_mode_kind mode, a_source_position* position) {
    // The zero mode stands for no mode at all and leaves the type as it is.
    if (mode == tmk_error)
        return type;
    if (mode > tmk_tf)
        assertion_failed(__FILE__, __LINE__, "apply_mode_to_type:", "bad mode");
    // The result is built from a bare basic type, so the qualifiers of the original, including
    // those on typedefs, are kept aside and added back at the end.
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, TRUE);
    a_type* skipped = skip_typerefs(type);
    // An integer mode needs an integer type and a floating mode a floating type. Any other pairing
    // is an error and returns the type unchanged, so callers can go on with the result.
    a_boolean integer_mode = mode <= tmk_ti;
    a_boolean fits = integer_mode ? skipped->kind == tk_integer : skipped->kind == tk_float;
    if (!fits) {
        error_at_type(1088, position, type);
        return type;
    }
    // Sizes in bytes, indexed by mode: QI is 1, HI 2, SI 4, DI 8 and TI 16, then SF 4, DF 8, XF 12
    // and TF 16. The first entry is a filler for the error kind.
    static const uint8_t sizes[] = {0, 1, 2, 4, 8, 16, 4, 8, 12, 16};
    uint64_t size = sizes[mode];
    a_type* result = nullptr;
    if (integer_mode) {
        // The size is turned into bits and the signedness of the original is kept. With 8-bit
        // characters, mode SI on an unsigned type asks for an unsigned kind of 4 * 8 = 32 bits.
        int kind = int_kind_for_bit_size(int(size * uint64_t(targ_char_bit)),
                                         is_signed_integer_type(skipped));
        if (kind != no_integer_kind)
            result = get_integer_type(an_integer_kind(kind));
    } else {
        // The first kind of the wanted size wins. Where double and long double are both 8 bytes,
        // mode DF gives double.
        for (a_float_kind kind : {fk_float, fk_double, fk_long_double}) {
            a_type* candidate = get_float_type(kind);
            set_type_size(candidate);
            if (candidate->size == size) {
                result = candidate;
                break;
            }
        }
    }
    // The target has no type of this size, for example no 16-byte integer. The declared type stays
    // in use after the error.
    if (result == nullptr) {
        error_at(1089, position);
        return type;
    }
    if (!qualifiers_are_empty(qualifiers))
        result = f_make_qualified_type(result, qualifiers);
    return result;
}

// Changes the type node itself, so it must belong to the caller: a copy made by
// make_attributed_type, or a class or enum whose every user is meant to see the change.
void apply_attributes_to_type(an_attribute* list, a_type* type, a_boolean in_typedef) {
    if (type->kind == tk_typeref && !(type->flags & tf_attributed_copy))
        assertion_failed(__FILE__, __LINE__, "apply_attributes_to_type:", "type is a typedef");
    a_type* skipped = skip_typerefs(type);
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        switch (a->kind) {
        case atk_mode: {
            a_type* moded = apply_mode_to_type(skipped, a_type_mode_kind(a->argument),
                                               &a->position);
            a_type* m = skip_typerefs(moded);
            // The new kind is written into the existing node instead of replacing it, since the
            // caller holds this node. When the mode failed or changed nothing, the same node comes
            // back and is left alone.
            if (m != skipped && m->kind == skipped->kind) {
                if (m->kind == tk_integer)
                    skipped->variant.integer.int_kind = m->variant.integer.int_kind;
                else
                    skipped->variant.floating.float_kind = m->variant.floating.float_kind;
                skipped->size = m->size;
                // An alignment given by an earlier aligned attribute outlives the mode. With
                // "aligned(16), mode(DI)" the size becomes 8 and the alignment stays 16.
                if (!(skipped->flags & tf_explicit_alignment))
                    skipped->alignment = m->alignment;
            }
            break;
        }
        case atk_aligned:
            skipped->alignment = uint8_t(a->argument);
            skipped->flags |= tf_explicit_alignment;
            break;
        case atk_packed:
            // Packing must be known when the class or enum is defined, so on a typedef it only
            // draws a warning.
            if (in_typedef) {
                warning_at(1100, &a->position);
            } else if (skipped->kind == tk_integer &&
                       (skipped->variant.integer.int_flags & itf_enum)) {
                skipped->variant.integer.int_flags |= itf_packed_enum;
            } else if (is_class_kind_type(skipped)) {
                skipped->variant.class_struct_union.class_flags3 |= ctf3_packed;
                skipped->alignment = 1;
            } else {
                error_at_type(1091, &a->position, type);
            }
            break;
        case atk_unused:
            skipped->flags2 |= tf2_unused_ok;
            break;
        case atk_deprecated:
            skipped->source_corresp.flags3 |= scf3_deprecated;
            break;
        case atk_noreturn:
        case atk_volatile:
        case atk_const:
            // Only a pointer to a routine can take these flags here; routines themselves get them
            // in apply_routine_attributes.
            if (pointed_to_routine(skipped) == nullptr) {
                warning_at_type(1142, &a->position, type);
            } else {
                // The pointer node may be edited in place, but the routine type behind it may have
                // other users, so it is replaced by a flagged copy.
                a_type* routine = routine_type_with_flag(
                    skipped->variant.pointer.type, routine_flag_of(a->kind));
                skipped->variant.pointer.type = routine;
            }
            break;
        case atk_transparent_union: {
            if (skipped->kind != tk_union) {
                error_at_type(1107, &a->position, type);
                break;
            }
            // On a typedef the union must be complete, and each member must be as large as the
            // union. A union of an int and a pointer passes where both are 4 bytes and fails where
            // the pointer has 8. Outside a typedef the flag is set without this check.
            if (in_typedef) {
                if (skipped->flags & tf_incomplete) {
                    warning_at(1108, &a->position);
                    break;
                }
                a_boolean ok = TRUE;
                for (a_field* f = skipped->variant.class_struct_union.field_list; f != nullptr;
                     f = f->next) {
                    if (skip_typerefs(f->type)->size == skipped->size)
                        continue;
                    a_symbol* symbol = f->source_corresp.symbol;
                    if (symbol != nullptr && f->source_corresp.name != nullptr)
                        warning_at_sym_type(1109, &a->position, symbol, type);
                    else
                        warning_at_type2(1110, &a->position, type, f->type);
                    ok = FALSE;
                    // The first member of a different size is enough to refuse the attribute, so
                    // only one warning is given for the union.
                    break;
                }
                if (!ok)
                    break;
            }
            skipped->variant.class_struct_union.class_flags3 |= ctf3_transparent_union;
            break;
        }
        default:
            warning_at_type(1091, &a->position, type);
            break;
        }
    }
}

// Returns a new type with the attributes applied and leaves the given one as it was. The
// attributes go on the unqualified copy, and the qualifiers are added around it afterwards.
a_type* make_attributed_type(a_type* type, an_attribute* list, a_boolean in_typedef) {
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, TRUE);
    a_type* skipped = skip_typerefs(type);
    // A copied class or enum would be a second type beside the declared one. Callers must handle
    // those in place, as apply_attributes_to_typedef does.
    if (is_class_kind_type(skipped) ||
        (skipped->kind == tk_integer && (skipped->variant.integer.int_flags & itf_enum)))
        assertion_failed(__FILE__, __LINE__, "make_attributed_type:", "class or enum type");
    a_type* copy = alloc_type(skipped->kind);
    copy_type_into(skipped, copy);
    copy->source_corresp.symbol = nullptr;
    copy->source_corresp.name = nullptr;
    copy->derived_types = nullptr;
    copy->next = nullptr;
    // The mark lets apply_attributes_to_type tell such a copy from a typedef that was passed by
    // mistake.
    copy->flags |= tf_attributed_copy;
    apply_attributes_to_type(list, copy, in_typedef);
    if (!qualifiers_are_empty(qualifiers))
        return f_make_qualified_type(copy, qualifiers);
    return copy;
}

// Handles just the attributes that change the type of a declaration and passes over the others in
// silence, since they concern the entity and are dealt with when it exists. Each step works on the
// result of the one before.
a_type* apply_type_attributes(an_attribute* list, a_type* type) {
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        switch (a->kind) {
        case atk_mode:
            type = apply_mode_to_type(type, a_type_mode_kind(a->argument), &a->position);
            break;
        case atk_noreturn:
        case atk_volatile:
        case atk_const:
            // A pointer gets a flagged routine type. A plain routine type is left without a
            // warning, because apply_routine_attributes sets the flag for the routine itself.
            if (pointed_to_routine(type) != nullptr)
                type = pointer_with_routine_flag(type, routine_flag_of(a->kind));
            else if (skip_typerefs(type)->kind != tk_routine)
                warning_at_type(1142, &a->position, type);
            break;
        default:
            break;
        }
    }
    return type;
}

// Applies the mode attributes and removes them from the list, so that they are not applied again
// later. The list head may change. For a class or enum both the type and the list stay as they
// are, modes included.
a_type* extract_mode_attributes(a_type* type, an_attribute** list) {
    a_type* skipped = skip_typerefs(type);
    if (is_class_kind_type(skipped) ||
        (skipped->kind == tk_integer && (skipped->variant.integer.int_flags & itf_enum)))
        return type;
    // Walking by link address makes the removal of the first node the same as any other. The link
    // moves on only past nodes that stay.
    for (an_attribute** link = list; *link != nullptr;) {
        an_attribute* a = *link;
        if (a->kind != atk_mode) {
            link = &a->next;
            continue;
        }
        *link = a->next;
        // Without this cut free_attribute_list would take the rest of the caller's list as well.
        a->next = nullptr;
        type = apply_mode_to_type(type, a_type_mode_kind(a->argument), &a->position);
        free_attribute_list(a);
    }
    return type;
}

// Works on a filtered copy of the list, because the caller still owns the original and may need it
// again.
void apply_attributes_to_typedef(an_attribute* list, a_type* typedef_type, a_boolean reuse) {
    // Modes and routine flags were applied to the declared type already.
    an_attribute* own = nullptr;
    an_attribute** tail = &own;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind == atk_mode || a->kind == atk_noreturn || a->kind == atk_volatile ||
            a->kind == atk_const)
            continue;
        // The copy covers the whole rest of the list, so its tail is released and the link cut,
        // which leaves just this one attribute.
        an_attribute* copy = copy_attribute_list(a);
        free_attribute_list(copy->next);
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    list = own;
    if (list == nullptr)
        return;
    // Gives the filtered copy back on each of the returns below.
    struct a_list_release {
        an_attribute* list;
        ~a_list_release() { free_attribute_list(list); }
    } release{own};
    a_type* underlying = typedef_type->kind == tk_typeref ? typedef_type->variant.typeref.type
                                                            : typedef_type;
    a_type* skipped = skip_typerefs(underlying);
    a_boolean in_place =
        reuse && ((skipped->kind == tk_integer && (skipped->variant.integer.int_flags & itf_enum) &&
                   !(skipped->flags & tf_incomplete)) ||
                  is_class_kind_type(skipped));
    if (in_place) {
        apply_attributes_to_type(list, skipped, TRUE);
        return;
    }
    if (is_class_kind_type(skipped) ||
        (skipped->kind == tk_integer && (skipped->variant.integer.int_flags & itf_enum))) {
        // A class or enum named by the typedef is changed in place.
        apply_attributes_to_type(list, skipped, TRUE);
        return;
    }
    a_type* copy = make_attributed_type(underlying, list, TRUE);
    if (typedef_type->kind == tk_typeref) {
        typedef_type->variant.typeref.type = copy;
        // The typedef node has an alignment of its own besides that of the type it names, so an
        // aligned attribute is recorded in both.
        for (an_attribute* a = list; a != nullptr; a = a->next) {
            if (a->kind == atk_aligned) {
                typedef_type->alignment = uint8_t(a->argument);
                typedef_type->flags |= tf_explicit_alignment;
            }
        }
    }
}

void apply_attributes_to_entity(an_attribute* list, a_variable* variable) {
    a_symbol* symbol = variable->source_corresp.symbol;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        // The name is only used in the diagnostic for attributes that the storage of a local
        // variable rules out.
        const char* name = attribute_kind_names[a->kind];
        switch (a->kind) {
        // These act on the type of the variable and leave nothing to do for the variable itself.
        case atk_mode:
        case atk_noreturn:
        case atk_volatile:
        case atk_const:
            break;
        case atk_aligned:
            variable_gnu_attributes(variable, TRUE)->alignment = uint8_t(a->argument);
            break;
        case atk_unused:
            variable->flags2 |= vf2_unused_ok;
            break;
        case atk_deprecated:
            variable->source_corresp.flags3 |= scf3_deprecated;
            break;
        case atk_used:
        case atk_section:
        case atk_nocommon:
        case atk_weak:
        case atk_alias:
            // The five kinds share one check of the storage and are told apart only after it has
            // passed.
            if (!local_storage_kind_allows(variable, a->kind)) {
                error_at_str(1112, &a->position, name);
                break;
            }
            if (a->kind == atk_used)
                variable->flags |= vf_needed;
            else if (a->kind == atk_section)
                variable_gnu_attributes(variable, TRUE)->section = a->string;
            else if (a->kind == atk_nocommon)
                variable_gnu_attributes(variable, TRUE)->flags |= gaf_nocommon;
            else if (a->kind == atk_weak)
                variable_gnu_attributes(variable, TRUE)->flags |= gaf_weak;
            else if (symbol != nullptr)
                record_pending_alias(symbol, a->string, a->position);
            break;
        case atk_transparent_union: {
            a_type* type = skip_typerefs(variable->type);
            // Makes sense only for a parameter whose type is a union. An incomplete union, or one
            // with members of different sizes, is passed over without a diagnostic.
            if (!(variable->flags2 & vf2_parameter)) {
                error_at(1111, &a->position);
            } else if (type->kind != tk_union) {
                error_at_type(1107, &a->position, variable->type);
            } else if (!(type->flags & tf_incomplete)) {
                a_boolean all_same = TRUE;
                for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr;
                     f = f->next)
                    if (skip_typerefs(f->type)->size != type->size)
                        all_same = FALSE;
                // The flag is put on the parameter entry of the routine type, so just this
                // parameter is affected and not the union type as a whole.
                if (all_same && variable->param_type != nullptr)
                    variable->param_type->flags2 |= 0x02;
            }
            break;
        }
        default:
            if (symbol != nullptr)
                warning_at_sym(1092, &a->position, symbol);
            break;
        }
    }
}

// A member's aligned attribute, limited by the packing in force.
static uint8_t member_alignment(const an_attribute* a) {
    uint8_t alignment = uint8_t(a->argument);
    // Zero means that no packing is in force. With packing 4, aligned(8) gives 4 and aligned(2)
    // stays 2; without packing, aligned(8) gives 8.
    uint8_t pack = curr_pack_alignment();
    return pack != 0 && pack < alignment ? pack : alignment;
}

// Attributes are applied in list order and each override replaces the one before, so of packed and
// aligned the later one decides the alignment.
void apply_field_attributes(an_attribute* list, a_field* field) {
    a_symbol* symbol = field->source_corresp.symbol;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        switch (a->kind) {
        case atk_aligned:
            set_field_alignment_override(field, member_alignment(a));
            break;
        case atk_packed:
            set_field_alignment_override(field, 1);
            field->flags |= ff_packed;
            break;
        case atk_deprecated:
            field->source_corresp.flags3 |= scf3_deprecated;
            break;
        case atk_mode:
            break;
        default:
            if (symbol != nullptr)
                warning_at_sym(1092, &a->position, symbol);
            break;
        }
    }
}

// Unlike apply_field_attributes, this can only raise the alignment. A field that already has 4
// goes to 8 for aligned(8) and keeps 4 for aligned(2). Other kinds are ignored without a warning.
void apply_specifier_alignment(an_attribute* list, a_field* field) {
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind != atk_aligned)
            continue;
        uint8_t alignment = member_alignment(a);
        if (alignment > field_alignment_override(field))
            set_field_alignment_override(field, alignment);
    }
}

void apply_routine_attributes(an_attribute* list, a_routine* routine) {
    a_symbol* symbol = routine->source_corresp.symbol;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        switch (a->kind) {
        case atk_unused:
            routine->flags2 |= rf2_unused_ok;
            break;
        case atk_used:
            // Both flags are set, since a routine with this attribute must be kept even if no call
            // to it is seen.
            routine->flags2 |= rf2_used | rf2_needed;
            break;
        case atk_pure:
            routine_gnu_attributes(routine, TRUE)->flags |= gaf_pure;
            break;
        case atk_weak:
            routine_gnu_attributes(routine, TRUE)->flags |= gaf_weak;
            break;
        case atk_malloc:
            routine_gnu_attributes(routine, TRUE)->flags |= gaf_malloc;
            break;
        case atk_no_instrument_function:
            routine_gnu_attributes(routine, TRUE)->flags |= gaf_no_instrument_function;
            break;
        case atk_no_check_memory_usage:
            routine_gnu_attributes(routine, TRUE)->flags |= gaf_no_check_memory_usage;
            break;
        case atk_deprecated:
            routine->source_corresp.flags3 |= scf3_deprecated;
            break;
        case atk_constructor:
        case atk_destructor:
            routine_gnu_attributes(routine, TRUE)->flags |=
                a->kind == atk_constructor ? gaf_constructor : gaf_destructor;
            // Such a routine is run by the program's startup or exit code and not by a call in the
            // source, so it is marked as referenced and needed here.
            routine->source_corresp.flags3 |= scf3_referenced;
            routine->flags2 |= rf2_needed;
            break;
        case atk_noreturn:
        case atk_volatile:
        case atk_const:
            // The routine gets its own flagged copy of the type. Several such attributes build on
            // each other, as each copy starts from the current type.
            if (skip_typerefs(routine->type)->kind == tk_routine)
                routine->type = routine_type_with_flag(routine->type, routine_flag_of(a->kind));
            break;
        case atk_section:
            routine_gnu_attributes(routine, TRUE)->section = a->string;
            break;
        case atk_alias:
            // An inline definition gives way to the alias. Clearing the defined flag after the
            // warning keeps the pass at the end of the scope from reporting the routine as both
            // defined and aliased.
            if ((routine->flags1 & rf1_inline) && routine_has_definition(routine)) {
                warning_at(1169, &a->position);
                routine->source_corresp.flags3 &= uint8_t(~scf3_defined);
            }
            if (symbol != nullptr)
                record_pending_alias(symbol, a->string, a->position);
            break;
        case atk_format:
        case atk_format_arg: {
            a_routine_type_supplement* info = routine_info(routine->type);
            // Without a prototype there are no parameters to check the indexes against, so the
            // attribute is dropped silently.
            if (info == nullptr || !(info->flags3 & rtf3_prototyped))
                break;
            int32_t index = a->kind == atk_format ? a->format_string_index : int32_t(a->argument);
            int32_t count = 0;
            // Take f(int, const char*, ...) with format(printf, 2, 3): count is 2, parameter 2 is
            // a character pointer, and 3 equals count + 1, so all checks pass. In a member routine
            // the object parameter comes first, and the same attribute needs 3 and 4.
            a_type* param = param_type_at(skip_typerefs(routine->type), info, index, &count);
            a_boolean error = FALSE;
            a_boolean variadic = (info->flags3 & rtf3_has_ellipsis) != 0;
            // Without an ellipsis there are no variable arguments to check, so only 0 is accepted
            // for the first one.
            if (a->kind == atk_format && !variadic) {
                if (a->first_to_check != 0) {
                    error_at_sym(1135, &a->position, symbol);
                    error = TRUE;
                }
            }
            if (!error && index > count) {
                error_at(1137, &a->position);
                error = TRUE;
            }
            // This also catches index 0, for which param_type_at finds no parameter.
            if (!error && (param == nullptr || !is_char_pointer(param))) {
                error_at(1138, &a->position);
                error = TRUE;
            }
            // The variable arguments begin right after the last named parameter. Zero is allowed
            // and means that the arguments are not to be checked.
            if (!error && a->kind == atk_format && variadic && a->first_to_check > 0 &&
                a->first_to_check != count + 1) {
                error_at(1136, &a->position);
                error = TRUE;
            }
            if (error)
                break;
            // Code 0 means that there is nothing to record: the indexes of strftime, or of a
            // format with 0 as first argument, have been checked but leave the type unchanged.
            uint8_t code = 0;
            if (a->kind == atk_format_arg)
                code = 3;
            else if (a->first_to_check > 0 &&
                     (a->argument == fak_printf || a->argument == fak_scanf))
                code = uint8_t(a->argument);
            if (code == 0)
                break;
            a_type* copy = make_routine_type_copy(skip_typerefs(routine->type), TRUE);
            copy->flags |= tf_attributed_copy;
            a_routine_type_supplement* copy_info = copy->variant.routine.extra_info;
            // The old format bits are cleared first, so a second format attribute replaces the
            // earlier one instead of mixing with it. The other flags in the byte are kept.
            copy_info->byte_2 = uint8_t((copy_info->byte_2 & ~rtb_format_kind) |
                                        (code << rtb_format_kind_shift));
            copy_info->value_1 = int16_t(index);
            routine->type = copy;
            break;
        }
        default:
            if (symbol != nullptr)
                warning_at_sym(1092, &a->position, symbol);
            break;
        }
    }
}

// An unused label is marked as referenced, as if a goto named it. Any other kind gets a warning
// when the label has a symbol.
void apply_statement_attributes(an_attribute* list, a_label* label) {
    a_symbol* symbol = label->source_corresp.symbol;
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind == atk_unused)
            label->source_corresp.flags3 |= scf3_referenced;
        else if (symbol != nullptr)
            warning_at_sym(1092, &a->position, symbol);
    }
}

void apply_using_directive_attributes(an_attribute* list, a_using_declaration* directive,
                                      a_namespace* nominated) {
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind != atk_strong) {
            warning_at_str(1097, &a->position, attribute_kind_names[a->kind]);
            continue;
        }
        // A negative depth means that no scope is open, which is treated like the file scope.
        // Inside a function or class the strong attribute is an error.
        uint8_t kind = curr_scope_depth >= 0 ? scope_stack[curr_scope_depth].kind : ssk_file;
        if (kind != ssk_file && kind != ssk_namespace && kind != ssk_namespace_extension) {
            error_at(1300, &a->position);
            continue;
        }
        directive->byte_1 |= 0x01;
        (void)nominated;
    }
}

// Only checks and reports; nothing is applied to the parameter. Mode and unused pass in silence,
// aligned is an error, and the rest give a warning that names the parameter if it has a symbol.
void check_param_attributes(a_symbol* symbol, an_attribute* list) {
    for (an_attribute* a = list; a != nullptr; a = a->next) {
        if (a->kind == atk_mode || a->kind == atk_unused)
            continue;
        if (a->kind == atk_aligned)
            error_at_str(1106, &a->position, attribute_kind_names[a->kind]);
        else if (symbol != nullptr)
            warning_at_sym(1092, &a->position, symbol);
        else
            warning_at(1093, &a->position);
    }
}

void check_param_list_attributes(decl_param_entry* list) {
    for (decl_param_entry* p = list; p != nullptr; p = p->next)
        check_param_attributes(p->symbol, p->attributes);
}

// Must run while the ending scope is still on the scope stack, since both the scope number and the
// lookup of the target depend on it. By then the target may have been declared after the alias.
void process_pending_attributes_at_scope_end() {
    // The aliases declared in the ending scope (all of them at the end of
    // the file scope), newest first.
    a_boolean all = curr_scope_depth <= 0;
    uint32_t number = all ? 0 : uint32_t(scope_stack[curr_scope_depth].number);
    for (a_pending_alias** link = &pending_aliases; *link != nullptr;) {
        a_pending_alias* alias = *link;
        // An alias from another scope stays on the list until that scope ends, or until the file
        // scope takes whatever is left.
        if (!all && uint32_t(alias->word) != number) {
            link = &alias->next;
            continue;
        }
        *link = alias->next;
        a_symbol* symbol = alias->symbol;
        a_symbol* entity_symbol = fundamental_symbol(symbol);
        a_boolean is_variable = entity_symbol->kind == sk_variable ||
                                entity_symbol->kind == sk_static_data_member;
        a_boolean is_routine = entity_symbol->kind == sk_routine ||
                               entity_symbol->kind == sk_member_function;
        if (!is_variable && !is_routine)
            assertion_failed(__FILE__, __LINE__, "process_pending_attributes_at_scope_end:",
                             "bad entity kind");
        a_source_corresp* entity = source_corresp_for_symbol(entity_symbol);
        // An alias stands in place of a definition, so an entity that has both is reported. The
        // alias is still resolved afterwards.
        if (entity != nullptr && (entity->flags3 & scf3_defined))
            error_at(1154, &symbol->position);
        identifier_locator locator = null_locator;
        find_or_enter_identifier(alias->target_name, uint32_t(std::strlen(alias->target_name)),
                                 &locator);
        // The locator takes the position of the aliased symbol, as the target name itself comes
        // from a string and not from an identifier token.
        locator.position = symbol->position;
        a_symbol* target = lookup_identifier_with_options(&locator, 0);
        a_gnu_entity_attributes* record =
            is_variable ? variable_gnu_attributes(entity_symbol->variant.variable.ptr, TRUE)
                        : routine_gnu_attributes(entity_symbol->variant.routine.ptr, TRUE);
        // An unknown target is only a warning, because it may be known to the linker alone. The
        // record then holds the name instead of an entity.
        if (target == nullptr) {
            record->alias_name = alias->target_name;
            warning_at_str(1152, &alias->position, alias->target_name);
        } else {
            a_boolean target_variable =
                target->kind == sk_variable || target->kind == sk_static_data_member;
            a_boolean target_routine =
                target->kind == sk_routine || target->kind == sk_member_function;
            // A variable can only stand for a variable and a routine for a routine. On a mismatch
            // the record gets neither a target nor a name.
            if ((is_variable && target_variable) || (is_routine && target_routine)) {
                record->alias_target = target_variable
                                           ? static_cast<void*>(target->variant.variable.ptr)
                                           : static_cast<void*>(target->variant.routine.ptr);
                // Counts as a use of the target, which otherwise might appear nowhere else in the
                // source.
                record_symbol_reference(0x1, target, symbol->position, FALSE);
            } else {
                error_at_sym(1153, &symbol->position, target);
            }
        }
        // The node was unlinked from the pending list above, so its next link is free to be used
        // for the free list.
        alias->next = free_pending_aliases;
        free_pending_aliases = alias;
    }
}

// Adds the noreturn, const and format information of the other type to the composite. The
// composite comes back unchanged when both are the same type or either is not a routine; otherwise
// the caller must use the returned type, as the change is made on a copy.
a_type* merge_routine_type_flags(a_type* composite, a_type* other) {
    a_type* c = skip_typerefs(composite);
    a_type* o = skip_typerefs(other);
    if (c == o || c->kind != tk_routine || o->kind != tk_routine)
        return composite;
    a_routine_type_supplement* ci = c->variant.routine.extra_info;
    a_routine_type_supplement* oi = o->variant.routine.extra_info;
    uint8_t wanted = oi->byte_2 & (rtb_noreturn | rtb_const | rtb_format_kind);
    // If every wanted bit is there already no copy is made, which also covers another type without
    // any of these flags.
    if ((ci->byte_2 & wanted) == wanted)
        return composite;
    a_type* copy = make_routine_type_copy(c, TRUE);
    copy->flags |= tf_attributed_copy;
    copy->variant.routine.extra_info->byte_2 |= wanted;
    // The index of the format parameter has a meaning only together with the format kind, so it is
    // carried over along with those bits.
    if (oi->byte_2 & rtb_format_kind)
        copy->variant.routine.extra_info->value_1 = oi->value_1;
    return copy;
}

// Looks through typedefs and answers FALSE for a type that is not a routine, so no check is needed
// before the call.
a_boolean routine_type_is_noreturn(a_type* routine_type) {
    a_routine_type_supplement* info = routine_info(routine_type);
    return info != nullptr && (info->byte_2 & rtb_noreturn) != 0;
}

// The record pointer sits at offset 8 of the variable's spare bytes. Pass TRUE to store something,
// and FALSE to look without creating a record.
a_gnu_entity_attributes* variable_gnu_attributes(a_variable* variable, a_boolean create) {
    return gnu_attributes_in(&variable->bytes_1[8], create);
}

a_gnu_entity_attributes* routine_gnu_attributes(a_routine* routine, a_boolean create) {
    return gnu_attributes_in(&routine->bytes_1[8], create);
}

// Checks that each name table ends where its enumeration does. This finds a table with a name too
// many, but not two names that were swapped.
void attribute_one_time_init() {
    if (std::strcmp(type_mode_kind_names[tmk_last], "last") != 0)
        internal_error("attribute_one_time_init: initialization of type_mode_kind_names is bad");
    if (std::strcmp(format_attribute_kind_names[fak_last], "last") != 0)
        internal_error("attribute_one_time_init: init of format_attribute_kind_names is bad");
    if (std::strcmp(attribute_kind_names[atk_last], "last") != 0)
        internal_error("attribute_one_time_init: initialization of attribute_kind_names is bad");
}

// Forgets all three lists without walking them. Nodes from before the reset must not be reused,
// and an alias still pending is dropped without being resolved.
void attribute_reset() {
    free_attributes = nullptr;
    free_pending_aliases = nullptr;
    pending_aliases = nullptr;
}
