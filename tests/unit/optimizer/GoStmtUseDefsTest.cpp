// The statement use/def table: read and write sets of statements, and the
// loads of one variable in a statement.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoStmtUseDefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace cvmtest;

namespace {

constexpr int32_t kMedium = GoOptimizeSettings::kMedium;

class GoStmtUseDefsTest : public ScalarPassTest {
protected:
    // The flows at the level class, without dead code elimination, which
    // would delete the statements asked about.
    void Prepare(int32_t levelClass) {
        Exit();
        GoOptimizeFlags switches;
        // The automatic variables the tests store into often have no later read, so their stores
        // would count as dead.
        switches.Clear(0);
        Flow(levelClass, switches);
        function_->ScalarPasses();
    }
    void SetUp() override {
        ScalarPassTest::SetUp();
        // The order of creation fixes the variable numbers, and with them the order of names in
        // the texts that Set returns: a, v, w, x, y, global, p. Expected strings such as
        // "a,global,p,mem" depend on it.
        a_ = Variable(S16(), true, "a");
        v_ = Variable(S16(), true, "v");
        w_ = Variable(S32(), true, "w");
        x_ = Variable(S16(), true, "x");
        y_ = Variable(S16(), true, "y");
        global_ = Variable(S16(), false, "global");
        p_ = Variable(PointerTo(S16()), true, "p");
    }

    // The entry of the block's statement that holds the expression.
    const GoStmtUseDef* EntryOf(GoStmtUseDefs& table, GoExprCvm* expression) {
        // A failed ASSERT returns without a value and so cannot be used in a function that returns
        // one. EXPECT records the missing root, and the conditional keeps null from reaching Find.
        GoRootCvm* root = expression->FindRoot();
        EXPECT_NE(root, nullptr);
        return root ? table.Find(root) : nullptr;
    }
    // The variable numbers of the vector, the memory bit as "mem".
    std::string Set(const GeBitVector& bits, uint32_t memoryBit) {
        std::string text;
        for (uint32_t bit : bits) {
            // The memory bit has to be told apart before the lookup: it equals the number of
            // variables, so At would have no variable for it.
            std::string name = bit == memoryBit ? "mem" : Name(Vars().At(bit));
            text += (text.empty() ? "" : ",") + name;
        }
        return text;
    }
    std::string Set(const GeBitVector& bits, GoStmtUseDefs& table) {
        return Set(bits, table.MemoryBit());
    }

    GoVar* a_;
    GoVar* v_;
    GoVar* w_;
    GoVar* x_;
    GoVar* y_;
    GoVar* global_;
    GoVar* p_;
    TestFunction f_{"f"};
    TestFunction g_{"g"};
};

TEST_F(GoStmtUseDefsTest, ACallReadsAndWritesMemoryAndWhatItMayTouch) {
    GoExprCvm* call = Call(f_, {Load(y_)});
    Statement(Store(x_, call));
    Prepare(kMedium);
    GoStmtUseDefs table(*function_);
    table.SummarizeBlock(function_->CtrlFlow()->FirstBlock());
    const GoStmtUseDef* entry = EntryOf(table, call);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(table.MemoryBit(), Vars().Size());
    EXPECT_EQ(entry->hasSideEffects, 1);
    EXPECT_EQ(entry->readsLoadedOtherwise, 0);

    // The call's own effects, with the memory bit and the direct accesses.
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    // ApplyDataFlow yields what the call itself may read and write. The bits set by hand below add
    // what the statement does around it: loading the argument y, storing x and touching memory.
    // The entry must equal that union exactly.
    call->ApplyDataFlow(*function_->DataFlow(), uses, defs, unknown);
    // Checked before the sets are compared, so that the comparison cannot succeed with a call that
    // is credited with no effect on the global.
    EXPECT_TRUE(uses.Test(global_->Number()));
    EXPECT_TRUE(defs.Test(global_->Number()));
    uses.Set(y_->Number());
    uses.Set(table.MemoryBit());
    defs.Set(x_->Number());
    defs.Set(table.MemoryBit());
    EXPECT_EQ(Set(entry->used, table), Set(uses, table));
    EXPECT_EQ(Set(entry->defined, table), Set(defs, table));
}

TEST_F(GoStmtUseDefsTest, LoadsAndStoresOfNamedVariablesAndOfMemory) {
    struct Case {
        const char* name;
        std::function<GoExprCvm*()> statement;
        const char* used;
        const char* defined;
        int readsLoadedOtherwise;
    };
    // A load or store through p is credited with global, which code elsewhere can point to, but
    // not with automatic variables such as a, whose address is not taken in these bodies. The
    // pointer itself is loaded in both directions, so p is in the used set even for the store.
    const Case cases[] = {
        {"x = a", [this] { return Store(x_, Load(a_)); }, "a", "x", 0},
        {"x = *p", [this] { return Store(x_, LoadThrough(p_)); }, "global,p,mem",
         "x", 0},
        {"*p = a", [this] {
             return GoCvm::NewStore(S16(), Load(p_), Load(a_), nullptr, 0);
         },
         "a,p", "global,mem", 0},
        {"x = a + *p, a not addressed",
         [this] { return Store(x_, Bin(GoCvm::kAdd, Load(a_), LoadThrough(p_))); },
         "a,global,p,mem", "x", 0},
        // gp = &a: *gp may read a, which the statement also loads by name
        // (gp global, so that forward substitution leaves the load of it,
        // and a call between, so that value numbering does not know it).
        {"x = a + *gp",
         [this] {
             // The two statements added here come ahead of the one returned, so the entry asked
             // for belongs to the last statement of the body.
             GoVar* gp = Variable(PointerTo(S16()), false, "gp");
             Statement(Store(gp, Address(a_)));
             Statement(Call(f_));
             return Store(x_, Bin(GoCvm::kAdd, Load(a_), LoadThrough(gp)));
         },
         nullptr, "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Called before Statement on purpose: the last case appends its own statements while
        // building the expression, and they must precede it.
        GoExprCvm* expression = c.statement();
        Statement(expression);
        Prepare(kMedium);
        GoStmtUseDefs table(*function_);
        // The bodies have no jumps or labels, so the first block holds the statement looked up.
        table.SummarizeBlock(function_->CtrlFlow()->FirstBlock());
        const GoStmtUseDef* entry = EntryOf(table, expression);
        ASSERT_NE(entry, nullptr);
        // A null list asks just for a and the memory bit, and leaves open what else the load
        // through gp may read.
        if (c.used)
            EXPECT_EQ(Set(entry->used, table), c.used);
        else
            EXPECT_TRUE(entry->used.Test(a_->Number()) && entry->used.Test(table.MemoryBit()));
        EXPECT_EQ(Set(entry->defined, table), c.defined);
        // Writing memory through a pointer is recorded in the defined set and does not count as a
        // side effect; the calls, volatile accesses and assembler in the other tests do.
        EXPECT_EQ(entry->hasSideEffects, 0);
        EXPECT_EQ(entry->readsLoadedOtherwise, c.readsLoadedOtherwise);
    }
}

TEST_F(GoStmtUseDefsTest, VolatileAccessesHaveSideEffects) {
    GoVar* vp = Variable(PointerTo(Volatile(S16())), true, "vp");
    GoExprCvm* expression = Store(x_, LoadThrough(vp));
    Statement(expression);
    Prepare(kMedium);
    GoStmtUseDefs table(*function_);
    table.SummarizeBlock(function_->CtrlFlow()->FirstBlock());
    const GoStmtUseDef* entry = EntryOf(table, expression);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->hasSideEffects, 1);
}

TEST_F(GoStmtUseDefsTest, InlineAssemblerReadsAndWritesEverything) {
    // The assembler statement is a root itself, so it is looked up directly and not through
    // EntryOf.
    GoRootCvm* asmRoot = Add(GoCvm::NewAsm("nop", nullptr));
    Prepare(kMedium);
    GoStmtUseDefs table(*function_);
    table.SummarizeBlock(asmRoot->Block());
    const GoStmtUseDef* entry = table.Find(asmRoot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->hasSideEffects, 1);
    // The bound is inclusive because the memory bit comes right after the last variable number and
    // has to be set as well.
    for (uint32_t n = 0; n <= table.MemoryBit(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(entry->used.Test(n));
        EXPECT_TRUE(entry->defined.Test(n));
    }
}

TEST_F(GoStmtUseDefsTest, LabelsGotosAndPhisGetNoEntry) {
    // if (a) x = 1; else x = 2; y = x;
    GoLabelCvm* otherwise = GoCvm::NewLabel();
    GoLabelCvm* join = GoCvm::NewLabel();
    // A nonzero a jumps to the label and stores 2; zero falls through and stores 1.
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kNe, 0, Load(a_), Const(0, S16())),
         otherwise);
    Statement(Store(x_, Const(1, S16())));
    Goto(join);
    AddLabel(otherwise);
    Statement(Store(x_, Const(2, S16())));
    AddLabel(join);
    // Reading x after the join, where the stores of 1 and 2 meet, is what calls for a phi.
    Add(GoCvm::NewReturnValue(Load(x_)));
    Prepare(kMedium);

    GoStmtUseDefs table(*function_);
    std::vector<GoRootCvm*> expected;
    std::vector<GoRootCvm*> others;
    for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
        // Each block is summarized as it is visited and the lookups wait until the loop is over,
        // so a missing entry means the statement was passed over, not that its block was still to
        // come.
        table.SummarizeBlock(b);
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
            int32_t kind = it.current->Kind();
            bool summarized = kind == GoCvm::kJumpIfTrue || kind == GoCvm::kExprStatement ||
                              kind == GoCvm::kReturnValue;
            (summarized ? expected : others).push_back(it.current);
        }
        // Phis are kept by the data flow and not in the block's statement list, so they have to be
        // collected separately.
        for (GoPhiCvm* phi : function_->DataFlow()->Phis().ForBlock(b))
            others.push_back(phi);
    }
    // One conditional jump, two stores and the return. The fixed count shows that no statement was
    // lost before the table was asked.
    EXPECT_EQ(expected.size(), 4u);
    for (GoRootCvm* root : expected)
        EXPECT_NE(table.Find(root), nullptr) << root->Kind();
    bool sawPhi = false;
    for (GoRootCvm* root : others) {
        sawPhi |= root->Kind() == GoCvm::kPhi;
        EXPECT_EQ(table.Find(root), nullptr) << root->Kind();
    }
    // Without a phi among the others, the check that phis have no entry would pass without testing
    // anything.
    EXPECT_TRUE(sawPhi);
}

// FindLoads and SingleLoad look at the statement alone: no flows needed.
class GoFindLoadsTest : public GoStmtUseDefsTest {
protected:
    // The statement is never added to the function, so the caller owns it and the tree below it.
    std::unique_ptr<GoRootCvm> Root(GoExprCvm* expression) {
        return std::unique_ptr<GoRootCvm>(GoCvm::NewExprStatement(expression));
    }
    // Uses a fresh table on which no block has been summarized. The optional definition is the
    // statement whose stored value would take the place of the loads; it matters for partial
    // loads.
    size_t Count(GoRootCvm* statement, GoVar* v, GoRootCvm* definition = nullptr) {
        GoStmtUseDefs table(*function_);
        std::vector<GoIndExprCvm*> loads;
        table.FindLoads(statement, v->Number(), loads, definition);
        return loads.size();
    }
};

TEST_F(GoFindLoadsTest, UsesThatAValueMayNotReplaceEmptyTheList) {
    struct Case {
        const char* name;
        std::function<GoExprCvm*()> expression;
        size_t loads;
    };
    const Case cases[] = {
        {"x = v + g(a)",
         [this] {
             // The call gets the value of a and has no access to v, so the load beside it still
             // counts.
             return Store(x_, Bin(GoCvm::kAdd, Load(v_), Call(g_, {Load(a_)})));
         },
         1},
        {"x = g(v) + v",
         [this] {
             // Passing v by value is a plain load too, so both are listed.
             return Store(x_, Bin(GoCvm::kAdd, Call(g_, {Load(v_)}), Load(v_)));
         },
         2},
        // The address of v escapes into the call.
        {"x = g(&v) + v",
         [this] {
             // The load by name would count alone, but the address in the same statement empties
             // the list. The next case shows that the address is also found below an addition.
             return Store(x_, Bin(GoCvm::kAdd, Call(g_, {Address(v_)}), Load(v_)));
         },
         0},
        {"x = g(&v + 1) + v",
         [this] {
             GoExprCvm* address = GoCvm::NewPointerAdd(Address(v_), Const(1, S16()));
             return Store(x_, Bin(GoCvm::kAdd, Call(g_, {address}), Load(v_)));
         },
         0},
        // A load of v whose value a moved dependent load stands for.
        {"x = dependent(v) + v",
         [this] {
             // The statement loads v twice, once as an operand of the dependent load, and that one
             // use drops the ordinary load as well.
             GoExprCvm* dependent = GoCvm::NewDependentLoad(
                 Maker(), GoCvm::kDependentLoadMoved, Address(a_), Load(v_));
             return Store(x_, Bin(GoCvm::kAdd, dependent, Load(v_)));
         },
         0},
        // A moved dependent store anywhere.
        {"x = v + store'(a)",
         [this] {
             // The moved store names a and y but not v; its mere presence in the statement empties
             // the list.
             GoExprCvm* moved =
                 GoCvm::NewDependentStore(GoCvm::kDependentStoreMoved, Address(a_), Load(y_));
             return Store(x_, Bin(GoCvm::kAdd, Load(v_), moved));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GoRootCvm> statement = Root(c.expression());
        EXPECT_EQ(Count(statement.get(), v_), c.loads);
    }
}

TEST_F(GoFindLoadsTest, SingleLoadWantsExactlyOne) {
    GoStmtUseDefs table(*function_);
    std::unique_ptr<GoRootCvm> twice = Root(Store(x_, Bin(GoCvm::kAdd, Load(v_), Load(v_))));
    EXPECT_EQ(table.SingleLoad(twice.get(), v_->Number()), nullptr);
    // Shows that SingleLoad returned null because there were two loads, not because it found none.
    EXPECT_EQ(Count(twice.get(), v_), 2u);

    GoIndExprConcreteCvm* load = Load(v_);
    std::unique_ptr<GoRootCvm> once = Root(Store(x_, Bin(GoCvm::kAdd, load, Const(1, S16()))));
    // The result is the very node in the tree, so a caller can replace it in place.
    EXPECT_EQ(table.SingleLoad(once.get(), v_->Number()), load);

    std::unique_ptr<GoRootCvm> never = Root(Store(x_, Load(a_)));
    EXPECT_EQ(table.SingleLoad(never.get(), v_->Number()), nullptr);
}

TEST_F(GoFindLoadsTest, APartialLoadCountsOnlyBetweenStoresToItsOwnAddress) {
    // The low half of the 32-bit w, read through w's own address.
    auto low = [this] { return GoCvm::NewLoad(S16(), Address(w_), nullptr, 0); };
    auto widened = [&] { return GoCvm::NewCast(low(), S32(), 0); };
    std::unique_ptr<GoRootCvm> intoW = Root(Store(w_, widened()));
    std::unique_ptr<GoRootCvm> intoX = Root(Store(x_, low()));
    std::unique_ptr<GoRootCvm> defineW = Root(Store(w_, Const(5, S32())));
    std::unique_ptr<GoRootCvm> defineV = Root(Store(v_, Const(5, S16())));
    struct Case {
        const char* name;
        GoRootCvm* statement;
        GoRootCvm* definition;
        // S is the statement and T the definition. The load counts when both store to w itself, as
        // in w = 5 followed by w = (S32)low. Taking away the definition, or letting either one
        // store elsewhere, brings the count to 0.
        size_t loads;
    } cases[] = {
        {"no defining statement", intoW.get(), nullptr, 0},
        {"both store to w", intoW.get(), defineW.get(), 1},
        {"S stores elsewhere", intoX.get(), defineW.get(), 0},
        {"T stores elsewhere", intoW.get(), defineV.get(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Count(c.statement, w_, c.definition), c.loads);
    }
}

} // namespace
