/*
 * Counts the data objects and functions it is given between StartModule and EndModule, deletes
 * each function as it arrives, and reports the two totals in one internal error unless the console
 * already holds errors.
 */
#include "optimizer/GoInputStandIn.h"

#include "console/MsConsole.h"
#include "parser/GoBuilderModule.h"

#include <string>

GoInputStandIn& GoInputStandIn::Instance() {
    static GoInputStandIn input;
    return input;
}

void GoInputStandIn::StartModule(const OgModuleRecord&) {
    dataObjects_ = 0;
    functions_ = 0;
}

void GoInputStandIn::DataObject(PaSymbol*, uint32_t, const std::vector<PaSymbol*>&) {
    ++dataObjects_;
}

void GoInputStandIn::Function(PaSymbol*, GoEnterCvm* entry, const std::vector<PaSymbol*>&,
                              uint32_t, const std::vector<PaSymbol*>&, uint8_t, uint8_t) {
    ++functions_;
    // The entry is not kept, so nothing may use it after this call.
    GoBuilderDeleteFunction(entry);
}

void GoInputStandIn::EndModule() {
    if (MsConsole::Instance().ErrorCount() != 0)
        return;
    auto count = [](unsigned n, const char* one, const char* many) {
        // Picks the singular for exactly 1, so 0 gives "0 functions" and 1 gives "1 function".
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    MsConsole::Instance().ReportInternalError(
        "GoInput - EndModule", "code generation is not available yet (" +
                                   count(dataObjects_, "data object", "data objects") + ", " +
                                   count(functions_, "function", "functions") + ")");
}
