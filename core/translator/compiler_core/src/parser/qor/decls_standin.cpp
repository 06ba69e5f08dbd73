// Stand-in: constructs whose code comes with later parts of the front end
// (see decls_standin.h).
#include "parser/qor/decls_standin.h"

#include "parser/qor/error.h"

a_token_kind scan_template_or_explicit_instantiation(a_boolean) {
    internal_error("scan_template_or_explicit_instantiation: templates are not available yet");
}
