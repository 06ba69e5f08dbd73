/*
 * Turns a numeric level into a class and lets the class narrow a switch record that starts with
 * every switch on. Both constructors and SetLevelClass end in the same clearing step, which sets
 * nothing, so Enable on an excluded switch lasts only if it comes after the class is set.
 */
#include "optimizer/GoOptimizeSettings.h"

#include <initializer_list>

GoOptimizeFlags::GoOptimizeFlags() {
    for (uint8_t& flag : flags_)
        flag = 1;
}

int32_t GoOptimizeSettings::LevelClassOf(int level) {
    if (level >= 0 && level <= 2)
        return kDebug;
    if (level == 3)
        return kLow;
    if (level >= 4 && level <= 6)
        return kMedium;
    return kHigh;
}

GoOptimizeSettings::GoOptimizeSettings() : goal_(kSize), levelClass_(kNone) {
    ApplyLevelDefaults();
}

GoOptimizeSettings::GoOptimizeSettings(int32_t levelClass, uint32_t goal,
                                       const GoOptimizeFlags& switches)
    : goal_(goal), levelClass_(levelClass), switches_(switches) {
    ApplyLevelDefaults();
}

void GoOptimizeSettings::SetLevelClass(int32_t levelClass) {
    levelClass_ = levelClass;
    ApplyLevelDefaults();
}

void GoOptimizeSettings::ApplyLevelDefaults() {
    if (levelClass_ > kMedium)
        return;
    // The tests cascade: class 3 clears just this list, class 2 also the next one, class 1 also 8
    // and 2, class 0 also 7.
    for (int n : {3, 9, 16, 15, 10, 14, 4, 23, 24})
        switches_.Clear(n);
    if (levelClass_ > kLow)
        return;
    for (int n : {1, 13, 17, 24, 5, 0, 22, 28})
        switches_.Clear(n);
    if (levelClass_ > kDebug)
        return;
    switches_.Clear(8);
    switches_.Clear(2);
    if (levelClass_ == kNone)
        switches_.Clear(7);
}

int GoOptimizeSettings::BackEndLevel(int fallback) const {
    switch (levelClass_) {
    case kLow:
        return 3;
    case kMedium:
        return 6;
    case kHigh:
        return 9;
    default:
        return fallback;
    }
}
