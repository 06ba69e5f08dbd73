#pragma once
// Stand-in: the back end's abstract view of a function's code-generator
// forest and of its function information, with the operations that
// per-function generation calls; the code generator's forest and function
// information derive from them.

#include <cstdint>

class BeArgumentLayout;
class PaSymbol;
class PaType;

class BeFunctionInfo {
public:
    virtual ~BeFunctionInfo() = default;
    virtual PaSymbol* FunctionSymbol() const = 0;
    virtual PaType* FunctionType() const = 0;
    virtual BeArgumentLayout* ArgumentLayout() const = 0;
    virtual uint8_t OptimizationLevel() const = 0;
    virtual uint8_t FlagSettingB() const = 0;
};

class BeCvmForest {
public:
    virtual ~BeCvmForest() = default;
    virtual PaSymbol* FunctionSymbol() const = 0;
    virtual BeFunctionInfo* FunctionInfo() = 0;
    // Generates the function's code; false when some tree cannot be
    // labelled.
    virtual bool Generate() = 0;
};
