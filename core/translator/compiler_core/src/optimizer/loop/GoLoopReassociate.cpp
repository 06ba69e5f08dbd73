// Invariant reassociation: inside loops, the operands of a chain of one
// associative integer operator, and the offsets of a chain of pointer
// additions, are regrouped so that the operands that do not change in the
// loop are combined first. The combined part is then a loop-invariant
// subexpression that code motion can take out of the loop.

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/qor_specific/PaQorViews.h"

#include <utility>
#include <vector>

using K = GoCvmConstants;

namespace {

// Regroups expression trees in place, guided by the level the scan gives each operand: the loop in
// which it keeps its value, or null when there is none. Integer chains are handled one pair of
// nodes at a time, while a chain of pointer additions is collected and sorted as a whole. Nothing
// is moved out of a loop here; the pass only reports to the state that trees have changed.
class GoInvariantReassociation {
public:
    GoInvariantReassociation(GoFunction& function, GoLoopScanResult& scan,
                             GoLoopOptimizerState& state, GoLoop* top)
        : function_(function), scan_(scan), state_(state), top_(top) {}

    void ScanBlocks();

private:
    void ScanExpression(GoExprCvm* expression, GoLoop* loop);
    void Reassociate(GoExprCvm* node, GoExprCvm* operand);
    // A constant first operand goes second.
    static void SwapOperands(GoExprCvm* node);
    void SortPointerOffsets(GoExprCvm* top);

    GoLoop* Level(const GoExprCvm* expression) const { return scan_.InvarianceLoop(expression); }
    // An expression invariant in an outer loop is invariant in the loops inside it too, so
    // containing the loop is enough and equality is not required.
    bool IsInvariantIn(const GoExprCvm* expression, const GoLoop* loop) const {
        GoLoop* level = Level(expression);
        return level && level->Contains(loop);
    }
    // a is b or encloses it.
    static bool Encloses(const GoLoop* a, const GoLoop* b) { return GoBlockTree::IsAncestorOf(a, b); }

    GoFunction& function_;
    GoLoopScanResult& scan_;
    GoLoopOptimizerState& state_;
    GoLoop* top_;
};

// These operators are commutative as well as associative, and the exchanges below need both.
// Subtraction, division and shifts are left out because regrouping would change their result.
bool IsChainKind(int32_t kind) {
    return kind == K::kAdd || kind == K::kMul || kind == K::kAnd || kind == K::kOr ||
           kind == K::kXor;
}

bool IsIntegerNode(const GoExprCvm* node) {
    return node && node->Type() && node->Type()->AsInteger();
}

void GoInvariantReassociation::ScanBlocks() {
    GoCtrlFlow* flow = function_.CtrlFlow();
    GoBlockTree* dominators = flow ? flow->DominatorTree() : nullptr;
    if (!dominators)
        return;
    // In post-order the dominated blocks come before their dominator and the root of the tree
    // comes last, which is where the walk ends.
    for (GoBlockTree* node = dominators->FirstPostOrder(); node;
         node = node->NextPostOrder(dominators)) {
        GoBasicBlock* block = node->Block();
        GoLoop* loop = block ? block->Loop() : nullptr;
        // Blocks that belong directly to the top of the loop tree have no loop around them that an
        // operand could be taken out of.
        if (!loop || loop == top_)
            continue;
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            int32_t kind = it.current->Kind();
            if (kind != K::kJumpIfTrue && kind != K::kSwitch && kind != K::kReturnValue &&
                kind != K::kExprStatement)
                continue;
            GoRootExprCvm* holder = it.current->AsRootExpr();
            if (holder && holder->Expression())
                ScanExpression(holder->Expression(), loop);
        }
        if (node == dominators)
            break;
    }
}

void GoInvariantReassociation::ScanExpression(GoExprCvm* expression, GoLoop* loop) {
    GoCvm* node = expression->FirstLeaf();
    while (node) {
        GoExprCvm* e = node->AsExpr();
        // A chain that is already invariant as a whole is left as it is, since nothing in it has
        // to be separated from a changing operand.
        if (e && IsChainKind(e->Kind()) && IsIntegerNode(e) && !IsInvariantIn(e, loop)) {
            Reassociate(e, e->Op1());
            // The second operand is read only now, because the first call may have exchanged the
            // operands of this node.
            Reassociate(e, e->Op2());
        } else if (e && e->Kind() == K::kPtrAdd && e->SkipTrivialOps() == e) {
            // A pointer addition that is the base of another one is skipped here, so the chain is
            // sorted once, from its topmost addition, and with all its offsets.
            GoCvm* above = e->SkipTrivialParents();
            GoCvm* parent = above ? above->Parent() : nullptr;
            if (!parent || parent->Kind() != K::kPtrAdd || parent->Op1() != above)
                SortPointerOffsets(e);
        }
        if (node == expression)
            break;
        node = node->NextPostOrder();
    }
}

// The operators reaching this point are commutative, so the value stays the same. The place
// matters to the linear description of a product, which takes a constant factor only as the second
// operand.
void GoInvariantReassociation::SwapOperands(GoExprCvm* node) {
    GoExprCvm* a = node->Op1();
    GoExprCvm* b = node->Op2();
    if (a && b && a->AsConst() && !b->AsConst())
        a->SwapWith(b);
}

// Takes node as (x op y) op c, with the inner operation on either side, and exchanges c with x or
// y so that c joins the operand that stays inside. With i changing in the loop and a invariant, (i
// + a) + 4 has no level for i, so i and 4 change places; ordering the constant then gives (a + 4)
// + i, whose first part is invariant.
void GoInvariantReassociation::Reassociate(GoExprCvm* node, GoExprCvm* inner) {
    if (!inner || inner->Kind() != node->Kind() || !inner->Type() ||
        !inner->Type()->IsIdentical(node->Type()))
        return;
    GoExprCvm* c = node->Op1() == inner ? node->Op2() : node->Op1();
    GoExprCvm* x = inner->Op1();
    GoExprCvm* y = inner->Op2();
    // Operands of the node's own type only: no conversion hides between them.
    for (const GoExprCvm* operand : {c, x, y}) {
        if (!operand || !operand->Type() || !operand->Type()->IsIdentical(node->Type()))
            return;
    }
    GoLoop* lc = Level(c);
    // When c itself changes in the loop, bringing it into the inner operation would gain nothing.
    if (!lc)
        return;
    GoLoop* lx = Level(x);
    GoLoop* ly = Level(y);
    GoExprCvm* other = nullptr;
    if (lx) {
        if (!ly || Encloses(ly, lc))
            other = y;
        else if (Encloses(lx, lc))
            other = x;
    } else {
        other = x;
    }
    if (!other)
        return;
    c->SwapWith(other);
    SwapOperands(inner);
    SwapOperands(node);
    state_.Changed();
}

// The base and the additions stay in place and only the offsets move between them, so the sum is
// the same. In (p + i) + a with i changing and a invariant, the pairs are a, then i; they are
// exchanged, and the tree becomes (p + a) + i, where p + a can be invariant.
void GoInvariantReassociation::SortPointerOffsets(GoExprCvm* top) {
    // (level, offset) from the top of the chain down to the base.
    std::vector<std::pair<GoLoop*, GoExprCvm*>> pairs;
    std::vector<GoExprCvm*> chain;
    for (GoCvm* node = top; node && node->Kind() == K::kPtrAdd;) {
        GoExprCvm* e = node->AsExpr();
        GoExprCvm* offset = e->Op2();
        // Leaving here is possible at any link because the tree has not been touched yet; the
        // sorting below works on the pairs alone.
        if (!offset || !e->Op1())
            return;
        chain.push_back(e);
        pairs.emplace_back(Level(offset), offset);
        node = e->Op1()->SkipTrivialOps();
    }
    if (pairs.size() < 2)
        return;
    auto isConstant = [](const GoExprCvm* e) { return e->Kind() == K::kConst; };
    // From the innermost position outwards, each against every position above
    // it, nearest first.
    for (size_t k = pairs.size(); k-- > 0;) {
        for (size_t j = k; j-- > 0;) {
            auto& pk = pairs[k];
            auto& pj = pairs[j];
            // Of two offsets that are not constants, the one without a level moves up, away from
            // the base. When both have a level, the one whose loop encloses the other's moves
            // towards the base, so that the base and that offset can form a sum that is invariant
            // further out.
            bool exchange = false;
            if (isConstant(pk.second) && !isConstant(pj.second))
                exchange = true;
            else if (!isConstant(pk.second) && pj.first && !pk.first)
                exchange = true;
            else if (!isConstant(pk.second) && pj.first && pk.first && pj.first != pk.first &&
                     Encloses(pj.first, pk.first) && !isConstant(pj.second))
                exchange = true;
            if (exchange)
                std::swap(pk, pj);
        }
    }
    bool changed = false;
    for (size_t i = 0; i < chain.size(); ++i) {
        GoExprCvm* wanted = pairs[i].second;
        // The offset is read from the tree again at each position, because an earlier exchange may
        // have put another one here. Each exchange settles position i and sends the displaced
        // offset to where the wanted one was, so one pass is enough.
        GoExprCvm* current = chain[i]->Op2();
        if (current != wanted) {
            current->SwapWith(wanted);
            changed = true;
        }
    }
    if (changed)
        state_.Changed();
}

} // namespace

// The scan must match the trees as they stand, since the levels of loads are looked up by node.
void GoReassociateInvariants(GoFunction& function, GoLoopOptimizerState& state, GoLoop* top,
                             GoLoopScanResult& scan) {
    GoInvariantReassociation(function, scan, state, top).ScanBlocks();
}
