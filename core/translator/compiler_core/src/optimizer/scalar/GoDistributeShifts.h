// DistributeShifts: the bit-level expression simplifier. It rewrites the
// integer expressions of statements bottom-up, knowing for every subtree the
// bits that are certainly one and those that may be one, the narrowest types
// that hold its value and the operator chains its constants can be collected
// through, and for every node the bits its user needs. With that it folds
// constants, re-associates and combines constant chains, merges and
// distributes shifts, removes operations that leave the needed bits alone,
// decides comparisons and computes in narrower types where the target agrees.
//
// GoDistributeShifts.cpp holds the driver, the summaries and the demands;
// GoDistributeShiftsRules.cpp the constant, chain and shift rules;
// GoDistributeShiftsNarrow.cpp narrowing, conversions, comparisons and
// switches.

#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

class GoConstEval;
class GoCtrlFlow;
class GoCvm;
class GoExprCvm;
class GoFunction;
class GoMaker;
class GoRootCvm;
class GoTargetControlAdvanced;
class PaType;

// What is known of one node's value; bit images in the node's type, the bits
// above its width zero.
struct DistributeShiftsSummary {
    uint64_t ones = 0;  // certainly one
    uint64_t maybe = 0; // possibly one (holds every bit of ones)
    PaType* signedFit = nullptr;
    PaType* unsignedFit = nullptr;
    // Chains the node's constants can be collected through: 1 add, 2 multiply,
    // 4 and, 8 or, 16 xor, 32 pointer addition.
    uint32_t chainFlags = 0;
    // 128 right-shift chain, 64 left-shift chain.
    uint32_t shiftFlags = 0;
    // The subtree calls, stores or reads volatile memory: a rule never drops
    // it, even when none of its bits are needed.
    bool effects = false;
};

// The bits of a node's value that its user needs, and the offset type when
// the node is the offset of a pointer addition.
struct DistributeShiftsDemand {
    uint64_t mask = 0;
    PaType* offsetType = nullptr;
};

class DistributeShifts {
public:
    using Summary = DistributeShiftsSummary;
    using Demand = DistributeShiftsDemand;

    void Init(GoFunction& function);
    // Every statement of every block.
    void Function(GoCtrlFlow& flow);
    void Statement(GoRootCvm* root);
    // One attached expression with everything demanded.
    void Expression(GoExprCvm* node);
    // One attached expression with the 64-bit demand (low, high).
    void ExpressionWithDemand(GoExprCvm* node, uint32_t low, uint32_t high);

    // Whether shift chaining is on: set by Init from the function's target
    // control.
    static bool ShiftChaining();

    // Conversion class from type from to type to: 0 equivalent, 1 integer of
    // the same width, 2 sign extension, 3 zero extension, 4 truncation, 5/6
    // signed/unsigned integer to floating, 7/8 to pointer, 9 pointer to
    // pointer, 10 floating to integer, 11 anything else.
    static int ConversionClass(PaType* from, PaType* to);

private:
    GoExprCvm* Walk(GoExprCvm* node, const Demand& demand);
    GoExprCvm* SimplifyNode(GoExprCvm* node, const Demand& demand);
    Summary* Summarize(GoExprCvm* node, const Demand& demand);
    Summary* SummaryOf(const GoCvm* node);
    Demand DemandOfFirst(GoExprCvm* node, const Demand& demand);
    Demand DemandOfSecond(GoExprCvm* node, const Demand& demand);
    static Demand AllDemanded(PaType* type);
    // The summary's effects flag of an operand, conservative when it has no
    // summary.
    bool HasEffects(const GoExprCvm* node);

    // Constants, chains and shifts.
    GoExprCvm* FoldConstants(GoExprCvm* node, const Demand& demand);
    GoExprCvm* Reassociate(GoExprCvm* node, const Demand& demand);
    GoExprCvm* RotateLeft(GoExprCvm* node);
    GoExprCvm* RemoveIdentity(GoExprCvm* node, const Demand& demand);
    bool IsNeutralOperand(int32_t kind, const Summary* y, uint64_t mask, const Summary* x) const;
    GoExprCvm* CombineChain(GoExprCvm* node, const Demand& demand);
    GoExprCvm* CombinePointerOffsets(GoExprCvm* node, const Demand& demand);
    GoExprCvm* DistributeAnd(GoExprCvm* node, const Demand& demand);
    std::optional<uint64_t> CollectChainConstant(GoExprCvm* node, int32_t chain);
    GoExprCvm* PointerAddChain(GoExprCvm* node, const Demand& demand);
    GoExprCvm* FindMovableShift(GoExprCvm* node, const Demand& demand, int depth);
    GoExprCvm* MergeShifts(GoExprCvm* inner, GoExprCvm* outer, const Demand& demand);
    bool CanDistribute(GoExprCvm* tree, GoExprCvm* outer, uint64_t mask, int depth);
    GoExprCvm* Distribute(GoExprCvm* tree, GoExprCvm* outer, const Demand& demand);
    GoExprCvm* SimplifyBool(GoExprCvm* node, const Demand& demand);
    GoExprCvm* RemainderByTwo(GoExprCvm* node, const Demand& demand);
    GoExprCvm* NestedSignExtension(GoExprCvm* node, const Demand& demand);

    // Narrowing, conversions, comparisons and switches.
    GoExprCvm* Retype(GoExprCvm* node, PaType* type, const Demand& demand);
    GoExprCvm* Wrap(GoExprCvm* node, PaType* type, const Demand& demand);
    GoExprCvm* Narrow(GoExprCvm* node, PaType* type, const Demand& demand);
    GoExprCvm* NarrowOperation(GoExprCvm* node, const Demand& demand);
    PaType* DivisionType(const Summary* a, const Summary* b, uint64_t mask, PaType* type);
    GoExprCvm* SimplifyConversion(GoExprCvm* node, const Demand& demand);
    GoExprCvm* DropPointerConversion(GoExprCvm* conversion);
    void SimplifyCompare(GoExprCvm* comparison);
    bool SimplifyFloatCompare(GoExprCvm* comparison);
    void NarrowSwitch(GoRootCvm* root);
    bool Accepts(GoCvm* node, PaType* type);
    // Puts a constant 0 or 1 in a decided comparison's place.
    void Decide(GoExprCvm* comparison, bool value, PaType* type);

    // Tree edits: the new node takes the old one's place; the old one is
    // deleted (Replace) or its operand takes its place (Hoist).
    static GoExprCvm* Replace(GoExprCvm* old, GoExprCvm* now);
    static GoExprCvm* Hoist(GoExprCvm* node, GoExprCvm* operand);
    GoExprCvm* NewIntConst(uint64_t bits, PaType* type);

    std::unordered_map<uint32_t, Summary> summaries_; // by node serial
    GoFunction* function_ = nullptr;
    GoMaker* maker_ = nullptr; // the function's maker; the constant evaluator's too
    GoTargetControlAdvanced* targetControl_ = nullptr;
    int compareRewrites_ = 0; // comparisons being walked again
};
