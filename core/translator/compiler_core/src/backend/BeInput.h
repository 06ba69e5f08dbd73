#pragma once

// The back end's input interface: the optimizer hands it one module at a
// time, in this order: StartModule once; then data objects, named data,
// cluster generators and functions in any number and order (the trees of a
// function built through CvmFactory); EndModule once.

#include <cstdint>
#include <vector>

class BeCvmFactory;
class BeCvmForest;
class BeVariablesClusterGenerator;
class OgSegmentPart;
class PaSymbol;
class PaType;
class SsValue;
struct BeSegmentSnapshot;
struct OgModuleRecord;

class BeInput {
public:
    virtual ~BeInput() = default;
    virtual void StartModule(const OgModuleRecord& module) = 0;
    // snapshot: the segment pragmas in force at the symbol's declaration, or
    // none.
    virtual void DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                            const std::vector<PaSymbol*>& required) = 0;
    // The value under the label of the literal named `name`.
    virtual OgSegmentPart* GenerateNamedData(const char* name, const SsValue& value,
                                             uint16_t memoryAttribute, PaType* valueType,
                                             const std::vector<PaSymbol*>& required) = 0;
    // A new generator, owned by the caller.
    virtual BeVariablesClusterGenerator* CreateClusterGenerator() = 0;
    // Not owned by the caller.
    virtual BeCvmFactory* CvmFactory() = 0;
    // The forest passes to the back end; the two values reach the per-function
    // generator unchanged.
    virtual void Function(BeCvmForest* forest, uintptr_t value,
                          const std::vector<PaSymbol*>& required) = 0;
    virtual void EndModule() = 0;
    // The segment name that a constant or a variable gets from its own
    // declaration or from the pragmas of the snapshot; null for none.
    virtual const char* PragmaSegmentForConstant(PaSymbol* symbol,
                                                 const BeSegmentSnapshot* snapshot) = 0;
    virtual const char* PragmaSegmentForVariable(PaSymbol* symbol,
                                                 const BeSegmentSnapshot* snapshot) = 0;
};
