#pragma once
// Stand-in: the compiler list file is not built yet; making
// one reports that as an internal error.

#include "output/OgStandInFilter.h"

#include <ostream>

class OgCompilerListingFilter : public OgStandInFilter {
public:
    explicit OgCompilerListingFilter(std::ostream& stream);
};
