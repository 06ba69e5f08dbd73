// Temporary forwarding and call result forwarding: a variable assigned in
// one statement and read once in the next has its value moved into the
// place of the read, and the assignment goes.

#pragma once

#include "util/GeBitVector.h"

#include <cstdint>
#include <vector>

class GoBasicBlock;
class GoBitFieldPass;
class GoCallCvm;
class GoCvm;
class GoDataFlow;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoRootCvm;
class GoTargetControlAdvanced;
class GoVar;

// A compiler temporary set just before its one read. Below level class
// Medium any value moves; from Medium only a volatile load. A temporary
// read twice is handed to the bit-field pass as a known value instead.
class GoTemporaryForwarding {
public:
    static void Run(GoFunction& function, GoBitFieldPass& bitFields);

private:
    GoTemporaryForwarding(GoFunction& function, GoBitFieldPass& bitFields);

    void VisitBlock(GoBasicBlock* block);
    void ForwardInto(GoRootCvm* statement, GoBasicBlock* block);
    void NoteStatement(GoRootCvm* statement, GoBasicBlock* block);
    // 1 or 2 with the first load when the statement reads t exactly once or
    // twice through plain loads and touches it no other way; else 0.
    int CountReads(GoRootCvm* statement, const GoVar* t, GoIndExprCvm*& load) const;
    GoRootCvm* PreviousStatement(GoRootCvm* statement, GoBasicBlock* block);
    // The temporary that the root assigns, with the value; null when the
    // root is no definition candidate.
    GoVar* Candidate(GoRootCvm* root, GoExprCvm*& value) const;
    // Whether moving the value to the load inside the statement keeps what
    // both compute and the order of their volatile accesses.
    bool MoveKeepsOrder(GoRootCvm* statement, const GoExprCvm* value,
                        const GoIndExprCvm* load) const;

    GoFunction& function_;
    GoBitFieldPass& bitFields_;
    GeBitVector blocked_;
    // Temporaries whose assignment stayed while a value further up was
    // looked at; such a value may not read them.
    GeBitVector passed_;
    bool passedVolatile_ = false;
    std::vector<GoRootCvm*> skippedDebug_;
    std::vector<GoBasicBlock*> volatileBlocks_;
    bool secondPhase_ = false;
    bool lowLevel_;
    bool changed_ = false;
};

// The result of a call carried by a variable to the next statement and read
// once there moves into that statement.
class GoCallResultForwarding {
public:
    static void Run(GoFunction& function);

private:
    // What one statement defines, reads and may touch.
    struct Summary {
        uint32_t defined = 0;
        GeBitVector readOnce;
        GeBitVector readAgain;
        GeBitVector touched;
        GeBitVector updated;
    };

    explicit GoCallResultForwarding(GoFunction& function);

    void VisitBlocks();
    void ProcessBlock(GoBasicBlock* block);
    void Summarize(GoRootCvm* statement, Summary& summary);
    // The first root at or before the given one that is no debug statement;
    // the debug statements passed are collected.
    GoRootCvm* SkipDebugStatements(GoRootCvm* statement, GoBasicBlock* block);
    // The one load of the variable in the statement when every call of the
    // statement encloses it; the enclosing call and the argument cells
    // between them.
    GoIndExprCvm* FindSingleUse(GoRootCvm* statement, const GoVar* variable, GoCallCvm*& enclosing,
                                int32_t& depth) const;
    bool Qualifies(GoRootCvm* statement, const Summary& s, const Summary& t) const;

    GoFunction& function_;
    GoDataFlow* dataFlow_;
    GoTargetControlAdvanced* control_;
    int32_t levelClass_;
    GeBitVector blocked_;
    std::vector<GoRootCvm*> debugRun_;
    bool changed_ = false;
};
