#pragma once

// Frame descriptors: the identity of a call frame that code runs in. A
// function graph has one of its own; code that cross jump and cross call
// share runs in the frames of all its users, so its instructions keep their
// backtrace transfer lists per descriptor, in attached-set maps. Descriptors
// live in the module's descriptor set (held by the backtrace handler) until
// the module's graphs are gone.

#include "cfi/BtTransferList.h"
#include "cfi/CfiNameTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EbkGraph;
class EbkNode;
class OgAsmLabel;

class EbkFrameDescriptor {
public:
    enum Kind : uint32_t {
        // The frame of a function graph.
        kFunction = 0,
        // A frame of shared code made by cross call or a relay.
        kSubroutine = 1,
        // A frame derived for a nested entry.
        kNested = 2,
    };

    uint32_t kind = kFunction;
    CfiNameTableRef nameTable;
    // The creator's value (a calling convention), or the parent's.
    uintptr_t tag = 0;
    // Where a derived descriptor applies: a backtrace return point.
    const EbkNode* anchor = nullptr;
    const EbkFrameDescriptor* parent = nullptr;
    const EbkFrameDescriptor* outer = nullptr;
    // Creation order across the process; orders descriptors.
    uint32_t serial = 0;
    // A nested frame's condition: the label the call at its anchor returns
    // to, which tells this frame from the other callers' frames of the same
    // shared code. Set once the return points have their labels.
    OgAsmLabel* condition = nullptr;
};

// Orders descriptors by creation; none first.
struct EbkFrameDescriptorLess {
    bool operator()(const EbkFrameDescriptor* a, const EbkFrameDescriptor* b) const {
        if (!a || !b)
            return !a && b;
        return a->serial < b->serial;
    }
};

using EbkFrameDescriptorSet = std::set<const EbkFrameDescriptor*, EbkFrameDescriptorLess>;

// The module's descriptors: owns every descriptor made into it.
class EbkFrameDescriptorStore {
public:
    EbkFrameDescriptorStore() = default;
    EbkFrameDescriptorStore(const EbkFrameDescriptorStore&) = delete;
    EbkFrameDescriptorStore& operator=(const EbkFrameDescriptorStore&) = delete;

    // A new descriptor of kind 0 or 1.
    EbkFrameDescriptor* NewFrameDescriptor(uint32_t kind, const CfiNameTableRef& nameTable,
                                           uintptr_t tag);
    // A descriptor with the parent's name table and tag, anchored at the
    // anchor; parent and outer are the parent.
    EbkFrameDescriptor* DeriveFrameDescriptor(uint32_t kind, const EbkFrameDescriptor* parent,
                                              const EbkNode* anchor);

    // Every descriptor anchored at `from` is anchored at `to`.
    void ReplaceAnchor(const EbkNode* from, const EbkNode* to);
    // Every descriptor with the parent and the anchor gets the new parent,
    // and the new anchor when one is given.
    void Reparent(const EbkFrameDescriptor* oldParent, const EbkNode* anchor,
                  const EbkFrameDescriptor* newParent, const EbkNode* newAnchor);
    // Every descriptor with the outer, the anchor and a parent chain that
    // reaches the new outer gets the new outer.
    void ReOuter(const EbkFrameDescriptor* oldOuter, const EbkFrameDescriptor* newOuter,
                 const EbkNode* anchor);
    // Every nested descriptor anchored at a backtrace return point takes the
    // point's return label as its condition.
    void TakeConditions();
    // Takes the descriptor out of the set (it stays allocated until Clear).
    void Erase(const EbkFrameDescriptor* descriptor);

    const EbkFrameDescriptorSet& Descriptors() const { return set_; }
    bool Contains(const EbkFrameDescriptor* descriptor) const { return set_.count(descriptor) != 0; }
    // Frees every descriptor (after the module's graphs are gone).
    void Clear();

private:
    EbkFrameDescriptor* Add(std::unique_ptr<EbkFrameDescriptor> descriptor);

    EbkFrameDescriptorSet set_;
    std::vector<std::unique_ptr<EbkFrameDescriptor>> owned_;
};

// A map from frame descriptor to transfer list. The entry of no descriptor
// is the default: it stands for every descriptor the map does not list.
class EbkAttachedSet {
public:
    using Map = std::map<const EbkFrameDescriptor*, BtTransferList, EbkFrameDescriptorLess>;

    // The list of the descriptor; the shared empty list is entered when
    // there is none.
    BtTransferList& Entry(const EbkFrameDescriptor* descriptor) { return map_[descriptor]; }
    // A copy of the list of the descriptor, empty when absent.
    BtTransferList Find(const EbkFrameDescriptor* descriptor) const;
    bool Has(const EbkFrameDescriptor* descriptor) const { return map_.count(descriptor) != 0; }
    void Erase(const EbkFrameDescriptor* descriptor) { map_.erase(descriptor); }

    // For each pair (old, new): the list of old moves to new.
    void ReplaceDescriptors(const std::map<const EbkFrameDescriptor*, const EbkFrameDescriptor*,
                                           EbkFrameDescriptorLess>& replacements);
    // Erases every kind-1 entry but the descriptor's.
    void DropKindOneDescriptorsExcept(const EbkFrameDescriptor* keep);
    // Keeps the entries whose descriptor is not listed.
    void DropDescriptors(const std::vector<const EbkFrameDescriptor*>& descriptors);
    // Each entry of other overwrites the entry of the same descriptor.
    void AssignAll(const EbkAttachedSet& other);
    // The default's list goes to every descriptor of the set; the default
    // entry goes.
    void ExpandDefault(const EbkFrameDescriptorSet& descriptors);
    void EnsureDefault();
    // The first entry (the default when there is one) gets the list.
    void SetDefault(const BtTransferList& list);
    // The descriptor gets the list of `from` when there is one; then every
    // kind-1 entry but the descriptor's goes.
    void CopyDescriptorAndDropOthers(const EbkFrameDescriptor* descriptor,
                                     const EbkFrameDescriptor* from);
    // The listed descriptors; empty when the map has a default.
    EbkFrameDescriptorSet Descriptors() const;
    bool HasDefault() const { return map_.count(nullptr) != 0; }
    // Every key of this map maps in the other to an equal list.
    bool EqualsIn(const EbkAttachedSet& other) const;

    static EbkAttachedSet Join(const EbkAttachedSet& a, const EbkAttachedSet& b);

    bool Empty() const { return map_.empty(); }
    size_t Size() const { return map_.size(); }
    const Map& Entries() const { return map_; }

private:
    Map map_;
};

// Holds an attached-set map or none, and owns it; copies copy the map.
class EbkAttachedSetHandle {
public:
    EbkAttachedSetHandle() = default;
    explicit EbkAttachedSetHandle(const EbkAttachedSet& set)
        : set_(std::make_unique<EbkAttachedSet>(set)) {}
    EbkAttachedSetHandle(const EbkAttachedSetHandle& other)
        : set_(other.set_ ? std::make_unique<EbkAttachedSet>(*other.set_) : nullptr) {}
    EbkAttachedSetHandle& operator=(const EbkAttachedSetHandle& other) {
        if (this != &other)
            set_ = other.set_ ? std::make_unique<EbkAttachedSet>(*other.set_) : nullptr;
        return *this;
    }
    EbkAttachedSetHandle(EbkAttachedSetHandle&&) = default;
    EbkAttachedSetHandle& operator=(EbkAttachedSetHandle&&) = default;

    bool IsNull() const { return !set_; }
    EbkAttachedSet* Get() const { return set_.get(); }
    EbkAttachedSet* operator->() const { return set_.get(); }

    // The join of the two maps when both hold one, else a copy of the one
    // that does.
    static EbkAttachedSetHandle Join(const EbkAttachedSetHandle& a, const EbkAttachedSetHandle& b);
    static EbkAttachedSetHandle DropDescriptors(
        const EbkAttachedSetHandle& handle, const std::vector<const EbkFrameDescriptor*>& list);

private:
    std::unique_ptr<EbkAttachedSet> set_;
};

// The descriptors reaching each point of the graph: the function's own, and
// at every label entered from other functions' code the frames of that code.
// Default entries of attached sets are expanded over the descriptors that
// reach the node; interprocedural code gets a backtrace record per descriptor.
void PropagateFrameDescriptors(EbkGraph& graph);
