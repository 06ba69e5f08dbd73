#pragma once
// Stand-in: the writer of the ELF object module is not built yet; making
// one reports that as an internal error.

#include "output/OgStandInFilter.h"

#include <ostream>

class OgElfModule : public OgStandInFilter {
public:
    explicit OgElfModule(std::ostream& stream);
    // Places a segment part before the module's events.
    void PlacePart(OgSegmentPart*) {}
};
