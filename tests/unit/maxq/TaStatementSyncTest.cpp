/*
 * Checks how source statements travel from the code generator to a function's output. The first
 * test puts statement sync nodes into a graph by hand, runs GenerateCode and writes the segment
 * part through the Maps filter, which collects statement maps and counts markers. The second
 * drives a generator into a graph and inspects the node it leaves there. Both make their
 * statements with the fixture's Line, whose positions refer to the fixture's own line sequence.
 */
#include "maxq/maxq_support.h"

#include "backend/BeSegments.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgSegmentPart.h"
#include "output/OgSourceLineSequence.h"
#include "output/OgSourceRangeMap.h"
#include "output/statement_map_text.h"
#include "output/OgStandInFilter.h"
#include "parser/DiRangeList.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCodeGenerator.h"

namespace {

class SyncFunction : public PaFunctionSymbol {
public:
    const char* Name() override { return "add"; }
};

// Adds up the sizes of the instruction lines as they arrive, so a map is stored with the byte
// offset reached when it was reported.
struct Maps : OgStandInFilter {
    uint32_t running = 0;
    std::vector<std::pair<uint32_t, OgSourceRangeMap>> maps;
    size_t markers = 0;
    void StatementInfo(const OgSourceRangeMap& map) override { maps.emplace_back(running, map); }
    void StatementMarker(DiStatement*) override { ++markers; }
    void InstructionLine(const OgAsmSource&, uint32_t size) override { running += size; }
};


class TaStatementSyncTest : public MaxqTest {
protected:
    void SetUp() override {
        MaxqTest::SetUp();
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 100)));
        builder.LeaveFile();
    }
    // The caller owns the statement. Sync records hold plain pointers to it, so it has to live
    // until the graph's code has been generated and checked.
    std::unique_ptr<DiSimpleStatement> Line(uint32_t line, int32_t kind = DiStatement::kExpression) {
        return std::make_unique<DiSimpleStatement>(
            DiSourceRange(DiSourcePosition(line, 5, &lines), DiSourcePosition(line, 9, &lines)),
            kind);
    }
    OgSourceLineSequence lines;
};

// int s = a + b; if (s > 10) s = 10; return s;
// The statements' sync nodes stand before their code; when the function is
// emitted each becomes a statement at the offset of that code, control goes
// from the condition to both the assignment and the return, and the return
// leaves the function. Without sync nodes the function has no statements.
TEST_F(TaStatementSyncTest, SyncNodesBecomeTheFunctionsStatements) {
    UseConfig maxq20({});
    for (bool withStatements : {true, false}) {
        AsmOutput asmOutput;
        EbkHandler driver;
        driver.SetOutputGenerator(&asmOutput.Output());
        driver.SetInstructionHandler(new TEbkInstructionHandler);
        SyncFunction function;
        BeSegment code{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
        EbkGraph* graph = driver.CreateGraph(&function, nullptr, &code, nullptr, nullptr, 0,
                                             new BeStackUsage(nullptr), 0, 0, 0, {});
        auto s4 = Line(4), s5 = Line(5, DiStatement::kIf), s6 = Line(6),
             s7 = Line(7, DiStatement::kReturn);
        auto sync = [&](DiStatement* statement) {
            if (!withStatements)
                return;
            // The record dies when the lambda returns, so the node is given a copy; both refer to
            // the same statement object.
            DiRangeList record;
            record.AddStep(statement);
            graph->NewStatementSyncNode(record.Copy(), nullptr);
        };
        EbkLabel skip;
        sync(s4.get());
        graph->SendInstruction(
            new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(1, 16), GetTaOpReg(0, 16)));
        sync(s5.get());
        auto* jump = new TaInstr(TaInstrNumber::JUMP, NewTaOpCond(1), NewTaOpLabel(&skip));
        jump->SetFlags(TaInstr::kConditional);
        graph->SendInstruction(jump);
        sync(s6.get());
        graph->SendInstruction(
            new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(0, 16), NewTaOpImmediate16(10)));
        // Placed ahead of the sync node of s7, so the jump arrives at the start of that statement,
        // not behind it. The assignment falls through to the same place.
        graph->NewLabelNode(&skip);
        sync(s7.get());
        auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
        ret->SetFlags(TaInstr::kReturn);
        graph->SendInstruction(ret);
        graph->SetDone(false);
        ASSERT_EQ(Errors([&] { graph->GenerateCode(driver); }), "");

        auto* part = dynamic_cast<OgSegmentPartConcrete*>(driver.CurrentSegmentPart());
        ASSERT_NE(part, nullptr);
        Maps filter;
        part->Write(filter, asmOutput.Output().Labels());
        if (!withStatements) {
            EXPECT_TRUE(filter.maps.empty());
            EXPECT_EQ(filter.markers, 0u);
            // The continue skips the delete at the end of the loop body, so this path frees the
            // graph itself.
            delete graph;
            continue;
        }
        ASSERT_EQ(filter.maps.size(), 1u);
        const OgSourceRangeMap& map = filter.maps[0].second;
        // Four instructions of two bytes each put the statements at offsets 0, 2, 4 and 6.
        // Statement 0 runs on into the if, which is 1; the if reaches the assignment, 2, and the
        // return, 3; the assignment runs on into 3, which leaves.
        EXPECT_EQ(DescribeStatementMap(map), "0:1 2:1 4:1 6:1 | 0>1 1>2 1>3 2>3 | 3");
        EXPECT_EQ(map.Main(), 1);
        EXPECT_EQ(map.Size(), 8u);
        EXPECT_EQ(filter.markers, 4u);
        delete graph;
    }
}

// At each statement position the code generator puts a statement sync node
// with a copy of the position's record (the same steps) into its output.
TEST_F(TaStatementSyncTest, StatementPositionsMakeSyncNodes) {
    UseConfig maxq20({});
    EbkHandler driver;
    SyncFunction function;
    BeSegment code{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    EbkGraph* graph = driver.CreateGraph(&function, nullptr, &code, nullptr, nullptr, 0,
                                         new BeStackUsage(nullptr), 0, 0, 0, {});
    // TaCodeGeneratorBase is a virtual base, so this most derived class has to construct it
    // itself; the graph is the transceiver that receives the generator's output.
    class Generator : public TaArithmeticGenerator {
    public:
        explicit Generator(EbkTransceiver* out) : TaCodeGeneratorBase(out) {}
    } g(graph);
    auto statement = Line(3);
    DiRangeList record;
    record.AddStep(statement.get());
    // Passing a record adds a sync node and sets the range; the next call, without a record, must
    // set the range only. A second node would show up as the first one's successor below.
    g.SetCurrentSourceRange(record.Extent(), &record);
    g.SetCurrentSourceRange(record.Extent());
    ASSERT_NE(graph->First(), nullptr);
    EbkStatementSyncNode* node = graph->First()->AsStatementSyncNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Next(), nullptr);
    auto* copy = dynamic_cast<DiRangeList*>(node->Info());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &record);
    ASSERT_EQ(copy->Steps().size(), 1u);
    EXPECT_EQ(copy->Steps()[0], statement.get());
    DiSourceRange range;
    g.CurrentSourceRange(range);
    EXPECT_TRUE(range.Equals(record.Extent()));
    delete graph;
}

} // namespace
