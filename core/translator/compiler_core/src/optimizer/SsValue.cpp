#include "optimizer/SsValue.h"

#include "console/MsConsole.h"

#include <cstdio>
#include <cstring>

SsValue::SsValue(const SsAbstractType* type) : type_(type) {
    payload_[kSsFlagWord] = 0;
    type_->SetUnsigned(payload_, 0);
}

SsValue SsValue::FromInt(const SsAbstractType* type, int32_t value) {
    SsValue result;
    result.type_ = type;
    type->SetInt(result.payload_, value);
    return result;
}

SsValue SsValue::FromInt64(const SsAbstractType* type, uint32_t low, uint32_t high) {
    SsValue result;
    result.type_ = type;
    type->SetInt64(result.payload_, low, high);
    return result;
}

SsValue SsValue::FromText(const SsAbstractType* type, const char* text) {
    SsValue result;
    result.type_ = type;
    type->FromString(result.payload_, text);
    return result;
}

void SsValue::ApplyAssign(int operation, const SsValue& other) {
    switch (operation) {
    case OpAdd:
        AddAssign(other);
        break;
    case OpSub:
        SubAssign(other);
        break;
    case OpMul:
        MulAssign(other);
        break;
    case OpDiv:
        DivAssign(other);
        break;
    case OpRem:
        RemAssign(other);
        break;
    case OpShl:
        ShlAssign(other);
        break;
    case OpShr:
        ShrAssign(other);
        break;
    case OpAnd:
        AndAssign(other);
        break;
    case OpOr:
        OrAssign(other);
        break;
    case OpXor:
        XorAssign(other);
        break;
    case OpCast:
        CastAssign(other);
        break;
    default:
        std::fputs("Const_Folding - Operation error ", stdout);
        std::fputs("unary_op", stdout);
        std::fflush(stdout);
        MsInternalError("Const_Folding - Operation error ");
        break;
    }
}

SsValue SsValue::Negate() const {
    SsValue result = *this;
    type_->NegateAssign(result.payload_);
    return result;
}

SsValue SsValue::Complement() const {
    SsValue result = *this;
    type_->ComplementAssign(result.payload_);
    return result;
}

SsValue SsValue::SignExtend(int bits) const {
    SsValue result = *this;
    type_->SignExtend(result.payload_, bits);
    return result;
}

SsValue SsValue::Add(const SsValue& other) const {
    SsValue result = *this;
    result.AddAssign(other);
    return result;
}

SsValue SsValue::Sub(const SsValue& other) const {
    SsValue result = *this;
    result.type_ = type_->Difference(result.payload_, other.payload_, other.type_);
    return result;
}

SsValue SsValue::Mul(const SsValue& other) const {
    SsValue result = *this;
    result.MulAssign(other);
    return result;
}

SsValue SsValue::Div(const SsValue& other) const {
    SsValue result = *this;
    result.DivAssign(other);
    return result;
}

SsValue SsValue::Rem(const SsValue& other) const {
    SsValue result = *this;
    result.RemAssign(other);
    return result;
}

SsValue SsValue::Shl(const SsValue& other) const {
    SsValue result = *this;
    result.ShlAssign(other);
    return result;
}

SsValue SsValue::Shr(const SsValue& other) const {
    SsValue result = *this;
    result.ShrAssign(other);
    return result;
}

SsValue SsValue::And(const SsValue& other) const {
    SsValue result = *this;
    result.AndAssign(other);
    return result;
}

SsValue SsValue::Or(const SsValue& other) const {
    SsValue result = *this;
    result.OrAssign(other);
    return result;
}

SsValue SsValue::Xor(const SsValue& other) const {
    SsValue result = *this;
    result.XorAssign(other);
    return result;
}

SsValue SsValue::Cast(const SsValue& other) const {
    SsValue result(type_);
    result.CastAssign(other);
    return result;
}

SsValue SsValue::ConvertTo(const SsAbstractType* type) const {
    SsValue result(type);
    result.CastAssign(*this);
    return result;
}

uint32_t SsValue::ToWord(int index) const {
    SsValue copy = *this;
    uint32_t word = 0;
    type_->ToValue(copy.payload_, &word, index);
    return word;
}

const char* SsValue::ToDecimalString(char* buffer, int length) const {
    type_->ToString(payload_, buffer, length, "d");
    return buffer;
}

const char* SsValue::ToText(char* buffer, int length, const char* format, bool prefix) const {
    type_->ToString(payload_, buffer, length, format);
    if (!prefix)
        return buffer;
    const char* text = "";
    if (std::strcmp(format, "b") == 0)
        text = "0b";
    else if (std::strcmp(format, "x") == 0 || std::strcmp(format, "X") == 0)
        text = "0x";
    else if (std::strcmp(format, "d") == 0)
        text = type_->IsPointer() ? "0x" : "";
    else if (std::strcmp(format, "o") == 0)
        text = "0";
    size_t prefixLength = std::strlen(text);
    if (prefixLength == 0 || length <= 0)
        return buffer;
    size_t textLength = strnlen(buffer, static_cast<size_t>(length));
    if (textLength + prefixLength < static_cast<size_t>(length)) {
        // Move the text and its terminator right, then write the prefix.
        std::memmove(buffer + prefixLength, buffer, textLength + 1);
        std::memcpy(buffer, text, prefixLength);
    }
    return buffer;
}

bool SsValue::CheckSameType(const SsValue& other, const char* text) const {
    if (type_ == other.type_)
        return true;
    std::fputs("Const_Folding - Internal error ", stdout);
    std::fputs(text, stdout);
    std::fflush(stdout);
    MsInternalError("Const_Folding - Internal error ");
    return false;
}

bool SsValue::operator==(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator ==");
    return type_->IsEqual(payload_, other.payload_);
}

bool SsValue::operator!=(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator !=");
    return type_->IsNotEqual(payload_, other.payload_);
}

bool SsValue::operator<(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator <");
    return type_->IsLess(payload_, other.payload_);
}

bool SsValue::operator<=(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator <=");
    return type_->IsLessOrEqual(payload_, other.payload_);
}

bool SsValue::operator>(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator >");
    return type_->IsGreater(payload_, other.payload_);
}

bool SsValue::operator>=(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator >=");
    return type_->IsGreaterOrEqual(payload_, other.payload_);
}

bool SsValue::IsRepresentationEqual(const SsValue& other) const {
    CheckSameType(other, "Unequal types for IsRepresentationEqual");
    return type_->IsRepresentationEqual(payload_, other.payload_);
}

bool SsValue::IsRepresentationLessThan(const SsValue& other) const {
    CheckSameType(other, "Unequal types for operator IsRepresentationLessThan");
    return type_->IsRepresentationLessThan(payload_, other.payload_);
}
