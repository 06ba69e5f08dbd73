#pragma once
// Stand-in: the line filters of the assembler listing and of the compiler list
// file are not built yet; this is the interface they implement.

#include <cstdint>
#include <ostream>
#include <string>

class DiFile;

// Lays out single lines of a list file.
class OgListingFilter {
public:
    virtual ~OgListingFilter() = default;
    virtual void ListSourceLine(std::ostream& os, const std::string& text, DiFile* file,
                                uint32_t line) = 0;
    virtual void ListMarkerLine(std::ostream& os, const std::string& text) = 0;
};
