#include "cfi/CfiDwarfText.h"

#include "console/MsConsole.h"

#include <sstream>
#include <tuple>

uint8_t CfiByteReader::Byte() {
    return position_ < end_ ? *position_++ : 0xFF;
}

uint16_t CfiByteReader::Read2() {
    uint16_t a = Byte(), b = Byte();
    return littleEndian_ ? uint16_t(a | b << 8) : uint16_t(a << 8 | b);
}

uint32_t CfiByteReader::Read4() {
    uint32_t a = Read2(), b = Read2();
    return littleEndian_ ? a | b << 16 : a << 16 | b;
}

uint64_t CfiByteReader::Read8() {
    uint64_t a = Read4(), b = Read4();
    return littleEndian_ ? a | b << 32 : a << 32 | b;
}

uint64_t CfiByteReader::Address() {
    switch (addressSize_) {
    case 1:
        return Byte();
    case 2:
        return Read2();
    case 4:
        return Read4();
    case 8:
        return Read8();
    default:
        MsInternalError("GetAddress(): Unsupported address size");
        return 0;
    }
}

uint64_t CfiByteReader::Offset() {
    return offset64_ ? Read8() : Read4();
}

uint32_t CfiByteReader::Uleb128() {
    uint32_t value = 0;
    unsigned shift = 0;
    uint8_t byte;
    do {
        byte = Byte();
        if (shift < 32)
            value |= uint32_t(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    return value;
}

int32_t CfiByteReader::Sleb128() {
    uint32_t value = 0;
    unsigned shift = 0;
    uint8_t byte;
    do {
        byte = Byte();
        if (shift < 32)
            value |= uint32_t(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (shift < 32 && (byte & 0x40))
        value |= ~uint32_t(0) << shift;
    return static_cast<int32_t>(value);
}

namespace {

// Operators without operands, from 0x12 on.
const char* const kPlain12[] = {"dup", "drop", "over"};
const char* const kPlain16[] = {"swap", "rot",  "xderef", "abs", "and", "div", "minus",
                                "mod",  "mul",  "neg",    "not", "or",  "plus"};
const char* const kPlain24[] = {"shl", "shr", "shra", "xor"};
const char* const kCompare[] = {"eq", "ge", "gt", "le", "lt", "ne"};

void PrintOperator(uint8_t op, CfiByteReader& in, std::ostream& os) {
    if (op >= 0x30 && op <= 0x4F) {
        os << "lit" << (op - 0x30);
        return;
    }
    if (op >= 0x50 && op <= 0x6F) {
        os << "reg" << (op - 0x50);
        return;
    }
    if (op >= 0x70 && op <= 0x8F) {
        os << "breg" << (op - 0x70) << ' ' << in.Sleb128();
        return;
    }
    if (op >= 0x12 && op <= 0x14) {
        os << kPlain12[op - 0x12];
        return;
    }
    if (op >= 0x16 && op <= 0x22) {
        os << kPlain16[op - 0x16];
        return;
    }
    if (op >= 0x24 && op <= 0x27) {
        os << kPlain24[op - 0x24];
        return;
    }
    if (op >= 0x29 && op <= 0x2E) {
        os << kCompare[op - 0x29];
        return;
    }
    switch (op) {
    case 0x03:
        os << "addr " << in.Address();
        break;
    case 0x06:
        os << "deref";
        break;
    case 0x08:
        os << "const1u " << unsigned(in.Byte());
        break;
    case 0x09:
        os << "const1s " << int(int8_t(in.Byte()));
        break;
    case 0x0A:
        os << "const2u " << in.Read2();
        break;
    case 0x0B:
        os << "const2s " << int16_t(in.Read2());
        break;
    case 0x0C:
        os << "const4u " << in.Read4();
        break;
    case 0x0D:
        os << "const4s " << int32_t(in.Read4());
        break;
    case 0x0E:
        os << "const8u " << in.Read8();
        break;
    case 0x0F:
        os << "const8s " << int64_t(in.Read8());
        break;
    case 0x10:
        os << "constu " << in.Uleb128();
        break;
    case 0x11:
        os << "consts " << in.Sleb128();
        break;
    case 0x15:
        os << "pick " << unsigned(in.Byte());
        break;
    case 0x23:
        os << "plus_uconst " << in.Uleb128();
        break;
    case 0x28:
        os << "bra " << int16_t(in.Read2());
        break;
    case 0x2F:
        os << "skip " << int16_t(in.Read2());
        break;
    case 0x90:
        os << "regx " << in.Uleb128();
        break;
    case 0x91:
        os << "fbreg " << in.Sleb128();
        break;
    case 0x92: {
        uint32_t reg = in.Uleb128();
        os << "bregx " << reg << ' ' << in.Sleb128();
        break;
    }
    case 0x93:
        os << "piece " << in.Uleb128();
        break;
    case 0x94:
        os << "deref_size " << unsigned(in.Byte());
        break;
    case 0x95:
        os << "xderef_size " << unsigned(in.Byte());
        break;
    case 0x96:
        os << "nop";
        break;
    case 0x97:
        os << "push_object_address";
        break;
    case 0x98:
        os << "call2 " << in.Read2();
        break;
    case 0x99:
        os << "call4 " << in.Read4();
        break;
    case 0x9A:
        os << "call_ref " << in.Offset();
        break;
    default:
        os << "???";
        break;
    }
}

} // namespace

std::string CfiDwarfExpressionText(const uint8_t* first, const uint8_t* end, bool littleEndian,
                                   uint32_t addressSize) {
    CfiByteReader in(first, end, littleEndian, addressSize);
    std::ostringstream os;
    bool firstOperator = true;
    while (!in.AtEnd()) {
        if (!firstOperator)
            os << ' ';
        firstOperator = false;
        PrintOperator(in.Byte(), in, os);
    }
    return os.str();
}

bool CfiRuleCell::Equals(const CfiRuleCell& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case 1:
        return cfa.CfaEquals(other.cfa) && offset == other.offset;
    case 4:
        return resource.Equals(other.resource);
    case 6:
        return OgLocationExpr::Compare(expression.Get(), other.expression.Get()) == 0;
    default:
        return true;
    }
}

bool CfiPackedKey::operator<(const CfiPackedKey& other) const {
    return std::make_tuple(Kind(), Number(), second) <
           std::make_tuple(other.Kind(), other.Number(), other.second);
}
