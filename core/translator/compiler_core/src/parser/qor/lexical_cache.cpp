// Token caches: tokens kept as records in lists, copied from the current
// token, fed back into the token stream consumed or re-readable, and the
// routines that cache a balanced stretch of tokens.

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_internal.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"

#include <cstring>

token_record* pending_token_list = nullptr;
reusable_cache_reader* reusable_cache_stack = nullptr;
a_pending_pragma* curr_token_pragmas = nullptr;
a_boolean tokens_pending = FALSE;

namespace {

token_record* free_token_records = nullptr;
a_constant* free_cached_constants = nullptr;
reusable_cache_reader* free_cache_readers = nullptr;

constexpr int message_parsing_restarts = 12; // Pz012

token_record* alloc_token_record() {
    token_record* r = free_token_records;
    if (r)
        free_token_records = r->next;
    else
        r = static_cast<token_record*>(alloc_in_region(0, sizeof(token_record)));
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    return r;
}

a_constant* alloc_cached_constant() {
    a_constant* c = free_cached_constants;
    if (c)
        free_cached_constants = c->next;
    else
        c = static_cast<a_constant*>(alloc_in_region(0, sizeof(a_constant)));
    return c;
}

void free_cached_constant(a_constant* c) {
    c->next = free_cached_constants;
    free_cached_constants = c;
}

void append_record(token_cache* cache, token_record* r) {
    r->next = nullptr;
    if (cache->tail)
        cache->tail->next = r;
    else
        cache->head = r;
    cache->tail = r;
}

// Loads the current-token state from a record (the pragma and raw-text
// entries are handled by the callers).
void load_curr_token_from_record(token_record* r) {
    curr_token = r->kind;
    curr_token_pos = r->start_position;
    curr_token_end_pos = r->end_position;
    curr_diag_pos = r->start_position;
    curr_token_tsn = r->tsn;
    curr_token_text = nullptr;
    curr_token_text_end = nullptr;
    curr_token_length = 0;
    curr_token_placeholder_member =
        r->entry_kind == tre_cached_definition ? r->value.definition.symbol : nullptr;
    switch (r->entry_kind) {
    case tre_raw_text:
        curr_token_text = r->value.text.start;
        curr_token_text_end = r->value.text.end;
        curr_token_length = size_t(r->value.text.end - r->value.text.start) + 1;
        break;
    case tre_locator:
        curr_identifier_locator = r->value.locator;
        break;
    case tre_asm:
        curr_asm_entry = r->value.asm_entry;
        break;
    case tre_constant:
        copy_constant(r->value.constant, &curr_constant);
        break;
    default:
        break;
    }
}

} // namespace

void recompute_tokens_pending() {
    tokens_pending = pending_token_list || reusable_cache_stack || curr_token_pragmas;
}

void get_token_from_pending_list() {
    token_record* r = pending_token_list;
    pending_token_list = r->next;
    while (r->entry_kind == tre_pragmas) {
        if (pp_token_mode || in_directive_line)
            internal_error("get_token_from...: pragma found in suppress_pragma mode");
        curr_token_pragmas = r->value.pragmas;
        r->entry_kind = tre_none;
        free_token_record(r, FALSE);
        r = pending_token_list;
        if (!r)
            internal_error("get_token_from_pending_list: pragma entry without a token");
        pending_token_list = r->next;
    }
    if (r->entry_kind == tre_raw_text && !pp_token_mode) {
        while (r && r->entry_kind == tre_raw_text) {
            free_token_record(r, FALSE);
            r = pending_token_list;
            if (r)
                pending_token_list = r->next;
        }
        if (!r)
            assertion_failed(__FILE__, __LINE__, "get_token_from_reusable_cache_stack:",
                             "pp-token flush consumed all tokens");
        error_at(message_parsing_restarts, &r->start_position);
    }
    load_curr_token_from_record(r);
    if (r->entry_kind == tre_constant) {
        free_cached_constant(r->value.constant);
        r->entry_kind = tre_none;
    }
    free_token_record(r, FALSE);
    recompute_tokens_pending();
}

a_boolean get_token_from_reusable_cache_stack() {
    reusable_cache_reader* reader = reusable_cache_stack;
    token_record* r = reader->cursor;
    while (r && r->entry_kind == tre_pragmas) {
        if (pp_token_mode || in_directive_line)
            internal_error("get_token_from...: pragma found in suppress_pragma mode");
        curr_token_pragmas = copy_pending_pragma_list(r->value.pragmas);
        r = r->next;
    }
    if (r && r->entry_kind == tre_raw_text && !pp_token_mode) {
        while (r && r->entry_kind == tre_raw_text)
            r = r->next;
        if (!r)
            assertion_failed(__FILE__, __LINE__, "get_token_from_reusable_cache_stack:",
                             "pp-token flush consumed all tokens");
        error_at(message_parsing_restarts, &r->start_position);
    }
    if (!r) {
        reusable_cache_stack = reader->below;
        pending_token_list = reader->saved_pending_list;
        reader->below = free_cache_readers;
        free_cache_readers = reader;
        recompute_tokens_pending();
        return FALSE;
    }
    reader->cursor = r->next;
    load_curr_token_from_record(r);
    recompute_tokens_pending();
    return TRUE;
}

void init_token_cache(token_cache* cache, a_boolean reusable) {
    cache->head = nullptr;
    cache->tail = nullptr;
    cache->reusable = uint8_t(reusable ? 1 : 0);
}

void cache_curr_token(token_cache* cache) {
    if (curr_token_pragmas && !pp_token_mode && !in_directive_line) {
        token_record* p = alloc_token_record();
        p->kind = tok_error;
        p->entry_kind = tre_pragmas;
        p->value.pragmas = curr_token_pragmas;
        p->start_position = curr_token_pragmas->directive_position;
        p->end_position = p->start_position;
        curr_token_pragmas = nullptr;
        recompute_tokens_pending();
        append_record(cache, p);
    }
    token_record* r = alloc_token_record();
    r->kind = curr_token;
    r->start_position = curr_token_pos;
    r->end_position = curr_token_end_pos;
    r->tsn = curr_token_tsn;
    if (pp_token_mode && curr_token_text) {
        size_t length = size_t(curr_token_text_end - curr_token_text) + 1;
        char* copy = static_cast<char*>(alloc_in_region(0, length + 1));
        std::memcpy(copy, curr_token_text, length);
        copy[length] = '\0';
        r->entry_kind = tre_raw_text;
        r->value.text.start = copy;
        r->value.text.end = copy + length - 1;
    } else {
        switch (curr_token) {
        case tok_identifier:
        case tok_ptr_to_member:
        case tok_vyr_type_qualifier:
        case tok_vyr_memory_attribute:
        case tok_vyr_object_attribute:
            r->entry_kind = tre_locator;
            r->value.locator = curr_identifier_locator;
            break;
        case tok_float_constant:
        case tok_int_constant:
        case tok_char_constant:
        case tok_string_literal:
        case tok_false:
        case tok_true: {
            a_constant* c = alloc_cached_constant();
            copy_constant(&curr_constant, c);
            r->entry_kind = tre_constant;
            r->value.constant = c;
            break;
        }
        case tok_asm_text:
            r->entry_kind = tre_asm;
            r->value.asm_entry = curr_asm_entry;
            break;
        case tok_semicolon:
            if (curr_token_placeholder_member != nullptr) {
                r->entry_kind = tre_cached_definition;
                r->value.definition.symbol = curr_token_placeholder_member;
            }
            break;
        default:
            break;
        }
    }
    append_record(cache, r);
}

token_record* append_end_of_source_token(token_cache* cache) {
    token_record* r = alloc_token_record();
    r->kind = tok_end_of_source;
    r->start_position = curr_token_pos;
    r->end_position = curr_token_pos;
    append_record(cache, r);
    return r;
}

void push_back_tokens(token_cache* cache) {
    if (!cache->head)
        return;
    cache_curr_token(cache);
    cache->tail->next = pending_token_list;
    pending_token_list = cache->head;
    cache->head = nullptr;
    cache->tail = nullptr;
    tokens_pending = TRUE;
    get_token();
}

void free_token_record(token_record* record, a_boolean keep_caches) {
    if (record->entry_kind == tre_constant) {
        free_cached_constant(record->value.constant);
    } else if (record->entry_kind == tre_pragmas) {
        if (keep_caches) {
            for (a_pending_pragma* p = record->value.pragmas; p; p = p->next)
                p->flags &= uint8_t(~ppf_owns_tokens);
        }
        free_pending_pragma_list(record->value.pragmas);
    }
    record->entry_kind = tre_none;
    record->next = free_token_records;
    free_token_records = record;
}

void free_token_cache(token_cache* cache) {
    token_record* r = cache->head;
    while (r) {
        token_record* next = r->next;
        free_token_record(r, FALSE);
        r = next;
    }
    cache->head = nullptr;
    cache->tail = nullptr;
}

void reset_token_cache_free_lists() {
    free_token_records = nullptr;
    free_cached_constants = nullptr;
    free_cache_readers = nullptr;
}

token_record* make_synthesized_token(a_token_kind kind, uint32_t tsn, a_source_position position) {
    token_record* r = alloc_token_record();
    r->kind = kind;
    r->tsn = tsn;
    r->start_position = position;
    r->end_position = position;
    return r;
}

namespace {

// A copy of one record; constants get their own copy, pragma entries a copy
// of their list that does not own the tokens.
token_record* copy_token_record(const token_record* from) {
    token_record* r = alloc_token_record();
    *r = *from;
    r->next = nullptr;
    if (from->entry_kind == tre_constant) {
        r->value.constant = alloc_cached_constant();
        copy_constant(from->value.constant, r->value.constant);
    } else if (from->entry_kind == tre_pragmas) {
        r->value.pragmas = copy_pending_pragma_list(from->value.pragmas);
    }
    return r;
}

void require_reusable(const token_cache* cache, const char* routine) {
    if (!cache->reusable)
        assertion_failed(__FILE__, __LINE__, routine, "cache not reusable");
}

// The stop token record of a reusable cache: the end-of-source marker.
token_record* make_end_of_source_marker(a_source_position position) {
    return make_synthesized_token(tok_end_of_source, 0, position);
}

} // namespace

void copy_token_cache(const token_cache* from, token_cache* to) {
    for (const token_record* r = from->head; r; r = r->next)
        append_record(to, copy_token_record(r));
}

void copy_tokens_from_cache(uint32_t first_tsn, uint32_t last_tsn, token_cache* cache,
                            token_cache* list) {
    // The first token, with the pragma entries directly in front of it.
    token_record* run = nullptr;
    token_record* start = nullptr;
    for (token_record* r = cache->head; r; r = r->next) {
        if (r->entry_kind == tre_pragmas) {
            if (!run)
                run = r;
            continue;
        }
        if (r->tsn == first_tsn && r->kind != tok_end_of_source) {
            start = run ? run : r;
            break;
        }
        run = nullptr;
    }
    if (!start)
        internal_error("copy_tokens_from_cache: first_tsn missing");
    // Pragma entries are copied only with the token that follows them.
    run = nullptr;
    for (token_record* r = start; r; r = r->next) {
        if (r->entry_kind == tre_pragmas) {
            if (!run)
                run = r;
            continue;
        }
        if (r->kind == tok_end_of_source || r->tsn == last_tsn)
            return;
        for (; run && run != r; run = run->next)
            append_record(list, copy_token_record(run));
        run = nullptr;
        append_record(list, copy_token_record(r));
    }
    internal_error("copy_tokens_from_cache: last_tsn missing");
}

void split_token_cache(token_cache* cache, token_cache* new_cache, uint32_t tsn,
                       a_boolean include_previous, a_boolean quiet) {
    require_reusable(cache, "split_token_cache:");
    require_reusable(new_cache, "split_token_cache:");
    // For each token: the record after which its pragma entries begin (null
    // when they begin at the head). Kept for the token sought and the one
    // before it.
    int tokens_before = 0;
    token_record* cut_before_prev = nullptr;
    token_record* cut = nullptr;
    token_record* last = nullptr;
    token_record* found = nullptr;
    a_boolean in_run = FALSE;
    token_record* run_cut = nullptr;
    for (token_record* r = cache->head; r; last = r, r = r->next) {
        if (r->entry_kind == tre_pragmas) {
            if (!in_run) {
                run_cut = last;
                in_run = TRUE;
            }
            continue;
        }
        token_record* this_cut = in_run ? run_cut : last;
        in_run = FALSE;
        if (r->tsn == tsn && r->kind != tok_end_of_source) {
            found = r;
            cut = include_previous ? cut_before_prev : this_cut;
            break;
        }
        cut_before_prev = this_cut;
        ++tokens_before;
    }
    if (!found) {
        if (quiet)
            return;
        assertion_failed(__FILE__, __LINE__, "split_token_cache:", "specified token not found");
    }
    if (tokens_before < (include_previous ? 2 : 1) || !cut)
        assertion_failed(__FILE__, __LINE__, "split_token_cache:", "no token before the split");
    token_record* moved = cut->next;
    new_cache->head = moved;
    new_cache->tail = cache->tail;
    cut->next = nullptr;
    cache->tail = cut;
    append_record(cache, make_end_of_source_marker(moved->start_position));
}

void move_cached_tokens(token_record* first, token_cache* source, token_cache* target) {
    require_reusable(source, "move_cached_tokens:");
    require_reusable(target, "move_cached_tokens:");
    target->head = first;
    token_record* tail = first;
    while (tail && tail->next)
        tail = tail->next;
    target->tail = tail;
    append_record(target,
                  make_end_of_source_marker(tail ? tail->end_position : null_source_position));
}

void free_cached_tokens_and_pragmas(token_record* first) {
    while (first) {
        token_record* next = first->next;
        free_token_record(first, TRUE);
        first = next;
    }
}

void pop_first_cached_token(token_cache* cache) {
    token_record* r = cache->head;
    if (!r)
        return;
    cache->head = r->next;
    if (!cache->head)
        cache->tail = nullptr;
    free_token_record(r, FALSE);
}

void drop_last_cached_token(token_cache* cache) {
    token_record* r = cache->head;
    if (!r || !r->next)
        internal_error("drop_last_cached_token: fewer than two cached tokens");
    while (r->next != cache->tail)
        r = r->next;
    free_token_record(cache->tail, FALSE);
    r->next = nullptr;
    cache->tail = r;
}

void insert_cached_tokens_into_stream(token_cache* cache) {
    if (!cache->head)
        return;
    require_reusable(cache, "insert_cached_tokens_into_stream:");
    token_cache current;
    init_token_cache(&current, FALSE);
    cache_curr_token(&current);
    current.tail->next = pending_token_list;
    reusable_cache_reader* reader = free_cache_readers;
    if (reader)
        free_cache_readers = reader->below;
    else
        reader =
            static_cast<reusable_cache_reader*>(alloc_in_region(0, sizeof(reusable_cache_reader)));
    reader->below = reusable_cache_stack;
    reader->saved_pending_list = current.head;
    reader->cursor = cache->head;
    reusable_cache_stack = reader;
    pending_token_list = nullptr;
    tokens_pending = TRUE;
    get_token();
}

void reinsert_cached_token_list(token_cache* cache) {
    if (!cache->head)
        return;
    insert_cached_tokens_into_stream(cache);
    token_cache copy;
    init_token_cache(&copy, FALSE);
    while (curr_token != tok_end_of_source) {
        cache_curr_token(&copy);
        get_token();
    }
    // Past the marker: the token that was current comes back.
    get_token();
    push_back_tokens(&copy);
}

a_scope* begin_pragma_token_scan(a_pending_pragma* pragma) {
    push_stop_token_stack();
    add_stop_token(tok_end_of_source);
    insert_cached_tokens_into_stream(&pragma->tokens);
    // A pragma level keeps declarations out of the pragma's operands.
    return curr_scope_depth >= 0 ? push_scope(ssk_pragma, -1, nullptr, nullptr) : nullptr;
}

void end_pragma_token_scan(a_boolean quiet) {
    if (curr_token != tok_end_of_source) {
        if (!quiet)
            warning_at(14, &curr_token_pos);
        while (curr_token != tok_end_of_source)
            get_token();
    }
    remove_stop_token(tok_end_of_source);
    pop_stop_token_stack();
    if (curr_scope_depth > 0 && scope_stack[curr_scope_depth].kind == ssk_pragma)
        pop_scope();
    // Past the end of the pragma's tokens: the token that was current.
    get_token();
}

a_token_kind get_token_while_caching() {
    return get_token();
}

// ---------------------------------------------------------------------------
// Caching balanced stretches

namespace {

// Qualified names are coalesced with these figis options.
constexpr unsigned coalescing_options = 16385;

// The next token with its qualified name coalesced; at the end tsn, an
// artificial end of source (tsn all ones).
void next_coalesced_token(uint32_t end_tsn) {
    if (curr_token_tsn >= end_tsn) {
        curr_token = tok_end_of_source;
        curr_token_tsn = 0xFFFFFFFFu;
        return;
    }
    get_token();
    if (!(curr_token == tok_identifier && (curr_identifier_locator.state_flags & ilsf_coalesced)))
        figis(coalescing_options, nullptr);
}

a_token_kind closer_for(a_token_kind opener) {
    a_token_kind closer = opener == tok_lt ? tok_error : closing_token_of(opener);
    if (closer == tok_error)
        internal_error("cache_token_stream_until_matching_token: bad token");
    return closer;
}

} // namespace

int cache_token_stream_until_matching_token(token_cache* cache, a_boolean coalescing,
                                            uint32_t end_tsn) {
    a_token_kind closer = closer_for(curr_token);
    a_group_nesting nesting;
    for (;;) {
        if (coalescing)
            next_coalesced_token(end_tsn);
        else {
            cache_curr_token(cache);
            get_token();
        }
        a_token_kind kind = curr_token;
        if (kind == closer && nesting.outermost())
            return 0;
        if (kind == tok_rbrace && nesting.braces == 0)
            return 1;
        if (kind == tok_end_of_source)
            return 0;
        // Inside braces only the braces count.
        if (closer != tok_rbrace || kind == tok_lbrace || kind == tok_rbrace)
            nesting.count(kind);
    }
}

void cache_tokens_until_stop_set(token_cache* cache, const uint8_t* stop_set) {
    while (!stop_set[curr_token] && curr_token != tok_end_of_source) {
        if (curr_token == tok_lbracket || curr_token == tok_lparen || curr_token == tok_lbrace) {
            a_token_kind closer = closer_for(curr_token);
            // An unmatched "}" inside the group ends the whole stretch.
            if (cache_token_stream_until_matching_token(cache, FALSE, 0) != 0 ||
                curr_token != closer)
                break;
        }
        cache_curr_token(cache);
        get_token();
    }
    curr_diag_pos = curr_token_pos;
}

namespace {

// "{", the tokens up to the matching "}" and the "}", which stays current.
void cache_brace_block(token_cache* cache) {
    cache_token_stream_until_matching_token(cache, FALSE, 0);
    if (curr_token == tok_rbrace)
        cache_curr_token(cache);
}

} // namespace

a_boolean cache_function_body_tokens(token_cache* cache, a_boolean allow_initializer,
                                     uint8_t* flags, uint32_t* first_tsn, uint32_t* last_tsn,
                                     a_source_position* brace_position,
                                     a_source_position* end_position) {
    *flags = 0;
    *first_tsn = 0;
    *last_tsn = 0;
    *brace_position = null_source_position;
    *end_position = null_source_position;
    if (curr_token != tok_lbrace && curr_token != tok_try &&
        !(allow_initializer && curr_token == tok_colon))
        return FALSE;
    a_boolean is_try = curr_token == tok_try;
    if (is_try) {
        cache_curr_token(cache);
        get_token();
    }
    *first_tsn = curr_token_tsn;
    if (curr_token == tok_colon) {
        uint8_t stop[number_of_token_kinds] = {};
        stop[tok_lbrace] = 1;
        stop[tok_semicolon] = 1;
        cache_tokens_until_stop_set(cache, stop);
    }
    if (curr_token == tok_lbrace) {
        *brace_position = curr_token_pos;
        cache_brace_block(cache);
        *end_position = curr_token_end_pos;
        while (is_try && curr_token == tok_rbrace && peek_next_token() == tok_catch) {
            get_token();
            cache_curr_token(cache);
            get_token();
            uint8_t stop[number_of_token_kinds] = {};
            stop[tok_lbrace] = 1;
            stop[tok_semicolon] = 1;
            cache_tokens_until_stop_set(cache, stop);
            if (curr_token != tok_lbrace)
                break;
            cache_brace_block(cache);
        }
    }
    a_boolean complete = curr_token == tok_rbrace;
    if (!complete)
        *flags |= cfb_incomplete;
    *last_tsn = curr_token_tsn;
    append_end_of_source_token(cache);
    return complete;
}

void cache_tokens_until_delimiter(token_cache* cache, a_boolean stop_at_colon,
                                  a_boolean stop_at_brace) {
    uint8_t stop[number_of_token_kinds] = {};
    stop[tok_semicolon] = 1;
    if (stop_at_colon)
        stop[tok_colon] = 1;
    if (stop_at_brace)
        stop[tok_lbrace] = 1;
    cache_tokens_until_stop_set(cache, stop);
    append_end_of_source_token(cache);
    reinsert_cached_token_list(cache);
}

a_token_kind cache_token_stream_coalesce_identifiers(token_cache* target, const uint8_t* stop_set,
                                                     token_cache* source) {
    if (!source)
        assertion_failed(__FILE__, __LINE__,
                         "cache_token_stream_coalesce_identifiers:", "no source cache specified");
    uint32_t start_tsn = curr_token_tsn;
    uint32_t highest = 0;
    for (token_record* r = source->head; r; r = r->next) {
        if (r->entry_kind != tre_pragmas && r->kind != tok_end_of_source && r->tsn > highest)
            highest = r->tsn;
    }
    if (start_tsn > highest) {
        push_back_curr_token();
        curr_token = tok_end_of_source;
        curr_token_tsn = 0xFFFFFFFFu;
    } else if (!(curr_token == tok_identifier &&
                 (curr_identifier_locator.state_flags & ilsf_coalesced))) {
        figis(1, nullptr);
    }
    while (!stop_set[curr_token] && curr_token != tok_end_of_source) {
        if (curr_token == tok_lbracket || curr_token == tok_lparen || curr_token == tok_lbrace) {
            a_token_kind closer = closer_for(curr_token);
            if (cache_token_stream_until_matching_token(nullptr, TRUE, highest) != 0 ||
                curr_token != closer)
                break;
        }
        next_coalesced_token(highest);
    }
    curr_diag_pos = curr_token_pos;
    if (start_tsn <= highest)
        copy_tokens_from_cache(start_tsn, curr_token_tsn, source, target);
    if (curr_token == tok_end_of_source && curr_token_tsn == 0xFFFFFFFFu)
        get_token();
    return curr_token;
}
