// Block order (stand-in: list order) and the phi sets.

#include "optimizer/loop/GoBlockOrder.h"

#include "optimizer/GoCtrlFlow.h"

#include <algorithm>

GoBlockOrder::GoBlockOrder(GoBasicBlock* first, uint32_t count) : first_(first), count_(count) {}

void GoBlockOrder::HeadAndNext(GoBasicBlock*& head, std::vector<GoBasicBlock*>& next) const {
    head = first_;
    next.assign(count_, nullptr);
    for (GoBasicBlock* block = first_; block; block = block->Next())
        next[static_cast<size_t>(block->Number())] = block->Next();
}

namespace {

// One search of the phi-set computation: the blocks it lists end with one
// common result.
class PhiSearch {
public:
    PhiSearch(const std::vector<GeBitVector>& inputs, std::vector<GeBitVector>& results)
        : inputs_(inputs), results_(results), computed_(inputs.size(), 0) {}

    void Result(GoBasicBlock* x) {
        if (computed_[Index(x)])
            return;
        listed_.clear();
        Search(x);
        if (listed_.size() < 2)
            return;
        GeBitVector common = results_[Index(x)];
        for (GoBasicBlock* block : listed_)
            common.UnionWith(results_[Index(block)]);
        for (GoBasicBlock* block : listed_)
            results_[Index(block)] = common;
    }

private:
    static size_t Index(const GoBasicBlock* block) { return static_cast<size_t>(block->Number()); }

    // Marks the block and lists it; its predecessors still to be tried.
    void Enter(GoBasicBlock* x, std::vector<std::pair<GoBasicBlock*, std::vector<GoBasicBlock*>>>& stack) {
        computed_[Index(x)] = 1;
        listed_.push_back(x);
        std::vector<GoBasicBlock*> predecessors;
        if (x->PredecessorCount() >= 2) {
            for (GoPredecessorIterator p(x); p.Current(); p.Next())
                predecessors.push_back(p.Current());
        }
        // Tried from the back: reverse to keep predecessor order.
        std::reverse(predecessors.begin(), predecessors.end());
        stack.emplace_back(x, std::move(predecessors));
    }

    // Iterative: the search can reach as deep as the dominator tree.
    void Search(GoBasicBlock* start) {
        std::vector<std::pair<GoBasicBlock*, std::vector<GoBasicBlock*>>> stack;
        Enter(start, stack);
        while (!stack.empty()) {
            auto& [x, predecessors] = stack.back();
            if (predecessors.empty()) {
                stack.pop_back();
                continue;
            }
            GoBasicBlock* block = x;
            GoBasicBlock* p = predecessors.back();
            predecessors.pop_back();
            GoBasicBlock* d = block->ImmediateDominator();
            if (p == d || !p->DominatorNode())
                continue;
            GeBitVector& result = results_[Index(block)];
            GoBasicBlock* y = p;
            GoBasicBlock* up = y->ImmediateDominator();
            while (up && up != d) {
                result.UnionWith(inputs_[Index(y)]);
                result.UnionWith(results_[Index(y)]);
                y = up;
                up = y->ImmediateDominator();
            }
            if (!up)
                continue; // not below the dominator: unreachable
            result.UnionWith(inputs_[Index(y)]);
            if (!computed_[Index(y)])
                Enter(y, stack); // invalidates x and predecessors
            else if (y != block)
                result.UnionWith(results_[Index(y)]);
        }
    }

    const std::vector<GeBitVector>& inputs_;
    std::vector<GeBitVector>& results_;
    std::vector<uint8_t> computed_;
    std::vector<GoBasicBlock*> listed_;
};

} // namespace

std::vector<GeBitVector> GoPhiSets::Compute(GoBlockTree* dominatorTree,
                                            const std::vector<GeBitVector>& definitions) {
    std::vector<GeBitVector> results(definitions.size());
    if (!dominatorTree)
        return results;
    PhiSearch search(definitions, results);
    // Post order: a node's children are settled when the walk leaves it.
    for (GoBlockTree* node = dominatorTree->FirstPostOrder(); node;
         node = node->NextPostOrder(dominatorTree)) {
        for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
            search.Result(child->Block());
    }
    return results;
}
