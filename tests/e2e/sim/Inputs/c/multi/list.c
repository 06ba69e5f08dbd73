/*
 * Adds either its own helper's 2 or the shared total to hits.
 */
#include "shapes.h"

int hits;

static int helper(void) { return 2; }

int list_sum(void) { return helper() + hits; }

int list_hits(void) { return hits + total; }
