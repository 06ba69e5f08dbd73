/* Compiled together with list.c and util.c into one object: the globals that
   util.c defines are the ones main.c uses, "hits" is one variable in main.c
   and list.c, and each file keeps its own static helper. */
#include "shapes.h"

int hits;

static int helper(void) { return 1; }

int main(void) {
    struct pt p = {2, 3};
    hits = helper();
    if (area(&p) != 6)
        return 1;
    if (total != 5)
        return 2;
    if (list_sum() != 2 + 1)
        return 3;
    total = 7;
    if (list_hits() != 1 + 7)
        return 4;
    return 0;
}
