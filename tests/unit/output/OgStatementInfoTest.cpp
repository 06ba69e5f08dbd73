// Source line sequences (lookups and their replay) and the statement
// information that segment parts build from their statement markers, edges
// and marks.
#include "output_support.h"

#include "output/OgSourceLineSequence.h"
#include "output/OgSourceRangeMap.h"
#include "output/statement_map_text.h"
#include "parser/DiBlock.h"
#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaQorViews.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// --- Line sequences -----------------------------------------------------------

// Writes builder calls as text.
struct CallLog : DiSourceLineSequence::Builder {
    std::vector<std::string> calls;
    void EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) override {
        calls.push_back("enter " + std::to_string(line) + " " + std::to_string(mark) + " " +
                        file->Name());
    }
    void LeaveFile() override { calls.push_back("leave"); }
    void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t first) override {
        calls.push_back("change " + std::to_string(line) + " " + file->Name() + " " +
                        std::to_string(first));
    }
};

// "file:line:level" of a number, "end" at the end of the source.
std::string Where(const OgSourceLineSequence& s, uint32_t n) {
    // The end has a number of its own but no line to show, so it is asked for before the file and
    // line are.
    if (s.IsEndOfSource(n))
        return "end";
    // Shown as a signed number, so that a line computed below zero reads as a small negative one
    // and not as about four thousand million.
    return s.File(n)->Name() + ":" + std::to_string(static_cast<int32_t>(s.Line(n))) + ":" +
           std::to_string(s.IncludeLevel(n));
}

TEST(SourceLineSequenceTest, LookupsReplayAndRebuild) {
    using Build = std::function<void(DiSourceLineSequence::Builder&)>;
    GeRcRef<DiFile> main(new DiFile("main.c", 0, 10)), header(new DiFile("h.h", 0, 3)),
        other(new DiFile("other.c", 0, 200)), input(new DiFile("-", 0, 4)),
        second(new DiFile("b.c", 0, 2));
    struct Case {
        const char* what;
        Build build;
        // Sequence numbers with the text that Where gives for them. They are picked around the
        // places where the file changes, since a numbering that is off by one shows there.
        std::vector<std::pair<uint32_t, std::string>> where;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"header after line 4",
         [&](auto& b) { b.EnterFile(0, 0, main); b.EnterFile(4, 0, header); b.LeaveFile();
                        b.LeaveFile(); },
         {{1, "main.c:1:1"}, {4, "main.c:4:1"}, {5, "h.h:1:2"}, {6, "h.h:2:2"}, {7, "h.h:3:2"},
          {8, "main.c:5:1"}, {9, "main.c:6:1"}, {13, "main.c:10:1"}, {14, "end"}},
         {"enter 0 0 main.c", "enter 4 0 h.h", "leave", "leave"}},
        {"line directive after line 3",
         [&](auto& b) { b.EnterFile(0, 0, main); b.ChangeFile(3, other, 100); b.LeaveFile(); },
         {{3, "main.c:3:1"}, {4, "other.c:100:1"}, {5, "other.c:101:1"}},
         {"enter 0 0 main.c", "change 3 other.c 100", "leave"}},
        {"include resumed on its line",
         [&](auto& b) { b.EnterFile(0, 0, main); b.EnterFile(2, 7, header); b.LeaveFile();
                        b.LeaveFile(); },
         {{2, "main.c:2:1"}, {3, "h.h:1:2"}, {6, "main.c:2:1"}, {7, "main.c:3:1"}},
         {"enter 0 0 main.c", "enter 2 7 h.h", "leave", "leave"}},
        {"two top-level files",
         [&](auto& b) { b.EnterFile(0, 0, input); b.LeaveFile(); b.EnterFile(1, 0, second);
                        b.LeaveFile(); },
         {{4, "-:4:1"}, {5, "end"}, {6, "b.c:1:1"}, {7, "b.c:2:1"}, {8, "end"}},
         {"enter 0 0 -", "leave", "enter 1 0 b.c", "leave"}},
    };
    for (const Case& c : cases) {
        OgSourceLineSequence sequence;
        {
            OgSourceLineSequence::Builder builder(sequence);
            c.build(builder);
        }
        for (const auto& [n, where] : c.where)
            EXPECT_EQ(Where(sequence, n), where) << c.what << " at " << n;
        CallLog log;
        // The replay has to return the arguments of the build, marks and line numbers included,
        // because a second sequence is built from nothing else below.
        sequence.ForEachFile(log);
        EXPECT_EQ(log.calls, c.calls) << c.what;
        // Building from the replay gives the same numbering.
        OgSourceLineSequence copy;
        {
            OgSourceLineSequence::Builder builder(copy);
            sequence.ForEachFile(builder);
        }
        // Starts at 0, before the first line, and goes past the end of the shorter sources (14 in
        // the first case), so both sequences must agree outside the source as well. MinColumn is
        // compared separately because Where shows no columns.
        for (uint32_t n = 0; n < 20; ++n) {
            EXPECT_EQ(Where(copy, n), Where(sequence, n)) << c.what << " at " << n;
            EXPECT_EQ(copy.MinColumn(n), sequence.MinColumn(n)) << c.what << " at " << n;
        }
    }
}

TEST(SourceLineSequenceTest, EdgesOfTheNumbering) {
    OgSourceLineSequence sequence;
    OgSourceLineSequence::Builder builder(sequence);
    // A second top-level file starts after line 1: number 1 lies before it.
    builder.EnterFile(1, 0, GeRcRef<DiFile>(new DiFile("-", 0, 3)));
    builder.LeaveFile();
    // The three lines take the numbers 2 to 4, which leaves 5 for the end of the file. The next
    // file change seen from 2 is that same 5.
    EXPECT_EQ(sequence.Line(2), 1u);
    EXPECT_EQ(sequence.Line(1), 0u); // below the first start: from the first entry
    // The file name "-" is what marks the source as standard input.
    EXPECT_TRUE(sequence.IsStandardInput(2));
    EXPECT_EQ(sequence.NextFileChange(2), 5u);
    EXPECT_TRUE(sequence.IsEndOfSource(5));
}

// --- Statement information -------------------------------------------------------

// A function symbol that only has a name.
class FunctionSymbol : public PaSymbol {
public:
    const char* Name() override { return "add"; }
};

// Records each map with the offset it was sent at.
struct MapFilter : RecordingFilter {
    // The offset reached in the part. StatementInfo is not told where its map starts, so the
    // filter works it out from the origins and instruction sizes that come before the map.
    uint32_t running = 0;
    std::vector<std::pair<uint32_t, OgSourceRangeMap>> maps;
    // Keeps a copy of the map, so the tests can use it after the filter and the call are gone.
    void StatementInfo(const OgSourceRangeMap& map) override { maps.emplace_back(running, map); }
    void Origin(uint32_t offset) override { running = offset; }
    // Instructions move the offset on by their size. An origin sets it outright, which also covers
    // gaps that hold no instruction.
    void InstructionLine(const OgAsmSource&, uint32_t size) override { running += size; }
};


class StatementInfoTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        output = std::make_unique<OgOutputConcrete>(TestSettings(factory));
        output->StartModule(OgModuleRecord());
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 100)));
        builder.LeaveFile();
    }
    OgSegmentPartConcrete* Code() {
        return dynamic_cast<OgSegmentPartConcrete*>(
            output->NewSegmentPart("CODE", 1, OgSegmentConstants::CODE, 2, 0));
    }
    // A statement on a line, in the function's block.
    DiStatement* Line(uint32_t line, int32_t kind = DiStatement::kExpression) {
        auto* statement = new DiSimpleStatement(
            DiSourceRange(DiSourcePosition(line, 3, &lines), DiSourcePosition(line, 9, &lines)),
            kind);
        // The block ties the statement to a function: its symbol is the one the tests expect from
        // Function() of a map, and the scope test recognizes scopes by these blocks.
        statement->SetBlock(&block);
        return statement;
    }
    // Writes the part to a new filter whose offset starts at 0. It can be called again for the
    // same part, as the first test does to show that writing does not use up the statement
    // information.
    std::vector<std::pair<uint32_t, OgSourceRangeMap>> Maps(OgSegmentPartConcrete* part) {
        MapFilter filter;
        part->Write(filter, output->Labels());
        return filter.maps;
    }

    // Members are destroyed in reverse order, so the factory given to the settings outlives the
    // output that was made from them.
    FakeAssemblerFactory factory;
    std::unique_ptr<OgOutputConcrete> output;
    OgSourceLineSequence lines;
    FunctionSymbol symbol;
    DiFunctionBlock block{nullptr, nullptr, &symbol, nullptr, 0};
};

TEST_F(StatementInfoTest, StatementsEdgesAndMarks) {
    // int s = a + b; if (s > 10) s = 10; return s;
    OgSegmentPartConcrete* part = Code();
    DiStatement *s1 = Line(4), *s2 = Line(5, DiStatement::kIf), *s3 = Line(6),
                *s4 = Line(7, DiStatement::kReturn);
    part->SetMainBlock(1);
    // A statement marker takes the offset the part has reached, and the text added after it is the
    // statement's code. The sizes 2 + 4, 6, 2 and 2 put the four statements at 0, 6, 12 and 14.
    part->AddStatement(s1, 1);
    part->AddText("\tA", 2);
    part->AddText("\tB", 4);
    part->AddStatement(s2, 1);
    part->AddText("\tC", 6);
    part->AddStatement(s3, 1);
    part->AddText("\tD", 2);
    part->AddStatement(s4, 1);
    part->AddText("\tE", 2);
    // Edges are given by statement and come out by position in the map: s2 to s3 and to s4 become
    // 1>2 and 1>3.
    part->AddStatementEdge(s1, s2);
    part->AddStatementEdge(s2, s3);
    part->AddStatementEdge(s2, s4);
    part->AddStatementEdge(s3, s4);
    // The marked statement is listed in the last field of the description, here as 3, the position
    // of s4.
    part->MarkStatement(s4);
    auto maps = Maps(part);
    ASSERT_EQ(maps.size(), 1u);
    const OgSourceRangeMap& map = maps[0].second;
    EXPECT_EQ(maps[0].first, 0u);
    // Three fields: offset and entry code of the entries, the edges, and the marked positions. The
    // entry code is not the statement kind, since the kIf and kReturn statements have code 1 like
    // the expressions.
    EXPECT_EQ(DescribeStatementMap(map), "0:1 6:1 12:1 14:1 | 0>1 1>2 1>3 2>3 | 3");
    EXPECT_EQ(map.Size(), 16u);
    EXPECT_EQ(map.AddressUnit(), 2u); // sizes 2, 4, 6
    EXPECT_EQ(map.Function(), &symbol);
    EXPECT_EQ(map.Main(), 1);
    EXPECT_EQ(map.Inlined(), 0);
    EXPECT_EQ(map.BlockValue(), 1);
    // The extent runs from the first statement's line to the last one's, 4 to 7.
    EXPECT_EQ(map.Extent().Start().Number(), 4u);
    EXPECT_EQ(map.Extent().End().Number(), 7u);
    // A second filter gets the same maps.
    EXPECT_EQ(DescribeStatementMap(Maps(part).at(0).second), DescribeStatementMap(map));
}

TEST_F(StatementInfoTest, BlocksAndTheirMaps) {
    struct Case {
        const char* what;
        std::function<void(OgSegmentPartConcrete*)> fill;
        std::vector<std::string> maps; // "offset size unit inlined: statements"
    };
    DiCallPointConcrete* call = new DiCallPointConcrete(
        DiSourceRange(DiSourcePosition(8, 5, &lines), DiSourcePosition(8, 12, &lines)),
        DiCallPoint::kDirect, &symbol);
    call->SetStatement(Line(8));
    // Puts the offset, size, unit and inlined flag before the statements, so that one string shows
    // everything the cases differ in.
    auto describe = [](uint32_t at, const OgSourceRangeMap& map) {
        return std::to_string(at) + " " + std::to_string(map.Size()) + " " +
               std::to_string(map.AddressUnit()) + " " + std::to_string(map.Inlined()) + ": " +
               DescribeStatementMap(map);
    };
    const Case cases[] = {
        {"no markers", [](OgSegmentPartConcrete* p) { p->AddText("\tA", 2); }, {}},
        {"two instances of one block value",
         [&](OgSegmentPartConcrete* p) {
             p->AddStatement(Line(2), 1);
             p->AddText("\tA", 2);
             // The clone has the same block value 1 but belongs to instance 3, and that alone
             // gives it a map of its own. The outer map still runs over all 4 bytes, while the
             // inner one starts at 2 and counts its entries from there, hence "0:1". Inlined()
             // says 1, so it is a flag and not the instance number.
             p->AddStatement(new DiStatementInlineClone(Line(3), 3), 1);
             p->AddText("\tB", 2);
         },
         {"0 4 2 0: 0:1 | |", "2 2 2 1: 0:1 | |"}},
        {"no source ranges",
         [&](OgSegmentPartConcrete* p) {
             // A statement with a default source range points to no line. With nothing else in the
             // block there is no map at all, although the part has code.
             p->AddStatement(new DiSimpleStatement(DiSourceRange(), DiStatement::kExpression), 1);
             p->AddText("\tA", 2);
         },
         {}},
        {"inlined block at its end",
         [&](OgSegmentPartConcrete* p) {
             p->AddStatement(Line(2), 1);
             p->AddText("\tA", 2);
             // The marker sits at the end of the part with no code after it, so the instance
             // covers no bytes and gets no map.
             p->AddStatement(new DiStatementInlineClone(Line(3), 3), 1);
         },
         {"0 2 2 0: 0:1 | |"}},
        {"items of size 0 only: unit 1",
         [&](OgSegmentPartConcrete* p) {
             p->AddStatement(Line(2), 1);
             p->AddText("\tA", 0);
             // The origin lifts the part's size to 4 without adding an item that has a size. The
             // map therefore covers 4 bytes, but there is no size to take a unit from, and it
             // falls back to 1.
             p->Org(4);
         },
         {"0 4 1 0: 0:1 | |"}},
        {"a call point starts with an entry point",
         [&](OgSegmentPartConcrete* p) {
             // One marker gives two entries at the same offset, codes 4 and 5, and the edge
             // between them, although no edge was added here.
             p->AddStatement(call, 1);
             p->AddText("\tCALL", 4);
         },
         {"0 4 4 0: 0:4 0:5 | 0>1 |"}},
        {"a block end cuts the block",
         [&](OgSegmentPartConcrete* p) {
             p->AddStatement(Line(2), 1);
             p->AddText("\tA", 2);
             // The end is placed at offset 2, so the 2 bytes that follow stay outside the map: its
             // size is 2, not 4.
             p->PlaceBlockEnd(1);
             p->AddText("\tB", 2);
         },
         {"0 2 2 0: 0:1 | |"}},
    };
    for (const Case& c : cases) {
        // A new part for each case, so that markers and offsets of the previous one do not carry
        // over.
        OgSegmentPartConcrete* part = Code();
        c.fill(part);
        std::vector<std::string> got;
        for (const auto& [at, map] : Maps(part))
            got.push_back(describe(at, map));
        EXPECT_EQ(got, c.maps) << c.what;
    }
}

// A gate into an overlaid text (shared code) names where its label lies;
// only the maps of its own block value get it.
TEST_F(StatementInfoTest, OverlayGatesEnterTheMapsOfTheirBlock) {
    OgSegmentPartConcrete* shared = Code();
    OgAsmLabelConcrete* label = output->ModuleLabel("shared_1");
    // The label lies at offset 2 of the other part. The gate's entry has to show that place and
    // not the gate's own offset, which happens to be 2 as well.
    output->Labels().Define(label, shared, 2);
    OgSegmentPartConcrete* part = Code();
    DiSourceOverlayGate own(static_cast<const OgAsmLabel*>(label), 5);
    DiSourceOverlayGate other(static_cast<const OgAsmLabel*>(label), 6);
    // A gate without a label still gets an entry. Its place is then 0 and 0, and its index 7 is
    // kept.
    DiSourceOverlayGate unplaced(nullptr, 7);
    part->AddStatement(Line(2), 1);
    part->AddText("\tA", 2);
    part->AddStatement(&own, 1);
    // Added with block value 2, so it must not show up in the map of value 1. It brings no map of
    // its own either, as the check for a single map proves.
    part->AddStatement(&other, 2);
    part->AddText("\tB", 2);
    part->AddStatement(&unplaced, 1);
    part->AddStatement(Line(3), 1);
    part->AddText("\tC", 2);
    auto maps = Maps(part);
    ASSERT_EQ(maps.size(), 1u);
    const OgSourceRangeMap& map = maps[0].second;
    EXPECT_EQ(DescribeStatementMap(map), "0:1 2:12 4:12 4:1 | |");
    struct Case {
        uint32_t statement;
        // The part number stands from bit 4 up with a 1 below it: a part with number 3 would give
        // 3 * 16 + 1 = 49.
        uint32_t packed, offset;
        int32_t index;
    } cases[] = {
        {1, static_cast<uint32_t>(shared->Number()) * 16 + 1, 2, 5},
        {2, 0, 0, 7},
    };
    for (const Case& c : cases) {
        const OgSourceRangeEntry& entry = map.Statement(c.statement);
        // Stops the test when the entry has no gate, since the lines below dereference the
        // optional.
        ASSERT_TRUE(entry.gate.has_value()) << c.statement;
        EXPECT_EQ(entry.gate->packed, c.packed) << c.statement;
        EXPECT_EQ(entry.gate->second, c.offset) << c.statement;
        EXPECT_EQ(entry.gate->index, c.index) << c.statement;
    }
}

TEST_F(StatementInfoTest, LeavingAnInlinedBody) {
    // s1; f(); s2 with f's body inlined as instance 5 between them.
    OgSegmentPartConcrete* part = Code();
    DiStatement* caller = Line(3);
    auto* point = new DiCallPointConcrete(
        DiSourceRange(DiSourcePosition(3, 1, &lines), DiSourcePosition(3, 4, &lines)),
        DiCallPoint::kInline, &symbol);
    point->SetStatement(caller);
    DiStatement* s1 = Line(2);
    // The call statement and the clone of the body carry the same instance number, 5, which is
    // what makes them belong together.
    DiStatement* inlined = new DiInlinedCallStatement(point, 5);
    DiStatement* body = new DiStatementInlineClone(Line(20, DiStatement::kReturn), 5);
    DiStatement* s2 = Line(4);
    part->AddStatement(s1, 1);
    part->AddText("\tA", 2);
    part->AddStatement(inlined, 1);
    part->AddText("\tB", 2);
    part->AddStatement(body, 1);
    part->AddText("\tC", 2);
    part->AddStatement(s2, 1);
    part->AddText("\tD", 2);
    // The edges follow the flow through the body: s1, call, body, s2. The body at offset 4 is not
    // an entry of the caller's map, so the last two edges appear there as the single edge 1>2 from
    // the call to s2.
    part->AddStatementEdge(s1, inlined);
    part->AddStatementEdge(inlined, body);
    part->AddStatementEdge(body, s2);
    auto maps = Maps(part);
    ASSERT_EQ(maps.size(), 2u);
    // The caller's block: the call statement leads to s2; the body's block
    // ends where s2 starts, and its statement leaves it.
    EXPECT_EQ(maps[0].first, 0u);
    EXPECT_EQ(DescribeStatementMap(maps[0].second), "0:1 2:7 6:1 | 0>1 1>2 |");
    EXPECT_EQ(maps[1].first, 4u);
    EXPECT_EQ(maps[1].second.Size(), 2u);
    EXPECT_EQ(maps[1].second.Inlined(), 1);
    EXPECT_EQ(DescribeStatementMap(maps[1].second), "0:1 | | 0");
}

// Records the scope and statement events, each scope by its block's name.
struct ScopeFilter : RecordingFilter {
    // Filled by the test. An unknown block adds an empty name instead of failing, so a wrong scope
    // shows up as a difference in the list of events.
    std::map<const void*, std::string> names;
    std::vector<std::string> seen;
    void ScopeBegin(const void* block, intptr_t value, uint32_t instance) override {
        seen.push_back("begin " + names[block] + " " + std::to_string(value) + " " +
                       std::to_string(instance));
    }
    void ScopeEnd(const void* block, intptr_t, uint32_t) override {
        seen.push_back("end " + names[block]);
    }
    void StatementMarker(DiStatement* s) override {
        // Prints the line a statement reports for itself, which for the clone of an inlined body
        // is the line in the callee, such as 20, and not the line of the call.
        seen.push_back("line " + std::to_string(s->Extent().Start().Number()));
    }
};

TEST_F(StatementInfoTest, ScopesFollowBlocksAndInlinedBodies) {
    // add: s1; { t; } f(); with f's body inlined as instance 5; s2; { e; } s3.
    // The block around e has no code: it is no scope.
    FunctionSymbol callee;
    DiFunctionBlock f{nullptr, nullptr, &callee, nullptr, 0};
    // The last argument is the enclosing block: both lie directly in the block of add, so neither
    // is nested in the other.
    DiInnerBlock inner{nullptr, nullptr, nullptr, &block}, empty{nullptr, nullptr, nullptr, &block};
    OgSegmentPartConcrete* part = Code();
    OgIdVector none;
    part->DefineFunction(output->PublicLabel("add"), 0, none, none, none, false, false, false, 0);
    DiStatement* s1 = Line(2);
    DiStatement* t = Line(3);
    t->SetBlock(&inner);
    DiStatement* caller = Line(4);
    auto* point = new DiCallPointConcrete(
        DiSourceRange(DiSourcePosition(4, 1, &lines), DiSourcePosition(4, 4, &lines)),
        DiCallPoint::kInline, &callee);
    point->SetStatement(caller);
    DiStatement* inlined = new DiInlinedCallStatement(point, 5);
    // The clone takes its block from this statement, so the scope that opens for it is f and not
    // add, with the clone's instance: "begin f 1 5".
    auto* original = new DiSimpleStatement(
        DiSourceRange(DiSourcePosition(20, 3, &lines), DiSourcePosition(20, 9, &lines)),
        DiStatement::kReturn);
    original->SetBlock(&f);
    DiStatement* body = new DiStatementInlineClone(original, 5);
    DiStatement* s2 = Line(5);
    DiStatement* e = Line(6);
    e->SetBlock(&empty);
    DiStatement* s3 = Line(7);
    // These five statements get 2 bytes each, so the blocks around them cover code. The statement
    // e is added separately because its text must have size 0.
    for (DiStatement* s : {s1, t, inlined, body, s2}) {
        part->AddStatement(s, 1);
        part->AddText("\tX", 2);
    }
    part->AddStatement(e, 1);
    part->AddText("\tNOTHING", 0);
    part->AddStatement(s3, 1);
    part->AddText("\tY", 2);
    ScopeFilter filter;
    filter.names = {{&block, "add"}, {&inner, "inner"}, {&f, "f"}, {&empty, "empty"}};
    part->Write(filter, output->Labels());
    EXPECT_EQ(filter.seen, (std::vector<std::string>{
                               "begin add 1 0", "line 2", "begin inner 1 0", "line 3",
                               "end inner", "line 4", "begin f 1 5", "line 20", "end f", "line 5",
                               "line 6", "line 7", "end add"}));
}

TEST_F(StatementInfoTest, CompactionDropsRepeatedEntries) {
    // An inlined call whose body starts at once is dropped; its successor
    // passes to the statement before it.
    OgSegmentPartConcrete* part = Code();
    auto* point = new DiCallPointConcrete(
        DiSourceRange(DiSourcePosition(3, 1, &lines), DiSourcePosition(3, 4, &lines)),
        DiCallPoint::kInline, &symbol);
    point->SetStatement(Line(3));
    DiStatement* s1 = Line(2);
    DiStatement* inlined = new DiInlinedCallStatement(point, 6);
    DiStatement* s2 = Line(4);
    part->AddStatement(s1, 1);
    part->AddText("\tA", 2);
    part->AddStatement(inlined, 1);
    // No text was added since the call's marker, so both stand at offset 2 and the call has no
    // code of its own.
    part->AddStatement(s2, 1);
    part->AddText("\tB", 2);
    part->AddStatementEdge(s1, inlined);
    // With the call's entry gone, the edges s1 to call and call to s2 join to one from s1 to s2,
    // shown as 0>1.
    part->AddStatementEdge(inlined, s2);
    auto maps = Maps(part);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(DescribeStatementMap(maps[0].second), "0:1 2:1 | 0>1 |");
}

TEST_F(StatementInfoTest, CompactionDropsStatementsWithoutCode) {
    // A statement after the last code of the part has no code of its own:
    // the statements that went on to it leave the range in its place.
    OgSegmentPartConcrete* part = Code();
    DiStatement *s1 = Line(2), *s2 = Line(3), *end = Line(4);
    part->AddStatement(s1, 1);
    part->AddText("\tA", 2);
    part->AddStatement(s2, 1);
    part->AddText("\tB", 2);
    // This marker stands at offset 4, the size of the part, and nothing is added after it.
    part->AddStatement(end, 1);
    part->AddStatementEdge(s1, s2);
    part->AddStatementEdge(s2, end);
    part->AddStatementEdge(s1, end);
    // The mark cannot stay with an entry that is dropped. It passes to s1 and s2, which both have
    // an edge to it, so the last field reads "0 1"; the edge between the two is kept.
    part->MarkStatement(end);
    auto maps = Maps(part);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(DescribeStatementMap(maps[0].second), "0:1 2:1 | 0>1 | 0 1");
}

} // namespace
