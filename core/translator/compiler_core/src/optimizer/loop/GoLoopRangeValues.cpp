// The values of counter-linear expressions over counted loops, computed
// exactly, for range folding and loop splitting; inlined bodies in the code
// that splitting and unrolling copy.

#include "optimizer/loop/GoLoopRangeValues.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"

#include <algorithm>

using K = GoCvmConstants;

namespace {

using Wide = __int128;

// Callers form their sums in 128 bits and test them here before narrowing, so a result beyond the
// 64-bit range is refused instead of wrapping.
bool FitsInt64(Wide value) {
    return value >= Wide(INT64_MIN) && value <= Wide(INT64_MAX);
}

} // namespace

bool GoLoopHoldsBlock(const GoLoop* loop, const GoBasicBlock* block) {
    return loop && block && block->Loop() && loop->Contains(block->Loop());
}

bool GoLoopSingleLatch(GoLoop* loop, GoBasicBlock*& latch) {
    // The latch is cleared first, so a header without a predecessor inside the loop gives true
    // with a null latch. When false is returned, the latch still holds the first block found and
    // must not be used.
    latch = nullptr;
    GoPredecessorIterator preds(loop->Header());
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (!GoLoopHoldsBlock(loop, p))
            continue;
        // The same block may come up twice, once for each of its edges to the header; only a
        // different block makes a second latch.
        if (latch && latch != p)
            return false;
        latch = p;
    }
    return true;
}

void GoLoopBlocksWithInner(GoLoop* loop, std::vector<GoBasicBlock*>& blocks) {
    std::vector<GoBlockTree*> loops{loop};
    while (!loops.empty()) {
        // The worklist starts with the loop alone, so its own blocks are appended before any block
        // of an inner loop. The order among the inner loops follows from taking the last one
        // pushed.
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
    // Zero serves as a probe of the type: a type for which even zero does not fit is refused.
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
    // The counter's declared type decides how the constant is read; the type of the stored value
    // is used only when the counter has none.
    PaType* type = counter->type ? counter->type : store->Op2()->Type();
    return GoLoopConstantValue(store->Op2(), type, out);
}

// A linear expression moves in one direction while its counter does, so checking the two ends
// covers all values between them. For 1 - 3 * i with start 0, step 2 and n = 3, the counter ends
// at 6, first is 1, last is -17 and step is -6; min is then -17 and max is 1. On false the range
// may be partly filled.
bool GoLoopLinearRange(const GoLoopCounterInfo& f, uint64_t n, PaType* type,
                       GoLoopValueRange& range) {
    const GoInductionVariable* counter = f.Counter();
    int64_t start = 0;
    if (!counter || counter->step == 0 || !f.IsExact() || !GoLoopCounterStart(counter, start))
        return false;
    // With n below 2^63 the product with a 64-bit step stays within 2^126 in magnitude, so adding
    // the start cannot overflow the 128-bit sum.
    if (n > uint64_t(INT64_MAX))
        return false;
    Wide counterLast = Wide(start) + Wide(counter->step) * Wide(n);
    Wide step = Wide(counter->step) * Wide(f.Multiplier());
    // The counter's step was found nonzero above, so a zero product means a zero multiplier.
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

// The map is indexed by the old instance number, and an entry equal to its own index marks a
// number not yet replaced. With a first number of 5 and a last of 7, an empty map first grows to
// the entries 0 to 7.
void GoLoopRenumberInstances(GoRootCvm* root, std::vector<uint32_t>& map,
                             GoFunctionImpl* function) {
    GoSyncInlineCallCvm* start = root ? root->AsSyncInlineCall() : nullptr;
    if (!start || start->LastVariable() < start->FirstVariable())
        return;
    uint32_t lo = start->FirstVariable();
    uint32_t hi = start->LastVariable();
    while (map.size() <= hi)
        map.push_back(static_cast<uint32_t>(map.size()));
    // The first entry stands for the whole body: once it has been changed, a later call with the
    // same map keeps the numbers already given.
    if (map[lo] == lo) {
        uint32_t base = function->ReserveSerials(hi - lo);
        for (uint32_t k = lo; k <= hi; ++k)
            map[k] = base + (k - lo);
    }
}

void GoLoopCopyRecords::Before(GoRootCvm* root, GoMaker& maker) {
    GoSyncInlineCallCvm* record = nullptr;
    // A null record is a valid answer, for code outside any inlined body. This flag keeps it apart
    // from a root with neither sync nor call, for which the maker's setting stays as it was.
    bool known = false;
    if (GoSyncCvm* sync = root->AsSync()) {
        record = sync->Record();
        known = true;
    } else if (GoExprCvm* top = root->Op1()) {
        for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
            if (GoCallCvm* call = node->AsCall()) {
                record = call->InlineCall();
                known = true;
                break;
            }
            if (node == top)
                break;
        }
    }
    if (!known)
        return;
    // A record whose start was copied earlier in the run is replaced by its copy; otherwise the
    // copied sync or call would still refer to the original body.
    for (const auto& [original, copy] : open_) {
        if (original == record)
            record = copy;
    }
    maker.SetInlineCall(record);
}

// The open bodies form a stack, so the roots must come in code order, each After following the
// Before of the same root.
void GoLoopCopyRecords::After(GoRootCvm* root, GoRootCvm* copy) {
    if (GoSyncInlineCallCvm* start = root->AsSyncInlineCall()) {
        if (GoSyncInlineCallCvm* started = copy ? copy->AsSyncInlineCall() : nullptr)
            open_.emplace_back(start, started);
    } else if (GoSyncCvm* sync = root->AsSync()) {
        // Only the sync that is the continuation of the innermost open body closes it; other syncs
        // of that body leave the stack alone.
        if (!open_.empty() && sync->Record() == open_.back().first &&
            open_.back().first->Continuation() == sync)
            open_.pop_back();
    }
}
