#pragma once

// An inline assembler statement as the builder's asm root carries it: its
// text and its operand records, in a form that the back end reads without
// the front end.

#include "parser/qor/il_def.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PaScalarType;
class PaSymbol;

class PaInlineAsmStatementInfo {
public:
    // An operand's type, symbol (or null) and value or offset.
    struct OperandValue {
        PaScalarType* type = nullptr;
        PaSymbol* symbol = nullptr;
        int64_t value = 0;
    };

    virtual ~PaInlineAsmStatementInfo() = default;
    virtual const std::string& Text() const = 0;
    virtual size_t OperandCount() const = 0;
    virtual int32_t OperandFirstNumber(size_t index) const = 0;
    virtual int32_t OperandSecondNumber(size_t index) const = 0;
    virtual OperandValue Operand(size_t index) const = 0;
};

class PaInlineAsmStatementInfoConcrete : public PaInlineAsmStatementInfo {
public:
    struct Record {
        int32_t firstNumber = 0;
        int32_t secondNumber = 0;
        OperandValue operand;
    };

    explicit PaInlineAsmStatementInfoConcrete(std::string text, std::vector<Record> records = {})
        : text_(std::move(text)), records_(std::move(records)) {}
    // The statement's text and its operands: IL constants linked in order,
    // each naming its two numbers in its name text. The symbols of string
    // operands are appended to the literals.
    PaInlineAsmStatementInfoConcrete(an_asm_entry* entry, a_constant* operands,
                                     std::vector<PaSymbol*>& literals);

    const std::string& Text() const override { return text_; }
    size_t OperandCount() const override { return records_.size(); }
    int32_t OperandFirstNumber(size_t index) const override { return records_[index].firstNumber; }
    int32_t OperandSecondNumber(size_t index) const override {
        return records_[index].secondNumber;
    }
    OperandValue Operand(size_t index) const override { return records_[index].operand; }

private:
    std::string text_;
    std::vector<Record> records_;
};
