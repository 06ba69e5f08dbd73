#pragma once

#include <cstdint>
#include <string>

class OgAssemblerFactory;

// The output settings as the target setup and the common settings fill them
// during setup. Nothing here is a query: the outputs read the settings'
// fields directly.
class OgSetupAccessor {
public:
    // Lets a target express memory usage in its own units.
    class MemoryUsageCustomizer {
    public:
        virtual ~MemoryUsageCustomizer() = default;
        virtual uint32_t ConvertCount(int32_t segmentType, uint32_t count) const;
        virtual std::string UnitSingular(int32_t segmentType) const;
        virtual std::string UnitPlural(int32_t segmentType) const;
        // The segment type's assembler name by default.
        virtual std::string MemoryName(int32_t segmentType) const;
    };

    virtual ~OgSetupAccessor() = default;
    virtual void SetElfOutput(bool flag) = 0;
    virtual void SetElfLabelNames(bool flag) = 0;
    virtual void SetSpaceDirective(const std::string& text) = 0;
    virtual void SetObjectExtension(const std::string& text) = 0;
    virtual void SetAssemblerExtension(const std::string& text) = 0;
    virtual void SetVersionText(const std::string& text) = 0;
    virtual void SetModuleComment(const std::string& text) = 0;
    virtual void SetProcessorOption(uint32_t value) = 0;
    virtual void SetVariant(uint32_t value) = 0;
    virtual void SetRuntimeModelAttribute(const std::string& name, const std::string& value) = 0;
    virtual void ClearRuntimeModelAttributes() = 0;
    virtual void SetTargetAttributeFlags(uint8_t a, uint8_t b, uint8_t c) = 0;
    virtual void SetDebugKind(int32_t value) = 0;
    virtual void SetTargetNumber(uint8_t number) = 0;
    virtual void SetRevisionHigh(uint8_t value) = 0;
    virtual void SetRevisionLow(uint8_t value) = 0;
    virtual void AddTitleLine(const std::string& text) = 0;
    virtual void AddOptionLine(const std::string& name, const std::string& value) = 0;
    virtual void SetFooter(const std::string& text) = 0;
    virtual void SetAttributeFlag0(uint16_t attribute) = 0;
    virtual void SetAttributeFlag1(uint16_t attribute) = 0;
    virtual void SetAttributeFlag2(uint16_t attribute) = 0;
    virtual void SetAttributeFlag3(uint16_t attribute) = 0;
    virtual void SetAttributeNameTable(uint16_t attribute, int table) = 0;
    virtual void SetTypeBitA(uint16_t number) = 0;
    virtual void SetTypeBitB(uint16_t number) = 0;
    virtual void SetMemorySegmentType(uint16_t attribute, int32_t segmentType) = 0;
    virtual void SetSymbolPrefix(uint8_t a, uint16_t value, uint8_t b) = 0;
    // Levels 0 to 3; the flags of the lower levels are set with a level.
    virtual void SetPelixLevel(int level) = 0;
    virtual void SetDirectiveWord(int index, const std::string& text) = 0;
    virtual void SetModeDirectiveText(int mode, const std::string& text) = 0;
    virtual void DisableStackUsageTable() = 0;
    virtual void AddPublicEqu(const std::string& name, int32_t value) = 0;
    virtual void SetAssemblerFactory(OgAssemblerFactory* factory) = 0;
    virtual void SetMemoryUsageCustomizer(MemoryUsageCustomizer* customizer) = 0;
    virtual void SetLittleEndian(bool flag) = 0;
};
