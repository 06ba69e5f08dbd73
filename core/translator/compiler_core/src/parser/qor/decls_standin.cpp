// Stand-in: constructs whose code comes with later parts of the front end
// (see decls_standin.h).
#include "parser/qor/decls_standin.h"

#include "parser/qor/error.h"

a_token_kind scan_namespace_definition() {
    internal_error("scan_namespace_definition: namespaces are not available yet");
}

void scan_using_declaration_or_directive() {
    internal_error("scan_using_declaration_or_directive: using-declarations are not available yet");
}

a_token_kind scan_template_or_explicit_instantiation(a_boolean) {
    internal_error("scan_template_or_explicit_instantiation: templates are not available yet");
}

a_boolean class_needs_nontrivial_special_member(a_type*, a_boolean) {
    internal_error("class_needs_nontrivial_special_member: classes are not available yet");
}
