// The builder's statements, blocks and functions: control flow as labels and
// jumps, the debug statements and their sync roots, switch defaults, the
// function's entry and exit roots, and the debug blocks with their scopes.

#include "builder/builder_support.h"

#include "optimizer/GoFunction.h"
#include "optimizer/GoScope.h"

#include <gtest/gtest.h>

namespace {

class BuilderStmtTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Unit("int i, j; int g(void);\nint f(void) { return i; }\n"));
        Builder();
    }

    // An expression statement of the variable's load on the line.
    GoBuilderStatements Use(const char* name, uint32_t line) {
        return builder_->ExpressionStatement(Load(name), Range(line));
    }

    // The roots of a ring, each as its kind; a jump also as "->" and the
    // position (from 0) of its target in the ring, a sync root as "s" and its
    // statement's kind.
    static std::string Flow(const GoRootCvm* first) {
        std::vector<const GoRootCvm*> roots;
        for (const GoRootCvm* root = first; root; root = root->NextIn(first))
            roots.push_back(root);
        std::string text;
        for (const GoRootCvm* root : roots) {
            std::string item;
            if (const GoSyncCvm* sync = root->AsSync()) {
                item = "s" + std::to_string(sync->Statement()->Kind());
            } else {
                item = std::to_string(root->Kind());
                if (const GoJumpCvm* jump = root->AsJump()) {
                    for (size_t i = 0; i < roots.size(); ++i) {
                        if (roots[i] == jump->Target())
                            item += "->" + std::to_string(i);
                    }
                }
            }
            text += (text.empty() ? "" : " ") + item;
        }
        return text;
    }
};

TEST_F(BuilderStmtTest, ConditionalsAndLoopsAreLabelsAndJumps) {
    GoBuilder& b = *builder_;
    struct Case {
        const char* name;
        GoBuilderStatements sequence;
        const char* flow;
    };
    Case cases[] = {
        // The jump on false goes to L1, which stands right before L2.
        {"if", b.If(Load("i"), Range(2), Use("j", 3), std::nullopt), "s8 7->5 s12 48 6->6 0 0"},
        {"if else", b.If(Load("i"), Range(2), Use("j", 3), Use("i", 4)),
         "s8 7->5 s12 48 6->8 0 s12 48 0"},
        {"while", b.While(Load("i"), Range(2), Use("j", 3)), "0 s11 7->6 s12 48 6->0 0"},
        {"do", b.DoWhile(Use("j", 3), Load("i"), Range(4)), "0 s12 48 s3 8->0"},
        {"for", b.For(Load("i"), Range(2), Load("j"), Range(2), Use("j", 3), Load("i"), Range(2)),
         "s4 48 0 s5 7->10 s12 48 s6 48 6->2 0"},
        {"for without update",
         b.For(std::nullopt, Range(0), Load("j"), Range(2), Use("j", 3), std::nullopt, Range(0)),
         "0 s5 7->6 s12 48 6->0 0"},
        // A header without parts still gets a statement over the header.
        {"for (;;)",
         b.For(std::nullopt, Range(2), std::nullopt, Range(0), std::nullopt, std::nullopt,
               Range(2)),
         "0 s6 6->0 0"},
        {"for (;;) without positions",
         b.For(std::nullopt, Range(0), std::nullopt, Range(0), std::nullopt, std::nullopt,
               Range(0)),
         "0 6->0 0"},
        {"return", b.Return(Range(5)), "s9 11"},
        {"return value", b.ReturnValue(Load("i"), Range(5)), "s9 47 11"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Flow(c.sequence.firstRoot), c.flow) << c.name;
        GoCvmList list(c.sequence.firstRoot);
        EXPECT_EQ(GoCheckList(list), "") << c.name;
        list.SetFirst(nullptr);
        Discard(c.sequence);
    }
}

TEST_F(BuilderStmtTest, SwitchesLabelsAndGotos) {
    GoBuilder& b = *builder_;
    // Without a default label one follows the body.
    GoBuilderStatements caseLabel = b.Label();
    GoLabelCvm* target = caseLabel.firstRoot->AsLabel();
    GoBuilderStatements body = std::move(caseLabel);
    GoBuilder::Append(body, Use("j", 3));
    GoBuilderStatements sequence = b.Switch(Load("i"), Range(2), std::move(body), nullptr);
    EXPECT_EQ(Flow(sequence.firstRoot), "s10 9 0 s12 48 0");
    GoSwitchCvm* root = sequence.firstRoot->Next()->AsSwitch();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Table().DefaultLabel(), sequence.firstRoot->Prev());
    GoBuilderStatements caseRef = GoBuilder::LabelSequence(target);
    GoBuilder::AddCase(sequence, SsValue::FromInt(Int()->SsType(), 7), caseRef);
    ASSERT_EQ(root->Table().CaseCount(), 1);
    EXPECT_EQ(root->Table().FirstCase()->Target(), target);

    // A given default label stays where the body has it; a goto targets it.
    GoBuilderStatements given = b.Label();
    GoLabelCvm* defaultLabel = given.firstRoot->AsLabel();
    GoBuilderStatements withDefault = b.Switch(Load("i"), Range(0), std::move(given), &given);
    EXPECT_EQ(Flow(withDefault.firstRoot), "9 0");
    EXPECT_EQ(withDefault.firstRoot->AsSwitch()->Table().DefaultLabel(), defaultLabel);
    GoBuilderStatements jump = b.Goto(GoBuilder::LabelSequence(defaultLabel), Range(4));
    EXPECT_EQ(Flow(jump.firstRoot), "s7 6");
    EXPECT_EQ(jump.firstRoot->Next()->AsJump()->Target(), defaultLabel);
    GoBuilder::Append(sequence, std::move(withDefault));
    GoBuilder::Append(sequence, std::move(jump));
    GoCvmList list(sequence.firstRoot);
    EXPECT_EQ(GoCheckList(list), "");
    list.SetFirst(nullptr);
    Discard(sequence);
}

TEST_F(BuilderStmtTest, AFunctionRunsFromItsEntryToAnExitRoot) {
    GoBuilder& b = *builder_;
    PaFunctionSymbol* f = Function("f");
    GoBuilderStatements block = b.FunctionBlock(Range(2), nullptr, f);
    ASSERT_NE(block.block, nullptr);
    ASSERT_NE(block.block->AsFunctionBlock(), nullptr);
    ASSERT_NE(block.scope, nullptr);
    GoBuilder::AppendInBlock(block, Use("i", 3));
    // The body ends with a return; the function still ends with its exit.
    GoBuilder::AppendInBlock(block, b.ReturnValue(Load("j"), Range(4)));
    DiBlock* debugBlock = block.block;
    GoScope* scope = block.scope;
    GoBuilderStatements whole = b.Finish(std::move(block), debugBlock, scope);

    EXPECT_EQ(Flow(whole.firstRoot), "10 s12 48 s9 47 11 11");
    GoEnterCvm* enter = whole.firstRoot->AsEnter();
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter, b.Enter());
    EXPECT_EQ(enter->Scope(), scope);
    EXPECT_EQ(enter->Function()->Symbol(), static_cast<PaSymbol*>(f));
    // The entry holds the function-begin statement's sync root itself.
    ASSERT_NE(enter->Sync(), nullptr);
    EXPECT_EQ(enter->Sync()->Statement(), b.FuncBegin());
    ASSERT_EQ(whole.statements.size(), 3u);
    EXPECT_EQ(whole.statements[0], b.FuncBegin());
    EXPECT_EQ(b.FuncBegin()->FunctionBlock(), debugBlock);
    EXPECT_EQ(Module().DebugStuff().StatementBlockMap().at(b.FuncBegin()), debugBlock);
    EXPECT_EQ(whole.statements[1]->Block(), debugBlock);
    EXPECT_EQ(debugBlock->Statements().size(), 2u);
    GoCvmList list(whole.firstRoot);
    EXPECT_EQ(GoCheckList(list), "");
    list.SetFirst(nullptr);
}

TEST_F(BuilderStmtTest, StatementsKeepTheInnermostBlock) {
    GoBuilder& b = *builder_;
    PaFunctionSymbol* f = Function("f");
    GoBuilderStatements outer = b.FunctionBlock(Range(2), nullptr, f);
    GoBuilderStatements inner = b.InnerBlock(Range(3), nullptr, outer);
    ASSERT_NE(inner.block->AsInnerBlock(), nullptr);
    EXPECT_EQ(inner.block->AsInnerBlock()->Parent(), outer.block);
    EXPECT_EQ(inner.scope->Parent(), outer.scope);
    GoBuilderStatements plain = b.PlainBlock(nullptr, inner);
    EXPECT_EQ(plain.block, inner.block) << "a plain block has no debug block of its own";
    EXPECT_EQ(plain.scope->Parent(), inner.scope);

    GoBuilder::AppendInBlock(plain, Use("i", 4));
    GoBuilder::AppendInBlock(inner, std::move(plain));
    GoBuilder::AppendInBlock(inner, Use("j", 5));
    DiBlock* innerBlock = inner.block;
    GoBuilder::AppendInBlock(outer, std::move(inner));
    ASSERT_EQ(outer.statements.size(), 2u);
    EXPECT_EQ(outer.statements[0]->Block(), innerBlock);
    EXPECT_EQ(outer.statements[1]->Block(), innerBlock);
    EXPECT_EQ(outer.block->Statements().size(), 2u);

    // Symbols bind to the scope of their block.
    a_variable* i = Global("i");
    PaSymbol* symbol = PaAllSymbolsQor::Instance().Variable(i);
    GoBuilder::AddBlockSymbol(outer, symbol);
    EXPECT_EQ(outer.block->Symbols().size(), 1u);
    DiBlock* block = outer.block;
    GoScope* scope = outer.scope;
    b.Finish(std::move(outer), block, scope);
}

TEST_F(BuilderStmtTest, AnUnfinishedFunctionIsFreedWithItsBuilder) {
    // Roots, scopes and the per-function object go with the builder when the
    // module collector never took the function (LeakSanitizer checks).
    GoBuilder& b = *builder_;
    GoBuilderStatements block = b.FunctionBlock(Range(2), nullptr, Function("f"));
    GoBuilderStatements inner = b.InnerBlock(Range(3), nullptr, block);
    GoBuilder::AppendInBlock(block, Use("i", 3));
    Discard(block);
    builder_.reset();
}

} // namespace
