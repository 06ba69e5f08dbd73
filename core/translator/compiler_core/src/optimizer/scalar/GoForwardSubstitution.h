// Forward substitution: a value assigned to a variable that one later
// statement reads for the last time moves into that read, so that the code
// generator sees whole expressions instead of chains of temporaries. Copies
// are merged with the definition of what they copy, reads of a variable just
// made undefined become 0, and assignments at the end of a block move into
// the later block that reads them or into the predecessors of a join.

#pragma once

#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoStmtUseDefs.h"
#include "util/GeBitVector.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class GoBasicBlock;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoLoop;
class GoRootCvm;
class GoSimpleMaker;
class GoVar;
class GoVarTab;

// An assignment that may still move out of (or through) a block.
struct GoSubstitutionCandidate {
    GoRootCvm* statement = nullptr;
    // The nearest common post-dominator of the successors of the statement's
    // block at whose entry the variable is live.
    GoBasicBlock* join = nullptr;
    // The value reads no variable that a later statement of its block writes.
    bool stable = false;
    GoLoop* loop = nullptr;

    bool operator==(const GoSubstitutionCandidate& other) const = default;
};

class GoForwardSubstitution : public GoStmtUseDefs {
public:
    // Does nothing below level class 3.
    static void Run(GoFunction& function);

    explicit GoForwardSubstitution(GoFunction& function);
    void ProcessBlocks();

private:
    struct BlockLess {
        bool operator()(const GoBasicBlock* a, const GoBasicBlock* b) const;
    };
    // Candidates by variable number.
    using Candidates = std::map<uint32_t, GoSubstitutionCandidate>;

    // Within a block.
    void WalkBlock();
    GoRootCvm* VisitStatement(GoRootCvm* s);
    bool SubstituteDefinition(GoIndExprCvm* store, GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& sSum,
                              GoStmtUseDef& tSum, GoRootCvm*& before);
    bool ReplaceLoads(const std::vector<GoIndExprCvm*>& loads, GoRootCvm* t, GoRootCvm* s,
                      PaType* storeType, uint32_t v);
    bool CanSubstitute(uint32_t v, GoRootCvm* t);
    GeBitVector LoadedAlsoOtherwise(GoRootCvm* s);
    bool CoalesceCopy(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& tSum);
    bool CoalesceStore(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& tSum);
    bool RetargetDefinition(GoRootCvm* t, GoRootCvm* s, uint32_t a, GeBitVector definedSoFar);
    int64_t SingleReadVariable(GoRootCvm* t, const GoStmtUseDef& tSum);
    // S reads the old value of its own stored variable w and then
    // overwrites every byte of it that S reads.
    bool OverwritesWhatItReads(GoRootCvm* s, uint32_t w) const;
    // S accesses v otherwise than through the listed loads and its own store.
    bool AccessesOtherwise(GoRootCvm* s, uint32_t v, const std::vector<GoIndExprCvm*>& loads) const;

    // Across blocks.
    void MergeIncoming();
    void CollectCandidates();
    GoBasicBlock* SuccessorJoin(uint32_t g);
    static bool IsRegisterCandidate(const GoVar* variable);
    bool SubstituteIncoming(GoRootCvm* s, GoRootCvm* t);
    // Every path from the candidate's block on which v is live stays in
    // blocks that passed the candidate on until it reaches the block being
    // walked: no other read of v sees the assignment.
    bool OnlyReachesHere(uint32_t v, const GoSubstitutionCandidate& candidate);
    GoRootCvm* MergeAtJoin(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& sSum);
    bool PredecessorCopyOk(GoBasicBlock* p, uint32_t c, uint32_t d, GoIndExprCvm* e);
    // The address is a copy of E's, made before any predecessor changed.
    void RetargetPredecessor(GoBasicBlock* p, uint32_t c, GoIndExprCvm* e, GoExprCvm* address);
    bool PredecessorBitOk(GoBasicBlock* p, uint32_t d, uint32_t x, GoIndExprCvm* q);
    // S's expression with P's constant for the load of d.
    GoExprCvm* BitInsertFor(GoBasicBlock* p, uint32_t d, GoRootCvm* s, GoIndExprCvm* q);
    void InsertBitIntoPredecessor(GoBasicBlock* p, uint32_t d, GoExprCvm* expression);
    std::vector<GoBasicBlock*> Predecessors() const;
    GoIndExprCvm* MatchBitInsert(GoExprCvm* e, uint32_t d);
    static bool IsNonVolatileLoadCopy(const GoExprCvm* e);
    static bool IsVolatileAccess(const GoExprCvm* access);
    // P's statements after its single assignment undefine the variable.
    bool UndefinesInBlock(GoBasicBlock* p, uint32_t v) const;

    // Destroys a statement of the block with its summary and every candidate
    // that names it.
    void Destroy(GoRootCvm* root);
    void ForgetCandidates(const GoRootCvm* root);
    GoStmtUseDef* Entry(const GoRootCvm* root);
    void Simplify(GoRootCvm* s);
    uint32_t Bits() const { return memoryBit_ + 1; }

    // function_ and dataFlow_ are the base's.
    GoVarTab& varTab_;
    GoBasicBlock* block_ = nullptr;
    GeBitVector live_;
    GeBitVector definedBetween_;
    GeBitVector usedBetween_;
    GeBitVector lastUses_;
    GeBitVector blockers_;
    GeBitVector substituted_;
    std::map<GoBasicBlock*, Candidates, BlockLess> outgoing_;
    std::map<GoBasicBlock*, GeBitVector, BlockLess> referenced_;
    std::set<GoBasicBlock*, BlockLess> singleAssignmentBlocks_;
    GoSimpleMaker& maker_;
    // The candidates each processed block received.
    std::map<GoBasicBlock*, Candidates, BlockLess> received_;
    DistributeShifts shifts_;
};
