#include "lowlevel/flow/EctDUChain.h"

#include "lowlevel/flow/EctBitSet.h"

#include <algorithm>

namespace {

uint64_t nextChainSerial = 0;
uint64_t nextCallbackSerial = 0;

// Every chain observer of the run, by registration.
std::map<uint64_t, EctDUChain::Callback*>& Callbacks() {
    static std::map<uint64_t, EctDUChain::Callback*> callbacks;
    return callbacks;
}

// A node as a key of the set of unrecorded uses (never 0).
uint64_t Key(const EctFlowNode* node) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
}

// Phi and label nodes do not record the chains they read.
bool RecordsUses(const EctNodeIterator& position) {
    const EctFlowNode* n = position.Node();
    return n && n->kind != EctNodeKind::Phi && n->kind != EctNodeKind::Label && n->record;
}

} // namespace

EctDUChain::Callback::Callback() : serial_(nextCallbackSerial++) {
    Callbacks()[serial_] = this;
}

EctDUChain::Callback::~Callback() {
    Callbacks().erase(serial_);
}

template <class F> void EctDUChain::Notify(F f) {
    for (auto& entry : Callbacks())
        f(entry.second);
}

EctDUChain::EctDUChain(const EctNodeIterator& definition)
    : definition_(definition), serial_(nextChainSerial++) {}

EctDUChain::~EctDUChain() = default;

void EctDUChain::SetDefinition(const EctNodeIterator& definition) {
    EctPhiNode::WalksChanged();
    definition_ = definition;
}

bool EctDUChain::HasUse(const EctNodeIterator& position, uint32_t resource) const {
    if (RecordsUses(position))
        return position.Node()->record->GetUseChain(resource) == this;
    if (unrecordedSet_)
        return unrecordedSet_->Contains(Key(position.Node()));
    return std::find(unrecorded_.begin(), unrecorded_.end(), position.Node()) != unrecorded_.end();
}

void EctDUChain::AddUnrecorded(const EctFlowNode* node) {
    // Up to this many a search of the list is cheaper than the set.
    constexpr size_t kListedUnrecorded = 16;
    if (unrecordedSet_) {
        unrecordedSet_->Insert(Key(node));
        return;
    }
    unrecorded_.push_back(node);
    if (unrecorded_.size() > kListedUnrecorded) {
        unrecordedSet_ = std::make_unique<GeKeySet>();
        for (const EctFlowNode* n : unrecorded_)
            unrecordedSet_->Insert(Key(n));
        unrecorded_.clear();
        unrecorded_.shrink_to_fit();
    }
}

void EctDUChain::ClearUnrecorded() {
    unrecorded_.clear();
    unrecordedSet_.reset();
}

void EctDUChain::EraseUse(const EctNodeIterator& position) {
    // The latest uses are the likeliest to go.
    auto it = std::find(uses_.rbegin(), uses_.rend(), position);
    if (it != uses_.rend())
        uses_.erase(std::next(it).base());
    if (unrecordedSet_) {
        unrecordedSet_->Erase(Key(position.Node()));
        return;
    }
    auto at = std::find(unrecorded_.begin(), unrecorded_.end(), position.Node());
    if (at != unrecorded_.end())
        unrecorded_.erase(at);
}

void EctDUChain::AddUse(const EctNodeIterator& position, uint32_t resource) {
    if (HasUse(position, resource))
        return;
    uses_.push_back(position);
    if (!RecordsUses(position)) {
        AddUnrecorded(position.Node());
    } else {
        EctDataFlowRecord* record = position.Node()->record;
        EctDUChain* before = record->GetUseChain(resource);
        if (before && before != this)
            Notify([&](Callback* c) { c->UseMoved(position, before, this); });
        record->SetUseChain(resource, this);
    }
    Notify([&](Callback* c) { c->UseAdded(resource, this, position); });
}

void EctDUChain::RemoveUse(const EctNodeIterator& position, uint32_t resource) {
    if (!HasUse(position, resource))
        return;
    EraseUse(position);
    Notify([&](Callback* c) { c->UseRemoved(resource, this, position); });
    if (RecordsUses(position))
        position.Node()->record->SetUseChain(resource, nullptr);
}

void EctDUChain::MoveUse(const EctNodeIterator& position, EctDUChain* to, uint32_t resource) {
    if (to == this)
        return;
    if (position.IsPhi() && position.Node()->record) {
        auto* phi = position.Node()->record->GetDefinitionChain(resource);
        if (EctPhiNode* p = phi ? phi->AsPhiNode() : nullptr) {
            p->RemoveIncoming(this, resource);
            p->AddIncoming(to, resource);
        }
    } else {
        to->AddUse(position, resource);
    }
    Notify([&](Callback* c) { c->UseMoved(position, this, to); });
}

void EctDUChain::TransferUse(const EctNodeIterator& position, EctDUChain* to, uint32_t resource) {
    if (to == this)
        return;
    MoveUse(position, to, resource);
    EraseUse(position);
}

void EctDUChain::MoveUsesIf(EctDUChain* to, const Predicate& predicate, uint32_t resource) {
    if (to == this)
        return;
    std::vector<EctNodeIterator> uses = uses_;
    std::vector<EctNodeIterator> stay;
    for (const EctNodeIterator& use : uses) {
        if (predicate.Test(use))
            MoveUse(use, to, resource);
        else
            stay.push_back(use);
    }
    uses_ = std::move(stay);
    ClearUnrecorded();
    for (const EctNodeIterator& use : uses_)
        if (!RecordsUses(use))
            AddUnrecorded(use.Node());
}

void EctDUChain::MoveAllUses(EctDUChain* to, uint32_t resource) {
    MoveUsesIf(to, TruePredicate(), resource);
}

EctValueNumberRef EctDUChain::GetValue(int32_t width) {
    if (!value_) {
        value_ = EctValueNumberRef::MakeUnknown(width);
        Notify([&](Callback* c) { c->ValueChanged(this); });
    }
    return value_;
}

void EctDUChain::SetValue(const EctValueNumberRef& value) {
    if (value.Get() == value_.Get())
        return;
    if (!value)
        ++valuesLost_;
    value_ = value;
    Notify([&](Callback* c) { c->ValueChanged(this); });
}

// --- Phi nodes -----------------------------------------------------------------------------

bool EctPhiNode::HasIncoming(const EctDUChain* chain) const {
    return std::find(incoming_.begin(), incoming_.end(), chain) != incoming_.end();
}

bool EctPhiNode::JoinIncoming(EctDUChain* chain, uint32_t resource) {
    // An input has the phi among its uses: a join of many blocks does not
    // search its inputs.
    if (chain->HasUse(definition_, resource))
        return false;
    WalksChanged(resource);
    incoming_.push_back(chain);
    uint32_t serial = static_cast<uint32_t>(chain->Serial());
    serials_.insert(std::upper_bound(serials_.begin(), serials_.end(), serial), serial);
    ++serialsVersion_;
    rises_ = 0;
    return true;
}

void EctPhiNode::AddIncoming(EctDUChain* chain, uint32_t resource) {
    if (JoinIncoming(chain, resource))
        chain->AddUse(definition_, resource);
}

bool EctPhiNode::TakeIncoming(EctDUChain* chain, uint32_t resource) {
    if (!JoinIncoming(chain, resource))
        return false;
    chain->AddUnrecorded(definition_.Node());
    return true;
}

void EctPhiNode::RecordIncomingUses(uint32_t from, uint32_t resource) {
    for (uint32_t i = from; i < incoming_.size(); ++i) {
        EctDUChain* chain = incoming_[i];
        chain->uses_.push_back(definition_);
        Notify([&](Callback* c) { c->UseAdded(resource, chain, definition_); });
    }
}

void EctPhiNode::RemoveIncoming(EctDUChain* chain, uint32_t resource) {
    auto it = std::find(incoming_.begin(), incoming_.end(), chain);
    if (it == incoming_.end())
        return;
    WalksChanged(resource);
    // The inputs before the removed one move up by one and keep their values.
    if (static_cast<uint32_t>(it - incoming_.begin()) < topped_)
        --topped_;
    incoming_.erase(it);
    serials_.erase(
        std::lower_bound(serials_.begin(), serials_.end(), static_cast<uint32_t>(chain->Serial())));
    ++serialsVersion_;
    rises_ = 0;
    chain->RemoveUse(definition_, resource);
}

void EctPhiNode::RemoveAllIncoming(uint32_t resource) {
    WalksChanged(resource);
    for (EctDUChain* chain : incoming_)
        chain->RemoveUse(definition_, resource);
    incoming_.clear();
    serials_.clear();
    ++serialsVersion_;
    topped_ = 0;
    rises_ = 0;
}

void EctPhiNode::CollectDefinitions(uint32_t resource, bool flatten, EctChainSet& out,
                                    bool restrict, const EctBitSet& blocks) const {
    if (!flatten) {
        out.insert(incoming_.begin(), incoming_.end());
        return;
    }
    auto blockOf = [](const EctDUChain* c) { return c->Definition().Node()->block; };
    auto chainsOf = [](const EctBasicBlock* b) { return b->chains.get(); };
    EctBitSet seen, phis;
    std::vector<const EctBasicBlock*> order, work;
    auto reach = [&](const EctBasicBlock* b) {
        if (seen.Set(b->Index())) {
            order.push_back(b);
            work.push_back(b);
        }
    };
    phis.Set(blockOf(this)->Index());
    for (const EctDUChain* c : incoming_)
        reach(blockOf(c));
    while (!work.empty()) {
        const EctBasicBlock* e = work.back();
        work.pop_back();
        if (phis.Contains(e->Index()) || (restrict && !blocks.Contains(e->Index())))
            continue;
        EctBlockChains* chains = chainsOf(e);
        EctDUChain* last = chains ? chains->LastDefinition(resource) : nullptr;
        EctPhiNode* phi = last ? last->AsPhiNode() : nullptr;
        if (!phi)
            continue;
        phis.Set(e->Index());
        for (const EctDUChain* c : phi->incoming_)
            reach(blockOf(c));
    }
    for (const EctBasicBlock* e : order) {
        EctBlockChains* chains = chainsOf(e);
        EctDUChain* last = chains ? chains->LastDefinition(resource) : nullptr;
        if (last && (!last->AsPhiNode() || !phis.Contains(e->Index())))
            out.insert(last);
    }
}

bool EctPhiNode::VisitDefinitions(uint32_t resource, EctChainVisitor visit,
                                  size_t blockLimit) const {
    if (kept_ && kept_->resource == resource && kept_->blockLimit == blockLimit &&
        Unchanged(kept_->stamp, resource)) {
        for (EctDUChain* d : kept_->definitions)
            if (!visit(d))
                return true;
        return kept_->complete;
    }
    uint64_t start = ++stamp_;
    auto blockOf = [](const EctDUChain* c) { return c->Definition().Node()->block; };
    // The blocks reached are marked with the walk's number in an array kept
    // from walk to walk: a set cleared for each walk would cost the routine's
    // block count each time. A walk started from inside another (through
    // `visit`) uses a set of its own.
    thread_local std::vector<uint64_t> marks;
    thread_local uint64_t walks = 0;
    thread_local bool walking = false;
    bool shared = !walking;
    uint64_t walk = ++walks;
    EctBitSet seen;
    auto firstVisit = [&](uint32_t index) {
        if (!shared)
            return seen.Set(index);
        if (index >= marks.size())
            marks.resize(index + 1 + index / 2, 0);
        if (marks[index] == walk)
            return false;
        marks[index] = walk;
        return true;
    };
    struct Guard {
        bool& flag;
        bool was;
        ~Guard() { flag = was; }
    } guard{walking, walking};
    walking = true;
    // The phis still to go through and the definitions passed to `visit`;
    // the outermost walk keeps their memory from walk to walk.
    thread_local std::vector<const EctPhiNode*> sharedWork;
    thread_local std::vector<EctDUChain*> sharedFound;
    std::vector<const EctPhiNode*> ownWork;
    std::vector<EctDUChain*> ownFound;
    std::vector<const EctPhiNode*>& work = shared ? sharedWork : ownWork;
    std::vector<EctDUChain*>& found = shared ? sharedFound : ownFound;
    work.clear();
    found.clear();
    const EctBasicBlock* home = blockOf(this);
    size_t reached = 0;
    bool complete = true;
    bool stopped = false;
    // A reached block gives its last definition unless that is a phi the
    // walk goes through; the phi's own block is never gone through.
    auto reach = [&](const EctBasicBlock* b) {
        if (!firstVisit(b->Index()))
            return true;
        if (++reached > blockLimit)
            return complete = false;
        EctBlockChains* chains = b->chains.get();
        EctDUChain* last = chains ? chains->LastDefinition(resource) : nullptr;
        if (!last)
            return true;
        if (const EctPhiNode* phi = last->AsPhiNode()) {
            if (b != home)
                work.push_back(phi);
            return true;
        }
        found.push_back(last);
        return !(stopped = !visit(last));
    };
    // A long walk that went to its end, or to the limit, is kept for the
    // next one while nothing it read changes.
    auto keep = [&] {
        if (stopped || reached < kKeptWalkBlocks || found.size() > kKeptDefinitions ||
            !Unchanged(start, resource))
            return;
        if (!kept_)
            kept_ = std::make_unique<KeptWalk>();
        kept_->definitions.assign(found.begin(), found.end());
        kept_->stamp = start;
        kept_->blockLimit = blockLimit;
        kept_->resource = resource;
        kept_->complete = complete;
    };
    for (const EctDUChain* c : incoming_)
        if (!reach(blockOf(c))) {
            keep();
            return complete;
        }
    while (!work.empty()) {
        const EctPhiNode* phi = work.back();
        work.pop_back();
        for (const EctDUChain* c : phi->incoming_)
            if (!reach(blockOf(c))) {
                keep();
                return complete;
            }
    }
    keep();
    return true;
}

// --- Data-flow records ---------------------------------------------------------------------

void EctDataFlowRecord::SetUseChain(uint32_t resource, EctDUChain* chain) {
    useChains.Put(resource, chain);
    if (chain)
        used.Set(resource);
    else
        used.Reset(resource);
}

void EctDataFlowRecord::SetDefinitionChain(uint32_t resource, EctDUChain* chain) {
    defChains.Put(resource, chain);
    if (chain)
        defined.Set(resource);
    else
        defined.Reset(resource);
}

void EctDataFlowRecord::ClearChains() {
    for (auto [r, c] : defChains) {
        delete c;
        defined.Reset(r);
    }
    defChains.Clear();
    for (auto [r, c] : useChains)
        used.Reset(r);
    useChains.Clear();
}

EctDUChain* EctDataFlowRecord::CreateDefinition(uint32_t resource, EctDUChain* chain) {
    if (!chain)
        chain = new EctDUChain(Position());
    SetDefinitionChain(resource, chain);
    return chain;
}

void EctDataFlowRecord::CreateDefinitions(const EctBitSet& resources) {
    for (uint32_t r : resources)
        CreateDefinition(r);
}

void EctDataFlowRecord::AddUses(const EctBitSet& resources,
                                const std::vector<EctDUChain*>& chains) {
    used.UnionWith(resources);
    for (uint32_t r : resources)
        if (r < chains.size() && chains[r])
            chains[r]->AddUse(Position(), r);
}
