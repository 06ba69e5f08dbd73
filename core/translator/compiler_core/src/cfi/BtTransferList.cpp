#include "cfi/BtTransferList.h"

#include <algorithm>

namespace {

BtTransferList::Impl* SharedEmpty() {
    // Lives from its first use to exit, shared by every default list.
    static BtTransferList::Impl* empty = [] {
        auto* impl = new BtTransferList::Impl;
        impl->AddRef();
        return impl;
    }();
    return empty;
}

// The empty list exists before any list is made.
[[maybe_unused]] const BtTransferList::Impl* const kEmptyAtStartUp = SharedEmpty();

} // namespace

BtTransferList::BtTransferList() : impl_(SharedEmpty()) {}

void BtTransferList::MakePrivate() {
    if (impl_->IsShared())
        impl_ = new Impl(*impl_);
}

void BtTransferList::AddTransfer(const BtValue* source, const BtValue* destination) {
    MakePrivate();
    impl_->transfers.emplace_back(source, destination);
}

void BtTransferList::AddOffset(CfiNameRef cfa, int32_t delta) {
    MakePrivate();
    if (delta == 0)
        return;
    auto [it, added] = impl_->offsets.emplace(cfa, 0);
    it->second += delta;
    if (it->second == 0)
        impl_->offsets.erase(it);
}

void BtTransferList::SetFlag(CfiNameRef cfa, bool flag) {
    MakePrivate();
    impl_->flags[cfa] = flag;
}

int32_t BtTransferList::GetOffset(CfiNameRef cfa) const {
    auto found = impl_->offsets.find(cfa);
    return found == impl_->offsets.end() ? 0 : found->second;
}

bool BtTransferList::GetFlag(CfiNameRef cfa, bool& out) const {
    auto found = impl_->flags.find(cfa);
    if (found == impl_->flags.end())
        return false;
    out = found->second;
    return true;
}

bool BtTransferList::Equals(const BtTransferList& other) const {
    const Impl& a = *impl_;
    const Impl& b = *other.impl_;
    if (&a == &b)
        return true;
    if (a.transfers.size() != b.transfers.size() || a.offsets.size() != b.offsets.size() ||
        a.flags.size() != b.flags.size())
        return false;
    for (const auto& [cfa, offset] : a.offsets) {
        auto found = b.offsets.find(cfa);
        if (found == b.offsets.end() || found->second != offset)
            return false;
    }
    for (const auto& [cfa, flag] : a.flags) {
        auto found = b.flags.find(cfa);
        if (found == b.flags.end() || found->second != flag)
            return false;
    }
    std::vector<Transfer> rest = b.transfers;
    for (const Transfer& t : a.transfers) {
        auto found = std::find(rest.begin(), rest.end(), t);
        if (found == rest.end())
            return false;
        rest.erase(found);
    }
    return true;
}

BtTransferList BtTransferList::Concatenate(const BtTransferList& first,
                                           const BtTransferList& second) {
    BtTransferList result;
    // What each cell holds after first. Every transfer of first counts, not
    // only those from cells: a cell that first fills with CFA+2 and second
    // moves on holds CFA+2 at the end.
    std::map<const BtValue*, const BtValue*, BtValue::PointerLess> held;
    for (const Transfer& t : first.impl_->transfers)
        held[t.second] = t.first;
    for (const Transfer& t : second.impl_->transfers) {
        auto found = t.first->IsCell() ? held.find(t.first) : held.end();
        if (found == held.end()) {
            result.AddTransfer(t.first, t.second);
            continue;
        }
        if (found->second != t.second)
            result.AddTransfer(found->second, t.second);
        held.erase(found);
    }
    for (const auto& [destination, source] : held)
        result.AddTransfer(source, destination);
    for (const BtTransferList* list : {&first, &second})
        for (const auto& [cfa, offset] : list->impl_->offsets)
            result.AddOffset(cfa, offset);
    // A flag set in only one of the two lists stays; set in both, it goes.
    for (const auto& [cfa, flag] : first.impl_->flags)
        if (!second.impl_->flags.count(cfa))
            result.SetFlag(cfa, flag);
    for (const auto& [cfa, flag] : second.impl_->flags)
        if (!first.impl_->flags.count(cfa))
            result.SetFlag(cfa, flag);
    return result;
}

BtTransferList BtTransferList::Join(const BtTransferList& a, const BtTransferList& b) {
    return Concatenate(a, b);
}
