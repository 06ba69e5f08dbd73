/*
 * Checks the small building blocks of the code generator by running them on a bare
 * TaCodeGeneratorBase and comparing what reaches a recording container. Most cases pass a lambda
 * to a helper that creates a fresh container and emitter, so no output carries over between them.
 * Cases that look at flags, operands or the last node keep their own container and emitter, and
 * there the order of the calls matters. The active configuration decides whether data pointer
 * control is emitted and which name a stack note uses.
 */
#include "maxq/maxq_support.h"

#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaRegisters.h"

namespace {

class TaEmitterTest : public MaxqTest {
protected:
    // The lines the action emits through an emitter over a recording sink.
    template <class Action> std::string Emitted(Action action) {
        // Container and emitter live only for this call, so an action must not keep instructions
        // or nodes for later; operands made by the test itself can still be read afterwards.
        RecordingContainer out;
        TaCodeGeneratorBase emitter(&out);
        action(emitter);
        return out.Joined();
    }
};

TEST_F(TaEmitterTest, Moves) {
    TaOp* a3 = GetTaOpReg(3, 16);
    // A move onto itself is dropped only when both operands also agree in width; the 8-bit view of
    // A[3] in the next case keeps the instruction.
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) { e.EmitMove(a3, a3, 16); }), "");
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) { e.EmitMove(a3, GetTaOpReg(3, 8), 16); }),
              "MOVE A[3], A[3]");
    // The source changes its pointer: the move is kept.
    TaOp* post = GetTaOpReg(TaReg::DP0, 16)->AsReg()->PostIncrement();
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) { e.EmitMove(post, post, 16); }),
              "MOVE @DP[0]++, @DP[0]++");
    // A plain indirect access leaves DP[0] unchanged, so here the move onto itself has no effect
    // and is dropped.
    TaOp* at = GetTaOpReg(TaReg::DP0, 16)->AsReg()->Indirect();
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) { e.EmitMove(at, at, 16); }), "");
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                  e.EmitMove(NewTaOpRegPair(4), NewTaOpRegPair(0), 32);
              }),
              "MOVE A[4], A[0]; MOVE A[5], A[1]");
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                  e.EmitMove(NewTaOpRegPair(4), NewTaOpRegPair(4), 32);
              }),
              "");
    // The low half goes to the lower register: 0x12345678 puts 0x5678 in A[2] and 0x1234 in A[3].
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                  e.EmitMove(NewTaOpRegPair(2), NewTaOpImmediate32(0x12345678), 32);
              }),
              "MOVE A[2], #0x5678; MOVE A[3], #0x1234");
}

TEST_F(TaEmitterTest, AccumulatorAndDataPointerControl) {
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.SelectAccumulator(GetTaOpReg(5, 16)); }),
              "MOVE AP, #0x5");
    // A pair is selected through its lower register, here A[4] of A[4], A[5].
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.SelectAccumulator(NewTaOpRegPair(4)); }),
              "MOVE AP, #0x4");
    EXPECT_EQ(Errors([&] {
                  Emitted([](TaCodeGeneratorBase& e) { e.SelectAccumulator(NewTaOpImmediate8(1)); });
              }),
              Internal("missing register to select"));

    struct Row {
        int32_t a, b, c, d, e;
        const char* text;
    };
    // With a, b, d and e at -1 and c at 0 the value is 0x18. Setting a to 1 adds 0x04, giving
    // 0x1C; a and b both 0 leave 0x08; c = 3, d = 1, e = 0 give 0x53.
    const Row rows[] = {
        {-1, -1, 0, -1, -1, "MOVE DPC, #0x18"}, {1, -1, 0, -1, -1, "MOVE DPC, #0x1C"},
        {0, 0, 0, -1, -1, "MOVE DPC, #0x8"},    {-1, -1, 3, 1, 0, "MOVE DPC, #0x53"},
    };
    {
        UseConfig maxq20({});
        for (const Row& r : rows)
            EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                          e.EmitSetDataPointerControl(r.a, r.b, r.c, r.d, r.e);
                      }),
                      r.text);
        EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.EmitSetDataPointerControlValue(0x2A); }),
                  "MOVE DPC, #0x2A");
    }
    // The same rows must now produce no code at all, and neither may a ready-made value. Only the
    // variant for code reads still writes DPC on this core.
    UseConfig maxq68({"--core=MAXQ68"});
    for (const Row& r : rows)
        EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                      e.EmitSetDataPointerControl(r.a, r.b, r.c, r.d, r.e);
                  }),
                  "");
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.EmitSetDataPointerControlValue(0x2A); }), "");
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) {
                  e.EmitSetDataPointerControlForCode(true);
                  e.EmitSetDataPointerControlForCode(false);
              }),
              "MOVE DPC, #0x58; MOVE DPC, #0x18");
}

TEST_F(TaEmitterTest, ExtendByte) {
    // The last argument chooses the extension: 1 extends the sign by way of GR and GRXL, 2 clears
    // the high byte, and 3 emits nothing.
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.ExtendByte(GetTaOpReg(2, 16), 0, 1); }),
              "MOVE GR, A[2]; MOVE A[2], GRXL");
    // AND works on the active accumulator, so AP has to select A[2] first; otherwise another
    // register would be masked.
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.ExtendByte(GetTaOpReg(2, 16), 0, 2); }),
              "MOVE AP, #0x2; AND #0xFF");
    EXPECT_EQ(Emitted([](TaCodeGeneratorBase& e) { e.ExtendByte(GetTaOpReg(2, 16), 0, 3); }), "");
    // Immediates are widened in place without code, so the test keeps the operands and reads them
    // after the action. Sign extension turns -3 into 0xFFFD; zero extension leaves 0xF0 as 0x00F0,
    // where a sign extension would give 0xFFF0.
    TaOpImmediate* minus = NewTaOpImmediate8(-3);
    TaOpImmediate* big = NewTaOpImmediate8(0xF0);
    EXPECT_EQ(Emitted([&](TaCodeGeneratorBase& e) {
                  e.ExtendByte(minus, 0, 1);
                  e.ExtendByte(big, 0, 2);
              }),
              "");
    EXPECT_EQ(minus->ConstantValue(), 0xFFFDu);
    EXPECT_EQ(big->ConstantValue(), 0xF0u);
}

TEST_F(TaEmitterTest, VolatileMarkAndInstructions) {
    RecordingContainer out;
    TaCodeGeneratorBase e(&out);
    TaOp* at = GetTaOpReg(TaReg::DP1, 16)->AsReg()->Indirect();
    // The flag has to arrive twice, on the instruction and on its memory operand, while the
    // register operand stays unmarked. The second move shows that the mark does not carry over to
    // a later emission.
    e.Emit(TaInstrNumber::MOVE, GetTaOpReg(1, 16), at, TaInstr::kVolatile);
    ASSERT_EQ(out.instructions.size(), 1u);
    TaInstr& move = *out.instructions[0];
    EXPECT_EQ(move.FlagWord(), uint32_t(TaInstr::kVolatile));
    EXPECT_TRUE(move.Operand(1)->HasFlags(TaOp::kVolatile));
    EXPECT_FALSE(move.Operand(0)->HasFlags(TaOp::kVolatile));
    e.Emit(TaInstrNumber::MOVE, GetTaOpReg(1, 16), GetTaOpReg(TaReg::DP1, 16)->AsReg()->Indirect());
    EXPECT_FALSE(out.instructions[1]->Operand(1)->HasFlags(TaOp::kVolatile));

    e.EmitInlineAsm(4);
    EXPECT_EQ(out.instructions[2]->Number(), TaInstrNumber::INLINE_ASM);
    EXPECT_EQ(out.instructions[2]->Operand(0)->AsInlineAsm()->Id(), 4);
    EXPECT_EQ(out.instructions[2]->OperandCount(), 1);
}

TEST_F(TaEmitterTest, LastNodeAndBacktraceNotes) {
    UseConfig maxq20({});
    RecordingContainer out;
    TaCodeGeneratorBase e(&out);
    // There is no last node before the first emission, and none again right after a label, even
    // though the container already holds the NOP.
    EXPECT_EQ(e.LastNode(), nullptr);
    e.Emit(TaInstrNumber::NOP, nullptr, nullptr);
    EXPECT_EQ(e.LastNode(), out.nodes.back().get());
    NamedLabel l1("L1");
    e.PlaceLabel(&l1.label);
    EXPECT_EQ(e.LastNode(), nullptr);
    e.NoteStackAdjust(2, 0);
    // An adjustment of zero leaves no trace, so the joined text holds a single note.
    e.NoteStackAdjust(0, 0);
    e.EmitBacktraceBlockStart();
    e.EmitBacktraceBlockEnd();
    EXPECT_EQ(out.Joined(),
              "NOP; label; note CFA_?DP17 2; // BTNOP; flag CFA_?DP17 0; // BTNOP; flag CFA_?DP17 1");
    // The emitter is the one created under the other core, so the name in the note must follow the
    // configuration active at the call, not the one at construction.
    UseConfig maxq68({"--core=MAXQ68"});
    out.Clear();
    e.NoteStackAdjust(-4, 0);
    EXPECT_EQ(out.Joined(), "note CFA -4");
}

} // namespace
