#include "lowlevel/flow/EctDeadCode.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctDUChainAnalyzer.h"
#include "lowlevel/flow/EctFlowGraph.h"

#include <algorithm>
#include <set>

namespace {

// Block number, then node order.
struct PositionLess {
    bool operator()(const EctNodeIterator& a, const EctNodeIterator& b) const {
        uint32_t ba = a.Block()->Index(), bb = b.Block()->Index();
        if (ba != bb)
            return ba < bb;
        return a.Node()->order < b.Node()->order;
    }
};

bool IsRoot(const EctFlowNode* n) {
    return n->kind == EctNodeKind::Entry || n->kind == EctNodeKind::Exit ||
           (n->record && n->record->Keep());
}

bool IsLabelOrPhi(const EctFlowNode* n) {
    return n->kind == EctNodeKind::Label || n->kind == EctNodeKind::Phi;
}

EctNodeIterator PositionOf(const EctNodeIterator& position) {
    EctFlowNode* n = position.Node();
    return EctNodeIterator(n, n->block);
}

} // namespace

class EctDeadCode::Impl {
public:
    class DU_Callback : public EctDUChain::Callback {
    public:
        explicit DU_Callback(Impl& impl) : impl_(impl) {}
        void UseAdded(uint32_t, EctDUChain* chain, const EctNodeIterator& use) override {
            impl_.ReviveChain(chain, use);
        }
        void UseRemoved(uint32_t, EctDUChain* chain, const EctNodeIterator& use) override {
            impl_.Recheck(chain, use);
        }

    private:
        Impl& impl_;
    };
    class FG_Callback : public EctFlowGraph::Callback {
    public:
        FG_Callback(EctFlowGraph& graph, Impl& impl) : EctFlowGraph::Callback(graph), impl_(impl) {}
        void NodeRemoved(EctFlowNode* node) override {
            impl_.Erase(EctNodeIterator(node, node->block));
        }
        void NodeMoved(uint32_t, const EctNodeIterator& from, const EctNodeIterator& to) override {
            if (impl_.Erase(from))
                impl_.Insert(to);
        }

    private:
        Impl& impl_;
    };

    Impl(EctDeadCode* owner, EctTracker::Impl* tracker, EctDUChainAnalyzer* analyzer,
         EctBlockInfo* info)
        : owner_(owner), tracker_(tracker), info_(info), analyzer_(analyzer),
          graph_(tracker->Graph()), chainObserver_(*this), graphObserver_(*graph_, *this) {}

    bool InDeadSet(const EctNodeIterator& p) const {
        if (scanning_ && p.Node()->record && p.Node()->record->unproven)
            return true;
        return dead_.count(p) != 0;
    }
    bool IsMarkedDead(const EctNodeIterator& p) const {
        EctFlowNode* n = p.Node();
        if (!n || (n->record && n->record->Keep()))
            return false;
        return InDeadSet(p);
    }
    bool Insert(const EctNodeIterator& p) {
        if (!dead_.insert(p).second)
            return false;
        if (!IsLabelOrPhi(p.Node()))
            removable_.insert(p);
        return true;
    }
    bool Erase(const EctNodeIterator& p) {
        if (scanning_ && p.Node()->record && p.Node()->record->unproven) {
            p.Node()->record->unproven = 0;
            return true;
        }
        if (!dead_.erase(p))
            return false;
        removable_.erase(p);
        return true;
    }

    void InitialScan();
    void Propagate(std::vector<EctNodeIterator> work);
    void ReviveChain(EctDUChain* chain, const EctNodeIterator& use);
    void Recheck(EctDUChain* chain, const EctNodeIterator& use);
    bool RemoveDeadCode();
    bool IsDeadAfter(const EctNodeIterator& position, EctDUChain* chain, uint32_t resource);

    std::set<EctNodeIterator, PositionLess> dead_;
    // The code nodes of the dead set: what removal takes.
    std::set<EctNodeIterator, PositionLess> removable_;
    // IsDeadAfter's lists, kept between questions so that a question
    // allocates nothing.
    std::vector<EctNodeIterator> live_;
    std::vector<EctDUChain*> chains_;

private:
    // The chain observer hears of the chains of every routine.
    bool Owns(const EctDUChain* chain) const {
        return chain->Definition().Node()->block->Graph() == graph_;
    }
    bool KeepsAlive(const EctNodeIterator& use) const {
        EctFlowNode* n = use.Node();
        return (n->record && n->record->Keep()) || !InDeadSet(PositionOf(use));
    }

    // During the first scan the nodes not yet proven needed carry a mark in
    // their record instead of standing in the sets: most of them are proven
    // needed, and the sets take only the rest at the end.
    bool scanning_ = false;
    EctDeadCode* owner_;
    EctTracker::Impl* tracker_;
    EctBlockInfo* info_;
    EctDUChainAnalyzer* analyzer_;
    EctFlowGraph* graph_;
    DU_Callback chainObserver_;
    FG_Callback graphObserver_;
};

void EctDeadCode::Impl::InitialScan() {
    std::vector<EctNodeIterator> roots;
    scanning_ = true;
    for (EctBasicBlock* b = graph_->FirstInBackward(); b; b = b->nextInBackward)
        for (EctFlowNode* n = b->Last(); n; n = n->previous) {
            EctNodeIterator p(n, b);
            if (IsRoot(n))
                roots.push_back(p);
            else if (n->record && !InDeadSet(p))
                n->record->unproven = 1;
            else
                Insert(p);
        }
    Propagate(std::move(roots));
    scanning_ = false;
    for (uint32_t i = 0; i < graph_->GetBlockCount(); ++i) {
        EctBasicBlock* b = graph_->GetBlock(i);
        for (EctFlowNode* n = b->First(); n; n = n->next)
            if (n->record && n->record->unproven) {
                n->record->unproven = 0;
                EctNodeIterator p(n, b);
                dead_.emplace_hint(dead_.end(), p);
                if (!IsLabelOrPhi(n))
                    removable_.emplace_hint(removable_.end(), p);
            }
    }
}

// Marks live the chains the work list's nodes read, and the nodes that
// define them, until nothing new is needed.
void EctDeadCode::Impl::Propagate(std::vector<EctNodeIterator> work) {
    std::vector<EctDUChain*> chains;
    std::vector<char> left;
    for (size_t next = 0; next < work.size(); ++next) {
        EctNodeIterator p = work[next];
        EctFlowNode* node = p.Node();
        EctDataFlowRecord* record = node->record;
        if (!record)
            continue;
        chains.clear();
        if (node->kind == EctNodeKind::Phi) {
            for (uint32_t r : record->defined) {
                EctDUChain* d = record->GetDefinitionChain(r);
                EctPhiNode* phi = d ? d->AsPhiNode() : nullptr;
                if (!phi || phi->dead)
                    continue;
                for (uint32_t i = 0; i < phi->IncomingCount(); ++i)
                    if (phi->Incoming(i)->dead &&
                        std::find(chains.begin(), chains.end(), phi->Incoming(i)) == chains.end())
                        chains.push_back(phi->Incoming(i));
            }
        } else if (node->kind != EctNodeKind::Label) {
            for (auto [r, c] : record->useChains)
                if (c->dead && std::find(chains.begin(), chains.end(), c) == chains.end())
                    chains.push_back(c);
        }
        left.assign(chains.size(), 1);
        for (size_t i = 0; i < chains.size(); ++i) {
            if (!left[i])
                continue;
            EctDUChain* c = chains[i];
            c->dead = 0;
            EctNodeIterator d = PositionOf(c->Definition());
            if (!InDeadSet(d) && d.Node()->kind != EctNodeKind::Phi) {
                left[i] = 0;
                continue;
            }
            for (size_t j = i + 1; j < chains.size(); ++j)
                if (left[j] && chains[j]->Definition().Node() == d.Node()) {
                    chains[j]->dead = 0;
                    left[j] = 0;
                }
        }
        for (size_t i = 0; i < chains.size(); ++i) {
            if (!left[i])
                continue;
            EctNodeIterator d = PositionOf(chains[i]->Definition());
            if (d.Node() == node)
                continue;
            work.push_back(d);
            Erase(d);
        }
    }
}

void EctDeadCode::Impl::ReviveChain(EctDUChain* chain, const EctNodeIterator& use) {
    if (!chain->dead || !Owns(chain))
        return;
    EctNodeIterator d = PositionOf(chain->Definition());
    if (use.Node() != d.Node() && IsMarkedDead(PositionOf(use)))
        return;
    chain->dead = 0;
    Erase(d);
    Propagate({d});
}

// A use of the chain went away: when nothing needed reads it any more, it
// is dead, and its definition may be too.
void EctDeadCode::Impl::Recheck(EctDUChain* first, const EctNodeIterator& firstUse) {
    struct Task {
        EctDUChain* chain;      // re-check of a chain after a use went away
        EctNodeIterator use;
        EctNodeIterator candidate; // else: a definition that may be dead
    };
    if (!Owns(first))
        return;
    std::vector<Task> tasks{{first, firstUse, EctNodeIterator()}};
    while (!tasks.empty()) {
        Task task = tasks.back();
        tasks.pop_back();
        if (EctDUChain* c = task.chain) {
            if (c->dead)
                continue;
            EctNodeIterator d = PositionOf(c->Definition());
            if (task.use.Node() != d.Node() && IsMarkedDead(PositionOf(task.use)))
                continue;
            if (d.Node()->kind == EctNodeKind::Entry)
                continue;
            bool needed = false;
            for (uint32_t i = 0; i < c->UseCount() && !needed; ++i)
                needed = KeepsAlive(c->Use(i));
            if (needed)
                continue;
            c->dead = 1;
            tasks.push_back({nullptr, EctNodeIterator(), d});
            if (EctPhiNode* phi = c->AsPhiNode())
                for (uint32_t i = phi->IncomingCount(); i-- > 0;)
                    tasks.push_back({phi->Incoming(i), task.use, EctNodeIterator()});
            continue;
        }
        EctNodeIterator d = task.candidate;
        EctDataFlowRecord* record = d.Node()->record;
        if (!record)
            continue;
        if (record->Keep()) {
            for (auto [r, c] : record->useChains)
                c->dead = 0;
            continue;
        }
        if (InDeadSet(d))
            continue;
        bool live = false;
        for (auto [r, c] : record->defChains)
            live = live || !c->dead;
        if (live)
            continue;
        Insert(d);
        if (IsLabelOrPhi(d.Node()))
            continue;
        std::vector<EctDUChain*> read;
        for (auto [r, c] : record->useChains)
            read.push_back(c);
        for (auto it = read.rbegin(); it != read.rend(); ++it)
            tasks.push_back({*it, PositionOf((*it)->Definition()), EctNodeIterator()});
    }
}

bool EctDeadCode::Impl::RemoveDeadCode() {
    tracker_->BeginUpdate();
    bool removed = false;
    while (!removable_.empty()) {
        EctNodeIterator p = *removable_.begin();
        p.Block()->RemoveNode(p);
        // Removal takes the node out of both sets; make sure of it.
        removable_.erase(p);
        removed = true;
    }
    tracker_->EndUpdate();
    return removed;
}

bool EctDeadCode::Impl::IsDeadAfter(const EctNodeIterator& position, EctDUChain* chain,
                                    uint32_t resource) {
    EctFlowNode* at = position.Node();
    const EctBasicBlock* home = at->block;
    EctDUChainAnalyzer::ValueFlow flow(*analyzer_, resource, home);
    // Live uses of the value, also through the phi nodes it feeds. A live
    // use in another block the value flows into decides at once: the walk
    // through every phi node the value feeds would end in the same answer.
    // A use in another block that the value does not flow into decides
    // nothing, live or not; those the graph's shape rules out are passed
    // over without asking.
    std::vector<EctNodeIterator>& live = live_;
    live.clear();
    std::vector<EctDUChain*>& chains = chains_;
    chains.assign(1, chain);
    // Filled at the first phi: most values feed none.
    std::set<EctDUChain*, EctDUChain::SerialLess> seen;
    //
    // The answer does not depend on the order the uses are looked at in, so
    // each chain's walk starts at the use that decided its last question:
    // questions asked along a chain with many uses (one per statement of a
    // long run) then find their answer at once, not after passing every
    // use that comes earlier.
    for (size_t k = 0; k < chains.size(); ++k) {
        EctDUChain* c = chains[k];
        uint32_t count = c->UseCount();
        uint32_t first = c->decidingUse < count ? c->decidingUse : 0;
        for (uint32_t step = 0; step < count; ++step) {
            uint32_t i = first + step < count ? first + step : first + step - count;
            const EctNodeIterator& use = c->Use(i);
            const EctBasicBlock* block = use.Node()->block;
            bool elsewhere = block != home;
            if ((!elsewhere || !flow.CannotReach(block->Index())) && KeepsAlive(use)) {
                live.push_back(PositionOf(use));
                if (elsewhere && flow.Reaches(block->Index())) {
                    c->decidingUse = i;
                    return false;
                }
            }
            if (use.IsPhi()) {
                if (EctPhiNode* phi = analyzer_->PhiOf(use.Node()->block, resource)) {
                    if (seen.empty())
                        seen.insert(chain);
                    if (seen.insert(phi).second)
                        chains.push_back(phi);
                }
            }
        }
    }
    // Past here no live use lies in another block the value flows into.
    bool positionLive = false, sameBlock = false;
    for (const EctNodeIterator& use : live) {
        if (use.Node() == at)
            positionLive = true;
        else if (use.Node()->block == home)
            sameBlock = true;
    }
    if (sameBlock)
        for (uint32_t i = 0; i < chain->UseCount(); ++i) {
            const EctNodeIterator& use = chain->Use(i);
            if (use.Node()->block == home && use.Node()->order > at->order && KeepsAlive(use))
                return false;
        }
    if (!positionLive && !sameBlock)
        return true;
    if (flow.Reaches(home->Index())) {
        EctFlowNode* n = home->First();
        if (n && n->kind == EctNodeKind::Phi)
            n = n->next;
        for (; n; n = n->next) {
            if (n == at)
                return !positionLive;
            for (const EctNodeIterator& use : live)
                if (use.Node() == n)
                    return false;
            if (n->record && n->record->defined.Contains(resource))
                return true;
        }
    }
    return true;
}

// --- Handle ----------------------------------------------------------------------------------

EctDeadCode::EctDeadCode(EctTracker::Impl* tracker, EctDUChainAnalyzer* analyzer,
                         EctBlockInfo* info)
    : impl_(std::make_unique<Impl>(this, tracker, analyzer, info)) {}

EctDeadCode::~EctDeadCode() = default;

void EctDeadCode::InitialScan() {
    impl_->InitialScan();
}

bool EctDeadCode::RemoveDeadCode() {
    return impl_->RemoveDeadCode();
}

void EctDeadCode::Revive(const EctNodeIterator& position) {
    EctNodeIterator p = PositionOf(position);
    impl_->Erase(p);
    EctDataFlowRecord* record = p.Node()->record;
    if (!record)
        return;
    std::vector<EctDUChain*> read;
    for (auto [r, c] : record->useChains)
        read.push_back(c);
    for (EctDUChain* c : read)
        impl_->ReviveChain(c, p);
}

bool EctDeadCode::IsDeadAfter(const EctNodeIterator& position, EctDUChain* chain,
                              uint32_t resource) {
    return impl_->IsDeadAfter(PositionOf(position), chain, resource);
}

bool EctDeadCode::IsMarkedDead(const EctNodeIterator& position) const {
    return impl_->IsMarkedDead(PositionOf(position));
}

std::vector<EctNodeIterator> EctDeadCode::DeadNodes() const {
    return std::vector<EctNodeIterator>(impl_->dead_.begin(), impl_->dead_.end());
}
