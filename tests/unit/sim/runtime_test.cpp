// The simulator's runtime routines, run one by one from the objects that the
// build assembles: results, and the registers each one may change.
#include "sim/SimLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One build of the runtime: a core and its number of accumulators. The pair picks the object file
// to link as well as the setup of the simulated processor, so both have to come from the same
// Config.
struct Config {
    SimCore core;
    int accumulators;
};

// Gives text such as "MAXQ20/16", used with SCOPED_TRACE so that a failure inside the loops tells
// which configuration it came from.
std::string Name(const Config& c) {
    return std::string(c.core == SimCore::Maxq68 ? "MAXQ68" : "MAXQ20") + "/" +
           std::to_string(c.accumulators);
}

// Links one runtime object when constructed and hands out processors ready to run it. Tests assert
// Ok() first, then prepare registers on a processor from Start() and pass it to Call(), which runs
// one routine and checks what it left behind.
class Runtime {
public:
    explicit Runtime(const Config& c) : config_(c) {
        // The name follows the configuration: MAXQ20 with 16 accumulators links "rt-maxq20-16.r66"
        // from the directory the build supplies.
        std::string file = std::string(YEM_SIM_RUNTIME_DIR) + "/rt-maxq" +
                           (c.core == SimCore::Maxq68 ? "68" : "20") + "-" +
                           std::to_string(c.accumulators) + ".r66";
        std::string error;
        ok_ = SimLink({file}, c.core, SimLayout(), image_, error);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. The test goes on after a failed link, which is why each test
        // asserts Ok() itself.
        EXPECT_TRUE(ok_) << error;
    }
    bool Ok() const { return ok_; }
    const SimImage& Image() const { return image_; }

    // A fresh processor with the routines loaded, every accumulator holding
    // a mark, and a return into the halt word on the stack.
    SimCpu Start() {
        // The image is installed once, on the first call. installed_ itself is never run, so each
        // later copy starts from the same loaded state.
        if (!installed_) {
            SimConfig sc;
            sc.core = config_.core;
            sc.accumulators = config_.accumulators;
            // ReadsThroughPointers needs this on MAXQ20, where it reads code word 1 as data at
            // word address 8001h.
            sc.codeWindow = true;
            installed_ = std::make_unique<SimCpu>(sc);
            SimInstallImage(image_, *installed_);
        }
        SimCpu cpu = *installed_;
        // The marks differ from each other, A[5] holding 0xC005 for instance, so a routine that
        // swaps or copies accumulators is noticed as well as one that clears them.
        for (int n = 0; n < config_.accumulators; ++n)
            cpu.Write(SimAccumulator(n), static_cast<uint16_t>(0xC000 + n));
        // MAXQ68 pushes into data memory, so SP needs a place with room below it: the first push
        // goes to word 0x3FFF, byte 0x7FFE. The MAXQ20 stack lies outside data memory and needs no
        // setup.
        if (config_.core == SimCore::Maxq68)
            cpu.Write(SimReg::SP, 0x4000);
        // Nonzero starting values. Tests that depend on one of these registers write their own
        // value after Start(), as BlockMoves does with LC[1] and Epilogues with DP[1].
        cpu.Write(SimReg::DP1, 0x3C00);
        cpu.Write(SimReg::GR, 0x6A6A);
        cpu.Write(SimReg::LC1, 0x1111);
        // Reaching the halt word ends the run as Halted, the one kind of stop that Call() accepts.
        // The trap is set on the copy, so it has to be set again for each processor.
        cpu.SetTrap(image_.haltWord, [](SimCpu&) { return SimTrapAction::Halt; });
        return cpu;
    }

    // Calls the routine with the accumulators and registers given; expects
    // it to return, and every accumulator outside `changes` to keep its mark.
    void Call(SimCpu& cpu, const std::string& routine, const std::set<int>& changes,
              uint64_t steps = 20000) {
        // A fatal assertion here or below leaves only Call(); the checks that follow in the test
        // still run.
        auto at = image_.symbols.find(routine);
        ASSERT_NE(at, image_.symbols.end()) << routine;
        // Taken after the test has stored its operands, so an operand register that is not listed
        // in `changes` must keep the operand and not the mark from Start().
        std::map<int, uint16_t> before;
        for (int n = 0; n < config_.accumulators; ++n)
            before[n] = cpu.Read(SimAccumulator(n));
        // The routine's own return takes this word and lands on the trap. Each call pushes a new
        // one, so several calls may follow each other on the same processor.
        cpu.Push(image_.haltWord);
        // Symbols hold byte addresses while IP counts words: a routine at byte 0x0200 is entered
        // with IP = 0x0100.
        cpu.Write(SimReg::IP, static_cast<uint16_t>(at->second / 2));
        // The step limit turns an endless loop into a failed assertion, since running out of steps
        // is not a Halted stop.
        SimStop stop = cpu.Run(steps);
        ASSERT_EQ(stop.kind, SimStopKind::Halted) << routine << ": " << stop.text;
        for (int n = 0; n < config_.accumulators; ++n) {
            if (!changes.count(n)) {
                EXPECT_EQ(cpu.Read(SimAccumulator(n)), before[n]) << routine << " A[" << n << "]";
            }
        }
        // APC controls automatic stepping of AP. A value left in it would make later arithmetic in
        // the caller move on to other accumulators.
        EXPECT_EQ(cpu.Read(SimReg::APC), 0) << routine;
    }

private:
    Config config_;
    // Filled by the link; supplies the symbols, the halt word and the layout to Start(), Call()
    // and, through Image(), to the tests.
    SimImage image_;
    std::unique_ptr<SimCpu> installed_; // the routines loaded, copied for each run
    bool ok_ = false;
};

// With 8 accumulators a routine allowed to change A[0] to A[7] has none left to preserve, so for
// those routines only the 16 and 32 rows can reveal a stray write.
const Config kConfigs[] = {{SimCore::Maxq20, 8},  {SimCore::Maxq20, 16}, {SimCore::Maxq20, 32},
                           {SimCore::Maxq68, 8},  {SimCore::Maxq68, 16}, {SimCore::Maxq68, 32}};

// Stores the low word first: 0x12345678 at `low` 0 puts 0x5678 in A[0] and 0x1234 in A[1]. `low` +
// 1 must still be an existing accumulator.
void Set32(SimCpu& cpu, int low, uint32_t value) {
    cpu.Write(SimAccumulator(low), static_cast<uint16_t>(value));
    cpu.Write(SimAccumulator(low + 1), static_cast<uint16_t>(value >> 16));
}
// The high word is widened before the shift, because a uint16_t would be promoted to int and a
// word such as 0x8000 would be shifted into the sign bit.
uint32_t Get32(SimCpu& cpu, int low) {
    return cpu.Read(SimAccumulator(low)) | (uint32_t(cpu.Read(SimAccumulator(low + 1))) << 16);
}

TEST(SimRuntime, Multiplication) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        // The product is 16 bits wide, so high bits are dropped: 300 * 300 = 90000 leaves 24464
        // (0x5F90) in A[2].
        const uint16_t pairs16[][2] = {{0, 0}, {3, 5}, {0xFFFF, 0xFFFF}, {0x1234, 0x5678}, {300, 300}};
        for (const auto& p : pairs16)
            for (const char* routine : {"?US_MUL_L02", "?UC_MUL_L01"}) {
                SimCpu cpu = rt.Start();
                cpu.Write(SimAccumulator(0), p[0]);
                cpu.Write(SimAccumulator(1), p[1]);
                rt.Call(cpu, routine, {0, 1, 2});
                EXPECT_EQ(cpu.Read(SimAccumulator(2)), uint16_t(p[0] * p[1])) << p[0] << "*" << p[1];
            }
        // Operands in A[0..1] and A[2..3], the product modulo 2^32 in A[4..5]: 65536 * 65536 gives
        // 0, and 0xFFFFFFFF squared gives 1.
        const uint32_t pairs32[][2] = {{0, 7}, {123456, 789}, {0xFFFFFFFF, 0xFFFFFFFF},
                                       {0x12345678, 0x9ABCDEF0}, {65536, 65536}};
        for (const auto& p : pairs32) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, p[0]);
            Set32(cpu, 2, p[1]);
            rt.Call(cpu, "?UL_MUL_L03", {0, 1, 2, 3, 4, 5});
            EXPECT_EQ(Get32(cpu, 4), uint32_t(p[0] * p[1])) << p[0] << "*" << p[1];
        }
    }
}

TEST(SimRuntime, Division) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        // Expected values come from the host's / and %, so no row here or below may have a zero
        // divisor. 0xFFFE / 0x8001 must be taken as unsigned, giving 1 with remainder 0x7FFD; read
        // as signed numbers the quotient would be 0.
        const uint16_t unsigned16[][2] = {{100, 7}, {0xFFFF, 1}, {0xFFFF, 0xFFFF}, {5, 10},
                                          {0x8000, 3}, {0xFFFE, 0x8001}, {255, 16}};
        for (const auto& p : unsigned16)
            for (const char* routine : {"?US_DIV_L02", "?UC_DIV_L01"}) {
                SimCpu cpu = rt.Start();
                cpu.Write(SimAccumulator(0), p[0]);
                cpu.Write(SimAccumulator(1), p[1]);
                // The quotient replaces the dividend in A[0] and the remainder replaces the
                // divisor in A[1]; A[2] and A[3] are free for work.
                rt.Call(cpu, routine, {0, 1, 2, 3});
                EXPECT_EQ(cpu.Read(SimAccumulator(0)), p[0] / p[1]) << p[0] << "/" << p[1];
                EXPECT_EQ(cpu.Read(SimAccumulator(1)), p[0] % p[1]) << p[0] << "%" << p[1];
            }
        // All four sign combinations: the quotient is truncated toward zero and the remainder
        // takes the dividend's sign, so -7 / 2 gives -3 and -1, while 7 / -2 gives -3 and 1. A row
        // of -32768 and -1 could not match, as 32768 does not fit the int16_t compared below.
        const int16_t signed16[][2] = {{-7, 2}, {7, -2}, {-7, -2}, {7, 2}, {-32768, 3},
                                       {32767, -1}, {-128, 7}, {0, -5}};
        for (const auto& p : signed16)
            for (const char* routine : {"?SS_DIV_L02", "?SC_DIV_L01"}) {
                SimCpu cpu = rt.Start();
                cpu.Write(SimAccumulator(0), static_cast<uint16_t>(p[0]));
                cpu.Write(SimAccumulator(1), static_cast<uint16_t>(p[1]));
                rt.Call(cpu, routine, {0, 1, 2, 3});
                // The register reads as unsigned; the cast turns 0xFFFD back into -3 before the
                // comparison with the host's int.
                EXPECT_EQ(int16_t(cpu.Read(SimAccumulator(0))), p[0] / p[1]) << p[0] << "/" << p[1];
                EXPECT_EQ(int16_t(cpu.Read(SimAccumulator(1))), p[0] % p[1]) << p[0] << "%" << p[1];
            }
        // {0x12345678, 0x10000} has a divisor whose low word is zero; the result is quotient
        // 0x1234 and remainder 0x5678.
        const uint32_t unsigned32[][2] = {{100000, 7}, {0xFFFFFFFF, 1}, {0xFFFFFFFF, 0xFFFFFFFF},
                                          {5, 10}, {0x80000000, 3}, {0x12345678, 0x10000},
                                          {0xFFFFFFFE, 0x80000001}};
        for (const auto& p : unsigned32) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, p[0]);
            Set32(cpu, 2, p[1]);
            rt.Call(cpu, "?UL_DIV_L03", {0, 1, 2, 3, 4, 5, 6, 7});
            EXPECT_EQ(Get32(cpu, 0), p[0] / p[1]) << p[0] << "/" << p[1];
            EXPECT_EQ(Get32(cpu, 2), p[0] % p[1]) << p[0] << "%" << p[1];
        }
        // INT32_MIN + 1 stands near the limit; INT32_MIN with divisor -1 would overflow on the
        // host. INT32_MAX / -65536 gives -32767 with remainder 65535.
        const int32_t signed32[][2] = {{-100000, 7}, {100000, -7}, {-100000, -7}, {7, 100000},
                                       {INT32_MIN + 1, 2}, {-1, 1}, {INT32_MAX, -65536}};
        for (const auto& p : signed32) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, static_cast<uint32_t>(p[0]));
            Set32(cpu, 2, static_cast<uint32_t>(p[1]));
            rt.Call(cpu, "?SL_DIV_L03", {0, 1, 2, 3, 4, 5, 6, 7});
            EXPECT_EQ(int32_t(Get32(cpu, 0)), p[0] / p[1]) << p[0] << "/" << p[1];
            EXPECT_EQ(int32_t(Get32(cpu, 2)), p[0] % p[1]) << p[0] << "%" << p[1];
        }
    }
}

// The shifts work on the pair AP selects (low word for the left shift, high
// word for the right ones), by LC[0] from 1 to 255.
TEST(SimRuntime, Shifts) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        // The second pair is the highest one, A[30] and A[31] with 32 accumulators. Neither pair
        // starts at A[0], so a routine that ignored AP would change registers outside the allowed
        // pair.
        for (int low : {2, c.accumulators - 2})
            for (unsigned count : {1u, 4u, 16u, 31u, 32u, 255u})
                for (uint32_t value : {0x80000001u, 0x12345678u}) {
                    // C++ leaves a shift of a 32-bit value by 32 or more undefined, so those
                    // results are written out. For 0x80000001 by 4 the three values are
                    // 0x00000010, 0x08000000 and 0xF8000000.
                    const uint32_t shl = count >= 32 ? 0 : value << count;
                    const uint32_t ushr = count >= 32 ? 0 : value >> count;
                    // From 32 on only copies of the sign remain, which a shift by 31 yields:
                    // 0xFFFFFFFF for 0x80000001 and 0 for 0x12345678.
                    const uint32_t sshr =
                        uint32_t(count >= 32 ? int32_t(value) >> 31 : int32_t(value) >> count);
                    // With `low` 2 the left shift gets AP = 2 and the right shifts AP = 3: bits
                    // cross from the low word to the high one when shifting left, and the other
                    // way when shifting right.
                    const struct {
                        const char* routine;
                        int ap;
                        uint32_t want;
                    } cases[] = {{"?UL_SHL_L03", low, shl},
                                 {"?UL_SHR_L03", low + 1, ushr},
                                 {"?SL_SHR_L03", low + 1, sshr}};
                    for (const auto& k : cases) {
                        SimCpu cpu = rt.Start();
                        Set32(cpu, low, value);
                        cpu.Write(SimReg::LC0, static_cast<uint16_t>(count));
                        cpu.Write(SimReg::AP, static_cast<uint16_t>(k.ap));
                        rt.Call(cpu, k.routine, {low, low + 1});
                        EXPECT_EQ(Get32(cpu, low), k.want)
                            << k.routine << " " << std::hex << value << " by " << std::dec << count
                            << " in A[" << low << "]";
                    }
                }
    }
}

// Reads through the pointers into GR, from data memory and on MAXQ20 from
// code memory through the window.
TEST(SimRuntime, ReadsThroughPointers) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        const bool maxq20 = c.core == SimCore::Maxq20;
        // One processor serves the whole sequence, because each read shows where the call before
        // it left the pointer.
        SimCpu cpu = rt.Start();
        cpu.WriteWord(0x200, 0x1234);
        cpu.WriteWord(0x202, 0x5678);
        cpu.Write(SimReg::DPC, maxq20 ? 0x1C : 0x18); // word mode where the core allows it
        // The mode is asked of the processor, as DP[0] stays in byte mode on MAXQ68; the expected
        // values below follow from it.
        const bool word = cpu.IsWordMode(SimPointer::Dp0);
        // Both values name byte 0x200: 0x100 is doubled in word mode. The first read gives 0x1234
        // or its low byte 0x34, and the next unit is 0x5678 or 0x12.
        cpu.Write(SimReg::DP0, word ? 0x100 : 0x200);
        rt.Call(cpu, "?UTIL_MOVE_DP0_INC", {});
        EXPECT_EQ(cpu.Read(SimReg::GR), word ? 0x1234 : 0x34);
        rt.Call(cpu, "?UTIL_MOVE_DP0", {});
        EXPECT_EQ(cpu.Read(SimReg::GR), word ? 0x5678 : 0x12);
        // The value read here is not compared. What counts is that the pointer steps back, so that
        // the next call reads the first unit again.
        rt.Call(cpu, "?UTIL_MOVE_DP0_DEC", {});
        rt.Call(cpu, "?UTIL_MOVE_DP0", {});
        EXPECT_EQ(cpu.Read(SimReg::GR), word ? 0x1234 : 0x34);
        // BP is in word mode on both cores: 0x100 + 1 is word 0x101, byte 0x202, which holds
        // 0x5678. The read comes before the decrement, so OFFS ends at 0.
        cpu.Write(SimReg::BP, 0x100);
        cpu.Write(SimReg::OFFS, 1);
        rt.Call(cpu, "?UTIL_MOVE_FP_DEC", {});
        EXPECT_EQ(cpu.Read(SimReg::GR), 0x5678);
        EXPECT_EQ(cpu.Read(SimReg::OFFS), 0);
        if (maxq20) {
            // Code word 1 through the window at word address 8001h.
            cpu.Write(SimReg::DP0, 0x8001);
            rt.Call(cpu, "?UTIL_MOVE_DP0", {});
            EXPECT_EQ(cpu.Read(SimReg::GR), cpu.CodeWord(1));
        }
    }
}

// Block moves of more than 256 units: OFFS wraps and BP moves on. MAXQ20 in
// byte mode; MAXQ68 from BP to DP[1], both in word mode.
TEST(SimRuntime, BlockMoves) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        const bool maxq20 = c.core == SimCore::Maxq20;
        std::vector<std::string> routines = {"?move_long", "?move_long_c"};
        // The routine set depends on the core: two byte moves through DP[0] on MAXQ20, one word
        // move through DP[1] on MAXQ68.
        if (!maxq20)
            routines = {"?move_long_w"};
        for (const std::string& routine : routines) {
            SimCpu cpu = rt.Start();
            // 600 bytes are enough for the larger case, 300 units of one word each.
            for (uint32_t k = 0; k < 600; ++k)
                cpu.WriteByte(0x1000 + k, static_cast<uint8_t>(k * 7 + 1));
            const bool toDp1 = routine == "?move_long_w";
            if (maxq20)
                cpu.Write(SimReg::DPC, 0x08); // DP[0] and BP in byte mode
            const bool bytes = !cpu.IsWordMode(SimPointer::BpOffs);
            const uint16_t units = 300;
            const uint32_t size = bytes ? units : 2 * units;
            // The destination is byte 0x2000 in either mode: DP[0] holds that address directly,
            // DP[1] holds 0x1000 words. The source below is byte 0x1000 in the same way, with BP
            // at 0x1000 or 0x800.
            cpu.Write(toDp1 ? SimReg::DP1 : SimReg::DP0,
                      static_cast<uint16_t>(bytes && !toDp1 ? 0x2000 : 0x1000));
            cpu.Write(SimReg::BP, static_cast<uint16_t>(bytes ? 0x1000 : 0x800));
            cpu.Write(SimReg::LC1, units);
            // The empty set means that a block move may not change a single accumulator.
            rt.Call(cpu, routine, {});
            for (uint32_t k = 0; k < size; ++k)
                ASSERT_EQ(cpu.ReadByte(0x2000 + k), static_cast<uint8_t>(k * 7 + 1))
                    << routine << " byte " << k;
            // The first byte after the block, at 0x212C for 300 bytes and 0x2258 for 300 words, is
            // expected to hold the image's fill value.
            EXPECT_EQ(cpu.ReadByte(0x2000 + size), rt.Image().layout.poison) << routine;
        }
    }
}

// A shared epilogue restores A[k] down to the first preserved accumulator,
// releases the frame words and returns.
TEST(SimRuntime, Epilogues) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        const bool maxq20 = c.core == SimCore::Maxq20;
        // The preserved accumulators start at A[4] when there are 8 and at A[8] otherwise, so the
        // last entry of the loop below saves 4, 8 or 24 of them.
        const int first = c.accumulators == 8 ? 4 : 8;
        for (int saved : {0, 1, 3, c.accumulators - first}) {
            const int frame = 5;
            SimCpu cpu = rt.Start();
            // Word addresses: the saved words from `base` up (the last saved
            // lowest), then the frame; on MAXQ68 the return address above it.
            const uint16_t top = 0x3000;
            // With 3 saved words and a frame of 5, `base` is 0x2FF8 on MAXQ20 and 0x2FF7 on
            // MAXQ68, where the return address takes one more word.
            const uint16_t base = static_cast<uint16_t>(top - frame - saved - (maxq20 ? 0 : 1));
            // For A[8] to A[10] the word at `base` is 0x770A and the third one 0x7708, so reading
            // upward restores the highest accumulator first.
            for (int k = 0; k < saved; ++k)
                cpu.WriteWord(2u * (base + k), static_cast<uint16_t>(0x7700 + first + saved - 1 - k));
            // The number is that of the highest restored accumulator in decimal, "?epilogue_10"
            // for three from A[8]; the A stands for the case with nothing to restore.
            std::string routine = saved == 0 ? "?epilogue_A"
                                             : "?epilogue_" + std::to_string(first + saved - 1);
            // A[3] is the one accumulator that may change without being restored. The restored
            // ones are compared with their saved words instead of their earlier values.
            std::set<int> changes = {3};
            for (int k = 0; k < saved; ++k)
                changes.insert(first + k);
            auto at = rt.Image().symbols.find(routine);
            ASSERT_NE(at, rt.Image().symbols.end()) << routine;
            // MAXQ20 takes the saved words through DP[1], the frame size from LC[0] and the return
            // address from the hardware stack. MAXQ68 takes them through SP, with the frame size
            // in OFFS and the return address in the top word.
            if (maxq20) {
                cpu.Write(SimReg::DP1, base);
                cpu.Write(SimReg::LC0, frame);
                cpu.Push(rt.Image().haltWord);
            } else {
                cpu.WriteWord(2u * (top - 1), rt.Image().haltWord);
                cpu.Write(SimReg::SP, base);
                cpu.Write(SimReg::OFFS, frame);
            }
            // Entered directly and not by Call(), which would push the return address at the
            // current SP, below the saved words on MAXQ68.
            cpu.Write(SimReg::IP, static_cast<uint16_t>(at->second / 2));
            std::map<int, uint16_t> before;
            for (int n = 0; n < c.accumulators; ++n)
                before[n] = cpu.Read(SimAccumulator(n));
            SimStop stop = cpu.Run(1000);
            ASSERT_EQ(stop.kind, SimStopKind::Halted) << routine << ": " << stop.text;
            for (int n = 0; n < c.accumulators; ++n) {
                if (n >= first && n < first + saved) {
                    EXPECT_EQ(cpu.Read(SimAccumulator(n)), 0x7700 + n) << routine << " A[" << n << "]";
                } else if (!changes.count(n)) {
                    EXPECT_EQ(cpu.Read(SimAccumulator(n)), before[n]) << routine << " A[" << n << "]";
                }
            }
            // The stack pointer must be back at `top`: 0x2FF8 + 3 + 5 on MAXQ20, and 0x2FF7 + 3 +
            // 5 on MAXQ68 plus the word that the return takes.
            EXPECT_EQ(cpu.Read(maxq20 ? SimReg::DP1 : SimReg::SP), top) << routine;
        }
    }
}

// The bit pattern of a float, 0x3F800000 for 1.0f. Copying the bytes avoids the undefined behavior
// of reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Runs a float routine over pairs of operands in every configuration and
// compares with the host's operation; a NaN matches any NaN.
template <size_t N, typename Op>
void ExpectFloatResults(const char* routine, const float (&pairs)[N][2], Op op) {
    // Operands go in A[0..1] and A[2..3] and the result comes back in A[0..1]. Results are
    // compared as bits, so -0 and +0 count as different.
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        for (const auto& p : pairs) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, Bits(p[0]));
            Set32(cpu, 2, Bits(p[1]));
            rt.Call(cpu, routine, {0, 1, 2, 3, 4, 5, 6, 7});
            const float want = op(p[0], p[1]);
            const uint32_t got = Get32(cpu, 0);
            if (std::isnan(want)) {
                // A NaN has all exponent bits set and a nonzero fraction. The second test matters
                // because infinity, 0x7F800000, passes the first.
                EXPECT_TRUE((got & 0x7F800000) == 0x7F800000 && (got & 0x7FFFFF))
                    << routine << " " << p[0] << ", " << p[1];
            } else {
                EXPECT_EQ(got, Bits(want)) << routine << " " << p[0] << ", " << p[1];
            }
        }
    }
}

// Conversions between float and 32-bit integers (rounded to nearest, ties to
// even; truncated toward zero), and the compare's E and C.
// Every name that generated code requires or calls resolves, on each core.
TEST(SimRuntime, RequiredNamesResolve) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        // These names only have to be in the linked image; this test runs none of them.
        std::vector<std::string> names = {
            "?cstart_init_zero", "?cstart_init_copy", "?cstart_init_data8_zero",
            "?cstart_init_data8_copy", "?cstart_init_data9_zero", "?cstart_init_data9_copy",
            "?cstart_call_ctors", "?cstart_call_low_level_init", "?INIT_DATA16_Z",
            "?INIT_DATA16_I", "?INIT_DATA16_ID", "?INIT_DATA16_N", "?INIT_DATA16_C",
            "?REQ_SAVE_DP0", "?REQ_SAVE_DP1", "?REQ_SAVE_BP", "?INTERRUPT_SAVE_PTR",
            "?INTERRUPT_RESTORE_PTR", "__far_func_stub", "__far_func_stub_varargs",
            "__util_func_stub"};
        // Adds "?INTERRUPT0" up to 15 on MAXQ68 and up to 7 on MAXQ20. The check further down
        // makes sure that the MAXQ20 runtime does not define the next number.
        const int vectors = c.core == SimCore::Maxq68 ? 16 : 8;
        for (int v = 0; v < vectors; ++v)
            names.push_back("?INTERRUPT" + std::to_string(v));
        for (const std::string& name : names)
            EXPECT_TRUE(rt.Image().symbols.count(name)) << name;
        if (c.core == SimCore::Maxq20) {
            EXPECT_FALSE(rt.Image().symbols.count("?INTERRUPT8"));
        }
    }
}

// A call through a stub enters the routine whose word address is in LC[0]
// and comes back to the stub's caller.
TEST(SimRuntime, CallStubs) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        for (const char* stub : {"__far_func_stub", "__far_func_stub_varargs", "__util_func_stub"}) {
            SimCpu cpu = rt.Start();
            cpu.Write(SimAccumulator(0), 300);
            cpu.Write(SimAccumulator(1), 7);
            // Symbols are byte addresses, so the target is halved, as Call() does for IP.
            cpu.Write(SimReg::LC0,
                      static_cast<uint16_t>(rt.Image().symbols.at("?US_MUL_L02") / 2));
            // The stub gets the same set of changes as a direct call of the multiplication, so it
            // may not use another accumulator itself. 300 * 7 = 2100 shows that the operands
            // arrived intact.
            rt.Call(cpu, stub, {0, 1, 2});
            EXPECT_EQ(cpu.Read(SimAccumulator(2)), 2100) << stub;
        }
    }
}

TEST(SimRuntime, FloatConversionsAndCompare) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(Name(c));
        Runtime rt(c);
        ASSERT_TRUE(rt.Ok());
        const std::set<int> work = {0, 1, 2, 3, 4, 5, 6, 7};
        // Above 2^24 a float holds only even integers: 16777217 lies halfway and goes to 16777216,
        // 16777219 goes to 16777220.
        for (int32_t v : {0, 1, -1, 7, 123456789, 16777217, 16777219, -16777217, INT32_MIN,
                          INT32_MAX, 255, -256}) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, static_cast<uint32_t>(v));
            rt.Call(cpu, "?F_SL2F_L04", work);
            EXPECT_EQ(Get32(cpu, 0), Bits(static_cast<float>(v))) << v;
        }
        // Values with the top bit set must not become negative. 0xFFFFFF80 is a tie that rounds up
        // to 2^32, and 0x7FFFFFC0 one that rounds up to 2^31, so the carry reaches the exponent.
        for (uint32_t v : {0u, 0xFFFFFFFFu, 0x80000000u, 0xFFFFFF80u, 0x7FFFFFC0u, 0x01000001u,
                           0x00FFFFFFu}) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, v);
            rt.Call(cpu, "?F_UL2F_L04", work);
            EXPECT_EQ(Get32(cpu, 0), Bits(static_cast<float>(v))) << v;
        }
        // The values stay within int32_t because the host's cast is undefined outside it;
        // 2147483520 is the largest float below 2^31.
        for (float f : {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.5f, 123456.789f, -2147483648.0f,
                        2147483520.0f, 1e-30f, 4194304.5f, 67108864.0f, -8388607.0f}) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, Bits(f));
            rt.Call(cpu, "?F_F2L_L04", work);
            EXPECT_EQ(int32_t(Get32(cpu, 0)), static_cast<int32_t>(f)) << f;
        }
        // 3e9 lies above INT32_MAX, so it needs the unsigned routine; 4294967040 is the largest
        // float below 2^32.
        for (float f : {4294967040.0f, 3e9f, 0.75f, 65536.0f}) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, Bits(f));
            rt.Call(cpu, "?F_F2UL_L04", work);
            EXPECT_EQ(Get32(cpu, 0), static_cast<uint32_t>(f)) << f;
        }
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // With a NaN both flags must be clear, the same outcome as for "greater". -0 and 0 must
        // compare equal although their bits differ, and 1e-45 must not be taken for zero.
        const float pairs[][2] = {{1, 2},       {2, 1},        {1, 1},          {-0.0f, 0.0f},
                                  {-1, 1},      {-2, -1},      {-1, -2},        {nan, 1},
                                  {1, nan},     {inf, 1e38f},  {-inf, -1e38f},  {1e-45f, 0},
                                  {0, -1e-45f}, {1.5f, 1.25f}, {-3e-39f, -3e-39f}};
        for (const auto& p : pairs) {
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, Bits(p[0]));
            Set32(cpu, 2, Bits(p[1]));
            rt.Call(cpu, "?F_CMP_L04", work);
            EXPECT_EQ(cpu.Flag(SimFlag::E), p[0] == p[1]) << p[0] << " == " << p[1];
            EXPECT_EQ(cpu.Flag(SimFlag::C), p[0] < p[1]) << p[0] << " < " << p[1];
        }
    }
}

// Products rounded to nearest, ties to even, with infinities and NaNs.
TEST(SimRuntime, FloatMultiplication) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers overflow to infinity (1e20 * 1e20), an infinity times zero giving NaN, and the sign
    // of a zero: 0 * -5 must be -0. 3e38 * 1.1 stays just inside the finite range.
    const float pairs[][2] = {{1, 1},          {2, 3},         {-1.5f, 2},        {0.1f, 0.1f},
                              {3.0f, 1.0f / 3}, {-0.0f, 5},     {0, -5},           {1e20f, 1e20f},
                              {-1e20f, 1e20f}, {1e-20f, 1e-17f}, {inf, 2},         {inf, 0},
                              {nan, 1},        {1, -inf},      {16777215, 16777215},
                              {1.0000001f, 1.0000001f},       {123.456f, -0.001f}, {3e38f, 1.1f}};
    ExpectFloatResults("?F_MUL_L04", pairs, [](float a, float b) { return a * b; });
}

// Sums and differences rounded to nearest, ties to even: carries into a new
// exponent, cancellation, far-apart exponents, signed zeros, infinities.
TEST(SimRuntime, FloatAdditionAndSubtraction) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 16777216 + 1 is a tie that stays at 16777216, while 16777216 + 3 goes to 16777220. 1 + -1
    // must give +0, but -0 + -0 must give -0.
    const float pairs[][2] = {
        {1, 1},          {1, 2},           {0.1f, 0.2f},      {1, -1},         {-0.0f, -0.0f},
        {0.0f, -0.0f},   {-0.0f, 3},       {5, 0},            {1e10f, 1},      {1, 1e10f},
        {1, 1e-10f},     {16777216, 1},    {16777216, 3},     {-16777216, 1},  {1.5f, -1.25f},
        {1e38f, 1e38f},  {3e38f, 3e38f},   {inf, 1},          {inf, -inf},     {nan, 1},
        {1, -inf},       {-2.5f, -7.75f},  {1.0000001f, -1},  {123456.78f, -0.00390625f},
        {8388608, 0.5f}, {8388609, 0.5f},  {-1e-30f, 1e-30f}, {3.4e38f, -3.4e38f}};
    ExpectFloatResults("?F_ADD_L04", pairs, [](float a, float b) { return a + b; });
    // The same pairs serve the subtraction, where other rows become the special ones: {1, 1}
    // cancels to +0, and {inf, -inf} gives infinity where the sum was NaN.
    ExpectFloatResults("?F_SUB_L04", pairs, [](float a, float b) { return a - b; });
}

// Quotients rounded to nearest, ties to even, with the special cases.
TEST(SimRuntime, FloatDivision) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 5 / 0 and -5 / 0 give infinities of the matching sign, 0 / 0 and inf / inf give NaN, and
    // 3.4e38 / 0.5 overflows to infinity.
    const float pairs[][2] = {{1, 1},     {1, 3},       {2, 3},         {-1, 3},      {10, -4},
                              {0, 5},     {-0.0f, 5},   {5, 0},         {-5, 0},      {0, 0},
                              {inf, 2},   {2, inf},     {inf, inf},     {nan, 1},     {1, nan},
                              {1e30f, 1e-10f}, {1e-30f, 1e7f}, {16777215, 16777216},
                              {7, 7.0000005f}, {3.4e38f, 0.5f}};
    ExpectFloatResults("?F_DIV_L04", pairs, [](float a, float b) { return a / b; });
}

// Random operands over the normal range against the host, for one
// configuration (the routines do not depend on it); results below the
// normal range are left out, as the routines make them zero.
TEST(SimRuntime, FloatRandomOperands) {
    Runtime rt({SimCore::Maxq20, 16});
    ASSERT_TRUE(rt.Ok());
    // A fixed seed repeats the same operands in each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    auto random = [&]() {
        // Each number joins the upper halves of two steps, because the low bits of such a
        // generator repeat after short periods. The arithmetic is unsigned, so it wraps without
        // undefined behavior.
        seed = seed * 1103515245u + 12345u;
        const uint32_t high = seed >> 16;
        seed = seed * 1103515245u + 12345u;
        return (high << 16) | (seed >> 16);
    };
    // Zero is named separately because std::isnormal is false for it, and an exact zero result
    // should still be checked.
    auto normal = [](float f) { return std::isnormal(f) || f == 0; };
    int checked = 0;
    for (int n = 0; n < 300; ++n) {
        // Exponents near each other half of the time, so that sums round.
        uint32_t x = random(), y = random();
        // Replaces y's exponent by x's plus 0 to 7, keeping its sign and fraction: exponents 130
        // and 201 give 130 + (201 & 7) = 131. With unrelated exponents most sums would just return
        // the larger operand. The sum wraps at 256, and any zero or all-ones exponent this makes
        // is dropped by the test below.
        if (n % 2)
            y = (y & 0x807FFFFF) | (((x >> 23 & 0xFF) + (y >> 23 & 7)) & 0xFF) << 23;
        float a, b;
        std::memcpy(&a, &x, 4);
        std::memcpy(&b, &y, 4);
        if (!std::isnormal(a) || !std::isnormal(b))
            continue;
        const struct {
            const char* routine;
            float want;
        } ops[] = {{"?F_ADD_L04", a + b}, {"?F_SUB_L04", a - b}, {"?F_MUL_L04", a * b},
                   {"?F_DIV_L04", a / b}};
        for (const auto& op : ops) {
            // Leaves out subnormal results but keeps infinities, so overflow is compared too.
            if (!normal(op.want) && !std::isinf(op.want))
                continue;
            SimCpu cpu = rt.Start();
            Set32(cpu, 0, x);
            Set32(cpu, 2, y);
            rt.Call(cpu, op.routine, {0, 1, 2, 3, 4, 5, 6, 7});
            EXPECT_EQ(Get32(cpu, 0), Bits(op.want)) << op.routine << " " << a << ", " << b;
            ++checked;
        }
    }
    // At most 300 * 4 = 1200 comparisons are possible; the bound keeps the test from passing with
    // most operands filtered out.
    EXPECT_GT(checked, 500);
}

} // namespace
