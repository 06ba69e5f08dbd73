// dynamic_cast in member functions of class templates, to and from types
// that depend on the parameter: down to the right class and to a wrong one,
// to a const target, to a reference, up to a base and to void *. Returns 0
// when every result is right, else the number of the first check that
// failed.

struct B {
    virtual ~B() {}
    int k;
};
struct D : B {
    int v;
};
struct E : B {
    int w;
};

template <class T> struct Cast {
    T* down(B* b) { return dynamic_cast<T*>(b); }
    const T* down_const(const B* b) { return dynamic_cast<const T*>(b); }
    T& down_ref(B& b) { return dynamic_cast<T&>(b); }
    B* up(T* t) { return dynamic_cast<B*>(t); }
    void* whole(T* t) { return dynamic_cast<void*>(t); }
};

// Never instantiated: the same forms checked only where nothing depends on T.
template <class T> struct Never {
    int f(B* b, T* t) { return dynamic_cast<T*>(b) != 0 && dynamic_cast<B&>(*t).k; }
};

int main() {
    D d;
    d.k = 1;
    d.v = 3;
    E e;
    e.w = 4;
    Cast<D> cd;
    Cast<E> ce;
    if (cd.down(&d)->v != 3 || ce.down(&e)->w != 4)
        return 1;
    if (cd.down(&e) != 0 || ce.down(&d) != 0)
        return 2;
    if (cd.down_const(&d)->v != 3 || cd.down_const(&e) != 0)
        return 3;
    if (cd.down_ref(d).v != 3 || &ce.down_ref(e) != &e)
        return 4;
    if (cd.up(&d) != &d || cd.up(&d)->k != 1)
        return 5;
    if (cd.whole(&d) != (void*)&d || ce.whole(&e) != (void*)&e)
        return 6;
    return 0;
}
