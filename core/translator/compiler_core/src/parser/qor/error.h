#pragma once

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

// Front-end consistency checks: report an internal error and end the compilation.
[[noreturn]] void assertion_failed(const char* file, int line, const char* routine_text,
                                   const char* detail_text);
[[noreturn]] void internal_error(const char* text);

// Checks whose failure may follow from errors already reported: recorded now,
// reported at wrap-up only when the compilation had no error.
void record_deferred_assertion(const char* file, int line, const char* routine_text,
                               const char* detail_text);
void report_deferred_assertion();

// The text of an assertion failure, cut to fit the buffer.
void format_assertion_text(char* buffer, size_t size, const char* file, int line,
                           const char* routine_text, const char* detail_text);

#define fe_assert(cond)                                                                            \
    do {                                                                                           \
        if (!(cond))                                                                               \
            assertion_failed(__FILE__, __LINE__, nullptr, nullptr);                                \
    } while (0)

// ---------------------------------------------------------------------------
// Message texts. A text is a template with placeholders ("%s", "%sq1", "%t2",
// "%n", "%p", "%%"); it is parsed into a list of segments, the placeholders are
// filled in, and the writer puts the list out wrapped to a line width.

enum a_message_segment_kind : uint8_t {
    msk_literal = 0,
    msk_string = 1,
    msk_type = 2,
    msk_symbol = 3,
    msk_position = 4,
    msk_end = 5,
};

struct message_segment {
    message_segment* next;
    char* text;             // owned; null until the first append
    char* highlight_start;  // first character kept together on one line, or null
    char* highlight_end;    // last character kept together, or null
    int length;             // characters in text, or the literal's length
    int capacity;
    int16_t index;          // which fill-in of the kind: 1 or 2
    uint8_t kind;           // a_message_segment_kind
    uint8_t options[7];     // see below
    const char* literal;    // start of a literal inside the message text
};

// Option bytes (index into options[]).
enum {
    mso_quoted = 0,        // string: enclosed in quotes
    mso_verbose = 0,       // position: quoted file name and ", line"
    mso_full = 0,          // symbol: full declaration
    mso_name_only = 1,
    mso_with_params = 2,
    mso_with_template = 3,
    mso_declared = 4,
    mso_context_args = 5,
    mso_trans_unit = 6,
};

struct a_type;
struct a_symbol;

void add_to_message_text(message_segment* segment, const char* text);
void construct_message_segments(const char* text);
message_segment* diag_message(const char* text, a_source_position* diag_pos, a_type* type1,
                              a_type* type2, a_symbol* symbol1, a_symbol* symbol2,
                              const char* string1, const char* string2,
                              a_source_position* position1, uintptr_t context_entry);
void free_message_segments(message_segment* list);
void write_message_indented(message_segment* list, int& column, int width, int indentation,
                            void (*output)(char), a_boolean keep_tags);
message_segment* strip_source_reference_tags(const message_segment* segment);

// ---------------------------------------------------------------------------
// Source line echo: the line of a diagnostic's position and a caret under its
// column, written before the diagnostic.

class DiSourcePosition;
void PrintDiagnosticSourceLine(const DiSourcePosition& position, std::ostream& os);

// Catastrophic error (severity 6) at the current token position; the
// compilation stops.
[[noreturn]] void catastrophe(int diag_number);
