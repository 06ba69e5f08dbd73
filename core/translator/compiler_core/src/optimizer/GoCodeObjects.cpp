/*
 * Carries the module's functions and static data from the whole-module steps to the back end. Data
 * objects first gather, per accessing function, the address nodes that refer to them and a limit
 * on how far into a cluster they may lie. Merge then joins data objects into clusters as long as
 * each member stays within its limit, and RewriteAccesses turns the recorded addresses into the
 * first member's address plus an offset. That rewrite has to follow the last merge and precede
 * Generate, since the layout is computed anew from the member set each time. Clusters own their
 * members, and function objects own their function until it is generated or taken.
 */
#include "optimizer/GoCodeObjects.h"

#include "backend/BeInput.h"
#include "backend/BeVariables.h"
#include "console/MsConsole.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOutput.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <memory>

namespace {

// Trial clusters that Merge throws away use up numbers too, so sequences are ordered but not
// gapless.
uint32_t gNextSequence = 0;

// Rounds up to the next multiple: 5 at alignment 4 gives (5 + 3) / 4 * 4 = 8. Alignments 0 and 1
// return the value itself, which also keeps the division away from zero.
uint64_t RoundUp(uint64_t value, uint64_t alignment) {
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

GoCodeObject::GoCodeObject(PaSymbol* symbol) : symbol_(symbol), sequence_(gNextSequence++) {}

// The default refuses, so an object without its own Merge, such as a function, is never laid out
// with another.
GoCodeObject* GoCodeObject::Merge(GoCodeObject*, std::vector<GoCodeObject*>&) {
    return nullptr;
}

void GoDeleteFunction(GoFunctionImpl* function) {
    if (!function)
        return;
    // The scope is reachable only through the function's entry, so it is fetched before the
    // function goes and deleted after it.
    GoEnterCvm* entry = function->Entry();
    GoScope* scope = entry ? entry->Scope() : nullptr;
    delete function;
    delete scope;
}

// ---------------------------------------------------------------------------
// Functions

GoFunctionObject::GoFunctionObject(GoFunctionImpl* function,
                                   const std::vector<PaSymbol*>& references)
    : GoCodeObject(function ? function->Symbol() : nullptr), function_(function),
      references_(references) {}

GoFunctionObject::~GoFunctionObject() {
    GoDeleteFunction(function_);
}

GoFunction* GoFunctionObject::AsFunction() {
    return function_;
}

// Clearing the pointer is what keeps the destructor from freeing a function that now belongs to
// the caller.
GoFunctionImpl* GoFunctionObject::TakeFunction() {
    GoFunctionImpl* function = function_;
    function_ = nullptr;
    return function;
}

// Works once: the function is consumed, and a second call finds null and returns. Without a back
// end the function stays owned by this object.
void GoFunctionObject::Generate(BeInput* beInput) {
    if (!function_)
        return;
    if (!beInput) {
        MsConsole::Instance().ReportInternalError("GoFunctionObject::Generate", "no back end");
        return;
    }
    BeCvmFactory* factory = beInput->CvmFactory();
    const GoOptimizeSettings* settings = function_->Settings();
    uint8_t switch7 = settings->IsEnabled(7) ? 1 : 0;
    uint8_t switch8 = settings->IsEnabled(8) ? 1 : 0;
    static const GoOptimizeSettings kNoDefaults;
    const GoOptimizeSettings* defaults = GoMain::Instance().DefaultSettings();
    std::vector<BeCvmForest*> forests;
    {
        // The inner block ends the converter's life before the function it was built on is
        // deleted; only the forests leave the block.
        GoOutput output(factory, beInput, switch7, switch8, function_,
                        defaults ? *defaults : kNoDefaults);
        forests = output.Generate(function_);
    }
    // Read now because the function is gone by the time the forests are handed over.
    uint32_t value = function_->Value();
    GoDeleteFunction(TakeFunction());
    for (BeCvmForest* forest : forests)
        beInput->Function(forest, value, references_);
}

// Overwrites the caller's vector rather than appending to it.
void GoFunctionObject::References(std::vector<PaSymbol*>& out) const {
    out = references_;
}

void GoFunctionObject::AddReferences(const std::vector<PaSymbol*>& symbols) {
    references_.insert(references_.end(), symbols.begin(), symbols.end());
}

// ---------------------------------------------------------------------------
// Data objects

GoDataObject::GoDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                           const std::vector<PaSymbol*>& references)
    : GoCodeObject(symbol), snapshot_(snapshot), references_(references) {
    // A symbol that is not a data symbol, or none at all, counts as zero bytes at alignment 1.
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    alignment_ = data ? data->Alignment() : 1;
    size_ = data ? data->AlignedSize() : 0;
}

// The limit can only fall, so the tightest access recorded so far decides.
void GoDataObject::LowerMaxClusterOffset(int32_t limit) {
    maxOffset_ = std::min(maxOffset_, limit);
}

void GoDataObject::Generate(BeInput* beInput) {
    if (!beInput) {
        MsConsole::Instance().ReportInternalError("GoDataObject::Generate", "no back end");
        return;
    }
    beInput->DataObject(Symbol(), snapshot_, references_);
}

GoCodeObject* GoDataObject::Merge(GoCodeObject* other, std::vector<GoCodeObject*>& absorbed) {
    // An existing cluster takes this object in, so the result is the other object and not a new
    // one.
    if (GoClusteredDataObject* cluster = other->AsCluster())
        return cluster->Merge(this, absorbed);
    GoDataObject* data = other->AsDataObject();
    if (!data)
        return nullptr;
    auto* cluster = new GoClusteredDataObject();
    cluster->Insert(this);
    cluster->Insert(data);
    cluster->SetTotalSize(Size() + data->Size());
    // The larger of the two limits must reach the sum of the sizes. With sizes 8 and 8 and limits
    // 12 and 4 the pair is refused, as 12 < 16, although offsets 0 and 8 would suit both. A
    // negative maximum turns into a huge unsigned number and passes here, but Fits then rejects
    // it.
    if (static_cast<uint64_t>(std::max(maxOffset_, data->maxOffset_)) < cluster->Size() ||
        !GoClusteredDataObject::Fits(cluster->Members())) {
        cluster->SetTotalSize(0);
        // Both objects are still in the module list, so the members must be released before the
        // delete; the cluster's destructor would free them.
        delete cluster->Release();
        return nullptr;
    }
    // The new cluster has no owner yet, so the list is reached through this object.
    Owner()->ReplaceInList(cluster, this, data);
    return cluster;
}

void GoDataObject::References(std::vector<PaSymbol*>& out) const {
    out = references_;
}

void GoDataObject::AddReferences(const std::vector<PaSymbol*>& symbols) {
    references_.insert(references_.end(), symbols.begin(), symbols.end());
}

// The lowered offset limit is kept; only the access record is emptied.
void GoDataObject::ResetAccesses() {
    accesses_.clear();
    total_ = 0;
}

// Finds or appends the function's entry. The reference holds only until the next entry is
// appended, which may move the vector.
GoDataObject::Accesses& GoDataObject::For(GoFunction* function) {
    for (Accesses& entry : accesses_) {
        if (entry.function == function)
            return entry;
    }
    accesses_.push_back(Accesses{function, {}, 0, 0});
    return accesses_.back();
}

// The node pointer is kept for RedirectAccesses, so the node has to stay alive until then or until
// ResetAccesses.
void GoDataObject::RecordAccess(GoFunction* function, GoCvm* node) {
    For(function).nodes.push_back(node);
    ++total_;
}

void GoDataObject::RecordLoadStore(GoCvm* node, int32_t offset, GoFunction* function) {
    // The entry is made before the kind is checked, so a node that is neither load nor store can
    // leave one with zero counts.
    Accesses& entry = For(function);
    if (node->Kind() == GoCvm::kLoad)
        ++entry.loads;
    else if (node->Kind() == GoCvm::kStore)
        ++entry.stores;
    else
        return;
    GoTargetControlAdvanced* control = function->TargetControl();
    if (GoExprCvm* access = node->AsExpr(); control && access) {
        int32_t upper = control->IndirectOffsetInterval(GoCvmAdapter(access)).second;
        // The object may move only as far as the target can still encode. With an upper bound of
        // 4095 and an access at byte 8, the limit becomes 4087.
        LowerMaxClusterOffset(upper - offset);
    }
}

namespace {

// The signed integer as wide as the pointer, for offsets added to it.
PaType* OffsetTypeFor(PaType* pointer) {
    // Starts at the pointer's own size and tries smaller ones until a signed integer type exists;
    // null when there is no pointer type or no match.
    for (uint64_t size = pointer ? pointer->Size() : 0; size > 0; --size) {
        if (PaIntegerType* type = PaIntegerType::SignedOfSize(size))
            return type;
    }
    return nullptr;
}

} // namespace

void GoDataObject::RedirectAccesses(PaSymbol* base, int32_t offset) {
    for (Accesses& entry : accesses_) {
        GoFunction* function = entry.function;
        GoMaker& maker = function->Maker();
        // The accessing function may never have mentioned the base symbol, so a variable for it is
        // created on demand.
        GoVar* baseVariable = function->VarTab().FindOrCreate(base, 0);
        GoVar* member = function->VarTab().FindOrCreate(Symbol(), 0);
        if (GoVar::Real* real = baseVariable ? baseVariable->AsReal() : nullptr)
            real->AddClusterMember(member, offset);
        for (GoCvm* node : entry.nodes) {
            GoExprCvm* old = node->AsExpr();
            if (!old)
                continue;
            PaType* type = old->Type();
            GoExprCvm* address = GoCvm::NewVarAddrTyped(maker, base, type, 0);
            // The offset is sign-extended to 64 bits before being split into two words; 24 gives
            // low 24 and high 0.
            auto bits = static_cast<uint64_t>(static_cast<int64_t>(offset));
            GoExprCvm* sum = GoCvm::NewPointerAddTyped(
                type, address,
                GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                     OffsetTypeFor(type)));
            // The sum has the old node's type, so the parent sees no change of type. The old node
            // is freed, which leaves the recorded pointers dangling; hence the record is cleared
            // at the end.
            delete old->ReplaceWith(sum);
        }
        function->MarkDataFlowStale();
    }
    accesses_.clear();
    total_ = 0;
}

// ---------------------------------------------------------------------------
// Clusters

bool GoClusteredDataObject::MemberLess::operator()(const Member& a, const Member& b) const {
    // Members with the tightest limit come first and so get the lowest offsets. The sequence
    // number makes the order independent of addresses and keeps objects with equal limits and
    // alignments apart in the set.
    if (a.maxOffset != b.maxOffset)
        return a.maxOffset < b.maxOffset;
    if (a.alignment != b.alignment)
        return a.alignment < b.alignment;
    return a.object->Sequence() < b.object->Sequence();
}

GoClusteredDataObject::GoClusteredDataObject() : GoCodeObject(nullptr) {}

GoClusteredDataObject::~GoClusteredDataObject() {
    for (const Member& member : members_)
        delete member.object;
}

GoClusteredDataObject* GoClusteredDataObject::Release() {
    members_.clear();
    return this;
}

void GoClusteredDataObject::Insert(GoDataObject* object) {
    // Limit and alignment are copied into the key, so lowering the object's limit later does not
    // disturb the set's order. The total size is left to the caller.
    members_.insert(Member{object->MaxClusterOffset(), object->Alignment(), object});
}

int32_t GoClusteredDataObject::Limit() const {
    int32_t limit = 0;
    for (const Member& member : members_)
        limit = std::max(limit, member.maxOffset);
    return limit;
}

std::vector<uint64_t> GoClusteredDataObject::Layout(const MemberSet& members) {
    std::vector<uint64_t> offsets;
    uint64_t size = 0;
    for (const Member& member : members) {
        // Size 3 at alignment 1 followed by size 8 at alignment 8 gives offsets 0 and 8. The
        // padding shows only here; the cluster's total size is the plain sum, 11.
        uint64_t offset = RoundUp(size, member.alignment);
        offsets.push_back(offset);
        size = offset + member.object->Size();
    }
    return offsets;
}

bool GoClusteredDataObject::Fits(const MemberSet& members) {
    std::vector<uint64_t> offsets = Layout(members);
    size_t i = 0;
    for (const Member& member : members) {
        // Negative limits are refused first, because the unsigned comparison would take them for
        // very large ones.
        if (member.maxOffset < 0 || offsets[i++] > static_cast<uint64_t>(member.maxOffset))
            return false;
    }
    return true;
}

void GoClusteredDataObject::Generate(BeInput* beInput) {
    if (!beInput) {
        MsConsole::Instance().ReportInternalError("GoClusteredDataObject::Generate",
                                                  "no back end");
        return;
    }
    std::unique_ptr<BeVariablesClusterGenerator> writer(beInput->CreateClusterGenerator());
    if (!writer)
        return;
    // These offsets have to match the ones RewriteAccesses put into the code, so the member set
    // must not change between the two.
    std::vector<uint64_t> offsets = Layout(members_);
    size_t i = 0;
    for (const Member& member : members_) {
        std::vector<PaSymbol*> references;
        member.object->References(references);
        writer->AddVariable(member.object->Symbol(), member.object->Snapshot(),
                            offsets[i++], references);
    }
    writer->Generate();
}

GoCodeObject* GoClusteredDataObject::Merge(GoCodeObject* other,
                                           std::vector<GoCodeObject*>& absorbed) {
    GoDataObject* data = other->AsDataObject();
    GoClusteredDataObject* cluster = other->AsCluster();
    if (!data && !cluster)
        return nullptr;
    int32_t limit = std::max(Limit(), data ? data->MaxClusterOffset() : cluster->Limit());
    uint64_t size = totalSize_ + other->Size();
    if (limit < 0 || static_cast<uint64_t>(limit) < size)
        return nullptr;
    // The merge is tried on a copy, so a refusal leaves both objects as they were.
    MemberSet merged = members_;
    if (data)
        merged.insert(Member{data->MaxClusterOffset(), data->Alignment(), data});
    else
        merged.insert(cluster->members_.begin(), cluster->members_.end());
    if (!Fits(merged))
        return nullptr;
    members_ = std::move(merged);
    totalSize_ = size;
    Owner()->ReplaceInList(this, this, other);
    if (cluster) {
        // The members now belong to this cluster. The emptied one is passed to the caller through
        // absorbed, and deleting it no longer frees them.
        cluster->members_.clear();
        cluster->totalSize_ = 0;
        absorbed.push_back(cluster);
    }
    return this;
}

void GoClusteredDataObject::RewriteAccesses() {
    if (members_.empty())
        return;
    std::vector<uint64_t> offsets = Layout(members_);
    PaSymbol* base = members_.begin()->object->Symbol();
    size_t i = 0;
    for (const Member& member : members_) {
        uint64_t offset = offsets[i++];
        // The index has already advanced, so 1 means the first member. It lies at offset 0 and is
        // itself the base, so its accesses stay as they are.
        if (i == 1)
            continue;
        member.object->RedirectAccesses(base, static_cast<int32_t>(offset));
    }
}

void GoClusteredDataObject::References(std::vector<PaSymbol*>& out) const {
    out.clear();
    for (const Member& member : members_) {
        std::vector<PaSymbol*> references;
        member.object->References(references);
        // Symbols referred to by several members appear several times.
        out.insert(out.end(), references.begin(), references.end());
    }
}

void GoClusteredDataObject::ResetAccesses() {
    for (const Member& member : members_)
        member.object->ResetAccesses();
}
