#pragma once

// Constant evaluation of CVM operators with the target arithmetic, the
// questions the rewriting passes ask about constants, and a few tests on
// types and memory accesses those passes share.

#include "optimizer/GoCvmExpr.h"

#include <cstdint>
#include <vector>

class DiStatementCloner;
class GoFunctionImpl;
class GoInlineCloner;
class GoPeelMaker;
class GoScopeMap;

class GoConstEval {
public:
    explicit GoConstEval(GoMaker* maker) : maker_(maker) {}

    GoMaker* Maker() const { return maker_; }

    // New constants.
    GoConstCvm* NewConstant(uint32_t low, uint32_t high, PaType* type) const;
    GoConstCvm* NewConstantFromValue(const SsValue& value, PaType* type) const;
    GoConstCvm* NewNegated(const GoConstCvm* node) const;
    GoConstCvm* NewIncremented(const GoConstCvm* node) const;
    GoConstCvm* NewDecremented(const GoConstCvm* node) const;

    // Questions about one constant, in its own type.
    static bool IsOne(const GoConstCvm* node);
    static bool IsMinusOne(const GoConstCvm* node);
    static bool IsAllOnes(const GoConstCvm* node);
    static bool IsSignBitSet(const GoConstCvm* node);
    static int SingleSetBit(const GoConstCvm* node);
    static int SingleClearBit(const GoConstCvm* node);
    static int Log2OfMagnitude(const GoConstCvm* node);
    static int Log2OfValue(const GoConstCvm* node);

    // A constant against the limits of another expression's type.
    static bool EqualsTypeMax(const GoConstCvm* node, const GoExprCvm* expression);
    static bool ExceedsTypeMax(const GoConstCvm* node, const GoExprCvm* expression);
    static bool AtLeastTypeMax(const GoConstCvm* node, const GoExprCvm* expression);
    static bool AtMostTypeMin(const GoConstCvm* node, const GoExprCvm* expression);
    static bool EqualsTypeMinPlusOne(const GoConstCvm* node, const GoExprCvm* expression);
    // The operand of a widening conversion that keeps the signedness.
    static const GoExprCvm* StripWideningCast(const GoExprCvm* node);

    // k when the number is 2^k-1 (k 1 to 64), else 0.
    static int ClassifyConstant(uint32_t low, uint32_t high);
    // k when the number is 2^k, else -1.
    static int Log2Exact(uint32_t low, uint32_t high);
    // The smallest 2^k-1 that covers the value's bits.
    static SsValue CoveringMask(const SsValue& value);

    // Folds a binary operator over two constants; a result the target cannot
    // represent stays an operator over clones of the operands.
    GoExprCvm* Expression(int32_t kind, PaType* resultType, GoExprCvm* a, GoExprCvm* b) const;
    // The same for a unary operator; extra is the bit count of a sign extension.
    GoExprCvm* ExpressionUnary(int32_t kind, PaType* resultType, GoExprCvm* a, int32_t extra) const;

private:
    GoMaker* maker_;
};

bool GoIsBoolType(PaType* type);
bool GoTypesEquivalent(PaType* a, PaType* b);
bool GoPointerTargetMatches(PaType* pointerType, PaType* type);
bool GoIsStoreToVariable(const GoRootCvm* root, const GoVar* variable);
bool GoIsPartialAccess(const GoIndExprCvm* access, const GoVar* variable);

// Allocate the copy makers of inlining and peeling.
GoInlineCloner* GoNewInlineCloner(GoExprCvm* resultAddress, GoLabelCvm* continuation,
                                  PaType* resultType, GoScopeMap* scopes, DiStatementCloner* cloner,
                                  GoFunctionImpl* function, const std::vector<uint32_t>* renaming);
GoPeelMaker* GoNewPeelMaker(GoLabelCvm* oldLabel, GoLabelCvm* newLabel, GoFunctionImpl* function,
                            const std::vector<uint32_t>* renaming);
