// Loop unrolling. An innermost loop of one of two shapes is copied:
//   bottom-tested: one block [label; body; conditional jump; goto], one of
//     the jumps leaving the loop and the other going back to the label;
//   top-tested: a header [label; header statements; conditional jump that
//     leaves; goto] and a body block [label; body; jump back to the header].
// A loop whose body runs exactly once becomes straight code; one with a
// constant trip count is unrolled completely or by a factor of the count
// (peeling one iteration first when no factor divides it); a top-tested one
// with a trip-count expression runs its remainder first and then four copies
// per round. A loop whose trip bound shows that it iterates at most once
// loses its back edges. The target's unroll controller counts the copied
// statements and decides how many copies there are.

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoUnrollMaker.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "parser/qor_specific/PaQorViews.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <memory>
#include <utility>
#include <vector>

using K = GoCvmConstants;

namespace {

GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block ? block->Last() : nullptr;
    return last ? last->PrevIn(block->First()) : nullptr;
}

bool IsJump(const GoRootCvm* root) {
    return root && (root->Kind() == K::kGoto || root->Kind() == K::kJumpIfTrue ||
                    root->Kind() == K::kJumpIfFalse);
}

bool IsCall(int32_t kind) {
    return kind == K::kICall || kind == K::kFCall || kind == K::kVCall || kind == K::kThunkCall;
}

// The roots from first through last; empty when first is null.
std::vector<GoRootCvm*> RootsOf(GoRootCvm* first, GoRootCvm* last) {
    std::vector<GoRootCvm*> roots;
    for (GoRootCvm* r = first; r; r = r->Next()) {
        roots.push_back(r);
        if (r == last || r->Next() == first)
            break;
    }
    return roots;
}

// Counts the statements that would be copied; refuses what cannot be.
class UnrollCheck {
public:
    UnrollCheck(GoUnrollController& controller, GoLoopInfo* info)
        : controller_(controller), info_(info) {}

    bool CheckBody(GoRootCvm* bodyFirst, GoRootCvm* bodyLast, GoRootCvm* headFirst,
                   GoRootCvm* headLast) {
        if (headFirst && !CheckRange(headFirst, headLast))
            return false;
        return bodyFirst && CheckRange(bodyFirst, bodyLast);
    }

    bool CheckRange(GoRootCvm* first, GoRootCvm* last) {
        for (GoRootCvm* r : RootsOf(first, last)) {
            switch (r->Kind()) {
            case K::kJumpIfTrue:
            case K::kExprStatement:
                if (!r->Op1() || !CheckExpression(r->Op1()))
                    return false;
                break;
            case K::kSync:
                break;
            default:
                return false;
            }
        }
        return true;
    }

    bool CheckExpression(GoExprCvm* top) {
        std::vector<GoExprCvm*> stack{top};
        while (!stack.empty()) {
            GoExprCvm* node = stack.back();
            stack.pop_back();
            if (!node)
                continue;
            node = node->SkipTrivialOps()->AsExpr();
            if (!node)
                return false;
            int32_t kind = node->Kind();
            if (IsCall(kind)) {
                stack.push_back(node->Op1());
                stack.push_back(node->Op2());
                if (!controller_.CountCall())
                    return false;
                continue;
            }
            switch (kind) {
            case K::kLoad:
                if (!AddressCastsSafe(node->Op1()) || !CountAccess(node->Op1(), false))
                    return false;
                break;
            case K::kArgListEnd:
            case K::kArg:
                break;
            case K::kStore:
                if (IsSelfUpdate(node)) {
                    if (!controller_.CountSelfUpdate())
                        return false;
                    break;
                }
                stack.push_back(node->Op2());
                if (!AddressCastsSafe(node->Op1()) || !CountAccess(node->Op1(), true))
                    return false;
                break;
            // Stores the makers cannot copy, and statements inside
            // expressions, which may hold labels.
            case K::kDependentStore:
            case K::kDependentStoreMoved:
            case K::kStmtExpr:
                return false;
            default:
                stack.push_back(node->Op1());
                stack.push_back(node->Op2());
                if (!controller_.CountOperator(node->Type()))
                    return false;
                break;
            }
        }
        return true;
    }

    // Every cast inside the address that changes the size converts between
    // equivalent types.
    static bool AddressCastsSafe(GoExprCvm* address) {
        if (!address)
            return false;
        for (GoCvm* node = address->FirstLeaf(); node; node = node->NextPostOrder()) {
            if (node->Kind() == K::kCast) {
                const GoExprCvm* cast = node->AsExpr();
                const GoExprCvm* operand = cast ? cast->Op1() : nullptr;
                PaType* to = cast ? cast->Type() : nullptr;
                PaType* from = operand ? operand->Type() : nullptr;
                if (!to || !from)
                    return false;
                if (to->Size() != from->Size() && !GoTypesEquivalent(to, from))
                    return false;
            }
            if (node == address)
                break;
        }
        return true;
    }

private:
    bool CountAccess(GoExprCvm* address, bool store) {
        bool linear = info_->IsCounterExpression(address);
        bool invariant = info_->IsInvariant(address);
        return store ? controller_.CountStore(linear, invariant)
                     : controller_.CountLoad(linear, invariant);
    }

    // v = v + c, through the same address.
    static bool IsSelfUpdate(const GoExprCvm* store) {
        const GoExprCvm* value = store->Op2();
        if (!value || (value->Kind() != K::kAdd && value->Kind() != K::kPtrAdd))
            return false;
        const GoExprCvm* load = value->Op1();
        const GoExprCvm* c = value->Op2();
        return c && c->Kind() == K::kConst && load && load->Kind() == K::kLoad &&
               load->Op1() && store->Op1() && load->Op1()->Equals(store->Op1());
    }

    GoUnrollController& controller_;
    GoLoopInfo* info_;
};

// Inserts copies of the header statements and the body before a root.
class UnrollCopier {
public:
    UnrollCopier(GoFunctionImpl* function, GoRootCvm* bodyFirst, GoRootCvm* bodyLast,
                 GoRootCvm* headFirst, GoRootCvm* headLast)
        : function_(function), bodyFirst_(bodyFirst), bodyLast_(bodyLast),
          headFirst_(headFirst), headLast_(headLast) {}

    // count copies of (header statements, body), and with extraHeader one
    // more copy of the header statements; the last maker goes to the caller.
    std::unique_ptr<GoUnrollMaker> Replicate(GoRootCvm* insertion, int count, bool extraHeader) {
        insertion_ = insertion;
        std::unique_ptr<GoUnrollMaker> maker;
        for (int k = 0; k < count; ++k) {
            maker = NewMaker();
            if (headFirst_)
                CopyRange(*maker, headFirst_, headLast_);
            CopyRange(*maker, bodyFirst_, bodyLast_);
        }
        if (extraHeader) {
            maker = NewMaker();
            if (headFirst_)
                CopyRange(*maker, headFirst_, headLast_);
        }
        return maker;
    }

private:
    std::unique_ptr<GoUnrollMaker> NewMaker() {
        map_.assign(1, 0);
        return std::unique_ptr<GoUnrollMaker>(
            GoUnrollMaker::Create(function_, insertion_->Block(), &map_));
    }

    void CopyRange(GoUnrollMaker& maker, GoRootCvm* first, GoRootCvm* last) {
        std::vector<GoRootCvm*> roots = RootsOf(first, last);
        // Inlined bodies in the copy get instance numbers of their own.
        for (GoRootCvm* r : roots)
            GoLoopRenumberInstances(r, map_, function_);
        GoLoopCopyRecords records;
        for (GoRootCvm* r : roots) {
            int32_t kind = r->Kind();
            if (kind != K::kJumpIfTrue && kind != K::kExprStatement && kind != K::kSync) {
                MsConsole::Instance().ReportInternalError("GoUnrollCopier::CopyRange",
                                                          "Should never happen...");
                return;
            }
            records.Before(r, maker);
            GoRootCvm* copy = r->Clone(maker);
            records.After(r, copy);
            if (!copy)
                continue;
            copy->InsertBefore(insertion_);
            copy->SetBlock(insertion_->Block());
        }
    }

    GoFunctionImpl* function_;
    GoRootCvm* bodyFirst_;
    GoRootCvm* bodyLast_;
    GoRootCvm* headFirst_;
    GoRootCvm* headLast_;
    GoRootCvm* insertion_ = nullptr;
    std::vector<uint32_t> map_;
};

// The conditional jump's condition becomes a constant that lets control
// pass the body once, and the back edge goes where the exit jump goes.
void MakeLoopExitUnconditional(bool topTested, GoJumpCvm* exit, GoJumpCvm* conditional,
                               GoJumpCvm* backEdge, GoLoopInfo* info) {
    GoExprCvm* condition = conditional->Op1();
    if (condition && condition->Kind() != K::kConst) {
        uint32_t value = topTested ? (conditional->Target() != exit->Target() ? 1 : 0)
                                   : (conditional == exit ? 1 : 0);
        GoExprCvm* constant = info->ConstantMaker().NewConstant(value, 0, condition->Type());
        GoLoopOptimizerState::DeferDelete(condition->ReplaceWith(constant));
    }
    backEdge->SetTarget(exit->Target());
}

// The blocks of the loop and of its inner loops, and every jump from them to
// the header; false when a block does not end in a jump.
bool CollectLoopBlocks(GoLoop* loop, GoBasicBlock* header, std::vector<GoBasicBlock*>& blocks,
                       std::vector<GoJumpCvm*>& backEdges) {
    GoLoopBlocksWithInner(loop, blocks);
    GoLabelCvm* label = header->Label();
    for (GoBasicBlock* block : blocks) {
        GoRootCvm* last = block->Last();
        if (!IsJump(last))
            return false;
        if (last->AsJump()->Target() == label) {
            backEdges.push_back(last->AsJump());
            continue;
        }
        GoRootCvm* before = BeforeLast(block);
        if (IsJump(before) && before->AsJump()->Target() == label)
            backEdges.push_back(before->AsJump());
    }
    return true;
}

// The exit jump and the conditional jump of a loop that runs its body at
// most once: 1 for a header that is only its test, 2 for a test after the
// body, 0 for neither.
int FindSingleLoopExit(GoLoopInfo* info, GoBasicBlock* header,
                       const std::vector<GoBasicBlock*>& blocks, GoJumpCvm*& exit,
                       GoJumpCvm*& conditional) {
    auto take = [&](GoBasicBlock* block) {
        GoRootCvm* last = block->Last();
        GoRootCvm* before = BeforeLast(block);
        if (!last || last->Kind() != K::kGoto || !before || before->Kind() != K::kJumpIfTrue)
            return false;
        exit = info->IsExitJump(last) ? last->AsJump() : before->AsJump();
        conditional = before->AsJump();
        return true;
    };
    if (info->EndsInExitTest(header)) {
        if (!take(header))
            return 0;
        if (blocks.size() == 1 && header->PredecessorCount() == 2)
            return 2;
        GoRootCvm* r = conditional->PrevIn(header->First());
        while (r && r->Kind() == K::kSync)
            r = r->PrevIn(header->First());
        return r == header->First() ? 1 : 0;
    }
    GoBasicBlock* exitBlock = nullptr;
    for (auto it = blocks.rbegin(); it != blocks.rend() && !exitBlock; ++it) {
        if (info->EndsInExitTest(*it))
            exitBlock = *it;
    }
    if (!exitBlock)
        return 0;
    for (GoBasicBlock* block : blocks) {
        if (block != exitBlock && block->ImmediatePostDominator() &&
            !GoBasicBlock::PostDominates(exitBlock, block))
            return 0;
    }
    return take(exitBlock) ? 2 : 0;
}

uint64_t ValueOf(const SsValue* value) {
    return value->ToWord(0) | (uint64_t(value->ToWord(1)) << 32);
}

// The loop runs its body at most once: its back edges go to the exit.
void UnrollAtMostOnce(GoLoop* loop, GoLoopInfo* info, GoLoopOptimizerState& state) {
    const SsValue* bound = info->TripBound();
    GoBasicBlock* header = info->Header();
    if (!bound || !header)
        return;
    std::vector<GoBasicBlock*> blocks;
    std::vector<GoJumpCvm*> backEdges;
    if (!CollectLoopBlocks(loop, header, blocks, backEdges) || backEdges.empty())
        return;
    GoJumpCvm* exit = nullptr;
    GoJumpCvm* conditional = nullptr;
    int result = FindSingleLoopExit(info, header, blocks, exit, conditional);
    uint64_t trips = ValueOf(bound);
    // A header that is only its test passes the body once only when the loop
    // is known to be entered: with a bound of 1 it may also run 0 times.
    bool once = result == 1 && trips == 1 && info->IsCounted();
    bool atBottom = result == 2 && trips == 0;
    if (!once && !atBottom)
        return;
    for (GoJumpCvm* backEdge : backEdges)
        MakeLoopExitUnconditional(once, exit, conditional, backEdge, info);
    state.Changed();
}

struct LoopShape {
    bool topTested = false;
    GoRootCvm* headFirst = nullptr;
    GoRootCvm* headLast = nullptr;
    GoRootCvm* bodyFirst = nullptr;
    GoRootCvm* bodyLast = nullptr;
    GoJumpCvm* exit = nullptr;
    GoJumpCvm* conditional = nullptr;
    GoJumpCvm* backEdge = nullptr;
    // Where copies go: before the back edge of a top-tested loop, before the
    // test of a bottom-tested one.
    GoRootCvm* insertion = nullptr;
};

enum class ShapeResult { Fits, NotThisCase, Stop };

// The roots strictly between two roots of a block; first and last null when
// there are none.
void Between(GoRootCvm* after, GoRootCvm* before, GoRootCvm*& first, GoRootCvm*& last) {
    first = nullptr;
    last = nullptr;
    if (!after || !before || after->Next() == before)
        return;
    first = after->Next();
    last = before->Prev();
}

ShapeResult FindShape(GoLoop* loop, GoLoopInfo* info, LoopShape& shape) {
    GoBasicBlock* header = info->Header();
    int blocks = 0;
    GoBasicBlock* other = nullptr;
    for (GoBasicBlock* b = loop->Header(); b; b = b->NextInLoop()) {
        ++blocks;
        if (b != header)
            other = b;
    }
    if (blocks > 1) {
        GoRootCvm* jump = BeforeLast(header);
        if (!jump || jump->Kind() != K::kJumpIfTrue)
            return ShapeResult::Stop;
        // Syncs right after the label are not header statements; the header
        // statements end at the last root before the test that is no sync.
        GoRootCvm* label = header->First();
        GoRootCvm* first = label->NextIn(label);
        while (first && first != jump && first->Kind() == K::kSync)
            first = first->NextIn(label);
        GoRootCvm* last = jump->PrevIn(label);
        while (last && last != label && last->Kind() == K::kSync && last != first)
            last = last->PrevIn(label);
        if (first && first != jump && last && last != label) {
            shape.headFirst = first;
            shape.headLast = last;
        }
        if (blocks > 2 || !info->IsExitJump(jump) || !other)
            return ShapeResult::NotThisCase;
        GoRootCvm* back = other->Last();
        if (!back || back->Kind() != K::kGoto || back->AsJump()->Target() != header->Label())
            return ShapeResult::NotThisCase;
        // The header's goto must enter the body block.
        GoRootCvm* enter = header->Last();
        if (!enter || enter->Kind() != K::kGoto || enter->AsJump()->Target() != other->Label())
            return ShapeResult::NotThisCase;
        shape.topTested = true;
        shape.exit = jump->AsJump();
        shape.conditional = jump->AsJump();
        shape.backEdge = back->AsJump();
        shape.insertion = back;
        Between(other->First(), back, shape.bodyFirst, shape.bodyLast);
        return ShapeResult::Fits;
    }
    GoRootCvm* last = header->Last();
    GoRootCvm* before = BeforeLast(header);
    if (!last || last->Kind() != K::kGoto || !before || before->Kind() != K::kJumpIfTrue)
        return ShapeResult::Stop;
    shape.conditional = before->AsJump();
    if (info->IsExitJump(last)) {
        shape.exit = last->AsJump();
        shape.backEdge = before->AsJump();
    } else {
        shape.exit = before->AsJump();
        shape.backEdge = last->AsJump();
    }
    if (shape.backEdge->Target() != header->Label() || !info->IsExitJump(shape.exit))
        return ShapeResult::NotThisCase;
    shape.insertion = before;
    Between(header->First(), before, shape.bodyFirst, shape.bodyLast);
    return ShapeResult::Fits;
}

// A copy of a new temporary's address.
GoVarAddrCvm* AddressOf(GoVar* variable, PaType* addressType) {
    return GoCvm::NewVarAddr(variable, addressType);
}

void Put(GoBasicBlock* block, GoRootCvm* root) {
    block->PushBack(root);
    root->SetBlock(block);
}

// Unrolling at run time: the remainder of the count modulo 2^shift runs in
// the loop as it is, then the copies run 2^shift iterations per round.
bool UnrollAtRunTime(GoLoopInfo* info, GoFunction& function, GoLoopOptimizerState& state,
                     const LoopShape& shape, int32_t shift) {
    GoBasicBlock* header = info->Header();
    GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit || preheaderExit->Kind() != K::kGoto ||
        preheaderExit->AsJump()->Target() != header->Label())
        return false;
    const SsValue* bound = info->TripBound();
    if (bound && ValueOf(bound) < 16)
        return false;
    GoSimpleMaker& maker = function.Maker();
    GoExprCvm* count = info->CloneTripCountExpr(maker);
    if (!count)
        return false;
    PaType* type = count->Type();
    if (!type || !type->AsInteger()) {
        GoLoopOptimizerState::DeferDelete(count);
        return false;
    }
    GoConstEval& constants = info->ConstantMaker();
    const uint32_t rounds = 1u << shift;
    auto constant = [&](int64_t value, PaType* t) {
        auto bits = static_cast<uint64_t>(value);
        return constants.NewConstant(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                     t);
    };
    GoVarAddrCvm* address = maker.NewTemporaryAddr(type, false);
    GoVar* n = address->Variable();
    PaType* addressType = address->Type();
    auto load = [&]() { return GoCvm::NewLoad(type, AddressOf(n, addressType), nullptr, 0); };
    auto store = [&](GoExprCvm* value) {
        return GoCvm::NewExprStatement(
            GoCvm::NewStore(type, AddressOf(n, addressType), value, nullptr, 0));
    };
    auto decrement = [&]() { return store(GoCvm::NewAdd(load(), constant(-1, type))); };

    // N = count in front of the loop.
    GoRootCvm* set = GoCvm::NewExprStatement(GoCvm::NewStore(type, address, count, nullptr, 0));
    set->InsertBefore(preheaderExit);
    set->SetBlock(preheaderExit->Block());
    // The loop as it is runs while N is not a multiple of the round.
    GoJumpCvm* test = shape.conditional;
    GoExprCvm* remainder = GoCvm::NewCompare(
        test == shape.exit ? K::kEq : K::kNe, 0,
        GoCvm::NewAnd(load(), constant(rounds - 1, type)), constant(0, type));
    GoLoopOptimizerState::DeferDelete(test->Op1()->ReplaceWith(remainder));
    GoRootCvm* step = decrement();
    step->InsertBefore(shape.backEdge);
    step->SetBlock(shape.backEdge->Block());

    GoCtrlFlow* flow = function.CtrlFlow();
    GoLabelCvm* exitLabel = shape.exit->Target();
    GoLabelCvm* l1 = GoCvm::NewLabel();
    GoLabelCvm* l2 = GoCvm::NewLabel();
    GoLabelCvm* l3 = GoCvm::NewLabel();
    shape.exit->SetTarget(l1);
    // [L1; N = N >> shift; if (N != 0) goto L3; goto exit]
    GoBasicBlock* first = flow->NewBlockAfter(shape.backEdge->Block());
    Put(first, l1);
    PaType* intType = PaGlobalType() ? static_cast<PaType*>(PaGlobalType()) : type;
    Put(first, store(GoCvm::NewShr(
                   load(), constants.NewConstant(static_cast<uint32_t>(shift), 0, intType))));
    Put(first, GoCvm::NewCondJump(K::kJumpIfTrue, l3,
                                  GoCvm::NewCompare(K::kNe, 0, load(), constant(0, type))));
    Put(first, GoCvm::NewGoto(exitLabel));
    // [L3; goto L2], kept apart so that threading does not bypass it.
    GoBasicBlock* pinned = flow->NewBlockAfter(first);
    Put(pinned, l3);
    Put(pinned, GoCvm::NewGoto(l2));
    pinned->SetMark(0, 1);
    // [L2; copies; N = N - 1; if (N != 0) goto L2; goto exit]
    GoBasicBlock* rolled = flow->NewBlockAfter(pinned);
    Put(rolled, l2);
    GoRootCvm* d = decrement();
    Put(rolled, d);
    Put(rolled, GoCvm::NewCondJump(K::kJumpIfTrue, l2,
                                   GoCvm::NewCompare(K::kNe, 0, load(), constant(0, type))));
    Put(rolled, GoCvm::NewGoto(exitLabel));
    UnrollCopier copier(maker.Function(), shape.bodyFirst, shape.bodyLast, shape.headFirst,
                        shape.headLast);
    copier.Replicate(d, static_cast<int>(rounds), false);
    state.Changed();
    return true;
}

enum class CaseResult { Done, AtMostOnce };

CaseResult TryUnrollCases(GoLoop* loop, GoLoopInfo* info, GoFunction& function,
                          GoLoopOptimizerState& state) {
    LoopShape shape;
    switch (FindShape(loop, info, shape)) {
    case ShapeResult::Stop:
        return CaseResult::Done;
    case ShapeResult::NotThisCase:
        return CaseResult::AtMostOnce;
    case ShapeResult::Fits:
        break;
    }
    const SsValue* tripCount = info->TripCount();
    uint64_t trips = tripCount ? ValueOf(tripCount) : 0;
    GoTargetControlAdvanced* control = function.TargetControl();
    if (!control)
        return CaseResult::AtMostOnce;
    std::unique_ptr<GoUnrollController> controller(control->CreateUnrollController(
        static_cast<int32_t>(static_cast<uint32_t>(trips)), &function, shape.topTested ? 1 : 0));
    if (!controller)
        return CaseResult::AtMostOnce;
    UnrollCheck check(*controller, info);
    if (!check.CheckBody(shape.bodyFirst, shape.bodyLast, shape.headFirst, shape.headLast))
        return CaseResult::AtMostOnce;
    GoFunctionImpl* impl = function.Maker().Function();
    UnrollCopier copier(impl, shape.bodyFirst, shape.bodyLast, shape.headFirst, shape.headLast);

    if (tripCount) {
        if ((shape.topTested && trips == 1) || (!shape.topTested && trips == 0)) {
            if (shape.topTested)
                copier.Replicate(shape.insertion, 0, true);
            MakeLoopExitUnconditional(shape.topTested, shape.exit, shape.conditional,
                                      shape.backEdge, info);
            state.Changed();
            return CaseResult::Done;
        }
        // Under the size goal a loop is only unrolled when it runs once.
        if (function.Settings()->NoGoal())
            return CaseResult::Done;
        int32_t copies = controller->Factor();
        if (copies <= 0)
            return CaseResult::AtMostOnce;
        if (controller->NeedsPeel()) {
            // One iteration in front of the loop, where only the loop is
            // entered from.
            GoBasicBlock* header = info->Header();
            GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
            if (!preheaderExit || preheaderExit->Kind() != K::kGoto ||
                preheaderExit->AsJump()->Target() != header->Label())
                return CaseResult::Done;
            copier.Replicate(preheaderExit, 1, false);
        }
        std::unique_ptr<GoUnrollMaker> last =
            copier.Replicate(shape.insertion, copies, controller->IsComplete());
        if (controller->IsComplete()) {
            MakeLoopExitUnconditional(shape.topTested, shape.exit, shape.conditional,
                                      shape.backEdge, info);
        } else if (!shape.topTested && last) {
            // The test reads what the last copy computed.
            GoExprCvm* condition = shape.conditional->Op1();
            GoExprCvm* copy = condition ? condition->Clone(*last) : nullptr;
            if (copy)
                GoLoopOptimizerState::DeferDelete(condition->ReplaceWith(copy));
        }
        state.Changed();
        return CaseResult::Done;
    }
    // The remainder loop leaves after running the header statements once
    // more, before the copies: only a header that is its test alone keeps
    // its order.
    if (shape.topTested && !shape.headFirst) {
        int32_t shift = controller->SuggestPeel();
        if (shift > 0 && shift < 8 && UnrollAtRunTime(info, function, state, shape, shift))
            return CaseResult::Done;
    }
    return CaseResult::AtMostOnce;
}

} // namespace

void GoUnrollLoop(GoLoop* loop, GoLoopInfo* info, GoFunction& function,
                  GoLoopOptimizerState& state) {
    GoBasicBlock* header = info ? info->Header() : nullptr;
    if (!header || !header->Label())
        return;
    if (info->IsInnermost() && info->ExitCount() == 1 && info->IsCounted() &&
        info->EndsInExitTest(header)) {
        if (TryUnrollCases(loop, info, function, state) == CaseResult::Done)
            return;
    }
    UnrollAtMostOnce(loop, info, state);
}
