// The expression nodes: construction, operands, and the variables that memory
// accesses and calls may touch.

#include "optimizer/GoCvmExpr.h"

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeBitVector.h"

#include <unordered_map>
#include <utility>

namespace {

// Raised before use, so the first serial is 1. Serials grow with creation and give both the order
// of partner lists and the result of GoDependentCvm::Compare.
uint32_t next_dependent_serial = 0;

// Attaches an operand given to a constructor; an operand that already has a
// parent stays where it is and the slot stays empty.
GoExprCvm* Adopt(GoExprCvm* operand, GoCvm* parent) {
    if (!operand)
        return nullptr;
    if (operand->IsAttached()) {
        // For an operand that already has a parent this call changes nothing; it serves to report
        // the error.
        operand->AttachToParent(parent);
        return nullptr;
    }
    return operand;
}

} // namespace

// Orders pointers by the sequence in which they were first compared. If the first call passes p
// and q, they get 1 and 2 and the answer is -1; a later call with q and p gives 1. Null has the
// number 0 and sorts first.
int GoOpaqueOrder(const void* a, const void* b) {
    if (a == b)
        return 0;
    static std::unordered_map<const void*, uint64_t> seen;
    auto number = [](const void* p) -> uint64_t {
        if (!p)
            return 0;
        // The size is read before the insertion, so the first pointer gets 1 and 0 stays free for
        // null. A pointer already present keeps its number.
        auto [it, inserted] = seen.emplace(p, seen.size() + 1);
        return it->second;
    };
    // Separate statements fix which of two new pointers is numbered first; inside one expression
    // that order would be left open.
    uint64_t na = number(a);
    uint64_t nb = number(b);
    return na < nb ? -1 : 1;
}

GoExprLeafConcreteCvm::GoExprLeafConcreteCvm(int32_t kind)
    : GoExprLeafCvm(kind, nullptr, nullptr, nullptr) {}

// Joins the two 32-bit halves: low word 5 and high word 1 give 0x100000005.
int64_t GoConstCvm::Value64() const {
    uint64_t low = value_.ToWord(0);
    uint64_t high = value_.ToWord(1);
    return static_cast<int64_t>(low | (high << 32));
}

// Answers this node if it has the given value, else null. Zero matches for any type, while other
// values match only integers: words 7 and 0 match the integer 7 but not a floating 7.0.
GoConstCvm* GoConstCvm::AsConstValue(uint32_t low, uint32_t high) {
    if (low == 0 && high == 0 && value_.IsZero())
        return this;
    if (Type()->AsInteger() &&
        static_cast<uint64_t>(Value64()) == (uint64_t{high} << 32 | uint64_t{low}))
        return this;
    return nullptr;
}

const GoConstCvm* GoConstCvm::AsConstValue(uint32_t low, uint32_t high) const {
    return const_cast<GoConstCvm*>(this)->AsConstValue(low, high);
}

GoBinaryExprCvm::GoBinaryExprCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                                 GoBasicBlock* block1, GoBasicBlock* block2)
    : GoExprCvm(kind, type, block1, block2), op1_(nullptr), op2_(nullptr) {
    // The slot is filled before attaching, because AttachToParent checks that the parent already
    // holds the operand.
    if ((op1_ = Adopt(op1, this)))
        op1_->AttachToParent(this);
    if ((op2_ = Adopt(op2, this)))
        op2_->AttachToParent(this);
}

GoBinaryExprCvm::~GoBinaryExprCvm() {
    // Each operand leaves the node before it goes, so that what its deletion
    // does elsewhere (dependent loads falling back to their values) finds a
    // consistent tree.
    if (GoExprCvm* op1 = op1_) {
        op1_ = nullptr;
        op1->parent_ = nullptr;
        delete op1;
    }
    if (GoExprCvm* op2 = op2_) {
        op2_ = nullptr;
        op2->parent_ = nullptr;
        delete op2;
    }
}

GoStmtExprCvm::GoStmtExprCvm(PaType* type, GoRootCvm* statements, GoExprCvm* result,
                             GoBasicBlock* block1, GoBasicBlock* block2)
    : GoExprCvm(kStmtExpr, type, block1, block2), statements_(statements), result_(nullptr) {
    if ((result_ = Adopt(result, this)))
        result_->AttachToParent(this);
}

GoIndExprCvm::GoIndExprCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                           GoScope* scope, GoBasicBlock* block1, GoBasicBlock* block2,
                           GoVar* variable, uint8_t offsetKnown, int32_t offset, uint8_t oneBit)
    : GoBinaryExprCvm(kind, type, op1, op2, block1, block2), scope_(scope), variable_(variable),
      offset_(offset), offsetKnown_(offsetKnown), oneBit_(oneBit) {}

// The offset given here counts as known; a caller unsure of it should not use this method.
void GoIndExprCvm::SetVariable(GoVar* variable, int32_t offset) {
    variable_ = variable;
    offset_ = offset;
    offsetKnown_ = 1;
}

uint32_t GoIndExprCvm::VariableNumber() const {
    GoVar* variable = Variable();
    return variable ? variable->Number() : 0;
}

// Needs a known offset of 0 and equal sizes: a 4-byte access at offset 0 of an 8-byte variable
// gives false, and so does a variable without a type.
bool GoIndExprCvm::AccessesWholeVariable() const {
    GoVar* variable = Variable();
    if (!variable || !OffsetKnown() || Offset() != 0)
        return false;
    PaType* type = variable->Type();
    return type && Type()->Size() == type->Size();
}

// Collects the variables besides the accessed one that the access may overlap: parts if it spans
// the whole variable, the container, known indirects, and for stores the other indirects too. The
// result is built apart and replaces whatever the output held.
void GoIndExprCvm::OverlapSet(GeBitVector& out, GoVar* variable, GoDataFlow& flow) const {
    GeBitVector result;
    GoVar* container = variable->Container();
    if (variable->HasParts() && variable->Type() && Type()->Size() == variable->Type()->Size())
        result.UnionWith(variable->Parts());
    if (container)
        result.Set(container->Number());
    if (variable->HasKnownIndirects())
        result.UnionWith(variable->KnownIndirects());
    if (Kind() == kStore && variable->HasIndirects())
        result.UnionWith(variable->Indirects());
    // A variable visible outside the function or through pointers may also meet what the data flow
    // finds for this access, limited to its excluded set. For a part, the parts of its container
    // are then taken out again.
    if (variable->MayBeAliased(false) || !variable->IsLocal()) {
        GeBitVector reach;
        flow.AccessSet(reach, this);
        reach.IntersectWith(flow.ExcludedSet());
        result.UnionWith(reach);
        if (container)
            result.Subtract(container->Parts());
    }
    out = std::move(result);
}

// Chooses by what is known of the access. A mark touches only the parts of its variable, an access
// without a variable takes the data flow's set, an indirect with a known target is treated as an
// access of that target, and a direct variable uses OverlapSet alone.
void GoIndExprCvm::TouchedSet(GeBitVector& out, GoDataFlow& flow) const {
    GoVar* variable = Variable();
    if (Kind() == kVarMark) {
        out = variable && variable->HasParts() ? variable->Parts() : GeBitVector();
        return;
    }
    if (!variable) {
        out = GeBitVector();
        flow.AccessSet(out, this);
        return;
    }
    GoVar::Indirect* indirect = variable->AsIndirect();
    if (indirect && indirect->Target()) {
        GoVar* target = indirect->Target();
        OverlapSet(out, target, flow);
        // The target's overlap may include this very indirect, so its number is cleared and the
        // target's own number is set.
        out.Clear(variable->Number());
        out.Set(target->Number());
        return;
    }
    if (!variable->IsIndirect()) {
        OverlapSet(out, variable, flow);
        return;
    }
    out = GeBitVector();
    flow.AccessSet(out, this);
    out.Clear(variable->Number());
    if (GoVar* container = variable->Container())
        out.Subtract(container->Parts());
}

int32_t GoBitCvm::Increment() const {
    switch (Kind()) {
    case kBitPostInc:
    case kBitPreInc:
        return 1;
    case kBitPostDec:
    case kBitPreDec:
        return -1;
    default:
        Report("GoBitCvm::Increment", "Illegal CVM");
        return 0;
    }
}

// A dependent node starts with a known offset of 0 from its variable and has no scope.
GoDependentCvm::GoDependentCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                               GoBasicBlock* block1, GoBasicBlock* block2, GoVar* variable)
    : GoIndExprCvm(kind, type, op1, op2, nullptr, block1, block2, variable, 1, 0, 0),
      dependentSerial_(++next_dependent_serial) {}

// Removes the first match on this side only; the partner's list must be updated separately. False
// lets callers report a pair that does not match.
bool GoDependentCvm::RemovePartner(GoDependentCvm* partner) {
    for (auto it = partners_.begin(); it != partners_.end(); ++it) {
        if (*it == partner) {
            partners_.erase(it);
            return true;
        }
    }
    return false;
}

// Counts the marks set over all dependent nodes. GoDependentStoreCvm::SharedMark compares it with
// a remembered value to learn whether a new mark has appeared anywhere.
uint64_t GoDependentCvm::marks_set = 0;

void GoDependentCvm::SetSharedMark() {
    if (!sharedMark_) {
        sharedMark_ = 1;
        ++marks_set;
    }
}

// Asks the stores in turn and stops at the first marked one. Asking may itself spread the mark
// from a store to its loads, this one included.
bool GoDependentLoadCvm::UpdateSharedMark() {
    if (sharedMark_)
        return true;
    for (GoDependentCvm* store : partners_) {
        if (store->SharedMark()) {
            SetSharedMark();
            return true;
        }
    }
    return false;
}

// Keeps the stores in ascending serial order: 5 goes between 3 and 9. Only the load's side is
// linked, so the caller must add the load to the store as well.
void GoDependentLoadCvm::AddStore(GoDependentStoreCvm* store) {
    auto it = partners_.begin();
    while (it != partners_.end() && (*it)->DependentSerial() < store->DependentSerial())
        ++it;
    partners_.insert(it, store);
}

// Links both sides for each store. The target must be another load, since adding to this list
// while looping over it would invalidate the iteration.
void GoDependentLoadCvm::CopyStoresTo(GoDependentLoadCvm* load) {
    for (GoDependentCvm* partner : partners_) {
        GoDependentStoreCvm* store = static_cast<GoDependentStoreCvm*>(partner);
        load->AddStore(store);
        store->AddDependentLoad(load);
    }
}

bool GoDependentStoreCvm::SharedMark() {
    if (!sharedMark_) {
        // A fruitless search is not repeated while no load has been added and no mark set
        // anywhere; either could change the answer.
        if (looked_ && lookedLoads_ == loadsAdded_ && lookedMarks_ == marks_set)
            return false;
        for (GoDependentCvm* load : partners_) {
            if (load->sharedMark_) {
                SetSharedMark();
                break;
            }
        }
        if (!sharedMark_) {
            looked_ = true;
            lookedLoads_ = loadsAdded_;
            lookedMarks_ = marks_set;
            return false;
        }
    }
    // A load that left cannot unmark the others.
    if (spread_ && spreadLoads_ == loadsAdded_)
        return true;
    // Once the store is marked, its loads all become marked. Each newly set mark raises the global
    // count, so other stores that found nothing will look again.
    for (GoDependentCvm* load : partners_)
        load->SetSharedMark();
    spread_ = true;
    spreadLoads_ = loadsAdded_;
    return true;
}

GoCallCvm::GoCallCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, GoScope* scope,
                     GoBasicBlock* block1, GoBasicBlock* block2, PaType* functionType,
                     DiCallPoint* callPoint, GoSyncInlineCallCvm* record)
    : GoIndExprCvm(kind, type, op1, op2, scope, block1, block2, nullptr, 0, 0, 0),
      functionType_(functionType), callPoint_(callPoint), record_(record) {
    // Call and record know each other; the destructor and SetInlineCall take the call off the
    // record, which would otherwise keep a pointer to a deleted call.
    if (record_)
        record_->AddCall(this);
}

GoCallCvm::~GoCallCvm() {
    if (record_)
        record_->RemoveCall(this);
}

void GoCallCvm::SetInlineCall(GoSyncInlineCallCvm* record) {
    // Leaving the old record first also makes passing the same record again harmless: the call is
    // removed and added once.
    if (record_)
        record_->RemoveCall(this);
    record_ = record;
    if (record_)
        record_->AddCall(this);
}

// A call is not an access of one variable, so the arguments are ignored and the access is cleared.
void GoCallCvm::SetVariable(GoVar*, int32_t) {
    ClearAccess();
}

// What a call touches is the union of the variables it uses and those it defines, as the data flow
// reports them, and not anything derived from an address.
void GoCallCvm::TouchedSet(GeBitVector& out, GoDataFlow& flow) const {
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    flow.NodeEffects(this, uses, defs, unknown);
    uses.UnionWith(defs);
    out = uses;
}
