// The total order of nodes and trees (Compare) and the cost count of a tree
// (Complexity). Distinct unique nodes are ordered by their creation order,
// never by address.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoVar.h"
#include "parser/DiStatement.h"
#include "parser/qor_specific/PaQorViews.h"

#include <cstring>

namespace {

// Comparing instead of subtracting keeps the sign right for unsigned and wide values: for unsigned
// 1 and 3 the answer is -1, where 1 - 3 would wrap to a huge number.
template <class T> int Order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// The fallback when the other node is not of the matching class. Only the sign of a Compare result
// has meaning, not its size.
int KindDifference(const GoCvm* a, const GoCvm* b) {
    return a->Kind() - b->Kind();
}

// Either node may be null; null sorts first.
int CompareNodes(const GoCvm* a, const GoCvm* b) {
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    return a->Compare(b);
}

// 0 for identical types, else the type order.
int CompareTypes(PaType* a, PaType* b) {
    if (a == b || (a && a->IsIdentical(b)))
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    return PaTypeLess{0}(a, b) ? -1 : 1;
}

// A missing variable sorts last here, the reverse of CompareNodes and CompareTypes. The numbers
// are converted before the subtraction so that 3 against 7 gives -4 and not a wrapped unsigned
// value.
int CompareVariables(const GoVar* a, const GoVar* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? -1 : 1;
    return static_cast<int>(a->Number()) - static_cast<int>(b->Number());
}

// A missing label counts as block 0, so jumps or switches without a target can still be ordered.
int CompareBlocks(const GoLabelCvm* a, const GoLabelCvm* b) {
    int na = a ? a->BlockNumber() : 0;
    int nb = b ? b->BlockNumber() : 0;
    return na - nb;
}

} // namespace

// Leaves of this class carry nothing more to compare, so two of the same kind are equal.
int GoExprLeafConcreteCvm::Compare(const GoCvm* other) const {
    return KindDifference(this, other);
}

int GoRootConcreteCvm::Compare(const GoCvm* other) const {
    return KindDifference(this, other);
}

int GoEnterCvm::Compare(const GoCvm* other) const {
    return KindDifference(this, other);
}

int GoConstCvm::Compare(const GoCvm* other) const {
    const GoConstCvm* o = other->AsConst();
    if (!o)
        return KindDifference(this, other);
    // Values are compared only when both the node types and the representations of the values
    // agree; otherwise the types decide below.
    if (Type()->IsIdentical(o->Type()) && Value().Type() == o->Value().Type()) {
        if (Value() == o->Value())
            return 0;
        return Value() < o->Value() ? -1 : 1;
    }
    // Also reached for identical types whose values are represented differently. The serial then
    // breaks the tie, so that two such constants are not taken for the same.
    int types = CompareTypes(Type(), o->Type());
    return types != 0 ? types : Order(Serial(), o->Serial());
}

int GoFuncAddrCvm::Compare(const GoCvm* other) const {
    const GoFuncAddrCvm* o = other->AsFuncAddr();
    if (!o)
        return KindDifference(this, other);
    // A missing function sorts first, unlike a missing variable in GoVarAddrCvm::Compare.
    if (function_ != o->function_) {
        if (!function_ || !o->function_)
            return function_ ? 1 : -1;
        return PaSymbolLess(function_, o->function_) ? -1 : 1;
    }
    return CompareTypes(Type(), o->Type());
}

int GoVarAddrCvm::Compare(const GoCvm* other) const {
    const GoVarAddrCvm* o = other->AsVarAddr();
    if (!o)
        return KindDifference(this, other);
    if (variable_ != o->variable_)
        return CompareVariables(variable_, o->variable_);
    // Two addresses of the same variable still differ when their types do.
    return CompareTypes(Type(), o->Type());
}

// Expects a node of the same kind, which the callers establish first. Operands decide before the
// type, so two nodes with equal operands but different result types remain distinct.
int GoBinaryExprCvm::CompareBinary(const GoBinaryExprCvm* o) const {
    if (op1_) {
        if (int c = CompareNodes(op1_, o->op1_))
            return c;
    }
    if (op2_) {
        if (int c = CompareNodes(op2_, o->op2_))
            return c;
    }
    return CompareTypes(Type(), o->Type());
}

int GoBinaryExprCvm::Compare(const GoCvm* other) const {
    const GoBinaryExprCvm* o = other->AsBinaryExpr(Kind());
    if (!o)
        return KindDifference(this, other);
    return CompareBinary(o);
}

int GoCmpCvm::Compare(const GoCvm* other) const {
    const GoCmpCvm* o = other->AsCmp(Kind());
    if (!o)
        return KindDifference(this, other);
    // A comparison with the flag clear sorts before one with it set, ahead of any look at the
    // operands.
    if (negated_ != o->negated_)
        return static_cast<int>(negated_) - static_cast<int>(o->negated_);
    return CompareBinary(o);
}

int GoQMarkCvm::Compare(const GoCvm* other) const {
    const GoQMarkCvm* o = other->AsQMark();
    if (!o)
        return KindDifference(this, other);
    // The attached pointer is ordered by when it was first seen, not by address, so the result
    // does not depend on memory layout.
    if (int c = GoOpaqueOrder(attached_, o->attached_))
        return c;
    return CompareBinary(o);
}

// Orders by variable, then by whether the offset is known, then by offset, and last by operands.
// For the same variable, offset 4 sorts before offset 8, and either sorts before an unknown
// offset. The offset is looked at only if both sides know it, and not at all when the accesses
// have no variable.
int GoIndExprCvm::CompareAccess(const GoIndExprCvm* o) const {
    GoVar* a = Variable();
    GoVar* b = o->Variable();
    if (a != b)
        return CompareVariables(a, b);
    if (a) {
        bool ka = OffsetKnown();
        bool kb = o->OffsetKnown();
        if (ka != kb)
            return ka ? -1 : 1;
        if (ka && Offset() != o->Offset())
            return Order(Offset(), o->Offset());
    }
    return CompareBinary(o);
}

int GoIndExprCvm::Compare(const GoCvm* other) const {
    const GoIndExprCvm* o = other->AsIndExpr(Kind());
    if (!o)
        return KindDifference(this, other);
    return CompareAccess(o);
}

int GoIncDecCvm::Compare(const GoCvm* other) const {
    // Any increment or decrement is accepted here, so the step decides before the kind. With equal
    // steps, the inherited Compare asks for the same kind and falls back to the kind difference.
    const GoIncDecCvm* o = other->AsIncDec(kAnyKind);
    if (!o)
        return KindDifference(this, other);
    if (step_ != o->step_)
        return Order(step_, o->step_);
    return GoIndExprCvm::Compare(other);
}

int GoBitCvm::Compare(const GoCvm* other) const {
    const GoBitCvm* o = other->AsBit(Kind());
    if (!o)
        return KindDifference(this, other);
    if (bitOffset_ != o->bitOffset_)
        return static_cast<int>(bitOffset_) - static_cast<int>(o->bitOffset_);
    if (bitWidth_ != o->bitWidth_)
        return static_cast<int>(bitWidth_) - static_cast<int>(o->bitWidth_);
    return GoIndExprCvm::Compare(other);
}

int GoDependentCvm::Compare(const GoCvm* other) const {
    const GoDependentCvm* o = other->AsDependent(Kind());
    if (!o)
        return KindDifference(this, other);
    // Each dependent node draws its serial from a counter in its constructor, so separate nodes
    // stay distinct even when their operands are equal.
    return Order(dependentSerial_, o->dependentSerial_);
}

int GoVCallCvm::Compare(const GoCvm* other) const {
    const GoVCallCvm* o = other->AsVCall();
    if (!o)
        return KindDifference(this, other);
    if (tableOffset_ != o->tableOffset_)
        return Order(tableOffset_, o->tableOffset_);
    if (slot_ != o->slot_)
        return Order(slot_, o->slot_);
    return GoIndExprCvm::Compare(other);
}

int GoICallCvm::Compare(const GoCvm* other) const {
    const GoICallCvm* o = other->AsICall();
    if (!o)
        return KindDifference(this, other);
    if (int c = GoOpaqueOrder(routine_, o->routine_))
        return c;
    return GoIndExprCvm::Compare(other);
}

int GoStmtExprCvm::Compare(const GoCvm* other) const {
    const GoStmtExprCvm* o = other->AsStmtExpr();
    if (!o)
        return KindDifference(this, other);
    if (int c = CompareNodes(statements_, o->statements_))
        return c;
    return CompareNodes(result_, o->result_);
}

int GoRootExprCvm::Compare(const GoCvm* other) const {
    const GoRootExprCvm* o = other->AsRootExpr(Kind());
    if (!o)
        return KindDifference(this, other);
    return expression_ ? CompareNodes(expression_, o->expression_) : 0;
}

int GoPhiCvm::Compare(const GoCvm* other) const {
    const GoPhiCvm* o = other->AsPhi();
    if (!o)
        return KindDifference(this, other);
    // Operands play no part: a phi matches itself, and separate phis follow their creation order.
    return Order(Serial(), o->Serial());
}

int GoJumpCvm::Compare(const GoCvm* other) const {
    const GoJumpCvm* o = other->AsJump(Kind());
    if (!o)
        return KindDifference(this, other);
    // The condition counts only between jumps to the same label; otherwise the block numbers of
    // the targets decide.
    if (Target() == o->Target())
        return Expression() ? CompareNodes(Expression(), o->Expression()) : 0;
    return CompareBlocks(Target(), o->Target());
}

int GoLabelCvm::Compare(const GoCvm* other) const {
    const GoLabelCvm* o = other->AsLabel();
    if (!o)
        return KindDifference(this, other);
    return CompareBlocks(this, o);
}

int GoSwitchCvm::Compare(const GoCvm* other) const {
    const GoSwitchCvm* o = other->AsSwitch();
    if (!o)
        return KindDifference(this, other);
    if (o == this)
        return 0;
    if (int c = CompareNodes(Expression(), o->Expression()))
        return c;
    // Settling the case counts here lets the loop below walk both tables in step and finish them
    // together.
    if (int c = table_.CaseCount() - o->table_.CaseCount())
        return c;
    if (int c = CompareBlocks(table_.DefaultLabel(), o->table_.DefaultLabel()))
        return c;
    const GoCaseLabel* a = table_.FirstCase();
    const GoCaseLabel* b = o->table_.FirstCase();
    for (; a && b; a = table_.NextCase(a), b = o->table_.NextCase(b)) {
        if (a->Value().Type() == b->Value().Type() && a->Value() != b->Value())
            return a->Value() < b->Value() ? -1 : 1;
        // With equal values the targets decide: case 5 leading to block 2 sorts before case 5
        // leading to block 3.
        if (int c = CompareBlocks(a->Target(), b->Target()))
            return c;
    }
    return 0;
}

int GoAsmCvm::Compare(const GoCvm* other) const {
    const GoAsmCvm* o = other->AsAsm();
    if (!o)
        return KindDifference(this, other);
    if (int c = GoOpaqueOrder(info_, o->info_))
        return c;
    int c = std::strcmp(Text(), o->Text());
    // strcmp promises only a sign, so the result is brought to -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int GoSyncCvm::Compare(const GoCvm* other) const {
    const GoSyncCvm* o = other->AsSync();
    if (!o)
        return KindDifference(this, other);
    if (statement_ == o->statement_)
        return 0;
    if (!statement_ || !o->statement_)
        return statement_ ? 1 : -1;
    return Order(statement_->Serial(), o->statement_->Serial());
}

// Adds up a cost over the subtree in post-order. A pointer addition of zero takes off what its
// constant added: variable address 1, constant 1, addition -1, total 1, the same as the bare
// address. A dependent load likewise takes one off, and a conversion between equivalent types is
// free. The sum is therefore not a node count.
int GoExprCvm::Complexity() const {
    // The successor of this node bounds the walk from outside; normally the loop ends at this node
    // itself, which comes last in its subtree and is counted before the break.
    const GoCvm* stop = NextPostOrderConst();
    int cost = 0;
    for (const GoCvm* node = FirstLeaf(); node && node != stop; node = node->NextPostOrderConst()) {
        if (node->AsDependentLoad()) {
            cost -= 1;
        } else if (node->Kind() == kPtrAdd && node->Op2() && node->Op2()->AsConstValue(0, 0)) {
            cost -= 1;
        } else if (node->Kind() == kCast && node->Op1()) {
            const GoExprCvm* cast = node->AsExpr();
            cost += GoTypesEquivalent(node->Op1()->Type(), cast->Type()) ? 0 : 1;
        } else {
            cost += 1;
        }
        if (node == this)
            break;
    }
    return cost;
}

int GoRootExprCvm::Complexity() const {
    int cost = ExpressionComplexity();
    // An expression statement adds nothing to the cost of its expression, while the final return
    // charges one for other roots.
    if (Kind() == kExprStatement)
        return cost;
    if (const GoJumpCvm* jump = AsJump(kGoto)) {
        GoBasicBlock* block = Block();
        GoBasicBlock* successor = block ? block->FirstSuccessor() : nullptr;
        GoBasicBlock* target = jump->Target() ? jump->Target()->Block() : nullptr;
        // A goto to the block's first successor is free and any other costs one. If neither block
        // can be found, both pointers are null, compare equal, and nothing is added.
        return cost + (successor != target ? 1 : 0);
    }
    return cost + 1;
}
