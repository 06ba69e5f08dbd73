#include "parser/PaCompileStep.h"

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
    // The unit's parse reports that compiling is not available yet, which
    // ends the compilation before the wrap-up.
    process_translation_unit(primary_source_file_name, TRUE);
    fe_wrapup();
    if (!preprocess_only)
        start_back_end();
    release_il_memory();
    return 0;
}

void BackEndEntry() {}
