// Stand-in: the variable table of a function as far as the trees, scopes and
// makers use it: numbering, lookup by symbol and instance, and the creation of
// variables. Renumbering and the pointer scan come with the table's owner.

#pragma once

#include "optimizer/GoVar.h"

#include <cstdint>
#include <map>
#include <vector>

class GoVarTab {
public:
    GoVarTab() = default;
    GoVarTab(const GoVarTab&) = delete;
    GoVarTab& operator=(const GoVarTab&) = delete;
    ~GoVarTab();

    uint32_t Size() const { return static_cast<uint32_t>(variables_.size()); }
    GoVar* At(uint32_t n) const;
    GoVar* Find(PaSymbol* symbol, uint32_t instance) const;
    GoVar* FindOrCreate(PaSymbol* symbol, uint32_t instance);
    GoVar::Sub* NewVariable(GoVar* container, PaType* type, const char* name, int32_t offset);
    GoVar::Indirect* NewIndirectVariable(GoVar* pointer, PaType* type);
    GoVar::Real* NewTemporary(PaType* type, bool pending);

private:
    struct SymbolLess {
        bool operator()(const PaSymbol* a, const PaSymbol* b) const;
    };

    std::multimap<PaSymbol*, GoVar*, SymbolLess> bySymbol_;
    std::vector<GoVar*> variables_;
    std::vector<GoVar*> declared_;
    std::vector<GoVar*> pending_;
};
