#pragma once

// Moving code between graphs: cross jump, cross call and relays take a run of
// nodes out of a function into shared code, or merge a further copy of a run
// into code already shared. The outlines of the sync nodes, the frame
// descriptors of the attached sets and labels, and the backtrace return
// points follow the code; a thread handler carries the frame mapping of one
// transfer.

#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkOutlineDataflow.h"

#include <map>
#include <vector>

class TBtCallingConvention;

class EbkGraph::ThreadHandler {
public:
    using FrameMap =
        std::map<const EbkFrameDescriptor*, const EbkFrameDescriptor*, EbkFrameDescriptorLess>;

    virtual ~ThreadHandler() = default;
    virtual bool IsCrossCall() const = 0;
    virtual EbkBacktraceReturnPointSyncNode* ReturnPointNode() const = 0;
    virtual TBtCallingConvention* SubroutineConvention() const = 0;
    virtual void SetReturnPointNode(EbkBacktraceReturnPointSyncNode* node) = 0;
    // The call-frame name table of the subroutine convention.
    virtual CfiNameTableRef SubroutineNameTable() const { return CfiNameTableRef(); }

    // Source descriptor to target descriptor, by serial.
    FrameMap frameMap;
    // What earlier rounds of the same transfer made.
    EbkFrameDescriptorSet previousTargets;
    // A cross call's frame of the shared code.
    const EbkFrameDescriptor* newFrameDescriptor = nullptr;
    EbkBacktraceReturnPointSyncNode* returnPointNode = nullptr;
};

// The handlers of the three kinds of transfer. A cross call and a relay know
// the convention of shared subroutines and its name table.
class EbkConventionThreadHandler : public EbkGraph::ThreadHandler {
public:
    EbkConventionThreadHandler(TBtCallingConvention* convention, const CfiNameTableRef& names)
        : convention_(convention), names_(names) {}
    EbkBacktraceReturnPointSyncNode* ReturnPointNode() const override { return returnPointNode; }
    void SetReturnPointNode(EbkBacktraceReturnPointSyncNode* node) override {
        returnPointNode = node;
    }
    TBtCallingConvention* SubroutineConvention() const override { return convention_; }
    CfiNameTableRef SubroutineNameTable() const override { return names_; }

private:
    TBtCallingConvention* convention_;
    CfiNameTableRef names_;
};

class EbkCrossCallThreadHandler : public EbkConventionThreadHandler {
public:
    using EbkConventionThreadHandler::EbkConventionThreadHandler;
    bool IsCrossCall() const override { return true; }
};

class EbkRelayThreadHandler : public EbkConventionThreadHandler {
public:
    using EbkConventionThreadHandler::EbkConventionThreadHandler;
    bool IsCrossCall() const override { return false; }
};

class InterProceduralCrossJumpThreadHandler : public EbkGraph::ThreadHandler {
public:
    bool IsCrossCall() const override { return false; }
    EbkBacktraceReturnPointSyncNode* ReturnPointNode() const override { return returnPointNode; }
    void SetReturnPointNode(EbkBacktraceReturnPointSyncNode* node) override {
        returnPointNode = node;
    }
    TBtCallingConvention* SubroutineConvention() const override { return nullptr; }
};

using EbkOutlineList = std::vector<EbkOutline*>;
using EbkOutlineSet = std::set<EbkOutline*, EbkOutlineLess>;
using EbkReturnPointList = std::vector<EbkBacktraceReturnPointSyncNode*>;

// The previous targets, the new frame descriptor and the frame map's
// targets.
EbkFrameDescriptorSet MappedDescriptors(const EbkGraph::ThreadHandler& handler);

// Moves first..last (with the sync nodes that bind to its ends) to the
// target's insertion point; returns the node that stood before the range.
EbkNode* MoveRangeToGraph(EbkGraph& target, EbkNode* first, EbkNode* last,
                          const EbkOutlineList& oldOutlines, const EbkOutlineList& newOutlines,
                          EbkGraph::ThreadHandler& handler);
// Merges first..last into the equal run of the target that begins at the
// shared start; the merged copy goes. Returns the node that stood before
// first.
EbkNode* JoinRangeToGraph(EbkGraph& target, EbkNode* sharedStart, EbkNode* first, EbkNode* last,
                          const EbkOutlineList& oldOutlines, const EbkOutlineList& newOutlines,
                          EbkGraph::ThreadHandler& handler);
// Renumbers the sync nodes from first up to the next object node (or past
// last) from the old outlines to the new ones and moves them after `before`
// in the graph (to its front for none). Returns that object node, or none.
EbkObjectNode* ChangeOutlineNr(EbkGraph& graph, EbkNode* before, EbkNode* first, EbkNode* last,
                               const EbkOutlineList& oldOutlines,
                               const EbkOutlineList& newOutlines);
// The outlines of the range widened over the sync nodes of its ends, in
// order of first appearance.
EbkOutlineList CollectRangeOutlines(EbkNode* first, EbkNode* last);
// The frames the node can run in: the graph's own, or for shared code those
// of the entry labels before it.
EbkFrameDescriptorSet CollectFrameData(EbkNode* node);
void MapFrameDescriptors(EbkGraph& graph, EbkNode* node, EbkGraph::ThreadHandler& handler);
void MapRangeAttachedSets(EbkGraph& graph, EbkNode* first, EbkNode* last,
                          EbkGraph::ThreadHandler& handler);
void MergeAttachedSets(EbkGraph& graph, EbkCodeNode& shared, EbkCodeNode& joined,
                       EbkGraph::ThreadHandler& handler);
EbkReturnPointList CollectBacktraceReturnPoints(EbkNode* first, EbkNode* last);
// Anchors the descriptors of the joined return points at the original ones
// and deletes the joined return points.
void MergeBacktraceReturnPoints(EbkNode* start, const EbkReturnPointList& joined);
void ForgetFrameMap(EbkGraph::ThreadHandler& handler);
void RecordFrameMap(EbkGraph::ThreadHandler& handler, const EbkReturnPointList& returnPoints);
// Outline return points reached from the range, through the outlines that
// the range's outline call points enter, are renumbered.
void PropagateOutlineChange(EbkNode* first, EbkNode* last, const EbkOutlineList& oldOutlines,
                            const EbkOutlineList& newOutlines, const EbkOutlineSet& outlineSet,
                            const std::vector<EbkGraph*>& group);
// The module's frame descriptors, through the graph's owner.
EbkFrameDescriptorStore* FrameDescriptorsOf(EbkGraph& graph);
