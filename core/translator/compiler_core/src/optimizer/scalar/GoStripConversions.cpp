// Conversion stripping, which removes conversions between interchangeable
// types and additions of zero to pointers before the adapters run, and
// address reassociation, which moves the outer constant offset of a chain of
// pointer additions next to the address of a static variable after the
// common-subexpression elimination.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

using namespace GoScalarTree;

namespace {

// Visits every expression node of every root of every block in post order;
// the visitor answers the node the walk goes on from.
template <class Visit> void ForEachNode(GoCtrlFlow& flow, Visit visit) {
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        for (GoRootCvm* root = block->First(); root; root = root->NextIn(block->First())) {
            for (GoCvm* node = root->Op1() ? root->Op1()->FirstLeaf() : nullptr; node;
                 node = node->NextPostOrder())
                node = visit(node);
        }
    }
}

bool IsZeroConstant(const GoCvm* node) {
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    return constant && constant->Value().IsZero();
}

GoCvm* StripNode(GoCvm* node) {
    GoExprCvm* expr = node->AsExpr();
    if (!expr)
        return node;
    if (expr->Kind() == GoCvm::kCast) {
        GoExprCvm* operand = expr->Op1();
        if (!operand || !GoTypesEquivalent(operand->Type(), expr->Type()))
            return node;
        if (PointsToVolatile(expr->Type()) && !PointsToVolatile(operand->Type()))
            return node;
        return Lift(expr, operand);
    }
    if (expr->Kind() == GoCvm::kPtrAdd && IsZeroConstant(expr->Op2())) {
        GoExprCvm* base = expr->Op1();
        if (expr->Type()->AsPointer() && base->Type()->AsPointer()) {
            if (!GoTypesEquivalent(expr->Type(), base->Type()))
                return node;
            if (PointsToVolatile(expr->Type()) && !PointsToVolatile(base->Type()))
                base->SetType(base->Type()->ReferencedType()->WithVolatile()->PointerToUnqualified());
        }
        return Lift(expr, base);
    }
    return node;
}

} // namespace

void GoStripNoOpConversions(GoFunction& function) {
    GoPassLogAdd("GoStripNoOpConversions");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow)
        return;
    bool changed = false;
    ForEachNode(*flow, [&changed](GoCvm* node) {
        GoCvm* next = StripNode(node);
        changed |= next != node;
        return next;
    });
    if (changed)
        function.MarkDataFlowStale();
}

void GoReassociateAddressOffsets(GoFunction& function) {
    GoPassLogAdd("GoReassociateAddressOffsets");
    GoCtrlFlow* flow = function.CtrlFlow();
    GoTargetControlAdvanced* control = function.TargetControl();
    if (!flow || !control)
        return;
    bool changed = false;
    ForEachNode(*flow, [control, &changed](GoCvm* node) {
        GoExprCvm* outer = node->AsExpr();
        if (!outer || outer->Kind() != GoCvm::kPtrAdd || !outer->Op2()->AsConst())
            return node;
        GoCvm* parent = outer->Parent();
        if (parent && parent->Kind() == GoCvm::kPtrAdd)
            return node;
        GoExprCvm* inner = outer;
        while (inner->Op1()->Kind() == GoCvm::kPtrAdd &&
               GoTypesEquivalent(inner->Op1()->Type(), outer->Type()))
            inner = inner->Op1();
        if (inner != outer && inner->Op1()->AsVarAddrWithFlag(0) &&
            !control->KeepsOffsetInAddress(outer)) {
            outer->Op2()->SwapWith(inner->Op2());
            changed = true;
        }
        return node;
    });
    if (changed)
        function.MarkDataFlowStale();
}
