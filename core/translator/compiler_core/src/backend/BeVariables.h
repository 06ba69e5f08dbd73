#pragma once

// Data generation: every data object of a module becomes reserved space and
// data lines, with its label, in segment parts of the output generator. The
// target-dependent part chooses the segments, the generator objects and the
// data-line writers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class BeSettings;
class BeVariableGenerator;
class BeVariables;
class BeVariablesTargetDependent;
class OgAsmLabelConcrete;
class OgOutput;
class OgSegmentPart;
class PaSymbol;
class PaType;
class PaVariableSymbol;
class SsValue;
struct BeSegment;
struct BeSegmentSnapshot;

// The members of a cluster that the optimizer placed together, laid out in
// the order they are added.
class BeVariablesClusterGenerator {
public:
    BeVariablesClusterGenerator(BeVariables& variables, BeVariablesTargetDependent& target);
    virtual ~BeVariablesClusterGenerator() = default;
    // The offset the optimizer computed is not used: each member follows the
    // previous one with the fill its own alignment needs.
    virtual void AddVariable(PaSymbol* symbol, const BeSegmentSnapshot* snapshot, uint64_t offset,
                             const std::vector<PaSymbol*>& required);
    virtual OgSegmentPart* Generate();

private:
    struct Member {
        PaSymbol* symbol;
        const BeSegmentSnapshot* snapshot;
        std::vector<PaSymbol*> required;
    };
    BeVariables& variables_;
    BeVariablesTargetDependent& target_;
    std::vector<Member> members_;
};

class BeVariables {
public:
    // Kinds of a variable that is not located.
    enum Kind { kUninitialized, kConstant, kInitialized, kZeroed };

    // Takes ownership of the target-dependent part. separateInitializers: an
    // initialized variable gets its space in one segment and its value in an
    // initializer segment.
    BeVariables(BeVariablesTargetDependent* target, bool separateInitializers);
    virtual ~BeVariables();
    BeVariables(const BeVariables&) = delete;
    BeVariables& operator=(const BeVariables&) = delete;

    void SetOutputGenerator(OgOutput* output) { output_ = output; }
    void SetSettings(const BeSettings* settings) { settings_ = settings; }
    // The output generator; an internal check when none is connected.
    OgOutput* GetOutputGenerator();
    BeVariablesTargetDependent& Target() { return *target_; }
    bool SeparateInitializers() const { return separateInitializers_; }
    // The back end's part-order flag (set: least significant part first).
    bool PartOrder() const;

    virtual void StartModule() {}
    virtual void EndModule() {}
    // One data object with the segment pragmas in force at its declaration
    // and the symbols it requires; the part of its space.
    virtual OgSegmentPart* Generate(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                                    const std::vector<PaSymbol*>& required);
    // A constant value outside any variable, under the label.
    virtual OgSegmentPart* GenerateConstantData(const SsValue& value, uint16_t memoryAttribute,
                                                PaType* valueType, uint64_t size,
                                                uint32_t alignment, OgAsmLabelConcrete* label);
    virtual OgSegmentPart* GenerateConstant(PaVariableSymbol* variable, uint64_t size,
                                            uint32_t alignment, OgAsmLabelConcrete* label,
                                            int typeFlag, const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateNamedData(const char* name, const SsValue& value,
                                             uint16_t memoryAttribute, PaType* valueType,
                                             const std::vector<PaSymbol*>& required);
    // A variable that is not located, by its kind.
    virtual OgSegmentPart* GenerateVariable(PaVariableSymbol* variable, uint64_t size,
                                            uint32_t alignment, OgAsmLabelConcrete* label,
                                            int typeFlag, const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateUninitializedVariable(PaVariableSymbol* variable,
                                                         uint64_t size, uint32_t alignment,
                                                         OgAsmLabelConcrete* label, int typeFlag,
                                                         const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateZeroedVariable(PaVariableSymbol* variable, uint64_t size,
                                                  uint32_t alignment, OgAsmLabelConcrete* label,
                                                  int typeFlag, const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateInitializedVariable(PaVariableSymbol* variable, uint64_t size,
                                                       uint32_t alignment,
                                                       OgAsmLabelConcrete* label, int typeFlag,
                                                       const BeSegmentSnapshot* snapshot);
    virtual void ReserveAndClear(OgSegmentPart* part, OgSegmentPart* initializerPart,
                                 uint64_t size);
    // A located variable at its address.
    virtual OgSegmentPart* GenerateAbsoluteVariable(PaVariableSymbol* variable, uint64_t address,
                                                    uint64_t size, OgAsmLabelConcrete* label,
                                                    int typeFlag,
                                                    const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateAbsoluteUninitializedVariable(
        PaVariableSymbol* variable, uint64_t address, uint64_t size, OgAsmLabelConcrete* label,
        int typeFlag, const BeSegmentSnapshot* snapshot);
    virtual OgSegmentPart* GenerateAbsoluteConstant(PaVariableSymbol* variable, uint64_t address,
                                                    uint64_t size, OgAsmLabelConcrete* label,
                                                    int typeFlag,
                                                    const BeSegmentSnapshot* snapshot);
    virtual void Reserve(OgSegmentPart* part, uint64_t size);
    virtual void EmitConstantValue(OgSegmentPart* part, PaType* valueType, const SsValue& value);
    virtual void EmitInitializer(OgSegmentPart* part, PaVariableSymbol* variable);
    virtual void ZeroFill(OgSegmentPart* part, uint64_t size);
    // The segment that the variable's own segment name or a pragma of the
    // snapshot gives a __no_init variable or a constant; null for none.
    virtual const BeSegment* DataSegmentName(PaVariableSymbol* variable,
                                             const BeSegmentSnapshot* snapshot);
    virtual const BeSegment* ConstSegmentName(PaVariableSymbol* variable,
                                              const BeSegmentSnapshot* snapshot);
    // The part of the segment for the object being generated: the cached one,
    // or a new one (absolute at the address for a located object); a root
    // part when keep is set or the segment says so. The label, when given, is
    // defined at the part's current position.
    virtual OgSegmentPart* GetSegmentPart(const BeSegment* segment, uint32_t alignment,
                                          OgAsmLabelConcrete* label, int flag, bool located,
                                          uint64_t address, bool keep);
    virtual void ClearSegmentParts();
    // The label of a variable's separate initializer, named after the
    // variable; two variables of one name (static locals, equal string
    // literals) get distinct labels.
    OgAsmLabelConcrete* InitializerLabel(const std::string& name);
    virtual const std::string& Indentation();
    virtual BeVariablesClusterGenerator* CreateClusterGenerator();

    // The segment name that a constant or a variable gets from its own
    // declaration or from the snapshot's pragma of its kind; null for none.
    const char* PragmaSegmentForConstant(PaSymbol* symbol, const BeSegmentSnapshot* snapshot);
    const char* PragmaSegmentForVariable(PaSymbol* symbol, const BeSegmentSnapshot* snapshot);

    // The kind of a variable that is not located.
    Kind Classify(PaVariableSymbol* variable);

private:
    OgSegmentPart* RunGenerator(BeVariableGenerator* generator, PaVariableSymbol* variable,
                                const BeSegmentSnapshot* snapshot, uint64_t size,
                                OgAsmLabelConcrete* label);
    const BeSegment* NamedSegment(const char* name, PaVariableSymbol* variable,
                                  const BeSegment* usual);

    std::unique_ptr<BeVariablesTargetDependent> target_;
    OgOutput* output_ = nullptr;
    const BeSettings* settings_ = nullptr;
    bool separateInitializers_;
    // The part of each segment for the object being generated.
    std::map<std::string, OgSegmentPart*> parts_;
    // The segments named by declarations and pragmas.
    std::map<std::string, std::unique_ptr<BeSegment>> namedSegments_;
    // The initializer labels handed out.
    std::unordered_set<OgAsmLabelConcrete*> initializerLabels_;
};

// Fill bytes that bring a size up to a multiple of the alignment.
uint64_t BeAlignmentFill(uint64_t size, uint64_t alignment);
