/*
 * Parses the primary source file and, unless only preprocessing, starts the back end through a
 * callback before the intermediate memory is released.
 */
#include "parser/PaCompileStep.h"

#include "parser/PaMisra.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/trans_unit.h"
#include "util/GeTracer.h"

void (*PaBackEndCallback)() = nullptr;
GeTracerScope* PaParserScope = nullptr;

void PaStartBackEnd() {
    // The parser's scope ends before the back end runs; clearing the pointer keeps a second call
    // from deleting it again.
    delete PaParserScope;
    PaParserScope = nullptr;
    if (PaBackEndCallback)
        PaBackEndCallback();
}

int PaCompile() {
    misra_report_rules();
    fe_one_time_init();
    // The parser subsystem handed the source names and the search lists over.
    reset_trans_unit_list();
    process_translation_unit(primary_source_file_name, TRUE);
    fe_wrapup();
    if (!preprocess_only)
        PaStartBackEnd();
    release_il_memory();
    return 0;
}
