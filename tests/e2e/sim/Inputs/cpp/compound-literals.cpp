// GNU compound literals in C++: assigned, used to initialize, selected from
// and indexed, with elements computed at run time. main returns 0 when
// every check holds, else the number of the first that failed.
#define CHECK(n, cond) if (!(cond)) return n

struct Any { int *type; int *addr; };
struct Pair { int a, b; };
int i, j;

int twice(int v) { return 2 * v; }

int main()
{
    Any any;
    Any *ap = &any;
    *ap = ((struct Any){ &i, &j });
    CHECK(1, ap->type == &i && ap->addr == &j);
    int k = twice(3);
    Pair p = (Pair){ k, twice(k) };
    CHECK(2, p.a == 6 && p.b == 12);
    CHECK(3, ((Pair){ k + 1, 0 }).a == 7);
    CHECK(4, ((int[]){ 1, k, twice(k) })[2] == 12);
    return 0;
}
