#include "target/maxq/TaCodeGenerator.h"

#include "backend/BeFunctionInfo.h"
#include "backend/BeParst.h"
#include "backend/TBeCallingConvention.h"
#include "cfi/BtTransferList.h"
#include "cfi/TBeCfiResources.h"
#include "codegen/TCgInterface.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "parser/DiRangeList.h"
#include "parser/qor/decls.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "target/maxq/TaValue.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

// The memory attribute of __far_func.
constexpr unsigned kFarFuncMemory = 5;

bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

EctValueNumberRef Const16(int32_t n) {
    return EctValueNumber::MakeConstantData(static_cast<uint16_t>(n));
}

} // namespace

// --- The emitter --------------------------------------------------------------

void TaCodeGeneratorBase::Emit(int32_t number, TaOp* first, TaOp* second, uint32_t flags) {
    if (flags & TaInstr::kVolatile)
        for (TaOp* op : {first, second})
            if (op && op->AsReg() && op->AsReg()->IsIndirect())
                op->AddFlags(TaOp::kVolatile);
    TaInstr* instruction = new TaInstr(number, first, second);
    instruction->SetFlags(flags);
    Append(instruction);
}

void TaCodeGeneratorBase::Append(TaInstr* instruction) {
    instruction = PrepareInstruction(instruction);
    GeCheck(!conditionCodeLock_, "Code generator locked due to condition code.");
    flushMarker_ = false;
    if (!watched_.empty())
        PlaceWatchedRecords(*instruction);
    output_->SendInstruction(instruction);
}

void TaCodeGeneratorBase::WatchRegisters(const DiRangeList& record,
                                         const std::vector<int32_t>& registers) {
    watched_.push_back(WatchedRecord{record.Copy(), registers});
}

// The statement's own record, at the next statement, already ends the
// ranges whose register no instruction overwrote.
void TaCodeGeneratorBase::FlushWatchedRecords() {
    for (WatchedRecord& w : watched_)
        delete w.record;
    watched_.clear();
}

void TaCodeGeneratorBase::PlaceWatchedRecords(TaInstr& instruction) {
    std::vector<int32_t> written;
    for (int32_t i = 0; i < instruction.OperandCount(); ++i) {
        const TaOp* op = instruction.Operand(i);
        if (!op)
            continue;
        if (const TaOpReg* reg = op->AsReg()) {
            if ((!reg->IsIndirect() && instruction.WritesOperand(i)) || reg->ModifiesPointer())
                written.push_back(reg->Number());
        } else if (const TaOpRegPair* pair = op->AsRegPair()) {
            if (instruction.WritesOperand(i)) {
                written.push_back(pair->First());
                written.push_back(pair->First() + 1);
            }
        }
    }
    // A call of a runtime routine may write any register too.
    bool call = instruction.IsCall() || instruction.HasFlags(TaInstr::kLibraryCall);
    std::vector<WatchedRecord> waiting;
    for (WatchedRecord& w : watched_) {
        bool hit = call;
        for (int32_t r : w.registers)
            hit = hit || std::find(written.begin(), written.end(), r) != written.end();
        if (hit)
            instruction.DebugRecordsAfter().Add(w.record);
        else
            waiting.push_back(w);
    }
    watched_.swap(waiting);
}

void TaCodeGeneratorBase::EmitMove(TaOp* destination, TaOp* source, int32_t bits) {
    const TaOpReg* d = destination->AsReg();
    const TaOpReg* s = source->AsReg();
    if (d && s && !s->ModifiesPointer() && d->Number() == s->Number() && d->Size() == s->Size())
        return;
    const TaOpRegPair* dp = destination->AsRegPair();
    const TaOpRegPair* sp = source->AsRegPair();
    if (dp && sp && dp->First() == sp->First())
        return;
    if (bits == 32) {
        Emit(TaInstrNumber::MOVE, destination->SelectLow(), source->SelectLow());
        destination = destination->SelectHigh();
        source = source->SelectHigh();
    }
    Emit(TaInstrNumber::MOVE, destination, source);
}

void TaCodeGeneratorBase::SelectAccumulator(TaOp* accumulator) {
    int32_t index;
    if (const TaOpReg* reg = accumulator ? accumulator->AsReg() : nullptr)
        index = reg->Address();
    else if (const TaOpRegPair* pair = accumulator ? accumulator->AsRegPair() : nullptr)
        index = pair->Address();
    else {
        GeCheck(false, "missing register to select");
        return;
    }
    EmitSetAccumulatorPointer(index);
}

void TaCodeGeneratorBase::EmitSetAccumulatorPointer(int32_t index) {
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::AP, 8), NewTaOpImmediate8(index));
}

void TaCodeGeneratorBase::EmitSetDataPointerControl(int32_t a, int32_t b, int32_t c, int32_t d,
                                                    int32_t e) {
    if (IsMaxq68())
        return;
    auto orDefault = [](int32_t v, int32_t def) { return v == -1 ? def : v; };
    a = orDefault(a, 0);
    b = orDefault(b, 1);
    d = orDefault(d, 0);
    e = orDefault(e, 1);
    int32_t v = c | (a != 0) << 2 | (e != 0) << 3 | (b != 0) << 4 | (d != 0) << 6;
    EmitSetDataPointerControlValue(v);
}

void TaCodeGeneratorBase::EmitSetDataPointerControlValue(int32_t value) {
    if (IsMaxq68())
        return;
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8), NewTaOpImmediate8(value));
}

void TaCodeGeneratorBase::EmitSetDataPointerControlForCode(bool code) {
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8), NewTaOpImmediate8(code ? 0x58 : 0x18));
}

void TaCodeGeneratorBase::ExtendByte(TaOp* op, int32_t, int32_t parst) {
    if (ParstSizeInBits(parst) > 8)
        return;
    if (op->AsReg()) {
        if (ParstIsSigned(parst)) {
            EmitMove(GetTaOpReg(TaReg::GR, 16), op, 16);
            EmitMove(op, GetTaOpReg(TaReg::GRXL, 16), 16);
        } else {
            SelectAccumulator(op);
            Emit(TaInstrNumber::AND, op, NewTaOpImmediate16(0xFF));
        }
    } else if (TaOpImmediate* imm = op->AsImmediate()) {
        imm->SetValue(imm->Value().CastTo(16, 8, ParstIsSigned(parst)));
    }
}

void TaCodeGeneratorBase::EmitInlineAsm(int32_t id) {
    Emit(TaInstrNumber::INLINE_ASM, NewTaOpInlineAsm(id), nullptr);
}

EbkNode* TaCodeGeneratorBase::EmitSwitchNode(const BeSwitchTable* table, uintptr_t creator,
                                             EbkLabel* label, uint32_t size) {
    GeCheck(table != nullptr, "switch node without a switch table");
    return output_->NewSwitchNode(*table, creator, false, label, size, nullptr, false);
}

void TaCodeGeneratorBase::PlaceLabel(EbkLabel* label) {
    output_->NewLabelNode(label);
}

EbkCodeNode* TaCodeGeneratorBase::LastNode() {
    if (flushMarker_)
        return nullptr;
    EbkNode* node = output_->LastNode();
    return node ? node->AsCodeNode() : nullptr;
}

// --- Backtrace notes ----------------------------------------------------------

TaCodeGeneratorBase::BackendTargetRecord TaCodeGeneratorBase::BackendTarget() const {
    // Every MAXQ convention has its stack CFA from the core's resource set.
    TBeCfiResources* resources = TBeCfiResources::ForTarget();
    return BackendTargetRecord{resources ? resources->GetStackCfa() : CfiNameRef()};
}

void TaCodeGeneratorBase::NoteStackAdjust(int32_t delta, int32_t mode) {
    BtTransferList list;
    list.AddOffset(BackendTarget().StackCfa(), delta);
    AttachTransfers(list, mode);
}

void TaCodeGeneratorBase::AttachTransfers(const BtTransferList& list, int32_t mode) {
    if (!list.IsEmpty())
        output_->AddLastAnnotation(list, mode);
}

void TaCodeGeneratorBase::EmitBacktraceMarker(bool state) {
    Emit(TaInstrNumber::BTNOP, nullptr, nullptr);
    BtTransferList list;
    list.SetFlag(BackendTarget().StackCfa(), state);
    AttachTransfers(list, 0);
}

void TaCodeGeneratorBase::EmitBacktraceBlockStart() {
    EmitBacktraceMarker(false);
}

void TaCodeGeneratorBase::EmitBacktraceBlockEnd() {
    EmitBacktraceMarker(true);
}

// --- The function state ---------------------------------------------------------

TaFunctionCodeGeneratorBase::TaFunctionCodeGeneratorBase(EbkGraph* graph, BeStackUsage& usage,
                                                         BeFunctionInfo* function,
                                                         TCgInterface* cgInterface)
    : TaCodeGeneratorBase(graph), usage_(&usage), graph_(graph), stack_(&usage),
      function_(function), cgInterface_(cgInterface),
      stackOffset_(EctValueNumberRef::MakeUnknown(16)) {
    EbkFunctionInfo* info = graph ? graph->FunctionInfo() : nullptr;
    if (info && info->IsTargetInfo())
        functionInfo_ = static_cast<TEbkFunctionInfo*>(info);
}

TaFunctionCodeGeneratorBase::TaFunctionCodeGeneratorBase()
    : TaCodeGeneratorBase(nullptr), ownUsage_(std::make_unique<BeStackUsage>(nullptr)),
      usage_(ownUsage_.get()), stack_(ownUsage_.get()),
      stackOffset_(EctValueNumberRef::MakeUnknown(16)) {}

TaFunctionCodeGeneratorBase::~TaFunctionCodeGeneratorBase() = default;


PaType* TaFunctionCodeGeneratorBase::FunctionType() const {
    if (function_)
        return function_->FunctionType();
    PaSymbol* symbol = graph_ ? graph_->FunctionSymbol() : nullptr;
    return symbol ? symbol->Type() : nullptr;
}

bool TaFunctionCodeGeneratorBase::IsInterruptFunction() const {
    PaType* type = FunctionType();
    return type && type->HasAttribute0();
}

bool TaFunctionCodeGeneratorBase::IsMonitorFunction() const {
    PaType* type = FunctionType();
    return type && type->HasAttribute1();
}

bool TaFunctionCodeGeneratorBase::IsFarFunction() const {
    PaType* type = FunctionType();
    return type && type->HasMemoryAttribute() && type->MemoryAttribute() == kFarFuncMemory;
}

PaSymbol* TaFunctionCodeGeneratorBase::FunctionSymbol() const {
    return function_ ? function_->FunctionSymbol() : graph_ ? graph_->FunctionSymbol() : nullptr;
}

bool TaFunctionCodeGeneratorBase::IsMainFunction() const {
    return IsMainSymbol(FunctionSymbol());
}

bool TaFunctionCodeGeneratorBase::IsMainSymbol(PaSymbol* symbol) {
    auto* routine = dynamic_cast<PaFunctionSymbolQor*>(symbol);
    return routine && main_routine && routine->Routine() == main_routine;
}

void TaFunctionCodeGeneratorBase::EmitLibraryCall(int32_t id, TaOp* operand) {
    bool largeCode = TaTargetConfig::Instance && TaTargetConfig::Instance->IsLargeCodeModel();
    bool far = IsFarFunction() || (largeCode && id >= TaLibRoutineId::UtilMoveDP0 &&
                                   id <= TaLibRoutineId::UtilMoveFPDec);
    if (far)
        Emit(TaInstrNumber::FARCALL, NewTaOpLibrary(id, operand), NewTaOpImmediate8(0),
             TaInstr::kLibraryCall);
    else
        Emit(TaInstrNumber::CALL, NewTaOpLibrary(id, operand), nullptr, TaInstr::kLibraryCall);
}

void TaFunctionCodeGeneratorBase::CurrentSourceRange(DiSourceRange& out) const {
    if (!currentSourceRange_) {
        MsConsole::Instance().ReportInternalError("TCgInterface::CurrentSourceRange",
                                                  "Current source range not available");
        return;
    }
    out = *currentSourceRange_;
}

void TaFunctionCodeGeneratorBase::SetCurrentSourceRange(const DiSourceRange& range,
                                                        const DiRangeList* record) {
    currentSourceRange_ = range;
    if (record)
        Output()->NewStatementSyncNode(record->Copy(), nullptr);
}

// --- The stack model --------------------------------------------------------------

TaOp* TaFunctionCodeGeneratorBase::StackOffsetImmediate(int32_t n) {
    return NewTaOpImmediateFromValue(TaValueAdd16(stackOffset_, Const16(n)), 16);
}

TaOp* TaFunctionCodeGeneratorBase::StackWordImmediate(int32_t n) {
    EctValueNumberRef bytes = TaValueAdd16(stackOffset_, Const16(n));
    return NewTaOpImmediateFromValue(bytes.Div(EctValueNumber::MakeConstant(2)), 16);
}

TaInstr* TaFunctionCodeGeneratorBase::PrepareInstruction(TaInstr* instruction) {
    if (stack_.FindElement(kFrameMarker) == stack_.End())
        return instruction;
    for (int32_t i = 0; i < instruction->OperandCount(); ++i) {
        TaOp* op = instruction->Operand(i);
        TaOp* rebased = RebaseOperand(op);
        if (rebased != op)
            instruction->SetOperand(i, rebased);
    }
    return instruction;
}

TaOp* TaFunctionCodeGeneratorBase::RebaseOperand(TaOp* op) {
    if (!op)
        return op;
    uint32_t depth = stack_.SizeToElement(kFrameMarker);
    TaOp* rebased = op->Substitute(stackOffset_, EctValueNumber::MakeConstantData(depth));
    // Constants fold in 64 bits: a negative offset comes back to the
    // immediate's width.
    TaOpImmediate* imm = rebased != op ? rebased->AsImmediate() : nullptr;
    if (imm && imm->IsConstant() && imm->Size() < 64)
        imm->SetValue(EctValueNumber::MakeConstantData(imm->ConstantValue() &
                                                       EctBits::Mask(imm->Size())));
    return rebased;
}

int32_t TaFunctionCodeGeneratorBase::FreeAccumulator() const {
    TBeCallingConvention* convention = cgInterface_ ? cgInterface_->CallingConvention() : nullptr;
    BeArgumentLayout* layout = function_ ? function_->ArgumentLayout() : nullptr;
    TaRegisterMask free;
    if (!convention || !layout || !convention->ScratchRegistersWithoutArguments(*layout, free))
        return -1;
    for (int32_t reg = 0; reg < 64; ++reg)
        if (free.Contains(reg))
            return reg <= 31 ? reg : -1;
    return -1;
}

// One word at a time: a push of 0 or a drop through NUL.
void TaFunctionCodeGeneratorBase::AdjustWords(int32_t delta, int32_t words) {
    TaOpReg* dp1 = GetTaOpReg(TaReg::DP1, 16);
    for (int32_t i = 0; i < words; ++i) {
        if (delta < 0) {
            Emit(TaInstrNumber::MOVE, dp1->PreDecrement(), NewTaOpImmediate8(0));
            NoteStackAdjust(2, 0);
        } else {
            Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::NUL, 8), dp1->PostIncrement());
            NoteStackAdjust(-2, 0);
        }
    }
}

void TaFunctionCodeGeneratorBase::AdjustStack(int32_t delta, bool interrupt, bool registersBusy) {
    if (delta == 0)
        return;
    int32_t words = (delta < 0 ? -delta : delta) / 2;
    const TEbkFunctionInfo* info = FunctionInfo();
    TaOp* a0 = GetTaOpReg(TaReg::A0, 16);
    TaOp* gr = GetTaOpReg(TaReg::GR, 16);
    // Through A[0], saved in GR: the stack pointer changed by `words` in an
    // accumulator.
    auto throughA0 = [&](TaOp* sp, int32_t op) {
        Emit(TaInstrNumber::MOVE, gr, a0);
        Emit(TaInstrNumber::MOVE, a0, sp);
        SelectAccumulator(a0);
        Emit(op, a0, NewTaOpImmediate16(words));
        Emit(TaInstrNumber::MOVE, sp, a0);
        NoteStackAdjust(-delta, 0);
        Emit(TaInstrNumber::MOVE, a0, gr);
    };

    if (IsMaxq68()) {
        TaOp* sp = GetTaOpReg(TaReg::SP, 16);
        if (delta < 0 && words < 7) {
            for (int32_t i = 0; i < words; ++i) {
                Emit(TaInstrNumber::PUSH, NewTaOpImmediate16(0), nullptr);
                NoteStackAdjust(2, 0);
            }
        } else if (delta > 0 && words < 3) {
            for (int32_t i = 0; i < words; ++i) {
                Emit(TaInstrNumber::POP, GetTaOpReg(TaReg::NUL, 8), nullptr);
                NoteStackAdjust(-2, 0);
            }
        } else if (delta < 0) {
            throughA0(sp, TaInstrNumber::SUB);
        } else if (words > 255) {
            // OFFS holds 8 bits: a longer release goes through A[0] too.
            throughA0(sp, TaInstrNumber::ADD);
        } else {
            Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::BP, 16), sp);
            Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::OFFS, 8), NewTaOpImmediate16(words));
            Emit(TaInstrNumber::MOVE, sp, GetTaOpReg(TaReg::BPOffs, 16));
            NoteStackAdjust(-delta, 0);
        }
        return;
    }

    if (info && info->secondaryFlag && !interrupt && !registersBusy) {
        if (words <= 5) {
            AdjustWords(delta, words);
            return;
        }
        int32_t free = FreeAccumulator();
        bool borrowed = free < 0;
        TaOp* acc = borrowed ? a0 : GetTaOpReg(free, 16);
        if (borrowed)
            Emit(TaInstrNumber::MOVE, gr, a0);
        SelectAccumulator(acc);
        TaOp* dp1 = GetTaOpReg(TaReg::DP1, 16);
        Emit(TaInstrNumber::MOVE, acc, dp1);
        Emit(delta > 0 ? TaInstrNumber::ADD : TaInstrNumber::SUB, acc, NewTaOpImmediate16(words));
        Emit(TaInstrNumber::MOVE, dp1, acc);
        NoteStackAdjust(-delta, 0);
        if (borrowed)
            Emit(TaInstrNumber::MOVE, a0, gr);
        return;
    }

    // Inside the body any accumulator may hold a live value (a call's
    // result): a longer adjustment counts in LC[0], which holds nothing
    // between statements.
    if (words <= 2) {
        AdjustWords(delta, words);
        return;
    }
    TaOp* lc0 = GetTaOpReg(TaReg::LC0, 16);
    if (interrupt)
        Emit(TaInstrNumber::PUSH, lc0, nullptr);
    Emit(TaInstrNumber::MOVE, lc0, NewTaOpImmediate16(words));
    EmitBacktraceBlockStart();
    Emit(TaInstrNumber::PUSHBLOCK, NewTaOpImmediate16(delta), nullptr);
    NoteStackAdjust(-delta, 0);
    EmitBacktraceBlockEnd();
    if (interrupt)
        Emit(TaInstrNumber::POP, lc0, nullptr);
}

void TaFunctionCodeGeneratorBase::FlushStack(uint32_t limit) {
    SetFlushMarker();
    uint32_t released = stack_.SizeOfReleased();
    if (released < limit)
        return;
    stack_.PopReleased();
    if (released > 0)
        AdjustStack(static_cast<int32_t>(released), false, true);
}

void TaFunctionCodeGeneratorBase::FlushStackAndPlaceLabel(EbkLabel* label) {
    FlushStackAll();
    PlaceLabel(label);
}

TaOp* TaFunctionCodeGeneratorBase::SetUpFrameAccess(TaOp* base, TaOp* offset, TaOp* offs,
                                                    int32_t size, bool words) {
    EmitSetDataPointerControl(-1, -1, 0, -1, -1);
    Emit(TaInstrNumber::MOVE, base, GetTaOpReg(IsMaxq68() ? TaReg::SP : TaReg::DP1, 16));
    if (size == 8)
        EmitSetDataPointerControl(0, 0, 0, -1, -1);
    TaOp* rebased = RebaseOperand(offset);
    const TaOpImmediate* imm = rebased ? rebased->AsImmediate() : nullptr;
    GeCheck(imm && imm->IsConstant(), "Frame offset is not a constant");
    int32_t v = imm && imm->IsConstant() ? static_cast<int32_t>(imm->ConstantValue()) : 0;
    v /= size == 8 && !words ? 1 : 2;
    if (v > 254) {
        Emit(TaInstrNumber::MOVE, offs, NewTaOpImmediate8(254));
        uint32_t steps = static_cast<uint32_t>(v - 255) / 254 + 1;
        v -= static_cast<int32_t>(254 * steps);
        TaOp* bp = GetTaOpReg(TaReg::BP, 16);
        for (uint32_t i = 0; i < steps; ++i)
            Emit(TaInstrNumber::MOVE, bp, GetTaOpReg(TaReg::BPOffs, 16));
    }
    Emit(TaInstrNumber::MOVE, offs, NewTaOpImmediate8(v));
    return rebased;
}

// --- The code generator -----------------------------------------------------------

TaCodeGenerator* TaCodeGenerator::Current = nullptr;

TaCodeGenerator::TaCodeGenerator(EbkGraph& graph, BeStackUsage& functionUsage,
                                 BeStackUsage& moduleUsage, BeFunctionInfo* function,
                                 TCgInterface& cgInterface)
    : TaCodeGeneratorBase(&graph),
      TaFunctionCodeGeneratorBase(&graph, functionUsage, function, &cgInterface), graph_(graph),
      moduleUsage_(moduleUsage) {}
