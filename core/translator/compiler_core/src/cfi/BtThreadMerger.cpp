#include "cfi/BtThreadMerger.h"

#include <algorithm>
#include <vector>

BtThreadMerger::Data::Data(const BtCallingConvention& convention, uint32_t start)
    : row(convention.GetNames()), recorded(start), current(start), convention(&convention) {
    convention.ExportRow(row);
}

void BtThreadMerger::Data::Flush() {
    if (recorded == current)
        return;
    snapshots.emplace_back(recorded, row);
    recorded = current;
}

BtTableBuilder& BtThreadMerger::AddThread(const BtCallingConvention& convention, uint32_t start) {
    threads_.push_back(std::make_unique<Data>(convention, start));
    return *threads_.back();
}

void BtThreadMerger::Finish() {
    for (auto& thread : threads_) {
        thread->current = kLimit;
        thread->Flush();
    }
}

// An undefined rule gives way to the other thread's; any other difference
// leaves the merged row without a valid frame.
void BtThreadMerger::Merge(BtRowData& merged, const BtRowData& row) {
    if (!row.IsValid())
        merged.SetValid(false);
    const CfiNameTableRef& names = merged.GetNames();
    for (uint32_t i = 0; i < names.GetCfaCount(); ++i)
        if (!(row.GetCfaRule(i) == merged.GetCfaRule(i)))
            merged.SetValid(false);
    for (uint32_t i = 0; i < names.GetResourceCount(); ++i) {
        const BtRowData::ResourceRule& theirs = row.GetResourceRule(i);
        const BtRowData::ResourceRule& mine = merged.GetResourceRule(i);
        if (theirs == mine || theirs.kind == BtRowData::Undefined)
            continue;
        if (mine.kind == BtRowData::Undefined)
            merged.SetResourceRule(i, theirs);
        else
            merged.SetValid(false);
    }
}

bool BtThreadMerger::RowsDiffer(const BtRowData& a, const BtRowData& b) {
    if (a.IsValid() != b.IsValid())
        return true;
    const CfiNameTableRef& names = a.GetNames();
    for (uint32_t i = 0; i < names.GetCfaCount(); ++i)
        if (!(a.GetCfaRule(i) == b.GetCfaRule(i)))
            return true;
    for (uint32_t i = 0; i < names.GetResourceCount(); ++i)
        if (!(a.GetResourceRule(i) == b.GetResourceRule(i)))
            return true;
    return false;
}

void BtThreadMerger::Emit(BtTableBuilder& builder) {
    if (threads_.empty())
        return;
    std::vector<size_t> at(threads_.size(), 0);
    BtRowData previous(threads_.front()->convention->GetNames());
    threads_.front()->convention->ExportRow(previous);
    uint32_t address = 0;
    uint32_t emitted = 0;
    for (;;) {
        BtRowData merged(previous.GetNames());
        bool first = true;
        for (size_t t = 0; t < threads_.size(); ++t) {
            const Data& thread = *threads_[t];
            if (thread.snapshots.empty() || thread.snapshots.front().first > address)
                continue;
            const BtRowData& row =
                thread.snapshots[std::min(at[t], thread.snapshots.size() - 1)].second;
            if (first)
                merged = row;
            else
                Merge(merged, row);
            first = false;
        }
        // A row that changes nothing starts no row.
        if (address == 0 || RowsDiffer(merged, previous)) {
            builder.Advance(address - emitted);
            emitted = address;
            merged.ExportChanges(previous, builder);
            previous = merged;
        }

        uint32_t next = kLimit;
        for (size_t t = 0; t < threads_.size(); ++t) {
            const Data& thread = *threads_[t];
            if (!thread.snapshots.empty() && thread.snapshots.front().first > address)
                next = std::min(next, thread.snapshots.front().first);
            else if (at[t] + 1 < thread.snapshots.size())
                next = std::min(next, thread.snapshots[at[t] + 1].first);
        }
        if (next == kLimit)
            break;
        for (size_t t = 0; t < threads_.size(); ++t) {
            const Data& thread = *threads_[t];
            bool started = thread.snapshots.empty() || thread.snapshots.front().first <= address;
            if (started && at[t] + 1 < thread.snapshots.size() &&
                thread.snapshots[at[t] + 1].first == next)
                ++at[t];
        }
        address = next;
    }
}
