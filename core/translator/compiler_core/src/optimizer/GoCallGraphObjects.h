// The module's code objects: its data objects and functions in module
// order, owned until they are handed to the back end.
//
// Stand-in: the objects are kept and counted; the high-level optimizer's
// phases and the code objects' hand-over to the back end come with the
// optimizer main's phases, so no module reaches the back end yet.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class BeInput;
class GoFunctionImpl;
class PaSymbol;

class GoCallGraphObjects {
public:
    GoCallGraphObjects() = default;
    ~GoCallGraphObjects();
    GoCallGraphObjects(const GoCallGraphObjects&) = delete;
    GoCallGraphObjects& operator=(const GoCallGraphObjects&) = delete;

    void AddDataObject(PaSymbol* symbol, uint32_t value, const std::vector<PaSymbol*>& references);
    // Takes the function with its trees and scopes.
    void AddFunction(GoFunctionImpl* function, const std::vector<PaSymbol*>& references);
    // Optimizes the module and hands every object to the back end.
    void RunHighLevel(BeInput* beInput);

    size_t DataObjectCount() const { return dataObjects_.size(); }
    size_t FunctionCount() const { return functions_.size(); }
    // Deletes every object of the module.
    void Clear();

private:
    struct DataObject {
        PaSymbol* symbol;
        uint32_t value;
        std::vector<PaSymbol*> references;
    };
    struct FunctionObject {
        GoFunctionImpl* function;
        std::vector<PaSymbol*> references;
    };

    std::vector<DataObject> dataObjects_;
    std::vector<FunctionObject> functions_;
};
