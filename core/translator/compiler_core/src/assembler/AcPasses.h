#pragma once
// The placement and encoding passes over one run's items.

#include "assembler/AeValue64.h"

#include <cstdint>
#include <string>
#include <vector>

class AcInstruction;
class OgAsmSource;

// Places every instruction item of the state's list from start on, sizes,
// checks and encodes it; returns the total of the items' byte counts.
AeValue64 AcSizePass(OgAsmSource& source, const AeValue64& start);
// Only places and sizes the items, for a pass whose bytes nobody reads.
void AcPlacePass(const AeValue64& start);
// The same, appending each item's bytes and list line.
AeValue64 AcEncodePass(std::vector<uint8_t>& bytes, std::string& listText, int segment,
                       const AeValue64& start);
// One prepared item.
void AcEncodeItem(AcInstruction& item, std::vector<uint8_t>& bytes, std::string& listText);
int AcSizeItem(AcInstruction& item);
