#pragma once

// The back end's abstract forest: the code-generator trees of one function,
// built through the tree factory and generated once by the per-function
// generator (codegen/CgCvmForest.h).

class BeFunctionInfo;
class BeWrkSegLayout;
class PaSymbol;

class BeCvmForest {
public:
    virtual ~BeCvmForest() = default;
    virtual PaSymbol* FunctionSymbol() const = 0;
    virtual BeFunctionInfo* FunctionInfo() = 0;
    // True on success, false when some tree cannot be labelled.
    virtual bool Generate() = 0;
    // The forest's variable table takes the layout.
    virtual void AddWorkSegmentLayout(BeWrkSegLayout* layout) = 0;
};
