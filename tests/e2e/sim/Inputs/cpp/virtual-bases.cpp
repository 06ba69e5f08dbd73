// Virtual functions with several bases and with virtual bases (--c++): an
// overrider of a later base's function is entered through a thunk that
// moves this to the whole object; a class that overrides nothing more
// shares it; a virtual base's functions reach the overriders of the
// classes that share it; while a base part of a class with virtual bases is
// built or destroyed, a virtual call reaches that part's overrider (with this
// where the part lies in the larger object), also for parts nested in parts
// and parts of a virtual base; overriders with pointer parameters defined
// after the tables are made. Returns 0 when every check holds, else the
// number of the first that fails.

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

// Which overrider each constructor and destructor reached, in order.
char trace[32];
int traced;
void note(char c) {
    if (traced < 31)
        trace[traced++] = c;
}
int traced_is(const char* s) {
    int n = 0;
    while (s[n] != 0)
        ++n;
    int same = n == traced;
    for (int i = 0; same && i < n; ++i)
        same = trace[i] == s[i];
    traced = 0;
    return same;
}

// Each overrider checks its own member: a wrong this shows as '?'.
struct VA {
    virtual char who() const { return 'A'; }
    char ask() const { return who(); }
};

struct VB : virtual VA {
    int b;
    VB() : b(2) { note(ask()); }
    ~VB() { note(ask()); }
    char who() const { return b == 2 ? 'B' : '?'; }
};

struct VC : VB {
    int c1, c2;
    char who() const { return 'C'; }
};

struct P : virtual VA {
    int p;
    P() : p(3) { note(ask()); }
    ~P() { note(ask()); }
    char who() const { return p == 3 ? 'P' : '?'; }
};

struct Q : P {
    int q;
    Q() : q(4) { note(ask()); }
    ~Q() { note(ask()); }
    char who() const { return q == 4 ? 'Q' : '?'; }
};

struct R : Q {
    int r1, r2;
    R() { note(ask()); }
    char who() const { return 'R'; }
};

struct S : virtual Q {
    int s;
    S() { note(ask()); }
    char who() const { return 'S'; }
};

// Two parts, each with its tables, side by side.
struct T : VB, P {
    int t;
    T() : t(9) { note(ask()); }
    ~T() { note(ask()); }
    char who() const { return t == 9 ? 'T' : '?'; }
};

// The overrider lies in a virtual base of the part being built, and the
// function it overrides in a base of another virtual base.
struct W0 {
    virtual int value() const = 0;
    int call() const { return value(); }
};

struct W : W0 {};

struct X : virtual W {
    int st;
    X() : st(7) {}
    int value() const { return st; }
};

struct Y : virtual X {
    Y() { note(char('0' + call())); }
    ~Y() { note(char('0' + call())); }
};

struct Z : Y {
    int z;
    Z() : z(1) { note(char('0' + call() + z)); }
    ~Z() { note(char('0' + call() + z)); }
};

// Overriders with pointer parameters of two bases that share a virtual
// base, defined after the constructor that fills the tables (and their
// thunks) in: the definitions match their declarations.
struct KA {
    virtual int put(int* at, char* tag);
    int ka;
};
struct KB : virtual KA {
    int put(int* at, char* tag);
};
struct KC : virtual KA {
    int put(int* at, char* tag);
};
struct KD : KB, KC {
    KD();
    int put(int* at, char* tag);
};
KD::KD() {}
int KA::put(int* at, char* tag) { return *at + *tag; }
int KB::put(int* at, char* tag) { return *at + *tag + 1; }
int KC::put(int* at, char* tag) { return *at + *tag + 2; }
int KD::put(int* at, char* tag) { return *at * 2 + *tag; }

int h_of(B* p) {
    return p->h();
}
int f_of(V* p) {
    return p->f();
}
int g_of(V& r) {
    return r.g();
}

int main() {
    C c;
    B* pb = &c;
    if (h_of(pb) != 123)
        return 1;
    if (static_cast<C*>(pb) != &c)
        return 2;
    D d;
    pb = &d;
    if (h_of(pb) != 123)
        return 4;
    A* pa = &d;
    if (pa->fa() != 44)
        return 5;
    E e;
    if (f_of(&e) != 15 || g_of(e) != 27)
        return 6;
    D1* p1 = &e;
    if (p1->f() != 15 || p1->g() != 27)
        return 7;
    D1 alone;
    if (f_of(&alone) != 15 || g_of(alone) != 2)
        return 8;
    { VC vc; }
    if (!traced_is("BB"))
        return 9;
    { R r; }
    if (!traced_is("PQRQP"))
        return 10;
    { S s; }
    if (!traced_is("PQSQP"))
        return 11;
    { Z z; }
    if (!traced_is("7887"))
        return 12;
    {
        VB alone_b;
        P alone_p;
    }
    if (!traced_is("BPPB"))
        return 13;
    { T t; }
    if (!traced_is("BPTTPB"))
        return 14;
    KD kd;
    int at = 20;
    char tag = 3;
    KA* ka = &kd;
    KC* kc = &kd;
    if (ka->put(&at, &tag) != 43 || kc->put(&at, &tag) != 43)
        return 15;
    return 0;
}
