#include "parser/qor/il.h"

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/trans_unit.h"

#include <cctype>
#include <cstring>

// ---------------------------------------------------------------------------
// Kind-name tables

const char* const name_linkage_kind_names[nlk_last + 1] = {"no", "internal", "C++", "C", "last"};

const char* const decl_modifier_names[1] = {"last"};

const char* const pragma_ids[number_of_pragma_ids + 1] = {
    "none",
    "__printf_args",
    "__scanf_args",
    "ARGSUSED",
    "VARARGS",
    "NOTREACHED",
    "instantiate",
    "do_not_instantiate",
    "can_instantiate",
    "pack",
    "once",
    "hdrstop",
    "no_pch",
    "define_type_info",
    "STDC",
    "diag_suppress",
    "diag_remark",
    "diag_warning",
    "diag_error",
    "diag_default",
    "function",
    "type_attribute",
    "object_attribute",
    "memory",
    "language",
    "warnings",
    "diag_suppress",
    "diag_remark",
    "diag_warning",
    "diag_error",
    "diag_default",
    "bitfields",
    "codeseg",
    "baseaddr",
    "alignment",
    "optimize",
    "location",
    "dataseg",
    "constseg",
    "segment",
    "vector",
    "required",
    "message",
    "inline",
    "data_alignment",
    "basic_template_matching",
    "system_include",
    "important_typedef",
    "rtmodel",
    "vusk_support",
    "module_name",
    "public_equ",
    "include_alias",
    "keep_definition",
    "building_runtime",
    "target0",
    "target1",
    "target2",
    "target3",
    "target4",
    "target5",
    "target6",
    "target7",
    "target8",
    "target9",
    "last",
};

uint8_t int_kind_is_signed[number_of_integer_kinds + 1] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 'o'};
uint8_t unsigned_int_kind_of[number_of_integer_kinds + 1] = {2, 2, 2, 4,  4,  6,
                                                             6, 8, 8, 10, 10, 'o'};

// ---------------------------------------------------------------------------
// Per-unit IL state

a_type* integer_type_cache[number_of_integer_kinds];
a_type* signed_integer_type_cache[number_of_integer_kinds];
a_type* float_type_cache[number_of_float_kinds];
a_type* complex_type_cache[number_of_float_kinds];
a_type* imaginary_type_cache[number_of_float_kinds];
a_type* string_literal_type_cache[string_literal_type_cache_size];
a_type* wide_string_literal_type_cache[string_literal_type_cache_size];
a_type* error_type_cache;
a_type* unknown_type_cache;
a_type* void_type_cache;
a_type* wchar_type_cache;
a_type* bool_type_cache;

a_constant** shared_constant_table;

a_line_range_cache line_range_cache;
a_line_range_entry** line_range_table;
size_t line_range_table_size;
size_t line_range_table_count;
a_line_range_entry* line_range_tail;

an_orphaned_list_header orphaned_il_entries[number_of_il_entry_kinds];

uint8_t stdc_fp_contract = stdc_default;
uint8_t stdc_fenv_access = stdc_default;
uint8_t stdc_cx_limited_range = stdc_default;

an_object_lifetime* curr_object_lifetime;

uintptr_t il_unit_word_1;
uintptr_t il_unit_words_2[3];
uintptr_t il_unit_word_3;
uintptr_t il_unit_word_4;

static void check_table_end(const char* entry, const char* text) {
    if (entry == nullptr || std::memcmp(entry, "last", 5) != 0)
        internal_error(text);
}

template <typename T> static void register_unit_variable(T& variable, size_t tracked_field = 0) {
    f_register_trans_unit_variable(&variable, sizeof variable, tracked_field);
}

void il_one_time_init() {
    check_table_end(name_linkage_kind_names[nlk_last],
                    "il_one_time_init: incorrect initialization of name_linkage_kind_names");
    check_table_end(decl_modifier_names[0],
                    "il_one_time_init: incorrect initialization of decl_modifier_names");
    check_table_end(pragma_ids[number_of_pragma_ids],
                    "il_one_time_init: incorrect initialization of pragma_ids");
    if (unsigned_int_kind_of[number_of_integer_kinds] != 0x6F)
        internal_error("il_one_time_init: incorrect initialization of unsigned_int_kind_of");

    free_memory(line_range_table);
    line_range_table = nullptr;
    line_range_table_size = 0;
    line_range_table_count = 0;

    register_unit_variable(curr_il_region);
    register_unit_variable(integer_type_cache);
    register_unit_variable(signed_integer_type_cache);
    register_unit_variable(float_type_cache);
    register_unit_variable(complex_type_cache);
    register_unit_variable(imaginary_type_cache);
    register_unit_variable(string_literal_type_cache);
    register_unit_variable(wide_string_literal_type_cache);
    register_unit_variable(error_type_cache);
    register_unit_variable(unknown_type_cache);
    register_unit_variable(void_type_cache);
    register_unit_variable(wchar_type_cache);
    register_unit_variable(bool_type_cache);
    register_unit_variable(shared_constant_table);
    register_unit_variable(line_range_cache);
    register_unit_variable(orphaned_il_entries, offsetof(trans_unit_record, orphaned_il_entries));
    register_unit_variable(il_unit_word_1);
    register_unit_variable(il_unit_words_2);
    register_unit_variable(stdc_fp_contract);
    register_unit_variable(stdc_fenv_access);
    register_unit_variable(stdc_cx_limited_range);
    register_unit_variable(curr_object_lifetime);
    register_unit_variable(il_unit_word_3);
    register_unit_variable(il_unit_word_4);

    il_alloc_one_time_init();
}

void clear_string_literal_type_caches() {
    for (a_type*& type : string_literal_type_cache)
        type = nullptr;
    for (a_type*& type : wide_string_literal_type_cache)
        type = nullptr;
}

void reset_line_range_tail() {
    line_range_tail = nullptr;
}

template <typename T, size_t N> static void clear_array(T (&array)[N]) {
    for (T& element : array)
        element = T();
}

void il_per_unit_reset() {
    stdc_fp_contract = stdc_default;
    stdc_fenv_access = stdc_default;
    stdc_cx_limited_range = stdc_default;

    clear_array(integer_type_cache);
    clear_array(signed_integer_type_cache);
    clear_array(float_type_cache);
    clear_array(complex_type_cache);
    clear_array(imaginary_type_cache);
    clear_string_literal_type_caches();
    error_type_cache = nullptr;
    unknown_type_cache = nullptr;
    void_type_cache = nullptr;
    wchar_type_cache = nullptr;
    bool_type_cache = nullptr;
    curr_il_region = 0;
    curr_object_lifetime = nullptr;
    il_unit_word_1 = 0;
    clear_array(il_unit_words_2);
    il_unit_word_3 = 0;
    il_unit_word_4 = 0;
    // Allocator state must not leak from one unit into the next: reused
    // template arguments would belong to the previous unit's region.
    template_arg_free_list = nullptr;
    lowering_in_progress = FALSE;

    // The table lives as long as the unit's IL: in the permanent region.
    size_t table_bytes = shared_constant_table_buckets * sizeof(a_constant*);
    shared_constant_table = static_cast<a_constant**>(alloc_in_region(0, table_bytes));
    std::memset(shared_constant_table, 0, table_bytes);

    for (an_orphaned_list_header& list : orphaned_il_entries)
        list = an_orphaned_list_header{nullptr, nullptr};
    line_range_cache = a_line_range_cache{};
    reset_line_range_tail();
}

// ---------------------------------------------------------------------------
// Region switches

void set_current_region(a_memory_region region) {
    curr_il_region = region;
}

void switch_to_file_scope_region(a_memory_region* saved) {
    if (curr_il_region == file_scope_region) {
        *saved = no_region;
    } else {
        *saved = curr_il_region;
        curr_il_region = file_scope_region;
    }
}

void switch_back_to_region(a_memory_region saved) {
    if (saved != no_region)
        curr_il_region = saved;
}

// ---------------------------------------------------------------------------
// Qualifier sets

const a_type_qualifier_set empty_type_qualifier_set = 0;

static constexpr a_type_qualifier_set index_bits = a_type_qualifier_set(0xFF) << 8;
static constexpr a_type_qualifier_set mask_bits = a_type_qualifier_set(0xFFFFFFFF) << 32;

a_boolean qualifiers_are_empty(a_type_qualifier_set s) {
    return (s & tq_all) == 0;
}

a_boolean qualifiers_include_any(a_type_qualifier_set s, unsigned bits) {
    return (s & bits & tq_all) != 0;
}

a_boolean qualifiers_include_all(a_type_qualifier_set s, unsigned bits) {
    return (bits & ~tq_all) == 0 && (s & bits) == bits;
}

a_type_qualifier_set add_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s | (bits & tq_all);
}

a_type_qualifier_set remove_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s & ~a_type_qualifier_set(bits & tq_all);
}

a_type_qualifier_set keep_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s & ~a_type_qualifier_set(tq_all & ~bits);
}

a_boolean qualifier_sets_equal(a_type_qualifier_set a, a_type_qualifier_set b) {
    if ((a & tq_all) != (b & tq_all))
        return FALSE;
    if ((a & tq_memory_attribute) && memory_attribute_index(a) != memory_attribute_index(b))
        return FALSE;
    if ((a & tq_extended_attributes) && extended_attribute_mask(a) != extended_attribute_mask(b))
        return FALSE;
    return TRUE;
}

a_type_qualifier_set merge_type_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b) {
    a_type_qualifier_set low = (a & 0xFF) | (b & tq_all);
    a_type_qualifier_set index = (a & tq_memory_attribute) ? (a & index_bits) : (b & index_bits);
    a_type_qualifier_set mask = ((a & tq_extended_attributes) && !(b & tq_extended_attributes))
                                    ? (a & mask_bits)
                                    : ((a | b) & mask_bits);
    return (a & ~(a_type_qualifier_set(0xFF) | index_bits | mask_bits)) | low | index | mask;
}

a_type_qualifier_set qualifier_set_difference(a_type_qualifier_set a, a_type_qualifier_set b) {
    a_type_qualifier_set bits = b & ~a & tq_all;
    if ((a & tq_memory_attribute) && (b & tq_memory_attribute) &&
        memory_attribute_index(a) != memory_attribute_index(b))
        bits |= tq_memory_attribute;
    if ((a & tq_extended_attributes) && (b & tq_extended_attributes) &&
        (extended_attribute_mask(b) & ~extended_attribute_mask(a)) != 0)
        bits |= tq_extended_attributes;
    return (b & ~a_type_qualifier_set(tq_all)) | bits;
}

a_boolean qualifier_sets_overlap(a_type_qualifier_set a, a_type_qualifier_set b) {
    if ((a & b & tq_all) == 0)
        return FALSE;
    if (((a ^ b) & 0x0F) != 0)
        return TRUE;
    if (((a ^ b) & tq_extended_attributes) != 0)
        return FALSE;
    return (extended_attribute_mask(a) & extended_attribute_mask(b)) != 0;
}

a_boolean all_words_zero(const uint32_t* words, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (words[i] != 0)
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Text helpers

char* string_buffer;
size_t string_buffer_capacity;
size_t string_buffer_length;

static void grow_string_buffer(size_t needed) {
    size_t size = string_buffer_capacity + 2000;
    if (size < needed)
        size = needed;
    string_buffer = static_cast<char*>(checked_realloc(string_buffer, size));
    string_buffer_capacity = size;
}

void reserve_string_buffer(size_t size) {
    grow_string_buffer(size);
}

void append_to_string_buffer(const char* text) {
    size_t n = std::strlen(text);
    if (string_buffer_length + n + 1 > string_buffer_capacity)
        grow_string_buffer(string_buffer_length + n + 1);
    std::memcpy(string_buffer + string_buffer_length, text, n + 1);
    string_buffer_length += n;
}

void append_char_to_string_buffer(char c) {
    if (string_buffer_length + 1 > string_buffer_capacity)
        grow_string_buffer(string_buffer_length + 1);
    string_buffer[string_buffer_length] = c;
    string_buffer_length += 1;
}

int write_escaped_text(const char* text, std::FILE* file, a_boolean quote) {
    unsigned mask = targ_char_bit >= 32 ? 0xFFFFFFFFu : (1u << targ_char_bit) - 1;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || std::ispunct(c) || c == ' ') {
            if (quote && (c == '"' || c == '\\')) {
                std::fputc('\\', file);
                ++count;
            }
            std::fputc(c, file);
            ++count;
        } else if (c == '\n') {
            std::fputs("\\n", file);
            count += 2;
        } else {
            count += std::fprintf(file, "\\%03o", c & mask);
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Source files and sequence numbers

#include "parser/qor/host_envir.h"

a_source_file_entry* top_level_source_files;
a_line_range_entry* line_range_list;

namespace {

constexpr uint32_t open_seq = 0xFFFFFFFFu;
constexpr size_t initial_line_range_table_size = 1024;

void clear_line_range_cache() {
    line_range_cache = a_line_range_cache{};
}

void grow_line_range_table(size_t wanted) {
    size_t size =
        line_range_table_size == 0 ? initial_line_range_table_size : line_range_table_size * 2;
    if (size < wanted)
        size = wanted;
    line_range_table = static_cast<a_line_range_entry**>(
        checked_realloc(line_range_table, size * sizeof(a_line_range_entry*)));
    line_range_table_size = size;
}

// line = seq + delta, in the wrap-around arithmetic of 32 bits.
int32_t line_from_delta(uint32_t seq, int32_t delta) {
    return static_cast<int32_t>(seq + static_cast<uint32_t>(delta));
}

int32_t delta_for(int32_t first_line, uint32_t first_seq, uint32_t excluded) {
    return static_cast<int32_t>(static_cast<uint32_t>(first_line) - first_seq - excluded);
}

// The end-of-file position of a top-level file (the number after its last
// line) stands for its last line. Returns that file, or null.
a_source_file_entry* top_level_file_ending_before(uint32_t seq) {
    for (a_source_file_entry* e = top_level_source_files; e; e = e->next) {
        if (seq - 1 == e->last_seq)
            return e;
    }
    return nullptr;
}

// Lines of a passed child that do not count as lines of the physical file
// around it: all of a real file's lines; for a #line region only those of the
// files inside it (its own lines are lines of the enclosing file).
uint32_t excluded_lines_of(const a_source_file_entry* child) {
    if (child->full_name)
        return child->last_seq - child->first_seq + 1;
    uint32_t n = 0;
    for (const a_source_file_entry* g = child->first_child; g; g = g->next)
        n += excluded_lines_of(g);
    return n;
}

} // namespace

int order_source_positions(const a_source_position* a, const a_source_position* b) {
    if (a->seq != b->seq)
        return a->seq < b->seq ? -1 : 1;
    if (a->column != b->column)
        return a->column < b->column ? -1 : 1;
    return 0;
}

void add_line_range_entry(uint32_t first_seq, int32_t first_line, a_source_file_entry* file) {
    clear_line_range_cache();
    a_line_range_entry* tail = line_range_tail;
    if (tail && tail->first_seq == first_seq) {
        tail->source_file = file;
        tail->first_line = first_line;
        tail->last_seq = open_seq;
        return;
    }
    if (tail && tail->last_seq == open_seq)
        tail->last_seq = first_seq - 1;
    a_line_range_entry* range = alloc_seq_lookup_entry();
    range->next = nullptr;
    range->first_seq = first_seq;
    range->last_seq = open_seq;
    range->first_line = first_line;
    range->source_file = file;
    // The tail is forgotten at the start of a unit; the table's last entry is
    // still the end of the list.
    a_line_range_entry* last =
        line_range_table_count != 0 ? line_range_table[line_range_table_count - 1] : nullptr;
    if (last)
        last->next = range;
    else
        line_range_list = range;
    if (line_range_table_count == line_range_table_size)
        grow_line_range_table(line_range_table_count + 1);
    line_range_table[line_range_table_count++] = range;
    line_range_tail = range;
}

void rebuild_line_range_table(size_t capacity) {
    if (capacity > line_range_table_size)
        grow_line_range_table(capacity);
    size_t n = 0;
    for (a_line_range_entry* r = line_range_list; r; r = r->next) {
        if (n == line_range_table_size)
            grow_line_range_table(n + 1);
        line_range_table[n++] = r;
    }
    line_range_table_count = n;
    clear_line_range_cache();
}

a_source_file_entry* enter_source_file(a_source_file_entry* parent, uint32_t first_seq,
                                       int32_t first_line, const char* file_name,
                                       const char* full_name, const char* third_name,
                                       a_source_file_entry** result, a_boolean is_preinclude,
                                       a_boolean attribute_2, a_boolean attribute_3,
                                       a_boolean attribute_4, a_boolean attribute_5,
                                       a_boolean is_system_header) {
    a_source_file_entry* entry = alloc_source_file_entry();
    if (result)
        *result = entry;
    entry->file_name = const_cast<char*>(file_name);
    entry->full_name = const_cast<char*>(full_name);
    entry->third_name = const_cast<char*>(third_name);
    entry->first_seq = first_seq;
    entry->last_seq = open_seq;
    entry->first_line = first_line;
    entry->first_child = nullptr;
    entry->last_child = nullptr;
    entry->next = nullptr;
    time_t modification_time = 0;
    if (is_existing_regular_file(full_name ? full_name : file_name, &modification_time))
        entry->modification_time = static_cast<int64_t>(modification_time);
    uint8_t flags = 0;
    if (is_preinclude)
        flags |= sff_preinclude;
    if (attribute_2)
        flags |= sff_attribute_2;
    if (attribute_3)
        flags |= sff_attribute_3;
    if (attribute_4)
        flags |= sff_internal_preinclude;
    if (attribute_5)
        flags |= sff_attribute_5;
    if (is_system_header)
        flags |= sff_system_header;
    if (parent && !full_name)
        flags |= parent->flags & (sff_inherited_by_line_region | sff_system_header);
    if (parent) {
        if (parent->last_child)
            parent->last_child->next = entry;
        else
            parent->first_child = entry;
        parent->last_child = entry;
        if (parent == top_level_source_files)
            parent->last_seq = open_seq;
    } else {
        flags |= sff_top_level;
        a_source_file_entry** link = &top_level_source_files;
        while (*link)
            link = &(*link)->next;
        *link = entry;
    }
    entry->flags = flags;
    add_line_range_entry(first_seq, first_line, entry);
    return entry;
}

void resume_source_file(a_source_file_entry* entry, uint32_t seq, int32_t line) {
    add_line_range_entry(seq, line, entry);
}

void end_source_file(a_source_file_entry* entry, uint32_t last_seq) {
    entry->last_seq = last_seq;
    if (line_range_tail)
        line_range_tail->last_seq = last_seq;
    clear_line_range_cache();
}

a_source_file_entry* find_seq_in_lookup_table(uint32_t seq, a_source_file_entry* top_level,
                                              int32_t* line) {
    size_t low = 0;
    size_t high = line_range_table_count;
    a_line_range_entry* found = nullptr;
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        a_line_range_entry* r = line_range_table[mid];
        int cmp;
        if (top_level && seq == r->last_seq)
            cmp = (r->source_file->flags & sff_preinclude) ? 1 : 0;
        else if (seq < r->first_seq)
            cmp = -1;
        else if (r->last_seq < seq)
            cmp = 1;
        else
            cmp = 0;
        if (cmp == 0) {
            found = r;
            break;
        }
        if (cmp < 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (!found)
        assertion_failed(__FILE__, __LINE__, "find_seq_in_lookup_table:", "seq_number not found");
    line_range_cache.first_seq = found->first_seq;
    line_range_cache.last_seq = found->last_seq;
    line_range_cache.line_delta = delta_for(found->first_line, found->first_seq, 0);
    line_range_cache.mode = 0;
    line_range_cache.source_file = found->source_file;
    *line = line_from_delta(seq, line_range_cache.line_delta);
    return found->source_file;
}

a_source_file_entry* source_file_for_seq(uint32_t seq, int32_t* line, a_boolean* flag, int mode) {
    a_source_file_entry* top = top_level_source_files;
    if (seq < top->first_seq)
        assertion_failed(__FILE__, __LINE__, "source_file_for_seq:", "seq before first file");
    while (seq - 1 > top->last_seq) {
        top = top->next;
        if (!top)
            internal_error("source_file_for_seq: bad seq number");
    }
    if (seq - 1 == top->last_seq) {
        seq = seq - 1;
        *flag = TRUE;
    }
    a_source_file_entry* current = top;
    a_source_file_entry* reporting = top;
    uint32_t excluded = 0;
    uint32_t range_start = top->first_seq;
    a_source_file_entry* following = nullptr;
    for (;;) {
        following = nullptr;
        a_source_file_entry* descend = nullptr;
        for (a_source_file_entry* child = current->first_child; child; child = child->next) {
            if (seq < child->first_seq) {
                following = child;
                break;
            }
            if (!*flag && seq <= child->last_seq) {
                descend = child;
                break;
            }
            excluded += excluded_lines_of(child);
            range_start = child->last_seq + 1;
        }
        if (!descend)
            break;
        current = descend;
        range_start = descend->first_seq;
        if (mode == 0 || descend->full_name) {
            reporting = descend;
            excluded = 0;
        }
    }
    int32_t delta = delta_for(reporting->first_line, reporting->first_seq, excluded);
    line_range_cache.first_seq = range_start;
    line_range_cache.last_seq = following ? following->first_seq - 1 : current->last_seq;
    line_range_cache.line_delta = delta;
    line_range_cache.mode = mode;
    line_range_cache.source_file = reporting;
    *line = line_from_delta(seq, delta);
    return reporting;
}

a_source_file_entry* source_file_and_line_for_seq(uint32_t seq, int32_t* line, a_boolean* flag,
                                                  int mode) {
    *line = 0;
    *flag = FALSE;
    if (seq == 0 || !top_level_source_files)
        return nullptr;
    // The end-of-file rule comes before the cache: a cached range of the next
    // file may hold the same number.
    a_source_file_entry* ending = top_level_file_ending_before(seq);
    if (!ending && line_range_cache.source_file && (line_range_cache.mode != 0) == (mode != 0) &&
        seq >= line_range_cache.first_seq && seq <= line_range_cache.last_seq) {
        *line = line_from_delta(seq, line_range_cache.line_delta);
        return line_range_cache.source_file;
    }
    if (mode != 0)
        return source_file_for_seq(seq, line, flag, mode);
    if (ending) {
        *flag = TRUE;
        return find_seq_in_lookup_table(seq - 1, ending, line);
    }
    return find_seq_in_lookup_table(seq, nullptr, line);
}

void source_file_names_for_seq(uint32_t seq, const char** file_name, const char** full_name,
                               int32_t* line, a_boolean* flag) {
    a_boolean past_end = FALSE;
    int32_t l = 0;
    a_source_file_entry* entry = source_file_and_line_for_seq(seq, &l, &past_end, 0);
    if (!entry) {
        *file_name = "";
        *full_name = "";
        l = 0;
    } else {
        *file_name = entry->file_name ? entry->file_name : "";
        *full_name = entry->full_name ? entry->full_name : "";
    }
    if (line)
        *line = l;
    if (flag)
        *flag = past_end;
}

a_source_file_entry* physical_source_file_for_seq(uint32_t seq, int32_t* line) {
    a_boolean flag = FALSE;
    return source_file_and_line_for_seq(seq, line, &flag, 1);
}

a_source_file_entry* top_level_source_file_for_seq(uint32_t seq) {
    if (seq == 0 || !top_level_source_files)
        return nullptr;
    if (seq < top_level_source_files->first_seq)
        assertion_failed(__FILE__, __LINE__,
                         "top_level_source_file_for_seq:", "seq before first file");
    a_source_file_entry* e = top_level_source_files;
    while (e && e->last_seq < seq - 1)
        e = e->next;
    return e;
}

a_boolean seq_outside_primary_source(uint32_t seq) {
    int32_t line = 0;
    a_boolean flag = FALSE;
    a_source_file_entry* entry = source_file_and_line_for_seq(seq, &line, &flag, 0);
    if (!entry)
        return FALSE;
    if (entry->flags & sff_preinclude)
        return TRUE;
    return entry != top_level_source_file_for_seq(seq);
}
