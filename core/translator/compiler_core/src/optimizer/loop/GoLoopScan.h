// Stand-in: the loop state of a loop pass as far as the loop maker copies its
// entries from a node to the node's clone. The loop passes own the meaning of
// the entries and of the value-range record.

#pragma once

class GoCvm;

class GoLoopScan {
public:
    // A node's value range as the loop passes record it.
    struct RangeRecord {
        long long low = 0;
        long long high = 0;
        int flags = 0;
    };

    virtual ~GoLoopScan() = default;
    // The induction entry recorded for the node; null when none.
    virtual void* InductionEntry(const GoCvm* node) = 0;
    // The second induction value recorded for the node.
    virtual void* InductionValue(const GoCvm* node) = 0;
    virtual void RecordInduction(const GoCvm* node, void* entry, void* value) = 0;
    // Fills the record for the node; false when the node has none.
    virtual bool FillValueRange(const GoCvm* node, RangeRecord& record, bool check) = 0;
    virtual void StoreValueRange(const GoCvm* node, const RangeRecord& record) = 0;
};
