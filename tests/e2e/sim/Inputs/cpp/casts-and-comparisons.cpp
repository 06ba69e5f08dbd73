// Casts and comparisons C++ allows between related types: an object pointer
// compared with a void pointer (also with qualifiers on either side, and in
// ?:); a C-style cast to a private or protected base, and back, as pointer and
// as reference, with the base's offset; static_cast and a C-style cast from a
// base lvalue to a derived class's reference; pointers to members of a base and a
// derived class that differ in qualifiers compared as members of the derived
// class; dynamic_cast that only adds qualifiers, also of a class without
// virtual functions. main returns 0 when every check holds, else the number
// of the first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct A {
    int a;
    int same(const void* p) const { return this == p; }
    int other(void* p) { return this != p; }
};
struct Pad {
    int pad;
};
struct Priv : Pad, private A {
    int p;
    A* base() { return this; }
};
struct Prot : Pad, protected A {
    int q;
};
struct M {
    int i;
    int j;
};
struct N : Pad, M {
    int k;
};
struct Poly {
    virtual ~Poly() {}
    int v;
};
struct PolyD : Poly {
    int w;
};

int eq(A* x, void* v) {
    return x == v;
}
int ne(void* v, const A* x) {
    return v != x;
}
int cv(volatile A* x, const void* v) {
    return x == v;
}
int before(int* x, void* v) {
    return x < v;
}
const void* pick(int c, const A* x, void* v) {
    return c ? v : x;
}

int main() {
    A a;
    CHECK(1, eq(&a, &a) && !eq(&a, &a.a + 1) && !ne(&a, &a) && cv(&a, &a));
    CHECK(2, a.same(&a) && !a.same(&a.a + 1) && !a.other(&a));
    int arr[2];
    CHECK(3, before(&arr[0], &arr[1]) && !before(&arr[1], &arr[0]));
    CHECK(4, pick(1, &a, arr) == arr && pick(0, &a, arr) == &a);

    Priv pv;
    A* in_pv = (A*)&pv;
    CHECK(5, in_pv == pv.base() && (void*)in_pv != (void*)&pv);
    in_pv->a = 7;
    CHECK(6, ((A&)pv).a == 7 && &(A&)pv == in_pv);
    CHECK(7, (Priv*)in_pv == &pv && &(Priv&)*in_pv == &pv);
    Prot pt;
    A* in_pt = (A*)&pt;
    in_pt->a = 9;
    CHECK(8, (void*)in_pt != (void*)&pt && (Prot*)in_pt == &pt && ((A&)pt).a == 9);
    Priv* none = 0;
    CHECK(9, (A*)none == 0);

    int N::*nk = &N::i;
    const int M::*mi = static_cast<const int M::*>(nk);
    const int M::*mj = &M::j;
    CHECK(10, !(mi != nk) && mj != nk && mi == &N::i);
    N n;
    n.i = 3;
    CHECK(11, n.*mi == 3);
    M* in_n = &n;
    CHECK(14, (void*)in_n != (void*)&n && &static_cast<N&>(*in_n) == &n && &(N&)*in_n == &n);
    static_cast<N&>(*in_n).k = 4;
    CHECK(15, n.k == 4 && ((N&)*in_n).i == 3);

    PolyD d;
    PolyD* pd = &d;
    const PolyD* cd = dynamic_cast<const PolyD*>(pd);
    const volatile PolyD* cvd = dynamic_cast<const volatile PolyD*>(cd);
    const PolyD& rd = dynamic_cast<const PolyD&>(*pd);
    CHECK(12, cd == pd && cvd == pd && &rd == pd);
    M m;
    const M* cm = dynamic_cast<const M*>(&m);
    PolyD* null_d = 0;
    CHECK(13, cm == &m && dynamic_cast<const PolyD*>(null_d) == 0);
    return 0;
}
