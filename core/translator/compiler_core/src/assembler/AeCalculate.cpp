// The operator calculation of the solver and the range checks of expressions.
#include "assembler/AeCalculate.h"
#include "assembler/AeLimit.h"

#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AoPelix.h"
#include "assembler/AsMessages.h"

#include <cstdio>
#include <ctime>

namespace {

// Reports a message about the expression once, when reporting.
void ReportOnce(AeExpressionImpl& e, bool report, int number, const DiSourceRange& range) {
    if (!report || e.mReported || AsIsQuiet())
        return;
    e.mReported = 1;
    AsReportAt(AsError, number, range);
}

AeValue64 Flag(bool value) { return AeValue64::FromInt(value ? 1 : 0); }

int64_t DateField(int64_t which) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        std::time_t zero = 0;
        localtime_r(&zero, &local);
    }
    switch (which) {
    case 1: return local.tm_sec;
    case 2: return local.tm_min;
    case 3: return local.tm_hour;
    case 4: return local.tm_mday;
    case 5: return local.tm_mon + 1;
    case 6: return local.tm_year % 100;
    }
    return 0;
}

// A string operand as text: an integer stands for the character of its low
// 8 bits.
std::string AsText(AeExprConstant& c) {
    if (AeExprConstantString* s = c.AsString())
        return s->mText;
    AeExprConstantInteger* i = c.AsInteger();
    return std::string(1, static_cast<char>(i ? i->mValue.Low() & 0xFF : 0));
}

bool IsString(AeExprConstant& c) { return c.AsString() != nullptr; }
bool IsFloat(AeExprConstant& c) { return c.AsFloat() != nullptr; }

AeValue64 IntegerOf(AeExprConstant& c) {
    AeExprConstantInteger* i = c.AsInteger();
    return i ? i->mValue : AeValue64();
}

} // namespace

AeValue64 Calculate(AeExpressionImpl& e, AeExprOperator& node, AeExprConstant& a, bool& ok,
                    bool report) {
    ok = true;
    if (IsString(a)) {
        ReportOnce(e, report, 42, node.mRange);
        return AeValue64();
    }
    if (IsFloat(a)) {
        ReportOnce(e, report, 75, node.mRange);
        return AeValue64();
    }
    AeValue64 x = IntegerOf(a);
    int64_t v = x.ToInt64();
    switch (node.mOperator) {
    case AeOpBinNot: {
        AeValue64 out;
        AeValue64::MakeComplement(out, x);
        return out;
    }
    case AeOpNot: return Flag(x == AeValue64());
    case AeOpFunc: return AeValue64();
    case AeOpLow: return AeValue64::FromInt64(v & 0xFF);
    case AeOpHigh: return AeValue64::FromInt64((v >> 8) & 0xFF);
    case AeOpByte3: return AeValue64::FromInt64((v >> 16) & 0xFF);
    case AeOpByte4: return AeValue64::FromInt64((v >> 24) & 0xFF);
    case AeOpDate: return AeValue64::FromInt64(DateField(v));
    case AeOpHwrd: return AeValue64::FromInt64((v >> 16) & 0xFFFF);
    case AeOpLwrd: return AeValue64::FromInt64(v & 0xFFFF);
    case AeOpNeg: {
        AeValue64 out;
        AeValue64::MakeNegate(out, x);
        return out;
    }
    case AeOpPlus: return x;
    default:
        AsReportFailure("AeExpression::Calculate",
                        "Unary operator " + std::to_string(node.mOperator) + " not implemented",
                        node.mRange);
        ok = false;
        return AeValue64();
    }
}

AeValue64 Calculate(AeExpressionImpl& e, AeExprOperator& node, AeExprConstant& a,
                    AeExprConstant& b, bool& ok, bool report) {
    ok = true;
    int32_t code = node.mOperator;
    if (IsString(a) || IsString(b)) {
        if (code == AeOpEq || code == AeOpNe) {
            bool equal = AsText(a) == AsText(b);
            return Flag(code == AeOpEq ? equal : !equal);
        }
        ReportOnce(e, report, 42, node.mRange);
        return AeValue64();
    }
    if (IsFloat(a) || IsFloat(b)) {
        ReportOnce(e, report, 75, node.mRange);
        return AeValue64();
    }
    AeValue64 x = IntegerOf(a), y = IntegerOf(b), out, zero;
    switch (code) {
    case AeOpMul: AeValue64::MakeMultiply(out, x, y); return out;
    case AeOpDiv:
    case AeOpMod:
        // A zero divisor gives 0; the most negative value over -1 wraps.
        if (y == zero) {
            ReportOnce(e, report, 74, node.mRange);
            return zero;
        }
        if (code == AeOpDiv)
            AeValue64::MakeDivide(out, x, y);
        else
            AeValue64::MakeRemainder(out, x, y);
        return out;
    case AeOpAdd: AeValue64::MakeAdd(out, x, y); return out;
    case AeOpSub: AeValue64::MakeSubtract(out, x, y); return out;
    case AeOpBinOr: AeValue64::MakeOr(out, x, y); return out;
    case AeOpBinXor: AeValue64::MakeXor(out, x, y); return out;
    case AeOpBinAnd: AeValue64::MakeAnd(out, x, y); return out;
    case AeOpOr: return Flag(x != zero || y != zero);
    case AeOpXor: return Flag((x != zero) != (y != zero));
    case AeOpAnd: return Flag(x != zero && y != zero);
    case AeOpEq: return Flag(x == y);
    case AeOpNe: return Flag(x != y);
    case AeOpLt: return Flag(x < y);
    case AeOpLe: return Flag(x <= y);
    case AeOpGt: return Flag(x > y);
    case AeOpGe: return Flag(x >= y);
    case AeOpUgt: return Flag(x.UnsignedGreater(y));
    case AeOpUlt: return Flag(x.UnsignedLess(y));
    case AeOpShl:
    case AeOpShr: {
        // Counts 64 to 255 shift everything out; 256 and more wrap.
        AeValue64 count = AeValue64::FromUnsigned(y.Low() & 0xFF);
        if (code == AeOpShl)
            AeValue64::MakeShiftLeft(out, x, count);
        else
            AeValue64::MakeShiftRight(out, x, count);
        return out;
    }
    case AeOpSfb:
    case AeOpSfe:
        // Segment begin and end are resolved by the linker.
        ok = false;
        return zero;
    default:
        AsReportFailure("AeExpression::Calculate",
                        "Binary integer operator " + std::to_string(code) + " not implemented",
                        node.mRange);
        ok = false;
        return zero;
    }
}

AeValue64 Calculate(AeExpressionImpl& e, AeExprOperator& node, AeExprConstant& a,
                    AeExprConstant& b, AeExprConstant& c, bool& ok, bool report) {
    ok = true;
    if (IsString(a) || IsString(b) || IsString(c)) {
        ReportOnce(e, report, 42, node.mRange);
        return AeValue64();
    }
    if (IsFloat(a) || IsFloat(b) || IsFloat(c)) {
        ReportOnce(e, report, 75, node.mRange);
        return AeValue64();
    }
    if (node.mOperator != AeOpCond) {
        AsReportFailure("AeExpression::Calculate",
                        "Ternary integer operator " + std::to_string(node.mOperator) +
                            " not implemented",
                        node.mRange);
        ok = false;
        return AeValue64();
    }
    return IntegerOf(a) != AeValue64() ? IntegerOf(b) : IntegerOf(c);
}

// ---------------------------------------------------------------------------
// Range checks

AeLimit::AeLimit(int32_t kind, const AeExpression& minimum, const AeExpression& maximum,
                 const DiSourceRange& range)
    : AeLimit(kind, minimum, maximum, std::string(), range) {}

AeLimit::AeLimit(int32_t kind, const AeExpression& minimum, const AeExpression& maximum,
                 const std::string& message, const DiSourceRange& range)
    : mKind(kind), mMin(minimum), mMax(maximum), mMessage(message), mState(AcGetState()),
      mRange(range) {}

AeLimit::~AeLimit() = default;

void AeLimit::SolveBounds() {
    for (AeExpression* bound : {&mMin, &mMax}) {
        bound->Impl()->ForgetWork();
        bound->Impl()->Solve(false, false);
    }
}

namespace {

bool Small(const AeValue64& v) { return v >= AeValue64() && v <= AeValue64::FromInt(9); }

std::string BoundText(const AeValue64& v) {
    if (Small(v))
        return std::to_string(v.ToInt64());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%x", v.Low());
    return buffer;
}

AeValue64 BoundValue(const AeExpression& bound) {
    AeValue64 v;
    const_cast<AeExpression&>(bound).Value(v);
    return v;
}

} // namespace

std::string AeLimit::FailureText(const AeValue64& value) const {
    AeValue64 min = BoundValue(mMin), max = BoundValue(mMax);
    std::string text;
    if (!mMessage.empty())
        text = "'" + mMessage + "': ";
    text += "Allowed range is ";
    if (Small(min) && Small(max))
        text += std::to_string(min.ToInt64()) + " - " + std::to_string(max.ToInt64());
    else
        text += BoundText(min) + " - " + BoundText(max) + " (" + std::to_string(min.ToInt64()) +
                " - " + std::to_string(max.ToInt64()) + ")";
    text += ", value is ";
    if (Small(value))
        text += std::to_string(value.ToInt64());
    else
        text += BoundText(value) + " (" + std::to_string(value.ToInt64()) + ")";
    return text;
}

void AeLimit::Report(const AeExpression* location, std::vector<uint8_t>& bytes) {
    mChecked = 1;
    std::string text = (mMessage.empty() ? std::string("Limit exceeded") : mMessage) + "\n";
    SolveBounds();
    mState->objectOutput->DumpCheck(text, mMin, mMax, location, bytes);
}

bool AeLimit::Check(const AeValue64& value, bool report) {
    SolveBounds();
    bool passed = true;
    auto absolute = [](AeExpression& bound) {
        return bound.Validate(AeExpression::Absolute, 0);
    };
    switch (mKind) {
    case 0:
        break;
    case 1:
        if (!absolute(mMin))
            return true;
        passed = !(value < BoundValue(mMin));
        break;
    case 2:
        if (!absolute(mMax))
            return true;
        passed = !(value > BoundValue(mMax));
        break;
    case 3:
        if (!absolute(mMin) || !absolute(mMax))
            return true;
        passed = !(value < BoundValue(mMin)) && !(value > BoundValue(mMax));
        break;
    default:
        AsReportFailure("AeLimit::Check", "Unimplemnted check type " + std::to_string(mKind),
                        mRange);
        return true;
    }
    if (!passed && report && !mReportedOnce && !AsIsQuiet()) {
        AsReportAt(AsError, 26, mRange, FailureText(value).c_str());
        mReportedOnce = 1;
    }
    mChecked = 1;
    return passed;
}
