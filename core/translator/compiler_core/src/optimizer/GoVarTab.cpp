// Stand-in: the variable table until its owner builds renumbering and the pointer scan.

#include "optimizer/GoVarTab.h"

#include "console/MsConsole.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

bool GoVarTab::SymbolLess::operator()(const PaSymbol* a, const PaSymbol* b) const {
    return PaSymbolLess(a, b);
}

GoVarTab::~GoVarTab() {
    for (GoVar* variable : declared_)
        delete variable;
    for (GoVar* variable : pending_)
        delete variable;
}

GoVar* GoVarTab::At(uint32_t n) const {
    if (n >= variables_.size()) {
        GeCheck(false, "GoVarTab index out of range");
        return nullptr;
    }
    return variables_[n];
}

GoVar* GoVarTab::Find(PaSymbol* symbol, uint32_t instance) const {
    auto range = bySymbol_.equal_range(symbol);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->Instance() == instance)
            return it->second;
    }
    return nullptr;
}

GoVar* GoVarTab::FindOrCreate(PaSymbol* symbol, uint32_t instance) {
    if (GoVar* found = Find(symbol, instance))
        return found;
    if (!symbol->AsVariableSymbol())
        MsConsole::Instance().ReportInternalError("CreateVariable", "Not a variable");
    GoVar::Real* variable = new GoVar::Real(symbol->Type(), Size(), symbol, instance, 0);
    declared_.push_back(variable);
    bySymbol_.emplace(symbol, variable);
    variables_.push_back(variable);
    return variable;
}

GoVar::Sub* GoVarTab::NewVariable(GoVar* container, PaType* type, const char* name,
                                  int32_t offset) {
    GoVar::Sub* variable = new GoVar::Sub(type, Size(), container, name ? name : "???", offset);
    pending_.push_back(variable);
    return variable;
}

GoVar::Indirect* GoVarTab::NewIndirectVariable(GoVar* pointer, PaType* type) {
    GoVar::Indirect* variable = new GoVar::Indirect(type, Size(), pointer);
    pending_.push_back(variable);
    return variable;
}

GoVar::Real* GoVarTab::NewTemporary(PaType* type, bool pending) {
    GoVar::Real* variable =
        new GoVar::Real(type, static_cast<uint32_t>(declared_.size()), nullptr, 0, 0);
    (pending ? pending_ : declared_).push_back(variable);
    return variable;
}
