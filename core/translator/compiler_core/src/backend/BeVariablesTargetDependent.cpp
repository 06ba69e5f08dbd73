#include "backend/BeVariablesTargetDependent.h"

#include "backend/BeVariableGenerators.h"
#include "backend/BeVariablesBasicType.h"
#include "console/MsConsole.h"

namespace {

const BeSegment* MustOverride(const char* category) {
    MsConsole::Instance().ReportInternalError(category, "Must override this method");
    return nullptr;
}

} // namespace

const BeSegment* BeVariablesTargetDependent::UninitializedSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}
const BeSegment* BeVariablesTargetDependent::ZeroedSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}
const BeSegment* BeVariablesTargetDependent::InitializedSegmentFor(uint16_t memoryAttribute) {
    return SetSegment(memoryAttribute);
}
const BeSegment* BeVariablesTargetDependent::InitializedSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}
const BeSegment* BeVariablesTargetDependent::ConstantSegmentFor(uint16_t memoryAttribute) {
    return SetSegment(memoryAttribute);
}
const BeSegment* BeVariablesTargetDependent::ConstantSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}
const BeSegment*
BeVariablesTargetDependent::AbsoluteUninitializedSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}
const BeSegment* BeVariablesTargetDependent::AbsoluteConstantSegment(PaVariableSymbol* variable) {
    return SetSegment(variable);
}

const BeSegment* BeVariablesTargetDependent::InitializerSegment(const BeSegment*) {
    return MustOverride("BeVariablesTargetDependent - InitializerSegment");
}
const BeSegment* BeVariablesTargetDependent::InitializerSegmentFor(uint16_t memoryAttribute) {
    return InitializerSegment(SetSegment(memoryAttribute));
}
const BeSegment* BeVariablesTargetDependent::InitializerSegmentOf(PaVariableSymbol* variable) {
    return InitializerSegment(SetSegment(variable));
}

const BeSegment* BeVariablesTargetDependent::SetSegment(uint16_t) {
    return MustOverride("BeVariablesTargetDependent - SetSegment");
}
const BeSegment* BeVariablesTargetDependent::SetSegment(PaVariableSymbol*) {
    return MustOverride("BeVariablesTargetDependent - SetSegment");
}

BeVariablesBasicType* BeVariablesTargetDependent::NewDataLineWriter(OgOutput* output,
                                                                    const std::string& indentation,
                                                                    bool partOrder,
                                                                    OgSegmentPart* part) {
    return new BeVariablesBasicType(output, indentation, partOrder, *this, part, true);
}

BeVariableGenerator* BeVariablesTargetDependent::NewUninitializedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new BeUninitializedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

BeVariableGenerator* BeVariablesTargetDependent::NewInitializedGeneratorFor(
    uint16_t memoryAttribute, uint32_t alignment, BeVariables& variables) {
    return new BeInitializedVariableGenerator(variables, nullptr, nullptr, alignment, false,
                                              memoryAttribute);
}

BeVariableGenerator* BeVariablesTargetDependent::NewInitializedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new BeInitializedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

BeVariableGenerator* BeVariablesTargetDependent::NewZeroedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new BeZeroedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

BeVariableGenerator* BeVariablesTargetDependent::NewConstantGeneratorFor(uint16_t memoryAttribute,
                                                                         uint32_t alignment,
                                                                         BeVariables& variables) {
    return new BeConstantGenerator(variables, nullptr, nullptr, alignment, false, memoryAttribute);
}

BeVariableGenerator* BeVariablesTargetDependent::NewConstantGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new BeConstantGenerator(variables, variable, snapshot, alignment, keep);
}

BeVariableGenerator* BeVariablesTargetDependent::NewAbsoluteUninitializedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint64_t address, bool keep,
    BeVariables& variables) {
    return new BeAbsoluteUninitializedGenerator(variables, variable, snapshot, address, keep);
}

BeVariableGenerator* BeVariablesTargetDependent::NewAbsoluteConstantGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint64_t address, bool keep,
    BeVariables& variables) {
    return new BeAbsoluteConstantGenerator(variables, variable, snapshot, address, keep);
}
