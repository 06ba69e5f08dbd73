#pragma once

// Stand-in: an inline assembler statement as the builder's asm root carries
// it: its text and its operand records. The construction from an IL asm
// statement comes with the conversion of the IL; until then the object is
// made from its parts.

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
