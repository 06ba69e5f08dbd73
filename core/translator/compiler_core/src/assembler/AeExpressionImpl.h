#pragma once
// The implementation behind an expression handle: a source tree, the working
// tree that solving expands and folds from it, and the solving and validation
// state; and the per-module auto-solve lists of expressions.

#include "assembler/AcPoolObject.h"
#include "assembler/AeExprNode.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

class AeAutoSolveLists;
class AeExpression;

// A symbol whose value refers back to itself.
class CircularReference : public std::runtime_error {
public:
    explicit CircularReference(bool reported)
        : std::runtime_error("Circular reference in ExpandExprTree"), reported(reported) {}
    // Met outside a quiet pass, where the cycle is reported.
    bool reported;
};

// Implementations are many and short-lived: they come from a pool too.
class AeExpressionImpl : public AcPoolObject<AeExpressionImpl> {
public:
    explicit AeExpressionImpl(AeExpression* owner);
    // A copy of other's trees for a new owner; never on an auto-solve list.
    AeExpressionImpl(AeExpression* owner, const AeExpressionImpl& other);
    AeExpressionImpl(const AeExpressionImpl&) = delete;
    AeExpressionImpl& operator=(const AeExpressionImpl&) = delete;
    virtual ~AeExpressionImpl();

    // Replaces both trees by root (one count held), with the range.
    void SetRoot(AeExprNode* root, const DiSourceRange& range);
    // The source root becomes code(old root, other's root); the range stays.
    void Combine(int32_t code, const AeExpressionImpl& other);
    // Releases the working tree unless it is the source tree itself.
    void ForgetWork();

    void BindSymbols(int mode);
    // The number of folding steps made.
    int Solve(bool report, bool reportLimits);
    bool Validate(int flags, bool report);
    bool IsSolvable();
    // 1 external, 2 forward, 4 movable.
    int GetExpressionProperties();
    bool DependsOnVariableSize(bool report);

    // The constant at the working root; an internal error of the caller's
    // category when there is none.
    AeExprConstant* WorkConstant(const char* caller);
    // The constant at the source root, or null.
    AeExprConstant* SourceConstant() const;

    uint8_t mConstant = 0;
    AeExprNode* mTree = nullptr;
    AeExprNode* mWork = nullptr;
    AeExpression* mOwner;
    uint8_t mOnAutoSolveList = 0;
    int32_t mSolveState = 0;
    DiSourceRange mRange;
    int32_t mAutoValidateFlags = 0;
    int32_t mLimitState = 0;
    uint8_t mReported = 0;
    // Where the expression sits in the auto-solve lists.
    AeAutoSolveLists* mLists = nullptr;
    int32_t mListIndex = -1;
    int32_t mListSlot = -1;
};

// MergeRanges: the union of two ranges within one file, else the second.
DiSourceRange MergeRanges(const DiSourceRange& first, const DiSourceRange& second);

// Expands node into a fresh working tree for e (operands first; symbols by
// their values). Throws CircularReference.
AeExprNode* ExpandExprTree(AeExpressionImpl& e, AeExprNode* parent, AeExprNode* node,
                           bool report, std::vector<AeExprNode*>& path);
// Replaces constant subtrees of a working tree; the number of replacements.
int Fold(AeExpressionImpl& e, AeExprNode* parent, AeExprNode*& node, bool strict,
         DiSourceRange& outRange, bool report, bool reportLimits);

// The auto-solve lists, one per module: expressions whose validation waits
// for the end of their module. The lists do not own their expressions.
class AeAutoSolveLists {
public:
    AeAutoSolveLists() = default;
    AeAutoSolveLists(const AeAutoSolveLists&) = delete;
    AeAutoSolveLists& operator=(const AeAutoSolveLists&) = delete;
    ~AeAutoSolveLists();

    void CreateList(int module);
    void Select(int module);
    int Current() const { return current_; }
    int ListCount() const { return static_cast<int>(lists_.size()); }
    // Expressions on the current list.
    int Count() const;

    void Add(AeExpressionImpl& e);
    void Remove(AeExpressionImpl& e);

    void ForgetWork();
    void SolveAll(bool report);
    void ValidateAll();
    // Forget-work over the lists of every module.
    void ForgetWorkEverywhere();
    // Solves every expression of every module's list, without reports.
    void SolveEverywhere();
    // The open range checks of the current list's expressions, in list order.
    void DumpChecksIfPending(std::vector<uint8_t>& bytes);
    // Takes every expression off the current list.
    void Empty();

private:
    struct List {
        std::vector<AeExpressionImpl*> entries;
        size_t live = 0;
    };
    List& Selected();
    void Compact(List& list, int index);

    std::vector<List> lists_;
    int current_ = -1;
    int walking_ = 0;
};
