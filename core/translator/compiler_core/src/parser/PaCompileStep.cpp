#include "parser/PaCompileStep.h"

#include "console/MsConsole.h"
#include "parser/qor/error.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/preproc.h"

namespace {

// What the front end's initialisation and the start of a translation unit
// will do before the primary source is opened, as far as opening it needs.
void start_front_end() {
    host_envir_early_init();
    mem_manage_one_time_init();
    init_memory_regions();
    il_alloc_one_time_init();
    switch_il_header_layout();
    host_envir_one_time_init();
    lexical_init();
    preproc_one_time_init();
    preproc_init_for_trans_unit();
    error_init_for_trans_unit();
    host_envir_init_for_trans_unit();
    reset_scanner_globals();
    primary_source_file_name = PaSourceFileName.c_str();
    // The search lists as the bridge sets them up: the command-line
    // directories (there are no -I options yet), then the primary file's
    // directory in front of the quoted list.
    angle_include_dirs = quoted_include_dirs;
    if (char* full = full_path_name(primary_source_file_name, FALSE))
        add_to_name_list(copy_directory_part(full), &quoted_include_dirs,
                         &quoted_include_dirs_tail);
}

} // namespace

int CompileStep() {
    // Only the source file is opened so far: a missing one stops the
    // compilation with the front end's fatal error. Then say plainly that
    // nothing was compiled.
    start_front_end();
    open_source_file_for_input(PaSourceFileName.c_str(), 0);
    MsConsole::Instance().ReportInternalError("CompileStep", "compiling is not available yet; \"" +
                                                                 PaSourceFileName +
                                                                 "\" was not compiled");
    return 0;
}

void BackEndEntry() {}
