/*
 * Supplies the MAXQ decisions and instructions that the general optimizing back end asks for. It
 * computes the optimization masks and the preserved registers, builds jumps, calls, returns and
 * fillers, and says which code may be moved into shared subroutines. Flags put on an instruction
 * when it is built are read again later: AcceptsNode and MakeTailJump tell calls apart by them.
 * The processor is looked up through the global TaTargetConfig::Instance in the cross-call code,
 * where a null configuration counts as not MAXQ68.
 */
#include "target/maxq/TEbkHandlers.h"

#include "backend/BeSegments.h"
#include "backend/TBeCallingConvention.h"
#include "console/MsConsole.h"
#include "output/OgOutput.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaSwitchType.h"
#include "target/maxq/TaTargetConfig.h"

#include <cstdlib>

// A variable counts as soon as it exists, even when it is empty or "0", and it can only remove
// bits. With YEMmaxq_NO_CROSS_JUMP set, 0x1179D loses 0xC and becomes 0x11791.
uint32_t GetOptimizationMask(uint32_t mask) {
    static const struct {
        const char* name;
        uint32_t bits;
    } kSwitches[] = {
        {"YEMmaxq_NO_CROSS_CALL", 0x2},          {"YEMmaxq_NO_CROSS_JUMP", 0xC},
        {"YEMmaxq_NO_MODULE_RELATIVES", 0x1000}, {"YEMmaxq_NO_PEEPHOLE", 0x400},
        {"YEMmaxq_NO_HOISTING", 0x10},
    };
    for (const auto& s : kSwitches)
        if (std::getenv(s.name))
            mask &= ~s.bits;
    return mask;
}

void TEbkFunctionInfo::FillPreservedRegisters(const TBeCallingConvention& convention,
                                              const BeArgumentLayout& signature) {
    preservedRegisters = TaRegisterMask();
    // A task preserves nothing; this test comes first, so it also wins over isInterrupt.
    if (isTask)
        return;
    for (int32_t reg = 0; reg <= TaReg::CP; ++reg) {
        // An interrupt function preserves every register up to CP. Otherwise SP is always
        // included, and so is DP1 unless the processor is MAXQ68, since it is the stack register
        // there; the convention decides the rest by the signature.
        if (isInterrupt || (reg == TaReg::DP1 && !convention.IsMaxq68()) || reg == TaReg::SP ||
            convention.IsPreserved(reg, signature))
            preservedRegisters.Add(reg);
    }
}

// Returns a reference to one mask shared by the whole process, so a caller can change it in place;
// it starts at 0.
uint32_t& TEbkOptimizationHandler::ModuleMask() {
    static uint32_t mask = 0;
    return mask;
}

void TEbkOptimizationHandler::StartModule() {
    // The environment is applied before normalizing: with YEMmaxq_NO_CROSS_CALL set, 0x1005 is
    // normalized instead of 0x1007.
    OrMask(NormalizeOptimizationMask(GetOptimizationMask(0x1007)));
}

uint32_t TEbkOptimizationHandler::ComputeFunctionMask(EbkGraph& graph) {
    auto* info = dynamic_cast<TEbkFunctionInfo*>(graph.FunctionInfo());
    uint32_t mask = 0;
    // Levels other than 3, 6 and 9 give an empty mask, as does a graph without this kind of
    // function info.
    switch (info ? info->optimizationLevel : 0) {
    case 3:
        mask = 0x380;
        break;
    case 6:
        mask = 0x10390;
        break;
    case 9:
        mask = 0x1179D;
        // No null check is needed here, because a null info selects level 0. When neither flag is
        // set, the mask becomes 0x1179F.
        if (!info->secondaryFlag && !info->noCrossCall)
            mask |= 0x2;
        break;
    default:
        break;
    }
    // The environment comes last, so it can also remove what the level has just added.
    mask = GetOptimizationMask(mask);
    graph.optimizationMask = mask;
    return mask;
}

EbkInstruction* TEbkInstructionHandler::MakeJump(EbkGraph*, EbkGraph*, EbkLabel* label) {
    auto* jump = new TaInstr(TaInstrNumber::JUMP, NewTaOpLabel(label), nullptr);
    jump->SetFlags(TaInstr::kUnconditional);
    return jump;
}

void TEbkInstructionHandler::EmitSwitchTable(OgSegmentPart& part, EbkSwitchNode& node) {
    // The table words are written by the lowering that made the table jump,
    // over the node's labels and values, at the width it was made for.
    EbkSwitchTable* table = node.Table();
    // The cast cannot check anything: creator must hold a pointer to a TaSwitchType.
    auto* type = table ? reinterpret_cast<TaSwitchType*>(table->creator) : nullptr;
    TaSwitchTypeIndexedTable* lowering = type ? type->AsIndexedTable() : nullptr;
    if (!lowering) {
        MsConsole::Instance().ReportInternalError("TEbkInstructionHandler::EmitSwitchTable",
                                                  "switch table without its lowering");
        return;
    }
    EbkGraph* graph = ContainingGraph(&node);
    // The output is looked up from the nearest source outwards: the graph's owner, then the
    // driver, then the instruction table.
    OgOutput* context = graph && graph->Owner() ? graph->Owner()->OutputGenerator() : nullptr;
    if (!context)
        context = Driver() ? Driver()->OutputGenerator() : TaInstrInfoTable::OutputGenerator();
    TaSwitchStatEbk stat(*table, lowering->Width());
    TaAssemblingTransceiver output(part, context);
    lowering->EmitTable(&output, stat);
}

void TEbkInstructionHandler::MakeFiller(EbkGraph& graph) {
    graph.SendInstruction(new TaInstr(TaInstrNumber::NOP, nullptr, nullptr));
}

OgSegmentPart* TEbkInstructionHandler::CreateSegmentPart(EbkGraph&, const BeSegment& segment,
                                                         uint32_t alignment, int functionKind,
                                                         int ordering, int root) {
    // Without an output generator the result is null after the report, so callers must be ready
    // for it.
    OgOutput* output = Driver() ? Driver()->OutputGenerator() : nullptr;
    if (!output) {
        MsConsole::Instance().ReportInternalError("TEbkInstructionHandler::CreateSegmentPart",
                                                  "no output generator");
        return nullptr;
    }
    return output->NewNormalSegmentPart(segment.name, alignment, segment.segmentType,
                                        functionKind, ordering, root);
}

EbkInstruction* TEbkCrossCallHandler::EmitReturn(EbkNodeContainer& container) {
    auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
    ret->SetFlags(TaInstr::kCrossReturn);
    container.SendInstruction(ret);
    return ret;
}

EbkInstruction* TEbkCrossCallHandler::EmitCall(EbkNodeContainer& container, EbkGraph*,
                                               EbkLabel* label) {
    auto* call = new TaInstr(TaInstrNumber::CALL, NewTaOpLabel(label), nullptr);
    call->SetFlags(TaInstr::kCrossCall);
    // SendInstruction may give no node; the call is then returned without the interprocedural
    // mark.
    if (EbkNode* node = container.SendInstruction(call))
        if (EbkCodeNode* code = node->AsCodeNode())
            code->flags |= EbkCodeNode::kInterprocedural;
    // Added after sending, so the instruction is sent with kCrossCall as its only flag.
    call->AddFlags(TaInstr::kCall);
    return call;
}

namespace {

// True for a BTNOP that has no object node before it.
bool OpensFrame(const EbkCodeNode& node) {
    const auto* I = TaInstrCast(node.Instruction());
    return I && I->Number() == TaInstrNumber::BTNOP && !EbkNode::PreviousObjectNode(&node);
}

} // namespace

bool TEbkCrossCallHandler::InstructionsEqual(EbkGraph& graphA, EbkGraph& graphB,
                                             const EbkCodeNode& a, const EbkCodeNode& b,
                                             const EbkInstruction& x, const EbkInstruction& y) {
    // One such node is enough to refuse the match, even if both instructions are identical.
    if (OpensFrame(a) || OpensFrame(b))
        return false;
    return EbkCrossCallHandler::InstructionsEqual(graphA, graphB, a, b, x, y);
}

// Tells whether an instruction may be part of a shared sequence. Jumps, returns and pushes or pops
// are refused first, then certain calls, and finally anything that names the stack register.
bool TEbkCrossCallHandler::AcceptsNode(const EbkCodeNode& node, bool) {
    const auto* I = TaInstrCast(node.Instruction());
    if (!I || I->HasFlags(TaInstr::kConditional | TaInstr::kUnconditional))
        return false;
    const TaTargetConfig* config = TaTargetConfig::Instance;
    bool maxq68 = config && config->IsMaxq68();
    switch (I->Number()) {
    case TaInstrNumber::RET:
    case TaInstrNumber::BTNOP:
    case TaInstrNumber::PUSH:
    case TaInstrNumber::POP:
    case TaInstrNumber::JUMP:
    case TaInstrNumber::RETI:
    case TaInstrNumber::DJNZ:
        return false;
    default:
        break;
    }
    bool farCall = I->Number() == TaInstrNumber::FARCALL;
    // A variadic far call is refused everywhere. In the small code model other far calls are
    // refused too, unless they go to the library or the processor is MAXQ68.
    if (farCall && (I->HasFlags(TaInstr::kVariadicFar) ||
                    (config && config->IsSmallCodeModel() &&
                     !I->HasFlags(TaInstr::kLibraryCall) && !maxq68)))
        return false;
    if (farCall || I->Number() == TaInstrNumber::CALL) {
        // A call without kCall is settled here and skips the operand test: it is accepted unless
        // it is a cross call.
        if (!I->HasFlags(TaInstr::kCall))
            return !I->HasFlags(TaInstr::kCrossCall);
        if (!I->GetAttachment() ||
            I->HasFlags(TaInstr::kCallProperty1 | TaInstr::kCallProperty2))
            return false;
    }
    // The stack register is SP on MAXQ68 and DP1 elsewhere. Operands are compared by group base,
    // so a register that shares this base is refused as well.
    const int32_t stack = maxq68 ? TaReg::SP : TaReg::DP1;
    for (int32_t i = 0; i < I->OperandCount(); ++i) {
        const TaOp* op = I->Operand(i);
        const TaOpReg* reg = op ? op->AsReg() : nullptr;
        if (reg && TaRegisterGroupBase(reg->Number()) == stack)
            return false;
    }
    return true;
}

// On processors other than MAXQ68, true for near and far calls that do not go to the library; on
// MAXQ68 it is false for every node.
bool TEbkCrossCallHandler::HoldsHardwareStack(const EbkCodeNode& node) {
    const TaTargetConfig* config = TaTargetConfig::Instance;
    const auto* I = TaInstrCast(node.Instruction());
    if (!I || (config && config->IsMaxq68()))
        return false;
    bool call = I->Number() == TaInstrNumber::CALL || I->Number() == TaInstrNumber::FARCALL;
    return call && !I->HasFlags(TaInstr::kLibraryCall);
}

// Turns a call followed by a return into a jump. It refuses MAXQ68, subroutine graphs and cross
// calls, and changes nothing when it returns false.
bool TEbkCrossCallHandler::MakeTailJump(EbkCodeNode& callNode, EbkCodeNode& returnNode) {
    const TaTargetConfig* config = TaTargetConfig::Instance;
    const auto* call = TaInstrCast(callNode.Instruction());
    const auto* ret = TaInstrCast(returnNode.Instruction());
    if ((config && config->IsMaxq68()) || !call || !ret || ret->Number() != TaInstrNumber::RET)
        return false;
    EbkGraph* graph = ContainingGraph(&callNode);
    if (!graph || graph->IsSubroutine() || call->HasFlags(TaInstr::kCrossCall))
        return false;
    // Copying the call keeps its operands, so the jump has the same destination.
    auto* jump = new TaInstr(*call);
    jump->SetNumber(TaInstrNumber::JUMP);
    // The two masks share no bit: call flags 0x0F and return flags 0x12 give 0x0D and 0x12,
    // together 0x1F. The return node itself is left as it is.
    jump->SetFlags((call->FlagWord() & 0xD) | (ret->FlagWord() & 0x12));
    callNode.SetInstruction(jump);
    return true;
}
