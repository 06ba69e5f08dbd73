// Implicit copy constructors and copy assignments of derived classes that
// are not copied bitwise copy their bases first: bitwise, or by the base's
// own copy constructor or operator=. With -DSEVERAL, a second base at a
// non-zero offset. Returns the number of the first check that fails.
int copies;
int assigns;
struct Counted {
    int v;
    Counted() : v(0) {}
    Counted(const Counted &o) : v(o.v) { ++copies; }
    Counted &operator=(const Counted &o) { v = o.v; ++assigns; return *this; }
};
struct Plain { int x; long l; };
struct Own {
    int y;
    Own() : y(0) {}
    Own(const Own &o) : y(o.y + 100) {}
    Own &operator=(const Own &o) { y = o.y + 1000; return *this; }
};
// A plain base beside a member that is not copied bitwise.
struct D : Plain { Counted m; int z; };
// A base that is not copied bitwise, no member that needs it.
struct E : Own { int w; };
// An empty base: no storage, but its copy constructor and operator= run.
int empty_copies;
int empty_assigns;
struct Empty {
    Empty() {}
    Empty(const Empty &) { ++empty_copies; }
    Empty &operator=(const Empty &) { ++empty_assigns; return *this; }
};
struct H : Empty { int h; };
#ifdef SEVERAL
struct G : Plain, Own { Counted m; };
#endif

int main() {
    D a;
    a.x = 7;
    a.l = 70000L;
    a.m.v = 8;
    a.z = 9;
    D b = a;
    if (b.x != 7 || b.l != 70000L)
        return 1;
    if (b.m.v != 8 || b.z != 9 || copies != 1)
        return 2;
    b.x = 1;
    if (a.x != 7)
        return 3;
    D c;
    c = a;
    if (c.x != 7 || c.l != 70000L || c.m.v != 8 || c.z != 9 || assigns != 1)
        return 4;
    E e;
    e.y = 5;
    e.w = 6;
    E f = e;
    if (f.y != 105 || f.w != 6)
        return 5;
    E k;
    k = e;
    if (k.y != 1005 || k.w != 6)
        return 6;
    H p;
    p.h = 3;
    H q = p;
    H r;
    r = p;
    if (q.h != 3 || r.h != 3 || empty_copies != 1 || empty_assigns != 1)
        return 10;
#ifdef SEVERAL
    G g;
    g.x = 11;
    g.l = 123456L;
    g.y = 12;
    g.m.v = 13;
    G h = g;
    if (h.x != 11 || h.l != 123456L || h.y != 112 || h.m.v != 13)
        return 7;
    G i;
    i = g;
    if (i.x != 11 || i.l != 123456L || i.y != 1012 || i.m.v != 13)
        return 8;
    Own *own = &h;
    if (own->y != 112)
        return 9;
#endif
    return 0;
}
