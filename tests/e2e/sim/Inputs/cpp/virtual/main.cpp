// Uses A and B, whose tables the other unit defines, derives a class from
// them, and has a class whose virtual functions are all defined in the
// class (its table is this unit's own). Returns 0 when every check holds,
// else the number of the first that fails.
#include "shape.h"

// A virtual call before anything of A is built in this unit.
int g_of(A *p) { return p->g(); }

struct C : B {
    int g();
};

int C::g() { return 30; }

struct Local {
    virtual int id() { return 7; }
    virtual int twice() { return 2 * id(); }
};

struct LocalMore : Local {
    int id() { return 8; }
};

int twice_of(Local *p) { return p->twice(); }

int main() {
    A a;
    B b;
    C c;
    if (f_of(&a) != 11 || f_of(&b) != 21 || f_of(&c) != 21)
        return 1;
    A *p = make_b();
    if (p->f() != 21 || p->g() != 2)
        return 2;
    p = &c;
    if (p->g() != 30 || p->f() != 21 || g_of(p) != 30 || g_of(&a) != 2)
        return 3;
    Local here;
    LocalMore more;
    if (twice_of(&here) != 14 || twice_of(&more) != 16)
        return 4;
    return 0;
}
