// Stand-in: the base of the scans that look for variables (reaching
// definitions and their users); makers derive from it. The scans add their
// operations when they are built.

#pragma once

class GoVarFinder {
public:
    virtual ~GoVarFinder() = default;
};
