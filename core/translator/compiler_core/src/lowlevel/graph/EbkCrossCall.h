#pragma once

// Cross call: instruction sequences that the functions of a module repeat
// move into one subroutine that ends in a return, each copy becoming a call
// of it. Candidate points (labels a later branch comes back to, calls, and
// instructions the target admits) are grouped into classes of equal points;
// per class a forward trie finds the sequence of the best gain, a backward
// trie a common prelude in front of its occurrences.

#include "lowlevel/graph/EbkInstrTrie.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class EbkCrossCallHandler;
class EbkGraph;
class EbkHandler;
class EbkNode;

class EbkCrossCallPass {
public:
    // Most members a class takes into one trie, and most candidate points
    // of merged neighbouring classes.
    static constexpr size_t kMaxClassSize = 2000;
    static constexpr size_t kMaxMergedSize = 100;

    EbkCrossCallPass(EbkCrossCallHandler& handler, EbkHandler& driver);

    // One pass over a group of graphs; whether anything was outlined.
    bool Run(const std::vector<EbkGraph*>& group);

    // The candidate points of the group's graphs with function mask bit 0x2.
    void CollectCandidates(const std::vector<EbkGraph*>& group);
    // Classes of equal points, in module order, neighbours merged.
    void GroupCandidates();
    const std::vector<std::vector<EbkNode*>>& Classes() const { return classes_; }
    // Searches the class until nothing more is outlined; whether anything
    // was.
    bool SearchClass(std::vector<EbkNode*>& members);
    // Moves the occurrences of the path (with their common prelude) into a
    // new subroutine; the nodes moved are added to `outlined`. Whether a
    // subroutine was made.
    bool OutlinePath(InstrTrie* pathTrie, const InstrPath& path, InstrTrie* preludeTrie,
                     const InstrPath& prelude, std::vector<EbkNode*>& outlined);

private:
    struct Record {
        EbkNode* node;
        int32_t distance;
        uint32_t index;
    };
    EbkGraph* PickSubroutineHost(const std::vector<EbkNode*>& firstGroup,
                                 const std::vector<std::vector<EbkNode*>>& groups, size_t n);
    void RemoveOutlinedCandidates(const std::vector<EbkNode*>& outlined);
    // The class without the members that were outlined.
    void Compact(std::vector<EbkNode*>& members) const;
    // Sets or clears the marks of the occurrences' object nodes.
    void MarkOccurrences(const std::vector<EbkNode*>& starts, size_t n, uint8_t value,
                         bool refresh);

    EbkCrossCallHandler& handler_;
    EbkHandler& driver_;
    std::vector<Record> records_;
    std::vector<std::vector<EbkNode*>> classes_;
    std::vector<uint32_t> openers_;
    EbkObjectPositions positions_;
    // Candidate points that were outlined (compared, never read).
    std::unordered_set<const EbkNode*> gone_;
    // The graphs that lost occurrences in this pass, in the order met.
    std::vector<EbkGraph*> touched_;
    std::unordered_set<const EbkGraph*> touchedSet_;
};
