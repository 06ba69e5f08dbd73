// Member functions of a class template whose expressions depend on T,
// each instance resolving its operators, overloads and conversions with its
// own argument (int, long, a class). Returns 0 when every result is right.
typedef unsigned int size_t;

// A bump allocator, so that new and delete can be counted.
char heap[64];
size_t used;
int deletes;
void* operator new(size_t n) {
    void* p = heap + used;
    used += (n + 1) & ~size_t(1);
    return p;
}
void operator delete(void* p) {
    if (p != 0)
        ++deletes;
}

struct Q {
    long v;
    Q() : v(0) {}
    Q(long x) : v(x) {}
};
Q operator+(const Q& a, const Q& b) {
    return Q(a.v + b.v);
}
bool operator<(const Q& a, const Q& b) {
    return a.v < b.v;
}

// Reached through a pointer of a parameter type.
struct Holder {
    int m;
};

int use(int) {
    return 1;
}
int use(long) {
    return 2;
}
int use(Q) {
    return 3;
}

template <class T> struct Acc {
    T s;
    T last;
    Acc() : s(), last() {}
    void add(T v) {
        s = s + v;
        last = v;
    }
    T big(T a, T b) { return a < b ? b : a; }
    int size() { return sizeof(T); }
    T make(long x) { return T(x); }
    long field(T* p) { return p->v; }
    int which(T v) { return use(v); }
    long widen(T v) { return static_cast<long>(v); }
    T* fresh(T v) { return new T(v); }
    const T& ref() {
        const T& r = last;
        return r;
    }
};

template <class P> struct Ptr {
    P* p;
    int get() { return p->m + 1; }
};

// Defaults of value parameters computed from earlier parameters.
template <int N, int M = N * 2 + 1, int K = (N > 2) ? N << 2 : -N, long L = N + 70000L> struct Dim {
    char b[M];
    int m() { return M; }
    int k() { return K; }
    long l() { return L; }
};

// Defaults computed from the size and alignment of a type parameter.
template <class T, int N = sizeof(T) + 1, int A = __ALIGNOF__(T)> struct Sized {
    char b[N];
    int align() { return A; }
};

int fails;
void check(int ok) {
    if (!ok)
        ++fails;
}

int main() {
    Acc<int> ai;
    ai.add(3);
    ai.add(4);
    check(ai.s == 7);
    check(ai.big(2, 9) == 9 && ai.big(9, 2) == 9);
    check(ai.size() == 2);
    check(ai.make(5) == 5);
    check(ai.which(1) == 1);
    check(ai.widen(-3) == -3L);
    int* pi = ai.fresh(11);
    check(*pi == 11);
    delete pi;
    check(ai.ref() == 4);

    Acc<long> al;
    al.add(70000L);
    al.add(70000L);
    check(al.s == 140000L);
    check(al.big(70000L, 69999L) == 70000L);
    check(al.size() == 4);
    check(al.make(70001L) == 70001L);
    check(al.which(1L) == 2);
    check(al.widen(-70000L) == -70000L);
    long* pl = al.fresh(70002L);
    check(*pl == 70002L);
    delete pl;
    check(al.ref() == 70000L);

    Acc<Q> aq;
    aq.add(Q(70000L));
    aq.add(Q(5));
    check(aq.s.v == 70005L);
    check(aq.big(Q(1), Q(70000L)).v == 70000L);
    check(aq.big(Q(70000L), Q(1)).v == 70000L);
    check(aq.size() == 4);
    check(aq.make(12).v == 12);
    check(aq.which(Q(1)) == 3);
    Q* pq = aq.fresh(Q(77));
    check(pq->v == 77);
    delete pq;
    check(aq.ref().v == 5);

    Holder h;
    h.m = 41;
    check(aq.field(&aq.s) == 70005L);
    Ptr<Holder> ph;
    ph.p = &h;
    check(ph.get() == 42);
    check(deletes == 3);

    Dim<3> d3;
    check(sizeof(d3.b) == 7 && d3.m() == 7 && d3.k() == 12 && d3.l() == 70003L);
    Dim<1> d1;
    check(sizeof(d1.b) == 3 && d1.k() == -1 && d1.l() == 70001L);
    Dim<2, 4> d2;
    check(sizeof(d2.b) == 4 && d2.k() == -2);
    Sized<long> sl;
    Sized<char> sc;
    Sized<Q> sq;
    check(sizeof(sl.b) == sizeof(long) + 1 && sizeof(sc.b) == 2 && sizeof(sq.b) == sizeof(Q) + 1);
    check(sl.align() == __ALIGNOF__(long) && sc.align() == 1);
    return fails;
}
