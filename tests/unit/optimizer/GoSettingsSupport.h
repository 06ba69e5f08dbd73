#pragma once

// The switches of optimization settings as text, for comparing whole sets.

#include "optimizer/GoOptimizeSettings.h"

#include <string>

namespace gotest {

// The numbers of the switches that are on, in order, separated by blanks.
inline std::string SwitchesOn(const GoOptimizeSettings& settings) {
    std::string text;
    for (int n = 0; n < GoOptimizeFlags::kCount; ++n) {
        if (settings.IsEnabled(n))
            text += (text.empty() ? "" : " ") + std::to_string(n);
    }
    return text;
}

} // namespace gotest
