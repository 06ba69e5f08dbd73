// Preprocessing output (the scanned lines after macro expansion, kept in step
// with the source lines by line feeds and "#line" directives) and the
// conversion of cached token lists back into text.

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical_internal.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// While TRUE, neither the preprocessing output nor the raw listing puts blanks between pieces of
// text that could join into one token.
a_boolean pp_blank_insertion_off = FALSE;
// Set as soon as the current line is taken for output, so that a second call of
// gen_pp_output_for_curr_line for the same line writes nothing. It has to be cleared before the
// next line can go out.
a_boolean pp_line_written = FALSE;
// The line sequence number that the next output line stands for. It is compared with
// curr_line_seq_number to find out how many line feeds, or whether a "#line" directive, are needed
// to bring the output back in step.
uint32_t pp_output_line_counter = 1;
// FALSE while characters of an unfinished line have been written; a "#line" directive then has to
// end that line first.
a_boolean pp_output_at_line_start = TRUE;
// When set, it receives each character with its source position, and file_also_receives decides
// whether the output file gets the character too.
a_preprocessing_output_sink* preprocessing_output_sink = nullptr;

namespace {

constexpr int message_write_error = 189; // Pz189
// A gap of more lines than this is bridged by a "#line" directive.
constexpr uint32_t max_bridged_gap = 5;

a_source_file_stack_entry* current_file() {
    return curr_source_file_entry();
}

// Text of an internal preinclude does not come from a file of the user, so the output functions
// skip its lines.
a_boolean is_memory_text_file(const a_source_file_stack_entry* e) {
    return e && e->entered_record && (e->entered_record->flags & sff_internal_preinclude);
}

// The error state of a stream stays set until it is cleared, so one call after a run of writes
// catches a failure in any of them. errno may be zero by then, and EIO stands in to give the
// message a reason.
void check_write(FILE* file) {
    if (std::ferror(file))
        catastrophe_str_reason(message_write_error, "preprocessing output",
                               std::strerror(errno != 0 ? errno : EIO));
}

// The output file receives a character (unless a sink keeps it).
void put_output_char(char c, const char* from) {
    if (preprocessing_output_sink) {
        // Generated characters, such as those of a "#line" directive, are passed with a null
        // pointer and reach the sink with the null position.
        a_source_position position = null_source_position;
        if (from)
            conv_line_loc_to_source_pos(from, &position, nullptr);
        preprocessing_output_sink->put_char(c, position);
        if (!preprocessing_output_sink->file_also_receives())
            return;
    }
    std::putc(c, pp_output_file);
}

void put_output_line_end() {
    if (preprocessing_output_sink) {
        preprocessing_output_sink->line_end();
        // The counter and the line-start flag must advance even when the file gets nothing, since
        // the decision about gaps depends on them.
        if (!preprocessing_output_sink->file_also_receives()) {
            ++pp_output_line_counter;
            pp_output_at_line_start = TRUE;
            return;
        }
    }
    std::putc('\n', pp_output_file);
    ++pp_output_line_counter;
    pp_output_at_line_start = TRUE;
}

// Two characters that generated text places side by side need a blank
// between them when they would otherwise join into one token.
a_boolean needs_separating_blank(char previous, char next) {
    uint8_t a = spacing_class_table[static_cast<unsigned char>(previous)];
    uint8_t b = spacing_class_table[static_cast<unsigned char>(next)];
    // A character of class 1 on either side keeps the two apart without a blank.
    if (a == 1 || b == 1)
        return FALSE;
    if (a == b)
        return TRUE;
    // "1e" followed by "+" would be read back as a single number, although the two characters are
    // of different classes.
    if ((previous == 'e' || previous == 'E') && (next == '+' || next == '-'))
        return TRUE;
    // An identifier ending in L directly before a quote could turn the literal into a wide one, as
    // L followed by 'a' would.
    return previous == 'L' && (next == '\'' || next == '"');
}

} // namespace

// Writes a "#line" directive for the next output line and brings the counter in step. On entering
// or leaving a file the directive describes the line still to be read, hence the two additions of
// 1; otherwise it describes the current line.
void write_pp_line_directive(a_boolean entering_or_leaving) {
    a_source_file_stack_entry* e = current_file();
    if (!e)
        return;
    uint32_t next_counter = entering_or_leaving ? line_sequence_counter + 1 : curr_line_seq_number;
    // Without directives the counter is still moved, so that the same gap is not found again on
    // the next line.
    if (!pp_line_directives || !pp_output_file) {
        pp_output_line_counter = next_counter;
        return;
    }
    // Line numbers are unsigned 32-bit values (#line accepts up to 4294967295).
    uint32_t number = uint32_t(e->line_number);
    if (entering_or_leaving) {
        number += 1;
    } else {
        // The sequence number is mapped back to a line of its file. If that fails, the line number
        // of the file stack entry set above remains.
        int32_t line = 0;
        a_boolean past_end = FALSE;
        if (source_file_and_line_for_seq(curr_line_seq_number, &line, &past_end, 0))
            number = uint32_t(line);
    }
    const char* name =
        e->curr_record && e->curr_record->file_name ? e->curr_record->file_name : e->name;
    // A directive is recognized only at the start of a line, so an unfinished output line is ended
    // first.
    if (!pp_output_at_line_start)
        put_output_line_end();
    std::string text = "#line " + std::to_string(number) + " \"";
    for (const char* p = name; *p; ++p) {
        // The unsigned type keeps bytes from 0x80 up out of the "below 0x20" test and gives them
        // three octal digits: 0xE9 becomes \351.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, three octal digits and the terminating NUL.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            text += octal;
        } else {
            text += char(c);
        }
    }
    text += '"';
    for (char c : text)
        put_output_char(c, nullptr);
    put_output_line_end();
    check_write(pp_output_file);
    // Ending the directive's own line has advanced the counter, but that line stands for no source
    // line, so the counter is set again here.
    pp_output_line_counter = next_counter;
}

// Writes the current line with its modifications (macro expansions and other replaced text)
// followed in place. The text is a chain: a line feed character leads into the text of a
// modification, and an end-of-modification escape leads back to the source behind the replaced
// part.
void gen_pp_output_for_curr_line() {
    a_source_file_stack_entry* e = current_file();
    if (!pp_output_file || is_memory_text_file(e) || pp_line_written)
        return;
    // A suppressed line still puts out the modification at its start, if there is one; the walk
    // below then stops at the end of that modification.
    a_boolean done = pp_line_suppressed;
    if (done && !line_start_source_line_modif)
        return;
    pp_line_written = TRUE;

    if (pp_output_line_counter != curr_line_seq_number && pp_output_at_line_start &&
        !line_start_source_line_modif) {
        if (curr_line_seq_number > pp_output_line_counter + max_bridged_gap ||
            curr_line_seq_number < pp_output_line_counter) {
            write_pp_line_directive(FALSE);
        } else {
            // When directives are off the gap is closed in the counter alone, and no empty lines
            // are written.
            while (pp_output_line_counter < curr_line_seq_number) {
                if (pp_line_directives)
                    put_output_line_end();
                else
                    ++pp_output_line_counter;
            }
        }
    }

    // Nothing is replaced and no sink needs positions, so the line can be copied in one piece
    // instead of character by character.
    if (!source_line_modif_list && !preprocessing_output_sink) {
        // The line as read: up to its end-of-line escape.
        const char* p = line_buffer;
        while (!(p[0] == '\0' && p[1] == lexical_escape_end_of_line))
            ++p;
        std::fwrite(line_buffer, 1, size_t(p - line_buffer), pp_output_file);
        std::putc('\n', pp_output_file);
        check_write(pp_output_file);
        ++pp_output_line_counter;
        pp_output_at_line_start = TRUE;
        return;
    }

    const char* p =
        line_start_source_line_modif ? line_start_source_line_modif->text_start : line_buffer;
    char previous = '\n';
    a_boolean blank_check = FALSE;
    for (;;) {
        char c = *p;
        // A line feed inside the buffer is not the end of a line. It marks the place where a
        // modification is inserted, and the walk goes on in that modification's text.
        if (c == '\n') {
            a_source_line_modif* m = nested_source_line_modif(p);
            const char* t = m->text_start;
            // Where replaced text begins, the last character written and the next one were not
            // neighbors in the source, so they must be checked for joining. Text that starts with
            // the no-expansion escape is exempt.
            blank_check = !(t[0] == '\0' && t[1] == lexical_escape_no_expansion);
            p = t;
            continue;
        }
        if (c == '\0') {
            switch (p[1]) {
            case lexical_escape_end_of_modif: {
                a_source_line_modif* m = assoc_source_line_modif(p);
                if (m == line_start_source_line_modif) {
                    // The text before a suppressed line is out, and the line itself must not
                    // follow.
                    if (done) {
                        check_write(pp_output_file);
                        return;
                    }
                    p = line_buffer + m->length;
                } else {
                    // Reading resumes behind the characters the modification replaced, which are
                    // length characters from line_loc. A null line_loc stands for the start of the
                    // line buffer.
                    p = (m->line_loc ? m->line_loc : line_buffer) + m->length;
                }
                blank_check = TRUE;
                continue;
            }
            // Something was here that leaves no text, so the characters on both sides now meet and
            // must be checked.
            case lexical_escape_nothing:
                blank_check = TRUE;
                p += 2;
                continue;
            // The escape is passed over and blank_check keeps its value.
            case lexical_escape_no_expansion:
                p += 2;
                continue;
            case lexical_escape_nul_char:
                put_output_char('\0', p);
                previous = '\0';
                blank_check = FALSE;
                p += 2;
                continue;
            // This is not the end of the walk, which goes on to the end-of-buffer escape: the text
            // can hold more than one line.
            case lexical_escape_end_of_line:
                put_output_line_end();
                previous = '\n';
                blank_check = FALSE;
                p += 2;
                continue;
            case lexical_escape_end_of_buffer:
                check_write(pp_output_file);
                return;
            default:
                internal_error("gen_pp_output_for_curr_line: bad lexical escape");
            }
        }
        // The check is made when the next real character is known, since several escapes may lie
        // between it and the previous one.
        if (blank_check && !pp_blank_insertion_off && needs_separating_blank(previous, c))
            put_output_char(' ', p);
        blank_check = FALSE;
        put_output_char(c, p);
        pp_output_at_line_start = FALSE;
        previous = c;
        ++p;
    }
}

// The listing is written only while this file is set.
FILE* raw_listing_file = nullptr;

// Takes the same walk through the modifications as gen_pp_output_for_curr_line, but collects each
// line in a string first. Whether the line belongs in the listing is known only at its end: it is
// written, marked with a leading X, when a true expansion was met.
void gen_expanded_raw_listing(a_boolean from_line_start) {
    if (!raw_listing_file || is_memory_text_file(current_file()))
        return;
    std::string line;
    a_boolean expanded = FALSE;
    const char* p = from_line_start && line_start_source_line_modif
                        ? line_start_source_line_modif->text_start
                        : line_buffer;
    char previous = '\n';
    a_boolean blank_check = FALSE;
    for (;;) {
        char c = *p;
        if (c == '\n') {
            a_source_line_modif* m = nested_source_line_modif(p);
            // Modifications flagged as something other than an expansion are followed for their
            // text but do not by themselves cause a listing line.
            if (!(m->flags & slmf_not_expansion))
                expanded = TRUE;
            const char* t = m->text_start;
            blank_check = !(t[0] == '\0' && t[1] == lexical_escape_no_expansion);
            p = t;
            continue;
        }
        if (c == '\0') {
            switch (p[1]) {
            case lexical_escape_end_of_modif: {
                a_source_line_modif* m = assoc_source_line_modif(p);
                p = (m->line_loc ? m->line_loc : line_buffer) + m->length;
                blank_check = TRUE;
                continue;
            }
            case lexical_escape_nothing:
                blank_check = TRUE;
                p += 2;
                continue;
            case lexical_escape_no_expansion:
                p += 2;
                continue;
            case lexical_escape_nul_char:
                // A NUL would end the string for fputs and cut off the rest of the line, so a
                // blank takes its place.
                c = ' ';
                break;
            case lexical_escape_end_of_line:
                line += '\n';
                if (expanded) {
                    std::fputc('X', raw_listing_file);
                    std::fputs(line.c_str(), raw_listing_file);
                }
                line.clear();
                previous = '\n';
                blank_check = FALSE;
                p += 2;
                continue;
            case lexical_escape_end_of_buffer:
                return;
            default:
                internal_error("gen_expanded_raw_listing_...: bad lexical escape");
            }
        }
        if (blank_check && !pp_blank_insertion_off && needs_separating_blank(previous, c))
            line += ' ';
        blank_check = FALSE;
        line += c;
        previous = c;
        // A character that still has '\0' at p came from the two-byte NUL escape, so both bytes
        // are passed.
        p += p[0] == '\0' ? 2 : 1;
    }
}

// Restores the line state for a new output. The sink and the listing file are left as they are.
void reset_pp_output_state() {
    pp_output_line_counter = 1;
    pp_output_at_line_start = TRUE;
    pp_blank_insertion_off = FALSE;
    pp_line_written = FALSE;
}

// ---------------------------------------------------------------------------
// Token text

namespace {

// One buffer, created on first use and cleared by begin_token_text, holds the text of all the
// functions below. Two texts can therefore not be built at the same time; token_text_copy has to
// take the first before the second begins.
a_text_buffer* token_text = nullptr;
// The highest source line reached so far; layout counts its line feeds from here.
uint32_t token_text_last_seq = 0;
a_boolean token_text_layout = FALSE;
// Suppresses spacing before the first piece of text.
a_boolean token_text_empty = TRUE;
// Where the last token written ends in the source (its last character).
a_source_position token_text_last_end = {0, 0};

void append_text(const char* text) {
    buffer_append(token_text, text, uint32_t(std::strlen(text)));
    token_text_empty = FALSE;
}

void append_text_piece(const char* text, an_output_control_block*) {
    append_text(text);
}

// The blanks and line feeds before a token at the position. Without layout,
// a token written right after the one before it in the source gets no blank,
// so that a word like "9x" stays one word of the text.
void add_token_spacing(a_source_position position, a_token_kind kind) {
    // A token whose last character is at column 4 and a token starting at column 5 of the same
    // line are adjacent. A zero seq in the last end position means that there is no token to be
    // adjacent to.
    a_boolean adjacent = !token_text_layout && token_text_last_end.seq != 0 &&
                         position.seq == token_text_last_end.seq &&
                         position.column == token_text_last_end.column + 1;
    if (adjacent) {
        // no blank
    } else if (position.seq > token_text_last_seq && !token_text_empty) {
        if (token_text_layout) {
            for (uint32_t k = token_text_last_seq; k < position.seq; ++k)
                append_text("\n");
            for (uint16_t c = 1; c < position.column; ++c)
                append_text(" ");
        } else {
            append_text(" ");
        }
    } else if (!token_text_empty && kind != tok_comma && kind != tok_semicolon) {
        append_text(" ");
    }
    // The value does not go back for a token from an earlier line, which gets a plain blank
    // instead.
    if (position.seq > token_text_last_seq)
        token_text_last_seq = position.seq;
}

} // namespace

void begin_token_text(a_source_position start_position, a_boolean layout) {
    if (!token_text)
        token_text = buffer_create(256);
    buffer_clear(token_text);
    // The starting line is the base for layout, although the first text written gets no spacing
    // anyway.
    token_text_last_seq = start_position.seq;
    token_text_layout = layout;
    token_text_empty = TRUE;
    token_text_last_end = null_source_position;
}

// Appends one token record, with its spacing first. The spelling comes from the raw text, the
// identifier's header or the constant where the record has one, else from the table of token
// names.
void add_token_to_string(token_record* record) {
    add_token_spacing(record->start_position, record->kind);
    token_text_last_end = record->end_position;
    if (record->kind == tok_newline)
        return;
    if (record->entry_kind == tre_raw_text) {
        // The end pointer is that of the last character, not one past it, hence the added 1.
        buffer_append(token_text, record->value.text.start,
                      uint32_t(record->value.text.end - record->value.text.start + 1));
        token_text_empty = FALSE;
        return;
    }
    if (record->entry_kind == tre_locator && record->value.locator.header) {
        append_text(record->value.locator.header->text);
        return;
    }
    // A constant is spelled anew from its value, so the text can differ from the source, for
    // example in the radix of a number.
    if (record->entry_kind == tre_constant) {
        an_output_control_block block;
        init_output_control_block(&block);
        block.output_text = append_text_piece;
        form_constant(record->value.constant, FALSE, &block);
        return;
    }
    switch (record->kind) {
    case tok_restrict:
        return;
    // These kinds cannot be given a spelling from the kind alone, so meeting one here means that
    // the list was built wrongly.
    case tok_end_of_source:
    case tok_header_name:
    case tok_pp_number:
    case tok_digit_sequence:
    case tok_cpp_quote:
    case tok_ptr_to_member:
        internal_error("add_token_to_string: unexpected token");
    default:
        append_text(token_names[record->kind]);
    }
}

void add_pragmas_to_string(a_pending_pragma* list) {
    for (a_pending_pragma* p = list; p; p = p->next) {
        a_pragma_kind_description* d = p->description;
        a_boolean comment_form = (d->flags_b & pkb_not_by_name) != 0;
        a_boolean operator_form = !comment_form && (p->flags & ppf_operator_form) != 0;
        add_token_spacing(p->directive_position, tok_hash);
        token_text_last_end = null_source_position;
        append_text(comment_form ? "/*" : operator_form ? "__pragma(" : "#pragma ");
        if (d->flags_a & pka_text) {
            if (!p->text)
                internal_error("add_pragmas_to_string: pragma without its text");
            append_text(p->text);
        } else {
            const char* name = pragma_kind_name(d->kind);
            append_text(name ? name : "");
            for (token_record* r = p->tokens.head; r && r->kind != tok_end_of_source; r = r->next)
                add_token_to_string(r);
        }
        if (comment_form)
            append_text("*/");
        else if (operator_form)
            append_text(")");
    }
}

void add_token_list_to_string(token_record* list, uint32_t from_tsn, uint32_t to_tsn) {
    token_record* r = list;
    while (r && r->entry_kind != tre_pragmas && r->tsn < from_tsn)
        r = r->next;
    while (r) {
        if (r->kind == tok_end_of_source)
            return;
        if (r->entry_kind != tre_pragmas && r->tsn >= to_tsn)
            return;
        // The tokens of the removed default argument are left out by going on at the resume
        // record.
        if (r->kind == tok_removed_default_arg) {
            r = r->value.definition.resume;
            continue;
        }
        switch (r->entry_kind) {
        case tre_pragmas:
            add_pragmas_to_string(r->value.pragmas);
            break;
        case tre_cached_definition:
            // A member's body cut out of a class template's tokens.
            append_text(";");
            // The walk goes on after the body, or at the next record when no resume point is set.
            r = r->value.definition.resume ? r->value.definition.resume : r->next;
            continue;
        default:
            add_token_to_string(r);
            // The token itself has been appended by name; the text of the asm statement follows as
            // a constant.
            if (r->kind == tok_asm_text && r->value.asm_entry && r->value.asm_entry->text) {
                an_output_control_block block;
                init_output_control_block(&block);
                block.output_text = append_text_piece;
                form_constant(r->value.asm_entry->text, FALSE, &block);
            }
            break;
        }
        r = r->next;
    }
}

void token_list_to_string(token_record* list) {
    add_token_list_to_string(list, 0, 0xFFFFFFFFu);
}

// Returns a NUL-terminated copy in region 0, so later use of the shared buffer does not change it.
// With nothing collected the copy is an empty string.
char* token_text_copy() {
    uint32_t length = token_text ? token_text->length : 0;
    char* copy = static_cast<char*>(alloc_in_region(0, length + 1));
    if (length)
        std::memcpy(copy, token_text->data, length);
    copy[length] = '\0';
    return copy;
}
