// CVM nodes: kinds, classes and common fields, the checked downcasts, the
// walks over trees, and the variables that memory accesses and calls touch.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoDataFlow.h"
#include "parser/DiStatement.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds small expression and statement trees through the GoCvm factories and checks what a node
// reports about itself: kind, class, parent links, operand walks, constant values and the
// variables it may touch. The fixture supplies the variables, types and function symbol, and
// collects reported errors as text, so a test can compare them with an empty or an expected
// string. Trees are mostly held by a unique_ptr to their top node, while raw pointers to inner
// nodes merely observe. The last test replaces the real data flow with a stub of fixed answers, so
// the sets a memory access computes can be traced to their source.
class GoCvmNodeTest : public CvmTest {};

// Every expression kind a factory makes: its kind, its class and its links.
TEST_F(GoCvmNodeTest, ExpressionKindsCarryTheirClassAndFields) {
    GoVar* x = Variable(S16());
    // One row for each node. The node is made inside the loop and not in the table, so a failing
    // row leaves no other trees behind and has its own label in the message.
    struct Case {
        const char* what;
        // Returns a new tree on each call, and the caller takes ownership of it.
        std::function<GoExprCvm*()> make;
        int32_t kind;
        // The downcasts return pointers, which convert to bool here. Some rows also demand that a
        // narrower cast gives null: a negate passes as a binary expression but must be refused as
        // an indirection.
        std::function<bool(GoExprCvm*)> isClass;
    };
    // A node has a single parent, so a constant cannot be shared between operands. Rows with two
    // operands therefore call this twice.
    auto c1 = [] { return Const(1, S16()); };
    std::vector<Case> cases = {
        {"arg end", [] { return GoCvm::NewArgListEnd(); }, GoCvm::kArgListEnd,
         [](GoExprCvm* n) { return n->FirstLeaf() == n; }},
        {"constant", c1, GoCvm::kConst, [](GoExprCvm* n) { return n->AsConst(); }},
        {"function address", [&] { return GoCvm::NewFuncAddr(&functionSymbol_, PointerTo(S16())); },
         GoCvm::kFuncAddr, [](GoExprCvm* n) { return n->AsFuncAddr(); }},
        {"variable address", [&] { return Address(x); }, GoCvm::kVarAddr,
         [](GoExprCvm* n) { return n->AsVarAddr(); }},
        {"negate", [&] { return GoCvm::NewNegate(c1()); }, GoCvm::kNeg,
         [](GoExprCvm* n) { return n->AsBinaryExpr(GoCvm::kNeg) && !n->AsIndExpr(); }},
        {"add", [&] { return GoCvm::NewAdd(c1(), c1()); }, GoCvm::kAdd,
         [](GoExprCvm* n) { return n->AsBinaryExpr(GoCvm::kAdd); }},
        {"compare", [&] { return GoCvm::NewCompare(GoCvm::kLt, 0, c1(), c1()); }, GoCvm::kLt,
         [](GoExprCvm* n) { return n->AsCmp(GoCvm::kLt); }},
        {"conditional",
         [&] {
             // The conditional has two operands, not three: the condition, and a kAlternatives
             // node that holds both results.
             return GoCvm::NewQMark(nullptr, c1(),
                                    GoCvm::NewBinary(GoCvm::kAlternatives, c1(), c1()));
         },
         GoCvm::kQMark, [](GoExprCvm* n) { return n->AsQMark(); }},
        {"load", [&] { return Load(x); }, GoCvm::kLoad,
         [](GoExprCvm* n) { return n->AsIndExpr(GoCvm::kLoad) && !n->AsCall(); }},
        {"store", [&] { return Store(x, c1()); }, GoCvm::kStore,
         [](GoExprCvm* n) { return n->AsIndExpr(GoCvm::kStore); }},
        {"increment",
         [&] { return GoCvm::NewIncDec(GoCvm::kPreInc, S16(), Address(x), 1, nullptr); },
         GoCvm::kPreInc, [](GoExprCvm* n) { return n->AsIncDec(GoCvm::kPreInc); }},
        {"bit load",
         [&] {
             return GoCvm::CreateBit(GoCvm::kBitLoad, S16(), 3, 4, Address(x), nullptr, nullptr);
         },
         GoCvm::kBitLoad,
         [](GoExprCvm* n) { return n->AsBit(GoCvm::kBitLoad) && !n->AsBitIncDec(); }},
        {"bit increment",
         [&] {
             return GoCvm::CreateBit(GoCvm::kBitPreInc, S16(), 3, 4, Address(x), nullptr, nullptr);
         },
         GoCvm::kBitPreInc, [](GoExprCvm* n) { return n->AsBitIncDec(GoCvm::kBitPreInc); }},
        {"dependent load",
         [&] { return GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(x), c1()); },
         GoCvm::kDependentLoad,
         [](GoExprCvm* n) { return n->AsDependentLoad(GoCvm::kDependentLoad); }},
        {"dependent store",
         [&] { return GoCvm::NewDependentStore(GoCvm::kDependentStore, Address(x), c1()); },
         GoCvm::kDependentStore,
         [](GoExprCvm* n) { return n->AsDependentStore(GoCvm::kDependentStore); }},
        {"call",
         [&] {
             return GoCvm::NewFCallPlain(nullptr, S16(),
                                         GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                                         GoCvm::NewArg(GoCvm::NewArgListEnd(), c1()));
         },
         GoCvm::kFCall, [](GoExprCvm* n) { return n->AsFCall() && n->AsCall(GoCvm::kFCall); }},
        {"virtual call",
         [&] {
             return GoCvm::NewVCall(0, nullptr, 2, nullptr, S16(), GoCvm::NewArgListEnd(), nullptr,
                                    nullptr, nullptr);
         },
         GoCvm::kVCall, [](GoExprCvm* n) { return n->AsVCall(); }},
        {"thunk call",
         [&] {
             return GoCvm::NewThunkCall(nullptr, S16(),
                                        GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                                        GoCvm::NewArgListEnd(), nullptr);
         },
         GoCvm::kThunkCall, [](GoExprCvm* n) { return n->AsCall(GoCvm::kThunkCall); }},
        {"routine call",
         [&] { return GoCvm::NewICall(S16(), GoCvm::NewArgListEnd(), this, nullptr); },
         GoCvm::kICall, [](GoExprCvm* n) { return n->AsICall(); }},
        {"statement expression", [&] { return GoCvm::NewStmtExpr(S16(), nullptr, c1()); },
         GoCvm::kStmtExpr, [](GoExprCvm* n) { return n->AsStmtExpr(); }},
    };
    // The same checks run for all rows, so a new expression kind needs just one more row in the
    // table.
    for (const Case& c : cases) {
        // Declared before the result below, so it is destroyed after it. For a statement
        // expression the result is thus deleted on its own, and deleting the node must not delete
        // it again.
        std::unique_ptr<GoExprCvm> node(c.make());
        // A statement expression does not own its result.
        std::unique_ptr<GoExprCvm> result(node->AsStmtExpr() ? node->Op1() : nullptr);
        EXPECT_EQ(node->Kind(), c.kind) << c.what;
        EXPECT_TRUE(c.isClass(node.get())) << c.what;
        EXPECT_TRUE(node->AsExpr(GoCvm::kAnyKind)) << c.what;
        EXPECT_FALSE(node->AsRoot(GoCvm::kAnyKind)) << c.what;
        // Nothing has put the node below a parent or into a statement list yet.
        EXPECT_FALSE(node->IsAttached()) << c.what;
        EXPECT_NE(node->Type(), nullptr) << c.what << ": a node always has a type";
        EXPECT_EQ(node->BlockRef1(), nullptr) << c.what;
        // Leaves such as constants have no operands, so a link is checked just where an operand
        // exists. A factory that stores an operand without setting its parent fails here.
        if (node->Op1()) {
            EXPECT_EQ(node->Op1()->ParentNode(), node.get()) << c.what;
        }
        if (node->Op2()) {
            EXPECT_EQ(node->Op2()->ParentNode(), node.get()) << c.what;
        }
        // The tree checker answers with text describing a problem, so an empty string means the
        // tree is consistent.
        EXPECT_EQ(GoCheckTree(node.get()), "") << c.what;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoCvmNodeTest, RootKindsCarryTheirClass) {
    // Made first because the goto, the conditional jump and the switch below all take it as their
    // target.
    GoLabelCvm* label = GoCvm::NewLabel();
    DiSimpleStatement statement(DiSourceRange(), DiStatement::kIf);
    // The position in this list matters: the expected kinds are matched by index, and indexes 2
    // and 9 are picked out by number further down.
    std::vector<GoRootCvm*> roots = {
        label,
        GoCvm::NewGoto(label),
        GoCvm::NewCondJump(GoCvm::kJumpIfTrue, label, Const(1, S16())),
        GoCvm::NewSwitch(label, Const(1, S16())),
        GoCvm::NewPlainRoot(),
        GoCvm::NewExprStatement(Const(1, S16())),
        GoCvm::NewReturnValue(Const(1, S16())),
        GoCvm::NewSync(&statement),
        GoCvm::NewAsm("nop", nullptr),
        GoCvm::NewEnter(Maker(), &functionSymbol_, nullptr),
    };
    // Written as plain numbers in the order of the list above, so renumbering the kind constants
    // fails the test. The conditional jump at index 2, for instance, must have kind 8.
    const int32_t kinds[] = {0, 6, 8, 9, 11, 48, 47, 89, 75, 10};
    for (size_t i = 0; i < roots.size(); ++i) {
        GoRootCvm* root = roots[i];
        EXPECT_EQ(root->Kind(), kinds[i]);
        EXPECT_TRUE(root->AsRoot(GoCvm::kAnyKind)) << i;
        EXPECT_TRUE(root->AsRoot(kinds[i])) << i;
        EXPECT_FALSE(root->AsExpr(GoCvm::kAnyKind)) << i;
        // A root answers with itself, whereas an expression reports an error, as the next test
        // shows.
        EXPECT_EQ(root->RootCvm(), root);
        EXPECT_FALSE(root->IsAttached()) << "a new root is a ring of one";
        // The list of roots is circular: a root outside any list is its own successor, not
        // followed by null.
        EXPECT_EQ(root->Next(), root);
    }
    GoRootCvm* jump = roots[2];
    EXPECT_TRUE(jump->AsJump(8));
    EXPECT_TRUE(jump->AsJump(GoCvm::kAnyKind));
    // The cast wants the exact kind or kAnyKind. Kind 6 belongs to the goto in the list above, yet
    // it does not match this conditional jump of kind 8.
    EXPECT_FALSE(jump->AsJump(7));
    EXPECT_FALSE(jump->AsJump(6));
    EXPECT_EQ(jump->Op1()->ParentNode(), jump);
    EXPECT_EQ(roots[9]->AsEnter()->Function(), function_.get());
    // Deletes from the back, so the label at index 0 goes after the jumps that refer to it. The
    // test compares before it decrements, so the body still runs for index 0 and the unsigned
    // counter is not used after it wraps.
    for (size_t i = roots.size(); i-- > 0;)
        delete roots[i];
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoCvmNodeTest, RootCvmOfAnExpressionIsAnError) {
    std::unique_ptr<GoConstCvm> c(Const(1, S16()));
    // The helper runs the lambda and returns the text reported meanwhile. The call reports an
    // error and returns, so the test goes on and the constant is still freed.
    EXPECT_EQ(Errors([&] { c->RootCvm(); }), "[GoCvm::RootCvm]: Not a root CVM");
}

TEST_F(GoCvmNodeTest, ConstantValueQueries) {
    SsValue value = SsValue::FromInt(S16()->SsType(), 5);
    std::unique_ptr<GoConstCvm> five(GoCvm::NewConst(value, S16()));
    // Changes the caller's value after the node was made. A node that kept a reference would now
    // answer 9.
    value.SetInt(9);
    EXPECT_EQ(five->Value64(), 5) << "the node keeps its own copy";

    std::unique_ptr<GoConstCvm> one(Const(1, S16()));
    std::unique_ptr<GoConstCvm> minusOne(Const(-1, S16()));
    std::unique_ptr<GoConstCvm> nullPointer(Const(0, PointerTo(S16())));
    // Has the same value as the integer constant 1 but a pointer type, which tells apart the two
    // rules checked below: zero matches for any type, one does not.
    std::unique_ptr<GoConstCvm> onePointer(Const(1, PointerTo(S16())));
    EXPECT_EQ(minusOne->Value64(), -1);
    EXPECT_TRUE(nullPointer->AsConstValue(0, 0)) << "zero of any type";
    EXPECT_TRUE(one->AsConstValue(1, 0));
    EXPECT_FALSE(onePointer->AsConstValue(1, 0)) << "only an integer-typed 1";
    EXPECT_FALSE(one->AsConstValue(0, 0));
    // The value is passed as two 32-bit halves. Minus one is sign-extended to 64 bits, so both
    // halves are 0xFFFFFFFF; a constant that was only zero-extended would have an upper half of 0.
    EXPECT_TRUE(minusOne->AsConstValue(0xFFFFFFFF, 0xFFFFFFFF));
}

TEST_F(GoCvmNodeTest, SkipTrivialOpsStopsAtARealConversion) {
    GoVar* p = Variable(PointerTo(S16()));
    // (int*)(p + 0) over a pointer load: both steps are trivial.
    GoIndExprConcreteCvm* load = Load(p);
    std::unique_ptr<GoExprCvm> tree(
        GoCvm::NewCast(GoCvm::NewPointerAdd(load, Const(0, S16())), PointerTo(S16()), 0));
    // Goes down from the cast through the add to the load: the cast keeps the pointer type and the
    // offset is 0, so neither changes the value.
    EXPECT_EQ(tree->SkipTrivialOps(), load);
    // The same path upwards. The parent of the load is the add, and climbing from there over steps
    // without effect ends at the cast, the top of the tree.
    EXPECT_EQ(load->Parent()->SkipNoOpParents(), tree.get());

    GoIndExprConcreteCvm* value = Load(Variable(S16()));
    // Going from S16 to S32 changes the size of the value, so the cast is a real operation and the
    // walk stops where it started.
    std::unique_ptr<GoExprCvm> widening(GoCvm::NewCast(value, S32(), 0));
    EXPECT_EQ(widening->SkipTrivialOps(), widening.get());
    // The same shape as the trivial add above, but with offset 1 instead of 0, so the address
    // changes and the add must stay.
    std::unique_ptr<GoExprCvm> plusOne(GoCvm::NewPointerAdd(Load(p), Const(1, S16())));
    EXPECT_EQ(plusOne->SkipTrivialOps(), plusOne.get());
}

TEST_F(GoCvmNodeTest, EvaluationOrderWalk) {
    GoVar* x = Variable(S16());
    GoVarAddrCvm* address = Address(x);
    GoConstCvm* value = Const(7, S16());
    GoIndExprConcreteCvm* store = GoCvm::NewStore(S16(), address, value, nullptr, 0);
    std::unique_ptr<GoRootExprConcreteCvm> root(GoCvm::NewExprStatement(store));
    std::vector<GoCvm*> visited;
    // Starts at the leftmost leaf and visits operands before the node that uses them. For this
    // store that gives the address, the value and then the store.
    for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder())
        visited.push_back(node);
    EXPECT_EQ(visited, (std::vector<GoCvm*>{address, value, store}));
    // The walk ends at the top expression. The statement root above it is not visited, although
    // FindRoot can still reach it from any depth.
    EXPECT_EQ(store->NextPostOrder(), nullptr);
    EXPECT_EQ(value->FindRoot(), root.get());
    EXPECT_EQ(store->TypeSize(), 2u);
    EXPECT_EQ(root->TypeSize(), 0u) << "a root has no type";
}

TEST_F(GoCvmNodeTest, VolatileMemoryIsSeenThroughTheAddress) {
    // The volatile mark sits on the pointed-to type, not on the pointer, so reading p itself is an
    // ordinary access.
    GoVar* p = Variable(PointerTo(Volatile(S16())));
    std::unique_ptr<GoExprCvm> load(GoCvm::NewLoad(Volatile(S16()), Load(p), nullptr, 0));
    // Has the same volatile pointer below it as the load above. The query must look at what the
    // node does and not just at its operand's type.
    std::unique_ptr<GoExprCvm> plus(GoCvm::NewPointerAdd(Load(p), Const(2, S16())));
    std::unique_ptr<GoExprCvm> plain(Load(Variable(S16())));
    EXPECT_TRUE(load->OperandPointeeInfo());
    EXPECT_FALSE(plus->OperandPointeeInfo()) << "pointer plus offset is not a memory access";
    EXPECT_FALSE(plain->OperandPointeeInfo());
}

TEST_F(GoCvmNodeTest, BitFieldsAndIncrements) {
    GoVar* x = Variable(S16());
    // Two fields at the same offset that differ in width alone, 1 and 2 bits, so the single-bit
    // answer cannot come from the offset.
    std::unique_ptr<GoBitCvm> one(
        GoCvm::CreateBit(GoCvm::kBitLoad, U16(), 5, 1, Address(x), nullptr, nullptr));
    std::unique_ptr<GoBitCvm> two(
        GoCvm::CreateBit(GoCvm::kBitLoad, U16(), 5, 2, Address(x), nullptr, nullptr));
    EXPECT_EQ(one->OneBit(), 1);
    EXPECT_EQ(two->OneBit(), 0);
    EXPECT_EQ(one->BitOffset(), 5);
    EXPECT_EQ(two->BitWidth(), 2);

    // The step depends on the kind: 59 and 61 add one, 60 and 62 subtract one.
    const std::pair<int32_t, int32_t> steps[] = {{59, 1}, {60, -1}, {61, 1}, {62, -1}};
    for (auto [kind, step] : steps) {
        std::unique_ptr<GoBitCvm> node(
            GoCvm::CreateBit(kind, U16(), 0, 3, Address(x), nullptr, nullptr));
        EXPECT_TRUE(node->AsBitIncDec(kind)) << kind;
        EXPECT_EQ(node->Increment(), step) << kind;
    }
    // A bit load passes the cast to a bit node but has no step, so asking for one is reported as
    // an error.
    EXPECT_EQ(Errors([&] { one->Increment(); }), "[GoBitCvm::Increment]: Illegal CVM");
    // The factory checks the kind first of all: an ordinary load is not a bit operation and is
    // refused by name.
    EXPECT_EQ(
        Errors([&] { GoCvm::CreateBit(GoCvm::kLoad, U16(), 0, 3, nullptr, nullptr, nullptr); }),
        "[GoCvm::Create]: Illegal CVM");
}

TEST_F(GoCvmNodeTest, DependentNodesAreNumberedInCreationOrder) {
    // Serves as both the address and the loaded offset of the two nodes, so they differ in nothing
    // but their serial.
    GoVar* t = Variable(S16());
    std::unique_ptr<GoDependentLoadCvm> a(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Load(t)));
    std::unique_ptr<GoDependentLoadCvm> b(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Load(t)));
    // Asks for at least 1 and not exactly 1, because nodes made elsewhere may already have
    // advanced the counter. The next line then checks the step relative to this value.
    EXPECT_GE(a->DependentSerial(), 1u);
    EXPECT_EQ(b->DependentSerial(), a->DependentSerial() + 1);
    // Found through the address operand. As this is the plain address of a variable, the offset is
    // known as well.
    EXPECT_EQ(a->Variable(), t);
    EXPECT_TRUE(a->OffsetKnown());
    EXPECT_EQ(a->Scope(), nullptr);
}

TEST_F(GoCvmNodeTest, SharedMarksSpreadBetweenLoadsAndStores) {
    GoVar* t = Variable(S16());
    std::unique_ptr<GoDependentStoreCvm> store(
        GoCvm::NewDependentStore(GoCvm::kDependentStore, Address(t), Const(1, S16())));
    std::unique_ptr<GoDependentLoadCvm> a(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Load(t)));
    std::unique_ptr<GoDependentLoadCvm> b(
        GoCvm::NewDependentLoad(Maker(), GoCvm::kDependentLoad, Address(t), Load(t)));
    // The partnership is recorded on both sides, because marks travel both ways: from a load to
    // its stores, and from a store to its loads.
    for (GoDependentLoadCvm* load : {a.get(), b.get()}) {
        store->AddDependentLoad(load);
        load->AddStore(store.get());
    }
    EXPECT_FALSE(store->SharedMark());
    // Marks one load. The mark should go from this load to the store and from there to the other
    // load, which was not touched directly.
    a->SetSharedMark();
    EXPECT_TRUE(store->SharedMark()) << "a marked load marks its store";
    EXPECT_TRUE(b->SharedMark()) << "and the store marks all its loads";
    // Dissolve the partnerships before the nodes go.
    a->UpdateSharedMark();
    // The unique_ptrs still own the three nodes, so this has to undo the links without freeing the
    // store.
    GoDependentStoreCvm::Release(store.get(), false, nullptr);
}

TEST_F(GoCvmNodeTest, DeletingACallTakesItOutOfItsInlineRecord) {
    DiSimpleStatement statement(DiSourceRange(), DiStatement::kInlinedCall);
    // Must outlive the call, because deleting the call removes its entry from this record.
    std::unique_ptr<GoSyncInlineCallCvm> record(GoCvm::NewInlineCallStart(&statement, nullptr));
    // Passing the record as the last argument registers the call in it, so no separate step is
    // needed. The pointer is raw because the test itself deletes the call while the record is
    // still alive.
    GoFCallCvm* call =
        GoCvm::NewFCall(nullptr, S16(), GoCvm::NewFuncAddr(&functionSymbol_, nullptr),
                        GoCvm::NewArgListEnd(), nullptr, nullptr, record.get());
    EXPECT_EQ(record->Calls().count(call), 1u);
    delete call;
    // A leftover entry would be a dangling pointer for whoever walks the record later.
    EXPECT_TRUE(record->Calls().empty());
}

TEST_F(GoCvmNodeTest, WholeVariableAccess) {
    GoVar* x = Variable(S16());
    std::unique_ptr<GoIndExprCvm> whole(Load(x));
    // Starts at offset 0 like the whole access but covers 1 byte of 2, so the start alone does not
    // decide.
    std::unique_ptr<GoIndExprCvm> narrow(Load(x, S8()));
    std::unique_ptr<GoIndExprCvm> high(
        GoCvm::NewLoad(S8(), GoCvm::NewPointerAdd(Address(x), Const(1, S16())), nullptr, 0));
    EXPECT_TRUE(whole->AccessesWholeVariable());
    EXPECT_FALSE(narrow->AccessesWholeVariable()) << "fewer bytes than the variable";
    // The constant in the address is taken as the byte offset. The load covers byte 1 of a
    // two-byte variable and so misses byte 0.
    EXPECT_EQ(high->Offset(), 1);
    EXPECT_FALSE(high->AccessesWholeVariable());
}

// A data flow whose answers the test fixes.
class FixedFlow : public GoDataFlow {
public:
    // Handed out for any access, whatever node is asked about, so bits from this set in a result
    // show that the access set was used.
    GeBitVector access;
    // Narrows the access set in the non-local case of the test below.
    GeBitVector excluded;
    GeBitVector uses;
    GeBitVector defs;
    void AccessSet(GeBitVector& out, const GoIndExprCvm*) override { out = access; }
    const GeBitVector& ExcludedSet() override { return excluded; }
    // Gives the same effects for any node and leaves the last flag as the caller set it.
    void NodeEffects(const GoCvm*, GeBitVector& u, GeBitVector& d, bool&) override {
        u = uses;
        d = defs;
    }
    // Not asked by the trees.
    void Compute() override {}
    const GeBitVector& OutlivingSet() const override { return access; }
    // The accessors here return references, so the empty lists are members that live as long as
    // the flow; a local object would dangle.
    const PhiLists& Phis() const override { return phis; }
    const BlockSets& DefSets() const override { return sets; }
    const BlockSets& UseSets() const override { return sets; }
    const BlockSets& DeadSets() const override { return sets; }
    void DeadAtStart(GeBitVector& out, const GoBasicBlock*) const override { out = GeBitVector(); }
    bool IsDeadAtStart(const GoBasicBlock*, uint32_t) const override { return false; }
    bool IsDeadAtStartNode(const GoBasicBlock*, const GoIndExprCvm*) const override { return false; }
    bool IsDeadAtEnd(const GoBasicBlock*, uint32_t) const override { return false; }
    bool IsDeadAtEndNode(const GoBasicBlock*, const GoIndExprCvm*) const override { return false; }
    PhiLists phis;
    BlockSets sets;
};

// Lists the set bits in ascending order, separated by commas: bits 1 and 21 give "1,21", and an
// empty set gives an empty string.
std::string Bits(const GeBitVector& v) {
    std::string text;
    for (uint32_t bit : v)
        text += (text.empty() ? "" : ",") + std::to_string(bit);
    return text;
}

TEST_F(GoCvmNodeTest, TouchedSets) {
    FixedFlow flow;
    // These numbers lie well above those of the variables below, which start at 0. A result
    // therefore shows which bits came from the flow and which from a variable.
    for (uint32_t n : {20u, 21u, 22u})
        flow.access.Set(n);
    flow.excluded.Set(21);
    flow.uses.Set(30);
    flow.defs.Set(31);

    GoVar* whole = Variable(S32(), true, "s"); // 0
    GoVar::Sub* part = Vars().NewVariable(whole, S16(), "a", 0);
    // Making the part does not enter it in the container's part set. Without this call the
    // container would not know of it.
    static_cast<GoVar::Common*>(whole)->AddPart(part);
    GoVar* global = Variable(S16(), false, "g");            // 1
    GoVar* pointer = Variable(PointerTo(S16()), true, "p"); // 2
    GoVar::Indirect* star = Vars().NewIndirectVariable(pointer, S16());
    // Reused for all the queries, which also shows that each one replaces the old content: "0" is
    // followed by "21", not by "0,21".
    GeBitVector out;

    std::unique_ptr<GoIndExprCvm> wholeLoad(Load(whole));
    wholeLoad->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), Bits(whole->Parts())) << "a whole access touches the parts";

    // Loads the first two bytes of the container, and is then bound to the part by hand, since no
    // pass runs here to do it.
    std::unique_ptr<GoIndExprCvm> partLoad(Load(whole, S16()));
    partLoad->SetVariable(part, 0);
    partLoad->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), "0") << "a part touches its container, local and not aliased";

    // The access set 20,21,22 cut down to the excluded set 21 leaves 21. The variable's own
    // number, 1, is not in the result.
    std::unique_ptr<GoIndExprCvm> globalLoad(Load(global));
    globalLoad->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), "21") << "non-local: the access set within the excluded set";

    // The address is a loaded pointer, so no variable is known, and the access set is taken as it
    // is.
    std::unique_ptr<GoIndExprCvm> unknown(GoCvm::NewLoad(S16(), Load(pointer), nullptr, 0));
    unknown->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), "20,21,22") << "no variable: the access set";

    // Binds the same load to the indirect variable. As long as that has no target, its own number
    // must stay out of the set.
    unknown->SetVariable(star, 0);
    unknown->TouchedSet(out, flow);
    EXPECT_EQ(out.Test(star->Number()), false);
    // With a target the answer has two sources: 1 is the number of the target g, and 21 comes from
    // the non-local rule, because g is not a local.
    star->SetTarget(global->AsReal());
    unknown->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), "1,21") << "a known target stands for the indirect variable";

    // A mark reads no memory but names the whole variable, so it is treated like the whole load
    // above.
    std::unique_ptr<GoIndExprCvm> mark(
        GoCvm::NewIndirect(GoCvm::kVarMark, S32(), Address(whole), nullptr, nullptr, 0));
    mark->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), Bits(whole->Parts()));

    // Uses 30 and definitions 31 are merged. The access and excluded sets play no part for a call.
    std::unique_ptr<GoExprCvm> call(GoCvm::NewICall(S16(), GoCvm::NewArgListEnd(), this, nullptr));
    call->AsCall()->TouchedSet(out, flow);
    EXPECT_EQ(Bits(out), "30,31") << "a call touches what it uses and defines";
}

} // namespace
