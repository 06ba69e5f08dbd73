// What the optimizer cannot see through, for one function at a time: which
// variables a call may read and write, which variables a memory access built
// in a scope may reach, and which variables outlive the function. Every set
// is indexed by the numbers of the function's variable table.

#pragma once

#include "optimizer/GoScope.h"
#include "util/GeBitVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class GoCvm;
class GoVarTab;

// What the data flow learnt of a function's memory effects. Symbols are
// kept by their serial numbers, so that symbols of an earlier unit are never
// looked at.
struct GoSideEffectSummary {
    uint8_t unknownLoad = 0;  // some load from unknown memory
    uint8_t unknownStore = 0; // some store to unknown memory
    uint8_t unknownCall = 0;  // some call with unknown effects
    std::set<uint32_t> read;    // static data symbols read
    std::set<uint32_t> written; // static data symbols written
};

// Function symbol serial number to summary.
using GoSideEffectSummaryMap = std::map<uint32_t, GoSideEffectSummary>;

class GoCallEffects {
public:
    // Keeps both; the table is prepared by Prepare.
    GoCallEffects(const GoSideEffectSummaryMap& summaries, GoVarTab& varTab);
    GoCallEffects(const GoCallEffects&) = delete;
    GoCallEffects& operator=(const GoCallEffects&) = delete;
    ~GoCallEffects();

    // Classifies every variable of the table; out receives the variables
    // that outlive the function.
    void Prepare(GeBitVector& out);
    // The variables the call may read and write, and whether it counts as a
    // call with unknown effects. A null call stands for inline assembler.
    void CallEffects(const GoCvm* call, GeBitVector& read, GeBitVector& written, bool& unknown);
    // The variables that an access built in the scope may reach.
    const GeBitVector& AliasSet(GoScope* scope) const;
    // The indirect variables and the parts of other variables.
    const GeBitVector& ExcludedVariables() const { return excluded_; }

    // The library routines without side effects (errno aside), sorted.
    static size_t IntrinsicLibrarySize();
    static const char* IntrinsicLibraryName(size_t n);
    static bool IsIntrinsicLibraryRoutine(const char* name);

private:
    GoScope* rootScope_ = nullptr;
    GeBitVector pointerReachable_;
    GeBitVector static_;
    GeBitVector readOnly_;
    GeBitVector private_;
    GeBitVector excluded_;
    // The static variables that are not private to the function, and their
    // symbols' serials with the variable numbers, in increasing order: a
    // call's summary names the symbols it reads and writes.
    GeBitVector candidates_;
    std::vector<std::pair<uint32_t, uint32_t>> candidateSerials_;
    // Scopes without aliased variables of their own share their parent's set.
    std::map<GoScopeImpl*, const GeBitVector*, GoScope::Less> scopeMap_;
    std::vector<std::unique_ptr<GeBitVector>> scopeSets_;
    const GoSideEffectSummaryMap& summaries_;
    GoVarTab& varTab_;
};
