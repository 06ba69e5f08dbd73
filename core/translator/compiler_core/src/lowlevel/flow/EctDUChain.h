#pragma once

// Def-use chains: one per value a resource holds, with its definition
// point, the nodes that read it and, once evaluated, its value number. A phi
// node stands at the start of a join block for the chains that meet there.
// Observers registered program-wide hear of every change of uses and values.

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctPooledObject.h"
#include "lowlevel/flow/EctValueNumber.h"
#include "util/GeKeySet.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

class EctBitSet;
class EctPhiNode;
class EctRules;
class EctUpdateContext;

// Chains come and go by the hundred thousand in a large routine: they live
// in pools.
class EctDUChain : public EctPooledObject<EctDUChain> {
public:
    // Observer of all chains of the run; notified in registration order.
    class Callback {
    public:
        Callback();
        virtual ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

        virtual void UseAdded(uint32_t, EctDUChain*, const EctNodeIterator&) {}
        virtual void UseRemoved(uint32_t, EctDUChain*, const EctNodeIterator&) {}
        virtual void ValueChanged(EctDUChain*) {}
        virtual void UseMoved(const EctNodeIterator&, EctDUChain*, EctDUChain*) {}

    private:
        uint64_t serial_;
    };
    class Predicate {
    public:
        virtual bool Test(const EctNodeIterator& use) const = 0;

    protected:
        ~Predicate() = default;
    };
    class TruePredicate : public Predicate {
    public:
        bool Test(const EctNodeIterator&) const override { return true; }
    };
    // Orders chains by creation.
    struct SerialLess {
        bool operator()(const EctDUChain* a, const EctDUChain* b) const {
            return a->serial_ < b->serial_;
        }
    };

    explicit EctDUChain(const EctNodeIterator& definition);
    // Frees the uses without telling anybody; callers detach uses first.
    virtual ~EctDUChain();
    EctDUChain(const EctDUChain&) = delete;
    EctDUChain& operator=(const EctDUChain&) = delete;

    virtual EctPhiNode* AsPhiNode() { return nullptr; }

    uint32_t UseCount() const {
        CloseHoles();
        return static_cast<uint32_t>(uses_.size());
    }
    const EctNodeIterator& Use(uint32_t index) const {
        CloseHoles();
        return uses_[index];
    }
    // The position reads this chain for the resource.
    bool HasUse(const EctNodeIterator& position, uint32_t resource) const;
    const EctNodeIterator& Definition() const { return definition_; }
    void SetDefinition(const EctNodeIterator& definition);
    EctValueNumberRef Value() const { return value_; }
    uint64_t Serial() const { return serial_; }

    void AddUse(const EctNodeIterator& position, uint32_t resource);
    void RemoveUse(const EctNodeIterator& position, uint32_t resource);
    // The use reads `to` from now on; it stays in this chain's list.
    void MoveUse(const EctNodeIterator& position, EctDUChain* to, uint32_t resource);
    // As MoveUse, and the use leaves this chain's list.
    void TransferUse(const EctNodeIterator& position, EctDUChain* to, uint32_t resource);
    void MoveUsesIf(EctDUChain* to, const Predicate& predicate, uint32_t resource);
    void MoveAllUses(EctDUChain* to, uint32_t resource);
    // A fresh unknown of the width when the chain has no value yet.
    EctValueNumberRef GetValue(int32_t width);
    void SetValue(const EctValueNumberRef& value);

    // 1 until the dead-code finder proves the value live.
    uint8_t dead = 1;
    // The index of the use that decided the dead-code finder's last
    // question about the value, where its next walk of the uses starts.
    uint32_t decidingUse = 0;
    // The blocks whose out chain was made this chain, kept by the def-use
    // analyzer so that replacing a chain visits only them; a block whose out
    // chain changed since may stay in the list.
    std::vector<uint32_t> outBlocks;

protected:
    friend class EctPhiNode;
    void EraseUse(const EctNodeIterator& position);
    template <class F> static void Notify(F f);

    EctNodeIterator definition_;
    // A use taken out leaves a hole (a position without a node) that the
    // next read of the list closes: the uses of a long list that go one by
    // one between two reads do not each move the list's tail.
    void CloseHoles() const {
        if (holes_ != 0)
            Compact();
    }
    void Compact() const;
    mutable std::vector<EctNodeIterator> uses_;
    mutable uint32_t holes_ = 0;
    // The uses at phi and label nodes, which do not record the chains they
    // read: the membership test for them. A chain that many joins read
    // keeps them in a set instead, so that the test stays constant; neither
    // is ever walked in order.
    std::vector<const EctFlowNode*> unrecorded_;
    std::unique_ptr<GeKeySet> unrecordedSet_;
    void AddUnrecorded(const EctFlowNode* node);
    void ClearUnrecorded();
    EctValueNumberRef value_;
    uint64_t serial_;
    // How many times a chain lost its value.
    static inline uint64_t valuesLost_ = 0;
};

using EctChainSet = std::set<EctDUChain*, EctDUChain::SerialLess>;

// A callable on chains passed by reference: calling it neither copies nor
// allocates, unlike std::function with a lambda of several captures.
class EctChainVisitor {
public:
    template <class F>
    EctChainVisitor(F&& f) // NOLINT: converts from any callable
        : object_(&f), call_([](const void* o, EctDUChain* c) {
              return static_cast<bool>((*const_cast<std::remove_reference_t<F>*>(
                  static_cast<const std::remove_reference_t<F>*>(o)))(c));
          }) {}
    bool operator()(EctDUChain* chain) const { return call_(object_, chain); }

private:
    const void* object_;
    bool (*call_)(const void*, EctDUChain*);
};

class EctPhiNode : public EctDUChain, public EctPooledObject<EctPhiNode> {
public:
    using EctDUChain::EctDUChain;
    // Phi nodes are larger than chains: a pool of their own.
    using EctPooledObject<EctPhiNode>::operator new;
    using EctPooledObject<EctPhiNode>::operator delete;
    EctPhiNode* AsPhiNode() override { return this; }

    uint32_t IncomingCount() const { return static_cast<uint32_t>(incoming_.size()); }
    EctDUChain* Incoming(uint32_t index) const { return incoming_[index]; }
    bool HasIncoming(const EctDUChain* chain) const;

    void AddIncoming(EctDUChain* chain, uint32_t resource);
    // AddIncoming in two steps, for a build that takes the inputs of many
    // joins resource by resource (the chains of one resource stay in cache)
    // and enters the uses in code order: TakeIncoming makes the chain an
    // input and answers whether it was new; RecordIncomingUses then adds
    // the phi to the use lists of the inputs from `from` on and tells the
    // observers.
    bool TakeIncoming(EctDUChain* chain, uint32_t resource);
    void RecordIncomingUses(uint32_t from, uint32_t resource);
    void RemoveIncoming(EctDUChain* chain, uint32_t resource);
    void RemoveAllIncoming(uint32_t resource);
    // The chains that reach the phi: its inputs, or with `flatten` the real
    // definitions behind chains of phi nodes (with `restrict` only through
    // phi nodes of the blocks in `blocks`).
    void CollectDefinitions(uint32_t resource, bool flatten, EctChainSet& out, bool restrict,
                            const EctBitSet& blocks) const;
    // The definitions that `CollectDefinitions` with `flatten` and without
    // `restrict` collects, each passed to `visit` once as the walk finds it,
    // until `visit` returns false. A walk through more than `blockLimit`
    // blocks stops there and answers false; else true.
    bool VisitDefinitions(uint32_t resource, EctChainVisitor visit,
                          size_t blockLimit = SIZE_MAX) const;
    // Writes the phi's value of the resource through the output context: the
    // one value of the definitions behind it (a value and the value masked
    // to the resource's width count as one), else the chain value of its
    // inputs.
    // Within one round of evaluation a phi may rise once from the chain
    // value of its inputs back to a single value; after a second rise it
    // keeps the chain value for the rest of the round. Rising is what lets
    // the values of a loop alternate without end.
    void Evaluate(EctUpdateContext& output, uint32_t resource, EctRules& rules);
    bool IsWidened() const { return round_ == currentRound_ && rises_ > kRises; }
    // The evaluator starts a round with each run.
    static void BeginRound() { ++currentRound_; }

    // Inputs without a value start at Top. The inputs found with a value
    // keep it until some chain loses its value, so a join of many blocks
    // looks only at the inputs added since its last evaluation.
    void TopInputs(EctRules& rules, uint32_t resource);

    // Blocks a phi's evaluation walks through to its definitions.
    static constexpr size_t kWalkLimit = 256;

    // What the walks to definitions read changed: the inputs of a phi, the
    // last definition of a block, the block of a definition. A walk that ran
    // to its end is kept and replayed until a change of its resource, or of
    // all resources, comes after it.
    static void WalksChanged() { allChanged_ = ++stamp_; }
    static void WalksChanged(uint32_t resource) {
        if (resource >= resourceChanged_.size())
            resourceChanged_.resize(resource + 1, 0);
        resourceChanged_[resource] = ++stamp_;
    }
    // For others that read the same: a stamp taken now, and whether nothing
    // of the resource changed since a stamp.
    static uint64_t WalkStamp() { return ++stamp_; }
    static bool WalksUnchanged(uint64_t since, uint32_t resource) {
        return Unchanged(since, resource);
    }

private:
    friend class EctDUChain;
    // Makes the chain an input unless it already is one; answers whether
    // it was new.
    bool JoinIncoming(EctDUChain* chain, uint32_t resource);
    static constexpr uint32_t kRises = 1;
    static inline uint64_t currentRound_ = 1;
    // Walks through fewer blocks are cheaper to redo than to keep.
    static constexpr size_t kKeptWalkBlocks = 32;

    // The definitions a walk that no visit stopped passed to `visit`, in
    // order, and its answer. A walk to the limit in a deep nest of loops
    // finds about one per block; walks that find more than that are not kept.
    static constexpr size_t kKeptDefinitions = kWalkLimit;
    // The ranges of block indexes a kept walk keeps to tell which blocks it
    // may have reached, and the count of its first blocks it keeps in order.
    static constexpr size_t kKeptSpans = 8;
    struct KeptWalk {
        // The definitions found first, each with the count of blocks reached
        // when it was found.
        std::vector<EctDUChain*> definitions;
        std::vector<uint32_t> at;
        // A walk that went on through one other phi only continues as that
        // phi's kept walk did, less the blocks it had reached first: those
        // at the tail's counts `skipAt`, whose definitions `drop` are not
        // passed again. A tail definition found after `a` of the tail's
        // blocks is found here after `a + tailOffset` less the skipped
        // blocks before it, and never before `tailFirstAt`.
        std::shared_ptr<const KeptWalk> tail;
        size_t tailOffset = 0;
        size_t tailFirstAt = SIZE_MAX;
        std::vector<uint32_t> skipAt;
        std::vector<EctDUChain*> drop;
        // Tails behind this one: each adds a block, so no visit goes deeper
        // than the block limit, and the chain is freed that deep at most.
        size_t depth = 0;
        size_t reached = 0;
        // The first blocks reached, in order, and closed ranges of block
        // indexes holding every block reached.
        std::vector<uint32_t> head;
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        uint64_t stamp = 0;
        size_t blockLimit = 0;
        uint32_t resource = 0;
        bool complete = false;
    };
    // Passes the kept definitions found within `cap` blocks to `visit` in
    // order, but those in `drop`; false when a visit stopped.
    static bool VisitKept(const KeptWalk* kept, size_t cap, std::vector<EctDUChain*> drop,
                          EctChainVisitor visit);
    static size_t TailCap(const KeptWalk& kept, size_t cap);
    // The walk of this phi as a prefix of a few blocks followed by the kept
    // walk of a phi it goes through: the one phi left to go through after
    // the prefix, or the phi on top whose kept walk ran into the limit. That
    // phi's walk must reach this phi's block not at all, and the prefix only
    // among its first blocks and never one it went through the phi of:
    // along a chain of joins (the labels of many forward gotos, also when
    // each label joins a join of its own test) each phi then adds its own
    // blocks, not the walk of all before it. Answers false, having visited
    // nothing, when the walk must be done in full.
    bool VisitThroughKept(uint32_t resource, EctChainVisitor visit, size_t blockLimit,
                          bool& complete) const;
    static bool Unchanged(uint64_t since, uint32_t resource) {
        return allChanged_ < since &&
               (resource >= resourceChanged_.size() || resourceChanged_[resource] < since);
    }
    static inline uint64_t stamp_ = 0;
    static inline uint64_t allChanged_ = 0;
    static inline std::vector<uint64_t> resourceChanged_;

    std::vector<EctDUChain*> incoming_;
    // The inputs' serials (cut to 32 bits) in increasing order, kept as
    // inputs come and go: a join of many blocks is not sorted again at each
    // evaluation.
    std::vector<uint32_t> serials_;
    // Counts the changes of `serials_`; the chain value last made from them,
    // known by its serial, at the count it was made.
    uint64_t serialsVersion_ = 1;
    // The sum of the distinct serials' mixes, which the chain value hashes,
    // and how many serials repeat the one before them.
    uint64_t serialsMix_ = 0;
    uint32_t serialRepeats_ = 0;
    uint64_t chainAt_ = 0;
    uint32_t chainSerial_ = 0;
    // The leading inputs that had a value at the last TopInputs, and the
    // count of values lost by then.
    uint32_t topped_ = 0;
    uint64_t toppedAt_ = 0;
    mutable std::shared_ptr<const KeptWalk> kept_;
    uint64_t round_ = 0;
    uint32_t rises_ = 0;
};

// Per block: the chain of each resource at the block's end, and the last
// chain the block itself defines for it.
class EctBlockChains {
public:
    // Where the blocks of a routine keep their out chains, shared by all of
    // them: a resource whose out chain is one chain in every block (most are
    // defined only on entry) keeps it here once; every other one has a slot
    // in each block's row. A row of all resources per block held mostly
    // copies of the entry's chains.
    struct OutLayout {
        static constexpr uint32_t kNoSlot = UINT32_MAX;
        std::vector<EctDUChain*> uniform;
        std::vector<uint32_t> slot;
        uint32_t slots = 0;
        EctDUChain* Uniform(uint32_t resource) const {
            return resource < uniform.size() ? uniform[resource] : nullptr;
        }
        uint32_t Slot(uint32_t resource) const {
            return resource < slot.size() ? slot[resource] : kNoSlot;
        }
    };

    explicit EctBlockChains(EctBasicBlock* block) : block_(block) { EctPhiNode::WalksChanged(); }
    ~EctBlockChains() { EctPhiNode::WalksChanged(); }
    EctBlockChains(const EctBlockChains&) = delete;
    EctBlockChains& operator=(const EctBlockChains&) = delete;

    EctBasicBlock* Block() const { return block_; }
    void SetLayout(const OutLayout* layout) { layout_ = layout; }
    EctDUChain* OutChain(uint32_t resource) const {
        if (!layout_)
            return nullptr;
        if (EctDUChain* chain = layout_->Uniform(resource))
            return chain;
        uint32_t slot = layout_->Slot(resource);
        return slot < out_.size() ? out_[slot] : nullptr;
    }
    // The resource has a slot and is not uniform.
    void SetOutChain(uint32_t resource, EctDUChain* chain) {
        Put(out_, layout_->Slot(resource), chain);
    }
    EctDUChain* LastDefinition(uint32_t resource) const {
        auto it = FindLast(resource);
        return it != last_.end() && it->resource == resource ? it->chain : nullptr;
    }
    void SetLastDefinition(uint32_t resource, EctDUChain* chain) {
        EctPhiNode::WalksChanged(resource);
        // A resource above all others, as a block's first definitions come.
        if (last_.empty() || last_.back().resource < resource) {
            if (chain)
                last_.push_back(LastDef{resource, chain});
            return;
        }
        auto it = last_.begin() + (FindLast(resource) - last_.cbegin());
        if (it != last_.end() && it->resource == resource) {
            if (chain)
                it->chain = chain;
            else
                last_.erase(it);
        } else if (chain) {
            last_.insert(it, LastDef{resource, chain});
        }
    }
    // The resources the block defines, in increasing order, with their last
    // chains.
    struct LastDef {
        uint32_t resource;
        EctDUChain* chain;
    };
    const std::vector<LastDef>& LastDefinitions() const { return last_; }
    // Room for the out chains of the slots below the count.
    void SizeOutChains(uint32_t slots) {
        if (out_.size() < slots)
            out_.resize(slots, nullptr);
    }
    // No out chain and no last definition for any resource.
    void ClearChains() {
        EctPhiNode::WalksChanged();
        out_.clear();
        last_.clear();
        layout_ = nullptr;
    }

    // The real memory tracker's block per memory space, made on first access.
    std::vector<EctMemoryBlock*> memoryBlocks;

private:
    static void Put(std::vector<EctDUChain*>& v, uint32_t resource, EctDUChain* chain) {
        if (resource >= v.size()) {
            if (!chain)
                return;
            v.resize(resource + 1, nullptr);
        }
        v[resource] = chain;
    }

    std::vector<LastDef>::const_iterator FindLast(uint32_t resource) const {
        return std::lower_bound(last_.begin(), last_.end(), resource,
                                [](const LastDef& d, uint32_t r) { return d.resource < r; });
    }

    EctBasicBlock* block_;
    const OutLayout* layout_ = nullptr;
    // By slot.
    std::vector<EctDUChain*> out_;
    // Sorted by resource: a block defines a few of the routine's resources,
    // and a row of all of them per block took most of a large routine's
    // chain records.
    std::vector<LastDef> last_;
};
