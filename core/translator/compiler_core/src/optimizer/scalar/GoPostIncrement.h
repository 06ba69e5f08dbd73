// Post-increment addressing: the advance p = p + c of a pointer (or integer)
// variable folds into the accesses made through p. The reads of p before the
// advance post-increment p by the distance to the next access (form 1); when
// that fails the first read after it becomes a pre-increment (form 0); and
// t = p; p = t + c; ... *t ... becomes ... *(p post-incremented) ... (form 2).
// The target approves every automatic modification.

#pragma once

#include "optimizer/scalar/GoStmtUseDefs.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class GoBasicBlock;
class GoConstEval;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoRootCvm;
class GoSimpleMaker;
class GoTargetControlAdvanced;

class GoPostIncrementPass : public GoStmtUseDefs {
public:
    // Does nothing below level class 3.
    static void Run(GoFunction& function, GoConstEval& constEval);

    explicit GoPostIncrementPass(GoFunction& function);
    void VisitBlocks();
    void ProcessBlock(GoBasicBlock* block);

private:
    struct Access {
        GoIndExprCvm* read;
        GoRootCvm* statement;
    };
    struct Sequence {
        GoRootCvm* advance = nullptr;
        GoRootCvm* copy = nullptr;
        int32_t total = 0;
        int form = 1;
        std::vector<Access> accesses;
    };

    // The advance p = p + c of form 1 or 0: p's number and c, else false.
    bool AdvanceOfP(GoRootCvm* advance, uint32_t& p, int32_t& total);
    bool FormOne(GoRootCvm* advance, uint32_t p, int32_t total);
    bool FormZero(GoRootCvm* advance, uint32_t p, int32_t total);
    bool FormTwo(GoRootCvm* advance);
    // Walks the statements of the block before `from` (null: from its end)
    // backwards; false when a write of p or an unusable read ended it.
    bool CollectBefore(GoBasicBlock* block, GoRootCvm* from, uint32_t p,
                       std::vector<Access>& accesses);
    bool Accepts(GoIndExprCvm* read, int32_t kind, int32_t step, int32_t displacement);
    void Rewrite(Sequence& sequence);
    void Replace(GoIndExprCvm* read, GoExprCvm* now);
    void DeleteStatement(GoRootCvm* root);

    GoTargetControlAdvanced* control_;
    GoSimpleMaker& maker_;
    int32_t levelClass_;
    GoBasicBlock* block_ = nullptr;
    std::vector<Sequence> sequences_;
    // Membership only; never walked.
    std::unordered_set<const GoIndExprCvm*> claimed_;
    bool changed_ = false;
};
