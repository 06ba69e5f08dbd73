// The boolean-branch pass, first half: the driver, the flag blocks and branch
// records with the normalization of their tests, the conversion of a test
// into a boolean expression, and the threading of flag chains. The merges are
// in GoBoolBranchMerge.cpp.

#include "optimizer/scalar/GoBoolBranch.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <vector>

namespace {

// Deeper conditions are left alone rather than walked by recursion.
constexpr int kMaxDepth = 64;

std::vector<GoBasicBlock*> Predecessors(const GoBasicBlock* block) {
    std::vector<GoBasicBlock*> out;
    GoPredecessorIterator it(block);
    for (GoBasicBlock* p = it.Current(); p; p = it.Next())
        out.push_back(p);
    return out;
}

GoBasicBlock* TargetBlock(const GoJumpCvm* jump) {
    GoLabelCvm* label = jump ? jump->Target() : nullptr;
    return label ? label->Block() : nullptr;
}

void SwapTargets(GoJumpCvm* test, GoJumpCvm* jump) {
    GoLabelCvm* taken = test->Target();
    GoLabelCvm* fall = jump->Target();
    test->SetTarget(fall);
    jump->SetTarget(taken);
}

// The variable that a load reads whole through the address of a variable.
GoVar* LoadedVariable(const GoExprCvm* e) {
    const GoIndExprCvm* load = e ? e->AsIndExpr(GoCvm::kLoad) : nullptr;
    const GoVarAddrCvm* address = load && load->Op1() ? load->Op1()->AsVarAddr() : nullptr;
    if (!address || !address->Variable() || !load->AccessesWholeVariable() ||
        load->OperandPointeeInfo())
        return nullptr;
    return address->Variable();
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

int GoBoolBranchPass::TypeBits(const PaType* type) {
    if (!type)
        return 0;
    int bits = type->SsTypeByteProperty();
    return bits > 0 ? bits : static_cast<int>(type->Size() * 8);
}

uint64_t GoBoolBranchPass::LowOnes(int width) {
    if (width <= 0)
        return 0;
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

bool GoBoolBranchPass::ConstValue(const GoExprCvm* e, uint64_t& value) {
    const GoConstCvm* constant = e ? e->AsConst() : nullptr;
    if (!constant || !constant->Type()->AsInteger())
        return false;
    value = static_cast<uint64_t>(constant->Value64()) & LowOnes(TypeBits(constant->Type()));
    return true;
}

// The value's low bits in the type; dropping the high bits is meant, so no
// overflow is recorded.
GoExprCvm* GoBoolBranchPass::NewConst(PaType* type, uint64_t value) {
    SsValue constant(type->SsType());
    constant.SetInt64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
    constant.ClearOverflow();
    return GoCvm::NewConst(constant, type);
}

void GoBoolBranchPass::Delete(GoExprCvm* e) {
    if (e)
        GoDeleteTrees(nullptr, e);
}

// ---------------------------------------------------------------------------
// Driver

bool GoBoolBranchPass::RunOnce(GoFunction& function) {
    GoPassLogAdd("GoBoolBranchPass::RunOnce");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow)
        return false;
    GoBoolBranchPass pass(function);
    return pass.Run(*flow);
}

GoBoolBranchPass::GoBoolBranchPass(GoFunction& function)
    : function_(function), maker_(function.Maker()), boolType_(PaBoolType()),
      late_(function.Settings()->LevelClass() > 2) {}

bool GoBoolBranchPass::Run(GoCtrlFlow& flow) {
    Collect(flow);
    if (function_.Settings()->LevelClass() > 1 && ThreadFlagChains())
        return true;
    DropNonConstant();
    MergeBitTests();
    if (MaterializeTwoSided())
        return true;
    MaterializeOneSided();
    return changed_;
}

void GoBoolBranchPass::MarkChanged() {
    function_.MarkControlFlowStale();
    changed_ = true;
}

GoBranchRecord* GoBoolBranchPass::RecordOf(const GoBasicBlock* block) {
    return block ? RecordAt(block->Number()) : nullptr;
}

std::vector<int> GoBoolBranchPass::RecordNumbers() const {
    std::vector<int> numbers;
    for (const auto& entry : records_)
        numbers.push_back(entry.first);
    return numbers;
}

GoBranchRecord* GoBoolBranchPass::RecordAt(int number) {
    auto it = records_.find(number);
    return it == records_.end() ? nullptr : &it->second;
}

GoFlagBlock* GoBoolBranchPass::FlagOf(const GoBasicBlock* block) {
    if (!block)
        return nullptr;
    auto it = flags_.find(block->Number());
    return it == flags_.end() ? nullptr : &it->second;
}

void GoBoolBranchPass::Redirect(GoJumpCvm* jump, GoBasicBlock* target) {
    jump->SetTarget(target->Label());
}

// ---------------------------------------------------------------------------
// Flag blocks and branch records

void GoBoolBranchPass::Collect(GoCtrlFlow& flow) {
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        GoFlagBlock flag;
        if (IsFlagBlock(block, flag))
            flags_[block->Number()] = flag;
        else
            BuildRecord(block);
    }
}

bool GoBoolBranchPass::IsFlagBlock(GoBasicBlock* block, GoFlagBlock& out) const {
    out = GoFlagBlock();
    out.block = block;
    if (!block->Label())
        return false;
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        GoRootCvm* root = it.current;
        switch (root->Kind()) {
        case GoCvm::kLabel:
        case GoCvm::kGoto:
            continue;
        case GoCvm::kSync:
            if (!late_)
                return false;
            continue;
        case GoCvm::kExprStatement:
            break;
        default:
            return false;
        }
        if (out.store)
            return false;
        GoExprCvm* e = root->AsRootExpr()->Expression();
        GoIndExprCvm* store = e ? e->AsIndExpr(GoCvm::kStore) : nullptr;
        const GoVarAddrCvm* address = store && store->Op1() ? store->Op1()->AsVarAddr() : nullptr;
        uint64_t value = 0;
        if (!address || !address->Variable() || !store->AccessesWholeVariable() ||
            store->OperandPointeeInfo() || !store->Type()->AsInteger() ||
            !ConstValue(store->Op2(), value) || value > 1)
            return false;
        out.store = store;
        out.variable = address->Variable();
        out.value = static_cast<int>(value);
    }
    return block->Last() && block->Last()->Kind() == GoCvm::kGoto;
}

bool GoBoolBranchPass::IsPure(GoBasicBlock* block, const GoJumpCvm* test) const {
    for (GoCvmList::Iterator it = block->Begin(); it.current && it.current != test;
         block->IteratorNext(it)) {
        int32_t kind = it.current->Kind();
        if (kind == GoCvm::kLabel || kind == GoCvm::kEnter || (late_ && kind == GoCvm::kSync))
            continue;
        return false;
    }
    return true;
}

bool GoBoolBranchPass::IsSingleBitTest(const GoCmpCvm* comparison) const {
    if (GoIsBoolType(comparison->Type()))
        return true;
    if (comparison->Kind() != GoCvm::kNe)
        return false;
    const GoExprCvm* left = comparison->Op1();
    uint64_t m = 0;
    uint64_t c = 0;
    if (!left || left->Kind() != GoCvm::kAnd || !ConstValue(left->Op2(), m) ||
        !ConstValue(comparison->Op2(), c))
        return false;
    bool oneBit = m != 0 && (m & (m - 1)) == 0 && m != 1;
    return oneBit && (c == 0 || c == m);
}

void GoBoolBranchPass::BuildRecord(GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    if (!last || last->Kind() != GoCvm::kGoto || last == block->First())
        return;
    GoRootCvm* before = last->PrevIn(block->First());
    GoJumpCvm* test = before ? before->AsJump(GoCvm::kJumpIfTrue) : nullptr;
    GoJumpCvm* jump = last->AsJump(GoCvm::kGoto);
    GoCmpCvm* comparison = test && test->Expression() ? test->Expression()->AsCmp() : nullptr;
    if (!comparison || !jump || !TargetBlock(test) || !TargetBlock(jump))
        return;

    uint64_t constant = 0;
    if (ConstValue(comparison->Op2(), constant)) {
        bool isBool = GoIsBoolType(comparison->Type());
        GoExprCvm* left = comparison->Op1();
        uint64_t m = 0;
        if (comparison->Kind() == GoCvm::kEq) {
            GoCvm::NegateComparisonKind(comparison);
            SwapTargets(test, jump);
            function_.MarkControlFlowStale();
        }
        if (comparison->Kind() == GoCvm::kNe) {
            bool toZero = (isBool && constant == 1) ||
                          (left && left->Kind() == GoCvm::kAnd && ConstValue(left->Op2(), m) &&
                           m != 0 && (m & (m - 1)) == 0 && constant == m);
            if (toZero) {
                GoExprCvm* old = comparison->Op2();
                Delete(static_cast<GoExprCvm*>(old->ReplaceWith(NewConst(old->Type(), 0))));
                comparison->ToggleNegated();
                SwapTargets(test, jump);
                function_.MarkControlFlowStale();
            }
        }
        left = comparison->Op1();
        if (!isBool && left && (left->Kind() == GoCvm::kAdd || left->Kind() == GoCvm::kMul)) {
            if (GoExprCvm* b = BoolCondition(test, false)) {
                GoCmpCvm* replacement = GoCvm::NewCompare(GoCvm::kNe, comparison->NegatedByte(), b,
                                                          NewConst(b->Type(), 0));
                Delete(static_cast<GoExprCvm*>(comparison->ReplaceWith(replacement)));
                comparison = replacement;
                function_.MarkDataFlowStale();
            }
        }
    }

    GoBranchRecord record;
    record.block = block;
    record.test = test;
    record.jump = jump;
    record.taken = TargetBlock(test);
    record.fall = TargetBlock(jump);
    record.pure = IsPure(block, test);
    record.singleBit = IsSingleBitTest(comparison);
    record.nonConstant = !comparison->Op2() || !comparison->Op2()->AsConst();
    records_[block->Number()] = record;
}

void GoBoolBranchPass::DropNonConstant() {
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.nonConstant)
            it = records_.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------
// Tests as boolean expressions

GoExprCvm* GoBoolBranchPass::BoolCondition(GoJumpCvm* test, bool negate) {
    GoCmpCvm* comparison = test && test->Expression() ? test->Expression()->AsCmp() : nullptr;
    uint64_t constant = 1;
    if (!comparison || comparison->Kind() != GoCvm::kNe ||
        !ConstValue(comparison->Op2(), constant) || constant != 0)
        return nullptr;
    // The value is evaluated elsewhere or unconditionally afterwards: no
    // call, store or volatile access may move.
    GoExprCvm* x = comparison->Op1();
    if (!x || GoHasSideEffects(x))
        return nullptr;
    GoExprCvm* b = ToBool(x, true, 0);
    if (b && negate)
        b = GoCvm::NewComplement(b);
    return b;
}

GoExprCvm* GoBoolBranchPass::BoolCopy(GoExprCvm* e) {
    GoExprCvm* copy = e->Clone(maker_);
    if (!copy)
        return nullptr;
    if (!GoIsBoolType(copy->Type()))
        copy = GoCvm::NewCast(copy, boolType_, 0);
    return copy;
}

GoExprCvm* GoBoolBranchPass::ToBool(GoExprCvm* e, bool arithmetic, int depth) {
    if (!e || depth > kMaxDepth)
        return nullptr;
    auto both = [&](int32_t kind, bool allowed) -> GoExprCvm* {
        GoExprCvm* a = ToBool(e->Op1(), allowed, depth + 1);
        if (!a)
            return nullptr;
        GoExprCvm* b = ToBool(e->Op2(), allowed, depth + 1);
        if (!b) {
            Delete(a);
            return nullptr;
        }
        return GoCvm::NewBinaryTyped(kind, boolType_, a, b);
    };
    uint64_t m = 0;
    switch (e->Kind()) {
    case GoCvm::kCompl: {
        // The complement of a wider flag is never zero: only a one-bit
        // complement is a negation.
        if (!GoIsBoolType(e->Type()) && TypeBits(e->Type()) != 1)
            return nullptr;
        GoExprCvm* a = ToBool(e->Op1(), false, depth + 1);
        return a ? GoCvm::NewComplement(a) : nullptr;
    }
    case GoCvm::kAdd:
        return arithmetic ? both(GoCvm::kOr, true) : nullptr;
    case GoCvm::kMul:
        return arithmetic ? both(GoCvm::kAnd, true) : nullptr;
    case GoCvm::kAnd:
        if (ConstValue(e->Op2(), m)) {
            if (m == 1)
                return BoolCopy(e);
            int k = GoConstEval::Log2Exact(static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32));
            if (k > 0) {
                GoExprCvm* copy = e->Clone(maker_);
                if (!copy)
                    return nullptr;
                // The count has the shift-count type, as every shift the
                // front end makes: the code generator's shift rules take
                // no other count.
                PaType* countType = PaGlobalType() ? PaGlobalType() : copy->Type();
                GoExprCvm* shifted =
                    GoCvm::NewShr(copy, NewConst(countType, static_cast<uint64_t>(k)));
                return GoCvm::NewCast(shifted, boolType_, 0);
            }
        }
        return both(GoCvm::kAnd, false);
    case GoCvm::kOr:
    case GoCvm::kXor:
        return both(e->Kind(), false);
    case GoCvm::kCast:
        if (GoIsBoolType(e->Type()))
            return BoolCopy(e);
        // A narrowing conversion can drop the bits that made the value true.
        if (!e->Op1() || TypeBits(e->Type()) < TypeBits(e->Op1()->Type()))
            return nullptr;
        return ToBool(e->Op1(), false, depth + 1);
    default:
        return IsBoolLeaf(e) ? BoolCopy(e) : nullptr;
    }
}

bool GoBoolBranchPass::IsBoolLeaf(GoExprCvm* e) {
    uint64_t k = 0;
    switch (e->Kind()) {
    case GoCvm::kShr: {
        const GoExprCvm* value = e->Op1();
        if (!value || !ConstValue(e->Op2(), k))
            return false;
        PaType* type = value->Type();
        int width = TypeBits(type);
        if (type->AsInteger() && !type->IsPlainInteger() && width > 0 &&
            k == static_cast<uint64_t>(width - 1))
            return true;
        uint64_t m = 0;
        return value->Kind() == GoCvm::kAnd && ConstValue(value->Op2(), m) && k < 64 &&
               m == (uint64_t{1} << k);
    }
    case GoCvm::kAnd:
        return ConstValue(e->Op2(), k) && k == 1;
    case GoCvm::kLoad: {
        GoIndExprCvm* load = e->AsIndExpr();
        const GoVarAddrCvm* address = load->Op1() ? load->Op1()->AsVarAddr() : nullptr;
        GoVar* variable = address ? address->Variable() : nullptr;
        if (variable && variable->IsTemporary() && load->AccessesWholeVariable()) {
            temporaries_.insert(variable->Number());
            return false;
        }
        return GoIsBoolType(e->Type()) || TypeBits(e->Type()) == 1;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Flag threading

// The flag variables that one test reads, matched against the diamonds that
// set them, and the jumps that can go straight to the test's target.
class GoFlagChain {
public:
    explicit GoFlagChain(GoBoolBranchPass& pass) : pass_(pass) {}

    bool CollectVariables(GoExprCvm* expression, GoBasicBlock* block);
    bool MatchDiamonds(GoBasicBlock* block);
    void Retarget(GoBranchRecord& record);

private:
    GoBoolBranchPass& pass_;
    int32_t op_ = 0; // kAnd, kOr or 0 for a single load
    std::set<uint32_t> variables_;
    std::vector<GoJumpCvm*> jumps_;
    std::vector<GoBasicBlock*> heads_;
};

bool GoFlagChain::CollectVariables(GoExprCvm* expression, GoBasicBlock* block) {
    GoDataFlow* flow = pass_.function_.DataFlow();
    if (!flow)
        return false;
    std::vector<GoExprCvm*> pending{expression};
    while (!pending.empty()) {
        GoExprCvm* e = pending.back();
        pending.pop_back();
        int32_t kind = e->Kind();
        if ((kind == GoCvm::kAnd || kind == GoCvm::kOr) && (op_ == 0 || op_ == kind)) {
            op_ = kind;
            if (!e->Op1() || !e->Op2())
                return false;
            pending.push_back(e->Op2());
            pending.push_back(e->Op1());
            continue;
        }
        GoVar* variable = LoadedVariable(e);
        if (!variable || !flow->IsDeadAtEnd(block, variable->Number()))
            return false;
        variables_.insert(variable->Number());
    }
    return !variables_.empty();
}

bool GoFlagChain::MatchDiamonds(GoBasicBlock* block) {
    GoDataFlow* flow = pass_.function_.DataFlow();
    int deciding = op_ == GoCvm::kAnd ? 0 : 1;
    GoBasicBlock* start = block;
    for (;;) {
        std::vector<GoBasicBlock*> preds = Predecessors(block);
        if (preds.size() != 2 || preds[0] == preds[1])
            return false;
        GoFlagBlock* p1 = pass_.FlagOf(preds[0]);
        GoFlagBlock* p2 = pass_.FlagOf(preds[1]);
        if (!p1 || !p2 || !p1->variable || p1->variable != p2->variable ||
            p1->value + p2->value != 1)
            return false;
        std::vector<GoBasicBlock*> h1 = Predecessors(p1->block);
        std::vector<GoBasicBlock*> h2 = Predecessors(p2->block);
        if (h1.size() != 1 || h2.size() != 1 || h1[0] != h2[0])
            return false;
        GoBasicBlock* head = h1[0];
        uint32_t variable = p1->variable->Number();
        GoBranchRecord* record = pass_.RecordOf(head);
        if (head == start || !variables_.count(variable) || !record)
            return false;
        for (GoBasicBlock* seen : heads_) {
            if (seen == head)
                return false;
        }
        GoBasicBlock* decidingBlock = p1->value == deciding ? p1->block : p2->block;
        if (record->taken == decidingBlock)
            jumps_.push_back(record->test);
        else if (record->fall == decidingBlock)
            jumps_.push_back(record->jump);
        else
            return false;
        heads_.push_back(head);
        variables_.erase(variable);
        if (variables_.empty())
            return true;
        const GeBitVector& used = flow->UseSets().ForBlock(head);
        for (uint32_t v : variables_) {
            if (used.Test(v))
                return false;
        }
        if (!record->pure || Predecessors(head).size() != 2)
            return false;
        block = head;
    }
}

void GoFlagChain::Retarget(GoBranchRecord& record) {
    GoBasicBlock* target = op_ == GoCvm::kAnd ? record.fall : record.taken;
    for (size_t i = jumps_.size(); i-- > 0;) {
        pass_.Redirect(jumps_[i], target);
        GoBasicBlock* head = heads_[i];
        GoSuccessorIterator it(head);
        for (GoBasicBlock* s = it.Current(); s; s = it.Next())
            pass_.flags_.erase(s->Number());
        // Both successors were visited already; the head's own record goes.
        pass_.records_.erase(head->Number());
    }
}

bool GoBoolBranchPass::ThreadFlagChains() {
    bool threaded = false;
    for (int number : RecordNumbers()) {
        auto it = records_.find(number);
        if (it == records_.end())
            continue;
        GoBranchRecord& r = it->second;
        GoCmpCvm* comparison = r.test->Expression()->AsCmp();
        uint64_t constant = 1;
        GoExprCvm* left = comparison->Op1();
        if (!r.pure || Predecessors(r.block).size() != 2 || comparison->Kind() != GoCvm::kNe ||
            !GoIsBoolType(comparison->Type()) || !ConstValue(comparison->Op2(), constant) ||
            constant != 0 || !left ||
            (left->Kind() != GoCvm::kAnd && left->Kind() != GoCvm::kOr &&
             left->Kind() != GoCvm::kLoad))
            continue;
        GoFlagChain chain(*this);
        if (!chain.CollectVariables(left, r.block) || !chain.MatchDiamonds(r.block))
            continue;
        chain.Retarget(r);
        records_.erase(number);
        MarkChanged();
        threaded = true;
    }
    return threaded;
}
