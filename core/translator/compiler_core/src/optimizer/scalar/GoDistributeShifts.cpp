// DistributeShifts: the entries, the walk that visits every node once
// bottom-up with the bits its user needs, the node summaries (known bits,
// fit types, chain flags) and the demands passed to the operands.

#include "optimizer/scalar/GoDistributeShifts.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoDistributeShiftsBits.h"
#include "optimizer/scalar/GoScalarTree.h"

#include <vector>

using namespace dshift;

namespace {

// One flag for the whole file, not per object: Init overwrites it, and Summarize and ShiftChaining
// read it. With two DistributeShifts objects, the Init that ran last decides for both.
uint8_t shiftChaining = 1;

// The node itself calls, writes memory or reads volatile memory.
bool OwnEffects(const GoExprCvm* node) {
    int32_t kind = node->Kind();
    if (GoScalarTree::IsCall(kind))
        return true;
    switch (kind) {
    case GoCvm::kLoad:
    case GoCvm::kBitLoad:
    case GoCvm::kDependentLoad:
    case GoCvm::kDependentLoadMoved:
        // An ordinary load may be dropped or replaced, so it counts as an effect only when the
        // access is volatile.
        return !GoCvm::IsNonVolatileAccess(node);
    case GoCvm::kAddAssign:
    case GoCvm::kSubAssign:
    case GoCvm::kMulAssign:
    case GoCvm::kDivAssign:
    case GoCvm::kRemAssign:
    case GoCvm::kShrAssign:
    case GoCvm::kShlAssign:
    case GoCvm::kAndAssign:
    case GoCvm::kOrAssign:
    case GoCvm::kXorAssign:
    case GoCvm::kBitStore:
    case GoCvm::kStore:
    case GoCvm::kDependentStore:
    case GoCvm::kDependentStoreMoved:
    case GoCvm::kStmtExpr:
        return true;
    default:
        // These range tests depend on the order of the kind enumerators. A kind added between the
        // two ends of a range is treated as having effects.
        return (kind >= GoCvm::kPostInc && kind <= GoCvm::kPtrSubAssign) ||
               (kind >= GoCvm::kBitPostInc && kind <= GoCvm::kBitXorAssign);
    }
}

} // namespace

// Volatility is taken from the type that the address operand points to. With a null node, no
// address or no pointee type, the answer is true, so callers that mean "may be volatile" have to
// negate a real access node.
bool GoCvm::IsNonVolatileAccess(const GoCvm* node) {
    const GoExprCvm* address = node ? node->Op1() : nullptr;
    PaType* pointee = address ? address->Type()->ReferencedType() : nullptr;
    return !(pointee && pointee->IsVolatile());
}

bool DistributeShifts::ShiftChaining() {
    return shiftChaining != 0;
}

void DistributeShifts::Init(GoFunction& function) {
    function_ = &function;
    maker_ = &function.Maker();
    targetControl_ = function.TargetControl();
    // The conditional covers the whole || expression, so a function without a target control gets
    // shift chaining enabled.
    shiftChaining = !targetControl_ || targetControl_->AllowsShiftChaining() ? 1 : 0;
}

void DistributeShifts::Function(GoCtrlFlow& flow) {
    GoPassLogAdd("DistributeShifts::Function");
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        // The iterator advances after Statement returns, so Statement may rewrite the tree under a
        // root but has to leave the root itself in the list.
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it))
            Statement(it.current);
    }
}

// Summaries are keyed by node serial and hold for one statement, hence the clear on entry and on
// exit. Roots of kinds outside the switch are left untouched.
void DistributeShifts::Statement(GoRootCvm* root) {
    summaries_.clear();
    GoExprCvm* expression = root->AsRootExpr() ? root->AsRootExpr()->Expression() : nullptr;
    if (expression) {
        switch (root->Kind()) {
        case GoCvm::kJumpIfTrue:
            Expression(expression);
            break;
        case GoCvm::kSwitch:
            Expression(expression);
            // The walk may have replaced the switch expression, so NarrowSwitch is handed the root
            // and not the local pointer, which can be stale by now.
            NarrowSwitch(root);
            break;
        case GoCvm::kReturnValue:
            Expression(expression);
            break;
        case GoCvm::kExprStatement: {
            GoExprCvm* value = expression;
            // Address and stored value are walked as two separate trees with all bits demanded.
            // The store node itself does not go through SimplifyNode here. Op2 is read after the
            // address walk.
            if (expression->Kind() == GoCvm::kStore) {
                Expression(expression->Op1());
                value = expression->Op2();
            }
            if (!value)
                break;
            // The condition and the second operand are separate expressions with their own
            // demands; the kQMark node joining them is not simplified on this path.
            if (value->Kind() == GoCvm::kQMark) {
                Expression(value->Op1());
                if (value->Op2())
                    Expression(value->Op2());
            } else {
                Expression(value);
            }
            break;
        }
        default:
            break;
        }
    }
    summaries_.clear();
}

// Void nodes, non-scalar nodes and argument cells carry no bits to track, so the loop looks
// through them: it recurses into the first operand and iterates along the second, which keeps long
// right-hand chains off the call stack. A null node, or a chain that ends in null, does nothing.
void DistributeShifts::Expression(GoExprCvm* node) {
    while (node && (node->Type()->AsVoid() || !node->Type()->AsScalar() ||
                    node->Kind() == GoCvm::kArg)) {
        if (node->Op1())
            Expression(node->Op1());
        node = node->Op2();
    }
    if (!node)
        return;
    if (node->AsCmp()) {
        Expression(node->Op1());
        Expression(node->Op2());
        // Both operands must be walked first so that their summaries exist when the comparison is
        // simplified. The operands may have been replaced by then, while the compare node stays in
        // place.
        SimplifyCompare(node);
        return;
    }
    Walk(node, AllDemanded(node->Type()));
}

// Entry for a caller that already knows which result bits matter, given as two 32-bit halves. Bits
// outside the node's type are cut off: low 0xFFFFFFFF on a 16-bit integer leaves 0xFFFF. Since it
// clears the summaries at both ends, calling it in the middle of another walk would discard facts
// that walk still needs.
void DistributeShifts::ExpressionWithDemand(GoExprCvm* node, uint32_t low, uint32_t high) {
    summaries_.clear();
    Demand demand;
    demand.mask = (uint64_t{high} << 32 | low) & AllOnes(node->Type());
    Walk(node, demand);
    summaries_.clear();
}

DistributeShifts::Demand DistributeShifts::AllDemanded(PaType* type) {
    Demand demand;
    // A non-integer type gets mask 0, which here means "no bit information" and not "nothing is
    // used". Code that tests the mask has to check IsInt as well.
    demand.mask = IsInt(type) ? AllOnes(type) : 0;
    return demand;
}

// Post-order over the operands with an explicit stack: operand chains are as
// deep as the source's expressions.
GoExprCvm* DistributeShifts::Walk(GoExprCvm* node, const Demand& demand) {
    struct Frame {
        GoExprCvm* node;
        Demand demand;
        int state;
    };
    GoCvm* parent = node->Parent();
    // The slot is remembered up front because the node may be deleted during the walk, after which
    // it could no longer be looked up in its parent.
    int position = parent && parent->Op2() == node ? 2 : 1;
    std::vector<Frame> stack;
    stack.push_back({node, demand, 0});
    while (!stack.empty()) {
        // This reference dies with the next push_back, which may reallocate the vector. That is
        // why the state is set before the push and the loop continues right after it.
        Frame& frame = stack.back();
        GoExprCvm* current = frame.node;
        if (frame.state == 0) {
            frame.state = 2;
            if (current->Kind() == GoCvm::kStore) {
                // Memory and callees take whole values, so operands of nested stores and calls
                // start again through Expression with all bits demanded instead of inheriting this
                // frame's demand.
                Expression(current->Op1());
                if (current->Op2())
                    Expression(current->Op2());
            } else if (GoScalarTree::IsCall(current->Kind())) {
                GoExprCvm* list = current->Op1();
                if (current->Kind() == GoCvm::kFCall || current->Kind() == GoCvm::kThunkCall) {
                    if (current->Op1())
                        Expression(current->Op1());
                    list = current->Op2();
                }
                // Argument cells are linked through Op1 and hold their value in Op2. Replacing a
                // value leaves its cell in place, so the link to the next cell stays valid.
                for (GoExprCvm* cell = list; cell && cell->Kind() == GoCvm::kArg;
                     cell = cell->Op1()) {
                    if (cell->Op2())
                        Expression(cell->Op2());
                }
            } else if (current->Op1()) {
                frame.state = 1;
                stack.push_back({current->Op1(), DemandOfFirst(current, frame.demand), 0});
                continue;
            }
        }
        if (frame.state == 1) {
            frame.state = 2;
            if (current->Op2()) {
                stack.push_back({current->Op2(), DemandOfSecond(current, frame.demand), 0});
                continue;
            }
        }
        // The demand is copied out before pop_back destroys the frame that holds it.
        Demand own = frame.demand;
        stack.pop_back();
        SimplifyNode(current, own);
    }
    if (!parent)
        return node;
    // Reading the slot again yields whatever node now stands there, which may differ from the one
    // passed in.
    return position == 2 ? parent->Op2() : parent->Op1();
}

// A step may delete the node it gets and return another, so the result has to be reassigned after
// each call and the kind read afresh before the switch. Summarize comes last so that the user of
// this node sees facts about its final form.
GoExprCvm* DistributeShifts::SimplifyNode(GoExprCvm* node, const Demand& demand) {
    node = FoldConstants(node, demand);
    node = Reassociate(node, demand);
    node = RemoveIdentity(node, demand);
    if (node->Op2() && node->Op2()->AsConst())
        node = CombineChain(node, demand);
    else if (node->Kind() == GoCvm::kPtrAdd)
        node = PointerAddChain(node, demand);
    node = NarrowOperation(node, demand);
    switch (node->Kind()) {
    case GoCvm::kCompl:
    case GoCvm::kAnd:
    case GoCvm::kOr:
        node = SimplifyBool(node, demand);
        break;
    case GoCvm::kRem:
        node = RemainderByTwo(node, demand);
        break;
    case GoCvm::kCast:
        node = SimplifyConversion(node, demand);
        break;
    case GoCvm::kBitLoadSigned:
        node = NestedSignExtension(node, demand);
        break;
    default:
        break;
    }
    Summary* summary = Summarize(node, demand);
    // Every demanded bit known: the constant takes the node's place, unless
    // the node has effects that must stay.
    if (summary && !node->AsConst() && IsInt(node->Type()) && !summary->effects &&
        ((summary->ones ^ summary->maybe) & demand.mask) == 0) {
        // Example: x & 0xF0 whose user needs only 0x0F has ones 0 and maybe 0xF0. The uncertain
        // bits 0xF0 miss the mask, so the node becomes the constant 0. Undemanded bits of the
        // constant are zero. The IsInt test matters because a non-integer demand has mask 0 and
        // would pass the comparison trivially.
        GoExprCvm* constant = NewIntConst(summary->ones & demand.mask, node->Type());
        Replace(node, constant);
        // The constant is a new node with no summary yet; without this call the parent would find
        // no known bits for it.
        Summarize(constant, demand);
        return constant;
    }
    return node;
}

DistributeShifts::Summary* DistributeShifts::SummaryOf(const GoCvm* node) {
    if (!node)
        return nullptr;
    auto found = summaries_.find(node->Serial());
    return found == summaries_.end() ? nullptr : &found->second;
}

bool DistributeShifts::HasEffects(const GoExprCvm* node) {
    if (!node)
        return false;
    if (const Summary* summary = SummaryOf(node))
        return summary->effects;
    // Not summarized: a leaf other than a memory access is harmless, any
    // other subtree may have effects.
    return node->Op1() || node->Op2() || OwnEffects(node) || node->AsIndExpr();
}

// Rebuilds the facts for one node from the summaries of its operands, which therefore must be
// summarized first. A missing operand summary means nothing is known, and each rule below then
// falls back to the default. The offset type in the demand affects the chain flags.
DistributeShifts::Summary* DistributeShifts::Summarize(GoExprCvm* node, const Demand& demand) {
    PaType* type = node->Type();
    if (type->AsVoid()) {
        // A void node has no value to describe; erasing drops an entry stored earlier under the
        // same serial.
        summaries_.erase(node->Serial());
        return nullptr;
    }
    GoExprCvm* op1 = node->Op1();
    GoExprCvm* op2 = node->Op2();
    const Summary* a = SummaryOf(op1);
    const Summary* b = SummaryOf(op2);
    Summary s;
    s.effects = OwnEffects(node) || HasEffects(op1) || HasEffects(op2);
    const int32_t kind = node->Kind();
    const bool isInt = IsInt(type);
    const uint64_t all = AllOnes(type);
    const int count = IsShift(kind) ? CountOf(op2) : -1;

    // Known bits.
    s.ones = 0;
    s.maybe = all;
    switch (kind) {
    case GoCvm::kCompl:
        if (a && isInt) {
            // Complement swaps the roles: a bit that could not be one is now known to be one.
            s.ones = ~a->maybe & all;
            s.maybe = ~a->ones & all;
        }
        break;
    case GoCvm::kAdd:
        if (a && b && isInt) {
            // lo and hi are the sums of the smallest and largest operand values. A result bit is
            // unknown if an operand bit is unknown or if a carry reaches it in hi but not in lo.
            // Example: a is 0 or 1 and b is 1, so lo is 1, hi is 2, carriesLo is 0 and carriesHi
            // is 2. Uncertain becomes 3, giving ones 0 and maybe 3, which covers the results 1 and
            // 2.
            uint64_t lo = (a->ones + b->ones) & all;
            uint64_t hi = (a->maybe + b->maybe) & all;
            uint64_t carriesLo = lo ^ a->ones ^ b->ones;
            uint64_t carriesHi = hi ^ a->maybe ^ b->maybe;
            uint64_t uncertain = (a->ones ^ a->maybe) | (b->ones ^ b->maybe) |
                                 (carriesHi & ~carriesLo);
            s.ones = lo & ~uncertain & all;
            s.maybe = (lo | uncertain) & all;
        }
        break;
    case GoCvm::kDiv:
        if (a && isInt && IsIntConst(op2)) {
            Wide c = ValueOf(ConstBits(op2), op2->Type());
            Wide top = ValueOf(a->maybe, type);
            // The quotient is zero when the divisor's magnitude exceeds the largest possible
            // dividend: with maybe 0x0F, dividing by 16 or -16 gives 0. A negative top means the
            // sign bit may be set, so no bound exists. A zero divisor fails the test and leaves
            // the default.
            if (top >= 0 && ((c >= 0 && c > top) || (c < 0 && -c > top)))
                s.maybe = 0;
        }
        break;
    case GoCvm::kShr:
        if (a && isInt && count >= 0) {
            s.ones = ShrIn(a->ones, count, type);
            s.maybe = ShrIn(a->maybe, count, type);
        }
        break;
    case GoCvm::kShl:
        if (a && isInt && count >= 0) {
            s.ones = ShlIn(a->ones, count, type);
            s.maybe = ShlIn(a->maybe, count, type);
        }
        break;
    case GoCvm::kAnd:
        if (a && b && isInt) {
            s.ones = a->ones & b->ones;
            s.maybe = a->maybe & b->maybe;
        }
        break;
    case GoCvm::kOr:
        if (a && b && isInt) {
            s.ones = a->ones | b->ones;
            s.maybe = a->maybe | b->maybe;
        }
        break;
    case GoCvm::kXor:
        if (a && b && isInt) {
            // A result bit is known one where one side is surely one and the other surely zero. It
            // drops out of maybe where both sides are surely one or both surely zero.
            s.ones = (a->ones & ~b->maybe) | (b->ones & ~a->maybe);
            s.maybe = (a->maybe & ~b->ones) | (b->maybe & ~a->ones);
        }
        break;
    case GoCvm::kCast:
        // Classes 0 to 4 are the integer conversions. A conversion to the boolean type is class 11
        // and gets no known bits from its operand here.
        if (a && isInt && IsInt(op1->Type()) && ConversionClass(op1->Type(), type) <= 4) {
            s.ones = ConvertBits(a->ones, op1->Type(), type);
            s.maybe = ConvertBits(a->maybe, op1->Type(), type);
        }
        break;
    case GoCvm::kConst:
        if (isInt)
            s.ones = s.maybe = ConstBits(node);
        break;
    case GoCvm::kBitLoad:
        if (isInt && node->AsBit())
            s.maybe = OnesOfWidth(node->AsBit()->BitWidth()) & all;
        break;
    default:
        break;
    }

    // Fit types.
    if (isInt) {
        switch (kind) {
        case GoCvm::kCompl:
            // Complement maps a signed range onto itself (-128..127 stays -128..127), so the
            // signed fit survives. An unsigned fit does not: ~5 is -6 in a signed type.
            if (a)
                s.signedFit = a->signedFit;
            break;
        case GoCvm::kAnd:
        case GoCvm::kOr:
        case GoCvm::kXor:
            if (a && b) {
                // The result stays within a range only if both operands do, so the wider of the
                // two fits is taken.
                if (a->signedFit && b->signedFit)
                    s.signedFit = Wider(a->signedFit, b->signedFit);
                if (a->unsignedFit && b->unsignedFit)
                    s.unsignedFit = Wider(a->unsignedFit, b->unsignedFit);
            }
            break;
        case GoCvm::kCast:
            if (a && IsInt(op1->Type())) {
                PaType* from = op1->Type();
                switch (ConversionClass(from, type)) {
                case 0:
                    s.signedFit = a->signedFit;
                    s.unsignedFit = a->unsignedFit;
                    break;
                case 2:
                    // Widening adds no new values, so the source type is itself a fit when nothing
                    // tighter is known.
                    s.signedFit = a->signedFit ? a->signedFit : from;
                    s.unsignedFit = a->unsignedFit;
                    break;
                case 3:
                    s.unsignedFit = a->unsignedFit ? a->unsignedFit : from;
                    s.signedFit = a->signedFit;
                    break;
                case 1:
                case 4:
                    // Same-width and narrowing conversions can change the value, so a fit is kept
                    // only when it is narrower than the new type.
                    if (IsNarrower(a->signedFit, type))
                        s.signedFit = a->signedFit;
                    if (IsNarrower(a->unsignedFit, type))
                        s.unsignedFit = a->unsignedFit;
                    break;
                default:
                    break;
                }
            }
            break;
        case GoCvm::kShr:
            if (a) {
                // A right shift moves a value towards 0 or -1, so it stays in the range it had.
                s.signedFit = a->signedFit;
                s.unsignedFit = a->unsignedFit;
            }
            break;
        case GoCvm::kConst: {
            Wide value = ValueOf(ConstBits(node), type);
            s.signedFit = SmallestFitBelow(value, SignedVersion(type));
            s.unsignedFit = SmallestFitBelow(value, UnsignedVersion(type));
            break;
        }
        default:
            break;
        }
        // Known bits may give a tighter unsigned fit than the operand rules did. The signed fit is
        // then derived from it: with an 8-bit unsigned fit and top 255, the signed 8-bit maximum
        // 127 is too small and the next larger type is used, while top 127 keeps the signed 8-bit
        // type.
        Wide top = ValueOf(s.maybe, type);
        PaType* fit = SmallestFitBelow(top, UnsignedVersion(type));
        if (fit && (!s.unsignedFit || IsNarrower(fit, s.unsignedFit)))
            s.unsignedFit = fit;
        if (s.unsignedFit) {
            PaType* sign = SignedVersion(s.unsignedFit);
            if (sign && (top < 0 || top > MaxOf(sign)))
                sign = NextLarger(sign);
            if (sign && IsNarrower(sign, type) && (!s.signedFit || IsNarrower(sign, s.signedFit)))
                s.signedFit = sign;
        }
    }

    // Chain flags.
    const uint32_t aChain = a ? a->chainFlags : 0;
    const uint32_t bChain = b ? b->chainFlags : 0;
    const uint32_t aShift = a ? a->shiftFlags : 0;
    // An integer add beneath a pointer add can join the pointer's offset chain, but only if it
    // computes in the width of the offset type handed down by DemandOfSecond.
    const bool offsetWidth = demand.offsetType && Width(demand.offsetType) == Width(type);
    // The flags record which operators with a constant lie below. An operator sets its own bit and
    // keeps those that can still be reached through it. Example: (x + 3) * 4 has 1 from the add,
    // and (1 & 33) | 2 gives 3 at the multiply.
    if (op2 && op2->AsConst()) {
        switch (kind) {
        case GoCvm::kAdd:
            if (isInt) {
                s.chainFlags = 1 | (offsetWidth ? 32 : 0);
                s.shiftFlags = aShift;
            }
            break;
        case GoCvm::kMul:
            if (isInt) {
                s.chainFlags = (aChain & 33) | 2;
                s.shiftFlags = aShift;
            }
            break;
        case GoCvm::kShr:
            s.chainFlags = aChain & 28;
            // With chaining allowed, either shift direction sets both bits, 64 and 128; otherwise
            // a shift sets just the bit of its own direction.
            s.shiftFlags = shiftChaining ? 192 : 128;
            break;
        case GoCvm::kShl:
            s.chainFlags = aChain & 63;
            s.shiftFlags = shiftChaining ? 192 : 64;
            break;
        case GoCvm::kAnd:
            s.chainFlags = (aChain & 24) | 4;
            s.shiftFlags = aShift;
            break;
        case GoCvm::kOr:
            s.chainFlags = (aChain & 4) | 8;
            s.shiftFlags = aShift;
            break;
        case GoCvm::kXor:
            s.chainFlags = 16;
            s.shiftFlags = aShift;
            break;
        case GoCvm::kPtrAdd:
            if (type->AsPointer()) {
                s.chainFlags = 32;
                s.shiftFlags = aShift;
            }
            break;
        default:
            break;
        }
    } else if (kind == GoCvm::kSub && op1 && op1->AsConst()) {
        // A constant minus something carries its constant on the left, so it is flagged like an
        // add with a constant, including the offset bit.
        s.chainFlags = 33;
    } else {
        // Without a constant at this node, a flag passes up only through the same operator: (x +
        // 1) + (y + 2) keeps bit 1, whereas multiplying those two sums drops it.
        const uint32_t both = aChain | bChain;
        switch (kind) {
        case GoCvm::kAdd:
            if (isInt)
                s.chainFlags = (both & 1) | (offsetWidth ? both & 32 : 0);
            break;
        case GoCvm::kMul:
            if (isInt)
                s.chainFlags = both & 2;
            break;
        case GoCvm::kAnd:
            s.chainFlags = both & 4;
            break;
        case GoCvm::kOr:
            s.chainFlags = both & 8;
            break;
        case GoCvm::kXor:
            s.chainFlags = both & 16;
            break;
        case GoCvm::kPtrAdd:
            if (type->AsPointer())
                s.chainFlags = both & 32;
            break;
        case GoCvm::kCast:
            if (op1) {
                PaType* from = op1->Type();
                int conversion = ConversionClass(from, type);
                // Flags cross a cast only if it leaves the bits alone: same type, same-width
                // integers, or pointers with matching targets. A widening or narrowing in between
                // ends the chain.
                if (conversion == 0 || conversion == 1 ||
                    (conversion == 9 &&
                     (GoPointerTargetMatches(from, type) || GoPointerTargetMatches(type, from) ||
                      GoTypesEquivalent(from, type)))) {
                    s.chainFlags = aChain;
                    s.shiftFlags = aShift;
                }
            }
            break;
        default:
            break;
        }
    }

    Summary& stored = summaries_[node->Serial()];
    // Stored last, after the final read through a and b, which point into the same container.
    stored = s;
    return &stored;
}

DistributeShifts::Demand DistributeShifts::DemandOfFirst(GoExprCvm* node, const Demand& demand) {
    GoExprCvm* op1 = node->Op1();
    PaType* type = op1->Type();
    // Starting from all bits demanded makes every kind without a rule below conservative. The
    // rules may narrow the mask only by bits that cannot affect the demanded result.
    Demand result = AllDemanded(type);
    const uint64_t all = AllOnes(type);
    const bool isInt = IsInt(node->Type()) && IsInt(type);
    const uint64_t mask = demand.mask;
    switch (node->Kind()) {
    case GoCvm::kCompl:
        result = demand;
        break;
    case GoCvm::kAdd:
    case GoCvm::kMul:
        if (isInt) {
            // Carries travel upwards, so a sum or product bit depends on all operand bits at or
            // below it: demand 0x50 becomes 0x7F.
            result.mask = LowMaskCovering(mask) & all;
            result.offsetType = demand.offsetType;
        }
        break;
    case GoCvm::kShr:
        if (isInt && CountOf(node->Op2()) >= 0) {
            int n = CountOf(node->Op2());
            // Result bit i comes from operand bit i + n, so the mask moves left: demand 0x0F with
            // n = 4 needs 0xF0.
            result.mask = ShlIn(mask, n, type);
            result.offsetType = demand.offsetType;
            PaType* own = node->Type();
            // A signed shift fills the top with copies of the sign. For a 32-bit value, n = 4 and
            // demand 0xF0000000, the shifted mask is 0, yet those bits are sign copies, so the
            // sign bit must be added.
            if (IsSigned(own) && (ShrIn(SignBit(own), n, own) & mask))
                result.mask |= SignBit(type);
        }
        break;
    case GoCvm::kShl:
        if (isInt && CountOf(node->Op2()) >= 0) {
            int n = CountOf(node->Op2());
            // Shifting a 64-bit value by 64 or more is undefined in C++, hence the explicit 0.
            // Otherwise demand 0xFF0 with n = 4 becomes 0xFF.
            result.mask = n >= 64 ? 0 : (mask & AllOnes(node->Type())) >> n;
            result.offsetType = demand.offsetType;
        }
        break;
    case GoCvm::kAnd:
    case GoCvm::kOr:
    case GoCvm::kXor:
        if (isInt) {
            result.mask = mask & all;
            // Bits that the constant decides do not depend on the operand. With demand 0xFF, x &
            // 0x0F needs 0x0F of x, and x | 0x0F needs 0xF0.
            if (IsIntConst(node->Op2()) && node->Kind() == GoCvm::kAnd)
                result.mask &= ConstBits(node->Op2());
            else if (IsIntConst(node->Op2()) && node->Kind() == GoCvm::kOr)
                result.mask &= ~ConstBits(node->Op2());
            result.offsetType = demand.offsetType;
        }
        break;
    case GoCvm::kCast:
        if (isInt) {
            PaType* own = node->Type();
            switch (ConversionClass(type, own)) {
            case 2:
                result.mask = mask & all;
                // Demanded bits above the source width are copies of its sign. For 8 to 32 bits
                // with demand 0x100, the low part is 0 and converts to 0, which differs from
                // 0x100, so 0x80 is added.
                if (ConvertBits(result.mask, type, own) != (mask & AllOnes(own)))
                    result.mask |= SignBit(type);
                break;
            case 4:
                result.mask = mask & AllOnes(own) & all;
                break;
            case 0:
            case 1:
            case 3:
                result.mask = mask & all;
                result.offsetType = demand.offsetType;
                break;
            // A conversion to boolean from another type lands here and keeps all source bits
            // demanded, since any of them can change the zero test.
            default:
                break;
            }
        }
        break;
    case GoCvm::kBitLoadSigned:
        // Only the field's low bits are read before sign extension: a width of 5 demands 0x1F.
        if (node->AsBit() && IsInt(type))
            result.mask = OnesOfWidth(node->AsBit()->BitWidth()) & all;
        break;
    default:
        break;
    }
    return result;
}

// Called after the first operand has been simplified. Operands without a rule, shift counts among
// them, keep all bits demanded.
DistributeShifts::Demand DistributeShifts::DemandOfSecond(GoExprCvm* node, const Demand& demand) {
    GoExprCvm* op2 = node->Op2();
    PaType* type = op2->Type();
    Demand result = AllDemanded(type);
    const int32_t kind = node->Kind();
    if (!IsInt(type)) {
        // nothing to narrow
    } else if ((kind == GoCvm::kAdd || kind == GoCvm::kMul) && IsInt(node->Type())) {
        result.mask = LowMaskCovering(demand.mask) & AllOnes(type);
        result.offsetType = demand.offsetType;
    } else if (IsLogic(kind) && IsInt(node->Type())) {
        // Only the plain operators: a compound assignment stores every bit
        // of its value, so its operand stays all demanded.
        result.mask = demand.mask & AllOnes(type);
        result.offsetType = demand.offsetType;
    } else if (kind == GoCvm::kPtrAdd) {
        // This is where an offset type enters the walk; the rules for add, multiply, shift, logic
        // and same-width or zero-extending casts pass it further down.
        result.offsetType = OffsetTypeOf(node->Type());
    }
    return result;
}

// Deletes old, so the caller must go on with the returned node, and now must not hang below old
// any more. A detached old is just deleted.
GoExprCvm* DistributeShifts::Replace(GoExprCvm* old, GoExprCvm* now) {
    if (old->IsAttached())
        old->ReplaceWith(now);
    delete old;
    return now;
}

GoExprCvm* DistributeShifts::Hoist(GoExprCvm* node, GoExprCvm* operand) {
    // The operand is detached first; otherwise it would still belong to the node that Replace
    // deletes.
    operand->CutSelf();
    return Replace(node, operand);
}

GoExprCvm* DistributeShifts::NewIntConst(uint64_t bits, PaType* type) {
    // Reading the bits in their type extends the sign across both halves: 0xFFFFFFFF becomes -1
    // with high half 0xFFFFFFFF for a signed 32-bit type, but keeps high half 0 for an unsigned
    // one.
    auto value = static_cast<uint64_t>(ValueOf(bits, type));
    return GoCvm::NewConstInt64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32),
                                type);
}

// Sorts a conversion into a numeric class. Callers compare the numbers directly, including <= 4
// for integer conversions, so renumbering means changing them too. Class 11 is the fallback that
// promises nothing, also for a null type.
int DistributeShifts::ConversionClass(PaType* from, PaType* to) {
    if (!from || !to)
        return 11;
    // A conversion to the boolean type tests for zero: it keeps no bits.
    if (GoIsBoolType(to) && !GoIsBoolType(from))
        return 11;
    // Equivalent pointer types still need to be identical for class 0; otherwise they fall through
    // to class 9, where Summarize compares their targets.
    if (GoTypesEquivalent(from, to) &&
        ((!from->AsPointer() && !to->AsPointer()) || from->IsIdentical(to)))
        return 0;
    if (IsInt(from) && IsInt(to)) {
        if (Width(from) == Width(to))
            return 1;
        // The source's sign decides how the new bits are filled, whatever the target's sign:
        // signed 8-bit to unsigned 32-bit is class 2.
        if (Width(to) > Width(from))
            return IsSigned(from) ? 2 : 3;
        return 4;
    }
    if (IsInt(from) && to->AsFloat())
        return IsSigned(from) ? 5 : 6;
    if (IsInt(from) && to->AsPointer())
        return IsSigned(from) ? 7 : 8;
    if (from->AsPointer() && to->AsPointer())
        return 9;
    if (from->AsFloat() && IsInt(to))
        return 10;
    return 11;
}
