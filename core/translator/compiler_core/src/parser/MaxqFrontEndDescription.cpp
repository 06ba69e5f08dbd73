#include "parser/MaxqFrontEndDescription.h"

#include "optimizer/SsFloatType.h"
#include "util/GeCheck.h"

const SsFloatType* MaxqFloatType(int parst) {
    static const SsFloatType single(32, 8, true, SsFloatType::RoundToNearest);
    static const SsFloatType double_(64, 11, true, SsFloatType::RoundToNearest);
    if (parst == 10)
        return &double_;
    GeCheck(parst == 9, "Illegal type");
    return &single;
}
