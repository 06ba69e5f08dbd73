#pragma once

#include "assembler/AeExpression.h"

// The address of an item: a segment part and an offset in it, set by the
// placement passes.
class AeLabelExpression : public AeExpression {
public:
    AeLabelExpression();
    AeLabelExpression(const AeLabelExpression&) = delete;
    AeLabelExpression& operator=(const AeLabelExpression&) = delete;

    void SetLocationValue(const AeValue64& value) {
        value_ = value;
        placed_ = true;
    }
    const AeValue64& LocationValue() const { return value_; }
    bool IsPlaced() const { return placed_; }
    void SetSegmentPart(int part) { segmentPart_ = part; }
    int SegmentPart() const { return segmentPart_; }

private:
    AeValue64 value_;
    bool placed_ = false;
    int segmentPart_ = -1;
};
