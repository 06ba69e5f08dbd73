/*
 * Emits the code around a MAXQ call: it stacks the arguments, picks the call form that fits the
 * callee's parst, and records what the call does to registers and stack. BeginCall puts a marker
 * on the stack model, PushParameter and EmitBlockMove add argument words above it, and
 * GenerateCall emits the call and hands its nodes to FinishCall, which unwinds the model to the
 * marker. The model behind Stack() must match the words the emitted code really moves, because the
 * operand of FARCALL is measured on it. GenerateEntryCall stands apart: a wrapper passes its own
 * incoming arguments on, so it leaves the model alone.
 */
#include "target/maxq/TaCallGenerator.h"

#include "backend/BeCallingConvention.h"
#include "backend/BeParst.h"
#include "backend/TBeCallingConvention.h"
#include "cfi/BtTransferList.h"
#include "codegen/CgAddress.h"
#include "codegen/CgCvm.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/TCgInterface.h"
#include "lowlevel/graph/EbkLabel.h"
#include "lowlevel/graph/EbkNode.h"
#include "parser/DiRangeList.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaEnterLeaveGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <cstring>

namespace {

// The far-call select bit: bit 3 of the I/O register at 210h (M8[8].3).
constexpr int32_t kFarSelectIo = 0x210;
constexpr int32_t kFarSelectBit = 3;
// The memory attributes of the function memories, by parst 20, 21, 22.
constexpr unsigned kFunctionMemories[] = {4, 5, 6};

// Without a configuration the answer is false, so the forms that go through DP[1] are emitted.
bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

// The node kinds that make up an argument chain; a null node gives false, which ends the walk in
// MakeRegisterSets.
bool IsArgumentNode(const CgCvm* node) {
    return node && (node->Kind() == 44 || node->Kind() == 45);
}

// A code label that outlives the function's generators.
EbkLabel* NewCodeLabel() {
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    return label;
}

// Used as the stack pointer only where PUSH and POP are not, that is, outside MAXQ68.
TaOpReg* DataStackPointer() {
    return GetTaOpReg(TaReg::DP1, 16);
}

// Accepts null, because FinishCall also asks about the second call node, which is set only for a
// generic callee.
bool IsFarCall(const EbkCodeNode* node) {
    auto* instr = node ? TaInstrCast(node->Instruction()) : nullptr;
    return instr && instr->Number() == TaInstrNumber::FARCALL;
}

} // namespace

// --- Words --------------------------------------------------------------------------

void TaCallGenerator::EmitPush(TaOp* op, int32_t kind) {
    // Outside MAXQ68 the stack grows down through DP[1]: the pre-decrement leaves the pointer on
    // the word just written, which is what the post-increment in EmitPop relies on.
    if (IsMaxq68())
        Emit(TaInstrNumber::PUSH, op, nullptr);
    else
        Emit(TaInstrNumber::MOVE, DataStackPointer()->PreDecrement(), op);
    // kNoModelChange is for a push inside an emitted loop: it is emitted once but runs several
    // times, so the caller has to enter the total itself.
    if (kind != kNoModelChange)
        Stack().Push(static_cast<uint16_t>(kind), 2);
}

void TaCallGenerator::EmitPop(TaOp* op, int32_t kind) {
    if (IsMaxq68())
        Emit(TaInstrNumber::POP, op, nullptr);
    else
        Emit(TaInstrNumber::MOVE, op, DataStackPointer()->PostIncrement());
    // The kind only decides whether the model changes. No element is named, so pops have to come
    // in the reverse order of the pushes.
    if (kind != kNoModelChange)
        Stack().Pop();
}

// EmitPush plus the stack adjustment of two bytes. Code that pushes in a loop uses EmitPush
// directly and notes the sum afterwards.
void TaCallGenerator::PushWord(TaOp* op, int32_t kind) {
    EmitPush(op, kind);
    NoteStackAdjust(2, 0);
}

void TaCallGenerator::PopWord(TaOp* op, int32_t kind) {
    EmitPop(op, kind);
    NoteStackAdjust(-2, 0);
}

// --- The callee ---------------------------------------------------------------------

CgCvm* TaCallGenerator::FindArgument(CgCvm* node) {
    // Climbs from the node itself through its parents and returns the nearest one of kind 3, 4 or
    // 5. That is the call, not an argument; null if there is none.
    for (CgCvm* n = node; n; n = n->Parent())
        if (n->Kind() == 3 || n->Kind() == 4 || n->Kind() == 5)
            return n;
    return nullptr;
}

int32_t TaCallGenerator::CalleeParst(CgCvm* call) {
    if (!call)
        return 0;
    // The function pointer of an indirect call is its second operand.
    CgCvm* target = call->Kind() == 4 ? call->Second() : call->First();
    // A call without a target operand gives 0, which lies outside the function parsts.
    int32_t parst = target ? target->Parst() : 0;
    auto* direct = dynamic_cast<CgCallCvm*>(call);
    PaType* type = direct ? direct->CalleeType() : nullptr;
    // A direct call goes by the callee's own function type: its address is
    // typed as a generic function pointer, but the callee is near unless its
    // type says far.
    if (call->Kind() != 4 && type) {
        // Only the second function memory makes a direct callee far. Any other attribute, or none,
        // counts as near, so a direct call with a known type never takes the generic path.
        if (type->HasMemoryAttribute() && type->MemoryAttribute() == kFunctionMemories[1])
            return kFarFunc;
        return kNearFunc;
    }
    // For the remaining calls the pointer's own parst decides if it is a function parst; the
    // callee type's memory attribute is only the fallback. Attribute 6, for example, is at index 2
    // and gives kNearFunc + 2.
    if (parst >= kNearFunc && parst <= kGenericFunc)
        return parst;
    if (type && type->HasMemoryAttribute())
        for (int32_t i = 0; i < 3; ++i)
            if (type->MemoryAttribute() == kFunctionMemories[i])
                return kNearFunc + i;
    // Any other parst is returned unchanged; outside the large code model GenerateCall then
    // reports it as illegal.
    return parst;
}

// A call that is not a CgCallCvm, or has no callee type, is treated as having fixed arguments.
bool TaCallGenerator::IsVariadicCall(CgCvm* call) {
    auto* direct = dynamic_cast<CgCallCvm*>(call);
    PaType* type = direct ? direct->CalleeType() : nullptr;
    return type && type->ExtraInfoFlag0();
}

// --- Arguments ----------------------------------------------------------------------

void TaCallGenerator::BeginCall(CgCvm* node) {
    // The marker takes no bytes. It must go in before any argument, since FinishCall unwinds the
    // model down to it.
    Stack().Push(kCallMarker, 0);
    CgCvm* call = FindArgument(node);
    if (!call || !IsFarFunction())
        return;
    // Only a far function that calls a near or generic callee may need FARCALL, and only FARCALL
    // needs the extra word. GenerateCall asks for the element in just these two cases, so both
    // places must agree.
    int32_t parst = CalleeParst(call);
    if (parst != kNearFunc && parst != kGenericFunc)
        return;
    // The word goes in before the arguments so that it lies beneath them and its distance can be
    // measured later. On MAXQ68 with fixed arguments nothing is pushed, but an element of size 0
    // still marks the place.
    if (!IsMaxq68() || IsVariadicCall(call))
        PushWord(NewTaOpImmediate16(0), kFarCallWord);
    else
        Stack().Push(kFarCallWord, 0);
}

// An 8-bit argument takes a whole word. A 32-bit one is pushed high word first, so on a stack that
// grows down its low word ends up at the lower address.
void TaCallGenerator::PushParameter(TaOp* op, int32_t size) {
    switch (size) {
    case 8:
    case 16:
        PushWord(op, kArgumentWord);
        return;
    case 32:
        PushWord(op->SelectHigh(), kArgumentWord);
        PushWord(op->SelectLow(), kArgumentWord);
        return;
    default:
        GeCheck(false, "Illegal parameter size");
    }
}

// Leaves the byte in GR and steps the pointer down. The library form takes no operand, so
// `pointer` matters only to the MOVE.
void TaCallGenerator::FetchByte(TaOp* pointer) {
    if (TaTargetConfig::Instance && TaTargetConfig::Instance->IsConstInCode())
        EmitLibraryCall(TaLibRoutineId::UtilMoveDP0Dec);
    else
        Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::GR, 16), pointer->AsReg()->PostDecrement());
}

void TaCallGenerator::EmitBlockMove(CgCvm* argument, TaOp* source, TaOp* pointer,
                                    TaOp* accumulator, TaOp* counter) {
    // Copies the structure from its highest word to its lowest, because each push goes below the
    // one before; the copy then has the same layout as the source.
    int32_t c = static_cast<int32_t>(argument->SizeRounded());
    // An empty structure takes no stack space; the loops below would push a
    // word for it.
    if (c == 0)
        return;
    // Data of alignment 1 is fetched bytewise and joined into words; anything else is copied word
    // by word.
    bool byteMode = argument->Alignment() == 1;
    CgCvm* address = argument->Second();
    // Tells whether the source address counts words or bytes. The byte copy needs a byte address
    // and the word copy a word address, hence the SLA or SR further down.
    bool wordAddressed = address && ParstIsIntPointer(address->Parst());
    TaOpReg* ptr = pointer->AsReg();
    if (!ptr) {
        GeCheck(false, "missing data pointer for a block argument");
        return;
    }
    EbkLabel* loop = NewCodeLabel();
    TaOp* gr = GetTaOpReg(TaReg::GR, 16);
    bool maxq68 = IsMaxq68();

    EmitMove(accumulator, source, 16);
    SelectAccumulator(accumulator);
    if (byteMode) {
        // An odd size is rounded up to whole words: c = 5 gives odd = 1, a counter of 3 and a
        // start offset of 5, the same as c = 6.
        int32_t odd = c & 1;
        if (wordAddressed)
            Emit(TaInstrNumber::SLA, accumulator, nullptr);
        // A single word needs no loop, so the counter is left untouched. The test must match the
        // one before DJNZ.
        if (c > 2)
            Emit(TaInstrNumber::MOVE, counter, NewTaOpImmediate16((c + odd) / 2));
        // For c = 1 the offset stays 0: the only byte is the low one, and the high byte is cleared
        // instead of fetched.
        if (c > 1)
            Emit(TaInstrNumber::ADD, accumulator, NewTaOpImmediate8(c + odd - 1));
        // The mode has to be set before the address is loaded, as a pointer register shows its
        // address halved in word mode. The first value is 0 for the byte copy and 1 for the word
        // copy.
        EmitSetDataPointerControl(0, -1, 0, -1, -1);
        EmitMove(pointer, accumulator, 16);
        EmitBacktraceBlockStart();
        PlaceLabel(loop);
        // Writing the pointer to itself selects it for the next read. It stands inside the loop
        // because the push or a library call in the last pass may have selected another pointer.
        Emit(TaInstrNumber::MOVE, pointer, pointer);
        // The byte at the higher address goes into the high byte.
        if (c == 1) {
            Emit(TaInstrNumber::MOVE, accumulator, NewTaOpImmediate8(0));
        } else {
            FetchByte(pointer);
            // GRS shows GR with its bytes swapped, so the byte just fetched lands in the upper
            // half and the OR below can add the lower one.
            Emit(TaInstrNumber::MOVE, accumulator, GetTaOpReg(TaReg::GRS, 16));
        }
        FetchByte(pointer);
        Emit(TaInstrNumber::OR, accumulator, GetTaOpReg(TaReg::GRL, 8));
        EmitPush(accumulator, kNoModelChange);
        if (c > 2)
            Emit(TaInstrNumber::DJNZ, counter, NewTaOpLabel(loop), TaInstr::kConditional);
        // The loop's pushes are entered once, as a sum: for c = 5 that is 6 bytes, and the model
        // gets one element of that size rather than three words.
        NoteStackAdjust(c + odd, 0);
        EmitBacktraceBlockEnd();
        Stack().Push(kArgumentWord, static_cast<uint32_t>(c + odd));
        return;
    }

    if (!wordAddressed)
        Emit(TaInstrNumber::SR, accumulator, nullptr);
    // The offset counts words here: c = 6 starts at word 2 and runs three times, over words 2, 1
    // and 0. For c = 2 the address already points at the only word. The arithmetic takes c to be
    // even.
    if (c > 2) {
        Emit(TaInstrNumber::ADD, accumulator, NewTaOpImmediate8((c - 2) / 2));
        Emit(TaInstrNumber::MOVE, counter, NewTaOpImmediate16(c / 2));
    }
    EmitSetDataPointerControl(1, -1, 0, -1, -1);
    EmitMove(pointer, accumulator, 16);
    EmitBacktraceBlockStart();
    PlaceLabel(loop);
    Emit(TaInstrNumber::MOVE, pointer, pointer);
    if (TaTargetConfig::Instance && TaTargetConfig::Instance->IsConstInCode()) {
        // Outside MAXQ68 DP[1] is the stack pointer, so the source has to be read through DP[0]
        // there.
        EmitLibraryCall(maxq68 ? TaLibRoutineId::UtilMoveDP1Dec : TaLibRoutineId::UtilMoveDP0Dec);
        EmitPush(gr, kNoModelChange);
    } else if (maxq68) {
        // PUSH can take the memory operand directly. The other form already stores through DP[1],
        // so the word goes by way of GR.
        Emit(TaInstrNumber::PUSH, ptr->PostDecrement(), nullptr);
    } else {
        Emit(TaInstrNumber::MOVE, gr, ptr->PostDecrement());
        EmitPush(gr, kNoModelChange);
    }
    if (c > 2)
        Emit(TaInstrNumber::DJNZ, counter, NewTaOpLabel(loop), TaInstr::kConditional);
    NoteStackAdjust(c, 0);
    EmitBacktraceBlockEnd();
    Stack().Push(kArgumentWord, static_cast<uint32_t>(c));
}

// --- The call -------------------------------------------------------------------------

void TaCallGenerator::CallInstruction(int32_t number, TaOp* target, TaOp* second, uint32_t flags,
                                      EbkCodeNode*& node) {
    // The node is picked up right after Emit, so it is the call itself; FinishCall attaches the
    // register sets to it.
    Emit(number, target, second, flags);
    node = LastNode();
}

void TaCallGenerator::GenerateCall(CgCvm* call, TaOp* target) {
    // Must come before any code of the call is emitted, since it places the sync node for the
    // position before the call.
    PrepareCall(call);
    uint32_t flags = TaInstr::kCall;
    if (target->AsLibrary())
        flags |= TaInstr::kLibraryCall;
    auto* base = dynamic_cast<CgCallCvmBase*>(call);
    PaSymbol* callee = base && base->Location() ? base->Location()->Symbol() : nullptr;
    // A direct call goes to the routine the routine map names for it, if any.
    if (callee && target->AsLabel()) {
        CgAddress address;
        base->Location()->Address(address);
        CgAddress redirected = RedirectCallTarget(address);
        if (redirected != address)
            target = new TaOpLabel(EctValueNumberRef::MakeLocation(16, redirected));
    }
    if (callee && callee->Name() && std::strcmp(callee->Name(), "setjmp") == 0)
        flags |= TaInstr::kCallProperty1;
    if (Stack().FindElement(kArgumentWord) != Stack().End())
        flags |= TaInstr::kCallProperty2;

    // Only a generic callee outside the large code model fills both nodes, one for each form;
    // otherwise `second` stays null.
    EbkCodeNode* first = nullptr;
    EbkCodeNode* second = nullptr;
    bool maxq68 = IsMaxq68();
    int32_t parst = CalleeParst(call);
    // Brackets a far call made from a near function: the bit is set just before the CALL and
    // cleared just after it, so that later near calls find it clear.
    auto farSelect = [&](int32_t value) {
        Emit(TaInstrNumber::MOVE, NewTaOpBit(kFarSelectIo, kFarSelectBit),
             NewTaOpImmediate8(value));
    };
    // The NOP gives FinishCall a node to work on, so the stack model is unwound even after the
    // error.
    auto illegal = [&] {
        GeCheck(false, "Illegal parst for call");
        CallInstruction(TaInstrNumber::NOP, nullptr, nullptr, 0, first);
    };
    // JUMP S(target),L1 for a generic function pointer: bit 15 set selects
    // the far form.
    auto testGeneric = [&](EbkLabel* farForm) {
        // The sign condition tests the active accumulator, so the one that holds the target has to
        // be selected first.
        SelectAccumulator(target);
        TaOpReg* reg = target->AsReg();
        Emit(TaInstrNumber::JUMP, NewTaOpCond(TaCond::S, reg), NewTaOpLabel(farForm),
             TaInstr::kConditional);
    };

    bool largeCode = TaTargetConfig::Instance && TaTargetConfig::Instance->IsLargeCodeModel();
    // A thunk call leaves the function by a jump when the function has
    // nothing to undo: the callee finds the stack arguments where the
    // caller put them and returns to that caller.
    auto* enterLeave = dynamic_cast<TaEnterLeaveGenerator*>(this);
    // PrepareExitJump is asked last, only once the other conditions hold. If it refuses, the thunk
    // gets an ordinary call below.
    if (call->Kind() == 5 && enterLeave &&
        (largeCode || (!IsFarFunction() && parst == kNearFunc)) && enterLeave->PrepareExitJump()) {
        CallInstruction(TaInstrNumber::JUMP, target, nullptr, flags | TaInstr::kReturn, first);
        if (first)
            first->flags |= EbkCodeNode::kNoReturn;
        // The exit jump is finished like a call too, so the argument elements and the marker leave
        // the model.
        FinishCall(call, first, second);
        enterLeave->NoteExitJump(first);
        return;
    }

    // In the large code model one CALL serves every parst, and neither the select bit nor FARCALL
    // is used.
    if (largeCode) {
        CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, first);
    } else if (!IsFarFunction()) {
        switch (parst) {
        case kNearFunc:
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, first);
            break;
        case kFarFunc:
            farSelect(1);
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, first);
            farSelect(0);
            break;
        // The form is chosen at run time: with bit 15 clear control falls into the near call and
        // then jumps over the far one; with it set control goes to `farForm`.
        case kGenericFunc: {
            EbkLabel* farForm = NewCodeLabel();
            EbkLabel* done = NewCodeLabel();
            testGeneric(farForm);
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, first);
            Emit(TaInstrNumber::JUMP, NewTaOpLabel(done), nullptr, TaInstr::kUnconditional);
            PlaceLabel(farForm);
            farSelect(1);
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, second);
            farSelect(0);
            PlaceLabel(done);
            break;
        }
        default:
            illegal();
        }
    } else {
        bool variadic = IsVariadicCall(call);
        if (variadic)
            flags |= TaInstr::kVariadicFar;
        // Evaluated only when FARCALL is emitted, while the arguments are still on the model. A
        // distance of 6 bytes gives w = 3, so the operand is 3 on MAXQ68 and 2 elsewhere.
        auto words = [&] {
            int32_t w = static_cast<int32_t>(Stack().SizeToElement(kFarCallWord)) / 2;
            return NewTaOpImmediate8(maxq68 ? w : w - 1);
        };
        switch (parst) {
        case kNearFunc:
            CallInstruction(TaInstrNumber::FARCALL, target, words(), flags, first);
            break;
        case kFarFunc:
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, first);
            break;
        case kGenericFunc: {
            EbkLabel* farForm = NewCodeLabel();
            EbkLabel* done = NewCodeLabel();
            testGeneric(farForm);
            CallInstruction(TaInstrNumber::FARCALL, target, words(), flags, first);
            Emit(TaInstrNumber::JUMP, NewTaOpLabel(done), nullptr, TaInstr::kUnconditional);
            PlaceLabel(farForm);
            // Both branches must reach `done` with the same stack depth. On MAXQ68 with fixed
            // arguments no word was reserved, so nothing is popped here.
            CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, second);
            // The far callee leaves the reserved word to the caller.
            if (!maxq68)
                Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::NUL, 8),
                     DataStackPointer()->PostIncrement());
            else if (variadic)
                Emit(TaInstrNumber::POP, GetTaOpReg(TaReg::NUL, 8), nullptr);
            PlaceLabel(done);
            break;
        }
        default:
            illegal();
        }
    }
    FinishCall(call, first, second);
}

void TaCallGenerator::GenerateEntryCall(PaSymbol* callee) {
    PaType* type = callee ? callee->Type() : nullptr;
    if (!type) {
        GeCheck(false, "wrapper without a function to call");
        return;
    }
    // The target goes through the routine map as in GenerateCall. The call record is added here
    // because PrepareCall is not used.
    CgAddress address = RedirectCallTarget(CgAddress::MakeSymbol(callee, type, 0, 0, 1, 0));
    Output()->AddCallRecord(address, StackUsage());
    TaOp* target = new TaOpLabel(EctValueNumberRef::MakeLocation(16, address));
    bool far = type->HasMemoryAttribute() && type->MemoryAttribute() == kFunctionMemories[1];
    bool largeCode = TaTargetConfig::Instance && TaTargetConfig::Instance->IsLargeCodeModel();
    EbkCodeNode* node = nullptr;
    uint32_t flags = TaInstr::kCall;
    // Follows the choices of GenerateCall, but without a generic case: the callee is a known
    // function and so either near or far.
    if (largeCode || !IsFarFunction()) {
        if (far && !largeCode)
            Emit(TaInstrNumber::MOVE, NewTaOpBit(kFarSelectIo, kFarSelectBit),
                 NewTaOpImmediate8(1));
        CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, node);
        if (far && !largeCode)
            Emit(TaInstrNumber::MOVE, NewTaOpBit(kFarSelectIo, kFarSelectBit),
                 NewTaOpImmediate8(0));
    } else if (far) {
        CallInstruction(TaInstrNumber::CALL, target, nullptr, flags, node);
    } else {
        // A far wrapper has no word of its own to pass on to a near callee.
        GeCheck(false, "a far wrapper can not call a near function");
        return;
    }
    // The call reads the incoming argument registers and changes what any
    // call may change.
    auto* sets = new TaInstrAttachment;
    TCgInterface* cg = CgInterface();
    // Without a code generator interface both sets stay empty.
    if (TBeCallingConvention* convention = cg ? cg->CallingConvention() : nullptr)
        sets->writes = convention->ScratchRegisters().ToResourceSet();
    auto* info = dynamic_cast<CgFunctionInfo*>(Function());
    for (uint32_t i = 0; cg && info && i < info->ArgumentCount(); ++i) {
        CgFunctionArgument* argument = info->Argument(i);
        int32_t set = -1;
        if (!argument || !argument->GetRegister(set))
            continue;
        TaRegisterMask registers = cg->RegisterSetOfClass(set);
        for (TaRegisterMaskIterator it = registers.First(); !it.AtEnd(); it.Next())
            sets->reads.Add(TaResourceOfRegister(it.Register(), 16));
    }
    // The instruction takes the attachment; if no call node was made, it is deleted here.
    if (auto* instr = node ? TaInstrCast(node->Instruction()) : nullptr)
        instr->SetAttachment(sets);
    else
        delete sets;
}

void TaCallGenerator::PrepareCall(CgCvm* call) {
    // FinishCall may leave released space for a later flush. With argument words on the model,
    // that is settled before the call.
    if (Stack().FindElement(kArgumentWord) != Stack().End())
        FlushStackAll();
    auto* base = dynamic_cast<CgCallCvmBase*>(call);
    if (!base)
        return;
    // The position before the call becomes a call-point sync node.
    if (DiRangeList* point = base->CallPoint())
        Output()->NewCallPointSyncNode(point->Copy(), nullptr);
    // A call without a location is recorded with a default-constructed address.
    CgAddress callee;
    if (CgLocation* location = base->Location())
        location->Address(callee);
    Output()->AddCallRecord(callee, StackUsage());
}

TaInstrAttachment* TaCallGenerator::MakeRegisterSets(CgCvm* call, uint32_t& stackBytes) {
    auto* sets = new TaInstrAttachment;
    TCgInterface* cg = CgInterface();
    if (TBeCallingConvention* convention = cg ? cg->CallingConvention() : nullptr)
        sets->writes = convention->ScratchRegisters().ToResourceSet();
    auto* base = dynamic_cast<CgCallCvmBase*>(call);
    // The chain runs through First() and ends at the first node that is not an argument. Stack
    // sizes are added to `stackBytes`, so the caller has to start it at 0.
    for (CgCvm* a = base ? base->ArgumentList() : nullptr; IsArgumentNode(a); a = a->First()) {
        CgFunctionArgument* argument = a->FunctionArgument();
        int32_t set = -1;
        if (argument && argument->GetRegister(set)) {
            if (!cg)
                continue;
            TaRegisterMask registers = cg->RegisterSetOfClass(set);
            for (TaRegisterMaskIterator it = registers.First(); !it.AtEnd(); it.Next()) {
                int32_t resource = TaResourceOfRegister(it.Register(), 16);
                // An argument register is read by the call and also counts as written, so its
                // value can not be reused after the call.
                sets->reads.Add(resource);
                sets->writes.Add(resource);
            }
            continue;
        }
        // An argument without a register lies on the stack, so the call is taken to read and
        // change DP[1].
        sets->writes.Add(TaRes::DP1);
        sets->reads.Add(TaRes::DP1);
        uint32_t size = 0, padding = 0;
        if (argument && argument->GetStackPlacement(size, padding))
            stackBytes += size;
    }
    return sets;
}

void TaCallGenerator::FinishCall(CgCvm* call, EbkCodeNode* first, EbkCodeNode* second) {
    bool maxq68 = IsMaxq68();
    bool variadic = IsVariadicCall(call);
    uint32_t stackBytes = 0;
    std::unique_ptr<TaInstrAttachment> sets(MakeRegisterSets(call, stackBytes));
    // Adds the reserved word when a FARCALL was emitted, except where BeginCall gave it size 0.
    // One 2-byte stack argument and the word make 4, noted below as an offset of -4.
    if ((IsFarCall(first) || IsFarCall(second)) && !(maxq68 && !variadic))
        stackBytes += 2;
    for (EbkCodeNode* node : {first, second}) {
        auto* instr = node ? TaInstrCast(node->Instruction()) : nullptr;
        if (!instr)
            continue;
        // Each call node gets its own copy; the set built above is freed on return.
        instr->SetAttachment(new TaInstrAttachment(*sets));
        // The callee removes its stack arguments and the reserved word.
        if (!maxq68 && !variadic && stackBytes > 0) {
            BtTransferList list;
            list.AddOffset(BackendTarget().StackCfa(), -static_cast<int32_t>(stackBytes));
            node->AddToAttachedSet(list, 0);
        }
    }
    // The position after the call becomes a return-point sync node; its
    // record is set once the call's code is done.
    if (auto* base = dynamic_cast<CgCallCvmBase*>(call)) {
        if (CgReturnPoint* point = base->ReturnPoint()) {
            auto* info = point->record ? point->record->Copy() : new DiRangeList;
            // The record is stored in the return point only if a sync node was really made.
            if (Output()->NewReturnPointSyncNode(info, nullptr))
                point->syncInfo = info;
        }
    }
    // The caller removes the arguments of a variadic callee (and every
    // callee on MAXQ68): the space is given up now and released at a flush.
    if (variadic || maxq68)
        Stack().ReleaseToElement(kCallMarker);
    else
        Stack().PopToElement(kCallMarker);
    // A marker that is still there belongs to an enclosing call whose arguments are being built.
    // Released space must not stay between its words, so everything is flushed at once.
    if (Stack().FindElement(kCallMarker) != Stack().End())
        FlushStackAll();
    FlushStack(80);
}
