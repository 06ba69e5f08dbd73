// Bodies of class template instances that name the template's parameters:
// member functions of nested classes (two levels deep, inline and outside
// the class), placement new of a parameter type with allocation functions
// declared after the template, and inline members that each instance takes
// from the class template (constructor initializers, overloads, a virtual
// member, a local class, member templates, a body that is wrong for an
// instance that never uses it), nested classes defined only for the
// instances that need them, and nested classes' members and default
// arguments instantiated only when used, also in an instance of a member
// class template's copy in an instance. main returns 0 when every result
// is right, else the number of the first check that failed.
#define CHECK(n, cond) if (!(cond)) return n

typedef unsigned int size_t;

template <class T> struct Outer {
    struct Inner {
        T v;
        Inner(T x) : v(x) {}
        T get() const { return v + T(1); }
        void set(T x) {
            T y = x;
            v = y;
        }
        T twice() const;
        struct Deep {
            T d;
            T three() { return T(3) * d; }
        };
    };
    Inner in;
    Outer(T x) : in(x) {}
    T use() { return in.get() + in.twice(); }
};
template <class T> T Outer<T>::Inner::twice() const { return T(2) * v; }

struct P {
    int x;
    P() : x(7) {}
    P(int a, int b) : x(a + b) {}
};

template <class T> struct Place {
    T* one(void* buf) { return new (buf) T; }
    T* two(void* buf, int a) { return new (buf) T(a, 1); }
    T* tagged(void* buf) { return new (buf, 5) T; }
};
template <class T> T* place(void* buf) { return new (buf) T(2, 3); }

int tags;
void* operator new(size_t, void* p) { return p; }
void* operator new(size_t, void* p, int tag) {
    tags += tag;
    return p;
}

int nested_checks() {
    Outer<long>::Inner i(70000L);
    CHECK(1, i.get() == 70001L && i.twice() == 140000L);
    i.set(5);
    CHECK(2, i.v == 5);
    Outer<int> o(4);
    CHECK(3, o.use() == 5 + 8);
    Outer<long>::Inner::Deep d;
    d.d = 30000L;
    CHECK(4, d.three() == 90000L);
    return 0;
}

int placement_checks() {
    long buf[4];
    Place<P> p;
    P* q = p.one(buf);
    CHECK(11, q->x == 7 && (void*)q == buf);
    q = p.two(buf, 5);
    CHECK(12, q->x == 6 && (void*)q == buf);
    q = p.tagged(buf);
    CHECK(13, q->x == 7 && (void*)q == buf && tags == 5);
    q = place<P>(buf);
    CHECK(14, q->x == 5 && (void*)q == buf);
    int* i = Place<int>().one(buf);
    CHECK(15, (void*)i == buf);
    return 0;
}

struct Base {
    virtual long get() const { return -1; }
};

#define DEFINE_TWICE(T) \
    T twice(T x) const { return x + x; }

template <class T> struct Kept : Base {
    T v;
    T w;
    Kept(T a) : v(a), w(a + 1) {}
    Kept(T a, T b) : v(a), w(b) {};
    T pick(int) const { return v; }
    T pick(long) const { return w; }
    T pick() const { return pick(0) + pick(0L); }
    long get() const { return long(v) * 2; }
    T local() const {
        struct Sum {
            T add(T a, T b) { return a + b; }
        };
        return Sum().add(v, w);
    }
    template <class U> U as() const { return U(v); }
    template <class U> struct Pair {
        T t;
        U u;
        U sum() const { return U(t) + u; }
    };
    DEFINE_TWICE(T)
    T wrong() const { return v.nosuch(); }
};

int kept_checks() {
    Kept<long> k(70000L);
    CHECK(21, k.v == 70000L && k.w == 70001L);
    CHECK(22, k.pick(1) == 70000L && k.pick(1L) == 70001L && k.pick() == 140001L);
    const Base& b = k;
    CHECK(23, b.get() == 140000L);
    CHECK(24, k.local() == 140001L);
    CHECK(25, k.as<int>() == int(70000L));
    Kept<int>::Pair<long> pr = {3, 70000L};
    CHECK(26, pr.sum() == 70003L);
    CHECK(27, k.twice(40000L) == 80000L);
    Kept<int> j(3, 9);
    CHECK(28, j.pick() == 12 && j.local() == 12 && j.twice(4) == 8);
    return 0;
}

// Nested classes are defined for an instance only when it needs them: a
// body wrong for an argument never used with it, a class used by one
// instance only (through a pointer member, a base, a data member).
struct HasX {
    typedef long x;
};

template <class T> struct Lazy {
    struct Bad {
        typename T::x v;
    };
    struct Used {
        T a;
        T get() const { return a + T(1); }
        T twice() const;
    };
    struct More : Used {
        T b;
    };
    struct Member {
        T m;
    };
    Member mem;
    Used* p;
    T value() const { return p->get() + mem.m; }
};
template <class T> T Lazy<T>::Used::twice() const { return T(2) * a; }

int lazy_checks() {
    Lazy<int> i;
    i.mem.m = 4;
    CHECK(31, sizeof(Lazy<char>::Member) == sizeof(char) && sizeof(Lazy<char>) > sizeof(void*));
    Lazy<long>::Used u;
    u.a = 70000L;
    CHECK(32, u.get() == 70001L && u.twice() == 140000L);
    Lazy<long> l;
    l.p = &u;
    l.mem.m = 2;
    CHECK(33, l.value() == 70003L);
    Lazy<long>::More m;
    m.a = 5;
    m.b = 70000L;
    CHECK(34, m.get() + m.b == 70006L);
    Lazy<HasX>::Bad b;
    b.v = 70000L;
    CHECK(35, b.v == 70000L && i.mem.m == 4);
    return 0;
}

// Member functions and default arguments of nested classes are
// instantiated for an instance only when used: a body or a default wrong
// for an argument never used with it, in a class defined apart from its
// instance, in one followed by a declarator, in unnamed classes and two
// levels deep.
template <class T> struct Nest {
    struct In {
        T v;
        T get() const { return v + T(1); }
        T wrong() const { return v.nosuch(); }
        T add(T a, T b = T(5)) const { return v + a + b; }
        T pick(T a = T::nosuch) const { return a; }
        T scaled(T a, T k = sizeof(T)) const { return a * k; }
        virtual T vget() const { return v * T(2); }
        struct Deep {
            T d;
            T three() const { return T(3) * d; }
            T wrong() const { return d.nosuch(); }
            T plus(T a = T(7)) const { return d + a; }
        };
    };
    struct Placed {
        T p;
        T get() const { return p - T(1); }
        T wrong() const { return p.nosuch(); }
        T minus(T a = T(2), T b = T(0)) const { return p - a - b; }
        T given(T a = T::nosuch) const { return a; }
    } placed;
    In in;
    struct {
        T u;
        T get() const { return u + T(2); }
        T wrong() const { return u.nosuch(); }
        T add(T a = T(3)) const { return u + a; }
        T given(T a = T::nosuch) const { return a; }
        struct {
            T w;
            T twice() const { return w + w; }
            T wrong() const { return w.nosuch(); }
        } inner;
    } anon;
};

int nest_checks() {
    Nest<int> n;
    n.in.v = 4;
    CHECK(41, n.in.get() == 5 && n.in.add(1) == 10 && n.in.add(1, 2) == 7);
    CHECK(42, n.in.pick(9) == 9 && n.in.scaled(3) == 3 * int(sizeof(int)));
    const Nest<int>::In& r = n.in;
    CHECK(43, r.vget() == 8);
    Nest<long>::In l;
    l.v = 70000L;
    CHECK(44, l.get() == 70001L && l.add(1L) == 70006L && l.scaled(2L) == 2L * long(sizeof(long)));
    Nest<long>::In::Deep d;
    d.d = 30000L;
    CHECK(45, d.three() == 90000L && d.plus() == 30007L && d.plus(1L) == 30001L);
    n.placed.p = 10;
    CHECK(46, n.placed.get() == 9 && n.placed.minus() == 8 && n.placed.minus(3, 1) == 6);
    CHECK(47, n.placed.given(4) == 4);
    n.anon.u = 5;
    n.anon.inner.w = 6;
    CHECK(48, n.anon.get() == 7 && n.anon.add() == 8 && n.anon.given(2) == 2 &&
                  n.anon.inner.twice() == 12);
    Nest<long> nl;
    nl.anon.u = 70000L;
    CHECK(49, nl.anon.add(1L) == 70001L && nl.anon.add() == 70003L);
    return 0;
}

// Members of an instance of a member class template's copy in an instance
// (Copy<long>::In<char>) are instantiated only when used, like those of
// any class template instance: a body or default that names the enclosing
// argument wrongly, and is never used, stops nothing; used defaults name
// both arguments; a nested class, an unnamed class, a virtual member and a
// member function template take their members from the copy's.
struct VBase {
    virtual long vget() const { return -1; }
};

template <class T> struct Copy {
    template <class U> struct In : VBase {
        U u;
        T t;
        In(U a = U(2), T b = T(70000L)) : u(a), t(b) {}
        long kind(U a = U(3), T k = T(sizeof(T))) const { return long(a) * 10 + k + u; }
        long vget() const { return t + long(u); }
        template <class V> V conv(V x = V(4)) const { return x + V(u); }
        int unused() { return T::nosuch; }
        int wrong() const { return t.nosuch(); }
        int given(int a = T::nosuch) const { return a; }
        struct Deep {
            T d;
            T get(T k = T(1)) const { return d + k; }
            T wrong() { return d.nosuch(); }
        };
        struct {
            U w;
            U twice() const { return U(w + w); }
            int unused() { return T::nosuch; }
        } anon;
    };
};

int copy_checks() {
    Copy<long>::In<char> i;
    CHECK(51, i.u == 2 && i.t == 70000L);
    CHECK(52, i.kind() == 30L + long(sizeof(long)) + 2 && i.kind(5, 70000L) == 70052L);
    const VBase& b = i;
    CHECK(53, b.vget() == 70002L);
    CHECK(54, i.conv<long>() == 6L && i.conv(70000L) == 70002L && i.given(9) == 9);
    Copy<long>::In<char>::Deep d;
    d.d = 70000L;
    CHECK(55, d.get() == 70001L && d.get(5L) == 70005L);
    i.anon.w = 3;
    CHECK(56, i.anon.twice() == 6);
    Copy<int>::In<long> j(70000L, 1);
    CHECK(57, j.kind() == 30L + long(sizeof(int)) + 70000L && j.vget() == 70001L);
    return 0;
}

// An instance made by a member of the class template's own class while
// the template's definition is checked: its members are instantiated when
// used too, their defaults read then, an unused one wrong for it stops
// nothing.
template <class T> struct Self {
    T n;
    Self<int> other() const {
        Self<int> s;
        s.n = int(sizeof(T)) + 70;
        return s;
    }
    long get(long add = 70000L) const { return n + add; }
    int wrong() const { return T::nosuch; }
};

int self_checks() {
    Self<long> l;
    l.n = 1;
    Self<int> i = l.other();
    CHECK(58, i.n == int(sizeof(long)) + 70 && i.get() == 70070L + long(sizeof(long)) &&
                  l.get(2) == 3);
    return 0;
}

int main() {
    if (int r = self_checks())
        return r;
    if (int r = copy_checks())
        return r;
    if (int r = nest_checks())
        return r;
    if (int r = nested_checks())
        return r;
    if (int r = lazy_checks())
        return r;
    if (int r = kept_checks())
        return r;
    return placement_checks();
}
