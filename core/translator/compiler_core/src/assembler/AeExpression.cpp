/*
 * Gives the rest of the assembler a value-like handle over one solver object, which the handle
 * owns. The solver object keeps a source tree, as parsed or combined, and a working tree that
 * Solve expands and folds. Building, limits and the label setters act on the source tree, while
 * the value getters read the working tree and so need a solved expression or a constant root.
 * Copies share source nodes by counting, so a change made inside a node shows in every copy that
 * shares it.
 */
#include "assembler/AeExpression.h"

#include "assembler/AcState.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/AeCalculate.h"
#include "assembler/AeLimit.h"
#include "assembler/AoPelix.h"
#include "assembler/ApExprNode.h"
#include "assembler/AsMessages.h"
#include "optimizer/SsFloatType.h"
#include "util/GeCheck.h"

// One static object serves all callers, so the pointer stays valid and must not be deleted.
const SsAbstractType* AsDoubleType() {
    static const SsFloatType type(64, 11, true, SsFloatType::RoundToNearest);
    return &type;
}

AeExpression::AeExpression() : impl_(new AeExpressionImpl(this)) {}

// The solver object gets this handle as its owner, not the one copied from, because the list dump
// reaches the handle through it.
AeExpression::AeExpression(const AeExpression& other)
    : impl_(new AeExpressionImpl(this, *other.impl_)) {}

AeExpression::AeExpression(const AeValue64& value, const DiSourceRange& range)
    : impl_(new AeExpressionImpl(this)) {
    // SetRoot takes over the count of 1 that the new node starts with.
    impl_->SetRoot(new AeExprConstantInteger(value, range), range);
}

AeExpression::AeExpression(int32_t value, const DiSourceRange& range)
    : AeExpression(AeValue64::FromInt(value), range) {}

AeExpression::~AeExpression() { delete impl_; }

// The old solver object takes itself off its auto-solve list when deleted, and the new one is on
// none. Solve state and limit state of the other expression are not carried over.
AeExpression& AeExpression::operator=(const AeExpression& other) {
    if (this != &other) {
        AeExpressionImpl* copy = new AeExpressionImpl(this, *other.impl_);
        delete impl_;
        impl_ = copy;
    }
    return *this;
}

// A value without a node leaves the expression empty, but still sets its source range.
void AeExpression::SetTree(const ApExprValue& value) {
    AeExprNode* root = value.node ? value.node->ToExprTree() : nullptr;
    impl_->SetRoot(root, AcSourcePos::ToRange(value.position));
}

void AeExpression::AndWith(const AeExpression& other) { impl_->Combine(AeOpBinAnd, *other.impl_); }
void AeExpression::AddWith(const AeExpression& other) { impl_->Combine(AeOpAdd, *other.impl_); }
void AeExpression::SubWith(const AeExpression& other) { impl_->Combine(AeOpSub, *other.impl_); }
void AeExpression::MulWith(const AeExpression& other) { impl_->Combine(AeOpMul, *other.impl_); }

// The new solver object is finished before the old one goes, so result may be the same handle as a
// or b. The range is set here because Combine gives the merged range only to the new operator node
// and leaves mRange as it was.
void AeExpression::Make(AeExpression& result, int32_t code, const AeExpression& a,
                        const AeExpression& b) {
    AeExpressionImpl* made = new AeExpressionImpl(&result, *a.impl_);
    made->Combine(code, *b.impl_);
    made->mRange = MergeRanges(a.GetSourceRange(), b.GetSourceRange());
    delete result.impl_;
    result.impl_ = made;
}

void AeExpression::MakeOr(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpBinOr, a, b);
}
void AeExpression::MakeAnd(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpBinAnd, a, b);
}
void AeExpression::MakeShiftLeft(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpShl, a, b);
}
void AeExpression::MakeShiftRight(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpShr, a, b);
}
void AeExpression::MakeSub(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpSub, a, b);
}
void AeExpression::MakeMul(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpMul, a, b);
}
void AeExpression::MakeDiv(AeExpression& r, const AeExpression& a, const AeExpression& b) {
    Make(r, AeOpDiv, a, b);
}

// The list holds a bare pointer into the copy, and deleting the copy takes it off the list again.
// Without a state or lists the copy is still returned, only unregistered.
AeExpression* AeExpression::SetAutoSolve(int flags) const {
    AeExpression* copy = new AeExpression(*this);
    copy->impl_->mAutoValidateFlags = flags;
    AcState* state = AcGetState();
    if (state && state->autoSolveLists)
        state->autoSolveLists->Add(*copy->impl_);
    return copy;
}

int AeExpression::Solve(int report, int reportLimits) {
    return impl_->Solve(report != 0, reportLimits != 0);
}

bool AeExpression::Validate(int flags, int report) { return impl_->Validate(flags, report != 0); }

bool AeExpression::IsSolvable() { return impl_->IsSolvable(); }

int AeExpression::GetExpressionProperties() { return impl_->GetExpressionProperties(); }

// Looks at the source root, so it works before Solve; a symbol that stands for a string gives
// false.
bool AeExpression::IsString() const {
    AeExprConstant* c = impl_->SourceConstant();
    return c && c->AsString();
}

// Looks at the working tree, so a symbol that expands to a float constant counts too. Without a
// working tree a failure is reported and the answer is false.
bool AeExpression::IsFloat() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::IsFloat");
    return c && c->AsFloat();
}

void AeExpression::SetFloatTag(uint32_t tag) {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::IsFloat");
    if (AeExprConstantFloat* f = c ? c->AsFloat() : nullptr)
        f->mFloatTag = tag;
}

uint32_t AeExpression::GetFloatTag() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::IsFloat");
    AeExprConstantFloat* f = c ? c->AsFloat() : nullptr;
    return f ? f->mFloatTag : 0;
}

void AeExpression::Value(AeValue64& out) {
    out = AeValue64();
    // When a message has already gone out and no constant came of it, the value stays 0 without an
    // internal failure on top.
    if (impl_->mReported && (!impl_->mWork || !impl_->mWork->AsConstant()))
        return;
    AeExprConstant* c = impl_->WorkConstant("AeExpression::Value");
    if (!c)
        return;
    AeExprConstantInteger* i = c->AsInteger();
    GeCheck(i != nullptr, "Attempt to get integer value of non-integer");
    if (i)
        out = i->mValue;
}

AeValue64 AeExpression::Value() {
    AeValue64 v;
    Value(v);
    return v;
}

std::string AeExpression::StringValue() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::StringValue");
    AeExprConstantString* s = c ? c->AsString() : nullptr;
    // A missing constant passes this check because WorkConstant has reported it already.
    GeCheck(!c || s, "Attempt to get string value of a non-string");
    return s ? s->mText : std::string();
}

SsValue AeExpression::FloatValue() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::FloatValue");
    AeExprConstantFloat* f = c ? c->AsFloat() : nullptr;
    GeCheck(!c || f, "Attempt to get float value of a non-float");
    return f ? f->mValue : SsValue(AsDoubleType());
}

// Only the working tree changes; the source tree keeps the integer, so ForgetWork and a new Solve
// bring the integer back.
void AeExpression::TransformIntegerToFloat() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::TransformIntegerToFloat");
    AeExprConstantInteger* i = c ? c->AsInteger() : nullptr;
    GeCheck(!c || i, "Attempt to get integer value of non-integer");
    if (!i)
        return;
    SsValue value(AsDoubleType());
    value.SetInt64(i->mValue.Low(), i->mValue.High());
    AeExprConstantFloat* f = new AeExprConstantFloat(value, i->mRange);
    // The integer belongs to this tree, so its value and range have to be read before the release.
    DeleteTree(impl_->mWork);
    impl_->mWork = f;
    // The working tree is no longer the source root itself, which is what mConstant stands for.
    impl_->mConstant = 0;
}

bool AeExpression::DoubleQuote() {
    AeExprConstant* c = impl_->WorkConstant("AeExpression::DoubleQuote");
    AeExprConstantString* s = c ? c->AsString() : nullptr;
    return s && s->mDoubleQuoted;
}

void AeExpression::SetLimit(int kind, const AeExpression& minimum, const AeExpression& maximum) {
    SetLimit(kind, minimum, maximum, std::string());
}

// The limit sits on the source root and reaches a working node only when the tree is expanded, so
// set it before Solve unless the root is a constant. An empty expression takes none.
void AeExpression::SetLimit(int kind, const AeExpression& minimum, const AeExpression& maximum,
                            const std::string& message) {
    if (impl_->mTree)
        impl_->mTree->mLimit = new AeLimit(kind, minimum, maximum, message, impl_->mRange);
}

void AeExpression::AttachLimit(int kind, const AeValue64& minimum, const AeValue64& maximum) {
    AttachLimitWithText(kind, minimum, maximum, std::string());
}

void AeExpression::AttachLimitWithText(int kind, const AeValue64& minimum,
                                       const AeValue64& maximum, const std::string& text) {
    SetLimit(kind, AeExpression(minimum, impl_->mRange), AeExpression(maximum, impl_->mRange),
             text);
}

DiSourceRange AeExpression::GetSourceRange() const { return impl_->mRange; }

int AeExpression::GetLimitState() const { return impl_->mLimitState; }

void AeExpression::BindSymbols(int mode) { impl_->BindSymbols(mode); }

bool AeExpression::IsEmpty() const { return impl_->mTree == nullptr; }

std::string AeExpression::TreeText() const { return AeExprTree::Text(impl_->mTree); }

// Writes into the node itself, so copies that share it see the new value at once. Trees that
// expanded it through a symbol hold clones and keep the old value until ForgetWork. A root that is
// no integer constant is left unchanged.
void AeExpression::SetConstantValue(const AeValue64& value) {
    if (AeExprConstantInteger* i = impl_->SourceConstant() ? impl_->SourceConstant()->AsInteger()
                                                           : nullptr)
        i->mValue = value;
    Solve(0, 0);
}

// Like the setters below, this does nothing when the source root is not a constant.
void AeExpression::SetSegment(int32_t segment) {
    if (AeExprConstant* c = impl_->SourceConstant())
        c->mSegment = segment;
}

int32_t AeExpression::GetSegment() const {
    AeExprConstant* c = impl_->SourceConstant();
    return c ? c->mSegment : -1;
}

void AeExpression::SetSegmentMode(int32_t mode) {
    if (AeExprConstant* c = impl_->SourceConstant())
        c->mSegmentMode = mode;
}

void AeExpression::SetLocationMark(bool mark) {
    if (AeExprConstant* c = impl_->SourceConstant())
        c->mLocationMark = mark ? 1 : 0;
}

// The label flag brings in the strict folding rules about variable size; the movable flag shows up
// as property 4 and is passed on to folded results.
void AeExpression::MarkAsLabel() {
    if (AeExprConstant* c = impl_->SourceConstant()) {
        c->mIsLabel = 1;
        c->mMovable = 1;
    }
}

// The node keeps a bare pointer that MarkOf calls through, so the item has to live as long as
// trees carry it.
void AeExpression::SetDefiningItem(AcInstruction* item) {
    if (AeExprConstant* c = impl_->SourceConstant())
        c->mDefiningItem = item;
}

// Needs a current state with an object output.
void AeExpression::DumpToObject(int bits, const AeExpression& location,
                                std::vector<uint8_t>& bytes) {
    AcGetState()->objectOutput->DumpExpression(*this, bits, location, bytes);
}

// Skips constant roots, whose working tree is the source itself, and expressions that Solve has
// not finished.
void AeExpression::DumpCheckIfPending(std::vector<uint8_t>& bytes) {
    if (!impl_->mConstant && impl_->mWork && impl_->mWork != impl_->mTree &&
        impl_->mSolveState == 1)
        AcGetState()->objectOutput->DumpNodeCheck(*this, bytes);
}

void AeExpression::SwitchSymbolTable(int module) {
    AcState* state = AcGetState();
    if (state && state->autoSolveLists)
        state->autoSolveLists->Select(module);
}

// A label starts as an integer constant root, here 0, which is what the setters of the source root
// work on.
AeLabelExpression::AeLabelExpression() : AeLabelExpression(AeValue64(), DiSourceRange()) {}

AeLabelExpression::AeLabelExpression(const AeValue64& value, const DiSourceRange& range)
    : AeExpression(value, range) {}

AeLabelExpression::AeLabelExpression(int32_t value, const DiSourceRange& range)
    : AeExpression(value, range) {}

// Reads the source constant, so unlike Value it needs no Solve; any other root gives 0.
AeValue64 AeLabelExpression::LocationValue() const {
    AeExprConstant* c = impl_->SourceConstant();
    AeExprConstantInteger* i = c ? c->AsInteger() : nullptr;
    return i ? i->mValue : AeValue64();
}

AcState* AcGetStateFromItem() { return AcGetState(); }

// The parameter is a copy, so solving and validating leave the caller's working tree and state
// untouched.
AeValue64 AeValueOrZero(AeExpression expression) {
    if (expression.Validate(AeExpression::Absolute, 1)) {
        AeValue64 v;
        expression.Value(v);
        return v;
    }
    return AeValue64();
}

uint32_t SsValueWord(const SsValue& value, int n) { return value.ToWord(n); }
