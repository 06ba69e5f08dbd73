// The passes and flow rebuilds that a function's pass sequences run, told to
// an observer: the tests record them. Nobody observes in a compilation.

#pragma once

#include <functional>
#include <string>

using GoPassObserver = std::function<void(const std::string& entry)>;

// Installs the observer; an empty one stops the telling.
void GoPassLogTo(GoPassObserver observer);
void GoPassLogAdd(const std::string& entry);
