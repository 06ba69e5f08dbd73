// The CVM builder's core: value records, statement sequences, the operator
// code tables, and the builder's construction and end.

#include "parser/GoBuilder.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoScope.h"
#include "parser/DiBlock.h"
#include "parser/GoBuilderModule.h"
#include "parser/qor_specific/PaQorViews.h"

#include <iterator>
#include <utility>

// Control can come back from here, so callers still return a fallback, such as 0 or the unchanged
// operand.
void GoBuilderFatal(const char* text) {
    MsConsole::Instance().ReportInternalError("GoBuilder", text);
}

GoBuilderArguments::~GoBuilderArguments() {
    // ArgumentList sets the values it uses to null, so just those that no call took are deleted
    // here.
    for (GoExprCvm* value : values)
        delete value;
}

// ---------------------------------------------------------------------------
// Value records

namespace {

void MoveCallPoints(std::vector<DiCallPoint*>& to, std::vector<DiCallPoint*>& from) {
    // A call point may wait in one list only; left in both, it would be given a statement twice.
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
}

} // namespace

GoBuilderValue GoBuilder::MakeValue(GoExprCvm* value, GoBuilderValue* a, GoBuilderValue* b,
                                    GoBuilderValue* c) {
    GoBuilderValue record(value);
    // Null operands are skipped. The operand records lose their call points but keep their value
    // pointers, so they must not be used to build a second node.
    for (GoBuilderValue* operand : {a, b, c}) {
        if (operand)
            MoveCallPoints(record.callPoints, operand->callPoints);
    }
    return record;
}

GoBuilderValue GoBuilder::MakeCallValue(GoExprCvm* call, DiCallPoint* callPoint) {
    GoBuilderValue record(call);
    if (callPoint)
        record.callPoints.push_back(callPoint);
    return record;
}

void GoBuilder::MergeCallPoints(GoBuilderValue& record, GoBuilderValue& other) {
    MoveCallPoints(record.callPoints, other.callPoints);
}

GoBuilderValue GoBuilder::ConvertValue(GoBuilderValue record, PaType* type, uint8_t flag) {
    PaType* from = record.value ? record.value->Type() : nullptr;
    if (!from || !type)
        return record;
    // Equivalent types need no cast unless they are pointers. Two pointers must also refer to the
    // same type, memory attribute aside, and have equal Parst() values; otherwise the cast below
    // is made.
    if (GoTypesEquivalent(type, from)) {
        if (!type->AsPointer())
            return record;
        PaType* to = type->ReferencedType();
        PaType* at = from->AsPointer() ? from->ReferencedType() : nullptr;
        // A byte address and a word address differ in their bits.
        if (to && at && to->WithoutMemoryAttribute()->IsIdentical(at->WithoutMemoryAttribute()) &&
            type->Parst() == from->Parst())
            return record;
    }
    // Just the value is replaced, so call points pending in the record stay with it.
    record.value = GoCvm::NewCast(record.value, type, flag);
    return record;
}

GoBuilderValue GoBuilder::ConvertPointerKind(GoBuilderValue record, PaType* type) {
    PaType* from = record.value ? record.value->Type() : nullptr;
    if (!from || !type || !from->AsPointer() || !type->AsPointer() ||
        from->Parst() == type->Parst())
        return record;
    // Differing Parst() values also fail the test in ConvertValue, so a cast is certain here, made
    // with flag 1 instead of the default 0.
    return ConvertValue(std::move(record), type, 1);
}

GoBuilderValue GoBuilder::MakeIntConstant(int64_t number, PaType* type) {
    // The number is split into two 32-bit words by way of an unsigned type: 4294967298 gives low 2
    // and high 1, and -1 gives 0xFFFFFFFF twice.
    auto bits = static_cast<uint64_t>(number);
    return GoBuilderValue(
        GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), type));
}

// ---------------------------------------------------------------------------
// Statement sequences

void GoBuilder::AppendRoot(GoBuilderStatements& sequence, GoRootCvm* root) {
    if (!root)
        return;
    // The ring is closed, so inserting before its first root puts the new root at the end: in a
    // ring of A and B, C lands between B and A.
    if (!sequence.firstRoot)
        sequence.firstRoot = root;
    else
        root->InsertBefore(sequence.firstRoot);
}

void GoBuilder::AddStatementRoot(GoBuilderStatements& sequence, GoRootCvm* root, GoSyncCvm* sync) {
    sequence.statements.push_back(sync->Statement());
    sequence.unplaced.push_back(sync->Statement());
    if (!root->AsEnter())
        AppendRoot(sequence, sync);
    AppendRoot(sequence, root);
}

DiStatement* GoBuilder::MakeStatement(const DiSourceRange& range, int32_t kind,
                                      GoBuilderValue& record) {
    DiStatement* statement = new DiSimpleStatement(range, kind);
    for (DiCallPoint* point : record.callPoints)
        point->SetStatement(statement);
    // Emptying the record keeps a later MakeValue or Append from giving the same points to another
    // statement.
    record.callPoints.clear();
    return statement;
}

GoBuilderStatements GoBuilder::StatementFromRoot(GoRootCvm* root, const DiSourceRange& range,
                                                 int32_t kind, GoBuilderValue& record) {
    GoBuilderStatements sequence;
    // Without a source range no statement is made, so the call points stay pending in the sequence
    // for a later Append.
    if (range.IsEmpty()) {
        AppendRoot(sequence, root);
        MoveCallPoints(sequence.callPoints, record.callPoints);
        return sequence;
    }
    DiStatement* statement = MakeStatement(range, kind, record);
    AddStatementRoot(sequence, root, GoCvm::NewSync(statement));
    return sequence;
}

GoBuilderStatements GoBuilder::StatementFromRoot(GoRootCvm* root, const DiSourceRange& range,
                                                 int32_t kind) {
    GoBuilderValue empty;
    return StatementFromRoot(root, range, kind, empty);
}

void GoBuilder::Append(GoBuilderStatements& sequence, GoBuilderStatements other) {
    AppendRoot(sequence, other.firstRoot);
    sequence.statements.Append(std::move(other.statements));
    sequence.unplaced.Append(std::move(other.unplaced));
    // The test follows the joining of the lists, so a statement of either sequence will do. The
    // other sequence's points go to the last one, or wait in this sequence when there is none.
    if (!sequence.statements.empty()) {
        DiStatement* last = sequence.statements.back();
        for (DiCallPoint* point : other.callPoints)
            point->SetStatement(last);
    } else {
        MoveCallPoints(sequence.callPoints, other.callPoints);
    }
}

void GoBuilder::AppendRoots(GoBuilderStatements& sequence, GoBuilderStatements other) {
    AppendRoot(sequence, other.firstRoot);
}

GoBuilderStatements GoBuilder::LabelSequence(GoLabelCvm* label) {
    GoBuilderStatements sequence;
    AppendRoot(sequence, label);
    return sequence;
}

// ---------------------------------------------------------------------------
// Operator code tables

namespace {

// Indexed by operator code. A 0 means no node of its own: for code 1, UnaryOperation hands back
// the operand.
constexpr int32_t kUnaryKinds[10] = {0, 0, 12, 49, 13, 80, 53, 51, 54, 52};

// Codes 36 and 37 hold 0 because BinaryOperation makes them from other operations: a scaled
// subtraction, and code 32 followed by a load.
constexpr int32_t kBinaryKinds[38] = {
    0,  14, 15, 16, 17, 18, 30, 28, 29, 50, 50, 36, 35, 19, 20, 21, 22, 23, 33,
    31, 32, 25, 24, 27, 26, 39, 40, 38, 37, 78, 79, 73, 57, 58, 55, 56, 0,  0,
};

// BinaryOperation switches on these classes: code 22 has class 0 and becomes a plain binary node
// of kind 24. Both binary tables must keep the length 38 that the lookups below check against.
constexpr int32_t kBinaryClasses[38] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 1, 1, 1, 1, 1, 1,
    1, 1, 0, 0, 1, 1, 4, 4, 3, 3, 5, 5, 0, 6, 6, 7, 7, 8, 9,
};

} // namespace

int32_t GoBuilder::UnaryKind(int32_t code) {
    return code >= 0 && code < 10 ? kUnaryKinds[code] : 0;
}

int32_t GoBuilder::BitUnaryKind(int32_t code) {
    switch (code) {
    case 6:
        return GoCvm::kBitPreInc;
    case 7:
        return GoCvm::kBitPostInc;
    case 8:
        return GoCvm::kBitPreDec;
    case 9:
        return GoCvm::kBitPostDec;
    default:
        GoBuilderFatal("No bit operator for this unary operator");
        return 0;
    }
}

int32_t GoBuilder::BinaryKind(int32_t code) {
    return code >= 0 && code < 38 ? kBinaryKinds[code] : 0;
}

int32_t GoBuilder::BitBinaryKind(int32_t code) {
    // These cases are exactly the codes of class 1 in kBinaryClasses, the class for which
    // BinaryOperation asks for a bit-field kind. A code added to that class needs a case here too.
    switch (code) {
    case 9:
        return GoCvm::kBitStore;
    case 13:
        return GoCvm::kBitAddAssign;
    case 14:
        return GoCvm::kBitSubAssign;
    case 15:
        return GoCvm::kBitMulAssign;
    case 16:
        return GoCvm::kBitDivAssign;
    case 17:
        return GoCvm::kBitRemAssign;
    case 18:
        return GoCvm::kBitXorAssign;
    case 19:
        return GoCvm::kBitAndAssign;
    case 20:
        return GoCvm::kBitOrAssign;
    case 23:
        return GoCvm::kBitShlAssign;
    case 24:
        return GoCvm::kBitShrAssign;
    default:
        GoBuilderFatal("No bit operator for this binary operator");
        return 0;
    }
}

int32_t GoBuilder::BinaryClass(int32_t code) {
    return code >= 0 && code < 38 ? kBinaryClasses[code] : -1;
}

// ---------------------------------------------------------------------------
// The function

GoBuilder::GoBuilder(PaFunctionSymbol* function, const DiSourceRange& range,
                     GoBuilderModule& module)
    : function_(function), maker_(GoSimpleMaker::Create(function)), module_(module) {
    // The order is fixed: the sync needs the begin statement and the entry root needs the sync.
    // AddStatementRoot then lists the statement but puts only the entry root in the ring.
    begin_ = new DiFuncBeginStatement(range);
    GoSyncConcreteCvm* sync = GoCvm::NewSync(begin_);
    enter_ = GoCvm::NewEnter(*maker_, function, sync);
    AddStatementRoot(sequence_, enter_, sync);
}

GoBuilder::~GoBuilder() {
    if (handedOver_)
        return;
    // While the entry root has no scope, the builder alone holds the function scope and must
    // delete it itself.
    if (enter_ && !enter_->Scope())
        delete functionScope_;
    GoBuilderDeleteFunction(enter_);
}

GoBuilderStatements GoBuilder::Finish(GoBuilderStatements body, DiBlock* block, GoScope* scope) {
    enter_->SetScope(scope);
    // The entry root has this scope now, so the builder gives up its own pointer to it.
    if (scope == functionScope_)
        functionScope_ = nullptr;
    block_ = block ? block->AsFunctionBlock() : nullptr;
    begin_->SetFunctionBlock(block_);
    if (block_)
        module_.DebugStuff().StatementBlockMap()[begin_] = block_;
    // The begin statement is already in the sequence, so call points pending in the body find a
    // statement even when the body has none.
    Append(sequence_, std::move(body));
    AppendRoot(sequence_, GoCvm::NewPlainRoot());
    // Sequences cannot be copied, so the member is moved out and Finish can serve only once. The
    // destructor does not need it, as it works from enter_.
    return std::move(sequence_);
}
