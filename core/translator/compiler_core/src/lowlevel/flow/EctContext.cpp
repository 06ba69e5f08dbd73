#include "lowlevel/flow/EctContext.h"

#include "lowlevel/flow/EctContextImpl.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctDUChainAnalyzer.h"
#include "lowlevel/flow/EctMemoryTracker.h"
#include "lowlevel/flow/EctRules.h"
#include "console/MsConsole.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <set>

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

// --- Implementations over chains ---------------------------------------------------------------

namespace {

int32_t WidthOf(EctRules* rules, uint32_t resource) {
    return static_cast<int32_t>(rules->GetResourceWidth(resource));
}

EctValueNumberRef FreshUnknown(uint32_t size) {
    return EctValueNumberRef::MakeUnknown(static_cast<int32_t>(size * 8));
}

EctValueNumberRef ValueAt(EctDUChain* chain, EctRules* rules, uint32_t resource) {
    return chain ? chain->GetValue(WidthOf(rules, resource)) : EctValueNumberRef();
}

void Refuse(const char* text) {
    GeCheck(false, "%s", text);
}

} // namespace

EctValueNumberRef EctUpdateContext::InputImpl::GetValue(uint32_t resource) {
    EctDataFlowRecord* record = Record();
    if (!record || !record->used.Contains(resource)) {
        Refuse("Illegal read from the input context!");
        return {};
    }
    EctDUChain* chain = record->GetUseChain(resource);
    if (!chain)
        return EctValueNumberRef::MakeUnknown(WidthOf(Rules(), resource));
    return ValueAt(chain, Rules(), resource);
}

void EctUpdateContext::InputImpl::SetValue(uint32_t, const EctValueNumberRef&) {
    Refuse("Cannot write to the input context!");
}

EctValueNumberRef EctUpdateContext::InputImpl::LoadInd(const EctValueNumberRef& address,
                                                       uint32_t size,
                                                       const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadInd(Record(), space, address, size)
                           : FreshUnknown(size);
}

void EctUpdateContext::InputImpl::StoreInd(const EctValueNumberRef&, const EctValueNumberRef&,
                                           uint32_t, const EctMemorySpace&) {
    Refuse("Cannot store using the input context!");
}

EctValueNumberRef EctUpdateContext::InputImpl::LoadIndVolatile(const EctValueNumberRef& address,
                                                               uint32_t size,
                                                               const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadIndVolatile(Record(), space, address, size)
                           : FreshUnknown(size);
}

void EctUpdateContext::InputImpl::StoreIndVolatile(const EctValueNumberRef&,
                                                   const EctValueNumberRef&, uint32_t,
                                                   const EctMemorySpace&) {
    Refuse("Cannot store using the input context!");
}

void EctUpdateContext::InputImpl::UseAliasedMemory(const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->UseAliasedMemory(Record(), space);
}

void EctUpdateContext::InputImpl::DefAliasedMemory(const EctMemorySpace&) {
    Refuse("Cannot define aliased memory using the input context!");
}

void EctUpdateContext::InputImpl::FlushMemory(const EctMemorySpace&) {
    Refuse("Cannot flush memory using the input context!");
}

EctValueNumberRef EctUpdateContext::OutputImpl::GetValue(uint32_t resource) {
    EctDUChain* chain = Record() ? Record()->GetDefinitionChain(resource) : nullptr;
    return chain ? chain->Value() : EctValueNumberRef();
}

void EctUpdateContext::OutputImpl::SetValue(uint32_t resource, const EctValueNumberRef& value) {
    EctDUChain* chain = Record() ? Record()->GetDefinitionChain(resource) : nullptr;
    if (!chain || !value)
        return;
    // A result too large to follow is unknown; an unknown value the chain
    // already holds stays, so that evaluation settles.
    if (value->TreeSize() > kValueSizeLimit) {
        const EctValueNumberRef& held = chain->Value();
        if (!held.IsUnknown() || held.IsTop())
            chain->SetValue(EctValueNumberRef::MakeUnknown(WidthOf(Rules(), resource)));
        return;
    }
    chain->SetValue(EctValueNumber::NarrowAndMask(value, WidthOf(Rules(), resource),
                                                  Rules()->GetResourceMask(resource)));
}

EctValueNumberRef EctUpdateContext::OutputImpl::LoadInd(const EctValueNumberRef& address,
                                                        uint32_t size,
                                                        const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadInd(Record(), space, address, size)
                           : FreshUnknown(size);
}

void EctUpdateContext::OutputImpl::StoreInd(const EctValueNumberRef& address,
                                            const EctValueNumberRef& value, uint32_t size,
                                            const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->StoreInd(Record(), space, value, address, size);
}

EctValueNumberRef EctUpdateContext::OutputImpl::LoadIndVolatile(const EctValueNumberRef& address,
                                                                uint32_t size,
                                                                const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadIndVolatile(Record(), space, address, size)
                           : FreshUnknown(size);
}

void EctUpdateContext::OutputImpl::StoreIndVolatile(const EctValueNumberRef& address,
                                                    const EctValueNumberRef& value, uint32_t size,
                                                    const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->StoreIndVolatile(Record(), space, value, address, size);
}

void EctUpdateContext::OutputImpl::UseAliasedMemory(const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->UseAliasedMemory(Record(), space);
}

void EctUpdateContext::OutputImpl::DefAliasedMemory(const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->DefAliasedMemory(Record(), space);
}

void EctUpdateContext::OutputImpl::FlushMemory(const EctMemorySpace& space) {
    if (MemoryTracker())
        MemoryTracker()->FlushMemory(Record(), space);
}

// --- Query parts -------------------------------------------------------------------------------

namespace {

EctDUChain* ReachingChain(EctTracker::Impl* tracker, EctDataFlowRecord* record,
                          uint32_t resource) {
    if (!record)
        return nullptr;
    if (EctDUChain* chain = record->GetUseChain(resource))
        return chain;
    EctDUChainAnalyzer* analyzer = tracker ? tracker->Analyzer() : nullptr;
    // A resource the routine never touches has no chain.
    if (!analyzer || !analyzer->Resources().Contains(resource))
        return nullptr;
    return analyzer->FindChain(record->Position(), resource);
}

} // namespace

EctDUChain* EctContext::Impl::ChainAfter(uint32_t resource) const {
    if (EctDUChain* chain = Record() ? Record()->GetDefinitionChain(resource) : nullptr)
        return chain;
    return ReachingChain(tracker_, Record(), resource);
}

EctDUChain* EctContext::Impl::ChainBefore(uint32_t resource) const {
    return ReachingChain(tracker_, Record(), resource);
}

void EctReadOnlyContextImpl::SetValue(uint32_t, const EctValueNumberRef&) {
    Refuse("Cannot write to an input context!");
}

void EctReadOnlyContextImpl::StoreInd(const EctValueNumberRef&, const EctValueNumberRef&, uint32_t,
                                      const EctMemorySpace&) {
    Refuse("Cannot write to memory using an input context!");
}

void EctReadOnlyContextImpl::StoreIndVolatile(const EctValueNumberRef&, const EctValueNumberRef&,
                                              uint32_t, const EctMemorySpace&) {
    Refuse("Cannot store using the input context!");
}

void EctReadOnlyContextImpl::UseAliasedMemory(const EctMemorySpace&) {
    Refuse("Cannot access aliased memory using the input context!");
}

void EctReadOnlyContextImpl::DefAliasedMemory(const EctMemorySpace&) {
    Refuse("Cannot flush memory using the input context!");
}

void EctReadOnlyContextImpl::FlushMemory(const EctMemorySpace&) {
    Refuse("Cannot flush memory using the input context!");
}

EctValueNumberRef EctContext::Impl::GetValue(uint32_t resource) {
    return ValueAt(ChainAfter(resource), Rules(), resource);
}

EctValueNumberRef EctContext::Impl::LoadInd(const EctValueNumberRef& address, uint32_t size,
                                            const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadInd(Record(), space, address, size)
                           : FreshUnknown(size);
}

EctValueNumberRef EctContext::Impl::LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                                    const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadIndVolatile(Record(), space, address, size)
                           : FreshUnknown(size);
}

EctValueNumberRef EctContext::InputImpl::GetValue(uint32_t resource) {
    return ValueAt(ReachingChain(tracker_, Record(), resource), Rules(), resource);
}

EctValueNumberRef EctContext::InputImpl::LoadInd(const EctValueNumberRef& address, uint32_t size,
                                                 const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadIndInput(Record(), space, address, size)
                           : FreshUnknown(size);
}

EctValueNumberRef EctContext::InputImpl::LoadIndVolatile(const EctValueNumberRef& address,
                                                         uint32_t size,
                                                         const EctMemorySpace& space) {
    return MemoryTracker() ? MemoryTracker()->LoadIndInput(Record(), space, address, size)
                           : FreshUnknown(size);
}

// --- Value locator -----------------------------------------------------------------------------

namespace {

void IllegalCall(const char* operation) {
    MsConsole::Instance().ReportInternalError(operation, "Illegal call");
}

} // namespace

EctValueNumberRef EctValueLocator::Impl::GetValue(uint32_t resource) {
    EctDUChain* chain = resource < chains_.size() ? chains_[resource] : nullptr;
    return ValueAt(chain, Rules(), resource);
}

void EctValueLocator::Impl::SetValue(uint32_t, const EctValueNumberRef&) {
    IllegalCall("EctValueLocator::Impl::SetValue");
}

EctValueNumberRef EctValueLocator::Impl::LoadInd(const EctValueNumberRef&, uint32_t,
                                                 const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::LoadInd");
    return {};
}

void EctValueLocator::Impl::StoreInd(const EctValueNumberRef&, const EctValueNumberRef&,
                                     uint32_t, const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::StoreInd");
}

EctValueNumberRef EctValueLocator::Impl::LoadIndVolatile(const EctValueNumberRef&, uint32_t,
                                                         const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::LoadIndVolatile");
    return {};
}

void EctValueLocator::Impl::StoreIndVolatile(const EctValueNumberRef&, const EctValueNumberRef&,
                                             uint32_t, const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::StoreIndVolatile");
}

void EctValueLocator::Impl::UseAliasedMemory(const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::UseAliasedMemory");
}

void EctValueLocator::Impl::DefAliasedMemory(const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::DefAliasedMemory");
}

void EctValueLocator::Impl::FlushMemory(const EctMemorySpace&) {
    IllegalCall("EctValueLocator::Impl::FlushMemory");
}

EctValueLocator::EctValueLocator(Impl* impl) : impl_(impl) {
    if (impl_)
        impl_->AddReference();
}

EctValueLocator::EctValueLocator(const EctValueLocator& other) : impl_(other.impl_) {
    if (impl_)
        impl_->AddReference();
}

EctValueLocator& EctValueLocator::operator=(const EctValueLocator& other) {
    if (other.impl_)
        other.impl_->AddReference();
    if (impl_)
        impl_->ReleaseReference();
    impl_ = other.impl_;
    return *this;
}

EctValueLocator::~EctValueLocator() {
    if (impl_)
        impl_->ReleaseReference();
}

bool EctValueLocator::AnyResourceFound() const {
    if (!impl_) {
        GeCheck(false, "EctValueLocator::AnyResourceFound - Uninitialized object");
        return false;
    }
    return !impl_->found_.IsEmpty();
}

EctBitSet EctValueLocator::Node() const {
    if (!impl_) {
        GeCheck(false, "EctValueLocator::Node - Uninitialized object");
        return {};
    }
    return impl_->found_;
}

bool EctValueLocator::FindNode(uint32_t resource, EctNodeIterator& position) const {
    if (!impl_) {
        GeCheck(false, "EctValueLocator::FindNode - Uninitialized object");
        return false;
    }
    if (!impl_->found_.Contains(resource))
        return false;
    uint32_t part = resource;
    if (impl_->Rules()->IsVirtualResource(resource)) {
        EctBitSet parts;
        parts.Set(resource);
        impl_->Rules()->ResolveVirtualResources(parts);
        if (parts.IsEmpty())
            return false;
        part = *parts.begin();
    }
    EctDUChain* chain = part < impl_->chains_.size() ? impl_->chains_[part] : nullptr;
    if (!chain)
        return false;
    EctFlowNode* node = chain->Definition().Node();
    position = EctNodeIterator(node, node->block);
    return impl_->everywhere_.Contains(resource);
}

// --- Queries -----------------------------------------------------------------------------------

namespace {

// The real parts of a resource, lowest first.
std::vector<uint32_t> PartsOf(EctRules* rules, uint32_t resource) {
    std::vector<uint32_t> parts;
    if (!rules || !rules->IsVirtualResource(resource)) {
        parts.push_back(resource);
        return parts;
    }
    EctBitSet set;
    set.Set(resource);
    rules->ResolveVirtualResources(set);
    for (uint32_t r : set)
        parts.push_back(r);
    return parts;
}

bool IsLeafValue(const EctValueNumberRef& v) {
    return v && !v->IsConstant() && !v->IsExpression();
}

// Whether the composition of a virtual resource is sure to be an expression,
// told from its parts' chains without composing: a low and a high byte that
// hold leaves of eight bits compose to an or of their pieces. A part whose
// chain holds no value yet is not asked (asking would make one).
bool ComposesLeafBytes(EctRules* rules, uint32_t resource, const std::vector<EctDUChain*>& chains) {
    const EctRules::Composition* c = rules->GetVirtualResource(resource);
    if (!c || c->totalWidth != 16 || c->parts.size() != 2 || c->widths.size() != 2 ||
        c->widths[0] != 8 || c->widths[1] != 8)
        return false;
    for (int32_t part : c->parts) {
        if (part < 0 || rules->IsVirtualResource(static_cast<uint32_t>(part)))
            return false;
        auto r = static_cast<uint32_t>(part);
        EctDUChain* chain = r < chains.size() ? chains[r] : nullptr;
        if (!chain)
            return false;
        EctValueNumberRef v = chain->Value();
        if (!IsLeafValue(v) || v->GetWidth() != 8)
            return false;
    }
    return true;
}

EctNodeIterator DefinitionOf(const EctDUChain* chain) {
    EctFlowNode* node = chain->Definition().Node();
    return EctNodeIterator(node, node ? node->block : nullptr);
}

void SortPositions(std::vector<EctNodeIterator>& positions) {
    std::sort(positions.begin(), positions.end(), EctNodeIterator::Before);
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

bool UsesOrDefines(const EctFlowNode* node, uint32_t resource) {
    return node->record &&
           (node->record->used.Contains(resource) || node->record->defined.Contains(resource));
}

} // namespace

EctContext::Impl* EctContext::Chains() const {
    EctUpdateContext::BaseImpl* impl = impl_.Get();
    return impl && impl->IsAfterNode() ? static_cast<Impl*>(impl) : nullptr;
}

bool EctContext::IsUnchanged(uint32_t resource) const {
    Impl* impl = Chains();
    if (!impl || !impl->Record())
        return false;
    EctRules* rules = impl->Rules();
    if (!rules->IsVirtualResource(resource) && !impl->Record()->defined.Contains(resource))
        return true;
    for (uint32_t part : PartsOf(rules, resource)) {
        if (!impl->Record()->defined.Contains(part))
            continue;
        EctValueNumberRef after = impl_[part].GetValue();
        EctValueNumberRef before = input_[part].GetValue();
        if (!after || !before || !(EctValueNumberRef::IsSame(after, before) || after->IsEqual(before)))
            return false;
    }
    return true;
}

bool EctContext::IsDefinitionUnused(uint32_t resource) const {
    Impl* impl = Chains();
    if (!impl || !impl->Record())
        return false;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* chain = impl->Record()->GetDefinitionChain(part);
        if (chain && chain->UseCount() != 0)
            return false;
    }
    return true;
}

bool EctContext::IsRedundant() const {
    Impl* impl = Chains();
    EctDataFlowRecord* record = impl ? impl->Record() : nullptr;
    if (!record || record->Memory())
        return false;
    uint32_t kind = record->node->kind;
    if (kind == EctNodeKind::Label || kind == EctNodeKind::Phi || kind == EctNodeKind::Entry)
        return false;
    if (impl->Rules()->MustStay(record->node))
        return false;
    for (const auto& [resource, chain] : record->defChains)
        if (chain && !IsDefinitionUnused(resource) && !IsUnchanged(resource))
            return false;
    return true;
}

bool EctContext::ReachesSameDefinitions(uint32_t resource, const EctNodeIterator& other) const {
    Impl* impl = Chains();
    EctDUChainAnalyzer* analyzer = impl && impl->Tracker() ? impl->Tracker()->Analyzer() : nullptr;
    if (!analyzer || other.IsEnd())
        return false;
    for (uint32_t part : PartsOf(impl->Rules(), resource))
        if (impl->ChainBefore(part) != analyzer->FindChain(other, part))
            return false;
    return true;
}

bool EctContext::GetDefinitionPositions(uint32_t resource,
                                        std::vector<EctNodeIterator>& positions) const {
    Impl* impl = Chains();
    if (!impl)
        return false;
    bool single = true;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* chain = impl->ChainBefore(part);
        if (!chain)
            return false;
        positions.push_back(DefinitionOf(chain));
        single = single && !chain->AsPhiNode();
    }
    return single;
}

std::vector<EctNodeIterator> EctContext::ReachingDefinitions(uint32_t resource) const {
    std::vector<EctNodeIterator> found;
    Impl* impl = Chains();
    if (!impl)
        return found;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* chain = impl->ChainBefore(part);
        if (!chain)
            continue;
        if (EctPhiNode* phi = chain->AsPhiNode()) {
            EctChainSet definitions;
            phi->CollectDefinitions(part, true, definitions, false, EctBitSet());
            for (EctDUChain* d : definitions)
                found.push_back(DefinitionOf(d));
        } else {
            found.push_back(DefinitionOf(chain));
        }
    }
    SortPositions(found);
    return found;
}

template <typename Visit>
void EctContext::VisitReachedUses(uint32_t resource, Visit visit) const {
    Impl* impl = Chains();
    EctDataFlowRecord* record = impl ? impl->Record() : nullptr;
    if (!record)
        return;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* start = record->GetDefinitionChain(part);
        if (!start)
            continue;
        // Phi nodes pass the value on to their own uses; each is taken once.
        std::vector<EctDUChain*> work{start};
        std::set<const EctDUChain*> seen{start};
        while (!work.empty()) {
            EctDUChain* chain = work.back();
            work.pop_back();
            for (uint32_t i = 0; i < chain->UseCount(); ++i) {
                const EctNodeIterator& use = chain->Use(i);
                EctFlowNode* node = use.Node();
                if (node->kind == EctNodeKind::Phi) {
                    EctDUChain* phi = node->record ? node->record->GetDefinitionChain(part) : nullptr;
                    if (phi && seen.insert(phi).second)
                        work.push_back(phi);
                    continue;
                }
                if (!visit(EctNodeIterator(node, node->block)))
                    return;
            }
        }
    }
}

std::vector<EctNodeIterator> EctContext::ReachedUses(uint32_t resource) const {
    std::vector<EctNodeIterator> found;
    VisitReachedUses(resource, [&](const EctNodeIterator& use) {
        found.push_back(use);
        return true;
    });
    SortPositions(found);
    return found;
}

bool EctContext::UniqueReachingDefinition(uint32_t resource, EctNodeIterator& position) const {
    Impl* impl = Chains();
    if (!impl)
        return false;
    EctNodeIterator common;
    bool first = true;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* chain = impl->ChainBefore(part);
        if (!chain || chain->AsPhiNode())
            return false;
        EctNodeIterator at = DefinitionOf(chain);
        if (!first && !(at == common))
            return false;
        common = at;
        first = false;
    }
    if (first)
        return false;
    position = common;
    return true;
}

bool EctContext::UniqueReachedUse(uint32_t resource, EctNodeIterator& position) const {
    // Stops at the second distinct use: a value that flows through a long
    // run of phis can reach a use in every later block.
    EctNodeIterator only;
    bool found = false;
    bool unique = true;
    VisitReachedUses(resource, [&](const EctNodeIterator& use) {
        if (found && !(use == only))
            return unique = false;
        only = use;
        found = true;
        return true;
    });
    if (!found || !unique)
        return false;
    position = only;
    return true;
}

bool EctContext::HasSingleUse(uint32_t resource, bool throughPhis) const {
    Impl* impl = Chains();
    EctDataFlowRecord* record = impl ? impl->Record() : nullptr;
    if (!record)
        return false;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        EctDUChain* chain = record->GetDefinitionChain(part);
        if (!chain)
            return false;
        if (!throughPhis) {
            if (chain->UseCount() != 1)
                return false;
            continue;
        }
        std::set<const EctFlowNode*> uses;
        for (uint32_t i = 0; i < chain->UseCount(); ++i) {
            EctFlowNode* node = chain->Use(i).Node();
            EctDUChain* phi = node->kind == EctNodeKind::Phi && node->record
                                  ? node->record->GetDefinitionChain(part)
                                  : nullptr;
            if (!phi) {
                uses.insert(node);
                continue;
            }
            for (uint32_t j = 0; j < phi->UseCount(); ++j)
                uses.insert(phi->Use(j).Node());
        }
        if (uses.size() != 1)
            return false;
    }
    return true;
}

bool EctContext::IsNextAccess(uint32_t resource, const EctNodeIterator& position) const {
    Impl* impl = Chains();
    EctDataFlowRecord* record = impl ? impl->Record() : nullptr;
    EctDUChainAnalyzer* analyzer = impl && impl->Tracker() ? impl->Tracker()->Analyzer() : nullptr;
    if (!record || !analyzer || position.IsEnd())
        return false;
    EctFlowNode* self = record->node;
    for (uint32_t part : PartsOf(impl->Rules(), resource)) {
        if (EctDUChain* chain = record->GetDefinitionChain(part)) {
            if (!analyzer->ReachesFirst(chain, part, position))
                return false;
            continue;
        }
        // The rest of the node's own block first.
        bool met = false;
        for (EctFlowNode* n = self->next; n; n = n->next) {
            if (n == position.Node()) {
                met = true;
                break;
            }
            if (UsesOrDefines(n, part))
                return false;
        }
        if (met)
            continue;
        // Beyond the block, the value that reached the node must reach the
        // position first; accesses before the node make the answer no.
        EctDUChain* chain = impl->ChainBefore(part);
        if (!chain || !analyzer->ReachesFirst(chain, part, position))
            return false;
    }
    return true;
}

bool EctContext::IsResourceDead(uint32_t resource) const {
    Impl* impl = Chains();
    if (!impl || !impl->Record() || !impl->Tracker())
        return false;
    for (uint32_t part : PartsOf(impl->Rules(), resource))
        if (!impl->Tracker()->IsDeadAfter(impl->Record()->Position(), part))
            return false;
    return true;
}

bool EctContext::DefinesOnlyDeadResources() const {
    Impl* impl = Chains();
    EctDataFlowRecord* record = impl ? impl->Record() : nullptr;
    if (!record || record->node->kind != EctNodeKind::Instruction || !impl->Tracker())
        return false;
    // The question reads the chains and edits nothing: no copy of the set.
    for (uint32_t r : record->defined)
        if (!impl->Tracker()->IsDeadAfter(record->Position(), r))
            return false;
    return true;
}

EctValueLocator EctContext::FindResourcesHoldingValue(const EctValueNumberRef& value,
                                                      const EctBitSet& candidates) const {
    Impl* impl = Chains();
    EctDUChainAnalyzer* analyzer = impl && impl->Tracker() ? impl->Tracker()->Analyzer() : nullptr;
    if (!analyzer || !impl->Record())
        return EctValueLocator();
    EctRules* rules = impl->Rules();
    auto* locator = new EctValueLocator::Impl(rules, impl->Record(), value);
    EctValueLocator handle(locator);
    EctBitSet resolved(candidates);
    rules->ResolveVirtualResources(resolved);
    analyzer->FindChains(impl->Record()->Position(), resolved, locator->chains_);
    // A leaf equals only a leaf of its own kind.
    const bool leaf = IsLeafValue(value);
    for (uint32_t r : candidates) {
        if (rules->IsVirtualResource(r)) {
            if (leaf && ComposesLeafBytes(rules, r, locator->chains_))
                continue;
            EctValueNumberRef held = EctUpdateContext::ResourceAccess(locator, r).GetValue();
            if (!held || !value || !held->IsEqual(value))
                continue;
            locator->found_.Set(r);
            bool everywhere = true;
            EctNodeIterator common;
            bool first = true;
            for (uint32_t part : PartsOf(rules, r)) {
                EctDUChain* chain = part < locator->chains_.size() ? locator->chains_[part] : nullptr;
                if (!chain || chain->AsPhiNode()) {
                    everywhere = false;
                    break;
                }
                EctNodeIterator at = DefinitionOf(chain);
                if (!first && !(at == common))
                    everywhere = false;
                common = at;
                first = false;
            }
            if (everywhere)
                locator->everywhere_.Set(r);
            continue;
        }
        EctDUChain* chain = r < locator->chains_.size() ? locator->chains_[r] : nullptr;
        EctValueNumberRef held = ValueAt(chain, rules, r);
        if (!held || !value || !held->IsEqual(value))
            continue;
        locator->found_.Set(r);
        if (!chain->AsPhiNode())
            locator->everywhere_.Set(r);
    }
    return handle;
}
