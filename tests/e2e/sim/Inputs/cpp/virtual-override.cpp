// Overriding as the class code numbers it: new virtual functions of a derived
// class after the primary base's, an override that keeps the base's slot, a
// second base with a table of its own, a covariant override returning the
// derived object, a function with other parameters that hides instead of
// overriding, a pure virtual function implemented in a derived class, and an
// implicit destructor of a class with a virtual one. Returns 0 when every check holds, else the number of
// the first that fails.

int destroyed;

struct B {
    int id;
    B() : id(1) {}
    virtual int f() { return 10; }
    virtual B *g() { return this; }
    virtual int h(int x) { return x + 1; }
    int call_f() { return f(); }
    virtual ~B() { destroyed += 1; }
};

struct D : B {
    int extra;
    D() : extra(7) { id = 2; }
    int f() { return 20; }
    D *g() { return this; }
    virtual int k() { return 30; }
    int h(char) { return 99; } // hides B::h(int), does not override it
    ~D() { destroyed += 10; }
};

struct E : D {
    int k() { return 40; }
};

// Embedded C++ has no multiple inheritance.
#ifndef __embedded_cplusplus
struct Other {
    int o;
    Other() : o(5) {}
    virtual int m() { return 50; }
};

struct Second {
    int id;
    Second() : id(3) {}
    virtual int s() { return 90; }
    virtual int t(int x) { return x + 2; }
};

struct M : Other, Second {
    int m() { return 70; }
    virtual int n() { return 80; }
};

#endif

struct Pure {
    virtual int value() = 0;
    int twice() { return 2 * value(); }
};

struct Impl : Pure {
    int v;
    Impl(int x) : v(x) {}
    int value() { return v; }
};

int through_pointer(B *b) { return b->f(); }
int through_reference(B &b) { return b.f(); }
int id_of(B *b) { return b->g()->id; }

int main() {
    D d;
    E e;
    B b;
    if (through_pointer(&d) != 20 || through_reference(d) != 20)
        return 1;
    if (through_pointer(&b) != 10 || through_reference(b) != 10)
        return 2;
    // A base member function's call reaches the override.
    if (d.call_f() != 20 || b.call_f() != 10)
        return 3;
    // The covariant override returns the D object, seen through B and D.
    if (id_of(&d) != 2 || d.g()->extra != 7)
        return 4;
    B *pb = &d;
    if (pb->g() != pb)
        return 5;
    // A new virtual function after the base's slots, overridden one level
    // further down.
    D *pd = &e;
    if (pd->k() != 40 || d.k() != 30)
        return 6;
    if (through_pointer(&e) != 20)
        return 7;
    // h(char) hides h(int): through B the base's function runs.
    if (pb->h(1) != 2)
        return 8;
#ifndef __embedded_cplusplus
    // A second base keeps a table of its own.
    M m;
    Other *po = &m;
    Second *pms = &m;
    if (po->m() != 70 || pms->s() != 90 || pms->t(4) != 6 || m.n() != 80)
        return 9;
    M *pm = &m;
    if (pm->n() != 80 || pm->m() != 70)
        return 13;
    if (po->o != 5 || pms->id != 3)
        return 10;
#endif
    // A pure virtual function reached through its implementation.
    Impl impl(21);
    Pure *pp = &impl;
    if (pp->value() != 21 || impl.twice() != 42)
        return 11;
    destroyed = 0;
    {
        E inner;
    }
    // E's implicit destructor, then D's and B's.
    if (destroyed != 11)
        return 12;
    return 0;
}
