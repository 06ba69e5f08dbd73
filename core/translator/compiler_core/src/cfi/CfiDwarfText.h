#pragma once
// Services around call frame information: a reader of DWARF-encoded bytes
// and the text of a DWARF expression (how location expressions that hold raw
// code print), the equality of rule cells and the order of packed keys that
// the object writers use.

#include "cfi/CfiNameTable.h"
#include "output/OgLocationExpr.h"

#include <cstdint>
#include <string>

class CfiByteReader {
public:
    CfiByteReader(const uint8_t* first, const uint8_t* end, bool littleEndian,
                  uint32_t addressSize, bool offset64 = false)
        : position_(first), end_(end), littleEndian_(littleEndian), offset64_(offset64),
          addressSize_(addressSize) {}

    bool AtEnd() const { return position_ >= end_; }
    // 0xFF at the end, without advancing.
    uint8_t Byte();
    uint16_t Read2();
    uint32_t Read4();
    uint64_t Read8();
    // By the address size; another size is an internal error and reads 0.
    uint64_t Address();
    // 8 bytes with 64-bit offsets, else 4.
    uint64_t Offset();
    uint32_t Uleb128();
    int32_t Sleb128();

private:
    const uint8_t* position_;
    const uint8_t* end_;
    bool littleEndian_;
    bool offset64_;
    uint32_t addressSize_;
};

// The operators of a DWARF expression by name, separated by blanks
// ("lit0 plus").
std::string CfiDwarfExpressionText(const uint8_t* first, const uint8_t* end, bool littleEndian,
                                   uint32_t addressSize);

// A rule as the object writers keep it for comparison.
struct CfiRuleCell {
    int32_t kind = 0;
    CfiNameRef cfa;
    CfiNameRef resource;
    int32_t offset = 0;
    OgLocationExprRef expression;

    // Kind 1 also compares CFA and offset, kind 4 the resource, kind 6 the
    // expression; any other kind, the kind alone.
    bool Equals(const CfiRuleCell& other) const;
};

// A 4-bit signed kind in the low bits of the first word, a 28-bit number
// above it, and a second word.
struct CfiPackedKey {
    uint32_t first = 0;
    uint32_t second = 0;

    int32_t Kind() const { return static_cast<int32_t>(first << 28) >> 28; }
    uint32_t Number() const { return first >> 4; }
    bool operator<(const CfiPackedKey& other) const;
};
