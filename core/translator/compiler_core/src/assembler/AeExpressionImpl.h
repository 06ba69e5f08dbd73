#pragma once
// Stand-in: a small expression solver. It evaluates a tree whenever asked, over
// the current symbol table and the placed item locations; every value is
// absolute (segment placement and relocation are not built yet), and the
// auto-solve lists and module resolution passes are not built.

#include "assembler/AeValue64.h"
#include "optimizer/SsValue.h"
#include "parser/DiSourcePosition.h"

#include <memory>
#include <string>

class AeLabelExpression;
struct ApExprNode;

// A node of the solver's tree; shared between copies of an expression.
struct AeExprNode {
    enum Kind { Empty, Integer, Float, String, Symbol, Location, Operator };
    Kind kind = Empty;
    AeValue64 value;
    std::shared_ptr<SsValue> floatValue;
    std::string text;
    bool doubleQuoted = false;
    const AeLabelExpression* location = nullptr;
    int code = 0;
    std::shared_ptr<const AeExprNode> operands[3];
    DiSourceRange range;
};

using AeExprNodeRef = std::shared_ptr<const AeExprNode>;

// What an evaluation gives.
struct AeResult {
    enum Kind { Unsolved, Integer, Float, String };
    Kind kind = Unsolved;
    AeValue64 value;
    std::shared_ptr<SsValue> floatValue;
    std::string text;
    bool doubleQuoted = false;
    bool forward = false;  // depends on a symbol not defined yet
    bool external = false; // depends on an external symbol
    std::string undefinedName;
};

struct AeLimit {
    int kind = 0;
    AeValue64 minimum;
    AeValue64 maximum;
    std::string text;
    bool reportedOnce = false;
};

class AeExpressionImpl {
public:
    AeExprNodeRef tree;
    DiSourceRange range;
    int floatKind = 0;
    bool onSolveList = false;
    // Set once a failure of this expression has been reported.
    mutable bool reported = false;
    bool integerAsFloat = false;
    std::shared_ptr<AeLimit> limit;

    AeResult Evaluate() const;
    // Checks the attached limit against a solved integer, reporting once.
    bool CheckLimit(const AeResult& result);

    static AeExprNodeRef FromParser(const ApExprNode* node);
    static AeExprNodeRef MakeInteger(const AeValue64& value, const DiSourceRange& range);
    static AeExprNodeRef MakeOperator(int code, AeExprNodeRef a, AeExprNodeRef b,
                                      const DiSourceRange& range);
    static std::string Text(const AeExprNode* node);
};
