// Counter descriptions and their arithmetic.

#include "optimizer/loop/GoLoopCounter.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/SsAbstractType.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>

namespace {

using Wide = __int128;

bool Fits(Wide value) {
    return value >= INT64_MIN && value <= INT64_MAX;
}

// floor and ceiling of a / b for b != 0.
Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

Wide CeilDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) == (b < 0)))
        ++q;
    return q;
}

} // namespace

bool GoIntegerLimits(const PaType* type, int64_t& min, int64_t& max) {
    if (!type)
        return false;
    bool pointer = type->AsPointer() != nullptr;
    if (!pointer && (!type->AsInteger() || GoIsBoolType(const_cast<PaType*>(type))))
        return false;
    const SsAbstractType* ss = type->SsType();
    int width = ss ? ss->Width() : static_cast<int>(type->Size() * 8);
    if (width <= 0 || width > 32)
        return false;
    bool isSigned = !pointer && ss && ss->IsSigned();
    if (isSigned) {
        min = -(int64_t(1) << (width - 1));
        max = (int64_t(1) << (width - 1)) - 1;
    } else {
        min = 0;
        max = (int64_t(1) << width) - 1;
    }
    return true;
}

bool GoFitsType(int64_t value, const PaType* type) {
    int64_t min = 0;
    int64_t max = 0;
    return GoIntegerLimits(type, min, max) && value >= min && value <= max;
}

int64_t GoWrapToType(int64_t value, const PaType* type) {
    int64_t min = 0;
    int64_t max = 0;
    if (!GoIntegerLimits(type, min, max))
        return value;
    Wide span = Wide(max) - Wide(min) + 1;
    Wide v = (Wide(value) - min) % span;
    if (v < 0)
        v += span;
    return static_cast<int64_t>(v + min);
}

// A constant of an unsigned type as the representative nearest to 0:
// u + 65535 is u - 1 in 16 bits.
int64_t GoNearestRepresentative(int64_t value, const PaType* type) {
    int64_t min = 0;
    int64_t max = 0;
    if (!GoIntegerLimits(type, min, max) || min < 0 || type->AsPointer())
        return value;
    value = GoWrapToType(value, type);
    return value > max / 2 ? value - (max + 1) : value;
}

bool GoIsSignedInteger(const PaType* type) {
    int64_t min = 0;
    int64_t max = 0;
    return GoIntegerLimits(type, min, max) && min < 0;
}

bool GoCounterValueAbove(int64_t value, int64_t limit) {
    return value > limit;
}

bool GoCounterValueBelow(int64_t value, int64_t limit) {
    return value < limit;
}

void GoLoopCounterInfo::InitForCounter(GoInductionVariable* counter) {
    Init();
    counter_ = counter;
    type_ = counter && counter->type ? counter->type->Unqualified() : nullptr;
}

std::optional<int64_t> GoLoopCounterInfo::Offset() const {
    if (!IsExact() || !offset_ || *offset_ == 0)
        return std::nullopt;
    return offset_;
}

bool GoLoopCounterInfo::Step(int64_t& out) const {
    if (!counter_)
        return false;
    out = counter_->step;
    if (type_ && type_->AsPointer())
        return true;
    int64_t min = 0;
    int64_t max = 0;
    if (!GoIntegerLimits(type_, min, max))
        return false;
    int64_t half = (max - min) / 2;
    return out >= -half && out <= half;
}

bool GoLoopCounterInfo::IsExactAt(int64_t counterValue) const {
    if (!IsExact())
        return false;
    if (highestExact_ && counterValue > *highestExact_)
        return false;
    if (lowestExact_ && counterValue < *lowestExact_)
        return false;
    return true;
}

bool GoLoopCounterInfo::Evaluate(int64_t counterValue, int64_t& out) const {
    // The constant part: an invariant offset of an inexact description is
    // not in the value.
    if ((highestExact_ && counterValue > *highestExact_) ||
        (lowestExact_ && counterValue < *lowestExact_))
        return false;
    Wide value = Wide(Multiplier()) * counterValue + OffsetValue();
    if (!Fits(value) || !GoFitsType(static_cast<int64_t>(value), type_))
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

namespace {

// Narrows the exact-counter limits to the counter values for which
// m x + o stays inside the type.
void NarrowLimits(int64_t m, int64_t o, const PaType* type, std::optional<int64_t>& lowest,
                  std::optional<int64_t>& highest) {
    int64_t tmin = 0;
    int64_t tmax = 0;
    if (m == 0 || !GoIntegerLimits(type, tmin, tmax) || (type && type->AsPointer()))
        return;
    Wide lo;
    Wide hi;
    if (m > 0) {
        lo = CeilDiv(Wide(tmin) - o, m);
        hi = FloorDiv(Wide(tmax) - o, m);
    } else {
        lo = CeilDiv(Wide(tmax) - o, m);
        hi = FloorDiv(Wide(tmin) - o, m);
    }
    // Only limits inside the counter's own reach matter; keep them in range.
    lo = std::max<Wide>(lo, INT64_MIN / 4);
    hi = std::min<Wide>(hi, INT64_MAX / 4);
    if (!lowest || lo > *lowest)
        lowest = static_cast<int64_t>(lo);
    if (!highest || hi < *highest)
        highest = static_cast<int64_t>(hi);
}

} // namespace

void GoLoopCounterInfo::AddConstant(const GoExprCvm* node) {
    identity_ = 0;
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    int64_t value = 0;
    if (!constant || !type_ || !GoIntegerLimits(node->Type(), value, value) ||
        (type_->AsPointer() == nullptr && !GoIntegerLimits(type_, value, value))) {
        inexact_ = 1;
        return;
    }
    value = GoNearestRepresentative(constant->Value64(), node->Type());
    offset_ = OffsetValue() + value;
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
}

void GoLoopCounterInfo::SubConstant(const GoExprCvm* node) {
    identity_ = 0;
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    int64_t value = 0;
    if (!constant || !type_ || !GoIntegerLimits(node->Type(), value, value)) {
        inexact_ = 1;
        return;
    }
    value = GoNearestRepresentative(constant->Value64(), node->Type());
    offset_ = OffsetValue() - value;
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
}

void GoLoopCounterInfo::Negate() {
    identity_ = 0;
    multiplier_ = -Multiplier();
    offset_ = -OffsetValue();
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
}

bool GoLoopCounterInfo::MultiplyBy(int64_t value) {
    identity_ = 0;
    Wide m = Wide(Multiplier()) * value;
    Wide o = Wide(OffsetValue()) * value;
    if (m == 0 || !Fits(m) || !Fits(o) || m > INT32_MAX || m < INT32_MIN)
        return false;
    multiplier_ = static_cast<int64_t>(m);
    offset_ = static_cast<int64_t>(o);
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
    return true;
}

bool GoLoopCounterInfo::ShiftLeftBy(int64_t count) {
    if (count < 0 || count > 30)
        return false;
    return MultiplyBy(int64_t(1) << count);
}

bool GoLoopCounterInfo::CanConvert(const GoExprCvm* conversion) const {
    const GoExprCvm* operand = conversion ? conversion->Op1() : nullptr;
    if (!operand)
        return false;
    PaType* to = conversion->Type();
    PaType* from = operand->Type();
    if (to->AsPointer() && from->AsPointer())
        return GoTypesEquivalent(to->ReferencedType(), from->ReferencedType());
    return to->AsInteger() && from->AsInteger() && !GoIsBoolType(to) && !GoIsBoolType(from);
}

bool GoLoopCounterInfo::Convert(const GoExprCvm* conversion) {
    PaType* to = conversion->Type();
    if (to->AsPointer() && type_ && type_->AsPointer())
        return true;
    int64_t tmin = 0;
    int64_t tmax = 0;
    int64_t fmin = 0;
    int64_t fmax = 0;
    if (!GoIntegerLimits(to, tmin, tmax) || !GoIntegerLimits(type_, fmin, fmax))
        return false;
    converted_ = 1;
    identity_ = 0;
    type_ = to->Unqualified();
    bool keepsValues = tmin <= fmin && tmax >= fmax;
    // A wider type would not wrap where the invariant part made the
    // narrower one wrap.
    if (!IsExact() && tmax - tmin > fmax - fmin)
        return false;
    if (keepsValues)
        return true;
    // The value changes where it leaves the new type: the description is
    // exact only for the counter values that keep it inside.
    if (!IsExact())
        return false;
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
    return true;
}

bool GoLoopCounterInfo::Combine(int32_t kind, const GoLoopCounterInfo& other) {
    if (!counter_ || !other.counter_ || (!IsExact() && !other.IsExact()))
        return false;
    if (!type_ || !type_->AsInteger())
        return false;
    if (counter_ != other.counter_)
        return CombineOtherCounter(kind, other);
    Wide m = kind == GoCvmConstants::kSub ? Wide(Multiplier()) - other.Multiplier()
                                          : Wide(Multiplier()) + other.Multiplier();
    Wide o = kind == GoCvmConstants::kSub ? Wide(OffsetValue()) - other.OffsetValue()
                                          : Wide(OffsetValue()) + other.OffsetValue();
    if (m == 0 || !Fits(m) || !Fits(o) || m > INT32_MAX || m < INT32_MIN)
        return false;
    identity_ = 0;
    inexact_ = (inexact_ || other.inexact_) ? 1 : 0;
    converted_ = (converted_ || other.converted_) ? 1 : 0;
    multiplier_ = static_cast<int64_t>(m);
    offset_ = static_cast<int64_t>(o);
    if (other.highestExact_ && (!highestExact_ || *other.highestExact_ < *highestExact_))
        highestExact_ = other.highestExact_;
    if (other.lowestExact_ && (!lowestExact_ || *other.lowestExact_ > *lowestExact_))
        lowestExact_ = other.lowestExact_;
    NarrowLimits(Multiplier(), OffsetValue(), type_, lowestExact_, highestExact_);
    return true;
}

// A second counter j of the same loop that starts at a constant c and steps
// by r times this counter's step (r = 1 or -1) is r i + c - r i0 throughout
// the loop, i0 being this counter's start: m2 j + o2 adds r m2 to the
// multiplier and m2 c + o2 to the offset, and the unknown - r m2 i0 makes the
// result inexact. Both counters must have the value's type, so that the
// relation holds modulo its width when either wraps.
bool GoLoopCounterInfo::CombineOtherCounter(int32_t kind, const GoLoopCounterInfo& other) {
    const GoInductionVariable* second = other.counter_;
    if (!counter_->loop || counter_->loop != second->loop || !other.IsExact() ||
        IsConverted() || other.IsConverted() || !counter_->type || !second->type ||
        !type_->IsIdentical(counter_->type) || !type_->IsIdentical(second->type) ||
        !other.type_ || !type_->IsIdentical(other.type_))
        return false;
    GoRootCvm* init = second->initializer;
    const GoExprCvm* stored =
        init && init->Kind() == GoCvmConstants::kExprStatement ? init->Op1() : nullptr;
    const GoIndExprCvm* store = stored ? stored->AsIndExpr(GoCvmConstants::kStore) : nullptr;
    const GoConstCvm* start = store && store->Op2() ? store->Op2()->AsConst() : nullptr;
    int64_t mine = 0;
    int64_t theirs = 0;
    if (!start || !store->HasVariable() || store->Variable() != second->variable ||
        !store->AccessesWholeVariable() || !GoIntegerLimits(second->type, mine, theirs) ||
        !Step(mine) || !other.Step(theirs) || mine == 0)
        return false;
    int64_t ratio = 0;
    if (theirs == mine)
        ratio = 1;
    else if (theirs == -mine)
        ratio = -1;
    else
        return false;
    Wide c = GoWrapToType(start->Value64(), second->type);
    Wide sign = kind == GoCvmConstants::kSub ? -1 : 1;
    Wide m = Wide(Multiplier()) + sign * ratio * other.Multiplier();
    Wide o = Wide(OffsetValue()) + sign * (Wide(other.Multiplier()) * c + other.OffsetValue());
    if (m == 0 || !Fits(m) || !Fits(o) || m > INT32_MAX || m < INT32_MIN)
        return false;
    identity_ = 0;
    inexact_ = 1;
    multiplier_ = static_cast<int64_t>(m);
    offset_ = static_cast<int64_t>(o);
    return true;
}

GoExprCvm* GoLoopCounterInfo::BuildTree(GoExprCvm* expression, GoMaker& maker) const {
    GoConstEval eval(&maker);
    GoExprCvm* tree = expression;
    if (type_ && !tree->Type()->IsIdentical(type_))
        tree = GoCvm::NewCast(tree, type_, 0);
    if (HasMultiplier()) {
        int64_t m = Multiplier();
        tree = GoCvm::NewMul(tree, eval.NewConstant(static_cast<uint32_t>(m),
                                                    static_cast<uint32_t>(uint64_t(m) >> 32), type_));
    }
    if (OffsetValue() != 0) {
        int64_t o = OffsetValue();
        tree = GoCvm::NewAdd(tree, eval.NewConstant(static_cast<uint32_t>(o),
                                                    static_cast<uint32_t>(uint64_t(o) >> 32), type_));
    }
    return tree;
}
