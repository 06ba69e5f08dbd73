#include "parser/PaCompileStep.h"

#include "console/MsConsole.h"
#include "parser/qor/host_envir.h"

#include <cstdio>

int CompileStep() {
    // The front end is not there yet: check that the source can be read and
    // say plainly that nothing was compiled.
    FILE* file = OpenSourceFile(PaSourceFileName.c_str());
    if (!file) {
        MsConsole::Instance().ReportInternalError(
            "CompileStep", "cannot open source file \"" + PaSourceFileName + "\"");
        return 0;
    }
    std::fclose(file);
    MsConsole::Instance().ReportInternalError(
        "CompileStep",
        "compiling is not available yet; \"" + PaSourceFileName + "\" was not compiled");
    return 0;
}

void BackEndEntry() {}
