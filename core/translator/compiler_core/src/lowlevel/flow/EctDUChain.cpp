#include "lowlevel/flow/EctDUChain.h"

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctValueNumberImpl.h"

#include <algorithm>
#include <vector>

namespace {

uint64_t nextChainSerial = 0;
uint64_t nextCallbackSerial = 0;

// Every chain observer of the run, in the order of registration. There are
// a few at a time and every value change asks all of them: a vector in
// serial order, not a tree.
std::vector<std::pair<uint64_t, EctDUChain::Callback*>>& Callbacks() {
    static std::vector<std::pair<uint64_t, EctDUChain::Callback*>> callbacks;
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
    Callbacks().emplace_back(serial_, this);
}

EctDUChain::Callback::~Callback() {
    auto& callbacks = Callbacks();
    auto it = std::lower_bound(callbacks.begin(), callbacks.end(), serial_,
                               [](const auto& entry, uint64_t s) { return entry.first < s; });
    if (it != callbacks.end() && it->first == serial_)
        callbacks.erase(it);
}

template <class F> void EctDUChain::Notify(F f) {
    // By index: an observer made while others hear of a change is asked too.
    auto& callbacks = Callbacks();
    for (size_t i = 0; i < callbacks.size(); ++i)
        f(callbacks[i].second);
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

void EctDUChain::Compact() const {
    uses_.erase(std::remove_if(uses_.begin(), uses_.end(),
                               [](const EctNodeIterator& u) { return u == EctNodeIterator(); }),
                uses_.end());
    holes_ = 0;
}

void EctDUChain::EraseUse(const EctNodeIterator& position) {
    if (position == EctNodeIterator())
        CloseHoles();
    // The latest uses are the likeliest to go.
    auto it = std::find(uses_.rbegin(), uses_.rend(), position);
    if (it != uses_.rend()) {
        *it = EctNodeIterator();
        ++holes_;
        while (!uses_.empty() && uses_.back() == EctNodeIterator()) {
            uses_.pop_back();
            --holes_;
        }
    }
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
    CloseHoles();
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
    auto at = std::upper_bound(serials_.begin(), serials_.end(), serial);
    if (at != serials_.begin() && at[-1] == serial)
        ++serialRepeats_;
    else
        serialsMix_ += EctValueNumberFactory::Impl::ChainValue::Mix(serial);
    serials_.insert(at, serial);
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
    auto at =
        std::lower_bound(serials_.begin(), serials_.end(), static_cast<uint32_t>(chain->Serial()));
    if (at != serials_.end()) {
        uint32_t serial = *at;
        bool repeated = at != serials_.begin() && at[-1] == serial;
        at = serials_.erase(at);
        if (repeated || (at != serials_.end() && *at == serial))
            --serialRepeats_;
        else
            serialsMix_ -= EctValueNumberFactory::Impl::ChainValue::Mix(serial);
    }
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
    serialsMix_ = 0;
    serialRepeats_ = 0;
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

namespace {

using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

bool InSpans(const Spans& spans, uint32_t index) {
    for (const auto& [lo, hi] : spans)
        if (lo <= index && index <= hi)
            return true;
    return false;
}

// At most `most` closed ranges that hold every one of `ranges`: the ranges
// and their neighbours merged, then the smallest gaps between them closed.
Spans Cover(Spans ranges, size_t most) {
    std::sort(ranges.begin(), ranges.end());
    Spans spans;
    for (const auto& [lo, hi] : ranges) {
        if (!spans.empty() && lo <= spans.back().second + 1)
            spans.back().second = std::max(spans.back().second, hi);
        else
            spans.emplace_back(lo, hi);
    }
    if (spans.size() <= most || most == 0)
        return spans;
    // Split only at the `most - 1` widest gaps (the first of equal ones).
    std::vector<std::pair<uint32_t, size_t>> gaps;
    for (size_t i = 1; i < spans.size(); ++i)
        gaps.emplace_back(spans[i].first - spans[i - 1].second, i);
    std::nth_element(gaps.begin(), gaps.begin() + (most - 2), gaps.end(),
                     [](const auto& x, const auto& y) {
                         return x.first != y.first ? x.first > y.first : x.second < y.second;
                     });
    std::vector<size_t> splits;
    for (size_t i = 0; i + 1 < most; ++i)
        splits.push_back(gaps[i].second);
    std::sort(splits.begin(), splits.end());
    Spans cover;
    size_t from = 0;
    for (size_t split : splits) {
        cover.emplace_back(spans[from].first, spans[split - 1].second);
        from = split;
    }
    cover.emplace_back(spans[from].first, spans.back().second);
    return cover;
}

} // namespace

// The last count of a kept walk's tail whose definitions land within `cap`
// of the walk's blocks.
size_t EctPhiNode::TailCap(const KeptWalk& kept, size_t cap) {
    size_t t = cap - kept.tailOffset;
    auto skippedBefore = [&](size_t a) {
        return static_cast<size_t>(std::lower_bound(kept.skipAt.begin(), kept.skipAt.end(), a) -
                                   kept.skipAt.begin());
    };
    size_t a = t;
    while (a + 1 - skippedBefore(a + 1) <= t)
        ++a;
    return a;
}

bool EctPhiNode::VisitKept(const KeptWalk* kept, size_t cap, std::vector<EctDUChain*> drop,
                           EctChainVisitor visit) {
    auto dropped = [&](const EctDUChain* d) {
        return std::find(drop.begin(), drop.end(), d) != drop.end();
    };
    while (kept) {
        for (size_t i = 0; i < kept->definitions.size() && kept->at[i] <= cap; ++i)
            if (!dropped(kept->definitions[i]) && !visit(kept->definitions[i]))
                return false;
        if (!kept->tail || kept->tailFirstAt > cap)
            break;
        size_t a = TailCap(*kept, cap);
        for (EctDUChain* d : kept->drop)
            if (!dropped(d))
                drop.push_back(d);
        cap = a;
        kept = kept->tail.get();
    }
    return true;
}

bool EctPhiNode::VisitThroughKept(uint32_t resource, EctChainVisitor visit, size_t blockLimit,
                                  bool& complete) const {
    auto blockOf = [](const EctDUChain* c) { return c->Definition().Node()->block; };
    auto lastOf = [&](const EctBasicBlock* b) -> EctDUChain* {
        EctBlockChains* chains = b->chains.get();
        return chains ? chains->LastDefinition(resource) : nullptr;
    };
    const EctBasicBlock* home = blockOf(this);
    auto usable = [&](const KeptWalk* tail) {
        return tail && tail->resource == resource && tail->blockLimit == blockLimit &&
               !tail->spans.empty() && tail->depth < kWalkLimit &&
               Unchanged(tail->stamp, resource) && !InSpans(tail->spans, home->Index());
    };
    // The blocks the walk reaches in order, each once, before it goes
    // through the phi whose kept walk follows; the phis found on the way
    // and not yet gone through, the last found on top, as the walk takes
    // them. A visit may start another walk: the prefix is this walk's own.
    std::array<const EctBasicBlock*, kKeptSpans> prefix;
    std::array<const EctPhiNode*, kKeptSpans> pending;
    size_t m = 0, p = 0;
    auto reach = [&](const EctBasicBlock* b) {
        if (std::find(prefix.begin(), prefix.begin() + m, b) != prefix.begin() + m)
            return true;
        // The walk goes on past the prefix, so the limit lies beyond it.
        if (m == kKeptSpans || m + 1 >= blockLimit)
            return false;
        prefix[m++] = b;
        EctDUChain* last = lastOf(b);
        if (const EctPhiNode* phi = last ? last->AsPhiNode() : nullptr)
            if (b != home)
                pending[p++] = phi;
        return true;
    };
    for (const EctDUChain* c : incoming_)
        if (!reach(blockOf(c)))
            return false;
    // The walk goes through the phi on top next. When it is the only one
    // left, the walk continues as its kept walk does; so it does too when
    // that walk ran into the limit, which this one then reaches within it,
    // never coming back to the phis below. Else the walk goes through it
    // here, into the prefix.
    const EctPhiNode* through = nullptr;
    while (p > 0) {
        const EctPhiNode* top = pending[p - 1];
        const KeptWalk* kept = top->kept_.get();
        if (p == 1 || (usable(kept) && !kept->complete)) {
            through = top;
            break;
        }
        --p;
        for (const EctDUChain* c : top->incoming_)
            if (!reach(blockOf(c)))
                return false;
    }
    if (!through)
        return false;
    std::shared_ptr<const KeptWalk> held = through->kept_;
    const KeptWalk* tail = held.get();
    if (!usable(tail))
        return false;
    // The prefix blocks the tail reached were among its first ones, which
    // go through no phi (the one gone through is its own block's).
    std::vector<uint32_t> skipAt;
    std::vector<EctDUChain*> drop;
    for (size_t i = 0; i < m; ++i) {
        uint32_t index = prefix[i]->Index();
        // A block of the prefix the tail reached is passed over here; one
        // that the tail went through the phi of cannot be.
        EctDUChain* last = prefix[i] != home ? lastOf(prefix[i]) : nullptr;
        if (last && last->AsPhiNode() && InSpans(tail->spans, index))
            return false;
        auto at = std::find(tail->head.begin(), tail->head.end(), index);
        if (at != tail->head.end()) {
            if (prefix[i] == blockOf(through))
                return false;
            skipAt.push_back(static_cast<uint32_t>(at - tail->head.begin()) + 1);
            if (EctDUChain* last = lastOf(prefix[i]))
                drop.push_back(last);
        } else if (InSpans(tail->spans, index)) {
            return false;
        }
    }
    std::sort(skipAt.begin(), skipAt.end());
    size_t skipped = skipAt.size();
    uint64_t start = ++stamp_;
    auto walk = std::make_shared<KeptWalk>();
    bool stopped = false;
    for (size_t i = 0; i < m && !stopped; ++i) {
        EctDUChain* last = lastOf(prefix[i]);
        if (!last || last->AsPhiNode())
            continue;
        walk->definitions.push_back(last);
        walk->at.push_back(static_cast<uint32_t>(i + 1));
        stopped = !visit(last);
    }
    walk->tail = held;
    walk->tailOffset = m;
    walk->skipAt = skipAt;
    walk->drop = drop;
    size_t found = walk->definitions.size();
    size_t own = found;
    if (!stopped)
        stopped = !VisitKept(tail, TailCap(*walk, blockLimit), drop, [&](EctDUChain* d) {
            ++found;
            return visit(d);
        });
    complete = stopped || (tail->complete && tail->reached + m - skipped <= blockLimit);
    if (stopped || !Unchanged(start, resource))
        return true;
    walk->reached = complete ? tail->reached + m - skipped : blockLimit + 1;
    if (walk->reached < kKeptWalkBlocks || found > kKeptDefinitions)
        return true;
    if (found == own) {
        walk->tail.reset();
    } else {
        walk->tailFirstAt = m + 1;
        walk->depth = tail->depth + 1;
    }
    for (size_t i = 0; i < m; ++i)
        walk->head.push_back(prefix[i]->Index());
    for (uint32_t index : tail->head) {
        if (walk->head.size() == kKeptSpans)
            break;
        if (std::find(walk->head.begin(), walk->head.begin() + m, index) == walk->head.begin() + m)
            walk->head.push_back(index);
    }
    // Every block the tail reached and the prefix, as ranges.
    Spans reachedHere = tail->spans;
    for (size_t i = 0; i < m; ++i)
        reachedHere.emplace_back(prefix[i]->Index(), prefix[i]->Index());
    Spans spans = Cover(std::move(reachedHere), kKeptSpans);
    walk->spans = std::move(spans);
    walk->stamp = start;
    walk->blockLimit = blockLimit;
    walk->resource = resource;
    walk->complete = complete;
    kept_ = std::move(walk);
    return true;
}

bool EctPhiNode::VisitDefinitions(uint32_t resource, EctChainVisitor visit,
                                  size_t blockLimit) const {
    if (kept_ && kept_->resource == resource && kept_->blockLimit == blockLimit &&
        Unchanged(kept_->stamp, resource)) {
        std::shared_ptr<const KeptWalk> kept = kept_;
        if (!VisitKept(kept.get(), blockLimit, {}, visit))
            return true;
        return kept->complete;
    }
    {
        bool complete = false;
        if (VisitThroughKept(resource, visit, blockLimit, complete))
            return complete;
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
    // The phis still to go through, the definitions passed to `visit` with
    // the count of blocks reached at each, and the blocks reached; the
    // outermost walk keeps their memory from walk to walk.
    thread_local std::vector<const EctPhiNode*> sharedWork;
    thread_local std::vector<EctDUChain*> sharedFound;
    thread_local std::vector<uint32_t> sharedAt;
    thread_local std::vector<uint32_t> sharedBlocks;
    std::vector<const EctPhiNode*> ownWork;
    std::vector<EctDUChain*> ownFound;
    std::vector<uint32_t> ownAt;
    std::vector<uint32_t> ownBlocks;
    std::vector<const EctPhiNode*>& work = shared ? sharedWork : ownWork;
    std::vector<EctDUChain*>& found = shared ? sharedFound : ownFound;
    std::vector<uint32_t>& foundAt = shared ? sharedAt : ownAt;
    std::vector<uint32_t>& blocks = shared ? sharedBlocks : ownBlocks;
    work.clear();
    found.clear();
    foundAt.clear();
    blocks.clear();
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
        blocks.push_back(b->Index());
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
        foundAt.push_back(static_cast<uint32_t>(reached));
        return !(stopped = !visit(last));
    };
    // A long walk that went to its end, or to the limit, is kept for the
    // next one while nothing it read changes.
    auto keep = [&] {
        if (stopped || reached < kKeptWalkBlocks || found.size() > kKeptDefinitions ||
            !Unchanged(start, resource))
            return;
        auto kept = std::make_shared<KeptWalk>();
        kept->definitions.assign(found.begin(), found.end());
        kept->at.assign(foundAt.begin(), foundAt.end());
        kept->reached = reached;
        kept->head.assign(blocks.begin(), blocks.begin() + std::min(blocks.size(), kKeptSpans));
        Spans points;
        for (uint32_t b : blocks)
            points.emplace_back(b, b);
        kept->spans = Cover(std::move(points), kKeptSpans);
        kept->stamp = start;
        kept->blockLimit = blockLimit;
        kept->resource = resource;
        kept->complete = complete;
        kept_ = std::move(kept);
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
    if (chain) {
        used.Set(resource);
        EctNoteTouched(node, resource);
    } else {
        used.Reset(resource);
        EctNoteUntouched(node);
    }
}

void EctDataFlowRecord::SetDefinitionChain(uint32_t resource, EctDUChain* chain) {
    defChains.Put(resource, chain);
    if (chain) {
        defined.Set(resource);
        EctNoteTouched(node, resource);
    } else {
        defined.Reset(resource);
        EctNoteUntouched(node);
    }
}

void EctDataFlowRecord::ClearChains() {
    EctNoteUntouched(node);
    for (auto [r, c] : defChains) {
        delete c;
        defined.Reset(r);
    }
    defChains.Clear();
    for (auto [r, c] : useChains)
        used.Reset(r);
    useChains.Clear();
}

void EctDataFlowRecord::DropChains() {
    EctNoteUntouched(node);
    for (auto [r, c] : defChains)
        delete c;
    defChains.Clear();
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
    EctNoteTouched(node, resources);
    for (uint32_t r : resources)
        if (r < chains.size() && chains[r])
            chains[r]->AddUse(Position(), r);
}
