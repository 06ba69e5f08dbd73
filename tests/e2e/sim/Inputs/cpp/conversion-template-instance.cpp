// Conversion functions of a class template instance that is first used
// through a pointer, before anything completes the instance.
template <class T> struct C {
    T v;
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

int use(const C<int>* c) {
    int k = *c;
    return k + take(*c) + (int)*c;
}

int rebind(R<int>* r) {
    int& ref = *r;
    ref = 11;
    return r->v;
}

int make(const W<D>* w) {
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
    return 0;
}
