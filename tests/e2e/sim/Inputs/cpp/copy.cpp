// Implicit copy constructors and copy assignments that work member by member:
// a member of a class with a counting copy constructor or operator= is copied
// or assigned by it, an array of such members element by element, an array
// of ints whole, the other members bitwise, also through a member's implicit
// copy assignment. main returns 0 when every check
// holds, else the number of the first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int copies;
int assignments;

struct Counted {
    int v;
    Counted() : v(0) {}
    Counted(const Counted& o) : v(o.v + 100) { ++copies; }
    Counted& operator=(const Counted& o) {
        v = o.v + 1000;
        ++assignments;
        return *this;
    }
};

struct Holder {
    int a;
    Counted c;
    long b;
};

struct Many {
    Counted three[3];
    int ints[4];
    char tag;
};

// Its members' copy assignments are implicit ones themselves.
struct Outer {
    Holder pair[2];
    int last;
};

int main() {
    Holder h;
    h.a = 7;
    h.c.v = 5;
    h.b = 123456L;
    Holder g(h);
    CHECK(1, g.a == 7 && g.b == 123456L);
    CHECK(2, g.c.v == 105 && copies == 1);
    Holder k = g;
    CHECK(3, k.c.v == 205 && copies == 2 && k.a == 7);
    Many m;
    for (int i = 0; i < 3; ++i)
        m.three[i].v = i;
    for (int i = 0; i < 4; ++i)
        m.ints[i] = 10 * i;
    m.tag = 'x';
    Many c(m);
    CHECK(9, copies == 5 && c.three[0].v == 100 && c.three[1].v == 101 && c.three[2].v == 102);
    CHECK(10, c.ints[3] == 30 && c.tag == 'x');
    copies = 2;
    Many n;
    n = m;
    CHECK(4, assignments == 3);
    CHECK(5, n.three[0].v == 1000 && n.three[1].v == 1001 && n.three[2].v == 1002);
    CHECK(6, n.ints[0] == 0 && n.ints[1] == 10 && n.ints[2] == 20 && n.ints[3] == 30);
    CHECK(7, n.tag == 'x');
    Holder z;
    z.a = 1;
    Holder& r = (z = h);
    CHECK(8, &r == &z && z.a == 7 && z.c.v == 1005 && z.b == 123456L && assignments == 4);
    Outer o;
    o.pair[0].c.v = 1;
    o.pair[1].c.v = 2;
    o.pair[1].b = 4;
    o.last = 6;
    Outer p;
    p = o;
    CHECK(11, assignments == 6 && p.pair[0].c.v == 1001 && p.pair[1].c.v == 1002);
    CHECK(12, p.pair[1].b == 4 && p.last == 6);
    return 0;
}
