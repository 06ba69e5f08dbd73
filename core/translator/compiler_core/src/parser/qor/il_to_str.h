#pragma once

// IL to text: types and entities written as source text, piece by piece,
// through the caller's output routine. Only whole types of the kinds that are
// named by a word or a name can be written so far; the rest comes with the
// IL-to-text code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct an_output_control_block {
    // Receives each piece of text, in order.
    void (*output_text)(const char* text, an_output_control_block* block);
    uint8_t compilable_output;
    uint8_t expand_typedefs;
    uint8_t expand_local_typedefs;
    uint8_t c_bool_spelling;
    uint8_t keep_pointee_memory_attributes;
    uint8_t show_all_template_args;
    uint8_t print_lowered_params;
    uint8_t always_typedef_names;
    // The caller's own data, for its output routine.
    void* output_data;
};

void init_output_control_block(an_output_control_block* block);

// A whole type ("<null-type>" for null).
void form_type(a_type* type, an_output_control_block* block);
