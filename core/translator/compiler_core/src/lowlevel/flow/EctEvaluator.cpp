#include "lowlevel/flow/EctEvaluator.h"

#include "console/MsConsole.h"
#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctContextImpl.h"
#include "lowlevel/flow/EctMemoryTracker.h"
#include "lowlevel/flow/EctRules.h"
#include "lowlevel/flow/EctValueNumberImpl.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <array>
#include <vector>

// Hears of the changes of the routine's chains and queues their readers.
class EctEvaluator::Callback : public EctDUChain::Callback {
public:
    explicit Callback(EctEvaluator& evaluator) : evaluator_(evaluator) {}

    void ValueChanged(EctDUChain* chain) override {
        if (!evaluator_.Owns(chain))
            return;
        bool added = false;
        for (uint32_t i = 0; i < chain->UseCount(); ++i)
            added = evaluator_.Insert(chain->Use(i)) || added;
        if (added)
            evaluator_.again_ = true;
    }
    void UseMoved(const EctNodeIterator& position, EctDUChain* from, EctDUChain* to) override {
        if (!evaluator_.Owns(to))
            return;
        EctValueNumberRef a = from ? from->Value() : EctValueNumberRef();
        EctValueNumberRef b = to->Value();
        if (a && b && b->IsEqual(a))
            return;
        if (evaluator_.Insert(position))
            evaluator_.again_ = true;
    }

private:
    EctEvaluator& evaluator_;
};

namespace {

int32_t WidthOf(EctRules* rules, uint32_t resource) {
    return static_cast<int32_t>(rules->GetResourceWidth(resource));
}

bool HasMemory(const EctNodeIterator& position) {
    EctFlowNode* node = position.Node();
    return node && node->record && node->record->HasMemoryNodes();
}

} // namespace

EctEvaluator::EctEvaluator(EctTracker::Impl* tracker)
    : graph_(tracker->Graph()), tracker_(tracker), rules_(tracker->Rules()),
      callback_(std::make_unique<Callback>(*this)), memory_(tracker->MemoryTracker()) {}

EctEvaluator::~EctEvaluator() {
    callback_.reset();
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        for (EctFlowNode* n = b->First(); n; n = n->next)
            if (n->record)
                SetQueued(n, false);
}

// The record's queue flag, counted by the node's run.
void EctEvaluator::SetQueued(EctFlowNode* node, bool queued) {
    if (node->record->queued == queued)
        return;
    node->record->queued = queued ? 1 : 0;
    if (EctNodeRun* run = node->run) {
        if (queued)
            ++run->queued;
        else if (run->queued)
            --run->queued;
    }
}

bool EctEvaluator::Owns(const EctDUChain* chain) const {
    const EctFlowNode* node = chain ? chain->Definition().Node() : nullptr;
    return node && node->block && node->block->Graph() == graph_;
}

bool EctEvaluator::IsQueued(const EctNodeIterator& position) const {
    EctFlowNode* node = position.Node();
    return node && node->record && node->record->queued;
}

bool EctEvaluator::Insert(const EctNodeIterator& position) {
    EctFlowNode* node = position.Node();
    if (!node || !node->record || node->record->queued)
        return false;
    SetQueued(node, true);
    ++queued_;
    QueueBlock(node->block->Index());
    return true;
}

void EctEvaluator::QueueBlock(uint32_t index) {
    queuedBlocks_.insert(index);
    if (uint32_t position = ForwardPosition(index); position != kNoPosition)
        queuedPositions_.insert(position);
}

void EctEvaluator::UnqueueBlock(uint32_t index) {
    queuedBlocks_.erase(index);
    if (uint32_t position = ForwardPosition(index); position != kNoPosition)
        queuedPositions_.erase(position);
}

void EctEvaluator::ClearQueuedBlocks() {
    queuedBlocks_.clear();
    queuedPositions_.clear();
}

void EctEvaluator::NumberForwardOrder() {
    if (forwardVersion_ == graph_->ForwardOrderVersion() &&
        forwardPosition_.size() == graph_->GetBlockCount())
        return;
    forwardVersion_ = graph_->ForwardOrderVersion();
    forwardPosition_.assign(graph_->GetBlockCount(), kNoPosition);
    forwardBlocks_.clear();
    for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward) {
        if (b->Index() < forwardPosition_.size())
            forwardPosition_[b->Index()] = static_cast<uint32_t>(forwardBlocks_.size());
        forwardBlocks_.push_back(b);
    }
    queuedPositions_.clear();
    for (uint32_t index : queuedBlocks_)
        if (uint32_t position = ForwardPosition(index); position != kNoPosition)
            queuedPositions_.insert(position);
}

void EctEvaluator::Erase(const EctNodeIterator& position) {
    EctFlowNode* node = position.Node();
    if (!node || !node->record || !node->record->queued)
        return;
    SetQueued(node, false);
    --queued_;
}

void EctEvaluator::Enqueue(const EctNodeIterator& position) {
    if (HasMemory(position))
        pending_ = true;
    Insert(position);
}

void EctEvaluator::Forget(const EctNodeIterator& position) {
    if (HasMemory(position))
        pending_ = true;
    Erase(position);
    if (memory_ && position.Node() && position.Node()->record)
        memory_->InstructionChanged(position.Node()->record);
}

void EctEvaluator::AttachMemoryTracker(EctMemoryTracker* tracker) {
    if (!tracker) {
        memory_ = nullptr;
        return;
    }
    if (memory_ && memory_ != tracker) {
        MsConsole::Instance().ReportInternalError("EctEvaluator::AttachMemoryTracker",
                                                  "Illegal memory tracker");
        return;
    }
    memory_ = tracker;
}

void EctEvaluator::Reset() {
    ClearValues(false);
}

namespace {

// Phi inputs without a value start at Top.
void TopInputs(EctFlowNode* phi, EctRules* rules) {
    if (!phi->record)
        return;
    for (const auto& [resource, chain] : phi->record->defChains) {
        EctPhiNode* p = chain->AsPhiNode();
        if (!p)
            continue;
        p->TopInputs(*rules, resource);
    }
}

} // namespace

bool EctEvaluator::SweepsDefinitionsFirst() const {
    // Unreachable blocks start with merge nodes, whose definitions the
    // sweep leaves without values.
    if (!tracker_->BlockInfo() || !tracker_->BlockInfo()->UnreachableSet().IsEmpty())
        return false;
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> position(graph_->GetBlockCount(), kNone);
    uint32_t next = 0;
    for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward)
        if (b->Index() < position.size())
            position[b->Index()] = next++;
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout) {
        uint32_t at = b->Index() < position.size() ? position[b->Index()] : kNone;
        if (at == kNone)
            return false;
        for (uint32_t s : graph_->GetSuccessorSet(b))
            if (s >= position.size() || position[s] == kNone || position[s] <= at)
                return false;
    }
    return true;
}

void EctEvaluator::Start() {
    EctPhiNode::BeginRound();
    // Inputs start at Top for the phis the sweep reaches before their
    // definitions. When it reaches every definition first, each input has
    // its value by the time its phi is evaluated and a Top would only be
    // made, announced and replaced (one per input of a join).
    if (!SweepsDefinitionsFirst())
        for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
            if (b->First() && b->First()->kind == EctNodeKind::Phi)
                TopInputs(b->First(), rules_);
    if (memory_)
        memory_->BeginPass();
    nodeCount_ = 0;
    for (EctBasicBlock* b = graph_->FirstInForward(); b; b = b->nextInForward) {
        if (memory_)
            memory_->BeginBlock(b);
        for (EctFlowNode* n = b->First(); n;) {
            EctFlowNode* next = n->next;
            EvaluateNode(EctNodeIterator(n, b));
            ++nodeCount_;
            n = next;
        }
        if (memory_)
            memory_->EndBlock(b);
    }
    if (memory_)
        memory_->EndPass();
    Run();
}

// One sweep of the blocks in evaluation order (and of blocks made since the
// order was computed), evaluating the queued nodes; how many it evaluated.
// The sweep goes straight from one queued block of the order to the next.
size_t EctEvaluator::Pass() {
    NumberForwardOrder();
    size_t evaluated = 0;
    auto sweep = [&](EctBasicBlock* b) {
        if (!queuedBlocks_.count(b->Index()))
            return;
        UnqueueBlock(b->Index());
        bool begun = false;
        for (EctFlowNode* n = b->First(); n;) {
            // A run without queued nodes is passed whole.
            if (n->run && n->run->queued == 0 && n->run->last) {
                n = n->run->last->next;
                continue;
            }
            EctFlowNode* next = n->next;
            if (n->record && n->record->queued) {
                if (!begun && memory_)
                    memory_->BeginBlock(b);
                begun = true;
                EvaluateNode(EctNodeIterator(n, b));
                ++evaluated;
                // Nothing is queued anywhere: the rest of the block has
                // nothing to evaluate.
                if (queued_ == 0)
                    break;
            }
            n = next;
        }
        if (begun && memory_)
            memory_->EndBlock(b);
    };
    // The blocks of the order up to `last` count as visited, all of them
    // when the sweep reached the order's end.
    uint32_t last = kNoPosition;
    bool reachedEnd = queued_ > 0;
    for (uint32_t from = 0; queued_ > 0;) {
        auto found = queuedPositions_.lower_bound(from);
        if (found == queuedPositions_.end())
            break;
        last = *found;
        from = last + 1;
        sweep(forwardBlocks_[last]);
        if (queued_ == 0)
            reachedEnd = false;
    }
    EctBitSet sweptOutside;
    auto visited = [&](uint32_t index) {
        uint32_t position = ForwardPosition(index);
        if (position == kNoPosition)
            return sweptOutside.Contains(index);
        return reachedEnd || (last != kNoPosition && position <= last);
    };
    while (queued_ > 0 && !queuedBlocks_.empty()) {
        std::vector<uint32_t> rest(queuedBlocks_.begin(), queuedBlocks_.end());
        bool any = false;
        for (uint32_t index : rest) {
            if (index >= graph_->GetBlockCount()) {
                UnqueueBlock(index);
                continue;
            }
            EctBasicBlock* b = graph_->GetBlock(index);
            if (visited(index))
                continue;
            any = true;
            if (ForwardPosition(index) == kNoPosition)
                sweptOutside.Set(index);
            sweep(b);
        }
        if (!any)
            break;
    }
    // Blocks that were visited but queued again behind the sweep wait for
    // the next sweep; the queue flags stay.
    return evaluated;
}

// The queue count from the flags, after a sweep found nothing to do.
void EctEvaluator::Recount() {
    queued_ = 0;
    ClearQueuedBlocks();
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        for (EctFlowNode* n = b->First(); n; n = n->next)
            if (n->record && n->record->queued) {
                ++queued_;
                QueueBlock(b->Index());
            }
}

// Every definition gets a fresh unknown value and the queue empties: the
// sound answer when evaluation does not settle within its budget.
void EctEvaluator::GiveUp() {
    gaveUp_ = true;
    ClearValues(true);
    again_ = false;
}

// Every definition loses its value, or gets a fresh unknown one; the queue
// empties, also of the users the new values queued.
void EctEvaluator::ClearValues(bool unknown) {
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        for (EctFlowNode* n = b->First(); n; n = n->next)
            if (n->record) {
                std::vector<EctChainSlots::Entry> defs(n->record->defChains.begin(),
                                                       n->record->defChains.end());
                for (auto& [resource, chain] : defs)
                    chain->SetValue(unknown
                                        ? EctValueNumberRef::MakeUnknown(WidthOf(rules_, resource))
                                        : EctValueNumberRef());
            }
    for (EctBasicBlock* b = graph_->FirstInLayout(); b; b = b->nextInLayout)
        for (EctFlowNode* n = b->First(); n; n = n->next)
            if (n->record)
                SetQueued(n, false);
    queued_ = 0;
    ClearQueuedBlocks();
}

void EctEvaluator::Run() {
    EctPhiNode::BeginRound();
    int32_t counter = kPassLimit;
    passes_ = 0;
    gaveUp_ = false;
    // Evaluation settles in a few sweeps a loop level; values that keep
    // changing past the budget are given up rather than swept forever.
    size_t budget = evaluationLimit_ ? evaluationLimit_ : kEvaluationsPerNode * (nodeCount_ + 64);
    size_t evaluations = 0;
    if (queued_ > 0 || pending_) {
        for (;;) {
            if (memory_)
                memory_->BeginPass();
            again_ = false;
            while (queued_ > 0) {
                size_t evaluated = Pass();
                evaluations += evaluated;
                if (evaluations > budget) {
                    GiveUp();
                    break;
                }
                if (evaluated == 0) {
                    Recount();
                    if (queued_ > 0 && Pass() == 0)
                        Recount(), queued_ = 0;
                }
            }
            if (memory_)
                memory_->EndPass();
            ++passes_;
            // Nodes the memory tracker queued at the end of a pass without
            // any new notification wait for the next run.
            if (!again_)
                break;
            if (--counter <= 0)
                break;
        }
    }
    pending_ = false;
    GeCheck(counter != 0, "Value numbering was terminated");
}

void EctEvaluator::EvaluateNode(const EctNodeIterator& position) {
    EctFlowNode* node = position.Node();
    EctDataFlowRecord* record = node ? node->record : nullptr;
    if (!record)
        return;
    EctUpdateContext input(new EctUpdateContext::InputImpl(this, memory_, rules_, record));
    EctUpdateContext output(new EctUpdateContext::OutputImpl(this, memory_, rules_, record));
    Erase(position);
    if (node->kind == EctNodeKind::Phi) {
        TopInputs(node, rules_);
    } else if (node->kind != EctNodeKind::Label) {
        for (const auto& [resource, chain] : record->useChains)
            if (!chain->Value())
                chain->SetValue(EctValueNumberRef::MakeUnknown(WidthOf(rules_, resource)));
    }
    if (memory_)
        memory_->BeginInstruction(record);
    bool ok = rules_->Evaluate(node, input, output);
    if (memory_)
        memory_->EndInstruction(record);
    if (node->kind != EctNodeKind::Instruction)
        return;
    for (const auto& [resource, chain] : record->defChains) {
        EctValueNumberRef value = chain->Value();
        if (value && !value.IsTop() && (ok || value.IsUnknown()))
            continue;
        chain->SetValue(EctValueNumberRef::MakeUnknown(WidthOf(rules_, resource)));
    }
}

// --- Phi nodes ---------------------------------------------------------------------------------

void EctPhiNode::TopInputs(EctRules& rules, uint32_t resource) {
    uint64_t lost = valuesLost_;
    uint32_t from = toppedAt_ == lost ? topped_ : 0;
    for (uint32_t i = from; i < IncomingCount(); ++i)
        if (!incoming_[i]->Value())
            incoming_[i]->SetValue(EctValueNumberRef::MakeTop(WidthOf(&rules, resource)));
    // An observer of the new values may have taken one away meanwhile.
    topped_ = valuesLost_ == lost ? IncomingCount() : 0;
    toppedAt_ = valuesLost_;
}

void EctPhiNode::Evaluate(EctUpdateContext& output, uint32_t resource, EctRules& rules) {
    int32_t width = WidthOf(&rules, resource);
    // The chain value of the inputs' serials. While the phi holds the one
    // made from the same inputs, that is the number a new search would find:
    // a join of many blocks does not hash its inputs at each evaluation.
    auto chainValue = [&] {
        EctValueNumberRef own = Value();
        if (chainAt_ == serialsVersion_ && own && own->IsChain() &&
            own->Serial() == chainSerial_ && own->GetWidth() == width)
            return own;
        EctValueNumberRef made;
        if (serialRepeats_ == 0) {
            made = EctValueNumberFactory::Impl::ChainValue::Make(width, serials_, serialsMix_);
        } else {
            std::vector<uint32_t> serials = serials_;
            serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
            made = EctValueNumberFactory::Impl::ChainValue::Make(width, serials, serialsMix_);
        }
        chainAt_ = serialsVersion_;
        chainSerial_ = made->Serial();
        return made;
    };
    if (IsWidened()) {
        output[resource].SetValue(chainValue());
        return;
    }
    const EctValueNumberRef& mask = rules.GetResourceMask(resource);
    auto unmasked = [&](const EctValueNumberRef& v) {
        if (v.IsOperator(EctValueConstants::OpAnd) &&
            EctValueNumberRef::IsSame(v.GetSecondOperand(), mask))
            return v.GetFirstOperand();
        return v;
    };
    // The distinct values of the definitions behind the phi; a third one
    // decides the result, so the walk stops there.
    std::array<EctValueNumberRef, 3> values;
    size_t count = 0;
    // Deep nests of loops put long runs of phis between a phi and its
    // definitions; past the limit the phi takes the chain value of its
    // inputs, which keeps evaluation linear.
    bool complete = VisitDefinitions(
        resource,
        [&](EctDUChain* d) {
            EctValueNumberRef v = unmasked(d->GetValue(width));
            if (v.IsTop())
                return true;
            for (size_t i = 0; i < count; ++i)
                if (EctValueNumberRef::IsSame(values[i], v))
                    return true;
            values[count++] = v;
            return count < 3;
        },
        kWalkLimit);
    if (!complete) {
        // Let go of the values now: one may be the chain value made below.
        for (size_t i = 0; i < count; ++i)
            values[i] = EctValueNumberRef();
        count = 0;
    }
    EctValueNumberRef result;
    if (count == 1) {
        result = values[0];
    } else if (count == 2) {
        const EctValueNumberRef& a = values[0];
        const EctValueNumberRef& b = values[1];
        auto masks = [&](const EctValueNumberRef& x, const EctValueNumberRef& y) {
            return x.IsOperator(EctValueConstants::OpAnd) &&
                   EctValueNumberRef::IsSame(x.GetFirstOperand(), y) &&
                   x.GetSecondOperand().IsConstant() && x.GetSecondOperand()->IsEqual(mask);
        };
        if (masks(a, b))
            result = b;
        else if (masks(b, a))
            result = a;
    }
    if (result && Value() && Value()->IsChain() && !result->IsChain()) {
        if (round_ != currentRound_) {
            round_ = currentRound_;
            rises_ = 0;
        }
        ++rises_;
    }
    if (!result || IsWidened())
        result = chainValue();
    output[resource].SetValue(result);
}
