// The variable table's split step: access summaries, the pointer-cast flag,
// member variables and the copy rewrite of local structures, and the
// pointers whose memory is known to be one variable.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/loop/GoAggregateSplitter.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace cvmtest;

namespace {

// Member accesses are built as a load or store through a cast address plus a byte offset. Add all
// statements before SplitStep(), which hands the body to the function and builds its flow;
// NextStep() then works on that same flow.
class GoAggregateSplitterTest : public FlowTest {
protected:
    // A struct of the given members, laid out one after the other.
    static PaType* StructOf(std::vector<std::pair<const char*, PaType*>> members) {
        a_type* s = alloc_type(tk_struct);
        // Points at the link to fill next: the list head at first, then the last field's next. The
        // fields so keep the given order.
        a_field** tail = &s->variant.class_struct_union.field_list;
        uint64_t offset = 0;
        uint8_t alignment = 1;
        for (auto& [name, type] : members) {
            a_field* f = alloc_field();
            f->type = type->IlType();
            // Only the pointer is stored, so member names must be literals or live as long as the
            // type.
            f->source_corresp.name = const_cast<char*>(name);
            uint8_t a = type_alignment(f->type);
            // Rounds up to the member's alignment: offset 3 with alignment 2 gives (3 + 1) / 2 * 2
            // = 4. Tests that put an S32 after an S16 expect it at offset 2, which holds while the
            // alignment of S32 is at most 2.
            offset = (offset + a - 1) / a * a;
            field_byte_offset(f) = offset;
            // There are no bit-fields here, so the container starts where the member does.
            field_container_offset(f) = offset;
            *tail = f;
            tail = &f->next;
            // The size is taken from the type behind any type references.
            offset += f_skip_typerefs(f->type)->size;
            alignment = a > alignment ? a : alignment;
        }
        // Pads the end to the strictest member alignment: 3 bytes with alignment 2 become 4. An
        // empty list gives size 0 and alignment 1.
        s->size = (offset + alignment - 1) / alignment * alignment;
        s->alignment = alignment;
        s->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(s);
    }

    // The address of a member: &v cast to a pointer to the type, plus the
    // offset.
    static GoExprCvm* At(GoVar* v, int64_t offset, PaType* type) {
        GoExprCvm* address = GoCvm::NewCast(Address(v), PointerTo(type), 0);
        // No addition is made for offset 0, so the first member is reached by a bare cast and
        // later ones by a cast and an add; the splitter has to resolve both shapes.
        if (offset == 0)
            return address;
        // The offset counts bytes, not elements: 2 reaches the second S16 of a pair.
        return GoCvm::NewPointerAddTyped(PointerTo(type), address, Const(offset, S16()));
    }
    static GoExprCvm* LoadAt(GoVar* v, int64_t offset, PaType* type) {
        return GoCvm::NewLoad(type, At(v, offset, type), nullptr, 0);
    }
    static GoExprCvm* StoreAt(GoVar* v, int64_t offset, PaType* type, GoExprCvm* value) {
        return GoCvm::NewStore(type, At(v, offset, type), value, nullptr, 0);
    }
    // A whole copy: to = from.
    static GoExprCvm* Copy(GoVar* to, GoVar* from) { return Store(to, Load(from)); }

    // while (c) { body }: the label of the loop's first statement.
    template <class Body> void Loop(GoVar* c, Body body) {
        // Like While(), but the body may add several roots. The end label exists before the jump
        // that names it, yet joins the list only after the jump back, so that leaving the loop
        // lands behind it.
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c), end);
        body();
        Goto(top);
        AddLabel(end);
    }

    // Builds the control flow and its trees and runs one split step.
    bool SplitStep(uint8_t* pointerCompatible = nullptr) {
        bool changed = false;
        // Building and splitting run under the error trap, so an internal error fails the check
        // below instead of ending the test run.
        std::string errors = Errors([&] {
            GoCtrlFlow& flow = Flow();
            flow.RebuildTrees();
            // Receives the pointer flag for tests that don't look at it.
            uint8_t ignored = 1;
            changed = Vars().Renumber(flow, Maker(), true, true,
                                      pointerCompatible ? pointerCompatible : &ignored);
        });
        EXPECT_EQ(errors, "");
        return changed;
    }
    // Another step over the same flow.
    bool NextStep() {
        // Needs a flow built earlier. Errors are not checked here, so the caller asks Errors()
        // afterwards.
        uint8_t ignored = 1;
        return Vars().Renumber(*function_->CtrlFlow(), Maker(), true, true, &ignored);
    }

    // Every memory access of the function's blocks.
    std::vector<GoIndExprCvm*> Accesses() const {
        std::vector<GoIndExprCvm*> found;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                // Walks the whole tree from its first leaf, so loads nested in the value or
                // address of a store are found too.
                for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                    GoIndExprCvm* access = node->AsIndExpr();
                    // Calls answer AsIndExpr() as well but are not plain memory accesses, so they
                    // are left out.
                    if (access && !access->AsCall())
                        found.push_back(access);
                }
            }
        }
        return found;
    }
    std::vector<GoIndExprCvm*> AccessesOf(const GoVar* v) const {
        std::vector<GoIndExprCvm*> found;
        for (GoIndExprCvm* access : Accesses()) {
            // Goes by the variable the access names. One moved to a temporary or a member variable
            // no longer counts for the structure, which is how the tests see that a split took
            // place.
            if (access->Variable() == v)
                found.push_back(access);
        }
        return found;
    }
};

TEST_F(GoAggregateSplitterTest, MembersUsedOneByOneInALoopBecomeTwoScalars) {
    PaType* pair = StructOf({{"a", S16()}, {"b", S16()}});
    GoVar* c = Variable(S16(), true, "c");
    GoVar* s = Variable(pair, true, "s");
    // The body is s.a = 0; s.b = 1; while (c) { s.a = s.b; s.b = s.a; }, six accesses of s in all.
    Statement(StoreAt(s, 0, S16(), Const(0, S16())));
    Statement(StoreAt(s, 2, S16(), Const(1, S16())));
    Loop(c, [&] {
        Statement(StoreAt(s, 0, S16(), LoadAt(s, 2, S16())));
        Statement(StoreAt(s, 2, S16(), LoadAt(s, 0, S16())));
    });
    Exit();
    EXPECT_TRUE(SplitStep()) << "the rewrite asks for another run";
    EXPECT_TRUE(AccessesOf(s).empty());
    std::set<GoVar*> scalars;
    for (GoIndExprCvm* access : Accesses()) {
        GoVar* v = access->Variable();
        // The loop condition loads c itself, which is no part of the split.
        if (v != c) {
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(v->IsTemporary());
            EXPECT_TRUE(v->Type()->AsScalar());
            // A scalar holds just the one member, so the old offset 2 of b must be gone.
            EXPECT_EQ(access->Offset(), 0);
            scalars.insert(v);
        }
    }
    // Six accesses share two temporaries, one for each member, before the loop as well as in it.
    // One temporary for each access would lose the values.
    EXPECT_EQ(scalars.size(), 2u);
    for (GoVar* v : scalars)
        EXPECT_LT(v->Number(), Vars().Size()) << "the temporaries are numbered in the table";
    EXPECT_FALSE(NextStep()) << "nothing is left to split";
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoAggregateSplitterTest, AWholeCopyOutOfASplitStructureBecomesMemberCopies) {
    PaType* pair = StructOf({{"a", S16()}, {"b", S32()}});
    GoVar* s = Variable(pair, true, "s");
    // Static, unlike s; it stays a structure, and the member copies must reach it at its own
    // offsets.
    GoVar* t = Variable(pair, false, "t");
    Statement(StoreAt(s, 0, S16(), Const(5, S16())));
    Statement(StoreAt(s, 2, S32(), Const(7, S32())));
    GoRootCvm* copy = Statement(Copy(t, s));
    Exit();
    EXPECT_TRUE(SplitStep());
    EXPECT_TRUE(AccessesOf(s).empty()) << "no access of s remains";
    // Keyed by offset, so two stores to one member would collapse and fail the size check.
    std::map<int32_t, GoIndExprCvm*> intoT;
    for (GoIndExprCvm* access : AccessesOf(t)) {
        ASSERT_EQ(access->Kind(), GoCvm::kStore);
        intoT[access->Offset()] = access;
    }
    ASSERT_EQ(intoT.size(), 2u);
    for (auto& [offset, store] : intoT) {
        SCOPED_TRACE(offset);
        const GoIndExprCvm* value = store->Op2()->AsIndExpr();
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->Variable()->IsTemporary());
        // The width follows the member: 2 bytes at offset 0 for the S16, 4 bytes at offset 2 for
        // the S32. The temporary on the value side must have the same size.
        EXPECT_EQ(store->Type()->Size(), offset == 0 ? 2u : 4u);
        EXPECT_EQ(value->Variable()->Type()->Size(), store->Type()->Size());
    }
    GoVar* first = intoT[0]->Op2()->AsIndExpr()->Variable();
    GoVar* second = intoT[2]->Op2()->AsIndExpr()->Variable();
    EXPECT_NE(first, second);
    // The member stores of s now store into the same temporaries.
    std::set<GoVar*> stored;
    // Looks for stores into anything but t. They must be exactly the two temporaries that the copy
    // reads, or t would get values that were never set.
    for (GoIndExprCvm* access : Accesses()) {
        if (access->Kind() == GoCvm::kStore && access->Variable() && access->Variable() != t)
            stored.insert(access->Variable());
    }
    EXPECT_EQ(stored, (std::set<GoVar*>{first, second}));
    int roots = 0;
    for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
        // Finding the old copy adds 1000, far more than the other roots can reach, so a smaller
        // total shows that it's in no block. The pointer is only compared, never followed, as the
        // root may be gone.
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it))
            roots += it.current == copy ? 1000 : 1;
    }
    EXPECT_LT(roots, 1000) << "the whole copy is gone";
    EXPECT_EQ(Errors(), "");
}

// The copy into a structure from another: t = s with t split.
TEST_F(GoAggregateSplitterTest, AWholeCopyIntoASplitStructureReadsMemberByMember) {
    PaType* pair = StructOf({{"a", S16()}, {"b", S16()}});
    GoVar* s = Variable(pair, false, "s");
    GoVar* t = Variable(pair, true, "t");
    GoVar* x = Variable(S16(), false, "x");
    Statement(Copy(t, s));
    // Only b is read later, yet the copy is expected to be rewritten for both members, with loads
    // of s at offsets 0 and 2.
    Statement(Store(x, LoadAt(t, 2, S16())));
    Exit();
    EXPECT_TRUE(SplitStep());
    EXPECT_TRUE(AccessesOf(t).empty());
    std::set<int32_t> offsets;
    for (GoIndExprCvm* access : AccessesOf(s)) {
        EXPECT_EQ(access->Kind(), GoCvm::kLoad);
        // The parent of each load is the store that takes its value, and that store must go to a
        // temporary.
        EXPECT_TRUE(access->Parent()->AsIndExpr()->Variable()->IsTemporary());
        offsets.insert(access->Offset());
    }
    EXPECT_EQ(offsets, (std::set<int32_t>{0, 2}));
    EXPECT_EQ(Errors(), "");
}

// The temporaries that replace a structure are made like every other
// temporary: in the memory the function gives temporaries, which the types of
// their addresses name (the code generator takes a frame object's address in
// the form its pointer type gives). Both directions of whole copy, and a
// member access.
TEST_F(GoAggregateSplitterTest, TheCopyRewritesTemporariesLiveInTheMemoryForTemporaries) {
    PaType* pair = StructOf({{"a", S16()}, {"b", S16()}});
    GoVar* s = Variable(pair, true, "s");
    GoVar* t = Variable(pair, false, "t");
    GoVar* u = Variable(pair, false, "u");
    GoVar* x = Variable(S16(), false, "x");
    // s = t; x = s.b; u = s; so s is the target of one whole copy and the source of another, with
    // a member read between them.
    Statement(Copy(s, t));
    Statement(Store(x, LoadAt(s, 2, S16())));
    Statement(Copy(u, s));
    Exit();
    EXPECT_TRUE(SplitStep());
    EXPECT_TRUE(AccessesOf(s).empty());
    unsigned memory = static_cast<unsigned>(functionSymbol_.MemoryForTemps());
    int addresses = 0;
    for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
            for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                const GoVarAddrCvm* address = node->AsVarAddr();
                // Addresses of t, u and x also turn up in the walk; only those of temporaries are
                // counted.
                if (!address || !address->Variable()->IsTemporary())
                    continue;
                ++addresses;
                PaType* target = address->Type()->ReferencedType();
                // Checked on the type pointed to, since that is where the memory is named. An
                // assertion, because asking for the number makes sense only when the attribute is
                // there.
                ASSERT_TRUE(target->HasMemoryAttribute());
                EXPECT_EQ(target->MemoryAttribute(), memory);
                // The variable and its address must agree on the whole type, memory included, not
                // just on the size.
                EXPECT_TRUE(address->Variable()->Type()->IsIdentical(target));
            }
        }
    }
    // Two member copies in, one member read, two member copies out.
    EXPECT_EQ(addresses, 5);
    EXPECT_EQ(Errors(), "");
}

// An index into the array member: the offset is unknown, nothing is split.
TEST_F(GoAggregateSplitterTest, AStructureIndexedAtAnUnknownOffsetIsNotSplit) {
    // The array fills bytes 0 to 7, so n lies at offset 8.
    PaType* shape = StructOf({{"a", Array(S16(), 4)}, {"n", S16()}});
    GoVar* c = Variable(S16(), true, "c");
    GoVar* i = Variable(S16(), true, "i");
    GoVar* s = Variable(shape, true, "s");
    Loop(c, [&] {
        // The address is (short*)&s + i with i loaded at run time, so the store may land on any
        // member, n included.
        GoExprCvm* element = GoCvm::NewPointerAddTyped(
            PointerTo(S16()), GoCvm::NewCast(Address(s), PointerTo(S16()), 0), Load(i));
        Statement(GoCvm::NewStore(S16(), element, LoadAt(s, 8, S16()), nullptr, 0));
        Statement(StoreAt(s, 8, S16(), Const(1, S16())));
    });
    Exit();
    EXPECT_FALSE(SplitStep());
    // All three remain: the indexed store, the load of n and the store to n. Although both
    // accesses of n have the constant offset 8, n gets no variable of its own either.
    EXPECT_EQ(AccessesOf(s).size(), 3u);
    EXPECT_FALSE(s->HasParts());
    EXPECT_EQ(Errors(), "");
}

// With its address taken the structure keeps existing: the member used
// twice in the loop becomes a member variable registered with it, the one
// used once outside a loop stays an access of the structure.
TEST_F(GoAggregateSplitterTest, AnAddressTakenStructureGetsMemberVariables) {
    PaType* pair = StructOf({{"a", S16()}, {"b", S16()}});
    GoVar* c = Variable(S16(), true, "c");
    GoVar* p = Variable(PointerTo(pair), false, "p");
    GoVar* s = Variable(pair, true, "s");
    // Storing &s in a static pointer lets the structure escape, so it can't be replaced by
    // temporaries altogether.
    Statement(Store(p, Address(s)));
    Statement(StoreAt(s, 2, S16(), Const(3, S16())));
    // s.a = s.a inside the loop gives the two accesses that earn the member its variable.
    Loop(c, [&] { Statement(StoreAt(s, 0, S16(), LoadAt(s, 0, S16()))); });
    Exit();
    EXPECT_FALSE(SplitStep()) << "making member variables is no change";
    ASSERT_TRUE(s->HasParts());
    std::vector<GoIndExprCvm*> loopAccesses;
    for (GoIndExprCvm* access : Accesses()) {
        // An access may name no variable at all, hence the check before AsSub().
        if (GoVar::Sub* member = access->Variable() ? access->Variable()->AsSub() : nullptr) {
            EXPECT_EQ(member->Container(), s);
            EXPECT_EQ(member->OffsetValue(), 0);
            EXPECT_STREQ(member->PartName(), "a");
            // The structure keeps its parts as a set of variable numbers, so the member has to be
            // numbered in the table to be found there.
            EXPECT_TRUE(s->Parts().Test(member->Number()));
            EXPECT_TRUE(member->MayBeAliased(false)) << "the part of an escaping structure";
            loopAccesses.push_back(access);
        }
    }
    // The load and the store of the loop both go through the member variable.
    EXPECT_EQ(loopAccesses.size(), 2u);
    ASSERT_EQ(AccessesOf(s).size(), 1u);
    // The store to b, at offset 2, is still made on the structure itself.
    EXPECT_EQ(AccessesOf(s)[0]->Offset(), 2);
    EXPECT_TRUE(s->MayBeAliased(false));
    EXPECT_EQ(s->Exposed(), 1);
    EXPECT_FALSE(NextStep()) << "a second run keeps the member variables";
    EXPECT_TRUE(s->HasParts());
    EXPECT_EQ(Errors(), "");
}

// A member access at offset 0 wider than the member there: no temporary
// would cover it, so the copy rewrite declines and the copy stays.
TEST_F(GoAggregateSplitterTest, TheCopyRewriteDeclinesWhereNoTemporaryCoversAnAccess) {
    PaType* bytes = StructOf({{"a", S8()}, {"b", S8()}, {"c", S16()}});
    GoVar* s = Variable(bytes, true, "s");
    GoVar* t = Variable(bytes, false, "t");
    GoVar* x = Variable(S16(), false, "x");
    // Two bytes written at offset 0 cover both a and b, while each of these members is one byte
    // wide.
    Statement(StoreAt(s, 0, S16(), Const(0x102, S16())));
    Statement(StoreAt(s, 2, S16(), Load(x)));
    Statement(Copy(t, s));
    Exit();
    EXPECT_FALSE(SplitStep());
    // The two member stores and the load inside the copy; with the one store into t below, the
    // copy is shown to be whole.
    EXPECT_EQ(AccessesOf(s).size(), 3u);
    EXPECT_EQ(AccessesOf(t).size(), 1u);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GoAggregateSplitterTest, OnlyACastBetweenUnrelatedPointersClearsThePointerFlag) {
    // The types live in the fixture's IL: made after each set-up.
    struct Case {
        const char* name;
        PaType* (*target)();
        uint8_t expected;
    } cases[] = {
        {"short* to long*", [] { return PointerTo(S32()); }, 0},
        {"short* to void*", [] { return PointerTo(Void()); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp() once and will call TearDown() once more at the
        // end, so tearing down first keeps the calls paired while each case gets a new function
        // and IL.
        TearDown();
        SetUp();
        PaType* target = c.target();
        GoVar* p = Variable(PointerTo(S16()), false, "p");
        GoVar* q = Variable(target, false, "q");
        Statement(Store(q, GoCvm::NewCast(Load(p), target, 0)));
        Exit();
        // Starts at 1, so a 0 shows that the step cleared it. The cast to void* has to leave it
        // alone.
        uint8_t compatible = 1;
        SplitStep(&compatible);
        EXPECT_EQ(compatible, c.expected);
    }
}

TEST_F(GoAggregateSplitterTest, TheSummarySetsAccessFlagsAndKeepsTakenAddressesAliased) {
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    GoVar* z = Variable(S16(), true, "z");
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    // The body is p = &x; y = 1; and z is never touched.
    Statement(Store(p, Address(x)));
    Statement(Store(y, Const(1, S16())));
    Exit();
    SplitStep();
    // One letter for each flag, used, stored and loaded, with a dash where it's not set: "us-" is
    // a variable that is written but never read.
    auto flags = [](GoVar* v) {
        auto* common = dynamic_cast<GoVar::Common*>(v);
        return std::string(common->IsUsed() ? "u" : "-") + (common->IsStored() ? "s" : "-") +
               (common->IsLoaded() ? "l" : "-");
    };
    EXPECT_EQ(flags(y), "us-");
    EXPECT_EQ(flags(z), "---");
    EXPECT_EQ(flags(p), "us-");
    // Nothing writes through p, but the taken address alone makes x possibly aliased, for either
    // value of the argument. y, only assigned directly, is not.
    EXPECT_TRUE(x->MayBeAliased(false));
    EXPECT_TRUE(x->MayBeAliased(true));
    EXPECT_EQ(x->Exposed(), 1);
    EXPECT_FALSE(y->MayBeAliased(false));
}

// The memory reached through local pointers that hold only x's address is
// x: the indirect variable of each such pointer gets x as its target and
// joins x's known indirects. Anything else the pointers may hold leaves
// them unlinked.
TEST_F(GoAggregateSplitterTest, PointersThatHoldOnlyOneAddressPointToThatVariable) {
    // The bodies capture nothing, so they fit a plain function pointer; add brings in the
    // fixture's Statement(). Each case states which of p and q must end up linked to x.
    struct Case {
        const char* name;
        // Builds the body over x, p, q and another variable y; the pointers
        // whose memory the case links to x.
        void (*body)(const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar* y, GoVar* p,
                     GoVar* q);
        // Lists p among the function's parameters, so it already holds a caller's value before the
        // first statement.
        bool parameterP;
        bool linkP;
        bool linkQ;
    } cases[] = {
        {"p = &x; *p = 1; y = *p",
         [](const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar* y, GoVar* p, GoVar*) {
             add(Store(p, Address(x)));
             add(GoCvm::NewStore(S16(), Load(p), Const(1, S16()), nullptr, 0));
             add(Store(y, GoCvm::NewLoad(S16(), Load(p), nullptr, 0)));
         },
         false, true, false},
        {"p = &x; q = p; *q = 1",
         [](const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar*, GoVar* p, GoVar* q) {
             add(Store(p, Address(x)));
             // q never sees &x directly, only by way of p, so the link has to follow copies
             // between pointers.
             add(Store(q, Load(p)));
             add(GoCvm::NewStore(S16(), Load(q), Const(1, S16()), nullptr, 0));
         },
         false, true, true},
        {"p = &x; p = &y",
         [](const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar* y, GoVar* p, GoVar*) {
             add(Store(p, Address(x)));
             // With two possible addresses the memory behind p is no single variable, so neither x
             // nor y becomes its target.
             add(Store(p, Address(y)));
         },
         false, false, false},
        {"p = &x; y = (int)p: the address escapes as a number",
         [](const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar* y, GoVar* p, GoVar*) {
             add(Store(p, Address(x)));
             add(Store(y, GoCvm::NewCast(Load(p), S16(), 0)));
         },
         false, false, false},
        {"parameter p = &x: p held another address on entry",
         [](const std::function<void(GoExprCvm*)>& add, GoVar* x, GoVar*, GoVar* p, GoVar*) {
             add(Store(p, Address(x)));
             add(GoCvm::NewStore(S16(), Load(p), Const(1, S16()), nullptr, 0));
         },
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* x = Variable(S16(), true, "x");
        GoVar* y = Variable(S16(), true, "y");
        GoVar* p = Variable(PointerTo(S16()), true, "p");
        GoVar* q = Variable(PointerTo(S16()), true, "q");
        // These variables stand for *p and *q. Both are made and registered with their pointers in
        // each case, also where the body leaves q alone, so that a missing link can be checked
        // too.
        GoVar::Indirect* throughP = Vars().NewIndirectVariable(p, S16());
        GoVar::Indirect* throughQ = Vars().NewIndirectVariable(q, S16());
        dynamic_cast<GoVar::Common*>(p)->AddIndirect(throughP);
        dynamic_cast<GoVar::Common*>(q)->AddIndirect(throughQ);
        c.body([this](GoExprCvm* e) { Statement(e); }, x, y, p, q);
        Exit();
        std::vector<PaSymbol*> parameters;
        if (c.parameterP)
            parameters.push_back(p->Symbol());
        GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
        // Done by hand because Input() passes an empty parameter list.
        function_->SetInput(entry_, parameters, settings, 0, {}, 0);
        // The roots now belong to the function. Emptying the list here keeps the Clear() in
        // TearDown() from freeing them a second time.
        body_.SetFirst(nullptr);
        function_->BuildControlFlow();
        function_->CtrlFlow()->RebuildTrees();
        // The first step numbers the indirect variables, the second links.
        NextStep();
        NextStep();
        EXPECT_EQ(throughP->Target(), c.linkP ? x : nullptr);
        EXPECT_EQ(throughQ->Target(), c.linkQ ? x : nullptr);
        // The numbers come from the table, so the expected set is built from them: both bits for q
        // = p, one for p alone, none where nothing is linked.
        GeBitVector expected;
        if (c.linkP)
            expected.Set(throughP->Number());
        if (c.linkQ)
            expected.Set(throughQ->Number());
        EXPECT_EQ(Bits(x->KnownIndirects()), Bits(expected));
        // Holds in every case, also where p receives &y after &x.
        EXPECT_EQ(y->HasKnownIndirects(), false);
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(GoAggregateSplitterTest, APartnerIsTheVariableTheAddressIsStoredIntoOrComparedWith) {
    GoVar* x = Variable(S16(), true, "x");
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    GoVar* y = Variable(S16(), true, "y");
    // Three separate address nodes of x, since a node can sit in only one tree.
    GoVarAddrCvm* stored = Address(x);
    GoExprCvm* store = Store(p, GoCvm::NewCast(stored, PointerTo(S16()), 0));
    GoVarAddrCvm* compared = Address(x);
    GoExprCvm* compare = GoCvm::NewCompare(GoCvm::kEq, 0, Load(p), compared);
    GoVarAddrCvm* other = Address(x);
    GoExprCvm* sum = GoCvm::NewBinaryTyped(GoCvm::kAdd, S16(),
                                           GoCvm::NewCast(other, S16(), 0), Load(y));
    // The store of the address into p is found through the cast between them; the comparison p ==
    // &x names p directly.
    EXPECT_EQ(GoAggregateSplitter::PartnerOf(stored), p);
    EXPECT_EQ(GoAggregateSplitter::PartnerOf(compared), p);
    // Here the address is cast to a number and added to y. Sharing an addition doesn't make y a
    // partner, so the answer is null.
    EXPECT_EQ(GoAggregateSplitter::PartnerOf(other), nullptr);
    // These trees never join the function's body, so the test frees them; each delete takes the
    // nodes below along.
    delete store;
    delete compare;
    delete sum;
}

} // namespace
