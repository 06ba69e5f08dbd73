// ELF instruction data: the tagged value stream and its making from the
// assembler's object code (literal data and postfix programs of the fields
// the linker completes).
#include "output/elf/ElfInstrData.h"

#include "assembler/AoPelix.h"

#include "console/MsConsole.h"
#include "output/pelix/OgPelixFields.h"

#include <algorithm>
#include <optional>

namespace {

// Value sizes by tag; tag 7 copies the next seven bytes.
constexpr unsigned kTagSize[7] = {0, 1, 2, 3, 4, 6, 8};

unsigned TagOfSize(unsigned size) {
    for (unsigned tag = 1; tag < 7; ++tag)
        if (kTagSize[tag] == size)
            return tag;
    return 0;
}

} // namespace

void ElfInstrData::AddValue(unsigned size, uint64_t value) {
    unsigned tag = TagOfSize(size);
    if (!tag)
        return;
    values.push_back(static_cast<uint8_t>(tag));
    for (unsigned i = 0; i < size; ++i)
        values.push_back(static_cast<uint8_t>(value >> (8 * i)));
    byteSize += size;
}

void ElfInstrData::AddBytes(const uint8_t* bytes, size_t count) {
    size_t at = 0;
    for (; count - at >= 7; at += 7) {
        values.push_back(7);
        values.insert(values.end(), bytes + at, bytes + at + 7);
    }
    for (; at < count; ++at) {
        values.push_back(1);
        values.push_back(bytes[at]);
    }
    byteSize += static_cast<uint32_t>(count);
}

const ElfInstrData& ElfInstrData::Empty() {
    static const ElfInstrData empty;
    return empty;
}

void ElfInstrData::ForEachValue(
    const std::function<void(unsigned size, uint64_t value)>& visit) const {
    size_t at = 0;
    while (at < values.size()) {
        uint8_t tag = values[at++];
        if (tag == 7) {
            for (unsigned i = 0; i < 7 && at < values.size(); ++i)
                visit(1, values[at++]);
            continue;
        }
        if (tag == 0 || tag > 7) {
            MsInternalError("ElfInstrData::Iter - illegal tag");
            continue;
        }
        unsigned size = kTagSize[tag];
        uint64_t value = 0;
        for (unsigned i = 0; i < size && at < values.size(); ++i)
            value |= uint64_t{values[at++]} << (8 * i);
        visit(size, value);
    }
}

// --- From the assembler's object code ------------------------------------------

namespace {

using namespace AoTag;

// An arithmetic shift to the right as the assembler writes it.
constexpr uint8_t kShiftRightProgram[] = {112, 97, 0, 0, 0, 32, 111, 100, 97, 0, 0, 0, 1,
                                          111, 171, 97, 0, 0, 0, 1, 100, 111, 113, 0, 0, 0,
                                          2, 111, 170, 104, 111, 156};

// A value on the program's stack: a constant, plus the place it is relative
// to when the linker must complete it.
struct Operand {
    int64_t constant = 0;
    std::optional<ElfValuePair> base;
};

// Arithmetic wraps around, as the linker's does.
int64_t Wrap(uint64_t value) { return static_cast<int64_t>(value); }

int64_t Binary(uint8_t tag, int64_t a, int64_t b, bool& known) {
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (tag) {
    case 99: return Wrap(ua + ub);
    case 100: return Wrap(ua - ub);
    case 101: return Wrap(ua * ub);
    case 102: return b == 0 ? 0 : b == -1 ? Wrap(0 - ua) : a / b;
    case 103: return b == 0 || b == -1 ? 0 : a % b;
    case 104: return a & b;
    case 105: return a | b;
    case 106: return a ^ b;
    case 142: return (a && b) ? 1 : 0;
    case 143: return (a || b) ? 1 : 0;
    case 144: return (!a != !b) ? 1 : 0;
    case 138: return a == b;
    case 139: return a != b;
    case 134: return a < b;
    case 136: return a <= b;
    case 130: return a > b;
    case 132: return a >= b;
    case 131: return static_cast<uint64_t>(a) > static_cast<uint64_t>(b);
    case 135: return static_cast<uint64_t>(a) < static_cast<uint64_t>(b);
    case 171: return b >= 0 && b < 64 ? static_cast<int64_t>(static_cast<uint64_t>(a) << b) : 0;
    case 170: return b >= 0 && b < 64 ? static_cast<int64_t>(static_cast<uint64_t>(a) >> b) : 0;
    default: known = false; return 0;
    }
}

} // namespace

ElfInstrData ElfInstrDataBuilder::Build(const std::vector<uint8_t>& code, uint32_t size,
                                        uint32_t segmentIndex, uint32_t itemLocation) const {
    ElfInstrData data;
    std::vector<Operand> stack;
    const uint8_t* bytes = code.data();
    const size_t count = code.size();
    size_t at = 0;
    auto word32 = [&]() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | (at < count ? bytes[at++] : 0);
        return v;
    };
    auto word16 = [&]() {
        uint32_t v = 0;
        for (int i = 0; i < 2; ++i)
            v = (v << 8) | (at < count ? bytes[at++] : 0);
        return v;
    };
    auto index = [&]() {
        size_t length = 0;
        uint64_t v = PelixReadIndex(bytes + at, count - at, indexMode_, length);
        at = std::min(count, at + length);
        return static_cast<uint32_t>(v);
    };
    auto pop = [&]() {
        if (stack.empty())
            return Operand{};
        Operand top = stack.back();
        stack.pop_back();
        return top;
    };
    // A place in a segment: its part and the offset there. The relocation
    // names the part's start, so the offset goes into the field.
    auto place = [&](uint32_t segment, uint32_t offset) {
        uint32_t part = 0, inPart = 0;
        Operand o;
        if (finder_ && finder_(segment, offset, part, inPart)) {
            o.base = ElfValuePair{part * 16 + 1, 0};
            o.constant = inPart;
        } else {
            o.constant = offset;
        }
        return o;
    };
    auto literal = [&](unsigned width, unsigned stored) {
        size_t first = (width == 3 && !littleEndian_) ? 1 : 0;
        for (size_t i = first; i < first + width && at + i < count; ++i)
            data.AddBytes(bytes + at + i, 1);
        at = std::min(count, at + stored);
    };
    auto store = [&](unsigned width) {
        Operand value = pop();
        uint64_t v = static_cast<uint64_t>(value.constant);
        if (width < 8)
            v &= (uint64_t{1} << (8 * width)) - 1;
        uint32_t offset = data.byteSize;
        if (width == 3) {
            // Three bytes in the target's order, as single bytes.
            for (unsigned i = 0; i < 3; ++i) {
                unsigned shift = littleEndian_ ? 8 * i : 8 * (2 - i);
                uint8_t b = static_cast<uint8_t>(v >> shift);
                data.AddBytes(&b, 1);
            }
        } else {
            data.AddValue(width, v);
        }
        if (value.base)
            data.AddRelocation(offset, 2, *value.base);
    };

    bool stop = false;
    while (at < count && !stop) {
        uint8_t tag = bytes[at++];
        switch (tag) {
        case kLiteral8: literal(1, 1); break;
        case kLiteral16: literal(2, 2); break;
        case kLiteral24: literal(3, 4); break;
        case kLiteral32: literal(4, 4); break;
        case kStore8: store(1); break;
        case kStore16: store(2); break;
        case kStore24: store(3); break;
        case kStore32: store(4); break;
        case kAbsolute: stack.push_back(Operand{static_cast<int32_t>(word32()), {}}); break;
        case kLocationRelative: {
            int32_t delta = static_cast<int32_t>(word32());
            stack.push_back(place(segmentIndex, itemLocation + data.byteSize +
                                                    static_cast<uint32_t>(delta)));
            break;
        }
        case kSegmentRelative: {
            uint32_t segment = index();
            uint32_t offset = word32();
            stack.push_back(place(segment, offset));
            break;
        }
        case kExternal: {
            uint32_t external = index();
            int32_t addend = static_cast<int32_t>(word32());
            stack.push_back(Operand{addend, ElfValuePair{external * 16 + 2, 0}});
            break;
        }
        case kSegmentBegin:
        case kSegmentEnd: {
            uint32_t segment = index();
            int32_t addend = static_cast<int32_t>(word32());
            uint32_t part = 0, inPart = 0;
            Operand o{addend, {}};
            if (finder_ && finder_(segment, 0xFFFFFFFFu, part, inPart))
                o.base = ElfValuePair{part * 16 + (tag == kSegmentBegin ? 4u : 5u), 0};
            stack.push_back(o);
            break;
        }
        case kFunctionFrame:
            word16();
            word32();
            word16();
            index();
            stack.push_back(Operand{});
            break;
        case kByteSelect: {
            uint32_t n = word32();
            Operand v = pop();
            v.constant = n < 8 ? (v.constant >> (8 * n)) & 0xFF : 0;
            stack.push_back(v);
            break;
        }
        case kCheckText:
            at = std::min(count, at + 1 + (at < count ? bytes[at] : 0));
            break;
        case kCheckRange:
            word32();
            word32();
            break;
        case kCheckExpressions:
            pop();
            pop();
            break;
        case kBareEnd:
            pop();
            break;
        case kSegmentOffset:
            index();
            word32();
            break;
        case 107: // negate
        case 108: // logical not
        case 140: // complement
        case 154: // low word
        case 155: // high word
        {
            Operand v = pop();
            int64_t c = v.constant;
            v.constant = tag == 107   ? Wrap(0 - static_cast<uint64_t>(c))
                         : tag == 108 ? !c
                         : tag == 140 ? ~c
                         : tag == 154 ? (c & 0xFFFF)
                                      : ((c >> 16) & 0xFFFF);
            if (tag == 107 || tag == 108)
                v.base.reset();
            stack.push_back(v);
            break;
        }
        case 146: { // condition ? a : b, pushed as b, a, condition
            Operand c = pop(), a = pop(), b = pop();
            stack.push_back(c.constant ? a : b);
            break;
        }
        case kShiftRightProgram[0]:
            if (count - (at - 1) >= sizeof kShiftRightProgram &&
                std::equal(kShiftRightProgram, kShiftRightProgram + sizeof kShiftRightProgram,
                           bytes + at - 1)) {
                // The linker's spelling of an arithmetic shift to the right.
                at += sizeof kShiftRightProgram - 1;
                Operand b = pop(), a = pop();
                a.constant = b.constant >= 0 && b.constant < 64 ? a.constant >> b.constant : 0;
                stack.push_back(a);
                break;
            }
            stop = true;
            break;
        default: {
            bool known = true;
            Operand b = pop(), a = pop();
            int64_t v = Binary(tag, a.constant, b.constant, known);
            if (!known) {
                // Not a program this writer can follow: the rest of the item
                // becomes zero bytes.
                stop = true;
                break;
            }
            Operand r{v, a.base ? a.base : b.base};
            if (tag == 100 && a.base && b.base && *a.base == *b.base)
                r.base.reset();
            stack.push_back(r);
            break;
        }
        }
    }
    if (data.byteSize < size) {
        if (data.byteSize == 0) {
            data.reservedSize = size;
        } else {
            std::vector<uint8_t> zeros(size - data.byteSize, 0);
            data.AddBytes(zeros.data(), zeros.size());
        }
    }
    return data;
}
