#pragma once
// Stand-in: the receiver of the module being written, as far as the assembler's
// items use it; the output generator's module writing is not built yet.

#include <string>

class OgModuleReceiver {
public:
    virtual ~OgModuleReceiver() = default;
    virtual bool HasRuntimeAttribute(const std::string& key) = 0;
    virtual std::string GetRuntimeAttribute(const std::string& key) = 0;
    virtual void SetRuntimeAttribute(const std::string& key, const std::string& value) = 0;
};
