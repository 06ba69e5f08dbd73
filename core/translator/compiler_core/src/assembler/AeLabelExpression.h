#pragma once

#include "assembler/AeExpression.h"

// The address of a label or an item: a constant whose value, segment and
// label attributes are set as the item is placed.
class AeLabelExpression : public AeExpression {
public:
    AeLabelExpression();
    AeLabelExpression(const AeValue64& value, const DiSourceRange& range);
    AeLabelExpression(int32_t value, const DiSourceRange& range);
    AeLabelExpression(const AeLabelExpression&) = delete;
    AeLabelExpression& operator=(const AeLabelExpression&) = delete;

    void SetLocationValue(const AeValue64& value) { SetConstantValue(value); }
    AeValue64 LocationValue() const;
};
