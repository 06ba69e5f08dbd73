#include "parser/qor/lexical.h"

a_source_position curr_token_position = {0, 0};
