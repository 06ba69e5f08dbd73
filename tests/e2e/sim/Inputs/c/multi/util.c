/*
 * Defines the shared total, starting at 5, and multiplies a point's two members.
 */
#include "shapes.h"

int total = 5;

int area(const struct pt *p) { return p->x * p->y; }

int never_called(void) { return 42; }
