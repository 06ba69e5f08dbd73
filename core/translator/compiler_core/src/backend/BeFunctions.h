#pragma once

// Per-function generation: the functions of a module, one at a time, as the
// back end's input hands them over. The base owns the order of the steps
// (checks, segment, code generation); the target generates each function and
// finishes the module.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BeCvmForest;
class BeFunctionInfo;
class OgOutput;
class PaSymbol;
struct BeSegment;

class BeFunctions {
public:
    BeFunctions();
    virtual ~BeFunctions();
    BeFunctions(const BeFunctions&) = delete;
    BeFunctions& operator=(const BeFunctions&) = delete;

    virtual void StartModule() {}
    virtual void EndModule() {}
    // Generates one function and deletes its forest; the selection value
    // chooses the segment, the extra value (the required symbols) reaches
    // the function's graph.
    virtual void Generate(BeCvmForest* forest, uintptr_t selection,
                          const std::vector<PaSymbol*>& extra);
    virtual void GenerateFunction(BeFunctionInfo* info, BeSegment* segment,
                                  const std::vector<PaSymbol*>& extra);
    virtual void GenerateInSegment(BeFunctionInfo* info, uintptr_t selection,
                                   const std::vector<PaSymbol*>& extra);
    // Runs the current forest's code generation.
    virtual bool CodegenFunction();
    virtual void GenerateDynamicInitEntry(PaSymbol* symbol);
    // The function's own named segment (made on first use like the default
    // one), else the default.
    virtual BeSegment* FunctionSegment(PaSymbol* symbol, uintptr_t selection);
    virtual BeSegment* GetFunctionSegment(PaSymbol* symbol, uintptr_t selection);

    // The back end connects the output generator.
    void SetOutputGenerator(OgOutput* output) { outputGenerator_ = output; }
    OgOutput* GetOutputGenerator();

protected:
    OgOutput* outputGenerator_ = nullptr;
    std::map<std::string, std::unique_ptr<BeSegment>> namedSegments_;
    BeCvmForest* currentForest_ = nullptr;
};
