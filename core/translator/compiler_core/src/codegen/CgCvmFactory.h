#pragma once

// The code generator's tree factory: the optimizer builds each function's
// trees through it. It chooses the target interface and calling convention of
// the function, creates the function's forest with its entry statement,
// checks every node it is asked to make, turns calls into argument lists laid
// out by the calling convention, decomposes conversions into steps the target
// supports, rewrites assignments of aggregates into block moves and passes
// statements, blocks and debug statements on to the forest.

#include "backend/BeCvmFactory.h"
#include "codegen/CgCvmForest.h"

#include <cstdint>
#include <utility>
#include <vector>

class BeCallingConvention;
class CgCvmForest;
class CgFunctionInfo;
class CgInterface;
class CgLocationSet;
class CgVariableLocation;
class CgVariableTab;

class CgCvmFactory : public BeCvmFactory {
public:
    // Takes the convention and the interface of the one target it serves.
    CgCvmFactory(BeCallingConvention* convention, CgInterface* target);
    ~CgCvmFactory() override;
    CgCvmFactory(const CgCvmFactory&) = delete;
    CgCvmFactory& operator=(const CgCvmFactory&) = delete;

    // The forest passes to the caller.
    CgCvmForest* CreateForest(PaSymbol* function, DiStatement* debugStatement,
                              const BeForestSettings& settings) override;
    CgCvm* AsmCvm(PaInlineAsmStatementInfo* statement) override;
    CgCvm* ConstCvm(PaType* type, const SsValue& value) override;
    // A located variable's direct address is a constant holding the address.
    CgCvm* VariableCvm(int32_t kind, PaType* type, BeLocation* location) override;
    CgCvm* FunctionCvm(PaType* type, PaSymbol* function) override;
    CgCvm* LabelCvm() override;
    CgCvm* JumpCvm(int32_t kind, CgCvm* target, CgCvm* condition) override;
    CgCvm* FCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                    const BeCallParts& parts, int32_t kind) override;
    CgCvm* VCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                    const BeCallParts& parts, uintptr_t word1, uintptr_t word2,
                    uintptr_t word3) override;
    CgCvm* IntrinsicCvm(PaType* resultType, void* descriptor, CgCvm* first, CgCvm* second,
                        const BeCallParts& parts) override;
    // A chain of conversions, one width at a time; the value itself for
    // equal parsts.
    CgCvm* CastCvm(PaType* source, PaType* destination, CgCvm* value) override;
    CgCvm* BitCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                  uint32_t bitOffset, uint32_t bitWidth, BeLocationSet* access, CgCvm* address,
                  CgCvm* value) override;
    CgCvm* IncDecCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                     BeLocationSet* access, int32_t amount, CgCvm* address) override;
    CgCvm* SwitchCvm(PaType* type, BeSwitchTable* table, CgCvm* value) override;
    BeSwitchTable* SwitchTable(uint64_t cases) override;
    CgCvm* IndCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                  BeLocationSet* access, CgCvm* first, CgCvm* second, uint32_t number) override;
    // A store, or a block move for an aggregate.
    CgCvm* AssignCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                     BeLocationSet* access, CgCvm* destination, CgCvm* value) override;
    CgCvm* QMarkCvm(PaType* type, CgCvm* first, CgCvm* second, void* third) override;
    CgCvm* OperatorCvm(int32_t kind, PaType* type, CgCvm* first, CgCvm* second) override;
    void AddDebugStatement(DiStatement* statement, const BeImmutableLocationSet& uses) override;
    void AddStatement(CgCvm* tree) override;
    void EndBlock(uint32_t weight) override;
    BeLocation* NewVariableLocation(PaType* type, bool inRegister, PaSymbol* symbol,
                                    uint32_t instance, bool marker) override;
    // The home location of the parameter, after the statements that copy it
    // there; null when the parameter is not wanted.
    BeLocation* ParameterLocation(PaType* type, PaSymbol* symbol, bool inRegister, bool wanted,
                                  uint32_t index, bool marker) override;
    void FlushParameterConversions() override;
    // A work-segment location without a symbol (a register temporary when
    // asked for one).
    BeLocation* TemporaryLocation(PaType* type, bool inRegister, uint64_t size,
                                  bool marker) override;
    BeLocation* Constant(PaType* type, bool inRegister, const CgConstantObject* constant,
                         bool marker) override;
    BeLocationSet* NewLocationSet() override;
    void StartModule() override {}
    void EndModule() override {}

    CgCvmForest* Forest() const { return forest_; }
    // Where the function's result address is kept, or null.
    CgVariableLocation* ReturnValueLocation() const { return returnValue_; }
    int32_t StatementParst() const { return statementParst_; }

private:
    struct PendingConversion {
        PaType* sourceType;
        CgVariableLocation* source;
        PaType* destinationType;
        CgVariableLocation* destination;
    };

    int32_t ParstOf(PaType* type) const;
    bool Ready(const char* where) const;
    CgLocationSet* SetOf(BeLocationSet* set) const;
    CgLocationSet* SetWith(CgVariableLocation* location);
    // A load of the location through its address.
    CgCvm* LoadOf(PaType* type, CgVariableLocation* location);
    void CopyStatement(PaType* sourceType, CgVariableLocation* source, PaType* destinationType,
                       CgVariableLocation* destination, bool convert, bool parameter);
    CgCvm* MakeCall(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                    const BeCallParts& parts, int32_t kind, const uintptr_t* words);
    // The expansion of "__va_start" and "__va_start1", or the intrinsic node
    // of a declared target intrinsic; null when the callee is no intrinsic
    // (then `handled` is false).
    CgCvm* ExpandIntrinsic(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                           const BeCallParts& parts, bool& handled);
    // A call whose hidden result temporary is replaced by the destination.
    CgCvm* RedirectCall(CgCvm* destination, CgCvm* value, BeLocationSet* access);
    CgCvm* ThunkCallStatement(CgCvm* call);
    // The alignment of what an address points to, when it is known.
    bool AddressAlignment(CgCvm* address, uint32_t& alignment) const;
    void Destroy(CgCvm* tree) const;

    CgCvmForest* forest_ = nullptr;
    CgFunctionInfo* info_ = nullptr;
    CgVariableTab* table_ = nullptr;
    CgVariableLocation* returnValue_ = nullptr;
    std::vector<std::pair<BeCallingConvention*, CgInterface*>> interfaces_;
    BeCallingConvention* convention_ = nullptr;
    CgInterface* interface_ = nullptr;
    std::vector<PendingConversion> pending_;
    int32_t statementParst_ = 0;
    int32_t returnParst_ = 0;
};
