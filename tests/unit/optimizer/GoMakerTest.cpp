// Makers: cloning trees through the plain, loop and exchange makers, and the
// copies that unrolling, inlining and peeling make.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoUnrollMaker.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/DiStatementClone.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace cvmtest;

namespace {

std::vector<const GoCvm*> Nodes(const GoCvm* tree) {
    std::vector<const GoCvm*> nodes;
    for (const GoCvm* node = tree->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        nodes.push_back(node);
        if (node == tree)
            break;
    }
    return nodes;
}

class GoMakerTest : public CvmTest {};

TEST_F(GoMakerTest, ACloneIsAnEqualTreeThatSharesNothing) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> tree(GoCvm::NewCompare(
        GoCvm::kLt, 0, GoCvm::NewAdd(Load(x), GoCvm::NewCast(Const(3, S8()), S16(), 1)),
        GoCvm::NewNegate(Const(-4, S16()))));
    std::unique_ptr<GoExprCvm> copy(tree->Clone(Maker()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Compare(tree.get()), 0);
    EXPECT_EQ(tree->Compare(copy.get()), 0);
    std::vector<const GoCvm*> a = Nodes(tree.get());
    std::vector<const GoCvm*> b = Nodes(copy.get());
    ASSERT_EQ(a.size(), b.size());
    std::set<const GoCvm*> original(a.begin(), a.end());
    for (const GoCvm* node : b)
        EXPECT_EQ(original.count(node), 0u) << "kind " << node->Kind();
    EXPECT_EQ(GoCheckTree(copy.get()), "");
    EXPECT_TRUE(b[2]->Parent()->AsExpr()->HasMarkByte()) << "the mark is copied";

    // Changing the copy leaves the original alone.
    const_cast<GoConstCvm*>(b[2]->AsConst())->SetValue(SsValue::FromInt(S8()->SsType(), 9));
    EXPECT_NE(copy->Compare(tree.get()), 0);
    EXPECT_EQ(a[2]->AsConst()->Value64(), 3);
}

TEST_F(GoMakerTest, ClonedAccessesKeepTheirVariableAndOffset) {
    GoVar* x = Variable(S32(), true, "x");
    GoVar* y = Variable(S32(), true, "y");
    std::unique_ptr<GoIndExprCvm> load(
        GoCvm::NewLoad(S16(), GoCvm::NewPointerAdd(Address(x), Const(2, S16())), nullptr, 0));
    std::unique_ptr<GoExprCvm> copy(load->Clone(Maker()));
    EXPECT_EQ(copy->AsIndExpr()->Variable(), x);
    EXPECT_EQ(copy->AsIndExpr()->Offset(), 2);

    std::unique_ptr<GoExchangeMaker> exchange(GoExchangeMaker::Create(function_.get(), x, y));
    std::unique_ptr<GoExprCvm> moved(load->Clone(*exchange));
    GoIndExprCvm* access = moved->AsIndExpr();
    EXPECT_EQ(access->Variable(), y);
    EXPECT_EQ(access->Offset(), 2);
    EXPECT_EQ(access->Op1()->Op1()->AsVarAddr()->Variable(), y);
    EXPECT_EQ(access->Op1()->Op1()->AsVarAddr()->Symbol(), y->Symbol());
}

TEST_F(GoMakerTest, AnExchangeMakerMovesTheSecondOperands) {
    GoConstCvm* b = Const(2, S16());
    std::unique_ptr<GoExprCvm> add(GoCvm::NewAdd(Const(1, S16()), b));
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExchangeMaker> exchange(GoExchangeMaker::Create(function_.get(), x, x));
    std::unique_ptr<GoExprCvm> copy(add->Clone(*exchange));
    EXPECT_EQ(add->Op2(), nullptr) << "the old node lost its second operand";
    EXPECT_EQ(copy->Op2(), b);
    EXPECT_EQ(b->Parent(), copy.get());
    EXPECT_EQ(GoCheckTree(copy.get()) + GoCheckTree(add.get()), "");
}

TEST_F(GoMakerTest, CallsJoinTheMakersInlineRecord) {
    DiSimpleStatement start(DiSourceRange(), DiStatement::kInlinedCall);
    std::unique_ptr<GoSyncInlineCallCvm> record(GoCvm::NewInlineCallStart(&start, nullptr));
    DiSimpleStatement caller(DiSourceRange(), DiStatement::kExpression);
    DiCallPointConcrete point(DiSourceRange(), DiCallPoint::kDirect, nullptr);
    point.SetStatement(&caller);
    std::unique_ptr<GoFCallCvm> call(GoCvm::NewFCall(
        nullptr, S16(), GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
        GoCvm::NewArg(GoCvm::NewArgListEnd(), Const(1, S16())), &point, nullptr, nullptr));
    Maker().SetInlineCall(record.get());
    std::unique_ptr<GoExprCvm> copy(call->Clone(Maker()));
    Maker().SetInlineCall(nullptr);
    GoCallCvm* copied = copy->AsCall();
    EXPECT_EQ(record->Calls().count(copied), 1u);
    EXPECT_EQ(copied->InlineCall(), record.get());
    ASSERT_NE(copied->CallPoint(), nullptr);
    EXPECT_NE(copied->CallPoint(), &point) << "a copy of the call point";
    EXPECT_EQ(copied->CallPoint()->Original(), &point);
    EXPECT_EQ(copy->Compare(call.get()), 0);
}

TEST_F(GoMakerTest, ACloneOfADependentLoadSharesItsStores) {
    GoVar* t = Variable(S16());
    std::unique_ptr<GoDependentStoreCvm> store(
        GoCvm::NewDependentStore(GoCvm::kDependentStore, Address(t), Const(1, S16())));
    std::unique_ptr<GoDependentLoadCvm> load(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Const(1, S16())));
    store->AddDependentLoad(load.get());
    load->AddStore(store.get());
    std::unique_ptr<GoExprCvm> copy(load->Clone(Maker()));
    GoDependentLoadCvm* copied = copy->AsDependentLoad();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Partners(), (std::vector<GoDependentCvm*>{store.get()}));
    EXPECT_EQ(store->Partners().size(), 2u);
    EXPECT_EQ(copied->Weight(), load->Weight());
    EXPECT_EQ(store->Clone(Maker()), nullptr) << "a dependent store is never copied";
    copy.reset();
    EXPECT_TRUE(store->Partners().empty()) << "left with one load of kind 81, the store lets go";
    EXPECT_TRUE(load->Partners().empty());
}

TEST_F(GoMakerTest, ThePlainMakerCopiesRootsOnlyWhenAllowed) {
    std::unique_ptr<GoLabelCvm> label(GoCvm::NewLabel());
    DiSimpleStatement statement(DiSourceRange(), DiStatement::kIf);
    std::vector<std::unique_ptr<GoRootCvm>> refused;
    refused.emplace_back(GoCvm::NewSwitch(label.get(), Const(1, S16())));
    refused.emplace_back(GoCvm::NewSync(&statement));
    refused.emplace_back(GoCvm::NewInlineCallStart(&statement, nullptr));
    refused.emplace_back(GoCvm::NewPlainRoot());
    refused.emplace_back(GoCvm::NewExprStatement(Const(1, S16())));
    refused.emplace_back(GoCvm::NewReturnValue(Const(1, S16())));
    refused.emplace_back(GoCvm::NewEnter(Maker(), &functionSymbol_, nullptr));
    refused.emplace_back(GoCvm::NewPhi(Variable(S16()), nullptr));
    const char* locations[] = {
        "[GoSimpleMaker::CloneSwitch(GoSwitchCvm *)]: Can't clone",
        "[GoSimpleMaker::CloneSyncConcrete(GoSyncConcreteCvm *)]: Can't clone",
        "[GoSimpleMaker::CloneSyncInlineCall(GoSyncInlineCallCvm *)]: Can't clone",
        "[GoSimpleMaker::CloneRootConcrete(GoRootConcreteCvm *)]: Can't clone",
        "[GoSimpleMaker::CloneRootExprConcrete(GoRootExprConcreteCvm *)]: Can't clone",
        "[GoSimpleMaker::CloneRootExprConcrete(GoRootExprConcreteCvm *)]: Can't clone",
        "[GoMaker::Clone(GoEnterCvm*)]: Can't clone",
        "[GoMaker::Clone(GoPhiCvm const *)]: Can't clone",
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(Errors([&] { refused[i]->Clone(Maker()); }), locations[i]);
    EXPECT_EQ(Errors([&] { label->Clone(Maker()); }),
              "[GoSimpleMaker::CloneLabel(GoLabel *)]: Can't clone");

    std::unique_ptr<GoRootCvm> jump(
        GoCvm::NewCondJump(GoCvm::kJumpIfTrue, label.get(), Const(1, S16())));
    std::unique_ptr<GoRootCvm> asmRoot(GoCvm::NewAsm("nop", nullptr));
    std::unique_ptr<GoRootCvm> asmCopy(asmRoot->Clone(Maker()));
    std::unique_ptr<GoRootCvm> jumpCopy(jump->Clone(Maker()));
    EXPECT_STREQ(asmCopy->AsAsm()->Text(), "nop");
    EXPECT_EQ(jumpCopy->AsJump(8)->Target(), label.get());
    EXPECT_EQ(jumpCopy->Compare(jump.get()), 0);

    EXPECT_FALSE(Maker().AllowRootCloning(true));
    std::unique_ptr<GoRootCvm> exit(refused[3]->Clone(Maker()));
    std::unique_ptr<GoRootCvm> ret(refused[5]->Clone(Maker()));
    EXPECT_TRUE(Maker().AllowRootCloning(false));
    EXPECT_EQ(exit->Kind(), GoCvm::kExit);
    EXPECT_EQ(ret->Kind(), GoCvm::kReturnValue);
    EXPECT_EQ(ret->Compare(refused[5].get()), 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoMakerTest, AStatementExpressionCopiesItsStatementsWithRootCloning) {
    GoRootCvm* statements = GoCvm::NewExprStatement(Const(1, S16()));
    GoCvm::NewReturnValue(Const(2, S16()))->InsertAfterRootOf(statements);
    std::unique_ptr<GoStmtExprCvm> node(GoCvm::NewStmtExpr(S16(), statements, Const(3, S16())));
    Maker().AllowRootCloning(true);
    std::unique_ptr<GoExprCvm> copy(node->Clone(Maker()));
    Maker().AllowRootCloning(false);
    GoStmtExprCvm* copied = copy->AsStmtExpr();
    ASSERT_NE(copied->Statements(), nullptr);
    EXPECT_EQ(copied->Statements()->Next()->Kind(), GoCvm::kReturnValue);
    EXPECT_EQ(copied->Compare(node.get()), 0);
    GoCvmList own(copied->Statements());
    own.Clear();
    GoCvmList old(statements);
    old.Clear();
    delete copied->Result();
    delete node->Result();
}

// A loop scan that notes which node's state went to which copy.
class CopyRecorder : public GoLoopScanResult {
public:
    std::vector<std::pair<const GoCvm*, const GoCvm*>> copies;
    void CopyNodeState(const GoCvm* old, const GoCvm* copy) override {
        copies.emplace_back(old, copy);
    }
};

TEST_F(GoMakerTest, TheLoopMakerCopiesTheLoopStateOfLoads) {
    CopyRecorder scan;
    GoVar* x = Variable(S16());
    std::unique_ptr<GoExprCvm> tree(GoCvm::NewAdd(Load(x), Const(1, S16())));
    std::unique_ptr<GoLoopMaker> maker(GoLoopMaker::Create(function_.get(), &scan));
    std::unique_ptr<GoExprCvm> copy(tree->Clone(*maker));
    ASSERT_EQ(scan.copies.size(), 1u) << "only the load carries loop state";
    EXPECT_EQ(scan.copies[0].first, tree->Op1());
    EXPECT_EQ(scan.copies[0].second, copy->Op1());
}

// A body to copy: its roots are owned by the list.
class GoCopyTest : public CvmTest {
protected:
    void TearDown() override {
        body_.Clear();
        copy_.Clear();
        CvmTest::TearDown();
    }

    // Copies the body root by root into copy_.
    void CopyBody(GoMaker& maker) {
        for (GoCvmList::Iterator it = body_.Begin(); it.current; body_.IteratorNext(it)) {
            if (GoRootCvm* root = it.current->Clone(maker)) {
                if (!root->IsAttached() && root != copy_.First())
                    copy_.PushBack(root);
            }
        }
    }

    std::vector<int32_t> CopyKinds() const {
        std::vector<int32_t> kinds;
        for (GoCvmList::Iterator it = copy_.Begin(); it.current; copy_.IteratorNext(it))
            kinds.push_back(it.current->Kind());
        return kinds;
    }

    GoRootCvm* CopyAt(int index) const {
        GoCvmList::Iterator it = copy_.Begin();
        while (index-- > 0)
            copy_.IteratorNext(it);
        return it.current;
    }

    GoCvmList body_;
    GoCvmList copy_;
};

TEST_F(GoCopyTest, InliningTurnsReturnsIntoStoresAndTheExitIntoAGoto) {
    GoVar* x = Variable(S16(), true, "x");
    GoLabelCvm* top = GoCvm::NewLabel();
    body_.PushBack(top);
    body_.PushBack(GoCvm::NewExprStatement(Store(x, Const(1, S16()))));
    body_.PushBack(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, top, Load(x)));
    body_.PushBack(GoCvm::NewCondJump(GoCvm::kJumpIfFalse, top, Load(x)));
    body_.PushBack(GoCvm::NewReturnValue(Load(x)));
    body_.PushBack(GoCvm::NewReturnValue(Const(2, S16())));
    body_.PushBack(GoCvm::NewPlainRoot());

    std::unique_ptr<GoLabelCvm> continuation(GoCvm::NewLabel());
    std::unique_ptr<GoVarAddrCvm> result(Maker().NewTemporaryAddr(S16(), false));
    std::vector<uint32_t> renaming = {5};
    std::unique_ptr<GoInlineCloner> cloner(GoNewInlineCloner(
        result.get(), continuation.get(), S16(), nullptr, nullptr, function_.get(), &renaming));
    CopyBody(*cloner);
    EXPECT_EQ(CopyKinds(),
              (std::vector<int32_t>{GoCvm::kLabel, GoCvm::kExprStatement, 8, 7,
                                    GoCvm::kExprStatement, GoCvm::kExprStatement, GoCvm::kGoto}));
    GoLabelCvm* newTop = CopyAt(0)->AsLabel();
    EXPECT_NE(newTop, top) << "the body gets labels of its own";
    EXPECT_EQ(CopyAt(2)->AsJump()->Target(), newTop);
    EXPECT_EQ(CopyAt(3)->AsJump()->Target(), newTop) << "both jumps go to the one new label";
    EXPECT_EQ(CopyAt(6)->AsJump()->Target(), continuation.get());
    for (int i : {4, 5}) {
        GoIndExprCvm* store = CopyAt(i)->Op1()->AsIndExpr(GoCvm::kStore);
        ASSERT_NE(store, nullptr) << i;
        EXPECT_EQ(store->Variable(), result->Variable()) << "the result variable is not renamed";
        EXPECT_EQ(store->Type(), S16());
    }
    // The copied variable is the renamed instance of x.
    GoVar* copied = CopyAt(1)->Op1()->AsIndExpr()->Variable();
    EXPECT_EQ(copied->Symbol(), x->Symbol());
    EXPECT_EQ(copied->Instance(), 5u);
    EXPECT_EQ(GoCheckList(copy_), "");
}

TEST_F(GoCopyTest, UnrolledCopiesKeepOutsideLabelsAndRenameLocals) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar::Real* temporary = Vars().NewTemporary(S16(), false);
    temporary->SetTag(1);
    std::unique_ptr<GoLabelCvm> outside(GoCvm::NewLabel());
    GoVarAddrCvm* tempAddress = GoCvm::NewVarAddr(temporary, PointerTo(S16()));
    body_.PushBack(
        GoCvm::NewExprStatement(GoCvm::NewStore(S16(), tempAddress, Load(i), nullptr, 0)));
    body_.PushBack(GoCvm::NewExprStatement(GoCvm::NewStore(
        S16(), Address(i), GoCvm::NewLoad(S16(), tempAddress->Clone(Maker()), nullptr, 0), nullptr,
        0)));
    body_.PushBack(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, outside.get(), Load(i)));

    GoBasicBlock block(7);
    std::vector<GoVar*> instances;
    std::vector<GoVar*> temporaries;
    for (uint32_t copyNumber : {1u, 2u}) {
        std::vector<uint32_t> renaming = {copyNumber};
        std::unique_ptr<GoUnrollMaker> maker(
            GoUnrollMaker::Create(function_.get(), &block, &renaming));
        CopyBody(*maker);
    }
    ASSERT_EQ(CopyKinds().size(), 6u);
    for (int first : {0, 3}) {
        GoIndExprCvm* tempStore = CopyAt(first)->Op1()->AsIndExpr();
        GoIndExprCvm* store = CopyAt(first + 1)->Op1()->AsIndExpr();
        GoIndExprCvm* reload = store->Op2()->AsIndExpr();
        instances.push_back(store->Variable());
        temporaries.push_back(tempStore->Variable());
        EXPECT_EQ(tempStore->Op1()->AsVarAddr()->Variable(), tempStore->Variable());
        EXPECT_EQ(reload->Variable(), tempStore->Variable()) << "one temporary per copy";
        EXPECT_EQ(reload->Op1()->AsVarAddr()->Variable(), tempStore->Variable());
        EXPECT_EQ(CopyAt(first + 2)->AsJump()->Target(), outside.get());
        EXPECT_EQ(CopyAt(first)->Block(), &block);
    }
    EXPECT_NE(instances[0], instances[1]);
    EXPECT_EQ(instances[0]->Instance(), 1u);
    EXPECT_EQ(instances[1]->Instance(), 2u);
    EXPECT_NE(temporaries[0], temporary);
    EXPECT_NE(temporaries[0], temporaries[1]);
    EXPECT_EQ(GoCheckList(copy_), "");
}

TEST_F(GoCopyTest, ADebugStatementSurvivesCopyingWithItsWrapper) {
    // An inlined body inside a loop body: start, a statement boundary, a call
    // and the continuation that ends it.
    DiSimpleStatement caller(DiSourceRange(), DiStatement::kExpression);
    DiCallPointConcrete point(DiSourceRange(), DiCallPoint::kDirect, nullptr);
    point.SetStatement(&caller);
    DiInlinedCallStatement inlined(&point, 1);
    DiSimpleStatement inside(DiSourceRange(), DiStatement::kReturn);
    DiStatement* after = MakeContinuation(&caller);
    GoSyncInlineCallCvm* start = GoCvm::NewInlineCallStart(&inlined, nullptr);
    start->SetVariableRange(3, 4);
    body_.PushBack(start);
    body_.PushBack(GoCvm::NewSyncIn(&inside, start));
    body_.PushBack(GoCvm::NewExprStatement(
        GoCvm::NewFCall(nullptr, S16(), GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                        GoCvm::NewArgListEnd(), nullptr, nullptr, start)));
    body_.PushBack(GoCvm::NewSyncIn(after, start));
    ASSERT_EQ(start->Continuation(), body_.Last());

    std::vector<uint32_t> renaming = {0, 0, 0, 13, 14};
    std::unique_ptr<GoUnrollMaker> maker(
        GoUnrollMaker::Create(function_.get(), nullptr, &renaming));
    CopyBody(*maker);
    ASSERT_EQ(CopyKinds().size(), 4u);
    GoSyncInlineCallCvm* newStart = CopyAt(0)->AsSyncInlineCall();
    ASSERT_NE(newStart, nullptr);
    EXPECT_NE(newStart, start);
    EXPECT_EQ(newStart->FirstVariable(), 13u);
    EXPECT_EQ(newStart->LastVariable(), 14u);
    EXPECT_EQ(InlinedCallInstanceNumber(newStart->Statement()), 11u) << "1 + (13 - 3)";
    GoSyncCvm* boundary = CopyAt(1)->AsSync();
    EXPECT_EQ(boundary->Statement()->Original(), &inside);
    EXPECT_EQ(boundary->Statement()->InstanceNumber(), 10u);
    EXPECT_EQ(boundary->Record(), newStart);
    EXPECT_EQ(newStart->Syncs().count(boundary), 1u);
    GoCallCvm* call = CopyAt(2)->Op1()->AsCall();
    EXPECT_EQ(call->InlineCall(), newStart);
    EXPECT_EQ(newStart->Continuation(), CopyAt(3)) << "the copy of the end closes the new record";
    EXPECT_TRUE(CopyAt(3)->AsSync()->Statement()->IsContinuation());
    EXPECT_EQ(maker->StatementCloner(), nullptr) << "the maker's own cloner is gone";
    EXPECT_EQ(maker->InlineCall(), nullptr);
}

TEST_F(GoCopyTest, TheInlineClonerMapsScopes) {
    GoScopeImpl callee;
    GoScope* block = callee.NewChild(nullptr);
    GoScopeImpl caller;
    std::unique_ptr<GoScopeMap> scopes(caller.CloneInto(&callee));
    GoVar* x = Variable(S16(), true, "x");
    x->SetScope(block);
    body_.PushBack(
        GoCvm::NewExprStatement(GoCvm::NewStore(S16(), Address(x), Const(1, S16()), block, 0)));
    std::unique_ptr<GoLabelCvm> continuation(GoCvm::NewLabel());
    std::vector<uint32_t> renaming = {1};
    std::unique_ptr<GoInlineCloner> cloner(GoNewInlineCloner(
        nullptr, continuation.get(), Void(), scopes.get(), nullptr, function_.get(), &renaming));
    CopyBody(*cloner);
    GoIndExprCvm* store = CopyAt(0)->Op1()->AsIndExpr();
    EXPECT_EQ(store->Scope(), scopes->Lookup(block));
    EXPECT_EQ(store->Variable()->Scope(), scopes->Lookup(block))
        << "the copy inherits the mapped scope";
}

TEST_F(GoCopyTest, PeelingMapsTheLoopLabel) {
    GoLabelCvm* loop = GoCvm::NewLabel();
    GoLabelCvm* exit = GoCvm::NewLabel();
    body_.PushBack(loop);
    body_.PushBack(GoCvm::NewCondJump(GoCvm::kJumpIfTrue, exit, Const(1, S16())));
    body_.PushBack(GoCvm::NewGoto(loop));
    body_.PushBack(exit);
    std::unique_ptr<GoLabelCvm> peeled(GoCvm::NewLabel());
    std::vector<uint32_t> renaming;
    std::unique_ptr<GoPeelMaker> maker(
        GoNewPeelMaker(loop, peeled.get(), function_.get(), &renaming));
    // The loop's label itself is not copied; the jumps are.
    GoRootCvm* toExit = body_.First()->Next()->Clone(*maker);
    GoRootCvm* back = body_.First()->Next()->Next()->Clone(*maker);
    copy_.PushBack(toExit);
    copy_.PushBack(back);
    EXPECT_EQ(back->AsJump()->Target(), peeled.get());
    EXPECT_NE(toExit->AsJump()->Target(), exit);
    EXPECT_EQ(maker->MapLabel(exit), toExit->AsJump()->Target());
    copy_.PushBack(maker->MapLabel(exit));
}

} // namespace
