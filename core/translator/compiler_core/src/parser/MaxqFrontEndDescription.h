#pragma once

// The MAXQ target's description of itself to the front end.
//
// Only the floating scalar types are here so far; the rest of the description
// (integer and pointer types, memory attributes, keywords, macros) is not
// built yet.

class SsFloatType;

// The floating type of a MAXQ parst: 9 the 32-bit format, 10 the 64-bit one.
// Made once per process.
const SsFloatType* MaxqFloatType(int parst);
