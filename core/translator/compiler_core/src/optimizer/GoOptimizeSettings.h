// The optimization settings of a function: goal, level class and the 31
// transformation switches. The module-wide default switches of the target
// settings use the same switch record.

#pragma once

#include <cstdint>

// 31 one-byte switches numbered 0 to 30; 1 allows the transformation. A
// number outside 0 to 30 reads as off and is never written.
class GoOptimizeFlags {
public:
    static constexpr int kCount = 31;

    GoOptimizeFlags();

    uint8_t Get(int n) const { return InRange(n) ? flags_[n] : 0; }
    int Clear(int n) {
        if (InRange(n))
            flags_[n] = 0;
        return n;
    }
    int Set(int n) {
        if (InRange(n))
            flags_[n] = 1;
        return n;
    }

private:
    static bool InRange(int n) { return n >= 0 && n < kCount; }

    uint8_t flags_[kCount];
};

class GoOptimizeSettings {
public:
    // Goals.
    static constexpr uint32_t kSize = 0;
    static constexpr uint32_t kSpeed = 1;
    // Level classes; 0 is a record no level was given to.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kDebug = 1;
    static constexpr int32_t kLow = 2;
    static constexpr int32_t kMedium = 3;
    static constexpr int32_t kHigh = 4;

    // The class of a level 0 to 9: 0-2 debug, 3 low, 4-6 medium, any other
    // value high.
    static int32_t LevelClassOf(int level);

    // Size goal, class 0, every switch the level table never names.
    GoOptimizeSettings();
    GoOptimizeSettings(int32_t levelClass, uint32_t goal, const GoOptimizeFlags& switches);

    // The goal word: 0 size, 1 speed; only its low byte counts.
    uint8_t Goal() const { return static_cast<uint8_t>(goal_ & 0xFF); }
    bool NoGoal() const { return Goal() == 0; }
    void SetGoal(uint32_t goal) { goal_ = goal; }

    int32_t LevelClass() const { return levelClass_; }
    // Stores the class and clears what it excludes; a switch cleared once
    // stays cleared.
    void SetLevelClass(int32_t levelClass);

    bool IsEnabled(int n) const { return switches_.Get(n) != 0; }
    void Disable(int n) { switches_.Clear(n); }
    void Enable(int n) { switches_.Set(n); }
    const GoOptimizeFlags& Switches() const { return switches_; }

    // Clears the switches that the level class excludes.
    void ApplyLevelDefaults();

    // The back end's level of the class: 3 low, 6 medium, 9 high, the
    // fallback for debug and none.
    int BackEndLevel(int fallback = 2) const;

private:
    uint32_t goal_;
    int32_t levelClass_;
    GoOptimizeFlags switches_;
};
