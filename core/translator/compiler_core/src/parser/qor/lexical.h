#pragma once

#include "parser/qor/fe_common.h"
#include "parser/qor/host_envir.h"

#include <cstdint>
#include <cstdio>

struct a_source_file_entry;

// Position of the current token; diagnostics without an explicit position use it.
extern a_source_position curr_token_position;

// Skips tokens up to the next stop token (error recovery after a syntax error).
void skip_to_stop_token();

// The locator of the current identifier or keyword token (the symbol table
// defines the record).
struct identifier_locator;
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
};
// Every live modification, most recently used first.
extern a_source_line_modif* source_line_modif_list;
// The modification whose '\n' mark is at address.
a_source_line_modif* nested_source_line_modif(const char* address);

// ---------------------------------------------------------------------------
// Scanner state that reading lines sets and reads.

// Scan position in the current text (the line buffer or a replacement text).
extern char* curr_char_loc;
// Set when a token was scanned on the current line; cleared for a new line.
extern a_boolean token_seen_on_curr_line;
// Set whenever a token is delivered outside a directive line (include-guard
// detection).
extern a_boolean token_outside_directive_seen;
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

// Size of the line buffer: its first size and its growth step.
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

// Preprocessing output of the current line and file marks (the output is not
// there yet: with generate_pp_output they report an internal error).
void gen_pp_output_for_curr_line();
void write_pp_line_directive(a_boolean entering_or_leaving);
