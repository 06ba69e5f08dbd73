// Conversion functions of a class template instance that is first used
// through a pointer, before anything completes the instance; conversion
// function templates named by their result type (explicitly specialized,
// called by name) and chosen for a qualified destination.
template <class T> struct C {
    T v;
    // Adds 1 so that a caller can tell this conversion from a plain read of v: with v = 4 it gives
    // 5.
    operator T() const { return v + 1; }
    operator bool() const { return v != 0; }
};

template <class T> struct R {
    T v;
    operator T&() { return v; }
};

struct D {
    int d;
    D(int x) : d(x * 2) {}
};

template <class T> struct W {
    int v;
    operator T() const { return T(v); }
};

int take(int x) { return x; }

char sc;
struct S {
    int k;
    template <class T> operator T*() { return 0; }
    template <class T> operator T() const { return T(k); }
};
// Ignores k, so a result of 2 shows that this specialization ran; the general template would give
// k.
template <> S::operator int() const { return 2; }
template <> S::operator long() const { return 9; }
// Specializes the T* template with T = char, which partial ordering prefers over plain T for a
// pointer.
template <> S::operator char*() { return &sc; }

template <class T> struct A {
    T v;
    template <class U> operator A<U>() const {
        A<U> a;
        a.v = U(v + 1);
        return a;
    }
};

long widened(const A<long>& a) { return a.v; }

int by_name() {
    S s;
    s.k = 5;
    int i = s;
    char* p = s;
    // The const of the destination is dropped before deduction, so T is long and the
    // specialization returning 9 is chosen.
    const long l = s;
    short h = s;
    if (i != 2 || p != &sc || l != 9 || h != 5)
        return 1;
    if (s.operator int() != 2 || s.operator short() != 5 || s.S::operator char*() != &sc)
        return 2;
    A<int> a;
    a.v = 3;
    A<long> b = a.operator A<long>();
    A<char> c;
    c = a;
    if (b.v != 4 || c.v != 4 || ((A<short>)a).v != 4 || widened(a) != 4)
        return 3;
    return 0;
}

int use(const C<int>* c) {
    int k = *c;
    // Each of the three terms converts to 5 when v is 4, hence the 15 main expects.
    return k + take(*c) + (int)*c;
}

int rebind(R<int>* r) {
    // Binds to v itself through operator T&, so the write below shows up in r->v.
    int& ref = *r;
    ref = 11;
    return r->v;
}

int make(const W<D>* w) {
    // T(v) runs D's constructor, which doubles: v = 5 gives d = 10.
    D d = *w;
    return d.d;
}

int main() {
    C<int> c;
    c.v = 4;
    if (use(&c) != 15)
        return 1;
    if (!c)
        return 2;
    C<int> z;
    z.v = 0;
    // Must pick operator bool: operator int would give 0 + 1, which counts as true.
    if (z)
        return 3;
    R<int> r;
    r.v = 0;
    if (rebind(&r) != 11)
        return 4;
    W<D> w;
    w.v = 5;
    if (make(&w) != 10)
        return 5;
    // Shifts by_name's results 1 to 3 to 6 to 8, keeping them distinct from the codes above.
    if (int n = by_name())
        return 5 + n;
    return 0;
}
