#pragma once
// Stand-in: the instruction interface of the instruction graph and the sinks
// code generators send their output to, as far as the MAXQ instructions and
// their emitter need them before the graph is built.

#include "codegen/CgAddress.h"

#include <cstdint>
#include <string>

class BtTransferList;
class EbkCodeNode;
class EbkGraph;
class EbkLabel;
class EbkNode;
class OgSegmentPart;

// One machine instruction; whoever holds it last owns it. A branch has
// several encodings; the graph names one by its byte size, its span.
class EbkInstruction {
public:
    class NotImplementedLessThan {};

    virtual ~EbkInstruction() = default;
    virtual bool IsEqual(const EbkInstruction& other) const = 0;
    virtual bool LessThan(const EbkInstruction& other) const;
    virtual EbkInstruction* Clone() const = 0;
    virtual int ByteCount() const = 0;
    virtual int ShortestSpan() const;
    virtual int NextSpan(int span) const;
    virtual int LongestSpan() const;
    virtual bool IsOutOfRange(int distance, int span) const;
    virtual bool IsConditionalBranch() const { return false; }
    virtual bool IsUnconditionalBranch() const { return false; }
    virtual bool IsBranch() const { return IsConditionalBranch() || IsUnconditionalBranch(); }
    virtual bool IsSameKindOfBranch(const EbkInstruction& other) const;
    virtual bool IsCall() const { return false; }
    virtual CgAddress Address() const { return CgAddress(); }
    virtual bool IsReturn(int) const { return false; }
    virtual EbkLabel* Destination() const;
    virtual void Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode& node) const = 0;
    virtual EbkInstruction* InvertConditional() const { return nullptr; }
    virtual void SetDestination(EbkGraph* branchGraph, EbkGraph* labelGraph, EbkLabel* label);
    virtual bool IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction&) const { return false; }
    virtual bool IsDirectCall(int) const { return false; }
    // Appends the assembler text and a line feed.
    virtual void Print(std::string& text) const = 0;
};

// A sink for what a code generator makes; the defaults drop everything.
class EbkTransceiver {
public:
    virtual ~EbkTransceiver() = default;
    virtual EbkNode* SendInstruction(EbkInstruction* instruction);
    virtual EbkNode* NewLabelNode(EbkLabel*) { return nullptr; }
    // Gives the instruction sent last a transfer list for the index.
    virtual void AddLastAnnotation(const BtTransferList&, int32_t) {}
    virtual EbkNode* LastNode() { return nullptr; }
};

// Adds up the sizes of the instructions sent to it.
class EbkByteCountingCodeTransceiver : public EbkTransceiver {
public:
    EbkNode* SendInstruction(EbkInstruction* instruction) override;
    uint32_t ByteTotal() const { return byteTotal_; }
    uint32_t InstructionCount() const { return instructionCount_; }

private:
    uint32_t byteTotal_ = 0;
    uint32_t instructionCount_ = 0;
};
