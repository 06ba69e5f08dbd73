#include "optimizer/GoCallGraphObjects.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoScope.h"

namespace {

// Frees the function, its trees and its scopes.
void DeleteFunction(GoFunctionImpl* function) {
    GoRootCvm* first = function->Statements().First();
    GoEnterCvm* entry = first ? first->AsEnter() : nullptr;
    GoScope* scope = entry ? entry->Scope() : nullptr;
    delete function;
    delete scope;
}

} // namespace

GoCallGraphObjects::~GoCallGraphObjects() { Clear(); }

void GoCallGraphObjects::AddDataObject(PaSymbol* symbol, uint32_t value,
                                       const std::vector<PaSymbol*>& references) {
    dataObjects_.push_back(DataObject{symbol, value, references});
}

void GoCallGraphObjects::AddFunction(GoFunctionImpl* function,
                                     const std::vector<PaSymbol*>& references) {
    functions_.push_back(FunctionObject{function, references});
}

void GoCallGraphObjects::RunHighLevel(BeInput*) {
    Clear();
    MsConsole::Instance().ReportInternalError("GoCallGraphObjects::RunHighLevel",
                                              "the high-level optimizer is not available yet");
}

void GoCallGraphObjects::Clear() {
    for (FunctionObject& object : functions_)
        DeleteFunction(object.function);
    functions_.clear();
    dataObjects_.clear();
}
