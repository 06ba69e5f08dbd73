// The module's code objects in module order with the call graph between
// its functions, and the high-level optimizer's run over them at module
// end: canonicalization and control flow, inlining callees first, static-to-
// auto conversion, removal of unreferenced objects, clustering of static
// data, the last per-function passes, and the hand-over of every object to
// the back end in a fixed order.

#pragma once

#include "optimizer/GoCodeObjects.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "parser/qor_specific/PaInitializerQor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class BeInput;
class DiStatement;
class GoCallCvm;
class GoTargetControl;
class PaSymbol;

// A call of a function of the module: the call node and the debug statement
// of the last synchronisation root before it (null when none).
struct GoCallSite {
    GoCallCvm* call;
    DiStatement* sync;
};

class GoCallGraphObjects {
public:
    using SymbolList = std::vector<PaSymbol*>;

    GoCallGraphObjects() = default;
    ~GoCallGraphObjects();
    GoCallGraphObjects(const GoCallGraphObjects&) = delete;
    GoCallGraphObjects& operator=(const GoCallGraphObjects&) = delete;

    void AddDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                       const std::vector<PaSymbol*>& references);
    // Takes the function with its trees and scopes.
    void AddFunction(GoFunctionImpl* function, const std::vector<PaSymbol*>& references);
    // Optimizes the module and hands every object to the back end; after
    // errors counted by the end of phase 1 nothing is handed over.
    void RunHighLevel(BeInput* beInput);
    // Puts the cluster in place of the first of the two objects found in the
    // list and unlinks the other.
    void ReplaceInList(GoCodeObject* cluster, GoCodeObject* first, GoCodeObject* second);
    // Deletes every object of the module.
    void Clear();

    const GoCodeObjectList& Objects() const { return objects_; }
    size_t DataObjectCount() const { return dataObjects_.size(); }
    size_t FunctionCount() const { return functions_.size(); }
    GoFunctionObject* FunctionObject(PaSymbol* symbol) const;
    GoDataObject* DataObject(PaSymbol* symbol) const;

    // The call graph (built only when the target inlines).
    void BuildCallGraph();
    const SymbolList& Callees(PaSymbol* caller) const;
    const SymbolList& Callers(PaSymbol* callee) const;
    const std::vector<GoCallSite>& CallSites(PaSymbol* caller, PaSymbol* callee) const;
    // The function objects with every callee before its callers.
    void BottomUpOrder(std::vector<GoFunctionObject*>& out) const;
    // Whether some code object other than the function's own refers to it.
    bool IsReferencedByOthers(GoFunctionObject* object) const;
    // Appends symbols to the object's reference vector.
    void AppendReferences(GoCodeObject* to, const std::vector<PaSymbol*>& symbols);
    // Unlinks the function object and deletes it; its function is handed
    // back to the caller.
    GoFunctionImpl* RemoveFunctionObject(GoFunctionObject* object);

    // The whole-module steps, in the order the run takes them.
    void StaticToAuto();
    void RemoveUnreferenced();
    void Cluster();
    void PlaceThunkCallers();
    void GenerateCode(BeInput* beInput);

    // Collects the symbols whose addresses an initializer holds.
    class InitializerExplorer : public PaInitializerBasicType {
    public:
        explicit InitializerExplorer(std::vector<PaSymbol*>& out) : out_(out) {}
        void Begin() override {}
        int End() override { return 0; }
        void ObjectBytes(uint64_t) override {}
        void FillBytes(uint64_t) override {}
        void NarrowString(const char*, uint64_t, unsigned) override {}
        void WideString(const char*, uint64_t, unsigned, unsigned) override {}
        void AddressInInteger(PaIntegerType*, PaSymbol* symbol, const SsValue&) override;
        void IntegerValue(PaIntegerType*, const SsValue&) override {}
        void FloatValue(PaType*, const SsValue&) override {}
        void FixedPointValue(PaType*, const SsValue&) override {}
        void AddressInPointer(PaPointerType*, PaSymbol* symbol, const SsValue&) override;
        void IntegerInPointer(PaPointerType*, const SsValue&) override {}

    private:
        std::vector<PaSymbol*>& out_;
    };

    // Marks the data objects of the module whose addresses an initializer
    // holds.
    class InitializerExplorer2 : public InitializerExplorer {
    public:
        explicit InitializerExplorer2(GoCallGraphObjects& objects)
            : InitializerExplorer(found_), objects_(objects) {}
        int End() override;

    private:
        std::vector<PaSymbol*> found_;
        GoCallGraphObjects& objects_;
    };

private:
    using SymbolPair = std::pair<PaSymbol*, PaSymbol*>;
    struct PairLess {
        bool operator()(const SymbolPair& a, const SymbolPair& b) const;
    };

    std::vector<GoFunctionObject*> FunctionObjects() const;
    void Append(GoCodeObject* object);
    void CountReferences(const std::vector<PaSymbol*>& references, int delta);
    void Unlink(GoCodeObject* object);
    // The static data the function accesses, recorded in the data objects.
    void ScanStaticAccesses(GoFunction* function);
    void ScanInitializers();
    void ComputeClusterKeys();
    void MergeGreedily();
    void ResetAccesses();

    GoCodeObjectList objects_;
    std::map<SymbolPair, std::vector<GoCallSite>, PairLess> callSites_;
    std::map<PaSymbol*, SymbolList, GoSymbolLess> callees_;
    std::map<PaSymbol*, SymbolList, GoSymbolLess> callers_;
    std::map<PaSymbol*, GoFunctionObject*, GoSymbolLess> functions_;
    std::map<PaSymbol*, GoDataObject*, GoSymbolLess> dataObjects_;
    // Per symbol: how many reference vectors hold it.
    std::map<PaSymbol*, int, GoSymbolLess> referenceCounts_;
    // Per function that accesses static data: the symbols it accesses.
    std::vector<std::pair<GoFunction*, SymbolList>> accessGroups_;
    GoTargetControl* targetControl_ = nullptr;
};

// The target's default switch n (before the command line).
bool GoTargetDefault(int n);

// Every root of the function in block order, or in list order while it has
// no control flow.
template <class Visit> void GoForEachRoot(GoFunction* function, Visit visit) {
    if (GoCtrlFlow* flow = function->CtrlFlow()) {
        for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next()) {
            for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it))
                visit(it.current);
        }
        return;
    }
    const GoCvmList& list = function->Statements();
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
        visit(it.current);
}
