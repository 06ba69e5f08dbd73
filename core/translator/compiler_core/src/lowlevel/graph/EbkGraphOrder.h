#pragma once

// The order in which the module's graphs are emitted: groups of graphs by
// code segment, each with its emission order and its order of arrival, and
// the module's graphs across all groups.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct BeSegment;
class EbkGraph;

class EbkGraphOrder {
public:
    struct Group {
        BeSegment* segment = nullptr;
        std::vector<EbkGraph*> emission;
        std::vector<EbkGraph*> arrival;
    };

    // Appends the graph to its group; a function that stands alone (a
    // function the output keeps apart) gets a group of its own.
    void InsertGraph(EbkGraph* graph);
    // Inserts the graph after `after` (and after the graphs that `after`
    // refers to that follow it, unless keepClose).
    void InsertGraphAfter(EbkGraph* graph, EbkGraph* after, bool keepClose);
    void RemoveGraph(EbkGraph* graph);
    // From the position, forward while the next graph is one the graph at
    // the position refers to.
    static size_t SkipReferencedGraphs(const std::vector<EbkGraph*>& list, size_t position);
    // The group that emits the graph (an internal error and the first group
    // when none does).
    Group* FindGroup(const EbkGraph* graph);
    // The same without a report: none when no group holds the graph.
    Group* GroupOf(const EbkGraph* graph);
    // The graph after the given one in the list; none at the end.
    static EbkGraph* NextGraph(const std::vector<EbkGraph*>& list, const EbkGraph* graph);
    // The group's graphs, each after the graphs it depends on: those its
    // interprocedural code jumps into, and the graph that falls through into
    // it.
    static std::vector<EbkGraph*> GraphsInFlowOrder(const Group& group);

    std::list<Group>& Groups() { return groups_; }
    const std::vector<EbkGraph*>& AllGraphs() const { return allGraphs_; }
    const std::vector<EbkGraph*>& RegisteredGraphs() const { return registered_; }
    // Empties the order (the graphs are not deleted).
    void Clear();

    // Whether code emission keeps the function apart: a weak function.
    static bool StandsAlone(const EbkGraph* graph);

private:
    void Register(EbkGraph* graph);

    std::list<Group> groups_;
    std::vector<EbkGraph*> allGraphs_;
    std::vector<EbkGraph*> registered_;
    // Lookups only; never walked.
    std::unordered_set<const EbkGraph*> inAll_;
    std::unordered_set<const EbkGraph*> inRegistered_;
    std::unordered_map<const EbkGraph*, Group*> groupOf_;
};
