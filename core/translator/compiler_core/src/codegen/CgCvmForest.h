#pragma once

// The code-generator trees of one function, grouped into basic blocks. The
// tree factory creates one forest per function and fills it statement by
// statement; the per-function generator calls Generate once and deletes it.
// Generate prepares the trees (parameter moves, common-subexpression values,
// flow graph), labels them with the target's terminals and matcher states,
// computes the liveness of locations, and runs the three rewriter phases: the
// live-range and register-allocation phases until the allocator and the
// storage decisions are stable, then the code-generation phase.

#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeImmutableLocationSet.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/CgLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BeCallingConvention;
class BeSwitchTable;
class CgCseTable;
class CgCvm;
class CgCvmFactory;
class CgInterface;
class CgTreeRewriter;
class DiSourceRange;
class DiStatement;
struct CgMatcherTables;

// One statement of a block. Records are moved, never shared: the debug lists
// belong to the record, the tree to the forest.
class CgForestStatement {
public:
    explicit CgForestStatement(CgCvm* root) : tree(root) {}

    // A quit-expression root without an operand; it carries only debug
    // information (a disabled statement is one).
    bool IsEmpty() const;
    // The last debug statement that ends here, or null.
    DiStatement* LastDebugStatement() const;
    // Detaches the root's operand, or puts it back.
    void Disable();
    void Enable();

    CgCvm* tree;
    CgCvm* detachedOperand = nullptr;
    std::unique_ptr<std::vector<DiStatement*>> debugStatements;
    // The location lists of the debug statements; used at the statement's
    // start.
    std::unique_ptr<std::vector<BeImmutableLocationSet>> debugUses;
    uint32_t weight = 0;
    uint8_t disabled = 0;
};

class CgForestBlock {
public:
    CgForestBlock(uint32_t number, const CgLocationSetLookup* lookup)
        : number(number), liveIn(lookup) {}

    uint32_t number;
    // The block's loop depth as the factory knows it.
    uint32_t weight = 0;
    CgLocationSet liveIn;
    std::vector<CgForestStatement> statements;
    std::vector<CgForestBlock*> successors;
    std::vector<CgForestBlock*> predecessors;
};

class CgCvmForest : public BeCvmForest {
public:
    // The lookup of the forest's location sets: a table index to its location.
    class LocLookup : public CgLocationSetLookup {
    public:
        explicit LocLookup(const CgVariableTab& table) : table_(table) {}
        CgVariableLocation* LocationAt(uint32_t index) const override;

    private:
        const CgVariableTab& table_;
    };

    CgCvmForest(PaSymbol* function, BeCallingConvention* convention, CgInterface& target,
                CgCvmFactory* factory, const BeForestSettings& settings,
                bool noParameterCopyPropagation);
    ~CgCvmForest() override;
    CgCvmForest(const CgCvmForest&) = delete;
    CgCvmForest& operator=(const CgCvmForest&) = delete;

    PaSymbol* FunctionSymbol() const override { return info_.FunctionSymbol(); }
    CgFunctionInfo* FunctionInfo() override { return &info_; }
    bool Generate() override;
    void AddWorkSegmentLayout(BeWrkSegLayout* layout) override;

    // Intake from the factory.
    void AddStatement(CgCvm* tree);
    // A statement that moves a parameter into place; these follow the entry.
    void AddParameterStatement(CgCvm* tree);
    void EndBlock(uint32_t weight);
    void AddDebugStatement(DiStatement* statement, const BeImmutableLocationSet& uses);
    // A copy of `from`, or an empty set; the forest owns it.
    CgLocationSet* NewLocationSet(const CgLocationSet* from);
    // The pointer type to the type in the memory the function keeps its
    // variables in.
    PaType* LocalPointerType(PaType* type) const;
    // A switch table made for the forest; it lives as long as the forest.
    void AdoptSwitchTable(BeSwitchTable* table);
    // A subtree taken out of the trees; deleted with the forest.
    void AddRemovedNode(CgCvm* node) { removedCseNodes_.push_back(node); }

    // The steps of Generate.
    void BuildFlowGraph();
    // Terminals of every node; false when some node cannot be labelled (all
    // statements are labelled all the same).
    bool LabelTrees();
    // "Illegal state" for a root that matches nothing, except a skipped
    // auto-initialisation.
    void ComputeStates();
    void RunPhase(CgTreeRewriter& phase);

    // Parameter moves at function entry.
    void PropagateParameterCopies();
    void SortParameterMoves();
    void OrderParameterMoves();
    void ReplaceLocation(CgVariableLocation* old, CgVariableLocation* replacement);

    const std::vector<std::unique_ptr<CgForestBlock>>& Blocks() const { return blocks_; }
    const std::vector<CgForestBlock*>& BackwardOrder() const { return backwardOrder_; }
    uint32_t ParameterStatementCount() const { return parameterStatementCount_; }
    CgInterface& Interface() const { return interface_; }
    CgCvmFactory* Factory() const { return factory_; }
    CgCseTable& CseTable() const { return *cseTable_; }
    bool PushParameters() const { return pushParameters_ != 0; }
    bool NoParameterCopyPropagation() const { return noParameterCopyPropagation_ != 0; }
    const CgMatcherTables& Descriptor() const { return descriptor_; }
    const LocLookup& LocationLookup() const { return locationLookup_; }
    CgVariableTab& VariableTable() const { return info_.VariableTable(); }

private:
    uint32_t parameterStatementCount_ = 0;
    std::vector<std::unique_ptr<CgForestBlock>> blocks_;
    std::vector<CgForestBlock*> backwardOrder_;
    uint8_t blockOpen_ = 0;
    CgInterface& interface_;
    CgCvmFactory* factory_;
    std::unique_ptr<CgCseTable> cseTable_;
    uint8_t pushParameters_;
    uint8_t noParameterCopyPropagation_;
    CgFunctionInfo info_;
    const CgMatcherTables& descriptor_;
    std::vector<DiStatement*> pendingDebug_;
    std::vector<BeImmutableLocationSet> pendingDebugUses_;
    std::vector<std::unique_ptr<CgLocationSet>> locationSets_;
    std::vector<CgCvm*> removedCseNodes_;
    LocLookup locationLookup_;
    std::vector<std::unique_ptr<BeSwitchTable>> switchTables_;
};

// Labels one node with the target's terminal and swap flag; false when the
// target cannot label it.
bool CgLabelNode(CgInterface& target, CgCvm& node, const DiSourceRange& position);
