#pragma once

// Memory tracking of the value numbering: what a load through an update
// context yields, and which instructions must be evaluated again when the
// memory they read changes. The real tracker models every memory space byte
// by byte; the plugged tracker gives every load a stable unknown and keeps
// every store.

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctTracker.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EctBlockInfo;
class EctDeadCode;
class EctEvaluator;
class EctMemorySpaceState;
class EctRules;
struct EctMemorySpace;

class EctMemoryTracker {
public:
    // Hears of nodes that leave the flow graph.
    class Callback : public EctFlowGraph::Callback {
    public:
        Callback(EctFlowGraph& graph, EctMemoryTracker& tracker)
            : EctFlowGraph::Callback(graph), tracker_(tracker) {}
        void NodeRemoving(EctFlowNode* node) override;
        void NodeReplaced(EctFlowNode* newNode, EctFlowNode* oldNode) override;

    private:
        EctMemoryTracker& tracker_;
    };

    explicit EctMemoryTracker(EctTracker::Impl* tracker);
    virtual ~EctMemoryTracker();
    EctMemoryTracker(const EctMemoryTracker&) = delete;
    EctMemoryTracker& operator=(const EctMemoryTracker&) = delete;

    // Queues every instruction that touched memory.
    virtual void RequeueAccesses(EctEvaluator& evaluator) = 0;
    virtual void BeginPass() {}
    virtual void BeginBlock(EctBasicBlock*) {}
    virtual void BeginInstruction(EctDataFlowRecord* instruction) = 0;
    // `size` bytes at the address; the loaded value is size * 8 bits wide.
    virtual EctValueNumberRef LoadInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                      const EctValueNumberRef& address, uint32_t size) = 0;
    // The value as stored.
    virtual EctValueNumberRef StoreInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                       const EctValueNumberRef& value,
                                       const EctValueNumberRef& address, uint32_t size) = 0;
    virtual EctValueNumberRef LoadIndVolatile(EctDataFlowRecord* instruction,
                                              const EctMemorySpace& space,
                                              const EctValueNumberRef& address,
                                              uint32_t size) = 0;
    virtual void StoreIndVolatile(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                  const EctValueNumberRef& value, const EctValueNumberRef& address,
                                  uint32_t size) = 0;
    // A load that records nothing: for contexts that only read.
    virtual EctValueNumberRef LoadIndInput(EctDataFlowRecord* instruction,
                                           const EctMemorySpace& space,
                                           const EctValueNumberRef& address, uint32_t size) = 0;
    virtual void UseAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) = 0;
    virtual void UseAliasedMemoryAll(EctDataFlowRecord* instruction) = 0;
    virtual void FlushMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) = 0;
    virtual void FlushMemoryAll(EctDataFlowRecord* instruction) = 0;
    virtual void DefAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) = 0;
    virtual void EndInstruction(EctDataFlowRecord* instruction) = 0;
    virtual void EndBlock(EctBasicBlock*) {}
    virtual void EndPass() {}
    // The node is about to leave the flow graph.
    virtual void InstructionRemoving(EctDataFlowRecord* instruction) = 0;
    // The node has left the flow graph (or was changed).
    virtual void InstructionChanged(EctDataFlowRecord* instruction) = 0;
    // Until EndCarry, the instruction that replaces `use` reads the memory
    // `load` reads, with no write between them: a byte `load` read past the
    // search budget is the same byte for it.
    virtual void BeginCarry(EctDataFlowRecord* /*load*/, EctFlowNode* /*use*/) {}
    virtual void EndCarry() {}
    virtual void InstructionReplaced(EctFlowNode* /*old*/, EctFlowNode* /*fresh*/) {}

    EctTracker::Impl* Tracker() const { return tracker_; }
    EctFlowGraph* Graph() const { return graph_; }

    // The trackers of levels 4 and 3.
    static EctMemoryTracker* CreateReal(EctTracker::Impl* tracker, EctBlockInfo* info);
    static EctMemoryTracker* CreatePlugged(EctTracker::Impl* tracker, EctBlockInfo* info,
                                           EctDeadCode* deadCode);

protected:
    // The record's keep flag is set and dead-code detection hears of it.
    void KeepAlive(EctDataFlowRecord* instruction);

private:
    std::unique_ptr<Callback> callback_;
    EctFlowGraph* graph_;
    EctTracker::Impl* tracker_;
};

// Level 3: no memory contents. The k-th load of an instruction in one
// evaluation yields the k-th unknown it was given, every store stays.
class EctPluggedMemoryTracker : public EctMemoryTracker {
public:
    EctPluggedMemoryTracker(EctTracker::Impl* tracker, EctDeadCode* deadCode);
    ~EctPluggedMemoryTracker() override;

    void RequeueAccesses(EctEvaluator& evaluator) override;
    void BeginInstruction(EctDataFlowRecord* instruction) override;
    EctValueNumberRef LoadInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                              const EctValueNumberRef& address, uint32_t size) override;
    EctValueNumberRef StoreInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                               const EctValueNumberRef& value, const EctValueNumberRef& address,
                               uint32_t size) override;
    EctValueNumberRef LoadIndVolatile(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                      const EctValueNumberRef& address, uint32_t size) override {
        return LoadInd(instruction, space, address, size);
    }
    void StoreIndVolatile(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                          const EctValueNumberRef& value, const EctValueNumberRef& address,
                          uint32_t size) override {
        StoreInd(instruction, space, value, address, size);
    }
    EctValueNumberRef LoadIndInput(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                   const EctValueNumberRef& address, uint32_t size) override;
    void UseAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace&) override {
        Record(instruction);
    }
    void UseAliasedMemoryAll(EctDataFlowRecord* instruction) override { Record(instruction); }
    void FlushMemory(EctDataFlowRecord* instruction, const EctMemorySpace&) override {
        Record(instruction);
    }
    void FlushMemoryAll(EctDataFlowRecord* instruction) override { Record(instruction); }
    void DefAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace&) override {
        Record(instruction);
    }
    void EndInstruction(EctDataFlowRecord*) override {}
    void InstructionRemoving(EctDataFlowRecord* instruction) override { Forget(instruction); }
    void InstructionChanged(EctDataFlowRecord* instruction) override { Forget(instruction); }

private:
    struct Loads {
        std::vector<EctValueNumberRef> values;
        size_t cursor = 0;
    };
    // By the record's creation serial: the order of requeueing is fixed.
    struct RecordLess {
        bool operator()(const EctDataFlowRecord* a, const EctDataFlowRecord* b) const;
    };

    Loads& Record(EctDataFlowRecord* instruction);
    void Forget(EctDataFlowRecord* instruction);

    EctDeadCode* deadCode_;
    std::map<EctDataFlowRecord*, Loads, RecordLess> loads_;
};

// Level 4: every memory space byte by byte.
class EctRealMemoryTracker : public EctMemoryTracker {
public:
    EctRealMemoryTracker(EctTracker::Impl* tracker, EctBlockInfo* info);
    ~EctRealMemoryTracker() override;

    void RequeueAccesses(EctEvaluator& evaluator) override;
    void BeginPass() override;
    void BeginInstruction(EctDataFlowRecord* instruction) override;
    EctValueNumberRef LoadInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                              const EctValueNumberRef& address, uint32_t size) override;
    EctValueNumberRef StoreInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                               const EctValueNumberRef& value, const EctValueNumberRef& address,
                               uint32_t size) override;
    EctValueNumberRef LoadIndVolatile(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                      const EctValueNumberRef& address, uint32_t size) override;
    void StoreIndVolatile(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                          const EctValueNumberRef& value, const EctValueNumberRef& address,
                          uint32_t size) override;
    EctValueNumberRef LoadIndInput(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                   const EctValueNumberRef& address, uint32_t size) override;
    void UseAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) override;
    void UseAliasedMemoryAll(EctDataFlowRecord* instruction) override;
    void FlushMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) override;
    void FlushMemoryAll(EctDataFlowRecord* instruction) override;
    void DefAliasedMemory(EctDataFlowRecord* instruction, const EctMemorySpace& space) override;
    void EndInstruction(EctDataFlowRecord* instruction) override;
    void EndBlock(EctBasicBlock* block) override;
    void EndPass() override;
    void InstructionRemoving(EctDataFlowRecord*) override {}
    void InstructionChanged(EctDataFlowRecord* instruction) override;
    void BeginCarry(EctDataFlowRecord* load, EctFlowNode* use) override;
    void EndCarry() override;
    void InstructionReplaced(EctFlowNode* old, EctFlowNode* fresh) override;

    // The state of a space the code touched; none when untouched.
    EctMemorySpaceState* Space(uint32_t number) const;
    size_t SpaceCount() const { return spaces_.size(); }

private:
    EctMemorySpaceState& State(const EctMemorySpace& space);

    EctBlockInfo* info_;
    // By space number: one descriptor per number for the run.
    std::map<uint32_t, std::unique_ptr<EctMemorySpaceState>> spaces_;
};
