// Statics whose initializers are computed at run time: file-scope objects
// set before main by the unit's initialization routine, local statics set
// once on the first pass, automatic aggregates with computed elements, and
// objects of another unit (other.cpp, included with ONE_UNIT) initialized
// before main too. main returns 0 when every check holds, else the number of
// the first that failed.
#define CHECK(n, cond) if (!(cond)) return n

int x = 5;
int y = x + 1;
struct P { int a, b; };
P p = { 3 };
int r = p.a;
int a = 1;
int arr[3] = { a, 2 };
int seven() { return 7; }
int called = seven() * 2;
// Scalars of other types, a structure and nested arrays with computed
// elements.
int z = int();
bool big = x > 3;
char letter = "abc"[x % 3];
long large = x * 100000L;
float half = x / 2.0f;
struct S { int a; char t[3]; long l; };
S st = { x, { 'a', char(x), 'c' }, x * 2L };
int grid[2][2] = { { x, 1 }, { 2, x + 1 } };
// Constant initializers stay static data.
int fixed[2] = { 8, 9 };

int g(int k) { static int t = k; return t; }
int h(int k) { int v[2] = { k, 2 }; return v[0] * 10 + v[1]; }
// A member, an address and a constant object computed at run time.
P pp = { a, 2 };
int *pa = &arr[a];
const int cy = a + 1;
// Constant objects set by the initialization routine: their static
// initializer is not their value (the two variables are defined later).
extern int late_i, late_j;
static const int late[] = { late_i, late_j };
static const int part_late[3] = { 4, late_j };
const P cp = { late_i, 3 };
int late_i = 5, late_j = 42;
// Local statics of an inline routine, of a nested block and of a loop body.
inline int q(int k) { static int t = k; return t; }
int nest(int k) { if (k) { static P s = { k, 2 }; return s.a + s.b; } return 0; }
int loop(int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) {
        static int first = i + 10;
        s += first;
    }
    return s;
}
int passes;
int bump() { return ++passes; }
int once() { static int first = bump(); return first; }

#ifdef ONE_UNIT
#include "other.cpp"
#else
extern int other_value;
extern int other_sum;
#endif

int main()
{
    CHECK(1, y == 6);
    CHECK(2, r == 3);
    CHECK(3, arr[0] == 1 && arr[1] == 2 && arr[2] == 0);
    CHECK(4, called == 14);
    CHECK(5, fixed[0] == 8 && fixed[1] == 9);
    CHECK(6, g(4) == 4);
    CHECK(7, g(9) == 4);
    CHECK(8, h(5) == 52);
    CHECK(9, h(6) == 62);
    CHECK(10, once() == 1 && once() == 1 && passes == 1);
    CHECK(13, pp.a == 1 && pp.b == 2);
    CHECK(14, *pa == 2 && cy == 2);
    CHECK(15, q(3) == 3 && q(5) == 3);
    CHECK(16, nest(5) == 7 && nest(9) == 7);
    CHECK(17, loop(3) == 30 && loop(2) == 20);
    CHECK(18, z == 0 && big && letter == 'c' && large == 500000L && half == 2.5f);
    CHECK(19, st.a == 5 && st.t[0] == 'a' && st.t[1] == 5 && st.t[2] == 'c' && st.l == 10);
    CHECK(20, grid[0][0] == 5 && grid[0][1] == 1 && grid[1][0] == 2 && grid[1][1] == 6);
    CHECK(21, late[0] == 5 && late[1] == 42);
    CHECK(22, part_late[0] == 4 && part_late[1] == 42 && part_late[2] == 0);
    CHECK(23, cp.a == 5 && cp.b == 3);
    CHECK(11, other_value == 12);
    CHECK(12, other_sum == 17);
    return 0;
}
