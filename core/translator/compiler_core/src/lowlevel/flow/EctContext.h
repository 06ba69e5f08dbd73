#pragma once

// Evaluation contexts: the view of machine state through which one flow
// node is evaluated or queried. A context reads the value a resource holds,
// takes the value an instruction gives a resource, and passes memory
// accesses on. The implementations over def-use chains and the memory
// tracker come with the def-use analysis; this file holds their common
// interface and the handles through which rules and passes use them.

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

// The query view of one node: its input implementation (the values that
// reach the node) and its implementation (the values after the node), both
// counted.
class EctContext {
public:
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
    // The nodes whose definition of the resource reaches the context's node,
    // in node order: the last definer before it in its block, else the last
    // definer of every block from which a definition-free path leads to it.
    // Nodes define by their def sets (an entry node without one defines
    // every resource); phi nodes are stepped over.
    // Empty for a context without a node.
    std::vector<EctNodeIterator> ReachingDefinitions(uint32_t resource) const;

private:
    EctUpdateContext input_;
    EctUpdateContext impl_;
    EctNodeIterator position_;
};
