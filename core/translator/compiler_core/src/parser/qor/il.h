#pragma once

// IL module state: one-time initialisation and per-unit reset, the per-unit
// caches and tables the IL keeps, region switches, qualifier sets, the
// kind-name tables and two text helpers.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Kind-name tables; each ends with "last".

inline constexpr int number_of_pragma_ids = 65; // kinds 0 to 64

extern const char* const name_linkage_kind_names[nlk_last + 1];
extern const char* const decl_modifier_names[1];
extern const char* const pragma_ids[number_of_pragma_ids + 1];

// Per integer kind: signedness (entry 0 from the char-signedness setting) and
// the unsigned kind; each table ends with the marker byte 'o'.
extern uint8_t int_kind_is_signed[number_of_integer_kinds + 1];
extern uint8_t unsigned_int_kind_of[number_of_integer_kinds + 1];

// ---------------------------------------------------------------------------
// Per-unit IL state

// Shared built-in types, made on first request.
inline constexpr int string_literal_type_cache_size = 81;
extern a_type* integer_type_cache[number_of_integer_kinds];
extern a_type* signed_integer_type_cache[number_of_integer_kinds];
extern a_type* float_type_cache[number_of_float_kinds];
extern a_type* complex_type_cache[number_of_float_kinds];
extern a_type* imaginary_type_cache[number_of_float_kinds];
extern a_type* string_literal_type_cache[string_literal_type_cache_size];
extern a_type* wide_string_literal_type_cache[string_literal_type_cache_size];
extern a_type* error_type_cache;
extern a_type* unknown_type_cache;
extern a_type* void_type_cache;
extern a_type* wchar_type_cache;
extern a_type* bool_type_cache;

// Buckets of shared constants.
inline constexpr size_t shared_constant_table_buckets = 2039;
extern a_constant** shared_constant_table;

// The last answer of the sequence-number lookup.
struct a_line_range_cache {
    uint32_t first_seq;
    uint32_t last_seq;
    int32_t line_delta; // line = sequence number + delta
    int32_t mode;       // 0 logical, otherwise physical
    a_source_file_entry* source_file;
};
extern a_line_range_cache line_range_cache;

// Line ranges in ascending order of their first sequence number.
extern a_line_range_entry** line_range_table;
extern size_t line_range_table_size;
extern size_t line_range_table_count;
extern a_line_range_entry* line_range_tail;

// File-scope entries that no list owns, per entry kind, chained through the
// orphan link of their prefix.
struct an_orphaned_list_header {
    void* head;
    void* tail;
};
extern an_orphaned_list_header orphaned_il_entries[number_of_il_entry_kinds];

// States of the STDC pragmas FP_CONTRACT, FENV_ACCESS, CX_LIMITED_RANGE.
inline constexpr uint8_t stdc_off = 1;
inline constexpr uint8_t stdc_on = 2;
inline constexpr uint8_t stdc_default = 3;
extern uint8_t stdc_fp_contract;
extern uint8_t stdc_fenv_access;
extern uint8_t stdc_cx_limited_range;

// The innermost object lifetime.
extern an_object_lifetime* curr_object_lifetime;

// Further per-unit words whose meaning belongs to the scope and bridge code.
extern uintptr_t il_unit_word_1;
extern uintptr_t il_unit_words_2[3];
extern uintptr_t il_unit_word_3;
extern uintptr_t il_unit_word_4;

void il_one_time_init();
void il_per_unit_reset();
void clear_string_literal_type_caches();
void reset_line_range_tail();

// ---------------------------------------------------------------------------
// Region switches

void set_current_region(a_memory_region region);
// Makes the file-scope region current; *saved gets the region to switch back
// to, or no_region when the file-scope region already was current.
void switch_to_file_scope_region(a_memory_region* saved);
void switch_back_to_region(a_memory_region saved);

// ---------------------------------------------------------------------------
// Qualifier sets

extern const a_type_qualifier_set empty_type_qualifier_set;

a_boolean qualifiers_are_empty(a_type_qualifier_set s);
a_boolean qualifiers_include_any(a_type_qualifier_set s, unsigned bits);
a_boolean qualifiers_include_all(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set add_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set remove_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set keep_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_boolean qualifier_sets_equal(a_type_qualifier_set a, a_type_qualifier_set b);
a_type_qualifier_set merge_type_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b);
a_type_qualifier_set qualifier_set_difference(a_type_qualifier_set a, a_type_qualifier_set b);
a_boolean qualifier_sets_overlap(a_type_qualifier_set a, a_type_qualifier_set b);
a_boolean all_words_zero(const uint32_t* words, size_t n);

// Memory-attribute index and extended-attribute mask of a set.
inline unsigned memory_attribute_index(a_type_qualifier_set s) {
    return unsigned(s >> 8) & 0xFF;
}
inline uint32_t extended_attribute_mask(a_type_qualifier_set s) {
    return uint32_t(s >> 32);
}

// ---------------------------------------------------------------------------
// Text helpers

// One growable, NUL-terminated character buffer.
extern char* string_buffer;
extern size_t string_buffer_capacity;
extern size_t string_buffer_length;
void reserve_string_buffer(size_t size);
void append_to_string_buffer(const char* text);
void append_char_to_string_buffer(char c);

// Writes text with non-printable characters escaped (and, when quoting,
// double quotes and backslashes); returns the number of characters written.
int write_escaped_text(const char* text, std::FILE* file, a_boolean quote);

// ---------------------------------------------------------------------------
// Source files and sequence numbers
//
// Every physical line read gets the next sequence number. A source-file entry
// is made for every file opened and for every #line region; the entries form
// a tree (includes and #line regions hang under the entry that was current
// when they were opened). A table of line ranges, ascending by first
// sequence number, maps a number to its entry and line without walking the
// tree.

// Flag bits of a source-file entry.
inline constexpr uint8_t sff_preinclude = 0x02;  // opened from the preinclude list
inline constexpr uint8_t sff_attribute_2 = 0x04; // bits 2 to 5: input-file manager's
inline constexpr uint8_t sff_attribute_3 = 0x08;
inline constexpr uint8_t sff_internal_preinclude = 0x10; // read from memory
inline constexpr uint8_t sff_attribute_5 = 0x20;
inline constexpr uint8_t sff_system_header = 0x40;
inline constexpr uint8_t sff_top_level = 0x80; // no parent
// Bits a #line region takes over from the file it lies in.
inline constexpr uint8_t sff_inherited_by_line_region = 0x3E;

// First top-level entry (the primary source file); the others follow
// through their next links.
extern a_source_file_entry* top_level_source_files;
// All line ranges in creation order (also the order of line_range_table).
extern a_line_range_entry* line_range_list;

// -1, 0 or 1 as a is before, at or after b (sequence number, then column).
int order_source_positions(const a_source_position* a, const a_source_position* b);

a_source_file_entry* enter_source_file(a_source_file_entry* parent, uint32_t first_seq,
                                       int32_t first_line, const char* file_name,
                                       const char* full_name, const char* third_name,
                                       a_source_file_entry** result, a_boolean is_preinclude,
                                       a_boolean attribute_2, a_boolean attribute_3,
                                       a_boolean attribute_4, a_boolean attribute_5,
                                       a_boolean is_system_header);
void resume_source_file(a_source_file_entry* entry, uint32_t seq, int32_t line);
void end_source_file(a_source_file_entry* entry, uint32_t last_seq);
void add_line_range_entry(uint32_t first_seq, int32_t first_line, a_source_file_entry* file);
void rebuild_line_range_table(size_t capacity);

// The entry and line of a sequence number. mode 0: logical (as #line
// directives name them); otherwise physical (the real file and its own line
// count). *flag is set when the number is one past the end of a top-level
// file: the answer is then for that file's last line.
a_source_file_entry* source_file_and_line_for_seq(uint32_t seq, int32_t* line, a_boolean* flag,
                                                  int mode);
a_source_file_entry* find_seq_in_lookup_table(uint32_t seq, a_source_file_entry* top_level,
                                              int32_t* line);
a_source_file_entry* source_file_for_seq(uint32_t seq, int32_t* line, a_boolean* flag, int mode);
void source_file_names_for_seq(uint32_t seq, const char** file_name, const char** full_name,
                               int32_t* line, a_boolean* flag);
a_source_file_entry* physical_source_file_for_seq(uint32_t seq, int32_t* line);
a_source_file_entry* top_level_source_file_for_seq(uint32_t seq);
a_boolean seq_outside_primary_source(uint32_t seq);
