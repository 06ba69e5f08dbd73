#pragma once
// The solver's expression trees: operator, constant and symbol nodes from the
// node pools, shared between trees by counting (holding a tree holds one count
// on each of its nodes).

#include "assembler/AcPoolObject.h"
#include "assembler/AeLimit.h"
#include "assembler/AeValue64.h"
#include "optimizer/SsValue.h"
#include "parser/DiSourcePosition.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <string>

class AeExprConstant;
class AeExprConstantInteger;
class AeExprConstantFloat;
class AeExprConstantString;
class AeExprSymbol;
class AeExprOperator;
class AeLimit;
class AcInstruction;
struct AcSymbol;

// Counted handle of a shared object.
template <class T> using AcRcPtr = GeRcRef<T>;

class AeExprNode {
public:
    AeExprNode() = default;
    AeExprNode(const AeExprNode&) = delete;
    AeExprNode& operator=(const AeExprNode&) = delete;
    virtual ~AeExprNode();

    // A deep copy whose count starts at 1; the check handle is shared.
    virtual AeExprNode* Clone() const = 0;
    virtual AeExprConstant* AsConstant() { return nullptr; }
    virtual AeExprSymbol* AsSymbol() { return nullptr; }
    virtual AeExprOperator* AsOperator() { return nullptr; }
    virtual const char* ClassName() const = 0;

    AeExprNode* mLeft = nullptr;
    AeExprNode* mMiddle = nullptr;
    AeExprNode* mRight = nullptr;
    // In a working tree: the source node this one was expanded from.
    AeExprNode* mOrigin = nullptr;
    int32_t mRefCount = 1;
    DiSourceRange mRange;
    uint8_t mResolveSymbol = 1;
    // A cycle through this source node has been reported; every expression
    // that meets it stays quiet about it.
    uint8_t mCycleReported = 0;
    AcRcPtr<AeLimit> mLimit;

protected:
    // Copies what every node copies and clones the operands.
    void CopyInto(AeExprNode& copy) const;
};

class AeExprOperator : public AeExprNode, public AcPoolObject<AeExprOperator> {
public:
    AeExprOperator(int32_t code, const DiSourceRange& range) : mOperator(code) { mRange = range; }
    AeExprNode* Clone() const override;
    AeExprOperator* AsOperator() override { return this; }
    const char* ClassName() const override { return "AeExprOperator"; }

    int32_t mOperator;
};

class AeExprConstant : public AeExprNode {
public:
    AeExprConstant* AsConstant() override { return this; }
    virtual AeExprConstantString* AsString() { return nullptr; }
    virtual AeExprConstantFloat* AsFloat() { return nullptr; }
    virtual AeExprConstantInteger* AsInteger() { return nullptr; }

    // Segment mode with common counted as relocatable.
    int32_t Mode() const { return mSegmentMode == 0 ? 0 : 1; }
    // Takes the value attributes of another constant.
    void CopyAttributes(const AeExprConstant& from);

    int32_t mSegment = -1;
    uint8_t mIsLabel = 0;
    uint8_t mMovable = 0;
    int32_t mSegmentMode = 0;
    uint8_t mLocationMark = 0;
    AcInstruction* mDefiningItem = nullptr;
};

class AeExprConstantInteger : public AeExprConstant,
                              public AcPoolObject<AeExprConstantInteger> {
public:
    AeExprConstantInteger(const AeValue64& value, const DiSourceRange& range) : mValue(value) {
        mRange = range;
    }
    AeExprNode* Clone() const override;
    AeExprConstantInteger* AsInteger() override { return this; }
    const char* ClassName() const override { return "AeExprConstantInteger"; }

    AeValue64 mValue;
};

class AeExprConstantFloat : public AeExprConstant, public AcPoolObject<AeExprConstantFloat> {
public:
    AeExprConstantFloat(const SsValue& value, const DiSourceRange& range) : mValue(value) {
        mRange = range;
    }
    AeExprNode* Clone() const override;
    AeExprConstantFloat* AsFloat() override { return this; }
    const char* ClassName() const override { return "AeExprConstantFloat"; }

    SsValue mValue;
    uint32_t mFloatTag = 0;
};

class AeExprConstantString : public AeExprConstant, public AcPoolObject<AeExprConstantString> {
public:
    AeExprConstantString(const std::string& text, bool doubleQuoted, const DiSourceRange& range)
        : mText(text), mDoubleQuoted(doubleQuoted) {
        mRange = range;
    }
    AeExprNode* Clone() const override;
    AeExprConstantString* AsString() override { return this; }
    const char* ClassName() const override { return "AeExprConstantString"; }

    std::string mText;
    uint8_t mDoubleQuoted;
};

class AeExprSymbol : public AeExprNode, public AcPoolObject<AeExprSymbol> {
public:
    // A new reference to the name: reported to the current symbol table.
    AeExprSymbol(const std::string& name, const DiSourceRange& range);
    // A copy of another symbol node with its binding; no new reference.
    AeExprSymbol(const AeExprSymbol& other, const DiSourceRange& range);
    AeExprNode* Clone() const override;
    AeExprSymbol* AsSymbol() override { return this; }
    const char* ClassName() const override { return "AeExprSymbol"; }

    std::string mName;
    AcSymbol* mSymbol = nullptr;
};

// The operator codes of the solver's trees.
enum AeOperatorCode {
    AeOpMul = 40000,
    AeOpDiv = 40001,
    AeOpMod = 40002,
    AeOpAdd = 40003,
    AeOpSub = 40004,
    AeOpBinOr = 40005,
    AeOpBinXor = 40006,
    AeOpBinAnd = 40007,
    AeOpBinNot = 40008,
    AeOpOr = 40009,
    AeOpXor = 40010,
    AeOpAnd = 40011,
    AeOpNot = 40012,
    AeOpEq = 40013,
    AeOpNe = 40014,
    AeOpLt = 40015,
    AeOpLe = 40016,
    AeOpGt = 40017,
    AeOpGe = 40018,
    AeOpUgt = 40019,
    AeOpUlt = 40020,
    AeOpShl = 40021,
    AeOpShr = 40022,
    AeOpCond = 40023,
    AeOpFunc = 40024,
    AeOpLow = 40025,
    AeOpHigh = 40026,
    AeOpByte3 = 40027,
    AeOpByte4 = 40028,
    AeOpDate = 40029,
    AeOpHwrd = 40030,
    AeOpLoc = 40031,
    AeOpLwrd = 40032,
    AeOpPrm = 40033,
    AeOpSfb = 40034,
    AeOpSfe = 40035,
    AeOpNeg = 40037,
    AeOpPlus = 40038,
};

namespace AeExprTree {
// Takes one more count on every node of the tree.
void AddRef(AeExprNode* root);
// The node's range when both its ends are valid positions, else the empty range.
DiSourceRange SourceRange(const AeExprNode* node);
AcRcPtr<AeLimit> GetLimit(const AeExprNode* node);
// The tree as text: operators by code, "$" for the location counter.
std::string Text(const AeExprNode* node);
} // namespace AeExprTree

// Releases one count on every node of the tree; nodes reaching 0 go back to
// their pools.
void DeleteTree(AeExprNode* root);
