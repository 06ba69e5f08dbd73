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

// The include search lists as the parser options will give them: the
// command-line directories (there are no -I options yet), then the primary
// file's directory in front of the quoted list.
void set_up_search_lists() {
    angle_include_dirs = quoted_include_dirs;
    if (char* full = full_path_name(primary_source_file_name, FALSE))
        add_to_name_list(copy_directory_part(full), &quoted_include_dirs,
                         &quoted_include_dirs_tail);
}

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
    primary_source_file_name = PaSourceFileName.c_str();
    set_up_search_lists();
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
