// The values of counter-linear expressions over counted loops, computed
// exactly, for range folding and loop splitting.

#include "optimizer/loop/GoLoopRangeValues.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"

#include <algorithm>

using K = GoCvmConstants;

namespace {

using Wide = __int128;

bool FitsInt64(Wide value) {
    return value >= Wide(INT64_MIN) && value <= Wide(INT64_MAX);
}

} // namespace

void GoLoopBlocksWithInner(GoLoop* loop, std::vector<GoBasicBlock*>& blocks) {
    std::vector<GoBlockTree*> loops{loop};
    while (!loops.empty()) {
        GoLoop* current = static_cast<GoLoop*>(loops.back());
        loops.pop_back();
        for (GoBlockTree* child = current->FirstChild(); child; child = child->NextSibling())
            loops.push_back(child);
        for (GoBasicBlock* block = current->Header(); block; block = block->NextInLoop())
            blocks.push_back(block);
    }
}

bool GoLoopConstantValue(const GoExprCvm* node, PaType* type, int64_t& out) {
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    if (!constant || !type || !GoFitsType(0, type))
        return false;
    out = GoWrapToType(constant->Value64(), type);
    return true;
}

bool GoLoopCounterStart(const GoInductionVariable* counter, int64_t& out) {
    const GoRootCvm* root = counter ? counter->initializer : nullptr;
    if (!root || root->Kind() != K::kExprStatement)
        return false;
    const GoExprCvm* store = root->Op1();
    if (!store || store->Kind() != K::kStore || !store->Op2())
        return false;
    PaType* type = counter->type ? counter->type : store->Op2()->Type();
    return GoLoopConstantValue(store->Op2(), type, out);
}

bool GoLoopLinearRange(const GoLoopCounterInfo& f, uint64_t n, PaType* type,
                       GoLoopValueRange& range) {
    const GoInductionVariable* counter = f.Counter();
    int64_t start = 0;
    if (!counter || counter->step == 0 || !f.IsExact() || !GoLoopCounterStart(counter, start))
        return false;
    if (n > uint64_t(INT64_MAX))
        return false;
    Wide counterLast = Wide(start) + Wide(counter->step) * Wide(n);
    Wide step = Wide(counter->step) * Wide(f.Multiplier());
    if (!FitsInt64(counterLast) || !FitsInt64(step) || step == 0)
        return false;
    range.counterFirst = start;
    range.counterLast = static_cast<int64_t>(counterLast);
    // The counter itself must not wrap: its values lie between the two ends.
    if (!GoFitsType(range.counterFirst, counter->type) ||
        !GoFitsType(range.counterLast, counter->type))
        return false;
    if (!f.Evaluate(range.counterFirst, range.first) || !f.Evaluate(range.counterLast, range.last))
        return false;
    if (!GoFitsType(range.first, type) || !GoFitsType(range.last, type))
        return false;
    range.step = static_cast<int64_t>(step);
    range.min = std::min(range.first, range.last);
    range.max = std::max(range.first, range.last);
    return true;
}
