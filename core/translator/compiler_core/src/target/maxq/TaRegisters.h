#pragma once

#include <cstdint>
#include <initializer_list>

// MAXQ register numbers name a register or an addressing form as the assembler
// writes it; resource numbers name a register used at one width as a unit of
// liveness.

// Register numbers 0 to 76; 77 stands for no register.
namespace TaReg {
enum : int32_t {
    A0 = 0, // A[0] .. A[31] are 0 .. 31
    LC0 = 32,
    LC1 = 33,
    GR = 34,
    DP0 = 35,
    DP1 = 36,
    BP = 37,
    IP = 38,
    SP = 39,
    OFFS = 40,
    AP = 41,
    IC = 42,
    IV = 43,
    IMR = 44,
    PSF = 45,
    DPC = 46,
    APC = 47,
    CP = 48,
    Acc = 49,
    AtDP0 = 50,
    AtDP0Inc = 51,
    AtDP0Dec = 52,
    AtIncDP0 = 53,
    AtDecDP0 = 54,
    AtDP1 = 55,
    AtDP1Inc = 56,
    AtDP1Dec = 57,
    AtIncDP1 = 58,
    AtDecDP1 = 59,
    AtBPOffs = 60,
    AtBPOffsInc = 61,
    AtBPOffsDec = 62,
    AtBPIncOffs = 63,
    AtBPDecOffs = 64,
    BPOffs = 65,
    AtCP = 66,
    AtCPInc = 67,
    AtCPDec = 68,
    AtIncSP = 69,
    AtSPDec = 70,
    GRL = 71,
    GRH = 72,
    GRS = 73,
    GRXL = 74,
    PFX0 = 75,
    NUL = 76,
    None = 77,
};
}

// Resource numbers 0 to 93; 94 stands for none.
namespace TaRes {
enum : int32_t {
    Unassigned = 0,
    A8 = 1, // A[n] as an 8-bit register: 1 + n
    GR8 = 33,
    LC0_8 = 34,
    LC1_8 = 35,
    A16 = 36, // A[n] as a 16-bit register: 36 + n
    GR16 = 68,
    LC0_16 = 69,
    LC1_16 = 70,
    A32 = 71, // A[2k]:A[2k+1] as a 32-bit register: 71 + k
    DP0 = 87,
    DP1 = 88,
    CP = 89,
    BP = 90,
    OFFS = 91,
    AP = 92,
    DPC = 93,
    None = 94,
};
}

// The printed name of a register number; "???" for numbers outside 0..76.
const char* TaRegisterName(int32_t reg);

// Access width in bits. The indirect forms and unknown numbers fail an internal
// check and give 0. SP is 16 bits on MAXQ68 and 8 on MAXQ20.
int32_t TaRegisterOperandWidth(int32_t reg);

// The number the flow analysis adds to its base to name the memory reached
// through this register: 2 DP[0], 3 DP[1], 4 BP/OFFS, 6 CP, else 0.
int32_t TaRegisterPointerClass(int32_t reg);

// The pointer register behind a register or addressing form, 77 when none.
int32_t TaRegisterGroupBase(int32_t reg);

// True for the indirect memory forms (50..64 and 66..70).
bool TaRegisterIsGroupMember(int32_t reg);

// True for the indirect forms that change their pointer register.
bool TaRegisterChangesPointer(int32_t reg);

// The resource of a register used at a width in bits; 94 when it has none.
int32_t TaResourceOfRegister(int32_t reg, int32_t width);

// The width in bits of a resource; 0 for none.
int32_t TaRegisterBitWidth(int32_t resource);

// The register behind a resource (the even register of a pair); 77 for none.
int32_t TaRegisterOfResource(int32_t resource);

// A set of resource numbers 0 to 95 in three words.
struct TaResourceSet {
    uint32_t words[3] = {0, 0, 0};

    // A set of the listed resources; 94 marks an empty position.
    static TaResourceSet FromList(std::initializer_list<int32_t> resources);

    void Add(int32_t resource) { words[resource / 32] |= 1u << (resource % 32); }
    bool Contains(int32_t resource) const {
        return resource >= 0 && resource < 96 && (words[resource / 32] >> (resource % 32)) & 1;
    }
    bool IsEmpty() const { return !(words[0] | words[1] | words[2]); }
    bool operator==(const TaResourceSet& other) const = default;
};

// A set of register numbers 0 to 63 in two words.
struct TaRegisterMask {
    uint32_t words[2] = {0, 0};

    void Add(int32_t reg) { words[reg / 32] |= 1u << (reg % 32); }
    bool Contains(int32_t reg) const { return (words[reg / 32] >> (reg % 32)) & 1; }
    // Each register enters as the resource of its operand width; one without
    // a resource sets bit 94.
    TaResourceSet ToResourceSet() const;
    class TaRegisterMaskIterator First() const;
    bool operator==(const TaRegisterMask& other) const = default;
};

// Walks the registers of a mask in increasing order; 64 marks the end.
class TaRegisterMaskIterator {
public:
    TaRegisterMaskIterator(const TaRegisterMask& mask, int32_t start) : mask_(mask), reg_(start) {}

    int32_t Register() const { return reg_; }
    bool AtEnd() const { return reg_ >= 64; }
    // Moves to the next register of the mask, or to 64.
    void Next();

private:
    TaRegisterMask mask_;
    int32_t reg_;
};
