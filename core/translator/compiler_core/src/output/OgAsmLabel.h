#pragma once

#include <cstdint>
#include <string>

class OgAsmLabelConcrete;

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
    // The module's own label record, or null: hot maps order labels by its
    // number, which a dynamic_cast at every comparison made costly.
    virtual const OgAsmLabelConcrete* AsConcrete() const { return nullptr; }
};
