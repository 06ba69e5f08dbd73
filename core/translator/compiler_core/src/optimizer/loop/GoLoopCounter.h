// Basic induction variables of loops and the description of a value that is
// a linear function of one: multiplier x counter + offset.
//
// Values are kept as exact 64-bit numbers; the integer types involved are at
// most 32 bits wide, so sums and products of values that each fit a type are
// checked against the type's range instead of wrapping silently.

#pragma once

#include <cstdint>
#include <optional>

class GoBasicBlock;
class GoExprCvm;
class GoLoop;
class GoLoopInfo;
class GoMaker;
class GoPhiCvm;
class GoRootCvm;
class GoVar;
class PaType;

// The range of an integer type (a pointer as the unsigned integer of its
// width); false for other types and for types wider than 32 bits.
bool GoIntegerLimits(const PaType* type, int64_t& min, int64_t& max);
// Whether the value lies in the type's range.
bool GoFitsType(int64_t value, const PaType* type);
// The value as the type holds it after the conversion (wrapped).
int64_t GoWrapToType(int64_t value, const PaType* type);
bool GoIsSignedInteger(const PaType* type);
int64_t GoNearestRepresentative(int64_t value, const PaType* type);

// A header phi that may be a counter of its loop.
struct GoInductionVariable {
    GoPhiCvm* phi = nullptr;
    GoVar* variable = nullptr;
    GoBasicBlock* header = nullptr;
    GoLoop* loop = nullptr;
    PaType* type = nullptr;
    // The root that gives the counter its value on entry; null when none
    // qualifies or the entry edges disagree.
    GoRootCvm* initializer = nullptr;
    uint8_t initializerSeen = 0;
    // Added on every back edge.
    int64_t step = 0;
    uint8_t candidate = 1;
    uint8_t stepSeen = 0;
    uint32_t sequence = 0;
    // The counter's range, narrowed by the loop information.
    int64_t highest = 0;
    int64_t lowest = 0;
};

class GoLoopCounterInfo {
public:
    GoLoopCounterInfo() = default;

    void Init() { *this = GoLoopCounterInfo(); }
    void InitForCounter(GoInductionVariable* counter);
    void Assign(const GoLoopCounterInfo& other) { *this = other; }

    bool HasMultiplier() const { return multiplier_ && *multiplier_ != 1; }
    bool IsExact() const { return inexact_ == 0; }
    bool IsConverted() const { return converted_ != 0; }
    bool IsIdentity() const { return identity_ != 0; }
    // The constant offset when the description is exact and it is not 0.
    std::optional<int64_t> Offset() const;
    int64_t Multiplier() const { return multiplier_ ? *multiplier_ : 1; }
    int64_t OffsetValue() const { return offset_ ? *offset_ : 0; }
    const std::optional<int64_t>& HighestExact() const { return highestExact_; }
    const std::optional<int64_t>& LowestExact() const { return lowestExact_; }
    GoInductionVariable* Counter() const { return counter_; }
    PaType* Type() const { return type_; }
    uint32_t CountLimit() const { return countLimit_; }
    void SetCountLimit(uint32_t limit) { countLimit_ = limit; }
    void SetType(PaType* type) { type_ = type; }

    // The counter's step in the description's type; false when it does not fit.
    bool Step(int64_t& out) const;
    // multiplier x value + offset; false when the result leaves the type.
    bool Evaluate(int64_t counterValue, int64_t& out) const;
    // Whether the description is exact for the counter value.
    bool IsExactAt(int64_t counterValue) const;
    // The expression converted to the description's type, times the
    // multiplier, plus the offset.
    GoExprCvm* BuildTree(GoExprCvm* expression, GoMaker& maker) const;

    // A constant node of the offset's type is added (subtracted) exactly;
    // anything else makes the description inexact.
    void AddConstant(const GoExprCvm* node);
    void SubConstant(const GoExprCvm* node);
    void Negate();
    // False when the result does not fit or the multiplier becomes 0.
    bool MultiplyBy(int64_t value);
    bool ShiftLeftBy(int64_t count);
    // Whether the description can follow the conversion node.
    bool CanConvert(const GoExprCvm* conversion) const;
    // Carries the description into the conversion's type; false when the
    // values cannot be followed.
    bool Convert(const GoExprCvm* conversion);
    // Adds or subtracts (kind 14 or 15) a description of a counter of the same
    // loop; false when the two do not combine. Another counter that starts at
    // a constant and steps by as much (or its negation) combines into an
    // inexact description of this one.
    bool Combine(int32_t kind, const GoLoopCounterInfo& other);

private:
    bool CombineOtherCounter(int32_t kind, const GoLoopCounterInfo& other);

    GoInductionVariable* counter_ = nullptr;
    std::optional<int64_t> multiplier_;
    std::optional<int64_t> offset_;
    std::optional<int64_t> highestExact_;
    std::optional<int64_t> lowestExact_;
    uint8_t inexact_ = 0;
    uint8_t converted_ = 0;
    uint8_t identity_ = 1;
    PaType* type_ = nullptr;
    uint32_t countLimit_ = 0;
};

// value > limit (value < limit), compared as numbers.
bool GoCounterValueAbove(int64_t value, int64_t limit);
bool GoCounterValueBelow(int64_t value, int64_t limit);
