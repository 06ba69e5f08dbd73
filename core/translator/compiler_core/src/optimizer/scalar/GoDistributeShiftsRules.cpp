// DistributeShifts: the rules that fold constants, put operators in a
// canonical association, remove operations that leave the demanded bits
// alone, combine the constants of operator chains, merge shifts through a
// chain and distribute a shift over a logic tree of shifts.

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoDistributeShiftsBits.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "util/GeCheck.h"

#include <vector>

using namespace dshift;

namespace {

// Searches down a chain stop here: chains are short after the bottom-up
// walk, a longer one is left as it is.
constexpr int kMaxDepth = 64;

// The node's place: its parent and operand position (0 when detached).
struct Place {
    GoCvm* parent = nullptr;
    int position = 0;
};

// Cut reports the operand position it freed, so Attach can later put a node back into exactly that
// slot. A node without a parent gives an empty Place.
Place Detach(GoExprCvm* node) {
    Place place;
    if (node->IsAttached()) {
        place.parent = node->Parent();
        node->Cut(&place.position);
    }
    return place;
}

// An empty Place makes this a no-op. The rules can therefore rewrite a root node too, and callers
// must go on with the returned pointer, since no parent then leads to the new top.
void Attach(GoExprCvm* node, const Place& place) {
    if (place.parent && place.position)
        node->PasteUnder(place.parent, place.position);
}

// Puts now (detached) in old's place; old stays alive, detached.
void Put(GoExprCvm* old, GoExprCvm* now) {
    Attach(now, Detach(old));
}

// The other of and and or.
int32_t Dual(int32_t kind) {
    return kind == GoCvm::kAnd ? GoCvm::kOr : GoCvm::kAnd;
}

// Evaluates x kind y on raw bits. Sums and products wrap to the width of type: on 8 bits, 200 +
// 100 gives 300 & 0xff = 44. The bitwise kinds cannot set a bit that both inputs lack, so they
// need no mask. Other kinds return x unchanged, which CollectChainConstant uses when a constant
// passes through such an operator.
uint64_t Combine(int32_t kind, uint64_t x, uint64_t y, PaType* type) {
    switch (kind) {
    case GoCvm::kAdd:
    case GoCvm::kPtrAdd:
        return (x + y) & AllOnes(type);
    case GoCvm::kMul:
        return (x * y) & AllOnes(type);
    case GoCvm::kAnd:
        return x & y;
    case GoCvm::kOr:
        return x | y;
    case GoCvm::kXor:
        return x ^ y;
    default:
        return x;
    }
}

// Down through conversions between equivalent types.
GoExprCvm* SkipSameTypeCasts(GoExprCvm* node) {
    // Stops at the first conversion that really changes the type, so the result still has a type
    // equivalent to the one passed in. Null comes back as null.
    while (node && node->Kind() == GoCvm::kCast && node->Op1() &&
           GoTypesEquivalent(node->Type(), node->Op1()->Type()))
        node = node->Op1();
    return node;
}

} // namespace

// Only the first operand is tested up front, because unary and binary folding both need it
// constant. The binary case tests the second one itself. Returns either node untouched or the
// constant that took its place.
GoExprCvm* DistributeShifts::FoldConstants(GoExprCvm* node, const Demand& demand) {
    const int32_t kind = node->Kind();
    GoExprCvm* op1 = node->Op1();
    GoExprCvm* op2 = node->Op2();
    if (!op1 || !op1->AsConst() || node->Type()->AsVoid())
        return node;
    GoConstEval eval(maker_);
    GoExprCvm* result = nullptr;
    const bool binary = (kind >= GoCvm::kAdd && kind <= GoCvm::kRem) || IsShift(kind) ||
                        IsLogic(kind) || kind == GoCvm::kPtrAdd;
    if (binary && op2 && op2->AsConst()) {
        result = eval.Expression(kind, node->Type(), op1, op2);
    } else if (!op2 && (kind == GoCvm::kNeg || kind == GoCvm::kCompl || kind == GoCvm::kCast ||
                        kind == GoCvm::kBitLoadSigned)) {
        // Only the sign extension has a bit width to pass on; the other unary kinds get 0.
        int width = kind == GoCvm::kBitLoadSigned && node->AsBit() ? node->AsBit()->BitWidth() : 0;
        result = eval.ExpressionUnary(kind, node->Type(), op1, width);
    }
    if (!result)
        return node;
    // A result the target cannot represent comes back as the same operation:
    // the node stays.
    if (!result->AsConst()) {
        // The rejected result was never linked into the tree, so it is deleted here and node keeps
        // its operands and place.
        delete result;
        return node;
    }
    Replace(node, result);
    // The constant inherits the demand of the node it replaces, since the same parent reads it.
    Summarize(result, demand);
    return result;
}

// Turns a op (b op c) into (a op b) op c without allocating: node keeps a and takes b, top keeps c
// and moves to node's place. Kinds and summaries are left alone, so the caller must fix the
// operators for subtraction and then update node before top.
GoExprCvm* DistributeShifts::RotateLeft(GoExprCvm* node) {
    GoExprCvm* top = node->Op2();
    top->CutSelf();
    GoExprCvm* b = top->Op1();
    b->CutSelf();
    b->PasteUnder(node, 2);
    Put(node, top);
    node->PasteUnder(top, 1);
    return top;
}

// Brings the operators into one left-leaning form with constants on the right, which is where the
// chain rules look for them. The returned node can differ from the argument, which may have moved
// below it or been deleted.
GoExprCvm* DistributeShifts::Reassociate(GoExprCvm* node, const Demand& demand) {
    const int32_t kind = node->Kind();
    PaType* type = node->Type();
    GoExprCvm* op1 = node->Op1();
    GoExprCvm* op2 = node->Op2();
    if (!op1)
        return node;
    switch (kind) {
    case GoCvm::kNeg:
        // Floats are left out because -(a - b) and b - a differ in the sign of zero when a equals
        // b.
        if (type->AsFloat())
            return node;
        if (op1->Kind() == GoCvm::kNeg && op1->Op1())
            return Hoist(node, op1->Op1());
        if (op1->Kind() == GoCvm::kSub && op1->Op1() && op1->Op2()) {
            // -(a - b) becomes b - a: swapping the operands of the subtraction is enough, then it
            // takes the place of the negation.
            op1->Op1()->SwapWith(op1->Op2());
            GoExprCvm* sub = Hoist(node, op1);
            return SimplifyNode(sub, AllDemanded(sub->Type()));
        }
        return node;
    case GoCvm::kAdd:
    case GoCvm::kMul:
    case GoCvm::kAnd:
    case GoCvm::kOr:
    case GoCvm::kXor: {
        if (!op2)
            return node;
        // 5 + x becomes x + 5. With two constants nothing is swapped, otherwise the pair would be
        // exchanged on every visit.
        if (op1->AsConst() && !op2->AsConst()) {
            op1->SwapWith(op2);
        } else if (IsInt(type) &&
                   (op2->Kind() == kind || (kind == GoCvm::kAdd && op2->Kind() == GoCvm::kSub)) &&
                   op2->Op1() && op2->Op2() && op2->BlockRef1() == node->BlockRef1()) {
            // a + (b + c) becomes (a + b) + c, and a + (b - c) becomes (a + b) - c. After the
            // rotation node is the lower operator, so it is simplified with the demand that top
            // places on its first operand.
            GoExprCvm* top = RotateLeft(node);
            SimplifyNode(node, DemandOfFirst(top, demand));
            node = top;
        } else if (kind == GoCvm::kAdd && op2->Kind() == GoCvm::kNeg && op2->Op1()) {
            GoExprCvm* b = op2->Op1();
            // a + (-b) becomes a - b. The operand is cut out first so that deleting the negation
            // does not take b along.
            b->CutSelf();
            op2->CutSelf();
            delete op2;
            b->PasteUnder(node, 2);
            node->SetKind(GoCvm::kSub);
            return SimplifyNode(node, demand);
        } else if (kind == GoCvm::kAdd && op1->Kind() == GoCvm::kNeg && op1->Op1()) {
            GoExprCvm* a = op1->Op1();
            a->CutSelf();
            op1->CutSelf();
            delete op1;
            // (-a) + b becomes b - a: b has to move to the first position before a can take the
            // second.
            op2->CutSelf();
            op2->PasteUnder(node, 1);
            a->PasteUnder(node, 2);
            node->SetKind(GoCvm::kSub);
            return SimplifyNode(node, demand);
        }
        // The kind is read again because a rotation can leave a subtraction on top, as in (a + b)
        // - c, and the rules below hold only for commutative operators.
        if (!IsInt(node->Type()) || !GoScalarTree::IsCommutative(node->Kind()))
            return node;
        op1 = node->Op1();
        op2 = node->Op2();
        // (x | k1) & k2 with k1 inside k2: the and moves below the or.
        GoCvm* parent = node->Parent();
        // For example (x | 0x0c) & 0x0f becomes (x & 0x0f) | 0x0c. If k1 had a bit outside k2, the
        // or would set a bit that the and used to clear. Below another and the node stays as it
        // is, which keeps the two masks next to each other.
        if (node->Kind() == GoCvm::kAnd && op1->Kind() == GoCvm::kOr && IsIntConst(op1->Op2()) &&
            IsIntConst(op2) && (ConstBits(op1->Op2()) & ConstBits(op2)) == ConstBits(op1->Op2()) &&
            !(parent && parent->Kind() == GoCvm::kAnd)) {
            GoExprCvm* orNode = op1;
            orNode->CutSelf();
            GoExprCvm* x = orNode->Op1();
            x->CutSelf();
            x->PasteUnder(node, 1);
            Put(node, orNode);
            node->PasteUnder(orNode, 1);
            // The and is now the lower node and is finished first, because the summary of the or
            // is built from its operands.
            SimplifyNode(node, DemandOfFirst(orNode, demand));
            Summarize(orNode, demand);
            return orNode;
        }
        // (a op k) op b: the constant moves to the top.
        if (op1->Kind() == node->Kind() && op1->Op2() && op1->Op2()->AsConst() && op2 &&
            !op2->AsConst()) {
            // (x + 5) + y becomes (x + y) + 5. Repeated at each level, this carries the constant
            // to the root of the chain. Both nodes have changed operands, so the lower summary is
            // refreshed before the upper one.
            op1->Op2()->SwapWith(op2);
            Summarize(op1, DemandOfFirst(node, demand));
            Summarize(node, demand);
        }
        return node;
    }
    case GoCvm::kSub: {
        if (!op2)
            return node;
        // x - 5 becomes x + (-5), so later rules meet one form only. Pointers are excluded on both
        // sides: a pointer difference is not an addition of a negated pointer.
        if (op2->AsConst() && !type->AsPointer() && !op2->Type()->AsPointer()) {
            GoExprCvm* negated = GoCvm::NewConst(op2->AsConst()->Value().Negate(), op2->Type());
            Replace(op2, negated);
            Summarize(negated, AllDemanded(negated->Type()));
            node->SetKind(GoCvm::kAdd);
            return node;
        }
        if (IsInt(type) && (op2->Kind() == GoCvm::kAdd || op2->Kind() == GoCvm::kSub) &&
            op2->Op1() && op2->Op2() && op2->BlockRef1() == node->BlockRef1()) {
            GoExprCvm* top = RotateLeft(node);
            // The lower node stays a subtraction and the top flips: a - (b + c) becomes (a - b) -
            // c, and a - (b - c) becomes (a - b) + c.
            top->SetKind(top->Kind() == GoCvm::kAdd ? GoCvm::kSub : GoCvm::kAdd);
            SimplifyNode(node, DemandOfFirst(top, demand));
            // The new top may match another rule, for instance when c is a constant and (a - b) -
            // 3 has to become (a - b) + (-3).
            return Reassociate(top, demand);
        }
        if (op2->Kind() == GoCvm::kNeg && op2->Op1()) {
            GoExprCvm* b = op2->Op1();
            b->CutSelf();
            op2->CutSelf();
            delete op2;
            b->PasteUnder(node, 2);
            node->SetKind(GoCvm::kAdd);
            return SimplifyNode(node, demand);
        }
        // 0 - x becomes -x, for signed types only.
        if (IsSigned(type) && IsIntConst(op1) && ConstBits(op1) == 0) {
            op1->CutSelf();
            delete op1;
            op2->CutSelf();
            op2->PasteUnder(node, 1);
            node->SetKind(GoCvm::kNeg);
            return SimplifyNode(node, demand);
        }
        if (IsInt(type) && op2->Kind() == GoCvm::kMul) {
            GoExprCvm* difference = nullptr;
            // Takes the first factor that is a subtraction of a non-constant. Subtracting a
            // constant is excluded because the rule above turns that form into an addition.
            for (GoExprCvm* factor : {op2->Op1(), op2->Op2()}) {
                if (!difference && factor && factor->Kind() == GoCvm::kSub && factor->Op1() &&
                    factor->Op2() && !factor->Op2()->AsConst())
                    difference = factor;
            }
            if (difference) {
                // a - (p - q) * r is a + (q - p) * r.
                difference->Op1()->SwapWith(difference->Op2());
                node->SetKind(GoCvm::kAdd);
                SimplifyNode(difference, AllDemanded(difference->Type()));
                // Simplifying the difference may have put another node in its place, so the
                // product is reached again through node and gets its summary before node is
                // simplified.
                Summarize(node->Op2(), DemandOfSecond(node, demand));
                return SimplifyNode(node, demand);
            }
        }
        return node;
    }
    case GoCvm::kShr:
    case GoCvm::kShl:
        // The whole tree is checked before anything is changed, since Distribute has no way back
        // once some of the leaves are rewritten.
        if (IsLogic(op1->Kind()) && CountOf(op2) >= 0 && IsInt(type) &&
            CanDistribute(op1, node, demand.mask, 0)) {
            GoExprCvm* tree = op1;
            tree->CutSelf();
            Put(node, tree);
            // The detached shift serves only as a pattern for kind and count, and its count is
            // cloned for the leaves, so it can be deleted afterwards. The root of the tree is a
            // logic node, which Distribute updates in place, so tree is still the result.
            Distribute(tree, node, demand);
            delete node;
            return tree;
        }
        return node;
    case GoCvm::kPtrAdd: {
        if (!op2 || op2->AsConst())
            return node;
        GoCvm* inner = op1->SkipTrivialOps();
        GoExprCvm* innerExpr = inner ? inner->AsExpr() : nullptr;
        // (p + 8) + i becomes (p + i) + 8, which brings the constant offset to the top where
        // CombineChain can merge it with an outer one.
        if (innerExpr && innerExpr->Kind() == GoCvm::kPtrAdd && innerExpr->Op2() &&
            innerExpr->Op2()->AsConst() && innerExpr->BlockRef1() == node->BlockRef1()) {
            innerExpr->Op2()->SwapWith(op2);
            Summarize(innerExpr, AllDemanded(innerExpr->Type()));
            Summarize(node, demand);
        }
        return node;
    }
    default:
        return node;
    }
}

// Tells whether y can be dropped from x kind y without changing a bit in mask. A bit in ones is
// known to be one, a bit missing from maybe is known to be zero, so ones ^ maybe is zero exactly
// where the value is fully known. Without both summaries the answer is no.
bool DistributeShifts::IsNeutralOperand(int32_t kind, const Summary* y, uint64_t mask,
                                        const Summary* x) const {
    if (!y || !x)
        return false;
    // Carries run upwards, so a demanded bit of a sum or product also depends on the bits below
    // it. Those must be known too, even if they are not demanded themselves.
    const uint64_t low = LowMaskCovering(mask);
    switch (kind) {
    case GoCvm::kAdd:
        return ((y->ones ^ y->maybe) & low) == 0 && (y->ones & low) == 0;
    case GoCvm::kMul:
        return ((y->ones ^ y->maybe) & low) == 0 && (y->ones & low) == 1;
    case GoCvm::kAnd:
        // Bit by bit, y does nothing if it is one there or if x is zero there anyway. With x known
        // to lie within 0x0f, masking it with 0xff is dropped. The or below is the mirror image: y
        // zero or x already one.
        return ((~x->maybe | y->ones) & mask) == mask;
    case GoCvm::kOr:
        return ((~y->maybe | x->ones) & mask) == mask;
    case GoCvm::kXor:
        return ((y->ones ^ y->maybe) & mask) == 0 && (y->ones & mask) == 0;
    default:
        return false;
    }
}

GoExprCvm* DistributeShifts::RemoveIdentity(GoExprCvm* node, const Demand& demand) {
    const int32_t kind = node->Kind();
    GoExprCvm* op1 = node->Op1();
    GoExprCvm* op2 = node->Op2();
    if (!op1)
        return node;
    if (GoScalarTree::IsCommutative(kind) && IsInt(node->Type()) && op2) {
        const Summary* a = SummaryOf(op1);
        const Summary* b = SummaryOf(op2);
        // An operand with effects has to stay in the tree even if its value changes nothing.
        if (IsNeutralOperand(kind, b, demand.mask, a) && !HasEffects(op2))
            return Hoist(node, op1);
        if (IsNeutralOperand(kind, a, demand.mask, b) && !HasEffects(op1))
            return Hoist(node, op2);
        return node;
    }
    if (IsShift(kind) && IsIntConst(op2) && ConstBits(op2) == 0)
        return Hoist(node, op1);
    if (kind == GoCvm::kBitLoadSigned && node->AsBit()) {
        // Sign extension changes only the bits above its width. If 8 bits are extended and only
        // bits inside 0xff are demanded, the operand itself gives the same answer.
        uint64_t low = OnesOfWidth(node->AsBit()->BitWidth());
        if ((demand.mask & low) == demand.mask)
            return Hoist(node, op1);
    }
    return node;
}

// Merges the constant of node with one further down the same chain. Shifts go through
// FindMovableShift and MergeShifts, pointer additions through CombinePointerOffsets, other
// commutative operators through CollectChainConstant. The flags in the operand's summary keep the
// search from starting where nothing can be found.
GoExprCvm* DistributeShifts::CombineChain(GoExprCvm* node, const Demand& demand) {
    const int32_t kind = node->Kind();
    PaType* type = node->Type();
    GoExprCvm* op1 = node->Op1();
    if (!op1)
        return node;
    const Summary* a = SummaryOf(op1);
    const uint32_t flag = ChainFlagOf(kind);
    const bool participates =
        a && flag && ((IsShift(kind) ? a->shiftFlags : a->chainFlags) & flag) != 0;
    if (participates && IsShift(kind) && IsInt(type)) {
        const Demand first = DemandOfFirst(node, demand);
        GoExprCvm* inner = FindMovableShift(op1, first, 0);
        const int count = CountOf(node->Op2());
        if (inner && count >= 0) {
            bool skip = false;
            // A signed right shift fills from the sign of the left shift
            // below it: only when those bits are not needed.
            if (kind == GoCvm::kShr && IsSigned(type) && op1->Kind() == GoCvm::kShl &&
                !FitsInSigned(first.mask, type) && !FitsInSigned(a->maybe, type) && count >= 1 &&
                (ShrIn(SignBit(type), count - 1, type) & demand.mask) != 0)
                skip = true;
            // Two shifts of one direction would add up to the width or more, such as 20 + 12 on 32
            // bits. No single shift count stands for that, so the pair stays.
            if (inner->Kind() == kind && CountOf(inner->Op2()) + count >= Width(type))
                skip = true;
            if (!skip) {
                GoExprCvm* result = MergeShifts(inner, node, demand);
                // An opposite pair leaves a mask on top. It is dropped if the demanded bits do not
                // need it; otherwise it is a new and with a constant, which may combine with a
                // mask further down.
                if (result->Kind() == GoCvm::kAnd && IsIntConst(result->Op2())) {
                    result = RemoveIdentity(result, demand);
                    if (result->Kind() == GoCvm::kAnd && IsIntConst(result->Op2()))
                        result = CombineChain(result, demand);
                }
                return result;
            }
        }
    } else if (participates && kind == GoCvm::kPtrAdd) {
        node = CombinePointerOffsets(node, demand);
    } else if (participates && GoScalarTree::IsCommutative(kind) && IsInt(type)) {
        std::optional<uint64_t> collected = CollectChainConstant(op1, kind);
        GoExprCvm* k = node->Op2();
        if (collected && IsIntConst(k)) {
            // The collected constant is already gone from the operand, so the new one must carry
            // both: (x + 3) + 5 has become x + 5, and writing 8 restores the value.
            uint64_t value = Combine(kind, *collected & AllOnes(type), ConstBits(k), type);
            GoExprCvm* constant = NewIntConst(value, k->Type());
            Replace(k, constant);
            Summarize(constant, DemandOfSecond(node, demand));
            node = RemoveIdentity(node, demand);
            node = Reassociate(node, demand);
        }
    }
    return DistributeAnd(node, demand);
}

// Moves the outer offset into the inner addition: (p + 8) + 4 becomes (p + 12) + 0. The addition
// of zero is removed at the end if it does not change the type.
GoExprCvm* DistributeShifts::CombinePointerOffsets(GoExprCvm* node, const Demand& demand) {
    GoExprCvm* inner = SkipSameTypeCasts(node->Op1());
    GoExprCvm* k = node->Op2();
    if (!inner || inner->Kind() != GoCvm::kPtrAdd || !IsIntConst(inner->Op2()) || !IsIntConst(k))
        return node;
    GoExprCvm* k1 = inner->Op2();
    // An addition of zero that changes the type is the form this rule itself leaves behind, so
    // there is nothing more to merge.
    if ((ConstBits(k) == 0 && !node->Type()->IsIdentical(node->Op1()->Type())) ||
        !GoTypesEquivalent(k->Type(), k1->Type()))
        return node;
    PaType* offsetType = k->Type();
    uint64_t sum = (ConvertBits(ConstBits(k1), k1->Type(), offsetType) + ConstBits(k)) &
                   AllOnes(offsetType);
    GoExprCvm* zero = NewIntConst(0, offsetType);
    Replace(k, zero);
    Summarize(zero, AllDemanded(offsetType));
    GoExprCvm* combined = NewIntConst(sum, offsetType);
    Replace(k1, combined);
    Summarize(combined, AllDemanded(offsetType));
    Summarize(inner, AllDemanded(inner->Type()));
    Summarize(node, demand);
    GoCvm* deeper = inner->Op1() ? inner->Op1()->SkipTrivialOps() : nullptr;
    // The inner addition now holds the sum and may have another constant offset below it. The
    // result can be ignored because the loop below reads the operand through node again.
    if (deeper && deeper->Kind() == GoCvm::kPtrAdd && deeper->Op2() && deeper->Op2()->AsConst())
        CombineChain(inner, AllDemanded(inner->Type()));
    // Runs more than once when offsets cancel: with 8 and -8 both the outer and the inner addition
    // become zero and both can go, as long as the types are identical.
    while (node->Kind() == GoCvm::kPtrAdd && IsIntConst(node->Op2()) &&
           ConstBits(node->Op2()) == 0 && node->Op1() &&
           node->Type()->IsIdentical(node->Op1()->Type()))
        node = Hoist(node, node->Op1());
    return node;
}

// ((x & k1) | k2) & c: the mask moves into the leaves of the or-tree.
GoExprCvm* DistributeShifts::DistributeAnd(GoExprCvm* node, const Demand& demand) {
    if (node->Kind() != GoCvm::kAnd || !IsIntConst(node->Op2()) || !node->Op1() ||
        node->Op1()->Kind() != GoCvm::kOr || !IsInt(node->Type()))
        return node;
    const uint64_t mask = ConstBits(node->Op2());
    std::vector<GoExprCvm*> ors{node->Op1()};
    std::vector<GoExprCvm*> constants;
    std::vector<GoExprCvm*> ands;
    // The list grows during the walk, so it is indexed rather than iterated. The inner loop runs
    // over copies of the two operand pointers, which push_back cannot invalidate.
    for (size_t i = 0; i < ors.size(); ++i) {
        for (GoExprCvm* leaf : {ors[i]->Op1(), ors[i]->Op2()}) {
            if (!leaf)
                return node;
            if (leaf->Kind() == GoCvm::kOr) {
                ors.push_back(leaf);
            } else if (IsIntConst(leaf)) {
                constants.push_back(leaf);
            } else if (leaf->Kind() == GoCvm::kAnd && IsIntConst(leaf->Op2())) {
                constants.push_back(leaf->Op2());
                ands.push_back(leaf);
            } else {
                return node;
            }
        }
    }
    for (GoExprCvm* constant : constants) {
        GoExprCvm* masked = NewIntConst(ConstBits(constant) & mask, constant->Type());
        Replace(constant, masked);
        Summarize(masked, AllDemanded(masked->Type()));
    }
    for (GoExprCvm* andNode : ands)
        Summarize(andNode, demand);
    // Parents were added before their children, so going backwards updates the children first.
    for (auto it = ors.rbegin(); it != ors.rend(); ++it)
        Summarize(*it, demand);
    return Hoist(node, node->Op1());
}

// Takes a constant out of the tree below node and returns its contribution to the value of node.
// The tree alone then computes something else, so the caller has to apply the returned constant
// further up. An empty result means that no constant was found.
std::optional<uint64_t> DistributeShifts::CollectChainConstant(GoExprCvm* node, int32_t chain) {
    const int32_t kind = node->Kind();
    PaType* type = node->Type();
    if ((kind == chain || (kind == GoCvm::kAdd && chain == GoCvm::kPtrAdd)) &&
        IsIntConst(node->Op2()) && node->Op1()) {
        uint64_t k = ConstBits(node->Op2());
        Hoist(node, node->Op1());
        return k;
    }
    if ((chain == GoCvm::kAdd || chain == GoCvm::kPtrAdd) && kind == GoCvm::kSub &&
        IsIntConst(node->Op1()) && node->Op2()) {
        // k - y contributes k to a sum and leaves -y behind: (5 - y) + 3 gives back 5, and the
        // caller ends with -y + 8.
        uint64_t k = ConstBits(node->Op1());
        GoExprCvm* y = node->Op2();
        y->CutSelf();
        GoExprCvm* negated = GoCvm::NewNegate(y);
        Replace(node, negated);
        Summarize(negated, AllDemanded(negated->Type()));
        return k;
    }
    const uint32_t flag = ChainFlagOf(chain);
    const Summary* a = SummaryOf(node->Op1());
    const Summary* b = SummaryOf(node->Op2());
    const bool firstJoins = a && (a->chainFlags & flag);
    const bool secondJoins = b && (b->chainFlags & flag);
    // Read before the recursion, which may put another node in place of the first operand.
    PaType* firstType = node->Op1() ? node->Op1()->Type() : nullptr;
    // Carries a constant from the first operand up through this node. In an addition chain, (x +
    // 3) * 4 leaves x * 4 and gives 3 * 4 = 12. For a multiplication chain a left shift changes
    // nothing, because (x * q) << c equals (x << c) * q.
    auto withConstant = [&](uint64_t q, uint64_t c) -> uint64_t {
        switch (kind) {
        case GoCvm::kShr:
            return ShrIn(q, static_cast<int>(c), type);
        case GoCvm::kShl:
            return chain == GoCvm::kMul ? q : ShlIn(q, static_cast<int>(c), type);
        default:
            return Combine(kind, q, c, type);
        }
    };
    if (firstJoins) {
        std::optional<uint64_t> qa = CollectChainConstant(node->Op1(), chain);
        std::optional<uint64_t> qb;
        if (secondJoins)
            qb = CollectChainConstant(node->Op2(), chain);
        // The demand of the surrounding tree is not known here, so the summary assumes that all
        // bits are needed.
        Summarize(node, AllDemanded(type));
        if (!qa)
            return qb;
        GoExprCvm* op2 = node->Op2();
        if (qb) {
            if (IsIntConst(op2) && GoScalarTree::IsCommutative(kind))
                return Combine(kind, *qa, Combine(kind, *qb, ConstBits(op2), type), type);
            return withConstant(*qa, *qb) & AllOnes(type);
        }
        if (!op2)
            return type->AsPointer() ? *qa : ConvertBits(*qa, firstType, type);
        if (IsIntConst(op2))
            return withConstant(*qa, ConstBits(op2)) & AllOnes(type);
        return *qa;
    }
    if (secondJoins) {
        std::optional<uint64_t> qb = CollectChainConstant(node->Op2(), chain);
        Summarize(node, AllDemanded(type));
        if (qb && IsIntConst(node->Op2()) && GoScalarTree::IsCommutative(kind))
            return Combine(kind, *qb, ConstBits(node->Op2()), type);
        return qb;
    }
    return std::nullopt;
}

// p + (i + 4) becomes (p + i) + 4, which exposes the constant to CombinePointerOffsets.
GoExprCvm* DistributeShifts::PointerAddChain(GoExprCvm* node, const Demand& demand) {
    GoExprCvm* offset = node->Op2();
    const Summary* b = SummaryOf(offset);
    PaType* offsetType = OffsetTypeOf(node->Type());
    if (!offset || !b || !(b->chainFlags & 32) || !offsetType || !IsInt(offset->Type()))
        return node;
    // Saved beforehand, because collecting can replace the offset node itself when it is the one
    // that holds the constant.
    PaType* collectedType = offset->Type();
    std::optional<uint64_t> collected = CollectChainConstant(offset, GoCvm::kPtrAdd);
    if (!collected)
        return node;
    GoExprCvm* constant = NewIntConst(ConvertBits(*collected, collectedType, offsetType),
                                      offsetType);
    Summarize(constant, AllDemanded(offsetType));
    Summarize(node, demand);
    // The place has to be taken before node becomes an operand of the new addition, since that
    // gives it a new parent.
    Place place = Detach(node);
    GoExprCvm* top = GoCvm::NewPointerAdd(node, constant);
    Attach(top, place);
    Summarize(top, demand);
    return top;
}

// Looks down the first operands for a shift by a constant. On the way back up, each operator
// checks whether the shift can move above it without changing a demanded bit. The first refusal
// ends the search with null, so a returned shift can pass everything between it and the start.
GoExprCvm* DistributeShifts::FindMovableShift(GoExprCvm* node, const Demand& demand, int depth) {
    const int32_t kind = node->Kind();
    PaType* type = node->Type();
    if (depth > kMaxDepth || !IsInt(type))
        return nullptr;
    if (IsShift(kind))
        return CountOf(node->Op2()) >= 0 ? node : nullptr;
    if (!node->Op1())
        return nullptr;
    GoExprCvm* shift = FindMovableShift(node->Op1(), DemandOfFirst(node, demand), depth + 1);
    if (!shift)
        return nullptr;
    const int count = CountOf(shift->Op2());
    const uint64_t mask = demand.mask;
    const bool hasConstant = IsIntConst(node->Op2());
    const uint64_t k = hasConstant ? ConstBits(node->Op2()) : 0;
    if (shift->Kind() == GoCvm::kShl) {
        // The bits that the left shift fills with zeros. An operator that gives them another value
        // cannot be done before the shift: (x << 4) | 3 has no form y << 4, unless the two low
        // bits are not demanded.
        const uint64_t low = OnesOfWidth(count) & AllOnes(type);
        switch (kind) {
        case GoCvm::kNeg:
            return shift;
        case GoCvm::kMul:
        case GoCvm::kAnd:
            return hasConstant ? shift : nullptr;
        case GoCvm::kCompl:
            // ~(x << c) has ones in the low bits, (~x) << c has zeros.
            return (low & mask) == 0 ? shift : nullptr;
        case GoCvm::kAdd:
            // Unlike or and xor, the addition does not look at the mask here: low bits of the
            // constant rule the move out even if they are not demanded.
            return hasConstant && (low & k) == 0 ? shift : nullptr;
        case GoCvm::kOr:
        case GoCvm::kXor:
            return hasConstant && (low & k & mask) == 0 ? shift : nullptr;
        case GoCvm::kCast: {
            int conversion = ConversionClass(node->Op1()->Type(), type);
            return conversion == 0 || conversion == 1 || conversion == 4 ? shift : nullptr;
        }
        default:
            return nullptr;
        }
    }
    // The bits that the right shift fills in, 0xff000000 for a count of 8 on 32 bits.
    const uint64_t high = ~(AllOnes(type) >> count) & AllOnes(type);
    const Summary* a = SummaryOf(node->Op1());
    const bool cleared = (mask & high) == 0 || (a && FitsInSigned(a->maybe, type));
    // Negation and multiplication are not in this list, because a right shift drops low bits that
    // they would need: -(5 >> 1) is -2, but -5 >> 1 is -3.
    switch (kind) {
    case GoCvm::kCompl:
        return (mask & high) == 0 ? shift : nullptr;
    case GoCvm::kAdd:
        // (x >> c) + k equals (x + (k << c)) >> c except in the filled bits, where the carry out
        // of the wider sum is lost.
        return hasConstant && (mask & high) == 0 ? shift : nullptr;
    case GoCvm::kAnd:
        return hasConstant && (cleared || !IsSigned(type)) ? shift : nullptr;
    case GoCvm::kOr:
    case GoCvm::kXor:
        return hasConstant && (cleared || !IsSigned(type)) && (high & k & mask) == 0 ? shift
                                                                                    : nullptr;
    case GoCvm::kCast: {
        PaType* from = node->Op1()->Type();
        int conversion = ConversionClass(from, type);
        if (conversion == 0)
            return shift;
        if (conversion >= 1 && conversion <= 3 && (cleared || IsSigned(from) == IsSigned(type)))
            return shift;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// Removes the inner shift, rescales the constants between the two and lets the outer node do the
// combined shift, with a mask on top where bits were lost. Relies on FindMovableShift having
// accepted the path and on CombineChain having turned down counts that add up to the width.
GoExprCvm* DistributeShifts::MergeShifts(GoExprCvm* inner, GoExprCvm* outer,
                                         const Demand& demand) {
    const int c1 = CountOf(inner->Op2());
    const int32_t k1 = inner->Kind();
    const int c2 = CountOf(outer->Op2());
    const int32_t k2 = outer->Kind();
    PaType* type = outer->Type();
    // An unsigned right shift seen through a conversion to a signed type of
    // its width: the merged shift in the signed type fills with the sign,
    // where the inner one filled with zeros; the mask clears those bits.
    PaType* innerType = inner->Type();
    const bool zeroFill = k1 == GoCvm::kShr && IsInt(innerType) && !IsSigned(innerType) &&
                          IsSigned(type) && Width(innerType) >= Width(type);
    // Read before inner is taken out of the tree. If the shifts are direct neighbours this is
    // outer itself and the loop does nothing.
    GoCvm* above = inner->Parent();
    Hoist(inner, inner->Op1());
    for (GoCvm* at = above; at && at != outer; at = at->Parent()) {
        GoExprCvm* e = at->AsExpr();
        if (!e)
            break;
        if ((e->Kind() == GoCvm::kAdd || IsLogic(e->Kind())) && IsIntConst(e->Op2())) {
            PaType* t = e->Op2()->Type();
            uint64_t k = ConstBits(e->Op2());
            // The constants now meet a value that is not yet shifted, so they are shifted the
            // opposite way: ((x << 4) + 0x30) << 2 becomes (x + 3) << 6. A factor of a
            // multiplication needs no such change.
            uint64_t moved = k1 == GoCvm::kShl ? k >> c1 : ShlIn(k, c1, t);
            GoExprCvm* constant = NewIntConst(moved, t);
            Replace(e->Op2(), constant);
            Summarize(constant, AllDemanded(t));
        }
        Summarize(e, AllDemanded(e->Type()));
    }
    int32_t kind = k2;
    int count = 0;
    bool masked = false;
    uint64_t mask = 0;
    const uint64_t all = AllOnes(type);
    if (k1 == k2) {
        count = c1 + c2;
        if (zeroFill) {
            mask = all >> count;
            masked = true;
        }
    } else {
        const uint64_t filled = zeroFill ? all >> c1 : ShrIn(all, c1, type);
        // All ones sent through both shifts show which bits survive. On unsigned 32 bits, (x >> 8)
        // << 4 gives 0x0ffffff0 and becomes (x >> 4) & 0x0ffffff0.
        mask = k1 == GoCvm::kShl ? ShrIn(ShlIn(all, c1, type), c2, type)
                                 : ShlIn(filled, c2, type);
        masked = true;
        // The larger count decides the direction. Equal counts leave no shift at all, only the
        // mask: (x >> 8) << 8 is x & 0xffffff00.
        if (c1 >= c2) {
            kind = k1;
            count = c1 - c2;
        } else {
            count = c2 - c1;
        }
    }
    outer->SetKind(kind);
    GoExprCvm* result = outer;
    if (count != 0) {
        GoExprCvm* constant = NewIntConst(static_cast<uint64_t>(count), outer->Op2()->Type());
        Replace(outer->Op2(), constant);
        Summarize(constant, AllDemanded(constant->Type()));
        Summarize(outer, demand);
    } else {
        result = Hoist(outer, outer->Op1());
    }
    if (masked) {
        GoExprCvm* constant = NewIntConst(mask, result->Type());
        Summarize(constant, AllDemanded(constant->Type()));
        // The place is saved before the and adopts the result, so the and can be put there.
        Place place = Detach(result);
        GoExprCvm* andNode = GoCvm::NewAnd(result, constant);
        Attach(andNode, place);
        Summarize(andNode, demand);
        result = andNode;
    }
    return result;
}

// Accepts a tree of logic operators only if each path ends in a shift by a constant, so that every
// copy of the outer shift meets one to merge with. A single other leaf rejects the whole tree.
bool DistributeShifts::CanDistribute(GoExprCvm* tree, GoExprCvm* outer, uint64_t mask, int depth) {
    if (depth > kMaxDepth)
        return false;
    if (IsLogic(tree->Kind()))
        return tree->Op1() && tree->Op2() && CanDistribute(tree->Op1(), outer, mask, depth + 1) &&
               CanDistribute(tree->Op2(), outer, mask, depth + 1);
    const int leafCount = CountOf(tree->Op2());
    if (!IsShift(tree->Kind()) || leafCount < 0)
        return false;
    if (tree->Kind() == outer->Kind())
        return true;
    // Shifts of the other kind only merge while shift chaining is on.
    if (!ShiftChaining())
        return false;
    PaType* type = outer->Type();
    const int count = CountOf(outer->Op2());
    const uint64_t all = AllOnes(type);
    const uint64_t kept = outer->Kind() == GoCvm::kShl
                              ? ShrIn(ShlIn(all, count, type), leafCount, type)
                              : ShlIn(ShrIn(all, count, type), leafCount, type);
    return (mask & kept) == mask;
}

// ((a << 2) | (b << 3)) << 1 becomes (a << 3) | (b << 4). Logic operators work bit by bit, so both
// sides get the outer demand unchanged.
GoExprCvm* DistributeShifts::Distribute(GoExprCvm* tree, GoExprCvm* outer, const Demand& demand) {
    if (IsLogic(tree->Kind())) {
        Distribute(tree->Op1(), outer, demand);
        Distribute(tree->Op2(), outer, demand);
        Summarize(tree, demand);
        return tree;
    }
    if (!IsShift(tree->Kind())) {
        GeCheck(false, "DistributeShifts:: Illegal cvm\n");
        return tree;
    }
    Place place = Detach(tree);
    // The leaf becomes the operand of a new shift, and the count is cloned because one node cannot
    // sit under several parents. SimplifyNode then gets the chance to merge the two shifts.
    GoExprCvm* shift = GoCvm::NewBinary(outer->Kind(), tree, outer->Op2()->Clone(*maker_));
    Attach(shift, place);
    Summarize(shift->Op2(), AllDemanded(shift->Op2()->Type()));
    return SimplifyNode(shift, demand);
}

// Moves complements of boolean values to where they cancel or become a single one on top.
GoExprCvm* DistributeShifts::SimplifyBool(GoExprCvm* node, const Demand& demand) {
    if (!GoIsBoolType(node->Type()) || !node->Op1())
        return node;
    GoExprCvm* op1 = node->Op1();
    if (node->Kind() == GoCvm::kCompl) {
        if (op1->Kind() == GoCvm::kCompl && op1->Op1())
            return Hoist(node, op1->Op1());
        // ~(~a & b) becomes a | ~b. Requiring a complement among the operands means that one of
        // the new complements cancels, and it keeps ~(a | b), the result of the rule below, from
        // being turned back.
        if ((op1->Kind() == GoCvm::kAnd || op1->Kind() == GoCvm::kOr) && op1->Op1() &&
            op1->Op2() &&
            (op1->Op1()->Kind() == GoCvm::kCompl || op1->Op2()->Kind() == GoCvm::kCompl)) {
            GoExprCvm* inner = op1;
            GoExprCvm* x = inner->Op1();
            GoExprCvm* y = inner->Op2();
            x->CutSelf();
            y->CutSelf();
            // Both operands are wrapped first; the simplification further down removes the double
            // complement.
            GoCvm::NewComplement(x)->PasteUnder(inner, 1);
            GoCvm::NewComplement(y)->PasteUnder(inner, 2);
            inner->SetKind(Dual(inner->Kind()));
            Hoist(node, inner);
            SimplifyNode(inner->Op1(), DemandOfFirst(inner, demand));
            SimplifyNode(inner->Op2(), DemandOfSecond(inner, demand));
            return SimplifyNode(inner, demand);
        }
        return node;
    }
    GoExprCvm* op2 = node->Op2();
    if (op2 && op1->Kind() == GoCvm::kCompl && op2->Kind() == GoCvm::kCompl && op1->Op1() &&
        op2->Op1()) {
        // ~a & ~b becomes ~(a | b), one complement in place of two.
        Hoist(op1, op1->Op1());
        Hoist(op2, op2->Op1());
        node->SetKind(Dual(node->Kind()));
        Summarize(node, demand);
        Place place = Detach(node);
        GoExprCvm* complement = GoCvm::NewComplement(node);
        Attach(complement, place);
        return SimplifyNode(complement, demand);
    }
    return node;
}

// For unsigned values x % 2 is x & 1, as in 7 % 2 = 1. Signed values are excluded because -3 % 2
// is -1 while -3 & 1 is 1. The kind of node is not tested, so the caller must pass a remainder.
GoExprCvm* DistributeShifts::RemainderByTwo(GoExprCvm* node, const Demand&) {
    GoExprCvm* op1 = node->Op1();
    GoExprCvm* op2 = node->Op2();
    if (!op1 || !IsInt(node->Type()) || IsSigned(node->Type()) || !IsIntConst(op2) ||
        ValueOf(ConstBits(op2), op2->Type()) != 2)
        return node;
    GoExprCvm* one = NewIntConst(1, op1->Type());
    Replace(op2, one);
    Summarize(one, AllDemanded(one->Type()));
    node->SetKind(GoCvm::kAnd);
    return node;
}

GoExprCvm* DistributeShifts::NestedSignExtension(GoExprCvm* node, const Demand&) {
    GoExprCvm* inner = node->Op1();
    if (!inner || inner->Kind() != GoCvm::kBitLoadSigned || !node->AsBit() || !inner->AsBit() ||
        !inner->Op1())
        return node;
    // The narrower extension decides the result. With 8 outside and 16 inside, the outer one reads
    // only bits that the inner one leaves alone, so the inner one goes. With 16 outside and 8
    // inside, or with equal widths, the value is already extended and the outer one goes.
    if (node->AsBit()->BitWidth() < inner->AsBit()->BitWidth()) {
        Hoist(inner, inner->Op1());
        return node;
    }
    return Hoist(node, inner);
}
