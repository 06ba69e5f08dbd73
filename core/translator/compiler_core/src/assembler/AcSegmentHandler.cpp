#include "assembler/AcSegmentHandler.h"

#include "assembler/AeExpression.h"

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
    Segment s = parts_[static_cast<size_t>(current_)];
    s.start = std::make_shared<AeExpression>(start);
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

void AcSegmentHandler::Reset() {
    parts_.clear();
    current_ = -1;
}
