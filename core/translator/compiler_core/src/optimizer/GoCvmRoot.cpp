// Statement roots, statement lists, synchronisation roots and the records of
// inlined call bodies.

#include "optimizer/GoCvmRoot.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoVar.h"
#include "parser/DiStatement.h"

#include <algorithm>
#include <set>
#include <vector>

GoEnterCvm::~GoEnterCvm() {
    delete sync_;
}

GoLabelCvm::~GoLabelCvm() {
    head_.RetargetAll(nullptr);
}

GoLabelCvm::LinkIterator GoLabelCvm::LinksBegin() {
    GoLink* first = head_.Next();
    return LinkIterator{first == &head_ ? nullptr : first, &head_};
}

GoCvm* GoLabelCvm::LinksNext(LinkIterator& iterator) {
    if (!iterator.current)
        return nullptr;
    GoLink* next = iterator.current->Next();
    iterator.current = next == iterator.head ? nullptr : next;
    return iterator.current ? static_cast<GoUseDef*>(iterator.current)->Owner() : nullptr;
}

bool GoLabelCvm::LinksOwnerDiffers(const LinkIterator& iterator, const GoCvm* owner) const {
    if (!iterator.current)
        return owner != nullptr;
    return static_cast<GoUseDef*>(iterator.current)->Owner() != owner;
}

GoSyncCvm::GoSyncCvm(int32_t kind, DiStatement* statement, GoSyncInlineCallCvm* record)
    : GoRootCvm(kind), statement_(statement), record_(record) {
    if (!record_)
        return;
    if (statement_ && statement_->IsContinuation())
        record_->SetContinuation(this);
    else
        record_->syncs_.insert(this);
}

GoSyncCvm::~GoSyncCvm() {
    GoSyncInlineCallCvm* record = record_;
    if (!record)
        return;
    record_ = nullptr;
    if (record->continuation_ == this) {
        // The end of an inlined body takes its record with it.
        record->continuation_ = nullptr;
        delete record;
    } else {
        record->syncs_.erase(this);
    }
}

void GoSyncInlineCallCvm::SetContinuation(GoSyncCvm* root) {
    if (root == continuation_) {
        if (root)
            root->record_ = this;
        return;
    }
    // Every root that names this record stays known to it, so that deleting
    // either side leaves no dangling pointer: a replaced continuation stays a
    // synchronisation root of the body, and the new one leaves the record
    // that knew it before.
    if (continuation_)
        syncs_.insert(continuation_);
    continuation_ = root;
    if (!root)
        return;
    GoSyncInlineCallCvm* before = root->record_;
    if (before && before != this && before->continuation_ == root)
        before->continuation_ = nullptr;
    if (before)
        before->syncs_.erase(root);
    root->record_ = this;
}

GoSyncInlineCallCvm::~GoSyncInlineCallCvm() {
    std::set<GoSyncCvm*> syncs;
    syncs.swap(syncs_);
    for (GoSyncCvm* sync : syncs) {
        sync->record_ = nullptr;
        delete sync;
    }
    if (GoSyncCvm* continuation = continuation_) {
        continuation_ = nullptr;
        continuation->record_ = nullptr;
        delete continuation;
    }
    for (GoCallCvm* call : calls_) {
        call->callPoint_ = nullptr;
        call->record_ = nullptr;
    }
    calls_.clear();
}

GoRootExprCvm::GoRootExprCvm(int32_t kind, GoExprCvm* expression) : GoRootCvm(kind) {
    if (!expression)
        return;
    if (expression->IsAttached()) {
        expression->AttachToParent(this);
        return;
    }
    expression_ = expression;
    expression->AttachToParent(this);
}

GoRootExprCvm::~GoRootExprCvm() {
    if (GoExprCvm* expression = expression_) {
        expression_ = nullptr;
        expression->parent_ = nullptr;
        delete expression;
    }
}

GoCvm* GoRootExprCvm::FirstLeaf() {
    return expression_ ? expression_->FirstLeaf() : nullptr;
}

const GoCvm* GoRootExprCvm::FirstLeaf() const {
    return expression_ ? expression_->FirstLeaf() : nullptr;
}

GoVar* GoRootExprCvm::IndirectVariable() const {
    const GoIndExprCvm* access = expression_ ? expression_->AsIndExpr() : nullptr;
    return access ? access->Variable() : nullptr;
}

uint32_t GoRootExprCvm::IndirectVariableNumber() const {
    const GoIndExprCvm* access = expression_ ? expression_->AsIndExpr() : nullptr;
    return access ? access->VariableNumber() : 0;
}

PaType* GoRootExprCvm::IndirectVariableType() const {
    GoVar* variable = IndirectVariable();
    return variable ? variable->Type() : nullptr;
}

int GoRootExprCvm::ExpressionComplexity() const {
    return expression_ ? expression_->Complexity() : 0;
}

GoJumpCvm::GoJumpCvm(int32_t kind, GoLabelCvm* target, GoExprCvm* condition)
    : GoRootExprCvm(kind, condition), link_(this) {
    if (target)
        link_.LinkTo(target);
}

void GoJumpCvm::SetTarget(GoLabelCvm* label) {
    link_.Unlink();
    if (label)
        link_.LinkTo(label);
}

// Statement lists.

void GoCvmList::IteratorNext(Iterator& iterator) const {
    if (!iterator.current)
        return;
    GoRootCvm* next = iterator.current->Next();
    iterator.current = next == first_ ? nullptr : next;
}

void GoCvmList::IteratorPrev(Iterator& iterator) const {
    if (!iterator.current)
        iterator.current = Last();
    else if (iterator.current == first_)
        iterator.current = nullptr;
    else
        iterator.current = iterator.current->Prev();
}

GoRootCvm* GoCvmList::Insert(GoRootCvm* root) {
    if (root->IsAttached())
        GoCvm::Report("GoCvmList::Insert", "CVM already inserted");
    return root;
}

void GoCvmList::PushBack(GoRootCvm* root) { InsertBefore(End(), root); }

void GoCvmList::InsertBefore(const Iterator& iterator, GoRootCvm* root) {
    if (iterator.list != this) {
        GoCvm::Report("GoCvmList::InsertBefore", "Iterator into wrong list");
        return;
    }
    if (root->IsAttached() || root == first_) {
        Insert(root);
        return;
    }
    if (!first_)
        first_ = root;
    else
        root->InsertBefore(iterator.current ? iterator.current : first_);
}

void GoCvmList::Append(GoCvmList& source, Iterator& from, const Iterator& to) {
    if (from.list != &source || to.list != &source) {
        GoCvm::Report("GoCvmList::Append", "Iterator into wrong list");
        return;
    }
    GoRootCvm* begin = from.current;
    if (!begin || begin == to.current)
        return;
    GoRootCvm* end = to.current ? to.current->prev_ : source.Last();
    if (begin == source.first_)
        source.first_ = to.current;
    // Cut [begin, end] out of the source's ring and close it on itself.
    GoRootCvm* before = begin->prev_;
    GoRootCvm* after = end->next_;
    if (after != begin) {
        before->next_ = after;
        after->prev_ = before;
        begin->prev_ = end;
        end->next_ = begin;
    }
    if (!first_)
        first_ = begin;
    else
        GoRootCvm::SpliceAfter(first_->prev_, begin);
    from.list = this;
}

void GoCvmList::Delete(Iterator& iterator) {
    if (iterator.list != this) {
        GoCvm::Report("GoCvmList::Delete", "Iterator into wrong list");
        return;
    }
    GoRootCvm* root = iterator.current;
    if (!root)
        return;
    if (root == first_)
        first_ = root->next_ == root ? nullptr : root->next_;
    root->Unlink();
    delete root;
    iterator.current = nullptr;
}

void GoCvmList::TakeAll(GoCvmList& other) {
    if (!other.first_ || &other == this)
        return;
    if (!first_)
        first_ = other.first_;
    else
        GoRootCvm::SpliceAfter(first_->prev_, other.first_);
    other.first_ = nullptr;
}

void GoCvmList::DeleteRange(GoRootCvm* from, GoRootCvm* to) {
    GoRootCvm* before = from->prev_;
    GoRootCvm* after = to->next_;
    bool whole = after == from;
    if (from == first_)
        first_ = whole ? nullptr : after;
    if (!whole) {
        before->next_ = after;
        after->prev_ = before;
        from->prev_ = to;
        to->next_ = from;
    }
    // Deleting a root can delete others of the range (a dependent store goes
    // with its last load), so the walk holds on to a root of its own.
    GoRootConcreteCvm sentinel(GoCvm::kExit);
    GoRootCvm::SpliceAfter(from, &sentinel);
    while (sentinel.next_ != &sentinel)
        delete sentinel.next_;
}

void GoCvmList::Clear() {
    if (first_)
        DeleteRange(first_, Last());
    first_ = nullptr;
}

namespace {

// The roots that deleting the synchronisation root takes with it.
void CollectDoomed(GoSyncCvm* sync, std::set<GoRootCvm*>& doomed) {
    if (!doomed.insert(sync).second)
        return;
    GoSyncInlineCallCvm* record = sync->Record();
    if (record && record->Continuation() == sync)
        CollectDoomed(record, doomed);
    if (GoSyncInlineCallCvm* start = sync->AsSyncInlineCall()) {
        for (GoSyncCvm* member : start->Syncs())
            CollectDoomed(member, doomed);
        if (start->Continuation())
            CollectDoomed(start->Continuation(), doomed);
    }
}

bool IsContinuationSync(const GoRootCvm* root) {
    const GoSyncCvm* sync = root->AsSync();
    return sync && sync->Statement() && sync->Statement()->IsContinuation();
}

} // namespace

void GoCvmList::RemoveInlineSyncs() {
    std::vector<GoSyncCvm*> candidates;
    for (Iterator it = Begin(); it.current; IteratorNext(it)) {
        GoSyncCvm* sync = it.current->AsSync();
        if (sync && (sync->AsSyncInlineCall() || IsContinuationSync(sync)))
            candidates.push_back(sync);
    }
    std::set<GoRootCvm*> gone;
    for (GoSyncCvm* sync : candidates) {
        if (gone.count(sync))
            continue;
        CollectDoomed(sync, gone);
        delete sync;
    }
}

GoSyncCvm* GoSyncInlineCallCvm::EnclosingRecord(GoRootCvm* root) {
    // What a synchronisation root met on the way back stands for.
    auto standsFor = [](GoSyncCvm* sync) -> GoSyncCvm* {
        if (IsContinuationSync(sync) && sync->Record())
            return sync->Record();
        return sync;
    };
    GoBasicBlock* block = root->Block();
    if (!block) {
        for (GoRootCvm* r = root->Prev(); r != root; r = r->Prev()) {
            if (GoSyncCvm* sync = r->AsSync())
                return standsFor(sync);
        }
        return nullptr;
    }
    std::vector<GoSyncCvm*> found;
    std::set<GoBasicBlock*> visited{block};
    std::vector<std::pair<GoBasicBlock*, GoRootCvm*>> work{{block, root}};
    while (!work.empty()) {
        auto [current, from] = work.back();
        work.pop_back();
        GoRootCvm* first = current->First();
        GoSyncCvm* hit = nullptr;
        // Back from `from` (exclusive; a whole block when from is null).
        for (GoRootCvm* r = from ? (from == first ? nullptr : from->Prev()) : current->Last(); r;
             r = r == first ? nullptr : r->Prev()) {
            if (GoSyncCvm* sync = r->AsSync()) {
                hit = sync;
                break;
            }
        }
        if (hit) {
            GoSyncCvm* object = standsFor(hit);
            if (std::find(found.begin(), found.end(), object) == found.end())
                found.push_back(object);
            continue;
        }
        GoLabelCvm* label = first ? first->AsLabel() : nullptr;
        if (!label)
            continue;
        GoLabelCvm::LinkIterator links = label->LinksBegin();
        for (GoLink* link = links.current; link; link = links.current) {
            GoCvm* owner = static_cast<GoUseDef*>(link)->Owner();
            GoBasicBlock* predecessor = owner ? owner->Block() : nullptr;
            if (predecessor && visited.insert(predecessor).second)
                work.push_back({predecessor, nullptr});
            label->LinksNext(links);
        }
    }
    if (found.size() == 1)
        return found.front();
    // Keep the candidates that no other candidate dominates.
    std::vector<GoSyncCvm*> kept;
    for (GoSyncCvm* candidate : found) {
        bool dominated = false;
        for (GoSyncCvm* other : found) {
            if (other != candidate && other->Block() != candidate->Block() &&
                GoBasicBlock::Dominates(other->Block(), candidate->Block()))
                dominated = true;
        }
        if (!dominated)
            kept.push_back(candidate);
    }
    return kept.size() == 1 ? kept.front() : nullptr;
}

void GoSyncInlineCallCvm::MergeSyncs(GoCvmList& list, GoRootCvm* position) {
    GoRootCvm* first = list.First();
    if (!first || !position)
        return;
    std::set<GoRootCvm*> leading;
    GoRootCvm* end = first;
    while (end->AsSync()) {
        leading.insert(end);
        end = end->Next();
        if (end == first)
            return; // nothing but synchronisation roots
    }
    // Deletes the root; moves the position off the roots that go with it.
    auto remove = [&](GoSyncCvm* sync) {
        std::set<GoRootCvm*> doomed;
        CollectDoomed(sync, doomed);
        while (doomed.count(position) && position != end)
            position = position->Next();
        for (GoRootCvm* root : doomed)
            leading.erase(root);
        delete sync;
    };
    // Remove the inlined-call starts and continuation roots that came along.
    for (bool again = true; again;) {
        again = false;
        for (GoRootCvm* r = position; r != end; r = r->Next()) {
            GoSyncCvm* sync = r->AsSync();
            if (sync && !leading.count(sync) &&
                (sync->AsSyncInlineCall() || IsContinuationSync(sync))) {
                remove(sync);
                again = true;
                break;
            }
        }
    }
    // Fold each remaining synchronisation root into the one that encloses it.
    for (;;) {
        GoSyncCvm* found = nullptr;
        for (GoRootCvm* r = position; r != end; r = r->Next()) {
            GoSyncCvm* sync = r->AsSync();
            if (sync && !leading.count(sync)) {
                found = sync;
                break;
            }
        }
        if (!found)
            return;
        GoSyncCvm* enclosing = EnclosingRecord(found);
        if (!enclosing)
            return;
        while (IsContinuationSync(enclosing)) {
            GoSyncInlineCallCvm* record = enclosing->Record();
            GoSyncCvm* next = record ? EnclosingRecord(record) : nullptr;
            remove(enclosing);
            if (!next)
                return;
            enclosing = next;
        }
        if (enclosing->AsSyncInlineCall()) {
            remove(enclosing);
        } else {
            enclosing->SetStatement(MakeCompound(enclosing->Statement(), found->Statement()));
            remove(found);
        }
    }
}

void GoDeleteTrees(GoRootCvm* ring, GoExprCvm* tree) {
    // A statement expression owns neither its statements nor its result:
    // find them all first (they nest), then free the trees, then them.
    std::vector<GoRootCvm*> rings;
    std::vector<GoExprCvm*> results;
    std::vector<const GoCvm*> pending;
    auto pushRing = [&pending](GoRootCvm* first) {
        for (GoRootCvm* root = first; root; root = root->NextIn(first))
            pending.push_back(root);
    };
    pushRing(ring);
    if (tree)
        pending.push_back(tree);
    while (!pending.empty()) {
        const GoCvm* node = pending.back();
        pending.pop_back();
        const GoExprCvm* expr = node->AsExpr();
        if (const GoStmtExprCvm* held = expr ? expr->AsStmtExpr() : nullptr) {
            if (held->Statements()) {
                rings.push_back(held->Statements());
                pushRing(held->Statements());
            }
            if (held->Result())
                results.push_back(held->Result());
        }
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
    }
    GoCvmList(ring).Clear();
    delete tree;
    for (GoRootCvm* first : rings)
        GoCvmList(first).Clear();
    for (GoExprCvm* result : results)
        delete result;
}
