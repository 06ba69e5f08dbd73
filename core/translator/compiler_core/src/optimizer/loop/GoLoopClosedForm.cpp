// Closed-form loop elimination: statements of a loop that assign a
// loop-invariant value move in front of the loop, and accumulations
// x = x + e (e invariant) become x = x + e * n there, n being how often the
// statement runs. When nothing but the loop's own counter updates is left,
// those are rewritten the same way and the exit test is made constant, so
// the loop ends at its first test. On the way, the maximal loop-invariant
// subexpressions of the loop's statements are marked with the block in
// front of the loop, where common-subexpression elimination may hoist them.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopCounter.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "optimizer/loop/GoLoopScan.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoStmtUseDefs.h"
#include "parser/qor_specific/PaQorViews.h"

#include <map>
#include <set>
#include <vector>

using K = GoCvmConstants;

namespace {

bool IsConditionalJump(const GoRootCvm* root) {
    return root && (root->Kind() == K::kJumpIfTrue || root->Kind() == K::kJumpIfFalse);
}

bool IsComparison(int32_t kind) {
    return kind == K::kLt || kind == K::kGe || kind == K::kEq || kind == K::kNe;
}

// Integers and pointers add up exactly (modulo their width); floating
// values do not.
bool IsAccumulable(const PaType* type) {
    return type && (type->AsInteger() || type->AsPointer());
}

class GoLoopClosedForm : public GoStmtUseDefs {
public:
    GoLoopClosedForm(GoLoopInfo* info, GoFunction& function, GoLoopMaker& maker)
        : GoStmtUseDefs(function), info_(info), maker_(maker), constEval_(&maker) {}

    void Run(GoLoop* loop);

private:
    struct Remembered {
        GoRootCvm* statement;
        int32_t kind;
        GoExprCvm* invariant;
    };

    void MarkInvariants(GoRootCvm* root, GoExprCvm* expression);
    bool DefinedInLoopChain(GoRootCvm* root, GoExprCvm* expression) const;
    static void MarkHoistBlock(GoExprCvm* expression, GoBasicBlock* block);
    static bool IsWholeScalarStore(const GoExprCvm* store);
    void HoistStatement(GoRootCvm* statement);
    bool HoistAccumulation(GoRootCvm* statement, int32_t kind, GoExprCvm* invariant);
    static GoExprCvm* SingleOtherInvariant(const std::vector<GoExprCvm*>& entry,
                                           const GoExprCvm* address);
    void CollectBlocks();
    void CollectEveryIterationBlocks();
    bool HasConflict(GoRootCvm* statement, int mode);
    // x = x op e, e the invariant operand; the kind of the operation or 0.
    int32_t AccumulationKind(GoRootCvm* statement, GoExprCvm* invariant) const;
    bool IsAccumulating(GoRootCvm* root) const;
    // How often a statement of the block runs, in the type; null without a
    // usable count.
    GoExprCvm* RunCount(GoBasicBlock* block, PaType* type);
    bool HasRunCount() const;
    void MoveInFront(GoRootCvm* statement);

    GoLoopInfo* info_;
    GoLoop* loop_ = nullptr;
    GoRootCvm* preheaderExit_ = nullptr;
    std::map<GoRootCvm*, std::vector<GoExprCvm*>, RootLess> invariants_;
    std::vector<GoBasicBlock*> blocks_;
    std::vector<GoBasicBlock*> everyIteration_;
    std::set<GoRootCvm*, RootLess> counterUpdates_;
    GoJumpCvm* exitTest_ = nullptr;
    // Two different conditional jumps read counter updates.
    bool exitTestsDiffer_ = false;
    bool summarized_ = false;
    // What the loop's statements write, before any of them moved.
    GeBitVector loopDefined_;
    GoLoopMaker& maker_;
    GoConstEval constEval_;
};

void GoLoopClosedForm::CollectBlocks() {
    GoLoopBlocksWithInner(loop_, blocks_);
}

void GoLoopClosedForm::CollectEveryIterationBlocks() {
    GoBasicBlock* header = loop_->Header();
    if (!info_->IsCounted() && info_->EndsInExitTest(header)) {
        everyIteration_.push_back(header);
        return;
    }
    GoBasicBlock* common = nullptr;
    auto join = [&common](GoBasicBlock* block) {
        common = common ? GoBasicBlock::CommonDominator(common, block) : block;
    };
    for (GoBasicBlock* block : blocks_) {
        if (block != header && info_->EndsInExitTest(block))
            join(block);
    }
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (GoLoopHoldsBlock(loop_, p))
            join(p);
    }
    for (GoBasicBlock* block = common; block && block != header && GoLoopHoldsBlock(loop_, block);
         block = block->ImmediateDominator()) {
        if (info_->EndsInExitTest(block))
            everyIteration_.clear();
        everyIteration_.push_back(block);
    }
    everyIteration_.push_back(header);
}

void GoLoopClosedForm::MarkHoistBlock(GoExprCvm* expression, GoBasicBlock* block) {
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (GoExprCvm* e = node->AsExpr())
            e->SetBlockRef2(block);
        if (node == expression)
            break;
    }
}

bool GoLoopClosedForm::DefinedInLoopChain(GoRootCvm* root, GoExprCvm* expression) const {
    GoLoop* rootLoop = root->Block() ? root->Block()->Loop() : nullptr;
    GoBasicBlock* before = preheaderExit_->Block();
    GoLoop* outside = before ? before->Loop() : nullptr;
    if (!rootLoop || !outside)
        return true;
    GoBlockTree* common = rootLoop;
    while (common && !common->Contains(outside))
        common = common->Parent();
    auto onChain = [&](const GoRootCvm* definition) {
        GoLoop* loop = definition && definition->Block() ? definition->Block()->Loop() : nullptr;
        for (GoBlockTree* l = rootLoop; l && l != common; l = l->Parent()) {
            if (l == loop)
                return true;
        }
        return false;
    };
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (node->Kind() == K::kLoad) {
            const GoInvarianceEntry* entry = info_->InvariantDefinition(node->AsExpr());
            if (entry && (onChain(entry->definition) || onChain(entry->clobber)))
                return true;
        }
        if (node == expression)
            break;
    }
    return false;
}

void GoLoopClosedForm::MarkInvariants(GoRootCvm* root, GoExprCvm* expression) {
    GoBasicBlock* target = preheaderExit_->Block();
    std::vector<GoExprCvm*> pending{expression};
    while (!pending.empty()) {
        GoExprCvm* node = pending.back();
        pending.pop_back();
        int32_t kind = node->Kind();
        bool candidate = !IsComparison(kind) && kind != K::kStore;
        if (candidate && info_->IsInvariant(node) && !DefinedInLoopChain(root, node)) {
            invariants_[root].push_back(node);
            MarkHoistBlock(node, target);
            target->SetMark(1, 1);
            continue;
        }
        // The first operand first.
        if (node->Op2())
            pending.push_back(node->Op2());
        if (node->Op1())
            pending.push_back(node->Op1());
    }
}

GoExprCvm* GoLoopClosedForm::SingleOtherInvariant(const std::vector<GoExprCvm*>& entry,
                                                  const GoExprCvm* address) {
    GoExprCvm* found = nullptr;
    for (GoExprCvm* e : entry) {
        if (e == address || (address && e->Equals(address)))
            continue;
        if (found)
            return nullptr;
        found = e;
    }
    return found;
}

bool GoLoopClosedForm::IsWholeScalarStore(const GoExprCvm* store) {
    const GoIndExprCvm* access = store ? store->AsIndExpr(K::kStore) : nullptr;
    return access && access->HasVariable() && access->OffsetKnown() && access->Offset() == 0 &&
           access->AccessesWholeVariable() && !access->OperandPointeeInfo() &&
           IsAccumulable(access->Type());
}

int32_t GoLoopClosedForm::AccumulationKind(GoRootCvm* statement, GoExprCvm* invariant) const {
    GoExprCvm* store = statement->Op1();
    GoExprCvm* address = store ? store->Op1() : nullptr;
    GoExprCvm* value = store ? store->Op2() : nullptr;
    if (!address || !value || !value->Op1() || !value->Op2())
        return 0;
    auto loadsAddress = [address](const GoExprCvm* e) {
        return e->Kind() == K::kLoad && e->Op1() && e->Op1()->Equals(address);
    };
    int32_t kind = value->Kind();
    if ((kind == K::kAdd || kind == K::kSub || kind == K::kPtrAdd) && loadsAddress(value->Op1()) &&
        (!invariant || value->Op2() == invariant))
        return kind;
    if (kind == K::kAdd && loadsAddress(value->Op2()) && (!invariant || value->Op1() == invariant))
        return kind;
    return 0;
}

bool GoLoopClosedForm::IsAccumulating(GoRootCvm* root) const {
    if (root->Kind() != K::kExprStatement || !root->Op1() || root->Op1()->Kind() != K::kStore)
        return false;
    GoExprCvm* value = root->Op1()->Op2();
    if (!value || !value->Op1() || !value->Op2())
        return false;
    switch (AccumulationKind(root, nullptr)) {
    case K::kAdd:
        return info_->IsInvariant(value->Op1()->Kind() == K::kLoad ? value->Op2() : value->Op1());
    case K::kSub:
    case K::kPtrAdd:
        return info_->IsInvariant(value->Op2());
    default:
        return false;
    }
}

bool GoLoopClosedForm::HasConflict(GoRootCvm* statement, int mode) {
    if (!summarized_) {
        for (GoBasicBlock* block : blocks_)
            SummarizeBlock(block);
        summarized_ = true;
    }
    const GoStmtUseDef* own = Find(statement);
    if (!own || own->hasSideEffects)
        return true;
    const GeBitVector& defined = own->defined;
    bool counterUpdate = false;
    GoJumpCvm* test = nullptr;
    for (GoBasicBlock* block : blocks_) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            if (root == statement)
                continue;
            const GoStmtUseDef* other = Find(root);
            if (!other)
                continue;
            bool defines = !other->defined.Intersection(defined).IsEmpty();
            bool reads = !other->used.Intersection(defined).IsEmpty();
            if (!defines && !reads)
                continue;
            if (!defines) {
                GoRootCvm* next = root->NextIn(block->First());
                bool exitTest = IsConditionalJump(root) &&
                                (info_->IsExitJump(root) || (next && info_->IsExitJump(next)));
                if (mode == 1 && exitTest && !other->hasSideEffects) {
                    if (test && test != root)
                        return true;
                    test = root->AsJump();
                    counterUpdate = true;
                    continue;
                }
                return true;
            }
            if (mode == 1 && other->defined.Equals(defined) && IsAccumulating(root))
                continue;
            return true;
        }
    }
    if (!counterUpdate)
        return false;
    if (exitTest_ && exitTest_ != test)
        exitTestsDiffer_ = true;
    exitTest_ = test;
    counterUpdates_.insert(statement);
    return true;
}

void GoLoopClosedForm::MoveInFront(GoRootCvm* statement) {
    statement->Unlink();
    statement->InsertBefore(preheaderExit_);
    statement->SetBlock(preheaderExit_->Block());
    function_.MarkDataFlowStale();
}

void GoLoopClosedForm::HoistStatement(GoRootCvm* statement) {
    MoveInFront(statement);
    MarkHoistBlock(statement->Op1(), nullptr);
}

bool GoLoopClosedForm::HasRunCount() const {
    // With several exits the loop may end before its trip count; the
    // trip-count expression holds only for a loop that is entered.
    if (info_->ExitCount() != 1 || !info_->ExitJump())
        return false;
    return info_->TripCount() || info_->IsCounted();
}

GoExprCvm* GoLoopClosedForm::RunCount(GoBasicBlock* block, PaType* type) {
    if (!HasRunCount() || !type || !type->AsInteger())
        return nullptr;
    // A block that the exit test's block does not leave behind runs once
    // more than the test holds: in the last pass, up to the test that fails.
    GoBasicBlock* exitBlock = info_->ExitJump()->Block();
    bool once = exitBlock && GoBasicBlock::Dominates(block, exitBlock);
    if (const SsValue* trips = info_->TripCount()) {
        uint64_t n = trips->ToWord(0) | (uint64_t(trips->ToWord(1)) << 32);
        if (once)
            ++n;
        return constEval_.NewConstant(static_cast<uint32_t>(n), static_cast<uint32_t>(n >> 32),
                                      type);
    }
    GoExprCvm* count = info_->CloneTripCountExpr(maker_);
    if (!count)
        return nullptr;
    // Statements hoisted before this one must not change the count: it may
    // read nothing that the loop writes.
    for (GoCvm* node = count->FirstLeaf(); node; node = node->NextPostOrder()) {
        const GoIndExprCvm* access = node->AsIndExpr();
        if (access && (!access->HasVariable() || access->Variable()->IsIndirect() ||
                       loopDefined_.Test(access->Variable()->Number()) ||
                       loopDefined_.Test(MemoryBit()))) {
            GoLoopOptimizerState::DeferDelete(count);
            return nullptr;
        }
        if (node == count)
            break;
    }
    if (!count->Type() || !count->Type()->IsIdentical(type))
        count = GoCvm::NewCast(count, type, 0);
    if (once)
        count = GoCvm::NewBinaryTyped(K::kAdd, type, count, constEval_.NewConstant(1, 0, type));
    return count;
}

bool GoLoopClosedForm::HoistAccumulation(GoRootCvm* statement, int32_t kind,
                                         GoExprCvm* invariant) {
    GoBasicBlock* block = statement->Block();
    if (!block || block->Loop() != loop_)
        return false;
    PaType* type = invariant->Type();
    GoExprCvm* n = RunCount(block, type);
    if (!n)
        return false;
    GoCanonicalize canonical(*maker_.Function());
    GoExprCvm* value = statement->Op1()->Op2();
    const GoConstCvm* constant = invariant->AsConst();
    if (kind == K::kAdd && constant && !type->IsPlainInteger() && value->Op2() == invariant &&
        GoConstEval::IsAllOnes(constant)) {
        // x + (all ones) is x - 1, so x - n.
        GoExprCvm* load = value->Op1();
        int position = 0;
        load->Cut(&position);
        GoExprCvm* difference =
            canonical.CheckConstant(GoCvm::NewBinaryTyped(K::kSub, value->Type(), load, n));
        GoDeleteTrees(nullptr, value->ReplaceWith(difference)->AsExpr());
    } else {
        GoCvm* parent = invariant->Parent();
        int position = 0;
        invariant->Cut(&position);
        GoExprCvm* product =
            canonical.CheckConstant(GoCvm::NewBinaryTyped(K::kMul, type, invariant, n));
        product->PasteUnder(parent, position);
    }
    MoveInFront(statement);
    return true;
}

void GoLoopClosedForm::Run(GoLoop* loop) {
    loop_ = loop;
    GoBasicBlock* header = loop->Header();
    preheaderExit_ = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit_ || preheaderExit_->Kind() != K::kGoto || !preheaderExit_->Block())
        return;
    CollectBlocks();
    CollectEveryIterationBlocks();
    for (GoBasicBlock* block : blocks_)
        SummarizeBlock(block);
    summarized_ = true;
    for (GoBasicBlock* block : blocks_) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            if (const GoStmtUseDef* entry = Find(it.current))
                loopDefined_.UnionWith(entry->defined);
        }
    }

    std::vector<GoRootCvm*> roots;
    for (GoBasicBlock* block : everyIteration_) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            int32_t kind = root->Kind();
            if (kind != K::kJumpIfTrue && kind != K::kSwitch && kind != K::kExprStatement)
                continue;
            GoRootExprCvm* holder = root->AsRootExpr();
            if (!holder || !holder->Expression())
                continue;
            MarkInvariants(root, holder->Expression());
            if (kind == K::kExprStatement)
                roots.push_back(root);
        }
    }

    std::vector<Remembered> remembered;
    bool headerExits = info_->EndsInExitTest(header);
    for (GoRootCvm* root : roots) {
        auto found = invariants_.find(root);
        GoExprCvm* store = root->Op1();
        if (found == invariants_.end() || store->Kind() != K::kStore || !IsWholeScalarStore(store))
            continue;
        const std::vector<GoExprCvm*>& entry = found->second;
        GoExprCvm* address = store->Op1();
        GoExprCvm* value = store->Op2();
        GoExprCvm* other = SingleOtherInvariant(entry, address);
        if (entry.size() == 2 && other && other == value) {
            if (!HasConflict(root, 0))
                HoistStatement(root);
        } else if (entry.size() == 3 && headerExits && other && IsAccumulable(value->Type())) {
            int32_t kind = AccumulationKind(root, other);
            if (kind == 0)
                continue;
            if (!HasConflict(root, 1))
                HoistAccumulation(root, kind, other);
            else
                remembered.push_back({root, kind, other});
        }
    }

    // The loop itself goes when only its counter updates are left.
    if (counterUpdates_.empty() || !exitTest_ || exitTestsDiffer_ || !HasRunCount())
        return;
    for (const Remembered& r : remembered) {
        PaType* type = r.invariant->Type();
        if (!counterUpdates_.count(r.statement) || r.statement->Block()->Loop() != loop_ ||
            !type || !type->AsInteger())
            return;
    }
    for (GoBasicBlock* block : blocks_) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            int32_t kind = root->Kind();
            if (IsConditionalJump(root)) {
                if (root != exitTest_)
                    return;
            } else if (kind == K::kSwitch || kind == K::kAsm || kind == K::kReturnValue) {
                return;
            } else if (kind == K::kExprStatement) {
                if (!counterUpdates_.count(root))
                    return;
            } else if (kind != K::kLabel && kind != K::kGoto && kind != K::kSync &&
                       kind != K::kPhi) {
                return;
            }
        }
    }
    for (const Remembered& r : remembered) {
        if (!HoistAccumulation(r.statement, r.kind, r.invariant))
            return;
    }
    GoExprCvm* condition = exitTest_->Op1();
    bool leaves = info_->IsExitJump(exitTest_);
    PaType* type = condition->Type();
    GoExprCvm* constant = constEval_.NewConstant(leaves ? 1 : 0, 0, type);
    GoLoopOptimizerState::DeferDelete(condition->ReplaceWith(constant));
    function_.MarkControlFlowStale();
}

} // namespace

void GoRunLoopClosedForm(GoLoop* loop, GoLoopInfo* info, GoFunction& function,
                         GoLoopScanResult&, GoLoopMaker& maker) {
    if (!loop || !info || !function.DataFlow())
        return;
    GoLoopClosedForm closedForm(info, function, maker);
    closedForm.Run(loop);
}
