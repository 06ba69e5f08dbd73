// Static-to-auto conversion over the statics the module analysis classified
// for one function: a static whose value never has to survive from one call
// to the next lives in a temporary inside the function, stores to a static
// that nobody reads go to throw-away temporaries, and loads of a static
// that nobody writes read its initial value.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoInitializerExplorer.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/loop/GoReachingDef.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaQorViews.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <deque>
#include <map>
#include <set>
#include <vector>

namespace {

// Roots in creation order.
struct GoRootSerialLess {
    // Serials, unlike addresses, give the sets and maps the same walking order from run to run.
    // Phis are roots too, so the same comparison serves the maps and sets keyed by phi.
    bool operator()(const GoRootCvm* a, const GoRootCvm* b) const {
        return a->Serial() < b->Serial();
    }
};
using GoRootSet = std::set<GoRootCvm*, GoRootSerialLess>;

// Frees a detached expression.
void Free(GoCvm* node) {
    if (node)
        GoDeleteTrees(nullptr, node->AsExpr());
}

// The variable address of v inside an address: through conversions and
// pointer additions on the pointer operand.
GoVarAddrCvm* BaseAddress(GoExprCvm* address, const GoVar* v) {
    // For a pointer addition over a cast of the address of v, this steps through both and returns
    // the address node itself, ready to be replaced. Any other node on the way, such as a load,
    // ends the search with null.
    for (GoExprCvm* node = address; node;) {
        if (GoVarAddrCvm* base = node->AsVarAddr())
            return base->Variable() == v ? base : nullptr;
        if (node->Kind() != GoCvm::kCast && node->Kind() != GoCvm::kPtrAdd)
            return nullptr;
        node = node->Op1();
    }
    return nullptr;
}

} // namespace

// Runs in two stages. While the base class walks the dominator tree, Visit asks it which
// definition reaches each load and phi, and stores the answers by variable and by phi; those
// answers hold just for the current point of the walk. Convert then edits the trees from the
// stored records, so it must come after Run.
class GoStaticScan : public GoReachingDef {
public:
    GoStaticScan(GoFunction& function, const GoStaticLists& lists);

    void Visit(GoRootCvm* root) override;
    bool Convert(GoSymbolSet& converted);

private:
    // What flows into one phi of a convertible static. A definition may itself be a phi, which
    // CollectPhiDefinitions resolves later.
    struct PhiEntry {
        GoRootSet definitions;
        bool unsafe = false;
    };
    // Collected over all loads of one static. A single unsafe load keeps the whole variable
    // static, since its loads and stores must move to the temporary together.
    struct VariableEntry {
        GoRootSet definitions;
        std::vector<GoIndExprCvm*> loads;
        bool unsafe = false;
    };

    // The class of the static the access names (0 convertible, 1 write
    // only, 2 read only), -1 when it names none of them.
    int ClassOf(const GoIndExprCvm* access) const;
    void VisitPhi(GoPhiCvm* phi);
    void VisitLoad(GoIndExprCvm* load);
    bool ConvertVariable(GoVar* variable, VariableEntry& entry, GoSymbolSet& converted);
    bool CollectPhiDefinitions(GoPhiCvm* phi, GoRootSet& stores);

    GoFunction& function_;
    GoVarTab& varTab_;
    GoMaker& maker_;
    std::map<PaSymbol*, int, GoSymbolLess> classes_;
    std::map<GoPhiCvm*, PhiEntry, GoRootSerialLess> phis_;
    std::map<uint32_t, VariableEntry> variables_;
    std::deque<GoIndExprCvm*> writeOnlyStores_;
    std::deque<GoIndExprCvm*> readOnlyLoads_;
};

GoStaticScan::GoStaticScan(GoFunction& function, const GoStaticLists& lists)
    : GoReachingDef(*function.DataFlow(), function.VarTab().Size()), function_(function),
      varTab_(function.VarTab()), maker_(function.Maker()) {
    // Later lists overwrite earlier ones: a symbol in both the write-only and the local list ends
    // as class 0.
    for (PaSymbol* symbol : lists.writeOnly)
        classes_[symbol] = 1;
    for (PaSymbol* symbol : lists.readOnly)
        classes_[symbol] = 2;
    for (PaSymbol* symbol : lists.local)
        classes_[symbol] = 0;
}

int GoStaticScan::ClassOf(const GoIndExprCvm* access) const {
    if (!access || !access->HasVariable())
        return -1;
    PaSymbol* symbol = access->Variable()->Symbol();
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    if (!data || !data->IsStaticStorage())
        return -1;
    auto found = classes_.find(symbol);
    return found == classes_.end() ? -1 : found->second;
}

void GoStaticScan::Visit(GoRootCvm* root) {
    if (GoPhiCvm* phi = root->AsPhi()) {
        VisitPhi(phi);
        return;
    }
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access || access->AsCall())
            continue;
        if (access->Kind() == GoCvm::kStore) {
            // Stores to convertible statics are not recorded here; they turn up as the definitions
            // that reach a load.
            if (!access->OperandPointeeInfo() && ClassOf(access) == 1)
                writeOnlyStores_.push_back(access);
        } else if (access->Kind() == GoCvm::kLoad) {
            VisitLoad(access);
        }
    }
}

void GoStaticScan::VisitPhi(GoPhiCvm* phi) {
    const GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
    if (ClassOf(access) != 0)
        return;
    // The entry gathers definitions over repeated visits of the same phi, and one visit without a
    // usable definition marks it unsafe for good.
    PhiEntry& entry = phis_[phi];
    GoVar* variable = access->Variable();
    GoRootCvm* definition = ReachingDefAt(variable->Number());
    if (definition && !LastClobber(variable))
        entry.definitions.insert(definition);
    else
        entry.unsafe = true;
}

void GoStaticScan::VisitLoad(GoIndExprCvm* load) {
    int kind = ClassOf(load);
    if (kind == 2) {
        // Without a known offset there is no telling which part of the initial value is read, so
        // such a load stays as it is.
        if (load->OffsetKnown() && !load->OperandPointeeInfo())
            readOnlyLoads_.push_back(load);
        return;
    }
    if (kind != 0)
        return;
    GoVar* variable = load->Variable();
    // Created before the checks, so that even a load that is not recorded can mark the variable
    // unsafe.
    VariableEntry& entry = variables_[variable->Number()];
    GoRootCvm* definition = ReachingDef(variable);
    if (!definition || LastClobber(variable)) {
        // The value may come from an earlier call.
        entry.unsafe = true;
        return;
    }
    if (definition->AsPhi()) {
        entry.definitions.insert(definition);
        entry.loads.push_back(load);
        return;
    }
    GoExprCvm* expression = definition->Kind() == GoCvm::kExprStatement ? definition->Op1() : nullptr;
    GoIndExprCvm* store = expression ? expression->AsIndExpr(GoCvm::kStore) : nullptr;
    if (!store)
        return;
    // A store of 2 bytes into a 4-byte static leaves the other 2 as an earlier call may have set
    // them, so the value has to survive.
    if (GoIsPartialAccess(store, variable)) {
        entry.unsafe = true;
        return;
    }
    entry.definitions.insert(definition);
    entry.loads.push_back(load);
}

// Follows phis through phis until just non-phi definitions are left. If p1 holds s1 and p2, and p2
// holds p1 and s2, the result is s1 and s2; the taken set keeps p1 from being queued again, which
// ends loops. An unrecorded or unsafe phi fails the whole search.
bool GoStaticScan::CollectPhiDefinitions(GoPhiCvm* phi, GoRootSet& stores) {
    std::vector<GoPhiCvm*> work{phi};
    std::set<GoPhiCvm*, GoRootSerialLess> taken{phi};
    while (!work.empty()) {
        GoPhiCvm* next = work.back();
        work.pop_back();
        auto found = phis_.find(next);
        if (found == phis_.end() || found->second.unsafe)
            return false;
        for (GoRootCvm* definition : found->second.definitions) {
            if (GoPhiCvm* inner = definition->AsPhi()) {
                if (taken.insert(inner).second)
                    work.push_back(inner);
            } else {
                stores.insert(definition);
            }
        }
    }
    return true;
}

// All checks come before the first edit, so a false return leaves the static untouched. After
// them, one temporary takes the place of the variable in the recorded loads and in the stores that
// reach them.
bool GoStaticScan::ConvertVariable(GoVar* variable, VariableEntry& entry,
                                   GoSymbolSet& converted) {
    GoRootSet definitions;
    for (GoRootCvm* definition : entry.definitions) {
        if (GoPhiCvm* phi = definition->AsPhi()) {
            if (!CollectPhiDefinitions(phi, definitions))
                return false;
        } else {
            definitions.insert(definition);
        }
    }
    PaType* type = variable->Type();
    if (!type || type->AsArray())
        return false;
    // A struct or union of 4 bytes may still move, one of 8 may not.
    if ((type->AsStruct() || type->AsUnion()) && type->Size() > 4)
        return false;
    // Only whole stores of the variable move; an undefine stays as it is,
    // and anything else keeps the static.
    std::vector<GoIndExprCvm*> stores;
    for (GoRootCvm* definition : definitions) {
        GoExprCvm* expression =
            definition->Kind() == GoCvm::kExprStatement ? definition->Op1() : nullptr;
        if (expression && expression->Kind() == GoCvm::kVarMark)
            continue;
        GoIndExprCvm* store = expression ? expression->AsIndExpr(GoCvm::kStore) : nullptr;
        // The base address is looked up here and again while editing, where it is used without a
        // null test; this check and the one for the loads make that valid.
        if (!store || store->Variable() != variable || GoIsPartialAccess(store, variable) ||
            !BaseAddress(store->Op1(), variable))
            return false;
        stores.push_back(store);
    }
    for (GoIndExprCvm* load : entry.loads) {
        if (!BaseAddress(load->Op1(), variable))
            return false;
    }

    // Serves as the pattern: each access gets a clone of its own, and the pattern is freed at the
    // end.
    GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(type->Unqualified(), false);
    for (GoIndExprCvm* load : entry.loads) {
        // The load keeps its offset within the variable.
        GoVarAddrCvm* base = BaseAddress(load->Op1(), variable);
        // The old variable is dropped before the address changes, and the address information is
        // refreshed once the new address is in place.
        load->SetVariable(nullptr, 0);
        Free(base->ReplaceWith(temporary->Clone(maker_)));
        load->UpdateAddressInfo();
        converted.insert(variable->Symbol());
        // An access through the loaded value names its variable anew.
        GoCvm* above = load;
        GoCvm* parent = above->Parent();
        // Climbs from the loaded pointer through casts and additions to the access that uses it as
        // its address. With a load of p, plus 8, under a store, the store is reached and its
        // variable information renewed. Being the first operand matters: a pointer that is merely
        // the stored value does not count.
        while (parent && (parent->Kind() == GoCvm::kCast || parent->Kind() == GoCvm::kPtrAdd) &&
               parent->Op1() == above) {
            above = parent;
            parent = above->Parent();
        }
        GoIndExprCvm* access = parent ? parent->AsIndExpr() : nullptr;
        if (access && !access->AsCall() && access->Op1() == above && access->HasVariable()) {
            access->SetVariable(nullptr, 0);
            access->UpdateAddressInfo();
        }
    }
    for (GoIndExprCvm* store : stores) {
        GoVarAddrCvm* base = BaseAddress(store->Op1(), variable);
        store->SetVariable(nullptr, 0);
        Free(base->ReplaceWith(temporary->Clone(maker_)));
        store->UpdateAddressInfo();
    }
    Free(temporary);
    return true;
}

bool GoStaticScan::Convert(GoSymbolSet& converted) {
    bool changed = false;
    for (auto& [number, entry] : variables_) {
        GoVar* variable = varTab_.At(number);
        if (variable->MayBeAliased(false) || entry.unsafe)
            continue;
        // The call stands on the right of the assignment, so it runs for each variable even when
        // changed is already true.
        changed |= ConvertVariable(variable, entry, converted);
    }
    for (GoIndExprCvm* store : writeOnlyStores_) {
        GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(store->Type()->Unqualified(), false);
        GoExprCvm* value = store->Op2();
        // The value is moved, not copied: its side effects stay, and read-only loads recorded
        // inside it remain valid for the next loop.
        value->CutSelf();
        GoExprCvm* now = GoCvm::NewStore(store->Type(), temporary, value, store->Scope(),
                                         store->OneBit());
        Free(store->ReplaceWith(now));
        changed = true;
    }
    for (GoIndExprCvm* load : readOnlyLoads_) {
        // The offset is cast to unsigned below, where -4 would become a huge position.
        if (!load->OffsetKnown() || load->Offset() < 0)
            continue;
        PaVariableSymbol* symbol = load->Variable()->Symbol()->AsVariableSymbol();
        PaType* type = load->Type()->Unqualified();
        GoConstCvm* constant = nullptr;
        if (symbol && symbol->HasInitializer()) {
            if (PaInitializer* initializer = symbol->Initializer()) {
                GoInitializerExplorer explorer(static_cast<uint64_t>(load->Offset()), type, maker_);
                initializer->TraverseBasicTypes(explorer);
                constant = explorer.Result();
            }
        } else if (type->AsScalar()) {
            // A static without an initializer starts as zero, so a scalar read of it folds to 0.
            // Other types leave constant null and the load in place.
            constant = GoCvm::NewConstInt64(0, 0, type);
        }
        if (!constant)
            continue;
        Free(load->ReplaceWith(constant));
        changed = true;
    }
    // The reaching definitions describe the trees before these edits, so later users must not rely
    // on them.
    if (changed)
        function_.MarkDataFlowStale();
    return changed;
}

bool GoStaticToAuto(GoFunction& function, const GoStaticLists& lists, GoSymbolSet& converted) {
    GoPassLogAdd("GoStaticToAuto");
    GoCtrlFlow* flow = function.CtrlFlow();
    // The scan's constructor dereferences the data flow, so this test has to come before it.
    if (!flow || !flow->DominatorTree() || !function.DataFlow())
        return false;
    if (lists.writeOnly.empty() && lists.readOnly.empty() && lists.local.empty())
        return false;
    GoStaticScan scan(function, lists);
    scan.Run(flow->DominatorTree());
    return scan.Convert(converted);
}
