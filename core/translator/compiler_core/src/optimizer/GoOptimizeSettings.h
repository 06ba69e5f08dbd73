// Stand-in: a function's optimization settings as far as the trees and makers
// read them (the goal); the level classes and switches come with the
// optimizer's settings.

#pragma once

#include <cstdint>

class GoOptimizeSettings {
public:
    // The goal word: 0 size, 1 speed.
    uint32_t Goal() const { return goal_ & 0xFF; }
    bool NoGoal() const { return (goal_ & 0xFF) == 0; }
    void SetGoal(uint32_t goal) { goal_ = goal; }

private:
    uint32_t goal_ = 0;
};
