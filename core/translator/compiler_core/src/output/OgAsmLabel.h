#pragma once

#include <cstdint>
#include <string>

// An assembler label of the module being output.
class OgAsmLabel {
public:
    virtual ~OgAsmLabel() = default;
    // The name as the assembler writes it; asking marks the label used.
    virtual const std::string& AsmName() = 0;
    // The label's own name; does not mark it used.
    virtual const std::string& Name() const = 0;
    virtual uint8_t IsExternal() const = 0;
    virtual uint8_t IsUsed() const = 0;
};
