// Compiled with kinds-b.cpp into one object, in either order. Returns 0
// when every check holds, else the number of the first that fails.
#include "kinds.h"

int Counter::made;
int f(int x) { return x + 1; }

namespace {
int helper() { return 1; }
}
int helper_a() { return helper(); }

static Pair global_pair;

int local_a() {
    struct Local {
        static int tw(int x) { return 3 * x; }
    };
    return Local::tw(3);
}

int main() {
    // Both files' pairs are built before main.
    if (Counter::made != 4 || global_pair.sum() + pair_b() != 10)
        return 1;
    // Overloads of one name from two files.
    if (f(1) != 2 || f(1L) != 12)
        return 2;
    // Each file's unnamed namespace is its own.
    if (helper_a() != 1 || helper_b() != 2)
        return 3;
    Pair p;
    if (p.sum() != 11 || sq(3) != 9)
        return 4;
    Box<int> b(4);
    if (b.get() != 4 || b.twice() != 8 || box_b() != 10)
        return 5;
    // Local classes of the same name in both files.
    if (local_a() != 9 || local_b() != 6)
        return 6;
    if (statics_b() != 1 || statics_b() != 2)
        return 7;
    // One specialization of each argument list for both files, and one
    // only this file uses.
    if (larger(5, 2) != 5 || larger(1L, 70000L) != 70000L || times<2>() != 20 ||
        times<3>() != 30 || templates_b() != 94)
        return 8;
    return 0;
}
