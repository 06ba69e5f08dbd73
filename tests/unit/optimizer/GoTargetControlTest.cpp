// The optimizer's target settings and target control: the operator table,
// switches and limits, the default answers and their reports, the field-test
// and range rules, cluster keys, and the MAXQ answers.

#include "optimizer/GoTargetControl.h"
#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/TGoTargetControl.h"

#include <gtest/gtest.h>

namespace {

using cvmtest::CvmTest;

// Back-end kinds.
constexpr int32_t kBeBitLoad = 42;
// These numbers go to AcceptsExpression and into GoFieldTest. The operator table is keyed by the
// GoCvm kinds instead, so the two sets must not be mixed.
constexpr int32_t kBeBitStore = 41;

// Adds one to the test's counter when it is destroyed, which makes the moment of deletion visible
// from outside. The counter belongs to the test and must outlive the control.
class CountedControl : public GoTargetControl {
public:
    explicit CountedControl(int* deleted) : deleted_(deleted) {}
    ~CountedControl() override { ++*deleted_; }

private:
    int* deleted_;
};

// A variable of this module.
class DefinedVariable : public cvmtest::TestVariable {
public:
    DefinedVariable(PaType* type, bool readOnly, bool noInit)
        : TestVariable(type, false), readOnly_(readOnly), noInit_(noInit) {}
    // ClusterKey reports an error for a symbol that is not defined. This answer gets the variable
    // past that check, so that the two flags below can decide the key.
    bool IsDefined() override { return true; }
    bool IsReadOnly() override { return readOnly_; }
    bool HasAttributeNoInit() override { return noInit_; }

private:
    bool readOnly_;
    bool noInit_;
};

// Prepares the type registry and the settings of the optimizer main, which are shared by the whole
// program. Tests of the table itself use a GoTargetSettingsImpl of their own, which starts without
// operators; tests of the controls rely on what SetUp registers here.
class TargetTest : public CvmTest {
protected:
    void SetUp() override {
        CvmTest::SetUp();
        // __io data pointers, as the MAXQ description registers them.
        PaTypeToOther::Instance().RegisterPointer(2, 18, MaxqPointerType(18), 2, 2, true, false);
        // The MAXQ bit-field operators in the optimizer main's settings.
        GeBitVector classes, memories;
        // The classes are Parst numbers: S8 is 1 and U8 is 2, so the byte loads and stores below
        // are covered.
        for (uint32_t c : {1, 2, 3, 4})
            classes.Set(c);
        memories.Set(2);
        // A reference, so the registrations reach the settings that the controls consult and not a
        // copy.
        GoTargetSettingsImpl& settings = GoMain::Instance().TargetSettings();
        settings.SetOperator(GoCvm::kBitLoad, classes, memories);
        settings.SetOperator(GoCvm::kBitStore, classes, memories);
    }

    // Qualifies a type with memory 2 by placing the number above the low eight bits, so 2 becomes
    // 0x200, next to the flag that says a memory is given. The number must match the one in
    // memories, or the table refuses the access.
    static PaType* InIo(PaType* type) {
        return pa_type_for_il_type(f_make_qualified_type(
            type->IlType(), tq_memory_attribute | (a_type_qualifier_set(2) << 8)));
    }
    // The address of a variable in __io memory.
    GoExprCvm* IoAddress(PaType* type) {
        // The variable and the pointer both use the qualified type. The table looks at the memory
        // of the pointer's target, so a plain pointer type here would make the operators
        // unsupported.
        GoVar* v = Variable(InIo(type), false, "port");
        return GoCvm::NewVarAddr(v, InIo(type)->PointerTo());
    }
    GoBitCvm* BitLoad(PaType* type) {
        return GoCvm::CreateBit(GoCvm::kBitLoad, type, 0, 3, IoAddress(type), nullptr, nullptr);
    }
    // Differs from BitLoad in the operator and in the value operand, which a load leaves null. The
    // value may be a whole expression; the MAXQ rule for constants looks inside it.
    GoBitCvm* BitStore(PaType* type, GoExprCvm* value) {
        return GoCvm::CreateBit(GoCvm::kBitStore, type, 0, 3, IoAddress(type), value, nullptr);
    }
    // value | c
    GoExprCvm* OrConstant(int64_t c) { return GoCvm::NewOr(Load(Variable(U8())), Const(c, U8())); }

    // Takes ownership of a node that never becomes part of a function body. The test passes the
    // root of the expression and goes on using plain pointers to it while the result lives.
    std::unique_ptr<GoCvm> Keep(GoCvm* node) { return std::unique_ptr<GoCvm>(node); }

    // The MAXQ control that the setup of this test program gave the
    // optimizer main.
    static TGoTargetControl& Maxq() {
        // The settings hand out the base class, so the cast also checks that the MAXQ control is
        // the one installed.
        auto* control =
            dynamic_cast<TGoTargetControl*>(&GoMain::Instance().TargetSettings().TargetControl());
        EXPECT_NE(control, nullptr);
        return *control;
    }
};

// An access is supported when three things hold for its operator: the class of the type is
// registered, the address is a pointer, and the pointer's memory is registered. The expectations
// break these conditions one at a time.
TEST_F(TargetTest, OperatorTable) {
    GoTargetSettingsImpl settings;
    PaType* ioPointer = InIo(U8())->PointerTo();
    EXPECT_FALSE(settings.Supports(GoCvm::kBitLoad, U8(), ioPointer)) << "never registered";
    GeBitVector classes, memories;
    classes.Set(U8()->Parst());
    memories.Set(2);
    settings.SetOperator(GoCvm::kBitLoad, classes, memories);
    EXPECT_EQ(settings.HasBitFieldOperators(), 1);
    EXPECT_EQ(settings.HasMemoryOperators(), 0) << "a bit-field load alone";
    EXPECT_TRUE(settings.Supports(GoCvm::kBitLoad, U8(), ioPointer));
    EXPECT_FALSE(settings.Supports(GoCvm::kBitLoad, U8(), U8())) << "no pointer";
    EXPECT_FALSE(settings.Supports(GoCvm::kBitLoad, U8(), U8()->PointerTo())) << "other memory";
    // The memory is right here, but only the class of U8 was set.
    EXPECT_FALSE(settings.Supports(GoCvm::kBitLoad, S32(), InIo(S32())->PointerTo()));
    // Entries are kept per operator, so registering the load says nothing about the store.
    EXPECT_FALSE(settings.Supports(GoCvm::kBitStore, U8(), ioPointer));
    // Classes and memories can also be registered in separate calls. Until both are there the
    // store stays unsupported, although the summary flag already reports a memory operator.
    settings.AddOperatorClass(GoCvm::kBitStore, U8()->Parst());
    EXPECT_FALSE(settings.Supports(GoCvm::kBitStore, U8(), ioPointer)) << "no memories yet";
    EXPECT_EQ(settings.HasMemoryOperators(), 1) << "a store sets both";
    settings.SetOperatorMemories(GoCvm::kBitStore, memories);
    EXPECT_TRUE(settings.Supports(GoCvm::kBitStore, U8(), ioPointer));
}

TEST_F(TargetTest, SwitchesFeaturesRoutinesAndWords) {
    GoTargetSettingsImpl settings;
    settings.SetDefaultSwitch(31);
    // Clearing number -1 must leave switches 0 to 30 alone. The loop also shows that these start
    // set, since nothing here sets them.
    settings.ClearDefaultSwitch(-1);
    for (int n = 0; n <= 30; ++n)
        EXPECT_EQ(settings.DefaultSwitches().Get(n), 1) << n;

    EXPECT_EQ(settings.GoalSwitch(true) + settings.GoalSwitch(false), 0);
    // Feature 4 is held twice, once for size and once in general. The size one answers
    // GoalSwitch(false), the general one GoalSwitch(true), and setting one leaves the other as it
    // was.
    settings.EnableSizeFeature(4);
    EXPECT_EQ(settings.GoalSwitch(false), 1);
    EXPECT_EQ(settings.GoalSwitch(true), 0);
    settings.EnableFeature(4);
    EXPECT_EQ(settings.GoalSwitch(true), 1);
    EXPECT_EQ(settings.FlipFloatJumps(), 0);
    settings.EnableFeature(7);
    EXPECT_EQ(settings.FlipFloatJumps(), 1);

    // FindRoutine reports success by its result and the kind through the reference. The kind has a
    // meaning only after true, hence the ASSERT before it is compared.
    int32_t kind = -1;
    EXPECT_FALSE(settings.FindRoutine(5, kind));
    settings.SetRoutine(5, 16);
    ASSERT_TRUE(settings.FindRoutine(5, kind));
    EXPECT_EQ(kind, 16);

    EXPECT_FALSE(settings.IsPragmaWord("fast"));
    settings.AddPragmaWord("fast");
    EXPECT_TRUE(settings.IsPragmaWord("fast"));
    // Words match as a whole: neither a shorter beginning nor a longer word counts as the
    // registered one.
    EXPECT_FALSE(settings.IsPragmaWord("fas"));
    EXPECT_FALSE(settings.IsPragmaWord("faster"));

    EXPECT_EQ(settings.HasLoopIdioms(), 0);
    // The descriptor passed in is a temporary that is gone after this statement. The returned
    // pointer is read afterwards, so it has to point to the copy kept by the settings.
    const GoLoopIdiomDescriptor* stored =
        settings.AddLoopIdiom(GoLoopIdiomDescriptor(5, 77, 1, 1, 3, 11));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Routine(), 77u);
    EXPECT_EQ(settings.HasLoopIdioms(), 1);
    EXPECT_EQ(Errors([&] { settings.AddLoopIdiom(GoLoopIdiomDescriptor(12, 1, 1, 1, 1, 1)); }),
              "[CoreUtil/General]: GoTargetSettings::AddLoopIdiom: idiom kind 12 out of range");
    EXPECT_EQ(settings.TargetQuery(GoCvm::kLoad, 3), 1) << "the default misaligned method";
}

// The first counted control replaces none of its kind, so the count stays 0. The second deletes
// the first and makes it 1, and the end of the block deletes the second and makes it 2.
TEST_F(TargetTest, ReplacingTheControlDeletesThePreviousOne) {
    int deleted = 0;
    {
        GoTargetSettingsImpl settings;
        // The settings take over the raw pointer; the test must not delete it or pass it to a
        // second owner.
        settings.SetTargetControl(new CountedControl(&deleted));
        EXPECT_EQ(deleted, 0);
        settings.SetTargetControl(new CountedControl(&deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2) << "the settings own their control";
}

// Questions that a target has to answer for itself report an error in the base class, while the
// others have quiet defaults. Errors runs the lambda and returns the text reported meanwhile.
TEST_F(TargetTest, DefaultReportsAndForwarding) {
    GoTargetControl control;
    EXPECT_EQ(Errors([&] { control.MemoryForConstants(); }),
              "[GoTargetControl::MemoryForConstants]: Must override this function!");
    EXPECT_EQ(Errors([&] { control.IndirectOffsetRange(U8(), nullptr); }),
              "[GoTargetControl::IndirectOffsetRange]: Must override this if enabling eitherCSE "
              "Pointer ranges or static clustering.");
    EXPECT_FALSE(control.RewritesOperators()) << "no call rewriting by default";

    // The caller owns the advanced control, which refers back to the control that made it. As the
    // later local it is destroyed first, so that reference stays valid.
    std::unique_ptr<GoTargetControlAdvanced> advanced(
        control.CreateAdvanced(&functionSymbol_, true, 6));
    EXPECT_EQ(&advanced->Control(), &control);
    EXPECT_EQ(advanced->FunctionSymbol(), &functionSymbol_);
    EXPECT_TRUE(advanced->SizeGoal());
    EXPECT_EQ(advanced->Level(), 6);
    EXPECT_EQ(Errors([&] { advanced->GetUnalignedAccessIntrinsic(GoCvmAdapter(), U8(), U8()); }),
              "[GoTargetControlAdvanced::GetUnalignedAccessIntrinsic]: Must override this "
              "function!");
    PaSymbol* routine = nullptr;
    EXPECT_FALSE(advanced->ClampRoutine(routine, GoCvmAdapter(), GoCvmAdapter(), 0, 10));
    // The default hands back its first argument.
    EXPECT_EQ(advanced->Pass37(7, 8), 7u);
}

TEST_F(TargetTest, CheapMultiplicationAndDivision) {
    GoTargetControl control;
    GoVar* x = Variable(S16());
    GoVar* u = Variable(U16());
    GoVar* f = Variable(Float());
    auto mul = Keep(GoCvm::NewMul(Load(x), Const(9, S16())));
    // An unsigned quotient by 8 is a plain shift by 3, a signed one is not: -1 / 8 is 0, but -1 >>
    // 3 is -1. The base control therefore tells the two apart, while MAXQ accepts both.
    auto signedDiv = Keep(GoCvm::NewBinary(GoCvm::kDiv, Load(x), Const(8, S16())));
    auto unsignedDiv = Keep(GoCvm::NewBinary(GoCvm::kDiv, Load(u), Const(8, U16())));
    auto floatMul = Keep(GoCvm::NewMul(Load(f), Load(f)));
    EXPECT_TRUE(control.IsCheapMulDiv(mul.get()));
    EXPECT_FALSE(control.IsCheapMulDiv(signedDiv.get()));
    EXPECT_TRUE(control.IsCheapMulDiv(unsignedDiv.get()));
    EXPECT_FALSE(control.IsCheapMulDiv(floatMul.get()));

    // MAXQ: by a constant below 9, whatever the signedness.
    TGoTargetControl& maxq = Maxq();
    auto by8 = Keep(GoCvm::NewMul(Load(x), Const(8, S16())));
    // Read as unsigned, -1 has all its bits set and lies far above the limit of 9. A signed
    // comparison would wrongly take it as small.
    auto minus1 = Keep(GoCvm::NewMul(Load(x), Const(-1, S16())));
    EXPECT_TRUE(maxq.IsCheapMulDiv(by8.get()));
    EXPECT_FALSE(maxq.IsCheapMulDiv(mul.get()));
    EXPECT_TRUE(maxq.IsCheapMulDiv(signedDiv.get()));
    EXPECT_FALSE(maxq.IsCheapMulDiv(minus1.get())) << "taken as unsigned";
    EXPECT_FALSE(maxq.IsCheapMulDiv(floatMul.get()));
}

TEST_F(TargetTest, MaxqBitFieldStoresOfConstants) {
    TGoTargetControl& maxq = Maxq();
    // The low byte of the constant decides. 256, 512 and -256 end in a zero byte and are refused
    // like 0, while 0x1FF ends in 0xFF and -128 in 0x80, so both pass.
    struct Case {
        int64_t constant;
        bool accepted;
    } cases[] = {{0, false},  {256, false}, {512, false}, {200, true},   {1, true},
                 {128, true}, {-1, true},   {-128, true}, {0x1FF, true}, {-256, false}};
    for (const Case& c : cases) {
        auto store = Keep(BitStore(U8(), OrConstant(c.constant)));
        EXPECT_EQ(maxq.AcceptsExpression(kBeBitStore, store.get()), c.accepted) << c.constant;
    }
    // The constant one level further down: x | (y & 0).
    auto nested =
        Keep(BitStore(U8(), GoCvm::NewOr(Load(Variable(U8())),
                                         GoCvm::NewAnd(Load(Variable(U8())), Const(0, U8())))));
    // The search for a constant does not stop at the operands of the or; the zero below the and is
    // found too.
    EXPECT_FALSE(maxq.AcceptsExpression(kBeBitStore, nested.get()));
    // Without a constant the store is accepted.
    auto plain = Keep(BitStore(U8(), GoCvm::NewOr(Load(Variable(U8())), Load(Variable(U8())))));
    EXPECT_TRUE(maxq.AcceptsExpression(kBeBitStore, plain.get()));
    // The base control has no such rule: the table decides.
    GoTargetControl base;
    // This is the same kind of store that MAXQ refuses in the first case above, so the difference
    // comes from its override.
    auto zero = Keep(BitStore(U8(), OrConstant(0)));
    EXPECT_TRUE(base.AcceptsExpression(kBeBitStore, zero.get()));
    // A bit-field store outside __io memory: the table refuses.
    GoVar* v = Variable(U8());
    // The constant 200 passes in __io memory, so the memory alone must cause the refusal.
    auto elsewhere =
        Keep(GoCvm::CreateBit(GoCvm::kBitStore, U8(), 0, 3, Address(v), OrConstant(200), nullptr));
    EXPECT_FALSE(maxq.AcceptsExpression(kBeBitStore, elsewhere.get()));
}

TEST_F(TargetTest, MaxqTypeQuestionsAndRewriting) {
    TGoTargetControl& maxq = Maxq();
    // These two class numbers are the ones MAXQ refuses as narrow types. The checks tie the names
    // S8 and U8 to the numbers 1 and 2.
    EXPECT_EQ(S8()->Parst(), 1);
    EXPECT_EQ(U8()->Parst(), 2);
    EXPECT_FALSE(maxq.AcceptsNarrowType(GoCvmAdapter(), S8()));
    EXPECT_FALSE(maxq.AcceptsNarrowType(GoCvmAdapter(), U8()));
    EXPECT_TRUE(maxq.AcceptsNarrowType(GoCvmAdapter(), S16()));
    EXPECT_TRUE(GoTargetControl().AcceptsNarrowType(GoCvmAdapter(), U8()));
    // Query27: true without a data view or from 16 bytes on.
    a_type* routine = alloc_type(tk_routine);
    routine->variant.routine.return_type = get_void_type();
    EXPECT_TRUE(maxq.Query27(0, pa_type_for_il_type(routine)));
    // Four bytes with a data view is the negative case between the two positive ones.
    EXPECT_FALSE(maxq.Query27(0, S32()));
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = get_integer_type(ik_unsigned_char);
    // Sixteen elements of one byte meet the bound exactly. The size is set by hand below because
    // the type is assembled field by field.
    array->variant.array.number_of_elements = 16;
    array->size = 16;
    EXPECT_TRUE(maxq.Query27(0, pa_type_for_il_type(array)));
    // Every node passes the rewriter, which rewrites none.
    EXPECT_TRUE(maxq.RewritesOperators());
    auto mul = Keep(GoCvm::NewMul(Load(Variable(S32())), Load(Variable(S32()))));
    PaSymbol* callee = nullptr;
    PaType* type = nullptr;
    // These receive the rewriter's answer. It returns false, so their values are not looked at.
    int a = 0, b = 0, c = 0;
    uint8_t swap = 0;
    EXPECT_FALSE(maxq.RewriteQuery(mul.get(), callee, type, a, b, c, swap));
}

TEST_F(TargetTest, FieldTests) {
    GoTargetControl control;
    // A bit-field load compared with 0: the mask must cover the whole value.
    auto compare = Keep(GoCvm::NewCompare(GoCvm::kEq, 0, BitLoad(U8()), Const(0, U8())));
    // The test record holds the load and not the comparison, so the control has to reach the
    // constant and the comparison kind from the load. The compare must stay alive as long as the
    // adapter is used.
    GoCvmAdapter load(compare->Op1());
    struct Case {
        int32_t mask;
        // Both -1 and 0xFF stand for the full byte. 0x7F leaves out the top bit, and 0xFFFF is
        // refused as well, so covering more than the value does not count as a match.
        bool accepted;
    } cases[] = {{-1, true}, {0xFF, true}, {0x7F, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        GoFieldTest test{load, kBeBitLoad, c.mask, 0};
        EXPECT_EQ(control.AcceptsFieldTest(test, nullptr), c.accepted) << c.mask;
    }
    // A plain (signed) integer needs the mask -1.
    auto signedCompare = Keep(GoCvm::NewCompare(GoCvm::kEq, 0, BitLoad(S8()), Const(0, S8())));
    GoFieldTest signedTest{GoCvmAdapter(signedCompare->Op1()), kBeBitLoad, 0xFF, 0};
    EXPECT_FALSE(control.AcceptsFieldTest(signedTest, nullptr));
    // Same load, now with the one mask that a signed type accepts, so the mask alone changes the
    // answer.
    signedTest.sizeOrMask = -1;
    EXPECT_TRUE(control.AcceptsFieldTest(signedTest, nullptr));
    // Compared with 1 it must be a greater-or-equal test.
    auto withOne = Keep(GoCvm::NewCompare(GoCvm::kEq, 0, BitLoad(U8()), Const(1, U8())));
    // For an unsigned value x >= 1 means the same as x != 0, which makes it a test against zero. x
    // == 1 is not such a test, and it is refused even with the full mask.
    GoFieldTest oneTest{GoCvmAdapter(withOne->Op1()), kBeBitLoad, -1, 0};
    EXPECT_FALSE(control.AcceptsFieldTest(oneTest, nullptr));
    // A kind the table does not know.
    GoFieldTest otherKind{load, 14, -1, 0};
    // The same load and mask pass above with kBeBitLoad, so the kind is what fails here.
    EXPECT_FALSE(control.AcceptsFieldTest(otherKind, nullptr));
}

TEST_F(TargetTest, ConstantsInRange) {
    GoTargetControl control;
    auto two = Keep(GoCvm::NewAdd(Const(1, S16()), Const(2, S16())));
    GoCvmAdapter a(two->Op1()), b(two->Op2());
    // With two constants the width does not matter: the 16-bit pair is accepted for a 32-bit type.
    EXPECT_TRUE(control.IsConstantInRange(a, b, S32())) << "two constants";
    auto bools = Keep(GoCvm::NewAdd(Const(1, Bool()), Const(0, Bool())));
    // A bool takes one byte, so the pair fits U8 but not the two bytes of S16.
    EXPECT_FALSE(control.IsConstantInRange(bools->Op1(), bools->Op2(), S16()))
        << "bool constants are sized";
    EXPECT_TRUE(control.IsConstantInRange(bools->Op1(), bools->Op2(), U8()));
    // With a load on one side, the type may be no wider than the operands: one and two bytes pass,
    // four do not.
    auto loads = Keep(GoCvm::NewAdd(Load(Variable(S16())), Const(0, S16())));
    EXPECT_TRUE(control.IsConstantInRange(loads->Op1(), loads->Op2(), S8()));
    EXPECT_TRUE(control.IsConstantInRange(loads->Op1(), loads->Op2(), U16()));
    EXPECT_FALSE(control.IsConstantInRange(loads->Op1(), loads->Op2(), S32()));
}

TEST_F(TargetTest, ClusterKeysOfVariables) {
    GoTargetControl control;
    GoVar* v = Variable(U8(), false, "plain");
    EXPECT_EQ(Errors([&] { control.ClusterKey(v->Symbol(), 0); }),
              "[GoTargetControl::ClusterKey]: Symbol not defined");
    // Without a back end no segment has a name: no-init data -1, constants
    // -2, anything else -3.
    DefinedVariable variable(U8(), false, false);
    // Read-only and no-init are set one at a time, so each negative key can be traced to a single
    // property.
    DefinedVariable constant(U8(), true, false);
    DefinedVariable noInit(U8(), false, true);
    EXPECT_EQ(control.ClusterKey(&variable, 0), -3);
    EXPECT_EQ(control.ClusterKey(&constant, 0), -2);
    EXPECT_EQ(control.ClusterKey(&noInit, 0), -1);
    // Defined symbols must get their keys without any report, unlike the plain variable above.
    EXPECT_EQ(Errors(), "");
    // Segment names get keys in first-seen order.
    int32_t first = GoClusterKeyOfSegment("SEG_A");
    // The keys are compared with the first one and not with fixed numbers, since they come from a
    // list shared by all callers of this function.
    EXPECT_EQ(GoClusterKeyOfSegment("SEG_B"), first + 1);
    EXPECT_EQ(GoClusterKeyOfSegment("SEG_A"), first);
}

// The control has no settings of its own: its answer follows switch 6 in the settings of the
// optimizer main.
TEST_F(TargetTest, DefaultSwitchSixDecidesEarlyCallTemporaries) {
    GoTargetControl control;
    GoTargetSettingsImpl& settings = GoMain::Instance().TargetSettings();
    EXPECT_TRUE(control.NoEarlyCallTemporaries(0, 0));
    settings.ClearDefaultSwitch(6);
    EXPECT_FALSE(control.NoEarlyCallTemporaries(0, 0));
    // These settings outlive the test, so the switch must be set again for the tests that run
    // later.
    settings.SetDefaultSwitch(6);
}

} // namespace
