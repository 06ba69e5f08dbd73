// The base of the scans that need, at each root of a function, the root that
// last defined each variable.
//
// Stand-in: definitions are followed inside one block only. At the start of
// a block every variable's definition is the block's first root; a store to
// the variable, and anything else that may change it (a call, a store
// through a pointer, inline assembler), becomes its definition from the next
// root on. Two lookups that answer the same root therefore see the same
// value. The walk over the dominator tree with the phis of the data flow
// comes with the reaching-definitions scan.

#pragma once

#include "optimizer/loop/GoVarFinder.h"

#include <cstdint>
#include <vector>

class GeBitVector;
class GoBasicBlock;
class GoBlockTree;
class GoDataFlow;
class GoRootCvm;
class GoVar;

class GoReachingDef : public GoVarFinder {
public:
    GoReachingDef(GoDataFlow& flow, uint32_t count);

    virtual void BeginBlock(GoBasicBlock*) {}
    virtual void EndBlock(GoBasicBlock*) {}
    // Called for every root before its definitions are recorded.
    virtual void Visit(GoRootCvm* root) = 0;

    // Visits the blocks of the dominator tree.
    void Run(GoBlockTree* root);
    GoRootCvm* ReachingDef(const GoVar* variable) const;
    // Null when the number is not below the variable count.
    GoRootCvm* ReachingDefAt(uint32_t number) const;
    // Jumps, switches, calls and stores passed so far.
    uint32_t PointCount() const { return points_; }

protected:
    GoDataFlow& flow_;

private:
    void Record(GoRootCvm* root);
    void Define(uint32_t number, GoRootCvm* root);
    void DefineAll(const GeBitVector& numbers, GoRootCvm* root);

    uint32_t count_;
    uint32_t points_ = 0;
    std::vector<GoRootCvm*> definitions_;
    // The block in which each definition was made.
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
    GoRootCvm* blockStart_ = nullptr;
};
