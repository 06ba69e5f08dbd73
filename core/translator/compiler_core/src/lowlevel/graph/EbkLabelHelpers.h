#pragma once

// Lookups of labels and graphs that the module optimizations share.

#include <functional>
#include <vector>

class EbkCodeNode;
class EbkGraph;
class EbkLabel;
class PaSymbol;

// The source graph (not a subroutine) of the list whose function is the
// symbol; none otherwise.
EbkGraph* FindGraphBySymbol(const std::vector<EbkGraph*>& graphs, const PaSymbol* symbol);
// The graph of the label's defining node; for a label that is not placed,
// the source graph of the list whose entry label it is; none otherwise.
EbkGraph* FindGraphOfLabel(const std::vector<EbkGraph*>& graphs, const EbkLabel* label);
// Where the code node goes: the instruction's destination (an entry label
// only when it is the entry of a source graph of the list), or, for a plain
// call without one and for a call merged with its return, the entry label of
// the called function's graph in the list; none otherwise. The list is given
// as a membership test.
EbkLabel* DestinationLabel(const EbkCodeNode& node,
                           const std::function<bool(const EbkGraph*)>& inList);
// In every graph of the list, interprocedural code that goes to one of the
// old labels goes to the new one, and backtrace return points of calls to
// them name it; whether anything changed.
bool RedirectLabelReferences(const std::vector<EbkGraph*>& graphs,
                             const std::vector<EbkLabel*>& oldLabels, EbkLabel* newLabel);
