#pragma once

#include <string>

class OgAsmLabel;

// The output driver as the back end and the assembler see it.
class OgOutput {
public:
    virtual ~OgOutput() = default;
    // The label of an external name, made on first request.
    virtual OgAsmLabel* ExternalDataLabel(const std::string& name) = 0;
    // Stand-in: the labels the assembler's symbols are exported as; the
    // output driver's module labels are not built yet, so none is made.
    virtual OgAsmLabel* ExternalFunctionLabel(const std::string&) { return nullptr; }
    virtual OgAsmLabel* PublicLabel(const std::string&) { return nullptr; }
    virtual OgAsmLabel* ModuleLabel(const std::string&) { return nullptr; }
};
