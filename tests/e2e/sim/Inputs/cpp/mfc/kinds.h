// Shared by kinds-a.cpp and kinds-b.cpp: a class whose constructor the
// compiler writes (its members have constructors), an inline function, a
// class template whose instance both files use, a function template whose
// specializations both files use, and declarations of what the files
// define.
struct Counter {
    static int made;
    int n;
    Counter() : n(++made) {}
};

struct Pair {
    Counter a, b;
    int sum() const { return a.n + b.n; }
};

inline int sq(int x) { return x * x; }

template <class T> struct Box {
    T v;
    Box(T x) : v(x) {}
    T get() const { return v; }
    virtual T twice() const { return v + v; }
};

template <class T> T larger(T a, T b) { return a < b ? b : a; }
template <int N> int times() { return N * 10; }

int f(int);
int f(long);
int templates_b();
int helper_a();
int helper_b();
int pair_b();
int box_b();
int local_a();
int local_b();
int statics_b();
