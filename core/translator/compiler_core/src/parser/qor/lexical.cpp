/*
 * Turns source files into the token stream the parser reads. Files sit on source_file_stack;
 * fetch_source_line reads the top one into line_buffer as one logical line, with splices and
 * trigraphs resolved and two end escapes behind it. skip_white_space and scan_token walk that
 * buffer and the texts of macro replacements through curr_char_loc, and a NUL byte there
 * introduces an escape code, not text. get_token serves pending and cached tokens before it scans,
 * so look-ahead and push-back work by filling those lists. The later functions skip tokens after
 * syntax errors, guided by the stop tokens on stop_token_stack. lexical_init has to run once
 * before lexical_init_for_trans_unit prepares each unit.
 */
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_internal.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/literals.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/preproc.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

// Follows the current token: set_token_positions moves it along, and the expect and accept
// functions set it again before an error is reported.
a_source_position curr_diag_pos = {0, 0};

// Filled by scan_identifier. Its header stays in use after the scan:
// curr_identifier_names_class_template looks the name up through it.
identifier_locator curr_identifier_locator;

// Indexed by operator-name kind; kind 0 means no operator. opname_kind_for_token leads here from a
// token, for example "+" is token kind 23, which maps to 5, and entry 5 is "+". Entries 3 and 4,
// the array forms, belong to no single token. check_scanner_tables compares the tables at
// start-up, so a change to one needs the matching change in the others.
const char* const opname_names[number_of_opname_kinds] = {
    nullptr, "new", "delete", "new[]", "delete[]", "+",   "-",  "*",  "/",  "%",  "^",  "&",
    "|",     "~",   "!",      "=",     "<",        ">",   "+=", "-=", "*=", "/=", "%=", "^=",
    "&=",    "|=",  "<<",     ">>",    ">>=",      "<<=", "==", "!=", "<=", ">=", "&&", "||",
    "++",    "--",  ",",      "->*",   "->",       "()",  "[]", "?",  "<?", ">?",
};

// The letters and digits of the C locale, and '_'.
// clang-format off
uint8_t identifier_char_table[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

char* line_buffer = nullptr;
// Number of the first physical line of the logical line in the buffer. Appending to the line
// leaves it alone, while line_sequence_counter moves on with each physical line.
uint32_t curr_line_seq_number = 0;
// Notes on how the text in line_buffer differs from the file, in the order they were added. Type 0
// is a trigraph (value: its third character), type 1 a line splice and type 2 a line end inside a
// string literal (value for both: the number of the line that follows).
an_orig_line_modif* orig_modif_list = nullptr;
// Goes up when the list is emptied or loses its last note. Adding a note leaves it unchanged.
uint32_t orig_modif_generation = 0;

// The next character to scan. It may point into line_buffer or into the text of a replacement, so
// test with in_line_buffer before treating it as an index into the buffer.
char* curr_char_loc = nullptr;
// Decides whether "#" can start a directive: it must be FALSE then. Cleared when a new line is
// read or a line end is passed, and set by each scanned token other than a newline or the end of
// source.
a_boolean token_seen_on_curr_line = FALSE;
// Belongs to the current file and feeds the include-guard detection. push_source_file saves the
// includer's value in the new entry's flags, and pop_source_file brings it back.
a_boolean token_outside_directive_seen = FALSE;
a_boolean in_directive_line = FALSE;
a_boolean skipping_group = FALSE;

a_boolean generate_pp_output = FALSE;
a_boolean raw_listing_enabled = FALSE;
FILE* dependency_output_file = nullptr;
const char* dependency_target_name = nullptr;
FILE* include_listing_file = nullptr;
a_boolean implicit_inclusion_enabled = FALSE;
a_search_dir_entry* preinclude_file_names = nullptr;

size_t line_buffer_size = 0;
// Counts the physical lines of all files in the order they are read, so an included file's lines
// take numbers between those of its includer.
uint32_t line_sequence_counter = 0;
// The current file has run out, which need not end the input: pop_source_file clears this and the
// next flag. end_of_input_reached is set when no file is left on the stack.
a_boolean end_of_file_reached = FALSE;
a_boolean end_of_input_reached = FALSE;
// 'N' for a line in use, 'S' for a line in a skipped group, 0 when the buffer holds no line to
// list.
char raw_listing_line_code = 0;
a_boolean pp_line_suppressed = FALSE;

// Grown with realloc in steps of 30 entries, so a pointer to an entry may dangle after the next
// push_source_file. A depth of -1 means the stack is empty.
a_source_file_stack_entry* source_file_stack = nullptr;
int source_file_stack_depth = -1;
int source_file_stack_capacity = 0;

namespace {

an_orig_line_modif* free_orig_modifs = nullptr;
// Last note of orig_modif_list, null when the list is empty. It allows appending and handing back
// the whole list without a walk.
an_orig_line_modif* orig_modif_tail = nullptr;
// Pa050 was issued in this translation unit.
a_boolean non_native_eol_reported = FALSE;
// The preinclude list is taken over from the settings at the next
// open_next_source_file; the names still to open.
a_boolean preinclude_list_pending = FALSE;
a_search_dir_entry* remaining_preincludes = nullptr;
// The current line has been handed to the preprocessing output and the raw
// listing (or there is none).
a_boolean curr_line_flushed = TRUE;

// Ends the file when it is the first character of a new logical line. Anywhere else in a line it
// is stored like other characters.
constexpr int ctrl_z = 26;
constexpr int message_last_line_without_newline = 1;   // Pz001
constexpr int message_last_line_ends_in_backslash = 2; // Pz002
constexpr int message_includes_itself = 3;             // Pz003
constexpr int message_cannot_open = 5;                 // Pz005
constexpr int message_invalid_character = 861;         // Pz861
constexpr int message_non_native_eol = 1343 + 50;      // Pa050
constexpr int message_misra_trigraph = 1433 + 4;       // Pm004
constexpr unsigned misra_rule_trigraphs = 7;
// At most this many files are held open; deeper includers are closed while
// the files they include are read.
constexpr int max_open_includers = 8;
// A file already on the stack this many times is refused, so the eleventh nested copy ends the run
// with message_includes_itself.
constexpr int max_copies_on_stack = 10;

// The file record carries the mark, so an entry whose record is not yet set counts as an ordinary
// file.
a_boolean is_memory_text(const a_source_file_stack_entry* e) {
    return e->entered_record && (e->entered_record->flags & sff_internal_preinclude);
}

// Puts the whole list in front of the free list in one step through the tail pointer. The
// generation goes up even when the list was empty.
void free_line_notes() {
    ++orig_modif_generation;
    if (orig_modif_list) {
        orig_modif_tail->next = free_orig_modifs;
        free_orig_modifs = orig_modif_list;
    }
    orig_modif_list = nullptr;
    orig_modif_tail = nullptr;
}

// Writes NUL + end of line, then NUL + end of buffer. The scanner meets the line end first, steps
// over its two bytes, and then finds the end of the buffer, which makes it fetch the next line.
// Bytes at to at + 3 must lie within the buffer.
void store_end_escapes(size_t at) {
    line_buffer[at] = '\0';
    line_buffer[at + 1] = lexical_escape_end_of_line;
    line_buffer[at + 2] = '\0';
    line_buffer[at + 3] = lexical_escape_end_of_buffer;
}

// Makes room for a character at index at and the four end bytes after it.
void reserve_line_buffer(size_t at) {
    // The highest byte needed is at + 4: with a buffer of 100 bytes, index 95 still fits (byte 99)
    // and index 96 makes it grow.
    if (at + 4 < line_buffer_size)
        return;
    // The old bounds are kept as integers because the old block may be gone after the realloc.
    // old_end is the last byte of the block, not one past it.
    uintptr_t old_start = reinterpret_cast<uintptr_t>(line_buffer);
    uintptr_t old_end = old_start + line_buffer_size - 1;
    // Long logical lines (a line continued over thousands of physical ones)
    // grow the buffer by half its size: each growth moves every note and
    // modification of the line, so fixed steps would cost quadratic time.
    size_t step = line_buffer_size / 2 > line_buffer_growth ? line_buffer_size / 2
                                                            : line_buffer_growth;
    size_t size = line_buffer_size + step;
    while (at + 4 >= size)
        size += step;
    line_buffer = static_cast<char*>(checked_realloc(line_buffer, size));
    line_buffer_size = size;
    // When the block has moved, the pointers kept into the line must be shifted along with it.
    // Local pointers of a caller are out of reach here, which is why fetch_source_line works with
    // indexes.
    if (reinterpret_cast<uintptr_t>(line_buffer) != old_start)
        relocate_text_pointers(reinterpret_cast<char*>(old_start), reinterpret_cast<char*>(old_end),
                               line_buffer);
}

// Hands the current line to the preprocessing output and the raw listing.
void flush_curr_line() {
    // A line goes out at most once. The flag is set before any output, and it also marks a memory
    // text's line as done although nothing is written for it.
    if (curr_line_flushed)
        return;
    curr_line_flushed = TRUE;
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (e && is_memory_text(e))
        return;
    if (generate_pp_output)
        gen_pp_output_for_curr_line();
    if (raw_listing_enabled && raw_listing_line_code != 0)
        gen_raw_listing_output_for_curr_line(TRUE);
}

// The end of all input: the buffer holds only the end escapes, at a line one
// past the last.
void mark_end_of_input() {
    end_of_input_reached = TRUE;
    end_of_file_reached = TRUE;
    free_line_notes();
    discard_source_line_modifs_at_line_start();
    store_end_escapes(0);
    curr_char_loc = line_buffer;
    curr_line_seq_number = line_sequence_counter + 1;
    token_seen_on_curr_line = FALSE;
    raw_listing_line_code = 0;
    pp_line_suppressed = generate_pp_output;
    pp_line_written = FALSE;
    curr_line_flushed = TRUE;
}

// The next character of the file; a memory text reports each character's
// line to the line sequence, which hides those lines.
int read_source_char(a_source_file_stack_entry* e, uint32_t seq) {
    // seq is the number of the physical line the character belongs to. Before the first character
    // of a line the callers pass line_sequence_counter + 1, since count_physical_line has not run
    // for that line yet.
    if (is_memory_text(e)) {
        int c = next_memory_text_char();
        if (c < 0)
            return EOF;
        PaSourceLineSequenceQor::NoteHiddenLine(seq);
        return c;
    }
    return std::getc(e->file);
}

// Before the first character of the next physical line: its start, when the
// line index wants it.
long physical_line_start(a_source_file_stack_entry* e) {
    // Must be called before the line's first character is read, as ftell would otherwise give the
    // place after it. The result is 0 for lines the index does not ask for; for a memory text the
    // line's ordinal stands in for an offset.
    if (e->physical_lines + 1 != e->next_index_line)
        return 0;
    if (is_memory_text(e))
        return static_cast<long>(e->physical_lines + 1);
    return std::ftell(e->file);
}

// Advances the run-wide counter and both per-file counters together. update_file_index answers
// with the next line number it wants, which is what physical_line_start tests against.
void count_physical_line(a_source_file_stack_entry* e, long start) {
    ++line_sequence_counter;
    ++e->line_number;
    ++e->physical_lines;
    if (e->physical_lines == e->next_index_line)
        e->next_index_line = static_cast<uint32_t>(
            update_file_index(e->entered_record, static_cast<int>(e->physical_lines), start));
}

// c is the character after two question marks. A result of 0 means no trigraph, and the caller
// then stores the character as it is.
char trigraph_replacement(int c) {
    switch (c) {
    case '=':
        return '#';
    case '(':
        return '[';
    case '/':
        return '\\';
    case ')':
        return ']';
    case '\'':
        return '^';
    case '<':
        return '{';
    case '!':
        return '|';
    case '>':
        return '}';
    case '-':
        return '~';
    default:
        return 0;
    }
}

// The file's directory as the front of the quoted-include search holds it
// while the file at index k is current.
const char* search_directory_at(int k) {
    // Entries that pushed no directory, such as memory texts, are passed over in favour of the
    // file below them. The primary file counts although it pushes nothing. Null means there is no
    // directory to search first.
    for (; k >= 0; --k) {
        if (source_file_stack[k].flags & sfs_pushed_directory)
            return source_file_stack[k].directory;
        if (k == 0 && !(source_file_stack[0].flags & sfs_preinclude_file))
            return source_file_stack[0].directory;
    }
    return nullptr;
}

// Finds or adds the included-name record of an opened file, and makes it the
// current input unless its guard says it can be skipped.
a_boolean enter_opened_file(FILE* file, const char* name, const char* full_name,
                            a_search_dir_entry* found_in, unsigned flags) {
    // Takes over the open file: it is either closed here, when the guard allows skipping it, or
    // handed to push_source_file. FALSE means skipped.
    an_included_file_record* record = nullptr;
    a_boolean skip = FALSE;
    if (flags & osf_guard_detection)
        skip = enter_include_file_name(full_name, &record);
    else
        find_include_file_entry(full_name, &record, TRUE);
    if (skip) {
        if (file != stdin)
            std::fclose(file);
        // A skipped file still appears in the listing, at the depth it would have had: skipped
        // from the primary file (depth 0), it is listed at depth 1.
        if (include_listing_file)
            list_included_file(source_file_stack_depth + 1, full_name);
        return FALSE;
    }
    push_source_file(file, name, full_name, found_in, flags, record);
    return TRUE;
}

} // namespace

// Makes a given text the current line, with end escapes but without changing the line number. The
// text is copied and must lie outside line_buffer, since the buffer may move or be overwritten
// before the copy is complete.
void load_line_buffer_text(const char* text, size_t length) {
    if (!line_buffer) {
        line_buffer = static_cast<char*>(checked_malloc(initial_line_buffer_size));
        line_buffer_size = initial_line_buffer_size;
    }
    free_line_notes();
    discard_source_line_modifs_at_line_start();
    reserve_line_buffer(length);
    std::memcpy(line_buffer, text, length);
    store_end_escapes(length);
    curr_char_loc = line_buffer;
    token_seen_on_curr_line = FALSE;
}

// Null when no file is open. Use the pointer before the next push, which may move the array.
a_source_file_stack_entry* curr_source_file_entry() {
    return source_file_stack_depth >= 0 ? &source_file_stack[source_file_stack_depth] : nullptr;
}

// Reuses a freed note if there is one. Notes go to the end of the list, so callers that work from
// left to right keep it in address order. The address points into line_buffer.
an_orig_line_modif* add_orig_line_modif(char* address, uint8_t type, uint32_t value) {
    an_orig_line_modif* m = free_orig_modifs;
    if (m)
        free_orig_modifs = m->next;
    else
        m = static_cast<an_orig_line_modif*>(alloc_in_region(0, sizeof(an_orig_line_modif)));
    m->next = nullptr;
    m->address = address;
    m->type = type;
    m->value = value;
    if (orig_modif_tail)
        orig_modif_tail->next = m;
    else
        orig_modif_list = m;
    orig_modif_tail = m;
    line_without_own_modifs = FALSE;
    return m;
}

// ---------------------------------------------------------------------------
// Opening files

a_boolean open_source_file_for_input(const char* name, unsigned flags) {
    // A memory text has no file to look up, so it gets no included-name record and no guard check.
    // For a file, failing to open is an internal error here: the caller must already know that it
    // can be opened. FALSE means that the include guard made it unnecessary.
    if (flags & osf_memory_text) {
        push_source_file(nullptr, name, name, nullptr, flags, nullptr);
        return TRUE;
    }
    const char* full_name = nullptr;
    const char* opened = nullptr;
    a_search_dir_entry* found_in = nullptr;
    FILE* file =
        open_include_file(name, (flags & osf_include) != 0, (flags & osf_angle) != 0,
                          (flags & osf_include_next) != 0, FALSE, &full_name, &opened, &found_in);
    if (!file)
        internal_error("open_source_file_for_input: file could not be opened");
    return enter_opened_file(file, name, full_name, found_in, flags);
}

void mark_preinclude_list_pending() {
    preinclude_list_pending = TRUE;
}

// Enters at most one file and returns the names still left after it, so null can also mean that
// the last name was just entered. The files carry osf_open_next, and pop_source_file calls back
// here when such a file ends; that is how the list is worked through one by one.
a_search_dir_entry* open_next_source_file() {
    if (preinclude_list_pending) {
        remaining_preincludes = preinclude_file_names;
        preinclude_list_pending = FALSE;
    }
    while (remaining_preincludes) {
        const char* name = remaining_preincludes->name;
        // Step to the next name before opening this one, so that the call made when this file ends
        // goes on behind it.
        remaining_preincludes = remaining_preincludes->next;
        const char* full_name = "-";
        const char* opened = "-";
        a_search_dir_entry* found_in = nullptr;
        FILE* file = stdin;
        // The name "-" stands for standard input and needs no search.
        if (std::strcmp(name, "-") != 0)
            file = open_include_file(name, FALSE, FALSE, FALSE, FALSE, &full_name, &opened,
                                     &found_in, TRUE);
        // A preinclude skipped by its guard goes on with the next one.
        if (enter_opened_file(file, name, full_name, found_in,
                              osf_guard_detection | osf_open_next | osf_preinclude))
            break;
    }
    return remaining_preincludes;
}

namespace {

// How often each file with an identity is on the source file stack, so that
// an include chain thousands deep costs no walk of the stack per file.
std::map<std::pair<uint64_t, uint64_t>, int> files_on_stack;

// Keeps the map in step with the stack: +1 on push, -1 on pop. An entry that reaches 0 is removed.
// Files without an identity are left out and found by walking the stack instead.
void count_on_stack(const a_file_key& key, int change) {
    if (!key.has_identity)
        return;
    int& count = files_on_stack[{key.device, key.inode}];
    count += change;
    if (count == 0)
        files_on_stack.erase({key.device, key.inode});
}

} // namespace

// With an identity this is one map lookup; without one the names of all stacked files are
// compared, leaving out memory texts.
static int count_file_on_stack(const char* full_name, const a_file_key& key) {
    if (key.has_identity) {
        auto found = files_on_stack.find({key.device, key.inode});
        return found != files_on_stack.end() ? found->second : 0;
    }
    int count = 0;
    for (int k = 0; k <= source_file_stack_depth; ++k) {
        const a_source_file_stack_entry& e = source_file_stack[k];
        if (!is_memory_text(&e) && same_file(e.full_name, e.key, full_name, key))
            ++count;
    }
    return count;
}

int count_file_on_stack(const char* full_name) {
    return count_file_on_stack(full_name, file_key_of(full_name));
}

// One blank of indentation for each level below the first: depth 1 has none, depth 3 has two. A
// depth of 0, the primary file, is an internal error.
void list_included_file(int depth, const char* name) {
    if (depth < 1)
        internal_error("list_included_file: bad depth");
    if (!include_listing_file)
        return;
    for (int k = 1; k < depth; ++k)
        std::fputc(' ', include_listing_file);
    std::fputs(name, include_listing_file);
    std::fputc('\n', include_listing_file);
}

// Makes an opened file or a memory text the current input and takes ownership of the FILE.
// Everything of the includer that has to survive is stored in the new entry (its token flag, its
// conditional base) or in its own entry (the saved offset), and pop_source_file undoes these
// steps. The next fetch_source_line then reads from the new file.
void push_source_file(FILE* file, const char* name, const char* full_name,
                      a_search_dir_entry* dir_entry, unsigned flags,
                      an_included_file_record* included_record) {
    a_boolean memory = (flags & osf_memory_text) != 0;
    a_file_key key = memory ? a_file_key{FALSE, 0, 0} : file_key_of(full_name);
    refuse_output_file_as_input(key, file, (flags & osf_preinclude) != 0);
    // Counted before this file is added, so the figure covers the copies already being read. A
    // count above 0 also sets sfs_already_on_stack, which later stops a template definition file
    // from being looked for.
    int copies = memory ? 0 : count_file_on_stack(full_name, key);
    if (copies >= max_copies_on_stack) {
        if (file && file != stdin)
            std::fclose(file);
        catastrophe_str(message_includes_itself, name);
    }
    // Has to come before the depth changes: flush_curr_line looks at the current entry to tell
    // whether the line belongs to a memory text.
    flush_curr_line();
    pp_blank_insertion_off = FALSE;
    if (source_file_stack_depth + 1 >= source_file_stack_capacity) {
        source_file_stack_capacity += 30;
        source_file_stack = static_cast<a_source_file_stack_entry*>(checked_realloc(
            source_file_stack, sizeof(a_source_file_stack_entry) * source_file_stack_capacity));
    }
    // Fetched after the array may have moved; a pointer taken earlier could dangle.
    a_source_file_stack_entry* includer = curr_source_file_entry();
    // Limits the number of open files. An includer at depth 8 or deeper is closed and its offset
    // kept, while depths 0 to 7 stay open. Standard input is left open because it could not be
    // reopened by name. The cleared file pointer tells pop_source_file to reopen it.
    if (includer && source_file_stack_depth >= max_open_includers && includer->file &&
        includer->file != stdin) {
        includer->saved_offset = std::ftell(includer->file);
        std::fclose(includer->file);
        includer->file = nullptr;
    }
    int depth = ++source_file_stack_depth;
    a_source_file_stack_entry* e = &source_file_stack[depth];
    std::memset(e, 0, sizeof *e);
    e->file = file;
    e->name = name;
    e->full_name = full_name;
    e->directory = interned_directory_part(memory ? "" : full_name);
    e->dir_entry = dir_entry;
    e->included_record = included_record;
    e->key = key;
    count_on_stack(key, 1);
    if (flags & osf_guard_detection)
        e->flags |= sfs_guard_detection;
    if (copies > 0)
        e->flags |= sfs_already_on_stack;
    if (token_outside_directive_seen)
        e->flags |= sfs_includer_token_seen;
    if (flags & osf_open_next)
        e->flags |= sfs_open_next;
    if (flags & osf_no_pop_at_eof)
        e->flags |= sfs_no_pop_at_eof;
    if (flags & osf_preinclude)
        e->flags |= sfs_preinclude_file;
    e->guard_state = igs_nothing_seen;
    // Conditionals opened in the includer stay outside this file's range: the base moves up to the
    // current nesting depth, and the old base is kept for the pop.
    e->if_depth_at_entry = file_if_base;
    file_if_base = pp_if_depth;
    token_outside_directive_seen = FALSE;

    a_source_file_entry* record = nullptr;
    enter_source_file(includer ? includer->curr_record : nullptr, line_sequence_counter + 1, 1,
                      name, full_name, nullptr, &record, (flags & osf_preinclude) != 0, FALSE,
                      FALSE, memory, FALSE, (flags & osf_system) != 0);
    e->entered_record = record;
    e->curr_record = record;
    // The first line number for which the file index wants a start offset.
    e->next_index_line = static_cast<uint32_t>(add_file_index_entry(record));

    // A memory text writes no file marks: the output's line count skips its
    // lines.
    if (memory)
        pp_output_line_counter = line_sequence_counter + 1;
    if (!memory) {
        // A preprocess-only run writes nothing of the preinclude files.
        if (generate_pp_output && !(preprocess_only && (flags & osf_preinclude)))
            write_pp_line_directive(TRUE);
        if (raw_listing_enabled)
            PaSourceLineSequenceQor::NoteFileMark(depth > 0 ? '1' : ' ');
        if (dependency_output_file)
            std::fprintf(dependency_output_file, "%s: %s\n",
                         dependency_target_name ? dependency_target_name : "", full_name);
        if (include_listing_file && depth > 0)
            list_included_file(depth, full_name);
        if (depth > 0)
            notify_opened_file(full_name);
    }
    // Every file but the primary (and a memory text) puts its directory in
    // front of the quoted-include search.
    if (!memory && (depth > 0 || (flags & osf_preinclude))) {
        // The flag records that a directory was pushed, so that the pop removes one for exactly
        // these files.
        e->flags |= sfs_pushed_directory;
        push_file_directory(e->directory);
    }
    warn_open_language_save();
}

// Ends the current file and resumes its includer. The order matters in several places: the guard
// state, the flushed line and the unclosed conditionals all depend on the ending file still being
// current. Afterwards it may enter a further file, either a template definition file or the next
// preinclude.
void pop_source_file() {
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (!e)
        internal_error("pop_source_file: no source file is open");
    a_boolean memory = is_memory_text(e);
    // The file may be skipped next time if nothing was seen in it, if all its tokens lay inside a
    // closed guard, or if it is marked as read once; otherwise the mark is removed. This has to
    // run before token_outside_directive_seen gets the includer's value back, as
    // include_guard_state reads that flag.
    if ((e->flags & sfs_guard_detection) && e->included_record) {
        uint8_t state = include_guard_state();
        if (state == igs_nothing_seen || state == igs_guard_closed || state == igs_once)
            e->included_record->flags |= iff_guarded;
        else
            e->included_record->flags &= static_cast<uint8_t>(~iff_guarded);
    }
    token_outside_directive_seen = (e->flags & sfs_includer_token_seen) != 0;

    end_source_file(e->curr_record, line_sequence_counter);
    // When the current record is no longer the one the file was entered with, both have to be
    // closed, the current one first.
    if (e->entered_record != e->curr_record)
        end_source_file(e->entered_record, line_sequence_counter);
    if (!memory && e->file && e->file != stdin)
        std::fclose(e->file);
    e->file = nullptr;
    end_of_file_reached = FALSE;
    end_of_input_reached = FALSE;
    // The entry is still on the stack here, so the last line is judged as a line of the file it
    // came from.
    flush_curr_line();
    pp_blank_insertion_off = FALSE;
    // Runs before file_if_base is restored, while the base still separates this file's
    // conditionals from those of its includer.
    report_unclosed_conditionals();

    // Copied now because the slot is given up below, and a file entered at the end of this
    // function may reuse it.
    const char* ending_full_name = e->full_name;
    uint8_t ending_flags = e->flags;
    file_if_base = e->if_depth_at_entry;
    count_on_stack(e->key, -1);
    --source_file_stack_depth;
    a_source_file_stack_entry* includer = curr_source_file_entry();
    if (ending_flags & sfs_pushed_directory)
        pop_file_directory(search_directory_at(source_file_stack_depth));
    if (ending_flags & sfs_preinclude_file)
        preinclude_file_ended();
    if (includer) {
        // The includer was closed by push_source_file to save an open file. Reading goes on at the
        // saved offset; if the file cannot be opened or positioned again, the run ends.
        if (!includer->file && !is_memory_text(includer)) {
            includer->file = open_file_for_reading(includer->full_name);
            if (!includer->file ||
                std::fseek(includer->file, includer->saved_offset, SEEK_SET) != 0)
                catastrophe_str(message_cannot_open, includer->full_name);
        }
        resume_source_file(includer->curr_record, line_sequence_counter + 1,
                           includer->line_number + 1);
        if (memory)
            pp_output_line_counter = line_sequence_counter + 1;
        if (!memory) {
            if (generate_pp_output)
                write_pp_line_directive(TRUE);
            if (raw_listing_enabled)
                PaSourceLineSequenceQor::NoteFileMark('2');
        }
        warn_open_language_save();
    }

    // The template definition file of a header that ends (C++ dependency
    // lists with implicit inclusion).
    if (includer && language_dialect == ld_cplusplus && dependency_output_file &&
        implicit_inclusion_enabled && (ending_flags & sfs_guard_detection) &&
        !(ending_flags & sfs_already_on_stack)) {
        const char* full_name = nullptr;
        const char* opened = nullptr;
        a_search_dir_entry* found_in = nullptr;
        FILE* file = open_include_file(ending_full_name, FALSE, FALSE, FALSE, TRUE, &full_name,
                                       &opened, &found_in);
        if (file) {
            // A search that finds the header itself, or a file that is being read already, would
            // recurse, so the file is closed unread.
            if (file_names_equal(full_name, ending_full_name) || count_file_on_stack(full_name) > 0)
                std::fclose(file);
            else
                enter_opened_file(file, opened, full_name, nullptr,
                                  osf_include | osf_guard_detection);
        }
    }
    if (ending_flags & sfs_open_next)
        open_next_source_file();
}

// ---------------------------------------------------------------------------
// Reading lines

a_boolean fetch_source_line(a_boolean pop_at_eof, a_boolean append) {
    // Reads one logical line. With append FALSE it replaces the buffer's contents and may move on
    // to other files; with append TRUE the text is added at curr_char_loc and the notes so far are
    // kept. TRUE means that no line was read because the file or the input ended; the buffer then
    // ends with valid end escapes. Diagnostics wait until the line is complete.
    a_source_file_stack_entry* e = nullptr;
    int c = EOF;
    long start = 0;
    if (!append) {
        // The old line must go to the output before its text is overwritten.
        flush_curr_line();
        // Pops finished files until one of them delivers a character. A pop can also push a new
        // file, so the current entry is fetched anew in each round.
        for (;;) {
            e = curr_source_file_entry();
            if (!e) {
                mark_end_of_input();
                return TRUE;
            }
            start = physical_line_start(e);
            c = read_source_char(e, line_sequence_counter + 1);
            if (c != EOF && c != ctrl_z)
                break;
            end_of_file_reached = TRUE;
            // The caller wants to stop at the end of this file, for example inside a comment. The
            // entry stays on the stack and the buffer becomes empty.
            if (!pop_at_eof || (e->flags & sfs_no_pop_at_eof)) {
                free_line_notes();
                discard_source_line_modifs_at_line_start();
                store_end_escapes(0);
                curr_char_loc = line_buffer;
                curr_line_seq_number = line_sequence_counter + 1;
                token_seen_on_curr_line = FALSE;
                raw_listing_line_code = 0;
                return TRUE;
            }
            pop_source_file();
        }
        free_line_notes();
        discard_source_line_modifs_at_line_start();
    } else {
        e = curr_source_file_entry();
        if (!e || end_of_input_reached)
            return TRUE;
        start = physical_line_start(e);
        c = read_source_char(e, line_sequence_counter + 1);
        if (c == EOF) {
            end_of_file_reached = TRUE;
            // Closes the line again where the added text would have started.
            store_end_escapes(static_cast<size_t>(curr_char_loc - line_buffer));
            return TRUE;
        }
    }

    count_physical_line(e, start);
    if (!append)
        curr_line_seq_number = line_sequence_counter;
    a_boolean memory = is_memory_text(e);
    uint32_t seq = line_sequence_counter;
    // Index of the next byte to store. It is an index and not a pointer because
    // reserve_line_buffer may move the buffer.
    size_t w = append ? static_cast<size_t>(curr_char_loc - line_buffer) : 0;
    size_t segment_start = w;     // where the current physical line's text starts
    size_t segment_trigraphs = 0; // trigraphs of this physical line so far
    int question_marks = 0;       // '?' just stored, each starting a character
    std::mbstate_t mb_state{};
    a_source_position trigraph_position = null_source_position;
    a_source_position nul_position = null_source_position;
    a_source_position crlf_position = null_source_position;
    a_source_position end_position = null_source_position;
    int end_message = 0;
    auto column_of = [&](size_t index) {
        return index - segment_start + 1 + 2 * segment_trigraphs;
    };

    for (;;) {
        if (c == EOF) {
            end_position = make_position(seq, column_of(w));
            end_message = message_last_line_without_newline;
            break;
        }
        if (c == '\n') {
            // Drops all carriage returns before the line feed, but none from an earlier physical
            // line. This comes before the splice test, so a backslash followed by CR LF still
            // continues the line.
            size_t k = w;
            while (k > segment_start && line_buffer[k - 1] == '\r')
                --k;
            if (k != w && crlf_position.seq == 0)
                crlf_position = make_position(seq, column_of(k));
            w = k;
            if (w > segment_start && line_buffer[w - 1] == '\\') {
                // A line splice: the next physical line continues at the
                // backslash's place.
                size_t backslash = w - 1;
                // The start of the next line is taken before its first character is read, as for
                // the first line.
                long next_start = physical_line_start(e);
                int next = read_source_char(e, line_sequence_counter + 1);
                w = backslash;
                // Nothing follows the backslash. It is dropped, the line ends in its place, and no
                // further physical line is counted.
                if (next == EOF) {
                    end_position = make_position(seq, column_of(backslash));
                    end_message = message_last_line_ends_in_backslash;
                    break;
                }
                // Marks the place where the next physical line begins, so that positions behind it
                // can be given in that line. The counter has not moved yet, hence the + 1.
                add_orig_line_modif(line_buffer + w, 1, line_sequence_counter + 1);
                count_physical_line(e, next_start);
                seq = line_sequence_counter;
                // Columns, trigraph counting and the multibyte state begin anew with each physical
                // line. Two question marks split by a splice therefore form no trigraph here.
                segment_start = w;
                segment_trigraphs = 0;
                question_marks = 0;
                mb_state = std::mbstate_t{};
                c = next;
                continue;
            }
            break;
        }
        // Done for each character, so the character and the four end bytes behind it fit whatever
        // the loop does next.
        reserve_line_buffer(w);
        a_boolean starts_character = TRUE;
        if (multibyte_chars_enabled) {
            // TRUE when the byte begins a character. Later bytes of a multibyte character can have
            // the value of "?" or of a trigraph's last character and must not be taken for one. An
            // invalid sequence resets the state, so the next byte starts afresh.
            starts_character = std::mbsinit(&mb_state) != 0;
            char byte = static_cast<char>(c);
            size_t r = std::mbrlen(&byte, 1, &mb_state);
            if (r == static_cast<size_t>(-1))
                mb_state = std::mbstate_t{};
        }
        if (c == '\0') {
            // A NUL in the buffer would be read as the start of a lexical escape, so a blank is
            // stored instead. The first place is remembered for a single message per call.
            if (nul_position.seq == 0)
                nul_position = make_position(seq, column_of(w));
            line_buffer[w++] = ' ';
            question_marks = 0;
        } else if (c == '?') {
            line_buffer[w++] = '?';
            question_marks = starts_character ? question_marks + 1 : 0;
        } else if (char replacement =
                       question_marks >= 2 && starts_character ? trigraph_replacement(c) : 0) {
            w -= 2;
            if (trigraph_position.seq == 0)
                trigraph_position = make_position(seq, column_of(w));
            line_buffer[w] = replacement;
            add_orig_line_modif(line_buffer + w, 0, static_cast<uint32_t>(c));
            ++segment_trigraphs;
            ++w;
            question_marks = 0;
        } else {
            line_buffer[w++] = static_cast<char>(c);
            question_marks = 0;
        }
        c = read_source_char(e, seq);
    }

    reserve_line_buffer(w);
    store_end_escapes(w);
    // When appending, curr_char_loc stays where the added text begins, so that the caller
    // continues its scan there.
    if (!append) {
        curr_char_loc = line_buffer;
        token_seen_on_curr_line = FALSE;
    }
    curr_line_flushed = FALSE;
    pp_line_written = FALSE;
    pp_blank_insertion_off = FALSE;
    raw_listing_line_code = skipping_group ? 'S' : 'N';
    // Directive lines and skipped groups are kept out of the preprocessing output.
    pp_line_suppressed = generate_pp_output && (skipping_group || in_directive_line);

    // At most one message of each kind per call, at the first place found. They come after the
    // line is complete in the buffer.
    if (trigraph_position.seq != 0 && misra_rule_enabled(misra_rule_trigraphs))
        diag_at(es_discretionary_error, message_misra_trigraph, &trigraph_position);
    if (nul_position.seq != 0)
        error_at(message_invalid_character, &nul_position);
    // This host's line end is LF alone: CR LF is the foreign one.
    if (crlf_position.seq != 0 && !memory && !non_native_eol_reported) {
        non_native_eol_reported = TRUE;
        warning_at(message_non_native_eol, &crlf_position);
    }
    if (end_message == message_last_line_without_newline)
        warning_at(end_message, &end_position);
    else if (end_message == message_last_line_ends_in_backslash)
        diag_at(gnu_mode ? es_warning : es_error, end_message, &end_position);
    return FALSE;
}

// Lets a string literal run on over a line end, as if \n had been written there. TRUE means that
// the closing quote was found and curr_char_loc is just behind it; FALSE means that the literal
// stays open.
a_boolean continue_string_on_next_line() {
    while (curr_char_loc[0] == '\0' && curr_char_loc[1] == lexical_escape_end_of_line) {
        if (end_of_input_reached)
            return FALSE;
        an_orig_line_modif* note = add_orig_line_modif(curr_char_loc, 2, line_sequence_counter + 1);
        // The two characters replace the NUL and code of the line end. The new text then
        // overwrites the end-of-buffer escape behind them.
        curr_char_loc[0] = '\\';
        curr_char_loc[1] = 'n';
        curr_char_loc += 2;
        if (fetch_source_line(FALSE, TRUE)) {
            // The file ends: the literal stays open where it was.
            curr_char_loc -= 2;
            store_end_escapes(static_cast<size_t>(curr_char_loc - line_buffer));
            an_orig_line_modif* prev = nullptr;
            // The note was the last one added, but the list is linked forwards only, so its
            // predecessor has to be searched for.
            for (an_orig_line_modif* m = orig_modif_list; m != note; m = m->next)
                prev = m;
            if (prev)
                prev->next = nullptr;
            else
                orig_modif_list = nullptr;
            orig_modif_tail = prev;
            ++orig_modif_generation;
            note->next = free_orig_modifs;
            free_orig_modifs = note;
            return FALSE;
        }
        // Looks for the closing quote in the added line. A backslash takes the next character with
        // it, so \" does not end the literal. A NUL means the line is used up, and the outer loop
        // adds another one.
        for (;;) {
            char ch = *curr_char_loc;
            if (ch == '"') {
                ++curr_char_loc;
                return TRUE;
            }
            if (ch == '\0')
                break;
            curr_char_loc += (ch == '\\' && curr_char_loc[1] != '\0') ? 2 : 1;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Include guards

uint8_t include_guard_state() {
    // The state is brought up to date when asked for: a token outside any directive turns a still
    // possible guard into igs_not_guarded. The test relies on the order of the state values, as
    // states still open to a guard must be smaller than igs_not_guarded.
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (!e || !(e->flags & sfs_guard_detection))
        return igs_not_guarded;
    if (e->guard_state < igs_not_guarded && token_outside_directive_seen)
        e->guard_state = igs_not_guarded;
    return e->guard_state;
}

void set_include_guard_state(uint8_t state) {
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (!e || !(e->flags & sfs_guard_detection))
        return;
    // Tokens seen inside the guard do not count against it. Clearing the flag at the closing means
    // that a token behind the guard will set it again and spoil the detection.
    e->guard_state = state;
    if (state == igs_guard_closed)
        token_outside_directive_seen = FALSE;
}

// ---------------------------------------------------------------------------
// Lifecycle

namespace {
void check_scanner_tables();
void build_character_tables();
void register_scanner_variables();
void reset_scanner_token_state();
} // namespace

// One-time set-up. The buffer must exist before the end escapes are stored, and the table check
// comes first among the remaining steps so that a mismatch stops the run before anything is
// scanned.
void lexical_init() {
    if (!line_buffer) {
        line_buffer = static_cast<char*>(checked_malloc(initial_line_buffer_size));
        line_buffer_size = initial_line_buffer_size;
    }
    store_end_escapes(0);
    curr_char_loc = line_buffer;
    check_scanner_tables();
    build_character_tables();
    include_suffixes = parse_suffix_list("::stdh:");
    implicit_include_suffixes = parse_suffix_list("C:CPP:CXX:CC");
    register_scanner_variables();
}

// Brings the reading state back to empty. Files left open are closed, except standard input, and
// the lists of notes are dropped without being recycled.
void reset_scanner_globals() {
    for (int k = 0; k <= source_file_stack_depth; ++k) {
        FILE* file = source_file_stack[k].file;
        if (file && file != stdin)
            std::fclose(file);
    }
    source_file_stack_depth = -1;
    files_on_stack.clear();
    // The source-file records of all units of a run share one number space:
    // a further unit goes on numbering where the previous one stopped.
    if (is_primary_translation_unit) {
        line_sequence_counter = 0;
        curr_line_seq_number = 0;
    }
    orig_modif_list = nullptr;
    orig_modif_tail = nullptr;
    free_orig_modifs = nullptr;
    ++orig_modif_generation;
    reset_source_line_modifs();
    end_of_file_reached = FALSE;
    end_of_input_reached = FALSE;
    non_native_eol_reported = FALSE;
    token_seen_on_curr_line = FALSE;
    token_outside_directive_seen = FALSE;
    preinclude_list_pending = FALSE;
    remaining_preincludes = nullptr;
    curr_line_flushed = TRUE;
    raw_listing_line_code = 0;
    pp_line_suppressed = FALSE;
    // An empty line with its end escapes makes the first skip_white_space fetch a real line.
    if (line_buffer) {
        store_end_escapes(0);
        curr_char_loc = line_buffer;
    }
    reset_scanner_token_state();
}

// ===========================================================================
// The token scanner
// ===========================================================================

// clang-format off
const char* const token_names[number_of_token_kinds + 1] = {
    "identifier", "float constant", "fixed-point constant", "int constant", "char constant",
    "string literal", "end of source", "newline", "header name", "pp number", "digit sequence",
    "cpp quote", "ptr to member", "[", "]", "(", ")", ".", "->", "++", "--", "&", "*", "+", "-",
    "~", "!", "/", "%", "<<", ">>", "<", ">", "<=", ">=", "==", "!=", "^", "|", "&&", "||", "?",
    ":", "=", "@", "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", "&=", "^=", "|=", ",", "#", "##",
    "<?", ">?", "{", "}", ";", "...", "auto", "break", "case", "char", "const", "continue",
    "default", "do", "double", "else", "enum", "extern", "float", "for", "goto", "if", "int",
    "long", "register", "return", "short", "signed", "sizeof", "static", "struct", "switch",
    "typedef", "union", "unsigned", "void", "volatile", "while", "__generic", "__ALIGNOF__",
    "__INTADDR__", "va_start", "va_arg", "va_end", "va_copy", "__builtin_varargs_start",
    "restrict", "_Bool", "_Complex", "_Imaginary", "__I__", "__NAN__", "__INFINITY__", "_Fract",
    "_Accum", "_Sat", "Vyr type qualifier", "Vyr memory attribute", "Vyr object attribute",
    "__segment_begin", "__segment_end", "__segment_size", "__has_constructor",
    "__has_destructor", "__assignment_by_bitwise_copy_allowed",
    "__construction_by_bitwise_copy_allowed", "__asm", "__func__", "__FUNCTION__",
    "__PRETTY_FUNCTION__", "__FUNCDNAME__", "__attribute__", "::", ".*", "->*", "asm", "catch",
    "class", "delete", "friend", "inline", "new", "operator", "private", "protected", "public",
    "template", "this", "throw", "try", "virtual", "wchar_t", "const_cast", "dynamic_cast",
    "explicit", "export", "mutable", "namespace", "reinterpret_cast", "static_cast", "typeid",
    "using", "bool", "false", "true", "typename", "__typeof__", "__extension__", "__null",
    "overload", "unimplemented", "error", "removed default arg", "last",
};
// clang-format on

// Indexed by token kind; the operator-name kinds of the operator tokens.
// clang-format off
const uint8_t opname_kind_for_token[number_of_token_kinds + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42, 0, 41, 0, 0, 40, 36, 37, 11, 7, 5, 6, 13, 14, 8, 9,
    26, 27, 16, 17, 32, 33, 30, 31, 10, 12, 34, 35, 43, 0, 15, 0, 20, 21, 22, 18, 19, 29, 28, 24,
    23, 25, 38, 0, 0, 44, 45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 39, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '.',
};
// clang-format on

uint8_t spacing_class_table[256];

a_token_kind curr_token = tok_error;
a_source_position curr_token_pos = {0, 0};
a_source_position curr_token_end_pos = {0, 0};
// End of the token before the current one, saved by get_token on entry.
a_source_position prev_token_end_pos = {0, 0};
// First character of the token's text, null when it has none. curr_token_text_end is the last
// character, not one past it, so the length is end - start + 1. The text may lie in line_buffer
// and is then overwritten when the next line is read.
char* curr_token_text = nullptr;
char* curr_token_text_end = nullptr;
size_t curr_token_length = 0;
// Number of the token. It is assigned after the scan is complete, so the tokens that a macro
// invocation reads on the way get lower numbers.
uint32_t curr_token_tsn = 0;
void* curr_token_placeholder_member = nullptr;
uint32_t token_sequence_counter = 0;
a_constant curr_constant;
an_asm_entry* curr_asm_entry = nullptr;
a_boolean curr_token_no_expand = FALSE;
a_boolean curr_token_white_space_before = FALSE;
// Message number of an error token. With pp_token_mode set the message itself is not issued, and
// the number is what remains of it.
int curr_token_error_number = 0;

// Tokens are wanted in their preprocessing form: keywords stay identifiers, adjacent string
// literals are not joined and error tokens are returned without a message.
a_boolean pp_token_mode = FALSE;
a_boolean macro_expansion_enabled = TRUE;
a_boolean pragma_token_mode = FALSE;
a_boolean pragma_keywords_enabled = FALSE;
a_boolean in_if_expression = FALSE;
a_boolean digit_sequence_mode = FALSE;
a_boolean angle_header_name_mode = FALSE;
a_boolean quoted_header_name_mode = FALSE;
a_boolean string_concatenation_enabled = TRUE;
// The line end then stops the scan with tok_newline, as in a directive.
a_boolean macro_arg_rescan = FALSE;
// Set of wss_ bits telling what the last skip_white_space passed: blanks, comments or both.
uint8_t white_space_skipped = 0;
// Start of a stretch to be removed from the generated text, or null when nothing is being removed.
// Code that moves to another line has to close the stretch and reopen it there, as its address is
// only good for the old line.
char* blank_out_start = nullptr;

a_boolean alternative_tokens_enabled = FALSE;
a_boolean backquote_strings_enabled = FALSE;
a_boolean keep_comments = FALSE;

// The top entry holds a count for each token kind at which error recovery should stop. Nested
// parsing contexts push an entry of their own.
stop_token_entry* stop_token_stack = nullptr;

// Set by the declaration parser when the unit has a declaration.
a_boolean declaration_seen = FALSE;

namespace {

stop_token_entry* free_stop_token_entries = nullptr;

constexpr int message_comment_unclosed = 6;            // Pz006
constexpr int message_unrecognized_token = 7;          // Pz007
constexpr int message_nested_comment = 9;              // Pz009
constexpr int message_hash_not_expected = 10;          // Pz010
constexpr int message_parsing_restarts = 12;           // Pz012
constexpr int message_greater_expected = 439;          // Pz439
constexpr int message_alt_bracket_unintended = 722;    // Pz722
constexpr int message_alt_hash_unintended = 723;       // Pz723
constexpr int message_space_between_greater = 868;     // Pz868
constexpr int message_va_args_misplaced = 969;         // Pz969
constexpr int message_nul_in_line = 1192;              // Pz1192
constexpr int message_keyword_needs_extensions = 1374; // Pa031
constexpr int message_keyword_unavailable = 1386;      // Pa043
constexpr int message_misra_multibyte = 1438;          // Pm005
constexpr int message_misra_nested_comment = 1440;     // Pm007
constexpr int message_misra_commented_code = 1441;     // Pm008
constexpr unsigned misra_rule_multibyte = 8;
constexpr unsigned misra_rule_nested_comments = 9;
constexpr unsigned misra_rule_commented_code = 10;

// "//" comments: always in C++, in C unless strict.
a_boolean line_comments_allowed() {
    return language_dialect == ld_cplusplus || !strict_mode;
}

} // namespace

// ---------------------------------------------------------------------------
// White space and comments

namespace {

// Blanks the stretch from blank_out_start up to stop out of the generated
// text; blank-out goes on at resume (null: the caller sets it).
void blank_out_passed_text(char* stop, char* resume) {
    if (!blank_out_start)
        return;
    // An empty stretch adds nothing; only the start moves on.
    if (stop > blank_out_start) {
        a_source_line_modif* m =
            add_inline_source_line_modif(blank_out_start, int32_t(stop - blank_out_start), "", 0);
        m->flags |= slmf_not_expansion;
    }
    blank_out_start = resume;
}

// Comments are removed from the preprocessing output and the raw listing.
a_boolean comments_blanked_for_output() {
    return !keep_comments && ((generate_pp_output && !pp_line_suppressed) || raw_listing_enabled);
}

// Replaces a piece of a comment by one blank, or by nothing.
void replace_comment_piece(char* start, char* end, a_boolean blank) {
    a_source_line_modif* m =
        add_inline_source_line_modif(start, int32_t(end - start), " ", blank ? 1 : 0);
    m->flags |= slmf_not_expansion;
}

a_boolean is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ARGSUSED, NOTREACHED and VARARGS at the start of a comment's text record a
// pragma at the comment.
void check_lint_comment(const char* text, a_source_position position) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    int kind = 0;
    if (std::strncmp(p, "ARGSUSED", 8) == 0) {
        kind = pk_argsused;
        p += 8;
    } else if (std::strncmp(p, "NOTREACHED", 10) == 0) {
        kind = pk_notreached;
        p += 10;
    } else if (std::strncmp(p, "VARARGS", 7) == 0) {
        kind = pk_varargs;
        p += 7;
    } else {
        return;
    }
    uint32_t count = 0;
    if (kind == pk_varargs) {
        // q runs ahead so that blanks with no number behind them leave p directly after the word.
        // "VARARGS 2" and "VARARGS2" both give a count of 2.
        const char* q = p;
        while (*q == ' ' || *q == '\t')
            ++q;
        if (*q >= '0' && *q <= '9') {
            a_boolean too_large = FALSE;
            for (p = q; *p >= '0' && *p <= '9'; ++p) {
                // Adding digits stops once the value has passed 32767, so a long digit string
                // cannot overflow. The digits are still consumed, and the count becomes 0.
                if (!too_large)
                    count = count * 10 + uint32_t(*p - '0');
                if (count > 32767)
                    too_large = TRUE;
            }
            if (too_large)
                count = 0;
        }
    }
    // The word must end here; "ARGSUSEDX", for instance, is plain comment text.
    if (is_ascii_alnum(*p))
        return;
    a_pending_pragma* pragma = new_pending_pragma_of_kind(kind, position);
    pragma->count = count;
}

// Returns the place of the line-end escape and leaves the line end itself to the caller. An
// embedded NUL escape is two bytes long and does not end the comment.
char* skip_line_comment(char* start) {
    if (!in_directive_line && !skipping_group)
        check_lint_comment(start + 2, position_of_char(start));
    char* p = start + 2;
    while (p[0] != '\0' || p[1] == lexical_escape_nul_char)
        p += p[0] == '\0' ? 2 : 1;
    // While a stretch is being blanked out, the comment is inside it and goes with it; a second
    // modification for the same text is not wanted.
    if (!blank_out_start && comments_blanked_for_output())
        replace_comment_piece(start, p, FALSE);
    blank_out_passed_text(p, p);
    return p;
}

char* skip_block_comment(char* start) {
    a_source_position start_position = position_of_char(start);
    if (!in_directive_line && !skipping_group)
        check_lint_comment(start + 2, start_position);
    a_boolean blank = !blank_out_start && comments_blanked_for_output();
    char* piece_start = start;
    char* p = start + 2;
    char last_nonblank = 0;
    a_boolean multibyte_reported = FALSE;
    for (;;) {
        char c = *p;
        if (c == '*' && p[1] == '/')
            break;
        if (c == '/' && p[1] == '*') {
            a_source_position at = position_of_char(p);
            if (misra_rule_enabled(misra_rule_nested_comments))
                diag_at(es_discretionary_error, message_misra_nested_comment, &at);
            else
                warning_at(message_nested_comment, &at);
            last_nonblank = c;
            ++p;
            continue;
        }
        if (c == '\0') {
            char code = p[1];
            if (code == lexical_escape_nul_char) {
                p += 2;
                continue;
            }
            if (code != lexical_escape_end_of_line && code != lexical_escape_end_of_buffer)
                internal_error("skip_white_space: bad lexical escape in comment");
            // An empty piece (a blank line inside the comment) has nothing
            // to replace; a modification of no length would be walked forever.
            if (blank && p > piece_start)
                replace_comment_piece(piece_start, p, FALSE);
            a_boolean blanking_out = blank_out_start != nullptr;
            blank_out_passed_text(p, nullptr);
            // Does not pop at the end of the file, so an unclosed comment ends with its file and
            // does not swallow text of the includer.
            if (fetch_source_line(FALSE, FALSE)) {
                error_at(message_comment_unclosed, &start_position);
                if (blanking_out)
                    blank_out_start = curr_char_loc;
                return curr_char_loc;
            }
            p = curr_char_loc;
            piece_start = p;
            if (blanking_out)
                blank_out_start = p;
            continue;
        }
        if (multibyte_chars_enabled && static_cast<unsigned char>(c) >= 0x80) {
            // Steps over the whole character, as its later bytes could look like a star or a
            // slash. An invalid one is passed byte by byte.
            int n = std::mblen(p, MB_CUR_MAX);
            if (!multibyte_reported && misra_rule_enabled(misra_rule_multibyte)) {
                multibyte_reported = TRUE;
                a_source_position at = position_of_char(p);
                diag_at(es_discretionary_error, message_misra_multibyte, &at);
            }
            last_nonblank = c;
            p += n > 0 ? n : 1;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
            last_nonblank = c;
        ++p;
    }
    char* end = p + 2;
    // A comment whose last visible character is a semicolon or a closing brace is taken for code
    // that was commented out.
    if ((last_nonblank == ';' || last_nonblank == '}') &&
        misra_rule_enabled(misra_rule_commented_code) && !skipping_group) {
        a_source_position at = position_of_char(p + 1);
        diag_at(es_discretionary_error, message_misra_commented_code, &at);
    }
    // The last piece becomes one blank and the pieces on earlier lines became nothing, so a
    // comment over several lines leaves a single blank in the output.
    if (blank)
        replace_comment_piece(piece_start, end, TRUE);
    blank_out_passed_text(end, end);
    return end;
}

} // namespace

// Moves curr_char_loc to the next character that can start a token, across lines, files and the
// ends of replacements. It stops without consuming anything at the places the caller has to see:
// the end of the input, a stop modification, a directive's line end and a no-expansion marker.
void skip_white_space() {
    char* p = curr_char_loc;
    curr_token_text = nullptr;
    white_space_skipped = 0;
    for (;;) {
        switch (*p) {
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            ++p;
            white_space_skipped |= wss_white_space;
            continue;
        // Line feeds of the file are not stored in the buffer; this one marks a replacement. The
        // scan goes on in the replacement's text, or behind the replaced stretch when that text is
        // empty.
        case '\n': {
            // An empty replacement marked as a stop ends the stream at once.
            a_source_line_modif* m = nested_source_line_modif(p);
            if ((m->flags & slmf_stop) && m->text_start == m->text_end) {
                curr_char_loc = p;
                return;
            }
            char* next = m->text_start == m->text_end ? m->line_loc + m->length : m->text_start;
            blank_out_passed_text(p, next);
            p = next;
            continue;
        }
        case '/':
            // Comments are recognized in text from the file. A slash and a star that meet in a
            // replacement stay two tokens.
            if (p[1] == '*' && in_line_buffer(p)) {
                p = skip_block_comment(p);
                white_space_skipped |= wss_comment;
                continue;
            }
            if (p[1] == '/' && line_comments_allowed() && in_line_buffer(p)) {
                p = skip_line_comment(p);
                white_space_skipped |= wss_comment;
                continue;
            }
            curr_char_loc = p;
            return;
        case '\0':
            switch (p[1]) {
            case lexical_escape_end_of_buffer: {
                // With no input left there is nothing to fetch, and the caller turns this escape
                // into the end-of-source token.
                if (end_of_input_reached) {
                    curr_char_loc = p;
                    return;
                }
                a_boolean blanking_out = blank_out_start != nullptr;
                blank_out_passed_text(p, nullptr);
                fetch_source_line(TRUE, FALSE);
                p = curr_char_loc;
                if (blanking_out)
                    blank_out_start = p;
                white_space_skipped |= wss_white_space;
                continue;
            }
            case lexical_escape_end_of_modif: {
                a_source_line_modif* m = assoc_source_line_modif(p);
                if (m->flags & slmf_stop) {
                    curr_char_loc = p;
                    return;
                }
                // Stops at the outer rescan levels, below 2. Deeper down the mark is removed and
                // the scan passes on.
                if (m->flags & slmf_conditional_stop) {
                    if (macro_rescan_level < 2) {
                        curr_char_loc = p;
                        return;
                    }
                    m->flags &= uint8_t(~slmf_conditional_stop);
                }
                // Back to the text that was replaced, directly behind the replaced stretch.
                // Without a location of its own the modification counts from the start of the
                // line.
                char* next = (m->line_loc ? m->line_loc : line_buffer) + m->length;
                blank_out_passed_text(p, next);
                p = next;
                continue;
            }
            case lexical_escape_end_of_line:
                if (in_directive_line || macro_arg_rescan) {
                    curr_char_loc = p;
                    return;
                }
                blank_out_passed_text(p, p + 2);
                token_seen_on_curr_line = FALSE;
                p += 2;
                white_space_skipped |= wss_white_space;
                continue;
            case lexical_escape_nothing:
                p += 2;
                continue;
            // Left for dispatch_token, which needs the marker to know that the name behind it must
            // not be expanded.
            case lexical_escape_no_expansion:
                curr_char_loc = p;
                return;
            case lexical_escape_nul_char: {
                a_source_position at = position_of_char(p);
                warning_at(message_nul_in_line, &at);
                p += 2;
                white_space_skipped |= wss_white_space;
                continue;
            }
            default:
                internal_error("skip_white_space: bad lexical escape");
            }
        default:
            curr_char_loc = p;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Scanning tokens

namespace {

// Set when dispatching passed the end of a line.
a_boolean line_end_passed = FALSE;

// What scanning one token can end with besides a token kind.
constexpr int scan_again = -1;     // scan at the new position, same token number
constexpr int scan_new_token = -2; // a directive was processed: a new token

// last is the last character of the token itself; a one-character token has start == last.
void set_token_text(char* start, char* last) {
    curr_token_text = start;
    curr_token_text_end = last;
    curr_token_length = size_t(last - start) + 1;
}

void set_token_positions() {
    curr_token_pos = position_of_char(curr_token_text);
    curr_token_end_pos = curr_token_text_end == curr_token_text
                             ? curr_token_pos
                             : position_of_char(curr_token_text_end);
    curr_diag_pos = curr_token_pos;
}

// A punctuator of length characters.
int punctuator(char* start, int length, a_token_kind kind) {
    curr_char_loc = start + length;
    set_token_text(start, start + length - 1);
    return kind;
}

// A one-character error token (an invalid character, a misplaced "#").
int error_token(char* start, char* last, int number) {
    curr_char_loc = last + 1;
    set_token_text(start, last);
    set_token_positions();
    curr_token_error_number = number;
    // In pp_token_mode the caller gets the token and its number and can decide on its own.
    if (!pp_token_mode)
        error_at(number, &curr_token_pos);
    return tok_error;
}

// __VA_ARGS__ is checked when variadic macros exist (an extension).
a_boolean variadic_macros_enabled() {
    return language_extensions || gnu_mode;
}

// The dialect rules of single keywords; FALSE: the name is an identifier.
a_boolean keyword_allowed_in_dialect(uint32_t code, const char* spelling) {
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    switch (code) {
    case tok_bool_c:
        return !cplusplus && language_extensions;
    case tok_inline:
        // The GNU spellings __inline and __inline__ are keywords wherever the
        // GNU mode made them; plain inline needs the extensions mode in C.
        return cplusplus || language_extensions || (gnu_mode && spelling[0] == '_');
    case tok_asm:
        return cplusplus || !strict_mode || spelling[0] == '_';
    case tok_segment_begin:
    case tok_segment_end:
    case tok_segment_size:
    case tok_func:
        return language_extensions;
    default:
        return TRUE;
    }
}

// The keyword symbol's verdict: its token kind; 0 when the name stays an
// identifier; scan_again when the keyword is dropped from the stream; -3 when
// the symbol is passed over.
constexpr int keyword_passed_over = -3;

int keyword_token(a_symbol* symbol, const char* spelling) {
    auto& kw = symbol->variant.keyword;
    uint32_t code = kw.token_code;
    if (in_directive_line && !migration_mode && !(kw.flags & kwf_in_directives) &&
        !(pragma_token_mode && pragma_keywords_enabled) &&
        !((code == tok_true || code == tok_false) && in_if_expression))
        return keyword_passed_over;
    if (code == tok_unimplemented) {
        // The keyword carries its message number, which is cleared once used, so each such word is
        // reported a single time and is an identifier from the start.
        if (kw.word_1 != 0) {
            int number = int(kw.word_1);
            kw.word_1 = 0;
            diag_at_sym(strict_mode ? es_warning : es_remark, number, &curr_token_pos, symbol);
        }
        return 0;
    }
    if (language_dialect != ld_cplusplus && only_c_mode && (kw.flags & kwf_cplusplus_only))
        return 0;
    if (!keyword_allowed_in_dialect(code, spelling))
        return 0;
    if (code >= tok_vyr_type_qualifier && code <= tok_vyr_object_attribute && !pragma_token_mode) {
        a_boolean unavailable = (kw.flags & kwf_unavailable) ||
                                ((kw.flags & kwf_needs_extensions) && !language_extensions);
        // Reported once per keyword. With extensions on, the word is dropped from the stream and
        // parsing goes on as if it were not there; without them it is an ordinary identifier.
        if (unavailable) {
            if (!(kw.flags & kwf_unavailability_reported)) {
                kw.flags |= kwf_unavailability_reported;
                const char* why = reinterpret_cast<const char*>(kw.word_2);
                // A plain spelling could be a name of the user's own and gets a remark. A spelling
                // with a leading underscore gets an error that can be adjusted, or a warning when
                // extensions are off.
                int severity = spelling[0] != '_'    ? es_remark
                               : language_extensions ? es_discretionary_error
                                                     : es_warning;
                diag_at_str2(severity,
                             language_extensions ? message_keyword_unavailable
                                                 : message_keyword_needs_extensions,
                             &curr_token_pos, symbol->header->text, why ? why : "");
            }
            return language_extensions ? scan_again : 0;
        }
    }
    if (code == tok_false || code == tok_true) {
        // The two words are also usable as integer constants: true carries 1 and false 0, with the
        // bool type.
        clear_constant(&curr_constant, ck_integer);
        curr_constant.type = get_bool_type();
        curr_constant.variant.integer_value = code == tok_true ? 1 : 0;
        curr_constant.flags |= cf_octal_hex_or_bool;
    }
    return int(code);
}

// An identifier at start (after a no-expansion marker when no_expand is set):
// a macro invocation, a keyword, an #if operand or an identifier.
int scan_identifier(char* start, a_boolean no_expand) {
    char* p = start;
    while (identifier_char_table[static_cast<unsigned char>(*p)])
        ++p;
    curr_char_loc = p;
    set_token_text(start, p - 1);
    set_token_positions();
    curr_identifier_locator = null_locator;
    curr_identifier_locator.position = curr_token_pos;
    if (!((!pp_token_mode && !in_directive_line) || macro_expansion_enabled || pragma_token_mode))
        return tok_identifier;
    uint32_t length = uint32_t(curr_token_length);
    if (variadic_macros_enabled() && length == 11 && std::memcmp(start, "__VA_ARGS__", 11) == 0)
        error_at(message_va_args_misplaced, &curr_token_pos);
    a_symbol* symbol = find_or_enter_identifier(start, length, &curr_identifier_locator);
    symbol_header* header = curr_identifier_locator.header;
    if (file_scope_closed)
        symbol = header->inactive;
    // A quick way out: most of the chain need not be walked for a name that is neither a macro nor
    // a keyword.
    if (!(header->flags & shf_macro_or_keyword))
        symbol = nullptr;
    // Macros and keywords share the name's symbol chain. A macro that may not be expanded, or
    // whose invocation yields 0, is passed over, so a keyword of the same name further down can
    // still be found.
    for (; symbol; symbol = symbol->next) {
        if (symbol->kind == sk_macro) {
            if (!macro_expansion_enabled || no_expand)
                continue;
            // Inside an expansion _Pragma is left in place as a name and is not run at this point.
            if (macro_expansion_depth > 0 && header->length == 7 &&
                std::memcmp(header->text, "_Pragma", 7) == 0)
                continue;
            a_boolean rescan = FALSE;
            int kind = macro_invocation(symbol, &rescan);
            if (rescan)
                return scan_again;
            if (kind != 0)
                return kind;
            continue;
        }
        if (symbol->kind == sk_keyword && !pp_token_mode) {
            int kind = keyword_token(symbol, header->text);
            if (kind == keyword_passed_over)
                continue;
            if (kind == scan_again)
                return scan_again;
            if (kind != 0)
                return kind;
            break;
        }
    }
    // A name left over in an #if expression counts as 0, with a flag that tells this 0 from a
    // written one.
    if (in_if_expression && !migration_mode) {
        int kind = make_if_expression_integer(0);
        curr_constant.flags |= cf_from_undefined_identifier;
        return kind;
    }
    return tok_identifier;
}

// In #if expressions integers are at least long.
void widen_if_expression_integer() {
    // Types already as wide as long are kept. Others keep their signedness: int becomes long, and
    // unsigned int becomes unsigned long.
    if (curr_constant.kind != ck_integer || !curr_constant.type)
        return;
    an_integer_kind kind = f_skip_typerefs(curr_constant.type)->variant.integer.int_kind;
    if (kind == ik_long || kind == ik_unsigned_long || kind == ik_long_long ||
        kind == ik_unsigned_long_long)
        return;
    curr_constant.type = get_integer_type(int_kind_is_signed[kind] ? ik_long : ik_unsigned_long);
}

// "#" (length 1) or "%:" (length 2) at start.
int scan_hash(char* start, int length) {
    // In a directive the sign is an operator: # or ##, or with the alternative spelling %: or
    // %:%:, which is four characters long.
    if (in_directive_line && !pragma_token_mode) {
        if (length == 1 && start[1] == '#')
            return punctuator(start, 2, tok_hash_hash);
        if (length == 2 && start[2] == '%' && start[3] == ':')
            return punctuator(start, 4, tok_hash_hash);
        return punctuator(start, length, tok_hash);
    }
    // Inside the arguments of a macro invocation, and from a macro expansion,
    // a "#" starts no directive.
    if (token_seen_on_curr_line || macro_args_being_collected || !in_line_buffer(start))
        return error_token(start, start + length - 1, message_hash_not_expected);
    // While a group is skipped, the sign is handed back as a token and the directive is not run
    // from here.
    if (skipping_group)
        return punctuator(start, length, tok_hash);
    punctuator(start, length, tok_hash);
    // The token state is completed before pp_directive runs, so that it starts from a proper
    // current token. A directive must not touch the pending list, which holds tokens that come
    // after it; the check below enforces this.
    set_token_positions();
    curr_token = tok_hash;
    token_record* pending = pending_token_list;
    pp_directive();
    if (pending_token_list != pending)
        assertion_failed(__FILE__, __LINE__, "get_token: token cache",
                         "affected by preprocessing directive");
    skip_white_space();
    return scan_new_token;
}

// The end of all input, or of a modification marked as a stop.
int end_of_source_token(char* p) {
    set_token_text(p, p);
    curr_token_pos = position_of_char(p);
    // The end of the buffer lies behind the line-end escape, so the reported column would be too
    // far right. It goes back by 2 over an escape or by 1 otherwise, for example from 12 to 10,
    // but not below 1.
    if (p[1] == lexical_escape_end_of_buffer && in_line_buffer(p) && p - line_buffer >= 2) {
        uint16_t back = p[-2] == '\0' ? 2 : 1;
        if (curr_token_pos.column > back)
            curr_token_pos.column = uint16_t(curr_token_pos.column - back);
    }
    curr_token_end_pos = curr_token_pos;
    curr_diag_pos = curr_token_pos;
    curr_char_loc = p;
    return tok_end_of_source;
}

// One token at p (white space already skipped).
int dispatch_token(char* p, a_boolean& no_expand) {
    // Picks the longest punctuator by testing the longer forms first. Reading p[1] to p[3] stays
    // within the text because each further character is looked at after the one before it has
    // matched, and the text ends in a NUL.
    curr_char_loc = p;
    char c = *p;
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    switch (c) {
    case '\n':
        // The mark of an empty replacement marked as a stop.
        return end_of_source_token(p);
    case '\0':
        switch (p[1]) {
        case lexical_escape_end_of_line:
            if (in_directive_line || macro_arg_rescan) {
                set_token_text(p, p);
                return tok_newline;
            }
            blank_out_passed_text(p, p + 2);
            curr_char_loc = p + 2;
            // What follows starts a line (after a name put back at the start
            // of the next line, a directive may follow).
            token_seen_on_curr_line = FALSE;
            line_end_passed = TRUE;
            return scan_again;
        case lexical_escape_nothing:
            curr_char_loc = p + 2;
            return scan_again;
        case lexical_escape_no_expansion:
            no_expand = TRUE;
            return scan_identifier(p + 2, TRUE);
        case lexical_escape_end_of_buffer:
        case lexical_escape_end_of_modif:
            return end_of_source_token(p);
        default:
            internal_error("get_token: bad lexical escape");
        }
    case '!':
        return p[1] == '=' ? punctuator(p, 2, tok_ne) : punctuator(p, 1, tok_exclam);
    case '%':
        if (p[1] == '=')
            return punctuator(p, 2, tok_percent_assign);
        if (alternative_tokens_enabled && p[1] == '>')
            return punctuator(p, 2, tok_rbrace);
        if (alternative_tokens_enabled && p[1] == ':') {
            // The sequence %:: may be meant as a percent sign before ::, so C++ gets a warning.
            // The alternative spelling is still used.
            if (cplusplus && p[2] == ':' && p[3] != ':') {
                a_source_position at = position_of_char(p);
                warning_at(message_alt_hash_unintended, &at);
            }
            return scan_hash(p, 2);
        }
        return punctuator(p, 1, tok_percent);
    case '&':
        if (p[1] == '&')
            return punctuator(p, 2, tok_and_and);
        if (p[1] == '=')
            return punctuator(p, 2, tok_and_assign);
        return punctuator(p, 1, tok_and);
    case '(':
        return punctuator(p, 1, tok_lparen);
    case ')':
        return punctuator(p, 1, tok_rparen);
    case ',':
        return punctuator(p, 1, tok_comma);
    case ';':
        return punctuator(p, 1, tok_semicolon);
    case '?':
        return punctuator(p, 1, tok_question);
    case '@':
        return punctuator(p, 1, tok_at);
    case '[':
        return punctuator(p, 1, tok_lbracket);
    case ']':
        return punctuator(p, 1, tok_rbracket);
    case '{':
        return punctuator(p, 1, tok_lbrace);
    case '}':
        return punctuator(p, 1, tok_rbrace);
    case '~':
        return punctuator(p, 1, tok_tilde);
    case '*':
        return p[1] == '=' ? punctuator(p, 2, tok_star_assign) : punctuator(p, 1, tok_star);
    case '+':
        if (p[1] == '+')
            return punctuator(p, 2, tok_plus_plus);
        if (p[1] == '=')
            return punctuator(p, 2, tok_plus_assign);
        return punctuator(p, 1, tok_plus);
    case '-':
        if (p[1] == '-')
            return punctuator(p, 2, tok_minus_minus);
        if (p[1] == '=')
            return punctuator(p, 2, tok_minus_assign);
        // ->* is one token in C++; in C it is an arrow followed by a star.
        if (p[1] == '>') {
            if (cplusplus && p[2] == '*')
                return punctuator(p, 3, tok_arrow_star);
            return punctuator(p, 2, tok_arrow);
        }
        return punctuator(p, 1, tok_minus);
    case '.':
        // A digit behind the point makes it a number such as .5.
        if (p[1] >= '0' && p[1] <= '9')
            return scan_number();
        if (p[1] == '.' && p[2] == '.')
            return punctuator(p, 3, tok_ellipsis);
        if (cplusplus && p[1] == '*')
            return punctuator(p, 2, tok_dot_star);
        return punctuator(p, 1, tok_dot);
    case '/':
        return p[1] == '=' ? punctuator(p, 2, tok_slash_assign) : punctuator(p, 1, tok_slash);
    case ':':
        if (cplusplus && p[1] == ':')
            return punctuator(p, 2, tok_colon_colon);
        if (alternative_tokens_enabled && p[1] == '>')
            return punctuator(p, 2, tok_rbracket);
        return punctuator(p, 1, tok_colon);
    case '<':
        // After an #include the sign opens a header name, so this has to be tested before the
        // operators.
        if (angle_header_name_mode)
            return scan_header_name('>');
        if (p[1] == '<')
            return p[2] == '=' ? punctuator(p, 3, tok_shift_left_assign)
                               : punctuator(p, 2, tok_shift_left);
        if (p[1] == '=')
            return punctuator(p, 2, tok_le);
        if (alternative_tokens_enabled && p[1] == '%')
            return punctuator(p, 2, tok_lbrace);
        if (alternative_tokens_enabled && p[1] == ':') {
            // <:: is probably a < before a :: name. No warning for <::: and <::>, where the
            // bracket reading makes sense.
            if (cplusplus && p[2] == ':' && p[3] != ':' && p[3] != '>') {
                a_source_position at = position_of_char(p);
                warning_at(message_alt_bracket_unintended, &at);
            }
            return punctuator(p, 2, tok_lbracket);
        }
        if (gnu_mode && p[1] == '?')
            return punctuator(p, 2, tok_min);
        return punctuator(p, 1, tok_lt);
    case '=':
        return p[1] == '=' ? punctuator(p, 2, tok_eq) : punctuator(p, 1, tok_assign);
    case '>':
        if (p[1] == '>')
            return p[2] == '=' ? punctuator(p, 3, tok_shift_right_assign)
                               : punctuator(p, 2, tok_shift_right);
        if (p[1] == '=')
            return punctuator(p, 2, tok_ge);
        if (gnu_mode && p[1] == '?')
            return punctuator(p, 2, tok_max);
        return punctuator(p, 1, tok_gt);
    case '^':
        return p[1] == '=' ? punctuator(p, 2, tok_xor_assign) : punctuator(p, 1, tok_xor);
    case '|':
        if (p[1] == '|')
            return punctuator(p, 2, tok_or_or);
        if (p[1] == '=')
            return punctuator(p, 2, tok_or_assign);
        return punctuator(p, 1, tok_or);
    case '#':
        return scan_hash(p, 1);
    case '\'':
        return scan_char_constant(FALSE);
    case '"':
        if (quoted_header_name_mode)
            return scan_header_name('"');
        return scan_string_literal(FALSE);
    case '`':
        if (backquote_strings_enabled && pp_token_mode)
            return scan_backquote_string();
        return error_token(p, p, message_unrecognized_token);
    case 'L':
        // The letter is a prefix only when a quote follows at once; otherwise it begins an
        // ordinary name.
        if (p[1] == '\'')
            return scan_char_constant(TRUE);
        if (p[1] == '"')
            return scan_string_literal(TRUE);
        return scan_identifier(p, FALSE);
    default:
        break;
    }
    if (c >= '0' && c <= '9') {
        // Plain digits are wanted, as in a line number: a suffix, a point or an exponent is not
        // taken in.
        if (digit_sequence_mode) {
            char* q = p;
            while (q[1] >= '0' && q[1] <= '9')
                ++q;
            curr_char_loc = q + 1;
            set_token_text(p, q);
            return tok_digit_sequence;
        }
        return scan_number();
    }
    if (identifier_char_table[static_cast<unsigned char>(c)])
        return scan_identifier(p, FALSE);
    return error_token(p, p, message_unrecognized_token);
}

// Scans a token from the text.
a_token_kind scan_token() {
    for (;;) {
        a_boolean no_expand = FALSE;
        a_boolean white = FALSE;
        int kind = scan_again;
        // Repeats after steps that yield no token: a passed line end, a macro whose replacement is
        // now to be scanned, a dropped keyword. White space met in any round counts for the token
        // that is finally found. After a directive the outer loop starts again with all of this
        // reset.
        while (kind == scan_again) {
            char* p = curr_char_loc;
            // Blanks and tabs are the common case and are passed here. skip_white_space is called
            // when something needs more care; a line end goes to dispatch_token instead.
            if (*p == ' ' || *p == '\t') {
                white = TRUE;
                do
                    ++p;
                while (*p == ' ' || *p == '\t');
            }
            char c = *p;
            if (c == '\n' || c == '\v' || c == '\f' ||
                (c == '/' && (p[1] == '*' || (p[1] == '/' && line_comments_allowed())) &&
                 in_line_buffer(p)) ||
                (c == '\0' &&
                 (p[1] == lexical_escape_end_of_buffer || p[1] == lexical_escape_end_of_modif ||
                  p[1] == lexical_escape_nul_char))) {
                curr_char_loc = p;
                skip_white_space();
                if (white_space_skipped)
                    white = TRUE;
                p = curr_char_loc;
            }
            curr_token_text = nullptr;
            curr_token_error_number = 0;
            line_end_passed = FALSE;
            kind = dispatch_token(p, no_expand);
            if (line_end_passed)
                white = TRUE;
        }
        if (kind == scan_new_token)
            continue;
        // Tokens read by a macro invocation on the way got their numbers
        // first: this one follows them.
        curr_token_tsn = ++token_sequence_counter;
        curr_token_placeholder_member = nullptr;
        curr_token_white_space_before = white;
        a_token_kind token = a_token_kind(kind);
        if (token == tok_int_constant && in_if_expression)
            widen_if_expression_integer();
        // An end-of-source token has set its own, corrected position, which must not be
        // overwritten.
        if (curr_token_text && token != tok_end_of_source)
            set_token_positions();
        if (token != tok_end_of_source && token != tok_newline)
            token_seen_on_curr_line = TRUE;
        curr_token = token;
        curr_token_no_expand = no_expand;
        if (token == tok_string_literal && !pp_token_mode &&
            !(in_directive_line && !pragma_token_mode) && string_concatenation_enabled) {
            concat_adjacent_string_literals(FALSE);
            if (!in_directive_line)
                token_outside_directive_seen = TRUE;
            return curr_token;
        }
        if (!in_directive_line)
            token_outside_directive_seen = TRUE;
        return token;
    }
}

} // namespace

// Delivers the next token. Pushed-back tokens come first, then the reusable caches, and the text
// is scanned when both are empty. The tokens_pending flag lets the usual case skip these checks,
// so code that fills a list has to set or recompute it.
a_token_kind get_token() {
    prev_token_end_pos = curr_token_end_pos;
    if (tokens_pending) {
        if (curr_token_pragmas && !pp_token_mode && !in_directive_line) {
            process_curr_token_pragmas();
            recompute_tokens_pending();
        }
        for (;;) {
            if (pending_token_list) {
                get_token_from_pending_list();
            } else if (reusable_cache_stack) {
                // FALSE means that no token came from the cache stack; the sources are tried again
                // from the start.
                if (!get_token_from_reusable_cache_stack())
                    continue;
            } else {
                break;
            }
            curr_token_no_expand = FALSE;
            if (!in_directive_line)
                token_outside_directive_seen = TRUE;
            return curr_token;
        }
    }
    return scan_token();
}

// ===========================================================================
// Look-ahead and error recovery
// ===========================================================================

a_boolean expect_token(a_token_kind kind, int diagnostic) {
    // On a mismatch the wanted kind joins the stop tokens while the error is reported, so that
    // recovery can halt at it. If it does, the token is consumed and the result is TRUE after all.
    // The stop token must be taken off again on each path, since the entries are counts.
    if (curr_token == kind) {
        get_token();
        return TRUE;
    }
    add_stop_token(kind);
    curr_diag_pos = curr_token_pos;
    syntax_error(diagnostic);
    remove_stop_token(kind);
    if (curr_token == kind) {
        get_token();
        return TRUE;
    }
    return FALSE;
}

// Like expect_token, but the token stays current, for callers that need its position or have work
// to do before the next one is read.
a_boolean expect_token_no_consume(a_token_kind kind, int diagnostic) {
    if (curr_token == kind)
        return TRUE;
    add_stop_token(kind);
    curr_diag_pos = curr_token_pos;
    syntax_error(diagnostic);
    remove_stop_token(kind);
    return curr_token == kind;
}

// For optional tokens: no message on a mismatch. The diagnostic position moves to the token found,
// ready for a report by the caller.
a_boolean accept_token(a_token_kind kind) {
    if (curr_token == kind) {
        get_token();
        return TRUE;
    }
    curr_diag_pos = curr_token_pos;
    return FALSE;
}

namespace {

// The first record of the pending tokens that is not a pragma entry (null
// when the next token must be scanned).
token_record* next_pending_record() {
    // Raw text has no token kind until it is scanned, so outside pp_token_mode it counts as
    // nothing pending.
    token_record* r = pending_token_list;
    if (!r && reusable_cache_stack)
        r = reusable_cache_stack->cursor;
    while (r && r->entry_kind == tre_pragmas)
        r = r->next;
    if (r && r->entry_kind == tre_raw_text && !pp_token_mode)
        return nullptr;
    return r;
}

// Leaves the pragmas of the current token where they are while it is copied.
void cache_curr_token_without_pragmas(token_cache* cache) {
    a_pending_pragma* pragmas = curr_token_pragmas;
    curr_token_pragmas = nullptr;
    cache_curr_token(cache);
    curr_token_pragmas = pragmas;
    recompute_tokens_pending();
}

} // namespace

// A pending record gives the answer without touching any state. Otherwise the current token is
// cached, the next one is read, and both are pushed back, which makes the old token current again.
a_token_kind peek_next_token(uint32_t* tsn) {
    // Looking past the end of a directive would read the next line too early.
    if (in_directive_line && curr_token == tok_newline)
        return tok_newline;
    token_record* r = next_pending_record();
    // An end-of-source record may just close a token list, with more input behind it, so it is
    // resolved by the slow path.
    if (r && r->kind != tok_end_of_source) {
        if (tsn)
            *tsn = r->tsn;
        return r->kind;
    }
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    a_token_kind next = get_token();
    uint32_t next_tsn = curr_token_tsn;
    push_back_tokens(&cache);
    if (tsn)
        *tsn = next_tsn;
    return next;
}

// Looks one token further than peek_next_token, but only if the next token is of the given kind;
// otherwise second stays tok_error.
a_token_kind peek_next_token_and_value(a_token_kind kind, a_token_kind* second) {
    *second = tok_error;
    if (in_directive_line && curr_token == tok_newline)
        return tok_newline;
    token_record* r = next_pending_record();
    if (r && r->kind != tok_end_of_source) {
        if (r->kind != kind)
            return r->kind;
        token_record* s = r->next;
        while (s && s->entry_kind == tre_pragmas)
            s = s->next;
        if (s && s->entry_kind != tre_raw_text) {
            *second = s->kind;
            return r->kind;
        }
    }
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    a_token_kind next = get_token();
    if (next == kind && !(in_directive_line && next == tok_newline)) {
        // Each token that is passed goes into the cache, so the push-back restores all of them in
        // order.
        cache_curr_token(&cache);
        *second = get_token();
    }
    push_back_tokens(&cache);
    return next;
}

void push_back_curr_token() {
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token_without_pragmas(&cache);
    cache.tail->next = pending_token_list;
    pending_token_list = cache.head;
    tokens_pending = TRUE;
}

// Lets a >> close two nested template argument lists. In A<B<int>> the sign is at column 8: the
// current token becomes the > there, and a second > is put back with column 9. Outside nested
// lists the sign is an ordinary syntax error.
void split_double_greater() {
    if (curr_token == tok_shift_right && curr_scope_depth >= 0 &&
        scope_stack[curr_scope_depth].nested_template_arg_list_count > 1) {
        error_at(message_space_between_greater, &curr_token_pos);
        curr_token = tok_gt;
        a_source_position second = curr_token_pos;
        second.column = uint16_t(second.column + 1);
        curr_token_end_pos = curr_token_pos;
        push_back_curr_token();
        pending_token_list->start_position = second;
        pending_token_list->end_position = second;
        return;
    }
    syntax_error(message_greater_expected);
}

namespace {

a_boolean is_group_opener(a_token_kind kind) {
    return kind == tok_lbracket || kind == tok_lparen || kind == tok_lbrace;
}

} // namespace

// tok_error for a token that opens nothing.
a_token_kind closing_token_of(a_token_kind opener) {
    switch (opener) {
    case tok_lbracket:
        return tok_rbracket;
    case tok_lparen:
        return tok_rparen;
    case tok_lbrace:
        return tok_rbrace;
    case tok_lt:
        return tok_gt;
    default:
        return tok_error;
    }
}

// A closer without its opener is ignored, so the counts stay at 0 or above and a stray bracket
// cannot hide a later group.
void a_group_nesting::count(a_token_kind kind) {
    switch (kind) {
    case tok_lparen:
        ++parens;
        break;
    case tok_rparen:
        if (parens > 0)
            --parens;
        break;
    case tok_lbracket:
        ++brackets;
        break;
    case tok_rbracket:
        if (brackets > 0)
            --brackets;
        break;
    case tok_lbrace:
        ++braces;
        break;
    case tok_rbrace:
        if (braces > 0)
            --braces;
        break;
    default:
        break;
    }
}

namespace {

a_token_kind closer_of(a_token_kind opener) {
    a_token_kind closer = closing_token_of(opener);
    if (closer == tok_error)
        internal_error("flush_until_matching_token: bad opening token");
    return closer;
}

// The current identifier is followed by a template argument list.
a_boolean identifier_starts_template_args() {
    return curr_token == tok_identifier && !pp_token_mode && curr_identifier_names_class_template();
}

} // namespace

// Called with the opening token as the current one. On success the closer is current and not yet
// consumed; callers compare curr_token to see whether that worked.
void flush_until_matching_token() {
    a_token_kind opener = curr_token;
    a_token_kind closer = closer_of(opener);
    uint32_t start_seq = curr_token_pos.seq;
    uint32_t limit = opener == tok_lbrace ? 20 : 2;
    a_group_nesting nesting;
    a_boolean template_name_before = FALSE;
    for (;;) {
        get_token();
        a_token_kind kind = curr_token;
        if (kind == tok_end_of_source || (kind == tok_newline && in_directive_line))
            return;
        if (curr_token_pos.seq > start_seq + limit)
            return;
        // Tested before the token is counted, so this closer cannot be taken for the end of an
        // inner group.
        if (kind == closer && nesting.outermost())
            return;
        // A < is a bracket when a template name precedes it and an operator otherwise. If the
        // inner list does not close, the outer search ends as well.
        if (kind == tok_lt && template_name_before) {
            flush_until_matching_token();
            if (curr_token != tok_gt)
                return;
            template_name_before = FALSE;
            continue;
        }
        nesting.count(kind);
        template_name_before = identifier_starts_template_args();
    }
}

// Skips from the current token to the first whose kind has a nonzero entry in set, and returns the
// number of lines crossed. Bracketed groups are passed as a whole, so a stop token inside one does
// not count. The end of the source and a newline token stop it in any case.
int skip_tokens_to_stop_set(const uint8_t* set, a_boolean quiet) {
    uint32_t start_seq = curr_token_pos.seq;
    a_boolean template_context = FALSE;
    for (;;) {
        a_token_kind kind = curr_token;
        if (set[kind] || kind == tok_end_of_source || kind == tok_newline)
            break;
        if (is_group_opener(kind) || (kind == tok_lt && template_context)) {
            a_token_kind closer = closer_of(kind);
            flush_until_matching_token();
            template_context = FALSE;
            // The group was not closed. The token where the search stopped is examined itself, as
            // it may be a stop token.
            if (curr_token != closer)
                continue;
        } else {
            template_context = kind == tok_template || identifier_starts_template_args();
        }
        get_token();
    }
    curr_diag_pos = curr_token_pos;
    int crossed = int(curr_token_pos.seq - start_seq);
    if (!quiet && curr_token_pos.seq > start_seq + 2)
        warning_at(message_parsing_restarts, &curr_token_pos);
    return crossed;
}

int skip_to_stop_token() {
    return skip_tokens_to_stop_set(stop_token_stack->stop_token_array, FALSE);
}

int skip_to_stop_token_ignoring_comma() {
    uint8_t* counts = stop_token_stack->stop_token_array;
    // The count is put back afterwards because the entry is shared with the callers that
    // registered the comma.
    uint8_t saved = counts[tok_comma];
    counts[tok_comma] = 0;
    int crossed = skip_tokens_to_stop_set(counts, FALSE);
    counts[tok_comma] = saved;
    return crossed;
}

int skip_to_statement_end() {
    // Built on the first call and shared by later ones. It does not depend on the stop-token
    // stack.
    static const uint8_t* const set = [] {
        static uint8_t s[number_of_token_kinds] = {};
        s[tok_newline] = 1;
        s[tok_rparen] = 1;
        s[tok_end_of_source] = 1;
        s[tok_rbrace] = 1;
        return s;
    }();
    return skip_tokens_to_stop_set(set, FALSE);
}

// A new context starts with all counts at 0, so recovery inside it does not halt at the tokens of
// the outer one. Entries are recycled through the free list and must therefore be cleared.
void push_stop_token_stack() {
    stop_token_entry* e = free_stop_token_entries;
    if (e)
        free_stop_token_entries = e->next;
    else
        e = static_cast<stop_token_entry*>(alloc_in_region(0, sizeof(stop_token_entry)));
    std::memset(e, 0, sizeof *e);
    e->next = stop_token_stack;
    stop_token_stack = e;
}

void pop_stop_token_stack() {
    stop_token_entry* e = stop_token_stack;
    // The bottom entry, pushed by lexical_init_for_trans_unit, has to stay, as skip_to_stop_token
    // reads the top entry without a test.
    if (!e || !e->next)
        internal_error("pop_stop_token_stack: too many pops");
    stop_token_stack = e->next;
    e->next = free_stop_token_entries;
    free_stop_token_entries = e;
}

// A count left above 0 shows that an added stop token was not removed.
void check_all_stop_token_entries_are_reset(stop_token_entry* entry) {
    for (uint8_t count : entry->stop_token_array) {
        if (count != 0)
            assertion_failed(__FILE__, __LINE__, "check_all_stop_token_entries_are_reset:",
                             "stop_token_array not all zero");
    }
}

// ---------------------------------------------------------------------------
// Names

a_boolean curr_identifier_names_class_template() {
    // Ordinary lookup of types: the innermost symbol of the name that is a
    // type or a template.
    symbol_header* header = curr_identifier_locator.header;
    if (!header)
        return FALSE;
    // The chain runs through all symbols of the name. Keywords and macros in it are passed over,
    // and the first other symbol decides.
    for (a_symbol* s = file_scope_closed ? header->inactive : header->active; s; s = s->next) {
        switch (s->kind) {
        case sk_class_template:
            return TRUE;
        case sk_type:
        case sk_class_or_struct:
        case sk_union: {
            a_type* type = type_of_symbol(s);
            if (!type)
                return FALSE;
            // A typedef is followed to its class. The class counts when its symbol is tied to a
            // class template, as an instance is.
            type = f_skip_typerefs(type);
            if (type->kind != tk_class && type->kind != tk_struct && type->kind != tk_union)
                return FALSE;
            a_symbol* class_symbol = type->source_corresp.symbol;
            return class_symbol &&
                   (class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union) &&
                   class_symbol->variant.class_struct_union.extra_info &&
                   class_symbol->variant.class_struct_union.extra_info->class_template != nullptr;
        }
        case sk_keyword:
        case sk_macro:
            continue;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// ===========================================================================
// Lifecycle of the scanner's tables and state
// ===========================================================================

namespace {

void check_scanner_tables() {
    // The last elements are end marks. A table that got longer or shorter than the list of token
    // kinds has something else in this place.
    if (std::strcmp(token_names[number_of_token_kinds], "last") != 0)
        internal_error("lexical_init: initialization of token_names is not correct");
    if (opname_kind_for_token[number_of_token_kinds] != '.')
        internal_error("lexical_init: bad init of opname_kind_for_token");
    // Every operator-name kind has its text: that of its token, "()" and "[]"
    // for the parentheses and brackets, and the two array forms.
    a_boolean seen[number_of_opname_kinds] = {};
    for (int k = 0; k < number_of_token_kinds; ++k) {
        int o = opname_kind_for_token[k];
        if (o == 0)
            continue;
        const char* expected = k == tok_lparen ? "()" : k == tok_lbracket ? "[]" : token_names[k];
        if (o >= number_of_opname_kinds || !opname_names[o] ||
            std::strcmp(opname_names[o], expected) != 0)
            internal_error("lexical_init: bad init of opname_names");
        seen[o] = TRUE;
    }
    // The array forms are not spelled by any single token, so the loop above cannot reach them and
    // they are checked by hand.
    seen[3] = opname_names[3] && std::strcmp(opname_names[3], "new[]") == 0;
    seen[4] = opname_names[4] && std::strcmp(opname_names[4], "delete[]") == 0;
    for (int o = 1; o < number_of_opname_kinds; ++o) {
        if (!seen[o])
            internal_error("lexical_init: bad init of opname_names");
    }
}

void build_character_tables() {
    // setlocale may reuse the storage of the name it returned, hence the copy. The C locale is set
    // for the moment so that isalnum accepts plain letters and digits, whatever locale the run
    // uses.
    std::string chosen_locale;
    if (multibyte_chars_enabled) {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        chosen_locale = current ? current : "C";
        if (!std::setlocale(LC_CTYPE, "C"))
            internal_error("lexical_init: can't change back to C locale");
    }
    for (int c = 0; c < 256; ++c)
        identifier_char_table[c] = std::isalnum(c) ? 1 : 0;
    identifier_char_table[static_cast<unsigned char>('_')] = 1;
    for (char c : {'[', '\\', ']', '^', '{', '|', '}', '~'})
        identifier_char_table[static_cast<unsigned char>(c)] = 0;
    if (multibyte_chars_enabled && !std::setlocale(LC_CTYPE, chosen_locale.c_str()))
        internal_error("lexical_init: can't change back to chosen locale");

    // Class 2 is for characters of names and numbers, 3 for operators and the rest, and 1 for
    // characters in the list below. Built from identifier_char_table, which must be complete by
    // now; the later loops override single entries.
    for (int c = 0; c < 256; ++c)
        spacing_class_table[c] = identifier_char_table[c] || c == '.' ? 2 : 3;
    for (char c : {'\t', '\n', '\v', '\f', ' ', '(', ')', ',', ';', '?', '[', ']', '{', '}', '~'})
        spacing_class_table[static_cast<unsigned char>(c)] = 1;
    // In C++ a colon can be half of ::, so it is classed with the operators there.
    spacing_class_table[static_cast<unsigned char>(':')] = language_dialect == ld_cplusplus ? 3 : 1;
}

// Takes the size from the variable itself, so a change of its type needs no change here. The
// address is what gets registered, so the variable must have static storage.
template <typename T> void register_scanner_variable(T& variable) {
    f_register_trans_unit_variable(&variable, sizeof variable, 0);
}

// Scanner state that belongs to one translation unit. A new global that describes the current
// token or the pending ones belongs in this list too.
void register_scanner_variables() {
    register_scanner_variable(declaration_seen);
    register_scanner_variable(stop_token_stack);
    register_scanner_variable(curr_token);
    register_scanner_variable(curr_token_pragmas);
    register_scanner_variable(curr_constant);
    register_scanner_variable(curr_token_pos);
    register_scanner_variable(curr_token_end_pos);
    register_scanner_variable(prev_token_end_pos);
    register_scanner_variable(curr_token_text);
    register_scanner_variable(curr_token_text_end);
    register_scanner_variable(curr_token_length);
    register_scanner_variable(pending_token_list);
    register_scanner_variable(reusable_cache_stack);
    register_scanner_variable(tokens_pending);
    register_scanner_variable(macro_arg_rescan);
    register_scanner_variable(curr_asm_entry);
    register_scanner_variable(curr_token_tsn);
    register_scanner_variable(curr_token_placeholder_member);
}

// The token state of a new translation unit.
void reset_scanner_token_state() {
    curr_token = tok_error;
    // Token numbers restart per unit when several units are processed in one run.
    if (multiple_trans_units)
        token_sequence_counter = 0;
    pending_token_list = nullptr;
    reusable_cache_stack = nullptr;
    curr_token_pragmas = nullptr;
    tokens_pending = FALSE;
    curr_asm_entry = nullptr;
    curr_token_text = nullptr;
    curr_token_text_end = nullptr;
    curr_token_length = 0;
    blank_out_start = nullptr;
}

} // namespace

// Forgets the free lists along with the rest, so no entry from before the reset is handed out
// again.
void reset_lexical_state() {
    reset_token_cache_free_lists();
    reset_source_line_modifs();
    reset_pp_output_state();
    free_stop_token_entries = nullptr;
    free_orig_modifs = nullptr;
    token_seen_on_curr_line = FALSE;
    end_of_file_reached = FALSE;
    end_of_input_reached = FALSE;
    non_native_eol_reported = FALSE;
}

// The stack pointer is cleared before the push, which makes the new entry the bottom one that
// pop_stop_token_stack refuses to remove.
void lexical_init_for_trans_unit() {
    declaration_seen = FALSE;
    reset_scanner_globals();
    clear_included_file_list();
    stop_token_stack = nullptr;
    push_stop_token_stack();
}
