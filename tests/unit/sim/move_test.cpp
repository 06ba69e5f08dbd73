#include "sim_support.h"

namespace {

const SimReg A0 = SimAccumulator(0);
const SimReg A1 = SimAccumulator(1);
const SimReg A2 = SimAccumulator(2);

// Runs a program that must end normally.
void RunOk(SimCpu& cpu, const std::string& program) {
    SimStop stop = RunProgram(cpu, program);
    ASSERT_EQ(stop.kind, SimStopKind::Halted) << StopText(stop) << "\n" << program;
}

struct Row {
    SimCore core;
    const char* program;
    RegValues expected;
};

void RunRows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        SimCpu cpu(ConfigFor(r.core));
        RunOk(cpu, r.program);
        ExpectRegisters(cpu, r.expected, std::string(r.program) + "\non " + CoreText(r.core));
    }
}

TEST(SimMoveTest, Registers) {
    for (SimCore core : kBothCores)
        RunRows({
            {core, "MOVE A[31], #1234h\nMOVE A[20], A[31]", {{SimAccumulator(20), 0x1234}}},
            {core, "MOVE LC[1], #0FFFFh\nMOVE A[0], LC[1]", {{A0, 0xFFFF}}},
            {core, "MOVE GR, #1234h\nMOVE A[0], GRS\nMOVE A[1], GRH", {{A0, 0x3412}, {A1, 0x12}}},
            {core, "MOVE GR, #1280h\nMOVE A[0], GRXL\nMOVE A[1], GRL", {{A0, 0xFF80}, {A1, 0x80}}},
            {core, "MOVE GR, #1234h\nMOVE GRL, #0ABCDh\nMOVE GRH, #56h", {{SimReg::GR, 0x56CD}}},
            // 8-bit registers keep the low byte.
            {core, "MOVE A[0], #1234h\nMOVE IMR, A[0]\nMOVE A[1], IMR", {{A1, 0x34}}},
            {core,
             "MOVE SC, #0ABh\nMOVE CKCN, SC\nMOVE WDCN, CKCN",
             {{SimReg::SC, 0xAB}, {SimReg::WDCN, 0xAB}}},
            {core, "MOVE M2[9], #1234h\nMOVE A[0], M2[9]\nMOVE M2[9].0, #1", {{A0, 0x1234}}},
            {core, "MOVE NUL, #5\nMOVE A[0], IV\nMOVE IV, #7", {{A0, 0}, {SimReg::IV, 7}}},
            {core, "MOVE A[0], IP\nMOVE A[1], IP", {{A0, 1}, {A1, 2}}},
            {core, "MOVE IC, #1\nMOVE IC.1, #1\nMOVE IC.0, #0", {{SimReg::IC, 2}}},
        });
}

// MAXQ20 takes the pointer modes from DPC: bit 2 DP[0], bit 3 DP[1], bit 4
// BP and OFFS, bits 0 and 1 the pointer select.
TEST(SimMoveTest, DataPointerControl) {
    SimCpu cpu(ConfigFor(SimCore::Maxq20));
    RunOk(cpu, "MOVE DPC, #0\nMOVE DPC, #5Dh");
    EXPECT_TRUE(cpu.IsWordMode(SimPointer::Dp0));
    EXPECT_TRUE(cpu.IsWordMode(SimPointer::Dp1));
    EXPECT_TRUE(cpu.IsWordMode(SimPointer::BpOffs));
    EXPECT_EQ(cpu.Read(SimReg::DPC) & 3, 1);

    // A pointer holds a byte address; its value is that address halved in
    // word mode.
    RunRows({
        {SimCore::Maxq20,
         "MOVE DPC, #1Ch\nMOVE DP[0], #0123h\nMOVE DPC, #18h\nMOVE A[0], DP[0]",
         {{A0, 0x0246}}},
        {SimCore::Maxq20,
         "MOVE DPC, #0\nMOVE DP[1], #0247h\nMOVE DPC, #8\nMOVE A[0], DP[1]",
         {{A0, 0x0123}}},
        {SimCore::Maxq20,
         "MOVE DPC, #10h\nMOVE OFFS, #81h\nMOVE DPC, #0\nMOVE A[0], OFFS",
         {{A0, 0x02}}},
    });

    SimCpu offs(ConfigFor(SimCore::Maxq20));
    RunOk(offs, "MOVE DPC, #10h\nMOVE OFFS, #81h");
    EXPECT_EQ(offs.OffsBytes(), 0x102u);

    // A word-mode write keeps bit 0, a byte-mode write keeps bit 16.
    RunOk(cpu, "MOVE DPC, #0\nMOVE DP[0], #0247h\nMOVE DPC, #4\nMOVE DP[0], #0123h");
    EXPECT_EQ(cpu.PointerBytes(SimPointer::Dp0), 0x0247u);
    RunOk(cpu, "MOVE DPC, #4\nMOVE DP[0], #8000h\nMOVE DPC, #0\nMOVE DP[0], #0123h");
    EXPECT_EQ(cpu.PointerBytes(SimPointer::Dp0), 0x10123u);
    EXPECT_EQ(cpu.Read(SimReg::DP0), 0x0123);
    cpu.Write(SimReg::DPC, 4);
    EXPECT_EQ(cpu.Read(SimReg::DP0), 0x8091);

    // Writing a pointer selects it; a store through a pointer leaves 3.
    const std::pair<const char*, int> selects[] = {
        {"MOVE DPC, #3\nMOVE DP[0], #1", 0},  {"MOVE DP[1], #1", 1},  {"MOVE BP, #1", 2},
        {"MOVE DP[0], #1\nMOVE OFFS, #1", 2}, {"MOVE @DP[0], #1", 3}, {"MOVE DPC, #1Eh", 2},
    };
    for (const auto& [program, select] : selects) {
        SimCpu fresh(ConfigFor(SimCore::Maxq20));
        RunOk(fresh, program);
        EXPECT_EQ(fresh.Read(SimReg::DPC) & 3, select) << program;
    }
}

TEST(SimMoveTest, Maxq68PointerModesAreFixed) {
    SimCpu cpu(ConfigFor(SimCore::Maxq68));
    RunOk(cpu,
          "MOVE DPC, #1Ch\nMOVE DP[0], #100h\nMOVE DPC, #0\nMOVE DP[1], #100h\nMOVE BP, #100h");
    EXPECT_EQ(cpu.PointerBytes(SimPointer::Dp0), 0x100u);
    EXPECT_EQ(cpu.PointerBytes(SimPointer::Dp1), 0x200u);
    EXPECT_EQ(cpu.PointerBytes(SimPointer::BpOffs), 0x200u);
    EXPECT_FALSE(cpu.IsWordMode(SimPointer::Dp0));
    EXPECT_FALSE(cpu.IsWordMode(SimPointer::Cp));
    cpu.Write(SimReg::DPC, 0x40);
    EXPECT_TRUE(cpu.IsWordMode(SimPointer::Cp));
}

TEST(SimMoveTest, DataMemory) {
    // Word mode: the byte address is twice the pointer; words are little-endian.
    SimCpu words(ConfigFor(SimCore::Maxq20));
    RunOk(words, "MOVE DPC, #1Ch\nMOVE DP[0], #10h\nMOVE A[1], #1234h\nMOVE @DP[0], A[1]\n"
                 "MOVE A[2], @DP[0]++\nMOVE A[3], DP[0]");
    EXPECT_EQ(words.ReadByte(0x20), 0x34);
    EXPECT_EQ(words.ReadByte(0x21), 0x12);
    ExpectRegisters(words, {{A2, 0x1234}, {SimAccumulator(3), 0x11}}, "word mode");

    // Byte mode: the pointer is the byte address; a read is zero-extended and
    // a store takes the low byte.
    SimCpu bytes(ConfigFor(SimCore::Maxq20));
    bytes.WriteWord(0x20, 0x1234);
    RunOk(bytes, "MOVE DPC, #18h\nMOVE DP[0], #21h\nMOVE A[2], @DP[0]--\nMOVE A[3], #0ABCDh\n"
                 "MOVE @--DP[0], A[3]");
    EXPECT_EQ(bytes.Read(A2), 0x12);
    EXPECT_EQ(bytes.Read(SimReg::DP0), 0x1F);
    EXPECT_EQ(bytes.ReadByte(0x1F), 0xCD);
    EXPECT_EQ(bytes.ReadByte(0x1E), 0);
    EXPECT_EQ(bytes.ReadByte(0x20), 0x34);

    // Pre-decrement through DP[1] in word mode, as a software stack moves.
    SimCpu stack(ConfigFor(SimCore::Maxq20));
    RunOk(stack, "MOVE DP[1], #10h\nMOVE @--DP[1], #7\nMOVE @--DP[1], #8\nMOVE A[0], @DP[1]++\n"
                 "MOVE NUL, @DP[1]++");
    EXPECT_EQ(stack.ReadWord(0x1E), 7);
    EXPECT_EQ(stack.ReadWord(0x1C), 8);
    ExpectRegisters(stack, {{A0, 8}, {SimReg::DP1, 0x10}}, "software stack");

    // MAXQ68: DP[0] reads bytes, DP[1] words, whatever DPC holds.
    SimCpu fixed(ConfigFor(SimCore::Maxq68));
    fixed.WriteWord(0x40, 0xBEEF);
    RunOk(fixed, "MOVE DPC, #1Ch\nMOVE DP[0], #41h\nMOVE A[0], @DP[0]\nMOVE DP[1], #20h\n"
                 "MOVE A[1], @DP[1]");
    ExpectRegisters(fixed, {{A0, 0xBE}, {A1, 0xBEEF}}, "MAXQ68 modes");
}

TEST(SimMoveTest, FramePointer) {
    // BP[OFFS] is the sum of the two registers; a word access reaches twice
    // that sum, a byte access the sum itself.
    for (SimCore core : kBothCores) {
        SimCpu cpu(ConfigFor(core));
        RunOk(cpu, "MOVE DPC, #1Ch\nMOVE BP, #100h\nMOVE OFFS, #2\nMOVE @BP[OFFS], #0AAh\n"
                   "MOVE A[0], BP[OFFS]\nMOVE @BP[++OFFS], #0BBh\nMOVE A[1], OFFS");
        EXPECT_EQ(cpu.ReadWord(0x204), 0xAA) << CoreText(core);
        EXPECT_EQ(cpu.ReadWord(0x206), 0xBB) << CoreText(core);
        ExpectRegisters(cpu, {{A0, 0x102}, {A1, 3}}, CoreText(core));
    }
    RunRows({
        {SimCore::Maxq20,
         "MOVE DPC, #0\nMOVE BP, #100h\nMOVE OFFS, #0FEh\nMOVE BP, BP[OFFS]\n"
         "MOVE BP, BP[OFFS]",
         {{SimReg::BP, 0x2FC}}},
        // OFFS wraps within its 8 bits; the access uses the moved OFFS.
        {SimCore::Maxq20,
         "MOVE DPC, #10h\nMOVE BP, #10h\nMOVE OFFS, #0FFh\nMOVE @BP[++OFFS], #5\n"
         "MOVE A[0], @BP[OFFS--]\nMOVE A[1], OFFS",
         {{A0, 5}, {A1, 0xFF}}},
    });
    SimCpu bytes(ConfigFor(SimCore::Maxq20));
    RunOk(bytes, "MOVE DPC, #0\nMOVE BP, #100h\nMOVE OFFS, #3\nMOVE @BP[OFFS], #1234h");
    EXPECT_EQ(bytes.ReadWord(0x103), 0x34);
}

// @CP reads code memory on MAXQ68: words in word mode (DPC bit 6), bytes
// otherwise.
TEST(SimMoveTest, CodePointer) {
    SimCpu cpu(ConfigFor(SimCore::Maxq68));
    RunOk(cpu, "MOVE DPC, #40h\nMOVE CP, #1\nMOVE A[0], @CP++\nMOVE DPC, #0\nMOVE A[1], @CP\n"
               "MOVE A[2], CP");
    ExpectRegisters(cpu, {{A0, cpu.CodeWord(1)}, {A1, cpu.CodeWord(2) & 0xFF}, {A2, 4}},
                    "code pointer");
}

TEST(SimMoveTest, Maxq20HardwareStack) {
    SimCpu cpu(ConfigFor(SimCore::Maxq20));
    EXPECT_EQ(cpu.Read(SimReg::SP), 0x0F);
    RunOk(cpu, "MOVE A[1], #77h\nPUSH #1234h\nPUSH A[1]\nMOVE A[3], SP\nPOP A[2]\nPOP LC[0]");
    ExpectRegisters(cpu,
                    {{A2, 0x77}, {SimReg::LC0, 0x1234}, {SimAccumulator(3), 1}, {SimReg::SP, 0x0F}},
                    "hardware stack");
    for (uint32_t a = 0; a < SimCpu::kDataBytes; ++a)
        ASSERT_EQ(cpu.ReadByte(a), 0) << a; // data memory is not the stack
}

// MAXQ68 keeps the stack in data memory at SP, a word address that a push
// moves down.
TEST(SimMoveTest, Maxq68DataStack) {
    SimCpu cpu(ConfigFor(SimCore::Maxq68));
    RunOk(cpu, "MOVE SP, #100h\nPUSH #1234h\nMOVE A[0], SP\nPUSH DPC\nPOP A[1]\nPOP A[2]");
    EXPECT_EQ(cpu.ReadWord(0x1FE), 0x1234);
    EXPECT_EQ(cpu.ReadWord(0x1FC), 0x0018);
    ExpectRegisters(cpu, {{A0, 0xFF}, {A1, 0x18}, {A2, 0x1234}, {SimReg::SP, 0x100}}, "stack");

    // Allocation by SUB and release through BP[OFFS].
    RunOk(cpu, "MOVE SP, #100h\nMOVE A[0], SP\nMOVE AP, #0\nSUB #7\nMOVE SP, A[0]\nMOVE A[1], SP\n"
               "MOVE BP, SP\nMOVE OFFS, #7\nMOVE SP, BP[OFFS]");
    ExpectRegisters(cpu, {{A1, 0xF9}, {SimReg::SP, 0x100}}, "frame");
}

TEST(SimMoveTest, RegistersByName) {
    const std::pair<const char*, SimReg> names[] = {
        {"A[0]", A0},           {"a[31]", SimAccumulator(31)}, {"DP[1]", SimReg::DP1},
        {"LC[0]", SimReg::LC0}, {"psf", SimReg::PSF},          {"GRXL", SimReg::GRXL},
        {"CP", SimReg::CP},
    };
    for (const auto& [name, reg] : names) {
        EXPECT_TRUE(SimRegisterByName(name) == reg) << name;
    }
    EXPECT_EQ(SimRegisterName(SimAccumulator(31)), "A[31]");
    EXPECT_EQ(SimRegisterName(SimReg::LC1), "LC[1]");
    for (const char* bad : {"A[32]", "A[]", "A[x]", "DP[2]", "", "PFX[0]"})
        EXPECT_FALSE(SimRegisterByName(bad).has_value()) << bad;
}

} // namespace
