/*
 * Keeps every segment that gets opened as a numbered part in one growing list, where a part's
 * number is its index. Opening or re-opening appends a part and makes it the current one; earlier
 * parts stay as they were, so a number remains valid until Reset clears the list. The expressions
 * handed in are copied, and the queries answer null, 0, false or an empty name for a number out of
 * range. The built-in variant answers name lookups from the label interface instead, depending on
 * the mode of the run.
 */
#include "assembler/AcSegmentHandler.h"

#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"
#include "output/OgOutputFilter.h"

AcSegmentHandler::AcSegmentHandler() = default;
AcSegmentHandler::~AcSegmentHandler() = default;

int AcSegmentHandler::OpenAbsolute(const AeExpression* start, const DiSourceRange&) {
    Segment s;
    if (start)
        s.start = std::make_shared<AeExpression>(*start);
    parts_.push_back(s);
    current_ = static_cast<int>(parts_.size()) - 1;
    return current_;
}

int AcSegmentHandler::OpenNamed(const std::string& name, const AeExpression* start, int type,
                                int placement, bool root, const AeExpression* alignment, int kind,
                                const DiSourceRange&) {
    Segment s;
    s.name = name;
    s.type = type;
    s.placement = placement;
    s.root = root;
    s.kind = kind;
    if (start)
        s.start = std::make_shared<AeExpression>(*start);
    if (alignment)
        s.alignment = std::make_shared<AeExpression>(*alignment);
    parts_.push_back(s);
    current_ = static_cast<int>(parts_.size()) - 1;
    return current_;
}

void AcSegmentHandler::ReopenAbsolute(const AeExpression& start) {
    if (current_ < 0)
        return;
    // The part is copied, not changed in place: with part 0 current, re-opening leaves part 0 with
    // its old start and makes part 1, which takes over the name, type, kind and alignment. The
    // function mark is cleared because no FUNCTION line has been read in the new part.
    Segment s = parts_[static_cast<size_t>(current_)];
    s.start = std::make_shared<AeExpression>(start);
    s.holdsFunction = false;
    parts_.push_back(s);
    current_ = static_cast<int>(parts_.size()) - 1;
}

int AcSegmentHandler::PartKind(int part) const {
    const Segment* s = PartSegment(part);
    return s ? s->kind : 0;
}

const AcSegmentHandler::Segment* AcSegmentHandler::PartSegment(int part) const {
    if (part < 0 || part >= static_cast<int>(parts_.size()))
        return nullptr;
    return &parts_[static_cast<size_t>(part)];
}

AeExpression* AcSegmentHandler::StartExpression(int part) const {
    const Segment* s = PartSegment(part);
    return s ? s->start.get() : nullptr;
}

void AcSegmentHandler::MarkWeak(int) {}

bool AcSegmentHandler::HoldsFunction(int part) const {
    const Segment* s = PartSegment(part);
    return s && s->holdsFunction;
}

void AcSegmentHandler::MarkFunction(int part) {
    if (part >= 0 && part < static_cast<int>(parts_.size()))
        parts_[static_cast<size_t>(part)].holdsFunction = true;
}

void AcSegmentHandler::Reset() {
    parts_.clear();
    current_ = -1;
}

int32_t AcSegmentHandler::LookupName(const std::string& name) {
    // The lowest part number wins when several parts carry the same name. Unnamed parts are passed
    // over, so an empty name gives -1.
    for (size_t i = 0; i < parts_.size(); ++i)
        if (!parts_[i].name.empty() && parts_[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string AcSegmentHandler::SegmentName(int part) const {
    const Segment* s = PartSegment(part);
    return s ? s->name : std::string();
}

int32_t AcSegmentHandlerBuiltin::LookupName(const std::string& name) {
    AcState* state = AcGetState();
    int mode = state ? state->mode : 0;
    if (!labels_)
        return AcSegmentHandler::LookupName(name);
    // A measuring run only declares the name to the label interface; every name gets the same
    // number here, so the result cannot tell two segments apart.
    if (mode == 1) {
        labels_->DeclareSegment(name);
        return 4711;
    }
    if (mode == 2) {
        int32_t number = -1;
        if (!labels_->FindSegment(name, &number))
            AsReportFailure("AcSegmentHandlerBuiltin::LookupName", "Og unknown segment: " + name,
                            DiSourceRange());
        return number;
    }
    return -1;
}
