#include "sim_support.h"

namespace {

const SimReg A0 = SimAccumulator(0);
const SimReg A1 = SimAccumulator(1);
const SimReg A2 = SimAccumulator(2);

struct Row {
    const char* program;
    RegValues expected;
};

void RunRows(std::initializer_list<Row> rows) {
    for (SimCore core : kBothCores) {
        for (const Row& r : rows) {
            SimCpu cpu(ConfigFor(core));
            SimStop stop = RunProgram(cpu, r.program);
            std::string what = std::string(r.program) + "\non " + CoreText(core);
            ASSERT_EQ(stop.kind, SimStopKind::Halted) << StopText(stop) << "\n" << what;
            ExpectRegisters(cpu, r.expected, what);
        }
    }
}

TEST(SimFlowTest, Jumps) {
    RunRows({
        // 0C00h: a jump to the next word falls through.
        {"JUMP $+2\nMOVE A[0], #1", {{A0, 1}}},
        {"JUMP skip\nMOVE A[0], #1\nskip:\nMOVE A[1], #2", {{A0, 0}, {A1, 2}}},
        {"LJUMP skip\nMOVE A[0], #1\nskip:", {{A0, 0}}},
        {"MOVE A[3], #4\nJUMP A[3]\nMOVE A[0], #1\nMOVE A[1], #2", {{A0, 0}, {A1, 0}}},
        {"MOVE A[3], #4\nLJUMP A[3]\nMOVE A[0], #1", {{A0, 0}}},
        // Backwards, across a loop.
        {"MOVE A[1], #5\nMOVE AP, #1\nback:\nSUB #1\nJUMP NZ, back", {{A1, 0}}},
        // DJNZ runs the word before it as often as LC[0] says.
        {"MOVE LC[0], #3\nMOVE AP, #0\nADD #1\nDJNZ LC[0], $-2", {{A0, 3}, {SimReg::LC0, 0}}},
        {"MOVE LC[1], #2\nMOVE A[0], #0\nagain:\nMOVE AP, #0\nADD #1\nLDJNZ LC[1], again",
         {{A0, 2}}},
    });
}

TEST(SimFlowTest, Conditions) {
    struct Cond {
        const char* setup;
        const char* jump;
        bool taken;
    };
    const Cond rows[] = {
        {"MOVE C, #1", "JUMP C, skip", true},
        {"MOVE C, #0", "JUMP C, skip", false},
        {"MOVE C, #0", "JUMP NC, skip", true},
        {"MOVE C, #1", "SJUMP NC, skip", false},
        {"MOVE A[0], #5\nCMP #5", "JUMP E, skip", true},
        {"MOVE A[0], #5\nCMP #4", "JUMP E, skip", false},
        {"MOVE A[0], #5\nCMP #4", "JUMP NE, skip", true},
        {"MOVE A[0], #5\nCMP #5", "LJUMP NE, skip", false},
        // Z and S are the active accumulator's at the jump.
        {"MOVE A[2], #0\nMOVE AP, #2", "JUMP Z, skip", true},
        {"MOVE A[2], #1\nMOVE AP, #2", "JUMP Z, skip", false},
        {"MOVE A[0], #0\nMOVE A[2], #1\nMOVE AP, #2", "JUMP NZ, skip", true},
        {"MOVE A[2], #8000h\nMOVE AP, #2", "JUMP S, skip", true},
        {"MOVE A[2], #7FFFh\nMOVE AP, #2", "JUMP S, skip", false},
        {"MOVE A[3], #4\nMOVE C, #1", "JUMP C, A[3]", true},
        {"MOVE A[3], #4\nMOVE C, #1", "JUMP NC, A[3]", false},
    };
    for (SimCore core : kBothCores) {
        for (const Cond& r : rows) {
            std::string program =
                std::string(r.setup) + "\n" + r.jump + "\nMOVE A[1], #1\nskip:\nMOVE A[4], #4";
            SimCpu cpu(ConfigFor(core));
            SimStop stop = RunProgram(cpu, program);
            ASSERT_EQ(stop.kind, SimStopKind::Halted) << StopText(stop) << "\n" << program;
            EXPECT_EQ(cpu.Read(A1), r.taken ? 0 : 1) << program << "\non " << CoreText(core);
            EXPECT_EQ(cpu.Read(SimAccumulator(4)), 4) << program;
        }
    }
}

TEST(SimFlowTest, CallsAndReturns) {
    RunRows({
        {"CALL sub\nMOVE A[0], #1\nLJUMP done\nsub:\nMOVE A[1], #2\nRET\ndone:",
         {{A0, 1}, {A1, 2}}},
        {"LCALL sub\nMOVE A[0], #1\nLJUMP done\nsub:\nMOVE A[1], #2\nRET\ndone:",
         {{A0, 1}, {A1, 2}}},
        {"MOVE A[3], #5\nCALL A[3]\nMOVE A[0], #1\nLJUMP done\nsub:\nRETI\ndone:", {{A0, 1}}},
        // A conditional return that is not taken pops nothing.
        {"CALL sub\nMOVE A[0], #1\nLJUMP done\nsub:\nMOVE C, #0\nRET C\nMOVE A[2], #2\n"
         "MOVE C, #1\nRET C\ndone:",
         {{A0, 1}, {A2, 2}}},
        {"CALL sub\nLJUMP done\nsub:\nMOVE A[1], #0\nMOVE AP, #1\nRET NZ\nRETI Z\ndone:", {}},
        {"CALL sub\nLJUMP done\nsub:\nMOVE A[1], #8000h\nMOVE AP, #1\nRET S\ndone:", {}},
        {"CALL sub\nLJUMP done\nsub:\nPOP A[0]\nPUSH A[0]\nRET NC\ndone:", {{A0, 1}}},
    });
    // The return address: on the hardware stack on MAXQ20, in data memory at
    // SP on MAXQ68.
    SimCpu q20(ConfigFor(SimCore::Maxq20));
    ASSERT_EQ(RunProgram(q20, "CALL sub\nsub:\nMOVE A[0], SP\nPOP A[1]").kind, SimStopKind::Halted);
    EXPECT_EQ(q20.Read(A0), 0);
    EXPECT_EQ(q20.Read(A1), 1);
    SimCpu q68(ConfigFor(SimCore::Maxq68));
    q68.Write(SimReg::SP, 0x80);
    ASSERT_EQ(RunProgram(q68, "CALL sub\nsub:\nMOVE A[0], SP").kind, SimStopKind::Halted);
    EXPECT_EQ(q68.Read(A0), 0x7F);
    EXPECT_EQ(q68.ReadWord(0xFE), 1);
}

TEST(SimFlowTest, Traps) {
    // A handler that stands in for a routine: it returns to its caller.
    SimCpu cpu(ConfigFor(SimCore::Maxq20));
    std::vector<uint16_t> words =
        Assemble(SimCore::Maxq20, "CALL sub\nMOVE A[1], A[0]\nLJUMP done\nsub:\nNOP\ndone:");
    cpu.LoadCode(0, words);
    int calls = 0;
    cpu.SetTrap(4, [&](SimCpu& c) {
        ++calls;
        c.Write(A0, 0x55);
        c.Write(SimReg::IP, c.Pop());
        return SimTrapAction::Continue;
    });
    cpu.SetTrap(5, [](SimCpu&) { return SimTrapAction::Halt; });
    SimStop stop = cpu.Run(100);
    EXPECT_EQ(stop.kind, SimStopKind::Halted);
    EXPECT_EQ(stop.address, 5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cpu.Read(A1), 0x55);

    // A handler that leaves IP lets the instruction run, once.
    SimCpu watch(ConfigFor(SimCore::Maxq20));
    words = Assemble(SimCore::Maxq20, "MOVE A[0], #1\nMOVE A[1], #2\nMOVE A[2], #3");
    watch.LoadCode(0, words);
    std::vector<uint16_t> seen;
    watch.SetTrap(1, [&](SimCpu& c) {
        seen.push_back(c.Read(A0));
        return SimTrapAction::Continue;
    });
    watch.SetTrap(3, [&](SimCpu& c) {
        c.ClearTrap(3);
        return SimTrapAction::Halt;
    });
    EXPECT_EQ(watch.Run(100).kind, SimStopKind::Halted);
    EXPECT_EQ(seen, std::vector<uint16_t>{1});
    EXPECT_EQ(watch.Read(A2), 3);
    EXPECT_EQ(watch.Steps(), 3u);
}

TEST(SimFlowTest, StepLimit) {
    SimCpu cpu(ConfigFor(SimCore::Maxq68));
    SimStop stop = RunProgram(cpu, "MOVE AP, #0\nloop:\nADD #1\nJUMP loop", 101);
    EXPECT_EQ(stop.kind, SimStopKind::StepLimit);
    EXPECT_EQ(cpu.Read(A0), 50);
    EXPECT_EQ(cpu.Steps(), 101u);
}

TEST(SimFlowTest, Faults) {
    struct FaultRow {
        SimConfig config;
        std::vector<uint16_t> words;
        uint16_t address;
        const char* text;
    };
    SimConfig q20 = ConfigFor(SimCore::Maxq20);
    SimConfig q68 = ConfigFor(SimCore::Maxq68);
    SimConfig eight = q20;
    eight.accumulators = 8;
    SimConfig shallow = q20;
    shallow.hardwareStackDepth = 4;
    const FaultRow rows[] = {
        {q20, {0xDA3A, 0xCA0A}, 1, "not a MAXQ20 instruction"},
        {q68, {0x0B12, 0xBC39}, 1, "not a MAXQ68 instruction"},
        {q20, {0x899F}, 0, "not a MAXQ20 instruction"},
        {eight, Assemble(SimCore::Maxq20, "MOVE A[7], #1\nMOVE A[9], #1"), 2,
         "A[9] is not present (8 accumulators)"},
        {eight, Assemble(SimCore::Maxq20, "MOVE AP, #8\nADD #1"), 1,
         "A[8] is not present (8 accumulators)"},
        {q20, Assemble(SimCore::Maxq20, "MOVE APC, #5\nADD #1"), 1,
         "APC mode 05h is not recognized"},
        {q20, Assemble(SimCore::Maxq20, "RET"), 0, "hardware stack underflow"},
        {shallow, Assemble(SimCore::Maxq20, "PUSH #1\nPUSH #2\nPUSH #3\nPUSH #4\nPUSH #5"), 4,
         "hardware stack overflow (4 entries)"},
        {q20, Assemble(SimCore::Maxq20, "LJUMP #100h"), 0x100, "no code at this address"},
        {q68, Assemble(SimCore::Maxq68, "NOP"), 1, "no code at this address"},
    };
    for (const FaultRow& r : rows) {
        SimCpu cpu(r.config);
        cpu.LoadCode(0, r.words);
        SimStop stop = cpu.Run(100);
        EXPECT_EQ(stop.kind, SimStopKind::Fault) << r.text;
        EXPECT_EQ(stop.address, r.address) << r.text;
        EXPECT_EQ(stop.text, r.text);
        EXPECT_EQ(cpu.Read(SimReg::IP), r.address) << r.text;
        if (r.address < r.words.size()) {
            EXPECT_EQ(stop.word, r.words[r.address]) << r.text;
        }
    }
    // A fault leaves the instruction to run again.
    SimCpu cpu(q20);
    cpu.LoadCode(0, {0xCA0A});
    EXPECT_EQ(cpu.Step().kind, SimStopKind::Fault);
    EXPECT_EQ(cpu.Step().kind, SimStopKind::Fault);
    EXPECT_EQ(cpu.Read(SimReg::IP), 0);
    // After a write of SP the entries in use are unknown: no underflow.
    SimCpu written(q20);
    EXPECT_EQ(RunProgram(written, "MOVE SP, #3\nPOP A[0]").kind, SimStopKind::Halted);
    EXPECT_THROW(SimCpu(SimConfig{SimCore::Maxq20, 12}), std::invalid_argument);
    EXPECT_THROW(SimCpu(SimConfig{SimCore::Maxq20, 16, false, 24}), std::invalid_argument);
    EXPECT_THROW(written.Write(SimReg::GRS, 1), SimFault);
    EXPECT_THROW(written.LoadCode(0xFFFF, {1, 2}), std::out_of_range);
}

// A word runs as it is at the time it runs: code loaded over a word that ran
// before replaces it, and a word after a prefix takes the prefix each time.
TEST(SimFlowTest, WordsRunAsLoaded) {
    for (SimCore core : kBothCores) {
        SimCpu cpu(ConfigFor(core));
        cpu.LoadCode(0, Assemble(core, "MOVE A[0], #1"));
        cpu.Step();
        cpu.Write(SimReg::IP, 0);
        cpu.LoadCode(0, Assemble(core, "MOVE A[0], #2"));
        EXPECT_EQ(cpu.Step().op, SimOp::Move) << CoreText(core);
        EXPECT_EQ(cpu.Read(A0), 2) << CoreText(core);
        // The word after the prefix alone, then with the prefix.
        const std::vector<uint16_t> words = Assemble(core, "MOVE A[1], #0x1234");
        ASSERT_EQ(words.size(), 2u) << CoreText(core);
        cpu.LoadCode(0, words);
        cpu.Write(SimReg::IP, 1);
        cpu.Step();
        EXPECT_EQ(cpu.Read(A1), 0x34) << CoreText(core);
        cpu.Write(SimReg::IP, 0);
        EXPECT_EQ(cpu.Step().op, SimOp::Prefix) << CoreText(core);
        cpu.Step();
        EXPECT_EQ(cpu.Read(A1), 0x1234) << CoreText(core);
    }
}

} // namespace
