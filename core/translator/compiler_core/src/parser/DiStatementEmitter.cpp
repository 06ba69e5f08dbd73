#include "parser/DiStatementEmitter.h"

#include "output/OgSegmentPart.h"
#include "parser/DiRangeList.h"

void DiStatementEmitter::Emit(const DiRangeList& record, uint32_t outline) {
    if (!part_)
        return;
    DiStep* previous = nullptr;
    for (DiSourceStep* step : record.Steps()) {
        part_->AddStatement(step, static_cast<int32_t>(outline));
        if (previous)
            part_->AddStatementEdge(previous, step);
        previous = step;
    }
}

void DiStatementEmitter::Link(const DiRangeList& from, const DiRangeList& to) {
    if (part_ && !from.Steps().empty() && !to.Steps().empty())
        part_->AddStatementEdge(from.Steps().back(), to.Steps().front());
}

void DiStatementEmitter::MarkLast(const DiRangeList& record) {
    if (part_ && !record.Steps().empty())
        part_->MarkStatement(record.Steps().back());
}
