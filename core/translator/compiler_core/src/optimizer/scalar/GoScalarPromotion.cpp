// Scalar promotion: the stores of a global or static scalar whose values
// meet at a merge point write one temporary instead; a single store of the
// temporary back into the variable starts the merge block, and the reads
// the merged value reaches read the temporary.
//
// A scan over reaching definitions groups the accesses into webs, one per
// (variable, definition); webs whose values flow into a phi within a few
// counted points are joined into the phi's web, and a phi web with at least
// two whole stores whose region has no back edge is promoted.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoReachingDef.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeBitVector.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// The longest distance, in counted points, across which webs are joined.
constexpr uint32_t kNearPoints = 5;
// Joins and join checks look this many phis deep at most; deeper chains are
// left alone.
constexpr int kDepthLimit = 200;

// Keeps counting from one function to the next. The numbers serve as identities in memo_ and Join,
// so uniqueness matters and the starting value does not.
uint32_t gWebSequence = 0;

struct GoScalarWeb;

// (variable, defining root) by variable number and root serial; no root
// (the value from before the function) first.
struct GoScalarWebKey {
    GoVar* variable;
    GoRootCvm* definition;
    bool operator<(const GoScalarWebKey& other) const {
        if (variable->Number() != other.variable->Number())
            return variable->Number() < other.variable->Number();
        // Adding 1 to the serial leaves 0 free for the null definition, so a root with serial 0 is
        // still a different key.
        uint32_t a = definition ? definition->Serial() + 1 : 0;
        uint32_t b = other.definition ? other.definition->Serial() + 1 : 0;
        return a < b;
    }
};

// One value flowing into a web. The pointer names the web as it was when recorded; after merges it
// must be read through Representative.
struct GoIncoming {
    GoScalarWeb* web;
    uint32_t distance;
    uint32_t sequence;
};

// Ordering by serial instead of address makes the first element of wholeStores, which Promote uses
// as its model, independent of memory layout.
struct GoRootLess {
    bool operator()(const GoRootCvm* a, const GoRootCvm* b) const {
        return a->Serial() < b->Serial();
    }
};

// One value of a variable, from its definition to the reads it reaches. The scan fills the webs
// in, GoPromoter then links them through merged; once that is set, the stores, uses and incoming
// values live in the representative and this web's own lists are empty.
struct GoScalarWeb {
    GoVar* variable = nullptr;
    GoRootCvm* definition = nullptr;
    std::set<GoRootCvm*, GoRootLess> wholeStores;
    GoRootCvm* wholeWriter = nullptr;
    // Set when the definition is a call or a store through another access that might change the
    // variable. No store of the value can then be redirected, so such a web never joins.
    GoRootCvm* mayDefine = nullptr;
    std::vector<GoIndExprCvm*> uses;
    // Set for reads that a plain load of the whole temporary could not replace, and by Join for a
    // value that lies too far away inside the region.
    bool notPromotable = false;
    bool aliased = false;
    bool phiWeb = false;
    bool phiSeen = false;
    bool loopCarried = false;
    bool noDefinition = false;
    // Loop header phis that this value flows into; a non-empty list keeps the web out of other
    // webs.
    std::vector<GoScalarWeb*> backEdges;
    std::vector<GoIncoming> incoming;
    // The scan's point count at the start of the web. Distances are later counts minus this one.
    uint32_t points = 0;
    GoScalarWeb* merged = nullptr;
    GoBasicBlock* block = nullptr;
    GoBasicBlock* dominator = nullptr;
    GoBasicBlock* postDominator = nullptr;
    uint32_t sequence = 0;
};

// Follows merged to the end and points each web on the way straight at it. With a merged into b
// and b into c, a call for a returns c and leaves a linked directly to c.
GoScalarWeb* Representative(GoScalarWeb* web) {
    GoScalarWeb* top = web;
    while (top->merged)
        top = top->merged;
    while (web != top) {
        GoScalarWeb* next = web->merged;
        web->merged = top;
        web = next;
    }
    return top;
}

// An edge that enters a loop again: its target dominates its source.
bool IsBackEdge(const GoBasicBlock* from, const GoBasicBlock* to) {
    return GoBasicBlock::Dominates(to, from);
}

bool IsCandidate(const GoVar* variable) {
    PaType* type = variable ? variable->Type() : nullptr;
    return type && !variable->IsLocal() && type->AsScalar();
}

// The incoming representatives with the smallest distance of each, in the
// order first met.
std::vector<std::pair<GoScalarWeb*, uint32_t>> IncomingRepresentatives(GoScalarWeb* web) {
    std::vector<std::pair<GoScalarWeb*, uint32_t>> result;
    // After merges several entries can stand for one web. Entries at distances 7 and 3 whose webs
    // have both merged into w give the single pair (w, 3).
    for (const GoIncoming& entry : web->incoming) {
        GoScalarWeb* rep = Representative(entry.web);
        bool found = false;
        for (auto& [known, distance] : result) {
            if (known == rep) {
                found = true;
                if (entry.distance < distance)
                    distance = entry.distance;
            }
        }
        if (!found)
            result.emplace_back(rep, entry.distance);
    }
    return result;
}

} // namespace

// Builds the webs during the walk over reaching definitions: stores, calls and phis open them,
// reads attach to the web of the last writer. It changes no tree, so the pointers it collects hold
// until Promote rewrites something.
class GoScalarPromotionScan : public GoReachingDef {
public:
    GoScalarPromotionScan(GoFunction& function)
        : GoReachingDef(*function.DataFlow(), function.VarTab().Size()), function_(function),
          first_(function.CtrlFlow()->FirstBlock()) {}

    void BeginBlock(GoBasicBlock* block) override;
    void Visit(GoRootCvm* root) override;

    std::map<GoScalarWebKey, std::unique_ptr<GoScalarWeb>>& Webs() { return webs_; }
    std::vector<GoScalarWeb*>& Queue() { return queue_; }
    static bool IsLoopHeaderPhi(const GoPhiCvm* phi);

private:
    // The web of (v, definition); a new one starts at the current point.
    // A web first met at a use (fromUse) has no definition of its own
    // unless its definition is a phi.
    GoScalarWeb* Make(GoVar* variable, GoRootCvm* definition, GoBasicBlock* context, bool fromUse,
                      bool& made);
    GoScalarWeb* Find(GoVar* variable, GoRootCvm* definition);
    GoRootCvm* WholeWriter(GoVar* variable);
    void VisitPhi(GoPhiCvm* phi);
    void VisitNodes(GoRootCvm* root, GoVar* stored, GoScalarWeb* storedWeb);
    void Widen(GoScalarWeb* web, GoBasicBlock* block);

    GoFunction& function_;
    GoBasicBlock* first_;
    GoBasicBlock* current_ = nullptr;
    std::map<GoScalarWebKey, std::unique_ptr<GoScalarWeb>> webs_;
    std::vector<GoScalarWeb*> queue_;
    // The phi webs of each block, by block number.
    std::map<int, std::vector<GoScalarWeb*>> phiWebs_;
};

bool GoScalarPromotionScan::IsLoopHeaderPhi(const GoPhiCvm* phi) {
    GoBasicBlock* block = phi->Block();
    if (!block)
        return false;
    GoPredecessorIterator predecessors(block);
    for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
        if (IsBackEdge(p, block))
            return true;
    }
    return false;
}

GoScalarWeb* GoScalarPromotionScan::Find(GoVar* variable, GoRootCvm* definition) {
    auto found = webs_.find(GoScalarWebKey{variable, definition});
    return found == webs_.end() ? nullptr : found->second.get();
}

// Gives the existing web unchanged when there is one, so context and fromUse matter at the first
// meeting only. The queue keeps creation order, which later fixes the order of joining and
// promotion.
GoScalarWeb* GoScalarPromotionScan::Make(GoVar* variable, GoRootCvm* definition,
                                         GoBasicBlock* context, bool fromUse, bool& made) {
    made = false;
    if (GoScalarWeb* web = Find(variable, definition))
        return web;
    made = true;
    auto web = std::make_unique<GoScalarWeb>();
    web->variable = variable;
    web->definition = definition;
    web->sequence = ++gWebSequence;
    web->wholeWriter = WholeWriter(variable);
    web->points = PointCount();
    if (GoPhiCvm* phi = definition ? definition->AsPhi() : nullptr) {
        web->phiWeb = true;
        web->block = phi->Block();
    } else if (definition && definition->Block() && !fromUse) {
        web->block = definition->Block();
    } else {
        // Covers the value from before the function and a first meeting at a read whose writer
        // opened no web, such as a partial store. With points at 0 its distances count from the
        // start of the scan.
        web->noDefinition = true;
        web->points = 0;
        web->block = first_;
    }
    // For a phi this is the block where the paths to the merge part, the place where Promote may
    // have to load the variable.
    GoBasicBlock* dominator = web->block ? web->block->ImmediateDominator() : nullptr;
    web->dominator = dominator ? dominator : web->block;
    web->postDominator = web->block;
    if (web->noDefinition) {
        web->dominator = context;
        web->postDominator = context;
    }
    GoScalarWeb* result = web.get();
    webs_.emplace(GoScalarWebKey{variable, definition}, std::move(web));
    queue_.push_back(result);
    return result;
}

GoRootCvm* GoScalarPromotionScan::WholeWriter(GoVar* variable) {
    GoVar* whole = variable->Container();
    return whole ? LastWriter(whole) : nullptr;
}

void GoScalarPromotionScan::Widen(GoScalarWeb* web, GoBasicBlock* block) {
    // Keeps postDominator at a block that every path from the web's uses reaches;
    // CanJoinThroughPhi later demands that the merge block post-dominates it.
    web->postDominator = GoBasicBlock::CommonPostDominator(web->postDominator, block);
}

void GoScalarPromotionScan::BeginBlock(GoBasicBlock* block) {
    current_ = block;
    auto found = phiWebs_.find(block->Number());
    if (found == phiWebs_.end())
        return;
    // A phi's web can be created before its own block is entered, so its distances are restarted
    // here at the point where the merged value begins.
    for (GoScalarWeb* web : found->second)
        web->points = PointCount();
}

// Can run repeatedly for one phi, each time with the writer that reaches it then, and adds one
// incoming value per run. phiSeen keeps the web from being listed twice for its block.
void GoScalarPromotionScan::VisitPhi(GoPhiCvm* phi) {
    const GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
    GoVar* variable = access && access->HasVariable() ? access->Variable() : nullptr;
    GoBasicBlock* block = phi->Block();
    if (!IsCandidate(variable) || !block || flow_.IsDeadAtStart(block, variable->Number()))
        return;
    bool made = false;
    GoScalarWeb* web = Make(variable, phi, block, false, made);
    GoRootCvm* wholeWriter = WholeWriter(variable);
    // With a back edge the phi counts as loop-carried unless the containing variable was last
    // written at a place the header does not dominate.
    bool header = IsLoopHeaderPhi(phi) &&
                  (!wholeWriter || GoBasicBlock::Dominates(block, wholeWriter->Block()));
    if (!web->phiSeen) {
        web->phiSeen = true;
        if (header)
            web->loopCarried = true;
        phiWebs_[block->Number()].push_back(web);
    }
    GoRootCvm* writer = LastWriter(variable);
    // Asking as a use means that a writer without a web yields one marked noDefinition, which
    // cannot be joined.
    GoScalarWeb* in = Make(variable, writer, block, true, made);
    in->uses.push_back(const_cast<GoIndExprCvm*>(access));
    Widen(in, block);
    if (header)
        in->backEdges.push_back(web);
    web->incoming.push_back(GoIncoming{in, PointCount() - in->points, in->sequence});
}

void GoScalarPromotionScan::Visit(GoRootCvm* root) {
    if (GoPhiCvm* phi = root->AsPhi()) {
        VisitPhi(phi);
        return;
    }
    GoVar* stored = nullptr;
    GoScalarWeb* storedWeb = nullptr;
    GoIndExprCvm* store = GoScalarTree::StatementStore(root);
    if (store) {
        GoVar* variable = store->HasVariable() ? store->Variable() : nullptr;
        // The store must cover the variable exactly, since it will be turned into a store of the
        // whole temporary. One that fails opens no web of its own here.
        if (IsCandidate(variable) && store->OffsetKnown() && store->Offset() == 0 &&
            !store->OperandPointeeInfo() && store->TypeSize() == variable->Type()->Size()) {
            bool made = false;
            storedWeb = Make(variable, root, root->Block(), false, made);
            storedWeb->wholeStores.insert(root);
            stored = variable;
        }
        GeBitVector aliased;
        store->TouchedSet(aliased, flow_);
        // Other candidates the store may touch get a new value here that is marked as uncertain,
        // so no web is joined across this statement for them.
        for (uint32_t n : aliased) {
            GoVar* other = n < function_.VarTab().Size() ? function_.VarTab().At(n) : nullptr;
            if (!IsCandidate(other) || other == variable)
                continue;
            bool made = false;
            Make(other, root, root->Block(), false, made)->mayDefine = root;
        }
    }
    if (root->AsAsm()) {
        // Inline assembler may read any of them.
        GoVarTab& vars = function_.VarTab();
        for (uint32_t n = 0; n < vars.Size(); ++n) {
            GoVar* used = vars.At(n);
            if (IsCandidate(used)) {
                if (GoScalarWeb* web = Find(used, LastWriter(used)))
                    web->aliased = true;
            }
        }
    }
    VisitNodes(root, stored, storedWeb);
}

void GoScalarPromotionScan::VisitNodes(GoRootCvm* root, GoVar* stored, GoScalarWeb* storedWeb) {
    GoVarTab& vars = function_.VarTab();
    GoBasicBlock* block = root->Block() ? root->Block() : current_;
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        if (node->AsCall()) {
            GeBitVector uses;
            GeBitVector defs;
            bool unknown = false;
            node->ApplyDataFlow(flow_, uses, defs, unknown);
            for (uint32_t n : uses) {
                GoVar* used = n < vars.Size() ? vars.At(n) : nullptr;
                if (IsCandidate(used)) {
                    if (GoScalarWeb* web = Find(used, LastWriter(used)))
                        web->aliased = true;
                }
            }
            if (stored) {
                // In x = f() the call may change x, but the store then overwrites it, so the
                // call's effect on x and its parts is dropped. Otherwise the store's own web would
                // be marked mayDefine.
                defs.Clear(stored->Number());
                if (stored->HasParts())
                    defs.Subtract(stored->Parts());
            }
            for (uint32_t n : defs) {
                GoVar* defined = n < vars.Size() ? vars.At(n) : nullptr;
                if (!IsCandidate(defined))
                    continue;
                bool made = false;
                Make(defined, root, block, false, made)->mayDefine = root;
            }
            continue;
        }
        GoIndExprCvm* load = node->AsIndExpr(GoCvm::kLoad);
        if (!load)
            continue;
        GoVar* variable = load->HasVariable() ? load->Variable() : nullptr;
        if (IsCandidate(variable)) {
            bool made = false;
            GoScalarWeb* web = Make(variable, LastWriter(variable), block, true, made);
            web->uses.push_back(load);
            Widen(web, block);
            // In x = x + 1 the old value feeds the new one. Recording that lets Join see that both
            // values belong to one chain.
            if (variable == stored && storedWeb)
                storedWeb->incoming.push_back(
                    GoIncoming{web, PointCount() - web->points, web->sequence});
            PaType* type = variable->Type();
            bool oneScalar = (load->Type()->AsScalar() != nullptr) != (type->AsScalar() != nullptr);
            if (!load->OffsetKnown() || load->Offset() != 0 || load->OperandPointeeInfo() ||
                !GoTypesEquivalent(load->Type(), type) || oneScalar ||
                load->TypeSize() > type->Size())
                web->notPromotable = true;
        }
        GeBitVector aliased;
        load->TouchedSet(aliased, flow_);
        for (uint32_t n : aliased) {
            GoVar* other = n < vars.Size() ? vars.At(n) : nullptr;
            if (!IsCandidate(other) || other == variable)
                continue;
            // A read that might reach another variable needs that variable's memory up to date, so
            // its current value must not live in a temporary.
            if (GoScalarWeb* web = Find(other, LastWriter(other)))
                web->aliased = true;
        }
    }
}

namespace {

// Joins webs and rewrites the trees. target_, h_, d_ and memo_ belong to the phi web being handled
// and are set anew by MergePhiWeb; path_ holds the webs on the current Join recursion.
class GoPromoter {
public:
    GoPromoter(GoFunction& function, GoScalarPromotionScan& scan)
        : function_(function), scan_(scan) {}

    void MergePhiWeb(GoScalarWeb* web);
    bool Promote(GoScalarWeb* web);

private:
    bool CanJoin(GoScalarWeb* web, int depth);
    bool CanJoinThroughPhi(GoScalarWeb* web, GoScalarWeb* into, int depth);
    void Join(GoScalarWeb* web, int depth);
    bool OnPath(GoScalarWeb* web) const {
        for (GoScalarWeb* member : path_) {
            if (member == web)
                return true;
        }
        return false;
    }
    void PopPath(GoScalarWeb* web) {
        for (size_t i = path_.size(); i-- > 0;) {
            if (path_[i] == web) {
                path_.erase(path_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    void Merge(GoScalarWeb* into, GoScalarWeb* web);

    GoFunction& function_;
    GoScalarPromotionScan& scan_;
    GoScalarWeb* target_ = nullptr;
    GoBasicBlock* h_ = nullptr;
    GoBasicBlock* d_ = nullptr;
    std::map<uint32_t, bool> memo_; // by web sequence
    std::vector<GoScalarWeb*> path_;
};

void GoPromoter::MergePhiWeb(GoScalarWeb* web) {
    // A value that comes round a loop is left alone, as is one with an incoming value that cannot
    // be promoted.
    if (web->loopCarried)
        return;
    for (const GoIncoming& entry : web->incoming) {
        if (Representative(entry.web)->notPromotable)
            return;
    }
    target_ = web;
    h_ = web->block;
    d_ = web->dominator;
    if (!h_ || h_->Successors() == 0)
        return;
    // Answers depend on the target and its two blocks, so none may survive from an earlier phi.
    memo_.clear();
    memo_[web->sequence] = true;
    for (auto& [rep, distance] : IncomingRepresentatives(web)) {
        (void)distance;
        // Every incoming value is checked before the first merge, because Merge cannot be undone.
        if (!CanJoin(rep, 0))
            return;
    }
    path_.clear();
    Join(web, 0);
}

bool GoPromoter::CanJoin(GoScalarWeb* web, int depth) {
    if (web->notPromotable || web->aliased)
        return false;
    auto found = memo_.find(web->sequence);
    if (found != memo_.end())
        return found->second;
    if (web == target_)
        return true;
    // The provisional yes stops the recursion when values feed each other in a cycle; it turns
    // into no below if neither condition holds. A value whose block dominates d_ passes without
    // joining, since it exists before the paths part.
    memo_[web->sequence] = true;
    if (CanJoinThroughPhi(web, target_, depth + 1) || GoBasicBlock::Dominates(web->block, d_))
        return true;
    memo_[web->sequence] = false;
    return false;
}

bool GoPromoter::CanJoinThroughPhi(GoScalarWeb* web, GoScalarWeb* into, int depth) {
    if (depth > kDepthLimit)
        return false;
    // A joined value must have a certain definition, lie outside loop merges and see the same last
    // write of the containing variable as the web it joins.
    if (web->mayDefine || web->noDefinition || web == into || web->loopCarried ||
        web->wholeWriter != into->wholeWriter || !web->backEdges.empty())
        return false;
    if (!GoBasicBlock::PostDominates(h_, web->postDominator))
        return false;
    for (auto& [rep, distance] : IncomingRepresentatives(web)) {
        // A far value is acceptable only when it already exists at d_. With the limit of 5, one at
        // distance 6 inside the region refuses the join.
        if (!CanJoin(rep, depth) ||
            (distance > kNearPoints && !GoBasicBlock::Dominates(rep->block, d_)))
            return false;
    }
    return true;
}

// Moves everything from web into into. Entries by which the two feed each other are dropped, as
// they would become a web feeding itself. That filter needs web to be still its own
// representative, so merged is set afterwards.
void GoPromoter::Merge(GoScalarWeb* into, GoScalarWeb* web) {
    into->wholeStores.insert(web->wholeStores.begin(), web->wholeStores.end());
    into->uses.insert(into->uses.end(), web->uses.begin(), web->uses.end());
    std::vector<GoIncoming> kept;
    for (const GoIncoming& entry : into->incoming) {
        if (Representative(entry.web) != web)
            kept.push_back(entry);
    }
    for (const GoIncoming& entry : web->incoming) {
        if (Representative(entry.web) != into)
            kept.push_back(entry);
    }
    into->incoming = kept;
    web->merged = into;
    web->wholeStores.clear();
    web->uses.clear();
    web->incoming.clear();
    // The joined web must cover both regions, so its start moves up to the common dominator and
    // its end down to the common post-dominator.
    into->dominator = GoBasicBlock::CommonDominator(into->dominator, web->dominator);
    into->postDominator = GoBasicBlock::CommonPostDominator(into->postDominator, web->postDominator);
    into->noDefinition = into->noDefinition || web->noDefinition;
}

// Works depth first: incoming values absorb their own incoming values before they are merged into
// this web. path_ ends the recursion on cycles.
void GoPromoter::Join(GoScalarWeb* web, int depth) {
    if (depth > kDepthLimit || OnPath(web) || web->incoming.empty())
        return;
    path_.push_back(web);
    for (auto& [rep, distance] : IncomingRepresentatives(web)) {
        // A value made between d_ and h_ but too far off can be neither joined nor loaded at d_,
        // so the web is given up.
        if (distance > kNearPoints && rep->block != d_ && GoBasicBlock::Dominates(d_, rep->block) &&
            GoBasicBlock::PostDominates(h_, rep->block))
            web->notPromotable = true;
        else if (distance <= kNearPoints && CanJoinThroughPhi(rep, web, depth + 1))
            Join(rep, depth + 1);
    }
    // The recursion may have merged this very web into another one. Work then goes on with the
    // representative, after this web has left the path.
    if (web->merged) {
        GoScalarWeb* rep = Representative(web);
        PopPath(web);
        Join(rep, depth + 1);
        return;
    }
    std::vector<GoScalarWeb*> joinable;
    std::set<uint32_t> b;
    std::vector<GoScalarWeb*> a;
    // The representatives are gathered again because the recursion above may have merged some of
    // them.
    for (auto& [rep, distance] : IncomingRepresentatives(web)) {
        if (distance <= kNearPoints && CanJoinThroughPhi(rep, web, depth + 1)) {
            joinable.push_back(rep);
            for (const GoIncoming& entry : rep->incoming)
                b.insert(Representative(entry.web)->sequence);
        } else {
            a.push_back(rep);
        }
    }
    bool someOutside = false;
    // Take a phi of x0 and x1 with x1 = x0 + 1, where only x1 can join. x0 also feeds x1, so b
    // contains it and x1 is merged. With x1 = 5 instead, x0 is not in b and nothing is merged.
    for (GoScalarWeb* member : a)
        someOutside = someOutside || b.count(member->sequence) == 0;
    if ((!web->loopCarried || a.size() > 1) && web->backEdges.empty() && !a.empty() &&
        someOutside) {
        PopPath(web);
        return;
    }
    for (GoScalarWeb* rep : joinable) {
        // A web still on the path is being worked on further up the recursion, so merging it here
        // would empty its lists under that call.
        if (!OnPath(rep) && !rep->merged && rep != web)
            Merge(web, rep);
    }
    PopPath(web);
}

// Puts the root at the end of the block: before its closing goto, or
// before the conditional jump in front of that goto.
void InsertAtEnd(GoBasicBlock* block, GoRootCvm* root) {
    GoRootCvm* last = block->Last();
    GoRootCvm* position = last;
    if (last && last->Kind() == GoCvm::kGoto) {
        GoRootCvm* before = last->Prev();
        // A goto alone in its block has itself as Prev, and the comparison with last keeps it from
        // being taken for a statement in front.
        if (before != last && before->Kind() == GoCvm::kJumpIfTrue)
            position = before;
    }
    GoScalarTree::InsertBefore(position, root);
}

// Makes all checks before touching a tree, so false leaves the code unchanged. For if (c) g = 1;
// else g = 2; the two stores become T = 1 and T = 2, and the merge block starts with g = T.
bool GoPromoter::Promote(GoScalarWeb* web) {
    if (!web->phiWeb || web->loopCarried || !web->block)
        return false;
    GoBasicBlock* h = web->block;
    GoBasicBlock* d = web->dominator;
    GoScalarWeb* a = nullptr;
    bool first = true;
    for (const GoIncoming& entry : web->incoming) {
        GoScalarWeb* rep = Representative(entry.web);
        // At most one value from outside may still flow in, because it is brought into the
        // temporary by a single load at the end of d.
        if (!first && rep != a)
            return false;
        a = rep;
        first = false;
    }
    // A value made below d does not exist yet at d, so a load placed there would read the wrong
    // one; the same goes for a write of the containing variable in the next test.
    if (!d || (a && a->block != d && GoBasicBlock::Dominates(d, a->block)))
        return false;
    if (web->wholeWriter && web->wholeWriter->Block() != d &&
        GoBasicBlock::Dominates(d, web->wholeWriter->Block()))
        return false;
    for (GoRootCvm* store : web->wholeStores) {
        // A store in d itself fills the temporary before the paths part, so no load is wanted
        // there.
        if (store->Block() == d)
            a = nullptr;
    }

    // No back edge between the start and the merge block.
    std::map<int, GoBasicBlock*> start;
    // The region starts at d when a load will be placed there, otherwise at the blocks that store.
    // The walk stops at h, and a block already seen is not queued again.
    if (a) {
        start[d->Number()] = d;
    } else {
        for (GoRootCvm* store : web->wholeStores)
            start[store->Block()->Number()] = store->Block();
    }
    std::set<int> seen;
    while (!start.empty()) {
        GoBasicBlock* block = start.begin()->second;
        start.erase(start.begin());
        seen.insert(block->Number());
        for (GoSuccessorIterator s = block->SuccessorBegin(); s.Current(); s.Next()) {
            GoBasicBlock* next = s.Current();
            if (IsBackEdge(block, next))
                return false;
            if (next != h && !seen.count(next->Number()))
                start[next->Number()] = next;
        }
    }

    GoMaker& maker = function_.Maker();
    GoVar* variable = web->variable;
    GoVarAddrCvm* temporary = maker.NewTemporaryAddr(variable->Type()->Unqualified(), false);
    PaType* temporaryType = temporary->Type()->ReferencedType();
    // The caller guarantees at least two stores, so there is a first. The store back and the load
    // are cloned from it and must be built before the loop over wholeStores frees it.
    GoIndExprCvm* model = GoScalarTree::StatementStore(*web->wholeStores.begin());
    // variable = T at the start of the merge block.
    GoRootCvm* back = GoCvm::NewExprStatement(GoCvm::NewStoreLike(
        model->Type(), model->Op1()->Clone(maker),
        GoCvm::NewLoad(temporaryType, temporary->Clone(maker), nullptr, 0), model));
    GoRootCvm* label = h->First();
    // Goes behind the label so that jumps to the block execute the store too.
    GoScalarTree::InsertBefore(label->Next(), back);
    if (a) {
        // T = variable at the end of the dominator, read on the way.
        GoRootCvm* load = GoCvm::NewExprStatement(GoCvm::NewStore(
            temporaryType, temporary->Clone(maker),
            GoCvm::NewLoadLike(model->Type(), model->Op1()->Clone(maker), model), nullptr, 0));
        InsertAtEnd(d, load);
        std::vector<GoIndExprCvm*> kept;
        for (GoIndExprCvm* use : a->uses) {
            GoRootCvm* root = use->FindRoot();
            GoBasicBlock* block = root ? root->Block() : nullptr;
            // Reads in d itself run before the new load and stay on the variable. A phi's access
            // is not a real read and is kept as well.
            if (use->Kind() == GoCvm::kLoad && root && !root->AsPhi() && block != d &&
                GoBasicBlock::Dominates(d, block)) {
                GoCvm* old = use->ReplaceWith(
                    GoCvm::NewLoad(use->Type(), temporary->Clone(maker), nullptr, 0));
                GoDeleteTrees(nullptr, old->AsExpr());
            } else {
                kept.push_back(use);
            }
        }
        a->uses = kept;
    }
    for (GoRootCvm* root : web->wholeStores) {
        GoIndExprCvm* store = GoScalarTree::StatementStore(root);
        GoExprCvm* value = store->Op2();
        // The value moves into the new store, so it is cut out first; otherwise freeing the old
        // store would free it too.
        value->CutSelf();
        GoCvm* old = store->ReplaceWith(
            GoCvm::NewStore(store->Type(), temporary->Clone(maker), value, nullptr, 0));
        GoDeleteTrees(nullptr, old->AsExpr());
    }
    for (GoIndExprCvm* use : web->uses) {
        GoRootCvm* root = use->FindRoot();
        GoBasicBlock* block = root ? root->Block() : nullptr;
        if (use->Kind() != GoCvm::kLoad || !root || root->AsPhi() || !block)
            continue;
        // After the merge block memory holds the value again.
        if (GoBasicBlock::Dominates(h, block) && !GoBasicBlock::PostDominates(h, block))
            continue;
        GoCvm* old =
            use->ReplaceWith(GoCvm::NewLoad(use->Type(), temporary->Clone(maker), nullptr, 0));
        GoDeleteTrees(nullptr, old->AsExpr());
    }
    web->uses.clear();
    web->wholeStores.clear();
    // The trees hold clones of this address, so the original is still detached and is freed here.
    GoDeleteTrees(nullptr, temporary);
    return true;
}

} // namespace

// Runs in three stages: scan, join all phi webs, then promote. Joining finishes first because the
// webs point into the trees, and a promotion frees loads and stores that other webs of the same
// variable may still list.
void GoScalarPromotion(GoFunction& function) {
    GoPassLogAdd("GoScalarPromotion");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !flow->DominatorTree() || !function.DataFlow())
        return;
    GoScalarPromotionScan scan(function);
    scan.Run(flow->DominatorTree());
    GoPromoter promoter(function, scan);
    std::vector<GoScalarWeb*> queue = scan.Queue();
    for (GoScalarWeb* web : queue) {
        if (web->phiWeb && !web->merged)
            promoter.MergePhiWeb(web);
    }
    bool promoted = false;
    std::set<uint32_t> promotedVariables;
    for (GoScalarWeb* web : queue) {
        // Merged webs are represented by another one, and with fewer than two whole stores there
        // are no separate stores to bring together.
        if (web->merged || web->notPromotable || web->wholeStores.size() < 2 ||
            promotedVariables.count(web->variable->Number()))
            continue;
        if (promoter.Promote(web)) {
            promoted = true;
            // Later webs of the variable describe the trees before the rewrite.
            promotedVariables.insert(web->variable->Number());
        }
    }
    if (promoted)
        function.MarkDataFlowStale();
}
