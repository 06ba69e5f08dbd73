#pragma once
// Stand-in: the debug information record of a sync node of the instruction
// graph (the statements that end at a point of the code, with their source
// ranges). The code-generation phase makes them; the graph only owns, copies
// and deletes them until the debug output of generated code exists.

class DiSyncInfo {
public:
    virtual ~DiSyncInfo() = default;
    // A new record with copies of the statements.
    virtual DiSyncInfo* Clone() const = 0;
};
