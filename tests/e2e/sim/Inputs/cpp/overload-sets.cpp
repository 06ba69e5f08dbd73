// Overload sets found through a base class, operator functions of the
// enclosing namespaces called from a class that has its own operator of the
// same name, a pointer parameter against a reference to a more qualified
// pointer (and a reference to a const pointer against a pointer to a less
// qualified pointee), and the address of a static member named through an
// object.
// Returns 0 when every check holds, else the number of the first
// check that failed.

struct Plain {
    int elems[3];
    int* begin() { return elems; }
    const int* begin() const { return elems + 1; }
    int* begin(int i) { return elems + i; }
};
struct FromPlain : Plain {};
struct FromFromPlain : FromPlain {};

template <typename E, unsigned N> struct Tiny {
    E elems[N];
    E* begin() { return elems; }
    const E* begin() const { return elems + 1; }
};
template <typename T> struct Mat : Tiny<T, 9> {};
struct IntMat : Mat<int> {};

struct Vec {
    int x;
};
Vec operator-(const Vec& v) {
    Vec r;
    r.x = -v.x;
    return r;
}
template <typename T> struct Box { T v; };
template <typename T> Box<T> operator-(Box<T> const& b) {
    Box<T> r;
    r.v = T(10) - b.v;
    return r;
}
int operator+(const Vec& a, int b) {
    return a.x + b;
}

namespace space {
struct Point {
    int y;
};
int operator~(const Point& p) {
    return p.y * 2;
}
} // namespace space

struct Holder {
    Vec vec;
    Box<int> box;
    space::Point point;
    int held;
    Holder(int v) : held(v) {
        vec.x = v;
        box.v = v;
        point.y = v;
    }
    // Members of these names do not hide the functions outside the class.
    Holder operator-() const { return Holder(-held); }
    int operator+(int) const { return 0; }
    int operator~() const { return 0; }
    int negated() const { return (-vec).x; }
    int boxed() const { return (-box).v; }
    int added() const { return vec + 5; }
    int found_by_argument() const { return ~point; }
};

int which(char*) {
    return 1;
}
int which(const char* const&) {
    return 2;
}
int bound(char*&) {
    return 1;
}
int bound(const char* const&) {
    return 2;
}
struct Stream {
    int last;
    void operator<<(char*) { last = 1; }
    void operator<<(const char* const&) { last = 2; }
};

// A static and a nonstatic member of one name: the address through an
// object and the call through parentheses pick by the target type and the
// arguments.
struct Both {
    static int f(int x) { return x + 1; }
    int f() { return 5; }
};

// A parameter bound to a reference to a const pointer beats a pointer
// parameter taking a less qualified pointee: binding the parameter changes
// no memory.
template <class T> int pick(T const* const&) { return 4; }
template <class T> int pick(T*) { return 6; }
int pick_for(const int* p) { return pick(p); }

int main() {
    FromFromPlain p;
    if (p.begin() != p.elems)
        return 1;
    const FromFromPlain& cp = p;
    if (cp.begin() != p.elems + 1)
        return 2;
    if (p.begin(2) != p.elems + 2)
        return 3;
    IntMat m;
    if (m.begin() != m.elems)
        return 4;
    const IntMat& cm = m;
    if (cm.begin() != m.elems + 1)
        return 5;
    Mat<long> ml;
    if (ml.begin() != ml.elems)
        return 6;
    Holder h(7);
    if (h.negated() != -7)
        return 7;
    if (h.boxed() != 3)
        return 8;
    if (h.added() != 12)
        return 9;
    if (h.found_by_argument() != 14)
        return 10;
    if ((-h).held != -7)
        return 11;
    char text[20] = "abc";
    char* mutable_text = text;
    const char* fixed = text;
    if (which(text) != 1 || which(mutable_text) != 1 || which(fixed) != 2)
        return 12;
    if (bound(mutable_text) != 1 || bound(fixed) != 2)
        return 13;
    Stream out;
    out << text;
    if (out.last != 1)
        return 14;
    out << fixed;
    if (out.last != 2)
        return 15;
    Both both;
    int (*pf)(int) = &both.f;
    if (pf(2) != 3 || (both.f)() != 5 || (both.f)(6) != 7)
        return 16;
    if (pick_for(0) != 4)
        return 17;
    return 0;
}
