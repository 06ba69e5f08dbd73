// Inlining, the high-level optimizer's phase 1: functions are visited
// callees first; each gets its scalar passes, then the inliner decides for
// all its remaining call sites together whether copying its body into the
// callers pays off, copies it, merges its references into the callers and
// removes it when nothing refers to it any more. Forced inlining bypasses
// the size decision; failing to honour it is warned about (Go004, Go005).

#pragma once

#include <cstdint>
#include <map>
#include <vector>

class DiStatement;
class GoCallGraphObjects;
class GoFunctionObject;
class PaSymbol;
struct GoCallSite;

class GoInliner {
public:
    explicit GoInliner(GoCallGraphObjects& objects) : objects_(objects) {}

    void InlinePhase();
    // Whether the call may be replaced by a copy of the callee's body.
    bool CanInlineCall(GoFunctionObject* callee, GoFunctionObject* caller, const GoCallSite& site);
    // Whether copying the callee into its count call sites pays off; bonus
    // weighs the saving of removing the callee afterwards.
    bool ShouldInline(GoFunctionObject* callee, uint32_t count, double bonus,
                      const std::vector<DiStatement*>& collector);
    // Replaces the call by a copy of the callee's body; false when refused.
    bool InlineCall(GoFunctionObject* callee, GoFunctionObject* caller, const GoCallSite& site);

    // Forgets which refusals of forced inlining were reported.
    static void ResetReported();

private:
    // Go004 or Go005 about the callee at the statement's position, once per
    // caller, callee and statement.
    void ReportOnce(uint16_t number, PaSymbol* caller, PaSymbol* callee, DiStatement* sync);
    bool IsDone(GoFunctionObject* object) const;

    GoCallGraphObjects& objects_;
    std::map<uint32_t, bool> done_;
    // Per callee: whether its body holds a thunk call.
    std::map<uint32_t, bool> thunkCalls_;
};
