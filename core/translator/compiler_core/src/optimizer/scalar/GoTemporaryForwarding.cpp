// Temporary forwarding: a compiler temporary assigned in one statement and
// read once in the statement after it takes no storage; its value moves into
// the place of the read and the assignment goes. Below level class Medium
// any value moves, from Medium on only a volatile load (which the code
// generator can then use in place). A temporary read twice is left alone and
// its value handed to the bit-field pass, which may use it to recognise a
// field store. A second round over the blocks that read volatile memory
// looks past debug statements, moving at most one value into a statement.

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoBitFieldPass.h"
#include "optimizer/scalar/GoForwarding.h"
#include "optimizer/scalar/GoForwardingSupport.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <unordered_set>

using namespace GoForwarding;

namespace {

using K = GoCvmConstants;

bool IsVolatileLoad(const GoCvm* node) {
    return node->Kind() == K::kLoad && node->OperandPointeeInfo();
}

// Calls, compound assignments and the like anywhere in the tree.
bool HasCallOrUpdate(const GoExprCvm* tree) {
    for (const GoCvm* n = tree->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        if (IsCall(n->Kind()) || IsUpdate(n->Kind()))
            return true;
        if (n == tree)
            break;
    }
    return false;
}

} // namespace

GoTemporaryForwarding::GoTemporaryForwarding(GoFunction& function, GoBitFieldPass& bitFields)
    : function_(function), bitFields_(bitFields),
      lowLevel_(function.Settings()->LevelClass() < GoOptimizeSettings::kMedium) {}

void GoTemporaryForwarding::Run(GoFunction& function, GoBitFieldPass& bitFields) {
    GoPassLogAdd("GoTemporaryForwarding::Run");
    GoCtrlFlow* flow = function.CtrlFlow();
    GoBlockTree* tree = flow ? flow->DominatorTree() : nullptr;
    if (!tree)
        return;
    GoTemporaryForwarding pass(function, bitFields);
    for (GoBlockTree* node = tree->FirstPostOrder(); node; node = node->NextPostOrder(tree))
        pass.VisitBlock(node->Block());
    pass.secondPhase_ = true;
    std::vector<GoBasicBlock*> blocks;
    blocks.swap(pass.volatileBlocks_);
    for (GoBasicBlock* block : blocks)
        pass.VisitBlock(block);
    if (pass.changed_)
        function.MarkDataFlowStale();
}

void GoTemporaryForwarding::VisitBlock(GoBasicBlock* block) {
    LiveAtEnd(function_, block, blocked_);
    for (GoRootCvm* s = block->Last(); s; s = s->PrevIn(block->First())) {
        if (!IsVisited(s))
            continue;
        skippedDebug_.clear();
        ForwardInto(s, block);
        NoteStatement(s, block);
    }
}

GoRootCvm* GoTemporaryForwarding::PreviousStatement(GoRootCvm* statement, GoBasicBlock* block) {
    if (!secondPhase_)
        return statement;
    while (statement && statement->Kind() == K::kSync) {
        skippedDebug_.push_back(statement);
        statement = statement->PrevIn(block->First());
    }
    return statement;
}

GoVar* GoTemporaryForwarding::Candidate(GoRootCvm* root, GoExprCvm*& value) const {
    if (root->Kind() != K::kExprStatement)
        return nullptr;
    GoExprCvm* store = root->AsRootExpr()->Expression();
    if (!store || store->Kind() != K::kStore)
        return nullptr;
    GoVar* t = DirectVariable(store);
    if (!t || !t->IsTemporary() || store->Type()->AsStructure() ||
        store->TypeSize() != t->Type()->Size())
        return nullptr;
    value = store->Op2();
    if (!value || !(lowLevel_ || IsVolatileLoad(value)))
        return nullptr;
    return t;
}

int GoTemporaryForwarding::CountReads(GoRootCvm* statement, const GoVar* t,
                                      GoIndExprCvm*& load) const {
    int loads = 0;
    int addresses = 0;
    load = nullptr;
    for (GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrder()) {
        if (const GoVarAddrCvm* address = n->AsVarAddr(); address && address->Variable() == t)
            ++addresses;
        if (n->Kind() == K::kLoad && DirectVariable(n) == t &&
            n->AsExpr()->TypeSize() == t->Type()->Size()) {
            if (++loads == 1)
                load = n->AsIndExpr();
        }
    }
    if (loads != addresses || loads < 1 || loads > 2)
        return 0;
    return loads;
}

bool GoTemporaryForwarding::MoveKeepsOrder(GoRootCvm* statement, const GoExprCvm* value,
                                           const GoIndExprCvm* load) const {
    bool reads = false;
    bool readsVolatile = false;
    for (const GoCvm* n = value->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        if (const GoIndExprCvm* access = n->AsIndExpr()) {
            reads = true;
            readsVolatile = readsVolatile || n->OperandPointeeInfo();
            if (GoVar* v = access->Variable(); v && passed_.Test(v->Number()))
                return false;
        }
        if (const GoVarAddrCvm* address = n->AsVarAddr();
            address && address->Variable() && passed_.Test(address->Variable()->Number()))
            return false;
        if (n == value)
            break;
    }
    if (readsVolatile && passedVolatile_)
        return false;
    if (!reads)
        return true;
    // A side effect of the statement that does not enclose the read may
    // come first and change what the value reads; a volatile read keeps its
    // place among the others and does not become conditional.
    std::unordered_set<const GoCvm*> enclosing;
    for (const GoCvm* up = load->Parent(); up && !up->AsRoot(); up = up->Parent()) {
        enclosing.insert(up);
        int32_t kind = up->Kind();
        if (readsVolatile && (kind == K::kAlternatives || kind == K::kQMark ||
                              kind == K::kLogAnd || kind == K::kLogOr))
            return false;
    }
    for (const GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        int32_t kind = n->Kind();
        if ((IsCall(kind) || IsUpdate(kind) || kind == K::kStore || kind == K::kBitStore) &&
            !enclosing.count(n))
            return false;
        if (readsVolatile && n != load && n->OperandPointeeInfo())
            return false;
    }
    return true;
}

void GoTemporaryForwarding::ForwardInto(GoRootCvm* statement, GoBasicBlock* block) {
    GoRootCvm* before = statement->PrevIn(block->First());
    GoRootCvm* t = before ? PreviousStatement(before, block) : nullptr;
    passed_.Reset();
    passedVolatile_ = false;
    while (t) {
        GoRootCvm* remembered = t->PrevIn(block->First());
        GoExprCvm* value = nullptr;
        GoVar* temporary = Candidate(t, value);
        if (!temporary || blocked_.Test(temporary->Number()) || HasCallOrUpdate(value))
            return;
        if (secondPhase_) {
            for (const GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrderConst()) {
                if (IsVolatileLoad(n) || IsCall(n->Kind()))
                    return;
            }
        }
        GoIndExprCvm* load = nullptr;
        int reads = CountReads(statement, temporary, load);
        if (reads == 0 || !MoveKeepsOrder(statement, value, load))
            return;
        if (reads == 1) {
            value->CutSelf();
            DeleteTree(static_cast<GoExprCvm*>(load->ReplaceWith(value)));
            DeleteStatement(block, t);
            changed_ = true;
            if (secondPhase_)
                return;
        } else {
            bitFields_.RecordKnownValue(temporary, t, value);
            passed_.Set(temporary->Number());
            for (const GoCvm* n = value->FirstLeaf(); n; n = n->NextPostOrderConst()) {
                passedVolatile_ = passedVolatile_ || n->OperandPointeeInfo();
                if (n == value)
                    break;
            }
        }
        if (secondPhase_)
            return;
        t = remembered;
        if (!t || t->Kind() != K::kExprStatement)
            return;
    }
}

void GoTemporaryForwarding::NoteStatement(GoRootCvm* statement, GoBasicBlock* block) {
    for (GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrder()) {
        GoIndExprCvm* access = n->AsIndExpr();
        if (!access)
            continue;
        int32_t kind = n->Kind();
        if (!secondPhase_ && kind == K::kLoad && n->OperandPointeeInfo() &&
            (volatileBlocks_.empty() || volatileBlocks_.back() != block))
            volatileBlocks_.push_back(block);
        // Everything that may read the variable keeps its definition.
        if (access->Variable() && kind != K::kStore && kind != K::kBitStore)
            blocked_.Set(access->Variable()->Number());
    }
}
