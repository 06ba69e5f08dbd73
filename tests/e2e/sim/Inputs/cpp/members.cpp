// Member functions: bodies and default arguments that use members declared
// after them, const and static members, this, calls through an object, a
// pointer and a reference, members of nested and local classes, static
// members and enumerators through an object, pseudo-destructors, members of
// anonymous unions. main returns 0 when every result is right, else the
// number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct S {
    // The body reads v and calls twice, both declared below it.
    int get() { return twice(v) / 2; }
    int get() const { return v + 100; }
    int self() { return this->v == v ? v : -1; }
    // Members called without an object go through this.
    int sum() const { return get() + plain(); }
    int plain() const { return v; }
    void set(int x = K) { v = x; }
    int add(int a, int b = 1) { return v + a + b; }
    static int twice(int x) { return 2 * x; }
    static int st() { return 42; }
    // A class result: this first, then the caller's result object.
    S copy_plus(int k) const {
        S r;
        r.v = v + k;
        return r;
    }
    // Never called: compiled all the same, with its this parameter.
    int never(int k) { return k + v; }
    int v;
    static const int K = 9;
    enum { E = 3 };
};

int calls = 0;
S shared;
S& next() {
    ++calls;
    return shared;
}

typedef int I;

S make(int x) {
    S s;
    s.v = x;
    return s;
}

int by_reference(S& s) {
    return s.get();
}
int by_const_reference(const S& s) {
    return s.get();
}

struct A {
    static const int N = 11;
    struct B {
        int w;
        int f() { return N + w; }
    };
};

// Members of anonymous unions (one nested in another) used in member
// functions through the implicit object.
struct V {
    int tag;
    union { int i; char c[2]; };
    union { long whole; union { int lo; char b; }; };
    void set(int n) { tag = 1; i = n; lo = n + 1; }
    int get() const { return i + lo; }
    void clear() { whole = 0; }
};
// Members of a base's anonymous union, read through the derived class, one
// of them hidden by the derived class's own.
struct W : V {
    union { long lo; int w; };
    int sum() { return i + w + V::lo; }
};

int local() {
    struct L {
        int x;
        int g() { return x * 3; }
    };
    L l;
    l.x = 5;
    return l.g();
}

int main() {
    S s;
    s.set();
    CHECK(1, s.v == 9);
    s.set(4);
    CHECK(2, s.get() == 4);
    S* p = &s;
    p->set(6);
    CHECK(3, p->get() == 6);
    CHECK(4, by_reference(s) == 6);
    CHECK(5, by_const_reference(s) == 106);
    const S& c = s;
    CHECK(6, c.get() == 106);
    CHECK(7, s.self() == 6);
    CHECK(20, s.sum() == 112);
    CHECK(21, s.copy_plus(3).v == 9 && c.copy_plus(1).get() == 7);
    CHECK(8, s.add(1) == 8);
    CHECK(9, s.add(1, 5) == 12);
    CHECK(10, S::twice(7) == 14);
    CHECK(11, s.twice(3) == 6);
    CHECK(12, next().st() == 42);
    CHECK(13, calls == 1);
    CHECK(14, s.E == 3);
    CHECK(15, p->K == 9);
    A::B b;
    b.w = 1;
    CHECK(16, b.f() == 12);
    CHECK(17, local() == 15);
    // Pseudo-destructors destroy nothing; their object is still evaluated.
    int xs[2] = {3, 4};
    I* q = xs;
    q->~I();
    xs[1].~I();
    (q++)->~I();
    CHECK(18, q == xs + 1 && *q == 4);
    // Members of a class value returned by a call.
    CHECK(19, make(3).get() == 3 && make(5).self() == 5);
    V v;
    v.set(10);
    CHECK(22, v.get() == 21 && v.i == 10 && v.lo == 11);
    v.clear();
    CHECK(23, v.lo == 0 && v.get() == 10 && v.tag == 1);
    W w;
    w.set(4);
    w.w = 2;
    w.lo = 70000L;
    CHECK(24, w.i == 4 && w.c[0] == w.V::c[0] && w.V::lo == 5 && w.lo == 70000L);
    w.whole = 0;
    w.i = 3;
    CHECK(25, w.V::lo == 0 && w.b == 0 && w.sum() == 3 + int(70000L) && w.get() == 3);
    return 0;
}
