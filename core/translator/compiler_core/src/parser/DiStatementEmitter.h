#pragma once

// Hands the debug records of a function's sync nodes to the function's
// segment part: each step becomes a statement marker at the part's current
// item, in the block of its outline; the order of the steps becomes statement
// edges, and the steps after which control leaves the function are marked.
// Where the record says a variable lives from there on, the part gets that
// variable location.

#include <cstdint>

class DiRangeList;
class DiStep;
class OgFrameKind;
class OgOutput;
class OgSegmentPart;

class DiStatementEmitter {
public:
    // The function object the steps go to (none: nothing is recorded), the
    // output that knows the labels of static variables, and the stack the
    // function's frame lives on (none: frame locations are left out).
    void Prepare(OgSegmentPart* part, OgOutput* output = nullptr,
                 const OgFrameKind* frameKind = nullptr) {
        part_ = part;
        output_ = output;
        frameKind_ = frameKind;
    }
    // The steps of one sync point, in the block of the outline, at the
    // part's current position; each is linked to the one before it. Then its
    // overlay gates, unlinked, and the variables of the record, each under
    // the outline and the inlined body it belongs to.
    void Emit(const DiRangeList& record, uint32_t outline);
    // Control goes from the last step of one record to the first of another.
    void Link(const DiRangeList& from, const DiRangeList& to);
    // Control leaves the function after the record's last step.
    void MarkLast(const DiRangeList& record);

private:
    OgSegmentPart* part_ = nullptr;
    OgOutput* output_ = nullptr;
    const OgFrameKind* frameKind_ = nullptr;
};
