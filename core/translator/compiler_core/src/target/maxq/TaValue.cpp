#include "target/maxq/TaValue.h"

#include <unordered_map>
#include <vector>

namespace {

using Vc = EctValueConstants;

EctValueNumberRef Const(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// The constant's low word as a signed 16-bit number.
int32_t Signed16(const EctValueNumberRef& constant) {
    return static_cast<int16_t>(static_cast<uint16_t>(constant->GetConstant() & 0xFFFF));
}

// Rebuilds v's operator over new operands; v itself when the operator has no
// rebuild rule.
EctValueNumberRef Rebuild(const EctValueNumberRef& v, const EctValueNumberRef& x,
                          const EctValueNumberRef& y) {
    int32_t op = v->GetOperator();
    switch (op) {
    case Vc::OpNot:
    case Vc::OpInv:
    case Vc::OpNeg:
        return EctValueNumber::Create(op, x);
    case Vc::OpAsr:
        return EctValueNumber::CreateBinaryWidth(op, 16, x, y);
    case Vc::OpMul:
    case Vc::OpDiv:
    case Vc::OpMod:
    case Vc::OpAdd:
    case Vc::OpSub:
    case Vc::OpLsl:
    case Vc::OpLsr:
    case Vc::OpGt:
    case Vc::OpGe:
    case Vc::OpLt:
    case Vc::OpLe:
    case Vc::OpEq:
    case Vc::OpNe:
    case Vc::OpAnd:
    case Vc::OpXor:
    case Vc::OpIor:
    case Vc::OpBracketAdd:
    case Vc::OpBracketSub:
    case Vc::OpBracketMul:
    case Vc::OpSatShift:
    case Vc::OpLogicShift:
    case Vc::OpArithShift:
        return EctValueNumber::CreateBinary(op, x, y);
    default:
        return v;
    }
}

} // namespace

EctValueNumberRef TaValueAdd16(const EctValueNumberRef& a, const EctValueNumberRef& b) {
    if (a.IsConstant() || !b.IsConstant())
        return a.Add(b).And(Const(0xFFFF));
    int32_t k = Signed16(b);
    if (k < 0)
        return a.Sub(Const(static_cast<uint64_t>(-k)));
    return a.Add(b);
}

EctValueNumberRef TaValueSub16(const EctValueNumberRef& a, const EctValueNumberRef& b) {
    if (a.IsConstant() || !b.IsConstant())
        return a.Sub(b).And(Const(0xFFFF));
    int32_t k = Signed16(b);
    if (k < 0)
        return a.Add(Const(static_cast<uint64_t>(-k)));
    return a.Sub(b);
}

bool TaValueHasFirstOperand(const EctValueNumberRef& v) {
    if (!v || v.IsConstant() || v.IsLocation() || v.IsUnknown() || !v->IsExpression())
        return false;
    return v->GetOperator() != Vc::OpConstant;
}

bool TaValueHasSecondOperand(const EctValueNumberRef& v) {
    if (!v || v.IsConstant() || v.IsLocation() || v.IsUnknown() || !v->IsExpression())
        return false;
    int32_t op = v->GetOperator();
    return op < 0 || (op > Vc::OpNeg && op != Vc::OpConstant);
}

// Bottom-up over the operand graph with an explicit stack, so that deep
// values cannot exhaust the call stack; shared operands are visited once.
EctValueNumberRef TaValueSubstitute(const EctValueNumberRef& v, const EctValueNumberRef& pattern,
                                    const EctValueNumberRef& replacement) {
    if (!v)
        return EctValueNumberRef();
    std::unordered_map<uint32_t, EctValueNumberRef> done; // by creation serial
    auto isPattern = [&](const EctValueNumberRef& n) {
        return n.IsUnknown() == pattern.IsUnknown() && EctValueNumberRef::IsSame(n, pattern);
    };
    auto result = [&](const EctValueNumberRef& n) -> EctValueNumberRef {
        if (!n)
            return n;
        if (isPattern(n))
            return replacement;
        auto found = done.find(n->Serial());
        return found == done.end() ? n : found->second;
    };
    std::vector<std::pair<EctValueNumberRef, bool>> pending{{v, false}};
    while (!pending.empty()) {
        auto [n, operandsDone] = pending.back();
        pending.pop_back();
        if (!n || done.count(n->Serial()) || isPattern(n))
            continue;
        bool hasFirst = TaValueHasFirstOperand(n);
        bool hasSecond = TaValueHasSecondOperand(n);
        if (!operandsDone) {
            pending.push_back({n, true});
            if (hasSecond)
                pending.push_back({n.GetSecondOperand(), false});
            if (hasFirst)
                pending.push_back({n.GetFirstOperand(), false});
            continue;
        }
        EctValueNumberRef x, y;
        bool same = true;
        if (hasFirst) {
            EctValueNumberRef first = n.GetFirstOperand();
            x = result(first);
            same = same && x.Get() == first.Get();
        }
        if (hasSecond) {
            EctValueNumberRef second = n.GetSecondOperand();
            y = result(second);
            same = same && y.Get() == second.Get();
        }
        done.emplace(n->Serial(), same ? n : Rebuild(n, x, y));
    }
    return result(v);
}
