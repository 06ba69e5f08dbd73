// Statement lists and rings of roots, synchronisation roots and the records
// of inlined call bodies.

#include "optimizer/CvmTestSupport.h"
#include "parser/DiStatementClone.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

class GoCvmListTest : public CvmTest {
protected:
    void TearDown() override {
        for (GoCvmList* list : {&a_, &b_})
            list->Clear();
        CvmTest::TearDown();
    }

    // A root told apart by its number.
    static GoRootCvm* Root(int n) { return GoCvm::NewAsm(std::to_string(n).c_str(), nullptr); }

    static std::string Texts(const GoCvmList& list) {
        std::string text;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            const GoAsmCvm* root = it.current->AsAsm();
            text += root ? root->Text() : "?";
        }
        return text;
    }

    static GoCvmList::Iterator At(const GoCvmList& list, int index) {
        GoCvmList::Iterator it = list.Begin();
        while (index-- > 0)
            list.IteratorNext(it);
        return it;
    }

    GoCvmList a_;
    GoCvmList b_;
};

TEST_F(GoCvmListTest, PushBackAndInsertBefore) {
    a_.PushBack(Root(1));
    EXPECT_EQ(Texts(a_), "1");
    EXPECT_EQ(a_.Last(), a_.First());
    a_.PushBack(Root(2));
    EXPECT_EQ(Texts(a_), "12");
    EXPECT_EQ(a_.First()->Next()->Next(), a_.First()) << "a ring of two";

    GoRootCvm* first = a_.First();
    a_.InsertBefore(a_.Begin(), Root(3));
    EXPECT_EQ(a_.First(), first) << "the first root stays first";
    EXPECT_EQ(Texts(a_), "123");
    a_.InsertBefore(At(a_, 1), Root(4));
    a_.InsertBefore(a_.End(), Root(5));
    EXPECT_EQ(Texts(a_), "14235");
    GoCvmList empty;
    empty.InsertBefore(empty.End(), Root(6));
    EXPECT_EQ(Texts(empty), "6");
    empty.Clear();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(GoCheckList(a_), "");
}

TEST_F(GoCvmListTest, IteratingBackwards) {
    for (int n : {1, 2, 3})
        a_.PushBack(Root(n));
    std::string text;
    GoCvmList::Iterator it = a_.End();
    for (a_.IteratorPrev(it); it.current; a_.IteratorPrev(it))
        text += it.current->AsAsm()->Text();
    EXPECT_EQ(text, "321");
    GoCvmList::Iterator none = b_.End();
    b_.IteratorPrev(none);
    EXPECT_EQ(none.current, nullptr) << "an empty list stays at the end";
}

TEST_F(GoCvmListTest, IteratorsDifferByListOrRoot) {
    a_.PushBack(Root(1));
    EXPECT_FALSE(GoCvmList::IteratorNotEqual(a_.Begin(), a_.Begin()));
    EXPECT_TRUE(GoCvmList::IteratorNotEqual(a_.End(), b_.End())) << "ends of two lists";
    EXPECT_TRUE(GoCvmList::IteratorNotEqual(a_.Begin(), a_.End()));
}

TEST_F(GoCvmListTest, AppendRanges) {
    for (int n : {1, 2, 3, 4})
        b_.PushBack(Root(n));
    GoCvmList::Iterator from = At(b_, 1);
    a_.Append(b_, from, At(b_, 3));
    EXPECT_EQ(Texts(a_), "23");
    EXPECT_EQ(Texts(b_), "14");
    EXPECT_EQ(from.list, &a_) << "the start now belongs to the target";

    GoCvmList::Iterator all = b_.Begin();
    a_.Append(b_, all, b_.End());
    EXPECT_EQ(Texts(a_), "2314");
    EXPECT_TRUE(b_.IsEmpty());

    // A range from the first root moves the source's first on.
    GoCvmList::Iterator head = a_.Begin();
    b_.Append(a_, head, At(a_, 2));
    EXPECT_EQ(Texts(b_), "23");
    EXPECT_EQ(Texts(a_), "14");
    GoCvmList::Iterator same = a_.Begin();
    b_.Append(a_, same, a_.Begin());
    EXPECT_EQ(Texts(a_), "14") << "an empty range changes nothing";
    EXPECT_EQ(GoCheckList(a_) + GoCheckList(b_), "");
}

TEST_F(GoCvmListTest, DeletingRoots) {
    a_.PushBack(Root(1));
    GoCvmList::Iterator it = a_.Begin();
    a_.Delete(it);
    EXPECT_TRUE(a_.IsEmpty());
    EXPECT_EQ(it.current, nullptr);

    for (int n : {1, 2, 3, 4, 5})
        a_.PushBack(Root(n));
    it = a_.Begin();
    a_.Delete(it);
    EXPECT_EQ(Texts(a_), "2345");
    a_.DeleteRange(At(a_, 1).current, At(a_, 2).current);
    EXPECT_EQ(Texts(a_), "25");
    a_.DeleteRange(a_.First(), a_.First());
    EXPECT_EQ(Texts(a_), "5");

    b_.PushBack(Root(7));
    a_.TakeAll(b_);
    EXPECT_EQ(Texts(a_), "57");
    EXPECT_TRUE(b_.IsEmpty());
    a_.Clear();
    EXPECT_TRUE(a_.IsEmpty());
}

TEST_F(GoCvmListTest, MisuseIsReported) {
    a_.PushBack(Root(1));
    a_.PushBack(Root(2));
    b_.PushBack(Root(3));
    GoRootCvm* inRing = a_.First()->Next();
    EXPECT_EQ(Errors([&] { b_.PushBack(inRing); }), "[GoCvmList::Insert]: CVM already inserted");
    std::unique_ptr<GoRootCvm> loose(Root(9));
    EXPECT_EQ(Errors([&] { a_.InsertBefore(b_.Begin(), loose.get()); }),
              "[GoCvmList::InsertBefore]: Iterator into wrong list");
    GoCvmList::Iterator from = b_.Begin();
    EXPECT_EQ(Errors([&] { b_.Append(b_, from, a_.End()); }),
              "[GoCvmList::Append]: Iterator into wrong list");
    GoCvmList::Iterator other = b_.Begin();
    EXPECT_EQ(Errors([&] { a_.Delete(other); }), "[GoCvmList::Delete]: Iterator into wrong list");
    EXPECT_EQ(Texts(a_) + "/" + Texts(b_), "12/3");
}

TEST_F(GoCvmListTest, RingOperationsOnRoots) {
    GoRootCvm* one = Root(1);
    GoRootCvm* three = Root(3);
    a_.PushBack(one);
    a_.PushBack(three);
    EXPECT_EQ(Root(2)->InsertAfterRootOf(one), one);
    EXPECT_EQ(Texts(a_), "123");
    GoRootCvm* zero = Root(0);
    EXPECT_EQ(zero->InsertBefore(one), three) << "answers the previous root";
    EXPECT_EQ(Texts(a_), "1230") << "before the first is after the last";
    EXPECT_EQ(one->NextIn(one), one->Next());
    EXPECT_EQ(zero->NextIn(one), nullptr);
    EXPECT_EQ(one->PrevIn(one), nullptr);
    GoRootCvm* four = Root(4);
    three->ReplaceInRingBy(four);
    EXPECT_FALSE(three->IsAttached());
    delete three;
    EXPECT_EQ(Texts(a_), "1240");
    zero->Unlink();
    delete zero;
    EXPECT_EQ(Texts(a_), "124");
    EXPECT_EQ(GoCheckList(a_), "");
}

class GoInlineRecordTest : public CvmTest {
protected:
    DiSimpleStatement start_{DiSourceRange(), DiStatement::kInlinedCall};
    DiSimpleStatement plain_{DiSourceRange(), DiStatement::kExpression};
    DiStatementContinuation end_{&plain_};
};

TEST_F(GoInlineRecordTest, DeletingAStartTakesItsBodyAlong) {
    GoCvmList list;
    list.PushBack(GoCvm::NewPlainRoot());
    GoSyncInlineCallCvm* record = GoCvm::NewInlineCallStart(&start_, nullptr);
    list.PushBack(record);
    list.PushBack(GoCvm::NewSyncIn(&plain_, record));
    DiCallPointConcrete point(DiSourceRange(), DiCallPoint::kDirect, nullptr);
    GoFCallCvm* call =
        GoCvm::NewFCall(nullptr, S16(), GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                        GoCvm::NewArgListEnd(), &point, nullptr, record);
    list.PushBack(GoCvm::NewExprStatement(call));
    GoSyncConcreteCvm* continuation = GoCvm::NewSyncIn(&end_, record);
    list.PushBack(continuation);
    EXPECT_EQ(record->Continuation(), continuation);
    EXPECT_EQ(record->Syncs().size(), 1u);
    EXPECT_EQ(record->Calls().count(call), 1u);

    delete record;
    int roots = 0;
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
        ++roots;
    EXPECT_EQ(roots, 2) << "the body's synchronisation roots and its continuation went";
    EXPECT_EQ(call->CallPoint(), nullptr);
    EXPECT_EQ(call->InlineCall(), nullptr);
    list.Clear();
}

TEST_F(GoInlineRecordTest, DeletingTheContinuationDeletesTheRecord) {
    GoCvmList list;
    list.PushBack(GoCvm::NewPlainRoot());
    GoSyncInlineCallCvm* record = GoCvm::NewInlineCallStart(&start_, nullptr);
    list.PushBack(record);
    list.PushBack(GoCvm::NewSyncIn(&plain_, record));
    list.PushBack(GoCvm::NewSyncIn(&end_, record));
    list.RemoveInlineSyncs();
    EXPECT_EQ(list.First()->Next(), list.First()) << "start, body sync and continuation went";
    list.Clear();
}

TEST_F(GoInlineRecordTest, EnclosingRecordFollowsThePathsBack) {
    // b0: S; goto L1.   b1: L1; if-true to L3; goto L2.   b3: L3; X; goto L2.
    // b2: L2; R.        Dominators: b0 over b1, b1 over b2 and b3.
    GoBasicBlock b0(0), b1(1), b2(2), b3(3);
    GoBlockTree t0{&b0, nullptr, 0}, t1{&b1, &t0, -1}, t2{&b2, &t1, -2}, t3{&b3, &t1, -3};
    b0.SetDominatorNode(&t0);
    b1.SetDominatorNode(&t1);
    b2.SetDominatorNode(&t2);
    b3.SetDominatorNode(&t3);
    GoLabelCvm* l1 = GoCvm::NewLabel();
    GoLabelCvm* l2 = GoCvm::NewLabel();
    GoLabelCvm* l3 = GoCvm::NewLabel();
    GoSyncConcreteCvm* s = GoCvm::NewSync(&plain_);
    GoSyncConcreteCvm* x = GoCvm::NewSync(&plain_);
    GoRootCvm* r = GoCvm::NewPlainRoot();
    b0.PushBack(s);
    b0.PushBack(GoCvm::NewGoto(l1));
    b1.PushBack(l1);
    b1.PushBack(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, l3, Const(1, S16())));
    b1.PushBack(GoCvm::NewGoto(l2));
    b3.PushBack(l3);
    b3.PushBack(x);
    b3.PushBack(GoCvm::NewGoto(l2));
    b2.PushBack(l2);
    b2.PushBack(r);
    for (GoBasicBlock* b : {&b0, &b1, &b2, &b3}) {
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it))
            it.current->SetBlock(b);
    }
    EXPECT_TRUE(GoBasicBlock::Dominates(&b0, &b3));
    EXPECT_FALSE(GoBasicBlock::Dominates(&b3, &b2));
    EXPECT_EQ(GoSyncInlineCallCvm::EnclosingRecord(x), s);
    EXPECT_EQ(GoSyncInlineCallCvm::EnclosingRecord(r), s)
        << "the paths end on S and X; S dominates X";

    // A continuation root stands for its record.
    GoSyncInlineCallCvm* record = GoCvm::NewInlineCallStart(&start_, nullptr);
    record->InsertAfterRootOf(l1);
    record->SetBlock(&b1);
    GoSyncConcreteCvm* end = GoCvm::NewSyncIn(&end_, record);
    end->InsertAfterRootOf(record);
    end->SetBlock(&b1);
    EXPECT_EQ(GoSyncInlineCallCvm::EnclosingRecord(x), record);
    for (GoBasicBlock* b : {&b2, &b3, &b1, &b0})
        b->Clear();
}

TEST_F(GoInlineRecordTest, MergeSyncsCleansUpWhatCameWithMovedRoots) {
    GoCvmList list;
    GoSyncConcreteCvm* leading = GoCvm::NewSync(&plain_);
    list.PushBack(leading);
    list.PushBack(GoCvm::NewPlainRoot());
    GoRootCvm* position = GoCvm::NewPlainRoot();
    list.PushBack(position);
    // Moved in: an inlined body with its start, a body sync and its end, and
    // a plain statement boundary.
    GoSyncInlineCallCvm* record = GoCvm::NewInlineCallStart(&start_, nullptr);
    list.PushBack(record);
    list.PushBack(GoCvm::NewSyncIn(&plain_, record));
    list.PushBack(GoCvm::NewSyncIn(&end_, record));
    DiSimpleStatement moved(DiSourceRange(), DiStatement::kReturn);
    list.PushBack(GoCvm::NewSync(&moved));
    list.PushBack(GoCvm::NewPlainRoot());

    GoSyncInlineCallCvm::MergeSyncs(list, position);
    std::vector<int32_t> kinds;
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
        kinds.push_back(it.current->Kind());
    EXPECT_EQ(kinds,
              (std::vector<int32_t>{GoCvm::kSync, GoCvm::kExit, GoCvm::kExit, GoCvm::kExit}));
    // The moved boundary was folded into the one that encloses it.
    DiStatement* merged = leading->Statement();
    EXPECT_EQ(merged->Kind(), DiStatement::kCompound);
    EXPECT_EQ(merged->RangeCount(), 2);
    list.Clear();
}

} // namespace
