#pragma once

// The optimizer's input: the interface through which the bridge hands one
// module over: module start, every data object, every function with its CVM
// trees, module end. The bridge calls StartModule once, then DataObject and
// Function, then EndModule once; after errors it calls only StartModule and
// EndModule.

#include <cstdint>
#include <vector>

class GoEnterCvm;
class PaSymbol;
struct BeSegmentSnapshot;
struct OgModuleRecord;

class GoInput {
public:
    virtual ~GoInput() = default;

    // The record's first word is the module's debug collector.
    virtual void StartModule(const OgModuleRecord& module) = 0;
    // A data object with the segment pragmas in force at its declaration
    // (none when no pragma was) and the symbols it refers to.
    virtual void DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                            const std::vector<PaSymbol*>& references) = 0;
    // A function: its entry root heads the ring of its roots and carries its
    // per-function object; from this call on the input owns the trees, the
    // scopes and that object. `unused` is the builder's forwarding flag.
    virtual void Function(PaSymbol* symbol, GoEnterCvm* entry,
                          const std::vector<PaSymbol*>& parameters, uint32_t value,
                          const std::vector<PaSymbol*>& references, uint8_t unused,
                          uint8_t flag) = 0;
    virtual void EndModule() = 0;
    virtual bool IsLowOptimization(PaSymbol* symbol) = 0;
    virtual uint8_t GoalSwitch(PaSymbol* symbol) = 0;
};
