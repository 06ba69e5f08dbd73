// The optimizer main's module run: the order in which code objects reach
// the back end, removal of unreferenced functions, the cluster layout and
// greedy clustering, the inliner's decisions and copies. The back end is a
// double that records what it is handed.

#include "backend/BeInput.h"
#include "backend/BeVariables.h"
#include "backend/BeVariablesTargetDependent.h"
#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoInliner.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoTargetSettings.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Builds small modules by hand from symbol doubles, runs single steps of the module run on them
// and compares the outcome as text. That text is either the objects in list or hand-over order, or
// the log of the recording back end. Cluster writers add to the same log as the input that made
// them, so the order across both is kept. Default switches belong to a shared instance, so they
// are saved before a test and put back after it. Tests that need the call graph set their switches
// first, then build control flow and graph, then run the step.
std::string NameOf(PaSymbol* symbol) {
    return symbol ? symbol->Name() : "?";
}

// Records the members a cluster writer is given, as "name@offset".
class RecordingClusterWriter : public BeVariablesClusterGenerator {
public:
    // Writes into the log of the input that created it, which therefore has to outlive the writer.
    RecordingClusterWriter(BeVariables& variables, BeVariablesTargetDependent& target,
                           std::vector<std::string>& log)
        : BeVariablesClusterGenerator(variables, target), log_(log) {}
    void AddVariable(PaSymbol* symbol, const BeSegmentSnapshot*, uint64_t offset,
                     const std::vector<PaSymbol*>&) override {
        log_.push_back(NameOf(symbol) + "@" + std::to_string(offset));
    }
    OgSegmentPart* Generate() override {
        // Marks where a cluster closes, so that the members of two clusters in a row can be told
        // apart.
        log_.push_back("end");
        return nullptr;
    }

private:
    std::vector<std::string>& log_;
};

// Made before the console starts: the back end's variables register their
// message family.
BeVariables& SharedVariables() {
    // The target is allocated once and not freed, so it stays valid for the variables until the
    // program ends.
    static BeVariablesTargetDependent* target = new BeVariablesTargetDependent;
    static BeVariables variables(target, false);
    return variables;
}
// Nothing reads this name: its initializer is there to make the call during static initialization,
// ahead of the tests.
[[maybe_unused]] BeVariables& gVariables = SharedVariables();

// The back end's input as a log: "data x", "cluster a@0 b@4 end", "factory".
class RecordingBeInput : public BeInput {
public:
    // The logs expected from GenerateCode and RunHighLevel below hold no "start" or "end module",
    // so a call made from there would fail those tests.
    void StartModule(const OgModuleRecord&) override { log.push_back("start"); }
    void DataObject(PaSymbol* symbol, const BeSegmentSnapshot*,
                    const std::vector<PaSymbol*>&) override {
        log.push_back("data " + NameOf(symbol));
    }
    OgSegmentPart* GenerateNamedData(const char*, const SsValue&, uint16_t, PaType*,
                                     const std::vector<PaSymbol*>&) override {
        return nullptr;
    }
    BeVariablesClusterGenerator* CreateClusterGenerator() override {
        log.push_back("cluster");
        return new RecordingClusterWriter(SharedVariables(), target_, log);
    }
    BeCvmFactory* CvmFactory() override {
        log.push_back("factory");
        return nullptr;
    }
    void Function(BeCvmForest*, uintptr_t, const std::vector<PaSymbol*>&) override {
        log.push_back("function");
    }
    void EndModule() override { log.push_back("end module"); }
    const char* PragmaSegmentForConstant(PaSymbol*, const BeSegmentSnapshot*) override {
        return nullptr;
    }
    const char* PragmaSegmentForVariable(PaSymbol*, const BeSegmentSnapshot*) override {
        return nullptr;
    }

    std::string Log() const {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : "|") + entry;
        return text;
    }
    std::vector<std::string> log;

private:
    BeVariablesTargetDependent target_;
};

// A function symbol with the linkage and removal answers the test sets.
class ModuleFunction : public TestFunction {
public:
    // One flag answers two questions: a static function may be removed, an external one has to
    // stay even if nobody in the module calls it.
    ModuleFunction(const char* name, bool isStatic) : TestFunction(name), static_(isStatic) {}
    bool IsStatic() override { return static_; }
    bool IsDefined() override { return true; }
    bool MayBeRemoved() override { return static_; }
    bool IsInlineForced() override { return forced_; }
    bool IsAddressTaken() override { return addressTaken_; }
    // Warnings need a position outside system headers.
    DiSourceRange Position() override {
        DiSourcePosition at(5, 1, nullptr);
        return DiSourceRange(at, at);
    }
    void Force() { forced_ = true; }

private:
    bool static_;
    bool forced_ = false;
    bool addressTaken_ = false;
};

// A defined, read-only static of the module: it may share a cluster.
class ModuleConstant : public TestVariable {
public:
    // Size and alignment are set apart from the 16-bit type, so a test can ask for layouts such as
    // 3 bytes at alignment 1.
    ModuleConstant(const char* name, uint64_t size = 2, uint64_t alignment = 2)
        : TestVariable(S16(), false, name), size_(size), alignment_(alignment) {
        SetReadOnly();
    }
    bool IsDefined() override { return true; }
    bool IsStatic() override { return true; }
    uint64_t AlignedSize() override { return size_; }
    uint64_t Alignment() override { return alignment_; }

private:
    static PaType* S16() { return pa_type_for_il_type(get_integer_type(ik_int)); }
    uint64_t size_;
    uint64_t alignment_;
};

class GoCallGraphObjectsTest : public CvmTest {
protected:
    void SetUp() override {
        CvmTest::SetUp();
        saved_ = Target().DefaultSwitches();
        // What the inliner has reported is kept outside its instances, so it would carry over from
        // one test to the next.
        GoInliner::ResetReported();
    }
    void TearDown() override {
        // The objects refer to symbols in functions_, which is declared later and so destroyed
        // first. Clearing here lets go of those symbols while they are still alive.
        objects_.Clear();
        // Each switch is put back in either direction, because the tests set some and clear
        // others.
        for (int n = 0; n < GoOptimizeFlags::kCount; ++n) {
            if (saved_.Get(n))
                Target().SetDefaultSwitch(n);
            else
                Target().ClearDefaultSwitch(n);
        }
        CvmTest::TearDown();
    }

    static GoTargetSettingsImpl& Target() { return GoMain::Instance().TargetSettings(); }

    ModuleFunction* Symbol(const char* name, bool isStatic = true) {
        functions_.push_back(std::make_unique<ModuleFunction>(name, isStatic));
        return functions_.back().get();
    }

    // A function of the module at the level class; build adds its body
    // after the entry.
    template <class Build>
    GoFunctionImpl* AddFunction(ModuleFunction* symbol, int32_t levelClass, Build build) {
        auto* function = new GoFunctionImpl(symbol);
        GoEnterCvm* entry = GoCvm::NewEnter(function->Maker(), symbol, nullptr);
        entry->SetScope(new GoScopeImpl());
        GoCvmList body;
        body.PushBack(entry);
        build(*function, body, entry->Scope());
        body.PushBack(GoCvm::NewPlainRoot());
        // The flag set is empty, so a switch that the function itself must have is enabled in its
        // settings afterwards.
        GoOptimizeSettings settings(levelClass, GoOptimizeSettings::kSize, GoOptimizeFlags());
        function->SetInput(entry, {}, settings, 0, {}, 0);
        // The function has the statements now, reached from the entry; the local list gives up its
        // first node before it goes out of scope.
        body.SetFirst(nullptr);
        objects_.AddFunction(function, {});
        return function;
    }
    GoFunctionImpl* AddFunction(ModuleFunction* symbol, int32_t levelClass) {
        return AddFunction(symbol, levelClass, [](GoFunctionImpl&, GoCvmList&, GoScope*) {});
    }
    // A body that calls each callee once.
    static auto Calls(std::vector<ModuleFunction*> callees) {
        // The callees are copied into the closure, since the parameter is gone by the time the
        // body is built. Naming a callee twice gives two calls.
        return [callees](GoFunctionImpl&, GoCvmList& body, GoScope* scope) {
            for (ModuleFunction* callee : callees) {
                body.PushBack(GoCvm::NewExprStatement(GoCvm::NewFCall(
                    nullptr, Void(), GoCvm::NewFuncAddr(callee, PointerTo(S16())),
                    GoCvm::NewArgListEnd(), nullptr, scope, nullptr)));
            }
        };
    }

    std::string Order() {
        std::vector<GoFunctionObject*> order;
        objects_.BottomUpOrder(order);
        std::string text;
        for (GoFunctionObject* object : order)
            text += (text.empty() ? "" : " ") + NameOf(object->Symbol());
        return text;
    }
    std::string ListText() {
        std::string text;
        for (GoCodeObject* object : objects_.Objects()) {
            // A cluster covers several symbols and has none of its own, which tells it from a
            // single object here.
            std::string name = object->Symbol() ? NameOf(object->Symbol()) : "cluster";
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }
    void Prepare() {
        // All functions get their control flow before the call graph is built over the list.
        // Functions added after a Clear need another Prepare.
        for (GoCodeObject* object : objects_.Objects()) {
            if (GoFunction* function = object->AsFunction())
                function->BuildControlFlow();
        }
        objects_.BuildCallGraph();
    }

    GoCallGraphObjects objects_;
    GoOptimizeFlags saved_;
    std::vector<std::unique_ptr<ModuleFunction>> functions_;
};

TEST_F(GoCallGraphObjectsTest, CalleesFirstAndOrderOfHandOver) {
    ModuleFunction* a = Symbol("a");
    ModuleFunction* b = Symbol("b");
    ModuleFunction* c = Symbol("c");
    ModuleFunction* d = Symbol("d");
    // a calls c, b calls a and d; c and d call nobody.
    AddFunction(a, GoOptimizeSettings::kHigh, Calls({c}));
    // Taken from the back of the module, d comes first and then c, as neither calls anyone. b has
    // to wait for a, whose callee c is already placed, so a and then b follow.
    AddFunction(b, GoOptimizeSettings::kHigh, Calls({a, d}));
    AddFunction(c, GoOptimizeSettings::kHigh);
    AddFunction(d, GoOptimizeSettings::kHigh);
    Target().SetDefaultSwitch(4);
    Prepare();
    EXPECT_EQ(Order(), "d c a b") << "the last one first, each after its callees";

    GoCallGraphObjects plain;
    Target().ClearDefaultSwitch(4);
    objects_.Clear();
    // Clear dropped the objects but not the symbols, so p can still call a, which is no longer in
    // the list.
    AddFunction(Symbol("p"), GoOptimizeSettings::kHigh, Calls({a}));
    AddFunction(Symbol("q"), GoOptimizeSettings::kHigh);
    Prepare();
    EXPECT_EQ(Order(), "q p") << "without a call graph: reverse module order";
}

TEST_F(GoCallGraphObjectsTest, DataBeforeFunctionsAndNothingAfterErrors) {
    TestVariable x(S16(), false, "x"), y(S16(), false, "y");
    objects_.AddDataObject(&x, 0, {});
    AddFunction(Symbol("f", false), GoOptimizeSettings::kDebug);
    // y is added after f but has to be logged before the factory is asked for, so the hand-over
    // does not simply follow module order.
    objects_.AddDataObject(&y, 0, {});
    Target().ClearDefaultSwitch(30);
    RecordingBeInput input;
    std::string errors = Errors([&] { objects_.GenerateCode(&input); });
    // The function's hand-over is not built on this branch's stand-in: it
    // ends in its internal error after the factory was asked for.
    EXPECT_EQ(input.Log(), "data x|data y|factory");
    EXPECT_NE(errors.find("GoOutput::Generate"), std::string::npos) << errors;

    objects_.Clear();
    objects_.AddDataObject(&x, 0, {});
    Target().SetDefaultSwitch(30);
    RecordingBeInput again;
    EXPECT_EQ(Errors([&] { objects_.GenerateCode(&again); }), "");
    EXPECT_EQ(again.Log(), "data x") << "a module without functions: its data only";

    // An error counted by the end of phase 1 stops the run before any
    // object reaches the back end.
    objects_.Clear();
    objects_.AddDataObject(&y, 0, {});
    RecordingBeInput none;
    // The error is counted before the run starts. RunHighLevel then has to drop the data object as
    // well, as the count of 0 shows.
    Errors([&] {
        MsConsole::Instance().ReportText(MsConsole::Error, GoMessage(1),
                                         ModuleFunction("p", false).Position(), "e", nullptr);
        objects_.RunHighLevel(&none);
    });
    EXPECT_EQ(none.Log(), "");
    EXPECT_EQ(objects_.DataObjectCount(), 0u);
    // The console is one shared instance that has now counted an error, so it is started anew for
    // the tests that follow.
    MsConsole::Instance().Start();
}

TEST_F(GoCallGraphObjectsTest, UnusedStaticFunctionRemovedUnlessSomeFunctionIsAtClassZero) {
    ModuleFunction* main = Symbol("main", false);
    ModuleFunction* used = Symbol("used");
    ModuleFunction* unused = Symbol("unused");
    AddFunction(main, GoOptimizeSettings::kHigh, Calls({used}));
    AddFunction(used, GoOptimizeSettings::kHigh);
    AddFunction(unused, GoOptimizeSettings::kHigh);
    // Runs without Prepare: removal needs neither the control flow nor the call graph built first.
    // main stays because it is external, used because main calls it.
    objects_.RemoveUnreferenced();
    EXPECT_EQ(ListText(), "main used");

    objects_.Clear();
    AddFunction(Symbol("main", false), GoOptimizeSettings::kHigh);
    // The unreferenced function is itself the one at class 0, while main is at class High; one
    // such function is enough to keep the whole list.
    AddFunction(Symbol("unused"), GoOptimizeSettings::kNone);
    objects_.RemoveUnreferenced();
    EXPECT_EQ(ListText(), "main unused") << "class 0 somewhere: nothing is removed";
}

TEST_F(GoCallGraphObjectsTest, ClusterLayoutKeepsAlignmentGapsOutOfTheTotal) {
    // a takes bytes 0 to 2, and b's alignment of 2 moves it from 3 to 4. The cluster reaches up to
    // byte 6, yet its size counts 3 + 2 = 5.
    ModuleConstant a("a", 3, 1);
    ModuleConstant b("b", 2, 2);
    objects_.AddDataObject(&a, 0, {});
    objects_.AddDataObject(&b, 0, {});
    GoDataObject* first = objects_.DataObject(&a);
    GoDataObject* second = objects_.DataObject(&b);
    ASSERT_EQ(first->Alignment(), 1u);
    ASSERT_EQ(second->Alignment(), 2u);
    EXPECT_EQ(first->MaxClusterOffset(), 2147483647) << "never accessed: no limit";
    // The limit bounds the offset an object may get in a cluster: 0 for a and 4 for b are within
    // 10 and 20.
    first->LowerMaxClusterOffset(10);
    second->LowerMaxClusterOffset(20);

    std::vector<GoCodeObject*> absorbed;
    GoCodeObject* cluster = first->Merge(second, absorbed);
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->Size(), 5u) << "the sum of the sizes, without the gap";
    EXPECT_EQ(ListText(), "cluster");
    RecordingBeInput input;
    cluster->Generate(&input);
    EXPECT_EQ(input.Log(), "cluster|a@0|b@4|end");

    // b must lie below offset 3 but follows a at 4: no cluster.
    objects_.Clear();
    ModuleConstant c("c", 3, 1);
    ModuleConstant d("d", 2, 2);
    objects_.AddDataObject(&c, 0, {});
    objects_.AddDataObject(&d, 0, {});
    // c at 0 is within its limit of 1, so d's limit alone blocks the merge. A refused merge has to
    // leave the list as it was.
    objects_.DataObject(&c)->LowerMaxClusterOffset(1);
    objects_.DataObject(&d)->LowerMaxClusterOffset(3);
    EXPECT_EQ(objects_.DataObject(&c)->Merge(objects_.DataObject(&d), absorbed), nullptr);
    EXPECT_EQ(ListText(), "c d") << "both stay unclustered";
}

TEST_F(GoCallGraphObjectsTest, PairsAccessedInMoreFunctionsClusterFirst) {
    ModuleConstant a("a"), b("b"), c("c"), d("d", 4, 2);
    for (ModuleConstant* v : {&a, &b, &c, &d})
        objects_.AddDataObject(v, 0, {});
    // f and g use a and b; h uses c and d.
    auto uses = [](std::vector<ModuleConstant*> variables) {
        return [variables](GoFunctionImpl& function, GoCvmList& body, GoScope*) {
            for (ModuleConstant* v : variables) {
                // The address alone: no load asks the target for its range.
                GoVar* variable = function.VarTab().FindOrCreate(v, 0);
                body.PushBack(GoCvm::NewExprStatement(
                    GoCvm::NewVarAddr(variable, v->Type()->PointerTo())));
            }
        };
    };
    AddFunction(Symbol("f", false), GoOptimizeSettings::kHigh, uses({&a, &b}));
    AddFunction(Symbol("g", false), GoOptimizeSettings::kHigh, uses({&a, &b}));
    AddFunction(Symbol("h", false), GoOptimizeSettings::kHigh, uses({&c, &d}));
    Target().SetDefaultSwitch(17);
    for (GoCodeObject* object : objects_.Objects()) {
        if (GoFunction* function = object->AsFunction()) {
            // The switch is set in two places: in the target's defaults and in each function, as
            // AddFunction gave those an empty flag set.
            function->Settings()->Enable(17);
            function->BuildControlFlow();
        }
    }
    std::string errors = Errors([&] { objects_.Cluster(); });
    EXPECT_EQ(errors, "");
    // a+b (count 2) first, then c+d (count 1): two clusters in list order.
    RecordingBeInput input;
    // Functions are passed over, so the log holds the clusters only. b and d both land at 2, right
    // behind a 2-byte member, so there is no gap.
    for (GoCodeObject* object : objects_.Objects()) {
        if (!object->AsFunction())
            object->Generate(&input);
    }
    EXPECT_EQ(input.Log(), "cluster|a@0|b@2|end|cluster|c@0|d@2|end");
}

TEST_F(GoCallGraphObjectsTest, StaticFunctionCalledOnceIsInlinedAndRemoved) {
    TestVariable x(S16(), false, "x");
    ModuleFunction* g = Symbol("g");
    ModuleFunction* f = Symbol("f", false);
    // Only g names x, and f's body holds one call and no store, so a store of 7 found in f must be
    // a copy of g's.
    AddFunction(g, GoOptimizeSettings::kHigh, [&](GoFunctionImpl& function, GoCvmList& body,
                                                   GoScope*) {
        GoVar* variable = function.VarTab().FindOrCreate(&x, 0);
        body.PushBack(GoCvm::NewExprStatement(GoCvm::NewStore(
            S16(), GoCvm::NewVarAddr(variable, PointerTo(S16())), Const(7, S16()), nullptr, 0)));
    });
    GoFunctionImpl* caller = AddFunction(f, GoOptimizeSettings::kHigh, Calls({g}));
    Target().SetDefaultSwitch(4);
    Prepare();
    std::string errors = Errors([&] { GoInliner(objects_).InlinePhase(); });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(ListText(), "f") << "g is gone";
    bool call = false, store = false;
    // Visits each node of f, from a statement's first leaf upwards in post order, since a call or
    // a store can lie below the root.
    for (GoBasicBlock* block = caller->CtrlFlow()->FirstBlock(); block; block = block->Next()) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                call = call || node->Kind() == GoCvm::kFCall;
                store = store || (node->Kind() == GoCvm::kStore && node->Op2()->AsConst() &&
                                  node->Op2()->AsConst()->Value64() == 7);
            }
        }
    }
    EXPECT_FALSE(call);
    EXPECT_TRUE(store) << "f does g's store itself";
}

TEST_F(GoCallGraphObjectsTest, ForcedInliningRefusedAtLowLevelAndNeverIntoItself) {
    ModuleFunction* g = Symbol("g");
    g->Force();
    ModuleFunction* f = Symbol("f", false);
    // g is forced, at class Low and calls itself, while f calls it twice. The recursion is checked
    // through CanInlineCall, the calls from f through the whole phase.
    AddFunction(g, GoOptimizeSettings::kLow, Calls({g}));
    AddFunction(f, GoOptimizeSettings::kHigh, Calls({g, g}));
    Target().SetDefaultSwitch(4);
    Prepare();
    GoFunctionObject* self = objects_.FunctionObject(g);
    // Caller and callee are the same object here, and the call site is g's own call to itself.
    EXPECT_FALSE(GoInliner(objects_).CanInlineCall(self, self, objects_.CallSites(g, g)[0]));
    // Go005's text needs the front end's symbols: the whole-compiler tests
    // check it. Here: g is copied nowhere.
    Errors([&] { GoInliner(objects_).InlinePhase(); });
    EXPECT_EQ(ListText(), "g f");
}

} // namespace
