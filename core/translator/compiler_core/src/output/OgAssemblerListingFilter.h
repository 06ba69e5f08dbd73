#pragma once
// Stand-in: the assembler-source writer is not built yet; making
// one reports that as an internal error.

#include "output/OgStandInFilter.h"

#include <ostream>

class OgAssemblerListingFilter : public OgStandInFilter {
public:
    explicit OgAssemblerListingFilter(std::ostream& stream);
};
