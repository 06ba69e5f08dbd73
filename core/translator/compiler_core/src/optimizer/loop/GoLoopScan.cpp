// The loop scan: invariance of loads, basic induction variables and the
// linear descriptions of loads and expressions.

#include "optimizer/loop/GoLoopScan.h"
#include "optimizer/loop/GoLoopRangeValues.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaQorViews.h"

using K = GoCvmConstants;

namespace {

GoLoop* LoopOfBlock(const GoBasicBlock* block) {
    return block ? block->Loop() : nullptr;
}

// The store of an expression statement, null for any other root.
GoIndExprCvm* StoreOf(GoRootCvm* root) {
    if (!root || root->Kind() != K::kExprStatement)
        return nullptr;
    GoExprCvm* expression = root->Op1();
    return expression ? expression->AsIndExpr(K::kStore) : nullptr;
}

// Booleans are integers by type but are excluded, so a boolean variable never becomes a counter.
bool IsIntegerOrPointer(const PaType* type) {
    return type && ((type->AsInteger() && !GoIsBoolType(const_cast<PaType*>(type))) ||
                    type->AsPointer());
}

bool IsVolatileAccess(const GoExprCvm* node) {
    return node->OperandPointeeInfo() || node->Type()->IsVolatile();
}

// A load of a named variable at a known offset inside the variable.
const GoIndExprCvm* PlainLoad(const GoCvm* node) {
    const GoIndExprCvm* load = node->AsIndExpr(K::kLoad);
    if (!load || !load->HasVariable() || !load->OffsetKnown() || load->Offset() < 0)
        return nullptr;
    PaType* type = load->Variable()->Type();
    // The offset was found not negative above, so the cast to unsigned keeps its value. An offset
    // at or beyond the end of the variable is refused, while a load of only a part of it still
    // passes.
    if (!type || static_cast<uint64_t>(load->Offset()) >= type->Size() || IsVolatileAccess(load))
        return nullptr;
    return load;
}

} // namespace

// ---------------------------------------------------------------------------
// Invariance

const GoInvarianceEntry* GoInvarianceTable::Find(const GoCvm* load) const {
    auto it = entries_.find(load);
    return it == entries_.end() ? nullptr : &it->second;
}

// Gives the loop in which the whole expression keeps its value, or null. Operands come before
// their node in post-order, so each node can be decided from results already in the map. Kinds not
// listed in the switch, such as calls and stores, get no loop, and neither does an operation above
// them.
GoLoop* GoInvarianceTable::InvarianceLoop(const GoExprCvm* expression) const {
    if (!expression)
        return nullptr;
    // Bottom-up over the tree; a node whose operand has none has none.
    std::unordered_map<const GoCvm*, GoLoop*> found;
    auto of = [&found](const GoCvm* node) -> GoLoop* {
        auto it = found.find(node);
        // Only nodes that have a loop are entered in the map, so a missing entry means that the
        // operand may change.
        return it == found.end() ? nullptr : it->second;
    };
    for (const GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        GoLoop* loop = nullptr;
        int32_t kind = node->Kind();
        switch (kind) {
        case K::kNeg:
        case K::kCompl:
        case K::kCast:
        case K::kBitLoadSigned:
            loop = of(node->Op1());
            break;
        case K::kAdd:
        case K::kSub:
        case K::kMul:
        case K::kDiv:
        case K::kRem:
        case K::kShr:
        case K::kShl:
        case K::kAnd:
        case K::kOr:
        case K::kXor:
        case K::kGt:
        case K::kLt:
        case K::kGe:
        case K::kLe:
        case K::kEq:
        case K::kNe:
        case K::kPtrAdd:
        case K::kPtrSub: {
            GoLoop* a = of(node->Op1());
            GoLoop* b = of(node->Op2());
            // The result holds only where both operands hold, so the deeper loop decides: with
            // operands invariant at depth 1 and depth 3, the operation is invariant at depth 3.
            if (a && b)
                loop = a->Depth() > b->Depth() ? a : b;
            break;
        }
        case K::kConst:
        case K::kFuncAddr:
        case K::kVarAddr:
            // These values do not depend on where they are computed, so they get the top of the
            // loop tree and never narrow the result of an operation.
            loop = top_;
            break;
        case K::kLoad:
        case K::kDependentLoad:
        case K::kDependentLoadMoved:
            // A load is invariant only if the scan recorded it; the answer therefore depends on
            // how far the scan has come when it is asked.
            if (const GoInvarianceEntry* entry = Find(node))
                loop = entry->loop;
            break;
        default:
            break;
        }
        if (loop)
            found[node] = loop;
        if (node == expression)
            return loop;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Induction

GoInductionVariable* GoInductionTable::CounterOf(const GoPhiCvm* phi) const {
    auto it = byPhi_.find(phi);
    return it == byPhi_.end() ? nullptr : it->second;
}

// The table owns the counter, and the raw pointers in the phi map and in the descriptions stay
// valid when the list grows because each counter is allocated separately. The caller must have
// checked that the phi has none yet.
GoInductionVariable* GoInductionTable::MakeCounter(GoPhiCvm* phi, GoLoop* loop, uint32_t sequence) {
    auto counter = std::make_unique<GoInductionVariable>();
    counter->phi = phi;
    const GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
    counter->variable = access ? access->Variable() : nullptr;
    counter->header = phi->Block();
    counter->loop = loop;
    counter->type = counter->variable ? counter->variable->Type()->Unqualified() : nullptr;
    counter->sequence = sequence;
    int64_t min = 0;
    int64_t max = 0;
    // A pointer type stays a candidate although it has no use for integer limits; any other type
    // without limits is ruled out at once. Integer types keep the default of the field.
    if (!GoIntegerLimits(counter->type, min, max) || counter->type->AsPointer())
        counter->candidate = counter->type && counter->type->AsPointer() ? 1 : 0;
    counter->lowest = min;
    counter->highest = max;
    GoInductionVariable* made = counter.get();
    counters_.push_back(std::move(counter));
    byPhi_[phi] = made;
    return made;
}

const GoLoopCounterInfo* GoInductionTable::DescriptionOf(const GoCvm* load) const {
    auto it = descriptions_.find(load);
    return it == descriptions_.end() ? nullptr : &it->second;
}

// On false the output is left untouched. The working map lives for this call only, so the result
// reflects the table at the moment of asking.
bool GoInductionTable::Linearize(const GoExprCvm* expression, GoLoopCounterInfo& out) const {
    std::unordered_map<const GoCvm*, GoLoopCounterInfo> done;
    DescribeAll(expression, done);
    auto it = done.find(expression);
    if (it == done.end())
        return false;
    out = it->second;
    return true;
}

// Builds descriptions from the leaves up and enters only the nodes that have one. For i * 4 + 8,
// the load of i brings the description of the counter, the product multiplies it by 4 and the sum
// adds 8. A node without a description does not end the walk, so other parts of the tree can still
// be described.
void GoInductionTable::DescribeAll(const GoExprCvm* expression,
                                   std::unordered_map<const GoCvm*, GoLoopCounterInfo>& done) const {
    if (!expression)
        return;
    auto of = [&done](const GoCvm* node) -> const GoLoopCounterInfo* {
        if (!node)
            return nullptr;
        auto it = done.find(node);
        return it == done.end() ? nullptr : &it->second;
    };
    auto encloses = [](const GoLoop* outer, const GoLoop* inner) {
        return outer && inner && outer->Contains(inner);
    };
    for (const GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        GoLoopCounterInfo info;
        bool ok = false;
        const GoExprCvm* a = node->Op1();
        const GoExprCvm* b = node->Op2();
        switch (node->Kind()) {
        case K::kNeg:
            if (const GoLoopCounterInfo* d = of(a)) {
                if (!d->HighestExact()) {
                    info = *d;
                    info.Negate();
                    ok = true;
                }
            }
            break;
        case K::kAdd:
        case K::kSub:
        case K::kPtrAdd: {
            int32_t kind = node->Kind();
            const GoLoopCounterInfo* da = of(a);
            const GoLoopCounterInfo* db = of(b);
            if (da) {
                // Two parts that depend on counters of the same loop can be merged into one
                // description; a pointer addition is never merged this way.
                if (db && da->Counter()->loop == db->Counter()->loop) {
                    info = *da;
                    if (kind != K::kPtrAdd && info.Combine(kind, *db)) {
                        ok = true;
                        break;
                    }
                }
                // The other operand need not be a literal. It is enough that it keeps its value
                // throughout the counter's loop, and AddConstant takes the node itself for that
                // reason.
                if (b->Kind() == K::kConst || encloses(invariance_.InvarianceLoop(b), da->Counter()->loop)) {
                    // Starts from the first operand again, because info may still hold what an
                    // unsuccessful Combine left in it.
                    info = *da;
                    if (kind == K::kSub)
                        info.SubConstant(b);
                    else
                        info.AddConstant(b);
                    ok = true;
                }
            } else if (db) {
                if (!encloses(invariance_.InvarianceLoop(a), db->Counter()->loop))
                    break;
                info = *db;
                // For a - i the description is negated before a is added, giving -i + a; in the
                // other order a would change its sign too.
                if (kind == K::kSub)
                    info.Negate();
                info.AddConstant(a);
                if (kind == K::kPtrAdd) {
                    // When the base is the address of an array variable, its number of elements is
                    // noted as a limit for the index, provided that it fits in 32 bits.
                    if (const GoVarAddrCvm* address = a->AsVarAddr()) {
                        GoVar* variable = address->Variable();
                        PaType* type = variable ? variable->Type() : nullptr;
                        if (type && type->AsArray() && type->ElementCount() <= UINT32_MAX)
                            info.SetCountLimit(static_cast<uint32_t>(type->ElementCount()));
                    }
                }
                ok = true;
            }
            // The description came from the integer index, so it has to be given the pointer type
            // of the sum.
            if (ok && kind == K::kPtrAdd)
                info.SetType(node->AsExpr()->Type()->Unqualified());
            break;
        }
        case K::kMul:
        case K::kShl: {
            const GoLoopCounterInfo* da = of(a);
            const GoConstCvm* c = b ? b->AsConst() : nullptr;
            // The factor or shift count must be a constant in second place; a product with the
            // constant in front gets no description.
            if (!da || !c)
                break;
            info = *da;
            ok = node->Kind() == K::kMul ? info.MultiplyBy(c->Value64())
                                         : info.ShiftLeftBy(c->Value64());
            break;
        }
        case K::kCast: {
            const GoLoopCounterInfo* da = of(a);
            if (!da || !da->CanConvert(node->AsExpr()))
                break;
            info = *da;
            ok = info.Convert(node->AsExpr());
            break;
        }
        case K::kLoad:
            if (const GoLoopCounterInfo* d = DescriptionOf(node)) {
                // The candidate mark is tested at each use and not when the description is stored,
                // because VisitPhi can still clear it at a later edge into the header.
                // Descriptions built on a rejected counter thus stop counting without being
                // removed.
                if (d->Counter() && d->Counter()->candidate) {
                    info = *d;
                    ok = true;
                }
            }
            break;
        default:
            break;
        }
        if (ok)
            done[node] = info;
        if (node == expression)
            return;
    }
}

// ---------------------------------------------------------------------------
// The scan result

GoLoopScanResult::~GoLoopScanResult() = default;

// One number sequence serves all scans in the process, so counters made by different scans do not
// start again from the same numbers.
uint32_t& GoLoopScanResult::Sequence() {
    static uint32_t sequence = 0;
    return sequence;
}

void GoLoopScanResult::Run(GoFunction& function) {
    GoCtrlFlow* flow = function.CtrlFlow();
    GoDataFlow* data = function.DataFlow();
    // Both tables are made before the test for missing flow data, so a function without it has
    // empty tables and the queries still work. The induction table keeps a reference to the
    // invariance table, which must therefore be made first.
    invariance_ = std::make_unique<GoInvarianceTable>(flow ? flow->LoopTree() : nullptr);
    induction_ = std::make_unique<GoInductionTable>(*invariance_);
    if (!flow || !data || !flow->DominatorTree())
        return;
    GoLoopScan scan(*data, function.VarTab().Size(), flow->LoopTree(), *invariance_, *induction_);
    scan.Run(flow->DominatorTree());
}

GoLoop* GoLoopScanResult::InvarianceLoop(const GoExprCvm* expression) const {
    return invariance_ ? invariance_->InvarianceLoop(expression) : nullptr;
}

const GoInvarianceEntry* GoLoopScanResult::InvariantDefinition(const GoCvm* load) const {
    if (!load || !invariance_ || load->Kind() != K::kLoad)
        return nullptr;
    return invariance_->Find(load);
}

// The output is written only on success.
GoLoop* GoLoopScanResult::CounterLoop(const GoExprCvm* expression, GoLoopCounterInfo& out,
                                      bool narrowingCheck) const {
    if (!induction_)
        return nullptr;
    GoLoopCounterInfo info;
    if (!induction_->Linearize(expression, info) || !info.Counter())
        return nullptr;
    const GoInductionVariable* counter = info.Counter();
    // A converted description counts only for the counter values at which
    // the conversion keeps the value.
    if (narrowingCheck && info.IsConverted()) {
        // The limits compared here are those of the counter's type, not the values the loop really
        // reaches. With a highest exact value of 255, a counter of an unsigned 8-bit type passes,
        // but one of an unsigned 16-bit type, which can hold 65535, does not.
        if (info.HighestExact() && counter->highest > *info.HighestExact())
            return nullptr;
        if (info.LowestExact() && counter->lowest < *info.LowestExact())
            return nullptr;
    }
    out = info;
    return counter->loop;
}

// Describes the nodes of one expression in terms of a single loop: entries that depend on a
// counter of another loop, even an enclosing one, are removed again.
void GoLoopScanResult::DescribeAll(const GoExprCvm* expression, const GoLoop* loop,
                                    std::unordered_map<const GoCvm*, GoLoopCounterInfo>& out) const {
    out.clear();
    if (!induction_)
        return;
    induction_->DescribeAll(expression, out);
    for (auto it = out.begin(); it != out.end();) {
        if (!it->second.Counter() || it->second.Counter()->loop != loop)
            it = out.erase(it);
        else
            ++it;
    }
}

// Both tables are keyed by node, so a copied load is unknown to them until its entries are carried
// over. Call this for each load separately, as operands are not followed.
void GoLoopScanResult::CopyNodeState(const GoCvm* old, const GoCvm* copy) {
    if (!old || !copy || !invariance_ || !induction_)
        return;
    if (const GoInvarianceEntry* entry = invariance_->Find(old))
        invariance_->Record(copy, *entry);
    if (const GoLoopCounterInfo* info = induction_->DescriptionOf(old))
        induction_->Describe(copy, *info);
}

// ---------------------------------------------------------------------------
// The scan

GoLoopScan::GoLoopScan(GoDataFlow& flow, uint32_t count, GoLoop* top,
                       GoInvarianceTable& invariance, GoInductionTable& induction)
    : GoReachingDef(flow, count), top_(top), invariance_(invariance), induction_(induction) {}

// Must run before the roots of the block are visited: VisitPhi uses the block to tell an entry
// edge from a back edge, and VisitLoad starts its walk over the loops here.
void GoLoopScan::BeginBlock(GoBasicBlock* block) {
    block_ = block;
    loop_ = LoopOfBlock(block);
}

void GoLoopScan::Visit(GoRootCvm* root) {
    if (GoPhiCvm* phi = root->AsPhi()) {
        VisitPhi(phi);
        return;
    }
    GoRootExprCvm* holder = root->AsRootExpr();
    GoExprCvm* top = holder ? holder->Expression() : nullptr;
    if (!top)
        return;
    for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (node->Kind() == K::kLoad)
            VisitLoad(node->AsExpr());
        if (node == top)
            break;
    }
}

// Accepts a value before the loop only if its operands can still be read unchanged when the loop
// is entered. A phi is accepted as it is. A store qualifies if its value holds no call, no nested
// store and no volatile or unnamed load, and no variable it reads was written after it.
bool GoLoopScan::QualifiesAsInitializer(GoRootCvm* root) {
    if (root->AsPhi())
        return true;
    GoIndExprCvm* store = StoreOf(root);
    if (!store || !store->Op2())
        return false;
    GoBasicBlock* storeBlock = root->Block();
    const GoExprCvm* value = store->Op2();
    for (const GoCvm* node = value->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        if (node->Kind() == K::kLoad) {
            const GoIndExprCvm* load = node->AsIndExpr();
            if (!load->HasVariable() || IsVolatileAccess(load))
                return false;
            GoRootCvm* writer = LastWriter(load->Variable());
            if (writer) {
                GoBasicBlock* writerBlock = writer->Block();
                if (writerBlock == storeBlock) {
                    // The writer must come before the store in the block.
                    for (GoRootCvm* r = root->NextIn(storeBlock->First()); r;
                         r = r->NextIn(storeBlock->First())) {
                        if (r == writer)
                            return false;
                    }
                } else if (GoBasicBlock::Dominates(storeBlock, writerBlock)) {
                    // The writer lies in a block that the store's block dominates, so it runs
                    // after the store.
                    return false;
                }
            }
        } else if (node->AsCall() || node->AsIndExpr(K::kStore)) {
            return false;
        }
        if (node == value)
            break;
    }
    return true;
}

// Looks at a header phi from the block being scanned, which need not be the header. Seen from
// outside the loop, the reaching value is the counter's start; seen from inside, it must be the
// step. The counter is made at the first such visit, and later visits can only confirm what is
// known or take it back.
void GoLoopScan::VisitPhi(GoPhiCvm* phi) {
    GoBasicBlock* header = phi->Block();
    if (!header || !header->IsLoopHeader())
        return;
    const GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
    GoVar* variable = access ? access->Variable() : nullptr;
    if (!variable || !IsIntegerOrPointer(variable->Type()))
        return;
    GoLoop* loop = header->Loop();
    // If the variable was clobbered, there is no single known value: on an entry edge the
    // initializer becomes null, and on a back edge the counter is ruled out.
    GoRootCvm* value = LastClobber(variable) ? nullptr : ReachingDef(variable);
    GoInductionVariable* counter = induction_.CounterOf(phi);
    if (!counter) {
        counter = induction_.MakeCounter(phi, loop, ++GoLoopScanResult::Sequence());
        if (flow_.IsDeadAtStart(header, variable->Number()))
            counter->candidate = 0;
    }
    if (!GoLoopHoldsBlock(loop, block_)) {
        GoRootCvm* initializer = value && QualifiesAsInitializer(value) ? value : nullptr;
        // The flag tells a first entry from an earlier one that had no usable initializer. Entries
        // that disagree leave null, and it stays null whatever the later ones bring; the counter
        // remains a candidate.
        if (!counter->initializerSeen) {
            counter->initializer = initializer;
            counter->initializerSeen = 1;
        } else if (counter->initializer != initializer) {
            counter->initializer = nullptr;
        }
        return;
    }
    // Only an addition of a nonzero fixed amount to the same counter passes. For i = i + 4 the
    // description has no multiplier and an offset of 4, which becomes the step; i = i * 2 has a
    // multiplier and falls through to the end. The loads of the loop must have been described by
    // then, since Linearize relies on them.
    GoIndExprCvm* store = StoreOf(value);
    GoLoopCounterInfo info;
    if (store && store->Variable() == variable && store->AccessesWholeVariable() &&
        induction_.Linearize(store->Op2(), info) && info.Counter() == counter &&
        !info.HasMultiplier() && info.IsExact() && !info.IsConverted() && info.OffsetValue() != 0) {
        // The step wraps in the variable's type just as the counter does.
        int64_t step = info.OffsetValue();
        if (!counter->stepSeen) {
            counter->step = step;
            counter->stepSeen = 1;
        } else if (counter->step != step) {
            // Several back edges are accepted as long as they agree; steps of 1 and 2 on two of
            // them rule the counter out.
            counter->candidate = 0;
        }
        return;
    }
    counter->candidate = 0;
}

// Draws two separate facts from the definition reaching the load: the loop in which it is
// invariant and, where possible, its value in terms of a counter. Either can be recorded without
// the other.
void GoLoopScan::VisitLoad(GoExprCvm* node) {
    const GoIndExprCvm* load = PlainLoad(node);
    if (!load)
        return;
    GoVar* variable = load->Variable();
    GoRootCvm* definition = ReachingDefAt(variable->Number());
    GoRootCvm* clobber = LastClobber(variable);
    // A clobber takes precedence over the definition, since it may have changed the value last.
    // With neither, the value comes from outside every loop.
    GoLoop* defining = clobber ? LoopOfBlock(clobber->Block())
                               : definition ? LoopOfBlock(definition->Block()) : top_;
    if (!defining)
        defining = top_;
    // The outermost loop around the current block that does not contain the
    // defining loop.
    GoLoop* found = nullptr;
    // With loops L1, L2 and L3 nested in that order, a load in L3 and the definition in L1, the
    // walk passes L3 and L2 and stops at L1, which contains the definition; the load is invariant
    // in L2.
    for (GoLoop* loop = loop_; loop && loop != top_ && !loop->Contains(defining);
         loop = static_cast<GoLoop*>(loop->Parent()))
        found = loop;
    GoIndExprCvm* store = StoreOf(definition);
    // What was stored may be invariant further out than the place of the store. If x = 5 is stored
    // in the innermost loop and loaded there, the walk above finds nothing, but the constant
    // belongs to the top of the tree, so the load does too. This needs a store of the whole
    // variable and no clobber.
    if (!clobber && store && store->Variable() == variable && !GoIsPartialAccess(store, variable)) {
        GoLoop* stored = invariance_.InvarianceLoop(store->Op2());
        if (stored && (found ? stored->Contains(found) : stored->Contains(loop_)))
            found = stored;
    }
    if (found)
        invariance_.Record(node, GoInvarianceEntry{found, definition, clobber});
    // A description needs one known definition and a load of the whole variable, since a part of a
    // counter does not change linearly with it.
    if (clobber || !definition || !IsIntegerOrPointer(variable->Type()) ||
        GoIsPartialAccess(load, variable))
        return;
    if (GoPhiCvm* phi = definition->AsPhi()) {
        GoInductionVariable* counter = induction_.CounterOf(phi);
        // The phi can still be the reaching definition after the loop has ended; a load there gets
        // no description, because the counter no longer runs.
        if (counter && GoLoopHoldsBlock(counter->loop, block_)) {
            GoLoopCounterInfo info;
            info.InitForCounter(counter);
            induction_.Describe(node, info);
        }
        return;
    }
    if (!store || store->Variable() != variable)
        return;
    GoLoopCounterInfo info;
    // The load takes over the description of the stored value, so variables derived from a counter
    // are followed as well: after j = i * 4, a load of j is described as 4 * i, but only inside
    // the loop of i.
    if (induction_.Linearize(store->Op2(), info) && info.Counter() &&
        GoLoopHoldsBlock(info.Counter()->loop, block_))
        induction_.Describe(node, info);
}
