#pragma once

// MAXQ instructions as the instruction graph holds them: an instruction
// number (one per mnemonic or pseudo-instruction), a flag word, at most two
// operands and the registers a call reads and writes. What depends on the
// number alone comes from one table. Sizes are never computed here: the
// instruction is printed as assembler text and the output measures the text.

#include "lowlevel/graph/EbkInstruction.h"
#include "target/maxq/TaRegisters.h"

#include <cstdint>
#include <string>
#include <typeinfo>

class OgOutput;
class OgSegmentPart;
class TaOp;
struct OgInlineAssemblerStatement;

namespace TaInstrNumber {
enum : int32_t {
    NOP = 0,
    RET = 1,
    DC8 = 2,
    DC16 = 3,
    DC32 = 4,
    REQUIRE = 5,
    INLINE_ASM = 6,
    BTNOP = 7,
    MOVE = 8,
    ADD = 9,
    ADDC = 10,
    AND = 11,
    OR = 12,
    SUB = 13,
    SUBB = 14,
    XOR = 15,
    CMP = 16,
    CPL = 17,
    NEG = 18,
    SLA = 19,
    SLA2 = 20,
    SLA4 = 21,
    RL = 22,
    RLC = 23,
    SRA = 24,
    SRA2 = 25,
    SRA4 = 26,
    SR = 27,
    RR = 28,
    RRC = 29,
    XCH = 30,
    XCHN = 31,
    PUSH = 32,
    POP = 33,
    JUMP = 34,
    CALL = 35,
    FARCALL = 36,
    RETI = 37,
    DJNZ = 38,
    PUSHBLOCK = 39,
    Count = 40,
};
}

// What the table knows of one instruction number.
struct TaInstrInfo {
    enum Access : uint8_t { kRead = 1, kWrite = 2 };
    const char* mnemonic;
    int32_t width;          // bits; 0: the operands' own size
    bool rawText;           // the first operand is printed in place of the mnemonic
    uint8_t access[2];      // of the first and the second operand
    uint8_t carry;          // access of the carry flag
    bool implicitAccumulator; // the first operand is the accumulator AP selects
};

class TaInstrInfoTable {
public:
    // "Information about instruction missing." for a number without an entry
    // (the answer is then an entry without mnemonic).
    static const TaInstrInfo& Lookup(int32_t number);
    // The output that measures instruction texts; set when a module starts.
    static void SetOutputGenerator(OgOutput* output);
    static OgOutput* OutputGenerator();
};

// The registers a call reads and the registers it writes.
struct TaInstrAttachment {
    TaResourceSet reads;
    TaResourceSet writes;
};

// Inline assembler statements by the id their instructions carry.
int32_t TaRegisterInlineAsmBlock(const OgInlineAssemblerStatement& statement);
// Null for an id that names no block.
const OgInlineAssemblerStatement* TaInlineAsmBlock(int32_t id);

class TaInstr final : public EbkInstruction {
public:
    enum Flags : uint32_t {
        kCall = 0x1,
        kReturn = 0x2,
        kLibraryCall = 0x4,
        kCrossCall = 0x8,
        kCrossReturn = 0x10,
        kConditional = 0x20,
        kUnconditional = 0x40,
        kLong = 0x80,
        kShort = 0x100,
        kVariadicFar = 0x200,
        kChangesAp = 0x400,
        kVolatile = 0x800,
        kCallProperty1 = 0x1000,
        kCallProperty2 = 0x2000,
    };

    // Counts and acquires the operands; a second operand without a first
    // reports "Missing operand.".
    TaInstr(int32_t number, TaOp* first, TaOp* second);
    // The copy form: same number, flags and count, a copy of the attachment,
    // every operand acquired anew.
    TaInstr(const TaInstr& other);
    TaInstr& operator=(const TaInstr&) = delete;
    // Releases the operands.
    ~TaInstr() override;

    // EbkInstruction
    bool IsEqual(const EbkInstruction& other) const override;
    uint64_t EqualityKey() const override;
    bool LessThan(const EbkInstruction& other) const override;
    EbkInstruction* Clone() const override { return new TaInstr(*this); }
    int ByteCount() const override;
    int ShortestSpan() const override;
    int NextSpan(int span) const override;
    bool IsOutOfRange(int distance, int span) const override;
    bool IsConditionalBranch() const override { return HasFlags(kConditional); }
    bool IsUnconditionalBranch() const override { return HasFlags(kUnconditional); }
    bool IsSameKindOfBranch(const EbkInstruction& other) const override;
    bool IsCall() const override { return HasFlags(kCall | kCrossCall); }
    CgAddress Address() const override;
    bool IsReturn(int) const override { return HasFlags(kReturn | kCrossReturn); }
    EbkLabel* Destination() const override;
    void Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode& node) const override;
    EbkInstruction* InvertConditional() const override;
    void SetDestination(EbkGraph* branchGraph, EbkGraph* labelGraph, EbkLabel* label) override;
    bool IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction& other) const override;
    bool IsDirectCall(int) const override;
    void Print(std::string& text) const override;

    void SetOperand(int32_t index, TaOp* op);
    TaOp* Operand(int32_t index) const { return index >= 0 && index < 2 ? operands_[index] : nullptr; }
    int32_t OperandCount() const { return count_; }
    int32_t Number() const { return number_; }
    void SetNumber(int32_t number) { number_ = number; }
    uint32_t FlagWord() const { return flags_; }
    bool HasFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
    void AddFlags(uint32_t bits) { flags_ |= bits; }
    void SetFlags(uint32_t word) { flags_ = word; }
    TaInstrAttachment* GetAttachment() const { return attachment_; }
    // Takes the attachment; the old one is deleted.
    void SetAttachment(TaInstrAttachment* attachment);

    // The index of the branch target: for JUMP 1 when conditional, for DJNZ
    // 1, else 0.
    int32_t TargetOperandIndex() const;
    const char* Mnemonic() const { return Info().mnemonic; }
    bool IsRawText() const { return Info().rawText; }
    bool ReadsOperand(int32_t index) const { return Info().access[index] & TaInstrInfo::kRead; }
    bool WritesOperand(int32_t index) const { return Info().access[index] & TaInstrInfo::kWrite; }
    bool ReadsCarry() const { return Info().carry & TaInstrInfo::kRead; }
    bool WritesCarry() const { return Info().carry & TaInstrInfo::kWrite; }
    bool HasImplicitAccumulator() const { return Info().implicitAccumulator; }
    int32_t OperandWidth() const { return Info().width; }

    // The assembler text: a tab, the mnemonic with its S or L form prefix
    // (span: the byte size the graph gave the instruction, 0 for none), a tab
    // and the operands separated by ", ".
    void AppendText(std::string& text, OgOutput* context, int span) const;
    std::string Text(OgOutput* context, int span) const;
    // Hands the instruction to the code output with its size (measured when
    // 0).
    void AssembleText(OgSegmentPart& part, OgOutput* context, uint32_t size) const;
    // FARCALL and PUSHBLOCK: sends the real instructions they stand for to
    // the sink and answers true; false for every other number.
    bool Expand(EbkTransceiver& output) const;

    // Assembles into the code output and checks the bytes against the size
    // the graph gave the instruction (none when 0).
    void AssembleSized(OgSegmentPart& part, OgOutput* context, uint32_t size) const;

private:
    const TaInstrInfo& Info() const { return TaInstrInfoTable::Lookup(number_); }
    bool IsLongForm(int span) const;
    // 2 or 4 for a jump, call or loop branch to a label, whose short or long
    // mnemonic fixes its size; 0 for other instructions.
    int FixedBranchSize(int span) const;
    const TaOp* Target() const { return Operand(TargetOperandIndex()); }

    int32_t number_;
    uint32_t flags_ = 0;
    int32_t count_ = 0;
    TaOp* operands_[2] = {nullptr, nullptr};
    TaInstrAttachment* attachment_ = nullptr;
};

// The instruction as a TaInstr, else null. TaInstr has no subclasses, so a
// test of the dynamic type answers what dynamic_cast would, at the cost of a
// comparison.
inline const TaInstr* TaInstrCast(const EbkInstruction* instruction) {
    return instruction && typeid(*instruction) == typeid(TaInstr)
               ? static_cast<const TaInstr*>(instruction)
               : nullptr;
}
inline TaInstr* TaInstrCast(EbkInstruction* instruction) {
    return const_cast<TaInstr*>(TaInstrCast(static_cast<const EbkInstruction*>(instruction)));
}

// Assembles every instruction sent to it into a code output at once.
class TaAssemblingTransceiver : public EbkTransceiver {
public:
    TaAssemblingTransceiver(OgSegmentPart& part, OgOutput* context)
        : part_(part), context_(context) {}
    EbkNode* SendInstruction(EbkInstruction* instruction) override;

private:
    OgSegmentPart& part_;
    OgOutput* context_;
};
