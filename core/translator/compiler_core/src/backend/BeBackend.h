#pragma once

#include "backend/BeInput.h"

#include <memory>

class BeAllSegments;
class BeFunctions;
class BeSettings;
class BeVariables;
class OgOutput;

// The back end of one target: owns the per-function generator, the data
// generator, the tree factory and the segment table, and dispatches each call
// of the input interface to them and to the output generator.
class BeBackend : public virtual BeInput {
public:
    // Takes ownership of every part; a part that is not built yet is null.
    BeBackend(BeVariables* variables, BeFunctions* functions, BeCvmFactory* cvmFactory,
              BeAllSegments* segments);
    ~BeBackend() override;
    BeBackend(const BeBackend&) = delete;
    BeBackend& operator=(const BeBackend&) = delete;

    void StartModule(const OgModuleRecord& module) override;
    void DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                    const std::vector<PaSymbol*>& required) override;
    OgSegmentPart* GenerateNamedData(const char* name, const SsValue& value,
                                     uint16_t memoryAttribute, PaType* valueType,
                                     const std::vector<PaSymbol*>& required) override;
    BeVariablesClusterGenerator* CreateClusterGenerator() override;
    BeCvmFactory* CvmFactory() override;
    void Function(BeCvmForest* forest, uintptr_t value,
                  const std::vector<PaSymbol*>& required) override;
    void EndModule() override;
    const char* PragmaSegmentForConstant(PaSymbol* symbol,
                                         const BeSegmentSnapshot* snapshot) override;
    const char* PragmaSegmentForVariable(PaSymbol* symbol,
                                         const BeSegmentSnapshot* snapshot) override;

    // The setup connects the output generator and hands over the settings
    // (the back end keeps a copy).
    void SetOutputGenerator(OgOutput* output);
    void SetSettings(const BeSettings& settings);

    BeVariables* Variables() const { return variables_; }
    BeFunctions* Functions() const { return functions_; }
    BeAllSegments* Segments() const { return segments_; }
    OgOutput* OutputGenerator() const { return outputGenerator_; }
    const BeSettings* Settings() const { return settings_.get(); }

private:
    BeFunctions* functions_;
    BeVariables* variables_;
    BeCvmFactory* cvmFactory_;
    BeAllSegments* segments_;
    OgOutput* outputGenerator_ = nullptr;
    std::unique_ptr<BeSettings> settings_;
};
