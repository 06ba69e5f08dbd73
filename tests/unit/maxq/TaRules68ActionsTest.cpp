// The MAXQ68 rules of arithmetic, conversions, compares, calls, switches and
// block copies, run as the rewriter runs them with the MAXQ68 tables: the
// rules they share with MAXQ20 emit what MAXQ20 emits, asking the allocator
// for the MAXQ68 register classes; the MAXQ68 rules of their own start from
// SP, copy block arguments through DP[1], check the switch type and copy
// blocks with ?move_long_b and ?move_long_w.
#include "maxq/rules20_fixture.h"

#include "codegen/CgFunctionInfo.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCallGenerator.h"
#include "target/maxq/TaEnterLeaveGenerator.h"
#include "target/maxq/TaSwitchType.h"

namespace {

// A generator of no function that makes calls, entries and exits as well.
class CallActionGenerator : public TaArithmeticGenerator,
                            public TaCallGenerator,
                            public TaEnterLeaveGenerator {
public:
    CallActionGenerator(EbkTransceiver* out, BeStackUsage& usage, TCgInterface& cg)
        : TaCodeGeneratorBase(out), TaFunctionCodeGeneratorBase(nullptr, usage, nullptr, &cg) {
        functionInfo_ = &info;
    }
    ~CallActionGenerator() override {
        while (Stack().Top() != Stack().End())
            Stack().Pop();
    }
    bool IsInterruptFunction() const override { return false; }
    bool IsMonitorFunction() const override { return false; }
    bool IsFarFunction() const override { return false; }
    bool IsMainFunction() const override { return false; }
    PaSymbol* FunctionSymbol() const override { return nullptr; }
    bool IsRegisterInUse(int32_t) const override { return false; }
    std::vector<uint32_t> InterruptVectors() const override { return {}; }
    bool HasNoEpiloguePragma() const override { return false; }
    int32_t LayOutLocals() override { return 0; }

    TEbkFunctionInfo info;
};

// The rule-action fixture over the MAXQ68 tables and register classes.
class TaRules68ActionsTest : public Rules20ActionFixture {
protected:
    TaRules68ActionsTest() : Rules20ActionFixture({"--core=MAXQ68"}) {}

    // An operator node of the parst; the actions read only its parst.
    CgCvm* Operator(int32_t parst) { return Own(new CgCvm(14, parst, nullptr, nullptr)); }

    // A compare node over operands of the parst.
    CgCvm* Compare(int32_t parst) {
        return Own(new CgCvm(35, 3, Own(new CgCvm(39, parst, nullptr, nullptr)), nullptr));
    }

    // The registers that the rule's allocation action asks for, as the
    // allocator assigns them, after the inputs' own.
    std::string Requested(int rule, CgCvm* node, std::vector<Input> inputs, int count) {
        std::vector<std::unique_ptr<CgRewriteNode>> nodes;
        Allocate(rule, node, inputs, nodes);
        Build(node, inputs, nodes, true);
        std::string text;
        for (int i = 0; i < count; ++i) {
            TaOp* op = TaRules20::NextRegister();
            text += (i ? ", " : "") + (op ? Text(op) : std::string("-"));
        }
        EXPECT_EQ(Errors([] { exit_regal_C01(); }), "") << rule;
        return text;
    }

    // A switch node over a table of the case values, each with a label of
    // its own, and a default.
    CgCvm* Switch(int32_t parst, const std::vector<int32_t>& values) {
        auto* table = new CgSwitchTableInsert(values.size());
        tables_.emplace_back(table);
        for (int32_t v : values)
            table->InsertCase(Own(new CgLabelCvm(15)), SsValue::FromInt(MaxqScalarType(3), v));
        table->InsertDefault(Own(new CgLabelCvm(15)));
        return Own(new CgVSwitchCvm(parst, table, nullptr));
    }

    // A block copy of n bytes between two addresses of the pointer parst.
    CgCvm* Block(uint32_t n, int32_t parst) {
        auto* node = Own(new CgMoveLongCvm(parst, false, nullptr, n, 1, false, nullptr, nullptr,
                                           nullptr, nullptr));
        node->SetFirst(Own(new CgCvm(43, parst, nullptr, nullptr)));
        node->SetSecond(Own(new CgCvm(43, parst, nullptr, nullptr)));
        return node;
    }

    void TearDown() override {
        // The operands own no nodes: unlink them before they are freed.
        for (auto& node : owned_) {
            node->SetFirst(nullptr);
            node->SetSecond(nullptr);
        }
        Rules20ActionFixture::TearDown();
    }

    std::vector<std::unique_ptr<CgSwitchTableInsert>> tables_;
};

struct Row {
    int rule;
    int32_t parst;
    std::vector<Input> inputs;
    const char* code;
};

// The MAXQ68 class numbers of some fixed registers: A[4], A[5] as 8 and as
// 16 bits, and the pairs A[8]:A[9], A[10]:A[11].
constexpr int32_t kA4Byte = 23, kA5Byte = 24, kA4 = 35, kA5 = 36, kA8A9 = 47, kA10A11 = 48;

// A division asks for its fixed registers by the MAXQ68 classes: A[0] as
// 8 bits is class 11 (on MAXQ20 the class of LC[0] or LC[1]).
TEST_F(TaRules68ActionsTest, RoutineRegistersAreThoseOfTheMaxq68Classes) {
    UseConfig maxq68({"--core=MAXQ68"});
    EXPECT_EQ(Requested(286, Operator(2), {Reg(0), Reg(0)}, 7),
              "A[0], A[1], A[2], A[3], GR, LC[0], A[0]");
    EXPECT_EQ(Requested(288, Operator(5), {Reg(2), Reg(2)}, 7),
              "(A[1],A[0]), (A[3],A[2]), (A[5],A[4]), (A[7],A[6]), GR, LC[0], (A[1],A[0])");
    EXPECT_EQ(Requested(281, Operator(3), {Reg(1), Reg(1)}, 5), "A[0], A[1], A[2], LC[0], A[2]");
    // The loop counter of a shift is LC[0] or LC[1]; a 32-bit shift takes
    // LC[0].
    EXPECT_EQ(Requested(268, Operator(1), {Reg(0), Reg(0)}, 2), "LC[0], GR");
    EXPECT_EQ(Requested(272, Operator(5), {Reg(2), Reg(0)}, 1), "LC[0]");
    // Floating point reserves A[4]:A[5], A[6]:A[7], GR, LC[0] and LC[1].
    EXPECT_EQ(Requested(517, Operator(9), {Reg(17), Reg(18)}, 5),
              "(A[5],A[4]), (A[7],A[6]), GR, LC[0], LC[1]");
}

TEST_F(TaRules68ActionsTest, ArithmeticAsOnMaxq20) {
    UseConfig maxq68({"--core=MAXQ68"});
    const Row rows[] = {
        {250, 3, {Reg(1), Op(NewTaOpImmediate16(-5))}, "MOVE AP, #0x0; SUB #0x5 => A[0]"},
        {259,
         5,
         {Reg(2), Reg(2)},
         "MOVE AP, #0x0; ADD A[2]; MOVE AP, #0x1; ADDC A[3] => (A[1],A[0])"},
        {265,
         3,
         {Reg(1), Reg(0)},
         "MOVE AP, #0x1; AND #0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[1]; MOVE AP, "
         "#0x0; label; SLA; SDJNZ LC[0], ???DummyLabelName???; label => A[0]"},
        {272,
         5,
         {Reg(2), Op(NewTaOpImmediate8(3))},
         "MOVE LC[0], #0x3; MOVE AP, #0x0; LCALL ?UL_SHL_L03 => (A[1],A[0])"},
        {279,
         5,
         {Reg(2)},
         "MOVE AP, #0x0; CPL; ADD #0x1; MOVE AP, #0x1; CPL; ADDC #0x0 => (A[1],A[0])"},
        {281, 3, {Reg(kA4), Reg(kA5)}, "MOVE A[0], A[4]; MOVE A[1], A[5]; LCALL ?US_MUL_L02 => A[2]"},
        {282,
         5,
         {Reg(kA8A9), Reg(kA10A11)},
         "MOVE A[0], A[8]; MOVE A[1], A[9]; MOVE A[2], A[10]; MOVE A[3], A[11]; LCALL ?UL_MUL_L03 "
         "=> (A[5],A[4])"},
        // The 8-bit division widens both operands in A[0] and A[1].
        {286,
         2,
         {Reg(kA4Byte), Reg(kA5Byte)},
         "MOVE A[0], A[4]; MOVE A[1], A[5]; MOVE AP, #0x0; AND #0xFF; MOVE AP, #0x1; AND #0xFF; "
         "LCALL ?UC_DIV_L01 => A[0]"},
        {287, 3, {Reg(kA4), Reg(kA5)}, "MOVE A[0], A[4]; MOVE A[1], A[5]; LCALL ?SS_DIV_L02 => A[0]"},
        {288, 6, {Reg(2), Reg(2)}, "LCALL ?UL_DIV_L03 => (A[1],A[0])"},
        // The remainder is left in the second operand's register.
        {290, 4, {Reg(kA4), Reg(kA5)}, "MOVE A[0], A[4]; MOVE A[1], A[5]; LCALL ?US_DIV_L02 => A[1]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Operator(r.parst), r.inputs), r.code) << r.rule;
}

TEST_F(TaRules68ActionsTest, ConversionsAndFloatingPointAsOnMaxq20) {
    UseConfig maxq68({"--core=MAXQ68"});
    AsmOutput output;
    const Row rows[] = {
        {298, 4, {Reg(0)}, "MOVE AP, #0x0; AND #0xFF => A[0]"},
        {313, 3, {Reg(0)}, "MOVE GR, A[0]; MOVE A[0], GRXL => A[0]"},
        {319, 4, {Reg(2)}, " => A[0]"},
        {308, 28, {Reg(1)}, "MOVE AP, #0x0; SR => A[0]"},
        {516, 9, {Reg(17)}, "MOVE AP, #0x1; XOR #0x8000 => (A[1],A[0])"},
        {517, 9, {Reg(17), Reg(18)}, "LCALL ?F_ADD_L04 => (A[1],A[0])"},
        {514, 9, {Reg(17), Reg(18)}, "LCALL ?F_CMP_L04 => C"},
        {525, 9, {Reg(17)}, "LCALL ?F_F2UL_L04 => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Operator(r.parst), r.inputs), r.code) << r.rule;
}

// The word address of an auto object starts from SP, where MAXQ20 starts
// from DP[1]; an odd frame offset has no word address.
TEST_F(TaRules68ActionsTest, WordAddressOfAnAutoObjectFromSp) {
    UseConfig maxq68({"--core=MAXQ68"});
    TestLocation even(6), odd(5);
    for (int rule : {301, 307}) {
        EXPECT_EQ(Run(rule, Operator(28), {Node(Own(new ObjectCvm(43, 28, &even)))}),
                  "MOVE A[0], SP; MOVE AP, #0x0; ADD #LWRD(??? + 6 >> 1) => A[0]")
            << rule;
    }
    EXPECT_EQ(Errors([&] { Run(307, Operator(28), {Node(Own(new ObjectCvm(43, 28, &odd)))}); }),
              Internal("expected aligned address"));
}

TEST_F(TaRules68ActionsTest, ComparesAndBranchesAsOnMaxq20) {
    UseConfig maxq68({"--core=MAXQ68"});
    auto lts16 = [&](int32_t c) {
        return std::vector<Input>{Node(Compare(3), {Reg(1), Op(NewTaOpImmediate16(c))})};
    };
    struct Case {
        int rule;
        CgCvm* node;
        std::vector<Input> inputs;
        const char* code;
    };
    const Case cases[] = {
        {365, &jump_, lts16(-3), "MOVE AP, #0x0; XOR #0x8000; SUB #0x7FFD; SJUMP C, L1 => -"},
        {366, &jump_, lts16(-3), "MOVE AP, #0x0; XOR #0x8000; SUB #0x7FFD; SJUMP NC, L1 => -"},
        {338, &jump_, {Op(NewTaOpCond(TaCond::True))}, "SJUMP L1 => -"},
        {337, &jump_, {}, "SJUMP L1 => -"},
        {343, Compare(3), {Reg(1), Reg(1)}, "MOVE AP, #0x0; CMP A[1] => E"},
        {341, Compare(29), {Reg(1), Op(NewTaOpImmediate16(0))}, "MOVE AP, #0x0; AND #0x7FFF => Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.rule, c.node, c.inputs), c.code) << c.rule;
}

// A block argument matched as ARGBLOCKW copies through DP[1]; as ARGBLOCK
// through DP[0]. The registers are taken in request order: LC[1], the
// scratch register of a static source, the data pointer, GR.
TEST_F(TaRules68ActionsTest, BlockArgumentsChooseTheirDataPointer) {
    UseConfig maxq68({"--core=MAXQ68"});
    CgCvm* argument = Operator(3);
    Input list = Op(nullptr);
    EXPECT_EQ(Requested(490, argument, {list, Op(Label())}, 4), "LC[1], A[0], DP[0], GR");
    EXPECT_EQ(Requested(492, argument, {list, Op(Label())}, 4), "LC[1], A[0], DP[1], GR");
    EXPECT_EQ(Requested(494, argument, {list, Reg(1)}, 3), "LC[1], DP[0], GR");
    EXPECT_EQ(Requested(496, argument, {list, Reg(1)}, 3), "LC[1], DP[1], GR");
}

// A call with two stack arguments: each is pushed with PUSH when its list
// node is reduced, and the caller gives their space back after the call (the
// model releases it at the next jump); nothing goes through @--DP[1].
TEST_F(TaRules68ActionsTest, CallsPushTheirArgumentsAndTheCallerRemovesThem) {
    UseConfig maxq68({"--core=MAXQ68", "--code_model=s"});
    CallActionGenerator calls(&out_, usage_, cg_);
    TaRules20::testGenerator = &calls;
    auto* argend = Own(new CgCvm(2, 15, nullptr, nullptr));
    CgCvm* chain = argend;
    for (uint32_t i = 0; i < 2; ++i) {
        auto* argument = new CgParaCvm(44, 3, i, chain, Own(new CgCvm(43, 3, nullptr, nullptr)), false);
        argument->FunctionArgument()->SetStackPlacement(2, 0);
        chain = Own(argument);
    }
    NamedLabel f("f");
    auto* call = Own(new CgCallCvm(3, 3, nullptr, Own(new CgCvm(40, 20, nullptr, nullptr)), chain,
                                   nullptr, nullptr, nullptr, nullptr, {}, nullptr, nullptr, 0,
                                   false));
    CgCvm::SetParentLinks(call);
    calls.Stack().Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
    std::string code = Run(405, argend, {});
    code += "; " + Run(407, chain->First(), {Op(nullptr), Reg(1)});
    code += "; " + Run(407, chain, {Op(nullptr), Op(NewTaOpImmediate16(7))});
    code += "; " + Run(498, call, {Op(NewTaOpLabel(&f.label)), Op(nullptr)});
    code += "; " + Run(337, &jump_, {});
    EXPECT_EQ(code, " => -; PUSH A[0]; note CFA 2 => -; PUSH #0x7; note CFA 2 => -; "
                    "LCALL f => A[0]; POP NUL; note CFA -2; POP NUL; note CFA -2; SJUMP L1 => -");
    TaRules20::testGenerator = &generator_;
}

// The entry and exit of a function with nothing to save: an empty function
// ends with RET.
TEST_F(TaRules68ActionsTest, EmptyFunctionEndsWithRet) {
    UseConfig maxq68({"--core=MAXQ68"});
    CallActionGenerator function(&out_, usage_, cg_);
    TaRules20::testGenerator = &function;
    EXPECT_EQ(Run(12, &jump_, {}), " => -");
    EXPECT_EQ(Run(13, &jump_, {}), "RET => -");
    TaRules20::testGenerator = &generator_;
}

// Each switch rule handles one switch type; the interface chooses the type
// from the cases: none is Trivial, two far apart a compare chain, 32 dense
// ones an indexed table.
TEST_F(TaRules68ActionsTest, SwitchRulesCheckTheChosenType) {
    UseConfig maxq68({"--core=MAXQ68"});
    AsmOutput output;
    std::vector<int32_t> dense;
    for (int32_t v = 0; v < 32; ++v)
        dense.push_back(v);
    std::string wrong = Internal("wrong switch type");
    EXPECT_EQ(Errors([&] { Run(504, Switch(3, dense), {Reg(1)}); }), wrong);
    EXPECT_EQ(Errors([&] { Run(507, Switch(3, dense), {Reg(1)}); }), wrong);
    EXPECT_EQ(Errors([&] { Run(510, Switch(3, {0, 10}), {Reg(1)}); }), wrong);
    EXPECT_EQ(Errors([&] { Run(504, Switch(3, {0, 10}), {Reg(1)}); }), wrong);
    EXPECT_EQ(Errors([&] { Run(507, Switch(3, {}), {Reg(1)}); }), wrong);

    EXPECT_EQ(Run(504, Switch(3, {}), {Reg(1)}), "SJUMP ???DummyLabelName??? => -");
    EXPECT_EQ(Run(507, Switch(3, {0, 10}), {Reg(1)}),
              "MOVE AP, #0x0; CMP #0x0; SJUMP E, ???DummyLabelName???; CMP #0xA; SJUMP E, "
              "???DummyLabelName???; SJUMP ???DummyLabelName??? => -");
    std::string table;
    EXPECT_EQ(Errors([&] { table = Run(510, Switch(3, dense), {Reg(1)}); }), "");
    EXPECT_EQ(table.substr(0, 15), "MOVE AP, #0x0; ") << table;
}

// Longer block copies: DPC set for code access, the destination in DP[0]
// (bytes) or DP[1] (words) and in the result, the source in BP, the count
// in LC[1], and the routine of the address kind.
TEST_F(TaRules68ActionsTest, BlockCopies) {
    AsmOutput output;
    struct Case {
        int rule;
        CgCvm* node;
        const char* code;
    };
    const Case cases[] = {
        {614, Block(10, 27),
         "MOVE DPC, #0x18; MOVE A[2], A[0]; MOVE DP[0], A[0]; MOVE BP, A[1]; MOVE LC[1], #0xA; "
         "LCALL ?move_long_b => A[2]"},
        {645, Block(10, 28),
         "MOVE DPC, #0x58; MOVE A[2], A[0]; MOVE DP[1], A[0]; MOVE BP, A[1]; MOVE LC[1], #0x5; "
         "LCALL ?move_long_w => A[2]"},
    };
    for (std::vector<const char*> options :
         {std::vector<const char*>{"--core=MAXQ68"},
          std::vector<const char*>{"--core=MAXQ68", "--place_const_in_code"}}) {
        UseConfig config(options);
        for (const Case& c : cases)
            EXPECT_EQ(Run(c.rule, c.node, {Reg(1), Reg(1)}), c.code) << c.rule;
    }
    UseConfig maxq68({"--core=MAXQ68"});
    EXPECT_EQ(Requested(615, Block(10, 28), {Reg(1), Reg(1)}, 7),
              "LC[0], LC[1], DP[1], BP, OFFS, CP, A[2]");
    // One byte: no DPC set-up.
    EXPECT_EQ(Run(565, Block(1, 27), {Reg(1), Reg(1)}),
              "MOVE DP[0], A[1]; MOVE GR, @DP[0]; MOVE DP[0], A[0]; MOVE @DP[0], GR => -");
}

} // namespace
