/*
 * Appends step notes to a caller's vector through one shared pointer.
 */
#include "codegen/CgStandIn.h"

namespace {
std::vector<std::string>*& Recorder() {
    static std::vector<std::string>* recorder = nullptr;
    return recorder;
}
} // namespace

void CgSetStandInRecorder(std::vector<std::string>* recorder) {
    // Only the pointer is kept, so the vector must outlive its installation.
    Recorder() = recorder;
}

void CgStandInNote(const std::string& step) {
    if (Recorder())
        Recorder()->push_back(step);
}
