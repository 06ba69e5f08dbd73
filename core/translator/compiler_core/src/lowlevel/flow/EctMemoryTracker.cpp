#include "lowlevel/flow/EctMemoryTracker.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDeadCode.h"
#include "lowlevel/flow/EctEvaluator.h"
#include "lowlevel/flow/EctMemoryGraph.h"
#include "lowlevel/flow/EctRules.h"

namespace {

using Ref = EctValueNumberRef;

Ref Masked(const Ref& value, uint32_t size) {
    return value.And(EctValueNumber::MakeMask(static_cast<int32_t>(size * 8)));
}

} // namespace

// --- Interface ---------------------------------------------------------------------------------

void EctMemoryTracker::Callback::NodeRemoving(EctFlowNode* node) {
    if (node && node->record)
        tracker_.InstructionRemoving(node->record);
}

void EctMemoryTracker::Callback::NodeReplaced(EctFlowNode* newNode, EctFlowNode* oldNode) {
    NodeRemoving(oldNode);
    tracker_.InstructionReplaced(oldNode, newNode);
}

EctMemoryTracker::EctMemoryTracker(EctTracker::Impl* tracker)
    : graph_(tracker->Graph()), tracker_(tracker) {
    callback_ = std::make_unique<Callback>(*graph_, *this);
}

EctMemoryTracker::~EctMemoryTracker() {
    callback_.reset();
}

void EctMemoryTracker::KeepAlive(EctDataFlowRecord* instruction) {
    if (!instruction || instruction->Keep())
        return;
    instruction->SetKeep(true);
    if (EctDeadCode* dead = tracker_->DeadCode())
        dead->Revive(instruction->Position());
}

EctMemoryTracker* EctMemoryTracker::CreateReal(EctTracker::Impl* tracker, EctBlockInfo* info) {
    return new EctRealMemoryTracker(tracker, info);
}

EctMemoryTracker* EctMemoryTracker::CreatePlugged(EctTracker::Impl* tracker, EctBlockInfo*,
                                                  EctDeadCode* deadCode) {
    return new EctPluggedMemoryTracker(tracker, deadCode);
}

// --- Plugged tracker ---------------------------------------------------------------------------

bool EctPluggedMemoryTracker::RecordLess::operator()(const EctDataFlowRecord* a,
                                                     const EctDataFlowRecord* b) const {
    return a->serial < b->serial;
}

EctPluggedMemoryTracker::EctPluggedMemoryTracker(EctTracker::Impl* tracker, EctDeadCode* deadCode)
    : EctMemoryTracker(tracker), deadCode_(deadCode) {}

EctPluggedMemoryTracker::~EctPluggedMemoryTracker() = default;

EctPluggedMemoryTracker::Loads& EctPluggedMemoryTracker::Record(EctDataFlowRecord* instruction) {
    return loads_[instruction];
}

void EctPluggedMemoryTracker::Forget(EctDataFlowRecord* instruction) {
    loads_.erase(instruction);
}

void EctPluggedMemoryTracker::RequeueAccesses(EctEvaluator& evaluator) {
    for (auto& [record, loads] : loads_)
        evaluator.Enqueue(record->Position());
    if (!Tracker()->EntryPosition().IsEnd())
        evaluator.Enqueue(Tracker()->EntryPosition());
    if (!Tracker()->ExitPosition().IsEnd())
        evaluator.Enqueue(Tracker()->ExitPosition());
}

void EctPluggedMemoryTracker::BeginInstruction(EctDataFlowRecord* instruction) {
    auto found = loads_.find(instruction);
    if (found != loads_.end())
        found->second.cursor = 0;
}

Ref EctPluggedMemoryTracker::LoadInd(EctDataFlowRecord* instruction, const EctMemorySpace&,
                                     const Ref&, uint32_t size) {
    Loads& loads = Record(instruction);
    if (loads.cursor == loads.values.size())
        loads.values.emplace_back();
    Ref& slot = loads.values[loads.cursor];
    if (!slot)
        slot = Ref::MakeUnknown(static_cast<int32_t>(size * 8));
    ++loads.cursor;
    return Masked(slot, size);
}

Ref EctPluggedMemoryTracker::StoreInd(EctDataFlowRecord* instruction, const EctMemorySpace&,
                                      const Ref& value, const Ref&, uint32_t size) {
    Record(instruction);
    if (!instruction->Keep()) {
        instruction->SetKeep(true);
        if (deadCode_)
            deadCode_->Revive(instruction->Position());
    }
    return Masked(value, size);
}

Ref EctPluggedMemoryTracker::LoadIndInput(EctDataFlowRecord*, const EctMemorySpace&, const Ref&,
                                          uint32_t size) {
    return Ref::MakeUnknown(static_cast<int32_t>(size * 8));
}

// --- Real tracker ------------------------------------------------------------------------------

EctRealMemoryTracker::EctRealMemoryTracker(EctTracker::Impl* tracker, EctBlockInfo* info)
    : EctMemoryTracker(tracker), info_(info) {}

EctRealMemoryTracker::~EctRealMemoryTracker() {
    spaces_.clear();
}

EctMemorySpaceState* EctRealMemoryTracker::Space(uint32_t number) const {
    auto found = spaces_.find(number);
    return found == spaces_.end() ? nullptr : found->second.get();
}

EctMemorySpaceState& EctRealMemoryTracker::State(const EctMemorySpace& space) {
    std::unique_ptr<EctMemorySpaceState>& slot = spaces_[space.identifier];
    if (!slot) {
        uint32_t largest = Tracker()->Rules()->GetMaxMemorySpace();
        if (largest < space.identifier)
            largest = space.identifier;
        slot = std::make_unique<EctMemorySpaceState>(Tracker(), info_, space.identifier, largest);
        slot->Graph().BeginPass();
        slot->touched = false;
    }
    return *slot;
}

void EctRealMemoryTracker::RequeueAccesses(EctEvaluator& evaluator) {
    for (auto& [number, state] : spaces_)
        state->Graph().RequeueAccesses(evaluator);
}

void EctRealMemoryTracker::BeginPass() {
    for (auto& [number, state] : spaces_) {
        state->Graph().BeginPass();
        state->touched = false;
    }
}

void EctRealMemoryTracker::BeginInstruction(EctDataFlowRecord* instruction) {
    for (auto& [number, state] : spaces_)
        state->Graph().BeginInstruction(instruction);
}

Ref EctRealMemoryTracker::LoadInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                  const Ref& address, uint32_t size) {
    return State(space).LoadInd(instruction, address, size);
}

Ref EctRealMemoryTracker::StoreInd(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                   const Ref& value, const Ref& address, uint32_t size) {
    State(space).StoreInd(instruction, value, address, size);
    return value;
}

Ref EctRealMemoryTracker::LoadIndVolatile(EctDataFlowRecord* instruction,
                                          const EctMemorySpace& space, const Ref& address,
                                          uint32_t size) {
    return State(space).LoadIndVolatile(instruction, address, size);
}

void EctRealMemoryTracker::StoreIndVolatile(EctDataFlowRecord* instruction,
                                            const EctMemorySpace& space, const Ref& value,
                                            const Ref& address, uint32_t size) {
    State(space).StoreInd(instruction, value, address, size);
}

Ref EctRealMemoryTracker::LoadIndInput(EctDataFlowRecord* instruction, const EctMemorySpace& space,
                                       const Ref& address, uint32_t size) {
    return State(space).LoadIndInput(instruction, address, size);
}

void EctRealMemoryTracker::UseAliasedMemory(EctDataFlowRecord* instruction,
                                            const EctMemorySpace& space) {
    State(space).Graph().UseAliasedMemory(instruction);
    State(space).touched = true;
}

void EctRealMemoryTracker::UseAliasedMemoryAll(EctDataFlowRecord* instruction) {
    for (auto& [number, state] : spaces_) {
        state->Graph().UseAliasedMemory(instruction);
        state->touched = true;
    }
}

void EctRealMemoryTracker::FlushMemory(EctDataFlowRecord* instruction,
                                       const EctMemorySpace& space) {
    State(space).Graph().FlushMemory(instruction);
    State(space).touched = true;
}

void EctRealMemoryTracker::FlushMemoryAll(EctDataFlowRecord* instruction) {
    for (auto& [number, state] : spaces_) {
        state->Graph().FlushMemory(instruction);
        state->touched = true;
    }
}

void EctRealMemoryTracker::DefAliasedMemory(EctDataFlowRecord* instruction,
                                            const EctMemorySpace& space) {
    State(space).Graph().DefAliasedMemory(instruction);
    State(space).touched = true;
}

void EctRealMemoryTracker::EndInstruction(EctDataFlowRecord* instruction) {
    for (auto& [number, state] : spaces_)
        state->Graph().EndInstruction(instruction);
}

void EctRealMemoryTracker::EndBlock(EctBasicBlock* block) {
    for (auto& [number, state] : spaces_)
        state->Graph().EndBlock(block);
}

void EctRealMemoryTracker::EndPass() {
    for (auto& [number, state] : spaces_) {
        if (state->touched)
            state->Graph().EndPass();
        state->Graph().DropFlowSets();
    }
}

void EctRealMemoryTracker::InstructionChanged(EctDataFlowRecord* instruction) {
    for (auto& [number, state] : spaces_)
        state->Graph().InstructionChanged(instruction);
}

void EctRealMemoryTracker::BeginCarry(EctDataFlowRecord* load, EctFlowNode* use) {
    for (auto& [number, state] : spaces_)
        state->Graph().BeginCarry(load, use);
}

void EctRealMemoryTracker::EndCarry() {
    for (auto& [number, state] : spaces_)
        state->Graph().EndCarry();
}

void EctRealMemoryTracker::InstructionReplaced(EctFlowNode* old, EctFlowNode* fresh) {
    for (auto& [number, state] : spaces_)
        state->Graph().Replaced(old, fresh);
}
