#pragma once

// Stand-ins: the register allocator, the liveness of locations, the parameter
// moves, the common-subexpression values and the three rewriter phases are
// not built yet. Their stand-ins do the least that the forest's Generate
// needs, and note each call so that tests can follow the steps of Generate.
// A note is kept only while a recorder is installed.

#include <string>
#include <vector>

// Installs the recorder (null to stop recording).
void CgSetStandInRecorder(std::vector<std::string>* recorder);
void CgStandInNote(const std::string& step);
