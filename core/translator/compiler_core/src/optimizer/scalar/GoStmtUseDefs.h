// Per-statement read and write sets for the passes that move or merge
// statements, and the search for the loads of one variable inside one
// statement. A pass derives from GoStmtUseDefs, summarizes a block when it
// starts on it and keeps the entries until it erases them or ends.

#pragma once

#include "util/GeBitVector.h"

#include <cstdint>
#include <map>
#include <vector>

class GoBasicBlock;
class GoDataFlow;
class GoFunction;
class GoIndExprCvm;
class GoRootCvm;

// What one statement reads and writes, by variable number; one more bit
// (the memory bit) stands for memory that no named variable covers.
struct GoStmtUseDef {
    GeBitVector used;
    GeBitVector defined;
    // A call, inline assembler, or a volatile access.
    uint8_t hasSideEffects = 0;
    // A variable the statement loads directly is also read another way (by a
    // call, inline assembler, another access or through memory).
    uint8_t readsLoadedOtherwise = 0;
};

class GoStmtUseDefs {
public:
    explicit GoStmtUseDefs(GoFunction& function);
    virtual ~GoStmtUseDefs() = default;
    GoStmtUseDefs(const GoStmtUseDefs&) = delete;
    GoStmtUseDefs& operator=(const GoStmtUseDefs&) = delete;

    // Summarizes the conditional jumps on true, switches, returns of a
    // value, expression statements and inline assembler of the block.
    void SummarizeBlock(GoBasicBlock* block);
    // Fills (or adds to) the root's entry.
    void Summarize(GoRootCvm* root);
    // The loads of variable v in S's expression; empty when some use of v in
    // S may not be replaced by a value (its address passed to a call, a load
    // whose value is not used as such, a moved dependent store). A partial
    // load of v counts only with a defining statement T whose store address
    // and S's own store address both equal the load's.
    void FindLoads(GoRootCvm* statement, uint32_t v, std::vector<GoIndExprCvm*>& loads,
                   GoRootCvm* definition = nullptr) const;
    // The one load of v in S; null when there are none or several.
    GoIndExprCvm* SingleLoad(GoRootCvm* statement, uint32_t v) const;

    // Null when the root has no entry.
    const GoStmtUseDef* Find(const GoRootCvm* root) const;
    uint32_t MemoryBit() const { return memoryBit_; }

protected:
    // Roots in creation order.
    struct RootLess {
        bool operator()(const GoRootCvm* a, const GoRootCvm* b) const;
    };

    GoFunction& function_;
    GoDataFlow* dataFlow_;
    std::map<const GoRootCvm*, GoStmtUseDef, RootLess> summaries_;
    uint32_t memoryBit_;
};
