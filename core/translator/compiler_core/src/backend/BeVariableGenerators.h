#pragma once

// The generator objects of data generation: one per data object or cluster,
// each laying out objects of one kind in the part of its segment.

#include <cstdint>

class BeVariables;
class OgAsmLabelConcrete;
class OgSegmentPart;
class PaType;
class PaVariableSymbol;
class SsValue;
struct BeSegment;
struct BeSegmentSnapshot;

class BeVariableGenerator {
public:
    // object: the first object (none for a constant value of a memory
    // attribute); kindValue: the alignment, or the address of a located
    // object; keep: the parts are root parts.
    BeVariableGenerator(BeVariables& owner, PaVariableSymbol* object,
                        const BeSegmentSnapshot* snapshot, uint64_t kindValue, bool keep);
    virtual ~BeVariableGenerator() = default;
    BeVariableGenerator(const BeVariableGenerator&) = delete;
    BeVariableGenerator& operator=(const BeVariableGenerator&) = delete;

    // The part the generator writes (made on first request).
    virtual OgSegmentPart* Part();
    // Whether another object can go into the same part.
    virtual bool IsCompatible(PaVariableSymbol* object, const BeSegmentSnapshot* snapshot);
    // Pads a constant part up to the generator's alignment.
    virtual void GeneratePadding(PaType* valueType, uint64_t size);
    // Pads the part up to the object's alignment.
    virtual void Align(PaVariableSymbol* object, uint64_t size) = 0;
    // Defines the label and emits a constant value.
    virtual void GenerateVariable(const SsValue& value, PaType* valueType, uint64_t size,
                                  OgAsmLabelConcrete* label);
    // Defines the label and produces the object's space or data.
    virtual void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) = 0;

    // The compatibility check, the fill and the object.
    OgSegmentPart* Generate(PaVariableSymbol* object, const BeSegmentSnapshot* snapshot,
                            uint64_t size, OgAsmLabelConcrete* label);
    const BeSegment* Segment();

protected:
    // The segment an object of this generator's kind goes to.
    virtual const BeSegment* SegmentOf(PaVariableSymbol* object,
                                       const BeSegmentSnapshot* snapshot) = 0;
    virtual bool Located() const { return false; }
    uint32_t Alignment() const { return Located() ? 0 : uint32_t(kindValue_); }
    // The fill the object's alignment needs at the end of the part.
    uint64_t FillFor(OgSegmentPart* part, PaVariableSymbol* object);
    // The label, then the object's space or its initial value.
    void EmitSpace(uint64_t size, OgAsmLabelConcrete* label);
    void EmitValue(PaVariableSymbol* object, OgAsmLabelConcrete* label);

    BeVariables& owner_;
    PaVariableSymbol* object_;
    const BeSegmentSnapshot* snapshot_;
    uint64_t kindValue_;
    bool keep_;
    bool segmentKnown_ = false;
    const BeSegment* segment_ = nullptr;
    OgSegmentPart* part_ = nullptr;
};

class BeUninitializedVariableGenerator : public BeVariableGenerator {
public:
    using BeVariableGenerator::BeVariableGenerator;
    bool IsCompatible(PaVariableSymbol* object, const BeSegmentSnapshot* snapshot) override;
    void Align(PaVariableSymbol* object, uint64_t size) override;
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
};

class BeZeroedVariableGenerator : public BeVariableGenerator {
public:
    using BeVariableGenerator::BeVariableGenerator;
    void Align(PaVariableSymbol* object, uint64_t size) override;
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
};

class BeConstantGenerator : public BeVariableGenerator {
public:
    // A constant of a variable, or (object none) a value of the memory
    // attribute.
    BeConstantGenerator(BeVariables& owner, PaVariableSymbol* object,
                        const BeSegmentSnapshot* snapshot, uint64_t alignment, bool keep,
                        uint16_t memoryAttribute = 0);
    void GeneratePadding(PaType* valueType, uint64_t size) override;
    void Align(PaVariableSymbol* object, uint64_t size) override;
    void GenerateVariable(const SsValue& value, PaType* valueType, uint64_t size,
                          OgAsmLabelConcrete* label) override;
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;

    uint16_t memoryAttribute_;
};

// The space of an initialized variable and, with separate initializers, the
// initial value in the initializer segment, linked by a label.
class BeInitializedVariableGenerator : public BeVariableGenerator {
public:
    BeInitializedVariableGenerator(BeVariables& owner, PaVariableSymbol* object,
                                   const BeSegmentSnapshot* snapshot, uint64_t alignment,
                                   bool keep, uint16_t memoryAttribute = 0);
    bool IsCompatible(PaVariableSymbol* object, const BeSegmentSnapshot* snapshot) override;
    void Align(PaVariableSymbol* object, uint64_t size) override;
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;
    // The part of the initial values (the space part without separate
    // initializers).
    OgSegmentPart* InitializerPart();

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
    virtual const BeSegment* InitializerSegmentOf(PaVariableSymbol* object);
    const BeSegment* InitializerSegment();

    uint16_t memoryAttribute_;
    bool initializerSegmentKnown_ = false;
    const BeSegment* initializerSegment_ = nullptr;
    OgSegmentPart* initializerPart_ = nullptr;
};

class BeAbsoluteUninitializedGenerator : public BeVariableGenerator {
public:
    using BeVariableGenerator::BeVariableGenerator;
    void Align(PaVariableSymbol*, uint64_t) override {}
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
    bool Located() const override { return true; }
};

class BeAbsoluteConstantGenerator : public BeVariableGenerator {
public:
    using BeVariableGenerator::BeVariableGenerator;
    void Align(PaVariableSymbol*, uint64_t) override {}
    void Emit(PaVariableSymbol* object, uint64_t size, OgAsmLabelConcrete* label) override;

protected:
    const BeSegment* SegmentOf(PaVariableSymbol* object,
                               const BeSegmentSnapshot* snapshot) override;
    bool Located() const override { return true; }
};
