#include "backend/BeVariableGenerators.h"

#include "backend/BeSegments.h"
#include "backend/BeVariables.h"
#include "backend/BeVariablesTargetDependent.h"
#include "console/MsConsole.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"

namespace {

void ReportDoubles(const char* category) {
    MsConsole::Instance().ReportInternalError(
        category, "Must override this method if rewriting double expressions");
}

bool SameSegment(const BeSegment* a, const BeSegment* b) {
    return a == b || (a && b && a->name == b->name);
}

} // namespace

BeVariableGenerator::BeVariableGenerator(BeVariables& owner, PaVariableSymbol* object,
                                         const BeSegmentSnapshot* snapshot, uint64_t kindValue,
                                         bool keep)
    : owner_(owner), object_(object), snapshot_(snapshot), kindValue_(kindValue), keep_(keep) {}

const BeSegment* BeVariableGenerator::Segment() {
    if (!segmentKnown_) {
        segment_ = SegmentOf(object_, snapshot_);
        segmentKnown_ = true;
    }
    return segment_;
}

OgSegmentPart* BeVariableGenerator::Part() {
    if (!part_ && Segment())
        part_ = owner_.GetSegmentPart(Segment(), Alignment(), nullptr, 0, Located(), kindValue_,
                                      keep_);
    return part_;
}

bool BeVariableGenerator::IsCompatible(PaVariableSymbol* object,
                                       const BeSegmentSnapshot* snapshot) {
    return SameSegment(SegmentOf(object, snapshot), Segment());
}

void BeVariableGenerator::GeneratePadding(PaType*, uint64_t) {
    ReportDoubles("BeVariableGenerator - GeneratePadding");
}

void BeVariableGenerator::GenerateVariable(const SsValue&, PaType*, uint64_t,
                                           OgAsmLabelConcrete*) {
    ReportDoubles("BeVariableGenerator - GenerateVariable");
}

OgSegmentPart* BeVariableGenerator::Generate(PaVariableSymbol* object,
                                             const BeSegmentSnapshot* snapshot, uint64_t size,
                                             OgAsmLabelConcrete* label) {
    if (!IsCompatible(object, snapshot))
        MsConsole::Instance().ReportInternalError("BeVariableGenerator::Generate",
                                                  "Variable is incompatible with variable "
                                                  "generator.");
    if (!Part())
        return nullptr;
    Align(object, size);
    Emit(object, size, label);
    return Part();
}

uint64_t BeVariableGenerator::FillFor(OgSegmentPart* part, PaVariableSymbol* object) {
    return part ? BeAlignmentFill(part->Size(), object ? object->Alignment() : 1) : 0;
}

void BeVariableGenerator::EmitSpace(uint64_t size, OgAsmLabelConcrete* label) {
    if (label)
        Part()->PlaceLabel(label, 0);
    owner_.Reserve(Part(), size);
}

void BeVariableGenerator::EmitValue(PaVariableSymbol* object, OgAsmLabelConcrete* label) {
    if (label)
        Part()->PlaceLabel(label, 0);
    owner_.EmitInitializer(Part(), object);
}

// ---------------------------------------------------------------------------

const BeSegment* BeUninitializedVariableGenerator::SegmentOf(PaVariableSymbol* object,
                                                             const BeSegmentSnapshot* snapshot) {
    if (const BeSegment* named = owner_.DataSegmentName(object, snapshot))
        return named;
    return owner_.Target().UninitializedSegment(object);
}

bool BeUninitializedVariableGenerator::IsCompatible(PaVariableSymbol* object,
                                                    const BeSegmentSnapshot* snapshot) {
    return BeVariableGenerator::IsCompatible(object, snapshot) &&
           Alignment() >= (object ? object->Alignment() : 1);
}

void BeUninitializedVariableGenerator::Align(PaVariableSymbol* object, uint64_t) {
    if (uint64_t fill = FillFor(Part(), object))
        owner_.Reserve(Part(), fill);
}

void BeUninitializedVariableGenerator::Emit(PaVariableSymbol*, uint64_t size,
                                            OgAsmLabelConcrete* label) {
    EmitSpace(size, label);
}

// ---------------------------------------------------------------------------

const BeSegment* BeZeroedVariableGenerator::SegmentOf(PaVariableSymbol* object,
                                                      const BeSegmentSnapshot*) {
    return owner_.Target().ZeroedSegment(object);
}

void BeZeroedVariableGenerator::Align(PaVariableSymbol* object, uint64_t) {
    if (uint64_t fill = FillFor(Part(), object))
        owner_.Reserve(Part(), fill);
}

void BeZeroedVariableGenerator::Emit(PaVariableSymbol*, uint64_t size, OgAsmLabelConcrete* label) {
    EmitSpace(size, label);
}

// ---------------------------------------------------------------------------

BeConstantGenerator::BeConstantGenerator(BeVariables& owner, PaVariableSymbol* object,
                                         const BeSegmentSnapshot* snapshot, uint64_t alignment,
                                         bool keep, uint16_t memoryAttribute)
    : BeVariableGenerator(owner, object, snapshot, alignment, keep),
      memoryAttribute_(memoryAttribute) {}

const BeSegment* BeConstantGenerator::SegmentOf(PaVariableSymbol* object,
                                                const BeSegmentSnapshot* snapshot) {
    if (!object)
        return owner_.Target().ConstantSegmentFor(memoryAttribute_);
    if (const BeSegment* named = owner_.ConstSegmentName(object, snapshot))
        return named;
    return owner_.Target().ConstantSegment(object);
}

void BeConstantGenerator::GeneratePadding(PaType*, uint64_t) {
    if (OgSegmentPart* part = Part())
        if (uint64_t fill = BeAlignmentFill(part->Size(), Alignment()))
            owner_.ZeroFill(part, fill);
}

void BeConstantGenerator::Align(PaVariableSymbol* object, uint64_t) {
    if (uint64_t fill = FillFor(Part(), object))
        owner_.ZeroFill(Part(), fill);
}

void BeConstantGenerator::GenerateVariable(const SsValue& value, PaType* valueType, uint64_t,
                                           OgAsmLabelConcrete* label) {
    OgSegmentPart* part = Part();
    if (!part)
        return;
    if (label)
        part->PlaceLabel(label, 0);
    owner_.EmitConstantValue(part, valueType, value);
}

void BeConstantGenerator::Emit(PaVariableSymbol* object, uint64_t, OgAsmLabelConcrete* label) {
    EmitValue(object, label);
}

// ---------------------------------------------------------------------------

BeInitializedVariableGenerator::BeInitializedVariableGenerator(BeVariables& owner,
                                                               PaVariableSymbol* object,
                                                               const BeSegmentSnapshot* snapshot,
                                                               uint64_t alignment, bool keep,
                                                               uint16_t memoryAttribute)
    : BeVariableGenerator(owner, object, snapshot, alignment, keep),
      memoryAttribute_(memoryAttribute) {}

const BeSegment* BeInitializedVariableGenerator::SegmentOf(PaVariableSymbol* object,
                                                           const BeSegmentSnapshot*) {
    if (!object)
        return owner_.Target().InitializedSegmentFor(memoryAttribute_);
    return owner_.Target().InitializedSegment(object);
}

const BeSegment* BeInitializedVariableGenerator::InitializerSegmentOf(PaVariableSymbol* object) {
    if (!object)
        return owner_.Target().InitializerSegmentFor(memoryAttribute_);
    return owner_.Target().InitializerSegmentOf(object);
}

const BeSegment* BeInitializedVariableGenerator::InitializerSegment() {
    if (!initializerSegmentKnown_) {
        initializerSegment_ = InitializerSegmentOf(object_);
        initializerSegmentKnown_ = true;
    }
    return initializerSegment_;
}

OgSegmentPart* BeInitializedVariableGenerator::InitializerPart() {
    if (!owner_.SeparateInitializers())
        return Part();
    if (!initializerPart_ && InitializerSegment())
        initializerPart_ = owner_.GetSegmentPart(InitializerSegment(), Alignment(), nullptr, 0,
                                                 false, 0, keep_);
    return initializerPart_;
}

bool BeInitializedVariableGenerator::IsCompatible(PaVariableSymbol* object,
                                                  const BeSegmentSnapshot* snapshot) {
    if (!BeVariableGenerator::IsCompatible(object, snapshot))
        return false;
    return !owner_.SeparateInitializers() ||
           SameSegment(InitializerSegmentOf(object), InitializerSegment());
}

void BeInitializedVariableGenerator::Align(PaVariableSymbol* object, uint64_t) {
    if (uint64_t fill = FillFor(Part(), object))
        owner_.Reserve(Part(), fill);
    if (!owner_.SeparateInitializers())
        return;
    if (uint64_t fill = FillFor(InitializerPart(), object))
        owner_.ZeroFill(InitializerPart(), fill);
}

void BeInitializedVariableGenerator::Emit(PaVariableSymbol* object, uint64_t size,
                                          OgAsmLabelConcrete* label) {
    if (!owner_.SeparateInitializers()) {
        EmitValue(object, label);
        return;
    }
    OgOutput* output = owner_.GetOutputGenerator();
    if (!output)
        return;
    std::string name = object ? object->Name() : "";
    OgAsmLabelConcrete* initializerLabel = owner_.InitializerLabel(name);
    if (label)
        Part()->PlaceLabel(label, 0);
    owner_.Reserve(Part(), size);
    if (OgSegmentPart* values = InitializerPart()) {
        values->PlaceLabel(initializerLabel, 0);
        owner_.EmitInitializer(values, object);
    }
    Part()->Require(initializerLabel);
}

// ---------------------------------------------------------------------------

const BeSegment* BeAbsoluteUninitializedGenerator::SegmentOf(PaVariableSymbol* object,
                                                             const BeSegmentSnapshot*) {
    return owner_.Target().AbsoluteUninitializedSegment(object);
}

void BeAbsoluteUninitializedGenerator::Emit(PaVariableSymbol*, uint64_t size,
                                            OgAsmLabelConcrete* label) {
    EmitSpace(size, label);
}

const BeSegment* BeAbsoluteConstantGenerator::SegmentOf(PaVariableSymbol* object,
                                                        const BeSegmentSnapshot*) {
    return owner_.Target().AbsoluteConstantSegment(object);
}

void BeAbsoluteConstantGenerator::Emit(PaVariableSymbol* object, uint64_t,
                                       OgAsmLabelConcrete* label) {
    EmitValue(object, label);
}
