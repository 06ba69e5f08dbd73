// The controllers that the target control hands to three passes, which
// consult them as they work: common-subexpression elimination, the choice of
// an induction variable's type, and the unroll factor of a loop.

#pragma once

#include "optimizer/GoCvmAdapter.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class GoTargetControlAdvanced;
class PaType;

// The records of the common-subexpression elimination, which the
// controller decides on.
class GoGcseRecords;
class GoGcseRecord;

// The smallest number of uses that a definition serving an occurrence must
// keep, from the occurrence's flag word: 5, 4, 3 or 2 for the highest of the
// bits 64, 32, 16 and 8 that is set, else 1.
int GoCseUseLimit(uint32_t flags);

// The target's rules for common-subexpression elimination. The pass's query
// tells which values are bases of pointer ranges.
class GoCseController {
public:
    GoCseController(GoGcseRecords* records, GoCvmAdapterQuery* query,
                    GoTargetControlAdvanced* control)
        : records_(records), query_(query), control_(control) {}
    virtual ~GoCseController() = default;

    // Decides the classes: occurrences not worth a temporary are dropped,
    // classes left without enough occurrences and classes that only stand
    // inside one accepted class are rejected, the rest are classified.
    virtual void Select();
    // Sets the record's state to accepted or rejected, marking or dropping
    // its occurrences.
    virtual void Classify(GoGcseRecord* record);
    // Whether the use (a dependent load) is better left as it is than read
    // from a temporary.
    virtual bool IsWorthKeeping(GoCvmAdapter use);
    // True when the uses do not pay for the temporary's definition: fewer
    // than their smallest use limit, or a single one that is a dependent
    // load or whose definition was not moved.
    virtual bool HasEnoughUses(const std::vector<GoCvmAdapter>& uses, bool moved);
    virtual bool MergesConstants(GoCvmAdapter, GoCvmAdapter) { return false; }
    // Lets the running pass put the dropped occurrences back.
    void UnwrapDropped();

private:
    GoGcseRecords* records_;
    GoCvmAdapterQuery* query_;
    GoTargetControlAdvanced* control_;
};

class GoInductionController {
public:
    virtual void Reset() = 0;
    virtual void AddCandidate(GoCvmAdapter candidate, uintptr_t value) = 0;
    // The chosen candidate's type and value; (null, 0) without candidates.
    virtual std::pair<PaType*, uintptr_t> Choose() = 0;
    virtual ~GoInductionController() = default;
};

// Prefers the smallest type; among types of one size, the most frequent.
class GoInductionControllerImpl : public GoInductionController {
public:
    void Reset() override;
    void AddCandidate(GoCvmAdapter candidate, uintptr_t value) override;
    std::pair<PaType*, uintptr_t> Choose() override;

private:
    // Candidates per type, keyed by the type's serial number.
    std::map<uint64_t, int> counts_;
    int candidateCount_ = 0;
    std::vector<std::pair<PaType*, uintptr_t>> candidates_;
};

// Counts a loop body's nodes and derives the number of extra copies.
class GoUnrollController {
public:
    // budget: half the loop size limit of the function.
    GoUnrollController(int32_t factor, int32_t budget, int32_t factorLimit, uint8_t flag)
        : factor_(factor), budget_(budget), factorLimit_(factorLimit), flag_(flag) {}
    virtual ~GoUnrollController() = default;

    // Each counts one node; false refuses the loop.
    virtual bool CountOperator(PaType* type);
    virtual bool CountLoad(bool linear, bool invariant);
    virtual bool CountStore(bool linear, bool invariant);
    virtual bool CountCall();
    virtual bool CountSelfUpdate();
    // The number of extra copies of the body.
    virtual int32_t Factor();
    // Whether one iteration has to be peeled first.
    virtual bool NeedsPeel() const { return budgetShrunk_ != 0; }
    // Whether the loop is unrolled completely.
    virtual bool IsComplete() const { return fullFactor_ != 0; }
    // 2 when the loop suits unrolling at run time; else 0.
    virtual int32_t SuggestPeel() const;

private:
    int32_t Total() const { return operators_ + loads_ + stores_ + calls_ + selfUpdates_; }
    bool MayPartlyUnroll() const { return calls_ == 0 && flaggedSeen_; }

    int32_t factor_;
    int32_t budget_;
    int32_t factorLimit_;
    int32_t loads_ = 0;
    int32_t stores_ = 0;
    int32_t calls_ = 0;
    int32_t selfUpdates_ = 0;
    int32_t operators_ = 0;
    uint8_t flag_;
    uint8_t budgetShrunk_ = 0;
    uint8_t fullFactor_ = 0;
    uint8_t flaggedSeen_ = 0;
};
