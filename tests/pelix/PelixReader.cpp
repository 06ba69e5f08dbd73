#include "PelixReader.h"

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

uint64_t Fields::Leb() {
    uint64_t value = 0;
    for (unsigned shift = 0; at_ < b_.size(); shift += 7) {
        uint8_t byte = b_[at_++];
        if (shift < 64)
            value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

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
        {0xD0, "l"}, {0x49, ""}, {0xD7, "r"}, {0x3F, ""}, {0x3D, "wl"}, {0xC8, "il"},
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
    uint64_t Leb() {
        uint64_t v = 0;
        for (unsigned shift = 0; Has(1); shift += 7) {
            uint8_t b = f_[at_++];
            if (shift < 64)
                v |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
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
    std::map<uint64_t, uint32_t> segments; // index to base address
    for (const Record& r : module.records) {
        Fields f(r.body, indexMode);
        if (r.tag == 0x4B) {
            f.Byte();
            uint64_t index = f.Index();
            f.Byte();
            std::string name = f.String8();
            auto base = bases.find(name);
            if (base == bases.end()) {
                error = "no base for segment " + name;
                return false;
            }
            segments[index] = base->second;
        } else if (r.tag == 0xC5) {
            uint64_t index = f.Index();
            f.Byte();
            segments[index] = f.Word32();
        }
    }
    auto segment = [&](uint64_t index, uint32_t& base) {
        auto it = segments.find(index);
        if (it == segments.end()) {
            error = "undeclared segment " + std::to_string(index);
            return false;
        }
        base = it->second;
        return true;
    };
    auto store = [&](uint32_t address, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            int shift = 8 * (littleEndian ? i : bytes - 1 - i);
            memory[address + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> shift);
        }
    };
    bool located = false;
    uint32_t location = 0;
    std::vector<uint64_t> stack;
    auto pop = [&](uint64_t& value) {
        if (stack.empty()) {
            error = "expression program without operand";
            return false;
        }
        value = stack.back();
        stack.pop_back();
        return true;
    };
    for (const Record& r : module.records) {
        Fields f(r.body, indexMode);
        uint32_t base = 0;
        uint64_t a = 0, b = 0;
        switch (r.tag) {
        case 0xC7:
            if (!segment(f.Index(), base))
                return false;
            location = base + f.Word32();
            located = true;
            break;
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
                memory[location++] = r.body[first + static_cast<size_t>(i)];
            break;
        }
        case 0x61:
            stack.push_back(f.Word32());
            break;
        case 0x62:
            stack.push_back(uint32_t(location + f.Word32()));
            break;
        case 0x5E:
            if (!segment(f.Index(), base))
                return false;
            stack.push_back(uint32_t(base + f.Word32()));
            break;
        case 0x5D: {
            auto it = externals.find(f.Index());
            if (it == externals.end()) {
                error = "unknown external";
                return false;
            }
            stack.push_back(it->second);
            break;
        }
        case 0x63:
        case 0x64:
            if (!pop(b) || !pop(a))
                return false;
            stack.push_back(uint32_t(r.tag == 0x63 ? a + b : a - b));
            break;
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
            store(location, a, count);
            location += static_cast<uint32_t>(count);
            break;
        }
        default:
            break;
        }
    }
    if (!stack.empty()) {
        error = "expression program left operands";
        return false;
    }
    return true;
}

} // namespace pelix
