// Frame descriptors, attached-set maps, moving code between graphs and the
// subroutine builder.

#include "lowlevel/graph_support.h"

#include "cfi/BtBacktraceHandler.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "lowlevel/graph/EbkSubroutineBuilder.h"
#include "lowlevel/graph/EbkThreadCopier.h"
#include "parser/DiSyncInfo.h"

namespace {

class TestSyncInfo : public DiSyncInfo {
public:
    // The object carries no data, so a clone is simply another new one, handed out as a raw
    // pointer.
    DiSyncInfo* Clone() const override { return new TestSyncInfo; }
};

// Transfer lists that tell each other apart by a CFA offset.
class Lists {
public:
    // The resource has to be in the name table before a CFA can be based on it. The one CFA made
    // here is shared by all lists of this object, which is what makes their offsets comparable.
    Lists() : names_(CfiNameTableRef::Create()) {
        cfa_ = names_->AddStackFrameCfa(names_->AddResource("SP", 16), 3);
    }
    // Applying one such list after another adds the offsets: 2 followed by 6 reads back as 8. The
    // joins below rely on this to show that both lists took part.
    BtTransferList Offset(int32_t offset) const {
        BtTransferList list;
        list.AddOffset(cfa_, offset);
        return list;
    }
    int32_t OffsetOf(const BtTransferList& list) const { return list.GetOffset(cfa_); }

private:
    CfiNameTableRef names_;
    CfiNameRef cfa_;
};

class FrameTest : public GraphTest {
public:
    // This is the driver's own store, the one its backtrace handler uses, so descriptors made by a
    // test and those the driver derives live side by side.
    EbkFrameDescriptorStore& Store() { return driver->BacktraceHandler()->FrameDescriptors(); }
    // Makes a descriptor of the given kind without naming a parent or an anchor. Tests that need a
    // chain of frames go through DeriveFrameDescriptor instead.
    EbkFrameDescriptor* New(uint32_t kind) {
        return Store().NewFrameDescriptor(kind, CfiNameTableRef(), 0);
    }
    EbkStatementSyncNode* Statement(EbkGraph* graph, EbkOutline* outline = nullptr) {
        return graph->NewStatementSyncNode(new TestSyncInfo, outline)->AsStatementSyncNode();
    }
    // Labels, sync nodes and other nodes without code are left out and the graph's order is kept,
    // so an index into the result counts instructions only.
    static std::vector<EbkCodeNode*> CodeNodes(EbkGraph* graph) {
        std::vector<EbkCodeNode*> nodes;
        for (EbkNode* n = graph->First(); n; n = n->Next())
            if (EbkCodeNode* code = n->AsCodeNode())
                nodes.push_back(code);
        return nodes;
    }
    Lists lists;
};

TEST_F(FrameTest, DefaultEntriesExpandAndJoin) {
    EbkFrameDescriptor* a = New(0);
    EbkFrameDescriptor* b = New(1);
    EbkFrameDescriptor* c = New(2);

    EbkAttachedSet onlyDefault;
    onlyDefault.SetDefault(lists.Offset(2));
    EbkAttachedSet expanded = onlyDefault;
    // The default entry is replaced by one entry for each descriptor given, which makes the size 3
    // and not 4. The work is done on a copy because the later joins still need the map with its
    // default.
    expanded.ExpandDefault({a, b, c});
    EXPECT_EQ(expanded.Size(), 3u);
    EXPECT_FALSE(expanded.HasDefault());
    EXPECT_EQ(lists.OffsetOf(expanded.Find(b)), 2);
    EXPECT_EQ(expanded.Descriptors(), (EbkFrameDescriptorSet{a, b, c}));

    // Two defaults join into a default alone.
    EbkAttachedSet withA = onlyDefault;
    withA.Entry(a) = lists.Offset(4);
    // The first map holds a default of 2 and an entry of 4 for a, the second only a default. The
    // result has one entry, the default, so the separate list of a is not carried over.
    EbkAttachedSet both = EbkAttachedSet::Join(withA, onlyDefault);
    EXPECT_EQ(both.Size(), 1u);
    EXPECT_TRUE(both.HasDefault());
    EXPECT_TRUE(both.Descriptors().empty());

    // One default: expanded over the other's descriptors, each joined (the
    // first map's list applied, then the second's).
    EbkAttachedSet listed;
    listed.Entry(a) = lists.Offset(2);
    listed.Entry(c) = lists.Offset(6);
    // The default of 2 is spread over a and c, the descriptors the other map names: a becomes 2 +
    // 2 = 4 and c becomes 2 + 6 = 8. Descriptor b is named by neither map and so gets no entry.
    EbkAttachedSet mixed = EbkAttachedSet::Join(onlyDefault, listed);
    EXPECT_FALSE(mixed.HasDefault());
    EXPECT_EQ(mixed.Descriptors(), (EbkFrameDescriptorSet{a, c}));
    EXPECT_EQ(lists.OffsetOf(mixed.Find(a)), 4);
    EXPECT_EQ(lists.OffsetOf(mixed.Find(c)), 8);
    // Neither: the union.
    EbkAttachedSet other;
    other.Entry(b) = lists.Offset(8);
    EXPECT_EQ(EbkAttachedSet::Join(listed, other).Descriptors(), (EbkFrameDescriptorSet{a, b, c}));

    // Handles: none joins to the other's copy; none stays none.
    EbkAttachedSetHandle none;
    EXPECT_TRUE(EbkAttachedSetHandle::Join(none, none).IsNull());
    EbkAttachedSetHandle held(listed);
    EXPECT_EQ(EbkAttachedSetHandle::Join(none, held)->Size(), 2u);
    // Dropping returns a new handle and leaves the given one alone: held still has its two entries
    // afterwards. Code that shares a set can thus drop frames for one user without changing the
    // others.
    EXPECT_EQ(EbkAttachedSetHandle::DropDescriptors(held, {a})->Descriptors(),
              (EbkFrameDescriptorSet{c}));
    EXPECT_EQ(held->Size(), 2u);
    EXPECT_TRUE(EbkAttachedSetHandle::DropDescriptors(none, {a}).IsNull());
}

TEST_F(FrameTest, MapOperations) {
    EbkFrameDescriptor* f = New(0);
    EbkFrameDescriptor* k1 = New(1);
    EbkFrameDescriptor* k1b = New(1);
    EbkFrameDescriptor* g = New(0);

    EbkAttachedSet set;
    set.Entry(f) = lists.Offset(2);
    set.Entry(k1) = lists.Offset(4);
    set.Entry(k1b) = lists.Offset(6);
    EbkAttachedSet replaced = set;
    // The target k1 is already in the map with 4, and k1b arrives with 6. The replaced entry's
    // list wins, so k1 reads 6 and three entries shrink to two. The list of f moves to g unchanged
    // at 2.
    replaced.ReplaceDescriptors({{f, g}, {k1b, k1}});
    EXPECT_EQ(replaced.Descriptors(), (EbkFrameDescriptorSet{k1, g}));
    EXPECT_EQ(lists.OffsetOf(replaced.Find(k1)), 6);
    EXPECT_EQ(lists.OffsetOf(replaced.Find(g)), 2);

    EbkAttachedSet dropped = set;
    // Only kind 1 is affected: k1 goes, k1b is the exception named, and f stays because it is of
    // kind 0.
    dropped.DropKindOneDescriptorsExcept(k1b);
    EXPECT_EQ(dropped.Descriptors(), (EbkFrameDescriptorSet{f, k1b}));

    // The new frame takes the list of `from`; the other kind-1 frames go.
    EbkAttachedSet copied = set;
    EbkFrameDescriptor* fresh = New(1);
    // Here f is merely the source: it keeps its own entry and fresh gets the same 2. Both k1 and
    // k1b are of kind 1 and are dropped, while fresh stays although it has that kind too.
    copied.CopyDescriptorAndDropOthers(fresh, f);
    EXPECT_EQ(copied.Descriptors(), (EbkFrameDescriptorSet{f, fresh}));
    EXPECT_EQ(lists.OffsetOf(copied.Find(fresh)), 2);

    EbkAttachedSet assigned;
    assigned.Entry(f) = lists.Offset(10);
    assigned.Entry(g) = lists.Offset(12);
    // Entries of the given map overwrite or add, and the rest stay: f goes from 10 to 2, g keeps
    // 12, and k1 and k1b are added.
    assigned.AssignAll(set);
    EXPECT_EQ(lists.OffsetOf(assigned.Find(f)), 2);
    EXPECT_EQ(lists.OffsetOf(assigned.Find(g)), 12);
    // The comparison runs one way: every entry of the first map must be found in the second with
    // an equal list. The extra g in assigned does no harm as the second argument but fails the
    // test as the first, so the order of arguments matters.
    EXPECT_TRUE(EbkCodeNode::AttachedSetsEqual(set, assigned));
    EXPECT_FALSE(EbkCodeNode::AttachedSetsEqual(assigned, set));
}

TEST_F(FrameTest, CodeNodeAttachedSets) {
    EbkGraph* g = NewGraph("f");
    EbkCodeNode* code = Send(g, TestInstr::kPlain);
    EbkFrameDescriptor* d = New(0);
    // Code that was never given a set has no map at all, which is different from having an empty
    // one: the copy is a null handle and the pointer is null.
    EXPECT_TRUE(code->CopyAttachedSet(0).IsNull());
    EXPECT_EQ(code->GetAttachedSet(0), nullptr);

    EbkAttachedSet set;
    set.Entry(d) = lists.Offset(2);
    // Setting index 2 on a node without maps fills the gap, so the count becomes 3 and the maps at
    // 0 and 1 exist but are empty.
    code->SetAttachedSet(EbkAttachedSetHandle(set), 2);
    EXPECT_EQ(code->GetAttachedSetCount(), 3u);
    EXPECT_TRUE(code->GetAttachedSet(0)->Empty());
    EXPECT_EQ(lists.OffsetOf(code->FindInAttachedSet(2, d)), 2);
    // A list added goes to the first entry: the default of an empty map.
    code->AddToAttachedSet(lists.Offset(4), 0);
    EXPECT_TRUE(code->GetAttachedSet(0)->HasDefault());
    // Descriptor d has no entry in this map; the lookup falls back on the default and finds 4.
    EXPECT_EQ(lists.OffsetOf(code->FindInAttachedSet(0, d)), 4);
    // Erasing closes the gap: the map that was at 2 is now at 1. Indexes kept from before an erase
    // no longer fit.
    code->EraseAttachedSet(0);
    EXPECT_EQ(code->GetAttachedSetCount(), 2u);
    EXPECT_EQ(lists.OffsetOf(code->FindInAttachedSet(1, d)), 2);
    // A null handle empties the map at its place and does not remove it, so the count stays at 2.
    // Erasing an index past the end, such as 7, is accepted and changes nothing.
    code->SetAttachedSet(EbkAttachedSetHandle(), 1);
    EXPECT_TRUE(code->GetAttachedSet(1)->Empty());
    code->EraseAttachedSet(7);
    EXPECT_EQ(code->GetAttachedSetCount(), 2u);

    // An instruction the flow pass replaces keeps the list of every frame
    // its code runs in, edge by edge.
    EbkFrameDescriptor* e = New(2);
    EbkAttachedSet frames;
    frames.Entry(d) = lists.Offset(2);
    frames.Entry(e) = lists.Offset(4);
    code->ReplaceAttachedSet(frames, 0);
    EbkCodeNode* replacement = Send(g, TestInstr::kPlain);
    // The source still has two maps, but the one at 1 is empty, and the replacement ends up with a
    // single map. What has to survive is the separate list of each frame, here 2 for d and 4 for
    // e.
    EctCopyAttachedSets(code, replacement);
    EXPECT_EQ(replacement->GetAttachedSetCount(), 1u);
    EXPECT_EQ(replacement->GetAttachedSet(0)->Descriptors(), (EbkFrameDescriptorSet{d, e}));
    EXPECT_EQ(lists.OffsetOf(replacement->FindInAttachedSet(0, e)), 4);
    Finish(g);
}

TEST_F(FrameTest, PropagationCarriesTheFramesOfEnteringCode) {
    EbkGraph* f = NewGraph("f");
    EbkGraph* g = NewGraph("g");
    Finish(g);
    EbkCodeNode* before = Send(f, TestInstr::kPlain);
    // No frame is named yet, so this list becomes a default. The propagation later turns it into
    // entries for the frames that reach the instruction.
    before->AddToAttachedSet(lists.Offset(2), 0);
    EbkLabelNode* entry = Label(f);
    entry->Label()->flags |= EbkLabel::kOutsideReference;
    EbkFrameDescriptor* entering = Store().DeriveFrameDescriptor(2, g->BacktraceFrameData(), nullptr);
    // This seeds the propagation: the frame set on a label entered from outside names the frames
    // that come in there. The function's own frame is added when control falls into the label from
    // the code before it.
    AddToFrameSet(*entry, entering);
    EbkCodeNode* after = Send(f, TestInstr::kPlain);
    after->AddToAttachedSet(lists.Offset(4), 0);
    EbkCodeNode* call = Send(f, TestInstr::kCall);
    // The flag makes the propagation record the call. It is the only node so marked, and two
    // frames reach it, which gives the two records expected at the end.
    call->flags |= EbkCodeNode::kInterprocedural;
    Finish(f);

    PropagateFrameDescriptors(*f);
    const EbkFrameDescriptor* own = f->BacktraceFrameData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, 0u);
    EXPECT_EQ(before->GetAttachedSet(0)->Descriptors(), (EbkFrameDescriptorSet{own}));
    EXPECT_EQ(entry->frameSet, (EbkFrameDescriptorSet{own, entering}));
    // Both frames reach this instruction, so its default of 4 is expanded to an entry for each.
    // The instruction in front of the label has only the function's own frame, because the
    // entering one comes in behind it.
    EXPECT_EQ(after->GetAttachedSet(0)->Descriptors(), (EbkFrameDescriptorSet{own, entering}));
    EXPECT_EQ(lists.OffsetOf(after->FindInAttachedSet(0, entering)), 4);
    // The interprocedural call gets a record per frame reaching it.
    const auto& records = driver->BacktraceHandler()->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->node, call);
    EXPECT_EQ(records[1]->descriptor, entering);
}

TEST_F(FrameTest, DescriptorSetMaintenance) {
    EbkGraph* g = NewGraph("f");
    EbkNode* r1 = g->NewBacktraceReturnPointSyncNode(nullptr);
    EbkNode* r2 = g->NewBacktraceReturnPointSyncNode(nullptr);
    Finish(g);
    EbkFrameDescriptor* root = New(0);
    EbkFrameDescriptor* other = New(0);
    // The return points serve only as anchors here. A derived descriptor takes the one it is
    // derived from as its parent and also as its outer, so child has root for both.
    EbkFrameDescriptor* child = Store().DeriveFrameDescriptor(2, root, r1);
    EXPECT_EQ(child->parent, root);
    EXPECT_EQ(child->outer, root);
    EbkFrameDescriptor* grandchild = Store().DeriveFrameDescriptor(2, child, r1);

    // Every descriptor anchored at the first node moves to the second, however deep it is in the
    // chain. This is needed when a return point is replaced by another.
    Store().ReplaceAnchor(r1, r2);
    EXPECT_EQ(child->anchor, r2);
    EXPECT_EQ(grandchild->anchor, r2);
    // Only descriptors with the parent and the anchor change parent.
    Store().Reparent(child, r2, other, r1);
    // The arguments are the old parent and anchor, then the new ones. Only grandchild has child as
    // its parent at r2. The descriptor child itself is also anchored at r2, but its parent is
    // root, so it is left alone.
    EXPECT_EQ(grandchild->parent, other);
    EXPECT_EQ(grandchild->anchor, r1);
    EXPECT_EQ(child->parent, root);
    // The outer changes only where the parent chain reaches the new one.
    Store().ReOuter(child, root, r1);
    // The parent of grandchild is now other, so root is not on its chain and its outer stays
    // child. The second call names other, which is on the chain, and the outer changes.
    EXPECT_EQ(grandchild->outer, child);
    Store().ReOuter(child, other, r1);
    EXPECT_EQ(grandchild->outer, other);
}

// The frame each kind of descriptor gets for the moved code.
TEST_F(FrameTest, FrameMapOfCrossCallAndOtherTransfers) {
    struct Case {
        bool crossCall;
        uint32_t kind;
        // The kind expected of the target. A cross call turns kind 0 into 2 and gives kind 1 no
        // target, while the other transfer keeps the kind it finds.
        int expected;  // -1: no target
    };
    const Case cases[] = {{true, 0, 2}, {true, 1, -1}, {true, 2, 2},
                          {false, 0, 0}, {false, 1, 1}, {false, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crossCall) + " kind " + std::to_string(c.kind));
        EbkGraph* f = NewGraph("f");
        EbkLabelNode* entry = Label(f);
        EbkCodeNode* code = Send(f, TestInstr::kPlain);
        Finish(f);
        EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
        driver->GraphOrder().InsertGraphAfter(sub, f, true);
        EbkLabelNode* subEntry = Label(sub);
        subEntry->Label()->flags |= EbkLabel::kOutsideReference;
        EbkFrameDescriptor* outer = New(0);
        EbkFrameDescriptor* d = Store().DeriveFrameDescriptor(c.kind, outer, nullptr);
        // The descriptor enters the subroutine at a label open to outside references and so
        // reaches the shared instruction behind it. That makes it the one frame to be mapped.
        AddToFrameSet(*subEntry, d);
        EbkCodeNode* shared = Send(sub, TestInstr::kPlain);
        (void)entry;
        (void)code;

        EbkCrossCallThreadHandler crossCall(nullptr, CfiNameTableRef());
        InterProceduralCrossJumpThreadHandler jump;
        // The cast gives both arms of the conditional one type. The two handlers are sibling
        // classes, and neither converts to the other.
        EbkGraph::ThreadHandler& handler =
            c.crossCall ? static_cast<EbkGraph::ThreadHandler&>(crossCall) : jump;
        MapFrameDescriptors(*sub, shared, handler);
        if (c.expected < 0) {
            // A frame without a target leaves no entry at all, so code that reads the map has to
            // expect a missing key and not a null value.
            EXPECT_TRUE(handler.frameMap.empty());
            continue;
        }
        ASSERT_EQ(handler.frameMap.size(), 1u);
        const EbkFrameDescriptor* target = handler.frameMap.at(d);
        EXPECT_EQ(target->kind, uint32_t(c.expected));
        EXPECT_EQ(target->parent, d);
        // As a rule the target's outer is the frame it was derived from. The exception is a kind 2
        // frame under the plain transfer: the target takes over that frame's own outer, so the
        // moved code does not add a level.
        EXPECT_EQ(target->outer, !c.crossCall && c.kind == 2 ? outer : d);
        EXPECT_EQ(MappedDescriptors(handler), (EbkFrameDescriptorSet{target}));
    }
}

TEST_F(FrameTest, MovingARangeTakesItsCallPointAlong) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kPlain);
    EbkNode* callPoint = f->NewCallPointSyncNode(new TestSyncInfo, nullptr);
    EbkCodeNode* first = Send(f, TestInstr::kCall);
    EbkCodeNode* last = Send(f, TestInstr::kPlain);
    first->AddToAttachedSet(lists.Offset(2), 0);
    Send(f, TestInstr::kReturn);
    Finish(f);
    // The frames have to be known before the move: the function's own descriptor is the key under
    // which the handler later finds the frame of the moved code.
    PropagateFrameDescriptors(*f);
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    driver->GraphOrder().InsertGraphAfter(sub, f, true);

    // The range starts at the call, yet one outline is found: that of the call point directly in
    // front of it, which counts as part of the range. The old and new lists are matched by
    // position, so they need the same length.
    EbkOutlineList oldOutlines = CollectRangeOutlines(first, last);
    ASSERT_EQ(oldOutlines.size(), 1u);
    EbkOutlineList newOutlines;
    EbkSubroutineBuilder::NewOutlinesFor(newOutlines, *sub, 1);
    InterProceduralCrossJumpThreadHandler handler;
    // The result is the node in front of the removed range, and what follows it is now the return.
    // Three nodes arrive in the subroutine, the call point and two instructions, and the plain
    // instruction and the return stay in f.
    EbkNode* before = MoveRangeToGraph(*sub, first, last, oldOutlines, newOutlines, handler);
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(before->Next()->AsCodeNode()->Instruction()->IsReturn(0), true);
    EXPECT_EQ(sub->First(), callPoint);
    EXPECT_EQ(sub->NodeCount(), 3u);
    EXPECT_EQ(f->NodeCount(), 2u);
    EXPECT_EQ(callPoint->AsSyncWithOutlineNode()->outline, newOutlines[0]);
    // The moved code runs in a frame derived from the function's.
    const EbkFrameDescriptor* target = handler.frameMap.at(f->BacktraceFrameData());
    EXPECT_EQ(first->GetAttachedSet(0)->Descriptors(), (EbkFrameDescriptorSet{target}));
}

TEST_F(FrameTest, JoiningEqualRuns) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kPlain, nullptr, 4);
    EbkCodeNode* a1 = Send(f, TestInstr::kPlain);
    Send(f, TestInstr::kCall);
    EbkCodeNode* a3 = Send(f, TestInstr::kPlain);
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* g = NewGraph("g");
    EbkCodeNode* b1 = Send(g, TestInstr::kPlain);
    EbkCodeNode* b2 = Send(g, TestInstr::kCall);
    EbkCodeNode* b3 = Send(g, TestInstr::kPlain);
    // Only the second function's call has the flag, so finding it on the shared call afterwards
    // shows that joining merges flags and does not just discard the second run.
    b2->flags |= EbkCodeNode::kNoReturn;
    Send(g, TestInstr::kReturn);
    Finish(g);
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    driver->GraphOrder().InsertGraphAfter(sub, f, true);

    InterProceduralCrossJumpThreadHandler handler;
    MoveRangeToGraph(*sub, a1, a3, {}, {}, handler);
    ASSERT_EQ(CodeNodes(sub).size(), 3u);
    // The run in g is taken out and nothing is added to the subroutine, which keeps its three
    // instructions. The result is null because the run began at the first node of g, so no node is
    // left in front of it; callers must allow for that.
    EbkNode* before = JoinRangeToGraph(*sub, sub->First(), b1, b3, {}, {}, handler);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(CodeNodes(sub).size(), 3u);
    EXPECT_EQ(CodeNodes(g).size(), 1u);
    // The shared node takes over the flags of the joined one.
    EXPECT_TRUE(CodeNodes(sub)[1]->flags & EbkCodeNode::kNoReturn);
}

TEST_F(FrameTest, JoiningChecksTheBacktraceReturnPoints) {
    EbkGraph* f = NewGraph("f");
    EbkCodeNode* a1 = Send(f, TestInstr::kPlain);
    EbkCodeNode* a2 = Send(f, TestInstr::kPlain);
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* g = NewGraph("g");
    EbkCodeNode* b1 = Send(g, TestInstr::kPlain);
    Send(g, TestInstr::kPlain);
    EbkNode* point = g->NewBacktraceReturnPointSyncNode(nullptr);
    Send(g, TestInstr::kReturn);
    Finish(g);
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    driver->GraphOrder().InsertGraphAfter(sub, f, true);
    InterProceduralCrossJumpThreadHandler handler;
    MoveRangeToGraph(*sub, a1, a2, {}, {}, handler);
    // The second range ends at its return point, while the run moved from f has none behind its
    // last instruction. The two cannot share one way of falling out of the code, so the join has
    // to stop with an error.
    EXPECT_TRUE(Fails([&] { JoinRangeToGraph(*sub, sub->First(), b1, point, {}, {}, handler); },
                      "Only one of the sequences have a brpns at fallthrough"));
}

TEST_F(FrameTest, ChangeOutlineNrReportsAnUnknownOutline) {
    EbkGraph* f = NewGraph("f");
    EbkStatementSyncNode* statement = Statement(f);
    Send(f, TestInstr::kPlain);
    Finish(f);
    EbkOutline* kept = statement->outline;
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    // This outline belongs to the same function but is not the one the statement uses. The list of
    // old outlines therefore lacks the statement's, and the change must fail without touching it.
    EbkOutline* other = f->NewOutline();
    EXPECT_TRUE(Fails(
        [&] { ChangeOutlineNr(*sub, nullptr, statement, statement, {other}, {sub->NewOutline()}); },
        "ChangeOutlineNr went all the way"));
    EXPECT_EQ(statement->outline, kept);
    // This graph was never put into the graph order, so the test deletes it itself.
    delete sub;
}

TEST_F(FrameTest, SubroutineBuilderOutlinesAndCalls) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kPlain, nullptr, 4);
    EbkCodeNode* first = Send(f, TestInstr::kPlain);
    EbkStatementSyncNode* statement = Statement(f);
    EbkCodeNode* last = Send(f, TestInstr::kPlain);
    Send(f, TestInstr::kReturn);
    Finish(f);
    PropagateFrameDescriptors(*f);

    EbkCrossCallThreadHandler handler(nullptr, CfiNameTableRef());
    EbkSubroutineBuilder builder(*driver, handler, *f);
    // The second builder is there for the naming: each new subroutine gets the next number. The
    // prefix is 11 characters long, so substr(11) leaves the digits, and "?Subroutine4" would be
    // followed by "?Subroutine5".
    EbkSubroutineBuilder second(*driver, handler, *f);
    const std::string name = builder.SubroutineGraph()->Name();
    ASSERT_EQ(name.rfind("?Subroutine", 0), 0u);
    EXPECT_EQ(second.SubroutineGraph()->Name(),
              "?Subroutine" + std::to_string(std::stoi(name.substr(11)) + 1));
    EXPECT_EQ(builder.SubroutineGraph()->BacktraceFrameData(), nullptr);
    driver->GraphOrder().InsertGraphAfter(builder.SubroutineGraph(), f, true);
    driver->GraphOrder().InsertGraphAfter(second.SubroutineGraph(), f, true);

    EbkNode* before = builder.OutlineFirst(first, last);
    ASSERT_NE(before, nullptr);
    // The range spans three nodes, the statement among them, and the occurrence holds two, as many
    // as there are instructions.
    EXPECT_EQ(builder.Occurrence().size(), 2u);
    // In the source: the outline call point and the backtrace return point
    // stand where the code was.
    EbkNode* callPoint = before->Next();
    ASSERT_NE(callPoint->AsOutlineCallPointSyncNode(), nullptr);
    EXPECT_EQ(callPoint->AsOutlineCallPointSyncNode()->outline, f->FirstOutline());
    ASSERT_EQ(builder.TargetOutlines().size(), 1u);
    EXPECT_EQ(callPoint->AsOutlineCallPointSyncNode()->outlines, builder.TargetOutlines());
    // The statement went along, into the subroutine's outline.
    EXPECT_EQ(ContainingGraph(statement), builder.SubroutineGraph());
    EXPECT_EQ(statement->outline, builder.TargetOutlines()[0]);
    EbkBacktraceReturnPointSyncNode* point = callPoint->Next()->AsBacktraceReturnPointSyncNode();
    ASSERT_NE(point, nullptr);
    // The return point names the subroutine's entry label as its call site, which ties it to the
    // code it returns from. The redirection further down has to keep this link up to date.
    EXPECT_EQ(point->callSite, builder.CurrentEntryLabel());
    EXPECT_NE(handler.newFrameDescriptor, nullptr);
    EXPECT_EQ(handler.newFrameDescriptor->kind, 1u);
    builder.FinishSource();
    EXPECT_EQ(CodeNodes(builder.SubroutineGraph()).size(), 2u);

    // Redirecting to a label nothing goes to changes nothing; the return
    // point of the call site is redirected.
    EbkLabel* unused = NewLabel();
    EbkLabel* fresh = NewLabel();
    const std::vector<EbkGraph*>& graphs = driver->GraphOrder().AllGraphs();
    EXPECT_FALSE(RedirectLabelReferences(graphs, {unused}, fresh));
    // A return point's call site counts as a reference to the label, so redirecting it is reported
    // as a change. Without this the return point would go on naming a label that is no longer used
    // as the entry.
    EXPECT_TRUE(RedirectLabelReferences(graphs, {builder.CurrentEntryLabel()}, fresh));
    EXPECT_EQ(point->callSite, fresh);

    // A return point in the range is reused with the new call site; without
    // one a new one goes before the range.
    EbkLabel* site = NewLabel();
    EXPECT_EQ(EbkSubroutineBuilder::FindOrMakeReturnPoint(site, callPoint, point->Next()), point);
    EXPECT_EQ(point->callSite, site);
    EbkCodeNode* ret = CodeNodes(f).back();
    // The range is the return instruction alone and holds no return point, so a new node is made
    // and put directly in front of it.
    EbkBacktraceReturnPointSyncNode* made =
        EbkSubroutineBuilder::FindOrMakeReturnPoint(site, ret, ret);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, point);
    EXPECT_EQ(made->Next(), ret);
}

TEST_F(FrameTest, DestinationLabels) {
    EbkGraph* f = NewGraph("f");
    EbkLabel* local = NewLabel();
    EbkCodeNode* jump = Send(f, TestInstr::kJump, local);
    Label(f, local);
    EbkCodeNode* indirect = Send(f, TestInstr::kCall);
    EbkCodeNode* toEntry = Send(f, TestInstr::kCall, f->EntryLabel());
    Send(f, TestInstr::kReturn);
    Finish(f);
    // The predicate decides for which graphs an entry label is accepted as a destination. With one
    // that refuses all, the call to the function's own entry has no destination label, just like
    // the call without a target.
    auto all = [](const EbkGraph*) { return true; };
    auto none = [](const EbkGraph*) { return false; };
    EXPECT_EQ(DestinationLabel(*jump, all), local);
    EXPECT_EQ(DestinationLabel(*indirect, all), nullptr);
    EXPECT_EQ(DestinationLabel(*toEntry, all), f->EntryLabel());
    EXPECT_EQ(DestinationLabel(*toEntry, none), nullptr);
    // Both kinds of label lead to their graph: the entry label, which the test never placed
    // itself, and the one placed among the nodes.
    EXPECT_EQ(FindGraphOfLabel({f}, f->EntryLabel()), f);
    EXPECT_EQ(FindGraphOfLabel({f}, local), f);
}

} // namespace
