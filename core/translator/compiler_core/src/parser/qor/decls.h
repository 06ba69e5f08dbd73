#pragma once

// Declarations. Only the entry point of a translation unit's parse exists so
// far.

// Parses the translation unit from its first token to its end.
void translation_unit();
