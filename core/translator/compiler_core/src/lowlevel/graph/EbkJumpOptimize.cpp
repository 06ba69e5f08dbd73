#include "lowlevel/graph/EbkJumpOptimize.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

#include <algorithm>

namespace {

bool IsSized(uint8_t type) {
    return type >= 1 && type <= 3;
}

} // namespace

void EbkGrowthMap::Add(uint32_t address, int32_t growth) {
    total_ += growth;
    entries_.emplace_back(address, total_);
}

int32_t EbkGrowthMap::From(uint32_t address) const {
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), address,
        [](const std::pair<uint32_t, int32_t>& e, uint32_t a) { return e.first < a; });
    int32_t before = it == entries_.begin() ? 0 : std::prev(it)->second;
    return total_ - before;
}

void EbkGraphsJumpOptimizeHandler::LayOut(const std::vector<EbkGraph*>& graphs) {
    uint32_t address = 0;
    for (EbkGraph* graph : graphs) {
        graph->BuildFlow(true);
        address = graph->Layout(address);
    }
}

void EbkGraphsJumpOptimizeHandler::ResetToShortest(EbkCodeNode& code, EbkGraph& graph) {
    uint32_t size = static_cast<uint32_t>(code.Instruction()->ShortestSpan());
    if (size != code.byteSize) {
        code.byteSize = size;
        graph.Invalidate();
    }
}

void EbkGraphsJumpOptimizeHandler::Free() {
    list_.clear();
    labels_.clear();
}

uint8_t EbkGraphsJumpOptimizeHandler::Classify(EbkCodeNode& code, EbkLabel*& target) const {
    const EbkInstruction* instruction = code.Instruction();
    target = DestinationLabel(code, [this](const EbkGraph* graph) {
        return inGroup_.count(graph) != 0;
    });
    uint32_t flags = code.flags;
    bool interprocedural = (flags & EbkCodeNode::kInterprocedural) != 0;
    bool crossCall = (flags & EbkCodeNode::kCrossCall) != 0;
    bool noReturn = (flags & EbkCodeNode::kNoReturn) != 0;
    if (target) {
        if (!interprocedural && instruction->IsConditionalBranch())
            return kConditional;
        if (instruction->IsUnconditionalBranch() || (noReturn && !crossCall))
            return kJump;
        EbkOptimizationHandler* optimization = Driver()->OptimizationHandler();
        bool relative = optimization && optimization->ModuleRelativeCallsAllowed();
        bool directCall = instruction->IsDirectCall(0);
        if (relative &&
            ((!interprocedural && !crossCall && instruction->IsCall() && directCall) ||
             (interprocedural && crossCall && !instruction->IsUnconditionalBranch() &&
              directCall) ||
             noReturn))
            return kCall;
    }
    target = nullptr;
    if (noReturn || instruction->EndsFlow(&code, 0))
        return kPathEnd;
    return 0;
}

void EbkGraphsJumpOptimizeHandler::BuildJumpInfo(const std::vector<EbkGraph*>& graphs,
                                                 bool refresh) {
    for (EbkGraph* graph : graphs) {
        graph->BuildFlow(true);
        if (!graph->IsSubroutine()) {
            list_.push_back({nullptr, graph, graph->EntryLabel(), kEntry});
            labels_[graph->EntryLabel()] = std::prev(list_.end());
        }
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            if (EbkCodeNode* code = n->AsCodeNode()) {
                EbkLabel* target = nullptr;
                uint8_t type = Classify(*code, target);
                if (type == 0)
                    continue;
                if (IsSized(type) && refresh)
                    ResetToShortest(*code, *graph);
                list_.push_back({code, graph, target, type});
            } else if (EbkLabelNode* label = n->AsLabelNode()) {
                list_.push_back({label, graph, label->Label(), kLabel});
                labels_[label->Label()] = std::prev(list_.end());
            }
        }
    }
    if (!refresh)
        return;

    // A graph lies between a branch and its target when it is the earlier
    // of the two or comes before the later one.
    std::vector<int32_t> spanned(graphs.size() + 1, 0);
    for (const JumpInfo& info : list_) {
        if (!IsSized(info.type))
            continue;
        auto target = labels_.find(info.target);
        if (target == labels_.end())
            continue;
        auto from = inGroup_.find(info.graph);
        auto to = inGroup_.find(target->second->graph);
        if (from == inGroup_.end() || to == inGroup_.end()) {
            GeCheck(false, "Should never come here");
            continue;
        }
        size_t first = std::min(from->second, to->second);
        size_t last = std::max(from->second, to->second);
        if (first == last)
            continue;
        ++spanned[first];
        --spanned[last];
    }
    LayOut(graphs);
    int32_t running = 0;
    for (size_t i = 0; i < graphs.size(); ++i) {
        running += spanned[i];
        if (running > 0)
            graphs[i]->outsideTablesFollow = 1;
    }
}

void EbkGraphsJumpOptimizeHandler::RemoveFallThroughJumps(const std::vector<EbkGraph*>& graphs) {
    bool deleted = false;
    for (auto it = list_.begin(); it != list_.end();) {
        auto next = std::next(it);
        const JumpInfo& jump = *it;
        if ((jump.type != kConditional && jump.type != kJump) || next == list_.end() ||
            (next->type != kLabel && next->type != kEntry) || next->target != jump.target) {
            it = next;
            continue;
        }
        bool backward = false;
        bool joins;
        if (next->type == kLabel)
            joins = EbkNode::Distance(jump.node, next->node, backward) == 0;
        else
            joins = EbkNode::DistanceToGraph(jump.node, *next->graph, backward) == 0 &&
                    !(jump.node->AsCodeNode()->flags & EbkCodeNode::kPathEnd);
        if (!joins) {
            it = next;
            continue;
        }
        jump.graph->AddReferencedGraph(next->graph);
        EbkGraph* graph = jump.graph;
        EbkNode* node = jump.node;
        list_.erase(it);
        graph->DeleteNode(node);
        deleted = true;
        it = next;
    }
    if (deleted)
        LayOut(graphs);
}

// One relaxation: every sized item starts at its shortest span and grows one
// span per pass while it does not reach; a backward item counts the growth
// recorded earlier in the same pass between its target and itself.
bool EbkGraphsJumpOptimizeHandler::Relax(const std::vector<EbkGraph*>& graphs) {
    for (JumpInfo& info : list_)
        if (IsSized(info.type))
            ResetToShortest(*info.node->AsCodeNode(), *info.graph);
    bool grewAny = false;
    for (bool settled = false; !settled;) {
        settled = true;
        LayOut(graphs);
        EbkGrowthMap growth;
        for (JumpInfo& info : list_) {
            if (!IsSized(info.type))
                continue;
            auto found = labels_.find(info.target);
            if (found == labels_.end())
                continue;
            const JumpInfo& target = *found->second;
            EbkCodeNode& code = *info.node->AsCodeNode();
            bool backward = false;
            int32_t distance;
            uint32_t targetAddress;
            if (target.type == kLabel) {
                distance = EbkNode::Distance(&code, target.node, backward);
                targetAddress = target.node->AsObjectNode()->address;
            } else {
                distance = EbkNode::DistanceToGraph(&code, *target.graph, backward);
                targetAddress = target.graph->StartAddress();
            }
            if (distance < 0)
                distance -= growth.From(targetAddress);
            int span = static_cast<int>(code.byteSize);
            if (!code.Instruction()->IsOutOfRange(distance, span))
                continue;
            int next = code.Instruction()->NextSpan(span);
            if (next <= span)
                continue;
            code.byteSize = static_cast<uint32_t>(next);
            growth.Add(code.address, next - span);
            info.graph->Invalidate();
            settled = false;
            grewAny = true;
        }
    }
    return grewAny;
}

void EbkGraphsJumpOptimizeHandler::RelaxModuleBranches(const std::vector<EbkGraph*>& graphs) {
    Relax(graphs);
    EbkOptimizationHandler* optimization = Driver()->OptimizationHandler();
    bool again = false;
    for (EbkGraph* graph : graphs)
        again = (optimization && optimization->WantsAnotherRelaxation(*graph)) || again;
    if (!again)
        return;
    Free();
    BuildJumpInfo(graphs, false);
    Relax(graphs);
}

bool EbkGraphsJumpOptimizeHandler::RunGroup(const std::vector<EbkGraph*>& group) {
    EbkOptimizationHandler* optimization = Driver() ? Driver()->OptimizationHandler() : nullptr;
    if (!optimization || !optimization->IsEnabled(0x1000))
        return false;
    GeTracerScope scope("Module LowLevel inter-jump", true);
    MsConsole::Instance().CheckStopRequest();
    // Relays join the list.
    std::vector<EbkGraph*> graphs = group;
    inGroup_.clear();
    for (size_t i = 0; i < graphs.size(); ++i)
        inGroup_.emplace(graphs[i], i);
    Free();
    BuildJumpInfo(graphs, true);
    RemoveFallThroughJumps(graphs);
    bool rebuild = false;
    for (EbkGraph* graph : graphs)
        rebuild = optimization->MustRebuildJumpInfo(*graph) || rebuild;
    if (rebuild) {
        Free();
        BuildJumpInfo(graphs, true);
    }
    RelaxModuleBranches(graphs);
    if (InsertRelays(graphs)) {
        Free();
        BuildJumpInfo(graphs, true);
        RelaxModuleBranches(graphs);
    }
    Free();
    inGroup_.clear();
    return true;
}
