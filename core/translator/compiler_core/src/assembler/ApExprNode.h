#pragma once
// Stand-in: the parser's expression nodes with their registry; the conversion
// into the solver's node pools is done by the stand-in solver.

#include "assembler/AcSourcePos.h"
#include "assembler/AeValue64.h"
#include "optimizer/SsValue.h"

#include <memory>
#include <string>

class AeLabelExpression;

class ApExprNode {
public:
    enum Kind { Empty, Symbol, ConstantInteger, ConstantFloat, ConstantString, Plc, Operator };

    Kind kind = Empty;
    AcSourcePos position;
    std::string text;            // symbol name, string constant
    bool doubleQuoted = false;   // string constant
    AeValue64 value;             // integer constant
    std::unique_ptr<SsValue> floatValue;
    const AeLabelExpression* location = nullptr; // location counter
    int code = 0;                // operator
    ApExprNode* operands[3] = {nullptr, nullptr, nullptr};

    // Factories; every node is recorded in the registry.
    static ApExprNode* MakeEmpty(const AcSourcePos& position);
    static ApExprNode* MakeSymbol(const std::string& name, const AcSourcePos& position);
    static ApExprNode* MakeInteger(const AeValue64& value, const AcSourcePos& position);
    static ApExprNode* MakeFloat(const SsValue& value, const AcSourcePos& position);
    static ApExprNode* MakeString(const std::string& text, bool doubleQuoted,
                                  const AcSourcePos& position);
    static ApExprNode* MakePlc(const AeLabelExpression* location, const AcSourcePos& position);
    static ApExprNode* MakeOperator(int code, ApExprNode* first, ApExprNode* middle,
                                    ApExprNode* last, const AcSourcePos& position);
    // Deletes every registered node.
    static void DeleteAll();
};

// The parse value of an expression symbol: the node and, once wrapped into an
// expression action node, the production's position.
struct ApExprValue {
    ApExprNode* node = nullptr;
    AcSourcePos position;
};
