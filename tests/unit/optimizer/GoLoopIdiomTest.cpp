// Loop idioms: the descriptors' matching of a query, and the replacement of
// whole loops by one call of a registered routine.

#include "optimizer/loop/GoLoopIdiom.h"
#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/loop/GoLoopIdiomMatcher.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/GoBuilder.h"
#include "parser/qor_specific/PaNoTargetControl.h"
#include "parser/qor_specific/PaQor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Pointers convert only within one memory attribute (none counts as 0).
class MemoryTarget : public PaNoTargetControl {
public:
    // Answers false only when both types are pointers and their referenced types lie in different
    // memories. A null type or a non-pointer counts as compatible, so scalar conversions are not
    // restricted by this target.
    bool TypesCompatible(const PaType* a, const PaType* b, uint32_t*) override {
        if (!a || !b || !a->AsPointer() || !b->AsPointer())
            return true;
        return Memory(a->ReferencedType()) == Memory(b->ReferencedType());
    }

private:
    // A missing attribute and an explicit 0 give the same answer, so a plain pointer from
    // PointerTo fits a descriptor address declared in memory 0.
    static unsigned Memory(const PaType* t) {
        return t && t->HasMemoryAttribute() ? t->MemoryAttribute() : 0;
    }
};

// A function the target knows by a routine number.
class NumberedFunction : public TestFunction, public GoRoutineNumbered {
public:
    NumberedFunction(const char* name, uint32_t number) : TestFunction(name), number_(number) {}
    // Reports success for each call of this function. The number means nothing until the settings
    // map it to an operator with SetRoutine.
    bool RoutineNumber(uint32_t& number) override {
        number = number_;
        return true;
    }

private:
    uint32_t number_;
};

// Target settings that count the questions about idioms.
class CountingSettings : public GoTargetSettingsImpl {
public:
    // The count goes up before the lookup, so questions that find no descriptor are counted too.
    bool FindLoopIdiom(const GoLoopIdiomQuery& query, GoLoopIdiomBinding& out) override {
        ++asked;
        return GoTargetSettingsImpl::FindLoopIdiom(query, out);
    }
    int asked = 0;
};

// Builds small loops by hand, runs the matcher on them and compares the result as text. Tests with
// several cases call TearDown and SetUp at the start of each pass to get a fresh function; the
// last SetUp is paired with the TearDown that the test framework runs itself.
class GoLoopIdiomTest : public ScalarPassTest {
protected:
    // PaQor is handed a pointer to a member of this fixture, so TearDown has to take it back
    // before the fixture goes away.
    void SetUp() override {
        ScalarPassTest::SetUp();
        PaQor::SetTargetControl(&memoryTarget_);
    }
    void TearDown() override {
        // The scan was made from the function of the current pass, so it is released before the
        // base class tears its part down.
        scan_.reset();
        PaQor::SetTargetControl(nullptr);
        ScalarPassTest::TearDown();
    }

    static PaType* InMemory(PaType* type, unsigned memory) {
        return type->WithMemoryAttribute(memory);
    }
    // A descriptor of 16-bit elements and results and a count class of the
    // given type, addresses in memory 0.
    static GoLoopIdiomDescriptor Descriptor(int32_t kind, uint32_t routine, PaType* count) {
        return GoLoopIdiomDescriptor(kind, routine, S16()->Parst(), S16()->Parst(), count->Parst(),
                                     0, 0, 0);
    }

    // &a[i] for an array of 16-bit elements, stepping by the multiplier.
    GoExprCvm* ElementAddress(GoVar* array, GoVar* i, int64_t multiplier = 2) {
        return GoCvm::NewPointerAddTyped(PointerTo(S16()),
                                         GoCvm::NewVarAddr(array, PointerTo(S16())),
                                         GoCvm::NewMul(Load(i), Const(multiplier, S16())));
    }
    GoExprCvm* Element(GoVar* array, GoVar* i) {
        return GoCvm::NewLoad(S16(), ElementAddress(array, i), nullptr, 0);
    }
    GoExprCvm* StoreElement(GoVar* array, GoVar* i, GoExprCvm* value) {
        return GoCvm::NewStore(S16(), ElementAddress(array, i), value, nullptr, 0);
    }

    // i = 0; top: if (i >= trips) goto end; body; i += 1; goto top; end:
    void Loop(GoVar* i, int64_t trips, const std::function<void()>& body) {
        Statement(Store(i, Const(0, i->Type())));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        // The end label exists before the body is built, though it is placed only after the back
        // edge. That lets a body jump to end_ and so give the loop a second exit.
        end_ = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Const(trips, S16())),
             end_);
        body();
        Statement(Store(i, GoCvm::NewAdd(Load(i), Const(1, S16()))));
        Goto(top);
        AddLabel(end_);
    }

    // The matcher on the function's first loop, as the second phase of a
    // loop-optimizer step runs it.
    bool Match(GoTargetSettings& settings) {
        Prepare(GoOptimizeSettings::kLow);
        // Kept in a member rather than a local because the loop info and the loop maker are both
        // given a pointer to it.
        scan_ = std::make_unique<GoLoopScanResult>();
        scan_->Run(*function_);
        GoLoop* root = function_->CtrlFlow()->LoopTree();
        root->BuildLoopInfo(scan_.get(), *function_);
        auto* loop = static_cast<GoLoop*>(root->FirstChild());
        if (!loop)
            return false;
        GoLoopOptimizerState state(*function_);
        state.Event(0);
        state.Event(0);
        GoLoopMaker maker(function_.get(), scan_.get());
        bool replaced = GoLoopIdiomMatcher::Run(loop->Info(), state, maker, settings);
        // The phase must read 5 after a replacement and 4 otherwise, so a matcher that returns
        // true without reporting a change to the state, or reports one without replacing, fails
        // here.
        EXPECT_EQ(state.Phase(), replaced ? 5 : 4) << "a replacement reports its change";
        root->DropLoopInfo();
        GoLoopOptimizerState::FlushDeferred();
        return replaced;
    }

    // Whether a loop is left once the jumps are cleaned up as after a
    // loop-optimizer step.
    bool HasLoop() {
        GoCtrlFlow& flow = *function_->CtrlFlow();
        // Removing unreachable blocks can leave further jumps to simplify, so both steps repeat
        // until a round removes nothing. The trees are rebuilt afterwards, since the loop tree
        // would otherwise still describe the graph before the clean-up.
        do
            flow.JumpOptimize(false, true);
        while (flow.RemoveUnreachable(*function_));
        flow.RebuildTrees();
        // The root stands for the whole function and exists without loops as well; only a child of
        // it is a real loop.
        GoLoop* root = flow.LoopTree();
        return root && root->FirstChild();
    }

    // Text with routine calls as call<routine>(arguments), conversions as
    // (type size)operand.
    std::string Show(const GoExprCvm* node) {
        if (!node)
            return "-";
        // The routine is held as a pointer whose value is the registered number, so it is turned
        // back into an integer for printing. The arguments form a list: Op2 of a link is the value
        // and Op1 the next link, ending at the first node that is not a kArg.
        if (const GoICallCvm* call = node->AsICall()) {
            std::string arguments;
            for (const GoExprCvm* a = call->Op1(); a && a->Kind() == GoCvm::kArg; a = a->Op1())
                arguments += (arguments.empty() ? "" : ",") + Show(a->Op2());
            return "call" + std::to_string(reinterpret_cast<uintptr_t>(call->Routine())) + "(" +
                   arguments + ")";
        }
        if (node->Kind() == GoCvm::kCast)
            return "(" + std::to_string(node->Type()->Size()) + ")" + Show(node->Op1());
        if (node->Kind() == GoCvm::kStore) {
            // The text of a variable's address starts with an ampersand. Dropping it makes a store
            // to s read s=..., while a store through a computed address keeps its full text.
            std::string address = Text(node->Op1());
            if (node->Op1()->AsVarAddr())
                address = address.substr(1);
            return address + "=" + Show(node->Op2());
        }
        return Text(node);
    }
    // Walks the blocks in layout order and prints expression statements only, one per line. Jumps
    // and labels are left out, so two lines that follow each other in an expected text may lie in
    // different blocks.
    std::string Statements() {
        std::string text;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                if (it.current->Kind() == GoCvm::kExprStatement)
                    text += Show(it.current->AsRootExpr()->Expression()) + "\n";
            }
        }
        return text;
    }

    // Has to live as long as PaQor points to it, which is from SetUp to TearDown.
    MemoryTarget memoryTarget_;
    std::unique_ptr<GoLoopScanResult> scan_;
    // Exit label of the loop most recently built by Loop.
    GoLabelCvm* end_ = nullptr;
};

// ---------------------------------------------------------------------------
// Descriptors

TEST_F(GoLoopIdiomTest, DescriptorsBindTheParameterTypes) {
    PaType* a16 = PointerTo(S16());
    struct Case {
        const char* what;
        GoLoopIdiomDescriptor descriptor;
        GoLoopIdiomQuery query;
        bool matches;
        PaType* count;
        PaType* result;
    };
    // The element type comes before the result type. A query for 16-bit elements with an 8-bit
    // result matches the 16-bit descriptor, as the result may widen; 8-bit elements with a 16-bit
    // result do not, as the elements would have to change size.
    auto query = [&](int32_t kind, PaType* element, PaType* result, PaType* count, bool trips,
                     uint64_t n) {
        GoLoopIdiomQuery q;
        q.kind = kind;
        q.elementType = element;
        q.resultType = result;
        q.countType = count;
        q.addressTypes[0] = a16;
        q.hasTripCount = trips;
        q.tripCount = n;
        return q;
    };
    // With limit 255 a 16-bit count needs a constant trip count of at most 255: 255 passes, 300
    // fails, and an unknown count fails because it could be larger.
    GoLoopIdiomDescriptor limited = Descriptor(5, 1, U16());
    limited.SetCountLimit(255);
    // An 8-bit count cannot exceed 255, so a limit of 300 holds even when the trip count is
    // unknown.
    GoLoopIdiomDescriptor wide = Descriptor(5, 1, U16());
    wide.SetCountLimit(300);
    // The routine applied by the idiom has to be the same number, 9, on both sides. A query that
    // applies none does not match this descriptor, although kind and types agree.
    GoLoopIdiomDescriptor applied = Descriptor(6, 1, U16());
    applied.SetAppliedRoutine(9);
    GoLoopIdiomQuery appliedQuery = query(6, S16(), S16(), U16(), false, 0);
    appliedQuery.applied = 1;
    appliedQuery.appliedRoutine = 9;
    Case cases[] = {
        {"a count narrower than the class widens", Descriptor(5, 1, U16()),
         query(5, S16(), S16(), U8(), true, 10), true, U16(), S16()},
        {"up to the next type with the class", Descriptor(5, 1, U32()),
         query(5, S16(), S16(), U8(), true, 10), true, U32(), S16()},
        {"no wider count type has a narrower class", Descriptor(5, 1, U8()),
         query(5, S16(), S16(), U16(), true, 10), false, nullptr, nullptr},
        {"limit 255, 300 trips", limited, query(5, S16(), S16(), U16(), true, 300), false, nullptr,
         nullptr},
        {"limit 255, no constant trip count", limited, query(5, S16(), S16(), U16(), false, 0),
         false, nullptr, nullptr},
        {"limit 255, 255 trips", limited, query(5, S16(), S16(), U16(), true, 255), true, U16(),
         S16()},
        {"limit beyond the count type", wide, query(5, S16(), S16(), U8(), false, 0), true, U16(),
         S16()},
        {"a sum of bytes into a wider result", Descriptor(0, 1, U16()),
         query(0, S16(), S8(), U16(), true, 10), true, U16(), S16()},
        {"unsigned elements as their signed counterpart", Descriptor(5, 1, U16()),
         query(5, U16(), U16(), U16(), true, 10), true, U16(), S16()},
        {"elements narrower than the result", Descriptor(0, 1, U16()),
         query(0, S8(), S16(), U16(), true, 10), false, nullptr, nullptr},
        {"a search looks at larger types", Descriptor(3, 1, U16()),
         query(3, S16(), S8(), U16(), true, 10), true, U16(), S16()},
        {"a search takes no counterpart", Descriptor(3, 1, U16()),
         query(3, S16(), U8(), U16(), true, 10), false, nullptr, nullptr},
        {"another kind", Descriptor(6, 1, U16()), query(5, S16(), S16(), U16(), true, 10), false,
         nullptr, nullptr},
        {"an applied routine must agree", applied, appliedQuery, true, U16(), S16()},
        {"a plain query for an applied routine", applied, query(6, S16(), S16(), U16(), true, 10),
         false, nullptr, nullptr},
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.what);
        GoLoopIdiomBinding binding;
        // 77 belongs to none of the descriptors, so it shows whether Match wrote to the binding
        // before it knew that the match would fail.
        binding.routine = 77;
        ASSERT_EQ(test.descriptor.Match(test.query, binding), test.matches);
        if (!test.matches) {
            EXPECT_EQ(binding.routine, 77u) << "a failed match leaves the binding alone";
            continue;
        }
        EXPECT_EQ(binding.routine, 1u);
        EXPECT_EQ(binding.countType->Parst(), test.count->Parst());
        EXPECT_TRUE(binding.countType->Size() == test.count->Size() &&
                    binding.countType->AsInteger() && !GoIsSignedInteger(binding.countType));
        EXPECT_EQ(binding.resultType->Parst(), test.result->Parst());
        EXPECT_EQ(binding.resultType->Size(), test.result->Size());
        // Holds for all matching cases, including the one that asks with unsigned elements: the
        // binding carries the descriptor's element type, not the query's.
        EXPECT_EQ(binding.elementType->Parst(), S16()->Parst());
    }
}

TEST_F(GoLoopIdiomTest, AddressesInTheOtherMemoriesExchange) {
    PaType* in9 = InMemory(S16(), 9)->PointerToUnqualified();
    PaType* in10 = InMemory(S16(), 10)->PointerToUnqualified();
    auto dot = [&](PaType* first, PaType* second) {
        GoLoopIdiomQuery q;
        q.kind = 2;
        q.elementType = S16();
        q.resultType = S16();
        q.countType = U16();
        q.addressTypes[0] = first;
        q.addressTypes[1] = second;
        return q;
    };
    // The first address must be in memory 10 and the second in 9, and MemoryTarget allows no
    // conversion between them. A query with 9 first therefore fits only when the two are
    // exchanged.
    GoLoopIdiomDescriptor descriptor(2, 4, S16()->Parst(), S16()->Parst(), U16()->Parst(), 10, 9);
    GoLoopIdiomBinding binding;
    ASSERT_TRUE(descriptor.Match(dot(in9, in10), binding));
    EXPECT_TRUE(binding.exchangeFirstTwo);
    EXPECT_FALSE(binding.exchangeSecondAndThird);
    // The bound address types are in the routine's order, after the exchange, not in the order of
    // the query.
    EXPECT_EQ(binding.addressTypes[0]->ReferencedType()->MemoryAttribute(), 10u);
    EXPECT_EQ(binding.addressTypes[1]->ReferencedType()->MemoryAttribute(), 9u);

    GoLoopIdiomBinding straight;
    ASSERT_TRUE(descriptor.Match(dot(in10, in9), straight));
    EXPECT_FALSE(straight.exchangeFirstTwo);
    // Memory 9 does not convert to the 10 the first address needs, and exchanging two equal types
    // changes nothing.
    EXPECT_FALSE(descriptor.Match(dot(in9, in9), straight)) << "neither order converts";

    // A copy never exchanges; an add exchanges its two sources.
    GoLoopIdiomDescriptor copy(6, 4, S16()->Parst(), S16()->Parst(), U16()->Parst(), 10, 9);
    // The same addresses matched the dot product by exchange. For a copy the two are target and
    // source, so swapping them would reverse the copy.
    GoLoopIdiomQuery q = dot(in9, in10);
    q.kind = 6;
    EXPECT_FALSE(copy.Match(q, straight));
    // Address 0 is the target in memory 0 and stays in place. The sources are wanted in memories 9
    // and 10 but come as 10 and 9, so the second and third are exchanged.
    GoLoopIdiomDescriptor add(9, 4, S16()->Parst(), S16()->Parst(), U16()->Parst(), 0, 9, 10);
    q.kind = 9;
    q.addressTypes[0] = PointerTo(S16());
    q.addressTypes[1] = in10;
    q.addressTypes[2] = in9;
    ASSERT_TRUE(add.Match(q, straight));
    EXPECT_TRUE(straight.exchangeSecondAndThird);
}

TEST_F(GoLoopIdiomTest, TheFirstRegisteredDescriptorWins) {
    GoTargetSettingsImpl settings;
    EXPECT_EQ(settings.HasLoopIdioms(), 0);
    // Routines 7 and 8 have equal descriptors, so only the order of registration can decide
    // between them. Routine 9 differs in kind and must still be found behind them.
    settings.AddLoopIdiom(Descriptor(0, 7, U16()));
    settings.AddLoopIdiom(Descriptor(0, 8, U16()));
    settings.AddLoopIdiom(Descriptor(1, 9, U16()));
    GoLoopIdiomQuery q;
    q.kind = 0;
    q.elementType = S16();
    q.resultType = S16();
    q.countType = U16();
    q.addressTypes[0] = PointerTo(S16());
    GoLoopIdiomBinding binding;
    ASSERT_TRUE(settings.FindLoopIdiom(q, binding));
    EXPECT_EQ(binding.routine, 7u);
    q.kind = 1;
    ASSERT_TRUE(settings.FindLoopIdiom(q, binding));
    EXPECT_EQ(binding.routine, 9u);
    for (int32_t n = -1; n <= 5; ++n)
        EXPECT_EQ(GoIsValidIdiomSelector(n), n >= 0 && n <= 4) << n;
}

// ---------------------------------------------------------------------------
// Replacement

TEST_F(GoLoopIdiomTest, AFillBecomesOneCallAndTheBodyRunsOnce) {
    // The second argument of Variable tells whether the variable is local: i is, while a and c are
    // global.
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    GoVar* c = Variable(S16(), false, "c");
    Loop(i, 10, [&] { Statement(StoreElement(a, i, Load(c))); });
    GoTargetSettingsImpl settings;
    // A 32-bit count class against a 16-bit index, so the count has to widen on the way to the
    // call.
    settings.AddLoopIdiom(Descriptor(5, 55, U32()));
    ASSERT_TRUE(Match(settings)) << Statements();
    std::string text = Statements();
    // The store's address, c through a temporary, the count in the count
    // parameter's type (32 bits).
    EXPECT_NE(text.find("t?=c\ncall55((2)57(&a,16(i,2)),t?,10)\ni=14(i,1)\n"), std::string::npos)
        << text;
    // The call does the work of all ten stores. A store left in the body that still runs once
    // would write the element a second time.
    EXPECT_EQ(text.find("&a,16(i,2))=c"), std::string::npos) << "the element store is gone";
    EXPECT_FALSE(HasLoop()) << "the back edge leaves the loop";
}

TEST_F(GoLoopIdiomTest, ASumStoresTheRoutinesResult) {
    // s = s + a[i], and s = plus(s, a[i]) of a routine the target maps to
    // an addition.
    for (bool mapped : {false, true}) {
        SCOPED_TRACE(mapped);
        TearDown();
        SetUp();
        NumberedFunction plus("plus", 31);
        GoVar* i = Variable(S16(), true, "i");
        GoVar* a = Variable(Array(S16(), 20), false, "a");
        GoVar* s = Variable(S16(), false, "s");
        Loop(i, 20, [&] {
            // Both forms have s first and the element second. The cast only gives the two branches
            // of the conditional one type.
            GoExprCvm* sum = mapped ? static_cast<GoExprCvm*>(Call(plus, {Load(s), Element(a, i)}))
                                    : GoCvm::NewAdd(Load(s), Element(a, i));
            Statement(Store(s, sum));
        });
        GoTargetSettingsImpl settings;
        // Ties number 31, which plus reports, to the addition. The pass that builds the addition
        // directly does not depend on it.
        settings.SetRoutine(31, GoCvm::kAdd);
        // The fill descriptor is registered first and has the same types, so picking routine 50
        // shows that the kind decides.
        settings.AddLoopIdiom(Descriptor(5, 55, U16()));
        settings.AddLoopIdiom(Descriptor(0, 50, U16()));
        ASSERT_TRUE(Match(settings)) << Statements();
        std::string text = Statements();
        // The old value of s is passed as the start of the sum and the result is stored back to s,
        // so whatever s held before the loop is kept in the total.
        EXPECT_NE(text.find("s=call50((2)57(&a,16(i,2)),s,20)\n"), std::string::npos) << text;
        EXPECT_FALSE(HasLoop());
    }
}

TEST_F(GoLoopIdiomTest, AMinimumSearchDropsItsGuard) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    GoVar* m = Variable(S16(), false, "m");
    struct Case {
        const char* what;
        bool trailing;
        bool replaced;
    };
    const Case cases[] = {{"m = a[i] alone", false, true},
                          {"a statement after the store", true, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TearDown();
        SetUp();
        // The variables are made anew because the pass has just replaced the function they
        // belonged to.
        i = Variable(S16(), true, "i");
        a = Variable(Array(S16(), 10), false, "a");
        m = Variable(S16(), false, "m");
        GoVar* x = Variable(S16(), true, "x");
        // if (a[i] >= m) goto next; m = a[i]; next: i++
        Loop(i, 10, [&] {
            GoLabelCvm* next = GoCvm::NewLabel();
            // The jump skips the store when the element is not below m, so m ends as the minimum
            // of its old value and the ten elements.
            Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Element(a, i), Load(m)),
                 next);
            Statement(Store(m, Element(a, i)));
            // This store would run only when a new minimum is found. The routine returns just the
            // minimum and cannot tell whether that happened, so the loop has to stay.
            if (test.trailing)
                Statement(Store(x, Const(1, S16())));
            AddLabel(next);
        });
        GoTargetSettingsImpl settings;
        // Kind 4 is registered first and has the same types; the search built here must pass it by
        // and take kind 3.
        settings.AddLoopIdiom(Descriptor(4, 40, U16()));
        settings.AddLoopIdiom(Descriptor(3, 30, U16()));
        ASSERT_EQ(Match(settings), test.replaced) << Statements();
        if (!test.replaced)
            continue;
        std::string text = Statements();
        EXPECT_NE(text.find("m=call30((2)57(&a,16(i,2)),m,10)\n"), std::string::npos) << text;
        std::string blocks = Blocks();
        // Equal first and last positions mean that the text occurs at most once, so the guard's
        // comparison is gone along with its store.
        EXPECT_EQ(blocks.find("8>"), blocks.rfind("8>")) << "only the exit test is left\n"
                                                         << blocks;
        EXPECT_FALSE(HasLoop());
    }
}

TEST_F(GoLoopIdiomTest, AnAdvancedPointerGetsItsFinalValue) {
    GoVar* i = Variable(S16(), true, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    GoVar* p = Variable(PointerTo(S16()), true, "p");
    GoVar* q = Variable(PointerTo(S16()), false, "q");
    // Local: a store through p may reach any global.
    GoVar* c = Variable(S16(), true, "c");
    PaType* offset = GoBuilder::PointerOffsetType(PointerTo(S16()));
    // p = a; for (i = 0; i < 10; i++) *p++ = c; q = p;
    Statement(Store(p, GoCvm::NewVarAddr(a, PointerTo(S16()))));
    Loop(i, 10, [&] {
        Statement(GoCvm::NewStore(S16(), Load(p), Load(c), nullptr, 0));
        Statement(Store(p, GoCvm::NewPointerAddTyped(PointerTo(S16()), Load(p), Const(2, offset))));
    });
    // This read makes p's value after the loop matter. The index is local and not read again, so
    // the expected text has no such correction for it.
    Statement(Store(q, Load(p)));
    GoTargetSettingsImpl settings;
    settings.AddLoopIdiom(Descriptor(5, 55, U16()));
    ASSERT_TRUE(Match(settings)) << Statements();
    // The call is given p before the body advances it. In all p moves 20 bytes: 2 in the one run
    // of the body and 18 in the added step.
    std::string text = Statements();
    // Nine more steps of two bytes after the one the body makes, in front
    // of the jump that now leaves.
    EXPECT_NE(text.find("call55((2)p,t?,10)\np=57(p,2)\ni=14(i,1)\np=57(p,18)\nq=p\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(HasLoop());
}

TEST_F(GoLoopIdiomTest, ABottomTestedLoopCountsItsLastRunToo) {
    // i = 0; top: a[i] = c; i++; if (i < 10) goto top;  with i outliving
    // the loop: the test stays nine times, the store runs ten times.
    GoVar* i = Variable(S16(), false, "i");
    GoVar* a = Variable(Array(S16(), 10), false, "a");
    GoVar* c = Variable(S16(), false, "c");
    Statement(Store(i, Const(0, S16())));
    GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
    Statement(StoreElement(a, i, Load(c)));
    Statement(Store(i, GoCvm::NewAdd(Load(i), Const(1, S16()))));
    // The test sees i after the increment, so it jumps back for the values 1 to 9 and falls
    // through at 10.
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kLt, 0, Load(i), Const(10, S16())), top);
    GoTargetSettingsImpl settings;
    settings.AddLoopIdiom(Descriptor(5, 55, U16()));
    ASSERT_TRUE(Match(settings)) << Statements();
    std::string text = Statements();
    // The one remaining run takes i from 0 to 1, and the added 9 brings it to the 10 it would have
    // after the full loop. The call's count is 10, one more than the jumps back.
    EXPECT_NE(text.find("t?=c\ncall55((2)57(&a,16(i,2)),t?,10)\ni=14(i,1)\ni=14(i,9)\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(HasLoop());
}

TEST_F(GoLoopIdiomTest, ACountFromTheBoundsReadsNothingTheLoopWrites) {
    // for (i = k; i < n; i++) { [k = c;] a[i] = c; }
    for (bool writesStart : {false, true}) {
        SCOPED_TRACE(writesStart);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* a = Variable(Array(S16(), 10), false, "a");
        GoVar* c = Variable(S16(), false, "c");
        GoVar* k = Variable(S16(), false, "k");
        GoVar* n = Variable(S16(), false, "n");
        Statement(Store(i, Load(k)));
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        // The call is reached only when this test lets the body run, so k is below n there and the
        // unsigned difference cannot wrap: k = 2 and n = 7 give 5.
        Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kGe, 0, Load(i), Load(n)), end);
        // With this store the body has overwritten k before the point where the call would compute
        // n - k, so the difference would no longer be the number of trips.
        if (writesStart)
            Statement(Store(k, Load(c)));
        Statement(StoreElement(a, i, Load(c)));
        Statement(Store(i, GoCvm::NewAdd(Load(i), Const(1, S16()))));
        Goto(top);
        AddLabel(end);
        GoTargetSettingsImpl settings;
        settings.AddLoopIdiom(Descriptor(5, 55, U16()));
        EXPECT_EQ(Match(settings), !writesStart) << Statements();
        std::string text = Statements();
        // The count is n - k in the unsigned count type.
        EXPECT_EQ(text.find("call55((2)57(&a,16(i,2)),t?,15(34(n),34(k)))\n") != std::string::npos,
                  !writesStart)
            << text;
        EXPECT_EQ(HasLoop(), writesStart);
    }
}

TEST_F(GoLoopIdiomTest, LoopsThatStay) {
    struct Case {
        const char* what;
        std::function<void(GoVar*, GoVar*, GoVar*, GoVar*)> build;
        // Expected number of questions to the settings. It tells a loop rejected by its shape, 0,
        // from one that got as far as the lookup and was still left alone, 1.
        int asked;
    };
    // i, a, b, c.
    const Case cases[] = {
        {"three trips",
         [this](GoVar* i, GoVar* a, GoVar*, GoVar* c) {
             Loop(i, 3, [&] { Statement(StoreElement(a, i, Load(c))); });
         },
         1},
        {"an address stepping by twice the element",
         [this](GoVar* i, GoVar* a, GoVar*, GoVar* c) {
             // Five trips with a step of 4 bytes stay inside the ten elements but write only every
             // second one, which a fill of consecutive elements cannot express.
             Loop(i, 5, [&] {
                 Statement(GoCvm::NewStore(S16(), ElementAddress(a, i, 4), Load(c), nullptr, 0));
             });
         },
         0},
        {"a second idiom statement",
         [this](GoVar* i, GoVar* a, GoVar* b, GoVar* c) {
             Loop(i, 10, [&] {
                 Statement(StoreElement(a, i, Load(c)));
                 Statement(StoreElement(b, i, Load(c)));
             });
         },
         0},
        {"two exits",
         [this](GoVar* i, GoVar* a, GoVar*, GoVar* c) {
             // end_ is read when the body is built, after Loop has made the label, so this jump
             // leaves by the same label as the loop's own test.
             Loop(i, 10, [&] {
                 Jump(GoCvm::kJumpIfTrue,
                      GoCvm::NewCompare(GoCvm::kEq, 0, Load(c), Const(0, S16())), end_);
                 Statement(StoreElement(a, i, Load(c)));
             });
         },
         0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TearDown();
        SetUp();
        GoVar* i = Variable(S16(), true, "i");
        GoVar* a = Variable(Array(S16(), 10), false, "a");
        GoVar* b = Variable(Array(S16(), 10), false, "b");
        GoVar* c = Variable(S16(), false, "c");
        test.build(i, a, b, c);
        CountingSettings settings;
        settings.AddLoopIdiom(Descriptor(5, 55, U16()));
        EXPECT_FALSE(Match(settings));
        EXPECT_EQ(settings.asked, test.asked);
        EXPECT_EQ(Statements().find("call"), std::string::npos);
        EXPECT_TRUE(HasLoop());
    }
}

TEST_F(GoLoopIdiomTest, CallsOfRoutinesTheTargetMapsAreOperators) {
    TestFunction other("other");
    NumberedFunction plus("plus", 31);
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    GoTargetSettingsImpl settings;
    // Mapped to the multiplication despite the function's name, so the result can only come from
    // the settings.
    settings.SetRoutine(31, GoCvm::kMul);
    // These trees are never added to the function, so the test owns and frees them.
    std::unique_ptr<GoExprCvm> unknown(Call(other, {Load(x), Load(y)}));
    std::unique_ptr<GoExprCvm> known(Call(plus, {Load(x), Load(y)}));
    GoExprCvm* first = nullptr;
    GoExprCvm* second = nullptr;
    // Without a mapping the call stays a plain call and the first operand is the node's own Op1,
    // not an argument.
    EXPECT_EQ(GoCallAsOperator(unknown.get(), settings, first, second), GoCvm::kFCall);
    EXPECT_EQ(first, unknown->Op1());
    EXPECT_EQ(GoCallAsOperator(known.get(), settings, first, second), GoCvm::kMul);
    EXPECT_EQ(first, known->Op2()->Op2()) << "the first argument";
    EXPECT_EQ(second, known->Op2()->Op1()->Op2()) << "the second argument";
    uint32_t number = 0;
    // A call of a function has no routine id; only a call made by NewICall does, where the pointer
    // value itself is the number.
    EXPECT_FALSE(GoCallRoutineId(unknown.get(), number));
    std::unique_ptr<GoExprCvm> routineCall(GoCvm::NewICall(
        S16(), GoCvm::NewArgListEnd(), reinterpret_cast<void*>(uintptr_t(12)), nullptr));
    ASSERT_TRUE(GoCallRoutineId(routineCall.get(), number));
    EXPECT_EQ(number, 12u);

    GoVar* v = Variable(Volatile(S16()), true, "v");
    std::unique_ptr<GoExprCvm> plain(Address(x));
    std::unique_ptr<GoExprCvm> volatileAddress(Address(v));
    EXPECT_NE(GoNonVolatileVarAddr(plain.get()), nullptr);
    // The volatile qualifier on the variable is enough to refuse its address, while that of the
    // plain local x is accepted.
    EXPECT_EQ(GoNonVolatileVarAddr(volatileAddress.get()), nullptr);
}

} // namespace
