// Function templates chosen by overload resolution: deduced arguments, a
// non-template preferred to a template, the more specialized template,
// dependent expressions in a template's body, the address of a template,
// templates calling templates, an overload-set argument, a template named
// without arguments as an argument, T::* patterns and a template operator.
// Returns 0 only when every check holds.

template <class T> T mx(T a, T b) { return a < b ? b : a; }

int plain_mx_calls = 0;
int mx(int a, int b) {
    ++plain_mx_calls;
    return a < b ? b : a;
}

template <class T> int g(T) { return 1; }
template <class T> int g(T *) { return 2; }

template <class T> T smaller(const T &a, const T &b) { return b < a ? b : a; }

template <class T> void swap2(T &a, T &b) {
    T t = a;
    a = b;
    b = t;
}

template <class T, int N> int len(T (*)[N]) { return N; }

template <class T> struct Pair {
    T first, second;
};
template <class T> T total(Pair<T> p) { return p.first + p.second; }

struct Q {
    int v;
    Q() : v(0) {}
    explicit Q(int x) : v(x) {}
};
Q operator+(Q a, Q b) { return Q(a.v + b.v); }
bool operator<(Q a, Q b) { return a.v < b.v; }

int use(int) { return 10; }
int use(long) { return 20; }
int use(Q) { return 30; }

// a + b, sizeof(T), T(x) and a call of a dependent name.
template <class T> int body(T a, T b, int x) {
    T s = a + b;
    T c = T(x);
    return use(s) + int(sizeof(T)) + (c < s ? 100 : 200);
}

template <class T> T twice(T v) { return mx(v, v) + v; }

// A template's parameter deduced from the one member of an overload set
// that fits it.
int uu(int x) { return x + 1; }
long uu(long x, int) { return x; }
template <class T> int ap(int (*f)(T)) { return f(41); }

// A template named without arguments as an argument: the other arguments
// fix the parameter's type, which then picks the specialization.
template <class T> void bump(T &v) { v += 2; }
template <class T> void bump(T &v, int k) { v += k; }
template <class T> void apply(T &v, void (*f)(T &)) { f(v); }
template <class T, class U> int pick(T *, U) { return 20; }
template <class T> int pick(T *) { return 10; }
template <class T, class U> int call_pick(int (*f)(T, U), U u) { return f(0, u) + int(sizeof(U)); }

// T::* deduces T: the class of a pointer to data member and to member
// function.
struct M {
    int a;
    long b;
    long twice() const { return b * 2; }
};
template <class C, class F> F member_of(C &c, F C::*m) { return c.*m; }
template <class C, class R> R call_member(const C &c, R (C::*m)() const) { return (c.*m)(); }
template <class C, class F> int kind_of(F C::*) { return 1; }
template <class C> int kind_of(int C::*) { return 2; }

// A template operator found for a class operand.
struct V {
    int v;
};
template <class T> T operator*(T a, int k) {
    a.v *= k;
    return a;
}

int main() {
    if (mx(3L, 4L) != 4L) return 1;
    if (mx(2.5, 1.5) != 2.5) return 2;
    if (mx(3, 4) != 4 || plain_mx_calls != 1) return 3;
    int i = 0;
    if (g(&i) != 2 || g(i) != 1) return 4;
    int a = 1, b = 2;
    swap2(a, b);
    long la = 70000L, lb = 3L;
    swap2(la, lb);
    if (a != 2 || b != 1 || la != 3L || lb != 70000L) return 5;
    int arr[5];
    if (len(&arr) != 5) return 6;
    Pair<int> p = {3, 4};
    if (total(p) != 7) return 7;
    if (body(1, 2, 0) != 10 + int(sizeof(int)) + 100) return 8;
    if (body(70000L, 1L, 0) != 20 + int(sizeof(long)) + 100) return 9;
    if (body(Q(1), Q(2), 5) != 30 + int(sizeof(Q)) + 200) return 10;
    int (*pf)(int, int) = mx;
    if (pf(5, 6) != 6 || plain_mx_calls != 2) return 11;
    long (*pl)(long, long) = mx;
    if (pl(70000L, 5L) != 70000L) return 12;
    unsigned char c1 = 200, c2 = 100;
    if (mx(c1, c2) != 200) return 13;
    if (twice(21L) != 42L) return 14;
    if (ap(uu) != 42) return 15;
    // An explicit argument, the other converted: mx<long>(70000L, 3).
    if (mx<long>(70000L, 3) != 70000L) return 16;
    V w = {3};
    if ((w * 5).v != 15) return 17;
    long big = 70000L;
    if (smaller(5, 3) != 3 || smaller(big, 80000L) != 70000L) return 18;
    apply(big, bump);
    if (big != 70002L) return 19;
    if (call_pick<int *>(&pick, 1L) != 20 + int(sizeof(long))) return 20;
    if (call_pick<int *>(pick<int>, 'c') != 21) return 21;
    M m = {7, 70000L};
    if (member_of(m, &M::a) != 7 || member_of(m, &M::b) != 70000L) return 22;
    if (call_member(m, &M::twice) != 140000L) return 23;
    if (kind_of(&M::a) != 2 || kind_of(&M::b) != 1) return 24;
    return 0;
}
