#include "maxq/maxq_support.h"

#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaRegisters.h"

namespace {

// A code generator of no function over a recording sink; `speed` is the
// function-info flag that allows the accumulator form on MAXQ20.
class Generator : public TaArithmeticGenerator {
public:
    explicit Generator(EbkTransceiver* out, bool speed = false) : TaCodeGeneratorBase(out) {
        info_.secondaryFlag = speed ? 1 : 0;
        functionInfo_ = &info_;
    }

private:
    TEbkFunctionInfo info_;
};

class TaStackTest : public MaxqTest {
protected:
    std::string Adjust(int32_t delta, bool interrupt = false, bool speed = false,
                       bool busy = false) {
        RecordingContainer out;
        Generator g(&out, speed);
        g.AdjustStack(delta, interrupt, busy);
        return out.Joined();
    }
    std::string Frame(int32_t offset, int32_t size, bool words = false) {
        RecordingContainer out;
        Generator g(&out);
        g.Stack().Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
        g.SetUpFrameAccess(GetTaOpReg(TaReg::BP, 16), NewTaOpImmediate16(offset),
                           GetTaOpReg(TaReg::OFFS, 8), size, words);
        g.Stack().PopToElement(TaFunctionCodeGeneratorBase::kFrameMarker);
        return out.Joined();
    }
};

TEST_F(TaStackTest, AdjustStackMaxq68) {
    UseConfig maxq68({"--core=MAXQ68"});
    struct Row {
        int32_t delta;
        const char* code;
    };
    const Row rows[] = {
        {0, ""},
        {-4, "PUSH #0x0; note CFA 2; PUSH #0x0; note CFA 2"},
        {-12, "PUSH #0x0; note CFA 2; PUSH #0x0; note CFA 2; PUSH #0x0; note CFA 2; "
              "PUSH #0x0; note CFA 2; PUSH #0x0; note CFA 2; PUSH #0x0; note CFA 2"},
        {-14, "MOVE GR, A[0]; MOVE A[0], SP; MOVE AP, #0x0; SUB #0x7; MOVE SP, A[0]; "
              "note CFA 14; MOVE A[0], GR"},
        {4, "POP NUL; note CFA -2; POP NUL; note CFA -2"},
        {6, "MOVE BP, SP; MOVE OFFS, #0x3; MOVE SP, BP[OFFS]; note CFA -6"},
        {510, "MOVE BP, SP; MOVE OFFS, #0xFF; MOVE SP, BP[OFFS]; note CFA -510"},
        // OFFS cannot hold 256 words: the release goes through A[0].
        {512, "MOVE GR, A[0]; MOVE A[0], SP; MOVE AP, #0x0; ADD #0x100; MOVE SP, A[0]; "
              "note CFA -512; MOVE A[0], GR"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Adjust(r.delta), r.code) << r.delta;
    // The MAXQ20 choices do not apply.
    EXPECT_EQ(Adjust(-4, true, true), Adjust(-4));
}

TEST_F(TaStackTest, AdjustStackMaxq20) {
    UseConfig maxq20({});
    EXPECT_EQ(Adjust(-6), "MOVE LC[0], #0x3; // BTNOP; flag CFA_?DP17 0; PUSHBLOCK #0xFFFA; "
                          "note CFA_?DP17 6; // BTNOP; flag CFA_?DP17 1");
    EXPECT_EQ(Adjust(-6, true), "PUSH LC[0]; MOVE LC[0], #0x3; // BTNOP; flag CFA_?DP17 0; "
                                "PUSHBLOCK #0xFFFA; note CFA_?DP17 6; // BTNOP; "
                                "flag CFA_?DP17 1; POP LC[0]");
    EXPECT_EQ(Adjust(4), "MOVE NUL, @DP[1]++; note CFA_?DP17 -2; "
                         "MOVE NUL, @DP[1]++; note CFA_?DP17 -2");
    EXPECT_EQ(Adjust(-2), "MOVE @--DP[1], #0x0; note CFA_?DP17 2");

    // The accumulator form: up to five words one at a time, more through an
    // accumulator; A[0] is borrowed when no scratch accumulator is free.
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += std::string(i ? "; " : "") + "MOVE @--DP[1], #0x0; note CFA_?DP17 2";
    EXPECT_EQ(Adjust(-10, false, true), five);
    EXPECT_EQ(Adjust(12, false, true), "MOVE GR, A[0]; MOVE AP, #0x0; MOVE A[0], DP[1]; ADD #0x6; "
                                       "MOVE DP[1], A[0]; note CFA_?DP17 -12; MOVE A[0], GR");
    // Not in an interrupt, nor while registers are busy.
    EXPECT_EQ(Adjust(-10, true, true).substr(0, 9), "PUSH LC[0");
    EXPECT_EQ(Adjust(-10, false, true, true).substr(0, 16), "MOVE LC[0], #0x5");
}

TEST_F(TaStackTest, FlushStack) {
    UseConfig maxq20({});
    RecordingContainer out;
    Generator g(&out);
    TBeStack& stack = g.Stack();
    // A call's 20 argument words given up after the call.
    auto releaseCall = [&] {
        stack.Push(TaFunctionCodeGeneratorBase::kCallMarker, 0);
        for (int i = 0; i < 20; ++i)
            stack.Push(TaFunctionCodeGeneratorBase::kArgumentWord, 2);
        stack.ReleaseToElement(TaFunctionCodeGeneratorBase::kCallMarker);
    };
    stack.Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
    g.Emit(TaInstrNumber::NOP, nullptr, nullptr);
    releaseCall();

    // 40 released bytes stay below the limit; the flush still ends the run
    // of instructions that LastNode sees.
    EXPECT_NE(g.LastNode(), nullptr);
    g.FlushStack(80);
    EXPECT_EQ(out.Joined(), "NOP");
    EXPECT_EQ(g.LastNode(), nullptr);
    EXPECT_EQ(stack.SizeOfReleased(), 40u);

    releaseCall();
    out.Clear();
    g.FlushStack(80);
    EXPECT_EQ(out.Joined(), "MOVE LC[0], #0x28; // BTNOP; flag CFA_?DP17 0; PUSHBLOCK #0x50; "
                            "note CFA_?DP17 -80; // BTNOP; flag CFA_?DP17 1");
    EXPECT_EQ(stack.SizeOfReleased(), 0u);
    EXPECT_EQ(stack.Size(), 0u);

    out.Clear();
    g.FlushStackAll();
    EXPECT_EQ(out.Joined(), "");
    NamedLabel l1("L1");
    g.FlushStackAndPlaceLabel(&l1.label);
    EXPECT_EQ(out.Joined(), "label");
    stack.PopToElement(TaFunctionCodeGeneratorBase::kFrameMarker);
}

TEST_F(TaStackTest, StackOffsetRebase) {
    UseConfig maxq20({});
    RecordingContainer out;
    Generator g(&out);
    TaOp* a0 = GetTaOpReg(TaReg::A0, 16);
    // Before the frame marker the symbol stays.
    g.Emit(TaInstrNumber::MOVE, a0, g.StackOffsetImmediate(4));
    EXPECT_FALSE(out.instructions[0]->Operand(1)->AsImmediate()->IsConstant());

    TBeStack& stack = g.Stack();
    stack.Push(TaFunctionCodeGeneratorBase::kLocalFrame, 10);
    stack.Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
    TaOp* offset = g.StackOffsetImmediate(4);
    TaOp* below = g.StackOffsetImmediate(-2);
    TaOp* words = g.StackWordImmediate(4);
    g.Emit(TaInstrNumber::MOVE, a0, offset);
    stack.Push(TaFunctionCodeGeneratorBase::kArgumentWord, 2);
    stack.Push(TaFunctionCodeGeneratorBase::kArgumentWord, 2);
    g.Emit(TaInstrNumber::MOVE, a0, offset);
    g.Emit(TaInstrNumber::MOVE, a0, words);
    g.Emit(TaInstrNumber::MOVE, a0, below);
    g.Emit(TaInstrNumber::MOVE, a0, NewTaOpImmediate16(4));
    out.lines.erase(out.lines.begin());
    EXPECT_EQ(out.Joined(), "MOVE A[0], #0x4; MOVE A[0], #0x8; MOVE A[0], #0x4; "
                            "MOVE A[0], #0x2; MOVE A[0], #0x4");
    // The operand made once still holds the symbol.
    EXPECT_FALSE(offset->AsImmediate()->IsConstant());
    stack.PopToElement(TaFunctionCodeGeneratorBase::kLocalFrame);
}

TEST_F(TaStackTest, SetUpFrameAccess) {
    UseConfig maxq20({});
    EXPECT_EQ(Frame(300, 8), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0xFE; "
                             "MOVE BP, BP[OFFS]; MOVE OFFS, #0x2E");
    EXPECT_EQ(Frame(508, 8), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0xFE; "
                             "MOVE BP, BP[OFFS]; MOVE OFFS, #0xFE");
    EXPECT_EQ(Frame(509, 8), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0xFE; "
                             "MOVE BP, BP[OFFS]; MOVE BP, BP[OFFS]; MOVE OFFS, #0x1");
    EXPECT_EQ(Frame(254, 8), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0xFE");
    // Word units: the offset is halved, also for a byte access in words.
    EXPECT_EQ(Frame(600, 16), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE OFFS, #0xFE; "
                              "MOVE BP, BP[OFFS]; MOVE OFFS, #0x2E");
    EXPECT_EQ(Frame(20, 8, true), "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; "
                                  "MOVE OFFS, #0xA");
    UseConfig maxq68({"--core=MAXQ68"});
    EXPECT_EQ(Frame(10, 8), "MOVE BP, SP; MOVE OFFS, #0xA");
}

TEST_F(TaStackTest, LibraryCalls) {
    RecordingContainer out;
    Generator g(&out);
    auto call = [&](int32_t id) {
        out.Clear();
        g.EmitLibraryCall(id);
        EXPECT_EQ(out.instructions.back()->FlagWord(), uint32_t(TaInstr::kLibraryCall));
        return out.Joined();
    };
    {
        UseConfig small({"--code_model=s"});
        EXPECT_EQ(call(TaLibRoutineId::UtilMoveDP0), "LCALL ?UTIL_MOVE_DP0");
    }
    UseConfig large({});
    ASSERT_TRUE(TaTargetConfig::Instance->IsLargeCodeModel());
    EXPECT_EQ(call(TaLibRoutineId::UtilMoveDP0), "FARCALL ?UTIL_MOVE_DP0, #0x0");
    EXPECT_EQ(call(TaLibRoutineId::UtilMoveFPDec), "FARCALL ?UTIL_MOVE_FP_DEC, #0x0");
    EXPECT_EQ(call(TaLibRoutineId::FarFuncStub), "LCALL __far_func_stub");
}

} // namespace

namespace {

TEST_F(TaStackTest, CurrentSourceRange) {
    RecordingContainer out;
    Generator g(&out);
    DiSourceRange range;
    EXPECT_EQ(Errors([&] { g.CurrentSourceRange(range); }),
              "[TCgInterface::CurrentSourceRange]: Current source range not available");
    DiSourceRange statement(DiSourcePosition(3, 5, nullptr), DiSourcePosition(4, 1, nullptr));
    g.SetCurrentSourceRange(statement);
    g.CurrentSourceRange(range);
    EXPECT_TRUE(range.Equals(statement));
}

} // namespace
