// Function templates called with explicit or deduced template arguments:
// each argument list gets one specialization, defined from the template's
// body, for type and value parameters, through pointers to arrays and class
// template instances, the more specialized of two templates chosen, and
// from the body of another template. Returns 0 when every check holds,
// else the number of the first that fails.
template <class T> T max2(T a, T b) {
    return a < b ? b : a;
}

template <class T> void swap2(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

template <int N> int sq() {
    return N * N;
}

template <class T, int N> int len(T (*)[N]) {
    return N;
}

template <class T> struct Pair { T first, second; };

template <class T> T total(Pair<T> p) {
    return p.first + p.second;
}

// A template calling others with arguments made from its own.
template <class T, int N> T scaled(T v) {
    return max2<T>(v, T(0)) * sq<N>();
}

// A default argument, read for each specialization.
template <class T> T addn(T a, int n = 2) {
    return a + n;
}

// A default argument that makes a temporary of the deduced class.
int counted_dtors = 0;
struct Counted {
    int v;
    Counted() : v(7) {}
    Counted(const Counted& o) : v(o.v + 1) {}
    ~Counted() { ++counted_dtors; }
};
template <class T> int sum_with_default(T a, T b = T()) {
    return a.v + b.v;
}
template <class T> struct WithDefault {
    int sum(T a, T b = T()) { return a.v + b.v; }
};

// A parameter type whose array bound is a member named through the
// template's parameter.
struct Three {
    enum { N = 3 };
};
template <class T> int bound_of(T, char (*)[T::N] = 0) {
    return T::N;
}

template <class T> int kind(T) {
    return 1;
}
template <class T> int kind(T*) {
    return 2;
}

// A template calling another with deduced arguments.
template <class T> T thrice(T v) {
    return max2(v, v) + v + v;
}

// A class template's member calling function templates with explicit
// arguments made from the class's parameters.
template <class T, int N> struct Scale {
    T v;
    T get(T x) { return max2<T>(v, x) * sq<N>(); }
};

// Declared first, defined after its first use.
template <class T> T twice(T v);

int use_twice() {
    return twice<int>(21);
}

template <class T> T twice(T v) {
    return v + v;
}

// The default names T::step, which only a class argument has: each
// specialization instantiates it for the calls that use it.
struct Stepper {
    static const long step = 70000L;
};
const long Stepper::step;
template <class T> long advance(long from, long by = T::step) {
    return from + by;
}
// The same with the default first given by a redeclaration, and on member
// templates of a class and of a class template.
template <class T> long retreat(long from, long by);
template <class T> long retreat(long from, long by = T::step) {
    return from - by;
}
struct Walker {
    template <class T> long walk(long from, long by = T::step) { return from + 2 * by; }
};
template <class C> struct Runner {
    C unit;
    template <class T> long run(long from, long by = T::step + sizeof(C));
};
template <class C> template <class T> long Runner<C>::run(long from, long by) {
    return from + by;
}

int main() {
    if (max2<int>(3, 4) != 4)
        return 1;
    if (max2<long>(70000L, 3) != 70000L)
        return 2;
    if (max2<unsigned char>(200, 7) != 200)
        return 3;
    int a = 1, b = 2;
    swap2<int>(a, b);
    if (a != 2 || b != 1)
        return 4;
    long la = 70000L, lb = -5;
    swap2<long>(la, lb);
    if (la != -5 || lb != 70000L)
        return 5;
    if (sq<7>() != 49)
        return 6;
    int arr[5];
    if (len<int, 5>(&arr) != 5)
        return 7;
    Pair<int> p = {3, 4};
    if (total<int>(p) != 7)
        return 8;
    if (scaled<long, 3>(10000L) != 90000L)
        return 9;
    if (scaled<int, 2>(-3) != 0)
        return 10;
    if (use_twice() != 42)
        return 11;
    // The same arguments name the same specialization.
    if (max2<int>(10, 2) + max2<int>(1, 2) != 12)
        return 12;
    if (addn<long>(70000L) != 70002L || addn<int>(1, 10) != 11)
        return 19;
    // Deduced from the call's arguments.
    if (max2(3, 4) != 4)
        return 13;
    if (max2(70000L, 3L) != 70000L)
        return 14;
    unsigned char c1 = 200, c2 = 7;
    if (max2(c1, c2) != 200)
        return 15;
    int x = 0;
    if (kind(3) != 1 || kind(&x) != 2)
        return 16;
    if (total(p) != 7)
        return 17;
    if (thrice(70000L) != 210000L)
        return 18;
    swap2(a, b);
    swap2(la, lb);
    if (a != 1 || b != 2 || la != 70000L || lb != -5)
        return 20;
    if (len(&arr) != 5)
        return 21;
    {
        Counted c;
        c.v = 30;
        int sum = sum_with_default(c);
        if (sum < 38 || sum > 39 || counted_dtors != 2)
            return 23;
        WithDefault<Counted> w;
        sum = w.sum(c);
        if (sum < 38 || sum > 39 || counted_dtors != 4)
            return 24;
    }
    if (counted_dtors != 5)
        return 25;
    Three three;
    char three_chars[3];
    if (bound_of(three) != 3 || bound_of(three, &three_chars) != 3)
        return 26;
    Scale<long, 3> scale;
    scale.v = 70000L;
    if (scale.get(5) != 630000L || scale.get(80000L) != 720000L)
        return 22;
    if (advance<Stepper>(5L) != 70005L || advance<int>(5L, 2L) != 7L)
        return 27;
    if (retreat<Stepper>(80000L) != 10000L || retreat<int>(5L, 2L) != 3L)
        return 28;
    Walker walker;
    if (walker.walk<Stepper>(5L) != 140005L || walker.walk<int>(5L, 1L) != 7L)
        return 29;
    Runner<long> runner;
    if (runner.run<Stepper>(5L) != 70005L + long(sizeof(long)) || runner.run<int>(5L, 1L) != 6L)
        return 30;
    return 0;
}
