#pragma once
// Small helpers shared by the list files and the ordering of segment parts.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

// The text with each tab replaced by blanks up to the next stop; stops lie
// every 8 columns from the start of the text.
std::string OgExpandTabs(const std::string& text);

// The order of positions in which no position comes after every other one.
bool OgPositionLess(const DiSourcePosition& a, const DiSourcePosition& b);

// The value in lower-case hexadecimal digits, without leading zeros.
std::string OgHex(uint32_t value);
