// The frame-slot packer.

#include "codegen/CgLayoutBuilder.h"

#include "codegen/CgLocation.h"
#include "codegen/CgVariableTab.h"

#include <algorithm>
#include <map>
#include <set>

// Packs frame variables into one area and hands the resulting offsets to their frame storage. Add
// collects the variables and keeps a running size as if they simply followed each other; Layout
// replaces it with the packed size. Layout works through buckets: items of equal size with
// separate live ranges are merged first, then small items are joined into units of the next
// alignment until a single bucket holds everything still to be placed. A merged item knows only
// its offset inside its group, so OffsetOf adds up the chain of groups, and AssignOffsets has to
// come after Layout.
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
        // Counted in eighths of a use per byte, so 3 uses of 16 bytes give 24 / 16 = 1 where a
        // plain quotient would give 0. The product is taken in 64 bits because it can exceed 32,
        // and an item of size zero gets density 0.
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
    // A negative remainder is brought into range first, so negative positions round upwards too:
    // -5 with alignment 4 gives -1, then 3, and the result is -4.
    if (r < 0)
        r += a;
    return r == 0 ? x : x + (a - r);
}

// Descending density; among equals the later entry first.
struct DensityOrder {
    bool operator()(const Item* a, const Item* b) const {
        if (a->density != b->density)
            return a->density > b->density;
        // The sequence differs for each entry into a bucket, so the set keeps items of equal
        // density instead of dropping them as duplicates.
        return a->sequence > b->sequence;
    }
};

struct Bucket {
    uint32_t counter = 0;
    std::set<Item*, DensityOrder> items;

    // Rewrites the sequence, which is part of the sort key, so the item must not be in a set when
    // this is called. Its density must stay unchanged for as long as it is inside.
    void Enter(Item* item) {
        item->sequence = ++counter;
        items.insert(item);
    }
};

// Buckets by ascending key.
using Buckets = std::map<uint32_t, Bucket>;

// The group absorbs the item at the offset with the merge size.
void Merge(Item* group, Item* item, int64_t offset, uint64_t mergeSize) {
    // The group has to be outside its bucket here, since its density changes below; Layout enters
    // it again afterwards.
    item->group = group;
    item->offset = offset;
    group->alignment = std::max(group->alignment, item->alignment);
    uint64_t size = std::max<uint64_t>(group->size, mergeSize);
    // Rounded to the joint alignment: a group of 4 bytes that takes in an item aligned to 8
    // becomes 8 bytes long.
    group->size = static_cast<uint32_t>(RoundUp(static_cast<int64_t>(size), group->alignment));
    group->useCount += item->useCount;
    group->ComputeDensity();
    // The range spans both members and the gap between them, so a later item that would fit only
    // into the gap finds no match.
    group->start = std::min(group->start, item->start);
    group->end = std::max(group->end, item->end);
}

bool Disjoint(const Item* i, const Item* j) {
    // The comparisons are strict: ranges 1 to 5 and 5 to 8 meet at 5 and may not share bytes.
    return (j->start < i->start && j->end < i->start) || (j->start >= i->start && i->end < j->start);
}

} // namespace

LayoutBuilder::LayoutBuilder(int32_t base, uint8_t kind, uint8_t overlay)
    : base_(base), kind_(kind), overlay_(overlay) {}

LayoutBuilder::~LayoutBuilder() = default;

// Items without a symbol may share in any case. Named ones need overlay_ as well: kinds 1 to 3
// refuse those with the address marker, kinds 4 to 9 accept them all.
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
    // What gets aligned is the position in the frame, base_ plus offset: base 8, cursor 0 and
    // alignment 16 give 16 - 8 = 8.
    cursor_ = static_cast<int32_t>(RoundUp(int64_t{cursor_} + base_, item->alignment) - base_);
    largestAlignment_ = std::max(largestAlignment_, item->alignment);
    cursor_ += static_cast<int32_t>(item->size);
    items_.push_back(std::move(item));
}

void LayoutBuilder::Layout(bool frontFirst) {
    Buckets sizeBuckets;
    Buckets alignmentBuckets;
    std::vector<Item*> overlaid;
    for (const auto& item : items_) {
        if (MayOverlay(*item))
            overlaid.push_back(item.get());
        else
            alignmentBuckets[item->alignment].Enter(item.get());
    }
    // With ascending ends, the candidates an item meets in the buckets all ended before it does.
    std::stable_sort(overlaid.begin(), overlaid.end(),
                     [](const Item* a, const Item* b) { return a->end < b->end; });

    // Items of equal size whose live ranges do not meet share their bytes.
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
            // The newcomer becomes the group and takes over the older item. With equal sizes,
            // ranges 1-3, 5-8 and 10-12 end as one slot: the second absorbs the first and spans
            // 1-8, then the third absorbs the second.
            for (auto it = bucket->second.items.begin(); it != bucket->second.items.end(); ++it) {
                Item* other = *it;
                if (other->Valid() && Disjoint(item, other)) {
                    bucket->second.items.erase(it);
                    Merge(item, other, 0, other->size);
                    break;
                }
            }
        }
        // Entered only after the whole run was tried, because valid items with the same end are
        // live together there. The size is read again since a merge may have raised it.
        for (size_t k = first; k < last; ++k)
            sizeBuckets[overlaid[k]->size].Enter(overlaid[k]);
        first = last;
    }
    for (auto& [size, bucket] : sizeBuckets) {
        // Copied out before the set is cleared, since Enter changes the sequence by which the set
        // is ordered.
        std::vector<Item*> moving(bucket.items.begin(), bucket.items.end());
        bucket.items.clear();
        for (Item* item : moving)
            alignmentBuckets[item->alignment].Enter(item);
    }

    // Pairs of small items make units of the next alignment, upwards.
    for (auto lower = alignmentBuckets.begin(); lower != alignmentBuckets.end();) {
        auto upper = std::next(lower);
        if (upper == alignmentBuckets.end())
            break;
        Bucket& bucket = lower->second;
        // Each step handles the items whose size has that bit set. At step 4, items of 4 and 12
        // bytes join into 16, which no longer has the bit, so the pair is passed over if the loop
        // meets it again.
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
                // An item without a partner is padded instead: 12 bytes at step 4 become 16.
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
    // After the loop above, the bucket of the largest alignment holds all remaining groups. They
    // are sorted by falling density, so reversing them puts the most used ones at the end of the
    // area.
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
    // An item merged at offset 4 into a group placed at 32 yields 36; a group of groups adds one
    // more term per level.
    for (const Item* item = items_[n].get(); item; item = item->group)
        offset += item->offset;
    return static_cast<int32_t>(offset);
}

void LayoutBuilder::AssignOffsets(int32_t framePointerDelta, int32_t cfaDelta) {
    for (size_t n = 0; n < items_.size(); ++n) {
        int64_t offset = OffsetOf(n);
        CgVariableStorage* storage = items_[n]->location->Storage();
        // Variables without storage, or with storage of another sort than frame, are passed over.
        if (CgVariableStorage::Frame* frame = storage ? storage->AsFrame() : nullptr)
            frame->Place(static_cast<int32_t>(offset + framePointerDelta),
                         static_cast<int32_t>(offset + cfaDelta));
    }
}
