// Source line modifications (stretches of scanned text replaced by other
// text: macro expansions, blanked comments) and the mapping of any address of
// scanned text back to the source position it came from.

#include "parser/qor/error.h"
#include "parser/qor/lexical_internal.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"

#include <cstring>
#include <map>
#include <memory_resource>
#include <vector>

a_source_line_modif* source_line_modif_list = nullptr;
a_source_line_modif* line_start_source_line_modif = nullptr;
a_boolean line_without_own_modifs = FALSE;

namespace {

a_source_line_modif* free_source_line_modifs = nullptr;
uint32_t source_line_modif_serial = 0;

// Modifications by the address of their '\n' mark. The table doubles when it
// holds more records than buckets: one line can hold millions of expansions.
constexpr size_t modif_hash_table_first_size = 8192;
std::vector<a_source_line_modif*> modif_hash_table(modif_hash_table_first_size);
size_t modif_hash_table_count = 0;

// Modifications by the start of their replacement text: the one whose text
// holds an address is found in logarithmic time however many are live.
std::pmr::unsynchronized_pool_resource modif_text_pool;
std::pmr::map<const char*, a_source_line_modif*> modifs_by_text{&modif_text_pool};

// The modification found last: consecutive lookups mostly ask for the same
// replacement text.
a_source_line_modif* last_found = nullptr;

// The enclosing chain asked about last, outermost first, and how often each
// invocation occurs in it. Consecutive questions mostly come from one nesting
// chain (a macro expanding to another macro), so a question costs the distance
// from the previous one rather than the whole depth.
struct a_chain_entry {
    a_source_line_modif* modif;
    uint32_t serial;
    a_macro_definition* invocation;
};
std::vector<a_chain_entry> chain_cache;
// Counts kept in the definitions from another translation unit are stale.
uint32_t chain_generation = 1;

uint32_t chain_count_of(const a_macro_definition* def) {
    return def->chain_generation == chain_generation ? def->chain_count : 0;
}

a_boolean in_chain_cache(const a_source_line_modif* m) {
    uint32_t slot = m->chain_slot;
    return slot != 0 && slot <= chain_cache.size() && chain_cache[slot - 1].modif == m &&
           chain_cache[slot - 1].serial == m->serial_number;
}

void truncate_chain_cache(size_t size) {
    while (chain_cache.size() > size) {
        if (a_macro_definition* def = chain_cache.back().invocation)
            --def->chain_count;
        chain_cache.pop_back();
    }
}

// The modification leaves the tree (or its place in it changes): it and
// everything cached above it no longer form a valid chain.
void forget_in_chain_cache(const a_source_line_modif* m) {
    if (in_chain_cache(m))
        truncate_chain_cache(m->chain_slot - 1);
}

void enter_text(a_source_line_modif* m) {
    if (m->text_start)
        modifs_by_text[m->text_start] = m;
}

void remove_text(a_source_line_modif* m) {
    if (m == last_found)
        last_found = nullptr;
    if (!m->text_start)
        return;
    auto found = modifs_by_text.find(m->text_start);
    if (found != modifs_by_text.end() && found->second == m)
        modifs_by_text.erase(found);
}

size_t hash_of(const char* address) {
    // Marks lie close together in the replacement texts: mix all the bits.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 32) & (modif_hash_table.size() - 1);
}

void grow_modif_hash_table() {
    std::vector<a_source_line_modif*> old(modif_hash_table.size() * 2);
    old.swap(modif_hash_table);
    for (a_source_line_modif* bucket : old) {
        while (a_source_line_modif* m = bucket) {
            bucket = m->hash_next;
            a_source_line_modif*& to = modif_hash_table[hash_of(m->line_loc)];
            m->hash_next = to;
            to = m;
        }
    }
}

a_boolean is_escape(const char* p, char code) {
    return p[0] == '\0' && p[1] == code;
}

// How far the line's notes were walked for the last position asked: the
// state after every note before that address. Tokens are mapped in address
// order, so a line continued over many physical lines is walked once, not
// once per token.
struct a_note_walk {
    uint32_t generation = 0;
    uint32_t line_seq = 0;
    const char* buffer = nullptr;
    const an_orig_line_modif* last = nullptr; // the last note folded in
    uint32_t seq = 0;
    ptrdiff_t correction = 0;
    const char* line_start = nullptr;
} note_walk;

// Folds a note into the walk state (seq, correction, line start) for an
// address p at or after it.
void apply_orig_line_modif(const an_orig_line_modif* m, const char* p, uint32_t* seq,
                           ptrdiff_t* correction, const char** line_start) {
    if (m->type == 1 || m->type == 2) {
        *seq = m->value;
        *correction = 0;
        *line_start = m->address + (m->type == 2 ? 2 : 0);
    } else if (m->type == 0) {
        if (m->address < p)
            *correction += 2;
    } else {
        internal_error("conv_line_loc_to_source_pos: bad orig line modification");
    }
}

} // namespace

a_boolean in_line_buffer(const char* p) {
    return line_buffer != nullptr && p >= line_buffer && p < line_buffer + line_buffer_size;
}

a_source_position make_position(uint32_t seq, size_t column) {
    return a_source_position{seq, static_cast<uint16_t>(column > 0xFFFF ? 0xFFFF : column)};
}

void enter_source_line_modif_in_hash_table(a_source_line_modif* modif) {
    if (++modif_hash_table_count > modif_hash_table.size())
        grow_modif_hash_table();
    a_source_line_modif*& bucket = modif_hash_table[hash_of(modif->line_loc)];
    modif->hash_next = bucket;
    bucket = modif;
}

void remove_source_line_modif_from_hash_table(a_source_line_modif* modif) {
    a_source_line_modif** link = &modif_hash_table[hash_of(modif->line_loc)];
    while (*link && *link != modif)
        link = &(*link)->hash_next;
    if (!*link)
        internal_error("rem_source_line_modif_from_hash_table: not found in hash table");
    *link = modif->hash_next;
    modif->hash_next = nullptr;
    --modif_hash_table_count;
}

a_source_line_modif* nested_source_line_modif(const char* address) {
    if (a_source_line_modif* m = find_source_line_modif(address))
        return m;
    internal_error("nested_source_line_modif: not found in hash table");
}

a_source_line_modif* find_source_line_modif(const char* address) {
    for (a_source_line_modif* m = modif_hash_table[hash_of(address)]; m; m = m->hash_next) {
        if (m->line_loc == address)
            return m;
    }
    return nullptr;
}

a_source_line_modif* add_source_line_modif(char* line_loc, int32_t length, char* text_start,
                                           char* text_end) {
    a_source_line_modif* m = free_source_line_modifs;
    uint8_t kept_flags = 0;
    if (m) {
        free_source_line_modifs = m->next;
        kept_flags = m->flags & slmf_expander_bits;
    } else {
        m = static_cast<a_source_line_modif*>(alloc_in_region(0, sizeof(a_source_line_modif)));
    }
    std::memset(m, 0, sizeof *m);
    m->flags = kept_flags;
    m->line_loc = line_loc;
    m->length = length;
    m->text_start = text_start;
    m->text_end = text_end;
    m->serial_number = ++source_line_modif_serial;
    m->cached_position = null_source_position;
    if (line_loc) {
        m->saved_char = *line_loc;
        *line_loc = '\n';
        enter_source_line_modif_in_hash_table(m);
    } else {
        if (line_start_source_line_modif)
            internal_error("add_source_line_modif: more than one line_start_source_line_modif");
        m->saved_char = ' ';
        line_start_source_line_modif = m;
    }
    m->next = source_line_modif_list;
    source_line_modif_list = m;
    line_without_own_modifs = FALSE;
    enter_text(m);
    return m;
}

a_source_line_modif* add_inline_source_line_modif(char* line_loc, int32_t length, const char* text,
                                                  size_t n) {
    a_source_line_modif* m = add_source_line_modif(line_loc, length, nullptr, nullptr);
    if (n + 2 > sizeof m->inline_text)
        internal_error("add_inline_source_line_modif: text too long");
    std::memcpy(m->inline_text, text, n);
    m->inline_text[n] = '\0';
    m->inline_text[n + 1] = lexical_escape_end_of_modif;
    m->text_start = m->inline_text;
    m->text_end = m->inline_text + n;
    enter_text(m);
    return m;
}

void rem_source_line_modif(a_source_line_modif* modif) {
    forget_in_chain_cache(modif);
    remove_text(modif);
    if (modif->expander_word & mew_expansion_text)
        --live_expansion_texts;
    a_source_line_modif** link = &source_line_modif_list;
    while (*link && *link != modif)
        link = &(*link)->next;
    if (*link)
        *link = modif->next;
    if (modif == line_start_source_line_modif) {
        line_start_source_line_modif = nullptr;
    } else if (modif->line_loc) {
        *modif->line_loc = modif->saved_char;
        remove_source_line_modif_from_hash_table(modif);
    } else if (!(modif->flags & slmf_survives_line_end)) {
        internal_error("rem_source_line_modif: line_loc NULL");
    }
    modif->next = nullptr;
}

void free_source_line_modif(a_source_line_modif* modif) {
    forget_in_chain_cache(modif);
    // No live record has serial number 0: a reference kept to a freed record
    // (the origin of a macro argument whose line has ended) is recognised.
    modif->serial_number = 0;
    modif->next = free_source_line_modifs;
    free_source_line_modifs = modif;
}

a_source_line_modif* assoc_source_line_modif(const char* address) {
    if (last_found && last_found->text_start <= address && address <= last_found->text_end)
        return last_found;
    auto after = modifs_by_text.upper_bound(address);
    if (after != modifs_by_text.begin()) {
        a_source_line_modif* m = std::prev(after)->second;
        if (m->text_start <= address && address <= m->text_end) {
            last_found = m;
            return m;
        }
    }
    internal_error("assoc_source_line_modif: bad address");
}

a_source_line_modif* enclosing_source_line_modif(a_source_line_modif* modif) {
    if (modif->flags & slmf_enclosing_cached)
        return modif->enclosing;
    a_source_line_modif* enclosing = nullptr;
    if (modif->line_loc && !in_line_buffer(modif->line_loc))
        enclosing = assoc_source_line_modif(modif->line_loc);
    modif->enclosing = enclosing;
    modif->flags |= slmf_enclosing_cached;
    return enclosing;
}

a_boolean modif_chain_has_invocation(a_source_line_modif* modif, const void* invocation) {
    // Walk out to the first modification already cached, then replace the
    // part of the cache above it by the modifications walked.
    static std::vector<a_source_line_modif*> walked;
    walked.clear();
    a_source_line_modif* m = modif;
    while (m && !in_chain_cache(m)) {
        walked.push_back(m);
        m = enclosing_source_line_modif(m);
    }
    truncate_chain_cache(m ? m->chain_slot : 0);
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
        a_source_line_modif* w = *it;
        auto* def = static_cast<a_macro_definition*>(w->macro_invocation);
        chain_cache.push_back({w, w->serial_number, def});
        w->chain_slot = uint32_t(chain_cache.size());
        if (def) {
            def->chain_count = chain_count_of(def) + 1;
            def->chain_generation = chain_generation;
        }
    }
    return chain_count_of(static_cast<const a_macro_definition*>(invocation)) != 0;
}

a_source_line_modif* conv_line_loc_to_source_pos(const char* address, a_source_position* position,
                                                 a_source_position* end_position) {
    const char* p = address;
    a_source_line_modif* result = nullptr;
    if (!in_line_buffer(p)) {
        a_source_line_modif* r = assoc_source_line_modif(p);
        result = r;
        a_source_line_modif* outermost = r;
        while (r && r->cached_position.seq == 0) {
            outermost = r;
            r = enclosing_source_line_modif(r);
        }
        if (r) {
            a_source_position answer = r->cached_position;
            if (r == result && (r->expander_word & mew_argument_text)) {
                // A token of an argument that spans lines keeps its own line.
                answer = argument_text_position(r, p);
                *position = answer;
                if (end_position)
                    *end_position = answer;
                return result;
            }
            *position = answer;
            if (end_position) {
                *end_position = answer;
                if (r->macro_invocation) {
                    // The last character of the outermost invocation that
                    // this expansion is part of.
                    a_source_line_modif* m = r;
                    for (;;) {
                        a_source_line_modif* e = enclosing_source_line_modif(m);
                        if (!e || !e->macro_invocation)
                            break;
                        m = e;
                    }
                    if (m->line_loc && m->length > 0)
                        line_loc_to_source_pos(m->line_loc + m->length - 1, end_position);
                }
            }
            result->cached_position = answer;
            return result;
        }
        p = outermost->line_loc ? outermost->line_loc : line_buffer;
    }
    a_note_walk& w = note_walk;
    if (w.generation != orig_modif_generation || w.line_seq != curr_line_seq_number ||
        w.buffer != line_buffer || (w.last != nullptr && w.last->address >= p)) {
        w.generation = orig_modif_generation;
        w.line_seq = curr_line_seq_number;
        w.buffer = line_buffer;
        w.last = nullptr;
        w.seq = curr_line_seq_number;
        w.correction = 0;
        w.line_start = line_buffer;
    }
    // The notes before p are folded into the kept state; those at p itself
    // only into this answer (a later address may see them otherwise).
    const an_orig_line_modif* m = w.last != nullptr ? w.last->next : orig_modif_list;
    for (; m != nullptr && m->address < p; m = m->next) {
        apply_orig_line_modif(m, p, &w.seq, &w.correction, &w.line_start);
        w.last = m;
    }
    uint32_t seq = w.seq;
    ptrdiff_t correction = w.correction;
    const char* line_start = w.line_start;
    for (; m != nullptr && m->address == p; m = m->next) {
        if ((m->type == 1 || m->type == 2) && is_escape(p, lexical_escape_end_of_line))
            break;
        apply_orig_line_modif(m, p, &seq, &correction, &line_start);
    }
    ptrdiff_t column = correction + (p - line_start) + 1;
    *position = make_position(seq, size_t(column < 1 ? 1 : column));
    if (end_position)
        *end_position = *position;
    if (result)
        result->cached_position = *position;
    return result;
}

a_source_line_modif* line_loc_to_source_pos(const char* address, a_source_position* position) {
    return conv_line_loc_to_source_pos(address, position, nullptr);
}

a_source_position position_of_char(const char* address) {
    if (in_line_buffer(address) && (!orig_modif_list || line_without_own_modifs))
        return make_position(curr_line_seq_number, size_t(address - line_buffer) + 1);
    a_source_position position;
    conv_line_loc_to_source_pos(address, &position, nullptr);
    return position;
}

void discard_source_line_modifs_at_line_start() {
    a_source_line_modif* survivors = nullptr;
    a_source_line_modif** survivors_tail = &survivors;
    a_boolean keep_marked = macro_rescan_level > 0;
    while (a_source_line_modif* m = source_line_modif_list) {
        source_line_modif_list = m->next;
        m->next = nullptr;
        a_boolean in_buffer = m->line_loc && in_line_buffer(m->line_loc);
        if (keep_marked && (m->flags & slmf_survives_line_end) &&
            m != line_start_source_line_modif) {
            // The text it replaced goes with the line: the replacement stays,
            // detached from it.
            if (in_buffer) {
                forget_in_chain_cache(m);
                remove_source_line_modif_from_hash_table(m);
                m->line_loc = nullptr;
                m->length = 0;
                m->flags &= uint8_t(~slmf_enclosing_cached);
            }
            *survivors_tail = m;
            survivors_tail = &m->next;
            continue;
        }
        if (m->line_loc)
            remove_source_line_modif_from_hash_table(m);
        remove_text(m);
        free_source_line_modif(m);
    }
    source_line_modif_list = survivors;
    line_start_source_line_modif = nullptr;
    line_without_own_modifs = survivors != nullptr;
    live_expansion_texts = 0;
    for (a_source_line_modif* m = survivors; m; m = m->next) {
        if (m->expander_word & mew_expansion_text)
            ++live_expansion_texts;
    }
}

void reset_source_line_modifs() {
    free_source_line_modifs = nullptr;
    source_line_modif_list = nullptr;
    line_start_source_line_modif = nullptr;
    source_line_modif_serial = 0;
    line_without_own_modifs = FALSE;
    live_expansion_texts = 0;
    modif_hash_table.assign(modif_hash_table_first_size, nullptr);
    modif_hash_table_count = 0;
    modifs_by_text.clear();
    last_found = nullptr;
    chain_cache.clear();
    ++chain_generation;
}

void move_source_line_modif_text(a_source_line_modif* modif, char* text_start, char* text_end) {
    remove_text(modif);
    modif->text_start = text_start;
    modif->text_end = text_end;
    enter_text(modif);
}

void remove_source_line_modifs_since(uint32_t first_serial) {
    // The list is kept newest first.
    while (source_line_modif_list && source_line_modif_list->serial_number >= first_serial) {
        a_source_line_modif* m = source_line_modif_list;
        rem_source_line_modif(m);
        free_source_line_modif(m);
    }
}
