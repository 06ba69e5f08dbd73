#include "assembler/AoPelix.h"

#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AsMessages.h"

namespace {

// Whether the solved value still holds a relocatable constant.
bool HoldsRelocatable(const AeExprNode* node) {
    if (!node)
        return false;
    AeExprConstant* c = const_cast<AeExprNode*>(node)->AsConstant();
    if (c && c->mSegmentMode != 0)
        return true;
    return HoldsRelocatable(node->mLeft) || HoldsRelocatable(node->mMiddle) ||
           HoldsRelocatable(node->mRight);
}

} // namespace

void AoPelix::DumpExpression(AeExpression& value, int width, const AeExpression&,
                             std::vector<uint8_t>& bytes) {
    AeValue64 v;
    AcState* state = AcGetState();
    AeExpressionImpl* impl = value.Impl();
    impl->Solve(false, false);
    bool relocation = impl->mSolveState != 2 && impl->mWork &&
                      ((impl->GetExpressionProperties() & 1) || HoldsRelocatable(impl->mWork));
    if (relocation && state->mode == 2 && !AsIsQuiet()) {
        AsReportFailure("AoPelix::DumpExpression",
                        "relocatable and external values are not written yet",
                        value.GetSourceRange());
    } else if (value.Validate(AeExpression::Absolute, 1)) {
        if (value.IsString())
            AsReportAt(AsError, 42, value.GetSourceRange());
        else
            value.Value(v);
    }
    uint64_t pattern = v.ToUnsigned64();
    int count = width / 8;
    bool little = state->settings.littleEndian != 0;
    for (int i = 0; i < count; ++i) {
        int shift = little ? i : count - 1 - i;
        bytes.push_back(static_cast<uint8_t>(pattern >> (8 * shift)));
    }
}

std::string AoPelix::HexText(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
