#pragma once

// What the flow analysis knows about the target machine: the resources
// (registers, flags, other machine state) with their widths, the virtual
// resources composed of real ones, the resources each node uses and defines,
// which nodes are needed whatever their uses, and the memory spaces. A target
// derives from it and fills the tables in its constructor.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EbkGraph;
class EctFlowNode;
class EctTracker;

// A memory space of the memory tracking: its identifier, the width of its
// cells and a flag whose meaning is the target's.
struct EctMemorySpace {
    uint32_t unitBits;
    uint32_t identifier;
    uint8_t flag;
};

class EctRules {
public:
    // A virtual resource: its parts, lowest first (-1 a gap), and their
    // widths.
    struct Composition {
        uint32_t totalWidth = 0;
        std::vector<int32_t> parts;
        std::vector<uint32_t> widths;
    };
    class Impl;

    EctRules(EbkGraph* graph, EctTracker* tracker);
    virtual ~EctRules();
    EctRules(const EctRules&) = delete;
    EctRules& operator=(const EctRules&) = delete;

    EbkGraph* Graph() const { return graph_; }
    EctTracker* Tracker() const { return tracker_; }

    virtual bool GetMemorySpaceFlag() = 0;
    virtual uint32_t GetResourceCount();
    virtual bool IsVirtualResource(uint32_t resource);
    // Replaces every virtual resource of the set by its real parts.
    virtual void ResolveVirtualResources(EctBitSet& set);
    // A virtual resource's value: its parts read through the context, the
    // first part in the low bits.
    virtual EctValueNumberRef ComposeVirtualValue(uint32_t resource,
                                                  EctUpdateContext::BaseImpl& context);
    // Writes the value's bits over the parts; the number of parts.
    virtual uint32_t DecomposeVirtualValue(uint32_t resource, const EctValueNumberRef& value,
                                           EctUpdateContext::BaseImpl& context);
    // All-ones of the resource's width.
    const EctValueNumberRef& GetResourceMask(uint32_t resource);
    virtual uint32_t GetResourceWidth(uint32_t resource);
    // Whether the node was evaluated: values are read through `input`, and
    // results, stores and memory effects go to `output`. The pseudo nodes are
    // handled here; instructions are the target's.
    virtual bool Evaluate(EctFlowNode* node, EctUpdateContext& input, EctUpdateContext& output);
    // The node is needed regardless of its uses.
    virtual bool HasSideEffects(const EctFlowNode* node);
    virtual bool IsEntryNode(const EctFlowNode* node);
    // Whether the sets are known for the node.
    virtual bool GetNodeResources(const EctFlowNode* node, EctBitSet& used, EctBitSet& defined);
    virtual bool IsValueAccepted(const EctValueNumberRef& value);
    // Not a location, nor a location or base address plus a constant.
    virtual bool IsNonAddressValue(const EctValueNumberRef& value);
    virtual void CreateMemorySpaces();
    virtual uint32_t GetMaxMemorySpace();
    // Byte i of a multi-byte value lives at address + i.
    virtual bool IsLittleEndian() { return true; }
    // An access through the address may reach memory of other address
    // bases: every address that is not a location or base address plus a
    // constant.
    virtual bool MayOverlap(const EctValueNumberRef& address);
    // Aliasing through the base address is decided byte by byte.
    virtual bool IsAliasedPerByte(const EctValueNumberRef&) { return false; }
    // No pointer the tracking cannot see reaches the address.
    virtual bool IsUnaliased(const EctValueNumberRef&) { return false; }
    // The target keeps the node's instruction whatever it computes.
    virtual bool MustStay(const EctFlowNode*) { return false; }
    virtual int32_t GetTrackingLevel() { return 3; }
    virtual EctValueNumberRef TransformValue(const EctValueNumberRef& value, int32_t,
                                             int32_t) {
        return value;
    }
    virtual void Notify(int32_t, int32_t) {}
    virtual EctValueNumberRef TransformResult(const EctValueNumberRef& value, int32_t) {
        return value;
    }

    void SetDefaultResourceWidth(uint32_t bits);
    void SetResourceWidth(uint32_t resource, uint32_t bits);
    Composition& DefineVirtualResource(uint32_t resource);
    void AddVirtualResourcePart(Composition& composition, int32_t resource, uint32_t bits);
    void DefineVirtualResourcePair(uint32_t resource, uint32_t high, uint32_t low);
    void AddMemorySpace(uint32_t identifier, uint8_t flag, uint32_t unitBits);
    // The composition; "Uninitialized virtual resource: %u" and none for a
    // resource without one.
    const Composition* GetVirtualResource(uint32_t resource);
    const std::vector<uint32_t>& MemorySpaces();
    // The registered space; none when the identifier is new.
    static std::shared_ptr<const EctMemorySpace> LookupMemorySpace(uint32_t identifier);

    // The widths and compositions defined so far, to start another rules
    // object of the same target from without defining them again.
    std::shared_ptr<const Impl> SaveTables();
    void LoadTables(const Impl& tables);

private:
    Impl& Implementation();
    // The real resources of each virtual one, by resource number.
    const std::vector<EctBitSet>& VirtualLeaves();
    // GetResourceWidth for a resource whose width is not known yet.
    [[gnu::noinline]] uint32_t LookUpResourceWidth(uint32_t resource);

    EbkGraph* graph_;
    EctTracker* tracker_;
    std::unique_ptr<Impl> impl_;
};
