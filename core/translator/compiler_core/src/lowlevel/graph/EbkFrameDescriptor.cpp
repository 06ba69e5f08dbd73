#include "lowlevel/graph/EbkFrameDescriptor.h"

#include "cfi/BtBacktraceHandler.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"

#include <algorithm>

namespace {

// Serials count up across the process, so they order descriptors by
// creation.
uint32_t NextSerial() {
    static uint32_t serial = 0;
    return serial++;
}

} // namespace

// --- Descriptor store -------------------------------------------------------------

EbkFrameDescriptor* EbkFrameDescriptorStore::Add(std::unique_ptr<EbkFrameDescriptor> descriptor) {
    descriptor->serial = NextSerial();
    EbkFrameDescriptor* result = descriptor.get();
    owned_.push_back(std::move(descriptor));
    set_.insert(result);
    return result;
}

EbkFrameDescriptor* EbkFrameDescriptorStore::NewFrameDescriptor(uint32_t kind,
                                                                const CfiNameTableRef& nameTable,
                                                                uintptr_t tag) {
    auto descriptor = std::make_unique<EbkFrameDescriptor>();
    descriptor->kind = kind;
    descriptor->nameTable = nameTable;
    descriptor->tag = tag;
    return Add(std::move(descriptor));
}

EbkFrameDescriptor* EbkFrameDescriptorStore::DeriveFrameDescriptor(
    uint32_t kind, const EbkFrameDescriptor* parent, const EbkNode* anchor) {
    auto descriptor = std::make_unique<EbkFrameDescriptor>();
    descriptor->kind = kind;
    if (parent) {
        descriptor->nameTable = parent->nameTable;
        descriptor->tag = parent->tag;
    }
    descriptor->anchor = anchor;
    descriptor->parent = parent;
    descriptor->outer = parent;
    return Add(std::move(descriptor));
}

// The set holds the store's own descriptors, so they may be changed here.
void EbkFrameDescriptorStore::ReplaceAnchor(const EbkNode* from, const EbkNode* to) {
    for (const EbkFrameDescriptor* d : set_)
        if (d->anchor == from)
            const_cast<EbkFrameDescriptor*>(d)->anchor = to;
}

void EbkFrameDescriptorStore::Reparent(const EbkFrameDescriptor* oldParent, const EbkNode* anchor,
                                       const EbkFrameDescriptor* newParent,
                                       const EbkNode* newAnchor) {
    for (const EbkFrameDescriptor* d : set_) {
        if (d->parent != oldParent || d->anchor != anchor)
            continue;
        auto* mutableDescriptor = const_cast<EbkFrameDescriptor*>(d);
        mutableDescriptor->parent = newParent;
        if (newAnchor)
            mutableDescriptor->anchor = newAnchor;
    }
}

void EbkFrameDescriptorStore::ReOuter(const EbkFrameDescriptor* oldOuter,
                                      const EbkFrameDescriptor* newOuter, const EbkNode* anchor) {
    for (const EbkFrameDescriptor* d : set_) {
        if (d->outer != oldOuter || d->anchor != anchor)
            continue;
        // A chain that loops would never end the walk; it is cut at the
        // set's size.
        size_t steps = 0;
        const EbkFrameDescriptor* p = d->parent;
        while (p && p != newOuter && steps++ <= set_.size())
            p = p->parent;
        if (p == newOuter && newOuter)
            const_cast<EbkFrameDescriptor*>(d)->outer = newOuter;
    }
}

void EbkFrameDescriptorStore::Erase(const EbkFrameDescriptor* descriptor) {
    set_.erase(descriptor);
}

void EbkFrameDescriptorStore::TakeConditions() {
    for (const std::unique_ptr<EbkFrameDescriptor>& d : owned_) {
        if (d->kind != EbkFrameDescriptor::kNested || !d->anchor)
            continue;
        if (const auto* point = d->anchor->AsBacktraceReturnPointSyncNode())
            d->condition = point->returnLabel;
    }
}

void EbkFrameDescriptorStore::Clear() {
    set_.clear();
    owned_.clear();
}

// --- Attached-set maps ------------------------------------------------------------

BtTransferList EbkAttachedSet::Find(const EbkFrameDescriptor* descriptor) const {
    auto found = map_.find(descriptor);
    if (found != map_.end())
        return found->second;
    // The default stands for every descriptor the map does not list.
    found = map_.find(nullptr);
    return found != map_.end() ? found->second : BtTransferList();
}

void EbkAttachedSet::ReplaceDescriptors(
    const std::map<const EbkFrameDescriptor*, const EbkFrameDescriptor*, EbkFrameDescriptorLess>&
        replacements) {
    for (const auto& [from, to] : replacements) {
        auto found = map_.find(from);
        if (found == map_.end())
            continue;
        BtTransferList list = found->second;
        map_.erase(found);
        map_[to] = list;
    }
}

void EbkAttachedSet::DropKindOneDescriptorsExcept(const EbkFrameDescriptor* keep) {
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->first && it->first->kind == EbkFrameDescriptor::kSubroutine && it->first != keep)
            it = map_.erase(it);
        else
            ++it;
    }
}

void EbkAttachedSet::DropDescriptors(const std::vector<const EbkFrameDescriptor*>& descriptors) {
    for (const EbkFrameDescriptor* d : descriptors)
        map_.erase(d);
}

void EbkAttachedSet::AssignAll(const EbkAttachedSet& other) {
    for (const auto& [descriptor, list] : other.map_)
        map_[descriptor] = list;
}

void EbkAttachedSet::ExpandDefault(const EbkFrameDescriptorSet& descriptors) {
    auto found = map_.find(nullptr);
    if (found == map_.end())
        return;
    BtTransferList list = found->second;
    map_.erase(found);
    for (const EbkFrameDescriptor* d : descriptors)
        if (d)
            map_[d] = list;
}

void EbkAttachedSet::EnsureDefault() {
    if (map_.empty())
        map_[nullptr] = BtTransferList();
}

void EbkAttachedSet::SetDefault(const BtTransferList& list) {
    EnsureDefault();
    map_.begin()->second = list;
}

void EbkAttachedSet::CopyDescriptorAndDropOthers(const EbkFrameDescriptor* descriptor,
                                                 const EbkFrameDescriptor* from) {
    auto found = map_.find(from);
    if (found != map_.end()) {
        BtTransferList list = found->second;
        map_[descriptor] = list;
    }
    DropKindOneDescriptorsExcept(descriptor);
}

EbkFrameDescriptorSet EbkAttachedSet::Descriptors() const {
    EbkFrameDescriptorSet result;
    if (HasDefault())
        return result;
    for (const auto& entry : map_)
        result.insert(entry.first);
    return result;
}

bool EbkAttachedSet::EqualsIn(const EbkAttachedSet& other) const {
    for (const auto& [descriptor, list] : map_) {
        auto found = other.map_.find(descriptor);
        if (found == other.map_.end() || !found->second.Equals(list))
            return false;
    }
    return true;
}

EbkAttachedSet EbkAttachedSet::Join(const EbkAttachedSet& a, const EbkAttachedSet& b) {
    EbkAttachedSet result;
    bool aDefault = a.HasDefault();
    bool bDefault = b.HasDefault();
    if (aDefault && bDefault) {
        result.map_[nullptr] =
            BtTransferList::Join(a.map_.find(nullptr)->second, b.map_.find(nullptr)->second);
        return result;
    }
    if (!aDefault && !bDefault) {
        result.map_ = a.map_;
        for (const auto& [descriptor, list] : b.map_) {
            auto found = result.map_.find(descriptor);
            if (found == result.map_.end())
                result.map_[descriptor] = list;
            else
                found->second = BtTransferList::Join(found->second, list);
        }
        return result;
    }
    const EbkAttachedSet& withDefault = aDefault ? a : b;
    const EbkAttachedSet& other = aDefault ? b : a;
    result = withDefault;
    EbkFrameDescriptorSet otherDescriptors;
    for (const auto& entry : other.map_)
        otherDescriptors.insert(entry.first);
    result.ExpandDefault(otherDescriptors);
    for (const auto& [descriptor, list] : other.map_) {
        BtTransferList& mine = result.map_[descriptor];
        mine = aDefault ? BtTransferList::Join(mine, list) : BtTransferList::Join(list, mine);
    }
    return result;
}

EbkAttachedSetHandle EbkAttachedSetHandle::Join(const EbkAttachedSetHandle& a,
                                                const EbkAttachedSetHandle& b) {
    if (a.set_ && b.set_)
        return EbkAttachedSetHandle(EbkAttachedSet::Join(*a.set_, *b.set_));
    return a.set_ ? a : b;
}

EbkAttachedSetHandle EbkAttachedSetHandle::DropDescriptors(
    const EbkAttachedSetHandle& handle, const std::vector<const EbkFrameDescriptor*>& list) {
    EbkAttachedSetHandle result = handle;
    if (result.set_)
        result.set_->DropDescriptors(list);
    return result;
}

// --- Propagation --------------------------------------------------------------------

void PropagateFrameDescriptors(EbkGraph& graph) {
    EbkFrameDescriptorSet reaching;
    if (const EbkFrameDescriptor* own = graph.BacktraceFrameData())
        reaching.insert(own);
    graph.BuildFlow(true);
    BtBacktraceHandler* backtrace =
        graph.Owner() ? graph.Owner()->BacktraceHandler() : nullptr;
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        if (EbkCodeNode* code = n->AsCodeNode()) {
            for (uint32_t i = 0; i < code->GetAttachedSetCount(); ++i) {
                EbkAttachedSetHandle copy = code->CopyAttachedSet(i);
                if (copy.IsNull())
                    continue;
                copy->ExpandDefault(reaching);
                code->SetAttachedSet(copy, i);
            }
            if (code->IsInterprocedural() && backtrace)
                for (const EbkFrameDescriptor* d : reaching)
                    backtrace->Record(*code, d).SetTransfers(*code);
        } else if (EbkLabelNode* label = n->AsLabelNode()) {
            if (!(label->Label()->flags & EbkLabel::kOutsideReference))
                continue;
            for (const EbkFrameDescriptor* d : reaching)
                AddToFrameSet(*label, d);
            for (const EbkFrameDescriptor* d : label->frameSet)
                reaching.insert(d);
        }
    }
}
