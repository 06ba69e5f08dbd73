// What range folding, loop splitting and unrolling share: the blocks of a
// loop with those of its inner loops, constants read in a type, the exact
// values a counter-linear expression takes over a counted loop, and the
// bookkeeping of inlined bodies in copied code.

#pragma once

#include "optimizer/loop/GoLoopCounter.h"

#include <cstdint>
#include <utility>
#include <vector>

class GoBasicBlock;
class GoExprCvm;
class GoFunctionImpl;
class GoLoop;
class GoMaker;
class GoRootCvm;
class GoSyncInlineCallCvm;
class PaType;

// The blocks of the loop and of every loop inside it, the loop's own first.
void GoLoopBlocksWithInner(GoLoop* loop, std::vector<GoBasicBlock*>& blocks);

// Whether the block lies in the loop or in a loop inside it.
bool GoLoopHoldsBlock(const GoLoop* loop, const GoBasicBlock* block);

// The header's one predecessor inside the loop (null when it has none); false
// when there are several.
bool GoLoopSingleLatch(GoLoop* loop, GoBasicBlock*& latch);

// The value of a constant node as the type holds it.
bool GoLoopConstantValue(const GoExprCvm* node, PaType* type, int64_t& out);

// The constant the counter is set to before the loop: its initializing root
// must be an expression statement storing a constant.
bool GoLoopCounterStart(const GoInductionVariable* counter, int64_t& out);

// The values f takes for the counter values start, start + step, ...,
// start + n step: first and last, the change per step and the smallest and
// largest value.
struct GoLoopValueRange {
    int64_t counterFirst = 0;
    int64_t counterLast = 0;
    int64_t first = 0;
    int64_t last = 0;
    int64_t step = 0;
    int64_t min = 0;
    int64_t max = 0;
};

// False when the counter has no constant start or step, or when the counter
// or the value would leave its type, or the description its exact range,
// anywhere over the n + 1 values: the comparisons in the type would then see
// wrapped values.
bool GoLoopLinearRange(const GoLoopCounterInfo& f, uint64_t n, PaType* type,
                       GoLoopValueRange& range);

// Gives an inlined body that starts at the root new instance numbers in the
// map, once per copy: entries up to its last number are added, each holding
// its own number until the body is renumbered.
void GoLoopRenumberInstances(GoRootCvm* root, std::vector<uint32_t>& map,
                             GoFunctionImpl* function);

// Keeps the copies of syncs and calls in the inlined bodies they belong to
// while a run of roots is copied through one maker: a body started inside
// the run belongs to its copy, any other to itself.
class GoLoopCopyRecords {
public:
    // Sets the maker's inlined body for the root about to be copied.
    void Before(GoRootCvm* root, GoMaker& maker);
    // Notes the copy of an inlined body's start or end.
    void After(GoRootCvm* root, GoRootCvm* copy);

private:
    std::vector<std::pair<GoSyncInlineCallCvm*, GoSyncInlineCallCvm*>> open_;
};
