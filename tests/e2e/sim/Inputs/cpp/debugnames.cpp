// Names a debugger sees: overloads in a namespace, a namespace variable, a C
// function, a class with a polymorphic base, a private member and a member
// enumeration, a class template instance, a function template instance, a
// pointer to data member. Returns 0 when every check holds,
// else the number of the first that failed.

namespace N {
int v = 7;
int f(int a) { return a + 1; }
int f(long a) { return int(a) + 2; }
namespace Inner {
static int hidden = 5;
int twice(int x) { return 2 * x + hidden; }
} // namespace Inner
} // namespace N

extern "C" int h(int x) { return x + 3; }

class Base {
public:
    virtual int g() { return 10; }
};

class K : public Base {
    int m;

public:
    enum E { e1 = 4, e2 };
    K(int x) : m(x) {}
    int get() { return m; }
    int g() { return 20 + m; }
};

template <class T> struct Pair {
    T a, b;
    T sum() { return a + b; }
};

Pair<int> pr = {3, 4};

struct Pt {
    int x, y;
};
int Pt::*pick = &Pt::y;

template <class U> U larger(U a, U b, int bias) { return (a < b ? b : a) + bias; }

int main() {
    K k(6);
    Base* b = &k;
    if (N::f(1) != 2)
        return 1;
    if (N::f(2L) != 4)
        return 2;
    if (h(0) != 3)
        return 3;
    if (k.get() != 6 || b->g() != 26)
        return 4;
    if (K::e2 != 5)
        return 5;
    if (pr.sum() != 7)
        return 6;
    if (N::v != 7 || N::Inner::twice(1) != 7)
        return 7;
    if (larger(3L, 9L, 1) != 10L)
        return 8;
    Pt q = {1, 2};
    if (q.*pick != 2)
        return 9;
    return 0;
}
