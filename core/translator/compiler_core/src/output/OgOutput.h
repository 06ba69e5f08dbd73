#pragma once

#include <string>

class OgAsmLabel;

// The output driver as the back end and the assembler see it.
class OgOutput {
public:
    virtual ~OgOutput() = default;
    // The label of an external name, made on first request.
    virtual OgAsmLabel* ExternalDataLabel(const std::string& name) = 0;
};
