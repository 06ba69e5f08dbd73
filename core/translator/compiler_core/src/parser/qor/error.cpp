#include "parser/qor/error.h"

#include "console/MsConsole.h"
#include "parser/DiSourcePosition.h"
#include "parser/PaMessageBridge.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// ---------------------------------------------------------------------------
// Assertions and internal errors

namespace {

constexpr size_t kAssertionBuffer = 512;
constexpr size_t kMaxAssertionPath = 412;

// Keeps the end of a long path: the file name matters, the start does not.
const char* cut_path(const char* file) {
    size_t n = std::strlen(file);
    return n > kMaxAssertionPath ? file + (n - kMaxAssertionPath) : file;
}

struct a_deferred_assertion {
    bool recorded;
    const char* file;
    int line;
    const char* routine_text;
    const char* detail_text;
};
a_deferred_assertion deferred_assertion = {false, nullptr, 0, nullptr, nullptr};

[[noreturn]] void report_internal_error_text(const char* text) {
    vyr_diag_message(0, &curr_token_position, 8, TRUE, FALSE, 0, nullptr, nullptr, nullptr,
                     nullptr, text, nullptr, nullptr, 0);
    // The console ends the compilation after an internal error.
    throw MsConsoleException{false};
}

} // namespace

void format_assertion_text(char* buffer, size_t size, const char* file, int line,
                           const char* routine_text, const char* detail_text) {
    const char* path = cut_path(file ? file : "");
    if (!routine_text) {
        std::snprintf(buffer, size, "assertion failed at: \"%s\", line %d\n", path, line);
    } else {
        const char* detail = detail_text ? detail_text : "";
        std::snprintf(buffer, size, "assertion failed: %s%s%s (%s, line %d)\n", routine_text,
                      *detail ? " " : "", detail, path, line);
    }
}

void assertion_failed(const char* file, int line, const char* routine_text,
                      const char* detail_text) {
    char text[kAssertionBuffer];
    format_assertion_text(text, sizeof text, file, line, routine_text, detail_text);
    report_internal_error_text(text);
}

void internal_error(const char* text) { report_internal_error_text(text); }

void record_deferred_assertion(const char* file, int line, const char* routine_text,
                               const char* detail_text) {
    if (!file)
        assertion_failed(__FILE__, __LINE__, "record_deferred_assertion:", "no file");
    if (deferred_assertion.recorded)
        return;
    deferred_assertion = {true, file, line, routine_text, detail_text};
}

void report_deferred_assertion() {
    if (deferred_assertion.recorded && front_end_error_count == 0)
        assertion_failed(deferred_assertion.file, deferred_assertion.line,
                         deferred_assertion.routine_text, deferred_assertion.detail_text);
}

// ---------------------------------------------------------------------------
// Message segments

namespace {

message_segment* curr_message_segments = nullptr;

message_segment* new_message_segment() {
    auto* seg = static_cast<message_segment*>(checked_malloc(sizeof(message_segment)));
    std::memset(seg, 0, sizeof *seg);
    seg->index = 1;
    return seg;
}

// Fill-ins of the message being built.
struct a_diag_fill_in_set {
    const char* string[2];
    a_type* type[2];
    a_symbol* symbol[2];
    a_source_position* position[2];
};
a_diag_fill_in_set diag_fill_ins;

} // namespace

void add_to_message_text(message_segment* seg, const char* text) {
    if (!text)
        return;
    int n = static_cast<int>(std::strlen(text));
    if (seg->length + n + 1 > seg->capacity) {
        int grow = n < 100 ? 101 : n + 1;
        int new_capacity = seg->capacity + grow;
        while (seg->length + n + 1 > new_capacity)
            new_capacity += grow;
        char* old = seg->text;
        char* fresh = static_cast<char*>(checked_realloc(old, static_cast<size_t>(new_capacity)));
        if (seg->highlight_start)
            seg->highlight_start = fresh + (seg->highlight_start - old);
        if (seg->highlight_end)
            seg->highlight_end = fresh + (seg->highlight_end - old);
        seg->text = fresh;
        seg->capacity = new_capacity;
    }
    std::memcpy(seg->text + seg->length, text, static_cast<size_t>(n) + 1);
    seg->length += n;
}

void free_message_segments(message_segment* list) {
    while (list) {
        message_segment* next = list->next;
        free_memory(list->text);
        free_memory(list);
        list = next;
    }
}

void construct_message_segments(const char* text) {
    free_message_segments(curr_message_segments);
    curr_message_segments = nullptr;
    message_segment** tail = &curr_message_segments;
    const char* p = text ? text : "";
    for (;;) {
        message_segment* seg = new_message_segment();
        *tail = seg;
        tail = &seg->next;
        if (*p == '\0') {
            seg->kind = msk_end;
            return;
        }
        if (*p == '%') {
            ++p;
            switch (*p) {
            case '%': {
                // A literal that starts at the second '%'.
                const char* start = p++;
                while (*p && *p != '%')
                    ++p;
                seg->kind = msk_literal;
                seg->literal = start;
                seg->length = static_cast<int>(p - start);
                continue;
            }
            case 's':
                seg->kind = msk_string;
                if (p[1] == 'q') {
                    seg->options[mso_quoted] = 1;
                    ++p;
                }
                break;
            case 't':
                seg->kind = msk_type;
                break;
            case 'p':
                seg->kind = msk_position;
                if (p[1] == 'v') {
                    seg->options[mso_verbose] = 1;
                    ++p;
                }
                break;
            case 'n':
                seg->kind = msk_symbol;
                switch (p[1]) {
                case 'a':
                    seg->options[mso_name_only] = 1;
                    seg->options[mso_context_args] = 1;
                    ++p;
                    break;
                case 'f':
                    seg->options[mso_full] = 1;
                    ++p;
                    break;
                case 'o':
                    seg->options[mso_name_only] = 1;
                    ++p;
                    break;
                case 'p':
                    seg->options[mso_with_params] = 1;
                    ++p;
                    break;
                case 't':
                    seg->options[mso_full] = 1;
                    seg->options[mso_with_template] = 1;
                    ++p;
                    break;
                default:
                    break;
                }
                if (p[1] == 'd') {
                    seg->options[mso_declared] = 1;
                    ++p;
                }
                if (p[1] == 'T') {
                    seg->options[mso_trans_unit] = 1;
                    ++p;
                }
                break;
            default:
                internal_error("construct_message_segments: unknown message substitution parameter");
            }
            ++p;
            if (*p == '1' || *p == '2') {
                seg->index = static_cast<int16_t>(*p - '0');
                ++p;
            }
            continue;
        }
        const char* start = p;
        while (*p && *p != '%')
            ++p;
        seg->kind = msk_literal;
        seg->literal = start;
        seg->length = static_cast<int>(p - start);
    }
}

namespace {

void check_if_fill_in_used(int index, int kind, const char* text) {
    for (message_segment* seg = curr_message_segments; seg; seg = seg->next) {
        if (seg->kind == kind && seg->index == index)
            return;
    }
    char buffer[1000];
    std::snprintf(buffer, sizeof buffer,
                  "check_if_fill_in_used: provided diagnostic fill-in was not used for message "
                  "\"%s\"",
                  text);
    internal_error(buffer);
}

} // namespace

message_segment* diag_message(const char* text, a_source_position* /*diag_pos*/, a_type* type1,
                              a_type* type2, a_symbol* symbol1, a_symbol* symbol2,
                              const char* string1, const char* string2,
                              a_source_position* position1, uintptr_t /*context_entry*/) {
    diag_fill_ins = {{string1, string2}, {type1, type2}, {symbol1, symbol2}, {position1, nullptr}};
    construct_message_segments(text);
    for (message_segment* seg = curr_message_segments; seg && seg->kind != msk_end;
         seg = seg->next) {
        int i = seg->index - 1;
        switch (seg->kind) {
        case msk_literal:
            break;
        case msk_string:
            if (!diag_fill_ins.string[i])
                internal_error("diag_message: missing string substitution");
            if (seg->options[mso_quoted]) {
                add_to_message_text(seg, "\"");
                seg->highlight_start = seg->text + seg->length - 1;
                add_to_message_text(seg, diag_fill_ins.string[i]);
                add_to_message_text(seg, "\"");
                seg->highlight_end = seg->text + seg->length - 1;
            } else {
                add_to_message_text(seg, diag_fill_ins.string[i]);
            }
            break;
        case msk_type:
            if (!diag_fill_ins.type[i])
                internal_error("diag_message: missing type substitution");
            internal_error("diag_message: type fill-ins are not available yet");
        case msk_symbol:
            if (!diag_fill_ins.symbol[i])
                internal_error("diag_message: missing symbol substitution");
            internal_error("diag_message: symbol fill-ins are not available yet");
        case msk_position:
            if (!diag_fill_ins.position[i])
                internal_error("diag_message: missing position substitution");
            internal_error("diag_message: position fill-ins are not available yet");
        default:
            assertion_failed(__FILE__, __LINE__, "diag_message: bad message kind", nullptr);
        }
    }
    for (int index = 1; index <= 2; ++index) {
        if (diag_fill_ins.string[index - 1])
            check_if_fill_in_used(index, msk_string, text);
        if (diag_fill_ins.type[index - 1])
            check_if_fill_in_used(index, msk_type, text);
        if (diag_fill_ins.symbol[index - 1])
            check_if_fill_in_used(index, msk_symbol, text);
    }
    message_segment* list = curr_message_segments;
    curr_message_segments = nullptr;
    return list;
}

message_segment* strip_source_reference_tags(const message_segment* segment) {
    message_segment* copy = new_message_segment();
    copy->kind = segment->kind;
    copy->index = segment->index;
    std::memcpy(copy->options, segment->options, sizeof copy->options);
    const char* p = segment->text ? segment->text : "";
    const char* end = p + segment->length;
    std::string out;
    while (p < end) {
        if (*p == '\x01') {
            if (p + 1 >= end || p[1] != '<')
                assertion_failed(__FILE__, __LINE__, "strip_source_reference_tags:",
                                 "bad tag start");
            const char* q = p + 2;
            while (q + 1 < end && !(q[0] == '\x01' && q[1] == '>'))
                ++q;
            if (q + 1 >= end)
                assertion_failed(__FILE__, __LINE__, "strip_source_reference_tags:",
                                 "unterminated tag");
            p = q + 2;
            continue;
        }
        out += *p++;
    }
    add_to_message_text(copy, out.c_str());
    if (copy->text) {
        copy->highlight_start = std::strchr(copy->text, '"');
        if (copy->highlight_start)
            copy->highlight_end = std::strchr(copy->highlight_start + 1, '"');
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Writing a message: wrapped to the line width, continuation lines indented by
// the indentation plus 10, quoted names kept together on one line.

namespace {

struct a_message_writer_state {
    int width;
    int indentation;
    a_boolean keep_tags;
    int pending_blanks;
    void (*output)(char);
    int* column;
};
a_message_writer_state writer;

void put_chars(const char* text, int n) {
    for (int k = 0; k < n; ++k)
        writer.output(text[k]);
    *writer.column += n;
}

void put_blanks(int n) {
    for (int k = 0; k < n; ++k)
        writer.output(' ');
    *writer.column += n > 0 ? n : 0;
}

void write_pending_blanks() {
    put_blanks(writer.pending_blanks);
    writer.pending_blanks = 0;
}

void write_wrapped_text(a_boolean reset_pending, int length, const char* text, a_boolean wrap,
                        a_boolean keep_together) {
    int& column = *writer.column;
    const int w = writer.width;
    const int i = writer.indentation;
    if (reset_pending)
        writer.pending_blanks = 0;
    if (w <= i + 10)
        wrap = FALSE; // no room for continuation lines
    int trailing = 0;
    if (wrap) {
        // Trailing blanks are held back: they appear only if more text follows
        // on the same line.
        while (trailing < length && text[length - 1 - trailing] == ' ')
            ++trailing;
        length -= trailing;
        while (length > 0 && w - column - writer.pending_blanks < length) {
            int room = w - column - writer.pending_blanks;
            if (!keep_together || length > w - i - 10) {
                int cut = -1; // end of the text written before the break
                for (int k = room < length - 1 ? room : length - 1; k > 0; --k) {
                    if (text[k] != ' ')
                        continue;
                    int s = k;
                    while (s > 0 && text[s - 1] == ' ')
                        --s;
                    if (s > 0) {
                        cut = s;
                        break;
                    }
                    k = s; // the run reaches the start; look before it
                }
                if (cut > 0) {
                    write_pending_blanks();
                    put_chars(text, cut);
                    text += cut;
                    length -= cut;
                } else if (column <= i + 10 && room > 0) {
                    write_pending_blanks();
                    put_chars(text, room);
                    text += room;
                    length -= room;
                }
            }
            writer.pending_blanks = 0;
            while (length > 0 && *text == ' ') {
                ++text;
                --length;
            }
            writer.output('\n');
            column = 0;
            put_blanks(i + 10);
        }
    }
    if (length > 0) {
        write_pending_blanks();
        put_chars(text, length);
    }
    writer.pending_blanks += trailing;
}

void write_message_text(a_boolean keep_together, const char* text, a_boolean reset_pending,
                        int length, a_boolean wrap) {
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    const char* end = text + length;
    bool first = true;
    while (text <= end) {
        const char* nl = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        const char* line_end = nl ? nl : end;
        write_wrapped_text(first ? reset_pending : TRUE, static_cast<int>(line_end - text), text,
                           wrap, first ? keep_together : FALSE);
        first = false;
        if (!nl || nl + 1 == end)
            break; // a newline at the very end is not written
        writer.output('\n');
        *writer.column = 0;
        text = nl + 1;
    }
}

void write_highlighted_segment(const message_segment* seg, a_boolean reset, a_boolean wrap) {
    const char* text = seg->text ? seg->text : "";
    if (seg->highlight_start && seg->highlight_end) {
        int before = static_cast<int>(seg->highlight_start - text);
        int middle = static_cast<int>(seg->highlight_end - seg->highlight_start) + 1;
        int after = seg->length - before - middle;
        write_message_text(FALSE, text, reset, before, wrap);
        write_message_text(TRUE, seg->highlight_start, FALSE, middle, wrap);
        write_message_text(FALSE, seg->highlight_end + 1, FALSE, after, wrap);
    } else {
        write_message_text(FALSE, text, reset, seg->length, wrap);
    }
}

void write_message(message_segment* list, a_boolean wrap) {
    a_boolean reset = TRUE;
    for (message_segment* seg = list; seg; seg = seg->next) {
        switch (seg->kind) {
        case msk_literal:
            write_message_text(FALSE, seg->literal, reset, seg->length, wrap);
            break;
        case msk_string:
            if (!seg->options[mso_quoted]) {
                write_message_text(FALSE, seg->text ? seg->text : "", reset, seg->length, wrap);
                break;
            }
            [[fallthrough]];
        case msk_type:
        case msk_symbol:
        case msk_position:
            if (!writer.keep_tags && seg->text && std::memchr(seg->text, '\x01', static_cast<size_t>(seg->length))) {
                message_segment* copy = strip_source_reference_tags(seg);
                write_highlighted_segment(copy, reset, wrap);
                free_message_segments(copy);
            } else {
                write_highlighted_segment(seg, reset, wrap);
            }
            break;
        case msk_end:
            writer.output('\n');
            return;
        default:
            assertion_failed(__FILE__, __LINE__, "write_message: bad message kind", nullptr);
        }
        reset = FALSE;
    }
    writer.output('\n');
}

} // namespace

void write_message_indented(message_segment* list, int& column, int width, int indentation,
                            void (*output)(char), a_boolean keep_tags) {
    writer = {width, indentation, keep_tags, 0, output, &column};
    put_blanks(indentation);
    write_message(list, width != 0 ? TRUE : FALSE);
    column = 0;
    writer = {};
}

// ---------------------------------------------------------------------------
// Source line echo


void PrintDiagnosticSourceLine(const DiSourcePosition& position, std::ostream& os) {
    // Positions of the front end's own line sequence are echoed from the
    // lexer's buffer once the lexer exists; other positions name a file that
    // is read again here.
    DiFile* file = position.File();
    if (!file || position.IsStandardInput())
        return;
    std::ifstream in(file->Name());
    if (!in)
        return;
    std::string line;
    uint32_t target = position.Line();
    for (uint32_t n = 1; n <= target && in; ++n)
        std::getline(in, line);
    if (!in || target == 0)
        return;
    os << line << '\n';
    if (position.Column() > 1)
        os << std::string(position.Column() - 1, ' ');
    os << "^\n";
}
