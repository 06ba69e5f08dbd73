#pragma once

#include "assembler/AcAsmListItem.h"

// Base of the directive items; they take the parser's current range.
class AdDirective : public AcInstruction {
public:
    explicit AdDirective(const DiSourceRange& range = DiSourceRange()) : AcInstruction(range) {}
    void Encode(int, int) override {}
};
