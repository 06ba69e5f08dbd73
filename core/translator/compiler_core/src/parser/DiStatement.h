#pragma once

// Debug steps: what a debugger needs to know about a piece of generated code.
// Statements say which source statement the code executes, call points which
// call it makes, overlay gates which overlaid source text it enters.
//
// Steps are owned by the run: every step is kept in one store from its
// construction and freed when the process ends (or when its holder deletes it
// earlier). Blocks, trees and holders only point to steps, so one statement can
// sit in several blocks and holders without being freed twice.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <ostream>

class DiBlock;
class DiFunctionBlock;
class DiSourceStep;
class DiSourceOverlayGate;
class DiStatement;
class DiCallPoint;

class DiStep {
public:
    DiStep();
    DiStep(const DiStep&) = delete;
    DiStep& operator=(const DiStep&) = delete;
    virtual ~DiStep();

    virtual DiSourceStep* AsSourceStep() const { return nullptr; }
    virtual DiSourceOverlayGate* AsSourceOverlayGate() const { return nullptr; }
    virtual void Print(std::ostream& os) const = 0;

    // Creation order; distinct steps are ordered by it.
    uint32_t Serial() const { return serial_; }

private:
    friend class DiStepStore;
    DiStep* storeNext_ = nullptr;
    DiStep* storePrev_ = nullptr;
    uint32_t serial_;
};

// Orders steps by creation, never by address.
struct DiStepLess {
    bool operator()(const DiStep* a, const DiStep* b) const { return a->Serial() < b->Serial(); }
};

// A switch into an overlaid source text.
class DiSourceOverlayGate : public DiStep {
public:
    DiSourceOverlayGate(const void* identity, uint32_t number)
        : identity_(identity), number_(number) {}

    DiSourceOverlayGate* AsSourceOverlayGate() const override {
        return const_cast<DiSourceOverlayGate*>(this);
    }
    void Print(std::ostream& os) const override;

    const void* Identity() const { return identity_; }
    uint32_t Number() const { return number_; }

private:
    const void* identity_;
    uint32_t number_;
};

// A step with source ranges: a statement or a call point.
class DiSourceStep : public DiStep {
public:
    DiSourceStep* AsSourceStep() const override { return const_cast<DiSourceStep*>(this); }
    virtual DiStatement* AsStatement() const { return nullptr; }
    virtual DiCallPoint* AsCallPoint() const { return nullptr; }
    virtual int RangeCount() const = 0;
    virtual DiSourceRange Range(int index) const = 0;

    // The range from the lowest start to the highest end of all ranges.
    DiSourceRange Extent() const;
    // "(" range "," range ... ")"; nothing without ranges.
    void PrintRanges(std::ostream& os) const;
};

class DiStatement : public DiSourceStep {
public:
    enum Kind : int32_t {
        kUndefined = 0,
        kBreak = 1,
        kContinue = 2,
        kDoWhile = 3,
        kForInit = 4,
        kForCond = 5,
        kForUpdate = 6,
        kGoto = 7,
        kIf = 8,
        kReturn = 9,
        kSwitch = 10,
        kWhile = 11,
        kExpression = 12,
        kImpReturn = 13,
        kFuncBegin = 14,
        kAssembly = 15,
        kBlock = 16,
        kCompound = 17,
        kSub = 18,
        kInlinedCall = 19,
        kContinuation = 20,
    };

    explicit DiStatement(int32_t kind) : kind_(kind) {}

    int32_t Kind() const { return kind_; }
    static const char* KindName(int32_t kind);

    DiStatement* AsStatement() const override { return const_cast<DiStatement*>(this); }
    virtual DiBlock* Block() const = 0;
    virtual void SetBlock(DiBlock* block) = 0;
    virtual DiStatement* Underlying() const = 0;
    virtual DiCallPoint* InlinedCallPoint() const { return nullptr; }
    virtual bool IsContinuation() const { return kind_ == kContinuation; }
    virtual uint32_t InstanceNumber() const { return 0; }
    virtual DiStatement* Original() const { return const_cast<DiStatement*>(this); }

    // The kind's name, " stmt " and the ranges.
    void Print(std::ostream& os) const override;

private:
    int32_t kind_;
};

// A statement that records the block it belongs to.
class DiStatementInBlock : public DiStatement {
public:
    using DiStatement::DiStatement;
    DiBlock* Block() const override { return block_; }
    void SetBlock(DiBlock* block) override { block_ = block; }

private:
    DiBlock* block_ = nullptr;
};

class DiSingleRangeStatement : public DiStatementInBlock {
public:
    DiSingleRangeStatement(const DiSourceRange& range, int32_t kind)
        : DiStatementInBlock(kind), range_(range) {}
    int RangeCount() const override { return 1; }
    DiSourceRange Range(int index) const override;

private:
    DiSourceRange range_;
};

// An ordinary statement of any kind.
class DiSimpleStatement : public DiSingleRangeStatement {
public:
    DiSimpleStatement(const DiSourceRange& range, int32_t kind)
        : DiSingleRangeStatement(range, kind) {}
    DiStatement* Underlying() const override { return nullptr; }
};

// The start of a function.
class DiFuncBeginStatement : public DiSimpleStatement {
public:
    explicit DiFuncBeginStatement(const DiSourceRange& range)
        : DiSimpleStatement(range, kFuncBegin) {}
    DiFunctionBlock* FunctionBlock() const { return functionBlock_; }
    void SetFunctionBlock(DiFunctionBlock* block) { functionBlock_ = block; }
    // "FuncBegin ", the function's name, a blank and the ranges.
    void Print(std::ostream& os) const override;

private:
    DiFunctionBlock* functionBlock_ = nullptr;
};

// The start of a block.
class DiBlockStatement : public DiSimpleStatement {
public:
    explicit DiBlockStatement(const DiSourceRange& range) : DiSimpleStatement(range, kBlock) {}
    virtual DiBlock* OpenedBlock() const { return openedBlock_; }
    void SetOpenedBlock(DiBlock* block) { openedBlock_ = block; }

private:
    DiBlock* openedBlock_ = nullptr;
};

// A statement whose block follows from what it stands for; it cannot be set.
class DiStatementNoSetBlock : public DiStatement {
public:
    using DiStatement::DiStatement;
    void SetBlock(DiBlock* block) override;
};

// Two statements taken as one: the ranges of the first, then of the second.
class DiCompoundStatement : public DiStatementNoSetBlock {
public:
    DiCompoundStatement(DiStatement* first, DiStatement* second);

    int RangeCount() const override;
    DiSourceRange Range(int index) const override;
    // The innermost block that holds the blocks of both parts, or null.
    DiBlock* Block() const override;
    DiStatement* Underlying() const override { return first_->Underlying(); }
    uint32_t InstanceNumber() const override { return first_->InstanceNumber(); }

    DiStatement* First() const { return first_; }
    DiStatement* Second() const { return second_; }

private:
    DiStatement* first_;
    DiStatement* second_;
    int firstCount_;
};

DiStatement* MakeCompound(DiStatement* first, DiStatement* second);

// A call, or the point at which a call returns.
class DiCallPoint : public DiSourceStep {
public:
    enum Kind : int32_t {
        kUndefined = 0,
        kDirect = 1,
        kIndirect = 2,
        kInline = 3,
        kVirtual = 4,
        kMemberIndirect = 5,
        kReturn = 6,
    };
    static const char* KindName(int32_t kind);

    DiCallPoint* AsCallPoint() const override { return const_cast<DiCallPoint*>(this); }
    int RangeCount() const override { return 1; }
    DiSourceRange Range(int index) const override;

    virtual DiSourceRange CallRange() const = 0;
    virtual int32_t Kind() const = 0;
    virtual const void* DirectCallee() const = 0;
    virtual const void* IndirectCallee() const = 0;
    virtual DiCallPoint* MakeReturnPoint() const = 0;
    virtual DiStatement* Statement() const = 0;
    virtual void SetStatement(DiStatement* statement) = 0;
    virtual uint32_t InstanceNumber() const = 0;
    virtual DiCallPoint* Original() const = 0;

    // The call kind's name, " call " and the range.
    void Print(std::ostream& os) const override;
};

class DiCallPointBase : public DiCallPoint {};

// A call point made by the conversion of the IL.
class DiCallPointConcrete : public DiCallPointBase {
public:
    DiCallPointConcrete(const DiSourceRange& range, int32_t kind, const void* callee)
        : range_(range), kind_(kind), callee_(callee) {}

    DiSourceRange CallRange() const override { return range_; }
    int32_t Kind() const override { return kind_; }
    const void* DirectCallee() const override;
    const void* IndirectCallee() const override;
    DiCallPoint* MakeReturnPoint() const override;
    DiStatement* Statement() const override { return statement_; }
    void SetStatement(DiStatement* statement) override { statement_ = statement; }
    uint32_t InstanceNumber() const override { return 0; }
    DiCallPoint* Original() const override { return const_cast<DiCallPointConcrete*>(this); }

private:
    DiStatement* statement_ = nullptr;
    DiSourceRange range_;
    int32_t kind_;
    const void* callee_;
};
