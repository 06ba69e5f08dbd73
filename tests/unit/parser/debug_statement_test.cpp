// The debug model: statements and call points with their ranges and texts,
// debug blocks and the module's collector, the wrappers and cloners that
// describe copied code, and the holders of generated code.

#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "parser/DiBlock.h"
#include "parser/DiRangeList.h"
#include "parser/DiStatement.h"
#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaBlockScopes.h"
#include "parser/qor_specific/PaQorViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every number is a line of the primary file main.c.
class MainFile : public DiSourceLineSequence {
public:
    // The reference-counted member takes over the new file, and each position of the sequence
    // resolves to this one object.
    MainFile() : main_(new DiFile("main.c", 0, 0)) {}
    uint32_t Line(uint32_t n) const override { return n; }
    uint32_t MinColumn(uint32_t) const override { return 1; }
    bool IsEndOfSource(uint32_t) const override { return false; }
    bool IsStandardInput(uint32_t) const override { return false; }
    int IncludeLevel(uint32_t) const override { return 1; }
    DiFile* File(uint32_t) const override { return main_.Get(); }
    // Lies beyond every line used in these tests, so no range crosses a file change.
    uint32_t NextFileChange(uint32_t) const override { return 1000; }
    void ForEachFile(Builder&) const override {}

private:
    GeRcRef<DiFile> main_;
};

class Recorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        std::string text = os.str();
        // Removes one final newline, so that expected messages can be written without it and
        // joined on one line.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        texts.push_back(text);
    }
};

class NamedSymbol : public PaSymbol {
public:
    explicit NamedSymbol(const char* name) : name_(name) {}
    const char* Name() override { return name_; }

private:
    // Only the pointer is kept. The tests pass string literals, which last as long as the program.
    const char* name_;
};

class DebugModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder belongs to the fixture, so each test starts with an empty one and replaces
        // the handler of the test before.
        MsConsole::Instance().SetMessageHandler(&recorder_);
        MsConsole::Instance().Start();
    }

    // The internal error the action ends in.
    template <class Action> std::string Error(Action action) {
        recorder_.texts.clear();
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        // Runs whether or not the action threw, which lets one test check several errors in a row.
        MsConsole::Instance().Start();
        std::string joined;
        // All messages are joined, so an unexpected second one breaks the comparison. An action
        // that reports nothing gives "".
        for (const std::string& text : recorder_.texts)
            joined += (joined.empty() ? "" : "|") + text;
        return joined;
    }

    // Columns 1 to 5 of the line, and an expression statement there.
    DiSourceRange LineRange(uint32_t line) { return Range(line, 1, line, 5); }
    // Allocated with new because the holders and clones keep plain pointers to their steps.
    DiStatement* LineStatement(uint32_t line) {
        return new DiSimpleStatement(LineRange(line), DiStatement::kExpression);
    }

    // The arguments alternate line and column: Range(12, 5, 14, 2) runs from 12:5 to 14:2. The
    // positions refer to file_, so the ranges must not outlive the fixture.
    DiSourceRange Range(uint32_t line, uint32_t from, uint32_t endLine, uint32_t to) {
        return DiSourceRange(DiSourcePosition(line, from, &file_),
                             DiSourcePosition(endLine, to, &file_));
    }

    static std::string Text(const DiStep& step) {
        std::ostringstream os;
        step.Print(os);
        return os.str();
    }
    static std::string Text(const DiSourceRange& range) {
        std::ostringstream os;
        range.Print(os);
        return os.str();
    }

    MainFile file_;
    Recorder recorder_;
};

TEST_F(DebugModelTest, StatementsPrintTheirKindAndRanges) {
    DiSimpleStatement ifStatement(Range(12, 5, 12, 9), DiStatement::kIf);
    // A range within one line prints its line once; the loop below, which ends on another line,
    // prints both.
    EXPECT_EQ(Text(ifStatement), "If stmt ([12:5-9])");
    EXPECT_EQ(ifStatement.RangeCount(), 1);
    EXPECT_TRUE(ifStatement.Extent().Equals(ifStatement.Range(0)));
    EXPECT_EQ(ifStatement.Original(), &ifStatement);
    EXPECT_EQ(ifStatement.Underlying(), nullptr);
    EXPECT_FALSE(ifStatement.IsContinuation());
    // With one range, 0 is the only valid index and 1 is the first to be refused.
    EXPECT_EQ(Error([&] { ifStatement.Range(1); }),
              "[CoreUtil/General]: DiSingleRangeStatement: range index out of range");

    DiSimpleStatement loop(Range(12, 5, 14, 2), DiStatement::kWhile);
    EXPECT_EQ(Text(loop), "While stmt ([12:5-14:2])");

    DiCallPointConcrete call(Range(3, 1, 3, 7), DiCallPoint::kDirect, &loop);
    EXPECT_EQ(Text(call), "Direct call ([3:1-7])");
    DiSourceOverlayGate gate(nullptr, 7);
    EXPECT_EQ(Text(gate), "Source overlay gate 0 o7");
    // Null here is why code that handles a general step has to ask for the gate before it uses the
    // source step, as Recording::Step does.
    EXPECT_EQ(gate.AsSourceStep(), nullptr);
    EXPECT_EQ(gate.AsSourceOverlayGate(), &gate);

    NamedSymbol f("main");
    DiFuncBeginStatement begin(Range(1, 1, 1, 4));
    DiStatementBlockMap map;
    DiFunctionBlock block(nullptr, nullptr, &f, &map, 0);
    // The begin statement has no name of its own. It prints the one of the block's symbol, so the
    // block must be set before printing.
    begin.SetFunctionBlock(&block);
    EXPECT_EQ(Text(begin), "FuncBegin main ([1:1-4])");
}

// A step without ranges.
class NoRanges : public DiSourceStep {
public:
    // With a count of zero, Extent has no range to start from and must come out empty, and
    // PrintRanges must write nothing, not even brackets.
    int RangeCount() const override { return 0; }
    DiSourceRange Range(int) const override { return DiSourceRange(); }
    void Print(std::ostream& os) const override { PrintRanges(os); }
};

TEST_F(DebugModelTest, ExtentsAndCompounds) {
    NoRanges none;
    EXPECT_TRUE(none.Extent().IsEmpty());
    EXPECT_EQ(Text(none), "");

    DiSimpleStatement a(Range(5, 3, 5, 8), DiStatement::kExpression);
    DiSimpleStatement b(Range(9, 1, 9, 4), DiStatement::kExpression);
    // Starts before a and b although it comes last, so that the order of the ranges and the extent
    // can be told apart.
    DiSimpleStatement c(Range(2, 6, 2, 7), DiStatement::kReturn);
    DiCompoundStatement bc(&b, &c);
    // Nesting is flattened: one range of a and two of bc give three, in argument order and not
    // sorted by line.
    DiStatement* abc = MakeCompound(&a, &bc);
    EXPECT_EQ(abc->Kind(), DiStatement::kCompound);
    ASSERT_EQ(abc->RangeCount(), 3);
    EXPECT_EQ(Text(abc->Range(0)), "[5:3-8]");
    EXPECT_EQ(Text(abc->Range(1)), "[9:1-4]");
    EXPECT_EQ(Text(abc->Range(2)), "[2:6-7]");
    EXPECT_EQ(Text(abc->Extent()), "[2:6-9:4]") << "lowest start to highest end";
    // A compound derives its block from its parts, so setting one is an internal error.
    EXPECT_EQ(Error([&] { abc->SetBlock(nullptr); }), "[CoreUtil/General]: Illegal SetBlock()");
}

TEST_F(DebugModelTest, TheBlockOfACompoundIsTheInnermostCommonBlock) {
    DiStatementBlockMap map;
    NamedSymbol f("f");
    DiFunctionBlock function(nullptr, nullptr, &f, &map, 0);
    // The last argument is the enclosing block, which makes a tree: function holds outer, and
    // outer holds left and right. All share one map, in which the statements are looked up.
    DiInnerBlock outer(nullptr, nullptr, &map, &function);
    DiInnerBlock left(nullptr, nullptr, &map, &outer);
    DiInnerBlock right(nullptr, nullptr, &map, &outer);
    DiSimpleStatement a(Range(1, 1, 1, 2), DiStatement::kExpression);
    DiSimpleStatement b(Range(2, 1, 2, 2), DiStatement::kExpression);
    DiSimpleStatement loose(Range(3, 1, 3, 2), DiStatement::kExpression);
    left.AddStatement(&a);
    right.AddStatement(&b);
    // The blocks left and right differ, and the first block enclosing both is outer, not the
    // function.
    EXPECT_EQ(DiCompoundStatement(&a, &b).Block(), &outer);
    // Equal blocks are their own common block; the search must not begin at the parent.
    EXPECT_EQ(DiCompoundStatement(&a, &a).Block(), &left);
    // A statement that was added to no block leaves the compound without one, even though the
    // other part has a block.
    EXPECT_EQ(DiCompoundStatement(&a, &loose).Block(), nullptr);
}

TEST_F(DebugModelTest, CallPoints) {
    DiSimpleStatement statement(Range(4, 1, 4, 9), DiStatement::kExpression);
    // Only its address matters: it serves as an identity for the callee and is never read.
    int callee = 0;
    DiCallPointConcrete direct(Range(4, 3, 4, 8), DiCallPoint::kDirect, &callee);
    DiCallPointConcrete indirect(Range(4, 3, 4, 8), DiCallPoint::kIndirect, &callee);
    direct.SetStatement(&statement);
    // Each getter answers only for its own kind, so a caller can test for null instead of asking
    // for the kind.
    EXPECT_EQ(direct.DirectCallee(), &callee);
    EXPECT_EQ(direct.IndirectCallee(), nullptr);
    EXPECT_EQ(indirect.IndirectCallee(), &callee);
    EXPECT_EQ(indirect.DirectCallee(), nullptr);
    // The return point takes over the range and the statement but no callee, so both callee
    // getters give null.
    DiCallPoint* back = direct.MakeReturnPoint();
    EXPECT_EQ(back->Kind(), DiCallPoint::kReturn);
    EXPECT_TRUE(back->CallRange().Equals(direct.CallRange()));
    EXPECT_EQ(back->Statement(), &statement);
    EXPECT_EQ(back->DirectCallee(), nullptr);
    EXPECT_EQ(back->IndirectCallee(), nullptr);
    EXPECT_EQ(Text(*back), "Return call ([4:3-8])");
    EXPECT_EQ(Error([&] { direct.Range(1); }),
              "[CoreUtil/General]: DiCallPoint: range index out of range");
}

TEST_F(DebugModelTest, BlocksKeepTheInnermostBlockOfAStatement) {
    DiDebugStuffConcrete collector(0);
    NamedSymbol f("f");
    DiBlockStatement opening(Range(1, 1, 9, 1));
    // Built on the collector's own map, without which the collector could not find the blocks of
    // s.
    DiFunctionBlock function(&opening, nullptr, &f, &collector.StatementBlockMap(), 0);
    DiInnerBlock inner(nullptr, nullptr, &collector.StatementBlockMap(), &function);
    DiSimpleStatement s(Range(2, 1, 2, 5), DiStatement::kExpression);
    inner.AddStatement(&s);
    // The statement is already in the inner block. The function lists it as well, but the shared
    // map must keep the inner block as its entry.
    function.AddStatement(&s);
    EXPECT_EQ(s.Block(), &inner);
    EXPECT_EQ(function.Statements().size(), 1u);
    EXPECT_EQ(function.AsFunctionBlock(), &function);
    EXPECT_EQ(inner.AsFunctionBlock(), nullptr);
    // The search goes from s to the inner block and then outwards to the enclosing function block.
    EXPECT_EQ(collector.FunctionBlockOfStep(&s), &function);

    NamedSymbol local("i");
    // Records the symbol's block, which BlockOfScope then finds from the symbol alone.
    inner.AddSymbol(&local);
    EXPECT_EQ(PaBlockScopes::BlockOfScope(&local), &inner);
    function.AddParameter(&local);
    EXPECT_EQ(function.Parameters().size(), 1u);
}

TEST_F(DebugModelTest, BlockOfStatementSeesThroughCopies) {
    DiDebugStuffConcrete collector(1);
    DiStatementBlockMap& map = collector.StatementBlockMap();
    NamedSymbol f("f");
    DiFunctionBlock function(nullptr, nullptr, &f, &map, 0);
    DiSimpleStatement s(Range(2, 1, 2, 5), DiStatement::kExpression);
    // Entered directly and under the original only. The copies below have no entries, so their
    // lookups succeed only by going back to s.
    map[&s] = &function;
    DiStatementInlineClone clone(&s, 3);
    // Two layers deep: a continuation of a clone of s. Unwrapping a single layer would end at the
    // clone, which is not in the map.
    DiStatementContinuation after(&clone);
    EXPECT_EQ(collector.BlockOfStatement(&clone), &function);
    EXPECT_EQ(collector.BlockOfStatement(&after), &function);
    // An inlined-call statement stands for the statement of its call.
    DiCallPointConcrete call(Range(2, 2, 2, 4), DiCallPoint::kDirect, nullptr);
    // The link that both lookups below follow: from the inlined call to its call point, then to s
    // and its block.
    call.SetStatement(&s);
    DiInlinedCallStatement inlined(&call, 1);
    EXPECT_EQ(collector.BlockOfStatement(&inlined), &function);
    EXPECT_EQ(collector.FunctionBlockOfStep(&call), &function);
    DiSimpleStatement other(Range(5, 1, 5, 5), DiStatement::kExpression);
    // Without an entry the answer is null and not an error, so callers have to expect it.
    EXPECT_EQ(collector.BlockOfStatement(&other), nullptr);
}

class Replay : public DiDebugStuffEnumerator {
public:
    // One list for symbols and macros together, since separate lists would hide the order between
    // them.
    std::vector<std::string> seen;
    void AddSymbol(PaSymbol* symbol) override {
        seen.push_back(std::string("sym ") + symbol->Name());
    }
    void AddMacroDefinition(const std::string& name, const std::string& parameters,
                            const std::string& body, const DiSourceRange&) override {
        // No blank between name and parameters: "M" and "(x)" with the body "x+1" give "def M(x)
        // x+1".
        seen.push_back("def " + name + parameters + " " + body);
    }
    void AddMacroUndef(const std::string& name, const DiSourceRange&) override {
        seen.push_back("undef " + name);
    }
};

TEST_F(DebugModelTest, TheCollectorReplaysSymbolsBeforeMacros) {
    DiDebugStuffConcrete collector(3);
    NamedSymbol a("a"), b("b");
    // Macros and symbols are added in turn, so the expected order can only come from the replay.
    // Within each group the order of adding stays, which matters for a definition and its later
    // undef.
    collector.AddMacroDefinition("M", "(x)", "x+1", DiSourceRange());
    collector.AddSymbol(&a);
    collector.AddMacroUndef("M", DiSourceRange());
    collector.AddSymbol(&b);
    Replay replay;
    collector.Enumerate(replay);
    EXPECT_EQ(replay.seen, (std::vector<std::string>{"sym a", "sym b", "def M(x) x+1", "undef M"}));
    EXPECT_EQ(collector.LanguageKind(), 3);

    collector.SetOverrideValue(7);
    // Clearing resets only the flag. A reader must ask HasOverrideValue first, because 7 alone
    // does not tell whether it is still in force.
    collector.ClearOverrideValue();
    EXPECT_FALSE(collector.HasOverrideValue());
    EXPECT_EQ(collector.OverrideValue(), 7) << "the value stays";
    collector.AddRuntimeModel({{"__rt_version", "1"}, {"__core", "maxq20"}});
    collector.AddPublicEquates({{"VERSION", 3}});
    collector.SetModuleName(2, "mod");
    EXPECT_EQ(collector.RuntimeModel().size(), 2u);
    EXPECT_EQ(collector.RuntimeModel()[1].second, "maxq20");
    EXPECT_EQ(collector.PublicEquates()[0].second, 3u);
    EXPECT_EQ(collector.ModuleName(), "mod");
    EXPECT_EQ(collector.ModuleNameMode(), 2);
    collector.SetDebuggerSupport();
    EXPECT_EQ(collector.DebuggerSupport(), 1);
}

TEST_F(DebugModelTest, ContinuationsNeverNest) {
    DiSimpleStatement s(Range(6, 2, 6, 8), DiStatement::kReturn);
    DiStatement* first = MakeContinuation(&s);
    // The input is already a continuation. The result must refer to s directly, or the text below
    // would say "Continuation of" twice.
    DiStatement* second = MakeContinuation(first);
    EXPECT_TRUE(first->IsContinuation());
    EXPECT_EQ(static_cast<DiStatementContinuation*>(second)->Continued(), &s);
    EXPECT_EQ(Text(*second), "Continuation of Return stmt ([6:2-8])");
    EXPECT_EQ(second->Original(), &s);
    // Like a compound, a continuation refuses a block of its own.
    EXPECT_EQ(Error([&] { second->SetBlock(nullptr); }), "[CoreUtil/General]: Illegal SetBlock()");
}

TEST_F(DebugModelTest, PlainClones) {
    DiSimpleStatement s(Range(6, 2, 6, 8), DiStatement::kReturn);
    DiStatement* zero = CloneStatement(&s);
    EXPECT_NE(dynamic_cast<DiStatementClone*>(zero), nullptr);
    // An ordinary statement gets a clone without an instance, so both casts are needed to tell the
    // two classes apart.
    EXPECT_EQ(dynamic_cast<DiStatementInlineClone*>(zero), nullptr);
    EXPECT_EQ(zero->Original(), &s);
    // Printing gives no hint of the copy; only Original leads back to s.
    EXPECT_EQ(Text(*zero), Text(s));
    DiStatementInlineClone three(&s, 3);
    // Copying a copy keeps its instance 3 and refers to s, not to three, so chains of clones do
    // not grow.
    DiStatement* copy = CloneStatement(&three);
    ASSERT_NE(dynamic_cast<DiStatementInlineClone*>(copy), nullptr);
    EXPECT_EQ(copy->InstanceNumber(), 3u);
    EXPECT_EQ(copy->Original(), &s);

    DiCallPointConcrete call(Range(6, 3, 6, 5), DiCallPoint::kDirect, nullptr);
    call.SetStatement(&s);
    DiCallPointInlineClone inCopy(&call, 4);
    DiCallPoint* callCopy = CloneCallPoint(&inCopy);
    EXPECT_EQ(callCopy->InstanceNumber(), 4u);
    EXPECT_EQ(callCopy->Original(), &call);
    // The statement was set on the original call point and is seen through the clone. That is why
    // SetStatement on a clone is refused below: it has to be done on the original.
    EXPECT_EQ(callCopy->Statement(), &s);
    EXPECT_EQ(StepInstanceNumber(callCopy), 4u);
    // The return point must stay in the same copy as its call, so it carries instance 4 too.
    DiCallPoint* back = callCopy->MakeReturnPoint();
    EXPECT_EQ(back->Kind(), DiCallPoint::kReturn);
    EXPECT_EQ(back->InstanceNumber(), 4u);
    EXPECT_EQ(Error([&] { callCopy->SetStatement(nullptr); }),
              "[CoreUtil/General]: Cannot set statement on call point clones. ");
}

TEST_F(DebugModelTest, InliningRenumbersInstances) {
    DiSimpleStatement caller(Range(3, 1, 3, 9), DiStatement::kExpression);
    DiCallPointConcrete call(Range(3, 2, 3, 7), DiCallPoint::kDirect, nullptr);
    // Needed before the cloner is made: a call without a statement gives an inactive cloner, as
    // orphan shows below.
    call.SetStatement(&caller);
    std::unique_ptr<DiStatementCloner> cloner(DiStatementCloner::CloneInlinedCall(&call, 10));
    ASSERT_TRUE(cloner->IsActive());
    EXPECT_EQ(cloner->InlinedCallStatement()->Kind(), DiStatement::kInlinedCall);
    EXPECT_EQ(InlinedCallInstanceNumber(cloner->InlinedCallStatement()), 10u);
    // After the inlined body the caller's statement goes on, so the code there belongs to a
    // continuation of it and not to a second start.
    EXPECT_EQ(static_cast<DiStatementContinuation*>(cloner->ContinuationStatement())->Continued(),
              &caller);

    // The body holds an earlier inlined call with instance 2.
    DiSimpleStatement inner(Range(8, 1, 8, 9), DiStatement::kExpression);
    DiCallPointConcrete innerCall(Range(8, 2, 8, 6), DiCallPoint::kDirect, nullptr);
    innerCall.SetStatement(&inner);
    // The call point and the number are separate arguments. The 2 is the number of this inlined
    // call, not that of a copy.
    DiInlinedCallStatement inlined(&innerCall, 2);
    DiStatement* copy = cloner->CloneStatement(&inlined);
    // The same pointer has to come back, or steps that refer to one statement would seem to belong
    // to different ones after cloning.
    EXPECT_EQ(copy, cloner->CloneStatement(&inlined)) << "one clone per step";
    // The two numbers differ: the inlined call's own is shifted, 10 + 2 = 12, which keeps nested
    // calls distinct, while the instance of the copy that holds it is 10.
    EXPECT_EQ(InlinedCallInstanceNumber(copy), 12u);
    EXPECT_EQ(copy->InstanceNumber(), 10u);
    EXPECT_EQ(copy->InlinedCallPoint(), &innerCall);

    DiStatement* body = cloner->CloneStatement(&inner);
    EXPECT_EQ(body->InstanceNumber(), 10u);
    // A continuation stays one when cloned and still leads back to inner; it must not turn into a
    // plain clone.
    DiStatement* continued = cloner->CloneStatement(MakeContinuation(&inner));
    EXPECT_TRUE(continued->IsContinuation());
    EXPECT_EQ(continued->Original(), &inner);
    EXPECT_EQ(cloner->CloneCallPoint(&innerCall)->InstanceNumber(), 10u);

    // Precondition: the function accepts inlined-call statements only and reports others instead
    // of returning 0.
    EXPECT_EQ(Error([&] { InlinedCallInstanceNumber(&inner); }),
              "[CoreUtil/General]: InlinedCallInstanceNumber called on other statement");

    std::unique_ptr<DiStatementCloner> idle(DiStatementCloner::CloneInlinedCall(&innerCall, 5));
    DiCallPointConcrete orphan(Range(9, 1, 9, 2), DiCallPoint::kDirect, nullptr);
    std::unique_ptr<DiStatementCloner> inactive(DiStatementCloner::CloneInlinedCall(&orphan, 5));
    EXPECT_TRUE(idle->IsActive());
    EXPECT_FALSE(inactive->IsActive());
    // An inactive cloner returns null for each step, so callers must check IsActive or the result.
    EXPECT_EQ(inactive->CloneStatement(&inner), nullptr);
    EXPECT_EQ(inactive->CloneCallPoint(&innerCall), nullptr);
}

TEST_F(DebugModelTest, UnrollingACopyOfAnInlinedBody) {
    DiSimpleStatement caller(Range(3, 1, 3, 9), DiStatement::kExpression);
    DiCallPointConcrete call(Range(3, 2, 3, 7), DiCallPoint::kDirect, nullptr);
    call.SetStatement(&caller);
    DiInlinedCallStatement start(&call, 4);
    // Carries two numbers: 4 for the inlined call itself and 6 for the copy that it lies in.
    DiStatementInlineClone copied(&start, 6);
    // Unrolling shifts only the number of the inlined call, 20 + 4 = 24. The copy it lies in stays
    // 6, because the new body is still part of that copy.
    std::unique_ptr<DiStatementCloner> cloner(DiStatementCloner::CloneForUnroll(&copied, 20));
    DiStatement* newStart = cloner->InlinedCallStatement();
    EXPECT_EQ(newStart->InstanceNumber(), 6u);
    EXPECT_EQ(InlinedCallInstanceNumber(newStart), 24u);
    EXPECT_TRUE(cloner->ContinuationStatement()->IsContinuation());
    EXPECT_EQ(cloner->ContinuationStatement()->InstanceNumber(), 6u);
    // Leads back to the caller's statement through the call point, although the cloner was given
    // only a copy of the inlined-call statement.
    EXPECT_EQ(cloner->ContinuationStatement()->Original(), &caller);
}

// ---------------------------------------------------------------------------
// The holders of generated code

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // The separator goes in front of each line but the first: "a" and "b" give "a|b", and an empty
    // list gives "".
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "|") + line;
    return text;
}

// Records what it is told, one line per call.
class Recording : public DiRangeListExporter, public DiSymbolContext, public DiFrameInformation {
public:
    // One object plays all three roles in Export, so the calls to the different interfaces land in
    // a single list and their order can be checked.
    std::vector<std::string> calls;
    // Zero stands for no reference kind; a test sets it to 1 to take the other path through the
    // frame offsets.
    uint8_t refKind = 0;

    void Step(DiStep* step) override {
        // The gate has to be asked for first: AsSourceStep is null for a gate and is used below
        // without a check.
        if (DiSourceOverlayGate* gate = step->AsSourceOverlayGate())
            calls.push_back("gate " + std::to_string(gate->Number()));
        else
            calls.push_back("step " +
                            std::to_string(step->AsSourceStep()->Extent().Start().Number()));
    }
    // The location is not written, so these tests check the calls that lead to it but not its
    // value.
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
    int32_t TranslateOffset(int32_t offset) override {
        calls.push_back("translate " + std::to_string(offset));
        // The added 100 marks an offset as translated: 5 becomes 105, so a frame location of 8
        // instead of 108 would show a skipped translation.
        return offset + 100;
    }
    OgVariableLocation FrameLocation(int32_t offset) override {
        calls.push_back("frame location " + std::to_string(offset));
        return OgVariableLocation();
    }
};

TEST_F(DebugModelTest, AVariableSetTwiceKeepsOneRecordWithTheLastValues) {
    DiRangeList holder;
    holder.SetVariable(7, 1, DiRangeList::kFrame, 4, 2);
    holder.SetVariable(9, 1, DiRangeList::kStatic, 0, 0);
    // Key 7 again, with key 9 in between: the record is overwritten in its first place and not
    // moved to the end.
    holder.SetVariable(7, 3, DiRangeList::kFrame, 8, 6);
    ASSERT_EQ(holder.Variables().size(), 2u);
    const DiRangeList::VariableRecord& first = holder.Variables()[0];
    EXPECT_EQ(first.key, 7u);
    EXPECT_EQ(first.word, 3u);
    EXPECT_EQ(first.offset, 8);
    EXPECT_EQ(first.adjustment, 6);
    // A location resets the offsets.
    holder.SetVariableLocation(7, 4, DiRangeList::kRegister, OgVariableLocation());
    ASSERT_EQ(holder.Variables().size(), 2u);
    EXPECT_EQ(holder.Variables()[0].kind, DiRangeList::kRegister);
    EXPECT_EQ(holder.Variables()[0].offset, 0);
    EXPECT_EQ(holder.Variables()[0].adjustment, 0);
    // Must forget the keys along with the records. The next call uses key 7 again and has to add a
    // record, not write to the one that is gone.
    holder.Clear();
    EXPECT_TRUE(holder.Variables().empty());
    holder.SetVariable(7, 5, DiRangeList::kNone, 0, 0);
    EXPECT_EQ(holder.Variables().size(), 1u);
}

TEST_F(DebugModelTest, TheGatesOfAHolderShareOneOutline) {
    DiRangeList holder;
    EXPECT_FALSE(holder.HasOverlayGates());
    // Only the address is used, as the identity of the overlay.
    int overlay = 0;
    holder.AddOverlayGate(&overlay, 3, 1);
    // The same outline 3 with another gate number is accepted. Only a different outline is an
    // error, as the 4 below shows.
    holder.AddOverlayGate(&overlay, 3, 2);
    EXPECT_TRUE(holder.HasOverlayGates());
    EXPECT_EQ(holder.Outline(), 3u);
    ASSERT_EQ(holder.Gates().size(), 2u);
    EXPECT_EQ(holder.Gates()[1]->Number(), 2u);
    EXPECT_EQ(Error([&] { holder.AddOverlayGate(&overlay, 4, 3); }),
              "[CoreUtil/General]: Combinding debug info from different source outlines.");
    // The refused gate leaves the outline as it was.
    EXPECT_EQ(holder.Outline(), 3u);
}

TEST_F(DebugModelTest, TheCodeAfterACallContinuesTheLastStatement) {
    DiStatement* early = LineStatement(2);
    DiStatement* late = LineStatement(3);
    DiCallPoint* call = new DiCallPointConcrete(LineRange(3), DiCallPoint::kDirect, nullptr);
    DiRangeList holder;
    holder.AddStep(early);
    holder.AddStep(late);
    // The call is the last step, so AfterCall has to look back past it to find late, the last
    // statement.
    holder.AddStep(call);
    holder.SetVariable(1, 0, DiRangeList::kStatic, 0, 0);
    std::unique_ptr<DiRangeList> after(holder.AfterCall());
    ASSERT_EQ(after->Steps().size(), 1u);
    auto* continuation = dynamic_cast<DiStatementContinuation*>(after->Steps()[0]);
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(continuation->Continued(), late);
    // The variable set before the call is not carried over; the new holder starts with the
    // continuation alone.
    EXPECT_TRUE(after->Variables().empty());

    // After a continuation, a continuation of what it continues.
    std::unique_ptr<DiRangeList> again(after->AfterCall());
    auto* second = dynamic_cast<DiStatementContinuation*>(again->Steps()[0]);
    ASSERT_NE(second, nullptr);
    // Repeating the step does not nest: the second continuation refers to late and not to the
    // first continuation.
    EXPECT_EQ(second->Continued(), late);

    // No statement, no step.
    DiRangeList calls;
    calls.AddStep(call);
    std::unique_ptr<DiRangeList> none(calls.AfterCall());
    EXPECT_TRUE(none->Steps().empty());
    // A call point gives no continuation but does count for the extent. Only a holder without
    // steps has an empty one.
    EXPECT_TRUE(calls.Extent().Equals(LineRange(3)));
    EXPECT_TRUE(DiRangeList().Extent().IsEmpty());
}

TEST_F(DebugModelTest, ACloneHasClonesOfTheStepsAndTheSameRecords) {
    DiStatement* original = LineStatement(2);
    // Already a copy with instance 5, so that the clone of a clone is covered next to the plain
    // statement.
    DiStatement* inlined = new DiStatementInlineClone(LineStatement(3), 5);
    DiCallPoint* call = new DiCallPointConcrete(LineRange(4), DiCallPoint::kDirect, nullptr);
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
    EXPECT_EQ(dynamic_cast<DiStatementInlineClone*>(plain), nullptr);
    EXPECT_EQ(plain->Original(), original);
    auto* instance = dynamic_cast<DiStatementInlineClone*>(copy->Steps()[1]);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->InstanceNumber(), 5u);
    // A call point without a statement can be cloned as well.
    EXPECT_NE(dynamic_cast<DiCallPointClone*>(copy->Steps()[2]), nullptr);
    ASSERT_EQ(copy->Variables().size(), 1u);
    EXPECT_EQ(copy->Variables()[0].offset, 8);
    // Comparing the lists compares the gates' pointers: unlike the steps, the gates are shared
    // with the original.
    EXPECT_EQ(copy->Gates(), holder.Gates());
    EXPECT_EQ(copy->Outline(), 6u);
    // The copy's records are its own.
    copy->SetVariable(4, 9, DiRangeList::kNone, 0, 0);
    // The copy now has word 9 for key 4, while the original keeps 2.
    EXPECT_EQ(holder.Variables()[0].word, 2u);
    // Still one record, so the copy knew that key 4 was present and did not append a second.
    EXPECT_EQ(copy->Variables().size(), 1u);
}

TEST_F(DebugModelTest, ExportPassesStepsGatesThenVariables) {
    DiRangeList holder;
    holder.AddStep(LineStatement(2));
    int overlay = 0;
    holder.AddOverlayGate(&overlay, 1, 7);
    holder.SetVariable(1, 10, DiRangeList::kStatic, 0, 0);
    holder.SetVariable(2, 20, DiRangeList::kFrame, 8, 3);
    holder.SetVariableLocation(3, 30, DiRangeList::kRegister, OgVariableLocation());
    holder.SetVariable(4, 40, DiRangeList::kNone, 0, 0);

    Recording recording;
    // The same object as exporter, symbol context and frame information, which puts all calls into
    // one sequence.
    holder.Export(recording, recording, recording);
    // Without a symbol reference kind the offset is translated without its
    // adjustment, which is added back.
    EXPECT_EQ(Joined(recording.calls),
              "step 2|gate 7|static 1|variable 1 10|translate 5|frame location 108|frame 3"
              "|variable 2 20|variable 3 30|variable 4 40");

    Recording withKind;
    withKind.refKind = 1;
    holder.Export(withKind, withKind, withKind);
    // With a kind the whole offset is translated, 8 to 108, and nothing is added afterwards. The
    // location equals the one above only because the fake translation adds a constant, so the
    // translate call is what tells the paths apart.
    EXPECT_NE(Joined(withKind.calls).find("translate 8|frame location 108|frame 3"),
              std::string::npos)
        << Joined(withKind.calls);
}

} // namespace
