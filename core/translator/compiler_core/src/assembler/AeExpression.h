#pragma once

#include "assembler/AeValue64.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

class AeExpressionImpl;
class AcState;
class SsAbstractType;
class SsValue;
struct ApExprValue;

// The process-wide IEEE double type (64 bits, 11-bit exponent) of the
// assembler's floating constants.
const SsAbstractType* AsDoubleType();

// A handle over an expression tree that the assembler's solver evaluates.
class AeExpression {
public:
    // Validation flags.
    enum {
        NotForward = 1,
        NotExternal = 2,
        Solved = 4,
        Absolute = 8,
        Relocatable = 16,
        OnSolveList = 32,
    };

    AeExpression();
    AeExpression(const AeExpression& other);
    AeExpression(const AeValue64& value, const DiSourceRange& range);
    AeExpression(int32_t value, const DiSourceRange& range);
    virtual ~AeExpression();
    AeExpression& operator=(const AeExpression& other);

    void SetTree(const ApExprValue& value);

    void AndWith(const AeExpression& other);
    void AddWith(const AeExpression& other);
    void MulWith(const AeExpression& other);
    static void MakeOr(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeAnd(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeShiftLeft(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeShiftRight(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeSub(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeMul(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeDiv(AeExpression& result, const AeExpression& a, const AeExpression& b);

    // A new copy on the auto-solve list; the caller owns it.
    AeExpression* RegisterForSolving(int kind) const;
    int Solve(int reportFlags, int second);
    bool Validate(int flags, int report);
    bool IsFixed();
    bool IsStringValue();
    bool IsFloat();
    void SetFloatKind(int kind);
    int FloatKind();
    void Value(AeValue64& out);
    std::string StringValue();
    SsValue FloatValue();
    void TransformIntegerToFloat();
    bool DoubleQuote();
    void AttachLimit(int kind, const AeValue64& minimum, const AeValue64& maximum);
    void AttachLimitWithText(int kind, const AeValue64& minimum, const AeValue64& maximum,
                             const std::string& text);
    DiSourceRange GetSourceRange() const;
    int SolverFlag() const;
    // True when there is no tree.
    bool IsEmpty() const;
    // The tree as text, operators by code (for tests and listings).
    std::string TreeText() const;

    AeExpressionImpl* Impl() const { return impl_; }

protected:
    AeExpressionImpl* impl_;
};

// The assembler state, for item code that has no other way to it.
AcState* AcGetStateFromItem();

// 32-bit word n of a target scalar value.
uint32_t SsValueWord(const SsValue& value, int n);

// The expression's integer value when it is absolute (reported otherwise), else 0.
AeValue64 AeValueOrZero(AeExpression expression);
