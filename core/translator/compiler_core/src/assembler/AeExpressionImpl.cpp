// Stand-in: the stand-in solver's tree conversion, evaluation and range checks.
#include "assembler/AeExpressionImpl.h"

#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/ApExprNode.h"
#include "assembler/AsMessages.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace {

int gDepth = 0;
// The expression being evaluated: its failures are reported once.
const AeExpressionImpl* gEvaluating = nullptr;

void ReportOnce(int number, const DiSourceRange& range) {
    if (AsIsQuiet() || (gEvaluating && gEvaluating->reported))
        return;
    if (gEvaluating)
        gEvaluating->reported = true;
    AsReportAt(AsError, number, range);
}

AeResult Unsolved() { return AeResult(); }

AeResult Integer(const AeValue64& v) {
    AeResult r;
    r.kind = AeResult::Integer;
    r.value = v;
    return r;
}

void Merge(AeResult& into, const AeResult& from) {
    into.forward = into.forward || from.forward;
    into.external = into.external || from.external;
    if (into.undefinedName.empty())
        into.undefinedName = from.undefinedName;
}

int64_t DateField(int64_t which) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        std::time_t zero = 0;
        localtime_r(&zero, &local);
    }
    switch (which) {
    case 1: return local.tm_sec;
    case 2: return local.tm_min;
    case 3: return local.tm_hour;
    case 4: return local.tm_mday;
    case 5: return local.tm_mon + 1;
    case 6: return local.tm_year % 100;
    }
    return 0;
}

// a, b and c are the first, middle and last operand; a binary operator has
// its operands first and last.
AeResult Calculate(const AeExprNode& n, AeResult a, AeResult b, AeResult c) {
    AeResult r;
    Merge(r, a);
    Merge(r, b);
    Merge(r, c);
    if (n.code == 40034 || n.code == 40035)
        return r; // segment begin and end are the linker's
    bool ternary = n.code == 40023;
    bool unary = !ternary && !n.operands[1] && !n.operands[2];
    if (a.kind == AeResult::String || b.kind == AeResult::String || c.kind == AeResult::String) {
        if ((n.code == 40013 || n.code == 40014) && !unary) {
            auto text = [](const AeResult& x) {
                return x.kind == AeResult::String ? x.text
                                                  : std::string(1, static_cast<char>(x.value.Low()));
            };
            if (a.kind == AeResult::Unsolved || c.kind == AeResult::Unsolved)
                return r;
            bool equal = text(a) == text(c);
            r.kind = AeResult::Integer;
            r.value = AeValue64::FromInt(n.code == 40013 ? equal : !equal);
            return r;
        }
        ReportOnce(42, n.range);
        r.kind = AeResult::Integer;
        return r;
    }
    auto solved = [](const AeResult& x) { return x.kind == AeResult::Integer; };
    if (ternary) {
        if (!solved(a) || !solved(b) || !solved(c))
            return r;
        r.kind = AeResult::Integer;
        r.value = a.value != AeValue64() ? b.value : c.value;
        return r;
    }
    if (unary) {
        if (!solved(a))
            return r;
        int64_t v = a.value.ToInt64();
        int64_t out = 0;
        switch (n.code) {
        case 40008: out = ~v; break;
        case 40012: out = v == 0; break;
        case 40024: out = 0; break;
        case 40025: out = v & 0xFF; break;
        case 40026: out = (v >> 8) & 0xFF; break;
        case 40027: out = (v >> 16) & 0xFF; break;
        case 40028: out = (v >> 24) & 0xFF; break;
        case 40029: out = DateField(v); break;
        case 40030: out = (v >> 16) & 0xFFFF; break;
        case 40032: out = v & 0xFFFF; break;
        case 40037: out = static_cast<int64_t>(0 - static_cast<uint64_t>(v)); break;
        case 40038: out = v; break;
        default:
            AsReportFailure("AeExpression::Calculate",
                            "Unary operator " + std::to_string(n.code) + " not implemented",
                            n.range);
            return r;
        }
        r.kind = AeResult::Integer;
        r.value = AeValue64::FromInt64(out);
        return r;
    }
    if (!solved(a) || !solved(c))
        return r;
    AeValue64 x = a.value, y = c.value;
    AeValue64 out;
    auto flag = [](bool f) { return AeValue64::FromInt(f ? 1 : 0); };
    AeValue64 zero;
    switch (n.code) {
    case 40000: AeValue64::MakeMultiply(out, x, y); break;
    case 40001: AeValue64::MakeDivide(out, x, y); break;
    case 40002: AeValue64::MakeRemainder(out, x, y); break;
    case 40003: AeValue64::MakeAdd(out, x, y); break;
    case 40004: AeValue64::MakeSubtract(out, x, y); break;
    case 40005: AeValue64::MakeOr(out, x, y); break;
    case 40006: AeValue64::MakeXor(out, x, y); break;
    case 40007: AeValue64::MakeAnd(out, x, y); break;
    case 40009: out = flag(x != zero || y != zero); break;
    case 40010: out = flag((x != zero) != (y != zero)); break;
    case 40011: out = flag(x != zero && y != zero); break;
    case 40013: out = flag(x == y); break;
    case 40014: out = flag(x != y); break;
    case 40015: out = flag(x < y); break;
    case 40016: out = flag(x <= y); break;
    case 40017: out = flag(x > y); break;
    case 40018: out = flag(x >= y); break;
    case 40019: out = flag(x.UnsignedGreater(y)); break;
    case 40020: out = flag(x.UnsignedLess(y)); break;
    case 40021:
    case 40022: {
        AeValue64 count = AeValue64::FromUnsigned(y.Low() & 0xFF);
        if (n.code == 40021)
            AeValue64::MakeShiftLeft(out, x, count);
        else
            AeValue64::MakeShiftRight(out, x, count);
        break;
    }
    case 44: out = y; break;
    default:
        AsReportFailure("AeExpression::Calculate",
                        "Binary integer operator " + std::to_string(n.code) + " not implemented",
                        n.range);
        return r;
    }
    r.kind = AeResult::Integer;
    r.value = out;
    return r;
}

AeResult Eval(const AeExprNode* n) {
    if (!n)
        return Unsolved();
    switch (n->kind) {
    case AeExprNode::Empty:
        return Unsolved();
    case AeExprNode::Integer:
        return Integer(n->value);
    case AeExprNode::Float: {
        AeResult r;
        r.kind = AeResult::Float;
        r.floatValue = n->floatValue;
        return r;
    }
    case AeExprNode::String: {
        AeResult r;
        r.kind = AeResult::String;
        r.text = n->text;
        r.doubleQuoted = n->doubleQuoted;
        return r;
    }
    case AeExprNode::Location: {
        if (n->location && n->location->IsPlaced())
            return Integer(n->location->LocationValue());
        AeResult r;
        r.forward = true;
        return r;
    }
    case AeExprNode::Symbol: {
        AcState* state = AcGetState();
        AcSymbolTable* table = state ? state->symbolTable : nullptr;
        AcSymbol* symbol = table ? table->Lookup(n->text) : nullptr;
        AeResult r;
        if (symbol && symbol->kind == AcSymbol::External) {
            r.external = true;
            return r;
        }
        if (!symbol || !symbol->defined || !symbol->value) {
            r.forward = true;
            r.undefinedName = n->text;
            return r;
        }
        if (gDepth > 200) {
            ReportOnce(62, n->range);
            return r;
        }
        ++gDepth;
        AeResult inner = symbol->value->Impl()->Evaluate();
        --gDepth;
        return inner;
    }
    case AeExprNode::Operator:
        return Calculate(*n, Eval(n->operands[0].get()), Eval(n->operands[1].get()),
                         Eval(n->operands[2].get()));
    }
    return Unsolved();
}

bool Small(int64_t v) { return v >= 0 && v <= 9; }

std::string BoundText(const AeValue64& v) {
    if (Small(v.ToInt64()))
        return std::to_string(v.ToInt64());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%x", v.Low());
    return buffer;
}

} // namespace

AeResult AeExpressionImpl::Evaluate() const {
    const AeExpressionImpl* outer = gEvaluating;
    gEvaluating = this;
    AeResult r = Eval(tree.get());
    gEvaluating = outer;
    if (r.kind == AeResult::Integer && integerAsFloat) {
        r.kind = AeResult::Float;
        SsValue f(AsDoubleType());
        f.SetInt64(r.value.Low(), r.value.High());
        r.floatValue = std::make_shared<SsValue>(f);
    }
    return r;
}

bool AeExpressionImpl::CheckLimit(const AeResult& result) {
    if (!limit || result.kind != AeResult::Integer || limit->kind == 0)
        return true;
    const AeValue64& v = result.value;
    bool failed = (limit->kind != 2 && v < limit->minimum) || (limit->kind != 1 && v > limit->maximum);
    if (failed && !limit->reportedOnce && !AsIsQuiet()) {
        limit->reportedOnce = true;
        std::string text;
        if (!limit->text.empty())
            text = "'" + limit->text + "': ";
        text += "Allowed range is ";
        if (Small(limit->minimum.ToInt64()) && Small(limit->maximum.ToInt64()))
            text += std::to_string(limit->minimum.ToInt64()) + " - " +
                    std::to_string(limit->maximum.ToInt64());
        else
            text += BoundText(limit->minimum) + " - " + BoundText(limit->maximum) + " (" +
                    std::to_string(limit->minimum.ToInt64()) + " - " +
                    std::to_string(limit->maximum.ToInt64()) + ")";
        text += ", value is ";
        if (Small(v.ToInt64()))
            text += std::to_string(v.ToInt64());
        else
            text += BoundText(v) + " (" + std::to_string(v.ToInt64()) + ")";
        AsReportAt(AsError, 26, range, text.c_str());
    }
    return !failed;
}

AeExprNodeRef AeExpressionImpl::FromParser(const ApExprNode* p) {
    if (!p)
        return nullptr;
    auto n = std::make_shared<AeExprNode>();
    n->range = AcSourcePos::ToRange(p->position);
    switch (p->kind) {
    case ApExprNode::Empty:
        n->kind = AeExprNode::Empty;
        break;
    case ApExprNode::Symbol:
        n->kind = AeExprNode::Symbol;
        n->text = p->text;
        break;
    case ApExprNode::ConstantInteger:
        n->kind = AeExprNode::Integer;
        n->value = p->value;
        break;
    case ApExprNode::ConstantFloat:
        n->kind = AeExprNode::Float;
        n->floatValue = std::make_shared<SsValue>(*p->floatValue);
        break;
    case ApExprNode::ConstantString:
        n->kind = AeExprNode::String;
        n->text = p->text;
        n->doubleQuoted = p->doubleQuoted;
        break;
    case ApExprNode::Plc:
        n->kind = AeExprNode::Location;
        n->location = p->location;
        break;
    case ApExprNode::Operator:
        n->kind = AeExprNode::Operator;
        n->code = p->code;
        for (int i = 0; i < 3; ++i)
            n->operands[i] = FromParser(p->operands[i]);
        break;
    }
    return n;
}

AeExprNodeRef AeExpressionImpl::MakeInteger(const AeValue64& value, const DiSourceRange& range) {
    auto n = std::make_shared<AeExprNode>();
    n->kind = AeExprNode::Integer;
    n->value = value;
    n->range = range;
    return n;
}

AeExprNodeRef AeExpressionImpl::MakeOperator(int code, AeExprNodeRef a, AeExprNodeRef b,
                                             const DiSourceRange& range) {
    auto n = std::make_shared<AeExprNode>();
    n->kind = AeExprNode::Operator;
    n->code = code;
    n->operands[0] = std::move(a);
    n->operands[2] = std::move(b);
    n->range = range;
    return n;
}

std::string AeExpressionImpl::Text(const AeExprNode* n) {
    if (!n)
        return "-";
    switch (n->kind) {
    case AeExprNode::Empty: return "empty";
    case AeExprNode::Integer: return std::to_string(n->value.ToInt64());
    case AeExprNode::Float: {
        char buffer[64];
        return n->floatValue->ToDecimalString(buffer, sizeof buffer);
    }
    case AeExprNode::String: return (n->doubleQuoted ? "\"" : "'") + n->text + (n->doubleQuoted ? "\"" : "'");
    case AeExprNode::Symbol: return n->text;
    case AeExprNode::Location: return "$";
    case AeExprNode::Operator: {
        std::string text = std::to_string(n->code) + "(";
        bool first = true;
        for (const auto& o : n->operands) {
            if (!o)
                continue;
            if (!first)
                text += ", ";
            text += Text(o.get());
            first = false;
        }
        return text + ")";
    }
    }
    return "?";
}
