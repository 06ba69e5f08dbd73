// The module's end: jump optimization over a code segment's functions, span
// resolution, padding removal, and code emission into the output core's
// segment parts, with switch tables inside and outside their functions.

#include "graph_support.h"

#include "cfi/BtBacktraceHandler.h"

#include <gtest/gtest.h>

namespace {

// Whether the part's texts hold the line as the part keeps it.
bool Has(const std::string& texts, const std::string& line) {
    // The line is normalized the way the part keeps its text, and the added newline ties the match
    // to the line's end. The start stays open, so a caller leads with the tab: "\tJUMP BYTES=2"
    // does not match a "\tJUMPC BYTES=2" line, because a space must follow JUMP.
    return texts.find(OgNormalizeText(line) + "\n") != std::string::npos;
}

// Each case fills a fresh graph through its own lambda, and only then is the static query asked. A
// graph without code counts as falling through, since nothing in it stops control from running on.
TEST_F(GraphTest, FallsThroughByTheLastCode) {
    struct Case {
        const char* name;
        std::function<void(GraphTest&, EbkGraph*)> fill;
        bool fallsThrough;
    } cases[] = {
        {"empty", [](GraphTest&, EbkGraph*) {}, true},
        {"call", [](GraphTest& t, EbkGraph* g) { t.Send(g, TestInstr::kCall); }, true},
        {"return", [](GraphTest& t, EbkGraph* g) { t.Send(g, TestInstr::kReturn); }, false},
        {"jump",
         [](GraphTest& t, EbkGraph* g) {
             // The label stands in the same graph in front of the jump, so the code loops on
             // itself. Control still never gets past the end, which is why the target's place does
             // not matter.
             EbkLabel* l = t.NewLabel();
             t.Label(g, l);
             t.Send(g, TestInstr::kJump, l);
         },
         false},
        {"no-return call",
         [](GraphTest& t, EbkGraph* g) {
             // This is the instruction of the "call" case; the flag on the node alone turns the
             // answer from true to false.
             t.Send(g, TestInstr::kCall)->flags |= EbkCodeNode::kNoReturn;
         },
         false},
        {"label 0x40",
         [](GraphTest& t, EbkGraph* g) {
             // The plain instruction after the label does not stop control by itself, so the false
             // must come from the label's flag. The comment node puts something other than code at
             // the end, and the answer has to hold with it there.
             t.Label(g)->Label()->flags |= EbkLabel::kNoFallThrough;
             t.Send(g, TestInstr::kPlain);
             g->NewCommentNode("// after");
         },
         false},
    };
    for (const Case& c : cases) {
        EbkGraph* g = NewGraph(c.name);
        c.fill(*this, g);
        Finish(g);
        EXPECT_EQ(EbkGraph::FallsThrough(*g), c.fallsThrough) << c.name;
    }
}

TEST_F(GraphTest, AReturningCallFallsIntoTheNextFunction) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kPlain);
    Send(f, TestInstr::kCall);
    Finish(f);
    EbkGraph* g = NewGraph("g");
    Send(g, TestInstr::kReturn);
    Finish(g);
    // Running the module emits the graphs and removes them, so from here on the test reads only
    // the output parts: part 0 of CODE holds f and part 1 holds g.
    driver->RunModule();

    std::string first = Texts(PartOf("CODE", 0));
    EXPECT_TRUE(Has(first, "\tOP BYTES=2")) << first;
    EXPECT_TRUE(Has(first, "\tCALL BYTES=2")) << first;
    EXPECT_TRUE(Has(first, "// Fall through to label g")) << first;
    std::string second = Texts(PartOf("CODE", 1));
    EXPECT_TRUE(Has(second, "\tRET BYTES=2")) << second;
    EXPECT_EQ(second.find("Fall through"), std::string::npos);
    EXPECT_EQ(driver->GraphOrder().AllGraphs().size(), 0u) << "the graphs are gone";
}

// f ends by jumping to g, laid out right after it; h is further on.
struct ThreeFunctions {
    EbkGraph *f, *g, *h;
    EbkCodeNode *toNext, *toFar;
};

// Sizes in bytes: f is 2 + 2 + 2, g is 300 + 2 and h is 2. Once the jump to g is dropped, the
// conditional branch ends at 4 and h begins at 4 + 302 = 306, so the branch spans 302 bytes.
// Growing the branch to 4 moves both its end and h by 2 and leaves that distance as it is.
ThreeFunctions Build(GraphTest& t) {
    ThreeFunctions m;
    // All three graphs exist before code is sent, because the branches in f need the entry labels
    // of g and h.
    m.f = t.NewGraph("f");
    m.g = t.NewGraph("g");
    m.h = t.NewGraph("h");
    t.Send(m.f, TestInstr::kPlain);
    m.toFar = t.Send(m.f, TestInstr::kConditional, m.h->EntryLabel());
    m.toNext = t.Send(m.f, TestInstr::kJump, m.g->EntryLabel());
    m.toNext->flags |= EbkCodeNode::kInterprocedural;
    t.Send(m.g, TestInstr::kPlain, nullptr, 300);
    t.Send(m.g, TestInstr::kReturn);
    t.Send(m.h, TestInstr::kReturn);
    for (EbkGraph* graph : {m.f, m.g, m.h})
        t.Finish(graph);
    return m;
}

TEST_F(GraphTest, JumpOptimizationDeletesAJumpToTheNextEntryAndSizesBranches) {
    ThreeFunctions m = Build(*this);
    // The handler is called directly so that nodes and sizes can be checked while the graphs still
    // exist; RunModule further down removes them.
    ASSERT_TRUE(driver->JumpOptimizeHandler()->RunGroup({m.f, m.g, m.h}));
    EXPECT_EQ(m.f->NodeCount(), 2u) << "the jump to g is gone";
    EXPECT_EQ(m.f->ReferencedGraphs(), (std::vector<EbkGraph*>{m.g}));
    EXPECT_EQ(m.toFar->byteSize, 4u) << "h is 302 bytes away";
    // A table emitted behind f or g would push h further from the branch that was just sized. Both
    // are therefore marked to keep their tables for later, while no branch of the group crosses
    // the end of h.
    EXPECT_TRUE(m.f->outsideTablesFollow) << "f lies between the branch and h";
    EXPECT_TRUE(m.g->outsideTablesFollow);
    EXPECT_FALSE(m.h->outsideTablesFollow);

    driver->RunModule();
    std::string first = Texts(PartOf("CODE", 0));
    EXPECT_TRUE(Has(first, "\tJUMPC BYTES=4")) << first;
    EXPECT_TRUE(Has(first, "// Fall through to label g")) << first;
    EXPECT_FALSE(Has(first, "\tJUMP BYTES=2")) << first;
}

// The offsets at the line ends are those of the first layout, with each branch at 2 bytes. The
// first branch ends at 2 and its label is at 264, hence 262. The one that stays short ends at 4
// with its label at 104, hence 100, and growth in front of it moves both ends alike.
TEST_F(GraphTest, BranchesInRangeStayShort) {
    EbkGraph* f = NewGraph("f");
    EbkLabel* back = NewLabel();
    EbkLabel* near = NewLabel();
    EbkLabel* beyond = NewLabel();
    Label(f, back);                                                   // 0
    EbkCodeNode* forward = Send(f, TestInstr::kConditional, beyond);  // 0..2
    EbkCodeNode* shortOne = Send(f, TestInstr::kConditional, near);   // 2..4
    Send(f, TestInstr::kPlain, nullptr, 100);                         // 4..104
    Label(f, near);                                                   // 104
    Send(f, TestInstr::kPlain, nullptr, 148);                         // 104..252
    // Its distance depends on another branch: when the first one grows from 2 to 4 bytes, this one
    // moves from 252 to 254 while its label stays at 0. Sizes taken from the first layout alone
    // would miss that.
    EbkCodeNode* backward = Send(f, TestInstr::kConditional, back);   // 252..254
    Send(f, TestInstr::kPlain, nullptr, 10);                          // 254..264
    Label(f, beyond);                                                 // 264
    Send(f, TestInstr::kReturn);
    Finish(f);
    ASSERT_TRUE(driver->JumpOptimizeHandler()->RunGroup({f}));
    EXPECT_EQ(forward->byteSize, 4u) << "262 bytes ahead";
    EXPECT_EQ(shortOne->byteSize, 2u) << "100 bytes ahead";
    EXPECT_EQ(backward->byteSize, 4u) << "252 bytes back, 254 once the first branch grew";
}

TEST_F(GraphTest, WithoutModuleRelativesTheJumpOptimizationDoesNothing) {
    // The mask has to change before RunGroup looks at it. The call then returns false, and f keeps
    // its three nodes and its 2-byte branch although h is over 300 bytes away.
    optimization->mask = 0x1;
    ThreeFunctions m = Build(*this);
    EXPECT_FALSE(driver->JumpOptimizeHandler()->RunGroup({m.f, m.g, m.h}));
    EXPECT_EQ(m.f->NodeCount(), 3u);
    EXPECT_EQ(m.toFar->byteSize, 2u);

    // The module's end still sizes the branches of each function: the span
    // resolution keeps the far branch correct.
    EbkLabel* far = NewLabel();
    // The patch adds a branch, 256 bytes of code and the branch's label next to each other, so the
    // new branch has to span 256 bytes within f itself. EndPatching closes the insertion before
    // the module runs.
    m.f->StartPatchingAt(m.toFar, true);
    Send(m.f, TestInstr::kConditional, far);
    Send(m.f, TestInstr::kPlain, nullptr, 256);
    Label(m.f, far);
    m.f->EndPatching();
    driver->RunModule();
    std::string first = Texts(PartOf("CODE", 0));
    EXPECT_TRUE(Has(first, "\tJUMPC BYTES=4")) << first;
    // Without the jump optimization the fall-through joining still lets f
    // run on into g.
    EXPECT_FALSE(Has(first, "\tJUMP BYTES=2")) << first;
    EXPECT_TRUE(Has(first, "// Fall through to label g")) << first;
}

TEST_F(GraphTest, PaddingsAreRemoved) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kPlain, nullptr, 1);
    f->NewPadNode(2);  // at 1: one byte
    Send(f, TestInstr::kPlain, nullptr, 2);
    f->NewPadNode(2);  // at 4: none
    Send(f, TestInstr::kReturn);
    Finish(f);
    // The offsets must be known first, since a padding's size follows from where it stands: at
    // offset 1, aligning to 2 takes one byte, and at offset 4 it takes none. Only the first
    // therefore shows up in the list of paddings made, yet both nodes go.
    f->Layout(0);
    EXPECT_TRUE(f->RemovePaddings(*instructions));
    EXPECT_EQ(instructions->paddings, (std::vector<uint32_t>{1}));
    for (EbkNode* n = f->First(); n; n = n->Next())
        EXPECT_EQ(n->AsPadNode(), nullptr);

    EbkGraph* g = NewGraph("g");
    g->NewPadNode(3);
    Finish(g);
    EXPECT_TRUE(Fails([&] { g->RemovePaddings(*instructions); }, "illegal padding size"));
}

TEST_F(GraphTest, SwitchTablesInsideAndOutside) {
    BeSegment constants{"DATA16_C", 2, OgSegmentConstants::CONST, 1, 0};
    TestSwitch inside(2), outside(2), last(2);
    EbkGraph* f = NewGraph("f");
    // This table belongs to the code: it gets a label of its own and no segment, so its text is
    // expected in f's CODE part. The next switch passes true and the constant segment instead, and
    // its table lands in DATA16_C.
    f->NewSwitchNode(inside, 0, false, new EbkLabel, 6, nullptr, false);
    // Each case target's label is placed in the function, so that every table entry has a
    // destination by the time the module is emitted.
    for (uint64_t i = 0; i < 2; ++i)
        Label(f, inside.CaseTarget(i)->Label());
    f->NewSwitchNode(outside, 0, true, nullptr, 6, &constants, false);
    for (uint64_t i = 0; i < 2; ++i)
        Label(f, outside.CaseTarget(i)->Label());
    Send(f, TestInstr::kReturn);
    Finish(f);
    // The last function's table is to follow it, and the function is marked
    // to keep its tables with the next one: the table is still emitted.
    EbkGraph* g = NewGraph("g");
    g->NewSwitchNode(last, 0, true, nullptr, 6, &constants, true);
    for (uint64_t i = 0; i < 2; ++i)
        Label(g, last.CaseTarget(i)->Label());
    Send(g, TestInstr::kReturn);
    Finish(g);
    g->outsideTablesFollow = 1;
    driver->RunModule();

    std::string code = Texts(PartOf("CODE", 0));
    EXPECT_TRUE(Has(code, "\tTABLE 3 BYTES=6")) << code;
    ASSERT_NE(PartOf("DATA16_C", 0), nullptr);
    ASSERT_NE(PartOf("DATA16_C", 1), nullptr) << "the pending table at the module's end";
    EXPECT_TRUE(Has(Texts(PartOf("DATA16_C", 0)), "\tTABLE 3 BYTES=6"));
}

TEST_F(GraphTest, BacktraceOutputFollowsTheNextInstruction) {
    // A return point with backtrace output places its label after the
    // instruction that follows it (the call, 2 bytes); one without places
    // nothing.
    EbkGraph* f = NewGraph("f");
    auto* with = f->NewBacktraceReturnPointSyncNode(nullptr)->AsBacktraceReturnPointSyncNode();
    OgAsmLabelConcrete* back = output->UniqueLocalLabel("fBack", false);
    with->backtraceOutput = driver->BacktraceHandler()->NewOutput(back);
    with->hasOutput = 1;
    Send(f, TestInstr::kCall);
    f->NewBacktraceReturnPointSyncNode(nullptr);
    Send(f, TestInstr::kCall);
    Send(f, TestInstr::kReturn);
    Finish(f);
    driver->RunModule();
    OgSegmentPartConcrete* code = PartOf("CODE", 0);
    ASSERT_NE(code, nullptr);
    OgLabelDefinition defined = output->Labels().FindLabel(back);
    EXPECT_EQ(defined.part, code);
    // A label put at the return point itself would be at 0, and one put after the second call at
    // 4. The value 2 shows that exactly one instruction was passed.
    EXPECT_EQ(defined.offset, 2u);
}

} // namespace
