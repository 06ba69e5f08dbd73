// Tail recursion elimination: a call of the function to itself after which
// nothing but returning its result happens becomes assignments of the
// arguments to the parameters and a jump back to the start of the body.
//
// The walk goes backwards from the exit through syncs, the return of a
// variable and copies of the returned value from variable to variable,
// across block starts into the predecessors, until it meets the call.

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaQorViews.h"

#include <set>
#include <vector>

namespace {

struct BlockLess {
    bool operator()(const GoBasicBlock* a, const GoBasicBlock* b) const {
        return a->Number() < b->Number();
    }
};

// The variable a plain, whole, non-volatile load of a variable reads; null
// for any other expression.
GoVar* LoadedVariable(const GoExprCvm* value) {
    const GoIndExprCvm* load = value ? value->AsIndExpr(GoCvm::kLoad) : nullptr;
    if (!load || load->OperandPointeeInfo() || !load->Op1())
        return nullptr;
    const GoVarAddrCvm* address = load->Op1()->AsVarAddr();
    if (!address || !address->Variable() || address->Cluster() || address->Offset() != 0 ||
        !load->AccessesWholeVariable())
        return nullptr;
    return address->Variable();
}

// Whether a store writes the whole variable through its plain address.
bool StoresTo(const GoExprCvm* store, const GoVar* variable) {
    const GoVarAddrCvm* address = store->Op1() ? store->Op1()->AsVarAddr() : nullptr;
    const GoIndExprCvm* access = store->AsIndExpr();
    return address && variable && address->Variable() == variable && !address->Cluster() &&
           address->Offset() == 0 && !access->OperandPointeeInfo() &&
           access->AccessesWholeVariable();
}

} // namespace

class GoTailRecursion {
public:
    explicit GoTailRecursion(GoFunction& function)
        : function_(function), parameters_(function.Parameters()), maker_(function.Maker()) {}

    bool Run();

private:
    struct Item {
        GoBasicBlock* block;
        GoRootCvm* start;
        GoVar* returned;
    };
    void VisitPredecessors(GoBasicBlock* block, GoVar* returned);
    void ScanBlock(const Item& item);
    void Transform(GoCallCvm* call, GoBasicBlock* block);
    void AssignArguments(GoExprCvm* cells, GoRootCvm* root, GoCallCvm* call);
    bool HasAddressTakenLocal();

    GoFunction& function_;
    GoLabelCvm* entry_ = nullptr;
    const std::vector<PaSymbol*>& parameters_;
    std::set<GoBasicBlock*, BlockLess> examined_;
    GoMaker& maker_;
    std::vector<Item> work_;
    int addressTaken_ = -1;
};

bool GoTailRecursion::Run() {
    GoCtrlFlow* flow = function_.CtrlFlow();
    GoBasicBlock* exit = nullptr;
    for (GoBasicBlock* b = flow->FirstBlock(); b; b = b->Next()) {
        if (b->Last() && b->Last()->Kind() == GoCvm::kExit)
            exit = b;
    }
    if (!exit || exit == flow->FirstBlock())
        return false;
    // The exit block itself may hold the return; the walk starts before the
    // exit root.
    examined_.insert(exit);
    work_.push_back(Item{exit, exit->Last()->PrevIn(exit->First()), nullptr});
    while (!work_.empty()) {
        Item item = work_.back();
        work_.pop_back();
        ScanBlock(item);
    }
    if (!entry_)
        return false;

    // The entry block keeps the entry root and jumps to the label, which
    // starts a new block with the rest of the old entry block.
    GoBasicBlock* first = flow->FirstBlock();
    GoBasicBlock* body = flow->NewBlockAfter(first);
    body->PushBack(entry_);
    entry_->SetBlock(body);
    std::vector<GoRootCvm*> moved;
    for (GoRootCvm* r = first->First()->NextIn(first->First()); r; r = r->NextIn(first->First()))
        moved.push_back(r);
    for (GoRootCvm* r : moved) {
        r->Unlink();
        body->PushBack(r);
        r->SetBlock(body);
    }
    GoJumpCvm* jump = GoCvm::NewGoto(entry_);
    first->PushBack(jump);
    jump->SetBlock(first);
    function_.MarkControlFlowStale();
    return true;
}

void GoTailRecursion::VisitPredecessors(GoBasicBlock* block, GoVar* returned) {
    std::vector<GoBasicBlock*> predecessors;
    for (GoPredecessorIterator p(block); p.Current(); p.Next())
        predecessors.push_back(p.Current());
    for (auto it = predecessors.rbegin(); it != predecessors.rend(); ++it) {
        GoBasicBlock* predecessor = *it;
        if (!examined_.insert(predecessor).second)
            continue;
        // Only a block that ends in a goto passes straight on.
        GoRootCvm* last = predecessor->Last();
        if (!last || last->Kind() != GoCvm::kGoto)
            continue;
        work_.push_back(Item{predecessor, last->PrevIn(predecessor->First()), returned});
    }
}

void GoTailRecursion::ScanBlock(const Item& item) {
    GoVar* returned = item.returned;
    for (GoRootCvm* root = item.start; root;) {
        GoRootCvm* before = root->PrevIn(item.block->First());
        switch (root->Kind()) {
        case GoCvm::kSync:
            break;
        case GoCvm::kReturnValue: {
            GoVar* variable = LoadedVariable(root->Op1());
            if (!variable || returned)
                return;
            returned = variable;
            break;
        }
        case GoCvm::kExprStatement: {
            GoExprCvm* expression = root->Op1();
            if (!expression)
                return;
            if (GoCallCvm* call = expression->AsCall()) {
                if (!returned)
                    Transform(call, item.block);
                return;
            }
            if (expression->Kind() != GoCvm::kStore || !StoresTo(expression, returned))
                return;
            GoExprCvm* value = expression->Op2();
            if (GoCallCvm* call = value ? value->AsCall() : nullptr) {
                Transform(call, item.block);
                return;
            }
            GoVar* source = LoadedVariable(value);
            if (!source)
                return;
            returned = source;
            break;
        }
        case GoCvm::kLabel:
            VisitPredecessors(item.block, returned);
            return;
        default:
            return;
        }
        root = before;
    }
}

bool GoTailRecursion::HasAddressTakenLocal() {
    if (addressTaken_ < 0) {
        // Declared automatic variables and compiler temporaries alike: the
        // old activation's storage would be shared by the next one.
        addressTaken_ = 0;
        const GoVarTab& vars = function_.VarTab();
        for (uint32_t n = 0; n < vars.Size(); ++n) {
            GoVar* variable = vars.At(n);
            if (variable->IsLocal() && variable->MayBeAliased(false))
                addressTaken_ = 1;
        }
    }
    return addressTaken_ != 0;
}

void GoTailRecursion::Transform(GoCallCvm* call, GoBasicBlock* block) {
    if (call->Kind() != GoCvm::kFCall || !call->Op1())
        return;

    const GoFuncAddrCvm* callee = call->Op1()->AsFuncAddr();
    if (!callee || !callee->Function() || callee->Function() != function_.Symbol())
        return;
    if (HasAddressTakenLocal())
        return;
    size_t count = 0;
    for (const GoExprCvm* cell = call->Op2(); cell && cell->Kind() == GoCvm::kArg;
         cell = cell->Op1())
        ++count;
    if (count != parameters_.size())
        return;
    for (PaSymbol* parameter : parameters_) {
        if (!parameter || !parameter->Type())
            return;
    }
    if (!entry_)
        entry_ = GoCvm::NewLabel();
    GoRootCvm* root = call->FindRoot();
    AssignArguments(call->Op2(), root, call);
    // Everything from the call up to the goto goes, syncs aside.
    GoRootCvm* jump = block->Last();
    for (GoRootCvm* r = root; r && r != jump;) {
        GoRootCvm* next = r->NextIn(block->First());
        if (r->Kind() != GoCvm::kSync) {
            GoCvmList::Iterator it{block, r};
            block->Delete(it);
        }
        r = next;
    }
    jump->AsJump()->SetTarget(entry_);
}

void GoTailRecursion::AssignArguments(GoExprCvm* cells, GoRootCvm* root, GoCallCvm* call) {
    GoBasicBlock* block = root->Block();
    auto insert = [&](GoExprCvm* expression) {
        GoRootCvm* statement = GoCvm::NewExprStatement(expression);
        statement->InsertBefore(root);
        statement->SetBlock(block);
    };
    // Every argument into a temporary first, so that each sees the old
    // parameters; then the parameters from the last to the first.
    std::vector<GoVarAddrCvm*> temporaries;
    size_t d = 0;
    for (GoExprCvm* cell = cells; cell && cell->Kind() == GoCvm::kArg; cell = cell->Op1(), ++d) {
        PaType* unqualified = parameters_[d]->Type()->Unqualified();
        GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(unqualified, false);
        GoExprCvm* argument = cell->Op2()->Clone(maker_);
        if (!argument->Type()->Unqualified()->IsIdentical(unqualified))
            argument = GoCvm::NewCast(argument, unqualified, 0);
        insert(GoCvm::NewStore(unqualified, temporary, argument, call->Scope(), 0));
        temporaries.push_back(temporary);
    }
    for (size_t n = temporaries.size(); n-- > 0;) {
        PaType* type = parameters_[n]->Type();
        PaType* unqualified = type->Unqualified();
        GoExprCvm* value = GoCvm::NewLoad(unqualified, temporaries[n]->Clone(maker_),
                                          call->Scope(), 0);
        GoVarAddrCvm* address =
            GoCvm::NewVarAddrTyped(maker_, parameters_[n], type->PointerTo(), 1);
        insert(GoCvm::NewStore(unqualified, address, value, call->Scope(), 0));
    }
}

bool GoTailRecursionElimination(GoFunction& function) {
    GoPassLogAdd("GoTailRecursionElimination");
    if (!function.TargetSettings().DefaultSwitches().Get(20))
        return false;
    if (!function.CtrlFlow() || !function.CtrlFlow()->FirstBlock())
        return false;
    GoTailRecursion pass(function);
    return pass.Run();
}
