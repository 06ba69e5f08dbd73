#include "optimizer/GoCallGraphObjects.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoScope.h"

#include <string>

namespace {

// Frees the function, its trees and its scopes.
void DeleteFunction(GoFunctionImpl* function) {
    GoRootCvm* first = function->Statements().First();
    GoEnterCvm* entry = first ? first->AsEnter() : nullptr;
    GoScope* scope = entry ? entry->Scope() : nullptr;
    delete function;
    delete scope;
}

std::string Counted(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace

GoCallGraphObjects::~GoCallGraphObjects() {
    Clear();
}

void GoCallGraphObjects::AddDataObject(PaSymbol* symbol, uint32_t value,
                                       const std::vector<PaSymbol*>& references) {
    dataObjects_.push_back(DataObject{symbol, value, references});
}

void GoCallGraphObjects::AddFunction(GoFunctionImpl* function,
                                     const std::vector<PaSymbol*>& references) {
    functions_.push_back(FunctionObject{function, references});
}

// Stand-in: nothing is optimized or handed to the back end yet; the module
// ends with the count of what it held.
void GoCallGraphObjects::RunHighLevel(BeInput*) {
    std::string counts =
        Counted(dataObjects_.size(), "data object") + ", " + Counted(functions_.size(), "function");
    Clear();
    MsConsole::Instance().ReportInternalError("GoCallGraphObjects::RunHighLevel",
                                              "code generation is not available yet (" + counts +
                                                  ")");
}

void GoCallGraphObjects::Clear() {
    for (FunctionObject& object : functions_)
        DeleteFunction(object.function);
    functions_.clear();
    dataObjects_.clear();
}
