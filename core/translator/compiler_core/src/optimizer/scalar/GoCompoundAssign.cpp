// Compound assignment formation: a store whose value combines a load of the
// stored location with another value (*p = *p + x) becomes one
// operate-and-assign access (*p += x), and *p |= 2^k and *p &= ~2^k become
// one-bit stores, as far as the target takes them.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <vector>

namespace {

// A dependent load stands for its wrapped expression.
GoExprCvm* Through(GoExprCvm* node) {
    return node && node->Kind() == GoCvm::kDependentLoad ? node->Op2() : node;
}

// The loaded address may itself be wrapped in a dependent load, so one wrapper is taken off before
// the comparison. The caller passes an address already stripped the same way, or the two would not
// compare equal.
bool IsLoadOf(const GoExprCvm* node, const GoExprCvm* address) {
    if (!node || node->Kind() != GoCvm::kLoad)
        return false;
    const GoExprCvm* loaded = node->Op1();
    if (loaded->Kind() == GoCvm::kDependentLoad)
        loaded = loaded->Op2();
    return loaded->Equals(address);
}

// Rewrites stores in place, one statement at a time. IsCandidate decides whether a store
// qualifies, and its matching step also moves the self-load to the first operand, which
// VisitStatement relies on when it takes the second operand as the right-hand side.
class CompoundAssignment {
public:
    explicit CompoundAssignment(GoFunctionImpl& function)
        : control_(*function.TargetControl()), maker_(function.Maker()) {}

    // Whether a statement changed.
    bool VisitFunction(GoCtrlFlow& flow);
    bool VisitStatement(GoRootCvm* statement);

private:
    bool IsCandidate(GoCvm* node);
    bool MatchSelfReference(GoExprCvm* store);
    static GoExprCvm* FindLoadInChain(GoExprCvm* address, GoExprCvm* value, int32_t kind);
    static int32_t AssignKind(GoExprCvm* store);
    // The bit a one-bit store of the operation's constant writes: the single
    // set bit of an or, the single clear bit of an and; -1 for none.
    static int SingleBit(int32_t kind, const GoExprCvm* constant);
    bool AcceptsBitStore(GoExprCvm* node) {
        return control_.AcceptsExpression(GoCvm::MapKind(GoCvm::kBitStore), node);
    }

    GoTargetControlAdvanced& control_;
    GoMaker& maker_;
};

int CompoundAssignment::SingleBit(int32_t kind, const GoExprCvm* constant) {
    const GoConstCvm* value = constant ? constant->AsConst() : nullptr;
    if (!value || !value->Type()->AsInteger())
        return -1;
    // An or with 8 gives bit 3; an and with 0xFFFFFFF7 on a 32-bit type gives bit 3 as well.
    if (kind == GoCvm::kOr || kind == GoCvm::kOrAssign)
        return GoConstEval::SingleSetBit(value);
    if (kind == GoCvm::kAnd || kind == GoCvm::kAndAssign)
        return GoConstEval::SingleClearBit(value);
    return -1;
}

int32_t CompoundAssignment::AssignKind(GoExprCvm* store) {
    // The operator may sit under a dependent load, so it is read through the wrapper, as in
    // MatchSelfReference.
    switch (Through(store->Op2())->Kind()) {
    case GoCvm::kAdd:
        return GoCvm::kAddAssign;
    case GoCvm::kSub:
        return GoCvm::kSubAssign;
    case GoCvm::kMul:
        return GoCvm::kMulAssign;
    case GoCvm::kDiv:
        return GoCvm::kDivAssign;
    case GoCvm::kRem:
        return GoCvm::kRemAssign;
    case GoCvm::kShr:
        return GoCvm::kShrAssign;
    case GoCvm::kShl:
        return GoCvm::kShlAssign;
    case GoCvm::kAnd:
        return GoCvm::kAndAssign;
    case GoCvm::kOr:
        return GoCvm::kOrAssign;
    case GoCvm::kXor:
        return GoCvm::kXorAssign;
    case GoCvm::kPtrAdd:
        return GoCvm::kPtrAddAssign;
    default:
        GoCvm::Report("whichOp", "unknown operator");
        return -1;
    }
}

// Searches with an explicit stack, so a long chain costs no recursion. Only operators of the given
// kind are opened; whatever else is met is a leaf and is compared as a whole.
GoExprCvm* CompoundAssignment::FindLoadInChain(GoExprCvm* address, GoExprCvm* value,
                                               int32_t kind) {
    // The leaves of the chain of kind operators, first operands first.
    std::vector<GoExprCvm*> pending{value};
    while (!pending.empty()) {
        GoExprCvm* e = pending.back();
        pending.pop_back();
        if (e->Kind() == kind) {
            // The second operand is pushed first so that the first one is popped and examined
            // first.
            pending.push_back(e->Op2());
            pending.push_back(e->Op1());
        } else if (IsLoadOf(e, address)) {
            return e;
        }
    }
    return nullptr;
}

// Tells whether the stored value reads the stored location. On success for an integer chain the
// tree has been reordered, so this is more than a query: the load ends up as the first operand of
// the top operator.
bool CompoundAssignment::MatchSelfReference(GoExprCvm* store) {
    GoExprCvm* address = Through(store->Op1());
    GoExprCvm* value = Through(store->Op2());
    int32_t kind = value->Kind();
    if (GoScalarTree::IsCommutative(kind)) {
        // Regrouping a chain is limited to integers; for other types only the direct first operand
        // is looked at below.
        GoExprCvm* load =
            store->Type()->AsInteger() ? FindLoadInChain(address, value, kind) : nullptr;
        if (load) {
            GoCvm* parent = load->Parent();
            // The rotation below expects the load on the left of its own operator.
            if (parent->Op2() == load)
                parent->Op1()->SwapWith(parent->Op2());
            // (load K x) under (... K y) becomes load K (x K y).
            while (load->Parent() != value) {
                GoCvm* inner = load->Parent();
                GoCvm* outer = inner->Parent();
                GoExprCvm* other = outer->Op1() == inner ? outer->Op2() : outer->Op1();
                int loadAt = 0;
                int otherAt = 0;
                load->Cut(&loadAt);
                other->Cut(&otherAt);
                other->PasteUnder(inner, loadAt);
                load->PasteUnder(outer, otherAt);
                if (outer->Op2() == load)
                    outer->Op1()->SwapWith(outer->Op2());
            }
            return true;
        }
        GoExprCvm* first = value->Op1();
        if (first->Kind() == GoCvm::kDependentLoad && IsLoadOf(first->Op2(), address))
            return true;
    } else if (kind != GoCvm::kSub && kind != GoCvm::kDiv && kind != GoCvm::kRem &&
               kind != GoCvm::kShr && kind != GoCvm::kShl && kind != GoCvm::kPtrAdd) {
        return false;
    }
    return IsLoadOf(value->Op1(), address);
}

bool CompoundAssignment::IsCandidate(GoCvm* node) {
    GoExprCvm* store = node->AsExpr();
    if (!store || store->Kind() != GoCvm::kStore || !store->Op2() || !MatchSelfReference(store))
        return false;
    // The store must match first, since AssignKind reports an error for an operator it does not
    // know.
    if (control_.AcceptsExpression(GoCvm::MapKind(AssignKind(store)), store))
        return true;
    GoExprCvm* value = Through(store->Op2());
    // If the target refuses the compound form, a one-bit store can still do, but only directly
    // under an expression statement, where no enclosing expression uses the value of the
    // assignment.
    return AcceptsBitStore(store) && store->Parent()->Kind() == GoCvm::kExprStatement &&
           value->Type()->AsInteger() && (value->Kind() == GoCvm::kOr || value->Kind() == GoCvm::kAnd) &&
           SingleBit(value->Kind(), value->Op2()) >= 0;
}

bool CompoundAssignment::VisitStatement(GoRootCvm* statement) {
    if (!control_.AllowsCompoundAssignment())
        return false;
    GoExprCvm* top = statement->Op1();
    bool changed = false;
    // Post-order reaches the stores nested in an operand before the store around them, so the
    // outer one is matched against operands already rewritten.
    for (GoCvm* node = top ? top->FirstLeaf() : nullptr; node; node = node->NextPostOrder()) {
        if (!IsCandidate(node))
            continue;
        auto* store = static_cast<GoIndExprCvm*>(node);
        int32_t kind = AssignKind(store);
        GoCvm* parent = store->Parent();
        // The right-hand side and the address are cut out before the old store is deleted, because
        // the new access takes them over.
        GoExprCvm* operand = static_cast<GoExprCvm*>(Through(store->Op2())->Op2()->CutSelf());
        GoExprCvm* address = static_cast<GoExprCvm*>(store->Op1()->CutSelf());
        // The old store serves as the model for the new access, so it has to live until this call
        // is done.
        GoExprCvm* access = GoCvm::NewIndirectLike(kind, store->Type(), address, operand, store);
        int position = 0;
        // The operand position is noted while the store is still attached; the replacement goes
        // back to the same place.
        store->Cut(&position);
        delete store;
        changed = true;
        // The one-bit form is preferred whenever it is possible, even if the target also takes the
        // compound form.
        int bit = (kind == GoCvm::kOrAssign || kind == GoCvm::kAndAssign) &&
                          parent->Kind() == GoCvm::kExprStatement && AcceptsBitStore(access)
                      ? SingleBit(kind, operand)
                      : -1;
        if (bit >= 0) {
            // The address moves on to the bit store, so it must leave the access before that is
            // deleted; the constant operand stays behind.
            address->CutSelf();
            GoConstEval constants(&maker_);
            // An or sets its bit and an and clears it: *p |= 8 stores 1 at bit offset 3 with width
            // 1, and *p &= ~8 stores 0 there.
            GoConstCvm* stored =
                constants.NewConstant(kind == GoCvm::kOrAssign ? 1 : 0, 0, access->Type());
            GoExprCvm* one = GoCvm::Create(GoCvm::kBitStore, access->Type(),
                                           static_cast<uint16_t>(bit), 1, address, stored,
                                           access->AsIndExpr());
            delete access;
            access = one;
        }
        access->PasteUnder(parent, position);
        // The walk goes on from the replacement, since the node it stood on has been deleted.
        node = access;
    }
    return changed;
}

bool CompoundAssignment::VisitFunction(GoCtrlFlow& flow) {
    bool changed = false;
    std::vector<GoBasicBlock*> blocks;
    // With a dominator tree, dominated blocks come before the block that dominates them; without
    // one, the blocks are taken in list order.
    if (GoBlockTree* tree = flow.DominatorTree()) {
        for (GoBlockTree* node = tree->FirstPostOrder(); node; node = node->NextPostOrder(tree))
            blocks.push_back(node->Block());
    } else {
        for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next())
            blocks.push_back(block);
    }
    for (GoBasicBlock* block : blocks) {
        // Statements are visited from the last of the block to the first.
        for (GoRootCvm* root = block->Last(); root; root = root->PrevIn(block->First())) {
            int32_t kind = root->Kind();
            if (kind == GoCvm::kJumpIfTrue || kind == GoCvm::kSwitch ||
                kind == GoCvm::kReturnValue || kind == GoCvm::kExprStatement)
                changed |= VisitStatement(root);
        }
    }
    return changed;
}

} // namespace

void GoCompoundAssignmentPass::Run(GoFunction& function) {
    GoPassLogAdd("GoCompoundAssignmentPass::Run");
    auto* impl = dynamic_cast<GoFunctionImpl*>(&function);
    if (!impl || !impl->CtrlFlow() || !impl->TargetControl())
        return;
    CompoundAssignment pass(*impl);
    // Data flow information is marked stale only if a store was replaced, so an unchanged function
    // keeps what it has.
    if (pass.VisitFunction(*impl->CtrlFlow()))
        impl->MarkDataFlowStale();
}
