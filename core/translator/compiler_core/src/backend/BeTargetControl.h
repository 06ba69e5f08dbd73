#pragma once

// The back end's answers to the front end's questions about declarations:
// default memory attributes from the target's table, pointer conversions
// along the table's relation, the checks of locations, segment names,
// interrupt vectors and interrupt functions, and the dataseg and constseg
// pragmas. Misuse is reported with the "Be" messages and ends the
// declaration with PaTargetControl::Failure.

#include "backend/BeSegments.h"
#include "console/MsMessageId.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "target/maxq/TaTargetConfig.h"

#include <deque>
#include <string>

class BeTargetControl : public PaTargetControl {
public:
    // Table entries (roles) of default memory attributes.
    enum Role : int {
        kDataObject = 0,
        kAutomatic = 1,
        kLocatedFlagged = 2,
        kLocated = 3,
        kLocatedConstant = 4,
        kOtherFlagged = 5,
        kOther = 6,
        kConstant = 7,
        kFunction = 8,
        kInterruptFunction = 9,
        kMonitorFunction = 10,
        kTrapFunction = 11,
        kTaskFunction = 12,
        kCompilerObject = 13,
        kCompilerAutomatic = 14,
        kDataPointerTarget = 15,
        kFunctionPointerTarget = 16,
    };

    BeTargetControl(const TaMemoryAttributeTable& table, bool segmentPragmasSupported);

    // The front end's questions.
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
    bool FunctionPointersCompatible(const PaType* a, const PaType* b) override;
    bool CallSiteQuery(PaFunctionSymbol* routine, int n) override;
    bool CallQuery(PaFunctionSymbol* routine, int n) override;
    void* Segment(const char* name, int kind, bool memoryGiven, unsigned memory,
                  const DiSourcePosition& position, bool memoryPragma) override;
    bool PointerConverts(uint16_t fromParst, uint16_t toParst) override;
    bool HasCompanionRoutine(PaFunctionSymbol* routine) override;

    // The declaration checks.
    bool CheckDataObject(PaDataSymbol* object, unsigned flag, const DiSourcePosition& position,
                         bool resetPragmas);
    // A cast from one pointer type to another: whether it is allowed, and a
    // message of the target for the caller to report (none: no family).
    virtual bool CheckPointerCast(const PaType* first, const PaType* second, MsMessageId* message);
    bool CheckFunctionObject(PaFunctionSymbol* function, const DiSourcePosition& position);
    // A segment pragma: the name (empty: back to the default), constseg or
    // dataseg, the memory attribute it names (none: -1), whether the other
    // pragma is reset too. The snapshot of the pragmas then in force, or
    // null when none is.
    const BeSegmentSnapshot* SegmentPragma(const std::string& name, bool isConstant, int memory,
                                           bool resetOther, const DiSourcePosition& position);

    // Whether the function is an intrinsic of the target, with its id; none
    // here.
    virtual bool IsIntrinsic(PaSymbol* function, int32_t& id);

    const TaMemoryAttributeTable& Table() const { return table_; }
    // The table entry of a role, or -1 when it is not set.
    int Entry(int role) const;

protected:
    virtual bool AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                            const DiSourcePosition& position);
    virtual void CheckLocation(PaDataSymbol* object, const DiSourcePosition& position);
    virtual void CheckSegmentName(PaDataSymbol* object, unsigned flag,
                                  const DiSourcePosition& position);
    [[noreturn]] void ReportMisalignedLocation(const DiSourcePosition& position);
    virtual bool CheckFunctionDeclaration(PaFunctionSymbol* function,
                                          const DiSourcePosition& position);
    virtual bool CheckVector(PaFunctionSymbol* function, const DiSourcePosition& position);
    [[noreturn]] void ReportFunctionLocation(const DiSourcePosition& position);
    virtual void RegisterFunctionSegment(PaFunctionSymbol* function,
                                         const DiSourcePosition& position);
    [[noreturn]] void ReportMemberInterrupt(const DiSourcePosition& position);
    virtual unsigned TypeAlignment(PaType* type);
    // The pointed-to type a pointer gets for a target type; null when no
    // pointer may point to it.
    virtual PaType* DataPointerTarget(PaType* type);
    virtual PaType* FunctionPointerTarget(PaType* type);
    virtual bool PointerConversionAllowed(int fromMemory, int toMemory);
    virtual bool IsInterrupt(PaType* functionType);
    bool IsNotInterrupt(PaType* functionType) { return !IsInterrupt(functionType); }
    virtual bool IsTask(PaType* functionType);
    virtual int SegmentPragmaGetDefaultMattr(bool isConstant);
    virtual bool AcceptsSegmentPragmaMattr(int memory);

    // Reports message n of "Be" at the declaration (error level) and ends the
    // declaration.
    [[noreturn]] void Fail(uint16_t number, const DiSourcePosition& position,
                           const std::string& text = std::string());
    // Whether memory a reaches memory b along the table's conversion pairs.
    bool Reaches(int from, int to) const;

private:
    int CommonMemory(int a, int b) const;

    TaMemoryAttributeTable table_;
    uint8_t segmentPragmasSupported_;
    // The segment pragmas in force.
    uint8_t constSegActive_ = 0;
    uint8_t dataSegActive_ = 0;
    uint16_t dataSegAttribute_ = 0;
    uint16_t constSegAttribute_ = 0;
    const BeSegmentPragmaRecord* dataSegRecord_ = nullptr;
    const BeSegmentPragmaRecord* constSegRecord_ = nullptr;
    // The snapshots handed to the declarations, kept for the compilation.
    std::deque<BeSegmentSnapshot> snapshots_;
};

// Whether a data symbol has storage of its own (a definition, not a
// reference to an object defined elsewhere).
bool BeHasOwnStorage(PaDataSymbol* object);
