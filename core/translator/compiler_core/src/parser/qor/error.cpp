/*
 * Issues the front end's diagnostics, builds their texts and echoes the source lines they point
 * at. The wrappers gather a severity, a number, a position and fill-ins and hand them through
 * issue_diag_with_context or issue_plain to pass_on, which sends the console what the shared
 * diag_fill_ins holds. diag_message expands a message text into a list of segments, which
 * write_message_indented wraps to a width. A message begun by a plain_ function stays open until
 * finish_diag_info closes it. Output block, fill-ins and writer are global, and error_reset must
 * run before type or symbol names are rendered.
 */
#include "parser/qor/error.h"

#include "console/MsConsole.h"
#include "parser/DiSourcePosition.h"
#include "parser/PaMessageBridge.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Assertions and internal errors

namespace {

// The path gets at most 412 of these 512 bytes, which leaves 100 for the fixed words, the routine,
// the detail and the line number; snprintf cuts what does not fit.
constexpr size_t kAssertionBuffer = 512;
constexpr size_t kMaxAssertionPath = 412;

// Keeps the end of a long path: the file name matters, the start does not.
const char* cut_path(const char* file) {
    // The result points into the caller's string and is no copy. A path of 500 characters loses
    // its first 88.
    size_t n = std::strlen(file);
    return n > kMaxAssertionPath ? file + (n - kMaxAssertionPath) : file;
}

// Holds pointers and not copies, so the strings given to record_deferred_assertion must still
// exist when the assertion is reported.
struct a_deferred_assertion {
    bool recorded;
    const char* file;
    int line;
    const char* routine_text;
    const char* detail_text;
};
a_deferred_assertion deferred_assertion = {false, nullptr, 0, nullptr, nullptr};

// Goes to the console directly, without the duplicate check and context lines of
// issue_diag_with_context, so that a failure inside those routines can still be reported.
[[noreturn]] void report_internal_error_text(const char* text) {
    vyr_diag_message(0, &curr_diag_pos, 8, TRUE, FALSE, 0, nullptr, nullptr, nullptr, nullptr, text,
                     nullptr, nullptr, 0);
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
        // A null detail is treated like an empty one, and the blank before it disappears with it.
        const char* detail = detail_text ? detail_text : "";
        std::snprintf(buffer, size, "assertion failed: %s%s%s (%s, line %d)\n", routine_text,
                      *detail ? " " : "", detail, path, line);
    }
}

// Does not return: report_internal_error_text throws even when the console call comes back, so
// code after a failed check need not handle the bad state.
void assertion_failed(const char* file, int line, const char* routine_text,
                      const char* detail_text) {
    char text[kAssertionBuffer];
    format_assertion_text(text, sizeof text, file, line, routine_text, detail_text);
    report_internal_error_text(text);
}

void internal_error(const char* text) {
    report_internal_error_text(text);
}

// The first assertion recorded is kept and later ones are ignored. A null file is itself an
// assertion failure, because the report needs a place to name.
void record_deferred_assertion(const char* file, int line, const char* routine_text,
                               const char* detail_text) {
    if (!file)
        assertion_failed(__FILE__, __LINE__, "record_deferred_assertion:", "no file");
    if (deferred_assertion.recorded)
        return;
    deferred_assertion = {true, file, line, routine_text, detail_text};
}

// Stays silent once errors have been counted, so a recorded assertion stops the compilation only
// when nothing else was reported.
void report_deferred_assertion() {
    if (deferred_assertion.recorded && front_end_error_count == 0)
        assertion_failed(deferred_assertion.file, deferred_assertion.line,
                         deferred_assertion.routine_text, deferred_assertion.detail_text);
}

// ---------------------------------------------------------------------------
// Issuing diagnostics

a_source_position error_position = {0, 0};
// Shared by the issuing side and the text side: pass_on reads it, and form_symbol_summary takes
// the context entry from it. It has to be filled before either runs.
a_diag_fill_ins diag_fill_ins;
a_boolean include_context_option = FALSE;
an_output_control_block diag_output_control_block;

namespace {

// The segment that the diagnostics' output control block appends to.
message_segment* curr_output_segment = nullptr;
// Set only while diag_at_type2_pos_typedefs issues its message.
a_boolean diag_keeps_typedef_names = FALSE;

// The output routine of the diagnostics' control block. It needs curr_output_segment to be set,
// which a_segment_output does around the calls that render through the block.
void add_to_curr_output_segment(const char* text, an_output_control_block*) {
    add_to_message_text(curr_output_segment, text);
}

} // namespace

// Also builds the output block anew, so no setting of an earlier message remains. The typedef
// setting is copied from diag_keeps_typedef_names here, which means a change of that flag takes
// effect with the next call.
void clear_diag_fill_ins() {
    diag_fill_ins = a_diag_fill_ins{};
    init_output_control_block(&diag_output_control_block);
    diag_output_control_block.output_text = add_to_curr_output_segment;
    diag_output_control_block.c_bool_spelling = language_dialect != ld_cplusplus;
    diag_output_control_block.always_typedef_names = diag_keeps_typedef_names;
}

const char* const* diag_message_texts() {
    return fe_message_texts;
}

// Numbers outside the table and entries without text have no fill-in. In "50%% of %s" the "%%" is
// stepped over as a pair, so its second '%' is not mistaken for the start of a substitution, and
// "%s" gives TRUE.
a_boolean message_has_fill_in(int number) {
    if (number < 0 || number >= fe_message_table_size || !fe_message_texts[number])
        return FALSE;
    for (const char* p = fe_message_texts[number]; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] != '%')
            return TRUE;
        ++p;
    }
    return FALSE;
}

namespace {

// Diagnostics issued inside templates, by (number, severity, position), so
// that an instantiation does not repeat what the definition already said.
struct an_issued_diag {
    // Chained within a bucket. The entries live in region 0 and are not released one by one;
    // error_init_for_trans_unit merely empties the buckets.
    an_issued_diag* next;
    int number;
    int severity;
    uint32_t seq;
    uint16_t column;
};
constexpr uint32_t issued_diag_buckets = 983;
an_issued_diag* issued_diag_table[issued_diag_buckets];

// The added ones keep a column, sequence or severity of 0 from turning the whole product into 0.
// Column 4, seq 9, severity 2 and number 10 give 5*10*3*10 = 1500, which is bucket 517. The
// unsigned arithmetic may wrap, which only changes the bucket.
uint32_t issued_diag_bucket(int number, int severity, const a_source_position* position) {
    uint32_t h = (uint32_t(position->column) + 1u) * (position->seq + 1u) *
                 (uint32_t(severity) + 1u) * uint32_t(number);
    return h % issued_diag_buckets;
}

// Outcome of the last duplicate check; context lines and the closing call of
// a message share the outcome of its first line.
a_boolean last_diag_suppressed = FALSE;
// Indentation of the last line passed on.
int last_indentation = 0;
// Position and severity of the last multi-line message, for its context.
a_source_position last_plain_position = {0, 0};
// Null when the last multi-line message had no position. Otherwise it points at the copy above, as
// the caller's position may be gone by the time finish_diag_info needs it.
a_source_position* last_plain_position_ptr = nullptr;
int last_plain_severity = es_error;

// Checks every level from 0 up to and including the depth. The caller must have made sure that the
// scope stack exists.
bool scope_kind_open(int depth, uint8_t kind) {
    for (int d = 0; d <= depth; ++d) {
        if (scope_stack[d].kind == kind)
            return true;
    }
    return false;
}

// The innermost level of the kind at or below the depth, or -1.
int innermost_scope_of_kind(int depth, uint8_t kind) {
    for (int d = depth; d >= 0; --d) {
        if (scope_stack[d].kind == kind)
            return d;
    }
    return -1;
}

// TRUE when the diagnostic repeats, inside an instantiation, one issued while
// the template was parsed.
a_boolean duplicate_in_instantiation(int number, int severity, const a_source_position* position) {
    int depth = curr_scope_depth;
    // Without an open scope there is no template to compare with.
    if (depth == -1 || !scope_stack)
        return FALSE;
    // A member template's header inside a class instance: the instance's
    // replay of the class template's declaration, which says again what
    // the class template said, but nothing of its own to remember.
    const int instance = innermost_scope_of_kind(depth, ssk_template_instantiation);
    // This case must come before the next one, which would also match because a parameter scope is
    // open, and would remember the diagnostic where only the look-up is wanted.
    if (instance != -1 && (scope_stack[depth].flags2 & 0x03) == 0 &&
        innermost_scope_of_kind(depth, ssk_template_params) > instance)
        return diag_was_issued(number, severity, position);
    if (scope_kind_open(depth, ssk_template_params) || (scope_stack[depth].flags2 & 0x03) != 0) {
        remember_issued_diag(number, severity, position);
        return FALSE;
    }
    if (scope_kind_open(depth, ssk_template_instantiation) &&
        diag_was_issued(number, severity, position))
        return TRUE;
    return FALSE;
}

// Passes the global fill-ins on together with the arguments, so each caller fills diag_fill_ins
// first. The context entry travels as an integer and diag_message turns it back into a pointer, so
// the scope stack entry has to stay in place during the call.
void pass_on(int number, a_source_position* position, int severity, a_boolean primary,
             a_boolean open, int indentation) {
    vyr_diag_message(
        static_cast<uint32_t>(number), position, severity, primary, open, indentation,
        diag_fill_ins.type1, diag_fill_ins.type2, diag_fill_ins.symbol1, diag_fill_ins.symbol2,
        diag_fill_ins.string1, diag_fill_ins.string2, diag_fill_ins.position1,
        reinterpret_cast<uintptr_t>(diag_fill_ins.context_entry), diag_fill_ins.reason);
}

a_diag_fill_ins fill_ins(const char* s1 = nullptr, const char* s2 = nullptr, a_type* t1 = nullptr,
                         a_type* t2 = nullptr, a_symbol* n1 = nullptr, a_symbol* n2 = nullptr,
                         a_source_position* p1 = nullptr) {
    // Value initialization leaves the reason and the context entry null; callers that need a
    // reason set it on the result.
    a_diag_fill_ins f{};
    f.string1 = s1;
    f.string2 = s2;
    f.type1 = t1;
    f.type2 = t2;
    f.symbol1 = n1;
    f.symbol2 = n2;
    f.position1 = p1;
    return f;
}

// Takes the severity before the number, while issue_diag_with_context takes the number first. Both
// are plain ints, so the compiler does not notice when they are swapped.
int issue(int severity, int number, a_source_position* position, const a_diag_fill_ins& f) {
    return issue_diag_with_context(number, position, severity, dlk_primary, f);
}

// The first line of a multi-line message; it stays open.
int issue_plain(int severity, int number, a_source_position* position, const a_diag_fill_ins& f) {
    clear_diag_fill_ins();
    diag_fill_ins = f;
    last_diag_suppressed =
        position ? duplicate_in_instantiation(number, severity, position) : FALSE;
    // Returns before the last_plain_ variables are touched, so they keep describing the last
    // message that was really issued.
    if (last_diag_suppressed)
        return 0;
    if (position) {
        // Remembered for finish_diag_info, which gets no arguments but has to give the context
        // lines a position and a severity.
        last_plain_position = *position;
        last_plain_position_ptr = &last_plain_position;
    } else {
        last_plain_position_ptr = nullptr;
    }
    last_plain_severity = severity;
    last_indentation = 0;
    pass_on(number, position, severity, TRUE, TRUE, 0);
    if (include_context_option)
        add_include_stack_info(severity, position);
    return 0;
}

// A continuation line of an open message: no position, not primary, indented by 12. With number 0
// nothing is issued, though the fill-ins have been replaced.
int issue_info(int number, const a_diag_fill_ins& f) {
    clear_diag_fill_ins();
    diag_fill_ins = f;
    if (number == 0)
        return 0;
    pass_on(number, nullptr, es_information, FALSE, TRUE, 12);
    return 0;
}

a_source_position* current_position() {
    return &curr_diag_pos;
}

} // namespace

// The check comes first so that a diagnostic repeated within a template definition takes up one
// entry.
void remember_issued_diag(int number, int severity, const a_source_position* position) {
    if (diag_was_issued(number, severity, position))
        return;
    // Every member is assigned below; the region's memory is not assumed to be zeroed.
    auto* entry = static_cast<an_issued_diag*>(alloc_in_region(0, sizeof(an_issued_diag)));
    uint32_t bucket = issued_diag_bucket(number, severity, position);
    entry->number = number;
    entry->severity = severity;
    entry->seq = position->seq;
    entry->column = position->column;
    entry->next = issued_diag_table[bucket];
    issued_diag_table[bucket] = entry;
}

// All four values are compared because different diagnostics can share a bucket. The same number
// at the same place with another severity therefore counts as not yet issued.
a_boolean diag_was_issued(int number, int severity, const a_source_position* position) {
    for (an_issued_diag* e = issued_diag_table[issued_diag_bucket(number, severity, position)]; e;
         e = e->next) {
        if (e->number == number && e->severity == severity && e->seq == position->seq &&
            e->column == position->column)
            return TRUE;
    }
    return FALSE;
}

// Declared ahead because the index list it clears is defined with the source line echo further
// down.
static void clear_source_line_file_indexes();

// Forgets the diagnostics remembered for the templates of the previous unit.
void error_init_for_trans_unit() {
    for (an_issued_diag*& bucket : issued_diag_table)
        bucket = nullptr;
    // The line indexes of the earlier units' files are kept: the wrap-up of
    // a multi-file run reports on those units after the later ones are read.
    if (!multiple_trans_units || is_primary_translation_unit)
        clear_source_line_file_indexes();
}

void error_one_time_init() {
    error_reset();
}

// Resets the state between messages but leaves the table of remembered diagnostics alone. The
// typedef flag is cleared before clear_diag_fill_ins, which copies it into the output block and
// also installs the block's output routine.
void error_reset() {
    last_diag_suppressed = FALSE;
    last_indentation = 0;
    last_plain_position_ptr = nullptr;
    last_plain_severity = es_error;
    diag_keeps_typedef_names = FALSE;
    clear_diag_fill_ins();
}

// The common path for single messages and for the lines attached to them. A primary line may call
// add_instantiation_context_lines, which comes back here with context line kinds; those have no
// context of their own, so the recursion ends there.
int issue_diag_with_context(int number, a_source_position* position, int severity, int line_kind,
                            const a_diag_fill_ins& f) {
    // The global is cleared before f is copied in, so f must not refer to diag_fill_ins itself.
    clear_diag_fill_ins();
    diag_fill_ins = f;
    // Only a primary line and a context header run the check; the other lines and the closing call
    // follow its last outcome. A message without a position is not suppressed.
    if (line_kind == dlk_primary || line_kind == dlk_context_header)
        last_diag_suppressed =
            position ? duplicate_in_instantiation(number, severity, position) : FALSE;
    if (last_diag_suppressed)
        return 0;
    // With include_context_option the message is left open even when no instantiation is active,
    // because add_include_stack_info closes it at the end in any case.
    a_boolean has_context = line_kind == dlk_primary &&
                            (has_instantiation_context(line_kind) || include_context_option);
    a_boolean open =
        line_kind == dlk_context_line || line_kind == dlk_context_header || has_context;
    // Number 0 has no text and is passed on only when the line is not open, which is the closing
    // call.
    if (number != 0 || !open) {
        // Primary lines start at 0, context headers at 10 and context lines at 12. A closing call
        // keeps the indentation of the line before it.
        if (line_kind == dlk_primary)
            last_indentation = 0;
        else if (line_kind == dlk_context_line)
            last_indentation = 12;
        else if (line_kind == dlk_context_header)
            last_indentation = 10;
        pass_on(number, position, severity, line_kind == dlk_primary, open, last_indentation);
    }
    if (line_kind == dlk_primary && include_context_option)
        add_include_stack_info(severity, position);
    if (has_context)
        add_instantiation_context_lines(line_kind, position, severity);
    return 0;
}

// The wrappers from here on differ in where the position comes from, either the argument or
// curr_diag_pos, and in which fill-ins they supply. They end in issue and return its result, which
// is 0.
int diag(int severity, int number) {
    return issue(severity, number, current_position(), {});
}
int diag_at(int severity, int number, a_source_position* position) {
    return issue(severity, number, position, {});
}
int diag_at_str(int severity, int number, a_source_position* position, const char* s1) {
    return issue(severity, number, position, fill_ins(s1));
}
int diag_at_str2(int severity, int number, a_source_position* position, const char* s1,
                 const char* s2) {
    return issue(severity, number, position, fill_ins(s1, s2));
}
int diag_at_type(int severity, int number, a_source_position* position, a_type* t1) {
    return issue(severity, number, position, fill_ins(nullptr, nullptr, t1));
}
int diag_at_type2(int severity, int number, a_source_position* position, a_type* t1, a_type* t2) {
    return issue(severity, number, position, fill_ins(nullptr, nullptr, t1, t2));
}
int diag_type(int severity, int number, a_type* t1) {
    return issue(severity, number, current_position(), fill_ins(nullptr, nullptr, t1));
}
int diag_at_sym(int severity, int number, a_source_position* position, a_symbol* n1) {
    return issue(severity, number, position, fill_ins(nullptr, nullptr, nullptr, nullptr, n1));
}
int diag_at_sym2(int severity, int number, a_source_position* position, a_symbol* n1,
                 a_symbol* n2) {
    return issue(severity, number, position, fill_ins(nullptr, nullptr, nullptr, nullptr, n1, n2));
}
int diag_sym(int severity, int number, a_symbol* n1) {
    return issue(severity, number, current_position(),
                 fill_ins(nullptr, nullptr, nullptr, nullptr, n1));
}
int diag_at_sym_type(int severity, int number, a_source_position* position, a_symbol* n1,
                     a_type* t1) {
    return issue(severity, number, position, fill_ins(nullptr, nullptr, t1, nullptr, n1));
}
int diag_at_str_sym(int severity, int number, a_source_position* position, const char* s1,
                    a_symbol* n1) {
    return issue(severity, number, position, fill_ins(s1, nullptr, nullptr, nullptr, n1));
}
// The first position is where the message is reported; p1 is a second place that the message text
// refers to.
int diag_at_pos(int severity, int number, a_source_position* position, a_source_position* p1) {
    return issue(severity, number, position,
                 fill_ins(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p1));
}
int diag_at_type2_pos(int severity, int number, a_source_position* position, a_source_position* p1,
                      a_type* t1, a_type* t2) {
    return issue(severity, number, position,
                 fill_ins(nullptr, nullptr, t1, t2, nullptr, nullptr, p1));
}
// The typedef flag has to be set before the message is issued, because clear_diag_fill_ins copies
// it into the output block along the way.
int diag_at_type2_pos_typedefs(int severity, int number, a_source_position* position,
                               a_source_position* p1, a_type* t1, a_type* t2) {
    // The console expands the text while the message is made, so the type
    // texts keep their typedef names for this call only.
    struct a_flag_restorer {
        // The member is initialized when restorer is defined, that is before the flag is changed
        // below, so the value restored is the caller's and nested uses work.
        a_boolean saved = diag_keeps_typedef_names;
        // Runs after the return expression has been evaluated, and also when the console throws,
        // so the setting does not leak into later messages.
        ~a_flag_restorer() { diag_keeps_typedef_names = saved; }
    } restorer;
    diag_keeps_typedef_names = TRUE;
    return diag_at_type2_pos(severity, number, position, p1, t1, t2);
}
int diag_at_type2_if_used(int severity, int number, a_source_position* position, a_type* t1,
                          a_type* t2) {
    // diag_message treats a type that the text does not use as an internal error, so the types are
    // withheld from messages without substitutions.
    if (!message_has_fill_in(number))
        t1 = t2 = nullptr;
    return issue(severity, number, position, fill_ins(nullptr, nullptr, t1, t2));
}

int remark(int number) {
    return diag(es_remark, number);
}
int remark_at(int number, a_source_position* position) {
    return diag_at(es_remark, number, position);
}
int remark_at_str(int number, a_source_position* position, const char* s1) {
    return diag_at_str(es_remark, number, position, s1);
}
int remark_at_type(int number, a_source_position* position, a_type* t1) {
    return diag_at_type(es_remark, number, position, t1);
}
int remark_at_sym(int number, a_source_position* position, a_symbol* n1) {
    return diag_at_sym(es_remark, number, position, n1);
}
int remark_sym(int number, a_symbol* n1) {
    return diag_sym(es_remark, number, n1);
}
int remark_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1) {
    return diag_at_str_sym(es_remark, number, position, s1, n1);
}

int warning(int number) {
    return diag(es_warning, number);
}
int warning_at(int number, a_source_position* position) {
    return diag_at(es_warning, number, position);
}
int warning_str(int number, const char* s1) {
    return diag_at_str(es_warning, number, current_position(), s1);
}
int warning_at_str(int number, a_source_position* position, const char* s1) {
    return diag_at_str(es_warning, number, position, s1);
}
int warning_at_str2(int number, a_source_position* position, const char* s1, const char* s2) {
    return diag_at_str2(es_warning, number, position, s1, s2);
}
// The order differs from the neighbours: p1 is the place mentioned in the text, and the last
// argument is the place where the warning is reported.
int warning_at_str_pos(int number, a_source_position* p1, const char* s1,
                       a_source_position* position) {
    return issue(es_warning, number, position,
                 fill_ins(s1, nullptr, nullptr, nullptr, nullptr, nullptr, p1));
}
int warning_at_type(int number, a_source_position* position, a_type* t1) {
    return diag_at_type(es_warning, number, position, t1);
}
int warning_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2) {
    return diag_at_type2(es_warning, number, position, t1, t2);
}
int warning_type(int number, a_type* t1) {
    return diag_type(es_warning, number, t1);
}
int warning_at_sym(int number, a_source_position* position, a_symbol* n1) {
    return diag_at_sym(es_warning, number, position, n1);
}
int warning_at_sym2(int number, a_source_position* position, a_symbol* n1, a_symbol* n2) {
    return diag_at_sym2(es_warning, number, position, n1, n2);
}
int warning_sym(int number, a_symbol* n1) {
    return diag_sym(es_warning, number, n1);
}
int warning_at_sym_type(int number, a_source_position* position, a_symbol* n1, a_type* t1) {
    return diag_at_sym_type(es_warning, number, position, n1, t1);
}
int warning_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1) {
    return diag_at_str_sym(es_warning, number, position, s1, n1);
}

int error(int number) {
    return diag(es_error, number);
}
int error_at(int number, a_source_position* position) {
    return diag_at(es_error, number, position);
}
int error_str(int number, const char* s1) {
    return diag_at_str(es_error, number, current_position(), s1);
}
// The reason is no numbered substitution of the message; it goes to the console as a separate
// argument of pass_on.
int error_str_reason(int number, const char* s1, const char* reason) {
    a_diag_fill_ins f = fill_ins(s1);
    f.reason = reason;
    return issue(es_error, number, current_position(), f);
}
int error_at_str(int number, a_source_position* position, const char* s1) {
    return diag_at_str(es_error, number, position, s1);
}
int error_at_pos(int number, a_source_position* position, a_source_position* p1) {
    return diag_at_pos(es_error, number, position, p1);
}
int error_at_str_type(int number, a_source_position* position, const char* s1, a_type* t1) {
    return issue(es_error, number, position, fill_ins(s1, nullptr, t1));
}
int error_str_type(int number, const char* s1, a_type* t1) {
    return issue(es_error, number, current_position(), fill_ins(s1, nullptr, t1));
}
int error_at_type(int number, a_source_position* position, a_type* t1) {
    return diag_at_type(es_error, number, position, t1);
}
int error_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2) {
    return diag_at_type2(es_error, number, position, t1, t2);
}
int error_at_type2_if_used(int number, a_source_position* position, a_type* t1, a_type* t2) {
    return diag_at_type2_if_used(es_error, number, position, t1, t2);
}
int error_type(int number, a_type* t1) {
    return diag_type(es_error, number, t1);
}
int error_at_sym(int number, a_source_position* position, a_symbol* n1) {
    return diag_at_sym(es_error, number, position, n1);
}
int error_at_sym2(int number, a_source_position* position, a_symbol* n1, a_symbol* n2) {
    return diag_at_sym2(es_error, number, position, n1, n2);
}
int error_sym(int number, a_symbol* n1) {
    return diag_sym(es_error, number, n1);
}
int error_at_sym_type(int number, a_source_position* position, a_symbol* n1, a_type* t1) {
    return diag_at_sym_type(es_error, number, position, n1, t1);
}
int error_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1) {
    return diag_at_str_sym(es_error, number, position, s1, n1);
}
// The error is issued before the tokens are skipped, so it is reported with the position that was
// current on entry.
int syntax_error(int number) {
    int result = error(number);
    skip_to_stop_token();
    return result;
}

// The console ends the compilation after a catastrophic error; the throw
// only covers a message that was dropped on the way.
int catastrophe_count = 0;

// The count is raised before the message goes out, because the console may throw from inside diag
// and the lines after it would not be reached.
void catastrophe(int number) {
    ++catastrophe_count;
    diag(es_catastrophe, number);
    throw MsConsoleException{false};
}
void catastrophe_str(int number, const char* s1) {
    ++catastrophe_count;
    diag_at_str(es_catastrophe, number, current_position(), s1);
    throw MsConsoleException{false};
}
// Built by hand because fill_ins has no parameter for a reason.
void catastrophe_str_reason(int number, const char* s1, const char* reason) {
    ++catastrophe_count;
    a_diag_fill_ins f = fill_ins(s1);
    f.reason = reason;
    issue(es_catastrophe, number, current_position(), f);
    throw MsConsoleException{false};
}
void catastrophe_at_str(int number, a_source_position* position, const char* s1) {
    ++catastrophe_count;
    diag_at_str(es_catastrophe, number, position, s1);
    throw MsConsoleException{false};
}
// Takes its position last, unlike catastrophe_at_str.
void catastrophe_at_str2(int number, const char* s1, const char* s2, a_source_position* position) {
    ++catastrophe_count;
    diag_at_str2(es_catastrophe, number, position, s1, s2);
    throw MsConsoleException{false};
}

// Opens a multi-line message. Lines are added with the diag_info functions, and finish_diag_info
// has to follow, since the message is passed on as open.
int plain_diag_at(int severity, int number, a_source_position* position) {
    return issue_plain(severity, number, position, {});
}
int plain_diag_at_type(int severity, int number, a_source_position* position, a_type* t1) {
    return issue_plain(severity, number, position, fill_ins(nullptr, nullptr, t1));
}
int plain_diag_at_sym(int severity, int number, a_source_position* position, a_symbol* n1) {
    return issue_plain(severity, number, position,
                       fill_ins(nullptr, nullptr, nullptr, nullptr, n1));
}
int plain_error_at(int number, a_source_position* position) {
    return plain_diag_at(es_error, number, position);
}
int plain_error_at_str(int number, a_source_position* position, const char* s1) {
    return issue_plain(es_error, number, position, fill_ins(s1));
}
int plain_error_at_type(int number, a_source_position* position, a_type* t1) {
    return plain_diag_at_type(es_error, number, position, t1);
}
int plain_error_at_type2(int number, a_source_position* position, a_type* t1, a_type* t2) {
    return issue_plain(es_error, number, position, fill_ins(nullptr, nullptr, t1, t2));
}
int plain_error_at_sym(int number, a_source_position* position, a_symbol* n1) {
    return plain_diag_at_sym(es_error, number, position, n1);
}
int plain_error_at_str_sym(int number, a_source_position* position, const char* s1, a_symbol* n1) {
    return issue_plain(es_error, number, position, fill_ins(s1, nullptr, nullptr, nullptr, n1));
}
int plain_warning_at_sym(int number, a_source_position* position, a_symbol* n1) {
    return plain_diag_at_sym(es_warning, number, position, n1);
}

// Adds a line to the message that a plain_ function opened. The diag_info functions have no
// severity argument: their lines are passed on as es_information.
int diag_info(int number) {
    return issue_info(number, {});
}
int diag_info_str(int number, const char* s1) {
    return issue_info(number, fill_ins(s1));
}
int diag_info_type(int number, a_type* t1) {
    return issue_info(number, fill_ins(nullptr, nullptr, t1));
}
int diag_info_sym(int number, a_symbol* n1) {
    return issue_info(number, fill_ins(nullptr, nullptr, nullptr, nullptr, n1));
}
int diag_info_pos(int number, a_source_position* p1) {
    return issue_info(number, fill_ins(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p1));
}

// Ends the message opened by a plain_ function. With an instantiation active, its context lines
// are added first and close the message themselves; otherwise the closing call is made here.
int finish_diag_info() {
    if (has_instantiation_context(dlk_instantiation))
        add_instantiation_context_lines(dlk_instantiation, last_plain_position_ptr,
                                        last_plain_severity);
    else
        issue_diag_with_context(0, nullptr, es_information, dlk_close, {});
    return 0;
}

// Lets a caller write a check and its diagnostic as one expression: a nonzero value passes through
// unchanged. A zero result is 0 with or without the message, which depends on
// discretionary_errors_flag.
int discretionary_error_unless(int value, a_source_position* position, int number) {
    if (value != 0)
        return value;
    if (discretionary_errors_flag)
        return diag_at_str(es_discretionary_error, number, position, nullptr);
    return 0;
}

// Has no source line to point at, so it uses sequence 0, for which neither a position text nor an
// echo is produced. Being passed on directly, it gets no duplicate check and no context lines.
// curr_diag_pos keeps this value afterwards.
int command_line_error(int number, const char* s1, const char* reason) {
    curr_diag_pos = a_source_position{0, 1};
    clear_diag_fill_ins();
    diag_fill_ins.string1 = s1;
    diag_fill_ins.reason = reason;
    last_indentation = 0;
    pass_on(number, &curr_diag_pos, es_command_line_error, TRUE, FALSE, 0);
    return 0;
}

// Expands the text by hand and not with printf, since message texts contain substitutions that
// printf would read as conversions. "%s: %s" with the source file a.c and the text "bad" prints
// "a.c: bad".
void print_message_to_stderr(int number, const char* text) {
    // Only "%s" takes an argument (the primary source file name, then the
    // text); any other '%' sequence is written as it stands.
    const char* format = number >= 0 && number < fe_message_table_size && fe_message_texts[number]
                             ? fe_message_texts[number]
                             : "";
    const char* args[2] = {primary_source_file_name ? primary_source_file_name : "",
                           text ? text : ""};
    int next_arg = 0;
    std::string out;
    for (const char* p = format; *p; ++p) {
        // Tested before "%s", so that the text "%%s" gives "%s" and uses up no argument.
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            // A third "%s" writes nothing, as there are only two arguments.
            if (next_arg < 2)
                out += args[next_arg++];
            ++p;
        } else {
            out += *p;
        }
    }
    std::fprintf(stderr, "%s\n", out.c_str());
}

// ---------------------------------------------------------------------------
// Message segments

namespace {

// The list being expanded. It belongs to this unit until diag_message hands it to its caller; a
// list left over from an expansion that threw is freed by the next construct_message_segments.
message_segment* curr_message_segments = nullptr;

// Zeroed memory gives null pointers, cleared options and no capacity. The index starts at 1, so
// "%s" without a digit means the same as "%s1".
message_segment* new_message_segment() {
    auto* seg = static_cast<message_segment*>(checked_malloc(sizeof(message_segment)));
    std::memset(seg, 0, sizeof *seg);
    seg->index = 1;
    return seg;
}

} // namespace

// Appends to the segment's own buffer and keeps it NUL-terminated; length does not count the NUL.
// Null text is ignored, while an empty text still allocates, so seg->text is not null afterwards.
void add_to_message_text(message_segment* seg, const char* text) {
    if (!text)
        return;
    int n = static_cast<int>(std::strlen(text));
    if (seg->length + n + 1 > seg->capacity) {
        // Short texts grow the buffer by 101 bytes, so a series of small pieces shares one
        // allocation; a text of 150 characters grows it by 151, its length and the NUL.
        int grow = n < 100 ? 101 : n + 1;
        int new_capacity = seg->capacity + grow;
        while (seg->length + n + 1 > new_capacity)
            new_capacity += grow;
        char* old = seg->text;
        char* fresh = static_cast<char*>(checked_realloc(old, static_cast<size_t>(new_capacity)));
        // The highlight marks point into the buffer and have to follow it when it moves.
        if (seg->highlight_start)
            seg->highlight_start = fresh + (seg->highlight_start - old);
        if (seg->highlight_end)
            seg->highlight_end = fresh + (seg->highlight_end - old);
        seg->text = fresh;
        seg->capacity = new_capacity;
    }
    // Copies n + 1 bytes, which moves the terminating NUL along with the text.
    std::memcpy(seg->text + seg->length, text, static_cast<size_t>(n) + 1);
    seg->length += n;
}

// Turns the end marker into the string and hangs a new marker behind it, so the caller's pointer
// to the list stays valid even when the marker was its first segment. The list must contain an end
// marker, as the search does not test for null.
void append_message_text(message_segment* list, const char* text) {
    message_segment* end = list;
    while (end->kind != msk_end)
        end = end->next;
    end->kind = msk_string;
    add_to_message_text(end, text);
    message_segment* tail = new_message_segment();
    tail->kind = msk_end;
    end->next = tail;
}

// Frees each segment with its own text. The literal pointer is left alone because it points into
// the message text the list was built from, and that text has to outlive the list.
void free_message_segments(message_segment* list) {
    while (list) {
        message_segment* next = list->next;
        free_memory(list->text);
        free_memory(list);
        list = next;
    }
}

// Splits a message text into literals and substitutions and finishes the list with an end marker.
// "100%% of %sq2" gives the literal "100", the literal "% of ", a quoted string with index 2 and
// the end.
void construct_message_segments(const char* text) {
    free_message_segments(curr_message_segments);
    curr_message_segments = nullptr;
    message_segment** tail = &curr_message_segments;
    const char* p = text ? text : "";
    for (;;) {
        message_segment* seg = new_message_segment();
        *tail = seg;
        // tail is the address of the link to fill next, so the first segment needs no special case
        // and the list is well linked even if an error is thrown midway.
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
                // Option letters are read directly after the substitution letter, so ordinary text
                // that follows "%s" without a blank and begins with q loses that letter to the
                // option.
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
                // The options come in a fixed order: one of a, f, o, p or t, then d, then T, then
                // the index. "%nodT2" asks for the bare name of the second symbol with its
                // declaration place and translation unit.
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
            // A single '%' at the very end of a text also arrives here, since the terminating NUL
            // matches no case.
            default:
                internal_error(
                    "construct_message_segments: unknown message substitution parameter");
            }
            ++p;
            // Only 1 and 2 are indexes, as there are at most two fill-ins of a kind. In "%s3" the
            // 3 begins the next literal and the index remains 1.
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

// The counterpart of the missing substitution errors in diag_message: a fill-in that was supplied
// must appear in the text, so a message number used with the wrong wrapper shows up at once.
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

// Expands a message text with its fill-ins and returns a list the caller has to free with
// free_message_segments. Literals are not copied, so the text must stay alive as long as the list.
message_segment* diag_message(const char* text, a_source_position* diag_pos, a_type* type1,
                              a_type* type2, a_symbol* symbol1, a_symbol* symbol2,
                              const char* string1, const char* string2,
                              a_source_position* position1, uintptr_t context_entry) {
    // Also sets up the output block that the type and symbol texts are rendered through. The
    // context entry is stored because form_symbol_summary reads it from the global.
    clear_diag_fill_ins();
    diag_fill_ins.string1 = string1;
    diag_fill_ins.string2 = string2;
    diag_fill_ins.type1 = type1;
    diag_fill_ins.type2 = type2;
    diag_fill_ins.symbol1 = symbol1;
    diag_fill_ins.symbol2 = symbol2;
    diag_fill_ins.position1 = position1;
    diag_fill_ins.context_entry = reinterpret_cast<a_scope_stack_entry*>(context_entry);
    const char* strings[2] = {string1, string2};
    a_type* types[2] = {type1, type2};
    a_symbol* symbols[2] = {symbol1, symbol2};
    // There is only one position fill-in, so "%p2" ends in the internal error for a missing
    // substitution.
    a_source_position* positions[2] = {position1, nullptr};

    construct_message_segments(text);
    for (message_segment* seg = curr_message_segments; seg && seg->kind != msk_end;
         seg = seg->next) {
        int i = seg->index - 1;
        switch (seg->kind) {
        case msk_literal:
            break;
        case msk_string:
            if (!strings[i])
                internal_error("diag_message: missing string substitution");
            if (seg->options[mso_quoted]) {
                add_to_message_text(seg, "\"");
                // The marks include the quotes. For the string ab the text is four characters
                // long, with the start at offset 0 and the end at offset 3; appending later pieces
                // may move the buffer, which add_to_message_text allows for.
                seg->highlight_start = seg->text + seg->length - 1;
                add_to_message_text(seg, strings[i]);
                add_to_message_text(seg, "\"");
                seg->highlight_end = seg->text + seg->length - 1;
            } else {
                add_to_message_text(seg, strings[i]);
            }
            break;
        case msk_type:
            if (!types[i])
                internal_error("diag_message: missing type substitution");
            form_type_fill_in(seg, types[i]);
            break;
        case msk_symbol:
            if (!symbols[i])
                internal_error("diag_message: missing symbol substitution");
            form_symbol_summary(symbols[i], diag_pos, seg);
            break;
        case msk_position:
            if (!positions[i])
                internal_error("diag_message: missing position substitution");
            // diag_pos lets the text omit the file name when both places lie in the same file.
            form_source_position(diag_pos, seg, positions[i], "", "", "");
            break;
        default:
            assertion_failed(__FILE__, __LINE__, "diag_message: bad message kind", nullptr);
        }
    }
    // Strings, types and symbols are checked for having been used; position1 may be supplied
    // without the text mentioning it.
    for (int index = 1; index <= 2; ++index) {
        if (strings[index - 1])
            check_if_fill_in_used(index, msk_string, text);
        if (types[index - 1])
            check_if_fill_in_used(index, msk_type, text);
        if (symbols[index - 1])
            check_if_fill_in_used(index, msk_symbol, text);
    }
    // Ownership passes to the caller. Were the global left set, the next
    // construct_message_segments would free a list that is still in use.
    message_segment* list = curr_message_segments;
    curr_message_segments = nullptr;
    return list;
}

// ---------------------------------------------------------------------------
// Positions in message texts

namespace {

// Appends text with control characters written as a backslash and their
// octal code.
void add_escaped_file_name(message_segment* seg, const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        // iscntrl needs a value in the range of unsigned char, which a plain char above 127 may
        // not be.
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::iscntrl(c)) {
            char code[8];
            // A newline becomes "\12" and a tab "\11". The longest code is a backslash and three
            // digits, which fits the eight bytes with its NUL.
            std::snprintf(code, sizeof code, "\\%o", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    add_to_message_text(seg, out.c_str());
}

} // namespace

void form_source_position(const a_source_position* diag_pos, message_segment* seg,
                          const a_source_position* position, const char* prefix, const char* suffix,
                          const char* end_text) {
    if (position->seq == 0)
        return;
    const char* file_name = "";
    const char* full_name = "";
    int32_t line = 0;
    a_boolean past_end = FALSE;
    source_file_names_for_seq(position->seq, &file_name, &full_name, &line, &past_end);
    // A position without any file name gets only end_text, without prefix and suffix.
    if (*file_name == '\0' && *full_name == '\0') {
        add_to_message_text(seg, end_text);
        return;
    }
    char number[100];
    int n = std::snprintf(number, sizeof number, "%ld", static_cast<long>(line));
    if (n < 0 || static_cast<size_t>(n) >= sizeof number)
        internal_error("form_source_position: buffer size too small");
    // Standard input has the name "-", which is left out of the tag and of the "at line" form.
    const bool standard_input = std::strcmp(file_name, "-") == 0;

    add_to_message_text(seg, prefix);
    add_to_message_text(seg, "\x01<SRCREF line=");
    add_to_message_text(seg, number);
    if (!standard_input) {
        add_to_message_text(seg, " file=\"");
        add_escaped_file_name(seg, file_name);
        add_to_message_text(seg, "\"");
    }
    add_to_message_text(seg, "\x01>");
    // The verbose form applies to position substitutions only; the declaration place of a symbol
    // uses the short form whatever options its segment has.
    if (seg->kind == msk_position && seg->options[mso_verbose]) {
        add_to_message_text(seg, "\"");
        add_to_message_text(seg, file_name);
        add_to_message_text(seg, "\", line ");
        add_to_message_text(seg, number);
    } else {
        // The short form gives only the line when the place lies in the same file as the
        // diagnostic.
        add_to_message_text(seg, "at line ");
        add_to_message_text(seg, number);
        bool same_file = false;
        if (diag_pos && diag_pos->seq != 0) {
            const char* diag_file = "";
            const char* diag_full = "";
            // Only the short names are compared, so two files shown under the same name count as
            // one and the name is omitted.
            source_file_names_for_seq(diag_pos->seq, &diag_file, &diag_full, nullptr, nullptr);
            same_file = std::strcmp(diag_file, file_name) == 0;
        }
        if (!same_file && !standard_input) {
            add_to_message_text(seg, " of \"");
            add_to_message_text(seg, file_name);
            add_to_message_text(seg, "\"");
        }
    }
    add_to_message_text(seg, "\x01</SRCREF\x01>");
    add_to_message_text(seg, suffix);
}

// Returns a new segment that the caller frees; the original keeps its tags. A tag runs from
// "\x01<" to the next "\x01>", and the text between an opening and a closing tag is kept.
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
                assertion_failed(__FILE__, __LINE__,
                                 "strip_source_reference_tags:", "bad tag start");
            const char* q = p + 2;
            // Two characters are examined at a time, so the search stops while q + 1 is still
            // inside the text. Ending there without a match means an unterminated tag.
            while (q + 1 < end && !(q[0] == '\x01' && q[1] == '>'))
                ++q;
            if (q + 1 >= end)
                assertion_failed(__FILE__, __LINE__,
                                 "strip_source_reference_tags:", "unterminated tag");
            p = q + 2;
            continue;
        }
        out += *p++;
    }
    add_to_message_text(copy, out.c_str());
    if (copy->text) {
        // Offsets into the original no longer apply once tags are removed, so the highlight is
        // found again as the first pair of quotes in the copy.
        copy->highlight_start = std::strchr(copy->text, '"');
        if (copy->highlight_start)
            copy->highlight_end = std::strchr(copy->highlight_start + 1, '"');
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Entity descriptions: types and symbols in message texts

namespace {

// Renders through the diagnostics' block into the segment.
struct a_segment_output {
    // The segment that was active before. Restoring it in the destructor lets renderings nest, as
    // when form_template_arg_info calls itself for an enclosing class.
    message_segment* saved;
    explicit a_segment_output(message_segment* segment) : saved(curr_output_segment) {
        curr_output_segment = segment;
    }
    ~a_segment_output() { curr_output_segment = saved; }
};

// Puts the mark on the quote itself, which is the last character after the append; it pairs with
// close_quote.
void open_quote(message_segment* seg) {
    add_to_message_text(seg, "\"");
    seg->highlight_start = seg->text + seg->length - 1;
}

// The end mark is inclusive: it points at the closing quote and not behind it, and
// write_highlighted_segment adds one accordingly.
void close_quote(message_segment* seg) {
    add_to_message_text(seg, "\"");
    seg->highlight_end = seg->text + seg->length - 1;
}

a_boolean is_cplusplus_mode() {
    return language_dialect == ld_cplusplus;
}

// The symbol a projection stands for.
a_symbol* projected_symbol(a_symbol* symbol) {
    // A symbol of any other kind is returned as it is. Exactly one level is followed: a missing
    // target or a target that is again a projection ends the compilation.
    a_symbol* target = nullptr;
    if (symbol->kind == sk_projection)
        target = symbol->variant.projection.extra_info != nullptr
                     ? symbol->variant.projection.extra_info->projected
                     : nullptr;
    else if (symbol->kind == sk_namespace_projection)
        target = symbol->variant.namespace_projection;
    else
        return symbol;
    if (target == nullptr)
        assertion_failed(__FILE__, __LINE__, "form_symbol_summary:", "projection without symbol");
    if (target->kind == sk_projection || target->kind == sk_namespace_projection)
        internal_error("form_symbol_summary: projection of projection kind");
    return target;
}

// A negative sub_kind accepts any template parameter. Typerefs are skipped first, and a null type
// gives FALSE.
a_boolean is_template_param_of_sub_kind(a_type* type, int sub_kind) {
    if (type == nullptr)
        return FALSE;
    type = f_skip_typerefs(type);
    return type->kind == tk_template_param &&
           (sub_kind < 0 || type->variant.template_param.kind == sub_kind);
}

// The kind is checked before the variant is read, because template_info belongs to these two
// kinds.
template_symbol_supplement* template_info_of(a_symbol* templ) {
    if (templ->kind != sk_class_template && templ->kind != sk_function_template)
        return nullptr;
    return templ->variant.template_info;
}

// The first parameter of a class or function template.
a_template_param* template_params_of(a_symbol* templ) {
    // Null when any link on the way to the list is missing, which callers cannot tell apart from a
    // template without parameters.
    template_symbol_supplement* info = template_info_of(templ);
    if (info == nullptr || info->il_template_entry == nullptr ||
        info->il_template_entry->params == nullptr)
        return nullptr;
    return info->il_template_entry->params->first;
}

// The class template instance the member's class is, or null.
a_symbol* enclosing_class_template(a_symbol* symbol) {
    // The flag tells whether the parent is a class, so it is tested before class_type is read.
    if (!(symbol->flags & sf_parent_is_class) || symbol->parent.class_type == nullptr)
        return nullptr;
    return class_template_of_instance(symbol->parent.class_type);
}

} // namespace

// Null for anything that is no instance of a class template. The class that represents the
// template itself is excluded as well, so a member of the template is not described as belonging
// to an instance.
a_symbol* class_template_of_instance(a_type* class_type) {
    if (class_type == nullptr)
        return nullptr;
    a_type* type = f_skip_typerefs(class_type);
    if (!is_class_kind_type(type) ||
        (type->variant.class_struct_union.class_flags2 & ctf2_template_own_class))
        return nullptr;
    a_symbol* symbol = type->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
        symbol->variant.class_struct_union.extra_info == nullptr)
        return nullptr;
    a_symbol* templ = symbol->variant.class_struct_union.extra_info->class_template;
    if (templ != nullptr && templ->variant.template_info == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "class_template_of_instance:", "class template without template info");
    return templ;
}

// A member of a class template instance is shown with the template's name, as in "Vec::size" for a
// member of Vec<int>. The arguments are left out here and added by form_template_arg_info.
void form_symbol_qualified_name(message_segment* segment, a_symbol* symbol) {
    a_segment_output output(segment);
    if (a_symbol* templ = enclosing_class_template(symbol)) {
        form_symbol_name(templ, &diag_output_control_block);
        add_to_message_text(segment, "::");
        // Only the bare spelling is added, since form_symbol_name would write the qualifier
        // itself.
        add_to_message_text(segment, symbol->header != nullptr ? symbol->header->text : "");
        return;
    }
    form_symbol_name(symbol, &diag_output_control_block);
}

void form_type_fill_in(message_segment* segment, a_type* type) {
    open_quote(segment);
    {
        // The block ends the redirection before the closing quote is added; both quotes go
        // straight to the segment.
        a_segment_output output(segment);
        form_type(type, &diag_output_control_block);
    }
    close_quote(segment);
}

void form_template_param_list(message_segment* segment, a_symbol* function_template) {
    if (function_template->kind != sk_function_template)
        assertion_failed(__FILE__, __LINE__,
                         "form_template_param_list:", "not a function template");
    // A template without the own-list flag gets no text at all, not even an empty pair of
    // brackets.
    template_symbol_supplement* info = function_template->variant.template_info;
    if (info == nullptr || !(info->flags & tssf_own_param_list))
        return;
    add_to_message_text(segment, "<");
    a_boolean first = TRUE;
    for (a_template_param* p = template_params_of(function_template); p != nullptr; p = p->next) {
        if (!first)
            add_to_message_text(segment, ",");
        add_to_message_text(segment, p->source_corresp.name != nullptr ? p->source_corresp.name
                                                                       : "<unnamed>");
        first = FALSE;
    }
    add_to_message_text(segment, ">");
}

// Writes the arguments as " [with T=int, U=char]". The function calls itself for enclosing class
// instances, and started tells every level whether the opening has been written, so all levels
// share one pair of brackets. The outermost call passes null.
void form_template_arg_info(a_symbol* symbol, a_symbol* templ, message_segment* segment,
                            a_boolean* started) {
    a_boolean own_started = FALSE;
    a_boolean outermost = started == nullptr;
    if (outermost)
        started = &own_started;
    a_template_param* params = nullptr;
    a_template_arg* args = nullptr;
    if (templ != nullptr) {
        params = template_params_of(templ);
        switch (symbol->kind) {
        case sk_class_or_struct:
        case sk_union: {
            a_type* type = symbol->variant.class_struct_union.type;
            // Returns before the enclosing classes are looked at, so nothing is added for this
            // symbol or the classes around it.
            if (type != nullptr &&
                (type->variant.class_struct_union.class_flags2 & ctf2_no_template_args))
                return;
            args = type != nullptr ? template_args_of_class(type) : nullptr;
            break;
        }
        // A static data member has no arguments of its own; those of its class come from the
        // recursion below.
        case sk_static_data_member:
            break;
        case sk_member_function:
        case sk_routine:
            args = symbol->variant.routine.ptr != nullptr
                       ? symbol->variant.routine.ptr->template_args
                       : nullptr;
            break;
        default:
            assertion_failed(__FILE__, __LINE__,
                             "form_template_arg_info:", "unexpected symbol kind");
        }
    }
    // The arguments of an enclosing class template instance come first.
    if (symbol->flags & sf_parent_is_class) {
        a_type* enclosing = symbol->parent.class_type;
        if (templ != nullptr && !(templ->flags & sf_parent_is_class) &&
            enclosing_class_template(symbol) != nullptr)
            assertion_failed(__FILE__, __LINE__,
                             "form_template_arg_info:", "template of a member is no member");
        a_symbol* enclosing_template = class_template_of_instance(enclosing);
        // Enclosing instances are handled before the loop over the symbol's own arguments, which
        // puts the outermost class first in the list.
        a_symbol* enclosing_symbol =
            enclosing != nullptr ? f_skip_typerefs(enclosing)->source_corresp.symbol : nullptr;
        if (enclosing_template != nullptr && enclosing_symbol != nullptr)
            form_template_arg_info(enclosing_symbol, enclosing_template, segment, started);
    }
    if (args != nullptr && params == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "form_template_arg_info:", "arguments without parameters");
    // Walks both lists in step and stops at the end of the shorter one.
    for (; args != nullptr && params != nullptr; args = args->next, params = params->next) {
        add_to_message_text(segment, *started ? ", " : " [with ");
        *started = TRUE;
        add_to_message_text(segment, params->source_corresp.name != nullptr
                                         ? params->source_corresp.name
                                         : "<unnamed>");
        add_to_message_text(segment, "=");
        a_segment_output output(segment);
        form_template_arg(args, &diag_output_control_block);
    }
    // Only the outermost call closes the bracket, and only if some level has opened it.
    if (outermost && own_started)
        add_to_message_text(segment, "]");
}

// Describes a symbol as the options of its segment ask: an optional kind word, the quoted name or
// declaration, template arguments, and then the declaration place and translation unit. symbol is
// what was named in the message, described is what a projection leads to; the two differ only for
// projections.
void form_symbol_summary(a_symbol* symbol, const a_source_position* diag_pos,
                         message_segment* segment) {
    const uint8_t* options = segment->options;
    const a_boolean full = options[mso_full];
    const a_boolean name_only = options[mso_name_only];
    const a_boolean cplusplus = is_cplusplus_mode();

    // 1. A projection is described by the symbol it stands for.
    a_symbol* described = projected_symbol(symbol);

    // 2. Kind word, type, routine and template.
    const char* kind_word = "";
    a_type* type = nullptr;
    a_routine* routine = nullptr;
    a_symbol* templ = nullptr;
    a_symbol_kind kind = described->kind;
    const auto& v = described->variant;
    switch (kind) {
    case sk_keyword:
        kind_word = "keyword ";
        break;
    case sk_macro:
        kind_word = "macro ";
        break;
    case sk_constant:
        type = v.constant != nullptr ? v.constant->type : nullptr;
        // A template parameter that stands for a value is also stored as a constant, so its type
        // decides between the two words.
        kind_word = is_template_param_of_sub_kind(type, 3) ? "nontype " : "constant ";
        break;
    case sk_type:
        kind_word = is_template_param_of_sub_kind(v.type.ptr, -1) ? "template parameter " : "type ";
        break;
    case sk_class_or_struct:
    case sk_union: {
        a_type* class_type = v.class_struct_union.type;
        if (kind == sk_union)
            kind_word = "union ";
        else if (!cplusplus)
            kind_word = "struct ";
        else if (class_type != nullptr &&
                 (class_type->variant.class_struct_union.class_flags2 & ctf2_template_own_class))
            kind_word = "class template ";
        else
            kind_word = "class ";
        // templ stays null without the option. When set, the name printed is the template's and
        // the arguments follow in the "[with" list.
        if (options[mso_with_template])
            templ = class_template_of_instance(class_type);
        break;
    }
    case sk_enum:
        kind_word = "enum ";
        break;
    case sk_variable: {
        a_variable* variable = v.variable.ptr;
        type = variable != nullptr ? variable->type : nullptr;
        // The parameter test comes first, so a variable that is a parameter is called one whatever
        // its handler flag says.
        if (variable != nullptr && variable->param_type != nullptr)
            kind_word = "parameter ";
        else if (variable != nullptr && (variable->flags2 & vf2_handler_variable))
            kind_word = "handler parameter ";
        else
            kind_word = "variable ";
        break;
    }
    case sk_field:
        type = v.field.ptr != nullptr ? v.field.ptr->type : nullptr;
        kind_word = cplusplus ? "member " : "field ";
        break;
    case sk_static_data_member:
        type = v.static_data_member.ptr != nullptr ? v.static_data_member.ptr->type : nullptr;
        kind_word = "member ";
        // For a member of an instance the prototype is printed as the name, and
        // form_template_arg_info then gives the arguments that distinguish this instance.
        if (enclosing_class_template(described) != nullptr &&
            v.static_data_member.template_info != nullptr)
            templ = v.static_data_member.template_info->prototype;
        break;
    case sk_member_function:
    case sk_routine:
        routine = v.routine.ptr;
        kind_word = "function ";
        if (enclosing_class_template(described) != nullptr && v.routine.template_info != nullptr)
            templ = v.routine.template_info->prototype;
        break;
    case sk_label:
        kind_word = "label ";
        break;
    // No kind word and no type: only the quoted name is shown.
    case sk_undefined:
        break;
    case sk_extern_variable:
        type = v.extern_info != nullptr && v.extern_info->entity != nullptr
                   ? static_cast<a_variable*>(v.extern_info->entity)->type
                   : nullptr;
        kind_word = "variable ";
        break;
    // Without extern information the routine is null, and the text is reduced to the kind word and
    // the name.
    case sk_extern_routine:
        routine =
            v.extern_info != nullptr ? static_cast<a_routine*>(v.extern_info->entity) : nullptr;
        kind_word = "function ";
        break;
    case sk_overloaded_function:
        kind_word = "overloaded function ";
        break;
    case sk_parameter:
        kind_word = "parameter ";
        break;
    case sk_class_template:
        if (described->flags & sf_template_parameter)
            kind_word = "template template parameter ";
        else if (v.template_info != nullptr && (v.template_info->flags & tssf_not_class_template))
            kind_word = "template ";
        else
            kind_word = "class template ";
        break;
    case sk_function_template:
        kind_word = "function template ";
        break;
    case sk_namespace:
        kind_word = "namespace ";
        break;
    default:
        internal_error("form_symbol_summary: unsupported symbol kind");
    }
    // The routine's own type replaces what the switch found. Typedefs are skipped so that the
    // function type itself is split around the name.
    if (routine != nullptr && routine->type != nullptr)
        type = skip_typedefs(routine->type);
    // For these routines the part before the name is left out and only the parameter list follows
    // the name.
    const a_boolean special_routine =
        routine != nullptr &&
        (routine->special_kind == sfk_constructor || routine->special_kind == sfk_destructor ||
         routine->special_kind == sfk_conversion);

    if (kind == sk_keyword) {
        // 3. A keyword: its spelling.
        if (!name_only)
            add_to_message_text(segment, kind_word);
        open_quote(segment);
        add_to_message_text(segment, described->header != nullptr ? described->header->text : "");
    } else {
        // 4. The kind word, unless the declaration shows what the entity is.
        a_boolean declaration_shows_kind =
            full && type != nullptr &&
            (kind == sk_variable || kind == sk_extern_variable || kind == sk_parameter ||
             (kind == sk_field && cplusplus) || kind == sk_static_data_member ||
             kind == sk_member_function || kind == sk_routine || kind == sk_extern_routine);
        if (!name_only && !declaration_shows_kind)
            add_to_message_text(segment, kind_word);
        // 5. The quoted part.
        open_quote(segment);
        // 6. The declaration before the name.
        if (full && type != nullptr && !special_routine) {
            a_segment_output output(segment);
            form_type_first_part(type, FALSE, TRUE, empty_type_qualifier_set,
                                 &diag_output_control_block);
        }
        // 7. The name.
        a_symbol* named = (symbol->flags & sf_parent_is_class) || (symbol->lookup_flags & 0x02)
                              ? symbol
                              : described;
        // The template's member is named when there is one, otherwise the symbol itself. For a
        // projection with a class parent, named is the projection, so the name appears as the
        // message's user wrote it.
        if (templ != nullptr)
            form_symbol_qualified_name(segment, templ);
        else
            form_symbol_qualified_name(segment, named);
        // 8. The declaration after the name.
        a_boolean from_template = routine != nullptr && kind != sk_function_template &&
                                  routine->template_entry != nullptr;
        // An instance of a function template shows its parameters even when the option does not
        // ask for them; the bare name option overrides all of these conditions.
        if (!name_only && type != nullptr &&
            (full || (routine != nullptr && options[mso_with_params]) || from_template ||
             (named->flags & 0x10))) {
            if (kind == sk_function_template)
                form_template_param_list(segment, described);
            a_segment_output output(segment);
            if (special_routine)
                form_param_list(type, &diag_output_control_block);
            else
                form_type_second_part(type, FALSE, &diag_output_control_block);
        }
        // 9. Template arguments.
        if (templ != nullptr)
            form_template_arg_info(described, templ, segment, nullptr);
        else
            form_template_arg_info(named, nullptr, segment, nullptr);
    }
    // 10.
    close_quote(segment);

    // 11. The template arguments of the context entry.
    if (options[mso_context_args]) {
        // Only messages issued for a scope stack entry have one, so using the option in any other
        // message is an assertion failure.
        a_scope_stack_entry* entry = diag_fill_ins.context_entry;
        if (entry == nullptr)
            assertion_failed(__FILE__, __LINE__, "form_symbol_summary:", "no context entry");
        if (symbol->kind != sk_class_template && symbol->kind != sk_function_template)
            assertion_failed(__FILE__, __LINE__, "form_symbol_summary:", "not a template");
        if (entry->template_args != nullptr) {
            // The list is introduced in the singular or the plural, depending on whether a second
            // argument follows; an entry without arguments adds nothing.
            add_to_message_text(segment, " based on template argument");
            if (entry->template_args->next != nullptr)
                add_to_message_text(segment, "s");
            add_to_message_text(segment, " ");
            a_segment_output output(segment);
            form_template_arg_list(entry->template_args, &diag_output_control_block);
        }
    }
    // 12. Where it was declared.
    if (options[mso_declared])
        form_source_position(diag_pos, segment, &symbol->position, " (declared ", ")",
                             "(at end of source)");
    // 13. The translation unit, when it is not the current one.
    if (options[mso_trans_unit] && symbol->scope_number != -1 && multiple_trans_units) {
        // Named only when it differs from the current unit and the run has several units.
        trans_unit_record* unit = trans_unit_for_symbol(symbol);
        if (unit != curr_trans_unit) {
            add_to_message_text(segment, " (");
            add_to_message_text(segment, fe_message_texts[1167]);
            add_to_message_text(segment, "\"");
            add_to_message_text(segment, unit->file_name != nullptr ? unit->file_name : "");
            add_to_message_text(segment, "\")");
        }
    }
}

// The result lies in a static buffer that the next call overwrites, so a caller that keeps the
// text has to copy it. The type is rendered with the settings the output block has at that moment.
const char* type_text_for_name(a_type* type, int* length) {
    static message_segment scratch{};
    // Only the length and the first byte are reset; the buffer is kept and reused by the next
    // call.
    scratch.length = 0;
    if (scratch.text != nullptr)
        scratch.text[0] = '\0';
    {
        a_segment_output output(&scratch);
        form_type(type, &diag_output_control_block);
    }
    *length = scratch.length;
    return scratch.text != nullptr ? scratch.text : "";
}

// ---------------------------------------------------------------------------
// Context lines: instantiations and implicit generations, and include chains

namespace {

struct a_context_line {
    int number;
    a_source_position* position;
    a_symbol* symbol;
    a_scope_stack_entry* entry;
    const char* string;
};

// Packs the symbol, the place of the request, the scope entry and a string into fill-ins. position
// and severity are those of the message the line belongs to.
void issue_context_line(int number, int line_kind, a_source_position* position, int severity,
                        a_symbol* symbol, a_source_position* request, a_scope_stack_entry* entry,
                        const char* string) {
    a_diag_fill_ins f{};
    f.symbol1 = symbol;
    f.position1 = request;
    f.context_entry = entry;
    f.string1 = string;
    issue_diag_with_context(number, position, severity, line_kind, f);
}

// Number 0 with the closing line kind has no text; it tells the console that no further lines
// follow. If the last check suppressed the message, this call is suppressed too.
void close_message() {
    issue_diag_with_context(0, nullptr, es_information, dlk_close, {});
}

} // namespace

// Decides whether a scope entry gives a context line and, if so, which symbol and message number
// it uses. single selects the number for a line that stands alone, without a header. On FALSE the
// symbol is null and the number 0.
a_boolean include_in_context_output(a_boolean single, a_scope_stack_entry* entry, a_symbol** symbol,
                                    int* number) {
    *symbol = nullptr;
    *number = 0;
    if (entry->flags & ssf_no_context_line)
        return FALSE;
    if (entry->kind == ssk_template_instantiation) {
        // Prototype instantiations give no line.
        if (entry->flags2 & ssf2_prototype_instantiation)
            return FALSE;
        a_symbol* instance = entry->instantiated_symbol;
        // Before the instance exists, the entry names only its template, and other numbers are
        // used: 685 or 527 for a function template, 686 or 528 for a class template.
        if (instance != nullptr) {
            *symbol = instance;
            *number = instance->kind == sk_static_data_member ? (single ? 687 : 462)
                                                              : (single ? 683 : 454);
        } else {
            a_symbol* templ = entry->template_symbol;
            if (templ == nullptr ||
                (templ->kind != sk_function_template && templ->kind != sk_class_template))
                assertion_failed(__FILE__, __LINE__, "include_in_context_output:",
                                 "instantiation entry without instance or template");
            *symbol = templ;
            *number =
                templ->kind == sk_function_template ? (single ? 685 : 527) : (single ? 686 : 528);
        }
    } else if (entry->kind == ssk_function) {
        // Ordinary functions are no context; only one that was implicitly generated explains why
        // the code is being processed.
        a_routine_info* info = entry->routine_info;
        if (info == nullptr || !(info->flags & rif_implicitly_generated))
            return FALSE;
        *symbol = info->symbol;
        *number = single ? 684 : 455;
    } else {
        return FALSE;
    }
    if (*symbol == nullptr)
        internal_error("include_in_context_output: no sym for context info");
    return TRUE;
}

a_boolean has_instantiation_context(int line_kind) {
    // Context lines and closing calls have no context of their own, which is what ends the
    // recursion through issue_diag_with_context.
    if (line_kind != dlk_primary && line_kind != dlk_instantiation)
        return FALSE;
    if (scope_stack == nullptr)
        return FALSE;
    // Level 0 is not examined. The value of single does not matter here, as the number is
    // discarded.
    for (int depth = curr_scope_depth; depth >= 1; --depth) {
        a_symbol* symbol;
        int number;
        if (include_in_context_output(FALSE, &scope_stack[depth], &symbol, &number))
            return TRUE;
    }
    return FALSE;
}

// Runs over the scope stack twice: once to count the lines, because the count decides whether a
// header is needed and whether lines are left out, and once to issue them. The message is closed
// at the end.
void add_instantiation_context_lines(int line_kind, a_source_position* position, int severity) {
    if (line_kind != dlk_primary && line_kind != dlk_instantiation)
        return;
    // 1. The entries that give a line, innermost first.
    int n = 0;
    if (scope_stack != nullptr) {
        for (int depth = curr_scope_depth; depth >= 1; --depth) {
            a_symbol* symbol;
            int number;
            if (include_in_context_output(FALSE, &scope_stack[depth], &symbol, &number))
                ++n;
        }
    }
    // 2. The secondary translation unit the position lies in.
    const char* unit_file = nullptr;
    if (position != nullptr && position->seq != 0 && curr_trans_unit != nullptr &&
        multiple_trans_units) {
        // The position may lie in another unit than the current one; then the top-level file of
        // that unit gets a line of its own and is counted in n.
        a_source_file_entry* top = top_level_source_file_for_seq(position->seq);
        if (top != nullptr && top != curr_trans_unit->primary_source_file) {
            unit_file = top->file_name;
            ++n;
        }
    }
    // 3. Only the include lines were asked for; they closed the message.
    if (n == 0)
        return;
    // A lone line is issued as the header itself, with the number meant for standing alone, so
    // there is no separate header above it.
    const a_boolean single = n == 1;
    if (!single)
        issue_context_line(453, dlk_context_header, position, severity, nullptr, nullptr, nullptr,
                           nullptr);
    const int line_kind_of_entries = single ? dlk_context_header : dlk_context_line;
    // 4. Lines beyond the limit are left out in the middle.
    const int half = instantiation_context_limit / 2;
    const a_boolean elide = n > instantiation_context_limit + 1;
    int index = 0;
    int left_out = 0;
    // Called before each line that is issued and once after the loop, so the count appears at the
    // place of the gap even if the gap reaches the end of the stack.
    auto flush_left_out = [&]() {
        if (left_out == 0)
            return;
        char count[16];
        std::snprintf(count, sizeof count, "%d", left_out);
        issue_context_line(1150, dlk_context_line, position, severity, nullptr, nullptr, nullptr,
                           count);
        left_out = 0;
    };
    if (scope_stack != nullptr) {
        for (int depth = curr_scope_depth; depth >= 1; --depth) {
            a_scope_stack_entry* entry = &scope_stack[depth];
            a_symbol* symbol;
            int number;
            // The same filter as in the counting pass, so index runs over the same entries that n
            // counted.
            if (!include_in_context_output(single, entry, &symbol, &number))
                continue;
            ++index;
            // n includes the translation unit's line, so when there is one it takes up one of the
            // places kept at the end.
            if (elide && index > half && index <= n - half) {
                ++left_out;
                continue;
            }
            flush_left_out();
            issue_context_line(number, line_kind_of_entries, position, severity, symbol,
                               &entry->start_position, entry, nullptr);
        }
    }
    flush_left_out();
    // 7. The translation unit comes last.
    if (unit_file != nullptr)
        issue_context_line(single ? 1063 : 1064, line_kind_of_entries, position, severity, nullptr,
                           nullptr, nullptr, unit_file);
    // 8.
    close_message();
}

// Issues the chain of #include lines that leads to the position's file and closes the message in
// every case, even when there is no chain to show.
void add_include_stack_info(int severity, a_source_position* position) {
    // Files as they were opened (a #line directive does not make one): an
    // included file is one that is not at the top level, and the line before
    // its first one is its includer's #include line.
    auto file_of = [](uint32_t seq) -> a_source_file_entry* {
        int32_t line = 0;
        return seq != 0 ? physical_source_file_for_seq(seq, &line) : nullptr;
    };
    auto included = [](a_source_file_entry* file) {
        // The file must start after sequence 1, because the includer's line is first_seq - 1 and
        // sequence 0 stands for no line. For a file starting at 41, the #include line is 40.
        return file != nullptr && !(file->flags & sff_top_level) && file->first_seq > 1;
    };
    a_source_file_entry* file = position != nullptr ? file_of(position->seq) : nullptr;
    if (included(file) && !(file->flags & sff_attribute_3)) {
        issue_diag_with_context(1399, position, severity, dlk_context_header, {});
        // Goes outwards until a file is reached that was not included, which is the top-level one.
        for (a_source_file_entry* current = file; included(current);) {
            uint32_t s = current->first_seq - 1;
            a_source_file_entry* includer = file_of(s);
            if (includer == nullptr)
                break;
            // A local is enough, as the line is issued before the loop goes on. Column 0 refers to
            // the line as a whole.
            a_source_position at = {s, 0};
            a_diag_fill_ins f{};
            f.position1 = &at;
            issue_diag_with_context(1400, nullptr, severity, dlk_context_line, f);
            current = includer;
        }
    }
    close_message();
}

// ---------------------------------------------------------------------------
// Writing a message: wrapped to the line width, continuation lines indented by
// the indentation plus 10, quoted names kept together on one line.

namespace {

// Set by write_message_indented for one message and cleared at its end. column points at the
// caller's counter, which has to stay correct, since the wrapping measures the remaining room with
// it.
struct a_message_writer_state {
    int width;
    int indentation;
    a_boolean keep_tags;
    // Blanks that ended the last piece. They are written when more text follows on the line and
    // dropped at a line break, so no line ends in blanks.
    int pending_blanks;
    void (*output)(char);
    int* column;
};
a_message_writer_state writer;

// Keeps the column in step with the output. Line feeds do not go through here; whoever writes one
// sets the column to 0.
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

// With width 30, indentation 0 and "the quick brown fox jumps over it" the room is 30 and the
// blank at offset 30 is the break: 30 characters are written, the blank is dropped, and "it"
// follows on a new line after 10 blanks.
void write_wrapped_text(a_boolean reset_pending, int length, const char* text, a_boolean wrap,
                        a_boolean keep_together) {
    int& column = *writer.column;
    const int w = writer.width;
    const int i = writer.indentation;
    if (reset_pending)
        writer.pending_blanks = 0;
    // This also guarantees that a fresh continuation line has room for at least one character,
    // without which the loop below might not end.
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
            // A piece to be kept together is cut only if it would not fit on a whole continuation
            // line. At width 80 and indentation 0 a name of 70 characters moves to the next line
            // unbroken, one of 71 may be split.
            if (!keep_together || length > w - i - 10) {
                int cut = -1; // end of the text written before the break
                for (int k = room < length - 1 ? room : length - 1; k > 0; --k) {
                    if (text[k] != ' ')
                        continue;
                    // Moves back over a run of blanks, so the text written before the break ends
                    // in a visible character. A run that reaches the start of the text offers no
                    // break.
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
                    // No blank to break at. At or before the start column of continuation lines a
                    // new line would offer no more room, so the word is cut at the width; further
                    // right the text moves to a new line first.
                    length -= cut;
                } else if (column <= i + 10 && room > 0) {
                    write_pending_blanks();
                    put_chars(text, room);
                    text += room;
                    length -= room;
                }
            }
            // Blanks on either side of the break are dropped: those held back and those at the
            // start of the remaining text.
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
    // Added and not assigned, because a piece made only of blanks extends the blanks already
    // waiting.
    writer.pending_blanks += trailing;
}

// Splits a piece at its line feeds and wraps each part. A negative length means that the text is
// NUL-terminated.
void write_message_text(a_boolean keep_together, const char* text, a_boolean reset_pending,
                        int length, a_boolean wrap) {
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    const char* end = text + length;
    bool first = true;
    // The condition includes end so that an empty text passes through once and can still clear the
    // held blanks.
    while (text <= end) {
        const char* nl =
            static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        const char* line_end = nl ? nl : end;
        // Only the first part continues the line before it. Later parts start on a fresh line, so
        // waiting blanks are dropped there, and keeping together no longer applies.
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

// Writes the text in three pieces so that the quoted name, including both quotes, is not broken
// while the words around it may be. Without both marks it is written as one piece.
void write_highlighted_segment(const message_segment* seg, a_boolean reset, a_boolean wrap) {
    const char* text = seg->text ? seg->text : "";
    if (seg->highlight_start && seg->highlight_end) {
        int before = static_cast<int>(seg->highlight_start - text);
        // Both marks are inclusive, hence the added one: marks at offsets 0 and 3 give a middle of
        // 4.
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
    // TRUE for the first segment only, so blanks at the end of one segment are carried over to the
    // next.
    a_boolean reset = TRUE;
    for (message_segment* seg = list; seg; seg = seg->next) {
        switch (seg->kind) {
        case msk_literal:
            write_message_text(FALSE, seg->literal, reset, seg->length, wrap);
            break;
        case msk_string:
            // An unquoted string has no highlight and is written like a literal, without a search
            // for tags.
            if (!seg->options[mso_quoted]) {
                write_message_text(FALSE, seg->text ? seg->text : "", reset, seg->length, wrap);
                break;
            }
            [[fallthrough]];
        case msk_type:
        case msk_symbol:
        case msk_position:
            // The copy without tags is made only when the text contains a mark at all. Removing
            // the tags before wrapping matters, as they would otherwise count towards the width.
            if (!writer.keep_tags && seg->text &&
                std::memchr(seg->text, '\x01', static_cast<size_t>(seg->length))) {
                message_segment* copy = strip_source_reference_tags(seg);
                write_highlighted_segment(copy, reset, wrap);
                free_message_segments(copy);
            } else {
                write_highlighted_segment(seg, reset, wrap);
            }
            break;
        // The end marker writes the line feed and stops; a list without one gets its line feed
        // after the loop.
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

// column is the caller's current output column; it is advanced while writing and left at 0,
// because the message ends with a line feed. A width of 0 turns the wrapping off.
void write_message_indented(message_segment* list, int& column, int width, int indentation,
                            void (*output)(char), a_boolean keep_tags) {
    writer = {width, indentation, keep_tags, 0, output, &column};
    put_blanks(indentation);
    write_message(list, width != 0 ? TRUE : FALSE);
    column = 0;
    // Clears the pointer to the caller's column, and also the indentation, which
    // write_line_and_caret reads.
    writer = {};
}

// ---------------------------------------------------------------------------
// Source line echo

namespace {

// Line starts of one source file, recorded as the lexer reads it. The ten
// entries always cover the file from its start; their spacing grows as the
// file gets longer.
constexpr int file_index_size = 10;
// The distance between entries at first; it grows by the same amount each time a full index takes
// another line.
constexpr int file_index_spacing = 100;
// lines[k] begins at byte offsets[k], in ascending order, and count tells how many pairs are
// filled. A line is found again by seeking to the nearest entry before it and reading on.
struct source_line_file_index {
    a_source_file_entry* file;
    source_line_file_index* prev;
    source_line_file_index* next;
    uint16_t count;
    int lines[file_index_size];
    long offsets[file_index_size];
    int spacing;
};
// Most recently used first.
source_line_file_index* file_index_head = nullptr;
source_line_file_index* file_index_tail = nullptr;

source_line_file_index* find_file_index(const a_source_file_entry* file) {
    for (source_line_file_index* r = file_index_head; r; r = r->next) {
        if (r->file == file)
            return r;
    }
    return nullptr;
}

// A line read again from its file, kept for the process.
char* reread_line = nullptr;
size_t reread_line_size = 0;

// Grows from 201 by half the size or 1000, whichever is more: a need of 500 gives 1201 bytes. The
// buffer may move, so pointers into the line do not survive the next read.
void reserve_reread_line(size_t needed) {
    if (needed <= reread_line_size)
        return;
    size_t size = reread_line_size == 0 ? 201 : reread_line_size;
    while (size < needed)
        size += std::max<size_t>(1000, size / 2);
    reread_line = static_cast<char*>(checked_realloc(reread_line, size));
    reread_line_size = size;
}

// The file that the last re-read used, kept open for the next one.
struct an_echo_file {
    std::string name;
    std::FILE* handle = nullptr;
    // The handle stands behind this line, so reading can go on with the next one without seeking.
    int last_line = 0;
    // reread_line holds last_line, this long up to its first line end,
    // so that many diagnostics on one long line read it once.
    bool line_held = false;
    size_t line_length = 0;
};
an_echo_file echo_file;

// Forgets the name and the held line along with the handle; the line buffer itself is kept for
// reuse.
void close_echo_file() {
    if (echo_file.handle)
        std::fclose(echo_file.handle);
    echo_file = an_echo_file{};
}

// Output of the echo: a small buffer flushed to the routine when it is full
// and at the end of each line.
struct an_echo_output {
    // When null, the text goes to stderr.
    a_source_line_output_routine routine;
    char buffer[100];
    size_t used;
};

// The buffer is not NUL-terminated, so its length is always passed along. Flushing an empty buffer
// does not call the routine.
void echo_flush(an_echo_output& out) {
    if (out.used == 0)
        return;
    if (out.routine)
        out.routine(out.buffer, out.used);
    else
        std::fprintf(stderr, "%.*s", static_cast<int>(out.used), out.buffer);
    out.used = 0;
}

void echo_put(an_echo_output& out, char c) {
    // Carriage returns are dropped, so that a line with them cannot overwrite the echo on a
    // terminal.
    if (c == '\r')
        return;
    // Flushed before storing, which leaves room for the new character.
    if (out.used == sizeof out.buffer)
        echo_flush(out);
    out.buffer[out.used++] = c;
}

} // namespace

// Chooses the part of a long line to show around a 1-based column. With a width of 100, a length
// of 500 and column 300, the window is 249 to 349 with dots at both ends; with column 490 it is
// moved back to 400 to 500 and has none at the end.
an_echo_window echo_window(size_t length, unsigned column) {
    an_echo_window window{0, length, false, false};
    if (length <= echo_window_width)
        return window;
    size_t at = column ? column - 1 : 0;
    size_t start = at > echo_window_width / 2 ? at - echo_window_width / 2 : 0;
    // Keeps the window full at the end of the line; the length is greater than the width here, so
    // the subtraction cannot wrap.
    start = std::min(start, length - echo_window_width);
    window.start = start;
    window.end = start + echo_window_width;
    window.head = start > 0;
    window.tail = window.end < length;
    return window;
}

namespace {

// Writes the line (as the programmer wrote it) and the caret line under the
// column; of a long line only the window around the column.
void write_line_and_caret(std::string_view text, unsigned column,
                          a_source_line_output_routine routine) {
    an_echo_output out{routine, {}, 0};
    // The indentation is that of a message being written and 0 at other times, when the echo is
    // indented by 2.
    int lead = 2 + writer.indentation;
    an_echo_window window = echo_window(text.size(), column);
    for (int k = 0; k < lead; ++k)
        echo_put(out, ' ');
    if (window.head)
        for (int k = 0; k < 3; ++k)
            echo_put(out, '.');
    // The end of the window is never beyond the text, as echo_window limits it to the length.
    for (size_t k = window.start; k < window.end; ++k)
        echo_put(out, text[k]);
    if (window.tail)
        for (int k = 0; k < 3; ++k)
            echo_put(out, '.');
    echo_put(out, '\n');
    echo_flush(out);
    for (int k = 0; k < lead; ++k)
        echo_put(out, ' ');
    // Column 0 stands for the whole line: no caret is written, but the second line is still ended.
    if (column != 0) {
        if (window.head)
            for (int k = 0; k < 3; ++k)
                echo_put(out, ' ');
        // Writes one character for each column before the caret: with column 5 and no offset,
        // four. Tabs are repeated so that the caret lines up whatever the tab width; columns
        // beyond the text count as blanks.
        for (size_t k = window.start; k + 1 < column; ++k)
            echo_put(out, k < text.size() && text[k] == '\t' ? '\t' : ' ');
        echo_put(out, '^');
    }
    echo_put(out, '\n');
    echo_flush(out);
}

// The echo of a line still in the lexer's buffer, with the changes reading
// made to it undone.
std::string build_orig_source_line_text(uint32_t seq) {
    // Rebuilds the line in two steps: the first loop finds where the wanted line starts in the
    // buffer, the last one copies its characters and puts back what reading changed. Both rely on
    // the list being in the order of the buffer.
    char* p = line_buffer;
    uint32_t line_seq = curr_line_seq_number;
    an_orig_line_modif* m = orig_modif_list;
    while (line_seq != seq) {
        // Only types 1 and 2 mark a place where another source line was joined on; their value is
        // that line's sequence number. Type 2 occupies two characters in the buffer, type 1 none.
        while (m && m->type != 1 && m->type != 2)
            m = m->next;
        if (!m)
            internal_error("write_orig_source_line: could not find line");
        p = m->address + (m->type == 2 ? 2 : 0);
        line_seq = m->value;
        m = m->next;
    }
    // Skips the changes that belong to earlier lines, so that m is the first one at or after the
    // start.
    while (m && m->address < p)
        m = m->next;
    std::string text;
    for (;;) {
        if (m && m->address == p) {
            // Each change that stays on the line steps over what it left in the buffer; the two
            // that join lines end the text.
            switch (m->type) {
            // One buffer character stood for three source characters: the two question marks and
            // the one kept in value.
            case 0:
                text += "??";
                text += static_cast<char>(m->value);
                ++p;
                m = m->next;
                continue;
            case 1:
                // The line ended in a backslash, which was removed when the next line was joined
                // to it.
                text += '\\';
                return text;
            case 2:
                return text;
            case 3:
                text += ' ';
                p += 2;
                m = m->next;
                continue;
            default:
                internal_error("write_orig_source_line: bad orig_modif_list entry");
            }
        }
        char c = *p;
        // A modification can sit on the line end itself (a _Pragma operator
        // at the end of the line): its mark hides the escape's NUL.
        if (c == '\n' && source_line_modif_list)
            c = nested_source_line_modif(p)->saved_char;
        // A NUL in the buffer starts a lexical escape. Only the escapes for the end of the line
        // and of the buffer are expected here.
        if (c == '\0') {
            if (p[1] == lexical_escape_end_of_buffer || p[1] == lexical_escape_end_of_line)
                return text;
            assertion_failed(__FILE__, __LINE__, "write_orig_source_line: bad lexical escape",
                             nullptr);
        }
        text += c;
        ++p;
    }
}

// The text of a line stays the same while the buffer holds it and no note
// leaves or moves: many diagnostics on one long line build it once.
const std::string& orig_source_line_text(uint32_t seq) {
    // All four values must match for the text to be reused: the line asked for, the first line in
    // the buffer, the generation of the notes, and the buffer's address.
    struct a_kept_text {
        bool valid = false;
        uint32_t seq = 0;
        uint32_t line_seq = 0;
        uint32_t generation = 0;
        const char* buffer = nullptr;
        std::string text;
    };
    static a_kept_text kept;
    if (!kept.valid || kept.seq != seq || kept.line_seq != curr_line_seq_number ||
        kept.generation != orig_modif_generation || kept.buffer != line_buffer) {
        // Cleared first because the build can throw; a later call then builds the text again
        // instead of using one that does not match its keys.
        kept.valid = false;
        kept.text = build_orig_source_line_text(seq);
        kept.valid = true;
        kept.seq = seq;
        kept.line_seq = curr_line_seq_number;
        kept.generation = orig_modif_generation;
        kept.buffer = line_buffer;
    }
    return kept.text;
}

void write_orig_source_line(const a_source_position* position,
                            a_source_line_output_routine routine) {
    write_line_and_caret(orig_source_line_text(position->seq), position->column, routine);
}

// Line ends of the re-read line.
const char* reread_line_end() {
    // Stops at the first carriage return, line feed or NUL, so a line ending in both is cut before
    // the pair. The buffer must hold a finished line.
    const char* e = reread_line;
    while (*e && *e != '\n' && *e != '\r')
        ++e;
    return e;
}

} // namespace

// Only the list is dropped; the records live in region 0 and are not freed here.
static void clear_source_line_file_indexes() {
    file_index_head = nullptr;
    file_index_tail = nullptr;
}

// Called once for a file before update_file_index, which treats a missing record as an internal
// error. Returns the line at which the first entry is due.
int add_file_index_entry(a_source_file_entry* file) {
    auto* r =
        static_cast<source_line_file_index*>(alloc_in_region(0, sizeof(source_line_file_index)));
    std::memset(r, 0, sizeof *r);
    r->file = file;
    r->count = 0;
    r->spacing = file_index_spacing;
    r->prev = nullptr;
    r->next = file_index_head;
    if (file_index_head)
        file_index_head->prev = r;
    else
        file_index_tail = r;
    file_index_head = r;
    return file_index_spacing;
}

// Records where a line starts and returns the line at which the next entry is due. Until the index
// is full the entries are 100 lines apart: 100, 200, up to 1000, and the call for 1000 returns
// 1100.
int update_file_index(a_source_file_entry* file, int line, long offset) {
    source_line_file_index* r = find_file_index(file);
    if (!r)
        internal_error("update_file_index: missing file index entry");
    if (r != file_index_head) {
        // Rotate: the records before r move to the end, in their order.
        source_line_file_index* old_head = file_index_head;
        // With the order A, B, C, D and C updated, the result is C, D, A, B. r is not the head
        // here, so it has a predecessor.
        source_line_file_index* before = r->prev;
        before->next = nullptr;
        file_index_tail->next = old_head;
        old_head->prev = file_index_tail;
        file_index_tail = before;
        r->prev = nullptr;
        file_index_head = r;
    }
    if (r->count < file_index_size) {
        r->lines[r->count] = line;
        r->offsets[r->count] = offset;
        ++r->count;
        return line + r->spacing;
    }
    // A full index gives up the entry that lies closest to the ones before it. With 100 to 1000
    // stored and 1100 arriving, d is 600 / 5 = 120; 100 is below 120, so entry 0 goes and the next
    // line due is 1300.
    unsigned d = static_cast<unsigned>(r->lines[5]) / 5u;
    int i = 0;
    // Compares each entry with its place in an even spread. At 1300 the entries are 200 to 1100
    // and d is 140: 200 and 300 are not below 140 and 280, but 400 is below 420 and is removed. If
    // none qualifies, entry 5 goes.
    while (i < 5 && !(static_cast<unsigned>(r->lines[i]) < static_cast<unsigned>(i + 1) * d))
        ++i;
    if (i < file_index_size - 1) {
        for (int k = i; k < file_index_size - 1; ++k) {
            r->lines[k] = r->lines[k + 1];
            r->offsets[k] = r->offsets[k + 1];
        }
    }
    // The spacing grows with every replacement, so a long file is recorded less and less often.
    r->spacing += file_index_spacing;
    r->lines[file_index_size - 1] = line;
    r->offsets[file_index_size - 1] = offset;
    return line + r->spacing;
}

void optimum_file_start_position(a_source_file_entry* file, int target_line, long* offset,
                                 int* line) {
    source_line_file_index* r = find_file_index(file);
    if (!r)
        internal_error("optimum_file_start_position: missing file index entry");
    int i = 0;
    while (i < r->count && r->lines[i] <= target_line)
        ++i;
    if (i == 0) {
        *offset = 0;
        *line = 1;
    } else {
        *offset = r->offsets[i - 1];
        *line = r->lines[i - 1];
    }
}

// Reads the line into reread_line, with a line feed and a NUL behind it. The file is left open, so
// a run of diagnostics in ascending order goes through it once. FALSE means that no text is
// available, and the callers then show none.
a_boolean read_source_line_from_file(uint32_t seq) {
    int32_t target = 0;
    a_source_file_entry* file = physical_source_file_for_seq(seq, &target);
    if (!file || target <= 0)
        return FALSE;
    const char* name = file->full_name ? file->full_name : file->file_name;
    // Standard input cannot be read a second time.
    if (!name || std::strcmp(file->file_name ? file->file_name : "", "-") == 0 ||
        std::strcmp(name, "-") == 0)
        return FALSE;
    // Without any index record the search for a start position would end in an internal error.
    if (!file_index_head || (file->flags & sff_internal_preinclude))
        return FALSE;
    // Several diagnostics on one line find the text already in the buffer.
    if (echo_file.handle && echo_file.name == name && echo_file.last_line == target &&
        echo_file.line_held)
        return TRUE;
    long start_offset = 0;
    int start_line = 1;
    optimum_file_start_position(file, target, &start_offset, &start_line);
    if (echo_file.handle && echo_file.name == name && echo_file.last_line < target &&
        echo_file.last_line >= start_line) {
        start_line = echo_file.last_line + 1;
    } else {
        close_echo_file();
        // Binary mode, so that the recorded offsets are plain byte positions for fseek.
        std::FILE* handle = std::fopen(name, "rb");
        if (!handle)
            return FALSE;
        echo_file.name = name;
        echo_file.handle = handle;
        if (std::fseek(handle, start_offset, SEEK_SET) != 0) {
            close_echo_file();
            return FALSE;
        }
    }
    echo_file.last_line = target;
    // Cleared before the buffer is overwritten; only a line read completely is marked as held
    // again.
    echo_file.line_held = false;
    std::FILE* in = echo_file.handle;
    for (int line = start_line; line < target; ++line) {
        int c;
        while ((c = std::getc(in)) != '\n') {
            // The file is shorter than expected, for instance because it changed since it was
            // compiled. The handle is closed so that its position is not relied on later.
            if (c == EOF) {
                close_echo_file();
                return FALSE;
            }
        }
    }
    size_t n = 0;
    // Room for the line feed and the NUL of an empty line, for which the loop below reserves
    // nothing.
    reserve_reread_line(2);
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') {
        // One byte for this character and two for the line feed and the NUL that follow the last
        // one.
        reserve_reread_line(n + 3);
        // A NUL inside the line becomes a blank, so that reread_line_end does not stop at it.
        reread_line[n++] = c == '\0' ? ' ' : static_cast<char>(c);
    }
    // A last line without a line feed also ends at the end of the file, but has characters and is
    // accepted.
    if (c == EOF && n == 0 && std::feof(in)) {
        // The line does not exist: the file is shorter than the number says.
        close_echo_file();
        return FALSE;
    }
    reread_line[n++] = '\n';
    reread_line[n] = '\0';
    echo_file.line_length = static_cast<size_t>(reread_line_end() - reread_line);
    echo_file.line_held = true;
    return TRUE;
}

// The range points into the shared line buffer and is valid until another line is read. Both
// pointers are null when the line cannot be had.
void get_source_line_text(const a_source_position* position, const char** start, const char** end) {
    *start = nullptr;
    *end = nullptr;
    if (position->seq == 0 || !read_source_line_from_file(position->seq))
        return;
    *start = reread_line;
    *end = reread_line + echo_file.line_length;
}

void write_source_line_with_caret(const a_source_position* position,
                                  a_source_line_output_routine routine) {
    if (position->seq == 0)
        return;
    // From curr_line_seq_number on, the line is still in the lexer's buffer and is rebuilt from
    // there; earlier lines are read again from their file.
    if (line_buffer && position->seq >= curr_line_seq_number) {
        write_orig_source_line(position, routine);
        return;
    }
    if (!read_source_line_from_file(position->seq))
        return;
    write_line_and_caret(std::string_view(reread_line, echo_file.line_length), position->column,
                         routine);
}

namespace {
// The output routine receives only the text, so the stream it writes to is kept here for the
// duration of one echo.
std::ostream* echo_stream = nullptr;
void put_echo_piece(const char* text, size_t length) {
    echo_stream->write(text, static_cast<std::streamsize>(length));
}
} // namespace

void PrintDiagnosticSourceLine(const DiSourcePosition& position, std::ostream& os) {
    // A diagnostic at the place of the one before shows the same echo: it is
    // not repeated.
    static DiSourcePosition last_echo = DiSourcePosition::sNone;
    // Positions that are none do not take part in the comparison.
    if (!position.IsNone() && position.Equals(last_echo))
        return;
    // Recorded before the echo is tried, so a line that could not be shown is not tried again for
    // the next diagnostic at the same place.
    last_echo = position;
    // A position from the front end's own sequence is echoed through the lexer's buffer or the
    // file index; any other names a file, which is read from its start.
    if (position.Sequence() && position.Sequence() == &PaSourceLineSequenceQor::Instance()) {
        a_source_position fe_position = ToFrontEndPosition(position);
        // Put back afterwards, so an echo that is already in progress would keep its stream.
        std::ostream* saved = echo_stream;
        echo_stream = &os;
        write_source_line_with_caret(&fe_position, put_echo_piece);
        echo_stream = saved;
        return;
    }
    DiFile* file = position.File();
    if (!file || position.IsStandardInput())
        return;
    std::ifstream in(file->Name());
    if (!in)
        return;
    std::string line;
    uint32_t target = position.Line();
    // Reads line by line up to the target; if the file ends earlier, the stream fails and nothing
    // is echoed.
    for (uint32_t n = 1; n <= target && in; ++n)
        std::getline(in, line);
    if (!in || target == 0)
        return;
    an_echo_window window = echo_window(line.size(), position.Column());
    os << (window.head ? "..." : "") << line.substr(window.start, window.end - window.start)
       << (window.tail ? "..." : "") << '\n';
    // The padding leads to the caret's place inside the window. With column 300, a window starting
    // at 249 and dots in front it is 300 - 1 - 249 + 3 = 53 blanks; at the window's first column
    // there is none.
    if (position.Column() > window.start + 1)
        os << std::string(position.Column() - 1 - window.start + (window.head ? 3 : 0), ' ');
    os << "^\n";
}
