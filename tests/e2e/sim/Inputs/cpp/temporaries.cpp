// Temporaries of a class with a destructor die at the end of their full
// expression, last built first, after the value of the expression is
// computed (also the copies made for by-value arguments and by casts); one
// built on a branch of the expression that did not run is not destroyed;
// one whose copy is elided into a declared object or a result is that
// object; one bound to a declared reference lives as long as the reference
// (one of a file-scope or local static reference to the program's end,
// destroyed with the objects of static storage); a parameter passed by
// value is the caller's temporary. A T numbers itself as its constructor
// builds it; its destructor logs 100 + that number. main returns 0 when
// every order holds, else the number of the first check that failed.

// --ec++ has no named casts: there the cast is written as a C cast.
#ifdef NO_NAMED_CASTS
#define STATIC_CAST(T, e) ((T)(e))
#else
#define STATIC_CAST(T, e) static_cast<T>(e)
#endif

int events[64];
int count;
int ids;

void note(int v) { events[count++] = v; }

struct T {
    int id, a, b;
    T(int x, int y) { a = x; b = y; id = ++ids; note(id); }
    ~T() { note(100 + id); }
    int sum() const { return a + b; }
};

// A local returned by name is built in the caller's temporary.
T mk(int x) { T t(x, 1); return t; }

// A temporary returned is the caller's object; one used to compute it dies
// before the return.
T made(int x) { return T(x, 2); }
T nested(int x) { return T(T(x, 1).sum(), 0); }

// File-scope initializers: their temporaries die in the static
// initialization, before main.
int g = T(5, 5).sum();
int h = g ? T(1, 1).sum() : 0;
// Temporaries bound to file-scope references live to the program's end.
const T &fr = T(3, 3);
const T &fm = mk(7);
extern "C" void __run_needed_destructions(void);

int value(int x) { note(50 + x); return x; }

int logged(const int* expected, int n) {
    int same = count == n;
    for (int i = 0; same && i < n; ++i)
        same = events[i] == expected[i];
    count = 0;
    ids = 0;
    return same;
}

// A class with a copy constructor of its own.
struct C {
    int id;
    C(int) { id = ++ids; note(id); }
    C(const C&) { id = ++ids; note(id); }
    ~C() { note(100 + id); }
    const C* self() const { return this; }
};
int by_value(C c) { note(70); return c.id; }
int two_values(C x, C y) { note(70); return x.id * 10 + y.id; }
// T is copied bitwise: its copy keeps the id.
int bitwise_value(T t) { note(70); t.a = 40; return t.sum(); }
// A class with a destructor and no constructor: its implicit default and
// copy constructors do their work in place.
struct Tag {
    int id;
    ~Tag() { note(100 + id); }
};
int tag_value(Tag t) { note(70); return t.id + 2; }

// A temporary bound to a local static reference is built on the first call
// only and lives to the program's end.
int kept(int x) {
    static const T &r = T(x, 1);
    return r.sum();
}

int returned(int k) {
    T local(k, 0);
    return T(k, 1).sum() + local.sum();
}

// Braced elements: a temporary used to build an element dies once that
// element is built; one whose copy is elided into an element is that
// element, destroyed with the array or the structure (at file scope with
// the objects of static storage).
struct W {
    int id;
    W(const T &t) : id(t.sum()) { note(200 + id); }
    W(int v) : id(v) { note(200 + id); }
    ~W() { note(300 + id); }
};
struct Pair {
    W w;
    int k;
};
// At file scope too, before main.
W file_ws[2] = {W(9), T(1, 1)};
W file_w = T(2, 2);

int main() {
    static const int statics[] = {1, 101, 2, 102, 3, 4, 209, 5, 202, 105, 6, 204, 106};
    if (g != 10 || h != 2 || !logged(statics, 13)) return 11;
    if (fr.sum() != 6 || fm.sum() != 8) return 25;
    int s = T(1, 2).sum();
    note(60);
    static const int simple[] = {1, 101, 60};
    if (s != 3 || !logged(simple, 3)) return 1;
    s = mk(4).sum();
    note(60);
    static const int call[] = {1, 101, 60};
    if (s != 5 || !logged(call, 3)) return 2;
    s = T(1, 2).sum() + mk(3).sum();
    static const int two[] = {1, 2, 102, 101};
    if (s != 7 || !logged(two, 4)) return 3;
    value(T(2, 2).sum());
    static const int argument[] = {1, 54, 101};
    if (!logged(argument, 3)) return 4;
    if (T(1, 1).sum() == 2) note(60);
    static const int condition[] = {1, 101, 60};
    if (!logged(condition, 3)) return 5;
    int i = 0;
    while (T(i, 0).sum() < 2) ++i;
    static const int loop[] = {1, 101, 2, 102, 3, 103};
    if (i != 2 || !logged(loop, 6)) return 6;
    if (returned(2) != 5) return 7;
    static const int ret[] = {1, 2, 102, 101};
    if (!logged(ret, 4)) return 8;
    // Built on one branch only.
    for (int k = 0; k < 2; ++k) {
        s = k ? T(k, 1).sum() : 9;
        note(60);
    }
    static const int branch[] = {60, 1, 101, 60};
    if (!logged(branch, 4)) return 9;
    for (int k = 0; k < 2; ++k)
        s = k && mk(k).sum() == 2;
    static const int logical[] = {1, 101};
    if (s != 1 || !logged(logical, 2)) return 10;
    // Each branch's own temporary; a loop condition clears its flags at
    // each test.
    s = 0;
    for (int k = 0; k < 2; ++k)
        s += k ? T(1, 1).sum() : T(2, 2).sum();
    static const int branches[] = {1, 101, 2, 102};
    if (s != 6 || !logged(branches, 4)) return 16;
    i = 0;
    while (i < 3 && (i == 1 || T(i, 0).sum() >= 0))
        ++i;
    static const int tests[] = {1, 101, 2, 102};
    if (!logged(tests, 4)) return 17;
    // A temporary that initializes a declared object is that object (its
    // copy is elided): destroyed once, at the end of the block.
    { T u = T(3, 4); note(60); }
    { T v = mk(2); note(60); }
    { T w = made(2); note(60); }
    static const int elided[] = {1, 60, 101, 2, 60, 102, 3, 60, 103};
    if (!logged(elided, 9)) return 12;
    { T r = nested(1); note(60); if (r.sum() != 2) return 13; }
    static const int result[] = {1, 2, 101, 60, 102};
    if (!logged(result, 5)) return 14;
    // A copy of a named object is destroyed too.
    { T u(1, 1); T v = u; }
    static const int copied[] = {1, 101, 101};
    if (!logged(copied, 3)) return 15;
    // A temporary bound to a reference in a block dies with the block.
    { const T &r = T(2, 3); note(60 + r.sum()); T s(1, 1); }
    static const int bound[] = {1, 65, 2, 102, 101};
    if (!logged(bound, 5)) return 18;
    // A parameter passed by value is the caller's temporary, destroyed at the
    // end of the call's full expression, whether it was copied or built from
    // another type.
    {
        C a(0);
        note(by_value(a));
        note(by_value(5));
    }
    static const int params[] = {1, 2, 70, 2, 102, 3, 70, 3, 103, 101};
    if (!logged(params, 10)) return 19;
    // A copy of a class copied bitwise, passed by value, dies with the
    // call's full expression too.
    {
        T t(1, 2);
        note(bitwise_value(t));
        note(t.sum());
    }
    static const int bitwise[] = {1, 70, 42, 101, 3, 101};
    if (!logged(bitwise, 6)) return 20;
    {
        Tag g;
        g.id = 7;
        note(tag_value(g));
        note(Tag(g).id + ((Tag)g).id);
        // Copied on one branch only.
        for (int k = 0; k < 2; ++k)
            note(k ? tag_value(g) : 0);
        Tag h = g;
        note(h.id);
    }
    static const int tags[] = {70, 9, 107, 14, 107, 107, 0, 70, 9, 107, 7, 107, 107};
    if (!logged(tags, 13)) return 24;
    // Two copies made for one call die last made first, whichever order the
    // arguments are evaluated in.
    {
        C a(0);
        note(two_values(a, a));
    }
    int first = events[1], second = events[2];
    if (first + second != 5 || first * second != 6 || (events[4] != 23 && events[4] != 32))
        return 21;
    const int pair[] = {1, first, second, 70, events[4], 100 + second, 100 + first, 101};
    if (!logged(pair, 8)) return 22;
    // A cast of an object makes a new one, by the copy constructor when the
    // class has one; it dies at the end of the full expression.
    {
        C a(0);
        T t(1, 1);
        note(((C)a).self() != &a);
        note(STATIC_CAST(C, a).self() != &a);
        note(C(a).self() != &a);
        note(((T)t).sum());
        note(T(t).sum());
        note(STATIC_CAST(T, t).sum());
    }
    static const int casts[] = {1, 2, 3, 1, 103, 4, 1, 104, 5, 1, 105,
                                2, 102, 2, 102, 2, 102, 102, 101};
    if (!logged(casts, 19)) return 23;
    if (kept(4) != 5 || kept(9) != 5) return 26;
    static const int once[] = {1};
    if (!logged(once, 1)) return 27;
    {
        W ws[2] = {T(1, 2), W(4)};
        Pair p = {W(T(2, 3)), 7};
        note(60 + p.k);
    }
    static const int braced[] = {1, 203, 101, 204, 2, 205, 102, 67, 305, 304, 303};
    if (!logged(braced, 11)) return 29;
    // The file-scope objects and the static references' temporaries, last
    // built first.
    __run_needed_destructions();
    static const int ended[] = {101, 304, 302, 309, 104, 103};
    if (!logged(ended, 6)) return 28;
    return 0;
}
