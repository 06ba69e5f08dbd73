#include "backend/BeVariables.h"

#include "backend/BeInitializerAnalyzer.h"
#include "backend/BeMessages.h"
#include "backend/BeSegments.h"
#include "backend/BeSettings.h"
#include "backend/BeVariableGenerators.h"
#include "backend/BeVariablesBasicType.h"
#include "backend/BeVariablesTargetDependent.h"
#include "console/MsConsole.h"
#include "optimizer/SsValue.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaInitializerQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

namespace {

constexpr const char* kGenerate = "BeVariables - Generate";
constexpr const char* kCluster = "BeVariablesClusterGenerator - Generate";

void Internal(const char* category, const char* text) {
    MsConsole::Instance().ReportInternalError(category, text);
}

uint16_t MemoryOf(PaSymbol* symbol) {
    PaType* type = symbol ? symbol->Type() : nullptr;
    return type && type->HasMemoryAttribute() ? uint16_t(type->MemoryAttribute()) : uint16_t(0);
}

// The segment name of the symbol's declaration, else the snapshot's pragma
// record of the kind when its memory's segments hold the symbol's.
const char* PragmaSegment(PaSymbol* symbol, const BeSegmentPragmaRecord* record, bool constant) {
    PaVariableSymbol* variable = symbol ? symbol->AsVariableSymbol() : nullptr;
    if (variable && variable->SegmentName())
        return variable->SegmentName();
    if (record && record->isConstant == (constant ? 1 : 0) &&
        BeSegmentMemory(record->memoryAttribute) == BeSegmentMemory(MemoryOf(symbol)))
        return record->name.c_str();
    return nullptr;
}

} // namespace

uint64_t BeAlignmentFill(uint64_t size, uint64_t alignment) {
    if (alignment == 0 || size % alignment == 0)
        return 0;
    return alignment - size % alignment;
}

BeVariables::BeVariables(BeVariablesTargetDependent* target, bool separateInitializers)
    : target_(target), separateInitializers_(separateInitializers) {
    RegisterBeMessages();
}

BeVariables::~BeVariables() = default;

OgOutput* BeVariables::GetOutputGenerator() {
    GeCheck(output_ != nullptr, "BeVariables - GetOutputGenerator - No Og connected yet");
    return output_;
}

bool BeVariables::PartOrder() const { return settings_ && settings_->commonSetting != 0; }

const std::string& BeVariables::Indentation() {
    static const std::string indentation(8, ' ');
    return indentation;
}

// ---------------------------------------------------------------------------
// One data object

OgSegmentPart* BeVariables::Generate(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                                     const std::vector<PaSymbol*>& required) {
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    if (!data || !(data->HasAllocation() || data->IsDefined()))
        return nullptr;
    PaVariableSymbol* variable = symbol->AsVariableSymbol();
    if (!variable) {
        Internal(kGenerate, "Non variable symbol");
        return nullptr;
    }
    PaType* type = variable->Type();
    if (!type || !type->AsData()) {
        Internal(kGenerate, "No data type");
        return nullptr;
    }
    OgOutput* output = GetOutputGenerator();
    if (!output)
        return nullptr;
    bool located = variable->HasAbsoluteAddress();
    if (located) {
        if (variable->HasInitializer() && !variable->IsReadOnly())
            MsConsole::Instance().ReportSymbols(MsConsole::SoftError, BeMessage(3),
                                                variable->Position(), variable, nullptr);
        if (variable->AbsoluteAddress() > 0xFFFFFFFFu)
            MsConsole::Instance().ReportSymbols(MsConsole::SoftError, BeMessage(20),
                                                variable->Position(), variable, nullptr);
    }
    OgAsmLabelConcrete* label = output->SymbolLabel(symbol);
    uint32_t alignment = uint32_t(variable->Alignment());
    uint64_t size = type->Size();
    // The type flag the output receives with every part of the variable.
    int typeFlag = 0;
    OgSegmentPart* part =
        located ? GenerateAbsoluteVariable(variable, variable->AbsoluteAddress(), size, label,
                                           typeFlag, snapshot)
                : GenerateVariable(variable, size, alignment, label, typeFlag, snapshot);
    if (part) {
        for (PaSymbol* needed : required)
            if (needed)
                part->Require(output->SymbolLabel(needed));
    }
    ClearSegmentParts();
    return part;
}

BeVariables::Kind BeVariables::Classify(PaVariableSymbol* variable) {
    if (variable->HasAttributeNoInit())
        return kUninitialized;
    if (variable->IsReadOnly())
        return kConstant;
    if (variable->HasInitializer()) {
        BeInitializerAnalyzer analyzer;
        if (PaInitializer* initializer = variable->Initializer())
            initializer->TraverseBasicTypes(analyzer);
        if (analyzer.GetNonZeroCount() != 0)
            return kInitialized;
    }
    return kZeroed;
}

OgSegmentPart* BeVariables::RunGenerator(BeVariableGenerator* generator,
                                         PaVariableSymbol* variable,
                                         const BeSegmentSnapshot* snapshot, uint64_t size,
                                         OgAsmLabelConcrete* label) {
    std::unique_ptr<BeVariableGenerator> owned(generator);
    return owned ? owned->Generate(variable, snapshot, size, label) : nullptr;
}

OgSegmentPart* BeVariables::GenerateVariable(PaVariableSymbol* variable, uint64_t size,
                                             uint32_t alignment, OgAsmLabelConcrete* label,
                                             int typeFlag, const BeSegmentSnapshot* snapshot) {
    switch (Classify(variable)) {
    case kUninitialized:
        return GenerateUninitializedVariable(variable, size, alignment, label, typeFlag, snapshot);
    case kConstant:
        return GenerateConstant(variable, size, alignment, label, typeFlag, snapshot);
    case kInitialized:
        return GenerateInitializedVariable(variable, size, alignment, label, typeFlag, snapshot);
    case kZeroed:
        break;
    }
    return GenerateZeroedVariable(variable, size, alignment, label, typeFlag, snapshot);
}

OgSegmentPart* BeVariables::GenerateUninitializedVariable(PaVariableSymbol* variable,
                                                          uint64_t size, uint32_t alignment,
                                                          OgAsmLabelConcrete* label, int,
                                                          const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(
        target_->NewUninitializedGenerator(variable, snapshot, alignment, keep, *this), variable,
        snapshot, size, label);
}

OgSegmentPart* BeVariables::GenerateZeroedVariable(PaVariableSymbol* variable, uint64_t size,
                                                   uint32_t alignment, OgAsmLabelConcrete* label,
                                                   int, const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(target_->NewZeroedGenerator(variable, snapshot, alignment, keep, *this),
                        variable, snapshot, size, label);
}

OgSegmentPart* BeVariables::GenerateInitializedVariable(PaVariableSymbol* variable,
                                                        uint64_t size, uint32_t alignment,
                                                        OgAsmLabelConcrete* label, int,
                                                        const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(
        target_->NewInitializedGenerator(variable, snapshot, alignment, keep, *this), variable,
        snapshot, size, label);
}

OgSegmentPart* BeVariables::GenerateConstant(PaVariableSymbol* variable, uint64_t size,
                                             uint32_t alignment, OgAsmLabelConcrete* label, int,
                                             const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(target_->NewConstantGenerator(variable, snapshot, alignment, keep, *this),
                        variable, snapshot, size, label);
}

OgSegmentPart* BeVariables::GenerateAbsoluteVariable(PaVariableSymbol* variable, uint64_t address,
                                                     uint64_t size, OgAsmLabelConcrete* label,
                                                     int typeFlag,
                                                     const BeSegmentSnapshot* snapshot) {
    if (variable->HasAttributeNoInit())
        return GenerateAbsoluteUninitializedVariable(variable, address, size, label, typeFlag,
                                                     snapshot);
    return GenerateAbsoluteConstant(variable, address, size, label, typeFlag, snapshot);
}

OgSegmentPart* BeVariables::GenerateAbsoluteUninitializedVariable(
    PaVariableSymbol* variable, uint64_t address, uint64_t size, OgAsmLabelConcrete* label, int,
    const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(
        target_->NewAbsoluteUninitializedGenerator(variable, snapshot, address, keep, *this),
        variable, snapshot, size, label);
}

OgSegmentPart* BeVariables::GenerateAbsoluteConstant(PaVariableSymbol* variable, uint64_t address,
                                                     uint64_t size, OgAsmLabelConcrete* label,
                                                     int, const BeSegmentSnapshot* snapshot) {
    bool keep = variable->HasAttributeRoot();
    return RunGenerator(
        target_->NewAbsoluteConstantGenerator(variable, snapshot, address, keep, *this), variable,
        snapshot, size, label);
}

// ---------------------------------------------------------------------------
// Values outside variables

OgSegmentPart* BeVariables::GenerateConstantData(const SsValue& value, uint16_t memoryAttribute,
                                                 PaType* valueType, uint64_t size,
                                                 uint32_t alignment, OgAsmLabelConcrete* label) {
    std::unique_ptr<BeVariableGenerator> generator(
        target_->NewConstantGeneratorFor(memoryAttribute, alignment, *this));
    if (!generator)
        return nullptr;
    generator->GeneratePadding(valueType, size);
    generator->GenerateVariable(value, valueType, size, label);
    return generator->Part();
}

OgSegmentPart* BeVariables::GenerateNamedData(const char* name, const SsValue& value,
                                              uint16_t memoryAttribute, PaType* valueType,
                                              const std::vector<PaSymbol*>& required) {
    OgOutput* output = GetOutputGenerator();
    if (!output || !valueType || !valueType->AsData())
        return nullptr;
    OgAsmLabelConcrete* label = output->ModuleLabel(name ? name : "");
    OgSegmentPart* part = GenerateConstantData(value, memoryAttribute, valueType,
                                               valueType->Size(), valueType->Alignment(), label);
    if (part) {
        for (PaSymbol* needed : required)
            if (needed)
                part->Require(output->SymbolLabel(needed));
    }
    ClearSegmentParts();
    return part;
}

// ---------------------------------------------------------------------------
// Lines

void BeVariables::ReserveAndClear(OgSegmentPart* part, OgSegmentPart* initializerPart,
                                  uint64_t size) {
    Reserve(part, size);
    if (initializerPart)
        ZeroFill(initializerPart, size);
}

void BeVariables::Reserve(OgSegmentPart* part, uint64_t size) {
    if (!part)
        return;
    part->AddText(Indentation() + target_->ReserveDirective() + " " + std::to_string(size),
                  uint32_t(size));
}

void BeVariables::EmitConstantValue(OgSegmentPart* part, PaType* valueType, const SsValue& value) {
    std::unique_ptr<BeVariablesBasicType> writer(
        target_->NewDataLineWriter(output_, Indentation(), PartOrder(), part));
    if (valueType->AsFloat())
        writer->FloatValue(valueType, value);
    else if (valueType->AsInteger())
        writer->IntegerValue(valueType->AsInteger(), value);
    writer->End();
}

void BeVariables::EmitInitializer(OgSegmentPart* part, PaVariableSymbol* variable) {
    std::unique_ptr<BeVariablesBasicType> writer(
        target_->NewDataLineWriter(output_, Indentation(), PartOrder(), part));
    PaInitializer* initializer = variable ? variable->Initializer() : nullptr;
    if (initializer)
        initializer->TraverseBasicTypes(*writer);
    else
        writer->End();
}

void BeVariables::ZeroFill(OgSegmentPart* part, uint64_t size) {
    std::unique_ptr<BeVariablesBasicType> writer(
        target_->NewDataLineWriter(output_, Indentation(), PartOrder(), part));
    writer->FillBytes(size);
    writer->End();
}

// ---------------------------------------------------------------------------
// Segments and parts

const BeSegment* BeVariables::NamedSegment(const char* name, PaVariableSymbol* variable,
                                           const BeSegment* usual) {
    std::unique_ptr<BeSegment>& segment = namedSegments_[name];
    if (!segment) {
        segment = std::make_unique<BeSegment>();
        segment->name = name;
        segment->alignment = uint16_t(variable->Alignment());
        if (usual) {
            segment->segmentType = usual->segmentType;
            segment->ordering = usual->ordering;
            segment->root = usual->root;
        }
    }
    return segment.get();
}

const BeSegment* BeVariables::DataSegmentName(PaVariableSymbol* variable,
                                              const BeSegmentSnapshot* snapshot) {
    const char* name =
        PragmaSegment(variable, snapshot ? snapshot->dataSegRecord : nullptr, false);
    return name ? NamedSegment(name, variable, target_->UninitializedSegment(variable)) : nullptr;
}

const BeSegment* BeVariables::ConstSegmentName(PaVariableSymbol* variable,
                                               const BeSegmentSnapshot* snapshot) {
    const char* name =
        PragmaSegment(variable, snapshot ? snapshot->constSegRecord : nullptr, true);
    return name ? NamedSegment(name, variable, target_->ConstantSegment(variable)) : nullptr;
}

const char* BeVariables::PragmaSegmentForConstant(PaSymbol* symbol,
                                                  const BeSegmentSnapshot* snapshot) {
    return PragmaSegment(symbol, snapshot ? snapshot->constSegRecord : nullptr, true);
}

const char* BeVariables::PragmaSegmentForVariable(PaSymbol* symbol,
                                                  const BeSegmentSnapshot* snapshot) {
    return PragmaSegment(symbol, snapshot ? snapshot->dataSegRecord : nullptr, false);
}

OgSegmentPart* BeVariables::GetSegmentPart(const BeSegment* segment, uint32_t alignment,
                                           OgAsmLabelConcrete* label, int flag, bool located,
                                           uint64_t address, bool keep) {
    OgSegmentPart*& part = parts_[segment->name];
    if (!part) {
        OgOutput* output = GetOutputGenerator();
        if (!output)
            return nullptr;
        int root = keep || segment->root ? 1 : 0;
        part = located ? output->NewAbsoluteSegmentPart(segment->name, uint32_t(address),
                                                        segment->segmentType, flag, root)
                       : output->NewNormalSegmentPart(segment->name, alignment,
                                                      segment->segmentType, flag,
                                                      segment->ordering, root);
    }
    if (part && label)
        part->PlaceLabel(label, 0);
    return part;
}

void BeVariables::ClearSegmentParts() { parts_.clear(); }

OgAsmLabelConcrete* BeVariables::InitializerLabel(const std::string& name) {
    std::string text = "<Initializer for " + name + ">";
    OgAsmLabelConcrete* label = GetOutputGenerator()->ModuleLabel(text);
    if (!initializerLabels_.insert(label).second) {
        label = GetOutputGenerator()->UniqueLocalLabel(text, true);
        initializerLabels_.insert(label);
    }
    return label;
}

BeVariablesClusterGenerator* BeVariables::CreateClusterGenerator() {
    return new BeVariablesClusterGenerator(*this, *target_);
}

// ---------------------------------------------------------------------------
// Clusters

BeVariablesClusterGenerator::BeVariablesClusterGenerator(BeVariables& variables,
                                                         BeVariablesTargetDependent& target)
    : variables_(variables), target_(target) {}

void BeVariablesClusterGenerator::AddVariable(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                                              uint64_t, const std::vector<PaSymbol*>& required) {
    members_.push_back({symbol, snapshot, required});
}

OgSegmentPart* BeVariablesClusterGenerator::Generate() {
    bool kinds[4] = {false, false, false, false};
    uint32_t alignment = 0;
    std::vector<PaVariableSymbol*> variables;
    for (const Member& member : members_) {
        PaVariableSymbol* variable = nullptr;
        if (!member.symbol)
            Internal(kCluster, "Symbol not defined");
        else if (!(variable = member.symbol->AsVariableSymbol()))
            Internal(kCluster, "Non variable symbol");
        else if (!variable->Type() || !variable->Type()->AsData()) {
            Internal(kCluster, "No data type");
            variable = nullptr;
        }
        variables.push_back(variable);
        if (!variable)
            continue;
        kinds[variables_.Classify(variable)] = true;
        if (variable->Alignment() > alignment)
            alignment = uint32_t(variable->Alignment());
    }
    bool uninitialized = kinds[BeVariables::kUninitialized];
    bool constant = kinds[BeVariables::kConstant];
    bool initialized = kinds[BeVariables::kInitialized];
    bool zeroed = kinds[BeVariables::kZeroed];
    if ((uninitialized && (constant || initialized || zeroed)) ||
        (constant && (initialized || zeroed)))
        Internal(kCluster, "Bad mix of variables");
    PaVariableSymbol* first = variables.empty() ? nullptr : variables.front();
    if (!first) {
        variables_.ClearSegmentParts();
        return nullptr;
    }
    const BeSegmentSnapshot* snapshot = members_.front().snapshot;
    bool keep = false;
    for (PaVariableSymbol* variable : variables)
        keep = keep || (variable && variable->HasAttributeRoot());
    std::unique_ptr<BeVariableGenerator> generator(
        uninitialized ? target_.NewUninitializedGenerator(first, snapshot, alignment, keep,
                                                          variables_)
        : constant    ? target_.NewConstantGenerator(first, snapshot, alignment, keep, variables_)
        : initialized
            ? target_.NewInitializedGenerator(first, snapshot, alignment, keep, variables_)
            : target_.NewZeroedGenerator(first, snapshot, alignment, keep, variables_));
    OgOutput* output = variables_.GetOutputGenerator();
    OgSegmentPart* part = nullptr;
    for (size_t i = 0; i < members_.size() && generator && output; ++i) {
        PaVariableSymbol* variable = variables[i];
        if (!variable)
            continue;
        part = generator->Generate(variable, members_[i].snapshot, variable->Type()->Size(),
                                   output->SymbolLabel(variable));
        if (!part)
            continue;
        for (PaSymbol* needed : members_[i].required)
            if (needed)
                part->Require(output->SymbolLabel(needed));
    }
    variables_.ClearSegmentParts();
    return part;
}
