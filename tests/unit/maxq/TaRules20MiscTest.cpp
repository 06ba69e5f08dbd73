// The MAXQ20 rules of intrinsics, switches, structure copies and I/O bits,
// and the switch lowerings they hand switches to.
#include "maxq/rules20_fixture.h"

#include "backend/BeSegments.h"
#include "codegen/CgFunctionInfo.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaSwitchType.h"

namespace {

class TaRules20MiscTest : public Rules20ActionFixture {
protected:
    CgCvm* Plain(int32_t parst) { return Own(new CgCvm(1, parst, nullptr, nullptr)); }
    // An argument list node (ARG8, ARG16, ARG32) over the list and the value.
    Input Arg(Input list, Input value) {
        return Node(Own(new CgCvm(44, 3, nullptr, nullptr)), {std::move(list), std::move(value)});
    }
    Input End() { return Node(Own(new CgCvm(2, 15, nullptr, nullptr))); }
    // A block copy of n bytes; its pointer parst and the source's.
    CgCvm* Block(uint32_t n, int32_t parst, int32_t sourceParst) {
        auto* destination = Own(new CgCvm(43, parst, nullptr, nullptr));
        auto* source = Own(new CgCvm(43, sourceParst, nullptr, nullptr));
        auto* node = Own(new CgMoveLongCvm(parst, false, nullptr, n, 1, false, nullptr, nullptr,
                                           nullptr, nullptr));
        node->SetFirst(destination);
        node->SetSecond(source);
        return node;
    }
    // A read or write of bit b of an I/O register, with a constant offset
    // when `offset`.
    CgCvm* Bit(int32_t kind, uint32_t b, bool offset) {
        CgCvm* io = Own(new CgCvm(39, 18, nullptr, nullptr));
        if (offset)
            io = Own(new CgCvm(30, 18, io, Own(new CgCvm(39, 3, nullptr, nullptr))));
        auto* node = Own(new CgBitCvm(kind, true, nullptr, 3, nullptr, b, 1, nullptr, nullptr));
        node->SetFirst(io);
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
};

TEST_F(TaRules20MiscTest, Intrinsics) {
    UseConfig maxq20({});
    struct Row {
        int rule;
        std::vector<Input> inputs;
        const char* code;
    };
    const Row rows[] = {
        {381, {End()}, "NOP => -"},
        {384, {End()}, "MOVE IC.0, #0x0 => -"},
        {383, {End()}, "MOVE IC.0, #0x1 => -"},
        {385, {End()}, "MOVE IC.1, #0x0 => -"},
        {389, {End()}, "MOVE M8[15].0, #0x1 => -"},
        // The bytes are swapped in place.
        {382, {Arg(End(), Reg(1))}, "MOVE AP, #0x0; XCH => A[0]"},
        {387, {End()}, "MOVE A[0], M8[6] => A[0]"},
        {388, {Arg(End(), Op(NewTaOpImmediate8(3)))}, "MOVE M8[6], #0x3 => -"},
        {388, {Arg(End(), Reg(0))}, "MOVE M8[6], A[0] => -"},
        // Float intrinsics work on the high word: sign, exponent, mantissa.
        {517, {Arg(End(), Reg(2))}, "MOVE AP, #0x1; AND #0x7FFF => (A[1],A[0])"},
        {515, {Arg(End(), Reg(2))}, "MOVE AP, #0x1; AND #0x807F; OR #0x3F00 => (A[1],A[0])"},
        {514, {Arg(End(), Reg(2))},
         "MOVE A[2], A[1]; MOVE AP, #0x2; SRA4; SRA4; RLC; SUB #0x7E => A[2]"},
        {516, {Arg(Arg(End(), Op(NewTaOpImmediate8(3))), Reg(2))},
         "MOVE A[2], A[1]; MOVE AP, #0x2; SRA4; SRA4; RLC; ADD #0x3; AND #0xFF; SLA4; SLA2; "
         "SLA; MOVE AP, #0x1; AND #0x807F; OR A[2] => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Plain(3), r.inputs), r.code) << r.rule;
}

TEST_F(TaRules20MiscTest, StructureCopies) {
    AsmOutput output;
    struct Row {
        int rule;
        std::vector<const char*> options;
        CgCvm* node;
        std::vector<Input> inputs;
        const char* code;
    };
    auto reg16 = [] { return Reg(1); };
    const Row rows[] = {
        // One byte through GR, read directly or through the utility routine
        // when constants may lie in code.
        {553, {}, Block(1, 27, 27), {reg16(), reg16()},
         "MOVE DPC, #0x18; MOVE DP[0], A[1]; MOVE GR, @DP[0]; MOVE DP[0], A[0]; "
         "MOVE @DP[0], GR => -"},
        {553, {"--place_const_in_code", "--code_model=s"}, Block(1, 27, 27), {reg16(), reg16()},
         "MOVE DPC, #0x18; MOVE DP[0], A[1]; LCALL ?UTIL_MOVE_DP0; MOVE DP[0], A[0]; "
         "MOVE @DP[0], GR => -"},
        // Longer blocks: LC[1] counts bytes, or words for word addresses.
        {617, {}, Block(10, 27, 27), {reg16(), reg16()},
         "MOVE DPC, #0x8; MOVE A[2], A[0]; MOVE DP[0], A[0]; MOVE BP, A[1]; "
         "MOVE LC[1], #0xA; LCALL ?move_long => A[2]"},
        {617, {}, Block(10, 28, 28), {reg16(), reg16()},
         "MOVE DPC, #0x1C; MOVE A[2], A[0]; MOVE DP[0], A[0]; MOVE BP, A[1]; "
         "MOVE LC[1], #0x5; LCALL ?move_long => A[2]"},
        // A source that may lie in code space, by the code model.
        {617, {"--place_const_in_code", "--code_model=s"}, Block(10, 27, 27),
         {reg16(), reg16()},
         "MOVE DPC, #0x8; MOVE A[2], A[0]; MOVE DP[0], A[0]; MOVE BP, A[1]; "
         "MOVE LC[1], #0xA; LCALL ?move_long_c => A[2]"},
        {617, {"--place_const_in_code"}, Block(10, 27, 27), {reg16(), reg16()},
         "MOVE DPC, #0x8; MOVE A[2], A[0]; MOVE DP[0], A[0]; MOVE BP, A[1]; "
         "MOVE LC[1], #0xA; LCALL ?move_long_l => A[2]"},
    };
    for (const Row& r : rows) {
        UseConfig config(r.options);
        EXPECT_EQ(Run(r.rule, r.node, r.inputs), r.code) << r.rule;
    }
}

TEST_F(TaRules20MiscTest, IoBits) {
    UseConfig maxq20({});
    auto io = [] { return Op(NewTaOpIo(0x20, 16)); };
    struct Row {
        int rule;
        CgCvm* node;
        std::vector<Input> inputs;
        const char* code;
    };
    const Row rows[] = {
        // A low bit is read with MOVE C, a high one through the accumulator.
        {518, Bit(41, 3, false), {io()},
         "MOVE A[0], #0x0; MOVE C, M0[16].3; MOVE AP, #0x0; ADDC #0x0 => A[0]"},
        {520, Bit(41, 11, false), {io()},
         "MOVE A[0], M0[16]; MOVE AP, #0x0; MOVE C, #0x0; OR Acc.11; MOVE A[0], #0x0; "
         "ADDC #0x0 => A[0]"},
        // The offset form addresses the high byte.
        {519, Bit(41, 3, true), {io()},
         "MOVE A[0], M0[16]; MOVE AP, #0x0; MOVE C, #0x0; OR Acc.11; MOVE A[0], #0x0; "
         "ADDC #0x0 => A[0]"},
        // Any non-zero constant sets the bit.
        {530, Bit(59, 3, false), {io(), Op(NewTaOpImmediate8(5))}, "MOVE M0[16].3, #0x1 => -"},
        {532, Bit(59, 12, false), {io(), Op(NewTaOpImmediate16(0))},
         "MOVE C, #0x0; MOVE A[0], M0[16]; MOVE AP, #0x0; MOVE Acc.12, C; MOVE M0[16], A[0] => -"},
        {534, Bit(59, 2, false), {io(), Reg(0)},
         "MOVE AP, #0x0; AND #0xFF; MOVE AP, #0x0; SRA; MOVE A[0], M0[16]; MOVE Acc.2, C; "
         "MOVE M0[16], A[0] => -"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, r.node, r.inputs), r.code) << r.rule;
}

// A switch view over named labels: the case values as the back end holds
// them (ascending as unsigned numbers of the width), then the default.
class Cases : public TaSwitchStat {
public:
    Cases(int32_t width, std::vector<uint32_t> values) : width_(width), values_(std::move(values)) {
        for (uint32_t v : values_)
            labels_.push_back(std::make_unique<NamedLabel>("L" + std::to_string(v)));
        FindNegativeStart();
    }
    uint32_t Count() const override { return uint32_t(values_.size()); }
    uint32_t CaseValue(uint32_t i) const override { return values_[i]; }
    EbkLabel* CaseLabel(uint32_t i) const override { return &labels_[i]->label; }
    EbkLabel* DefaultLabel() const override { return &default_.label; }
    int32_t ValueWidth() const override { return width_; }

private:
    int32_t width_;
    std::vector<uint32_t> values_;
    std::vector<std::unique_ptr<NamedLabel>> labels_;
    mutable NamedLabel default_{"D"};
};

std::string Table(TaSwitchTypeIndexedTable& type, const TaSwitchStat& stat) {
    RecordingContainer out;
    type.EmitTable(&out, stat);
    return out.Joined();
}

TEST_F(TaRules20MiscTest, TableTypesApplyWhenHolesAreFewerThanCases) {
    UseConfig maxq20({});
    TaSwitchTypeIndexedTable u16(16, false), s8(8, true), u8(8, false);
    Cases dense(16, {1, 2, 3});
    EXPECT_TRUE(u16.IsApplicable(dense));
    EXPECT_EQ(Table(u16, dense), "DC16 D/2; DC16 L1/2; DC16 L2/2; DC16 L3/2");
    // Base 5, four entries, one hole.
    Cases holed(16, {5, 6, 8});
    EXPECT_TRUE(u16.IsApplicable(holed));
    EXPECT_EQ(Table(u16, holed), "DC16 L5/2; DC16 L6/2; DC16 D/2; DC16 L8/2");
    // Nine holes for two cases; a table of another width never applies.
    EXPECT_FALSE(u16.IsApplicable(Cases(16, {0, 10})));
    EXPECT_FALSE(u8.IsApplicable(dense));
    // Signed bytes -2, -1 and 1 are held as 1, 0FEh, 0FFh.
    Cases negative(8, {1, 0xFE, 0xFF});
    EXPECT_EQ(negative.NegativeStart(), 1u);
    EXPECT_TRUE(s8.IsApplicable(negative));
    EXPECT_EQ(Table(s8, negative), "DC16 L254/2; DC16 L255/2; DC16 D/2; DC16 L1/2");
    // Unsigned, the same bytes span 1 to 255.
    EXPECT_FALSE(u8.IsApplicable(negative));
    std::vector<uint32_t> all;
    for (uint32_t v = 0; v < 32; ++v)
        all.push_back(v);
    Cases full(16, all);
    RecordingContainer words;
    u16.EmitTable(&words, full);
    ASSERT_EQ(words.lines.size(), 32u);
    EXPECT_EQ(words.lines.back(), "DC16 L31/2");
}

TEST_F(TaRules20MiscTest, CompareChainsAndJumps) {
    UseConfig maxq20({});
    RecordingContainer out;
    TaSwitchTypeIf::GenerateCompareChain(&out, Cases(16, {0, 10}), GetTaOpReg(3, 16));
    EXPECT_EQ(out.Joined(), "MOVE AP, #0x3; CMP #0x0; SJUMP E, L0; CMP #0xA; SJUMP E, L10; "
                            "SJUMP D");
    out.Clear();
    // Two compares per case on 32 bits.
    TaSwitchTypeIf::GenerateCompareChain(&out, Cases(32, {0x12345}), NewTaOpRegPair(2));
    EXPECT_EQ(out.Joined(), "MOVE AP, #0x2; CMP #0x2345; SJUMP NE, ???DummyLabelName???; "
                            "MOVE AP, #0x3; CMP #0x1; SJUMP E, L74565; label; SJUMP D");
    out.Clear();
    TaSwitchTypeTrivial trivial;
    Cases none(16, {});
    EXPECT_TRUE(trivial.IsApplicable(none));
    trivial.Generate(&out, none);
    EXPECT_EQ(out.Joined(), "SJUMP D");
}

TEST_F(TaRules20MiscTest, CostsChooseTheLowering) {
    UseConfig maxq20({});
    AsmOutput output;
    TaSwitchTypeTrivial trivial;
    TaSwitchTypeIf chain;
    TaSwitchTypeIndexedTable u16(16, false), s16(16, true);
    std::vector<TaSwitchType*> types{&trivial, &chain, &u16, &s16};
    // (1 select + 2 per case + 1 jump) / 2.
    EXPECT_EQ(chain.TimeCost(Cases(16, {1, 2, 3})), 4u);
    EXPECT_EQ(TCgInterface::ChooseSwitchType(types, Cases(16, {0, 10}), false), &chain);
    EXPECT_EQ(TCgInterface::ChooseSwitchType(types, Cases(16, {}), false), &trivial);
    std::vector<uint32_t> all;
    for (uint32_t v = 0; v < 32; ++v)
        all.push_back(v);
    // Equal costs: the unsigned table, registered first.
    EXPECT_EQ(TCgInterface::ChooseSwitchType(types, Cases(16, all), false), &u16);
}

TEST_F(TaRules20MiscTest, TableJumps) {
    UseConfig maxq20({});
    AsmOutput output;
    TaSwitchTypeIndexedTable u16(16, false), s8(8, true);
    // Base 5: the value is checked against both ends, then read through the
    // table's code word address (bit 15 marks code); the large code model
    // reaches the utility routine with FARCALL.
    RecordingContainer out;
    u16.GenerateTableJump(&out, Cases(16, {5, 6, 8}), GetTaOpReg(0, 16));
    EXPECT_EQ(out.Joined(),
              "MOVE AP, #0x0; SUB #0x5; SJUMP C, D; label; SUB #0x4; SJUMP NC, D; "
              "ADD #LWRD((???DummyLabelName??? >> 1 & 0x3FFF | 0x8000) + 4); MOVE DPC, #0x1C; "
              "MOVE DP[0], A[0]; FARCALL ?UTIL_MOVE_DP0, #0x0; MOVE DP[0], #0x0; SJUMP GR");
    out.Clear();
    // A signed byte is widened through GR; a negative base keeps the sign
    // test.
    s8.GenerateTableJump(&out, Cases(8, {1, 0xFE, 0xFF}), GetTaOpReg(2, 8));
    std::string start = "MOVE GR, A[2]; MOVE A[2], GRXL; MOVE AP, #0x2; SUB #0xFFFE; SJUMP NC, "
                        "???DummyLabelName???; SJUMP S, D; label; SUB #0x4; SJUMP NC, D;";
    EXPECT_EQ(out.Joined().substr(0, start.size()), start);
    EXPECT_EQ(Errors([&] { u16.GenerateTableJump(&out, Cases(32, {1, 2}), NewTaOpRegPair(0)); }),
              Internal("Table switch long not implemented"));
}

class TableFunction : public PaFunctionSymbol {
public:
    const char* Name() override { return "f"; }
};

// The table jump goes into a function's graph and leaves a switch node there;
// when the function is emitted, the lowering that made the node writes one
// code word address per entry, the default in the holes, at the size the
// layout gave the node. A signed byte table is read at 8 bits: -2 and -1 come
// first.
TEST_F(TaRules20MiscTest, SwitchTablesAreWrittenWhenTheFunctionIsEmitted) {
    UseConfig maxq20({});
    AsmOutput asmOutput;
    struct Case {
        const char* name;
        int32_t width;
        bool isSigned;
        std::vector<int32_t> values;
        // The entries by case index, D the default.
        std::vector<const char*> entries;
    } cases[] = {
        {"unsigned words from 5", 16, false, {5, 6, 8}, {"0", "1", "D", "2"}},
        {"unsigned bytes from 0", 8, false, {0, 2, 3}, {"0", "D", "1", "2"}},
        {"signed bytes around 0", 8, true, {1, 0xFE, 0xFF}, {"1", "2", "D", "0"}},
        {"signed words", 16, true, {0, 1, 0xFFFF}, {"2", "0", "1"}},
    };
    for (const Case& c : cases) {
        EbkHandler driver;
        driver.SetOutputGenerator(&asmOutput.Output());
        driver.SetInstructionHandler(new TEbkInstructionHandler);
        TableFunction function;
        BeSegment code{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
        EbkGraph* graph = driver.CreateGraph(&function, nullptr, &code, nullptr, nullptr, 0,
                                             new BeStackUsage(nullptr), 0, 0, 0, {});
        std::vector<std::unique_ptr<CgLabelCvm>> targets;
        CgSwitchTableInsert description(c.values.size());
        for (int32_t v : c.values) {
            targets.push_back(std::make_unique<CgLabelCvm>(0));
            description.InsertCase(targets.back().get(), SsValue::FromInt(MaxqScalarType(3), v));
        }
        targets.push_back(std::make_unique<CgLabelCvm>(0));
        description.InsertDefault(targets.back().get());

        TaSwitchTypeIndexedTable lowering(c.width, c.isSigned);
        TaSwitchStatBe stat(&description, c.width);
        ASSERT_TRUE(lowering.IsApplicable(stat)) << c.name;
        lowering.GenerateTableJump(graph, stat, GetTaOpReg(0, c.width));
        for (const auto& target : targets) {
            graph->NewLabelNode(target->Label());
            auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
            ret->SetFlags(TaInstr::kReturn);
            graph->SendInstruction(ret);
        }
        graph->SetDone(false);
        ASSERT_EQ(Errors([&] { graph->GenerateCode(driver); }), "") << c.name;

        auto name = [&](const char* entry) {
            size_t i = entry[0] == 'D' ? targets.size() - 1 : size_t(entry[0] - '0');
            return targets[i]->Label()->nameObject->Name();
        };
        std::string expected;
        for (const char* entry : c.entries)
            expected += OgNormalizeText("\tDC16\t" + name(entry) + "/2") + "\n";
        std::string table;
        uint32_t bytes = 0;
        auto* part = dynamic_cast<OgSegmentPartConcrete*>(driver.CurrentSegmentPart());
        ASSERT_NE(part, nullptr);
        std::vector<std::string> texts = part->ItemTexts();
        std::vector<uint32_t> offsets = part->ItemOffsets();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find("DC16") != std::string::npos) {
                table += texts[i] + "\n";
                bytes += offsets[i + 1] - offsets[i];
            }
        EXPECT_EQ(table, expected) << c.name;
        EXPECT_EQ(bytes, 2 * c.entries.size()) << c.name;
        delete graph;
    }
}

// A switch node that no table lowering made has no table to write.
TEST_F(TaRules20MiscTest, SwitchNodesWithoutTheirLoweringAreReported) {
    UseConfig maxq20({});
    AsmOutput asmOutput;
    OgSegmentPart* part = asmOutput.NewPart();
    EbkHandler driver;
    driver.SetOutputGenerator(&asmOutput.Output());
    TableFunction function;
    BeSegment code{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    EbkGraph* graph = driver.CreateGraph(&function, nullptr, &code, nullptr, nullptr, 0,
                                         new BeStackUsage(nullptr), 0, 0, 0, {});
    CgLabelCvm target(0);
    CgSwitchTableInsert description(0);
    description.InsertDefault(&target);
    TaSwitchTypeIf chain;
    TEbkInstructionHandler handler;
    for (uintptr_t creator :
         {uintptr_t(0), reinterpret_cast<uintptr_t>(static_cast<TaSwitchType*>(&chain))}) {
        EbkSwitchNode* node =
            graph->NewSwitchNode(description, creator, false, nullptr, 0, nullptr, false)
                ->AsSwitchNode();
        EXPECT_EQ(Errors([&] { handler.EmitSwitchTable(*part, *node); }),
                  "[TEbkInstructionHandler::EmitSwitchTable]: switch table without its lowering");
    }
    EXPECT_EQ(part->Size(), 0u);
    delete graph;
}

} // namespace
