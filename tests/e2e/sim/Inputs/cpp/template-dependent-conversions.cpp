// Casts, conversions and initializers whose types depend on the parameter of
// a class template, in member bodies and member initializer lists: each
// instance (int, long, a class with constructors and a conversion, an
// aggregate) makes them with its own argument; a template never instantiated
// holds the same forms. Returns 0 when every result is right, else the
// number of the first check that failed.

struct Q {
    long v;
    Q() : v(0) {}
    Q(long x) : v(x) {}
    Q(long a, long b) : v(a + b) {}
    operator long() const { return v; }
};
struct P {
    long a;
    long b;
};
// Made from a Q by a constructor: a static_cast of a dependent value to it.
struct W {
    long v;
    W(const Q& q) : v(q.v + 1) {}
};
// Made from a Q or a long: a class initialized from a dependent value.
struct R {
    long w;
    R(const Q& q) : w(q.v * 2) {}
    R(long x) : w(x) {}
};

long take(long x) {
    return x + 1;
}
long f1(long x) {
    return x + 2;
}
int f1(int x) {
    return x + 1;
}
struct S {
    int g(int x) { return x * 2; }
    int g(long) { return 5; }
};

template <class T> struct Base {
    T b;
    Base(T x) : b(x) {}
};

template <class T> struct Conv : Base<T> {
    T m;
    T n;
    Conv(T a) : Base<T>(a), m(a), n() {}
    // Named casts and C casts to and from the parameter type.
    long to_long(T x) { return static_cast<long>(x); }
    T from_long(long x) { return static_cast<T>(x); }
    long c_cast(T x) { return (long)x; }
    const T* add_const(T* p) { return const_cast<const T*>(p); }
    T* drop_const(const T* p) { return const_cast<T*>(p); }
    T& ref_cast(T& x) { return static_cast<T&>(x); }
    const T& cref_cast(const T& x) { return static_cast<const T&>(x); }
    T& c_ref_cast(T& x) { return (T&)x; }
    char* to_chars(T* p) { return reinterpret_cast<char*>(p); }
    T* from_chars(char* p) { return reinterpret_cast<T*>(p); }
    // Functional casts.
    T make(long x) { return T(x); }
    T zero() { return T(); }
    // Initializers.
    T copy_init(long y) {
        T x = y;
        return x;
    }
    T direct_init(long y) {
        T x(y);
        return x;
    }
    T* allocate(long y) { return new T(y); }
    T by_value(const T& y) { return y; }
    T implicit_return(long y) { return y; }
    long pass(T y) { return take(y); }
    long bound(const T& y) {
        const T& r = y;
        long v = r;
        return v;
    }
    T copies() {
        T c = m;
        T d(c);
        return d;
    }
    long sum(long a, long b) {
        T y[2] = {a, b};
        return (long)y[0] + (long)y[1];
    }
    // Overload sets cast to pointers to functions and to member functions.
    long fn_cast(T x) { return ((long (*)(long))f1)((long)x); }
    int member_cast(T x) {
        S s;
        return (s.*static_cast<int (S::*)(int)>(&S::g))((int)x);
    }
};

// Constructions with more than one argument.
template <class T> struct Two {
    T m;
    Two(long a) : m(a, 1) {}
    T make(long a, long b) { return T(a, b); }
    T direct(long a, long b) {
        T x(a, b);
        return x;
    }
    T* allocate(long a, long b) { return new T(a, b); }
    W to_w(T x) { return static_cast<W>(x); }
};

// A braced list for an aggregate parameter type.
template <class T> struct Agg {
    T braced(long a, long b) {
        T x = {a, b};
        return x;
    }
};

// A class of its own initialized from a dependent value, a reference member
// bound to one, and the class's base made and cast to.
template <class T> struct Own : Base<T> {
    const T& cr;
    Own(const T& x) : Base<T>(x), cr(x) {}
    R to_r(T t) { return t; }
    long init_r(T t) {
        R r = t;
        R s(t);
        return r.w + s.w;
    }
    long bases(T t) {
        Base<T> b = Base<T>(t);
        Base<T> c(t);
        return (long)b.b + (long)c.b + (long)static_cast<Base<T>&>(*this).b;
    }
    // A class nested in the template, never used: its member is checked in
    // the template, not generated.
    struct Inner {
        long s;
        T make(long n) const { return T(s + n); }
    };
};

// Never instantiated: only checked where nothing depends on T.
template <class T> struct Never : Base<T> {
    T m;
    Never(T a) : Base<T>(a), m(a, 2) {}
    long f(long y) {
        T x = y;
        T z(y, 1);
        T* p = new T(y, 2);
        T w[2] = {y, y};
        const T& r = static_cast<const T&>(x);
        return take(x) + T(1, 2).v + static_cast<long>(*p) + (long)r + *reinterpret_cast<long*>(p) +
               ((long (*)(T))f1)(z) + const_cast<T*>(&w[0])->v;
    }
};

int main() {
    int i = 9;
    long l = 70000L;
    Q q(70001L);
    Conv<int> ci(5);
    Conv<long> cl(70002L);
    Conv<Q> cq(Q(70003L));
    if (ci.m != 5 || ci.b != 5 || ci.n != 0 || cl.m != 70002L || cl.b != 70002L || cl.n != 0 ||
        cq.m.v != 70003L || cq.b.v != 70003L || cq.n.v != 0)
        return 1;
    if (ci.to_long(7) != 7 || cl.to_long(70004L) != 70004L || cq.to_long(Q(70005L)) != 70005L)
        return 2;
    if (ci.from_long(5) != 5 || cl.from_long(70006L) != 70006L || cq.from_long(70007L).v != 70007L)
        return 3;
    if (ci.c_cast(12) != 12 || cq.c_cast(Q(70008L)) != 70008L)
        return 4;
    if (ci.add_const(&i) != &i || cl.drop_const(&l) != &l || cq.add_const(&q) != &q)
        return 5;
    if (&ci.ref_cast(i) != &i || &cl.cref_cast(l) != &l || &cq.ref_cast(q) != &q ||
        &cq.c_ref_cast(q) != &q)
        return 6;
    ci.ref_cast(i) = 10;
    if (i != 10)
        return 7;
    if (ci.to_chars(&i) != (char*)&i || cq.from_chars((char*)&q) != &q)
        return 8;
    if (ci.make(11) != 11 || cl.make(70009L) != 70009L || cq.make(70010L).v != 70010L)
        return 9;
    if (ci.zero() != 0 || cl.zero() != 0 || cq.zero().v != 0)
        return 10;
    if (ci.copy_init(6) != 6 || cl.copy_init(70011L) != 70011L || cq.copy_init(70012L).v != 70012L)
        return 11;
    if (ci.direct_init(7) != 7 || cl.direct_init(70013L) != 70013L ||
        cq.direct_init(70014L).v != 70014L)
        return 12;
    if (*ci.allocate(8) != 8 || *cl.allocate(70015L) != 70015L || cq.allocate(70016L)->v != 70016L)
        return 13;
    if (ci.by_value(9) != 9 || cl.by_value(70017L) != 70017L || cq.by_value(Q(70018L)).v != 70018L)
        return 14;
    if (ci.implicit_return(3) != 3 || cq.implicit_return(70019L).v != 70019L)
        return 15;
    if (ci.pass(10) != 11 || cl.pass(70020L) != 70021L || cq.pass(Q(70022L)) != 70023L)
        return 16;
    if (ci.bound(11) != 11 || cq.bound(Q(70024L)) != 70024L)
        return 17;
    if (ci.copies() != 5 || cq.copies().v != 70003L)
        return 18;
    if (ci.sum(1, 2) != 3 || cl.sum(70000L, 2) != 70002L || cq.sum(70000L, 3) != 70003L)
        return 19;
    // f1(long) adds 2: the cast picks it for every instance.
    if (ci.fn_cast(3) != 5 || cl.fn_cast(70000L) != 70002L || cq.fn_cast(Q(4)) != 6)
        return 20;
    if (ci.member_cast(2) != 4 || cl.member_cast(3L) != 6 || cq.member_cast(Q(4)) != 8)
        return 21;
    Two<Q> tq(70000L);
    if (tq.m.v != 70001L || tq.make(70000L, 2).v != 70002L || tq.direct(70000L, 3).v != 70003L ||
        tq.allocate(70000L, 4)->v != 70004L || tq.to_w(Q(70004L)).v != 70005L)
        return 22;
    Own<Q> oq(q);
    if (&oq.cr != &q || oq.b.v != 70001L || oq.to_r(Q(5)).w != 10 || oq.init_r(Q(3)) != 12 ||
        oq.bases(Q(1)) != 70003L)
        return 24;
    Own<long> ol(l);
    if (&ol.cr != &l || ol.to_r(7).w != 7 || ol.init_r(4) != 8 || ol.bases(1) != 70002L)
        return 25;
    Agg<P> ap;
    P p = ap.braced(70005L, 6);
    if (p.a != 70005L || p.b != 6)
        return 23;
    return 0;
}
