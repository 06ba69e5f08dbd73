#pragma once

#include "parser/qor/fe_common.h"

// Position of the current token; diagnostics without an explicit position use it.
extern a_source_position curr_token_position;
