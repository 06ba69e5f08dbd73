#pragma once
// The assembler's object-code output: known values as literal data, values the
// linker must compute as postfix Pelix expression programs with a store tag,
// range checks it cannot decide as check records; and the listing text of
// such bytes (data in hexadecimal, relocated bytes as dots).

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>
#include <vector>

// Tags of the assembler's object code (the object writers read them back).
namespace AoTag {
enum : uint8_t {
    kLiteral8 = 0x36,
    kLiteral16 = 0x37,
    kLiteral24 = 0xA3,
    kLiteral32 = 0x38,
    kStore8 = 0x5A,
    kStore16 = 0x5B,
    kStore24 = 0xA4,
    kStore32 = 0x5C,
    kAbsolute = 0x61,
    kLocationRelative = 0x62,
    kSegmentRelative = 0x5E,
    kExternal = 0x5D,
    kSegmentBegin = 0x5F,
    kSegmentEnd = 0x60,
    kFunctionFrame = 0xCC,
    kByteSelect = 0x99,
    kCheckText = 0x9D,
    kCheckRange = 0x73,
    kCheckExpressions = 0x9E,
    kBareEnd = 0x9C,
    kSegmentOffset = 0xC7,
    kAdd = 99,
};
} // namespace AoTag

class AeExpression;
class AeExprNode;

class AoOutput {
public:
    virtual ~AoOutput() = default;
    // A value of bits (a multiple of 8) for a field at the location.
    virtual void DumpExpression(AeExpression& value, int bits, const AeExpression& location,
                                std::vector<uint8_t>& bytes) = 0;
    // The expression's program alone, closed by tag 0x9C (nothing when absolute).
    virtual void DumpBareExpression(AeExpression& value, std::vector<uint8_t>& bytes) = 0;
    // A check record: the message, then the range as constants or programs.
    virtual void DumpCheck(const std::string& message, AeExpression& minimum,
                           AeExpression& maximum, const AeExpression* location,
                           std::vector<uint8_t>& bytes) = 0;
    virtual void DumpSegmentOffset(AeExpression& value, int32_t segment,
                                   std::vector<uint8_t>& bytes) = 0;
    // The root's range check when it is still open, as a bare program.
    virtual void DumpNodeCheck(AeExpression& value, std::vector<uint8_t>& bytes) = 0;
    // The listing text of object code.
    virtual void BytesToText(const std::vector<uint8_t>& bytes, std::string& text,
                             const DiSourceRange& range) = 0;
};

class AoPelix : public AoOutput {
public:
    // indexMode: indices as LEB128 (set) or 16-bit words.
    explicit AoPelix(bool indexMode) : mIndexMode(indexMode ? 1 : 0) {}
    void DumpExpression(AeExpression& value, int bits, const AeExpression& location,
                        std::vector<uint8_t>& bytes) override;
    // The field when DumpExpression writes it without reading the location
    // (a literal, a string, a field it refuses, any field of a sizing pass);
    // false, and nothing written, when it needs the location.
    bool DumpWithoutLocation(AeExpression& value, int bits, std::vector<uint8_t>& bytes);
    void DumpBareExpression(AeExpression& value, std::vector<uint8_t>& bytes) override;
    void DumpCheck(const std::string& message, AeExpression& minimum, AeExpression& maximum,
                   const AeExpression* location, std::vector<uint8_t>& bytes) override;
    void DumpSegmentOffset(AeExpression& value, int32_t segment,
                           std::vector<uint8_t>& bytes) override;
    void DumpNodeCheck(AeExpression& value, std::vector<uint8_t>& bytes) override;
    void BytesToText(const std::vector<uint8_t>& bytes, std::string& text,
                     const DiSourceRange& range) override;

    bool IndexMode() const { return mIndexMode != 0; }
    // The text of count bytes of object code; an unknown tag is an internal error.
    std::string PelixToText(size_t count, const uint8_t* bytes, const DiSourceRange& range);

    uint8_t mIndexMode;
};

// Writes the tree in postfix form (operands first), with the location
// expression for location-relative constants (none for bare programs).
void DumpTree(AeExprNode* node, const AeExpression* location, std::vector<uint8_t>& bytes,
              bool indexMode);
