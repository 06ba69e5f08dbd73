#pragma once
// Conditional assembly (IF, ELSEIF, ELSE, ENDIF) with its stack of levels, and
// the two directives that change how the following lines are read: RADIX (the
// radix of plain numbers) and CASEON/CASEOFF (whether names are
// case-sensitive).

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

#include <cstdint>

// One open level of conditional assembly, as its current branch sees it.
struct AdConditionalState {
    // This branch's condition held (ELSE: always).
    bool taken = true;
    // The enclosing level is active, this is the level's first taken branch:
    // the branch's lines are assembled.
    bool active = true;
    // Taken branches of the level so far, this one included.
    int32_t count = 1;
    // ELSE directives seen on the level.
    int32_t elseCount = 0;
    // The line that opened this branch, and the IF that opened the level.
    DiSourceRange range;
    DiSourceRange levelRange;

    // The state of a branch: taken or not, inside the enclosing level, after
    // the previous branch of the level (a fresh one with count 0 for IF).
    static AdConditionalState Make(const DiSourceRange& range, bool taken,
                                   const AdConditionalState& enclosing,
                                   const AdConditionalState& previous);
};

// The item of a conditional directive: its kind, whether the lines after it
// are assembled and, for ELSE and ENDIF, the listing word (0 the level was
// not active before it, 1 it was and still is, 2 it was and no longer is).
class AdConditional : public AdDirective {
public:
    AdConditional(int32_t kind, bool value) : kind_(kind), value_(value) {}

    // IF and ELSEIF with their condition.
    static ApAction Create(ApAction dir, ApAction condition);
    // ELSE and ENDIF.
    static ApAction CreateEnd(ApAction dir);

    // The innermost level; with none open, an active, taken level (count 1).
    static const AdConditionalState& Top();
    static int Depth();
    // Reports every level still open at the end of a text as unbalanced (at
    // the IF that opened it) and closes it, so that nothing is left skipped.
    static void EndOfText();
    // Closes every level without a report.
    static void Reset();
    // Skips the lines that follow when the innermost level is not active.
    static void SkipIfInactive();

    void GenerateListLine(AcListFlags& state) override;
    void UpdateListState(AcListFlags& state) override;

    int32_t Kind() const { return kind_; }
    bool Value() const { return value_; }
    int32_t Word() const { return word_; }

private:
    int32_t word_ = 0;
    int32_t kind_;
    bool value_;
};

// CASEON, CASEOFF.
class AdCase : public AdDirective {
public:
    explicit AdCase(bool caseSensitive) : caseSensitive_(caseSensitive) {}
    static ApAction Create(ApAction dir);
    bool CaseSensitive() const { return caseSensitive_; }

private:
    bool caseSensitive_;
};

// RADIX: plain numbers on the lines after it are read in the radix.
class AdRadix : public AdDirective {
public:
    explicit AdRadix(int32_t radix) : radix_(radix) {}
    static ApAction Create(ApAction value);
    int32_t Radix() const { return radix_; }

private:
    int32_t radix_;
};

// The value of an operand that must be known where it stands: a copy goes on
// the solve list and is validated, with reports, as absolute, not forward and
// not external. False when it does not validate.
bool AdSolveOperandNow(ApAction& operand, AeValue64& value);
