// Stand-in: function definitions come with the function-definition and
// statement code.
#include "parser/qor/func_def.h"

#include "parser/qor/error.h"

a_symbol* scan_function_definition(identifier_locator*, a_type*, decl_parse_state*,
                                   a_storage_class, a_decl_routine_info*, decl_specifier_info*,
                                   decl_position_block*) {
    internal_error("scan_function_definition: function definitions are not available yet");
}
