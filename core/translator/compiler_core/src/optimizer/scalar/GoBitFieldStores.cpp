// Bit-field recognition, the stores: a store that replaces one contiguous
// run of bits of a location and keeps the others,
//   r = (r & ~0x38) | ((v << 3) & 0x38)   or   r = (r & ~0x20) | 0x20,
// becomes a bit-field store of the run. Where the value sets further bits
// apart from the field, those become stores of their own after the
// statement (pending stores), each setting its own bits of the location.

#include "optimizer/scalar/GoBitFieldPass.h"
#include "optimizer/scalar/GoBitFieldMasks.h"
#include "optimizer/scalar/GoDistributeShifts.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"

using namespace GoBitFieldMasks;

namespace {

using K = GoCvmConstants;

bool SameAddress(const GoExprCvm* a, const GoExprCvm* b) {
    return a && b && a->Equals(b);
}

} // namespace

// Each call clones the address, so the new load shares no nodes with store_. Pending stores run
// after the main one, and reading the location afresh is what makes them keep the bits it has just
// written.
GoExprCvm* GoBitFieldPass::LoadOfLocation() {
    GoMaker& maker = function_.Maker();
    return GoCvm::NewLoadLike(store_->Type(), store_->Op1()->Clone(maker), store_);
}

void GoBitFieldPass::AddPending(GoExprCvm* value) {
    GoMaker& maker = function_.Maker();
    pending_.push_back(
        GoCvm::NewStoreLike(store_->Type(), store_->Op1()->Clone(maker), value, store_));
}

// Pending stores are undone last in, first out: an attempt that fails further down has already
// dropped its own, so the caller's is the last one.
void GoBitFieldPass::DropPending() {
    GoDeleteTrees(nullptr, pending_.back());
    pending_.pop_back();
}

bool GoBitFieldPass::AcceptsBitStore(GoExprCvm* store) {
    GoCvmRef ref;
    return control_->AcceptsExpression(GoCvm::MapKind(K::kBitStore),
                                       GoCvmAdapter(store->MakeRef(ref)));
}

// Tells whether expression may read something that store writes. Clones of it are evaluated after
// the store, in the pending stores, and would then see changed memory. The answer is yes whenever
// this cannot be ruled out: without data flow, for a load with no known variable, or for an access
// of another kind.
bool GoBitFieldPass::AliasConflict(const GoExprCvm* store, const GoExprCvm* expression) {
    GoDataFlow* flow = function_.DataFlow();
    const GoIndExprCvm* access = store->AsIndExpr();
    if (!flow || !access)
        return true;
    GeBitVector written;
    access->TouchedSet(written, *flow);
    if (GoVar* v = access->Variable())
        written.Set(v->Number());
    GeBitVector read;
    for (const GoCvm* n = expression->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        const GoIndExprCvm* load = n->AsIndExpr();
        if (load) {
            // Only plain loads and bit loads are expected in a stored value.
            if (n->Kind() != K::kLoad && n->Kind() != K::kBitLoad)
                return true;
            load->TouchedSet(read, *flow);
            if (GoVar* v = load->Variable())
                read.Set(v->Number());
            if (!load->Variable() || !read.Intersection(written).IsEmpty())
                return true;
        }
        if (n == expression)
            break;
    }
    return false;
}

GoBitFieldPass::TemporaryLoad GoBitFieldPass::KnownValueLoad(const GoIndExprCvm* load,
                                                             const GoExprCvm* address) {
    TemporaryLoad none;
    const GoVarAddrCvm* base = load->Op1() ? load->Op1()->AsVarAddr() : nullptr;
    GoVar* t = base ? base->Variable() : nullptr;
    if (!t || load->Kind() != K::kLoad)
        return none;
    auto found = knownValues_.find(t->Number());
    if (found == knownValues_.end())
        return none;
    KnownValue known = found->second;
    // The pattern is t = r; r = (t & mask) | value, where the source load reads t and not the
    // stored location. The entry is spent by this look-up even if the checks below refuse it.
    knownValues_.erase(found);
    // The definition must stand right before the store and still store the
    // value (a rewrite of its own statement may have replaced it); the
    // value, read once more there, may not be volatile.
    if (known.statement->Next() != statement_)
        return none;
    GoExprCvm* definition = known.statement->AsRootExpr()->Expression();
    GoExprCvm* value = definition && definition->Kind() == K::kStore ? definition->Op2() : nullptr;
    if (value != known.value || value->Kind() != K::kLoad ||
        value->OperandPointeeInfo() || !SameAddress(value->Op1(), address))
        return none;
    return TemporaryLoad{known.statement, value};
}

void GoBitFieldPass::ReplaceTemporaryReads(GoExprCvm* store, const GoIndExprCvm* temporaryLoad,
                                           const GoExprCvm* value) {
    const GoVar* t = temporaryLoad->Op1()->AsVarAddr()->Variable();
    GoMaker& maker = function_.Maker();
    // The reads are collected before any is replaced, since Replace changes the tree being walked.
    // Each read gets its own clone of the value.
    std::vector<GoExprCvm*> reads;
    for (GoCvm* n = store->FirstLeaf(); n; n = n == store ? nullptr : n->NextPostOrder()) {
        const GoExprCvm* address = n->Kind() == K::kLoad ? n->Op1() : nullptr;
        if (address && address->AsVarAddr() && address->AsVarAddr()->Variable() == t)
            reads.push_back(n->AsExpr());
    }
    for (GoExprCvm* read : reads) {
        GoExprCvm* copy = const_cast<GoExprCvm*>(value)->Clone(maker);
        Replace(read, copy);
    }
}

// covered holds the bits that pending stores already take care of, so the matchers leave them out
// of the field. A null result means that nothing fitted and the statement is unchanged; otherwise
// the new store is returned. In an Or either side may be the part that is kept, so both orders are
// tried.
GoExprCvm* GoBitFieldPass::RewriteStoredValue(GoExprCvm* value, uint64_t covered) {
    int32_t kind = value->Kind();
    GoExprCvm* x = value->Op1();
    GoExprCvm* y = value->Op2();
    if (!x || !y)
        return nullptr;
    if (kind == K::kOr) {
        if (y->Kind() == K::kConst)
            return OrConstant(x, y, covered);
        if (GoExprCvm* done = OrValue(x, y, covered))
            return done;
        return OrValue(y, x, covered);
    }
    if (kind == K::kAnd)
        return AndConstant(x, y);
    return nullptr;
}

GoExprCvm* GoBitFieldPass::AndConstant(GoExprCvm* x, GoExprCvm* c) {
    uint64_t constant = 0;
    const GoBitOrigin* origin = OriginOf(x);
    if (!ConstantOf(c, constant) || !origin || !origin->fromLoad || !origin->source ||
        origin->shift != 0 || !SameAddress(origin->source->Op1(), store_->Op1()))
        return nullptr;
    if (pending_.empty() && constant != origin->bits)
        return nullptr;
    GoMaker& maker = function_.Maker();
    GoExprCvm* address = store_->Op1();
    address->CutSelf();
    // With pending stores this is where a peeled chain of Ors ends: the remaining r & c becomes
    // the main store and the pending ones fill in the rest. The old address moves to the new
    // store, so the load gets a clone.
    GoExprCvm* masked = GoCvm::NewAnd(
        GoCvm::NewLoadLike(store_->Type(), address->Clone(maker), store_), c->Clone(maker));
    GoExprCvm* store = GoCvm::NewStoreLike(store_->Type(), address, masked, store_);
    Replace(store_, store);
    store_ = store->AsIndExpr();
    return FinishStore(store, kAll);
}

GoExprCvm* GoBitFieldPass::OrConstant(GoExprCvm* x, GoExprCvm* c, uint64_t covered) {
    PaType* type = store_->Type();
    int width = Width(type);
    const GoBitOrigin* origin = OriginOf(x);
    if (!origin || width > 64)
        return nullptr;
    if (x->Kind() == K::kAnd && origin->source &&
        SameAddress(origin->source->Op1(), store_->Op1())) {
        // The field is what the mask does not keep: for 32-bit (r & ~0x20) | 0x20, origin->bits is
        // 0xFFFFFFDF, so v = 0x20, o = 5 and k = 1, and BuildBitStore stores the constant 1.
        uint64_t v = ~(origin->bits | covered) & Mask(width);
        int o = 0;
        int k = Contiguity(v, o);
        if (k > 0) {
            if (k > 1 && !multiBit_)
                return nullptr;
            return BuildBitStore(x, c, covered, *origin, k, o, TemporaryLoad());
        }
    }
    uint64_t constant = 0;
    if (!origin->fromLoad || !pending_.empty() || !ConstantOf(c, constant))
        return nullptr;
    if (store_->OperandPointeeInfo() || AliasConflict(store_, c))
        return nullptr;
    // One way to get here is a mask that clears separate runs. With 8-bit r = (r & 0x5A) | 0xA1, v
    // = 0xA5 is no single run, so r = r | 0xA1 becomes pending and AndConstant makes the main
    // store r = r & 0x5A.
    AddPending(GoCvm::NewOr(LoadOfLocation(), c->Clone(function_.Maker())));
    if (GoExprCvm* done = RewriteStoredValue(x, covered | constant))
        return done;
    DropPending();
    return nullptr;
}

GoExprCvm* GoBitFieldPass::OrValue(GoExprCvm* x, GoExprCvm* y, uint64_t covered) {
    PaType* type = store_->Type();
    int width = Width(type);
    const GoBitOrigin* ox = OriginOf(x);
    const GoBitOrigin* oy = OriginOf(y);
    if (!ox || !oy || width > 64 || (ox->bits & Mask(width)) == Mask(width) ||
        (ox->bits & oy->bits) != 0)
        return nullptr;
    // x is the part that is kept and y the field; the check above ensures that their bits do not
    // overlap. For (r & ~0x38) | ((v << 3) & 0x38), x leaves out 0x38, so o = 3 and k = 3.
    uint64_t v = ~(ox->bits | covered) & Mask(width);
    if (v == 0)
        return nullptr;
    int o = 0;
    int k = Contiguity(v, o);
    if (k == 0)
        return SplitField(x, y, covered);
    // An Or names no source, so y is peeled off first and the kept load is looked for deeper in x.
    if (!ox->source && (multiBit_ || k == 1))
        return x->Kind() == K::kOr ? SplitField(x, y, covered) : nullptr;
    if (!ox->source || ox->shift != 0)
        return nullptr;
    TemporaryLoad temporary;
    if (!SameAddress(ox->source->Op1(), store_->Op1())) {
        temporary = KnownValueLoad(ox->source, store_->Op1());
        if (!temporary.statement)
            return nullptr;
    }
    return BuildBitStore(x, y, covered, *ox, k, o, temporary);
}

GoExprCvm* GoBitFieldPass::SplitField(GoExprCvm* x, GoExprCvm* y, uint64_t covered) {
    const GoBitOrigin* ox = OriginOf(x);
    const GoBitOrigin* oy = OriginOf(y);
    if (!ox || !oy || !ox->fromLoad)
        return nullptr;
    // Take 8-bit ((r & 0x3C) | a) | b with a in 0x03 and b in 0xC0. b goes first: field = 0xC0,
    // the pending store is r = (r & 0x3F) | b, and x is tried again with covered = 0xC0, which
    // leaves v = 0x03 for a. As field must be one run, the pending statement can itself become a
    // bit store when Run reaches it.
    uint64_t field = oy->bits & ~covered & TypeMask(store_->Type());
    int o = 0;
    if (Contiguity(field, o) == 0 || store_->OperandPointeeInfo() || AliasConflict(store_, y))
        return nullptr;
    GoMaker& maker = function_.Maker();
    GoExprCvm* kept = GoCvm::NewAnd(LoadOfLocation(), NewConstant(~field & TypeMask(store_->Type()),
                                                                  store_->Type()));
    AddPending(GoCvm::NewOr(kept, y->Clone(maker)));
    if (AcceptsBitStore(pending_.back())) {
        if (GoExprCvm* done = RewriteStoredValue(x, covered | field))
            return done;
    }
    DropPending();
    return nullptr;
}

GoExprCvm* GoBitFieldPass::BuildBitStore(GoExprCvm* x, GoExprCvm* y, uint64_t covered,
                                         const GoBitOrigin& origin, int k, int o,
                                         TemporaryLoad temporary) {
    PaType* type = store_->Type();
    uint64_t all = TypeMask(type);
    GoMaker& maker = function_.Maker();
    if (k > 1 && !multiBit_) {
        // Clear what neither mask keeps with a store of its own; then the
        // two masks may leave one-bit fields.
        uint64_t c1 = 0;
        uint64_t c2 = 0;
        if (x->Kind() != K::kAnd || y->Kind() != K::kAnd || !ConstantOf(x->Op2(), c1) ||
            !ConstantOf(y->Op2(), c2))
            return nullptr;
        // For example, 8-bit r = (r & 0xF9) | (v & 0x02) has the two-bit hole 0x06. cleared = 0x04
        // goes to a pending r = r & 0xFB, and the second try sees only the single bit 0x02.
        uint64_t cleared = ~(c1 | c2 | covered) & all;
        if (cleared == 0)
            return nullptr;
        AddPending(GoCvm::NewAnd(LoadOfLocation(), NewConstant((c1 | c2) & all, type)));
        if (AcceptsBitStore(pending_.back())) {
            if (GoExprCvm* done = OrValue(x, y, covered | cleared))
                return done;
        }
        DropPending();
        return nullptr;
    }
    bool accepted;
    if (pending_.empty()) {
        accepted = AcceptsBitStore(store_);
    } else {
        // With pending stores the main store will hold y alone and not the whole value, so the
        // target is asked about a store of that shape.
        GoExprCvm* probe =
            GoCvm::NewStoreLike(type, store_->Op1()->Clone(maker), y->Clone(maker), store_);
        accepted = AcceptsBitStore(probe);
        GoDeleteTrees(nullptr, probe);
    }
    // This is the last point at which the rewrite can be given up; the statement has not been
    // touched so far.
    if (!accepted)
        return nullptr;
    if (temporary.statement) {
        // The reads are replaced before the definition is deleted, because temporary.value belongs
        // to it. The block's first pointer is moved while definition is still linked to its
        // successor.
        ReplaceTemporaryReads(store_, origin.source, temporary.value);
        GoRootCvm* definition = temporary.statement;
        GoBasicBlock* block = definition->Block();
        if (block && block->First() == definition)
            block->SetFirst(definition->Next() == definition ? nullptr : definition->Next());
        definition->Unlink();
        GoDeleteTrees(definition, nullptr);
    }
    // The field's value, moved down to bit 0.
    GoExprCvm* value;
    int amount = 0;
    uint64_t constant = 0;
    // With o = 3, the constant 0x38 and k = 3 give 7, v << 3 gives v itself, v << 5 gives v << 2,
    // and other values are shifted right by 3. A y that lives on is cut out first, or replacing
    // store_ would retire it with the rest.
    if (ConstantOf(y, constant)) {
        value = NewConstant((constant >> o) & Mask(k), y->Type());
    } else if (y->Kind() == K::kShl && ShiftAmount(y, amount) && amount >= o) {
        y->CutSelf();
        if (amount == o) {
            value = y->Op1();
            value->CutSelf();
            Retire(y);
        } else {
            value = y;
            GoExprCvm* count = y->Op2();
            GoExprCvm* replacement = NewConstant(static_cast<uint64_t>(amount - o), count->Type());
            Replace(count, replacement);
        }
    } else {
        y->CutSelf();
        PaIntegerType* global = PaGlobalType();
        value = GoCvm::NewShr(y, NewConstant(static_cast<uint64_t>(o),
                                             global ? static_cast<PaType*>(global) : y->Type()));
    }
    GoExprCvm* address = store_->Op1();
    address->CutSelf();
    GoExprCvm* bitStore = GoCvm::Create(K::kBitStore, type, static_cast<uint16_t>(o),
                                        static_cast<uint16_t>(k), address, value, store_);
    Replace(store_, bitStore);
    store_ = bitStore->AsIndExpr();
    // Only the field's bits of the value are stored: let the shift rules drop
    // what the masks and shifts left outside them.
    DistributeShifts shifts;
    shifts.Init(function_);
    shifts.ExpressionWithDemand(value, static_cast<uint32_t>(Mask(k)),
                                static_cast<uint32_t>(Mask(k) >> 32));
    return FinishStore(bitStore, Mask(k));
}

GoExprCvm* GoBitFieldPass::FinishStore(GoExprCvm* store, uint64_t bits) {
    // The new nodes have no origins yet, and RewriteWalk goes on below this store and needs them.
    // The pending stores are not analysed here: they become statements behind this one, which Run
    // visits in turn. Those statements now hold the trees, so pending_ is cleared without deleting
    // anything.
    Demand(store, bits);
    for (GoExprCvm* pending : pending_) {
        GoRootCvm* root = GoCvm::NewExprStatement(pending);
        root->SetBlock(statement_->Block());
        root->InsertAfterRootOf(statement_);
    }
    pending_.clear();
    return store;
}
