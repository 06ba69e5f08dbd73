// Editing CVM trees in place: attach, paste, cut, replace and swap with their
// consistency checks, the refresh of a memory access's variable and offset
// when its address changes, and the dissolution of dependent loads and stores.

#include "optimizer/GoCvm.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoGcse.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <set>

// While this is set, GoDependentStoreCvm::Release enters the stores it releases into the collector
// it was given, if there is one.
bool GoCollectReleasedStores = false;

// Sets only the upward link. The parent's operand slot must already hold this node, and on a
// failed check the node is left unchanged after the report.
void GoCvm::AttachToParent(GoCvm* parent) {
    GoExprCvm* self = AsExpr();
    if (IsAttached()) {
        Report("GoCvm::AttachToParent", "CVM is attached");
        return;
    }
    if (!self || !parent || (parent->Op1() != self && parent->Op2() != self)) {
        Report("GoCvm::AttachToParent", "Inconsistent tree");
        return;
    }
    self->parent_ = parent;
}

void GoCvm::PasteUnder(GoCvm* parent, int position) {
    if (IsAttached()) {
        Report("GoCvm::AttachToParent", "CVM is attached");
        return;
    }
    // The slot is filled before the parent link is set, because AttachToParent verifies the slot.
    // During PasteChild the child therefore has no parent yet.
    parent->PasteChild(this, position);
    AttachToParent(parent);
}

// Detaches the node and returns it, now in the caller's hands. The position receives the slot it
// came from, 1 or 2, or 0 when there was no parent or the parent did not hold it.
GoCvm* GoCvm::Cut(int* position) {
    GoExprCvm* self = AsExpr();
    GoCvm* parent = Parent();
    if (position)
        *position = 0;
    if (!parent) {
        Report("GoCvm::Cut", "CVM is detached");
        return this;
    }
    int at = parent->CutChild(this);
    if (position)
        *position = at;
    self->parent_ = nullptr;
    return this;
}

GoCvm* GoCvm::CutSelf() {
    return Cut(nullptr);
}

// Puts the other node, which must be detached, into this node's slot. The result is this node,
// detached, and the caller has to delete or reuse it.
GoCvm* GoCvm::ReplaceWith(GoCvm* other) {
    // Read before Cut, which clears the link.
    GoCvm* parent = Parent();
    int position = 0;
    Cut(&position);
    if (parent && position != 0)
        other->PasteUnder(parent, position);
    return this;
}

void GoCvm::SwapWith(GoCvm* other) {
    GoCvm* parent = Parent();
    GoCvm* otherParent = other->Parent();
    int position = 0;
    int otherPosition = 0;
    // Both nodes are cut before either is pasted, since a slot must be empty to be filled. With
    // one node in slot 1 of its parent and the other in slot 2 of another, each ends up in the
    // other's place; it works for two slots of one parent too.
    Cut(&position);
    other->Cut(&otherPosition);
    if (otherParent && otherPosition != 0)
        PasteUnder(otherParent, otherPosition);
    if (parent && position != 0)
        other->PasteUnder(parent, position);
}

namespace {

// After a paste under node: the nearest memory access above it, through
// conversions, pointer additions and dependent loads, takes its variable and
// offset from its new address.
void RefreshAddressAbove(GoCvm* node) {
    for (GoCvm* current = node->Parent(); current && !current->AsRoot();
         current = current->Parent()) {
        // The first access met ends the walk. The walk starts at the parent, so a memory access
        // that itself received the operand is handled by GoIndExprCvm::PasteChild.
        if (GoIndExprCvm* access = current->AsIndExpr()) {
            access->UpdateAddressInfo();
            return;
        }
        int32_t kind = current->Kind();
        if (kind != GoCvm::kCast && kind != GoCvm::kPtrAdd && kind != GoCvm::kDependentLoadMoved)
            return;
    }
}

} // namespace

// Refuses a null child, a child that is no expression, an occupied slot and any position other
// than 1 or 2. The parent link is left to the caller.
bool GoBinaryExprCvm::FillSlot(GoCvm* child, int position) {
    GoExprCvm* expr = child ? child->AsExpr() : nullptr;
    if (!expr)
        return false;
    if (position == 1 && !op1_) {
        op1_ = expr;
        return true;
    }
    if (position == 2 && !op2_) {
        op2_ = expr;
        return true;
    }
    return false;
}

void GoBinaryExprCvm::PasteChild(GoCvm* child, int position) {
    if (!FillSlot(child, position))
        Report("GoExprCvm::PasteChild", "Illegal argument");
    RefreshAddressAbove(this);
}

int GoBinaryExprCvm::CutChild(GoCvm* child) {
    if (child && child == op1_) {
        op1_ = nullptr;
        return 1;
    }
    if (child && child == op2_) {
        op2_ = nullptr;
        return 2;
    }
    Report("GoExprCvm::CutChild", "Inconsistent tree");
    return 0;
}

void GoIndExprCvm::PasteChild(GoCvm* child, int position) {
    // Must be noted before the base method fills the slot, after which it could no longer be told
    // whether slot 1 was empty. Only operand 1 is the address.
    bool newAddress = position == 1 && !Op1();
    GoBinaryExprCvm::PasteChild(child, position);
    if (newAddress && Op1() == child)
        UpdateAddressInfo();
}

// Goes past GoIndExprCvm::PasteChild, so the first operand of a call is not read as an address and
// the call gets no variable or offset from it.
void GoCallCvm::PasteChild(GoCvm* child, int position) {
    GoBinaryExprCvm::PasteChild(child, position);
}

void GoRootExprCvm::PasteChild(GoCvm* child, int position) {
    GoExprCvm* expr = child ? child->AsExpr() : nullptr;
    if (position != 1 || expression_ || !expr) {
        Report("GoRootCvm::PasteChild", "Illegal argument");
        return;
    }
    expression_ = expr;
}

int GoRootExprCvm::CutChild(GoCvm* child) {
    if (child && child == expression_) {
        expression_ = nullptr;
        return 1;
    }
    Report("GoRootCvm::CutChild", "Inconsistent tree");
    return 0;
}

// Derives variable and offset from operand 1. An address built as a variable's address plus 4 plus
// 8 gives that variable with known offset 12. How the result is merged depends on the variable the
// access already has.
void GoIndExprCvm::UpdateAddressInfo() {
    // Down the address to the variable it is based on, summing the offsets.
    uint32_t offset = 0;
    bool known = true;
    const GoCvm* node = Op1();
    while (node) {
        if (node->AsDependentLoad()) {
            // Operand 2 of a dependent load is the value it stands for, so the address continues
            // there.
            node = node->Op2();
        } else if (node->Kind() == kCast) {
            node = node->Op1();
        } else if (node->Kind() == kPtrAdd) {
            const GoExprCvm* step = node->Op2();
            // Unsigned sums make wrapping well defined, and negative steps still work: adding -4
            // adds 0xFFFFFFFC, which the later cast turns back into -4. A variable step only
            // clears the known flag, because the walk must still reach the base variable.
            if (step && step->AsConst())
                offset += static_cast<uint32_t>(step->AsConst()->Value64());
            else
                known = false;
            node = node->Op1();
        } else {
            break;
        }
    }
    const GoVarAddrCvm* address = node ? node->AsVarAddr() : nullptr;
    GoVar* candidate = address ? address->Variable() : nullptr;
    // An address that does not end in a variable leaves the access with the variable and offset it
    // had.
    if (!candidate)
        return;
    int32_t walked = static_cast<int32_t>(offset);
    GoVar* current = variable_;
    if (!current) {
        variable_ = candidate;
        offset_ = walked;
        offsetKnown_ = known ? 1 : 0;
        return;
    }
    if (candidate == current) {
        // The same variable: the offset follows the new address, known or not,
        // so that an access never claims an offset its address no longer has.
        offset_ = walked;
        offsetKnown_ = known ? 1 : 0;
        return;
    }
    if (candidate->HasParts() && current->Container() == candidate) {
        // A part keeps its offset from the part's start; an address that
        // leaves the part makes the access one of the whole.
        GoVar::Sub* part = current->AsSub();
        PaType* partType = current->Type();
        PaType* own = Type();
        if (part && known && partType && own) {
            // For a part at offset 8 of size 8, a 4-byte access at 12 lies at 4 within the part
            // and 4 + 4 fits, so the part is kept with offset 4. At 14 it would end at 10, beyond
            // 8, and the access becomes one of the container at offset 14. The 64-bit type keeps
            // the subtraction from overflowing.
            int64_t inPart = static_cast<int64_t>(walked) - part->OffsetValue();
            if (inPart >= 0 && inPart + own->Size() <= partType->Size()) {
                offset_ = static_cast<int32_t>(inPart);
                offsetKnown_ = 1;
                return;
            }
        }
        variable_ = candidate;
        offset_ = walked;
        offsetKnown_ = known ? 1 : 0;
        return;
    }
    // A current variable in the candidate's cluster is kept together with its offset.
    if (candidate->IsClusterMember(current))
        return;
    // A direct variable found in the address replaces an indirect one, and the offset then counts
    // from the direct variable.
    if (current->IsIndirect() && !candidate->IsIndirect()) {
        variable_ = candidate;
        offset_ = walked;
        offsetKnown_ = known ? 1 : 0;
        return;
    }
    PaSymbol* currentSymbol = current->Symbol();
    PaSymbol* candidateSymbol = candidate->Symbol();
    PaVariableSymbol* a = currentSymbol ? currentSymbol->AsVariableSymbol() : nullptr;
    PaVariableSymbol* b = candidateSymbol ? candidateSymbol->AsVariableSymbol() : nullptr;
    // Two variables at fixed addresses may reach each other: with the current one at 0x1010, the
    // candidate at 0x1000 and a known offset of 16, the address meets the current variable and
    // nothing changes. Widening with sign makes a negative offset match the wrapped unsigned
    // difference.
    if (a && b && a->HasAbsoluteAddress() && b->HasAbsoluteAddress() && known &&
        static_cast<uint64_t>(static_cast<int64_t>(walked)) ==
            a->AbsoluteAddress() - b->AbsoluteAddress())
        return;
    GeCheck(false, "Unknown construct!");
}

namespace {

// Stores being released and loads being dissolved, against re-entry.
std::set<GoCvm*>& Releasing() {
    static std::set<GoCvm*> set;
    return set;
}

std::set<GoCvm*>& Dissolving() {
    static std::set<GoCvm*> set;
    return set;
}

} // namespace

// Returns true while the store is still needed, that is with two or more loads or a single moved
// one. Otherwise the store is released and its root deleted, so after false the caller must not
// touch it. If one of two loads leaves and the other is an ordinary one, that last load is
// replaced by its value as well. A null load only repeats the test.
bool GoDependentStoreCvm::RemoveDependentLoad(GoDependentLoadCvm* load,
                                              std::set<GoCvm*>* collector) {
    if (load && !RemovePartner(load))
        Report("GoDependentStoreCvm::RemoveDependentLoad", "Load not found");
    if (partners_.size() >= 2 ||
        (partners_.size() == 1 && partners_.front()->Kind() == kDependentLoadMoved))
        return true;
    Release(this, true, collector);
    return false;
}

void GoDependentStoreCvm::Release(GoDependentStoreCvm* store, bool deleteRoot,
                                  std::set<GoCvm*>* collector) {
    std::set<GoCvm*>& releasing = Releasing();
    // The insertion fails when the release is already under way, as when deleting the root below
    // runs the store's destructor, which calls Release again.
    if (!releasing.insert(store).second)
        return;
    GoGcseStoreReleased(store);
    while (!store->partners_.empty()) {
        auto* load = static_cast<GoDependentLoadCvm*>(store->partners_.back());
        // Taken off the list before the call, so the loop advances even if the call returns early.
        store->partners_.pop_back();
        GoDependentLoadCvm::RemoveDependentLoad(load, store, collector);
    }
    if (GoCollectReleasedStores && collector)
        collector->insert(store);
    if (deleteRoot) {
        if (GoRootCvm* root = store->FindRoot())
            delete root;
    }
    // The store may have gone with its root by now; its pointer serves only as a key.
    releasing.erase(store);
}

void GoDependentLoadCvm::RemoveDependentLoad(GoDependentLoadCvm* load, GoDependentStoreCvm* store,
                                             std::set<GoCvm*>* collector) {
    std::set<GoCvm*>& dissolving = Dissolving();
    // The load is already being dissolved further up the call chain, so only the link is dropped
    // here and the outer call puts in the value.
    if (dissolving.count(load)) {
        load->RemovePartner(store);
        return;
    }
    if (!load->RemovePartner(store)) {
        Report("GoDependentLoadCvm::RemoveDependentLoad", "Not my store");
        return;
    }
    dissolving.insert(load);
    // With a collector the load also leaves its other stores, which may release them in turn.
    // Without one they stay partners until the destructor of the load detaches them.
    if (collector) {
        while (!load->partners_.empty()) {
            auto* other = static_cast<GoDependentStoreCvm*>(load->partners_.back());
            load->partners_.pop_back();
            other->RemoveDependentLoad(load, collector);
        }
    }
    // The load gives way to the value it stands for.
    GoCvm* parent = load->Parent();
    GoExprCvm* value = load->Op2();
    if (parent && value) {
        // The value must be detached before it can be pasted elsewhere, and it would otherwise be
        // deleted along with the load.
        value->CutSelf();
        GoExprCvm* conversion = parent->AsExpr();
        // A conversion to the type the value already has is no longer needed, so it is replaced as
        // a whole and deleted with the load still under it.
        if (parent->Kind() == kCast && conversion->Type()->IsIdentical(value->Type())) {
            delete parent->ReplaceWith(value);
        } else {
            delete load->ReplaceWith(value);
        }
    }
    dissolving.erase(load);
}

GoDependentLoadCvm::~GoDependentLoadCvm() {
    GoGcseWrapperDestroyed(this);
    std::set<GoCvm*>& dissolving = Dissolving();
    // False when RemoveDependentLoad is deleting this load; the entry then belongs to that call,
    // which erases it afterwards.
    bool marked = dissolving.insert(this).second;
    std::vector<GoDependentCvm*> stores;
    // The partners are moved to a local list, so the loop does not run over a member that the
    // calls may reach. The null collector keeps the remaining loads from cascading into their
    // other stores.
    stores.swap(partners_);
    for (GoDependentCvm* store : stores)
        static_cast<GoDependentStoreCvm*>(store)->RemoveDependentLoad(this, nullptr);
    if (marked)
        dissolving.erase(this);
}

GoDependentStoreCvm::~GoDependentStoreCvm() {
    // The store is itself being destroyed, so its root must not be deleted from here. Its
    // remaining loads still fall back to their values.
    Release(this, false, nullptr);
}
