// A record of the passes and flow rebuilds that a function's pass sequences
// run, for tests. Off unless a test gives it a list to fill.

#pragma once

#include <string>
#include <vector>

// Starts recording into the list; null stops.
void GoPassLogTo(std::vector<std::string>* log);
// Adds an entry while recording.
void GoPassLogAdd(const std::string& entry);
