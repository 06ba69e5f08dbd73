// Loop information: exits, the exit test, trip counts and value ranges.
//
// Trip counts are computed with exact 64-bit numbers: the counter's values
// from the start to the first value that fails the test must all be
// representable in the counter's type and in the type of the comparison, so
// a loop that relies on wrap-around never gets a count.

#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopRangeValues.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>
#include <vector>

using K = GoCvmConstants;

namespace {

using Wide = __int128;

// When a block ends in a goto, this is where its conditional jump sits, so the exit and guard
// tests below look here. Null for an empty block.
GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->PrevIn(block->First()) : nullptr;
}

// The first root after the label and the debug statements.
GoRootCvm* FirstRealRoot(const GoBasicBlock* block) {
    GoRootCvm* first = block->First();
    // The walk begins behind the block's first root, so that root is not returned even when
    // nothing else follows it.
    for (GoRootCvm* r = first ? first->NextIn(first) : nullptr; r; r = r->NextIn(first)) {
        if (r->Kind() != K::kSync)
            return r;
    }
    return nullptr;
}

// A jump without a target label gives null, the same answer as a null jump.
GoBasicBlock* JumpTarget(const GoJumpCvm* jump) {
    GoLabelCvm* label = jump ? jump->Target() : nullptr;
    return label ? label->Block() : nullptr;
}

// The value is passed as two 32-bit halves of its two's complement bits: -1 becomes 0xFFFFFFFF
// twice, and the type decides how they are read.
GoConstCvm* NewConst(int64_t value, PaType* type) {
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

// The stored bits are wrapped to the node's own type, so the result is the number the program
// sees. On failure out keeps its former value.
bool ConstantOf(const GoExprCvm* node, int64_t& out) {
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    if (!constant || !GoFitsType(0, node->Type()))
        return false;
    out = GoWrapToType(constant->Value64(), node->Type());
    return true;
}

// Compares the ranges and not the types themselves, so two distinct types with equal minimum and
// maximum match. A type without integer limits matches nothing, not even itself.
bool SameLimits(const PaType* a, const PaType* b) {
    int64_t amin = 0;
    int64_t amax = 0;
    int64_t bmin = 0;
    int64_t bmax = 0;
    return GoIntegerLimits(a, amin, amax) && GoIntegerLimits(b, bmin, bmax) && amin == bmin &&
           amax == bmax;
}

// The number of times the test holds in a row from the start: the values
// start + k step for k = 0, 1, ... are compared with the bound. None when the
// test holds for ever or the values pass over the bound.
std::optional<uint64_t> CountTrips(int64_t start, int64_t bound, int64_t step, int32_t kind,
                                   int side) {
    // Normalise to "value REL bound".
    int32_t rel = kind;
    // Side 1 has the counter on the right: "bound < i" is turned into "i > bound" and "bound >= i"
    // into "i <= bound". Equal and not equal read the same both ways and stay as they are.
    if (side == 1) {
        if (kind == K::kLt)
            rel = K::kGt;
        else if (kind == K::kGe)
            rel = K::kLe;
    }
    // In 128 bits the difference of two 64-bit numbers, plus the rounding terms below, cannot
    // overflow.
    Wide s = start;
    Wide b = bound;
    Wide d = step;
    auto holds = [&](Wide v) {
        switch (rel) {
        case K::kLt:
            return v < b;
        case K::kGt:
            return v > b;
        case K::kGe:
            return v >= b;
        case K::kLe:
            return v <= b;
        case K::kEq:
            return v == b;
        case K::kNe:
            return v != b;
        default:
            return false;
        }
    };
    // A test that fails at once is a known count of zero, unlike the empty result, which means
    // that no count can be given. Past this point the start lies on the holding side of the bound,
    // so the divisions below work on non-negative distances.
    if (!holds(s))
        return 0;
    // The test holds and the value does not move, so it would hold for ever. This also keeps zero
    // out of the divisors below.
    if (d == 0)
        return std::nullopt;
    Wide n = 0;
    switch (rel) {
    case K::kLt:
        if (d < 0)
            return std::nullopt;
        // Division rounded up: start 0, bound 10, step 3 gives (10 - 0 + 3 - 1) / 3 = 4, for the
        // values 0, 3, 6 and 9.
        n = (b - s + d - 1) / d;
        break;
    case K::kLe:
        if (d < 0)
            return std::nullopt;
        // The bound itself still passes, so the quotient is rounded down and one is added: start
        // 0, bound 9, step 3 gives 9 / 3 + 1 = 4, where less than would give 3.
        n = (b - s) / d + 1;
        break;
    case K::kGt:
        if (d > 0)
            return std::nullopt;
        n = (s - b + (-d) - 1) / (-d);
        break;
    case K::kGe:
        if (d > 0)
            return std::nullopt;
        n = (s - b) / (-d) + 1;
        break;
    case K::kEq:
        // The start equals the bound and the step is not zero, so the second value already fails.
        n = 1;
        break;
    case K::kNe:
        // The values must land exactly on the bound. From 0 to 10 a step of 5 gives 2, a step of 3
        // passes over it, and a step of -5 moves away with a quotient of -2.
        if ((b - s) % d != 0 || (b - s) / d <= 0)
            return std::nullopt;
        n = (b - s) / d;
        break;
    default:
        return std::nullopt;
    }
    // Counts that do not fit 32 bits are treated as unknown, though the result type could hold
    // them.
    if (n < 0 || n > Wide(UINT32_MAX))
        return std::nullopt;
    return static_cast<uint64_t>(n);
}

} // namespace

GoLoopInfoImpl::GoLoopInfoImpl(GoLoopScanResult* scan, GoLoop* loop, GoFunction& function,
                               GoLoopInfo* parent)
    : scan_(scan), loop_(loop), function_(function), parent_(parent),
      flow_(function.DataFlow()), constEval_(new GoConstEval(&function.Maker())) {}

// The evaluator is created in the constructor and belongs to this object, as do the two
// expressions.
GoLoopInfoImpl::~GoLoopInfoImpl() {
    DropExpressions();
    delete constEval_;
}

// The trees go to deferred deletion rather than being deleted here. Clearing the pointers keeps a
// later call, such as the destructor's, from handing the same trees over twice.
void GoLoopInfoImpl::DropExpressions() {
    GoLoopOptimizerState::DeferDelete(tripExpression_);
    GoLoopOptimizerState::DeferDelete(entryCondition_);
    tripExpression_ = nullptr;
    entryCondition_ = nullptr;
}

// ---------------------------------------------------------------------------
// Simple questions

void GoLoopInfoImpl::LimitTripBound(uint64_t n) {
    // An existing bound can only go down: with 100 stored, 40 replaces it and 200 changes nothing.
    // A first bound needs the type that a trip count has set before.
    if (tripBound_) {
        uint64_t current = tripBound_->ToWord(0) | (uint64_t(tripBound_->ToWord(1)) << 32);
        if (n < current)
            SetTripBound(n, tripType_);
    } else if (tripType_) {
        SetTripBound(n, tripType_);
    }
}

// The copy leaves the stored tree with this object. A constant count is kept as a value and not as
// a tree, so callers must ask TripCountValue as well.
GoExprCvm* GoLoopInfoImpl::CloneTripCountExpr(GoMaker& maker) const {
    if (exitCount_ != 1 || !tripExpression_)
        return nullptr;
    return tripExpression_->Clone(maker);
}

// Null has two meanings: no trip-count expression was built, or FindTripCount proved that the loop
// is entered and needed no condition.
GoExprCvm* GoLoopInfoImpl::CloneEntryCondition(GoMaker& maker) const {
    return entryCondition_ ? entryCondition_->Clone(maker) : nullptr;
}

// The scan names a loop in which the expression does not change. Being invariant in an enclosing
// loop is enough, because this loop runs inside one iteration of it.
bool GoLoopInfoImpl::IsInvariant(const GoExprCvm* expression) const {
    GoLoop* loop = scan_ ? scan_->InvarianceLoop(expression) : nullptr;
    return loop && loop->Contains(loop_);
}

const GoInvarianceEntry* GoLoopInfoImpl::InvariantDefinition(const GoExprCvm* expression) const {
    return IsInvariant(expression) ? scan_->InvariantDefinition(expression) : nullptr;
}

// More than a question: a count limit above 1 that comes with the counter's description also
// tightens the trip bound. The caller's info is written only on success.
bool GoLoopInfoImpl::IsCounterLinear(const GoExprCvm* expression, GoLoopCounterInfo& info, int) {
    GoLoopCounterInfo found;
    if (!scan_ || scan_->CounterLoop(expression, found, true) != loop_)
        return false;
    info = found;
    if (found.CountLimit() > 1)
        LimitTripBound(found.CountLimit());
    return true;
}

// Goes through IsCounterLinear, so this too may lower the trip bound.
bool GoLoopInfoImpl::IsCounterExpression(const GoExprCvm* expression) {
    GoLoopCounterInfo scratch;
    return IsCounterLinear(expression, scratch, 1);
}

bool GoLoopInfoImpl::IsCounterLoad(const GoCvm* node) {
    const GoExprCvm* load = node ? node->AsExpr(K::kLoad) : nullptr;
    return load && IsCounterExpression(load->Op1());
}

// A converted counter needs a check at the last value it takes in the loop. That value is known
// only for a single exit with a constant, non-zero count; in other loops a converted counter is
// not usable.
bool GoLoopInfoImpl::IsCounterUsable(const GoLoopCounterInfo& info) const {
    if (!info.IsConverted())
        return true;
    int64_t value = 0;
    return lastValue_ && info.Evaluate(*lastValue_, value);
}

// A switch counts as an exit as soon as its default or one of its cases leaves the loop, even if
// the others stay.
bool GoLoopInfoImpl::IsExitJump(const GoRootCvm* root) const {
    if (const GoJumpCvm* jump = root ? root->AsJump() : nullptr)
        return !GoLoopHoldsBlock(loop_, JumpTarget(jump));
    if (const GoSwitchCvm* sw = root ? root->AsSwitch() : nullptr) {
        const GoLabelCvm* label = sw->Table().DefaultLabel();
        if (!GoLoopHoldsBlock(loop_, label ? label->Block() : nullptr))
            return true;
        for (GoCaseLabel* c = sw->Table().FirstAdded(); c; c = c->NextAdded()) {
            const GoLabelCvm* target = c->Target();
            if (!GoLoopHoldsBlock(loop_, target ? target->Block() : nullptr))
                return true;
        }
    }
    return false;
}

// Reads backwards from the block's end. For "jump if true out; goto header" the goto stays inside
// and is passed over, then the conditional jump decides. A root that is no jump or switch ends the
// search with false.
bool GoLoopInfoImpl::EndsInExitTest(const GoBasicBlock* block) const {
    GoRootCvm* first = block->First();
    for (GoRootCvm* r = block->Last(); r && r != first; r = r->PrevIn(first)) {
        int32_t kind = r->Kind();
        if (kind == K::kGoto) {
            if (IsExitJump(r))
                return true;
            continue;
        }
        if (kind == K::kJumpIfTrue || kind == K::kJumpIfFalse || kind == K::kSwitch)
            return IsExitJump(r);
        return false;
    }
    return false;
}

bool GoLoopInfoImpl::IsInnermost() const {
    return loop_ && !loop_->FirstChild();
}

GoBasicBlock* GoLoopInfoImpl::Header() const {
    return loop_ ? loop_->Header() : nullptr;
}

// The set holds the variables that are dead at the start of every exit's target, as Analyze
// collects them.
bool GoLoopInfoImpl::IsLoopLocal(const GoVar* variable) const {
    return variable && loopLocal_.Test(variable->Number());
}

// The unsigned type is needed for large counts: a 32-bit signed counter running from -2147483648
// up to 2147483647 makes 4294967295 trips. A count of zero also sets counted_; whether the body
// runs is kept apart in entered_.
void GoLoopInfoImpl::SetTripCount(uint64_t count, PaType* type) {
    PaType* unsignedType = type->UnsignedInteger();
    tripType_ = unsignedType ? unsignedType : type;
    SsValue value(tripType_->SsType());
    value.SetInt64(static_cast<uint32_t>(count), static_cast<uint32_t>(count >> 32));
    tripCount_ = value;
    counted_ = 1;
}

// Leaves tripType_ and counted_ alone, since an upper bound alone does not make the loop a counted
// one.
void GoLoopInfoImpl::SetTripBound(uint64_t bound, PaType* type) {
    if (!type)
        return;
    PaType* unsignedType = type->UnsignedInteger();
    PaType* t = unsignedType ? unsignedType : type;
    SsValue value(t->SsType());
    value.SetInt64(static_cast<uint32_t>(bound), static_cast<uint32_t>(bound >> 32));
    value.ClearOverflow();
    tripBound_ = value;
}

// False also for a loop whose count exists only as an expression.
bool GoLoopInfoImpl::TripCountValue(uint64_t& out) const {
    if (!tripCount_)
        return false;
    out = tripCount_->ToWord(0) | (uint64_t(tripCount_->ToWord(1)) << 32);
    return true;
}

// ---------------------------------------------------------------------------
// The analysis

void GoLoopInfoImpl::Analyze(GoLoop* loop) {
    loop_ = loop;
    if (!loop_ || !flow_)
        return;
    // The exits of the loop and of its inner loops.
    std::vector<GoBasicBlock*> exiting;
    // Inner loops are visited too, because one of their blocks may jump straight out of this loop.
    // Each edge is therefore tested against loop_ and not against the loop being visited.
    std::vector<GoBlockTree*> loops{loop_};
    while (!loops.empty()) {
        GoLoop* current = static_cast<GoLoop*>(loops.back());
        loops.pop_back();
        for (GoBlockTree* child = current->FirstChild(); child; child = child->NextSibling())
            loops.push_back(child);
        for (GoBasicBlock* block = current->Header(); block; block = block->NextInLoop()) {
            // A block belongs to the loop because it can get back to the header, so its sole
            // successor must lie inside.
            if (block->Successors() < 2)
                continue;
            GoSuccessorIterator it = block->SuccessorBegin();
            for (GoBasicBlock* s = it.Current(); s; s = it.Next()) {
                if (GoLoopHoldsBlock(loop_, s))
                    continue;
                // A variable is local to the loop only if no exit needs its value: dead sets {a,
                // b} and {b, c} leave {b}. The first exit assigns the set, as intersecting with an
                // empty one would lose everything; hence the count is raised only afterwards.
                GeBitVector dead;
                flow_->DeadAtStart(dead, s);
                if (exitCount_ == 0)
                    loopLocal_.Assign(dead);
                else
                    loopLocal_.IntersectWith(dead);
                ++exitCount_;
                // exitCount_ counts edges while this list holds blocks, so a switch with two ways
                // out adds 2 there and one entry here. A block's edges come one after the other,
                // so comparing with the last entry is enough.
                if (exiting.empty() || exiting.back() != block)
                    exiting.push_back(block);
            }
        }
    }
    GoBasicBlock* header = loop_->Header();
    GoJumpCvm* jump = nullptr;
    if (exitCount_ == 1) {
        GoBasicBlock* exit = exiting.front();
        // The exit block must dominate each source of a back edge. Otherwise an iteration could
        // come round without making the test, and counting tests would not count iterations.
        GoPredecessorIterator preds(header);
        for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
            if (GoBasicBlock::Dominates(header, p) && !GoBasicBlock::Dominates(exit, p))
                return;
        }
        GoRootCvm* last = exit->Last();
        if (last && last->Kind() == K::kGoto)
            last = BeforeLast(exit);
        jump = last ? last->AsJump(K::kJumpIfTrue) : nullptr;
    } else if (exitCount_ > 1 &&
               std::find(exiting.begin(), exiting.end(), header) != exiting.end()) {
        // With several exits only a test in the header is of use, since the header runs in each
        // iteration. The count then tells when this test would leave; another exit may leave
        // sooner.
        GoRootCvm* last = header->Last();
        if (last && last->Kind() == K::kGoto)
            jump = BeforeLast(header) ? BeforeLast(header)->AsJump(K::kJumpIfTrue) : nullptr;
    }
    if (!jump)
        return;
    GoLoopExitTest record;
    record.jump = jump;
    bool leavesOnTrue = IsExitJump(jump);
    if (AnalyzeExitTest(record, leavesOnTrue)) {
        exitJump_ = jump;
        exitCounter_ = record.counter.Counter();
        // Needs the record that AnalyzeExitTest filled; that call has not yet established that a
        // count exists.
        FindTripCount(record);
    } else if (exitCount_ == 1 && FirstRealRoot(header) == jump) {
        // Without a usable counter the loop may still be known to be entered. The jump has to be
        // the header's first real root, so that nothing runs between the guard's test and this
        // one.
        entered_ = EntryGuardHolds(jump, leavesOnTrue) ? 1 : 0;
    }
}

bool GoLoopInfoImpl::AnalyzeExitTest(GoLoopExitTest& record, bool leavesOnTrue) {
    GoExprCvm* condition = record.jump->Op1();
    GoCmpCvm* compare = condition ? condition->AsCmp() : nullptr;
    if (!compare)
        return false;
    // A jump that stays in the loop on true keeps its test's kind; a kind
    // that canonical trees never hold is an internal error of the trip
    // count.
    int32_t kind = compare->Kind();
    // The record wants the condition for staying: a jump out on "i >= n" stays while "i < n", so
    // kGe becomes kLt.
    if (leavesOnTrue) {
        kind = GoCvm::NegatedComparisonKind(kind);
        if (kind != K::kLt && kind != K::kGe && kind != K::kEq && kind != K::kNe)
            return false;
    }
    const GoExprCvm* left = static_cast<GoCvm*>(compare->Op1())->SkipTrivialOpsConst()->AsExpr();
    const GoExprCvm* right = static_cast<GoCvm*>(compare->Op2())->SkipTrivialOpsConst()->AsExpr();
    if (!left || !right)
        return false;
    // Two offsets from the address of the same variable compare like the offsets themselves, so
    // "&a + i < &a + n" is analysed as "i < n".
    if (left->Kind() == K::kPtrAdd && right->Kind() == K::kPtrAdd) {
        const GoVarAddrCvm* a = left->Op1()->AsVarAddr();
        const GoVarAddrCvm* b = right->Op1()->AsVarAddr();
        if (a && b && a->Variable() && a->Variable() == b->Variable()) {
            left = left->Op2();
            right = right->Op2();
        }
    }
    // One operand must follow the counter and the other must not change in the loop. The side is
    // recorded because CountTrips and FindTripCount need to know which way round the comparison
    // reads.
    GoLoopCounterInfo info;
    if (IsCounterLinear(left, info, 0) && IsInvariant(right)) {
        record.side = 0;
        record.bound = const_cast<GoExprCvm*>(right);
    } else if (IsInvariant(left) && IsCounterLinear(right, info, 0)) {
        record.side = 1;
        record.bound = const_cast<GoExprCvm*>(left);
    } else {
        return false;
    }
    // The comparison is made in the type of the values it compares.
    if (!SameLimits(info.Type(), record.bound->Type()) ||
        !SameLimits(info.Type(), compare->Op1()->Type()))
        return false;
    record.counter = info;
    record.stayKind = kind;
    return true;
}

void GoLoopInfoImpl::FindTripCount(GoLoopExitTest& record) {
    const GoLoopCounterInfo& f = record.counter;
    GoInductionVariable* v = f.Counter();
    GoExprCvm* bound = record.bound;
    int32_t kind = record.stayKind;
    PaType* type = bound->Type()->Unqualified();
    // The start value is read from the store that initialises the counter; without such a store
    // there is nothing to count from.
    GoRootCvm* init = v ? v->initializer : nullptr;
    GoExprCvm* initExpr = init && init->Kind() == K::kExprStatement ? init->Op1() : nullptr;
    GoIndExprCvm* store = initExpr ? initExpr->AsIndExpr(K::kStore) : nullptr;
    if (!store)
        return;
    // Canonical trees compare by less than, greater or equal, equal and not
    // equal only.
    if (kind != K::kLt && kind != K::kGe && kind != K::kEq && kind != K::kNe) {
        MsConsole::Instance().ReportInternalError("GoLoopInfoImpl::FindTripCount",
                                                  "bad operator");
        return;
    }
    // Both the bound and the counter must be integers, and the counter's step must have been
    // found.
    if (!type->AsInteger() || !v->variable || !v->type->AsInteger() || !v->candidate ||
        !v->stepSeen)
        return;
    GoExprCvm* start = store->Op2();
    int64_t counterMin = 0;
    int64_t counterMax = 0;
    int64_t tmin = 0;
    int64_t tmax = 0;
    if (!GoIntegerLimits(v->type, counterMin, counterMax) || !GoIntegerLimits(type, tmin, tmax))
        return;
    // The change of the compared value per iteration.
    int64_t valueStep = 0;
    if (!f.Step(valueStep))
        return;
    // A counter stepping by 2 and tested as 3 * i moves the compared value by 6. The product is
    // formed in 128 bits and rejected when it is zero or larger in size than the compared type's
    // maximum.
    Wide perIteration = Wide(valueStep) * f.Multiplier();
    if (perIteration == 0 || perIteration > tmax || perIteration < -tmax)
        return;
    int64_t s = static_cast<int64_t>(perIteration);
    bool up = s == 1;
    bool down = s == -1;

    int64_t startCounter = 0;
    bool constantStart = ConstantOf(start, startCounter);
    int64_t boundValue = 0;
    bool constantBound = ConstantOf(bound, boundValue);

    // Start and bound both constant: the count is exact.
    if (constantStart && constantBound && f.IsExact()) {
        startCounter = GoWrapToType(startCounter, v->type);
        int64_t startValue = 0;
        if (!f.Evaluate(startCounter, startValue))
            return;
        // Counts in terms of the compared value, not of the counter: both its start and its step
        // already include the multiplier and offset.
        std::optional<uint64_t> n = CountTrips(startValue, boundValue, s, kind, record.side);
        if (!n)
            return;
        // Every counter value up to the one that fails the test must be
        // exact and representable: nothing wraps on the way.
        Wide exitCounter = Wide(startCounter) + Wide(*n) * v->step;
        if (exitCounter < counterMin || exitCounter > counterMax)
            return;
        int64_t exitValue = 0;
        // The compared value at the exit must equal start plus n steps. A difference means that it
        // wrapped in its own type on the way.
        if (!f.Evaluate(static_cast<int64_t>(exitCounter), exitValue) ||
            Wide(exitValue) != Wide(startValue) + Wide(*n) * s)
            return;
        entered_ = *n > 0 ? 1 : 0;
        SetTripCount(*n, type);
        if (!tripBound_)
            SetTripBound(*n, type);
        // For 0, 3, 6, 9 with bound 10 the last value is 0 + 3 * 3 = 9, but the range reaches 12,
        // which the counter holds when the final test fails. With another exit the loop may stop
        // earlier, so neither is recorded.
        if (exitCount_ == 1 && *n > 0) {
            lastValue_ = static_cast<int64_t>(Wide(startCounter) + Wide(*n - 1) * v->step);
            int64_t low = std::min<int64_t>(startCounter, static_cast<int64_t>(exitCounter));
            int64_t high = std::max<int64_t>(startCounter, static_cast<int64_t>(exitCounter));
            v->lowest = std::max(v->lowest, low);
            v->highest = std::min(v->highest, high);
        }
        return;
    }

    // A trip-count expression: start and bound known at the loop's entry.
    if (!up && !down)
        return;
    // The tree below subtracts the start and the bound directly, which is right only if the
    // compared value is the plain counter.
    if (f.HasMultiplier() || !f.IsExact() || f.OffsetValue() != 0 || f.IsConverted())
        return;
    // The start is cloned into new trees, so it is evaluated again. A call or a side effect in it
    // would then happen twice.
    if (exitCount_ != 1 || start->AsCall() || GoHasSideEffects(start))
        return;
    int64_t imin = counterMin;
    int64_t imax = counterMax;
    // The last argument lets a guard in front of the loop narrow the range, which can prove the
    // entry and give a smaller trip bound.
    ValueRange(start, imin, imax, type, true);
    int64_t wmin = tmin;
    int64_t wmax = tmax;
    ValueRange(bound, wmin, wmax, type, true);
    // True for "i < W" going up and "W < i" going down, the forms in which less than comes to an
    // end. Greater or equal ends in the two opposite forms, "W >= i" going up and "i >= W" going
    // down.
    bool counterBelow = (record.side == 0) == up;
    GoMaker& maker = function_.Maker();
    PaType* unsignedType = type->UnsignedInteger() ? type->UnsignedInteger() : type;
    auto asUnsigned = [&](GoExprCvm* e) -> GoExprCvm* {
        return e->Type()->IsIdentical(unsignedType) ? e : GoCvm::NewCast(e, unsignedType, 0);
    };
    GoExprCvm* expression = nullptr;
    GoExprCvm* condition = nullptr;
    bool enteredNow = false;
    Wide boundOfTrips = 0;
    int64_t low = 0;
    int64_t high = 0;
    GoExprCvm* first = nullptr;  // subtracted from
    GoExprCvm* second = nullptr; // subtracted
    bool plusOne = false;
    if (kind == K::kLt && counterBelow) {
        // i < W counting up (first W, second i), or W < i counting down.
        if (up) {
            first = bound;
            second = start;
            // Entry is certain if even the smallest bound exceeds the largest start. With start 0
            // and a bound in 1 to 100 that is 1 > 0; at most 100 - 0 trips follow and the counter
            // stays within 0 to 100.
            enteredNow = wmin > imax;
            boundOfTrips = Wide(wmax) - imin;
            low = imin;
            high = std::max(wmax, imax);
        } else {
            first = start;
            second = bound;
            enteredNow = imin > wmax;
            boundOfTrips = Wide(imax) - wmin;
            low = std::min(wmin, imin);
            high = imax;
        }
    } else if (kind == K::kGe && !counterBelow) {
        // W >= i counting up, or i >= W counting down.
        if (up) {
            // If W can be the type's maximum, "W >= i" might never fail, and W + 1 would not be
            // representable. Otherwise the bound counts too: start 0 and W = 9 make 9 - 0 + 1 = 10
            // trips.
            if (wmax == tmax)
                return;
            first = bound;
            second = start;
            enteredNow = wmin >= imax;
            boundOfTrips = Wide(wmax) - imin + 1;
            low = imin;
            high = std::max<int64_t>(wmax + 1, imax);
        } else {
            // The mirror case: an unsigned counter going down while "i >= 0" never fails its test,
            // so a bound that may be the type's minimum gets no count.
            if (wmin == tmin)
                return;
            first = start;
            second = bound;
            enteredNow = imin >= wmax;
            boundOfTrips = Wide(imax) - wmin + 1;
            low = std::min<int64_t>(wmin - 1, imin);
            high = imax;
        }
        plusOne = true;
    } else {
        // Equality tests, and directions that lead away from the bound, get no expression.
        return;
    }
    // The ranges show that the test fails at the first try, so a difference would have no meaning
    // as a count.
    if (boundOfTrips < 0)
        return;
    // The originals remain part of the function's trees, so the new expression gets copies. If one
    // copy fails, the other is discarded with it.
    GoExprCvm* a = first->Clone(maker);
    GoExprCvm* b = second->Clone(maker);
    if (!a || !b) {
        GoLoopOptimizerState::DeferDelete(a);
        GoLoopOptimizerState::DeferDelete(b);
        return;
    }
    // Subtracted as unsigned because the distance can exceed the signed maximum: 2000000000 -
    // (-2000000000) = 4000000000 fits 32 bits only without a sign.
    expression = GoCvm::NewSub(asUnsigned(a), asUnsigned(b));
    if (plusOne)
        expression = GoCvm::NewAdd(expression, NewConst(1, unsignedType));
    // Without proof of entry the count is right only where this condition holds: start 5 with
    // bound 3 would wrap to a huge number. Users of the expression must combine it with
    // CloneEntryCondition.
    if (!enteredNow) {
        GoExprCvm* ca = first->Clone(maker);
        GoExprCvm* cb = second->Clone(maker);
        // Canonical comparisons: a > b as b < a.
        condition = plusOne ? GoCvm::NewCompare(K::kGe, 0, ca, cb)
                            : GoCvm::NewCompare(K::kLt, 0, cb, ca);
    }
    // From here on both trees belong to this object until DropExpressions.
    tripExpression_ = expression;
    entryCondition_ = condition;
    counted_ = 1;
    if (enteredNow)
        entered_ = 1;
    tripType_ = unsignedType;
    // A bound beyond 32 bits is left out, but the expression stays valid.
    if (boundOfTrips <= Wide(UINT32_MAX))
        SetTripBound(static_cast<uint64_t>(boundOfTrips), type);
    v->lowest = std::max(v->lowest, low);
    v->highest = std::min(v->highest, high);
}

// ---------------------------------------------------------------------------
// Entry guard

bool GoLoopInfoImpl::EntryGuardHolds(const GoJumpCvm* headerJump, bool leavesOnTrue) const {
    GoBasicBlock* header = loop_->Header();
    GoBasicBlock* guard = nullptr;
    int outside = 0;
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (!GoLoopHoldsBlock(loop_, p)) {
            guard = p;
            ++outside;
        }
    }
    // With several ways into the loop one guard would not speak for all of them.
    if (outside != 1)
        return false;
    GoLabelCvm* target = header->Label();
    GoRootCvm* last = guard->Last();
    if (!last || last->Kind() != K::kGoto)
        return false;
    GoRootCvm* before = BeforeLast(guard);
    // A block holding just its label and the goto, with one predecessor, is stepped over. The
    // guard must then lead to that block's label instead of the header's. One such block is
    // passed, not a chain.
    if (before && before->AsLabel() && guard->PredecessorCount() == 1) {
        target = guard->Label();
        GoPredecessorIterator up(guard);
        guard = up.Current();
        if (!guard)
            return false;
        last = guard->Last();
        before = BeforeLast(guard);
    }
    if (!last || last->Kind() != K::kGoto || !before || before->Kind() != K::kJumpIfTrue)
        return false;
    const GoJumpCvm* conditional = before->AsJump();
    const GoJumpCvm* jump = last->AsJump();
    const GoCmpCvm* headerTest = headerJump->Op1() ? headerJump->Op1()->AsCmp() : nullptr;
    const GoCmpCvm* guardTest = conditional->Op1() ? conditional->Op1()->AsCmp() : nullptr;
    if (!headerTest || !guardTest)
        return false;
    int32_t headerKind = headerTest->Kind();
    // For a header that leaves on "i >= n", stay is kLt and leave is kGe. A negative kind means
    // that the comparison has no negation.
    int32_t stay = leavesOnTrue ? GoCvm::NegatedComparisonKind(headerKind) : headerKind;
    int32_t leave = leavesOnTrue ? headerKind : GoCvm::NegatedComparisonKind(headerKind);
    if (stay < 0 || leave < 0)
        return false;
    // The operands are compared in place, so a guard written with its sides swapped is not
    // recognised.
    auto sameOperands = [&](const GoCmpCvm* x, const GoCmpCvm* y) {
        return x->Op1()->Equals(y->Op1()) && x->Op2()->Equals(y->Op2());
    };
    // If the guard's true branch enters the loop it must test the stay condition, "i < n"; if the
    // goto behind it enters, the guard must have jumped away on the leave condition, "i >= n".
    if (conditional->Target() == target)
        return guardTest->Kind() == stay && sameOperands(guardTest, headerTest);
    if (jump->Target() == target)
        return guardTest->Kind() == leave && sameOperands(guardTest, headerTest);
    return false;
}

// ---------------------------------------------------------------------------
// Value ranges

void GoLoopInfoImpl::ValueRange(const GoExprCvm* expression, int64_t& min, int64_t& max,
                                PaType* type, bool refine) const {
    int64_t tmin = 0;
    int64_t tmax = 0;
    // A type without integer limits yields 0 to 0, which is no real range. FindTripCount has
    // checked the type's limits before it asks.
    if (!GoIntegerLimits(type, tmin, tmax)) {
        min = 0;
        max = 0;
        return;
    }
    min = tmin;
    max = tmax;
    const GoExprCvm* e = expression;
    int64_t value = 0;
    if (ConstantOf(e, value) && value >= tmin && value <= tmax) {
        min = max = value;
    } else if (e->Kind() == K::kCast && e->Op1()) {
        int64_t omin = 0;
        int64_t omax = 0;
        // A cast that widens keeps the operand's range: an unsigned 8-bit value cast to int gives
        // 0 to 255. If the operand's range does not fit, the value may change, so the full range
        // stays.
        if (GoIntegerLimits(e->Op1()->Type(), omin, omax) && omin >= tmin && omax <= tmax) {
            min = omin;
            max = omax;
        }
    } else if (e->Kind() == K::kLoad && scan_) {
        // An invariant load with one defining store: the stored value's range.
        const GoInvarianceEntry* entry = scan_->InvariantDefinition(e);
        GoRootCvm* definition = entry && !entry->clobber ? entry->definition : nullptr;
        GoExprCvm* stored = definition && definition->Kind() == K::kExprStatement
                                ? definition->Op1()
                                : nullptr;
        const GoIndExprCvm* store = stored ? stored->AsIndExpr(K::kStore) : nullptr;
        const GoIndExprCvm* load = e->AsIndExpr();
        int64_t constant = 0;
        if (store && load && store->Variable() == load->Variable() &&
            store->AccessesWholeVariable() && ConstantOf(store->Op2(), constant) &&
            constant >= tmin && constant <= tmax)
            min = max = constant;
    }
    // A single value cannot be narrowed further.
    if (!refine || min == max)
        return;
    // A guard in front of the loop that compares this very expression with
    // a constant narrows the range on the path into the loop. Only the blocks
    // passed on the way back must leave the value alone: the guard's own
    // block may define it, since its test reads what the block left.
    GoBasicBlock* header = loop_->Header();
    GoBasicBlock* block = nullptr;
    int outside = 0;
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (!GoLoopHoldsBlock(loop_, p)) {
            block = p;
            ++outside;
        }
    }
    if (outside != 1 || !block)
        return;
    const GoIndExprCvm* load = e->AsIndExpr(K::kLoad);
    GoBasicBlock* entered = header;
    const GoDataFlow::BlockSets& defs = flow_->DefSets();
    auto defines = [&](const GoBasicBlock* b) {
        // For anything but a load of a variable the answer is yes, which stops the walk at once:
        // the guard must then be the block directly in front. A block number outside the table
        // also counts as defining.
        if (!load || !load->HasVariable())
            return true;
        size_t n = static_cast<size_t>(b->Number());
        return n >= defs.Size() || defs[n].Test(load->VariableNumber());
    };
    GoBasicBlock* first = function_.CtrlFlow()->FirstBlock();
    int steps = 0;
    // Walks up through blocks with one way in and one way out, at most 64 of them. entered trails
    // one block behind, so that at the guard it names the branch that was taken.
    while (block->Successors() == 1 && block != first && block->PredecessorCount() == 1 &&
           !defines(block) && ++steps < 64) {
        entered = block;
        GoPredecessorIterator up(block);
        block = up.Current();
        if (!block)
            return;
    }
    GoRootCvm* last = block->Last();
    GoRootCvm* before = BeforeLast(block);
    if (!last || last->Kind() != K::kGoto || !before || before->Kind() != K::kJumpIfTrue)
        return;
    const GoJumpCvm* conditional = before->AsJump();
    const GoCmpCvm* test = conditional->Op1() ? conditional->Op1()->AsCmp() : nullptr;
    int64_t c = 0;
    // The expression must be the left operand and the constant the right one, compared in a type
    // with the same range; otherwise the constant says nothing about the value as seen here.
    if (!test || !test->Op1()->Equals(e) || !ConstantOf(test->Op2(), c) ||
        !SameLimits(test->Op1()->Type(), type))
        return;
    bool throughJump = JumpTarget(conditional) == entered;
    bool throughGoto = JumpTarget(last->AsJump()) == entered;
    // If both branches or neither lead to the loop, the outcome of the test is unknown on the way
    // in.
    if (throughJump == throughGoto)
        return;
    switch (test->Kind()) {
    case K::kLt:
        // For "jump past the loop if n < 1; goto loop" the goto is the way in, so the minimum
        // becomes 1. If the jump on "n < 10" leads in, the maximum becomes 9.
        if (throughJump)
            max = std::min(max, c - 1);
        else
            min = std::max(min, c);
        break;
    case K::kGe:
        if (throughJump)
            min = std::max(min, c);
        else
            max = std::min(max, c - 1);
        break;
    case K::kEq:
        // Being equal fixes the value. Being unequal helps just at the lower end of an unsigned
        // type: "n != 0" raises the minimum to 1.
        if (throughJump)
            min = max = c;
        else if (c == 0 && tmin == 0)
            min = std::max<int64_t>(min, 1);
        break;
    case K::kNe:
        if (throughGoto)
            min = max = c;
        else if (c == 0 && tmin == 0)
            min = std::max<int64_t>(min, 1);
        break;
    default:
        break;
    }
    // An empty range means that the guard contradicts what was known. The full range of the type
    // is returned, so callers get min <= max.
    if (min > max) {
        min = tmin;
        max = tmax;
    }
}

// ---------------------------------------------------------------------------
// The loop tree

GoLoop::~GoLoop() {
    // The loop owns its information, so pointers from Info() end with the loop or with the next
    // SetInfo of another object.
    delete info_;
}

void GoLoop::SetInfo(GoLoopInfo* info) {
    // Setting the same object again must not delete it, since it would then be stored after its
    // end.
    if (info_ != info)
        delete info_;
    info_ = info;
}

void GoLoop::BuildLoopInfo(GoLoopScanResult* scan, GoFunction& function) {
    // Outer loops first; depths from the inner loops afterwards.
    std::vector<GoLoop*> order;
    std::vector<GoLoop*> stack;
    for (GoBlockTree* child = FirstChild(); child; child = child->NextSibling())
        stack.push_back(static_cast<GoLoop*>(child));
    // Called on the tree's root, which has no parent, this treats the loops below it; called on a
    // real loop it treats that loop and those inside it.
    if (Parent())
        stack.assign(1, this);
    while (!stack.empty()) {
        GoLoop* loop = stack.back();
        stack.pop_back();
        order.push_back(loop);
        GoLoop* parent = static_cast<GoLoop*>(loop->Parent());
        // A loop is popped before its children are pushed, so the parent's information is already
        // set when a child's constructor takes it.
        GoLoopInfo* parentInfo = parent ? parent->Info() : nullptr;
        auto* info = new GoLoopInfoImpl(scan, loop, function, parentInfo);
        loop->SetInfo(info);
        info->Analyze(loop);
        for (GoBlockTree* child = loop->FirstChild(); child; child = child->NextSibling())
            stack.push_back(static_cast<GoLoop*>(child));
    }
    // Each loop comes after its parent in order, so going backwards finishes the children first
    // and their depths can be read here. A loop without children keeps the depth it was created
    // with.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GoLoop* loop = *it;
        uint32_t depth = 0;
        bool inner = false;
        for (GoBlockTree* child = loop->FirstChild(); child; child = child->NextSibling()) {
            GoLoopInfo* childInfo = static_cast<GoLoop*>(child)->Info();
            if (childInfo) {
                depth = std::max(depth, childInfo->NestDepth());
                inner = true;
            }
        }
        if (inner && loop->Info())
            loop->Info()->SetNestDepth(depth);
    }
}

// SetInfo with null deletes each object, this loop's own included, while the loop tree itself
// stays and can be analysed again.
void GoLoop::DropLoopInfo() {
    std::vector<GoBlockTree*> stack{this};
    while (!stack.empty()) {
        GoLoop* loop = static_cast<GoLoop*>(stack.back());
        stack.pop_back();
        loop->SetInfo(nullptr);
        for (GoBlockTree* child = loop->FirstChild(); child; child = child->NextSibling())
            stack.push_back(child);
    }
}
