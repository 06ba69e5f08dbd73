/* Structures copied, passed and returned; bit-fields. */
#define CHECK(n, cond) if (!(cond)) return n

struct point {
    short x, y;
};

struct record {
    char tag;
    long value;
    struct point at;
    unsigned char bytes[3];
};

struct flags {
    unsigned ready : 1;
    unsigned mode : 3;
    signed level : 4;
    unsigned count : 7;
    unsigned char low;
};

volatile short vbase = 10;

static struct point make_point(short x, short y)
{
    struct point p;
    p.x = x;
    p.y = y;
    return p;
}

static struct point add_points(struct point a, struct point b)
{
    a.x += b.x;
    a.y += b.y;
    return a;
}

static struct record make_record(char tag, long value)
{
    struct record r;
    r.tag = tag;
    r.value = value;
    r.at = make_point(tag, -tag);
    r.bytes[0] = 1;
    r.bytes[1] = 2;
    r.bytes[2] = 3;
    return r;
}

static long record_sum(struct record r)
{
    r.value += 1; /* changes the callee's copy only */
    return r.tag + r.value + r.at.x + r.at.y + r.bytes[0] + r.bytes[1] + r.bytes[2];
}

static void scale(struct point *p, short by)
{
    p->x *= by;
    p->y *= by;
}

static struct record global_record = {'g', 123456L, {7, 8}, {9, 10, 11}};

/* Results of 1, 2 and 6 bytes, results that nobody reads, and results
   through function pointers. */
struct one {
    char c;
};

struct two {
    char a, b;
};

struct six {
    short s[3];
};

static int made;

static struct one make_one(char c)
{
    struct one o;
    o.c = c;
    ++made;
    return o;
}

static struct two make_two(char a, char b)
{
    struct two t;
    t.b = b; /* the second byte first: writing a must keep it */
    t.a = a;
    return t;
}

static struct six make_six(short v)
{
    struct six x;
    x.s[0] = v;
    x.s[1] = v + 1;
    x.s[2] = v + 2;
    ++made;
    return x;
}

struct quad {
    short a, b, c, d;
};

static short sum_quad(struct quad q)
{
    return q.a + q.b + q.c + q.d;
}

/* Ends with a call whose stack arguments are still to be released while a
   register is kept across it. */
static short sum_after(struct quad q, short k)
{
    short before = k + q.a;
    short r = sum_quad(q);
    return r + before;
}

static struct point (*point_maker)(short, short) = make_point;
static struct one (*one_maker)(char) = make_one;

int main(void)
{
    short base = vbase;
    struct point a = make_point(base, base + 1);
    struct point b = {3, -4};
    struct point c, d;
    struct record r, s;
    struct flags f;

    CHECK(1, a.x == 10 && a.y == 11);
    c = add_points(a, b);
    CHECK(2, c.x == 13 && c.y == 7);
    scale(&c, -2);
    CHECK(3, c.x == -26 && c.y == -14);
    r = make_record('A', 100000L + base);
    CHECK(4, r.tag == 'A' && r.value == 100010L && r.at.x == 65 && r.at.y == -65);
    CHECK(5, r.bytes[0] == 1 && r.bytes[2] == 3);
    s = r;
    s.value = -1;
    s.at.x = 0;
    CHECK(6, r.value == 100010L && r.at.x == 65 && s.tag == 'A' && s.at.y == -65);
    CHECK(7, record_sum(r) == 65 + 100011L + 0 + 6 && r.value == 100010L);
    CHECK(8, global_record.at.y == 8 && global_record.bytes[2] == 11);
    s = global_record;
    CHECK(9, s.tag == 'g' && s.value == 123456L && s.at.x == 7 && s.bytes[1] == 10);
    {
        struct point arr[3];
        struct point *p = arr;
        int i;
        for (i = 0; i < 3; i++)
            arr[i] = make_point(i, i * base);
        CHECK(10, arr[2].y == 20 && p[1].x == 1 && (p + 2)->x == 2);
        arr[0] = arr[2];
        CHECK(11, arr[0].x == 2 && arr[0].y == 20);
    }
    {
        /* Members read after whole copies: no other object may take the
           words of a or b while they are live. */
        struct point pa = a, pb = a;
        pa.x += pb.x;
        d = pa;
    }
    CHECK(12, a.x == 10 && a.y == 11 && b.y == -4 && d.x == 20);

    {
        struct two t = make_two('x', 'y');
        char pair[2];
        pair[1] = base;
        pair[0] = 1;
        CHECK(13, make_one('z').c == 'z' && t.a == 'x' && t.b == 'y');
        CHECK(14, pair[1] == 10 && pair[0] == 1 && make_six(base).s[2] == 12);
        made = 0;
        make_one(1);
        make_six(2), made++;
        one_maker(3);
        point_maker(4, 5);
        CHECK(15, made == 4);
        c = point_maker(base, 6);
        CHECK(16, c.x == 10 && c.y == 6 && one_maker('q').c == 'q');
        CHECK(17, record_sum(make_record('B', base)) == 66 + 11 + 0 + 6);
        CHECK(18, add_points(make_point(1, 2), point_maker(3, 4)).y == 6);
    }

    f.ready = 0;
    f.mode = 5;
    f.level = -3;
    f.count = 100;
    f.low = 0xAB;
    CHECK(20, f.ready == 0 && f.mode == 5 && f.level == -3 && f.count == 100 && f.low == 0xAB);
    f.ready = base;      /* 10 keeps its low bit, 0 */
    f.mode += 4;         /* 9 wraps to 1 */
    f.level = base - 3;  /* 7 */
    f.count = f.count * 2; /* 200 wraps to 72 */
    CHECK(21, f.ready == 0 && f.mode == 1 && f.level == 7 && f.count == 72);
    f.level++;           /* 8 wraps to -8 */
    f.ready = 1;
    CHECK(22, f.level == -8 && f.ready == 1 && f.mode == 1 && f.low == 0xAB);
    CHECK(23, f.level < 0 && f.level + f.count == 64);

    /* Static locals of aggregate type keep their initial values. */
    {
        static struct point corners[2] = {{3, -4}, {500, 6}};
        static long wide[2] = {0x30000L, -5L};
        static struct record one = {'r', 70000L, {7, 8}, {1, 2, 3}};
        CHECK(24, corners[0].y == -4 && corners[1].x == 500);
        CHECK(25, wide[0] == 0x30000L && wide[1] == -5L);
        CHECK(26, one.tag == 'r' && one.value == 70000L && one.at.y == 8 && one.bytes[2] == 3);
    }
    {
        struct quad q = {1, 2, 3, 4};
        CHECK(27, sum_after(q, 5) == 16);
    }
    {
        /* The second initializer's block copy reads from an odd byte
           address; the frame accesses after it must still hit their slots. */
        struct three { unsigned char a, b, c; };
        struct three t1 = {1, 2, 3};
        struct three t2 = {4, 25, 6};
        CHECK(28, t1.c == 3 && t2.a == 4 && t2.b == 25 && t2.c == 6);
    }
    return 0;
}
