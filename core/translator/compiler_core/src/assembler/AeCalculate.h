#pragma once
// The operator calculation of the solver.

#include "assembler/AeExprNode.h"

class AeExpressionImpl;

// Calculates an operator over constant operands. ok tells the solver whether
// to replace the operator node by the result; messages go out only when
// report is set, once per expression.
AeValue64 Calculate(AeExpressionImpl& expression, AeExprOperator& node, AeExprConstant& a,
                    bool& ok, bool report);
AeValue64 Calculate(AeExpressionImpl& expression, AeExprOperator& node, AeExprConstant& a,
                    AeExprConstant& b, bool& ok, bool report);
AeValue64 Calculate(AeExpressionImpl& expression, AeExprOperator& node, AeExprConstant& a,
                    AeExprConstant& b, AeExprConstant& c, bool& ok, bool report);
