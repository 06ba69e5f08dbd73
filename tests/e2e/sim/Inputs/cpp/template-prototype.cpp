// Class templates whose member bodies use their parameters through
// pointers to members, typename-qualified names, "->" and calls of
// dependent class objects, conditionals of class objects and class traits;
// the definitions are checked once with the parameters standing for
// themselves, and each instance computes with its own arguments. Some
// templates are never instantiated. Returns 0 when every result is right.

struct P {
    int a, b;
    long l;
    int twice(int x) { return 2 * x + a; }
    typedef long type;
    typedef P self;
};

struct K {
    typedef int type;
    int v;
    K() : v(1) {}
    ~K() {}
};

// Pointers to data members and member functions of the parameter, and a
// pointer to a member of a fixed class whose type is the parameter.
template <class T> struct Sel {
    int get(T& t, int T::*f) { return t.*f; }
    int get_arrow(T* t, int T::*f) { return t->*f; }
    void set(T& t, int T::*f, int v) { t.*f = v; }
    int call(T& t, int (T::*m)(int), int x) { return (t.*m)(x); }
    int call_arrow(T* t, int (T::*m)(int)) { return (t->*m)(4); }
};
template <class U> struct Field {
    U get(P& p, U P::*f) { return p.*f; }
};

// Names of the parameter's members under typename: a member's type, a
// local's, a return type and a nested qualifier.
template <class T> struct Names {
    typename T::type v;
    typename T::type get() {
        typename T::type x = v;
        return x + 1;
    }
    long size() { return sizeof(typename T::type); }
};
template <class T> struct Nested {
    typename T::self::type twice(typename T::self::type x) { return x + x; }
};

// A dependent class object: "->", calls and a conditional of two objects.
template <class T> struct Box {
    T v;
    T operator()(T x) { return x + v; }
    Box* operator->() { return this; }
};
template <class T> struct User {
    Box<T> b;
    T call(T x) { return b(x); }
    T arrow() { return b->v; }
    T pick(int c, Box<T> o) { return (c ? b : o).v; }
    Box<T>* self() { return &b; }
    T through(T x) { return (*self())(x); }
};

// Class traits of the parameter.
template <class T> struct Traits {
    int ctor() { return __has_constructor(T); }
    int dtor() { return __has_destructor(T); }
    int copy() { return __construction_by_bitwise_copy_allowed(T); }
};

// Members of a dependent base, named through "this->", qualified and
// unqualified: each instance finds them in its own base.
template <class T> struct Base {
    typedef T value_type;
    T x;
    static int s;
    T g(int a) { return a + x; }
};
template <class T> int Base<T>::s = 7;
template <class T> struct Derived : Base<T> {
    typedef typename Base<T>::value_type V;
    V f() {
        V v = this->x;
        return v + g(1) + s + Derived::s + Base<T>::s;
    }
};
template <class T> struct OfParam : T {
    int f() { return y + this->y + T::y; }
};
struct Y {
    int y;
};

// Never instantiated: checked where defined, never generated.
template <class T> struct Unused {
    int f(T& t, int T::*m) { return t.*m + (t->*m); }
    typename T::type g() { return typename T::type(); }
    int h(T t) { return t(1) + t->x + (t.y ? t : t).z; }
};

int main() {
    P p;
    p.a = 1;
    p.b = 2;
    p.l = 70000L;
    Sel<P> s;
    if (s.get(p, &P::b) != 2 || s.get_arrow(&p, &P::a) != 1)
        return 1;
    s.set(p, &P::a, 5);
    if (p.a != 5)
        return 2;
    if (s.call(p, &P::twice, 3) != 11 || s.call_arrow(&p, &P::twice) != 13)
        return 3;
    Field<long> fl;
    Field<int> fi;
    if (fl.get(p, &P::l) != 70000L || fi.get(p, &P::b) != 2)
        return 4;

    Names<P> np;
    np.v = 70000L;
    Names<K> nk;
    nk.v = 4;
    if (np.get() != 70001L || nk.get() != 5)
        return 5;
    if (np.size() != 4 || nk.size() != 2)
        return 6;
    Nested<P> n;
    if (n.twice(70000L) != 140000L)
        return 7;

    User<int> ui;
    ui.b.v = 5;
    Box<int> o;
    o.v = 9;
    if (ui.call(2) != 7 || ui.arrow() != 5 || ui.through(1) != 6)
        return 8;
    if (ui.pick(1, o) != 5 || ui.pick(0, o) != 9)
        return 9;
    User<long> ul;
    ul.b.v = 70000L;
    if (ul.call(1) != 70001L || ul.arrow() != 70000L)
        return 10;

    Traits<K> tk;
    Traits<int> ti;
    if (tk.ctor() != 1 || tk.dtor() != 1 || ti.ctor() != 0 || ti.dtor() != 0)
        return 11;
    if (ti.copy() != 1)
        return 12;

    Derived<int> di;
    di.x = 2;
    Derived<long> dl;
    dl.x = 70000L;
    if (di.f() != 2 + 3 + 21 || dl.f() != 70000L + 70001L + 21)
        return 13;
    OfParam<Y> op;
    op.y = 5;
    if (op.f() != 15)
        return 14;
    return 0;
}
