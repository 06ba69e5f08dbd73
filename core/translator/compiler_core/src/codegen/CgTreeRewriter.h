#pragma once

// The engine that rewrites one labelled statement tree by the target's rule
// grammar: top-down from the goal it finds the rule the matcher tables chose
// for each node, reduces the operands first and runs the actions of each rule
// bottom-up, building a tree of result nodes. It does nothing target- or
// phase-specific itself: it calls the hooks that the phases of a function
// implement, and a phase's Action hook runs the rule action of its own table.

#include "codegen/CgMatcherTables.h"

#include <cstdint>
#include <string>

class CgCvm;
class CgInterface;
class CgLocationSet;
class DiStatement;

class CgTreeRewriter {
public:
    explicit CgTreeRewriter(CgInterface& target);
    CgTreeRewriter(const CgTreeRewriter&) = delete;
    CgTreeRewriter& operator=(const CgTreeRewriter&) = delete;
    virtual ~CgTreeRewriter() = default;

    virtual void StartFunction() {}
    virtual void EndFunction() {}
    virtual bool StartEntryBlock(const CgLocationSet& live) = 0;
    virtual void StartBlock(const CgLocationSet& live, int32_t weight) = 0;
    virtual void StatementPosition(DiStatement* statement) = 0;
    virtual void BeforeCall(uintptr_t value, CgCvm& call) = 0;
    virtual void AfterCall(uintptr_t value, CgCvm& call) = 0;
    virtual void AfterStatementPosition() = 0;
    virtual void BeforeReduce(CgCvm& node, CgRewriteNode& result) = 0;
    // The chain may have given `result` back to the pool by now; phases read
    // only the tree node here.
    virtual void AfterReduce(CgCvm& node, CgRewriteNode& result) = 0;
    virtual void VariableSet(CgCvm& node) = 0;
    virtual void VariableDies(CgCvm& node) = 0;
    // Kept for the order of the hooks; no phase asks it.
    virtual void* NullQuery() { return nullptr; }
    virtual void EndStatement(CgCvm& root) = 0;
    // `first` is the result of the operand reduced first.
    virtual void BetweenOperands(CgCvm& node, CgRewriteNode* first) = 0;
    virtual void AfterOperands(CgCvm& node, CgRewriteNode* first) = 0;
    virtual void EnterAlternatives(CgCvm& node) = 0;
    virtual void Action(int action, CgRewriteNode* in, CgRewriteNode* out) = 0;
    // Kept for the order of the hooks; every phase answers false.
    virtual bool FalseQuery() = 0;

    // Rewrites one statement tree; a tree that cannot be reduced to the goal
    // is reported as "Cannot reduce to 'goal'".
    void Rewrite(CgCvm* root, DiStatement* statement);

    CgInterface& Interface() const { return target_; }
    const CgMatcherTables& Tables() const { return tables_; }

    // The module-wide pool of result nodes: its item size (from the
    // descriptor, before the first rewrite), its release (after a function's
    // code generation), and the number of nodes in use.
    static void SetNodeSize(int size);
    static void ReleaseNodes();
    static size_t NodesInUse();
    // The debug statement given with the last statement rewritten, or null.
    static DiStatement* CurrentStatement();

private:
    CgRewriteNode* Reduce(CgCvm* root, int nonterminal);
    CgRewriteNode* RunChain(CgRewriteNode* result, int rule);
    void NoteVariables(CgCvm& node);

    CgInterface& target_;
    const CgMatcherTables& tables_;
};

// The code generator's reporter: an internal error of the category "CgDriver"
// at the position of the current statement. `where` tells the reader of the
// calling code where the report comes from; it is not printed.
void CgDriverError(const char* where, const std::string& text);
