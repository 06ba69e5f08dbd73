// Shift sequences: MAXQ accumulators shift by 1, 2 or 4 bits per instruction.

#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaOperands.h"
#include "util/GeCheck.h"

namespace {

bool CheckSize(int32_t size) {
    GeCheck(size == 8 || size == 16, "Illegal shift object size");
    return size == 8 || size == 16;
}

} // namespace

void TaArithmeticGenerator::EmitSteps(TaOp* accumulator, uint32_t amount, int32_t by4,
                                      int32_t by2, int32_t by1) {
    for (uint32_t i = 0; i < amount / 4; ++i)
        Emit(by4, accumulator, nullptr);
    if (amount & 2)
        Emit(by2, accumulator, nullptr);
    if (amount & 1)
        Emit(by1, accumulator, nullptr);
}

void TaArithmeticGenerator::EmitZero(TaOp* accumulator) {
    EmitMove(accumulator, NewTaOpImmediate8(0), 8);
}

void TaArithmeticGenerator::ShiftLeft(TaOp* accumulator, uint32_t amount, int32_t size) {
    if (amount == 0 || !CheckSize(size))
        return;
    if (amount >= static_cast<uint32_t>(size))
        EmitZero(accumulator);
    else
        EmitSteps(accumulator, amount, TaInstrNumber::SLA4, TaInstrNumber::SLA2, TaInstrNumber::SLA);
    // Clears what was shifted above bit 7.
    if (size == 8)
        Emit(TaInstrNumber::AND, accumulator, NewTaOpImmediate8(0xFF));
}

void TaArithmeticGenerator::ShiftRight(TaOp* accumulator, uint32_t amount, int32_t size,
                                       bool isSigned) {
    if (isSigned)
        ShiftRightArithmetic(accumulator, amount, size);
    else
        ShiftRightLogical(accumulator, amount, size);
}

void TaArithmeticGenerator::ShiftRightArithmetic(TaOp* accumulator, uint32_t amount,
                                                 int32_t size) {
    if (amount == 0 || !CheckSize(size))
        return;
    // Every bit shifted out leaves copies of the sign: size / 4 steps of 4.
    if (amount >= static_cast<uint32_t>(size))
        amount = static_cast<uint32_t>(size);
    EmitSteps(accumulator, amount, TaInstrNumber::SRA4, TaInstrNumber::SRA2, TaInstrNumber::SRA);
}

void TaArithmeticGenerator::ShiftRightLogical(TaOp* accumulator, uint32_t amount, int32_t size) {
    if (amount == 0 || !CheckSize(size))
        return;
    if (amount >= static_cast<uint32_t>(size)) {
        EmitZero(accumulator);
        return;
    }
    // One SR clears the top bit, so that the arithmetic shifts after it shift
    // in zeros; the sequences are the fixed ones of the table.
    constexpr int32_t SR = TaInstrNumber::SR, SRA = TaInstrNumber::SRA,
                      SRA2 = TaInstrNumber::SRA2, SRA4 = TaInstrNumber::SRA4;
    Emit(SR, accumulator, nullptr);
    uint32_t rest = amount - 1;
    if (amount == 2 || (size == 8 && amount == 4)) {
        if (rest & 2)
            Emit(SRA2, accumulator, nullptr);
        Emit(SR, accumulator, nullptr);
        return;
    }
    EmitSteps(accumulator, rest, SRA4, SRA2, SRA);
}
