#pragma once

// Value-number services of the MAXQ code generator: the sum and difference of
// two 16-bit immediates folded into one value, and the replacement of one
// value by another inside a value.

#include "lowlevel/flow/EctValueNumber.h"

// a + b in 16 bits. A constant b that is negative as a 16-bit number is
// subtracted, so that an address minus a small number stays readable.
EctValueNumberRef TaValueAdd16(const EctValueNumberRef& a, const EctValueNumberRef& b);
// a - b in 16 bits, the mirror image of TaValueAdd16.
EctValueNumberRef TaValueSub16(const EctValueNumberRef& a, const EctValueNumberRef& b);
// v with every occurrence of `pattern` replaced by `replacement`; v itself
// (the same value number) when nothing changes or when the operator that
// would have to be rebuilt has no rebuild rule.
EctValueNumberRef TaValueSubstitute(const EctValueNumberRef& v, const EctValueNumberRef& pattern,
                                    const EctValueNumberRef& replacement);
bool TaValueHasFirstOperand(const EctValueNumberRef& v);
bool TaValueHasSecondOperand(const EctValueNumberRef& v);
