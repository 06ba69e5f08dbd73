#include "output/OgLocationExpr.h"

#include "console/MsConsole.h"
#include "output/OgSegmentPart.h"

#include <ostream>
#include <string>

// Trees are shared, so walks take a node met twice as equal at once; a walk
// goes as deep as the expression is nested, which the makers of expressions
// (the call frame model, the assembler's CFI directives) keep shallow.

namespace {

// The operands are never null.
bool SameExpr(const OgLocationExprRef& a, const OgLocationExprRef& b) {
    return a.Get() == b.Get() || a->IsEqual(b);
}

template <class T> int ThreeWay(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int NameOrder(CfiNameRef a, CfiNameRef b) {
    return a.Less(b) ? -1 : b.Less(a) ? 1 : 0;
}

struct OperatorText {
    const char* word;   // assembler syntax
    const char* symbol; // readable text
    int precedence;
};

// Indexed by operator number; entry 0 is unused.
const OperatorText kUnary[] = {
    {nullptr, nullptr, 0}, {"uminus", "-", 13}, {"complement", "~", 13},
    {"not", "!", 13},      {"abs", "abs", 13},
};
const OperatorText kBinary[] = {
    {nullptr, nullptr, 0}, {"add", "+", 11},     {"sub", "-", 11},      {"mul", "*", 12},
    {"div", "/", 12},      {"mod", "%", 12},     {"xor", "^", 6},       {"and", "&", 7},
    {"or", "|", 5},        {"lshift", "<<", 10}, {"rshiftl", ">>", 10}, {"rshifta", "Shra(", 1},
    {"eq", "==", 8},       {"neq", "!=", 8},     {"lt", "<", 9},        {"le", "<=", 9},
    {"gt", ">", 9},        {"ge", ">=", 9},
};
constexpr int kTrinaryPrecedence = 3;

template <size_t N> const OperatorText* Lookup(const OperatorText (&table)[N], int32_t op) {
    return op >= 1 && static_cast<size_t>(op) < N ? &table[op] : nullptr;
}

void UnknownOperator(const char* kind, int32_t op) {
    MsInternalError((std::string("OgLocationExpr::AsmPrinter: Unknown ") + kind + " operator - " +
                     std::to_string(op))
                        .c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// Handles and makers

OgLocationExprRef OgLocationExprRef::MakeUnsignedLiteral(uint32_t value) {
    return OgLocationExpr::MakeLiteral(value, 0);
}

OgLocationExprRef OgLocationExprRef::MakeLiteral(int32_t value) {
    return OgLocationExpr::MakeSignedLiteral(static_cast<uint32_t>(value),
                                             value < 0 ? 0xFFFFFFFFu : 0);
}

OgLocationExprRef OgLocationExprRef::MakeRegister(CfiNameRef resource) {
    return OgLocationExpr::MakeRegister(resource);
}

OgLocationExprRef OgLocationExprRef::MakeFrameAddress(CfiNameRef frame) {
    return OgLocationExpr::MakeFrameAddress(frame);
}

bool operator<(const OgLocationExprRef& a, const OgLocationExprRef& b) {
    return OgLocationExpr::Compare(a.Get(), b.Get()) < 0;
}

namespace {
OgLocationExprRef Hold(const OgLocationExpr* node) {
    OgLocationExprRef ref;
    ref.Attach(node);
    return ref;
}
} // namespace

OgLocationExprRef OgLocationExpr::MakeRegister(CfiNameRef resource) {
    return Hold(new OgLocationRegister(resource));
}

OgLocationExprRef OgLocationExpr::MakeLiteral(uint32_t low, uint32_t high) {
    return Hold(new OgLocationLiteral(low, high, false));
}

OgLocationExprRef OgLocationExpr::MakeSignedLiteral(uint32_t low, uint32_t high) {
    return Hold(new OgLocationLiteral(low, high, true));
}

OgLocationExprRef OgLocationExpr::MakeFrameAddress(CfiNameRef frame) {
    return Hold(new OgLocationFrameAddress(frame));
}

OgLocationExprRef OgLocationExpr::MakeUnaryOp(int32_t op, const OgLocationExprRef& operand) {
    return Hold(new OgLocationUnaryOp(op, operand));
}

OgLocationExprRef OgLocationExpr::MakeBinaryOp(int32_t op, const OgLocationExprRef& left,
                                               const OgLocationExprRef& right) {
    return Hold(new OgLocationBinaryOp(op, left, right));
}

OgLocationExprRef OgLocationExpr::MakeTrinaryOp(int32_t op, const OgLocationExprRef& condition,
                                                const OgLocationExprRef& then,
                                                const OgLocationExprRef& otherwise) {
    return Hold(new OgLocationTrinaryOp(op, condition, then, otherwise));
}

OgLocationExprRef OgLocationExpr::MakeLoad(const OgLocationExprRef& address, uint8_t size,
                                           int32_t segmentType) {
    return Hold(new OgLocationLoad(address, size, segmentType));
}

// ---------------------------------------------------------------------------
// Equality and order

bool OgLocationRegister::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationRegister* o = other ? other->AsRegister() : nullptr;
    return o && resource_.Equals(o->resource_);
}

bool OgLocationLiteral::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationLiteral* o = other ? other->AsLiteral() : nullptr;
    return o && low_ == o->low_ && high_ == o->high_;
}

bool OgLocationFrameAddress::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationFrameAddress* o = other ? other->AsFrameAddress() : nullptr;
    return o && frame_.Equals(o->frame_);
}

bool OgLocationUnaryOp::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationUnaryOp* o = other ? other->AsUnaryOp() : nullptr;
    return o && op_ == o->op_ && SameExpr(operand_, o->operand_);
}

bool OgLocationBinaryOp::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationBinaryOp* o = other ? other->AsBinaryOp() : nullptr;
    return o && op_ == o->op_ && SameExpr(left_, o->left_) && SameExpr(right_, o->right_);
}

bool OgLocationTrinaryOp::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationTrinaryOp* o = other ? other->AsTrinaryOp() : nullptr;
    return o && op_ == o->op_ && SameExpr(condition_, o->condition_) && SameExpr(then_, o->then_) &&
           SameExpr(else_, o->else_);
}

bool OgLocationLoad::IsEqual(const OgLocationExprRef& other) const {
    const OgLocationLoad* o = other ? other->AsLoad() : nullptr;
    return o && segmentType_ == o->segmentType_ && size_ == o->size_ &&
           SameExpr(address_, o->address_);
}

bool OgLocationExpr::Less(const OgLocationExprRef& other) const {
    return CompareSameKind(*other) < 0;
}

int OgLocationExpr::Compare(const OgLocationExpr* a, const OgLocationExpr* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    if (int rank = ThreeWay(a->KindRank(), b->KindRank()))
        return rank;
    return a->CompareSameKind(*b);
}

// The order of operator nodes takes their operands in turn; the first pair
// that differs decides. That is the same as ordering the left operands when
// they differ and the right ones otherwise.

int OgLocationRegister::CompareSameKind(const OgLocationExpr& other) const {
    return NameOrder(resource_, static_cast<const OgLocationRegister&>(other).resource_);
}

int OgLocationLiteral::CompareSameKind(const OgLocationExpr& other) const {
    return ThreeWay(Value(), static_cast<const OgLocationLiteral&>(other).Value());
}

int OgLocationFrameAddress::CompareSameKind(const OgLocationExpr& other) const {
    return NameOrder(frame_, static_cast<const OgLocationFrameAddress&>(other).frame_);
}

int OgLocationUnaryOp::CompareSameKind(const OgLocationExpr& other) const {
    const auto& o = static_cast<const OgLocationUnaryOp&>(other);
    if (int c = ThreeWay(op_, o.op_))
        return c;
    return Compare(operand_.Get(), o.operand_.Get());
}

int OgLocationBinaryOp::CompareSameKind(const OgLocationExpr& other) const {
    const auto& o = static_cast<const OgLocationBinaryOp&>(other);
    if (int c = ThreeWay(op_, o.op_))
        return c;
    if (int c = Compare(left_.Get(), o.left_.Get()))
        return c;
    return Compare(right_.Get(), o.right_.Get());
}

int OgLocationTrinaryOp::CompareSameKind(const OgLocationExpr& other) const {
    const auto& o = static_cast<const OgLocationTrinaryOp&>(other);
    if (int c = ThreeWay(op_, o.op_))
        return c;
    if (int c = Compare(condition_.Get(), o.condition_.Get()))
        return c;
    if (int c = Compare(then_.Get(), o.then_.Get()))
        return c;
    return Compare(else_.Get(), o.else_.Get());
}

int OgLocationLoad::CompareSameKind(const OgLocationExpr& other) const {
    const auto& o = static_cast<const OgLocationLoad&>(other);
    if (int c = ThreeWay(segmentType_, o.segmentType_))
        return c;
    if (int c = ThreeWay(size_, o.size_))
        return c;
    return Compare(address_.Get(), o.address_.Get());
}

// ---------------------------------------------------------------------------
// Assembler syntax

void OgLocationExpr::PrintAsm(const OgLocationExpr& e, std::ostream& os, const NameFilter* filter) {
    AsmPrinter printer(os, filter);
    e.Accept(printer);
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationCode&) {
    MsInternalError("OgLocationExpr::AsmPrinter: Cannot output arbitrary code");
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationLoad& e) {
    os_ << "load(" << unsigned(e.Size()) << ", ";
    OgSegmentConstants::AsmNameTo(os_, e.SegmentType());
    os_ << ", ";
    e.Address()->Accept(*this);
    os_ << ")";
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationTrinaryOp& e) {
    if (e.Op() != kIf) {
        UnknownOperator("trinary", e.Op());
        return;
    }
    os_ << "if(";
    e.Condition()->Accept(*this);
    os_ << ", ";
    e.Then()->Accept(*this);
    os_ << ", ";
    e.Else()->Accept(*this);
    os_ << ")";
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationBinaryOp& e) {
    const OperatorText* op = Lookup(kBinary, e.Op());
    if (!op) {
        UnknownOperator("binary", e.Op());
        return;
    }
    os_ << op->word << "(";
    e.Left()->Accept(*this);
    os_ << ", ";
    e.Right()->Accept(*this);
    os_ << ")";
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationUnaryOp& e) {
    const OperatorText* op = Lookup(kUnary, e.Op());
    if (!op) {
        UnknownOperator("unary", e.Op());
        return;
    }
    os_ << op->word << "(";
    e.Operand()->Accept(*this);
    os_ << ")";
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationFrameAddress& e) {
    os_ << e.Frame().GetDisplayName();
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationLiteral& e) {
    if (!e.IsSigned()) {
        os_ << e.Value();
        return;
    }
    // Only the low word counts; a negative one is marked so that the
    // assembler does not read a minus operator.
    int32_t value = static_cast<int32_t>(e.Low());
    if (value >= 0)
        os_ << value;
    else
        os_ << "literal(" << value << ")";
}

void OgLocationExpr::AsmPrinter::Visit(const OgLocationRegister& e) {
    if (filter_)
        filter_->Print(os_, e.Resource());
    else
        os_ << e.Resource().GetDisplayName();
}

// ---------------------------------------------------------------------------
// Readable text

void OgLocationExpr::ToText(const OgLocationExpr& e, std::ostream& os) {
    Printer(os).Print(e);
}

void OgLocationExpr::Printer::Print(const OgLocationExpr& e, int precedence) {
    Sub sub(*this, precedence);
    e.Accept(sub);
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationCode& e) {
    printer_.os_ << "Code(";
    e.PrintOperators(printer_.os_);
    printer_.os_ << ")";
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationLoad& e) {
    std::ostream& os = printer_.os_;
    os << "Load(";
    printer_.Print(*e.Address(), 1);
    os << ", " << unsigned(e.Size()) << ", ";
    OgSegmentConstants::AsmNameTo(os, e.SegmentType());
    os << ")";
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationTrinaryOp& e) {
    if (e.Op() != kIf)
        return;
    std::ostream& os = printer_.os_;
    bool parenthesised = precedence_ >= kTrinaryPrecedence;
    if (parenthesised)
        os << "(";
    printer_.Print(*e.Condition(), kTrinaryPrecedence);
    os << " ? ";
    printer_.Print(*e.Then(), kTrinaryPrecedence);
    os << " : ";
    printer_.Print(*e.Else(), kTrinaryPrecedence);
    if (parenthesised)
        os << ")";
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationBinaryOp& e) {
    const OperatorText* op = Lookup(kBinary, e.Op());
    if (!op)
        return;
    std::ostream& os = printer_.os_;
    if (e.Op() == kRshifta) {
        // A function of two arguments, whatever the context.
        os << op->symbol;
        printer_.Print(*e.Left(), op->precedence);
        os << ", ";
        printer_.Print(*e.Right(), op->precedence);
        os << ")";
        return;
    }
    // Operators associate to the left: a right operand of the same
    // precedence is parenthesised, a left one is not.
    bool parenthesised = op->precedence < precedence_;
    if (parenthesised)
        os << "(";
    printer_.Print(*e.Left(), op->precedence);
    os << " " << op->symbol << " ";
    printer_.Print(*e.Right(), op->precedence + 1);
    if (parenthesised)
        os << ")";
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationUnaryOp& e) {
    const OperatorText* op = Lookup(kUnary, e.Op());
    if (!op)
        return;
    std::ostream& os = printer_.os_;
    os << op->symbol;
    // "abs" is a word: its operand always goes in parentheses, so that it
    // cannot run into the name that follows.
    if (e.Op() == kAbs) {
        os << "(";
        printer_.Print(*e.Operand(), 1);
        os << ")";
        return;
    }
    bool parenthesised = precedence_ > op->precedence;
    if (parenthesised)
        os << "(";
    printer_.Print(*e.Operand(), op->precedence);
    if (parenthesised)
        os << ")";
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationFrameAddress& e) {
    printer_.os_ << e.Frame().GetDisplayName();
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationLiteral& e) {
    if (e.IsSigned())
        printer_.os_ << static_cast<int32_t>(e.Low());
    else
        printer_.os_ << e.Value();
}

void OgLocationExpr::Printer::Sub::Visit(const OgLocationRegister& e) {
    printer_.os_ << e.Resource().GetDisplayName();
}
