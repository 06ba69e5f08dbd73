/*
 * Copies, counts, prints and releases the nodes of the solver's expression trees. A node holds
 * bare pointers to its operands, so lifetime rests on the counts alone: AddRef takes one on every
 * node of a tree, DeleteTree gives one back on every node, and the two must be paired. Clone
 * builds separate nodes instead and goes through CopyInto, which clones the operands in turn.
 */
#include "assembler/AeExprNode.h"

#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeLimit.h"
#include "assembler/AsMessages.h"

AeExprNode::~AeExprNode() = default;

// The count and mCycleReported are left out, so the copy starts with its own count of 1 and no
// cycle reported. mOrigin still points to the same source node.
void AeExprNode::CopyInto(AeExprNode& copy) const {
    copy.mRange = mRange;
    copy.mOrigin = mOrigin;
    copy.mResolveSymbol = mResolveSymbol;
    copy.mLimit = mLimit;
    copy.mLeft = mLeft ? mLeft->Clone() : nullptr;
    copy.mMiddle = mMiddle ? mMiddle->Clone() : nullptr;
    copy.mRight = mRight ? mRight->Clone() : nullptr;
}

AeExprNode* AeExprOperator::Clone() const {
    AeExprOperator* copy = new AeExprOperator(mOperator, mRange);
    CopyInto(*copy);
    return copy;
}

void AeExprConstant::CopyAttributes(const AeExprConstant& from) {
    mSegment = from.mSegment;
    mIsLabel = from.mIsLabel;
    mMovable = from.mMovable;
    mSegmentMode = from.mSegmentMode;
    mLocationMark = from.mLocationMark;
    mDefiningItem = from.mDefiningItem;
}

AeExprNode* AeExprConstantInteger::Clone() const {
    AeExprConstantInteger* copy = new AeExprConstantInteger(mValue, mRange);
    copy->CopyAttributes(*this);
    CopyInto(*copy);
    return copy;
}

AeExprNode* AeExprConstantFloat::Clone() const {
    AeExprConstantFloat* copy = new AeExprConstantFloat(mValue, mRange);
    copy->CopyAttributes(*this);
    copy->mFloatTag = mFloatTag;
    CopyInto(*copy);
    return copy;
}

AeExprNode* AeExprConstantString::Clone() const {
    AeExprConstantString* copy = new AeExprConstantString(mText, mDoubleQuoted, mRange);
    copy->CopyAttributes(*this);
    CopyInto(*copy);
    return copy;
}

// Clone goes through the other constructor, so copying a tree does not report its names to the
// symbol table again.
AeExprSymbol::AeExprSymbol(const std::string& name, const DiSourceRange& range) : mName(name) {
    mRange = range;
    AcState* state = AcGetState();
    if (state && state->symbolTable)
        state->symbolTable->Reference(name, range.Start());
}

AeExprSymbol::AeExprSymbol(const AeExprSymbol& other, const DiSourceRange& range)
    : mName(other.mName), mSymbol(other.mSymbol) {
    mRange = range;
}

AeExprNode* AeExprSymbol::Clone() const {
    AeExprSymbol* copy = new AeExprSymbol(*this, mRange);
    CopyInto(*copy);
    return copy;
}

void AeExprTree::AddRef(AeExprNode* root) {
    if (!root)
        return;
    AddRef(root->mLeft);
    AddRef(root->mMiddle);
    AddRef(root->mRight);
    // A subtree that hangs in the tree twice gains two here, just as DeleteTree takes two off.
    ++root->mRefCount;
}

DiSourceRange AeExprTree::SourceRange(const AeExprNode* node) {
    if (!node)
        return DiSourceRange();
    DiSourcePosition start = node->mRange.Start(), end = node->mRange.End();
    if (start.IsNone() || start.IsEnd() || end.IsNone() || end.IsEnd())
        return DiSourceRange();
    return node->mRange;
}

AcRcPtr<AeLimit> AeExprTree::GetLimit(const AeExprNode* node) {
    return node ? node->mLimit : AcRcPtr<AeLimit>();
}

namespace {

void AppendText(std::string& out, const AeExprNode* n) {
    // Only an empty tree prints this dash, since the operator branch skips absent operands.
    if (!n) {
        out += "-";
        return;
    }
    AeExprNode* node = const_cast<AeExprNode*>(n);
    if (AeExprConstant* c = node->AsConstant()) {
        // The mark wins over the value: a location constant prints as $ whatever number it holds.
        if (c->mLocationMark) {
            out += "$";
        } else if (AeExprConstantInteger* i = c->AsInteger()) {
            out += std::to_string(i->mValue.ToInt64());
        } else if (AeExprConstantFloat* f = c->AsFloat()) {
            char buffer[64];
            out += f->mValue.ToDecimalString(buffer, sizeof buffer);
        } else if (AeExprConstantString* s = c->AsString()) {
            const char* quote = s->mDoubleQuoted ? "\"" : "'";
            out += quote + s->mText + quote;
        }
        return;
    }
    if (AeExprSymbol* s = node->AsSymbol()) {
        out += s->mName;
        return;
    }
    if (AeExprOperator* o = node->AsOperator()) {
        // The sum of 1 and 2 gives 40003(1, 2).
        out += std::to_string(o->mOperator) + "(";
        bool first = true;
        for (const AeExprNode* operand : {o->mLeft, o->mMiddle, o->mRight}) {
            if (!operand)
                continue;
            if (!first)
                out += ", ";
            AppendText(out, operand);
            first = false;
        }
        out += ")";
    }
}

} // namespace

std::string AeExprTree::Text(const AeExprNode* node) {
    std::string text;
    AppendText(text, node);
    return text;
}

void DeleteTree(AeExprNode* root) {
    if (!root)
        return;
    // Operands go first, because the root's pointers to them are gone once it is deleted.
    DeleteTree(root->mLeft);
    DeleteTree(root->mMiddle);
    DeleteTree(root->mRight);
    // A count below 1 means more releases than holds; the node is reported and left as it is.
    if (root->mRefCount < 1) {
        AsReportFailure("AeExpression::DeleteTree",
                        "Reference count is " + std::to_string(root->mRefCount) + ", must be > 0",
                        root->mRange);
        return;
    }
    if (--root->mRefCount == 0)
        delete root;
}
