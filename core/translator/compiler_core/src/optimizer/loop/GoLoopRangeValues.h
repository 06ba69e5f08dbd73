// What range folding and loop splitting share: the blocks of a loop with
// those of its inner loops, constants read in a type, and the exact values a
// counter-linear expression takes over a counted loop.

#pragma once

#include "optimizer/loop/GoLoopCounter.h"

#include <cstdint>
#include <vector>

class GoBasicBlock;
class GoExprCvm;
class GoLoop;
class PaType;

// The blocks of the loop and of every loop inside it, the loop's own first.
void GoLoopBlocksWithInner(GoLoop* loop, std::vector<GoBasicBlock*>& blocks);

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
