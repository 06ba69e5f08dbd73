// Implicit copy constructors that copy member by member: a member of a class
// with a counting copy constructor is copied by it, the other members
// bitwise. main returns 0 when every check holds, else the number of the
// first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int copies;

struct Counted {
    int v;
    Counted() : v(0) {}
    Counted(const Counted& o) : v(o.v + 100) { ++copies; }
};

struct Holder {
    char a;
    Counted c;
    char b;
};

int first(Holder h) {
    return h.a;
}

int main() {
    Holder h;
    h.a = 7;
    h.c.v = 5;
    h.b = 9;
    Holder g(h);
    CHECK(1, g.a == 7 && g.b == 9);
    CHECK(2, g.c.v == 105 && copies == 1);
    Holder k = g;
    CHECK(3, k.c.v == 205 && copies == 2 && k.a == 7 && k.b == 9);
    CHECK(4, h.c.v == 5 && g.c.v == 105);
    return 0;
}
