#pragma once

#include "parser/qor/fe_common.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdint>
#include <cstdio>

struct a_source_file_entry;
struct a_scope;

// Where diagnostics issued "at the current token" are placed: the current
// token's position, moved by the error recovery.
extern a_source_position curr_diag_pos;

// The locator of the current identifier or keyword token.
extern identifier_locator curr_identifier_locator;

// Operator-name kinds 1 to 45 ("new", "delete", "new[]", "delete[]", then the
// operators by spelling) and their texts; entry 0 (none) is null.
inline constexpr int number_of_opname_kinds = 46;
extern const char* const opname_names[number_of_opname_kinds];

// One flag per byte value: set for the letters and digits of the C locale and
// for '_'.
extern uint8_t identifier_char_table[256];

// ---------------------------------------------------------------------------
// The current logical line as the source-line echo and the raw listing read
// it. fetch_source_line fills these; before lexical_init the buffer is null
// and every echo reads the line from its file.

// Text of the current logical line; inside it a NUL byte starts a two-byte
// escape (code 2: end of line, code 1: end of the buffered text).
extern char* line_buffer;
inline constexpr char lexical_escape_end_of_buffer = 1;
inline constexpr char lexical_escape_end_of_line = 2;
// Sequence number of the line's first physical line.
extern uint32_t curr_line_seq_number;

// Changes that reading the line made to it, in address order: 0 a trigraph
// (value: its third character), 1 a removed line splice, 2 a kept
// two-character splice (value: the sequence number of the physical line that
// continues at the address).
struct an_orig_line_modif {
    an_orig_line_modif* next;
    char* address;
    uint8_t type;
    uint32_t value;
};
extern an_orig_line_modif* orig_modif_list;
// Changes whenever notes leave the list or move: the position mapping keeps
// how far it walked the list only while this stays the same.
extern uint32_t orig_modif_generation;

// A stretch of scanned text replaced by other text (a macro expansion, a
// blanked comment): its first replaced character is overwritten by a '\n'
// mark and kept in saved_char.
struct a_source_line_modif {
    a_source_line_modif* next;
    a_source_line_modif* hash_next;
    char* line_loc;
    a_source_line_modif* enclosing;
    int32_t length;
    uint8_t flags;
    char saved_char;
    char inline_text[6];
    char* text_start;
    char* text_end;
    void* macro_invocation;
    uint32_t serial_number;
    a_source_position cached_position;
    uintptr_t expander_word;
    // 1 + its index in the cached enclosing chain (0: not there).
    uint32_t chain_slot;
};
// Every live modification, most recently used first.
extern a_source_line_modif* source_line_modif_list;
// The modification whose '\n' mark is at address.
a_source_line_modif* nested_source_line_modif(const char* address);
// The same, or null when no modification has its mark at the address.
a_source_line_modif* find_source_line_modif(const char* address);
void enter_source_line_modif_in_hash_table(a_source_line_modif* modif);
void remove_source_line_modif_from_hash_table(a_source_line_modif* modif);

// ---------------------------------------------------------------------------
// Scanner state that reading lines sets and reads.

// Scan position in the current text (the line buffer or a replacement text).
extern char* curr_char_loc;
// Set when a token was scanned on the current line; cleared for a new line.
extern a_boolean token_seen_on_curr_line;
// Set whenever a token is delivered outside a directive line (include-guard
// detection).
extern a_boolean token_outside_directive_seen;
// The translation unit has had a declaration (set by the declaration parser;
// #include reads it for MISRA C rule 87).
extern a_boolean declaration_seen;
// Scanner modes of the directive processor.
extern a_boolean in_directive_line;
extern a_boolean skipping_group;

// ---------------------------------------------------------------------------
// Settings that the bridge sets before the first translation unit.

// Preprocessing output and the raw listing.
extern a_boolean generate_pp_output;
extern a_boolean raw_listing_enabled;
// Dependency lines ("target: file") for every file entered (null: off).
extern FILE* dependency_output_file;
extern const char* dependency_target_name;
// The include listing: one line per included file (null: off).
extern FILE* include_listing_file;
// Open the template definition file of a header when the header ends.
extern a_boolean implicit_inclusion_enabled;
// The preinclude files, in order.
extern a_search_dir_entry* preinclude_file_names;

// ---------------------------------------------------------------------------
// Source file stack and line reading

// Size of the line buffer: its first size and its smallest growth step (a
// large buffer grows by half its size).
inline constexpr size_t initial_line_buffer_size = 3001;
inline constexpr size_t line_buffer_growth = 5000;
extern size_t line_buffer_size;

// Line sequence numbers given out so far in the translation unit: every
// physical line read takes the next one.
extern uint32_t line_sequence_counter;

// The current file ended (end of file seen), and all input ended.
extern a_boolean end_of_file_reached;
extern a_boolean end_of_input_reached;

// The raw listing's code of the current line: 'N' read, 'S' skipped, 0 none.
extern char raw_listing_line_code;
// The preprocessing output must not write the current line.
extern a_boolean pp_line_suppressed;

struct an_included_file_record;

// One open source file.
struct a_source_file_stack_entry {
    FILE* file;                    // null while closed by the open-files limit (or a memory text)
    const char* name;              // as written in the directive or on the command line
    const char* full_name;         // absolute name of the opened file
    const char* directory;         // interned directory part of the full name
    a_search_dir_entry* dir_entry; // search entry where it was found, or null
    int32_t line_number;           // line number of the last line read (as #line sets it)
    long saved_offset;             // where to go on after reopening
    a_source_file_entry* entered_record; // the source-file record made at entry
    a_source_file_entry* curr_record;    // differs after a #line naming another file
    int32_t if_depth_at_entry;           // the conditional depth when the file was entered
    uint32_t physical_lines;
    uint32_t next_index_line; // physical line at which the line index is extended next
    uint8_t flags;
    uint8_t guard_state;
    an_included_file_record* included_record;
    a_file_key key; // the file's identity (self-inclusion count)
};

// Flags of a source file stack entry.
inline constexpr uint8_t sfs_guard_detection = 0x01;
inline constexpr uint8_t sfs_already_on_stack = 0x04;
inline constexpr uint8_t sfs_includer_token_seen = 0x08; // includer's token_outside_directive_seen
inline constexpr uint8_t sfs_pushed_directory = 0x10;    // its directory heads the quoted search
inline constexpr uint8_t sfs_open_next = 0x20;           // open the next preinclude at its end
inline constexpr uint8_t sfs_no_pop_at_eof = 0x40;
inline constexpr uint8_t sfs_preinclude_file = 0x80;

// Include-guard states.
enum {
    igs_nothing_seen = 0,
    igs_guard_closed = 1,
    igs_not_guarded = 2,
    igs_guard_open = 3,
    igs_once = 4,
};

extern a_source_file_stack_entry* source_file_stack;
extern int source_file_stack_depth; // index of the current file, -1 when none
extern int source_file_stack_capacity;

// The current file's entry (null when none is open).
a_source_file_stack_entry* curr_source_file_entry();

// How open_source_file_for_input finds and enters a file.
enum {
    osf_include = 0x001,         // named by #include: searched
    osf_angle = 0x002,           // the name was in angle brackets
    osf_include_next = 0x004,    // the search goes on after the current file's entry
    osf_system = 0x008,          // a system header
    osf_guard_detection = 0x010, // may be skipped by its guard; its guard is watched
    osf_open_next = 0x020,       // open the next preinclude when it ends
    osf_no_pop_at_eof = 0x040,   // the end of the file does not pop it
    osf_preinclude = 0x080,      // a preinclude file
    osf_memory_text = 0x100,     // read from memory, not from a file
};

// Opens a source file and makes it the current input. FALSE when the file was
// skipped (its guard says so).
a_boolean open_source_file_for_input(const char* name, unsigned flags);
// Opens the next preinclude file (the list is taken over from the settings the
// first time); returns the names still to come.
a_search_dir_entry* open_next_source_file();
// The preinclude list is taken over from the settings at the next
// open_next_source_file.
void mark_preinclude_list_pending();
// Makes an opened file the current input.
void push_source_file(FILE* file, const char* name, const char* full_name,
                      a_search_dir_entry* dir_entry, unsigned flags,
                      an_included_file_record* included_record);
// Ends the current file; the includer (if any) becomes current again.
void pop_source_file();
// Reads the next logical line into line_buffer; TRUE at the end of the input
// (or of the file, when pop_at_eof is FALSE). With append, the next physical
// line is appended at curr_char_loc.
a_boolean fetch_source_line(a_boolean pop_at_eof, a_boolean append);
// Puts a text of our own into the line buffer as a logical line (the
// command-line macro definitions) and scans from its start.
void load_line_buffer_text(const char* text, size_t length);
// Entries of the stack that denote the same file as full_name.
int count_file_on_stack(const char* full_name);
// One line of the include listing: depth-1 blanks, the name.
void list_included_file(int depth, const char* name);
// A string literal that reaches the end of its line goes on on the next line
// (GNU mode); TRUE when the literal was closed.
a_boolean continue_string_on_next_line();

// The include-guard state of the current file (2 when it is not guard
// detecting or a token was seen outside a directive), and setting it.
uint8_t include_guard_state();
void set_include_guard_state(uint8_t state);

// Reading state for a new compilation: the line buffer and suffix lists.
void lexical_init();
// Reading state for a new translation unit: empty stack, counters, flags.
void reset_scanner_globals();
// Changes to the current line kept for positions and listings: a new note.
an_orig_line_modif* add_orig_line_modif(char* address, uint8_t type, uint32_t value);

// Preprocessing output of the current line, and its file marks.
void gen_pp_output_for_curr_line();
void write_pp_line_directive(a_boolean entering_or_leaving);
// No separating blanks are inserted (the line of an #include directive).
extern a_boolean pp_blank_insertion_off;
// The current line has been written to the preprocessing output.
extern a_boolean pp_line_written;
// The line sequence number the next output line stands for, and whether the
// output stands at the start of a line.
extern uint32_t pp_output_line_counter;
extern a_boolean pp_output_at_line_start;
// The raw listing's file (null: none): gen_expanded_raw_listing writes the
// current line there, after an 'X', when a macro expansion changed it.
extern FILE* raw_listing_file;
void gen_expanded_raw_listing(a_boolean from_line_start);
// When installed, receives each character of the preprocessing output with
// its source position and each line end, and says whether the output file
// also receives them.
struct a_preprocessing_output_sink {
    void (*put_char)(char c, a_source_position position);
    void (*line_end)();
    a_boolean (*file_also_receives)();
};
extern a_preprocessing_output_sink* preprocessing_output_sink;

// ===========================================================================
// The token scanner
// ===========================================================================

// Token kinds, in the order of token_names.
enum a_token_kind : uint8_t {
    tok_identifier = 0,
    tok_float_constant = 1,
    tok_fixed_point_constant = 2,
    tok_int_constant = 3,
    tok_char_constant = 4,
    tok_string_literal = 5,
    tok_end_of_source = 6,
    tok_newline = 7,
    tok_header_name = 8,
    tok_pp_number = 9,
    tok_digit_sequence = 10,
    tok_cpp_quote = 11,
    tok_ptr_to_member = 12,
    tok_lbracket = 13,
    tok_rbracket = 14,
    tok_lparen = 15,
    tok_rparen = 16,
    tok_dot = 17,
    tok_arrow = 18,
    tok_plus_plus = 19,
    tok_minus_minus = 20,
    tok_and = 21,
    tok_star = 22,
    tok_plus = 23,
    tok_minus = 24,
    tok_tilde = 25,
    tok_exclam = 26,
    tok_slash = 27,
    tok_percent = 28,
    tok_shift_left = 29,
    tok_shift_right = 30,
    tok_lt = 31,
    tok_gt = 32,
    tok_le = 33,
    tok_ge = 34,
    tok_eq = 35,
    tok_ne = 36,
    tok_xor = 37,
    tok_or = 38,
    tok_and_and = 39,
    tok_or_or = 40,
    tok_question = 41,
    tok_colon = 42,
    tok_assign = 43,
    tok_at = 44,
    tok_star_assign = 45,
    tok_slash_assign = 46,
    tok_percent_assign = 47,
    tok_plus_assign = 48,
    tok_minus_assign = 49,
    tok_shift_left_assign = 50,
    tok_shift_right_assign = 51,
    tok_and_assign = 52,
    tok_xor_assign = 53,
    tok_or_assign = 54,
    tok_comma = 55,
    tok_hash = 56,
    tok_hash_hash = 57,
    tok_min = 58,
    tok_max = 59,
    tok_lbrace = 60,
    tok_rbrace = 61,
    tok_semicolon = 62,
    tok_ellipsis = 63,
    tok_auto = 64,
    tok_break = 65,
    tok_case = 66,
    tok_char = 67,
    tok_const = 68,
    tok_continue = 69,
    tok_default = 70,
    tok_do = 71,
    tok_double = 72,
    tok_else = 73,
    tok_enum = 74,
    tok_extern = 75,
    tok_float = 76,
    tok_for = 77,
    tok_goto = 78,
    tok_if = 79,
    tok_int = 80,
    tok_long = 81,
    tok_register = 82,
    tok_return = 83,
    tok_short = 84,
    tok_signed = 85,
    tok_sizeof = 86,
    tok_static = 87,
    tok_struct = 88,
    tok_switch = 89,
    tok_typedef = 90,
    tok_union = 91,
    tok_unsigned = 92,
    tok_void = 93,
    tok_volatile = 94,
    tok_while = 95,
    tok_generic = 96,
    tok_alignof = 97,
    tok_intaddr = 98,
    tok_va_start = 99,
    tok_va_arg = 100,
    tok_va_end = 101,
    tok_va_copy = 102,
    tok_builtin_varargs_start = 103,
    tok_restrict = 104,
    tok_bool_c = 105,
    tok_complex = 106,
    tok_imaginary = 107,
    tok_imaginary_i = 108,
    tok_nan = 109,
    tok_infinity = 110,
    tok_fract = 111,
    tok_accum = 112,
    tok_sat = 113,
    tok_vyr_type_qualifier = 114,
    tok_vyr_memory_attribute = 115,
    tok_vyr_object_attribute = 116,
    tok_segment_begin = 117,
    tok_segment_end = 118,
    tok_segment_size = 119,
    tok_has_constructor = 120,
    tok_has_destructor = 121,
    tok_assignment_by_bitwise_copy_allowed = 122,
    tok_construction_by_bitwise_copy_allowed = 123,
    tok_asm_text = 124,
    tok_func = 125,
    tok_function = 126,
    tok_pretty_function = 127,
    tok_funcdname = 128,
    tok_attribute = 129,
    tok_colon_colon = 130,
    tok_dot_star = 131,
    tok_arrow_star = 132,
    tok_asm = 133,
    tok_catch = 134,
    tok_class = 135,
    tok_delete = 136,
    tok_friend = 137,
    tok_inline = 138,
    tok_new = 139,
    tok_operator = 140,
    tok_private = 141,
    tok_protected = 142,
    tok_public = 143,
    tok_template = 144,
    tok_this = 145,
    tok_throw = 146,
    tok_try = 147,
    tok_virtual = 148,
    tok_wchar_t = 149,
    tok_const_cast = 150,
    tok_dynamic_cast = 151,
    tok_explicit = 152,
    tok_export = 153,
    tok_mutable = 154,
    tok_namespace = 155,
    tok_reinterpret_cast = 156,
    tok_static_cast = 157,
    tok_typeid = 158,
    tok_using = 159,
    tok_bool = 160,
    tok_false = 161,
    tok_true = 162,
    tok_typename = 163,
    tok_typeof = 164,
    tok_extension = 165,
    tok_gnu_null = 166,
    tok_overload = 167,
    tok_unimplemented = 168,
    tok_error = 169,
    tok_removed_default_arg = 170,
};
inline constexpr int number_of_token_kinds = 171;

// One text per token kind, then "last".
extern const char* const token_names[number_of_token_kinds + 1];
// The operator-name kind each token kind names (0 none); the entry after the
// last kind is '.'.
extern const uint8_t opname_kind_for_token[number_of_token_kinds + 1];
// Per byte value: 1 a separator, 2 an identifier character or '.', 3 any
// other character (two adjacent characters of class 2 or 3 need a blank
// between them when generated text puts them side by side).
extern uint8_t spacing_class_table[256];

// The lexical escapes after a NUL byte in scanned text (codes 1 and 2 above).
inline constexpr char lexical_escape_end_of_modif = 3;
inline constexpr char lexical_escape_nothing = 4;
inline constexpr char lexical_escape_no_expansion = 5;
inline constexpr char lexical_escape_nul_char = 6;

// ---------------------------------------------------------------------------
// The current token

extern a_token_kind curr_token;
extern a_source_position curr_token_pos;
extern a_source_position curr_token_end_pos;
// The end position of the token before the current one.
extern a_source_position prev_token_end_pos;
// The token's first and last character in the scanned text (null for a token
// taken from a cache, unless its raw text was cached) and its length.
extern char* curr_token_text;
extern char* curr_token_text_end;
extern size_t curr_token_length;
// Token sequence number: counts the tokens scanned from text; a cached token
// keeps the number it was scanned with.
extern uint32_t curr_token_tsn;
// The member whose tokens a placeholder ";" stands for, when the current
// token is one (read from a trimmed class template cache); else null.
extern void* curr_token_placeholder_member;
extern uint32_t token_sequence_counter;
// The value of a literal token (and of "true" and "false").
extern a_constant curr_constant;
// The asm text of an "__asm" token.
extern an_asm_entry* curr_asm_entry;
// The identifier followed a no-expansion marker.
extern a_boolean curr_token_no_expand;
// White space (or a comment, or a line end) came before the token.
extern a_boolean curr_token_white_space_before;
// The diagnostic number kept with an error token.
extern int curr_token_error_number;

// Flags of a literal's constant: made from an undefined identifier in #if;
// written in octal or hexadecimal, or a boolean literal; the single digit 0.
inline constexpr uint8_t cf_from_undefined_identifier = 0x08;
inline constexpr uint8_t cf_octal_hex_or_bool = 0x20;
inline constexpr uint8_t cf_single_digit_zero = 0x40;

// ---------------------------------------------------------------------------
// Scanner modes (set and restored by the directive, macro and pragma code)

// Raw preprocessing tokens: no lookup unless macro expansion is on, numbers
// are pp numbers, no string concatenation, faults give silent error tokens.
extern a_boolean pp_token_mode;
extern a_boolean macro_expansion_enabled;
// The tokens of a pragma are captured; keywords only with
// pragma_keywords_enabled.
extern a_boolean pragma_token_mode;
extern a_boolean pragma_keywords_enabled;
// An #if expression: unknown identifiers are 0, integers are widened.
extern a_boolean in_if_expression;
extern a_boolean digit_sequence_mode;
extern a_boolean angle_header_name_mode;
extern a_boolean quoted_header_name_mode;
extern a_boolean string_concatenation_enabled;
// A macro argument is rescanned: a line end is a newline token.
extern a_boolean macro_arg_rescan;

// What the last skip_white_space passed: bit 0 a comment, bit 1 white space.
inline constexpr uint8_t wss_comment = 0x01;
inline constexpr uint8_t wss_white_space = 0x02;
extern uint8_t white_space_skipped;

// While set (by the macro expander collecting arguments), the text that
// skip_white_space passes from here on is blanked out of the generated text.
extern char* blank_out_start;

// ---------------------------------------------------------------------------
// Scanner settings (set by the bridge before the first translation unit)

// Alternative tokens ("<%", "%:" ... and, in C++, "and", "or" ...).
extern a_boolean alternative_tokens_enabled;
// Backquoted strings are tokens in preprocessing-token mode.
extern a_boolean backquote_strings_enabled;
// Comments stay in the preprocessing output and the raw listing.
extern a_boolean keep_comments;

// ---------------------------------------------------------------------------
// Keyword symbols (a_symbol::variant.keyword)

// flags: the keyword also names an operator ("new", "delete", "and" ...); a
// C++ keyword (an identifier in C when only_c_mode is on); a keyword
// recognised in directive lines; the maker's keyword that is not available
// with the current settings, or only with the extended language; the
// unavailability was reported.
inline constexpr uint8_t kwf_operator_name = 0x02;
inline constexpr uint8_t kwf_cplusplus_only = 0x04;
inline constexpr uint8_t kwf_in_directives = 0x08;
inline constexpr uint8_t kwf_unavailable = 0x10;
inline constexpr uint8_t kwf_needs_extensions = 0x20;
inline constexpr uint8_t kwf_unavailability_reported = 0x40;
// word_1: for the token code tok_unimplemented, the diagnostic issued at the
// first use (0 once issued). word_2: the explanatory text of an unavailable
// keyword (a const char*, or 0).

// ---------------------------------------------------------------------------
// Token caches (tokens kept as records and read again)

struct a_pending_pragma;

struct token_record {
    token_record* next;
    a_source_position start_position;
    a_source_position end_position;
    a_token_kind kind;
    uint8_t entry_kind; // tre_ below
    uint32_t tsn;
    union {
        identifier_locator locator; // tre_locator
        a_constant* constant;       // tre_constant
        a_pending_pragma* pragmas;  // tre_pragmas
        struct {
            char* start;
            char* end;
        } text; // tre_raw_text
        struct {
            void* symbol;
            uint8_t value;
            token_record* resume;
        } definition;            // tre_cached_definition
        an_asm_entry* asm_entry; // tre_asm
    } value;
};

enum {
    tre_none = 0,
    tre_locator = 1,
    tre_constant = 2,
    tre_pragmas = 3,
    tre_raw_text = 4,
    tre_cached_definition = 5,
    tre_asm = 6,
};

struct token_cache {
    token_record* head;
    token_record* tail;
    uint8_t reusable;
};

struct reusable_cache_reader {
    reusable_cache_reader* below;
    token_record* saved_pending_list;
    token_record* cursor;
};

// Tokens to be delivered before scanning goes on.
extern token_record* pending_token_list;
extern reusable_cache_reader* reusable_cache_stack;
// Pragmas captured since the last token was delivered.
extern a_pending_pragma* curr_token_pragmas;
// Set whenever one of the three lists above is not empty.
extern a_boolean tokens_pending;

void init_token_cache(token_cache* cache, a_boolean reusable);
// Appends a copy of the current token (after a pragma entry for the pragmas
// waiting for it).
void cache_curr_token(token_cache* cache);
token_record* append_end_of_source_token(token_cache* cache);
// A free-standing record of the kind at the position.
token_record* make_synthesized_token(a_token_kind kind, uint32_t tsn, a_source_position position);
// Puts the cached tokens, followed by the current token, in front of the
// stream and makes the first of them current; the cache is emptied.
void push_back_tokens(token_cache* cache);
// Makes a reusable cache the token stream, read in place (the cache is not
// changed); past its end the token that was current comes back.
void insert_cached_tokens_into_stream(token_cache* cache);
// The same, with the cached tokens delivered as ordinary consumed tokens.
void reinsert_cached_token_list(token_cache* cache);
// Appends to list copies of the cache's tokens from first_tsn up to, not
// including, last_tsn (or the first end-of-source marker).
void copy_tokens_from_cache(uint32_t first_tsn, uint32_t last_tsn, token_cache* cache,
                            token_cache* list);
// Moves the tokens from the one with tsn (or the one before it) to the end
// into new_cache; the old cache gets a new end-of-source marker. Both caches
// are reusable.
void split_token_cache(token_cache* cache, token_cache* new_cache, uint32_t tsn,
                       a_boolean include_previous, a_boolean quiet);
// The target becomes the chain from first to its end, with an end-of-source
// marker.
void move_cached_tokens(token_record* first, token_cache* source, token_cache* target);
void free_token_cache(token_cache* cache);
// Appends copies of all the records of from (its end-of-source marker
// included) to to.
void copy_token_cache(const token_cache* from, token_cache* to);
void free_token_record(token_record* record, a_boolean keep_caches);
// Frees a chain; the token caches of its pragmas survive.
void free_cached_tokens_and_pragmas(token_record* first);
void pop_first_cached_token(token_cache* cache);
// Unlinks and frees the last record (the cache holds at least two).
void drop_last_cached_token(token_cache* cache);
a_token_kind get_token_while_caching();

// Caching balanced stretches. The opener ("[", "(" or "{") is current; caches
// up to the matching closer, which stays current and is not cached. Returns 1
// when an unmatched "}" stopped it. In the coalescing mode nothing is cached:
// qualified names are coalesced, and end_tsn ends the stretch.
int cache_token_stream_until_matching_token(token_cache* cache, a_boolean coalescing,
                                            uint32_t end_tsn);
// Reads a stretch that is re-read from the source cache up to a token of the
// set, coalescing qualified names; the target gets copies of the source
// cache's records of the stretch (as cached, not coalesced). Returns the
// current kind.
a_token_kind cache_token_stream_coalesce_identifiers(token_cache* target, const uint8_t* stop_set,
                                                     token_cache* source);
// Caches tokens up to one of the set (171 flags) or the end, nested groups
// balanced; the stop token is not cached.
void cache_tokens_until_stop_set(token_cache* cache, const uint8_t* stop_set);
// A function body (with a constructor initializer and try handlers) up to its
// closing "}", which stays current; an end-of-source marker is appended.
// TRUE when the body was complete; otherwise cfb_incomplete is set in flags.
a_boolean cache_function_body_tokens(token_cache* cache, a_boolean allow_initializer,
                                     uint8_t* flags, uint32_t* first_tsn, uint32_t* last_tsn,
                                     a_source_position* brace_position,
                                     a_source_position* end_position);
inline constexpr uint8_t cfb_incomplete = 0x01;
// Caches up to ";" (and ":" or "{" on request) and puts the stretch back, so
// that the stream is unchanged and the cache holds a re-readable copy.
void cache_tokens_until_delimiter(token_cache* cache, a_boolean stop_at_colon,
                                  a_boolean stop_at_brace);

// Token lists as text: begin, add records, take a copy. With layout, line
// breaks and columns are reproduced; without, tokens are separated by single
// blanks (none before "," and ";").
void begin_token_text(a_source_position start_position, a_boolean layout);
void add_token_to_string(token_record* record);
// The records from the first whose tsn is at least from_tsn, up to an
// end-of-source record or the tsn to_tsn.
void add_token_list_to_string(token_record* list, uint32_t from_tsn, uint32_t to_tsn);
void add_pragmas_to_string(a_pending_pragma* list);
void token_list_to_string(token_record* list);
// The text so far, as a new string.
char* token_text_copy();

// ---------------------------------------------------------------------------
// Source line modifications

inline constexpr uint8_t slmf_stop = 0x01;
inline constexpr uint8_t slmf_not_expansion = 0x02;
inline constexpr uint8_t slmf_enclosing_cached = 0x04;
inline constexpr uint8_t slmf_conditional_stop = 0x08;
inline constexpr uint8_t slmf_never_moved = 0x10;
inline constexpr uint8_t slmf_survives_line_end = 0x20;
inline constexpr uint8_t slmf_expander_bits = 0xC0;

// The modification scanned before the current line's own text (or null).
extern a_source_line_modif* line_start_source_line_modif;

a_source_line_modif* add_source_line_modif(char* line_loc, int32_t length, char* text_start,
                                           char* text_end);
// A modification whose replacement text (at most 4 bytes) is kept in the
// record itself.
a_source_line_modif* add_inline_source_line_modif(char* line_loc, int32_t length, const char* text,
                                                  size_t n);
// The replacement text of a modification moved.
void move_source_line_modif_text(a_source_line_modif* modif, char* text_start, char* text_end);
void rem_source_line_modif(a_source_line_modif* modif);
void free_source_line_modif(a_source_line_modif* modif);
// Removes and frees the modifications made since the one with the serial
// number (that one included), newest first.
void remove_source_line_modifs_since(uint32_t first_serial);
// The modification whose replacement text holds the address.
a_source_line_modif* assoc_source_line_modif(const char* address);
a_source_line_modif* enclosing_source_line_modif(a_source_line_modif* modif);
// TRUE when modif or one of its enclosing modifications was installed by the
// given invocation (the macro_invocation field).
a_boolean modif_chain_has_invocation(a_source_line_modif* modif, const void* invocation);
// The source position of a character of scanned text (and, optionally, the
// end position of a macro invocation it came from); returns the innermost
// modification involved, or null.
a_source_line_modif* conv_line_loc_to_source_pos(const char* address, a_source_position* position,
                                                 a_source_position* end_position);
// The same without the end position.
a_source_line_modif* line_loc_to_source_pos(const char* address, a_source_position* position);

// ---------------------------------------------------------------------------
// Scanning

// Makes the next token current and returns its kind.
a_token_kind get_token();
// Advances the scan position over blanks, comments and escapes to the next
// token character; sets white_space_skipped.
void skip_white_space();
// The position of a character of scanned text.
a_source_position position_of_char(const char* address);

// Per translation unit.
void lexical_init_for_trans_unit();
void reset_lexical_state();

// TRUE when the current identifier names a class template, or a type whose
// class is a class template instance.
a_boolean curr_identifier_names_class_template();

// ---------------------------------------------------------------------------
// Look-ahead and error recovery

// One count per token kind: skipping stops at a kind whose count in the top
// entry is not zero.
struct stop_token_entry {
    stop_token_entry* next;
    uint8_t stop_token_array[number_of_token_kinds];
};
extern stop_token_entry* stop_token_stack;

// The token that closes a group opened by opener ("(", "[", "{" or "<");
// tok_error for any other token.
a_token_kind closing_token_of(a_token_kind opener);

// Nesting depth of parentheses, brackets and braces over a run of tokens.
struct a_group_nesting {
    int parens = 0;
    int brackets = 0;
    int braces = 0;
    a_boolean outermost() const { return parens == 0 && brackets == 0 && braces == 0; }
    // Counts an opener or a closer; a closer without its opener is ignored.
    void count(a_token_kind kind);
};

a_boolean expect_token(a_token_kind kind, int diagnostic);
a_boolean expect_token_no_consume(a_token_kind kind, int diagnostic);
a_boolean accept_token(a_token_kind kind);
// The kind (and tsn) of the token after the current one.
a_token_kind peek_next_token(uint32_t* tsn = nullptr);
// The kind of the next token; when it is kind, *second gets the kind of the
// token after it (else tok_error).
a_token_kind peek_next_token_and_value(a_token_kind kind, a_token_kind* second);
void push_back_curr_token();
void split_double_greater();
// Skips to a token of the set (171 flags); returns how many line sequence
// numbers were crossed.
int skip_tokens_to_stop_set(const uint8_t* set, a_boolean quiet);
int skip_to_stop_token();
int skip_to_stop_token_ignoring_comma();
int skip_to_statement_end();
void flush_until_matching_token();
void push_stop_token_stack();
void pop_stop_token_stack();
// Makes a pending pragma's captured tokens (ending with an end-of-source
// token) the token stream, in a stop-token frame and a pragma scope level of
// their own; returns the level's scope.
a_scope* begin_pragma_token_scan(a_pending_pragma* pragma);
// Back to the token stream the pragma interrupted. With flag 0 the pragma was
// well-formed and a token left before its end is Pz014; with flag 1 the rest
// is skipped silently.
void end_pragma_token_scan(a_boolean flag);
void check_all_stop_token_entries_are_reset(stop_token_entry* entry);
// Raises and lowers the count of a kind in the top entry.
inline void add_stop_token(a_token_kind kind) {
    ++stop_token_stack->stop_token_array[kind];
}
inline void remove_stop_token(a_token_kind kind) {
    --stop_token_stack->stop_token_array[kind];
}
