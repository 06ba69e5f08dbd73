#pragma once

// Stand-in: the MAXQ back end's target control. Only what the bridge asks so
// far is answered (pointer conversions from the memory table, default memories
// of declarations and pointees, attributes taken as given); the declaration
// checks and their "Ta" messages come with the back end.

#include "parser/qor_specific/PaTargetControl.h"
#include "target/maxq/TaTargetConfig.h"

class TBeTargetControl : public PaTargetControl {
public:
    // intrinsics: the MAXQ intrinsic handler (none yet); flag: segment
    // pragmas are supported.
    TBeTargetControl(void* intrinsics, const TaMemoryAttributeTable& table, bool flag);

    PaType* ApplyMemory(PaType* type, unsigned memory, const DiSourcePosition& position) override;
    PaType* ApplyFunctionTypeAttribute(PaType* type, unsigned n,
                                       const DiSourcePosition& position) override;
    PaType* ApplyDataTypeAttribute(PaType* type, unsigned n,
                                   const DiSourcePosition& position) override;
    PaType* ApplyInterrupt(PaType* type, const DiSourcePosition& position) override;
    PaType* ApplyTrap(PaType* type, const DiSourcePosition& position) override;
    PaType* ApplyMonitor(PaType* type, const DiSourcePosition& position) override;
    PaType* ApplyTask(PaType* type, const DiSourcePosition& position) override;
    PaType* OkToPointTo(PaType* type, const DiSourcePosition& position) override;
    PaType* SegmentType(const char* name, PaType* type, const DiSourcePosition& position) override;
    bool CheckDataDeclaration(PaSymbol* symbol, unsigned flags, PaDataSymbol* data,
                              bool initialized, const DiSourcePosition& position) override;
    bool CheckRoutineDeclaration(PaFunctionSymbol* routine,
                                 const DiSourcePosition& position) override;
    bool CheckInitializer(PaDataSymbol* data, const DiSourcePosition& position) override;
    unsigned RequiredAlignment(PaDataSymbol* data) override;
    bool CheckCallWithCallee(PaFunctionSymbol* caller, PaType* functionType,
                             const DiSourcePosition& position, PaFunctionSymbol* callee) override;
    bool CheckCall(PaFunctionSymbol* caller, PaType* functionType,
                   const DiSourcePosition& position) override;
    bool TypesCompatible(const PaType* a, const PaType* b, uint32_t* option) override;
    PaType* CompositePointerType(PaType* a, PaType* b, uint32_t* option) override;
    bool CanReinterpret(const PaType* a, const PaType* b, uint32_t* option) override;
    bool RoutineMayBeRemoved(PaFunctionSymbol* routine) override;
    bool VariableMayBeRemoved(PaVariableSymbol* variable) override;
    bool CallSiteQuery(PaFunctionSymbol* routine, int n) override;
    bool CallQuery(PaFunctionSymbol* routine, int n) override;
    void* Segment(const char* name, int kind, bool memoryGiven, unsigned memory,
                  const DiSourcePosition& position, bool memoryPragma) override;
    bool PointerConverts(uint16_t fromParst, uint16_t toParst) override;
    bool HasCompanionRoutine(PaFunctionSymbol* routine) override;

    const TaMemoryAttributeTable& Table() const { return table_; }

private:
    TaMemoryAttributeTable table_;
};
