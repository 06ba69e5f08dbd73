#pragma once

// The module's jump optimization, once the functions of a code segment are
// laid out one after another: a jump to the label that starts right where it
// ends is deleted (also when the label is the next function's entry), every
// branch and module-relative call is sized for the distance it really spans,
// and every function between a branch and its target in another function is
// marked to keep its outside switch tables with it.

#include "lowlevel/graph/EbkHandler.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

class EbkCodeNode;
class EbkGraph;
class EbkLabel;
class EbkNode;

// The growth of the branches widened in one sizing pass, by increasing
// address: a backward branch counts the growth between its target and itself.
class EbkGrowthMap {
public:
    void Add(uint32_t address, int32_t growth);
    // The growth recorded at or after the address.
    int32_t From(uint32_t address) const;

private:
    std::vector<std::pair<uint32_t, int32_t>> entries_; // address, running total
    int32_t total_ = 0;
};

class EbkGraphsJumpOptimizeHandler : public EbkHandlerInterface {
public:
    // Runs over one group of graphs, in emission order; false when the
    // module mask lacks 0x1000 and nothing ran.
    bool RunGroup(const std::vector<EbkGraph*>& graphs);

private:
    // Jump-info types.
    enum : uint8_t {
        kConditional = 1,
        kJump = 2,
        kCall = 3,
        kPathEnd = 4,
        kEntry = 6,
        kLabel = 7,
    };
    struct JumpInfo {
        EbkNode* node = nullptr; // none for a function entry
        EbkGraph* graph = nullptr;
        EbkLabel* target = nullptr;
        uint8_t type = 0;
    };
    using List = std::list<JumpInfo>;

    // Relays (EbkRelays.cpp): with module mask bit 0x8000, three or more far
    // branches to one target that a relay placed after a graph of the list
    // brings in reach go to it instead; the relays join the list. Whether
    // the pass ran.
    bool InsertRelays(std::vector<EbkGraph*>& graphs);
    // The relay after graph `at` for the branches; its size in bytes.
    int64_t PlaceRelay(std::vector<EbkGraph*>& graphs, size_t at, EbkLabel* target,
                       const std::vector<EbkCodeNode*>& selected);
    static void PropagateAll(const std::vector<EbkGraph*>& graphs);
    void BuildJumpInfo(const std::vector<EbkGraph*>& graphs, bool refresh);
    void RemoveFallThroughJumps(const std::vector<EbkGraph*>& graphs);
    void RelaxModuleBranches(const std::vector<EbkGraph*>& graphs);
    bool Relax(const std::vector<EbkGraph*>& graphs);
    void Free();
    uint8_t Classify(EbkCodeNode& code, EbkLabel*& target) const;
    static void LayOut(const std::vector<EbkGraph*>& graphs);
    static void ResetToShortest(EbkCodeNode& code, EbkGraph& graph);

    List list_;
    // Looked up only: the record of each label and function entry.
    std::unordered_map<const EbkLabel*, List::iterator> labels_;
    std::unordered_map<const EbkGraph*, size_t> inGroup_;
};
