// What the flow analysis computes for each MAXQ instruction, through the
// test machine of resource values and memory cells, on both cores.

#include "maxq/maxq_support.h"

#include "EctTestContext.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TEctRules.h"

#include <optional>

namespace {

// The empty list selects the default core, MAXQ20; the other adds the one switch for MAXQ68. Tests
// loop over both, so an expectation without a core check must hold for either.
const std::vector<const char*> kMaxq20 = {};
const std::vector<const char*> kMaxq68 = {"--core=MAXQ68"};

using Ref = EctValueNumberRef;
using namespace TaReg;

// Resources by name.
constexpr uint32_t kC = 112, kE = 114, kOV = 115, kAP = 117, kDP0 = 118, kDP1 = 119, kBP = 120,
                   kOFFS = 121, kLC0 = 123, kSP = 131, kAPC = 139, kPFX = 140;
// Maps a register number as used by Reg to the resource holding its 16-bit value: Reg(2) is
// checked as Word(2), resource 66.
constexpr uint32_t Word(uint32_t n) {
    return 64 + n;
}

// Builds single instructions by hand and evaluates them one at a time. The state between steps
// lives in the EctTestMachine a test passes in, so a sequence must reuse one machine, and an
// independent case needs a new one.
class TEctEvaluateTest : public MaxqTest {
protected:
    // The size is in bits. Sixteen suits the word registers; the tests pass 8 for DPC and for the
    // byte-sized push.
    static TaOp* Reg(int32_t number, int32_t size = 16) { return GetTaOpReg(number, size); }
    static TaOp* Imm(int32_t value) { return NewTaOpImmediate16(value); }
    // Without a second operand the instruction is unary. The flags matter to evaluation: the same
    // CPL moves AP with kChangesAp and leaves it alone with 0.
    static TaInstr* Instr(int32_t number, TaOp* first, TaOp* second = nullptr,
                          uint32_t flags = 0) {
        auto* instr = new TaInstr(number, first, second);
        instr->SetFlags(flags);
        return instr;
    }
    // Evaluates one instruction with the machine's state.
    static bool Run(EctTestMachine& machine, TaInstr* instruction) {
        // Both nodes live only for this call, so results have to be read back from the machine.
        // The returned flag tells whether the instruction could be modelled: true for NOP, false
        // for DC16 and inline assembler.
        EbkCodeNode node(instruction);
        EctFlowNode flow(EctNodeKind::Instruction, &node, nullptr);
        return machine.Evaluate(&flow);
    }
    // Entry and Exit stand for no instruction, hence the null code node.
    static bool RunNode(EctTestMachine& machine, uint32_t kind) {
        EctFlowNode flow(kind, nullptr, nullptr);
        return machine.Evaluate(&flow);
    }
    // Joins the memory events with "; " and empties the log, so each check sees only what happened
    // since the previous call. A PUSH and a POP run back to back therefore appear in one string.
    static std::string Log(EctTestMachine& machine) {
        std::string joined;
        for (const std::string& line : machine.log)
            joined += (joined.empty() ? "" : "; ") + line;
        machine.log.clear();
        return joined;
    }
    // Formats through the value number itself, so expected text has the same spelling as the
    // machine's results, such as 0xB.
    static std::string Hex(uint64_t value) { return Const(value).ToString(); }

    // Code nodes measure their instructions.
    AsmOutput output;
};

// AP steps within a window whose size comes from APC, while the bits above the window stay. APC 1
// wraps modulo 2, 2 modulo 4 and 4 modulo 16; adding 0x40 turns the step into a decrement.
TEST_F(TEctEvaluateTest, AccumulatorPointerControl) {
    struct Case {
        std::optional<uint64_t> apc; // none: unknown
        uint64_t ap;
        const char* after;           // "???" for an unknown AP
        const char* error;
    };
    // For APC 2 and AP 0x0B the low bits 3 step to 0 and the 8 stays, giving 0x8. For 0x44 and
    // 0x10 the low four bits 0 wrap down to 0xF, giving 0x1F. An unknown mode still writes AP, as
    // 0x7, but reports an error. The value 0x49 is rejected although its low three bits are 1, so
    // bit 3 takes part in the check.
    const Case cases[] = {
        {2, 0x0B, "0x8", ""},    // increment modulo 4 in the low two bits
        {0x42, 0x08, "0xB", ""}, // decrement modulo 4
        {1, 0x05, "0x4", ""},
        {4, 0x1F, "0x10", ""},
        {0x44, 0x10, "0x1F", ""},
        {0, 0x07, "0x7", ""},
        {5, 0x07, "0x7", "Unrecognized APC mode"},
        {0x41 + 8, 0x07, "0x7", "Unrecognized APC mode"},
        {std::nullopt, 0x07, "???", ""},
    };
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        for (const Case& c : cases) {
            // New rules and a new machine for each case keep the AP and APC of one row out of the
            // next.
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            if (c.apc)
                machine.Set(kAPC, *c.apc);
            // AP is known even in the row without APC, so the unknown result there comes from the
            // missing mode alone.
            machine.Set(kAP, c.ap);
            std::string errors = Errors([&] {
                Run(machine, Instr(TaInstrNumber::CPL, Reg(Acc), nullptr, TaInstr::kChangesAp));
            });
            std::string what = "APC " + (c.apc ? Hex(*c.apc) : std::string("?"));
            EXPECT_EQ(machine.Written(kAP), c.after) << what;
            // An empty error text means that no diagnostic may appear at all, not that its content
            // is ignored.
            EXPECT_EQ(errors, *c.error ? Internal(c.error) : "") << what;
        }
        // Without the AP-changing flag AP stays untouched.
        TEctRules rules(nullptr, nullptr);
        EctTestMachine machine(rules);
        // With mode 1 an AP of 3 would step to 2, so a "-" here shows that the flag, not the mode,
        // decides. "-" means the last evaluation did not write the resource; values given through
        // Set do not count as written.
        machine.Set(kAPC, 1);
        machine.Set(kAP, 3);
        Run(machine, Instr(TaInstrNumber::CPL, Reg(Acc)));
        EXPECT_EQ(machine.Written(kAP), "-");
        EXPECT_EQ(machine.Written(kPFX), "0x0");
    }
}

// C is the carry out of an addition and the borrow of a subtraction; OV is signed overflow. The
// two are independent, so the rows cover them set separately and together.
TEST_F(TEctEvaluateTest, AdditiveResultsAndFlags) {
    struct Case {
        int32_t opcode;
        uint64_t a, b, carry;
        const char *result, *c, *ov;
    };
    using namespace TaInstrNumber;
    // 0x8000 + 0x8000 leaves 16 bits and adds two negatives to 0, so C and OV are both 1. 0x7FFF -
    // 0xFFFF is 32767 - (-1) = 32768, which overflows and also borrows. ADD of 1 and 2 with carry
    // 1 gives 3, because only ADDC and SUBB take the incoming carry; SUBB of 5 and 5 with carry 1
    // gives 0xFFFF and a new borrow.
    const Case cases[] = {
        {ADD, 0xFFFF, 0x0001, 0, "0x0", "0x1", "0x0"},
        {ADD, 0x8000, 0x8000, 0, "0x0", "0x1", "0x1"},
        {ADD, 0x4000, 0x4000, 0, "0x8000", "0x0", "0x1"},
        {ADD, 0x0001, 0x0002, 1, "0x3", "0x0", "0x0"},
        {ADD, 0xFFFE, 0xFFFF, 0, "0xFFFD", "0x1", "0x0"},
        {ADDC, 0xFFFF, 0x0000, 1, "0x0", "0x1", "0x0"},
        {ADDC, 0x7FFF, 0x0000, 1, "0x8000", "0x0", "0x1"},
        {ADDC, 0x0001, 0x0002, 0, "0x3", "0x0", "0x0"},
        {SUB, 0x0005, 0x0007, 0, "0xFFFE", "0x1", "0x0"},
        {SUB, 0x8000, 0x0001, 0, "0x7FFF", "0x0", "0x1"},
        {SUB, 0x7FFF, 0xFFFF, 0, "0x8000", "0x1", "0x1"},
        {SUBB, 0x0005, 0x0007, 1, "0xFFFD", "0x1", "0x0"},
        {SUBB, 0x0007, 0x0005, 1, "0x1", "0x0", "0x0"},
        {SUBB, 0x0005, 0x0005, 1, "0xFFFF", "0x1", "0x0"},
        {SUBB, 0x0005, 0x0005, 0, "0x0", "0x0", "0x0"},
    };
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        for (const Case& c : cases) {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(Word(2), c.a);
            machine.Set(Word(3), c.b);
            // The carry is set for ADD and SUB as well, otherwise an ADD that wrongly consumed it
            // would go unnoticed.
            machine.Set(kC, c.carry);
            EXPECT_TRUE(Run(machine, Instr(c.opcode, Reg(2), Reg(3))));
            std::string what = std::to_string(c.opcode) + " " + Hex(c.a) + " " + Hex(c.b);
            EXPECT_EQ(machine.Written(Word(2)), c.result) << what;
            EXPECT_EQ(machine.Written(kC), c.c) << what;
            EXPECT_EQ(machine.Written(kOV), c.ov) << what;
        }
    }
}

// CMP behaves as a subtraction that keeps no difference: E reports equality, and C the borrow when
// the option asks for it. The first operand and OV must stay unwritten.
TEST_F(TEctEvaluateTest, CompareWritesEqualAndCarryOnlyOnRequest) {
    struct Case {
        uint64_t a, b;
        const char *e, *c;
    };
    // 5 against 7 borrows, so C is 1; 5 against 5 and 7 against 5 do not.
    const Case cases[] = {{5, 5, "0x1", "0x0"}, {5, 7, "0x0", "0x1"}, {7, 5, "0x0", "0x0"}};
    for (const auto& options : std::vector<std::vector<const char*>>{
             kMaxq20, kMaxq68, {"--cmp_sets_c"}, {"--core=MAXQ68", "--cmp_sets_c"}}) {
        UseConfig config(options);
        // Has to be read after UseConfig, since the answer depends on the options of this pass.
        bool setsC = TaTargetConfig::Instance->IsCmpSetsC();
        for (const Case& c : cases) {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(Word(0), c.a);
            machine.Set(Word(1), c.b);
            Run(machine, Instr(TaInstrNumber::CMP, Reg(0), Reg(1)));
            EXPECT_EQ(machine.Written(kE), c.e);
            // Without the option the expectation is "-" rather than "0x0": an older carry has to
            // survive the compare.
            EXPECT_EQ(machine.Written(kC), setsC ? c.c : "-");
            EXPECT_EQ(machine.Written(kOV), "-");
            EXPECT_EQ(machine.Written(Word(0)), "-");
        }
    }
}

TEST_F(TEctEvaluateTest, LogicShiftsAndRotates) {
    struct Case {
        int32_t opcode;
        uint64_t value;
        int64_t other; // -1: one operand
        uint64_t carry;
        const char *result, *c;
    };
    using namespace TaInstrNumber;
    // Shifts put the last bit shifted out into C: SLA4 of 0x1000 makes 0x10000, so the result is 0
    // and C is 1, while SRA4 of 0x8010 loses a 0 last and clears a carry of 1. SR fills with
    // zeros, the SRA forms with the sign. RL and RR wrap within the word and leave C alone; RLC
    // and RRC rotate through it, so 0x0001 with carry 1 becomes 0x3. XCH swaps the bytes, XCHN the
    // nibbles inside each byte.
    const Case cases[] = {
        {AND, 0xF0F0, 0xFF00, 0, "0xF000", "-"},
        {OR, 0xF0F0, 0x0F00, 0, "0xFFF0", "-"},
        {XOR, 0xF0F0, 0xFF00, 0, "0xFF0", "-"},
        {CPL, 0x00FF, -1, 0, "0xFF00", "-"},
        {NEG, 0x0001, -1, 0, "0xFFFF", "-"},
        {NEG, 0x0000, -1, 0, "0x0", "-"},
        {SLA, 0x7FFF, -1, 1, "0xFFFE", "0x0"},
        {SLA, 0x8001, -1, 0, "0x2", "0x1"},
        {SLA2, 0x4001, -1, 0, "0x4", "0x1"},
        {SLA4, 0x1000, -1, 0, "0x0", "0x1"},
        {SLA4, 0x0FFF, -1, 1, "0xFFF0", "0x0"},
        {SR, 0x8003, -1, 0, "0x4001", "0x1"},
        {SRA, 0x8001, -1, 0, "0xC000", "0x1"},
        {SRA2, 0x0006, -1, 0, "0x1", "0x1"},
        {SRA4, 0x8010, -1, 1, "0xF801", "0x0"},
        {RL, 0x8001, -1, 0, "0x3", "-"},
        {RR, 0x0001, -1, 0, "0x8000", "-"},
        {RLC, 0x8000, -1, 0, "0x0", "0x1"},
        {RLC, 0x0001, -1, 1, "0x3", "0x0"},
        {RRC, 0x0001, -1, 1, "0x8000", "0x1"},
        {RRC, 0x0002, -1, 0, "0x1", "0x0"},
        {XCH, 0x1234, -1, 0, "0x3412", "-"},
        {XCHN, 0x1234, -1, 0, "0x2143", "-"},
    };
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        for (const Case& c : cases) {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(Word(4), c.value);
            machine.Set(kC, c.carry);
            TaOp* second = nullptr;
            // A negative value leaves the second operand null, which makes the instruction unary.
            // Real operands are held as int64_t, so the marker cannot collide with a 16-bit value.
            if (c.other >= 0) {
                machine.Set(Word(5), static_cast<uint64_t>(c.other));
                second = Reg(5);
            }
            EXPECT_TRUE(Run(machine, Instr(c.opcode, Reg(4), second)));
            std::string what = std::to_string(c.opcode) + " " + Hex(c.value);
            EXPECT_EQ(machine.Written(Word(4)), c.result) << what;
            EXPECT_EQ(machine.Written(kC), c.c) << what;
        }
        // DJNZ counts its loop counter down; an immediate operand reads its
        // value.
        TEctRules rules(nullptr, nullptr);
        EctTestMachine machine(rules);
        machine.Set(kLC0, 5);
        Run(machine, Instr(TaInstrNumber::DJNZ, Reg(LC0), nullptr));
        EXPECT_EQ(machine.Written(kLC0), "0x4");
        // Register 0 has no known value yet in this machine, and this result is not checked. Once
        // it is set to 0x21, the second ADD must give 0x31.
        Run(machine, Instr(TaInstrNumber::ADD, Reg(0), Imm(0x10)));
        machine.Set(Word(0), 0x21);
        Run(machine, Instr(TaInstrNumber::ADD, Reg(0), Imm(0x10)));
        EXPECT_EQ(machine.Written(Word(0)), "0x31");
    }
}

// One machine runs through the whole sequence, so the order of the steps matters: the exit and the
// calls start from the state the entry left behind.
TEST_F(TEctEvaluateTest, EntryExitCallsAndPseudoInstructions) {
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        TEctRules rules(nullptr, nullptr);
        EctTestMachine machine(rules);
        EXPECT_TRUE(RunNode(machine, EctNodeKind::Entry));
        // The entry drops what is known of memory spaces 1, 2 and 3. The exit below marks the same
        // spaces as used, in the same order.
        EXPECT_EQ(Log(machine), "flush 1; flush 2; flush 1; flush 2; flush 3");
        // A result of 0 from rfind with start 0 is a prefix test: the stack pointer is a symbol
        // beginning with SP0, not a number.
        EXPECT_EQ(machine.Value(kSP).ToString().rfind("SP0", 0), 0u) << machine.Written(kSP);
        // The data stack runs on SP on MAXQ68 and on DP[1] on MAXQ20, where DP[1] gets a symbol of
        // its own, SP1.
        EXPECT_TRUE(rules.IsStackAddress(machine.Value(maxq68 ? kSP : kDP1)));
        EXPECT_EQ(machine.Written(kDP1), maxq68 ? "???" : "SP1");
        // Resources 132, 133 and 134 hold the modes of DP[0], DP[1] and BP, with 1 for word and 0
        // for byte. MAXQ68 starts with all three known; MAXQ20 knows only that DP[1] is in word
        // mode.
        EXPECT_EQ(machine.Written(132), maxq68 ? "0x0" : "???");
        EXPECT_EQ(machine.Written(133), "0x1");
        EXPECT_EQ(machine.Written(134), maxq68 ? "0x1" : "???");
        EXPECT_EQ(machine.Written(kAPC), "0x0");
        EXPECT_TRUE(machine.Value(7).IsUnknown());

        EXPECT_TRUE(RunNode(machine, EctNodeKind::Exit));
        EXPECT_EQ(Log(machine),
                  "use 1 (input); use 2 (input); use 1 (input); use 2 (input); use 3 (input)");
        // Written covers the last evaluation only, so the SP value from the entry no longer shows,
        // although Value would still return it.
        EXPECT_EQ(machine.Written(kSP), "-");

        // A nonzero APC makes the reset by the call visible. The modes are written again too, but
        // on MAXQ20 only that of DP[1], because the other two are not fixed there.
        machine.Set(kAPC, 3);
        NamedLabel callee("f");
        Run(machine, Instr(TaInstrNumber::CALL, NewTaOpLabel(&callee.label)));
        EXPECT_EQ(machine.Written(kAPC), "0x0");
        EXPECT_EQ(machine.Written(133), "0x1");
        EXPECT_EQ(machine.Written(132), maxq68 ? "0x0" : "-");
        EXPECT_EQ(machine.Written(134), maxq68 ? "0x1" : "-");
        EXPECT_EQ(Log(machine), "");
        // The block moves of the library read and write any memory.
        Run(machine, Instr(TaInstrNumber::CALL, NewTaOpLibrary(62), nullptr,
                           TaInstr::kCall | TaInstr::kLibraryCall));
        EXPECT_EQ(Log(machine), "use 1; def 1; use 2; def 2");

        // Raw data and inline assembler cannot be modelled, so evaluation returns false.
        EXPECT_FALSE(Run(machine, Instr(TaInstrNumber::DC16, Imm(1))));
        OgInlineAssemblerStatement statement;
        statement.text = "\tMOVE A[0], #1\n";
        int32_t block = TaRegisterInlineAsmBlock(statement);
        EXPECT_FALSE(Run(machine, Instr(TaInstrNumber::INLINE_ASM, NewTaOpInlineAsm(block))));
        EXPECT_TRUE(Run(machine, Instr(TaInstrNumber::NOP, nullptr)));
        // The single resource a NOP writes is PFX. Later checks for a size of 1 therefore mean
        // that the instruction had no effect of its own.
        EXPECT_EQ(machine.lastWritten.size(), 1u);
        EXPECT_EQ(machine.Written(kPFX), "0x0");
    }
}

// PUSH lowers SP by 2 and then stores; POP loads and then raises it. From 0x20 the word lands at
// 0x1E and SP comes back to 0x20. These accesses go to space 3, apart from the data spaces 1 and
// 2.
TEST_F(TEctEvaluateTest, StackThroughSpaceThree) {
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        TEctRules rules(nullptr, nullptr);
        EctTestMachine machine(rules);
        machine.Set(kSP, 0x20);
        machine.Set(Word(2), 0x1234);
        Run(machine, Instr(TaInstrNumber::PUSH, Reg(2)));
        EXPECT_EQ(machine.Written(kSP), "0x1E");
        Run(machine, Instr(TaInstrNumber::POP, Reg(5)));
        EXPECT_EQ(Log(machine), "store 3 [0x1E] 2 = 0x1234; load 3 [0x1E] 2");
        EXPECT_EQ(machine.Written(Word(5)), "0x1234");
        EXPECT_EQ(machine.Written(kSP), "0x20");

        // An 8-bit register is pushed zero-extended on MAXQ68.
        Run(machine, Instr(TaInstrNumber::PUSH, Reg(2, 8)));
        // SP is back at 0x20, so the address is 0x1E again. The slot stays two bytes wide on both
        // cores; MAXQ20 stores the full 0x1234 even for the 8-bit operand.
        EXPECT_EQ(Log(machine), maxq68 ? "store 3 [0x1E] 2 = 0x34" : "store 3 [0x1E] 2 = 0x1234");

        // From the entry the stack pointer is symbolic; the pop restores it.
        RunNode(machine, EctNodeKind::Entry);
        // Taken before the push so that identity can be tested: minus 2 and plus 2 must cancel to
        // the very same value number, not merely to an equivalent expression.
        Ref entry = machine.Value(kSP);
        machine.Set(Word(2), 0x1234);
        Run(machine, Instr(TaInstrNumber::PUSH, Reg(2)));
        Run(machine, Instr(TaInstrNumber::POP, Reg(6)));
        EXPECT_EQ(machine.Written(Word(6)), "0x1234");
        EXPECT_TRUE(Ref::IsSame(machine.Value(kSP), entry))
            << machine.Value(kSP).ToString() << " " << entry.ToString();

        // PUSHBLOCK moves the data stack by its signed count.
        uint32_t stack = maxq68 ? kSP : kDP1;
        // The count is added as a signed 16-bit number: 0x40 + 4 is 0x44, and 0xFFFA is -6, which
        // leads to 0x3E. LC0 ends as 0.
        machine.Set(stack, 0x40);
        Run(machine, Instr(TaInstrNumber::PUSHBLOCK, Imm(4)));
        EXPECT_EQ(machine.Written(stack), "0x44");
        EXPECT_EQ(machine.Written(kLC0), "0x0");
        Run(machine, Instr(TaInstrNumber::PUSHBLOCK, Imm(0xFFFA)));
        EXPECT_EQ(machine.Written(stack), "0x3E");
    }
}

// Pointers are kept as byte addresses whatever the mode, so reading or writing one in word mode
// has to convert by a factor of two.
TEST_F(TEctEvaluateTest, PointerRegistersAndModes) {
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        // Reading DP[0] shows the byte address halved in word mode.
        struct Read {
            std::optional<uint64_t> mode;
            const char* value;
        };
        // Byte address 0x246 reads as 0x123 in word mode and unchanged in byte mode. With the mode
        // unknown either could be right, so the result must be unknown.
        for (const Read& r : {Read{1, "0x123"}, Read{0, "0x246"}, Read{std::nullopt, "???"}}) {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            if (r.mode)
                machine.Set(132, *r.mode);
            machine.Set(kDP0, 0x0246);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(LC0), Reg(DP0)));
            EXPECT_EQ(machine.Written(kLC0), r.value);
        }
        // Writing a pointer keeps the byte the mode does not show and selects
        // the pointer's group. DP[0] is always in byte mode on MAXQ68, DP[1]
        // always in word mode.
        struct Write {
            int32_t reg;
            uint32_t resource, mode;
            uint64_t modeValue, old;
            const char *value, *select;
        };
        // In byte mode the write replaces the low 16 bits and keeps bit 16 of the old 0x10000,
        // giving 0x10123. In word mode 0x123 doubles to 0x246 and the old low bit of 0x247 is
        // kept. The MAXQ68 row for DP[1] sets its mode to 0 and still expects the word result,
        // since the core fixes that mode.
        std::vector<Write> writes = {{DP0, kDP0, 132, 0, 0x10000, "0x10123", "0x0"}};
        if (maxq68)
            writes.push_back({DP1, kDP1, 133, 0, 0x0247, "0x247", "0x1"});
        else
            writes.push_back({DP0, kDP0, 132, 1, 0x0247, "0x247", "0x0"});
        for (const Write& w : writes) {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(w.mode, w.modeValue);
            machine.Set(w.resource, w.old);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(w.reg), Imm(0x0123)));
            EXPECT_EQ(machine.Written(w.resource), w.value);
            EXPECT_EQ(machine.Written(137), w.select);
        }
        // DPC: a constant sets the mode bits and the selection; anything else
        // changes nothing.
        TEctRules rules(nullptr, nullptr);
        EctTestMachine machine(rules);
        // 0x5D is 01011101 in binary: the low two bits, 01, match the selection of 1 in resource
        // 137, and the ones in bits 2 to 4 match the three modes. Resource 135 stays unwritten.
        Run(machine, Instr(TaInstrNumber::MOVE, Reg(DPC, 8), Imm(0x5D)));
        std::string bits;
        for (uint32_t r = 132; r <= 137; ++r)
            bits += machine.Written(r) + " ";
        EXPECT_EQ(bits, "0x1 0x1 0x1 - 0x1 0x1 ");
        EXPECT_EQ(machine.Written(142), "-");
        // Register 9 has no known value here, so the only write left is that of PFX.
        Run(machine, Instr(TaInstrNumber::MOVE, Reg(DPC, 8), Reg(9)));
        EXPECT_EQ(machine.lastWritten.size(), 1u);
    }
}

// Word accesses use space 2 and move the pointer by 2, byte accesses use space 1 and move it by 1.
// Each block has its own machine, so cells and pointers do not carry over.
TEST_F(TEctEvaluateTest, MemoryReadsAndStores) {
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        // MAXQ68 fixes DP[0] to bytes and DP[1] to words.
        uint32_t wordResource = maxq68 ? kDP1 : kDP0;
        uint32_t wordMode = maxq68 ? 133 : 132;
        {
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(wordMode, 1);
            machine.Set(wordResource, 0x0246);
            // The arguments are space, address, value and size in bytes, in line with the load
            // that the log shows.
            machine.SetCell(2, 0x246, 0xBEEF, 2);
            // The increment comes after the access: the load uses 0x246 and leaves 0x248. A load
            // does not touch the selection in resource 137, while the store below does.
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(0),
                               Reg(maxq68 ? AtDP1Inc : AtDP0Inc)));
            EXPECT_EQ(Log(machine), "load 2 [0x246] 2");
            EXPECT_EQ(machine.Written(Word(0)), "0xBEEF");
            EXPECT_EQ(machine.Written(wordResource), "0x248");
            EXPECT_EQ(machine.Written(137), "-");

            machine.Set(Word(1), 0x55);
            // Here the step comes first, so the store goes to 0x24A. It also flushes space 1,
            // because byte cells known from before could be stale after a word store; the byte
            // store further down flushes space 2 likewise.
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(maxq68 ? AtIncDP1 : AtIncDP0), Reg(1)));
            EXPECT_EQ(Log(machine), "flush 1; store 2 [0x24A] 2 = 0x55");
            EXPECT_EQ(machine.Written(wordResource), "0x24A");
            EXPECT_EQ(machine.Written(137), "0x3");
            // The stored word reads back through the plain form.
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(2), Reg(maxq68 ? AtDP1 : AtDP0)));
            EXPECT_EQ(machine.Written(Word(2)), "0x55");
            Log(machine);
        }
        {
            // Byte mode: steps of one, space 1, the byte zero-extended.
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            machine.Set(132, 0);
            machine.Set(kDP0, 0x0246);
            machine.SetCell(1, 0x246, 0xAB, 1);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(0), Reg(AtDP0Dec)));
            EXPECT_EQ(Log(machine), "load 1 [0x246] 1");
            EXPECT_EQ(machine.Written(Word(0)), "0xAB");
            EXPECT_EQ(machine.Written(kDP0), "0x245");
            machine.Set(Word(1), 0x66);
            // The pointer stands at 0x245 after the load, and the decrement before the store makes
            // the address 0x244.
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(AtDecDP0), Reg(1)));
            EXPECT_EQ(Log(machine), "store 1 [0x244] 1 = 0x66; flush 2");
            EXPECT_EQ(machine.Written(kDP0), "0x244");
        }
        {
            // @BP[OFFS]: twice the visible BP + OFFS in word mode (BP 0x100,
            // OFFS 3), the plain sum in byte mode; OFFS steps in bytes.
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            // BP and OFFS are held in bytes: 0x200 and 6 show as 0x100 and 3, and twice their sum
            // is 0x206. The increment then moves OFFS from 6 to 8.
            machine.Set(134, 1);
            machine.Set(kBP, 0x200);
            machine.Set(kOFFS, 6);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(0), Reg(AtBPOffsInc)));
            EXPECT_EQ(Log(machine), "load 2 [0x206] 2");
            EXPECT_EQ(machine.Written(kOFFS), "0x8");
            // Byte mode for BP is checked on MAXQ20 only. OFFS drops from 3 to 2 before the store,
            // so the address is 0x100 + 2; the stored value is left out of the comparison.
            if (!maxq68) {
                machine.Set(134, 0);
                machine.Set(kBP, 0x100);
                machine.Set(kOFFS, 3);
                Run(machine, Instr(TaInstrNumber::MOVE, Reg(AtBPDecOffs), Reg(0)));
                EXPECT_EQ(Log(machine).rfind("store 1 [0x102] 1 = ", 0), 0u);
                EXPECT_EQ(machine.Written(kOFFS), "0x2");
            }
        }
        {
            // Acc is written only where AP is known; a read of Acc is never
            // resolved.
            TEctRules rules(nullptr, nullptr);
            EctTestMachine machine(rules);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(Acc), Imm(7)));
            // With AP unknown the target register is unknown too, so nothing but PFX is written.
            EXPECT_EQ(machine.lastWritten.size(), 1u);
            machine.Set(kAP, 3);
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(Acc), Imm(7)));
            EXPECT_EQ(machine.Written(Word(3)), "0x7");
            // AP is 3 and register 3 holds 7 at this point, yet the read still yields an unknown
            // value.
            Run(machine, Instr(TaInstrNumber::MOVE, Reg(LC0), Reg(Acc)));
            EXPECT_TRUE(machine.Value(kLC0).IsUnknown()) << machine.Written(kLC0);
            // A bit of a register reads as one bit; the carry takes it.
            machine.Set(Word(0), 0x8000);
            // Bit 15 of 0x8000 is 1. The carry set here is the source of the next move, so the two
            // steps must stay in this order.
            Run(machine, Instr(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C),
                               NewTaOpBit(0, 15, false)));
            EXPECT_EQ(machine.Written(kC), "0x1");
            // A bit of the active accumulator changes only that bit.
            machine.Set(Word(3), 0x00F0);
            // AP is still 3, so Acc means register 3, and setting bit 0 turns 0xF0 into 0xF1.
            Run(machine, Instr(TaInstrNumber::MOVE, NewTaOpBit(Acc, 0, true),
                               NewTaOpCond(TaCond::C)));
            EXPECT_EQ(machine.Written(Word(3)), "0xF1");
            // An immediate or a pair is no destination.
            std::string errors = Errors([&] {
                // Calls the rules directly instead of going through an instruction, with an
                // immediate where a destination belongs; the outcome must be the internal error.
                rules.WriteDestinationOperand(Imm(1), 16, machine.Output(), machine.Input(),
                                              Const(2));
            });
            EXPECT_EQ(errors, Internal("Unexpected destination"));
        }
    }
}

} // namespace
