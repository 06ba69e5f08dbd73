// Class objects copied bitwise: copy initialization, assignment (also
// chained and as an operand), by-value parameters, class results built in
// the caller's object (a returned local, a returned call, several returned
// locals, through a function pointer, for statics), functional casts,
// members that are arrays or classes, empty classes, the address of an
// object and casts of an object, which copy it. main returns 0 when every
// check holds, else the number of the first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct P {
    int x, y;
};
struct Row {
    int cell[5];
    char tag;
};
struct Line {
    P from, to;
    long length;
};
struct Empty {};

int evaluated;

int take(P p) {
    p.x = 100;
    return p.y;
}

P mk(int v) {
    P p;
    p.x = v;
    p.y = -v;
    return p;
}

Row row(int base) {
    Row r;
    for (int i = 0; i < 5; ++i)
        r.cell[i] = base + i;
    r.tag = 'r';
    return r;
}

long stretch(Line l) {
    l.to.x += 1;
    return l.length + l.to.x;
}

Empty& touch(Empty& e) {
    ++evaluated;
    return e;
}

// The result is built where the caller wants it: the local named in every
// return is that object, so writes to the caller's object made through a
// pointer show in it.
P* seen;
P built(int v) {
    P r;
    seen = &r;
    r.x = v;
    r.y = v * 2;
    return r;
}

// Returns of other locals and of a call.
P pick(int which) {
    P a, b;
    a.x = 1;
    a.y = 11;
    b.x = 2;
    b.y = 22;
    if (which == 0)
        return a;
    if (which == 1)
        return b;
    return mk(which);
}

P swapped(P p) {
    int t = p.x;
    p.x = p.y;
    p.y = t;
    return p;
}

Empty make_empty() {
    ++evaluated;
    Empty e;
    return e;
}

P g = mk(9);
P garr[2] = {mk(1), mk(2)};

P flip(const P& in) {
    P r;
    r.x = in.y;
    r.y = in.x;
    return r;
}

P choose(int c, P a, P b) {
    return c ? a : b;
}

P fact(int n) {
    P r;
    if (n <= 1) {
        r.x = 1;
        r.y = 0;
        return r;
    }
    r = fact(n - 1);
    r.x *= n;
    r.y += 1;
    return r;
}

struct Wrap {
    P p;
    int arr[3];
};

Wrap wrap(int v) {
    Wrap w;
    w.p = mk(v);
    for (int i = 0; i < 3; ++i)
        w.arr[i] = v + i;
    return w;
}

int first(P p = mk(7)) {
    return p.x;
}

struct Maker {
    P (*make)(int);
};

// A cast of an object gives a new object: what is done through it leaves
// the object cast.
struct Self {
    int v;
    const Self* self() const { return this; }
    void bump() { ++v; }
};

int counted() {
    static P once = mk(evaluated + 40);
    return once.x;
}

int main() {
    P a;
    a.x = 1;
    a.y = 2;
    P b = a;
    b.x = 7;
    CHECK(1, a.x == 1 && b.x == 7 && b.y == 2);

    P c;
    c.x = 3;
    c.y = 4;
    b = c;
    CHECK(2, b.x == 3 && b.y == 4);
    c.y = 9;
    CHECK(3, b.y == 4);
    CHECK(4, (b = a).x == 1 && b.y == 2);

    CHECK(5, take(a) == 2 && a.x == 1);

    CHECK(6, mk(3).x == 3 && mk(3).y == -3);
    P q = mk(4);
    CHECK(7, q.x == 4 && q.y == -4);
    q = mk(5);
    CHECK(8, q.x == 5);

    Row r = row(10);
    Row s = r;
    r.cell[4] = 0;
    CHECK(9, s.cell[0] == 10 && s.cell[4] == 14 && s.tag == 'r');
    CHECK(10, row(20).tag == 'r');

    Line l;
    l.from = a;
    l.to = c;
    l.length = 70000L;
    Line m = l;
    m.to.x = 4;
    CHECK(11, stretch(l) == 70004L && l.to.x == 3 && m.from.y == 2 && m.length == 70000L);

    P z = P();
    CHECK(12, z.x == 0 && z.y == 0);
    P w = P(a);
    CHECK(13, w.x == 1 && w.y == 2);

    P d, e;
    d = e = a;
    CHECK(14, d.x == 1 && e.y == 2);

    CHECK(15, (&a)->x == 1);
    P* pa = &a;
    pa->y = 8;
    CHECK(16, a.y == 8);

    Empty x, y;
    touch(x) = y;
    CHECK(17, evaluated == 1);
    x = touch(y);
    CHECK(18, evaluated == 2);

    CHECK(19, row(30).cell[3] == 33 && mk(6).y == -6);
    P n = built(5);
    CHECK(20, seen == &n && n.x == 5 && n.y == 10);
    CHECK(21, pick(0).y == 11 && pick(1).y == 22 && pick(7).x == 7 && pick(7).y == -7);
    P t = swapped(swapped(mk(8)));
    CHECK(22, t.x == 8 && t.y == -8 && take(mk(12)) == -12);
    P (*maker)(int) = mk;
    CHECK(23, maker(13).x == 13 && swapped(maker(2)).x == -2);
    q = built(14);
    CHECK(24, q.y == 28 && seen != &q);
    CHECK(25, g.x == 9 && g.y == -9);
    CHECK(26, counted() == 42 && counted() == 42);
    make_empty();
    Empty k = make_empty();
    x = make_empty();
    CHECK(27, evaluated == 5);
    (void)k;

    // The result object is never the caller's own: q is read while the
    // result is built.
    q = mk(3);
    q = flip(q);
    CHECK(28, q.x == -3 && q.y == 3);
    CHECK(29, choose(1, a, c).x == 1 && choose(0, a, c).x == 3);
    P f = fact(5);
    CHECK(30, f.x == 120 && f.y == 4);
    CHECK(31, wrap(10).arr[2] == 12 && wrap(4).p.y == -4);
    Wrap wr = wrap(20);
    CHECK(32, wr.arr[1] == 21 && wr.p.x == 20);
    Maker maker2 = {mk};
    CHECK(33, maker2.make(9).y == -9);
    const P fixed = mk(8);
    P pair[2] = {mk(5), mk(6)};
    CHECK(34, fixed.x == 8 && pair[0].x == 5 && pair[1].y == -6);
    CHECK(35, garr[0].x == 1 && garr[1].y == -2);
    CHECK(36, first() == 7 && first(mk(3)) == 3);
    // Temporaries in the control of loops are made on every pass.
    int sum = 0;
    for (int i = 0; mk(i).x < 3; ++i)
        sum += mk(i).x;
    while (mk(sum).x < 5)
        ++sum;
    CHECK(37, sum == 5);
    Self o;
    o.v = 1;
    const Self& bound = (Self)o;
    CHECK(38, &bound != &o && Self(o).self() != &o && static_cast<Self>(o).self() != &o &&
                  ((Self)o).self() != &o);
    Self(o).bump();
    ((Self)o).bump();
    static_cast<Self>(o).bump();
    CHECK(39, o.v == 1 && bound.v == 1 && Self(o).v == 1);
    return 0;
}
