#include "parser/qor/pragma.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMessageBridge.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/types.h"

#include <cstring>

a_pragma_kind_description* pragma_kind_table[number_of_pragma_kinds];
a_pragma_kind_description* pragma_name_list = nullptr;

namespace {

a_pending_pragma* free_pending_pragmas = nullptr;

constexpr int message_must_precede_declaration = 606;
constexpr int message_must_precede_statement = 607;
constexpr int message_must_precede_either = 608;

void register_vendor_pragma_kinds();

} // namespace

a_pragma_kind_description* add_pragma_kind_description(uint8_t kind, a_pragma_binding_kind binding,
                                                       a_pending_pragma_handler handler,
                                                       a_boolean not_by_name, uint8_t flags_a,
                                                       int32_t severity) {
    if (kind >= number_of_pragma_kinds)
        internal_error("add_pragma_kind_description: bad pragma kind");
    if (pragma_kind_table[kind])
        internal_error("add_pragma_kind_description: duplicate pragma kind");
    if (binding > pbk_directive)
        assertion_failed(__FILE__, __LINE__, "add_pragma_kind_description:", "bad binding kind");
    if (binding == pbk_next && !(flags_a & (pka_declarations | pka_statements)))
        assertion_failed(__FILE__, __LINE__,
                         "add_pragma_kind_description:", "bad next_construct binding");
    auto* d = static_cast<a_pragma_kind_description*>(
        alloc_in_region(0, sizeof(a_pragma_kind_description)));
    std::memset(d, 0, sizeof *d);
    d->kind = kind;
    d->binding = binding;
    d->handler = handler;
    d->flags_a = flags_a;
    d->flags_b = pkb_in_pragma_operator | (not_by_name ? pkb_not_by_name : 0);
    d->severity = severity;
    pragma_kind_table[kind] = d;
    if (!not_by_name) {
        d->next = pragma_name_list;
        pragma_name_list = d;
    }
    return d;
}

void init_pragma_kind_descriptions() {
    for (a_pragma_kind_description*& d : pragma_kind_table)
        d = nullptr;
    pragma_name_list = nullptr;
    free_pending_pragmas = nullptr;
    // The other kinds named by #pragma lines come with the directive
    // processing.
    add_pragma_kind_description(pk_argsused, pbk_next, nullptr, TRUE, pka_declarations, 1);
    add_pragma_kind_description(pk_varargs, pbk_next, nullptr, TRUE, pka_declarations, 1);
    add_pragma_kind_description(pk_notreached, pbk_next, nullptr, TRUE, pka_statements, 1);
    register_vendor_pragma_kinds();
}

a_pending_pragma* new_pending_pragma_of_kind(int kind, a_source_position position) {
    if (kind <= 0 || kind >= number_of_pragma_kinds || kind == 10 || kind == 11 || kind == 12)
        assertion_failed(__FILE__, __LINE__, "alloc_pending_pragma:", "bad pragma kind");
    a_pragma_kind_description* description = pragma_kind_table[kind];
    if (!description)
        internal_error("new_pending_pragma_of_kind: pragma kind not registered");
    a_pending_pragma* p = free_pending_pragmas;
    if (p)
        free_pending_pragmas = p->next;
    else
        p = static_cast<a_pending_pragma*>(alloc_in_region(0, sizeof(a_pending_pragma)));
    std::memset(p, 0, sizeof *p);
    p->description = description;
    init_token_cache(&p->tokens, FALSE);
    p->flags = ppf_owns_tokens;
    p->name_position = position;
    p->directive_position = position;
    a_pending_pragma** tail = &curr_token_pragmas;
    while (*tail)
        tail = &(*tail)->next;
    *tail = p;
    tokens_pending = TRUE;
    return p;
}

void free_pending_pragma(a_pending_pragma* pragma) {
    if (pragma->flags & ppf_owns_tokens)
        free_token_cache(&pragma->tokens);
    pragma->next = free_pending_pragmas;
    free_pending_pragmas = pragma;
}

void free_pending_pragma_list(a_pending_pragma* list) {
    while (list) {
        a_pending_pragma* next = list->next;
        free_pending_pragma(list);
        list = next;
    }
}

a_pending_pragma* copy_pending_pragma_list(a_pending_pragma* list) {
    a_pending_pragma* first = nullptr;
    a_pending_pragma** tail = &first;
    for (; list; list = list->next) {
        a_pending_pragma* p = free_pending_pragmas;
        if (p)
            free_pending_pragmas = p->next;
        else
            p = static_cast<a_pending_pragma*>(alloc_in_region(0, sizeof(a_pending_pragma)));
        *p = *list;
        // The copy shares the original's tokens.
        p->flags &= static_cast<uint8_t>(~ppf_owns_tokens);
        p->next = nullptr;
        *tail = p;
        tail = &p->next;
    }
    return first;
}

void process_curr_token_pragmas() {
    a_pending_pragma* list = curr_token_pragmas;
    curr_token_pragmas = nullptr;
    while (list) {
        a_pending_pragma* p = list;
        list = list->next;
        p->next = nullptr;
        a_pragma_kind_description* d = p->description;
        switch (d->binding) {
        case pbk_next:
            if (d->severity != 1) {
                int number = message_must_precede_either;
                if (!(d->flags_a & pka_statements))
                    number = message_must_precede_declaration;
                else if (!(d->flags_a & pka_declarations))
                    number = message_must_precede_statement;
                diag_at(d->severity, number, &p->name_position);
            }
            break;
        case pbk_immediate:
            if (d->flags_a & pka_il_entry)
                internal_error(
                    "process_curr_token_pragmas: IL pragma entries are not available yet");
            if (d->handler)
                d->handler(p);
            break;
        case pbk_scope:
            internal_error("process_curr_token_pragmas: scope pragmas are not available yet");
        default:
            internal_error("process_curr_token_pragmas: bad binding kind");
        }
        free_pending_pragma(p);
    }
}

a_pragma* add_pragma_to_il(a_pending_pragma* pragma, an_il_entry_kind entity_kind, void* entity,
                           a_boolean file_scope) {
    // The placement rules for scopes other than the file scope and the
    // current one, and for statements, come with the pragma machinery.
    a_pragma* entry = alloc_pragma(pragma->description->kind, entity);
    entry->position = pragma->directive_position;
    entry->text = pragma->text;
    if (pragma->description->flags_a & pka_mark)
        entry->byte_1 |= 0x01;
    if (entity != nullptr) {
        auto* corresp = il_entry_if_has_source_corresp(entity, entity_kind);
        if (corresp == nullptr)
            internal_error("add_pragma_to_il: invalid entity kind (no source corresp)");
        entry->entity_kind = entity_kind;
        entry->entity = entity;
    }
    int depth = file_scope || curr_scope_depth < 0 ? 0 : curr_scope_depth;
    add_to_pragmas_list(entry, depth, entity);
    pragma->il_entry = entry;
    return entry;
}

// ---------------------------------------------------------------------------
// The maker's pragmas

a_language_save_state language_save_state = {{0, 0}, FALSE, FALSE};

namespace {

constexpr int msg_extra_text = 14;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_comma = 253;
constexpr int msg_expected_equals = 702;
constexpr int msg_old_unsupported_pragma = 1349;     // Pa006
constexpr int msg_unrecognized_pragma_syntax = 1350; // Pa007
constexpr int msg_expected_string = 1383;            // Pa040
constexpr int msg_pragma_not_here = 1408;            // Pa065
constexpr int msg_language_save_open = 1417;         // Pa074
constexpr int msg_no_matching_save = 1418;           // Pa075

// Names of the target pragma kinds 55 to 64, once registered.
const char* target_pragma_names[pk_last_target - pk_first_target + 1] = {};

// The style the target description asks for (the "default" word).
int configured_bitfield_layout_style() {
    return default_bitfield_layout_style;
}

void register_vendor_pragma_kinds() {
    for (const char*& name : target_pragma_names)
        name = nullptr;
    const uint8_t fs = pka_file_scope, mx = pka_macro_expansion, kw = pka_keywords, mk = pka_mark;
    add_pragma_kind_description(pk_language, pbk_directive, nullptr, FALSE, 0, 1)
        ->directive_handler = pragma_language_handler;
    add_pragma_kind_description(pk_warnings, pbk_immediate, pragma_old_unsupported_handler, FALSE,
                                fs | mx | mk, 3);
    add_pragma_kind_description(pk_bitfields, pbk_immediate, pragma_bitfields_handler, FALSE,
                                fs | mx | kw | mk, 3);
    for (uint8_t kind : {pk_codeseg, pk_baseaddr, pk_alignment})
        add_pragma_kind_description(kind, pbk_immediate, pragma_old_unsupported_handler, FALSE,
                                    fs | mx | mk, 3);
    add_pragma_kind_description(pk_message, pbk_immediate, pragma_message_handler, FALSE,
                                fs | mx | kw | mk, 3);
    add_pragma_kind_description(pk_inline, pbk_next, nullptr, FALSE,
                                pka_declarations | mx | kw | mk, 3)
        ->construct_handler = pragma_inline_handler;
    add_pragma_kind_description(pk_important_typedef, pbk_next, nullptr, FALSE,
                                pka_declarations | mx | kw | mk, 3)
        ->construct_handler = pragma_important_typedef_handler;
}

// "pragma %sq (%p) may not be used here".
void report_pragma_not_here(a_pending_pragma* pragma) {
    warning_at_str_pos(msg_pragma_not_here, &pragma->name_position,
                       pragma_kind_name(pragma->description->kind), &pragma->name_position);
}

} // namespace

const char* pragma_kind_name(int kind) {
    if (kind >= pk_first_target && kind <= pk_last_target &&
        target_pragma_names[kind - pk_first_target] != nullptr)
        return target_pragma_names[kind - pk_first_target];
    if (kind < 0 || kind >= number_of_pragma_ids)
        return nullptr;
    return pragma_ids[kind];
}

void warn_open_language_save() {
    if (language_save_state.position.seq == 0)
        return;
    a_source_position open = language_save_state.position;
    language_save_state.position = null_source_position;
    error_at_pos(msg_language_save_open, &curr_token_pos, &open);
}

a_boolean pragma_identifier_is(const char* name) {
    if (curr_token != tok_identifier)
        assertion_failed(__FILE__, __LINE__, "pragma_identifier_is:", "not an identifier");
    // A token read back from a pragma's tokens has no text of its own: its
    // spelling is its identifier's.
    const symbol_header* header = curr_identifier_locator.header;
    return header != nullptr && header->length == std::strlen(name) &&
           std::memcmp(header->text, name, header->length) == 0;
}

void pragma_language_handler(int) {
    get_token();
    if (!expect_token(tok_assign, msg_expected_equals))
        return;
    if (curr_token == tok_identifier) {
        a_boolean known = TRUE;
        if (pragma_identifier_is("extended")) {
            set_language_extensions_mode(1);
            set_strict_mode(0);
        } else if (pragma_identifier_is("default")) {
            set_language_extensions_mode(2);
            set_strict_mode(2);
            set_migration_preprocessor_mode(2);
        } else if (pragma_identifier_is("save")) {
            warn_open_language_save();
            language_save_state.position = curr_token_pos;
            language_save_state.extensions = language_extensions_enabled();
            language_save_state.second_mode = strict_mode;
        } else if (pragma_identifier_is("restore")) {
            if (language_save_state.position.seq != 0) {
                language_save_state.position = null_source_position;
                set_language_extensions_mode(language_save_state.extensions ? 1 : 0);
                set_strict_mode(language_save_state.second_mode ? 1 : 0);
            } else {
                error_at(msg_no_matching_save, &curr_token_pos);
            }
        } else if (pragma_identifier_is("migration_preprocessor_extensions")) {
            set_migration_preprocessor_mode(1);
        } else if (pragma_identifier_is("only_C_mode")) {
            set_plain_c_mode();
        } else {
            known = FALSE;
        }
        get_token();
        if (known)
            return;
    }
    warning_at(msg_unrecognized_pragma_syntax, &curr_token_pos);
}

void pragma_old_unsupported_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    warning_at(msg_old_unsupported_pragma, &pragma->name_position);
    end_pragma_token_scan(TRUE);
}

void pragma_bitfields_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_assign, msg_expected_equals)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    int style = -1;
    if (curr_token == tok_default)
        style = configured_bitfield_layout_style();
    else if (curr_token == tok_identifier && pragma_identifier_is("disjoint_types"))
        style = 0;
    else if (curr_token == tok_identifier &&
             (pragma_identifier_is("reversed") || pragma_identifier_is("reversed_disjoint_types")))
        style = 1;
    else if (curr_token == tok_identifier && pragma_identifier_is("joined_types"))
        style = 2;
    if (style < 0) {
        warning_at(msg_unrecognized_pragma_syntax, &curr_token_pos);
        end_pragma_token_scan(TRUE);
        return;
    }
    get_token();
    vyr_set_bitfield_layout_style(style);
    end_pragma_token_scan(FALSE);
}

void vyr_set_bitfield_layout_style(int style) {
    switch (style) {
    case 0:
        bitfield_disjoint_types = TRUE;
        bitfield_reversed = FALSE;
        break;
    case 1:
        bitfield_disjoint_types = TRUE;
        bitfield_reversed = TRUE;
        break;
    case 2:
        bitfield_disjoint_types = FALSE;
        bitfield_reversed = !targ_little_endian;
        break;
    default:
        internal_error("vyr_set_bitfield_layout_style: unexpected style");
    }
}

void pragma_message_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_lparen, msg_expected_lparen)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    a_type* type = curr_token == tok_string_literal && curr_constant.kind == ck_string
                       ? curr_constant.type
                       : nullptr;
    if (type != nullptr && is_array_type(type) && !is_array_of_wide_char_type(type) &&
        curr_constant.variant.string.length != 0) {
        vyr_pragma_message(curr_constant.variant.string.value);
        get_token();
        a_boolean closed = expect_token(tok_rparen, msg_expected_rparen);
        end_pragma_token_scan(closed ? FALSE : TRUE);
        return;
    }
    error_at(msg_expected_string, &curr_token_pos);
    end_pragma_token_scan(TRUE);
}

void pragma_inline_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement*) {
    a_routine* routine = nullptr;
    if (symbol != nullptr && (symbol->kind == sk_member_function || symbol->kind == sk_routine))
        routine = symbol->variant.routine.ptr;
    if (routine == nullptr) {
        report_pragma_not_here(pragma);
        return;
    }
    begin_pragma_token_scan(pragma);
    if (curr_token == tok_assign) {
        get_token();
        if (curr_token != tok_identifier || !pragma_identifier_is("forced")) {
            end_pragma_token_scan(TRUE);
            return;
        }
        get_token();
        routine->flags6 |= rf6_forced_inline;
    }
    routine->flags6 |= rf6_inline_requested;
    end_pragma_token_scan(FALSE);
}

void pragma_important_typedef_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement*) {
    a_type* type =
        symbol != nullptr && symbol->kind == sk_type ? symbol->variant.type.ptr : nullptr;
    if (type == nullptr || type->kind != tk_typeref) {
        report_pragma_not_here(pragma);
        return;
    }
    type->variant.typeref.typeref_flags2 |= trf2_important_typedef;
}

void process_target_pragma(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement,
                           a_boolean list_allowed) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_assign, msg_expected_equals)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    a_constant* values = nullptr;
    a_constant** tail = &values;
    a_boolean error = FALSE;
    for (;;) {
        a_constant value;
        clear_constant(&value, ck_error);
        if (!scan_constant_expression(&value)) {
            error = TRUE;
            break;
        }
        a_memory_region saved = no_region;
        switch_to_file_scope_region(&saved);
        a_constant* copy = duplicate_constant(&value);
        switch_back_to_region(saved);
        *tail = copy;
        tail = &copy->next;
        if (!list_allowed || curr_token == tok_end_of_source)
            break;
        if (!expect_token(tok_comma, msg_expected_comma))
            break;
    }
    end_pragma_token_scan(error);
    if (error)
        return;
    an_il_entry_kind entity_kind = iek_none;
    void* entity = nullptr;
    a_boolean file_scope = (pragma->description->flags_a & pka_file_scope) != 0;
    if (pragma->description->binding == pbk_next && symbol == nullptr && statement == nullptr)
        internal_error("create_il_entry_for_pragma: invalid next_construct call");
    if (symbol != nullptr) {
        entity = assoc_il_entry_and_kind(symbol, &entity_kind);
        file_scope = FALSE;
    }
    a_pragma* entry = add_pragma_to_il(pragma, entity_kind, entity, file_scope);
    entry->variant.constant = values;
}

void object_pragma_single_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                  a_statement* statement) {
    process_target_pragma(pragma, symbol, statement, FALSE);
}

void object_pragma_list_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                a_statement* statement) {
    process_target_pragma(pragma, symbol, statement, TRUE);
}

a_boolean add_target_pragma_kind(const char* name, a_boolean option_flag, a_boolean has_handler,
                                 a_boolean list_allowed) {
    int kind = pk_first_target;
    while (kind <= pk_last_target && target_pragma_names[kind - pk_first_target] != nullptr)
        ++kind;
    if (kind > pk_last_target)
        return FALSE;
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(alloc_in_region(0, length + 1));
    std::memcpy(copy, name, length + 1);
    target_pragma_names[kind - pk_first_target] = copy;
    uint8_t flags_a = has_handler ? 0xE1 : 0x99;
    a_pragma_kind_description* d =
        add_pragma_kind_description(uint8_t(kind), pbk_next, nullptr, FALSE, flags_a, 3);
    if (has_handler)
        d->construct_handler =
            list_allowed ? object_pragma_list_handler : object_pragma_single_handler;
    d->flags_b = uint8_t(pkb_in_pragma_operator | (option_flag ? pkb_option_flag : 0));
    return TRUE;
}

// Stand-in: scope pragmas are not bound to levels yet, so no level holds a
// list to reject.
void reject_pragma_list(a_pending_pragma* list) {
    if (list != nullptr)
        internal_error("reject_pragma_list: scope pragmas are not available yet");
}
