// The MAXQ processor model of the test simulator: operand access, pointer
// modes, stacks, the effect of every operation and the run loop.
#include "sim/SimCpu.h"

#include <cctype>
#include <cstdio>

namespace {

// Indexed by a register's SimReg value less that of AP, so the entries must stay in SimReg order.
// Both name lookups below use the same table, so a register added in only one place shifts the
// later names.
const char* const kNames[] = {
    "AP",  "APC", "PSF",  "IC",    "IMR",   "SC",    "IIR", "CKCN", "WDCN",
    "IP",  "SP",  "IV",   "LC[0]", "LC[1]", "OFFS",  "DPC", "GR",   "GRL",
    "GRH", "GRS", "GRXL", "BP",    "DP[0]", "DP[1]", "CP",
};
constexpr int kNamedFirst = static_cast<int>(SimReg::AP);
// One past the last register, CP being taken as the highest SimReg value. The search in
// SimRegisterByName ends here.
constexpr int kRegCount = static_cast<int>(SimReg::CP) + 1;

// Module 8 index of the system registers, in SimReg order from AP to WDCN.
const uint8_t kSystemIndex[] = {0, 1, 4, 5, 6, 8, 11, 14, 15};

// Turns a register into the operand form that ReadLoc and WriteLoc take. It works purely by
// position: values below AP are accumulator numbers, AP to WDCN go through kSystemIndex, and the
// rest index a table that starts at IP. An accumulator comes out as Accumulator, not Acc, so
// reading it this way does not make AP move.
SimLoc LocOf(SimReg reg) {
    SimLoc loc;
    int r = static_cast<int>(reg);
    if (r < kNamedFirst) {
        loc.kind = SimLocKind::Accumulator;
        loc.index = static_cast<uint8_t>(r);
        return loc;
    }
    if (reg <= SimReg::WDCN) {
        loc.kind = SimLocKind::System;
        loc.module = 8;
        loc.index = kSystemIndex[r - kNamedFirst];
        return loc;
    }
    using K = SimLocKind;
    static constexpr K kinds[] = {K::Ip,  K::Sp,  K::Iv,   K::Lc0, K::Lc1, K::Offs,
                                  K::Dpc, K::Gr,  K::Grl, K::Grh, K::Grs, K::Grxl,
                                  K::Bp,  K::Dp0, K::Dp1, K::Cp};
    loc.kind = kinds[r - static_cast<int>(SimReg::IP)];
    return loc;
}

// 8-bit registers of module 8.
bool IsByteSystemRegister(unsigned index) {
    // The same indexes as in kSystemIndex. WriteLoc cuts a value written to one of them to its low
    // byte and keeps 16 bits for any other index of the module.
    switch (index) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 6:
    case 8:
    case 11:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// Pads with zeros to at least the given number of digits, without a prefix: Hex(5, 2) is "05".
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

const char* CoreName(SimCore core) {
    return core == SimCore::Maxq68 ? "MAXQ68" : "MAXQ20";
}

} // namespace

// Matches without regard to case and returns nullopt for an unknown name. The accumulator number
// may be any from 0 to 31, whatever number the configuration has; one that is absent faults only
// when it is accessed.
std::optional<SimReg> SimRegisterByName(const std::string& name) {
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The shortest accepted form is "A[5]", four characters. The digits are what remains without
    // "A[" and "]", so "a[31]" gives 31 and "A[05]" gives 5.
    if (upper.size() >= 4 && upper.compare(0, 2, "A[") == 0 && upper.back() == ']') {
        std::string digits = upper.substr(2, upper.size() - 3);
        // At most two plain digits pass, so stoi below can neither throw nor overflow.
        if (digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        int n = std::stoi(digits);
        return n < 32 ? std::optional<SimReg>(SimAccumulator(n)) : std::nullopt;
    }
    for (int r = kNamedFirst; r < kRegCount; ++r)
        if (upper == kNames[r - kNamedFirst])
            return static_cast<SimReg>(r);
    return std::nullopt;
}

std::string SimRegisterName(SimReg reg) {
    int r = static_cast<int>(reg);
    if (r < kNamedFirst)
        return "A[" + std::to_string(r) + "]";
    return kNames[r - kNamedFirst];
}

SimCpu::SimCpu(const SimConfig& config)
    : config_(config), data_(kDataBytes), code_(kCodeWords), loaded_(kCodeWords),
      decoded_(kCodeWords), isDecoded_(kCodeWords) {
    int depth = config.hardwareStackDepth;
    if (config.accumulators != 8 && config.accumulators != 16 && config.accumulators != 32)
        throw std::invalid_argument("accumulators must be 8, 16 or 32");
    // The stack index wraps by masking with depth - 1, which is right only for a power of two: 16
    // & 15 is 0 and passes, 12 & 11 is 8 and is refused.
    if (depth < 4 || depth > 256 || (depth & (depth - 1)) != 0)
        throw std::invalid_argument("hardware stack depth must be a power of two from 4 to 256");
    // Runs after the checks because the starting SP is worked out from the stack depth.
    Reset();
}

// Returns registers, stack counters, prefix state and the step count to their starting values.
// Loaded code, data memory and the installed traps are left alone, so a program can be run again
// without loading it, but over the data that the last run left.
void SimCpu::Reset() {
    for (auto& a : a_)
        a = 0;
    for (auto& s : system_)
        s = 0;
    for (auto& module : peripheral_)
        for (auto& p : module)
            p = 0;
    ip_ = iv_ = gr_ = 0;
    lc_[0] = lc_[1] = 0;
    dp_[0] = dp_[1] = bp_ = cp_ = offs_ = 0;
    // Word mode for DP[0], DP[1] and BP on MAXQ20; MAXQ68 fixes the modes of
    // those pointers (DP[0] bytes, the others words) and reads only CP's bit.
    dpc_ = config_.core == SimCore::Maxq68 ? 0x18 : 0x1C;
    // The hardware stack starts at its last entry because Push moves SP before it stores: with a
    // depth of 16, SP starts at 15 and the first push wraps to entry 0. On MAXQ68 the stack lies
    // in data memory and grows down.
    sp_ =
        config_.core == SimCore::Maxq68 ? 0 : static_cast<uint16_t>(config_.hardwareStackDepth - 1);
    hardwareLive_ = 0;
    hardwareDeepest_ = 0;
    // The overflow and underflow checks hold only while this is true. A program that writes SP
    // itself turns it off until the next reset.
    hardwareCounted_ = true;
    pending_ = SimPrefix();
    passTrap_.reset();
    steps_ = 0;
}

void SimCpu::LoadCode(uint16_t wordAddress, const std::vector<uint16_t>& words) {
    // Checked before anything is stored, so a block that does not fit changes no code memory.
    if (wordAddress + words.size() > kCodeWords)
        throw std::out_of_range("code beyond the end of code memory");
    uint16_t at = wordAddress;
    for (uint16_t w : words) {
        code_[at] = w;
        loaded_[at] = true;
        // Drops the cached decoding of the old word; without this, code loaded over code that has
        // already run would still execute as before.
        isDecoded_[at] = 0;
        ++at;
    }
}

// Words are stored low byte first, and the address is a byte address.
uint16_t SimCpu::ReadWord(uint32_t address) const {
    return static_cast<uint16_t>(ReadByte(address) | ReadByte(address + 1) << 8);
}

void SimCpu::WriteWord(uint32_t address, uint16_t value) {
    WriteByte(address, static_cast<uint8_t>(value));
    WriteByte(address + 1, static_cast<uint8_t>(value >> 8));
}

// Throws and so does not return to its caller. Step and Run catch the SimFault and turn it into a
// Fault stop; a caller that uses Read or Write directly gets the exception itself.
void SimCpu::Stop(const std::string& text) const {
    throw SimFault(text);
}

// Access to an accumulator goes through this check of the configured number, while a_ itself is
// cleared as a whole by Reset.
uint16_t& SimCpu::Accumulator(unsigned n) {
    if (n >= static_cast<unsigned>(config_.accumulators))
        Stop("A[" + std::to_string(n) + "] is not present (" +
             std::to_string(config_.accumulators) + " accumulators)");
    return a_[n];
}

// AP is checked here at each use and not when it is written, so a program may hold an AP that is
// out of range as long as it does not use the active accumulator.
uint16_t& SimCpu::ActiveAccumulator() {
    return Accumulator(system_[kAp]);
}

// After an instruction that used Acc, AP counts up or down within its low
// bits as APC says: modes 1 to 4 count up modulo 2, 4, 8 or 16, modes 41h to
// 44h count down.
void SimCpu::MoveAccumulatorPointer(uint8_t apc) {
    if (apc == 0)
        return;
    unsigned m = apc & 7;
    bool up = apc >= 1 && apc <= 4;
    if (!up && !(apc >= 0x41 && apc <= 0x44))
        Stop("APC mode " + Hex(apc, 2) + "h is not recognized");
    // The mask covers the bits that count; those above it stay. With APC 2 the mask is 3, so AP 7
    // becomes 4: 8 & 3 is 0, and bit 2 is kept. With APC 42h an AP of 0 becomes 3.
    unsigned mask = (1u << m) - 1;
    unsigned ap = system_[kAp];
    unsigned moved = up ? ap + 1 : ap - 1;
    system_[kAp] = static_cast<uint16_t>((ap & ~mask & 0xFF) | (moved & mask));
}

// Decides the unit of every pointer access: true means the register counts words, false that it
// counts bytes. MAXQ68 answers for three pointers without looking at DPC, and only CP goes on to
// the DPC bits below.
bool SimCpu::IsWordMode(SimPointer pointer) const {
    if (config_.core == SimCore::Maxq68) {
        switch (pointer) {
        case SimPointer::Dp0:
            return false;
        case SimPointer::Dp1:
        case SimPointer::BpOffs:
            return true;
        case SimPointer::Cp:
            break;
        }
    }
    switch (pointer) {
    case SimPointer::Dp0:
        return (dpc_ >> 2) & 1;
    case SimPointer::Dp1:
        return (dpc_ >> 3) & 1;
    case SimPointer::BpOffs:
        return (dpc_ >> 4) & 1;
    case SimPointer::Cp:
        return (dpc_ >> 6) & 1;
    }
    return false;
}

// Gives the stored 17-bit byte address, whatever the mode. For BP[OFFS] this is the base alone;
// EffectiveAddress adds the offset.
uint32_t SimCpu::PointerBytes(SimPointer pointer) const {
    switch (pointer) {
    case SimPointer::Dp0:
        return dp_[0];
    case SimPointer::Dp1:
        return dp_[1];
    case SimPointer::BpOffs:
        return bp_;
    case SimPointer::Cp:
        return cp_;
    }
    return 0;
}

// The register value of a pointer: the byte address halved in word mode, the
// byte address itself in byte mode.
uint16_t SimCpu::ReadPointer(SimLocKind kind) const {
    if (kind == SimLocKind::Offs)
        return static_cast<uint16_t>(IsWordMode(SimPointer::BpOffs) ? (offs_ & 0x1FE) >> 1
                                                                    : offs_ & 0xFF);
    SimPointer p = kind == SimLocKind::Dp0   ? SimPointer::Dp0
                   : kind == SimLocKind::Dp1 ? SimPointer::Dp1
                   : kind == SimLocKind::Bp  ? SimPointer::BpOffs
                                             : SimPointer::Cp;
    uint32_t bytes = PointerBytes(p);
    // A stored 00401h reads as 0200h in word mode and as 0401h in byte mode, so a change of mode
    // in DPC changes the value read without any write to the pointer.
    return static_cast<uint16_t>(IsWordMode(p) ? (bytes & 0x1FFFE) >> 1 : bytes & 0xFFFF);
}

// A write keeps the bit that the mode does not show (bit 0 in word mode,
// bit 16 in byte mode) and makes the pointer the selected one in DPC.
void SimCpu::WritePointer(SimLocKind kind, uint16_t value) {
    auto select = [this](unsigned s) { dpc_ = static_cast<uint8_t>((dpc_ & ~3u) | s); };
    if (kind == SimLocKind::Offs) {
        uint32_t v = value & 0xFF;
        offs_ = IsWordMode(SimPointer::BpOffs) ? ((v << 1) | (offs_ & 1)) & 0x1FF : v;
        select(2);
        return;
    }
    SimPointer p = kind == SimLocKind::Dp0   ? SimPointer::Dp0
                   : kind == SimLocKind::Dp1 ? SimPointer::Dp1
                   : kind == SimLocKind::Bp  ? SimPointer::BpOffs
                                             : SimPointer::Cp;
    uint32_t& bytes = p == SimPointer::Dp0   ? dp_[0]
                      : p == SimPointer::Dp1 ? dp_[1]
                      : p == SimPointer::Cp  ? cp_
                                             : bp_;
    // In word mode, writing 0200h over a stored 00101h gives 00401h: the value doubled, with the
    // old bit 0 kept. In byte mode the same write gives 00200h, with the old bit 16 kept.
    bytes = IsWordMode(p) ? ((uint32_t(value) << 1) | (bytes & 1)) & 0x1FFFF
                          : (bytes & 0x10000) | value;
    if (p != SimPointer::Cp) // CP has no pointer-select value
        select(p == SimPointer::Dp0 ? 0 : p == SimPointer::Dp1 ? 1 : 2);
}

// Moves a pointer by one access: 2 bytes in word mode, 1 in byte mode. For
// BP[OFFS] it is OFFS that moves, within its 8 bits.
void SimCpu::ModifyPointer(SimPointer pointer, bool up) {
    uint32_t step = IsWordMode(pointer) ? 2 : 1;
    if (pointer == SimPointer::BpOffs) {
        uint32_t o = ReadPointer(SimLocKind::Offs);
        if (step == 2)
            o <<= 1;
        offs_ = (up ? o + step : o - step) & 0x1FF;
        return;
    }
    uint32_t& bytes = pointer == SimPointer::Dp0   ? dp_[0]
                      : pointer == SimPointer::Dp1 ? dp_[1]
                                                   : cp_;
    // Wraps within 17 bits: in word mode a pointer at 1FFFEh steps up to 0, and one at 0 steps
    // down to 1FFFEh.
    bytes = (up ? bytes + step : bytes - step) & 0x1FFFF;
}

// The byte address that an access through the pointer reaches.
uint32_t SimCpu::EffectiveAddress(SimPointer pointer) const {
    bool word = IsWordMode(pointer);
    if (pointer == SimPointer::BpOffs) {
        // The sum is made in the units of the mode and wraps at 16 bits before it is turned into
        // bytes. In word mode BP FFFFh with OFFS 2 gives word 1, byte address 2.
        uint32_t sum = (ReadPointer(SimLocKind::Bp) + ReadPointer(SimLocKind::Offs)) & 0xFFFF;
        return word ? sum << 1 : sum;
    }
    uint32_t bytes = PointerBytes(pointer);
    return word ? bytes & 0x1FFFE : bytes & 0xFFFF;
}

// The code byte address that a data address shows through the MAXQ20 code
// window: byte addresses from 8000h in byte mode, word addresses from 8000h
// in word mode.
uint32_t SimCpu::CodeWindow(uint32_t address, bool word) const {
    if (!config_.codeWindow || config_.core != SimCore::Maxq20)
        return kNoWindow;
    if (word)
        return address >= 0x10000 ? address - 0x10000 : kNoWindow;
    return address >= 0x8000 && address < 0x10000 ? address - 0x8000 : kNoWindow;
}

// Pre-modifying forms move the pointer before the access, post-modifying
// forms after it. A byte read is zero-extended.
uint16_t SimCpu::LoadThrough(const SimLoc& loc) {
    if (loc.mode == SimStepMode::PreInc || loc.mode == SimStepMode::PreDec)
        ModifyPointer(loc.pointer, loc.mode == SimStepMode::PreInc);
    bool word = IsWordMode(loc.pointer);
    uint32_t address = EffectiveAddress(loc.pointer);
    uint16_t value;
    const uint32_t window = CodeWindow(address, word);
    // CP reads code memory directly with its own address; the other pointers do so only where the
    // window covers the address, and then with the address the window gives.
    if (loc.pointer == SimPointer::Cp || window != kNoWindow) {
        if (loc.pointer != SimPointer::Cp)
            address = window;
        // Code memory is held in words, so the byte address is halved. In byte mode an even
        // address takes the low half: for a word 1234h at word address 1, byte 2 gives 34h and
        // byte 3 gives 12h.
        uint16_t w = code_[(address >> 1) & 0xFFFF];
        value = word ? w : (address & 1 ? w >> 8 : w & 0xFF);
    } else {
        value = word ? ReadWord(address) : ReadByte(address);
    }
    if (loc.mode == SimStepMode::PostInc || loc.mode == SimStepMode::PostDec)
        ModifyPointer(loc.pointer, loc.mode == SimStepMode::PostInc);
    return value;
}

// A store takes the low byte in byte mode; it leaves 3 in DPC's pointer
// select.
void SimCpu::StoreThrough(const SimLoc& loc, uint16_t value) {
    if (loc.pointer == SimPointer::Cp)
        Stop("code memory cannot be written");
    if (loc.mode == SimStepMode::PreInc || loc.mode == SimStepMode::PreDec)
        ModifyPointer(loc.pointer, loc.mode == SimStepMode::PreInc);
    uint32_t address = EffectiveAddress(loc.pointer);
    if (CodeWindow(address, IsWordMode(loc.pointer)) != kNoWindow)
        Stop("code memory cannot be written (the code window)");
    if (IsWordMode(loc.pointer))
        WriteWord(address, value);
    else
        WriteByte(address, static_cast<uint8_t>(value));
    // Touches only the two select bits, so the pointer mode that the post-modification below
    // depends on stays as it was.
    dpc_ |= 3;
    if (loc.mode == SimStepMode::PostInc || loc.mode == SimStepMode::PostDec)
        ModifyPointer(loc.pointer, loc.mode == SimStepMode::PostInc);
}

void SimCpu::Push(uint16_t value) {
    // SP counts words here and is moved before the store: with SP 0100h the value goes to word
    // 00FFh, byte address 01FEh. No depth is checked on this core.
    if (config_.core == SimCore::Maxq68) {
        --sp_;
        WriteWord(uint32_t(sp_) << 1, value);
        return;
    }
    if (hardwareCounted_ && hardwareLive_ == config_.hardwareStackDepth)
        Stop("hardware stack overflow (" + std::to_string(config_.hardwareStackDepth) +
             " entries)");
    // Wraps to entry 0 after the last one. Pop wraps the other way, from entry 0 to the last.
    sp_ = static_cast<uint16_t>((sp_ + 1) & (config_.hardwareStackDepth - 1));
    hardwareStack_[sp_] = value;
    ++hardwareLive_;
    if (hardwareCounted_ && hardwareLive_ > hardwareDeepest_)
        hardwareDeepest_ = hardwareLive_;
}

uint16_t SimCpu::Pop() {
    if (config_.core == SimCore::Maxq68) {
        uint16_t value = ReadWord(uint32_t(sp_) << 1);
        ++sp_;
        return value;
    }
    if (hardwareCounted_ && hardwareLive_ == 0)
        Stop("hardware stack underflow");
    uint16_t value = hardwareStack_[sp_];
    sp_ = static_cast<uint16_t>((sp_ - 1) & (config_.hardwareStackDepth - 1));
    --hardwareLive_;
    return value;
}

// Reading can have effects: a memory operand may move its pointer, a pop moves SP, and Acc marks
// the accumulator as used. Callers must therefore read an operand once and keep the value. The
// immediate comes from the instruction and is used only by that kind.
uint16_t SimCpu::ReadLoc(const SimLoc& loc, uint16_t imm) {
    using K = SimLocKind;
    switch (loc.kind) {
    case K::Immediate:
        return imm;
    case K::Acc:
        accUsed_ = true;
        return ActiveAccumulator();
    case K::AccQuiet:
        // Does not set accUsed_, so an instruction that reads the accumulator only this way leaves
        // AP where it is.
        return ActiveAccumulator();
    case K::Accumulator:
        return Accumulator(loc.index);
    case K::System:
        // The sign and zero bits are worked out at each read and never stored: an active
        // accumulator of 8000h adds 40h, and one of 0 adds 80h. When AP names an absent
        // accumulator both bits read 0, where ActiveAccumulator would fault.
        if (loc.index == kPsf) {
            uint16_t psf = system_[kPsf] & 0x3F;
            if (system_[kAp] < config_.accumulators) {
                uint16_t acc = a_[system_[kAp]];
                psf |= static_cast<uint16_t>((acc >> 15) << 6 | (acc == 0) << 7);
            }
            return psf;
        }
        return system_[loc.index];
    case K::Peripheral:
        return peripheral_[loc.module][loc.index];
    case K::Nul:
        return 0;
    case K::Ip:
        return ip_;
    case K::Sp:
        return sp_;
    case K::Iv:
        return iv_;
    case K::Lc0:
        return lc_[0];
    case K::Lc1:
        return lc_[1];
    case K::Offs:
    case K::Bp:
    case K::Dp0:
    case K::Dp1:
    case K::Cp:
        return ReadPointer(loc.kind);
    case K::Dpc:
        return dpc_;
    case K::Gr:
        return gr_;
    case K::Grl:
        return gr_ & 0xFF;
    case K::Grh:
        return gr_ >> 8;
    case K::Grs:
        // The two bytes of GR exchanged: 1234h reads as 3412h.
        return static_cast<uint16_t>((gr_ >> 8) | (gr_ << 8));
    case K::Grxl:
        // The low byte of GR with its sign extended: 80h reads as FF80h.
        return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(gr_ & 0xFF)));
    case K::BpOffs:
        // The sum as a number, with no memory access. It counts words in word mode, like the
        // registers it is made from.
        return (ReadPointer(K::Bp) + ReadPointer(K::Offs)) & 0xFFFF;
    case K::Memory:
        return LoadThrough(loc);
    case K::Pop:
    case K::PopI:
        return Pop();
    case K::None:
    case K::Push:
        break;
    }
    Stop("operand cannot be read");
}

void SimCpu::WriteLoc(const SimLoc& loc, uint16_t value) {
    using K = SimLocKind;
    switch (loc.kind) {
    case K::Acc:
        accUsed_ = true;
        ActiveAccumulator() = value;
        return;
    case K::Accumulator:
        Accumulator(loc.index) = value;
        return;
    case K::System:
        if (loc.index == kAp)
            apWritten_ = true;
        if (loc.index == kPsf) // Z and S follow the active accumulator
            value &= 0x3F;
        system_[loc.index] = IsByteSystemRegister(loc.index) ? value & 0xFF : value;
        return;
    case K::Peripheral:
        peripheral_[loc.module][loc.index] = value;
        return;
    case K::Nul:
        return;
    case K::Ip:
        ip_ = value;
        // A prefix belongs to the instruction that would have come next, so it must not reach the
        // one at the new address.
        pending_ = SimPrefix();
        return;
    case K::Sp:
        if (config_.core == SimCore::Maxq68) {
            sp_ = value;
        } else {
            // Only the bits that index the hardware stack are kept: with a depth of 16, writing
            // 0123h leaves SP at 3.
            sp_ = static_cast<uint16_t>(value & (config_.hardwareStackDepth - 1));
            hardwareCounted_ = false; // the entries in use are no longer known
        }
        return;
    case K::Iv:
        iv_ = value;
        return;
    case K::Lc0:
        lc_[0] = value;
        return;
    case K::Lc1:
        lc_[1] = value;
        return;
    case K::Offs:
    case K::Bp:
    case K::Dp0:
    case K::Dp1:
    case K::Cp:
        WritePointer(loc.kind, value);
        return;
    case K::Dpc:
        dpc_ = static_cast<uint8_t>(value);
        return;
    case K::Gr:
        gr_ = value;
        return;
    case K::Grl:
        gr_ = static_cast<uint16_t>((gr_ & 0xFF00) | (value & 0xFF));
        return;
    case K::Grh:
        gr_ = static_cast<uint16_t>((gr_ & 0x00FF) | (value << 8));
        return;
    case K::Memory:
        StoreThrough(loc, value);
        return;
    case K::Push:
        Push(value);
        return;
    case K::None:
    case K::Immediate:
    case K::AccQuiet:
    case K::Grs:
    case K::Grxl:
    case K::BpOffs:
    case K::Pop:
    case K::PopI:
        break;
    }
    Stop("operand cannot be written");
}

// Goes through LocOf, so GRS, GRXL and the pointers give the same values that an instruction
// reading them would see. Throws SimFault for an accumulator that is not configured.
uint16_t SimCpu::Read(SimReg reg) {
    return ReadLoc(LocOf(reg));
}

void SimCpu::Write(SimReg reg, uint16_t value) {
    WriteLoc(LocOf(reg), value);
}

bool SimCpu::Flag(SimFlag flag) {
    // Reads PSF through ReadLoc and not from system_, since the stored word has no current Z and
    // S.
    return (ReadLoc(LocOf(SimReg::PSF)) >> static_cast<unsigned>(flag)) & 1;
}

void SimCpu::SetFlag(SimFlag flag, bool value) {
    if (flag == SimFlag::S || flag == SimFlag::Z)
        throw SimFault("Z and S follow the active accumulator");
    uint16_t bit = static_cast<uint16_t>(1u << static_cast<unsigned>(flag));
    system_[kPsf] = static_cast<uint16_t>(value ? system_[kPsf] | bit : system_[kPsf] & ~bit);
}

void SimCpu::SetTrap(uint16_t wordAddress, TrapHandler handler) {
    // A second handler for the same address replaces the first.
    traps_[wordAddress] = std::move(handler);
}

void SimCpu::ClearTrap(uint16_t wordAddress) {
    traps_.erase(wordAddress);
}

// Z and S are read from the active accumulator when the jump runs.
bool SimCpu::Condition(SimCond cond) {
    switch (cond) {
    case SimCond::Always:
        return true;
    case SimCond::Z:
        // Goes to the accumulator directly and does not set accUsed_, so testing a condition does
        // not move AP.
        return ActiveAccumulator() == 0;
    case SimCond::NZ:
        return ActiveAccumulator() != 0;
    case SimCond::S:
        return (ActiveAccumulator() >> 15) != 0;
    case SimCond::C:
        return Carry();
    case SimCond::NC:
        return !Carry();
    case SimCond::E:
        return Flag(SimFlag::E);
    case SimCond::NE:
        return !Flag(SimFlag::E);
    }
    return false;
}

// An 8-bit immediate without a prefix is a displacement in words from the
// word after the instruction; with a prefix it is an absolute word address,
// as is a register's value.
uint16_t SimCpu::Target(const SimInstr& in, uint16_t next) {
    // A target in a register or in memory is a plain word address. The read may pop the stack,
    // which is how a return gets its address.
    if (in.src.kind != SimLocKind::Immediate)
        return ReadLoc(in.src);
    // The low byte is signed: a jump at 0010h has next 0011h, so a displacement of FEh (-2) goes
    // to 000Fh, and FFh jumps to itself.
    if (in.relative)
        return static_cast<uint16_t>(next + static_cast<int8_t>(in.imm & 0xFF));
    return in.imm;
}

// ADD, ADDC, SUB and SUBB on the active accumulator: C is the carry out of
// bit 15 (the borrow for SUB and SUBB), OV the overflow of the signed result.
void SimCpu::Arithmetic(SimOp op, uint16_t a, uint16_t b) {
    int carryIn = (op == SimOp::Addc || op == SimOp::Subb) && Carry() ? 1 : 0;
    bool add = op == SimOp::Add || op == SimOp::Addc;
    // Worked out twice in 32 bits, once unsigned for C and once signed for OV. 7FFFh + 1 gives
    // 8000h with C clear and OV set; 0 - 1 gives FFFFh with C set and OV clear.
    int32_t sum = add ? int32_t(a) + b + carryIn : int32_t(a) - b - carryIn;
    int32_t signedSum = add ? int32_t(int16_t(a)) + int16_t(b) + carryIn
                            : int32_t(int16_t(a)) - int16_t(b) - carryIn;
    WriteLoc(SimLoc{SimLocKind::Acc}, static_cast<uint16_t>(sum));
    SetCarry(add ? sum > 0xFFFF : sum < 0);
    SetFlag(SimFlag::OV, signedSum < -32768 || signedSum > 32767);
}

// Carries out one decoded instruction. The caller has already moved ip_ to the next word, so only
// jumps and calls that are taken write it here. A break out of the switch means the word is no
// instruction and ends in the fault at the bottom.
void SimCpu::Execute(const SimInstr& in, uint16_t next) {
    const SimLoc acc{SimLocKind::Acc};
    auto accBit = [&]() { return ((ReadLoc(acc) >> in.bit) & 1) != 0; };
    switch (in.op) {
    case SimOp::Invalid:
        break;
    case SimOp::Prefix:
        // Kept for one instruction only: Step takes the prefix and clears it before it executes
        // the next word.
        pending_.high = static_cast<uint8_t>(ReadLoc(in.src, in.imm));
        pending_.reg = in.prefixReg;
        pending_.active = true;
        return;
    case SimOp::Move:
        // The source is read in full, with any move of its pointer, before the destination's
        // pointer moves or its address is formed.
        WriteLoc(in.dst, ReadLoc(in.src, in.imm));
        return;
    case SimOp::And:
    case SimOp::Or:
    case SimOp::Xor: {
        uint16_t b = ReadLoc(in.src, in.imm);
        uint16_t a = ReadLoc(acc);
        WriteLoc(acc, in.op == SimOp::And ? a & b : in.op == SimOp::Or ? a | b : a ^ b);
        return;
    }
    case SimOp::Add:
    case SimOp::Addc:
    case SimOp::Sub:
    case SimOp::Subb: {
        uint16_t b = ReadLoc(in.src, in.imm);
        Arithmetic(in.op, ReadLoc(acc), b);
        return;
    }
    case SimOp::Cmp: {
        uint16_t b = ReadLoc(in.src, in.imm);
        // Counts as a use of Acc though nothing is written to it, so AP still moves as APC says.
        uint16_t a = ReadLoc(acc);
        SetFlag(SimFlag::E, a == b);
        if (config_.cmpSetsC)
            SetCarry(a < b);
        return;
    }
    case SimOp::Cpl:
    case SimOp::Neg:
    case SimOp::Sla:
    case SimOp::Sla2:
    case SimOp::Sla4:
    case SimOp::Rl:
    case SimOp::Rlc:
    case SimOp::Sra:
    case SimOp::Sra2:
    case SimOp::Sra4:
    case SimOp::Sr:
    case SimOp::Rr:
    case SimOp::Rrc:
    case SimOp::Xch:
    case SimOp::Xchn: {
        const unsigned v = ReadLoc(acc);
        const unsigned c = Carry() ? 1 : 0;
        // May hold bits above the 16th; the cast at the write below cuts them off, which is why
        // the shifts need no masks.
        unsigned r = 0;
        int carryOut = -1; // -1: C unchanged
        switch (in.op) {
        case SimOp::Cpl:
            r = ~v;
            break;
        case SimOp::Neg:
            r = ~v + 1;
            break;
        case SimOp::Sla:
            r = v << 1;
            carryOut = (v >> 15) & 1;
            break;
        case SimOp::Sla2:
            r = v << 2;
            // For a shift by several places C gets the last bit shifted out: by two places 4000h
            // gives 0 with C set, while 8000h gives 0 with C clear.
            carryOut = (v >> 14) & 1;
            break;
        case SimOp::Sla4:
            r = v << 4;
            carryOut = (v >> 12) & 1;
            break;
        case SimOp::Rl:
            r = (v << 1) | (v >> 15);
            break;
        case SimOp::Rlc:
            r = (v << 1) | c;
            carryOut = (v >> 15) & 1;
            break;
        case SimOp::Sra:
            r = unsigned(int16_t(v) >> 1);
            carryOut = v & 1;
            break;
        case SimOp::Sra2:
            r = unsigned(int16_t(v) >> 2);
            carryOut = (v >> 1) & 1;
            break;
        case SimOp::Sra4:
            // The cast to a signed type copies the sign into the freed bits: 8008h gives F800h,
            // with C set from bit 3.
            r = unsigned(int16_t(v) >> 4);
            carryOut = (v >> 3) & 1;
            break;
        case SimOp::Sr:
            r = v >> 1;
            carryOut = v & 1;
            break;
        case SimOp::Rr:
            r = (v >> 1) | (v << 15);
            break;
        case SimOp::Rrc:
            // Uses the carry read before the shift, so the old C enters at bit 15 while the old
            // bit 0 becomes the new C.
            r = (v >> 1) | (c << 15);
            carryOut = v & 1;
            break;
        case SimOp::Xch:
            r = (v >> 8) | (v << 8);
            break;
        default:
            // Swaps the two halves of each byte: 1234h becomes 2143h.
            r = ((v >> 4) & 0x0F0F) | ((v << 4) & 0xF0F0);
            break; // XCHN
        }
        WriteLoc(acc, static_cast<uint16_t>(r));
        if (carryOut >= 0)
            SetCarry(carryOut != 0);
        return;
    }
    case SimOp::AndBit:
        SetCarry(Carry() && accBit());
        return;
    case SimOp::OrBit:
        // The bit is read first so that Acc counts as used, and AP moves, even when C is already
        // set.
        SetCarry(accBit() || Carry());
        return;
    case SimOp::XorBit:
        SetCarry(Carry() != accBit());
        return;
    case SimOp::MoveCAccBit:
        SetCarry(accBit());
        return;
    case SimOp::MoveAccBitC: {
        uint16_t a = ReadLoc(acc);
        uint16_t mask = static_cast<uint16_t>(1u << in.bit);
        WriteLoc(acc, static_cast<uint16_t>(Carry() ? a | mask : a & ~mask));
        return;
    }
    case SimOp::ClearC:
        SetCarry(false);
        return;
    case SimOp::SetC:
        SetCarry(true);
        return;
    case SimOp::CplC:
        SetCarry(!Carry());
        return;
    case SimOp::Nop:
        return;
    case SimOp::MoveCBit:
        SetCarry(((ReadLoc(in.src) >> in.bit) & 1) != 0);
        return;
    case SimOp::MoveBit: {
        uint16_t v = ReadLoc(in.dst);
        uint16_t mask = static_cast<uint16_t>(1u << in.bit);
        WriteLoc(in.dst, static_cast<uint16_t>(in.bitValue ? v | mask : v & ~mask));
        return;
    }
    case SimOp::Jump:
        // A conditional RET pops only when it returns.
        if (Condition(in.cond))
            ip_ = Target(in, next);
        return;
    case SimOp::Call: {
        // The target is read before the push, so a target that depends on SP or the stack sees
        // them as they were, and a fault in reading it leaves nothing pushed.
        uint16_t target = Target(in, next);
        Push(next);
        ip_ = target;
        return;
    }
    case SimOp::Djnz:
        // Counts down first and tests afterwards, so a counter of 1 falls through and one of 2
        // jumps once.
        if (--lc_[in.counter] != 0)
            ip_ = Target(in, next);
        return;
    }
    Stop(std::string("not a ") + CoreName(config_.core) + " instruction");
}

// Runs the word at ip_ and reports what it was. Traps are not looked at here, only in Run. A fault
// comes back in the stop's kind and text and is not thrown.
SimStop SimCpu::Step() {
    const uint16_t at = ip_;
    SimStop stop;
    stop.address = at;
    // Returns before any state changes: ip_, a waiting prefix and the step count stay as they
    // were.
    if (!loaded_[at]) {
        stop.kind = SimStopKind::Fault;
        stop.text = "no code at this address";
        return stop;
    }
    stop.word = code_[at];
    const SimPrefix prefix = pending_;
    // Taken before execution, so an instruction that uses Acc and writes APC still moves AP by the
    // old mode.
    const uint8_t apc = static_cast<uint8_t>(system_[kApc]);
    pending_ = SimPrefix();
    ip_ = static_cast<uint16_t>(at + 1);
    accUsed_ = apWritten_ = false;
    ++steps_;
    SimInstr prefixed;
    const SimInstr* instr = &decoded_[at];
    if (prefix.active) {
        // The same word decodes differently under a prefix, so this result is kept out of the
        // cache, which holds only decodings without one.
        prefixed = SimDecode(stop.word, prefix, config_.core);
        instr = &prefixed;
    } else if (!isDecoded_[at]) {
        decoded_[at] = SimDecode(stop.word, prefix, config_.core);
        isDecoded_[at] = 1;
    }
    stop.op = instr->op;
    // Lets an observer tell a jump that takes its target from the stack from other jumps. It
    // depends on the form of the instruction only and is set even when the condition fails and
    // nothing is popped.
    stop.popsTarget = instr->op == SimOp::Jump && (instr->src.kind == SimLocKind::Pop ||
                                                   instr->src.kind == SimLocKind::PopI);
    try {
        Execute(*instr, ip_);
        if (accUsed_ && !apWritten_)
            MoveAccumulatorPointer(apc);
    } catch (const SimFault& fault) {
        // Puts back only the address and the prefix, so the stop points at the faulting word.
        // Other effects that came before the fault, such as a pointer moved ahead of a refused
        // store, remain, as does the step count.
        ip_ = at;
        pending_ = prefix;
        stop.kind = SimStopKind::Fault;
        stop.text = fault.what();
    }
    return stop;
}

// Runs until a fault, a halt asked for by a trap handler, or the limit. A handler call uses up one
// of the steps just as an instruction does, though steps_ counts only instructions; a limit of 0
// returns at once.
SimStop SimCpu::Run(uint64_t steps) {
    for (uint64_t n = 0;;) {
        if (n >= steps) {
            SimStop stop;
            stop.kind = SimStopKind::StepLimit;
            stop.address = ip_;
            stop.word = code_[ip_];
            stop.text = "step limit of " + std::to_string(steps) + " reached";
            return stop;
        }
        ++n;
        auto trap = traps_.find(ip_);
        // A trap waits while a prefix is pending, so a prefix and its instruction are not split.
        // passTrap_ holds the address whose handler has just run, and keeps it from being called
        // again before the instruction there executes, even when the step limit falls between the
        // two.
        if (!pending_.active && trap != traps_.end() && passTrap_ != ip_) {
            const uint16_t at = ip_;
            TrapHandler handler = trap->second; // the handler may clear its own trap
            SimStop stop;
            stop.address = at;
            stop.word = code_[at];
            try {
                if (handler(*this) == SimTrapAction::Halt) {
                    stop.kind = SimStopKind::Halted;
                    return stop;
                }
            } catch (const SimFault& fault) {
                stop.kind = SimStopKind::Fault;
                stop.text = fault.what();
                return stop;
            }
            // When the handler leaves ip_ alone, the instruction at the trap runs next. When it
            // moves ip_, the loop starts afresh at the new address, where another trap may apply.
            if (ip_ == at)
                passTrap_ = at;
            continue;
        }
        // Cleared before the instruction runs, so coming back to the same address, even by a jump
        // to itself, calls the handler again.
        passTrap_.reset();
        SimStop stop = Step();
        if (stop.kind == SimStopKind::Fault)
            return stop;
    }
}
