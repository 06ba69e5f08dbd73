#pragma once

// MAXQ data placement: data in the segment families of the two data
// memories (DATA16, DATA8), constants in code memory with
// --place_const_in_code or copied like initialized data without it, and
// the start-up routine that clears or copies each zeroed or initialized
// object's memory.

#include "backend/BeVariableGenerators.h"
#include "backend/BeVariablesBasicType.h"
#include "backend/BeVariablesTargetDependent.h"

class TBeAllSegments;
class TaTargetConfig;

class TBeVariablesTargetDependent : public BeVariablesTargetDependent {
public:
    TBeVariablesTargetDependent(const TaTargetConfig& config, TBeAllSegments& segments);

    const char* ReserveDirective() override { return "DS8"; }
    const char* StringDirective() override { return "DC8"; }
    const char* ByteDirective() override { return "DC8"; }
    const char* WordDirective() override { return "DC16"; }
    const char* LongDirective() override { return "DC32"; }
    const char* Directive24() override { return "DC24"; }

    const BeSegment* UninitializedSegment(PaVariableSymbol* variable) override;
    const BeSegment* ZeroedSegment(PaVariableSymbol* variable) override;
    const BeSegment* InitializedSegment(PaVariableSymbol* variable) override;
    const BeSegment* ConstantSegment(PaVariableSymbol* variable) override;
    const BeSegment* AbsoluteUninitializedSegment(PaVariableSymbol* variable) override;
    const BeSegment* AbsoluteConstantSegment(PaVariableSymbol* variable) override;
    const BeSegment* InitializerSegmentOf(PaVariableSymbol* variable) override;

    BeVariablesBasicType* NewDataLineWriter(OgOutput* output, const std::string& indentation,
                                            bool partOrder, OgSegmentPart* part) override;
    BeVariableGenerator* NewInitializedGenerator(PaVariableSymbol* variable,
                                                 const BeSegmentSnapshot* snapshot,
                                                 uint32_t alignment, bool keep,
                                                 BeVariables& variables) override;
    BeVariableGenerator* NewZeroedGenerator(PaVariableSymbol* variable,
                                            const BeSegmentSnapshot* snapshot, uint32_t alignment,
                                            bool keep, BeVariables& variables) override;
    BeVariableGenerator* NewConstantGeneratorFor(uint16_t memoryAttribute, uint32_t alignment,
                                                 BeVariables& variables) override;
    BeVariableGenerator* NewConstantGenerator(PaVariableSymbol* variable,
                                              const BeSegmentSnapshot* snapshot,
                                              uint32_t alignment, bool keep,
                                              BeVariables& variables) override;

    const TaTargetConfig& Config() const { return config_; }
    // The segment of a kind (TaSegmentGroup's numbering) in the family of a
    // memory attribute: DATA8 for __data8 and __data8_int, else DATA16.
    const BeSegment* FamilySegment(uint16_t memoryAttribute, int kindOffset) const;

private:
    const TaTargetConfig& config_;
    TBeAllSegments& segments_;
};

// MAXQ data lines: one item per line, and the MAXQ forms of code and data
// addresses.
class TBeVariablesBasicType : public BeVariablesBasicType {
public:
    TBeVariablesBasicType(OgOutput* output, const std::string& indentation, bool partOrder,
                          BeVariablesTargetDependent& target, OgSegmentPart* part,
                          const TaTargetConfig& config);

    void AddressInPointer(PaPointerType* type, PaSymbol* symbol, const SsValue& offset) override;
    void OutputLines(uint64_t size, PaSymbol* symbol, uint64_t value, bool hexadecimal) override;
    std::string LabelText(PaSymbol* symbol) override;

private:
    // Constants live in code memory, which MAXQ68 addresses with bit 15 set.
    bool ConstantsInCodeOf68() const;

    const TaTargetConfig& config_;
    bool codeAddress_ = false;
    bool dataAddress_ = false;
};

// The default generators plus the start-up request of the object's memory.
class TBeZeroedVariableGenerator : public BeZeroedVariableGenerator {
public:
    TBeZeroedVariableGenerator(BeVariables& owner, PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot, uint64_t alignment, bool keep);
};

class TBeInitializedVariableGenerator : public BeInitializedVariableGenerator {
public:
    TBeInitializedVariableGenerator(BeVariables& owner, PaVariableSymbol* object,
                                    const BeSegmentSnapshot* snapshot, uint64_t alignment,
                                    bool keep, uint16_t memoryAttribute = 0);

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
    const BeSegment* InitializerSegmentOf(PaVariableSymbol* object) override;
};
