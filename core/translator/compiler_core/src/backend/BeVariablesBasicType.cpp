#include "backend/BeVariablesBasicType.h"

#include "backend/BeVariablesTargetDependent.h"
#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "optimizer/SsValue.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr const char* kOutputLines = "BeVariablesBasicType - OutputLines";
constexpr size_t kLineLimit = 80;

// The value's bits; a value of at most 4 bytes (a float) has no second word.
uint64_t Bits(const SsValue& value, uint64_t size = 8) {
    uint64_t bits = value.ToWord(0);
    if (size > 4)
        bits |= uint64_t(value.ToWord(1)) << 32;
    return bits;
}

// The value sign-extended from the type's width when the type is signed.
uint64_t Extended(PaType* type, const SsValue& value) {
    uint64_t bits = Bits(value);
    const SsAbstractType* scalar = type ? type->SsType() : nullptr;
    int width = type ? int(type->Size() * 8) : 64;
    if (scalar && scalar->IsSigned() && width > 0 && width < 64 && ((bits >> (width - 1)) & 1))
        bits |= ~uint64_t(0) << width;
    return bits;
}

} // namespace

BeVariablesBasicType::BeVariablesBasicType(OgOutput* output, const std::string& indentation,
                                           bool partOrder, BeVariablesTargetDependent& target,
                                           OgSegmentPart* part, bool severalPerLine)
    : output_(output), indentation_(indentation), partOrder_(partOrder), target_(target),
      part_(part), severalPerLine_(severalPerLine) {}

int BeVariablesBasicType::End() {
    Flush();
    return 0;
}

void BeVariablesBasicType::Flush() {
    if (directive_ && part_)
        part_->AddText(indentation_ + directive_ + " " + operands_, uint32_t(lineSize_));
    directive_ = nullptr;
    operands_.clear();
    lineSize_ = 0;
}

void BeVariablesBasicType::ObjectBytes(uint64_t count) { FillBytes(count); }

// Items of eight zeros, then one with the zeros that remain.
void BeVariablesBasicType::FillBytes(uint64_t count) {
    const char* directive = target_.ByteDirective();
    while (count >= 8) {
        EmitItem(8, directive, "0, 0, 0, 0, 0, 0, 0, 0", 0, false);
        count -= 8;
    }
    if (count == 0)
        return;
    std::string zeros = "0";
    for (uint64_t i = 1; i < count; ++i)
        zeros += ", 0";
    EmitItem(count, directive, zeros, 0, false);
}

void BeVariablesBasicType::NarrowString(const char* characters, uint64_t length,
                                        unsigned bitsPerChar) {
    Flush();
    if (bitsPerChar == 8)
        String8(length, characters);
    else
        String(length, characters, bitsPerChar);
}

void BeVariablesBasicType::WideString(const char* characters, uint64_t length, unsigned,
                                      unsigned) {
    Flush();
    RawBytes(length, characters);
}

void BeVariablesBasicType::AddressInInteger(PaIntegerType* type, PaSymbol* symbol,
                                            const SsValue& offset) {
    OutputLines(type->Size(), symbol, Extended(type, offset), false);
}

void BeVariablesBasicType::IntegerValue(PaIntegerType* type, const SsValue& value) {
    OutputLines(type->Size(), nullptr, Extended(type, value), false);
}

void BeVariablesBasicType::FloatValue(PaType* type, const SsValue& value) {
    OutputLines(type->Size(), nullptr, Bits(value, type->Size()), true);
}

void BeVariablesBasicType::FixedPointValue(PaType* type, const SsValue& value) {
    OutputLines(type->Size(), nullptr, Bits(value, type->Size()), true);
}

void BeVariablesBasicType::AddressInPointer(PaPointerType* type, PaSymbol* symbol,
                                            const SsValue& offset) {
    OutputLines(type->Size(), symbol, Bits(offset), true);
}

void BeVariablesBasicType::IntegerInPointer(PaPointerType* type, const SsValue& value) {
    AddressInPointer(type, nullptr, value);
}

void BeVariablesBasicType::String8(uint64_t length, const char* bytes) {
    String(length, bytes, 8);
}

// A short string whose last byte is its only zero is one quoted line;
// every other string is written as bytes.
void BeVariablesBasicType::String(uint64_t length, const char* bytes, unsigned width) {
    bool quoted = width == 8 && length >= 1 && length <= 50 && bytes[length - 1] == 0;
    for (uint64_t i = 0; quoted && i + 1 < length; ++i)
        quoted = bytes[i] != 0;
    if (!quoted) {
        ByteLines(length, bytes, width);
        return;
    }
    std::string text = indentation_ + target_.StringDirective() + " \"";
    for (uint64_t i = 0; i + 1 < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (std::isprint(c)) {
            text += char(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            text += octal;
        }
    }
    text += '"';
    part_->AddText(text, uint32_t(length));
}

void BeVariablesBasicType::RawBytes(uint64_t length, const char* bytes) {
    ByteLines(length, bytes, 8);
}

void BeVariablesBasicType::ByteLines(uint64_t length, const char* bytes, unsigned width) {
    const char* directive = width == 8    ? target_.ByteDirective()
                            : width == 16 ? target_.WordDirective()
                            : width == 24 ? target_.Directive24()
                            : width == 32 ? target_.LongDirective()
                                          : nullptr;
    if (!directive) {
        MsConsole::Instance().ReportInternalError("BeVariablesBasicType",
                                                  "BeVariablesBasicType - unexpected char size");
        directive = "";
    }
    uint64_t step = width >= 8 && width % 8 == 0 ? width / 8 : 1;
    for (uint64_t start = 0; start < length; start += 8) {
        uint64_t end = start + 8 < length ? start + 8 : length;
        std::string list;
        for (uint64_t at = start; at < end; at += step) {
            uint64_t item = 0;
            for (uint64_t i = 0; i < step && at + i < end; ++i)
                item |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
            if (!list.empty())
                list += ", ";
            list += step == 1 ? ByteText(uint8_t(item)) : NumberText(int64_t(item), true);
        }
        part_->AddText(indentation_ + directive + " " + list, uint32_t(end - start));
    }
}

std::string BeVariablesBasicType::ByteText(uint8_t value) {
    if (value < 10)
        return std::to_string(value);
    char text[8];
    std::snprintf(text, sizeof text, "%02XH", value);
    return std::isalpha(static_cast<unsigned char>(text[0])) ? "0" + std::string(text) : text;
}

std::string BeVariablesBasicType::NumberText(int64_t value, bool hexadecimal) {
    char text[32];
    if (!hexadecimal) {
        std::snprintf(text, sizeof text, "%" PRId64, value);
        return text;
    }
    std::snprintf(text, sizeof text, "0%" PRIX64 "H", uint64_t(value));
    return std::isdigit(static_cast<unsigned char>(text[1])) ? text + 1 : text;
}

const char* BeVariablesBasicType::DirectiveForSize(uint64_t size) {
    switch (size) {
    case 1:
        return target_.ByteDirective();
    case 2:
        return target_.WordDirective();
    case 3:
        return target_.Directive24();
    default:
        return target_.LongDirective();
    }
}

void BeVariablesBasicType::EmitItem(uint64_t size, const char* directive, const std::string& label,
                                    int64_t value, bool hexadecimal) {
    std::string text = label.empty()   ? NumberText(value, hexadecimal)
                       : value == 0    ? label
                                       : label + " + " + NumberText(value, hexadecimal);
    bool sameDirective = directive_ && std::string(directive_) == directive;
    if (!sameDirective || indentation_.size() + std::string(directive).size() + operands_.size() +
                                  text.size() + 3 >=
                              kLineLimit) {
        Flush();
        directive_ = directive;
        operands_ = text;
    } else {
        operands_ += ", " + text;
    }
    lineSize_ += size;
    if (!severalPerLine_)
        Flush();
}

void BeVariablesBasicType::OutputLines(uint64_t size, PaSymbol* symbol, uint64_t value,
                                       bool hexadecimal) {
    if (size < 1 || size > 8) {
        MsConsole::Instance().ReportInternalError(kOutputLines, "Funny size");
        MsConsole::Instance().ReportInternalError(kOutputLines, "Unsupported size");
        return;
    }
    bool negative = int64_t(value) < 0;
    bool keepWidth = !hexadecimal && negative && (size == 1 || size == 2 || size == 4);
    if (!keepWidth && size < 8)
        value &= (uint64_t(1) << (8 * size)) - 1;
    int64_t written = int64_t(value);
    if (written < 0)
        written = int64_t(int32_t(uint32_t(value)));
    if (size <= 4) {
        EmitItem(size, DirectiveForSize(size), LabelText(symbol), written, hexadecimal);
        return;
    }
    if (symbol)
        MsConsole::Instance().ReportInternalError(
            kOutputLines, "Assumption that we only have pointers less than 32 bits are obiously "
                          "wrong");
    auto low = [&] {
        EmitItem(4, DirectiveForSize(4), LabelText(symbol), int64_t(uint32_t(value)),
                 hexadecimal);
    };
    auto high = [&] { OutputLines(size - 4, nullptr, value >> 32, hexadecimal); };
    if (partOrder_) {
        low();
        high();
    } else {
        high();
        low();
    }
}

std::string BeVariablesBasicType::LabelText(PaSymbol* symbol) {
    if (!symbol || !output_)
        return std::string();
    OgAsmLabelConcrete* label = output_->SymbolLabel(symbol);
    return label ? label->AsmName() : std::string();
}
