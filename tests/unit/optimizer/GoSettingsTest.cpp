// The switch record and the optimization settings: ranges, the level table
// and its classes, and how a lowered class stays lowered.

#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoSettingsSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gotest::SwitchesOn;

TEST(GoOptimizeFlagsTest, NumbersOutsideTheRangeReadOffAndAreNeverWritten) {
    GoOptimizeFlags flags;
    for (int n = 0; n <= 30; ++n)
        EXPECT_EQ(flags.Get(n), 1) << n;
    EXPECT_EQ(flags.Get(31), 0);
    EXPECT_EQ(flags.Get(-1), 0);
    EXPECT_EQ(flags.Clear(31), 31);
    EXPECT_EQ(flags.Set(-1), -1);
    EXPECT_EQ(flags.Get(31), 0);
    EXPECT_EQ(flags.Clear(30), 30);
    EXPECT_EQ(flags.Get(30), 0);
    EXPECT_EQ(flags.Get(29), 1);
    flags.Set(30);
    EXPECT_EQ(flags.Get(30), 1);
}

TEST(GoOptimizeSettingsTest, LevelClasses) {
    const int32_t expected[10] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4};
    for (int level = 0; level <= 9; ++level)
        EXPECT_EQ(GoOptimizeSettings::LevelClassOf(level), expected[level]) << level;
    EXPECT_EQ(GoOptimizeSettings::LevelClassOf(10), GoOptimizeSettings::kHigh);
    EXPECT_EQ(GoOptimizeSettings::LevelClassOf(-1), GoOptimizeSettings::kHigh);
}

TEST(GoOptimizeSettingsTest, DefaultRecordKeepsOnlyTheSwitchesNoClassNames) {
    GoOptimizeSettings settings;
    EXPECT_EQ(settings.LevelClass(), GoOptimizeSettings::kNone);
    EXPECT_TRUE(settings.NoGoal());
    EXPECT_EQ(SwitchesOn(settings), "6 11 12 18 19 20 21 25 26 27 29 30");
}

TEST(GoOptimizeSettingsTest, EachClassClearsWhatItExcludes) {
    struct Case {
        int level;
        const char* on;
    } cases[] = {
        {0, "6 7 11 12 18 19 20 21 25 26 27 29 30"},
        {3, "2 6 7 8 11 12 18 19 20 21 25 26 27 29 30"},
        {5, "0 1 2 5 6 7 8 11 12 13 17 18 19 20 21 22 25 26 27 28 29 30"},
        {9, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30"},
    };
    for (const Case& c : cases) {
        GoOptimizeSettings settings(GoOptimizeSettings::LevelClassOf(c.level),
                                    GoOptimizeSettings::kSpeed, GoOptimizeFlags());
        EXPECT_EQ(SwitchesOn(settings), c.on) << "level " << c.level;
        EXPECT_EQ(settings.Goal(), GoOptimizeSettings::kSpeed);
    }
}

TEST(GoOptimizeSettingsTest, ARaisedClassDoesNotRestoreSwitches) {
    GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize,
                                GoOptimizeFlags());
    settings.SetLevelClass(GoOptimizeSettings::kLow);
    const std::string low = SwitchesOn(settings);
    settings.SetLevelClass(GoOptimizeSettings::kHigh);
    EXPECT_EQ(settings.LevelClass(), GoOptimizeSettings::kHigh);
    EXPECT_EQ(SwitchesOn(settings), low);
    EXPECT_FALSE(settings.IsEnabled(0)) << "dead code elimination stays off";
}

TEST(GoOptimizeSettingsTest, GoalAndBackEndLevels) {
    GoOptimizeSettings settings;
    settings.SetGoal(0x101);
    EXPECT_EQ(settings.Goal(), 1) << "only the low byte counts";
    EXPECT_FALSE(settings.NoGoal());
    settings.SetGoal(0x100);
    EXPECT_TRUE(settings.NoGoal());
    const int levels[5] = {2, 2, 3, 6, 9};
    for (int32_t levelClass = 0; levelClass <= 4; ++levelClass) {
        settings.SetLevelClass(levelClass);
        EXPECT_EQ(settings.BackEndLevel(), levels[levelClass]);
    }
    settings.SetLevelClass(GoOptimizeSettings::kDebug);
    EXPECT_EQ(settings.BackEndLevel(0), 0);
}

} // namespace
