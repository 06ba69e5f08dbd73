/* Typedefs of unnamed types shared through cells.h with cells-b.c. */
#include "cells.h"

int main(void) {
    Cell local[2];
    Split s;
    local[0] = *cell_at(0);
    local[1] = *cell_at(1);
    if (sum_cells(local, 2) != 30) return 1;
    if (local[1].tag[1] != 'b') return 2;
    if (next_colour(RED) != GREEN || next_colour(GREEN) != BLUE) return 3;
    s.whole = 0;
    s.half[0] = 3;
    if (join(s) != s.whole) return 4;
    return 0;
}
