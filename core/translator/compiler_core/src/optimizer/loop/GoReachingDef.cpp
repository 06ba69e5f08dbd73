/*
 * Walks the dominator tree in preorder with an explicit stack and tells a subclass, root by root,
 * which root last defined or may have changed a variable. Run creates the tables, VisitBlock feeds
 * them, and the lookups read them from inside the subclass's callbacks; outside Run the tables do
 * not exist and the lookups return null. In a block the phis are defined first, then each root is
 * visited and after that recorded, and last come the phis of the successors. Table writes go
 * through an undo log, so moving on to a sibling subtree means rolling back to the parent's mark.
 */
#include "optimizer/loop/GoReachingDef.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeBitVector.h"

#include <algorithm>
#include <map>

void GoReachingDefTables::SetClobbers(const GeBitVector& numbers, GoRootCvm* root) {
    for (uint32_t n : numbers) {
        // Numbers at or past count have no slot and are dropped. A later clobber replaces an
        // earlier one, so the slot names the most recent.
        if (n < count)
            Set(clobbers, n, root);
    }
}

GoReachingDef::GoReachingDef(GoDataFlow& flow, uint32_t count, bool clobbers)
    : flow_(flow), count_(count), clobbers_(clobbers) {}

GoReachingDef::~GoReachingDef() = default;

void GoReachingDef::Run(GoBlockTree* root) {
    if (!root)
        return;
    tables_ = std::make_unique<GoReachingDefTables>(count_);
    // Each frame keeps the length of the change log at the end of its
    // node's block: each child starts from that state, the changes made
    // below the children before it undone.
    struct Frame {
        // The next child to visit, null once the children are used up.
        GoBlockTree* child;
        size_t mark;
        uint32_t points;
    };
    std::vector<Frame> stack;
    VisitBlock(root->Block());
    stack.push_back(Frame{root->FirstChild(), tables_->undo.size(), points_});
    while (!stack.empty()) {
        size_t top = stack.size() - 1;
        GoBlockTree* child = stack[top].child;
        if (!child) {
            stack.pop_back();
            continue;
        }
        // Advanced before the push below and reached by index, since push_back may reallocate the
        // stack and leave a reference into it dangling.
        stack[top].child = child->NextSibling();
        tables_->UndoTo(stack[top].mark);
        // The undo log does not cover points_, so it is restored separately; otherwise a block
        // would count points of a sibling subtree that does not dominate it.
        points_ = stack[top].points;
        VisitBlock(child->Block());
        stack.push_back(Frame{child->FirstChild(), tables_->undo.size(), points_});
    }
    tables_.reset();
}

void GoReachingDef::VisitBlock(GoBasicBlock* block) {
    BeginBlock(block);
    const GoDataFlow::PhiLists& phis = flow_.Phis();
    size_t number = static_cast<size_t>(block->Number());
    if (number < phis.Size()) {
        for (GoPhiCvm* phi : phis[number]) {
            const GoIndExprCvm* access = phi->Expression()->AsIndExpr();
            if (access && access->HasVariable())
                Define(access->VariableNumber(), phi);
        }
    }
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        // Visit precedes Record so that in a statement such as x = x + 1 the read of x still finds
        // the earlier definition.
        Visit(it.current);
        Record(it.current);
    }
    // The last root is recorded by now, so a phi in a loop header, reached over the back edge,
    // sees the definitions made in the loop body.
    for (GoSuccessorIterator s = block->SuccessorBegin(); s.Current(); s.Next()) {
        size_t target = static_cast<size_t>(s.Current()->Number());
        if (target < phis.Size() && !phis[target].empty())
            VisitSuccessorPhis(target, phis[target]);
    }
    EndBlock(block);
}

void GoReachingDef::VisitSuccessorPhis(size_t, const std::vector<GoPhiCvm*>& phis) {
    for (GoPhiCvm* phi : phis)
        Visit(phi);
}

std::vector<size_t> GoReachingDef::JoinsWithSamePredecessors(const GoDataFlow& flow,
                                                              GoBasicBlock* blocks) {
    const GoDataFlow::PhiLists& phis = flow.Phis();
    std::vector<size_t> sameAs(phis.Size());
    for (size_t b = 0; b < sameAs.size(); ++b)
        sameAs[b] = b;
    std::vector<std::vector<uint32_t>> predecessors(phis.Size());
    for (GoBasicBlock* p = blocks; p; p = p->Next()) {
        for (GoSuccessorIterator s = p->SuccessorBegin(); s.Current(); s.Next()) {
            size_t t = static_cast<size_t>(s.Current()->Number());
            if (t < phis.Size() && !phis[t].empty())
                predecessors[t].push_back(static_cast<uint32_t>(p->Number()));
        }
    }
    std::map<std::vector<uint32_t>, size_t> firstOf;
    for (size_t t = 0; t < predecessors.size(); ++t) {
        std::vector<uint32_t>& set = predecessors[t];
        std::sort(set.begin(), set.end());
        // A block with several edges to one target was pushed once per edge. Dropping the repeats
        // makes the size test and the map key work on distinct predecessors.
        set.erase(std::unique(set.begin(), set.end()), set.end());
        if (set.size() < 2)
            continue;
        // emplace keeps an existing entry, and t ascends, so the lowest block wins. If blocks 4
        // and 5 have phis and both have predecessors 2 and 3, block 4 inserts {2, 3} and sameAs[5]
        // becomes 4.
        sameAs[t] = firstOf.emplace(std::move(set), t).first->second;
    }
    return sameAs;
}

GoRootCvm* GoReachingDef::ReachingDef(const GoVar* variable) const {
    return variable ? ReachingDefAt(variable->Number()) : nullptr;
}

GoRootCvm* GoReachingDef::ReachingDefAt(uint32_t number) const {
    if (!tables_ || number >= count_)
        return nullptr;
    return tables_->definitions[number];
}

GoRootCvm* GoReachingDef::LastClobber(const GoVar* variable) const {
    if (!tables_ || !variable || variable->Number() >= count_)
        return nullptr;
    return tables_->clobbers[variable->Number()];
}

GoRootCvm* GoReachingDef::LastWriter(const GoVar* variable) const {
    GoRootCvm* clobber = LastClobber(variable);
    return clobber ? clobber : ReachingDef(variable);
}

void GoReachingDef::Define(uint32_t number, GoRootCvm* root) {
    if (!tables_ || number >= count_)
        return;
    tables_->Set(tables_->definitions, number, root);
    // A clobber from before this definition no longer counts. LastWriter relies on this: a
    // non-null clobber is never older than the definition.
    tables_->Set(tables_->clobbers, number, nullptr);
}

void GoReachingDef::SetDefinitions(GoRootCvm* root, const GeBitVector& numbers) {
    for (uint32_t n : numbers)
        Define(n, root);
}

namespace {

// A kind not listed here is taken as a write, so a new read-only kind must be added or its
// variables will be reported as clobbered.
bool IsRead(int32_t kind) {
    return kind == GoCvm::kLoad || kind == GoCvm::kDependentLoadMoved ||
           kind == GoCvm::kDependentLoad || kind == GoCvm::kBitLoad ||
           kind == GoCvm::kBitLoadSigned || kind == GoCvm::kPhi || kind == GoCvm::kVarAddr;
}

} // namespace

void GoReachingDef::RecordInnerWriters(GoRootCvm* root, const void* top) {
    // Trees that are not yet canonical can call or write below the top.
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    // When top is null, as for a jump, no node is skipped and the whole tree below the root is
    // scanned.
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        if (node == top)
            continue;
        if (node->AsCall()) {
            flow_.NodeEffects(node, uses, defs, unknown);
            tables_->SetClobbers(defs, root);
            continue;
        }
        const GoIndExprCvm* access = node->AsIndExpr();
        if (!access || IsRead(access->Kind()))
            continue;
        access->TouchedSet(defs, flow_);
        if (access->HasVariable())
            defs.Set(access->VariableNumber());
        tables_->SetClobbers(defs, root);
    }
}

void GoReachingDef::Record(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (kind == GoCvm::kPhi)
        return;
    if (!clobbers_) {
        RecordDefinitions(root);
        return;
    }
    // Counted after Visit, so PointCount during a visit does not yet include the visited root.
    if (kind == GoCvm::kJumpIfTrue || kind == GoCvm::kJumpIfFalse || kind == GoCvm::kSwitch)
        ++points_;
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    if (root->AsAsm()) {
        flow_.NodeEffects(nullptr, uses, defs, unknown);
        tables_->SetClobbers(defs, root);
        return;
    }
    GoExprCvm* expression = kind == GoCvm::kExprStatement ? root->Op1() : nullptr;
    // Must come before the top's own definition. In x = f(), where the call may change x, the call
    // first marks x clobbered and the Define below clears that mark; in the other order x would
    // look clobbered by its own store.
    RecordInnerWriters(root, expression);
    if (!expression)
        return;
    if (expression->AsCall()) {
        ++points_;
        flow_.NodeEffects(expression, uses, defs, unknown);
        tables_->SetClobbers(defs, root);
        return;
    }
    GoIndExprCvm* access = expression->AsIndExpr();
    if (!access || IsRead(access->Kind()))
        return;
    int32_t accessKind = access->Kind();
    access->TouchedSet(defs, flow_);
    GoVar* variable = access->HasVariable() ? access->Variable() : nullptr;
    if (accessKind == GoCvm::kVarMark) {
        if (variable)
            Define(variable->Number(), root);
        SetDefinitions(root, defs);
        return;
    }
    if (accessKind == GoCvm::kStore)
        ++points_;
    if (accessKind == GoCvm::kStore && variable) {
        Define(variable->Number(), root);
        // Left in the set, the variable would be both defined and clobbered by this root.
        defs.Clear(variable->Number());
        PaType* type = variable->Type();
        // Only a store as wide as the variable defines its parts. After a narrower one, say 4
        // bytes of 16, the parts that were touched stay in defs and become clobbered.
        if (variable->HasParts() && type && access->TypeSize() == type->Size()) {
            GeBitVector parts = variable->Parts();
            SetDefinitions(root, parts);
            defs.Subtract(parts);
        }
        tables_->SetClobbers(defs, root);
        return;
    }
    // A write that names no variable, or a compound write.
    if (variable)
        defs.Set(variable->Number());
    // The definition stays as it was: after x = 1 at root A and x += 2 at root B, ReachingDef
    // gives A, while LastClobber and LastWriter give B.
    tables_->SetClobbers(defs, root);
}

// Has to stay in step with the mark and store cases of Record, or ReachingDef would answer
// differently depending on clobbers_.
void GoReachingDef::RecordDefinitions(GoRootCvm* root) {
    // The definitions Record makes, without the clobbers around them.
    if (root->Kind() != GoCvm::kExprStatement || root->AsAsm())
        return;
    GoExprCvm* expression = root->Op1();
    if (!expression || expression->AsCall())
        return;
    GoIndExprCvm* access = expression->AsIndExpr();
    if (!access)
        return;
    int32_t accessKind = access->Kind();
    GoVar* variable = access->HasVariable() ? access->Variable() : nullptr;
    if (accessKind == GoCvm::kVarMark) {
        GeBitVector defs;
        access->TouchedSet(defs, flow_);
        if (variable)
            Define(variable->Number(), root);
        SetDefinitions(root, defs);
        return;
    }
    if (accessKind != GoCvm::kStore || !variable)
        return;
    Define(variable->Number(), root);
    PaType* type = variable->Type();
    if (variable->HasParts() && type && access->TypeSize() == type->Size())
        SetDefinitions(root, variable->Parts());
}
