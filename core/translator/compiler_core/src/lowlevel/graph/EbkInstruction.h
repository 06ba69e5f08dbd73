#pragma once

// The instruction graph sees machine instructions only through EbkInstruction,
// and code generators hand their output to an EbkTransceiver: a graph's node
// container turns each item into a node, a byte-counting sink only adds up
// sizes, and the target's assembling sink encodes at once. So a code generator
// produces the same stream whether code is built, measured or emitted.

#include "codegen/CgAddress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BeSegment;
class BeSwitchTable;
class BtTransferList;
class DiRangeList;
class DiSyncInfo;
class EbkAttachedSetHandle;
class EbkCodeNode;
class EbkGraph;
class EbkLabel;
class EbkNode;
class EbkOutline;
class OgSegmentPart;

// One machine instruction. Whoever holds it last owns it: a code node deletes
// its instruction with itself, a sink that receives one takes it over. A branch
// has several encodings; the graph names one by its byte size, its span.
class EbkInstruction {
public:
    // Thrown by LessThan of a class that orders no instructions.
    class NotImplementedLessThan {};

    // Debug records that take effect after the instruction (the variables
    // whose register it overwrites). Owned; a copy of the instruction has
    // copies of them, since it overwrites the same registers; an assignment
    // keeps the records of the instruction's own place. They play no part in
    // comparing instructions.
    class RecordsAfter {
    public:
        RecordsAfter() = default;
        RecordsAfter(const RecordsAfter& other) { CopyFrom(other); }
        RecordsAfter& operator=(const RecordsAfter&) { return *this; }
        ~RecordsAfter();
        void Add(DiRangeList* record);
        const std::vector<DiRangeList*>& Records() const;
        // Takes the other's records (an equal instruction that goes in
        // favour of this one); the other is left with none.
        void TakeFrom(RecordsAfter& other);

    private:
        void CopyFrom(const RecordsAfter& other);
        // Made with the first record: most instructions have none.
        std::unique_ptr<std::vector<DiRangeList*>> records_;
    };
    RecordsAfter& DebugRecordsAfter() { return recordsAfter_; }
    const RecordsAfter& DebugRecordsAfter() const { return recordsAfter_; }

    virtual ~EbkInstruction() = default;
    virtual bool IsEqual(const EbkInstruction& other) const = 0;
    // The same for any two instructions IsEqual holds for, so that searches
    // compare only instructions of one key; 0 for all tells nothing.
    virtual uint64_t EqualityKey() const { return 0; }
    virtual bool LessThan(const EbkInstruction& other) const;
    virtual EbkInstruction* Clone() const = 0;
    virtual int ByteCount() const = 0;
    virtual int ShortestSpan() const;
    virtual int NextSpan(int span) const;
    virtual int LongestSpan() const;
    // A branch of this span cannot reach a target `distance` bytes away
    // (distance as EbkDistance measures it).
    virtual bool IsOutOfRange(int distance, int span) const;
    virtual bool IsConditionalBranch() const { return false; }
    virtual bool IsUnconditionalBranch() const { return false; }
    virtual bool IsBranch() const { return IsConditionalBranch() || IsUnconditionalBranch(); }
    virtual bool IsSameKindOfBranch(const EbkInstruction& other) const;
    virtual bool IsCall() const { return false; }
    virtual CgAddress Address() const { return CgAddress(); }
    virtual bool EndsFlow(const EbkNode* node, int arg) const;
    virtual bool IsReturn(int) const { return false; }
    virtual bool IsCrossCallBarrier() const { return false; }
    virtual bool IsKeptBranch() const { return false; }
    virtual EbkLabel* Destination() const;
    // Encodes the instruction into the segment part; the node gives the span
    // the layout chose.
    virtual void Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode& node) const = 0;
    virtual EbkInstruction* InvertConditional() const { return nullptr; }
    virtual void SetDestination(EbkGraph* branchGraph, EbkGraph* labelGraph, EbkLabel* label);
    virtual bool IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction&) const { return false; }
    virtual bool IsDirectCall(int) const { return false; }
    // Appends the assembler text and a line feed.
    virtual void Print(std::string& text) const = 0;

private:
    RecordsAfter recordsAfter_;
};

// A sink for what a code generator makes, in code order. The defaults drop
// everything: an instruction is deleted and no node is made.
class EbkTransceiver {
public:
    virtual ~EbkTransceiver() = default;
    virtual void AddReferencedGraph(EbkGraph*) {}
    // usage: the stack-usage record of the call (BeStackUsage).
    virtual void AddCallRecord(const CgAddress&, const class BeStackUsage&) {}
    virtual void InsertNode(EbkNode*) {}
    virtual EbkNode* SendInstruction(EbkInstruction* instruction);
    virtual EbkNode* NewLabelNode(EbkLabel*) { return nullptr; }
    // creator: the object through which the table's entries are written;
    // size: the table's size inside the function, or outside it.
    virtual EbkNode* NewSwitchNode(const BeSwitchTable&, uintptr_t, bool, EbkLabel*, uint32_t,
                                   BeSegment*, bool) {
        return nullptr;
    }
    // The sync-node factories take over the debug information record.
    virtual EbkNode* NewStatementSyncNode(DiSyncInfo* info, EbkOutline* outline);
    virtual EbkNode* NewCallPointSyncNode(DiSyncInfo* info, EbkOutline* outline);
    virtual EbkNode* NewReturnPointSyncNode(DiSyncInfo* info, EbkOutline* outline);
    virtual EbkNode* CopyOutlineCallPointSyncNode(const EbkNode*) { return nullptr; }
    virtual EbkNode* NewOutlineCallPointSyncNode(const std::vector<EbkOutline*>&, EbkOutline*) {
        return nullptr;
    }
    virtual EbkNode* CopyOutlineReturnPointSyncNode(const EbkNode*) { return nullptr; }
    virtual EbkNode* NewOutlineReturnPointSyncNode(const std::vector<EbkOutline*>&,
                                                   EbkOutline*) {
        return nullptr;
    }
    virtual EbkNode* CopyBacktraceReturnPointSyncNode(const EbkNode*) { return nullptr; }
    virtual EbkNode* NewBacktraceReturnPointSyncNode(EbkLabel*) { return nullptr; }
    virtual EbkNode* NewPadNode(uint32_t) { return nullptr; }
    virtual EbkNode* NewCommentNode(const std::string&) { return nullptr; }
    virtual EbkNode* LastNode() { return nullptr; }
    // Gives the node sent last the transfer list for the successor edge
    // `index` (0: the fall-through); a sink without nodes ignores it.
    virtual void AddLastAnnotation(const BtTransferList&, int32_t) {}
    // The same with a copy of a whole map; a null handle does nothing.
    virtual void SetLastAnnotation(const EbkAttachedSetHandle&, int32_t) {}
};

// Adds up the sizes of the instructions sent to it; everything else costs
// nothing.
class EbkByteCountingCodeTransceiver : public EbkTransceiver {
public:
    EbkNode* SendInstruction(EbkInstruction* instruction) override;
    uint32_t ByteTotal() const { return byteTotal_; }
    uint32_t InstructionCount() const { return instructionCount_; }

private:
    uint32_t byteTotal_ = 0;
    uint32_t instructionCount_ = 0;
};
