// The boolean adapter: a boolean value that the target finds expensive (by
// default: one computed with shifts) becomes a branch storing 1 or 0, a
// boolean converted to an integer goes through a boolean temporary, a test
// of an and or an or of booleans becomes two tests, complements in tests are
// pushed down or dropped, and a test of a bit shifted down becomes a test
// against a mask.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoAdapterQueries.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <vector>

using namespace GoScalarTree;

namespace {

GoConstCvm* ConstantOf(int64_t value, PaType* type) {
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

void Append(GoBasicBlock* block, GoRootCvm* root) {
    block->PushBack(root);
    root->SetBlock(block);
}

class BoolAdapter {
public:
    explicit BoolAdapter(GoFunctionImpl& function)
        : function_(function), maker_(function.Maker()), control_(*function.TargetControl()),
          flow_(*function.CtrlFlow()), query_(&function) {}

    void Run();

private:
    enum class Next { kRoot, kSameRoot, kRestart };

    Next Store(GoBasicBlock* block, GoRootCvm* root, GoExprCvm* store, bool& changed);
    Next Test(GoBasicBlock* block, GoRootCvm* root);
    Next SplitTest(GoBasicBlock* block, GoJumpCvm* jump, GoExprCvm* operation, bool chain);
    GoBasicBlock* SplitIntoBranches(GoRootCvm* statement, GoRootCvm* ifTrue, GoRootCvm* ifFalse,
                                    GoExprCvm* value, GoBasicBlock* block);
    static bool IsBitInsert(GoExprCvm* conversion);

    GoFunctionImpl& function_;
    GoMaker& maker_;
    GoTargetControlAdvanced& control_;
    GoCtrlFlow& flow_;
    GoCvmAdapterBoolQuery query_;
    std::vector<GoBasicBlock*> work_;
};

void BoolAdapter::Run() {
    for (GoBasicBlock* block = flow_.FirstBlock(); block; block = block->Next())
        work_.push_back(block);
    while (!work_.empty()) {
        GoBasicBlock* block = work_.back();
        work_.pop_back();
        bool changed = false;
        GoRootCvm* root = block->First();
        while (root) {
            Next next = Next::kRoot;
            GoExprCvm* expression = root->Op1();
            if (root->Kind() == GoCvm::kExprStatement && expression &&
                expression->Kind() == GoCvm::kStore)
                next = Store(block, root, expression, changed);
            else if (root->Kind() == GoCvm::kJumpIfTrue)
                next = Test(block, root);
            if (next == Next::kRestart)
                root = block->First();
            else if (next == Next::kRoot)
                root = root->NextIn(block->First());
        }
        if (changed && (work_.empty() || work_.back() != block))
            work_.push_back(block);
    }
}

BoolAdapter::Next BoolAdapter::Store(GoBasicBlock* block, GoRootCvm* root, GoExprCvm* store,
                                     bool& changed) {
    if (GoIsBoolType(store->Type()) && control_.BranchesBooleanValue(store, &query_)) {
        GoExprCvm* value = static_cast<GoExprCvm*>(store->Op2()->CutSelf());
        auto* access = store->AsIndExpr();
        GoRootCvm* ifTrue = GoCvm::NewExprStatement(GoCvm::NewStoreLike(
            store->Type(), store->Op1()->Clone(maker_), ConstantOf(1, store->Type()), access));
        GoExprCvm* address = static_cast<GoExprCvm*>(store->Op1()->CutSelf());
        GoRootCvm* ifFalse = GoCvm::NewExprStatement(
            GoCvm::NewStoreLike(store->Type(), address, ConstantOf(0, store->Type()), access));
        work_.push_back(SplitIntoBranches(root, ifTrue, ifFalse, value, block));
        return Next::kRestart;
    }
    for (GoCvm* node = store->FirstLeaf(); node; node = node == store ? nullptr : node->NextPostOrder()) {
        GoExprCvm* conversion = node->AsExpr();
        if (!conversion || conversion->Kind() != GoCvm::kCast)
            continue;
        GoExprCvm* operand = conversion->Op1();
        PaType* type = conversion->Type();
        if (!operand || !GoIsBoolType(operand->Type()) || GoIsBoolType(type) ||
            !type->AsInteger() || operand->Kind() == GoCvm::kLoad ||
            !control_.BranchesBooleanValue(operand, &query_))
            continue;
        if (IsBitInsert(conversion)) {
            operand->CutSelf();
            GoConstCvm* one = ConstantOf(1, type);
            conversion->ReplaceWith(one);
            delete conversion;
            GoRootCvm* ifTrue = GoCvm::NewExprStatement(store->Clone(maker_));
            GoConstCvm* zero = ConstantOf(0, type);
            one->ReplaceWith(zero);
            delete one;
            store->CutSelf();
            GoRootCvm* ifFalse = GoCvm::NewExprStatement(store);
            work_.push_back(SplitIntoBranches(root, ifTrue, ifFalse, operand, block));
            // Each arm now inserts a constant bit: let the shift rules fold
            // it into the mask. The arm that sets the bit takes a second
            // round, as the or with a constant may combine further.
            DistributeShifts shifts;
            shifts.Init(function_);
            shifts.Statement(ifTrue);
            shifts.Statement(ifTrue);
            shifts.Statement(ifFalse);
            return Next::kRestart;
        }
        PaType* boolType = operand->Type();
        GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(boolType, false);
        GoExprCvm* load = GoCvm::NewLoad(boolType, temporary, store->AsIndExpr()->Scope(), 0);
        operand->ReplaceWith(load);
        InsertBefore(root, GoCvm::NewExprStatement(GoCvm::NewStore(
                               boolType, temporary->Clone(maker_), operand,
                               store->AsIndExpr()->Scope(), 0)));
        function_.MarkDataFlowStale();
        changed = true;
        node = conversion;
    }
    return Next::kRoot;
}

BoolAdapter::Next BoolAdapter::Test(GoBasicBlock* block, GoRootCvm* root) {
    GoExprCvm* comparison = root->Op1();
    int64_t constant = 0;
    if (!comparison || (comparison->Kind() != GoCvm::kEq && comparison->Kind() != GoCvm::kNe) ||
        !GoIsBoolType(comparison->Type()) || !IntegerConstant(comparison->Op2(), constant))
        return Next::kRoot;
    GoExprCvm* operation = comparison->Op1();
    int32_t kind = operation->Kind();
    if (kind == GoCvm::kAnd || kind == GoCvm::kOr) {
        // Whether the jump is taken when the operation is true or when it is
        // false; with another constant the test is left alone.
        bool whenTrue = (comparison->Kind() == GoCvm::kNe) == (constant == 0);
        if ((constant != 0 && constant != 1) || !control_.SplitsBooleanTest(comparison, &query_))
            return Next::kRoot;
        return SplitTest(block, root->AsJump(), operation, (kind == GoCvm::kAnd) == whenTrue);
    }
    if (kind == GoCvm::kCompl) {
        GoExprCvm* inner = operation->Op1();
        if (inner->Kind() == GoCvm::kAnd || inner->Kind() == GoCvm::kOr) {
            GoExprCvm* parts[2] = {static_cast<GoExprCvm*>(inner->Op1()->CutSelf()),
                                   static_cast<GoExprCvm*>(inner->Op2()->CutSelf())};
            for (GoExprCvm*& part : parts) {
                if (part->Kind() == GoCvm::kCompl) {
                    GoExprCvm* complemented = static_cast<GoExprCvm*>(part->Op1()->CutSelf());
                    delete part;
                    part = complemented;
                } else {
                    part = GoCvm::NewComplement(part);
                }
            }
            GoExprCvm* replacement = inner->Kind() == GoCvm::kAnd
                                         ? GoCvm::NewOr(parts[0], parts[1])
                                         : GoCvm::NewAnd(parts[0], parts[1]);
            operation->ReplaceWith(replacement);
            delete operation;
        } else {
            Lift(operation, inner);
            comparison->SetKind(comparison->Kind() == GoCvm::kNe ? GoCvm::kEq : GoCvm::kNe);
        }
        function_.MarkDataFlowStale();
        return Next::kSameRoot;
    }
    GoExprCvm* shift = operation->Op1();
    int64_t count = 0;
    if (kind == GoCvm::kCast && GoIsBoolType(operation->Type()) && constant == 0 && shift &&
        shift->Kind() == GoCvm::kShr && IntegerConstant(shift->Op2(), count) && count >= 0 &&
        count < 64) {
        uint64_t bit = uint64_t(1) << count;
        GoExprCvm* tested = shift->Op1();
        int64_t mask = 0;
        if (tested->Kind() == GoCvm::kAnd && IntegerConstant(tested->Op2(), mask) &&
            static_cast<uint64_t>(mask) == bit)
            tested = tested->Op1();
        tested->CutSelf();
        PaType* type = tested->Type();
        GoExprCvm* test = GoCvm::NewCompare(
            comparison->Kind(), 0,
            GoCvm::NewAnd(tested, ConstantOf(static_cast<int64_t>(bit), type)),
            ConstantOf(0, type));
        comparison->ReplaceWith(test);
        delete comparison;
        function_.MarkDataFlowStale();
    }
    return Next::kRoot;
}

BoolAdapter::Next BoolAdapter::SplitTest(GoBasicBlock* block, GoJumpCvm* jump,
                                         GoExprCvm* operation, bool chain) {
    GoJumpCvm* after = jump->NextIn(block->First()) ? jump->NextIn(block->First())->AsJump() : nullptr;
    if (!after || after->Kind() != GoCvm::kGoto)
        return BoolAdapter::Next::kRoot;
    GoLabelCvm* label = GoCvm::NewLabel();
    GoExprCvm* condition = jump->Op1()->Clone(maker_);
    GoJumpCvm* second = GoCvm::NewCondJump(GoCvm::kJumpIfTrue, jump->Target(), condition);
    GoBasicBlock* next = flow_.NewBlockAfter(block);
    Append(next, label);
    Append(next, second);
    Append(next, GoCvm::NewGoto(after->Target()));
    work_.push_back(next);

    Lift(operation, operation->Op1());
    GoExprCvm* copy = condition->Op1();
    GoExprCvm* right = copy->Op2();
    right->CutSelf();
    copy->ReplaceWith(right);
    delete copy;
    (chain ? jump : after)->SetTarget(label);
    function_.MarkControlFlowStale();
    return Next::kSameRoot;
}

GoBasicBlock* BoolAdapter::SplitIntoBranches(GoRootCvm* statement, GoRootCvm* ifTrue,
                                             GoRootCvm* ifFalse, GoExprCvm* value,
                                             GoBasicBlock* block) {
    GoLabelCvm* join = GoCvm::NewLabel();
    GoLabelCvm* trueArm = GoCvm::NewLabel();
    GoLabelCvm* falseArm = GoCvm::NewLabel();
    GoExprCvm* test = GoCvm::NewCompare(GoCvm::kNe, 0, value, ConstantOf(0, value->Type()));
    InsertBefore(statement, GoCvm::NewCondJump(GoCvm::kJumpIfTrue, trueArm, test));
    InsertBefore(statement, GoCvm::NewGoto(falseArm));

    GoBasicBlock* trueBlock = flow_.NewBlockAfter(block);
    Append(trueBlock, trueArm);
    Append(trueBlock, ifTrue);
    Append(trueBlock, GoCvm::NewGoto(join));
    GoBasicBlock* falseBlock = flow_.NewBlockAfter(trueBlock);
    Append(falseBlock, falseArm);
    Append(falseBlock, ifFalse);
    Append(falseBlock, GoCvm::NewGoto(join));
    GoBasicBlock* joinBlock = flow_.NewBlockAfter(falseBlock);
    Append(joinBlock, join);
    std::vector<GoRootCvm*> rest;
    for (GoRootCvm* root = statement->NextIn(block->First()); root; root = root->NextIn(block->First()))
        rest.push_back(root);
    for (GoRootCvm* root : rest) {
        root->Unlink();
        Append(joinBlock, root);
    }
    delete statement;
    function_.MarkControlFlowStale();
    return joinBlock;
}

bool BoolAdapter::IsBitInsert(GoExprCvm* conversion) {
    GoCvm* inserted = conversion;
    int64_t shift = 0;
    GoCvm* parent = conversion->Parent();
    if (parent && parent->Kind() == GoCvm::kShl && parent->Op1() == conversion &&
        IntegerConstant(parent->Op2(), shift))
        inserted = parent;
    GoCvm* combined = inserted->Parent();
    if (!combined || combined->Kind() != GoCvm::kOr || combined->Op2() != inserted)
        return false;
    GoCvm* store = combined->Parent();
    GoExprCvm* cleared = combined->Op1();
    if (!store || store->Kind() != GoCvm::kStore || cleared->Kind() != GoCvm::kAnd ||
        cleared->Op1()->Kind() != GoCvm::kLoad || !cleared->Op2()->AsConst())
        return false;
    return GoConstEval::SingleClearBit(cleared->Op2()->AsConst()) == shift &&
           store->Op1()->Equals(cleared->Op1()->Op1());
}

} // namespace

void GoBoolAdapter::Function(GoFunction& function) {
    GoPassLogAdd("GoBoolAdapter::Function");
    auto* impl = dynamic_cast<GoFunctionImpl*>(&function);
    if (impl && impl->CtrlFlow() && impl->TargetControl())
        BoolAdapter(*impl).Run();
}
