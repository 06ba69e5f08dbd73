#pragma once

// The operands of MAXQ instructions. Every operand has one holder at a time:
// a new operand is free, an instruction acquires it (taking a copy when it is
// held elsewhere) and releases it when it dies, and the free operands are
// deleted in one sweep after each function. The operands of the common
// registers are made once, marked permanent and shared by everybody.

#include "lowlevel/flow/EctValueNumber.h"
#include "target/maxq/TtGarbageCollector.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

class CgLocation;
class EbkLabel;
class OgOutput;
class TaOpBit;
class TaOpCond;
class TaOpImmediate;
class TaOpInlineAsm;
class TaOpIo;
class TaOpLabel;
class TaOpLibrary;
class TaOpReg;
class TaOpRegPair;
class TaOpString;

// How an operand is printed: the output whose labels name routines (or none),
// the operand's position in its instruction, and whether an address is
// wrapped in LWRD( ).
struct TaOpPrintOptions {
    OgOutput* context = nullptr;
    int32_t position = 0;
    bool wrap = false;
};

class TaOp : public TtGCObject {
public:
    enum Flags : uint32_t {
        kPermanent = 0x1, // a shared register operand
        kVolatile = 0x4,  // a memory access through it is volatile
    };

    // The free set and the shared register operands.
    class TyContainer : public TtGarbageCollectorContainer<TaOp> {
    public:
        // The shared operand of a register resource; built on first use.
        TaOpReg* Shared(int32_t resource);

    private:
        void Build();
        TaOpReg* shared_[94] = {};
        bool built_ = false;
    };
    // Made on first use and kept until exit: operands may outlive any static
    // object that could destroy it.
    static TyContainer& Container();

    TaOp& operator=(const TaOp&) = delete;
    // Leaves the free set.
    virtual ~TaOp();

    // Part selectors; a kind without the part reports an internal error and
    // gives no operand.
    virtual TaOp* SelectB();
    virtual TaOp* SelectW();
    virtual TaOp* SelectData8();
    virtual TaOp* SelectData9();
    virtual TaOp* SelectHalf();
    virtual TaOp* SelectLow();
    virtual TaOp* SelectHigh();
    virtual TaOp* SelectPart(int32_t part);
    virtual TaOp* Resolve() { return this; }
    // Each kind overrides one of the two.
    virtual bool Equals(const TaOp& other) const { return Matches(other, true); }
    virtual bool Matches(const TaOp& other, bool) const { return Equals(other); }
    // A new free operand of the same kind and fields.
    virtual TaOp* Clone() const = 0;

    virtual TaOpReg* AsReg() { return nullptr; }
    virtual const TaOpReg* AsReg() const { return nullptr; }
    virtual TaOpRegPair* AsRegPair() { return nullptr; }
    virtual const TaOpRegPair* AsRegPair() const { return nullptr; }
    virtual TaOpLabel* AsLabel() { return nullptr; }
    virtual const TaOpLabel* AsLabel() const { return nullptr; }
    virtual TaOpLibrary* AsLibrary() { return nullptr; }
    virtual const TaOpLibrary* AsLibrary() const { return nullptr; }
    virtual TaOpInlineAsm* AsInlineAsm() { return nullptr; }
    virtual const TaOpInlineAsm* AsInlineAsm() const { return nullptr; }
    virtual TaOpImmediate* AsImmediate() { return nullptr; }
    virtual const TaOpImmediate* AsImmediate() const { return nullptr; }
    virtual TaOpBit* AsBit() { return nullptr; }
    virtual const TaOpBit* AsBit() const { return nullptr; }
    virtual TaOpCond* AsCond() { return nullptr; }
    virtual const TaOpCond* AsCond() const { return nullptr; }
    virtual TaOpIo* AsIo() { return nullptr; }
    virtual const TaOpIo* AsIo() const { return nullptr; }
    virtual TaOpString* AsString() { return nullptr; }
    virtual const TaOpString* AsString() const { return nullptr; }

    // The operand as assembler text.
    virtual std::string ToText(const TaOpPrintOptions& options) const = 0;
    virtual void PrintTo(std::ostream& os, OgOutput* context, int32_t position) const;
    // The operand with the value `from` replaced by `to`: itself unless the
    // replacement changes an immediate's value.
    virtual TaOp* Substitute(const EctValueNumberRef& from, const EctValueNumberRef& to);

    uint32_t FlagWord() const { return flags_; }
    bool HasFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
    void AddFlags(uint32_t bits) { flags_ |= bits; }
    bool IsPermanent() const { return HasFlags(kPermanent); }

    // The operand itself when it has all the bits, else a clone with them.
    static TaOp* WithFlags(TaOp* op, uint32_t bits);
    // What a new holder may keep: a permanent operand itself, a free one taken
    // out of the free set, a held one cloned.
    static TaOp* Acquire(TaOp* op);
    // Gives a held operand back to the free set.
    static void Release(TaOp* op);
    static const char* LwrdPrefix(bool wrap) { return wrap ? "LWRD(" : ""; }
    static const char* LwrdSuffix(bool wrap) { return wrap ? ")" : ""; }

protected:
    // Both enter the free set; the copy drops the permanent bit.
    TaOp();
    TaOp(const TaOp& other);

private:
    uint32_t flags_;
};

class TaOpReg : public TaOp {
public:
    TaOpReg(int32_t number, int32_t size) : number_(number), size_(size) {}

    TaOp* SelectB() override { return this; }
    TaOp* SelectW() override { return this; }
    TaOp* SelectHalf() override { return this; }
    TaOp* SelectLow() override;
    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpReg(*this); }
    TaOpReg* AsReg() override { return this; }
    const TaOpReg* AsReg() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    // Addressing forms of the pointer registers DP[0], DP[1], BP and CP (no
    // pre-forms for CP); new free 16-bit operands.
    virtual TaOp* Indirect() const;
    virtual TaOp* PostIncrement() const;
    virtual TaOp* PostDecrement() const;
    // The accumulator number; "Register does not have an address" otherwise.
    virtual int32_t Address() const;
    virtual bool ModifiesPointer() const;
    virtual bool IsIndirect() const;
    virtual bool HasAddress() const { return number_ >= 0 && number_ <= 31; }
    virtual int32_t PointerRegister() const;
    virtual TaOp* PreIncrement() const;
    virtual TaOp* PreDecrement() const;

    int32_t Number() const { return number_; }
    int32_t Size() const { return size_; }

private:
    int32_t number_;
    int32_t size_;
};

// The registers n and n + 1, n + 1 the high word.
class TaOpRegPair : public TaOp {
public:
    explicit TaOpRegPair(int32_t first) : first_(first) {}

    TaOp* SelectLow() override;
    TaOp* SelectHigh() override;
    TaOp* SelectPart(int32_t part) override;
    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpRegPair(*this); }
    TaOpRegPair* AsRegPair() override { return this; }
    const TaOpRegPair* AsRegPair() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    // n; "Register does not have an address" outside 0..30.
    virtual int32_t Address() const;
    virtual int32_t HighAddress() const { return Address() + 1; }

    int32_t First() const { return first_; }

private:
    int32_t first_;
};

class TaOpImmediate : public TaOp {
public:
    TaOpImmediate(EctValueNumberRef value, int32_t size)
        : value_(std::move(value)), size_(size) {}

    TaOp* SelectLow() override;
    TaOp* SelectHigh() override;
    TaOp* SelectPart(int32_t part) override;
    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpImmediate(*this); }
    TaOpImmediate* AsImmediate() override { return this; }
    const TaOpImmediate* AsImmediate() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;
    TaOp* Substitute(const EctValueNumberRef& from, const EctValueNumberRef& to) override;

    const EctValueNumberRef& Value() const { return value_; }
    int32_t Size() const { return size_; }
    void SetValue(const EctValueNumberRef& value) { value_ = value; }
    void SetSize(int32_t size) { size_ = size; }
    bool IsConstant() const { return value_.IsConstant(); }
    uint64_t ConstantValue() const { return value_->GetConstant(); }
    bool IsZero() const { return value_.IsConstantEqual(0); }
    // Adds k to the value; a result that may leave 16 bits is cut to them.
    void AddOffset(int32_t k);

private:
    EctValueNumberRef value_;
    int32_t size_;
};

// Condition codes 0 to 9; 10 stands for no code.
namespace TaCond {
enum : int32_t {
    None = 0,
    C = 1,
    NC = 2,
    Z = 3,
    NZ = 4,
    E = 5,
    NE = 6,
    S = 7,
    True = 8,
    False = 9,
    NoCode = 10,
};
}

class TaConditionCode {
public:
    // Inverts in place; codes 0, 7 and unknown codes report "Unexpected
    // condition code." and stay.
    static void Invert(int32_t& code);
    static int32_t Inverted(int32_t code) {
        Invert(code);
        return code;
    }
    // The text; "" after a report for a code outside 0..9.
    static const char* Name(int32_t code);
    // The code that tests a flag class for being set; 10 for none.
    static int32_t FromFlagClass(int32_t flagClass);
};

// The status flag a code tests: 0 carry, 1 zero, 2 equal, 4 sign; 5 after a
// report for the codes that test no flag.
int32_t TaCondCodeFlagClass(int32_t code);

class TaOpCond : public TaOp {
public:
    // Takes the register operand as acquired.
    TaOpCond(int32_t code, TaOpReg* reg) : code_(code), reg_(reg) {}
    TaOpCond(const TaOpCond& other);
    // Gives the register operand back.
    ~TaOpCond() override;

    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpCond(*this); }
    TaOpCond* AsCond() override { return this; }
    const TaOpCond* AsCond() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    int32_t Code() const { return code_; }
    TaOpReg* Register() const { return reg_; }

private:
    int32_t code_;
    TaOpReg* reg_;
};

// A peripheral register by its byte address in the I/O space.
class TaOpIo : public TaOp {
public:
    TaOpIo(int32_t address, int32_t size) : address_(address), size_(size) {}

    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpIo(*this); }
    TaOpIo* AsIo() override { return this; }
    const TaOpIo* AsIo() const override { return this; }
    // M<module>[<index>]; "too big io offset" when that needs 8 characters.
    std::string ToText(const TaOpPrintOptions& options) const override;

    int32_t Address() const { return address_; }
    int32_t Size() const { return size_; }

private:
    int32_t address_;
    int32_t size_;
};

class TaOpString : public TaOp {
public:
    static constexpr size_t kMaxLength = 127;
    explicit TaOpString(const std::string& text);

    bool Matches(const TaOp& other, bool exact) const override;
    TaOp* Clone() const override { return new TaOpString(*this); }
    TaOpString* AsString() override { return this; }
    const TaOpString* AsString() const override { return this; }
    std::string ToText(const TaOpPrintOptions&) const override { return text_; }

    const char* Text() const { return text_; }

private:
    char text_[kMaxLength + 1];
};

// The address of a code label or of a static location.
class TaOpLabel : public TaOp {
public:
    explicit TaOpLabel(EctValueNumberRef value) : value_(std::move(value)) {}

    TaOp* SelectB() override;
    TaOp* SelectW() override;
    TaOp* SelectData8() override;
    TaOp* SelectData9() override;
    TaOp* SelectHalf() override;
    bool Matches(const TaOp& other, bool exact) const override;
    TaOp* Clone() const override { return new TaOpLabel(*this); }
    TaOpLabel* AsLabel() override { return this; }
    const TaOpLabel* AsLabel() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    const EctValueNumberRef& Value() const { return value_; }
    // The address the location value was made with.
    CgAddress Address() const;

    bool b = false;
    bool w = false;
    bool data8 = false;
    bool data9 = false;
    bool half = false;

private:
    EctValueNumberRef value_;
};

// A runtime-library routine (ids of TaLibRoutineTable).
class TaOpLibrary : public TaOp {
public:
    // Takes the optional operand as acquired.
    TaOpLibrary(int32_t id, TaOp* operand) : id_(id), operand_(operand) {}
    // Gives the optional operand back.
    ~TaOpLibrary() override;

    TaOp* SelectB() override;
    TaOp* SelectW() override;
    TaOp* SelectHalf() override;
    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override;
    TaOpLibrary* AsLibrary() override { return this; }
    const TaOpLibrary* AsLibrary() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    int32_t Id() const { return id_; }
    TaOp* Operand() const { return operand_; }

    bool b = false;
    bool w = false;
    bool half = false;

private:
    int32_t id_;
    TaOp* operand_;
};

// An inline assembler block, by its id.
class TaOpInlineAsm : public TaOp {
public:
    explicit TaOpInlineAsm(int32_t id) : id_(id) {}

    bool Equals(const TaOp&) const override { return false; }
    TaOp* Clone() const override { return new TaOpInlineAsm(id_); }
    TaOpInlineAsm* AsInlineAsm() override { return this; }
    const TaOpInlineAsm* AsInlineAsm() const override { return this; }
    std::string ToText(const TaOpPrintOptions&) const override {
        return "<<< Inline assembler >>>";
    }

    int32_t Id() const { return id_; }

private:
    int32_t id_;
};

// A bit of a register, of the accumulator or of a peripheral register.
class TaOpBit : public TaOp {
public:
    TaOpBit(int32_t reg, int32_t bit, int32_t io, bool accumulator)
        : reg_(reg), bit_(bit), io_(io), accumulator_(accumulator) {}

    bool Equals(const TaOp& other) const override;
    TaOp* Clone() const override { return new TaOpBit(reg_, bit_, io_, accumulator_); }
    TaOpBit* AsBit() override { return this; }
    const TaOpBit* AsBit() const override { return this; }
    std::string ToText(const TaOpPrintOptions& options) const override;

    int32_t Register() const { return reg_; }
    int32_t BitNumber() const { return bit_; }
    int32_t IoAddress() const { return io_; }
    bool IsAccumulator() const { return accumulator_; }

private:
    int32_t reg_;
    int32_t bit_;
    int32_t io_;
    bool accumulator_;
};

// Factories. Results are new free operands, except the shared register
// operands of GetTaOpReg.
TaOpReg* GetTaOpReg(int32_t number, int32_t size);
TaOpReg* GetTaOpRegOfSize(const TaOpReg* sizeOf, int32_t number);
TaOpImmediate* NewTaOpImmediate(uint32_t low, uint32_t high, int32_t size);
TaOpImmediate* NewTaOpImmediate8(int32_t n);
TaOpImmediate* NewTaOpImmediate16(int32_t n);
TaOpImmediate* NewTaOpImmediate32(int32_t n);
TaOpImmediate* NewTaOpImmediateFromValue(const EctValueNumberRef& value, int32_t size);
TaOpImmediate* WithImmediateOffset(const TaOpImmediate* immediate, int32_t offset);
TaOpRegPair* NewTaOpRegPair(int32_t first);
TaOpRegPair* NewTaOpRegPair(std::pair<int32_t, int32_t> registers);
TaOpBit* NewTaOpBit(int32_t reg, int32_t bit, bool accumulator);
TaOpBit* NewTaOpBit(int32_t ioAddress, int32_t bit);
TaOpIo* NewTaOpIo(int32_t address, int32_t size);
TaOpString* NewTaOpString(const std::string& text);
TaOpLabel* NewTaOpLabel(EbkLabel* label);
TaOpLabel* NewTaOpLabel(const CgLocation& location);
TaOpCond* NewTaOpCond(int32_t code, TaOp* reg = nullptr);
TaOpLibrary* NewTaOpLibrary(int32_t id, TaOp* operand = nullptr);
TaOpInlineAsm* NewTaOpInlineAsm(int32_t id);

// The flow-analysis resource an operand reads or writes; the value is left
// as it was for kinds without one.
void TaOpAccessResource(const TaOp* op, int32_t& resource);
