// The view through which the target sees CVM trees (GoCvmAdapter: one node,
// kinds in the back end's numbering) and the query objects through which
// the passes describe the function they work on (GoCvmAdapterQuery).

#pragma once

#include "optimizer/GoCvm.h"

#include <cstdint>

class GoBasicBlock;
class GoFunctionImpl;
class PaSymbol;
class PaType;

// The back end's numbers of the node kinds the target questions look at.
struct GoBackEndKinds {
    static constexpr int32_t kMul = 16;
    static constexpr int32_t kDiv = 17;
    static constexpr int32_t kRem = 18;
    static constexpr int32_t kCast = 34;
    static constexpr int32_t kGe = 36;
    static constexpr int32_t kEqual = 37;
    static constexpr int32_t kNotEqual = 38;
    static constexpr int32_t kConstant = 39;
    // The address of a function or of a non-local variable.
    static constexpr int32_t kGlobalAddress = 40;
    static constexpr int32_t kBitFieldStore = 41;
    static constexpr int32_t kBitFieldLoad = 42;
    static constexpr int32_t kLocalAddress = 43;
    static constexpr int32_t kLoad = 48;
    static constexpr int32_t kStore = 49;
    static constexpr int32_t kPointerPlus = 57;
    static constexpr int32_t kDependentLoad = 63;
    static constexpr int32_t kHoistedLoad = 65;
};

class GoCvmAdapter : public GoBackEndKinds {
public:
    GoCvmAdapter() = default;
    GoCvmAdapter(GoCvm* node) : node_(node) {}
    explicit GoCvmAdapter(const GoCvmRef& ref) : node_(ref.node) {}

    GoCvm* Node() const { return node_; }
    bool IsNull() const { return node_ == nullptr; }

    // The node's kind in the back end's numbering; -1 without a node.
    int32_t Kind() const;
    // The type and the first block reference of an expression; null else.
    PaType* Type() const;
    GoBasicBlock* Block() const;
    bool HasOp1() const;
    bool HasOp2() const;
    // The operand; with skip, trivial conversions and additions of 0 below
    // it are passed. A missing operand is an internal error.
    GoCvmAdapter Op1(bool skip) const;
    GoCvmAdapter Op2(bool skip) const;
    // The node above; with skip, trivial parents are passed. A root has none.
    GoCvmAdapter Parent(bool skip) const;
    // Word n of a constant's value; 0 and an internal error for others.
    uint32_t Constant(int n) const;

private:
    GoCvm* node_ = nullptr;
};

// What a pass tells the target about the function it works on. The base
// answers the function questions; the forms that the passes derive answer
// the questions about their own expressions, and any other question is a
// programming error.
class GoCvmAdapterQuery {
public:
    explicit GoCvmAdapterQuery(GoFunctionImpl* function) : function_(function) {}
    virtual ~GoCvmAdapterQuery() = default;

    virtual PaSymbol* FunctionSymbol();
    virtual bool OptimizesForSize();
    // 3 low, 6 medium, 9 high, 0 otherwise.
    virtual int OptimizationLevel();
    virtual bool IsPointerRangeBase(GoCvmAdapter expression);
    virtual bool PointerRangesEnabled();
    virtual bool IsBooleanSelect(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                                 uint8_t& inverted);
    virtual bool IsMinimum(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse);
    virtual bool IsMaximum(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse);
    virtual bool IsAbsolute(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                            int& form);
    virtual int ShiftWeight(GoCvmAdapter expression);

    GoFunctionImpl* Function() const { return function_; }

private:
    GoFunctionImpl* function_;
};
