// Editing CVM trees: cut, paste, replace and swap keep trees consistent; wrong
// edits are reported and change nothing; a memory access follows its new
// address; dependent loads fall back to their values when their stores go.

#include "optimizer/CvmTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace cvmtest;

namespace {

class GoCvmEditTest : public CvmTest {};

TEST_F(GoCvmEditTest, ReplaceTheExpressionOfARoot) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoRootExprConcreteCvm> root(GoCvm::NewExprStatement(Load(x)));
    GoExprCvm* old = root->Expression();
    GoConstCvm* replacement = Const(3, S16());
    std::unique_ptr<GoCvm> cut(old->ReplaceWith(replacement));
    EXPECT_EQ(cut.get(), old);
    EXPECT_FALSE(old->IsAttached());
    EXPECT_EQ(root->Expression(), replacement);
    EXPECT_EQ(replacement->Parent(), root.get());
    EXPECT_EQ(GoCheckTree(root.get()), "");
}

TEST_F(GoCvmEditTest, SwapTheOperandsOfOneAddition) {
    GoConstCvm* a = Const(1, S16());
    GoConstCvm* b = Const(2, S16());
    std::unique_ptr<GoExprCvm> add(GoCvm::NewAdd(a, b));
    a->SwapWith(b);
    EXPECT_EQ(add->Op1(), b);
    EXPECT_EQ(add->Op2(), a);
    EXPECT_EQ(GoCheckTree(add.get()), "");
}

TEST_F(GoCvmEditTest, SwapAcrossTrees) {
    GoConstCvm* a = Const(1, S16());
    GoConstCvm* b = Const(2, S16());
    std::unique_ptr<GoExprCvm> left(GoCvm::NewNegate(a));
    std::unique_ptr<GoRootExprConcreteCvm> right(GoCvm::NewReturnValue(b));
    a->SwapWith(b);
    EXPECT_EQ(left->Op1(), b);
    EXPECT_EQ(right->Expression(), a);
    EXPECT_EQ(GoCheckTree(left.get()) + GoCheckTree(right.get()), "");
}

TEST_F(GoCvmEditTest, CutAndPasteBack) {
    GoConstCvm* a = Const(1, S16());
    GoConstCvm* b = Const(2, S16());
    std::unique_ptr<GoExprCvm> sub(GoCvm::NewSub(a, b));
    int position = 0;
    EXPECT_EQ(b->Cut(&position), b);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(sub->Op2(), nullptr);
    b->PasteUnder(sub.get(), position);
    EXPECT_EQ(sub->Op2(), b);
    EXPECT_EQ(GoCheckTree(sub.get()), "");
}

// Each wrong edit is reported where it is found and leaves the trees whole.
TEST_F(GoCvmEditTest, WrongEditsAreReportedAndChangeNothing) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> add(GoCvm::NewAdd(Const(1, S16()), Const(2, S16())));
    std::unique_ptr<GoRootExprConcreteCvm> root(GoCvm::NewExprStatement(Load(x)));
    std::unique_ptr<GoConstCvm> loose(Const(5, S16()));
    GoExprCvm* attached = add->Op1();
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* error;
    } cases[] = {
        {"paste an attached node", [&] { attached->PasteUnder(root.get(), 1); },
         "[GoCvm::AttachToParent]: CVM is attached"},
        {"attach under a parent that does not hold it", [&] { loose->AttachToParent(add.get()); },
         "[GoCvm::AttachToParent]: Inconsistent tree"},
        {"paste into a taken slot", [&] { loose->PasteUnder(add.get(), 1); },
         "[GoExprCvm::PasteChild]: Illegal argument"},
        {"paste at position 3", [&] { loose->PasteUnder(add.get(), 3); },
         "[GoExprCvm::PasteChild]: Illegal argument"},
        {"second expression of a root", [&] { loose->PasteUnder(root.get(), 1); },
         "[GoRootCvm::PasteChild]: Illegal argument"},
        {"cut a detached node", [&] { loose->CutSelf(); }, "[GoCvm::Cut]: CVM is detached"},
        {"cut a child that is not there", [&] { add->CutChild(loose.get()); },
         "[GoExprCvm::CutChild]: Inconsistent tree"},
        {"cut a root's child that is not there", [&] { root->CutChild(loose.get()); },
         "[GoRootCvm::CutChild]: Inconsistent tree"},
        {"constructor given an attached operand", [&] { delete GoCvm::NewNegate(attached); },
         "[GoCvm::AttachToParent]: CVM is attached"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Errors(c.edit), c.error) << c.what;
        EXPECT_EQ(GoCheckTree(add.get()) + GoCheckTree(root.get()), "") << c.what;
        EXPECT_EQ(add->Op1(), attached) << c.what;
        EXPECT_FALSE(loose->IsAttached()) << c.what;
    }
}

TEST_F(GoCvmEditTest, AnAccessFollowsItsNewAddress) {
    GoVar* x = Variable(S32());
    GoExprConcreteCvm* plus = GoCvm::NewPointerAdd(Address(x), Const(2, S16()));
    std::unique_ptr<GoIndExprCvm> load(GoCvm::NewLoad(S8(), plus, nullptr, 0));
    EXPECT_EQ(load->Variable(), x);
    EXPECT_EQ(load->Offset(), 2);

    delete plus->Op2()->ReplaceWith(Const(3, S16()));
    EXPECT_TRUE(load->OffsetKnown());
    EXPECT_EQ(load->Offset(), 3) << "a new constant offset";

    delete plus->Op2()->ReplaceWith(Load(Variable(S16())));
    EXPECT_FALSE(load->OffsetKnown()) << "an offset that is not constant";
    EXPECT_EQ(load->Variable(), x);

    // Through a conversion above the pointer addition as well.
    std::unique_ptr<GoIndExprCvm> cast(GoCvm::NewLoad(
        S8(), GoCvm::NewCast(GoCvm::NewPointerAdd(Address(x), Const(1, S16())), PointerTo(S8()), 0),
        nullptr, 0));
    delete cast->Op1()->Op1()->Op2()->ReplaceWith(Const(0, S16()));
    EXPECT_EQ(cast->Offset(), 0);
}

// An access to a part whose address is given again from the whole: it keeps
// the part with its offset in the part while the bytes it reads lie inside,
// else it becomes an access of the whole.
TEST_F(GoCvmEditTest, AnAccessToAPartFollowsItsNewAddress) {
    GoVar* whole = Variable(S32(), true, "s");
    GoVar::Sub* part = Vars().NewVariable(whole, S16(), "a", 2);
    static_cast<GoVar::Common*>(whole)->AddPart(part);
    struct Case {
        bool byte;
        int offset; // from the whole; -1: not a constant
        bool inPart;
        bool known;
        int32_t expected;
    } cases[] = {
        {false, 2, true, true, 0}, {true, 2, true, true, 0}, {true, 3, true, true, 1},
        {false, 3, false, true, 3}, {false, 0, false, true, 0}, {true, 1, false, true, 1},
        {true, -1, false, false, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GoIndExprCvm> load(GoCvm::NewLoad(
            c.byte ? S8() : S16(), GoCvm::NewPointerAdd(Address(whole), Const(2, S16())), nullptr,
            0));
        load->SetVariable(part, 0);
        GoExprCvm* step = c.offset < 0 ? static_cast<GoExprCvm*>(Load(Variable(S16())))
                                       : Const(c.offset, S16());
        delete load->Op1()->Op2()->ReplaceWith(step);
        EXPECT_EQ(load->Variable(), c.inPart ? static_cast<GoVar*>(part) : whole) << c.offset;
        EXPECT_EQ(load->OffsetKnown(), c.known) << c.offset;
        if (c.known) {
            EXPECT_EQ(load->Offset(), c.expected) << c.offset;
        }
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoCvmEditTest, AnAccessMovedToAnUnrelatedVariableIsAnError) {
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    std::unique_ptr<GoIndExprCvm> load(Load(x));
    std::unique_ptr<GoCvm> old(load->Op1()->CutSelf());
    GoVarAddrCvm* other = Address(y);
    EXPECT_EQ(Errors([&] { other->PasteUnder(load.get(), 1); }),
              "[CoreUtil/General]: Unknown construct!");
    // Both at absolute addresses the right distance apart is no error.
    SymbolOf(x)->SetAbsolute(0x104);
    SymbolOf(y)->SetAbsolute(0x100);
    std::unique_ptr<GoIndExprCvm> absolute(Load(x));
    EXPECT_EQ(Errors([&] {
                  delete absolute->Op1()->ReplaceWith(
                      GoCvm::NewPointerAdd(Address(y), Const(4, S16())));
              }),
              "");
    EXPECT_EQ(absolute->Variable(), x);
}

// A store with its loads; each load stands for a copy of the stored value.
struct Partnership {
    GoDependentStoreCvm* store;
    std::vector<GoDependentLoadCvm*> loads;
};

class GoDependentTest : public CvmTest {
protected:
    Partnership Make(GoCvmList& list, std::vector<int32_t> kinds, bool convert) {
        GoVar* t = Variable(S16(), true, "t");
        GoVar* x = Variable(S16(), true, "x");
        Partnership p;
        p.store = GoCvm::NewDependentStore(GoCvm::kDependentStore, Address(t), Load(x));
        list.PushBack(GoCvm::NewExprStatement(p.store));
        for (int32_t kind : kinds) {
            GoDependentLoadCvm* load = GoCvm::NewDependentLoad(Maker(), kind, Address(t), Load(x));
            p.store->AddDependentLoad(load);
            load->AddStore(p.store);
            GoExprCvm* value = load;
            if (convert)
                value = GoCvm::NewCast(load, S16(), 0);
            list.PushBack(GoCvm::NewReturnValue(value));
            p.loads.push_back(load);
        }
        return p;
    }
};

TEST_F(GoDependentTest, ReleasingAStoreTurnsItsLoadsIntoTheirValues) {
    GoCvmList list;
    Partnership p = Make(list, {GoCvm::kDependentLoad, GoCvm::kDependentLoad}, true);
    std::set<GoCvm*> collector;
    GoCollectReleasedStores = true;
    GoDependentStoreCvm::Release(p.store, false, &collector);
    GoCollectReleasedStores = false;
    EXPECT_EQ(collector.count(p.store), 1u);
    GoCvmList::Iterator it = list.Begin();
    list.IteratorNext(it);
    for (; it.current; list.IteratorNext(it)) {
        GoExprCvm* value = it.current->Op1();
        EXPECT_EQ(value->Kind(), GoCvm::kLoad) << "the conversion went with the load";
        EXPECT_EQ(value->Parent(), it.current);
    }
    EXPECT_EQ(GoCheckList(list), "");
    EXPECT_TRUE(p.store->Partners().empty());
    list.Clear();
}

// Deleting a load asks its store whether it stays: with two loads or more,
// or with one load of kind 86 left, it does; else it goes with its statement.
TEST_F(GoDependentTest, AStoreStaysWhileItHasAReason) {
    struct Case {
        std::vector<int32_t> kinds;
        bool stays;
    } cases[] = {
        {{GoCvm::kDependentLoad, GoCvm::kDependentLoad}, false},
        {{GoCvm::kDependentLoad, GoCvm::kDependentLoad, GoCvm::kDependentLoad}, true},
        {{GoCvm::kDependentLoadMoved, GoCvm::kDependentLoad}, false},
        {{GoCvm::kDependentLoad, GoCvm::kDependentLoadMoved}, true},
    };
    for (const Case& c : cases) {
        GoCvmList list;
        list.PushBack(GoCvm::NewPlainRoot()); // the list's first root stays
        Partnership p = Make(list, c.kinds, false);
        delete p.loads.front()->FindRoot();
        int roots = 0;
        bool storeLeft = false;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            ++roots;
            storeLeft |= it.current->Op1() && it.current->Op1()->AsDependentStore() != nullptr;
        }
        EXPECT_EQ(storeLeft, c.stays) << c.kinds.size() << " loads, first " << c.kinds[0];
        EXPECT_EQ(roots, static_cast<int>(c.kinds.size()) + (c.stays ? 1 : 0));
        EXPECT_EQ(GoCheckList(list), "");
        list.Clear();
    }
}

TEST_F(GoDependentTest, DeletingAStoreRevertsItsLoads) {
    GoCvmList list;
    list.PushBack(GoCvm::NewPlainRoot());
    Partnership p = Make(list, {GoCvm::kDependentLoad}, false);
    delete p.store->FindRoot();
    EXPECT_EQ(list.First()->Next()->Op1()->Kind(), GoCvm::kLoad);
    EXPECT_EQ(GoCheckList(list), "");
    list.Clear();
}

TEST_F(GoDependentTest, DeletingTheLastLoadReleasesTheStoreWithItsStatement) {
    GoCvmList list;
    list.PushBack(GoCvm::NewPlainRoot());
    Partnership p = Make(list, {GoCvm::kDependentLoad}, false);
    delete p.loads.front()->FindRoot();
    EXPECT_EQ(list.First()->Next(), list.First()) << "the store's statement went too";
    list.Clear();
}

TEST_F(GoDependentTest, PartnerMismatchesAreErrors) {
    GoCvmList list;
    Partnership a = Make(list, {GoCvm::kDependentLoad, GoCvm::kDependentLoad}, false);
    GoVar* t = Variable(S16());
    std::unique_ptr<GoDependentLoadCvm> stranger(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Load(t)));
    EXPECT_EQ(Errors([&] { a.store->RemoveDependentLoad(stranger.get(), nullptr); }),
              "[GoDependentStoreCvm::RemoveDependentLoad]: Load not found");
    EXPECT_EQ(
        Errors([&] { GoDependentLoadCvm::RemoveDependentLoad(stranger.get(), a.store, nullptr); }),
        "[GoDependentLoadCvm::RemoveDependentLoad]: Not my store");
    list.Clear();
}

} // namespace
