/* Calls of small static functions that the inliner copies into their
   callers, some of them where the flow cannot reach, next to calls that
   it does reach. */
#define CHECK(n, cond) if (!(cond)) return n

static int h(int q) { return q; }
static int twice(int q) { return q + q; }
static int next(int q) { return q + 1; }
static int same(int q) { return q; }

int g;

/* The only call of h sits after a constant true operand of ||. */
int dead_or(void) { return 1 || h(&g != 0); }

/* Behind a constant false operand of &&, with the address of a local. */
int dead_and(void) { int a; return 0 && h(&a != 0); }

/* A live call of next goes in first; the dead call of same after it must
   outlive the flow being built again. */
int live_then_dead(void) { g = next(g); return 1 || same(&g != 0); }

/* A dead call of twice before a live one, and one after it. */
int dead_between(int x)
{
    int r = 0 && twice(x);
    r += twice(x);
    return r + (1 || twice(r));
}

int main(void)
{
    CHECK(1, dead_or() == 1);
    CHECK(2, dead_and() == 0);
    CHECK(3, dead_between(20) == 41);
    CHECK(4, h(7) == 7);
    g = 5;
    CHECK(5, live_then_dead() == 1 && g == 6);
    return 0;
}
