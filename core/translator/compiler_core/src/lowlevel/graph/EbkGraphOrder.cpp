#include "lowlevel/graph/EbkGraphOrder.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <set>

// Functions of vague linkage (C++ inline functions and template instances)
// are emitted as weak parts of their own; a C unit makes none.
bool EbkGraphOrder::StandsAlone(const EbkGraph* graph) {
    if (graph->IsSubroutine())
        return false;
    PaSymbol* symbol = graph->FunctionSymbol();
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    return function && function->HasVagueLinkage();
}

void EbkGraphOrder::Register(EbkGraph* graph) {
    if (inRegistered_.insert(graph).second)
        registered_.push_back(graph);
}

void EbkGraphOrder::InsertGraph(EbkGraph* graph) {
    if (inAll_.count(graph))
        MsConsole::Instance().ReportInternalError("EbkGraphOrder::InsertGraph",
                                                  "Graph inserted twice.");
    bool alone = StandsAlone(graph);
    Group* group = nullptr;
    for (Group& g : groups_) {
        if (g.segment != graph->Segment() || g.emission.empty())
            continue;
        EbkGraph* first = g.emission.front();
        if (StandsAlone(first) != alone)
            continue;
        if (alone && first != graph)
            continue;
        group = &g;
        break;
    }
    if (!group) {
        groups_.emplace_back();
        group = &groups_.back();
        group->segment = graph->Segment();
    }
    group->emission.push_back(graph);
    group->arrival.push_back(graph);
    groupOf_[graph] = group;

    auto at = allGraphs_.end();
    if (alone) {
        at = std::find_if(allGraphs_.begin(), allGraphs_.end(), [&](EbkGraph* g) {
            return g->Segment() == graph->Segment() && !StandsAlone(g);
        });
    }
    allGraphs_.insert(at, graph);
    inAll_.insert(graph);
    Register(graph);
}

size_t EbkGraphOrder::SkipReferencedGraphs(const std::vector<EbkGraph*>& list, size_t position) {
    while (position + 1 < list.size()) {
        const std::vector<EbkGraph*>& referenced = list[position]->ReferencedGraphs();
        if (std::find(referenced.begin(), referenced.end(), list[position + 1]) ==
            referenced.end())
            break;
        ++position;
    }
    return position;
}

void EbkGraphOrder::InsertGraphAfter(EbkGraph* graph, EbkGraph* after, bool keepClose) {
    if (inAll_.count(graph))
        MsConsole::Instance().ReportInternalError("EbkGraphOrder::InsertGraphAfter",
                                                  "Graph inserted twice.");
    auto found = groupOf_.find(after);
    if (found == groupOf_.end()) {
        MsConsole::Instance().ReportInternalError("EbkGraphOrder::InsertGraphAfter",
                                                  "Graph not found.");
        return;
    }
    Group* group = found->second;
    auto insertAfter = [&](std::vector<EbkGraph*>& list) {
        size_t position = static_cast<size_t>(
            std::find(list.begin(), list.end(), after) - list.begin());
        if (position == list.size()) {
            list.push_back(graph);
            return;
        }
        if (!keepClose)
            position = SkipReferencedGraphs(list, position);
        list.insert(list.begin() + static_cast<ptrdiff_t>(position + 1), graph);
    };
    insertAfter(group->emission);
    insertAfter(allGraphs_);
    group->arrival.push_back(graph);
    groupOf_[graph] = group;
    inAll_.insert(graph);
    Register(graph);
}

void EbkGraphOrder::RemoveGraph(EbkGraph* graph) {
    auto erase = [&](std::vector<EbkGraph*>& list) {
        list.erase(std::remove(list.begin(), list.end(), graph), list.end());
    };
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
        size_t before = it->emission.size() + it->arrival.size();
        erase(it->emission);
        erase(it->arrival);
        if (before != it->emission.size() + it->arrival.size() && it->emission.empty()) {
            groups_.erase(it);
            break;
        }
    }
    erase(allGraphs_);
    erase(registered_);
    inAll_.erase(graph);
    inRegistered_.erase(graph);
    groupOf_.erase(graph);
}

EbkGraphOrder::Group* EbkGraphOrder::FindGroup(const EbkGraph* graph) {
    auto found = groupOf_.find(graph);
    if (found != groupOf_.end() && found->second->segment == graph->Segment())
        return found->second;
    GeCheck(false, "Couldn't find the graph");
    return groups_.empty() ? nullptr : &groups_.front();
}

EbkGraphOrder::Group* EbkGraphOrder::GroupOf(const EbkGraph* graph) {
    auto found = groupOf_.find(graph);
    return found == groupOf_.end() ? nullptr : found->second;
}

EbkGraph* EbkGraphOrder::NextGraph(const std::vector<EbkGraph*>& list, const EbkGraph* graph) {
    auto it = std::find(list.begin(), list.end(), graph);
    if (it == list.end()) {
        GeCheck(false, "Iterator must not be end().");
        return nullptr;
    }
    ++it;
    return it == list.end() ? nullptr : *it;
}

// Takes out, again and again, the first graph whose dependencies are all
// out; a cycle is broken at its first graph.
std::vector<EbkGraph*> EbkGraphOrder::GraphsInFlowOrder(const Group& group) {
    const std::vector<EbkGraph*>& graphs = group.emission;
    size_t n = graphs.size();
    std::unordered_map<const EbkGraph*, size_t> index;
    for (size_t i = 0; i < n; ++i)
        index[graphs[i]] = i;
    std::vector<std::vector<size_t>> dependents(n);
    std::vector<size_t> pending(n, 0);
    auto depend = [&](size_t graph, size_t on) {
        if (graph == on)
            return;
        dependents[on].push_back(graph);
        ++pending[graph];
    };
    auto inGroup = [&](const EbkGraph* graph) { return index.count(graph) != 0; };
    for (size_t i = 0; i < n; ++i) {
        std::set<size_t> on;
        for (EbkNode* node = graphs[i]->First(); node; node = node->Next()) {
            EbkCodeNode* code = node->AsCodeNode();
            if (!code || !code->IsInterprocedural())
                continue;
            if (EbkLabel* label = DestinationLabel(*code, inGroup)) {
                EbkGraph* target = FindGraphOfLabel(graphs, label);
                auto it = target ? index.find(target) : index.end();
                if (it != index.end())
                    on.insert(it->second);
            }
        }
        if (i > 0 && EbkGraph::FallsThrough(*graphs[i - 1]))
            on.insert(i - 1);
        for (size_t d : on)
            depend(i, d);
    }
    std::vector<EbkGraph*> order;
    order.reserve(n);
    std::vector<bool> taken(n, false);
    std::set<size_t> ready;
    for (size_t i = 0; i < n; ++i)
        if (pending[i] == 0)
            ready.insert(i);
    size_t firstLeft = 0;
    while (order.size() < n) {
        size_t next;
        if (!ready.empty()) {
            next = *ready.begin();
            ready.erase(ready.begin());
        } else {
            while (taken[firstLeft])
                ++firstLeft;
            next = firstLeft;
        }
        taken[next] = true;
        order.push_back(graphs[next]);
        for (size_t d : dependents[next])
            if (!taken[d] && pending[d] > 0 && --pending[d] == 0)
                ready.insert(d);
    }
    return order;
}

void EbkGraphOrder::Clear() {
    groups_.clear();
    allGraphs_.clear();
    registered_.clear();
    inAll_.clear();
    inRegistered_.clear();
    groupOf_.clear();
}
