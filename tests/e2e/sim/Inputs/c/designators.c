/* Designator paths that name members of one nested structure one after the
   other: each fills its member of the same object, whatever the depth, for
   static and automatic objects; a braced value replaces the whole member. */
#define CHECK(n, cond) if (!(cond)) return n

struct D { int i, j; };
struct E { struct D d; int k; };
struct F { struct E e; };
struct G { struct D d[2]; };

struct E e1 = { .d.i = 8, .d.j = 3 };
struct F f1 = { .e.d.i = 8, .e.d.j = 3 };
struct F f2 = { .e.d.j = 3, .e.k = 4, .e.d.i = 8 };
struct F f3 = { .e.d.i = 8, .e.d = { .j = 3 } };
struct G g1 = { .d[1].i = 8, .d[1].j = 3, .d[0].j = 5 };
int grid[2][2] = { [1][0] = 8, [1][1] = 3 };

int main(void)
{
    struct F a1 = { .e.d.i = 8, .e.d.j = 3 };
    struct G a2 = { .d[1].i = 8, .d[1].j = 3, .d[0].j = 5 };
    CHECK(1, e1.d.i == 8 && e1.d.j == 3 && e1.k == 0);
    CHECK(2, f1.e.d.i == 8 && f1.e.d.j == 3 && f1.e.k == 0);
    CHECK(3, f2.e.d.i == 8 && f2.e.d.j == 3 && f2.e.k == 4);
    CHECK(4, f3.e.d.i == 0 && f3.e.d.j == 3);
    CHECK(5, g1.d[0].i == 0 && g1.d[0].j == 5 && g1.d[1].i == 8 && g1.d[1].j == 3);
    CHECK(6, grid[0][0] == 0 && grid[0][1] == 0 && grid[1][0] == 8 && grid[1][1] == 3);
    CHECK(7, a1.e.d.i == 8 && a1.e.d.j == 3 && a1.e.k == 0);
    CHECK(8, a2.d[0].i == 0 && a2.d[0].j == 5 && a2.d[1].i == 8 && a2.d[1].j == 3);
    return 0;
}
