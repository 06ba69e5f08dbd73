/*
 * Maps each runtime-library routine id to its assembler name and to the resources it reads and may
 * change, so that code generation and the flow passes can treat a library call like an instruction
 * with known effects. The constructor fills the map once through Register, and after that the
 * table is only looked up. Lookups go through Entry, which the header's Name, ReadSet and
 * ClobberSet also use, and labels are asked of the output on each call instead of being kept here.
 */
#include "target/maxq/TaLibRoutineTable.h"

#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <memory>

namespace {

using Set = TaResourceSet;

// Resource numbers of the sets below.
constexpr int32_t A(int n) {
    // Accumulator resource numbers run on from A16, so A(3) is A16 + 3; n is not range-checked.
    return TaRes::A16 + n;
}
// GR has separate resource numbers for its 8-bit and 16-bit forms, and a set names the form the
// routine uses.
constexpr int32_t GR8 = TaRes::GR8, GR = TaRes::GR16, LC0 = TaRes::LC0_16, LC1 = TaRes::LC1_16;
constexpr int32_t DP0 = TaRes::DP0, DP1 = TaRes::DP1, CP = TaRes::CP, BP = TaRes::BP;
constexpr int32_t OFFS = TaRes::OFFS, AP = TaRes::AP, DPC = TaRes::DPC;

} // namespace

TaLibRoutineTable& TaLibRoutineTable::Instance() {
    static std::unique_ptr<TaLibRoutineTable> table;
    // The core is read only on the first call, so the configuration must be in place by then; with
    // none set, the table is built with the 8 vectors of a core that is not MAXQ68.
    if (!table)
        table = std::make_unique<TaLibRoutineTable>(TaTargetConfig::Instance &&
                                                    TaTargetConfig::Instance->IsMaxq68());
    return *table;
}

// Registration order is free, but each id may come up only once. With maxq68 the ids 0 to 100 are
// all filled, 101 entries matching Count; without it 37 to 44 stay empty, leaving 93.
TaLibRoutineTable::TaLibRoutineTable(bool maxq68) {
    using namespace TaLibRoutineId;
    const Set a0to3 = Set::FromList({A(0), A(1), A(2), A(3)});
    const Set a0a1 = Set::FromList({A(0), A(1)});
    const Set floatClobber =
        Set::FromList({A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), GR, LC0, LC1, AP});
    const char* const floatNames[] = {"?F_ADD_L04",  "?F_SUB_L04",  "?F_MUL_L04",
                                      "?F_DIV_L04",  "?F_CMP_L04",  "?F_F2L_L04",
                                      "?F_F2UL_L04", "?F_SL2F_L04", "?F_UL2F_L04"};
    // Paired with floatNames by index, because the ids have a gap: index 4 is F_CMP = 13, but
    // index 5 is F_F2L = 17, so F_ADD + i would not do.
    const int32_t floatIds[] = {F_ADD, F_SUB, F_MUL, F_DIV, F_CMP, F_F2L, F_F2UL, F_SL2F, F_UL2F};
    for (int i = 0; i < 9; ++i)
        Register(floatIds[i], floatNames[i], a0to3, floatClobber);

    Register(UC_MUL, "?UC_MUL_L01", a0a1, Set::FromList({A(0), A(1), A(2), LC0, AP}));
    Register(US_MUL, "?US_MUL_L02", a0a1, Set::FromList({A(0), A(1), A(2), LC0, AP}));
    Register(UL_MUL, "?UL_MUL_L03", a0to3,
             Set::FromList({A(0), A(1), A(2), A(3), A(4), A(5), LC0, AP}));
    const Set div16 = Set::FromList({A(0), A(1), A(2), A(3), LC0, AP});
    const Set div32 = Set::FromList({A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), LC0, AP});
    Register(UC_DIV, "?UC_DIV_L01", a0a1, div16);
    Register(US_DIV, "?US_DIV_L02", a0a1, div16);
    Register(UL_DIV, "?UL_DIV_L03", a0to3, div32);
    // The signed divisions also use GR as an 8-bit register.
    Set signed16 = div16, signed32 = div32;
    signed16.Add(GR8);
    signed32.Add(GR8);
    Register(SC_DIV, "?SC_DIV_L01", a0a1, signed16);
    Register(SS_DIV, "?SS_DIV_L02", a0a1, signed16);
    Register(SL_DIV, "?SL_DIV_L03", a0to3, signed32);

    const Set shift = Set::FromList({LC0, AP});
    Register(UL_SHL, "?UL_SHL_L03", shift, shift);
    Register(SL_SHR, "?SL_SHR_L03", shift, shift);
    Register(UL_SHR, "?UL_SHR_L03", shift, shift);

    // The plain, Inc and Dec ids of a pointer must stay consecutive: the loop rewriter gets the
    // moving forms as the plain id + 1 and + 2. Only the moving forms list the pointer as changed.
    Register(UtilMoveDP0, "?UTIL_MOVE_DP0", Set::FromList({DP0}), Set::FromList({GR}));
    Register(UtilMoveDP0Inc, "?UTIL_MOVE_DP0_INC", Set::FromList({DP0}), Set::FromList({GR, DP0}));
    Register(UtilMoveDP0Dec, "?UTIL_MOVE_DP0_DEC", Set::FromList({DP0}), Set::FromList({GR, DP0}));
    Register(UtilMoveDP1, "?UTIL_MOVE_DP1", Set::FromList({DP1}), Set::FromList({GR}));
    Register(UtilMoveDP1Inc, "?UTIL_MOVE_DP1_INC", Set::FromList({DP1}), Set::FromList({GR, DP1}));
    Register(UtilMoveDP1Dec, "?UTIL_MOVE_DP1_DEC", Set::FromList({DP1}), Set::FromList({GR, DP1}));
    // A frame access takes its address from BP and OFFS together; the moving forms change OFFS and
    // leave BP alone.
    const Set frame = Set::FromList({BP, OFFS});
    Register(UtilMoveFP, "?UTIL_MOVE_FP", frame, Set::FromList({GR}));
    Register(UtilMoveFPInc, "?UTIL_MOVE_FP_INC", frame, Set::FromList({GR, OFFS}));
    Register(UtilMoveFPDec, "?UTIL_MOVE_FP_DEC", frame, Set::FromList({GR, OFFS}));

    // Must follow the id order from CstartInitZero = 21: index 3 gives 24, CstartInitData8Copy.
    const char* const startup[] = {"?cstart_init_zero",       "?cstart_init_copy",
                                   "?cstart_init_data8_zero", "?cstart_init_data8_copy",
                                   "?cstart_init_data9_zero", "?cstart_init_data9_copy",
                                   "?cstart_call_ctors",      "?cstart_call_low_level_init"};
    for (int i = 0; i < 8; ++i)
        Register(CstartInitZero + i, startup[i]);
    // 16 vectors take ids 29 to 44, ending just below InterruptSavePtr = 45.
    int32_t vectors = maxq68 ? 16 : 8;
    for (int v = 0; v < vectors; ++v)
        Register(Interrupt0 + v, "?INTERRUPT" + std::to_string(v));

    const Set dp1 = Set::FromList({DP1});
    Register(InterruptSavePtr, "?INTERRUPT_SAVE_PTR", dp1, dp1);
    Register(InterruptRestorePtr, "?INTERRUPT_RESTORE_PTR", dp1, dp1);
    Register(ReqSaveDP0, "?REQ_SAVE_DP0");
    Register(ReqSaveDP1, "?REQ_SAVE_DP1");
    Register(ReqSaveBP, "?REQ_SAVE_BP");
    Register(FarFuncStub, "__far_func_stub");
    Register(FarFuncStubVarargs, "__far_func_stub_varargs");
    Register(UtilFuncStub, "__util_func_stub");

    const Set moveRead = Set::FromList({LC1, DP0, BP, DPC});
    const Set moveClobber = Set::FromList({GR, LC0, LC1, DP0, BP, OFFS});
    Register(MoveLong, "?move_long", moveRead, moveClobber);
    Register(MoveLongC, "?move_long_c", moveRead, moveClobber);
    Register(MoveLongL, "?move_long_l", moveRead, moveClobber);
    Register(MoveLongB, "?move_long_b", moveRead,
             Set::FromList({GR, LC0, LC1, DP0, CP, BP, OFFS, AP}));
    // Unlike its siblings, this one goes through DP1, so neither DP0 nor GR is in its clobber set.
    Register(MoveLongW, "?move_long_w", Set::FromList({LC1, DP1, BP, DPC}),
             Set::FromList({LC0, LC1, DP1, CP, BP, OFFS, AP}));
    // Ids 67 to 94; a k of 32 would land on EpilogueA = 95 and fail the duplicate check.
    for (int k = 4; k <= 31; ++k)
        Register(63 + k, "?epilogue_" + std::to_string(k));
    Register(EpilogueA, "?epilogue_A");

    // The group's name becomes part of the five names here, so it is fixed when the table is
    // built.
    const std::string group = TaSegmentGroup(0).Name();
    const char* const suffixes[] = {"_Z", "_I", "_ID", "_N", "_C"};
    for (int i = 0; i < 5; ++i)
        Register(InitData16Z + i, "?INIT_" + group + suffixes[i]);
}

void TaLibRoutineTable::Register(int32_t id, std::string name, TaResourceSet readSet,
                                 TaResourceSet clobberSet) {
    // On a duplicate, emplace keeps the first entry. The message uses the id because name has been
    // moved from.
    bool fresh = routines_.emplace(id, TaLibRoutine{std::move(name), readSet, clobberSet}).second;
    GeCheck(fresh, "TaLibRoutineTable - routine %d registered twice", id);
}

// The reference, and the pointer Name takes from it, stay valid as long as the table, since map
// nodes do not move and no entry is erased.
const TaLibRoutine& TaLibRoutineTable::Entry(int32_t id) const {
    auto it = routines_.find(id);
    if (it == routines_.end()) {
        GeCheck(false, "TaLibRoutineTable - unknown runtime routine %d", id);
        // Not reached: the failed check ends the compilation.
        static const TaLibRoutine none{"???", {}, {}};
        return none;
    }
    return it->second;
}

// The output keeps its external labels by name; a cache keyed by the output's
// address would hand a later output, made at the same address, the labels of
// one already gone.
OgAsmLabel* TaLibRoutineTable::Label(int32_t id, OgOutput* output) {
    return output->ExternalDataLabel(Entry(id).name);
}

std::string TaLibRoutineTable::OperandName(int32_t id, OgOutput* output) {
    // Label dereferences the output, so a null one must be handled by the table name.
    if (output)
        return Label(id, output)->Name();
    return Name(id);
}
