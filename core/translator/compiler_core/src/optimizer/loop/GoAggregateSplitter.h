// The variable analysis of the variable table's split step: how each
// variable is accessed, and whether the function casts between pointers to
// unrelated types.
//
// Stand-in: no variable is split. The scan finds the nodes that take a
// variable's address; a variable with one, and every static variable of file
// scope (another function may take its address), may be aliased. Splitting
// structures into member variables comes with aggregate splitting.

#pragma once

#include <cstdint>
#include <set>
#include <vector>

class GoCtrlFlow;
class GoVar;
class GoVarTab;

class GoAggregateSplitter {
public:
    // The scan clears *pointerCompatible on a cast between pointers to
    // unrelated types.
    GoAggregateSplitter(GoVarTab& varTab, bool scan, uint8_t* pointerCompatible);

    // Collects the accesses of the function's blocks.
    void Scan(GoCtrlFlow& flow, GoVarTab& varTab, bool flag);
    // Stores the access summary in the variable; with the flag set it may
    // split the variable. Whether anything changed.
    bool SummarizeVariable(GoVar* variable, GoVarTab& varTab, std::vector<GoVar*>& work, bool flag);

private:
    GoVarTab& varTab_;
    bool scan_;
    uint8_t* pointerCompatible_;
    // Only asked whether a variable is in it.
    std::set<const GoVar*> addressTaken_;
};
