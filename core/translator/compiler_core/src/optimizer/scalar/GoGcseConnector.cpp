// The definitions and uses of one common-subexpression class: definitions
// that another one makes redundant go, definitions on both arms of a branch
// move before it, every use is tied to the definitions that reach it, and
// the controller gives up definitions with too few uses.

#include "optimizer/scalar/GoGcse.h"

#include "console/MsConsole.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVar.h"
#include "util/GeBitVector.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

using K = GoCvmConstants;

bool Meets(const GeBitVector& a, const GeBitVector& b) {
    return !a.Intersection(b).IsEmpty();
}

bool IsCall(int32_t kind) {
    return kind == K::kICall || kind == K::kFCall || kind == K::kVCall || kind == K::kThunkCall;
}

// The writing kinds among the memory accesses.
bool IsWrite(int32_t kind) {
    switch (kind) {
    case K::kAddAssign: case K::kSubAssign: case K::kMulAssign: case K::kDivAssign:
    case K::kRemAssign: case K::kShrAssign: case K::kShlAssign: case K::kAndAssign:
    case K::kOrAssign: case K::kXorAssign: case K::kBitStore: case K::kStore: case K::kPostInc:
    case K::kPostDec: case K::kPreInc: case K::kPreDec: case K::kPtrAddAssign:
    case K::kPtrSubAssign: case K::kDependentStoreMoved: case K::kVarMark:
        return true;
    default:
        return kind >= K::kBitPostInc && kind <= K::kBitXorAssign;
    }
}

bool IsRead(int32_t kind) {
    return kind == K::kLoad || kind == K::kBitLoad || kind == K::kBitLoadSigned;
}

// An access that no single named variable covers.
bool ReachesMemory(const GoIndExprCvm* access) {
    GoVar* variable = access->Variable();
    return !variable || variable->IsIndirect() || !access->OffsetKnown();
}

// The expression roots whose trees the walks look into.
bool HoldsExpression(int32_t kind) {
    return kind == K::kExprStatement || kind == K::kReturnValue || kind == K::kJumpIfTrue ||
           kind == K::kSwitch;
}

// Whether the root may change memory that no named variable covers.
bool WritesMemory(GoRootCvm* root) {
    if (root->Kind() == K::kAsm)
        return true;
    if (!HoldsExpression(root->Kind()) || !root->Op1())
        return false;
    std::vector<const GoExprCvm*> pending{root->Op1()};
    while (!pending.empty()) {
        const GoExprCvm* node = pending.back();
        pending.pop_back();
        if (IsCall(node->Kind()))
            return true;
        if (IsWrite(node->Kind()))
            if (const GoIndExprCvm* access = node->AsIndExpr(); access && ReachesMemory(access))
                return true;
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
    }
    return false;
}

GoRootCvm* RootOf(GoCvm* node) {
    return node ? node->FindRoot() : nullptr;
}

// Whether root b comes after root a in their block.
bool ComesAfter(GoRootCvm* a, GoRootCvm* b) {
    GoBasicBlock* block = a->Block();
    for (GoRootCvm* r = a->NextIn(block ? block->First() : a); r; r = r->NextIn(block->First()))
        if (r == b)
            return true;
    return false;
}

// Whether a use stands inside an occurrence of an enclosing class that
// reads its temporary: its value is then never computed there. Enclosing
// classes are settled before the classes inside them, so every wrapper above
// a use is tied to its definitions by now. The answer for each node on the
// way up is kept, so that the uses of one deep tree look at each node once.
class SwallowedUses {
public:
    bool Of(const GoDependentCvm* use) {
        path_.clear();
        bool answer = false;
        for (const GoCvm* node = use->Parent(); node && !node->AsRoot(); node = node->Parent()) {
            auto found = known_.find(node->Serial());
            if (found != known_.end()) {
                answer = found->second;
                break;
            }
            path_.push_back(node);
            if (const GoDependentLoadCvm* outer = node->AsDependentLoad())
                if (!outer->Partners().empty()) {
                    answer = true;
                    break;
                }
        }
        for (const GoCvm* below : path_)
            known_.emplace(below->Serial(), answer);
        return answer;
    }

private:
    std::unordered_map<uint32_t, bool> known_; // by node serial
    std::vector<const GoCvm*> path_;
};

// A use without a definition computes its own value again.
void Revert(GoDependentLoadCvm* use) {
    GoExprCvm* value = use->Op2();
    if (!value || !use->Parent()) {
        return;
    }
    value->CutSelf();
    use->ReplaceWith(value);
    delete use;
}

} // namespace

GoGcseConnector::GoGcseConnector(GoFunctionImpl& function, GoCseController& controller)
    : dataFlow_(function.DataFlow()), ctrlFlow_(function.CtrlFlow()), varTab_(function.VarTab()),
      settings_(function.Settings()), controller_(controller) {}

GoGcseConnector::~GoGcseConnector() = default;

void GoGcseConnector::ForgetStore(GoDependentStoreCvm* store) {
    stores_.erase(std::remove(stores_.begin(), stores_.end(), store), stores_.end());
}

void GoGcseConnector::ForgetLoad(GoDependentLoadCvm* load) {
    loads_.erase(std::remove(loads_.begin(), loads_.end(), load), loads_.end());
}

void GoGcseConnector::DeleteDefinition(GoDependentStoreCvm* definition) {
    ForgetStore(definition);
    if (GoRootCvm* root = RootOf(definition))
        delete root;
}

void GoGcseConnector::MoveToEnd(GoDependentStoreCvm* definition, GoBasicBlock* block,
                                const char* location) {
    GoRootCvm* root = RootOf(definition);
    GoRootCvm* last = block->Last();
    if (!root || !last || (last->Kind() != K::kGoto && last->Kind() != K::kSwitch)) {
        MsConsole::Instance().ReportInternalError(location, "bad block");
        return;
    }
    GoRootCvm* anchor = last->Prev();
    if (anchor->Kind() == K::kJumpIfTrue || anchor->Kind() == K::kJumpIfFalse)
        anchor = anchor->Prev();
    root->Unlink();
    root->InsertAfterRootOf(anchor);
    root->SetBlock(block);
}

void GoGcseConnector::ConnectNodes(GoBasicBlock* blocks) {
    std::unordered_set<int> listed;
    for (GoBasicBlock* block = blocks; block; block = block->Next())
        listed.insert(block->Number());
    ConnectNodes(blocks, listed);
}

void GoGcseConnector::ConnectNodes(GoBasicBlock* blocks, const std::unordered_set<int>& listed) {
    if (stores_.empty()) {
        if (!loads_.empty())
            MsConsole::Instance().ReportInternalError("GoGcseConnector::ConnectNodes",
                                                      "no stores??");
        return;
    }
    bool motion = settings_->IsEnabled(5);
    if (motion)
        while (stores_.size() > 1 && TryHoistingToLCD()) {
        }
    TieByReachingDefinitions(blocks, listed);
    while (!stores_.empty()) {
        GoDependentStoreCvm* definition = stores_.front();
        stores_.pop_front();
        Settle(definition);
    }
}

void GoGcseConnector::TieByReachingDefinitions(GoBasicBlock* blocks,
                                               const std::unordered_set<int>& listed) {
    // Definitions by index; per block the definitions that reach its start.
    // A block with its own definitions ends with their value; any other
    // passes on what reaches its start. The entry is reached by "none"
    // (index -1), and so is a block without predecessors, so a use that
    // some path reaches without a definition is seen as such. Only the
    // blocks of uses are asked, each by a walk back from it that stops at
    // blocks with definitions of their own.
    std::vector<GoDependentStoreCvm*> definitions(stores_.begin(), stores_.end());
    std::map<int, std::set<int>> own;
    for (size_t i = 0; i < definitions.size(); ++i) {
        GoRootCvm* root = RootOf(definitions[i]);
        if (root && root->Block())
            own[root->Block()->Number()].insert(static_cast<int>(i));
    }
    std::map<int, std::set<int>> in;
    auto reachingStart = [&](GoBasicBlock* block) -> const std::set<int>& {
        auto known = in.find(block->Number());
        if (known != in.end())
            return known->second;
        std::set<int>& reaching = in[block->Number()];
        if (!listed.count(block->Number()))
            return reaching;
        std::unordered_set<int> visited;
        std::vector<GoBasicBlock*> work;
        // What reaches the start of b: its predecessors' ends, and "none"
        // at the entry or where nothing leads in.
        auto start = [&](GoBasicBlock* b) {
            if (b == blocks || b->PredecessorCount() == 0)
                reaching.insert(-1);
            GoPredecessorIterator predecessors(b);
            for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next())
                if (listed.count(p->Number()) && visited.insert(p->Number()).second)
                    work.push_back(p);
        };
        start(block);
        while (!work.empty()) {
            GoBasicBlock* b = work.back();
            work.pop_back();
            auto mine = own.find(b->Number());
            if (mine != own.end())
                reaching.insert(mine->second.begin(), mine->second.end());
            else
                start(b);
        }
        return reaching;
    };
    std::vector<GoDependentLoadCvm*> uses(loads_.begin(), loads_.end());
    loads_.clear();
    // The definitions of each root, by increasing index.
    std::unordered_map<GoRootCvm*, std::vector<int>> definitionsAt;
    for (size_t i = 0; i < definitions.size(); ++i)
        definitionsAt[RootOf(definitions[i])].push_back(static_cast<int>(i));
    // Reverting a use leaves every other use in its tree.
    GoRootFinder roots;
    for (GoDependentLoadCvm* use : uses) {
        GoRootCvm* root = roots.Of(use);
        GoBasicBlock* block = root ? root->Block() : nullptr;
        if (!block) {
            Revert(use);
            continue;
        }
        // The nearest definition before the use in its own block, else the
        // definitions reaching the block.
        std::set<int> reaching;
        for (GoRootCvm* r = root->PrevIn(block->First()); r; r = r->PrevIn(block->First())) {
            auto at = definitionsAt.find(r);
            if (at == definitionsAt.end())
                continue;
            reaching.insert(at->second.begin(), at->second.end());
            break;
        }
        if (reaching.empty())
            reaching = reachingStart(block);
        if (reaching.empty() || reaching.count(-1)) {
            Revert(use);
            continue;
        }
        for (int i : reaching) {
            use->AddStore(definitions[i]);
            definitions[i]->AddDependentLoad(use);
        }
    }
}

void GoGcseConnector::Settle(GoDependentStoreCvm* definition) {
    if (TryHoistingInvariant(definition)) {
        DeleteDefinition(definition);
        return;
    }
    std::vector<GoDependentCvm*> uses = ComputedUses(definition);
    if (uses.size() > 1 || (uses.size() == 1 && uses.front()->Kind() == K::kDependentLoadMoved))
        return;
    DeleteDefinition(definition);
}

bool GoGcseConnector::TryHoistingToLCD() {
    std::vector<GoDependentStoreCvm*> list(stores_.begin(), stores_.end());
    for (GoDependentStoreCvm* a : list) {
        for (GoDependentStoreCvm* b : list) {
            if (a == b)
                continue;
            GoRootCvm* rootA = RootOf(a);
            GoRootCvm* rootB = RootOf(b);
            GoBasicBlock* blockA = rootA ? rootA->Block() : nullptr;
            GoBasicBlock* blockB = rootB ? rootB->Block() : nullptr;
            if (!blockA || !blockB)
                continue;
            GoBasicBlock* common = GoBasicBlock::CommonDominator(blockA, blockB);
            if (!common)
                continue;
            bool bDom = common == blockB;
            bool aDom = common == blockA;
            bool qualifies = speculationSafe_ || aDom || bDom;
            if (!qualifies && common->Successors() == 2) {
                GoSuccessorIterator successors = common->SuccessorBegin();
                GoBasicBlock* first = successors.Current();
                GoBasicBlock* second = successors.Next();
                qualifies = (first == blockA && second == blockB) ||
                            (first == blockB && second == blockA);
            }
            if (!qualifies)
                continue;
            if (aDom && bDom) {
                if (ComesAfter(rootA, rootB)) {
                    DeleteDefinition(b);
                    return true;
                }
                continue;
            }
            if (bDom)
                continue;
            if (aDom) {
                DeleteDefinition(b);
                return true;
            }
            if (CanHoistTo(blockA, common, a)) {
                DeleteDefinition(b);
                MoveToEnd(a, common, "TryHoistingToLCD");
                return true;
            }
        }
    }
    return false;
}

std::vector<GoDependentCvm*> GoGcseConnector::ComputedUses(GoDependentStoreCvm* definition) {
    std::vector<GoDependentCvm*> uses;
    SwallowedUses swallowed;
    for (GoDependentCvm* use : definition->Partners())
        if (!swallowed.Of(use))
            uses.push_back(use);
    return uses;
}

bool GoGcseConnector::TryHoistingInvariant(GoDependentStoreCvm* definition) {
    bool moved = false;
    if (settings_->IsEnabled(5)) {
        std::vector<GoDependentCvm*> uses = definition->Partners();
        for (GoDependentCvm* use : uses) {
            // The block that stands for the hoist block now; none when it
            // was removed.
            GoBasicBlock* hoist = GoGcseHoistBlock(use->Op2());
            if (hoist)
                hoist = ctrlFlow_->ResolveMerged(hoist);
            GoRootCvm* root = RootOf(definition);
            GoBasicBlock* block = root ? root->Block() : nullptr;
            if (hoist && block && hoist != block && GoBasicBlock::Dominates(hoist, block) &&
                CanHoistTo(block, hoist, definition)) {
                MoveToEnd(definition, hoist, "TryHoistingInvariant");
                moved = true;
            }
        }
    }
    std::vector<GoCvmAdapter> uses;
    for (GoDependentCvm* use : ComputedUses(definition))
        uses.emplace_back(use);
    return controller_.HasEnoughUses(uses, moved);
}

bool GoGcseConnector::CanHoistTo(GoBasicBlock* from, GoBasicBlock* to,
                                 GoDependentStoreCvm* definition) {
    if (!dataFlow_)
        return false;
    GoLoop* fromLoop = from->Loop();
    GoLoop* toLoop = to->Loop();
    if (fromLoop != toLoop && fromLoop && toLoop && fromLoop->Contains(toLoop))
        return false;
    // What may change between the end of `to` and the definition.
    GeBitVector modified;
    auto addPhis = [&](GoBasicBlock* block) {
        for (GoPhiCvm* phi : dataFlow_->Phis().ForBlock(block)) {
            const GoIndExprCvm* access = phi->Op1() ? phi->Op1()->AsIndExpr() : nullptr;
            if (access && access->Variable())
                modified.Set(access->Variable()->Number());
        }
    };
    addPhis(from);
    for (GoBasicBlock* x = from->ImmediateDominator(); x && x != to; x = x->ImmediateDominator()) {
        addPhis(x);
        modified.UnionWith(dataFlow_->DefSets().ForBlock(x));
    }
    modified.UnionWith(dataFlow_->DefSets().ForBlock(to));

    GeBitVector read;
    bool readsMemory = false;
    std::vector<const GoExprCvm*> pending;
    if (definition->Op2())
        pending.push_back(definition->Op2());
    while (!pending.empty()) {
        const GoExprCvm* node = pending.back();
        pending.pop_back();
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
        if (IsCall(node->Kind()))
            return false;
        if (!IsRead(node->Kind()))
            continue;
        const GoIndExprCvm* load = node->AsIndExpr();
        if (load->HasVariable()) {
            uint32_t v = load->Variable()->Number();
            if (modified.Test(v))
                return false;
            read.Set(v);
        }
        if (ReachesMemory(load))
            readsMemory = true;
        GeBitVector aliased;
        load->TouchedSet(aliased, *dataFlow_);
        if (Meets(aliased, modified))
            return false;
        read.UnionWith(aliased);
    }
    if (readsMemory) {
        // Memory that no variable names has no phis: every block on a path
        // from `to` to `from` must leave it alone.
        std::set<int> seen{from->Number(), to->Number()};
        std::vector<GoBasicBlock*> work;
        GoPredecessorIterator first(from);
        for (GoBasicBlock* p = first.Current(); p; p = first.Next())
            if (seen.insert(p->Number()).second)
                work.push_back(p);
        while (!work.empty()) {
            GoBasicBlock* block = work.back();
            work.pop_back();
            for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it))
                if (WritesMemory(it.current))
                    return false;
            GoPredecessorIterator predecessors(block);
            for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next())
                if (seen.insert(p->Number()).second)
                    work.push_back(p);
        }
    }
    return IsUnchangedBefore(definition, read, readsMemory);
}

bool GoGcseConnector::IsUnchangedBefore(GoDependentStoreCvm* definition, const GeBitVector& read,
                                        bool readsMemory) {
    GoRootCvm* root = RootOf(definition);
    if (!root || !dataFlow_)
        return false;
    GoBasicBlock* block = root->Block();
    for (GoRootCvm* r = root->PrevIn(block ? block->First() : root); r;
         r = r->PrevIn(block->First())) {
        int32_t kind = r->Kind();
        if (kind == K::kLabel || kind == K::kEnter)
            return true;
        if (kind == K::kAsm)
            return false;
        if (kind != K::kExprStatement || !r->Op1())
            continue;
        std::vector<const GoExprCvm*> pending{r->Op1()};
        while (!pending.empty()) {
            const GoExprCvm* node = pending.back();
            pending.pop_back();
            if (node->Op1())
                pending.push_back(node->Op1());
            if (node->Op2())
                pending.push_back(node->Op2());
            if (IsCall(node->Kind())) {
                if (readsMemory)
                    return false;
                GeBitVector uses;
                GeBitVector defs;
                bool unknown = false;
                node->ApplyDataFlow(*dataFlow_, uses, defs, unknown);
                if (Meets(defs, read))
                    return false;
                continue;
            }
            if (!IsWrite(node->Kind()))
                continue;
            const GoIndExprCvm* access = node->AsIndExpr();
            if (!access)
                continue;
            if (readsMemory && ReachesMemory(access))
                return false;
            if (access->HasVariable() && read.Test(access->Variable()->Number()))
                return false;
            GeBitVector aliased;
            access->TouchedSet(aliased, *dataFlow_);
            if (Meets(aliased, read))
                return false;
        }
    }
    return true;
}
