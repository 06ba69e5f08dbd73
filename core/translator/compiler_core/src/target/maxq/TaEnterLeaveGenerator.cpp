#include "target/maxq/TaEnterLeaveGenerator.h"

#include "backend/BeFrameLayout.h"
#include "backend/BeFunctionInfo.h"
#include "cfi/BtTransferList.h"
#include "cfi/BtValue.h"
#include "cfi/TBeCfiResources.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/TCgInterface.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkLabel.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// The highest register number the prologue considers.
constexpr int32_t kLastCandidate = TaReg::CP;
// The bytes an interrupt's entry leaves on the data stack.
constexpr int32_t kInterruptEntryBytes = 6;

bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

// The vectors that have their entry label in this compilation.
std::set<uint32_t>& PlacedVectors() {
    static std::set<uint32_t> placed;
    return placed;
}

TaOpReg* DataStackPointer() {
    return GetTaOpReg(TaReg::DP1, 16);
}

} // namespace

// The word pushes and pops of the call generator, which shares this
// generator's function state.
TaCallGenerator& TaEnterLeaveGenerator::Calls() {
    auto* calls = dynamic_cast<TaCallGenerator*>(this);
    GeCheck(calls != nullptr, "no call generator beside the prologue generator");
    return *calls;
}

// --- Saves and restores on an emitter ------------------------------------------------

namespace {

// The frame cell, below the stack CFA, of the word saved at the save offset:
// on MAXQ68 the return address lies between the CFA and the saves.
const BtValue* SaveSlot(const TBeCfiResources& resources, int32_t offset, uint8_t bits) {
    int32_t below = offset + 2 + (resources.GetHardwareStackCfa().IsEmpty() ? 2 : 0);
    return resources.GetValueTable()->MakeFrameCell(resources.GetStackCfa(), -below, bits);
}

// A register saved to (or restored from) its slot, and the stack move.
BtTransferList SaveTransfers(CfiNameRef stack, int32_t offset, TaOp* reg, bool save) {
    BtTransferList list;
    list.AddOffset(stack, save ? 2 : -2);
    TBeCfiResources* resources = TBeCfiResources::ForTarget();
    if (!resources || !resources->GetValueTable())
        return list;
    const TaOpReg* r = reg ? reg->AsReg() : nullptr;
    CfiNameRef resource = r ? resources->Lookup(r->Number()) : CfiNameRef();
    if (!resource.IsEmpty()) {
        const BtValue* cell = resources->GetValueTable()->MakeResourceCell(resource);
        const BtValue* slot = SaveSlot(*resources, offset, uint8_t(r->Size()));
        if (save)
            list.AddTransfer(cell, slot);
        else
            list.AddTransfer(slot, cell);
    }
    return list;
}

// MAXQ20: the return address between the hardware stack and its slot on the
// data stack.
BtTransferList ReturnAddressTransfers(CfiNameRef stack, int32_t offset, bool toDataStack) {
    BtTransferList list;
    list.AddOffset(stack, toDataStack ? 2 : -2);
    TBeCfiResources* resources = TBeCfiResources::ForTarget();
    if (!resources || !resources->GetValueTable())
        return list;
    CfiNameRef ret16 = resources->Lookup(TBeCfiResources::kRet16);
    CfiNameRef hardware = resources->GetHardwareStackCfa();
    const BtValue* pushed = resources->GetValueTable()->MakeFrameCell(hardware, 2, ret16.GetSize());
    const BtValue* slot = SaveSlot(*resources, offset, ret16.GetSize());
    if (toDataStack)
        list.AddTransfer(pushed, slot);
    else
        list.AddTransfer(slot, pushed);
    list.AddOffset(hardware, toDataStack ? -2 : 2);
    return list;
}

} // namespace

void TaCodeGeneratorBase::EmitSaveRegister(int32_t offset, TaOp* reg) {
    if (IsMaxq68())
        Emit(TaInstrNumber::PUSH, reg, nullptr);
    else
        Emit(TaInstrNumber::MOVE, DataStackPointer()->PreDecrement(), reg);
    AttachTransfers(SaveTransfers(BackendTarget().StackCfa(), offset, reg, true), 0);
}

void TaCodeGeneratorBase::EmitRestoreRegister(int32_t offset, TaOp* reg) {
    if (IsMaxq68())
        Emit(TaInstrNumber::POP, reg, nullptr);
    else
        Emit(TaInstrNumber::MOVE, reg, DataStackPointer()->PostIncrement());
    AttachTransfers(SaveTransfers(BackendTarget().StackCfa(), offset, reg, false), 0);
}

void TaCodeGeneratorBase::EmitSaveRestoreRegister(TaCodeGeneratorBase& prologue,
                                                  TaCodeGeneratorBase& epilogue, int32_t offset,
                                                  TaOp* reg) {
    prologue.EmitSaveRegister(offset, reg);
    epilogue.EmitRestoreRegister(offset, reg);
}

// --- The generator ---------------------------------------------------------------------

TaEnterLeaveGenerator::TaEnterLeaveGenerator() : TaCodeGeneratorBase(nullptr) {
    EbkGraph* graph = GraphOf();
    epilogue_ = std::make_unique<EbkNodeContainer>(graph ? graph->Owner() : nullptr);
}

TaEnterLeaveGenerator::~TaEnterLeaveGenerator() = default;

bool TaEnterLeaveGenerator::IsRegisterInUse(int32_t reg) const {
    return CgInterface() && CgInterface()->IsRegisterUsed(reg);
}

std::vector<uint32_t> TaEnterLeaveGenerator::InterruptVectors() const {
    std::vector<uint32_t> vectors;
    PaSymbol* symbol = FunctionSymbol();
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    if (function && function->HasVectors())
        for (const auto& pair : function->Vectors())
            vectors.push_back(pair.first);
    return vectors;
}

bool TaEnterLeaveGenerator::HasNoEpiloguePragma() const {
    PaSymbol* symbol = FunctionSymbol();
    if (!symbol || !symbol->HasAssociatedPragmas())
        return false;
    for (PaSymbolPragmaIterator it = symbol->PragmasBegin(); !it.AtEnd(); it.Next())
        if (it.Name() && std::strcmp(it.Name(), "no_epilogue") == 0)
            return true;
    return false;
}

bool TaEnterLeaveGenerator::IsFastcallFunction() const {
    const TaTargetConfig* config = TaTargetConfig::Instance;
    if (config && config->IsFastcallDisabled())
        return false;
    PaSymbol* symbol = FunctionSymbol();
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    if (function && function->HasAttribute(2))
        return true;
    if (FunctionInfo() && FunctionInfo()->flag)
        return true;
    return config && config->IsFastcallDefault();
}

void TaEnterLeaveGenerator::EmitRequireSaveDP0() {
    Emit(TaInstrNumber::REQUIRE, NewTaOpLibrary(TaLibRoutineId::ReqSaveDP0), nullptr);
}

void TaEnterLeaveGenerator::EmitRequireSaveBP() {
    Emit(TaInstrNumber::REQUIRE, NewTaOpLibrary(TaLibRoutineId::ReqSaveBP), nullptr);
}

// Each vector gets its public entry label and pulls in its dispatch routine
// once per compilation. An interrupt function without a vector has no entry
// label: the program installs it at run time (__set_interrupt_vector).
void TaEnterLeaveGenerator::PlaceVectorLabels() {
    std::vector<uint32_t> vectors = InterruptVectors();
    EbkGraph* graph = GraphOf();
    OgOutput* output = graph && graph->Owner() ? graph->Owner()->OutputGenerator() : nullptr;
    if (!output)
        output = TaInstrInfoTable::OutputGenerator();
    for (uint32_t v : vectors) {
        if (!PlacedVectors().insert(v).second)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "?ISR%u", v);
        auto* label = new EbkLabel;
        EbkRetireLabel(label);
        label->flags |= EbkLabel::kOutsideReference;
        if (output)
            label->nameObject = output->PublicLabel(name);
        PlaceLabel(label);
        Emit(TaInstrNumber::REQUIRE,
             NewTaOpLibrary(TaLibRoutineId::Interrupt0 + static_cast<int32_t>(v)), nullptr);
    }
}

int32_t TaEnterLeaveGenerator::LayOutLocals() {
    return layout_ ? layout_->AllocateLocals(2, 0) : 0;
}

int32_t TaEnterLeaveGenerator::AllocateFrame(bool interrupt) {
    int32_t size = LayOutLocals();
    Stack().Push(kLocalFrame, static_cast<uint32_t>(size));
    if (size > 0)
        AdjustStack(-size, interrupt, false);
    return size;
}

void TaEnterLeaveGenerator::GenerateEnter() {
    bool maxq68 = IsMaxq68();
    bool interrupt = IsInterruptFunction();
    bool monitor = IsMonitorFunction();
    bool fastcall = IsFastcallFunction();
    TaCodeGeneratorBase restores(epilogue_.get());

    if (interrupt)
        PlaceVectorLabels();

    // A wrapper made around a forwarded call's result calls the forwarding
    // target first, with the stack and the argument registers as the caller
    // left them; the result arrives where the wrapper's first argument does.
    auto* info = dynamic_cast<CgFunctionInfo*>(Function());
    if (info && info->IntSettingA() == 3)
        Calls().GenerateEntryCall(info->ThunkTarget());

    // The frame as the caller leaves it: the stack arguments, and on MAXQ68
    // the return address.
    Stack().Enter(0);
    PaType* type = Function() ? Function()->FunctionType() : nullptr;
    variadic = type && type->ExtraInfoFlag0();
    layout_.reset(Function() ? Function()->CreateFrameLayout(false) : nullptr);
    stackArgumentSize = layout_ ? layout_->CurrentOffset() : 0;
    if (maxq68) {
        Stack().Push(kReturnAddress, 2);
        if (layout_)
            layout_->Push(2);
    }
    if (layout_)
        layout_->MarkCfaAt(stackArgumentSize + (maxq68 ? 2 : 0));

    // The backtrace's frame: on MAXQ20 the stack arguments belong to it, as
    // the function releases them; on MAXQ68 they lie beyond the return
    // address and the caller releases them.
    int32_t saveOffset = 0;
    if (stackArgumentSize != 0 && !variadic && !maxq68) {
        Emit(TaInstrNumber::BTNOP, nullptr, nullptr);
        NoteStackAdjust(stackArgumentSize, 0);
        saveOffset = stackArgumentSize;
    }
    // The words the interrupt entry pushed lie in the frame; the interrupt
    // convention's CFA already counts them, so the marker moves nothing.
    if (interrupt) {
        Emit(TaInstrNumber::BTNOP, nullptr, nullptr);
        saveOffset += kInterruptEntryBytes;
        if (layout_)
            layout_->Push(kInterruptEntryBytes);
    }

    // An interrupt function allocates its frame below the saved registers,
    // every other function above them.
    int32_t frame = interrupt ? 0 : AllocateFrame(false);

    // The registers in use; the accumulators from the first one in use to
    // the last form one range.
    TaRegisterMask candidates;
    int32_t firstAcc = -1, lastAcc = -1;
    for (int32_t reg = 0; reg <= kLastCandidate; ++reg) {
        if (reg == TaReg::SP || (reg == TaReg::DP1 && !maxq68) || !IsRegisterInUse(reg))
            continue;
        candidates.Add(reg);
        if (reg <= 31) {
            if (firstAcc < 0)
                firstAcc = reg;
            lastAcc = reg;
        }
    }
    for (int32_t reg = firstAcc; firstAcc >= 0 && reg <= lastAcc; ++reg)
        candidates.Add(reg);
    bool accumulatorRange = firstAcc >= 0;

    if (interrupt) {
        if (accumulatorRange)
            candidates.Add(TaReg::AP);
        if (maxq68) {
            auto pushStatus = [&](int32_t reg) {
                Calls().PushWord(GetTaOpReg(reg, 8), kNoModelChange);
                if (layout_)
                    layout_->Push(2);
            };
            pushStatus(TaReg::DPC);
            pushStatus(TaReg::PSF);
            if (accumulatorRange) {
                pushStatus(TaReg::APC);
                Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::APC, 8), NewTaOpImmediate8(0));
            }
        }
    }
    if (monitor)
        candidates.Add(TaReg::IC);

    TaRegisterMask saved;
    if (!IsMainFunction()) {
        saved = candidates;
        if (const TEbkFunctionInfo* info = FunctionInfo())
            for (int w = 0; w < 2; ++w)
                saved.words[w] &= info->preservedRegisters.words[w];
    }
    saveOffset += frame;

    int32_t words = 0;
    bool rememberDP0 = false, rememberBP = false;
    for (int32_t reg = 0; reg <= kLastCandidate; ++reg) {
        if (!saved.Contains(reg))
            continue;
        if (layout_)
            layout_->Push(2);
        ++words;
        if (!maxq68 && (reg == TaReg::DP0 || reg == TaReg::BP || reg == TaReg::OFFS)) {
            // Saved together by a library routine below.
            (reg == TaReg::DP0 ? rememberDP0 : rememberBP) = true;
            saveOffset += 2;
            continue;
        }
        int32_t width = reg == TaReg::OFFS || reg == TaReg::AP ? 8 : 16;
        EmitSaveRestoreRegister(*this, restores, saveOffset, GetTaOpReg(reg, width));
        saveOffset += 2;
    }
    bool remembered = rememberDP0 || rememberBP;
    if (!maxq68 && remembered) {
        if (rememberDP0)
            EmitRequireSaveDP0();
        if (rememberBP)
            EmitRequireSaveBP();
        Emit(TaInstrNumber::CALL, NewTaOpLibrary(TaLibRoutineId::InterruptSavePtr), nullptr,
             TaInstr::kCall | TaInstr::kLibraryCall);
    }
    if (!maxq68 && fastcall && words > 0)
        restores.Emit(TaInstrNumber::MOVE, DataStackPointer(), DataStackPointer());
    if (maxq68 && saved.Contains(TaReg::CP)) {
        if (layout_)
            layout_->Push(2);
        EmitSaveRestoreRegister(*this, restores, saveOffset, GetTaOpReg(TaReg::DPC, 8));
        saveOffset += 2;
        ++words;
    } else if (!maxq68 && remembered) {
        restores.Emit(TaInstrNumber::CALL, NewTaOpLibrary(TaLibRoutineId::InterruptRestorePtr),
                      nullptr, TaInstr::kCall | TaInstr::kLibraryCall);
    }

    if (interrupt)
        AllocateFrame(true);

    saved_ = saved;
    apSaved_ = saved.Contains(TaReg::AP);
    Stack().Push(kSavedRegisters, static_cast<uint32_t>(2 * words));

    // Without fastcall the return address moves from the hardware stack to
    // the data stack, below the saved registers.
    if (!maxq68 && !fastcall) {
        Emit(TaInstrNumber::POP, DataStackPointer()->PreDecrement(), nullptr);
        AttachTransfers(ReturnAddressTransfers(BackendTarget().StackCfa(), saveOffset, true), 0);
        returnAddressOffset_ = saveOffset;
        Stack().Push(kReturnAddress, 2);
        if (layout_)
            layout_->Push(2);
        restores.Emit(TaInstrNumber::PUSH, DataStackPointer()->PostIncrement(), nullptr);
        restores.AttachTransfers(
            ReturnAddressTransfers(BackendTarget().StackCfa(), saveOffset, false), 0);
        restores.Emit(TaInstrNumber::MOVE, DataStackPointer(), DataStackPointer());
    }

    // The frame pointer is the data stack pointer after the prologue.
    if (layout_) {
        layout_->MarkFramePointer();
        layout_->ComputeOffsets();
    }
    Stack().Push(kFrameMarker, 0);

    if (monitor && !interrupt)
        Emit(TaInstrNumber::MOVE, NewTaOpBit(TaReg::IC, 0, false), NewTaOpImmediate8(0));
}

// The restores collected by the prologue, the last one first, at the end of
// the function's code.
void TaEnterLeaveGenerator::MoveRestoresToEnd() {
    auto* container = dynamic_cast<EbkNodeContainer*>(Output());
    while (EbkNode* node = epilogue_->Last()) {
        if (container) {
            container->MoveNode(node, container, nullptr);
            continue;
        }
        // A sink that is no container takes copies.
        if (EbkCodeNode* code = node->AsCodeNode())
            Output()->SendInstruction(code->Instruction()->Clone());
        epilogue_->DeleteNodeQuietly(node);
    }
    if (container && container->IsPatching())
        container->EndPatching();
}

bool TaEnterLeaveGenerator::PrepareExitJump() {
    if (IsInterruptFunction() || IsMonitorFunction() || HasNoEpiloguePragma())
        return false;
    if (Stack().FindElement(kLocalFrame) == Stack().End())
        return false;
    bool moved = !IsMaxq68() && !IsFastcallFunction();
    if (Stack().SizeToElement(kLocalFrame) != (moved ? 2u : 0u))
        return false;
    if (moved)
        MoveRestoresToEnd();
    return true;
}

void TaEnterLeaveGenerator::GenerateLeave() {
    if (exitJump_) {
        for (EbkNode* node = Output()->LastNode(); node; node = node->Previous()) {
            if (node == exitJump_)
                return;
            if (node->AsObjectNode())
                break;
        }
    }
    // Argument space the last calls gave up is still above the saved
    // registers: release it first, or the epilogue would pop it as registers.
    FlushStackAll();
    bool maxq68 = IsMaxq68();
    bool interrupt = IsInterruptFunction();
    bool fastcall = IsFastcallFunction();
    int32_t arguments = variadic || stackArgumentSize < 0 ? 0 : stackArgumentSize;
    int32_t a = static_cast<int32_t>(Stack().SizeToElement(kSavedRegisters));
    int32_t b = !fastcall && !maxq68 ? 2 : 0;
    int32_t c = static_cast<int32_t>(Stack().SizeToElement(kLocalFrame)) + arguments;
    int32_t s = (a - b) / 2;
    int32_t e = (c - a) / 2;
    // On MAXQ68 the stack arguments lie below the return address: the caller
    // releases them, and the function only its own frame words.
    int32_t own = maxq68 ? e - arguments / 2 : e;
    // On MAXQ68 the shared epilogue releases at most 255 frame words after
    // the restores; with saved registers any rest cannot go first, as the
    // registers lie below the frame, so such a function restores inline.
    bool bigFrame68 = maxq68 && s > 0 && own > 255;

    if (interrupt || IsMonitorFunction() || (e == 0 && s == 0) || HasNoEpiloguePragma() ||
        bigFrame68) {
        if (interrupt) {
            // The frame lies below the saved registers: it goes first.
            AdjustStack(2 * e, true, false);
            MoveRestoresToEnd();
            if (apSaved_ || !maxq68)
                Calls().PopWord(GetTaOpReg(TaReg::APC, 8), kNoModelChange);
            Calls().PopWord(GetTaOpReg(TaReg::PSF, 8), kNoModelChange);
            Calls().PopWord(GetTaOpReg(TaReg::DPC, 8), kNoModelChange);
            Emit(TaInstrNumber::RETI, nullptr, nullptr, TaInstr::kReturn);
        } else {
            MoveRestoresToEnd();
            AdjustStack(2 * own, false, false);
            Emit(TaInstrNumber::RET, nullptr, nullptr, TaInstr::kReturn);
        }
    } else {
        if (maxq68) {
            if (own > 255) {
                Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::LC0, 16),
                     NewTaOpImmediate16(own - 255));
                EmitSetAccumulatorPointer(3);
                TaOp* a3 = GetTaOpReg(3, 16);
                Emit(TaInstrNumber::MOVE, a3, GetTaOpReg(TaReg::SP, 16));
                Emit(TaInstrNumber::ADD, a3, GetTaOpReg(TaReg::LC0, 16));
                Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::SP, 16), a3);
                NoteStackAdjust(-2 * (own - 255), 0);
                own = 255;
            }
            Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::OFFS, 8), NewTaOpImmediate8(own));
        } else {
            Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::LC0, 16), NewTaOpImmediate16(e));
        }
        if ((s > 0 || !fastcall) && !maxq68) {
            Emit(TaInstrNumber::MOVE, DataStackPointer(), DataStackPointer());
            if (!fastcall) {
                Emit(TaInstrNumber::PUSH, DataStackPointer()->PostIncrement(), nullptr);
                AttachTransfers(
                    ReturnAddressTransfers(BackendTarget().StackCfa(), returnAddressOffset_, false),
                    0);
            }
        }
        bool eight =
            TaTargetConfig::Instance && TaTargetConfig::Instance->GetAccumulatorCount() == 8;
        int32_t routine = s == 0 ? TaLibRoutineId::EpilogueA : s + (eight ? 66 : 70);
        Emit(TaInstrNumber::JUMP, NewTaOpLibrary(routine), nullptr,
             TaInstr::kLong | TaInstr::kReturn);
    }

    // The model keeps the prologue's elements: the block layout may place
    // code after the exit, and that code still addresses the frame. The
    // model is emptied when the function's code is complete.
}
