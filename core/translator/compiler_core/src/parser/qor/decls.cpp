#include "parser/qor/decls.h"

#include "console/MsConsole.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/lexical.h"
#include "parser/qor/symbol_tbl.h"

#include <string>

void translation_unit() {
    // The declaration parser does not exist yet: nothing of the unit is
    // compiled, and the compilation says so.
    std::string name = primary_source_file_name != nullptr ? primary_source_file_name : "";
    MsConsole::Instance().ReportInternalError(
        "translation_unit", "compiling is not available yet; \"" + name + "\" was not compiled");
}

// Stand-in: the MISRA C checks of declarations come with the declaration code.
// Keywords and macros hide nothing.
void check_misra_hidden_identifier(a_symbol* symbol) {
    if (symbol->kind == sk_keyword || symbol->kind == sk_macro)
        return;
    if (misra_rule_enabled(21) || misra_rule_enabled(12))
        internal_error("check_misra_hidden_identifier: MISRA C rules 12 and 21 are not "
                       "available yet");
}

// Stand-in: declaring variables and routines comes with the declaration code.
a_symbol* redeclare_out_of_scope_extern(a_symbol*, identifier_locator*) {
    internal_error("redeclare_out_of_scope_extern: declaring variables and routines is not "
                   "available yet");
}

// Stand-in: declaration specifiers are not scanned yet; the keywords that
// start a type are recognised, typedef names are not.
a_boolean token_starts_declaration(a_boolean) {
    switch (curr_token) {
    case tok_char:
    case tok_short:
    case tok_int:
    case tok_long:
    case tok_signed:
    case tok_unsigned:
    case tok_float:
    case tok_double:
    case tok_void:
    case tok_const:
    case tok_volatile:
    case tok_struct:
    case tok_union:
    case tok_enum:
    case tok_bool:
    case tok_bool_c:
    case tok_wchar_t:
        return TRUE;
    default:
        return FALSE;
    }
}

// Stand-in: type-ids come with the declaration parser.
a_type* scan_type_id() {
    internal_error("scan_type_id: type names are not available yet");
}
