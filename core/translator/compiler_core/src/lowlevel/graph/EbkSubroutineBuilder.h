#pragma once

// The graph-side work of sharing code: a subroutine graph with its entry
// label, the occurrences moved or joined into it, and the jumps, calls,
// returns, backtrace return points, outline points and labels that the
// shared code needs. What is shared, and where the subroutine goes, is the
// caller's decision.

#include "lowlevel/graph/EbkThreadCopier.h"

#include <memory>
#include <vector>

class EbkHandler;

class EbkSubroutineBuilder {
public:
    // Makes the subroutine graph (without a frame descriptor of its own; the
    // caller places it in the graph order) and its entry label.
    EbkSubroutineBuilder(EbkHandler& driver, EbkGraph::ThreadHandler& handler, EbkGraph& parent);
    // The entry labels made go on living with the module's graphs.
    ~EbkSubroutineBuilder();
    EbkSubroutineBuilder(const EbkSubroutineBuilder&) = delete;
    EbkSubroutineBuilder& operator=(const EbkSubroutineBuilder&) = delete;

    EbkGraph* SubroutineGraph() const { return subroutine_; }
    EbkLabel* EntryLabel() const { return entryLabel_; }
    EbkLabel* CurrentEntryLabel() const { return currentEntryLabel_; }
    EbkGraph* SourceGraph() const { return source_; }
    const EbkOutlineList& SourceOutlines() const { return sourceOutlines_; }
    const EbkOutlineList& TargetOutlines() const { return targetOutlines_; }
    const std::vector<EbkObjectNode*>& Occurrence() const { return occurrence_; }
    // Their serials, which outlive the nodes a join deletes.
    const std::vector<uint32_t>& OccurrenceSerials() const { return occurrenceSerials_; }
    EbkCodeNode* ReturnNode() const { return returnNode_; }

    // Later jumps and calls go to a new label; the entry label stays.
    void NewEntryLabel();
    // A jump from the source graph into the shared code.
    EbkCodeNode* MakeEntryJump();
    EbkNode* OutlineFirst(EbkNode* first, EbkNode* last);
    EbkNode* OutlineJoin(EbkNode* first, EbkNode* last, EbkNode* sharedStart, bool newLabel);
    EbkNode* OutlineJoinAtStart(EbkNode* first, EbkNode* last, bool newLabel);
    // Moves (or joins) the occurrence into the subroutine; in the source,
    // patching starts where the occurrence stood, behind its outline call
    // points and backtrace return point. Returns the node before the
    // occurrence.
    EbkNode* Outline(EbkNode* first, EbkNode* last, EbkNode* sharedStart, bool move);
    // Ends patching in the source graph and rebuilds its flow.
    void FinishSource();
    // The return of the shared code, made once; each occurrence gets its
    // outline return points in front of it.
    EbkCodeNode* MakeReturn();
    // A call of the shared code in the source graph.
    EbkCodeNode* MakeSubroutineCall();

    // The first backtrace return point from first up to the node after last
    // gets the call site; without one, a new one goes before first.
    static EbkBacktraceReturnPointSyncNode* FindOrMakeReturnPoint(EbkLabel* callSite,
                                                                  EbkNode* first, EbkNode* last);
    static void NewOutlinesFor(EbkOutlineList& outlines, EbkGraph& graph, size_t n);
    // At the graph's insertion point, one outline point per index of a,
    // entering (leaving) b's outline of that index.
    static void InsertOutlineCallPoints(const EbkOutlineList& a, const EbkOutlineList& b,
                                        EbkGraph& graph);
    static void InsertOutlineReturnPoints(const EbkOutlineList& a, const EbkOutlineList& b,
                                          EbkGraph& graph);

    // Relays: the frame a relay gives a descriptor d of the code it serves;
    // none for a kind-1 frame under a cross call.
    static EbkFrameDescriptor* RelayTarget(EbkFrameDescriptorStore& store,
                                           const EbkFrameDescriptor* d, const EbkNode* anchor,
                                           bool crossCall);
    static void MapRelayFrames(EbkNode* node, const EbkNode* anchor, bool crossCall,
                               std::vector<const EbkFrameDescriptor*>& sources,
                               std::vector<EbkFrameDescriptor*>& targets,
                               std::vector<const EbkNode*>& anchors);
    // Fills the subroutine graph with the relay: its entry label, outline
    // call points, a backtrace return point and the jump to the target.
    EbkCodeNode* MakeRelay(EbkLabel* targetLabel, EbkGraph* targetGraph, const EbkOutlineList& a,
                           const EbkOutlineList& b, const EbkOutlineList& c,
                           const std::vector<const EbkFrameDescriptor*>& sources,
                           const std::vector<EbkFrameDescriptor*>& targets,
                           const std::vector<const EbkNode*>& anchors, bool makeFrame,
                           const EbkAttachedSetHandle& annotation);

private:
    EbkLabel* NewLabel();

    EbkHandler& driver_;
    EbkGraph::ThreadHandler& handler_;
    EbkGraph* subroutine_;
    EbkLabel* entryLabel_;
    EbkGraph* source_ = nullptr;
    EbkOutlineList sourceOutlines_;
    EbkOutlineList targetOutlines_;
    EbkLabel* currentEntryLabel_;
    std::vector<EbkObjectNode*> occurrence_;
    std::vector<uint32_t> occurrenceSerials_;
    EbkCodeNode* returnNode_ = nullptr;
    std::vector<EbkLabel*> madeLabels_;
};

// Labels to place in a graph, each with its outlines and frames: the
// returns of shared code.
class EbkReturnLabelList {
public:
    explicit EbkReturnLabelList(EbkGraph& graph) : graph_(graph) {}
    void Add(EbkNode* node, EbkLabel* label, const EbkOutlineList& outlines,
             const EbkFrameDescriptorSet& frames);
    // Places every label before its node (before the sync nodes that bind
    // to it), then forgets them.
    void Apply();

private:
    struct Entry {
        EbkNode* node;
        EbkLabel* label;
        EbkOutlineList outlines;
        EbkFrameDescriptorSet frames;
    };
    EbkGraph& graph_;
    std::vector<Entry> entries_;
};
