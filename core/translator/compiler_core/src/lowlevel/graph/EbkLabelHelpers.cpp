/*
 * Answers which graph holds a label or function and where a code node leads, and moves references
 * from old labels to a new one. A placed label is resolved through its defining node; an unplaced
 * one can still be found as the entry label of a source graph. Subroutine graphs are passed over
 * when searching by symbol or entry label.
 */
#include "lowlevel/graph/EbkLabelHelpers.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"

#include <algorithm>

EbkGraph* FindGraphBySymbol(const std::vector<EbkGraph*>& graphs, const PaSymbol* symbol) {
    for (EbkGraph* graph : graphs)
        if (!graph->IsSubroutine() && graph->FunctionSymbol() == symbol)
            return graph;
    return nullptr;
}

EbkGraph* FindGraphOfLabel(const std::vector<EbkGraph*>& graphs, const EbkLabel* label) {
    if (!label)
        return nullptr;
    // A placed label is answered from its node alone, so the graph returned need not be in the
    // list.
    if (label->definingNode)
        return ContainingGraph(label->definingNode);
    for (EbkGraph* graph : graphs)
        if (!graph->IsSubroutine() && graph->EntryLabel() == label)
            return graph;
    return nullptr;
}

EbkLabel* DestinationLabel(const EbkCodeNode& node,
                           const std::function<bool(const EbkGraph*)>& inList) {
    const EbkInstruction* instruction = node.Instruction();
    bool call = instruction->IsCall();
    if (EbkLabel* label =
            instruction->IsBranch() || call ? instruction->Destination() : nullptr) {
        if (!label->entryOf)
            return label;
        // An explicit destination settles the answer: an entry label outside the list gives null
        // here, and the callee symbol below is not tried.
        EbkGraph* graph = label->entryOf;
        return !graph->IsSubroutine() && inList(graph) ? label : nullptr;
    }
    // Interprocedural and cross calls are not plain, yet kNoReturn still lets such a node through
    // to the symbol lookup.
    bool plainCall = call && !node.IsInterprocedural() && !(node.flags & EbkCodeNode::kCrossCall);
    if (!plainCall && !(node.flags & EbkCodeNode::kNoReturn))
        return nullptr;
    const PaSymbol* callee = instruction->Address().GetSymbol();
    EbkGraph* owner = ContainingGraph(&node);
    EbkHandler* driver = owner ? owner->Owner() : nullptr;
    EbkLabel* entry = callee && driver ? driver->EntryLabel(const_cast<PaSymbol*>(callee)) : nullptr;
    if (!entry || !entry->entryOf || entry->entryOf->IsSubroutine() || !inList(entry->entryOf))
        return nullptr;
    return entry;
}

bool RedirectLabelReferences(const std::vector<EbkGraph*>& graphs,
                             const std::vector<EbkLabel*>& oldLabels, EbkLabel* newLabel) {
    auto isOld = [&](const EbkLabel* label) {
        return label && std::find(oldLabels.begin(), oldLabels.end(), label) != oldLabels.end();
    };
    // Looked up once, before the walk; it is null when the new label is neither placed nor the
    // entry of a listed source graph.
    EbkGraph* labelGraph = FindGraphOfLabel(graphs, newLabel);
    bool changed = false;
    for (EbkGraph* graph : graphs) {
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            if (EbkCodeNode* code = n->AsCodeNode()) {
                EbkInstruction* instruction = code->Instruction();
                if (code->IsInterprocedural() &&
                    (instruction->IsBranch() || instruction->IsCall()) &&
                    isOld(instruction->Destination())) {
                    instruction->SetDestination(graph, labelGraph, newLabel);
                    changed = true;
                }
            } else if (EbkBacktraceReturnPointSyncNode* point =
                           n->AsBacktraceReturnPointSyncNode()) {
                // A return point holds the label directly rather than through an instruction, so
                // it has to be moved along with the call it belongs to.
                if (isOld(point->callSite)) {
                    point->callSite = newLabel;
                    changed = true;
                }
            }
        }
    }
    return changed;
}
