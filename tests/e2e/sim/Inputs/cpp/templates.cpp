// Class templates and their instances: type and value parameters, defaults
// that name earlier parameters (read again for each argument list, in
// member templates too), instances as members, parameters and array
// elements, an instance of an instance, a template pointed to before its
// definition, member functions defined in the class (compiled only for
// the instances that use them, destroying their locals and temporaries),
// and the same template-id naming one class. main returns 0 when every
// result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

template <class T> struct Pair {
    T a;
    T b;
    T first() const { return a; }
    void set(T x, T y) {
        a = x;
        b = y;
    }
};

template <class T, int N> struct Buf {
    T d[N];
    enum { size = N };
    T total() const {
        T s = 0;
        for (int i = 0; i < N; ++i)
            s += d[i];
        return s;
    }
};

template <class T = int, int N = 2> struct V {
    T v[N];
};

template <class T, class U = T*> struct W {
    U p;
    T k;
    U get() const { return p; }
};

template <class T> struct Fwd;
Fwd<int>* early;
template <class T> struct Fwd {
    T x;
    Fwd<T>* next;
};

// Defaults that name an instance of another template and an earlier value
// parameter; a value parameter of an earlier parameter's type.
template <class T, class U = Pair<T> > struct H {
    U u;
};
template <int N, int M = N> struct Z {
    char c[M];
};
template <class T, T v> struct K {
    T get() const { return v; }
    T t;
};
typedef Pair<int> PairOfInt;

// Defaults read again for each argument list: a value of an earlier
// parameter's type, and a member type of another template's instance.
template <class T, T v = T()> struct Zero {
    T get() const { return v; }
};
template <class T, T v = 3> struct Three {
    T get() const { return v; }
};
template <class T> struct Traits { typedef T* ptr; };
template <class T, class U = typename Traits<T>::ptr> struct Holder { U p; };
// The same in member templates of a class and of a class template.
struct Box {
    template <class U, U n = 7> struct In {
        U get() const { return n; }
    };
};
template <class T> struct Crate {
    template <class U, U n = 9> struct In {
        U get() const { return n; }
    };
};

// Addresses as arguments: an object and a function.
int counter;
int twice(int v) { return 2 * v; }
template <int* p, int (*f)(int)> struct Bump {
    int run() { return *p = f(*p); }
};

// A parameter used only in a nested instance.
template <class T> struct Outer {
    Pair<T> inner;
    int tag;
};

// A member function that is wrong for some arguments is compiled only for
// the instances that use it.
template <class T> struct Deref {
    T v;
    T value() const { return v; }
    int target() const { return *v; }
};

int sum(Pair<int> p) { return p.a + p.b; }
int f(Buf<int, 4>* b) { return b->total(); }
long pick(const Pair<long>& p) { return p.first(); }

Pair<char> pc;
Pair<int> pi;
Pair<long> pl;
Pair<Pair<char> > pp;

// Objects with destructors in member functions of an instance: the local
// and the temporary die as in any function.
int alive;
struct Tracked {
    int v;
    Tracked(int x) : v(x) { ++alive; }
    ~Tracked() { --alive; }
};
template <class T> struct Maker {
    T make(int x) const { return T(x); }
    int local(int x) const { T t(x); return t.v + alive; }
    int temporary(int x) const { return make(x).v + alive; }
};

// A value parameter whose type is named with typename, and a const bool
// variable as the argument of a bool parameter: X<on> is X<true>.
struct Codes { enum en { c0, c1, c2 }; };
template <typename Codes::en e> int code() { return e; }
template <bool B> struct Flag { static int uses; };
template <bool B> int Flag<B>::uses;
const bool on = 1;

int main() {
    CHECK(1, sizeof(Pair<char>) == 2 && sizeof(Pair<int>) == 4 && sizeof(Pair<long>) == 8);
    pc.set('x', 'y');
    pi.set(300, -400);
    pl.set(70000L, -70001L);
    CHECK(2, pc.a == 'x' && pc.b == 'y' && pc.first() == 'x');
    CHECK(3, pi.a == 300 && pi.b == -400 && sum(pi) == -100);
    CHECK(4, pl.a == 70000L && pl.b == -70001L && pick(pl) == 70000L);
    Buf<int, 4> b;
    for (int i = 0; i < 4; ++i)
        b.d[i] = (i + 1) * 1000;
    CHECK(5, f(&b) == 10000 && b.total() == 10000);
    CHECK(6, (Buf<char, 3>::size == 3 && Buf<int, 4>::size == 4));
    CHECK(7, sizeof(Buf<long, 3>) == 12 && sizeof(Buf<char, 3>) == 3);
    V<int> v;
    CHECK(8, sizeof(v.v) / sizeof(v.v[0]) == 2 && sizeof(V<>) == 4 && sizeof(V<char, 5>) == 5);
    W<int> w;
    int k = 5;
    w.p = &k;
    w.k = 6;
    CHECK(9, *w.p == 5 && w.k == 6 && w.get() == &k);
    W<long, long> wl;
    wl.p = 70000L;
    CHECK(10, wl.p == 70000L && wl.get() == 70000L && sizeof(wl) == 8);
    pp.a.set(7, 8);
    pp.b = pp.a;
    CHECK(11, pp.a.a == 7 && pp.b.b == 8 && sizeof(pp) == 4 && pp.first().b == 8);
    Fwd<int> n1, n2;
    n1.x = 30;
    n1.next = &n2;
    n2.x = 40;
    n2.next = 0;
    early = &n1;
    CHECK(12, early->x == 30 && early->next->x == 40 && early->next->next == 0);
    // One template-id, one class: objects of both spellings assign.
    Pair<int> q;
    q = pi;
    CHECK(13, q.a == 300 && q.b == -400);
    // Pair<unsigned long> is completed inside Outer's: its member bodies
    // are read once Outer<unsigned long> is complete.
    Outer<unsigned long> o;
    o.inner.set(100000UL, 2UL);
    o.tag = 3;
    CHECK(14, o.inner.first() == 100000UL && o.inner.b == 2UL && o.tag == 3);
    Pair<int> arr[3];
    for (int i = 0; i < 3; ++i)
        arr[i].set(i, -i);
    CHECK(15, arr[2].a == 2 && arr[2].b == -2 && sizeof(arr) == 12);
    H<long> hl;
    hl.u.set(5L, 6L);
    Z<3> z3;
    K<long, 70000L> kl;
    CHECK(16, sizeof(hl) == 8 && hl.u.b == 6L && sizeof(z3) == 3 && sizeof(Z<2, 5>) == 5);
    CHECK(17, kl.get() == 70000L && sizeof(kl) == 4);
    PairOfInt* pq = &pi;
    CHECK(18, pq->a == 300 && sizeof(PairOfInt) == sizeof(Pair<int>));
    counter = 3;
    Bump<&counter, twice> bump;
    Bump<&counter, &twice> again;
    CHECK(19, bump.run() == 6 && again.run() == 12 && counter == 12);
    Deref<int> di;
    di.v = 9;
    Deref<int*> dp;
    dp.v = &counter;
    CHECK(20, di.value() == 9 && dp.target() == 12 && dp.value() == &counter);
    Maker<Tracked> maker;
    CHECK(21, maker.local(4) == 5 && alive == 0);
    CHECK(22, maker.temporary(6) == 7 && alive == 0);
    CHECK(23, code<Codes::c2>() == 2 && code<Codes::c0>() == 0);
    ++Flag<on>::uses;
    ++Flag<true>::uses;
    CHECK(24, Flag<true>::uses == 2 && &Flag<on>::uses == &Flag<true>::uses && Flag<false>::uses == 0);
    Zero<int> zi;
    Zero<long> zl;
    Three<char> tc;
    Three<long> tl;
    CHECK(25, zi.get() == 0 && zl.get() == 0L && tc.get() == 3 && tl.get() == 3L);
    CHECK(26, sizeof(tc.get()) == 1 && sizeof(tl.get()) == 4);
    long far_value = 70000L;
    Holder<long> hp;
    hp.p = &far_value;
    CHECK(27, *hp.p == 70000L && sizeof(*hp.p) == 4);
    Box::In<long> bi;
    Crate<int>::In<char> ci;
    CHECK(28, bi.get() == 7L && sizeof(bi.get()) == 4 && ci.get() == 9 && sizeof(ci.get()) == 1);
    return 0;
}
