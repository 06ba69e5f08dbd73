// Stand-in: expression entry points used by the declarations (see
// expr_standin.h).
#include "parser/qor/expr_standin.h"

#include "parser/qor/error.h"

void scan_template_argument_expression(a_type*, a_constant*) {
    internal_error("scan_template_argument_expression: template arguments are not available yet");
}
