// Operators on class and enumeration operands: non-member and member
// operator functions, the built-in operator on a class converted by its
// conversion function, an operator function that replaces the built-in one
// for enumerations, subscripts, calls of class objects (with no arguments
// too, of a union member), the "->" chain,
// postfix increments and "?:" on class objects. main returns 0 when every
// result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct P {
    int x;
    int y;
};

P operator+(P a, P b) {
    P r;
    r.x = a.x + b.x;
    r.y = a.y + b.y;
    return r;
}

P operator-(P a) {
    P r;
    r.x = -a.x;
    r.y = -a.y;
    return r;
}

bool operator<(const P& a, const P& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

enum E { red = 1, green = 2, blue = 4 };

int equal_calls;
bool operator==(E a, E b) {
    ++equal_calls;
    return (int)a == (int)b;
}

// Not the built-in "|": the result says the function ran.
E operator|(E a, E b) {
    return E((int)a + (int)b + 100);
}

struct V {
    int v[4];
    int& operator[](int i) { return v[i]; }
};

struct O {
    int base;
    int operator()(int a, int b) { return base + a * 10 + b; }
    // Without parameters of its own.
    int operator()() const { return base + 1; }
};

// A call operator without parameters, also of a union member.
struct Ticker {
    int count;
    int operator()() { return ++count; }
};
union TickerCell {
    Ticker ticker;
    int raw;
};

struct Target {
    int x;
};

struct Handle {
    Target* target;
    Target* operator->() { return target; }
};

struct Counter {
    int n;
    int posts;
    Counter& operator++() {
        ++n;
        return *this;
    }
    Counter operator++(int) {
        Counter old = *this;
        ++n;
        ++posts;
        return old;
    }
};

struct C {
    int v;
    operator int() { return v; }
};

struct K {
    int a;
    int b;
};

// Neither converts to the other: "?:" takes both through their conversion
// functions to a common arithmetic type.
struct Small {
    int v;
    operator int() { return v; }
};
struct Wide {
    long w;
    operator long() { return w; }
};

int twice(int x) {
    return 2 * x;
}
typedef int (*FP)(int);
struct S {
    operator FP() { return twice; }
};

int main() {
    P a = {1, 2};
    P b = {10, 20};
    P s = a + b;
    CHECK(1, s.x == 11 && s.y == 22);
    P n = -a;
    CHECK(2, n.x == -1 && n.y == -2);
    CHECK(3, a < b);
    CHECK(4, !(b < a));

    E e = red;
    E f = blue;
    CHECK(5, !(e == f));
    CHECK(6, equal_calls == 1);
    CHECK(7, e == red);
    CHECK(8, equal_calls == 2);
    E g = e | f;
    CHECK(9, (int)g == 105);

    V vec = {{0, 0, 0, 0}};
    int i = 2;
    vec[i] = 3;
    CHECK(10, vec.v[2] == 3 && vec.v[1] == 0);
    vec[1] += 4;
    CHECK(11, vec[1] == 4);

    O o = {1000};
    CHECK(12, o(2, 3) == 1023);

    Target t = {42};
    Handle h = {&t};
    CHECK(13, h->x == 42);
    h->x = 7;
    CHECK(14, t.x == 7);

    Counter it = {5, 0};
    Counter before = it++;
    CHECK(15, before.n == 5 && it.n == 6 && it.posts == 1);
    ++it;
    CHECK(16, it.n == 7 && it.posts == 1);

    C c = {40};
    CHECK(17, c + 1 == 41);
    CHECK(18, 2 * c == 80);

    K k1 = {1, 2};
    K k2 = {3, 4};
    volatile int pick = 0;
    K chosen = pick ? k1 : k2;
    CHECK(19, chosen.a == 3 && chosen.b == 4);
    chosen = !pick ? k1 : k2;
    CHECK(20, chosen.a == 1 && chosen.b == 2);

    S sur;
    CHECK(21, sur(21) == 42);

    Small small = {-3};
    Wide wide = {100000L};
    long picked = pick ? small : wide;
    CHECK(22, picked == 100000L);
    picked = !pick ? small : wide;
    CHECK(23, picked == -3L);
    const O& co = o;
    CHECK(24, co() == 1001);

    TickerCell cell;
    cell.raw = 5;
    cell.ticker();
    CHECK(25, cell.ticker() == 7 && cell.raw == 7);
    return 0;
}
