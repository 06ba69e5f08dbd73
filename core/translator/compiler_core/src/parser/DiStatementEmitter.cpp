#include "parser/DiStatementEmitter.h"

#include "output/OgModuleFunctions.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/DiRangeList.h"
#include "parser/qor_specific/PaSymbolQor.h"

namespace {

// Passes the variables of one record to the segment part, each under the
// outline of its sync point and the inlined body its location belongs to.
class PartVariables : public DiRangeListExporter,
                      public DiSymbolContext,
                      public DiFrameInformation {
public:
    PartVariables(OgSegmentPart& part, OgOutput* output, const OgFrameKind* frameKind,
                  uint32_t outline)
        : part_(part), output_(output), frameKind_(frameKind), outline_(outline) {}

    void Step(DiStep*) override {}
    void Variable(uint32_t key, uint32_t word, const OgVariableLocation& location) override {
        if (PaSymbol* symbol = PaSymbol::FromSerial(key))
            part_.AddVariableLocation(symbol, static_cast<intptr_t>(outline_), location, word);
    }
    // The distance between the frame's canonical address and its frame
    // pointer, for the function's frame.
    void Frame(DiFrameInformation&, int32_t adjustment) override {
        if (frameKind_)
            part_.SetStackValue(frameKind_->Owner(), static_cast<uint32_t>(adjustment));
    }

    OgVariableLocation StaticLocation(uint32_t key) override {
        PaSymbol* symbol = PaSymbol::FromSerial(key);
        OgAsmLabelConcrete* label = symbol && output_ ? output_->SymbolLabel(symbol) : nullptr;
        return label ? OgVariableLocation::MakeStatic(label) : OgVariableLocation();
    }

    uint8_t SymbolRefKind() override { return 0; }
    int32_t TranslateOffset(int32_t offset) override { return offset; }
    // Without the function's stack the offset names no place: no location.
    OgVariableLocation FrameLocation(int32_t offset) override {
        if (!frameKind_)
            return OgVariableLocation();
        return OgVariableLocation::MakeFrame(OgSymbolRef(), frameKind_,
                                             static_cast<uint32_t>(offset));
    }

private:
    OgSegmentPart& part_;
    OgOutput* output_;
    const OgFrameKind* frameKind_;
    uint32_t outline_;
};

} // namespace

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
    // Where the code enters shared code: a marker of its own, not a statement.
    for (DiSourceOverlayGate* gate : record.Gates())
        part_->AddStatement(gate, static_cast<int32_t>(outline));
    if (record.Variables().empty())
        return;
    PartVariables variables(*part_, output_, frameKind_, outline);
    record.Export(variables, variables, variables);
}

void DiStatementEmitter::Link(const DiRangeList& from, const DiRangeList& to) {
    if (part_ && !from.Steps().empty() && !to.Steps().empty())
        part_->AddStatementEdge(from.Steps().back(), to.Steps().front());
}

void DiStatementEmitter::MarkLast(const DiRangeList& record) {
    if (part_ && !record.Steps().empty())
        part_->MarkStatement(record.Steps().back());
}
