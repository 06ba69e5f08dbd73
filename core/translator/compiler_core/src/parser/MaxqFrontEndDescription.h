#pragma once

// The MAXQ target's description of itself to the front end: its C types,
// memories, extended keywords, predefined macros and target control, for the
// selected core, data model and code model.

#include <cstdint>

class SsIntegralType;
class SsFloatType;
class SsPlainPointerType;
class PaSetupAccessor;
class TaTargetConfig;
struct TaMemoryAttributeTable;

// The integral type of a MAXQ integer parst (1 to 8): 8, 16, 32 or 64 bits,
// signed for odd parsts. Made once per process.
const SsIntegralType* MaxqScalarType(int parst);
// The floating type of a MAXQ parst: 9 the 32-bit format, 10 the 64-bit one.
const SsFloatType* MaxqFloatType(int parst);
// The pointer type of a MAXQ pointer parst (one object per parst).
const SsPlainPointerType* MaxqPointerType(int parst);

// The table of default memories and pointer conversions that the back end's
// target control reads.
const TaMemoryAttributeTable& MaxqMemoryTable();

// Describes the target to the front end through the parser's description.
void MakeMaxqFrontEndDescription(const TaTargetConfig& config, PaSetupAccessor& accessor);
