// Value numbering: every expression of a function gets a number such that
// two expressions with the same number compute the same value. With the
// numbers the pass folds constants, simplifies algebra, replaces loads of
// known contents and removes stores of the value already held.
//
// The dictionary and the statement driver are in GoValueNumber.cpp, the
// variable contents in GoValueNumberContents.cpp and the algebraic rules in
// GoValueNumberSimplify.cpp.

#pragma once

#include "optimizer/SsValue.h"
#include "optimizer/scalar/GoJumpThreading.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

// Operators whose value number is the operator over its operands' numbers.
bool GoIsNumberedOperator(int32_t kind);

class GeBitVector;
class GoBasicBlock;
class GoConstCvm;
class GoConstEval;
class GoCvm;
class GoDataFlow;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoJumpCvm;
class GoLabelCvm;
class GoMaker;
class GoPhiCvm;
class GoRootCvm;
class GoSimpleMaker;
class GoTargetControlAdvanced;
class GoVar;
class PaSymbol;
class PaType;

// The shape a value number stands for.
struct ValueNumberKey {
    int32_t kind = 0;
    PaType* type = nullptr;
    uint32_t number = 0;
    // Operator kinds: the operands' numbers.
    uint32_t operand1 = 0;
    uint32_t operand2 = 0;
    // Comparisons: the negation flag; bit extraction: the width; a phi: the
    // block number; a variable address: its offset.
    uint32_t extra = 0;
    // Kind 41: the constant.
    std::shared_ptr<SsValue> constant;
    // Kind 42: the function symbol; kind 45: the cluster; kind 83: the phi
    // root.
    const void* object = nullptr;
    // Kind 45: what a new address node of the key needs.
    GoVar* variable = nullptr;
    PaSymbol* symbol = nullptr;
};

// Whether a orders before b.
struct GoVnCompare {
    bool operator()(const ValueNumberKey& a, const ValueNumberKey& b) const;
};

class ValueNumberDictionary {
public:
    ValueNumberDictionary();

    // The number of the node's key; its operands carry their numbers.
    uint32_t Lookup(const GoCvm* node);
    uint32_t NewOpaque();
    // The key of a number; null for 0 and opaque numbers.
    const ValueNumberKey* Entry(uint32_t number) const;
    const SsValue* ConstantOf(uint32_t number) const;
    uint32_t OperandIfKind(int32_t kind, uint32_t number) const;
    bool IsComplementPair(uint32_t a, uint32_t b) const;
    bool HasOperand(int32_t kind, uint32_t x, uint32_t number) const;
    // a and b differ by a nonzero constant (integer and pointer keys only).
    bool KnownDifferent(uint32_t a, uint32_t b) const;
    bool IsNonNullAddress(uint32_t number) const;
    // The number of a constant's value converted to the type, when that
    // constant has a number already; else 0.
    uint32_t FindConstantOfType(uint32_t number, PaType* type) const;
    // A new tree for the number, or null.
    GoExprCvm* MaterializeConstant(uint32_t number, PaType* type, GoMaker& maker, bool deep) const;
    // A constant whose bits under the mask are those of the number's value,
    // when its key shows them; else null.
    GoConstCvm* MaskedKnownValue(uint32_t number, uint64_t mask);

private:
    // True when the key differs by a nonzero constant c from x: a = x + c.
    bool IsOffsetOf(uint32_t a, uint32_t x) const;

    std::vector<const ValueNumberKey*> entries_;
    std::set<ValueNumberKey, GoVnCompare> keys_;
    uint32_t next_ = 1;
};

// The jumps value numbering has redirected, kept across the rounds of one
// value-numbering loop.
class GoRedirectHistory : public std::set<std::pair<uint32_t, uint32_t>> {};

class GoValueNumberContents;

class GoValueNumberImpl {
public:
    GoValueNumberImpl(GoFunction& function, GoConstEval& constEval, int32_t mode);
    ~GoValueNumberImpl();

    // The whole pass; the low byte of the result is the change flag.
    uint32_t Run();

    bool ProcessStatement(GoRootCvm* root);
    GoExprCvm* ComputeValueNumber(GoExprCvm* node);
    bool SimplifySums(GoExprCvm* node);
    GoConstCvm* NewConstant(int64_t value, PaType* type);

    // The simplifier (GoValueNumberSimplify.cpp).
    GoExprCvm* Simplify(GoExprCvm* node);
    GoExprCvm* Factor(GoExprCvm* node);
    // A constant whose bits under the mask (0: all bits of the node's type)
    // are those of the node's value, or null.
    GoConstCvm* MaskedEvaluate(GoExprCvm* node, uint64_t mask);
    bool IsNullTestOfAddress(GoExprCvm* x, GoExprCvm* y);

    ValueNumberDictionary& Dictionary() { return dictionary_; }

private:
    using TermMap = std::map<uint32_t, GoExprCvm*>;

    // Puts m in n's place (m cut from where it was) and keeps n until the end
    // of the run; m gets its number when it has none.
    GoExprCvm* Replace(GoExprCvm* n, GoExprCvm* m);
    // Numbers a node whose operands are numbered, when its kind has keys.
    void Number(GoExprCvm* node);
    // Numbers the node's tree again (for new trees) and returns what stands.
    GoExprCvm* Renumber(GoExprCvm* node);
    // The simplified and numbered form of a new inner node.
    GoExprCvm* Inner(GoExprCvm* node);
    void InvalidateData();
    void InvalidateControl();
    bool Consents(GoExprCvm* node);
    GoExprCvm* Clone(GoExprCvm* node);
    GoExprCvm* Drop(GoExprCvm* node, bool retype);
    GoExprCvm* SignedDivision(GoExprCvm* node, int k, bool negative);
    GoExprCvm* SimplifyComparison(GoExprCvm* node);
    GoExprCvm* PullNegations(GoExprCvm* node);
    GoExprCvm* FactorChain(GoExprCvm* node);
    // The masked evaluation below the top: the mask is never 0.
    GoConstCvm* Masked(GoExprCvm* node, uint64_t mask, int depth);
    bool FactorPair(GoExprCvm* node, int32_t outer, GoExprCvm* x, GoExprCvm* y, GoExprCvm*& result);

    // A term of first with the number and the term second, both under the
    // root, with their scale factors in the first term's type.
    struct TermPair {
        GoExprCvm* first;
        SsValue firstScale;
        SsValue secondScale;
    };
    std::optional<TermPair> MatchTerms(GoExprCvm* root, TermMap& first, uint32_t number,
                                       GoExprCvm* second);
    bool CollectTerms(GoExprCvm* node, TermMap& map);
    bool CancelSumTerms(GoExprCvm* root, TermMap& all, TermMap& common);
    bool CancelComparisonTerms(GoExprCvm* root, TermMap& left, TermMap& right);
    // Terms of common whose parent's number is a key of common go.
    static void DropNested(TermMap& common);
    static void Intersect(TermMap& common, TermMap& all);
    static void ForgetAncestors(TermMap& all, GoExprCvm* term, GoExprCvm* root);
    bool ScaleFactor(GoExprCvm* term, GoExprCvm* enclosing, SsValue& factor);

    GoFunction& function_;
    GoSimpleMaker& maker_;
    std::unique_ptr<GoValueNumberContents> contents_;
    std::deque<GoCvm*> replaced_;
    GoDataFlow* dataFlow_;
    int32_t mode_;
    uint8_t changed_ = 0;
    uint8_t deepConstants_ = 0;
    GoTargetControlAdvanced* targetControl_;
    GoConstEval& constEval_;
    ValueNumberDictionary dictionary_;
    GoRootCvm* statement_ = nullptr;
    GoBasicBlock* block_ = nullptr;

    friend class GoValueNumberContents;

public:
    // Jump threading (GoJumpThreading.cpp): at the High level, the last
    // run settles the branches of its blocks and applies the decisions;
    // gives the pass's result.
    uint32_t ThreadJumps(GoRedirectHistory& history, uint32_t result);
    void ThreadBlock(GoBasicBlock* block);
    void ThreadJump(GoJumpCvm* jump, GoLabelCvm* label, std::set<const GoRootCvm*>& visited);
    // The target the values at the end of from decide for a chain of blocks
    // that only branch, starting at label; null when none. Sets met when the
    // chain reaches a block in earlier.
    GoLabelCvm* DecideChain(GoBasicBlock* from, GoLabelCvm* label,
                            std::set<const GoRootCvm*>& visited,
                            const std::set<const GoRootCvm*>* earlier, bool& met);
    bool ResolveTest(GoBasicBlock* block, uint32_t a, PaType* type, uint32_t b, int32_t kind,
                     std::unique_ptr<GoValueNumberJumpTransformer>& transformer);
    bool ResolveByDominatingTests(uint32_t a, PaType* type, uint32_t b, const SsValue* bc,
                                  int32_t kind, GoBasicBlock* block,
                                  std::unique_ptr<GoValueNumberJumpTransformer>& transformer);
    bool ResolveByIncomingValues(uint32_t a, PaType* type, uint32_t b, int32_t kind,
                                 GoBasicBlock* block,
                                 std::unique_ptr<GoValueNumberJumpTransformer>& transformer);
    uint32_t ValueAtEndOf(GoExprCvm* node, GoBasicBlock* block);
    void IncomingConstants(uint32_t number, PaType* type, std::vector<SsValue>& list);
    bool PhiIncomingConstants(GoPhiCvm* phi, PaType* type, std::vector<SsValue>& list);
    int CompareAll(uint32_t b, const std::vector<SsValue>& list, int32_t kind, PaType* type);
    // The transformer goes to the list with its argument.
    void Register(std::unique_ptr<GoValueNumberJumpTransformer>& transformer, uint32_t argument);
    std::deque<GoCvm*>& ReplacedQueue() { return replaced_; }
    GoConstEval& ConstEval() { return constEval_; }

private:
    // Every load in the tree reads at the end of the block the number it
    // has now, and the tree has no other effect or unknown part.
    bool ReadsUnchangedAt(GoExprCvm* tree, GoBasicBlock* block);
    // GoSingleForwardEntry, remembered per block number while the blocks are
    // threaded: the flow graph stays as it is until the decisions apply, and
    // each test asks about a long run of dominators.
    bool SingleForwardEntry(GoBasicBlock* block);

    std::vector<int8_t> singleForwardEntry_;

    std::vector<std::pair<std::unique_ptr<GoValueNumberJumpTransformer>, uint32_t>> transformers_;
    // The redirections among them whose chain goes on past the first target.
    std::vector<std::pair<GoValueNumberJumpRedirector*, std::vector<GoLabelCvm*>>> further_;
};

// What is known about the contents of every variable at the block being
// numbered.
class GoVariableContent;

class GoValueNumberContents {
public:
    GoValueNumberContents(GoFunction& function, ValueNumberDictionary& dictionary,
                          GoConstEval& constEval, GoMaker& maker);
    ~GoValueNumberContents();

    void BeginBlock(GoBasicBlock* block);
    void EndBlock();
    // False when the named variable already held the value.
    bool RecordStore(GoIndExprCvm* access, uint32_t value);
    uint32_t LoadValue(GoIndExprCvm* access);
    uint32_t LoadValueAt(GoIndExprCvm* access, GoBasicBlock* block);
    void ForgetCallDefinitions(GoCvm* call);
    void ForgetAsmDefinitions();

    // Shared with the variable contents.
    ValueNumberDictionary& Dictionary() { return dictionary_; }
    GoDataFlow& DataFlow() { return *dataFlow_; }
    GoMaker& Maker() { return maker_; }
    GoBasicBlock* EntryBlock() const { return entry_; }
    bool IsFinished(const GoBasicBlock* block) const { return finished_.count(block) != 0; }
    bool AllPredecessorsFinished(GoBasicBlock* block) const;
    // The phi of the variable in the block, or null.
    GoPhiCvm* PhiOf(GoBasicBlock* block, uint32_t variable) const;

private:
    // The content of the variable when the access names one we follow.
    GoVariableContent* ContentOf(GoIndExprCvm* access);
    void CreateContent(uint32_t index);
    void LearnFromBranch(GoBasicBlock* block, GoBasicBlock* predecessor);
    void Kill(const GeBitVector& variables);
    // Forgets what every pointer reaches.
    void KillIndirects();

    GoFunction& function_;
    ValueNumberDictionary& dictionary_;
    GoDataFlow* dataFlow_;
    GoConstEval& constEval_;
    GoMaker& maker_;
    GoBasicBlock* entry_;
    GoBasicBlock* currentBlock_ = nullptr;
    std::unordered_set<const GoBasicBlock*> finished_;
    std::vector<std::unique_ptr<GoVariableContent>> variables_;
    // The indices of the contents of memory reached through pointers.
    std::vector<uint32_t> indirects_;
};
