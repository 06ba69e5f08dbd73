#pragma once

// The interface through which the optimizer hands each function to the back
// end: it builds the code generator's trees itself, one node kind per
// operation, and the locations, location sets and switch tables they refer
// to. Nodes and locations belong to the forest being built.

#include "backend/BeImmutableLocationSet.h"

#include <cstdint>
#include <string>
#include <vector>

class BeLocation;
class BeLocationSet;
class BeCvmForest;
class BeSwitchTable;
class CgCvm;
class CgCvmForest;
class DiCallPoint;
class DiStatement;
class PaInlineAsmStatementInfo;
class PaSymbol;
class PaType;
class SsValue;
struct CgConstantObject;

// The per-function settings that CreateForest passes on to the forest and the
// function information.
struct BeForestSettings {
    // The function's optimization level; 2 is taken as 3.
    uint8_t optimizationLevel = 0;
    // Selects the cost quantity of the common-subexpression decisions and of
    // the switch lowerings.
    uint8_t flagSettingB = 0;
    // 2 is taken as 3.
    uint8_t flagSettingA = 0;
    uint8_t cfiSettingB = 0;
    // The function's own words, asked with HasName.
    std::vector<std::string> names;
    // 1: the forest does not push parameters.
    int32_t intSettingA = 0;
    int32_t intSettingB = 0;
    uint8_t flagSettingC = 0;
    uint8_t flagSettingD = 0;
    // The function a covariant-return wrapper calls when it is made around
    // the call's result; null otherwise.
    PaSymbol* thunkTarget = nullptr;
};

// The parts of a call that every call maker takes.
struct BeCallParts {
    DiCallPoint* callPointRequest = nullptr;
    DiCallPoint* returnPointRequest = nullptr;
    // The locations the call writes for certain, and those it may read or
    // write.
    BeLocationSet* firstSet = nullptr;
    BeLocationSet* secondSet = nullptr;
    BeImmutableLocationSet argumentHandle;
    // The type of the called function or of a pointer to it.
    PaType* calleeType = nullptr;
    uintptr_t word = 0;
    bool flag = false;
};

class BeCvmFactory {
public:
    virtual ~BeCvmFactory() = default;

    virtual BeCvmForest* CreateForest(PaSymbol* function, DiStatement* debugStatement,
                                      const BeForestSettings& settings) = 0;
    virtual CgCvm* AsmCvm(PaInlineAsmStatementInfo* statement) = 0;
    virtual CgCvm* ConstCvm(PaType* type, const SsValue& value) = 0;
    // Kind 40 or 43.
    virtual CgCvm* VariableCvm(int32_t kind, PaType* type, BeLocation* location) = 0;
    virtual CgCvm* FunctionCvm(PaType* type, PaSymbol* function) = 0;
    virtual CgCvm* LabelCvm() = 0;
    // Kind 6, 7 or 8; the target is a label node.
    virtual CgCvm* JumpCvm(int32_t kind, CgCvm* target, CgCvm* condition) = 0;
    // A direct or thunk call (kind 3 or 5): callee, then the argument chain.
    virtual CgCvm* FCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                            const BeCallParts& parts, int32_t kind) = 0;
    // A call through a pointer with the optimizer's three further words.
    virtual CgCvm* VCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                            const BeCallParts& parts, uintptr_t word1, uintptr_t word2,
                            uintptr_t word3) = 0;
    virtual CgCvm* IntrinsicCvm(PaType* resultType, void* descriptor, CgCvm* first,
                                CgCvm* second, const BeCallParts& parts) = 0;
    virtual CgCvm* CastCvm(PaType* source, PaType* destination, CgCvm* value) = 0;
    virtual CgCvm* BitCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                          uint32_t bitOffset, uint32_t bitWidth, BeLocationSet* access,
                          CgCvm* address, CgCvm* value) = 0;
    virtual CgCvm* IncDecCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                             BeLocationSet* access, int32_t amount, CgCvm* address) = 0;
    virtual CgCvm* SwitchCvm(PaType* type, BeSwitchTable* table, CgCvm* value) = 0;
    // A table for the number of cases; it is also a BeSwitchTableInsert.
    virtual BeSwitchTable* SwitchTable(uint64_t cases) = 0;
    virtual CgCvm* IndCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                          BeLocationSet* access, CgCvm* first, CgCvm* second,
                          uint32_t number) = 0;
    virtual CgCvm* AssignCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                             BeLocationSet* access, CgCvm* destination, CgCvm* value) = 0;
    virtual CgCvm* QMarkCvm(PaType* type, CgCvm* first, CgCvm* second, void* third) = 0;
    virtual CgCvm* OperatorCvm(int32_t kind, PaType* type, CgCvm* first, CgCvm* second) = 0;
    virtual void AddDebugStatement(DiStatement* statement, const BeImmutableLocationSet& uses) = 0;
    virtual void AddStatement(CgCvm* tree) = 0;
    virtual void EndBlock(uint32_t weight) = 0;
    virtual BeLocation* NewVariableLocation(PaType* type, bool inRegister, PaSymbol* symbol,
                                            uint32_t instance, bool marker) = 0;
    virtual BeLocation* ParameterLocation(PaType* type, PaSymbol* symbol, bool inRegister,
                                          bool wanted, uint32_t index, bool marker) = 0;
    virtual void FlushParameterConversions() = 0;
    // A location for a temporary the optimizer made while handing over, of
    // the type or, without one, of the size.
    virtual BeLocation* TemporaryLocation(PaType* type, bool inRegister, uint64_t size,
                                          bool marker) = 0;
    // A register constant is refused.
    virtual BeLocation* Constant(PaType* type, bool inRegister, const CgConstantObject* constant,
                                 bool marker) = 0;
    virtual BeLocationSet* NewLocationSet() = 0;
    virtual void StartModule() = 0;
    virtual void EndModule() = 0;
};
