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
