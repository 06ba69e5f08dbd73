/*
 * Answers questions about MAXQ registers by number and converts between register numbers and the
 * resource numbers used for liveness. Numbers 0 to 31 are computed directly, while 32 to 76 go
 * through a constant table that supplies names, widths and pointer facts. A register and a width
 * give a resource, and two reverse functions recover the width and the register from it. The set
 * code builds on this: an iterator walks a register mask, and each register found is turned into a
 * resource at its operand width.
 */
#include "target/maxq/TaRegisters.h"

#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

struct RegisterInfo {
    const char* name;
    int32_t width; // 0: not a register the code accesses by width
    // Kept apart from groupBase because they can differ: the SP forms have class 0 but base 39.
    int32_t pointerClass;
    // BP and OFFS share base 40, so every @BP[OFFS] form leads to OFFS, the part that its
    // increments change.
    int32_t groupBase;
    bool indirect;
    bool changesPointer;
};

// Registers 32 to 76; the accumulators 0 to 31 are alike and handled apart.
const RegisterInfo kSpecial[45] = {
    {"LC[0]", 16, 0, 77, false, false},    // 32
    {"LC[1]", 16, 0, 77, false, false},    // 33
    {"GR", 16, 0, 77, false, false},       // 34
    {"DP[0]", 16, 2, 35, false, false},    // 35
    {"DP[1]", 16, 3, 36, false, false},    // 36
    {"BP", 16, 4, 40, false, false},       // 37
    {"IP", 16, 0, 77, false, false},       // 38
    {"SP", 16, 0, 39, false, false},       // 39 (width by core)
    {"OFFS", 8, 4, 40, false, false},      // 40
    {"AP", 8, 0, 77, false, false},        // 41
    {"IC", 8, 0, 77, false, false},        // 42
    {"IV", 16, 0, 77, false, false},       // 43
    {"IMR", 8, 0, 77, false, false},       // 44
    {"PSF", 8, 0, 77, false, false},       // 45
    {"DPC", 8, 0, 77, false, false},       // 46
    {"APC", 8, 0, 77, false, false},       // 47
    {"CP", 16, 6, 48, false, false},       // 48
    {"Acc", 16, 0, 77, false, false},      // 49
    {"@DP[0]", 0, 2, 35, true, false},     // 50
    {"@DP[0]++", 0, 2, 35, true, true},    // 51
    {"@DP[0]--", 0, 2, 35, true, true},    // 52
    {"@++DP[0]", 0, 2, 35, true, true},    // 53
    {"@--DP[0]", 0, 2, 35, true, true},    // 54
    {"@DP[1]", 0, 3, 36, true, false},     // 55
    {"@DP[1]++", 0, 3, 36, true, true},    // 56
    {"@DP[1]--", 0, 3, 36, true, true},    // 57
    {"@++DP[1]", 0, 3, 36, true, true},    // 58
    {"@--DP[1]", 0, 3, 36, true, true},    // 59
    {"@BP[OFFS]", 0, 4, 40, true, false},  // 60
    {"@BP[OFFS++]", 0, 4, 40, true, true}, // 61
    {"@BP[OFFS--]", 0, 4, 40, true, true}, // 62
    {"@BP[++OFFS]", 0, 4, 40, true, true}, // 63
    {"@BP[--OFFS]", 0, 4, 40, true, true}, // 64
    {"BP[OFFS]", 0, 4, 77, false, false},  // 65
    {"@CP", 0, 6, 48, true, false},        // 66
    {"@CP++", 0, 6, 48, true, true},       // 67
    {"@CP--", 0, 6, 48, true, true},       // 68
    {"@++SP", 0, 0, 39, true, true},       // 69
    {"@SP--", 0, 0, 39, true, true},       // 70
    {"GRL", 16, 0, 77, false, false},      // 71
    {"GRH", 16, 0, 77, false, false},      // 72
    {"GRS", 16, 0, 77, false, false},      // 73
    {"GRXL", 16, 0, 77, false, false},     // 74
    {"PFX[0]", 8, 0, 77, false, false},    // 75
    {"NUL", 8, 0, 77, false, false},       // 76
};

const char* const kAccumulatorNames[32] = {
    "A[0]",  "A[1]",  "A[2]",  "A[3]",  "A[4]",  "A[5]",  "A[6]",  "A[7]",
    "A[8]",  "A[9]",  "A[10]", "A[11]", "A[12]", "A[13]", "A[14]", "A[15]",
    "A[16]", "A[17]", "A[18]", "A[19]", "A[20]", "A[21]", "A[22]", "A[23]",
    "A[24]", "A[25]", "A[26]", "A[27]", "A[28]", "A[29]", "A[30]", "A[31]",
};

bool IsAccumulator(int32_t reg) {
    return reg >= 0 && reg < 32;
}

// The table is indexed by position, so its rows must stay in register order: 48 reads row 16,
// which is CP. Accumulators give null as well as unknown numbers, and callers must handle that.
const RegisterInfo* Special(int32_t reg) {
    return reg >= 32 && reg <= 76 ? &kSpecial[reg - 32] : nullptr;
}

} // namespace

const char* TaRegisterName(int32_t reg) {
    if (IsAccumulator(reg))
        return kAccumulatorNames[reg];
    const RegisterInfo* info = Special(reg);
    return info ? info->name : "???";
}

int32_t TaRegisterOperandWidth(int32_t reg) {
    if (IsAccumulator(reg))
        return 16;
    // Tested before the table, whose fixed 16 for SP would be wrong on MAXQ20. Without a target
    // configuration the width is 8.
    if (reg == TaReg::SP)
        return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68() ? 16 : 8;
    const RegisterInfo* info = Special(reg);
    // BP[OFFS] (65) also has width 0 and fails here, although it is not marked indirect.
    if (!info || info->width == 0) {
        GeCheck(false, "Unexpected register");
        return 0;
    }
    return info->width;
}

int32_t TaRegisterPointerClass(int32_t reg) {
    const RegisterInfo* info = Special(reg);
    return info ? info->pointerClass : 0;
}

// Accumulators have no table row and so give 77. DP[0], DP[1] and CP name themselves.
int32_t TaRegisterGroupBase(int32_t reg) {
    const RegisterInfo* info = Special(reg);
    return info ? info->groupBase : TaReg::None;
}

// A plain pointer such as DP[0] has a group base but is not a member; only forms that access
// memory through it are.
bool TaRegisterIsGroupMember(int32_t reg) {
    const RegisterInfo* info = Special(reg);
    return info && info->indirect;
}

bool TaRegisterChangesPointer(int32_t reg) {
    const RegisterInfo* info = Special(reg);
    return info && info->changesPointer;
}

// For LC[0], LC[1] and GR, a width other than 8 counts as 16. The pointer and control registers
// below them ignore the width.
int32_t TaResourceOfRegister(int32_t reg, int32_t width) {
    if (IsAccumulator(reg)) {
        switch (width) {
        case 8:
            return TaRes::A8 + reg;
        case 16:
            return TaRes::A16 + reg;
        case 32:
            // Both halves of a pair give the same resource: A[6] and A[7] become 71 + 3 = 74.
            return TaRes::A32 + reg / 2;
        default:
            return TaRes::None;
        }
    }
    switch (reg) {
    case TaReg::LC0:
        return width == 8 ? TaRes::LC0_8 : TaRes::LC0_16;
    case TaReg::LC1:
        return width == 8 ? TaRes::LC1_8 : TaRes::LC1_16;
    case TaReg::GR:
        return width == 8 ? TaRes::GR8 : TaRes::GR16;
    case TaReg::DP0:
        return TaRes::DP0;
    case TaReg::DP1:
        return TaRes::DP1;
    case TaReg::BP:
        return TaRes::BP;
    case TaReg::OFFS:
        return TaRes::OFFS;
    case TaReg::AP:
        return TaRes::AP;
    case TaReg::DPC:
        return TaRes::DPC;
    case TaReg::CP:
        return TaRes::CP;
    default:
        return TaRes::None;
    }
}

// The ranges follow the numbering in TaRes and must change with it. 87 to 90 are the 16-bit
// pointers, 91 to 93 the 8-bit OFFS, AP and DPC.
int32_t TaRegisterBitWidth(int32_t resource) {
    if ((resource >= 1 && resource <= 35) || (resource >= 91 && resource <= 93))
        return 8;
    if ((resource >= 36 && resource <= 70) || (resource >= 87 && resource <= 90))
        return 16;
    if (resource >= 71 && resource <= 86)
        return 32;
    return 0;
}

// The width is lost, and so is the odd half of a pair: 74 gives 2 * 3 = 6, even if it was made
// from A[7].
int32_t TaRegisterOfResource(int32_t resource) {
    if (resource >= 1 && resource <= 32)
        return resource - 1;
    if (resource >= 36 && resource <= 67)
        return resource - 36;
    if (resource >= 71 && resource <= 86)
        return 2 * (resource - 71);
    switch (resource) {
    case 33:
    case 68:
        return TaReg::GR;
    case 34:
    case 69:
        return TaReg::LC0;
    case 35:
    case 70:
        return TaReg::LC1;
    case 87:
        return TaReg::DP0;
    case 88:
        return TaReg::DP1;
    case 89:
        return TaReg::CP;
    case 90:
        return TaReg::BP;
    case 91:
        return TaReg::OFFS;
    case 92:
        return TaReg::AP;
    case 93:
        return TaReg::DPC;
    default:
        return TaReg::None;
    }
}

TaResourceSet TaResourceSet::FromList(std::initializer_list<int32_t> resources) {
    TaResourceSet set;
    for (int32_t r : resources) {
        // Skipped here, whereas ToResourceSet records 94 as a bit, so the two can build different
        // sets from the same registers.
        if (r == TaRes::None)
            continue;
        // The limit is the capacity of the three words, beyond which Add would index past the
        // array.
        GeCheck(r >= 0 && r < 96, "TaResourceSet::FromList - bad resource %d", r);
        set.Add(r);
    }
    return set;
}

TaResourceSet TaRegisterMask::ToResourceSet() const {
    TaResourceSet set;
    for (TaRegisterMaskIterator it = First(); !it.AtEnd(); it.Next()) {
        int32_t reg = it.Register();
        // A[3] enters at 16 bits as 36 + 3 = 39, never as its 8-bit or pair resource. Indirect
        // forms, 50 and up, have no width and fail the check in TaRegisterOperandWidth.
        set.Add(TaResourceOfRegister(reg, TaRegisterOperandWidth(reg)));
    }
    return set;
}

TaRegisterMaskIterator TaRegisterMask::First() const {
    // Starts at -1 because Next advances before it tests, so register 0 is not missed. An empty
    // mask is at its end at once.
    TaRegisterMaskIterator it(*this, -1);
    it.Next();
    return it;
}

void TaRegisterMaskIterator::Next() {
    ++reg_;
    // The bound must be tested first, since Contains(64) would read past the two words.
    while (reg_ < 64 && !mask_.Contains(reg_))
        ++reg_;
}
