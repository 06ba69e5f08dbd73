#include "parser/qor/fe_init.h"

int front_end_error_count = 0;
