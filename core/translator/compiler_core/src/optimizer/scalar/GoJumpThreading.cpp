// Jump threading: after the last value-numbering run at the High level,
// conditional jumps whose test is decided where they stand get a constant
// condition, and jumps into blocks that only test and branch again go
// straight to the final target when the outcome is known at the jump. The
// facts come from the tests that dominate a block and from the constants
// that reach a phi; a value number stands for one value wherever it flows,
// so a test on two numbers that holds on entry to a block holds in every
// block it dominates.
//
// A floating comparison with the negation flag decides nothing and teaches
// nothing, and a floating < or >= has no inverse: with a NaN operand
// neither a < b nor a >= b holds.

#include "optimizer/scalar/GoJumpThreading.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoLink.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoValueNumber.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <vector>

namespace {

using K = GoCvmConstants;

// Dominators looked at for one question, and goto-only blocks followed from
// one jump: enough for real code, and linear for deep nests.
constexpr int kMaxDominatorSteps = 64;
// When the walk in DecideChain hits this limit it gives no target, so the jump stays as it is. The
// dominator limit likewise leaves a test undecided.
constexpr int kMaxChainSteps = 64;
// Decided targets in a row before a lone redirection goes to the end of
// its chain at once. Shorter chains keep to one block a run: there the
// analysis redone between two steps can decide another way, and taking
// them at once changed code.
constexpr size_t kMinChainTargets = 3;

// These four kinds are the ones the tables in Decide have rows and columns for, so a fifth kind
// here would also need table entries, a TestIndex case and a Compare case.
bool IsTestKind(int32_t kind) {
    return kind == K::kLt || kind == K::kGe || kind == K::kEq || kind == K::kNe;
}

// The index order <, >=, ==, != must match the rows and columns of the tables in Decide. The
// default stands for kNe, so a caller has to filter with IsTestKind first.
int TestIndex(int32_t kind) {
    switch (kind) {
    case K::kLt:
        return 0;
    case K::kGe:
        return 1;
    case K::kEq:
        return 2;
    default:
        return 3;
    }
}

bool IsFloating(const PaType* type) {
    return type && type->AsFloat();
}

// A comparison that threading may decide or learn from.
GoCmpCvm* UsableTest(GoExprCvm* condition) {
    GoCmpCvm* test = condition ? condition->AsCmp() : nullptr;
    if (!test || !IsTestKind(test->Kind()) || !test->Op1() || !test->Op2())
        return nullptr;
    if (test->IsNegated() && IsFloating(test->Type()))
        return nullptr;
    return test;
}

// Two comparisons of these operand types order their operands alike.
bool SameOrdering(PaType* a, PaType* b) {
    // Signedness is part of the answer because the same bits order differently: an all-ones 32-bit
    // value is below 1 when signed and above it when unsigned. Size, floating and pointer kind
    // must agree as well, and a missing type counts as no match.
    if (!a || !b)
        return false;
    if (a == b || a->IsIdentical(b))
        return true;
    if (!a->AsScalar() || !b->AsScalar() || a->Size() != b->Size())
        return false;
    if ((a->AsFloat() != nullptr) != (b->AsFloat() != nullptr) ||
        (a->AsPointer() != nullptr) != (b->AsPointer() != nullptr))
        return false;
    const SsAbstractType* sa = a->SsType();
    const SsAbstractType* sb = b->SsType();
    return sa && sb && sa->IsSigned() == sb->IsSigned();
}

// The last root that matters for control flow, with trailing debug statements skipped. The walk
// stops at the first root, so a block of debug statements alone yields that first one, and an
// empty block yields null.
GoRootCvm* LastRoot(GoBasicBlock* block) {
    GoRootCvm* first = block->First();
    GoRootCvm* last = block->Last();
    while (last && last != first && last->Kind() == K::kSync)
        last = last->Prev();
    return last;
}

// The nearest root before the given one that is no debug statement; null at
// the block's start.
GoRootCvm* RootBefore(GoBasicBlock* block, GoRootCvm* root) {
    // The first root has to be tested before stepping back, as it has nothing before it in the
    // block. The loop also ends there, so the first root may come back even if it is a debug
    // statement; callers sort that out by asking for a jump.
    GoRootCvm* first = block->First();
    if (root == first)
        return nullptr;
    GoRootCvm* before = root->Prev();
    while (before != first && before->Kind() == K::kSync)
        before = before->Prev();
    return before;
}

// The nearest root after the given one that is no debug statement; null at
// the block's end.
GoRootCvm* RootAfter(GoBasicBlock* block, GoRootCvm* root) {
    GoRootCvm* first = block->First();
    for (GoRootCvm* after = root->NextIn(first); after; after = after->NextIn(first)) {
        if (after->Kind() != K::kSync)
            return after;
    }
    return nullptr;
}

// The conditional jump and the goto that end the block, or nulls.
std::pair<GoJumpCvm*, GoJumpCvm*> TwoWayBranch(GoBasicBlock* block) {
    // Both jumps must stand next to each other, apart from debug statements, at the end of the
    // block. A block that ends in a goto alone gives two nulls, so testing the first member is
    // enough.
    GoRootCvm* last = LastRoot(block);
    GoJumpCvm* jump = last ? last->AsJump(K::kGoto) : nullptr;
    GoRootCvm* before = jump ? RootBefore(block, last) : nullptr;
    GoJumpCvm* branch = before ? before->AsJump(K::kJumpIfTrue) : nullptr;
    if (!branch)
        return {nullptr, nullptr};
    return {branch, jump};
}

// Brings a value to the given type so that two values can be compared on equal terms. The overflow
// mark is dropped because a narrowing conversion is intended here and must not colour later
// results.
SsValue In(const SsValue& value, const SsAbstractType* type) {
    SsValue converted = value.Type() == type ? value : value.ConvertTo(type);
    converted.ClearOverflow();
    return converted;
}

// Whether v kind c holds.
bool Compare(const SsValue& v, const SsValue& c, int32_t kind) {
    switch (kind) {
    case K::kLt:
        return v < c;
    case K::kGe:
        return v >= c;
    case K::kEq:
        return v == c;
    default:
        return v != c;
    }
}

// A phi's key carries the phi root as its object, which is how a bare value number leads back to
// the variable and block that were merged.
GoPhiCvm* PhiOfKey(const ValueNumberKey* key) {
    if (!key || key->kind != K::kPhi || !key->object)
        return nullptr;
    auto* root = const_cast<GoRootCvm*>(static_cast<const GoRootCvm*>(key->object));
    return root->AsPhi();
}

} // namespace

// ---------------------------------------------------------------------------
// Transformers

std::pair<uint32_t, uint32_t> GoValueNumberJumpEvaluator::Apply(uint32_t argument,
                                                                uint8_t& changed,
                                                                GoFunction& function) {
    // The argument, 0 or 1, becomes the new condition itself. The old tree is only unlinked and
    // queued, not deleted here. The pair of zeros tells ThreadJumps that no redirection took
    // place, so nothing enters the history.
    GoConstCvm* constant = impl_.NewConstant(argument, condition_->Type());
    condition_->ReplaceWith(constant);
    replacedQueue_.push_back(condition_);
    changed = 1;
    function.MarkControlFlowStale();
    return {0, 0};
}

std::pair<uint32_t, uint32_t> GoValueNumberJumpRedirector::Apply(uint32_t argument,
                                                                 uint8_t& changed,
                                                                 GoFunction& function) {
    // The argument selects a target rather than a branch outcome: nonzero takes the first one, 0
    // the second. A null target, or one the jump already has, leaves the function and the changed
    // flag alone.
    GoLabelCvm* target = argument != 0 ? trueTarget_ : falseTarget_;
    if (!target || jump_->Target() == target)
        return {0, 0};
    jump_->SetTarget(target);
    changed = 1;
    function.MarkControlFlowStale();
    // Block numbers from 1, so that a jump out of the entry block counts.
    GoBasicBlock* from = jump_->Block();
    GoBasicBlock* to = target->Block();
    return {from ? static_cast<uint32_t>(from->Number()) + 1 : 1,
            to ? static_cast<uint32_t>(to->Number()) + 1 : 0};
}

// ---------------------------------------------------------------------------
// The test collector

GoValueNumberTestCollector::GoValueNumberTestCollector(
    GoValueNumberImpl& impl, int32_t kind, uint32_t a, uint32_t b, PaType* type,
    const SsValue* bConstant, std::unique_ptr<GoValueNumberJumpTransformer>& transformer)
    : kind_(kind), a_(a), b_(b), type_(type), impl_(impl), transformer_(transformer) {
    if (bConstant)
        bConstant_ = *bConstant;
    // The range starts as everything the type can hold and exists only for an integer type with a
    // constant right side. Without it DecideByRange gives up at once.
    const SsAbstractType* scalar = type && type->AsInteger() ? type->SsType() : nullptr;
    if (bConstant_ && scalar) {
        lower_.emplace(scalar);
        lower_->SetMin();
        upper_.emplace(scalar);
        upper_->SetMax();
    }
}

// Used when a block is entered through the goto after a conditional jump, where the test is known
// to have failed. A kind with no negation is reported and comes back unchanged.
int32_t GoValueNumberTestCollector::Inverse(int32_t kind) {
    int32_t negated = GoCvm::NegatedComparisonKind(kind);
    if (negated < 0) {
        GoCvm::Report("GoValueNumberTestCollector::Inverse", "bad CVM");
        return kind;
    }
    return negated;
}

// Takes one fact, first kind second, and tries to answer a K b with it. Facts arrive from the
// nearest dominator outwards and stay in facts_, so two weak ones can combine into a strong one.
// On true the transformer has been moved into the list of decisions, and the collector must not be
// asked again.
bool GoValueNumberTestCollector::Test(GoExprCvm* first, GoExprCvm* second, int32_t kind) {
    uint32_t x = first->Mark();
    uint32_t y = second->Mark();
    if (x == 0 || y == 0)
        return false;
    bool integer = type_ && type_->AsInteger() && second->Type() && second->Type()->AsInteger();
    // The new constant needs a value number like the constants already in the trees, and goes to
    // the replaced queue since no tree owns it.
    auto incremented = [&](GoConstCvm* c) {
        GoConstCvm* next = impl_.ConstEval().NewIncremented(c);
        next->SetMark(impl_.Dictionary().Lookup(next));
        impl_.ReplacedQueue().push_back(next);
        return next;
    };
    // What the facts found nearer to the block add to this test.
    if (kind == K::kGe) {
        // From x >= y and the earlier y >= x follows x == y, which answers all four questions
        // instead of two.
        if (Holds(y, x, K::kGe)) {
            kind = K::kEq;
        } else if (Holds(x, y, K::kNe) || Holds(y, x, K::kNe)) {
            // With x >= y and x != y known, x is greater than y. For an integer constant that
            // reads as x >= c + 1: x >= 5 and x != 5 give x >= 6. Otherwise it becomes y < x, as
            // there is no kind for greater-than.
            GoConstCvm* c = second->AsConst();
            if (c && integer) {
                second = incremented(c);
            } else {
                std::swap(x, y);
                kind = K::kLt;
            }
        }
    } else if (kind == K::kNe) {
        if (Holds(x, y, K::kGe)) {
            GoConstCvm* c = second->AsConst();
            if (c && integer) {
                second = incremented(c);
            } else {
                std::swap(x, y);
                kind = K::kLt;
            }
        }
        // From x != y and y >= x follows x < y.
        if (Holds(y, x, K::kGe))
            kind = K::kLt;
    }
    // An undecided fact is stored in its strengthened form, for use with the tests of dominators
    // further out. A decided one ends the search, and its 0 or 1 becomes the transformer's
    // argument.
    int result = Decide(x, y, kind, second);
    if (result < 0) {
        facts_.insert(std::make_tuple(x, y, kind));
        return false;
    }
    impl_.Register(transformer_, static_cast<uint32_t>(result));
    return true;
}

// Returns 1 if the question holds, 0 if it fails and -1 if the fact does not settle it. For
// instance, known x == y makes x >= y true and x < y false, while known x >= y leaves x == y open.
// Both tables rely on the order given by TestIndex.
int GoValueNumberTestCollector::Decide(uint32_t x, uint32_t y, int32_t kind, GoExprCvm* second) {
    // Known x K y, question x Q y: rows K, columns Q (<, >=, ==, !=).
    static const int kSame[4][4] = {
        {1, 0, 0, 1},
        {0, 1, -1, -1},
        {0, 1, 1, 0},
        {-1, -1, 0, 1},
    };
    // Known y K x, question x Q y.
    static const int kExchanged[4][4] = {
        {0, 1, 0, 1},
        {-1, -1, -1, -1},
        {0, 1, 1, 0},
        {-1, -1, 0, 1},
    };
    int known = TestIndex(kind);
    int question = TestIndex(kind_);
    if (x == a_) {
        if (y == b_)
            return kSame[known][question];
        // The same value was compared with a different constant, so the tables do not apply, but a
        // range can still settle it: x < 10 implies x < 20.
        if (bConstant_ && second->AsConst())
            return DecideByRange(kind, second);
        return -1;
    }
    // The fact speaks of the same two values in the other order. Knowing b < a, the question a < b
    // is answered 0 and a != b is answered 1.
    if (x == b_ && y == a_)
        return kExchanged[known][question];
    return -1;
}

// Keeps an inclusive range for the left value across calls and compares the constant asked about
// with its ends. The fact's constant must have the very type of the question, since the range is
// kept in that type.
int GoValueNumberTestCollector::DecideByRange(int32_t kind, GoExprCvm* second) {
    GoConstCvm* k = second->AsConst();
    PaType* kType = k->Type();
    if (!lower_ || !upper_ || !kType || !kType->AsInteger() || !type_ ||
        !(kType == type_ || kType->IsIdentical(type_)))
        return -1;
    const SsAbstractType* scalar = lower_->Type();
    SsValue value = In(k->Value(), scalar);
    switch (kind) {
    // The upper end is inclusive, so x < 10 is stored as 9. For the question x < 10 the test 9 <
    // 10 then gives 1, while x < 9 stays open.
    case K::kLt:
        value.Decrement();
        value.ClearOverflow();
        *upper_ = value;
        break;
    case K::kGe:
        *lower_ = value;
        break;
    case K::kEq:
        *lower_ = value;
        *upper_ = value;
        break;
    // An inequality removes one value from the middle of a range at best, so it moves neither end.
    default:
        return -1;
    }
    SsValue bc = In(*bConstant_, scalar);
    const SsValue& lower = *lower_;
    const SsValue& upper = *upper_;
    // Each kind is settled only when the whole range lies on one side of the constant. With x >= 8
    // known the lower end is 8: x == 5 is false and x != 5 is true, but x == 9 stays undecided.
    switch (kind_) {
    case K::kLt:
        if (upper < bc)
            return 1;
        if (lower >= bc)
            return 0;
        break;
    case K::kGe:
        if (lower >= bc)
            return 1;
        if (upper < bc)
            return 0;
        break;
    case K::kEq:
        // Equality can be proved only when the range has shrunk to the single value asked about; a
        // range that merely contains it proves nothing.
        if (lower == bc && upper == bc)
            return 1;
        if (lower > bc || upper < bc)
            return 0;
        break;
    default:
        if (upper < bc || lower > bc)
            return 1;
        break;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Free helpers

bool GoSingleForwardEntry(GoBasicBlock* block) {
    // Tells whether control comes into the block from outside along one edge at most. Predecessors
    // that the block dominates are loop back edges: they were reached through the block already,
    // so they do not weaken what held on entry. A loop header with one outside entry and two back
    // edges counts three predecessors, one of them forward, and passes.
    GoPredecessorIterator predecessors(block);
    int count = 0;
    int forward = 0;
    for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
        ++count;
        if (!GoBasicBlock::Dominates(block, p))
            ++forward;
    }
    // With no predecessors there is no edge whose test could have taught anything.
    if (count == 0)
        return false;
    return count == 1 || forward <= 1;
}

// The value must already have the switch's type, because each case constant is converted to the
// value's type before the comparison. The first match wins, and the result is null if nothing
// matches and the table has no default label.
GoLabelCvm* GoCaseTarget(const SsValue& value, const GoSwitchTable& table) {
    for (GoCaseLabel* c = table.FirstCase(); c; c = table.NextCase(c)) {
        if (In(c->Value(), value.Type()).IsRepresentationEqual(value))
            return c->Target();
    }
    return table.DefaultLabel();
}

// ---------------------------------------------------------------------------
// The threading steps

uint32_t GoValueNumberImpl::ThreadJumps(GoRedirectHistory& history, uint32_t result) {
    // The step runs only when its conditions on mode, settings and analysis all hold; otherwise
    // the caller's result goes back untouched.
    GoOptimizeSettings* settings = function_.Settings();
    GoCtrlFlow* flow = function_.CtrlFlow();
    if (mode_ != 2 || !settings || !settings->IsEnabled(18) ||
        settings->LevelClass() <= GoOptimizeSettings::kMedium || !flow || !dataFlow_ ||
        !flow->FirstBlock())
        return result;
    int blocks = 0;
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next())
        blocks = std::max(blocks, block->Number() + 1);
    // One slot per block number, with -1 for not asked yet. The answers depend on the flow graph,
    // so they are dropped again before any jump is changed.
    singleForwardEntry_.assign(static_cast<size_t>(blocks), -1);
    // From the exit towards the entry.
    for (GoBasicBlock* block = flow->LastBlock(); block; block = block->NextFromExit())
        ThreadBlock(block);
    singleForwardEntry_.clear();
    // A lone decision goes to the end of its chain at once; beside others,
    // one block at a time, as every decision changes what the next run sees.
    // The runs one block at a time would stop at the first redirection
    // they had made before.
    if (transformers_.size() == 1 && further_.size() == 1 &&
        further_.front().second.size() >= kMinChainTargets) {
        // An entry in further_ is always accompanied by its redirector in transformers_, so with
        // one of each they belong together. The pointer held here does not own the redirector.
        auto& [redirector, chain] = further_.front();
        GoBasicBlock* from = redirector->Jump()->Block();
        uint32_t source = from ? static_cast<uint32_t>(from->Number()) + 1 : 1;
        size_t k = 0;
        // Records the intermediate steps as if each had been a run of its own. With four targets
        // and no repeat, three steps are recorded here and the loop below records the fourth. If a
        // step is already in the history, k stops on it, the jump lands there, and the loop below
        // then sees the repetition.
        for (; k + 1 < chain.size(); ++k) {
            GoBasicBlock* to = chain[k]->Block();
            std::pair<uint32_t, uint32_t> step{source,
                                               to ? static_cast<uint32_t>(to->Number()) + 1 : 0};
            if (history.count(step) != 0)
                break;
            history.insert(step);
        }
        // Argument 0 makes Apply use this target instead of the first one decided.
        redirector->SetFalseTarget(chain[k]);
        transformers_.front().second = 0;
    }
    // These entries point into transformers that the next loop destroys, so they have to go first.
    further_.clear();
    bool repeated = false;
    for (auto& [transformer, argument] : transformers_) {
        // Block numbers in a redirection start at 1, so a first member of 0 means that no jump was
        // moved. The transformer is destroyed as soon as it has been applied.
        std::pair<uint32_t, uint32_t> redirection =
            transformer->Apply(argument, changed_, function_);
        transformer.reset();
        if (redirection.first != 0) {
            if (history.count(redirection) != 0)
                repeated = true;
            history.insert(redirection);
        }
    }
    transformers_.clear();
    // A redirection seen before would let runs move the same jump round in circles, so the answer
    // is then 0 even though changes were made in this run.
    return repeated ? 0 : changed_;
}

// Takes the transformer over and leaves the caller's pointer null, so a caller that gets true from
// a resolving method must not use its transformer afterwards.
void GoValueNumberImpl::Register(std::unique_ptr<GoValueNumberJumpTransformer>& transformer,
                                 uint32_t argument) {
    transformers_.emplace_back(std::move(transformer), argument);
}

// Tries three things: the closing goto, the conditional jump before it, and the condition of that
// jump. None is attempted unless the block's analysis is finished and it ends in a goto.
void GoValueNumberImpl::ThreadBlock(GoBasicBlock* block) {
    if (!contents_->IsFinished(block))
        return;
    GoRootCvm* last = LastRoot(block);
    GoJumpCvm* jump = last ? last->AsJump(K::kGoto) : nullptr;
    if (!jump)
        return;
    // Shared by both jumps, so the conditional jump is not threaded through a block that the
    // search for the goto has already looked at.
    std::set<const GoRootCvm*> visited;
    ThreadJump(jump, jump->Target(), visited);
    GoRootCvm* before = RootBefore(block, last);
    GoJumpCvm* branch = before ? before->AsJump(K::kJumpIfTrue) : nullptr;
    if (!branch)
        return;
    ThreadJump(branch, branch->Target(), visited);
    GoCmpCvm* test = UsableTest(branch->Expression());
    if (!test)
        return;
    // The test stands in this very block, so the marks of its operands can be used directly.
    // DecideChain, which asks about a test in a later block, has to translate them first.
    std::unique_ptr<GoValueNumberJumpTransformer> evaluator =
        std::make_unique<GoValueNumberJumpEvaluator>(branch->Expression(), replaced_, *this);
    ResolveTest(block, test->Op1()->Mark(), test->Type(), test->Op2()->Mark(), test->Kind(),
                evaluator);
}

void GoValueNumberImpl::ThreadJump(GoJumpCvm* jump, GoLabelCvm* label,
                                   std::set<const GoRootCvm*>& visited) {
    GoBasicBlock* from = jump->Block();
    bool met = false;
    // Without a first target there is nothing to register. The met flag cannot be set by this
    // call, as it passes no earlier set.
    GoLabelCvm* first = DecideChain(from, label, visited, nullptr, met);
    if (!first)
        return;
    // The blocks passed only branch, so the values at the end of from still
    // hold at the target decided: follow on from there as the next run
    // would, and remember the last target decided. A stretch that comes back
    // to a block seen before keeps the first decision alone.
    std::vector<GoLabelCvm*> chain{first};
    std::set<const GoRootCvm*> seen(visited);
    // Ends because every stretch that decides a target adds at least one new root to the seen set,
    // and running into a root already there stops it.
    for (;;) {
        std::set<const GoRootCvm*> stretch;
        GoLabelCvm* next = DecideChain(from, chain.back(), stretch, &seen, met);
        if (met) {
            chain.resize(1);
            break;
        }
        if (!next)
            break;
        seen.insert(stretch.begin(), stretch.end());
        chain.push_back(next);
    }
    // Argument 1 takes the first target, 0 the one ThreadJumps picks.
    auto redirector = std::make_unique<GoValueNumberJumpRedirector>(jump, first, nullptr);
    // The raw pointer stays valid when ownership moves into transformers_, since only the owning
    // pointer moves and not the object.
    if (chain.size() > 1)
        further_.push_back({redirector.get(), std::move(chain)});
    std::unique_ptr<GoValueNumberJumpTransformer> transformer = std::move(redirector);
    Register(transformer, 1);
}

// Follows a label through blocks that do nothing but branch, using the values at the end of from,
// and returns the target of the first test it can decide. If from ends with i equal to 0 and jumps
// to a block holding only "if i < 10 goto A; goto B", the result is A. Passing gotos alone yields
// no target.
GoLabelCvm* GoValueNumberImpl::DecideChain(GoBasicBlock* from, GoLabelCvm* label,
                                           std::set<const GoRootCvm*>& visited,
                                           const std::set<const GoRootCvm*>* earlier,
                                           bool& met) {
    for (int step = 0; label && step < kMaxChainSteps; ++step) {
        GoBasicBlock* block = label->Block();
        // The label must open the block, and the first root after it must be the branch itself,
        // because whatever else stood there would be skipped by the redirected jump. Pinned blocks
        // are never passed through.
        if (!block || block->First() != label || block->IsPinned() ||
            !contents_->IsFinished(block))
            return nullptr;
        GoRootCvm* s = RootAfter(block, label);
        if (!s || visited.count(s) != 0)
            return nullptr;
        if (earlier && earlier->count(s) != 0) {
            met = true;
            return nullptr;
        }
        visited.insert(s);
        switch (s->Kind()) {
        case K::kGoto:
            label = s->AsJump(K::kGoto)->Target();
            continue;
        case K::kJumpIfTrue: {
            GoJumpCvm* branch = s->AsJump(K::kJumpIfTrue);
            GoRootCvm* g = RootAfter(block, s);
            GoJumpCvm* otherwise = g ? g->AsJump(K::kGoto) : nullptr;
            // The conditional jump and its goto must make up the rest of the block, and both
            // outcomes need a target to return.
            if (!otherwise || LastRoot(block) != g || !branch->Target() || !otherwise->Target())
                return nullptr;
            GoCmpCvm* test = UsableTest(branch->Expression());
            if (!test)
                return nullptr;
            // The marks in the tested block describe values after its predecessors merge. Here the
            // value coming from this one predecessor is wanted, which may be a constant where the
            // block itself only sees a phi.
            uint32_t x = ValueAtEndOf(test->Op1(), from);
            uint32_t y = x ? ValueAtEndOf(test->Op2(), from) : 0;
            if (x == 0 || y == 0)
                return nullptr;
            // The decision comes back as the one transformer registered.
            std::unique_ptr<GoValueNumberJumpTransformer> probe =
                std::make_unique<GoValueNumberJumpRedirector>(nullptr, nullptr, nullptr);
            // The probe has no jump and no targets and is never applied. It only gives ResolveTest
            // something to register, and the entry is popped again so that ThreadJumps does not
            // see it.
            size_t registered = transformers_.size();
            if (!ResolveTest(from, x, test->Op1()->Type(), y, test->Kind(), probe) ||
                transformers_.size() == registered)
                return nullptr;
            uint32_t outcome = transformers_.back().second;
            transformers_.pop_back();
            return outcome != 0 ? branch->Target() : otherwise->Target();
        }
        case K::kSwitch: {
            GoSwitchCvm* sw = s->AsSwitch();
            GoExprCvm* e = sw->Expression();
            if (!e || !e->Type() || !e->Type()->SsType())
                return nullptr;
            PaType* switchType = e->Type();
            // Through a conversion between integers.
            if (e->Kind() == K::kCast && e->Op1() && e->Op1()->Type() &&
                e->Op1()->Type()->AsInteger() && switchType->AsInteger())
                e = e->Op1();
            uint32_t v = ValueAtEndOf(e, from);
            if (v == 0)
                return nullptr;
            std::vector<SsValue> list;
            IncomingConstants(v, e->Type(), list);
            if (list.empty())
                return nullptr;
            GoLabelCvm* target = nullptr;
            // Several constants may arrive through a phi, and the switch is decided only if they
            // all lead to one label. Values 1 and 2 sharing a target pass; a third value with
            // another target makes the result null.
            for (const SsValue& value : list) {
                GoLabelCvm* t = GoCaseTarget(In(value, switchType->SsType()), sw->Table());
                if (!t || (target && t != target))
                    return nullptr;
                target = t;
            }
            return target;
        }
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Decides a K b for the end of the given block and registers the transformer with 0 or 1. On false
// nothing has been registered and the caller still owns the transformer. A mark of 0 means the
// value is unknown.
bool GoValueNumberImpl::ResolveTest(GoBasicBlock* block, uint32_t a, PaType* type, uint32_t b,
                                    int32_t kind,
                                    std::unique_ptr<GoValueNumberJumpTransformer>& transformer) {
    if (!IsTestKind(kind) || a == 0 || b == 0 || !type)
        return false;
    const SsValue* bc = dictionary_.ConstantOf(b);
    const SsValue* ac = dictionary_.ConstantOf(a);
    // Two constants need no facts and go straight to the comparison. Otherwise the dominating
    // tests are asked first, and only a phi on the left with a constant on the right is worth
    // trying by its incoming values.
    if (!(ac && bc)) {
        if (ResolveByDominatingTests(a, type, b, bc, kind, block, transformer))
            return true;
        const ValueNumberKey* key = dictionary_.Entry(a);
        if (!key || key->kind != K::kPhi || !bc)
            return false;
    }
    return ResolveByIncomingValues(a, type, b, kind, block, transformer);
}

bool GoValueNumberImpl::ResolveByIncomingValues(
    uint32_t a, PaType* type, uint32_t b, int32_t kind, GoBasicBlock*,
    std::unique_ptr<GoValueNumberJumpTransformer>& transformer) {
    std::vector<SsValue> list;
    IncomingConstants(a, type, list);
    if (list.empty())
        return false;
    int r = CompareAll(b, list, kind, type);
    if (r < 0)
        return false;
    Register(transformer, static_cast<uint32_t>(r));
    return true;
}

// Climbs the dominator tree with r as the dominator and e as the block just below it on the path.
// The test ending r says something about the starting block only if e is entered through one side
// of that branch, so both the entry count and the label of e are checked.
bool GoValueNumberImpl::ResolveByDominatingTests(
    uint32_t a, PaType* type, uint32_t b, const SsValue* bc, int32_t kind, GoBasicBlock* block,
    std::unique_ptr<GoValueNumberJumpTransformer>& transformer) {
    GoBasicBlock* r = block->ImmediateDominator();
    if (!r)
        return false;
    GoValueNumberTestCollector collector(*this, kind, a, b, type, bc, transformer);
    GoBasicBlock* e = block;
    for (int step = 0; r && step < kMaxDominatorSteps; ++step, e = r, r = r->ImmediateDominator()) {
        if (!contents_->IsFinished(r) || !SingleForwardEntry(e))
            continue;
        auto [branch, otherwise] = TwoWayBranch(r);
        // If both outcomes lead to the same block, arriving there does not tell which way the test
        // went.
        if (!branch || branch->Target() == otherwise->Target())
            continue;
        GoCmpCvm* test = UsableTest(branch->Expression());
        if (!test || !SameOrdering(test->Type(), type))
            continue;
        GoLabelCvm* label = e->Label();
        int32_t holds = test->Kind();
        // Entered through the goto, so the test failed and its inverse holds. Floating == and !=
        // are exact opposites even with a NaN and may be inverted; < and >= are not.
        if (label == otherwise->Target()) {
            if (IsFloating(test->Type()) && (holds == K::kLt || holds == K::kGe))
                continue;
            holds = GoValueNumberTestCollector::Inverse(holds);
        } else if (label != branch->Target()) {
            continue;
        }
        if (collector.Test(test->Op1(), test->Op2(), holds))
            return true;
    }
    return false;
}

// Answers from the cache that ThreadJumps sets up for its walk, and computes the answer directly
// when the block's number lies outside it.
bool GoValueNumberImpl::SingleForwardEntry(GoBasicBlock* block) {
    size_t n = static_cast<size_t>(block->Number());
    if (block->Number() < 0 || n >= singleForwardEntry_.size())
        return GoSingleForwardEntry(block);
    if (singleForwardEntry_[n] < 0)
        singleForwardEntry_[n] = GoSingleForwardEntry(block) ? 1 : 0;
    return singleForwardEntry_[n] != 0;
}

// An empty list means that not all possible values are known. A failed phi may already have added
// some constants, and a partial list would pass for a complete one, so it is cleared.
void GoValueNumberImpl::IncomingConstants(uint32_t number, PaType* type,
                                          std::vector<SsValue>& list) {
    list.clear();
    const ValueNumberKey* key = dictionary_.Entry(number);
    if (GoPhiCvm* phi = PhiOfKey(key)) {
        if (!PhiIncomingConstants(phi, type, list))
            list.clear();
    } else if (const SsValue* constant = dictionary_.ConstantOf(number)) {
        list.push_back(*constant);
    }
}

bool GoValueNumberImpl::PhiIncomingConstants(GoPhiCvm* phi, PaType* type,
                                             std::vector<SsValue>& list) {
    GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
    GoVar* variable = access ? access->Variable() : nullptr;
    GoBasicBlock* block = phi->Block();
    if (!variable || !block || !variable->Type() || !type)
        return false;
    // The phi's variable must have the type of the question apart from qualifiers, because the
    // constants are later compared in that type.
    PaType* variableType = variable->Type()->Unqualified();
    if (!variableType || !(variableType == type || variableType->IsIdentical(type)))
        return false;
    GoPredecessorIterator predecessors(block);
    // Every incoming edge must bring a constant, loop back edges included. A counter that starts
    // at 0 and is incremented in the loop fails here, as the value from the back edge is not
    // constant.
    for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
        if (!contents_->IsFinished(p))
            return false;
        const SsValue* constant = dictionary_.ConstantOf(contents_->LoadValueAt(access, p));
        if (!constant)
            return false;
        list.push_back(*constant);
    }
    return !list.empty();
}

// Gives one answer for the whole list or -1. Against 5 with <, the values 1 and 2 give 1, while 1
// and 7 disagree and give -1. An empty list gives -1 too.
int GoValueNumberImpl::CompareAll(uint32_t b, const std::vector<SsValue>& list, int32_t kind,
                                  PaType* type) {
    const SsValue* c = dictionary_.ConstantOf(b);
    const SsAbstractType* scalar = type ? type->SsType() : nullptr;
    if (!c || !scalar || !type->AsScalar())
        return -1;
    SsValue bc = In(*c, scalar);
    int result = -1;
    for (const SsValue& v : list) {
        int r = Compare(In(v, scalar), bc, kind) ? 1 : 0;
        if (result >= 0 && r != result)
            return -1;
        result = r;
    }
    return result;
}

// Checks that the tree, evaluated at the end of the block, would still yield the value its mark
// names. Each load must read the same number there; constants and addresses do not depend on the
// place, and a node that is no numbered operator makes the answer false.
bool GoValueNumberImpl::ReadsUnchangedAt(GoExprCvm* tree, GoBasicBlock* block) {
    std::vector<GoExprCvm*> stack;
    if (tree)
        stack.push_back(tree);
    while (!stack.empty()) {
        GoExprCvm* node = stack.back();
        stack.pop_back();
        switch (node->Kind()) {
        case K::kConst:
        case K::kFuncAddr:
        case K::kVarAddr:
            continue;
        case K::kLoad: {
            GoIndExprCvm* access = node->AsIndExpr();
            if (!access || node->Mark() == 0 ||
                contents_->LoadValueAt(access, block) != node->Mark())
                return false;
            // The load's address operands are checked as well, since they go on the stack below.
            break;
        }
        default:
            if (!GoIsNumberedOperator(node->Kind()))
                return false;
            break;
        }
        if (node->Op1())
            stack.push_back(node->Op1());
        if (node->Op2())
            stack.push_back(node->Op2());
    }
    return true;
}

// Translates a tree from the block where it stands into its value number at the end of another
// block; 0 means unknown. Loads, and conversions of loads, get special care because a phi there
// can resolve to the value from one predecessor.
uint32_t GoValueNumberImpl::ValueAtEndOf(GoExprCvm* node, GoBasicBlock* block) {
    uint32_t n = node ? node->Mark() : 0;
    if (n == 0)
        return 0;
    const ValueNumberKey* key = dictionary_.Entry(n);
    if (node->Kind() == K::kLoad) {
        GoIndExprCvm* access = node->AsIndExpr();
        // If the address itself could differ at that block, the load would read some other place
        // and its value would say nothing about this one.
        if (!access || !ReadsUnchangedAt(node->Op1(), block))
            return 0;
        uint32_t read = contents_->LoadValueAt(access, block);
        // A load that names a phi may take whatever number reaches this block's end, as that is
        // what the phi merges. Apart from constants, another load must read the same number as
        // before.
        if (dictionary_.ConstantOf(read) || (key && key->kind == K::kPhi))
            return read;
        return read == n ? n : 0;
    }
    if (node->Kind() == K::kCast && node->Op1() && node->Op1()->Kind() == K::kLoad) {
        GoExprCvm* operand = node->Op1();
        const ValueNumberKey* operandKey = dictionary_.Entry(operand->Mark());
        // The mark of the conversion names the converted phi, not the converted incoming value.
        // When another number arrives, the conversion is folded anew: a short 5 converted to int
        // gives the number of the int constant 5. A value that is not constant cannot be folded
        // and gives 0.
        if (operandKey && operandKey->kind == K::kPhi) {
            uint32_t m = ValueAtEndOf(operand, block);
            if (m == 0)
                return 0;
            if (m != operand->Mark()) {
                const SsValue* constant = dictionary_.ConstantOf(m);
                const ValueNumberKey* constantKey = dictionary_.Entry(m);
                if (!constant || !constantKey || !constantKey->type || !node->Type())
                    return 0;
                GoConstCvm* before = GoCvm::NewConst(*constant, constantKey->type);
                GoExprCvm* folded = constEval_.ExpressionUnary(K::kCast, node->Type(), before, 0);
                uint32_t result = 0;
                if (folded && folded->AsConst())
                    result = dictionary_.Lookup(folded);
                // Both trees are temporary. The number has already been taken from the folded
                // constant, so neither is needed any more.
                GoDeleteTrees(nullptr, folded);
                delete before;
                return result;
            }
        }
    }
    return ReadsUnchangedAt(node, block) ? n : 0;
}
