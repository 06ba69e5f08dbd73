#pragma once
// Stand-in: the writer of the Pelix object module is not built yet; making
// one reports that as an internal error.

#include "output/OgStandInFilter.h"

#include <ostream>

class OgPelixModule : public OgStandInFilter {
public:
    explicit OgPelixModule(std::ostream& stream);
};
