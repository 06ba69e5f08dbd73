// A by-value parameter of a class whose copy runs code or that has a
// destructor is the object the caller built for the argument: the copy
// constructor's this is the parameter's address, the called function's
// changes reach that object, and its destructor, run by the caller after
// the call, sees them. Each constructor and destructor logs an event and its
// this. main returns 0 when every check holds, else the number of the first
// check that failed.
int events[32];
const void* where[32];
int count;

void note(int v, const void* p) {
    events[count] = v;
    where[count] = p;
    ++count;
}

struct C {
    int v;
    C(int x) { v = x; note(1, this); }
    C(const C& o) { v = o.v; note(2, this); }
    ~C() { note(100 + v, this); }
};

// Copied bitwise, with a destructor.
struct D {
    int v;
    ~D() { note(200 + v, this); }
};

// Copied by a constructor, without a destructor.
struct P {
    int x;
    P(int a) : x(a) {}
    P(const P& o) : x(o.x + 1000) { note(3, this); }
};

const void* seen;

int take(C c) { seen = &c; c.v += 5; return c.v; }
int take_const(const C c) { seen = &c; return c.v; }
int two(C a, int k, C b) { a.v += k; b.v += 2 * k; return a.v * 10 + b.v; }
int pass_on(C c) { c.v += 1; return take(c); }
C twice(C c) { c.v *= 2; return c; }
C make(int x) { return C(x); }
int takes_d(D d) { seen = &d; d.v = 9; return d.v; }
int takes_p(P p) { seen = &p; return p.x; }
P operator+(P a, P b) { return P(a.x % 1000 + b.x % 1000); }
int (*through_pointer)(C) = take;

struct M {
    int base;
    M(int b) : base(b) {}
    int add(C c) { seen = &c; c.v += base; return c.v; }
};

struct Holder {
    C m;
    Holder(C c) : m(c) { seen = &c; c.v = 50; }
};

// Default arguments that build the parameter's object, in a member
// function and a constructor declared in their class.
int with_default(C c = C(7)) { seen = &c; c.v += 1; return c.v; }
struct S {
    int base;
    S(C c = C(5)) : base(c.v) { seen = &c; }
    int g(C c = C(3)) { seen = &c; c.v += base; return c.v; }
};

template <class T> struct Box {
    int get(T t) { seen = &t; t.v += 7; return t.v; }
};

// Built by new inside functions with parameters: the allocating
// constructor hands the object its caller built on to the constructor.
struct MadeP {
    int x;
    MadeP(P p) : x(p.x) { seen = &p; }
};
struct MadeC {
    int v;
    MadeC(C c) : v(c.v) { seen = &c; c.v = 60; }
};
MadeP* new_p(P& p, int k) {
    MadeP* m = new MadeP(p);
    m->x += k;
    return m;
}
int new_c(C& c, int k) {
    MadeC* m = new MadeC(c);
    int v = m->v + k;
    delete m;
    return v;
}

// Built before main: the argument's temporary dies in the static
// initialization.
int at_file_scope = take(C(20));

// The events logged since the last check are the expected ones.
int logged(const int* expected, int n) {
    int same = count == n;
    for (int i = 0; same && i < n; ++i)
        same = events[i] == expected[i];
    return same;
}

// The events logged since the last check happened at the parameter's address.
int at_parameter(int first, int last) {
    for (int i = first; i <= last; ++i)
        if (where[i] != seen)
            return 0;
    return 1;
}

int main() {
    if (at_file_scope != 25)
        return 1;
    {
        C a(1);
        count = 0;
        if (take(a) != 6 || a.v != 1)
            return 2;
        static const int e[] = {2, 106};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 3;
    }
    count = 0;
    if (take(C(3)) != 8)
        return 4;
    static const int built[] = {1, 108};
    if (!logged(built, 2) || !at_parameter(0, 1))
        return 5;
    count = 0;
    if (take(make(4)) != 9)
        return 6;
    static const int returned[] = {1, 109};
    if (!logged(returned, 2) || !at_parameter(0, 1))
        return 7;
    {
        C a(2);
        count = 0;
        if (take_const(a) != 2)
            return 8;
        static const int e[] = {2, 102};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 9;
    }
    {
        // Both copies see the changes, whatever order they are made in.
        C a(1), b(2);
        count = 0;
        if (two(a, 3, b) != 48)
            return 10;
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += events[i];
        if (count != 4 || sum != 2 + 2 + 104 + 108)
            return 11;
    }
    {
        // A parameter passed on is copied again; each dies in its caller.
        C a(1);
        count = 0;
        if (pass_on(a) != 7)
            return 12;
        static const int e[] = {2, 2, 107, 102};
        if (!logged(e, 4) || where[1] != seen || where[2] != seen || where[0] != where[3])
            return 13;
    }
    {
        // A parameter returned is copied into the caller's result.
        C a(3);
        count = 0;
        C r = twice(a);
        if (r.v != 6)
            return 14;
        static const int e[] = {2, 2, 106};
        if (!logged(e, 3) || where[0] != where[2] || where[1] != &r)
            return 15;
    }
    {
        M m(10);
        C a(1);
        count = 0;
        if (m.add(a) != 11)
            return 16;
        static const int e[] = {2, 111};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 17;
    }
    {
        // A constructor's parameter, used by a member initializer.
        C a(4);
        count = 0;
        Holder h(a);
        if (h.m.v != 4)
            return 18;
        static const int e[] = {2, 2, 150};
        if (!logged(e, 3) || where[0] != seen || where[2] != seen || where[1] != &h.m)
            return 19;
    }
    {
        C a(8);
        count = 0;
        if (through_pointer(a) != 13)
            return 20;
        static const int e[] = {2, 113};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 21;
    }
    {
        Box<C> box;
        C a(9);
        count = 0;
        if (box.get(a) != 16)
            return 22;
        static const int e[] = {2, 116};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 23;
    }
    {
        D d;
        d.v = 1;
        count = 0;
        if (takes_d(d) != 9)
            return 24;
        static const int e[] = {209};
        if (!logged(e, 1) || !at_parameter(0, 0))
            return 25;
        count = 0;
    }
    {
        P a(1), b(2);
        count = 0;
        if (takes_p(a) != 1001 || !at_parameter(0, 0))
            return 26;
        P c = a + b;
        if (c.x != 3 || count != 3)
            return 27;
    }
    count = 0;
    if (with_default() != 8)
        return 28;
    static const int defaulted[] = {1, 108};
    if (!logged(defaulted, 2) || !at_parameter(0, 1))
        return 29;
    count = 0;
    {
        S s;
        static const int constructed[] = {1, 105};
        if (s.base != 5 || !logged(constructed, 2) || !at_parameter(0, 1))
            return 30;
        count = 0;
        if (s.g() != 8)
            return 31;
        static const int member[] = {1, 108};
        if (!logged(member, 2) || !at_parameter(0, 1))
            return 32;
    }
    {
        P a(4);
        count = 0;
        MadeP* m = new_p(a, 20);
        if (m->x != 1024 || a.x != 4 || count != 1 || events[0] != 3 || !at_parameter(0, 0))
            return 33;
        delete m;
        C c(6);
        count = 0;
        if (new_c(c, 30) != 36 || c.v != 6)
            return 34;
        static const int e[] = {2, 160};
        if (!logged(e, 2) || !at_parameter(0, 1))
            return 35;
    }
    return 0;
}
