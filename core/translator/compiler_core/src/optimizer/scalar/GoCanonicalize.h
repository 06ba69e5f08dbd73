// The working objects of canonicalization: the per-statement state with its
// queue of statements that must stand in front of the current one, and the
// rules that bring statements and conditions into canonical form.

#pragma once

#include "optimizer/GoCvm.h"

#include <vector>

class GoFunctionImpl;
class GoMaker;
class GoScope;

// What one statement's canonicalization has made so far.
class GoCanonicalizeState {
public:
    GoCanonicalizeState(GoFunctionImpl* function, GoMaker& maker)
        : function_(function), maker_(maker) {}

    GoFunctionImpl* Function() const { return function_; }
    GoMaker& Maker() const { return maker_; }
    GoRootCvm* Pending() const { return pending_; }
    void ClearPending() { pending_ = nullptr; }
    std::vector<GoVar*>& Temporaries() { return temporaries_; }

    // Queues a root, or an expression wrapped into an expression statement,
    // in front of the current statement; null is ignored.
    void PrecedeCurrent(GoCvm* node);
    // Appends a whole ring of roots to the queue; null is ignored.
    void PrecedeRing(GoRootCvm* first);
    // Removes or simplifies a canonical statement that does nothing or
    // jumps on a constant.
    static void Tidy(GoRootCvm* root);

private:
    GoFunctionImpl* function_;
    GoMaker& maker_;
    GoRootCvm* pending_ = nullptr;
    std::vector<GoVar*> temporaries_;
};

// The rules; one object per entry call.
class GoCanonicalizeImpl : public GoCvmConstants {
public:
    explicit GoCanonicalizeImpl(GoFunctionImpl* function, GoMaker& maker)
        : function_(function), maker_(maker) {}

    // The per-statement driver over the ring that starts at first.
    void Statements(GoRootCvm* first);
    // Canonicalizes one root; the root that now stands in its place.
    GoRootCvm* Statement(GoRootCvm* root, GoCanonicalizeState& state);
    // The canonical condition of a jump taken when it is true.
    GoExprCvm* Test(GoExprCvm* condition, bool used, GoCanonicalizeState& state);
    // A comparison or logical node as it is; anything else compared != 0.
    static GoExprCvm* MakeTest(GoExprCvm* expression);
    // The negation of a condition, in place where it can be.
    static GoExprCvm* NegateTest(GoExprCvm* expression);
    GoRootCvm* SplitOrJump(GoJumpCvm* jump, GoCanonicalizeState& state);
    GoRootCvm* SplitAndJump(GoJumpCvm* jump, GoCanonicalizeState& state);

    // A detached expression in canonical form; the node that replaces it.
    GoExprCvm* Expr(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    // The expression of an expression statement; null when nothing is left.
    GoExprCvm* ExprStatement(GoExprCvm* node, GoCanonicalizeState& state);
    // Folds a node the rules built; the node to use in its place.
    GoExprCvm* CheckConstant(GoExprCvm* node, int32_t context);

    // Bit fields (GoCanonicalizeBits.cpp): a bit-field load, extract, store,
    // increment or compound assignment (kinds 43, 44, 59 to 72, 85) with
    // canonical operands, as accesses of its whole storage unit.
    GoExprCvm* BitField(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    // The field's bits within its unit.
    static uint64_t BitMask(const GoBitCvm* node);
    // The field's value: from a load of the unit through source when load
    // is set, else from the unit's value source.
    GoExprCvm* ExtractBits(GoExprCvm* source, PaType* type, int offset, int width, uint64_t mask,
                           GoCanonicalizeState& state, GoScope* attributes, bool load);
    // The unit loaded from oldUnit with the field's bits replaced by value.
    GoExprCvm* MergeBits(GoExprCvm* oldUnit, GoExprCvm* value, PaType* type, int offset,
                         uint64_t mask, GoCanonicalizeState& state, GoScope* attributes);

    // Compiler temporaries (GoCanonicalizeTemps.cpp): the store of the value
    // into a new temporary is queued; the temporary's address is returned.
    GoExprCvm* MakeTemp(GoExprCvm* value, PaType* type, GoCanonicalizeState& state,
                        GoScope* attributes);
    GoExprCvm* LoadIntoTemp(GoExprCvm* address, PaType* type, GoCanonicalizeState& state,
                            GoScope* attributes, uint8_t loadFlag);
    // The store to destination of a load from source.
    GoExprCvm* CopyStore(GoExprCvm* destination, GoExprCvm* source, PaType* type,
                         GoCanonicalizeState& state, GoScope* attributes, uint8_t storeFlag);
    // The step of an increment or decrement as a new constant.
    GoExprCvm* GetIncrement(GoExprCvm* node);
    // The plain operator of a compound assignment.
    static int32_t SimplifyOperator(int32_t kind);
    // The type in which an operation on a U and a T is made; null when
    // either is no arithmetic type.
    static PaType* ArithmeticType(PaType* u, PaType* t);
    // X converted to T when their unqualified types differ.
    GoExprCvm* ConvertTo(GoExprCvm* x, PaType* t);

private:
    GoExprCvm* BitStore(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* BitIncDec(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* BitAssign(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    // Replaces an attached operand by its canonical form.
    GoExprCvm* Operand(GoExprCvm* operand, bool used, GoCanonicalizeState& state);
    // Replaces an attached operand by what the rule makes of it.
    template <class Rule> GoExprCvm* Replace(GoExprCvm* operand, Rule rule);

    GoFunctionImpl* function_;
    GoMaker& maker_;
};
