// Loop-counter rewriting: the exit test of a counted loop becomes a test of
// a new down-counter against 0 when the old counter serves nothing else.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

using K = GoCvmConstants;

namespace {

// Gives null for an empty block, so a caller has to test the result before using it.
GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->PrevIn(block->First()) : nullptr;
}

// Accepts null, which lets callers pass the result of BeforeLast without a test of their own.
bool IsConditionalJump(const GoRootCvm* root) {
    return root && (root->Kind() == K::kJumpIfTrue || root->Kind() == K::kJumpIfFalse);
}

// The value goes in as two 32-bit words, low word first. For -1 both words are 0xFFFFFFFF, so a
// negative number keeps its sign across the full 64 bits.
GoConstCvm* NewConst(int64_t value, PaType* type) {
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

// What the common preparation of both phases finds.
struct LoopShape {
    // Holds the blocks of inner loops too, so a walk over it also meets code that runs several
    // times per iteration of the loop itself.
    std::vector<GoBasicBlock*> blocks;
    GoBasicBlock* latch = nullptr;
    // The root in front of the latch's closing jumps.
    GoRootCvm* latchRoot = nullptr;
    // Stays null when no exit test qualifies. Prepare still returns true then, because new
    // counters need only the latch; whoever needs the exit must test this field.
    GoBasicBlock* exitBlock = nullptr;
    int latchMode = 0;
};

// False means that there is no single place where a counter could step exactly once per iteration,
// and the caller gives up. True promises a latch that belongs to the loop itself, ends in a goto
// and has a latchRoot to insert after, but not an exitBlock.
bool Prepare(GoLoop* loop, GoLoopInfo* info, GoFunction& function, LoopShape& shape) {
    GoBasicBlock* header = loop->Header();
    GoLoopBlocksWithInner(loop, shape.blocks);
    if (!GoLoopSingleLatch(loop, shape.latch))
        return false;
    // A latch inside an inner loop, or one that ends in a switch, would step
    // a counter more than once per iteration.
    if (!shape.latch || shape.latch->Loop() != loop || !shape.latch->Last() ||
        shape.latch->Last()->Kind() != K::kGoto)
        return false;
    // Steps are inserted after latchRoot, so it must lie in front of the conditional jump as well
    // as the goto. In [s; if c goto L1; goto L2] it is s. In a latch made of [label; goto] it is
    // the label.
    GoRootCvm* before = BeforeLast(shape.latch);
    if (IsConditionalJump(before))
        before = before->PrevIn(shape.latch->First());
    shape.latchRoot = before;
    if (!shape.latchRoot)
        return false;
    if (info->EndsInExitTest(header)) {
        GoBasicBlock* last = function.CtrlFlow()->LastBlock();
        shape.latchMode = header == last && header->PredecessorCount() == 2 ? 2 : 1;
        shape.exitBlock = header;
        return true;
    }
    // Only the last block in the list that ends in an exit test is considered. If it fails the
    // check below, the search ends without an exit block instead of trying an earlier one.
    for (auto it = shape.blocks.rbegin(); it != shape.blocks.rend(); ++it) {
        if (!info->EndsInExitTest(*it))
            continue;
        // The test must be passed on the way out from each block but the header. Otherwise some
        // path could leave the loop without reaching it, and a counter tested there would not see
        // every iteration.
        for (GoBasicBlock* block : shape.blocks) {
            if (block != header && !GoBasicBlock::PostDominates(*it, block))
                return true;
        }
        shape.exitBlock = *it;
        shape.latchMode = 2;
        return true;
    }
    return true;
}

// The loads of the variable in the loop's blocks other than those below the
// skipped roots; false when the variable's address is used otherwise than
// by a load or store of its own.
bool CountOtherUses(const LoopShape& shape, const GoVar* variable,
                    const std::vector<const GoRootCvm*>& skipped, int& uses) {
    // Adds to uses without clearing it, so the caller starts it at 0.
    for (GoBasicBlock* block : shape.blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootExprCvm* holder = it.current->AsRootExpr();
            GoExprCvm* top = holder ? holder->Expression() : nullptr;
            if (!top)
                continue;
            for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
                if (const GoVarAddrCvm* address = node->AsVarAddr()) {
                    if (address->Variable() == variable) {
                        GoCvm* parent = node->Parent();
                        int32_t kind = parent ? parent->Kind() : -1;
                        // The address may only be the first operand of a load or store, the place
                        // accessed. As the stored value or under another kind of node it could be
                        // used to reach the variable in ways that this walk cannot count.
                        if ((kind != K::kLoad && kind != K::kStore) || parent->Op1() != node)
                            return false;
                        // Stores are accepted but not counted, since a value that is only written
                        // serves nobody. Loads below a skipped root do not count either, as with
                        // the load in i = i + 1 when that statement is skipped.
                        if (kind == K::kLoad && std::find(skipped.begin(), skipped.end(),
                                                          it.current) == skipped.end())
                            ++uses;
                    }
                }
                if (node == top)
                    break;
            }
        }
    }
    return true;
}

using Wide = __int128;

bool IsStepped(int32_t kind) {
    return kind == K::kAdd || kind == K::kSub || kind == K::kPtrAdd;
}

// A cast between two such types keeps the bits, so SplitConstant may move a constant out from
// under it. Bool is excluded because converting to it reduces the value to 0 or 1, and (bool)(x +
// 1) is not (bool)x + 1.
bool SameWidthScalar(const PaType* a, const PaType* b) {
    auto scalar = [](const PaType* t) { return t && (t->AsInteger() || t->AsPointer()); };
    return scalar(a) && scalar(b) && a->Size() == b->Size() && !GoIsBoolType(const_cast<PaType*>(a)) &&
           !GoIsBoolType(const_cast<PaType*>(b));
}

// A value linear in the counter that the loop computes, to be stepped by a
// new counter instead.
struct Candidate {
    // Points into the loop's own tree until NewCounters replaces it there, and is then set to
    // null.
    GoExprCvm* expression = nullptr;
    GoLoopCounterInfo info;
    // A separate copy made by SplitConstant and held by the candidate. NewCounters clones it for
    // the start value and hands it to DeferDelete at the end.
    GoExprCvm* base = nullptr;
    int64_t constant = 0;
    // Index into the list of group leaders plus 1; 0 means that the candidate belongs to no group
    // and is left as it is.
    uint32_t group = 0;
    // In the latch's closing jumps, where the new counter has already
    // stepped.
    bool afterStep = false;
};

// Whether rebuilding the expression saves work in the loop.
bool WorthRebuilding(const GoExprCvm* expression) {
    // A replacement costs a load of the new counter, perhaps an added constant, and a step per
    // iteration. So weights under 4 are refused and weight 4 passes only for a pointer addition.
    // An addition of a constant, also under one cast, needs at least 6: at weight 5 it is refused,
    // although another expression of weight 5 passes.
    int weight = expression->Complexity();
    if (weight < 4)
        return false;
    if (weight == 4)
        return expression->Kind() == K::kPtrAdd;
    const GoExprCvm* e = expression;
    if (e->Kind() == K::kCast && e->Op1())
        e = e->Op1();
    if (e->Kind() == K::kAdd && e->Op2() && e->Op2()->AsConst())
        return weight > 5;
    return true;
}

// A local variable whose address nobody else takes is tracked by name only:
// an access through a new pointer would escape the data flow.
bool AddressesOnlyVisibleMemory(const GoExprCvm* expression) {
    for (const GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        const GoCvm* parent = node == expression ? nullptr : node->Parent();
        // A load straight from the variable reads its value and gives no address away, so it
        // passes. The variable's address in any other place, as in &a + i * 4, would end up in the
        // new pointer.
        bool direct = parent && parent->Kind() == K::kLoad && parent->Op1() == node;
        if (const GoVarAddrCvm* address = direct ? nullptr : node->AsVarAddr()) {
            GoVar* variable = address->Variable();
            if (!variable || (variable->IsLocal() && !variable->MayBeAliased(false)))
                return false;
        }
        if (node == expression)
            break;
    }
    return true;
}

// An increment: a store to a named variable of a value linear in a counter
// of the loop, to the exit-test counter's variable or of that variable's
// own load plus or minus a constant.
bool IsIncrement(const GoIndExprCvm* store, const GoVar* exitVariable) {
    // A partial store does not give the variable a new value as a whole, so it cannot be a step.
    // ThirdPhase passes null for exitVariable, which leaves only the shape v = v + c or v = v - c.
    // NewCounters passes the exit counter's variable, and then any whole store to it qualifies.
    if (!store->HasVariable() || !store->AccessesWholeVariable())
        return false;
    if (store->Variable() == exitVariable)
        return true;
    const GoExprCvm* value = store->Op2();
    if (!value || !IsStepped(value->Kind()) || !value->Op2() || !value->Op2()->AsConst())
        return false;
    const GoIndExprCvm* load = value->Op1()->AsIndExpr(K::kLoad);
    return load && load->HasVariable() && load->Variable() == store->Variable();
}

// value + offset in the type; for a pointer the offset has the index type.
GoExprCvm* AddOffset(GoExprCvm* value, int64_t offset, PaType* type, PaType* index) {
    // Takes over the value tree: it comes back either unchanged or as an operand of the new node.
    // The offset is wrapped first, so -1 in an unsigned 32-bit type becomes 4294967295, and adding
    // that modulo 2^32 still subtracts 1.
    if (offset == 0)
        return value;
    if (type->AsPointer())
        return GoCvm::NewPointerAddTyped(type, value, NewConst(GoWrapToType(offset, index), index));
    return GoCvm::NewAdd(value, NewConst(GoWrapToType(offset, type), type));
}

// Replaces the top candidates of the loop that share a counter, multiplier
// and base by a new counter stepped at the latch root.
bool NewCounters(GoLoop* loop, GoLoopInfo* info, GoLoopMaker& maker, GoFunction& function,
                 GoRootCvm* preheaderExit, const LoopShape& shape, GoInductionVariable* exitCounter) {
    // Works in stages: collect the candidates, split each into base and constant, group them, then
    // build one counter per group. The trees stay untouched until the last stage, so a group that
    // is refused costs nothing and leaves its expressions in place.
    GoLoopScanResult* scan = info->Scan();
    if (!scan)
        return false;
    GoTargetControlAdvanced* control = function.TargetControl();
    const GoVar* exitVariable = exitCounter ? exitCounter->variable : nullptr;
    // The roots in front of the latch root's closing jumps see the new
    // counters before they step, its closing conditional jump after.
    GoRootCvm* closing = shape.latchRoot->NextIn(shape.latch->First());
    std::vector<Candidate> candidates;
    std::unordered_map<const GoCvm*, GoLoopCounterInfo> linear;
    for (GoBasicBlock* block : shape.blocks) {
        bool afterLatchRoot = false;
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            if (root == closing)
                afterLatchRoot = true;
            int32_t kind = root->Kind();
            if (afterLatchRoot ? (kind != K::kJumpIfTrue && kind != K::kJumpIfFalse)
                               : (kind != K::kJumpIfTrue && kind != K::kJumpIfFalse &&
                                  kind != K::kSwitch && kind != K::kExprStatement &&
                                  kind != K::kReturnValue))
                continue;
            GoExprCvm* top = root->Op1();
            if (!top)
                continue;
            scan->DescribeAll(top, loop, linear);
            if (linear.empty())
                continue;
            // The value stored by a counter's own increment is no candidate. Otherwise i = i + 1
            // could itself be fed by a new counter, which saves nothing.
            const GoExprCvm* skip = nullptr;
            if (const GoIndExprCvm* store = top->AsIndExpr(K::kStore)) {
                if (store->Op2() && linear.count(store->Op2()) && IsIncrement(store, exitVariable))
                    skip = store->Op2();
            }
            for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
                GoCvm* parent = node == top ? nullptr : node->Parent();
                GoExprCvm* e = node->AsExpr();
                // Takes the largest linear expression: the node is linear but its parent is not.
                // In a load from p + i * 4 the whole address is taken, since the load above it is
                // not linear, while i * 4 is passed over because its parent is.
                if (e && parent && linear.count(node) && !linear.count(parent) && e != skip) {
                    bool inSkipped = false;
                    for (GoCvm* up = parent; up && skip && !inSkipped; up = up->Parent())
                        inSkipped = up == skip;
                    Candidate c;
                    c.expression = e;
                    c.afterStep = afterLatchRoot;
                    if (!inSkipped && WorthRebuilding(e) && info->IsCounterLinear(e, c.info, 1) &&
                        info->IsCounterUsable(c.info) &&
                        (!e->Type()->AsPointer() || AddressesOnlyVisibleMemory(e)))
                        candidates.push_back(c);
                }
                if (node == top)
                    break;
            }
        }
    }
    // Group by counter, multiplier and base, in creation order.
    std::vector<Candidate*> firsts;
    for (Candidate& c : candidates) {
        c.base = GoLoopCounterRewrite::SplitConstant(c.expression, c.info.Counter(), info, maker,
                                                     c.constant);
        if (!c.base)
            continue;
        // Behind the step the new counter is one step ahead: the candidate
        // starts with the negated step as its constant.
        int64_t step = 0;
        // Example: the counter steps by 1, the multiplier is 4 and the constant is 8. By the time
        // of the closing jump t has already advanced by 4, so the constant becomes 8 - 4 = 4. The
        // product is formed in 128 bits, where two 64-bit factors cannot overflow.
        if (c.afterStep) {
            Wide ahead = Wide(c.constant);
            if (c.info.Step(step))
                ahead -= Wide(step) * c.info.Multiplier();
            if (!c.info.Step(step) || ahead > INT64_MAX / 4 || ahead < INT64_MIN / 4) {
                // With a null base the candidate keeps group 0, and its expression stays in the
                // loop.
                GoLoopOptimizerState::DeferDelete(c.base);
                c.base = nullptr;
                continue;
            }
            c.constant = static_cast<int64_t>(ahead);
        }
        c.group = 0;
        // Members of a group differ only in their constants. p + i * 4 and p + i * 4 + 8 share the
        // base p + i * 4, so one counter serves both and the second reads it with 8 added.
        for (size_t g = 0; g < firsts.size() && !c.group; ++g) {
            const Candidate* first = firsts[g];
            if (first->info.Counter() == c.info.Counter() &&
                first->info.Multiplier() == c.info.Multiplier() &&
                first->expression->Type()->IsIdentical(c.expression->Type()) &&
                first->base->Equals(c.base))
                c.group = static_cast<uint32_t>(g + 1);
        }
        if (!c.group) {
            // The list points into candidates, which therefore must not grow or be reordered from
            // here on.
            firsts.push_back(&c);
            c.group = static_cast<uint32_t>(firsts.size());
        }
    }
    bool changed = false;
    for (size_t g = 0; g < firsts.size(); ++g) {
        const Candidate& first = *firsts[g];
        PaType* type = first.expression->Type()->Unqualified();
        bool accepted = control != nullptr;
        // The target is asked about each member, and one refusal drops the whole group: its
        // members share a single variable, so it has to suit all of them.
        for (const Candidate& c : candidates) {
            if (accepted && c.group == g + 1)
                accepted = control->NewCounterType(GoCvmAdapter(c.expression)) != nullptr;
        }
        PaType* counterType = accepted ? control->NewCounterType(GoCvmAdapter(first.expression))
                                       : nullptr;
        int64_t step = 0;
        if (!counterType || !counterType->IsIdentical(type) || !first.info.Step(step))
            continue;
        // A pointer steps by offsets of the type its element address adds.
        PaType* index = nullptr;
        // The index type can be read only from a pointer addition at the top of the leader. A
        // pointer of another form, such as a cast, gives none, and its group is skipped.
        if (type->AsPointer()) {
            const GoExprCvm* offset =
                first.expression->Kind() == K::kPtrAdd ? first.expression->Op2() : nullptr;
            index = offset && offset->Type()->AsInteger() ? offset->Type()->Unqualified() : nullptr;
            if (!index)
                continue;
        }
        // One iteration moves the counter by its step and the expression by multiplier times as
        // much: step 2 and multiplier 4 give t += 8.
        Wide increment = Wide(step) * first.info.Multiplier();
        if (increment > INT64_MAX / 4 || increment < INT64_MIN / 4)
            continue;
        // t = base + constant in front of the loop, t += step at the latch.
        GoVarAddrCvm* address = maker.NewTemporaryAddr(type, false);
        GoVar* temporary = address->Variable();
        // Builds a new load on each call, because a node has one parent and cannot be shared
        // between the places that read t.
        auto load = [&] {
            return GoCvm::NewLoad(type, GoCvm::NewVarAddr(temporary, address->Type()), nullptr, 0);
        };
        // In front of the loop the counter's variable still holds its start value, so the base
        // evaluated there is the first iteration's value without its constant. It is cloned
        // because the original is released with the candidates below.
        GoExprCvm* start = AddOffset(first.base->Clone(maker), first.constant, type, index);
        GoRootCvm* set = GoCvm::NewExprStatement(GoCvm::NewStore(type, address, start, nullptr, 0));
        set->InsertBefore(preheaderExit);
        set->SetBlock(preheaderExit->Block());
        GoExprCvm* stepped = AddOffset(load(), static_cast<int64_t>(increment), type, index);
        GoRootCvm* advance = GoCvm::NewExprStatement(GoCvm::NewStore(
            type, GoCvm::NewVarAddr(temporary, address->Type()), stepped, nullptr, 0));
        // The step goes behind the latch's ordinary roots and in front of its closing jumps.
        // Everything earlier in the iteration still reads the old t, which is what the adjustment
        // for afterStep candidates relies on.
        advance->InsertAfterRootOf(shape.latchRoot);
        advance->SetBlock(shape.latch);
        for (Candidate& c : candidates) {
            if (c.group != g + 1)
                continue;
            // t already contains the leader's constant, so a member adds only the difference. With
            // a leader constant of 8 and a member constant of 0, the member reads t - 8.
            GoExprCvm* value = AddOffset(load(), c.constant - first.constant, type, index);
            GoLoopOptimizerState::DeferDelete(c.expression->ReplaceWith(value));
            c.expression = nullptr;
        }
        changed = true;
    }
    for (Candidate& c : candidates)
        GoLoopOptimizerState::DeferDelete(c.base);
    // The new variable and its stores are unknown to the data flow computed before, so it must not
    // be used as it stands.
    if (changed)
        function.MarkDataFlowStale();
    return changed;
}

} // namespace

// Splits a linear expression into base + constant without changing it. (i + 3) * 4 + 5 gives the
// constant 3 * 4 + 5 = 17 and the base i * 4. The base is a new tree that the caller must release;
// null means that the expression cannot be split.
GoExprCvm* GoLoopCounterRewrite::SplitConstant(GoExprCvm* expression, GoInductionVariable* counter,
                                               GoLoopInfo* info, GoMaker& maker,
                                               int64_t& constant) {
    constant = 0;
    if (!expression || !counter || !info)
        return nullptr;
    struct Item {
        const GoExprCvm* node;
        Wide scale;
    };
    // Pre-order with the factor by which each node's value enters the whole.
    std::vector<Item> stack{{expression, 1}};
    std::vector<const GoExprCvm*> constants;
    Wide sum = 0;
    const Wide limit = Wide(1) << 40;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const GoExprCvm* node = item.node;
        Wide scale = item.scale;
        // The factor is checked as each node is taken up. At most 2^40 times a 64-bit constant
        // stays far inside 128 bits, so neither the next factor nor a product added to the sum can
        // overflow.
        if (scale > limit || scale < -limit)
            return nullptr;
        const GoExprCvm* a = node->Op1();
        const GoExprCvm* b = node->Op2();
        int32_t kind = node->Kind();
        if (const GoConstCvm* c = node->AsConst()) {
            if (!node->Type()->AsInteger())
                return nullptr;
            sum += scale * Wide(c->Value64());
            constants.push_back(node);
            continue;
        }
        GoLoopCounterInfo d;
        // Where the load stands the counter may already have stepped, which its description shows
        // as an offset. With offset 1 the load yields counter + 1 in the loop, but the same load
        // in front of the loop reads the start value, so 1 times the factor moves into the
        // constant.
        if (kind == K::kLoad && info->IsCounterLinear(node, d, 1)) {
            // A counter of the loop, this one or one that steps with it,
            // stays in the base and reads its start in front of the loop.
            const GoIndExprCvm* load = node->AsIndExpr();
            const GoInductionVariable* read = d.Counter();
            if (!read || read->loop != counter->loop || d.HasMultiplier() || !d.IsExact() ||
                d.IsConverted() || !load->HasVariable() || load->Variable() != read->variable ||
                !load->AccessesWholeVariable())
                return nullptr;
            sum += scale * Wide(d.OffsetValue());
            continue;
        }
        switch (kind) {
        case K::kAdd:
        case K::kSub:
        case K::kPtrAdd:
            // The removal below replaces a parent by its other operand, which works once per
            // parent. Two constants under one node would need it twice.
            if (a->AsConst() && b->AsConst())
                return nullptr;
            stack.push_back({b, kind == K::kSub ? -scale : scale});
            stack.push_back({a, scale});
            continue;
        case K::kNeg:
            stack.push_back({a, -scale});
            continue;
        case K::kMul:
        case K::kShl:
            if (const GoConstCvm* c = b->AsConst()) {
                int64_t factor = c->Value64();
                // A shift by n counts as a multiplication by 2^n, so x << 3 passes the factor 8
                // down to x. Only counts from 0 to 30 are taken.
                if (kind == K::kShl) {
                    if (factor < 0 || factor > 30)
                        return nullptr;
                    factor = int64_t(1) << factor;
                }
                stack.push_back({a, scale * factor});
                continue;
            }
            break;
        case K::kCast:
            // A cast that changes the width is not looked through: the narrower side may wrap, and
            // then a constant inside it is not the same as one outside. Such a cast passes only if
            // it is invariant as a whole.
            if (SameWidthScalar(node->Type(), a->Type())) {
                stack.push_back({a, scale});
                continue;
            }
            break;
        default:
            break;
        }
        // An invariant part has the same value in front of the loop as inside it, so it stays in
        // the base unchanged.
        if (info->IsInvariant(node))
            continue;
        if (kind == K::kLoad || kind == K::kCast || kind == K::kMul || kind == K::kShl)
            return nullptr;
        GeCheck(false, "Illegal operation in Loop Counter");
        return nullptr;
    }
    if (sum > limit * limit || sum < -limit * limit)
        return nullptr;
    constant = static_cast<int64_t>(sum);
    // The base: a copy without the constants that were moved out.
    GoExprCvm* base = expression->Clone(maker);
    if (!base)
        return nullptr;
    std::unordered_map<const GoCvm*, GoExprCvm*> copyOf;
    // The clone has the same shape as the original, so walking both in step pairs each node with
    // its copy. This has to happen before the first constant is removed, because afterwards the
    // shapes differ.
    for (GoCvm *o = expression->FirstLeaf(), *c = base->FirstLeaf(); o && c;
         o = o->NextPostOrder(), c = c->NextPostOrder()) {
        copyOf[o] = c->AsExpr();
        if (o == expression)
            break;
    }
    // Innermost first: a parent is still in place when its constant goes.
    for (auto it = constants.rbegin(); it != constants.rend(); ++it) {
        const GoExprCvm* original = *it;
        GoExprCvm* copy = copyOf[original];
        GoCvm* parent = original == expression ? nullptr : original->Parent();
        GoExprCvm* copyParent = parent ? copyOf[parent] : nullptr;
        int32_t kind = parent ? parent->Kind() : -1;
        bool second = parent && parent->Op2() == original;
        // A constant that is the second operand of an addition or subtraction, or the first of an
        // addition, vanishes together with its parent: x - 5 becomes x. Elsewhere an operand must
        // remain, so 5 - x becomes 0 - x.
        if (copyParent && (kind == K::kPtrAdd || kind == K::kAdd || kind == K::kSub) &&
            (second || kind == K::kAdd)) {
            GoExprCvm* other = second ? copyParent->Op1() : copyParent->Op2();
            // The operand that stays is cut out first; otherwise it would be deleted along with
            // the parent below.
            other->CutSelf();
            if (copyParent == base)
                base = other;
            else
                copyParent->ReplaceWith(other);
            GoDeleteTrees(nullptr, copyParent);
        } else {
            GoExprCvm* zero = NewConst(0, copy->Type());
            if (copy == base)
                base = zero;
            else
                copy->ReplaceWith(zero);
            GoDeleteTrees(nullptr, copy);
        }
    }
    return base;
}

namespace {

// A loop whose back edge comes from a block of an inner loop gets a latch
// block of its own, [label; goto header], where its new counters can step
// once per iteration.
void SeparateLatch(GoLoop* loop, GoFunction& function, GoLoopOptimizerState& state) {
    GoBasicBlock* header = loop->Header();
    GoBasicBlock* latch = nullptr;
    GoLabelCvm* label = header ? header->Label() : nullptr;
    // Acts on just the case that Prepare rejects, a single latch that lies in another loop. A
    // latch of the loop's own needs no extra block.
    if (!label || !GoLoopSingleLatch(loop, latch) || !latch || latch->Loop() == loop)
        return;
    GoRootCvm* last = latch->Last();
    GoJumpCvm* jump = last ? last->AsJump() : nullptr;
    // The back edge may be either of the two closing jumps: the last root, or the jump before it
    // when the last one goes elsewhere.
    if (jump && jump->Target() != label) {
        GoRootCvm* before = BeforeLast(latch);
        jump = before ? before->AsJump() : nullptr;
    }
    if (!jump || jump->Target() != label)
        return;
    GoLabelCvm* own = GoCvm::NewLabel();
    GoJumpCvm* back = GoCvm::NewGoto(label);
    GoBasicBlock* block = function.CtrlFlow()->NewBlockAfter(latch);
    block->PushBack(own);
    own->SetBlock(block);
    block->PushBack(back);
    back->SetBlock(block);
    block->SetMark(0, GoLoopOptimizerState::kKeptBlock);
    // Only the back edge is redirected. The inner loop's other jumps stay, so the new block runs
    // once for each return to the header.
    jump->SetTarget(own);
    state.Changed();
}

// Under the speed goal a loop whose test may fail on entry gets a guard in
// front of it, so that it is known to be entered.
void Guard(GoLoop* loop, GoLoopInfo* info, GoLoopMaker& maker, GoFunction& function,
           GoLoopOptimizerState& state) {
    // Nothing to do when the loop is already known to be entered or its trip count is known. With
    // several exits there is no single test that decides about entry.
    if (info->IsCounted() || info->TripCount() || info->ExitCount() != 1)
        return;
    GoBasicBlock* header = loop->Header();
    GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit || preheaderExit->Kind() != K::kGoto ||
        preheaderExit->AsJump()->Target() != header->Label())
        return;
    GoBasicBlock* preheader = preheaderExit->Block();
    if (!preheader || !preheader->DominatorNode())
        return;
    // The header is its test: a conditional jump and a goto, one leaving.
    GoRootCvm* first = header->First();
    // The header may hold nothing but its label, sync roots and the two jumps. Any other work
    // there would have to run before the exit is taken, and the guard would skip it.
    GoRootCvm* test = first ? first->NextIn(first) : nullptr;
    while (test && test->Kind() == K::kSync)
        test = test->NextIn(first);
    GoRootCvm* after = test ? test->NextIn(first) : nullptr;
    if (!test || test->Kind() != K::kJumpIfTrue || !after || after->Kind() != K::kGoto ||
        after->NextIn(first))
        return;
    GoJumpCvm* conditional = test->AsJump();
    GoJumpCvm* jump = after->AsJump();
    bool leavesOnTrue = info->IsExitJump(conditional);
    if (leavesOnTrue == info->IsExitJump(jump))
        return;
    GoLabelCvm* exitLabel = leavesOnTrue ? conditional->Target() : jump->Target();
    // The condition is evaluated once more in front of the loop, so it must have no side effects
    // and must not be too large to duplicate.
    GoExprCvm* condition = conditional->Op1();
    if (!condition || !condition->AsCmp() || condition->Complexity() > 14 ||
        GoHasSideEffects(condition))
        return;
    GoExprCvm* entry = nullptr;
    // The trip count tree only shows that one can be built, and is released at once. If so, the
    // entry condition is taken from the loop information; the fallback below copies the loop's own
    // test.
    if (GoExprCvm* count = info->CloneTripCountExpr(maker)) {
        GoLoopOptimizerState::DeferDelete(count);
        entry = info->CloneEntryCondition(maker);
    }
    if (!entry) {
        entry = condition->Clone(maker);
        if (!entry)
            return;
        // The guard's condition must be true when the loop is entered. A test that leaves on i >=
        // n is therefore turned into i < n.
        if (leavesOnTrue)
            GoCvm::NegateComparisonKind(entry);
    }
    GoCtrlFlow* flow = function.CtrlFlow();
    GoLabelCvm* guardLabel = GoCvm::NewLabel();
    GoLabelCvm* enterLabel = GoCvm::NewLabel();
    // The path becomes preheader, guard, enter, header. The enter block leaves a place between the
    // guard and the loop that is reached only when the loop runs.
    GoBasicBlock* guard = flow->NewBlockAfter(preheader);
    GoBasicBlock* enter = flow->NewBlockAfter(guard);
    auto put = [](GoBasicBlock* block, GoRootCvm* root) {
        block->PushBack(root);
        root->SetBlock(block);
    };
    put(guard, guardLabel);
    put(guard, GoCvm::NewCondJump(K::kJumpIfTrue, enterLabel, entry));
    put(guard, GoCvm::NewGoto(exitLabel));
    put(enter, enterLabel);
    put(enter, GoCvm::NewGoto(header->Label()));
    preheaderExit->AsJump()->SetTarget(guardLabel);
    state.Changed();
    // Besides recording that the loop is entered, this makes a second call with the same
    // information return at the top, so that no second guard is built.
    info->SetCounted();
}

// The integer width of a type, 0 for anything else.
int IntegerWidth(const PaType* type) {
    // Counts the bits of max - min: for -128..127 the span is 255, which gives 8. Pointers are
    // excluded by hand because GoIntegerLimits reports a range for them. Types wider than 32 bits
    // give 0, so they never count as the wider type in the fold.
    int64_t min = 0;
    int64_t max = 0;
    if (!type || type->AsPointer() || !GoIntegerLimits(type, min, max))
        return 0;
    int width = 0;
    for (uint64_t span = static_cast<uint64_t>(max - min); span; span >>= 1)
        ++width;
    return width;
}

// The load under (B)x when x is a whole variable of type A and B is wider
// than A; null otherwise.
GoExprCvm* WidenedLoad(GoExprCvm* cast, const PaType* a) {
    if (!cast || cast->Kind() != K::kCast || IntegerWidth(cast->Type()) <= IntegerWidth(a))
        return nullptr;
    GoExprCvm* load = cast->Op1();
    const GoIndExprCvm* access = load ? load->AsIndExpr(K::kLoad) : nullptr;
    if (!access || !access->HasVariable() || !access->AccessesWholeVariable() ||
        !access->Variable()->Type()->Unqualified()->IsIdentical(const_cast<PaType*>(a)) ||
        !load->Type()->Unqualified()->IsIdentical(const_cast<PaType*>(a)))
        return nullptr;
    return load;
}

// Inside the values linear in a counter, (A)((B)x + c) with B wider than A
// and x a whole variable of type A becomes x + c in A, c wrapped into A, and
// (A)(B)x becomes x. Only when the exit test compares such a value.
bool FoldCasts(GoLoop* loop, GoLoopInfo* info, GoFunction& function) {
    // The fold holds because addition wraps the same way before and after narrowing. With an
    // unsigned 8-bit A, x = 250 and c = 300, the original gives 550 mod 256 = 38. Wrapped, c is
    // 44, and 250 + 44 = 294 mod 256 is 38 as well.
    LoopShape shape;
    GoLoopScanResult* scan = info->Scan();
    if (!scan || !Prepare(loop, info, function, shape) || !shape.exitBlock)
        return false;
    GoRootCvm* last = shape.exitBlock->Last();
    GoRootCvm* test = last && last->Kind() == K::kGoto ? BeforeLast(shape.exitBlock) : nullptr;
    GoExprCvm* compare = IsConditionalJump(test) ? test->Op1() : nullptr;
    if (!compare || !compare->AsCmp() || !compare->Op1() || !compare->Op2())
        return false;
    auto linear = [&](const GoExprCvm* operand) {
        GoLoopCounterInfo found;
        const GoExprCvm* e = static_cast<const GoCvm*>(operand)->SkipTrivialOpsConst()->AsExpr();
        return e && info->IsCounterLinear(e, found, 1) && found.Counter();
    };
    if (!linear(compare->Op1()) && !linear(compare->Op2()))
        return false;
    struct Fold {
        GoExprCvm* node;
        GoExprCvm* load;
        const GoConstCvm* constant;
    };
    // Folds are only collected during the walk and applied after it. Replacing a node at once
    // would pull the tree from under the post-order walk and leave the descriptions keyed by nodes
    // that are gone.
    std::vector<Fold> folds;
    std::unordered_map<const GoCvm*, GoLoopCounterInfo> described;
    for (GoBasicBlock* block : shape.blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            int32_t kind = root->Kind();
            GoExprCvm* top = (kind == K::kJumpIfTrue || kind == K::kJumpIfFalse ||
                              kind == K::kSwitch || kind == K::kExprStatement ||
                              kind == K::kReturnValue)
                                 ? root->Op1()
                                 : nullptr;
            if (!top)
                continue;
            scan->DescribeAll(top, loop, described);
            for (GoCvm* node = top->FirstLeaf(); node && !described.empty();
                 node = node->NextPostOrder()) {
                GoExprCvm* e = node->AsExpr();
                PaType* a = e && e->Kind() == K::kCast ? e->Type()->Unqualified() : nullptr;
                GoExprCvm* inner = a && IntegerWidth(a) ? e->Op1() : nullptr;
                GoExprCvm* load = nullptr;
                const GoConstCvm* constant = nullptr;
                // The constant is assigned last in the condition, so it stays null whenever the
                // plain (A)(B)x branch is taken, and the fold then adds nothing.
                if (inner && inner->Kind() == K::kAdd && inner->Op2() &&
                    IntegerWidth(inner->Type()) > IntegerWidth(a) &&
                    (constant = inner->Op2()->AsConst()) != nullptr)
                    load = WidenedLoad(inner->Op1(), a);
                else if (inner)
                    load = WidenedLoad(inner, a);
                if (load && described.count(load))
                    folds.push_back({e, load, constant});
                if (node == top)
                    break;
            }
        }
    }
    for (const Fold& fold : folds) {
        PaType* a = fold.node->Type()->Unqualified();
        // The load is cut out before the cast around it is replaced, since it lives on in the new
        // value while the rest is deleted.
        fold.load->CutSelf();
        GoExprCvm* value = fold.load;
        int64_t c = fold.constant ? GoWrapToType(fold.constant->Value64(), a) : 0;
        // Wrapping can turn the constant into 0, as 256 does in an 8-bit type; then x alone is the
        // result.
        if (c != 0)
            value = GoCvm::NewAdd(value, NewConst(c, a));
        GoLoopOptimizerState::DeferDelete(fold.node->ReplaceWith(value));
    }
    return !folds.empty();
}

} // namespace

void GoLoopCounterRewrite::SecondPhase(GoLoop* loop, GoLoopInfo* info,
                                       const GoOptimizeSettings& settings, GoLoopMaker& maker,
                                       GoFunction& function, GoLoopOptimizerState& state) {
    if (settings.NoGoal())
        return;
    // The casts go first, while the flows still describe the loop's blocks.
    if (FoldCasts(loop, info, function))
        state.Changed();
    Guard(loop, info, maker, function, state);
    SeparateLatch(loop, function, state);
}

// Runs the new counters first, then tries to turn the exit test into a countdown. Every condition
// is checked before the down-counter's variable is made, so a return on the way leaves the old
// exit test working.
void GoLoopCounterRewrite::ThirdPhase(GoLoop* loop, GoLoopInfo* info,
                                      const GoOptimizeSettings& settings, GoLoopMaker& maker,
                                      GoFunction& function, GoLoopOptimizerState& state,
                                      GoLoopInfo*) {
    GoBasicBlock* header = loop->Header();
    GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit || preheaderExit->Kind() != K::kGoto)
        return;
    LoopShape shape;
    if (!Prepare(loop, info, function, shape))
        return;
    // Under the speed goal values linear in a counter get counters of their
    // own.
    if (settings.Goal() == GoOptimizeSettings::kSpeed &&
        NewCounters(loop, info, maker, function, preheaderExit, shape, info->ExitCounter()))
        state.Changed();
    if (!shape.exitBlock)
        return;
    GoJumpCvm* exitJump = info->ExitJump();
    // The blocks include those of inner loops, so the exit block's loop is compared here. A test
    // inside an inner loop would run at another rate than the step at the latch.
    if (!exitJump || exitJump->Block() != shape.exitBlock || !info->HasSingleCountedExit() ||
        shape.exitBlock->Loop() != loop)
        return;
    GoCmpCvm* compare = exitJump->Op1() ? exitJump->Op1()->AsCmp() : nullptr;
    GoInductionVariable* counter = info->ExitCounter();
    if (!compare || !counter || !counter->variable)
        return;
    // The counter's increments: one store on the back edge, or the stores of
    // an unrolled body that each add a constant.
    std::vector<const GoRootCvm*> increments;
    bool allStepped = true;
    for (GoBasicBlock* block : shape.blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            GoExprCvm* e = root->Kind() == K::kExprStatement ? root->Op1() : nullptr;
            GoIndExprCvm* store = e ? e->AsIndExpr(K::kStore) : nullptr;
            if (store && store->HasVariable() && store->Variable() == counter->variable) {
                increments.push_back(root);
                allStepped = allStepped && IsIncrement(store, nullptr);
            }
        }
    }
    if (increments.empty() || (increments.size() > 1 && !allStepped))
        return;
    // The exit jump is skipped like the increments, because its reads of the old counter disappear
    // when the compare is replaced.
    increments.push_back(exitJump);
    int otherUses = 0;
    if (!CountOtherUses(shape, counter->variable, increments, otherUses))
        return;
    GoTargetControlAdvanced* control = function.TargetControl();
    uint32_t limit = control ? control->CounterNestLimit() : 0;
    // If the old counter is needed after the loop or elsewhere in it, it stays and the
    // down-counter comes on top. That is accepted only while the target's limit exceeds the
    // nesting depth.
    bool limitAllows = limit != 0 && limit > info->NestDepth();
    if (!info->IsLoopLocal(counter->variable) && !limitAllows)
        return;
    if (otherUses > 0 && !limitAllows)
        return;

    // The count N.
    uint64_t trips = 0;
    bool constant = false;
    GoExprCvm* count = nullptr;
    PaType* type = info->CounterType();
    if (const SsValue* tripCount = info->TripCount()) {
        trips = tripCount->ToWord(0) | (uint64_t(tripCount->ToWord(1)) << 32);
        constant = true;
    } else {
        // A computed count is used only if the loop is known to be entered. A count that turned
        // out to be 0 could be stepped past 0, and the test against 0 would miss it.
        if (!info->IsCounted())
            return;
        count = info->CloneTripCountExpr(maker);
        if (!count)
            return;
        type = count->Type();
    }
    if (!type || !type->AsInteger())
        return;
    // The count is the number of times the test lets the loop go on. With a count of 3 and the
    // test before the step, t starts at 3 and the test sees 3, 2, 1, 0. If the step comes first, t
    // must start at 4 for the test to see the same values.
    bool afterLatch = GoBasicBlock::Dominates(shape.latch, exitJump->Block());
    if (constant) {
        if (trips == 0)
            return;
        uint64_t needed = afterLatch ? trips + 1 : trips;
        // A smaller type where the count fits and the target agrees.
        for (PaType* smaller = type->NextLesserInteger(); smaller;
             smaller = smaller->NextLesserInteger()) {
            int64_t min = 0;
            int64_t max = 0;
            if (!GoIntegerLimits(smaller, min, max) || needed > static_cast<uint64_t>(max) ||
                !control || !control->PrefersNarrowerCounter(smaller))
                break;
            type = smaller;
        }
        int64_t min = 0;
        int64_t max = 0;
        if (!GoIntegerLimits(type, min, max) || needed > static_cast<uint64_t>(max) + 1)
            return;
        count = NewConst(GoWrapToType(static_cast<int64_t>(needed), type), type);
    } else if (afterLatch) {
        count = GoCvm::NewAdd(count, NewConst(1, type));
    }

    // t = N at the preheader's end, t = t - 1 at the latch, exit at t == 0.
    GoVarAddrCvm* address = maker.NewTemporaryAddr(type, false);
    GoVar* temporary = address->Variable();
    GoRootCvm* set = GoCvm::NewExprStatement(GoCvm::NewStore(type, address, count, nullptr, 0));
    set->InsertBefore(preheaderExit);
    set->SetBlock(preheaderExit->Block());
    GoExprCvm* decremented =
        GoCvm::NewAdd(GoCvm::NewLoad(type, GoCvm::NewVarAddr(temporary, address->Type()), nullptr, 0),
                      NewConst(-1, type));
    GoRootCvm* step = GoCvm::NewExprStatement(
        GoCvm::NewStore(type, GoCvm::NewVarAddr(temporary, address->Type()), decremented, nullptr, 0));
    // Goes directly behind latchRoot and so in front of any counter steps NewCounters placed
    // there. Their order does not matter, as each step reads and writes only its own variable.
    step->InsertAfterRootOf(shape.latchRoot);
    step->SetBlock(shape.latch);
    bool leavesOnTrue = info->IsExitJump(exitJump);
    GoExprCvm* test = GoCvm::NewCompare(
        leavesOnTrue ? K::kEq : K::kNe, 0,
        GoCvm::NewLoad(type, GoCvm::NewVarAddr(temporary, address->Type()), nullptr, 0),
        NewConst(0, type));
    // Only the compare is exchanged; the jump keeps its kind and target. The old counter's
    // increments stay in the loop, without a reader there if no other use was found.
    GoLoopOptimizerState::DeferDelete(compare->ReplaceWith(test));
    state.Changed();
}
