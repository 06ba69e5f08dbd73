/*
 * Collects the statements of one code range and the overall source extent they cover. Insert
 * numbers statements in order of arrival, and those numbers are what successor pairs and exits
 * refer to. An entry counts its primary range only if it differs from the default "none" range, so
 * the range methods present primary and further as one list.
 */
#include "output/OgSourceRangeMap.h"

namespace {

bool IsNoRange(const DiSourceRange& range) {
    return range.Equals(DiSourceRange());
}

} // namespace

// Adding a "none" range to an empty entry leaves the count at 0, so the next range still becomes
// the primary one.
void OgSourceRangeEntry::AddRange(const DiSourceRange& range) {
    if (RangeCount() == 0)
        primary = range;
    else
        further.push_back(range);
}

int OgSourceRangeEntry::RangeCount() const {
    return (IsNoRange(primary) ? 0 : 1) + static_cast<int>(further.size());
}

DiSourceRange OgSourceRangeEntry::Range(int index) const {
    if (!IsNoRange(primary)) {
        if (index == 0)
            return primary;
        // With a primary range, index 1 means further[0]; an index outside the list yields the
        // "none" range.
        --index;
    }
    return index >= 0 && static_cast<size_t>(index) < further.size() ? further[index]
                                                                       : DiSourceRange();
}

bool OgSourceRangeEntry::SameRanges(const OgSourceRangeEntry& other) const {
    int count = RangeCount();
    if (count != other.RangeCount())
        return false;
    for (int i = 0; i < count; ++i)
        if (!Range(i).Equals(other.Range(i)))
            return false;
    return true;
}

OgSourceRangeMap OgSourceRangeMap::Create(uint32_t size, uint32_t addressUnit, PaSymbol* function,
                                          uint8_t inlined, uint8_t main, int32_t blockValue) {
    OgSourceRangeMap map;
    map.size_ = size;
    map.addressUnit_ = addressUnit ? addressUnit : 1;
    map.function_ = function;
    map.inlined_ = inlined;
    map.main_ = main;
    map.blockValue_ = blockValue;
    return map;
}

uint32_t OgSourceRangeMap::Insert(const OgSourceRangeEntry& entry, uint32_t offset) {
    for (int i = 0; i < entry.RangeCount(); ++i) {
        DiSourceRange range = entry.Range(i);
        if (range.Start().IsNone() || range.Sequence() == nullptr)
            continue;
        // The first usable range fixes the sequence that the extent is measured in.
        if (!hasExtent_ || range.Sequence() != lowest_.Sequence()) {
            if (hasExtent_)
                continue; // positions of another numbering do not compare
            lowest_ = range.Start();
            highest_ = range.End();
            hasExtent_ = true;
            continue;
        }
        if (range.Start().Less(lowest_))
            lowest_ = range.Start();
        if (highest_.Less(range.End()))
            highest_ = range.End();
    }
    statements_.emplace_back(entry, offset);
    return static_cast<uint32_t>(statements_.size() - 1);
}

DiSourceRange OgSourceRangeMap::Extent() const {
    return hasExtent_ ? DiSourceRange(lowest_, highest_) : DiSourceRange();
}

std::vector<uint32_t> OgSourceRangeMap::Successors(uint32_t statement) const {
    std::vector<uint32_t> result;
    // Pairs sort by statement, then successor: from (2,5), (2,7), (3,1), statement 2 gives 5 and
    // 7.
    for (auto it = successors_.lower_bound({statement, 0});
         it != successors_.end() && it->first == statement; ++it)
        result.push_back(it->second);
    return result;
}
