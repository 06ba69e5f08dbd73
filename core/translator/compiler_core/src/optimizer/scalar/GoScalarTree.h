// Small tree questions and edits that several scalar passes share.

#pragma once

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdint>

namespace GoScalarTree {

// Routine, direct, virtual and thunk calls.
inline bool IsCall(int32_t kind) {
    return kind == GoCvm::kICall || kind == GoCvm::kFCall || kind == GoCvm::kVCall ||
           kind == GoCvm::kThunkCall;
}

// Greater, less, greater or equal, less or equal, equal, not equal.
inline bool IsComparison(int32_t kind) {
    return kind >= GoCvm::kGt && kind <= GoCvm::kNe;
}

// Add, multiply, and, or, xor.
inline bool IsCommutative(int32_t kind) {
    return kind == GoCvm::kAdd || kind == GoCvm::kMul || kind == GoCvm::kAnd ||
           kind == GoCvm::kOr || kind == GoCvm::kXor;
}

// An integer or boolean constant, with its value as 64 bits.
inline bool IntegerConstant(const GoCvm* node, int64_t& value) {
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    if (!constant || (!constant->Type()->AsInteger() && !GoIsBoolType(constant->Type())))
        return false;
    value = constant->Value64();
    return true;
}

// A pointer to volatile data.
inline bool PointsToVolatile(const PaType* type) {
    PaType* pointee = type && type->AsPointer() ? type->ReferencedType() : nullptr;
    return pointee && pointee->AsData() && pointee->IsVolatile();
}

// The store at the top of an expression statement, else null.
inline GoIndExprCvm* StatementStore(GoRootCvm* root) {
    if (!root || root->Kind() != GoCvm::kExprStatement)
        return nullptr;
    GoExprCvm* expression = root->AsRootExpr()->Expression();
    return expression && expression->Kind() == GoCvm::kStore ? expression->AsIndExpr() : nullptr;
}

// An expression statement that undefines a variable.
inline bool IsUndefine(const GoRootCvm* root) {
    if (root->Kind() != GoCvm::kExprStatement)
        return false;
    const GoExprCvm* expression = root->AsRootExpr()->Expression();
    return expression && expression->Kind() == GoCvm::kVarMark;
}

// Puts the root in front of the position, in the position's block.
inline void InsertBefore(GoRootCvm* position, GoRootCvm* root) {
    root->InsertBefore(position);
    root->SetBlock(position->Block());
}

// The operand takes the node's place; the node, now without that operand,
// is deleted.
inline GoExprCvm* Lift(GoExprCvm* node, GoExprCvm* operand) {
    operand->CutSelf();
    node->ReplaceWith(operand);
    delete node;
    return operand;
}

} // namespace GoScalarTree
