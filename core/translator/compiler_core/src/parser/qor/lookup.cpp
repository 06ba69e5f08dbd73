#include "parser/qor/lookup.h"

// Lookup keeps no tables of its own yet: it comes with the lookup code.
void lookup_one_time_init() {}
