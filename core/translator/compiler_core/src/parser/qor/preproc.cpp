#include "parser/qor/preproc.h"

#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"

a_conditional_entry* conditional_stack = nullptr;
int conditional_stack_capacity = 0;
int pp_if_depth = -1;
int file_if_base = -1;

void push_conditional(const a_source_position* position) {
    if (pp_if_depth + 1 >= conditional_stack_capacity) {
        conditional_stack_capacity += 30;
        conditional_stack = static_cast<a_conditional_entry*>(checked_realloc(
            conditional_stack, sizeof(a_conditional_entry) * conditional_stack_capacity));
    }
    ++pp_if_depth;
    conditional_stack[pp_if_depth].position = *position;
    conditional_stack[pp_if_depth].else_seen = FALSE;
}

void report_unclosed_conditionals() {
    while (pp_if_depth > file_if_base) {
        a_source_position position = conditional_stack[pp_if_depth].position;
        --pp_if_depth;
        error_at(37, &position);
    }
}

void pp_directive() {
    internal_error("pp_directive: preprocessing directives are not available yet");
}

void preproc_one_time_init() {
    free_memory(conditional_stack);
    conditional_stack = nullptr;
    conditional_stack_capacity = 0;
}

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
}

// Stand-in: the preprocessing output comes with the preprocessor.
void start_preprocessing_output() {
    internal_error("start_preprocessing_output: preprocessing output is not available yet");
}
