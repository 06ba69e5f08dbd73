#include "optimizer/TGoTargetControl.h"

#include "parser/qor_specific/PaTypeQor.h"

namespace {

using K = GoBackEndKinds;

// The pointer class of the plain data pointer.
constexpr uint16_t kDataPointerClass = 18;

// The stored value's constant part: its second operand, or the second
// operand of that.
bool StoredConstantAccepted(GoCvmAdapter value) {
    if (!value.HasOp2())
        return true;
    GoCvmAdapter constant = value.Op2(false);
    if (constant.Kind() != K::kConstant) {
        if (!constant.HasOp2())
            return true;
        constant = constant.Op2(false);
        if (constant.Kind() != K::kConstant)
            return true;
    }
    auto c = static_cast<int32_t>(constant.Constant(0));
    if ((c >= 1 && c <= 128) || (c >= -128 && c <= -1))
        return true;
    return (c & 0xFF) != 0;
}

} // namespace

bool TGoTargetControl::AcceptsExpression(int32_t kind, GoCvmAdapter node) {
    if (kind == K::kBitFieldStore && node.HasOp1() && node.HasOp2()) {
        PaType* addressType = node.Op1(true).Type();
        if (addressType && addressType->Parst() == kDataPointerClass)
            return StoredConstantAccepted(node.Op2(false));
    }
    return GoTargetControl::AcceptsExpression(kind, node);
}

bool TGoTargetControl::RewriteQuery(GoCvmAdapter, PaSymbol*&, PaType*&, int&, int&, int&,
                                    uint8_t&) {
    return false;
}

bool TGoTargetControl::IsCheapMulDiv(GoCvmAdapter node) {
    PaType* type = node.Type();
    if ((node.Kind() == K::kMul || node.Kind() == K::kDiv) && type && type->AsInteger())
        return node.Op2(false).Constant(0) < 9;
    return GoTargetControl::IsCheapMulDiv(node);
}

bool TGoTargetControl::AcceptsNarrowType(GoCvmAdapter, PaType* type) {
    uint16_t typeClass = type ? type->Parst() : 0;
    return typeClass != 1 && typeClass != 2;
}

bool TGoTargetControl::Query27(uintptr_t, PaType* type) {
    PaType* data = type ? type->AsData() : nullptr;
    return !data || data->Size() >= 16;
}

bool TGoTargetControl::PrefersNarrowerCounter(PaType* type) {
    return type && type->Size() >= 2;
}
