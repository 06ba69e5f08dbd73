#include "assembler/AeExpression.h"

#include "assembler/AcState.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/ApExprNode.h"
#include "assembler/AsMessages.h"
#include "optimizer/SsFloatType.h"

#include <typeinfo>

const SsAbstractType* AsDoubleType() {
    static const SsFloatType type(64, 11, true, SsFloatType::RoundToNearest);
    return &type;
}

AeExpression::AeExpression() : impl_(new AeExpressionImpl) {}

AeExpression::AeExpression(const AeExpression& other)
    : impl_(new AeExpressionImpl(*other.impl_)) {}

AeExpression::AeExpression(const AeValue64& value, const DiSourceRange& range)
    : impl_(new AeExpressionImpl) {
    impl_->tree = AeExpressionImpl::MakeInteger(value, range);
    impl_->range = range;
}

AeExpression::AeExpression(int32_t value, const DiSourceRange& range)
    : AeExpression(AeValue64::FromInt(value), range) {}

AeExpression::~AeExpression() { delete impl_; }

AeExpression& AeExpression::operator=(const AeExpression& other) {
    if (this != &other) {
        AeExpressionImpl* copy = new AeExpressionImpl(*other.impl_);
        delete impl_;
        impl_ = copy;
    }
    return *this;
}

void AeExpression::SetTree(const ApExprValue& value) {
    impl_->tree = AeExpressionImpl::FromParser(value.node);
    impl_->range = AcSourcePos::ToRange(value.position);
}

namespace {
void Combine(AeExpression& into, int code, const AeExpression& a, const AeExpression& b) {
    DiSourceRange range = a.GetSourceRange();
    AcMergeSourceRange(range, b.GetSourceRange());
    AeExprNodeRef tree = AeExpressionImpl::MakeOperator(code, a.Impl()->tree, b.Impl()->tree, range);
    AeExpressionImpl* impl = into.Impl();
    impl->tree = tree;
    impl->range = range;
}
} // namespace

void AeExpression::AndWith(const AeExpression& other) { Combine(*this, 40007, *this, other); }
void AeExpression::AddWith(const AeExpression& other) { Combine(*this, 40003, *this, other); }
void AeExpression::MulWith(const AeExpression& other) { Combine(*this, 40000, *this, other); }

#define AE_MAKER(name, code)                                                                   \
    void AeExpression::name(AeExpression& result, const AeExpression& a, const AeExpression& b) { \
        AeExpression r;                                                                        \
        Combine(r, code, a, b);                                                                \
        result = r;                                                                            \
    }
AE_MAKER(MakeOr, 40005)
AE_MAKER(MakeAnd, 40007)
AE_MAKER(MakeShiftLeft, 40021)
AE_MAKER(MakeShiftRight, 40022)
AE_MAKER(MakeSub, 40004)
AE_MAKER(MakeMul, 40000)
AE_MAKER(MakeDiv, 40001)
#undef AE_MAKER

AeExpression* AeExpression::RegisterForSolving(int) const {
    AeExpression* copy = new AeExpression(*this);
    copy->impl_->onSolveList = true;
    return copy;
}

int AeExpression::Solve(int reportFlags, int) {
    AeResult r = impl_->Evaluate();
    if (r.kind == AeResult::Unsolved) {
        if (reportFlags)
            AsReportAt(AsError, 38, impl_->range);
        return 0;
    }
    impl_->CheckLimit(r);
    return 1;
}

bool AeExpression::Validate(int flags, int report) {
    AeResult r = impl_->Evaluate();
    auto fail = [&](int number, const char* fill = nullptr) {
        if (report && !impl_->reported && !AsIsQuiet()) {
            impl_->reported = true;
            AsReportAt(AsError, number, impl_->range, fill);
        }
        return false;
    };
    if ((flags & NotForward) && r.forward && r.kind == AeResult::Unsolved)
        return fail(15);
    if ((flags & NotExternal) && r.external)
        return fail(37);
    if ((flags & (Solved | Absolute)) && r.kind == AeResult::Unsolved) {
        if (!r.undefinedName.empty())
            return fail(12, r.undefinedName.c_str());
        return fail(38);
    }
    if (flags & Relocatable)
        return fail(41);
    if ((flags & OnSolveList) && !impl_->onSolveList)
        return false;
    if (report)
        impl_->CheckLimit(r);
    return true;
}

bool AeExpression::IsFixed() {
    AeResult r = impl_->Evaluate();
    return r.external || r.kind != AeResult::Unsolved;
}

bool AeExpression::IsStringValue() {
    return impl_->tree && impl_->tree->kind == AeExprNode::String;
}

namespace {
// The solved constant, or null after reporting why there is none.
bool Constant(AeExpressionImpl& impl, AeResult& r, const char* category) {
    r = impl.Evaluate();
    if (r.kind == AeResult::Unsolved) {
        AsReportFailure(category, "Null mWork pointer", impl.range);
        return false;
    }
    return true;
}
} // namespace

bool AeExpression::IsFloat() {
    AeResult r;
    return Constant(*impl_, r, "AeExpression::IsFloat") && r.kind == AeResult::Float;
}

void AeExpression::SetFloatKind(int kind) {
    AeResult r;
    if (Constant(*impl_, r, "AeExpression::IsFloat"))
        impl_->floatKind = kind;
}

int AeExpression::FloatKind() {
    AeResult r;
    return Constant(*impl_, r, "AeExpression::IsFloat") ? impl_->floatKind : 0;
}

void AeExpression::Value(AeValue64& out) {
    AeResult r = impl_->Evaluate();
    out = r.kind == AeResult::Integer ? r.value : AeValue64();
}

std::string AeExpression::StringValue() {
    AeResult r = impl_->Evaluate();
    if (r.kind == AeResult::String)
        return r.text;
    if (r.kind == AeResult::Integer)
        return std::to_string(r.value.ToInt64());
    return std::string();
}

SsValue AeExpression::FloatValue() {
    AeResult r = impl_->Evaluate();
    if (r.kind == AeResult::Float && r.floatValue)
        return *r.floatValue;
    return SsValue(AsDoubleType());
}

void AeExpression::TransformIntegerToFloat() { impl_->integerAsFloat = true; }

bool AeExpression::DoubleQuote() {
    AeResult r;
    return Constant(*impl_, r, "AeExpression::DoubleQuote") && r.doubleQuoted;
}

void AeExpression::AttachLimit(int kind, const AeValue64& minimum, const AeValue64& maximum) {
    AttachLimitWithText(kind, minimum, maximum, std::string());
}

void AeExpression::AttachLimitWithText(int kind, const AeValue64& minimum,
                                       const AeValue64& maximum, const std::string& text) {
    auto limit = std::make_shared<AeLimit>();
    limit->kind = kind;
    limit->minimum = minimum;
    limit->maximum = maximum;
    limit->text = text;
    impl_->limit = limit;
}

DiSourceRange AeExpression::GetSourceRange() const { return impl_->range; }

int AeExpression::SolverFlag() const { return 0; }

bool AeExpression::IsEmpty() const {
    return !impl_->tree || impl_->tree->kind == AeExprNode::Empty;
}

std::string AeExpression::TreeText() const { return AeExpressionImpl::Text(impl_->tree.get()); }

AeLabelExpression::AeLabelExpression() {
    auto node = std::make_shared<AeExprNode>();
    node->kind = AeExprNode::Location;
    node->location = this;
    impl_->tree = node;
}

AcState* AcGetStateFromItem() { return AcGetState(); }

AeValue64 AeValueOrZero(AeExpression expression) {
    if (expression.Validate(AeExpression::Absolute, 1)) {
        AeValue64 v;
        expression.Value(v);
        return v;
    }
    return AeValue64();
}

uint32_t SsValueWord(const SsValue& value, int n) { return value.ToWord(n); }
