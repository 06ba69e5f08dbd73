#pragma once

// Preprocessing directives: the directive line, conditional inclusion and the
// skipping of false groups, #include, #line, #error and #warning, the names
// MISRA C rule 114 protects, and the preprocess-only run.

#include "parser/qor/fe_common.h"

#include <cstdint>
#include <string>

// An open #if, #ifdef or #ifndef.
struct a_conditional_entry {
    a_source_position position; // of the opening directive
    a_boolean else_seen;
};

extern a_conditional_entry* conditional_stack;
extern int conditional_stack_capacity;
// Index of the innermost open conditional (-1: none), and its value when the
// current file was entered: conditionals at or below it belong to includers.
extern int pp_if_depth;
extern int file_if_base;
// The current directive already reported an error: its end check is silent.
extern a_boolean directive_error_reported;
// The position of the current directive's name.
extern a_source_position directive_position;

// Opens a conditional at the directive's position.
void push_conditional(const a_source_position* position);
// The current file ends: each conditional it left open is reported (Pz037)
// and dropped.
void report_unclosed_conditionals();

// Called by the scanner with a "#" that starts a line current: processes the
// directive line and leaves the scanner at its end.
void pp_directive();
// Skips the lines of a false group up to the directive that ends it; with
// starts_alternatives, an #elif or #else of the same conditional may end it.
void skip_conditional_group(a_boolean starts_alternatives);
// Evaluates the expression of #if or #elif after the directive name.
a_boolean evaluate_if_expression();
// The end of a directive: tokens left before the newline are Pz014, a
// warning for the directives that read their own end, a discretionary error
// (unless the directive already reported an error) for the others.
void check_end_of_directive();
void check_end_of_directive_strict();
// The text of the current header-name or string-literal token without its
// delimiters, in permanent memory; escapes converted on request.
char* copy_header_name(a_boolean convert_escapes);
// The header name of an #include (or the include_alias pragma) at the scan
// position, macro-expanded when it is neither a quoted nor an angle form;
// FALSE when there is none. The name with its delimiters goes to *name.
a_boolean scan_include_header_name(std::string* name, a_source_position* position);
// The rest of the directive line goes to the preprocessing output.
void pass_directive_to_output();

// TRUE when the name is one of the standard library's routines.
a_boolean is_standard_library_name(const char* name);
// With MISRA C rule 114: Pm098 when the current identifier is a reserved or
// standard library name; TRUE when it was reported.
a_boolean check_reserved_macro_name();

// The body of a preprocess-only translation unit.
void start_preprocessing_output();
// Reads the pending preinclude files to their ends without output.
void scan_preinclude_files();
// A preinclude file ended (the source reader tells).
void preinclude_file_ended();

void preproc_one_time_init();
void preproc_init_for_trans_unit();
