// The expression programs of object code as the simulator's linker carries
// them out (the test reader's Load), and the checksum that guards a module.
#include "PelixReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Word(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A module with CODE (index 1) and DATA (index 2), an external (index 0),
// and the content given, placed at offset 0 of DATA.
Bytes ModuleWith(const Bytes& content) {
    Bytes m = {0x01, 10, 0x03, 0x10, 0, 0, 0, 1, 'm'};
    for (const Bytes& part : {Bytes{0x4B, 0xA1, 0x01, 0x21, 4, 'C', 'O', 'D', 'E'},
                              Bytes{0x4B, 0x00, 0x02, 0x22, 4, 'D', 'A', 'T', 'A'},
                              Bytes{0xC7, 0x02, 0, 0, 0, 0}, content, Bytes{0x3F}})
        m.insert(m.end(), part.begin(), part.end());
    uint16_t crc = pelix::Checksum(m.data(), m.size());
    m.push_back(uint8_t(crc >> 8));
    m.push_back(uint8_t(crc));
    m.push_back(0xFF);
    return m;
}

// Loads the content with DATA at 100h, CODE at 40h and the external at 1234h;
// the bytes stored at 100h onwards, or the error.
bool LoadProgram(const Bytes& content, Bytes& stored, std::string& error) {
    pelix::Module module;
    if (!pelix::Read(ModuleWith(content), true, module, error))
        return false;
    pelix::LoadContext context;
    context.segments = {{"CODE", {0x40, 0x40}}, {"DATA", {0x100, 0x100}}};
    context.bounds = {{"CODE", {0x40, 0x60}}, {"DATA", {0x100, 0x110}}};
    context.externals = {{0, 0x1234}};
    pelix::Memory memory;
    if (!pelix::Load(module, true, true, context, memory, error))
        return false;
    stored.clear();
    for (const auto& [address, byte] : memory) {
        EXPECT_EQ(address, 0x100 + stored.size());
        stored.push_back(byte);
    }
    return true;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Const(uint32_t v) { return Cat({{0x61}, Word(v)}); }
const Bytes kExternal = {0x5D, 0x00, 0, 0, 0, 0};
const Bytes kShr = {0x70, 0x61, 0, 0, 0, 32, 0x6F, 0x64, 0x61, 0, 0, 0, 1, 0x6F, 0xAB,
                    0x61, 0, 0, 0, 1, 0x64, 0x6F, 0x71, 0, 0, 0, 2, 0x6F, 0xAA, 0x68, 0x6F,
                    0x9C};

TEST(SimLink, Checksum) {
    const std::string nine = "123456789", abc = "abc";
    EXPECT_EQ(pelix::Checksum(reinterpret_cast<const uint8_t*>(nine.data()), nine.size()), 0xBCDD);
    EXPECT_EQ(pelix::Checksum(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), 0x1CE9);
    EXPECT_EQ(pelix::Checksum(nullptr, 0), 0);
    // A flipped bit anywhere in a module is refused.
    Bytes module = ModuleWith({0x36, 0x12});
    for (size_t at : {size_t{1}, size_t{12}, module.size() - 3}) {
        Bytes bad = module;
        bad[at] ^= 0x04;
        pelix::Module read;
        std::string error;
        EXPECT_FALSE(pelix::Read(bad, true, read, error)) << at;
    }
}

// The programs that the assembler writes for values it does not know, with
// the values they must leave (16-bit stores, low byte first).
TEST(SimLink, ExpressionPrograms) {
    const struct {
        const char* what;
        Bytes program;
        uint16_t want;
    } cases[] = {
        {"ext+2", Cat({kExternal, Const(2), {0x63}}), 0x1236},
        {"LOW ext", Cat({kExternal, {0x99}, Word(0)}), 0x34},
        {"HIGH ext", Cat({kExternal, {0x99}, Word(1)}), 0x12},
        {"-ext", Cat({kExternal, {0x6B}}), uint16_t(-0x1234)},
        {"ext ? 1 : 2", Cat({Const(2), Const(1), kExternal, {0x92}}), 1},
        {"0 ? 1 : 2", Cat({Const(2), Const(1), Const(0), {0x92}}), 2},
        {"ext >> 2", Cat({kExternal, Const(2), kShr}), 0x048D},
        {"-8 >> 70", Cat({Const(uint32_t(-8)), Const(70), kShr}), 0xFFFF},
        {"-8 >> 1", Cat({Const(uint32_t(-8)), Const(1), kShr}), 0xFFFC},
        {"1 << 64", Cat({Const(1), Const(64), {0xAB}}), 0},
        {"1 << 256", Cat({Const(1), Const(256), {0xAB}}), 1},
        {"7 / -2", Cat({Const(7), Const(uint32_t(-2)), {0x66}}), uint16_t(-3)},
        {"7 MOD -2", Cat({Const(7), Const(uint32_t(-2)), {0x67}}), 1},
        {"-7 MOD 2", Cat({Const(uint32_t(-7)), Const(2), {0x67}}), uint16_t(-1)},
        {"-1 ULT 0", Cat({Const(uint32_t(-1)), Const(0), {0x87}}), 0},
        {"-1 LT 0", Cat({Const(uint32_t(-1)), Const(0), {0x86}}), 1},
        {"-1 UGT 0", Cat({Const(uint32_t(-1)), Const(0), {0x83}}), 1},
        {"HWRD 12345678h", Cat({Const(0x12345678), {0x9B}}), 0x1234},
        {"LWRD -1", Cat({Const(uint32_t(-1)), {0x9A}}), 0xFFFF},
        {"NOT 0 AND 3 XOR 0", Cat({Const(0), {0x6C}, Const(3), {0x8E}, Const(0), {0x90}}), 1},
        {"~5 BINAND 0FFh", Cat({Const(5), {0x8C}, Const(0xFF), {0x68}}), 0xFA},
        {"DATA+3", Cat({{0x5E, 0x02}, Word(3)}), 0x103},
        {"$+2 (location)", Cat({{0x62}, Word(2)}), 0x102},
        {"SFB(CODE)", Cat({Const(4), {0x5F, 0x01}, Word(0), {0x63}}), 0x44},
        {"SFE(DATA)", Cat({Const(0), {0x60, 0x02}, Word(0), {0x63}}), 0x110},
    };
    for (const auto& c : cases) {
        Bytes stored;
        std::string error;
        ASSERT_TRUE(LoadProgram(Cat({c.program, {0x5B}}), stored, error)) << c.what << ": " << error;
        EXPECT_EQ(stored, (Bytes{uint8_t(c.want), uint8_t(c.want >> 8)})) << c.what;
    }
}

// Range checks travel with the value they check: a constant range or two
// bound programs; a failing check stops the load with its text.
TEST(SimLink, RangeChecks) {
    const Bytes text = {0x9D, 6, 'R', 'a', 'n', 'g', 'e', '\n'};
    const Bytes end = {0x9D, 0};
    auto constant = [&](uint32_t low, uint32_t high) {
        return Cat({text, {0x73}, Word(low), Word(high), end});
    };
    auto bounds = [&](uint32_t low, uint32_t high) {
        return Cat({text, Const(high), Const(low), {0x9E}, end});
    };
    const struct {
        const char* what;
        Bytes program;
        bool passes;
    } cases[] = {
        {"ext in 0 - 1FFFEh", Cat({kExternal, constant(0, 0x1FFFE)}), true},
        {"ext in 0 - 0FFh", Cat({kExternal, constant(0, 0xFF)}), false},
        {"-1 in -8000h - 0FFFFh", Cat({Const(uint32_t(-1)), constant(uint32_t(-0x8000), 0xFFFF)}),
         true},
        {"ext in bounds 1234h - 1234h", Cat({kExternal, bounds(0x1234, 0x1234)}), true},
        {"ext in bounds 0 - 1233h", Cat({kExternal, bounds(0, 0x1233)}), false},
    };
    for (const auto& c : cases) {
        Bytes stored;
        std::string error;
        bool passed = LoadProgram(Cat({c.program, {0x5B}}), stored, error);
        EXPECT_EQ(passed, c.passes) << c.what << ": " << error;
        if (!c.passes) {
            EXPECT_EQ(error.rfind("Range: value ", 0), 0u) << error;
        }
    }
}

// Programs that cannot be carried out are refused with their reason.
TEST(SimLink, RefusedPrograms) {
    const struct {
        const char* what;
        Bytes content;
        const char* error;
    } cases[] = {
        {"division by zero", Cat({Const(1), Const(0), {0x66, 0x5B}}), "division by zero"},
        {"unknown external", {0x5D, 0x05, 0, 0, 0, 0, 0x5B}, "unknown external"},
        {"broken SHR", Cat({Const(1), Const(1), Bytes(kShr.begin(), kShr.end() - 3), {0x5B}}),
         "broken SHR"},
        {"store without value", {0x5B}, "without operand"},
        {"value left", Const(1), "left operands"},
        {"LOC", Cat({{0xCC, 0, 1}, Word(0), {0, 0, 0x01, 0x5B}}), "LOC and PRM"},
        {"date", Cat({Const(3), {0xA9, 0x5A}}), nullptr},
    };
    for (const auto& c : cases) {
        Bytes stored;
        std::string error;
        bool ok = LoadProgram(c.content, stored, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
