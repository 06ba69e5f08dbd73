// Rule actions of MAXQ68 alone: switch statements and block copies
// (grammar/maxq68_misc.rules). Intrinsics, I/O bits and the one-byte copy use
// the MAXQ20 actions (TaRules20Misc.cpp). A switch rule first makes sure that
// the interface chose the switch type it handles, then lowers the switch as
// MAXQ20 does; a longer block copy points DP[0] (byte addresses) or DP[1]
// (word addresses) at the destination and BP at the source, sets DPC for
// reading code as well, and calls ?move_long_b or ?move_long_w.
#include "codegen/CgCvm.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaSwitchType.h"
#include "util/GeCheck.h"

namespace TaRules68 {

using namespace TaRules20;

namespace {

// --- Switches --------------------------------------------------------------------

enum class SwitchKind { Trivial, Compare, Table };

// After the stack flush and before any code of the switch: the switch type
// that the interface chose, seen as the kind the rule handles.
bool IsSwitchOfKind(CgRewriteNode* in, SwitchKind kind) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaSwitchType* type = gen.CgInterface()->SwitchTypeOf(*TreeNode(in));
    TaSwitchType* view = nullptr;
    if (type) {
        switch (kind) {
        case SwitchKind::Trivial: view = type->AsTrivial(); break;
        case SwitchKind::Compare: view = type->AsIf(); break;
        case SwitchKind::Table: view = type->AsIndexedTable(); break;
        }
    }
    GeCheck(view != nullptr, "wrong switch type");
    return view != nullptr;
}

// --- Block copies ------------------------------------------------------------------

// The routine destroys both loop counters, the data pointer, BP, OFFS and CP;
// the result holds the destination address.
void AllocateBlockCopy(CgRewriteNode* in, CgRewriteNode* out, int32_t pointerClass) {
    reg_node_C01* reserved[6] = {NewTemp(kClassLc0, 1),
                                 NewTemp(kClassLc1, 1),
                                 new_temp_C01(pointerClass, 1),
                                 NewTemp(kClassBp, 1),
                                 NewTemp(kClassOffs, 1),
                                 new_temp_C01(kClass68Cp, 1)};
    out->value = Word(NewTemp(kClassAcc16, 1));
    for (reg_node_C01* v : reserved)
        release_C01(v);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
}

// The count in LC[1] is of bytes, or of words for word addresses.
void EmitBlockCopy(CgRewriteNode* in, CgRewriteNode* out, bool words) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    NextRegister(); // LC[0]
    TaOp* lc1 = NextRegister();
    TaOp* pointer = NextRegister();
    TaOp* bp = NextRegister();
    NextRegister(); // OFFS
    NextRegister(); // CP
    TaOp* result = NextRegister();
    TaOp* destination = Word16(OperandOf(in->first));
    TaOp* source = Word16(OperandOf(in->second));
    int32_t n = int32_t(TreeNode(in)->SizeRounded());
    if (n == 0) {
        // An empty structure: a count of 0 would make the routine's loop
        // run 65536 times.
        gen.EmitMove(Word16(result), destination, 16);
        out->value = Word(result);
        return;
    }
    gen.EmitSetDataPointerControlForCode(words);
    gen.EmitMove(Word16(result), destination, 16);
    gen.EmitMove(pointer, destination, 16);
    gen.EmitMove(bp, source, 16);
    gen.Emit(TaInstrNumber::MOVE, lc1, NewTaOpImmediate16(words ? n >> 1 : n));
    gen.EmitLibraryCall(words ? TaLibRoutineId::MoveLongW : TaLibRoutineId::MoveLongB);
    out->value = Word(result);
}

} // namespace

// --- Switches --------------------------------------------------------------------

int EmitSwitchTrivial(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Trivial) ? TaRules20::EmitSwitchTrivial(in, out) : 0;
}

int EmitSwitchCompare8(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Compare) ? TaRules20::EmitSwitchCompare8(in, out) : 0;
}

int EmitSwitchCompare16(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Compare) ? TaRules20::EmitSwitchCompare16(in, out) : 0;
}

int EmitSwitchCompare32(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Compare) ? TaRules20::EmitSwitchCompare32(in, out) : 0;
}

int EmitSwitchTable8(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Table) ? TaRules20::EmitSwitchTable8(in, out) : 0;
}

int EmitSwitchTable16(CgRewriteNode* in, CgRewriteNode* out) {
    return IsSwitchOfKind(in, SwitchKind::Table) ? TaRules20::EmitSwitchTable16(in, out) : 0;
}

// --- Block copies ------------------------------------------------------------------

int BlockCopyBytes(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockCopy(in, out, CoreClass(kClassDp0));
    return 0;
}

int BlockCopyWords(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockCopy(in, out, kClass68Dp1);
    return 0;
}

int EmitBlockCopyBytes(CgRewriteNode* in, CgRewriteNode* out) {
    EmitBlockCopy(in, out, false);
    return 0;
}

int EmitBlockCopyWords(CgRewriteNode* in, CgRewriteNode* out) {
    EmitBlockCopy(in, out, true);
    return 0;
}

} // namespace TaRules68
