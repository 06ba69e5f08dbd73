#pragma once

// The target's half of data generation: the data directives, the segment of
// each kind of data object, and the generators and data-line writers.

#include <cstdint>
#include <string>

class BeVariableGenerator;
class BeVariables;
class BeVariablesBasicType;
class OgOutput;
class OgSegmentPart;
class PaVariableSymbol;
struct BeSegment;
struct BeSegmentSnapshot;

class BeVariablesTargetDependent {
public:
    virtual ~BeVariablesTargetDependent() = default;

    virtual const char* ReserveDirective() { return "DS"; }
    virtual const char* StringDirective() { return "DB"; }
    virtual const char* ByteDirective() { return "DB"; }
    virtual const char* WordDirective() { return "DW"; }
    virtual const char* LongDirective() { return "DL"; }
    virtual const char* Directive24() { return "D24"; }
    virtual const char* DataReserveDirective() { return nullptr; }

    virtual const BeSegment* UninitializedSegment(PaVariableSymbol* variable);
    virtual const BeSegment* ZeroedSegment(PaVariableSymbol* variable);
    virtual const BeSegment* InitializedSegmentFor(uint16_t memoryAttribute);
    virtual const BeSegment* InitializedSegment(PaVariableSymbol* variable);
    virtual const BeSegment* ConstantSegmentFor(uint16_t memoryAttribute);
    virtual const BeSegment* ConstantSegment(PaVariableSymbol* variable);
    virtual const BeSegment* AbsoluteUninitializedSegment(PaVariableSymbol* variable);
    virtual const BeSegment* AbsoluteConstantSegment(PaVariableSymbol* variable);
    // The initializer segment that goes with a segment.
    virtual const BeSegment* InitializerSegment(const BeSegment* segment);
    virtual const BeSegment* InitializerSegmentFor(uint16_t memoryAttribute);
    virtual const BeSegment* InitializerSegmentOf(PaVariableSymbol* variable);
    virtual const BeSegment* SetSegment(uint16_t memoryAttribute);
    virtual const BeSegment* SetSegment(PaVariableSymbol* variable);

    // A data-line writer for the part (owned by the caller).
    virtual BeVariablesBasicType* NewDataLineWriter(OgOutput* output,
                                                    const std::string& indentation,
                                                    bool partOrder, OgSegmentPart* part);
    // Generators (owned by the caller) for an object, the snapshot of its
    // declaration and an alignment, or a located object and its address.
    virtual BeVariableGenerator* NewUninitializedGenerator(PaVariableSymbol* variable,
                                                           const BeSegmentSnapshot* snapshot,
                                                           uint32_t alignment, bool keep,
                                                           BeVariables& variables);
    virtual BeVariableGenerator* NewInitializedGeneratorFor(uint16_t memoryAttribute,
                                                            uint32_t alignment,
                                                            BeVariables& variables);
    virtual BeVariableGenerator* NewInitializedGenerator(PaVariableSymbol* variable,
                                                         const BeSegmentSnapshot* snapshot,
                                                         uint32_t alignment, bool keep,
                                                         BeVariables& variables);
    virtual BeVariableGenerator* NewZeroedGenerator(PaVariableSymbol* variable,
                                                    const BeSegmentSnapshot* snapshot,
                                                    uint32_t alignment, bool keep,
                                                    BeVariables& variables);
    virtual BeVariableGenerator* NewConstantGeneratorFor(uint16_t memoryAttribute,
                                                         uint32_t alignment,
                                                         BeVariables& variables);
    virtual BeVariableGenerator* NewConstantGenerator(PaVariableSymbol* variable,
                                                      const BeSegmentSnapshot* snapshot,
                                                      uint32_t alignment, bool keep,
                                                      BeVariables& variables);
    virtual BeVariableGenerator* NewAbsoluteUninitializedGenerator(
        PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint64_t address,
        bool keep, BeVariables& variables);
    virtual BeVariableGenerator* NewAbsoluteConstantGenerator(PaVariableSymbol* variable,
                                                              const BeSegmentSnapshot* snapshot,
                                                              uint64_t address, bool keep,
                                                              BeVariables& variables);
};
