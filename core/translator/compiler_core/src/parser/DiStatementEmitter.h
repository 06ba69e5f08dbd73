#pragma once

// Hands the debug steps of a function's sync nodes to the function's segment
// part: each step becomes a statement marker at the part's current item, in
// the block of its outline; the order of the steps becomes statement edges,
// and the steps after which control leaves the function are marked.

#include <cstdint>

class DiRangeList;
class DiStep;
class OgSegmentPart;

class DiStatementEmitter {
public:
    // The function object the steps go to (none: nothing is recorded).
    void Prepare(OgSegmentPart* part) { part_ = part; }
    // The steps of one sync point, in the block of the outline, at the
    // part's current position; each is linked to the one before it.
    void Emit(const DiRangeList& record, uint32_t outline);
    // Control goes from the last step of one record to the first of another.
    void Link(const DiRangeList& from, const DiRangeList& to);
    // Control leaves the function after the record's last step.
    void MarkLast(const DiRangeList& record);

private:
    OgSegmentPart* part_ = nullptr;
};
