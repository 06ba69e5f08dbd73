#pragma once

// The context implementations over def-use chains. The evaluator reads a
// node's inputs through an update input context and writes its results
// through an update output context; queries go through the two parts of an
// EctContext; a value locator reads the chains it looked up. Each class has
// a pool of its own.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctPooledObject.h"
#include "lowlevel/flow/EctTracker.h"

#include <vector>

class EctDUChain;

// Reads the chains the node uses.
class EctUpdateContext::InputImpl : public EctUpdateContext::BaseImpl,
                                    public EctPooledObject<EctUpdateContext::InputImpl> {
public:
    using BaseImpl::BaseImpl;
    using EctPooledObject<InputImpl>::operator new;
    using EctPooledObject<InputImpl>::operator delete;

    EctValueNumberRef GetValue(uint32_t resource) override;
    void SetValue(uint32_t resource, const EctValueNumberRef& value) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override;
    void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value, uint32_t size,
                  const EctMemorySpace& space) override;
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override;
    void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                          uint32_t size, const EctMemorySpace& space) override;
    void UseAliasedMemory(const EctMemorySpace& space) override;
    void DefAliasedMemory(const EctMemorySpace& space) override;
    void FlushMemory(const EctMemorySpace& space) override;
};

// Writes the chains the node defines.
class EctUpdateContext::OutputImpl : public EctUpdateContext::BaseImpl,
                                     public EctPooledObject<EctUpdateContext::OutputImpl> {
public:
    using BaseImpl::BaseImpl;
    using EctPooledObject<OutputImpl>::operator new;
    using EctPooledObject<OutputImpl>::operator delete;

    EctValueNumberRef GetValue(uint32_t resource) override;
    // Narrowed to the resource's width and masked.
    void SetValue(uint32_t resource, const EctValueNumberRef& value) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override;
    void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value, uint32_t size,
                  const EctMemorySpace& space) override;
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override;
    void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                          uint32_t size, const EctMemorySpace& space) override;
    void UseAliasedMemory(const EctMemorySpace& space) override;
    void DefAliasedMemory(const EctMemorySpace& space) override;
    void FlushMemory(const EctMemorySpace& space) override;
};

// The queries of an EctContext: writes through one are refused.
class EctReadOnlyContextImpl : public EctUpdateContext::BaseImpl {
public:
    EctReadOnlyContextImpl(EctEvaluator* evaluator, EctMemoryTracker* memory, EctRules* rules,
                           EctDataFlowRecord* record, EctTracker::Impl* tracker)
        : BaseImpl(evaluator, memory, rules, record), tracker_(tracker) {}

    void SetValue(uint32_t resource, const EctValueNumberRef& value) override;
    void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value, uint32_t size,
                  const EctMemorySpace& space) override;
    void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                          uint32_t size, const EctMemorySpace& space) override;
    void UseAliasedMemory(const EctMemorySpace& space) override;
    void DefAliasedMemory(const EctMemorySpace& space) override;
    void FlushMemory(const EctMemorySpace& space) override;

    EctTracker::Impl* Tracker() const { return tracker_; }

protected:
    EctTracker::Impl* tracker_;
};

// The values after a node: its definition, else what reaches it.
class EctContext::Impl : public EctReadOnlyContextImpl, public EctPooledObject<EctContext::Impl> {
public:
    using EctReadOnlyContextImpl::EctReadOnlyContextImpl;
    using EctPooledObject<Impl>::operator new;
    using EctPooledObject<Impl>::operator delete;

    bool IsAfterNode() const override { return true; }
    EctValueNumberRef GetValue(uint32_t resource) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override;
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override;

    // The node's definition chain of a real resource, else the chain that
    // reaches the node.
    EctDUChain* ChainAfter(uint32_t resource) const;
    // The chain the node reads, else the chain that reaches it.
    EctDUChain* ChainBefore(uint32_t resource) const;
};

// The values on entry to a node.
class EctContext::InputImpl : public EctReadOnlyContextImpl,
                              public EctPooledObject<EctContext::InputImpl> {
public:
    using EctReadOnlyContextImpl::EctReadOnlyContextImpl;
    using EctPooledObject<InputImpl>::operator new;
    using EctPooledObject<InputImpl>::operator delete;

    EctValueNumberRef GetValue(uint32_t resource) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override;
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override;
};

// Reads the chains a locator looked up; everything else is an illegal call.
class EctValueLocator::Impl : public EctUpdateContext::BaseImpl,
                              public EctPooledObject<EctValueLocator::Impl> {
public:
    Impl(EctRules* rules, EctDataFlowRecord* record, const EctValueNumberRef& value)
        : BaseImpl(nullptr, nullptr, rules, record), value_(value) {}
    using EctPooledObject<Impl>::operator new;
    using EctPooledObject<Impl>::operator delete;

    EctValueNumberRef GetValue(uint32_t resource) override;
    void SetValue(uint32_t resource, const EctValueNumberRef& value) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override;
    void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value, uint32_t size,
                  const EctMemorySpace& space) override;
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override;
    void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                          uint32_t size, const EctMemorySpace& space) override;
    void UseAliasedMemory(const EctMemorySpace& space) override;
    void DefAliasedMemory(const EctMemorySpace& space) override;
    void FlushMemory(const EctMemorySpace& space) override;

    // The sought value, the resources found, those found on every path, and
    // the looked-up chains by resource.
    EctValueNumberRef value_;
    EctBitSet found_;
    EctBitSet everywhere_;
    std::vector<EctDUChain*> chains_;
};
