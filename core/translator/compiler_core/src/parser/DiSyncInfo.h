#pragma once
// The debug information record of a sync node of the instruction graph: the
// steps that start at a point of the code, with their source ranges. The code
// generator makes them (DiRangeList); the graph owns, copies and deletes them,
// and the statement emitter hands their steps to the function's output.

class DiSyncInfo {
public:
    virtual ~DiSyncInfo() = default;
    // A new record with copies of the statements.
    virtual DiSyncInfo* Clone() const = 0;
};
