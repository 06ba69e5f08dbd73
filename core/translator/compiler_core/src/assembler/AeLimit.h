#pragma once
// Range checks attached to expression nodes.

#include "assembler/AcPoolObject.h"
#include "assembler/AeExpression.h"
#include "assembler/AeValue64.h"
#include "parser/DiSourcePosition.h"
#include "util/GeRcObject.h"

#include <memory>
#include <string>
#include <cstdint>
#include <vector>

class AcState;
class AeExpression;
class AeExpressionImpl;

// A range check: kind 0 none, 1 minimum only, 2 maximum only, 3 both.
class AeLimit : public GeRcObjectShare, public AcPoolObject<AeLimit> {
public:
    AeLimit(int32_t kind, const AeExpression& minimum, const AeExpression& maximum,
            const DiSourceRange& range);
    AeLimit(int32_t kind, const AeExpression& minimum, const AeExpression& maximum,
            const std::string& message, const DiSourceRange& range);
    ~AeLimit() override;

    // True when the value passes, or when the bounds are not known yet.
    bool Check(const AeValue64& value, bool report);
    // Hands the check to the object output instead of deciding it (location:
    // the field's location, or none for a bare program).
    void Report(const AeExpression* location, std::vector<uint8_t>& bytes);
    // The text of a failure report.
    std::string FailureText(const AeValue64& value) const;

    int32_t mKind;
    AeExpression mMin;
    AeExpression mMax;
    std::string mMessage;
    uint8_t mChecked = 0;
    uint8_t mReportedOnce = 0;
    AcState* mState;
    DiSourceRange mRange;

private:
    // Solves both bounds against the current symbol values.
    void SolveBounds();
};

