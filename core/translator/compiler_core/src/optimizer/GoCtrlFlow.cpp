// Basic blocks, their trees and the jump clean-ups.

#include "optimizer/GoCtrlFlow.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/loop/GoBlockOrder.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <map>

namespace {

bool IsConditionalJump(const GoRootCvm* root) {
    return root && (root->Kind() == GoCvm::kJumpIfTrue || root->Kind() == GoCvm::kJumpIfFalse);
}

bool IsGoto(const GoRootCvm* root) {
    return root && root->Kind() == GoCvm::kGoto;
}

// Takes the first root off the list.
GoRootCvm* PopFront(GoCvmList& list) {
    GoRootCvm* first = list.First();
    if (!first)
        return nullptr;
    GoRootCvm* next = first->Next();
    list.SetFirst(next == first ? nullptr : next);
    first->Unlink();
    return first;
}

void PushFront(GoCvmList& list, GoRootCvm* root) {
    GoRootCvm* first = list.First();
    if (first)
        root->InsertBefore(first);
    list.SetFirst(root);
}

// Takes the root out of the list it is in.
void Remove(GoCvmList& list, GoRootCvm* root) {
    if (list.First() == root)
        list.SetFirst(root->Next() == root ? nullptr : root->Next());
    root->Unlink();
}

void Put(GoBasicBlock* block, GoRootCvm* root) {
    block->PushBack(root);
    root->SetBlock(block);
}

// The statement before the block's last one; null when the last is the first.
GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->PrevIn(block->First()) : nullptr;
}

// A goto without a conditional jump before it.
bool EndsInPlainGoto(const GoBasicBlock* block) {
    return IsGoto(block->Last()) && !IsConditionalJump(BeforeLast(block));
}

GoBasicBlock* TargetBlock(const GoLabelCvm* label) {
    return label ? label->Block() : nullptr;
}

bool HasReferences(GoLabelCvm* label) {
    return !label->LinkHead()->IsAlone();
}

// Exactly one reference to the block's label, without counting them all.
bool HasOnePredecessor(const GoBasicBlock* block) {
    GoLabelCvm* label = block->Label();
    if (!label)
        return false;
    GoLink* head = label->LinkHead();
    return head->Next() != head && head->Next()->Next() == head;
}

bool HasSeveralPredecessors(const GoBasicBlock* block) {
    GoLabelCvm* label = block->Label();
    return label && HasReferences(label) && !HasOnePredecessor(block);
}

// 0: no effect of its own; 1: an effect; 2: an effect when the memory it
// reads or passes is volatile; -1: no expression node.
int EffectClass(int32_t kind) {
    switch (kind) {
    case GoCvm::kICall:
    case GoCvm::kFCall:
    case GoCvm::kVCall:
    case GoCvm::kThunkCall:
    case GoCvm::kBitStore:
    case GoCvm::kStore:
    case GoCvm::kAsm:
    case GoCvm::kDependentStore:
    case GoCvm::kDependentStoreMoved:
    case GoCvm::kVarMark:
    case GoCvm::kStmtExpr:
        return 1;
    case GoCvm::kBitLoad:
    case GoCvm::kArg:
    case GoCvm::kLoad:
    case GoCvm::kBitLoadSigned:
    case GoCvm::kDependentLoad:
    case GoCvm::kDependentLoadMoved:
        return 2;
    case GoCvm::kArgListEnd:
    case GoCvm::kShr:
    case GoCvm::kShl:
    case GoCvm::kAnd:
    case GoCvm::kOr:
    case GoCvm::kXor:
    case GoCvm::kPtrAdd:
    case GoCvm::kPtrSub:
    case GoCvm::kComma:
    case GoCvm::kPhi:
    case GoCvm::kMemberAddr:
    case GoCvm::kBitOfValue:
        return 0;
    default:
        break;
    }
    if (kind >= GoCvm::kNeg && kind <= GoCvm::kRem)
        return 0;
    if (kind >= GoCvm::kCast && kind <= GoCvm::kFuncAddr)
        return 0;
    if (kind == GoCvm::kVarAddr || (kind >= GoCvm::kAlternatives && kind <= GoCvm::kLogNot))
        return 0;
    // Compound assignments, increments and decrements, pointer and bit-field
    // assignments.
    if ((kind >= GoCvm::kAddAssign && kind <= GoCvm::kRemAssign) || kind == GoCvm::kShrAssign ||
        kind == GoCvm::kShlAssign || (kind >= GoCvm::kAndAssign && kind <= GoCvm::kXorAssign) ||
        (kind >= GoCvm::kPostInc && kind <= GoCvm::kPtrSubAssign) ||
        (kind >= GoCvm::kBitPostInc && kind <= GoCvm::kBitXorAssign))
        return 1;
    return -1;
}

bool TouchesVolatile(const GoCvm* node) {
    const GoExprCvm* expr = node->AsExpr();
    if (!expr)
        return false;
    if (expr->Type()->IsVolatile())
        return true;
    if (node->Kind() == GoCvm::kArg)
        return false;
    const GoExprCvm* address = expr->Op1();
    PaType* pointee = address ? address->Type()->ReferencedType() : nullptr;
    return pointee && pointee->IsVolatile();
}

} // namespace

bool GoHasSideEffects(const GoCvm* tree) {
    if (!tree)
        return false;
    for (const GoCvm* node = tree->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        int effect = EffectClass(node->Kind());
        if (effect < 0) {
            GeCheck(false, "Illegal operation in tree");
            return true;
        }
        if (effect == 1 || (effect == 2 && TouchesVolatile(node)))
            return true;
        if (node == tree)
            break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Tree nodes

GoBlockTree::~GoBlockTree() {
    std::vector<GoBlockTree*> pending;
    for (GoBlockTree* child = firstChild_; child; child = child->nextSibling_)
        pending.push_back(child);
    firstChild_ = nullptr;
    while (!pending.empty()) {
        GoBlockTree* node = pending.back();
        pending.pop_back();
        for (GoBlockTree* child = node->firstChild_; child; child = child->nextSibling_)
            pending.push_back(child);
        node->firstChild_ = nullptr;
        delete node;
    }
}

void GoBlockTree::AttachToParent(GoBlockTree* parent) {
    if (inserted_) {
        GoCvm::Report("GoBlockTree::attach_to_parent", "Already inserted");
        return;
    }
    parent_ = parent;
}

void GoBlockTree::InsertIntoParent() {
    if (inserted_ || !parent_) {
        GoCvm::Report("GoBlockTree::insert child", "Already inserted");
        return;
    }
    nextSibling_ = parent_->firstChild_;
    parent_->firstChild_ = this;
    inserted_ = 1;
}

void GoBlockTree::ReverseChildren() {
    GoBlockTree* reversed = nullptr;
    GoBlockTree* child = firstChild_;
    while (child) {
        GoBlockTree* next = child->nextSibling_;
        child->nextSibling_ = reversed;
        reversed = child;
        child = next;
    }
    firstChild_ = reversed;
}

void GoBlockTree::NumberSubtree() {
    int32_t order = 0;
    std::vector<GoBlockTree*> stack{this};
    while (!stack.empty()) {
        GoBlockTree* node = stack.back();
        stack.pop_back();
        node->order_ = order--;
        node->depth_ = node->parent_ ? node->parent_->depth_ + 1 : 0;
        // Children pushed last-first, so the first child comes next.
        size_t mark = stack.size();
        for (GoBlockTree* child = node->firstChild_; child; child = child->nextSibling_)
            stack.push_back(child);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

void GoBlockTree::NumberSpans() {
    uint32_t step = 0;
    std::vector<std::pair<GoBlockTree*, GoBlockTree*>> stack{{this, firstChild_}};
    spanBegin_ = ++step;
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (!next) {
            node->spanEnd_ = ++step;
            stack.pop_back();
            continue;
        }
        GoBlockTree* child = next;
        next = child->nextSibling_;
        child->spanBegin_ = ++step;
        stack.emplace_back(child, child->firstChild_);
    }
}

bool GoBlockTree::Contains(const GoBlockTree* node) const {
    if (spanEnd_ != 0 && node->spanEnd_ != 0)
        return spanBegin_ <= node->spanBegin_ && node->spanEnd_ <= spanEnd_;
    while (node && node->Order() <= Order() && node != this)
        node = node->Parent();
    return node == this;
}

GoBlockTree* GoBlockTree::FirstPostOrder() {
    GoBlockTree* node = this;
    while (node->firstChild_)
        node = node->firstChild_;
    return node;
}

GoBlockTree* GoBlockTree::NextPostOrder(const GoBlockTree* top) {
    if (this == top)
        return nullptr;
    if (nextSibling_)
        return nextSibling_->FirstPostOrder();
    return parent_;
}

// ---------------------------------------------------------------------------
// Blocks

GoLabelCvm* GoBasicBlock::Label() const {
    GoRootCvm* first = First();
    return first ? first->AsLabel() : nullptr;
}

int GoBasicBlock::Successors() const {
    GoRootCvm* last = Last();
    int32_t kind = last ? last->Kind() : -1;
    if (kind == GoCvm::kGoto)
        return IsConditionalJump(BeforeLast(this)) ? 2 : 1;
    if (kind == GoCvm::kSwitch)
        return last->AsSwitch()->Table().CaseCount() + 1;
    if (kind == GoCvm::kExit)
        return 0;
    GoCvm::Report("GoBasicBlock::Successors", "Illegal CVM");
    return 0;
}

int GoBasicBlock::PredecessorCount() const {
    GoLabelCvm* label = Label();
    if (!label)
        return 0;
    int count = 0;
    GoLink* head = label->LinkHead();
    for (GoLink* link = head->Next(); link != head; link = link->Next())
        ++count;
    return count;
}

namespace {

bool TreeContains(const GoBlockTree* top, const GoBlockTree* node) {
    return top && node && top->Contains(node);
}

GoBlockTree* CommonAncestor(GoBlockTree* a, GoBlockTree* b) {
    while (a && b && a != b) {
        if (a->Order() < b->Order())
            a = a->Parent();
        else
            b = b->Parent();
    }
    return a == b ? a : nullptr;
}

} // namespace

bool GoBasicBlock::Dominates(const GoBasicBlock* a, const GoBasicBlock* b) {
    if (!a || !b)
        return false;
    return a == b || TreeContains(a->dominatorNode_, b->dominatorNode_);
}

bool GoBasicBlock::PostDominates(const GoBasicBlock* a, const GoBasicBlock* b) {
    if (!a || !b)
        return false;
    return a == b || TreeContains(a->postDominatorNode_, b->postDominatorNode_);
}

GoBasicBlock* GoBasicBlock::CommonDominator(GoBasicBlock* a, GoBasicBlock* b) {
    if (!a || !b)
        return nullptr;
    GoBlockTree* node = CommonAncestor(a->dominatorNode_, b->dominatorNode_);
    return node ? node->Block() : nullptr;
}

GoBasicBlock* GoBasicBlock::CommonPostDominator(GoBasicBlock* a, GoBasicBlock* b) {
    if (!a || !b)
        return nullptr;
    GoBlockTree* node = CommonAncestor(a->postDominatorNode_, b->postDominatorNode_);
    return node ? node->Block() : nullptr;
}

GoBasicBlock* GoBasicBlock::ImmediateDominator() const {
    GoBlockTree* parent = dominatorNode_ ? dominatorNode_->Parent() : nullptr;
    return parent ? parent->Block() : nullptr;
}

GoBasicBlock* GoBasicBlock::ImmediatePostDominator() const {
    GoBlockTree* parent = postDominatorNode_ ? postDominatorNode_->Parent() : nullptr;
    return parent ? parent->Block() : nullptr;
}

int32_t GoBasicBlock::DominatorOrderNumber() const {
    return dominatorNode_ ? dominatorNode_->Order() : 0;
}

bool GoBasicBlock::IsLoopHeader() const {
    return loop_ && loop_->Header() == this;
}

GoBasicBlock* GoBasicBlock::FirstSuccessor() const {
    return GoSuccessorIterator(this).Current();
}

GoSuccessorIterator GoBasicBlock::SuccessorBegin() const { return GoSuccessorIterator(this); }

GoSuccessorIterator::GoSuccessorIterator(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    if (!last)
        return;
    kind_ = last->Kind();
    if (const GoJumpCvm* jump = last->AsJump(GoCvm::kGoto)) {
        current_ = TargetBlock(jump->Target());
        GoRootCvm* before = BeforeLast(block);
        if (IsConditionalJump(before))
            pendingJump_ = before->AsJump();
    } else if (const GoSwitchCvm* sw = last->AsSwitch()) {
        current_ = TargetBlock(sw->Table().DefaultLabel());
        pendingCase_ = sw->Table().FirstAdded();
    }
}

GoBasicBlock* GoSuccessorIterator::Next() {
    if (kind_ == GoCvm::kGoto) {
        current_ = pendingJump_ ? TargetBlock(pendingJump_->Target()) : nullptr;
        pendingJump_ = nullptr;
    } else if (kind_ == GoCvm::kSwitch) {
        current_ = pendingCase_ ? TargetBlock(pendingCase_->Target()) : nullptr;
        if (pendingCase_)
            pendingCase_ = pendingCase_->NextAdded();
    }
    return current_;
}

namespace {

GoBasicBlock* OwnerBlock(const GoLabelCvm::LinkIterator& links) {
    if (!links.current)
        return nullptr;
    GoCvm* owner = static_cast<GoUseDef*>(links.current)->Owner();
    return owner ? owner->Block() : nullptr;
}

} // namespace

GoPredecessorIterator::GoPredecessorIterator(const GoBasicBlock* block) : label_(block->Label()) {
    if (!label_)
        return;
    links_ = label_->LinksBegin();
    while (links_.current && !OwnerBlock(links_))
        label_->LinksNext(links_);
}

GoBasicBlock* GoPredecessorIterator::Current() const {
    return OwnerBlock(links_);
}

GoBasicBlock* GoPredecessorIterator::Next() {
    if (!label_ || !links_.current)
        return nullptr;
    do
        label_->LinksNext(links_);
    while (links_.current && !OwnerBlock(links_));
    return Current();
}

// ---------------------------------------------------------------------------
// The control flow

GoCtrlFlow::GoCtrlFlow(GoMaker& maker, const GoOptimizeSettings& settings)
    : maker_(&maker), settings_(&settings) {}

GoCtrlFlow::~GoCtrlFlow() {
    DeleteTrees();
    GoBasicBlock* block = first_;
    while (block) {
        GoBasicBlock* next = block->next_;
        block->Clear();
        delete block;
        block = next;
    }
}

GoBasicBlock* GoCtrlFlow::NewBlock() {
    GoBasicBlock* block = new GoBasicBlock(static_cast<int>(count_));
    // A new block may reuse the storage of a removed one.
    merged_.erase(block);
    return block;
}

void GoCtrlFlow::AppendBlock(GoBasicBlock* block) {
    if (last_)
        last_->next_ = block;
    else
        first_ = block;
    last_ = block;
    ++count_;
}

GoBasicBlock* GoCtrlFlow::NewBlockAfter(GoBasicBlock* after) {
    GoBasicBlock* block = NewBlock();
    block->next_ = after->next_;
    after->next_ = block;
    if (last_ == after)
        last_ = block;
    ++count_;
    return block;
}

void GoCtrlFlow::DeleteBlock(GoBasicBlock* block) {
    block->Clear();
    delete block;
}

void GoCtrlFlow::DeleteTrees() {
    delete dominatorRoot_;
    delete postDominatorRoot_;
    delete loopRoot_;
    dominatorRoot_ = postDominatorRoot_ = nullptr;
    loopRoot_ = nullptr;
    for (GoBasicBlock* block = first_; block; block = block->next_) {
        block->dominatorNode_ = block->postDominatorNode_ = nullptr;
        block->loop_ = nullptr;
        block->nextInLoop_ = block->nextFromEntry_ = block->nextFromExit_ = nullptr;
    }
}

GoBasicBlock* GoCtrlFlow::ResolveMerged(GoBasicBlock* block) const {
    for (;;) {
        auto it = merged_.find(block);
        if (it == merged_.end())
            return block;
        block = it->second;
        if (!block)
            return nullptr;
    }
}

void GoCtrlFlow::Build(GoCvmList& statements) {
    GoRootCvm* first = statements.First();
    if (!first || !first->AsEnter()) {
        GoCvm::Report("GoCtrlFlow::Build", "Illegal CVM");
        return;
    }
    GoLabelCvm* exitLabel = nullptr;
    auto exitTarget = [&exitLabel]() {
        if (!exitLabel)
            exitLabel = GoCvm::NewLabel();
        return exitLabel;
    };
    while (GoRootCvm* start = PopFront(statements)) {
        GoBasicBlock* block = NewBlock();
        AppendBlock(block);
        Put(block, start);
        for (;;) {
            GoRootCvm* next = statements.First();
            if (!next) {
                // The body runs off its end without a function exit.
                GoCvm::Report("GoCtrlFlow::Build", "Illegal CVM");
                Put(block, GoCvm::NewGoto(exitTarget()));
                break;
            }
            if (GoLabelCvm* label = next->AsLabel()) {
                Put(block, GoCvm::NewGoto(label));
                break;
            }
            GoRootCvm* root = PopFront(statements);
            int32_t kind = root->Kind();
            if (kind == GoCvm::kExit) {
                delete root;
                Put(block, GoCvm::NewGoto(exitTarget()));
                break;
            }
            Put(block, root);
            if (kind == GoCvm::kGoto || kind == GoCvm::kSwitch)
                break;
            if (IsConditionalJump(root)) {
                GoRootCvm* after = statements.First();
                if (IsGoto(after)) {
                    Put(block, PopFront(statements));
                } else if (after && after->AsLabel()) {
                    Put(block, GoCvm::NewGoto(after->AsLabel()));
                } else {
                    GoLabelCvm* label = GoCvm::NewLabel();
                    PushFront(statements, label);
                    Put(block, GoCvm::NewGoto(label));
                }
                break;
            }
        }
        // What follows a jump up to the next label cannot be reached.
        while (statements.First() && !statements.First()->AsLabel())
            delete PopFront(statements);
    }
    GoBasicBlock* exitBlock = NewBlock();
    AppendBlock(exitBlock);
    Put(exitBlock, exitTarget());
    Put(exitBlock, GoCvm::NewPlainRoot());
}

GoCtrlFlow::DepthFirst GoCtrlFlow::OrderFromEntry() {
    DepthFirst walk;
    if (!first_)
        return walk;
    struct Frame {
        size_t position;
        GoSuccessorIterator successors;
        bool started;
    };
    std::vector<uint8_t> seen(count_, 0);
    std::vector<Frame> stack;
    auto visit = [&](GoBasicBlock* block, size_t parent) {
        seen[block->Number()] = 1;
        walk.order.push_back(block);
        walk.parent.push_back(parent);
        stack.push_back(Frame{walk.order.size() - 1, GoSuccessorIterator(block), false});
    };
    visit(first_, 0);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        GoBasicBlock* successor;
        if (frame.started) {
            successor = frame.successors.Next();
        } else {
            frame.started = true;
            successor = frame.successors.Current();
        }
        if (!successor)
            stack.pop_back();
        else if (!seen[successor->Number()])
            visit(successor, frame.position);
    }
    for (size_t i = 0; i < walk.order.size(); ++i)
        walk.order[i]->nextFromEntry_ = i + 1 < walk.order.size() ? walk.order[i + 1] : nullptr;
    return walk;
}

GoCtrlFlow::DepthFirst GoCtrlFlow::OrderFromExit() {
    DepthFirst walk;
    if (!last_)
        return walk;
    std::vector<uint8_t> seen(count_, 0);
    std::vector<std::pair<size_t, GoPredecessorIterator>> stack;
    auto visit = [&](GoBasicBlock* block, size_t parent) {
        seen[block->Number()] = 1;
        walk.order.push_back(block);
        walk.parent.push_back(parent);
        stack.emplace_back(walk.order.size() - 1, GoPredecessorIterator(block));
    };
    visit(last_, 0);
    while (!stack.empty()) {
        size_t position = stack.back().first;
        GoPredecessorIterator& predecessors = stack.back().second;
        GoBasicBlock* predecessor = predecessors.Current();
        if (!predecessor) {
            stack.pop_back();
            continue;
        }
        predecessors.Next();
        if (!seen[predecessor->Number()])
            visit(predecessor, position);
    }
    for (size_t i = 0; i < walk.order.size(); ++i)
        walk.order[i]->nextFromExit_ = i + 1 < walk.order.size() ? walk.order[i + 1] : nullptr;
    return walk;
}

// The immediate dominators by semi-dominators (Lengauer and Tarjan), with
// path compression kept on an explicit stack; the tree's nodes are numbered
// along the depth-first order.
void GoCtrlFlow::BuildDominators(const DepthFirst& walk, bool post) {
    const std::vector<GoBasicBlock*>& order = walk.order;
    size_t n = order.size();
    if (n == 0)
        return;
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> position(count_, kNone);
    for (size_t i = 0; i < n; ++i)
        position[order[i]->Number()] = i;
    std::vector<size_t> semi(n), label(n), ancestor(n, kNone), idom(n, 0);
    std::vector<std::vector<size_t>> bucket(n);
    for (size_t i = 0; i < n; ++i)
        semi[i] = label[i] = i;
    std::vector<size_t> path;
    auto eval = [&](size_t v) {
        if (ancestor[v] == kNone)
            return v;
        for (size_t x = v; ancestor[ancestor[x]] != kNone; x = ancestor[x])
            path.push_back(x);
        while (!path.empty()) {
            size_t y = path.back();
            path.pop_back();
            size_t a = ancestor[y];
            if (semi[label[a]] < semi[label[y]])
                label[y] = label[a];
            ancestor[y] = ancestor[a];
        }
        return label[v];
    };
    auto consider = [&](size_t w, GoBasicBlock* neighbour) {
        size_t v = neighbour ? position[neighbour->Number()] : kNone;
        if (v == kNone)
            return;
        size_t u = eval(v);
        if (semi[u] < semi[w])
            semi[w] = semi[u];
    };
    for (size_t w = n - 1; w >= 1; --w) {
        if (post) {
            GoSuccessorIterator it(order[w]);
            for (GoBasicBlock* s = it.Current(); s; s = it.Next())
                consider(w, s);
        } else {
            GoPredecessorIterator it(order[w]);
            for (GoBasicBlock* p = it.Current(); p; p = it.Next())
                consider(w, p);
        }
        bucket[semi[w]].push_back(w);
        size_t parent = walk.parent[w];
        ancestor[w] = parent;
        for (size_t v : bucket[parent]) {
            size_t u = eval(v);
            idom[v] = semi[u] < semi[v] ? u : parent;
        }
        bucket[parent].clear();
    }
    for (size_t w = 1; w < n; ++w) {
        if (idom[w] != semi[w])
            idom[w] = idom[idom[w]];
    }
    std::vector<GoBlockTree*> nodes(n);
    for (size_t i = 0; i < n; ++i) {
        nodes[i] = new GoBlockTree(order[i], nullptr, -static_cast<int32_t>(i));
        (post ? order[i]->postDominatorNode_ : order[i]->dominatorNode_) = nodes[i];
    }
    for (size_t i = 1; i < n; ++i) {
        nodes[i]->AttachToParent(nodes[idom[i]]);
        nodes[i]->InsertIntoParent();
    }
    for (GoBlockTree* node : nodes)
        node->ReverseChildren();
    nodes[0]->NumberSpans();
    (post ? postDominatorRoot_ : dominatorRoot_) = nodes[0];
}

void GoCtrlFlow::BuildLoops() {
    if (!dominatorRoot_)
        return;
    std::vector<GoLoop*> loops;      // by number - 1
    std::vector<GoLoop*> parents;    // the enclosing loop found so far
    std::vector<size_t> outermost;   // union-find over loops, by number - 1
    auto find = [&outermost](size_t n) {
        size_t top = n;
        while (outermost[top] != top)
            top = outermost[top];
        while (outermost[n] != top) {
            size_t next = outermost[n];
            outermost[n] = top;
            n = next;
        }
        return top;
    };
    std::vector<GoBasicBlock*> work;
    auto pushPredecessors = [&work](GoBasicBlock* block) {
        GoPredecessorIterator it(block);
        for (GoBasicBlock* p = it.Current(); p; p = it.Next()) {
            if (p->dominatorNode_)
                work.push_back(p);
        }
    };
    for (GoBlockTree* node = dominatorRoot_->FirstPostOrder(); node;
         node = node->NextPostOrder(dominatorRoot_)) {
        GoBasicBlock* header = node->Block();
        GoLoop* loop = nullptr;
        GoPredecessorIterator it(header);
        for (GoBasicBlock* latch = it.Current(); latch; latch = it.Next()) {
            if (!latch->dominatorNode_ || !GoBasicBlock::Dominates(header, latch))
                continue;
            if (!loop) {
                loop = new GoLoop(header, static_cast<int32_t>(loops.size() + 1));
                loops.push_back(loop);
                parents.push_back(nullptr);
                outermost.push_back(loops.size() - 1);
                header->loop_ = loop;
            }
            size_t self = static_cast<size_t>(loop->Number() - 1);
            work.assign(1, latch);
            while (!work.empty()) {
                GoBasicBlock* block = work.back();
                work.pop_back();
                if (block == header)
                    continue;
                if (!block->loop_) {
                    block->loop_ = loop;
                    pushPredecessors(block);
                    continue;
                }
                size_t inner = find(static_cast<size_t>(block->loop_->Number() - 1));
                if (inner == self)
                    continue;
                parents[inner] = loop;
                outermost[inner] = self;
                pushPredecessors(loops[inner]->Header());
            }
        }
    }
    loopRoot_ = new GoLoop(first_, static_cast<int32_t>(loops.size() + 1));
    for (size_t n = loops.size(); n-- > 0;) {
        loops[n]->AttachToParent(parents[n] ? parents[n] : loopRoot_);
        loops[n]->InsertIntoParent();
    }
    // Block chains: the header first, then the members in block-list order.
    std::vector<GoBasicBlock*> tails(loops.size() + 1, nullptr);
    auto tailOf = [&](GoLoop* loop) -> GoBasicBlock*& {
        return tails[static_cast<size_t>(loop->Number() - 1)];
    };
    for (GoLoop* loop : loops)
        tailOf(loop) = loop->Header();
    tailOf(loopRoot_) = first_;
    if (!first_->loop_)
        first_->loop_ = loopRoot_;
    for (GoBasicBlock* block = first_; block; block = block->next_) {
        if (!block->loop_)
            block->loop_ = loopRoot_;
        if (block == block->loop_->Header())
            continue;
        GoBasicBlock*& tail = tailOf(block->loop_);
        tail->nextInLoop_ = block;
        tail = block;
    }
    loopRoot_->NumberSubtree();
}

void GoCtrlFlow::RebuildTrees() {
    DeleteTrees();
    BuildDominators(OrderFromEntry(), false);
    BuildDominators(OrderFromExit(), true);
    BuildLoops();
}

bool GoCtrlFlow::RemoveUnreachable(GoFunctionImpl&) {
    if (!first_ || !first_->First() || !first_->First()->AsEnter()) {
        GoCvm::Report("GoBasicBlock::remove_unreachable_code", "Illegal block");
        return false;
    }
    std::vector<uint8_t> reached(count_, 0);
    for (GoBasicBlock* block : OrderFromEntry().order)
        reached[block->Number()] = 1;
    bool changed = false;
    GoBasicBlock* previous = nullptr;
    GoBasicBlock* block = first_;
    while (block) {
        GoBasicBlock* next = block->next_;
        if (reached[block->Number()] || block == last_) {
            previous = block;
        } else {
            if (previous)
                previous->next_ = next;
            else
                first_ = next;
            // A block merged away keeps its replacement.
            merged_.try_emplace(block, nullptr);
            DeleteBlock(block);
            --count_;
            changed = true;
        }
        block = next;
    }
    if (changed) {
        DeleteTrees();
        int number = 0;
        for (GoBasicBlock* b = first_; b; b = b->next_)
            b->number_ = number++;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Jump clean-ups

bool GoCtrlFlow::MergeBlocks() {
    bool changed = false;
    for (GoBasicBlock* block = first_; block; block = block->next_) {
        for (;;) {
            if (!EndsInPlainGoto(block) || block->IsPinned())
                break;
            GoJumpCvm* jump = block->Last()->AsJump();
            GoLabelCvm* label = jump->Target();
            GoBasicBlock* target = TargetBlock(label);
            if (!target || target == block || target == last_ || target->IsPinned() ||
                target->First() != label || !HasOnePredecessor(target))
                break;
            Remove(*block, jump);
            delete jump;
            // The target keeps only its label; it is unreachable now.
            while (GoRootCvm* root = label->NextIn(label)) {
                Remove(*target, root);
                Put(block, root);
            }
            merged_[target] = block;
            changed = true;
        }
    }
    return changed;
}

namespace {

// Puts a goto to the label where the root was; the root is deleted.
void ReplaceByGoto(GoBasicBlock* block, GoRootCvm* root, GoLabelCvm* label) {
    GoJumpCvm* jump = GoCvm::NewGoto(label);
    jump->InsertBefore(root);
    jump->SetBlock(block);
    Remove(*block, root);
    delete root;
}

} // namespace

bool GoCtrlFlow::ChainJumps(GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    if (!last)
        return false;
    if (IsGoto(last)) {
        GoRootCvm* before = BeforeLast(block);
        if (!IsConditionalJump(before))
            return false;
        GoJumpCvm* condition = before->AsJump();
        GoJumpCvm* jump = last->AsJump();
        const GoExprCvm* test = condition->Op1();
        if (const GoConstCvm* constant = test ? test->AsConst() : nullptr) {
            bool taken =
                (condition->Kind() == GoCvm::kJumpIfTrue) == constant->Value().IsNonZero();
            if (taken)
                jump->SetTarget(condition->Target());
            Remove(*block, condition);
            delete condition;
            return true;
        }
        if (condition->Target() == jump->Target() && !GoHasSideEffects(test)) {
            Remove(*block, condition);
            delete condition;
            return true;
        }
        return false;
    }
    GoSwitchCvm* sw = last->AsSwitch();
    if (!sw)
        return false;
    GoSwitchTable& table = sw->Table();
    const GoExprCvm* selector = sw->Op1();
    if (const GoConstCvm* constant = selector ? selector->AsConst() : nullptr) {
        PaType* valueType = table.ValueType();
        const SsAbstractType* scalar = valueType ? valueType->SsType() : nullptr;
        SsValue value = scalar ? constant->Value().ConvertTo(scalar) : constant->Value();
        GoLabelCvm* target = table.DefaultLabel();
        for (GoCaseLabel* c = table.FirstAdded(); c; c = c->NextAdded()) {
            if (c->Value() == value) {
                target = c->Target();
                break;
            }
        }
        ReplaceByGoto(block, sw, target);
        return true;
    }
    bool changed = table.RemoveDefaultCases();
    if (table.CaseCount() == 0 && !GoHasSideEffects(selector)) {
        ReplaceByGoto(block, sw, table.DefaultLabel());
        changed = true;
    }
    return changed;
}

bool GoCtrlFlow::ThreadJumps(GoBasicBlock* block) {
    GoLabelCvm* label = block->Label();
    if (!label || block->IsPinned() || !EndsInPlainGoto(block) || !HasReferences(label))
        return false;
    GoRootCvm* last = block->Last();
    for (GoRootCvm* root = label->NextIn(label); root != last; root = root->NextIn(label)) {
        if (!root->AsSync())
            return false;
    }
    GoLabelCvm* target = last->AsJump()->Target();
    if (!target)
        return false;
    GoBasicBlock* targetBlock = TargetBlock(target);
    // MergeBlocks absorbs the target into this block (never the exit block).
    if (targetBlock && targetBlock != block && targetBlock != last_ &&
        !targetBlock->IsPinned() && HasOnePredecessor(targetBlock))
        return true;
    // MergeBlocks absorbs this block into its only predecessor. Only then is
    // there something to wait for: reporting a change without one would
    // repeat JumpOptimize for ever.
    if (HasOnePredecessor(block)) {
        GoBasicBlock* predecessor = GoPredecessorIterator(block).Current();
        if (predecessor && predecessor != block && !predecessor->IsPinned() &&
            EndsInPlainGoto(predecessor))
            return true;
    }
    if (target == label)
        return false;
    label->LinkHead()->RetargetAll(target);
    return true;
}

bool GoCtrlFlow::JumpOptimize(bool keepBlockMarks, bool keepJoinMarks) {
    for (GoBasicBlock* block = first_; block; block = block->next_) {
        if (!keepBlockMarks)
            block->marks_[0] = 0;
        if (!keepJoinMarks)
            block->marks_[1] = 0;
    }
    bool any = false;
    for (;;) {
        bool changed = MergeBlocks();
        for (GoBasicBlock* block = first_; block; block = block->next_)
            changed |= ChainJumps(block);
        changed |= MergeBlocks();
        // From the end of the list: the chains of empty blocks that nesting
        // leaves run forward, so each reference moves about once.
        std::vector<GoBasicBlock*> blocks;
        for (GoBasicBlock* block = first_; block; block = block->next_)
            blocks.push_back(block);
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            changed |= ThreadJumps(*it);
        if (!changed)
            return any;
        any = true;
    }
}

// ---------------------------------------------------------------------------
// Tail merging

namespace {

struct RootLess {
    bool operator()(const GoRootCvm* a, const GoRootCvm* b) const { return a->Compare(b) < 0; }
};

// A predecessor of a join and the first statement of its tail that is
// common with the other members of its group.
struct TailMember {
    GoBasicBlock* block;
    GoRootCvm* tail;
    bool redirected;
};

// One arm of a two-way branch: one predecessor with [conditional jump;
// goto] at its end, one successor.
bool IsSimpleDiamondArm(const GoBasicBlock* block) {
    if (!HasOnePredecessor(block) || !EndsInPlainGoto(block))
        return false;
    GoBasicBlock* predecessor = GoPredecessorIterator(block).Current();
    return predecessor && IsGoto(predecessor->Last()) &&
           IsConditionalJump(BeforeLast(predecessor));
}

} // namespace

bool GoCtrlFlow::SinkCommonCode() {
    bool merged = false;
    const bool forSize = settings_->NoGoal();
    const bool shallowCuts = settings_->IsEnabled(25);
    std::vector<uint8_t> isMember(count_, 0);
    for (GoBasicBlock* join = first_; join; join = join->next_) {
        if (!HasSeveralPredecessors(join))
            continue;
        std::vector<TailMember> members;
        GoPredecessorIterator it(join);
        for (GoBasicBlock* p = it.Current(); p; p = it.Next()) {
            if (isMember[p->Number()] || !EndsInPlainGoto(p) ||
                p->Last()->AsJump()->Target() != join->Label())
                continue;
            GoRootCvm* before = BeforeLast(p);
            if (!before || before == p->First())
                continue;
            isMember[p->Number()] = 1;
            members.push_back(TailMember{p, before, false});
        }
        for (const TailMember& m : members)
            isMember[m.block->Number()] = 0;
        if (members.size() < 2)
            continue;

        struct Group {
            std::vector<size_t> members;
            int depth;
        };
        std::vector<Group> work;
        {
            std::map<GoRootCvm*, std::vector<size_t>, RootLess> byLast;
            for (size_t i = 0; i < members.size(); ++i)
                byLast[members[i].tail].push_back(i);
            for (auto it2 = byLast.rbegin(); it2 != byLast.rend(); ++it2) {
                if (it2->second.size() >= 2)
                    work.push_back(Group{it2->second, 1});
            }
        }
        while (!work.empty()) {
            Group group = std::move(work.back());
            work.pop_back();
            for (;;) {
                std::map<GoRootCvm*, std::vector<size_t>, RootLess> next;
                std::vector<size_t> atLabel;
                for (size_t i : group.members) {
                    GoRootCvm* before = members[i].tail->PrevIn(members[i].block->First());
                    if (!before || before == members[i].block->First())
                        atLabel.push_back(i);
                    else
                        next[before].push_back(i);
                }
                if (atLabel.empty() && next.size() == 1) {
                    for (size_t i : group.members)
                        members[i].tail = members[i].tail->Prev();
                    ++group.depth;
                    continue;
                }
                bool anyDiamond = false;
                for (size_t i : group.members)
                    anyDiamond = anyDiamond || IsSimpleDiamondArm(members[i].block);
                bool cut = group.depth > 2 ||
                           (group.depth == 2 && (shallowCuts || !anyDiamond));
                // The first member whose tail is its whole body keeps it.
                TailMember* keeper = nullptr;
                for (size_t i : group.members) {
                    TailMember& m = members[i];
                    if (cut && m.tail->Prev() == m.block->First() && m.block->Label()) {
                        keeper = &m;
                        break;
                    }
                }
                for (size_t i : group.members) {
                    TailMember& m = members[i];
                    bool whole = m.tail->Prev() == m.block->First();
                    if (!keeper || &m == keeper || !(whole || forSize))
                        continue;
                    // The common tail goes; the member jumps to the keeper.
                    GoRootCvm* jump = m.block->Last();
                    for (GoRootCvm* root = m.tail; root != jump;) {
                        GoRootCvm* following = root->Next();
                        Remove(*m.block, root);
                        delete root;
                        root = following;
                    }
                    jump->AsJump()->SetTarget(keeper->block->Label());
                    m.redirected = true;
                    merged = true;
                }
                for (auto it2 = next.rbegin(); it2 != next.rend(); ++it2) {
                    Group sub{{}, group.depth + 1};
                    for (size_t i : it2->second) {
                        if (!members[i].redirected) {
                            members[i].tail = members[i].tail->Prev();
                            sub.members.push_back(i);
                        }
                    }
                    if (sub.members.size() >= 2)
                        work.push_back(std::move(sub));
                }
                break;
            }
        }
    }
    return merged;
}

// ---------------------------------------------------------------------------
// Layout

void GoCtrlFlow::Linearize(GoCvmList& statements, bool reorder, bool keepUnreferenced) {
    GoBlockOrder order(first_, count_);
    if (reorder)
        order.PlaceLoops();
    GoBasicBlock* head = nullptr;
    std::vector<GoBasicBlock*> next;
    order.HeadAndNext(head, next);
    for (GoBasicBlock* block = head; block; block = next[static_cast<size_t>(block->Number())]) {
        GoLabelCvm* label = block->Label();
        // A block nobody jumps to is left out; the exit block always stays.
        if (!keepUnreferenced && block != first_ && block != last_ &&
            (!label || !HasReferences(label))) {
            block->Clear();
            continue;
        }
        GoRootCvm* tail = statements.Last();
        if (label && IsGoto(tail)) {
            GoJumpCvm* jump = tail->AsJump();
            GoRootCvm* before = tail->PrevIn(statements.First());
            if (jump->Target() == label) {
                Remove(statements, jump);
                delete jump;
            } else if (IsConditionalJump(before) && before->AsJump()->Target() == label) {
                GoJumpCvm* condition = before->AsJump();
                GoExprCvm* test = condition->Op1();
                if (test && test->AsCmp())
                    GoCvm::NegateComparisonKind(test);
                else
                    condition->SetKind(condition->Kind() == GoCvm::kJumpIfTrue
                                           ? GoCvm::kJumpIfFalse
                                           : GoCvm::kJumpIfTrue);
                condition->SetTarget(jump->Target());
                Remove(statements, jump);
                delete jump;
            }
        }
        while (GoRootCvm* root = PopFront(*block)) {
            root->SetBlock(nullptr);
            statements.PushBack(root);
        }
        if (label && !HasReferences(label) && !keepUnreferenced) {
            Remove(statements, label);
            delete label;
        }
    }
    DeleteTrees();
    GoBasicBlock* block = first_;
    while (block) {
        GoBasicBlock* following = block->next_;
        DeleteBlock(block);
        block = following;
    }
    first_ = last_ = nullptr;
    count_ = 0;
    merged_.clear();
}
