/*
 * Answers questions about a parst by number ranges alone, without a type object. Integers come in
 * signed and unsigned pairs, which the conversions and the sign test use through odd and even.
 */
#include "backend/BeParst.h"

#include "util/GeCheck.h"

int32_t ParstSize(int32_t parst) {
    switch (parst) {
    case 1: case 2: case 25: case 26:
        return 1;
    case 3: case 4: case 18: case 20: case 21: case 22: case 27: case 28: case 29: case 30:
        return 2;
    case 5: case 6: case 9:
        return 4;
    case 7: case 8: case 10:
        return 8;
    case 15:
        return 0;
    default:
        GeCheck(false, "Unexpected basic type to size.");
        return -1;
    }
}

int32_t ParstSizeInBits(int32_t parst) {
    // Void gives 0 bits, and the -1 of an unknown parst becomes -8.
    return ParstSize(parst) * 8;
}

bool ParstIsInteger(int32_t parst) {
    return parst >= 1 && parst <= 8;
}

bool ParstIsFloat(int32_t parst) {
    return parst == 9 || parst == 10;
}

bool ParstIsPointer(int32_t parst) {
    return parst == 18 || (parst >= 20 && parst <= 22) || (parst >= 25 && parst <= 30);
}

bool ParstIsIntPointer(int32_t parst) {
    return parst == 26 || parst == 28 || parst == 30;
}

bool ParstIsScalar(int32_t parst) {
    return ParstIsInteger(parst) || ParstIsFloat(parst) || ParstIsPointer(parst);
}

int32_t ParstToUnsigned(int32_t parst) {
    // Rounds up to the even member of the pair: 5 gives 6 / 2 * 2 = 6, and 6 gives 7 / 2 * 2 = 6.
    return ParstIsInteger(parst) ? (parst + 1) / 2 * 2 : 31;
}

int32_t ParstToSigned(int32_t parst) {
    // One below the unsigned partner: both 5 and 6 give 5.
    return ParstIsInteger(parst) ? (parst + 1) / 2 * 2 - 1 : 31;
}

bool ParstIsSigned(int32_t parst) {
    // Pointers must be sorted out first, or they would run into the check below, as floats and
    // void do.
    if (ParstIsPointer(parst))
        return false;
    if (ParstIsInteger(parst))
        return parst % 2 != 0;
    GeCheck(false, "Unexpected non-integer type.");
    return false;
}
