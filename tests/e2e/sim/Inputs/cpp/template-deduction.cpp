// Deduction of function template arguments and the ordering of templates:
// value parameters deduced from instances of a class template, templates
// whose parameters sit at the same place in other templates, and the more
// specialized of two matching templates.
template <int N> struct I {
    int get() const { return N; }
};

// An earlier template with a value parameter at the same position must not
// take over the parameter of a later one.
template <int M> int first(I<M>) {
    return M + 100;
}
template <int N1> int one(I<N1>) {
    return N1 + 1;
}

template <class T1, class T2> int two(T1, T2) {
    return 0;
}
template <int N1, int N2> int two(I<N1>, I<N2>) {
    return N1 * 10 + N2;
}

template <class T> int same(T, T) {
    return -1;
}
template <int N> int same(I<N>, I<N>) {
    return N;
}

template <class T> int any(T) {
    return -1;
}
template <int N> int any(I<N> i) {
    return i.get() * 2;
}

// A result type that depends on the deduced value.
template <int N> I<N + 1> grow(const I<N>&) {
    return I<N + 1>();
}
template <int N> I<N * 2 - 1> odd(I<N>) {
    return I<N * 2 - 1>();
}

// A value parameter typed by another parameter.
template <class T, T t> T typed(I<t>&, T u) {
    return t + u;
}

// Default arguments of templates, given where declared or defined; the
// ordering compares the parameters both lists have.
template <class T> long withdef(T t, int i = 10);
template <class T> long withdef(T t, int i) {
    return t + i;
}
template <class T> int deflast(T t, T u = T(2)) {
    return t * u;
}
template <class T> int byptr(T) {
    return 1;
}
template <class T> int byptr(T*, int = 0) {
    return 0;
}

// A class derived from an instance deduces through its base.
template <class T> struct P { T v; };
struct D : P<long> {
    int extra;
};
struct E : D {};
template <class T> T byref(P<T>& p) {
    return p.v + 1;
}
template <class T> T bycptr(const P<T>* p) {
    return p->v + 2;
}
template <class T> T byval(P<T> p) {
    return p.v + 3;
}

// Pointers to members whose member type is a parameter.
struct S {
    int i;
    long l;
};
template <class T> T member_of(const T S::*pm, const S& s) {
    return s.*pm;
}
template <class T> int member_size(T S::*) {
    return sizeof(T);
}
template <class T> struct Holder {
    T v;
    int w;
};
template <class T> T held(T Holder<T>::*pm, Holder<T>& h) {
    return h.*pm;
}

template <class T> struct A {
    int r;
    template <class T1, class T2> void operator()(T1, T2) { r = 0; }
    template <int N1, int N2> void operator()(I<N1>, I<N2>) { r = N1 + N2 + 1; }
};

int main() {
    I<0> a;
    I<1> b;
    I<3> c;
    if (first(c) != 103 || one(c) != 4 || one(a) != 1)
        return 1;
    if (two(a, b) != 1 || two(c, b) != 31 || two(1, b) != 0 || two(1.5, 2L) != 0)
        return 2;
    if (same(c, c) != 3 || same(b, b) != 1 || same(4, 5) != -1)
        return 3;
    if (any(c) != 6 || any(7) != -1)
        return 4;
    if (grow(c).get() != 4 || grow(grow(a)).get() != 2 || odd(c).get() != 5)
        return 8;
    I<42> i42;
    if (typed(i42, 24) != 66 || typed(c, -1) != 2)
        return 9;
    if (withdef(3) != 13 || withdef(70000L, 1) != 70001L || deflast(5) != 10 || deflast(5, 3) != 15)
        return 10;
    int* null = 0;
    if (byptr(null) != 0 || byptr(3) != 1)
        return 11;
    D d;
    d.v = 70000L;
    E e;
    e.v = -5;
    P<int> pi;
    pi.v = 7;
    if (byref(d) != 70001L || bycptr(&d) != 70002L || byval(d) != 70003L)
        return 12;
    if (byref(e) != -4 || bycptr(&e) != -3 || byref(pi) != 8 || bycptr(&pi) != 9)
        return 13;
    S s;
    s.i = 11;
    s.l = 70000L;
    Holder<long> hl;
    hl.v = 123456L;
    if (member_of(&S::i, s) != 11 || member_of(&S::l, s) != 70000L || member_size(&S::l) != 4)
        return 14;
    if (held(&Holder<long>::v, hl) != 123456L)
        return 15;
    A<float> x;
    x(a, b);
    if (x.r != 2)
        return 5;
    x(c, c);
    if (x.r != 7)
        return 6;
    x(float(), double());
    if (x.r != 0)
        return 7;
    return 0;
}
