// Member templates: member function templates of a class and of a class
// template (defined in the class and outside it, called with deduced and
// explicit arguments, overloaded), member class templates and a partial
// specialization of one declared outside its class template, friend
// templates, and friend functions defined in a class template (declared in
// the namespace before one instance and after another). Each kind has an
// instance made before the late declaration and one made after it. Returns
// 0 when every result holds, else the number of the first check that
// failed. Also: constructor templates (defined in the class and outside
// it), member templates of a partial specialization defined outside it, a
// member class template and static data members defined outside,
// overloaded member templates defined outside in another order, defaults
// of instance members read at their use, names of dependent bases, friends
// defined in an instance, members and member templates of a member class
// template (and of its partial specialization) defined outside both
// classes, member templates of plain member classes defined outside, a
// class of a member class template defined outside both classes, members
// of a member class template of a member class template defined outside
// all three, explicit specializations of member classes of one instance,
// overloads of a member class template's members defined outside both
// classes that name the member class template, member function templates
// told apart by their headers alone, and member function templates of a
// template template parameter defined outside.

struct Plain {
    long v;
    template <class U> U cast() const { return (U)v; }
    template <class U> U scaled(U k) const;
    template <class U> static U sq(U x) { return x * x; }
    template <class U> int set(U) { return 1; }
    template <class U> int set(U, int) { return 2; }
};
template <class U> U Plain::scaled(U k) const { return (U)(v * k); }

template <class T> struct Box {
    T v;
    Box(T x) : v(x) {}
    template <class U> U cast() const { return (U)v; }
    template <class U> U plus(U u) const;
    template <class U> T mixed(U u, T t) const;
    int viaInline() const { return cast<int>() + 1; }
};

template <class T> struct S {
    T last;
    template <class U> int set(U u) {
        last = (T)u;
        return 1;
    }
    template <class U> int set(U u, int) {
        last = (T)u + 1;
        return 2;
    }
};

template <class T> struct Outer {
    template <class U> struct In {
        T t;
        U u;
        int kind() { return 1; }
    };
    In<char> kept;
};

template <class T> class Secret {
    T hidden;

public:
    Secret(T h) : hidden(h) {}
    template <class U> friend U peek(const Secret<U> &s);
    template <class U> friend class Spy;
    friend T twice(const Secret &s) { return s.hidden * 2; }
};

// A friend function defined in a class template, declared in the
// namespace before one instance and after another.
template <class T> class Counter {
    T n;

public:
    Counter(T v) : n(v) {}
    friend T bump(const Counter &c) { return c.n + 1; }
};
int bump(const Counter<int> &);
Counter<int> early_counter(41);
Counter<long> early_long_counter(70000L);
long bump(const Counter<long> &);

// Instances made before the late declarations below.
long early_plus() {
    Box<long> b(70000L);
    return b.plus(5L);
}
S<int> early_s;
Outer<int> early_outer;
Secret<long> early_secret(70000L);

template <class T> template <class U> U Box<T>::plus(U u) const { return (U)(u + v); }
template <class A> template <class B> A Box<A>::mixed(B b, A a) const { return (A)(v + a + b); }

template <class T> template <class U> struct Outer<T>::In<U *> {
    T t;
    U *p;
    int kind() { return 2; }
    T get() { return t + *p; }
};

template <class U> U peek(const Secret<U> &s) { return s.hidden; }
template <class U> class Spy {
public:
    template <class V> static V look(const Secret<V> &s) { return s.hidden + 1; }
};

int f(Outer<int>::In<char> *p) { return p->t + p->u; }

struct TU {
    int t;
    char u;
};

// Constructor templates: of a class and of a class template, beside the
// copy constructor, converting from another instance; a specialization
// that would copy the class by value is never made, so the copy
// constructor copies.
int copies = 0;
struct Conv {
    int v;
    template <class T> Conv(T x) : v((int)x + 1) {}
    Conv(const Conv &o) : v(o.v + 100) { ++copies; }
};
template <class T> struct Cell {
    T v;
    Cell(T x) : v(x) {}
    template <class U> Cell(const Cell<U> &o) : v((T)o.v + 1) {}
    template <class U> explicit Cell(U a, U b) : v((T)(a + b)) {}
};
template <class T> struct ByValue {
    int how;
    ByValue() : how(0) {}
    template <class U> ByValue(ByValue<U>) : how(1) {}
};
// Constructor templates of a class template defined outside it, used by
// instances made before the definitions and by later ones.
template <class T> struct Pour {
    T v;
    Pour(T x) : v(x) {}
    template <class U> Pour(const Pour<U> &o);
    template <class U> Pour(U a, U b, int);
};
Pour<int> early_pour(3);
Pour<long> early_pour_from() {
    Pour<char> c(2);
    return Pour<long>(c);
}
template <class T> template <class U> Pour<T>::Pour(const Pour<U> &o) : v((T)o.v + 1) {}
template <class T> template <class U> Pour<T>::Pour(U a, U b, int) : v((T)(a + b)) {}
// Member templates of a partial specialization defined outside it, used by
// an instance made before the definitions and by a later one.
template <class T> struct Part2 {
    template <class U> int f(U u) { return 0; }
};
template <class T> struct Part2<T *> {
    T t;
    template <class U> int f(U u);
    template <class U> static U sq(U u);
};
Part2<int *> early_part2;
template <class T> template <class U> int Part2<T *>::f(U u) { return (int)u + (int)sizeof(T); }
template <class T> template <class U> U Part2<T *>::sq(U u) { return u * u; }
ByValue<int> by_value_copy() {
    ByValue<int> a;
    ByValue<int> b(a);
    return b;
}

// A member class template declared in its class template and defined
// outside with both headers, used by an instance made before the
// definition and by one made after it.
template <class T> struct Shell {
    template <class U> struct Part;
    int k;
};
Shell<long> early_shell;
Shell<long>::Part<int> *early_part;
template <class T> template <class U> struct Shell<T>::Part : Shell<T> {
    T t;
    U u;
    T sum() { return t + u + this->k; }
};

// Static data members of pointer-to-function type defined outside, the
// qualified name in the declarator's parentheses.
template <class T> struct Order {
    typedef int (*Compare)(const T &, const T &);
    static Compare by_typedef;
    static int (*by_declarator)(const T &, const T &);
};
template <class T> int compare3(const T &a, const T &b) { return a < b ? -1 : a == b ? 0 : 1; }
template <class T> typename Order<T>::Compare Order<T>::by_typedef = &compare3;
template <class T> int (*Order<T>::by_declarator)(const T &, const T &) = &compare3;

// Overloaded member templates of equal parameter count defined outside in
// another order than declared: each definition goes to the declaration its
// type matches, in an instance made before the definitions and in later
// ones.
template <class T> struct Pick {
    T base;
    template <class U> int take(U *);
    template <class U> int take(U);
    template <class U> int take(U, long);
    template <class U> int take(U, int);
};
Pick<int> early_pick;
int early_take() {
    char c = 1;
    return early_pick.take(&c) * 10 + early_pick.take(c);
}
template <class T> template <class U> int Pick<T>::take(U) { return 2; }
template <class T> template <class U> int Pick<T>::take(U, int) { return 4; }
template <class T> template <class U> int Pick<T>::take(U *) { return 1; }
template <class T> template <class U> int Pick<T>::take(U, long) { return 3; }

// Default arguments of members of class template instances are read when
// a call uses them: X has no default constructor, and Lazy<X> is used with
// every argument given.
struct NoDefault {
    int v;
    NoDefault(int a) : v(a) {}
};
template <class T> struct Lazy {
    T held;
    Lazy(T x = T(9), int y = 1) : held(x + y) {}
    int f(T t = T()) { return 1; }
    T g(T a, T b = T(7)) { return a + b; }
    static long h(long x = sizeof(T) + 70000L) { return x; }
    int k(int n = N) { return n; }
    static const int N = 5;
    int operator()(int a, int b = 4) { return a + b; }
};

// Names in instances of class templates with bases that depend on the
// parameters: a typedef of the enclosing scope is not replaced by a base's,
// a template parameter not by a base's injected class name; a base named
// by a member of a dependent class.
typedef double Wide;
template <class T> class Hidden {
    typedef char Wide;
};
template <class T> struct Sees : Hidden<T> {
    Wide w;
};
template <class T> struct Sized {
    int size() { return sizeof(T); }
};
template <template <class> class E, class Sized> struct Via : E<Sized> {
    int size2();
};
template <template <class> class E, class Sized> int Via<E, Sized>::size2() {
    return E<Sized>::size() * 2;
}
struct Plain1 {
    int bar() const { return 1; }
};
template <class X> struct Trait {
    typedef Plain1 base;
};
template <class T> struct Derived : public Trait<T>::base {
    int z() const { return this->bar() + 1; }
};

// A function template defined in a friend declaration of a class template
// reads the instance's arguments.
template <class T> int reveal(T);
template <class U> class Vault {
    template <class T> friend int reveal(T t) {
        Vault<U> v;
        v.i = 3;
        return v.i + (int)sizeof(U) + (int)t;
    }
    int i;

public:
    int open() { return reveal(1); }
};

// Members of a member class template defined outside both classes, with
// the headers of both: a static data member whose type is a typedef of the
// enclosing class template (not of the dependent base), another static
// data member and a member function, used by an instance made before the
// definitions and by one made after them; overloaded member templates of
// the member class template pair by declaration order.
template <class T> struct Deep {
    typedef char X;
};
template <class T> struct Nest {
    typedef long X;
    template <class U> struct In : Deep<U> {
        static X wide;
        static int made;
        T t;
        U u;
        long sum();
        template <class V> int set(V) { return 1; }
        template <class V> int set(V, int) { return 2; }
        template <class V> long mix(V v);
        template <class V> int mix(V v, int);
    };
    template <class U> struct In<U *> {
        U *p;
        template <class V> int g(V);
        int pk();
        static long ps;
    };
    struct Flat {
        T t;
        struct Deep {
            template <class V> int h(V);
        };
        template <class V> long h(V v);
        template <class V> int h(V, int);
    };
};
Nest<long>::In<int> early_in;
Nest<long>::In<char *> early_pin;
Nest<long>::Flat early_flat;
Nest<long>::Flat::Deep early_deep;
template <class T> template <class U> typename Nest<T>::X Nest<T>::In<U>::wide = 70001L;
template <class T> template <class U> int Nest<T>::In<U>::made = sizeof(T) + sizeof(U);
template <class T> template <class U> long Nest<T>::In<U>::sum() { return t + u + made; }
// Member templates of the member class template defined outside both
// classes, with the three headers, in another order than declared.
template <class T> template <class U> template <class V> int Nest<T>::In<U>::mix(V, int) {
    return sizeof(V) + 10 * sizeof(U) + 100 * sizeof(T);
}
template <class T> template <class U> template <class V> long Nest<T>::In<U>::mix(V v) {
    return t + u + v;
}
// A member template of the member class template's partial specialization,
// and member templates of plain member classes, defined outside the classes.
template <class T> template <class U> template <class V> int Nest<T>::In<U *>::g(V) {
    return sizeof(V) + 10 * sizeof(U) + 100 * sizeof(T);
}
template <class T> template <class U> int Nest<T>::In<U *>::pk() {
    return sizeof(T) + 10 * sizeof(U);
}
template <class T> template <class U> long Nest<T>::In<U *>::ps = 70002L;
template <class T> template <class V> int Nest<T>::Flat::h(V, int) { return 2; }
template <class T> template <class V> long Nest<T>::Flat::h(V v) { return t + v; }
template <class T> template <class V> int Nest<T>::Flat::Deep::h(V) {
    return sizeof(V) + 10 * sizeof(T);
}

// A partial specialization of a member class template declared outside its
// class template after an instance of it was made, first without a body,
// and members of it defined outside, one a member template; its body names
// the class template's members.
template <class T> struct Late {
    typedef T Held;
    static int k;
    template <class U> struct In {
        int f() { return 1; }
    };
};
Late<int> early_late;
template <class T> template <class U> struct Late<T>::In<U *>;
template <class T> template <class U> struct Late<T>::In<U *> {
    Held t;
    long held() const { return t + k; }
    int f();
    template <class V> long g(V);
    static long s;
};
template <class T> template <class U> int Late<T>::In<U *>::f() {
    return sizeof(T) + 10 * sizeof(U);
}
template <class T> template <class U> template <class V> long Late<T>::In<U *>::g(V v) {
    return t + v + 100 * sizeof(V);
}
template <class T> template <class U> long Late<T>::In<U *>::s = 70004L;
template <class T> int Late<T>::k = 5;

// A member class template of a member class template, declared in it and
// defined outside both classes after instances of both were made.
template <class T> struct Layer {
    template <class U> struct In {
        template <class V> struct Deep;
        T t;
    };
};
Layer<long>::In<int> early_layer_in;
Layer<long>::In<int>::Deep<char> *early_layer_deep;
template <class T> template <class U> template <class V> struct Layer<T>::In<U>::Deep {
    T t;
    U u;
    V v;
    long sum() const { return t + u + v + (long)(sizeof(T) + 10 * sizeof(U) + 100 * sizeof(V)); }
};

// A member class template declared in its class and defined further down
// in it, between member function templates with and without bodies and
// next to each other; one instance is made before the outside definitions,
// one after them.
template <class T> struct Twice {
    template <class U> struct In;
    template <class U> U first(U u) const { return u + (U)sizeof(T); }
    template <class U> U second(U u) const;
    template <class U> struct In {
        T t;
        U u;
        int size() const { return sizeof(T) + 10 * sizeof(U); }
        template <class V> int third(V) const { return sizeof(V); }
    };
    template <class U> int fourth(U, T) const;
    int plain() const { return 7; }
};
struct TwiceLongChar {
    long t;
    char u;
};
Twice<long> early_twice;
Twice<long>::In<char> early_twice_in;
template <class T> template <class U> U Twice<T>::second(U u) const { return u * 2; }
template <class T> template <class U> int Twice<T>::fourth(U, T) const {
    return sizeof(U) + 10 * sizeof(T);
}

// A friend function template of a class template, declared before the
// class too, whose instance of the class is first made inside the
// friend's own instance at the end of the unit.
template <class T> int poke(T);
template <class U> class Locked {
    template <class T> friend int poke(T);
    int i;
};
template <class T> int poke(T t) {
    Locked<T> l;
    l.i = int(t) + 1;
    return l.i;
}

// Member class templates defined outside that name the enclosing class
// templates' parameters by other names, one with the names swapped; one
// instance made before the definition, one after it.
template <class T> struct Ren {
    template <class U> struct Part;
    template <class U> struct In {
        template <class V> struct Deep;
    };
    T x;
};
Ren<int>::Part<char> *early_ren_part;
template <class A> template <class T> struct Ren<A>::Part {
    A a;
    T b;
    int size() const { return sizeof(A) + 10 * sizeof(T); }
    long out() const;
};
template <class C> template <class D> long Ren<C>::Part<D>::out() const {
    return a + (long)(sizeof(C) + 100 * sizeof(D));
}
template <class V> template <class T> template <class U> struct Ren<V>::In<T>::Deep {
    V v;
    U u;
    int size() const { return sizeof(V) + 10 * sizeof(T) + 100 * sizeof(U); }
};

// A plain member class declared in its class template and defined outside
// it under another parameter name, with members defined inside and
// outside; the instance that declares one copy was made before the
// definition.
template <class T> struct Hold {
    struct Plain;
    T w;
    int use(const Plain &p) const;
};
Hold<int>::Plain *early_hold_plain;
template <class U> struct Hold<U>::Plain {
    U v;
    int size() const { return sizeof(U) + v; }
    long twice() const;
};
template <class T> long Hold<T>::Plain::twice() const { return 2L * v + (long)sizeof(T); }
template <class V> int Hold<V>::use(const Plain &p) const { return p.size() + w; }

// A class declared in a member class template and defined outside both
// classes, with a member defined outside under other parameter names; a
// member function, a member function template, a static data member and
// a class of a member class template of a member class template defined
// outside all three (the member template under a fourth header). Instances
// are made before the definitions and after them. A class defined in the
// member class template has a member defined outside all of them.
template <class T> struct Tier {
    template <class U> struct In {
        struct Deeper;
        struct Inside {
            T t;
            long size() const;
        };
        template <class V> struct Z {
            V v;
            long f() const;
            static int s;
            template <class E> long g(E) const;
            struct D;
        };
        U u;
    };
};
Tier<long>::In<char> early_tier_in;
Tier<long>::In<char>::Deeper *early_tier_deeper;
Tier<long>::In<char>::Z<int> early_tier_z;
template <class T> template <class U> struct Tier<T>::In<U>::Deeper {
    T t;
    U u;
    long sum() const { return t + u + (long)(sizeof(T) + 10 * sizeof(U)); }
    int size() const;
};
template <class T> template <class U> long Tier<T>::In<U>::Inside::size() const {
    T big = 70000L;
    return big + t + (long)(sizeof(T) + 10 * sizeof(U));
}
template <class A> template <class B> int Tier<A>::In<B>::Deeper::size() const {
    return sizeof(A) + 10 * sizeof(B);
}
template <class T> template <class U> template <class V> long Tier<T>::In<U>::Z<V>::f() const {
    return v + (long)(sizeof(T) + 10 * sizeof(U) + 100 * sizeof(V));
}
template <class T> template <class U> template <class V>
int Tier<T>::In<U>::Z<V>::s = sizeof(T) + 10 * sizeof(U) + 100 * sizeof(V);
template <class T> template <class U> template <class V> template <class E>
long Tier<T>::In<U>::Z<V>::g(E e) const {
    return e + v + (long)(sizeof(T) + 1000 * sizeof(E));
}
template <class A> template <class B> template <class C> struct Tier<A>::In<B>::Z<C>::D {
    A a;
    C c;
    int size() const;
};
template <class A> template <class B> template <class C>
int Tier<A>::In<B>::Z<C>::D::size() const {
    return sizeof(A) + 10 * sizeof(B) + 100 * sizeof(C);
}

// Member classes of one instance replaced by explicit specializations (one
// declared before it is defined); the other instances keep the class
// template's, with a member defined outside it.
template <class T> struct Spec {
    struct In {
        T v;
        int k() const { return 1; }
        int g() const;
    };
    struct Later;
};
template <class T> int Spec<T>::In::g() const { return sizeof(T); }
template <class T> struct Spec<T>::Later {
    T w;
    int h() const { return 10; }
};
Spec<long>::In early_spec_in;
Spec<char> early_spec;
template <> struct Spec<char>::In {
    int a, b;
    int k() const { return 2; }
    int m() const;
};
int Spec<char>::In::m() const { return a + b; }
template <> struct Spec<char>::Later;
template <> struct Spec<char>::Later {
    long z[3];
    int h() const { return 20; }
};

// A member template of a dependent object named after "template" where the
// enclosing class has a member template of that name.
struct Enclosing {
    template<int> int get() { return 1; }
    template<class D> struct Use { static int run(D d) { return d.template get<5>(); } };
};
struct NumGetter { template<int N> int get() { return N + 2; } };

// Members of member class templates and of their partial specializations
// defined outside the class template: a used member and its default work
// for instances made before the definitions and after them; an unused
// member wrong for the arguments stops nothing.
template <class T> struct Far {
    template <class U> struct In;
};
Far<int> early_far;
template <class A> template <class U> struct Far<A>::In {
    U u;
    long get(long add = sizeof(A) + 70000L) const { return u + add; }
    int wrong() { return A::nosuch + U::nosuch; }
    int wrong_default(int a = A::nosuch) { return a; }
};
template <class T> template <class U> struct Far<T>::In<U *> {
    U *p;
    long get(long add = 10 * sizeof(T) + sizeof(U)) const { return *p + add; }
    int wrong() { return T::nosuch; }
};

int far_checks() {
    Far<int>::In<char> early_in;
    early_in.u = 3;
    Far<long>::In<int> late_in;
    late_in.u = 4;
    if (early_in.get() != 70003L + (long)sizeof(int) || early_in.get(1) != 4 ||
        late_in.get() != 70004L + (long)sizeof(long) || late_in.wrong_default(5) != 5)
        return 58;
    int v = 2;
    Far<int>::In<int *> early_pin;
    early_pin.p = &v;
    Far<long>::In<int *> late_pin;
    late_pin.p = &v;
    if (early_pin.get() != 2 + (long)(10 * sizeof(int) + sizeof(int)) ||
        late_pin.get() != 2 + (long)(10 * sizeof(long) + sizeof(int)) || late_pin.get(70000L) != 70002L)
        return 59;
    return 0;
}

// Overloads of equal parameter count of a member class template's
// members defined outside both classes, one naming the member class
// template with its own parameter: each instance binds the outer and the
// inner arguments, in an instance made before the definitions and in
// later ones.
template <class A> struct Store {
    template <class B> struct Vat {
        B b;
        long take(int);
        long take(const Vat<B> &);
        long take(B *, A);
        long take(const Vat<B> *, long);
        struct Lid {
            B b;
            long take(int);
            long take(const Vat<B> &);
        };
    };
};
Store<int>::Vat<char> early_vat;
long early_vat_take() { return early_vat.take(early_vat) * 10 + early_vat.take(2); }
template <class A> template <class B> long Store<A>::Vat<B>::take(const Vat<B> &v) {
    return v.b + (long)sizeof(A);
}
template <class A> template <class B> long Store<A>::Vat<B>::take(int n) { return n + b; }
template <class A> template <class B> long Store<A>::Vat<B>::take(const Vat<B> *v, long k) {
    return v->b * k;
}
template <class A> template <class B> long Store<A>::Vat<B>::take(B *p, A a) { return *p + a; }

// A member class of a member class template with such overloads.
template <class A> template <class B> long Store<A>::Vat<B>::Lid::take(const Vat<B> &v) {
    return b + v.b + (long)sizeof(A);
}
template <class A> template <class B> long Store<A>::Vat<B>::Lid::take(int n) { return n + b; }

// Member function templates of one function type told apart by their
// headers alone, defined outside in another order: each definition goes
// to the declaration whose header it repeats.
template <class T> struct Kind {
    T t;
    template <class E> long f(long);
    template <int E> long f(long);
    template <class E, class F> long f(long);
};
Kind<int> early_kind;
long early_kind_f() { return early_kind.f<char>(1) * 100 + early_kind.f<3>(1); }
template <class T> template <int E> long Kind<T>::f(long k) { return E * k + t; }
template <class T> template <class E, class F> long Kind<T>::f(long k) {
    return k + (long)sizeof(F) * 100;
}
template <class T> template <class E> long Kind<T>::f(long k) { return (long)sizeof(E) * k + t; }

// Member function templates whose parameter type names a template
// template parameter, defined outside: the definition's "F<long>" is the
// declaration's.
template <class T> struct TtWrap {
    T v;
    long f() const { return (long)v + (long)sizeof(T); }
};
template <class E> struct TtHold {
    E e;
    template <template <class> class F> long f(F<long>) const;
};
TtHold<char> early_tt_hold;
struct TtPlain {
    template <template <class> class F> long f(F<int>);
};
template <class E> template <template <class> class F> long TtHold<E>::f(F<long> w) const {
    F<E> d;
    d.v = e;
    return d.f() + w.v;
}
template <template <class> class F> long TtPlain::f(F<int> w) { return w.f() * 2; }

int store_checks() {
    early_vat.b = 3;
    Store<char>::Vat<long> late_vat;
    late_vat.b = 70000L;
    long i = 5;
    char c = 6;
    if (early_vat_take() != (3 + (long)sizeof(int)) * 10 + 5 || early_vat.take(&c, 700) != 706 ||
        early_vat.take(&early_vat, 70000L) != 210000L || late_vat.take(1) != 70001L ||
        late_vat.take(late_vat) != 70001L || late_vat.take(&i, 7) != 12 ||
        late_vat.take(&late_vat, 2L) != 140000L)
        return 60;
    Store<int>::Vat<char>::Lid lid;
    lid.b = 4;
    Store<char>::Vat<long>::Lid late_lid;
    late_lid.b = 70000L;
    if (lid.take(1) != 5 || lid.take(early_vat) != 7 + (long)sizeof(int) ||
        late_lid.take(2) != 70002L || late_lid.take(late_vat) != 140001L)
        return 61;
    early_kind.t = 10;
    Kind<long> late_kind;
    late_kind.t = 70000L;
    if (early_kind_f() != 1100 + 13 || late_kind.f<long>(2) != 70000L + 2 * (long)sizeof(long) ||
        late_kind.f<5>(2) != 70010L || late_kind.f<char, long>(1) != 1 + 100 * (long)sizeof(long) ||
        early_kind.f<int, char>(3) != 103)
        return 62;
    TtWrap<long> w;
    w.v = 70000L;
    TtWrap<int> wi;
    wi.v = 5;
    early_tt_hold.e = 3;
    TtHold<int> late_tt_hold;
    late_tt_hold.e = 7;
    TtPlain tt_plain;
    if (early_tt_hold.f(w) != 70004L || late_tt_hold.f(w) != 70007L + (long)sizeof(int) ||
        tt_plain.f(wi) != 10 + 2 * (long)sizeof(int))
        return 63;
    return 0;
}

int main() {
    if (int r = far_checks())
        return r;
    if (int r = store_checks())
        return r;
    Plain p;
    p.v = 70000L;
    if (p.cast<int>() != (int)70000L)
        return 1;
    if (p.cast<char>() != (char)70000L)
        return 2;
    if (p.scaled(2L) != 140000L)
        return 3;
    if (Plain::sq(300L) != 90000L || p.sq<char>(3) != 9)
        return 4;
    if (p.set(3) != 1 || p.set('c', 4) != 2)
        return 5;

    Box<long> b(70000L);
    if (b.cast<int>() != (int)70000L || b.cast<char>() != (char)70000L)
        return 6;
    if (early_plus() != 70005L || b.plus(30000L) != 100000L)
        return 7;
    Box<int> bi(300);
    if (bi.plus(70000L) != 70300L || bi.mixed('a', 3) != 300 + 3 + 'a')
        return 8;
    if (bi.viaInline() != 301)
        return 9;
    const Box<long> *pb = &b;
    if (pb->cast<long>() != 70000L)
        return 10;

    if (early_s.set(7L) != 1 || early_s.last != 7 || early_s.set(7L, 0) != 2 ||
        early_s.last != 8)
        return 11;
    S<long> sl;
    if (sl.set(70000L, 1) != 2 || sl.last != 70001L || sl.set('x') != 1 || sl.last != 'x')
        return 12;

    Outer<int>::In<char> x;
    x.t = 300;
    x.u = 5;
    if (sizeof(x) != sizeof(TU) || f(&x) != 305 || x.kind() != 1)
        return 13;
    early_outer.kept.t = 1000;
    early_outer.kept.u = 'q';
    if (early_outer.kept.t != 1000 || early_outer.kept.u != 'q')
        return 14;
    char c = 5;
    Outer<int>::In<char *> ip;
    ip.p = &c;
    ip.t = 300;
    if (ip.kind() != 2 || ip.get() != 305)
        return 15;
    Outer<long>::In<char *> lp;
    lp.p = &c;
    lp.t = 70000L;
    if (lp.kind() != 2 || lp.get() != 70005L)
        return 16;
    Outer<long>::In<long> ll;
    ll.t = 80000L;
    ll.u = 3;
    if (ll.kind() != 1 || ll.t + ll.u != 80003L)
        return 17;

    if (peek(early_secret) != 70000L)
        return 18;
    Secret<int> si(300);
    if (peek(si) != 300)
        return 19;
    if (Spy<char>::look(si) != 301 || Spy<int>::look(early_secret) != 70001L)
        return 20;
    if (twice(early_secret) != 140000L || twice(si) != 600)
        return 21;
    if (bump(early_counter) != 42 || bump(early_long_counter) != 70001L)
        return 22;
    Conv c1(3L), c2('a');
    if (c1.v != 4 || c2.v != 'a' + 1 || copies != 0)
        return 23;
    Conv c3(c1);
    if (c3.v != 104 || copies != 1)
        return 24;
    Cell<int> ci(300);
    Cell<long> cl(ci);
    Cell<char> cc(cl);
    Cell<long> sum2(70000L, 5L);
    if (cl.v != 301 || cc.v != (char)302 || sum2.v != 70005L)
        return 25;
    Cell<int> same(ci);
    if (same.v != 300)
        return 26;
    if (by_value_copy().how != 0)
        return 27;
    Shell<long>::Part<char> part;
    part.t = 70000L;
    part.u = 2;
    part.k = 1;
    Shell<int>::Part<long> late_part;
    late_part.t = 3;
    late_part.u = 70000L;
    late_part.k = 0;
    Shell<long>::Part<int> kept;
    early_part = &kept;
    kept.t = 1;
    kept.u = 2;
    kept.k = 3;
    if (part.sum() != 70003L || late_part.sum() != (int)70003L || early_part->sum() != 6 ||
        early_shell.k != 0)
        return 28;
    if (Order<int>::by_declarator(1, 2) != -1 || Order<long>::by_declarator(70000L, 3) != 1 ||
        Order<long>::by_typedef(5, 5) != 0)
        return 29;
    if (early_take() != 12)
        return 30;
    Pick<long> pick;
    char pc = 0;
    if (pick.take(&pc) != 1 || pick.take(pc) != 2 || pick.take(pc, 1L) != 3 ||
        pick.take(pc, 1) != 4 || early_pick.take(pc, 1L) != 3 || early_pick.take(pc, 1) != 4)
        return 31;
    NoDefault nd(1);
    Lazy<NoDefault> *lazy_nd = 0;
    if (lazy_nd != 0 && lazy_nd->f(nd) != 1)
        return 32;
    Lazy<int> li(2);
    if (li.held != 3 || li.g(1) != 8 || li.g(1, 2) != 3 || li.k() != 5 || li(1) != 5)
        return 33;
    Lazy<long> lzl;
    if (lzl.held != 10 || Lazy<int>::h() != 70000L + (long)sizeof(int) ||
        Lazy<long>::h() != 70000L + (long)sizeof(long) || Lazy<long>::h(3) != 3)
        return 34;
    Sees<char *> sees;
    Via<Sized, long> via;
    Derived<int> derived;
    if (sizeof(sees.w) != sizeof(double) || via.size2() != 2 * (int)sizeof(long) ||
        derived.z() != 2)
        return 35;
    Vault<long> vault;
    if (vault.open() != 3 + (int)sizeof(long) + 1 || reveal(7) != 3 + (int)sizeof(long) + 7)
        return 36;
    early_in.t = 70000L;
    early_in.u = 3;
    Nest<int>::In<char> late_in;
    late_in.t = 300;
    late_in.u = 2;
    if (early_in.sum() != 70003L + (long)(sizeof(long) + sizeof(int)) ||
        late_in.sum() != 302 + (long)(sizeof(int) + 1))
        return 37;
    if (early_in.set(1L) != 1 || early_in.set('c', 4) != 2 || late_in.set(3) != 1 ||
        late_in.set(late_in, 1) != 2)
        return 38;
    Nest<long>::In<char> late_long_in;
    late_long_in.t = 70000L;
    late_long_in.u = 1;
    if (early_in.mix('a') != 70003L + 'a' || late_in.mix(70000L) != 70302L ||
        late_long_in.mix(2) != 70003L ||
        early_in.mix(1L, 0) != (int)(sizeof(long) + 10 * sizeof(int) + 100 * sizeof(long)) ||
        late_in.mix('c', 0) != (int)(1 + 10 + 100 * sizeof(int)) ||
        late_long_in.mix(1, 0) != (int)(sizeof(int) + 10 + 100 * sizeof(long)))
        return 43;
    Nest<char>::In<int *> late_pin;
    Nest<int>::Flat late_flat;
    Nest<char>::Flat::Deep late_deep;
    early_flat.t = 70000L;
    late_flat.t = 3;
    if (early_pin.g(1L) != (int)(sizeof(long) + 10 + 100 * sizeof(long)) ||
        late_pin.g('c') != (int)(1 + 10 * sizeof(int) + 100) || early_flat.h(3) != 70003L ||
        late_flat.h('a') != 3 + 'a' || early_flat.h(1, 1) != 2 || late_flat.h(1L, 1) != 2 ||
        early_deep.h('a') != (int)(1 + 10 * sizeof(long)) ||
        late_deep.h(1L) != (int)(sizeof(long) + 10))
        return 44;
    if (early_pin.pk() != (int)(sizeof(long) + 10) || late_pin.pk() != (int)(1 + 10 * sizeof(int)) ||
        Nest<long>::In<char *>::ps != 70002L || late_pin.ps != 70002L)
        return 47;
    if (sizeof(Nest<int>::In<char>::wide) != sizeof(long) ||
        Nest<long>::In<int>::wide != 70001L || late_in.wide != 70001L)
        return 39;
    if (poke(6) != 7 || poke('a') != 'b')
        return 40;
    Pour<long> pour_long(early_pour);
    Pour<short> pour_short(pour_long);
    Pour<int> pour_sum(1L, 70000L, 0);
    if (pour_long.v != 4 || pour_short.v != 5 || early_pour_from().v != 3 ||
        pour_sum.v != (int)70001L)
        return 41;
    Part2<long *> late_part2;
    if (early_part2.f('a') != 'a' + (int)sizeof(int) || late_part2.f(1) != 1 + (int)sizeof(long) ||
        Part2<char *>::sq(300L) != 90000L || early_part2.sq(3) != 9 || Part2<long>().f(1) != 0)
        return 42;
    Twice<int> late_twice;
    Twice<int>::In<long> late_twice_in;
    if (early_twice.first('a') != 'a' + (int)sizeof(long) || late_twice.first(3L) != 3 + sizeof(int) ||
        early_twice.second(4) != 8 || late_twice.second('a') != (char)('a' * 2) ||
        early_twice.fourth('a', 1L) != 1 + 10 * (int)sizeof(long) ||
        late_twice.fourth(1L, 2) != (int)(sizeof(long) + 10 * sizeof(int)) ||
        early_twice.plain() != 7 || late_twice.plain() != 7)
        return 45;
    if (early_twice_in.size() != (int)sizeof(long) + 10 ||
        late_twice_in.size() != (int)(sizeof(int) + 10 * sizeof(long)) ||
        early_twice_in.third(1L) != (int)sizeof(long) || late_twice_in.third('a') != 1 ||
        sizeof(early_twice_in) != sizeof(TwiceLongChar))
        return 46;
    Late<int>::In<char *> late_early_in;
    Late<long>::In<int *> late_late_in;
    Late<long>::In<char> late_plain_in;
    late_early_in.t = 3;
    late_late_in.t = 70000L;
    if (late_early_in.f() != (int)sizeof(int) + 10 ||
        late_late_in.f() != (int)(sizeof(long) + 10 * sizeof(int)) || late_plain_in.f() != 1 ||
        late_early_in.g('a') != 3 + 'a' + 100 ||
        late_late_in.g(1L) != 70001L + 100 * sizeof(long) ||
        Late<int>::In<char *>::s != 70004L || late_late_in.s != 70004L ||
        late_early_in.held() != 8 || late_late_in.held() != 70005L)
        return 48;
    Layer<long>::In<int>::Deep<char> deep;
    Layer<char>::In<long>::Deep<int> late_deep2;
    deep.t = 70000L;
    deep.u = 2;
    deep.v = 1;
    late_deep2.t = 1;
    late_deep2.u = 2;
    late_deep2.v = 3;
    early_layer_deep = &deep;
    if (early_layer_deep->sum() != 70003L + (long)(sizeof(long) + 10 * sizeof(int) + 100) ||
        late_deep2.sum() != 6 + (long)(1 + 10 * sizeof(long) + 100 * sizeof(int)) ||
        sizeof(early_layer_in) != sizeof(long))
        return 49;
    Ren<int>::Part<char> early_ren;
    early_ren.a = 3;
    early_ren_part = &early_ren;
    Ren<long>::Part<char> late_ren;
    late_ren.a = 70000L;
    Ren<char>::In<long>::Deep<int> ren_deep;
    if (early_ren_part->size() != (int)(sizeof(int) + 10) ||
        late_ren.size() != (int)(sizeof(long) + 10) ||
        early_ren.out() != 3 + (long)(sizeof(int) + 100) ||
        late_ren.out() != 70000L + (long)(sizeof(long) + 100) || sizeof(late_ren.a) != sizeof(long) ||
        ren_deep.size() != (int)(1 + 10 * sizeof(long) + 100 * sizeof(int)) ||
        sizeof(ren_deep.v) != 1)
        return 50;
    Hold<int>::Plain early_plain;
    early_plain.v = 3;
    early_hold_plain = &early_plain;
    Hold<long>::Plain late_plain;
    late_plain.v = 70000L;
    Hold<long> hold;
    hold.w = 1;
    if (early_hold_plain->size() != (int)sizeof(int) + 3 ||
        late_plain.size() != (int)(70000L + sizeof(long)) ||
        early_plain.twice() != 6 + (long)sizeof(int) ||
        late_plain.twice() != 140000L + (long)sizeof(long) ||
        hold.use(late_plain) != (int)(70001L + sizeof(long)) || sizeof(late_plain.v) != sizeof(long))
        return 51;

    NumGetter getter;
    if (Enclosing::Use<NumGetter>::run(getter) != 7)
        return 52;

    early_tier_in.u = 1;
    Tier<long>::In<char>::Deeper deeper;
    deeper.t = 70000L;
    deeper.u = 2;
    early_tier_deeper = &deeper;
    Tier<char>::In<long>::Deeper late_deeper;
    late_deeper.t = 1;
    late_deeper.u = 70000L;
    if (early_tier_deeper->sum() != 70002L + (long)(sizeof(long) + 10) ||
        late_deeper.sum() != 70001L + (long)(1 + 10 * sizeof(long)) ||
        deeper.size() != (int)(sizeof(long) + 10) ||
        late_deeper.size() != (int)(1 + 10 * sizeof(long)) || sizeof(late_deeper.u) != sizeof(long))
        return 53;
    early_tier_z.v = 3;
    Tier<char>::In<int>::Z<long> late_z;
    late_z.v = 70000L;
    if (early_tier_z.f() != 3 + (long)(sizeof(long) + 10 + 100 * sizeof(int)) ||
        late_z.f() != 70000L + (long)(1 + 10 * sizeof(int) + 100 * sizeof(long)) ||
        Tier<long>::In<char>::Z<int>::s != (int)(sizeof(long) + 10 + 100 * sizeof(int)) ||
        late_z.s != (int)(1 + 10 * sizeof(int) + 100 * sizeof(long)) ||
        early_tier_z.g('a') != 'a' + 3 + (long)(sizeof(long) + 1000) ||
        late_z.g(70000L) != 140000L + (long)(1 + 1000 * sizeof(long)))
        return 54;
    Tier<long>::In<char>::Z<int>::D early_d;
    Tier<char>::In<int>::Z<long>::D late_d;
    if (early_d.size() != (int)(sizeof(long) + 10 + 100 * sizeof(int)) ||
        late_d.size() != (int)(1 + 10 * sizeof(int) + 100 * sizeof(long)) ||
        sizeof(late_d.c) != sizeof(long))
        return 56;
    Tier<long>::In<char>::Inside inside;
    inside.t = 1;
    if (inside.size() != 70001L + (long)(sizeof(long) + 10) || sizeof(inside) != sizeof(long))
        return 57;
    Spec<int>::In spec_int;
    Spec<char>::In spec_char;
    spec_char.a = 5;
    spec_char.b = 6;
    Spec<char>::Later spec_later;
    Spec<long>::Later long_later;
    if (spec_int.k() != 1 || early_spec_in.g() != (int)sizeof(long) ||
        spec_int.g() != (int)sizeof(int) || spec_char.k() != 2 || spec_char.m() != 11 ||
        sizeof(spec_char) != 2 * sizeof(int) || spec_later.h() != 20 ||
        sizeof(spec_later) != 3 * sizeof(long) || long_later.h() != 10)
        return 55;
    return 0;
}
