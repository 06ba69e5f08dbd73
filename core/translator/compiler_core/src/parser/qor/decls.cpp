#include "parser/qor/decls.h"

#include "console/MsConsole.h"
#include "parser/qor/host_envir.h"

#include <string>

void translation_unit() {
    // The declaration parser does not exist yet: nothing of the unit is
    // compiled, and the compilation says so.
    std::string name = primary_source_file_name != nullptr ? primary_source_file_name : "";
    MsConsole::Instance().ReportInternalError(
        "translation_unit", "compiling is not available yet; \"" + name + "\" was not compiled");
}
