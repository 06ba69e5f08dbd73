#pragma once

// Preprocessing directives. Only the conditional stack that the source reader
// closes at the end of each file exists so far; the directives come with the
// preprocessor.

#include "parser/qor/fe_common.h"

#include <cstdint>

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

// Opens a conditional at the directive's position.
void push_conditional(const a_source_position* position);
// The current file ends: each conditional it left open is reported (Pz037)
// and dropped.
void report_unclosed_conditionals();

// Called by the scanner with a "#" that starts a line current: processes the
// directive line.
void pp_directive();

void preproc_one_time_init();
void preproc_init_for_trans_unit();

// Preprocess-only mode: reads the current unit's source and writes the
// preprocessing output.
void start_preprocessing_output();
