#pragma once
// Value numbers: hash-consed symbolic machine values (constants, unknown and
// top values, base addresses, locations, chain sets and operator
// expressions) and their counted handle.

#include "codegen/CgAddress.h"

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class OgOutput;

// Operator codes of value-number expressions.
class EctValueConstants {
public:
    enum Operator : int32_t {
        OpNot = 0,
        OpInv = 1,
        OpNeg = 2,
        OpUCast = 3,
        OpSCast = 4,
        OpMul = 5,
        OpDiv = 6,
        OpMod = 7,
        OpSDiv = 8,
        OpSMod = 9,
        OpAdd = 10,
        OpSub = 11,
        OpLsl = 12,
        OpLsr = 13,
        OpAsr = 14,
        OpGt = 15,
        OpGe = 16,
        OpLt = 17,
        OpLe = 18,
        OpEq = 19,
        OpNe = 20,
        OpAnd = 21,
        OpXor = 22,
        OpIor = 23,
        OpLogicalAnd = 24,
        OpLogicalOr = 25,
        OpConstant = 26,
        OpBracketAdd = 27,
        OpBracketSub = 28,
        OpBracketMul = 29,
        OpSatShift = 30,
        OpLogicShift = 31,
        OpArithShift = 32,
        OpAddCarry = 33,
        OpSubCarry = 34,
        OpSubBorrow = 35,
    };

    // The printed text of an operator code; "<unknown>" for other codes.
    static const char* OperatorText(int32_t op);
};

class EctValueNumber;

// Counted handle of a value number; may be null.
class EctValueNumberRef {
public:
    EctValueNumberRef() = default;
    // Takes a reference to the number.
    explicit EctValueNumberRef(EctValueNumber* number) { Attach(number); }
    EctValueNumberRef(const EctValueNumberRef& other) { Attach(other.number_); }
    EctValueNumberRef(EctValueNumberRef&& other) noexcept : number_(other.number_) {
        other.number_ = nullptr;
    }
    ~EctValueNumberRef() { Release(); }
    EctValueNumberRef& operator=(const EctValueNumberRef& other) {
        Assign(other);
        return *this;
    }
    EctValueNumberRef& operator=(EctValueNumberRef&& other) noexcept;

    // Drops the reference; the handle becomes null. Always inline: the
    // factories drop handles by the million, and a call costs more than the
    // test.
    [[gnu::always_inline]] void Release();
    // Refers to the number (adding a reference) in place of the current one.
    void Attach(EctValueNumber* number);
    void Assign(const EctValueNumberRef& other) { Attach(other.number_); }
    EctValueNumberRef Copy() const { return *this; }

    EctValueNumber* Get() const { return number_; }
    EctValueNumber* operator->() const { return number_; }
    EctValueNumber& operator*() const { return *number_; }
    explicit operator bool() const { return number_ != nullptr; }

    // Both non-null and the same number.
    static bool IsSame(const EctValueNumberRef& a, const EctValueNumberRef& b) {
        return a.number_ && a.number_ == b.number_;
    }

    // Makers: the handle refers to the new or interned number.
    EctValueNumberRef& AssignConstant(int32_t value);
    EctValueNumberRef& AssignConstantPair(uint32_t low, uint32_t high);
    EctValueNumberRef& AssignConstantData(uint64_t value);
    static EctValueNumberRef MakeUnknown(int32_t width);
    static EctValueNumberRef MakeTop(int32_t width);
    static EctValueNumberRef MakeBaseAddress(int32_t width, const std::string& name, bool isStatic);
    // The address of a code-generator location, interned by width and
    // address.
    static EctValueNumberRef MakeLocation(int32_t width, const CgAddress& location);
    static EctValueNumberRef MakeMask(int32_t bits);
    // A value identified by a set of def-use chain numbers; interned by width
    // and set.
    static EctValueNumberRef MakeChain(int32_t width, const std::set<uint32_t>& chains);

    // Tests; false (or -1) for a null handle.
    bool IsUnknown() const;
    bool IsTop() const;
    bool IsConstant() const;
    bool IsLocation() const;
    bool IsOperator(int32_t op) const;
    bool IsConstantEqual(int32_t value) const;
    int32_t GetMaskWidth() const;
    // The integer of a constant; "Illegal call" and 0 for any other number.
    int32_t GetInteger() const;

    // A location, or a location plus constants (and masks that keep every bit
    // of the address): true with the location and the constant offset.
    static bool DecomposeLocation(const EctValueNumberRef& value, CgAddress& location,
                                  EctValueNumberRef& offset);
    // A base address, or a base address plus constants: true with its name
    // and the constant offset.
    static bool DecomposeBaseAddress(const EctValueNumberRef& value, std::string& name,
                                     EctValueNumberRef& offset);

    EctValueNumberRef GetFirstOperand() const;
    EctValueNumberRef GetSecondOperand() const;
    // The text with hexadecimal constants; "[Undefined]" for a null handle.
    std::string ToString() const;

    // Arithmetic; the result is made by the operator's factory.
    EctValueNumberRef Equal(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpEq, b);
    }
    EctValueNumberRef NotEqual(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpNe, b);
    }
    EctValueNumberRef Greater(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpGt, b);
    }
    EctValueNumberRef GreaterEqual(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpGe, b);
    }
    EctValueNumberRef Less(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpLt, b);
    }
    EctValueNumberRef LessEqual(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpLe, b);
    }
    EctValueNumberRef LogicalNot() const;
    EctValueNumberRef Negate() const;
    EctValueNumberRef Invert() const;
    EctValueNumberRef Add(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpAdd, b);
    }
    EctValueNumberRef Sub(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpSub, b);
    }
    EctValueNumberRef Mul(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpMul, b);
    }
    EctValueNumberRef Div(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpDiv, b);
    }
    EctValueNumberRef Mod(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpMod, b);
    }
    EctValueNumberRef And(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpAnd, b);
    }
    EctValueNumberRef Ior(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpIor, b);
    }
    EctValueNumberRef Xor(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpXor, b);
    }
    EctValueNumberRef Lsl(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpLsl, b);
    }
    EctValueNumberRef Lsr(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpLsr, b);
    }
    EctValueNumberRef LogicShift(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpLogicShift, b);
    }
    EctValueNumberRef ArithShift(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpArithShift, b);
    }
    EctValueNumberRef SatShift(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpSatShift, b);
    }
    EctValueNumberRef BracketAdd(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpBracketAdd, b);
    }
    EctValueNumberRef BracketSub(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpBracketSub, b);
    }
    EctValueNumberRef BracketMul(const EctValueNumberRef& b) const {
        return Binary(EctValueConstants::OpBracketMul, b);
    }
    // Arithmetic shift right by `amount` with the sign at bit width - 1.
    EctValueNumberRef AsrWidth(const EctValueNumberRef& amount, int32_t width) const;
    // The handle becomes this value and b.
    EctValueNumberRef& AndAssign(const EctValueNumberRef& b) {
        *this = And(b);
        return *this;
    }
    // Bit n as a 1-bit value.
    EctValueNumberRef GetBit(int32_t n) const;
    // The top bit of an n-bit value, as a 1-bit value.
    EctValueNumberRef GetTopBit(int32_t n) const { return GetBit(n - 1); }
    // 1 when the low n bits are all zero, else 0 (the zero flag of an n-bit
    // value).
    EctValueNumberRef LowBitsZero(int32_t n) const;
    // The value's low `bits` bits extended to `width` bits.
    EctValueNumberRef CastTo(int32_t width, int32_t bits, bool isSigned) const;
    // The value's low `bits` bits as a value of that width.
    EctValueNumberRef Narrow(int32_t bits) const;

private:
    EctValueNumberRef Binary(int32_t op, const EctValueNumberRef& b) const;

    EctValueNumber* number_ = nullptr;
};

namespace EctValueNumberFactory {
class BinaryFactory;
}

// A symbolic, immutable, hash-consed machine value. Two values that the rules
// can see to be equal are the same object. The kind, width, operator and
// constant live in the number itself, so that the tests the rules make all the
// time are plain reads.
class EctValueNumber : public EctValueConstants {
public:
    enum class Kind : uint8_t { Unknown, Top, Constant, BaseAddress, Location, Chain, Expression };

    EctValueNumber(Kind kind, int32_t width, uint64_t constant = 0);
    EctValueNumber(Kind kind, int32_t width, int32_t op, const EctValueNumberRef& first,
                   const EctValueNumberRef& second);
    EctValueNumber(const EctValueNumber&) = delete;
    EctValueNumber& operator=(const EctValueNumber&) = delete;
    virtual ~EctValueNumber() = default;

    // Destroys the number and returns its memory to its pool.
    virtual void Delete() = 0;
    virtual std::string ToString(bool hexConstants) const = 0;
    bool IsEqual(const EctValueNumberRef& other) const;
    int32_t GetWidth() const { return width_; }
    bool IsUnknown() const { return kind_ == Kind::Unknown || kind_ == Kind::Top; }
    bool IsTop() const { return kind_ == Kind::Top; }
    bool IsConstantEqual(int32_t value) const {
        return kind_ == Kind::Constant &&
               constant_ == static_cast<uint64_t>(static_cast<int64_t>(value));
    }
    bool IsConstant() const { return kind_ == Kind::Constant; }
    bool IsLocation() const { return kind_ == Kind::Location; }
    bool IsBaseAddress() const { return kind_ == Kind::BaseAddress; }
    bool IsOperator(int32_t op) const { return kind_ == Kind::Expression && op_ == op; }
    bool IsExpression() const { return kind_ == Kind::Expression; }
    bool IsChain() const { return kind_ == Kind::Chain; }
    // k when the number is the constant 2^k - 1, else -1.
    int32_t GetMaskWidth() const {
        if (kind_ != Kind::Constant || (constant_ & (constant_ + 1)))
            return -1;
        return constant_ == ~uint64_t(0) ? 64 : std::countr_one(constant_);
    }
    // k when the number is the constant 2^k, else -1.
    int32_t GetExactLog2() const {
        if (kind_ != Kind::Constant || constant_ == 0 || (constant_ & (constant_ - 1)))
            return -1;
        return std::countr_zero(constant_);
    }
    // The value of a constant; "Illegal call" and 0 for any other number.
    uint64_t GetConstant() const { return kind_ == Kind::Constant ? constant_ : IllegalConstant(); }
    // True and the value when the constant is a sign-extended 32-bit integer in
    // [lo, hi].
    virtual bool GetConstantInRange(int32_t&, int32_t, int32_t) const { return false; }
    // The constant as a 32-bit integer, saturated with the overflow flag set
    // when it does not fit.
    virtual int32_t GetConstantInt32(bool& overflow) const;
    // The operator of an expression; "Illegal call" and -1 for any other number.
    int32_t GetOperator() const { return kind_ == Kind::Expression ? op_ : IllegalOperator(); }
    // Built only from constants and static base addresses.
    virtual bool IsStatic() const { return false; }
    virtual const std::string& GetBaseName() const;
    // The address of a location value.
    virtual CgAddress GetLocation() const;
    // The chain numbers of a chain value.
    virtual const std::vector<uint32_t>& GetChain() const;
    // How many operators and leaves the value has written out as a tree,
    // an operand counted at each of its uses; saturates at 2^32 - 1.
    virtual uint32_t TreeSize() const { return 1; }
    // Printing precedence; a smaller number binds tighter; 0 for leaves.
    virtual int32_t Precedence() const { return 0; }
    // `to` when this number is `from`; expressions replace operands one level.
    virtual EctValueNumberRef Substitute(const EctValueNumberRef& from,
                                         const EctValueNumberRef& to);
    // The number of low bits that can be non-zero.
    virtual uint32_t GetUnsignedBits() const { return static_cast<uint32_t>(GetWidth()); }
    // The number of low bits whose sign extension gives the value.
    virtual uint32_t GetSignedBits() const { return static_cast<uint32_t>(GetWidth()); }

    const EctValueNumberRef& FirstOperand() const { return first_; }
    const EctValueNumberRef& SecondOperand() const { return second_; }
    // Creation order; stands for the object's identity in hashes and in the
    // canonical order of operands, so that the output does not depend on
    // addresses.
    uint32_t Serial() const { return serial_; }
    int32_t ReferenceCount() const { return count_; }

    // The output generator whose labels name the locations that location
    // values print; set by the back end once per function. Null: symbols
    // print by their own names.
    static void SetPrintContext(OgOutput* context);
    static OgOutput* PrintContext();

    void AddReference() { ++count_; }
    void ReleaseReference() {
        if (--count_ == 0)
            DeleteUnreferenced(this);
    }

    // Unary expression (0 not, 1 invert, 2 negate); null after an internal
    // error for any other code.
    static EctValueNumberRef Create(int32_t op, const EctValueNumberRef& operand);
    // Binary expression at the larger of the operands' widths.
    static EctValueNumberRef CreateBinary(int32_t op, const EctValueNumberRef& a,
                                          const EctValueNumberRef& b);
    // Binary expression at the given width: the factory loop.
    static EctValueNumberRef CreateBinaryWidth(int32_t op, int32_t width,
                                               const EctValueNumberRef& a,
                                               const EctValueNumberRef& b);
    static EctValueNumberFactory::BinaryFactory* GetFactory(int32_t op);
    // The value of an operator over constants, in 64 bits without reduction to
    // the width; null when an operand is not constant or for a division by 0.
    static EctValueNumberRef FoldConstants(int32_t op, int32_t width, const EctValueNumberRef& a,
                                           const EctValueNumberRef& b);
    static EctValueNumberRef MakeConstant(int32_t value);
    static EctValueNumberRef MakeConstantData(uint64_t value);
    // The constant 2^k - 1; all 64 bits for k from 64 up.
    static EctValueNumberRef MakeMask(int32_t k);
    // The same number, held for the whole run: no reference to take.
    static const EctValueNumberRef& MaskOfWidth(uint32_t k);
    // The low n bits of p as a value of width n.
    static EctValueNumberRef Narrow(const EctValueNumberRef& p, int32_t n);
    // The low `bits` bits of x, sign- or zero-extended to `width` bits.
    static EctValueNumberRef CastTo(const EctValueNumberRef& x, int32_t width, int32_t bits,
                                    bool isSigned);
    // value.Narrow(width).And(mask) for a mask of the width, as a write to a
    // resource of the width takes its value. The forms most writes bring are
    // answered without the factories, whose rules change nothing for them and
    // make no number: a constant gives its low bits, a value without an
    // operator that has the width gives itself, and such a value of another
    // width under the mask gives the masked value again.
    static EctValueNumberRef NarrowAndMask(const EctValueNumberRef& value, int32_t width,
                                           const EctValueNumberRef& mask);
    // value.Ior(part.CastTo(width, bits, false).Lsl(offset)): a virtual
    // resource's value with one more of its parts, as the rules compose it.
    // Constants are combined directly, and a part without an operator that
    // has its width makes the cast, shift and or nodes the factories would
    // make, without running their rules, which change nothing for it.
    static EctValueNumberRef WithPart(const EctValueNumberRef& value, const EctValueNumberRef& part,
                                      int32_t width, int32_t bits, int32_t offset);
    // value.Lsr(offset).Narrow(bits).And(mask): the part of a virtual
    // resource's value that a write gives one of its parts. Constants are
    // computed directly; a 16-bit value without an operator, and a 16-bit
    // value composed of two bytes without operators, split into their bytes
    // as the factories split them, without running their rules.
    static EctValueNumberRef PartOf(const EctValueNumberRef& value, int32_t offset, int32_t bits,
                                    const EctValueNumberRef& mask);

protected:
    EctValueNumberRef first_;
    EctValueNumberRef second_;
    uint64_t constant_;
    int32_t width_;
    // The operator of an expression; -1 for the other kinds.
    int32_t op_;

private:
    // Deletes a number nothing refers to any more, without recursing through
    // the operands it releases.
    static void DeleteUnreferenced(EctValueNumber* number);
    static uint64_t IllegalConstant();
    static int32_t IllegalOperator();

    int32_t count_ = 0;
    uint32_t serial_;
    Kind kind_;
};

[[gnu::always_inline]] inline void EctValueNumberRef::Release() {
    if (number_) {
        EctValueNumber* old = number_;
        number_ = nullptr;
        old->ReleaseReference();
    }
}

inline void EctValueNumberRef::Attach(EctValueNumber* number) {
    if (number)
        number->AddReference();
    Release();
    number_ = number;
}

inline bool EctValueNumberRef::IsUnknown() const {
    return number_ && number_->IsUnknown();
}
inline bool EctValueNumberRef::IsTop() const {
    return number_ && number_->IsTop();
}
inline bool EctValueNumberRef::IsConstant() const {
    return number_ && number_->IsConstant();
}
inline bool EctValueNumberRef::IsLocation() const {
    return number_ && number_->IsLocation();
}
inline bool EctValueNumberRef::IsOperator(int32_t op) const {
    return number_ && number_->IsOperator(op);
}
inline bool EctValueNumberRef::IsConstantEqual(int32_t value) const {
    return number_ && number_->IsConstantEqual(value);
}
inline int32_t EctValueNumberRef::GetMaskWidth() const {
    return number_ ? number_->GetMaskWidth() : -1;
}

inline EctValueNumberRef& EctValueNumberRef::operator=(EctValueNumberRef&& other) noexcept {
    if (this != &other) {
        EctValueNumber* taken = other.number_;
        other.number_ = nullptr;
        Release();
        number_ = taken;
    }
    return *this;
}

// 64-bit helpers of the value-number algebra.
namespace EctBits {
// Bits 0 .. k-1 set; all bits for k >= 64, none for k <= 0.
inline uint64_t Mask(int64_t k) {
    return k <= 0 ? 0 : k >= 64 ? ~uint64_t(0) : (uint64_t(1) << k) - 1;
}
// Bits s .. 63 set.
inline uint64_t High(int64_t s) {
    return ~Mask(s);
}
// The low n bits of v sign-extended to 64 bits; v itself for n outside 1..63.
inline uint64_t SignExtend(uint64_t v, int64_t n) {
    if (n <= 0 || n >= 64)
        return v;
    uint64_t m = uint64_t(1) << (n - 1);
    return ((v & Mask(n)) ^ m) - m;
}
} // namespace EctBits
