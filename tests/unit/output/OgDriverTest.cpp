// The output driver: the order of events an output sees, the label finder,
// the order of segment parts and the completion of a module.
#include "output_support.h"

#include "output/OgMemoryUsage.h"
#include "output/OgSourceLineSequence.h"
#include "output/OgSubSystem.h"
#include "parser/DiBlock.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The "Og" family is registered before any test starts the console.
class OgMessagesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterOgMessages(); }
};
::testing::Environment* const kOgMessages =
    ::testing::AddGlobalTestEnvironment(new OgMessagesEnvironment);

class DriverTest : public OutputTest {
protected:
    void Open(OgSettingsConcrete settings, OgModuleRecord record = OgModuleRecord()) {
        output = std::make_unique<OgOutputConcrete>(settings);
        output->StartModule(record);
    }
    void Open() { Open(TestSettings(factory)); }
    FakeAssembler& Asm() { return *factory.last; }
    OgNormalSegmentPart* Normal(const std::string& name, int sortKind = 2) {
        return dynamic_cast<OgNormalSegmentPart*>(
            output->NewSegmentPart(name, 2, OgSegmentConstants::CODE, sortKind, 0));
    }
    std::vector<std::string> Names(const std::vector<OgSegmentPartConcrete*>& parts) {
        std::vector<std::string> names;
        for (OgSegmentPartConcrete* part : parts)
            names.push_back(part->Name() + "#" + std::to_string(part->Number()));
        return names;
    }

    FakeAssemblerFactory factory;
    std::unique_ptr<OgOutputConcrete> output;
    OgSourceLineSequence lines;
};

// Runs first: the module must end without any error so far in the process.
TEST_F(DriverTest, TheObjectFileFollowsTheAssembly) {
    ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0) << "must run before any error is reported";
    std::string name = (std::filesystem::path(::testing::TempDir()) /
                        ("driver" + std::to_string(::getpid()) + ".r66")).string();
    OgSettingsConcrete settings = TestSettings(factory);
    settings.objectFileName = name;
    Open(settings);
    OgSegmentPart* part = Normal("CODE");
    part->AddText("\tNOP", 2);
    output->EndModule(true, true);
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_FALSE(output->ModuleOpen());
    // The parts were assembled at their offsets before the object output.
    ASSERT_EQ(Asm().assembled.size(), 1u);
    EXPECT_EQ(Asm().assembled[0].text, "        NOP");
}

TEST_F(DriverTest, EventsOfOneModule) {
    Open();
    OgAsmLabelConcrete* zeta = output->ExternalDataLabel("zeta");
    output->ExternalDataLabel("alpha"); // never used: no number, no event
    OgAsmLabelConcrete* beta = output->ExternalFunctionLabel("beta");
    output->UseLabelByName("zeta"); // the first used external gets number 0
    OgAsmLabelConcrete* f = output->ModuleLabel("f");
    OgAsmLabelConcrete* g = output->ModuleLabel("g");
    OgAsmLabelConcrete* h = output->ModuleLabel("h");
    f->AsmName();
    h->AsmName();
    output->DeclareSegment("ZZZ");
    output->DeclareSegment("CODE");

    auto statement = Statement(lines, 5, 6);
    OgSegmentPart* part = Normal("CODE");
    OgIdVector frame;
    part->DefineFunction(f, 0, frame, frame, frame, false, false, false, 0);
    part->AddStatement(statement.get(), 0);
    part->AddCallFrameInfo(0, OgCallFrameInfo());
    part->AddText("\tNOP", 2);
    part->AddCall(frame, beta, frame);
    part->SetModeDirective(1);
    part->PlaceLabel(g, 0); // placed, never used: declared but not defined in the part
    part->Org(8);
    part->AddMarkedCallFrameInfo(8, OgCallFrameInfo());
    // A second block at the same offset (shared code's conditional block
    // beside its picker) is kept too, after the first.
    part->AddCallFrameInfoWithLabels(8, {OgLabelSource{"f"}}, OgCallFrameInfo());
    part->AddText("\tBYTES=3", 3);
    part->PlaceLabel(h, 0);

    OgOutputConcrete::CompletedModule done = output->CompleteModule();
    RecordingFilter filter;
    output->EmitModule(done.parts, true, filter);
    EXPECT_EQ(filter.events, (std::vector<std::string>{
                                 "ModuleBegin mod 1",
                                 "SegmentDeclaration CODE#1 0",
                                 "SegmentDeclaration none 1",
                                 "ExternalLabel zeta 0",
                                 "ExternalLabel beta 1",
                                 "ExternalsDone",
                                 "LabelDeclaration f CODE#1 0 0",
                                 "LabelDeclaration g CODE#1 8 0",
                                 "LabelDeclaration h CODE#1 11 0",
                                 "DeclarationsDone",
                                 "SourcePosition 4",
                                 "RelocatableSegmentBegin CODE#1 2 2 0 0",
                                 "LabelDefinition f",
                                 "DoCallFrameInfo 0 0",
                                 // The statement information of the block at 0.
                                 "StatementInfo",
                                 "StatementMarker 5",
                                 "InstructionLine         NOP 2",
                                 "CallSiteInfo f beta",
                                 "ModeDirective 1",
                                 "Origin 8",
                                 "DoCallFrameInfo 1 0",
                                 "DoCallFrameInfo 0 1",
                                 "InstructionLine         BYTES=3 3",
                                 "LabelDefinition h",
                                 "ModuleEnd 1 0 none 0",
                             }));
    (void)zeta;
}

TEST_F(DriverTest, RefusedPartsAndEmptyParts) {
    Open();
    OgSegmentPart* absolute = output->NewAbsoluteSegmentPart("ABS", 0x100, 3, 0, 1);
    absolute->AddText("\tBYTES=4", 4);
    OgSegmentPart* empty = Normal("EMPTY");
    OgAsmLabelConcrete* start = output->ModuleLabel("start");
    start->AsmName();
    empty->PlaceLabel(start, 0);
    empty->SetStackValue(nullptr, 5); // dropped
    empty->AddCallFrameInfoWithLabels(0, {OgLabelSource{"start"}}, OgCallFrameInfo());
    output->SetStartLabel(start, 2);
    OgOutputConcrete::CompletedModule done = output->CompleteModule();

    RecordingFilter refusing;
    refusing.acceptParts = false;
    output->EmitModule(done.parts, false, refusing);
    // Only the part-start events of the parts remain between the declarations
    // and the module's end.
    std::vector<std::string> tail(refusing.events.end() - 3, refusing.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"AbsoluteSegmentBegin ABS#1 256",
                                              "RelocatableSegmentBegin EMPTY#2 2 2 0 0",
                                              "ModuleEnd 0 1 start 2"}));

    RecordingFilter accepting;
    output->EmitModule(done.parts, true, accepting);
    std::vector<std::string> part(accepting.events.end() - 4, accepting.events.end() - 1);
    // A part without items still sends its frame information and labels.
    EXPECT_EQ(part, (std::vector<std::string>{"RelocatableSegmentBegin EMPTY#2 2 2 0 0",
                                              "DoCallFrameInfo 0 1", "LabelDefinition start"}));
}

TEST_F(DriverTest, LabelFinder) {
    Open();
    OgSegmentPart* common = output->NewCommonSegmentPart("COMMON", 2, 16, 3, 0);
    OgAsmLabelConcrete* inside = output->ModuleLabel("inside");
    common->AddText("\tBYTES=4", 4);
    common->PlaceLabel(inside, 0);
    OgAsmLabelConcrete* later = output->ModuleLabel("later");
    OgAsmLabelConcrete* ext = output->ExternalDataLabel("ext");
    output->UseLabelByName("ext");
    output->CompleteModule();

    bool external = false;
    int32_t number = 0, function = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(output->FindLabelInfo("inside", external, number, offset, function));
    EXPECT_FALSE(external);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(function, -1);
    ASSERT_TRUE(output->FindLabelInfo("ext", external, number, offset, function));
    EXPECT_TRUE(external);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(offset, 0u);
    EXPECT_FALSE(output->FindLabelInfo("later", external, number, offset, function));
    EXPECT_FALSE(output->FindLabelInfo("unknown", external, number, offset, function));
    int32_t segment = 0;
    EXPECT_TRUE(output->FindSegment("COMMON", &segment));
    EXPECT_EQ(segment, 1);
    EXPECT_FALSE(output->FindSegment("NONE", &segment));
    (void)later;
    (void)ext;
}

TEST_F(DriverTest, NumberingAndObjectOrder) {
    Open();
    auto early = Statement(lines, 3, 3);
    auto middle = Statement(lines, 10, 10);
    auto late = Statement(lines, 20, 20);
    // Made in this order: a CODE part at line 20, a non-reorderable CODE part at
    // line 10, a CODE part at line 3 that follows it, an absolute part, a CODE
    // part without any position, a DATA part at line 10.
    OgSegmentPart* code20 = Normal("CODE");
    code20->AddStatement(late.get(), 0);
    OgSegmentPart* sorted10 = Normal("CODE", 1);
    sorted10->AddStatement(middle.get(), 0);
    OgSegmentPart* code3 = Normal("CODE");
    code3->AddStatement(early.get(), 0);
    output->NewAbsoluteSegmentPart("ABS", 0x10, 3, 0, 1);
    OgSegmentPart* nowhere = Normal("CODE");
    (void)nowhere;
    OgSegmentPart* data10 = Normal("DATA");
    data10->AddStatement(middle.get(), 0);

    OgOutputConcrete::CompletedModule done = output->CompleteModule();
    // The absolute part is numbered first but, without a position, sorts
    // late. In object order the part at line 3 stays right after the
    // non-reorderable part it follows, and the pair sorts by line 3.
    EXPECT_EQ(Names(done.parts), (std::vector<std::string>{"CODE#3", "CODE#4", "DATA#6", "CODE#2",
                                                           "ABS#1", "CODE#5"}));
    // In listing order every part stands alone.
    std::vector<OgSegmentPartConcrete*> listed = done.parts;
    OgOutputConcrete::OrderSegmentParts(listed, output->Labels(), false);
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"CODE#4", "CODE#3", "DATA#6", "CODE#2",
                                                       "ABS#1", "CODE#5"}));
}

TEST_F(DriverTest, PartWithoutPositionJoinsItsEntry) {
    Open();
    auto middle = Statement(lines, 10, 10);
    auto late = Statement(lines, 20, 20);
    OgSegmentPart* late20 = Normal("CODE");
    late20->AddStatement(late.get(), 0);
    OgSegmentPart* sorted10 = Normal("CODE", 1);
    sorted10->AddStatement(middle.get(), 0);
    Normal("CODE"); // no position: ordered as if at line 10, after its leader
    OgOutputConcrete::CompletedModule done = output->CompleteModule();
    EXPECT_EQ(Names(done.parts), (std::vector<std::string>{"CODE#2", "CODE#3", "CODE#1"}));
    (void)late20;
}

TEST_F(DriverTest, CompletionOfTheModule) {
    FakeAssemblerFactory localFactory;
    OgSettingsConcrete settings = TestSettings(localFactory);
    settings.SetRuntimeModelAttribute("__rt", "target");
    settings.AddPublicEqu("EQ1", 7);
    settings.AddPublicEqu("EQ1", 8); // conflicts with the first
    settings.defaultModuleName = "source";
    DiDebugStuffConcrete debug(0);
    debug.AddRuntimeModel({{"__rt", "source"}});
    debug.SetModuleName(1, "ignored");
    OgModuleRecord record;
    record.debugStuff = &debug;
    record.segmentRequests.push_back({"VARS", nullptr, 2});
    record.segmentRequests.push_back({"CODE", nullptr, 2});
    Open(settings, record);
    Normal("CODE");
    output->SetRuntimeModelAttribute("__rt", "back end");
    output->SetModuleName("");
    OgOutputConcrete::CompletedModule done = output->CompleteModule();

    // A requested segment without a part gets an empty DATA part, reorderable
    // and not a root; one with a part gets nothing more.
    ASSERT_EQ(done.parts.size(), 2u);
    OgSegmentPartConcrete* vars = output->FindSegmentPart("VARS");
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->SegmentType(), OgSegmentConstants::DATA);
    EXPECT_TRUE(vars->ReorderFlag());
    EXPECT_EQ(vars->RootFlag(), 0);
    EXPECT_EQ(output->RuntimeModel().at("__rt"), "source");
    EXPECT_EQ(output->CurrentModuleName(), "?source");
    // The first equate is a public absolute label; the second conflicts.
    OgLabelDefinition entry = output->Labels().FindLabel(output->Labels().UseLabel("EQ1"));
    EXPECT_EQ(entry.offset, 7u);
    EXPECT_EQ(entry.flags & 3, 3);
    ASSERT_EQ(messages->texts.size(), 1u);
    EXPECT_EQ(messages->texts[0], "Og009: Public equ \"EQ1\" is in conflict with another symbol\n");
    EXPECT_THROW(output->GetRuntimeModelAttribute("__none"), MsConsoleException);
}

TEST_F(DriverTest, EndModuleWithErrorsWritesNothing) {
    Open();
    Normal("CODE")->AddText("\tNOP", 2);
    MsConsole::Instance().ReportText(MsConsole::Error, MsMessageId('O', 'g', 1), DiSourceRange(),
                                     "x", nullptr);
    output->EndModule(true, true);
    EXPECT_FALSE(output->ModuleOpen());
    EXPECT_TRUE(Asm().assembled.empty());
    EXPECT_TRUE(output->LastMemoryLines().empty());
}

TEST_F(DriverTest, MeasuringInlineAssemblerText) {
    Open();
    EXPECT_EQ(output->MeasureAssemblerText("", 0), 0u);
    EXPECT_TRUE(Asm().measured.empty());
    EXPECT_EQ(output->MeasureAssemblerText("L1: BYTES=3\n: BYTES=5\n9x: BYTES=7", 0), 15u);
    EXPECT_EQ(Asm().measured, (std::vector<std::string>{" BYTES=3", " BYTES=5", "9x: BYTES=7"}));
    EXPECT_EQ(output->AssemblerName("main"), "_A_main");
}

} // namespace
