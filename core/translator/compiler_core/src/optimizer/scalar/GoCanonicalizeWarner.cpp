// The evaluation-order checker: per statement, the memory accesses are
// grouped by address; within a group each write is placed under the nearest
// node that orders its operands (a call, comma, conditional, logical and,
// logical or), and the members governed by one such node must follow each
// other.
// Volatile accesses are checked the same way across all groups.

#include "optimizer/scalar/GoCanonicalizeWarner.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoSequencePoints.h"
#include "parser/DiSourcePosition.h"
#include "parser/DiStatement.h"

#include <algorithm>
#include <unordered_set>

namespace {

using Nodes = GoCanonicalizeWarner::Nodes;

// Stores and modifications of memory, bit fields included.
bool IsStoreOrModification(const GoCvm* node) {
    if (!node)
        return false;
    int32_t k = node->Kind();
    return (k >= GoCvm::kAddAssign && k <= GoCvm::kRemAssign) || k == GoCvm::kShrAssign ||
           k == GoCvm::kShlAssign || (k >= GoCvm::kAndAssign && k <= GoCvm::kXorAssign) ||
           k == GoCvm::kBitStore || k == GoCvm::kStore || k == GoCvm::kPtrAddAssign ||
           k == GoCvm::kPtrSubAssign || (k >= GoCvm::kBitAddAssign && k <= GoCvm::kBitXorAssign);
}

// The same without the plain stores.
bool IsReadModifyWrite(const GoCvm* node) {
    return IsStoreOrModification(node) && node->Kind() != GoCvm::kBitStore &&
           node->Kind() != GoCvm::kStore;
}

bool IsWrite(int32_t k) {
    return (k >= GoCvm::kAddAssign && k <= GoCvm::kRemAssign) || k == GoCvm::kShrAssign ||
           k == GoCvm::kShlAssign || (k >= GoCvm::kAndAssign && k <= GoCvm::kXorAssign) ||
           k == GoCvm::kBitStore || (k >= GoCvm::kStore && k <= GoCvm::kPtrSubAssign) ||
           (k >= GoCvm::kBitPostInc && k <= GoCvm::kBitXorAssign);
}

bool IsMemoryAccess(const GoCvm* node) {
    return node && node->AsIndExpr() && !node->AsCall();
}

bool IsVolatileAccess(const GoCvm* node) {
    return IsMemoryAccess(node) && node->OperandPointeeInfo();
}

bool Contains(const Nodes& nodes, const GoCvm* node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

const Nodes& OrderingOf(GoCanonicalizeWarner::Ordering& ordering, const GoCvm* node) {
    static const Nodes none;
    auto it = ordering.find(node);
    return it == ordering.end() ? none : it->second;
}

// The symbol of the variable an address starts from, down the first
// operands; null when it reaches none.
PaSymbol* GroupVariable(const GoCvm* address) {
    for (const GoCvm* node = address; node; node = node->Op1()) {
        if (const GoVarAddrCvm* variable = node->AsVarAddr())
            return variable->Symbol();
    }
    return nullptr;
}

// The walk behind SequenceParent: passed(p) for each node that orders its
// operands and is entered from a later operand, volatile(p) for each volatile
// access entered through its address.
template <class Passed, class Volatile>
GoCvm* Climb(GoCvm* start, const GoCvm* address, bool flag, Passed passed,
             Volatile volatileAccess) {
    GoCvm* c = start;
    for (;;) {
        GoCvm* p = c->Parent();
        if (!p || !p->AsExpr())
            return nullptr;
        switch (p->Kind()) {
        case GoCvm::kFCall:
        case GoCvm::kVCall:
            return p;
        case GoCvm::kComma:
        case GoCvm::kAlternatives:
        case GoCvm::kQMark:
        case GoCvm::kLogAnd:
        case GoCvm::kLogOr:
            if (c == p->Op1())
                return p;
            passed(p);
            break;
        default:
            if (c == p->Op1() && IsVolatileAccess(p))
                volatileAccess(p);
            if (flag && IsStoreOrModification(p)) {
                if (address) {
                    if (c == p->Op2() && p->Op1() && p->Op1()->Equals(address))
                        return p;
                } else if (c == p->Op2() && p->OperandPointeeInfo()) {
                    // Only the value stored is unordered with the access:
                    // the address is read before it.
                    return p;
                }
            }
            break;
        }
        c = p;
    }
}

} // namespace

void GoCanonicalizeWarner::Buckets::Add(GoCvm* parent, GoCvm* member) {
    auto [it, added] = members.try_emplace(parent);
    if (added)
        worklist.push_back(parent);
    if (member)
        it->second.push_back(member);
}

const Nodes& GoCanonicalizeWarner::Buckets::Of(const GoCvm* parent) const {
    static const Nodes none;
    auto it = members.find(parent);
    return it == members.end() ? none : it->second;
}

void GoCanonicalizeWarner::CollectInds(GoRootCvm* root, Groups& groups) {
    GoExprCvm* expression = root->AsRootExpr() ? root->AsRootExpr()->Expression() : nullptr;
    if (!expression)
        return;
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (!IsMemoryAccess(node) || node->Kind() == GoCvm::kVarMark ||
            node->Kind() == GoCvm::kBitOfValue || !node->Op1())
            continue;
        groups[node->Op1()].push_back(node);
    }
}

void GoCanonicalizeWarner::SortInds(const Nodes& group) {
    for (GoCvm* access : group) {
        int32_t k = access->Kind();
        if (IsWrite(k))
            writes_.push_back(access);
        else if (k == GoCvm::kLoad || k == GoCvm::kBitLoad)
            reads_.push_back(access);
        else
            GoCvm::Report("GoCanonicalizeWarner::SortInds", "Illegal CVM");
        if (access->OperandPointeeInfo())
            volatiles_.push_back(access);
    }
}

GoCvm* GoCanonicalizeWarner::SequenceParent(GoCvm* start, GoCvm* other, const GoCvm* address,
                                            bool flag, Ordering& ordering) {
    return Climb(
        start, address, flag, [&](GoCvm* p) { ordering[p].push_back(other); },
        [&](GoCvm* p) {
            // A volatile access through an address that holds other comes
            // after it.
            if (IsVolatileAccess(other))
                ordering[other].push_back(p);
        });
}

bool GoCanonicalizeWarner::CheckGroup(const Nodes& bucket, Ordering& ordering, bool flag) {
    Nodes s = bucket;
    while (s.size() > 1) {
        Nodes r = s;
        for (GoCvm* x : s) {
            const Nodes& after = OrderingOf(ordering, x);
            r.erase(std::remove_if(r.begin(), r.end(),
                                   [&](GoCvm* m) { return m != x && !Contains(after, m); }),
                    r.end());
        }
        if (r.size() != 1)
            break;
        s.erase(std::find(s.begin(), s.end(), r.front()));
    }
    if (flag && s.size() > 1) {
        for (size_t i = 0; i < s.size(); ++i) {
            for (size_t j = i + 1; j < s.size(); ++j) {
                if (!BitsDisjoint(s[i], s[j]))
                    return false;
            }
        }
        return true;
    }
    return s.size() == 1;
}

bool GoCanonicalizeWarner::BitsDisjoint(const GoCvm* a, const GoCvm* b) {
    const GoBitCvm* x = a ? a->AsBit() : nullptr;
    const GoBitCvm* y = b ? b->AsBit() : nullptr;
    if (!x || !y)
        return false;
    return x->BitOffset() + x->BitWidth() <= y->BitOffset() ||
           y->BitOffset() + y->BitWidth() <= x->BitOffset();
}

// Places the group's writes under their sequence parents; false when two of
// them are not ordered.
bool GoCanonicalizeWarner::CheckWrites(const GoCvm* address) {
    for (GoCvm* w : writes_)
        buckets_.Add(SequenceParent(w, w, nullptr, false, ordering_), w);
    for (size_t i = 0; i < buckets_.worklist.size(); ++i) {
        GoCvm* p = buckets_.worklist[i];
        if (!p)
            continue;
        GoCvm* q = SequenceParent(p, p, address, true, ordering_);
        next_[p] = q;
        buckets_.Add(q, IsStoreOrModification(p) ? nullptr : p);
    }
    for (GoCvm* parent : buckets_.worklist) {
        const Nodes& bucket = buckets_.Of(parent);
        if (bucket.size() > 1 && !CheckGroup(bucket, ordering_, true))
            return false;
    }
    return true;
}

void GoCanonicalizeWarner::Statement(GoRootCvm* root, const DiSourceRange& range) {
    volatiles_.clear();
    Groups groups;
    CollectInds(root, groups);
    for (const auto& [address, group] : groups) {
        reads_.clear();
        writes_.clear();
        SortInds(group);
        if (writes_.empty())
            continue;
        buckets_ = Buckets();
        next_.clear();
        settled_.clear();
        ordering_.clear();
        PaSymbol* variable = GroupVariable(address);
        if (!CheckWrites(address))
            GoReportModifiedTwice(range, variable);
        for (GoCvm* x : reads_) {
            if (!ReadIsOrdered(x)) {
                GoReportReadAndModified(range, variable);
                break;
            }
        }
    }
    CheckVolatiles(range);
    buckets_ = Buckets();
    ordering_.clear();
}

// Whether the read x of the group is ordered with every write that could
// change what it reads. The walk up from x records nothing in ordering_: the
// nodes it passes would only ever be asked about x, so they are kept for this
// read alone. The nodes known to be ordered with x (the sequence parents met
// and the nodes listed after them) are gathered only when a bucket on the way
// has members, so a read under no bucket costs one walk.
bool GoCanonicalizeWarner::ReadIsOrdered(GoCvm* x) {
    std::vector<GoCvm*> passed; // sequencing nodes x is evaluated after
    std::vector<GoCvm*> met;    // sequence parents met so far
    std::unordered_set<const GoCvm*> after, known;
    size_t passedDone = 0, metDone = 0;
    const GoCvm* own = x->Op1();
    auto up = [&](GoCvm* from) {
        return Climb(
            from, own, true, [&](GoCvm* p) { passed.push_back(p); }, [](GoCvm*) {});
    };
    GoCvm* f = x;
    for (;;) {
        f = up(f);
        while (f && f->Kind() == GoCvm::kAlternatives) {
            met.push_back(f);
            f = up(f);
        }
        if (IsStoreOrModification(f))
            return true;
        const Nodes& bucket = buckets_.Of(f);
        if (!bucket.empty()) {
            for (; passedDone < passed.size(); ++passedDone)
                after.insert(passed[passedDone]);
            for (; metDone < met.size(); ++metDone) {
                known.insert(met[metDone]);
                const Nodes& later = OrderingOf(ordering_, met[metDone]);
                known.insert(later.begin(), later.end());
            }
        }
        for (GoCvm* y : bucket) {
            if (after.count(y) || Contains(OrderingOf(ordering_, y), x) || known.count(y))
                continue;
            if (!BitsDisjoint(x, y))
                return false;
        }
        if (!f)
            return true;
        // From a bucket parent up, x meets the parents the writes met; when
        // each of their buckets holds only the parent below, x passes them.
        if (buckets_.members.count(f) && SettledAbove(f))
            return true;
        met.push_back(f);
    }
}

// Whether a read that has met the bucket parent p passes every bucket above
// it: each holds only the parent below it (which the read met too), up to a
// store, which ends the read's walk, or the top. Memoized along the chain.
bool GoCanonicalizeWarner::SettledAbove(GoCvm* p) {
    std::vector<GoCvm*> path;
    bool clean = true;
    for (GoCvm* n = p;;) {
        auto known = settled_.find(n);
        if (known != settled_.end()) {
            clean = known->second;
            break;
        }
        path.push_back(n);
        GoCvm* q = next_[n];
        if (IsStoreOrModification(q))
            break;
        // Reads check no bucket of an alternatives node.
        if (!q || q->Kind() != GoCvm::kAlternatives) {
            const Nodes& bucket = buckets_.Of(q);
            if (std::any_of(bucket.begin(), bucket.end(), [n](GoCvm* m) { return m != n; })) {
                clean = false;
                break;
            }
            if (!q)
                break;
        }
        n = q;
    }
    for (GoCvm* n : path)
        settled_[n] = clean;
    return clean;
}

void GoCanonicalizeWarner::CheckVolatiles(const DiSourceRange& range) {
    buckets_ = Buckets();
    ordering_.clear();
    for (GoCvm* v : volatiles_) {
        GoCvm* p = SequenceParent(v, v, nullptr, true, ordering_);
        if (IsReadModifyWrite(p) && IsVolatileAccess(p)) {
            GoReportVolatileOrder(range, nullptr);
            return;
        }
        buckets_.Add(p, v);
    }
    for (size_t i = 0; i < buckets_.worklist.size(); ++i) {
        GoCvm* p = buckets_.worklist[i];
        if (!p)
            continue;
        GoCvm* q = SequenceParent(p, p, nullptr, true, ordering_);
        if (IsReadModifyWrite(q) && IsVolatileAccess(q)) {
            GoReportVolatileOrder(range, nullptr);
            return;
        }
        buckets_.Add(q, IsStoreOrModification(p) ? nullptr : p);
    }
    for (GoCvm* parent : buckets_.worklist) {
        const Nodes& bucket = buckets_.Of(parent);
        if (bucket.size() > 1 && !CheckGroup(bucket, ordering_, false)) {
            GoReportVolatileOrder(range, nullptr);
            return;
        }
    }
}

void GoCanonicalizeWarner::Function(GoEnterCvm* entry) {
    DiSourceRange range;
    auto contextOf = [&](GoSyncCvm* sync) {
        DiStatement* statement = sync ? sync->Statement() : nullptr;
        range = statement ? statement->Extent() : DiSourceRange();
    };
    contextOf(entry->Sync());
    for (GoRootCvm* root = entry->Next(); root->Kind() != GoCvm::kEnter; root = root->Next()) {
        if (GoSyncCvm* sync = root->AsSync())
            contextOf(sync);
        else
            Statement(root, range);
    }
    Release();
}

void GoCanonicalizeWarner::Release() {
    volatiles_.clear();
    reads_.clear();
    writes_.clear();
    buckets_ = Buckets();
    next_.clear();
    settled_.clear();
    ordering_.clear();
}
