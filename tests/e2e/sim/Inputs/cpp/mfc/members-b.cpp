// The second file of members-a.cpp.
#include "members.h"
#define OWN 2

int cells_b() {
    Cell<int> c(3);
    // With OWN as 2 this is 3 + 9 + 6 + 2 - 2 + 3 = 21.
    return c.get() + c.scaled() + twice(OWN + 1) + OWN - 2 + 3;
}

long longs_b() {
    return twice(5L);
}

int chars_b() {
    Cell<char> c(2);
    return c.scaled();
}

template <class T> T thrice(T x) {
    return x * 3;
}

int tally_b() {
    Tally<int> t;
    t.bump();
    // Adding thrice(0) leaves 12 unchanged, but instantiates the thrice<int> that members-a.cpp
    // links against.
    return t.bump() + thrice(0);
}
