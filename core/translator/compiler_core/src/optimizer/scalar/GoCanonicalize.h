// The working objects of canonicalization: the per-statement state with its
// queue of statements that must stand in front of the current one, and the
// rules that bring statements, conditions and expressions into canonical
// form.

#pragma once

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvm.h"

#include <vector>

class GoFunctionImpl;
class GoMaker;
class GoScope;
class GoTargetControlAdvanced;

// The small tree edits the rules share.
struct GoCanonicalizeEdit {
    // Frees a detached expression tree.
    static void Delete(GoExprCvm* node);
    // Takes a root out of its ring and frees it.
    static void DeleteRoot(GoRootCvm* root);
    // Cuts an attached operand out of its parent; the operand.
    static GoExprCvm* Cut(GoExprCvm* node);
    // The operand that survives its node: cut out, the node freed.
    static GoExprCvm* Keep(GoExprCvm* node, GoExprCvm* operand);
    // A new integer constant of the type.
    static GoExprCvm* Constant(int64_t value, PaType* type);
    // Whether the address reaches volatile data (not void).
    static bool ReachesVolatile(const GoExprCvm* address);
};

// What one statement's canonicalization has made so far.
class GoCanonicalizeState {
public:
    GoCanonicalizeState(GoFunctionImpl* function, GoMaker& maker);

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
    // Puts the queued statements in front of current, each tidied once it
    // stands in the list, and empties the queue.
    void SpliceBefore(GoRootCvm* current);
    // Moves a queued post-increment behind the one statement that reads the
    // saved old value, which then reads the variable itself.
    void SinkIncrements(GoRootCvm* current);

private:
    struct TempUses {
        int count = 0;
        bool barrier = false;
        GoExprCvm* use = nullptr;
    };
    // Counts the loads of the temporary in one statement; false ends the scan.
    bool CountTempUses(GoRootCvm* root, const GoExprCvm* temporary, const GoExprCvm* address,
                       TempUses& uses);
    void MoveIncrement(GoRootCvm* save, GoRootCvm* increment, GoExprCvm* use);

    GoFunctionImpl* function_;
    GoMaker& maker_;
    GoTargetControlAdvanced* control_;
    GoRootCvm* pending_ = nullptr;
    std::vector<GoVar*> temporaries_;
};

// The rules; one object per entry call.
class GoCanonicalizeImpl : public GoConstEval, public GoCvmConstants {
public:
    GoCanonicalizeImpl(GoFunctionImpl* function, GoMaker& maker);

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

    // A detached expression in canonical form; the node that replaces it
    // (null for a conditional expression of void type).
    GoExprCvm* Expr(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    // Expr's cases; Expr itself hops to a fresh stack every so many levels.
    GoExprCvm* ExprAt(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    // The expression of an expression statement; null when nothing is left.
    GoExprCvm* ExprStatement(GoExprCvm* node, GoCanonicalizeState& state);
    // A call or load that stays in place, with canonical operands.
    GoExprCvm* CallOperands(GoExprCvm* node, GoCanonicalizeState& state);
    // Folds and places the constants of a node; the node to use in its place.
    GoExprCvm* CheckConstant(GoExprCvm* node, int32_t context);
    // A float compare against a constant turned to test a NaN right; null if none.
    GoExprCvm* TurnFloatCompare(GoExprCvm* node);

    // A new temporary that a queued statement sets to the value; its address.
    GoExprCvm* MakeTemp(GoExprCvm* value, PaType* type, GoCanonicalizeState& state,
                        GoScope* attributes);
    // A temporary holding what is loaded through the address; its address.
    GoExprCvm* LoadIntoTemp(GoExprCvm* address, PaType* type, GoCanonicalizeState& state,
                            GoScope* attributes, uint8_t flag);
    // The store to the destination of what is loaded from the source.
    GoExprCvm* CopyStore(GoExprCvm* destination, GoExprCvm* source, PaType* type,
                         GoCanonicalizeState& state, GoScope* attributes, uint8_t flag);
    // cond ? 1 : 0 in the narrowest unsigned type, converted to the type.
    GoExprCvm* MakeQMark(GoExprCvm* condition, PaType* type);
    // The value of a conditional expression, in a new temporary; null for void.
    GoExprCvm* QMarkValue(GoExprCvm* qmark, PaType* type, GoCanonicalizeState& state);
    // The conditional expression as jumps storing into the destination.
    GoExprCvm* QMarkToJumps(GoExprCvm* qmark, PaType* type, GoExprCvm* destination,
                            GoCanonicalizeState& state, GoScope* attributes);
    // The logical not of a one-bit field as (~field) & 1.
    GoExprCvm* NotOfBit(GoExprCvm* notEqual, GoExprCvm* outer, GoCanonicalizeState& state);
    static PaType* ArithmeticType(PaType* u, PaType* t);
    // The value without an outer conversion, converted to the type.
    GoExprCvm* ConvertTo(GoExprCvm* value, PaType* type);
    // The plain operator of a compound assignment.
    static int32_t SimplifyOperator(int32_t kind);
    // The step of an increment or decrement as a new constant.
    GoExprCvm* GetIncrement(GoExprCvm* node);

    // Bit-field accesses as loads and stores of their storage unit.
    GoExprCvm* BitField(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    static uint64_t BitMask(const GoBitCvm* node);
    GoExprCvm* ExtractBits(GoExprCvm* source, PaType* type, int offset, int width, uint64_t mask,
                           GoCanonicalizeState& state, GoScope* attributes, bool load);
    GoExprCvm* MergeBits(GoExprCvm* oldUnit, GoExprCvm* value, PaType* type, int offset,
                         uint64_t mask, GoCanonicalizeState& state, GoScope* attributes);

    // Misaligned accesses (GoCanonicalizeMisaligned.cpp). The root with its
    // misaligned loads and stores rewritten.
    GoRootCvm* RewriteMisaligned0(GoRootCvm* root, GoCanonicalizeState& state);
    // The loads of an expression whose inner loads are done already.
    GoExprCvm* RewriteMisalignedLoads(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* RewriteMisalignedStatement(GoExprCvm* expression, GoCanonicalizeState& state);
    // Whether the access may be misaligned; gives the offset type of the
    // structure pointer its address is based on.
    bool IsMisaligned(GoExprCvm* access, PaType** offsetType);
    // 0 leave alone, 2 copy bytes through a temporary, 3 bytes of an integer.
    int32_t MisalignedMethod(int32_t kind, PaType* type);
    // The replacement of a misaligned load.
    GoExprCvm* GenerateMisalignedLoadInd(GoExprCvm* load, PaType* offsetType,
                                         GoCanonicalizeState& state);
    // The store when it stays; else null, queued statements replace it.
    GoExprCvm* GenerateMisalignedStoreInd(GoExprCvm* store, PaType* offsetType,
                                          GoCanonicalizeState& state);
    // Queues a loop copying the type's bytes from source to destination.
    void GenerateByteCopy(PaType* type, GoExprCvm* source, GoExprCvm* destination,
                          GoCanonicalizeState& state, GoScope* attributes);

    GoFunctionImpl* Function() const { return function_; }
    GoMaker& NodeMaker() const { return maker_; }

private:
    GoExprCvm* BitStore(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* BitIncDec(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* BitAssign(GoBitCvm* node, bool used, GoCanonicalizeState& state);
    // Replaces an attached operand by its canonical form.
    GoExprCvm* Operand(GoExprCvm* operand, bool used, GoCanonicalizeState& state);
    // Replaces an attached operand by what the rule makes of it. The operand
    // goes back under its parent if the rule ends the compilation, so that
    // the tree can still be freed whole.
    template <class Rule> GoExprCvm* Replace(GoExprCvm* operand, Rule rule) {
        struct Detached {
            GoExprCvm* node;
            GoCvm* parent;
            int position = 0;
            ~Detached() {
                if (node)
                    node->PasteUnder(parent, position);
            }
        } detached{operand, operand->Parent()};
        operand->Cut(&detached.position);
        GoExprCvm* result = rule(operand);
        detached.node = nullptr;
        if (result)
            result->PasteUnder(detached.parent, detached.position);
        return result;
    }

    // A byte pointer to byte i (0 the least significant) of the value of the
    // size at a copy of the address.
    GoExprCvm* ValueByteAddress(GoExprCvm* address, uint64_t i, uint64_t size,
                                PaType* offsetType);
    GoVarAddrCvm* CopyTemporary(PaType* type, GoCanonicalizeState& state);
    GoExprCvm* Load(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* Store(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* StoreStatement(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* CompoundAssign(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* ShiftAssign(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* IncDec(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    GoExprCvm* Shift(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* Conversion(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* LogicalNot(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* MemberAddress(GoExprCvm* node, GoCanonicalizeState& state);
    GoExprCvm* StatementExpression(GoExprCvm* node, bool used, GoCanonicalizeState& state);
    // The old value of a read-modify-write: a load through the address, or
    // of a temporary copy when the address reaches volatile data.
    GoExprCvm* OldValue(GoExprCvm* address, PaType* type, GoCanonicalizeState& state,
                        GoScope* attributes);
    // The new value stored to the address: stored directly when the value is
    // not used, else through a temporary whose load is the result.
    GoExprCvm* StoreResult(GoExprCvm* address, GoExprCvm* value, PaType* type, bool used,
                           GoCanonicalizeState& state, GoScope* attributes);

    GoFunctionImpl* function_;
    GoMaker& maker_;
    GoTargetControlAdvanced* control_;
    // Nesting of the expression walk.
    int32_t exprDepth_ = 0;
};
