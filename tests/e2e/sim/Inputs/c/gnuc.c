/* GNU C constructs: statement expressions that jump (a continue in the
   condition of a do loop goes to the end of the body, so that the condition
   is evaluated again, whether or not the body has a continue of its own) and
   the members of anonymous unions at file and block scope. */
#define CHECK(n, cond) if (!(cond)) return n

int n, m;

static union { int a; char c; };

static int file_member(void)
{
    a = 4;
    return a + 1;
}

static int block_member(void)
{
    union { int x; char y; };
    x = 9;
    return x;
}

int main(void)
{
    int i = 0;
    do {
        n++;
    } while (({ if (i++ < 3) continue; 0; }));
    CHECK(1, n == 1 && i == 4);
    i = 0;
    do {
        if (i & 1)
            continue;
        m++;
    } while (({ int more = ++i < 6; if (i == 2) continue; more; }));
    CHECK(2, i == 6 && m == 2);
    CHECK(3, file_member() == 5 && block_member() == 9);
    return 0;
}
