#pragma once

// Debug steps for copied and split code: wrappers that describe the same source
// as the step they wrap, with instance numbers that tell copies of an inlined
// body apart, and the statement cloner a maker uses while it copies a body.
// Wrappers never own what they wrap.

#include "parser/DiStatement.h"

#include <map>

// A copy of a statement.
class DiStatementClone : public DiStatementNoSetBlock {
public:
    explicit DiStatementClone(DiStatement* original)
        : DiStatementNoSetBlock(original->Kind()), original_(original) {}

    void Print(std::ostream& os) const override { original_->Print(os); }
    int RangeCount() const override { return original_->RangeCount(); }
    DiSourceRange Range(int index) const override { return original_->Range(index); }
    DiBlock* Block() const override { return original_->Block(); }
    DiStatement* Underlying() const override { return original_->Underlying(); }
    DiCallPoint* InlinedCallPoint() const override { return original_->InlinedCallPoint(); }
    uint32_t InstanceNumber() const override { return original_->InstanceNumber(); }
    DiStatement* Original() const override { return original_->Original(); }

    DiStatement* Wrapped() const { return original_; }

private:
    DiStatement* original_;
};

// A copy of a statement in an inlined or unrolled body, with its own instance.
class DiStatementInlineClone : public DiStatementClone {
public:
    DiStatementInlineClone(DiStatement* original, uint32_t instance)
        : DiStatementClone(original), instance_(instance) {}
    uint32_t InstanceNumber() const override { return instance_; }

private:
    uint32_t instance_;
};

// The code after a split of a statement (after a call, after an inlined body).
class DiStatementContinuation : public DiStatementNoSetBlock {
public:
    explicit DiStatementContinuation(DiStatement* original)
        : DiStatementNoSetBlock(kContinuation), original_(original) {}

    // "Continuation of " and the text of the statement continued.
    void Print(std::ostream& os) const override;
    int RangeCount() const override { return original_->RangeCount(); }
    DiSourceRange Range(int index) const override { return original_->Range(index); }
    DiBlock* Block() const override { return original_->Block(); }
    DiStatement* Underlying() const override { return original_->Underlying(); }
    bool IsContinuation() const override { return true; }
    uint32_t InstanceNumber() const override { return original_->InstanceNumber(); }
    DiStatement* Original() const override { return original_->Original(); }

    DiStatement* Continued() const { return original_; }

private:
    DiStatement* original_;
};

// The start of an inlined call's body.
class DiInlinedCallStatement : public DiStatementNoSetBlock {
public:
    DiInlinedCallStatement(DiCallPoint* callPoint, uint32_t instance)
        : DiStatementNoSetBlock(kInlinedCall), callPoint_(callPoint), instance_(instance) {}

    int RangeCount() const override { return 1; }
    DiSourceRange Range(int index) const override { return callPoint_->Range(index); }
    // The block of the statement that holds the call.
    DiBlock* Block() const override;
    DiStatement* Underlying() const override { return nullptr; }
    DiCallPoint* InlinedCallPoint() const override { return callPoint_; }
    bool IsContinuation() const override { return false; }

    // The instance of the inlined body (InstanceNumber of the statement is 0).
    uint32_t CallInstance() const { return instance_; }

private:
    DiCallPoint* callPoint_;
    uint32_t instance_;
};

// A copy of a call point.
class DiCallPointClone : public DiCallPoint {
public:
    explicit DiCallPointClone(DiCallPoint* original) : original_(original) {}

    DiSourceRange CallRange() const override { return original_->CallRange(); }
    int32_t Kind() const override { return original_->Kind(); }
    const void* DirectCallee() const override { return original_->DirectCallee(); }
    const void* IndirectCallee() const override { return original_->IndirectCallee(); }
    DiCallPoint* MakeReturnPoint() const override { return original_->MakeReturnPoint(); }
    DiStatement* Statement() const override { return original_->Statement(); }
    void SetStatement(DiStatement* statement) override;
    uint32_t InstanceNumber() const override { return original_->InstanceNumber(); }
    DiCallPoint* Original() const override { return original_->Original(); }

    DiCallPoint* Wrapped() const { return original_; }

private:
    DiCallPoint* original_;
};

// A copy of a call point in an inlined or unrolled body, with its own instance.
class DiCallPointInlineClone : public DiCallPointClone {
public:
    DiCallPointInlineClone(DiCallPoint* original, uint32_t instance)
        : DiCallPointClone(original), instance_(instance) {}
    DiCallPoint* MakeReturnPoint() const override;
    uint32_t InstanceNumber() const override { return instance_; }

private:
    uint32_t instance_;
};

// A continuation of the statement; a continuation of a continuation continues
// the statement the first one stands for, so continuations never nest.
DiStatement* MakeContinuation(DiStatement* statement);
// The instance number of a statement or a call point.
uint32_t StepInstanceNumber(const DiSourceStep* step);
// The instance of the inlined call that the statement stands for.
uint32_t InlinedCallInstanceNumber(const DiStatement* statement);

// Plain copies: a clone of the original with the step's instance number.
DiSourceStep* CloneStep(const DiSourceStep* step);
DiStatement* CloneStatement(const DiStatement* statement);
DiCallPoint* CloneCallPoint(const DiCallPoint* callPoint);
// A copy for a body inlined with the given base instance.
DiSourceStep* CloneStepForInline(const DiSourceStep* step, uint32_t base);

// Clones the steps of one copying job (an inlined call, an unrolled copy of an
// inlined body), each step once.
class DiStatementCloner {
public:
    // For inlining a call; inactive when the call point has no statement.
    static DiStatementCloner* CloneInlinedCall(DiCallPoint* callPoint, uint32_t base);
    // For one unrolled copy of the inlined body that starts with `inlined`.
    static DiStatementCloner* CloneForUnroll(DiStatement* inlined, uint32_t base);

    DiStatementCloner(const DiStatementCloner&) = delete;
    DiStatementCloner& operator=(const DiStatementCloner&) = delete;

    bool IsActive() const { return inlinedCall_ != nullptr; }
    uint32_t Base() const { return base_; }
    DiStatement* InlinedCallStatement() const { return inlinedCall_; }
    DiStatement* ContinuationStatement() const { return continuation_; }

    DiSourceStep* Clone(const DiSourceStep* step);
    DiStatement* CloneStatement(const DiStatement* statement);
    DiCallPoint* CloneCallPoint(const DiCallPoint* callPoint);

private:
    explicit DiStatementCloner(uint32_t base) : base_(base) {}

    uint32_t base_;
    DiStatement* inlinedCall_ = nullptr;
    DiStatement* continuation_ = nullptr;
    std::map<const DiSourceStep*, DiSourceStep*, DiStepLess> cache_;
};
