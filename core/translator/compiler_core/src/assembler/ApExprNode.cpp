/*
 * Creates, copies and converts the parser's expression nodes. Factories and Clone hand each new
 * node to the registry, which owns it; the operand pointers between nodes own nothing, so nodes
 * can share operands. ToExprTree converts the operands first, then the node itself. Conversion has
 * to come before DeleteAll, which destroys the nodes of all expressions at once.
 */
#include "assembler/ApExprNode.h"

#include "assembler/AcState.h"
#include "assembler/AeExprNode.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/AsMessages.h"

#include <memory>
#include <vector>

namespace {
// One list serves the whole process, created on first use.
std::vector<std::unique_ptr<ApExprNode>>& Registry() {
    static std::vector<std::unique_ptr<ApExprNode>> nodes;
    return nodes;
}

DiSourceRange RangeOf(const ApExprNode& node) { return AcSourcePos::ToRange(node.position); }

// The constructors used by Clone set only the value and the position, so the operand links are
// copied here. The operands themselves stay shared with the original.
template <class T> ApExprNode* ShallowCopy(const T& node, T* copy) {
    copy->mLeft = node.mLeft;
    copy->mMiddle = node.mMiddle;
    copy->mRight = node.mRight;
    return copy;
}
} // namespace

ApExprNode::~ApExprNode() = default;

ApExprNode* ApExprNode::Register(ApExprNode* node) {
    // Ownership passes to the list, so a node must come from new and be registered only once; a
    // second entry would delete it twice.
    Registry().push_back(std::unique_ptr<ApExprNode>(node));
    return node;
}

AeExprNode* ApExprNode::ToExprTree() const {
    AeExprNode* left = mLeft ? mLeft->ToExprTree() : nullptr;
    AeExprNode* middle = mMiddle ? mMiddle->ToExprTree() : nullptr;
    AeExprNode* right = mRight ? mRight->ToExprTree() : nullptr;
    AeExprNode* node = ToExprNode();
    // The converted operands are not attached to anything yet, so they must be released here or
    // they would leak.
    if (!node) {
        DeleteTree(left);
        DeleteTree(middle);
        DeleteTree(right);
        return nullptr;
    }
    node->mLeft = left;
    node->mMiddle = middle;
    node->mRight = right;
    return node;
}

ApExprNode* ApExprEmpty::Clone() const { return Register(new ApExprEmpty(position)); }

// An empty expression has no solver node. The null returned after the report is what makes
// ToExprTree give up on this node.
AeExprNode* ApExprEmpty::ToExprNode() const {
    AsReportFailure("ApExprNode::ToExprNode",
                    std::string("Type ") + ClassName() + " not implemented", RangeOf(*this));
    return nullptr;
}

ApExprNode* ApExprConstantInteger::Clone() const {
    return Register(ShallowCopy(*this, new ApExprConstantInteger(value, position)));
}

AeExprNode* ApExprConstantInteger::ToExprNode() const {
    return new AeExprConstantInteger(value, RangeOf(*this));
}

ApExprConstantFloat::ApExprConstantFloat(const SsValue& v, const AcSourcePos& position)
    : ApExprConstant(position), value(AsDoubleType()) {
    // The value starts out with double type and the cast converts into it, so a constant of
    // another type is stored as a double as well.
    value.CastAssign(v);
}

ApExprNode* ApExprConstantFloat::Clone() const {
    return Register(ShallowCopy(*this, new ApExprConstantFloat(value, position)));
}

AeExprNode* ApExprConstantFloat::ToExprNode() const {
    return new AeExprConstantFloat(value, RangeOf(*this));
}

ApExprNode* ApExprConstantString::Clone() const {
    return Register(ShallowCopy(*this, new ApExprConstantString(text, doubleQuoted, position)));
}

AeExprNode* ApExprConstantString::ToExprNode() const {
    return new AeExprConstantString(text, doubleQuoted, RangeOf(*this));
}

ApExprNode* ApExprSymbol::Clone() const {
    // Goes to the constructor directly: MakeSymbol has already settled the case of the name.
    return Register(ShallowCopy(*this, new ApExprSymbol(name, position)));
}

AeExprNode* ApExprSymbol::ToExprNode() const { return new AeExprSymbol(name, RangeOf(*this)); }

ApExprNode* ApExprOperator::Clone() const {
    return Register(ShallowCopy(*this, new ApExprOperator(code, position)));
}

AeExprNode* ApExprOperator::ToExprNode() const {
    return new AeExprOperator(code, RangeOf(*this));
}

ApExprNode* ApExprPlc::Clone() const {
    return Register(ShallowCopy(*this, new ApExprPlc(location, position)));
}

AeExprNode* ApExprPlc::ToExprNode() const {
    AeExprNode* root = location ? location->Impl()->mTree : nullptr;
    // The root still belongs to the location's own expression. The extra count covers the new
    // user, so that releasing one does not take the tree from the other.
    if (root)
        ++root->mRefCount;
    return root;
}

ApExprNode* ApExprNode::MakeEmpty(const AcSourcePos& position) {
    return Register(new ApExprEmpty(position));
}

ApExprNode* ApExprNode::MakeSymbol(const std::string& name, const AcSourcePos& position) {
    std::string stored = name;
    AcState* state = AcGetState();
    // Without case sensitivity, abc and ABC are both stored as ABC and so name the same symbol.
    // With no assembler state the name stays as written.
    if (state && !state->settings.caseSensitive)
        AcToUpper(stored);
    return Register(new ApExprSymbol(stored, position));
}

ApExprNode* ApExprNode::MakeInteger(const AeValue64& value, const AcSourcePos& position) {
    return Register(new ApExprConstantInteger(value, position));
}

ApExprNode* ApExprNode::MakeFloat(const SsValue& value, const AcSourcePos& position) {
    return Register(new ApExprConstantFloat(value, position));
}

ApExprNode* ApExprNode::MakeString(const std::string& text, bool doubleQuoted,
                                   const AcSourcePos& position) {
    return Register(new ApExprConstantString(text, doubleQuoted, position));
}

ApExprNode* ApExprNode::MakePlc(const AeLabelExpression* location, const AcSourcePos& position) {
    return Register(new ApExprPlc(location, position));
}

// Operands that an operator does not use may be null; ToExprTree skips them. The operands are
// registered by their own factories, so only the new operator node is added here.
ApExprNode* ApExprNode::MakeOperator(int code, ApExprNode* first, ApExprNode* middle,
                                     ApExprNode* last, const AcSourcePos& position) {
    ApExprNode* node = Register(new ApExprOperator(code, position));
    node->mLeft = first;
    node->mMiddle = middle;
    node->mRight = last;
    return node;
}

void ApExprNode::DeleteAll() {
    auto& nodes = Registry();
    // Nodes go newest first, and a node's destructor does not follow its operand pointers, so
    // shared operands are deleted once. Any ApExprNode pointer still held, such as the one in an
    // ApExprValue, is dangling afterwards.
    while (!nodes.empty())
        nodes.pop_back();
}
