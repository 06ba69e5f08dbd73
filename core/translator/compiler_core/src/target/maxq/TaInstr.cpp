/*
 * Holds the properties of the MAXQ instructions in a table and implements the instruction object
 * that the graph compares, measures, prints and assembles. An instruction has up to two operands,
 * acquired when set and released when replaced or destroyed. Measuring and assembling both try
 * Expand first and fall back to the instruction's own text, and IsLongForm picks the branch form
 * for both, which keeps the two sizes in step. Sizes come from an output generator that has to be
 * registered before ordinary instructions are measured. Inline assembler blocks are kept in a list
 * of their own, and the instruction refers to them by id.
 */
#include "target/maxq/TaInstr.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TaOperands.h"
#include "util/GeCheck.h"

#include <deque>

// --- The instruction table ----------------------------------------------------

namespace {

// Access masks for the operand columns below: ADD has {RW, R} because it updates its first
// operand, MOVE has {W, R} because it overwrites it. The rows must stay in the order of
// TaInstrNumber, as two swapped rows would still compile.
constexpr uint8_t R = TaInstrInfo::kRead, W = TaInstrInfo::kWrite, RW = R | W, N = 0;

// Indexed by instruction number.
const TaInstrInfo kInstrInfo[TaInstrNumber::Count] = {
    {"NOP", 16, false, {N, N}, N, false},
    {"RET", 16, false, {N, N}, N, false},
    {"DC8", 8, false, {N, N}, N, false},
    {"DC16", 16, false, {N, N}, N, false},
    {"DC32", 32, false, {N, N}, N, false},
    {"REQUIRE", 16, false, {N, N}, N, false},
    {"", 16, true, {N, N}, N, false},
    {"// BTNOP", 16, false, {N, N}, N, false},
    {"MOVE", 0, false, {W, R}, N, false},
    {"ADD", 16, false, {RW, R}, W, true},
    {"ADDC", 16, false, {RW, R}, RW, true},
    {"AND", 16, false, {RW, R}, N, true},
    {"OR", 16, false, {RW, R}, N, true},
    {"SUB", 16, false, {RW, R}, W, true},
    {"SUBB", 16, false, {RW, R}, RW, true},
    {"XOR", 16, false, {RW, R}, N, true},
    {"CMP", 16, false, {R, R}, N, true},
    {"CPL", 16, false, {RW, N}, N, true},
    {"NEG", 16, false, {RW, N}, N, true},
    {"SLA", 16, false, {RW, N}, W, true},
    {"SLA2", 16, false, {RW, N}, W, true},
    {"SLA4", 16, false, {RW, N}, W, true},
    {"RL", 16, false, {RW, N}, N, true},
    {"RLC", 16, false, {RW, N}, RW, true},
    {"SRA", 16, false, {RW, N}, W, true},
    {"SRA2", 16, false, {RW, N}, W, true},
    {"SRA4", 16, false, {RW, N}, W, true},
    {"SR", 16, false, {RW, N}, W, true},
    {"RR", 16, false, {RW, N}, N, true},
    {"RRC", 16, false, {RW, N}, RW, true},
    {"XCH", 16, false, {RW, N}, N, true},
    {"XCHN", 16, false, {RW, N}, N, true},
    {"PUSH", 16, false, {R, N}, N, false},
    {"POP", 16, false, {W, N}, N, false},
    {"JUMP", 16, false, {R, R}, N, false},
    {"CALL", 16, false, {R, N}, W, false},
    {"FARCALL", 16, false, {R, N}, W, false},
    {"RETI", 16, false, {N, N}, N, false},
    {"DJNZ", 16, false, {RW, R}, N, false},
    {"PUSHBLOCK", 16, false, {N, N}, N, false},
};

// Stands in for a number outside the table, so that Lookup can return a reference in that case
// too.
const TaInstrInfo kMissingInfo = {"", 16, false, {N, N}, N, false};

OgOutput*& OutputGeneratorSlot() {
    static OgOutput* output = nullptr;
    return output;
}

// A deque keeps its elements in place on push_back, so pointers handed out by TaInlineAsmBlock
// survive later registrations; a vector could move them.
std::deque<OgInlineAssemblerStatement>& InlineBlocks() {
    static std::deque<OgInlineAssemblerStatement> blocks;
    return blocks;
}

// A missing generator is reported, but null is still returned, so callers have to test the result.
OgOutput* SizingOutput() {
    OgOutput* output = TaInstrInfoTable::OutputGenerator();
    if (!output)
        MsConsole::Instance().ReportInternalError(
            "TaInstr::ByteCount", "No output generator to measure instructions with");
    return output;
}

// An unknown block or a missing output counts as 0 bytes.
uint32_t InlineBlockSize(const TaOp* op, OgOutput* output) {
    const TaOpInlineAsm* block = op ? op->AsInlineAsm() : nullptr;
    const OgInlineAssemblerStatement* statement = block ? TaInlineAsmBlock(block->Id()) : nullptr;
    GeCheck(statement, "Unknown inline assembler block");
    return statement && output ? output->MeasureInlineStatement(*statement, 0) : 0;
}

} // namespace

const TaInstrInfo& TaInstrInfoTable::Lookup(int32_t number) {
    if (number < 0 || number >= TaInstrNumber::Count) {
        GeCheck(false, "Information about instruction missing.");
        return kMissingInfo;
    }
    return kInstrInfo[number];
}

void TaInstrInfoTable::SetOutputGenerator(OgOutput* output) {
    OutputGeneratorSlot() = output;
}

OgOutput* TaInstrInfoTable::OutputGenerator() {
    return OutputGeneratorSlot();
}

// Stores a copy and returns its position as the id, the first block getting 0. Blocks are not
// removed, so an id stays valid.
int32_t TaRegisterInlineAsmBlock(const OgInlineAssemblerStatement& statement) {
    InlineBlocks().push_back(statement);
    return static_cast<int32_t>(InlineBlocks().size() - 1);
}

const OgInlineAssemblerStatement* TaInlineAsmBlock(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= InlineBlocks().size())
        return nullptr;
    return &InlineBlocks()[static_cast<size_t>(id)];
}

// --- Construction -------------------------------------------------------------

TaInstr::TaInstr(int32_t number, TaOp* first, TaOp* second)
    : number_(number), operands_{first, second} {
    if (first)
        ++count_;
    if (second) {
        // A second operand alone is rejected: the instruction is left with a count of 0 and the
        // operand is not acquired.
        if (!first) {
            MsConsole::Instance().ReportInternalError("TaInstr::TaInstr", "Missing operand.");
            operands_[1] = nullptr;
            return;
        }
        ++count_;
    }
    // Acquiring waits until the count is settled, because the destructor releases exactly the
    // first count_ operands.
    for (int32_t i = 0; i < count_; ++i)
        operands_[i] = TaOp::Acquire(operands_[i]);
}

// Operands are acquired again and the attachment is duplicated, since each destructor releases its
// operands and deletes its attachment; a shared attachment would be deleted twice.
TaInstr::TaInstr(const TaInstr& other)
    : EbkInstruction(other), number_(other.number_), flags_(other.flags_), count_(other.count_),
      attachment_(other.attachment_ ? new TaInstrAttachment(*other.attachment_) : nullptr) {
    for (int32_t i = 0; i < count_; ++i)
        operands_[i] = TaOp::Acquire(other.operands_[i]);
}

TaInstr::~TaInstr() {
    for (int32_t i = 0; i < count_; ++i)
        TaOp::Release(operands_[i]);
    delete attachment_;
}

// Replaces an operand, appends one when index equals the count, or drops the last one when op is
// null. With two operands, SetOperand(1, nullptr) leaves a count of 1; a null at the position
// after the last operand changes nothing.
void TaInstr::SetOperand(int32_t index, TaOp* op) {
    if (index < count_) {
        // Without this exit, releasing the operand first could destroy the very object that is
        // about to be acquired again.
        if (operands_[index] == op)
            return;
        TaOp::Release(operands_[index]);
        operands_[index] = nullptr;
    }
    if (!op) {
        GeCheck(index >= count_ - 1, "Zeroing non-last operand.");
        if (index == count_ - 1)
            --count_;
        return;
    }
    // There are two slots and no gaps: slot 1 can be filled only once slot 0 is.
    if (index > count_ || index > 1) {
        GeCheck(false, "Adding operand byond end.");
        return;
    }
    operands_[index] = TaOp::Acquire(op);
    if (index == count_)
        ++count_;
}

// Takes ownership and deletes the previous attachment, except when the same pointer is set again.
// Null removes it.
void TaInstr::SetAttachment(TaInstrAttachment* attachment) {
    if (attachment != attachment_)
        delete attachment_;
    attachment_ = attachment;
}

// A conditional JUMP keeps its condition, and DJNZ its counter, in operand 0, which moves the
// target to operand 1. For JUMP the kConditional flag alone decides, so it has to agree with the
// operands.
int32_t TaInstr::TargetOperandIndex() const {
    if (number_ == TaInstrNumber::JUMP)
        return HasFlags(kConditional) ? 1 : 0;
    return number_ == TaInstrNumber::DJNZ ? 1 : 0;
}

// --- Graph queries ------------------------------------------------------------

bool TaInstr::IsEqual(const EbkInstruction& other) const {
    const TaInstr* o = TaInstrCast(&other);
    if (!o || o->number_ != number_ || o->count_ != count_ || o->flags_ != flags_)
        return false;
    for (int32_t i = 0; i < count_; ++i)
        if (!operands_[i]->Matches(*o->operands_[i], true))
            return false;
    // Two calls of one target are equal only when they read and write the
    // same registers: the argument registers belong to each call's own type.
    if ((attachment_ == nullptr) != (o->attachment_ == nullptr))
        return false;
    // Contents are compared, not pointers, because every copy of an instruction has an attachment
    // of its own.
    return !attachment_ || (attachment_->reads == o->attachment_->reads &&
                            attachment_->writes == o->attachment_->writes);
}

// Of the fields IsEqual compares, those that are cheap to read: registers,
// immediate values and labels are what tell most instructions of a kind
// apart (calls of many different routines share everything but the label).
uint64_t TaInstr::EqualityKey() const {
    // Attachments are left out and other operand kinds add 0, so different instructions can share
    // a key; only IsEqual proves equality.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(number_)) << 32) ^
                   (static_cast<uint64_t>(flags_) << 8) ^ static_cast<uint64_t>(count_);
    for (int32_t i = 0; i < count_; ++i) {
        uint64_t part = 0;
        if (const TaOpReg* reg = operands_[i]->AsReg())
            part = static_cast<uint64_t>(reg->Number()) + 1;
        else if (const TaOpImmediate* immediate = operands_[i]->AsImmediate())
            part = reinterpret_cast<uintptr_t>(immediate->Value().Get()) ^
                   static_cast<uint64_t>(immediate->Size());
        else if (const TaOpLabel* label = operands_[i]->AsLabel())
            part = (reinterpret_cast<uintptr_t>(label->Value().Get()) << 3) ^
                   (uint64_t{label->b} | uint64_t{label->w} << 1 | uint64_t{label->half} << 2);
        // Multiplying before adding makes the operand order count, so exchanged operands normally
        // give another key. The unsigned arithmetic wraps by definition.
        key = key * 0x9E3779B97F4A7C15ull + part;
    }
    return key;
}

// Orders by instruction number alone: two MOVEs with different operands are neither less nor equal
// to each other.
bool TaInstr::LessThan(const EbkInstruction& other) const {
    const TaInstr* o = TaInstrCast(&other);
    return o && number_ < o->number_;
}

// A short branch reaches distances from -253 to 255. From span 4 on, no distance is out of range.
bool TaInstr::IsOutOfRange(int distance, int span) const {
    return span < 4 && (distance <= -254 || distance >= 256);
}

namespace {

// Two conditional branches on the same condition.
bool SameCondition(const TaInstr& a, const TaInstr& b) {
    return a.Operand(0) && b.Operand(0) && a.Operand(0)->Equals(*b.Operand(0));
}

} // namespace

bool TaInstr::IsSameKindOfBranch(const EbkInstruction& other) const {
    const TaInstr* o = TaInstrCast(&other);
    if (!o)
        return false;
    // An unconditional branch matches only another unconditional one; operand 0 is compared only
    // when both are conditional.
    bool mine = IsUnconditionalBranch(), theirs = o->IsUnconditionalBranch();
    if (mine || theirs)
        return mine && theirs;
    return SameCondition(*this, *o);
}

bool TaInstr::IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction& other) const {
    const TaInstr* o = TaInstrCast(&other);
    if (!o)
        return false;
    // The other branch must be taken whenever this one is, so the test is not symmetric: a jump on
    // C is covered by a plain jump, but not the reverse.
    if (o->IsUnconditionalBranch())
        return true;
    if (IsUnconditionalBranch())
        return false;
    return SameCondition(*this, *o);
}

// Gives an empty address when the target is no label, such as a register; IsDirectCall relies on
// this to tell direct calls from indirect ones.
CgAddress TaInstr::Address() const {
    const TaOp* target = Target();
    const TaOpLabel* label = target ? target->AsLabel() : nullptr;
    return label ? label->Address() : CgAddress();
}

EbkLabel* TaInstr::Destination() const {
    const TaOp* target = Target();
    const TaOpLabel* label = target ? target->AsLabel() : nullptr;
    return label ? label->Address().GetLabel() : nullptr;
}

// Only the target operand is replaced; a condition or loop counter in operand 0 stays.
void TaInstr::SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) {
    SetOperand(TargetOperandIndex(), NewTaOpLabel(label));
}

bool TaInstr::IsDirectCall(int) const {
    return HasFlags(kCall) && !Address().IsNull();
}

EbkInstruction* TaInstr::InvertConditional() const {
    const TaOpCond* cond = operands_[0] ? operands_[0]->AsCond() : nullptr;
    if (!cond) {
        GeCheck(false, "InvertConditional: not a conditional");
        return nullptr;
    }
    // S is treated as having no inverse. Null is then a regular answer that the caller must
    // handle, unlike the failed check above.
    if (cond->Code() == TaCond::S)
        return nullptr;
    // The copy keeps target and flags, and this instruction stays unchanged.
    TaInstr* copy = new TaInstr(*this);
    copy->SetOperand(0, NewTaOpCond(TaConditionCode::Inverted(cond->Code()), cond->Register()));
    return copy;
}

// --- Text and sizes -----------------------------------------------------------

bool TaInstr::IsLongForm(int span) const {
    // A span of 0 means that no size is known yet. A JUMP to a label is then short unless kLong is
    // set, while a CALL to a label is long unless kShort is set. At span 2 both are short without
    // kLong, and at 4 both are long. A kReturn jump is long at any span, and a CALL is short
    // through a register but long to a library routine.
    switch (number_) {
    case TaInstrNumber::JUMP:
    case TaInstrNumber::DJNZ: {
        const TaOp* target = Target();
        return (target && target->AsLabel() && (HasFlags(kLong) || span > 2)) ||
               HasFlags(kReturn);
    }
    case TaInstrNumber::CALL: {
        const TaOp* target = Target();
        if (target && target->AsLabel())
            return HasFlags(kLong) || span > 2 || (!HasFlags(kShort) && span != 2);
        return !(target && target->AsReg());
    }
    default:
        return false;
    }
}

// Returns 0 when the mnemonic does not settle the size, for instance with a register target; the
// caller then has to measure the text.
int TaInstr::FixedBranchSize(int span) const {
    if (number_ != TaInstrNumber::JUMP && number_ != TaInstrNumber::DJNZ &&
        number_ != TaInstrNumber::CALL)
        return 0;
    int32_t index = TargetOperandIndex();
    const TaOp* target = Target();
    if (!target || !target->AsLabel() || index != count_ - 1)
        return 0;
    return IsLongForm(span) ? 4 : 2;
}

void TaInstr::AppendText(std::string& text, OgOutput* context, int span) const {
    const TaInstrInfo& info = Info();
    text += '\t';
    // The prefix selects the form, giving SJUMP or LJUMP. FARCALL gets none.
    if (number_ == TaInstrNumber::JUMP || number_ == TaInstrNumber::DJNZ ||
        number_ == TaInstrNumber::CALL)
        text += IsLongForm(span) ? 'L' : 'S';
    text += info.mnemonic;
    // The accumulator in operand 0 is not written out: ADD prints just its source, and CPL prints
    // no operand.
    int32_t i = info.implicitAccumulator ? 1 : 0;
    if (info.rawText && i < count_) {
        text += operands_[i]->ToText(TaOpPrintOptions{context, 0, false});
        ++i;
    }
    for (int32_t first = i; i < count_; ++i) {
        text += i == first ? "\t" : ", ";
        text += operands_[i]->ToText(TaOpPrintOptions{context, i, false});
    }
}

std::string TaInstr::Text(OgOutput* context, int span) const {
    std::string text;
    AppendText(text, context, span);
    return text;
}

void TaInstr::Print(std::string& text) const {
    AppendText(text, nullptr, 0);
    text += '\n';
}

int TaInstr::ByteCount() const {
    // Ordinary branches have no expansion and skip the counter. FARCALL is named so that it is
    // expanded even if it counts as a branch.
    if (!IsBranch() || number_ == TaInstrNumber::FARCALL) {
        EbkByteCountingCodeTransceiver counter;
        if (Expand(counter))
            return static_cast<int>(counter.ByteTotal());
    }
    OgOutput* output = SizingOutput();
    if (number_ == TaInstrNumber::INLINE_ASM)
        return static_cast<int>(InlineBlockSize(operands_[0], output));
    // A branch to a label needs no assembler run, nor its text: its mnemonic
    // fixes the size, and the label is marked used as measuring it would.
    if (int size = output ? FixedBranchSize(0) : 0) {
        std::string name =
            operands_[count_ - 1]->ToText(TaOpPrintOptions{output, count_ - 1, false});
        return static_cast<int>(output->MeasureFixedSize(static_cast<uint32_t>(size), name));
    }
    // Span 0 is used here as well, so the text has the default form that IsLongForm picks.
    std::string text = Text(output, 0);
    if (!output)
        return 0;
    return static_cast<int>(output->MeasureAssemblerText(text, 0));
}

// --- Assembly -----------------------------------------------------------------

void TaInstr::Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode& node) const {
    // The generator of the graph's owner is preferred, with the registered one as fallback. The
    // node's size goes along as the size the code must have.
    OgOutput* module = graph.Owner() ? graph.Owner()->OutputGenerator() : nullptr;
    AssembleSized(part, module ? module : TaInstrInfoTable::OutputGenerator(), node.Size());
}

void TaInstr::AssembleSized(OgSegmentPart& part, OgOutput* context, uint32_t size) const {
    // The start is remembered because an expansion may append several instructions, and their sum
    // is checked against the planned size. A size of 0 means unknown and skips the check.
    uint32_t start = part.Size();
    TaAssemblingTransceiver assembler(part, context);
    if (!Expand(assembler))
        AssembleText(part, context, size);
    if (size > 0 && part.Size() - start != size)
        GeCheck(false, "Compiler and assembler instruction size mismatch.");
}

void TaInstr::AssembleText(OgSegmentPart& part, OgOutput* context, uint32_t size) const {
    if (number_ == TaInstrNumber::INLINE_ASM) {
        const TaOpInlineAsm* block = operands_[0] ? operands_[0]->AsInlineAsm() : nullptr;
        const OgInlineAssemblerStatement* statement =
            block ? TaInlineAsmBlock(block->Id()) : nullptr;
        GeCheck(statement, "Unknown inline assembler block");
        if (statement)
            part.AddInlineAssemblerStatement(*statement);
        return;
    }
    // The planned size serves as the span, so a branch sized at 4 bytes prints its L form and one
    // sized at 2 its S form, unless flags force the long one.
    std::string text = Text(context, static_cast<int>(size));
    // Instructions from an expansion arrive with size 0 and are measured here; without a context
    // the 0 is passed on.
    if (size == 0 && context)
        size = context->MeasureAssemblerText(text, 0);
    part.AddText(text, size);
}

// Takes ownership: the instruction is turned into text at once and deleted, and null is returned
// as no graph node exists for it. It is not expanded again, so an expansion must emit real
// instructions only.
EbkNode* TaAssemblingTransceiver::SendInstruction(EbkInstruction* instruction) {
    if (const TaInstr* instr = TaInstrCast(instruction))
        instr->AssembleText(part_, context_, 0);
    delete instruction;
    return nullptr;
}
