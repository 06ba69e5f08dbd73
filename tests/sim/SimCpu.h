#pragma once

// A MAXQ20/MAXQ68 processor for tests: registers, data and code memory, the
// stacks, and a step function over instruction words. A loader drives it
// through the memory and register access below, sets traps at chosen code
// addresses and runs until a trap halts it, a fault stops it or the step
// limit is reached.

#include "sim/SimDecode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct SimConfig {
    SimCore core = SimCore::Maxq20;
    int accumulators = 16;       // 8, 16 or 32
    bool cmpSetsC = false;       // CMP also sets C (the borrow of Acc - src)
    int hardwareStackDepth = 16; // MAXQ20 call stack, a power of two from 4 to 256
    bool codeWindow = false;     // MAXQ20: data pointers see code memory from 8000h
};

// The registers a loader or a test reads and writes by name.
enum class SimReg : uint8_t {
    A0, // A[0] to A[31] follow in order
    AP = A0 + 32,
    APC,
    PSF,
    IC,
    IMR,
    SC,
    IIR,
    CKCN,
    WDCN,
    IP,
    SP,
    IV,
    LC0,
    LC1,
    OFFS,
    DPC,
    GR,
    GRL,
    GRH,
    GRS,
    GRXL,
    BP,
    DP0,
    DP1,
    CP,
};

inline SimReg SimAccumulator(int n) {
    return static_cast<SimReg>(static_cast<int>(SimReg::A0) + n);
}

// The register of a name as the assembler writes it ("A[3]", "DP[0]", "LC[1]", "AP").
std::optional<SimReg> SimRegisterByName(const std::string& name);
std::string SimRegisterName(SimReg reg);

// Flags kept in PSF; Z and S are read from the active accumulator.
enum class SimFlag : uint8_t { E = 0, C = 1, OV = 2, S = 6, Z = 7 };

// What stops a run: thrown by the operations below (an accumulator that the
// configuration lacks, a stack that over- or underflows, a word that is no
// instruction) and reported by Step and Run as a stop of kind Fault.
class SimFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SimStopKind : uint8_t {
    Stepped, // Step: the word was executed
    Halted,  // a trap handler halted the run at address
    StepLimit,
    Fault, // text says why; address and word name the instruction
};

struct SimStop {
    SimStopKind kind = SimStopKind::Stepped;
    uint16_t address = 0;
    uint16_t word = 0;
    SimOp op = SimOp::Invalid; // Step: the operation of the word that ran
    bool popsTarget = false;   // Step: a jump whose target came off the stack (a return)
    std::string text;
};

enum class SimTrapAction : uint8_t {
    Halt,     // stop the run at the trap's address
    Continue, // go on: at the trap's instruction, or where the handler moved IP
};

class SimCpu {
public:
    static constexpr uint32_t kDataBytes = 0x20000; // the 17-bit byte address space
    static constexpr uint32_t kCodeWords = 0x10000;

    explicit SimCpu(const SimConfig& config = SimConfig());

    const SimConfig& Config() const { return config_; }

    // Registers to their start values; memories, loaded code and traps stay.
    void Reset();

    // Code memory, addressed by words. Only loaded words can be executed;
    // words beyond the end of code memory are refused (std::out_of_range).
    void LoadCode(uint16_t wordAddress, const std::vector<uint16_t>& words);
    uint16_t CodeWord(uint16_t wordAddress) const { return code_[wordAddress]; }
    bool IsCodeLoaded(uint16_t wordAddress) const { return loaded_[wordAddress]; }

    // Data memory, addressed by bytes, little-endian words; addresses wrap at 17 bits.
    uint8_t ReadByte(uint32_t address) const { return data_[address % kDataBytes]; }
    void WriteByte(uint32_t address, uint8_t value) { data_[address % kDataBytes] = value; }
    uint16_t ReadWord(uint32_t address) const;
    void WriteWord(uint32_t address, uint16_t value);

    // Register values as an instruction sees them: pointers through their
    // byte/word mode, 8-bit registers zero-extended. Write acts as a MOVE.
    uint16_t Read(SimReg reg);
    void Write(SimReg reg, uint16_t value);
    bool Flag(SimFlag flag);
    void SetFlag(SimFlag flag, bool value);

    // The byte addresses that the pointer registers hold (OFFS: 9 bits).
    uint32_t PointerBytes(SimPointer pointer) const;
    uint32_t OffsBytes() const { return offs_; }
    bool IsWordMode(SimPointer pointer) const;

    // The stack of CALL, RET, PUSH and POP: the hardware stack on MAXQ20, data
    // memory at SP (a word address, growing down) on MAXQ68.
    void Push(uint16_t value);
    uint16_t Pop();
    // MAXQ20: the hardware stack entry at an index (taken modulo the depth).
    uint16_t HardwareStackWord(uint32_t index) const {
        return hardwareStack_[index & uint32_t(config_.hardwareStackDepth - 1)];
    }
    // MAXQ20: the most hardware stack entries in use at once since Reset,
    // while they are counted (writing SP loses the count).
    int HardwareStackDeepest() const { return hardwareDeepest_; }
    bool HardwareStackCounted() const { return hardwareCounted_; }

    // Traps are asked before the instruction at their address runs.
    using TrapHandler = std::function<SimTrapAction(SimCpu&)>;
    void SetTrap(uint16_t wordAddress, TrapHandler handler);
    void ClearTrap(uint16_t wordAddress);

    // One word (a prefix word is a step of its own); traps are not asked.
    SimStop Step();
    // Runs until a trap halts, a fault stops it, or steps words (and trap
    // calls) have run.
    SimStop Run(uint64_t steps);
    uint64_t Steps() const { return steps_; }

private:
    [[noreturn]] void Stop(const std::string& text) const;
    uint16_t& Accumulator(unsigned n);
    uint16_t& ActiveAccumulator();
    void MoveAccumulatorPointer(uint8_t apc);

    uint16_t ReadLoc(const SimLoc& loc, uint16_t imm = 0);
    void WriteLoc(const SimLoc& loc, uint16_t value);
    uint16_t ReadPointer(SimLocKind kind) const;
    void WritePointer(SimLocKind kind, uint16_t value);
    void ModifyPointer(SimPointer pointer, bool up);
    uint32_t EffectiveAddress(SimPointer pointer) const;
    static constexpr uint32_t kNoWindow = ~0u;
    uint32_t CodeWindow(uint32_t address, bool word) const;
    uint16_t LoadThrough(const SimLoc& loc);
    void StoreThrough(const SimLoc& loc, uint16_t value);
    bool Condition(SimCond cond);
    uint16_t Target(const SimInstr& in, uint16_t next);
    void Execute(const SimInstr& in, uint16_t next);
    void Arithmetic(SimOp op, uint16_t a, uint16_t b);
    void SetCarry(bool value) { SetFlag(SimFlag::C, value); }
    bool Carry() const { return (system_[kPsf] >> 1) & 1; }

    static constexpr unsigned kAp = 0, kApc = 1, kPsf = 4;

    SimConfig config_;
    std::vector<uint8_t> data_;
    std::vector<uint16_t> code_;
    std::vector<bool> loaded_;
    // Each loaded word decoded once without a prefix (code is not written
    // while a program runs).
    std::vector<SimInstr> decoded_;
    std::vector<uint8_t> isDecoded_;

    uint16_t a_[32] = {};
    uint16_t system_[32] = {}; // module 8: AP, APC, PSF (E, C, OV, GPF), IC, IMR, SC, ...
    uint16_t peripheral_[7][32] = {};
    uint16_t ip_ = 0, sp_ = 0, iv_ = 0, lc_[2] = {}, gr_ = 0;
    uint32_t dp_[2] = {}, bp_ = 0, cp_ = 0; // byte addresses, 17 bits
    uint32_t offs_ = 0;                     // byte offset, 9 bits
    uint8_t dpc_ = 0;
    uint16_t hardwareStack_[256] = {};
    int hardwareLive_ = 0;        // entries pushed and not popped
    int hardwareDeepest_ = 0;     // the most of them at once
    bool hardwareCounted_ = true; // false once SP was written

    SimPrefix pending_;
    bool accUsed_ = false;   // the instruction used Acc: AP moves through APC
    bool apWritten_ = false; // ... unless it wrote AP itself
    uint64_t steps_ = 0;
    std::map<uint16_t, TrapHandler> traps_;
    std::optional<uint16_t> passTrap_; // a trap that let its instruction run
};
