#pragma once

// The three tree-rewriter phases that the forest's Generate runs over a
// function's statements: live ranges of the variable locations, the
// description of every instruction's values to the register allocator, and
// code generation.
//
// Stand-in: the live-range and register-allocation phases do nothing, and the
// code-generation phase reports at its end that code generation is not
// available yet.

#include "codegen/CgTreeRewriter.h"

class CgCvmForest;

// The hooks that no phase uses.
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
    CgCvmForest& forest_;
};

class CgLiverangePhase : public CgPhaseBase {
public:
    explicit CgLiverangePhase(CgCvmForest& forest);
};

class CgRegalPhase : public CgPhaseBase {
public:
    explicit CgRegalPhase(CgCvmForest& forest);
};

class CgCodegenPhase : public CgPhaseBase {
public:
    explicit CgCodegenPhase(CgCvmForest& forest);
    void EndFunction() override;
};
