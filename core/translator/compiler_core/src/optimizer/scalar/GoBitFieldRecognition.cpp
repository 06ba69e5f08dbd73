// Bit-field recognition: the pass object, its walk over the function, the
// demanded-bits and bit-origin analyses, and the rewrites of reads: a run
// of bits isolated from a loaded value, (x >> 5) & 7, becomes a bit-field
// load, and a test of one bit, (x & 0x20) != 0, a test of a one-bit load.
// Fields wider than one bit are formed only with module switch 11; a
// volatile location only with module switch 29 or its access's special flag.
//
// Every walk over a tree keeps its own stack: expression chains can be as
// long as the source's.

#include "optimizer/scalar/GoBitFieldPass.h"
#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoBitFieldMasks.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaTypeQor.h"

using namespace GoBitFieldMasks;

namespace {

using K = GoCvmConstants;

} // namespace

GoBitFieldPass::GoBitFieldPass(GoFunction& function)
    : function_(function), control_(function.TargetControl()),
      multiBit_(function.TargetSettings().DefaultSwitches().Get(11) != 0),
      volatileToo_(function.TargetSettings().DefaultSwitches().Get(29) != 0) {
    GoPassLogAdd("GoBitFieldPass::GoBitFieldPass");
}

void GoBitFieldPass::RecordKnownValue(GoVar* variable, GoRootCvm* statement, GoExprCvm* value) {
    knownValues_[variable->Number()] = KnownValue{statement, value};
}

bool GoBitFieldPass::HasKnownValue(const GoVar* variable) const {
    return knownValues_.count(variable->Number()) != 0;
}

int32_t GoBitFieldPass::ConversionClass(PaType* from, PaType* to) {
    // One classification for both bit-level passes: a conversion to the
    // boolean type tests for zero and keeps no bits.
    return DistributeShifts::ConversionClass(from, to);
}

const GoBitOrigin* GoBitFieldPass::OriginOf(const GoExprCvm* node) const {
    auto found = origins_.find(node);
    if (found == origins_.end())
        return nullptr;
    // A source that a rewrite took out of the tree no longer counts.
    if (found->second.source && dead_.count(found->second.source))
        found->second.source = nullptr;
    return &found->second;
}

void GoBitFieldPass::Run(GoCtrlFlow& flow) {
    GoPassLogAdd("GoBitFieldPass::Run");
    if (!control_)
        return;
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        // First() is read afresh at each step, because BuildBitStore may delete the block's first
        // statement, the definition of a temporary. Statements that FinishStore puts behind the
        // current one are reached by this same walk and get their own analysis and rewrites.
        for (GoRootCvm* s = block->First(); s; s = s->NextIn(block->First()))
            VisitStatement(s);
    }
    knownValues_.clear();
    if (changed_)
        function_.MarkDataFlowStale();
}

void GoBitFieldPass::VisitStatement(GoRootCvm* statement) {
    int32_t kind = statement->Kind();
    if (kind != K::kJumpIfTrue && kind != K::kSwitch && kind != K::kReturnValue &&
        kind != K::kExprStatement)
        return;
    GoExprCvm* expression = statement->AsRootExpr()->Expression();
    if (!expression)
        return;
    statement_ = statement;
    // The order matters: the analysis fills origins_, the walk rewrites from it and collects casts
    // and shifts for the two clean-up steps, and the retired trees are deleted only after that,
    // since origins_, shifts_ and castsToStrip_ may still point into them.
    DemandRoot(expression);
    RewriteWalk(statement);
    // A cast is stripped here and not in Extract, because there it is the node whose operands
    // RewriteWalk is still visiting. The operand is cut out first; otherwise Replace would retire
    // it along with the cast.
    for (GoExprCvm* cast : castsToStrip_) {
        if (dead_.count(cast))
            continue;
        GoExprCvm* operand = cast->Op1();
        operand->CutSelf();
        Replace(cast, operand);
    }
    DistributeRecordedShifts(statement);
    for (GoExprCvm* tree : graveyard_)
        GoDeleteTrees(nullptr, tree);
    graveyard_.clear();
    dead_.clear();
    origins_.clear();
    castsToStrip_.clear();
}

// The shifts that extractions left above their fields meet the shifts of
// the statement: (a OP b) SHIFT c, OP a logic operation above such a shift,
// becomes (a SHIFT c) OP (b SHIFT c) until the shifts stand together; then
// the shift simplifier merges them.
void GoBitFieldPass::DistributeRecordedShifts(GoRootCvm* statement) {
    if (shifts_.empty())
        return;
    GoMaker& maker = function_.Maker();
    bool rewrite = false;
    // Each distribution moves an outer shift one logic operation lower, so the rounds end. With F
    // a field, ((F << 3) | y) >> 3 becomes ((F << 3) >> 3) | (y >> 3); the next round finds the
    // two shifts adjacent and only sets rewrite, which sends the statement to the simplifier.
    for (bool again = true; again;) {
        again = false;
        for (GoExprCvm* shift : shifts_) {
            if (dead_.count(shift))
                continue;
            GoCvm* above = shift->Parent();
            while (above && above->Kind() >= K::kAnd && above->Kind() <= K::kXor)
                above = above->Parent();
            GoExprCvm* outer = above ? above->AsExpr() : nullptr;
            if (!outer || (outer->Kind() != K::kShr && outer->Kind() != K::kShl) || !outer->Op2())
                continue;
            GoExprCvm* inner = outer->Op1();
            int32_t kind = inner->Kind();
            if (kind == K::kShr || kind == K::kShl) {
                rewrite = true;
            } else if (kind >= K::kAnd && kind <= K::kXor) {
                GoExprCvm* count = outer->Op2();
                GoExprCvm* a = inner->Op1();
                GoExprCvm* b = inner->Op2();
                // All the pieces are cut loose first, so Replace retires the outer shift alone.
                // The count is needed twice: one side gets a clone, the other the original.
                count->CutSelf();
                a->CutSelf();
                b->CutSelf();
                inner->CutSelf();
                GoCvm::NewBinary(outer->Kind(), a, count->Clone(maker))->PasteUnder(inner, 1);
                GoCvm::NewBinary(outer->Kind(), b, count)->PasteUnder(inner, 2);
                inner->SetType(outer->Type());
                Replace(outer, inner);
                rewrite = again = true;
            }
        }
    }
    shifts_.clear();
    if (rewrite) {
        DistributeShifts shifts;
        shifts.Init(function_);
        shifts.Statement(statement);
    }
}

// ---------------------------------------------------------------------------
// The analyses.

uint64_t GoBitFieldPass::DemandOfOperand(const GoExprCvm* node, const GoExprCvm* operand,
                                         int position, uint64_t d) const {
    PaType* type = operand->Type();
    // The result is the set of operand bits that can influence the bits d of the node. Too large a
    // set costs only missed rewrites, so an operation not handled here demands every bit; too
    // small a set would let a rewrite drop bits that are used.
    uint64_t all = TypeMask(type);
    int32_t kind = node->Kind();
    if (position == 2) {
        switch (kind) {
        case K::kAdd:
        case K::kMul:
            return Smear(d) & all;
        case K::kAnd:
        case K::kOr:
        case K::kXor:
        case K::kAndAssign:
        case K::kOrAssign:
        case K::kXorAssign:
            return d & all;
        case K::kBitStore: {
            int w = node->AsBit()->BitWidth();
            return w >= 1 && w <= 63 ? Mask(w) & all : all;
        }
        default:
            return all;
        }
    }
    int amount = 0;
    uint64_t c = 0;
    switch (kind) {
    case K::kAdd:
    case K::kMul:
        return Smear(d) & all;
    case K::kShr: {
        if (!ShiftAmount(node, amount))
            return all;
        // Result bit i comes from operand bit i + amount: for (x >> 5) & 7 the demand 0x7 becomes
        // 0xE0. In a signed 32-bit shift by 5, result bits 26 to 31 all equal the old sign bit, so
        // a demand for one of them must demand bit 31, which the plain shift of d may lose.
        uint64_t r = (d << amount) & all;
        int w = Width(node->Type());
        uint64_t top = Mask(w) & ~(Mask(w) >> (amount + 1 > w ? w : amount + 1));
        if (IsSigned(node->Type()) && (d & top))
            r |= uint64_t{1} << (Width(type) - 1);
        return r & all;
    }
    case K::kShl:
        if (!ShiftAmount(node, amount))
            return all;
        return ((d & TypeMask(node->Type())) >> amount) & all;
    case K::kAnd:
        // Bits that the constant clears do not depend on the operand: d = 0xFF with c = 0x20
        // leaves 0x20. For the Or below it is the bits the constant sets: c = 0x0F leaves 0xF0.
        return (ConstantOf(node->Op2(), c) ? d & c : d) & all;
    case K::kOr:
        return (ConstantOf(node->Op2(), c) ? d & ~c : d) & all;
    case K::kCompl:
    case K::kXor:
        return d & all;
    case K::kCast: {
        if (!IsInteger(node->Type()))
            return all;
        int32_t conversion = ConversionClass(type, node->Type());
        if (conversion > 4)
            return 1;
        uint64_t r = d & all;
        if (conversion == 2) {
            // The wider result repeats the operand's sign bit. If sign-extending the low part does
            // not give back d, some of those copies are demanded: from 8 to 32 bits, d = 0xFF00
            // gives r = 0, so bit 7 is added, while d = 0x7F needs nothing more.
            int w = Width(type);
            if (Convert(r, w, true, Width(node->Type())) != d)
                r |= uint64_t{1} << (w - 1);
        } else if (conversion == 4) {
            r &= Mask(Width(node->Type()));
        }
        return r;
    }
    case K::kBitLoad:
    case K::kBitLoadSigned: {
        const GoBitCvm* bits = node->AsBit();
        int w = bits ? bits->BitWidth() : 0;
        if (w < 1 || w > 63)
            return all;
        return (Mask(w) << bits->BitOffset()) & all;
    }
    default:
        return all;
    }
}

void GoBitFieldPass::DemandRoot(GoExprCvm* expression) {
    Analyse(expression, 0, true);
}

void GoBitFieldPass::Demand(GoExprCvm* node, uint64_t demanded) {
    if (IsInteger(node->Type()))
        Analyse(node, demanded, false);
    else
        Analyse(node, 0, true);
}

// A root frame looks for the integer-typed nodes below a node that is not
// integer-typed and demands all their bits; a demand frame hands its
// operands their demanded bits and records the node's origin once they are
// done.
void GoBitFieldPass::Analyse(GoExprCvm* top, uint64_t demanded, bool root) {
    struct Frame {
        GoExprCvm* node;
        uint64_t demanded;
        bool root;
        bool expanded;
    };
    std::vector<Frame> stack{{top, demanded, root, false}};
    while (!stack.empty()) {
        // A copy, because the push_back calls below may move the vector's storage. An integer node
        // stays on the stack, marked expanded, until its operands are done, so that RecordOrigin
        // finds their origins ready.
        Frame frame = stack.back();
        GoExprCvm* node = frame.node;
        if (frame.root) {
            stack.pop_back();
            if (IsInteger(node->Type())) {
                stack.push_back({node, TypeMask(node->Type()), false, false});
                continue;
            }
            if (GoExprCvm* op2 = node->Op2())
                stack.push_back({op2, 0, true, false});
            if (GoExprCvm* op1 = node->Op1())
                stack.push_back({op1, 0, true, false});
            continue;
        }
        if (frame.expanded) {
            stack.pop_back();
            RecordOrigin(node, frame.demanded);
            continue;
        }
        stack.back().expanded = true;
        GoExprCvm* ops[2] = {node->Op2(), node->Op1()};
        for (int i = 0; i < 2; ++i) {
            GoExprCvm* op = ops[i];
            if (!op)
                continue;
            if (IsInteger(op->Type()))
                stack.push_back({op, DemandOfOperand(node, op, 2 - i, frame.demanded), false, false});
            else
                stack.push_back({op, 0, true, false});
        }
    }
}

// An origin holds the bits of the node that may be nonzero, with a load counted only for its
// demanded bits, the load they come from, and the shift to add to a bit number here to get the one
// in the load. For unsigned 32-bit (x >> 5) & 7 the load gets bits 0xE0 and shift 0, the right
// shift gets bits 0x7 and shift 5, and the And the same, which Extract reads as three bits at
// offset 5.
void GoBitFieldPass::RecordOrigin(GoExprCvm* node, uint64_t demanded) {
    PaType* type = node->Type();
    if (!IsInteger(type))
        return;
    GoBitOrigin origin;
    int width = Width(type);
    if (width > 64) {
        origins_[node] = origin;
        return;
    }
    uint64_t all = Mask(width);
    origin.allDemanded = (demanded & all) == all ? 1 : 0;
    origin.bits = all;
    GoBitOrigin none;
    const GoBitOrigin* o1 = node->Op1() ? OriginOf(node->Op1()) : nullptr;
    const GoBitOrigin* o2 = node->Op2() ? OriginOf(node->Op2()) : nullptr;
    if (!o1)
        o1 = &none;
    if (!o2)
        o2 = &none;
    int amount = 0;
    uint64_t c = 0;
    switch (node->Kind()) {
    case K::kShr:
        if (ShiftAmount(node, amount)) {
            origin.bits = ShiftRight(o1->bits & all, amount, width, IsSigned(type));
            origin.shift = o1->shift + amount;
            origin.source = o1->source;
        }
        break;
    case K::kShl:
        if (ShiftAmount(node, amount)) {
            origin.bits = (o1->bits << amount) & all;
            // The shift can turn negative when bits end up above their place in the load; Extract
            // refuses that. Neither shift direction passes on fromLoad, which the store rewrites
            // ask for.
            origin.shift = o1->shift - amount;
            origin.source = o1->source;
        }
        break;
    case K::kAnd:
        if (ConstantOf(node->Op2(), c)) {
            origin.bits = o1->bits & c & all;
            origin.source = o1->source;
            origin.shift = o1->shift;
            origin.fromLoad = o1->fromLoad;
        }
        break;
    case K::kOr:
        // The bits may stem from two places, so an Or names no source. fromLoad survives, and it
        // is what lets the store rewrites peel further terms off a chain of Ors.
        origin.bits = (o1->bits | o2->bits) & all;
        origin.fromLoad = o1->fromLoad || o2->fromLoad ? 1 : 0;
        break;
    case K::kCast: {
        PaType* from = node->Op1()->Type();
        if (!IsInteger(from))
            break;
        int32_t conversion = ConversionClass(from, type);
        if (conversion > 4 || (conversion == 1 && !IsSigned(from)))
            break;
        origin.bits = Convert(o1->bits, Width(from), IsSigned(from), width);
        origin.source = o1->source;
        origin.shift = o1->shift;
        break;
    }
    case K::kConst:
        if (ConstantOf(node, c))
            origin.bits = c;
        break;
    case K::kBitLoad: {
        const GoBitCvm* bits = node->AsBit();
        origin.bits = IsSigned(type) ? all : Mask(bits->BitWidth()) & all;
        break;
    }
    case K::kLoad:
        if (!GoIsBoolType(type)) {
            origin.bits = all & demanded;
            origin.source = node->AsIndExpr();
            origin.fromLoad = 1;
        }
        break;
    case K::kBitLoadSigned:
        origin.source = o1->source;
        origin.shift = o1->shift;
        break;
    default:
        break;
    }
    origins_[node] = origin;
}

// ---------------------------------------------------------------------------
// The rewrites of reads.

bool GoBitFieldPass::MayRewrite(const GoIndExprCvm* access) const {
    return !access->OperandPointeeInfo() || access->OneBit() != 0 || volatileToo_;
}

// The nodes are marked by address and kept in the graveyard until the statement is finished.
// Deleting them at once could let a new node reuse an address that dead_ still lists, and would
// leave pointers in origins_ and the recorded lists dangling.
void GoBitFieldPass::Retire(GoExprCvm* tree) {
    for (GoCvm* n = tree->FirstLeaf(); n; n = n == tree ? nullptr : n->NextPostOrder())
        dead_.insert(n);
    graveyard_.push_back(tree);
}

// The whole tree under old is retired, so a caller that keeps one of its operands must cut it out
// first.
void GoBitFieldPass::Replace(GoExprCvm* old, GoExprCvm* replacement) {
    old->ReplaceWith(replacement);
    Retire(old);
    changed_ = true;
}

bool GoBitFieldPass::IsMaskedBelow(const GoExprCvm* node) const {
    for (const GoExprCvm* n = node; n; n = n->Op1()) {
        int32_t kind = n->Kind();
        if (kind == K::kAnd)
            return true;
        if (kind == K::kCast) {
            if (n->Op1() && ConversionClass(n->Op1()->Type(), n->Type()) == 3)
                return true;
        } else if (kind != K::kShr && kind != K::kShl) {
            return false;
        }
    }
    return false;
}

void GoBitFieldPass::Extract(GoExprCvm* node, bool shiftContext) {
    PaType* u = node->Type();
    if (!IsInteger(u))
        return;
    const GoBitOrigin* found = OriginOf(node);
    GoBitOrigin origin = found ? *found : GoBitOrigin();
    int32_t kind = node->Kind();
    if (!origin.source && kind == K::kBitLoadSigned && node->Op1() &&
        node->Op1()->Kind() == K::kCast && node->Op1()->Op1()) {
        if (const GoBitOrigin* inner = OriginOf(node->Op1()->Op1()))
            origin = *inner;
    }
    int uWidth = Width(u);
    if (!origin.source || uWidth > 64 || kind == K::kCast)
        return;
    int32_t s = origin.shift;
    int32_t extra = 0;
    uint64_t v;
    if ((origin.bits & Mask(uWidth)) == Mask(uWidth)) {
        // Only a sign extension with none below it isolates bits here.
        if (kind != K::kBitLoadSigned)
            return;
        for (GoCvm* n = node->Op1()->FirstLeaf(); n != node; n = n->NextPostOrder()) {
            if (n->Kind() == K::kBitLoadSigned)
                return;
        }
        const GoBitOrigin* inner = OriginOf(node->Op1());
        if (!inner || !inner->source)
            return;
        origin = *inner;
        s = origin.shift;
        v = origin.bits & Mask(uWidth) & Mask(node->AsBit()->BitWidth());
    } else {
        v = origin.bits & Mask(uWidth);
        if (shiftContext && v != 0) {
            // Under a constant shift the run need not start at bit 0. For (x & 0x38) >> 3 the And
            // has v = 0x38: three zeros go, leaving v = 0x7, s = 3 and extra = 3. The result is
            // the three-bit field shifted left by 3, which the outer shift cancels; without such a
            // shift 0x38 is refused.
            int zeros = std::countr_zero(v);
            v >>= zeros;
            s += zeros;
            extra += zeros;
        }
        int k = GoConstEval::ClassifyConstant(static_cast<uint32_t>(v),
                                              static_cast<uint32_t>(v >> 32));
        if (k == 0 || k + s > uWidth || k + extra >= uWidth || s < 0)
            return;
        // A signed bit-field load fills the bits above the field with copies of its top bit,
        // whereas a mask leaves zeros: the field bits 111 must read as 7, not -1.
        if (IsSigned(u) && IsMaskedBelow(node) && IsSigned(origin.source->Type()))
            return;
    }
    int k = GoConstEval::ClassifyConstant(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32));
    if (k == 0 || k == uWidth || s < 0)
        return;
    GoIndExprCvm* source = origin.source;
    PaType* r = source->Type();
    if (!IsInteger(r))
        return;
    // The load's signedness decides how the bits above the field are filled. It follows the node,
    // except that an And over an unsigned source stays unsigned, because masking leaves zeros
    // there.
    if (IsSigned(r) && !IsSigned(u))
        r = r->UnsignedInteger();
    else if (IsSigned(u) && !IsSigned(r) && kind != K::kAnd)
        r = r->SignedInteger();
    if (!r)
        return;
    // A field of several bits at offset 0 is formed only from a sign extension, so x & 7 stays a
    // mask, and without the switch only single bits pass. A single bit at offset 0 passes if it is
    // a sign extension or the load is unsigned.
    if (!(k >= 2 && multiBit_ && s >= 1)) {
        if ((kind != K::kBitLoadSigned || (k != 1 && !multiBit_)) &&
            (k != 1 || (IsSigned(r) && s < 1)))
            return;
    }
    if (!MayRewrite(source))
        return;
    GoExprCvm* address = source->Op1();
    if (!control_->AcceptsOperation(GoCvm::MapKind(K::kBitLoad), r, address->Type()))
        return;
    // No refusal may follow this line: the source has lost its address and is only fit to be
    // retired with the node it sits under.
    address->CutSelf();
    GoExprCvm* load = GoCvm::Create(K::kBitLoad, r, static_cast<uint16_t>(s),
                                    static_cast<uint16_t>(k), address, nullptr, source);
    GoExprCvm* result = load;
    if (ConversionClass(r, u) != 0) {
        GoCvm* parent = node->Parent();
        GoExprCvm* conversion = parent ? parent->AsExpr() : nullptr;
        // A cast above the node can convert straight from r, so the load needs no cast of its own;
        // if that cast already converts to r, it does nothing any more and is noted for removal.
        if (conversion && conversion->Kind() == K::kCast && IsSigned(r) == IsSigned(u) &&
            Width(r) >= uWidth && k < uWidth) {
            if (GoTypesEquivalent(conversion->Type(), r))
                castsToStrip_.push_back(conversion);
        } else {
            result = GoCvm::NewCast(load, u, 0);
        }
    }
    if (extra > 0) {
        // The field comes back shifted left by the bits it skipped; the
        // shift outside folds with it once the statement is done.
        PaIntegerType* global = PaGlobalType();
        result = GoCvm::NewShl(result, NewConstant(static_cast<uint64_t>(extra),
                                                   global ? static_cast<PaType*>(global) : u));
        shifts_.push_back(result);
    }
    Replace(node, result);
    // The new load has no origin until it is analysed. As a bit-field load it gets one without a
    // source, so it is not extracted a second time.
    Demand(load, v);
}

void GoBitFieldPass::BitTest(GoExprCvm* node, bool shiftContext) {
    int32_t kind = node->Kind();
    uint64_t c = 0;
    GoExprCvm* x = node->Op1();
    if ((kind == K::kEq || kind == K::kNe) && IsInteger(node->Type()) && x &&
        ConstantOf(node->Op2(), c) && (c == 0 || std::has_single_bit(c))) {
        // For (x & 0x20) == 0x20, v = 0x20 gives o = 5 and i = 5: the one-bit load at offset 5 is
        // compared with 0x20 >> 5 = 1. With c = 0 it is enough that v is a single bit. (x & 0x20)
        // == 0x10 has i = 4 and is left alone.
        int i = c == 0 ? 0 : std::countr_zero(c);
        const GoBitOrigin* origin = OriginOf(x);
        uint64_t v = origin ? origin->bits & TypeMask(node->Type()) : 0;
        if (origin && origin->source && origin->shift == 0 && v != 0) {
            int o = std::countr_zero(v);
            GoIndExprCvm* source = origin->source;
            PaType* r = source->Type();
            // A signed one-bit load reads as 0 or -1. That is good enough against 0, but a
            // comparison with 1 needs the unsigned type.
            if (IsInteger(r) && c != 0 && IsSigned(r))
                r = r->UnsignedInteger();
            GoExprCvm* address = source->Op1();
            if ((v >> o) == 1 && (i == o || c == 0) && MayRewrite(source) && IsInteger(r) &&
                control_->AcceptsOperation(GoCvm::MapKind(K::kBitLoad), r, address->Type())) {
                address->CutSelf();
                GoExprCvm* load = GoCvm::Create(K::kBitLoad, r, static_cast<uint16_t>(o), 1,
                                                address, nullptr, source);
                GoExprCvm* tested = load;
                if (!r->IsIdentical(x->Type()))
                    tested = GoCvm::NewCast(load, x->Type(), 0);
                Replace(x, tested);
                if (o > 0) {
                    GoExprCvm* constant = node->Op2();
                    Replace(constant, NewConstant(c >> o, constant->Type()));
                }
                Demand(node, TypeMask(node->Type()));
            }
        }
    }
    if (GoExprCvm* op1 = node->Op1())
        Extract(op1, shiftContext);
    if (GoExprCvm* op2 = node->Op2())
        Extract(op2, shiftContext);
}

void GoBitFieldPass::RewriteWalk(GoRootCvm* statement) {
    GoExprCvm* top = statement->AsRootExpr()->Expression();
    // BitTest extracts only from the operands of a node, so a returned value, which has no
    // expression above it, is handled here. The top is read again, since Extract may have replaced
    // it.
    if (statement->Kind() == K::kReturnValue && OriginOf(top)) {
        Extract(top, false);
        top = statement->AsRootExpr()->Expression();
    }
    std::vector<std::pair<GoExprCvm*, bool>> stack{{top, false}};
    while (!stack.empty()) {
        auto [node, context] = stack.back();
        stack.pop_back();
        // A store is matched before its operands are visited, because RewriteStoredValue looks for
        // the masks and plain loads that Extract would turn into bit-field loads. The walk then
        // goes on from the new store, as the old one is retired.
        if (node->Kind() == K::kStore && IsInteger(node->Type()) && MayRewrite(node->AsIndExpr()) &&
            node->Op2()) {
            pending_.clear();
            store_ = node->AsIndExpr();
            if (GoExprCvm* rewritten = RewriteStoredValue(node->Op2(), 0))
                node = rewritten;
            store_ = nullptr;
        }
        int32_t kind = node->Kind();
        bool childContext = false;
        // The context tells Extract that a constant shift stands above with only logic operations
        // between, which is the shape DistributeRecordedShifts can fold; in ((x & 0x38) | y) >> 3
        // it reaches the And. Any other operation ends it.
        if (kind == K::kShr || kind == K::kShl) {
            int amount = 0;
            childContext = ShiftAmount(node, amount);
        } else if (kind >= K::kAnd && kind <= K::kXor) {
            childContext = context;
        }
        BitTest(node, childContext);
        if (GoExprCvm* op2 = node->Op2())
            stack.push_back({op2, childContext});
        if (GoExprCvm* op1 = node->Op1())
            stack.push_back({op1, childContext});
    }
}
