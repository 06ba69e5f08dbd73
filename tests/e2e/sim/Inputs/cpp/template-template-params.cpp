// Template template parameters: a class template that holds an instance of
// the template it is given, defaults, members defined outside the class,
// partial specializations, bases, and function templates that deduce the
// template from their arguments or take it explicitly. Returns 0 only when
// every check holds, else the number of the first that failed.

template <class T> struct Pair {
    T first, second;
    T sum() const { return first + second; }
};
template <class T> struct Single {
    typedef T type;
    T only;
    T sum() const { return only; }
    static int kind() { return sizeof(T); }
};
template <class A, class B> struct Two {
    A a;
    B b;
};

template <template <class> class C, class T> struct Wrap {
    typedef C<T> inner_type;
    C<T> c;
    T total() const { return c.sum(); }
    T twice() const;
    static int count;
};
template <template <class> class C, class T> T Wrap<C, T>::twice() const {
    C<T> copy = c;
    return copy.sum() * 2;
}
template <template <class> class C, class T> int Wrap<C, T>::count = 5;

// A default template, and a parameter that takes two-parameter templates.
template <class T, template <class> class C = Pair> struct Holder { C<T> held; };
template <template <class, class> class C, class T> struct UseTwo { C<char, T> x; };

// Instances of the parameter with fixed arguments, its members, and a
// parameter passed on to another template.
template <template <class> class C> struct Fixed {
    C<int> m;
    typename C<long>::type big;
    int get() { return m.only + C<char>::kind(); }
};
template <template <class> class C> struct Outer {
    Wrap<C, int> w;
    int get() { return w.twice(); }
};
template <template <class> class C, class T> struct Derived : C<T> {
    int doubled() { return this->only * 2; }
};

template <class T> struct Is {
    enum { value = 0 };
};
// The old spelling "> >" (">>" closes two lists only in C++11).
// clang-format off
template <template <class> class C> struct Is<C<int> > {
    enum { value = 1 };
};
// clang-format on

int use(Wrap<Pair, int>* w) {
    return w->c.first;
}
template <template <class> class C, class T> T f(Wrap<C, T>& w) {
    return w.total() + 1;
}
template <template <class> class C, class T> T g(C<T>& c) {
    return c.sum() * 2;
}
template <template <class> class C, class T> T make(T v) {
    C<T> tmp;
    tmp.only = v;
    return tmp.sum();
}

// Specializations named with explicit arguments only.
template <template <class> class C> int fixed_size() {
    return sizeof(C<long>);
}
int (*wrapped_total)(Wrap<Pair, int>&) = &f<Pair, int>;

// A template declared late: an instance that names it before its
// definition, completed after it.
template <class T> struct Late;
Wrap<Late, char>* early = 0;
template <class T> struct Late {
    T v;
    T sum() const { return v + 1; }
};

int main() {
    Wrap<Pair, int> w;
    w.c.first = 3;
    w.c.second = 4;
    if (sizeof(w) != sizeof(Pair<int>))
        return 1;
    if (w.total() != 7 || w.twice() != 14)
        return 2;
    if (use(&w) != 3)
        return 3;
    Wrap<Single, long> s;
    s.c.only = 70000L;
    if (s.total() != 70000L || Wrap<Pair, int>::count != 5)
        return 4;
    Wrap<Pair, int>::inner_type p;
    p.first = 1;
    p.second = 1;
    if (p.sum() != 2)
        return 5;
    Holder<char> h;
    h.held.first = 1;
    h.held.second = 2;
    if (sizeof(h) != sizeof(Pair<char>) || h.held.sum() != 3)
        return 6;
    Holder<int, Single> hs;
    hs.held.only = 9;
    if (sizeof(hs) != sizeof(Single<int>) || hs.held.sum() != 9)
        return 7;
    UseTwo<Two, long> u;
    u.x.b = 100000L;
    if (sizeof(u.x) != sizeof(Two<char, long>) || u.x.b != 100000L)
        return 8;
    Fixed<Single> fx;
    fx.m.only = 4;
    fx.big = 100000L;
    if (fx.get() != 5 || fx.big != 100000L)
        return 9;
    Outer<Single> o;
    o.w.c.only = 21;
    if (o.get() != 42)
        return 10;
    Derived<Single, int> d;
    d.only = 8;
    if (d.doubled() != 16)
        return 11;
    // clang-format off
    if (Is<Pair<int> >::value != 1 || Is<Pair<char> >::value != 0 || Is<int>::value != 0)
        return 12;
    // clang-format on
    if (f(w) != 8 || g(w.c) != 14 || g(s.c) != 140000L)
        return 13;
    if (make<Single>(33) != 33 || make<Single, long>(70001L) != 70001L)
        return 14;
    Wrap<Late, char> late;
    late.c.v = 'a';
    if (early != 0 || late.total() != 'b' || sizeof(late) != sizeof(Late<char>))
        return 15;
    if (wrapped_total(w) != 8 || fixed_size<Single>() != sizeof(long))
        return 16;
    int (*size_of_pair)() = &fixed_size<Pair>;
    if (size_of_pair() != 2 * sizeof(long))
        return 17;
    return 0;
}
