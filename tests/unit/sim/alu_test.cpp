/*
 * Runs short assembly programs on the simulated CPU and checks the registers and flags they leave.
 * RunRows takes a table, gives each row a CPU of its own on each core, and demands a normal halt
 * before it compares anything. Rows share no state, so their order within a table does not matter.
 * The test of Z and S works on a single CPU instead, because it changes registers between its
 * checks.
 */
#include "sim_support.h"

namespace {

// A program run on both cores and what it leaves; -1 for a flag not checked.
struct Row {
    const char* program;
    RegValues expected;
    // A row ending in 1, -1, 1 expects C set, leaves OV unchecked and expects E set; values left
    // off the end stay unchecked.
    int c = -1, ov = -1, e = -1;
};

void RunRows(const std::vector<Row>& rows, bool cmpSetsC = false) {
    for (SimCore core : kBothCores) {
        for (const Row& r : rows) {
            SimConfig config = ConfigFor(core);
            config.cmpSetsC = cmpSetsC;
            // A new CPU starts with AP at 0, which the rows rely on when they load A[0] and then
            // operate on the active accumulator.
            SimCpu cpu(config);
            SimStop stop = RunProgram(cpu, r.program);
            std::string what = std::string(r.program) + "\non " + CoreText(core);
            // An ASSERT in a helper leaves just the helper: the remaining rows are skipped, but
            // the calling test carries on.
            ASSERT_EQ(stop.kind, SimStopKind::Halted) << StopText(stop) << "\n" << what;
            ExpectRegisters(cpu, r.expected, what);
            if (r.c >= 0) {
                EXPECT_EQ(cpu.Flag(SimFlag::C), r.c == 1) << "C after:\n" << what;
            }
            if (r.ov >= 0) {
                EXPECT_EQ(cpu.Flag(SimFlag::OV), r.ov == 1) << "OV after:\n" << what;
            }
            if (r.e >= 0) {
                EXPECT_EQ(cpu.Flag(SimFlag::E), r.e == 1) << "E after:\n" << what;
            }
        }
    }
}

const SimReg A0 = SimAccumulator(0);

// C is the unsigned carry or borrow, OV the signed overflow. 8000h + 8000h = 10000h leaves 0 and
// sets both, as two negative values give a non-negative one; 7FFFh + 8001h also carries to 0, but
// the signs differ, so OV stays clear. SUBB takes off C as well: 5 - 7 - 1 = -3, which is FFFDh
// with a borrow.
TEST(SimAluTest, AddSubtractAndCompare) {
    RunRows({
        {"MOVE A[0], #8000h\nMOVE A[1], #8000h\nADD A[1]", {{A0, 0}}, 1, 1},
        {"MOVE A[0], #4000h\nADD #4000h", {{A0, 0x8000}}, 0, 1},
        {"MOVE A[0], #0FFFFh\nADD #1", {{A0, 0}}, 1, 0},
        {"MOVE A[0], #7FFFh\nADD #8001h", {{A0, 0}}, 1, 0},
        {"MOVE A[0], #5\nADD #12", {{A0, 17}}, 0, 0},
        {"MOVE A[0], #0FFFFh\nMOVE C, #1\nADDC #0", {{A0, 0}}, 1, 0},
        {"MOVE A[0], #1\nMOVE C, #1\nADDC #1", {{A0, 3}}, 0, 0},
        {"MOVE A[0], #7FFFh\nMOVE C, #1\nADDC #0", {{A0, 0x8000}}, 0, 1},
        {"MOVE A[0], #5\nSUB #7", {{A0, 0xFFFE}}, 1, 0},
        {"MOVE A[0], #8000h\nSUB #1", {{A0, 0x7FFF}}, 0, 1},
        {"MOVE A[0], #5\nMOVE A[2], #7\nMOVE C, #1\nSUBB A[2]", {{A0, 0xFFFD}}, 1, 0},
        {"MOVE A[0], #7\nMOVE C, #1\nSUBB #5", {{A0, 1}}, 0, 0},
        {"MOVE A[0], #0\nMOVE C, #1\nSUBB #0", {{A0, 0xFFFF}}, 1, 0},
        // CMP sets E and leaves C (and OV) alone.
        {"MOVE A[0], #5\nMOVE C, #1\nCMP #5", {{A0, 5}}, 1, -1, 1},
        {"MOVE A[0], #5\nMOVE C, #0\nCMP #6", {{A0, 5}}, 0, -1, 0},
        {"MOVE A[0], #8000h\nADD A[0]\nMOVE A[0], #1\nCMP #1", {}, 1, 1, 1},
        {"MOVE A[0], #1234h\nMOVE A[3], #1234h\nCMP A[3]", {}, -1, -1, 1},
    });
}

// With cmpSetsC, CMP leaves the borrow of the comparison in C: 5 - 6 borrows, 5 - 4 and 5 - 5 do
// not. Each row first loads C with the opposite of the expected value, so a CMP that left C alone
// would fail.
TEST(SimAluTest, CompareSetsCarryWhenAsked) {
    RunRows(
        {
            {"MOVE A[0], #5\nMOVE C, #0\nCMP #6", {}, 1, -1, 0},
            {"MOVE A[0], #5\nMOVE C, #1\nCMP #4", {}, 0, -1, 0},
            {"MOVE A[0], #5\nMOVE C, #1\nCMP #5", {}, 0, -1, 1},
        },
        true);
}

// XCH swaps the two bytes, 1234h to 3412h; XCHN swaps the nibbles inside each byte, 1234h to
// 2143h.
TEST(SimAluTest, Logic) {
    RunRows({
        {"MOVE A[0], #0FF0h\nAND #3Ch", {{A0, 0x0030}}},
        {"MOVE A[0], #0FF0h\nMOVE A[5], #0F00Fh\nOR A[5]", {{A0, 0xFFFF}}},
        {"MOVE A[0], #0FF0h\nXOR #0FFFFh", {{A0, 0xF00F}}},
        {"MOVE A[0], #00FFh\nCPL", {{A0, 0xFF00}}},
        {"MOVE A[0], #1\nNEG", {{A0, 0xFFFF}}},
        {"MOVE A[0], #0\nNEG", {{A0, 0}}},
        {"MOVE A[0], #1234h\nXCH", {{A0, 0x3412}}},
        {"MOVE A[0], #1234h\nXCHN", {{A0, 0x2143}}},
        // An 8-bit immediate without a prefix has a zero high byte.
        {"MOVE A[0], #0FFFFh\nAND #80h", {{A0, 0x0080}}},
    });
}

// A shift leaves the last bit shifted out in C: SLA4 of 1000h pushes out bits 15 to 12, and bit 12
// is the set one, so C is 1. RL and RR keep C out of the rotation, while RLC and RRC pass the bits
// through it: RLC of 0001h with C set gives 0003h with C clear.
TEST(SimAluTest, ShiftsAndRotates) {
    RunRows({
        {"MOVE A[0], #7FFFh\nMOVE C, #1\nSLA", {{A0, 0xFFFE}}, 0},
        {"MOVE A[0], #8001h\nSLA", {{A0, 0x0002}}, 1},
        {"MOVE A[0], #4001h\nSLA2", {{A0, 0x0004}}, 1},
        {"MOVE A[0], #1000h\nSLA4", {{A0, 0x0000}}, 1},
        {"MOVE A[0], #0800h\nMOVE C, #1\nSLA4", {{A0, 0x8000}}, 0},
        {"MOVE A[0], #8001h\nSR", {{A0, 0x4000}}, 1},
        {"MOVE A[0], #8001h\nSRA", {{A0, 0xC000}}, 1},
        {"MOVE A[0], #8002h\nSRA2", {{A0, 0xE000}}, 1},
        {"MOVE A[0], #8008h\nSRA4", {{A0, 0xF800}}, 1},
        {"MOVE A[0], #0007h\nMOVE C, #1\nSRA4", {{A0, 0x0000}}, 0},
        {"MOVE A[0], #8001h\nMOVE C, #0\nRL", {{A0, 0x0003}}, 0},
        {"MOVE A[0], #8001h\nMOVE C, #1\nRR", {{A0, 0xC000}}, 1},
        {"MOVE A[0], #8000h\nMOVE C, #0\nRLC", {{A0, 0x0000}}, 1},
        {"MOVE A[0], #0001h\nMOVE C, #1\nRLC", {{A0, 0x0003}}, 0},
        {"MOVE A[0], #0001h\nMOVE C, #1\nRRC", {{A0, 0x8000}}, 1},
        {"MOVE A[0], #0002h\nMOVE C, #0\nRRC", {{A0, 0x0001}}, 0},
    });
}

// AND, OR and XOR with an accumulator bit leave their result in C; 8004h has bits 15 and 2 set.
// The last two rows set AP to 1 so that A[1] decides Z: with 5 there PSF reads 02h, which is C,
// and with 0 it reads 82h, which is Z and C.
TEST(SimAluTest, CarryAndBits) {
    const SimReg A3 = SimAccumulator(3);
    RunRows({
        {"MOVE A[0], #8004h\nMOVE C, #1\nAND ACC.2", {}, 1},
        {"MOVE A[0], #8004h\nMOVE C, #1\nAND ACC.0", {}, 0},
        {"MOVE A[0], #8004h\nMOVE C, #0\nOR ACC.15", {}, 1},
        {"MOVE A[0], #8004h\nMOVE C, #0\nOR ACC.1", {}, 0},
        {"MOVE A[0], #8004h\nMOVE C, #1\nXOR ACC.2", {}, 0},
        {"MOVE A[0], #8004h\nMOVE C, #0\nXOR ACC.2", {}, 1},
        {"MOVE A[0], #8004h\nMOVE C, ACC.15", {}, 1},
        {"MOVE A[0], #8004h\nMOVE C, #1\nMOVE ACC.0, C", {{A0, 0x8005}}, 1},
        {"MOVE A[0], #8004h\nMOVE C, #0\nMOVE ACC.15, C", {{A0, 0x0004}}, 0},
        {"MOVE C, #1\nCPL C", {}, 0},
        {"MOVE C, #0\nCPL C\nNOP", {}, 1},
        {"MOVE A[3], #40h\nMOVE C, A[3].6", {{A3, 0x40}}, 1},
        {"MOVE A[3], #40h\nMOVE C, #1\nMOVE C, A[3].5", {}, 0},
        // PSF holds E (bit 0), C (bit 1) and OV (bit 2).
        {"MOVE PSF.1, #1", {}, 1, 0, 0},
        {"MOVE PSF.0, #1\nMOVE PSF.2, #1", {}, 0, 1, 1},
        {"MOVE C, #1\nMOVE PSF.1, #0", {}, 0},
        {"MOVE PSF, #7", {}, 1, 1, 1},
        {"MOVE PSF.1, #1\nMOVE C, #0\nMOVE C, PSF.1", {}, 0},
        {"MOVE AP, #1\nMOVE A[1], #5\nMOVE C, #1\nMOVE A[0], PSF", {{A0, 0x02}}},
        {"MOVE AP, #1\nMOVE A[1], #0\nMOVE C, #1\nMOVE A[0], PSF", {{A0, 0x82}}},
    });
}

TEST(SimAluTest, ZeroAndSignFollowTheActiveAccumulator) {
    SimCpu cpu(ConfigFor(SimCore::Maxq20));
    ASSERT_EQ(RunProgram(cpu, "MOVE A[1], #8000h\nMOVE A[2], #0\nMOVE AP, #1").kind,
              SimStopKind::Halted);
    EXPECT_TRUE(cpu.Flag(SimFlag::S));
    EXPECT_FALSE(cpu.Flag(SimFlag::Z));
    EXPECT_EQ(cpu.Read(SimReg::PSF), 0x40);
    cpu.Write(SimReg::AP, 2);
    // No instruction runs between the write of AP and this check, so Z has to follow the
    // accumulator that AP now selects, here A[2] with 0.
    EXPECT_TRUE(cpu.Flag(SimFlag::Z));
    EXPECT_EQ(cpu.Read(SimReg::PSF), 0x80);
    // Writes of PSF do not reach Z and S.
    cpu.Write(SimReg::PSF, 0xFF);
    // BFh is FFh without bit 6: A[2] is still 0, so S reads 0 and Z reads 1 whatever was written.
    EXPECT_EQ(cpu.Read(SimReg::PSF), 0xBF);
    EXPECT_THROW(cpu.SetFlag(SimFlag::Z, true), SimFault);
}

// After an instruction that uses Acc, AP counts within its low bits as APC
// says; an instruction that writes AP itself, or reads A[AP], leaves it.
TEST(SimAluTest, AccumulatorPointerControl) {
    const SimReg AP = SimReg::AP;
    // The low bits of APC give the number of AP bits that count, and 40h makes them count down.
    // With APC 2, AP 0Bh wraps to 08h and its bit 3 stays; with 42h, 08h goes back to 0Bh. The
    // step comes after the operation, so ADD #1 still reaches A[11].
    RunRows({
        {"MOVE APC, #2\nMOVE AP, #0Bh\nADD #1", {{AP, 0x08}, {SimAccumulator(11), 1}}},
        {"MOVE APC, #42h\nMOVE AP, #08h\nADD #1", {{AP, 0x0B}, {SimAccumulator(8), 1}}},
        {"MOVE APC, #1\nMOVE AP, #3\nSLA", {{AP, 0x02}}},
        {"MOVE APC, #4\nMOVE AP, #0Fh\nCPL", {{AP, 0x00}}},
        {"MOVE APC, #3\nMOVE AP, #1Fh\nNEG", {{AP, 0x18}}},
        {"MOVE APC, #44h\nMOVE AP, #0\nCMP #0", {{AP, 0x0F}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE A[5], ACC", {{AP, 1}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE ACC, #9", {{AP, 1}, {A0, 9}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE C, ACC.0", {{AP, 1}}},
        {"MOVE APC, #1\nMOVE AP, #0\nPUSH ACC\nPOP A[4]", {{AP, 1}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE A[5], A[AP]", {{AP, 0}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE A[0], #6\nMOVE AP, ACC", {{AP, 6}}},
        {"MOVE APC, #1\nMOVE AP, #0\nMOVE C, #1\nJUMP Z, $+2\nMOVE A[5], #1", {{AP, 0}}},
        {"MOVE APC, #0\nMOVE AP, #3\nADD #1", {{AP, 3}}},
    });
}


// Bits 8 to 15 of a register read into C. Each row sets either the bit read
// or the bit 8 lower, which a word without its prefix would read instead.
TEST(SimAluTest, HighBitsIntoCarry) {
    RunRows({
        {"MOVE A[3], #8000h\nMOVE C, #0\nMOVE C, A[3].15", {}, 1},
        {"MOVE A[3], #0080h\nMOVE C, #1\nMOVE C, A[3].15", {}, 0},
        {"MOVE A[3], #0100h\nMOVE C, #0\nMOVE C, A[3].8", {}, 1},
        {"MOVE A[3], #0001h\nMOVE C, #1\nMOVE C, A[3].8", {}, 0},
        {"MOVE A[3], #0080h\nMOVE C, #0\nMOVE C, A[3].7", {}, 1},
        {"MOVE A[17], #1000h\nMOVE C, #0\nMOVE C, A[17].12", {}, 1},
        {"MOVE A[17], #0010h\nMOVE C, #1\nMOVE C, A[17].12", {}, 0},
        {"MOVE GR, #4000h\nMOVE C, #0\nMOVE C, GR.14", {}, 1},
        {"MOVE GR, #0040h\nMOVE C, #1\nMOVE C, GR.14", {}, 0},
    });
}

} // namespace
