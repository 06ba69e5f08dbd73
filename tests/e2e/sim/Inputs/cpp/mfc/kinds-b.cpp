// The other half of kinds-a.cpp.
#include "kinds.h"

int f(long x) { return (int)x + 11; }

namespace {
int helper() { return 2; }
}
int helper_b() { return helper(); }

static Pair other_pair;

int pair_b() { return other_pair.sum() + sq(0); }

int box_b() {
    Box<int> b(5);
    return b.twice();
}

int local_b() {
    struct Local {
        static int tw(int x) { return 2 * x; }
    };
    return Local::tw(3);
}

// A local static with a constructor, built on the first call.
int statics_b() {
    static Counter first;
    static int calls;
    return first.n - first.n + ++calls;
}

int templates_b() { return larger(3, 4) + (int)(larger(70000L, 5L) / 1000) + times<2>(); }
