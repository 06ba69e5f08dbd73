// The boolean-branch pass, second half: two tests of bits of one location
// become one test of a wider mask; two tests in a row become one test of the
// boolean and or or of both; a diamond that sets a flag to 0 or 1 becomes a
// store of the test's boolean value.

#include "optimizer/scalar/GoBoolBranch.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <set>
#include <vector>

namespace {

GoCmpCvm* ComparisonOf(const GoBranchRecord& r) {
    GoExprCvm* e = r.test ? r.test->Expression() : nullptr;
    return e ? e->AsCmp() : nullptr;
}

bool OnlyPredecessorIs(const GoBasicBlock* block, const GoBasicBlock* predecessor) {
    GoPredecessorIterator it(block);
    GoBasicBlock* first = it.Current();
    return first == predecessor && !it.Next();
}

bool HasPredecessor(const GoBasicBlock* block) {
    GoPredecessorIterator it(block);
    return it.Current() != nullptr;
}

// The label the block's last goto goes to.
GoLabelCvm* ExitLabel(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    GoJumpCvm* jump = last ? last->AsJump(GoCvm::kGoto) : nullptr;
    return jump ? jump->Target() : nullptr;
}

// The address of a load, through one pointer addition.
const GoExprCvm* BaseOf(const GoExprCvm* address) {
    if (address && address->Kind() == GoCvm::kPtrAdd && address->Op1())
        return address->Op1();
    return address;
}

// The addresses of the loads in the tree that do not name a variable.
std::vector<const GoExprCvm*> PointerLoads(const GoExprCvm* tree) {
    std::vector<const GoExprCvm*> out;
    for (const GoCvm* node = tree->FirstLeaf(); node; node = node->NextPostOrderConst()) {
        if (node->Kind() == GoCvm::kLoad && node->Op1()) {
            const GoExprCvm* base = BaseOf(node->Op1());
            if (!base->AsVarAddr())
                out.push_back(node->Op1());
        }
        if (node == tree)
            break;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Single-bit test merging

GoIndExprCvm* GoBoolBranchPass::FindTestedLoad(GoCmpCvm* comparison) {
    GoExprCvm* e = comparison->Op1();
    uint64_t constant = 0;
    while (e) {
        switch (e->Kind()) {
        case GoCvm::kLoad:
            return e->AsIndExpr();
        case GoCvm::kShr:
        case GoCvm::kAnd:
            if (!ConstValue(e->Op2(), constant))
                return nullptr;
            break;
        case GoCvm::kCast:
        case GoCvm::kEq:
        case GoCvm::kNe:
        case GoCvm::kBitLoadSigned:
            break;
        default:
            return nullptr;
        }
        e = e->Op1();
    }
    return nullptr;
}

// The walk keeps the value at each node as (x & mask) >> shift of the load
// x, within width bits of the node's type; a node it cannot express so
// makes the result invalid.
GoBoolBranchPass::TestedBitsResult GoBoolBranchPass::TestedBits(GoIndExprCvm* load,
                                                                GoCmpCvm* comparison,
                                                                bool negate) const {
    TestedBitsResult invalid;
    PaType* type = load->Type();
    if (!type->AsInteger())
        return invalid;
    int loadWidth = TypeBits(type);
    if (loadWidth <= 0 || loadWidth > 32)
        return invalid;
    uint64_t mask = LowOnes(loadWidth);
    int shift = 0;
    int width = loadWidth;
    bool isSigned = type->IsPlainInteger();
    bool extended = false; // a sign extension whose sign bit may be set
    int extendedWidth = 0;

    for (GoCvm* node = load->Parent(); node && node != comparison; node = node->Parent()) {
        GoExprCvm* e = node->AsExpr();
        if (!e || extended)
            return invalid;
        uint64_t constant = 0;
        uint64_t topBit = uint64_t{1} << (shift + width - 1);
        switch (e->Kind()) {
        case GoCvm::kShr:
            if (!ConstValue(e->Op2(), constant) || constant >= 32)
                return invalid;
            if (isSigned && (mask & topBit))
                return invalid;
            shift += static_cast<int>(constant);
            width -= static_cast<int>(constant);
            if (width <= 0)
                return invalid;
            mask &= ~LowOnes(shift);
            break;
        case GoCvm::kAnd:
            if (!ConstValue(e->Op2(), constant))
                return invalid;
            mask &= (constant & LowOnes(width)) << shift;
            break;
        case GoCvm::kCast: {
            PaType* to = e->Type();
            if (GoIsBoolType(to)) {
                if (mask == 0 || (mask & (mask - 1)) != 0)
                    return invalid;
                int bit = 0;
                while (!((mask >> bit) & 1))
                    ++bit;
                shift = bit;
                width = 1;
                isSigned = false;
                break;
            }
            int toWidth = TypeBits(to);
            if (!to->AsInteger() || toWidth <= 0 || toWidth > loadWidth)
                return invalid;
            if (toWidth <= width) {
                width = toWidth;
                mask &= LowOnes(shift + width);
            } else if (isSigned && (mask & topBit)) {
                return invalid;
            } else {
                width = toWidth;
            }
            isSigned = to->IsPlainInteger();
            break;
        }
        case GoCvm::kBitLoadSigned: {
            const GoBitCvm* bit = e->AsBit();
            int w = bit ? bit->BitWidth() : 0;
            if (w <= 0 || w > width)
                return invalid;
            mask &= LowOnes(shift + w);
            if (mask & (uint64_t{1} << (shift + w - 1))) {
                extended = true;
                extendedWidth = w;
            }
            isSigned = true;
            break;
        }
        default:
            return invalid;
        }
    }

    uint64_t constant = 0;
    if (!ConstValue(comparison->Op2(), constant))
        return invalid;
    if (extended) {
        // Only a constant the sign extension can give compares like its
        // low bits.
        uint64_t low = constant & LowOnes(extendedWidth);
        uint64_t back = low;
        if ((low >> (extendedWidth - 1)) & 1)
            back |= ~LowOnes(extendedWidth);
        if ((back & LowOnes(TypeBits(comparison->Op2()->Type()))) != constant)
            return invalid;
        constant = low;
    } else if (constant & ~LowOnes(width)) {
        // Bits the value never has: the comparison is decided.
        return invalid;
    }
    uint64_t value = constant << shift;
    // A constant with bits the value never has: the comparison is decided,
    // not a bit test.
    if (value & ~mask)
        return invalid;
    if (negate) {
        if (mask == 0 || (mask & (mask - 1)) != 0)
            return invalid;
        value = mask & ~value;
    }
    TestedBitsResult result;
    result.valid = true;
    result.mask = mask;
    result.value = value;
    return result;
}

bool GoBoolBranchPass::MergeTwoTests(GoBranchRecord& r, GoBranchRecord& s, bool negateR,
                                     bool negateS) {
    GoCmpCvm* c1 = ComparisonOf(r);
    GoCmpCvm* c2 = ComparisonOf(s);
    GoIndExprCvm* x1 = FindTestedLoad(c1);
    GoIndExprCvm* x2 = FindTestedLoad(c2);
    if (!x1 || !x2 || !x1->Type()->AsInteger() || !x2->Type()->AsInteger() ||
        TypeBits(x1->Type()) != TypeBits(x2->Type()) || !x1->Op1() || !x2->Op1() ||
        !x2->Op1()->Equals(x1->Op1()) || GoHasSideEffects(x1) || GoHasSideEffects(x2))
        return false;
    TestedBitsResult b1 = TestedBits(x1, c1, negateR);
    TestedBitsResult b2 = TestedBits(x2, c2, negateS);
    if (!b1.valid || !b2.valid || b1.mask == 0 || b2.mask == 0 || (b1.mask & b2.mask) != 0)
        return false;

    PaType* type = x1->Type();
    x1->CutSelf();
    GoCmpCvm* merged =
        GoCvm::NewCompareTyped(GoCvm::kNe, type, GoCvm::NewAnd(x1, NewConst(type, b1.mask | b2.mask)),
                               NewConst(type, b1.value | b2.value));
    Delete(static_cast<GoExprCvm*>(c1->ReplaceWith(merged)));

    GoBasicBlock* other = negateS ? s.taken : s.fall;
    if (negateR) {
        Redirect(r.test, r.fall);
        r.taken = r.fall;
    }
    Redirect(r.jump, other);
    r.fall = other;
    r.singleBit = r.singleBit && s.singleBit;
    MarkChanged();
    if (!HasPredecessor(s.block))
        records_.erase(s.block->Number());
    return true;
}

void GoBoolBranchPass::MergeBitTests() {
    for (int number : RecordNumbers()) {
        bool merged = true;
        while (merged) {
            merged = false;
            GoBranchRecord* r = RecordAt(number);
            if (!r || ComparisonOf(*r)->Kind() != GoCvm::kNe)
                break;
            GoBranchRecord* s = RecordOf(r->fall);
            if (s && s != r && s->pure && ComparisonOf(*s)->Kind() == GoCvm::kNe) {
                if (r->taken == s->taken)
                    merged = MergeTwoTests(*r, *s, false, false);
                else if (s->singleBit && r->taken == s->fall)
                    merged = MergeTwoTests(*r, *s, false, true);
                if (merged)
                    continue;
            }
            if (!r->singleBit)
                break;
            s = RecordOf(r->taken);
            if (s && s != r && s->pure && ComparisonOf(*s)->Kind() == GoCvm::kNe) {
                if (r->fall == s->taken)
                    merged = MergeTwoTests(*r, *s, true, false);
                else if (s->singleBit && r->fall == s->fall)
                    merged = MergeTwoTests(*r, *s, true, true);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Flag materialization and test combination

bool GoBoolBranchPass::FlagPair(const GoBranchRecord& r, GoFlagBlock*& f1, GoFlagBlock*& f0) {
    f1 = FlagOf(r.taken);
    f0 = FlagOf(r.fall);
    // Both paths must meet again right after the flag blocks.
    return f1 && f0 && f1 != f0 && f1->variable && f1->variable == f0->variable &&
           f1->value + f0->value == 1 && ExitLabel(f1->block) &&
           ExitLabel(f1->block) == ExitLabel(f0->block);
}

void GoBoolBranchPass::SetStoredValue(GoFlagBlock& flag, GoExprCvm* value) {
    PaType* type = flag.store->Type();
    if (!GoTypesEquivalent(type, value->Type()))
        value = GoCvm::NewCast(value, type, 0);
    Delete(static_cast<GoExprCvm*>(flag.store->Op2()->ReplaceWith(value)));
}

bool GoBoolBranchPass::NoNewLoads(const GoExprCvm* first, const GoExprCvm* second) {
    std::vector<const GoExprCvm*> remaining = PointerLoads(second);
    if (remaining.empty())
        return true;
    std::vector<const GoExprCvm*> loaded = PointerLoads(first);
    std::set<const GoCvm*, GoCvmLess> known(loaded.begin(), loaded.end());
    for (const GoExprCvm* address : remaining) {
        if (!known.count(address))
            return false;
    }
    return true;
}

GoBasicBlock* GoBoolBranchPass::CombineTests(GoBranchRecord& r, GoBranchRecord& s, int32_t op,
                                             bool negate) {
    if (!OnlyPredecessorIs(s.block, r.block))
        return nullptr;
    GoExprCvm* b1 = BoolCondition(r.test, false);
    if (!b1)
        return nullptr;
    GoExprCvm* b2 = BoolCondition(s.test, negate);
    if (!b2 || !NoNewLoads(b1, b2)) {
        Delete(b1);
        Delete(b2);
        return nullptr;
    }
    GoExprCvm* e = GoCvm::NewBinaryTyped(op, boolType_, b1, b2);

    GoBasicBlock* sTarget = s.taken;
    if (op == GoCvm::kAnd) {
        GoBasicBlock* to = negate ? s.fall : sTarget;
        Redirect(r.test, to);
        r.taken = to;
    } else {
        GoBasicBlock* to = negate ? sTarget : s.fall;
        Redirect(r.jump, to);
        r.fall = to;
    }

    GoCmpCvm* comparison = ComparisonOf(r);
    Delete(static_cast<GoExprCvm*>(comparison->Op1()->ReplaceWith(e)));
    if (!GoIsBoolType(comparison->Type())) {
        comparison->SetType(boolType_);
        Delete(static_cast<GoExprCvm*>(comparison->Op2()->ReplaceWith(NewConst(boolType_, 0))));
    }
    r.singleBit = IsSingleBitTest(comparison);

    // Debug statements of the second block go with its test.
    std::vector<GoRootCvm*> moved;
    for (GoCvmList::Iterator it = s.block->Begin(); it.current && it.current != s.test;
         s.block->IteratorNext(it)) {
        if (it.current != s.block->First())
            moved.push_back(it.current);
    }
    for (GoRootCvm* root : moved) {
        root->Unlink();
        root->InsertBefore(r.test);
        root->SetBlock(r.test->Block());
    }
    s.jump->SetTarget(s.block->Label());
    delete s.test;
    records_.erase(s.block->Number());
    MarkChanged();

    GoPredecessorIterator it(r.block);
    GoBasicBlock* single = it.Current();
    if (single && !it.Next() && RecordOf(single))
        return single;
    return r.block;
}

bool GoBoolBranchPass::MaterializeTwoSided() {
    temporaries_.clear();
    rewritten_.clear();
    for (int number : RecordNumbers()) {
        GoBranchRecord* r = RecordAt(number);
        while (r) {
            GoFlagBlock* f1 = nullptr;
            GoFlagBlock* f0 = nullptr;
            if (FlagPair(*r, f1, f0) && OnlyPredecessorIs(f1->block, r->block) &&
                OnlyPredecessorIs(f0->block, r->block)) {
                if (GoExprCvm* b = BoolCondition(r->test, f1->value == 0)) {
                    SetStoredValue(*f0, b);
                    delete r->test;
                    r->test = nullptr;
                    GoRootCvm* last = f1->block->Last();
                    last->AsJump()->SetTarget(f1->block->Label());
                    rewritten_.insert(f0->variable->Number());
                    int n1 = f1->block->Number();
                    int n0 = f0->block->Number();
                    flags_.erase(n1);
                    flags_.erase(n0);
                    records_.erase(r->block->Number());
                    MarkChanged();
                    break;
                }
            }
            GoBasicBlock* next = nullptr;
            GoBranchRecord* s = RecordOf(r->taken);
            if (s && s != r && s->pure) {
                if (r->fall == s->taken)
                    next = CombineTests(*r, *s, GoCvm::kAnd, true);
                else if (r->fall == s->fall)
                    next = CombineTests(*r, *s, GoCvm::kAnd, false);
            }
            if (!next) {
                s = RecordOf(r->fall);
                if (s && s != r && s->pure) {
                    if (r->taken == s->fall)
                        next = CombineTests(*r, *s, GoCvm::kOr, true);
                    else if (r->taken == s->taken)
                        next = CombineTests(*r, *s, GoCvm::kOr, false);
                }
            }
            r = next ? RecordOf(next) : nullptr;
        }
    }
    for (uint32_t v : temporaries_) {
        if (rewritten_.count(v))
            return true;
    }
    return false;
}

void GoBoolBranchPass::MaterializeOneSided() {
    for (int number : RecordNumbers()) {
        GoBranchRecord* r = RecordAt(number);
        GoFlagBlock* f1 = nullptr;
        GoFlagBlock* f0 = nullptr;
        if (!r || !FlagPair(*r, f1, f0))
            continue;
        GoExprCvm* b = nullptr;
        if (OnlyPredecessorIs(f1->block, r->block) &&
            (b = BoolCondition(r->test, f1->value == 0)) != nullptr) {
            SetStoredValue(*f1, b);
            Redirect(r->jump, r->taken);
        } else if (OnlyPredecessorIs(f0->block, r->block) &&
                   (b = BoolCondition(r->test, f0->value == 1)) != nullptr) {
            SetStoredValue(*f0, b);
        } else {
            continue;
        }
        delete r->test;
        int n1 = f1->block->Number();
        int n0 = f0->block->Number();
        flags_.erase(n1);
        flags_.erase(n0);
        records_.erase(number);
        MarkChanged();
    }
}
