#pragma once

// Evaluation contexts: the view of machine state through which one flow
// node is evaluated or queried. A context reads the value a resource holds,
// takes the value an instruction gives a resource, and passes memory
// accesses on to the memory tracker. This file holds their common interface,
// the handles through which rules and passes use them and the queries on a
// node; EctContextImpl.h the implementations over def-use chains.

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <memory>
#include <vector>

class EctDataFlowRecord;
class EctEvaluator;
class EctMemoryTracker;
class EctRules;
struct EctMemorySpace;

class EctUpdateContext {
public:
    // An instruction's result larger than this (EctValueNumber::TreeSize)
    // is not followed: its chain gets an unknown value. Value numbers of
    // some chains of sums grow exponentially along the chain (the additive
    // rules write each sum out as its list of terms), and so does the time
    // to make them; results of ordinary code stay far below.
    static constexpr uint32_t kValueSizeLimit = 1u << 14;

    class InputImpl;
    class OutputImpl;
    // The common interface and state of every context implementation.
    class BaseImpl {
    public:
        BaseImpl(EctEvaluator* evaluator, EctMemoryTracker* memory, EctRules* rules,
                 EctDataFlowRecord* record)
            : evaluator_(evaluator), memory_(memory), rules_(rules), record_(record) {}
        virtual ~BaseImpl() = default;
        BaseImpl(const BaseImpl&) = delete;
        BaseImpl& operator=(const BaseImpl&) = delete;

        virtual EctValueNumberRef GetValue(uint32_t resource) = 0;
        virtual void SetValue(uint32_t resource, const EctValueNumberRef& value) = 0;
        // Memory accesses of `size` bytes at a byte address in a space.
        virtual EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                                          const EctMemorySpace& space) = 0;
        virtual void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value,
                              uint32_t size, const EctMemorySpace& space) = 0;
        virtual EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address,
                                                  uint32_t size, const EctMemorySpace& space) = 0;
        virtual void StoreIndVolatile(const EctValueNumberRef& address,
                                      const EctValueNumberRef& value, uint32_t size,
                                      const EctMemorySpace& space) = 0;
        // Memory that pointers not tracked may reach is read, written, or
        // forgotten.
        virtual void UseAliasedMemory(const EctMemorySpace& space) = 0;
        virtual void DefAliasedMemory(const EctMemorySpace& space) = 0;
        virtual void FlushMemory(const EctMemorySpace& space) = 0;

        // True for the values after a node (EctContext::Impl), which a
        // context's queries test for often: cheaper than a cast.
        virtual bool IsAfterNode() const { return false; }

        EctEvaluator* Evaluator() const { return evaluator_; }
        EctMemoryTracker* MemoryTracker() const { return memory_; }
        EctRules* Rules() const { return rules_; }
        EctDataFlowRecord* Record() const { return record_; }

        void AddReference() { ++count_; }
        // The holder that drops the count to 0 deletes the object.
        void ReleaseReference() {
            if (--count_ == 0)
                delete this;
        }

    private:
        EctEvaluator* evaluator_;
        EctMemoryTracker* memory_;
        EctRules* rules_;
        EctDataFlowRecord* record_;
        int32_t count_ = 0;
    };

    // A context and a resource: virtual resources are composed from and
    // split over their parts by the context's rules.
    class ResourceAccess {
    public:
        ResourceAccess(BaseImpl* context, uint32_t resource)
            : context_(context), resource_(resource) {}
        // "Uninitialized context" and a null value without a context.
        EctValueNumberRef GetValue() const;
        // Nothing without a context.
        void SetValue(const EctValueNumberRef& value) const;

    private:
        BaseImpl* context_;
        uint32_t resource_;
    };

    // A context and a memory space.
    class MemoryAccess {
    public:
        MemoryAccess(BaseImpl* context, std::shared_ptr<const EctMemorySpace> space)
            : context_(context), space_(std::move(space)) {}
        // "Uninitialized context" and a null value without a context.
        EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size) const;
        EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size) const;
        // Nothing without a context.
        void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value,
                      uint32_t size) const;
        void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                              uint32_t size) const;
        void UseAliasedMemory() const;
        void DefAliasedMemory() const;
        void FlushMemory() const;

    private:
        bool Usable(bool reading) const;

        BaseImpl* context_;
        std::shared_ptr<const EctMemorySpace> space_;
    };

    EctUpdateContext() = default;
    explicit EctUpdateContext(BaseImpl* impl) { Attach(impl); }
    EctUpdateContext(const EctUpdateContext& other) { Attach(other.impl_); }
    EctUpdateContext& operator=(const EctUpdateContext& other) {
        Attach(other.impl_);
        return *this;
    }
    ~EctUpdateContext() { Attach(nullptr); }

    BaseImpl* Get() const { return impl_; }
    explicit operator bool() const { return impl_ != nullptr; }

    ResourceAccess operator[](uint32_t resource) const { return ResourceAccess(impl_, resource); }
    // A space the rules registered; "Unknown memory space %u" for another.
    MemoryAccess Memory(uint32_t space) const;

private:
    void Attach(BaseImpl* impl) {
        if (impl)
            impl->AddReference();
        if (impl_)
            impl_->ReleaseReference();
        impl_ = impl;
    }

    BaseImpl* impl_ = nullptr;
};

class EctDUChain;
class EctTracker;
class EctValueLocator;
class EctBitSet;

// The query view of one node: its input implementation (the values that
// reach the node) and its implementation (the values after the node), both
// counted. Contexts over the def-use chains come from EctTracker::ContextAt.
// A query on a virtual resource holds for every real part.
class EctContext {
public:
    class Impl;
    class InputImpl;

    EctContext() = default;
    EctContext(EctUpdateContext::BaseImpl* input, EctUpdateContext::BaseImpl* impl,
               EctNodeIterator position = EctNodeIterator())
        : input_(input), impl_(impl), position_(position) {}

    // The values after the node.
    EctUpdateContext::ResourceAccess operator[](uint32_t resource) const { return impl_[resource]; }
    EctUpdateContext::MemoryAccess Memory(uint32_t space) const { return impl_.Memory(space); }
    const EctUpdateContext& Input() const { return input_; }
    const EctUpdateContext& Implementation() const { return impl_; }
    // Drops both counted parts; the context is then empty.
    void Release() {
        input_ = EctUpdateContext();
        impl_ = EctUpdateContext();
    }
    // The node the context stands for.
    const EctNodeIterator& Position() const { return position_; }

    // The value of the resource on entry to the node.
    EctValueNumberRef GetValue(uint32_t resource) const { return input_[resource].GetValue(); }
    // A slot of an output context whose writes split virtual resources.
    static EctUpdateContext::ResourceAccess ResourceSlot(const EctUpdateContext& output,
                                                         uint32_t resource) {
        return output[resource];
    }

    // The node does not change the resource: it does not define it, or the
    // value after the node is the value on entry.
    bool IsUnchanged(uint32_t resource) const;
    // Nothing reads the node's definition of the resource.
    bool IsDefinitionUnused(uint32_t resource) const;
    // Every resource the node defines keeps its value or is never read; never
    // for marked records, labels, phi and entry nodes, or instructions the
    // target keeps.
    bool IsRedundant() const;
    // Every part's chain at this node is the one that reaches the other
    // position.
    bool ReachesSameDefinitions(uint32_t resource, const EctNodeIterator& other) const;
    // Adds the defining position of every part's chain; false when one of
    // them merges several definitions.
    bool GetDefinitionPositions(uint32_t resource, std::vector<EctNodeIterator>& positions) const;
    // The positions of the definitions whose values reach the node, a phi
    // node replaced by the definitions behind it; in node order.
    std::vector<EctNodeIterator> ReachingDefinitions(uint32_t resource) const;
    // The positions of the uses the node's definitions reach, through phi
    // nodes; in node order.
    std::vector<EctNodeIterator> ReachedUses(uint32_t resource) const;
    // Every part's chain at the node has one and the same defining node,
    // which is not a phi node.
    bool UniqueReachingDefinition(uint32_t resource, EctNodeIterator& position) const;
    // The node's definitions reach exactly one use.
    bool UniqueReachedUse(uint32_t resource, EctNodeIterator& position) const;
    // Each part's definition has exactly one use; with `throughPhis` a phi
    // use counts by the uses of the phi's own chain.
    bool HasSingleUse(uint32_t resource, bool throughPhis) const;
    // The node at the position is the first after this one, along the flow,
    // that reads or writes the resource.
    bool IsNextAccess(uint32_t resource, const EctNodeIterator& position) const;
    // The resource's value at the node is not read after it; needs dead-code
    // detection.
    bool IsResourceDead(uint32_t resource) const;
    // An instruction node all of whose definitions are dead after it.
    bool DefinesOnlyDeadResources() const;
    // Which of the candidates hold the value on entry to the node.
    EctValueLocator FindResourcesHoldingValue(const EctValueNumberRef& value,
                                              const EctBitSet& candidates) const;

private:
    Impl* Chains() const;
    // Calls visit with each use that the node's definition of resource
    // reaches, through phis, until visit answers false.
    template <typename Visit>
    void VisitReachedUses(uint32_t resource, Visit visit) const;

    EctUpdateContext input_;
    EctUpdateContext impl_;
    EctNodeIterator position_;
};

// Which resources hold a value at a node.
class EctValueLocator {
public:
    class Impl;

    EctValueLocator() = default;
    explicit EctValueLocator(Impl* impl);
    EctValueLocator(const EctValueLocator& other);
    EctValueLocator& operator=(const EctValueLocator& other);
    ~EctValueLocator();

    bool AnyResourceFound() const;
    // The resources that hold the value.
    EctBitSet Node() const;
    // The defining position of the resource's chain (a virtual resource's
    // first part); whether the resource holds the value on every path.
    bool FindNode(uint32_t resource, EctNodeIterator& position) const;

private:
    Impl* impl_ = nullptr;
};
