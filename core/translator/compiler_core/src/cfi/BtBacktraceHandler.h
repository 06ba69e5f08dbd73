#pragma once

// The backtrace handler of the instruction graph: for the whole module it
// holds the set of frame descriptors and the backtrace records that link
// interprocedural code to the frames it runs in. Once the graphs are final it
// sets up a thread analyzer per function and per picker entry of shared
// code; while each graph is emitted it walks them into the call frame
// information of the graph's segment part.

#include "cfi/BtThreadAnalyzer.h"
#include "cfi/BtTransferList.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class EbkBacktraceReturnPointSyncNode;
class EbkCodeNode;
class EbkGraph;
class EbkObjectNode;
class OgAsmLabel;
class OgAsmLabelConcrete;
class OgSegmentPart;

// Positions over the instruction graphs: the scopes are the frame
// descriptors (a function's is plain, a subroutine's a picker, a nested
// one conditional), whose tag is the calling convention and whose anchor is
// the return point they belong to.
class BtGraphPositions : public BtPositions {
public:
    BtPosition MakePosition(const EbkNode* node, const EbkFrameDescriptor* scope,
                            uint8_t flag) const;
    BtPosition Next(const BtPosition& position, uint32_t* size) const override;
    bool IsJoinPoint(const BtPosition& position) const override;
    uint32_t SuccessorCount(const BtPosition& position) const override;
    BtPosition Successor(const BtPosition& position, uint32_t i) const override;
    BtTransferList ArcTransfers(const BtPosition& position, uint32_t i) const override;

    // The continuation into the shared code a return point belongs to.
    BtPosition ThroughReturnPoint(const EbkBacktraceReturnPointSyncNode* point,
                                  const EbkFrameDescriptor* scope) const;
    // The target scope when the code node leaves the scope; none otherwise.
    const EbkFrameDescriptor* ScopeExit(const EbkCodeNode& code,
                                        const EbkFrameDescriptor* scope) const;
    static const BtCallingConvention* Convention(const EbkFrameDescriptor* scope);
    // Drops the index of the frame sets, which is built as they are first
    // asked and holds while they stay as they are (from the handler's
    // Prepare to its EndModule).
    void Forget() {
        anchored_.clear();
        outermostPickers_.clear();
    }

    // The object node after / before the node. While a `Remembering` lives
    // the graphs stay as they are, so the answers are kept: shared code
    // entered from many callers holds long runs of sync nodes that every
    // caller's thread would walk again.
    const EbkObjectNode* NextObject(const EbkNode* node) const;
    const EbkObjectNode* PreviousObject(const EbkNode* node) const;
    class Remembering {
    public:
        explicit Remembering(const BtGraphPositions& positions) : positions_(positions) {
            positions_.Remember(true);
        }
        ~Remembering() { positions_.Remember(false); }
        Remembering(const Remembering&) = delete;
        Remembering& operator=(const Remembering&) = delete;

    private:
        const BtGraphPositions& positions_;
    };

private:
    // The first scope of the call site's frame set that is anchored at the
    // return point and has the parent; else, for an outermost picker
    // parent, the set's first outermost picker when `picker`.
    const EbkFrameDescriptor* AnchoredScope(const EbkBacktraceReturnPointSyncNode& point,
                                            const EbkFrameDescriptor* parent,
                                            bool picker) const;

    // Shared code's entry labels hold a scope per caller: their sets are
    // indexed on first use, by set, anchor and parent (looked up only, never
    // walked).
    struct AnchorKey {
        const EbkFrameDescriptorSet* set;
        const EbkNode* anchor;
        const EbkFrameDescriptor* parent;
        bool operator==(const AnchorKey& o) const {
            return set == o.set && anchor == o.anchor && parent == o.parent;
        }
    };
    struct AnchorKeyHash {
        size_t operator()(const AnchorKey& k) const {
            std::hash<const void*> h;
            return h(k.set) ^ (h(k.anchor) * 0x9E3779B97F4A7C15u) ^ (h(k.parent) << 1);
        }
    };
    mutable std::unordered_map<AnchorKey, const EbkFrameDescriptor*, AnchorKeyHash> anchored_;
    // Every indexed set, with its first outermost picker or none.
    mutable std::unordered_map<const EbkFrameDescriptorSet*, const EbkFrameDescriptor*>
        outermostPickers_;

    void Remember(bool on) const {
        remember_ = on;
        Forget(nextObjects_);
        Forget(previousObjects_);
    }
    // Drops the answers with the table's buckets: clearing a table keeps its
    // buckets and writes all of them, so one large graph would make every
    // later graph pay for its size.
    static void Forget(std::unordered_map<const EbkNode*, const EbkObjectNode*>& answers) {
        if (!answers.empty())
            std::unordered_map<const EbkNode*, const EbkObjectNode*>().swap(answers);
    }
    // The answer of `find` for the node, kept in `answers` while remembering.
    const EbkObjectNode* Remembered(const EbkNode* node,
                                    std::unordered_map<const EbkNode*, const EbkObjectNode*>& answers,
                                    EbkObjectNode* (*find)(const EbkNode*)) const;
    mutable bool remember_ = false;
    mutable std::unordered_map<const EbkNode*, const EbkObjectNode*> nextObjects_;
    mutable std::unordered_map<const EbkNode*, const EbkObjectNode*> previousObjects_;
};

// One interprocedural code node in one frame, with the node's transfer
// lists for that frame, one per successor edge.
class BtBacktraceRecord {
public:
    BtBacktraceRecord(const EbkCodeNode* node, const EbkFrameDescriptor* descriptor)
        : node(node), descriptor(descriptor) {}
    // Takes the node's transfer lists for the record's frame.
    void SetTransfers(const EbkCodeNode& code);

    const EbkCodeNode* node;
    const EbkFrameDescriptor* descriptor;
    std::vector<BtTransferList> transfers;
};

// What the backtrace tables need in the code beside the rows: the label that
// a call into shared code returns to, when the code has none there. A
// backtrace return point holds it; the code emission attaches it to the
// function's segment part after the next instruction (the call).
class BtBacktraceOutput {
public:
    explicit BtBacktraceOutput(OgAsmLabelConcrete* label) : label_(label) {}
    // Defines the label at the part's current offset.
    void AttachTo(OgSegmentPart& part) const;
    OgAsmLabelConcrete* Label() const { return label_; }

private:
    OgAsmLabelConcrete* label_;
};

class BtBacktraceHandler : public EbkHandlerInterface {
public:
    BtBacktraceHandler() = default;
    BtBacktraceHandler(const BtBacktraceHandler&) = delete;
    BtBacktraceHandler& operator=(const BtBacktraceHandler&) = delete;

    // The module's frame descriptors.
    EbkFrameDescriptorStore& FrameDescriptors() { return descriptors_; }
    // The record of the node in the frame, made on first request.
    BtBacktraceRecord& Record(const EbkCodeNode& node, const EbkFrameDescriptor* descriptor);
    // In order of making.
    const std::vector<std::unique_ptr<BtBacktraceRecord>>& Records() const { return records_; }
    // A backtrace output for a return label made for the tables; it lives
    // until the module ends.
    BtBacktraceOutput* NewOutput(OgAsmLabelConcrete* label);

    // Once the module's graphs are final: the analyzers of every function
    // and of every picker entry of shared code.
    virtual void Prepare(EbkHandler& module);
    // One block of call frame information of a graph: at a code address of
    // the graph, plain, for a picker, or conditional: valid where the calls
    // into the shared code return to the labels, innermost first.
    struct GraphBlock {
        uint32_t address = 0;
        bool picker = false;
        OgCallFrameInfo info;
        std::vector<OgAsmLabel*> conditions;
    };
    // The call frame information of the graph, in the order filed.
    std::vector<GraphBlock> CollectGraph(EbkGraph& graph);
    // The same, filed with the graph's segment part (the graph is laid out
    // from 0 in the part).
    void EmitGraph(EbkGraph& graph, OgSegmentPart& part);
    // After the module's graphs are gone: the analyzers, records and
    // descriptors go.
    void EndModule();

    const BtGraphPositions& Positions() const { return positions_; }
    const BtThreadAnalyzer* Analyzer(const EbkFrameDescriptor* scope) const;

private:
    void AddAnalyzer(const EbkFrameDescriptor* scope, const BtPosition& start);
    void AddPicker(const EbkFrameDescriptor* scope, const BtPosition& start);
    void RunThread(const EbkNode* node, const EbkFrameDescriptor* scope,
                   BtTableBuilder& builder) const;
    // One function or scope from the node on; false when it has no code.
    bool EmitScope(EbkGraph& graph, const EbkNode* first, const EbkFrameDescriptor* scope,
                   std::vector<GraphBlock>& blocks);
    BtValueTable& Values();

    struct Key {
        const EbkCodeNode* node;
        uint32_t serial;
        bool operator==(const Key& other) const {
            return node == other.node && serial == other.serial;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.node) ^ (size_t(key.serial) * 0x9E3779B97F4A7C15u);
        }
    };

    using AnalyzerMap = std::map<const EbkFrameDescriptor*, std::unique_ptr<BtThreadAnalyzer>,
                                 EbkFrameDescriptorLess>;

    BtGraphPositions positions_;
    AnalyzerMap analyzers_;
    AnalyzerMap pickers_;
    std::unique_ptr<BtValueTable> ownValues_;
    EbkFrameDescriptorStore descriptors_;
    std::vector<std::unique_ptr<BtBacktraceRecord>> records_;
    std::vector<std::unique_ptr<BtBacktraceOutput>> outputs_;
    // Looked up only, never walked.
    std::unordered_map<Key, BtBacktraceRecord*, KeyHash> index_;
};
