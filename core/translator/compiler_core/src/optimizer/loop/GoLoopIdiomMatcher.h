// Loop idiom replacement: an innermost counted loop that computes a sum,
// product or dot product into a scalar, searches for a minimum or maximum,
// or fills, copies, scales or combines arrays element by element becomes one
// call of the routine the target registered for that idiom; the loop's body
// then runs once.
//
// The values the loop computes are described by small patterns (element,
// invariant, scalar variable and their combinations) built over the trees.

#pragma once

#include "optimizer/loop/GoLoopIdiom.h"

#include "optimizer/GoConstEval.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GoBasicBlock;
class GoCvm;
class GoExprCvm;
class GoIndExprCvm;
class GoJumpCvm;
class GoLoopCounterInfo;
class GoLoopInfo;
class GoLoopMaker;
class GoLoopOptimizerState;
class GoRootCvm;
class GoScope;
class GoTargetSettings;
class GoVar;
class GoVarAddrCvm;
class PaType;

// A function symbol the target knows by a routine number. No symbol of the
// front end's bridge carries one yet, so direct calls of functions have no
// routine number until it does.
class GoRoutineNumbered {
public:
    virtual ~GoRoutineNumbered() = default;
    virtual bool RoutineNumber(uint32_t& number) = 0;
};

// The node as a variable address whose variable is not volatile, else null.
GoVarAddrCvm* GoNonVolatileVarAddr(GoExprCvm* node);
// A direct call of a function whose routine number the target maps to an
// operator kind: that kind and the call's first two argument values.
// Otherwise the node's own kind and operands.
int32_t GoCallAsOperator(GoExprCvm* node, GoTargetSettings& settings, GoExprCvm*& first,
                         GoExprCvm*& second);
// The routine number of a routine call, or of a direct call of a function
// symbol that has one.
bool GoCallRoutineId(const GoExprCvm* node, uint32_t& number);

class GoLoopIdiomPattern {
public:
    // Pattern types.
    enum : int32_t {
        kElement = 1,
        kInvariant = 2,
        kVariable = 3,
        kConvertedElement = 4,
        kElementPlusInvariant = 5,
        kElementTimesInvariant = 6,
        kElementPlusElement = 7,
        kElementMinusElement = 8,
        kElementTimesElement = 9,
        kConvertedProduct = 10,
        kVariablePlusElement = 11,
        kVariableTimesElement = 12,
        kVariablePlusProduct = 13,
        kElementComparedWithVariable = 14,
        kVariableComparedWithElement = 15,
        // A registered routine applied to 1 or 4, 5, 6, 7, 8, 9 (18 to 23)
        // and to 11, 12, 13 (26 to 28).
        kAppliedFirst = 18,
        kAppliedLast = 28,
    };

    GoLoopIdiomPattern(GoExprCvm* node, int32_t type, GoLoopIdiomPattern* left,
                       GoLoopIdiomPattern* right)
        : node_(node), type_(type), left_(left), right_(right) {}

    // The pattern of the operator over the two patterns (right may be null
    // for a conversion); null for a combination no idiom knows.
    static GoLoopIdiomPattern* Combine(GoExprCvm* node, int32_t kind, GoLoopIdiomPattern* left,
                                       GoLoopIdiomPattern* right);
    // The pattern of a one-argument call of a routine over the argument's
    // pattern; null when the call has no routine number or the pattern no
    // applied form.
    static GoLoopIdiomPattern* Apply(GoExprCvm* call, GoLoopIdiomPattern* argument);

    GoExprCvm* Node() const { return node_; }
    int32_t Type() const { return type_; }
    GoLoopIdiomPattern* Left() const { return left_; }
    GoLoopIdiomPattern* Right() const { return right_; }
    bool IsElement() const { return type_ == kElement || type_ == kConvertedElement; }
    bool IsApplied() const { return type_ >= kAppliedFirst && type_ <= kAppliedLast; }
    // The type, or for a routine applied to an argument the argument's type:
    // the shape the idiom statements look for.
    int32_t Shape() const { return IsApplied() && left_ ? left_->Type() : type_; }

    // The scalar variable's load, the invariant operand, and the first and
    // second element loads, left to right; null when absent.
    GoExprCvm* FindVariable() const;
    GoExprCvm* FindInvariant() const;
    GoExprCvm* FindFirstElement() const;
    GoExprCvm* FindSecondElement() const;
    // The routine an applied pattern applies.
    bool AppliedRoutine(uint32_t& routine) const;

private:
    // The patterns of the type below this one, left to right.
    void Collect(int32_t type, std::vector<const GoLoopIdiomPattern*>& out) const;

    GoExprCvm* node_;
    int32_t type_;
    GoLoopIdiomPattern* left_;
    GoLoopIdiomPattern* right_;
};

// What the scan found in one loop.
class GoLoopIdiomCandidate {
public:
    static constexpr int32_t kNone = 12;

    explicit GoLoopIdiomCandidate(GoLoopMaker& maker) : maker_(maker) {}

    // Takes the idiom; false when the candidate already holds one.
    bool Set(int32_t kind, PaType* resultType, PaType* elementType, GoRootCvm* statement,
             GoExprCvm* const (&addresses)[3], bool strideMismatch);
    // The unsigned type of the exit test's comparison (for pointers, of
    // their offset type).
    void SetCountType(PaType* comparisonType);
    // Down through the smaller integer types while they hold more than n.
    void NarrowCountType(uint64_t n);
    // Asks the target for a routine; false without one.
    bool FindDescriptor(GoTargetSettings& settings);
    // Puts the call of the routine, with the count of elements, in place of
    // the matched statement's work.
    void Replace(GoExprCvm* count);
    // The expression moved into a new temporary stored before the root; a
    // load of the temporary.
    GoExprCvm* SpillToTemporary(GoExprCvm* expression, GoRootCvm* before);

    int32_t kind = kNone;
    PaType* resultType = nullptr;
    PaType* elementType = nullptr;
    PaType* countType = nullptr;
    GoBasicBlock* exitBlock = nullptr;
    GoBasicBlock* latch = nullptr;
    GoRootCvm* statement = nullptr;
    GoJumpCvm* guard = nullptr;
    GoExprCvm* addresses[3] = {};
    GoExprCvm* invariant = nullptr;
    bool strideMismatch = false;
    bool hasTripCount = false;
    uint64_t tripCount = 0;
    bool applied = false;
    uint32_t appliedRoutine = 0;
    GoLoopIdiomBinding binding;

private:
    GoLoopMaker& maker_;
};

class GoLoopIdiomMatcher {
public:
    // True when the loop was replaced by a routine of the target.
    static bool Run(GoLoopInfo* info, GoLoopOptimizerState& state, GoLoopMaker& maker);
    // The same with the target settings given.
    static bool Run(GoLoopInfo* info, GoLoopOptimizerState& state, GoLoopMaker& maker,
                    GoTargetSettings& settings);

    GoLoopIdiomMatcher(GoLoopInfo* info, GoLoopOptimizerState& state, GoLoopMaker& maker,
                       GoTargetSettings& settings);
    ~GoLoopIdiomMatcher();
    GoLoopIdiomMatcher(const GoLoopIdiomMatcher&) = delete;
    GoLoopIdiomMatcher& operator=(const GoLoopIdiomMatcher&) = delete;

private:
    struct Entry {
        bool handled = false;
        GoRootCvm* root = nullptr;
        GoLoopIdiomPattern* pattern = nullptr;
    };
    struct Listed {
        GoRootCvm* root;
        GoLoopIdiomPattern* pattern;
    };

    bool Replace();
    bool ScanLoop();
    bool ClassifyRoot(GoRootCvm* root);
    GoLoopIdiomPattern* Classify(GoExprCvm* node, int depth = 0);
    bool MatchReduction(GoRootCvm* root, GoVar* variable, GoLoopIdiomPattern* pattern);
    bool MatchElementStore(GoRootCvm* root, GoIndExprCvm* store);
    bool MatchSearch(GoRootCvm* root, GoVar* variable, GoLoopIdiomPattern* pattern);
    // The address does not advance by the element's size per iteration.
    bool StrideMismatch(const GoExprCvm* address, const PaType* element);
    // How often the loop's test stays in the loop: a constant of the counter
    // type or a clone of the trip-count expression; null without one.
    GoExprCvm* TripCountExpr();
    GoExprCvm* CastTo(GoExprCvm* expression, PaType* type);
    void PreserveScalars(GoExprCvm* count);
    void CollectScalarStores(GoBasicBlock* block);
    GoRootCvm* MoveScalarStore(GoBasicBlock* block, int mode, GoExprCvm* count,
                               GoRootCvm* insertion);
    // v = start + k * multiplier * step before the insertion point.
    GoRootCvm* FinalValueStore(GoIndExprCvm* model, GoExprCvm* start, GoExprCvm* k,
                               const GoLoopCounterInfo& counter, int64_t step,
                               GoRootCvm* insertion);
    void DeleteStatements();
    void CutBackEdge();
    GoLoopIdiomPattern* Keep(GoLoopIdiomPattern* pattern);
    bool IsUsableCounterLinear(const GoExprCvm* expression, GoLoopCounterInfo* out = nullptr);
    GoRootCvm* Inserted(GoRootCvm* root, GoRootCvm* before);

    GoLoopInfo* info_;
    GoLoopOptimizerState& state_;
    GoLoopMaker& maker_;
    GoTargetSettings& settings_;
    GoConstEval constants_;
    GoLoopIdiomCandidate candidate_;
    std::vector<std::unique_ptr<GoLoopIdiomPattern>> patterns_;
    // By variable number.
    std::map<uint32_t, Entry> variables_;
    std::vector<Listed> statements_;
    // The last store of each variable on the way from the latch to the
    // header, by variable number.
    std::map<uint32_t, GoRootCvm*> noted_;
    GoScope* scalarAttributes_ = nullptr;
    // The block whose roots are being classified.
    GoBasicBlock* current_ = nullptr;
    // Passing stores of scalars outside the statements list.
    std::vector<GoRootCvm*> scalarStores_;
};
