/*
 * Builds single MAXQ instructions by hand and checks what they print, which operands they read and
 * write, how they behave as branches, how many bytes they take and what the pseudo instructions
 * expand to. Two fixture helpers create the instructions and put them in one owning list, which is
 * emptied before the base fixture is torn down, because a dying instruction hands its operands
 * back to a shared container. Tests about sizes or expansion first put a UseConfig in scope, since
 * the same instruction can take another form under other options. Failing calls run inside Errors,
 * which yields the message to compare.
 */
#include "maxq/maxq_support.h"

#include "output/OgSegmentPart.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaRegisters.h"

namespace {



class TaInstrTest : public MaxqTest {
protected:
    // Without a condition the label is operand 0; with one, the condition takes operand 0 and the
    // label moves to operand 1. Queries for the target have to cope with both layouts.
    TaInstr* Jump(uint32_t flags, TaOp* cond = nullptr) {
        auto* jump = new TaInstr(TaInstrNumber::JUMP, cond ? cond : NewTaOpLabel(&l1.label),
                                 cond ? NewTaOpLabel(&l1.label) : nullptr);
        // The conditional or unconditional flag follows from cond, so callers pass only extras
        // such as kShort or kLong.
        jump->SetFlags(flags | (cond ? TaInstr::kConditional : TaInstr::kUnconditional));
        held.emplace_back(jump);
        return jump;
    }
    // Flags are set exactly as given: a CALL or JUMP made here carries kCall, kReturn or
    // kConditional only if the caller passes it. Make does not check the number, which lets tests
    // pass 40, a number without instruction information.
    TaInstr* Make(int32_t number, TaOp* first = nullptr, TaOp* second = nullptr,
                  uint32_t flags = 0) {
        auto* instr = new TaInstr(number, first, second);
        instr->SetFlags(flags);
        held.emplace_back(instr);
        return instr;
    }
    void TearDown() override {
        held.clear();
        MaxqTest::TearDown();
    }

    // Declared before held and therefore destroyed after it, since label operands refer to
    // l1.label by address.
    NamedLabel l1{"L1"};
    std::vector<std::unique_ptr<TaInstr>> held;
};

TEST_F(TaInstrTest, Texts) {
    auto call = [&](uint32_t flags) {
        return Make(TaInstrNumber::CALL, NewTaOpLabel(&l1.label), nullptr, flags);
    };
    struct Row {
        TaInstr* instr;
        // Size in bytes the text is asked for: 2 is the short form, 4 the long one, and 0 means
        // that no size is given.
        int span;
        const char* text;
    };
    // At span 0 the flags choose the form, and without a flag a call to a label comes out long but
    // a jump short. A span of 4 overrides kShort, whereas kLong wins over a span of 2:
    // call(kShort) at 4 and call(kLong) at 2 both give LCALL. The later rows cover texts that
    // leave out the accumulator, such as ADD and CPL, and entries that print no ordinary mnemonic,
    // such as BTNOP, which becomes an assembler comment.
    const Row rows[] = {
        {call(0), 0, "LCALL L1"},
        {call(TaInstr::kShort), 0, "SCALL L1"},
        {call(0), 2, "SCALL L1"},
        {call(0), 4, "LCALL L1"},
        {call(TaInstr::kShort), 4, "LCALL L1"},
        {call(TaInstr::kLong), 2, "LCALL L1"},
        {Make(TaInstrNumber::CALL, GetTaOpReg(2, 16)), 0, "SCALL A[2]"},
        {Make(TaInstrNumber::CALL, NewTaOpLibrary(TaLibRoutineId::UtilMoveDP0)), 0,
         "LCALL ?UTIL_MOVE_DP0"},
        {Jump(TaInstr::kShort), 0, "SJUMP L1"},
        {Jump(0, NewTaOpCond(TaCond::NZ)), 0, "SJUMP NZ, L1"},
        {Jump(TaInstr::kLong, NewTaOpCond(TaCond::NZ)), 0, "LJUMP NZ, L1"},
        {Jump(0, NewTaOpCond(TaCond::C)), 4, "LJUMP C, L1"},
        {Make(TaInstrNumber::JUMP, GetTaOpReg(3, 16), nullptr, TaInstr::kReturn), 0, "LJUMP A[3]"},
        {Make(TaInstrNumber::DJNZ, GetTaOpReg(TaReg::LC0, 16), NewTaOpString("$-2"),
              TaInstr::kConditional),
         0, "SDJNZ LC[0], $-2"},
        {Make(TaInstrNumber::ADD, GetTaOpReg(0, 16), NewTaOpImmediate16(1)), 0, "ADD #0x1"},
        {Make(TaInstrNumber::CPL, GetTaOpReg(0, 16)), 0, "CPL"},
        {Make(TaInstrNumber::MOVE, GetTaOpReg(TaReg::AP, 8), NewTaOpImmediate8(5)), 0,
         "MOVE AP, #0x5"},
        {Make(TaInstrNumber::RET, nullptr, nullptr, TaInstr::kReturn), 0, "RET"},
        {Make(TaInstrNumber::BTNOP), 0, "// BTNOP"},
        {Make(TaInstrNumber::REQUIRE, NewTaOpLibrary(TaLibRoutineId::CstartCallLowLevelInit)), 0,
         "REQUIRE ?cstart_call_low_level_init"},
        {Make(TaInstrNumber::INLINE_ASM, NewTaOpInlineAsm(0)), 0, "<<< Inline assembler >>>"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Line(*r.instr, r.span), r.text);
    // Text puts tabs before and after the mnemonic, where the strings from Line have a single
    // space between the parts. A[0] does not appear, because it is the implicit accumulator of
    // ADD.
    EXPECT_EQ(Make(TaInstrNumber::ADD, GetTaOpReg(0, 16), NewTaOpImmediate16(1))->Text(nullptr, 0),
              "\tADD\t#0x1");
    std::string printed;
    // Print ends the line with a newline, which Text leaves out.
    Make(TaInstrNumber::NOP)->Print(printed);
    EXPECT_EQ(printed, "\tNOP\n");

    // A number without instruction information ends in an internal error, not in an empty text.
    EXPECT_EQ(Errors([&] { Make(40)->Text(nullptr, 0); }),
              Internal("Information about instruction missing."));
}

TEST_F(TaInstrTest, TableQueries) {
    // ADDC both reads and writes operand 0, while MOVE below only writes it; a pass that took the
    // destination of a MOVE for a use would keep dead values alive.
    TaInstr* add = Make(TaInstrNumber::ADDC, GetTaOpReg(0, 16), GetTaOpReg(1, 16));
    EXPECT_TRUE(add->HasImplicitAccumulator());
    EXPECT_TRUE(add->ReadsOperand(0) && add->WritesOperand(0));
    EXPECT_TRUE(add->ReadsOperand(1) && !add->WritesOperand(1));
    EXPECT_TRUE(add->ReadsCarry() && add->WritesCarry());
    EXPECT_EQ(add->OperandWidth(), 16);
    TaInstr* move = Make(TaInstrNumber::MOVE, GetTaOpReg(0, 8), GetTaOpReg(1, 8));
    EXPECT_FALSE(move->HasImplicitAccumulator());
    EXPECT_TRUE(!move->ReadsOperand(0) && move->WritesOperand(0));
    // The width is not taken from the operands: both registers are 8 bits wide, yet MOVE reports
    // 0.
    EXPECT_EQ(move->OperandWidth(), 0);
    EXPECT_STREQ(move->Mnemonic(), "MOVE");
    EXPECT_TRUE(Make(TaInstrNumber::INLINE_ASM, NewTaOpInlineAsm(1))->IsRawText());
    // A call counts as writing the carry, so no carry value may be expected to survive it.
    EXPECT_TRUE(Make(TaInstrNumber::CALL, GetTaOpReg(1, 16))->WritesCarry());
    EXPECT_FALSE(Make(TaInstrNumber::PUSH, GetTaOpReg(1, 16))->HasImplicitAccumulator());
    // Operand 0 of DJNZ is the loop counter, so its target is operand 1, as in a conditional jump.
    EXPECT_EQ(Make(TaInstrNumber::DJNZ, GetTaOpReg(TaReg::LC0, 16), NewTaOpString("$-2"))
                  ->TargetOperandIndex(),
              1);
    EXPECT_EQ(Jump(0)->TargetOperandIndex(), 0);
    EXPECT_EQ(Jump(0, NewTaOpCond(TaCond::Z))->TargetOperandIndex(), 1);
}

TEST_F(TaInstrTest, OperandsAndCopies) {
    // An immediate belongs to one instruction. The first MOVE takes imm itself; the second finds
    // it in use and gets a copy. Registers are shared instead: GetTaOpReg(1, 16) returns the same
    // pointer that b holds. Nothing is free yet, as both immediates are in use.
    TaOp* imm = NewTaOpImmediate16(3);
    TaInstr* a = Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), imm);
    TaInstr* b = Make(TaInstrNumber::MOVE, GetTaOpReg(1, 16), imm);
    EXPECT_EQ(a->Operand(1), imm);
    EXPECT_NE(b->Operand(1), imm);
    EXPECT_EQ(b->Operand(0), GetTaOpReg(1, 16));
    EXPECT_EQ(TaOp::Container().FreeCount(), 0u);

    auto* attachment = new TaInstrAttachment;
    attachment->reads.Add(TaRes::A16);
    a->SetAttachment(attachment);
    // A clone is equal to its source but shares neither the immediate nor the attachment, so
    // deleting it leaves the source intact. Its immediate is the third one made in this test and
    // the first to become free.
    std::unique_ptr<TaInstr> copy(static_cast<TaInstr*>(a->Clone()));
    EXPECT_TRUE(copy->IsEqual(*a));
    EXPECT_NE(copy->Operand(1), a->Operand(1));
    ASSERT_TRUE(copy->GetAttachment());
    EXPECT_NE(copy->GetAttachment(), attachment);
    EXPECT_TRUE(copy->GetAttachment()->reads.Contains(TaRes::A16));
    copy.reset();
    EXPECT_EQ(TaOp::Container().FreeCount(), 1u);

    // Operands come back to the free set when their instruction dies.
    held.clear();
    // The two immediates of a and b join the one freed with the clone, which makes 3. The
    // registers are not counted.
    EXPECT_EQ(TaOp::Container().Collect(), 3u);

    TaInstr* c = Make(TaInstrNumber::PUSH, GetTaOpReg(0, 16));
    // Setting the operand just past the end appends it, and setting the last operand to null
    // removes it again. The count therefore goes 1, 2, 1 and finally 0, and the removed immediate
    // lands in the free set, which Collect had emptied.
    c->SetOperand(1, NewTaOpImmediate16(1));
    EXPECT_EQ(c->OperandCount(), 2);
    c->SetOperand(1, nullptr);
    EXPECT_EQ(c->OperandCount(), 1);
    EXPECT_EQ(TaOp::Container().FreeCount(), 1u);
    c->SetOperand(0, nullptr);
    EXPECT_EQ(c->OperandCount(), 0);
    TaInstr* d = Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), GetTaOpReg(1, 16));
    // Operands must stay without gaps. Clearing operand 0 while operand 1 exists is refused, and
    // so is setting operand 1 of a NOP, which has no operand 0.
    EXPECT_EQ(Errors([&] { d->SetOperand(0, nullptr); }), Internal("Zeroing non-last operand."));
    EXPECT_EQ(Errors([&] { Make(TaInstrNumber::NOP)->SetOperand(1, GetTaOpReg(0, 8)); }),
              Internal("Adding operand byond end."));
    // The constructor keeps the same rule: a second operand needs a first one.
    EXPECT_EQ(Errors([&] { Make(TaInstrNumber::MOVE, nullptr, GetTaOpReg(0, 8)); }),
              "[TaInstr::TaInstr]: Missing operand.");
}

TEST_F(TaInstrTest, BranchQueries) {
    EXPECT_TRUE(Jump(0)->IsUnconditionalBranch());
    EXPECT_TRUE(Jump(0, NewTaOpCond(TaCond::Z))->IsConditionalBranch());
    EXPECT_EQ(Jump(0)->Destination(), &l1.label);
    EXPECT_EQ(Jump(0, NewTaOpCond(TaCond::Z))->Destination(), &l1.label);
    EXPECT_EQ(Jump(0)->Address().GetLabel(), &l1.label);
    // A jump through a register has no label known in advance, so the address is null and the
    // destination is nullptr; callers must expect both.
    EXPECT_TRUE(Make(TaInstrNumber::JUMP, GetTaOpReg(3, 16))->Address().IsNull());
    EXPECT_EQ(Make(TaInstrNumber::JUMP, GetTaOpReg(3, 16))->Destination(), nullptr);

    // Range of the short form.
    TaInstr* jump = Jump(0);
    // Each row gives a distance, the span in use and whether the target is out of reach. The short
    // form reaches from -253 to 255, both included: 255 fits at span 2, 256 does not. At span 4,
    // and at span 0 where no size is chosen, the rows are never out of range.
    const std::tuple<int, int, bool> ranges[] = {
        {255, 2, false}, {256, 2, true}, {-253, 2, false}, {-254, 2, true},
        {256, 4, false}, {-5000, 4, false}, {0, 0, false}};
    for (const auto& [distance, span, out] : ranges)
        EXPECT_EQ(jump->IsOutOfRange(distance, span), out) << distance << " " << span;
    // 0 says that there is no longer form to try after 4.
    EXPECT_EQ(jump->NextSpan(4), 0);

    TaInstr* onC = Jump(0, NewTaOpCond(TaCond::C));
    // The inverted branch is a new instruction that the caller owns, and onC keeps its own
    // condition.
    std::unique_ptr<EbkInstruction> inverted(onC->InvertConditional());
    ASSERT_TRUE(inverted);
    EXPECT_EQ(Line(*static_cast<TaInstr*>(inverted.get())), "SJUMP NC, L1");
    EXPECT_EQ(Line(*onC), "SJUMP C, L1");
    // Not every condition can be inverted. For S the result is nullptr, which a caller has to
    // handle, while asking about something that is no conditional branch is an internal error.
    EXPECT_EQ(Jump(0, NewTaOpCond(TaCond::S))->InvertConditional(), nullptr);
    EXPECT_EQ(Errors([&] { Make(TaInstrNumber::MOVE, GetTaOpReg(0, 8), GetTaOpReg(1, 8))
                               ->InvertConditional(); }),
              Internal("InvertConditional: not a conditional"));

    // The kind is made up of being conditional and of the condition, not of the short or long
    // form.
    EXPECT_TRUE(Jump(0)->IsSameKindOfBranch(*Jump(TaInstr::kLong)));
    EXPECT_FALSE(Jump(0)->IsSameKindOfBranch(*Jump(0, NewTaOpCond(TaCond::Z))));
    EXPECT_TRUE(Jump(0, NewTaOpCond(TaCond::Z))->IsSameKindOfBranch(*Jump(0, NewTaOpCond(TaCond::Z))));
    EXPECT_FALSE(Jump(0, NewTaOpCond(TaCond::Z))->IsSameKindOfBranch(*Jump(0, NewTaOpCond(TaCond::C))));
    // An unconditional jump to the same label covers a conditional one, since it goes there in any
    // case; the reverse does not hold.
    EXPECT_TRUE(Jump(0, NewTaOpCond(TaCond::Z))->IsCoveredBy(nullptr, nullptr, *Jump(0)));
    EXPECT_FALSE(Jump(0)->IsCoveredBy(nullptr, nullptr, *Jump(0, NewTaOpCond(TaCond::Z))));

    // Redirection replaces the target only.
    NamedLabel l2("L2");
    TaInstr* onZ = Jump(0, NewTaOpCond(TaCond::Z));
    // The target is operand 1 here, so the condition in operand 0 has to stay.
    onZ->SetDestination(nullptr, nullptr, &l2.label);
    EXPECT_EQ(Line(*onZ), "SJUMP Z, L2");

    TaInstr* call = Make(TaInstrNumber::CALL, NewTaOpLabel(&l1.label), nullptr, TaInstr::kCall);
    EXPECT_TRUE(call->IsCall() && call->IsDirectCall(0));
    // A call through a register is still a call, but not a direct one, as no label names its
    // target.
    EXPECT_FALSE(Make(TaInstrNumber::CALL, GetTaOpReg(3, 16), nullptr, TaInstr::kCall)->IsDirectCall(0));
    EXPECT_TRUE(Make(TaInstrNumber::RET, nullptr, nullptr, TaInstr::kCrossReturn)->IsReturn(0));
    EXPECT_TRUE(Make(TaInstrNumber::NOP)->LessThan(*Make(TaInstrNumber::RET)));

    // Only the DATA8 flag differs: equal.
    TaOp* target = NewTaOpLabel(&l1.label)->SelectB();
    EXPECT_TRUE(Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), target)
                    ->IsEqual(*Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), target->SelectData8())));
    // Unlike DATA8, a B or W selection on the same label does make two operands differ.
    EXPECT_FALSE(Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), target)
                     ->IsEqual(*Make(TaInstrNumber::MOVE, GetTaOpReg(0, 16), target->SelectW())));
}

TEST_F(TaInstrTest, SizesFromTheAssembler) {
    UseConfig maxq20({});
    AsmOutput asmOutput;
    TaInstr* jump = Jump(0);
    EXPECT_EQ(jump->ShortestSpan(), 2);
    // Span 2 grows to 4, the last step; branches start short and are lengthened only where the
    // target is too far.
    EXPECT_EQ(jump->NextSpan(2), 4);
    EXPECT_EQ(Make(TaInstrNumber::MOVE, GetTaOpReg(TaReg::AP, 8), NewTaOpImmediate8(5))->ByteCount(), 2);
    // Both print a line of text but take up no bytes.
    EXPECT_EQ(Make(TaInstrNumber::BTNOP)->ByteCount(), 0);
    EXPECT_EQ(Make(TaInstrNumber::REQUIRE, NewTaOpLibrary(TaLibRoutineId::UtilMoveDP0))->ByteCount(), 0);
    // A far call counts the instructions it stands for.
    TaInstr* far = Make(TaInstrNumber::FARCALL, NewTaOpLabel(&l1.label), NewTaOpImmediate8(0));
    // The default code model needs a load of LC[0] and an LCALL, 4 bytes each. The small model
    // puts a 2-byte load of OFFS in front, which makes 10. The same object gives both answers, so
    // the size depends on the configuration in force when it is asked for.
    EXPECT_EQ(far->ByteCount(), 4 + 4);
    UseConfig small({"--code_model=s"});
    EXPECT_EQ(far->ByteCount(), 2 + 4 + 4);
    EXPECT_EQ(Errors([&] { Make(40)->ByteCount(); }), Internal("Information about instruction missing."));
}

// A branch to a label is sized by its mnemonic, without the assembler: each
// form must get the size the assembler gives its text.
TEST_F(TaInstrTest, BranchSizesAgreeWithTheAssembler) {
    UseConfig maxq20({});
    AsmOutput asmOutput;
    auto call = [&](uint32_t flags) {
        return Make(TaInstrNumber::CALL, NewTaOpLabel(&l1.label), nullptr, TaInstr::kCall | flags);
    };
    const std::pair<TaInstr*, int> branches[] = {
        {Jump(0), 2},
        {Jump(TaInstr::kLong), 4},
        {Jump(0, NewTaOpCond(TaCond::NZ)), 2},
        {Jump(TaInstr::kLong, NewTaOpCond(TaCond::C)), 4},
        {Make(TaInstrNumber::DJNZ, GetTaOpReg(TaReg::LC0, 16), NewTaOpLabel(&l1.label)), 2},
        {Make(TaInstrNumber::DJNZ, GetTaOpReg(TaReg::LC0, 16), NewTaOpLabel(&l1.label),
              TaInstr::kLong),
         4},
        {call(0), 4},
        {call(TaInstr::kShort), 2},
    };
    for (const auto& [branch, size] : branches) {
        // Span 0 leaves the choice of form to the flags, just as ByteCount does, so both sizes
        // describe the same text.
        std::string text = branch->Text(&asmOutput.Output(), 0);
        EXPECT_EQ(branch->ByteCount(), size) << text;
        EXPECT_EQ(asmOutput.Output().MeasureAssemblerText(text, 0), static_cast<uint32_t>(size))
            << text;
    }
    // Through a register: measured by the assembler.
    TaInstr* indirect = Make(TaInstrNumber::JUMP, GetTaOpReg(3, 16));
    EXPECT_EQ(static_cast<uint32_t>(indirect->ByteCount()),
              asmOutput.Output().MeasureAssemblerText(indirect->Text(&asmOutput.Output(), 0), 0));
}

// Lines that differ only in an immediate of the same range share one
// measurement; each must still measure as it would alone.
TEST_F(TaInstrTest, MeasuredImmediatesKeepTheirSizes) {
    UseConfig maxq20({});
    // The size changes between 0xFF and 0x100, and it goes by value, not by digits: #0x0FF takes 2
    // bytes and #0x00100 takes 4. The rest of the line matters as well, since #0x1 takes 2 bytes
    // into A[0] but 4 into A[12].
    const std::pair<const char*, uint32_t> lines[] = {
        {"\tMOVE\tA[0], #0x12", 2},       {"\tMOVE\tA[0], #0xFF", 2},
        {"\tMOVE\tA[0], #0x100", 4},      {"\tMOVE\tA[0], #0x7", 2},
        {"\tMOVE\tA[0], #0xffff", 4},     {"\tMOVE\tA[0], #0x0FF", 2},
        {"\tMOVE\tA[0], #0x00100", 4},    {"\tMOVE\tA[0], #0x3", 2},
        {"\tMOVE\t@BP[OFFS], #0x3", 2},   {"\tMOVE\t@BP[OFFS], #0x1234", 4},
        {"\tMOVE\tA[12], #0x1", 4},       {"\tMOVE\tA[12], #0x201", 4},
        {"\tADD\t#0x1", 2},               {"\tADD\t#0x101", 4},
        {"\tCMP\t#0xFE", 2},              {"\tCMP\t#0x1FE", 4},
        {"\tMOVE\tDPC, #0x18", 2},        {"\tMOVE\tDPC, #0x1C", 2},
    };
    // One output serves all the lines, so a later line can meet the measurement of an earlier one.
    // The temporary output in the loop is new for each line and has nothing to reuse.
    AsmOutput shared;
    for (const auto& [line, size] : lines) {
        uint32_t together = shared.Output().MeasureAssemblerText(line, 0);
        uint32_t alone = AsmOutput().Output().MeasureAssemblerText(line, 0);
        EXPECT_EQ(together, alone) << line;
        EXPECT_EQ(together, size) << line;
    }
}

TEST_F(TaInstrTest, Assemble) {
    UseConfig maxq20({});
    AsmOutput asmOutput;
    OgSegmentPart* part = asmOutput.NewPart();
    TaInstr* push = Make(TaInstrNumber::PUSHBLOCK, NewTaOpImmediate16(-8));
    EXPECT_EQ(push->ByteCount(), 4);
    // The last argument is the size expected for the instruction. Here it agrees with the 4 bytes
    // that the expanded sequence takes.
    push->AssembleSized(*part, &asmOutput.Output(), 4);
    EXPECT_EQ(part->Size(), 4u);
    // No size from the graph: no check.
    push->AssembleSized(*part, &asmOutput.Output(), 0);
    EXPECT_EQ(part->Size(), 8u);
    // 6 does not match the 4 bytes that the sequence takes.
    EXPECT_EQ(Errors([&] { push->AssembleSized(*part, &asmOutput.Output(), 6); }),
              Internal("Compiler and assembler instruction size mismatch."));
    // A text gets the size it is given, or its measured one.
    TaInstr* call = Make(TaInstrNumber::CALL, NewTaOpLabel(&l1.label));
    // Taken after the failing call, so that nothing it may have added is counted below.
    size_t before = part->Size();
    call->AssembleSized(*part, &asmOutput.Output(), 2);
    EXPECT_EQ(part->Size() - before, 2u);
    // The first call took the 2 bytes it was given; without a size, this one is measured as an
    // LCALL of 4 bytes, and 2 + 4 = 6.
    call->AssembleSized(*part, &asmOutput.Output(), 0);
    EXPECT_EQ(part->Size() - before, 6u);
}

TEST_F(TaInstrTest, Expansion) {
    RecordingContainer out;
    // The configuration lasts for one expansion only, and the container is cleared first, so each
    // result stands by itself.
    auto expand = [&](const std::vector<const char*>& options, TaInstr* instr) {
        UseConfig config(options);
        out.Clear();
        EXPECT_TRUE(instr->Expand(out));
        return out.Joined();
    };
    auto far = [&](uint32_t flags) {
        return Make(TaInstrNumber::FARCALL, NewTaOpLabel(&l1.label), NewTaOpImmediate8(3), flags);
    };
    const std::vector<const char*> small20 = {"--code_model=s"}, small68 = {"--core=MAXQ68", "--code_model=s"};
    // The stub depends on core, code model and flags. Only MAXQ20 with the small model uses
    // __far_func_stub and loads OFFS from the second operand; a library call there, MAXQ68 and the
    // default model use __util_func_stub. A variadic call loads OFFS and has its own stub in both
    // setups tried.
    EXPECT_EQ(expand(small20, far(0)), "MOVE OFFS, #0x3; MOVE LC[0], L1/2; LCALL __far_func_stub");
    EXPECT_EQ(expand(small20, far(TaInstr::kLibraryCall)), "MOVE LC[0], L1/2; LCALL __util_func_stub");
    EXPECT_EQ(expand(small68, far(0)), "MOVE LC[0], L1/2; LCALL __util_func_stub");
    EXPECT_EQ(expand({}, far(0)), "MOVE LC[0], L1/2; LCALL __util_func_stub");
    EXPECT_EQ(expand(small68, far(TaInstr::kVariadicFar)),
              "MOVE OFFS, #0x3; MOVE LC[0], L1/2; LCALL __far_func_stub_varargs");
    EXPECT_EQ(expand({}, far(TaInstr::kVariadicFar)),
              "MOVE OFFS, #0x3; MOVE LC[0], L1/2; LCALL __far_func_stub_varargs");
    // LC[0] takes a word address, so a constant is halved, 0x1000 becoming 0x800, and a label gets
    // /2. A register is copied unchanged and must hold the halved address already.
    EXPECT_EQ(expand({}, Make(TaInstrNumber::FARCALL, NewTaOpImmediate16(0x1000), NewTaOpImmediate8(0))),
              "MOVE LC[0], #0x800; LCALL __util_func_stub");
    EXPECT_EQ(expand({}, Make(TaInstrNumber::FARCALL, GetTaOpReg(4, 16), NewTaOpImmediate8(0))),
              "MOVE LC[0], A[4]; LCALL __util_func_stub");
    EXPECT_EQ(expand({}, Make(TaInstrNumber::FARCALL, NewTaOpLibrary(TaLibRoutineId::F_ADD),
                              NewTaOpImmediate8(0))),
              "MOVE LC[0], ?F_ADD_L04/2; LCALL __util_func_stub");
    EXPECT_EQ(Errors([&] { expand({}, Make(TaInstrNumber::FARCALL, NewTaOpCond(TaCond::C),
                                           NewTaOpImmediate8(0))); }),
              Internal("Illegal operand for far call"));

    // The operand counts bytes, two to a word; a negative count pushes and a positive one pops.
    // One word needs a single instruction, more add an SDJNZ on LC[0]. The expansion does not load
    // LC[0], so the count must be there beforehand.
    auto block = [&](int32_t n) { return Make(TaInstrNumber::PUSHBLOCK, NewTaOpImmediate16(n)); };
    const std::vector<const char*> maxq68 = {"--core=MAXQ68"};
    EXPECT_EQ(expand(maxq68, block(-2)), "PUSH #0x0");
    EXPECT_EQ(expand(maxq68, block(-8)), "PUSH #0x0; SDJNZ LC[0], $-2");
    EXPECT_EQ(expand(maxq68, block(6)), "POP NUL; SDJNZ LC[0], $-2");
    // MAXQ20 does the same through DP[1], which is its data stack pointer, instead of PUSH and
    // POP.
    EXPECT_EQ(expand({}, block(2)), "MOVE NUL, @DP[1]++");
    EXPECT_EQ(expand({}, block(-4)), "MOVE @--DP[1], #0x0; SDJNZ LC[0], $-2");
    EXPECT_EQ(expand({}, block(0)), "MOVE NUL, @DP[1]++");
    // Looks at what the expansion just before left in out, so it has to follow directly.
    EXPECT_EQ(out.instructions.back()->FlagWord(), 0u);

    // Only pseudo instructions expand; for a plain CALL the result is false.
    EXPECT_FALSE(Make(TaInstrNumber::CALL, NewTaOpLabel(&l1.label))->Expand(out));
}

} // namespace
