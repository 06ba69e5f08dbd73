/*
 * Collects the object code of one item and keeps the position within it. Data turns a
 * floating-point constant into its bit pattern and passes other values on as they are; Dump then
 * tries the output without a location and builds one only if that fails. The offset moves on after
 * the field is written, because a relocated field needs its own starting offset.
 */
#include "assembler/AoStream.h"

#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AoPelix.h"
#include "assembler/AsMessages.h"
#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsValue.h"

AoStream::AoStream() : bytes_(new std::vector<uint8_t>) {}

AoStream::~AoStream() { delete bytes_; }

// The base stays set; only the bytes and the two counters start afresh. References obtained from
// Bytes() before this call are no longer valid.
void AoStream::Reset() {
    delete bytes_;
    bytes_ = new std::vector<uint8_t>;
    offset_ = 0;
    count_ = 0;
}

namespace {

const SsAbstractType* Int32Type() {
    static const SsIntegralType type(32, true);
    return &type;
}

const SsAbstractType* Float32Type() {
    static const SsFloatType type(32, 8, true, SsFloatType::RoundToNearest);
    return &type;
}

SsValue Double(const char* text) { return SsValue::FromText(AsDoubleType(), text); }

} // namespace

void AoStream::Dump(AoPelix* output, AeExpression& value, int width) {
    if (output->DumpWithoutLocation(value, width, *bytes_))
        return;
    // The field's location: the item's location (relative to its segment
    // when the item lies in one) plus the offset of the field.
    AeExpression location(AeValue64::FromInt64(offset_), DiSourceRange());
    if (base_) {
        location = *base_;
        if (offset_ != 0)
            location.AddWith(AeExpression(AeValue64::FromInt64(offset_), DiSourceRange()));
        location.Solve(0, 0);
    }
    output->DumpExpression(value, width, location, *bytes_);
}

void AoStream::Data(int width, AeExpression& value) {
    AoPelix* output = AcGetState()->objectOutput;
    if (value.Validate(AeExpression::Absolute, 0) && value.IsFloat()) {
        DiSourceRange range = value.GetSourceRange();
        SsValue v = value.FloatValue();
        AeValue64 pattern;
        // Kind 1 is a signed fraction, scaled by 2 to the power width - 1: 0.5 in 16 bits becomes
        // 16384, or 0x4000.
        if (value.FloatKind() == 1) {
            if (width > 32)
                AsReportFailure("AoStream::Data",
                                std::to_string(width) + "-bit fractional not implemented", range);
            // 1.0 itself has no representation, as in 16 bits it would scale to 32768, one above
            // the signed maximum. -1.0 does fit, so the lower test is strict.
            if (v >= Double("1.0")) {
                AsReportAt(AsWarning, 72, range, ">= 1.0");
                v = Double("0.9999999999");
            }
            if (v < Double("-1.0")) {
                AsReportAt(AsWarning, 72, range, "< -1.0");
                v = Double("-1.0");
            }
            SsValue scale(AsDoubleType());
            // SetInt64 takes the scale as its low and high words; the mask keeps the shift count
            // within 0 to 63.
            scale.SetInt64(static_cast<uint32_t>(uint64_t{1} << ((width - 1) & 63)),
                           static_cast<uint32_t>((uint64_t{1} << ((width - 1) & 63)) >> 32));
            v.MulAssign(scale);
            SsValue integer(Int32Type());
            integer.CastAssign(v);
            pattern = AeValue64::FromInt(static_cast<int32_t>(integer.ToWord(0)));
        } else if (width == 32) {
            SsValue single(Float32Type());
            single.CastAssign(v);
            uint8_t image[4];
            single.ToBytes(image);
            // The image is put together with its first byte as the most significant, as in the
            // 64-bit case below.
            uint32_t word = (uint32_t{image[0]} << 24) | (uint32_t{image[1]} << 16) |
                            (uint32_t{image[2]} << 8) | image[3];
            pattern = AeValue64::FromUnsigned(word);
        } else {
            uint8_t image[8];
            v.ToBytes(image);
            uint64_t bits = 0;
            for (uint8_t b : image)
                bits = (bits << 8) | b;
            pattern = AeValue64::FromWords(static_cast<uint32_t>(bits),
                                           static_cast<uint32_t>(bits >> 32));
        }
        // The pattern goes on as an integer constant, so the target's byte order is applied once,
        // in the literal path of the output.
        AeExpression constant(pattern, range);
        constant.Solve(0, 0);
        Dump(output, constant, width);
    } else {
        Dump(output, value, width);
    }
    offset_ += width / 8;
    count_ += width / 8;
}

void AoStream::FillData(AeExpression& count, int width, AeExpression& value) {
    if (!count.Validate(AeExpression::Absolute | AeExpression::NotForward |
                            AeExpression::NotExternal,
                        0))
        AsReportFailure("AoStream::FillData", "Count expression must be solved and absolute",
                        count.GetSourceRange());
    AeValue64 n;
    count.Value(n);
    // A zero or negative count writes nothing. Each copy goes through Data anew, because a
    // relocated value may depend on the offset of its field.
    for (AeValue64 i; i < n; i += AeValue64::FromInt(1))
        Data(width, value);
}
