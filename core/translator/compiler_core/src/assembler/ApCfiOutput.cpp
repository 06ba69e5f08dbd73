#include "assembler/ApCfiOutput.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AsMessages.h"

namespace {

bool FindSegment(const std::string& name, uint16_t& type) {
    return ApCfiOutputBuilder::Instance().FindSegmentType(name, type);
}

}  // namespace

ApCfiOutputBuilder& ApCfiOutputBuilder::Instance() {
    static ApCfiOutputBuilder output;
    static bool linked = [] {
        ACfiNamesBuilder::Instance().SetSegmentFinder(FindSegment);
        return true;
    }();
    (void)linked;
    return output;
}

void ApCfiOutputBuilder::Error(const char* text) {
    ++errors_;
    AsReportAt(AsError, 70, range_, text);
}

bool ApCfiOutputBuilder::FindSegmentType(const std::string& name, uint16_t& type) const {
    AcState* state = AcGetState();
    if (!state || !state->segmentHandler)
        return false;
    for (int part = 0;; ++part) {
        const AcSegmentHandler::Segment* s = state->segmentHandler->PartSegment(part);
        if (!s)
            return false;
        if (s->name == name) {
            // The segment table keeps the assembler's type numbers (those of
            // CFI segment kinds); callers want the object format's.
            type = static_cast<uint16_t>(ACfiSegmentKindToType(s->type));
            return true;
        }
    }
}
