// The node base classes: common fields, the default virtual operations, the
// walks over trees and the ring operations of roots.

#include "optimizer/GoCvm.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {

// The last serial handed out. The constructor increments before it stores, so the first node gets
// 1, and GoRootFinder can use serials as keys that stay distinct even when a deleted node's
// address is used again.
uint32_t next_node_serial = 0;

// A conversion between equivalent types, or a pointer plus a constant zero.
bool IsNoOp(const GoCvm* node, bool pointersOnly) {
    const GoExprCvm* expr = node->AsExpr();
    if (!expr)
        return false;
    const GoExprCvm* op1 = expr->Op1();
    if (!op1)
        return false;
    if (node->Kind() == GoCvm::kCast) {
        if (pointersOnly && (!expr->Type()->AsPointer() || !op1->Type()->AsPointer()))
            return false;
        return GoTypesEquivalent(op1->Type(), expr->Type());
    }
    if (node->Kind() == GoCvm::kPtrAdd) {
        const GoExprCvm* op2 = expr->Op2();
        // Without a second operand, or with one that isn't the constant, the addition moves the
        // address and must stay visible to the walks.
        if (!op2 || !op2->AsConstValue(0, 0))
            return false;
        if (pointersOnly)
            return expr->Type()->AsPointer() && op1->Type()->AsPointer() &&
                   GoTypesEquivalent(op1->Type(), expr->Type());
        return true;
    }
    return false;
}

// Climbs while the node itself is a no-op, so the result is the first node from here upwards that
// does real work. For a no-op cast under an addition it is the addition; a variable is returned at
// once. The climb also ends at a root or at a node without a parent.
GoCvm* SkipParents(GoCvm* node, bool pointersOnly) {
    if (node->AsRoot())
        return node;
    while (IsNoOp(node, pointersOnly)) {
        GoCvm* parent = node->Parent();
        if (!parent)
            return node;
        if (parent->AsRoot())
            return parent;
        node = parent;
    }
    return node;
}

} // namespace

GoCvm::GoCvm(int32_t kind) : kind_(kind), serial_(++next_node_serial) {}

GoCvm::~GoCvm() = default;

void GoCvm::Report(const char* location, const char* text) {
    MsConsole::Instance().ReportInternalError(location, text);
}

void GoCvm::PasteChild(GoCvm*, int) {}

int GoCvm::CutChild(GoCvm*) {
    return 0;
}

// Doesn't climb to the root as FindRoot does: this default reports an error and gives null, on
// which the insert methods below link nothing.
GoRootCvm* GoCvm::RootCvm() {
    Report("GoCvm::RootCvm", "Not a root CVM");
    return nullptr;
}

GoBasicBlock* GoCvm::Block() const {
    const GoRootCvm* root = FindRoot();
    return root ? root->Block() : nullptr;
}

// 0 also stands for "in no block", so test Block() where the difference matters.
int GoCvm::BlockNumber() const {
    GoBasicBlock* block = Block();
    return block ? block->Number() : 0;
}

int GoCvm::Complexity() const {
    return kind_ == kAsm ? 1 : 0;
}

GoCvm* GoCvm::Parent() const {
    const GoExprCvm* expr = AsExpr();
    return expr ? expr->ParentNode() : nullptr;
}

GoCvmRef& GoCvm::MakeRef(GoCvmRef& out) {
    out.node = this;
    return out;
}

uint64_t GoCvm::TypeSize() const {
    const GoExprCvm* expr = AsExpr();
    if (!expr || !expr->Type())
        return 0;
    PaType* data = expr->Type()->AsData();
    return data ? data->Size() : 0;
}

GoRootCvm* GoCvm::FindRoot() {
    GoCvm* node = this;
    while (node && !node->AsRoot())
        node = node->Parent();
    return node ? node->AsRoot() : nullptr;
}

const GoRootCvm* GoCvm::FindRoot() const {
    return const_cast<GoCvm*>(this)->FindRoot();
}

// Climbs only to the first ancestor whose root is already known. After a lookup through a and its
// parent b, a lookup from another child of b stops at b. Answers are kept, null ones included, so
// they hold only while the trees keep their parents.
GoRootCvm* GoRootFinder::Of(GoCvm* node) {
    path_.clear();
    GoRootCvm* root = nullptr;
    for (; node; node = node->Parent()) {
        if ((root = node->AsRoot()))
            break;
        auto found = known_.find(node->Serial());
        if (found != known_.end()) {
            root = found->second;
            break;
        }
        path_.push_back(node);
    }
    for (GoCvm* below : path_)
        known_.emplace(below->Serial(), root);
    return root;
}

GoCvm* GoCvm::SkipTrivialOps() {
    GoCvm* node = this;
    while (IsNoOp(node, false))
        node = node->Op1();
    return node;
}

const GoCvm* GoCvm::SkipTrivialOpsConst() const {
    return const_cast<GoCvm*>(this)->SkipTrivialOps();
}

GoCvm* GoCvm::SkipNoOpParents() {
    return SkipParents(this, false);
}

GoCvm* GoCvm::SkipTrivialParents() {
    return SkipParents(this, true);
}

// The walk starts at FirstLeaf. For a + b * c it gives a, b, c, the product, the sum, then null,
// because the sum's parent is the root. Coming from the first operand it dives into the second;
// coming from the second it goes up.
GoCvm* GoCvm::NextPostOrder() {
    GoCvm* parent = Parent();
    if (!parent || parent->AsRoot())
        return nullptr;
    GoExprCvm* op2 = parent->Op2();
    if (!op2 || op2 == this)
        return parent;
    return op2->FirstLeaf();
}

const GoCvm* GoCvm::NextPostOrderConst() const {
    return const_cast<GoCvm*>(this)->NextPostOrder();
}

// True only for an assigning operator whose first operand points to volatile memory. The tests
// rely on the order of the kinds: the second one takes out kinds that may lie inside the first
// range.
bool GoCvm::OperandPointeeInfo() const {
    int32_t k = kind_;
    if (k < kAddAssign || k > kBitXorAssign)
        return false;
    if (k == kShr || k == kShl || (k >= kAnd && k <= kXor) || (k >= kCast && k <= kFuncAddr) ||
        (k >= kVarAddr && k <= kExprStatement) || k == kPtrAdd || k == kPtrSub)
        return false;
    const GoExprCvm* address = Op1();
    if (!address)
        return false;
    PaType* pointee = address->Type()->ReferencedType();
    return pointee && pointee->IsVolatile();
}

void GoCvm::ApplyDataFlow(GoDataFlow& flow, GeBitVector& uses, GeBitVector& defs,
                          bool& unknown) const {
    flow.NodeEffects(this, uses, defs, unknown);
}

GoExprCvm::GoExprCvm(int32_t kind, PaType* type, GoBasicBlock* block1, GoBasicBlock* block2)
    : GoCvm(kind), type_(type ? type : PaType::VoidType()), block1_(block1), block2_(block2) {}

void GoExprCvm::SetType(PaType* type) {
    type_ = type ? type : PaType::VoidType();
}

GoCvm* GoExprCvm::FirstLeaf() {
    // Down the first operands without recursion: operand chains can be as
    // long as the source's expressions.
    GoExprCvm* node = this;
    while (GoExprCvm* op1 = node->Op1())
        node = op1;
    return node;
}

const GoCvm* GoExprCvm::FirstLeaf() const {
    return const_cast<GoExprCvm*>(this)->FirstLeaf();
}

// A new root is a ring of one, linked to itself, so the ring operations need no null tests.
GoRootCvm::GoRootCvm(int32_t kind) : GoCvm(kind), next_(this), prev_(this) {}

GoRootCvm::~GoRootCvm() {
    Unlink();
}

// The ring has no end mark, so the caller passes the first root and gets null once the walk would
// return to it.
GoRootCvm* GoRootCvm::NextIn(const GoRootCvm* first) const {
    return next_ == first ? nullptr : next_;
}

GoRootCvm* GoRootCvm::PrevIn(const GoRootCvm* first) const {
    return this == first ? nullptr : prev_;
}

// Inserts the whole ring that begins at first, not just one root: X Y after A in the ring A B
// gives A X Y B. The last root must be read before first->prev_ is overwritten. The two rings must
// be separate, and only the links change, not the block a root refers to.
void GoRootCvm::SpliceAfter(GoRootCvm* after, GoRootCvm* first) {
    GoRootCvm* last = first->prev_;
    GoRootCvm* next = after->next_;
    after->next_ = first;
    first->prev_ = after;
    last->next_ = next;
    next->prev_ = last;
}

GoRootCvm* GoRootCvm::InsertAfterRootOf(GoCvm* node) {
    GoRootCvm* root = node->RootCvm();
    if (root)
        SpliceAfter(root, this);
    return root;
}

// Returns this root even when nothing was linked, unlike InsertAfterRootOf, which returns the
// neighbour or null.
GoRootCvm* GoRootCvm::InsertAfterRootOfSelf(GoCvm* node) {
    InsertAfterRootOf(node);
    return this;
}

GoRootCvm* GoRootCvm::InsertBeforeRootOf(GoCvm* node) {
    GoRootCvm* root = node->RootCvm();
    if (root)
        SpliceAfter(root->prev_, this);
    return root;
}

GoRootCvm* GoRootCvm::InsertBefore(GoRootCvm* root) {
    GoRootCvm* previous = root->prev_;
    SpliceAfter(previous, this);
    return previous;
}

// Ends as a ring of one, so a second call, such as the destructor's, changes nothing.
void GoRootCvm::Unlink() {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    next_ = prev_ = this;
}

void GoRootCvm::ReplaceInRingBy(GoRootCvm* other) {
    GoRootCvm* previous = prev_;
    // A root alone in its ring has no place to hand over, so other is left unlinked.
    if (previous == this)
        return;
    Unlink();
    SpliceAfter(previous, other);
}

void GoRootCvm::VariableRange(uint32_t out[2]) const {
    const GoSyncInlineCallCvm* start = AsSyncInlineCall();
    out[0] = start ? start->FirstVariable() : 0;
    out[1] = start ? start->LastVariable() : 0;
}
