#pragma once

#include <cstdint>
#include <string>

class OgAssemblerFactory;

// The output settings as the target setup fills them.
class OgSetupAccessor {
public:
    virtual ~OgSetupAccessor() = default;
    virtual void SetTargetNumber(uint8_t number) = 0;
    virtual void SetObjectExtension(const std::string& extension) = 0;
    virtual void SetAssemblerExtension(const std::string& extension) = 0;
    virtual void SetTargetFlags(uint8_t a, uint8_t b, uint8_t c) = 0;
    virtual void SetTargetSignedValue(int32_t value) = 0;
    virtual void SetTargetValueWithFlag(uint32_t value) = 0;
    virtual void SetProcessorName(const std::string& name) = 0;
    virtual void SetCompilerVersion(const std::string& version) = 0;
    virtual void SetTargetSymbol(const std::string& symbol) = 0;
    virtual void SetTargetSecondByte(uint8_t value) = 0;
    virtual void SetTargetThirdByte(uint8_t value) = 0;
    virtual void SetTargetWordValue(uint32_t value) = 0;
    virtual void SetAssemblerFactory(OgAssemblerFactory* factory) = 0;
    virtual void SetLittleEndian(bool little) = 0;
    virtual void SetObjectFormatVersion(int version) = 0;
    virtual void SetRuntimeAttribute(const std::string& key, const std::string& value) = 0;
    virtual void AddRuntimeAttribute(const std::string& key, const std::string& value) = 0;
    virtual void AddHeaderLine(const std::string& line) = 0;
};
