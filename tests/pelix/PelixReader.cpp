#include "PelixReader.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <map>

namespace pelix {

uint16_t Checksum(const uint8_t* bytes, size_t count) {
    uint16_t reg = 0;
    for (size_t i = 0; i < count; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            bool f = ((bytes[i] >> bit) & 1) != ((reg >> 15) & 1);
            reg = static_cast<uint16_t>(reg << 1);
            if (f)
                reg ^= 0x8005;
        }
    return reg;
}

uint32_t Fields::Byte() { return at_ < b_.size() ? b_[at_++] : (at_++, 0); }

uint32_t Fields::Word16() {
    uint32_t high = Byte();
    return (high << 8) | Byte();
}

uint32_t Fields::Word32() {
    uint32_t high = Word16();
    return (high << 16) | Word16();
}

namespace {

// An unsigned LEB128 number at `at`, which it passes; stops at the end of the
// bytes.
uint64_t ReadLeb(const std::vector<uint8_t>& bytes, size_t& at) {
    uint64_t value = 0;
    for (unsigned shift = 0; at < bytes.size(); shift += 7) {
        uint8_t byte = bytes[at++];
        if (shift < 64)
            value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

} // namespace

uint64_t Fields::Leb() { return ReadLeb(b_, at_); }

uint64_t Fields::Index() { return indexMode_ ? Leb() : Word16(); }

std::string Fields::String8() {
    size_t n = Byte();
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(Byte());
    return s;
}

std::string Fields::String32() {
    size_t n = Word32();
    std::string s;
    for (size_t i = 0; i < n && !AtEnd(); ++i)
        s += static_cast<char>(Byte());
    return s;
}

namespace {

// The fields of each record and object-code tag: b byte, w 16-bit, l 32-bit,
// i index, s/S/L strings with an 8/16/32-bit length, d date, t timestamp,
// v bit vector, n/N/r a body whose length is a 16-bit, 32-bit or LEB128 word.
const std::map<uint8_t, std::string>& Layouts() {
    static const std::map<uint8_t, std::string> layouts = {
        {0x00, "bbbds"}, {0x01, "bbbds"}, {0xBD, "bbbb"}, {0x53, "w"}, {0x54, "ws"},
        {0xC9, "N"}, {0xBB, "s"}, {0x52, "b"}, {0xB9, "wSt"}, {0x4E, "sS"}, {0xC6, "n"},
        {0xD3, "n"}, {0xCD, "N"}, {0x4F, "bb"}, {0xC1, "bbbbb"}, {0x4B, "bibs"},
        {0xC5, "ibls"}, {0xCE, "N"}, {0xBC, "bwb"}, {0xB0, "wwwlbb"}, {0xB1, "wl"},
        {0xCB, "www"}, {0xC4, "l"}, {0xCA, "ilw"}, {0xC3, "n"}, {0xC7, "il"}, {0xDE, "b"},
        {0xD0, "l"}, {0x49, ""}, {0x50, "swwwww"}, {0x48, "w"}, {0xBA, "w"},
        {0x47, "wwwwb"}, {0xCF, "wlwlw"}, {0xD7, "r"}, {0xD5, "r"}, {0xD6, "r"}, {0xD4, "r"}, {0xD9, "r"}, {0x3F, ""}, {0x3D, "wl"}, {0xC8, "il"},
        // Object code of the assembler.
        {0x36, "b"}, {0x37, "bb"}, {0x38, "l"}, {0xA3, "l"}, {0x5A, ""}, {0x5B, ""},
        {0xA4, ""}, {0x5C, ""}, {0x61, "l"}, {0x62, "l"}, {0x5E, "il"}, {0x5D, "il"},
        {0x5F, "il"}, {0x60, "il"}, {0xCC, "wlwi"}, {0x99, "l"}, {0x9D, "s"}, {0x73, "ll"},
        {0x9E, ""}, {0x9C, ""}, {0x71, "l"}, {0x70, ""}, {0x6F, ""}, {0xAA, ""},
    };
    return layouts;
}

bool IsOperator(uint8_t tag) {
    return (tag >= 99 && tag <= 108) || (tag >= 130 && tag <= 144) ||
           (tag >= 146 && tag <= 152) || (tag >= 154 && tag <= 156) || tag == 158 ||
           (tag >= 169 && tag <= 171);
}

class Cursor {
public:
    Cursor(const std::vector<uint8_t>& f, bool indexMode) : f_(f), indexMode_(indexMode) {}
    bool Has(size_t n) const { return at_ + n <= f_.size(); }
    uint8_t Peek() const { return f_[at_]; }
    size_t at_ = 0;

    bool Skip(size_t n) {
        if (!Has(n))
            return false;
        at_ += n;
        return true;
    }
    uint64_t Number(size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n && at_ < f_.size(); ++i)
            v = (v << 8) | f_[at_++];
        return v;
    }
    bool Index() {
        if (!indexMode_)
            return Skip(2);
        while (Has(1))
            if (!(f_[at_++] & 0x80))
                return true;
        return false;
    }
    uint64_t Leb() { return ReadLeb(f_, at_); }
    bool Layout(const std::string& fields) {
        for (char c : fields) {
            bool ok = true;
            switch (c) {
            case 'b': ok = Skip(1); break;
            case 'w': ok = Skip(2); break;
            case 'l': ok = Skip(4); break;
            case 'd': ok = Skip(3); break;
            case 't': ok = Skip(6); break;
            case 'i': ok = Index(); break;
            case 's': ok = Has(1) && Skip(size_t{1} + f_[at_]); break;
            case 'S': ok = Has(2) && Skip(Number(2)); break;
            case 'N': ok = Has(4) && Skip(Number(4)); break;
            case 'n': ok = Has(2) && Skip(Number(2)); break;
            case 'r': ok = Skip(Leb()); break;
            case 'v': ok = Has(1) && Skip(size_t{1} + f_[at_]); break;
            default: ok = false;
            }
            if (!ok)
                return false;
        }
        return true;
    }
    // The payload of a type record after its index.
    bool TypePayload() {
        if (!Has(1))
            return false;
        uint8_t kind = f_[at_++];
        auto count32 = [&](const std::string& each) {
            if (!Has(4))
                return false;
            uint64_t n = Number(4);
            for (uint64_t k = 0; k < n; ++k)
                if (!Layout(each))
                    return false;
            return true;
        };
        switch (kind) {
        case 0x0F:
        case 0x35: return Index();
        case 0x29: return Layout("ill");
        case 0x13: return Layout("bbi");
        case 0x31: return Layout("il");
        case 0x32: return Layout("iii");
        case 0x2A:
        case 0x2B: return Layout("bilv");
        case 0x14: {
            if (!Index() || !Skip(1) || !Has(1))
                return false;
            uint64_t n = Number(1);
            for (uint64_t k = 0; k < n; ++k)
                if (!Index())
                    return false;
            return true;
        }
        case 0x33: return Layout("il") && count32("ll");
        case 0x34: return Layout("lll") && count32("llil");
        case 0x2C: return Layout("is") && count32("sl");
        default: return false;
        }
    }

private:
    const std::vector<uint8_t>& f_;
    bool indexMode_;
};

} // namespace

bool Read(const std::vector<uint8_t>& file, bool indexMode, Module& out, std::string& error) {
    out = Module();
    Cursor c(file, indexMode);
    bool ended = false;
    while (!ended) {
        if (!c.Has(1)) {
            error = "no end record";
            return false;
        }
        Record record;
        record.offset = c.at_;
        record.tag = file[c.at_++];
        bool ok;
        if (record.tag == 0xA6) {
            ok = c.Layout("bilsiw");
            if (ok) {
                uint64_t n = (uint64_t{file[c.at_ - 2]} << 8) | file[c.at_ - 1];
                for (uint64_t k = 0; ok && k < n; ++k)
                    ok = c.Layout("ilbil");
                ok = ok && c.Skip(1);
            }
        } else if (record.tag == 0x4A) {
            ok = c.Index() && c.TypePayload();
        } else if (auto it = Layouts().find(record.tag); it != Layouts().end()) {
            ok = c.Layout(it->second);
        } else if (IsOperator(record.tag)) {
            ok = true;
        } else {
            error = "unknown tag " + std::to_string(record.tag) + " at " +
                    std::to_string(record.offset);
            return false;
        }
        if (!ok) {
            error = "record " + std::to_string(record.tag) + " at " +
                    std::to_string(record.offset) + " runs past the end";
            return false;
        }
        record.body.assign(file.begin() + static_cast<long>(record.offset) + 1,
                           file.begin() + static_cast<long>(c.at_));
        if (out.records.empty()) {
            if (record.tag > 1) {
                error = "no module header";
                return false;
            }
            Fields f(record.body, indexMode);
            out.program = record.tag == 1;
            f.Byte();
            out.processor = static_cast<uint8_t>(f.Byte());
            out.language = static_cast<uint8_t>(f.Byte());
            f.Byte(), f.Byte(), f.Byte();
            out.name = f.String8();
        }
        ended = record.tag == 0x3F || record.tag == 0x3D || record.tag == 0xC8;
        out.records.push_back(std::move(record));
    }
    size_t end = c.at_;
    if (!c.Has(2)) {
        error = "no checksum";
        return false;
    }
    out.checksum = static_cast<uint16_t>((file[end] << 8) | file[end + 1]);
    if (out.checksum != Checksum(file.data(), end)) {
        error = "checksum mismatch";
        return false;
    }
    size_t rest = file.size() - end - 2;
    out.closed = rest == 1 && file.back() == 0xFF;
    if (rest > 1 || (rest == 1 && !out.closed)) {
        error = "bytes after the checksum";
        return false;
    }
    return true;
}

bool AbsoluteBytes(const std::vector<uint8_t>& code, bool littleEndian,
                   std::vector<uint8_t>& image, std::string& error) {
    image.clear();
    for (size_t at = 0; at < code.size();) {
        uint8_t tag = code[at];
        size_t field = tag == 0x36 ? 1 : tag == 0x37 ? 2 : tag == 0x38 || tag == 0xA3 ? 4 : 0;
        if (field == 0) {
            error = "not literal data: tag " + std::to_string(tag) + " at " + std::to_string(at);
            return false;
        }
        if (at + 1 + field > code.size()) {
            error = "literal data at " + std::to_string(at) + " runs past the end";
            return false;
        }
        size_t first = at + 1, count = field;
        if (tag == 0xA3)
            first += littleEndian ? 0 : 1, count = 3;
        image.insert(image.end(), code.begin() + static_cast<long>(first),
                     code.begin() + static_cast<long>(first + count));
        at += 1 + field;
    }
    return true;
}

std::vector<const Record*> WithTag(const Module& module, uint8_t tag) {
    std::vector<const Record*> found;
    for (const Record& r : module.records)
        if (r.tag == tag)
            found.push_back(&r);
    return found;
}

bool Load(const Module& module, bool indexMode, bool littleEndian,
          const std::map<std::string, uint32_t>& bases,
          const std::map<uint64_t, uint32_t>& externals, Memory& memory, std::string& error) {
    LoadContext context;
    for (const auto& [name, base] : bases)
        context.segments[name] = Place{base, base};
    context.externals = externals;
    return Load(module, indexMode, littleEndian, context, memory, error);
}

namespace {

int64_t Signed32(uint32_t word) { return static_cast<int32_t>(word); }

bool IsCodeType(uint8_t type) {
    return type == 1 || type == 0x0E || type == 0x0F || type == 0x10;
}

// The tags after the two operands of SHR: the linker's fixed sequence for
// one arithmetic shift right.
const std::vector<uint8_t>& ShrSequence() {
    static const std::vector<uint8_t> sequence = {
        112, 97, 0, 0, 0, 32, 111, 100, 97, 0, 0, 0, 1, 111, 171, 97, 0, 0, 0, 1,
        100, 111, 113, 0, 0, 0, 2, 111, 170, 104, 111, 156};
    return sequence;
}

std::string Decimal(int64_t v) { return std::to_string(v); }

} // namespace

bool Operate(uint8_t tag, int64_t a, int64_t b, int64_t& result) {
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (tag) {
    case 99: result = static_cast<int64_t>(ua + ub); return true;
    case 100: result = static_cast<int64_t>(ua - ub); return true;
    case 101: result = static_cast<int64_t>(ua * ub); return true;
    case 102:
    case 103:
        if (b == 0)
            return false;
        if (a == INT64_MIN && b == -1)
            result = tag == 102 ? a : 0;
        else
            result = tag == 102 ? a / b : a % b;
        return true;
    case 104: result = a & b; return true;
    case 105: result = a | b; return true;
    case 106: result = a ^ b; return true;
    case 107: result = static_cast<int64_t>(0 - ua); return true;
    case 108: result = a == 0; return true;
    case 130: result = a > b; return true;
    case 131: result = ua > ub; return true;
    case 132: result = a >= b; return true;
    case 134: result = a < b; return true;
    case 135: result = ua < ub; return true;
    case 136: result = a <= b; return true;
    case 138: result = a == b; return true;
    case 139: result = a != b; return true;
    case 140: result = ~a; return true;
    case 142: result = a != 0 && b != 0; return true;
    case 143: result = a != 0 || b != 0; return true;
    case 144: result = (a != 0) != (b != 0); return true;
    case 154: result = a & 0xFFFF; return true;
    case 155: result = (a >> 16) & 0xFFFF; return true;
    case 171: {
        unsigned count = static_cast<unsigned>(ub & 0xFF);
        result = count >= 64 ? 0 : static_cast<int64_t>(ua << count);
        return true;
    }
    default: return false;
    }
}

bool Load(const Module& module, bool indexMode, bool littleEndian, const LoadContext& context,
          Memory& memory, std::string& error) {
    std::map<uint64_t, Place> segments;
    std::map<uint64_t, std::string> names;
    for (const Segment& s : Segments(module, indexMode)) {
        names[s.index] = s.name;
        if (s.absolute) {
            segments[s.index] =
                Place{s.address, s.address + (IsCodeType(s.type) ? context.codeStore : 0)};
            continue;
        }
        auto place = context.segments.find(s.name);
        if (place == context.segments.end()) {
            error = "no base for segment " + s.name;
            return false;
        }
        segments[s.index] = place->second;
    }
    auto segment = [&](uint64_t index, Place& place) {
        auto it = segments.find(index);
        if (it == segments.end()) {
            error = "undeclared segment " + std::to_string(index);
            return false;
        }
        place = it->second;
        return true;
    };
    auto store = [&](uint32_t address, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            int shift = 8 * (littleEndian ? i : bytes - 1 - i);
            memory[address + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> shift);
        }
    };
    bool located = false;
    uint32_t location = 0, locationStore = 0;
    std::vector<int64_t> stack;
    auto pop = [&](int64_t& value) {
        if (stack.empty()) {
            error = "expression program without operand";
            return false;
        }
        value = stack.back();
        stack.pop_back();
        return true;
    };
    // An open range check: its text, and whether its bounds came as constants.
    bool checking = false, constantBounds = false;
    std::string checkText;
    int64_t checkMin = 0, checkMax = 0;
    auto check = [&](int64_t low, int64_t high) {
        if (stack.empty()) {
            error = "range check without a value";
            return false;
        }
        int64_t value = stack.back();
        if (value >= low && value <= high)
            return true;
        std::string text = checkText;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        error = text + ": value " + Decimal(value) + " is outside " + Decimal(low) + " - " +
                Decimal(high);
        return false;
    };
    const std::vector<uint8_t>& shr = ShrSequence();
    for (size_t n = 0; n < module.records.size(); ++n) {
        const Record& r = module.records[n];
        Fields f(r.body, indexMode);
        Place place;
        int64_t a = 0, b = 0, c = 0, v = 0;
        if (r.tag == 0xD4 && located && context.frameLocations)
            (*context.frameLocations)[n] = location;
        switch (r.tag) {
        case 0xC7: {
            if (!segment(f.Index(), place))
                return false;
            uint32_t offset = f.Word32();
            location = place.value + offset;
            locationStore = place.store + offset;
            located = true;
            break;
        }
        case 0x36:
        case 0x37:
        case 0x38:
        case 0xA3: {
            if (!located) {
                error = "data before any location";
                return false;
            }
            int count = r.tag == 0x36 ? 1 : r.tag == 0x37 ? 2 : r.tag == 0x38 ? 4 : 3;
            size_t first = r.tag == 0xA3 && !littleEndian ? 1 : 0;
            for (int i = 0; i < count; ++i)
                memory[locationStore++] = r.body[first + static_cast<size_t>(i)];
            location += static_cast<uint32_t>(count);
            break;
        }
        case 0x61:
            stack.push_back(Signed32(f.Word32()));
            break;
        case 0x62:
            stack.push_back(int64_t{location} + Signed32(f.Word32()));
            break;
        case 0x5E:
            if (!segment(f.Index(), place))
                return false;
            stack.push_back(int64_t{place.value} + Signed32(f.Word32()));
            break;
        case 0x5D: {
            auto it = context.externals.find(f.Index());
            if (it == context.externals.end()) {
                error = "unknown external";
                return false;
            }
            stack.push_back(int64_t{it->second} + Signed32(f.Word32()));
            break;
        }
        case 0x5F:
        case 0x60: {
            uint64_t index = f.Index();
            auto name = names.find(index);
            auto bounds = name == names.end() ? context.bounds.end()
                                              : context.bounds.find(name->second);
            if (bounds == context.bounds.end()) {
                error = "no bounds for segment " + std::to_string(index);
                return false;
            }
            stack.push_back(r.tag == 0x5F ? bounds->second.begin : bounds->second.end);
            break;
        }
        case 0x99:
            if (!pop(a))
                return false;
            stack.push_back((a >> (8 * (f.Word32() & 3))) & 0xFF);
            break;
        case 107:
        case 108:
        case 140:
        case 154:
        case 155:
            if (!pop(a))
                return false;
            Operate(r.tag, a, 0, v);
            stack.push_back(v);
            break;
        case 146: // the operands come last first
            if (!pop(a) || !pop(b) || !pop(c))
                return false;
            stack.push_back(a != 0 ? b : c);
            break;
        case 169: {
            if (!pop(a))
                return false;
            std::time_t now = std::time(nullptr);
            std::tm local{};
            if (!localtime_r(&now, &local)) {
                now = 0;
                localtime_r(&now, &local);
            }
            const int parts[] = {0,           local.tm_sec,      local.tm_min,
                                 local.tm_hour, local.tm_mday,   local.tm_mon + 1,
                                 local.tm_year % 100};
            stack.push_back(a >= 1 && a <= 6 ? parts[a] : 0);
            break;
        }
        case 112: { // SHR: the fixed sequence of records from here
            for (size_t k = 0; k < shr.size(); ++n) {
                const Record* part = n < module.records.size() ? &module.records[n] : nullptr;
                if (!part || part->tag != shr[k] || k + 1 + part->body.size() > shr.size() ||
                    !std::equal(part->body.begin(), part->body.end(), shr.begin() + k + 1)) {
                    error = "broken SHR sequence at " + std::to_string(r.offset);
                    return false;
                }
                k += 1 + part->body.size();
            }
            --n;
            if (!pop(b) || !pop(a))
                return false;
            unsigned count = static_cast<unsigned>(b & 0xFF);
            stack.push_back(count >= 64 ? (a < 0 ? -1 : 0) : a >> count);
            break;
        }
        case 0x9C: // the end of a bare expression: its value is not stored
            if (!pop(a))
                return false;
            break;
        case 0x9D: {
            std::string text = f.String8();
            if (!text.empty()) {
                checking = true;
                constantBounds = false;
                checkText = text;
            } else if (checking) {
                checking = false;
                if (constantBounds && !check(checkMin, checkMax))
                    return false;
            } else {
                error = "end of a range check that was not opened";
                return false;
            }
            break;
        }
        case 0x73:
            checkMin = Signed32(f.Word32());
            checkMax = Signed32(f.Word32());
            constantBounds = true;
            break;
        case 0x9E: // the maximum was written first, then the minimum
            if (!pop(a) || !pop(b))
                return false;
            if (!check(a, b))
                return false;
            break;
        case 0xCC:
            error = "LOC and PRM are not supported";
            return false;
        case 0x5A:
        case 0x5B:
        case 0xA4:
        case 0x5C: {
            int count = r.tag == 0x5A ? 1 : r.tag == 0x5B ? 2 : r.tag == 0xA4 ? 3 : 4;
            if (!located) {
                error = "store before any location";
                return false;
            }
            if (!pop(a))
                return false;
            store(locationStore, static_cast<uint64_t>(a), count);
            location += static_cast<uint32_t>(count);
            locationStore += static_cast<uint32_t>(count);
            break;
        }
        default:
            if ((r.tag >= 99 && r.tag <= 106) || (r.tag >= 130 && r.tag <= 144) ||
                r.tag == 171) {
                if (!pop(b) || !pop(a))
                    return false;
                if (!Operate(r.tag, a, b, v)) {
                    error = r.tag == 102 || r.tag == 103
                                ? "division by zero in an expression program"
                                : "operator " + std::to_string(r.tag) + " is not supported";
                    return false;
                }
                stack.push_back(v);
            } else if (IsOperator(r.tag) || r.tag == 0x6F || r.tag == 0x71 || r.tag == 0xAA) {
                error = "operator " + std::to_string(r.tag) + " is not supported";
                return false;
            }
            break;
        }
    }
    if (!stack.empty()) {
        error = "expression program left operands";
        return false;
    }
    if (checking) {
        error = "range check without end";
        return false;
    }
    return true;
}

std::vector<Segment> Segments(const Module& module, bool indexMode) {
    std::vector<Segment> found;
    for (const Record& r : module.records) {
        Fields f(r.body, indexMode);
        Segment s;
        if (r.tag == 0x4B) {
            s.flags = static_cast<uint8_t>(f.Byte());
            s.index = f.Index();
            s.type = static_cast<uint8_t>(f.Byte() & 0x1F);
            s.name = f.String8();
        } else if (r.tag == 0xC5) {
            s.index = f.Index();
            s.type = static_cast<uint8_t>(f.Byte() & 0x1F);
            s.address = f.Word32();
            s.name = f.String8();
            s.absolute = true;
        } else {
            continue;
        }
        found.push_back(s);
    }
    return found;
}

namespace {

// The bytes a data record (36h, 37h, A3h, 38h) or a store (5Ah, 5Bh, A4h,
// 5Ch) fills; 0 for any other record.
uint32_t FilledBytes(uint8_t tag) {
    switch (tag) {
    case 0x36: case 0x5A: return 1;
    case 0x37: case 0x5B: return 2;
    case 0xA3: case 0xA4: return 3;
    case 0x38: case 0x5C: return 4;
    default: return 0;
    }
}

} // namespace

std::map<uint64_t, uint32_t> Sizes(const Module& module, bool indexMode) {
    std::map<uint64_t, uint32_t> sizes;
    for (const auto& [n, place] : ContentPlaces(module, indexMode)) {
        uint32_t& size = sizes[place.segment];
        if (place.bytes)
            size = std::max(size, place.offset + place.bytes);
    }
    return sizes;
}

std::map<size_t, ContentPlace> ContentPlaces(const Module& module, bool indexMode) {
    std::map<size_t, ContentPlace> places;
    bool located = false;
    ContentPlace at;
    for (size_t n = 0; n < module.records.size(); ++n) {
        const Record& r = module.records[n];
        if (r.tag == 0xC7) {
            Fields f(r.body, indexMode);
            at.segment = f.Index();
            at.offset = f.Word32();
            located = true;
        }
        if (!located)
            continue;
        at.bytes = FilledBytes(r.tag);
        places[n] = at;
        at.offset += at.bytes;
    }
    return places;
}

std::vector<std::string> NameTexts(const Module& module, bool indexMode) {
    // Name entries, numbered from 0 in their order: kind 1 holds a text, kinds
    // 2, 4 and 5 name another entry, kind 3 is a block under a parent.
    struct Name {
        uint32_t kind = 0;
        std::string text;
        uint32_t refers = 0;
        uint32_t number = 0;
    };
    std::vector<Name> entries;
    for (const Record* r : WithTag(module, 0xCD)) {
        Fields f(r->body, indexMode);
        f.Word32();
        Name name;
        name.kind = f.Byte();
        if (name.kind == 1)
            name.text = f.String32();
        else if (name.kind == 2 || name.kind == 4 || name.kind == 5)
            name.refers = f.Word32();
        else if (name.kind == 3) {
            name.refers = f.Word32();
            name.number = f.Word32();
        }
        entries.push_back(name);
    }
    // Most entries refer to earlier ones; an instance comes before the name
    // it instantiates. Each pass in order resolves what the entries it refers
    // to resolved; the passes go on while one resolves more (a few at most:
    // blocks nest as deep as the source does, but each pass takes a whole
    // chain of earlier entries). A block is named under the outermost name
    // above it.
    std::vector<std::string> texts(entries.size()), outer(entries.size());
    std::vector<bool> done(entries.size(), false);
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Name& e = entries[i];
            if (done[i])
                continue;
            bool known = e.refers < entries.size() && done[e.refers];
            if (e.kind == 1) {
                texts[i] = outer[i] = e.text;
            } else if (e.kind == 2 || e.kind == 4 || e.kind == 5) {
                if (!known)
                    continue;
                texts[i] = outer[i] = texts[e.refers];
            } else if (e.kind == 3) {
                if (!known)
                    continue;
                outer[i] = outer[e.refers];
                texts[i] = outer[i] + "{" + std::to_string(e.number) + "}";
            }
            done[i] = more = true;
        }
    }
    return texts;
}

namespace {

// The text of a name index; "?" and the index for one without an entry.
std::string NameText(const std::vector<std::string>& texts, uint32_t index) {
    return index < texts.size() ? texts[index] : "?" + std::to_string(index);
}

// The fields a symbol record (CEh block, or A6h) starts with: kind, number,
// value and name. False for a record of another tag.
template <class S>
bool ReadSymbolHead(const Record& r, Fields& f, const std::vector<std::string>& texts, S& s) {
    if (r.tag != 0xCE && r.tag != 0xA6)
        return false;
    if (r.tag == 0xCE)
        f.Word32();
    s.kind = static_cast<uint8_t>(f.Byte());
    s.number = f.Index();
    s.value = f.Word32();
    s.name = r.tag == 0xCE ? NameText(texts, f.Word32()) : f.String8();
    return true;
}

} // namespace

std::vector<Symbol> Symbols(const Module& module, bool indexMode) {
    std::vector<std::string> texts = NameTexts(module, indexMode);
    std::vector<Symbol> found;
    // A count record followed by a scope's name or level 0 scope record
    // opens a scope, 49h closes one.
    size_t depth = 0;
    for (size_t i = 0; i < module.records.size(); ++i) {
        const Record& r = module.records[i];
        if (r.tag == 0xC4 && i + 1 < module.records.size()) {
            uint8_t next = module.records[i + 1].tag;
            if (next == 0xD0 || next == 0x50 || next == 0x48)
                ++depth;
            continue;
        }
        if (r.tag == 0x49) {
            if (depth)
                --depth;
            continue;
        }
        if (r.tag == 0xB0) {
            if (!found.empty())
                found.back().function = true;
            continue;
        }
        Fields f(r.body, indexMode);
        Symbol s;
        if (!ReadSymbolHead(r, f, texts, s))
            continue;
        s.range = i + 1 < module.records.size() && module.records[i + 1].tag == 0xD7;
        s.inScope = depth != 0;
        found.push_back(s);
    }
    return found;
}

std::vector<std::string> FunctionRecords(const Module& module, bool indexMode) {
    std::vector<std::string> texts = NameTexts(module, indexMode);
    std::map<uint32_t, std::string> names;
    std::vector<std::string> lines;
    struct Call {
        uint32_t caller, callee;
        bool indirect;
        std::string usage;
    };
    std::vector<Call> calls;
    std::string last;
    const std::vector<Record>& records = module.records;
    char hex[16];
    // The stack usage groups (C4h count, then that many CAh) after record i.
    auto usages = [&](size_t& i, int groups) {
        std::string text;
        for (int g = 0; g < groups && i + 1 < records.size() && records[i + 1].tag == 0xC4; ++g) {
            Fields count(records[++i].body, indexMode);
            uint32_t n = count.Word32();
            text += " [";
            for (uint32_t k = 0; k < n && i + 1 < records.size() && records[i + 1].tag == 0xCA; ++k) {
                Fields f(records[++i].body, indexMode);
                uint64_t stack = f.Index();
                uint32_t used = f.Word32(), flags = f.Word16();
                text += (k ? " " : "") + std::to_string(stack) + ":" + std::to_string(used) + "/" +
                        std::to_string(flags);
            }
            text += "]";
        }
        return text;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        Fields f(r.body, indexMode);
        Symbol symbol;
        if (ReadSymbolHead(r, f, texts, symbol)) {
            last = symbol.name;
        } else if (r.tag == 0xB0 || r.tag == 0xB1) {
            uint32_t number = f.Word16();
            if (r.tag == 0xB0) {
                f.Word16();
                f.Word16();
            }
            std::snprintf(hex, sizeof hex, "%X", f.Word32());
            names[number] = last;
            std::string line = "function " + last + (r.tag == 0xB0 ? " public" : " external") +
                               " flags " + hex;
            lines.push_back(line + usages(i, r.tag == 0xB0 ? 2 : 1));
        } else if (r.tag == 0xCB) {
            Call call;
            call.caller = f.Word16();
            call.callee = f.Word16();
            call.indirect = f.Word16() != 0;
            call.usage = usages(i, 2);
            calls.push_back(call);
        }
    }
    for (const Call& call : calls)
        lines.push_back("call " + names[call.caller] + " -> " +
                        (call.indirect ? std::string("indirect") : names[call.callee]) + call.usage);
    return lines;
}

namespace {

bool IsLocationKind(uint8_t kind) {
    switch (kind) {
    case 1: case 4: case 8: case 9: case 22: case 23: case 24: case 25: case 27: case 29:
        return true;
    default:
        return false;
    }
}

// One symbol record (CEh or A6h) with its location list.
bool ReadScopeSymbol(const Record& r, bool indexMode, const std::vector<std::string>& texts,
                     ScopeSymbol& s, std::string& error) {
    Fields f(r.body, indexMode);
    ReadSymbolHead(r, f, texts, s);
    s.type = f.Index();
    uint32_t n = f.Word16();
    for (uint32_t k = 0; k < n && !f.AtEnd(); ++k) {
        Location l;
        l.segment = f.Index();
        l.offset = f.Word32();
        l.kind = static_cast<uint8_t>(f.Byte());
        l.number = f.Index();
        l.value = f.Word32();
        if (!IsLocationKind(l.kind)) {
            error = "symbol " + s.name + ": location of kind " + std::to_string(l.kind);
            return false;
        }
        s.locations.push_back(l);
    }
    if (s.locations.size() != n || f.Byte() != 0 || !f.AtEnd()) {
        error = "symbol " + s.name + " does not end after its location list";
        return false;
    }
    return true;
}

} // namespace

bool Scopes(const Module& module, bool indexMode, std::vector<Scope>& out, std::string& error) {
    out.clear();
    std::vector<std::string> texts = NameTexts(module, indexMode);
    const std::vector<Record>& records = module.records;
    std::vector<size_t> open;
    auto isSymbol = [&](size_t i) {
        return i < records.size() && (records[i].tag == 0xCE || records[i].tag == 0xA6);
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.tag == 0x49) {
            if (open.empty()) {
                error = "scope end at " + std::to_string(r.offset) + " closes no scope";
                return false;
            }
            out[open.back()].endRecord = i;
            open.pop_back();
            continue;
        }
        bool scope = r.tag == 0xC4 && i + 1 < records.size() &&
                     (records[i + 1].tag == 0xD0 || records[i + 1].tag == 0x50 ||
                      records[i + 1].tag == 0x48);
        if (!scope)
            continue;
        Scope s;
        s.record = i;
        s.depth = open.size();
        s.count = Fields(r.body, indexMode).Word32();
        const Record& head = records[++i];
        Fields h(head.body, indexMode);
        if (head.tag == 0xD0) {
            s.name = NameText(texts, h.Word32());
            if (i + 1 < records.size() && records[i + 1].tag == 0xD7) {
                Fields d(records[++i].body, indexMode);
                d.Leb();
                for (int k = 0; k < 4; ++k)
                    s.extent[k] = d.Leb();
                s.range = true;
            } else if (i + 1 < records.size() && records[i + 1].tag == 0xCF) {
                Fields d(records[++i].body, indexMode);
                s.extent[0] = d.Word16();
                s.extent[1] = d.Word32();
                s.extent[2] = d.Word16();
                s.extent[3] = d.Word32();
                s.extent[4] = d.Word16();
                s.range = true;
            }
        } else if (head.tag == 0x50) {
            s.function = true;
            s.name = h.String8();
            for (int k = 0; k < 4; ++k)
                s.extent[k] = h.Word16();
            s.range = true;
        }
        uint32_t counted = 0;
        while (isSymbol(i + 1)) {
            ScopeSymbol symbol;
            if (!ReadScopeSymbol(records[i + 1], indexMode, texts, symbol, error))
                return false;
            if (symbol.kind != 26 && counted == s.count)
                break;
            ++i;
            if (symbol.kind != 26)
                ++counted;
            if (i + 1 < records.size() && records[i + 1].tag == 0xD7) {
                symbol.range = true;
                ++i;
            }
            if (i + 1 < records.size() && records[i + 1].tag == 0xC3) {
                symbol.attributes = true;
                ++i;
            }
            s.symbols.push_back(std::move(symbol));
        }
        if (counted != s.count || isSymbol(i + 1)) {
            error = "scope " + s.name + " counts " + std::to_string(s.count) + " symbols, holds " +
                    (counted != s.count ? std::to_string(counted) : "more");
            return false;
        }
        open.push_back(out.size());
        out.push_back(std::move(s));
    }
    if (!open.empty()) {
        error = "scope " + out[open.back()].name + " is not closed";
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> RuntimeModel(const Module& module) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const Record* r : WithTag(module, 0xC9)) {
        Fields f(r->body, true);
        f.Word32();
        std::string key = f.String32();
        found.emplace_back(key, f.String32());
    }
    return found;
}

// --- Call frame information ---------------------------------------------------

namespace {

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t k = from; k < to && k < bytes.size(); ++k) {
        text += digits[bytes[k] >> 4];
        text += digits[bytes[k] & 15];
    }
    return text;
}

struct CfaState {
    std::string kind; // "", "reg", "used", "notused", "expr"
    uint64_t reg = 0;
    int64_t offset = 0;
    std::string expr;
    std::string Text() const {
        if (kind == "reg")
            return "r" + std::to_string(reg) + "+" + std::to_string(offset);
        if (kind == "expr")
            return "expr:" + expr;
        return kind;
    }
};

struct State {
    bool valid = true;
    std::map<uint64_t, CfaState> cfas;
    std::map<uint64_t, std::string> rules;
    CfiRow Row(uint64_t address) const {
        CfiRow row;
        row.address = address;
        row.valid = valid;
        for (const auto& [c, cfa] : cfas)
            if (!cfa.kind.empty())
                row.cfas[c] = cfa.Text();
        row.rules = rules;
        return row;
    }
    static State From(const CfiRow& row) {
        State s;
        s.valid = row.valid;
        s.rules = row.rules;
        for (const auto& [c, text] : row.cfas) {
            CfaState cfa;
            if (text.rfind("r", 0) == 0) {
                cfa.kind = "reg";
                size_t plus = text.find('+');
                cfa.reg = std::stoull(text.substr(1, plus - 1));
                cfa.offset = std::stoll(text.substr(plus + 1));
            } else if (text.rfind("expr:", 0) == 0) {
                cfa.kind = "expr";
                cfa.expr = text.substr(5);
            } else {
                cfa.kind = text;
            }
            s.cfas[c] = cfa;
        }
        return s;
    }
};

// Carries out call frame instructions from `at` to the end of the bytes,
// starting from the row `start`; a rule back to its initial one takes it
// from `initial`. Each row goes into rows when the address moves on, the
// last one at the end.
bool Instructions(const std::vector<uint8_t>& b, size_t at, uint64_t codeAlignment,
                  int64_t dataAlignment, const CfiRow& start, const CfiRow& initial,
                  std::vector<CfiRow>& rows, std::string& error) {
    State state = State::From(start);
    std::vector<State> saved;
    uint64_t address = 0;
    auto leb = [&] { return ReadLeb(b, at); };
    auto sleb64 = [&] { return static_cast<int64_t>(ReadLeb(b, at)); };
    auto fixed = [&](size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n && at < b.size(); ++k)
            v = (v << 8) | b[at++];
        return v;
    };
    auto block = [&] {
        uint64_t n = leb();
        size_t from = at;
        at += static_cast<size_t>(n);
        return Hex(b, from, at);
    };
    auto advance = [&](uint64_t units) {
        rows.push_back(state.Row(address));
        address += units * codeAlignment;
    };
    auto back = [&](uint64_t r) {
        auto found = initial.rules.find(r);
        if (found == initial.rules.end())
            state.rules.erase(r);
        else
            state.rules[r] = found->second;
    };
    auto frame = [&](uint64_t r, uint64_t c, int64_t factored) {
        state.rules[r] = "frame(" + std::to_string(c) + "," +
                         std::to_string(-factored * dataAlignment) + ")";
    };
    while (at < b.size()) {
        uint8_t op = b[at++];
        if (op >= 0x40 && op < 0x80) {
            advance(op - 0x40u);
            continue;
        }
        if (op >= 0x80 && op < 0xC0) {
            uint64_t r = op - 0x80u;
            frame(r, 0, sleb64());
            continue;
        }
        if (op >= 0xC0) {
            back(op - 0xC0u);
            continue;
        }
        switch (op) {
        case 0x02: advance(fixed(1)); break;
        case 0x03: advance(fixed(2)); break;
        case 0x04: advance(fixed(4)); break;
        case 0x05: { uint64_t r = leb(); frame(r, 0, sleb64()); break; }
        case 0x06: back(leb()); break;
        case 0x07: state.rules[leb()] = "undefined"; break;
        case 0x08: state.rules[leb()] = "same"; break;
        case 0x09: { uint64_t r = leb(); state.rules[r] = "r" + std::to_string(leb()); break; }
        case 0x0A: saved.push_back(state); break;
        case 0x0B:
            if (saved.empty()) {
                error = "restore without remember";
                return false;
            }
            state = saved.back();
            saved.pop_back();
            break;
        case 0x0C:
        case 0x1C: {
            uint64_t c = op == 0x1C ? leb() : 0;
            CfaState& cfa = state.cfas[c];
            cfa.kind = "reg";
            cfa.reg = leb();
            cfa.offset = sleb64() * dataAlignment;
            break;
        }
        case 0x0D:
        case 0x1D: {
            uint64_t c = op == 0x1D ? leb() : 0;
            CfaState& cfa = state.cfas[c];
            if (cfa.kind != "reg") {
                error = "register of a CFA without register rule";
                return false;
            }
            cfa.reg = leb();
            break;
        }
        case 0x0E:
        case 0x1E: {
            uint64_t c = op == 0x1E ? leb() : 0;
            CfaState& cfa = state.cfas[c];
            if (cfa.kind != "reg") {
                error = "offset of a CFA without register rule";
                return false;
            }
            cfa.offset = sleb64() * dataAlignment;
            break;
        }
        case 0x1F: state.cfas[leb()].kind = "used"; break;
        case 0x25: state.cfas[leb()].kind = "notused"; break;
        case 0x20: {
            uint64_t r = leb();
            uint64_t c = leb();
            frame(r, c, sleb64());
            break;
        }
        case 0x21: state.valid = true; break;
        case 0x22: state.valid = false; break;
        case 0x23: {
            uint64_t c = leb();
            CfaState cfa;
            cfa.kind = "expr";
            cfa.expr = block();
            state.cfas[c] = cfa;
            break;
        }
        case 0x24: { uint64_t r = leb(); state.rules[r] = "expr:" + block(); break; }
        default:
            error = "unknown call frame instruction " + std::to_string(op);
            return false;
        }
    }
    if (at > b.size()) {
        error = "call frame instructions run past the end";
        return false;
    }
    rows.push_back(state.Row(address));
    return true;
}

// Total resources and CFAs of a names block with its base chain.
uint64_t ResourceCount(const CfiNames& n) { return n.firstResource + n.resources.size(); }
uint64_t CfaCount(const CfiNames& n) { return n.firstCfa + n.cfas.size(); }

} // namespace

bool CallFrameRecords(const Module& module, CallFrames& out, std::string& error) {
    out = CallFrames();
    for (size_t k = 0; k < module.records.size(); ++k) {
        const Record& record = module.records[k];
        if (record.tag != 0xD4 && record.tag != 0xD9)
            continue;
        const std::vector<uint8_t>& b = record.body;
        size_t at = 0;
        uint64_t length = ReadLeb(b, at);
        if (at + length != b.size()) {
            error = "call frame record at " + std::to_string(record.offset) + " has a bad length";
            return false;
        }
        auto where = [&] { return " (record at " + std::to_string(record.offset) + ")"; };
        auto leb = [&] { return ReadLeb(b, at); };
        auto byte = [&]() -> uint8_t { return at < b.size() ? b[at++] : (at++, 0); };
        auto string8 = [&] {
            size_t n = byte();
            std::string text;
            for (size_t j = 0; j < n && at < b.size(); ++j)
                text += static_cast<char>(b[at++]);
            return text;
        };
        auto signedLeb = [&] {
            int64_t value = 0;
            unsigned shift = 0;
            uint8_t v = 0x80;
            while (at < b.size() && (v & 0x80)) {
                v = b[at++];
                if (shift < 64)
                    value |= static_cast<int64_t>(uint64_t{v & 0x7Fu} << shift);
                shift += 7;
            }
            if (shift < 64 && (v & 0x40))
                value |= -(int64_t{1} << shift);
            return value;
        };
        if (record.tag == 0xD9) {
            CfiRegisterLocation location;
            location.flags = leb();
            if (location.flags & 1)
                location.extra = leb();
            if (!(location.flags & 2))
                location.names = leb();
            uint64_t code = (location.flags >> 2) & 7;
            uint64_t count = code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 3 : code == 3 ? 4
                             : code == 4 ? 8 : code == 5 ? leb() : ~uint64_t{0};
            if (count == ~uint64_t{0} || location.names >= out.names.size()) {
                error = "bad register location" + where();
                return false;
            }
            for (uint64_t p = 0; p < count; ++p) {
                location.parts.push_back(leb());
                if (location.parts.back() >= ResourceCount(out.names[location.names])) {
                    error = "register location names an unknown resource" + where();
                    return false;
                }
            }
            out.locations.push_back(location);
        } else {
            uint8_t kind = byte();
            if (kind == 5) {
                CfiNames n;
                n.index = leb();
                uint64_t one = leb();
                n.base = leb();
                n.defaultSize = leb();
                if (n.index != out.names.size() || one != 1 || n.base > out.names.size()) {
                    error = "bad names block" + where();
                    return false;
                }
                if (n.base) {
                    const CfiNames& base = out.names[n.base - 1];
                    n.firstCfa = CfaCount(base);
                    n.firstResource = ResourceCount(base);
                }
                uint64_t cfas = leb();
                for (uint64_t c = 0; c < cfas && at < b.size(); ++c) {
                    CfiFrame f;
                    f.kind = leb();
                    if (f.kind == 0) {
                        f.resource = leb();
                        f.segment = byte();
                    } else if (f.kind == 1) {
                        f.name = string8();
                    } else if (f.kind == 2) {
                        f.segment = byte();
                    } else {
                        error = "unknown frame kind" + where();
                        return false;
                    }
                    n.cfas.push_back(f);
                }
                uint64_t count = leb();
                std::vector<bool> flags;
                for (uint64_t j = 0; j < (count + 7) / 8; ++j) {
                    uint8_t bits = byte();
                    for (int bit = 7; bit >= 0 && flags.size() < count; --bit)
                        flags.push_back(((bits >> bit) & 1) != 0);
                }
                n.resources.resize(static_cast<size_t>(count));
                if (!n.base) {
                    uint64_t virtuals = leb();
                    for (uint64_t v = 0; v < virtuals; ++v) {
                        uint64_t r = leb();
                        if (r >= count) {
                            error = "unknown virtual resource" + where();
                            return false;
                        }
                        n.resources[r].isVirtual = true;
                    }
                    for (uint64_t r = 0; r < count; ++r) {
                        n.resources[r].name = string8();
                        n.resources[r].size = flags[r] ? n.defaultSize : leb();
                    }
                    for (uint64_t parts = leb(); parts != 0 && at < b.size(); parts = leb()) {
                        uint64_t r = leb();
                        if (r >= count) {
                            error = "parts of an unknown resource" + where();
                            return false;
                        }
                        for (uint64_t p = 0; p < parts; ++p)
                            n.resources[r].parts.push_back(leb());
                    }
                } else {
                    for (uint64_t r = 0; r < count; ++r) {
                        n.resources[r].cfa = leb();
                        n.resources[r].offset = signedLeb();
                        n.resources[r].size = flags[r] ? n.defaultSize : leb();
                    }
                }
                for (const CfiFrame& f : n.cfas)
                    if (f.kind == 0 && f.resource >= ResourceCount(n)) {
                        error = "stack frame on an unknown resource" + where();
                        return false;
                    }
                out.names.push_back(n);
            } else if (kind == 2 || kind == 7) {
                CfiCommon c;
                c.kind = kind;
                c.index = leb();
                if (kind == 7) {
                    c.base = leb();
                    if (c.base >= out.commons.size()) {
                        error = "extends an unknown common block" + where();
                        return false;
                    }
                    const CfiCommon& base = out.commons[c.base];
                    c.codeAlignment = base.codeAlignment;
                    c.dataAlignment = base.dataAlignment;
                    c.returnAddress = base.returnAddress;
                    c.usage = base.usage;
                } else {
                    uint8_t version = byte();
                    c.augmentation = string8();
                    c.codeAlignment = leb();
                    c.dataAlignment = signedLeb();
                    c.returnAddress = leb();
                    c.usage = byte();
                    if (version != 1 || c.codeAlignment == 0 || c.dataAlignment == 0) {
                        error = "bad common block" + where();
                        return false;
                    }
                }
                c.defaultRule = leb();
                c.names = leb();
                if (c.index != out.commons.size() || c.names >= out.names.size() ||
                    (c.defaultRule != 0 && c.defaultRule != 2)) {
                    error = "bad common block" + where();
                    return false;
                }
                CfiRow reference;
                if (kind == 7) {
                    reference = out.commons[c.base].initial;
                } else {
                    for (uint64_t r = 0; r < ResourceCount(out.names[c.names]); ++r)
                        reference.rules[r] = c.defaultRule == 2 ? "same" : "undefined";
                }
                std::vector<CfiRow> rows;
                if (!Instructions(b, at, c.codeAlignment, c.dataAlignment, reference, reference,
                                  rows, error)) {
                    error += where();
                    return false;
                }
                if (rows.size() != 1) {
                    error = "common block with more than one row" + where();
                    return false;
                }
                c.initial = rows[0];
                out.commons.push_back(c);
            } else if (kind == 3 || kind == 6) {
                CfiData d;
                d.kind = kind;
                d.record = k;
                d.common = leb();
                d.length = leb();
                d.function = leb();
                if (d.common >= out.commons.size()) {
                    error = "data block of an unknown common block" + where();
                    return false;
                }
                if (kind == 6) {
                    d.special = leb();
                    if (d.special == 3) {
                        uint64_t count = leb();
                        for (uint64_t j = 0; j < count; ++j) {
                            uint64_t labelKind = byte();
                            uint64_t index = leb();
                            d.conditions.emplace_back(index * 16 + labelKind, leb());
                        }
                    } else if (d.special != 2) {
                        error = "data block of an unknown kind" + where();
                        return false;
                    }
                }
                const CfiCommon& c = out.commons[d.common];
                if (!Instructions(b, at, c.codeAlignment, c.dataAlignment, c.initial, c.initial,
                                  d.rows, error)) {
                    error += where();
                    return false;
                }
                for (const CfiRow& row : d.rows)
                    if (row.address != 0 && row.address >= d.length) {
                        error = "row at " + std::to_string(row.address) +
                                " outside the code" + where();
                        return false;
                    }
                out.data.push_back(d);
            } else {
                error = "unknown call frame block kind " + std::to_string(kind) + where();
                return false;
            }
        }
        if (at > b.size()) {
            error = "call frame record runs past its end" + where();
            return false;
        }
    }
    return true;
}

// --- Line tables and statement programs --------------------------------------

namespace {

// Reads the fields of one record body (after its length word).
struct BodyReader {
    const std::vector<uint8_t>& b;
    size_t at;
    size_t end;
    bool Ok() const { return at <= end; }
    uint8_t Byte() { return at < end ? b[at++] : (at++, 0); }
    uint64_t Leb() {
        uint64_t value = 0;
        for (unsigned shift = 0; at < end; shift += 7) {
            uint8_t v = b[at++];
            if (shift < 64)
                value |= uint64_t{v & 0x7Fu} << shift;
            if (!(v & 0x80))
                return value;
        }
        at = end + 1; // ran off the end
        return value;
    }
    int64_t Sleb() {
        int64_t value = 0;
        unsigned shift = 0;
        while (at < end) {
            uint8_t v = b[at++];
            if (shift < 64)
                value |= static_cast<int64_t>(uint64_t{v & 0x7Fu} << shift);
            shift += 7;
            if (!(v & 0x80)) {
                if (shift < 64 && (v & 0x40))
                    value |= -(int64_t{1} << shift);
                return value;
            }
        }
        at = end + 1;
        return value;
    }
    std::string String() {
        uint64_t n = Leb();
        std::string text;
        for (uint64_t i = 0; i < n && at < end; ++i)
            text += static_cast<char>(b[at++]);
        return text;
    }
    // A source range: start number, start column, line count, end column.
    void Range(uint64_t (&r)[4]) {
        for (uint64_t& v : r)
            v = Leb();
    }
};

// The length word of a record body; false when it does not fit the body.
bool Open(const Record& record, BodyReader& r, std::string& error) {
    r.at = 0;
    r.end = record.body.size();
    uint64_t length = r.Leb();
    if (r.at + length != record.body.size()) {
        error = "record at " + std::to_string(record.offset) + " has a bad length";
        return false;
    }
    return true;
}

} // namespace

bool ReadLineTable(const Record& record, LineTable& out, std::string& error) {
    out = LineTable();
    BodyReader r{record.body, 0, 0};
    if (!Open(record, r, error))
        return false;
    uint64_t directories = r.Leb();
    for (uint64_t i = 0; i < directories && r.Ok(); ++i)
        out.directories.push_back(r.String());
    uint64_t files = r.Leb();
    for (uint64_t i = 0; i < files && r.Ok(); ++i) {
        LineFile file;
        if (r.Leb() != 0) {
            error = "line table file entry without its 0";
            return false;
        }
        file.name = r.String();
        file.directory = r.Leb();
        for (int t = 0; t < 6; ++t)
            file.time[t] = r.Byte();
        file.lastLine = r.Leb();
        if (file.directory > out.directories.size()) {
            error = "line table file " + file.name + " names directory " +
                    std::to_string(file.directory);
            return false;
        }
        out.files.push_back(file);
    }
    while (r.Ok() && r.at < r.end) {
        LineOp op;
        op.code = r.Byte();
        switch (op.code) {
        case 1: op.n = r.Leb(); op.file = r.Leb(); break;
        case 4: op.n = r.Leb(); op.mark = r.Leb(); op.file = r.Leb(); break;
        case 2: break;
        case 3: op.n = r.Leb(); op.file = r.Leb(); op.line = r.Leb(); break;
        default:
            error = "line table operation " + std::to_string(op.code);
            return false;
        }
        if (op.code != 2 && op.file >= out.files.size()) {
            error = "line table operation names file " + std::to_string(op.file);
            return false;
        }
        out.program.push_back(op);
    }
    if (!r.Ok()) {
        error = "line table runs past its record";
        return false;
    }
    // Replay: runs of numbers, each a file, the line of its first number and
    // its depth; a file's last line says where the including file resumes.
    struct Frame {
        uint64_t lastLine = 0, offset = 0, returnLine = 0, mark = 0;
        int64_t returnFile = -1;
    };
    std::vector<Frame> frames(1);
    uint64_t start = 1;
    int64_t current = -1;
    for (const LineOp& op : out.program) {
        if (op.code == 1 || op.code == 4) {
            start = start + op.n - frames.back().offset;
            Frame f;
            f.lastLine = out.files[op.file].lastLine;
            f.returnFile = current;
            f.returnLine = op.mark == 0 ? op.n + 1 : op.n;
            f.mark = op.mark;
            frames.push_back(f);
            current = static_cast<int64_t>(op.file);
            out.runs.push_back({start, current, 1, frames.size() - 1});
        } else if (op.code == 3) {
            start = start + op.n - frames.back().offset;
            frames.back().offset = op.line - 1;
            frames.back().lastLine = out.files[op.file].lastLine;
            current = static_cast<int64_t>(op.file);
            out.runs.push_back({start, current, op.line, frames.size() - 1});
        } else {
            if (frames.size() < 2) {
                error = "line table leaves a file it did not enter";
                return false;
            }
            Frame f = frames.back();
            frames.pop_back();
            start += f.lastLine < f.offset ? 1 : f.lastLine - f.offset;
            current = f.returnFile;
            out.runs.push_back({start, current, f.returnLine, frames.size() - 1});
            frames.back().offset = f.returnLine - 1;
        }
    }
    return true;
}

bool LineOf(const LineTable& table, uint64_t number, int64_t& file, int64_t& line) {
    const LineRun* run = nullptr;
    for (const LineRun& r : table.runs)
        if (r.start <= number)
            run = &r;
    if (!run || run->file < 0)
        return false;
    file = run->file;
    line = static_cast<int64_t>(run->line + (number - run->start));
    return true;
}

bool StatementRecords(const Module& module, StatementInfo& out, std::string& error) {
    out = StatementInfo();
    for (size_t n = 0; n < module.records.size(); ++n) {
        const Record& record = module.records[n];
        if (record.tag != 0xD5)
            continue;
        BodyReader r{record.body, 0, 0};
        if (!Open(record, r, error))
            return false;
        auto where = [&] { return " (record at " + std::to_string(record.offset) + ")"; };
        uint8_t kind = r.Byte();
        if (kind == 1) {
            StatementCommon c;
            c.index = r.Leb();
            c.version = r.Byte();
            c.unit = r.Leb();
            c.lineBase = r.Sleb();
            c.lineRange = r.Leb();
            c.startColumnBase = r.Sleb();
            c.startColumnRange = r.Leb();
            c.endColumnBase = r.Sleb();
            c.endColumnRange = r.Leb();
            c.opcodeBase = r.Leb();
            for (uint64_t i = 0; i < c.opcodeBase && r.Ok(); ++i)
                c.operandCounts.push_back(r.Byte());
            if (!r.Ok() || r.at != r.end || c.index != out.commons.size() || c.unit == 0 ||
                c.lineRange == 0 || c.startColumnRange == 0 || c.endColumnRange == 0) {
                error = "bad statement common record" + where();
                return false;
            }
            out.commons.push_back(c);
            continue;
        }
        if (kind != 2) {
            error = "statement record of kind " + std::to_string(kind) + where();
            return false;
        }
        StatementProgram p;
        p.record = n;
        p.common = r.Leb();
        if (p.common >= out.commons.size()) {
            error = "statement program names common " + std::to_string(p.common) + where();
            return false;
        }
        const StatementCommon& c = out.commons[p.common];
        p.length = r.Leb();
        p.function = r.Leb();
        p.flags = r.Leb();
        p.blockValue = r.Leb();
        r.Range(p.extent);
        StatementRow row;
        row.symbol = row.type = -1;
        auto reset = [&] {
            row.fallsThrough = true;
            row.state = 1;
            row.lines = 0;
            row.successors.clear();
            row.extraRanges = 0;
            row.further.clear();
            row.gate = false;
        };
        reset();
        while (r.Ok() && r.at < r.end) {
            uint8_t op = r.Byte();
            if (op >= c.opcodeBase) {
                if (r.at >= r.end) {
                    error = "statement program ends inside a special word" + where();
                    return false;
                }
                uint64_t w = (uint64_t{op} << 8 | r.Byte()) - c.opcodeBase * 256;
                row.start += static_cast<int64_t>(w % c.lineRange) + c.lineBase;
                w /= c.lineRange;
                row.startColumn += static_cast<int64_t>(w % c.startColumnRange) + c.startColumnBase;
                w /= c.startColumnRange;
                row.endColumn += static_cast<int64_t>(w % c.endColumnRange) + c.endColumnBase;
                row.address += w / c.endColumnRange * c.unit;
                p.rows.push_back(row);
                reset();
                continue;
            }
            switch (op) {
            case 0: {
                uint64_t n = r.Leb();
                size_t stop = r.at + n;
                uint8_t sub = r.Byte();
                if (sub == 3) {
                    uint64_t range[4];
                    r.Range(range);
                    ++row.extraRanges;
                    row.further.push_back({range[0], range[1], range[2], range[3]});
                } else if (sub == 4) {
                    r.Byte();
                    r.Leb();
                    r.Leb();
                    r.Leb();
                    row.gate = true;
                } else {
                    error = "statement extension " + std::to_string(sub) + where();
                    return false;
                }
                if (r.at != stop) {
                    error = "statement extension of a wrong length" + where();
                    return false;
                }
                break;
            }
            case 2: row.address += r.Leb() * c.unit; break;
            case 3: row.start += r.Sleb(); break;
            case 4: row.lines = r.Leb(); break;
            case 5: row.startColumn += r.Sleb(); break;
            case 6: row.endColumn += r.Sleb(); break;
            case 7:
                row.address += (65535 - c.opcodeBase * 256) / c.lineRange / c.startColumnRange /
                               c.endColumnRange * c.unit;
                break;
            case 8: row.state = r.Byte(); break;
            case 9: row.fallsThrough = false; break;
            case 10: row.successors.push_back(r.Sleb()); break;
            case 11: row.type = static_cast<int64_t>(r.Leb()); break;
            case 12: row.symbol = static_cast<int64_t>(r.Leb()); break;
            case 13:
                row.symbol = static_cast<int64_t>(r.Leb());
                row.state = 4;
                break;
            default:
                error = "statement opcode " + std::to_string(op) + where();
                return false;
            }
        }
        if (!r.Ok()) {
            error = "statement program runs past its record" + where();
            return false;
        }
        for (size_t i = 0; i < p.rows.size(); ++i) {
            const StatementRow& x = p.rows[i];
            if (x.address >= p.length * c.unit || (i > 0 && x.address < p.rows[i - 1].address)) {
                error = "statement row at " + std::to_string(x.address) + " outside its range" +
                        where();
                return false;
            }
            for (int64_t d : x.successors) {
                int64_t to = static_cast<int64_t>(i) + d;
                if (to != -1 && (to < 0 || to >= static_cast<int64_t>(p.rows.size()))) {
                    error = "statement successor out of the program" + where();
                    return false;
                }
            }
        }
        out.programs.push_back(p);
    }
    return true;
}

} // namespace pelix
