#pragma once
// The parser's expression nodes: made for every expression the grammar reads,
// owned by one registry that is emptied when the parser has finished a text,
// and converted into the solver's trees.

#include "assembler/AcSourcePos.h"
#include "assembler/AeValue64.h"
#include "optimizer/SsValue.h"

#include <string>

class AeExprNode;
class AeLabelExpression;
class ApExprEmpty;
class ApExprConstant;
class ApExprConstantInteger;
class ApExprConstantFloat;
class ApExprConstantString;
class ApExprPlc;
class ApExprSymbol;
class ApExprOperator;

class ApExprNode {
public:
    ApExprNode(const ApExprNode&) = delete;
    ApExprNode& operator=(const ApExprNode&) = delete;
    virtual ~ApExprNode();
    // A shallow copy (same operands and position), registered as well.
    virtual ApExprNode* Clone() const = 0;
    // The solver's tree: the operands converted, then this node.
    AeExprNode* ToExprTree() const;
    virtual ApExprEmpty* AsEmpty() { return nullptr; }
    virtual ApExprConstant* AsConstant() { return nullptr; }
    virtual ApExprPlc* AsPlc() { return nullptr; }
    virtual ApExprSymbol* AsSymbol() { return nullptr; }
    virtual ApExprOperator* AsOperator() { return nullptr; }
    // This node alone as a solver node, each holding one count.
    virtual AeExprNode* ToExprNode() const = 0;
    virtual const char* ClassName() const = 0;

    ApExprNode* mLeft = nullptr;
    ApExprNode* mMiddle = nullptr;
    ApExprNode* mRight = nullptr;
    AcSourcePos position;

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

protected:
    explicit ApExprNode(const AcSourcePos& position) : position(position) {}
    // Registers a new node; returns it.
    static ApExprNode* Register(ApExprNode* node);
};

class ApExprEmpty : public ApExprNode {
public:
    explicit ApExprEmpty(const AcSourcePos& position) : ApExprNode(position) {}
    ApExprNode* Clone() const override;
    ApExprEmpty* AsEmpty() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprEmpty"; }
};

class ApExprConstant : public ApExprNode {
public:
    ApExprConstant* AsConstant() override { return this; }
    virtual ApExprConstantString* AsString() { return nullptr; }
    virtual ApExprConstantFloat* AsFloat() { return nullptr; }
    virtual ApExprConstantInteger* AsInteger() { return nullptr; }

protected:
    using ApExprNode::ApExprNode;
};

class ApExprConstantInteger : public ApExprConstant {
public:
    ApExprConstantInteger(const AeValue64& value, const AcSourcePos& position)
        : ApExprConstant(position), value(value) {}
    ApExprNode* Clone() const override;
    ApExprConstantInteger* AsInteger() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprConstantInteger"; }

    AeValue64 value;
};

class ApExprConstantFloat : public ApExprConstant {
public:
    ApExprConstantFloat(const SsValue& value, const AcSourcePos& position);
    ApExprNode* Clone() const override;
    ApExprConstantFloat* AsFloat() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprConstantFloat"; }

    SsValue value;
};

class ApExprConstantString : public ApExprConstant {
public:
    ApExprConstantString(const std::string& text, bool doubleQuoted, const AcSourcePos& position)
        : ApExprConstant(position), text(text), doubleQuoted(doubleQuoted) {}
    ApExprNode* Clone() const override;
    ApExprConstantString* AsString() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprConstantString"; }

    std::string text;
    bool doubleQuoted;
};

class ApExprSymbol : public ApExprNode {
public:
    ApExprSymbol(const std::string& name, const AcSourcePos& position)
        : ApExprNode(position), name(name) {}
    ApExprNode* Clone() const override;
    ApExprSymbol* AsSymbol() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprSymbol"; }

    std::string name;
};

class ApExprOperator : public ApExprNode {
public:
    ApExprOperator(int code, const AcSourcePos& position) : ApExprNode(position), code(code) {}
    ApExprNode* Clone() const override;
    ApExprOperator* AsOperator() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprOperator"; }

    int code;
};

// The location counter "$": the expression of a location mark.
class ApExprPlc : public ApExprNode {
public:
    ApExprPlc(const AeLabelExpression* location, const AcSourcePos& position)
        : ApExprNode(position), location(location) {}
    ApExprNode* Clone() const override;
    ApExprPlc* AsPlc() override { return this; }
    AeExprNode* ToExprNode() const override;
    const char* ClassName() const override { return "ApExprPlc"; }

    const AeLabelExpression* location;
};

// The parse value of an expression symbol: the node and, once wrapped into an
// expression action node, the production's position.
struct ApExprValue {
    ApExprNode* node = nullptr;
    AcSourcePos position;
};
