// Free functions called by name and through pointers, nested namespaces,
// unions (also anonymous ones), enumerations, bool arithmetic, assignments
// to lvalue results, condition declarations, switch, goto and local
// statics, arrays after a comma. main returns 0 when every check holds, else the number of the
// first that failed.
#define CHECK(n, cond) if (!(cond)) return n

// Embedded C++ has no namespaces: compiled with NO_NAMESPACES, the same
// entities are declared at file scope.
#ifndef NO_NAMESPACES
namespace geo {
#endif
struct Point { int x, y; };
int dot(Point *a, Point *b) { return a->x * b->x + a->y * b->y; }
#ifndef NO_NAMESPACES
namespace inner {
#endif
int factor = 3;
int times(int a) { return a * factor; }
#ifndef NO_NAMESPACES
}
}
#define GEO geo::
#define INNER geo::inner::
#else
#define GEO
#define INNER
#endif

struct Box { struct Side { int length; } side[2]; int area; };
struct Tagged { int tag; union { int whole; char part; }; };

// Assignments to C++ lvalue results: a conditional, a comma, an assignment
// and a prefix increment.
int lvalues(int pick)
{
    int x = 1, y = 2, z = 0;
    (pick ? x : y) = 7;
    (z = 3, x) += 1;
    (y = 4) += 5;
    ++(++z);
    return x * 1000 + y * 100 + z;
}

// An lvalue array on the right of a comma stays an array: its size is the
// array's, and it still converts to a pointer where one is needed.
int arrays_after_comma(int k)
{
    int ary[10], ary1[10];
    if (sizeof (0, ary) != sizeof ary || sizeof (k, ary) != 10 * sizeof (int))
        return 1;
    if (sizeof (k ? ary : ary1) != sizeof ary)
        return 2;
    int *p = (k, ary);
    p[2] = 5;
    (k, ary)[3] = 6;
    *((k, ary1) + 1) = 7;
    return ary[2] * 100 + ary[3] * 10 + ary1[1];
}

int add(int a, int b) { return a + b; }
int sum3(int a, int b, int c) { return a + b + c; }
int apply(int (*f)(int), int v) { return f(v); }
extern "C" int c_twice(int v) { return 2 * v; }

union Word { unsigned int whole; unsigned char bytes[2]; };
enum Color { red, green = 5, blue };

int counter() { static int calls; return ++calls; }
int pair_sum() { static GEO Point p = { 3, 4 }; return p.x + p.y; }
int next_id() { static int id = 40; return id++; }

int classify(int k)
{
    switch (k) {
    case red: return 1;
    case green: return 2;
    case blue: return 3;
    default: break;
    }
    return 0;
}

int count_down(int n)
{
    int steps = 0;
again:
    if (n > 0) {
        --n;
        ++steps;
        goto again;
    }
    return steps;
}

int first_positive(int *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (int x = v[i])
            if (x > 0)
                return x;
    return -1;
}

// Condition declarations of while and switch: the variable is made again
// each time the condition is evaluated.
int drain(int *v)
{
    int total = 0;
    int i = 0;
    while (int x = v[i++])
        total += x;
    switch (int k = total % 3) {
    case 0: return total;
    case 1: return total + 100 * k;
    default: return -total;
    }
}

bool is_odd(int v) { return v & 1; }

int main()
{
    CHECK(1, add(2, 3) == 5);
    CHECK(2, sum3(1, 2, 3) == 6);
    GEO Point pts[2];
    pts[0].x = 2;
    pts[0].y = 3;
    pts[1].x = 4;
    pts[1].y = 5;
    int product = GEO dot(pts, pts + 1);
    CHECK(3, product == 23);
    int seven_times = INNER times(7);
    CHECK(4, seven_times == 21);
    int *factor_at = &INNER factor;
    *factor_at = 4;
    seven_times = INNER times(7);
    CHECK(5, seven_times == 28);
    int (*times_of)(int) = INNER times;
    CHECK(6, apply(times_of, 2) == 8);
    int (*fp)(int) = c_twice;
    CHECK(7, fp(21) == 42);
    CHECK(8, apply(c_twice, 50) == 100);
    Word w;
    w.whole = 0x1234;
    CHECK(9, w.bytes[0] == 0x34 && w.bytes[1] == 0x12);
    Color c = blue;
    CHECK(10, c == 6 && classify(c) == 3 && classify(green) == 2 && classify(9) == 0);
    bool b = false;
    b += 2;
    int bi = b;
    CHECK(11, bi == 1);
    b -= 1;
    CHECK(12, !b);
    b = 7;
    b *= 3;
    CHECK(13, b && int(b) == 1);
    CHECK(14, is_odd(3) && !is_odd(4));
    CHECK(15, counter() == 1 && counter() == 2 && next_id() == 40 && next_id() == 41);
    CHECK(16, count_down(5) == 5);
    int vals[4] = {0, -3, 7, 9};
    CHECK(17, first_positive(vals, 4) == 7);
    int list[4] = {4, 6, 2, 0};
    CHECK(18, drain(list) == 12);
    int odd[3] = {5, 2, 0};
    CHECK(19, drain(odd) == 107);
    if (int z = add(1, -1))
        return 20;
    else if (z != 0)
        return 21;
    Box box;
    box.side[0].length = 3;
    box.side[1].length = 5;
    box.area = box.side[0].length * box.side[1].length;
    CHECK(22, box.area == 15);
    Tagged tagged[1];
    tagged[0].tag = 1;
    tagged[0].whole = 0x0102;
    CHECK(23, tagged[0].part == 2 && tagged[0].tag == 1);
    CHECK(24, lvalues(1) == 8905);
    CHECK(25, lvalues(0) == 2905);
    GEO Point zero = {};
    GEO Point two[2] = { { 1, 2 }, { 5 } };
    int none = int();
    CHECK(26, zero.x == 0 && zero.y == 0 && none == 0);
    CHECK(27, two[0].y == 2 && two[1].x == 5 && two[1].y == 0);
    CHECK(28, pair_sum() == 7);
    CHECK(29, arrays_after_comma(1) == 567);
    return 0;
}
