// The module's code objects: functions, static data objects and clusters of
// static data laid out together. They live in the module list of
// GoCallGraphObjects, carry what the whole-module steps need (reference
// vectors, the accesses of static data, the cluster layout) and finally
// hand themselves to the back end.

#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <vector>

class BeInput;
class GoCallGraphObjects;
class GoClusteredDataObject;
class GoCodeObject;
class GoCvm;
class GoDataObject;
class GoFunction;
class GoFunctionImpl;
class PaSymbol;
struct BeSegmentSnapshot;

using GoCodeObjectList = std::list<GoCodeObject*>;

class GoCodeObject {
public:
    // symbol: null for a cluster.
    explicit GoCodeObject(PaSymbol* symbol);
    virtual ~GoCodeObject() = default;
    GoCodeObject(const GoCodeObject&) = delete;
    GoCodeObject& operator=(const GoCodeObject&) = delete;

    PaSymbol* Symbol() const { return symbol_; }
    // Creation order of all code objects of the process, clusters included.
    uint32_t Sequence() const { return sequence_; }
    uint8_t Mark() const { return mark_; }
    void SetMark(uint8_t mark) { mark_ = mark; }

    virtual GoFunction* AsFunction() { return nullptr; }
    virtual GoDataObject* AsDataObject() { return nullptr; }
    virtual GoClusteredDataObject* AsCluster() { return nullptr; }
    virtual void Generate(BeInput* beInput) = 0;
    // Lays this object and other out together: the resulting cluster, or
    // null. Clusters emptied by the merge are appended to absorbed.
    virtual GoCodeObject* Merge(GoCodeObject* other, std::vector<GoCodeObject*>& absorbed);
    // Redirects the recorded accesses after clustering.
    virtual void RewriteAccesses() {}
    virtual void References(std::vector<PaSymbol*>& out) const = 0;
    virtual void AddReferences(const std::vector<PaSymbol*>& symbols) = 0;
    virtual void ResetAccesses() {}
    // Bytes: 0 for a function, the sum of the members' sizes for a cluster.
    virtual uint64_t Size() const { return 0; }

    // The list that holds the object and its place there.
    GoCallGraphObjects* Owner() const { return owner_; }
    GoCodeObjectList::iterator Position() const { return position_; }
    void SetPlace(GoCallGraphObjects* owner, GoCodeObjectList::iterator position) {
        owner_ = owner;
        position_ = position;
    }

private:
    PaSymbol* symbol_;
    uint32_t sequence_;
    uint8_t mark_ = 0;
    GoCallGraphObjects* owner_ = nullptr;
    GoCodeObjectList::iterator position_;
};

// Frees a function with its trees and its scopes.
void GoDeleteFunction(GoFunctionImpl* function);

class GoFunctionObject : public GoCodeObject {
public:
    GoFunctionObject(GoFunctionImpl* function, const std::vector<PaSymbol*>& references);
    ~GoFunctionObject() override;

    GoFunction* AsFunction() override;
    GoFunctionImpl* Function() const { return function_; }
    // Gives up the function without freeing it.
    GoFunctionImpl* TakeFunction();
    // Converts the function for the back end, frees it and hands each
    // back-end function over with the function's value word.
    void Generate(BeInput* beInput) override;
    void References(std::vector<PaSymbol*>& out) const override;
    void AddReferences(const std::vector<PaSymbol*>& symbols) override;
    const std::vector<PaSymbol*>& ReferenceVector() const { return references_; }

private:
    GoFunctionImpl* function_;
    std::vector<PaSymbol*> references_;
};

class GoDataObject : public GoCodeObject {
public:
    static constexpr int32_t kNoLimit = 2147483647;

    GoDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                 const std::vector<PaSymbol*>& references);

    GoDataObject* AsDataObject() override { return this; }
    // The segment pragmas in force at the declaration, or none.
    const BeSegmentSnapshot* Snapshot() const { return snapshot_; }
    int32_t MaxClusterOffset() const { return maxOffset_; }
    void LowerMaxClusterOffset(int32_t limit);
    uint64_t Alignment() const { return alignment_; }
    uint64_t Size() const override { return size_; }
    bool AddressInInitializer() const { return addressInInitializer_ != 0; }
    void SetAddressInInitializer() { addressInInitializer_ = 1; }
    int32_t ClusterKey() const { return clusterKey_; }
    void SetClusterKey(int32_t key) { clusterKey_ = key; }

    void Generate(BeInput* beInput) override;
    GoCodeObject* Merge(GoCodeObject* other, std::vector<GoCodeObject*>& absorbed) override;
    void References(std::vector<PaSymbol*>& out) const override;
    void AddReferences(const std::vector<PaSymbol*>& symbols) override;
    void ResetAccesses() override;

    // One access through the address node by the function.
    void RecordAccess(GoFunction* function, GoCvm* node);
    // The same for a load (49) or a store (50) at the byte offset from the
    // object's start; the function's target control bounds the offset at
    // which the object may still lie in a cluster.
    void RecordLoadStore(GoCvm* node, int32_t offset, GoFunction* function);
    // Replaces every recorded address by the address of base plus offset.
    void RedirectAccesses(PaSymbol* base, int32_t offset);

    struct Accesses {
        GoFunction* function;
        std::vector<GoCvm*> nodes;
        uint32_t loads = 0;
        uint32_t stores = 0;
    };
    // Per accessing function, in the order of the first access.
    const std::vector<Accesses>& AccessRecord() const { return accesses_; }
    uint32_t AccessCount() const { return total_; }

private:
    Accesses& For(GoFunction* function);

    const BeSegmentSnapshot* snapshot_;
    int32_t maxOffset_ = kNoLimit;
    uint64_t alignment_;
    uint64_t size_;
    std::vector<Accesses> accesses_;
    uint8_t addressInInitializer_ = 0;
    int32_t clusterKey_ = 0;
    std::vector<PaSymbol*> references_;
    uint32_t total_ = 0;
};

class GoClusteredDataObject : public GoCodeObject {
public:
    struct Member {
        int32_t maxOffset;
        uint64_t alignment;
        GoDataObject* object;
    };
    struct MemberLess {
        bool operator()(const Member& a, const Member& b) const;
    };
    using MemberSet = std::set<Member, MemberLess>;

    GoClusteredDataObject();
    ~GoClusteredDataObject() override;

    GoClusteredDataObject* AsCluster() override { return this; }
    void Generate(BeInput* beInput) override;
    GoCodeObject* Merge(GoCodeObject* other, std::vector<GoCodeObject*>& absorbed) override;
    void RewriteAccesses() override;
    void References(std::vector<PaSymbol*>& out) const override;
    void AddReferences(const std::vector<PaSymbol*>&) override {}
    void ResetAccesses() override;
    uint64_t Size() const override { return totalSize_; }

    // Takes the object as a member.
    void Insert(GoDataObject* object);
    // Gives up the members without freeing them.
    GoClusteredDataObject* Release();
    void SetTotalSize(uint64_t size) { totalSize_ = size; }
    const MemberSet& Members() const { return members_; }
    // The greatest maximum offset among the members.
    int32_t Limit() const;
    // The members' offsets in member order: each member at the running size
    // rounded up to its alignment.
    static std::vector<uint64_t> Layout(const MemberSet& members);
    // Whether every member lies at or below its maximum offset.
    static bool Fits(const MemberSet& members);

private:
    MemberSet members_;
    uint64_t totalSize_ = 0;
};
