// The optimizer's setup with the MAXQ target: the options and the defaults
// they give, the level words, the accessor and its chip sizes; and the
// module end without a back end. These run first in the program, before any
// test has the console count an error.

#include "optimizer/GoSetup.h"
#include "console/MsConsole.h"
#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoSettingsSupport.h"
#include "optimizer/GoSetupAccessor.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/TGoTargetControl.h"
#include "output/OgOutput.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gotest::SwitchesOn;

// What the module end says without a back end, for a module with two data
// objects and one function, and for an empty module. Only a module without
// errors reaches that point, so it runs before anything else reports one.
std::vector<std::string>& ModuleEndTexts() {
    static std::vector<std::string> texts;
    return texts;
}

void RunModulesWithoutBackEnd(cvmtest::ErrorRecorder& recorder) {
    GoMain& main = GoMain::Instance();
    cvmtest::TestVariable a(nullptr, false, "a"), b(nullptr, false, "b");
    cvmtest::TestFunction f("f");
    for (int module = 0; module < 2; ++module) {
        recorder.texts.clear();
        main.StartModule(OgModuleRecord());
        if (module == 0) {
            main.DataObject(&a, 0, {});
            main.DataObject(&b, 0, {});
            auto* function = new GoFunctionImpl(&f);
            main.Function(&f, GoCvm::NewEnter(function->Maker(), &f, nullptr), {}, 0, {}, 0, 0);
        }
        try {
            main.EndModule();
        } catch (const MsConsoleException&) {
        }
        for (const std::string& text : recorder.texts)
            ModuleEndTexts().push_back(text);
    }
}

// One run of the optimizer's and the MAXQ target's setup: whether it
// succeeded, the default settings it made and what the console was told.
struct SetupRun {
    bool succeeded = false;
    GoOptimizeSettings defaults;
    std::vector<std::string> messages;
};

std::map<std::string, SetupRun>& Runs() {
    static std::map<std::string, SetupRun> runs;
    return runs;
}

// The setups run before any test starts the console: the console takes new
// message families only until then.
class OptimizerSetups : public ::testing::Environment {
public:
    void SetUp() override {
        const std::vector<std::vector<const char*>> optionLists = {
            {},
            {"-z5"},
            {"-s9"},
            {"-s"},
            {"-zDisable"},
            {"-z0"},
            {"-z3"},
            {"-z6"},
            {"-z9"},
            {"--no_inline", "-z9"},
            {"--no_cse", "--no_unroll", "--no_code_motion", "--no_tbaa", "-z9"},
            {"-z10"},
            {"-z-1"},
            {"-z3x"},
            {"-zhigh"},
        };
        cvmtest::ErrorRecorder recorder;
        MsConsole::Instance().SetMessageHandler(&recorder);
        RunModulesWithoutBackEnd(recorder);
        for (std::vector<const char*> options : optionLists) {
            std::string key;
            for (const char* option : options)
                key += (key.empty() ? "" : " ") + std::string(option);
            options.insert(options.begin(), "yemmaxq");
            options.push_back("t.c");
            const SuSubSystemFactory factories[] = {GoSetupFactory};
            recorder.texts.clear();
            SetupRun run;
            run.succeeded =
                RunSetup(static_cast<int>(options.size()), const_cast<char**>(options.data()),
                         CreateMaxqTargetSetup, factories, 1);
            if (const GoOptimizeSettings* defaults = GoMain::Instance().DefaultSettings())
                run.defaults = *defaults;
            run.messages = recorder.texts;
            Runs()[key] = run;
        }
        // The last run was refused; the one before it gave the target's part.
        RunSetupWithoutOptions();
        // The banners the runs queued go nowhere.
        static cvmtest::ErrorRecorder sink;
        MsConsole::Instance().SetMessageHandler(&sink);
        MsConsole::Instance().Start();
    }

private:
    static void RunSetupWithoutOptions() {
        std::vector<const char*> options = {"yemmaxq", "t.c"};
        const SuSubSystemFactory factories[] = {GoSetupFactory};
        RunSetup(2, const_cast<char**>(options.data()), CreateMaxqTargetSetup, factories, 1);
    }
};

::testing::Environment* const optimizer_setups =
    ::testing::AddGlobalTestEnvironment(new OptimizerSetups);

const SetupRun& SetupOf(const std::string& options) {
    auto it = Runs().find(options);
    EXPECT_NE(it, Runs().end()) << options;
    static SetupRun none;
    return it == Runs().end() ? none : it->second;
}

TEST(GoMainModuleTest, ModuleEndWithoutBackEndIsAnInternalError) {
    EXPECT_EQ(ModuleEndTexts(), (std::vector<std::string>{"[GoMain::EndModule]: no back end",
                                                           "[GoMain::EndModule]: no back end"}));
    EXPECT_EQ(GoMain::Instance().CodeObjects().FunctionCount(), 0u)
        << "the module's objects are freed";
}

TEST(GoSetupTest, MaxqDefaultsWithoutOptions) {
    const SetupRun& run = SetupOf("");
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(run.defaults.LevelClass(), GoOptimizeSettings::kLow);
    EXPECT_TRUE(run.defaults.NoGoal());
    EXPECT_EQ(SwitchesOn(run.defaults), "2 6 7 8 12 18 20 21 25 29 30");
    EXPECT_EQ(GoMain::Instance().BackEnd(), nullptr) << "no back end is registered";

    // The target's part: the chip size 2 limits, its control, the bit-field
    // operators, switch 11 off and 12 (misaligned accesses) on.
    GoTargetSettingsImpl& target = GoMain::Instance().TargetSettings();
    EXPECT_NE(dynamic_cast<TGoTargetControl*>(&target.TargetControl()), nullptr);
    EXPECT_EQ(target.HasBitFieldOperators(), 1);
    EXPECT_EQ(target.HasMemoryOperators(), 1);
    EXPECT_EQ(target.DefaultSwitches().Get(11), 0);
    EXPECT_EQ(target.DefaultSwitches().Get(12), 1);
    EXPECT_EQ(target.Limit3(0), 50);
    EXPECT_EQ(target.HasLoopIdioms(), 0);
}

TEST(GoSetupTest, LevelsGoalsAndSwitchOptions) {
    EXPECT_EQ(SetupOf("-z5").defaults.LevelClass(), GoOptimizeSettings::kMedium);
    EXPECT_TRUE(SetupOf("-z5").defaults.NoGoal());
    EXPECT_EQ(SetupOf("-s9").defaults.LevelClass(), GoOptimizeSettings::kHigh);
    EXPECT_EQ(SetupOf("-s9").defaults.Goal(), GoOptimizeSettings::kSpeed);
    // -s alone: level 3 for speed.
    EXPECT_EQ(SetupOf("-s").defaults.LevelClass(), GoOptimizeSettings::kLow);
    EXPECT_EQ(SetupOf("-s").defaults.Goal(), GoOptimizeSettings::kSpeed);
    EXPECT_EQ(SetupOf("-zDisable").defaults.LevelClass(), GoOptimizeSettings::kDebug);

    EXPECT_EQ(SwitchesOn(SetupOf("--no_inline -z9").defaults),
              "0 1 2 3 5 6 7 8 9 10 12 15 16 18 20 21 23 25 29 30");
    EXPECT_EQ(SwitchesOn(SetupOf("--no_cse --no_unroll --no_code_motion --no_tbaa -z9").defaults),
              "0 2 4 6 7 8 9 10 12 15 16 18 20 21 25 29 30");
    // For MAXQ these stay off at every level, and misaligned accesses are
    // rewritten at every level.
    for (const char* level : {"-z0", "-z3", "-z6", "-z9"}) {
        ASSERT_TRUE(SetupOf(level).succeeded) << level;
        for (int n : {11, 13, 14, 17, 19, 22, 24, 26, 27, 28})
            EXPECT_FALSE(SetupOf(level).defaults.IsEnabled(n)) << level << " switch " << n;
        EXPECT_TRUE(SetupOf(level).defaults.IsEnabled(12)) << level;
    }
}

TEST(GoSetupTest, BadLevelsStopTheSetup) {
    for (const char* option : {"-z10", "-z-1", "-z3x", "-zhigh"}) {
        const SetupRun& run = SetupOf(option);
        EXPECT_FALSE(run.succeeded) << option;
        std::string text;
        for (const std::string& message : run.messages)
            text += message + "\n";
        EXPECT_NE(text.find(std::string("in \"") + option + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Invalid optimization level: ") + (option + 2)),
                  std::string::npos)
            << text;
    }
}

TEST(GoSetupTest, LevelWords) {
    struct Case {
        const char* text;
        int level;
    } cases[] = {{"Disable", 0}, {"Low", 3}, {"", 3},    {"Medium", 6}, {"High", 9}, {"0", 0},
                 {"9", 9},       {" 7", 7},  {"\t2", 2}, {"03", 3},     {"009", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(GoParseLevel(c.text), c.level) << "'" << c.text << "'";
    for (const char* bad :
         {"10", "-1", "3x", "high", "LOW", "7 ", "+3", " ", "010", "99999999999"}) {
        try {
            GoParseLevel(bad);
            ADD_FAILURE() << "'" << bad << "' accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid optimization level: ") + bad);
        }
    }
}

TEST(GoSetupAccessorTest, ClearsTheSwitchesATargetMustEnableAndSetsChipLimits) {
    GoTargetSettingsImpl settings;
    GoSetupAccessorConcrete accessor(settings);
    std::string off;
    for (int n = 0; n < GoOptimizeFlags::kCount; ++n) {
        if (!settings.DefaultSwitches().Get(n))
            off += (off.empty() ? "" : " ") + std::to_string(n);
    }
    EXPECT_EQ(off, "12 13 14 17 19 22 24 26 27 28");
    accessor.EnableSwitch(24);
    accessor.DisableSwitch(11);
    EXPECT_EQ(settings.DefaultSwitches().Get(24), 1);
    EXPECT_EQ(settings.DefaultSwitches().Get(11), 0);

    // Chip rows: the speed limits of unrolling and inlining; a function
    // optimized for size always gets the smallest.
    cvmtest::TestFunction symbol;
    GoFunctionImpl fast(&symbol);
    fast.Settings()->SetGoal(GoOptimizeSettings::kSpeed);
    GoFunctionImpl small(&symbol);
    struct Row {
        int chip;
        int32_t unrollBudget, factorLimit, limit3, inlineBudget;
    } rows[] = {{0, 35, 1, 25, 16}, {1, 50, 1, 25, 32}, {3, 200, 7, 100, 128}, {2, 100, 3, 50, 64}};
    for (const Row& row : rows) {
        accessor.SetChipSize(row.chip);
        EXPECT_EQ(settings.UnrollBudget(&fast), row.unrollBudget) << row.chip;
        EXPECT_EQ(settings.UnrollFactorLimit(&fast), row.factorLimit) << row.chip;
        EXPECT_EQ(settings.Limit3(0), row.limit3) << row.chip;
        EXPECT_EQ(settings.InlineBudget(&fast), row.inlineBudget) << row.chip;
        EXPECT_EQ(settings.UnrollBudget(&small), 35);
        EXPECT_EQ(settings.UnrollFactorLimit(&small), 1);
        EXPECT_EQ(settings.InlineBudget(&small), 16);
    }
    // A chip number outside the table is an internal error and sets nothing.
    cvmtest::ErrorRecorder recorder;
    MsConsole::Instance().SetMessageHandler(&recorder);
    try {
        accessor.SetChipSize(4);
    } catch (const MsConsoleException&) {
    }
    MsConsole::Instance().Start();
    std::string reported;
    for (const std::string& text : recorder.texts)
        reported += text + "\n";
    EXPECT_NE(reported.find("[GoSetupAccessor::SetChipSize]: Unknown chip type"), std::string::npos)
        << reported;
    EXPECT_EQ(settings.Limit3(0), 50);
}

} // namespace
