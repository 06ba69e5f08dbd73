#pragma once

#include "assembler/AeValue64.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>
#include <vector>

class AeExpressionImpl;
class AcInstruction;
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

    // The parser's expression as the source tree.
    void SetTree(const ApExprValue& value);

    // The source root becomes an operator over it and the other's root.
    void AndWith(const AeExpression& other);
    void AddWith(const AeExpression& other);
    void SubWith(const AeExpression& other);
    void MulWith(const AeExpression& other);
    // result = a op b.
    static void MakeOr(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeAnd(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeShiftLeft(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeShiftRight(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeSub(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeMul(AeExpression& result, const AeExpression& a, const AeExpression& b);
    static void MakeDiv(AeExpression& result, const AeExpression& a, const AeExpression& b);

    // A new copy on the current auto-solve list, validated with the flags at
    // the end of its module; the caller owns it.
    AeExpression* SetAutoSolve(int flags) const;
    AeExpression* RegisterForSolving(int flags) const { return SetAutoSolve(flags); }
    // The number of folding steps made.
    int Solve(int report, int reportLimits);
    bool Validate(int flags, int report);
    // Whether the value can no longer change between passes.
    bool IsSolvable();
    bool IsFixed() { return IsSolvable(); }
    // 1 external, 2 forward, 4 movable.
    int GetExpressionProperties();
    // The source root is a string constant.
    bool IsString() const;
    bool IsStringValue() const { return IsString(); }
    bool IsFloat();
    void SetFloatTag(uint32_t tag);
    uint32_t GetFloatTag();
    void SetFloatKind(int kind) { SetFloatTag(static_cast<uint32_t>(kind)); }
    int FloatKind() { return static_cast<int>(GetFloatTag()); }
    void Value(AeValue64& out);
    AeValue64 Value();
    std::string StringValue();
    SsValue FloatValue();
    void TransformIntegerToFloat();
    bool DoubleQuote();
    // Attaches a range check of the kind (1 minimum, 2 maximum, 3 both) to
    // the source root, replacing its previous one.
    void SetLimit(int kind, const AeExpression& minimum, const AeExpression& maximum);
    void SetLimit(int kind, const AeExpression& minimum, const AeExpression& maximum,
                  const std::string& message);
    void AttachLimit(int kind, const AeValue64& minimum, const AeValue64& maximum);
    void AttachLimitWithText(int kind, const AeValue64& minimum, const AeValue64& maximum,
                             const std::string& text);
    DiSourceRange GetSourceRange() const;
    // 0 no limit failure seen, 1 exceeded and not reported, 2 reported.
    int GetLimitState() const;
    int SolverFlag() const { return GetLimitState(); }
    // 0 bind every symbol found; 1 only names with one instance, not SET.
    void BindSymbols(int mode);
    // True when there is no tree.
    bool IsEmpty() const;
    // The tree as text, operators by code (for tests and listings).
    std::string TreeText() const;

    // Setters of the constant at the source root (labels and locations).
    void SetConstantValue(const AeValue64& value);
    void SetSegment(int32_t segment);
    int32_t GetSegment() const;
    void SetSegmentMode(int32_t mode);
    void SetLocationMark(bool mark);
    void MarkAsLabel();
    void SetDefiningItem(AcInstruction* item);

    // Writes the expression as a value of the bits at the location into the
    // byte buffer, through the assembler's object output.
    void DumpToObject(int bits, const AeExpression& location, std::vector<uint8_t>& bytes);

    // Writes the root's open range check as a bare program when the
    // expression was solved and its check is still undecided.
    void DumpCheckIfPending(std::vector<uint8_t>& bytes);

    // Makes module n's auto-solve list the current one.
    static void SwitchSymbolTable(int module);

    AeExpressionImpl* Impl() const { return impl_; }

protected:
    // result = a code b.
    static void Make(AeExpression& result, int32_t code, const AeExpression& a,
                     const AeExpression& b);

    AeExpressionImpl* impl_;
};

// The assembler state, for item code that has no other way to it.
AcState* AcGetStateFromItem();

// 32-bit word n of a target scalar value.
uint32_t SsValueWord(const SsValue& value, int n);

// The expression's integer value when it is absolute (reported otherwise), else 0.
AeValue64 AeValueOrZero(AeExpression expression);
