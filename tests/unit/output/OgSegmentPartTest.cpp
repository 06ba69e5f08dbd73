// Segment parts: their items and offsets, inline assembler, assembly against
// the inserted sizes, and what they enter into the module tables.
#include "output_support.h"

#include "output/OgSourceLineSequence.h"
#include "parser/qor_specific/PaQorViews.h"

#include <gtest/gtest.h>

namespace {

// A symbol that only has a name.
class NamedSymbol : public PaSymbol {
public:
    explicit NamedSymbol(const char* name) : name_(name) {}
    const char* Name() override { return name_; }
    bool IsGlobal() override { return true; }

private:
    const char* name_;
};

class SegmentPartTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        output = std::make_unique<OgOutputConcrete>(TestSettings(factory));
        output->StartModule(OgModuleRecord());
    }
    FakeAssembler& Asm() { return *factory.last; }
    OgSegmentPartConcrete* Part(OgSegmentPart* part) {
        return dynamic_cast<OgSegmentPartConcrete*>(part);
    }
    OgSegmentPartConcrete* Code() {
        return Part(output->NewSegmentPart("CODE", 1, OgSegmentConstants::CODE, 2, 0));
    }

    FakeAssemblerFactory factory;
    std::unique_ptr<OgOutputConcrete> output;
};

TEST(SegmentTextTest, Normalizing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"NOP", "NOP"},
        {"\tMOVE\tA[0]", "        MOVE    A[0]"},
        {"  X", "        X"},
        {"        NOP\tX", "        NOP     X"},
        {"\tDB\t'a\tb'", "        DB      'a\tb'"},
        {"\tDB\t\"x\"\t1", "        DB      \"x\"\t1"},
        {"\tA/B\tC", "        A/B\tC"},
    };
    for (const auto& [text, normal] : cases)
        EXPECT_EQ(OgNormalizeText(text), normal) << text;
}

TEST(SegmentTextTest, TypeNames) {
    EXPECT_EQ(OgSegmentConstants::AsmName(0), "UNTYPED");
    EXPECT_EQ(OgSegmentConstants::AsmName(8), "FARCONST");
    EXPECT_EQ(OgSegmentConstants::AsmName(16), "REGISTER");
    EXPECT_THROW(OgSegmentConstants::AsmName(17), MsConsoleException);
}

TEST_F(SegmentPartTest, OriginsModesAndSizes) {
    OgSegmentPartConcrete* part = Code();
    part->AddText("\tBYTES=6", 6);
    part->Org(2); // below the size: the size stays
    EXPECT_EQ(part->Size(), 6u);
    part->AddText("\tNOP", 2);
    part->SetModeDirective(0); // the current mode: nothing
    part->SetModeDirective(1);
    part->SetModeDirective(0 + 1);
    EXPECT_THROW(part->SetModeDirective(7), MsConsoleException); // no text for mode 7
    part->Org(20); // above the size: the size grows without an item after it
    EXPECT_EQ(part->Size(), 20u);
    EXPECT_EQ(part->ItemTexts(), (std::vector<std::string>{"        BYTES=6", "\tORG 2",
                                                           "        NOP", "\tMODE1", "\tORG 20"}));
    EXPECT_EQ(part->ItemOffsets(), (std::vector<uint32_t>{0, 2, 2, 4, 20, 20}));
}

TEST_F(SegmentPartTest, InlineAssembler) {
    OgSegmentPartConcrete* part = Code();
    OgIdVector frame;
    OgAsmLabelConcrete* f = output->ModuleLabel("f");
    part->DefineFunction(f, 0, frame, frame, frame, false, false, false, 0);
    uint32_t size = part->AddInlineAssembler("L1: BYTES=3\nL2:\n\n9x: BYTES=5\n\tBYTES=1");
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(part->ItemTexts(), (std::vector<std::string>{"        BYTES=3", "        9x: BYTES=5",
                                                           "        BYTES=1"}));
    // The labels are used and placed at the item that follows them.
    OgOutputConcrete::CompletedModule done = output->CompleteModule();
    (void)done;
    OgModuleLabels& labels = output->Labels();
    EXPECT_TRUE(labels.UseLabel("L1")->IsUsed());
    EXPECT_EQ(labels.FindLabel(labels.UseLabel("L1")).offset, 0u);
    EXPECT_EQ(labels.FindLabel(labels.UseLabel("L2")).offset, 3u);
    EXPECT_EQ(labels.UseLabel("9x"), nullptr);
    EXPECT_TRUE(output->Functions().HasInlineAsm(f));
}

TEST_F(SegmentPartTest, InlineStatementOperands) {
    NamedSymbol symbol("var");
    OgInlineAssemblerStatement statement;
    statement.text = "MOVE A[0], #@1 + @2 + @3";
    statement.operands = {{&symbol, 0, 12, 2}, {&symbol, 6, 17, 2}, {nullptr, -4, 22, 2}};
    EXPECT_EQ(OgInlineStatementText(statement, *output), "MOVE A[0], #var + var + 6 + -4");
    EXPECT_EQ(output->MeasureInlineStatement(statement, 0), 2u);
}

TEST_F(SegmentPartTest, RequireOnce) {
    OgSegmentPartConcrete* part = Code();
    OgAsmLabelConcrete* routine = output->ExternalDataLabel("?cstart_init_zero");
    part->Require(routine);
    part->Require(routine);
    EXPECT_EQ(part->ItemTexts(), std::vector<std::string>{"\tREQUIRE ?cstart_init_zero"});
    EXPECT_TRUE(routine->IsUsed());
}

TEST_F(SegmentPartTest, AssemblingChecksTheInsertedSizes) {
    OgSegmentPartConcrete* common =
        Part(output->NewCommonSegmentPart("COMMON", 1, 16, OgSegmentConstants::DATA, 0));
    common->AddText("\tBYTES=2", 2);
    common->Org(8);
    common->SetModeDirective(1);
    common->AddText("\tBYTES=4", 4);
    OgSegmentPartConcrete* code = Code();
    OgIdVector frame;
    code->DefineFunction(output->ModuleLabel("f"), 0, frame, frame, frame, false, false, false, 0);
    code->AddInlineAssembler("BYTES=2 ODD");
    code->AddInlineAssembler("BYTES=3 ODD");
    code->AddText("\tNOP", 2);
    OgOutputConcrete::CompletedModule done = output->CompleteModule();

    // A common part assembles from its origin; ORG and mode items are not
    // assembled.
    common->RunAssembler();
    ASSERT_EQ(Asm().assembled.size(), 2u);
    EXPECT_EQ(Asm().assembled[0].start, 16u);
    EXPECT_EQ(Asm().assembled[1].start, 8u);
    EXPECT_EQ(Asm().assembled[1].segment, common->Number());

    // Inline lines that assemble to another size are each reported once;
    // assembly goes on.
    code->RunAssembler();
    ASSERT_EQ(messages->texts.size(), 2u);
    EXPECT_EQ(messages->texts[0],
              "Og010: Inline assembler instruction does not have a unique size: \"        "
              "BYTES=2 ODD\"\n");
    EXPECT_EQ(Asm().assembled.size(), 5u);

    // A compiler line that does so is an internal error.
    OgSegmentPartConcrete* broken = Code();
    broken->AddText("\tBYTES=2 ODD", 2);
    EXPECT_THROW(broken->RunAssembler(), MsConsoleException);
    (void)done;
}

TEST_F(SegmentPartTest, FunctionsCallsAndTheModuleTables) {
    OgSegmentPartConcrete* part = Code();
    OgIdVector args, enter, local, callerFrame, calleeArgs;
    args.Set(0u, 2);
    local.Set(1u, 9);
    calleeArgs.Set(0u, 6);
    OgAsmLabelConcrete* f = output->ModuleLabel("f");
    OgAsmLabelConcrete* g = output->ExternalFunctionLabel("g");
    part->AddText("\tBYTES=4", 4);
    part->DefineFunction(f, 7, args, enter, local, true, false, true, 2);
    part->AddText("\tNOP", 2);
    part->AddCall(callerFrame, g, calleeArgs);
    part->AddIndirectCall(callerFrame, calleeArgs);
    part->AddText("\tNOP", 2);
    // A call needs a function defined in the part before it.
    OgSegmentPartConcrete* data = Code();
    EXPECT_THROW(data->AddCall(callerFrame, g, calleeArgs), MsConsoleException);
    output->CompleteModule();

    OgModuleFunctionsConcrete& functions = output->Functions();
    EXPECT_EQ(functions.GetFunctionNumber(f), 0);
    EXPECT_EQ(functions.GetModuleFlags(), 5);
    EXPECT_TRUE(functions.HasDirectCalls(f));
    EXPECT_TRUE(functions.HasIndirectCalls(f));
    EXPECT_EQ(functions.GetLocMax(f).Get(1u), 9u);
    ASSERT_EQ(functions.GetCalls(f).size(), 2u);
    EXPECT_EQ(functions.GetCalls(f)[0].offset, 6u); // after the function's first item
    // The callee is an external function; the call raises its argument frame.
    EXPECT_TRUE(functions.IsKnownFunction(g));
    EXPECT_EQ(functions.GetArgFrame(g).Get(0u), 6u);
    // The function's label sits at its item plus the adjustment.
    EXPECT_EQ(output->Labels().FindLabel(f).offset, 6u);
}

} // namespace
