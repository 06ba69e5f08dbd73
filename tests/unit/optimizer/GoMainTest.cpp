// The optimizer main as the bridge drives it: a module's data objects and
// functions, each function's input and settings, and the settings kept per
// symbol.

#include "optimizer/GoMain.h"
#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoTargetControl.h"
#include "output/OgOutput.h"

#include <gtest/gtest.h>

namespace {

using cvmtest::CvmTest;
using cvmtest::TestFunction;
using cvmtest::TestVariable;

class MainTest : public CvmTest {
protected:
    void TearDown() override {
        GoMain::Instance().SetDefaultSettings(3, GoOptimizeSettings::kSize, GoOptimizeFlags());
        CvmTest::TearDown();
    }

    // A new function with its entry root, as the builder hands it over.
    GoEnterCvm* NewFunction(PaSymbol* symbol) {
        auto* function = new GoFunctionImpl(symbol);
        return GoCvm::NewEnter(function->Maker(), symbol, nullptr);
    }
};

TEST_F(MainTest, FunctionInput) {
    GoMain& main = GoMain::Instance();
    GoOptimizeFlags switches;
    switches.Clear(4);
    main.SetDefaultSettings(6, GoOptimizeSettings::kSpeed, switches);

    TestVariable first(S16(), false, "a"), second(S16(), false, "b");
    TestFunction f("f");
    TestVariable parameter(S16(), true, "p");
    main.StartModule(OgModuleRecord());
    main.DataObject(&first, nullptr, {});
    main.DataObject(&second, nullptr, {&first});
    GoEnterCvm* entry = NewFunction(&f);
    GoFunctionImpl* function = entry->Function();
    // A local variable bound in the function's scope gets that scope.
    TestVariable local(S16(), true, "l");
    auto* scope = new GoScopeImpl();
    GoScope* block = scope->NewChild(&local);
    block->Bind(&local);
    entry->SetScope(scope);
    GoVar* variable = function->VarTab().FindOrCreate(&local, 0);
    main.Function(&f, entry, {&parameter}, 42, {}, 0, 5);

    EXPECT_EQ(function->Statements().First(), entry);
    EXPECT_EQ(function->Parameters(), std::vector<PaSymbol*>{&parameter});
    EXPECT_EQ(function->Value(), 42u);
    EXPECT_EQ(function->InputFlag(), 5);
    EXPECT_EQ(function->Settings()->LevelClass(), GoOptimizeSettings::kMedium);
    EXPECT_EQ(function->Settings()->Goal(), GoOptimizeSettings::kSpeed);
    EXPECT_FALSE(function->Settings()->IsEnabled(4));
    ASSERT_NE(function->TargetControl(), nullptr);
    EXPECT_EQ(function->TargetControl()->FunctionSymbol(), &f);
    EXPECT_FALSE(function->TargetControl()->SizeGoal());
    EXPECT_EQ(function->TargetControl()->Level(), 6);
    EXPECT_EQ(variable->Scope(), block);
    EXPECT_EQ(main.CodeObjects().DataObjectCount(), 2u);
    EXPECT_EQ(main.CodeObjects().FunctionCount(), 1u);
    EXPECT_FALSE(main.IsLowOptimization(&f));
    EXPECT_EQ(main.GoalSwitch(&f), main.TargetSettings().GoalSwitch(true));

    // The next module starts empty: the objects of this one are freed.
    main.StartModule(OgModuleRecord());
    EXPECT_EQ(main.CodeObjects().FunctionCount(), 0u);
    EXPECT_EQ(main.CodeObjects().DataObjectCount(), 0u);
}

TEST_F(MainTest, SettingsOfANewModuleAreReadAgain) {
    GoMain& main = GoMain::Instance();
    TestFunction f("f");
    main.SetDefaultSettings(9, GoOptimizeSettings::kSize, GoOptimizeFlags());
    main.StartModule(OgModuleRecord());
    EXPECT_EQ(main.SettingsFor(&f).LevelClass(), GoOptimizeSettings::kHigh);
    main.SetDefaultSettings(2, GoOptimizeSettings::kSize, GoOptimizeFlags());
    EXPECT_EQ(main.SettingsFor(&f).LevelClass(), GoOptimizeSettings::kHigh) << "kept";
    main.StartModule(OgModuleRecord());
    EXPECT_EQ(main.SettingsFor(&f).LevelClass(), GoOptimizeSettings::kDebug)
        << "a module start forgets the kept settings";
    EXPECT_EQ(main.SettingsFor(nullptr).LevelClass(), GoOptimizeSettings::kDebug);
}

} // namespace
