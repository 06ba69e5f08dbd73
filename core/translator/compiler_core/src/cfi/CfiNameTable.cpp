#include "cfi/CfiNameTable.h"

#include <algorithm>
#include <tuple>

namespace {

uint32_t nextSerial = 0;

// Lexicographic order of two sequences of entries under a less-than.
template <class GetA, class GetB, class Less>
int CompareLists(uint32_t na, uint32_t nb, GetA getA, GetB getB, Less less) {
    for (uint32_t i = 0; i < na && i < nb; ++i) {
        CfiNameRef a = getA(i);
        CfiNameRef b = getB(i);
        if (less(a, b))
            return -1;
        if (less(b, a))
            return 1;
    }
    return na < nb ? -1 : nb < na ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Entries

CfiNameTableRef CfiNameRef::GetTable() const {
    return entry_ ? CfiNameTableRef(entry_->table) : CfiNameTableRef();
}

uint32_t CfiNameRef::GetIndex() const {
    return entry_ ? entry_->index : 0;
}

uint8_t CfiNameRef::GetSize() const {
    return entry_ ? entry_->size : 0;
}

bool CfiNameRef::IsVirtual() const {
    return entry_ && entry_->isVirtual;
}

bool CfiNameRef::IsCfa() const {
    return entry_ && entry_->isCfa;
}

bool CfiNameRef::IsFrameCell() const {
    return entry_ && !entry_->isCfa && entry_->name.empty();
}

CfiNameRef CfiNameRef::GetFrameCellCfa() const {
    return entry_ ? entry_->frame : CfiNameRef();
}

int32_t CfiNameRef::GetFrameCellOffset() const {
    return entry_ ? entry_->offset : 0;
}

bool CfiNameRef::IsStackFrame() const {
    return IsCfa() && entry_->kind == Entry::kStackFrame;
}

bool CfiNameRef::IsStaticOverlay() const {
    return IsCfa() && entry_->kind == Entry::kStaticOverlay;
}

bool CfiNameRef::IsBaseAddress() const {
    return IsCfa() && entry_->kind == Entry::kBaseAddress;
}

CfiNameRef CfiNameRef::GetCfaResource() const {
    return entry_ ? entry_->resource : CfiNameRef();
}

int32_t CfiNameRef::GetCfaSegmentKind() const {
    return entry_ ? entry_->segmentKind : 0;
}

uint32_t CfiNameRef::GetPartCount() const {
    return entry_ && entry_->table ? entry_->table->PartCount(entry_->index) : 0;
}

CfiNameRef CfiNameRef::GetPart(uint32_t i) const {
    return entry_ && entry_->table ? entry_->table->Part(entry_->index, i) : CfiNameRef();
}

std::string CfiNameRef::GetDisplayName() const {
    if (!entry_)
        return std::string();
    if (!entry_->isCfa)
        return GetResourceName();
    if (entry_->table && entry_->table->GetCfaCount() == 1)
        return "CFA";
    switch (entry_->kind) {
    case Entry::kStaticOverlay:
        return "CFA_" + entry_->name;
    case Entry::kBaseAddress:
        return "CBA_" + std::to_string(entry_->index);
    default:
        return "CFA_" + entry_->resource.GetDisplayName();
    }
}

std::string CfiNameRef::GetResourceName() const {
    if (!entry_)
        return std::string();
    if (entry_->isCfa)
        return GetDisplayName();
    if (entry_->table)
        return entry_->table->ResourceName(*entry_);
    return entry_->name;
}

bool CfiNameRef::CfaEquals(const CfiNameRef& other) const {
    return entry_ == other.entry_ || (!CfaLess(other) && !other.CfaLess(*this));
}

bool CfiNameRef::CfaLess(const CfiNameRef& other) const {
    if (entry_ == other.entry_ || !other.entry_)
        return false;
    if (!entry_)
        return true;
    const Entry& a = *entry_;
    const Entry& b = *other.entry_;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    switch (a.kind) {
    case Entry::kStaticOverlay:
        return a.name < b.name;
    case Entry::kBaseAddress:
        // Base addresses differ by their index alone: taking them as equal
        // would merge two frames in the sorted containers of the model.
        return a.index < b.index;
    default:
        return std::make_tuple(a.resource.GetIndex(), a.segmentKind) <
               std::make_tuple(b.resource.GetIndex(), b.segmentKind);
    }
}

bool CfiNameRef::Equals(const CfiNameRef& other) const {
    return entry_ == other.entry_ || (!Less(other) && !other.Less(*this));
}

bool CfiNameRef::Less(const CfiNameRef& other) const {
    if (entry_ == other.entry_ || !other.entry_)
        return false;
    if (!entry_)
        return true;
    const Entry& a = *entry_;
    const Entry& b = *other.entry_;
    if (a.isCfa != b.isCfa)
        return a.isCfa;
    if (a.isCfa)
        return CfaLess(other);
    if (a.size != b.size)
        return a.size < b.size;
    if (a.offset != b.offset)
        return a.offset < b.offset;
    if (a.name != b.name)
        return a.name < b.name;
    return a.frame.CfaLess(b.frame);
}

// ---------------------------------------------------------------------------
// Handles

CfiNameTableRef CfiNameTableRef::Create(const CfiNameTableRef& base) {
    return CfiNameTableRef(new CfiNameTable(base));
}

uint32_t CfiNameTableRef::GetCfaCount() const {
    return table_ ? table_->GetCfaCount() : 0;
}

uint32_t CfiNameTableRef::GetResourceCount() const {
    return table_ ? table_->GetResourceCount() : 0;
}

CfiNameRef CfiNameTableRef::GetCfa(uint32_t index) const {
    return table_ ? table_->GetCfa(index) : CfiNameRef();
}

CfiNameRef CfiNameTableRef::GetResource(uint32_t index) const {
    return table_ ? table_->GetResource(index) : CfiNameRef();
}

bool CfiNameTableRef::Equals(const CfiNameTableRef& other) const {
    return table_.Get() == other.table_.Get() || (!Less(other) && !other.Less(*this));
}

bool CfiNameTableRef::Less(const CfiNameTableRef& other) const {
    const CfiNameTable* a = table_.Get();
    const CfiNameTable* b = other.table_.Get();
    if (a == b || !b)
        return false;
    if (!a)
        return true;
    auto cfaLess = [](CfiNameRef x, CfiNameRef y) { return x.CfaLess(y); };
    auto resourceLess = [](CfiNameRef x, CfiNameRef y) { return x.Less(y); };
    auto cfaA = [a](uint32_t i) { return a->GetCfa(i); };
    auto cfaB = [b](uint32_t i) { return b->GetCfa(i); };
    if (int c = CompareLists(a->GetCfaCount(), b->GetCfaCount(), cfaA, cfaB, cfaLess))
        return c < 0;
    auto resA = [a](uint32_t i) { return a->GetResource(i); };
    auto resB = [b](uint32_t i) { return b->GetResource(i); };
    if (int c = CompareLists(a->GetResourceCount(), b->GetResourceCount(), resA, resB, resourceLess))
        return c < 0;
    if (a->parts_ != b->parts_)
        return a->parts_ < b->parts_;
    return a->base_.Less(b->base_);
}

// ---------------------------------------------------------------------------
// Tables

CfiNameTable::CfiNameTable(const CfiNameTableRef& base)
    : base_(base), baseCfaCount_(base.GetCfaCount()),
      baseResourceCount_(base.GetResourceCount()), serial_(++nextSerial) {}

CfiNameRef CfiNameTable::GetCfa(uint32_t index) const {
    if (index < baseCfaCount_)
        return base_.GetCfa(index);
    return CfiNameRef(&cfas_[index - baseCfaCount_]);
}

CfiNameRef CfiNameTable::GetResource(uint32_t index) const {
    if (index < baseResourceCount_)
        return base_.GetResource(index);
    return CfiNameRef(&resources_[index - baseResourceCount_]);
}

CfiNameRef CfiNameTable::AddCfa(CfiNameRef::Entry entry) {
    entry.isCfa = true;
    entry.index = GetCfaCount();
    entry.table = this;
    return CfiNameRef(&cfas_.emplace_back(std::move(entry)));
}

CfiNameRef CfiNameTable::AddResourceEntry(CfiNameRef::Entry entry) {
    entry.index = GetResourceCount();
    entry.table = this;
    return CfiNameRef(&resources_.emplace_back(std::move(entry)));
}

CfiNameRef CfiNameTable::AddStackFrameCfa(CfiNameRef resource, int32_t segmentKind) {
    CfiNameRef::Entry entry;
    entry.kind = CfiNameRef::Entry::kStackFrame;
    entry.resource = resource;
    entry.segmentKind = segmentKind;
    return AddCfa(std::move(entry));
}

CfiNameRef CfiNameTable::AddStaticOverlayCfa(const std::string& segmentName) {
    CfiNameRef::Entry entry;
    entry.kind = CfiNameRef::Entry::kStaticOverlay;
    entry.name = segmentName;
    return AddCfa(std::move(entry));
}

CfiNameRef CfiNameTable::AddBaseAddressCfa(int32_t segmentKind) {
    CfiNameRef::Entry entry;
    entry.kind = CfiNameRef::Entry::kBaseAddress;
    entry.segmentKind = segmentKind;
    return AddCfa(std::move(entry));
}

CfiNameRef CfiNameTable::AddResource(const std::string& name, uint8_t bits) {
    CfiNameRef::Entry entry;
    entry.name = name;
    entry.size = bits;
    return AddResourceEntry(std::move(entry));
}

CfiNameRef CfiNameTable::AddVirtualResource(const std::string& name, uint8_t bits) {
    CfiNameRef::Entry entry;
    entry.name = name;
    entry.size = bits;
    entry.isVirtual = true;
    return AddResourceEntry(std::move(entry));
}

CfiNameRef CfiNameTable::AddFrameCell(CfiNameRef cfa, int32_t offset, uint8_t bits) {
    CfiNameRef::Entry entry;
    entry.size = bits;
    entry.frame = cfa;
    entry.offset = offset;
    return AddResourceEntry(std::move(entry));
}

void CfiNameTable::AddResourcePart(CfiNameRef resource, CfiNameRef part) {
    parts_[resource.GetIndex()].push_back(part.GetIndex());
}

const CfiNameTable* CfiNameTable::OwnerOfResource(uint32_t index) const {
    const CfiNameTable* table = this;
    while (index < table->baseResourceCount_ && table->base_.Get())
        table = table->base_.Get();
    return table;
}

uint32_t CfiNameTable::PartCount(uint32_t index) const {
    const CfiNameTable* owner = OwnerOfResource(index);
    auto found = owner->parts_.find(index);
    return found == owner->parts_.end() ? 0 : static_cast<uint32_t>(found->second.size());
}

CfiNameRef CfiNameTable::Part(uint32_t index, uint32_t i) const {
    const CfiNameTable* owner = OwnerOfResource(index);
    auto found = owner->parts_.find(index);
    if (found == owner->parts_.end() || i >= found->second.size())
        return CfiNameRef();
    return GetResource(found->second[i]);
}

std::string CfiNameTable::ResourceName(const CfiNameRef::Entry& entry) const {
    if (entry.name.empty())
        return "FCC_" + entry.frame.GetDisplayName() + "_" + std::to_string(entry.offset) + "_" +
               std::to_string(entry.size);
    if (!clashComputed_) {
        uint32_t count = GetResourceCount();
        clash_.assign(count, false);
        std::map<std::string, uint32_t> first;
        for (uint32_t i = 0; i < count; ++i) {
            CfiNameRef r = GetResource(i);
            if (r.IsFrameCell())
                continue;
            auto [it, added] = first.emplace(r.GetEntry()->name, i);
            if (!added) {
                clash_[it->second] = true;
                clash_[i] = true;
            }
        }
        clashComputed_ = true;
    }
    if (entry.index < clash_.size() && clash_[entry.index])
        return entry.name + ":" + std::to_string(entry.size);
    return entry.name;
}
