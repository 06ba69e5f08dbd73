// Constructor calls counted as they run: direct initialization by the
// constructor overloading chooses (also of a file-scope object and a local
// static), explicit constructor calls as temporaries, value-initialization,
// copies through a user copy constructor (also into a parameter by value)
// and the copies that are elided, members and array elements built by
// constructors with arguments, also elements of braced lists converted one
// by one. main returns 0 when every result is right,
// else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int constructed;
int copied;
int destroyed;

struct T {
    int a;
    int b;
    T() : a(5), b(6) { ++constructed; }
    T(int x) : a(x), b(-x) { ++constructed; }
    T(int x, int y) : a(x), b(y) { ++constructed; }
    // A copy constructor with a default argument: copies add it.
    T(const T& other, int step = 100) : a(other.a), b(other.b + step) { ++copied; }
    int sum() const { return a + b; }
};

// An aggregate with an array member of T.
struct Row {
    int n;
    T cells[2];
};

// Overloads told apart by their argument types.
struct Pick {
    int which;
    Pick(int) : which(1) {}
    Pick(long) : which(2) {}
    Pick(const char*) : which(3) {}
    Pick(double, int k = 4) : which(k) {}
};

struct Pair {
    T first;
    T second;
    int tag;
    Pair() : first(1, 2), second(30), tag(9) {}
    Pair(int a, int b) : first(a, b), second(), tag(a * b) {}
};

// A member constructed by a constructor makes U's implicit constructor run
// code; U() zeroes the object before calling it.
struct Counted {
    int id;
    Counted() : id(42) {}
};
struct U {
    int x;
    long y;
    Counted c;
    int z[3];
};

// Destroyed objects are counted too.
struct D {
    int v;
    D(int a, int b) : v(a * 10 + b) {}
    ~D() { ++destroyed; }
};

int take(const T& t) {
    return t.sum();
}

// A parameter by value is copied from a named object, built in place from a
// temporary.
int by_value(T t) {
    return t.a * 1000 + t.b;
}

// Built before main and on the first pass.
T global_t(40, 2);

int local_static(int x) {
    static T once(x, 1);
    return once.sum();
}

T make(int x) {
    return T(x, x);
}

int main() {
    CHECK(23, constructed == 1 && global_t.sum() == 42);
    constructed = 0;
    T t(1, 2);
    CHECK(1, t.a == 1 && t.b == 2 && constructed == 1);
    T d;
    CHECK(2, d.a == 5 && d.b == 6 && constructed == 2);
    T one(7);
    CHECK(3, one.a == 7 && one.b == -7 && constructed == 3);
    CHECK(4, T(1, 2).sum() == 3 && constructed == 4);
    CHECK(5, T().sum() == 11 && constructed == 5);
    CHECK(6, copied == 0);

    // Copies elided: the temporary is the object.
    T u = T(3);
    CHECK(7, u.a == 3 && u.b == -3 && constructed == 6 && copied == 0);
    T w(T(4, 5));
    CHECK(8, w.a == 4 && w.b == 5 && constructed == 7 && copied == 0);
    T r = make(8);
    CHECK(9, r.a == 8 && r.b == 8 && copied == 0);
    int before = constructed;

    // A copy of a named object goes through the copy constructor, once.
    T v = t;
    CHECK(10, v.a == 1 && v.b == 102 && copied == 1 && constructed == before);
    T v2(v);
    CHECK(11, v2.a == 1 && v2.b == 202 && copied == 2);
    CHECK(12, take(T(20, 1)) == 21 && copied == 2);
    CHECK(24, by_value(t) == 1102 && copied == 3);
    CHECK(25, by_value(T(2, 3)) == 2003 && copied == 3);
    CHECK(26, local_static(5) == 6 && local_static(9) == 6);
    copied = 2;

    Pick p1(1);
    Pick p2(1L);
    Pick p3("x");
    Pick p4(2.5);
    Pick p5(2.5, 9);
    CHECK(13, p1.which == 1 && p2.which == 2 && p3.which == 3 && p4.which == 4 && p5.which == 9);

    before = constructed;
    Pair pair;
    CHECK(14, pair.first.sum() == 3 && pair.second.a == 30 && pair.tag == 9);
    Pair pair2(3, 4);
    CHECK(15, pair2.first.a == 3 && pair2.first.b == 4 && pair2.second.sum() == 11);
    CHECK(16, pair2.tag == 12 && constructed == before + 4);

    T arr[3] = {T(1, 1), T(2), T()};
    CHECK(17, arr[0].sum() == 2 && arr[1].sum() == 0 && arr[2].sum() == 11);
    CHECK(18, copied == 2);
    // Elements built from their values by the converting constructor, each
    // element alone: in an array, in a two-dimensional array with and
    // without inner braces, and in the array member of an array's elements.
    T conv[2] = {7, 8};
    CHECK(29, conv[0].a == 7 && conv[0].b == -7 && conv[1].a == 8 && conv[1].b == -8);
    T grid[2][2] = {1, 2, 3, 4};
    CHECK(30, grid[0][0].a == 1 && grid[0][1].a == 2 && grid[1][0].a == 3 && grid[1][1].b == -4);
    T rows[2][2] = {{5, T(6, 6)}, {T(), 7}};
    CHECK(31, rows[0][0].b == -5 && rows[0][1].sum() == 12 && rows[1][0].sum() == 11);
    CHECK(32, rows[1][1].a == 7 && rows[1][1].b == -7);
    Row table[2] = {{1, {2, 3}}, {4, {5, 6}}};
    CHECK(33, table[0].n == 1 && table[0].cells[1].a == 3 && table[1].cells[0].b == -5);
    CHECK(34, table[1].n == 4 && table[1].cells[1].a == 6 && table[0].cells[0].a == 2);

    // Value-initialization zeroes what the implicit constructor leaves.
    U filled;
    filled.x = 3;
    filled.z[2] = 4;
    filled = U();
    CHECK(19, filled.x == 0 && filled.y == 0 && filled.z[0] == 0 && filled.z[2] == 0);
    CHECK(20, filled.c.id == 42);

    {
        D dd(1, 2);
        CHECK(21, dd.v == 12 && destroyed == 0);
    }
    CHECK(22, destroyed == 1);
    // T's assignments stay bitwise although its copy constructor is the
    // user's: assigning copies nothing.
    copied = 0;
    T x(8, 9);
    x = t;
    CHECK(27, x.a == 1 && x.b == 2 && copied == 0);
    x = T(3, 4);
    CHECK(28, x.a == 3 && x.b == 4 && copied == 0);
    return 0;
}
