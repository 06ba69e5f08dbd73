// Virtual functions with several bases and with virtual bases (--c++): an
// overrider of a later base's function is entered through a thunk that
// moves this to the whole object; a class that overrides nothing more
// shares it; a virtual base's functions reach the overriders of the
// classes that share it. Returns 0 when every check
// holds, else the number of the first that fails.

struct A {
    int a;
    A() : a(1) {}
    virtual int fa() { return a; }
};

struct B {
    int b;
    B() : b(2) {}
    virtual int h() { return b; }
};

struct C : A, B {
    int c;
    C() : c(3) {}
    int h() { return 100 * a + 10 * b + c; }
};

struct D : C {
    int d;
    D() : d(4) {}
    int fa() { return 40 + d; }
};

struct V {
    int v;
    V() : v(5) {}
    virtual int f() { return 1; }
    virtual int g() { return 2; }
};

struct D1 : virtual V {
    int f() { return 10 + v; }
};

struct D2 : virtual V {
    int k;
    D2() : k(7) {}
    int g() { return 20 + k; }
};

struct E : D1, D2 {};

int h_of(B *p) { return p->h(); }
int f_of(V *p) { return p->f(); }
int g_of(V &r) { return r.g(); }

int main() {
    C c;
    B *pb = &c;
    if (h_of(pb) != 123)
        return 1;
    if (static_cast<C *>(pb) != &c)
        return 2;
    D d;
    pb = &d;
    if (h_of(pb) != 123)
        return 4;
    A *pa = &d;
    if (pa->fa() != 44)
        return 5;
    E e;
    if (f_of(&e) != 15 || g_of(e) != 27)
        return 6;
    D1 *p1 = &e;
    if (p1->f() != 15 || p1->g() != 27)
        return 7;
    D1 alone;
    if (f_of(&alone) != 15 || g_of(alone) != 2)
        return 8;
    return 0;
}
