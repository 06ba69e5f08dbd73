// Token caches of default arguments and template arguments that are parsed
// after the construct that holds them (a complete class, an instantiation),
// and the parsing of those cached tokens.
#include "parser/qor/decl_spec.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Keeps the tokens of default arguments and template arguments until they can be parsed, then
// parses them when they are replayed. cache_template_default_arg_tokens collects one argument and
// closes it with an end-of-source token; cache_template_param_default_tokens stores such a cache
// in a list entry tied to its owner. The scan functions read replayed tokens as an ordinary
// expression, type or template name and then rely on that closing token to find the end. Entries
// are recycled through the free list declared here.
a_cached_default* free_cached_defaults = nullptr;

// A recycled entry still holds its old contents, so the whole entry is zeroed whether it came from
// the free list or from the region.
a_cached_default* alloc_cached_default() {
    a_cached_default* entry = free_cached_defaults;
    if (entry != nullptr)
        free_cached_defaults = entry->next;
    else
        entry = static_cast<a_cached_default*>(alloc_in_region(0, sizeof(a_cached_default)));
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

a_boolean stops_caching(a_token_kind kind, a_boolean stop_at_greater) {
    switch (kind) {
    case tok_comma:
    case tok_ellipsis:
    case tok_rparen:
    case tok_semicolon:
    case tok_lbrace:
    case tok_rbrace:
    case tok_end_of_source:
        return TRUE;
    // Only a list closed by ">" may stop here. At depth 0 "a > b" then ends after "a", while in
    // "(a > b)" the parentheses hide the ">".
    case tok_gt:
        return stop_at_greater;
    default:
        return FALSE;
    }
}

} // namespace

void decl_spec_one_time_init() {
    free_cached_defaults = nullptr;
}

void decl_spec_reset() {
    // Released entries are forgotten here, so none of them is handed out again after a reset.
    free_cached_defaults = nullptr;
    curr_decl_position = null_source_position;
}

token_cache* cache_template_default_arg_tokens(token_cache* cache, a_boolean stop_at_greater,
                                               a_boolean, a_boolean, void*) {
    init_token_cache(cache, FALSE);
    // Nesting of (), [] and {} keeps the stop tokens inside them.
    int depth = 0;
    while (curr_token != tok_end_of_source) {
        // The stop token is neither cached nor consumed, so the caller finds it as the current
        // token.
        if (depth == 0 && stops_caching(curr_token, stop_at_greater))
            break;
        switch (curr_token) {
        case tok_lparen:
        case tok_lbracket:
        case tok_lbrace:
            ++depth;
            break;
        case tok_rparen:
        case tok_rbracket:
        case tok_rbrace:
            --depth;
            break;
        default:
            break;
        }
        cache_curr_token(cache);
        get_token();
    }
    // This closing token is what finish_cached_tokens looks for; without it a replay would run on
    // into the tokens that follow.
    append_end_of_source_token(cache);
    return cache;
}

void cache_template_param_default_tokens(void* owner, a_cached_default** list, void* cache_owner,
                                         a_boolean stop_at_greater, a_boolean template_default,
                                         uint32_t value) {
    // With nowhere to keep them, the tokens must still be read past, so they go into a scratch
    // cache that is freed at once.
    if (list == nullptr || owner == nullptr) {
        token_cache scratch;
        cache_template_default_arg_tokens(&scratch, stop_at_greater, template_default, FALSE,
                                          cache_owner);
        free_token_cache(&scratch);
        return;
    }
    a_cached_default* entry = alloc_cached_default();
    entry->owner = owner;
    entry->value = value;
    cache_template_default_arg_tokens(&entry->cache, stop_at_greater, template_default, FALSE,
                                      cache_owner);
    // Appending at the tail keeps the entries in parameter order.
    a_cached_default** tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = entry;
}

a_cached_default* copy_cached_default_list(a_cached_default* list) {
    a_cached_default* head = nullptr;
    a_cached_default** tail = &head;
    for (; list != nullptr; list = list->next) {
        a_cached_default* copy = alloc_cached_default();
        *copy = *list;
        // The assignment also copied the link into the source list; it is cut before the copy
        // joins the new list.
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

void free_cached_default_list(a_cached_default* list) {
    while (list != nullptr) {
        // The link is saved first because the next line reuses it for the free list.
        a_cached_default* next = list->next;
        list->next = free_cached_defaults;
        free_cached_defaults = list;
        list = next;
    }
}

namespace {

// After a cached argument: the rest of the cache up to its end-of-source
// token is reported (number) and skipped, then that token is consumed.
void finish_cached_tokens(int number) {
    // Anything left before the closing token means that the argument did not use up its cache; it
    // is reported once, then dropped.
    if (curr_token != tok_end_of_source) {
        error_at(number, &curr_token_pos);
        while (curr_token != tok_end_of_source)
            get_token();
    }
    get_token();
}

} // namespace

void scan_cached_default_args(a_param_type* param, a_boolean rest_of_list) {
    a_source_position saved_end = prev_token_end_pos;
    if (param->flags2 & pf2_has_default_arg)
        error_at(307, &curr_token_pos);
    if (rest_of_list) {
        a_boolean reported = FALSE;
        for (a_param_type* later = param->next; later != nullptr; later = later->next) {
            // A default still to be scanned counts.
            if (has_default_arg(later))
                continue;
            if (!reported) {
                error_at(306, &curr_token_pos);
                reported = TRUE;
            }
            // The error node makes the parameter count as having a default, so later checks don't
            // complain about it again.
            later->default_arg = make_error_node();
            later->flags2 |= pf2_has_default_arg;
        }
    }
    scan_default_argument_expression(param);
    finish_cached_tokens(807);
    // The replay moved the previous-token end position into the cached text; the caller's own
    // position is put back.
    prev_token_end_pos = saved_end;
}

void scan_nontype_template_argument(a_constant* operand) {
    scan_template_argument_expression(nullptr, operand);
    finish_cached_tokens(253);
}

a_type* scan_type_template_argument() {
    a_type* type = nullptr;
    scan_type_id(&type, nullptr);
    finish_cached_tokens(253);
    return type;
}

a_symbol* scan_template_name_argument() {
    a_symbol* symbol = scan_template_template_argument(nullptr, &curr_token_pos);
    finish_cached_tokens(253);
    return symbol;
}
