#include "parser/qor/lexical.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/preproc.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"

#include <cstring>
#include <cwchar>

a_source_position curr_token_position = {0, 0};

identifier_locator curr_identifier_locator;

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
uint32_t curr_line_seq_number = 0;
an_orig_line_modif* orig_modif_list = nullptr;
a_source_line_modif* source_line_modif_list = nullptr;

char* curr_char_loc = nullptr;
a_boolean token_seen_on_curr_line = FALSE;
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
uint32_t line_sequence_counter = 0;
a_boolean end_of_file_reached = FALSE;
a_boolean end_of_input_reached = FALSE;
char raw_listing_line_code = 0;
a_boolean pp_line_suppressed = FALSE;

a_source_file_stack_entry* source_file_stack = nullptr;
int source_file_stack_depth = -1;
int source_file_stack_capacity = 0;

// There are no tokens to skip until the scanner exists.
void skip_to_stop_token() {}

a_source_line_modif* nested_source_line_modif(const char* address) {
    for (a_source_line_modif* m = source_line_modif_list; m; m = m->next) {
        if (m->line_loc == address)
            return m;
    }
    internal_error("nested_source_line_modif: not found in hash table");
}

namespace {

an_orig_line_modif* free_orig_modifs = nullptr;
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
constexpr int max_copies_on_stack = 10;

a_boolean is_memory_text(const a_source_file_stack_entry* e) {
    return e->entered_record && (e->entered_record->flags & sff_internal_preinclude);
}

void free_line_notes() {
    if (orig_modif_list) {
        orig_modif_tail->next = free_orig_modifs;
        free_orig_modifs = orig_modif_list;
    }
    orig_modif_list = nullptr;
    orig_modif_tail = nullptr;
}

// Modifications of the previous line end with it (the macro expander, which
// can keep some alive across lines, does not exist yet).
void drop_source_line_modifs() {
    source_line_modif_list = nullptr;
}

void store_end_escapes(size_t at) {
    line_buffer[at] = '\0';
    line_buffer[at + 1] = lexical_escape_end_of_line;
    line_buffer[at + 2] = '\0';
    line_buffer[at + 3] = lexical_escape_end_of_buffer;
}

// Makes room for a character at index at and the four end bytes after it.
void reserve_line_buffer(size_t at) {
    if (at + 4 < line_buffer_size)
        return;
    uintptr_t old_start = reinterpret_cast<uintptr_t>(line_buffer);
    uintptr_t old_end = old_start + line_buffer_size - 1;
    size_t size = line_buffer_size + line_buffer_growth;
    while (at + 4 >= size)
        size += line_buffer_growth;
    line_buffer = static_cast<char*>(checked_realloc(line_buffer, size));
    line_buffer_size = size;
    if (reinterpret_cast<uintptr_t>(line_buffer) != old_start)
        relocate_text_pointers(reinterpret_cast<char*>(old_start), reinterpret_cast<char*>(old_end),
                               line_buffer);
}

// Hands the current line to the preprocessing output and the raw listing.
void flush_curr_line() {
    if (curr_line_flushed)
        return;
    curr_line_flushed = TRUE;
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (e && is_memory_text(e))
        return;
    if (generate_pp_output && !pp_line_suppressed)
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
    drop_source_line_modifs();
    store_end_escapes(0);
    curr_char_loc = line_buffer;
    curr_line_seq_number = line_sequence_counter + 1;
    token_seen_on_curr_line = FALSE;
    raw_listing_line_code = 0;
    pp_line_suppressed = generate_pp_output;
    curr_line_flushed = TRUE;
}

// The next character of the file; a memory text reports each character's
// line to the line sequence, which hides those lines.
int read_source_char(a_source_file_stack_entry* e, uint32_t seq) {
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
    if (e->physical_lines + 1 != e->next_index_line)
        return 0;
    if (is_memory_text(e))
        return static_cast<long>(e->physical_lines + 1);
    return std::ftell(e->file);
}

void count_physical_line(a_source_file_stack_entry* e, long start) {
    ++line_sequence_counter;
    ++e->line_number;
    ++e->physical_lines;
    if (e->physical_lines == e->next_index_line)
        e->next_index_line = static_cast<uint32_t>(
            update_file_index(e->entered_record, static_cast<int>(e->physical_lines), start));
}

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

a_source_position make_position(uint32_t seq, size_t column) {
    return a_source_position{seq, static_cast<uint16_t>(column > 0xFFFF ? 0xFFFF : column)};
}

// The file's directory as the front of the quoted-include search holds it
// while the file at index k is current.
const char* search_directory_at(int k) {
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
    an_included_file_record* record = nullptr;
    a_boolean skip = FALSE;
    if (flags & osf_guard_detection)
        skip = enter_include_file_name(full_name, &record);
    else
        find_include_file_entry(full_name, &record, TRUE);
    if (skip) {
        if (file != stdin)
            std::fclose(file);
        if (include_listing_file)
            list_included_file(source_file_stack_depth + 1, full_name);
        return FALSE;
    }
    push_source_file(file, name, full_name, found_in, flags, record);
    return TRUE;
}

} // namespace

a_source_file_stack_entry* curr_source_file_entry() {
    return source_file_stack_depth >= 0 ? &source_file_stack[source_file_stack_depth] : nullptr;
}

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
    return m;
}

// ---------------------------------------------------------------------------
// Opening files

a_boolean open_source_file_for_input(const char* name, unsigned flags) {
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

a_search_dir_entry* open_next_source_file() {
    if (preinclude_list_pending) {
        remaining_preincludes = preinclude_file_names;
        preinclude_list_pending = FALSE;
    }
    while (remaining_preincludes) {
        const char* name = remaining_preincludes->name;
        remaining_preincludes = remaining_preincludes->next;
        const char* full_name = "-";
        const char* opened = "-";
        a_search_dir_entry* found_in = nullptr;
        FILE* file = stdin;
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

int count_file_on_stack(const char* full_name) {
    int count = 0;
    for (int k = 0; k <= source_file_stack_depth; ++k) {
        const a_source_file_stack_entry& e = source_file_stack[k];
        if (!is_memory_text(&e) && file_names_equal(e.full_name, full_name))
            ++count;
    }
    return count;
}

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

void push_source_file(FILE* file, const char* name, const char* full_name,
                      a_search_dir_entry* dir_entry, unsigned flags,
                      an_included_file_record* included_record) {
    a_boolean memory = (flags & osf_memory_text) != 0;
    int copies = memory ? 0 : count_file_on_stack(full_name);
    if (copies >= max_copies_on_stack) {
        if (file && file != stdin)
            std::fclose(file);
        catastrophe_str(message_includes_itself, name);
    }
    flush_curr_line();
    if (source_file_stack_depth + 1 >= source_file_stack_capacity) {
        source_file_stack_capacity += 30;
        source_file_stack = static_cast<a_source_file_stack_entry*>(checked_realloc(
            source_file_stack, sizeof(a_source_file_stack_entry) * source_file_stack_capacity));
    }
    a_source_file_stack_entry* includer = curr_source_file_entry();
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
    e->if_depth_at_entry = file_if_base;
    file_if_base = pp_if_depth;
    token_outside_directive_seen = FALSE;

    a_source_file_entry* record = nullptr;
    enter_source_file(includer ? includer->curr_record : nullptr, line_sequence_counter + 1, 1,
                      name, full_name, nullptr, &record, (flags & osf_preinclude) != 0, FALSE,
                      FALSE, memory, FALSE, (flags & osf_system) != 0);
    e->entered_record = record;
    e->curr_record = record;
    e->next_index_line = static_cast<uint32_t>(add_file_index_entry(record));

    if (!memory) {
        if (generate_pp_output)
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
        e->flags |= sfs_pushed_directory;
        push_file_directory(e->directory);
    }
    warn_open_language_save();
}

void pop_source_file() {
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (!e)
        internal_error("pop_source_file: no source file is open");
    a_boolean memory = is_memory_text(e);
    if ((e->flags & sfs_guard_detection) && e->included_record) {
        uint8_t state = include_guard_state();
        if (state == igs_nothing_seen || state == igs_guard_closed || state == igs_once)
            e->included_record->flags |= iff_guarded;
        else
            e->included_record->flags &= static_cast<uint8_t>(~iff_guarded);
    }
    token_outside_directive_seen = (e->flags & sfs_includer_token_seen) != 0;

    end_source_file(e->curr_record, line_sequence_counter);
    if (e->entered_record != e->curr_record)
        end_source_file(e->entered_record, line_sequence_counter);
    if (!memory && e->file && e->file != stdin)
        std::fclose(e->file);
    e->file = nullptr;
    end_of_file_reached = FALSE;
    end_of_input_reached = FALSE;
    flush_curr_line();
    report_unclosed_conditionals();

    const char* ending_full_name = e->full_name;
    uint8_t ending_flags = e->flags;
    file_if_base = e->if_depth_at_entry;
    --source_file_stack_depth;
    a_source_file_stack_entry* includer = curr_source_file_entry();
    if (ending_flags & sfs_pushed_directory)
        pop_file_directory(search_directory_at(source_file_stack_depth));
    if (includer) {
        if (!includer->file && !is_memory_text(includer)) {
            includer->file = open_file_for_reading(includer->full_name);
            if (!includer->file ||
                std::fseek(includer->file, includer->saved_offset, SEEK_SET) != 0)
                catastrophe_str(message_cannot_open, includer->full_name);
        }
        resume_source_file(includer->curr_record, line_sequence_counter + 1,
                           includer->line_number + 1);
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
    a_source_file_stack_entry* e = nullptr;
    int c = EOF;
    long start = 0;
    if (!append) {
        flush_curr_line();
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
            if (!pop_at_eof || (e->flags & sfs_no_pop_at_eof)) {
                free_line_notes();
                drop_source_line_modifs();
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
        drop_source_line_modifs();
    } else {
        e = curr_source_file_entry();
        if (!e || end_of_input_reached)
            return TRUE;
        start = physical_line_start(e);
        c = read_source_char(e, line_sequence_counter + 1);
        if (c == EOF) {
            end_of_file_reached = TRUE;
            store_end_escapes(static_cast<size_t>(curr_char_loc - line_buffer));
            return TRUE;
        }
    }

    count_physical_line(e, start);
    if (!append)
        curr_line_seq_number = line_sequence_counter;
    a_boolean memory = is_memory_text(e);
    uint32_t seq = line_sequence_counter;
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
                long next_start = physical_line_start(e);
                int next = read_source_char(e, line_sequence_counter + 1);
                w = backslash;
                if (next == EOF) {
                    end_position = make_position(seq, column_of(backslash));
                    end_message = message_last_line_ends_in_backslash;
                    break;
                }
                add_orig_line_modif(line_buffer + w, 1, line_sequence_counter + 1);
                count_physical_line(e, next_start);
                seq = line_sequence_counter;
                segment_start = w;
                segment_trigraphs = 0;
                question_marks = 0;
                mb_state = std::mbstate_t{};
                c = next;
                continue;
            }
            break;
        }
        reserve_line_buffer(w);
        a_boolean starts_character = TRUE;
        if (multibyte_chars_enabled) {
            starts_character = std::mbsinit(&mb_state) != 0;
            char byte = static_cast<char>(c);
            size_t r = std::mbrlen(&byte, 1, &mb_state);
            if (r == static_cast<size_t>(-1))
                mb_state = std::mbstate_t{};
        }
        if (c == '\0') {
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
    if (!append) {
        curr_char_loc = line_buffer;
        token_seen_on_curr_line = FALSE;
    }
    curr_line_flushed = FALSE;
    raw_listing_line_code = skipping_group ? 'S' : 'N';
    pp_line_suppressed = generate_pp_output && (skipping_group || in_directive_line);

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

a_boolean continue_string_on_next_line() {
    while (curr_char_loc[0] == '\0' && curr_char_loc[1] == lexical_escape_end_of_line) {
        if (end_of_input_reached)
            return FALSE;
        an_orig_line_modif* note = add_orig_line_modif(curr_char_loc, 2, line_sequence_counter + 1);
        curr_char_loc[0] = '\\';
        curr_char_loc[1] = 'n';
        curr_char_loc += 2;
        if (fetch_source_line(FALSE, TRUE)) {
            // The file ends: the literal stays open where it was.
            curr_char_loc -= 2;
            store_end_escapes(static_cast<size_t>(curr_char_loc - line_buffer));
            an_orig_line_modif* prev = nullptr;
            for (an_orig_line_modif* m = orig_modif_list; m != note; m = m->next)
                prev = m;
            if (prev)
                prev->next = nullptr;
            else
                orig_modif_list = nullptr;
            orig_modif_tail = prev;
            note->next = free_orig_modifs;
            free_orig_modifs = note;
            return FALSE;
        }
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
    e->guard_state = state;
    if (state == igs_guard_closed)
        token_outside_directive_seen = FALSE;
}

// ---------------------------------------------------------------------------
// Lifecycle

void lexical_init() {
    if (!line_buffer) {
        line_buffer = static_cast<char*>(checked_malloc(initial_line_buffer_size));
        line_buffer_size = initial_line_buffer_size;
    }
    store_end_escapes(0);
    curr_char_loc = line_buffer;
    include_suffixes = parse_suffix_list("::stdh:");
    implicit_include_suffixes = parse_suffix_list("C:CPP:CXX:CC");
}

void reset_scanner_globals() {
    for (int k = 0; k <= source_file_stack_depth; ++k) {
        FILE* file = source_file_stack[k].file;
        if (file && file != stdin)
            std::fclose(file);
    }
    source_file_stack_depth = -1;
    if (multiple_trans_units) {
        line_sequence_counter = 0;
        curr_line_seq_number = 0;
    }
    orig_modif_list = nullptr;
    orig_modif_tail = nullptr;
    free_orig_modifs = nullptr;
    source_line_modif_list = nullptr;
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
    if (line_buffer) {
        store_end_escapes(0);
        curr_char_loc = line_buffer;
    }
}

// ---------------------------------------------------------------------------
// Preprocessing output

void gen_pp_output_for_curr_line() {
    internal_error("gen_pp_output_for_curr_line: preprocessing output is not available yet");
}

void write_pp_line_directive(a_boolean) {
    internal_error("write_pp_line_directive: preprocessing output is not available yet");
}
