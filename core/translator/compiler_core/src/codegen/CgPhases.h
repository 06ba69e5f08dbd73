#pragma once

// The three tree-rewriter phases that the forest's Generate runs over a
// function's statements: live ranges of the variable locations, the
// description of every instruction's values to the register allocator, and
// code generation, which also notes where variables live for the debug
// information.

#include "codegen/CgLocation.h"
#include "codegen/CgTreeRewriter.h"

#include <cstdint>
#include <vector>

class CgCvmForest;
class CgVariableTab;
class DiRangeList;
struct spill_node_C01;

// The hooks that a phase does not override do nothing.
class CgPhaseBase : public CgTreeRewriter {
public:
    explicit CgPhaseBase(CgCvmForest& forest);

    bool StartEntryBlock(const CgLocationSet&) override { return false; }
    void StartBlock(const CgLocationSet&, int32_t) override {}
    void StatementPosition(DiStatement*) override {}
    void BeforeCall(uintptr_t, CgCvm&) override {}
    void AfterCall(uintptr_t, CgCvm&) override {}
    void AfterStatementPosition() override {}
    void BeforeReduce(CgCvm&, CgRewriteNode&) override {}
    void AfterReduce(CgCvm&, CgRewriteNode&) override {}
    void VariableSet(CgCvm&) override {}
    void VariableDies(CgCvm&) override {}
    void EndStatement(CgCvm&) override {}
    void BetweenOperands(CgCvm&, CgRewriteNode*) override {}
    void AfterOperands(CgCvm&, CgRewriteNode*) override {}
    void EnterAlternatives(CgCvm&) override {}
    void Action(int, CgRewriteNode*, CgRewriteNode*) override {}
    bool FalseQuery() override { return false; }

protected:
    // The result value of a node: its allocator node when it has one, else
    // the node itself.
    static void SetResultValue(CgCvm& node, CgRewriteNode& result);

    CgCvmForest& forest_;
    CgVariableTab& table_;
};

// Gives every variable location its live range in program points.
class CgLiverangePhase : public CgPhaseBase {
public:
    explicit CgLiverangePhase(CgCvmForest& forest);

    void StartFunction() override;
    void EndFunction() override;
    void StartBlock(const CgLocationSet& set, int32_t weight) override;
    void VariableSet(CgCvm& node) override;
    void VariableDies(CgCvm& node) override;
    void EndStatement(CgCvm& root) override;

    uint32_t Counter() const { return counter_; }

private:
    // Extends the range of every member of bits to point.
    void ExtendAll(const GeBitVector& bits, uint32_t point);

    uint32_t counter_ = 0;
    CgLocationSet live_;
    std::vector<CgVariableLocation*> dying_;
    // The members live across the last block start, whose ranges still owe
    // the extension to owedPoint_: each is paid when its member leaves the
    // live set, and a later extension of the same member covers it.
    GeBitVector owed_;
    uint32_t owedPoint_ = 0;
};

// Describes the values of every instruction to the register allocator
// through the target's register-allocation actions.
class CgRegalPhase : public CgPhaseBase {
public:
    explicit CgRegalPhase(CgCvmForest& forest);

    void StartFunction() override;
    void EndFunction() override;
    void StartBlock(const CgLocationSet& set, int32_t weight) override;
    void BeforeReduce(CgCvm& node, CgRewriteNode& result) override;
    void AfterReduce(CgCvm& node, CgRewriteNode& result) override;
    void VariableSet(CgCvm& node) override;
    void BetweenOperands(CgCvm& node, CgRewriteNode* first) override;
    void AfterOperands(CgCvm& node, CgRewriteNode* first) override;
    void Action(int action, CgRewriteNode* in, CgRewriteNode* out) override;
};

// Runs the target's code-generation actions and notes where variables live.
class CgCodegenPhase : public CgPhaseBase {
public:
    explicit CgCodegenPhase(CgCvmForest& forest);

    bool StartEntryBlock(const CgLocationSet& set) override;
    void StartBlock(const CgLocationSet& set, int32_t weight) override;
    void StatementPosition(DiStatement* statement) override;
    void AfterStatementPosition() override;
    void BeforeReduce(CgCvm& node, CgRewriteNode& result) override;
    void AfterReduce(CgCvm& node, CgRewriteNode& result) override;
    void VariableSet(CgCvm& node) override;
    void VariableDies(CgCvm& node) override;
    void EndStatement(CgCvm& root) override;
    void EndFunction() override;
    void EnterAlternatives(CgCvm& node) override;
    void BetweenOperands(CgCvm& node, CgRewriteNode* first) override;
    void AfterOperands(CgCvm& node, CgRewriteNode* first) override;
    void Action(int action, CgRewriteNode* in, CgRewriteNode* out) override;

    // Debug-record kinds of a variable note.
    enum NoteKind : int32_t { kStaticNote = 0, kFrameNote = 1, kExpressionNote = 2, kGoneNote = 3 };

private:
    void Enter(const CgLocationSet& set);
    DiRangeList* Record();
    // Notes where the location lives, or that it no longer lives anywhere,
    // into the record (the statement's pending one when none is given).
    void Note(CgVariableLocation* location, bool available, DiRangeList* into = nullptr);

    CgLocationSet live_;
    DiRangeList* record_ = nullptr;
    // The locations whose value died in the current statement.
    std::vector<CgVariableLocation*> died_;
};

// The result nodes under `first` with their path codes, in spill order:
// first (code 1), then the subtree on its second link, then the subtree on
// its first link. A code that would need bit 31 is "Illegal arg-path", and
// the walk ends there.
void CgWalkOperandResults(CgRewriteNode* first,
                          std::vector<std::pair<CgRewriteNode*, uint32_t>>& out);
// The result node that the path code locates under `first`, or null.
CgRewriteNode* CgLocateOperandResult(CgRewriteNode* first, uint32_t code);
