// The debug holder of generated code: variable records, overlay gates of one
// outline, the holders for the code after a call and for copied code, and the
// export of a holder's contents.

#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "parser/DiRangeList.h"
#include "parser/DiStatementClone.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Maps each line number to itself, so a position built with line n reports n and tests can compare
// plain numbers.
class Lines : public DiSourceLineSequence {
public:
    uint32_t Line(uint32_t n) const override { return n; }
    uint32_t MinColumn(uint32_t) const override { return 1; }
    bool IsEndOfSource(uint32_t) const override { return false; }
    bool IsStandardInput(uint32_t) const override { return false; }
    int IncludeLevel(uint32_t) const override { return 1; }
    DiFile* File(uint32_t) const override { return nullptr; }
    uint32_t NextFileChange(uint32_t) const override { return 0; }
    void ForEachFile(Builder&) const override {}
};

// Records what it is told, one line per call.
class Recording : public DiRangeListExporter, public DiSymbolContext, public DiFrameInformation {
public:
    std::vector<std::string> calls;
    uint8_t refKind = 0;

    void Step(DiStep* step) override {
        // The gate is asked for first; a step that is no gate is taken to be a source step and is
        // named by the line its extent starts at.
        if (DiSourceOverlayGate* gate = step->AsSourceOverlayGate())
            calls.push_back("gate " + std::to_string(gate->Number()));
        else
            calls.push_back("step " + std::to_string(step->AsSourceStep()->Extent().Start().Number()));
    }
    void Variable(uint32_t key, uint32_t word, const OgVariableLocation&) override {
        calls.push_back("variable " + std::to_string(key) + " " + std::to_string(word));
    }
    void Frame(DiFrameInformation&, int32_t adjustment) override {
        calls.push_back("frame " + std::to_string(adjustment));
    }
    OgVariableLocation StaticLocation(uint32_t key) override {
        calls.push_back("static " + std::to_string(key));
        return OgVariableLocation();
    }
    uint8_t SymbolRefKind() override { return refKind; }
    // Adding 100 makes a translated offset easy to tell from an untranslated one in the recorded
    // calls.
    int32_t TranslateOffset(int32_t offset) override {
        calls.push_back("translate " + std::to_string(offset));
        return offset + 100;
    }
    OgVariableLocation FrameLocation(int32_t offset) override {
        calls.push_back("frame location " + std::to_string(offset));
        return OgVariableLocation();
    }
};

// Keeps each rendered text whole, including its line end, so tests search within it instead of
// comparing it.
class Recorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        texts.push_back(os.str());
    }
};

class RangeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsConsole::Instance().SetMessageHandler(&recorder_);
        MsConsole::Instance().Start();
    }

    // The line sequence is static because the positions keep its address, and the steps made from
    // them outlive this call.
    static DiSourceRange Range(uint32_t line) {
        static Lines lines;
        return DiSourceRange(DiSourcePosition(line, 1, &lines), DiSourcePosition(line, 5, &lines));
    }
    static DiStatement* Statement(uint32_t line) {
        return new DiSimpleStatement(Range(line), DiStatement::kExpression);
    }

    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "|") + line;
        return text;
    }

    Recorder recorder_;
};

// A key has at most one record. Setting it again overwrites the values but keeps its place, so key
// 7 stays at index 0 although it is set after key 9.
TEST_F(RangeListTest, AVariableSetTwiceKeepsOneRecordWithTheLastValues) {
    DiRangeList holder;
    holder.SetVariable(7, 1, DiRangeList::kFrame, 4, 2);
    holder.SetVariable(9, 1, DiRangeList::kStatic, 0, 0);
    holder.SetVariable(7, 3, DiRangeList::kFrame, 8, 6);
    ASSERT_EQ(holder.Variables().size(), 2u);
    const DiRangeList::VariableRecord& first = holder.Variables()[0];
    EXPECT_EQ(first.key, 7u);
    EXPECT_EQ(first.word, 3u);
    EXPECT_EQ(first.offset, 8);
    EXPECT_EQ(first.adjustment, 6);
    // A location resets the offsets.
    holder.SetVariableLocation(7, 4, DiRangeList::kRegister, OgVariableLocation());
    // The kind changes to register in the same record. The offset 8 and adjustment 6 from before
    // would mean nothing for it, so both must be back at 0.
    ASSERT_EQ(holder.Variables().size(), 2u);
    EXPECT_EQ(holder.Variables()[0].kind, DiRangeList::kRegister);
    EXPECT_EQ(holder.Variables()[0].offset, 0);
    EXPECT_EQ(holder.Variables()[0].adjustment, 0);
    holder.Clear();
    EXPECT_TRUE(holder.Variables().empty());
    // Even a variable with no location gets a record, and the cleared holder accepts new ones.
    holder.SetVariable(7, 5, DiRangeList::kNone, 0, 0);
    EXPECT_EQ(holder.Variables().size(), 1u);
}

TEST_F(RangeListTest, TheGatesOfAHolderShareOneOutline) {
    DiRangeList holder;
    EXPECT_FALSE(holder.HasOverlayGates());
    // Only the address of this variable is used, to stand for an overlay.
    int overlay = 0;
    holder.AddOverlayGate(&overlay, 3, 1);
    holder.AddOverlayGate(&overlay, 3, 2);
    EXPECT_TRUE(holder.HasOverlayGates());
    EXPECT_EQ(holder.Outline(), 3u);
    ASSERT_EQ(holder.Gates().size(), 2u);
    EXPECT_EQ(holder.Gates()[1]->Number(), 2u);
    recorder_.texts.clear();
    try {
        // Outline 4 does not match the 3 set by the first gate. The report may throw, so the call
        // is wrapped and the console is started again before the test goes on.
        holder.AddOverlayGate(&overlay, 4, 3);
    } catch (const MsConsoleException&) {
    }
    MsConsole::Instance().Start();
    ASSERT_EQ(recorder_.texts.size(), 1u);
    EXPECT_NE(recorder_.texts[0].find("Combinding debug info from different source outlines."),
              std::string::npos)
        << recorder_.texts[0];
    // The rejected gate must not have changed the outline of those already held.
    EXPECT_EQ(holder.Outline(), 3u);
}

// The call point is the last step added, yet the continuation must refer to the statement before
// it: call points are passed over in the search, and of the two statements the later one wins.
TEST_F(RangeListTest, TheCodeAfterACallContinuesTheLastStatement) {
    DiStatement* early = Statement(2);
    DiStatement* late = Statement(3);
    DiCallPoint* call = new DiCallPointConcrete(Range(3), DiCallPoint::kDirect, nullptr);
    DiRangeList holder;
    holder.AddStep(early);
    holder.AddStep(late);
    holder.AddStep(call);
    holder.SetVariable(1, 0, DiRangeList::kStatic, 0, 0);
    std::unique_ptr<DiRangeList> after(holder.AfterCall());
    ASSERT_EQ(after->Steps().size(), 1u);
    auto* continuation = dynamic_cast<DiStatementContinuation*>(after->Steps()[0]);
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(continuation->Continued(), late);
    // Variable records are not carried over to the code after the call.
    EXPECT_TRUE(after->Variables().empty());

    // After a continuation, a continuation of what it continues.
    std::unique_ptr<DiRangeList> again(after->AfterCall());
    auto* second = dynamic_cast<DiStatementContinuation*>(again->Steps()[0]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Continued(), late);

    // No statement, no step.
    DiRangeList calls;
    // A holder with only a call point has nothing to continue, so the result has no steps, though
    // the call point still counts for the holder's extent. A holder without steps has an empty
    // extent.
    calls.AddStep(call);
    std::unique_ptr<DiRangeList> none(calls.AfterCall());
    EXPECT_TRUE(none->Steps().empty());
    EXPECT_TRUE(calls.Extent().Equals(Range(3)));
    EXPECT_TRUE(DiRangeList().Extent().IsEmpty());
}

// The kind of each step decides what its copy is: a plain statement, an inlined one and a call
// point each give their own class of clone, in the same order.
TEST_F(RangeListTest, ACloneHasClonesOfTheStepsAndTheSameRecords) {
    DiStatement* original = Statement(2);
    DiStatement* inlined = new DiStatementInlineClone(Statement(3), 5);
    DiCallPoint* call = new DiCallPointConcrete(Range(4), DiCallPoint::kDirect, nullptr);
    DiRangeList holder;
    holder.AddStep(original);
    holder.AddStep(inlined);
    holder.AddStep(call);
    holder.SetVariable(4, 2, DiRangeList::kFrame, 8, 1);
    int overlay = 0;
    holder.AddOverlayGate(&overlay, 6, 1);

    std::unique_ptr<DiRangeList> copy(holder.Clone());
    ASSERT_EQ(copy->Steps().size(), 3u);
    auto* plain = dynamic_cast<DiStatementClone*>(copy->Steps()[0]);
    ASSERT_NE(plain, nullptr);
    // The first cast alone would not rule out an inline clone, so this one makes sure that the
    // plain statement did not become one.
    EXPECT_EQ(dynamic_cast<DiStatementInlineClone*>(plain), nullptr);
    EXPECT_EQ(plain->Original(), original);
    auto* instance = dynamic_cast<DiStatementInlineClone*>(copy->Steps()[1]);
    ASSERT_NE(instance, nullptr);
    // The clone takes over instance number 5, so it still belongs to the same inlined instance.
    EXPECT_EQ(instance->InstanceNumber(), 5u);
    EXPECT_NE(dynamic_cast<DiCallPointClone*>(copy->Steps()[2]), nullptr);
    ASSERT_EQ(copy->Variables().size(), 1u);
    EXPECT_EQ(copy->Variables()[0].offset, 8);
    // The gates compare equal to those of the original, unlike the steps, which are new objects,
    // and the outline 6 comes along with them.
    EXPECT_EQ(copy->Gates(), holder.Gates());
    EXPECT_EQ(copy->Outline(), 6u);
    // The copy's records are its own.
    copy->SetVariable(4, 9, DiRangeList::kNone, 0, 0);
    // Changing key 4 in the copy overwrites the copy's record only: the original still has word 2,
    // and the copy still has one record.
    EXPECT_EQ(holder.Variables()[0].word, 2u);
    EXPECT_EQ(copy->Variables().size(), 1u);
}

// Each variable is passed on after its location has been found. The static one asks for a static
// location and the frame one for a translated offset, while the register one already has its
// location and the one of kind none needs no lookup.
TEST_F(RangeListTest, ExportPassesStepsGatesThenVariables) {
    DiRangeList holder;
    holder.AddStep(Statement(2));
    int overlay = 0;
    holder.AddOverlayGate(&overlay, 1, 7);
    holder.SetVariable(1, 10, DiRangeList::kStatic, 0, 0);
    holder.SetVariable(2, 20, DiRangeList::kFrame, 8, 3);
    holder.SetVariableLocation(3, 30, DiRangeList::kRegister, OgVariableLocation());
    holder.SetVariable(4, 40, DiRangeList::kNone, 0, 0);

    Recording recording;
    // For key 2 the offset 8 less the adjustment 3 gives translate 5. The recorder answers 105,
    // and adding 3 back gives the frame location 108.
    holder.Export(recording, recording, recording);
    // Without a symbol reference kind the offset is translated without its
    // adjustment, which is added back.
    EXPECT_EQ(Joined(recording.calls),
              "step 2|gate 7|static 1|variable 1 10|translate 5|frame location 108|frame 3"
              "|variable 2 20|variable 3 30|variable 4 40");

    Recording withKind;
    // With a reference kind the full offset is translated: 8 gives 108 directly. The result is the
    // same as before only because the recorder adds a constant, so the number passed to translate
    // is what tells the two ways apart.
    withKind.refKind = 1;
    // The same holder is exported a second time, which works because the first export left its
    // contents in place.
    holder.Export(withKind, withKind, withKind);
    EXPECT_NE(Joined(withKind.calls).find("translate 8|frame location 108|frame 3"),
              std::string::npos)
        << Joined(withKind.calls);
}

} // namespace
