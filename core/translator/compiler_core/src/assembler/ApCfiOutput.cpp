/*
 * Connects CFI directive processing to the assembler's state and the output segment parts. One
 * shared instance holds the error count, the current range and the pending row callback, which
 * waits until it is taken or a new position drops it. The Attach functions show a finished block
 * to the observer, if one is set, and then store it in its part. Label and segment lookups read
 * the current AcState and fail without one.
 */
#include "assembler/ApCfiOutput.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AsMessages.h"
#include "output/OgOutputFilter.h"
#include "output/OgSegmentPart.h"

namespace {

bool FindSegment(const std::string& name, uint16_t& type) {
    return ApCfiOutputBuilder::Instance().FindSegmentType(name, type);
}

// Offsets reach the blocks from the start of the segment's contribution;
// the output part counts from its own start.
uint32_t PartOffset(OgSegmentPart* part, uint32_t offset) {
    // In a part starting at 0x200, offset 0x230 becomes 0x30. The offset must not lie before the
    // part's start, or the unsigned result would wrap. Other kinds of part take it unchanged.
    if (auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part))
        return offset - concrete->SegmentStart();
    return offset;
}

}  // namespace

ApCfiOutputBuilder& ApCfiOutputBuilder::Instance() {
    static ApCfiOutputBuilder output;
    // The initializer of this static runs once, on the first call, which is when the segment
    // finder gets installed.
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

std::pair<ACfiOutput::RowCallback, void*> ApCfiOutputBuilder::TakeRowCallback() {
    std::pair<RowCallback, void*> taken = pending_;
    pending_ = {nullptr, nullptr};
    // Nothing in this class lowers errors_, so after one error every later call returns nulls too.
    // The pending pair is cleared before this test, so it cannot reach a later line.
    if (errors_ != 0)
        return {nullptr, nullptr};
    return taken;
}

void ApCfiOutputBuilder::AttachCfi(const OgCallFrameInfo& info, uint32_t first,
                                   OgSegmentPart* part) {
    // The observer runs even when there is no part, and it sees the offset before PartOffset
    // adjusts it.
    if (observer_)
        observer_("plain", info, first, {});
    if (part)
        part->AddCallFrameInfo(PartOffset(part, first), info);
}

void ApCfiOutputBuilder::AttachPickerCfi(const OgCallFrameInfo& info, uint32_t first,
                                         OgSegmentPart* part) {
    if (observer_)
        observer_("picker", info, first, {});
    if (part)
        part->AddMarkedCallFrameInfo(PartOffset(part, first), info);
}

void ApCfiOutputBuilder::AttachConditionalCfi(const OgCallFrameInfo& info, uint32_t first,
                                              OgSegmentPart* part,
                                              const std::vector<std::string>& labels) {
    if (observer_)
        observer_("conditional", info, first, labels);
    // The part takes the labels only when every one of them was found.
    std::vector<OgLabelSource> sources;
    for (const std::string& label : labels)
        sources.push_back(OgLabelSource{label});
    if (part)
        part->AddCallFrameInfoWithLabels(PartOffset(part, first), sources, info);
}

void ApCfiOutputBuilder::UseCurrentPosition() {
    // From here errors point at the line whose code is being produced, no longer at the directive
    // read last.
    pending_ = {nullptr, nullptr};
    range_ = lineRange_;
}

bool ApCfiOutputBuilder::FindLocalLabel(const std::string& name, int32_t& segment,
                                        uint32_t& offset) {
    AcState* state = AcGetState();
    if (!state || !state->symbolTable)
        return false;
    AcSymbol* symbol = nullptr;
    // Placeholders, symbols that are not labels and labels without a segment all go on to the
    // second lookup.
    if (state->symbolTable->Lookup(name, symbol) != 0 && symbol && !symbol->placeholder &&
        symbol->kind == AcSymbol::Label && symbol->segment >= 0) {
        // Segments are returned counting from one: index 0 becomes 1. The part number below is
        // shifted the same way.
        segment = symbol->segment + 1;
        offset = 0;
        return true;
    }
    // Inside the compiler each segment part is assembled on its own: a label
    // of another part of the module is known to the output's labels only.
    auto* segments = dynamic_cast<AcSegmentHandlerBuiltin*>(state->segmentHandler);
    OgLabelFinder* labels = segments ? segments->LabelInterface() : nullptr;
    bool external = false;
    int32_t part = -1, function = -1;
    uint32_t at = 0;
    // On failure segment and offset keep the caller's values, as both are written only after this
    // test.
    if (!labels || !labels->FindLabelInfo(name, external, part, at, function) || external ||
        part < 0)
        return false;
    segment = part + 1;
    offset = at;
    return true;
}

bool ApCfiOutputBuilder::FindSegmentType(const std::string& name, uint16_t& type) const {
    AcState* state = AcGetState();
    if (!state || !state->segmentHandler)
        return false;
    // The first missing part ends the search, so parts must be numbered without gaps. With
    // duplicate names the lowest part wins.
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
