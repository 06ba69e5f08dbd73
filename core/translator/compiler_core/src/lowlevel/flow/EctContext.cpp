#include "lowlevel/flow/EctContext.h"

#include "lowlevel/flow/EctRules.h"
#include "util/GeCheck.h"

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
