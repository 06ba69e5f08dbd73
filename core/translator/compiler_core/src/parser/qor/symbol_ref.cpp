// Stand-in: the recording of references and declarations sets only the
// symbol's own marks (referenced, first definition's position, sequence
// number); the marks of IL entities and the checks made on uses come with the
// symbol-reference code.

#include "parser/qor/symbol_ref.h"

#include "parser/qor/symbol_tbl.h"

void record_symbol_reference(uint32_t, a_symbol* symbol, a_source_position*, a_boolean) {
    symbol->flags |= sf_referenced;
}

void record_symbol_declaration(uint32_t kinds, a_symbol* symbol, a_source_position* position,
                               a_boolean) {
    if ((kinds & rk_definition) && !(symbol->flags & sf_declaration_recorded)) {
        symbol->flags |= sf_declaration_recorded;
        symbol->position = *position;
    }
    if (symbol->sequence_number == 0)
        symbol->sequence_number = next_symbol_sequence_number();
}
