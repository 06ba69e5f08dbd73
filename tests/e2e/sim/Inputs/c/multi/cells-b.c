/*
 * Hands out pointers into a static two-cell array, sums cells, steps colours and returns a union's
 * long member.
 */
#include "cells.h"

static Cell cells[2] = {{10, "aa"}, {20, "bb"}};

Cell *cell_at(int i) { return &cells[i]; }

int sum_cells(const Cell *c, int n) {
    int sum = 0;
    while (n-- > 0)
        sum += c++->v;
    return sum;
}

Colour next_colour(Colour c) { return c == RED ? GREEN : BLUE; }

long join(Split s) { return s.whole; }
