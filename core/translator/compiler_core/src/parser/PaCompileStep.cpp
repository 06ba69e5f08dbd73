#include "parser/PaCompileStep.h"

#include "console/MsConsole.h"
#include "driver/CompileDriver.h"
#include "parser/PaMisra.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/trans_unit.h"
#include "util/GeTracer.h"

namespace {

// Closes the "Parser" scope and runs the back end.
void start_back_end() {
    delete ParserScope;
    ParserScope = nullptr;
    if (BackEndHook)
        BackEndHook();
}

} // namespace

int CompileStep() {
    misra_report_rules();
    fe_one_time_init();
    // The parser subsystem handed the source names and the search lists over.
    reset_trans_unit_list();
    process_translation_unit(primary_source_file_name, TRUE);
    fe_wrapup();
    // The back end does not run after front-end errors.
    if (!preprocess_only && front_end_error_count == 0)
        start_back_end();
    release_il_memory();
    return 0;
}

void BackEndEntry() {
    // Stand-in: the conversion of the IL into CVM trees and the back end
    // come later; a unit the front end accepted stops here.
    GeTracerScope scope("il2cvm + GoBuilder", false);
    MsConsole::Instance().ReportInternalError("BackEndEntry", "code generation is not available yet");
}
