#pragma once

#include "assembler/AcAsmListItem.h"
#include "assembler/ApAction.h"

#include <memory>

// A MAXQ instruction: one 16-bit word, with a prefix word in front when a
// register index or an immediate needs one.
class AbInstruction : public AcInstruction {
public:
    explicit AbInstruction(int mnemonic) : AcInstruction(DiSourceRange()), mnemonic_(mnemonic) {}
    int Size(bool, int&) override { return 2; }
    bool IsSizeFixed() override { return true; }
    // An instruction at an odd address is refused.
    bool CheckPlacement(int size, int sizeDetail) override;
    int Mnemonic() const { return mnemonic_; }

protected:
    // Writes one 16-bit word.
    void Emit(AeExpression& word);
    void Emit(int32_t word);
    // A prefix for register indexes: PFX[n] for the indexes.
    void EmitRegisterPrefix(int dstIndex, int srcIndex);
    // The code with the low byte of the immediate; with size 4 a prefix word
    // with its high byte first.
    void EmitImmediate(int32_t code, AeExpression& immediate, int size);
    // Registers an operand for solving with a range limit.
    static std::unique_ptr<AeExpression> Operand(const AeExpression& e, int64_t minimum,
                                                 int64_t maximum);

    int mnemonic_;
};

class AbSimple : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem);
    void Encode(int size, int sizeDetail) override;
};

class AbCplC : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem);
    void Encode(int size, int sizeDetail) override;
};

// AND, OR, XOR with an accumulator bit, and MOVE C, ACC.b.
class AbAccBit : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction bit);
    void Encode(int size, int sizeDetail) override;

protected:
    // Reads the bit number into the item and appends it.
    static ApAction Append(AbAccBit* item, ApAction mnem, ApAction bit);

    int bit_ = 0;
};

// MOVE ACC.b, C
class AbMoveAccBit : public AbAccBit {
public:
    using AbAccBit::AbAccBit;
    static ApAction Create(ApAction mnem, ApAction bit);
    void Encode(int size, int sizeDetail) override;
};

// MOVE C, #0 and MOVE C, #1
class AbMoveC : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction value);
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> value_;
};

class AbImmSource : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction immediate);
    int Size(bool estimate, int& sizeDetail) override;
    bool IsSizeFixed() override { return false; }
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> immediate_;
    int size_ = 2;
};

class AbRegSource : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction source);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int sourceCode_ = 0;
    int sourceIndex_ = -1;
};

class AbRegDest : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction destination);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int destinationCode_ = 0;
    int destinationIndex_ = -1;
};

class AbMoveRegSource : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction destination, ApAction source);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int destinationCode_ = 0;
    int sourceCode_ = 0;
    int sourceIndex_ = -1;
    int destinationIndex_ = -1;
};

class AbMoveImmSource : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction destination, ApAction immediate);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> immediate_;
    int destinationCode_ = 0;
    int prefixSourceIndex_ = -1;
    int destinationIndex_ = -1;
    int marker_ = 0;
};

// MOVE dst.b, #0 and MOVE dst.b, #1
class AbMoveDstBit : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction destination, ApAction bit, ApAction value);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int destinationCode_ = 0;
    int destinationIndex_ = -1;
    std::unique_ptr<AeExpression> bit_;
    std::unique_ptr<AeExpression> value_;
};

// MOVE C, src.b
class AbMoveSrcBit : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction source, ApAction bit);
    int Size(bool estimate, int& sizeDetail) override;
    bool IsSizeFixed() override { return false; }
    void Encode(int size, int sizeDetail) override;

private:
    int sourceCode_ = 0;
    int sourceIndex_ = -1;
    std::unique_ptr<AeExpression> bit_;
};

// The jump families: plain, short (S...) and long (L...).
enum class AbJumpFamily { Plain, Short, Long, None };

// A jump, call or DJNZ to a label.
class AbJump : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction target);
    int Size(bool estimate, int& sizeDetail) override;
    bool IsSizeFixed() override { return false; }
    void Encode(int size, int sizeDetail) override;
    // The long form, the last size chosen: it encodes the target alone, not
    // the distance from the jump's own location.
    bool EncodesTargetOnly() const { return size_ == 4; }

private:
    std::unique_ptr<AeExpression> target_;
    const AeLabelExpression* location_ = nullptr;
    std::unique_ptr<AeExpression> displacement_;
    bool sizeFixed_ = false;
    int size_ = 2;
    int32_t base_ = 0;
};

class AbJumpImm : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction immediate);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> immediate_;
    int32_t base_ = 0;
    int size_ = 2;
};

class AbJumpReg : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction source);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int token_ = 0;
    int32_t base_ = 0;
    int sourceCode_ = 0;
    int sourceIndex_ = -1;
    int size_ = 2;
};

// RET cond and RETI cond
class AbRetc : public AbInstruction {
public:
    using AbInstruction::AbInstruction;
    static ApAction Create(ApAction mnem, ApAction condition);
    void Encode(int size, int sizeDetail) override;

private:
    int32_t word_ = 0;
};
