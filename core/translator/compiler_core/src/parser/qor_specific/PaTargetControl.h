#pragma once

// The questions the bridge and the front end's hooks ask the target about
// declarations and types. The back end's target control answers them; any
// answer may throw Failure, which every caller takes as a refusal.

#include "parser/DiSourcePosition.h"

#include <cstdint>

class PaType;
class PaPointerType;
class PaFunctionType;
class PaSymbol;
class PaDataSymbol;
class PaVariableSymbol;
class PaFunctionSymbol;

class PaTargetControl {
public:
    class Failure {};

    virtual ~PaTargetControl() = default;

    // The type placed in memory n, or null when the memory cannot apply.
    virtual PaType* ApplyMemory(PaType* type, unsigned memory,
                                const DiSourcePosition& position) = 0;
    // Function type attribute n + 4 applied to a function type, or null.
    virtual PaType* ApplyFunctionTypeAttribute(PaType* type, unsigned n,
                                               const DiSourcePosition& position) = 0;
    virtual PaType* ApplyDataTypeAttribute(PaType* type, unsigned n,
                                           const DiSourcePosition& position) = 0;
    virtual PaType* ApplyInterrupt(PaType* type, const DiSourcePosition& position) = 0;
    virtual PaType* ApplyTrap(PaType* type, const DiSourcePosition& position) = 0;
    virtual PaType* ApplyMonitor(PaType* type, const DiSourcePosition& position) = 0;
    virtual PaType* ApplyTask(PaType* type, const DiSourcePosition& position) = 0;
    // The pointer type to the type, or null when the target cannot point to it.
    virtual PaType* OkToPointTo(PaType* type, const DiSourcePosition& position) = 0;
    virtual PaType* SegmentType(const char* name, PaType* type,
                                const DiSourcePosition& position) = 0;
    virtual bool CheckDataDeclaration(PaSymbol* symbol, unsigned flags, PaDataSymbol* data,
                                      bool initialized, const DiSourcePosition& position) = 0;
    virtual bool CheckRoutineDeclaration(PaFunctionSymbol* routine,
                                         const DiSourcePosition& position) = 0;
    virtual bool CheckInitializer(PaDataSymbol* data, const DiSourcePosition& position) = 0;
    virtual unsigned RequiredAlignment(PaDataSymbol* data) = 0;
    virtual bool CheckCallWithCallee(PaFunctionSymbol* caller, PaType* functionType,
                                     const DiSourcePosition& position,
                                     PaFunctionSymbol* callee) = 0;
    virtual bool CheckCall(PaFunctionSymbol* caller, PaType* functionType,
                           const DiSourcePosition& position) = 0;
    // option: four zero bytes on entry; receives a result code.
    virtual bool TypesCompatible(const PaType* a, const PaType* b, uint32_t* option) = 0;
    virtual PaType* CompositePointerType(PaType* a, PaType* b, uint32_t* option) = 0;
    virtual bool CanReinterpret(const PaType* a, const PaType* b, uint32_t* option) = 0;
    virtual bool RoutineMayBeRemoved(PaFunctionSymbol* routine) = 0;
    virtual bool VariableMayBeRemoved(PaVariableSymbol* variable) = 0;
    // Whether two pointers to functions may stand for each other.
    virtual bool FunctionPointersCompatible(const PaType* a, const PaType* b) = 0;
    virtual bool CallSiteQuery(PaFunctionSymbol* routine, int n) = 0;
    virtual bool CallQuery(PaFunctionSymbol* routine, int n) = 0;
    // kind: 0 data, 1 constants.
    virtual void* Segment(const char* name, int kind, bool memoryGiven, unsigned memory,
                          const DiSourcePosition& position, bool memoryPragma) = 0;
    // A pointer of the first representation converts to the second.
    virtual bool PointerConverts(uint16_t fromParst, uint16_t toParst) = 0;
    virtual bool HasCompanionRoutine(PaFunctionSymbol* routine) = 0;
};
