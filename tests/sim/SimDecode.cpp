// Decoding of MAXQ instruction words: the register codes and class opcodes of
// the assembler read backwards.
#include "sim/SimDecode.h"

namespace {

SimLoc Loc(SimLocKind kind, unsigned module = 0, unsigned index = 0) {
    SimLoc loc;
    loc.kind = kind;
    loc.module = static_cast<uint8_t>(module);
    loc.index = static_cast<uint8_t>(index);
    return loc;
}

SimLoc Mem(SimPointer pointer, SimStepMode mode) {
    SimLoc loc = Loc(SimLocKind::Memory);
    loc.pointer = pointer;
    loc.mode = mode;
    return loc;
}

constexpr unsigned kSystemModule = 8;
constexpr unsigned kAccumulatorModule = 9;
constexpr unsigned kAluModule = 10;
constexpr unsigned kPrefixModule = 11;
constexpr unsigned kJumpModule = 12;
constexpr unsigned kStackModule = 13;
constexpr unsigned kBitModule = 7;

// The special operations of module 10 as a source when the destination is Acc.
const SimOp kAccOps[16] = {
    SimOp::Move, SimOp::Cpl,  SimOp::Sla,  SimOp::Sla2, SimOp::Rl, SimOp::Rlc,
    SimOp::Sla4, SimOp::Xchn, SimOp::Xch,  SimOp::Neg,  SimOp::Sr, SimOp::Sra4,
    SimOp::Rr,   SimOp::Rrc,  SimOp::Sra2, SimOp::Sra,
};

// The operation of module 10 by destination index (0 is MOVE Acc, src).
const SimOp kAluOps[8] = {SimOp::Move, SimOp::And, SimOp::Or,   SimOp::Xor,
                          SimOp::Add,  SimOp::Sub, SimOp::Addc, SimOp::Subb};

SimInstr Invalid() {
    return SimInstr();
}

// Module 10 as destination: the active accumulator with the operation chosen
// by the index; module 10 as source turns the operation into a bit or flag
// operation.
SimInstr DecodeAlu(SimInstr in, unsigned dIdx, bool regSource, unsigned sMod, unsigned sIdx,
                   SimCore core) {
    if (dIdx >= 8)
        return Invalid();
    in.op = kAluOps[dIdx];
    in.dst = Loc(SimLocKind::Acc);
    if (!regSource)
        return in;
    if (sMod != kAluModule) {
        in.src = SimOperandLoc(sMod, sIdx, core, false);
        return in.src.kind == SimLocKind::None ? Invalid() : in;
    }
    in.src = SimLoc();
    if (sIdx >= 16)
        return Invalid();
    in.bit = static_cast<uint8_t>(sIdx);
    switch (in.op) {
    case SimOp::Move:
        in.op = kAccOps[sIdx];
        if (sIdx == 0)
            in.src = Loc(SimLocKind::Acc);
        break;
    case SimOp::And:
        in.op = SimOp::AndBit;
        break;
    case SimOp::Or:
        in.op = SimOp::OrBit;
        break;
    case SimOp::Xor:
        in.op = SimOp::XorBit;
        break;
    case SimOp::Addc:
        in.op = SimOp::MoveCAccBit;
        break;
    case SimOp::Subb:
        in.op = SimOp::MoveAccBitC;
        break;
    case SimOp::Sub: {
        const SimOp flags[4] = {SimOp::ClearC, SimOp::SetC, SimOp::CplC, SimOp::Nop};
        if (sIdx >= 4)
            return Invalid();
        in.op = flags[sIdx];
        in.dst = SimLoc();
        break;
    }
    default:
        return Invalid(); // ADD has no form with module 10 as source
    }
    return in;
}

// The destination registers that take a single bit set or cleared.
bool TakesBitWrite(const SimLoc& dst) {
    return (dst.kind == SimLocKind::Peripheral && dst.module <= 5) ||
           dst.kind == SimLocKind::System;
}

} // namespace

SimLoc SimOperandLoc(unsigned module, unsigned index, SimCore core, bool destination) {
    using K = SimLocKind;
    // A source moves its pointer after the access, a destination before it.
    const SimStepMode up = destination ? SimStepMode::PreInc : SimStepMode::PostInc;
    const SimStepMode down = destination ? SimStepMode::PreDec : SimStepMode::PostDec;
    const SimStepMode steps[3] = {SimStepMode::Plain, up, down};
    switch (module) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return Loc(K::Peripheral, module, index);
    case 6:
        return Loc(destination && index == 7 ? K::Nul : K::Peripheral, module, index);
    case kSystemModule:
        return Loc(K::System, module, index);
    case kAccumulatorModule:
        return Loc(K::Accumulator, module, index);
    case kAluModule:
        if (destination || index > 1)
            return SimLoc();
        return Loc(index == 0 ? K::Acc : K::AccQuiet);
    case kJumpModule:
        return !destination && index == 0 ? Loc(K::Ip) : SimLoc();
    case kStackModule:
        switch (index) {
        case 0:
            return Loc(destination ? K::Push : K::Pop);
        case 1:
            return Loc(K::Sp);
        case 2:
            return Loc(K::Iv);
        case 6:
            return Loc(K::Lc0);
        case 7:
            return Loc(K::Lc1);
        case 8:
            return destination ? SimLoc() : Loc(K::PopI);
        default:
            return SimLoc();
        }
    case 14:
        switch (index) {
        case 0:
        case 1:
        case 2:
            return Mem(SimPointer::BpOffs, steps[index]);
        case 3:
            return Loc(K::Offs);
        case 4:
            return Loc(K::Dpc);
        case 5:
            return Loc(K::Gr);
        case 6:
            return Loc(K::Grl);
        case 7:
            return Loc(K::Bp);
        case 9:
            return Loc(K::Grh);
        case 8:
            return destination ? SimLoc() : Loc(K::Grs);
        case 10:
            return destination ? SimLoc() : Loc(K::Grxl);
        case 11:
            return destination ? SimLoc() : Loc(K::BpOffs);
        default:
            return SimLoc();
        }
    case 15:
        if (index < 8) {
            if (index % 4 == 3)
                return Loc(index < 4 ? K::Dp0 : K::Dp1);
            return Mem(index < 4 ? SimPointer::Dp0 : SimPointer::Dp1, steps[index % 4]);
        }
        // The code pointer: MAXQ68 only, its memory forms as sources only.
        if (core != SimCore::Maxq68 || index > 11 || (destination && index != 11))
            return SimLoc();
        return index == 11 ? Loc(K::Cp) : Mem(SimPointer::Cp, steps[index - 8]);
    default:
        return SimLoc(); // module 7 is the bit write, 11 the prefix
    }
}

SimInstr SimDecode(uint16_t word, SimPrefix prefix, SimCore core) {
    const bool regSource = (word & 0x8000) != 0;
    const unsigned dMod = (word >> 8) & 0xF;
    unsigned dIdx = (word >> 12) & 7;
    unsigned sMod = word & 0xF;
    unsigned sIdx = (word >> 4) & 0xF;
    if (prefix.active) {
        dIdx += 8u * (prefix.reg >> 1);
        sIdx += 16u * (prefix.reg & 1);
    }

    SimInstr in;
    if (!regSource) {
        in.src = Loc(SimLocKind::Immediate);
        in.imm = static_cast<uint16_t>((prefix.active ? prefix.high << 8 : 0) | (word & 0xFF));
    }

    switch (dMod) {
    case kAluModule:
        return DecodeAlu(in, dIdx, regSource, sMod, sIdx, core);
    case kPrefixModule:
        if (dIdx >= 8)
            return Invalid();
        in.op = SimOp::Prefix;
        in.prefixReg = static_cast<uint8_t>(dIdx);
        break;
    case kJumpModule:
        if (dIdx >= 8 || (regSource && (dIdx == 3 || dIdx == 7)))
            return Invalid(); // E and NE test an immediate target only
        in.op = SimOp::Jump;
        in.cond = static_cast<SimCond>(dIdx);
        break;
    case kStackModule:
        if (dIdx == 3) {
            in.op = SimOp::Call;
        } else if (dIdx == 4 || dIdx == 5) {
            in.op = SimOp::Djnz;
            in.counter = static_cast<uint8_t>(dIdx - 4);
        } else {
            in.op = SimOp::Move;
            in.dst = SimOperandLoc(dMod, dIdx, core, true);
        }
        break;
    case kBitModule:
        // MOVE C, src.b: the destination index is the bit.
        if (!regSource || dIdx >= 16)
            return Invalid();
        in.op = SimOp::MoveCBit;
        in.bit = static_cast<uint8_t>(dIdx);
        break;
    default:
        if (dMod == kSystemModule && dIdx == 7) {
            in.op = SimOp::Cmp;
            in.dst = Loc(SimLocKind::Acc);
        } else {
            in.op = SimOp::Move;
            in.dst = SimOperandLoc(dMod, dIdx, core, true);
        }
        break;
    }

    if (in.op == SimOp::Move && in.dst.kind == SimLocKind::None)
        return Invalid();
    if (!regSource) {
        if (in.op == SimOp::Jump || in.op == SimOp::Call || in.op == SimOp::Djnz)
            in.relative = !prefix.active;
        return in;
    }
    if (sMod == kBitModule) {
        // MOVE dst.b, #0 or #1: the source index holds the bit and the value.
        if (in.op != SimOp::Move || !TakesBitWrite(in.dst) || sIdx >= 16)
            return Invalid();
        in.op = SimOp::MoveBit;
        in.bit = static_cast<uint8_t>(sIdx & 7);
        in.bitValue = (sIdx & 8) != 0;
        return in;
    }
    in.src = SimOperandLoc(sMod, sIdx, core, false);
    return in.src.kind == SimLocKind::None ? Invalid() : in;
}
