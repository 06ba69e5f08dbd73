// Defines the key functions of A and B: their tables and type-information
// records are made here.
#include "shape.h"

A::A() : a(1) {}
int A::f() { return 10 + a; }
int A::g() { return 2; }
B::B() {}
int B::f() { return 20 + a; }

static B b;

A *make_b() { return &b; }
int f_of(A *p) { return p->f(); }
