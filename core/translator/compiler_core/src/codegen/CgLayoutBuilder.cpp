// The frame-slot packer.

#include "codegen/CgLayoutBuilder.h"

#include "codegen/CgLocation.h"
#include "codegen/CgVariableTab.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

struct LayoutBuilder::Item {
    CgVariableLocation* location;
    int64_t offset = 0; // relative to the group that holds the item
    uint32_t size;
    uint32_t alignment;
    uint32_t useCount;
    uint32_t density = 0;
    uint32_t start;
    uint32_t end;
    Item* group = nullptr;
    uint32_t order;        // order of addition
    uint32_t sequence = 0; // order of entry into its current bucket

    bool Valid() const { return end >= start; }
    void ComputeDensity() {
        uint64_t density64 = size ? uint64_t{useCount} * 8 / size : 0;
        density = density64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(density64);
    }
};

namespace {

using Item = LayoutBuilder::Item;

int64_t RoundUp(int64_t x, int64_t a) {
    if (a <= 1)
        return x;
    int64_t r = x % a;
    if (r < 0)
        r += a;
    return r == 0 ? x : x + (a - r);
}

// Descending density; among equals the later entry first.
struct DensityOrder {
    bool operator()(const Item* a, const Item* b) const {
        if (a->density != b->density)
            return a->density > b->density;
        return a->sequence > b->sequence;
    }
};

struct Bucket {
    uint32_t counter = 0;
    std::set<Item*, DensityOrder> items;

    void Enter(Item* item) {
        item->sequence = ++counter;
        items.insert(item);
    }
};

// A bucket of the overlay step: the same order as a bucket, kept in a treap
// whose nodes know the smallest live-range end of the valid items below
// them, so that the first item (in bucket order) that ends before a point is
// found without walking the items ranked before it.
class SizeBucket {
public:
    void Enter(Item* item) {
        item->sequence = ++counter_;
        nodes_.push_back(std::make_unique<Node>(item, NextPriority()));
        Node* node = nodes_.back().get();
        auto [before, after] = Split(root_, item);
        root_ = Join(Join(before, node), after);
        ++count_;
    }
    // Takes out and returns the first valid item that ends before the
    // point; null when there is none.
    Item* TakeFirstEndingBefore(uint32_t point) {
        Node* node = root_;
        if (!node || node->minEnd >= point)
            return nullptr;
        for (;;) {
            if (node->left && node->left->minEnd < point)
                node = node->left;
            else if (node->item->Valid() && node->item->end < point)
                break;
            else
                node = node->right;
        }
        Item* item = node->item;
        auto [before, rest] = Split(root_, item);
        auto [same, after] = SplitAfter(rest, item);
        (void)same;
        root_ = Join(before, after);
        --count_;
        return item;
    }
    // The items in bucket order.
    std::vector<Item*> Items() const {
        std::vector<Item*> out;
        out.reserve(count_);
        std::vector<Node*> pending;
        for (Node* node = root_; node || !pending.empty();) {
            if (node) {
                pending.push_back(node);
                node = node->left;
                continue;
            }
            node = pending.back();
            pending.pop_back();
            out.push_back(node->item);
            node = node->right;
        }
        return out;
    }

private:
    struct Node {
        Node(Item* item, uint32_t priority) : item(item), priority(priority) { Update(); }
        Item* item;
        uint32_t priority;
        Node* left = nullptr;
        Node* right = nullptr;
        uint32_t minEnd = 0;
        void Update() {
            minEnd = item->Valid() ? item->end : 0xFFFFFFFFu;
            if (left)
                minEnd = std::min(minEnd, left->minEnd);
            if (right)
                minEnd = std::min(minEnd, right->minEnd);
        }
    };

    // A fixed pseudo-random sequence: the same input gives the same treap.
    uint32_t NextPriority() {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }
    // The nodes ranked before the item, and the others. The treap's expected
    // depth is logarithmic, so the recursion stays shallow.
    static std::pair<Node*, Node*> Split(Node* node, const Item* item) {
        if (!node)
            return {nullptr, nullptr};
        if (DensityOrder()(node->item, item)) {
            auto [before, after] = Split(node->right, item);
            node->right = before;
            node->Update();
            return {node, after};
        }
        auto [before, after] = Split(node->left, item);
        node->left = after;
        node->Update();
        return {before, node};
    }
    // The nodes up to and including the item, and the others.
    static std::pair<Node*, Node*> SplitAfter(Node* node, const Item* item) {
        if (!node)
            return {nullptr, nullptr};
        if (!DensityOrder()(item, node->item)) {
            auto [before, after] = SplitAfter(node->right, item);
            node->right = before;
            node->Update();
            return {node, after};
        }
        auto [before, after] = SplitAfter(node->left, item);
        node->left = after;
        node->Update();
        return {before, node};
    }
    static Node* Join(Node* a, Node* b) {
        if (!a || !b)
            return a ? a : b;
        if (a->priority > b->priority) {
            a->right = Join(a->right, b);
            a->Update();
            return a;
        }
        b->left = Join(a, b->left);
        b->Update();
        return b;
    }

    uint32_t counter_ = 0;
    uint32_t seed_ = 2463534242u;
    size_t count_ = 0;
    Node* root_ = nullptr;
    std::vector<std::unique_ptr<Node>> nodes_;
};

// Buckets by ascending key.
using Buckets = std::map<uint32_t, Bucket>;

// The group absorbs the item at the offset with the merge size.
void Merge(Item* group, Item* item, int64_t offset, uint64_t mergeSize) {
    item->group = group;
    item->offset = offset;
    group->alignment = std::max(group->alignment, item->alignment);
    uint64_t size = std::max<uint64_t>(group->size, mergeSize);
    group->size = static_cast<uint32_t>(RoundUp(static_cast<int64_t>(size), group->alignment));
    group->useCount += item->useCount;
    group->ComputeDensity();
    group->start = std::min(group->start, item->start);
    group->end = std::max(group->end, item->end);
}

bool Disjoint(const Item* i, const Item* j) {
    return (j->start < i->start && j->end < i->start) || (j->start >= i->start && i->end < j->start);
}

} // namespace

LayoutBuilder::LayoutBuilder(int32_t base, uint8_t kind, uint8_t overlay)
    : base_(base), kind_(kind), overlay_(overlay) {}

LayoutBuilder::~LayoutBuilder() = default;

bool LayoutBuilder::MayOverlay(const Item& item) const {
    bool named = item.location->Symbol() != nullptr;
    if (overlay_) {
        if (kind_ >= 1 && kind_ <= 3)
            return !(named && item.location->AddressMarker());
        if (kind_ >= 4 && kind_ <= 9)
            return true;
    }
    return !named;
}

void LayoutBuilder::Add(CgVariableLocation* location) {
    auto item = std::make_unique<Item>();
    item->location = location;
    item->size = static_cast<uint32_t>(std::min<uint64_t>(location->Size(), 0x7FFFFFFFu));
    item->alignment = std::max<uint32_t>(location->Alignment(), 1);
    item->useCount = location->ReferenceCount();
    item->ComputeDensity();
    item->start = location->RootRangeStart();
    item->end = location->RootRangeEnd();
    item->order = static_cast<uint32_t>(items_.size());
    cursor_ = static_cast<int32_t>(RoundUp(int64_t{cursor_} + base_, item->alignment) - base_);
    largestAlignment_ = std::max(largestAlignment_, item->alignment);
    cursor_ += static_cast<int32_t>(item->size);
    items_.push_back(std::move(item));
}

void LayoutBuilder::Layout(bool frontFirst) {
    Buckets alignmentBuckets;
    std::vector<Item*> overlaid;
    for (const auto& item : items_) {
        if (MayOverlay(*item))
            overlaid.push_back(item.get());
        else
            alignmentBuckets[item->alignment].Enter(item.get());
    }
    std::stable_sort(overlaid.begin(), overlaid.end(),
                     [](const Item* a, const Item* b) { return a->end < b->end; });

    // Items of equal size whose live ranges do not meet share their bytes.
    // Every item in the buckets ends before the current run's end, so the
    // only ones disjoint from an item are those that end before it starts.
    std::map<uint32_t, SizeBucket> sizeBuckets;
    for (size_t first = 0; first < overlaid.size();) {
        size_t last = first;
        while (last < overlaid.size() && overlaid[last]->end == overlaid[first]->end)
            ++last;
        for (size_t k = first; k < last; ++k) {
            Item* item = overlaid[k];
            if (!item->Valid())
                continue;
            auto bucket = sizeBuckets.find(item->size);
            if (bucket == sizeBuckets.end())
                continue;
            if (Item* other = bucket->second.TakeFirstEndingBefore(item->start)) {
                GeCheck(Disjoint(item, other), "LayoutBuilder - overlaid live ranges");
                Merge(item, other, 0, other->size);
            }
        }
        for (size_t k = first; k < last; ++k)
            sizeBuckets[overlaid[k]->size].Enter(overlaid[k]);
        first = last;
    }
    for (auto& [size, bucket] : sizeBuckets)
        for (Item* item : bucket.Items())
            alignmentBuckets[item->alignment].Enter(item);

    // Pairs of small items make units of the next alignment, upwards.
    for (auto lower = alignmentBuckets.begin(); lower != alignmentBuckets.end();) {
        auto upper = std::next(lower);
        if (upper == alignmentBuckets.end())
            break;
        Bucket& bucket = lower->second;
        for (uint64_t step = lower->first; step < upper->first; step *= 2) {
            Item* waiting = nullptr;
            for (auto it = bucket.items.begin(); it != bucket.items.end();) {
                Item* item = *it;
                if (!(item->size & step)) {
                    ++it;
                    continue;
                }
                it = bucket.items.erase(it);
                if (!waiting) {
                    waiting = item;
                    continue;
                }
                Merge(waiting, item, waiting->size, uint64_t{waiting->size} + item->size);
                bucket.Enter(waiting);
                waiting = nullptr;
            }
            if (waiting) {
                waiting->size = static_cast<uint32_t>(
                    RoundUp(waiting->size, static_cast<int64_t>(2 * step)));
                waiting->ComputeDensity();
                bucket.Enter(waiting);
            }
        }
        std::vector<Item*> moving(bucket.items.begin(), bucket.items.end());
        bucket.items.clear();
        for (Item* item : moving)
            upper->second.Enter(item);
        lower = upper;
    }

    cursor_ = 0;
    if (alignmentBuckets.empty())
        return;
    std::vector<Item*> order(alignmentBuckets.rbegin()->second.items.begin(),
                             alignmentBuckets.rbegin()->second.items.end());
    if (!frontFirst)
        std::reverse(order.begin(), order.end());
    for (Item* item : order) {
        int64_t offset = RoundUp(int64_t{cursor_} + base_, item->alignment) - base_;
        item->offset = offset;
        cursor_ = static_cast<int32_t>(offset + item->size);
    }
}

int32_t LayoutBuilder::OffsetOf(size_t n) const {
    if (n >= items_.size())
        return 0;
    int64_t offset = 0;
    for (const Item* item = items_[n].get(); item; item = item->group)
        offset += item->offset;
    return static_cast<int32_t>(offset);
}

void LayoutBuilder::AssignOffsets(int32_t framePointerDelta, int32_t cfaDelta) {
    for (size_t n = 0; n < items_.size(); ++n) {
        int64_t offset = OffsetOf(n);
        CgVariableStorage* storage = items_[n]->location->Storage();
        if (CgVariableStorage::Frame* frame = storage ? storage->AsFrame() : nullptr)
            frame->Place(static_cast<int32_t>(offset + framePointerDelta),
                         static_cast<int32_t>(offset + cfaDelta));
    }
}
