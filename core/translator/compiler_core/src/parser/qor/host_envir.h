#pragma once

// The front end's contact with the host: file names and the include search,
// opening input and output files, the included-name list, phase times,
// interrupts, multibyte characters and the module identifier.

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

struct a_scope;

// ---------------------------------------------------------------------------
// Counters of source files, reported when PA_SOURCE_FILE_COUNT is set.

extern unsigned source_files_opened;
extern unsigned source_files_failed;

// Name of the primary source file as given on the command line (null until
// the compile step sets it).
extern const char* primary_source_file_name;

// The working directory when the front end started (absolute).
extern const char* initial_working_directory;

// ---------------------------------------------------------------------------
// Path names. The separator of this host is '/'; "-" stands for the standard
// input and has no directory.

// The last separator of path, or null.
const char* last_path_separator(const char* path);
// The text after the last separator, or the whole path.
const char* base_file_name(const char* path);
// The last '.' of the base name, or the terminating NUL when it has none.
const char* file_name_extension(const char* path);
// The text up to and including the last separator ("" when none), interned:
// equal texts give the same pointer.
const char* interned_directory_part(const char* path);
// The same text as a new string (front end's permanent region).
char* copy_directory_part(const char* path);
// The base name without its extension followed by suffix (the directory is
// dropped), as a new string.
char* replace_file_extension(const char* path, const char* suffix);
// directory, a '/' when the directory is non-empty and does not end in one,
// and name, NUL-terminated, in buffer (with null, in a buffer of this module
// that the next call reuses).
a_text_buffer* make_path_name(const char* directory, const char* name, a_text_buffer* buffer);
// TRUE when the path begins with a separator.
a_boolean is_absolute_path_name(const char* path);
// "-" unchanged; otherwise the absolute form of name (resolved against the
// working directory, "." and ".." components folded), copied to the C heap
// (permanent) or the front end's permanent region. Null when no absolute
// form can be made.
char* full_path_name(const char* name, a_boolean permanent);
// The absolute form of name as full_path_name makes it, in a heap string the
// caller frees, or null.
char* absolute_path_name(const char* name);
// TRUE when both names denote the same file: the same device and inode when
// both exist, else equal canonical absolute names (compared exactly: this
// file system tells case apart).
a_boolean file_names_equal(const char* a, const char* b);

// Device and inode of a file, when it exists: a name is looked up once and
// compared by its key from then on.
struct a_file_key {
    a_boolean has_identity;
    uint64_t device;
    uint64_t inode;
};
a_file_key file_key_of(const char* name);
// file_names_equal for two names whose keys are known.
a_boolean same_file(const char* a, const a_file_key& ka, const char* b, const a_file_key& kb);

// ---------------------------------------------------------------------------
// Files

// Opens a source file for reading (binary). An empty name, a file that fails
// to open and a name that is not a regular file give null and set the flag
// given for the case. Every call counts in source_files_opened or
// source_files_failed.
FILE* open_source_file(const char* name, a_boolean* open_failed = nullptr,
                       a_boolean* not_regular = nullptr, a_boolean* empty_name = nullptr);
// Why the files the last include search tried could not be read: the first
// reason other than a missing file ("Permission denied", "Is a directory",
// "Not a regular file"), else "No such file or directory".
const char* source_open_failure_reason();
// Opens a file again for reading ("rb"); counts as opened.
FILE* open_file_for_reading(const char* name);
// Opens an output file ("w", "wb", "w+" or "w+b"): a temporary that replaces
// the named file at the end of a run that keeps it (GeOutputFiles). A name
// that denotes the primary source file, however spelled, is refused with
// *invalid_name and the file is not touched; any other failure sets
// *open_failed with errno telling why.
FILE* open_output_file(const char* name, a_boolean binary, a_boolean update, a_boolean* open_failed,
                       a_boolean* invalid_name);
// Closes an output file of open_output_file; FALSE when the close failed.
a_boolean close_output_file(FILE* file);

a_boolean is_directory(const char* path);
// TRUE when path names an existing regular file; its modification time is
// then stored in *modification_time (when given).
a_boolean is_existing_regular_file(const char* path, time_t* modification_time);
a_boolean is_regular_file(const char* path);
// Changes the working directory; failure is the catastrophe Pz641.
void change_directory(const char* directory);

// ---------------------------------------------------------------------------
// Include search lists and other name lists

struct a_search_dir_entry {
    a_search_dir_entry* next;
    const char* name; // a directory (search lists) or a file name
};

// Searched for quoted names: the current file's directory, those of its
// includers (innermost first), the primary file's directory, the command-line
// directories.
extern a_search_dir_entry* quoted_include_dirs;
extern a_search_dir_entry* quoted_include_dirs_tail;
// Searched for names in angle brackets: the tail of the quoted list from the
// first command-line directory on (null when there is none).
extern a_search_dir_entry* angle_include_dirs;

// A new list entry (from the free list when there is one).
a_search_dir_entry* alloc_include_name_list(const char* name);
// Appends a command-line directory to the quoted list.
void append_to_name_list(const char* directory);
// Puts a new entry in front of a list.
void add_to_name_list(const char* name, a_search_dir_entry** head, a_search_dir_entry** tail);
// Replaces the directory of the front entry of the quoted list.
void set_primary_source_file_name(const char* directory);
// A file becomes the current input: its directory goes in front of the
// quoted list.
void push_file_directory(const char* directory);
// The current file ends: its entry leaves the quoted list, whose front must
// then hold the including file's directory.
void pop_file_directory(const char* includer_directory);

// Suffixes tried on a header name without extension ("" and "stdh"), and on
// the name of a template definition file ("C", "CPP", "CXX", "CC").
extern a_search_dir_entry* include_suffixes;
extern a_search_dir_entry* implicit_include_suffixes;
// A list of the ':'-separated entries of spec (one leading ':' skipped,
// blanks around entries dropped, an empty entry kept once, repeats dropped).
a_search_dir_entry* parse_suffix_list(const char* spec);

// Finds and opens a header. search: walk a search list (angle: the angle
// list, else the quoted one; continue_after_current: the entries after the one
// where the current file was found); template_definition: try the
// implicit-inclusion suffixes and give null without a diagnostic when not
// found; suffixes_when_direct: try the suffixes also on a name opened
// without search (preinclude files). Outputs the absolute name, the name as opened and the entry
// where it was found (null when opened directly). Not found: the catastrophe Pz005, or Pz182 when
// the list is empty.
FILE* open_include_file(const char* name, a_boolean search, a_boolean angle,
                        a_boolean continue_after_current, a_boolean template_definition,
                        const char** full_name, const char** name_as_opened,
                        a_search_dir_entry** found_in, a_boolean suffixes_when_direct = FALSE);

// ---------------------------------------------------------------------------
// Included-name list: one record per file opened as a source file, in order
// of first opening.

struct an_included_file_record {
    an_included_file_record* next;
    const char* full_name;
    size_t length;
    uint8_t flags;
    const char* guard_macro_name;
    // The file's device and inode, when it could be read.
    a_boolean has_identity;
    uint64_t device;
    uint64_t inode;
};

inline constexpr uint8_t iff_guarded = 0x01; // wholly guarded, or #pragma once
inline constexpr uint8_t iff_once = 0x02;    // #pragma once seen
inline constexpr uint8_t iff_ifdef_guard = 0x04;
inline constexpr uint8_t iff_ifndef_guard = 0x08;

extern an_included_file_record* included_file_list;

// TRUE and the record when one denotes the same file; otherwise FALSE and,
// with add, a new record appended to the list.
a_boolean find_include_file_entry(const char* full_name, an_included_file_record** record,
                                  a_boolean add);
// Finds or adds the record; TRUE when the file may be skipped.
a_boolean enter_include_file_name(const char* full_name, an_included_file_record** record);
a_boolean included_file_is_skippable(an_included_file_record* record);
void clear_included_file_list();

// ---------------------------------------------------------------------------
// Phase times

struct a_phase_time {
    uint32_t cpu_milliseconds;
    uint32_t seconds;
};
void get_phase_times(a_phase_time* record);
// One line on standard error: label, CPU and elapsed seconds.
void report_phase_time(const char* label, const a_phase_time* start, const a_phase_time* end);

// ---------------------------------------------------------------------------
// Characters

// Length of the multibyte character at p (at most the locale's maximum); an
// invalid sequence counts as 1 and sets *invalid.
int multibyte_char_length(const char* p, a_boolean* invalid);
// Converts the multibyte character at p; returns its length. An invalid
// sequence gives the value 0, length 1 and *invalid (when given).
int multibyte_to_wide_char(const char* p, uint32_t* value, a_boolean* invalid);
// The value of one target character made of the bytes of a character
// constant, in order or (target stores the most significant byte last)
// reversed.
uint64_t multichar_constant_value(const unsigned char* bytes, size_t count);

// ---------------------------------------------------------------------------
// Module identifier

const char* unique_module_id();
void preset_unique_module_id(const char* id);
// Continues a CRC-32 (reflected polynomial 0xEDB88320) over the string.
uint32_t crc32_of_string(const char* text, uint32_t crc);
// The name of the first externally visible entity defined in the scope, or null.
const char* first_external_entity_name(a_scope* scope);

// ---------------------------------------------------------------------------
// Interrupts and the error summary

// Ends the compilation on SIGHUP, SIGINT, SIGQUIT or SIGTERM: removes the
// temporaries of the output files, writes a line feed, the error summary and
// "Compilation terminated." to standard error and exits with code 4.
// Async-signal-safe.
void terminate_on_signal(int signal_number);
// The summary text ("2 errors and 1 catastrophic error detected in the
// compilation of "t.c".\n"); empty when both counts are 0. Async-signal-safe;
// returns the length (the text is cut to fit).
size_t format_error_summary(char* buffer, size_t size, unsigned long errors,
                            unsigned long catastrophes, const char* primary_name);
// The summary of the front end's counts, written to standard error.
void write_error_summary();

// ---------------------------------------------------------------------------
// Lifecycle

void host_envir_early_init();
void host_envir_one_time_init();
void host_envir_init_for_trans_unit();
void host_envir_reset();
