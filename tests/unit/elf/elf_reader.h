#pragma once
// A small reader of the ELF32 files the writer makes, for the tests.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct TestElfSection {
    std::string name;
    uint32_t type, flags, offset, size, link, info, align, entsize;
    std::vector<uint8_t> bytes;
};

struct TestElfSymbol {
    std::string name;
    uint32_t value, size;
    uint8_t info;
    uint16_t shndx;
    uint8_t Binding() const { return info >> 4; }
    uint8_t Type() const { return info & 0xF; }
};

struct TestElf {
    std::vector<uint8_t> file;
    bool little = true;
    std::vector<TestElfSection> sections;
    std::vector<TestElfSymbol> symbols;

    uint32_t U16(size_t at) const {
        return little ? file[at] | (file[at + 1] << 8) : (file[at] << 8) | file[at + 1];
    }
    uint32_t U32(size_t at) const {
        return little ? U16(at) | (U16(at + 2) << 16) : (U16(at) << 16) | U16(at + 2);
    }
    static uint32_t U32Of(const std::vector<uint8_t>& b, size_t at, bool little) {
        return little ? b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24)
                      : (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    }
    const TestElfSection* Find(const std::string& name) const {
        for (const TestElfSection& s : sections)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    const TestElfSymbol* Symbol(const std::string& name) const {
        for (const TestElfSymbol& s : symbols)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    explicit TestElf(const std::string& bytes) : file(bytes.begin(), bytes.end()) {
        little = file[5] == 1;
        uint32_t shoff = U32(32);
        uint32_t count = U16(48);
        uint32_t shstrndx = U16(50);
        for (uint32_t i = 0; i < count; ++i) {
            size_t h = shoff + i * 40;
            TestElfSection s{};
            s.type = U32(h + 4);
            s.flags = U32(h + 8);
            s.offset = U32(h + 16);
            s.size = U32(h + 20);
            s.link = U32(h + 24);
            s.info = U32(h + 28);
            s.align = U32(h + 32);
            s.entsize = U32(h + 36);
            if (s.type != 8)
                s.bytes.assign(file.begin() + s.offset, file.begin() + s.offset + s.size);
            s.name = std::to_string(U32(h));
            sections.push_back(s);
        }
        for (TestElfSection& s : sections)
            s.name = CString(sections[shstrndx].bytes, std::stoul(s.name));
        for (const TestElfSection& s : sections) {
            if (s.type != 2)
                continue;
            const std::vector<uint8_t>& strtab = sections[s.link].bytes;
            for (size_t at = 0; at + 16 <= s.bytes.size(); at += 16) {
                TestElfSymbol sym{};
                sym.name = CString(strtab, U32Of(s.bytes, at, little));
                sym.value = U32Of(s.bytes, at + 4, little);
                sym.size = U32Of(s.bytes, at + 8, little);
                sym.info = s.bytes[at + 12];
                sym.shndx = static_cast<uint16_t>(little ? s.bytes[at + 14] | (s.bytes[at + 15] << 8)
                                                         : (s.bytes[at + 14] << 8) | s.bytes[at + 15]);
                symbols.push_back(sym);
            }
        }
    }

    static std::string CString(const std::vector<uint8_t>& b, size_t at) {
        std::string text;
        while (at < b.size() && b[at])
            text += static_cast<char>(b[at++]);
        return text;
    }
};
