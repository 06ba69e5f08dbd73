#pragma once

#include "parser/DiSourcePosition.h"
#include "parser/qor/fe_common.h"

// Conversions between the front end's positions and DiSourcePosition.
DiSourcePosition ToDiSourcePosition(const a_source_position* position);
DiSourceRange ToDiSourceRange(const a_source_position* start, const a_source_position* end);
a_source_position ToFrontEndPosition(const DiSourcePosition& position);
