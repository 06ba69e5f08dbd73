/*
 * Turns a parsed CFI tree into a location expression from the leaves up. The load, unary, binary
 * and trinary nodes build their operands into local references, then wrap them with the matching
 * OgLocationExpr factory and write the result to out. Operands are built in order, first to last.
 */
#include "assembler/ApCfiExpr.h"

OgLocationExprRef ApCfiExprNode::BuildRoot(const ApCfiExprNode& root) {
    OgLocationExprRef out;
    root.Build(out);
    return out;
}

// The low half is read as signed: 0xFFFFFFFF gives -1, and 0x100000005 gives 5.
bool ApCfiExprConstant::Build(OgLocationExprRef& out) const {
    // Only the low 32 bits count.
    out = OgLocationExprRef::MakeLiteral(static_cast<int32_t>(static_cast<uint32_t>(value_)));
    return true;
}

bool ApCfiExprLoad::Build(OgLocationExprRef& out) const {
    OgLocationExprRef address;
    operand_->Build(address);
    out = OgLocationExpr::MakeLoad(address, static_cast<uint8_t>(size_), segmentKind_);
    return true;
}

bool ApCfiExprUnary::Build(OgLocationExprRef& out) const {
    OgLocationExprRef operand;
    operand_->Build(operand);
    out = OgLocationExpr::MakeUnaryOp(op_, operand);
    return true;
}

bool ApCfiExprBinary::Build(OgLocationExprRef& out) const {
    OgLocationExprRef left, right;
    left_->Build(left);
    right_->Build(right);
    out = OgLocationExpr::MakeBinaryOp(op_, left, right);
    return true;
}

bool ApCfiExprTrinary::Build(OgLocationExprRef& out) const {
    OgLocationExprRef first, second, third;
    first_->Build(first);
    second_->Build(second);
    third_->Build(third);
    out = OgLocationExpr::MakeTrinaryOp(op_, first, second, third);
    return true;
}
