#pragma once

// The target's description of itself to the front end.
//
// A target describes its scalar types, memories, attributes, keywords,
// pragmas and macros through PaTypeInit and PaSetupAccessor during setup.
// PaInit records what it is told; after the options are read the parser
// subsystem checks the record (Initialize) and installs it in the front end
// (SetQorVariables, then InstallTargetDescription at the first unit).

#include <cstdint>
#include <list>
#include <string>

class SsAbstractType;
class PaTargetControl;
class TaTargetConfig;
class ClArg;
class ClGroupParser;

class PaTypeInit {
public:
    virtual ~PaTypeInit() = default;

    virtual void InitChar(const char* name, const SsAbstractType* signedType,
                          const SsAbstractType* unsignedType, uint16_t signedParst,
                          uint16_t unsignedParst, uint16_t size, uint16_t alignment,
                          uint16_t fastPreference, bool plainCharSigned) = 0;
    virtual void InitInteger(const char* name, const SsAbstractType* signedType,
                             const SsAbstractType* unsignedType, uint16_t signedParst,
                             uint16_t unsignedParst, uint16_t size, uint16_t alignment,
                             uint16_t fastPreference) = 0;
    virtual void InitBool(const char* name) = 0;
    virtual void InitBool(const char* name, uint16_t parst) = 0;
    virtual void InitWchar_t(const char* name) = 0;
    virtual void InitWchar_t(const char* name, uint16_t parst) = 0;
    virtual void InitFloat(bool nanHasHighMantissaBit, bool noSubnormals) = 0;
    virtual void InitFloat(const char* name, const SsAbstractType* type, uint16_t parst,
                           uint16_t size, uint16_t alignment) = 0;
    virtual void InitFixedPoint(const char* name, const SsAbstractType* type, uint16_t parst,
                                uint16_t size, uint16_t alignment) = 0;
    virtual void InitFunctionMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                                        uint16_t pointerParst, uint16_t size, uint16_t alignment,
                                        uint16_t memory, bool visible,
                                        const char* messageSuffix) = 0;
    virtual void InitDataMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                                    uint16_t pointerParst, uint16_t size, uint16_t alignment,
                                    uint16_t memory, bool hasHeap, const char* indexType,
                                    bool visible, const char* messageSuffix) = 0;
    virtual void AddNoVariableMemory(uint16_t memory) = 0;
    virtual void SetHeapSegmentName(uint16_t memory, const char* segment) = 0;
    virtual void SetMemoryPageSize(uint16_t memory, uint64_t pageSize) = 0;
    virtual void SetHeapMemory(uint16_t memory, uint16_t heapMemory) = 0;
    virtual void SetMemoryIntPtrType(uint16_t memory, const char* integerType) = 0;
    virtual void AddHalfSizeMemory(uint16_t memory) = 0;
    virtual void InitDataTypeAttr(const char* keyword, uint16_t number, bool available,
                                  const char* messageSuffix) = 0;
    virtual void InitFunctionTypeAttr(const char* keyword, uint16_t number, bool available,
                                      const char* messageSuffix) = 0;
    virtual void InitDataObjectAttr(const char* keyword, uint16_t number, bool available,
                                    const char* messageSuffix) = 0;
    virtual void InitFunctionObjectAttr(const char* keyword, uint16_t number, bool available,
                                        const char* messageSuffix) = 0;
    virtual void InitVoidParst(uint16_t parst) = 0;
    virtual void InitUnionParst(uint16_t parst) = 0;
    virtual void AddTypeMapperRecord(uint16_t first, uint16_t second, uint16_t third,
                                     uint32_t fourth) = 0;
    virtual void InitStructParst(uint16_t parst) = 0;
    virtual void EnableSingleMemberEquivalence() = 0;
    virtual void InitFunctionParst(uint16_t parst) = 0;
    virtual void InitArrayParst(uint16_t parst) = 0;
    virtual void SetMinStructureAlignment(uint16_t alignment) = 0;
    virtual void EnablePragmaPack(bool allowed) = 0;
    virtual void InitShiftCount(uint16_t parst) = 0;
    virtual void InitShiftCount(const char* typeName) = 0;
    virtual void SetDefaultPointerMemories(uint16_t dataMemory, uint16_t functionMemory) = 0;
    virtual void InitIntPtrT(const char* typeName) = 0;
    virtual void InitJmpBuf(uint16_t parst, uint32_t count) = 0;
    virtual void InitJmpBuf(const char* elementType, uint32_t count) = 0;
    virtual void SetThirdPointerMemory(uint16_t memory) = 0;
    virtual void SetInterruptKeyword(bool enable, bool underscoreOnly) = 0;
    virtual void SetTrapKeyword(bool enable, bool underscoreOnly) = 0;
    virtual void SetMonitorKeyword(bool enable, bool underscoreOnly) = 0;
    virtual void SetTaskKeyword(bool enable, bool underscoreOnly) = 0;
    virtual void SetNoInitKeyword(bool enable, bool underscoreOnly) = 0;
    virtual void EnableMemoryPragma(bool allowed) = 0;
    virtual void EnableFunctionPragma(bool allowed) = 0;
    virtual void SetTargetControl(PaTargetControl* control) = 0;
    virtual void VaArgumentHandling(bool stackDecreasing, uint16_t stackAlignment,
                                    bool alignmentExtraBefore) = 0;
    virtual void InitCDialectAllowed(int level, int dialect) = 0;
    virtual void EnableMultipleInheritance() = 0;
    virtual void InitPredefinedMacros(const char* name, const char* value) = 0;
    virtual const char* SetPreIncludeText(const char* text) = 0;
    virtual bool EnableFixedPointTypes() = 0;
    virtual void InitObjectPragmas(const char* name, int kind) = 0;
    virtual void DisableEnumSwitch() = 0;
    virtual void SelectBitFieldStyle() = 0;
    virtual void TruncateOversizedBitFields() = 0;
    virtual void DisallowConstDynamicInit() = 0;
    virtual void DisallowLocatedConstants() = 0;
    virtual void DisallowRoot() = 0;
    virtual void SetLittleEndian(bool little) = 0;
};

class PaSetupAccessor : public virtual PaTypeInit {
public:
    // __TID__ as "0x%04x".
    virtual void SetTargetId(uint16_t id) = 0;
    virtual void SetVersion(int version, char subversion, int buildNumber) = 0;
    virtual void SetIncludeVariable(const char* name) = 0;
    virtual void SetSourceExtension(const char* extension) = 0;
};

struct PaInitImpl;

// The preprocessing-output settings as the parser hands them over: the flags
// c (keep comments), n (preprocess only) and l (#line directives), two bytes
// that stay 0, and the output name ("-": standard output; empty: none).
struct PaPreprocSettings {
    uint8_t flags[5] = {0, 0, 0, 0, 0};
    std::string name;
};

class PaInit : public virtual PaSetupAccessor {
public:
    // The handles of the parser's language options: the group that accepts
    // them, four C language levels and two C++ dialects (null: none).
    PaInit(ClGroupParser* languageGroup, ClArg* level0, ClArg* level1, ClArg* level2,
           ClArg* level3, ClArg* dialect1, ClArg* dialect2, bool assemblerMode);
    ~PaInit() override;
    PaInit(const PaInit&) = delete;
    PaInit& operator=(const PaInit&) = delete;

    void InitChar(const char* name, const SsAbstractType* signedType,
                  const SsAbstractType* unsignedType, uint16_t signedParst, uint16_t unsignedParst,
                  uint16_t size, uint16_t alignment, uint16_t fastPreference,
                  bool plainCharSigned) override;
    void InitInteger(const char* name, const SsAbstractType* signedType,
                     const SsAbstractType* unsignedType, uint16_t signedParst,
                     uint16_t unsignedParst, uint16_t size, uint16_t alignment,
                     uint16_t fastPreference) override;
    void InitBool(const char* name) override;
    void InitBool(const char* name, uint16_t parst) override;
    void InitWchar_t(const char* name) override;
    void InitWchar_t(const char* name, uint16_t parst) override;
    void InitFloat(bool nanHasHighMantissaBit, bool noSubnormals) override;
    void InitFloat(const char* name, const SsAbstractType* type, uint16_t parst, uint16_t size,
                   uint16_t alignment) override;
    void InitFixedPoint(const char* name, const SsAbstractType* type, uint16_t parst,
                        uint16_t size, uint16_t alignment) override;
    void InitFunctionMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                                uint16_t pointerParst, uint16_t size, uint16_t alignment,
                                uint16_t memory, bool visible, const char* messageSuffix) override;
    void InitDataMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                            uint16_t pointerParst, uint16_t size, uint16_t alignment,
                            uint16_t memory, bool hasHeap, const char* indexType, bool visible,
                            const char* messageSuffix) override;
    void AddNoVariableMemory(uint16_t memory) override;
    void SetHeapSegmentName(uint16_t memory, const char* segment) override;
    void SetMemoryPageSize(uint16_t memory, uint64_t pageSize) override;
    void SetHeapMemory(uint16_t memory, uint16_t heapMemory) override;
    void SetMemoryIntPtrType(uint16_t memory, const char* integerType) override;
    void AddHalfSizeMemory(uint16_t memory) override;
    void InitDataTypeAttr(const char* keyword, uint16_t number, bool available,
                          const char* messageSuffix) override;
    void InitFunctionTypeAttr(const char* keyword, uint16_t number, bool available,
                              const char* messageSuffix) override;
    void InitDataObjectAttr(const char* keyword, uint16_t number, bool available,
                            const char* messageSuffix) override;
    void InitFunctionObjectAttr(const char* keyword, uint16_t number, bool available,
                                const char* messageSuffix) override;
    void InitVoidParst(uint16_t parst) override;
    void InitUnionParst(uint16_t parst) override;
    void AddTypeMapperRecord(uint16_t first, uint16_t second, uint16_t third,
                             uint32_t fourth) override;
    void InitStructParst(uint16_t parst) override;
    void EnableSingleMemberEquivalence() override;
    void InitFunctionParst(uint16_t parst) override;
    void InitArrayParst(uint16_t parst) override;
    void SetMinStructureAlignment(uint16_t alignment) override;
    void EnablePragmaPack(bool allowed) override;
    void InitShiftCount(uint16_t parst) override;
    void InitShiftCount(const char* typeName) override;
    void SetDefaultPointerMemories(uint16_t dataMemory, uint16_t functionMemory) override;
    void InitIntPtrT(const char* typeName) override;
    void InitJmpBuf(uint16_t parst, uint32_t count) override;
    void InitJmpBuf(const char* elementType, uint32_t count) override;
    void SetThirdPointerMemory(uint16_t memory) override;
    void SetInterruptKeyword(bool enable, bool underscoreOnly) override;
    void SetTrapKeyword(bool enable, bool underscoreOnly) override;
    void SetMonitorKeyword(bool enable, bool underscoreOnly) override;
    void SetTaskKeyword(bool enable, bool underscoreOnly) override;
    void SetNoInitKeyword(bool enable, bool underscoreOnly) override;
    void EnableMemoryPragma(bool allowed) override;
    void EnableFunctionPragma(bool allowed) override;
    void SetTargetControl(PaTargetControl* control) override;
    void VaArgumentHandling(bool stackDecreasing, uint16_t stackAlignment,
                            bool alignmentExtraBefore) override;
    void InitCDialectAllowed(int level, int dialect) override;
    void EnableMultipleInheritance() override;
    void InitPredefinedMacros(const char* name, const char* value) override;
    const char* SetPreIncludeText(const char* text) override;
    bool EnableFixedPointTypes() override;
    void InitObjectPragmas(const char* name, int kind) override;
    void DisableEnumSwitch() override;
    void SelectBitFieldStyle() override;
    void TruncateOversizedBitFields() override;
    void DisallowConstDynamicInit() override;
    void DisallowLocatedConstants() override;
    void DisallowRoot() override;
    void SetLittleEndian(bool little) override;

    void SetTargetId(uint16_t id) override;
    void SetVersion(int version, char subversion, int buildNumber) override;
    void SetIncludeVariable(const char* name) override;
    void SetSourceExtension(const char* extension) override;

    // Checks that the description is complete; every gap is an internal
    // error. Marks the description ready.
    void Initialize();
    // Installs the description and the parser's values in the front end's
    // target settings (once per run, before the front end starts).
    void SetQorVariables(const char* primarySource, const std::list<std::string>& furtherSources,
                         const std::list<std::string>& definitions,
                         const std::list<std::string>& undefinitions,
                         const std::list<std::string>& includeDirectories, int plainChar,
                         int unused1, int unused2, int unused3, const PaPreprocSettings& preproc,
                         int unused4, bool requirePrototypes, bool enableRestrict, bool useLocale,
                         const std::string& localeName, bool noPathInFileMacros,
                         bool headerContext, bool preinclude, const std::string& preincludeName);
    // The second installation step, at the primary unit: keywords,
    // attributes, the type registry and the predefined macros.
    void InstallTargetDescription();
    // The language set-up the parser subsystem defers to the start of each
    // unit. language: 0 C, 1 Embedded C++, 2 Extended Embedded C++, else C++.
    void SetLanguage(bool extensions, bool migration, bool cOnly, int language, bool strict,
                     bool unused);

    const std::string& IncludeVariable() const;
    const std::string& SourceExtension() const;

    PaInitImpl& Impl() { return *impl_; }
    const PaInitImpl& Impl() const { return *impl_; }

private:
    PaInitImpl* impl_;
};

// The parser subsystem's settings object.
class PaSetupAll : public PaInit {
public:
    using PaInit::PaInit;
};

// Describes the MAXQ target to the front end (types, memories, keywords,
// attributes, predefined macros, target control).
void DescribeTargetToFrontEnd(const TaTargetConfig& config, PaSetupAccessor& settings);
