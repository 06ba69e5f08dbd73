#pragma once

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

struct a_type;
struct a_symbol;
struct a_scope_stack_entry;
struct a_source_file_entry;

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
// Issuing diagnostics
//
// A diagnostic is a message number (an index into the message table), a
// severity, a position and up to two strings, types and symbols and one
// position as fill-ins. The console asks for the text when it makes the
// message, so fill-ins need to live only during the issuing call.

// Where the construct being parsed started; names replaced by an erroneous
// locator are placed here.
extern a_source_position error_position;

// Severities.
enum {
    es_information = 1, // a line of the open message
    es_remark = 2,
    es_warning = 3,
    es_discretionary_error = 4, // options and pragmas may change its level
    es_error = 5,
    es_catastrophe = 6, // the compilation stops
    es_command_line_error = 7,
    es_internal_error = 8,
};

// Line kinds of issue_diag_with_context.
enum {
    dlk_primary = 0,
    dlk_context_line = 2,  // one of several context lines
    dlk_instantiation = 3, // context of a finished multi-line message
    dlk_context_header = 4,
    dlk_close = 5,
};

// Fill-ins of the diagnostic being issued. Borrowed pointers.
struct a_diag_fill_ins {
    const char* string1;
    const char* string2;
    a_type* type1;
    a_type* type2;
    a_symbol* symbol1;
    a_symbol* symbol2;
    a_source_position* position1;
    a_source_position* position2; // cleared, never set
    a_scope_stack_entry* context_entry;
    const char* reason; // why a file could not be used, appended to the text
};
extern a_diag_fill_ins diag_fill_ins;
void clear_diag_fill_ins();

// Set by the parser subsystem: messages in an included file list the include
// chain ("included from:").
extern a_boolean include_context_option;

// The message table (1546 texts, indexed by message number).
const char* const* diag_message_texts();
// TRUE when the text of the message has a placeholder ("%%" is none).
a_boolean message_has_fill_in(int number);

int issue_diag_with_context(int number, a_source_position* position, int severity, int line_kind,
                            const a_diag_fill_ins& fill_ins);

// Full context handling: duplicate check, include lines, context lines.
int diag(int severity, int number);
int diag_at(int severity, int number, a_source_position* position);
int diag_at_str(int severity, int number, a_source_position* position, const char* s1);
int diag_at_str2(int severity, int number, a_source_position* position, const char* s1,
                 const char* s2);
int diag_at_type(int severity, int number, a_source_position* position, a_type* t1);
int diag_at_type2(int severity, int number, a_source_position* position, a_type* t1, a_type* t2);
int diag_type(int severity, int number, a_type* t1);
int diag_at_sym(int severity, int number, a_source_position* position, a_symbol* n1);
int diag_at_sym2(int severity, int number, a_source_position* position, a_symbol* n1, a_symbol* n2);
int diag_sym(int severity, int number, a_symbol* n1);
int diag_at_sym_type(int severity, int number, a_source_position* position, a_symbol* n1,
                     a_type* t1);
int diag_at_str_sym(int severity, int number, a_source_position* position, const char* s1,
                    a_symbol* n1);
int diag_at_pos(int severity, int number, a_source_position* position, a_source_position* p1);
int diag_at_type2_pos(int severity, int number, a_source_position* position, a_source_position* p1,
                      a_type* t1, a_type* t2);
int diag_at_type2_pos_typedefs(int severity, int number, a_source_position* position,
                               a_source_position* p1, a_type* t1, a_type* t2);
int diag_at_type2_if_used(int severity, int number, a_source_position* position, a_type* t1,
                          a_type* t2);

int remark(int number);
int remark_at(int number, a_source_position* position);
int remark_at_str(int number, a_source_position* position, const char* s1);
int remark_at_type(int number, a_source_position* position, a_type* t1);
int remark_at_sym(int number, a_source_position* position, a_symbol* n1);
int remark_sym(int number, a_symbol* n1);
int remark_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1);

int warning(int number);
int warning_at(int number, a_source_position* position);
int warning_str(int number, const char* s1);
int warning_at_str(int number, a_source_position* position, const char* s1);
int warning_at_str2(int number, a_source_position* position, const char* s1, const char* s2);
int warning_at_str_pos(int number, a_source_position* p1, const char* s1,
                       a_source_position* position);
int warning_at_type(int number, a_source_position* position, a_type* t1);
int warning_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2);
int warning_type(int number, a_type* t1);
int warning_at_sym(int number, a_source_position* position, a_symbol* n1);
int warning_at_sym2(int number, a_source_position* position, a_symbol* n1, a_symbol* n2);
int warning_sym(int number, a_symbol* n1);
int warning_at_sym_type(int number, a_source_position* position, a_symbol* n1, a_type* t1);
int warning_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1);

int error(int number);
int error_at(int number, a_source_position* position);
int error_str(int number, const char* s1);
// error_str with the reason a file could not be used after the text.
int error_str_reason(int number, const char* s1, const char* reason);
int error_at_str(int number, a_source_position* position, const char* s1);
int error_at_pos(int number, a_source_position* position, a_source_position* p1);
int error_at_str_type(int number, a_source_position* position, const char* s1, a_type* t1);
int error_str_type(int number, const char* s1, a_type* t1);
int error_at_type(int number, a_source_position* position, a_type* t1);
int error_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2);
int error_at_type2_if_used(int number, a_source_position* position, a_type* t1, a_type* t2);
int error_type(int number, a_type* t1);
int error_at_sym(int number, a_source_position* position, a_symbol* n1);
int error_at_sym2(int number, a_source_position* position, a_symbol* n1, a_symbol* n2);
int error_sym(int number, a_symbol* n1);
int error_at_sym_type(int number, a_source_position* position, a_symbol* n1, a_type* t1);
int error_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1);
int syntax_error(int number);

// Catastrophic errors: the console ends the compilation. Each is counted in
// catastrophe_count (the console counts it among the errors as well).
extern int catastrophe_count;
[[noreturn]] void catastrophe(int number);
[[noreturn]] void catastrophe_str(int number, const char* s1);
// catastrophe_str with the reason a file could not be used after the text.
[[noreturn]] void catastrophe_str_reason(int number, const char* s1, const char* reason);
[[noreturn]] void catastrophe_at_str(int number, a_source_position* position, const char* s1);
[[noreturn]] void catastrophe_at_str2(int number, const char* s1, const char* s2,
                                      a_source_position* position);

// Multi-line messages: the message stays open for information lines until
// finish_diag_info.
int plain_diag_at(int severity, int number, a_source_position* position);
int plain_diag_at_type(int severity, int number, a_source_position* position, a_type* t1);
int plain_diag_at_sym(int severity, int number, a_source_position* position, a_symbol* n1);
int plain_error_at(int number, a_source_position* position);
int plain_error_at_str(int number, a_source_position* position, const char* s1);
int plain_error_at_type(int number, a_source_position* position, a_type* t1);
int plain_error_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2);
int plain_error_at_sym(int number, a_source_position* position, a_symbol* n1);
int plain_error_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1);
int plain_warning_at_sym(int number, a_source_position* position, a_symbol* n1);

int diag_info(int number);
int diag_info_str(int number, const char* s1);
int diag_info_type(int number, a_type* t1);
int diag_info_sym(int number, a_symbol* n1);
int diag_info_pos(int number, a_source_position* p1);
int finish_diag_info();

// value when it is not 0; otherwise, in dialects that make these errors,
// issues the number as a discretionary error.
int discretionary_error_unless(int value, a_source_position* position, int number);
// A command-line error: the message text followed directly by s1, and the
// reason a file could not be used when one is given.
int command_line_error(int number, const char* s1, const char* reason = nullptr);
// The message text as a printf-style format with the primary source file name
// and text as its two "%s" arguments, straight to standard error.
void print_message_to_stderr(int number, const char* text);

// Duplicate suppression inside template instantiations.
void remember_issued_diag(int number, int severity, const a_source_position* position);
a_boolean diag_was_issued(int number, int severity, const a_source_position* position);

// Start of a translation unit: forget issued diagnostics and the file indexes
// of the source-line echo.
void error_init_for_trans_unit();
// Once per process and at the start of a run: no message is open or
// suppressed, no typedef names are kept.
void error_one_time_init();
void error_reset();

// Context lines of a message: the instantiations and implicit generations
// open on the scope stack, innermost first (at most ten shown in full), or the
// include chain of the message's file.
inline constexpr int instantiation_context_limit = 10;
// TRUE when the scope-stack entry gives a context line; then *symbol and
// *number are the symbol it names and the message of the line (the
// "detected during" form when single).
a_boolean include_in_context_output(a_boolean single, a_scope_stack_entry* entry, a_symbol** symbol,
                                    int* number);
a_boolean has_instantiation_context(int line_kind);
void add_instantiation_context_lines(int line_kind, a_source_position* position, int severity);
void add_include_stack_info(int severity, a_source_position* position);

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
    char* text;            // owned; null until the first append
    char* highlight_start; // first character kept together on one line, or null
    char* highlight_end;   // last character kept together, or null
    int length;            // characters in text, or the literal's length
    int capacity;
    int16_t index;       // which fill-in of the kind: 1 or 2
    uint8_t kind;        // a_message_segment_kind
    uint8_t options[7];  // see below
    const char* literal; // start of a literal inside the message text
};

// Option bytes (index into options[]).
enum {
    mso_quoted = 0,  // string: enclosed in quotes
    mso_verbose = 0, // position: quoted file name and ", line"
    mso_full = 0,    // symbol: full declaration
    mso_name_only = 1,
    mso_with_params = 2,
    mso_with_template = 3,
    mso_declared = 4,
    mso_context_args = 5,
    mso_trans_unit = 6,
};

void add_to_message_text(message_segment* segment, const char* text);
// Appends plain text to a filled-in message, after its last segment.
void append_message_text(message_segment* list, const char* text);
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
// Entity descriptions in message texts

struct an_output_control_block;
struct a_template_arg;

// The block every type and name of a diagnostic is written through; its
// output goes to the segment being filled. clear_diag_fill_ins sets it up.
extern an_output_control_block diag_output_control_block;

// Appends the description of a symbol (kind word, quoted name, and what the
// segment's options ask for).
void form_symbol_summary(a_symbol* symbol, const a_source_position* diag_pos,
                         message_segment* segment);
// Appends the type's text in double quotes, highlighted.
void form_type_fill_in(message_segment* segment, a_type* type);
// Appends " [with " and the parameter=argument pairs of a template instance,
// then "]" (the outermost call, started null).
void form_template_arg_info(a_symbol* symbol, a_symbol* templ, message_segment* segment,
                            a_boolean* started);
// Appends "<" and the parameter names of a function template with a
// parameter list of its own, then ">".
void form_template_param_list(message_segment* segment, a_symbol* function_template);
// The class template symbol of a class type that is a template instance (not
// the template's own class); null otherwise.
a_symbol* class_template_of_instance(a_type* class_type);
// A member of a class template instance: the template's name, "::" and the
// member's name; any other symbol: its name.
void form_symbol_qualified_name(message_segment* segment, a_symbol* symbol);
// The type's text, in the scratch segment of the diagnostics (valid until the
// next diagnostic or call).
const char* type_text_for_name(a_type* type, int* length);

// Appends the description of a position: "at line 12" (with " of" and the
// quoted file name when it is not the file of diag_pos), or, for a verbose
// position segment (%pv), the quoted file name, ", line " and the line;
// wrapped in a source-reference tag and between prefix and suffix. end_text
// stands for the end of the source.
void form_source_position(const a_source_position* diag_pos, message_segment* segment,
                          const a_source_position* position, const char* prefix, const char* suffix,
                          const char* end_text);

// ---------------------------------------------------------------------------
// Source line echo: the line of a diagnostic's position and a caret under its
// column, written before the diagnostic.

// The lexer keeps, per source file, a few line starts (line number and file
// offset) so that a line can be found again without reading the whole file.
int add_file_index_entry(a_source_file_entry* file);
int update_file_index(a_source_file_entry* file, int line, long offset);
void optimum_file_start_position(a_source_file_entry* file, int target_line, long* offset,
                                 int* line);
a_boolean read_source_line_from_file(uint32_t seq);
// The text of the position's line, up to its line end; both null when the
// line cannot be read.
void get_source_line_text(const a_source_position* position, const char** start, const char** end);

// Receives the echo in pieces (no carriage returns).
typedef void (*a_source_line_output_routine)(const char* text, size_t length);
void write_source_line_with_caret(const a_source_position* position,
                                  a_source_line_output_routine output);

class DiSourcePosition;
void PrintDiagnosticSourceLine(const DiSourcePosition& position, std::ostream& os);
// The part of a source line a diagnostic echoes: a line longer than the
// width shows only the width around the column, marked where cut.
constexpr size_t echo_window_width = 80;
struct an_echo_window {
    size_t start;
    size_t end;
    bool head;
    bool tail;
};
an_echo_window echo_window(size_t length, unsigned column);
