// The variable table's renumbering and pointer scan, the call side-effect
// summaries and alias sets, and the data flow over them.

#include "optimizer/FlowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cvmtest;

namespace {

// Puts together small function bodies and checks what the optimizer concludes about their
// variables: how they are numbered, which may be aliased, what calls read and write, and where a
// variable is dead. A test first creates variables and statements, closes the body with Exit, and
// then either calls Facts to run the passes or drives the variable table and call effects
// directly. Variable numbers link the parts together, since all sets are bit vectors indexed by
// them. Side-effect summaries are held statically by function serial, which is how a caller sees
// the effects of its callee.
class GoDataFlowTest : public FlowTest {
protected:
    // The data flow after the scalar steps, at the level class; without dead
    // code elimination, which would delete the dead stores asked about.
    GoDataFlowImpl& Facts(int32_t levelClass = GoOptimizeSettings::kHigh,
                          GoOptimizeFlags switches = {}) {
        // The flags are passed by value, so clearing this one does not change the caller's copy.
        // With dead stores deleted, the access pointers held by the tests could also refer to
        // freed nodes.
        switches.Clear(0);
        Input(levelClass, switches);
        // The order is fixed: the scalar steps work on the blocks built here, and the data flow is
        // fetched after both. The returned reference belongs to the function, so it must not be
        // used after TearDown.
        function_->BuildControlFlow();
        function_->ScalarPasses();
        return *static_cast<GoDataFlowImpl*>(function_->DataFlow());
    }
    // Gives the constant the type of the variable, so no conversion is needed. The result is an
    // expression that still has to be added as a statement.
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, v->Type())); }
    // *p = value, through the pointer variable, with the pointed-to type.
    GoIndExprConcreteCvm* StoreThrough(GoVar* pointer, int64_t value) {
        // The type comes from the pointer, so the variable must have a pointer type. The stored
        // constant uses the same type.
        PaType* type = pointer->Type()->ReferencedType();
        return GoCvm::NewStore(type, Load(pointer), Const(value, type), nullptr, 0);
    }
    // *(T*)((char*)p + offset) as a load of the type.
    GoIndExprConcreteCvm* LoadThrough(GoVar* pointer, PaType* type, GoExprCvm* offset) {
        // A null offset leaves the bare pointer as the address. The offset may also be a
        // non-constant expression, which is how a test makes an access at an unknown place.
        GoExprCvm* address = Load(pointer);
        if (offset)
            address = GoCvm::NewPointerAdd(address, offset);
        return GoCvm::NewLoad(type, address, nullptr, 0);
    }
    // The callee may be null, which gives a call whose target is not known. The scope is where the
    // call stands and limits which locals it can reach.
    GoFCallCvm* Call(PaFunctionSymbol* callee, GoScope* scope = nullptr) {
        return GoCvm::NewFCall(nullptr, S16(), GoCvm::NewFuncAddr(callee, nullptr),
                               GoCvm::NewArgListEnd(), nullptr, scope, nullptr);
    }
    // Makes a new structure type on each call, so two results are different types.
    static PaType* Struct() { return pa_type_for_il_type(alloc_type(tk_struct)); }
};

TEST_F(GoDataFlowTest, RenumberingKeepsNumbersDenseWithThePendingVariablesLast) {
    // The kinds of variable are created in mixed order on purpose, so the final order cannot
    // simply be the order of creation.
    GoVar* a = Variable(S32(), true, "a");
    GoVar* p = Variable(PointerTo(S32()), true, "p");
    GoVar::Sub* low = Vars().NewVariable(a, S16(), nullptr, 0);
    GoVar::Real* temporary = Vars().NewTemporary(S16(), false);
    GoVar::Indirect* star = Vars().NewIndirectVariable(p, S32());
    GoVar* b = Variable(S16(), true, "b");
    EXPECT_EQ(low->Name(), ".???") << "a part without a name";
    // The variable already exists for this symbol, so the lookup must return it and not make a
    // second one.
    EXPECT_EQ(Vars().FindOrCreateFor(SymbolOf(b), 0), b);
    EXPECT_EQ(Vars().Size(), 3u) << "parts, indirect variables and temporaries wait";
    Statement(Set(a, 1));
    Exit();
    // Renumbering takes the control flow as an argument, so the body has to be complete before
    // this point.
    GoCtrlFlow& flow = Flow();
    EXPECT_FALSE(Vars().Renumber(flow, Maker(), true, true, nullptr));
    // The temporary comes in before b, which was created after it, while the part and the indirect
    // variable go to the end. Numbers read before a renumbering may therefore no longer fit.
    const GoVar* expected[] = {a, p, temporary, b, low, star};
    ASSERT_EQ(Vars().Size(), 6u);
    // Index and number must agree for each entry, because the bit sets use the number to find the
    // variable again.
    for (uint32_t n = 0; n < 6; ++n) {
        EXPECT_EQ(Vars().At(n), expected[n]) << n;
        EXPECT_EQ(Vars().At(n)->Number(), n);
    }
    // Nothing is waiting any more, so a second run must leave the order as it is.
    EXPECT_FALSE(Vars().Renumber(flow, Maker(), true, true, nullptr));
    EXPECT_EQ(Vars().At(5), star) << "stable once numbered";
}

TEST_F(GoDataFlowTest, AddressTakenVariablesAndFileScopeStaticsMayBeAliased) {
    GoVar* plain = Variable(S16(), true, "plain");
    GoVar* taken = Variable(S16(), true, "taken");
    GoVar* loadedOnly = Variable(S16(), true, "loaded");
    // Not used in the body at all. It still counts as aliased, because its name is visible to
    // other functions.
    GoVar* fileStatic = Variable(S16(), false, "file");
    GoVar* blockStatic = Variable(S16(), false, "block");
    // A static inside a block cannot be named by other functions, so it is aliased just when this
    // body takes its address, which it does not.
    SymbolOf(blockStatic)->SetBlockLocal();
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    Statement(Set(plain, 1));
    // p = &taken; a load of loaded through its own address takes nothing.
    Statement(Store(p, Address(taken)));
    // The load contains the address of the variable as its operand. A scan that counted every
    // address node as taken would wrongly mark it.
    Statement(Store(plain, Load(loadedOnly)));
    Statement(Set(blockStatic, 2));
    Exit();
    // The alias answers below are worked out by these passes and are not valid before.
    Facts();
    EXPECT_FALSE(plain->MayBeAliased(false));
    EXPECT_TRUE(taken->MayBeAliased(false));
    EXPECT_FALSE(loadedOnly->MayBeAliased(false));
    EXPECT_TRUE(fileStatic->MayBeAliased(false)) << "another function may take its address";
    EXPECT_FALSE(blockStatic->MayBeAliased(false));
    EXPECT_FALSE(p->MayBeAliased(false));
}

TEST_F(GoDataFlowTest, AccessesThroughOnePointerAtKnownOffsetsGetAnIndirectVariable) {
    // long *p;  x = p[0].lo; y = p[0].lo; x = p[0].hi; y = p[0].hi; (by offsets)
    for (bool unknownOffset : {false, true}) {
        SCOPED_TRACE(unknownOffset);
        // Starts again with an empty function and variable table. The test framework calls SetUp
        // before and TearDown after the body, so this order keeps the calls paired.
        TearDown();
        SetUp();
        GoVar* p = Variable(PointerTo(S32()), true, "p");
        GoVar* i = Variable(S16(), true, "i");
        GoVar* x = Variable(S16(), true, "x");
        std::vector<GoIndExprCvm*> accesses;
        // Each offset occurs twice, because a slot with a single access would not be worth a
        // variable. Two-byte loads at 0 and 2 both lie within the four bytes of the pointed-to
        // type.
        for (int64_t offset : {0, 0, 2, 2}) {
            accesses.push_back(LoadThrough(p, S16(), offset ? Const(offset, S16()) : nullptr));
            Statement(Store(x, accesses.back()));
        }
        // One access at a run-time offset could overlap any slot, so it spoils the pointer as a
        // whole: the four accesses at known offsets get no variable either.
        if (unknownOffset)
            Statement(Store(x, LoadThrough(p, S16(), Load(i))));
        Exit();
        // Taken before the passes. A new variable is added at the end, so this count is also its
        // expected number.
        uint32_t before = Vars().Size();
        Facts();
        if (unknownOffset) {
            EXPECT_EQ(Vars().Size(), before);
            for (GoIndExprCvm* access : accesses)
                EXPECT_FALSE(access->HasVariable());
            continue;
        }
        ASSERT_EQ(Vars().Size(), before + 1);
        GoVar* star = Vars().At(before);
        EXPECT_TRUE(star->IsIndirect());
        EXPECT_EQ(star->Number(), before);
        // The pointer keeps a list of the variables reached through it, so that a change of the
        // pointer can be related to them.
        EXPECT_TRUE(p->Indirects().Test(star->Number()));
        // Both slots share one variable and differ in their offset, as the third access, at offset
        // 2, shows.
        for (GoIndExprCvm* access : accesses)
            EXPECT_EQ(access->Variable(), star);
        EXPECT_EQ(accesses[2]->Offset(), 2);
    }
}

TEST_F(GoDataFlowTest, PointerScanNeedsTheHighClassAndSharedFittingEntries) {
    struct Case {
        const char* name;
        int32_t levelClass;
        std::vector<int64_t> offsets;
        bool made;
    };
    // All loads are two bytes wide and the pointed-to type has four. Offset 2 ends at 4 and fits;
    // offset 4 ends at 6 and does not, and it also spoils the valid pair at 2. The offsets 0 and 2
    // fit but occur once each. The medium row would qualify at the high class, so it tests the
    // level alone.
    const Case cases[] = {
        {"medium class", GoOptimizeSettings::kMedium, {0, 0}, false},
        {"every entry alone", GoOptimizeSettings::kHigh, {0, 2}, false},
        {"beyond the pointed-to type", GoOptimizeSettings::kHigh, {2, 2, 4, 4}, false},
        {"before it", GoOptimizeSettings::kHigh, {-2, -2}, false},
        {"shared", GoOptimizeSettings::kHigh, {2, 2}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* p = Variable(PointerTo(S32()), true, "p");
        GoVar* x = Variable(S16(), true, "x");
        for (int64_t offset : test.offsets)
            Statement(Store(x, LoadThrough(p, S16(), offset ? Const(offset, S16()) : nullptr)));
        Exit();
        uint32_t before = Vars().Size();
        // The class comes from the row, as the scan runs in the high class and not in the medium
        // one.
        Facts(test.levelClass);
        EXPECT_EQ(Vars().Size(), before + (test.made ? 1 : 0));
    }
}

// ---------------------------------------------------------------------------
// Call effects

TEST_F(GoDataFlowTest, TheIntrinsicLibraryTableIsSortedForItsBinarySearch) {
    // Pins the size, so an entry added or lost by accident is noticed.
    ASSERT_EQ(GoCallEffects::IntrinsicLibrarySize(), 95u);
    for (size_t n = 1; n < GoCallEffects::IntrinsicLibrarySize(); ++n) {
        // Strictly less, so duplicates fail too. The order is that of strcmp, which the search
        // must share; a single misplaced name could hide others from it.
        EXPECT_LT(std::strcmp(GoCallEffects::IntrinsicLibraryName(n - 1),
                              GoCallEffects::IntrinsicLibraryName(n)),
                  0)
            << n;
    }
    for (size_t n = 0; n < GoCallEffects::IntrinsicLibrarySize(); ++n)
        EXPECT_TRUE(GoCallEffects::IsIntrinsicLibraryRoutine(GoCallEffects::IntrinsicLibraryName(n)));
    // Near misses: "sqr" is the start of a real entry and "sqrtx" is longer than one, so a
    // comparison by prefix would accept them. The others test the ends of the search range.
    for (const char* name : {"", "sqr", "sqrtx", "_atan", "zz", "printf"})
        EXPECT_FALSE(GoCallEffects::IsIntrinsicLibraryRoutine(name)) << name;
    // A null name must be answered with false before any string comparison.
    EXPECT_FALSE(GoCallEffects::IsIntrinsicLibraryRoutine(nullptr));
}

TEST_F(GoDataFlowTest, CallsByTheirCallee) {
    // The next one has the same name and differs in the flag alone, so the name by itself must not
    // earn the special treatment.
    TestFunction intrinsicSqrt("sqrt", true);
    TestFunction plainSqrt("sqrt");
    TestFunction summarised("g");
    TestFunction unknownCallee("h");
    // Variables are numbered in order of creation: x 0, s 1, table 2, errno 3, hidden 4, taken 5.
    // The expected strings below use these numbers.
    GoVar* local = Variable(S16(), true, "x");
    GoVar* stat = Variable(S16(), false, "s");
    GoVar* table = Variable(S16(), false, "table");
    SymbolOf(table)->SetReadOnly();
    GoVar* errnoVar = Variable(S16(), false, "errno");
    GoVar* hidden = Variable(S16(), false, "hidden");
    SymbolOf(hidden)->SetBlockLocal();
    GoVar* taken = Variable(S16(), true, "taken");
    // Marks the aliased variables by hand, since no pass runs here. The local x and the static
    // hidden stay unmarked.
    for (GoVar* v : {stat, table, errnoVar, taken})
        v->SetAliasFlags(1, 1);
    GoSideEffectSummaryMap summaries;
    // g reads s and table and writes both (table only as far as it knows).
    GoSideEffectSummary& g = summaries[summarised.Serial()];
    g.read = {stat->Symbol()->AsVariableSymbol()->Serial(), table->Symbol()->AsVariableSymbol()->Serial()};
    g.written = g.read;
    // A summary exists but says that the function makes an unknown call, so it must count no more
    // than having no summary.
    summaries[unknownCallee.Serial()].unknownCall = 1;

    GoCallEffects effects(summaries, Vars());
    GeBitVector outliving;
    // Must run before any query for call effects, and also fills in the variables that outlive the
    // function.
    effects.Prepare(outliving);
    EXPECT_EQ(FlowTest::Bits(outliving), "1,2,3,4") << "the statics";
    struct Case {
        PaFunctionSymbol* callee;
        const char* read;
        const char* written;
        bool unknown;
    };
    // The intrinsic writes just errno, number 3. The summary of g claims a write to the read-only
    // table, but 2 is dropped and 1 remains. Unknown calls read all statics and the aliased local
    // 5, and write the same without 2. The unaliased static 4 is included, while the unaliased
    // local 0 is not.
    const Case cases[] = {
        {&intrinsicSqrt, "", "3", false},
        {&plainSqrt, "1,2,3,4,5", "1,3,4,5", true},
        {&summarised, "1,2", "1", false},
        {&unknownCallee, "1,2,3,4,5", "1,3,4,5", true},
        {nullptr, "1,2,3,4,5", "1,3,4,5", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.callee ? test.callee->Name() : "indirect");
        // The indirect call loads its target from x. That read belongs to the operand and not to
        // the call, so 0 is missing from the expected set.
        std::unique_ptr<GoFCallCvm> call(
            test.callee ? Call(test.callee)
                        : GoCvm::NewFCall(nullptr, S16(), Load(local), GoCvm::NewArgListEnd(),
                                          nullptr, nullptr, nullptr));
        GeBitVector read;
        GeBitVector written;
        // Starts with the opposite of the expected answer, so the check fails if the call leaves
        // the flag unset.
        bool unknown = !test.unknown;
        effects.CallEffects(call.get(), read, written, unknown);
        EXPECT_EQ(FlowTest::Bits(read), test.read);
        EXPECT_EQ(FlowTest::Bits(written), test.written);
        EXPECT_EQ(unknown, test.unknown);
    }
    EXPECT_FALSE(outliving.Test(local->Number()));
    EXPECT_FALSE(outliving.Test(taken->Number())) << "a local does not outlive the function";

    // Without a variable named errno the intrinsic touches nothing.
    GoVarTab other;
    GoCallEffects none(summaries, other);
    none.Prepare(outliving);
    std::unique_ptr<GoFCallCvm> call(Call(&intrinsicSqrt));
    GeBitVector read;
    GeBitVector written;
    bool unknown = true;
    none.CallEffects(call.get(), read, written, unknown);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_TRUE(written.IsEmpty());
    EXPECT_FALSE(unknown);
}

TEST_F(GoDataFlowTest, AliasSetsFollowTheScopesThatEncloseTheAccess) {
    // The root has the children a and b, and a has the child inner. A local should be reachable
    // from its own scope and from those nested in it.
    GoScopeImpl root;
    GoScope* a = root.NewChild(nullptr);
    GoScope* b = root.NewChild(nullptr);
    GoScope* inner = a->NewChild(nullptr);
    // The numbers are la 0, lb 1, li 2, g 3, e 4 and u 5.
    GoVar* inA = Variable(S16(), true, "la");
    GoVar* inB = Variable(S16(), true, "lb");
    GoVar* inInner = Variable(S16(), true, "li");
    GoVar* global = Variable(S16(), false, "g");
    GoVar* external = Variable(S16(), false, "e");
    // An external variable counts as reachable through pointers without any alias flag.
    SymbolOf(external)->SetExternal();
    // Has a scope but is never marked as aliased, so 5 must not appear in any set below.
    GoVar* unaliased = Variable(S16(), true, "u");
    unaliased->SetScope(a);
    inA->SetScope(a);
    inB->SetScope(b);
    inInner->SetScope(inner);
    GoSideEffectSummaryMap summaries;
    GoCallEffects effects(summaries, Vars());
    GeBitVector outliving;

    // Nothing aliased has a scope yet: every scope answers the pointer-
    // reachable set, here only the external variable.
    effects.Prepare(outliving);
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(a)), "4");

    for (GoVar* v : {inA, inB, inInner, global})
        v->SetAliasFlags(1, 1);
    // The sets are computed in Prepare, so it has to run again after the alias flags have changed.
    effects.Prepare(outliving);
    // From the inner block its own local 2 and that of the enclosing block, 0, are reachable,
    // together with the statics 3 and 4. The sibling's local 1 is not.
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(inner)), "0,2,3,4");
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(a)), "0,3,4") << "not the inner block's local";
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(b)), "1,3,4") << "not the sibling block's locals";
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(&root)), "3,4");
    // Without a scope nothing can be ruled out, so all aliased variables are included. A scope
    // from another tree gets the same cautious answer.
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(nullptr)), "0,1,2,3,4");
    GoScopeImpl foreign;
    EXPECT_EQ(FlowTest::Bits(effects.AliasSet(&foreign)), "0,1,2,3,4");

    // An unknown call reads what an access of its scope may reach and every
    // static.
    std::unique_ptr<GoFCallCvm> call(Call(nullptr, b));
    GeBitVector read;
    GeBitVector written;
    bool unknown = false;
    effects.CallEffects(call.get(), read, written, unknown);
    // The local 1 comes from the scope b of the call, and 3 and 4 are statics. Locals of the other
    // branch stay out.
    EXPECT_EQ(FlowTest::Bits(read), "1,3,4");
    EXPECT_TRUE(unknown);
}

TEST_F(GoDataFlowTest, PartsAndIndirectVariablesInTheSets) {
    GoVar* whole = Variable(S32(), false, "w");
    GoVar::Sub* part = Vars().NewVariable(whole, S16(), "lo", 0);
    whole->AsReal()->AddPart(part);
    GoVar* p = Variable(PointerTo(S32()), true, "p");
    GoVar* array = Variable(S32(), true, "a");
    // Both indirect variables go through the same pointer, but one has no target and the other
    // gets a local one, so the target alone explains the different results.
    GoVar::Indirect* unknownTarget = Vars().NewIndirectVariable(p, S32());
    GoVar::Indirect* intoLocal = Vars().NewIndirectVariable(p, S32());
    intoLocal->SetTarget(array->AsReal());
    Statement(Set(whole, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    // The part and the indirect variables are still waiting for their numbers. The sets need them,
    // so this must come before Prepare.
    Vars().Renumber(flow, Maker(), true, true, nullptr);
    // Marked by hand here, because the pass that would do it does not run in this test.
    unknownTarget->SetExposed(1);
    intoLocal->SetExposed(1);
    GoSideEffectSummaryMap summaries;
    GoCallEffects effects(summaries, Vars());
    GeBitVector outliving;
    effects.Prepare(outliving);
    EXPECT_TRUE(outliving.Test(whole->Number()));
    EXPECT_TRUE(outliving.Test(part->Number())) << "a static's parts are static";
    // Without a known target it may point at memory that lives on after the function, so it must
    // be kept.
    EXPECT_TRUE(outliving.Test(unknownTarget->Number()));
    EXPECT_FALSE(outliving.Test(intoLocal->Number())) << "points at a local array";
    // The string is built from the numbers assigned by Renumber, in ascending order. The plain
    // variables w, p and a must be absent.
    EXPECT_EQ(FlowTest::Bits(effects.ExcludedVariables()),
              std::to_string(part->Number()) + "," + std::to_string(unknownTarget->Number()) +
                  "," + std::to_string(intoLocal->Number()));
}

// ---------------------------------------------------------------------------
// The data flow

TEST_F(GoDataFlowTest, DeadLocalsAndLiveStatics) {
    GoVar* x = Variable(S16(), true, "x");
    GoVar* s = Variable(S16(), false, "s");
    Statement(Set(x, 1));
    Statement(Set(s, 1));
    Exit();
    GoDataFlowImpl& facts = Facts();
    // There are no branches, so both stores are in the first block.
    GoBasicBlock* entry = function_->CtrlFlow()->FirstBlock();
    EXPECT_TRUE(facts.IsDeadAtEnd(entry, x->Number()));
    EXPECT_FALSE(facts.IsDeadAtEnd(entry, s->Number()));
    EXPECT_TRUE(facts.OutlivingSet().Test(s->Number()));
    EXPECT_FALSE(facts.OutlivingSet().Test(x->Number()));
    // A direct store surely overwrites the variable, so it goes into the kill set. This still
    // holds because the store to x, though dead, was not deleted.
    EXPECT_TRUE(facts.KillSets().ForBlock(entry).Test(x->Number()));
    EXPECT_TRUE(facts.IsDeadAtStart(entry, x->Number())) << "written before any read";
    EXPECT_TRUE(facts.DefSets().ForBlock(entry).Test(s->Number()));
}

TEST_F(GoDataFlowTest, AVariableReadInALoopLivesAtTheEndOfItsLatch) {
    // while (c) y = x; x = 2;
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    // Returns the root of the loop body, from which the block is found later.
    GoRootCvm* body = While(c, Store(y, Load(x)));
    Statement(Set(x, 2));
    Exit();
    GoDataFlowImpl& facts = Facts();
    // Asked after the passes, since a root has its block only once the control flow is built.
    GoBasicBlock* latch = body->Block();
    // The next round of the loop may read x again. The store after the loop lies on the way out
    // and does not help on the way back.
    EXPECT_FALSE(facts.IsDeadAtEnd(latch, x->Number()));
    // The loop condition reads c after each round.
    EXPECT_FALSE(facts.IsDeadAtEnd(latch, c->Number()));
    EXPECT_TRUE(facts.IsDeadAtEnd(latch, y->Number()));
    EXPECT_FALSE(facts.IsDeadAtStart(latch, x->Number()));
    GeBitVector deadAtStart;
    // The set form must agree with the answers for single variables.
    facts.DeadAtStart(deadAtStart, latch);
    EXPECT_TRUE(deadAtStart.Test(y->Number()));
    EXPECT_FALSE(deadAtStart.Test(x->Number()));
    // The value of y is stored but not read anywhere, so it is dead before the loop as well.
    EXPECT_TRUE(facts.IsDeadAtEnd(function_->CtrlFlow()->FirstBlock(), y->Number()));
}

TEST_F(GoDataFlowTest, StoresThroughPointersByTypeAndTheSwitch) {
    for (bool typeBased : {true, false}) {
        SCOPED_TRACE(typeBased);
        TearDown();
        SetUp();
        // Statics: f float, i int, st a struct, k a read-only int, u an
        // unsigned int; locals: the pointers.
        GoVar* f = Variable(Float(), false, "f");
        GoVar* i = Variable(S16(), false, "i");
        GoVar* st = Variable(Struct(), false, "st");
        GoVar* k = Variable(S16(), false, "k");
        SymbolOf(k)->SetReadOnly();
        GoVar* u = Variable(U16(), false, "u");
        GoVar* ip = Variable(PointerTo(S16()), true, "ip");
        GoVar* cp = Variable(PointerTo(S8()), true, "cp");
        GoIndExprCvm* throughInt = StoreThrough(ip, 1);
        GoIndExprCvm* throughChar = StoreThrough(cp, 1);
        Statement(throughInt);
        Statement(throughChar);
        Exit();
        // All switches keep their default except in the second pass, which clears the one for
        // type-based aliasing.
        GoOptimizeFlags switches;
        if (!typeBased)
            switches.Clear(23);
        GoDataFlowImpl& facts = Facts(GoOptimizeSettings::kHigh, switches);
        const char* const all = "0,1,2,3,4";
        GeBitVector touched;
        facts.AccessSet(touched, throughInt);
        // An int store may reach the int 1, the structure 2, the read-only int 3 and the unsigned
        // 4, since signed and unsigned variants may alias. The float 0 is ruled out by its type.
        // With the switch off nothing is.
        EXPECT_EQ(FlowTest::Bits(touched), typeBased ? "1,2,3,4" : all)
            << "only without type-based aliasing may an int store hit the float";
        facts.AccessSet(touched, throughChar);
        EXPECT_EQ(FlowTest::Bits(touched), all) << "a char store may touch anything";
        GoBasicBlock* entry = function_->CtrlFlow()->FirstBlock();
        // The access set above does contain k, number 3. Read-only variables are taken out later,
        // when the definitions of the block are collected.
        EXPECT_FALSE(facts.DefSets().ForBlock(entry).Test(k->Number()))
            << "a read-only global is never defined";
        EXPECT_TRUE(facts.DefSets().ForBlock(entry).Test(f->Number()));
        EXPECT_TRUE(facts.DefSets().ForBlock(entry).Test(st->Number()));
        EXPECT_TRUE(facts.DefSets().ForBlock(entry).Test(u->Number()));
        // Since i may keep its old value, treating it as overwritten would make earlier stores to
        // it look dead.
        EXPECT_FALSE(facts.KillSets().ForBlock(entry).Test(i->Number()))
            << "a store through a pointer only may define";
        // Running the passes leaves a summary for the function itself. Loading the pointers ip and
        // cp reads known variables, so it does not count as an unknown load.
        const GoSideEffectSummary& summary =
            GoFunctionImpl::SideEffectSummaries().at(functionSymbol_.Serial());
        EXPECT_EQ(summary.unknownStore, 1);
        EXPECT_EQ(summary.unknownLoad, 0);
        EXPECT_EQ(summary.unknownCall, 0);
    }
}

TEST_F(GoDataFlowTest, SummariesOfLoadsCallsAndInlineAssembler) {
    TestFunction callee("g");
    GoVar* s = Variable(S16(), false, "s");
    GoVar* t = Variable(S16(), false, "t");
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    GoVar* x = Variable(S16(), true, "x");
    // Must be in place before the passes run, because the summary of a callee is merged in when
    // its caller is analysed.
    GoSideEffectSummary& calleeSummary = GoFunctionImpl::SideEffectSummaries()[callee.Serial()];
    calleeSummary.written = {t->Symbol()->AsVariableSymbol()->Serial()};
    calleeSummary.unknownStore = 1;
    // x = *p; s = x; g(); asm
    Statement(Store(x, GoCvm::NewLoad(S16(), Load(p), nullptr, 0)));
    Statement(Store(s, Load(x)));
    Statement(Call(&callee));
    // Inline assembler is a root in its own right, so it is added directly and not wrapped as an
    // expression statement.
    Add(GoCvm::NewAsm("nop", nullptr));
    Exit();
    GoDataFlowImpl& facts = Facts();
    const GoSideEffectSummary& summary =
        GoFunctionImpl::SideEffectSummaries().at(functionSymbol_.Serial());
    EXPECT_EQ(summary.unknownLoad, 1) << "a load through a pointer";
    // The body itself has no store through a pointer, so the flag can come just from g.
    EXPECT_EQ(summary.unknownStore, 1) << "merged from the callee";
    EXPECT_EQ(summary.unknownCall, 0) << "inline assembler does not count as a call";
    EXPECT_EQ(summary.written.count(SymbolOf(s)->Serial()), 1u);
    // The body does not name t either. Effects on statics are passed on by serial, not by variable
    // number, as numbers belong to one function's table.
    EXPECT_EQ(summary.written.count(SymbolOf(t)->Serial()), 1u) << "merged from the callee";
    // The assembler may read and write every static.
    GoBasicBlock* entry = function_->CtrlFlow()->FirstBlock();
    // The summary of g lists a write of t but no read, so this use must come from the assembler.
    EXPECT_TRUE(facts.UseSets().ForBlock(entry).Test(t->Number()));
    EXPECT_TRUE(facts.DefSets().ForBlock(entry).Test(t->Number()));
    EXPECT_FALSE(facts.IsDeadAtEnd(entry, s->Number()));

    // An unknown call sets the third flag.
    TestFunction stranger("h");
    // Builds a new function, so the facts, the block and the variables obtained above must not be
    // used from here on.
    TearDown();
    SetUp();
    Statement(Call(&stranger));
    Exit();
    Facts();
    // Looked up again, because the summary now describes the second body.
    EXPECT_EQ(GoFunctionImpl::SideEffectSummaries().at(functionSymbol_.Serial()).unknownCall, 1);
}

} // namespace
