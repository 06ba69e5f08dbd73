// The base of the scans that need, at each root of a function, the root that
// last defined each variable.
//
// The scan walks the dominator tree over the phis that the data flow placed:
// each block sees the definitions of its dominators and the phis at its own
// start. For every variable it keeps the defining root on the dominator path
// and the last root since then that may have changed the variable (a call, a
// store through a pointer, inline assembler). Subclasses get every root just
// before its own definitions are recorded, and the phis of the successors at
// the end of each block.

#pragma once

#include "optimizer/loop/GoVarFinder.h"

#include <cstdint>
#include <memory>
#include <vector>

class GeBitVector;
class GoBasicBlock;
class GoBlockTree;
class GoDataFlow;
class GoPhiCvm;
class GoRootCvm;
class GoVar;

// The definition and the last clobber per variable number. Every change is
// logged with the value it replaced, so that the walk goes back to the state
// at the end of a dominator by undoing the changes made below it.
struct GoReachingDefTables {
    explicit GoReachingDefTables(uint32_t count)
        : count(count), definitions(count, nullptr), clobbers(count, nullptr) {}
    void SetClobbers(const GeBitVector& numbers, GoRootCvm* root);
    void Set(std::vector<GoRootCvm*>& table, uint32_t number, GoRootCvm* root) {
        GoRootCvm*& slot = table[number];
        if (slot == root)
            return;
        undo.push_back({&slot, slot});
        slot = root;
    }
    // Undoes the changes logged after the first `mark`.
    void UndoTo(size_t mark) {
        while (undo.size() > mark) {
            *undo.back().slot = undo.back().old;
            undo.pop_back();
        }
    }

    struct Change {
        GoRootCvm** slot;
        GoRootCvm* old;
    };
    uint32_t count;
    std::vector<GoRootCvm*> definitions;
    std::vector<GoRootCvm*> clobbers;
    std::vector<Change> undo;
};

class GoReachingDef : public GoVarFinder {
public:
    // With `clobbers` false the walk keeps only the definitions: LastClobber
    // and PointCount then answer nothing, for scans that ask only ReachingDef.
    GoReachingDef(GoDataFlow& flow, uint32_t count, bool clobbers = true);
    ~GoReachingDef() override;

    virtual void BeginBlock(GoBasicBlock*) {}
    virtual void EndBlock(GoBasicBlock*) {}
    // Called for every root before its definitions are recorded, and for
    // the phis of the block's successors at the end of the block.
    virtual void Visit(GoRootCvm* root) = 0;
    // The phis at the start of a successor, at the end of a block: each is
    // visited in turn unless a subclass knows a cheaper way.
    virtual void VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>& phis);

    // Walks the dominator tree from its root.
    void Run(GoBlockTree* root);

    // For each block number below the data flow's phi lists: the first block
    // with phis whose predecessors are the same set of at least two, else the
    // block itself. At the end of each of them the walk visits the phis of
    // all those joins with the same definitions.
    static std::vector<size_t> JoinsWithSamePredecessors(const GoDataFlow& flow,
                                                         GoBasicBlock* blocks);

    // The lookups answer for the point just before the root being visited.
    GoRootCvm* ReachingDef(const GoVar* variable) const;
    // Null when the number is not below the variable count.
    GoRootCvm* ReachingDefAt(uint32_t number) const;
    // Null when nothing changed the variable since its definition.
    GoRootCvm* LastClobber(const GoVar* variable) const;
    // The last clobber if there is one, else the definition.
    GoRootCvm* LastWriter(const GoVar* variable) const;
    // Each variable of the set is defined by the root.
    void SetDefinitions(GoRootCvm* root, const GeBitVector& numbers);
    // Jumps, switches, calls and stores passed on the dominator path.
    uint32_t PointCount() const { return points_; }

protected:
    GoDataFlow& flow_;

private:
    void VisitBlock(GoBasicBlock* block);
    void Record(GoRootCvm* root);
    void RecordDefinitions(GoRootCvm* root);
    void Define(uint32_t number, GoRootCvm* root);
    // Clobbers what the nodes below the top of the tree may write.
    void RecordInnerWriters(GoRootCvm* root, const void* top);

    uint32_t count_;
    bool clobbers_;
    uint32_t points_ = 0;
    std::unique_ptr<GoReachingDefTables> tables_;
};
