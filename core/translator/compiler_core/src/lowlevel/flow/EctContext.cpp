#include "lowlevel/flow/EctContext.h"

#include "lowlevel/flow/EctRules.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

bool IsVirtual(EctUpdateContext::BaseImpl* context, uint32_t resource) {
    return context->Rules() && context->Rules()->IsVirtualResource(resource);
}

} // namespace

EctValueNumberRef EctUpdateContext::ResourceAccess::GetValue() const {
    if (!context_) {
        GeCheck(false, "Uninitialized context");
        return {};
    }
    if (IsVirtual(context_, resource_))
        return context_->Rules()->ComposeVirtualValue(resource_, *context_);
    return context_->GetValue(resource_);
}

void EctUpdateContext::ResourceAccess::SetValue(const EctValueNumberRef& value) const {
    if (!context_)
        return;
    if (IsVirtual(context_, resource_))
        context_->Rules()->DecomposeVirtualValue(resource_, value, *context_);
    else
        context_->SetValue(resource_, value);
}

bool EctUpdateContext::MemoryAccess::Usable(bool reading) const {
    if (reading && !context_) {
        GeCheck(false, "Uninitialized context");
        return false;
    }
    return context_ && space_;
}

EctValueNumberRef EctUpdateContext::MemoryAccess::LoadInd(const EctValueNumberRef& address,
                                                          uint32_t size) const {
    return Usable(true) ? context_->LoadInd(address, size, *space_) : EctValueNumberRef();
}

EctValueNumberRef EctUpdateContext::MemoryAccess::LoadIndVolatile(
    const EctValueNumberRef& address, uint32_t size) const {
    return Usable(true) ? context_->LoadIndVolatile(address, size, *space_)
                        : EctValueNumberRef();
}

void EctUpdateContext::MemoryAccess::StoreInd(const EctValueNumberRef& address,
                                              const EctValueNumberRef& value,
                                              uint32_t size) const {
    if (Usable(false))
        context_->StoreInd(address, value, size, *space_);
}

void EctUpdateContext::MemoryAccess::StoreIndVolatile(const EctValueNumberRef& address,
                                                      const EctValueNumberRef& value,
                                                      uint32_t size) const {
    if (Usable(false))
        context_->StoreIndVolatile(address, value, size, *space_);
}

void EctUpdateContext::MemoryAccess::UseAliasedMemory() const {
    if (Usable(false))
        context_->UseAliasedMemory(*space_);
}

void EctUpdateContext::MemoryAccess::DefAliasedMemory() const {
    if (Usable(false))
        context_->DefAliasedMemory(*space_);
}

void EctUpdateContext::MemoryAccess::FlushMemory() const {
    if (Usable(false))
        context_->FlushMemory(*space_);
}

EctUpdateContext::MemoryAccess EctUpdateContext::Memory(uint32_t space) const {
    std::shared_ptr<const EctMemorySpace> record = EctRules::LookupMemorySpace(space);
    GeCheck(record != nullptr, "Unknown memory space %u", space);
    return MemoryAccess(impl_, std::move(record));
}

namespace {

// A phi node only merges the definitions behind it. The entry node defines
// what its record says, or everything before the analysis made one.
bool Defines(const EctFlowNode* node, uint32_t resource) {
    if (node->kind == EctNodeKind::Phi)
        return false;
    if (node->record)
        return node->record->defined.Contains(resource);
    return node->kind == EctNodeKind::Entry;
}

// The last node before `from` (from the block's end when none) that defines
// the resource.
EctFlowNode* LastDefiner(EctBasicBlock* block, EctFlowNode* from, uint32_t resource) {
    for (EctFlowNode* n = from ? from->previous : block->Last(); n; n = n->previous)
        if (Defines(n, resource))
            return n;
    return nullptr;
}

} // namespace

std::vector<EctNodeIterator> EctContext::ReachingDefinitions(uint32_t resource) const {
    std::vector<EctNodeIterator> found;
    EctFlowNode* node = position_.Node();
    EctBasicBlock* start = position_.Block();
    if (!node || !start)
        return found;
    if (EctFlowNode* d = LastDefiner(start, node, resource)) {
        found.emplace_back(d, start);
        return found;
    }
    // Each block is searched once, from its end; the context's own block
    // too when a cycle leads back to it.
    const EctFlowGraph& graph = *start->Graph();
    std::vector<bool> seen(graph.GetBlockCount(), false);
    std::vector<uint32_t> work(graph.GetPredecessorSet(start).begin(),
                               graph.GetPredecessorSet(start).end());
    while (!work.empty()) {
        uint32_t index = work.back();
        work.pop_back();
        if (index >= seen.size() || seen[index])
            continue;
        seen[index] = true;
        EctBasicBlock* block = graph.GetBlock(index);
        if (!block)
            continue;
        if (EctFlowNode* d = LastDefiner(block, nullptr, resource)) {
            found.emplace_back(d, block);
            continue;
        }
        for (uint32_t p : graph.GetPredecessorSet(block))
            work.push_back(p);
    }
    std::sort(found.begin(), found.end(), EctNodeIterator::Before);
    return found;
}
