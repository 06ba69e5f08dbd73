#pragma once

// The real memory tracker's record of one memory space: per instruction the
// cells it read and wrote and the bytes it stored, per basic block a summary
// of its instructions, and at the end of each evaluation pass the cells that
// changed, whose readers are evaluated again. Loads look for the stores that
// reach them byte by byte: backwards in their block, then through the
// dominator tree and the dominance frontiers of the blocks that may write
// the byte.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctMemoryCells.h"
#include "lowlevel/flow/EctPooledObject.h"
#include "lowlevel/flow/EctTracker.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EctBlockInfo;
class EctDeadCode;
class EctEvaluator;
class EctMemoryBlock;
class EctRules;

using EctByteMap = std::map<uint32_t, EctValueNumberRef>;

// What an instruction did to memory before its current evaluation began.
struct EctMemoryEffects {
    EctBitSet defines;
    bool flushes = false;
    bool overlapping = false;
    bool definesAliased = false;
};

// One instruction in one space.
class EctMemoryNode : public EctPooledObject<EctMemoryNode> {
public:
    EctMemoryNode(EctDataFlowRecord* instruction, EctMemoryBlock* block)
        : instruction(instruction), block(block) {}

    EctMemoryNode* next = nullptr;
    EctMemoryNode* previous = nullptr;
    EctDataFlowRecord* instruction;
    EctMemoryBlock* block;
    EctBitSet uses;
    EctBitSet defines;
    // Cells whose stored byte changed in this pass.
    EctBitSet changed;
    bool flushes = false;
    // A store went through a base that may overlap other memory.
    bool overlapping = false;
    bool definesAliased = false;
    EctMemoryEffects* saved = nullptr;
    // A cell it read changed earlier in the block during this pass.
    bool stale = false;
    // One more than its place in the graph's list of nodes changed since
    // the pass began; 0 when not listed.
    uint32_t touchedSlot = 0;
    EctByteMap stored;
    EctByteMap volatileBytes;
    // What a load reads of a cell whose writer lies beyond the search
    // budget: a value of its own that stays from pass to pass.
    EctByteMap unsearchedBytes;

    bool FlushesEver() const { return flushes || (saved && saved->flushes); }
    bool OverlappingEver() const { return overlapping || (saved && saved->overlapping); }
    bool DefinesAliasedEver() const { return definesAliased || (saved && saved->definesAliased); }
    // The defines with those before the current evaluation.
    EctBitSet DefinesInclPrevious() const;
    // It may write some cell, now or before its current evaluation.
    bool MayWrite() const {
        return HasEffects() ||
               (saved && (saved->flushes || saved->overlapping || saved->definesAliased ||
                          !saved->defines.IsEmpty()));
    }
    bool HasEffects() const {
        return flushes || overlapping || definesAliased || !defines.IsEmpty();
    }
    // Orders by the instruction's place in its basic block.
    bool Before(const EctMemoryNode* other) const {
        return instruction->node->order < other->instruction->node->order;
    }
};

struct EctMemorySummary {
    EctBitSet defines;
    EctBitSet changed;
    EctBitSet overlappingDefines;
    bool flushes = false;
    bool overlapping = false;
    bool definesAliased = false;
};

// A walk over a block's nodes during a pass.
struct EctMemoryScan : EctMemorySummary {
    EctMemoryNode* cursor = nullptr;
    // The cursor node has been folded.
    bool folded = false;
};

// Receives the cells that changed on leaving a block.
class EctMemoryUpdateTracker {
public:
    virtual ~EctMemoryUpdateTracker() = default;
    virtual void Update(EctMemoryBlock*, const EctBitSet&) {}
};

// One basic block in one space.
class EctMemoryBlock : public EctMemoryUpdateTracker {
public:
    EctMemoryBlock(EctBasicBlock* block, uint32_t space) : basicBlock(block), space(space) {}
    // Returns every node to its pool and clears the instructions' entries.
    ~EctMemoryBlock() override;

    // Links the node before the first one that does not come before it.
    void Insert(EctMemoryNode* node);
    void Unlink(EctMemoryNode* node);

    EctMemoryNode* first = nullptr;
    EctMemoryNode* last = nullptr;
    EctMemoryEffects saved;
    EctBasicBlock* basicBlock;
    uint32_t space;
    // A cell's value on entry, where stores of several paths meet.
    EctByteMap entryValues;
    EctMemorySummary summary;
    std::unique_ptr<EctMemoryScan> scan;
    // The summary's effective defines, valid while the summary and the cell
    // table's version stay.
    EctBitSet effective;
    bool effectiveValid = false;
    uint64_t effectiveVersion = 0;
    // Where the last pass's scan first stopped, with the fold of the nodes
    // before it (its changed cells aside): while none of those nodes changes,
    // a later pass's scan starts there, not at the first node, so that a pass
    // that evaluates a few nodes late in a long block does not walk all of
    // those before them. Set in pass `markPass`.
    EctMemoryNode* mark = nullptr;
    EctMemorySummary markSummary;
    uint64_t markPass = 0;
};

class EctMemoryGraph : public EctMemoryUpdateTracker {
public:
    EctMemoryGraph(EctFlowGraph* graph, EctMemoryCellTable* cells, EctBlockInfo* info,
                   EctEvaluator* evaluator, EctDeadCode* deadCode, uint32_t space,
                   uint32_t maxSpace);
    ~EctMemoryGraph() override;
    EctMemoryGraph(const EctMemoryGraph&) = delete;
    EctMemoryGraph& operator=(const EctMemoryGraph&) = delete;

    void Update(EctMemoryBlock* block, const EctBitSet& changed) override;

    EctMemoryBlock* GetBlock(EctBasicBlock* block);
    // The block's memory block; none when it has none.
    EctMemoryBlock* FindBlock(const EctBasicBlock* block) const;
    EctMemoryNode* GetNode(EctDataFlowRecord* instruction);
    EctMemoryNode* FindNode(const EctDataFlowRecord* instruction) const {
        return instruction->MemoryNode(space_);
    }
    EctMemoryBlock* BlockAt(uint32_t index) const {
        return index < blocks_.size() ? blocks_[index] : nullptr;
    }
    uint32_t BlockSlots() const { return static_cast<uint32_t>(blocks_.size()); }

    void UseAliasedMemory(EctDataFlowRecord* instruction);
    void FlushMemory(EctDataFlowRecord* instruction);
    void DefAliasedMemory(EctDataFlowRecord* instruction);
    void BeginPass();
    void BeginInstruction(EctDataFlowRecord* instruction);
    void EndInstruction(EctDataFlowRecord* instruction);
    void EndBlock(EctBasicBlock* block);
    void EndPass();
    void DropFlowSets();
    void InstructionChanged(EctDataFlowRecord* instruction);
    void RequeueAccesses(EctEvaluator& evaluator);
    // The node that replaces `use` next takes the bytes `load` read past
    // the search budget, until EndCarry.
    void BeginCarry(const EctDataFlowRecord* load, const EctFlowNode* use);
    void Replaced(const EctFlowNode* old, const EctFlowNode* fresh);
    void EndCarry() { carry_ = Carry(); }

    // The cells a summary may write.
    EctBitSet EffectiveDefines(const EctMemorySummary& summary);
    // The same for a block's summary, cached.
    const EctBitSet& SummaryDefines(EctMemoryBlock* block);
    // The cells a node may write, with its effects before this evaluation.
    EctBitSet EffectiveDefines(const EctMemoryNode* node);
    // The numbers of the blocks whose summary may write the cell: what a scan
    // of every block's `SummaryDefines` would find, from an index kept as the
    // summaries change.
    EctBitSet SummaryDefiners(uint32_t cell);
    // The same into `out`, whose words are reused: a load asks for each cell
    // it reads, and a set of all blocks made anew each time took much of a
    // load's time in a routine of many blocks.
    void SummaryDefiners(uint32_t cell, EctBitSet& out);
    EctMemoryCellTable& Cells() const { return *cells_; }
    EctFlowGraph* Graph() const { return graph_; }
    EctBlockInfo* Info() const { return info_; }

private:
    void MakeFlowSets();
    void ClearFlowSets();
    // Per block number, one more than the block's place in the forward
    // order; 0 for a block outside it. ForwardOrder() lists the blocks by
    // their places.
    const std::vector<uint32_t>& ForwardBlocks();
    const std::vector<EctBasicBlock*>& ForwardOrder() {
        ForwardBlocks();
        return forwardOrder_;
    }
    // It may write memory and its instruction is not yet kept.
    static bool IsUnreportedStore(const EctMemoryNode* node);
    bool Fold(EctMemorySummary& summary, const EctMemoryNode* node);
    void Advance(EctMemoryScan& scan, EctMemoryBlock* block, EctMemoryNode* target,
                 bool markStale);
    void Propagate();
    void Requeue();
    void ReportStores();
    // Whether the block's list is now empty.
    bool RemoveNode(EctMemoryBlock* block, EctDataFlowRecord* instruction);
    // The node is about to change or go: a mark after it no longer holds.
    static void Touch(EctMemoryBlock* block, const EctMemoryNode* node);
    void DeleteBlock(EctMemoryBlock* block);
    // Replaces the block's summary and keeps the definer index current.
    void SetSummary(EctMemoryBlock* block, const EctMemorySummary& summary);
    void IndexSummary(uint32_t index, const EctMemorySummary& summary, bool add);
    void ReindexSummary(uint32_t index, const EctMemorySummary& old,
                        const EctMemorySummary& summary);

    EctFlowGraph* graph_;
    EctBlockInfo* info_;
    EctEvaluator* evaluator_;
    EctDeadCode* deadCode_;
    EctMemoryCellTable* cells_;
    std::vector<EctMemoryBlock*> blocks_;
    uint32_t space_;
    uint32_t maxSpace_;
    // The cells that may have changed on leaving each block; only during a
    // pass (while flowSetsLive_). The storage stays from pass to pass and only
    // the entries named in flowBlocks_ can be non-empty, so that a pass that
    // touches few blocks costs little in a large routine.
    std::vector<EctBitSet> flowSets_;
    bool flowSetsLive_ = false;
    // Counts the passes, for the blocks' marks.
    uint64_t pass_ = 0;
    EctBitSet flowBlocks_;
    // Blocks whose nodes may hold changed cells of this pass.
    EctBitSet changedBlocks_;
    // The nodes that may hold them: the changed cells are cleared on these
    // alone, not on every node of those blocks.
    std::vector<EctMemoryNode*> touched_;
    void Untouch(EctMemoryNode* node);
    // Blocks that may hold stale nodes.
    EctBitSet staleBlocks_;
    // Blocks that may hold a node that may write memory and is not kept.
    EctBitSet reportBlocks_;
    std::vector<uint32_t> forwardBlocks_;
    std::vector<EctBasicBlock*> forwardOrder_;
    uint64_t forwardVersion_ = ~uint64_t{0};
    // The definer index: per cell the blocks whose summary defines it, and
    // the blocks whose summary flushes or writes aliased memory; per base,
    // the blocks whose summary stores through an overlapping address at a
    // cell of that base (storingBases_: the bases that ever had one).
    std::vector<EctBitSet> definers_;
    EctBitSet flushing_;
    EctBitSet aliasing_;
    std::vector<EctBitSet> overlappingStores_;
    EctBitSet storingBases_;
    // Unsearched bytes handed on to the flow node that gets a memory node next.
    struct Carry {
        const EctFlowNode* node = nullptr;
        EctByteMap bytes;
    };
    Carry carry_;
};

// The state of one memory space the code touched.
class EctMemorySpaceState {
public:
    EctMemorySpaceState(EctTracker::Impl* tracker, EctBlockInfo* info, uint32_t space,
                        uint32_t maxSpace);
    ~EctMemorySpaceState();

    EctValueNumberRef LoadInd(EctDataFlowRecord* instruction, const EctValueNumberRef& address,
                              uint32_t size);
    void StoreInd(EctDataFlowRecord* instruction, const EctValueNumberRef& value,
                  const EctValueNumberRef& address, uint32_t size);
    EctValueNumberRef LoadIndVolatile(EctDataFlowRecord* instruction,
                                      const EctValueNumberRef& address, uint32_t size);
    // Changes no node and no block.
    EctValueNumberRef LoadIndInput(EctDataFlowRecord* instruction,
                                   const EctValueNumberRef& address, uint32_t size);

    EctMemoryGraph& Graph() { return *graph_; }
    EctMemoryCellTable& Cells() { return *cells_; }
    bool touched = false;

private:
    using Values = std::map<uint32_t, EctValueNumberRef>;

    // The cell of byte i of an access.
    uint32_t CellOfByte(const std::vector<uint32_t>& cells, uint32_t i) const {
        return littleEndian_ ? cells[i] : cells[cells.size() - 1 - i];
    }
    // Byte i of the size-byte unknown as default of every cell.
    // The load's node with the cells it reads noted as its uses; null when
    // the instruction has no memory node or reads nothing.
    EctMemoryNode* BeginLoad(EctDataFlowRecord* instruction, const EctValueNumberRef& address,
                             uint32_t size, EctBitSet& access, std::vector<uint32_t>& cells);
    void Defaults(const std::vector<uint32_t>& cells, Values& values) const;
    EctValueNumberRef Assemble(const std::vector<uint32_t>& cells, const Values& values) const;
    bool MayDefine(const EctMemoryNode* node, uint32_t cell, const EctBitSet& defines,
                   const EctBitSet* expanded) const;
    // The pending cells read the load's own values (fresh ones for a load
    // without a node); none stays pending.
    void Unsearched(EctMemoryNode* start, bool skipStart, Values& values, EctBitSet& pending);
    // Walks back from `start` (the block's end when null) while cells are
    // pending and the budget of visited nodes lasts.
    bool SearchBlock(EctMemoryBlock* block, EctMemoryNode* start, Values& values,
                     EctBitSet& pending, bool currentOnly, bool skipStart, uint32_t& budget);
    void FindReaching(EctMemoryNode* start, EctMemoryBlock* block, Values& values,
                      EctBitSet& pending, bool skipStart);
    // The cells the nodes of the load's own block may write.
    EctBitSet StartBlockDefines(EctMemoryBlock* block);

    EctFlowGraph* flow_;
    EctRules* rules_;
    std::unique_ptr<EctMemoryCellTable> cells_;
    std::unique_ptr<EctMemoryGraph> graph_;
    // The blocks that may define the cell FindReaching looks for.
    EctBitSet defining_;
    uint32_t space_;
    uint32_t maxSpace_;
    bool littleEndian_;
};
