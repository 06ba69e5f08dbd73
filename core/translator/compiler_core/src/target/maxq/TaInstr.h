#pragma once
// Stand-in: the MAXQ operand and instruction classes as far as the back end
// makes instructions before the MAXQ code generator exists: the REQUIRE
// pseudo-instruction of a runtime-library routine, and jumps and fillers that
// the module optimizations ask for. Only REQUIRE can be encoded; any other
// instruction reports that MAXQ code cannot be encoded yet.

#include "lowlevel/graph/EbkInstruction.h"

#include <cstdint>
#include <memory>
#include <string>

class EbkLabel;
class OgOutput;

// An operand of a MAXQ instruction.
class TaOp {
public:
    virtual ~TaOp() = default;
    virtual TaOp* Clone() const = 0;
    virtual bool IsEqual(const TaOp& other) const = 0;
    // The operand as the assembler reads it.
    virtual std::string Text(OgOutput* output) const = 0;
    virtual EbkLabel* Label() const { return nullptr; }
};

// A runtime-library routine, by its number in the routine table.
class TaOpLibrary : public TaOp {
public:
    explicit TaOpLibrary(int32_t routine) : routine_(routine) {}
    TaOp* Clone() const override { return new TaOpLibrary(routine_); }
    bool IsEqual(const TaOp& other) const override;
    std::string Text(OgOutput* output) const override;
    int32_t Routine() const { return routine_; }

private:
    int32_t routine_;
};

// A code label of the instruction graph.
class TaOpLabel : public TaOp {
public:
    explicit TaOpLabel(EbkLabel* label) : label_(label) {}
    TaOp* Clone() const override { return new TaOpLabel(label_); }
    bool IsEqual(const TaOp& other) const override;
    std::string Text(OgOutput* output) const override;
    EbkLabel* Label() const override { return label_; }

private:
    EbkLabel* label_;
};

// MAXQ instruction kinds the back end names.
namespace TaInstrKind {
enum : int32_t { NOP = 0, RET = 1, REQUIRE = 5, JUMP = 34, CALL = 35 };
}

class TaInstr : public EbkInstruction {
public:
    enum Flags : uint32_t {
        kCall = 0x01,
        kReturn = 0x02,
        kNoReturnCall = 0x08,
        kPathReturn = 0x10,
        kConditional = 0x20,
        kUnconditional = 0x40,
    };

    // Takes the operands.
    TaInstr(int32_t kind, TaOp* first, TaOp* second, uint32_t flags);

    bool IsEqual(const EbkInstruction& other) const override;
    bool LessThan(const EbkInstruction& other) const override;
    EbkInstruction* Clone() const override;
    int ByteCount() const override;
    int ShortestSpan() const override { return 2; }
    int NextSpan(int span) const override { return span == 2 ? 4 : 0; }
    bool IsOutOfRange(int distance, int span) const override;
    bool IsConditionalBranch() const override { return (flags_ & kConditional) != 0; }
    bool IsUnconditionalBranch() const override { return (flags_ & kUnconditional) != 0; }
    bool IsSameKindOfBranch(const EbkInstruction& other) const override;
    bool IsCall() const override { return (flags_ & (kCall | kNoReturnCall)) != 0; }
    bool IsReturn(int) const override { return (flags_ & (kReturn | kPathReturn)) != 0; }
    EbkLabel* Destination() const override;
    void SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) override;
    void Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode& node) const override;
    void Print(std::string& text) const override;

    int32_t Kind() const { return kind_; }
    uint32_t InstrFlags() const { return flags_; }
    const TaOp* Operand(int i) const { return operands_[i].get(); }

private:
    int32_t kind_;
    std::unique_ptr<TaOp> operands_[2];
    uint32_t flags_;
};
