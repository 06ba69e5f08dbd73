// Context lines of diagnostics (the instantiations that led to a message and
// the include chain of its file) come with the scope stack's instantiation
// levels. Until then no message has instantiation context, and asking for the
// include chain closes the message and says that it is not available.

#include "parser/qor/error.h"

a_boolean has_instantiation_context(int /*line_kind*/) {
    return FALSE;
}

// No context entry exists, so there is no line to add.
void add_instantiation_context_lines(int /*line_kind*/, a_source_position* /*position*/,
                                     int /*severity*/) {}

void add_include_stack_info(int /*severity*/, a_source_position* /*position*/) {
    issue_diag_with_context(0, nullptr, es_information, dlk_close, {});
    internal_error("add_include_stack_info: include context lines are not available yet");
}
