// The variable table of a function: every GoVar of the function, numbered
// densely (a variable's number is its index), so that the numbers index the
// optimizer's bit vectors. The table owns its variables.

#pragma once

#include "optimizer/GoVar.h"

#include <cstdint>
#include <map>
#include <vector>

class GoCtrlFlow;
class GoDataFlow;
class GoFunctionImpl;
class GoMaker;
class PaDataSymbol;

class GoVarTab {
public:
    GoVarTab() = default;
    GoVarTab(const GoVarTab&) = delete;
    GoVarTab& operator=(const GoVarTab&) = delete;
    ~GoVarTab();

    uint32_t Size() const { return static_cast<uint32_t>(variables_.size()); }
    // "GoVarTab index out of range" unless n is below Size.
    GoVar* At(uint32_t n) const;
    GoVar* Find(PaSymbol* symbol, uint32_t instance) const;
    GoVar* FindOrCreate(PaSymbol* symbol, uint32_t instance);
    // FindOrCreate for the symbol behind a data view, typed as the view.
    GoVar* FindOrCreateFor(PaDataSymbol* view, uint32_t instance);
    // A copy of another function's variable, for bodies copied between
    // functions.
    GoVar::Real* ImportVariable(GoVar* variable);
    // Pending until the next renumbering.
    GoVar::Sub* NewVariable(GoVar* container, PaType* type, const char* name, int32_t offset);
    GoVar::Indirect* NewIndirectVariable(GoVar* pointer, PaType* type);
    GoVar::Real* NewTemporary(PaType* type, bool pending);
    // Another declared variable on the variable's symbol, in the table at
    // once.
    GoVar::Real* NewVariableLike(GoVar* variable);

    // Runs the variable analysis over the blocks, which sets the variables'
    // alias flags (and may clear *pointerCompatible when the function casts
    // between unrelated pointers), then numbers the declared variables and
    // after them the pending ones. Whether the analysis changed anything.
    bool Renumber(GoCtrlFlow& flow, GoMaker& maker, bool split, bool scan,
                  uint8_t* pointerCompatible);
    // Gives the memory reached through a pointer variable at known offsets
    // an indirect variable of its own; whether any was made.
    bool CreateIndirectVariables(GoFunctionImpl& function, GoDataFlow& flow);

private:
    struct SymbolLess {
        bool operator()(const PaSymbol* a, const PaSymbol* b) const;
    };

    // Numbers the pending variables on after the variable vector.
    void AppendPending();

    std::multimap<PaSymbol*, GoVar*, SymbolLess> bySymbol_;
    std::vector<GoVar*> variables_;
    std::vector<GoVar*> declared_;
    std::vector<GoVar*> pending_;
};
