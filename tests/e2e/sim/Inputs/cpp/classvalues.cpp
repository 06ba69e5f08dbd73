// Class objects copied bitwise: copy initialization, assignment (also
// chained and as an operand), by-value parameters, class results, functional
// casts, members that are arrays or classes, empty classes and the address
// of an object. main returns 0 when every check holds, else the number of
// the first that failed.
#define CHECK(n, cond) if (!(cond)) return n

struct P { int x, y; };
struct Row { int cell[5]; char tag; };
struct Line { P from, to; long length; };
struct Empty {};

int evaluated;

int take(P p)
{
    p.x = 100;
    return p.y;
}

P mk(int v)
{
    P p;
    p.x = v;
    p.y = -v;
    return p;
}

Row row(int base)
{
    Row r;
    for (int i = 0; i < 5; ++i)
        r.cell[i] = base + i;
    r.tag = 'r';
    return r;
}

long stretch(Line l)
{
    l.to.x += 1;
    return l.length + l.to.x;
}

Empty &touch(Empty &e)
{
    ++evaluated;
    return e;
}

int main()
{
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
    P *pa = &a;
    pa->y = 8;
    CHECK(16, a.y == 8);

    Empty x, y;
    touch(x) = y;
    CHECK(17, evaluated == 1);
    x = touch(y);
    CHECK(18, evaluated == 2);
    return 0;
}
