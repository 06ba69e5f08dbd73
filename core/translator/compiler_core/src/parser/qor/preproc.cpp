// Preprocessing directives: the directive line, conditional inclusion with
// the skipping of false groups and the include-guard watch, #include, #line
// and line markers, #error and #warning, the names MISRA C rule 114 protects,
// and the preprocess-only run.

#include "parser/qor/preproc.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/literals.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"

#include <algorithm>
#include <cstring>
#include <string>

// Handles a preprocessing directive from the token after "#" to the end of its line, and drives
// the runs that only preprocess. pp_directive saves the lexer modes, classifies the line and hands
// it to a handler, then restores the modes. Conditionals live on a stack that grows on demand. A
// taken group is read by simply returning to the caller, while a false one is consumed inside
// skip_conditional_group, which classifies directives itself. The handlers share the lexer's mode
// flags, directive_position and directive_error_reported, so the order in which modes are set and
// tokens are read matters. preproc_init_for_trans_unit must reset this state before a translation
// unit is read.
a_conditional_entry* conditional_stack = nullptr;
// Number of entries allocated, not the number in use; the used ones are 0 to pp_if_depth.
int conditional_stack_capacity = 0;
// Index of the innermost open conditional in conditional_stack, -1 when none is open.
int pp_if_depth = -1;
// The value pp_if_depth has when the current file has no conditional open. Entries above it belong
// to this file, so an #else or #endif cannot reach a conditional opened by an including file.
int file_if_base = -1;
// Set once a directive has had an error, so that check_end_of_directive_strict does not add a
// message about extra text. recognize_directive clears it for the next directive.
a_boolean directive_error_reported = FALSE;
// Position of the token after "#", normally the directive's name. The next directive overwrites
// it, including those met while a group is skipped.
a_source_position directive_position = {0, 0};

namespace {

constexpr int msg_unrecognized_directive = 11;        // Pz011
constexpr int msg_expected_file_name = 13;            // Pz013
constexpr int msg_extra_text = 14;                    // Pz014
constexpr int msg_expected_line_number = 33;          // Pz033
constexpr int msg_invalid_line_number = 34;           // Pz034
constexpr int msg_error_directive = 35;               // Pz035
constexpr int msg_if_missing = 36;                    // Pz036
constexpr int msg_endif_missing = 37;                 // Pz037
constexpr int msg_else_already_seen = 38;             // Pz038
constexpr int msg_expected_identifier = 40;           // Pz040
constexpr int msg_nonstandard_directive = 518;        // Pz518
constexpr int msg_va_args_misplaced = 969;            // Pz969
constexpr int msg_warning_directive = 1105;           // Pz1105
// Pm messages are numbered by adding 1433 to their code, so Pm077 becomes 1510.
constexpr int msg_misra_include_position = 1433 + 77; // Pm077
constexpr int msg_misra_include_form = 1433 + 79;     // Pm079
constexpr int msg_misra_reserved_name = 1433 + 98;    // Pm098
constexpr int msg_misra_locale = 1433 + 103;          // Pm103
constexpr int msg_misra_signal = 1433 + 105;          // Pm105
constexpr int msg_misra_stdio = 1433 + 106;           // Pm106
constexpr int msg_misra_time = 1433 + 109;            // Pm109

// Result of recognize_directive, on which both pp_directive and the skipping loop switch. dk_null
// is a lone "#", dk_line_marker a line such as # 12 "a.c"; both are told by token kind rather than
// by a name.
enum a_directive_kind {
    dk_if = 0,
    dk_ifdef = 1,
    dk_ifndef = 2,
    dk_elif = 3,
    dk_else = 4,
    dk_endif = 5,
    dk_include = 6,
    dk_define = 7,
    dk_undef = 8,
    dk_line = 9,
    dk_error = 10,
    dk_pragma = 11,
    dk_null = 12,
    dk_line_marker = 13,
    dk_include_next = 14,
    dk_warning = 15,
    dk_unrecognized = 16,
};

// The preprocessor extensions ("__VA_ARGS__" checks and the like).
a_boolean preprocessor_extensions() {
    return pp_extensions_enabled;
}

// The token text is compared through its length, which is checked first, so a name that merely
// starts the same ("if" and "ifdef") does not match.
a_boolean curr_token_is(const char* name) {
    size_t length = std::strlen(name);
    return curr_token == tok_identifier && curr_token_text && curr_token_length == length &&
           std::memcmp(curr_token_text, name, length) == 0;
}

// "__VA_ARGS__" outside a variadic macro's replacement list.
void check_va_args_name() {
    if (preprocessor_extensions() && curr_token_is("__VA_ARGS__"))
        error_at(msg_va_args_misplaced, &curr_token_pos);
}

// Reads the token after "#" and classifies the directive.
a_directive_kind recognize_directive() {
    directive_error_reported = FALSE;
    // In this mode a number arrives as tok_digit_sequence, which is how a line marker is told from
    // a named directive. It is on for this one token, so the rest of an ordinary directive is read
    // normally.
    digit_sequence_mode = TRUE;
    get_token();
    digit_sequence_mode = FALSE;
    directive_position = curr_token_pos;
    if (curr_token == tok_newline)
        return dk_null;
    if (curr_token == tok_digit_sequence)
        return dk_line_marker;
    if (curr_token != tok_identifier)
        return dk_unrecognized;
    static const struct {
        const char* name;
        a_directive_kind kind;
    } names[] = {
        {"if", dk_if},
        {"ifdef", dk_ifdef},
        {"ifndef", dk_ifndef},
        {"elif", dk_elif},
        {"else", dk_else},
        {"endif", dk_endif},
        {"include", dk_include},
        {"define", dk_define},
        {"undef", dk_undef},
        {"line", dk_line},
        {"error", dk_error},
        {"pragma", dk_pragma},
        {"include_next", dk_include_next},
        {"warning", dk_warning},
    };
    for (const auto& n : names) {
        if (curr_token_is(n.name)) {
            // In strict mode #warning is treated like an unknown name, both in live code and in
            // skipped groups.
            if (n.kind == dk_warning && strict_mode)
                return dk_unrecognized;
            return n.kind;
        }
    }
    return dk_unrecognized;
}

// Does nothing when the line end has already been reached, so callers can use it repeatedly
// without running into the next line. It also stops at the end of the source, for a last line with
// no newline token.
void skip_to_end_of_directive() {
    while (curr_token != tok_newline && curr_token != tok_end_of_source)
        get_token();
}

// The rest of the directive line as written: its tokens, with one blank
// where white space separated two of them.
std::string rest_of_directive_line() {
    std::string text;
    while (curr_token != tok_newline && curr_token != tok_end_of_source) {
        if (curr_token_text) {
            // Runs of white space shrink to one blank and none is put in front: the tokens of "a
            // b+c" give "a b+c".
            if (!text.empty() && curr_token_white_space_before)
                text += ' ';
            text.append(curr_token_text, curr_token_length);
        }
        get_token();
    }
    return text;
}

// Any directive that cannot be part of an include guard ends the watch for one. States that
// compare at or above igs_not_guarded are kept.
void update_guard_after_other_directive() {
    if (include_guard_state() < igs_not_guarded)
        set_include_guard_state(igs_not_guarded);
}

// TRUE when the innermost open conditional is the first level of the current file, the one level
// at which an include guard can stand.
a_boolean innermost_is_files_outermost() {
    return pp_if_depth == file_if_base + 1;
}

// The checks of #elif and #else; FALSE (with the line skipped) when there is
// nothing to continue. An #else may follow a second #else with Pz038.
a_boolean check_conditional_continuation(a_boolean is_else) {
    if (pp_if_depth == file_if_base) {
        error_at(msg_if_missing, &directive_position);
        skip_to_end_of_directive();
        return FALSE;
    }
    // After an #else, an #elif is dropped with its line and FALSE is returned, whereas a repeated
    // #else is reported but returns TRUE, so that the caller still processes it.
    if (conditional_stack[pp_if_depth].else_seen) {
        error_at(msg_else_already_seen, &directive_position);
        if (!is_else)
            skip_to_end_of_directive();
        return is_else;
    }
    // A guard conditional has no alternatives, so an #elif or #else at the file's first level
    // rules the guard out. Deeper ones do not touch the state.
    if (innermost_is_files_outermost()) {
        uint8_t state = include_guard_state();
        if (state == igs_nothing_seen || state == igs_guard_closed || state == igs_guard_open)
            set_include_guard_state(igs_not_guarded);
    }
    return TRUE;
}

// #endif: FALSE (line skipped) when no conditional of the file is open.
a_boolean process_endif() {
    if (pp_if_depth == file_if_base) {
        error_at(msg_if_missing, &directive_position);
        skip_to_end_of_directive();
        return FALSE;
    }
    // This must come before the depth is lowered, as the test looks at the conditional being
    // closed. An open guard becomes closed; any later state except igs_once means the file is not
    // guarded.
    if (innermost_is_files_outermost()) {
        uint8_t state = include_guard_state();
        if (state == igs_guard_open)
            set_include_guard_state(igs_guard_closed);
        else if (state != igs_once)
            set_include_guard_state(igs_not_guarded);
    }
    --pp_if_depth;
    get_token();
    check_end_of_directive();
    return TRUE;
}

// #else after its checks: marks the conditional and reads to the line end.
void process_else() {
    conditional_stack[pp_if_depth].else_seen = TRUE;
    get_token();
    check_end_of_directive();
}

} // namespace

// Reads the operand of #include and returns it with its delimiters, as in "<a.h>" or "\"a.h\"", so
// the caller can tell the two forms apart. On FALSE, *name is unchanged, though *position may have
// been set.
a_boolean scan_include_header_name(std::string* name, a_source_position* position) {
    skip_white_space();
    // The raw character is examined before any token is read, because "<" has to switch the lexer
    // to header names first; otherwise it would come back as a less-than operator.
    char first = *curr_char_loc;
    if (first == '<')
        angle_header_name_mode = TRUE;
    // The rule looks at the line as written, so an operand given through a macro is reported even
    // if it expands to a proper header name.
    if (first != '<' && first != '"' && misra_rule_enabled(89)) {
        a_source_position at = position_of_char(curr_char_loc);
        diag_at(es_discretionary_error, msg_misra_include_form, &at);
    }
    a_boolean saved_expansion = macro_expansion_enabled;
    // Expansion is turned on for operands such as #include HEADER, although pp_directive has
    // turned it off for the line.
    macro_expansion_enabled = TRUE;
    quoted_header_name_mode = TRUE;
    get_token();
    angle_header_name_mode = FALSE;
    quoted_header_name_mode = FALSE;
    a_boolean found = FALSE;
    if (curr_token == tok_header_name) {
        name->assign(curr_token_text, curr_token_length);
        *position = curr_token_pos;
        found = TRUE;
    } else if (curr_token == tok_lt) {
        // "<" from a macro expansion: the name is assembled from the tokens
        // up to the first ">".
        *position = curr_token_pos;
        std::string text = "<";
        for (;;) {
            get_token();
            if (curr_token == tok_newline || curr_token == tok_end_of_source)
                break;
            if (curr_token == tok_gt) {
                text += '>';
                // A length of 2 is just "<>", an empty name, which counts as not found.
                found = text.size() > 2;
                break;
            }
            if (curr_token_white_space_before)
                text += ' ';
            if (curr_token_text)
                text.append(curr_token_text, curr_token_length);
            else
                text += token_names[curr_token];
        }
        if (found)
            *name = text;
    }
    macro_expansion_enabled = saved_expansion;
    return found;
}

// The lenient form: extra text gives a warning, whatever directive_error_reported says. On return
// the current token is the newline or the end of the source.
void check_end_of_directive() {
    if (curr_token == tok_newline || curr_token == tok_end_of_source)
        return;
    warning_at(msg_extra_text, &curr_token_pos);
    skip_to_end_of_directive();
}

// The strict form: extra text is a discretionary error, but stays unreported when the directive
// has already failed, so that one bad line gives one message.
void check_end_of_directive_strict() {
    if (curr_token == tok_newline || curr_token == tok_end_of_source)
        return;
    if (!directive_error_reported)
        diag_at(es_discretionary_error, msg_extra_text, &curr_token_pos);
    skip_to_end_of_directive();
}

// Opens a conditional. Callers do this before skip_conditional_group, since the #endif that ends
// the skip pops this entry. The reallocation may move the stack, so pointers to entries must not
// be kept across a call.
void push_conditional(const a_source_position* position) {
    if (pp_if_depth + 1 >= conditional_stack_capacity) {
        // Deep nesting grows the stack geometrically.
        conditional_stack_capacity +=
            conditional_stack_capacity / 2 > 30 ? conditional_stack_capacity / 2 : 30;
        conditional_stack = static_cast<a_conditional_entry*>(checked_realloc(
            conditional_stack, sizeof(a_conditional_entry) * conditional_stack_capacity));
    }
    ++pp_if_depth;
    conditional_stack[pp_if_depth].position = *position;
    conditional_stack[pp_if_depth].else_seen = FALSE;
}

// Reports the current file's open conditionals, innermost first, each at its own opening, and pops
// them down to file_if_base. Those of including files stay open.
void report_unclosed_conditionals() {
    while (pp_if_depth > file_if_base) {
        a_source_position position = conditional_stack[pp_if_depth].position;
        --pp_if_depth;
        error_at(msg_endif_missing, &position);
    }
}

// Evaluates the rest of an #if or #elif line. The previous lexer modes are put back before
// returning, but the token last read stays current, so the caller still has to check the line end.
a_boolean evaluate_if_expression() {
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_in_if = in_if_expression;
    pp_token_mode = FALSE;
    macro_expansion_enabled = TRUE;
    in_if_expression = TRUE;
    get_token();
    a_constant value;
    // Starting as ck_error, the value counts as a failure unless the scan yields an integer. A
    // failed expression is treated as false, and the flag set below keeps the line-end check
    // quiet.
    clear_constant(&value, ck_error);
    scan_preprocessor_expression(&value);
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    in_if_expression = saved_in_if;
    if (value.kind != ck_integer) {
        directive_error_reported = TRUE;
        return FALSE;
    }
    return value.variant.integer_value != 0;
}

// Skips from the end of the current directive's line to the directive that ends the skip, and
// consumes that line too. Pass TRUE when no group of the conditional has been taken yet, so a true
// #elif or an #else can start one; pass FALSE when one has been taken and just the matching #endif
// may end the skip. The conditional must already be on the stack.
void skip_conditional_group(a_boolean starts_alternatives) {
    check_end_of_directive_strict();
    a_boolean saved_skipping = skipping_group;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    skipping_group = TRUE;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    // Conditionals opened inside the skipped group: their own #elif, #else
    // and #endif do not end the skip.
    int nested = 0;
    for (;;) {
        in_directive_line = FALSE;
        pp_line_suppressed = generate_pp_output;
        do
            get_token();
        while (curr_token != tok_hash && curr_token != tok_end_of_source);
        in_directive_line = TRUE;
        // The group was still open at the end of the source. Its entry is left on the stack, where
        // report_unclosed_conditionals can find it.
        if (curr_token == tok_end_of_source) {
            directive_error_reported = TRUE;
            break;
        }
        pp_line_suppressed = generate_pp_output;
        a_directive_kind kind = recognize_directive();
        a_boolean ends = FALSE;
        switch (kind) {
        // The condition of a nested conditional is not evaluated, since no part of it can be live.
        // It is still pushed, so that misplaced #else and #elif lines inside it are diagnosed.
        case dk_if:
        case dk_ifdef:
        case dk_ifndef:
            skip_to_end_of_directive();
            push_conditional(&directive_position);
            ++nested;
            break;
        case dk_elif:
            if (!check_conditional_continuation(FALSE))
                break;
            // The expression is evaluated just when its result can matter. In "#if 1, #elif 1/0"
            // the #elif line is passed over unread and gives no error.
            if (nested == 0 && starts_alternatives) {
                // The expression is live text, so the modes from before the skip apply while it is
                // read. They are set back to skipping afterwards even if the group is taken, as
                // the end of the function restores them.
                pp_token_mode = saved_pp_token_mode;
                macro_expansion_enabled = saved_expansion;
                skipping_group = saved_skipping;
                a_boolean taken = evaluate_if_expression();
                skipping_group = TRUE;
                pp_token_mode = TRUE;
                macro_expansion_enabled = FALSE;
                if (taken) {
                    check_end_of_directive_strict();
                    ends = TRUE;
                    break;
                }
                check_end_of_directive_strict();
            } else {
                skip_to_end_of_directive();
            }
            break;
        case dk_else:
            if (!check_conditional_continuation(TRUE))
                break;
            // Runs for nested conditionals too, so that a second #else in one of them is noticed.
            process_else();
            if (nested == 0 && starts_alternatives)
                ends = TRUE;
            break;
        case dk_endif:
            // process_endif has popped the stack entry by now; what remains is to decide whether
            // it was the skipped conditional itself or a nested one.
            if (!process_endif())
                break;
            if (nested == 0)
                ends = TRUE;
            else
                --nested;
            break;
        case dk_unrecognized:
            // Unknown directives in a skipped group pass silently unless strict mode is on, and
            // even then they give a warning rather than the error used in live code.
            if (strict_mode) {
                diag_at(es_warning, msg_unrecognized_directive, &directive_position);
                directive_error_reported = TRUE;
            }
            skip_to_end_of_directive();
            break;
        default:
            skip_to_end_of_directive();
            break;
        }
        if (ends)
            break;
    }
    skipping_group = saved_skipping;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
}

namespace {

// If the condition holds, the conditional stays on the stack and the caller reads on into the
// group. A later #elif or #else then comes back through pp_directive, which is how those handlers
// know a group was taken.
void do_if_directive() {
    a_source_position position = directive_position;
    a_boolean taken = evaluate_if_expression();
    update_guard_after_other_directive();
    push_conditional(&position);
    if (taken)
        check_end_of_directive_strict();
    else
        skip_conditional_group(TRUE);
}

void do_ifdef_directive(a_boolean is_ifndef) {
    a_source_position position = directive_position;
    get_token();
    // Stays FALSE when the name is missing or malformed, so the group is skipped for #ifndef as
    // well as for #ifdef.
    a_boolean condition = FALSE;
    if (curr_token != tok_identifier) {
        // An operand that starts with a digit, as in "#ifdef 3X", gets a warning; other wrong
        // tokens get a syntax error.
        if (curr_token_text && *curr_token_text >= '0' && *curr_token_text <= '9') {
            warning_at(msg_expected_identifier, &curr_token_pos);
            skip_to_end_of_directive();
        } else {
            syntax_error(msg_expected_identifier);
            directive_error_reported = TRUE;
            skip_to_end_of_directive();
        }
    } else {
        uint8_t state = include_guard_state();
        // The first thing seen in the file is this conditional, so it may be an include guard. The
        // macro's name and which of the two forms was used are stored in the file's record;
        // whether the guard holds is settled at the matching #endif.
        if (state == igs_nothing_seen) {
            a_source_file_stack_entry* e = curr_source_file_entry();
            if (e && e->included_record) {
                std::string name(curr_token_text, curr_token_length);
                e->included_record->guard_macro_name = copy_il_string(no_region, name.c_str());
                e->included_record->flags &= uint8_t(~(iff_ifdef_guard | iff_ifndef_guard));
                e->included_record->flags |= is_ifndef ? iff_ifndef_guard : iff_ifdef_guard;
            }
            set_include_guard_state(igs_guard_open);
        } else if (state == igs_guard_closed) {
            set_include_guard_state(igs_not_guarded);
        }
        check_va_args_name();
        identifier_locator locator = null_locator;
        symbol_header* header =
            lookup_identifier_name_entry(curr_token_text, uint32_t(curr_token_length), &locator);
        a_symbol* macro = macro_symbol_if_defined(header);
        if (macro)
            record_macro_reference(macro, &curr_token_pos);
        a_boolean defined = macro != nullptr;
        condition = is_ifndef ? !defined : defined;
        get_token();
        check_end_of_directive();
    }
    push_conditional(&position);
    if (!condition)
        skip_conditional_group(TRUE);
}

void do_elif_directive() {
    // When the check fails its line has been consumed and nothing is skipped, so reading continues
    // in the current group.
    if (!check_conditional_continuation(FALSE))
        return;
    // A group of this conditional was taken: the rest is skipped unread.
    skip_to_end_of_directive();
    skip_conditional_group(FALSE);
}

void do_else_directive() {
    if (!check_conditional_continuation(TRUE))
        return;
    // Must be read before process_else sets the mark. After a repeated #else the following lines
    // are read on rather than skipped.
    a_boolean second = conditional_stack[pp_if_depth].else_seen;
    process_else();
    if (!second)
        skip_conditional_group(FALSE);
}

void do_include_directive(a_boolean include_next) {
    if (declaration_seen && misra_rule_enabled(87))
        diag_at(es_discretionary_error, msg_misra_include_position, &directive_position);
    // Done before the new file is opened, which is why pp_directive leaves both include forms out
    // of its own update.
    update_guard_after_other_directive();
    pp_blank_insertion_off = TRUE;
    std::string written;
    a_source_position name_position = null_source_position;
    if (!scan_include_header_name(&written, &name_position)) {
        curr_diag_pos = curr_token_pos;
        // The code below relies on this call not returning: taking a substring from index 1 of an
        // empty name would throw.
        catastrophe(msg_expected_file_name);
    }
    a_boolean angle = written[0] == '<';
    // Drops the two delimiters: "<a.h>" has 5 characters, and the 3 from index 1 give "a.h". The
    // alias lookup follows, so the MISRA tests below compare the name that will actually be
    // opened.
    std::string name = written.substr(1, written.size() - 2);
    name = lookup_include_alias(angle, name.c_str());
    if (misra_rule_enabled(121) && name == "locale.h")
        diag_at(es_discretionary_error, msg_misra_locale, &name_position);
    else if (misra_rule_enabled(123) && name == "signal.h")
        diag_at(es_discretionary_error, msg_misra_signal, &name_position);
    else if (misra_rule_enabled(124) && name == "stdio.h" && macro_name_is_defined("NDEBUG"))
        diag_at(es_discretionary_error, msg_misra_stdio, &name_position);
    else if (misra_rule_enabled(127) && name == "time.h")
        diag_at(es_discretionary_error, msg_misra_time, &name_position);
    // The rest of the line must be used up before the file is opened. With the newline as current
    // token, the final skip in pp_directive reads nothing more and cannot take tokens from the
    // included file.
    get_token();
    check_end_of_directive();
    const char* copy = copy_il_string(no_region, name.c_str());
    unsigned flags = osf_include | osf_guard_detection;
    if (angle)
        flags |= osf_angle;
    if (include_next)
        flags |= osf_include_next;
    curr_diag_pos = name_position;
    open_source_file_for_input(copy, flags);
}

// The value of a digit sequence, or FALSE when it is empty, 0 or above
// 4294967295.
a_boolean line_number_value(const char* text, size_t length, uint32_t* value) {
    // The text must consist of digits; leading zeros are harmless, so "007" gives 7. On overflow
    // *value is left alone.
    uint32_t v = 0;
    for (size_t k = 0; k < length; ++k) {
        uint32_t digit = uint32_t(text[k] - '0');
        // Tests before multiplying, so the 32-bit value cannot wrap: 429496729 followed by 5 gives
        // 4294967295 and passes, followed by 6 it is refused.
        if (v > 429496729u || (v == 429496729u && digit > 5))
            return FALSE;
        v = v * 10 + digit;
    }
    *value = v;
    return length > 0 && v != 0;
}

void do_line_directive(a_boolean marker_form) {
    digit_sequence_mode = TRUE;
    if (!marker_form) {
        // The operands of #line are macro-expanded (pp_directive restores
        // the mode).
        macro_expansion_enabled = TRUE;
        get_token();
        if (curr_token != tok_digit_sequence) {
            digit_sequence_mode = FALSE;
            syntax_error(msg_expected_line_number);
            directive_error_reported = TRUE;
            skip_to_end_of_directive();
            return;
        }
    }
    uint32_t number = 0;
    a_boolean valid = line_number_value(curr_token_text, curr_token_length, &number);
    // An invalid number is reported, but the rest of the line is still parsed so that mistakes in
    // the file name show up too. The file's position is left unchanged further down.
    if (!valid)
        error_at(msg_invalid_line_number, &curr_token_pos);
    digit_sequence_mode = FALSE;
    get_token();
    const char* name = nullptr;
    if (curr_token != tok_newline && curr_token != tok_end_of_source) {
        // A wide string literal is a string token too, so its L prefix has to be tested
        // separately.
        if (curr_token != tok_string_literal || *curr_token_text == 'L') {
            syntax_error(msg_expected_file_name);
            directive_error_reported = TRUE;
            skip_to_end_of_directive();
            return;
        }
        name = copy_header_name(TRUE);
        // Set before the next token is read, because a marker may carry flags after the name and
        // the loop below expects them as digit sequences.
        digit_sequence_mode = marker_form;
        get_token();
    }
    a_boolean system_header = FALSE;
    if (marker_form) {
        while (curr_token == tok_digit_sequence) {
            // Flag 3 marks text from a system header; the other flags are read and ignored.
            if (curr_token_length == 1 && *curr_token_text == '3')
                system_header = TRUE;
            get_token();
        }
    }
    digit_sequence_mode = FALSE;
    if (!valid)
        return;
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (!e)
        return;
    a_source_file_entry* old = e->curr_record;
    if (!name)
        name = old ? old->file_name : e->name;
    // System header status is inherited, so a #line inside such a header does not turn it into
    // user code.
    if (old && (old->flags & sff_system_header))
        system_header = TRUE;
    e->line_number = int32_t(number - 1);
    // A record made by an earlier #line is closed here, while the one for the file as entered
    // stays open as the parent of the new record.
    if (old && old != e->entered_record)
        end_source_file(old, curr_line_seq_number);
    a_source_file_entry* record = nullptr;
    enter_source_file(e->entered_record, line_sequence_counter + 1, int32_t(number), name, nullptr,
                      nullptr, &record, FALSE, FALSE, FALSE, FALSE, FALSE, system_header);
    e->curr_record = record;
    if (generate_pp_output)
        write_pp_line_directive(TRUE);
}

// The message shows the text as written, since pp_directive has macro expansion off while the line
// is read.
void do_warning_directive() {
    a_source_position position = directive_position;
    get_token();
    std::string text = rest_of_directive_line();
    diag_at_str(es_warning, msg_warning_directive, &position, text.c_str());
}

void do_error_directive() {
    a_source_position position = directive_position;
    get_token();
    std::string text = rest_of_directive_line();
    curr_diag_pos = position;
    catastrophe_str(msg_error_directive, copy_il_string(no_region, text.c_str()));
}

} // namespace

void pp_directive() {
    a_source_position hash_position = curr_token_pos;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_concatenation = string_concatenation_enabled;
    a_source_position saved_diag_pos = curr_diag_pos;
    in_directive_line = TRUE;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    string_concatenation_enabled = FALSE;
    // In a run with output, directive lines are held back by default. pass_directive_to_output
    // lifts this for a directive that has to appear in the output.
    pp_line_suppressed = generate_pp_output;
    push_stop_token_stack();
    add_stop_token(tok_newline);

    a_directive_kind kind = recognize_directive();
    // Set for kinds whose handler deals with the line end itself. The others have it checked
    // strictly below.
    a_boolean own_end_check = FALSE;
    switch (kind) {
    case dk_if:
        do_if_directive();
        own_end_check = TRUE;
        break;
    case dk_ifdef:
    case dk_ifndef:
        do_ifdef_directive(kind == dk_ifndef);
        own_end_check = TRUE;
        break;
    case dk_elif:
        do_elif_directive();
        own_end_check = TRUE;
        break;
    case dk_else:
        do_else_directive();
        own_end_check = TRUE;
        break;
    case dk_endif:
        process_endif();
        own_end_check = TRUE;
        break;
    case dk_include:
    case dk_include_next:
        if (kind == dk_include_next && strict_mode)
            diag_at(es_warning, msg_nonstandard_directive, &directive_position);
        do_include_directive(kind == dk_include_next);
        own_end_check = TRUE;
        break;
    case dk_define:
        scan_macro_definition();
        break;
    case dk_undef:
        scan_macro_undefinition();
        own_end_check = TRUE;
        break;
    case dk_line:
    case dk_line_marker:
        if (kind == dk_line_marker && strict_mode)
            diag_at(es_warning, msg_nonstandard_directive, &directive_position);
        do_line_directive(kind == dk_line_marker);
        break;
    case dk_error:
        do_error_directive();
        break;
    case dk_pragma:
        do_pragma_directive(hash_position);
        break;
    case dk_null:
        break;
    case dk_warning:
        do_warning_directive();
        break;
    case dk_unrecognized:
        diag_at(es_discretionary_error, msg_unrecognized_directive, &directive_position);
        directive_error_reported = TRUE;
        break;
    }
    // The kinds listed here settle the include-guard state in their own handlers; every other
    // directive ends a guard watch that is still open to it.
    if (kind != dk_ifdef && kind != dk_ifndef && kind != dk_else && kind != dk_endif &&
        kind != dk_include && kind != dk_include_next)
        update_guard_after_other_directive();
    if (!own_end_check)
        check_end_of_directive_strict();
    // Brings all paths, including handlers that gave up early, to the line end before the modes
    // are restored; otherwise the leftover tokens would be read as ordinary source.
    skip_to_end_of_directive();

    remove_stop_token(tok_newline);
    pop_stop_token_stack();
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    string_concatenation_enabled = saved_concatenation;
    in_directive_line = FALSE;
    curr_diag_pos = saved_diag_pos;
}

// Copies the text between the delimiters of the current token into allocated storage. A token
// shorter than 2 characters cannot hold both delimiters and gives an empty string.
char* copy_header_name(a_boolean convert_escapes) {
    if (!curr_token_text || curr_token_length < 2)
        return copy_il_string(no_region, "");
    char* start = curr_token_text + 1;
    char* end = curr_token_text + curr_token_length - 1;
    std::string text;
    for (char* p = start; p < end;) {
        // A zero byte in token text introduces a lexical escape. The only one accepted here stands
        // for a NUL in the source, so two bytes become one; any other is an internal error.
        if (*p == '\0') {
            if (p[1] != lexical_escape_nul_char)
                internal_error("copy_header_name: lexical escape in header name");
            text += '\0';
            p += 2;
        } else if (convert_escapes) {
            // convert_literal_char moves p past the whole escape sequence, which is why the loop
            // header has no increment.
            text += char(convert_literal_char(&p, targ_char_bit));
        } else {
            text += *p++;
        }
    }
    char* copy = static_cast<char*>(alloc_in_region(0, text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void pass_directive_to_output() {
    if (!generate_pp_output)
        internal_error("pass_directive_to_output: generate_pp_output FALSE");
    // Clears the suppression set by pp_directive and reads to the end of the line, so the
    // directive is written out as a whole.
    pp_line_suppressed = FALSE;
    skip_to_end_of_directive();
}

// ---------------------------------------------------------------------------
// MISRA C rule 114: reserved and standard library names

namespace {

// clang-format off
const char* const reserved_identifier_names[] = {
    "BUFSIZ", "CHAR_BIT", "CHAR_MAX", "CHAR_MIN", "CLOCKS_PER_SEC", "DBL_DIG", "DBL_EPSILON",
    "DBL_MANT_DIG", "DBL_MAX", "DBL_MAX_10_EXP", "DBL_MAX_EXP", "DBL_MIN", "DBL_MIN_10_EXP",
    "DBL_MIN_EXP", "EDOM", "EILSEQ", "EOF", "ERANGE", "EXIT_FAILURE", "EXIT_SUCCESS", "FILE",
    "FILENAME_MAX", "FLT_DIG", "FLT_EPSILON", "FLT_MANT_DIG", "FLT_MAX", "FLT_MAX_10_EXP",
    "FLT_MAX_EXP", "FLT_MIN", "FLT_MIN_10_EXP", "FLT_MIN_EXP", "FLT_RADIX", "FLT_ROUNDS",
    "FOPEN_MAX", "HUGE_VAL", "INT_MAX", "INT_MIN", "LC_ALL", "LC_COLLATE", "LC_CTYPE",
    "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LDBL_DIG", "LDBL_EPSILON", "LDBL_MANT_DIG",
    "LDBL_MAX", "LDBL_MAX_10_EXP", "LDBL_MAX_EXP", "LDBL_MIN", "LDBL_MIN_10_EXP", "LDBL_MIN_EXP",
    "LLONG_MAX", "LLONG_MIN", "LONG_MAX", "LONG_MIN", "MB_CUR_MAX", "MB_LEN_MAX", "NULL",
    "RAND_MAX", "SCHAR_MAX", "SCHAR_MIN", "SEEK_CUR", "SEEK_END", "SEEK_SET", "SHRT_MAX",
    "SHRT_MIN", "SIGABRT", "SIGFPE", "SIGILL", "SIGINT", "SIGSEGV", "SIGTERM", "SIG_DFL",
    "SIG_ERR", "SIG_IGN", "TMP_MAX", "UCHAR_MAX", "UINT_MAX", "ULLONG_MAX", "ULONG_MAX",
    "USHRT_MAX", "WCHAR_MAX", "WCHAR_MIN", "WEOF", "_IOFBF", "_IOLBF", "_IONBF", "and",
    "and_eq", "auto", "bitand", "bitor", "break", "case", "char", "clock_t", "compl", "const",
    "continue", "default", "div_t", "do", "double", "else", "enum", "errno", "extern", "float",
    "for", "fpos_t", "goto", "if", "int", "jmp_buf", "lconv", "ldiv_t", "lldiv_t", "long",
    "mbstate_t", "not", "not_eq", "offsetof", "or", "or_eq", "ptrdiff_t", "register", "return",
    "short", "sig_atomic_t", "signed", "size_t", "sizeof", "static", "stderr", "stdin", "stdout",
    "struct", "switch", "time_t", "tm", "typedef", "union", "unsigned", "va_list", "void",
    "volatile", "wchar_t", "wctrans_t", "wctype_t", "while", "wint_t", "xor", "xor_eq",
};

// Kept in strict byte order for the binary search, like the table above. Insert new names in
// order, as the start-up check stops on a misplaced or repeated one.
const char* const standard_library_names[] = {
    "abort", "abs", "acos", "acosh", "arg", "asctime", "asin", "asinh", "assert", "atan", "atan2",
    "atanh", "atexit", "atof", "atoi", "atol", "atoll", "bsearch", "btowc", "calloc", "ceil",
    "clearerr", "clock", "copy", "cos", "cosh", "ctime", "difftime", "div", "end", "exit", "exp",
    "fabs", "fclose", "feof", "ferror", "fflush", "fgetc", "fgetpos", "fgets", "fgetwc", "fgetws",
    "floor", "fmod", "fopen", "fprintf", "fputc", "fputs", "fputwc", "fputws", "fread", "free",
    "freopen", "frexp", "fscanf", "fseek", "fsetpos", "ftell", "fwide", "fwprintf", "fwrite",
    "fwscanf", "getc", "getchar", "getenv", "gets", "getwc", "getwchar", "gmtime", "isalnum",
    "isalpha", "iscntrl", "isdigit", "isgraph", "islower", "isprint", "ispunct", "isspace",
    "isupper", "iswalnum", "iswalpha", "iswcntrl", "iswctype", "iswdigit", "iswgraph", "iswlower",
    "iswprint", "iswpunct", "iswspace", "iswupper", "iswxdigit", "isxdigit", "labs", "ldexp",
    "ldiv", "llabs", "lldiv", "localeconv", "localtime", "log", "log10", "longjmp", "malloc",
    "mblen", "mbrlen", "mbrtowc", "mbsinit", "mbsrtowcs", "mbstowcs", "mbtowc", "memchr", "memcmp",
    "memcpy", "memmove", "memset", "mktime", "modf", "perror", "pow", "printf", "putc", "putchar",
    "puts", "putwc", "putwchar", "qsort", "raise", "rand", "realloc", "remove", "rename",
    "rewind", "scanf", "setbuf", "setjmp", "setlocale", "setvbuf", "signal", "sin", "sinh",
    "snprintf", "sprintf", "sqrt", "srand", "sscanf", "start", "strcat", "strchr", "strcmp",
    "strcoll", "strcpy", "strcspn", "strerror", "strftime", "strlen", "strncat", "strncmp",
    "strncpy", "strpbrk", "strrchr", "strspn", "strstr", "strtod", "strtof", "strtok", "strtol",
    "strtold", "strtoll", "strtoul", "strtoull", "strxfrm", "swprintf", "swscanf", "system",
    "tan", "tanh", "time", "tmpfile", "tmpnam", "tolower", "toupper", "towctrans", "towlower",
    "towupper", "ungetc", "ungetwc", "vfprintf", "vfscanf", "vfwprintf", "vfwscanf", "vprintf",
    "vscanf", "vsnprintf", "vsprintf", "vsscanf", "vswprintf", "vswscanf", "vwprintf", "vwscanf",
    "wcrtomb", "wcscat", "wcschr", "wcscmp", "wcscoll", "wcscpy", "wcscspn", "wcsftime",
    "wcsfxtime", "wcslen", "wcsncat", "wcsncmp", "wcsncpy", "wcspbrk", "wcsrchr", "wcsrtombs",
    "wcsspn", "wcsstr", "wcstod", "wcstof", "wcstok", "wcstol", "wcstold", "wcstoll", "wcstombs",
    "wcstoul", "wcstoull", "wcsxfrm", "wctob", "wctomb", "wctrans", "wctype", "wmemchr",
    "wmemcmp", "wmemcpy", "wmemmove", "wmemset", "wprintf", "wscanf",
};
// clang-format on

// Byte-wise binary search of a name of the given length.
template <size_t N>
a_boolean name_in_table(const char* const (&table)[N], const char* name, size_t length) {
    size_t low = 0;
    size_t high = N;
    while (low < high) {
        size_t mid = (low + high) / 2;
        const char* entry = table[mid];
        size_t entry_length = std::strlen(entry);
        int c = std::memcmp(entry, name, std::min(entry_length, length));
        // When the common part is equal, the shorter string sorts first. Looking for "do" at the
        // entry "double", two bytes match and the entry is longer, so the search goes on in the
        // lower half.
        if (c == 0)
            c = entry_length < length ? -1 : entry_length > length ? 1 : 0;
        if (c == 0)
            return TRUE;
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return FALSE;
}

} // namespace

a_boolean is_standard_library_name(const char* name) {
    return name_in_table(standard_library_names, name, std::strlen(name));
}

// Checks the current token, which has to be the macro name. Returns TRUE if the name was reported
// and FALSE if it is not in either table or the rule is off.
a_boolean check_reserved_macro_name() {
    if (!misra_rule_enabled(114) || curr_token != tok_identifier || !curr_token_text)
        return FALSE;
    if (!name_in_table(reserved_identifier_names, curr_token_text, curr_token_length) &&
        !name_in_table(standard_library_names, curr_token_text, curr_token_length))
        return FALSE;
    diag_at(es_discretionary_error, msg_misra_reserved_name, &curr_token_pos);
    return TRUE;
}

a_boolean reserved_name_tables_sorted() {
    auto sorted = [](const char* const* table, size_t n) {
        for (size_t k = 1; k < n; ++k) {
            // Equal neighbours fail as well, so duplicates are caught. The order is by byte value:
            // "SIGTERM" comes before "SIG_DFL" because "T" is less than "_".
            if (std::strcmp(table[k - 1], table[k]) >= 0)
                return false;
        }
        return true;
    };
    return sorted(reserved_identifier_names, std::size(reserved_identifier_names)) &&
           sorted(standard_library_names, std::size(standard_library_names));
}

// ---------------------------------------------------------------------------
// Preprocess-only runs and preinclude files

namespace {

// A preinclude file (or a file it includes) is still being read.
a_boolean reading_preinclude() {
    // The whole stack is searched, not just its top, so a file included by a preinclude file
    // counts too.
    for (int k = 1; k <= source_file_stack_depth; ++k) {
        if (source_file_stack[k].flags & sfs_preinclude_file)
            return TRUE;
    }
    return FALSE;
}

// The output setting while the preinclude files are read without output.
a_boolean preinclude_scan_active = FALSE;
a_boolean output_after_preincludes = FALSE;

} // namespace

void preinclude_file_ended() {
    // The output comes back as soon as the last preinclude ends, before the
    // primary file's lines are read by the same scan.
    if (preinclude_scan_active && !reading_preinclude()) {
        // Clearing this flag also ends the loop in scan_preinclude_files, since the call can come
        // while that loop is inside get_token.
        preinclude_scan_active = FALSE;
        generate_pp_output = output_after_preincludes;
    }
}

void scan_preinclude_files() {
    if (!reading_preinclude())
        return;
    // The wanted setting must be saved before output is turned off, as preinclude_file_ended
    // restores it from here.
    output_after_preincludes = generate_pp_output;
    preinclude_scan_active = TRUE;
    generate_pp_output = FALSE;
    while (preinclude_scan_active && get_token() != tok_end_of_source) {
    }
    // Covers the case where the loop stopped at the end of the source; it does nothing if output
    // has already been restored.
    preinclude_file_ended();
}

void start_preprocessing_output() {
    // Must be set before the preincludes are scanned, because that scan turns generate_pp_output
    // off for a while and expansion would then be disabled too.
    macro_expansion_enabled = generate_pp_output;
    pp_token_mode = TRUE;
    scan_preinclude_files();
    // The tokens themselves are not used; reading them carries out the directives.
    while (get_token() != tok_end_of_source) {
    }
    if (generate_pp_output)
        gen_pp_output_for_curr_line();
}

void preproc_one_time_init() {
    free_memory(conditional_stack);
    conditional_stack = nullptr;
    conditional_stack_capacity = 0;
    // name_in_table finds names reliably only in sorted tables, so a wrong order stops the program
    // at start-up instead of making lookups miss.
    if (!reserved_name_tables_sorted())
        internal_error("preproc_one_time_init: reserved name tables are not sorted");
}

// Returns the conditional state and lexer modes to their defaults, in case the last unit ended
// inside a directive or a skipped group. The stack's memory is kept for reuse.
void preproc_init_for_trans_unit() {
    pp_if_depth = -1;
    file_if_base = -1;
    in_directive_line = FALSE;
    skipping_group = FALSE;
    pp_token_mode = FALSE;
    macro_expansion_enabled = TRUE;
    string_concatenation_enabled = TRUE;
    digit_sequence_mode = FALSE;
    angle_header_name_mode = FALSE;
    quoted_header_name_mode = FALSE;
    in_if_expression = FALSE;
    directive_error_reported = FALSE;
}
