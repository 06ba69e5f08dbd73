#include "optimizer/GoControllers.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoGcse.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <unordered_map>

namespace {

using K = GoBackEndKinds;

// The operand itself, or what a dependent load stands for.
GoCvmAdapter Through(GoCvmAdapter node) {
    while (node.Kind() == K::kDependentLoad || node.Kind() == K::kHoistedLoad)
        node = node.Op2(false);
    return node;
}

bool IsZero(GoCvmAdapter node) {
    return node.Kind() == K::kConstant && node.Node()->AsConstValue(0, 0) != nullptr;
}

uint64_t SizeOf(PaType* type) {
    PaType* data = type ? type->AsData() : nullptr;
    return data ? data->Size() : 0;
}

} // namespace

int GoCseUseLimit(uint32_t flags) {
    if (flags & 64)
        return 5;
    if (flags & 32)
        return 4;
    if (flags & 16)
        return 3;
    if (flags & 8)
        return 2;
    return 1;
}

namespace {

int Kept(const GoGcseRecord& record) {
    int count = 0;
    for (const GoDependentLoadCvm* wrapper : record.occurrences)
        if (wrapper->Weight() != 0)
            ++count;
    return count;
}

bool IsAccepted(const GoGcseRecord& record) {
    return record.state == GoGcseRecord::kAccepted || record.state == GoGcseRecord::kAcceptedAll;
}

void DropAll(GoGcseRecord& record) {
    for (GoDependentLoadCvm* wrapper : record.occurrences)
        wrapper->SetWeight(0);
}

// The record of the class of an operand (through its wrapper); null when the
// operand is no occurrence.
GoGcseRecord* OperandRecord(GoGcseRecords& records, GoCvmAdapter operand) {
    GoExprCvm* node = operand.Node() ? operand.Node()->AsExpr() : nullptr;
    if (!node || !node->AsDependentLoad())
        return nullptr;
    auto found = records.find(node->Mark());
    return found == records.end() ? nullptr : &found->second;
}

// The occurrence that an occurrence stands inside: the nearest wrapper above
// it that is still kept. Dropped wrappers are passed over, since they turn
// back into their expressions; once passed over, the links jump past them,
// so that a chain of dropped classes is walked only once.
class EnclosingOccurrences {
public:
    GoDependentLoadCvm* Of(GoDependentLoadCvm* wrapper) {
        GoDependentLoadCvm* outer = Link(wrapper);
        std::vector<GoDependentLoadCvm*> passed;
        while (outer && outer->Weight() == 0) {
            passed.push_back(outer);
            outer = Link(outer);
        }
        for (GoDependentLoadCvm* dropped : passed)
            above_[dropped] = outer;
        if (!passed.empty())
            above_[wrapper] = outer;
        return outer;
    }

private:
    // The first wrapper above the node, found once per node.
    GoDependentLoadCvm* Link(const GoCvm* node) {
        std::vector<const GoCvm*> path;
        GoDependentLoadCvm* found = nullptr;
        for (const GoCvm* walk = node; walk;) {
            auto known = above_.find(walk);
            if (known != above_.end()) {
                found = known->second;
                break;
            }
            path.push_back(walk);
            GoCvm* parent = walk->Parent();
            if (!parent || parent->AsRoot())
                break;
            if (GoDependentLoadCvm* wrapper = parent->AsDependentLoad()) {
                found = wrapper;
                break;
            }
            walk = parent;
        }
        for (const GoCvm* visited : path)
            above_[visited] = found;
        return found;
    }

    // A lookup only; nothing is ordered by it.
    std::unordered_map<const GoCvm*, GoDependentLoadCvm*> above_;
};

// The one class whose kept occurrences hold every occurrence of the record,
// or 0 when an occurrence stands outside or they stand in several classes.
uint32_t SingleEnclosingClass(GoGcseRecord& record, EnclosingOccurrences& enclosing) {
    uint32_t only = 0;
    for (GoDependentLoadCvm* wrapper : record.occurrences) {
        GoDependentLoadCvm* outer = enclosing.Of(wrapper);
        if (!outer || outer->Mark() == record.valueNumber || (only && outer->Mark() != only))
            return 0;
        only = outer->Mark();
    }
    return only;
}

} // namespace

void GoCseController::Select() {
    if (!records_)
        return;
    std::vector<GoGcseRecord*> order;
    for (auto& [number, record] : *records_)
        if (record.state != GoGcseRecord::kRejected)
            order.push_back(&record);
    for (GoGcseRecord* record : order) {
        for (GoDependentLoadCvm* wrapper : record->occurrences)
            if (wrapper->Weight() != 0 && IsWorthKeeping(GoCvmAdapter(wrapper)))
                wrapper->SetWeight(0);
        if (Kept(*record) == 1) {
            for (GoDependentLoadCvm* wrapper : record->occurrences)
                if (wrapper->Weight() != 0 && wrapper->Kind() != GoCvm::kDependentLoadMoved)
                    wrapper->SetWeight(0);
        }
        if (Kept(*record) == 0)
            record->state = GoGcseRecord::kRejected;
    }
    UnwrapDropped();
    // From the highest total complexity down; equal ones by value number.
    std::vector<std::pair<int, GoGcseRecord*>> ranked;
    for (GoGcseRecord* record : order)
        if (record->state != GoGcseRecord::kRejected)
            ranked.emplace_back(record->TotalComplexity(), record);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second->valueNumber > b.second->valueNumber;
    });
    // A class that stands only inside the occurrences of one accepted class
    // would be computed only where that class's value is computed: inside
    // its definitions. Classes rejected on the way are looked through: in
    // ((a * b) + c) + d with the middle sum rejected, a * b stands inside
    // the outer sum.
    EnclosingOccurrences enclosing;
    for (auto& [complexity, record] : ranked) {
        if (record->state == GoGcseRecord::kRejected)
            continue;
        uint32_t only = SingleEnclosingClass(*record, enclosing);
        auto outer = only ? records_->find(only) : records_->end();
        if (outer != records_->end() && IsAccepted(outer->second))
            record->state = GoGcseRecord::kRejected;
        else
            Classify(record);
        if (record->state == GoGcseRecord::kRejected)
            DropAll(*record);
    }
}

void GoCseController::Classify(GoGcseRecord* record) {
    if (!records_ || record->state != GoGcseRecord::kUndecided)
        return;
    record->state = GoGcseRecord::kEvaluating;
    for (GoDependentLoadCvm* wrapper : record->occurrences) {
        int32_t flags = wrapper->Weight();
        if (flags == 0 || (flags & 0x800))
            continue;
        GoCvmAdapter value = GoCvmAdapter(wrapper).Op2(true);
        switch (value.Kind()) {
        case K::kMul:
        case K::kDiv:
        case K::kRem:
            break;
        case K::kCast: {
            GoCvmAdapter operand = value.Op1(false);
            GoGcseRecord* inner = OperandRecord(*records_, operand);
            if (inner && inner->state == GoGcseRecord::kAcceptedAll)
                break;
            GoCvmAdapter source = Through(operand);
            if (SizeOf(value.Type()) >= SizeOf(source.Type()))
                wrapper->SetWeight(0);
            else
                wrapper->SetWeight(flags | 2);
            break;
        }
        case K::kLoad:
        case K::kGlobalAddress:
        case K::kLocalAddress:
        case K::kPointerPlus: {
            if (value.HasOp1() && Through(value.Op1(false)).Kind() == K::kLocalAddress)
                wrapper->SetWeight(0);
            break;
        }
        default: {
            GoGcseRecord* first = value.HasOp1() ? OperandRecord(*records_, value.Op1(false)) : nullptr;
            GoGcseRecord* second =
                value.HasOp2() ? OperandRecord(*records_, value.Op2(false)) : nullptr;
            if ((first && first->state == GoGcseRecord::kAcceptedAll) ||
                (second && second->state == GoGcseRecord::kAcceptedAll))
                wrapper->SetWeight(flags | 2);
            break;
        }
        }
    }
    int kept = Kept(*record);
    bool single = false;
    for (GoDependentLoadCvm* wrapper : record->occurrences)
        if (wrapper->Weight() != 0 && wrapper->Kind() == GoCvm::kDependentLoadMoved)
            single = true;
    if (kept >= 2 || (kept == 1 && single))
        record->state = kept == static_cast<int>(record->occurrences.size())
                            ? GoGcseRecord::kAcceptedAll
                            : GoGcseRecord::kAccepted;
    else
        record->state = GoGcseRecord::kRejected;
}

bool GoCseController::IsWorthKeeping(GoCvmAdapter use) {
    GoCvmAdapter value = use.Op2(true);
    switch (value.Kind()) {
    case K::kCast: {
        GoCvmAdapter operand = value.Op1(true);
        return operand.Kind() == K::kLoad && SizeOf(operand.Type()) >= SizeOf(value.Type());
    }
    case K::kLoad: {
        GoCvmAdapter base = Through(value.Op1(false));
        while (base.Kind() == K::kPointerPlus && IsZero(Through(base.Op2(false))))
            base = Through(base.Op1(false));
        if (base.Kind() == K::kLocalAddress)
            return true;
        if (base.Kind() == K::kGlobalAddress)
            return !query_->IsPointerRangeBase(base);
        return false;
    }
    case K::kPointerPlus: {
        GoCvmAdapter base = Through(value.Op1(false));
        GoCvmAdapter offset = Through(value.Op2(false));
        if (IsZero(offset))
            return true;
        while (offset.Kind() == K::kCast)
            offset = offset.Op1(false);
        if (offset.Kind() != K::kConstant)
            return false;
        if (base.Kind() == K::kGlobalAddress || base.Kind() == K::kLocalAddress)
            return true;
        if (base.Kind() != K::kLoad && base.Kind() != K::kPointerPlus)
            return false;
        auto constant = static_cast<int32_t>(offset.Constant(0));
        return query_->PointerRangesEnabled() && constant >= 0 &&
               constant <= control_->IndirectOffsetInterval(value.Parent(false)).second &&
               !query_->IsPointerRangeBase(value);
    }
    case K::kConstant:
    case K::kLocalAddress:
        return true;
    case K::kGlobalAddress:
        return !query_->IsPointerRangeBase(value);
    default:
        return false;
    }
}

bool GoCseController::HasEnoughUses(const std::vector<GoCvmAdapter>& uses, bool moved) {
    int smallest = 0;
    for (const GoCvmAdapter& use : uses) {
        const GoDependentLoadCvm* load = use.Node() ? use.Node()->AsDependentLoad() : nullptr;
        int limit = load ? GoCseUseLimit(static_cast<uint32_t>(load->Weight())) : 1;
        smallest = smallest == 0 ? limit : std::min(smallest, limit);
    }
    if (static_cast<int>(uses.size()) < smallest)
        return true;
    return uses.size() == 1 && (uses.front().Kind() == K::kDependentLoad || !moved);
}

void GoInductionControllerImpl::Reset() {
    counts_.clear();
    candidates_.clear();
    candidateCount_ = 0;
}

void GoInductionControllerImpl::AddCandidate(GoCvmAdapter candidate, uintptr_t value) {
    PaType* type = candidate.Type();
    GeCheck(type && type->AsData(), "Expression must have a data type!");
    if (!type || !type->AsData())
        return;
    ++counts_[type->Serial()];
    ++candidateCount_;
    candidates_.emplace_back(type, value);
}

std::pair<PaType*, uintptr_t> GoInductionControllerImpl::Choose() {
    if (candidates_.empty())
        return {nullptr, 0};
    auto best = candidates_.front();
    for (size_t i = 1; i < candidates_.size(); ++i) {
        const auto& candidate = candidates_[i];
        uint64_t size = candidate.first->Size();
        uint64_t bestSize = best.first->Size();
        if (size == bestSize ? counts_[candidate.first->Serial()] > counts_[best.first->Serial()]
                             : size < bestSize)
            best = candidate;
    }
    return best;
}

bool GoUnrollController::CountOperator(PaType* type) {
    ++operators_;
    return !(type && type->AsFloat());
}

bool GoUnrollController::CountLoad(bool linear, bool invariant) {
    ++loads_;
    flaggedSeen_ |= linear ? 1 : 0;
    return linear || invariant;
}

bool GoUnrollController::CountStore(bool linear, bool invariant) {
    ++stores_;
    flaggedSeen_ |= linear ? 1 : 0;
    return linear || invariant;
}

bool GoUnrollController::CountCall() {
    ++calls_;
    return true;
}

bool GoUnrollController::CountSelfUpdate() {
    ++selfUpdates_;
    return true;
}

int32_t GoUnrollController::Factor() {
    int32_t total = Total();
    int32_t budget = budget_;
    int32_t factor = flag_ ? factor_ : factor_ + 1;
    // Nothing counted or no copy allowed: the loop stays as it is.
    if (total <= 0 || factorLimit_ < 1 || factor < 1)
        return 0;
    if (budget / 2 < total)
        return 0;
    int32_t room = std::min(budget / total, factorLimit_);
    if (room >= factor) {
        fullFactor_ = 1;
        return factor - 1;
    }
    for (int32_t d = room; d >= 2; --d) {
        if (factor % d == 0)
            return MayPartlyUnroll() ? d - 1 : 0;
    }
    budget -= total;
    budgetShrunk_ = 1;
    --factor;
    room = std::min(budget / total, factorLimit_);
    if (room >= factor) {
        fullFactor_ = 1;
        return std::max(factor - 1, 0);
    }
    if (!MayPartlyUnroll() || room < 2)
        return 0;
    if (factor % room == 0)
        return room - 1;
    for (int32_t d = room - 1; d >= 2; --d) {
        if (factor % d == 0)
            return d - 1;
    }
    return 0;
}

int32_t GoUnrollController::SuggestPeel() const {
    bool fits = 4 * (operators_ + loads_ + stores_ + selfUpdates_) < budget_;
    return calls_ == 0 && flaggedSeen_ && factorLimit_ > 2 && fits ? 2 : 0;
}
