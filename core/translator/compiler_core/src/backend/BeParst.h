#pragma once

// Queries over the parameter-storage class numbers (parsts) of MAXQ types:
// 1 to 8 the integers of 1, 1, 2, 2, 4, 4, 8 and 8 bytes (odd ones signed),
// 9 and 10 the floats of 4 and 8 bytes, 15 void, and the pointer parsts 18
// (__io), 20 to 22 (code) and 25 to 30 (data; 26, 28 and 30 hold word
// addresses).

#include <cstdint>

// The size in bytes; "Unexpected basic type to size." and -1 for a parst of
// no basic type.
int32_t ParstSize(int32_t parst);
int32_t ParstSizeInBits(int32_t parst);
bool ParstIsInteger(int32_t parst);
bool ParstIsFloat(int32_t parst);
bool ParstIsPointer(int32_t parst);
bool ParstIsIntPointer(int32_t parst);
bool ParstIsScalar(int32_t parst);
// The unsigned or signed integer parst of the same size; 31 for others.
int32_t ParstToUnsigned(int32_t parst);
int32_t ParstToSigned(int32_t parst);
// False for pointers; "Unexpected non-integer type." for non-integers.
bool ParstIsSigned(int32_t parst);
