#pragma once

// Finds the flow nodes whose results are never needed: liveness is marked
// once from the roots (entry, exit and nodes that must be kept) backwards
// along the def-use chains and then kept current through observers of the
// chains and of the flow graph. Removes the dead nodes on request and tells
// whether a value is still needed after a point.

#include "lowlevel/flow/EctTracker.h"

#include <cstdint>
#include <memory>
#include <vector>

class EctBlockInfo;
class EctDUChain;
class EctDUChainAnalyzer;

class EctDeadCode {
public:
    class Impl;

    EctDeadCode(EctTracker::Impl* tracker, EctDUChainAnalyzer* analyzer, EctBlockInfo* info);
    ~EctDeadCode();
    EctDeadCode(const EctDeadCode&) = delete;
    EctDeadCode& operator=(const EctDeadCode&) = delete;

    void InitialScan();
    // Removes the dead code nodes (never labels or phi nodes); whether any
    // was removed.
    bool RemoveDeadCode();
    // The node is needed from now on.
    void Revive(const EctNodeIterator& position);
    // No live use of the chain's value can be reached after the position.
    bool IsDeadAfter(const EctNodeIterator& position, EctDUChain* chain, uint32_t resource);
    // Not kept and not proven needed.
    bool IsMarkedDead(const EctNodeIterator& position) const;
    // The positions not proven needed, in block and node order.
    std::vector<EctNodeIterator> DeadNodes() const;

private:
    std::unique_ptr<Impl> impl_;
};
