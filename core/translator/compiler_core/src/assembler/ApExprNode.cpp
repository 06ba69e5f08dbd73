#include "assembler/ApExprNode.h"

#include <vector>

namespace {
std::vector<std::unique_ptr<ApExprNode>>& Registry() {
    static std::vector<std::unique_ptr<ApExprNode>> nodes;
    return nodes;
}

ApExprNode* Make(ApExprNode::Kind kind, const AcSourcePos& position) {
    auto node = std::make_unique<ApExprNode>();
    node->kind = kind;
    node->position = position;
    Registry().push_back(std::move(node));
    return Registry().back().get();
}
} // namespace

ApExprNode* ApExprNode::MakeEmpty(const AcSourcePos& position) { return Make(Empty, position); }

ApExprNode* ApExprNode::MakeSymbol(const std::string& name, const AcSourcePos& position) {
    ApExprNode* n = Make(Symbol, position);
    n->text = name;
    return n;
}

ApExprNode* ApExprNode::MakeInteger(const AeValue64& value, const AcSourcePos& position) {
    ApExprNode* n = Make(ConstantInteger, position);
    n->value = value;
    return n;
}

ApExprNode* ApExprNode::MakeFloat(const SsValue& value, const AcSourcePos& position) {
    ApExprNode* n = Make(ConstantFloat, position);
    n->floatValue = std::make_unique<SsValue>(value);
    return n;
}

ApExprNode* ApExprNode::MakeString(const std::string& text, bool doubleQuoted,
                                   const AcSourcePos& position) {
    ApExprNode* n = Make(ConstantString, position);
    n->text = text;
    n->doubleQuoted = doubleQuoted;
    return n;
}

ApExprNode* ApExprNode::MakePlc(const AeLabelExpression* location, const AcSourcePos& position) {
    ApExprNode* n = Make(Plc, position);
    n->location = location;
    return n;
}

ApExprNode* ApExprNode::MakeOperator(int code, ApExprNode* first, ApExprNode* middle,
                                     ApExprNode* last, const AcSourcePos& position) {
    ApExprNode* n = Make(Operator, position);
    n->code = code;
    n->operands[0] = first;
    n->operands[1] = middle;
    n->operands[2] = last;
    return n;
}

void ApExprNode::DeleteAll() {
    auto& nodes = Registry();
    while (!nodes.empty())
        nodes.pop_back();
}
