#include "parser/DiRangeList.h"

#include "parser/DiStatementClone.h"
#include "util/GeCheck.h"

void DiRangeList::Clear() {
    steps_.clear();
    variables_.clear();
    index_.clear();
    gates_.clear();
}

DiRangeList::VariableRecord& DiRangeList::RecordOf(uint32_t key) {
    // A copy takes the records without their index: most copies are never
    // changed.
    if (index_.size() != variables_.size()) {
        index_.clear();
        for (size_t i = 0; i < variables_.size(); ++i)
            index_.emplace(variables_[i].key, i);
    }
    auto [it, added] = index_.emplace(key, variables_.size());
    if (added)
        variables_.push_back(VariableRecord{key, 0, kNone, 0, 0, OgVariableLocation()});
    return variables_[it->second];
}

void DiRangeList::SetVariable(uint32_t key, uint32_t word, int32_t kind, int32_t offset,
                              int32_t adjustment) {
    RecordOf(key) = VariableRecord{key, word, kind, offset, adjustment, OgVariableLocation()};
}

void DiRangeList::SetVariableLocation(uint32_t key, uint32_t word, int32_t kind,
                                      const OgVariableLocation& location) {
    RecordOf(key) = VariableRecord{key, word, kind, 0, 0, location};
}

void DiRangeList::AddOverlayGate(const void* identity, uint32_t outline, uint32_t number) {
    if (gates_.empty())
        outline_ = outline;
    else
        GeCheck(outline == outline_, "Combinding debug info from different source outlines.");
    gates_.push_back(new DiSourceOverlayGate(identity, number));
}

DiRangeList* DiRangeList::AfterCall() const {
    DiRangeList* after = new DiRangeList;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        if (DiStatement* statement = (*it)->AsStatement()) {
            after->AddStep(MakeContinuation(statement));
            break;
        }
    }
    return after;
}

DiRangeList* DiRangeList::Clone() const {
    DiRangeList* copy = new DiRangeList;
    for (DiSourceStep* step : steps_) {
        if (DiStatement* statement = step->AsStatement())
            copy->AddStep(CloneStatement(statement));
        else if (DiCallPoint* call = step->AsCallPoint())
            copy->AddStep(CloneCallPoint(call));
    }
    copy->variables_ = variables_;
    copy->outline_ = outline_;
    copy->gates_ = gates_;
    return copy;
}

DiRangeList* DiRangeList::Copy() const {
    DiRangeList* copy = new DiRangeList;
    copy->Assign(*this);
    return copy;
}

void DiRangeList::Assign(const DiRangeList& other) {
    steps_ = other.steps_;
    variables_ = other.variables_;
    index_.clear();
    outline_ = other.outline_;
    gates_ = other.gates_;
}

DiSourceRange DiRangeList::Extent() const {
    return steps_.empty() ? DiSourceRange() : steps_.back()->Extent();
}

void DiRangeList::Export(DiRangeListExporter& exporter, DiSymbolContext& symbols,
                         DiFrameInformation& frame) const {
    for (DiSourceStep* step : steps_)
        exporter.Step(step);
    for (DiSourceOverlayGate* gate : gates_)
        exporter.Step(gate);
    for (const VariableRecord& record : variables_) {
        switch (record.kind) {
        case kStatic:
            exporter.Variable(record.key, record.word, symbols.StaticLocation(record.key));
            break;
        case kFrame: {
            // Offsets wrap as the target's 32-bit words do.
            int32_t offset = record.offset;
            if (frame.SymbolRefKind() != 0) {
                offset = frame.TranslateOffset(offset);
            } else {
                int64_t inner = frame.TranslateOffset(
                    static_cast<int32_t>(int64_t{offset} - record.adjustment));
                offset = static_cast<int32_t>(inner + record.adjustment);
            }
            OgVariableLocation location = frame.FrameLocation(offset);
            exporter.Frame(frame, record.adjustment);
            exporter.Variable(record.key, record.word, location);
            break;
        }
        case kRegister:
            exporter.Variable(record.key, record.word, record.location);
            break;
        default:
            exporter.Variable(record.key, record.word, OgVariableLocation());
            break;
        }
    }
}
