/* Calls, data and function pointers across three files; every file has a
   static "scale" of its own. Runs compiled together and apart alike. */
#include "calls.h"

static int scale(int x) { return x * 10; }

int main(void) {
    if (apply(ADD, 2, 3) != 5)
        return 1;
    if (op_for(MUL)(4, 5) != 20)
        return 2;
    if (scale(1) != 10)
        return 3;
    if (sum_nodes(&nodes[0]) != 1 + 2 + 3)
        return 4;
    if (greeting[0] != 'h' || greeting[4] != 'o')
        return 5;
    if (bump(5) != 5 || bump(70000L) != 70005L || counter != 70005L)
        return 6;
    if (arity(describe(NEG)) != 1 || arity(describe(ADD)) != 2)
        return 7;
    if (apply(NEG, 8, 0) != -8 * 3)
        return 8;
    return 0;
}
