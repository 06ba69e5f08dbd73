// The hand-over to the back end: rebuilds one optimized function's CVM
// trees through the back end's tree factory. Made once per function by the
// function code object's generate step, after every optimizer pass.

#pragma once

#include "backend/BeImmutableLocationSet.h"
#include "optimizer/GoFunction.h"
#include "util/GeBitVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class BeCvmFactory;
class BeCvmForest;
class BeInput;
class BeLocation;
class BeLocationSet;
class BeSwitchTable;
class CgCvm;
class DiBlock;
class DiStatement;
class GoCallEffects;
class GoDataFlow;
class GoExprCvm;
class GoOptimizeSettings;
class GoRootCvm;
class GoTargetControlAdvanced;
class GoTargetSettingsImpl;
class GoVar;
class GoVarTab;
class PaSymbol;
class PaType;

// Variables in the order of their numbers.
struct GoVarNumberLess {
    bool operator()(const GoVar* a, const GoVar* b) const;
};
using GoVarSet = std::set<GoVar*, GoVarNumberLess>;

// What a call made by the operator-to-call rewriting writes completely
// (killed) and reads or writes in part (touched).
struct GoOutputCallSets {
    GoVarSet killed;
    GoVarSet touched;
};
// Looked up by call node only, never walked.
using GoOutputCallSetMap = std::map<const GoCvm*, GoOutputCallSets>;

// The back-end locations of one forest's variables.
class GoOutputLocationMap {
public:
    GoOutputLocationMap(BeCvmFactory* factory, uint8_t switch7)
        : factory_(factory), switch7_(switch7) {}

    // The cached location, or a new one.
    BeLocation* LocationOf(GoVar* variable);
    // A parameter's location; cached for the variable when there is one.
    BeLocation* Declare(PaType* type, PaSymbol* symbol, GoVar* variable, uint32_t index);
    // Records a temporary made by the operator-to-call rewriting.
    void AddTemporary(GoVar* variable, PaType* type, uint64_t size);
    // Forgets the locations (they belong to the forest that made them).
    void ClearLocations() { locations_.clear(); }

private:
    struct Temporary {
        PaType* type;
        uint64_t size;
    };
    bool RegisterCandidate(GoVar* variable, PaType* type) const;

    BeCvmFactory* factory_;
    // Looked up only, never walked.
    std::map<GoVar*, BeLocation*> locations_;
    std::map<GoVar*, Temporary> temporaries_;
    uint8_t switch7_;
};

class GoOutput {
public:
    // switch7 and switch8: those switches of the function's settings.
    GoOutput(BeCvmFactory* factory, BeInput* beInput, uint8_t switch7, uint8_t switch8,
             GoFunction* function, const GoOptimizeSettings& defaults);
    ~GoOutput();
    GoOutput(const GoOutput&) = delete;
    GoOutput& operator=(const GoOutput&) = delete;

    // The function's back-end forests in hand-over order: none, one, or two
    // when a covariant-return companion splits the function.
    std::vector<BeCvmForest*> Generate(GoFunction* function);

    // Puts the expression in place of the first thunk call of the root and
    // deletes the call.
    static void ReplaceThunkCall(GoRootCvm* root, GoExprCvm* expression);
    // The back-end label of a label root.
    CgCvm* LabelOf(GoLabelCvm* label);
    // The locations of the variables whose numbers are set.
    BeLocationSet* LocationSetOfBits(const GeBitVector& bits);
    BeLocationSet* LocationSetOfVars(const GoVarSet& variables);
    // The locations of the variables visible in the debug block.
    BeImmutableLocationSet VisibleLocations(DiBlock* scope, uint32_t instance);
    // The back-end level of a level class.
    static uint8_t BackEndLevel(int32_t levelClass);
    // True when the value is known to be 0 or 1.
    static bool IsZeroOrOne(const GoCvm* node);
    // The conversions the back end does not take, rewritten.
    static void FlipFloatJumps(GoRootCvm* root);
    static void NormalizeBooleans(GoRootCvm* root);

    GoOutputCallSetMap& CallSets() { return callSets_; }
    GoOutputLocationMap& LocationMap() { return locationMap_; }

private:
    struct MemoryAccess {
        bool isVolatile;
        PaType* type;
    };

    BeCvmForest* BuildForest(GoFunction* function, bool main);
    void MoveThunkArguments(GoFunction* function);
    PaSymbol* MakeWrapper(GoFunction* function);
    void DeclareParameters(const std::vector<PaSymbol*>& parameters, const GeBitVector& dead);
    CgCvm* ConvertRoot(GoRootCvm* root);
    CgCvm* ConvertExpr(GoExprCvm* node);
    CgCvm* ConvertNode(GoExprCvm* node, CgCvm* first, CgCvm* second);
    CgCvm* ConvertCall(GoExprCvm* node, CgCvm* first, CgCvm* second);
    BeSwitchTable* ConvertSwitchTable(GoSwitchCvm* root);
    static MemoryAccess MemoryAccessInfo(const GoExprCvm* node);
    BeLocationSet* LocationSetOfVar(const GoIndExprCvm* node);
    BeLocationSet* AccessedLocations(const GoIndExprCvm* node);
    // The join of what the call reads and writes, minus the excluded
    // variables.
    BeLocationSet* TouchedByCall(const GoCvm* call);
    void ResetForestCaches();

    GoSimpleMaker& maker_;
    BeCvmFactory* factory_;
    GoOutputLocationMap locationMap_;
    // Looked up only, never walked.
    std::map<GoLabelCvm*, CgCvm*> labels_;
    GoVarTab& varTab_;
    GoTargetControlAdvanced* targetControl_;
    BeInput* beInput_;
    std::unique_ptr<GoCallEffects> callEffects_;
    const GoOptimizeSettings& defaults_;
    GoDataFlow* dataFlow_;
    std::map<std::vector<uint32_t>, BeLocationSet*> bitSets_;
    GoTargetSettingsImpl& targetSettings_;
    uint8_t switch8_;
    // Looked up only, never walked.
    std::unique_ptr<std::map<std::pair<DiBlock*, uint32_t>, BeImmutableLocationSet>> visible_;
    PaSymbol* wrapper_ = nullptr;
    GoOutputCallSetMap callSets_;
    GoOutputThunkInfo thunk_;
    GoFunction* function_;
};
