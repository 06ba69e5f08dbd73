// Variable shattering: webs of definitions and uses per local scalar
// variable, found by a walk of the dominator tree with the definition that
// reaches each point; every web but the first of a variable is renamed to a
// new variable.

#include "optimizer/scalar/GoVariableShattering.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeBitVector.h"

#include <algorithm>

void GoVariableShattering::Run(GoFunction& function) {
    GoPassLogAdd("GoVariableShattering::Run");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !flow->DominatorTree() || !function.DataFlow())
        return;
    GoVariableShattering pass(function);
    pass.VisitTree(flow->DominatorTree());
    pass.Rewrite();
}

GoVariableShattering::GoVariableShattering(GoFunction& function)
    : variableCount_(function.VarTab().Size()), function_(function), varTab_(function.VarTab()) {}

GoVariableShattering::~GoVariableShattering() {
    for (GoShatterWeb* web : webs_)
        delete web;
}

bool GoVariableShattering::Qualifies(const GoVar* v) const {
    if (!v || v->MayBeAliased(false))
        return false;
    PaType* type = v->Type();
    if (!type || !type->AsScalar())
        return false;
    PaSymbol* symbol = v->Symbol();
    if (!symbol)
        return v->IsTemporary();
    PaDataSymbol* data = symbol->AsDataSymbol();
    return data && symbol->AsVariableSymbol() && !data->IsStaticStorage();
}

GoVar* GoVariableShattering::VariableOf(const GoCvm* address) const {
    GoVar* v = address ? GoCvm::AddressBase(address) : nullptr;
    return Qualifies(v) ? v : nullptr;
}

const std::vector<GoPhiCvm*>* GoVariableShattering::PhisOf(const GoBasicBlock* block) const {
    const GoDataFlow::PhiLists& phis = function_.DataFlow()->Phis();
    size_t b = static_cast<size_t>(block->Number());
    return b < phis.Size() ? &phis[b] : nullptr;
}

void GoVariableShattering::SetDefinition(uint32_t number, GoCvm* node, GoDefinitionArray& array) {
    undo_.emplace_back(number, array[number]);
    array[number] = node;
}

void GoVariableShattering::VisitTree(GoBlockTree* root) {
    // Each block starts with the definitions that reach the end of its
    // immediate dominator: the entries a subtree changed are put back before
    // the next sibling is walked.
    GoDefinitionArray array(variableCount_, nullptr);
    struct Frame {
        GoBlockTree* node;
        GoBlockTree* next;
        size_t mark;
    };
    std::vector<Frame> stack;
    VisitBlock(root->Block(), array);
    stack.push_back({root, root->FirstChild(), undo_.size()});
    while (!stack.empty()) {
        Frame& top = stack.back();
        GoBlockTree* child = top.next;
        if (!child) {
            stack.pop_back();
            continue;
        }
        top.next = child->NextSibling();
        while (undo_.size() > top.mark) {
            array[undo_.back().first] = undo_.back().second;
            undo_.pop_back();
        }
        VisitBlock(child->Block(), array);
        stack.push_back({child, child->FirstChild(), undo_.size()});
    }
}

void GoVariableShattering::VisitBlock(GoBasicBlock* block, GoDefinitionArray& array) {
    if (const std::vector<GoPhiCvm*>* phis = PhisOf(block)) {
        for (GoPhiCvm* phi : *phis) {
            GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
            GoVar* v = access ? access->Variable() : nullptr;
            if (Qualifies(v))
                NewDefinition(phi, v, array);
        }
    }
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        GoRootCvm* root = it.current;
        switch (root->Kind()) {
        case GoCvm::kJumpIfFalse:
        case GoCvm::kJumpIfTrue:
        case GoCvm::kSwitch:
        case GoCvm::kReturnValue:
        case GoCvm::kExprStatement:
            if (GoExprCvm* expression = root->AsRootExpr()->Expression())
                VisitExpr(expression, array);
            break;
        case GoCvm::kEnter:
            VisitEnter(root->AsEnter(), array);
            break;
        default:
            break;
        }
    }
    // A phi in a successor takes the value that reaches the end of this block.
    GoSuccessorIterator successors(block);
    int count = block->Successors();
    GoBasicBlock* successor = successors.Current();
    for (int i = 0; i < count && successor; ++i) {
        if (const std::vector<GoPhiCvm*>* phis = PhisOf(successor)) {
            for (GoPhiCvm* phi : *phis) {
                GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
                GoVar* v = access ? access->Variable() : nullptr;
                if (Qualifies(v))
                    Connect(phi, v, array);
            }
        }
        if (i + 1 < count)
            successor = successors.Next();
    }
}

void GoVariableShattering::VisitEnter(GoEnterCvm* enter, GoDefinitionArray& array) {
    for (PaSymbol* parameter : function_.Parameters()) {
        GoVar* v = varTab_.Find(parameter, 0);
        if (Qualifies(v))
            NewDefinition(enter, v, array);
    }
}

namespace {

bool IsReadOrUpdate(int32_t kind) {
    return (kind >= GoCvm::kAddAssign && kind <= GoCvm::kRemAssign) ||
           kind == GoCvm::kShrAssign || kind == GoCvm::kShlAssign ||
           (kind >= GoCvm::kAndAssign && kind <= GoCvm::kXorAssign) ||
           kind == GoCvm::kBitStore || kind == GoCvm::kBitLoad ||
           (kind >= GoCvm::kPostInc && kind <= GoCvm::kPtrSubAssign) ||
           (kind >= GoCvm::kBitPostInc && kind <= GoCvm::kBitXorAssign);
}

} // namespace

void GoVariableShattering::VisitExpr(GoCvm* expression, GoDefinitionArray& array) {
    // Operands before the node: the first operand's subtree, the second's,
    // then the node.
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        int32_t kind = node->Kind();
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access)
            continue;
        if (IsReadOrUpdate(kind) || kind == GoCvm::kLoad || kind == GoCvm::kDependentLoad ||
            kind == GoCvm::kDependentLoadMoved) {
            if (kind == GoCvm::kDependentLoad || kind == GoCvm::kDependentLoadMoved) {
                if (GoVar* value = VariableOf(node->Op2()))
                    Connect(node, value, array);
            }
            GoVar* v = VariableOf(node->Op1());
            if (!v)
                continue;
            if (GoIsPartialAccess(access, v))
                excluded_.insert(v->Number());
            else
                Connect(node, v, array);
        } else if (kind == GoCvm::kStore || kind == GoCvm::kDependentStore) {
            GoVar* v = VariableOf(node->Op1());
            if (!v)
                continue;
            if (node->Op1()->Kind() != GoCvm::kPtrAdd && node->TypeSize() >= v->Type()->Size()) {
                NewDefinition(node, v, array);
            } else {
                excluded_.insert(v->Number());
                Connect(node, v, array);
            }
        } else if (kind == GoCvm::kVarMark) {
            if (GoVar* v = VariableOf(node->Op1()))
                NewDefinition(node, v, array);
        }
    }
}

void GoVariableShattering::NewDefinition(GoCvm* node, GoVar* v, GoDefinitionArray& array) {
    if (v->Number() >= variableCount_)
        return;
    SetDefinition(v->Number(), node, array);
    GoShatterWeb* web = FindOrMakeWeb(node, v);
    if (node->Kind() == GoCvm::kEnter)
        web->reachesEntry = 1;
}

void GoVariableShattering::Connect(GoCvm* node, GoVar* v, GoDefinitionArray& array) {
    // A use with no current definition joins no web.
    if (v->Number() >= array.size() || !array[v->Number()])
        return;
    GoShatterWeb* r = FindOrMakeWeb(array[v->Number()], v);
    GoShatterWeb* s = FindWeb(node, v);
    if (!s)
        r->members.push_back(node);
    else if (s != r)
        MergeWebs(r, s);
    webOf_[{node->Serial(), v->Number()}] = r;
}

GoShatterWeb* GoVariableShattering::FindWeb(GoCvm* node, GoVar* v) {
    auto found = webOf_.find({node->Serial(), v->Number()});
    if (found == webOf_.end())
        return nullptr;
    GoShatterWeb* web = found->second;
    while (web->mergedInto)
        web = web->mergedInto;
    found->second = web;
    return web;
}

GoShatterWeb* GoVariableShattering::FindOrMakeWeb(GoCvm* node, GoVar* v) {
    if (GoShatterWeb* web = FindWeb(node, v))
        return web;
    auto* web = new GoShatterWeb;
    web->variable = v;
    web->members.push_back(node);
    webs_.push_back(web);
    webOf_[{node->Serial(), v->Number()}] = web;
    return web;
}

void GoVariableShattering::MergeWebs(GoShatterWeb* kept, GoShatterWeb* merged) {
    if (kept == merged)
        return;
    if (merged->reachesEntry)
        kept->reachesEntry = 1;
    // The members of the merged web now answer for the kept one through the
    // forwarding link; the longer list takes the shorter.
    if (kept->members.size() < merged->members.size())
        kept->members.swap(merged->members);
    kept->members.insert(kept->members.end(), merged->members.begin(), merged->members.end());
    merged->members.clear();
    merged->mergedInto = kept;
}

void GoVariableShattering::Rewrite() {
    auto* impl = dynamic_cast<GoFunctionImpl*>(&function_);
    GeBitVector kept;
    kept.ClearAll(variableCount_);
    std::vector<GoShatterWeb*> remaining;
    for (GoShatterWeb* web : webs_) {
        if (web->mergedInto)
            continue;
        // The variable keeps the value it has on entry.
        if (web->reachesEntry)
            kept.Set(web->variable->Number());
        else
            remaining.push_back(web);
    }
    bool changed = false;
    for (GoShatterWeb* web : remaining) {
        GoVar* v = web->variable;
        uint32_t number = v->Number();
        if (excluded_.count(number))
            continue;
        if (!kept.Test(number)) {
            kept.Set(number);
            continue;
        }
        if (!impl)
            continue;
        // Deeper nodes first: a node is renamed before any node above it is
        // replaced by its copy.
        std::vector<std::pair<int, GoCvm*>> order;
        for (GoCvm* member : web->members) {
            if (member->Kind() == GoCvm::kPhi || member->Kind() == GoCvm::kEnter)
                continue;
            int depth = 0;
            for (GoCvm* p = member; p; p = p->Parent())
                ++depth;
            order.emplace_back(depth, member);
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second->Serial() < b.second->Serial();
        });
        // A web of phis alone has nothing to rename.
        if (order.empty())
            continue;
        GoVar* n = v->Symbol() ? static_cast<GoVar*>(varTab_.NewVariableLike(v))
                               : static_cast<GoVar*>(varTab_.NewTemporary(v->Type(), false));
        GoExchangeMaker maker(impl, v, n);
        for (const auto& [depth, member] : order)
            changed |= RenameAccesses(member, v, n, maker) != 0;
    }
    if (changed)
        function_.MarkDataFlowStale();
}

int GoVariableShattering::RenameAccesses(GoCvm* node, GoVar* v, GoVar* n, GoExchangeMaker& maker) {
    // The maker puts n in place of v in the copies.
    (void)n;
    int renamed = 0;
    std::vector<GoCvm*> work{node};
    while (!work.empty()) {
        GoCvm* current = work.back();
        work.pop_back();
        GoIndExprCvm* access = current->AsIndExpr();
        if (access && !current->AsCall() && access->HasVariable() && access->OffsetKnown() &&
            access->Offset() == 0 && access->Variable() == v) {
            GoCvm* copy = current->Clone(maker);
            if (!copy)
                continue;
            current->ReplaceWith(copy);
            delete current;
            ++renamed;
            continue;
        }
        if (GoExprCvm* op1 = current->Op1())
            work.push_back(op1);
        if (GoExprCvm* op2 = current->Op2())
            work.push_back(op2);
    }
    return renamed;
}
