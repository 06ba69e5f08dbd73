// The query forms through which the adapters describe their expressions to
// the target: the conditional-expression form answers the select, minimum,
// maximum and absolute-value questions, the boolean form the shift weight.

#pragma once

#include "optimizer/GoCvmAdapter.h"

class GoCvmAdapterQMarkQuery : public GoCvmAdapterQuery {
public:
    using GoCvmAdapterQuery::GoCvmAdapterQuery;

    // A comparison selecting 1 and 0 (inverted 0) or 0 and 1 (inverted 1).
    bool IsBooleanSelect(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                         uint8_t& inverted) override;
    bool IsMinimum(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse) override;
    bool IsMaximum(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse) override;
    // x < 0 ? -x : x (form 2) and x >= 0 ? x : -x (form 1), also against 1.
    bool IsAbsolute(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                    int& form) override;
};

class GoCvmAdapterBoolQuery : public GoCvmAdapterQuery {
public:
    using GoCvmAdapterQuery::GoCvmAdapterQuery;

    // The largest constant shift count in the expression; 999 when a shift
    // count is not constant; 0 without shifts.
    int ShiftWeight(GoCvmAdapter expression) override;
};

// 0 none, 1 minimum, 2 maximum.
int GoIsMinMaxSelect(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse);
