/*
 * Turns backtrace row calls into call frame rules on a target row builder. Most calls map to one
 * rule directly; a resource's value goes through a short-lived converter that picks the rule by
 * the kind of the value. The alignment direction and the sign of an offset together decide whether
 * a rule is written directly or as an expression. The table exporter also keeps a running address
 * and opens a new row whenever it moves.
 */
#include "cfi/BtRowExporter.h"

#include "console/MsConsole.h"

#include <string>

void BtRowExporter::SetValid(bool valid) {
    if (valid)
        target_.Valid();
    else
        target_.Invalid();
}

// An offset against the direction of the data alignment cannot be written
// directly: it becomes an expression.
void BtRowExporter::SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) {
    // With positive alignment an offset of 16 gives a direct rule and -16 gives register plus
    // literal -16; an offset of 0 is direct in both directions.
    if ((positive_ && offset < 0) || (!positive_ && offset > 0))
        target_.CfaExpression(cfa, OgLocationExpr::MakeBinaryOp(
                                       OgLocationExpr::kAdd, OgLocationExprRef::MakeRegister(resource),
                                       OgLocationExprRef::MakeLiteral(offset)));
    else
        target_.Cfa(cfa, resource, offset);
}

void BtRowExporter::SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) {
    target_.CfaExpression(cfa, expression);
}

void BtRowExporter::SetUndefined(CfiNameRef resource) {
    target_.Undefined(resource);
}

void BtRowExporter::SetValue(CfiNameRef resource, const BtValue* value) {
    BtRowConverter(target_, positive_).Convert(resource, value);
}

void BtRowExporter::SetConcat(CfiNameRef resource) {
    target_.Concat(resource);
}

void BtTableExporter::Advance(uint32_t delta) {
    address_ += delta;
    if (delta != 0)
        table_.StartRow(address_);
}

void BtRowConverter::Convert(CfiNameRef resource, const BtValue* value) {
    // A null value is reported and leaves the resource without a rule.
    if (!value) {
        MsInternalError("BtRowConverter - unexpected value: ");
        return;
    }
    if (value->IsCell()) {
        switch (value->kind) {
        case BtValue::ResourceCell:
            target_.ResourceRule(resource, value->name);
            return;
        case BtValue::FrameCell: {
            int32_t k = value->offset;
            // A frame-cell offset in the direction of the data alignment
            // cannot be written directly: a load from the frame address.
            if ((positive_ && k > 0) || (!positive_ && k < 0)) {
                // The size is in bits and is rounded up to whole bytes, so 12 bits load 2 bytes.
                uint8_t bytes = static_cast<uint8_t>((resource.GetSize() + 7) / 8);
                OgLocationExprRef address = OgLocationExpr::MakeBinaryOp(
                    OgLocationExpr::kAdd, OgLocationExprRef::MakeFrameAddress(value->base),
                    OgLocationExprRef::MakeLiteral(k));
                target_.ExpressionRule(resource,
                                       OgLocationExpr::MakeLoad(address, bytes,
                                                                value->base.GetCfaSegmentKind()));
            } else {
                target_.Frame(resource, value->base, k);
            }
            return;
        }
        case BtValue::Hideout:
            target_.Undefined(resource);
            return;
        default:
            MsInternalError(("BtRowConverter - unexpected cell: " + value->ToString()).c_str());
            return;
        }
    }
    // Both kinds carry a ready expression, so the alignment direction plays no part here.
    if (value->IsCellPlusOffset() || value->IsExpression()) {
        target_.ExpressionRule(resource, value->expression);
        return;
    }
    MsInternalError(("BtRowConverter - unexpected value: " + value->ToString()).c_str());
}
