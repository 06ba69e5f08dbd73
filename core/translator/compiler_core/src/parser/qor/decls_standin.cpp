// Stand-in: constructs whose code comes with later parts of the front end
// (see decls_standin.h).
#include "parser/qor/decls_standin.h"

#include "parser/qor/error.h"

void scan_asm_declaration(a_boolean) {
    internal_error("scan_asm_declaration: asm declarations are not available yet");
}

a_token_kind scan_template_or_explicit_instantiation(a_boolean) {
    internal_error("scan_template_or_explicit_instantiation: templates are not available yet");
}
