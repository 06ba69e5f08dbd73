// The loop optimizer's state machine, its steps and the entry past the
// header's test.

#include "optimizer/loop/GoLoopOptimizer.h"

#include "console/MsConsole.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopScan.h"

#include <vector>

using K = GoCvmConstants;

namespace {

// New phase by phase (rows 0 to 6) and event (columns 0 to 2).
constexpr int32_t kTransitions[7][3] = {
    {0, 0, 0}, {2, 0, 0}, {4, 3, 0}, {4, 3, 0}, {6, 5, 0}, {6, 5, 0}, {0, 6, 0},
};

// Loops nested deeper than this are left alone: every loop's analysis looks
// at the blocks of its inner loops.
constexpr uint32_t kMaxNestDepth = 48;

// Trees and roots are kept apart because GoDeleteTrees takes them through different parameters.
struct Deferred {
    std::vector<GoExprCvm*> trees;
    std::vector<GoRootCvm*> roots;
};

// The list is static, not a member, because DeferDelete and FlushDeferred are static: all
// optimizer states share it, and a flush by one empties it for all.
Deferred& DeferredList() {
    static Deferred list;
    return list;
}

// A block of an inner loop counts as inside too. A null block, or one without a loop, counts as
// outside, so a jump whose label has no block is taken to leave the loop.
bool InLoop(const GoLoop* loop, const GoBasicBlock* block) {
    return loop && block && block->Loop() && loop->Contains(block->Loop());
}

GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->PrevIn(block->First()) : nullptr;
}

// The loops of the tree below the root, innermost first.
std::vector<GoLoop*> LoopsInnermostFirst(GoLoop* root) {
    std::vector<GoLoop*> loops;
    if (!root)
        return loops;
    // Post order reaches inner loops before the loop around them. The root comes last and ends the
    // walk, so it is not in the list.
    for (GoBlockTree* node = root->FirstPostOrder(); node && node != root;
         node = node->NextPostOrder(root))
        loops.push_back(static_cast<GoLoop*>(node));
    return loops;
}

} // namespace

// Starting in phase 1 lets the first Optimize call send event 0 and arrive in phase 2.
GoLoopOptimizerState::GoLoopOptimizerState(GoFunction& function)
    : function_(function), phase_(std::make_unique<int32_t>(1)) {
    GoPassLogAdd("GoLoopOptimizerState::GoLoopOptimizerState");
}

GoLoopOptimizerState::~GoLoopOptimizerState() {
    FlushDeferred();
}

// Looks the next phase up in kTransitions; a phase or event outside the table gives 0. Several
// changes in one step are harmless: in phase 4 event 1 gives 5, and in phase 5 it gives 5 again.
void GoLoopOptimizerState::Event(int32_t event) {
    int32_t phase = *phase_;
    int32_t next = 0;
    if (phase >= 0 && phase <= 6 && event >= 0 && event <= 2)
        next = kTransitions[phase][event];
    *phase_ = next;
    if (next == 0)
        MsConsole::Instance().ReportInternalError("GoLoopOptimizerState::Event",
                                                  "bad state transition");
}

// Must not be called in phase 1, where event 1 leads to phase 0 and an internal error. In phase 6
// the phase stays 6, so late changes show only in the stale mark.
void GoLoopOptimizerState::Changed() {
    function_.MarkControlFlowStale();
    Event(1);
}

void GoLoopOptimizerState::RetargetJump(GoJumpCvm* jump, GoLabelCvm* label) {
    jump->SetTarget(label);
    Changed();
}

// A root is unlinked here at once, but a tree is only queued, so the caller must already have
// detached it, as by ReplaceWith. Null is ignored.
void GoLoopOptimizerState::DeferDelete(GoCvm* node) {
    if (!node)
        return;
    if (GoRootCvm* root = node->AsRoot()) {
        root->Unlink();
        DeferredList().roots.push_back(root);
    } else if (GoExprCvm* tree = node->AsExpr()) {
        DeferredList().trees.push_back(tree);
    }
}

void GoLoopOptimizerState::FlushDeferred() {
    Deferred& list = DeferredList();
    std::vector<GoExprCvm*> trees;
    std::vector<GoRootCvm*> roots;
    // The lists are emptied before anything is deleted, so a node deferred during the deletion
    // would land in the fresh list and not disturb the loops below.
    trees.swap(list.trees);
    roots.swap(list.roots);
    for (GoExprCvm* tree : trees)
        GoDeleteTrees(nullptr, tree);
    for (GoRootCvm* root : roots)
        GoDeleteTrees(root, nullptr);
}

GoRootCvm* GoLoopOptimizerState::PreheaderExit(GoBasicBlock* header) {
    if (!header)
        return nullptr;
    GoBasicBlock* outside = nullptr;
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        // A predecessor dominated by the header is the source of a back edge, not an entry.
        if (GoBasicBlock::Dominates(header, p))
            continue;
        // The same block may turn up twice among the predecessors; only a different second one
        // makes the entry ambiguous.
        if (outside && outside != p)
            return nullptr;
        outside = p;
    }
    if (!outside)
        return nullptr;
    GoRootCvm* before = BeforeLast(outside);
    // A conditional jump before the last root means that code placed at the end of this block
    // would also run on the path that avoids the loop.
    if (before && (before->Kind() == K::kJumpIfTrue || before->Kind() == K::kJumpIfFalse))
        return nullptr;
    return outside->Last();
}

// Ends a step and passes its argument through as Optimize's result. Loop information is dropped
// either way, since the next step builds it anew, but block marks are cleared only when no further
// step follows.
bool GoLoopOptimizerState::Finish(bool again) {
    if (GoCtrlFlow* flow = function_.CtrlFlow()) {
        if (GoLoop* root = flow->LoopTree())
            root->DropLoopInfo();
        // Blocks kept apart for the later steps are free again; one left
        // empty goes with the next clean-up.
        bool empty = false;
        for (GoBasicBlock* block = flow->FirstBlock(); block && !again; block = block->Next()) {
            if (block->Mark(0) != kKeptBlock)
                continue;
            block->SetMark(0, 0);
            GoRootCvm* first = block->First();
            // The block's first root is passed over, then any syncs. If what remains is just the
            // closing goto, the block does no work.
            GoRootCvm* root = first ? first->NextIn(first) : nullptr;
            while (root && root->Kind() == K::kSync)
                root = root->NextIn(first);
            empty = empty || (root && root == block->Last() && root->Kind() == K::kGoto);
        }
        if (empty)
            function_.MarkControlFlowStale();
    }
    FlushDeferred();
    return again;
}

// Runs one step. A phase that changes nothing falls through to the next within the same call, so
// an unchanged function goes from phase 1 to 6 at once; with changes in both earlier phases it
// takes three calls: 1 to 3, 3 to 5, then 5 to 6.
bool GoLoopOptimizerState::Optimize() {
    GoPassLogAdd("GoLoopOptimizerState::Optimize");
    GoCtrlFlow* flow = function_.CtrlFlow();
    GoLoop* root = flow ? flow->LoopTree() : nullptr;
    GoOptimizeSettings& settings = *function_.Settings();
    GoTargetSettings& target = function_.TargetSettings();
    std::vector<GoLoop*> loops = LoopsInnermostFirst(root);
    bool tooDeep = false;
    for (GoLoop* loop : loops)
        tooDeep = tooDeep || loop->Depth() > kMaxNestDepth;
    // One loop that is too deep stops the work on all loops of the function. The phases still
    // advance over the empty list, so the driver gets its final false.
    if (tooDeep || !function_.DataFlow())
        loops.clear();

    GoLoopScanResult scan;
    GoLoopScanResult::Sequence() = 0;
    if (!loops.empty())
        scan.Run(function_);
    std::unique_ptr<GoLoopMaker> maker(
        GoLoopMaker::Create(function_.Maker().Function(), &scan));
    if (!loops.empty())
        root->BuildLoopInfo(&scan, function_);
    std::vector<GoLoop*> replaced;

    Event(0);
    if (*phase_ == 2) {
        if (settings.IsEnabled(15)) {
            for (GoLoop* loop : loops)
                GoLoopSplitter(target, function_, *this).Split(loop);
        }
        // After a change the scan and the loop information no longer describe the function, so the
        // second phase must wait for the next call.
        if (*phase_ == 3)
            return Finish(true);
        Event(0);
    }
    if (*phase_ == 4) {
        for (GoLoop* loop : loops) {
            GoLoopInfo* info = loop->Info();
            if (!info)
                continue;
            // A loop taken over by the idiom matcher is left out of the other transformations of
            // this phase, including the unrolling below.
            if (target.HasLoopIdioms() && GoLoopIdiomMatcher::Run(info, *this, *maker)) {
                replaced.push_back(loop);
                continue;
            }
            if (settings.IsEnabled(16))
                GoLoopRangeFolder::Run(loop, info, *this);
            if (settings.IsEnabled(10))
                GoLoopCounterRewrite::SecondPhase(loop, info, settings, *maker, function_, *this);
        }
        if (settings.IsEnabled(5) && !loops.empty())
            GoReassociateInvariants(function_, *this, root, scan);
        if (settings.IsEnabled(3)) {
            for (GoLoop* loop : loops) {
                bool isReplaced = false;
                for (GoLoop* r : replaced)
                    isReplaced = isReplaced || r == loop;
                if (!isReplaced && loop->Info())
                    GoUnrollLoop(loop, loop->Info(), function_, *this);
            }
        }
        if (*phase_ == 5)
            return Finish(true);
        Event(0);
    }
    if (*phase_ != 6) {
        MsConsole::Instance().ReportInternalError("GoLoopOptimizerState::Optimize", "bad state");
        return Finish(false);
    }
    GoLoop* previous = nullptr;
    for (GoLoop* loop : loops) {
        GoLoopInfo* info = loop->Info();
        if (!info)
            continue;
        // The loop just before this one among its parent's inner loops.
        GoLoopInfo* previousInfo = nullptr;
        // For siblings A and B where B contains C, the order is A, C, B: at B the previous loop is
        // C, whose parent differs, so no previous information is passed.
        if (previous && previous->Parent() == loop->Parent() && previous->NextSibling() == loop)
            previousInfo = previous->Info();
        if (settings.IsEnabled(10))
            GoLoopCounterRewrite::ThirdPhase(loop, info, settings, *maker, function_, *this,
                                             previousInfo);
        if (settings.IsEnabled(5))
            GoRunLoopClosedForm(loop, info, function_, scan, *maker);
        SkipHeaderTest(loop);
        previous = loop;
    }
    return Finish(false);
}

// Redirects the jump that enters the loop from the header to the block the header's test would
// choose. The test stays in place for later iterations.
void GoLoopOptimizerState::SkipHeaderTest(GoLoop* loop) {
    GoLoopInfo* info = loop->Info();
    GoBasicBlock* header = loop->Header();
    GoRootCvm* first = header ? header->First() : nullptr;
    if (!info || !first)
        return;
    // From here the header must hold nothing but syncs, a conditional jump and a goto, because any
    // other root in it would no longer run on entry.
    GoRootCvm* test = first->NextIn(first);
    while (test && test->Kind() == K::kSync)
        test = test->NextIn(first);
    GoRootCvm* after = test ? test->NextIn(first) : nullptr;
    if (!test || test->Kind() != K::kJumpIfTrue || !after || after->Kind() != K::kGoto)
        return;
    GoJumpCvm* conditional = test->AsJump();
    GoJumpCvm* jump = after->AsJump();
    auto inside = [loop](const GoJumpCvm* j) {
        GoLabelCvm* label = j->Target();
        return InLoop(loop, label ? label->Block() : nullptr);
    };
    // Exactly one of the two jumps must stay in the loop; its target is where the first iteration
    // continues.
    GoLabelCvm* target = nullptr;
    if (!inside(conditional) && inside(jump))
        target = jump->Target();
    else if (inside(conditional) && !inside(jump))
        target = conditional->Target();
    // IsCounted is what permits the bypass: without a test known to hold on entry, a loop that
    // should run zero times would run its body once.
    if (!target || target->Block() == header || !info->IsCounted())
        return;
    GoBasicBlock* outside = nullptr;
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (InLoop(loop, p))
            continue;
        if (outside && outside != p)
            return;
        outside = p;
    }
    if (!outside)
        return;
    GoJumpCvm* entry = nullptr;
    GoRootCvm* last = outside->Last();
    GoRootCvm* before = BeforeLast(outside);
    // The entry is either the block's closing goto or the conditional jump before it, as in "if
    // (c) goto header; goto done". In the second form only the conditional jump is moved and the
    // other path stays as it was.
    if (last && last->Kind() == K::kGoto && last->AsJump()->Target() == header->Label())
        entry = last->AsJump();
    else if (last && last->Kind() == K::kGoto && before && before->Kind() == K::kJumpIfTrue &&
             before->AsJump()->Target() == header->Label())
        entry = before->AsJump();
    if (!entry)
        return;
    RetargetJump(entry, target);
}

void GoLoopOptimizerState::CollapseLoops() {
    GoPassLogAdd("GoLoopOptimizerState::CollapseLoops");
    GoCtrlFlow* flow = function_.CtrlFlow();
    GoLoop* root = flow ? flow->LoopTree() : nullptr;
    // In a nest of three, the innermost loop has no child and is skipped, the middle one is tried
    // next and the outermost last.
    for (GoLoop* loop : LoopsInnermostFirst(root)) {
        GoBlockTree* inner = loop->FirstChild();
        // A first child without a sibling is the sole inner loop.
        if (inner && !inner->NextSibling()) {
            GoLoopCollapse collapse(function_, *this);
            collapse.Run(loop);
        }
    }
}
