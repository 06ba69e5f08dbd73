// The hand-over of a function's trees to the back end, read through a
// recording tree factory, and the operator-to-call rewriting.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoOutput.h"
#include "optimizer/GoOutputCvmToCallTransformer.h"
#include "optimizer/RecordingCvmFactory.h"
#include "optimizer/TGoTargetControl.h"

#include <gtest/gtest.h>

namespace cvmtest {
namespace {

class OutputTest : public FlowTest {
protected:
    // Hands the body over with the parameters; the recorded log.
    std::string HandOver(const std::vector<PaSymbol*>& parameters = {}, uint8_t switch7 = 1,
                         uint8_t switch8 = 0, size_t forests = 1) {
        GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
        function_->SetInput(entry_, parameters, settings, 0, {}, 0);
        body_.SetFirst(nullptr);
        GoOptimizeSettings defaults(GoOptimizeSettings::kLow, GoOptimizeSettings::kSize, {});
        GoOutput output(&factory_, nullptr, switch7, switch8, function_.get(), defaults);
        std::vector<BeCvmForest*> made = output.Generate(function_.get());
        EXPECT_EQ(made.size(), forests);
        return factory_.Log();
    }

    TestVariable* Parameter(PaType* type, const char* name) {
        symbols_.push_back(std::make_unique<TestVariable>(type, true, name));
        return symbols_.back().get();
    }

    RecordingCvmFactory factory_;
};

TEST_F(OutputTest, EntryAndExitGiveOneTreeAndOneBlock) {
    Exit();
    EXPECT_EQ(HandOver(), "forest f level 9 mode 0 main 1 split 1|parameters end|tree op11(-,-)|end 0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(OutputTest, BackEndKinds) {
    struct Case {
        int32_t cvm;
        int32_t backEnd;
    };
    const Case cases[] = {{0, 0},   {6, 6},   {7, 8},   {8, 7},   {9, 9},   {34, 34}, {35, 88},
                          {36, 35}, {37, 36}, {38, 89}, {39, 37}, {40, 38}, {41, 39}, {44, 42},
                          {46, 44}, {47, 46}, {54, 53}, {58, 58}, {59, 71}, {73, 85}, {74, 59},
                          {77, 62}, {78, 68}, {81, 63}, {82, 64}, {84, 86}, {86, 65}, {88, 67}};
    for (const Case& c : cases)
        EXPECT_EQ(GoCvm::MapKind(c.cvm), c.backEnd) << c.cvm;
    EXPECT_EQ(Errors(), "");
    for (int32_t kind : {45, 83, 89})
        EXPECT_EQ(Errors([&] { GoCvm::MapKind(kind); }),
                  "[CoreUtil/General]: Illegal CVM (" + std::to_string(kind) + ")");

    GoVar* local = Variable(S16(), true, "l");
    GoVar* global = Variable(S16(), false, "g");
    std::unique_ptr<GoCvm> localAddress(GoCvm::NewVarAddrTyped(Maker(), local->Symbol(),
                                                               PointerTo(S16()), 1));
    std::unique_ptr<GoCvm> globalAddress(Address(global));
    EXPECT_EQ(GoCvm::MapNodeKind(localAddress.get()), 43);
    EXPECT_EQ(GoCvm::MapNodeKind(globalAddress.get()), 40);
}

// Members split off a structure still address the structure's words, so
// they name the structure's location (and keep it live); a variable of its
// own keeps its own.
TEST_F(OutputTest, SplitMembersNameTheirStructuresLocation) {
    GoVar* whole = Variable(S32(), true, "s");
    GoVar* other = Variable(S32(), true, "t");
    GoVar::Sub* high = Vars().NewVariable(whole, S16(), "hi", 2);
    GoVar::Sub* inner = Vars().NewVariable(high, S16(), "lo", 0);
    GoOutputLocationMap locations(&factory_, 1);
    BeLocation* member = locations.LocationOf(high);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(locations.LocationOf(whole), member);
    EXPECT_EQ(locations.LocationOf(inner), member);
    EXPECT_NE(locations.LocationOf(other), member);
}

// Jumps are exchanged, a block ends after each jump and before a label that
// is reached by falling through; a label nobody targets is left out.
TEST_F(OutputTest, JumpsLabelsAndBlocks) {
    GoVar* v = Variable(S16(), false, "v");
    GoLabelCvm* target = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kLt, 0, Load(v), Const(1, S16())), target);
    Statement(Store(v, Const(2, S16())));
    AddLabel(target);
    AddLabel(GoCvm::NewLabel());
    Exit();
    EXPECT_EQ(HandOver(),
              "forest f level 9 mode 0 main 1 split 1|parameters end"
              "|tree jump7(L1,op35(ind48{v/r}(&40:v/r,-),1))|end 0"
              "|tree op47(assign49{v/r}(&40:v/r,2),-)|end 0"
              "|tree L1|tree op11(-,-)|end 0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(OutputTest, UnknownKindIsReportedAndLeftOut) {
    GoVar* a = Variable(S16(), false, "a");
    GoVar* b = Variable(S16(), false, "b");
    Statement(GoCvm::NewBinaryTyped(GoCvm::kLogAnd, S16(), Load(a), Load(b)));
    Exit();
    EXPECT_EQ(Errors([&] { HandOver(); }), "[CoreUtil/General]: Illegal CVM (78)");
    EXPECT_EQ(factory_.Log(), "forest f level 9 mode 0 main 1 split 1|parameters end");
}

TEST_F(OutputTest, BooleansBecomeZeroOrOne) {
    GoVar* b = Variable(Bool(), false, "b");
    GoVar* r = Variable(Bool(), false, "r");
    GoVar* n = Variable(S16(), false, "n");
    GoVar* u = Variable(U16(), false, "u");
    // ~(b + b): masked first; ~b and ~(one-bit field): flipped directly.
    GoExprCvm* sum = GoCvm::NewBinaryTyped(GoCvm::kAdd, Bool(), Load(b), Load(b));
    Statement(Store(r, GoCvm::NewBinaryTyped(GoCvm::kCompl, Bool(), sum, nullptr)));
    Statement(Store(r, GoCvm::NewBinaryTyped(GoCvm::kCompl, Bool(), Load(b), nullptr)));
    GoExprCvm* bit = GoCvm::CreateBit(GoCvm::kBitLoad, U8(), 3, 1, Address(n), nullptr, nullptr);
    Statement(Store(r, GoCvm::NewBinaryTyped(GoCvm::kCompl, Bool(), bit, nullptr)));
    // (bool)n is masked; (unsigned)(bool)field keeps only the outer conversion.
    Statement(Store(r, GoCvm::NewCast(Load(n), Bool(), 1)));
    GoExprCvm* field = GoCvm::CreateBit(GoCvm::kBitLoad, U8(), 0, 1, Address(n), nullptr, nullptr);
    Statement(Store(u, GoCvm::NewCast(GoCvm::NewCast(field, Bool(), 1), U16(), 1)));
    Exit();
    EXPECT_EQ(HandOver(),
              "forest f level 9 mode 0 main 1 split 1|parameters end"
              "|tree op47(assign49{r/r}(&40:r/r,"
              "op30(op28(op14(ind48{b/r}(&40:b/r,-),ind48{b/r}(&40:b/r,-)),1),1)),-)"
              "|tree op47(assign49{r/r}(&40:r/r,op30(ind48{b/r}(&40:b/r,-),1)),-)"
              "|tree op47(assign49{r/r}(&40:r/r,op30(bit42[3,1]{n/r}(&40:n/r,-),1)),-)"
              "|tree op47(assign49{r/r}(&40:r/r,op28(cast(ind48{n/r}(&40:n/r,-)),1)),-)"
              "|tree op47(assign49{u/r}(&40:u/r,cast(bit42[0,1]{n/r}(&40:n/r,-))),-)"
              "|tree op11(-,-)|end 0");
    EXPECT_EQ(Errors(), "");
}

// A function that only returns what a thunk call gives for its own
// parameters is split: it calls a wrapper, which holds the thunk call.
TEST_F(OutputTest, ThunkForwardIsSplitAroundAWrapper) {
    TestVariable* a = Parameter(S16(), "a");
    GoVar* variable = Vars().FindOrCreate(a, 0);
    TestFunction g("g");
    GoExprCvm* arguments = GoCvm::NewArg(GoCvm::NewArgListEnd(), Load(variable));
    GoExprCvm* call = GoCvm::NewThunkCall(nullptr, S16(), GoCvm::NewFuncAddr(&g, PointerTo(S16())),
                                          arguments, nullptr);
    Add(GoCvm::NewReturnValue(call));
    Exit();
    std::string log = HandOver({a}, 1, 0, 2);
    EXPECT_EQ(log, "forest f level 9 mode 1 main 1 split 0|parameter a 0 register|parameters end"
                   "|tree op46(call5(fn:cvr wrapper 0,op44(op2(-,-),ind48{p:a}(&43:p:a,-))),-)"
                   "|forest cvr wrapper 0 level 9 mode 1 main 0 split 1"
                   "|parameter a 0 register|parameters end"
                   "|tree op46(call5(fn:g,op44(op2(-,-),ind48{p:a}(&43:p:a,-))),-)"
                   "|tree op11(-,-)|end 0");
    EXPECT_EQ(Errors(), "");
}

// A thunk call's argument that is no plain load of a parameter is stored
// into the parameter it is passed for, the first argument into the first
// parameter, and the call passes that parameter on.
TEST_F(OutputTest, ComputedThunkArgumentsGoToTheirOwnParameters) {
    TestVariable* a = Parameter(S16(), "a");
    TestVariable* b = Parameter(S16(), "b");
    GoVar* first = Vars().FindOrCreate(a, 0);
    GoVar* second = Vars().FindOrCreate(b, 0);
    TestFunction g("g");
    GoExprCvm* arguments =
        GoCvm::NewArg(GoCvm::NewArg(GoCvm::NewArgListEnd(), Load(second)),
                      GoCvm::NewBinaryTyped(GoCvm::kAdd, S16(), Load(first), Const(4, S16())));
    GoExprCvm* call = GoCvm::NewThunkCall(nullptr, S16(), GoCvm::NewFuncAddr(&g, PointerTo(S16())),
                                          arguments, nullptr);
    Statement(Store(first, Const(1, S16())));
    Add(GoCvm::NewReturnValue(call));
    Exit();
    std::string log = HandOver({a, b}, 1, 0, 1);
    EXPECT_NE(log.find("|tree op47(assign49{p:a}(&43:p:a,op14(ind48{p:a}"), std::string::npos)
        << log;
    EXPECT_NE(log.find("call5(fn:g,op44(op44(op2(-,-),ind48{p:b}(&43:p:b,-)),"
                       "ind48{p:a}(&43:p:a,-)))"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("assign49{p:b}"), std::string::npos) << log;
    EXPECT_EQ(Errors(), "");
}

// A call built in a scope writes what its callee may read or write; an
// intrinsic sqrt writes errno alone.
TEST_F(OutputTest, CallsCarryTheirEffects) {
    GoScopeImpl scope;
    GoVar* v = Variable(S16(), false, "v");
    GoVar* error = Variable(S16(), false, "errno");
    GoVar* f = Variable(Float(), false, "f");
    TestFunction sqrtRoutine("sqrt", true);
    TestFunction other("other");
    auto call = [&](TestFunction* callee, GoExprCvm* argument) {
        return GoCvm::NewFCall(nullptr, Float(), GoCvm::NewFuncAddr(callee, PointerTo(Float())),
                               GoCvm::NewArg(GoCvm::NewArgListEnd(), argument), nullptr, &scope,
                               nullptr);
    };
    Statement(Store(f, call(&sqrtRoutine, Load(f))));
    Statement(call(&other, Load(v)));
    Exit();
    (void)error;
    EXPECT_EQ(HandOver(), "forest f level 9 mode 0 main 1 split 1|parameters end"
                          "|tree op47(assign49{f/r}(&40:f/r,call3(fn:sqrt,"
                          "op44(op2(-,-),ind48{f/r}(&40:f/r,-))) sets null{errno/r}),-)"
                          "|tree op47(call3(fn:other,op44(op2(-,-),ind48{v/r}(&40:v/r,-)))"
                          " sets null{v/r,errno/r,f/r},-)"
                          "|tree op11(-,-)|end 0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(OutputTest, ReplacingAMissingThunkCallIsReported) {
    GoVar* v = Variable(S16(), false, "v");
    std::unique_ptr<GoRootCvm> root(GoCvm::NewExprStatement(Load(v)));
    GoExprCvm* replacement = Const(1, S16());
    EXPECT_EQ(Errors([&] { GoOutput::ReplaceThunkCall(root.get(), replacement); }),
              "[GoOutput - ReplaceThunkCall:]: Missing ThunkCall cvm");
    EXPECT_EQ(root->Op1()->Kind(), GoCvm::kLoad);
    delete replacement;
}

// The MAXQ target is asked about every node and changes none.
TEST_F(OutputTest, MaxqRewritesNoOperator) {
    auto* maxq =
        dynamic_cast<TGoTargetControl*>(&GoMain::Instance().TargetSettings().TargetControl());
    ASSERT_NE(maxq, nullptr);
    EXPECT_TRUE(maxq->RewritesOperators());
    GoVar* x = Variable(S32(), false, "x");
    GoVar* y = Variable(S32(), false, "y");
    GoVar* f = Variable(Float(), false, "f");
    GoLabelCvm* end = GoCvm::NewLabel();
    Statement(Store(x, GoCvm::NewBinaryTyped(GoCvm::kDiv, S32(), Load(x), Load(y))));
    Statement(Store(f, GoCvm::NewBinaryTyped(GoCvm::kMul, Float(), Load(f), Load(f))));
    Jump(GoCvm::kJumpIfFalse, GoCvm::NewCompare(GoCvm::kEq, 0, Load(x), Const(3, S32())), end);
    Statement(Store(y, GoCvm::NewCast(Load(f), S32(), 1)));
    AddLabel(end);
    Exit();
    GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
    function_->SetInput(entry_, {}, settings, 0, {}, 0);
    body_.SetFirst(nullptr);
    GoCvmList& list = function_->Statements();
    std::vector<std::unique_ptr<GoExprCvm>> before;
    size_t roots = 0;
    for (GoRootCvm* root = list.First(); root; root = root->NextIn(list.First()), ++roots)
        before.emplace_back(root->Op1() ? root->Op1()->Clone(Maker()) : nullptr);

    GoOutputLocationMap locations(&factory_, 1);
    GoOutputCallSetMap callSets;
    GoOutputCvmToCallTransformer transformer(&factory_, nullptr, function_.get(), locations,
                                             callSets);
    transformer.RewriteFunction(function_.get());
    size_t n = 0;
    for (GoRootCvm* root = list.First(); root; root = root->NextIn(list.First()), ++n) {
        ASSERT_LT(n, before.size());
        if (before[n])
            EXPECT_TRUE(root->Op1() && root->Op1()->Equals(before[n].get())) << n;
        else
            EXPECT_EQ(root->Op1(), nullptr) << n;
    }
    EXPECT_EQ(n, roots);
    EXPECT_TRUE(callSets.empty());
    EXPECT_EQ(factory_.Log(), "");
    EXPECT_EQ(Errors(), "");
}

// A target that turns every node of one kind (an equality unless told
// otherwise) into a call of a routine taking both operands by value and
// giving its result in the given style.
class EqualityRoutine : public GoTargetControl {
public:
    explicit EqualityRoutine(PaSymbol* routine, PaType* result,
                             int32_t kind = GoCvmAdapter::kEqual, int resultStyle = 0)
        : routine_(routine), result_(result), kind_(kind), resultStyle_(resultStyle) {}
    bool RewritesOperators() override { return true; }
    bool RewriteQuery(GoCvmAdapter node, PaSymbol*& routine, PaType*& resultType,
                      int& resultStyle, int& op1Style, int& op2Style, uint8_t& swap) override {
        asked.push_back(node.Kind());
        if (node.Kind() != kind_)
            return false;
        routine = routine_;
        resultType = result_;
        resultStyle = resultStyle_;
        op1Style = op2Style = 0;
        swap = 0;
        return true;
    }
    std::vector<int32_t> asked;

private:
    PaSymbol* routine_;
    PaType* result_;
    int32_t kind_;
    int resultStyle_;
};

TEST_F(OutputTest, RewrittenComparisonUnderAJumpIsTestedAgainstZero) {
    TGoTargetControl* maxq =
        dynamic_cast<TGoTargetControl*>(&GoMain::Instance().TargetSettings().TargetControl());
    ASSERT_NE(maxq, nullptr);
    const TaTargetConfig& config = maxq->Config();
    TestFunction routine("__eq");
    auto* target = new EqualityRoutine(&routine, S16());
    GoMain::Instance().TargetSettings().SetTargetControl(target);

    GoVar* x = Variable(S16(), false, "x");
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, GoCvm::NewCompare(GoCvm::kEq, 0, Load(x), Const(3, S16())), end);
    AddLabel(end);
    Exit();
    GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
    function_->SetInput(entry_, {}, settings, 0, {}, 0);
    body_.SetFirst(nullptr);
    GoOutputLocationMap locations(&factory_, 1);
    GoOutputCallSetMap callSets;
    GoOutputCvmToCallTransformer transformer(&factory_, nullptr, function_.get(), locations,
                                             callSets);
    transformer.RewriteFunction(function_.get());
    std::vector<int32_t> asked = target->asked;
    GoMain::Instance().TargetSettings().SetTargetControl(new TGoTargetControl(config));

    // Every node in evaluation order: the address, the load, the constant,
    // the comparison.
    EXPECT_EQ(asked, (std::vector<int32_t>{40, 48, 39, 37}));
    GoRootCvm* jump = function_->Statements().First()->Next();
    ASSERT_EQ(jump->Kind(), GoCvm::kJumpIfFalse);
    GoExprCvm* test = jump->Op1();
    ASSERT_EQ(test->Kind(), GoCvm::kNe);
    ASSERT_TRUE(test->Op2()->AsConstValue(0, 0));
    GoExprCvm* call = test->Op1();
    ASSERT_EQ(call->Kind(), GoCvm::kFCall);
    EXPECT_EQ(call->Op1()->AsFuncAddr()->Function(), &routine);
    // Arguments B, A: the chain holds the load of x outermost.
    GoExprCvm* outer = call->Op2();
    ASSERT_EQ(outer->Kind(), GoCvm::kArg);
    EXPECT_EQ(outer->Op2()->Kind(), GoCvm::kLoad);
    EXPECT_TRUE(outer->Op1()->Op2()->AsConstValue(3, 0));
    EXPECT_EQ(outer->Op1()->Op1()->Kind(), GoCvm::kArgListEnd);
    EXPECT_EQ(callSets.count(call), 1u);
    EXPECT_EQ(Errors(), "");
}

// A routine that writes the destination of a store tested by a jump: the
// call goes before the jump, and the jump tests what it wrote.
TEST_F(OutputTest, RoutineWritingAStoreUnderAJumpKeepsTheDestination) {
    TGoTargetControl* maxq =
        dynamic_cast<TGoTargetControl*>(&GoMain::Instance().TargetSettings().TargetControl());
    ASSERT_NE(maxq, nullptr);
    const TaTargetConfig& config = maxq->Config();
    TestFunction routine("__mul");
    GoMain::Instance().TargetSettings().SetTargetControl(
        new EqualityRoutine(&routine, S32(), GoBackEndKinds::kMul, 1));

    GoVar* x = Variable(S32(), false, "x");
    GoVar* y = Variable(S32(), false, "y");
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse,
         Store(x, GoCvm::NewBinaryTyped(GoCvm::kMul, S32(), Load(y), Const(3, S32()))), end);
    AddLabel(end);
    Exit();
    GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
    function_->SetInput(entry_, {}, settings, 0, {}, 0);
    body_.SetFirst(nullptr);
    GoOutputLocationMap locations(&factory_, 1);
    GoOutputCallSetMap callSets;
    GoOutputCvmToCallTransformer transformer(&factory_, nullptr, function_.get(), locations,
                                             callSets);
    transformer.RewriteFunction(function_.get());
    GoMain::Instance().TargetSettings().SetTargetControl(new TGoTargetControl(config));

    GoRootCvm* first = function_->Statements().First();
    GoRootCvm* callRoot = first->Next();
    ASSERT_EQ(callRoot->Op1()->Kind(), GoCvm::kFCall);
    GoExprCvm* call = callRoot->Op1();
    EXPECT_EQ(call->Op1()->AsFuncAddr()->Function(), &routine);
    // The result argument, last pushed and so outermost, is x's address.
    GoExprCvm* result = call->Op2()->Op2();
    ASSERT_NE(GoCvm::AddressBase(result), nullptr);
    EXPECT_EQ(GoCvm::AddressBase(result), x);
    GoRootCvm* jump = callRoot->Next();
    ASSERT_EQ(jump->Kind(), GoCvm::kJumpIfFalse);
    GoExprCvm* test = jump->Op1();
    ASSERT_EQ(test->Kind(), GoCvm::kNe);
    ASSERT_EQ(test->Op1()->Kind(), GoCvm::kLoad);
    EXPECT_EQ(GoCvm::AddressBase(test->Op1()->Op1()), x);
    EXPECT_TRUE(test->Op2()->AsConstValue(0, 0));
    EXPECT_EQ(callSets.count(call), 1u);
    EXPECT_EQ(Errors(), "");
}

// Constants passed by address are named by their value; a constant narrower
// than a word gets a name of its own.
TEST_F(OutputTest, NamedConstants) {
    struct Case {
        PaType* type;
        uint32_t low;
        uint32_t high;
        const char* name;
    };
    const Case cases[] = {{U8(), 5, 0, "__Constant_5"},
                          {U8(), 7, 0, "__Constant_7"},
                          {S16(), 0x1a2b, 0, "__Constant_1a2b"},
                          {U32(), 0x12345678, 0, "__Constant_12345678"}};
    for (const Case& c : cases) {
        ASSERT_NE(c.type->SsType(), nullptr) << c.name;
        std::string name;
        EXPECT_EQ(Errors([&] {
                      SsValue value = SsValue::FromInt64(c.type->SsType(), c.low, c.high);
                      name = GoOutputCvmToCallTransformer::ConstantName(value, c.type);
                  }),
                  "");
        EXPECT_EQ(name, c.name);
    }
}

} // namespace
} // namespace cvmtest
