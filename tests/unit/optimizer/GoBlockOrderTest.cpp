// The layout order of the blocks and the phi sets of one search.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/loop/GoBlockOrder.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Builds small control flow graphs from labels and jumps, then checks the block sequence
// GoBlockOrder produces and the variable sets GoPhiSets computes. Flow() turns the statements into
// blocks, and RebuildTrees follows wherever a test needs loops or dominators. Orders are compared
// as text made of block numbers, with the flow graph's own block list as the baseline. Phi sets
// are vectors indexed by block number that hold variable numbers.
class GoBlockOrderTest : public FlowTest {
protected:
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }

    // The blocks in the order's sequence, as "B<n>" joined by spaces.
    static std::string Sequence(const GoBlockOrder& order, uint32_t count) {
        GoBasicBlock* head = nullptr;
        std::vector<GoBasicBlock*> next;
        order.HeadAndNext(head, next);
        std::string text;
        uint32_t seen = 0;
        // The links are indexed by block number. The bound lets at most count + 1 blocks through,
        // so an order that wrongly closes into a ring gives a text that is too long instead of an
        // endless loop.
        for (GoBasicBlock* b = head; b && seen <= count; b = next[b->Number()], ++seen)
            text += (text.empty() ? "B" : " B") + std::to_string(b->Number());
        return text;
    }
    // Written in the same format as Sequence, so that an order which moved nothing compares equal.
    std::string ListSequence() {
        std::string text;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next())
            text += (text.empty() ? "B" : " B") + std::to_string(b->Number());
        return text;
    }
    // The tests ask for a label's block only after Flow() has built the graph.
    GoBasicBlock* BlockOf(GoLabelCvm* label) { return label->Block(); }
};

// while (c) x = 1;  as built: the header tests, the body jumps back.
TEST_F(GoBlockOrderTest, LoopsAreRotatedOnlyWhenAsked) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), false, "x");
    GoLabelCvm* top = GoCvm::NewLabel();
    GoLabelCvm* body = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    Statement(Set(x, 0));
    AddLabel(top);
    Jump(GoCvm::kJumpIfFalse, Load(c), end);
    AddLabel(body);
    Statement(Set(x, 1));
    Goto(top);
    AddLabel(end);
    Exit();
    GoCtrlFlow& flow = Flow();
    // The loop information tested below and used by PlaceLoops comes from this step.
    flow.RebuildTrees();
    std::string list = ListSequence();
    std::string h = "B" + std::to_string(BlockOf(top)->Number());
    std::string b = "B" + std::to_string(BlockOf(body)->Number());
    ASSERT_TRUE(BlockOf(top)->IsLoopHeader()) << Blocks();

    // A new order copies the block list; without PlaceLoops nothing is rotated.
    GoBlockOrder kept(flow.FirstBlock(), flow.BlockCount());
    EXPECT_EQ(Sequence(kept, flow.BlockCount()), list);

    GoBlockOrder placed(flow.FirstBlock(), flow.BlockCount());
    placed.PlaceLoops();
    std::string order = Sequence(placed, flow.BlockCount());
    // In the list the header comes before the body. Rotated, the body stands directly before the
    // header, so the way back to the test is a fall through and the test sits at the bottom of the
    // loop.
    EXPECT_NE(order.find(b + " " + h), std::string::npos)
        << "the body falls into the header: " << order << " from " << Blocks();
    EXPECT_EQ(order.rfind("B", 0), 0u);
    EXPECT_EQ(order.substr(0, 2), list.substr(0, 2)) << "the entry block stays first";
    // Equal length shows that no block was lost or listed twice by the move.
    EXPECT_EQ(order.size(), list.size());
}

// A latch that falls into its header stays there while both its targets lie
// in the loop; a latch that can also leave the loop moves after the block
// with the highest number that reaches it (here the inner block).
TEST_F(GoBlockOrderTest, ALatchBeforeItsHeaderMovesOnlyWhenItLeavesTheLoop) {
    for (bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "leaves" : "stays");
        TearDown();
        SetUp();
        GoVar* c = Variable(S16(), true, "c");
        GoVar* d = Variable(S16(), true, "d");
        GoVar* x = Variable(S16(), false, "x");
        GoLabelCvm* latch = GoCvm::NewLabel();
        GoLabelCvm* header = GoCvm::NewLabel();
        GoLabelCvm* right = GoCvm::NewLabel();
        GoLabelCvm* inner = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        // The entry jumps over the latch, which puts the latch ahead of its header in the list
        // although control reaches the header first.
        Goto(header);
        AddLabel(latch);
        // The only difference between the two variants. Not taken, the jump falls into the header;
        // taken, it goes to the inner block, still in the loop, or to the end, outside it.
        Jump(GoCvm::kJumpIfTrue, Load(c), leaves ? end : inner);
        AddLabel(header);
        Jump(GoCvm::kJumpIfTrue, Load(d), inner);
        AddLabel(right);
        Statement(Set(x, 2));
        // This exit exists in both variants, so the loop can be left either way and only the
        // latch's own targets decide whether it moves.
        Jump(GoCvm::kJumpIfTrue, Load(c), end);
        Goto(latch);
        AddLabel(inner);
        Statement(Set(x, 1));
        Goto(latch);
        AddLabel(end);
        Exit();
        GoCtrlFlow& flow = Flow();
        flow.RebuildTrees();
        GoBasicBlock* h = BlockOf(header);
        GoBasicBlock* p = BlockOf(latch);
        GoBasicBlock* q = BlockOf(inner);
        // These three checks confirm the shape the test relies on: a loop, the latch inside it,
        // and the latch directly before the header.
        ASSERT_TRUE(h->IsLoopHeader()) << Blocks();
        ASSERT_EQ(p->Loop(), h->Loop()) << Blocks();
        ASSERT_EQ(p->Next(), h) << Blocks();
        GoBlockOrder order(flow.FirstBlock(), flow.BlockCount());
        order.PlaceLoopHeader(h->Loop());
        GoBasicBlock* head = nullptr;
        std::vector<GoBasicBlock*> next;
        order.HeadAndNext(head, next);
        // When the latch leaves the loop, just its new place behind the inner block is checked;
        // otherwise the whole sequence must be unchanged.
        if (leaves)
            EXPECT_EQ(next[q->Number()], p) << Sequence(order, flow.BlockCount()) << " " << Blocks();
        else
            EXPECT_EQ(Sequence(order, flow.BlockCount()), ListSequence());
    }
}

TEST_F(GoBlockOrderTest, MovesKeepTheOrderWhole) {
    GoVar* x = Variable(S16(), false, "x");
    std::vector<GoLabelCvm*> labels;
    for (int n = 0; n < 4; ++n) {
        labels.push_back(AddLabel(GoCvm::NewLabel()));
        Statement(Set(x, n));
        // Each labelled block jumps back to itself, which makes it its own successor; the
        // GoIsSuccessor checks at the end depend on that.
        Goto(labels.back());
    }
    Exit();
    GoCtrlFlow& flow = Flow();
    std::vector<GoBasicBlock*> blocks;
    for (GoBasicBlock* b = flow.FirstBlock(); b; b = b->Next())
        blocks.push_back(b);
    // With five blocks or more, the last one is neither in the moved run nor the block at index 3
    // that later serves as the anchor.
    ASSERT_GE(blocks.size(), 5u) << Blocks();
    auto name = [](GoBasicBlock* b) { return "B" + std::to_string(b->Number()); };
    GoBlockOrder order(flow.FirstBlock(), flow.BlockCount());
    // Moves the run from blocks[1] to blocks[2] behind the last block: with six blocks, 0 1 2 3 4
    // 5 becomes 0 3 4 5 1 2. Putting the run back before blocks[3] must restore the list exactly,
    // which shows that all links were mended.
    order.MoveAfter(blocks.back(), blocks[1], blocks[2]);
    std::string moved = Sequence(order, flow.BlockCount());
    EXPECT_EQ(moved.substr(moved.size() - (name(blocks[1]) + " " + name(blocks[2])).size()),
              name(blocks[1]) + " " + name(blocks[2]));
    order.MoveBefore(blocks[3], blocks[1], blocks[2]);
    EXPECT_EQ(Sequence(order, flow.BlockCount()), ListSequence());
    EXPECT_TRUE(GoIsSuccessor(blocks[1], blocks[1]));
    EXPECT_FALSE(GoIsSuccessor(blocks[1], blocks[2]));
}

// An irreducible cycle: both blocks are children of the entry in the
// dominator tree and reach each other; one search lists both.
TEST_F(GoBlockOrderTest, BlocksOnACycleOfOneSearchShareTheirPhiSet) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* v = Variable(S16(), true, "v");
    GoVar* w = Variable(S16(), true, "w");
    GoLabelCvm* left = GoCvm::NewLabel();
    GoLabelCvm* right = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, Load(c), right);
    AddLabel(left);
    Statement(Set(v, 1));
    Jump(GoCvm::kJumpIfTrue, Load(c), right);
    Goto(end);
    AddLabel(right);
    Statement(Set(w, 1));
    Jump(GoCvm::kJumpIfTrue, Load(c), left);
    AddLabel(end);
    Exit();
    GoCtrlFlow& flow = Flow();
    flow.RebuildTrees();
    GoBasicBlock* x = BlockOf(left);
    GoBasicBlock* y = BlockOf(right);
    // The entry reaches both blocks directly, so neither dominates the other. Without this the
    // cycle would have a single header and the case would not be tested.
    ASSERT_EQ(x->ImmediateDominator(), flow.FirstBlock()) << Blocks();
    ASSERT_EQ(y->ImmediateDominator(), flow.FirstBlock()) << Blocks();
    std::vector<GeBitVector> defined(flow.BlockCount());
    // The entry defines v, the left block v again and the right block w.
    defined[flow.FirstBlock()->Number()].Set(v->Number());
    defined[x->Number()].Set(v->Number());
    defined[y->Number()].Set(w->Number());
    std::vector<GeBitVector> needed = GoPhiSets::Compute(flow.DominatorTree(), defined);
    // The entry has no predecessors, so no values can meet there.
    EXPECT_TRUE(needed[flow.FirstBlock()->Number()].IsEmpty());
    // The definition of w on the right meets the entry's path at the left block, and the phi
    // placed there carries w back to the right. The definition of v on the left goes round the
    // other way. Both blocks therefore need both variables, whichever the search finishes first.
    std::string both = Bits(needed[x->Number()]);
    EXPECT_EQ(both, std::to_string(v->Number()) + "," + std::to_string(w->Number()));
    EXPECT_EQ(Bits(needed[y->Number()]), both);
}

// A chain of tests, each jumping forward to its own label, then the labels in
// a row: every label's immediate dominator is the first test, so the walks
// from the tests climb the chain past blocks that define nothing.
TEST_F(GoBlockOrderTest, PhiSetsOfForwardJumpsPastALongChain) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* v = Variable(S16(), true, "v");
    GoVar* w = Variable(S16(), true, "w");
    const int count = 6;
    std::vector<GoLabelCvm*> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back(GoCvm::NewLabel());
    GoLabelCvm* defining = GoCvm::NewLabel();
    for (int i = 0; i < count; ++i) {
        // The third test gets a label of its own, so the block that defines v can be looked up.
        // Tests 0 and 1 leave the chain before v is set, tests 2 to 5 after it.
        if (i == 2) {
            AddLabel(defining);
            Statement(Set(v, 1));
        }
        Jump(GoCvm::kJumpIfTrue, Load(c), labels[i]);
    }
    for (int i = 0; i < count; ++i) {
        AddLabel(labels[i]);
        // The definition of w lies in the row of labels, so it can meet other paths only from
        // labels[2] onwards.
        if (i == 1)
            Statement(Set(w, 1));
    }
    Exit();
    GoCtrlFlow& flow = Flow();
    flow.RebuildTrees();
    for (GoLabelCvm* label : labels)
        ASSERT_EQ(BlockOf(label)->ImmediateDominator(), flow.FirstBlock()) << Blocks();
    std::vector<GeBitVector> defined(flow.BlockCount());
    defined[BlockOf(defining)->Number()].Set(v->Number());
    defined[BlockOf(labels[1])->Number()].Set(w->Number());
    std::vector<GeBitVector> needed = GoPhiSets::Compute(flow.DominatorTree(), defined);
    std::string justV = std::to_string(v->Number());
    std::string both = justV + "," + std::to_string(w->Number());
    // labels[0] joins the jump from test 0, without the new v, and the fall through from test 5,
    // with it, so it needs v; labels[1] merges v in the same way. At labels[2] the w set in
    // labels[1] meets the jump from test 2, and the later labels pass that merge on, so they need
    // both.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Bits(needed[BlockOf(labels[i])->Number()]), i < 2 ? justV : both) << i;
    EXPECT_TRUE(needed[flow.FirstBlock()->Number()].IsEmpty());
    // The defining block is entered only from the test before it, so nothing merges there.
    EXPECT_TRUE(needed[BlockOf(defining)->Number()].IsEmpty());
}

} // namespace
