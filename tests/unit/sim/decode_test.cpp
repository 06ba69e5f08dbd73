/*
 * Checks how SimDecode splits instruction words into operation, operands, bit numbers, immediates
 * and jump conditions; no program is run. DecodeOne assembles the text of one instruction, folds a
 * leading prefix word into a SimPrefix and decodes the last word, and the tables of rows are
 * compared with what it returns. Some tests pass raw words and a hand-made SimPrefix to SimDecode,
 * among them words that must decode to Invalid. SimDecode takes the prefix as an argument, so the
 * caller has to carry it from one word to the next.
 */
#include "sim_support.h"

#include "sim/SimDecode.h"

namespace {

using K = SimLocKind;

// The instruction that a one-instruction program decodes to, its prefix
// word (if any) applied.
SimInstr DecodeOne(SimCore core, const std::string& text) {
    // One word, or two when the instruction needs a prefix: MOVE C, A[3].7 gives one and MOVE C,
    // A[3].8 gives two. Other sizes fail the check below.
    std::vector<uint16_t> words = Assemble(core, text);
    SimPrefix prefix;
    if (words.size() == 2) {
        SimInstr first = SimDecode(words[0], prefix, core);
        // EXPECT rather than ASSERT, since the fatal form returns without a value and does not
        // compile in a function that returns a SimInstr.
        EXPECT_EQ(first.op, SimOp::Prefix) << text;
        prefix.active = true;
        prefix.reg = first.prefixReg;
        // The prefix carries the high byte of an immediate: for ADD #1234h it is 12h, and the word
        // after it supplies 34h.
        prefix.high = static_cast<uint8_t>(first.imm);
    } else {
        EXPECT_EQ(words.size(), 1u) << text;
    }
    // back() on an empty vector is undefined, so text that assembles to nothing yields a default
    // SimInstr for the caller's checks.
    return words.empty() ? SimInstr() : SimDecode(words.back(), prefix, core);
}

struct Row {
    const char* text;
    SimOp op;
    K dst;
    int dstIndex; // -1: not checked
    K src;
    int srcValue; // the source index, or the immediate; -1: not checked
};

void CheckRows(SimCore core, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        SimInstr in = DecodeOne(core, r.text);
        EXPECT_EQ(in.op, r.op) << r.text;
        // Both kinds are compared in every row, so an operation without an operand must say
        // K::None.
        EXPECT_EQ(in.dst.kind, r.dst) << r.text;
        EXPECT_EQ(in.src.kind, r.src) << r.text;
        if (r.dstIndex >= 0) {
            EXPECT_EQ(in.dst.index, r.dstIndex) << r.text;
        }
        if (r.srcValue >= 0) {
            // ADD #12 has its 12 in imm, SUB A[17] its 17 in src.index; the kind the row expects
            // picks the field. Rows with a memory source use -1, and PointerForms checks the
            // pointer and step of such operands.
            EXPECT_EQ(r.src == K::Immediate ? in.imm : in.src.index, r.srcValue) << r.text;
        }
    }
}

// CPL C and CPL are separate operations: the first has no operand, the second works on Acc.
// Loading C with a constant has its own operations, ClearC and SetC, rather than Move. CMP takes
// ACC as a source, while WordsOutsideTheTables expects ADD with the same source to be Invalid.
TEST(SimDecodeTest, AccumulatorOperations) {
    for (SimCore core : kBothCores)
        CheckRows(core, {
                            {"NOP", SimOp::Nop, K::None, -1, K::None, -1},
                            {"CPL C", SimOp::CplC, K::None, -1, K::None, -1},
                            {"MOVE C, #0", SimOp::ClearC, K::None, -1, K::None, -1},
                            {"MOVE C, #1", SimOp::SetC, K::None, -1, K::None, -1},
                            {"CPL", SimOp::Cpl, K::Acc, -1, K::None, -1},
                            {"NEG", SimOp::Neg, K::Acc, -1, K::None, -1},
                            {"SLA", SimOp::Sla, K::Acc, -1, K::None, -1},
                            {"SLA2", SimOp::Sla2, K::Acc, -1, K::None, -1},
                            {"SLA4", SimOp::Sla4, K::Acc, -1, K::None, -1},
                            {"RL", SimOp::Rl, K::Acc, -1, K::None, -1},
                            {"RLC", SimOp::Rlc, K::Acc, -1, K::None, -1},
                            {"SRA", SimOp::Sra, K::Acc, -1, K::None, -1},
                            {"SRA2", SimOp::Sra2, K::Acc, -1, K::None, -1},
                            {"SRA4", SimOp::Sra4, K::Acc, -1, K::None, -1},
                            {"SR", SimOp::Sr, K::Acc, -1, K::None, -1},
                            {"RR", SimOp::Rr, K::Acc, -1, K::None, -1},
                            {"RRC", SimOp::Rrc, K::Acc, -1, K::None, -1},
                            {"XCH", SimOp::Xch, K::Acc, -1, K::None, -1},
                            {"XCHN", SimOp::Xchn, K::Acc, -1, K::None, -1},
                            {"ADD #12", SimOp::Add, K::Acc, -1, K::Immediate, 12},
                            {"ADD #1234h", SimOp::Add, K::Acc, -1, K::Immediate, 0x1234},
                            {"ADDC A[3]", SimOp::Addc, K::Acc, -1, K::Accumulator, 3},
                            {"SUB A[17]", SimOp::Sub, K::Acc, -1, K::Accumulator, 17},
                            {"SUBB @DP[0]", SimOp::Subb, K::Acc, -1, K::Memory, -1},
                            {"AND #0Fh", SimOp::And, K::Acc, -1, K::Immediate, 15},
                            {"OR A[2]", SimOp::Or, K::Acc, -1, K::Accumulator, 2},
                            {"XOR GR", SimOp::Xor, K::Acc, -1, K::Gr, -1},
                            {"CMP #5", SimOp::Cmp, K::Acc, -1, K::Immediate, 5},
                            {"CMP ACC", SimOp::Cmp, K::Acc, -1, K::Acc, -1},
                        });
}

TEST(SimDecodeTest, AccumulatorBits) {
    struct BitRow {
        const char* text;
        SimOp op;
        int bit;
    };
    const BitRow rows[] = {
        {"AND ACC.3", SimOp::AndBit, 3},          {"OR ACC.0", SimOp::OrBit, 0},
        {"XOR ACC.15", SimOp::XorBit, 15},        {"MOVE C, ACC.15", SimOp::MoveCAccBit, 15},
        {"MOVE ACC.5, C", SimOp::MoveAccBitC, 5},
    };
    for (const BitRow& r : rows) {
        SimInstr in = DecodeOne(SimCore::Maxq20, r.text);
        EXPECT_EQ(in.op, r.op) << r.text;
        // dst is Acc in all the rows, even for MOVE C, ACC.15, which reads the bit; for that
        // operation dst does not mean that Acc is written.
        EXPECT_EQ(in.dst.kind, K::Acc) << r.text;
        EXPECT_EQ(in.bit, r.bit) << r.text;
    }
    SimInstr set = DecodeOne(SimCore::Maxq20, "MOVE PSF.1, #1");
    EXPECT_EQ(set.op, SimOp::MoveBit);
    EXPECT_EQ(set.dst.kind, K::System);
    // PSF is index 4 of the system registers. The bit number and the value to write arrive in bit
    // and bitValue.
    EXPECT_EQ(set.dst.index, 4);
    EXPECT_EQ(set.bit, 1);
    EXPECT_TRUE(set.bitValue);
    SimInstr clear = DecodeOne(SimCore::Maxq20, "MOVE M5[2].7, #0");
    EXPECT_EQ(clear.op, SimOp::MoveBit);
    EXPECT_EQ(clear.dst.kind, K::Peripheral);
    EXPECT_EQ(clear.dst.module, 5);
    EXPECT_EQ(clear.bit, 7);
    EXPECT_FALSE(clear.bitValue);
    // A bit of a numbered accumulator is read through MoveCBit with the register in src, unlike a
    // bit of ACC, which has MoveCAccBit and uses dst.
    SimInstr read = DecodeOne(SimCore::Maxq20, "MOVE C, A[3].6");
    EXPECT_EQ(read.op, SimOp::MoveCBit);
    EXPECT_EQ(read.src.kind, K::Accumulator);
    EXPECT_EQ(read.src.index, 3);
    EXPECT_EQ(read.bit, 6);
}

// Indexes past the reach of the bare word come from the prefix. For MOVE A[20], A[19] that is
// PFX[5]: 20 = 4 + 8 * 2 and 19 = 3 + 16 * 1. PUSH, POP and POPI are ordinary Moves with the stack
// as one operand. ACC and A[AP] name the same register but decode to Acc and AccQuiet, which keeps
// the access that can step AP apart from the one that leaves it.
TEST(SimDecodeTest, Moves) {
    for (SimCore core : kBothCores)
        CheckRows(core,
                  {
                      {"MOVE A[20], A[19]", SimOp::Move, K::Accumulator, 20, K::Accumulator, 19},
                      {"MOVE A[17], #1234h", SimOp::Move, K::Accumulator, 17, K::Immediate, 0x1234},
                      {"MOVE A[31], A[31]", SimOp::Move, K::Accumulator, 31, K::Accumulator, 31},
                      {"MOVE ACC, A[1]", SimOp::Move, K::Acc, -1, K::Accumulator, 1},
                      {"MOVE A[2], ACC", SimOp::Move, K::Accumulator, 2, K::Acc, -1},
                      {"MOVE A[2], A[AP]", SimOp::Move, K::Accumulator, 2, K::AccQuiet, -1},
                      {"MOVE AP, #3", SimOp::Move, K::System, 0, K::Immediate, 3},
                      {"MOVE APC, IC", SimOp::Move, K::System, 1, K::System, 5},
                      {"MOVE SC, IIR", SimOp::Move, K::System, 8, K::System, 11},
                      {"MOVE WDCN, CKCN", SimOp::Move, K::System, 15, K::System, 14},
                      {"MOVE M3[5], #7", SimOp::Move, K::Peripheral, 5, K::Immediate, 7},
                      {"MOVE NUL, @DP[1]++", SimOp::Move, K::Nul, -1, K::Memory, -1},
                      {"MOVE GRH, GRS", SimOp::Move, K::Grh, -1, K::Grs, -1},
                      {"MOVE GRL, GRXL", SimOp::Move, K::Grl, -1, K::Grxl, -1},
                      {"MOVE GR, GRH", SimOp::Move, K::Gr, -1, K::Grh, -1},
                      {"MOVE BP, BP[OFFS]", SimOp::Move, K::Bp, -1, K::BpOffs, -1},
                      {"MOVE OFFS, DPC", SimOp::Move, K::Offs, -1, K::Dpc, -1},
                      {"MOVE DP[0], DP[1]", SimOp::Move, K::Dp0, -1, K::Dp1, -1},
                      {"MOVE LC[0], LC[1]", SimOp::Move, K::Lc0, -1, K::Lc1, -1},
                      {"MOVE IV, IP", SimOp::Move, K::Iv, -1, K::Ip, -1},
                      {"MOVE SP, #4", SimOp::Move, K::Sp, -1, K::Immediate, 4},
                      {"PUSH #1234h", SimOp::Move, K::Push, -1, K::Immediate, 0x1234},
                      {"PUSH A[20]", SimOp::Move, K::Push, -1, K::Accumulator, 20},
                      {"POP A[20]", SimOp::Move, K::Accumulator, 20, K::Pop, -1},
                      {"POPI AP", SimOp::Move, K::System, 0, K::PopI, -1},
                  });
}

TEST(SimDecodeTest, PointerForms) {
    struct PointerRow {
        const char* text;
        // True when the memory operand is the destination. The rows pair pre-steps with
        // destinations and post-steps with sources.
        bool destination;
        SimPointer pointer;
        SimStepMode mode;
    };
    const PointerRow rows[] = {
        {"MOVE @DP[0], A[1]", true, SimPointer::Dp0, SimStepMode::Plain},
        {"MOVE @++DP[0], A[1]", true, SimPointer::Dp0, SimStepMode::PreInc},
        {"MOVE @--DP[1], A[1]", true, SimPointer::Dp1, SimStepMode::PreDec},
        {"MOVE @BP[OFFS], A[1]", true, SimPointer::BpOffs, SimStepMode::Plain},
        {"MOVE @BP[++OFFS], A[1]", true, SimPointer::BpOffs, SimStepMode::PreInc},
        {"MOVE @BP[--OFFS], A[1]", true, SimPointer::BpOffs, SimStepMode::PreDec},
        {"MOVE A[1], @DP[1]", false, SimPointer::Dp1, SimStepMode::Plain},
        {"MOVE A[1], @DP[0]++", false, SimPointer::Dp0, SimStepMode::PostInc},
        {"MOVE A[1], @DP[1]--", false, SimPointer::Dp1, SimStepMode::PostDec},
        {"MOVE A[1], @BP[OFFS++]", false, SimPointer::BpOffs, SimStepMode::PostInc},
        {"MOVE A[1], @BP[OFFS--]", false, SimPointer::BpOffs, SimStepMode::PostDec},
    };
    for (const PointerRow& r : rows) {
        SimInstr in = DecodeOne(SimCore::Maxq20, r.text);
        const SimLoc& loc = r.destination ? in.dst : in.src;
        EXPECT_EQ(loc.kind, K::Memory) << r.text;
        EXPECT_EQ(loc.pointer, r.pointer) << r.text;
        EXPECT_EQ(loc.mode, r.mode) << r.text;
    }
    // The code pointer exists on MAXQ68 only.
    SimInstr cp = DecodeOne(SimCore::Maxq68, "MOVE A[0], @CP++");
    EXPECT_EQ(cp.src.kind, K::Memory);
    EXPECT_EQ(cp.src.pointer, SimPointer::Cp);
    EXPECT_EQ(cp.src.mode, SimStepMode::PostInc);
    EXPECT_EQ(DecodeOne(SimCore::Maxq68, "MOVE CP, #10").dst.kind, K::Cp);
    EXPECT_EQ(DecodeOne(SimCore::Maxq68, "MOVE A[0], CP").src.kind, K::Cp);
    // The core argument matters here: for MAXQ20 both words are refused. The braces of the second
    // prefix list active, reg and high in that order, and register 2 adds 8 to the destination
    // index.
    EXPECT_EQ(SimDecode(0x899F, SimPrefix(), SimCore::Maxq20).op, SimOp::Invalid);
    EXPECT_EQ(SimDecode(0x3F0A, SimPrefix{true, 2, 0}, SimCore::Maxq20).op, SimOp::Invalid);
}

TEST(SimDecodeTest, Jumps) {
    struct JumpRow {
        const char* text;
        SimOp op;
        SimCond cond;
        K src;
        // True for the short forms with an immediate; the long, register, memory and stack forms
        // expect false.
        bool relative;
        int value; // immediate, or -1
    };
    // A relative offset counts words from the next instruction, while $ counts bytes: JUMP $ goes
    // back one word, which is -1 or FFh in eight bits, and JUMP $+2 is 0. The long form of the
    // same jump holds the absolute address, 0 for a program that starts there. RET and RETI are
    // Jumps whose target comes from Pop or PopI.
    const JumpRow rows[] = {
        {"JUMP $", SimOp::Jump, SimCond::Always, K::Immediate, true, 0xFF},
        {"JUMP $+2", SimOp::Jump, SimCond::Always, K::Immediate, true, 0x00},
        {"LJUMP $", SimOp::Jump, SimCond::Always, K::Immediate, false, 0},
        {"LJUMP #1234h", SimOp::Jump, SimCond::Always, K::Immediate, false, 0x1234},
        {"SJUMP NZ, #5", SimOp::Jump, SimCond::NZ, K::Immediate, true, 5},
        {"JUMP Z, $", SimOp::Jump, SimCond::Z, K::Immediate, true, 0xFF},
        {"JUMP C, $", SimOp::Jump, SimCond::C, K::Immediate, true, 0xFF},
        {"JUMP NC, $", SimOp::Jump, SimCond::NC, K::Immediate, true, 0xFF},
        {"JUMP E, $", SimOp::Jump, SimCond::E, K::Immediate, true, 0xFF},
        {"JUMP NE, $", SimOp::Jump, SimCond::NE, K::Immediate, true, 0xFF},
        {"JUMP S, $", SimOp::Jump, SimCond::S, K::Immediate, true, 0xFF},
        {"JUMP A[3]", SimOp::Jump, SimCond::Always, K::Accumulator, false, -1},
        {"JUMP NC, @DP[0]", SimOp::Jump, SimCond::NC, K::Memory, false, -1},
        {"RET", SimOp::Jump, SimCond::Always, K::Pop, false, -1},
        {"RETI", SimOp::Jump, SimCond::Always, K::PopI, false, -1},
        {"RET C", SimOp::Jump, SimCond::C, K::Pop, false, -1},
        {"RET NC", SimOp::Jump, SimCond::NC, K::Pop, false, -1},
        {"RET Z", SimOp::Jump, SimCond::Z, K::Pop, false, -1},
        {"RETI NZ", SimOp::Jump, SimCond::NZ, K::PopI, false, -1},
        {"RETI S", SimOp::Jump, SimCond::S, K::PopI, false, -1},
        {"CALL $", SimOp::Call, SimCond::Always, K::Immediate, true, 0xFF},
        {"LCALL #300h", SimOp::Call, SimCond::Always, K::Immediate, false, 0x300},
        {"CALL @DP[0]", SimOp::Call, SimCond::Always, K::Memory, false, -1},
        {"LCALL A[3]", SimOp::Call, SimCond::Always, K::Accumulator, false, -1},
        {"DJNZ LC[0], $", SimOp::Djnz, SimCond::Always, K::Immediate, true, 0xFF},
        {"LDJNZ LC[1], $", SimOp::Djnz, SimCond::Always, K::Immediate, false, 0},
    };
    for (const JumpRow& r : rows) {
        SimInstr in = DecodeOne(SimCore::Maxq20, r.text);
        EXPECT_EQ(in.op, r.op) << r.text;
        EXPECT_EQ(in.cond, r.cond) << r.text;
        EXPECT_EQ(in.src.kind, r.src) << r.text;
        EXPECT_EQ(in.relative, r.relative) << r.text;
        if (r.value >= 0) {
            EXPECT_EQ(in.imm, r.value) << r.text;
        }
    }
    // JumpRow has no field for the loop counter, so it is checked apart. In the table the DJNZ
    // rows carry SimCond::Always, because the counter and not a flag decides the jump.
    EXPECT_EQ(DecodeOne(SimCore::Maxq20, "DJNZ LC[0], $").counter, 0);
    EXPECT_EQ(DecodeOne(SimCore::Maxq20, "DJNZ LC[1], $").counter, 1);
}

TEST(SimDecodeTest, PrefixWords) {
    // A prefix written by hand is a single word, so DecodeOne returns the prefix instruction
    // itself.
    SimInstr p = DecodeOne(SimCore::Maxq20, "MOVE PFX[5], #12h");
    EXPECT_EQ(p.op, SimOp::Prefix);
    EXPECT_EQ(p.prefixReg, 5);
    EXPECT_EQ(p.imm, 0x12);
    // PFX[n] adds 8 * (n >> 1) to the destination index and 16 * (n & 1) to
    // the source index of the next word: here MOVE A[4], A[3].
    for (uint8_t n = 0; n < 8; ++n) {
        // For n = 3 the destination becomes 4 + 8 * 1 = 12 and the source 3 + 16 * 1 = 19.
        SimInstr in = SimDecode(0xC939, SimPrefix{true, n, 0}, SimCore::Maxq20);
        // n is cast for the message because a uint8_t would print as a character.
        EXPECT_EQ(in.dst.index, 4 + 8 * (n >> 1)) << int(n);
        EXPECT_EQ(in.src.index, 3 + 16 * (n & 1)) << int(n);
    }
    // The high byte 12h of the prefix joins the low byte 34h of the word; register 0 adds nothing
    // to an index.
    EXPECT_EQ(SimDecode(0x4A34, SimPrefix{true, 0, 0x12}, SimCore::Maxq20).imm, 0x1234);
}

// Words that no table of the core names stop the run.
TEST(SimDecodeTest, WordsOutsideTheTables) {
    struct Bad {
        SimCore core;
        uint16_t word;
        // Empty braces in a row give an inactive prefix. {true, 1, 0} adds 16 to the source index,
        // which turns accumulator bit 0 into 16; {true, 2, 0} adds 8 to the destination index,
        // which makes PFX[8] out of PFX[0].
        SimPrefix prefix;
    };
    const Bad rows[] = {
        {SimCore::Maxq20, 0xCA0A, {}},           // ADD with Acc as source
        {SimCore::Maxq20, 0xCA1A, {}},           // ADD with A[AP] as source
        {SimCore::Maxq20, 0xDA4A, {}},           // SUB with module 10, index 4
        {SimCore::Maxq20, 0x9A0A, {true, 1, 0}}, // AND Acc.16
        {SimCore::Maxq20, 0x8A0A, {true, 1, 0}}, // MOVE Acc, module 10 index 16
        {SimCore::Maxq20, 0x8A2B, {}},           // PFX as a source
        {SimCore::Maxq20, 0xBC39, {}},           // JUMP E through a register
        {SimCore::Maxq20, 0xFC39, {}},           // JUMP NE through a register
        {SimCore::Maxq20, 0x8C1C, {}},           // module 12 index 1 as a source
        {SimCore::Maxq20, 0x893D, {}},           // module 13 index 3 as a source
        {SimCore::Maxq20, 0x8CCE, {}},           // module 14 index 12 as a source
        {SimCore::Maxq20, 0x0E00, {true, 2, 0}}, // module 14 index 8 as a destination
        {SimCore::Maxq20, 0x0D00, {true, 2, 0}}, // module 13 index 8 as a destination
        {SimCore::Maxq20, 0x0B00, {true, 2, 0}}, // PFX[8]
        {SimCore::Maxq20, 0x0C00, {true, 2, 0}}, // module 12 index 8
        {SimCore::Maxq20, 0x0A00, {true, 2, 0}}, // module 10 index 8
        {SimCore::Maxq20, 0x3700, {}},           // module 7 destination with an immediate
        {SimCore::Maxq20, 0x8A07, {}},           // bit write into Acc
        {SimCore::Maxq20, 0x8907, {}},           // bit write into an accumulator
        {SimCore::Maxq20, 0x8B07, {}},           // bit write into a prefix
        {SimCore::Maxq20, 0x8F8F, {}},           // @CP on MAXQ20
        {SimCore::Maxq68, 0x8FCF, {}},           // module 15 index 12
        {SimCore::Maxq68, 0x0F00, {true, 2, 0}}, // module 15 index 8 as a destination
    };
    for (const Bad& r : rows) {
        // The core is part of each case: the word for @CP is Invalid for MAXQ20, which has no code
        // pointer.
        EXPECT_EQ(SimDecode(r.word, r.prefix, r.core).op, SimOp::Invalid) << std::hex << r.word;
    }
}


// Every bit operand as the assembler writes it, on both cores: the bit number
// of MOVE C, src.b is the destination index of module 7, so bits 8 to 15
// take the prefix that extends it (PFX[2], or PFX[3] with a source index
// beyond 15).
TEST(SimDecodeTest, BitOperandsThroughThePrefix) {
    struct BitRow {
        const char* text;
        // Number of words the assembler must produce, prefix included. It needs a check of its
        // own, as DecodeOne accepts either one or two.
        size_t words;
        SimOp op;
        int bit;
        K loc; // the source of a read, the destination of a write
        int index;
    };
    // In MOVE C, A[17].12 the bit is 4 + 8 and the source 1 + 16, so PFX[3] supplies both; A[17].2
    // needs the prefix for the source alone. In a bit write the register is the destination, where
    // indexes above 7 need the prefix: IMR at 6 fits in one word, SC at 8 takes two.
    const BitRow rows[] = {
        {"MOVE C, A[3].7", 1, SimOp::MoveCBit, 7, K::Accumulator, 3},
        {"MOVE C, A[3].8", 2, SimOp::MoveCBit, 8, K::Accumulator, 3},
        {"MOVE C, A[3].15", 2, SimOp::MoveCBit, 15, K::Accumulator, 3},
        {"MOVE C, A[17].2", 2, SimOp::MoveCBit, 2, K::Accumulator, 17},
        {"MOVE C, A[17].12", 2, SimOp::MoveCBit, 12, K::Accumulator, 17},
        {"MOVE C, A[31].15", 2, SimOp::MoveCBit, 15, K::Accumulator, 31},
        {"MOVE C, A[AP].9", 2, SimOp::MoveCBit, 9, K::AccQuiet, 0},
        {"MOVE C, M2[9].10", 2, SimOp::MoveCBit, 10, K::Peripheral, 9},
        {"MOVE C, SC.0", 1, SimOp::MoveCBit, 0, K::System, 8},
        {"MOVE C, GR.14", 2, SimOp::MoveCBit, 14, K::Gr, 0},
        {"MOVE C, @DP[0].11", 2, SimOp::MoveCBit, 11, K::Memory, 0},
        {"MOVE SC.3, #1", 2, SimOp::MoveBit, 3, K::System, 8},
        {"MOVE WDCN.7, #0", 2, SimOp::MoveBit, 7, K::System, 15},
        {"MOVE M5[20].6, #1", 2, SimOp::MoveBit, 6, K::Peripheral, 20},
        {"MOVE IMR.5, #0", 1, SimOp::MoveBit, 5, K::System, 6},
    };
    for (SimCore core : kBothCores) {
        for (const BitRow& r : rows) {
            EXPECT_EQ(Assemble(core, r.text).size(), r.words) << r.text;
            SimInstr in = DecodeOne(core, r.text);
            EXPECT_EQ(in.op, r.op) << r.text;
            EXPECT_EQ(in.bit, r.bit) << r.text;
            const SimLoc& loc = r.op == SimOp::MoveCBit ? in.src : in.dst;
            EXPECT_EQ(loc.kind, r.loc) << r.text;
            EXPECT_EQ(loc.index, r.index) << r.text;
        }
        // The accumulator bits sit in the source index: one word for 0 to 15.
        const std::pair<const char*, SimOp> accOps[] = {
            {"AND ACC.", SimOp::AndBit},         {"OR ACC.", SimOp::OrBit},
            {"XOR ACC.", SimOp::XorBit},         {"MOVE C, ACC.", SimOp::MoveCAccBit},
        };
        for (int b = 0; b < 16; ++b) {
            for (const auto& [prefix, op] : accOps) {
                std::string text = prefix + std::to_string(b);
                EXPECT_EQ(Assemble(core, text).size(), 1u) << text;
                SimInstr in = DecodeOne(core, text);
                EXPECT_EQ(in.op, op) << text;
                EXPECT_EQ(in.bit, b) << text;
            }
            // Kept out of accOps because the bit number stands in the middle of the text and not
            // at its end.
            std::string text = "MOVE ACC." + std::to_string(b) + ", C";
            SimInstr in = DecodeOne(core, text);
            EXPECT_EQ(in.op, SimOp::MoveAccBitC) << text;
            EXPECT_EQ(in.bit, b) << text;
        }
    }
}

} // namespace
