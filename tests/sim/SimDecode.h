#pragma once

// Decoding of MAXQ20 and MAXQ68 instruction words for the test simulator.
// A word names a destination (module and index) and a source (module and
// index, or an 8-bit immediate); a prefix word in front extends both indexes
// and gives the immediate its high byte. Decoding turns the pair into an
// operation and two operand locations; words that name no operation of the
// core decode as SimOp::Invalid.

#include <cstdint>

enum class SimCore : uint8_t { Maxq20, Maxq68 };

// Where an operand lives.
enum class SimLocKind : uint8_t {
    None,
    Immediate,
    Acc,         // the active accumulator A[AP]; using it moves AP through APC
    AccQuiet,    // A[AP] as a source: the active accumulator, AP left alone
    Accumulator, // A[index]
    System,      // module 8 register [index]: AP, APC, PSF, IC, IMR, SC, IIR, CKCN, WDCN, ...
    Peripheral,  // a plain register of modules 0 to 6
    Nul,         // writes are dropped
    Ip,
    Sp,
    Iv,
    Lc0,
    Lc1,
    Offs,
    Dpc,
    Gr,
    Grl,
    Grh,
    Grs,
    Grxl,
    Bp,
    BpOffs, // BP[OFFS]: the value BP + OFFS
    Dp0,
    Dp1,
    Cp,
    Memory, // data memory (code memory for CP) through a pointer
    Push,   // @++SP
    Pop,    // @SP--
    PopI,   // @SPI--
};

enum class SimPointer : uint8_t { Dp0, Dp1, BpOffs, Cp };
enum class SimStepMode : uint8_t { Plain, PostInc, PostDec, PreInc, PreDec };

struct SimLoc {
    SimLocKind kind = SimLocKind::None;
    uint8_t module = 0;
    uint8_t index = 0;
    SimPointer pointer = SimPointer::Dp0;
    SimStepMode mode = SimStepMode::Plain;
};

enum class SimOp : uint8_t {
    Invalid,
    Prefix, // MOVE PFX[n], src
    Move,
    And,
    Or,
    Xor,
    Add,
    Sub,
    Addc,
    Subb,
    Cmp,
    Cpl,
    Neg,
    Sla,
    Sla2,
    Sla4,
    Rl,
    Rlc,
    Sra,
    Sra2,
    Sra4,
    Sr,
    Rr,
    Rrc,
    Xch,
    Xchn,
    AndBit,      // AND Acc.b: C := C AND Acc.b
    OrBit,       // OR Acc.b
    XorBit,      // XOR Acc.b
    MoveCAccBit, // MOVE C, Acc.b
    MoveAccBitC, // MOVE Acc.b, C
    ClearC,      // MOVE C, #0
    SetC,        // MOVE C, #1
    CplC,        // CPL C
    Nop,
    MoveCBit, // MOVE C, src.b
    MoveBit,  // MOVE dst.b, #0 or #1
    Jump,     // JUMP [cond,] target; RET and RETI are jumps through @SP-- and @SPI--
    Call,
    Djnz,
};

// The condition of a jump: the destination index in module 12.
enum class SimCond : uint8_t { Always, Z, C, E, S, NZ, NC, NE };

struct SimInstr {
    SimOp op = SimOp::Invalid;
    SimCond cond = SimCond::Always;
    SimLoc dst;
    SimLoc src;            // kind Immediate: the value is imm
    uint16_t imm = 0;      // with a prefix its high byte is the prefix's
    uint8_t bit = 0;       // bit operations
    bool bitValue = false; // MoveBit
    uint8_t counter = 0;   // Djnz: LC[counter]
    bool relative = false; // a jump, call or DJNZ to an 8-bit displacement
    uint8_t prefixReg = 0; // Prefix: PFX[n]
};

// The prefix left by the word before; every word consumes it.
struct SimPrefix {
    bool active = false;
    uint8_t reg =
        0; // n of PFX[n]: 8 * (n >> 1) more destination index, 16 * (n & 1) more source index
    uint8_t high = 0; // high byte of the next immediate
};

SimInstr SimDecode(uint16_t word, SimPrefix prefix, SimCore core);

// The operand that a module and index name as a source or as a destination;
// kind None where the core has none (the ALU, jump, call and prefix
// destinations are decoded apart).
SimLoc SimOperandLoc(unsigned module, unsigned index, SimCore core, bool destination);
