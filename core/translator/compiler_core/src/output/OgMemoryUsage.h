#pragma once

#include "output/OgSetupAccessor.h"

#include <cstdint>
#include <string>
#include <vector>

class OgSegmentPartConcrete;
class OgSettingsConcrete;
struct OgListingHeader;
struct OgModuleRecord;

// A number with a blank between each group of three digits: 1 234 567.
std::string OgGroupedNumber(uint64_t number);

// One line per memory type: the plain total and the shared total of the weak
// parts; "0 bytes of memory" for a module without contents.
std::vector<std::string> OgMemoryUsageLines(const std::vector<OgSegmentPartConcrete*>& parts,
                                            const OgSetupAccessor::MemoryUsageCustomizer& units);

// One line per segment name with a size.
std::vector<std::string> OgSegmentUsageLines(const std::vector<OgSegmentPartConcrete*>& parts,
                                             const OgSetupAccessor::MemoryUsageCustomizer& units);

// The title, option and footer lines of a list file's header, with the MISRA C
// rule summary of the module and the list file's name.
void OgFillListingHeader(OgListingHeader& header, const OgSettingsConcrete& settings,
                         const std::string& listFileName, const OgModuleRecord& module);
