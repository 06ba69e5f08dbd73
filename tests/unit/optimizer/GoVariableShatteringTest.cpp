// Variable shattering over small function bodies run through the late pass
// sequence at class Medium with switch 22 set.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace cvmtest;

namespace {

constexpr int32_t kMedium = GoOptimizeSettings::kMedium;

class GoVariableShatteringTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        GoPassLogTo([this](const std::string& entry) { log_ += entry + "\n"; });
        log_.clear();
    }

    // A declared variable the printer names.
    GoVar* Named(PaType* type, const char* name, bool automatic = true) {
        GoVar* v = Variable(type, automatic, name);
        names_[v] = name;
        return v;
    }
    // A parameter of the function.
    GoVar* Parameter(PaType* type, const char* name) {
        GoVar* v = Named(type, name);
        parameters_.push_back(v->Symbol());
        return v;
    }
    // Reads v twice, so that forward substitution leaves its definition.
    GoExprCvm* Use(GoVar* v) { return Call(use_, {Load(v), Load(v)}); }
    void Assign(GoVar* v, int64_t value) { Statement(Store(v, Const(value, v->Type()))); }
    // A definition whose value nothing knows, so that value numbering keeps
    // the reads.
    void Define(GoVar* v) {
        Statement(Store(v, Call(f_)));
        Statement(Use(v));
    }

    // Runs the sequences up to the late passes at the class with switch 22
    // as given; the statements, a variable the pass made named n1, n2, ...
    // in order of appearance.
    std::string Run(bool shatter, int32_t levelClass = kMedium) {
        Exit();
        GoOptimizeFlags switches;
        if (!shatter)
            switches.Clear(22);
        // Without dead code elimination, which would delete the stores asked about.
        switches.Clear(0);
        GoOptimizeSettings settings(levelClass, GoOptimizeSettings::kSize, switches);
        function_->SetInput(entry_, parameters_, settings, 0, {}, 0);
        body_.SetFirst(nullptr);
        function_->BuildControlFlow();
        function_->ScalarPasses();
        log_.clear();
        function_->GcseAndAdapters();
        return Statements();
    }
    std::string Statements() {
        std::string text;
        int fresh = 0;
        const GoCvmList& list = function_->Statements();
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            GoRootExprCvm* root = it.current->AsRootExpr();
            if (!root || !root->Expression())
                continue;
            for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder()) {
                const GoVarAddrCvm* address = node->AsVarAddr();
                if (address && !names_.count(address->Variable()))
                    names_[address->Variable()] = "n" + std::to_string(++fresh);
            }
            text += Text(root->Expression()) + "\n";
        }
        return text;
    }
    bool Ran() const { return log_.find("GoVariableShattering::Run\n") != std::string::npos; }

    // Builds the body twice, without and with shattering; the statements of
    // the second run, which must equal the first but for the new names.
    std::string Compare(const std::function<void()>& body,
                        std::vector<std::pair<std::string, std::string>> renamed = {}) {
        body();
        std::string plain = Run(false);
        EXPECT_FALSE(Ran());
        TearDown();
        SetUp();
        body();
        std::string shattered = Run(true);
        EXPECT_TRUE(Ran());
        std::string undone = shattered;
        for (const auto& [fresh, old] : renamed) {
            for (size_t at = undone.find(fresh); at != std::string::npos; at = undone.find(fresh))
                undone.replace(at, fresh.size(), old);
        }
        EXPECT_EQ(undone, plain) << "the pass may only rename";
        return shattered;
    }

    std::vector<PaSymbol*> parameters_;
    std::string log_;
    TestFunction f_{"f"};
    TestFunction use_{"use"};
};

TEST_F(GoVariableShatteringTest, ALaterIndependentWebGetsANewVariable) {
    // i = 0; while (i < n) i = i + 1;
    // i = f(); while (i < n) i = i + 1; use(i,i); i = i * 2; use(i,i);
    std::string text = Compare(
        [this] {
            GoVar* i = Named(S16(), "i");
            GoVar* n = Named(S16(), "n");
            auto loop = [&] {
                GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
                GoLabelCvm* end = GoCvm::NewLabel();
                Jump(GoCvm::kJumpIfFalse, GoCvm::NewCompare(GoCvm::kLt, 0, Load(i), Load(n)),
                     end);
                Statement(Store(i, Bin(GoCvm::kAdd, Load(i), Const(1, S16()))));
                Goto(top);
                AddLabel(end);
            };
            Assign(n, 10);
            Assign(i, 0);
            loop();
            Statement(Store(i, Call(f_)));
            loop();
            Statement(Use(i));
            Statement(Store(i, Bin(GoCvm::kMul, Load(i), Const(2, S16()))));
            Statement(Use(i));
        },
        {{"n1", "i"}, {"n2", "i"}});
    // The first loop keeps i; the second loop's web, reached by i = f(), is
    // renamed with the load inside its own store; the product starts a third.
    // The layout puts each loop's test after its body.
    EXPECT_NE(text.find("50(&i,0)\n50(&i,14(i,1))\n37(i,n)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("50(&n1,f())\n50(&n1,14(n1,1))\n37(n1,n)\nuse(n1,n1)\n"
                        "50(&n2,25(n1,1))\nuse(n2,n2)\n"),
              std::string::npos)
        << text;
}

TEST_F(GoVariableShatteringTest, AParameterKeepsTheWebOfItsEntryValue) {
    struct Case {
        const char* name;
        std::function<void(GoVar*)> body;
        const char* expected;
    } cases[] = {
        // The entry value's web comes first.
        {"use first",
         [this](GoVar* p) {
             Statement(Use(p));
             Define(p);
             Statement(Use(p));
         },
         "use(p,p)\n50(&n1,f())\nuse(n1,n1)\nuse(n1,n1)\n"},
        // Only the entry web holds the enter root; the assigned web is
        // renamed even though nothing reads the entry value.
        {"assigned first",
         [this](GoVar* p) {
             Define(p);
             Statement(Use(p));
         },
         "50(&n1,f())\nuse(n1,n1)\nuse(n1,n1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string text = Compare(
            [&] {
                GoVar* p = Parameter(S16(), "p");
                c.body(p);
            },
            {{"n1", "p"}});
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(GoVariableShatteringTest, AJoinOfTwoDefinitionsIsOneWeb) {
    // if (c) x = 1; else x = 2; use(x,x);
    // The data flow may also place a phi that no definition reaches; its
    // web comes first and keeps x, so the one web of the accesses may be
    // renamed as a whole, but it is never split.
    std::string text = Compare([this] {
        GoVar* c = Named(S16(), "c");
        GoVar* x = Named(S16(), "x");
        Statement(Store(c, Call(f_)));
        GoLabelCvm* otherwise = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, GoCvm::NewCompare(GoCvm::kNe, 0, Load(c), Const(0, S16())),
             otherwise);
        Assign(x, 1);
        Goto(join);
        AddLabel(otherwise);
        Assign(x, 2);
        AddLabel(join);
        Statement(Use(x));
    }, {{"n1", "x"}});
    EXPECT_EQ(text.find("&x") != std::string::npos && text.find("n1") != std::string::npos, false)
        << text;
    EXPECT_EQ(text.find("n2"), std::string::npos) << text;
}

TEST_F(GoVariableShatteringTest, OnlyLocalScalarsWithWholeAccessesAreSplit) {
    // v = 1; use(v,v); v = 2; use(v,v); with v of each kind.
    struct Case {
        const char* name;
        std::function<GoVar*()> make;
        bool split;
    } cases[] = {
        {"automatic", [this] { return Named(S16(), "v"); }, true},
        {"temporary", [this] { return Temporary(S16(), "v"); }, true},
        {"global", [this] { return Named(S16(), "v", false); }, false},
        {"extern",
         [this] {
             GoVar* v = Named(S16(), "v", false);
             SymbolOf(v)->SetExternal();
             return v;
         },
         false},
        {"static in a block",
         [this] {
             GoVar* v = Named(S16(), "v", false);
             SymbolOf(v)->SetBlockLocal();
             return v;
         },
         false},
        {"address taken",
         [this] {
             GoVar* v = Named(S16(), "v");
             Statement(Call(use_, {Address(v)}));
             return v;
         },
         false},
        // Written through a narrower store: its low byte.
        {"low byte stored",
         [this] {
             GoVar* v = Named(S16(), "v");
             Statement(GoCvm::NewStore(S8(), Address(v), Const(3, S8()), nullptr, 0));
             Statement(Use(v));
             return v;
         },
         false},
        {"aggregate",
         [this] { return Named(Array(S16(), 1), "v"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string text = Compare(
            [&] {
                GoVar* v = c.make();
                // Whole accesses of v as a 16-bit value.
                auto address = [v] { return GoCvm::NewCast(Address(v), PointerTo(S16()), 0); };
                auto assign = [&](int64_t value) {
                    Statement(GoCvm::NewStore(S16(), address(), Const(value, S16()), nullptr, 0));
                };
                auto use = [&] {
                    Statement(Call(use_, {GoCvm::NewLoad(S16(), address(), nullptr, 0),
                                          GoCvm::NewLoad(S16(), address(), nullptr, 0)}));
                };
                assign(1);
                use();
                assign(2);
                use();
            },
            {{"n1", "v"}});
        EXPECT_EQ(text.find("n1") != std::string::npos, c.split) << text;
    }
}

TEST_F(GoVariableShatteringTest, AReadWithoutADefinitionKeepsItsVariable) {
    // use(x,x); x = f(); use(x,x); use(x,x); x = f(); use(x,x); use(x,x);
    std::string text = Compare(
        [this] {
            GoVar* x = Named(S16(), "x");
            Statement(Use(x));
            Define(x);
            Statement(Use(x));
            Define(x);
            Statement(Use(x));
        },
        {{"n1", "x"}});
    EXPECT_EQ(text, "use(x,x)\n50(&x,f())\nuse(x,x)\nuse(x,x)\n50(&n1,f())\nuse(n1,n1)\nuse(n1,n1)\n");
}

TEST_F(GoVariableShatteringTest, RunsOnlyWithSwitch22FromClassMedium) {
    struct Case {
        int32_t levelClass;
        bool switchOn;
        bool runs;
    } cases[] = {
        {GoOptimizeSettings::kDebug, true, false},
        {GoOptimizeSettings::kLow, true, false},
        // As "no_variable_shattering" and the MAXQ module default leave it.
        {kMedium, false, false},
        {GoOptimizeSettings::kHigh, false, false},
        {kMedium, true, true},
        {GoOptimizeSettings::kHigh, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levelClass) + (c.switchOn ? " on" : " off"));
        TearDown();
        SetUp();
        GoVar* x = Named(S16(), "x");
        Assign(x, 1);
        Statement(Use(x));
        Assign(x, 2);
        Statement(Use(x));
        std::string text = Run(c.switchOn, c.levelClass);
        EXPECT_EQ(Ran(), c.runs);
        EXPECT_EQ(text.find("n1") != std::string::npos, c.runs) << text;
    }
}

} // namespace
