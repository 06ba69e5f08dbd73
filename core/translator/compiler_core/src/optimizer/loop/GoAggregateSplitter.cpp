// The variable analysis of the split step and the splitting of structures.

#include "optimizer/loop/GoAggregateSplitter.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "parser/qor_specific/PaQorViews.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <limits>

namespace {

// A cast between pointers whose targets may not be accessed through each
// other.
bool IsIncompatiblePointerCast(const GoCvm* node) {
    // Judges a kCast node that has an operand and no mark byte, and answers false unless both the
    // cast and its operand are pointers. Scan uses a true answer to clear the caller's
    // compatibility flag.
    const GoExprCvm* cast = node->AsExpr();
    const GoExprCvm* operand = cast ? cast->Op1() : nullptr;
    if (node->Kind() != GoCvm::kCast || !operand || cast->HasMarkByte())
        return false;
    PaType* to = cast->Type();
    PaType* from = operand->Type();
    if (!to->AsPointer() || !from->AsPointer())
        return false;
    PaType* target = to->ReferencedType();
    PaType* source = from->ReferencedType();
    if (!target || !source || GoPointerTargetMatches(to, source))
        return false;
    target = target->Unqualified();
    source = source->Unqualified();
    // The exemptions are not symmetric. An integer target whose type byte property is 8, other
    // than bool, is accepted for any source, while the same type as the source gets no such pass.
    if (target->AsInteger() && target->SsTypeByteProperty() == 8 && !GoIsBoolType(target))
        return false;
    if ((target->AsFunction() && source->AsFunction()) || target->IsIdentical(source) ||
        target->AsVoid() || source->AsVoid())
        return false;
    return !(target->AsInteger() && GoTypesEquivalent(target, source));
}

// Whether the address leaves the access it is used for: its first user
// other than conversions and pointer additions is not a load, an undefine,
// an expression statement, or a memory access that uses it as its address.
bool TakesAddress(const GoVarAddrCvm* address) {
    // Climbs from the address through the nodes that merely reshape it. An address used as the
    // index of a pointer addition stops the climb at that addition, which is no memory access, so
    // it counts as taken.
    const GoCvm* node = address;
    const GoCvm* parent = node->Parent();
    while (parent && (parent->Kind() == GoCvm::kCast ||
                      (parent->Kind() == GoCvm::kPtrAdd && parent->Op1() == node))) {
        node = parent;
        parent = node->Parent();
    }
    // An address with no user at all is treated as taken, the cautious answer.
    if (!parent)
        return true;
    if (parent->AsRoot())
        return parent->Kind() != GoCvm::kExprStatement;
    const GoIndExprCvm* access = parent->AsIndExpr();
    // The position decides. As operand one of a load or store the address only says where to
    // access, but as the stored value, or anywhere in a call, it escapes.
    return !access || access->AsCall() || access->Op1() != node;
}


bool IsLoad(int32_t kind) { return kind == GoCvm::kLoad || kind == GoCvm::kDependentLoadMoved; }

bool IsStore(int32_t kind) {
    return kind == GoCvm::kStore || kind == GoCvm::kDependentStoreMoved || kind == GoCvm::kVarMark;
}

// The size is half of the key under which an access is grouped. RemoveFromRecord computes it again
// to find the group, so it must give the same result as when the access was added. A missing or
// zero-sized type falls back to the variable's size, and very large sizes are capped at the 32-bit
// maximum.
uint32_t AccessSize(const GoIndExprCvm* access) {
    PaType* type = access->Type();
    uint64_t size = type ? type->Size() : 0;
    if (size == 0 && access->Variable() && access->Variable()->Type())
        size = access->Variable()->Type()->Size();
    return static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

uint32_t VariableSize(const GoVar* variable) {
    PaType* type = variable->Type();
    return type ? static_cast<uint32_t>(type->Size()) : 0;
}

// Variables whose accesses are grouped by offset and size.
bool Groupable(GoVar* variable) {
    PaType* type = variable->Type();
    return variable->AsSub() || (type && (type->AsAggregate() || type->AsPointer()));
}

bool HasBitFieldMember(PaType* type) {
    for (PaFieldIterator it(type, true); !it.AtEnd(); it.Next()) {
        if (it.IsBitField())
            return true;
    }
    return false;
}

// Integers that differ only in sign count as the same, so an int store and an unsigned load of one
// member can share a temporary. SplitCopies then casts the address for the access whose type
// differs.
bool SameAccessType(PaType* a, PaType* b) {
    if (GoTypesEquivalent(a, b))
        return true;
    if (!a->AsInteger() || !b->AsInteger())
        return false;
    PaType* ua = a->UnsignedInteger();
    PaType* ub = b->UnsignedInteger();
    return ua && ub && ua->IsIdentical(ub);
}

// The copy shape the rewrite turns into member copies: a plain store whose
// stored value is a plain load.
bool IsCopy(const GoCvm* store) {
    // Accepts null, so callers may pass a missing parent. The moved dependent forms fail the test,
    // although IsLoad and IsStore accept them.
    const GoExprCvm* value = store ? store->Op2() : nullptr;
    return store && store->Kind() == GoCvm::kStore && value && value->Kind() == GoCvm::kLoad;
}

// The address base plus the constant offset, as a pointer to the type.
GoExprCvm* OffsetAddress(GoExprCvm* base, int32_t offset, PaType* pointer) {
    // The cast comes before the addition, so the sum already has the wanted pointer type. An
    // offset of zero yields no addition node, and an address that already has the type is returned
    // as it came.
    GoExprCvm* address = base;
    if (!base->Type() || !base->Type()->IsIdentical(pointer))
        address = GoCvm::NewCast(base, pointer, 0);
    if (offset == 0)
        return address;
    PaType* target = pointer->ReferencedType();
    PaType* index = target && target->HasMemoryAttribute() ? pointer->PointerIndexType() : nullptr;
    if (!index)
        index = PaIntegerType::SignedOfSize(pointer->Size());
    // Widening through a signed 64-bit value keeps negative offsets right when the constant is
    // passed as two halves: -4 becomes low word 0xFFFFFFFC and high word 0xFFFFFFFF.
    auto bits = static_cast<uint64_t>(static_cast<int64_t>(offset));
    GoConstCvm* step = GoCvm::NewConstInt64(static_cast<uint32_t>(bits),
                                            static_cast<uint32_t>(bits >> 32), index);
    return GoCvm::NewPointerAddTyped(pointer, address, step);
}

// A pointer to the type in the memory the other pointer points into.
PaType* PointerInMemoryOf(PaType* type, PaType* other) {
    // Carries over the memory attribute of the other pointer's target, so that a member address
    // derived from a structure address still refers to the same kind of memory.
    PaType* target = other ? other->ReferencedType() : nullptr;
    if (target && target->HasMemoryAttribute())
        type = type->WithMemoryAttribute(target->MemoryAttribute());
    return type->PointerTo();
}

} // namespace

// Searches one structure level at a time for a member with exactly this offset and size. The
// number and name it returns belong to the innermost structure reached, not to the type passed in.
// For { int a; struct { short x, y; } b; } with offset 6 and size 2, b contains offset 6, the
// search goes on in b at offset 2, and y is found as number 1. The outputs stay untouched on
// failure.
bool GoFindMemberAt(PaType* type, int32_t offset, uint32_t size, unsigned* memberNumber,
                    PaType** member, const char** name) {
    while (type && type->AsStructure()) {
        unsigned count = type->MemberCount();
        PaType* inner = nullptr;
        int32_t innerOffset = 0;
        for (unsigned n = 0; n < count; ++n) {
            PaType* candidate = type->Member(n);
            if (!candidate)
                continue;
            auto start = static_cast<int64_t>(type->MemberOffsetWord(n));
            auto length = static_cast<int64_t>(candidate->Size());
            // An exact match ends the search at the outermost level that has one. A structure
            // member of the right size is therefore preferred to a first member inside it that
            // fills it completely.
            if (start == offset && length == size) {
                *memberNumber = n;
                *member = candidate;
                if (name)
                    *name = type->MemberName(n);
                return true;
            }
            if (!inner && offset >= start && offset < start + length) {
                inner = candidate;
                innerOffset = static_cast<int32_t>(offset - start);
            }
        }
        // Without a containing member the type becomes null, which ends the loop and reports
        // failure. This is what happens for an offset that falls in padding.
        type = inner;
        offset = innerOffset;
    }
    return false;
}

GoAggregateSplitter::GoAggregateSplitter(GoVarTab& varTab, bool scan, uint8_t* pointerCompatible,
                                         GoMaker& maker)
    : varTab_(varTab), scan_(scan), pointerCompatible_(pointerCompatible), maker_(maker) {}

GoAggregateSplitter::~GoAggregateSplitter() {
    // Nodes taken out of the function are kept until here because rewritten_ and the access groups
    // refer to nodes by pointer. Freeing them earlier would leave those pointers dangling, or let
    // a new node at the same address pass for a rewritten one.
    for (GoRootCvm* root : retired_)
        delete root;
    for (GoIndExprCvm* access : retiredAccesses_)
        delete access;
}

// Finds or creates the record. Each record has its own allocation, so the pointers in byVariable_
// and the references held by callers stay valid when records_ grows.
GoVarAccessRecord* GoAggregateSplitter::Record(GoVar* variable) {
    auto it = byVariable_.find(variable);
    if (it != byVariable_.end())
        return it->second;
    records_.push_back(std::make_unique<GoVarAccessRecord>());
    GoVarAccessRecord* record = records_.back().get();
    record->variable = variable;
    byVariable_.emplace(variable, record);
    return record;
}

const GoVarAccessRecord* GoAggregateSplitter::RecordOf(const GoVar* variable) const {
    auto it = byVariable_.find(variable);
    return it == byVariable_.end() ? nullptr : it->second;
}

// Works in two passes. The first collects parameters, accesses and taken addresses from every
// statement. The second looks for pointers that hold a variable's address, and it needs the first
// to be complete because it judges a pointer by all its recorded accesses.
void GoAggregateSplitter::Scan(GoCtrlFlow& flow, GoVarTab&, bool) {
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            if (GoEnterCvm* enter = it.current->AsEnter()) {
                // Parameters are remembered because their first value comes from the caller.
                // MayHoldAddress and Excluded both turn them down for that reason.
                if (GoFunctionImpl* function = enter->Function())
                    parameters_.insert(function->Parameters().begin(),
                                       function->Parameters().end());
            }
            for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                // The flag is only ever cleared here, so the caller has to set it beforehand, and
                // one incompatible cast anywhere in the function is enough to clear it.
                if (pointerCompatible_ && IsIncompatiblePointerCast(node))
                    *pointerCompatible_ = 0;
                if (GoIndExprCvm* access = node->AsIndExpr()) {
                    // A call is not recorded as an access of its own. Addresses among its operands
                    // are visited as separate nodes, where TakesAddress reports them as taken.
                    if (!access->AsCall())
                        AddAccess(access);
                    continue;
                }
                GoVarAddrCvm* address = node->AsVarAddr();
                if (!address || !TakesAddress(address))
                    continue;
                if (address->Variable())
                    Record(address->Variable())->addressNodes.push_back(address);
                if (address->Cluster())
                    clusterTaken_.insert(address->Cluster());
            }
        }
    }
    if (!scan_)
        return;
    for (size_t n = 0; n < records_.size(); ++n) {
        GoVarAccessRecord& record = *records_[n];
        GoVar* variable = record.variable;
        PaType* type = variable->Type();
        if (record.addressNodes.empty() || !variable->AsReal() || !type || type->IsVolatile() ||
            clusterTaken_.count(variable))
            continue;
        FindPointerPartners(record);
    }
}

namespace {

// The node whose value the node's value becomes through conversions and
// pointer additions (as the pointer).
const GoCvm* ValueUser(const GoCvm*& node) {
    // Moves the caller's node up to the last conversion or addition passed. Callers need that
    // node, not the one they started with, to see which operand of the returned user the value is.
    const GoCvm* parent = node->Parent();
    while (parent && (parent->Kind() == GoCvm::kCast ||
                      (parent->Kind() == GoCvm::kPtrAdd && parent->Op1() == node))) {
        node = parent;
        parent = node->Parent();
    }
    return parent;
}

// The value below conversions and pointer additions (as the pointer).
const GoCvm* ValueSource(const GoCvm* node) {
    // The offset of an addition is dropped, so &s and &s + 8 both lead to the address of s. That
    // suffices for asking which variable a pointer points into, not where.
    while (node && (node->Kind() == GoCvm::kCast || node->Kind() == GoCvm::kPtrAdd))
        node = node->Op1();
    return node;
}

// The variable of a whole-variable load, below conversions.
GoVar* WholeLoadVariable(const GoCvm* node) {
    // Pointer additions are not skipped here, unlike in ValueSource, so a load with an offset
    // added yields null unless the caller has stripped the addition first.
    while (node && node->Kind() == GoCvm::kCast)
        node = node->Op1();
    const GoIndExprCvm* load = node ? node->AsIndExpr() : nullptr;
    if (!load || load->Kind() != GoCvm::kLoad || !load->HasVariable() ||
        !load->AccessesWholeVariable())
        return nullptr;
    return load->Variable();
}

// The variable a whole store writes; null for any other node.
GoVar* WholeStoreVariable(const GoCvm* node) {
    const GoIndExprCvm* store = node ? node->AsIndExpr() : nullptr;
    if (!store || store->Kind() != GoCvm::kStore || !store->HasVariable() ||
        !store->AccessesWholeVariable())
        return nullptr;
    return store->Variable();
}

bool IsPointerVariable(const GoVar* variable) {
    PaType* type = variable ? variable->Type() : nullptr;
    return type && type->AsPointer() && !type->IsVolatile();
}

} // namespace

// Names the pointer variable that one taken address is tied to, either because the address is
// stored into it or because the two are operands of one comparison or arithmetic node. In p != &s
// + 4 the walk climbs over the addition, and the other operand is a whole load of p, so the result
// is p. Null means that the use is not understood.
GoVar* GoAggregateSplitter::PartnerOf(const GoVarAddrCvm* address) {
    const GoCvm* node = address;
    const GoCvm* user = ValueUser(node);
    if (!user)
        return nullptr;
    switch (user->Kind()) {
    case GoCvm::kStore:
        return user->Op2() == node ? WholeStoreVariable(user) : nullptr;
    case GoCvm::kSub:
    case GoCvm::kPtrSub:
    case GoCvm::kDiv:
    case GoCvm::kShr:
    case GoCvm::kLt:
    case GoCvm::kGe:
    case GoCvm::kEq:
    case GoCvm::kNe: {
        // The address may stand on either side, so the other operand is picked by comparing with
        // the node that ValueUser reached. Both operands must have identical types before the
        // other one is taken as a pointer of the same kind.
        const GoExprCvm* other = user->Op1() == node ? user->Op2() : user->Op1();
        const GoExprCvm* mine = user->Op1() == node ? user->Op1() : user->Op2();
        if (!other || !mine || !other->Type() || !mine->Type() ||
            !other->Type()->IsIdentical(mine->Type()))
            return nullptr;
        return WholeLoadVariable(other);
    }
    default:
        return nullptr;
    }
}

// A pointer qualifies only if every write to it can be seen: it is a local, non-volatile real
// variable, is no parameter, and its own address is not taken. A pointer without a record has no
// recorded access that could contradict this.
bool GoAggregateSplitter::MayHoldAddress(GoVar* pointer) const {
    if (!pointer->AsReal() || !pointer->IsLocal() || !IsPointerVariable(pointer) ||
        clusterTaken_.count(pointer) || parameters_.count(pointer->Symbol()))
        return false;
    const GoVarAccessRecord* record = RecordOf(pointer);
    return !record || (record->addressNodes.empty() && !record->unknownOffset);
}

// Tries to prove that the variable's address is held only by a closed set of local pointers. If
// the proof succeeds, the indirect variables of those pointers are tied to the variable. Every
// doubt returns before the last loop, so a failed attempt changes nothing.
void GoAggregateSplitter::FindPointerPartners(GoVarAccessRecord& record) {
    GoVar* target = record.variable;
    std::vector<GoVar*> members;
    std::set<GoVar*> inSet;
    auto join = [&](GoVar* pointer) {
        if (!pointer || pointer == target || !MayHoldAddress(pointer))
            return false;
        // A pointer already in the set still answers true but is not listed twice. Pointers copied
        // into each other would otherwise keep the list growing without end.
        if (inSet.insert(pointer).second)
            members.push_back(pointer);
        return true;
    };
    // One taken address without a usable partner spoils the proof, since the address may then be
    // held somewhere that the set does not cover.
    for (GoVarAddrCvm* address : record.addressNodes) {
        if (address->Cluster() || !join(PartnerOf(address)))
            return;
    }
    // Close the set over copies: every value stored into a member is the
    // target's address or another pointer, which joins; every value loaded
    // from one addresses memory or is copied into another pointer.
    for (size_t n = 0; n < members.size(); ++n) {
        // join may append to members while this loop runs, so the element is fetched by index and
        // newly joined pointers get their own turn.
        const GoVarAccessRecord* own = RecordOf(members[n]);
        if (!own)
            continue;
        uint32_t size = VariableSize(members[n]);
        for (const auto& [key, group] : own->groups) {
            for (GoIndExprCvm* access : group.accesses) {
                int32_t kind = access->Kind();
                if (kind == GoCvm::kVarMark)
                    continue;
                // Each access must cover the whole pointer. A partial one could change some bytes
                // of it without storing a recognisable address.
                if (key.first != 0 || key.second != size)
                    return;
                if (kind == GoCvm::kStore) {
                    const GoCvm* value = ValueSource(access->Op2());
                    const GoVarAddrCvm* address = value ? value->AsVarAddr() : nullptr;
                    if (address && address->Variable() == target && !address->Cluster())
                        continue;
                    // In q = p + 4 the addition has been stripped, so the whole load of p is seen
                    // and p joins the set. Any other source, such as a call result, gives null and
                    // ends the attempt.
                    if (!join(WholeLoadVariable(value)))
                        return;
                    continue;
                }
                if (kind != GoCvm::kLoad)
                    return;
                const GoCvm* node = access;
                const GoCvm* user = ValueUser(node);
                const GoIndExprCvm* use = user ? user->AsIndExpr() : nullptr;
                // Using the loaded pointer as the address of a load or store does not pass its
                // value on. As the stored value it may go only into another pointer that can join,
                // and any other use ends the attempt.
                if (use && !use->AsCall() && use->Op1() == node)
                    continue;
                if (use && use->Kind() == GoCvm::kStore && use->Op2() == node &&
                    join(WholeStoreVariable(use)))
                    continue;
                return;
            }
        }
    }
    GoVar::Real* real = target->AsReal();
    for (GoVar* pointer : members) {
        if (!pointer->HasIndirects())
            continue;
        GeBitVector indirects = pointer->Indirects();
        for (uint32_t number : indirects) {
            if (number >= varTab_.Size())
                continue;
            GoVar::Indirect* indirect = varTab_.At(number)->AsIndirect();
            if (!indirect)
                continue;
            // The link is made in both directions: the indirect learns its target, and the target
            // learns which indirect accesses can reach it.
            indirect->SetTarget(real);
            real->AddKnownIndirect(indirect);
        }
    }
}

// Counts the access and, where its offset is known, files it under offset and size. It does not
// look for duplicates, so adding one access twice would list it twice.
void GoAggregateSplitter::AddAccess(GoIndExprCvm* access) {
    GoVar* variable = access->Variable();
    if (!variable)
        return;
    GoVarAccessRecord* record = Record(variable);
    int32_t kind = access->Kind();
    bool load = IsLoad(kind);
    bool store = IsStore(kind);
    if (!load && !store) {
        // Read-modify-write accesses and bit-field accesses are kept whole.
        ++record->loads;
        ++record->stores;
        // Still true after the first store and false from the second on. It is refreshed wherever
        // the store count rises.
        record->onlyOneStore = record->stores < 2;
        record->unknownOffset = true;
        return;
    }
    uint32_t size = AccessSize(access);
    if (store) {
        ++record->stores;
        record->onlyOneStore = record->stores < 2;
        const GoCvm* address = access->Op1() ? access->Op1()->SkipTrivialOpsConst() : nullptr;
        PaType* type = variable->Type();
        // A store counts as partial if its address has an addition, if it is smaller than the
        // variable, or if the variable is an array. A 4-byte store into a 16-byte structure
        // therefore raises both counts, because the other 12 bytes must survive it.
        bool partial = (address && address->Kind() == GoCvm::kPtrAdd) ||
                       size < VariableSize(variable) || (type && type->AsArray());
        if (partial && kind != GoCvm::kVarMark) {
            // The store keeps the rest of the variable.
            ++record->loads;
            record->partialStore = true;
        }
    } else {
        ++record->loads;
    }
    // One access at an unknown offset may touch any member. It is still counted, but the mark
    // makes SplitVariable and ReturnMemberAccess leave the variable alone.
    if (!access->OffsetKnown()) {
        record->unknownOffset = true;
        return;
    }
    if (Groupable(variable))
        record->groups[{access->Offset(), size}].accesses.push_back(access);
}

// Looks the group up by the access's present offset, so it must run before the access is given
// another variable or offset. The load and store counts are left as they are.
void GoAggregateSplitter::RemoveFromRecord(GoIndExprCvm* access) {
    GoVar* variable = access->Variable();
    auto found = variable ? byVariable_.find(variable) : byVariable_.end();
    if (found == byVariable_.end())
        return;
    auto& groups = found->second->groups;
    auto group = groups.find({access->Offset(), AccessSize(access)});
    if (group == groups.end())
        return;
    auto& accesses = group->second.accesses;
    accesses.erase(std::remove(accesses.begin(), accesses.end(), access), accesses.end());
    // A group that carries a member variable stays even when it is empty, since it still records
    // that this range has been split off.
    if (accesses.empty() && !group->second.member)
        groups.erase(group);
}

// Files both ends of a member copy that was just built. Only variables that already have a record
// take part, so the temporaries of SplitCopies gain none, while the structure at the other end
// learns of its new member access.
void GoAggregateSplitter::AddCopyAccesses(GoIndExprCvm* store) {
    if (!IsCopy(store)) {
        GoCvm::Report("GoAggregateSplitter::AddCopyAccesses", "Should not happen!");
        return;
    }
    GoIndExprCvm* load = store->Op2()->AsIndExpr();
    for (GoIndExprCvm* access : {store, load}) {
        GoVar* variable = access->Variable();
        if (variable && byVariable_.count(variable))
            AddAccess(access);
    }
}

// Accepts either end of a copy and starts from the store, which is the load's parent. Both
// variables are updated, because the statement is about to disappear for both of them.
void GoAggregateSplitter::RemoveCopyAccesses(GoIndExprCvm* access) {
    GoCvm* store = access;
    if (IsLoad(access->Kind()))
        store = access->Parent();
    if (!store || !IsCopy(store)) {
        GoCvm::Report("GoAggregateSplitter::RemoveCopyAccesses", "Should not happen!");
        return;
    }
    RemoveFromRecord(store->AsIndExpr());
    RemoveFromRecord(store->Op2()->AsIndExpr());
}

bool GoAggregateSplitter::Rewritten(const GoAccessGroup& group) const {
    for (const GoIndExprCvm* access : group.accesses) {
        if (rewritten_.count(access))
            return true;
    }
    return false;
}

bool GoAggregateSplitter::InLoop(const GoCvm* node) const {
    GoBasicBlock* block = node->Block();
    GoLoop* loop = block ? block->Loop() : nullptr;
    // A block whose loop has no parent counts as outside any loop, so only loops nested in another
    // loop object qualify.
    return loop && loop->Parent();
}

bool GoAggregateSplitter::Excluded(GoVar* variable) const {
    PaType* type = variable->Type();
    // A parameter arrives whole in its argument slot: members split off it
    // would start out without the caller's values.
    return !type || type->IsVolatile() || !variable->IsLocal() || variable->AsIndirect() ||
           (variable->Symbol() && parameters_.count(variable->Symbol()));
}

void GoAggregateSplitter::Retire(GoRootCvm* root) {
    if (GoBasicBlock* block = root->Block()) {
        // The block's first pointer must move on before the root is unlinked, while Next is still
        // valid. A root that is its own successor is the only one in the list, and the block then
        // becomes empty.
        if (block->First() == root)
            block->SetFirst(root->Next() == root ? nullptr : root->Next());
    }
    root->Unlink();
    root->SetBlock(nullptr);
    retired_.push_back(root);
}

// Undoes a split by handing the member's accesses back to the whole variable. With a group given,
// the accesses are also listed there. Without one, they are in no group afterwards, so the whole's
// record no longer covers them.
void GoAggregateSplitter::Dissolve(GoVar* whole, GoVar* member, GoAccessGroup* into) {
    GoVar::Sub* sub = member->AsSub();
    auto found = byVariable_.find(member);
    if (sub && found != byVariable_.end()) {
        for (auto& [key, group] : found->second->groups) {
            for (GoIndExprCvm* access : group.accesses) {
                // Offsets are relative to the variable named, so they have to be rebased: an
                // access at 4 inside a member that starts at 8 becomes offset 12 of the whole.
                access->SetVariable(whole, sub->OffsetValue() + access->Offset());
                if (into)
                    into->accesses.push_back(access);
            }
            group.accesses.clear();
        }
        found->second->groups.clear();
    }
    if (auto* composed = (whole ? whole->AsComposed() : nullptr))
        composed->RemovePart(member);
}

// Sets the alias and access flags first and splits only if the flag asks for it. A true result
// means that the statements, or the split into members, have changed under the records, so they no
// longer describe the function.
bool GoAggregateSplitter::SummarizeVariable(GoVar* variable, GoVarTab&, std::vector<GoVar*>&,
                                            bool flag) {
    auto found = byVariable_.find(variable);
    GoVarAccessRecord* record = found == byVariable_.end() ? nullptr : found->second;
    PaSymbol* symbol = variable->Symbol();
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    bool fileScopeStatic = data && data->IsStaticStorage() && !data->IsLocal();
    bool taken = (record && !record->addressNodes.empty()) || clusterTaken_.count(variable);
    // Storage that outlives the function, or an address that is taken, lets the variable be
    // reached by something other than its own accesses.
    uint8_t aliased = (fileScopeStatic || taken) ? 1 : 0;
    variable->SetAliasFlags(aliased, aliased);
    auto* common = (variable ? variable->AsCommon() : nullptr);
    if (common && taken)
        common->SetExposed(1);
    if (!record) {
        if (common)
            common->SetAccessFlags(false, false, false, false);
        return false;
    }
    // Another function may read or write what is not local to this one.
    bool outside = !variable->IsLocal();
    if (common)
        common->SetAccessFlags(true, record->stores > 0 || outside, record->loads > 0 || outside,
                               record->everyLoadInFirstStoreList);
    if (!flag)
        return false;
    if (variable->AsSub())
        return ReturnMemberAccess(*record, variable);
    return SplitVariable(*record, variable);
}

// Gives a member back to its container if a single access outside any nested loop is all it has.
// Only the variable and offset of that access change, not the statements, so the result is false
// on each path.
bool GoAggregateSplitter::ReturnMemberAccess(GoVarAccessRecord& record, GoVar* variable) {
    GoVar::Sub* sub = variable->AsSub();
    if (record.unknownOffset || record.groups.size() != 1)
        return false;
    GoAccessGroup& group = record.groups.begin()->second;
    if (group.accesses.size() != 1 || InLoop(group.accesses.front()))
        return false;
    GoIndExprCvm* access = group.accesses.front();
    access->SetVariable(sub->Container(), sub->OffsetValue() + access->Offset());
    record.groups.clear();
    return false;
}

// Makes member variables out of the access groups of a structure. Whole copies are tried first,
// then overlapping groups are merged, groups that bring no gain are dropped, and each group left
// that matches a member exactly gets a variable.
bool GoAggregateSplitter::SplitVariable(GoVarAccessRecord& record, GoVar* variable) {
    PaType* type = variable->Type();
    auto* composed = (variable ? variable->AsComposed() : nullptr);
    if (record.unknownOffset || !type || !type->AsStruct() || !composed || Excluded(variable))
        return false;
    auto& groups = record.groups;
    for (GoVar* member : composed->PartList()) {
        GoVar::Sub* sub = member->AsSub();
        // Members split off earlier are entered even if the structure has no access in their
        // range. The merge below then sees a new access that overlaps them.
        if (sub)
            groups[{sub->OffsetValue(), VariableSize(sub)}].member = sub;
    }
    if (SplitCopies(variable, record))
        return true;

    uint32_t size = VariableSize(variable);
    auto whole = groups.find({0, size});
    if (whole != groups.end()) {
        bool scalar = false;
        for (GoIndExprCvm* access : whole->second.accesses)
            scalar = scalar || (access->Type() && access->Type()->AsScalar());
        // Whole accesses of structure type do not stand in the way of splitting and are removed. A
        // scalar one, such as a 4-byte structure read as an int, stays: it overlaps the groups
        // within the structure, the merge then spans the full size, and nothing is split.
        if (!scalar) {
            if (whole->second.member)
                Dissolve(variable, whole->second.member, nullptr);
            groups.erase(whole);
        }
    }
    for (auto& [key, group] : groups) {
        // A group that still lists a node of a retired statement is stale, and moving such an
        // access would act on code no longer in the function.
        if (Rewritten(group))
            return true;
    }

    // Overlapping groups become one that spans them.
    std::map<std::pair<int32_t, uint32_t>, GoAccessGroup> merged;
    auto it = groups.begin();
    while (it != groups.end()) {
        int32_t start = it->first.first;
        int64_t end = static_cast<int64_t>(start) + it->first.second;
        auto last = std::next(it);
        // Relies on the map's order by offset and then size. With (0,8), (4,4) and (8,4), the
        // second starts before 8 and joins, while the third starts exactly at 8 and opens a new
        // group. The end is kept in 64 bits so that offset plus size cannot overflow.
        while (last != groups.end() && last->first.first < end) {
            end = std::max<int64_t>(end, static_cast<int64_t>(last->first.first) + last->first.second);
            ++last;
        }
        GoAccessGroup joined;
        if (std::next(it) == last) {
            joined = std::move(it->second);
        } else {
            for (auto part = it; part != last; ++part) {
                for (GoIndExprCvm* access : part->second.accesses)
                    joined.accesses.push_back(access);
                // A member that covers only part of the joined range can no longer stand alone.
                // Its accesses return to the whole variable and enter the joined group with it.
                if (part->second.member)
                    Dissolve(variable, part->second.member, &joined);
            }
        }
        auto span = static_cast<uint32_t>(end - start);
        // A group that spans the complete structure is dropped, as there is no smaller part to
        // name.
        if (!(start == 0 && span == size))
            merged.emplace(std::make_pair(start, span), std::move(joined));
        it = last;
    }
    groups = std::move(merged);

    for (auto group = groups.begin(); group != groups.end();) {
        GoVar* member = group->second.member;
        if (member) {
            GoVarAccessRecord* own = Record(member);
            for (GoIndExprCvm* access : group->second.accesses) {
                // Offset 0 is right because a group that kept its member was not merged, so its
                // accesses start exactly where the member does. They move to the member's own
                // record, and the group is then finished.
                access->SetVariable(member, 0);
                own->groups[{0, AccessSize(access)}].accesses.push_back(access);
            }
            group = groups.erase(group);
            continue;
        }
        auto& accesses = group->second.accesses;
        // A lone access outside nested loops gains nothing from a variable of its own.
        // ReturnMemberAccess uses the same measure, so a member made here would be given back
        // there.
        if (accesses.empty() || (accesses.size() == 1 && !InLoop(accesses.front())))
            group = groups.erase(group);
        else
            ++group;
    }

    int64_t previousEnd = std::numeric_limits<int64_t>::min();
    for (auto& [key, group] : groups) {
        if (key.first < previousEnd)
            continue;
        previousEnd = static_cast<int64_t>(key.first) + key.second;
        unsigned number = 0;
        PaType* memberType = nullptr;
        const char* name = nullptr;
        // No exact member means no split. A merged range of 12 bytes over three 4-byte members
        // matches none of them, and its accesses stay with the whole variable.
        if (!GoFindMemberAt(type, key.first, key.second, &number, &memberType, &name))
            continue;
        GoVar::Sub* member = varTab_.NewVariable(variable, memberType, name, key.first);
        composed->AddPart(member);
        group.member = member;
        // A group joined from overlapping ones holds accesses inside the
        // member as well as at its start.
        for (GoIndExprCvm* access : group.accesses)
            access->SetVariable(member, access->Offset() - key.first);
    }
    return false;
}

// Replaces a structure by one temporary per member and turns whole copies into member copies. All
// checks and the plan come before the first change, so a false result leaves the code as it was.
// True means that the groups were used up, that existing parts were dissolved, or that the record
// was found stale.
bool GoAggregateSplitter::SplitCopies(GoVar* variable, GoVarAccessRecord& record) {
    PaType* type = variable->Type();
    auto* composed = (variable ? variable->AsComposed() : nullptr);
    if (!type || !type->AsStruct() || type->PackedMaxAlignment() != 0 || !composed ||
        record.groups.empty() || !record.addressNodes.empty() || clusterTaken_.count(variable) ||
        variable->IsIndirect() || Excluded(variable) || type->MemberCount() < 2)
        return false;
    uint32_t size = VariableSize(variable);
    const std::pair<int32_t, uint32_t> wholeKey{0, size};
    auto& groups = record.groups;
    int64_t end = 0;
    size_t partials = 0;
    for (auto& [key, group] : groups) {
        if (Rewritten(group))
            return true;
        if (group.accesses.empty())
            continue;
        if (key != wholeKey) {
            // Groups arrive in offset order, so one that starts before the previous end overlaps
            // it. Two temporaries would then hold the same bytes, and a store to one would not
            // reach the other.
            if (key.first < end)
                return false;
            PaType* first = group.accesses.front()->Type();
            for (GoIndExprCvm* access : group.accesses) {
                int32_t kind = access->Kind();
                if ((kind != GoCvm::kLoad && kind != GoCvm::kStore) || !access->Type() || !first ||
                    !SameAccessType(first, access->Type()))
                    return false;
            }
            end = static_cast<int64_t>(key.first) + key.second;
            ++partials;
            continue;
        }
        for (GoIndExprCvm* access : group.accesses) {
            PaType* accessType = access->Type();
            if (!accessType)
                return false;
            if (accessType->AsAggregate() && !access->OffsetKnown())
                return false;
            // Only whole copies can be rewritten member by member.
            GoCvm* parent = access->Parent();
            // The load must be the stored value itself. A structure load passed to a call, for
            // example, has no store that could be broken into members.
            if (access->Kind() == GoCvm::kLoad) {
                if (!parent || parent->Op2() != access || !IsCopy(parent))
                    return false;
            } else if (!IsCopy(access)) {
                return false;
            }
            if (!accessType->AsAggregate()) {
                if (end != 0)
                    return false;
                // Claiming the full range makes a later partial group fail the overlap test, and a
                // partial group already seen at offset 0 has made the end nonzero. A scalar whole
                // access thus cannot be combined with member accesses.
                end = size;
            }
        }
    }
    if (partials == 0 || HasBitFieldMember(type))
        return false;

    auto whole = groups.find(wholeKey);
    bool hasWhole = whole != groups.end() && !whole->second.accesses.empty();
    unsigned count = type->MemberCount();
    // The temporaries' (offset, size) and types, planned before anything
    // changes.
    std::map<std::pair<int32_t, uint32_t>, PaType*> plan;
    // A whole copy moves every member, including those not accessed by themselves, so each one
    // needs a temporary. A member of no size, or a volatile one, prevents this.
    if (hasWhole) {
        for (unsigned n = 0; n < count; ++n) {
            PaType* member = type->Member(n);
            if (!member || member->Size() == 0 || member->IsVolatile())
                return false;
            auto key = std::make_pair(static_cast<int32_t>(type->MemberOffsetWord(n)),
                                      static_cast<uint32_t>(member->Size()));
            plan.emplace(key, member);
        }
        for (auto& [key, group] : groups) {
            // Away from offset 0 a member access must match a member exactly. At offset 0 a
            // narrower one is let through, and the coverage check below decides on it.
            if (key == wholeKey || key.first == 0 || group.accesses.empty())
                continue;
            if (!plan.count(key))
                return false;
        }
    } else {
        // Without whole copies only the accessed ranges need temporaries, and each takes the type
        // of its accesses.
        for (auto& [key, group] : groups) {
            if (!group.accesses.empty())
                plan.emplace(key, group.accesses.front()->Type());
        }
    }
    // Every partial access needs a temporary that starts where it starts and
    // covers it.
    for (auto& [key, group] : groups) {
        if (key == wholeKey || group.accesses.empty())
            continue;
        // Size 0 in the search key finds the smallest entry at this offset. A 2-byte access at 0
        // over a 4-byte member finds (0,4), which covers it. The final loop repeats this search
        // and relies on its having succeeded here.
        auto entry = plan.lower_bound({key.first, 0});
        if (entry == plan.end() || entry->first.first != key.first || entry->first.second < key.second)
            return false;
    }
    // A statement with both a whole and a member access keeps the structure.
    std::set<const GoRootCvm*> wholeRoots;
    if (hasWhole) {
        for (GoIndExprCvm* access : whole->second.accesses)
            wholeRoots.insert(access->FindRoot());
    }
    for (auto& [key, group] : groups) {
        if (key == wholeKey)
            continue;
        // Rewriting a whole copy retires its entire statement, and a member access inside it would
        // be retired too before it could be redirected.
        for (GoIndExprCvm* access : group.accesses) {
            if (wholeRoots.count(access->FindRoot()))
                return false;
        }
    }

    // Accesses handed back here enter no group, so the record is incomplete from this point on.
    // The call stops and reports the change instead of rewriting from a partial list.
    if (composed->HasParts()) {
        for (GoVar* member : composed->PartList())
            Dissolve(variable, member, nullptr);
        return true;
    }

    // Made as every temporary is made, in the memory that the function gives
    // temporaries: the code generator takes a frame object's address in the
    // form its pointer type names.
    struct Temporary {
        GoVar* variable;
        PaType* type;
        PaType* addressType;
    };
    std::map<std::pair<int32_t, uint32_t>, Temporary> temporaries;
    for (auto& [key, memberType] : plan) {
        // The address node serves only to obtain the variable and its pointer type and is freed at
        // once. Each later use builds an address node of its own.
        std::unique_ptr<GoVarAddrCvm> made(maker_.NewTemporaryAddr(memberType, true));
        temporaries.emplace(key, Temporary{made->Variable(), memberType, made->Type()});
    }

    for (;;) {
        whole = groups.find(wholeKey);
        if (whole == groups.end() || whole->second.accesses.empty())
            break;
        GoIndExprCvm* access = whole->second.accesses.front();
        GoRootCvm* root = access->FindRoot();
        GoBasicBlock* block = root ? root->Block() : nullptr;
        // The listed access may be either end of the copy. If it is the store, the structure is
        // being filled and the values go into the temporaries. If it is the load, they go from the
        // temporaries to the destination.
        GoIndExprCvm* copy = IsLoad(access->Kind()) ? access->Parent()->AsIndExpr() : access;
        GoIndExprCvm* source = copy->Op2()->AsIndExpr();
        bool into = copy == access;
        for (auto& [key, temporary] : temporaries) {
            PaType* memberType = temporary.type;
            GoExprCvm* temporaryAddress =
                GoCvm::NewVarAddr(temporary.variable, temporary.addressType);
            GoIndExprCvm* load;
            GoIndExprCvm* store;
            if (into) {
                GoExprCvm* from = source->Op1();
                // The address is cloned for each member, because the original still belongs to the
                // old statement and a node has one parent. With { int a; int b; } copied from *p,
                // the temporaries are loaded from p and from p plus 4.
                GoExprCvm* address = OffsetAddress(from->Clone(maker_), key.first,
                                                   PointerInMemoryOf(memberType, from->Type()));
                load = GoCvm::NewIndirect(GoCvm::kLoad, memberType, address, nullptr,
                                          source->Scope(), 0);
                store = GoCvm::NewIndirect(GoCvm::kStore, memberType, temporaryAddress, load,
                                           source->Scope(), 0);
            } else {
                GoExprCvm* to = copy->Op1();
                load = GoCvm::NewIndirect(GoCvm::kLoad, memberType, temporaryAddress, nullptr,
                                          access->Scope(), 0);
                GoExprCvm* address = OffsetAddress(to->Clone(maker_), key.first,
                                                   PointerInMemoryOf(memberType, to->Type()));
                store = GoCvm::NewIndirect(GoCvm::kStore, memberType, address, load,
                                           access->Scope(), 0);
            }
            GoRootCvm* statement = GoCvm::NewExprStatement(store);
            if (block) {
                // Placing the copies in front of the old statement keeps their order with the
                // surrounding code. The block has to be set as well, since InLoop reads it through
                // the node.
                block->InsertBefore(GoCvmList::Iterator{block, root}, statement);
                statement->SetBlock(block);
            } else {
                statement->InsertBefore(root);
            }
            // Done for both directions, so that a structure on the other side sees member accesses
            // in place of the whole one and can be considered for splitting itself.
            AddCopyAccesses(store);
        }
        // The old statement can hold accesses of further variables, such as a pointer used in an
        // address, which their records still list. Marking every node lets Rewritten detect those
        // stale entries.
        for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder())
            rewritten_.insert(node);
        rewritten_.insert(root);
        // Must come before Retire and after the clones are made, while the tree still links the
        // load to its store. It may erase the whole group, which is why the group is looked up
        // again afterwards.
        RemoveCopyAccesses(access);
        // Never loop on an access left behind.
        whole = groups.find(wholeKey);
        if (whole != groups.end() && !whole->second.accesses.empty() &&
            whole->second.accesses.front() == access)
            whole->second.accesses.pop_front();
        Retire(root);
    }

    for (auto& [key, group] : groups) {
        if (key == wholeKey)
            continue;
        for (GoIndExprCvm* access : group.accesses) {
            auto entry = temporaries.lower_bound({key.first, 0});
            const Temporary& temporary = entry->second;
            GoExprCvm* address = GoCvm::NewVarAddr(temporary.variable, temporary.addressType);
            PaType* pointer = access->Type()->PointerTo();
            // The access keeps its own type and only the pointer is converted, for example if an
            // int member is read as unsigned or only its first two bytes are read.
            if (!temporary.type->IsIdentical(access->Type()))
                address = GoCvm::NewCast(address, pointer, 0);
            GoExprCvm* value = nullptr;
            // The stored value is detached before it is given to the replacement, so that the old
            // access, which is deleted later, does not keep it as an operand.
            if (access->Kind() == GoCvm::kStore && access->Op2())
                value = static_cast<GoExprCvm*>(access->Op2()->CutSelf());
            GoIndExprCvm* replacement = GoCvm::NewIndirect(access->Kind(), access->Type(), address,
                                                           value, access->Scope(), access->OneBit());
            access->ReplaceWith(replacement);
            // The groups still point to the replaced access during this loop, so it is only put
            // aside here and deleted by the destructor.
            retiredAccesses_.push_back(access);
        }
    }
    // Every listed access has now been replaced or retired, so nothing in the groups may be used
    // again.
    groups.clear();
    return true;
}
