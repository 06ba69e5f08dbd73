// User-defined conversions, counted as they run: converting constructors in
// copy-initialization, arguments, return values, casts and "?:"; conversion
// functions in initializations, conditions, switch and reference binding;
// the ranking of candidates that need them. Returns 0 when every check
// holds, else the number of the first that failed.

static int made;   // T(int) calls
static int called; // conversion function calls

struct T {
    int v;
    T(int x) : v(x) { ++made; }
};

struct C {
    int v;
    operator int() {
        ++called;
        return v;
    }
};

// Exact int beats double, which needs a conversion to int.
struct W {
    operator int() { return 1; }
    operator double() { return 2.0; }
};

struct K {
    int v;
    operator int() const {
        ++called;
        return v + 100;
    }
};

struct R {
    int a;
    operator int&() {
        ++called;
        return a;
    }
};

struct U {
    operator T() { return T(11); }
};

struct E {
    int v;
    explicit E(int x) : v(x) {}
};

// A class result: a reference is copied by the copy constructor, a value
// is the object itself.
struct V {
    int v;
    V(int x) : v(x) {}
    V(const V& o) : v(o.v + 100) {}
};
struct G {
    V held;
    G() : held(1) {}
    operator V&() { return held; }
};
struct H {
    operator V() { return V(7); }
};

// A condition declaration converted by its conversion function: the
// object dies after each round and after the test that ends the loop.
static int lived, died, tested;
struct A {
    int n;
    A(int x) : n(x) { ++lived; }
    ~A() { ++died; }
    operator int() const {
        ++tested;
        return n;
    }
};
int left = 3;
A next() {
    return A(left--);
}

// Built-in operators on an object whose conversion function returns a
// reference: the operator works on the object referred to.
struct Cell {
    int* at;
    operator int&() { return *at; }
};
int stored = 20;
int* cells[2] = {&stored, &stored};
struct Cursor {
    operator int**&() {
        static int** p = cells;
        return p;
    }
};

int take(T t) {
    return t.v;
}
T give() {
    return 5;
}
int pick(T t) {
    return t.v;
}
int pick(char*) {
    return -1;
}
int rank(long) {
    return 1;
}
int rank(T) {
    return 2;
}

// Objects called through a conversion to a reference to function and to a
// reference to a pointer to function.
int twice(int x) { return 2 * x; }
typedef int (&Twice)(int);
typedef int (*TwicePointer)(int);
struct ByReference {
    operator Twice() { return twice; }
};
struct ByPointerReference {
    TwicePointer p;
    operator const TwicePointer&() { return p; }
};

// A const reference to a class bound to another class's value: the
// conversion function makes the temporary; the copy constructor, whose
// argument would need the same conversion again, takes no part.
static int q_made, q_copied, q_died;
struct Q {
    int v;
    Q(int x) : v(x) { ++q_made; }
    Q(const Q& other) : v(other.v) { ++q_copied; }
    ~Q() { ++q_died; }
};
struct P {
    int v;
    operator Q() { return Q(v + 1); }
};
static P make_p(int v) {
    P p = {v};
    return p;
}
// Both a converting constructor and a conversion function: the function's
// non-const object binding ranks above the constructor's const one.
struct N;
struct M {
    int v;
    M(int x) : v(x) {}
    M(const N&) : v(-1) {}
};
struct N {
    operator M() { return M(7); }
};
static N make_n() { return N(); }
static int m_value(const M& m) { return m.v; }
// The value while the bound temporary is still alive.
static int q_value(const Q& q) { return q_died < q_made + q_copied ? q.v : -1; }

int main() {
    T t = 5;
    if (t.v != 5 || made != 1)
        return 1;
    if (take(7) != 7 || made != 2)
        return 2;
    T g = give();
    if (g.v != 5 || made != 3)
        return 3;

    C c;
    c.v = 9;
    int i = c;
    if (i != 9 || called != 1)
        return 4;
    if (c) {
    } else {
        return 5;
    }
    if (called != 2)
        return 6;
    int k = 0;
    switch (c) {
    case 9:
        k = 1;
        break;
    default:
        k = 2;
    }
    if (k != 1 || called != 3)
        return 7;
    double d = c;
    if (d != 9.0 || called != 4)
        return 8;
    c.v = 0;
    int rounds = 0;
    while (c) {
        if (++rounds == 5)
            break;
    }
    if (rounds != 0 || called != 5)
        return 9;

#ifndef NO_NAMED_CASTS
    T s = static_cast<T>(4);
    if (s.v != 4 || made != 4)
        return 10;
    E f = static_cast<E>(12);
    if (f.v != 12)
        return 11;
#else
    made++;
#endif
    T u = (T)8;
    if (u.v != 8 || made != 5)
        return 12;
    E e(3);
    if (e.v != 3)
        return 13;

    // Overloading: a user-defined conversion where nothing else passes the
    // argument, a standard conversion before one.
    if (pick(6) != 6 || made != 6)
        return 14;
    if (rank(1) != 1 || made != 6)
        return 15;
    W w;
    int wi = w;
    if (wi != 1)
        return 16;

    const K ck = {20};
    int ki = ck;
    if (ki != 120 || called != 6)
        return 17;

    R r;
    r.a = 1;
    int& ri = r;
    ri = 5;
    if (r.a != 5 || called != 7)
        return 18;

    const T& rt = 7;
    if (rt.v != 7 || made != 7)
        return 19;

    int flag = 1;
    T q = flag ? t : 9;
    if (q.v != 5 || made != 7)
        return 20;
    T p = !flag ? t : 9;
    if (p.v != 9 || made != 8)
        return 21;

    U from;
    T z = from;
    if (z.v != 11 || made != 9)
        return 22;

    G gv;
    V copied = gv;
    if (copied.v != 101)
        return 25;
    H hv;
    V taken = hv;
    if (taken.v != 7)
        return 26;

    int passes = 0;
    while (A a = next()) {
        ++passes;
        if (died != passes - 1 || lived != passes)
            return 23;
    }
    if (passes != 3 || lived != 4 || died != 4 || tested != 4)
        return 24;

    Cell cell = {&stored};
    if (cell + 1 != 21 || -cell != -20 || cell * 2 != 40)
        return 27;
    cell += 5;
    ++cell;
    if (stored != 26)
        return 28;
    Cursor cursor;
    if (**(cursor + 1) != 26)
        return 29;
    ByReference by_reference;
    ByPointerReference by_pointer = {twice};
    if (by_reference(4) != 8 || by_pointer(5) != 10)
        return 30;
    int qv = q_value(make_p(40));
    if (qv != 41 || q_made != 1 || q_died != q_made + q_copied)
        return 31;
    P pl = {50};
    {
        const Q& bound = pl;
        if (bound.v != 51 || q_made != 2 || q_died >= q_made + q_copied)
            return 32;
    }
    if (q_died != q_made + q_copied)
        return 33;
    if (m_value(make_n()) != 7)
        return 34;
    // Another type assigned to a class with a written copy constructor: a
    // temporary made by V(int), then the assignment, which does not copy
    // through that constructor.
    copied = 3;
    if (copied.v != 3)
        return 35;
    copied = r + 1;
    if (copied.v != 6 || called != 8)
        return 36;
    return 0;
}
