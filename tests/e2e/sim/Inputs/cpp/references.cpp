// References: declared references, reference parameters and results,
// casts to reference types, references to arrays and functions, and const
// references bound through a temporary, also to a class value that a call
// returns; a file-scope or local static reference's temporary lives in static
// storage, where calls that reuse the stack leave it alone. main returns 0 when every check holds, else the number of the
// first that failed.
#define CHECK(n, cond) if (!(cond)) return n

struct P { int x, y; };

void swap(int &x, int &y) { int t = x; x = y; y = t; }
void inc(int &x) { ++x; }
int store[4];
int &at(int i) { return store[i]; }
void reseat(int *&p) { ++p; }
int twice(int v) { return v * 2; }
long sum(const long &a, const long &b) { return a + b; }
int &pick(int &a, int &b, int first) { return first ? a : b; }
void setx(P &p, int v) { p.x = v; }
int gety(const P &p) { return p.y; }
P makep(int x, int y) {
    P p;
    p.x = x;
    p.y = y;
    return p;
}
volatile int vcount;
int total(int (&v)[3]) { return v[0] + v[1] + v[2]; }
int read(const int &v) { return v; }
int calls;
int side(int v) { ++calls; return v; }
struct Bits { int low : 3; int high : 5; };
void bump(volatile int &v) { v = v + 1; }

struct S { int k; int get() { return k; } };
const int &fr = 5;
const long &frl = 70000L;
const int &from_long = frl;
const P &fp = P();
int (S::* const &fpm)() = &S::get;
struct Q { static const int &m; };
const int &Q::m = 8;
int clobber(int n) { volatile int a[8]; for (int i = 0; i < 8; ++i) a[i] = n; return a[3]; }
const int &local_static() { static const int &r = 11; return r; }

int ca1[3] = {1, 2, 3}, ca2[3] = {4, 5, 6};

int static_temporaries()
{
    clobber(99);
    CHECK(40, fr == 5 && frl == 70000L && from_long == int(70000L) && &fr != &from_long);
    CHECK(41, fp.x == 0 && fp.y == 0 && Q::m == 8);
    S s;
    s.k = 7;
    CHECK(42, (s.*fpm)() == 7);
    const int *first = &local_static();
    clobber(77);
    CHECK(43, *first == 11 && &local_static() == first);
    return 0;
}

int main()
{
    int a = 1, b = 2;
    swap(a, b);
    CHECK(1, a == 2 && b == 1);
    int x = 41;
    inc(x);
    CHECK(2, x == 42);
    at(2) = 5;
    CHECK(3, store[2] == 5 && store[1] == 0);
    at(1) += at(2);
    CHECK(4, store[1] == 5);
    int arr[3] = {10, 20, 30};
    int *p = arr;
    reseat(p);
    CHECK(5, p == &arr[1] && *p == 20);
    const long &c = 5;
    CHECK(6, c == 5);
    int i = 0;
    (unsigned &)i = 5u;
    CHECK(7, i == 5);
    int (&ra)[3] = arr;
    CHECK(8, ra[1] == 20);
    ra[2] = 33;
    CHECK(9, arr[2] == 33);
    int (&rf)(int) = twice;
    CHECK(10, rf(4) == 8);
    P pt = {1, 2};
    P &rp = pt;
    rp.x = 3;
    CHECK(11, pt.x == 3);
    setx(pt, 9);
    CHECK(12, pt.x == 9 && gety(pt) == 2);
    int &r = a;
    r = 7;
    CHECK(13, a == 7);
    int &rr = r;
    rr += 1;
    CHECK(14, a == 8 && &rr == &a);
    CHECK(15, sum(2, x) == 44);
    const int &cb = b;
    b = 6;
    CHECK(16, cb == 6);
    pick(a, b, 0) = 11;
    CHECK(17, b == 11 && a == 8);
    const int &ct = 3 + a;
    a = 0;
    CHECK(18, ct == 11);
    bump(vcount);
    bump(vcount);
    CHECK(19, vcount == 2);
    char ch = 'A';
    (signed char &)ch = 'B';
    CHECK(20, ch == 'B');
    CHECK(21, (const long &)7 == 7);
    CHECK(22, total(arr) == 10 + 20 + 33);
    Bits bits = {3, 9};
    const int &high = bits.high;
    bits.high = 1;
    CHECK(23, high == 9 && read(bits.low) == 3);
    int (*fp)(int) = &rf;
    CHECK(24, fp(5) == 10);
    // Temporaries made in a loop's condition, in one branch of a
    // conditional and in a loop body.
    int n = 0;
    i = 0;
    while (read(i + 1) < 4) { ++i; ++n; }
    CHECK(25, n == 3);
    int k = i > 100 ? read(side(5)) : read(7);
    CHECK(26, k == 7 && calls == 0);
    for (int j = 0; j < 3; ++j) { const long &t = j * 2; n += int(t); }
    CHECK(27, n == 3 + 0 + 2 + 4);
    const P& cp = makep(4, 6);
    P other = makep(7, 9);
    CHECK(28, cp.x == 4 && cp.y == 6 && other.y == 9);
    CHECK(29, gety(makep(1, 8)) == 8 && gety(other) == 9);
    // A conditional of two arrays is an array lvalue: subscripted, read and written.
    CHECK(30, (k == 7 ? ca1 : ca2)[1] == 2 && (k != 7 ? ca1 : ca2)[0] == 4);
    (k == 7 ? ca2 : ca1)[2] = 9;
    CHECK(31, ca2[2] == 9 && ca1[2] == 3);
    return static_temporaries();
}
