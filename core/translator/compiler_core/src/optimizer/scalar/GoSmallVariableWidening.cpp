// Small variable widening: a local integer variable narrower than 4 bytes,
// accessed only whole, gets an integer type of at least 4 bytes. Its reads
// become wide reads converted back to the old type, its writes store the
// value converted to the wide type.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <deque>
#include <vector>

namespace {

// Moves small local integers into at least 4 bytes in two phases. A walk over the dominator tree
// collects each variable's loads and stores in the candidate indexed by the variable's number, and
// one unsuitable access rules the variable out. After the whole walk, Widen changes the variable's
// type and rebuilds the collected accesses to match, so the lists must be complete before it runs.
// They hold plain pointers into the trees, and Widen deletes those nodes as it replaces them, so a
// candidate can be widened once.
struct GoWideningCandidate {
    std::deque<GoIndExprCvm*> loads;
    std::deque<GoIndExprCvm*> stores;
    // The last undefine of the variable.
    GoIndExprCvm* marker = nullptr;
    // Set by one unsuitable access and not reset, so it does not matter in which order the
    // accesses are met.
    uint8_t excluded = 0;

    void Widen(GoVar* variable, GoMaker& maker);
};

bool IsNarrowInteger(const PaType* type) {
    return type && type->AsInteger() && !GoIsBoolType(const_cast<PaType*>(type)) &&
           type->Size() < 4;
}

// A wide load of the variable with the memory attributes of the model.
GoIndExprCvm* WideLoad(GoVar* variable, PaType* wide, const GoIndExprCvm* model) {
    return GoCvm::NewLoad(wide, GoCvm::NewVarAddr(variable, wide->PointerTo()), model->Scope(),
                          model->OneBit());
}

void GoWideningCandidate::Widen(GoVar* variable, GoMaker& maker) {
    // An early return here leaves the variable and its trees as they were. Loads must at least
    // equal stores: 2 loads and 2 stores go on, 2 loads and 3 stores do not.
    if (excluded || !marker || (loads.empty() && stores.empty()) || loads.size() < stores.size())
        return;
    PaType* narrow = variable->Type();
    GoVar::Real* real = variable->AsReal();
    if (!real || !IsNarrowInteger(narrow))
        return;
    PaType* wide = narrow;
    // Climbs one integer type at a time: where the steps are 1, 2 and 4 bytes, a 1-byte type takes
    // two of them. If the chain ends too early, wide is null and nothing has been changed yet.
    while (wide && wide->Size() < 4)
        wide = wide->NextLargerInteger();
    if (!wide)
        return;
    // From here on the recorded accesses have to be rebuilt, or they would disagree with the
    // variable's new type.
    real->SetType(wide);

    for (GoIndExprCvm* load : loads) {
        GoCvm* parent = load->Parent();
        GoExprCvm* conversion = parent ? parent->AsExpr(GoCvm::kCast) : nullptr;
        // Types are compared by pointer, so a cast to a different type of the same size takes the
        // general path below. Dropping the cast works because the rebuilt stores put in a value
        // already converted to the wide type.
        if (conversion && conversion->Type() == wide) {
            // The read was already widened: the wide load serves as it is.
            delete conversion->ReplaceWith(WideLoad(variable, wide, load));
            continue;
        }
        GoExprCvm* widened =
            GoCvm::NewCast(WideLoad(variable, wide, load), load->Type()->Unqualified(), 0);
        delete load->ReplaceWith(widened);
    }

    for (GoIndExprCvm* store : stores) {
        GoExprCvm* value = store->Op2();
        // Detached first, since the old store is deleted at the end of this pass of the loop and
        // the value lives on in the new one.
        value->CutSelf();
        if (value->AsCall()) {
            // The call's result goes through a temporary of its own type.
            GoVarAddrCvm* temporary = maker.NewTemporaryAddr(value->Type(), false);
            GoIndExprCvm* call = value->AsIndExpr();
            GoRootCvm* statement = GoCvm::NewExprStatement(GoCvm::NewStore(
                value->Type(), temporary->Clone(maker), value, call->Scope(), call->OneBit()));
            // The call now runs just ahead of the statement that held the store. The clone of the
            // address went into this statement and the original goes into the load below, so
            // neither tree shares a node.
            GoScalarTree::InsertBefore(store->FindRoot(), statement);
            value = GoCvm::NewLoad(temporary->Type()->ReferencedType(), temporary, nullptr, 0);
        }
        GoExprCvm* stored = GoCvm::NewStore(wide, GoCvm::NewVarAddr(variable, wide->PointerTo()),
                                            GoCvm::NewCast(value, wide->Unqualified(), 0),
                                            store->Scope(), store->OneBit());
        delete store->ReplaceWith(stored);
    }
}

class GoWideningScan {
public:
    explicit GoWideningScan(GoFunction& function)
        : candidates_(function.VarTab().Size()) {}

    void ScanTree(GoBlockTree* root);
    std::vector<GoWideningCandidate>& Candidates() { return candidates_; }

private:
    void ScanBlock(GoBasicBlock* block);
    void ScanExpression(GoRootCvm* root);

    std::vector<GoWideningCandidate> candidates_;
};

void GoWideningScan::ScanTree(GoBlockTree* root) {
    // Depth first, a block before its children, without recursion.
    std::vector<GoBlockTree*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        GoBlockTree* node = stack.back();
        stack.pop_back();
        ScanBlock(node->Block());
        std::vector<GoBlockTree*> children;
        for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
            children.push_back(child);
        // Pushed in reverse, so that the first child is popped first: children A, B, C go on as C,
        // B, A.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void GoWideningScan::ScanBlock(GoBasicBlock* block) {
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        // A root kind that can hold variable accesses must be listed here: an access that is not
        // scanned neither excludes its variable nor gets rebuilt.
        switch (it.current->Kind()) {
        case GoCvm::kJumpIfTrue:
        case GoCvm::kSwitch:
        case GoCvm::kReturnValue:
        case GoCvm::kExprStatement:
            ScanExpression(it.current);
            break;
        default:
            break;
        }
    }
}

void GoWideningScan::ScanExpression(GoRootCvm* root) {
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access || access->AsCall() || !access->HasVariable())
            continue;
        GoVar* variable = access->Variable();
        if (variable->Number() >= candidates_.size())
            continue;
        GoWideningCandidate& candidate = candidates_[variable->Number()];
        // Taken before the checks below, because Widen needs to know that a marker exists and
        // reads nothing else from it.
        if (access->Kind() == GoCvm::kVarMark) {
            candidate.marker = access;
            continue;
        }
        // No exclusion is needed: this depends on the variable, not on the access, so both lists
        // stay empty and Widen returns.
        if (!variable->IsLocal() || variable->MayBeAliased(false))
            continue;
        bool whole = access->AccessesWholeVariable() && access->Op1() && access->Op1()->AsVarAddr();
        if (!whole) {
            candidate.excluded = 1;
            continue;
        }
        if (access->OperandPointeeInfo()) {
            candidate.excluded = 1;
            continue;
        }
        if (!IsNarrowInteger(variable->Type()))
            continue;
        if (access->Kind() == GoCvm::kLoad)
            candidate.loads.push_back(access);
        else if (access->Kind() == GoCvm::kStore)
            candidate.stores.push_back(access);
    }
}

} // namespace

void GoSmallVariableWidening::Run(GoFunction& function) {
    GoPassLogAdd("GoSmallVariableWidening::Run");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !flow->DominatorTree())
        return;
    GoWideningScan scan(function);
    scan.ScanTree(flow->DominatorTree());
    std::vector<GoWideningCandidate>& candidates = scan.Candidates();
    // Index i is the variable number in both tables. The vector keeps its size from before the
    // scan, so temporaries made while widening are not visited.
    for (uint32_t i = 0; i < candidates.size(); ++i)
        candidates[i].Widen(function.VarTab().At(i), function.Maker());
}
