/*
 * Defines the shared node list, greeting and counter, with functions that add to the counter, sum
 * the list and negate a tripled value.
 */
#include "calls.h"

static int scale(int x) { return x * 3; }

struct node nodes[3] = {{1, &nodes[1]}, {2, &nodes[2]}, {3, 0}};
const char greeting[] = "hello";
long counter;

long bump(long by) {
    counter += by;
    return counter;
}

int sum_nodes(const struct node *n) {
    int sum = 0;
    for (; n; n = n->next)
        sum += n->value;
    return sum;
}

int negate_scaled(int x) { return -scale(x); }
