#pragma once

// The data-line writer: turns the pieces of an initial value into assembler
// data lines of one segment part, packing items into lines of at most 80
// columns (or one item per line), each line with the bytes it occupies.

#include "parser/qor_specific/PaInitializerQor.h"

#include <cstdint>
#include <string>

class BeVariablesTargetDependent;
class OgOutput;
class OgSegmentPart;

class BeVariablesBasicType : public virtual PaInitializerBasicType {
public:
    // partOrder: the least significant part of a split value comes first.
    BeVariablesBasicType(OgOutput* output, const std::string& indentation, bool partOrder,
                         BeVariablesTargetDependent& target, OgSegmentPart* part,
                         bool severalPerLine);

    void Begin() override {}
    // Flushes the line under construction.
    int End() override;
    void ObjectBytes(uint64_t count) override;
    void FillBytes(uint64_t count) override;
    void NarrowString(const char* characters, uint64_t length, unsigned bitsPerChar) override;
    void WideString(const char* characters, uint64_t length, unsigned wideCharBytes,
                    unsigned wcharChars) override;
    void AddressInInteger(PaIntegerType* type, PaSymbol* symbol, const SsValue& offset) override;
    void IntegerValue(PaIntegerType* type, const SsValue& value) override;
    void FloatValue(PaType* type, const SsValue& value) override;
    void FixedPointValue(PaType* type, const SsValue& value) override;
    void AddressInPointer(PaPointerType* type, PaSymbol* symbol, const SsValue& offset) override;
    void IntegerInPointer(PaPointerType* type, const SsValue& value) override;

    // A string of 8-bit characters.
    virtual void String8(uint64_t length, const char* bytes);
    // Lines of at most eight bytes with the 1-byte directive.
    virtual void RawBytes(uint64_t length, const char* bytes);
    // One item of `size` bytes: the label, the value or both.
    virtual void EmitItem(uint64_t size, const char* directive, const std::string& label,
                          int64_t value, bool hexadecimal);
    // A value of 1 to 8 bytes, split into two items above 4 bytes.
    virtual void OutputLines(uint64_t size, PaSymbol* symbol, uint64_t value, bool hexadecimal);
    // The text of the symbol's label (empty for none).
    virtual std::string LabelText(PaSymbol* symbol);

    // A number as the data lines write it: decimal, or hexadecimal with a
    // final H and a leading 0 before a letter.
    static std::string NumberText(int64_t value, bool hexadecimal);
    // A byte of a list: one decimal digit below 10, else hexadecimal.
    static std::string ByteText(uint8_t value);

protected:
    // A string of any character width (in bits).
    void String(uint64_t length, const char* bytes, unsigned width);
    void Flush();
    const char* DirectiveForSize(uint64_t size);
    // Lines of at most eight bytes, each item `width` bits wide.
    void ByteLines(uint64_t length, const char* bytes, unsigned width);

    OgOutput* output_;
    std::string indentation_;
    bool partOrder_;
    BeVariablesTargetDependent& target_;
    OgSegmentPart* part_;
    bool severalPerLine_;
    // The line under construction.
    const char* directive_ = nullptr;
    std::string operands_;
    uint64_t lineSize_ = 0;
};
