// The statement use/def table: per-statement read and write sets, and the
// loads of a variable inside a statement.

#include "optimizer/scalar/GoStmtUseDefs.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/scalar/GoScalarTree.h"

#include <deque>

// Builds a map from statement roots to the variables and memory they read and write, and
// separately finds the loads of one variable inside a statement. SummarizeBlock picks the roots
// that get an entry, and Summarize walks a root's expression in post order, merging the effects of
// calls, loads, stores and marks into its bit sets. FindLoads and SingleLoad search the expression
// tree itself, so they need no summary first. The map compares roots by serial number rather than
// by address, so its order does not depend on where nodes lie in memory, and two roots with equal
// serials would share one entry.
bool GoStmtUseDefs::RootLess::operator()(const GoRootCvm* a, const GoRootCvm* b) const {
    return a->Serial() < b->Serial();
}

// The table size is taken once, here: with size 40 the memory bit is 40 and a full set spans 41
// bits. A variable numbered 40 later on would collide with the memory bit.
GoStmtUseDefs::GoStmtUseDefs(GoFunction& function)
    : function_(function), dataFlow_(function.DataFlow()),
      memoryBit_(function.VarTab().Size()) {}

void GoStmtUseDefs::SummarizeBlock(GoBasicBlock* block) {
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        switch (it.current->Kind()) {
        case GoCvm::kJumpIfTrue:
        case GoCvm::kSwitch:
        case GoCvm::kReturnValue:
        case GoCvm::kExprStatement:
        case GoCvm::kAsm:
            Summarize(it.current);
            break;
        default:
            break;
        }
    }
}

namespace {

// What the call may read and write; without a data flow every variable and
// memory.
void Effects(GoDataFlow* flow, const GoCvm* call, GeBitVector& uses, GeBitVector& defs,
             uint32_t memoryBit) {
    // ApplyDataFlow needs somewhere to put this answer, but nothing reads it: Summarize sets the
    // memory bit for a call whatever comes back.
    bool unknown = false;
    if (!flow) {
        uses.SetAll(memoryBit + 1);
        defs.SetAll(memoryBit + 1);
        return;
    }
    call->ApplyDataFlow(*flow, uses, defs, unknown);
}

void Aliased(GoDataFlow* flow, const GoIndExprCvm* access, GeBitVector& out, uint32_t memoryBit) {
    if (!flow) {
        out.SetAll(memoryBit + 1);
        return;
    }
    access->TouchedSet(out, *flow);
}

} // namespace

void GoStmtUseDefs::Summarize(GoRootCvm* root) {
    GoStmtUseDef& entry = summaries_[root];
    // Counts 32-bit words, rounded up so that the memory bit fits: memory bit 31 gives 63 / 32 = 1
    // word, memory bit 32 gives 64 / 32 = 2.
    entry.used.Grow((memoryBit_ + 32) / 32);
    entry.defined.Grow((memoryBit_ + 32) / 32);
    // Variables named by a load are held back here until the walk ends, so they can be compared
    // with the reads that arrive by other routes.
    GeBitVector direct;
    GeBitVector uses;
    GeBitVector defs;

    if (root->Kind() == GoCvm::kAsm) {
        // The data flow answers with the effects of an unknown call, which
        // leave out the locals whose address is not taken; inline assembler
        // may still name them, so it reads and writes every variable.
        uses.SetAll(memoryBit_ + 1);
        entry.hasSideEffects = 1;
        entry.used.UnionWith(uses);
        entry.defined.UnionWith(uses);
    }

    GoRootExprCvm* holder = root->AsRootExpr();
    GoExprCvm* expression = holder ? holder->Expression() : nullptr;
    GoCvm* node = expression ? expression->FirstLeaf() : nullptr;
    for (; node; node = node->NextPostOrder()) {
        int32_t kind = node->Kind();
        if (GoScalarTree::IsCall(kind)) {
            Effects(dataFlow_, node, uses, defs, memoryBit_);
            uses.Set(memoryBit_);
            defs.Set(memoryBit_);
            entry.hasSideEffects = 1;
            entry.used.UnionWith(uses);
            entry.defined.UnionWith(defs);
            continue;
        }
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access)
            continue;
        if (kind == GoCvm::kLoad || kind == GoCvm::kDependentLoadMoved || kind == GoCvm::kStore) {
            GeBitVector& target = kind == GoCvm::kStore ? entry.defined : entry.used;
            if (access->Op1() && GoScalarTree::PointsToVolatile(access->Op1()->Type()))
                entry.hasSideEffects = 1;
            if (access->HasVariable()) {
                GoVar* variable = access->Variable();
                (kind == GoCvm::kStore ? target : direct).Set(variable->Number());
                if (variable->IsIndirect())
                    target.Set(memoryBit_);
            } else {
                target.Set(memoryBit_);
            }
            Aliased(dataFlow_, access, uses, memoryBit_);
            target.UnionWith(uses);
        } else if (kind == GoCvm::kVarMark) {
            // A mark counts purely as a write: it adds nothing to the read set and raises no side
            // effect.
            if (access->HasVariable())
                entry.defined.Set(access->Variable()->Number());
            Aliased(dataFlow_, access, uses, memoryBit_);
            entry.defined.UnionWith(uses);
        }
    }

    // This test must run before the union below, or every direct read would find itself in the
    // used set. If a statement loads variable 5 and also calls a function that may read 5, the
    // flag is set. Without a data flow, any load of a named variable sets it, because Aliased then
    // fills the whole used set.
    for (uint32_t v : direct) {
        if (entry.used.Test(v)) {
            entry.readsLoadedOtherwise = 1;
            break;
        }
    }
    entry.used.UnionWith(direct);
}

const GoStmtUseDef* GoStmtUseDefs::Find(const GoRootCvm* root) const {
    auto found = summaries_.find(root);
    return found == summaries_.end() ? nullptr : &found->second;
}

void GoStmtUseDefs::FindLoads(GoRootCvm* statement, uint32_t v, std::vector<GoIndExprCvm*>& loads,
                              GoRootCvm* definition) const {
    loads.clear();
    GoRootExprCvm* holder = statement ? statement->AsRootExpr() : nullptr;
    GoExprCvm* expression = holder ? holder->Expression() : nullptr;
    if (!expression)
        return;
    // The addresses a partial load must match: T's store and S's own.
    const GoExprCvm* definitionAddress = nullptr;
    if (GoRootExprCvm* t = definition ? definition->AsRootExpr() : nullptr)
        definitionAddress = t->Expression() ? t->Expression()->Op1() : nullptr;
    const GoExprCvm* ownAddress = expression->Op1();

    struct Item {
        GoExprCvm* node;
        bool value;
        bool argument;
    };
    // The walk is breadth first. Each item carries what its ancestors imply: whether the node's
    // result is still used as a plain value, and whether it is part of a call argument.
    std::deque<Item> queue{{expression, true, false}};
    while (!queue.empty()) {
        Item item = queue.front();
        queue.pop_front();
        GoExprCvm* node = item.node;
        bool value = item.value;
        bool argument = item.argument;
        switch (node->Kind()) {
        case GoCvm::kVarAddr:
        case GoCvm::kPtrAdd:
            if (item.argument) {
                // The address of v escapes into a call.
                GoVar* base = GoCvm::AddressBase(node);
                if (base && (base->Number() == v || (base->HasParts() && base->Parts().Test(v)))) {
                    loads.clear();
                    return;
                }
            }
            break;
        case GoCvm::kArg:
            argument = true;
            break;
        case GoCvm::kLoad: {
            // Whatever lies below a load only forms the address being read, so it no longer counts
            // as passed to the call.
            argument = false;
            GoIndExprCvm* load = node->AsIndExpr();
            if (!load->HasVariable() || load->Variable()->Number() != v)
                break;
            if (GoIsPartialAccess(load, load->Variable())) {
                const GoExprCvm* address = load->Op1();
                if (!definitionAddress || !ownAddress || !address ||
                    !address->Equals(definitionAddress) || !address->Equals(ownAddress))
                    break;
            }
            // One such use rules out the whole statement, so loads already collected are dropped
            // as well.
            if (!item.value) {
                loads.clear();
                return;
            }
            loads.push_back(load);
            break;
        }
        case GoCvm::kDependentLoadMoved:
            value = false;
            break;
        case GoCvm::kDependentStoreMoved:
            loads.clear();
            return;
        default:
            break;
        }
        if (GoExprCvm* op1 = node->Op1())
            queue.push_back({op1, value, argument});
        if (GoExprCvm* op2 = node->Op2())
            queue.push_back({op2, value, argument});
    }
}

// Passes no defining statement, so partial loads of v are left out and do not count towards the
// one.
GoIndExprCvm* GoStmtUseDefs::SingleLoad(GoRootCvm* statement, uint32_t v) const {
    std::vector<GoIndExprCvm*> loads;
    FindLoads(statement, v, loads);
    return loads.size() == 1 ? loads.front() : nullptr;
}
