// Two stages of the common-subexpression elimination around its candidate
// search: accesses through one pointer at nearby constant offsets are
// rewritten to share one base address (pointer ranges), and constant classes
// of one numeric value are offered to the controller for merging.

#include "optimizer/scalar/GoGcse.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/SsValue.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>

namespace {

using K = GoCvmConstants;

} // namespace

// ---------------------------------------------------------------------------
// Constant classes

void GoGcseImpl::MergeConstantClasses() {
    // Keyed by the type's byte property and the value in the unsigned type
    // of its kind.
    struct Key {
        int property;
        uint64_t value;
        bool operator<(const Key& other) const {
            if (property != other.property)
                return property < other.property;
            return value < other.value;
        }
    };
    auto bitsOf = [](const SsValue& value) {
        return uint64_t{value.ToWord(0)} | (uint64_t{value.ToWord(1)} << 32);
    };
    std::map<Key, SsValue> values;
    struct Group {
        PaType* signedType = nullptr;
        PaType* unsignedType = nullptr;
    };
    std::map<Key, std::vector<uint32_t>> entries;
    std::map<int, Group> groups;
    std::vector<uint32_t> nullPointers;
    for (auto& [number, nodes] : constantClasses_) {
        if (nodes.empty())
            continue;
        GoConstCvm* constant = nodes.front()->AsConst();
        PaType* type = constant ? constant->Type() : nullptr;
        if (!type)
            continue;
        if (type->AsInteger()) {
            PaType* unsignedType = type->UnsignedInteger();
            if (!unsignedType || !unsignedType->SsType())
                continue;
            SsValue value = constant->Value().ConvertTo(unsignedType->SsType());
            value.ClearOverflow();
            int property = type->SsTypeByteProperty();
            Key key{property, bitsOf(value)};
            entries[key].push_back(number);
            values.emplace(key, value);
            Group& group = groups[property];
            group.signedType = type->SignedInteger();
            group.unsignedType = unsignedType;
        } else if (type->AsPointer() && constant->Value().IsZero()) {
            nullPointers.push_back(number);
        }
    }
    for (uint32_t number : nullPointers) {
        PaType* type = constantClasses_[number].front()->Type();
        int property = type->SsTypeByteProperty();
        auto group = groups.find(property);
        if (group == groups.end())
            continue;
        auto entry = entries.find(Key{property, 0});
        if (entry != entries.end())
            entry->second.push_back(number);
    }
    for (auto& [key, classes] : entries)
        if (classes.size() > 1)
            OfferConstantPairs(classes);
    // The same value in the types of the other properties.
    for (auto& [key, classes] : entries) {
        std::vector<uint32_t> together = classes;
        for (auto& [property, group] : groups) {
            if (property <= key.property)
                continue;
            for (PaType* type : {group.signedType, group.unsignedType}) {
                if (!type || !type->SsType())
                    continue;
                SsValue converted = values.at(key).ConvertTo(type->SsType());
                if (converted.Flags() != 0)
                    continue;
                SsValue back = converted.ConvertTo(group.unsignedType->SsType());
                back.ClearOverflow();
                auto other = entries.find(Key{property, bitsOf(back)});
                if (other == entries.end())
                    continue;
                for (uint32_t number : other->second)
                    if (std::find(together.begin(), together.end(), number) == together.end())
                        together.push_back(number);
            }
        }
        if (together.size() > classes.size() && together.size() >= 2)
            OfferConstantPairs(together);
    }
}

void GoGcseImpl::OfferConstantPairs(std::vector<uint32_t>& classes) {
    for (size_t i = 0; i < classes.size(); ++i) {
        for (size_t j = i + 1; j < classes.size();) {
            if (TryMergeConstantClasses(classes[i], classes[j]))
                classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

bool GoGcseImpl::TryMergeConstantClasses(uint32_t first, uint32_t second) {
    auto a = constantClasses_.find(first);
    auto b = constantClasses_.find(second);
    if (a == constantClasses_.end() || b == constantClasses_.end() || a->second.empty() ||
        b->second.empty())
        return false;
    if (!controller_->MergesConstants(GoCvmAdapter(a->second.front()),
                                      GoCvmAdapter(b->second.front())))
        return false;
    for (GoExprCvm* node : b->second) {
        node->SetMark(first);
        a->second.push_back(node);
        Candidate& entry = candidates_[first];
        entry.valueNumber = first;
        entry.occurrences.push_back(node);
    }
    constantClasses_.erase(b);
    candidates_.erase(second);
    return true;
}

// ---------------------------------------------------------------------------
// Pointer ranges

void GoGcseImpl::CollectPointerRanges(GoExprCvm* expression) {
    // Post order, leaving out the expression itself.
    std::vector<std::pair<GoExprCvm*, bool>> stack{{expression, false}};
    while (!stack.empty()) {
        auto [node, expanded] = stack.back();
        if (!expanded) {
            stack.back().second = true;
            if (node->Op2())
                stack.push_back({node->Op2(), false});
            if (node->Op1())
                stack.push_back({node->Op1(), false});
            continue;
        }
        stack.pop_back();
        if (node == expression)
            continue;
        GoCvm* parent = node->Parent();
        int32_t parentKind = parent ? parent->Kind() : -1;
        switch (node->Kind()) {
        case K::kVarAddr: {
            GoVarAddrCvm* address = node->AsVarAddr();
            if (parentKind == K::kPtrAdd || parentKind == K::kFCall ||
                parentKind == K::kThunkCall || !node->AsVarAddrWithFlag(0))
                break;
            if (address->Cluster())
                clusterMembers_[node->Type()->Parst()].emplace(address->Offset(), address);
            else if (node->Mark())
                pointerClasses_[node->Mark()].push_back(node);
            break;
        }
        case K::kLoad:
            if ((node->Op1() && node->Op1()->AsVarAddrWithFlag(1)) || parentKind == K::kPtrAdd)
                break;
            if (node->Mark())
                pointerClasses_[node->Mark()].push_back(node);
            break;
        case K::kPtrAdd:
            if (node->Op1() && node->Op1()->Mark() && node->Op2() && node->Op2()->AsConst())
                pointerClasses_[node->Op1()->Mark()].push_back(node);
            break;
        default:
            break;
        }
    }
}

bool GoGcseImpl::DescribeAddress(GoExprCvm* node, AddressDescriptor& out) {
    out = AddressDescriptor();
    GoCvm* start = node;
    if (node->Kind() == K::kPtrAdd) {
        const GoConstCvm* constant = node->Op2() ? node->Op2()->AsConst() : nullptr;
        out.offset = constant ? static_cast<int32_t>(constant->Value().ToWord(0)) : 0;
        GoExprCvm* base = node->Op1();
        if (base && base->Kind() == K::kLoad && base->Op1())
            out.base = base->Op1()->Mark();
    } else if (node->Kind() == K::kLoad) {
        out.base = node->Op1() ? node->Op1()->Mark() : 0;
        start = node->Parent();
    }
    GoExprCvm* access = nullptr;
    GoCvm* previous = start == node ? nullptr : node;
    // Up from the start to the access that uses the address.
    for (GoCvm* walk = start; walk;) {
        if (walk->AsRoot())
            return false;
        int32_t kind = walk->Kind();
        if (walk != node && (kind == K::kLoad || kind == K::kStore)) {
            if (kind == K::kStore && walk->Op2() == previous)
                return false;
            access = walk->AsExpr();
            break;
        }
        previous = walk;
        walk = walk->Parent();
    }
    if (!access || !access->Type() || access->Type()->AsStruct())
        return false;
    out.range = targetControl_ ? targetControl_->IndirectOffsetRangeOf(GoCvmAdapter(access)) : 0;
    out.alignment = static_cast<int32_t>(access->Type()->Alignment());
    return true;
}

void GoGcseImpl::RewriteAddPtrExpressions() {
    const char* location = "RewriteAddPtrExpressions";
    for (auto& [number, nodes] : pointerClasses_) {
        struct Described {
            AddressDescriptor descriptor;
            GoExprCvm* node;
        };
        std::vector<Described> described;
        std::map<std::pair<uint32_t, int32_t>, GoExprCvm*> firstAt;
        for (GoExprCvm* node : nodes) {
            AddressDescriptor d;
            if (!DescribeAddress(node, d))
                continue;
            described.push_back({d, node});
            firstAt.emplace(std::make_pair(d.base, d.offset), node);
        }
        if (described.empty())
            continue;
        std::vector<AddressDescriptor> order;
        for (const Described& d : described)
            order.push_back(d.descriptor);
        std::stable_sort(order.begin(), order.end());
        auto isLocalAddress = [](const GoExprCvm* e) {
            return e && e->AsVarAddr() && e->AsVarAddr()->Variable() &&
                   e->AsVarAddr()->Variable()->IsLocal();
        };
        size_t at = 0;
        const AddressDescriptor& lead = order.front();
        if (lead.offset == 0) {
            size_t run = 1;
            bool allLocal = true;
            while (run < order.size() && order[run].base == lead.base &&
                   order[run].offset < order[run].range)
                ++run;
            for (size_t i = 0; i < run; ++i) {
                GoExprCvm* first = firstAt[{order[i].base, order[i].offset}];
                if (!isLocalAddress(first ? first->Op1() : nullptr))
                    allLocal = false;
            }
            if (!allLocal)
                rangeBases_.insert(number);
            at = run;
        } else {
            GoExprCvm* firstNode = nodes.front();
            GoExprCvm* baseExpression =
                firstNode->Kind() == K::kPtrAdd ? firstNode->Op1() : firstNode;
            bool stop = false;
            size_t run = 0;
            while (run < order.size() && !stop) {
                uint32_t base = order[run].base;
                size_t end = run;
                while (end < order.size() && order[end].base == base &&
                       order[end].range >= order[end].offset)
                    ++end;
                if (end == run)
                    break;
                const GoExprCvm* address = baseExpression ? baseExpression->Op1() : nullptr;
                if (baseExpression && baseExpression->Kind() == K::kLoad && address &&
                    address->AsVarAddr() && address->AsVarAddr()->Variable() &&
                    address->AsVarAddr()->Variable()->IsLocal() &&
                    !address->AsVarAddr()->Variable()->MayBeAliased(false)) {
                    stop = true;
                    break;
                }
                if (baseExpression && baseExpression->Mark())
                    rangeBases_.insert(baseExpression->Mark());
                run = end;
                if (end < order.size() && order[end].base == base)
                    break;
            }
            at = run;
        }
        // Groups: offsets within reach of the group's first, at multiples of
        // the alignment, address from the group's first.
        std::map<std::pair<uint32_t, int32_t>, int32_t> relative;
        while (at < order.size()) {
            const AddressDescriptor& head = order[at];
            size_t next = at + 1;
            while (next < order.size() && order[next].base == head.base) {
                uint32_t distance = static_cast<uint32_t>(order[next].offset - head.offset);
                int32_t alignment = std::max(order[next].alignment, 1);
                if (distance >= static_cast<uint32_t>(order[next].range) ||
                    distance % static_cast<uint32_t>(alignment) != 0)
                    break;
                if (order[next].offset != head.offset)
                    relative[{order[next].base, order[next].offset}] = head.offset;
                ++next;
            }
            at = next;
        }
        for (const Described& d : described) {
            auto noted = relative.find({d.descriptor.base, d.descriptor.offset});
            if (noted == relative.end())
                continue;
            int32_t t = noted->second;
            auto found = firstAt.find({d.descriptor.base, t});
            if (found == firstAt.end()) {
                MsConsole::Instance().ReportInternalError(location, "bad offset");
                continue;
            }
            GoExprCvm* e = found->second;
            GoExprCvm* n = d.node;
            if (e == n || !e->Op1())
                continue;
            PaType* offsetType = n->Op2() ? n->Op2()->Type() : nullptr;
            if (n->Kind() == K::kPtrAdd && n->Op1() && n->Op1()->Equals(e->Op1()) && offsetType) {
                rangeBases_.insert(e->Mark());
                GoExprCvm* base = e->Clone(maker_);
                base->SetMark(e->Mark());
                uint32_t delta = static_cast<uint32_t>(d.descriptor.offset - t);
                GoExprCvm* offset = constEval_->NewConstant(
                    delta, static_cast<int32_t>(delta) < 0 ? 0xffffffffu : 0, offsetType);
                replaced_.emplace_back(static_cast<GoExprCvm*>(n->Op1()->CutSelf()));
                replaced_.emplace_back(static_cast<GoExprCvm*>(n->Op2()->CutSelf()));
                base->PasteUnder(n, 1);
                offset->PasteUnder(n, 2);
                rangeNodes_.insert(base);
            } else if (e->Op1()->Equals(n) && e->Op2()) {
                rangeBases_.insert(e->Mark());
                GoExprCvm* inner = e->Clone(maker_);
                inner->SetMark(e->Mark());
                GoExprCvm* outer = e->Clone(maker_);
                uint32_t delta = static_cast<uint32_t>(d.descriptor.offset - t);
                GoExprCvm* offset = constEval_->NewConstant(
                    delta, static_cast<int32_t>(delta) < 0 ? 0xffffffffu : 0, e->Op2()->Type());
                delete outer->Op1()->CutSelf();
                delete outer->Op2()->CutSelf();
                inner->PasteUnder(outer, 1);
                offset->PasteUnder(outer, 2);
                outer->SetMark(n->Mark());
                replaced_.emplace_back(static_cast<GoExprCvm*>(n->ReplaceWith(outer)));
                rangeNodes_.insert(outer);
            }
        }
    }
    // Static clusters: members within reach of the cluster's base address
    // from it.
    if (targetControl_ && targetControl_->Control().UsesStaticClustering()) {
        for (auto& [parst, members] : clusterMembers_) {
            GoVarAddrCvm* base = nullptr;
            int32_t baseOffset = 0;
            for (auto& [offset, member] : members) {
                GoCvm* user = member;
                while (user->Parent() && user->Parent()->Kind() == K::kPtrAdd)
                    user = user->Parent();
                int32_t range = targetControl_->IndirectOffsetRangeOf(GoCvmAdapter(user));
                PaType* offsetType = member->Type()->PointerIndexType();
                if (base && offset - baseOffset < range && offsetType) {
                    GoExprCvm* address = base->Clone(maker_);
                    address->SetMark(base->Mark());
                    uint32_t delta = static_cast<uint32_t>(offset - baseOffset);
                    GoExprCvm* sum = GoCvm::NewPointerAdd(
                        address, constEval_->NewConstant(delta, 0, offsetType));
                    sum->SetMark(member->Mark());
                    rangeBases_.insert(base->Mark());
                    replaced_.emplace_back(static_cast<GoExprCvm*>(member->ReplaceWith(sum)));
                    continue;
                }
                base = member;
                baseOffset = offset;
            }
        }
        clusterMembers_.clear();
    }
}

bool GoGcseImpl::AddressDescriptor::operator<(const AddressDescriptor& other) const {
    if (base != other.base)
        return base < other.base;
    if (offset != other.offset)
        return offset < other.offset;
    if (range != other.range)
        return range < other.range;
    return alignment < other.alignment;
}

