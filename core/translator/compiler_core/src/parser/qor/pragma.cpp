#include "parser/qor/pragma.h"

#include "parser/qor/error.h"
#include "parser/qor/mem_manage.h"

#include <cstring>

a_pragma_kind_description* pragma_kind_table[number_of_pragma_kinds];

namespace {

a_pending_pragma* free_pending_pragmas = nullptr;

constexpr int message_must_precede_declaration = 606;
constexpr int message_must_precede_statement = 607;
constexpr int message_must_precede_either = 608;

void add_pragma_kind_description(uint8_t kind, a_pragma_binding_kind binding,
                                 a_pending_pragma_handler handler, a_boolean not_by_name,
                                 uint8_t flags_a, int32_t severity) {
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
}

} // namespace

void init_pragma_kind_descriptions() {
    for (a_pragma_kind_description*& d : pragma_kind_table)
        d = nullptr;
    free_pending_pragmas = nullptr;
    // The kinds named by #pragma lines come with the directive processing.
    add_pragma_kind_description(pk_argsused, pbk_next, nullptr, TRUE, pka_declarations, 1);
    add_pragma_kind_description(pk_varargs, pbk_next, nullptr, TRUE, pka_declarations, 1);
    add_pragma_kind_description(pk_notreached, pbk_next, nullptr, TRUE, pka_statements, 1);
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

void warn_open_language_save() {
    // "#pragma language" is not recognised before the pragma handlers exist,
    // so no save can be open.
}
