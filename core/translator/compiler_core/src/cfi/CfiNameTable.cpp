#include "cfi/CfiNameTable.h"

#include <tuple>

uint32_t CfiNameRef::GetIndex() const {
    return entry_ ? entry_->index : 0;
}

std::string CfiNameRef::GetDisplayName() const {
    if (!entry_)
        return std::string();
    if (!entry_->isCfa)
        return entry_->name;
    if (entry_->table && entry_->table->GetCfaCount() == 1)
        return "CFA";
    if (entry_->kind == Entry::kBaseAddress)
        return "CBA_" + std::to_string(entry_->index);
    return "CFA_" + entry_->resource.GetDisplayName();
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
    if (!a.isCfa)
        return std::tie(a.size, a.name) < std::tie(b.size, b.name);
    if (a.kind != b.kind)
        return a.kind < b.kind;
    // Base addresses differ by their index alone: taking them as equal would
    // merge two frames in the sorted containers of the call frame model.
    if (a.kind == Entry::kBaseAddress)
        return a.index < b.index;
    return std::make_tuple(a.resource.GetIndex(), a.segmentKind) <
           std::make_tuple(b.resource.GetIndex(), b.segmentKind);
}

CfiNameRef CfiNameTable::AddResource(const std::string& name, uint8_t bits) {
    CfiNameRef::Entry& entry = resources_.emplace_back();
    entry.name = name;
    entry.size = bits;
    entry.index = GetResourceCount() - 1;
    entry.table = this;
    return CfiNameRef(&entry);
}

CfiNameRef CfiNameTable::AddCfa(CfiNameRef::Entry entry) {
    entry.isCfa = true;
    entry.index = GetCfaCount();
    entry.table = this;
    return CfiNameRef(&cfas_.emplace_back(std::move(entry)));
}

CfiNameRef CfiNameTable::AddStackFrameCfa(CfiNameRef resource, int32_t segmentKind) {
    CfiNameRef::Entry entry;
    entry.kind = CfiNameRef::Entry::kStackFrame;
    entry.resource = resource;
    entry.segmentKind = segmentKind;
    return AddCfa(std::move(entry));
}

CfiNameRef CfiNameTable::AddBaseAddressCfa(int32_t segmentKind) {
    CfiNameRef::Entry entry;
    entry.kind = CfiNameRef::Entry::kBaseAddress;
    entry.segmentKind = segmentKind;
    return AddCfa(std::move(entry));
}
